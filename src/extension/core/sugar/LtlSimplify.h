// Simplification of core LTL formulas for the SONF writers: builders that
// simplify by a syntactic implication check, pure universal and pure
// eventuality formulas, negation by duality, simplification of
// conjunctions by their equalities, the split of a formula into INIT, INVAR
// and TRANS parts, and the merging of nested G operators.
//
// Formulas are core nodes; the builders return hash-consed nodes. A
// changed flag is set when a rule fired and never cleared, except by the
// operations that say so.
#ifndef TELD_EXTENSION_CORE_SUGAR_LTLSIMPLIFY_H
#define TELD_EXTENSION_CORE_SUGAR_LTLSIMPLIFY_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"

// TRUE or the number 1; FALSE or the number 0.
bool LTL_is_true(node_ptr f);
bool LTL_is_false(node_ptr f);

node_ptr LTL_make_not(NodeMgr_ptr nm, node_ptr a, bool* changed);
// With check_contradiction, a conjunction one of whose operands implies the
// negation of the other is FALSE.
node_ptr LTL_make_and(NodeMgr_ptr nm, node_ptr a, node_ptr b, bool* changed, bool check_contradiction);
node_ptr LTL_make_or(NodeMgr_ptr nm, node_ptr a, node_ptr b, bool* changed);

// Structural equality (atoms and numbers by their contents).
bool LTL_treecmp(node_ptr a, node_ptr b);

// G φ or FALSE V φ, and its φ; F φ or TRUE U φ, and its φ.
bool LTL_is_Globally(node_ptr f);
node_ptr LTL_Globally_get_phi(node_ptr f);
bool LTL_is_Eventually(node_ptr f);
node_ptr LTL_Eventually_get_phi(node_ptr f);

// Pure universal formulas (f is G f) and pure eventuality formulas (f is
// F f), recognised syntactically; false for what the rules do not cover.
bool LTL_puf(node_ptr f);
bool LTL_pef(node_ptr f);

// The negation of f pushed inwards (NOT f for kinds the rules do not cover).
node_ptr LTL_dual(NodeMgr_ptr nm, node_ptr f);

// True only when a implies b by the rules of the check; the answers are
// cached in the environment of nm (the cache goes with
// LTL_implication_cache_quit).
bool LTL_syntactically_implies(NodeMgr_ptr nm, node_ptr a, node_ptr b);
bool store_implication_hash(NodeMgr_ptr nm, node_ptr a, node_ptr b, bool result);
void LTL_implication_cache_quit(MarvoEnv_ptr env);

// An equality or inequality decided when its operands are the same, two
// constants, or an enumeration variable and a constant outside its type;
// otherwise e itself.
node_ptr LTL_simplify_equal_and_notequal(SymbTable_ptr st, node_ptr e, bool* changed);
// The equality conjuncts of the conjunction f pushed onto the front of
// list; the new list.
node_ptr collect_and_equal(NodeMgr_ptr nm, node_ptr f, node_ptr list);
// f simplified under the equality e.
node_ptr LTL_and_equal_simplify_aux(SymbTable_ptr st, node_ptr f, node_ptr e, bool* changed);
// One round of simplification of the conjunctions of f by their
// equalities; sets *changed to whether it simplified.
node_ptr LTL_and_equal_simplify(SymbTable_ptr st, node_ptr f, bool* changed);
// Rounds until nothing changes.
node_ptr LTL_simplify_and_equal(SymbTable_ptr st, node_ptr f);

// X a as next a inside boolean structure.
node_ptr LTL_rename_X_to_next(NodeMgr_ptr nm, node_ptr f);
// Splits f: propositional conjuncts to *init, G of propositional ones to
// *invar, G of ones with next to *trans, the rest to *rest. The parts are
// conjoined to what they hold (null: nothing).
void LTL_extract_invar_trans(NodeMgr_ptr nm, node_ptr f, node_ptr* rest, node_ptr* init, node_ptr* invar,
                             node_ptr* trans);
// The parts of φ (the body of a G without temporal operators).
void Prop_extract_invar_trans(NodeMgr_ptr nm, node_ptr f, node_ptr* invar, node_ptr* trans);

// Nested G operators merged: G G a is G a, G(a & G b) is G(a & b), and
// (G a) & (G b) is G(a & b).
node_ptr ltl_pop_globally(NodeMgr_ptr nm, node_ptr f);
node_ptr ltl_pop_globally_date07(NodeMgr_ptr nm, node_ptr f);
// A new cons list: the elements that are not G formulas in order, then G of
// the conjunction of the others' bodies.
node_ptr ltl_process_properties(NodeMgr_ptr nm, node_ptr list);

#endif
