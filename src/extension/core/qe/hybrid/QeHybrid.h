// The hybrid quantifier-elimination engine: theory predicates become fresh
// boolean variables, the abstracted formula a BDD or an array of BDDs, and a
// depth-first walk over it assumes the predicates in a theory-consistency
// checker, prunes what the theory refutes and keeps only the important
// variables: the projection, as a BDD.
#ifndef TELD_EXTENSION_CORE_QE_HYBRID_QEHYBRID_H
#define TELD_EXTENSION_CORE_QE_HYBRID_QEHYBRID_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/qe/hybrid/BddArray.h"
#include "extension/core/zoltrix/enc/TCCZoltEnc.h"

struct QeHybridOpts {
  bool partitioning;    // an array of BDDs, one per top-level conjunct, instead of one BDD
  bool dagostino;       // the else branch covers only what the then branch did not
  bool threshold;       // merge the array's small BDDs
  int threshold_value;  // the size bound of that merge
  bool backjumping;     // conflict-directed backjumping in the walk
};

// Callbacks of the walks and the abstraction, with the caller's data.
typedef bool (*QeHybridNameTest)(node_ptr name, void* data);
typedef node_ptr (*QeHybridNameMap)(node_ptr name, void* data);

void qe_hybrid_init_opts(OptsHandler_ptr opts);
void qe_hybrid_quit_opts(OptsHandler_ptr opts);
QeHybridOpts Qe_Hybrid_get_default();
QeHybridOpts Qe_Hybrid_get_opts(OptsHandler_ptr opts);

// The referenced BDD of the projection of formula on the kept variables.
// A theory predicate over a kept variable has no exact projection here and
// is refused; so is a consistency check that gives no answer.
bdd_handle Qe_Hybrid_allsmt(QeHybridOpts opts, MarvoEnv_ptr env, Set_t kept, node_ptr formula);

// The formula with its predicates replaced by what the callback returns
// for their canonical forms, connectives built in the destination.
node_ptr Qe_Hybrid_boolean_abstraction(node_ptr formula, ExprMgr_ptr src_exprs, SymbTable_ptr src_st,
                                       ExprMgr_ptr dst_exprs, SymbTable_ptr dst_st, QeHybridNameMap predicate,
                                       void* data);
// The inverse direction: boolean variables replaced by the callback's value.
node_ptr Qe_Hybrid_refinement(node_ptr formula, ExprMgr_ptr src_exprs, SymbTable_ptr src_st, ExprMgr_ptr dst_exprs,
                              SymbTable_ptr dst_st, QeHybridNameMap variable, void* data);

// The walks; each returns a referenced BDD. var_to_constraint gives the
// theory atom a BDD variable stands for.
bdd_handle Qe_Hybrid_BddThAbstract(bdd_handle bdd, BddEnc_ptr enc, TCCZoltEnc_ptr tenc, QeHybridNameTest is_important,
                                   QeHybridNameTest boolean_atom, QeHybridNameMap var_to_constraint, void* data);
bdd_handle Qe_Hybrid_BddListThAbstract(BddArray_ptr array, BddEnc_ptr enc, TCCZoltEnc_ptr tenc,
                                       QeHybridNameTest is_important, QeHybridNameTest boolean_atom,
                                       QeHybridNameMap var_to_constraint, bool dagostino, void* data);
bdd_handle Qe_Hybrid_BddThAbstract_backjumping(bdd_handle bdd, BddEnc_ptr enc, TCCZoltEnc_ptr tenc,
                                               QeHybridNameTest is_important, QeHybridNameTest boolean_atom,
                                               QeHybridNameMap var_to_constraint, bool dagostino, void* data);
bdd_handle Qe_Hybrid_BddListThAbstract_backjumping(BddArray_ptr array, BddEnc_ptr enc, TCCZoltEnc_ptr tenc,
                                                   QeHybridNameTest is_important, QeHybridNameTest boolean_atom,
                                                   QeHybridNameMap var_to_constraint, bool dagostino, void* data);

// Environment value for tests: a function of the zolt_tcc_check kind that
// the walks call in its place, so that a failing checker can be shown.
#define QE_HYBRID_CHECK_HOOK "qe.hybrid.check_hook"
typedef int (*QeHybridCheckFn)(zolt_tcc_env tcc, int unused, zolt_term* culprit);

#endif
