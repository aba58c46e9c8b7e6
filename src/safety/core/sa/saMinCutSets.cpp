// Minimal cut sets of a cut-set formula over the BDDs, and the disjunctive
// form of a set of cut sets.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "safety/core/sa/utils/saPrimes.h"

bdd_handle compute_minimal_cutsets(MarvoEnv_ptr env, node_ptr r, SaNamePredicate pred) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  BddHeld f(dd, BddEnc_expr_to_bdd(enc, r, Nil));
  teld::Owned<Olist_destroy> found(get_failure_variables(env, r, nullptr, pred));
  // The variables once each, as the cons list and cube the relational
  // product works on.
  node_ptr vars = Nil;
  BddHeld cube(dd, bdd_true(dd));
  for (node_ptr v : Olist_range<node_ptr>(found.get())) {
    bool seen = false;
    for (node_ptr l = vars; l != Nil && !seen; l = cdr(l)) seen = car(l) == v;
    if (seen) continue;
    vars = NodeMgr_cons(nodes, v, vars);
    BddHeld bit(dd, BddEnc_expr_to_bdd(enc, v, Nil));
    BddHeld support(dd, bdd_support(dd, bit.get()));
    bdd_and_accumulate(dd, cube.ptr(), support.get());
  }
  struct FreeList {
    NodeMgr_ptr nodes;
    node_ptr* list;
    ~FreeList() { free_list(nodes, *list); }
  } free_vars{nodes, &vars};
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  bool all_state = true;
  for (node_ptr l = vars; l != Nil; l = cdr(l)) all_state = all_state && SymbTable_is_symbol_state_var(st, car(l));
  if (all_state) {
    bdd_handle minimal = nullptr;
    ComputeMinimalCutSets(enc, f.get(), vars, cube.get(), &minimal);
    return minimal;
  }
  // A frozen failure has no next-state copy to compare the sets with. The
  // cut sets are upward closed (a disjunction of conjunctions of failures),
  // so a set is minimal when dropping any one failure leaves no cut set.
  BddHeld minimal(dd, bdd_dup(f.get()));
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    BddHeld v(dd, BddEnc_expr_to_bdd(enc, car(l), Nil));
    BddHeld not_v(dd, bdd_not(dd, v.get()));
    BddHeld v_support(dd, bdd_support(dd, v.get()));
    BddHeld without(dd, bdd_and(dd, f.get(), not_v.get()));
    BddHeld dropped(dd, bdd_forsome(dd, without.get(), v_support.get()));
    BddHeld droppable(dd, bdd_and(dd, v.get(), dropped.get()));
    BddHeld kept(dd, bdd_not(dd, droppable.get()));
    bdd_and_accumulate(dd, minimal.ptr(), kept.get());
  }
  return minimal.release();
}

node_ptr construct_dnf(MarvoEnv_ptr env, bdd_handle b) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SaMinterms picked(dd);
  sa_pick_minterms(env, b, "construct_dnf", &picked);
  node_ptr result = ExprMgr_false(exprs);
  for (bdd_handle minterm : picked.minterms) {
    // A minterm fixes every support variable: the conjunction of its
    // literals, of which only the true ones stay.
    node_ptr term = Nil;
    for (bdd_handle v : picked.vars) {
      node_ptr name = BddEnc_get_var_name_from_index(enc, bdd_index(dd, v));
      node_ptr literal = bdd_entailed(dd, minterm, v) ? name : NodeMgr_find_node(nodes, NOT, name, Nil);
      term = term == Nil ? literal : NodeMgr_find_node(nodes, AND, term, literal);
    }
    term = remove_false(env, term);
    // Nothing true is the empty cut set.
    if (term == Nil) term = ExprMgr_true(exprs);
    result = ExprMgr_or(exprs, term, result);
  }
  return result;
}

node_ptr remove_false(MarvoEnv_ptr env, node_ptr expr) {
  if (expr == Nil || node_is_leaf(expr)) return expr;
  switch (node_get_type(expr)) {
    case ATOM:
    case DOT:
      return expr;
    case NOT:
      return Nil;
    default:
      break;
  }
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr left = remove_false(env, car(expr));
  // A unary operator keeps its kind over what is left of its operand.
  if (cdr(expr) == Nil) return left == Nil ? Nil : NodeMgr_find_node(nodes, node_get_type(expr), left, Nil);
  node_ptr right = remove_false(env, cdr(expr));
  if (left == Nil) return right;
  if (right == Nil) return left;
  return NodeMgr_find_node(nodes, node_get_type(expr), left, right);
}
