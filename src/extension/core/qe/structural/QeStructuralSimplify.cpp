// The structural engine's rewriting: normalised predicates, the simplifier
// that substitutes definitions of quantified variables and terms, the split
// of a conjunction into independent clusters, and the negation normal form.
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "extension/core/qe/structural/QeStructural.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

namespace {

// Key of the negation normal form memo in the environment. nnf_memo and qe_structural_quit_env
// must use the same key, or the memo would never be deleted.
constexpr const char* kNnfMemo = "___structural_NNF_hash___";

// For these kinds only the left child is an operand to rewrite. substitute_recur and
// Structural_Simplify hand the right child on as it stands.
bool bounded_temporal(int kind) { return kind == 137 || kind == 138 || (kind >= 187 && kind <= 190); }

// The standard library has no hash for pairs. The polarity is 0 or 1, so doubling the node's hash
// gives its two entries neighbouring values: a node hashed to 5 yields 10 and 11.
struct PairHash {
  std::size_t operator()(const std::pair<node_ptr, int>& p) const {
    return std::hash<node_ptr>()(p.first) * 2 + static_cast<std::size_t>(p.second);
  }
};
using NnfMemo = std::unordered_map<std::pair<node_ptr, int>, node_ptr, PairHash>;

// The memo is created on first use and belongs to the environment, so results are reused by later
// conversions until qe_structural_quit_env deletes it.
NnfMemo& nnf_memo(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, kNnfMemo)) MarvoEnv_set_value(env, kNnfMemo, new NnfMemo());
  return *static_cast<NnfMemo*>(MarvoEnv_get_value(env, kNnfMemo));
}

// The set from StructuralContext_occurring is only read. No caller here releases it, and one that
// needs a changed set takes a copy first.
bool occurs_any(StructuralContext_ptr ctx, Set_t vars, node_ptr e) {
  return Set_Intersects(StructuralContext_occurring(ctx, e), vars);
}

bool occurs(StructuralContext_ptr ctx, node_ptr v, node_ptr e) {
  return Set_IsMember(StructuralContext_occurring(ctx, e), v);
}

// ---- Best substitution -------------------------------------------------------------

struct BestSubst {
  int score = -2147483647 - 1;  // 1 once a substitution was found
  node_ptr var = Nil;           // the variable replaced
  node_ptr expr = Nil;          // what replaces it
  int kind = -1;                // IFF or EQUAL: how the definition reads
};

// The names that quantifiers inside the expression being simplified bind:
// such a name there is another variable, and one brought in from outside
// would be captured.
using Bound = std::unordered_set<node_ptr>;

bool reads_bound(StructuralContext_ptr ctx, const Bound& bound, node_ptr e) {
  if (bound.empty()) return false;
  Set_t vars = StructuralContext_occurring(ctx, e);
  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    if (bound.count(static_cast<node_ptr>(Set_GetMember(vars, it))) != 0) return true;
  }
  return false;
}

// Accepts v := x only if every test passes. The first accepted candidate sets the score to 1,
// which ends the search in find_best_varsubst as well.
void try_candidate(StructuralContext_ptr ctx, Set_t q, const Bound& bound, node_ptr v, node_ptr x, int kind,
                   BestSubst* best) {
  if (best->score == 1) return;
  // A definition such as v = v + 1 is refused: replacing v by v + 1 would leave v in the formula,
  // and the loop in Structural_Simplify relies on v going away.
  if (!StructuralContext_is_var(ctx, v) || occurs(ctx, v, x)) return;
  if (bound.count(v) != 0 || reads_bound(ctx, bound, x)) return;
  // The definition of a variable outside q is put back in front of the quantifier, where the
  // variables of q have no binding. It may therefore not read any of them.
  if (!Set_IsMember(q, v) && occurs_any(ctx, q, x)) return;
  if (!Structural_same_domain(ctx, v, x)) return;
  *best = BestSubst{1, v, x, kind};
}

// Looks for a definition that e asserts, or that its negation asserts when positive is false. In
// ¬(a ∨ ¬(x = t)) the outer NOT flips to false, the OR is then split like a conjunction, the inner
// NOT flips back, and x = t is offered as x := t. A disjunction under positive polarity is not
// entered, since neither side need hold.
void find_best_varsubst(StructuralContext_ptr ctx, Set_t q, const Bound& bound, node_ptr e, BestSubst* best,
                        bool positive) {
  if (e == Nil || best->score == 1) return;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(StructuralContext_get_environment(ctx));
  const int kind = node_get_type(e);
  if ((positive && kind == AND) || (!positive && kind == OR)) {
    find_best_varsubst(ctx, q, bound, car(e), best, positive);
    find_best_varsubst(ctx, q, bound, cdr(e), best, positive);
    return;
  }
  if (kind == NOT) {
    find_best_varsubst(ctx, q, bound, car(e), best, !positive);
    return;
  }
  if (positive && (kind == EQUAL || kind == IFF)) {
    const int how = kind == EQUAL ? EQUAL : IFF;
    try_candidate(ctx, q, bound, car(e), cdr(e), how, best);
    try_candidate(ctx, q, bound, cdr(e), car(e), how, best);
    return;
  }
  // A negated equivalence still defines a boolean: ¬(a ↔ b) offers a := ¬b and then b := ¬a. A
  // negated EQUAL gives no such value and falls through to the last line.
  if (!positive && kind == IFF) {
    try_candidate(ctx, q, bound, car(e), ExprMgr_not(em, cdr(e)), IFF, best);
    try_candidate(ctx, q, bound, cdr(e), ExprMgr_not(em, car(e)), IFF, best);
    return;
  }
  // A bare boolean variable is its own definition: the conjunct p gives p := TRUE and ¬p gives p
  // := FALSE. Any e that is not a variable is turned down by try_candidate.
  try_candidate(ctx, q, bound, e, positive ? ExprMgr_true(em) : ExprMgr_false(em), IFF, best);
}

// ---- Substitution ---------------------------------------------------------------------

bool constant_kind(node_ptr e) {
  // The range test depends on the order of the token numbers from NUMBER_UNSIGNED_WORD to
  // NUMBER_EXP. A token added between them would count as a constant too.
  const int k = node_get_type(e);
  return k == NUMBER || (k >= NUMBER_UNSIGNED_WORD && k <= NUMBER_EXP);
}

// The map holds the replacements on entry and also serves as the memo, filling up with the result
// for each node visited. It must not be reused for a different set of replacements. A replacement
// is returned without being walked, so {x→y, y→x} turns x < y into y < x.
node_ptr substitute_recur(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr e, std::unordered_map<node_ptr, node_ptr>& map) {
  if (e == Nil) return Nil;
  auto it = map.find(e);
  if (it != map.end()) return it->second;
  node_ptr r = e;
  // A terminal that is not itself a key stays whole, although NEXT, ATTIME or ARRAY has children:
  // replacing x does not change next(x).
  if (!node_is_terminal(e)) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    const int kind = node_get_type(e);
    node_ptr right = bounded_temporal(kind) ? cdr(e) : substitute_recur(env, st, cdr(e), map);
    node_ptr left = substitute_recur(env, st, car(e), map);
    r = ExprMgr_resolve(em, st, kind, left, right);
    // Substitution can leave constants on both sides, as when x := 5 turns x = 3 into 5 = 3. The
    // encoder normalises such a relation if the environment has one. The test for Nil comes first
    // because car and cdr of r are read next.
    const int rk = r != Nil ? node_get_type(r) : 0;
    if ((rk == EQDEF || (rk >= EQUAL && rk <= GE)) && constant_kind(car(r)) && constant_kind(cdr(r)) &&
        MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) {
      r = ZoltEnc_normalize_expr(Zolt_get_zolt_encoding(env), r);
    }
  }
  map[e] = r;
  return r;
}

// Replaces only below MARK nodes and removes the marks on the way. Nodes outside a mark are
// rebuilt from their children but never looked up in the map, which is what protects the defining
// positions.
node_ptr substitute_marked_recur(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr e,
                                 std::unordered_map<node_ptr, node_ptr>& map) {
  if (e == Nil || node_is_terminal(e)) return e;
  if (node_get_type(e) == MARK) return substitute_recur(env, st, car(e), map);
  node_ptr right = substitute_marked_recur(env, st, cdr(e), map);
  node_ptr left = substitute_marked_recur(env, st, car(e), map);
  return ExprMgr_resolve(MarvoEnv_get_expr_mgr(env), st, node_get_type(e), left, right);
}

node_ptr mark(MarvoEnv_ptr env, node_ptr e) { return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), MARK, e, Nil); }

// Once a conjunct says that a quantified sub-term s equals a value v free
// of quantified variables, other occurrences of s may become v; the
// defining position itself is kept as it stands.
node_ptr consider_subexpr_substitution(StructuralContext_ptr ctx, Set_t q, const Bound& bound, node_ptr s, node_ptr v,
                                       std::unordered_map<node_ptr, node_ptr>& map) {
  MarvoEnv_ptr env = StructuralContext_get_environment(ctx);
  // The first value learnt for s wins. Each key reads a variable of q and no value does, so a
  // replacement cannot contain another key and one pass is enough. Nil tells the caller that
  // nothing was learnt.
  if (map.count(s) != 0 || !occurs_any(ctx, q, s) || occurs_any(ctx, q, v)) return Nil;
  if (reads_bound(ctx, bound, s) || reads_bound(ctx, bound, v)) return Nil;
  map[s] = v;
  // A terminal s is returned without a mark, so its defining position survives. For a compound s
  // the top node is left bare and its children are marked: smaller terms inside it may still be
  // replaced, but s is not replaced by its own value.
  if (node_is_terminal(s)) return s;
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), node_get_type(s), mark(env, car(s)), mark(env, cdr(s)));
}

// Returns Nil if e teaches nothing, otherwise a copy of e in which everything but the defining
// positions is marked. With x quantified, x + 1 = c ∧ x + 1 < d puts x + 1 → c in the map, and
// substitute_marked_recur then gives x + 1 = c ∧ c < d.
node_ptr find_substitutable_subexprs(StructuralContext_ptr ctx, Set_t q, const Bound& bound, node_ptr e,
                                     std::unordered_map<node_ptr, node_ptr>& map, bool positive) {
  if (e == Nil) return Nil;
  MarvoEnv_ptr env = StructuralContext_get_environment(ctx);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  const int kind = node_get_type(e);
  if ((positive && kind == AND) || (!positive && kind == OR)) {
    node_ptr l = find_substitutable_subexprs(ctx, q, bound, car(e), map, positive);
    node_ptr r = find_substitutable_subexprs(ctx, q, bound, cdr(e), map, positive);
    if (l == Nil && r == Nil) return Nil;
    // A side that taught nothing is marked whole, so that what the other side taught is applied to
    // it.
    return NodeMgr_find_node(nodes, kind, l != Nil ? l : mark(env, car(e)), r != Nil ? r : mark(env, cdr(e)));
  }
  if (kind == NOT) {
    node_ptr c = find_substitutable_subexprs(ctx, q, bound, car(e), map, !positive);
    return c == Nil ? Nil : NodeMgr_find_node(nodes, NOT, c, Nil);
  }
  if (positive && (kind == EQUAL || kind == IFF)) {
    node_ptr a = car(e);
    node_ptr b = cdr(e);
    // The left side is tried as the term to replace, then the right. At most one direction can
    // succeed, because the term must read q and the value must not.
    node_ptr r = consider_subexpr_substitution(ctx, q, bound, a, b, map);
    if (r != Nil) return NodeMgr_find_node(nodes, kind, r, mark(env, b));
    r = consider_subexpr_substitution(ctx, q, bound, b, a, map);
    if (r != Nil) return NodeMgr_find_node(nodes, kind, mark(env, a), r);
    return Nil;
  }
  if (!positive && kind == IFF) {
    node_ptr a = car(e);
    node_ptr b = cdr(e);
    node_ptr r = consider_subexpr_substitution(ctx, q, bound, a, ExprMgr_not(em, b), map);
    if (r != Nil) return NodeMgr_find_node(nodes, kind, r, mark(env, b));
    r = consider_subexpr_substitution(ctx, q, bound, b, ExprMgr_not(em, a), map);
    if (r != Nil) return NodeMgr_find_node(nodes, kind, mark(env, a), r);
    return Nil;
  }
  // Any other conjunct is true as a whole, or false under negative polarity, wherever else it
  // occurs. With x quantified, (x < c) ∧ (x < c ∨ p) keeps its first conjunct and the second
  // becomes TRUE ∨ p.
  return consider_subexpr_substitution(ctx, q, bound, e, positive ? ExprMgr_true(em) : ExprMgr_false(em), map);
}

// ---- Literals ---------------------------------------------------------------------------

void accumulate_conjs(MarvoEnv_ptr env, std::vector<node_ptr>* list, node_ptr e, bool positive) {
  if (e == Nil) return;
  const int kind = node_get_type(e);
  if ((positive && kind == AND) || (!positive && kind == OR)) {
    accumulate_conjs(env, list, car(e), positive);
    accumulate_conjs(env, list, cdr(e), positive);
    return;
  }
  if (kind == NOT) {
    accumulate_conjs(env, list, car(e), !positive);
    return;
  }
  node_ptr literal = positive ? e : ExprMgr_not(MarvoEnv_get_expr_mgr(env), e);
  // Duplicates are found by comparing node pointers, so only identical nodes count as equal, not
  // merely equivalent ones.
  for (node_ptr l : *list) {
    if (l == literal) return;
  }
  list->push_back(literal);
}

// ---- Negation normal form ------------------------------------------------------------------

node_ptr mk_nnf(MarvoEnv_ptr env, NnfMemo& memo, node_ptr e, int polarity) {
  if (e == Nil) return Nil;
  auto hit = memo.find({e, polarity});
  if (hit != memo.end()) return hit->second;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  const bool pos = polarity == 1;
  // For forms that the negation cannot enter: the result is built positively and NOT is put in
  // front when the polarity is 0.
  auto neg = [&](node_ptr n) { return pos ? n : Wff_make_not(nodes, n); };
  node_ptr r = Nil;
  const int kind = node_get_type(e);
  switch (kind) {
    case ATTIME:
      // The operand is normalised with polarity 1 whatever was asked, since neg adds the negation
      // outside. The time in cdr(e) is copied and not treated as a formula.
      r = neg(NodeMgr_find_node(nodes, ATTIME, mk_nnf(env, memo, car(e), 1), cdr(e)));
      break;
    case ARRAY:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
      r = neg(e);
      break;
    case FALSE:
      r = pos ? Wff_make_falsity(nodes) : Wff_make_truth(nodes);
      break;
    case TRUE:
      r = pos ? Wff_make_truth(nodes) : Wff_make_falsity(nodes);
      break;
    case CASE:
    case IFTHENELSE:
      // The case becomes plain AND, OR and NOT nodes first, and the polarity asked for is then
      // applied to that formula.
      r = mk_nnf(env, memo, structural_expand_case_aux(env, e), polarity);
      break;
    case ATOM:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      ErrorMgr_internal_error(errors, "structural_mk_nnf: unexpected leaf %d\n", kind);
    case IMPLIES: {
      node_ptr bp = mk_nnf(env, memo, cdr(e), 1);
      node_ptr bn = mk_nnf(env, memo, cdr(e), 0);
      node_ptr ap = mk_nnf(env, memo, car(e), 1);
      node_ptr an = mk_nnf(env, memo, car(e), 0);
      r = pos ? Wff_make_or(nodes, an, bp) : Wff_make_and(nodes, ap, bn);
      break;
    }
    case IFF:
    case XNOR:
    case XOR: {
      node_ptr bp = mk_nnf(env, memo, cdr(e), 1);
      node_ptr bn = mk_nnf(env, memo, cdr(e), 0);
      node_ptr ap = mk_nnf(env, memo, car(e), 1);
      node_ptr an = mk_nnf(env, memo, car(e), 0);
      // With an for ¬a and bn for ¬b, same is (¬a ∨ b) ∧ (a ∨ ¬b) and differ is (a ∧ ¬b) ∨ (¬a ∧
      // b). Neither needs a NOT above the operands.
      node_ptr same = Wff_make_and(nodes, Wff_make_or(nodes, an, bp), Wff_make_or(nodes, ap, bn));
      node_ptr differ = Wff_make_or(nodes, Wff_make_and(nodes, ap, bn), Wff_make_and(nodes, an, bp));
      const bool equivalence = kind != XOR;
      // A negated XOR has equivalence false and pos false, which are equal, so it yields same. A
      // positive XOR yields differ.
      r = equivalence == pos ? same : differ;
      break;
    }
    case OR:
    case AND: {
      node_ptr b = mk_nnf(env, memo, cdr(e), polarity);
      node_ptr a = mk_nnf(env, memo, car(e), polarity);
      // De Morgan: the operands already carry the polarity, so under 0 an AND becomes an OR of
      // negated operands and an OR becomes an AND.
      r = (kind == AND) == pos ? Wff_make_and(nodes, a, b) : Wff_make_or(nodes, a, b);
      break;
    }
    case NOT:
      r = mk_nnf(env, memo, car(e), 1 - polarity);
      break;
    case MOD:
      ErrorMgr_internal_error(errors, "structural_mk_nnf: unexpected mod operator\n");
    case NEXT:
      r = neg(NodeMgr_find_node(nodes, NEXT, mk_nnf(env, memo, car(e), 1), Nil));
      break;
    case EXIST:
      // A negated quantifier keeps its NOT in front, and its body is normalised with polarity 1.
      // The list of bound variables is left untouched.
      r = neg(NodeMgr_find_node(nodes, EXIST, car(e), mk_nnf(env, memo, cdr(e), 1)));
      break;
    default:
      ErrorMgr_internal_error(errors, "structural_mk_nnf: unexpected TOKEN %d\n", kind);
  }
  if (r != Nil) memo[{e, polarity}] = r;
  return r;
}

}  // namespace

// Does nothing if no conversion ever ran. It has to be called while the environment still exists,
// and a later conversion would simply start a new memo.
void qe_structural_quit_env(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, kNnfMemo)) delete static_cast<NnfMemo*>(MarvoEnv_remove_value(env, kNnfMemo));
}

// Tells the walkers where to stop. NEXT, ATTIME, ARRAY, DOT and BIT have children but count as
// units, so simplification and substitution do not descend into them. Nil is not a terminal, so
// callers must test for it before they take car or cdr.
bool node_is_terminal(node_ptr e) {
  if (e == Nil) return false;
  switch (node_get_type(e)) {
    case ATTIME:
    case FAILURE:
    case ARRAY:
    case BDD:
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
    case NEXT:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

namespace {

// The type a variable is declared with (the type checker reads a range as
// an integer), or the type of any other expression.
SymbType_ptr declared_type(SymbTable_ptr st, node_ptr e) {
  node_ptr base = e;
  // One NEXT or ATTIME is stripped so that next(x) gets the declared type of x. If what remains is
  // not a variable, the type checker is given the whole of e.
  if (base != Nil && (node_get_type(base) == NEXT || node_get_type(base) == ATTIME)) base = car(base);
  if (base != Nil && SymbTable_is_symbol_var(st, base)) return SymbTable_get_var_type(st, base);
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
}

}  // namespace

// An integer replaced by a real term would lose its integrality, a range
// variable by a sum its range may not hold.
bool Structural_same_domain(StructuralContext_ptr ctx, node_ptr v, node_ptr x) {
  SymbTable_ptr st = StructuralContext_get_symb_table(ctx);
  SymbType_ptr tv = declared_type(st, v);
  SymbType_ptr tx = declared_type(st, x);
  // An expression without a known type never qualifies, so the definition is not used.
  if (tv == nullptr || tx == nullptr) return false;
  // The test is not symmetric: a real v accepts any x that has a type, whereas an integer v
  // refuses a real x.
  return SymbType_is_real(tv) || SymbType_equals(tv, tx) || (SymbType_is_boolean(tv) && SymbType_is_boolean(tx));
}

// Adds to out without clearing it, so a caller that wants the names of one expression passes an
// empty set. Names bound at any depth are collected, except inside terminals.
void Structural_bound_names(node_ptr e, std::unordered_set<node_ptr>* out) {
  if (e == Nil || node_is_terminal(e)) return;
  if (node_get_type(e) == EXIST) {
    for (node_ptr l = car(e); l != Nil && node_get_type(l) == CONS; l = cdr(l)) out->insert(car(l));
  }
  Structural_bound_names(car(e), out);
  Structural_bound_names(cdr(e), out);
}

bool node_is_boolean(SymbTable_ptr st, node_ptr e) {
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
  return t != nullptr && SymbType_is_boolean(t);
}

// Only terminals go through the predicate normaliser. Everything above them is rebuilt bottom-up
// by ExprMgr_resolve, and the memo ensures that a shared subtree is handled once per call.
node_ptr reduce(SymbTable_ptr st, node_ptr e) {
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  // Destroys the normaliser on every way out of the function, an exception included.
  struct Drop {
    MasterCompilePredicateNormaliser_ptr p;
    ~Drop() { MasterCompilePredicateNormaliser_destroy(p); }
  } drop{pn};
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  std::unordered_map<node_ptr, node_ptr> memo;
  std::function<node_ptr(node_ptr)> go = [&](node_ptr n) -> node_ptr {
    if (n == Nil) return Nil;
    auto it = memo.find(n);
    if (it != memo.end()) return it->second;
    node_ptr r = Nil;
    if (node_is_terminal(n)) {
      r = MasterCompilePredicateNormaliser_normalise_expr(pn, n, true);
    } else {
      node_ptr l = go(car(n));
      r = ExprMgr_resolve(em, st, node_get_type(n), l, go(cdr(n)));
    }
    memo[n] = r;
    return r;
  };
  return go(e);
}

// Outside quantifiers this rebuilds e bottom-up. At an EXIST it works on the body with
// substitutions alone, so a quantifier nested in that body is not simplified in its own right.
node_ptr Structural_Simplify(StructuralContext_ptr ctx, node_ptr e) {
  if (e == Nil || node_is_terminal(e)) return e;
  MarvoEnv_ptr env = StructuralContext_get_environment(ctx);
  SymbTable_ptr st = StructuralContext_get_symb_table(ctx);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  const int kind = node_get_type(e);
  if (kind != EXIST) {
    node_ptr l = Structural_Simplify(ctx, car(e));
    node_ptr r = bounded_temporal(kind) ? cdr(e) : Structural_Simplify(ctx, cdr(e));
    return ExprMgr_resolve(em, st, kind, l, r);
  }
  Set_t q = StructuralContext_occurring(ctx, car(e));
  node_ptr s = cdr(e);
  // Collects the definitions of free variables that were substituted away, since these still
  // constrain the result. For a real y, ∃x.(y = 3 ∧ x > y) ends as y = 3 ∧ ∃x.(x > 3) once 3 = 3
  // has folded to TRUE.
  node_ptr side = ExprMgr_true(em);
  if (StructuralContext_get_opts(ctx).inlining) {
    while (true) {
      // Collected anew each round because a substitution may have changed which quantifiers remain
      // in s.
      Bound bound;
      Structural_bound_names(s, &bound);
      BestSubst best;
      find_best_varsubst(ctx, q, bound, s, &best, true);
      if (best.score == 1) {
        std::unordered_map<node_ptr, node_ptr> map{{best.var, best.expr}};
        // Each round replaces one variable by an expression that does not read it and whose
        // variables s already had, so no new variable comes in and these rounds run out.
        s = substitute_recur(env, st, s, map);
        // A quantified variable needs no such record: ∃x.(x = r ∧ φ) is φ with r for x, because x
        // = r can always be met by choosing x.
        if (!Set_IsMember(q, best.var)) {
          node_ptr def =
              best.kind == IFF ? ExprMgr_iff(em, best.var, best.expr) : ExprMgr_equal(em, best.var, best.expr, st);
          side = ExprMgr_and(em, side, def);
        }
        // Sub-terms are considered only after no variable definition is left.
        continue;
      }
      std::unordered_map<node_ptr, node_ptr> map;
      node_ptr marked = find_substitutable_subexprs(ctx, q, bound, s, map, true);
      if (marked == Nil) break;
      node_ptr s2 = substitute_marked_recur(env, st, marked, map);
      // The defining conjunct stays in s and would be found again every round, so an unchanged
      // node is what ends the loop.
      if (s2 == s) break;
      s = s2;
    }
  }
  // The quantifier is dropped once none of its variables is left in s. Otherwise the original list
  // is kept whole, including variables that no longer occur.
  if (Set_Intersects(StructuralContext_occurring(ctx, s), q)) {
    return ExprMgr_and(em, side, NodeMgr_find_node(MarvoEnv_get_node_mgr(env), EXIST, car(e), s));
  }
  return ExprMgr_and(em, side, s);
}

// Appends first the conjuncts without quantified variables, then one conjunction per cluster,
// where no two clusters share a quantified variable. For x and y quantified, x > a, y > b, x < y,
// c appends c and then x > a ∧ (y > b ∧ x < y).
void Structural_Add_indep_conjs(StructuralContext_ptr ctx, Set_t quantified, NodeList_ptr out, node_ptr e) {
  MarvoEnv_ptr env = StructuralContext_get_environment(ctx);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  std::vector<node_ptr> a;
  accumulate_conjs(env, &a, e, true);
  node_ptr independent = ExprMgr_true(em);
  std::vector<node_ptr> groups;
  for (int k = static_cast<int>(a.size()) - 1; k >= 0; --k) {
    node_ptr c = a[k];
    // The intersection is made from a copy, which this round owns and releases at its end.
    Set_t v = Set_Intersection(Set_Copy(StructuralContext_occurring(ctx, c)), quantified);
    if (Set_IsEmpty(v)) {
      independent = ExprMgr_and(em, independent, c);
    } else {
      int j = k - 1;
      while (j >= 0 && !Set_Intersects(StructuralContext_occurring(ctx, a[j]), v)) --j;
      if (j >= 0) {
        a[j] = ExprMgr_and(em, a[j], c);
      } else {
        groups.push_back(c);
      }
    }
    Set_ReleaseSet(v);
  }
  // Appended even when it is just TRUE, so the first element added is always the quantifier-free
  // part and the rest are clusters.
  NodeList_append(out, independent);
  for (node_ptr g : groups) NodeList_append(out, g);
}

node_ptr structuralWff2Nnf(MarvoEnv_ptr env, node_ptr e) { return mk_nnf(env, nnf_memo(env), e, 1); }

// Reads a case as ((condition, value), rest) and turns it into (c ∧ v) ∨ (¬c ∧ rest), expanding
// the chain of rests but not the values.
node_ptr structural_expand_case_aux(MarvoEnv_ptr env, node_ptr e) {
  if (e == Nil) return e;
  const int kind = node_get_type(e);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (kind == FAILURE) {
    switch (ErrorMgr_failure_get_kind(errors, e)) {
      case 0:
        ErrorMgr_warning_possible_div_by_zero(errors, e);
        break;
      case 1:
        ErrorMgr_warning_case_not_exhaustive(errors, e);
        break;
      case 2:
        ErrorMgr_warning_possible_array_out_of_bounds(errors, e);
        break;
      default:
        ErrorMgr_report_failure_node(errors, e);
    }
    // A failure branch becomes TRUE after its warning, so it leaves the result unconstrained
    // there: a single branch c : v followed by a failure gives (c ∧ v) ∨ (¬c ∧ TRUE).
    return Wff_make_truth(nodes);
  }
  if (kind != CASE && kind != IFTHENELSE) return e;
  node_ptr c = car(car(e));
  node_ptr v = cdr(car(e));
  node_ptr rest = cdr(e);
  // Returning before rest is visited means that a failure placed after a TRUE branch raises no
  // warning.
  if (node_get_type(c) == TRUE) return v;
  if (node_get_type(c) == FALSE) return rest;
  return Wff_make_or(nodes, Wff_make_and(nodes, c, v),
                     Wff_make_and(nodes, Wff_make_not(nodes, c), structural_expand_case_aux(env, rest)));
}
