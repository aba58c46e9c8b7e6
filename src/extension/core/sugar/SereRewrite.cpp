// SERE rewriting: the expansion of counted stars and the passes of rules
// that push &&, & and | down to boolean elements.
//
// Every rule keeps the language of the SERE (the finite words it matches).
// Where a rule peels a boolean element or a star off a spine, the spine is
// checked to re-associate (psl_sere_peel_is_sound); where a rule reads
// whether a part matches the empty word, psl_sere_contain_empty is exact.
#include <unordered_map>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarAutomaton.h"

namespace {

bool is_kind(PslNode_ptr e, int kind) { return e != Nil && psl_node_get_op(e) == kind; }

PslNode_ptr strip(PslNode_ptr e) {
  while (is_kind(e, PSL_SERE_BRACES)) e = psl_node_get_left(e);
  return e;
}

// The repeated SERE of a repetition with its braces dropped; null for a
// standalone one.
PslNode_ptr rexpr(PslNode_ptr e) { return strip(psl_node_sere_repeated_get_expr(e)); }

PslNode_ptr braces(NodeMgr_ptr nm, PslNode_ptr e) { return psl_new_node(nm, PSL_SERE_BRACES, e, Nil); }

// A bare expression becomes one letter; SEREs stay as they are.
PslNode_ptr as_sere(NodeMgr_ptr nm, PslNode_ptr e) { return psl_node_is_sere(e) ? e : braces(nm, e); }

PslNode_ptr repeat(NodeMgr_ptr nm, int op, PslNode_ptr expr, PslNode_ptr count) {
  return psl_new_node(nm, PSL_SERE_REPEAT, psl_new_node(nm, op, expr, Nil), count);
}

// TRUE[*0]: the SERE of the empty word alone.
PslNode_ptr empty_word(NodeMgr_ptr nm) {
  return repeat(nm, PSL_REPEAT_STAR, psl_node_make_true(nm), psl_node_make_number(nm, 0));
}

// n copies of s joined by concatenation, nested to the right.
PslNode_ptr copies(NodeMgr_ptr nm, PslNode_ptr s, long long n) {
  PslNode_ptr acc = s;
  for (long long i = 1; i < n; ++i) acc = psl_new_node(nm, PSL_SERE_CONCAT, s, acc);
  return acc;
}

// Prints what, the SERE and ends the current command through the error
// manager.
[[noreturn]] void refuse(MarvoEnv_ptr env, const char* what, PslNode_ptr sere) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "%s", what);
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N", sere);
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "");
}

// ---------------------------------------------------------------- counted stars

class StarCountRemoval {
 public:
  explicit StarCountRemoval(NodeMgr_ptr nm) : nm_(nm), env_(NodeMgr_get_environment(nm)) {}

  PslNode_ptr run(PslNode_ptr e) {
    if (e == Nil || psl_node_is_leaf(e) || psl_node_is_id(e) || psl_node_sere_is_trans_propositional(e)) return e;
    switch (psl_node_get_op(e)) {
      case PSL_SERE_BRACES:
        // Braces around a SERE mean nothing; around anything else they are
        // a letter that is not boolean, left for the caller to judge.
        return psl_node_is_sere(psl_node_get_left(e)) ? run(psl_node_get_left(e)) : e;
      case PSL_SERE_CONCAT:
      case PSL_SERE_FUSION:
        return psl_new_node(nm_, psl_node_get_op(e), run(psl_node_get_left(e)), run(psl_node_get_right(e)));
      case PSL_SERE_COMPOUND: {
        PslNode_ptr op = psl_node_get_left(e);
        return psl_node_make_sere_compound(nm_, run(psl_node_get_left(op)), psl_node_get_op(op),
                                           run(psl_node_get_right(op)));
      }
      case PSL_SERE_REPEAT:
        return repetition(e);
      default:
        return e;
    }
  }

 private:
  PslNode_ptr repetition(PslNode_ptr e) {
    const int op = psl_node_get_op(psl_node_get_left(e));
    PslNode_ptr count = psl_node_get_right(e);
    check_count(e, count);
    // The operand of an uncounted repetition is expanded as well, so that
    // no counted star is left anywhere in the result.
    PslNode_ptr s = run(psl_node_get_left(psl_node_get_left(e)));
    if (op != PSL_REPEAT_STAR || count == Nil || (psl_node_is_number(count) && psl_node_number_get_value(count) == 0)) {
      return repeat(nm_, op, s, count);
    }
    PslNode_ptr base = s == Nil ? braces(nm_, psl_node_make_true(nm_)) : as_sere(nm_, s);
    if (psl_node_is_number(count)) {
      const long long n = psl_node_number_get_value(count);
      check_size(e, n * elements(base));
      return copies(nm_, base, n);
    }
    const long long lo = psl_node_number_get_value(psl_node_range_get_low(count));
    const long long hi = psl_node_number_get_value(psl_node_range_get_high(count));
    check_size(e, (hi > lo ? hi : lo) * elements(base));
    auto power = [&](long long k) { return k == 0 ? empty_word(nm_) : copies(nm_, base, k); };
    PslNode_ptr acc = power(lo);
    for (long long k = lo + 1; k <= hi; ++k) acc = psl_node_make_sere_compound(nm_, acc, OR, power(k));
    return acc;
  }

  // Counts are numbers of 0 or more, or ranges of them; [-> may have none.
  void check_count(PslNode_ptr e, PslNode_ptr count) const {
    auto number = [](PslNode_ptr n) { return psl_node_is_number(n) && psl_node_number_get_value(n) >= 0; };
    if (count == Nil || number(count)) return;
    if (psl_node_is_range(count) && number(psl_node_range_get_low(count)) && number(psl_node_range_get_high(count))) {
      return;
    }
    refuse(env_, "SERE repetition count is not a number of 0 or more: ", e);
  }

  void check_size(PslNode_ptr e, long long size) const {
    if (size <= kSereExpansionBound) return;
    char text[128];
    std::snprintf(text, sizeof(text),
                  "SERE repetition expands to %lld boolean elements, beyond the bound of %d: ", size,
                  kSereExpansionBound);
    refuse(env_, text, e);
  }

  // The boolean elements of e written out as a tree, at most one more than
  // the bound (the tree of a shared node counts every occurrence).
  long long elements(PslNode_ptr e) {
    if (e == Nil) return 0;
    if (!psl_node_is_sere(e) || psl_node_sere_is_trans_propositional(e)) return 1;
    auto it = elements_.find(e);
    if (it != elements_.end()) return it->second;
    long long n = 0;
    switch (psl_node_get_op(e)) {
      case PSL_SERE_BRACES:
        n = elements(psl_node_get_left(e));
        break;
      case PSL_SERE_COMPOUND:
        n = elements(psl_node_get_left(psl_node_get_left(e))) + elements(psl_node_get_right(psl_node_get_left(e)));
        break;
      case PSL_SERE_REPEAT:
        n = psl_node_get_left(psl_node_get_left(e)) == Nil ? 1 : elements(psl_node_get_left(psl_node_get_left(e)));
        break;
      default:
        n = elements(psl_node_get_left(e)) + elements(psl_node_get_right(e));
        break;
    }
    if (n > kSereExpansionBound) n = kSereExpansionBound + 1;
    elements_.emplace(e, n);
    return n;
  }

  NodeMgr_ptr nm_;
  MarvoEnv_ptr env_;
  std::unordered_map<PslNode_ptr, long long> elements_;
};

// ---------------------------------------------------------------- one pass

bool is_bool(PslNode_ptr e) { return psl_node_sere_is_trans_propositional(e); }

// The boolean expression of a boolean element.
PslNode_ptr content(PslNode_ptr e) { return strip(e); }

// A [* repetition without count or a [+ repetition (braces looked
// through): their one-letter words are the one-letter words of the
// repeated SERE.
bool is_star_or_plus(PslNode_ptr e) {
  PslNode_ptr r = strip(e);
  if (!is_kind(r, PSL_SERE_REPEAT)) return false;
  const int op = psl_node_sere_repeated_get_op(r);
  return (op == PSL_REPEAT_STAR && psl_node_get_right(r) == Nil) || op == PSL_REPEAT_PLUS;
}

// A [* repetition without count (braces looked through).
bool is_free_star(PslNode_ptr e) { return psl_node_sere_is_star(e) && psl_node_sere_star_get_count(e) == Nil; }

// A repetition (the node itself) that is not a counted star.
bool is_uncounted_repetition(PslNode_ptr e) {
  return is_kind(e, PSL_SERE_REPEAT) &&
         !(psl_node_sere_repeated_get_op(e) == PSL_REPEAT_STAR && psl_node_get_right(e) != Nil);
}

bool is_free_prop_star(PslNode_ptr e) { return psl_node_is_propstar(e) && is_free_star(e); }

// The repeated SERE of a repetition, braces dropped; TRUE for a standalone
// one.
PslNode_ptr rexpr_or_true(NodeMgr_ptr nm, PslNode_ptr e) {
  PslNode_ptr r = rexpr(e);
  return r == Nil ? psl_node_make_true(nm) : r;
}

// An element at one end of a SERE's spine, with the operator that joins it
// to the rest and the rest itself.
struct Peeled {
  PslNode_ptr element = Nil;
  int op = 0;
  PslNode_ptr rest = Nil;
  bool ok() const { return element != Nil; }
};

class Pass {
 public:
  explicit Pass(MarvoEnv_ptr env) : env_(env), nm_(MarvoEnv_get_node_mgr(env)) {
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
    trace_ = opts != nullptr && opt_verbose_level_gt(opts, 2) && MarvoEnv_get_wff_printer(env) != nullptr;
  }

  PslNode_ptr run(PslNode_ptr p, bool* changed) {
    if (p == Nil) return Nil;
    trace("Enter", p);
    if (psl_node_is_leaf(p) || psl_node_is_id(p) || PslNode_is_trans_propositional(p)) return p;
    if (is_kind(p, PSL_SERE_BRACES) && PslNode_is_trans_propositional(psl_node_get_left(p))) {
      trace("PSL_SERE 1:Exit", p);
      return p;
    }
    if (PslNode_ptr m = sere_memoized(env_, p)) {
      // The stored result is one pass further than p: unless it is known
      // to be a normal form, the caller has to pass over it again.
      if (m != p && !settled(m)) *changed = true;
      return m;
    }
    const char* label = nullptr;
    PslNode_ptr result = Nil;
    if (is_kind(p, PSL_SERE_BRACES)) {
      result = run(psl_node_get_left(p), changed);
      label = "PSL_SERE 2:Exit";
    } else if (is_kind(p, PSL_SERE_COMPOUND)) {
      PslNode_ptr op = psl_node_get_left(p);
      bool a = false, b = false;
      PslNode_ptr w = run(psl_node_get_left(op), &a);
      PslNode_ptr x = run(psl_node_get_right(op), &b);
      switch (psl_node_get_op(op)) {
        case PSL_DOUBLE_AMPERSAND:
          result = length_and(p, w, x, a || b, changed, &label);
          break;
        case AND:
          result = prefix_and(w, x, a || b, changed, &label);
          break;
        default:
          result = sere_or(w, x, a || b, changed, &label);
          break;
      }
    } else if (is_kind(p, PSL_SERE_REPEAT)) {
      result = repeat(nm_, psl_node_sere_repeated_get_op(p), rexpr(p), psl_node_get_right(p));
      label = "r[]:Exit";
    } else {
      bool a = false, b = false;
      PslNode_ptr l = run(psl_node_get_left(p), &a);
      PslNode_ptr r = run(psl_node_get_right(p), &b);
      result = psl_new_node(nm_, psl_node_get_op(p), l, r);
      if (a || b) *changed = true;
      label = "fall back:Exit";
    }
    trace(label, result);
    sere_memoize(env_, p, result);
    return result;
  }

 private:
  // A SERE that a pass leaves as it is: a boolean element, a leaf, or one
  // whose own memo entry is itself.
  bool settled(PslNode_ptr m) const {
    return psl_node_is_leaf(m) || psl_node_is_id(m) || PslNode_is_trans_propositional(m) ||
           (is_kind(m, PSL_SERE_BRACES) && PslNode_is_trans_propositional(psl_node_get_left(m))) ||
           sere_memoized(env_, m) == m;
  }

  PslNode_ptr rw(PslNode_ptr p) {
    bool ignored = false;
    return run(p, &ignored);
  }

  PslNode_ptr conj(PslNode_ptr a, PslNode_ptr b) { return braces(nm_, Psl_make_and(nm_, a, b)); }
  PslNode_ptr both(PslNode_ptr a, PslNode_ptr b) {
    return psl_node_make_sere_compound(nm_, a, PSL_DOUBLE_AMPERSAND, b);
  }
  PslNode_ptr either(PslNode_ptr a, PslNode_ptr b) { return psl_node_make_sere_compound(nm_, a, OR, b); }
  PslNode_ptr prefixed(PslNode_ptr a, PslNode_ptr b) { return psl_node_make_sere_compound(nm_, a, AND, b); }
  PslNode_ptr node(int kind, PslNode_ptr a, PslNode_ptr b) { return psl_new_node(nm_, kind, a, b); }
  PslNode_ptr free_star(PslNode_ptr r) { return repeat(nm_, PSL_REPEAT_STAR, r, Nil); }

  // The boolean element at the left (right) end of y, when the spine joins
  // it by a concatenation or a fusion and re-associates soundly.
  Peeled element_at(PslNode_ptr y, bool leftward) {
    Peeled out;
    if (!PSL_sere_rewrite_1_is_concat_fusion(y, leftward)) return out;
    PslNode_ptr e = leftward ? psl_node_sere_get_leftmost(y) : psl_node_sere_get_rightmost(y);
    if (e == Nil) return out;
    const int op = PSL_sere_rewrite_1_get_op(y, e, leftward);
    if ((op != PSL_SERE_CONCAT && op != PSL_SERE_FUSION) || !psl_sere_peel_is_sound(y, e, leftward)) return out;
    out.element = e;
    out.op = op;
    out.rest = psl_node_prune_date07(nm_, y, e, leftward);
    return out;
  }

  // The free propositional star at the left end of y, joined by a
  // concatenation.
  Peeled star_at(PslNode_ptr y) {
    Peeled out;
    if (!PSL_sere_rewrite_1_is_concat_fusion_prop_star(y, true)) return out;
    PslNode_ptr e = psl_node_sere_get_leftmost_prop_star(y);
    if (e == Nil || !is_free_star(e)) return out;
    if (PSL_sere_rewrite_1_get_op(y, e, true) != PSL_SERE_CONCAT || !psl_sere_peel_is_sound(y, e, true)) return out;
    out.element = e;
    out.op = PSL_SERE_CONCAT;
    out.rest = psl_node_prune_date07(nm_, y, e, true);
    return out;
  }

  PslNode_ptr fired(const char* name, const char** label, bool* changed, PslNode_ptr result) {
    *label = name;
    *changed = true;
    return result;
  }

  // r1 && r2: the words both match.
  PslNode_ptr length_and(PslNode_ptr p, PslNode_ptr w, PslNode_ptr x, bool children, bool* changed,
                         const char** label) {
    const bool bw = is_bool(w), bx = is_bool(x);
    PslNode_ptr sw = strip(w), sx = strip(x);
    if (bw && bx) return fired("&&1:Exit", label, changed, conj(content(w), content(x)));
    // [= and [-> have one-letter words of their own shape: left to &&17.
    if (bw && is_star_or_plus(x)) {
      return fired("&&2:Exit", label, changed, both(psl_node_sere_get_leftmost(w), braces(nm_, rexpr_or_true(nm_, x))));
    }
    if (bx && is_star_or_plus(w)) {
      return fired("&&2:Exit", label, changed, both(psl_node_sere_get_leftmost(x), braces(nm_, rexpr_or_true(nm_, w))));
    }
    if (bw && is_kind(sx, PSL_SERE_FUSION)) {
      PslNode_ptr inner = both(psl_node_sere_get_leftmost(w), psl_node_get_left(sx));
      return fired("&&3:Exit", label, changed, both(inner, psl_node_get_right(sx)));
    }
    if (bx && is_kind(sw, PSL_SERE_FUSION)) {
      PslNode_ptr inner = both(psl_node_sere_get_leftmost(x), psl_node_get_left(sw));
      return fired("&&4:Exit", label, changed, both(inner, psl_node_get_right(sw)));
    }
    // A letter against r1 ; r2: one of the parts matches the empty word.
    auto letter_concat = [&](PslNode_ptr letter, PslNode_ptr cat, const char* l1, const char* l2, const char* l3,
                             const char* l4) {
      PslNode_ptr r1 = psl_node_get_left(cat), r2 = psl_node_get_right(cat);
      const bool e1 = psl_sere_contain_empty(r1), e2 = psl_sere_contain_empty(r2);
      if (!e1 && !e2) return fired(l1, label, changed, braces(nm_, psl_node_make_false(nm_)));
      if (!e1) return fired(l2, label, changed, both(letter, r1));
      if (!e2) return fired(l3, label, changed, both(letter, r2));
      return fired(l4, label, changed, either(both(letter, r1), both(letter, r2)));
    };
    if (bw && is_kind(sx, PSL_SERE_CONCAT))
      return letter_concat(w, sx, "&&5.1:Exit", "&&5.2:Exit", "&&5.3:Exit", "&&5.4:Exit");
    if (bx && is_kind(sw, PSL_SERE_CONCAT))
      return letter_concat(x, sw, "&&6.1:Exit", "&&6.2:Exit", "&&6.3:Exit", "&&6.4:Exit");
    if (psl_node_is_propstar(w) && (is_kind(sx, PSL_SERE_CONCAT) || is_kind(sx, PSL_SERE_FUSION))) {
      return fired("&&7:Exit", label, changed,
                   node(psl_node_get_op(sx), both(w, psl_node_get_left(sx)), both(w, psl_node_get_right(sx))));
    }
    if (psl_node_is_propstar(x) && (is_kind(sw, PSL_SERE_CONCAT) || is_kind(sw, PSL_SERE_FUSION))) {
      return fired("&&8:Exit", label, changed,
                   node(psl_node_get_op(sw), both(x, psl_node_get_left(sw)), both(x, psl_node_get_right(sw))));
    }
    // b[*0] matches the empty word only: the star rules below are for free
    // stars.
    if (is_free_prop_star(w) && is_free_prop_star(x)) {
      return fired("&&9:Exit", label, changed, free_star(conj(rexpr(w), rexpr(x))));
    }
    // b[*] && r[*] is (b[*] && r)[*], and likewise for [+].
    if (is_free_prop_star(w) && is_star_or_plus(x)) {
      return fired("&&10:Exit", label, changed,
                   repeat(nm_, psl_node_sere_repeated_get_op(x), both(w, braces(nm_, rexpr_or_true(nm_, x))), Nil));
    }
    if (is_free_prop_star(x) && is_star_or_plus(w)) {
      return fired("&&11:Exit", label, changed,
                   repeat(nm_, psl_node_sere_repeated_get_op(w), both(x, braces(nm_, rexpr_or_true(nm_, w))), Nil));
    }
    const Peeled lw = element_at(w, true), lx = element_at(x, true);
    if (lw.ok() && lx.ok() && lw.op == lx.op) {
      return fired("&&12:Exit", label, changed,
                   node(lw.op, conj(content(lw.element), content(lx.element)), rw(both(lw.rest, lx.rest))));
    }
    const Peeled rw_ = element_at(w, false), rx = element_at(x, false);
    if (rw_.ok() && rx.ok() && rw_.op == rx.op) {
      return fired("&&13:Exit", label, changed,
                   node(rw_.op, rw(both(rw_.rest, rx.rest)), conj(content(rw_.element), content(rx.element))));
    }
    // A star of b1 against a letter b2 first: the star is left empty, or
    // its first letter meets b2. Both spines are concatenations: under a
    // fusion the first letter of the rest is also bound by b1.
    const Peeled sw_ = star_at(w), sx_ = star_at(x);
    if (sw_.ok() && lx.ok() && lx.op == PSL_SERE_CONCAT) {
      PslNode_ptr b1 = rexpr(sw_.element);
      PslNode_ptr second = node(PSL_SERE_CONCAT, conj(b1, content(lx.element)), both(w, lx.rest));
      return fired("&&14:Exit", label, changed, either(both(sw_.rest, x), second));
    }
    if (sx_.ok() && lw.ok() && lw.op == PSL_SERE_CONCAT) {
      PslNode_ptr b2 = rexpr(sx_.element);
      PslNode_ptr second = node(PSL_SERE_CONCAT, conj(b2, content(lw.element)), both(x, lw.rest));
      return fired("&&15:Exit", label, changed, either(both(sx_.rest, w), second));
    }
    if (sw_.ok() && sx_.ok()) {
      PslNode_ptr b1 = rexpr(sw_.element);
      PslNode_ptr b2 = rexpr(sx_.element);
      PslNode_ptr rest = either(both(sw_.rest, x), both(w, sx_.rest));
      return fired("&&16:Exit", label, changed, node(PSL_SERE_CONCAT, free_star(conj(b1, b2)), rest));
    }
    if (is_free_star(w) && is_free_star(x)) {
      PslNode_ptr r1 = rexpr(w), r2 = rexpr(x);
      const int l1 = r1 == Nil ? -1 : psl_sere_compute_length(env_, r1);
      const int l2 = r2 == Nil ? -1 : psl_sere_compute_length(env_, r2);
      // A repeated SERE of length 0 matches the empty word alone (or
      // nothing): there is no common multiple to build on.
      if (l1 > 0 && l2 > 0) {
        long long a = l1, b = l2;
        while (b != 0) {
          const long long t = a % b;
          a = b;
          b = t;
        }
        const long long lcm = static_cast<long long>(l1) / a * l2;
        if (lcm / l1 > kSereExpansionBound || lcm / l2 > kSereExpansionBound || lcm > kSereExpansionBound) {
          char text[128];
          std::snprintf(text, sizeof(text), "SERE product repeats to %lld cycles, beyond the bound of %d: ", lcm,
                        static_cast<int>(kSereExpansionBound));
          refuse(env_, text, p);
        }
        PslNode_ptr c1 = copies(nm_, as_sere(nm_, r1), lcm / l1);
        PslNode_ptr c2 = copies(nm_, as_sere(nm_, r2), lcm / l2);
        return fired("&&16:Exit", label, changed, free_star(both(c1, c2)));
      }
    }
    *label = "&&17:Exit";
    if (children) *changed = true;
    return braces(nm_, both(w, x));
  }

  // r1 & r2: the words one matches that have a prefix the other matches.
  PslNode_ptr prefix_and(PslNode_ptr w, PslNode_ptr x, bool children, bool* changed, const char** label) {
    const bool bw = is_bool(w), bx = is_bool(x);
    PslNode_ptr sw = strip(w), sx = strip(x);
    if (bw && bx) return fired("&1:Exit", label, changed, conj(content(w), content(x)));
    if (bw) {
      const Peeled lx = element_at(x, true);
      if (lx.ok()) {
        return fired("&2:Exit", label, changed, node(lx.op, conj(content(w), content(lx.element)), rw(lx.rest)));
      }
    }
    if (bx) {
      const Peeled lw = element_at(w, true);
      if (lw.ok()) {
        return fired("&3:Exit", label, changed, node(lw.op, conj(content(x), content(lw.element)), rw(lw.rest)));
      }
    }
    // A letter b against r1 ; r2: the words of r1 ; r2 that start with b,
    // and b itself when r1 ; r2 matches the empty word.
    auto letter_concat = [&](PslNode_ptr letter, PslNode_ptr cat, const char* l1, const char* l2, const char* l3,
                             const char* l4) {
      PslNode_ptr r1 = psl_node_get_left(cat), r2 = psl_node_get_right(cat);
      const bool e1 = psl_sere_contain_empty(r1), e2 = psl_sere_contain_empty(r2);
      PslNode_ptr fused = node(PSL_SERE_FUSION, letter, cat);
      if (!e1 && !e2) return fired(l1, label, changed, fused);
      if (!e1) return fired(l2, label, changed, either(fused, both(letter, r1)));
      if (!e2) return fired(l3, label, changed, either(fused, both(letter, r2)));
      return fired(l4, label, changed, either(letter, fused));
    };
    if (bw && is_kind(sx, PSL_SERE_CONCAT))
      return letter_concat(w, sx, "&4.1:Exit", "&4.2:Exit", "&4.3:Exit", "&4.4:Exit");
    if (bx && is_kind(sw, PSL_SERE_CONCAT))
      return letter_concat(x, sw, "&5.1:Exit", "&5.2:Exit", "&5.3:Exit", "&5.4:Exit");
    {
      const Peeled lw = element_at(w, true), lx = element_at(x, true);
      // Under a fusion a rest that matches the empty word would drop the
      // other side's first letter; under a concatenation it may.
      const bool fusion_ok = !psl_sere_contain_empty(lw.rest) && !psl_sere_contain_empty(lx.rest);
      if (lw.ok() && lx.ok() && lw.op == lx.op && (lw.op == PSL_SERE_CONCAT || fusion_ok)) {
        return fired("&6:Exit", label, changed,
                     node(lw.op, conj(content(lw.element), content(lx.element)), rw(prefixed(lw.rest, lx.rest))));
      }
    }
    // A letter against a repetition: the repetition's words that start
    // with the letter, and the letter alone when the repetition matches the
    // empty word.
    if (bw && is_uncounted_repetition(x)) {
      PslNode_ptr fused = node(PSL_SERE_FUSION, w, x);
      return fired("&8:Exit", label, changed, psl_sere_contain_empty(x) ? either(w, fused) : fused);
    }
    if (bx && is_uncounted_repetition(w)) {
      PslNode_ptr fused = node(PSL_SERE_FUSION, x, w);
      return fired("&9:Exit", label, changed, psl_sere_contain_empty(w) ? either(x, fused) : fused);
    }
    if (bw && is_kind(sx, PSL_SERE_FUSION)) return fired("&10:Exit", label, changed, node(PSL_SERE_FUSION, w, x));
    if (bx && is_kind(sw, PSL_SERE_FUSION)) return fired("&11:Exit", label, changed, node(PSL_SERE_FUSION, x, w));
    if (psl_node_is_propstar(w)) {
      return fired("&12:Exit", label, changed, either(x, node(PSL_SERE_CONCAT, both(w, x), w)));
    }
    if (psl_node_is_propstar(x)) {
      return fired("&13:Exit", label, changed, either(w, node(PSL_SERE_CONCAT, both(x, w), x)));
    }
    if (is_free_star(w) && is_free_star(x)) return fired("&14:Exit", label, changed, either(w, x));
    PslNode_ptr any = free_star(psl_node_make_true(nm_));
    if (is_free_star(w)) {
      return fired("&15:Exit", label, changed, either(x, both(w, node(PSL_SERE_CONCAT, x, any))));
    }
    if (is_free_star(x)) {
      return fired("&16:Exit", label, changed, either(w, both(x, node(PSL_SERE_CONCAT, w, any))));
    }
    *label = "&17:Exit";
    if (children) *changed = true;
    return prefixed(w, x);
  }

  // r1 | r2.
  PslNode_ptr sere_or(PslNode_ptr w, PslNode_ptr x, bool children, bool* changed, const char** label) {
    const Peeled lw = element_at(w, true), lx = element_at(x, true);
    if (lw.ok() && lx.ok() && lw.op == lx.op && psl_node_is_equal(lw.element, lx.element)) {
      return fired("|1.1:Exit", label, changed, node(lw.op, lw.element, rw(either(lw.rest, lx.rest))));
    }
    if (is_bool(w) && is_bool(x)) {
      PslNode_ptr ew = psl_node_sere_get_leftmost(w), ex = psl_node_sere_get_leftmost(x);
      if (ew != Nil && psl_node_is_equal(ew, ex)) {
        *label = "|1.2:Exit";
        if (children) *changed = true;
        return ew;
      }
    }
    *label = "|2:Exit";
    if (children) *changed = true;
    return either(w, x);
  }

  void trace(const char* what, PslNode_ptr p) {
    if (!trace_) return;
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
    StreamMgr_print_error(streams, "-- %s -- %s: ", "SERE Rewrite", what);
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env_), "%N", p);
    StreamMgr_print_error(streams, "\n");
  }

  MarvoEnv_ptr env_;
  NodeMgr_ptr nm_;
  bool trace_ = false;
};

}  // namespace

PslNode_ptr psl_node_sere_remove_star_count(NodeMgr_ptr nodemgr, PslNode_ptr sere) {
  return StarCountRemoval(nodemgr).run(sere);
}

PslNode_ptr PSL_sere_rewrite_1(MarvoEnv_ptr env, PslNode_ptr sere, bool* changed) {
  return Pass(env).run(sere, changed);
}

PslNode_ptr PSL_rewrite_sere(MarvoEnv_ptr env, PslNode_ptr sere) {
  PslNode_ptr start = psl_node_sere_remove_star_count(MarvoEnv_get_node_mgr(env), sere);
  Pass pass(env);
  PslNode_ptr current = start;
  for (bool changed = true; changed;) {
    changed = false;
    current = pass.run(current, &changed);
  }
  sere_memoize(env, start, current);
  return current;
}
