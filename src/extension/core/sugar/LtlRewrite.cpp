// The SB00/EH00 rewriting of core LTL formulas.
//
// A rule that would read "a V b is G b when not a implies b" (as one of the
// rule sets is often quoted) is not sound: with a and b both true at first
// and b false later, a V b holds and G b does not. The rule that holds is
// the dual of "a U b is F b when not b implies a": a V b is G b when b
// implies not a, since then a and b never hold together.
#include "extension/core/sugar/LtlRewrite.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "extension/core/sugar/LtlSimplify.h"
#include "extension/core/sugar/SereRewrite.h"

namespace {

// Rewrites an LTL formula bottom-up, one pass after another, until a pass changes nothing. In a
// pass the children are rewritten first; boolean operators then go to the simplifying builders,
// and other operators go through equality simplification and a numbered list of temporal rules.
// Results are memoised in the environment, so shared subformulas are rewritten once and a later
// pass can pick up what an earlier one found. The changed flag tells a caller whether another pass
// is worth making, and a node whose children have just changed waits for that pass before the
// temporal rules see it.
bool rewrite_is_kind(node_ptr f, int kind) { return f != Nil && node_get_type(f) == kind; }

// Recognises G F p in either spelling, since the helpers also accept FALSE V x for G x and TRUE U
// x for F x.
bool is_gf(node_ptr f) { return LTL_is_Globally(f) && LTL_is_Eventually(LTL_Globally_get_phi(f)); }
bool is_fg(node_ptr f) { return LTL_is_Eventually(f) && LTL_is_Globally(LTL_Eventually_get_phi(f)); }
// Formulas whose value does not depend on a finite prefix.
bool prefix_free(node_ptr f) { return is_gf(f) || is_fg(f); }

// Bundles the symbol table with its environment and node manager. It keeps no results of its own,
// as the memo belongs to the environment, so a short-lived instance loses nothing.
class Rewriter {
 public:
  explicit Rewriter(SymbTable_ptr st)
      : st_(st), env_(SymbTable_get_environment(st)), nm_(MarvoEnv_get_node_mgr(env_)) {}

  // Clears the flag before the work. The recursion passes a fresh local flag for each child, so
  // this reset cannot wipe out what a sibling has reported.
  node_ptr pass(node_ptr f, bool* changed) {
    *changed = false;
    return step(f, changed);
  }

  node_ptr step(node_ptr f, bool* changed) {
    if (f == Nil) return f;
    switch (node_get_type(f)) {
      case ARRAY:
      case ATOM:
      case DOT:
      case BIT:
      case FAILURE:
      case TRUE:
      case FALSE:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        return f;
      // A context is rebuilt around its rewritten body and is not memoised itself; the body is.
      case CONTEXT: {
        bool c = false;
        node_ptr body = pass(cdr(f), &c);
        if (c) *changed = true;
        return mk(CONTEXT, car(f), body);
      }
      default:
        break;
    }
    // A hit returns the stored formula without raising the flag, even when that formula differs
    // from f. Callers therefore have to use the returned node and not judge by the flag alone.
    if (node_ptr m = sb00_eh00_memoized(env_, f)) return m;
    bool cl = false, cr = false;
    node_ptr a = pass(car(f), &cl);
    node_ptr b = pass(cdr(f), &cr);
    *changed = cl || cr;
    node_ptr out = Nil;
    const int k = node_get_type(f);
    switch (k) {
      case IMPLIES:
        out = implies(a, b, changed);
        break;
      case IFF:
        out = iff(a, b, changed);
        break;
      case OR:
        out = LTL_make_or(nm_, a, b, changed);
        break;
      case AND:
        // Two G operands become one: G p & G q turns into G(p & q), with the inner conjunction
        // simplified as well.
        if (LTL_is_Globally(a) && LTL_is_Globally(b)) {
          *changed = true;
          out = mk(OP_GLOBAL, LTL_make_and(nm_, LTL_Globally_get_phi(a), LTL_Globally_get_phi(b), changed, true));
        } else {
          out = LTL_make_and(nm_, a, b, changed, true);
        }
        break;
      case NOT:
        out = LTL_make_not(nm_, a, changed);
        break;
      default: {
        bool eq = false;
        node_ptr n = LTL_and_equal_simplify(st_, mk(k, a, b), &eq);
        if (eq) *changed = true;
        // Something changed below: the caller's next pass takes it further.
        if (*changed) return n;
        // The rules run just when the children and the equalities are stable. The result is stored
        // under n, the node the rules saw, which can differ from f after a memo hit below.
        out = rules(n, changed);
        sb00_eh00_memoize(env_, n, out);
        return out;
      }
    }
    sb00_eh00_memoize(env_, f, out);
    return out;
  }

 private:
  node_ptr mk(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nm_, kind, l, r); }
  node_ptr truth(bool v) { return mk(v ? TRUE : FALSE, Nil); }
  bool imp(node_ptr x, node_ptr y) { return LTL_syntactically_implies(nm_, x, y); }

  // Simplifies a -> b on already rewritten operands. When one is the negation of the other the
  // value is b: !p -> p is p, and p -> !p is !p. If no case fits, the early return leaves the flag
  // untouched.
  node_ptr implies(node_ptr a, node_ptr b, bool* changed) {
    node_ptr out = Nil;
    if (a == b || LTL_is_true(b) || LTL_is_false(a)) {
      out = truth(true);
    } else if ((rewrite_is_kind(a, NOT) && car(a) == b) || (rewrite_is_kind(b, NOT) && car(b) == a)) {
      out = b;
    } else if (LTL_is_false(b)) {
      bool ignored = false;
      out = rewrite_is_kind(a, NOT) ? car(a) : LTL_make_not(nm_, a, &ignored);
    } else {
      return mk(IMPLIES, a, b);
    }
    *changed = true;
    return out;
  }

  // Simplifies a <-> b. Equal operands give true and complementary ones false; a constant operand
  // leaves the other one or its negation. As in implies, the flag is raised just when a case fits.
  node_ptr iff(node_ptr a, node_ptr b, bool* changed) {
    bool ignored = false;
    node_ptr out = Nil;
    if (a == b) {
      out = truth(true);
    } else if ((rewrite_is_kind(a, NOT) && car(a) == b) || (rewrite_is_kind(b, NOT) && car(b) == a)) {
      out = truth(false);
    } else if (LTL_is_true(b)) {
      out = a;
    } else if (LTL_is_true(a)) {
      out = b;
    } else if (LTL_is_false(b)) {
      out = LTL_make_not(nm_, a, &ignored);
    } else if (LTL_is_false(a)) {
      out = LTL_make_not(nm_, b, &ignored);
    } else {
      return mk(IFF, a, b);
    }
    *changed = true;
    return out;
  }

  // The rules of the temporal kinds, in order; n when none applies.
  node_ptr rules(node_ptr n, bool* changed) {
    node_ptr r = apply(n, changed);
    if (r == Nil) return n;
    return r;
  }

  node_ptr fire(node_ptr r, bool* changed) {
    *changed = true;
    return r;
  }

  // Tries the rules in order and returns the result of the first that fits, or Nil. One call makes
  // one rewrite, so a formula that fits several rules needs further passes.
  node_ptr apply(node_ptr n, bool* changed) {
    const int k = node_get_type(n);
    node_ptr a = car(n), b = cdr(n);
    if (k == OP_NEXT) {
      if (LTL_is_true(a) || LTL_is_false(a)) return fire(a, changed);  // 1
      // The truth of G F p or F G p is the same at each position of a path, so a leading X changes
      // nothing. In X(x & G F q) the second operand can likewise leave the X.
      if (prefix_free(a)) return fire(a, changed);                     // 2, 3
      if (rewrite_is_kind(a, OR) || rewrite_is_kind(a, AND)) {
        node_ptr x = car(a), y = cdr(a);
        const int op = node_get_type(a);
        if (prefix_free(y)) return fire(mk(op, mk(OP_NEXT, x), y), changed);  // 4, 6
        if (prefix_free(x)) return fire(mk(op, mk(OP_NEXT, y), x), changed);  // 5, 7
      }
    }
    if ((k == UNTIL || k == RELEASES) && rewrite_is_kind(a, OP_NEXT) && rewrite_is_kind(b, OP_NEXT)) {
      return fire(mk(OP_NEXT, mk(k, car(a), car(b))), changed);  // 8
    }
    if (k == UNTIL && LTL_is_false(b)) return fire(b, changed);                                               // 9
    if (k == RELEASES && LTL_is_true(b)) return fire(b, changed);                                             // 9
    if (LTL_is_Eventually(n) && LTL_is_false(LTL_Eventually_get_phi(n))) return fire(truth(false), changed);  // 10
    if (LTL_is_Globally(n) && LTL_is_true(LTL_Globally_get_phi(n))) return fire(truth(true), changed);        // 11
    if (k == UNTIL) {
      // For a U (c U d), if a implies c then the stretch of a followed by c is a stretch of c, so
      // c U d suffices.
      if (rewrite_is_kind(b, UNTIL) && imp(a, car(b))) return fire(b, changed);  // 12
      // If a implies b, then a U b already needs b at the first position: either b holds there or
      // a does.
      if (imp(a, b)) return fire(b, changed);                                    // 13
      // If not b implies a, the left side holds by itself until b comes, so what remains is that b
      // comes at some time.
      if (imp(LTL_dual(nm_, b), a)) return fire(mk(OP_FUTURE, b), changed);      // 14
      // A pure eventuality that holds later also holds now, so waiting for it adds nothing.
      if (LTL_pef(b)) return fire(b, changed);                                   // 15
    }
    if (LTL_is_Eventually(n)) {
      node_ptr psi = LTL_Eventually_get_phi(n);
      if (rewrite_is_kind(psi, OP_NEXT)) return fire(mk(OP_NEXT, mk(OP_FUTURE, car(psi))), changed);  // 16
      if (is_gf(psi)) return fire(psi, changed);                                                      // 17
      if (rewrite_is_kind(psi, AND)) {
        node_ptr x = car(psi), y = cdr(psi);
        if (prefix_free(y)) return fire(mk(AND, mk(OP_FUTURE, x), y), changed);  // 18, 20
        if (prefix_free(x)) return fire(mk(AND, mk(OP_FUTURE, y), x), changed);  // 19, 21
      }
      // p U q already ends in q, so F(p U q) asks for no more than F q.
      if (rewrite_is_kind(psi, UNTIL)) return fire(mk(OP_FUTURE, cdr(psi)), changed);  // 22
    }
    if (LTL_is_Globally(n)) {
      node_ptr psi = LTL_Globally_get_phi(n);
      if (rewrite_is_kind(psi, OP_NEXT)) return fire(mk(OP_NEXT, mk(OP_GLOBAL, car(psi))), changed);  // 23
      if (is_fg(psi)) return fire(psi, changed);                                                      // 24
      if (rewrite_is_kind(psi, OR)) {
        node_ptr x = car(psi), y = cdr(psi);
        if (prefix_free(y)) return fire(mk(OR, mk(OP_GLOBAL, x), y), changed);  // 25, 27
        if (prefix_free(x)) return fire(mk(OR, mk(OP_GLOBAL, y), x), changed);  // 26, 28
      }
      if (rewrite_is_kind(psi, RELEASES)) return fire(mk(OP_GLOBAL, cdr(psi)), changed);  // 29
    }
    if (k == RELEASES) {
      // a V b needs b up to and including the point where a holds. If b implies a, that point is
      // the first one.
      if (imp(b, a)) return fire(b, changed);                                // 30
      if (imp(b, LTL_dual(nm_, a))) return fire(mk(OP_GLOBAL, b), changed);  // 31, as the header says
      // A pure universal formula that holds now goes on holding, so b needs no release.
      if (LTL_puf(b)) return fire(b, changed);                               // 32
    }
    if (LTL_is_Globally(n) && LTL_is_Globally(LTL_Globally_get_phi(n))) {
      return fire(LTL_Globally_get_phi(n), changed);  // 33
    }
    if (LTL_is_Eventually(n) && LTL_is_Eventually(LTL_Eventually_get_phi(n))) {
      return fire(LTL_Eventually_get_phi(n), changed);  // 34
    }
    if (LTL_is_Globally(n) && rewrite_is_kind(LTL_Globally_get_phi(n), AND))
      return globally_and(LTL_Globally_get_phi(n), changed);
    if (LTL_is_Eventually(n) && rewrite_is_kind(LTL_Eventually_get_phi(n), OR)) {
      return eventually_or(LTL_Eventually_get_phi(n), changed);
    }
    return Nil;
  }

  // 35: G(a & b) with the G operators of a and b merged.
  node_ptr globally_and(node_ptr psi, bool* changed) {
    // The operands go through another pass, and then one G is taken off each where present: G(p &
    // G q) becomes G(p & q). Nothing is lost, since the outer G already covers each position.
    bool ca = false, cb = false;
    node_ptr a = pass(car(psi), &ca), b = pass(cdr(psi), &cb);
    if (ca || cb) *changed = true;
    const bool ga = LTL_is_Globally(a), gb = LTL_is_Globally(b);
    if (ga) a = LTL_Globally_get_phi(a);
    if (gb) b = LTL_Globally_get_phi(b);
    if (ga || gb) *changed = true;
    return mk(OP_GLOBAL, LTL_make_and(nm_, a, b, changed, true));
  }

  // 36: F(a | b) with the F operators of a and b merged.
  node_ptr eventually_or(node_ptr psi, bool* changed) {
    // The mirror image for F, which distributes over disjunction: F(p | F q) becomes F(p | q).
    bool ca = false, cb = false;
    node_ptr a = pass(car(psi), &ca), b = pass(cdr(psi), &cb);
    if (ca || cb) *changed = true;
    const bool fa = LTL_is_Eventually(a), fb = LTL_is_Eventually(b);
    if (fa) a = LTL_Eventually_get_phi(a);
    if (fb) b = LTL_Eventually_get_phi(b);
    if (fa || fb) *changed = true;
    return mk(OP_FUTURE, LTL_make_or(nm_, a, b, changed));
  }

  SymbTable_ptr st_;
  MarvoEnv_ptr env_;
  NodeMgr_ptr nm_;
};

}  // namespace

node_ptr LTL_rewrite_SB00_EH00_aux(SymbTable_ptr st, node_ptr f, bool* changed) {
  return Rewriter(st).pass(f, changed);
}

// With an empty memo, X X G F p takes two passes. The first rewrites the inner X G F p to G F p
// and returns X G F p, as the outer node waits. The second finds that node in the memo and gets G
// F p with the flag down, and this result is accepted and ends the loop.
node_ptr LTL_rewrite_SB00_EH00(SymbTable_ptr st, node_ptr f) {
  Rewriter r(st);
  node_ptr in = f;
  for (;;) {
    bool changed = false;
    node_ptr next = r.pass(f, &changed);
    if (!changed || next == f) {
      f = next;
      break;
    }
    f = next;
  }
  // The original input is tied to the final result, so a later request need not repeat the
  // intermediate passes.
  sb00_eh00_memoize(SymbTable_get_environment(st), in, f);
  return f;
}
