// Simplification of core LTL formulas: simplifying builders, syntactic
// implication, duality, equality-based simplification, the INIT, INVAR and
// TRANS split and the merging of G operators.
#include "extension/core/sugar/LtlSimplify.h"

#include <cstdint>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/lr/MasterLogicRecognizer.h"

namespace {

// The cache of implication answers: 1 implies, 2 does not. It is the
// environment's, not the process's: its keys are nodes of the
// environment's node manager, and a node of another manager at the same
// address would read a foreign answer.
const char* const kImplicationCache = "ltl_implication_hash";

// Creates the table on first use and stores it in the environment of the node manager. It stays
// there until LTL_implication_cache_quit takes it out and frees it.
hash_ptr implication_cache(NodeMgr_ptr nm) {
  MarvoEnv_ptr env = NodeMgr_get_environment(nm);
  auto table = static_cast<hash_ptr>(
      MarvoEnv_has_value(env, kImplicationCache) ? MarvoEnv_get_value(env, kImplicationCache) : nullptr);
  if (table == nullptr) {
    table = new_assoc();
    MarvoEnv_set_value(env, kImplicationCache, table);
  }
  return table;
}

node_ptr mk(NodeMgr_ptr nm, int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nm, kind, l, r); }

bool is_kind(node_ptr f, int kind) { return f != Nil && node_get_type(f) == kind; }

// One operand is the negation of the other.
bool complementary(node_ptr a, node_ptr b) {
  // Comparing pointers is enough for built terms, since the node manager returns the same node for
  // the same kind and children.
  return (is_kind(a, NOT) && car(a) == b) || (is_kind(b, NOT) && car(b) == a);
}

bool is_identifier(node_ptr f) {
  switch (node_get_type(f)) {
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT:
      return true;
    default:
      return false;
  }
}

// Leaves have no formulas below them: the left child of an ATOM or a NUMBER is a string or an
// integer, not a node. Code that recurses into children has to stop here first.
bool is_leaf(node_ptr f) {
  switch (node_get_type(f)) {
    case FAILURE:
    case ARRAY:
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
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

// ---------------------------------------------------------------- equalities

// An operand of an equality as the symbol table resolves it.
struct Operand {
  // Both flags can stay false, for example for a sum or a name that does not resolve; such an
  // operand decides nothing.
  bool var = false;
  bool constant = false;
  node_ptr name = Nil;
};

Operand resolve(SymbTable_ptr st, node_ptr x) {
  Operand out;
  // Only names and numbers are resolved: other terms decide nothing.
  if (x == Nil || !(is_identifier(x) || is_kind(x, NUMBER) || is_kind(x, CONTEXT))) return out;
  // Errors raised while resolving are caught by the protected call, so the destroy below is
  // reached on both outcomes.
  ResolveSymbol_ptr r = ResolveSymbol_create();
  ErrorMgr_ptr em = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
  // A name the table cannot resolve is neither a variable nor a constant.
  const bool ok = ErrorMgr_protect(em, [&] { ResolveSymbol_resolve(r, st, x, Nil); });
  if (ok && !ResolveSymbol_is_error(r)) {
    out.var = ResolveSymbol_is_var(r);
    out.constant = ResolveSymbol_is_constant(r);
    out.name = ResolveSymbol_get_resolved_name(r);
  }
  ResolveSymbol_destroy(r);
  return out;
}

bool same_value(node_ptr a, node_ptr b) { return LTL_treecmp(a, b); }

// Whether constant c is a value of the enumeration type of variable v; true
// when v is not of an enumeration type.
bool in_type(SymbTable_ptr st, node_ptr v, node_ptr c) {
  SymbType_ptr t = SymbTable_get_var_type(st, v);
  if (t == nullptr || SymbType_get_tag(t) != TAG_ENUM) return true;
  for (node_ptr l = SymbType_get_enum_type_values(t); l != Nil; l = cdr(l)) {
    if (same_value(car(l), c)) return true;
  }
  return false;
}

// The equality as (variable, constant), whichever side the constant is
// on; false when it is not of that form.
bool var_const(SymbTable_ptr st, node_ptr e, node_ptr& var, node_ptr& constant) {
  // Both x = 3 and 3 = x come out as (x, 3), with the resolved names. The outputs are written just
  // on success.
  const Operand l = resolve(st, car(e)), r = resolve(st, cdr(e));
  if (l.var && r.constant) {
    var = l.name;
    constant = r.name;
    return true;
  }
  if (r.var && l.constant) {
    var = r.name;
    constant = l.name;
    return true;
  }
  return false;
}

// An equality such as x = y fixes the value of neither side, so the conjunction code does not use
// it to decide other equalities.
bool relates_two_variables(SymbTable_ptr st, node_ptr e) {
  const Operand l = resolve(st, car(e)), r = resolve(st, cdr(e));
  return l.var && r.var;
}

// f as kind (UNTIL or RELEASES) over l and r: F x is TRUE U x, G x is
// FALSE V x.
bool as_binary(NodeMgr_ptr nm, node_ptr f, int kind, node_ptr& l, node_ptr& r) {
  if (is_kind(f, kind)) {
    l = car(f);
    r = cdr(f);
    return true;
  }
  if (is_kind(f, kind == UNTIL ? OP_FUTURE : OP_GLOBAL)) {
    // The constant left operand is built here so that the rules for U and V also cover F and G. On
    // failure l and r keep their old values.
    l = mk(nm, kind == UNTIL ? TRUE : FALSE, Nil);
    r = car(f);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- logic classes

int logic_class(NodeMgr_ptr nm, node_ptr f) {
  MarvoEnv_ptr env = NodeMgr_get_environment(nm);
  auto lr = MarvoEnv_get_logic_recognizer(env);
  return MasterLogicRecognizer_recognize(lr, f, Nil);
}

// Nil stands for a conjunction with no parts yet, so the first part is stored as it is and no true
// is mixed in.
void conjoin(NodeMgr_ptr nm, node_ptr& part, node_ptr x) {
  bool changed = false;
  part = part == Nil ? x : LTL_make_and(nm, x, part, &changed, true);
}

}  // namespace

// ---------------------------------------------------------------- builders

bool LTL_is_true(node_ptr f) { return f != Nil && (is_kind(f, TRUE) || (is_kind(f, NUMBER) && node_get_int(f) == 1)); }

bool LTL_is_false(node_ptr f) {
  return f != Nil && (is_kind(f, FALSE) || (is_kind(f, NUMBER) && node_get_int(f) == 0));
}

// The flag is raised on a simplification but not cleared otherwise, so the caller has to
// initialise it. This also holds for the builders of AND and OR.
node_ptr LTL_make_not(NodeMgr_ptr nm, node_ptr a, bool* changed) {
  if (LTL_is_true(a)) {
    *changed = true;
    return mk(nm, FALSE, Nil);
  }
  if (LTL_is_false(a)) {
    *changed = true;
    return mk(nm, TRUE, Nil);
  }
  if (is_kind(a, NOT)) {
    *changed = true;
    return car(a);
  }
  return mk(nm, NOT, a);
}

// Tries the cheap pointer and constant tests before the implication search. If one operand implies
// the other, the stronger one is kept: p & (p | q) becomes p. With check_contradiction set, an
// operand that implies the negation of the other gives false, as G p & F !p does.
node_ptr LTL_make_and(NodeMgr_ptr nm, node_ptr a, node_ptr b, bool* changed, bool check_contradiction) {
  node_ptr out = Nil;
  if (a == b) {
    out = b;
  } else if (complementary(a, b) || LTL_is_false(a) || LTL_is_false(b)) {
    out = mk(nm, FALSE, Nil);
  } else if (LTL_is_true(a)) {
    out = b;
  } else if (LTL_is_true(b)) {
    out = a;
  } else if (LTL_syntactically_implies(nm, a, b)) {
    out = a;
  } else if (LTL_syntactically_implies(nm, b, a)) {
    out = b;
  } else if (check_contradiction &&
             (LTL_syntactically_implies(nm, a, LTL_dual(nm, b)) || LTL_syntactically_implies(nm, b, LTL_dual(nm, a)))) {
    out = mk(nm, FALSE, Nil);
  } else {
    return mk(nm, AND, a, b);
  }
  *changed = true;
  return out;
}

// If one operand implies the other, the weaker one is kept: p | (p & q) becomes p. If the negation
// of one implies the other, together they cover each case and the result is true, as for F p | G
// !p.
node_ptr LTL_make_or(NodeMgr_ptr nm, node_ptr a, node_ptr b, bool* changed) {
  node_ptr out = Nil;
  if (a == b) {
    out = b;
  } else if (complementary(a, b) || LTL_is_true(a) || LTL_is_true(b)) {
    out = mk(nm, TRUE, Nil);
  } else if (LTL_is_false(a)) {
    out = b;
  } else if (LTL_is_false(b)) {
    out = a;
  } else if (LTL_syntactically_implies(nm, a, b)) {
    out = b;
  } else if (LTL_syntactically_implies(nm, b, a)) {
    out = a;
  } else if (LTL_syntactically_implies(nm, LTL_dual(nm, b), a) || LTL_syntactically_implies(nm, LTL_dual(nm, a), b)) {
    out = mk(nm, TRUE, Nil);
  } else {
    return mk(nm, OR, a, b);
  }
  *changed = true;
  return out;
}

bool LTL_treecmp(node_ptr a, node_ptr b) {
  if (a == Nil || b == Nil) return a == b;
  if (a == b) return true;
  if (node_get_type(a) != node_get_type(b)) return false;
  // The left child of these kinds is a string or an integer, so it is compared as a value and must
  // not be followed as a node.
  if (is_kind(a, ATOM) || is_kind(a, NUMBER)) return car(a) == car(b);
  return LTL_treecmp(car(a), car(b)) && LTL_treecmp(cdr(a), cdr(b));
}

bool LTL_is_Globally(node_ptr f) { return is_kind(f, OP_GLOBAL) || (is_kind(f, RELEASES) && LTL_is_false(car(f))); }
// Valid just for a formula that LTL_is_Globally accepts: for FALSE V x the body is the right
// child, for G x the left one. The same holds for the F counterpart.
node_ptr LTL_Globally_get_phi(node_ptr f) { return is_kind(f, OP_GLOBAL) ? car(f) : cdr(f); }
bool LTL_is_Eventually(node_ptr f) { return is_kind(f, OP_FUTURE) || (is_kind(f, UNTIL) && LTL_is_true(car(f))); }
node_ptr LTL_Eventually_get_phi(node_ptr f) { return is_kind(f, OP_FUTURE) ? car(f) : cdr(f); }

// ---------------------------------------------------------------- pure formulas

bool LTL_puf(node_ptr f) {
  if (f == Nil) return false;
  switch (node_get_type(f)) {
    case FALSE:
    case TRUE:
    case OP_GLOBAL:
      return true;
    case OP_FUTURE:
    case OP_NEXT:
      return LTL_puf(car(f));
    case IMPLIES:
      // a -> b is !a | b, so the left side has to be in the opposite class.
      return LTL_pef(car(f)) && LTL_puf(cdr(f));
    case IFF:
      // An equivalence contains both implications, so each side has to be in both classes.
      return LTL_pef(car(f)) && LTL_puf(cdr(f)) && LTL_puf(car(f)) && LTL_pef(cdr(f));
    case OR:
    case AND:
    case UNTIL:
      return LTL_puf(car(f)) && LTL_puf(cdr(f));
    case RELEASES:
      return LTL_is_false(car(f)) || (LTL_puf(car(f)) && LTL_puf(cdr(f)));
    case NOT:
      return LTL_pef(car(f));
    case EQUAL:
    case NOTEQUAL:
      return LTL_pef(car(f)) && LTL_pef(cdr(f));
    default:
      // Identifiers and whatever the rules do not cover: not known to be
      // pure, which only keeps a rule from firing.
      return false;
  }
}

// The mirror of LTL_puf: a pure eventuality that holds at a position also holds at all earlier
// ones. F p qualifies whatever p is, and so does TRUE U p.
bool LTL_pef(node_ptr f) {
  if (f == Nil) return false;
  switch (node_get_type(f)) {
    case FALSE:
    case TRUE:
    case OP_FUTURE:
      return true;
    case OP_GLOBAL:
    case OP_NEXT:
      return LTL_pef(car(f));
    case IMPLIES:
      return LTL_puf(car(f)) && LTL_pef(cdr(f));
    case IFF:
      return LTL_puf(car(f)) && LTL_pef(cdr(f)) && LTL_pef(car(f)) && LTL_puf(cdr(f));
    case OR:
    case AND:
    case RELEASES:
      return LTL_pef(car(f)) && LTL_pef(cdr(f));
    case UNTIL:
      return LTL_is_true(car(f)) || (LTL_pef(car(f)) && LTL_pef(cdr(f)));
    case NOT:
      return LTL_puf(car(f));
    case EQUAL:
    case NOTEQUAL:
      return LTL_pef(car(f)) && LTL_pef(cdr(f));
    default:
      return false;
  }
}

// ---------------------------------------------------------------- duality

node_ptr LTL_dual(NodeMgr_ptr nm, node_ptr f) {
  if (f == Nil) return Nil;
  node_ptr a = car(f), b = cdr(f);
  switch (node_get_type(f)) {
    case FALSE:
      return mk(nm, TRUE, Nil);
    case TRUE:
      return mk(nm, FALSE, Nil);
    case IMPLIES:
      // The negation of a -> b is a & !b, so the left side is kept as it is.
      return mk(nm, AND, a, LTL_dual(nm, b));
    case IFF:
      // Negating one side is enough to negate an equivalence.
      return mk(nm, IFF, a, LTL_dual(nm, b));
    case OR:
      return mk(nm, AND, LTL_dual(nm, a), LTL_dual(nm, b));
    case AND:
      return mk(nm, OR, LTL_dual(nm, a), LTL_dual(nm, b));
    case NOT:
      return a;
    case UNTIL:
      return mk(nm, RELEASES, LTL_dual(nm, a), LTL_dual(nm, b));
    case RELEASES:
      return mk(nm, UNTIL, LTL_dual(nm, a), LTL_dual(nm, b));
    case OP_NEXT:
    case 1047:  // the PSL X
      return mk(nm, node_get_type(f), LTL_dual(nm, a), Nil);
    case OP_GLOBAL:
      // The duals of G and F are built in the U and V spelling, which the G and F tests accept
      // too.
      return mk(nm, UNTIL, mk(nm, TRUE, Nil), LTL_dual(nm, a));
    case OP_FUTURE:
      return mk(nm, RELEASES, mk(nm, FALSE, Nil), LTL_dual(nm, a));
    case EQUAL:
      return mk(nm, NOTEQUAL, a, b);
    case NOTEQUAL:
      return mk(nm, EQUAL, a, b);
    case NEXT:
      return mk(nm, NEXT, LTL_dual(nm, a), Nil);
    default:
      // Identifiers, and any other kind: its negation.
      return mk(nm, NOT, f);
  }
}

// ---------------------------------------------------------------- implication

bool store_implication_hash(NodeMgr_ptr nm, node_ptr a, node_ptr b, bool result) {
  // Lookups give 0 for a missing key, so a negative answer needs a value of its own. The key is an
  // ordered pair, as a implies b and b implies a are different questions.
  insert_assoc(implication_cache(nm), mk(nm, CONS, a, b), reinterpret_cast<void*>(intptr_t{result ? 1 : 2}));
  return result;
}

// Does nothing when the cache was never created. The entry leaves the environment before the table
// is freed, so no freed table can be found there.
void LTL_implication_cache_quit(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, kImplicationCache)) return;
  free_assoc(static_cast<hash_ptr>(MarvoEnv_remove_value(env, kImplicationCache)));
}

// Looks for a proof that a implies b from the shape of the two formulas. True means that the
// implication holds; false means that no rule proved it, so it must not be read as a
// counterexample. Answers are cached, negative ones included, because the recursion meets the same
// pairs often.
bool LTL_syntactically_implies(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  if (a == Nil || b == Nil) return a == b;
  const auto cached = reinterpret_cast<intptr_t>(find_assoc(implication_cache(nm), mk(nm, CONS, a, b)));
  if (cached != 0) return cached == 1;
  auto imp = [nm](node_ptr x, node_ptr y) { return LTL_syntactically_implies(nm, x, y); };
  auto answer = [&](bool r) { return store_implication_hash(nm, a, b, r); };
  const int ka = node_get_type(a), kb = node_get_type(b);
  if (a == b || LTL_treecmp(a, b)) return answer(true);
  if (LTL_is_true(b) || LTL_is_false(a)) return answer(true);
  // For AND on the right both parts must follow, while on the left one part is enough. For OR the
  // roles are exchanged, and an implication is treated as !x | y.
  if (kb == AND && imp(a, car(b)) && imp(a, cdr(b))) return answer(true);
  if (ka == AND && (imp(car(a), b) || imp(cdr(a), b))) return answer(true);
  if (kb == OR && (imp(a, car(b)) || imp(a, cdr(b)))) return answer(true);
  if (kb == IMPLIES && (imp(a, LTL_dual(nm, car(b))) || imp(a, cdr(b)))) return answer(true);
  if (ka == OR && imp(car(a), b) && imp(cdr(a), b)) return answer(true);
  if (ka == IMPLIES && imp(LTL_dual(nm, car(a)), b) && imp(cdr(a), b)) return answer(true);
  if (LTL_is_Globally(a)) {
    node_ptr phi = LTL_Globally_get_phi(a);
    // G phi gives phi at the current position, so whatever phi implies follows. Between two G
    // formulas it is enough that the bodies imply each other in the same direction.
    if (imp(phi, b) || (LTL_is_Globally(b) && imp(phi, LTL_Globally_get_phi(b)))) return answer(true);
  }
  if (LTL_is_Eventually(b)) {
    node_ptr psi = LTL_Eventually_get_phi(b);
    if (imp(a, psi) || (LTL_is_Eventually(a) && imp(LTL_Eventually_get_phi(a), psi))) return answer(true);
  }
  // F x reads as TRUE U x and G x as FALSE V x in the rules of U and V
  // (a U b implies F b as a U b implies TRUE U b).
  node_ptr a1 = Nil, a2 = Nil, b1 = Nil, b2 = Nil;
  const bool ua = as_binary(nm, a, UNTIL, a1, a2), ub = as_binary(nm, b, UNTIL, b1, b2);
  // The right operand of U holding now already satisfies it, whatever the left one is.
  if (ub && imp(a, b2)) return answer(true);
  // At the current position a1 U a2 makes one of its operands true, so b follows when both imply
  // it.
  if (ua && imp(a1, b) && imp(a2, b)) return answer(true);
  if (ua && ub && imp(a1, b1) && imp(a2, b2)) return answer(true);
  const bool ra = as_binary(nm, a, RELEASES, a1, a2), rb = as_binary(nm, b, RELEASES, b1, b2);
  // The right operand of V must hold at the current position even when the release comes at once.
  if (ra && imp(a2, b)) return answer(true);
  if (rb && imp(a, b1) && imp(a, b2)) return answer(true);
  if (ra && rb && imp(a1, b1) && imp(a2, b2)) return answer(true);
  // Uses the contrapositive: whether !(p | q) implies !p is asked as whether p implies p | q. This
  // rule and the two for IFF return the answer of the recursive question, even a negative one, so
  // they have to come after the rules above.
  if (ka == NOT && kb == NOT) return answer(imp(LTL_dual(nm, b), LTL_dual(nm, a)));
  if (ka == IFF) return answer(imp(mk(nm, AND, mk(nm, IMPLIES, car(a), cdr(a)), mk(nm, IMPLIES, cdr(a), car(a))), b));
  if (kb == IFF) return answer(imp(a, mk(nm, AND, mk(nm, IMPLIES, car(b), cdr(b)), mk(nm, IMPLIES, cdr(b), car(b)))));
  return answer(false);
}

// ---------------------------------------------------------------- equalities

node_ptr LTL_simplify_equal_and_notequal(SymbTable_ptr st, node_ptr e, bool* changed) {
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(SymbTable_get_environment(st));
  const bool equal = is_kind(e, EQUAL);
  auto decided = [&](bool holds) {
    *changed = true;
    return mk(nm, holds ? TRUE : FALSE, Nil);
  };
  if (car(e) == cdr(e) || LTL_treecmp(car(e), cdr(e))) return decided(equal);
  const Operand l = resolve(st, car(e)), r = resolve(st, cdr(e));
  // Two constants that are not the same one differ.
  if (l.constant && r.constant) return decided(same_value(l.name, r.name) == equal);
  // A variable cannot take a value outside its enumeration, so the equality is false and the
  // inequality true.
  if (l.var && r.constant && !in_type(st, l.name, r.name)) return decided(!equal);
  if (r.var && l.constant && !in_type(st, r.name, l.name)) return decided(!equal);
  return e;
}

// Gathers the equalities that hold whenever f does, so it descends through AND and nothing else.
// The list comes out reversed: x = 1 & y = 2 gives (y = 2, x = 1).
node_ptr collect_and_equal(NodeMgr_ptr nm, node_ptr f, node_ptr list) {
  if (is_kind(f, AND)) return collect_and_equal(nm, cdr(f), collect_and_equal(nm, car(f), list));
  if (is_kind(f, EQUAL)) return NodeMgr_cons(nm, f, list);
  return list;
}

// Simplifies f on the assumption that e holds. An occurrence of e itself becomes true, so the
// caller has to conjoin e again. An equality on the same variable is decided by comparing
// constants: given x = 2, x = 1 becomes false. Operators other than AND and EQUAL are returned
// untouched.
node_ptr LTL_and_equal_simplify_aux(SymbTable_ptr st, node_ptr f, node_ptr e, bool* changed) {
  if (f == Nil) return Nil;
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(SymbTable_get_environment(st));
  if (is_kind(f, AND)) {
    bool cl = false, cr = false, dummy = false;
    node_ptr l = LTL_and_equal_simplify_aux(st, car(f), e, &cl);
    node_ptr r = LTL_and_equal_simplify_aux(st, cdr(f), e, &cr);
    if (cl || cr) *changed = true;
    // The flag of the builder is ignored, as a change is reported through cl and cr.
    return LTL_make_and(nm, l, r, &dummy, false);
  }
  if (!is_kind(f, EQUAL)) return f;
  if (f == e || LTL_treecmp(f, e)) {
    *changed = true;
    return mk(nm, TRUE, Nil);
  }
  node_ptr t = LTL_simplify_equal_and_notequal(st, f, changed);
  if (LTL_is_false(t)) return t;
  node_ptr u = LTL_simplify_equal_and_notequal(st, e, changed);
  if (LTL_is_true(t)) return u;
  if (LTL_is_false(u)) return u;
  if (LTL_is_true(u)) return t;
  if (relates_two_variables(st, f)) return t;
  node_ptr fv = Nil, fc = Nil, ev = Nil, ec = Nil;
  // Equalities of other terms are left as they are.
  if (!var_const(st, f, fv, fc) || !var_const(st, e, ev, ec)) return f;
  if (LTL_treecmp(fv, ev)) {
    *changed = true;
    return mk(nm, same_value(fc, ec) ? TRUE : FALSE, Nil);
  }
  // A different variable cannot be decided by e. The equality is rebuilt with the variable on the
  // left, so 1 = y becomes y = 1.
  return mk(nm, EQUAL, fv, fc);
}

// Uses each equality of a conjunction to simplify the rest and then works on the children in the
// same way. For x = 1 & x = 2 the list is (x = 2, x = 1); assuming x = 2 turns the other into
// false, so the whole becomes false and is returned as a leaf.
node_ptr LTL_and_equal_simplify(SymbTable_ptr st, node_ptr f, bool* changed) {
  if (f == Nil || is_leaf(f)) return f;
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(SymbTable_get_environment(st));
  node_ptr c = f;
  if (is_kind(f, AND)) {
    node_ptr list = collect_and_equal(nm, f, Nil);
    *changed = false;
    for (node_ptr l = list; l != Nil; l = cdr(l)) {
      node_ptr e = car(l);
      if (relates_two_variables(st, e)) continue;
      bool decided = false;
      node_ptr d = LTL_simplify_equal_and_notequal(st, e, &decided);
      if (LTL_is_false(d)) {
        // One false equality makes the whole conjunction false; the list is freed first because
        // this return skips the free below.
        free_list(nm, list);
        *changed = true;
        return mk(nm, FALSE, Nil);
      }
      bool ignored = false;
      if (LTL_is_true(d)) {
        c = LTL_and_equal_simplify_aux(st, c, e, &ignored);
        *changed = true;
      } else {
        // The assumed equality is put back in front of what is left, since the call replaced it by
        // true.
        node_ptr next = LTL_make_and(nm, e, LTL_and_equal_simplify_aux(st, c, e, &ignored), &ignored, false);
        if (next != c) *changed = true;
        c = next;
      }
    }
    free_list(nm, list);
    // Putting equalities in front reorders the terms. From x = 1 & y = 2 the loop makes y = 2 & x
    // = 1 and then the original again, so a flag raised on the way has to be withdrawn or callers
    // would see a change where there is none.
    if (c == f) *changed = false;
    if (is_leaf(c)) return c;
  }
  bool cl = false, cr = false;
  node_ptr l = LTL_and_equal_simplify(st, car(c), &cl);
  node_ptr r = LTL_and_equal_simplify(st, cdr(c), &cr);
  if (cl || cr) *changed = true;
  return mk(nm, node_get_type(c), l, r);
}

// Repeats until the flag stays down or the same node comes back; the second test ends the loop
// even if a flag was raised for no net change.
node_ptr LTL_simplify_and_equal(SymbTable_ptr st, node_ptr f) {
  for (;;) {
    bool changed = false;
    node_ptr next = LTL_and_equal_simplify(st, f, &changed);
    if (!changed || next == f) return next;
    f = next;
  }
}

// ---------------------------------------------------------------- INIT, INVAR and TRANS

node_ptr LTL_rename_X_to_next(NodeMgr_ptr nm, node_ptr f) {
  if (is_kind(f, OP_NEXT)) return mk(nm, NEXT, car(f));
  // The boolean operators are recognised as the range of node kinds from IMPLIES to NOT, so this
  // depends on the numbering of the kinds.
  if (f == Nil || node_get_type(f) < IMPLIES || node_get_type(f) > NOT) return f;
  auto child = [nm](node_ptr x) -> node_ptr {
    if (is_kind(x, OP_NEXT)) return mk(nm, NEXT, car(x));
    if (x != Nil && node_get_type(x) >= IMPLIES && node_get_type(x) <= NOT) return LTL_rename_X_to_next(nm, x);
    return x;
  };
  return mk(nm, node_get_type(f), child(car(f)), child(cdr(f)));
}

// Splits the body of a G: conjuncts over the current state are added to *invar, those that use the
// next state to *trans. For p & (q -> X r) that is p and q -> next(r). Both outputs are extended,
// so they must be Nil or hold earlier parts on entry.
void Prop_extract_invar_trans(NodeMgr_ptr nm, node_ptr f, node_ptr* invar, node_ptr* trans) {
  if (f == Nil) return;
  if (is_kind(f, AND)) {
    Prop_extract_invar_trans(nm, car(f), invar, trans);
    Prop_extract_invar_trans(nm, cdr(f), invar, trans);
    return;
  }
  switch (logic_class(nm, f)) {
    case EXP_SIMPLE:
      conjoin(nm, *invar, f);
      return;
    case EXP_NEXT:
      conjoin(nm, *trans, LTL_rename_X_to_next(nm, f));
      return;
    default: {
      MarvoEnv_ptr env = NodeMgr_get_environment(nm);
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "-- %s: unexpected type of expression\n",
                            "Prop_extract_invar_trans");
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "a part of an invariant is not propositional");
    }
  }
}

// Sorts the conjuncts of f into initial condition, invariant, transition and the rest, which has
// no such form. From p & (G q & F s), p goes to *init, q to *invar and F s to *rest.
void LTL_extract_invar_trans(NodeMgr_ptr nm, node_ptr f, node_ptr* rest, node_ptr* init, node_ptr* invar,
                             node_ptr* trans) {
  if (f == Nil) return;
  // Without a temporal operator around it, a propositional formula speaks of the first state.
  // Testing this before AND lets a propositional conjunction go over as a whole.
  if (logic_class(nm, f) == EXP_SIMPLE) {
    conjoin(nm, *init, f);
    return;
  }
  if (LTL_is_Globally(f)) {
    node_ptr phi = LTL_Globally_get_phi(f);
    const int k = logic_class(nm, phi);
    if (k == EXP_SIMPLE) {
      conjoin(nm, *invar, phi);
    } else if (k == EXP_NEXT) {
      Prop_extract_invar_trans(nm, phi, invar, trans);
    } else {
      conjoin(nm, *rest, f);
    }
    return;
  }
  if (is_kind(f, AND)) {
    // Each side gets its own rest, because the last line of this function assigns *rest and the
    // second call would overwrite the first. The other outputs are extended by conjoining and can
    // be shared.
    node_ptr r1 = Nil, r2 = Nil;
    LTL_extract_invar_trans(nm, car(f), &r1, init, invar, trans);
    LTL_extract_invar_trans(nm, cdr(f), &r2, init, invar, trans);
    bool changed = false;
    *rest = r1 == Nil ? r2 : (r2 == Nil ? r1 : LTL_make_and(nm, r1, r2, &changed, true));
    return;
  }
  *rest = f;
}

// ---------------------------------------------------------------- G merging

node_ptr ltl_pop_globally(NodeMgr_ptr nm, node_ptr f) {
  if (f == Nil) return f;
  switch (node_get_type(f)) {
    case CONTEXT:
      return mk(nm, CONTEXT, car(f), ltl_pop_globally(nm, cdr(f)));
    case OP_GLOBAL: {
      node_ptr a = car(f);
      while (is_kind(a, OP_GLOBAL)) a = car(a);
      if (!is_kind(a, AND)) return mk(nm, OP_GLOBAL, a);
      node_ptr l = ltl_pop_globally(nm, car(a)), r = ltl_pop_globally(nm, cdr(a));
      const bool strip = is_kind(l, OP_GLOBAL) || is_kind(r, OP_GLOBAL);
      if (is_kind(l, OP_GLOBAL)) l = car(l);
      if (is_kind(r, OP_GLOBAL)) r = car(r);
      node_ptr g = mk(nm, OP_GLOBAL, mk(nm, AND, l, r));
      // Processed again only when a G went: otherwise nothing would change.
      return strip ? ltl_pop_globally(nm, g) : g;
    }
    case AND: {
      node_ptr l = ltl_pop_globally(nm, car(f)), r = ltl_pop_globally(nm, cdr(f));
      // G distributes over AND, so two G operands share one. With a single G operand the
      // conjunction has to stay outside.
      if (is_kind(l, OP_GLOBAL) && is_kind(r, OP_GLOBAL)) {
        return ltl_pop_globally(nm, mk(nm, OP_GLOBAL, mk(nm, AND, car(l), car(r))));
      }
      return mk(nm, AND, l, r);
    }
    default:
      return f;
  }
}

node_ptr ltl_pop_globally_date07(NodeMgr_ptr nm, node_ptr f) { return ltl_pop_globally(nm, f); }

// Gathers the G formulas of a list into a single one, placed last; the others keep their order.
// The list (G p, s, G q) gives (s, G(q & p)), as each new body goes in front. The input list is
// not freed, and an empty one gives Nil.
node_ptr ltl_process_properties(NodeMgr_ptr nm, node_ptr list) {
  std::vector<node_ptr> others;
  node_ptr body = Nil;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr f = car(l);
    if (is_kind(f, OP_GLOBAL)) {
      body = body == Nil ? car(f) : mk(nm, AND, car(f), body);
    } else {
      others.push_back(f);
    }
  }
  node_ptr out = body == Nil ? Nil : NodeMgr_cons(nm, mk(nm, OP_GLOBAL, body), Nil);
  for (auto it = others.rbegin(); it != others.rend(); ++it) out = NodeMgr_cons(nm, *it, out);
  return out;
}
