// The structural quantifier-elimination engine: formulas go to negation
// normal form, are simplified by substitution and split into independent
// clusters, and only the small quantified pieces reach a core engine (the
// hybrid one or the SMT one). Its options, its per-run context and the
// assertion stack through which a step tells the core engine what is known.
#ifndef TELD_EXTENSION_CORE_QE_STRUCTURAL_QESTRUCTURAL_H
#define TELD_EXTENSION_CORE_QE_STRUCTURAL_QESTRUCTURAL_H

#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeList.h"
#include "extension/core/qe/hybrid/QeHybrid.h"
#include "extension/core/qe/zolt/QeZolt.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

enum QeStructuralCore : int { QE_STRUCTURAL_CORE_HYBRID = 0, QE_STRUCTURAL_CORE_ZOLT = 1 };

struct QeStructuralOpts {
  int core_engine;           // a QeStructuralCore
  QeHybridOpts hybrid;       // the hybrid core engine's options
  QeZoltOpts zolt;           // the SMT core engine's options
  bool low_level;            // the low-level recursion instead of the conjunct-splitting one
  bool analyze_conjuncts;    // split bodies into clusters sharing quantified variables
  bool preassert_conjuncts;  // assert the whole body once before its clusters are eliminated
  bool incremental;          // keep earlier clusters and results asserted for later ones
  bool inlining;             // inline definitions and substitute variables in the simplifier
  int inlining_value;        // bound on the inliner's iterations (0: until nothing changes)
  bool generate_bdds;        // keep core results as BDD leaves inside the expression
  bool variable_sampling;    // split quantifiers over the split variables
  bool dnf;                  // distribute conjunctions over quantified disjunctions
  bool dagostino;            // eliminate a disjunct with the earlier results' negation asserted
  bool assert_conjuncts;     // the right conjunct in a level of its own
};

void qe_structural_init_opts(OptsHandler_ptr opts);
void qe_structural_quit_opts(OptsHandler_ptr opts);
QeStructuralOpts* Qe_Structural_get_default(QeStructuralOpts* out, OptsHandler_ptr opts);
QeStructuralOpts* Qe_Structural_get_opts(QeStructuralOpts* out, OptsHandler_ptr opts);
// Sets the letter-controlled fields from a string of option letters.
void Qe_Structural_read_opts(QeStructuralOpts* opts, const char* letters);

// A quantifier-free expression equivalent to formula (EXIST nodes in it).
node_ptr Qe_Structural_quantifier_elimination(MarvoEnv_ptr env, node_ptr formula, QeStructuralOpts opts);
// The referenced BDD of the projection of formula on the kept variables.
bdd_handle Qe_Structural_allsmt(MarvoEnv_ptr env, Set_t kept, node_ptr formula, QeStructuralOpts opts);

// Releases what the structural engine keeps in the environment (the normal
// form's memo); the QE package's shutdown calls it.
void qe_structural_quit_env(MarvoEnv_ptr env);

// ---- Context ------------------------------------------------------------------------
typedef struct StructuralContext_TAG* StructuralContext_ptr;

StructuralContext_ptr StructuralContext_create(BddEnc_ptr enc, std::vector<std::string> layers, const char* pivot,
                                               const char* pivot_values, bool untimed, QeStructuralOpts opts);
void StructuralContext_destroy(StructuralContext_ptr self);
BddEnc_ptr StructuralContext_get_bdd_encoder(StructuralContext_ptr self);
ZoltEnc_ptr StructuralContext_get_zolt_encoder(StructuralContext_ptr self);
SymbTable_ptr StructuralContext_get_symb_table(StructuralContext_ptr self);
MarvoEnv_ptr StructuralContext_get_environment(StructuralContext_ptr self);
const QeStructuralOpts& StructuralContext_get_opts(StructuralContext_ptr self);
bool StructuralContext_get_option_hybrid(StructuralContext_ptr self);
bool StructuralContext_get_option_zolt_exist_elim(StructuralContext_ptr self);
bool StructuralContext_get_option_assume_time_01(StructuralContext_ptr self);
node_ptr StructuralContext_get_pivot_var(StructuralContext_ptr self);
NodeList_ptr StructuralContext_get_split_vars(StructuralContext_ptr self);
NodeList_ptr StructuralContext_get_split_vars_values(StructuralContext_ptr self);
int StructuralContext_get_memoization_hits(StructuralContext_ptr self);

bool StructuralContext_is_var(StructuralContext_ptr self, node_ptr e);
// The context's variables occurring in e: a frozen set owned by the
// context (null for none); callers never release it.
Set_t StructuralContext_occurring(StructuralContext_ptr self, node_ptr e);
NodeList_ptr StructuralContext_get_all_vars(StructuralContext_ptr self);
node_ptr StructuralContext_next_to_leaves(StructuralContext_ptr self, node_ptr e, bool in_next);

// ---- Assertion stack ----------------------------------------------------------------
typedef struct StructuralElimEnv_TAG* StructuralElimEnv_ptr;

StructuralElimEnv_ptr StructuralElimEnv_create(ZoltEnc_ptr encoder, bool use_solver);
void StructuralElimEnv_destroy(StructuralElimEnv_ptr self);
void StructuralElimEnv_assert(StructuralElimEnv_ptr self, node_ptr e);
void StructuralElimEnv_push(StructuralElimEnv_ptr self);
void StructuralElimEnv_pop(StructuralElimEnv_ptr self);
void StructuralElimEnv_reset(StructuralElimEnv_ptr self);
node_ptr StructuralElimEnv_get_asserted_conjunction(StructuralElimEnv_ptr self, ExprMgr_ptr exprs);
ZoltEnc_ptr StructuralElimEnv_get_zolt_encoder(StructuralElimEnv_ptr self);
bool StructuralElimEnv_use_zoltrix(StructuralElimEnv_ptr self);

// ---- Rewriting ------------------------------------------------------------------------
bool node_is_terminal(node_ptr e);
bool node_is_boolean(SymbTable_ptr st, node_ptr e);
// Adds the names that the quantifiers inside e bind.
void Structural_bound_names(node_ptr e, std::unordered_set<node_ptr>* out);
// Whether every value of x is one the variable v can take.
bool Structural_same_domain(StructuralContext_ptr ctx, node_ptr v, node_ptr x);
node_ptr reduce(SymbTable_ptr st, node_ptr e);
node_ptr Structural_Simplify(StructuralContext_ptr ctx, node_ptr e);
// Appends to out the conjunction of e's literals without a quantified
// variable, then one conjunction per group of literals that share them.
void Structural_Add_indep_conjs(StructuralContext_ptr ctx, Set_t quantified, NodeList_ptr out, node_ptr e);
node_ptr structuralWff2Nnf(MarvoEnv_ptr env, node_ptr e);
node_ptr structural_expand_case_aux(MarvoEnv_ptr env, node_ptr e);

// ---- Recursions -----------------------------------------------------------------------
// Structural expressions may hold BDD_LEAF nodes, each owning a reference
// of its BDD; free a result with Structural_expr_free.
node_ptr Structural_EliminateQuantifiers(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr formula);
node_ptr Structural_LowLevel_QuantElim(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr formula);
// Definitions inlined: a conjunction through the inliner, a disjunction
// disjunct by disjunct, a quantifier's body keeping the definitions of the
// variables it does not bind (and what they read); an equivalent formula.
node_ptr structural_ll_inline_recur(StructuralContext_ptr ctx, node_ptr e);
node_ptr Structural_expr_dup(DDMgr_ptr dd, node_ptr e);
void Structural_expr_free(DDMgr_ptr dd, node_ptr e);
node_ptr Structural_expr_remove_bdd_leaves(StructuralContext_ptr ctx, node_ptr e);
bdd_handle Structural_expr_to_bdd(StructuralContext_ptr ctx, node_ptr e);

#endif
