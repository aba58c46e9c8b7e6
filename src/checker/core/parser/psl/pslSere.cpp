// Elimination of SEREs and suffix implications: the repetition, and,
// fusion and disjunction operators are rewritten one family at a time until
// nothing changes, then each concatenation of letters is unfolded into
// nested X! operators. Repetitions leave holes ({e U! e}: one or more e;
// {F! _}: one or more arbitrary steps) that take the rest of the sequence
// when it is unfolded.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/parser/psl/psl_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

// A count [*n] is unfolded into n copies of its operand, and each later
// rewriting walks the copies one recursive call per element of the
// sequence: past this many elements a formula is refused, not unfolded
// into a walk deeper than the stack.
constexpr uint64_t kMaxUnfolded = 4096;

// Tolerates Nil, so callers can test a child without checking first that it exists.
bool sere_is_kind(PslNode_ptr e, int kind) { return e != Nil && node_get_type(e) == kind; }

// Formulas at which the rewriting walks stop: a leaf or an identifier is handed back as it is.
bool simple(PslNode_ptr e) { return psl_node_is_leaf(e) || psl_node_is_id(e); }

// Bundles what the passes need to build nodes. The helpers add new nodes and leave their operands
// unmodified, so one operand can be shared by several results.
struct Ctx {
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;

  PslNode_ptr mk(int kind, PslNode_ptr l, PslNode_ptr r = Nil) const { return psl_new_node(nodes, kind, l, r); }
  PslNode_ptr braces(PslNode_ptr e) const { return mk(PSL_SERE_BRACES, e); }
  PslNode_ptr concat(PslNode_ptr a, PslNode_ptr b) const { return mk(PSL_SERE_CONCAT, a, b); }
  // The result is a compound node whose car is the OR node, and the operands hang below that OR
  // node. Code that takes a disjunction apart therefore goes through car twice.
  PslNode_ptr sere_or(PslNode_ptr a, PslNode_ptr b) const { return psl_node_make_sere_compound(nodes, a, OR, b); }
  // {F! _}: one or more arbitrary steps.
  PslNode_ptr any_steps() const { return braces(mk(PSL_EVENTUALLY_S, Nil)); }
  // {e U! e}: one or more consecutive e.
  PslNode_ptr repeated(PslNode_ptr e) const {
    // Unwraps the letter, because U! takes the bare boolean on both sides; the braces go around
    // the whole until.
    PslNode_ptr p = psl_node_sere_propositional_get_expr(e);
    return braces(mk(PSL_UNTIL_S, p, p));
  }
  // One arbitrary step, written as a letter so that it can stand as an element of a sequence.
  PslNode_ptr truth() const { return braces(psl_node_make_true(nodes)); }
};

bool is_sere_prop(PslNode_ptr e) { return psl_node_sere_is_propositional(e); }

// A letter: braces whose content is not a SERE kind.
bool is_letter(PslNode_ptr e) { return sere_is_kind(e, PSL_SERE_BRACES) && car(e) != Nil && !psl_node_is_sere(car(e)); }

// Follows car through braces, sequences and compounds alike. The node returned is the one inside
// e, which callers hand to psl_node_prune to cut that letter out; Nil if the walk finds no letter.
PslNode_ptr leftmost_letter(PslNode_ptr e) {
  while (e != Nil && !is_letter(e)) e = car(e);
  return e;
}

// Braces keep their operand in car and have Nil in cdr, so the walk turns left there and right
// everywhere else.
PslNode_ptr rightmost_letter(PslNode_ptr e) {
  while (e != Nil && !is_letter(e)) e = sere_is_kind(e, PSL_SERE_BRACES) ? car(e) : cdr(e);
  return e;
}

PslNode_ptr content(PslNode_ptr e) { return psl_node_sere_propositional_get_expr(e); }

// Rebuilds e with the same kind over f(left) and f(right).
template <typename F>
PslNode_ptr rebuild(const Ctx& c, PslNode_ptr e, F f) {
  // A new node is built even when f changes nothing, so comparing pointers cannot tell whether a
  // pass did something. That is why the passes report it through a changed flag.
  return c.mk(node_get_type(e), f(car(e)), f(cdr(e)));
}

// A [*n] with n > 0 becomes n copies of its SERE.
// The elements (leaves) of e read as a tree, shared sub-terms counted each
// time they are read, up to just past kMaxUnfolded.
uint64_t tree_size(PslNode_ptr e, std::unordered_map<PslNode_ptr, uint64_t>& sizes) {
  if (e == Nil) return 0;
  if (simple(e)) return 1;
  // Unfolded copies share one node, so the memo keeps the cost near the number of distinct nodes
  // while the count still includes each copy.
  if (auto it = sizes.find(e); it != sizes.end()) return it->second;
  uint64_t size = std::max<uint64_t>(1, tree_size(car(e), sizes) + tree_size(cdr(e), sizes));
  // Saturating at 4097 keeps the arithmetic in range: a sum of two sizes is at most 8194, and the
  // caller's product with an int count fits easily in 64 bits.
  if (size > kMaxUnfolded) size = kMaxUnfolded + 1;
  sizes.emplace(e, size);
  return size;
}

PslNode_ptr remove_star_count(const Ctx& c, PslNode_ptr e) {
  if (simple(e)) return e;
  // Braces around a SERE only group, and the tree already holds the grouping, so they are dropped.
  if (sere_is_kind(e, PSL_SERE_BRACES) && psl_node_is_sere(car(e))) return remove_star_count(c, car(e));
  if (is_sere_prop(e)) return e;
  if (sere_is_kind(e, PSL_SERE_REPEAT)) {
    PslNode_ptr count = psl_node_sere_repeated_get_count(e);
    // Other repetition operators, and counts that are not a plain number, are left whole, operand
    // included.
    if (psl_node_sere_repeated_get_op(e) != PSL_REPEAT_STAR || !psl_node_is_number(count)) return e;
    const int n = psl_node_number_get_value(count);
    if (n <= 0) return rebuild(c, e, [&](PslNode_ptr x) { return remove_star_count(c, x); });
    PslNode_ptr starred = psl_node_sere_star_get_starred(e);
    // The operand is unfolded before the copies are made, so nested counts multiply. A [*n]
    // without an operand stands for n arbitrary steps.
    PslNode_ptr q = starred != Nil ? remove_star_count(c, starred) : c.truth();
    std::unordered_map<PslNode_ptr, uint64_t> sizes;
    // Checked on the unfolded operand, before the chain is built. With an inner [*100] of one
    // letter, q has 100 elements, and an outer [*50] gives 5000, above 4096.
    if (static_cast<uint64_t>(n) * tree_size(q, sizes) > kMaxUnfolded) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(c.env),
                      "The repetition [*%d] of a SERE unfolds into more than %d elements, the most it is unfolded into",
                      n, static_cast<int>(kMaxUnfolded));
    }
    // Builds a right-nested chain whose elements are all the same node q: n = 3 gives q ; (q ; q),
    // and n = 1 gives q itself.
    PslNode_ptr chain = q;
    for (int i = 1; i < n; ++i) chain = c.concat(q, chain);
    return chain;
  }
  return rebuild(c, e, [&](PslNode_ptr x) { return remove_star_count(c, x); });
}

// Children of a concatenation or fusion: the left one below top level.
template <typename F>
PslNode_ptr rebuild_top(const Ctx& c, PslNode_ptr e, bool top, F f) {
  const int k = node_get_type(e);
  // top means that the end of this operand is the end of the whole sequence. Something follows the
  // left side of a concatenation or fusion, so it loses that status; the right side inherits it.
  const bool left_top = (k == PSL_SERE_CONCAT || k == PSL_SERE_FUSION) ? false : top;
  return c.mk(k, f(car(e), left_top), f(cdr(e), top));
}

// At the end of a sequence "one or more arbitrary steps" holds as soon as one step exists, so a ;
// [+] becomes a ; {TRUE}. A hole {F! _} left there would have no rest of the sequence to take. A
// final b[+] is left for remove_plus.
PslNode_ptr remove_trailing_plus(const Ctx& c, PslNode_ptr e) {
  if (psl_node_sere_is_standalone_plus(e)) return c.truth();
  if (sere_is_kind(e, PSL_SERE_CONCAT)) return c.concat(car(e), remove_trailing_plus(c, cdr(e)));
  return e;
}

// trimmed: e ends where the concatenation it is the right operand of ends,
// whose trailing element is dealt with already. Dealt with again at each
// element, a chain of n cost n times its length.
PslNode_ptr remove_plus(const Ctx& c, PslNode_ptr e, bool top, bool trimmed = false) {
  if (simple(e)) return e;
  if (top && sere_is_kind(e, PSL_SERE_CONCAT)) {
    if (!trimmed) e = remove_trailing_plus(c, e);
    return c.concat(remove_plus(c, car(e), false), remove_plus(c, cdr(e), true, true));
  }
  // Below top level more elements follow, so the number of steps matters and the hole is kept for
  // them.
  if (psl_node_sere_is_standalone_plus(e)) return top ? c.truth() : c.any_steps();
  if (psl_node_sere_is_plus(e)) return c.repeated(psl_node_sere_repeated_get_expr(e));
  return rebuild_top(c, e, top, [&](PslNode_ptr x, bool t) { return remove_plus(c, x, t); });
}

PslNode_ptr remove_suffix_implication(const Ctx& c, PslNode_ptr e) {
  if (simple(e) || is_sere_prop(e)) return e;
  if (psl_node_is_suffix_implication(e)) {
    PslNode_ptr p = psl_node_suffix_implication_get_premise(e);
    // The consequence is rewritten first, so a nested implication is already gone when this one is
    // expanded. The premise is used as it stands, in both halves of the result.
    PslNode_ptr q = remove_suffix_implication(c, psl_node_suffix_implication_get_consequence(e));
    if (!psl_node_is_sere(q)) q = c.braces(q);
    // p |-> q becomes !p | (p : q), with q starting on the last step of p; p |=> q becomes !p | (p
    // ; q), with q starting one step later.
    const int join = sere_is_kind(e, PSL_SUFFIX_OVERLAP) ? PSL_SERE_FUSION : PSL_SERE_CONCAT;
    return c.mk(OR, c.mk(NOT, p), c.mk(join, p, q));
  }
  return rebuild(c, e, [&](PslNode_ptr x) { return remove_suffix_implication(c, x); });
}

// Drops trailing [*] elements; null when nothing remains.
PslNode_ptr remove_trailing_star(const Ctx& c, PslNode_ptr e, bool* changed) {
  // A star may match zero steps, so at the end of a sequence it demands nothing.
  if (psl_node_sere_is_star(e)) {
    *changed = true;
    return Nil;
  }
  if (sere_is_kind(e, PSL_SERE_CONCAT)) {
    PslNode_ptr r = remove_trailing_star(c, cdr(e), changed);
    // The whole right side vanished, so the left side is now the ending and is trimmed too: a ;
    // (b[*] ; [*]) loses both stars and leaves a.
    if (r == Nil) return remove_trailing_star(c, car(e), changed);
    return c.concat(car(e), r);
  }
  return e;
}

// Only a star over a boolean can be turned into {e U! e}. The standalone [*] has no expression to
// repeat and is matched separately.
bool is_prop_star(PslNode_ptr e) {
  return psl_node_sere_is_star(e) && !psl_node_sere_is_standalone_star(e) &&
         is_sere_prop(psl_node_sere_repeated_get_expr(e));
}

// trimmed as for remove_plus.
PslNode_ptr remove_star(const Ctx& c, PslNode_ptr e, bool top, bool* changed, bool trimmed = false) {
  if (simple(e)) return e;
  if (top && !trimmed) {
    e = remove_trailing_star(c, e, changed);
    if (e == Nil) return Nil;
  }
  auto below = [&](PslNode_ptr x) { return remove_star(c, x, false, changed); };
  if (sere_is_kind(e, PSL_SERE_CONCAT)) {
    PslNode_ptr l = car(e);
    PslNode_ptr r = cdr(e);
    // Splits the star into zero steps and one or more: l ; [*] becomes l | (l ; {F! _}). The four
    // cases here follow the same scheme, with {e U! e} as the hole for e[*]. One star is resolved
    // per concatenation and call; the driver's loop takes the others.
    if (psl_node_sere_is_standalone_star(r)) {
      *changed = true;
      PslNode_ptr l2 = below(l);
      return c.sere_or(l2, c.concat(l2, c.any_steps()));
    }
    if (is_prop_star(r)) {
      *changed = true;
      PslNode_ptr l2 = below(l);
      return c.sere_or(l2, c.concat(l2, c.repeated(psl_node_sere_repeated_get_expr(r))));
    }
    if (psl_node_sere_is_standalone_star(l)) {
      *changed = true;
      PslNode_ptr r2 = below(r);
      return c.sere_or(r2, c.concat(c.any_steps(), r2));
    }
    if (is_prop_star(l)) {
      *changed = true;
      PslNode_ptr r2 = below(r);
      return c.sere_or(r2, c.concat(c.repeated(psl_node_sere_repeated_get_expr(l)), r2));
    }
  }
  if (sere_is_kind(e, PSL_SERE_COMPOUND)) {
    // The operator node sits between the compound and its operands; its kind is read back when the
    // compound is rebuilt.
    PslNode_ptr op = car(e);
    PslNode_ptr a = remove_star(c, car(op), top, changed);
    PslNode_ptr b = remove_star(c, cdr(op), top, changed);
    if (a == Nil) return b;
    if (b == Nil) return a;
    return psl_node_make_sere_compound(c.nodes, a, node_get_type(op), b);
  }
  if (sere_is_kind(e, PSL_SERE_CONCAT)) return c.concat(below(car(e)), remove_star(c, cdr(e), top, changed, true));
  return rebuild_top(c, e, top, [&](PslNode_ptr x, bool t) { return remove_star(c, x, t, changed); });
}

PslNode_ptr remove_ampersand(const Ctx& c, PslNode_ptr e, bool* changed) {
  if (simple(e) || is_sere_prop(e)) return e;
  if (sere_is_kind(e, PSL_SERE_COMPOUND) && sere_is_kind(car(e), AND)) {
    PslNode_ptr a = psl_node_sere_compound_get_left(e);
    PslNode_ptr b = psl_node_sere_compound_get_right(e);
    const bool pa = is_sere_prop(a);
    const bool pb = is_sere_prop(b);
    // Letters can be paired step by step only if each side is a single letter or a plain
    // concatenation. A hole has no fixed length, so such operands go to the code below instead.
    if ((pa || psl_node_sere_is_concat_holes_free(a)) && (pb || psl_node_sere_is_concat_holes_free(b))) {
      PslNode_ptr la = leftmost_letter(a);
      PslNode_ptr lb = leftmost_letter(b);
      // Both sides start together, so their first letters are merged and the rests are joined
      // again. The longer side simply runs on: {a;b;c} & {x;y} becomes {a & x} ; {b & y} ; c.
      PslNode_ptr t = c.braces(c.mk(AND, content(la), content(lb)));
      *changed = true;
      if (pa && pb) return t;
      if (pb) return c.concat(t, psl_node_prune(c.nodes, a, la));
      if (pa) return c.concat(t, psl_node_prune(c.nodes, b, lb));
      bool ignored = false;
      PslNode_ptr rest =
          psl_node_make_sere_compound(c.nodes, psl_node_prune(c.nodes, a, la), AND, psl_node_prune(c.nodes, b, lb));
      return c.concat(t, remove_ampersand(c, rest, &ignored));
    }
    // A change inside the operands counts as a change, so that the driver
    // goes on until nothing moves.
    bool inner = false;
    PslNode_ptr a2 = remove_ampersand(c, a, &inner);
    PslNode_ptr b2 = remove_ampersand(c, b, &inner);
    // Without this exit the call below would get the same operands again and recurse without end.
    if (!inner) return e;
    *changed = true;
    return remove_ampersand(c, psl_node_make_sere_compound(c.nodes, a2, AND, b2), changed);
  }
  return rebuild(c, e, [&](PslNode_ptr x) { return remove_ampersand(c, x, changed); });
}

PslNode_ptr remove_2ampersand(const Ctx& c, PslNode_ptr e, bool* changed) {
  if (simple(e)) return e;
  if (psl_node_sere_is_2ampersand(e)) {
    PslNode_ptr a = psl_node_sere_compound_get_left(e);
    PslNode_ptr b = psl_node_sere_compound_get_right(e);
    if (sere_is_kind(a, FALSE) || sere_is_kind(b, FALSE)) error_unreachable_code();
    const bool pa = is_sere_prop(a);
    const bool pb = is_sere_prop(b);
    const bool ha = psl_node_sere_is_concat_holes_free(a);
    const bool hb = psl_node_sere_is_concat_holes_free(b);
    if (pa && pb) {
      *changed = true;
      return c.braces(c.mk(AND, content(a), content(b)));
    }
    // The case of two single letters is already handled, so the other side has at least two steps
    // here. && demands equal lengths, hence {a} && {b;c} can match nothing and becomes {FALSE}.
    if ((pa && hb) || (pb && ha)) {
      *changed = true;
      return c.braces(psl_node_make_false(c.nodes));
    }
    // Peels one letter off each side, and unequal lengths show up at the end: {a;b} && {c;d;e}
    // gives {a & c} ; ({b} && {d;e}), whose second part becomes {FALSE}.
    if (ha && hb) {
      *changed = true;
      PslNode_ptr la = leftmost_letter(a);
      PslNode_ptr lb = leftmost_letter(b);
      PslNode_ptr t = c.braces(c.mk(AND, content(la), content(lb)));
      bool ignored = false;
      PslNode_ptr rest =
          psl_node_make_sere_2ampersand(c.nodes, psl_node_prune(c.nodes, a, la), psl_node_prune(c.nodes, b, lb));
      return c.concat(t, remove_2ampersand(c, rest, &ignored));
    }
    bool inner = false;
    PslNode_ptr a2 = remove_2ampersand(c, a, &inner);
    PslNode_ptr b2 = remove_2ampersand(c, b, &inner);
    if (!inner) return e;
    *changed = true;
    return remove_2ampersand(c, psl_node_make_sere_2ampersand(c.nodes, a2, b2), changed);
  }
  if (sere_is_kind(e, PSL_SERE_BRACES) && PslNode_is_propositional(car(e))) return e;
  return rebuild(c, e, [&](PslNode_ptr x) { return remove_2ampersand(c, x, changed); });
}

PslNode_ptr remove_fusion(const Ctx& c, PslNode_ptr e, bool* changed) {
  if (simple(e) || is_sere_prop(e)) return e;
  // Fusion overlaps the last letter of the left side with the first of the right. With a hole on
  // either side there may be no such fixed letter; the fusion node then stays and is unfolded by
  // concat_fusion2ltl.
  if (sere_is_kind(e, PSL_SERE_FUSION) && psl_node_sere_is_concat_fusion_holes_free(car(e)) &&
      psl_node_sere_is_concat_fusion_holes_free(cdr(e))) {
    PslNode_ptr l = car(e);
    PslNode_ptr r = cdr(e);
    const bool pl = is_sere_prop(l);
    const bool pr = is_sere_prop(r);
    if (pl && pr) {
      *changed = true;
      return c.braces(c.mk(AND, content(l), content(r)));
    }
    bool changed_l = false;
    bool changed_r = false;
    // Inner fusions go first, so that the border letters picked below are already merged ones.
    PslNode_ptr l2 = remove_fusion(c, l, &changed_l);
    PslNode_ptr r2 = remove_fusion(c, r, &changed_r);
    if (pl) {
      *changed = true;
      PslNode_ptr y = leftmost_letter(r2);
      PslNode_ptr t = c.braces(c.mk(AND, content(l), content(y)));
      PslNode_ptr rest = psl_node_prune(c.nodes, r2, y);
      // Nil when the right side has shrunk to one letter: {a} : ({b} : {c}) ends as a single
      // letter, while {a} : {b;c} gives {a & b} ; c.
      return rest == Nil ? t : c.concat(t, rest);
    }
    if (pr) {
      *changed = true;
      PslNode_ptr x = rightmost_letter(l2);
      PslNode_ptr t = c.braces(c.mk(AND, content(x), content(r)));
      PslNode_ptr rest = psl_node_prune(c.nodes, l2, x);
      return rest == Nil ? t : c.concat(rest, t);
    }
    PslNode_ptr x = rightmost_letter(l2);
    PslNode_ptr y = leftmost_letter(r2);
    PslNode_ptr t = c.braces(c.mk(AND, content(x), content(y)));
    // What lies outside the shared step is kept on its own side: {a;b} : {c;d} becomes a ; ({b &
    // c} ; d).
    PslNode_ptr before = psl_node_prune(c.nodes, l2, x);
    PslNode_ptr after = psl_node_prune(c.nodes, r2, y);
    if (before != Nil && after != Nil) {
      *changed = *changed || changed_r;
      return c.concat(before, c.concat(t, after));
    }
    *changed = true;
    if (before != Nil) return c.concat(before, t);
    if (after != Nil) return c.concat(t, after);
    return t;
  }
  return rebuild(c, e, [&](PslNode_ptr x) { return remove_fusion(c, x, changed); });
}

PslNode_ptr distrib_disj(const Ctx& c, PslNode_ptr e, bool* changed) {
  if (simple(e)) return e;
  int k = node_get_type(e);
  PslNode_ptr l = car(e);
  PslNode_ptr r = cdr(e);
  bool compound = false;
  // The operands of a compound hang below its operator node, so k, l and r are taken from there
  // and both layouts share the code below.
  if (k == PSL_SERE_COMPOUND && (sere_is_kind(car(e), AND) || sere_is_kind(car(e), PSL_DOUBLE_AMPERSAND))) {
    compound = true;
    k = node_get_type(car(e));
    l = car(car(e));
    r = cdr(car(e));
  }
  if (compound || k == PSL_SERE_CONCAT || k == PSL_SERE_FUSION || k == AND || k == PSL_DOUBLE_AMPERSAND) {
    const bool plain = k == PSL_SERE_CONCAT || k == PSL_SERE_FUSION;
    auto join = [&](PslNode_ptr a, PslNode_ptr b) {
      return plain ? c.mk(k, a, b) : psl_node_make_sere_compound(c.nodes, a, k, b);
    };
    // Strips the braces, then steps from the compound to its OR node, whose car and cdr are the
    // two alternatives.
    auto disjunction = [](PslNode_ptr x) {
      while (sere_is_kind(x, PSL_SERE_BRACES) && car(x) != Nil) x = car(x);
      return car(x);
    };
    // (a | b) ; c becomes (a ; c) | (b ; c), with c shared. Only one side is distributed per call:
    // for (a | b) ; (c | d) the right side waits for the next round, ending in four alternatives.
    if (psl_node_sere_is_or(l)) {
      *changed = true;
      PslNode_ptr d = disjunction(l);
      return c.sere_or(join(car(d), r), join(cdr(d), r));
    }
    if (psl_node_sere_is_or(r)) {
      *changed = true;
      PslNode_ptr d = disjunction(r);
      return c.sere_or(join(l, car(d)), join(l, cdr(d)));
    }
  }
  return rebuild(c, e, [&](PslNode_ptr x) { return distrib_disj(c, x, changed); });
}

// Declared early because it and concat_fusion2ltl call each other.
PslNode_ptr remove_disj(const Ctx& c, PslNode_ptr e);

PslNode_ptr insert_inside_holes(const Ctx& c, PslNode_ptr g, PslNode_ptr q, bool* filled) {
  if (g == Nil || q == Nil || simple(g) || PslNode_is_propositional(g)) return g;
  // The rest q is tied to the last repetition: for a[+] ; b, q is X! b and the result is a U! (a &
  // X! b).
  if (sere_is_kind(g, PSL_UNTIL_S)) {
    *filled = true;
    return c.mk(PSL_UNTIL_S, car(g), c.mk(AND, cdr(g), q));
  }
  if (sere_is_kind(g, PSL_EVENTUALLY_S) && car(g) == Nil) {
    *filled = true;
    // q may start after any number of steps, which is what F! q says.
    return c.mk(PSL_EVENTUALLY_S, q);
  }
  return rebuild(c, g, [&](PslNode_ptr x) { return insert_inside_holes(c, x, q, filled); });
}

// q is what must hold from the last step of e on, or Nil if nothing follows. The right operand is
// unfolded first and becomes the q of the left one: a ; b ; c gives a & X! (b & X! c).
PslNode_ptr concat_fusion2ltl(const Ctx& c, PslNode_ptr e, PslNode_ptr q) {
  if (sere_is_kind(e, PSL_SERE_BRACES)) return concat_fusion2ltl(c, car(e), q);
  if (sere_is_kind(e, PSL_SERE_CONCAT)) {
    return concat_fusion2ltl(c, car(e), c.mk(PSL_X_S, concat_fusion2ltl(c, cdr(e), q)));
  }
  if (sere_is_kind(e, PSL_SERE_FUSION)) {
    // No X! here, since the right operand of a fusion starts on the last step of the left one.
    return concat_fusion2ltl(c, car(e), concat_fusion2ltl(c, cdr(e), q));
  }
  bool filled = false;
  PslNode_ptr g = insert_inside_holes(c, e, q, &filled);
  // A filled hole already contains q; adding it again as a conjunct would demand it on the first
  // step as well.
  if (filled || q == Nil) return remove_disj(c, g);
  return c.mk(AND, remove_disj(c, g), q);
}

PslNode_ptr remove_disj(const Ctx& c, PslNode_ptr e) {
  if (simple(e) || PslNode_is_propositional(e)) return e;
  // Braces are excluded here and peeled off below, so their content is looked at afresh.
  if (psl_node_sere_is_concat_fusion(e) && !sere_is_kind(e, PSL_SERE_BRACES)) {
    return concat_fusion2ltl(c, e, Nil);
  }
  if (sere_is_kind(e, PSL_SERE_BRACES)) return remove_disj(c, car(e));
  if (sere_is_kind(e, PSL_SERE_COMPOUND) && sere_is_kind(car(e), OR)) {
    // Turns the SERE disjunction into the ordinary OR of two formulas.
    return c.mk(OR, remove_disj(c, car(car(e))), remove_disj(c, cdr(car(e))));
  }
  return rebuild(c, e, [&](PslNode_ptr x) { return remove_disj(c, x); });
}

}  // namespace

PslNode_ptr PslNode_remove_sere(MarvoEnv_ptr env, PslNode_ptr e) {
  const Ctx c{env, MarvoEnv_get_node_mgr(env)};
  bool ignored = false;
  // Counts go first, because the copies may themselves contain stars and pluses for the next
  // passes.
  PslNode_ptr f = remove_star_count(c, e);
  f = remove_star(c, f, true, &ignored);
  // Once is enough for this pass and the next: later passes write their holes directly and create
  // neither [+] nor suffix implications.
  f = remove_plus(c, f, true);
  f = remove_suffix_implication(c, f);
  for (;;) {
    bool star = false;
    bool amp = false;
    bool amp2 = false;
    PslNode_ptr d = remove_star(c, f, true, &star);
    d = remove_ampersand(c, d, &amp);
    d = remove_2ampersand(c, d, &amp2);
    if (star || amp || amp2) {
      bool unused = false;
      // The flag is not needed, as the loop starts over anyway: merging and distributing can bring
      // new stars and conjunctions together.
      f = distrib_disj(c, remove_fusion(c, d, &unused), &unused);
      continue;
    }
    bool fusion = false;
    bool disj = false;
    PslNode_ptr d2 = remove_fusion(c, d, &fusion);
    PslNode_ptr d3 = distrib_disj(c, d2, &disj);
    // The loop relies on honest flags: a pass that reported a change without making one would keep
    // it running forever.
    if (fusion || disj) {
      f = d3;
      continue;
    }
    // Reached only when no pass reports a change; what is left is unfolded into X! operators.
    return remove_disj(c, d3);
  }
}
