// Counterexample-guided abstraction refinement of one property: the
// package's option, the loop that checks the abstraction with the BDD
// engine and refines it from spurious counterexamples, and the
// translations between concrete and abstract expressions it uses.
#ifndef TELD_EXTENSION_CORE_CEGAR_CEGAR_H
#define TELD_EXTENSION_CORE_CEGAR_CEGAR_H

#include <cstdint>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/AbstractionMgr.h"
#include "extension/core/abstraction/abstraction.h"

#define CEGAR_REFINEMENT "cegar.refinement"

enum CegarRefinement : uint32_t {
  CEGAR_REFINEMENT_ITP = 0,  // interpolants of the path's steps
  CEGAR_REFINEMENT_WP = 1,   // weakest preconditions of the property's predicates
  CEGAR_REFINEMENT_UC = 2,   // predicates of an unsatisfiable core
};

struct CegarOpts {
  AbstractionOpts abstraction;  // handed to every making of the abstraction
  uint32_t refinement;          // a CegarRefinement
};

// What the abstraction of expressions works with during one loop.
struct CegarCtx {
  AbstractionMgr_ptr mgr;                   // the abstraction manager
  MarvoEnv_ptr concrete;                    // its concrete environment
  MarvoEnv_ptr abstract;                    // its abstract environment
  Prop_ptr concrete_prop;                   // the property checked
  Prop_ptr abstract_prop;                   // its abstraction (owned by the loop)
  MasterCompilePredicateNormaliser_ptr pn;  // over the concrete symbol table
};

void Cegar_init(MarvoEnv_ptr env);
void Cegar_quit(MarvoEnv_ptr env);
void cegar_init_opts(OptsHandler_ptr opts);
void cegar_quit_opts(OptsHandler_ptr opts);
CegarOpts Cegar_get_default();
CegarOpts Cegar_get_opts(OptsHandler_ptr opts);

// Checks the property of that index of the concrete property database.
// 0 when the loop ran (the verdict, if any, is the property's status; an
// undecided path check or a failed refinement leaves it as it was, with a
// message on the error stream); 1 when interpolation refinement was asked
// for a model with theories it cannot interpolate (nothing changed). A
// refinement code or property kind outside those the loop knows is a
// report to the caller's protected region.
int Cegar_loop(AbstractionMgr_ptr mgr, int prop_index, unsigned max_iterations, CegarOpts opts);

// ---- Expressions ----------------------------------------------------------------
// The number of arguments of the kind (-1 for a list: its length); a kind
// the abstraction does not know is a report.
int cegar_arity(MarvoEnv_ptr env, node_ptr e);
// The arguments of e in order (see cegar_arity).
std::vector<node_ptr> cegar_arguments(MarvoEnv_ptr env, node_ptr e);
// The abstract expression over the abstract environment's nodes; registers
// on the way the mirrors and predicates it needs.
node_ptr abstract_property(CegarCtx* ctx, node_ptr e);
// The node of the kind over the arguments (one, two or three by the kind),
// built with the expression manager and symbol table of the environment.
node_ptr make_term(MarvoEnv_ptr env, int kind, node_ptr a0, node_ptr a1 = Nil, node_ptr a2 = Nil);
// Appends the atomic predicates and boolean leaves of e to the list, after
// those of its arguments; duplicates are kept.
void cegar_extract_predicates(SymbTable_ptr st, node_ptr e, NodeList_ptr list);
// The concrete expression of an abstract one, memoised in memo.
node_ptr cegar_concretization(AbstractionMgr_ptr mgr, hash_ptr memo, node_ptr a);

#endif
