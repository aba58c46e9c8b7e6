// Formula translation before a check: a master walker that hands nodes to
// pluggable rewriting walkers (TransWffBase) which may replace a node and
// ask for fresh variables, a constraint at the enclosing boolean node and
// constraints that hold at every step (a TransWffMap). Rewritings are
// cached per master by the flattened, normalised subformula.
#ifndef TELD_TOOL_CORE_TRANSLATE_MASTERTRANSWFF_H
#define TELD_TOOL_CORE_TRANSLATE_MASTERTRANSWFF_H
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"

typedef struct MasterTransWff_TAG* MasterTransWff_ptr;
typedef struct TransWffMap_TAG* TransWffMap_ptr;
typedef struct TransWffBase_TAG* TransWffBase_ptr;
#define MASTER_TRANS_WFF(x) (reinterpret_cast<MasterTransWff_ptr>(x))
#define TRANS_WFF_BASE(x) (reinterpret_cast<TransWffBase_ptr>(x))

// ---- The map a rewriting walker computes --------------------------------------------
TransWffMap_ptr TransWffMap_create();
void TransWffMap_destroy(TransWffMap_ptr self);
node_ptr TransWffMap_get_rewriting(TransWffMap_ptr self);
void TransWffMap_set_rewriting(TransWffMap_ptr self, node_ptr rewriting);
node_ptr TransWffMap_get_local_constraint(TransWffMap_ptr self);
void TransWffMap_set_local_constraint(TransWffMap_ptr self, node_ptr constraint);
Set_t TransWffMap_get_global_constraints(TransWffMap_ptr self);
Set_t TransWffMap_get_new_symbols(TransWffMap_ptr self);
void TransWffMap_add_global_constraint(TransWffMap_ptr self, node_ptr constraint);
// decl: VAR, FROZENVAR or IVAR over the pair (name, type).
void TransWffMap_add_new_symbol(TransWffMap_ptr self, node_ptr decl);

// ---- Rewriting walkers ----------------------------------------------------------------
// A rewriting walker handles the kinds low .. low + num - 1; compute_map
// gives a map the caller owns, or null when the node is left as it is.
typedef TransWffMap_ptr (*TransWffBase_compute_map_fn)(TransWffBase_ptr self, node_ptr node);
typedef void (*TransWffBase_print_fn)(TransWffBase_ptr self);
TransWffBase_ptr TransWffBase_create(MarvoEnv_ptr env, const char* name, int low, size_t num);
// Either operation left unset is reported as an internal error when called.
void TransWffBase_set_compute_map(TransWffBase_ptr self, TransWffBase_compute_map_fn fn);
void TransWffBase_set_print(TransWffBase_ptr self, TransWffBase_print_fn fn);
TransWffMap_ptr TransWffBase_compute_trans_wff_map(TransWffBase_ptr self, node_ptr node);
void TransWffBase_print(TransWffBase_ptr self);
void TransWffBase_destroy(TransWffBase_ptr self);

// ---- The master -------------------------------------------------------------------------
// In hierarchy mode new variables and constraints go into hrc (and st is
// hrc's own table); otherwise into st, with the constraints wrapped in G
// and made the premise of each translated formula.
MasterTransWff_ptr MasterTransWff_create(MarvoEnv_ptr env, HrcNode_ptr hrc, SymbTable_ptr st, bool hierarchy_mode);
// The registered walkers are destroyed with it.
void MasterTransWff_destroy(MasterTransWff_ptr self);
// Registered walkers are asked in registration order.
bool MasterTransWff_register_walker(MasterTransWff_ptr self, TransWffBase_ptr walker);
node_ptr MasterTransWff_translate(MasterTransWff_ptr self, node_ptr formula);
HrcNode_ptr MasterTransWff_get_hrc(MasterTransWff_ptr self);
SymbTable_ptr MasterTransWff_get_symb_table(MasterTransWff_ptr self);
Set_t MasterTransWff_get_new_symbols(MasterTransWff_ptr self);
#endif
