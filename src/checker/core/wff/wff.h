// The formula package: the environment's shared formula machinery (the
// expression manager, the master logic recognizer and the list of formula
// rewriter constructors) and the plain builders of temporal formulas.
//
// Unlike the expression manager's builders, the Wff_make_* builders
// simplify nothing but the boolean constants in conjunction and
// disjunction: they return found nodes of exactly the operator asked for.
#ifndef TELD_CHECKER_CORE_WFF_WFF_H
#define TELD_CHECKER_CORE_WFF_WFF_H

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct WffRewriterBase_TAG* WffRewriterBase_ptr;

// A constructor of formula rewriters, registered with the package.
typedef WffRewriterBase_ptr (*WffRewriterConstructor)(MarvoEnv_ptr env);

// The list of rewriter constructors: an Slist used as a stack.
#define ENV_WFF_REWRITER_LIST "ENV_WFF_REWRITER_LIST"
typedef struct Slist_TAG* Slist_ptr;
inline Slist_ptr MarvoEnv_get_wff_rewriters(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<Slist_ptr>(env, ENV_WFF_REWRITER_LIST);
}
// The negation-normal-form memo (an environment handled hash table).
#define ENV_WFF_NNF_HASH "ewnh"

// Creates the expression manager, the master logic recognizer with the
// default recognizers and the constructor list, then registers the core
// rewriter.
void WffPkg_init(MarvoEnv_ptr env);
// Empties the normal-form memo and destroys what WffPkg_init created.
void WffPkg_quit(MarvoEnv_ptr env);
// Pushes a constructor on the list; the one registered last comes first.
void WffPkg_register_rewriter(MarvoEnv_ptr env, WffRewriterConstructor constructor);
// Removes every occurrence of the constructor.
void WffPkg_unregister_rewriter(MarvoEnv_ptr env, WffRewriterConstructor constructor);

// Builders (found nodes; unary operators have a null second child).
node_ptr Wff_make_truth(NodeMgr_ptr nodemgr);
node_ptr Wff_make_falsity(NodeMgr_ptr nodemgr);
node_ptr Wff_make_not(NodeMgr_ptr nodemgr, node_ptr arg);
// FALSE if an operand is the FALSE node, the other operand if one is the
// TRUE node (constants are recognised by identity), else AND(a, b).
node_ptr Wff_make_and(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2);
// TRUE if an operand is the TRUE node, the other operand if one is the
// FALSE node, else OR(a, b).
node_ptr Wff_make_or(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2);
node_ptr Wff_make_implies(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2);
node_ptr Wff_make_iff(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2);
node_ptr Wff_make_next(NodeMgr_ptr nodemgr, node_ptr arg);          // next-state NEXT
node_ptr Wff_make_opnext(NodeMgr_ptr nodemgr, node_ptr arg);        // X
node_ptr Wff_make_opprec(NodeMgr_ptr nodemgr, node_ptr arg);        // Y
node_ptr Wff_make_opnotprecnot(NodeMgr_ptr nodemgr, node_ptr arg);  // Z
node_ptr Wff_make_globally(NodeMgr_ptr nodemgr, node_ptr arg);      // G
node_ptr Wff_make_historically(NodeMgr_ptr nodemgr, node_ptr arg);  // H
node_ptr Wff_make_eventually(NodeMgr_ptr nodemgr, node_ptr arg);    // F
node_ptr Wff_make_once(NodeMgr_ptr nodemgr, node_ptr arg);          // O
node_ptr Wff_make_until(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2);
node_ptr Wff_make_since(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2);
node_ptr Wff_make_releases(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2);
node_ptr Wff_make_triggered(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2);
// arg under `times` X operators (times >= 0; 0 gives arg).
node_ptr Wff_make_opnext_times(NodeMgr_ptr nodemgr, node_ptr arg, int times);

// The negation normal form of a flattened propositional or LTL formula
// (null for null), memoised for the whole environment.
node_ptr Wff2Nnf(MarvoEnv_ptr env, node_ptr wff);
// The temporal nesting depth of a formula in negation normal form.
int Wff_get_depth(MarvoEnv_ptr env, node_ptr wff);
// Whether expr is a well-typed boolean formula without temporal operators
// (NEXT allowed when allow_next is set).
bool Wff_is_propositional(SymbTable_ptr st, node_ptr expr, node_ptr context, bool allow_next);

#endif
