// Suffix-operator rewriting.
//
// A match of {r} |-> f ends where f has to hold: peeling a boolean element
// b off r gives b -> X!({rest} |-> f), a star b[*] gives !b V ({rest} |-> f)
// (f has to hold after each of the b-steps up to the first !b), and the
// existential form <>-> takes & and until! instead. Every peel is applied
// only where the rest cannot match the empty word, since a suffix operator
// ignores empty matches.
#include "extension/core/sugar/SuffixRewrite.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/sugar/SereRewrite.h"

bool psl_node_is_suffix_expression(PslNode_ptr node) {
  if (node == Nil) return false;
  const int k = psl_node_get_op(node);
  return k >= PSL_SUFFIX_OVERLAP && k <= PSL_SUFFIX_NEXT;
}

PslNode_ptr psl_node_suffix_expression_get_premise(PslNode_ptr node) {
  return psl_node_get_left(psl_node_get_left(node));
}

PslNode_ptr psl_node_suffix_expression_get_consequence(PslNode_ptr node) {
  return psl_node_get_right(psl_node_get_left(node));
}

namespace {

bool suffix_rewrite_is_kind(PslNode_ptr e, int kind) { return e != Nil && psl_node_get_op(e) == kind; }

PslNode_ptr suffix_rewrite_strip(PslNode_ptr e) {
  while (suffix_rewrite_is_kind(e, PSL_SERE_BRACES)) e = psl_node_get_left(e);
  return e;
}

// The repeated SERE of a repetition with its braces dropped; null for a
// standalone one.
PslNode_ptr suffix_rewrite_rexpr(PslNode_ptr e) { return suffix_rewrite_strip(psl_node_sere_repeated_get_expr(e)); }

bool suffix_rewrite_is_free_prop_star(PslNode_ptr e) {
  return psl_node_is_propstar(e) && psl_node_sere_star_get_count(e) == Nil;
}

bool is_empty_word(PslNode_ptr e) {
  PslNode_ptr r = suffix_rewrite_strip(e);
  return suffix_rewrite_is_kind(r, PSL_SERE_REPEAT) && psl_node_sere_repeated_get_op(r) == PSL_REPEAT_STAR &&
         psl_node_is_number(psl_node_get_right(r)) && psl_node_number_get_value(psl_node_get_right(r)) == 0;
}

class Suffix {
 public:
  explicit Suffix(MarvoEnv_ptr env) : env_(env), nm_(MarvoEnv_get_node_mgr(env)) {}

  PslNode_ptr run(PslNode_ptr p, bool* changed) {
    if (p == Nil || psl_node_is_leaf(p) || psl_node_is_id(p)) return p;
    if (PslNode_ptr m = suffix_operator_memoized(env_, p)) {
      // The stored result is one pass further than p: unless it is known
      // to be rewritten to its end, the caller has to pass over it again.
      if (m != p && !settled(m)) *changed = true;
      return m;
    }
    // A SERE outside a premise is not a formula: its compounds hold
    // operator nodes that the boolean builders would fold away.
    if (psl_node_is_sere(p)) return p;
    PslNode_ptr result = psl_node_is_suffix_expression(p) ? suffix(p, changed) : other(p, changed);
    suffix_operator_memoize(env_, p, result);
    return result;
  }

 private:
  // A formula that a pass leaves as it is: a leaf, an identifier, a SERE,
  // or one whose own memo entry is itself.
  bool settled(PslNode_ptr m) const {
    return psl_node_is_leaf(m) || psl_node_is_id(m) || psl_node_is_sere(m) || suffix_operator_memoized(env_, m) == m;
  }

  PslNode_ptr other(PslNode_ptr p, bool* changed) {
    bool a = false, b = false;
    PslNode_ptr l = run(psl_node_get_left(p), &a);
    PslNode_ptr r = run(psl_node_get_right(p), &b);
    if (a || b) *changed = true;
    switch (psl_node_get_op(p)) {
      case IMPLIES:
        return Psl_make_imply(nm_, l, r);
      case OR:
        return Psl_make_or(nm_, l, r);
      case AND:
        return Psl_make_and(nm_, l, r);
      case NOT:
        return Psl_make_not(nm_, l);
      default:
        return psl_new_node(nm_, psl_node_get_op(p), l, r);
    }
  }

  PslNode_ptr strong(int op, PslNode_ptr premise, PslNode_ptr consequence) {
    return psl_new_node(nm_, op, psl_new_node(nm_, COLON, premise, consequence), psl_new_node(nm_, NOT, Nil, Nil));
  }
  PslNode_ptr next(PslNode_ptr f) { return psl_new_node(nm_, PSL_X_S, f, Nil); }
  PslNode_ptr until(PslNode_ptr a, PslNode_ptr b) { return psl_new_node(nm_, PSL_UNTIL_S, a, b); }
  PslNode_ptr release(PslNode_ptr a, PslNode_ptr b) { return psl_new_node(nm_, RELEASES, a, b); }

  PslNode_ptr suffix(PslNode_ptr p, bool* changed) {
    const int op = psl_node_get_op(p);
    if (op == PSL_SUFFIX_NEXT) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "%s: Unexpected suffix operator |=> \n",
                            "PSL_suffix_operators_rewrite_1");
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
    }
    const bool exist = op == PSL_SUFFIX_DIAMOND;
    PslNode_ptr premise = psl_node_suffix_expression_get_premise(p);
    PslNode_ptr psi = psl_node_suffix_expression_get_consequence(p);
    PslNode_ptr f = PSL_rewrite_sere(env_, premise);
    PslNode_ptr sf = suffix_rewrite_strip(f);
    auto rw = [&](PslNode_ptr x) { return run(x, changed); };
    auto fire = [&](PslNode_ptr x) {
      *changed = true;
      return x;
    };

    if (is_empty_word(f)) return fire(exist ? psl_node_make_false(nm_) : psl_node_make_true(nm_));
    if (psl_node_sere_is_trans_propositional(f)) {
      PslNode_ptr b = suffix_rewrite_strip(f);
      return fire(exist ? Psl_make_and(nm_, b, psi) : Psl_make_imply(nm_, b, psi));
    }
    if (PSL_sere_rewrite_1_is_concat_fusion(f, true)) {
      PslNode_ptr e = psl_node_sere_get_leftmost(f);
      const int joined = PSL_sere_rewrite_1_get_op(f, e, true);
      PslNode_ptr rest = psl_node_prune_date07(nm_, f, e, true);
      if ((joined == PSL_SERE_CONCAT || joined == PSL_SERE_FUSION) && psl_sere_peel_is_sound(f, e, true) &&
          rest != Nil && !psl_sere_contain_empty(rest)) {
        *changed = true;
        PslNode_ptr l = rw(strong(op, rest, psi));
        if (joined == PSL_SERE_CONCAT) l = next(l);
        return Psl_make_imply_or_and(nm_, exist ? AND : IMPLIES, suffix_rewrite_strip(e), l);
      }
    }
    if (psl_node_sere_is_or(f)) {
      *changed = true;
      PslNode_ptr n = rw(strong(op, psl_node_sere_compound_get_left(sf), psi));
      PslNode_ptr q = rw(strong(op, psl_node_sere_compound_get_right(sf), psi));
      return exist ? Psl_make_or(nm_, n, q) : Psl_make_and(nm_, n, q);
    }
    if (PSL_sere_rewrite_1_is_concat_fusion_prop_plus(f, true)) {
      PslNode_ptr plus = leftmost_prop_plus(f);
      PslNode_ptr rest = psl_node_prune_date07(nm_, f, plus, true);
      if (plus != Nil && PSL_sere_rewrite_1_get_op(f, plus, true) == PSL_SERE_CONCAT &&
          psl_sere_peel_is_sound(f, plus, true) && rest != Nil && !psl_sere_contain_empty(rest)) {
        *changed = true;
        PslNode_ptr b = suffix_rewrite_rexpr(plus);
        PslNode_ptr t = rw(strong(op, rest, psi));
        if (exist) return Psl_make_and(nm_, b, next(until(b, t)));
        return Psl_make_imply(nm_, b, next(release(Psl_make_not(nm_, b), t)));
      }
    }
    if (PSL_sere_rewrite_1_is_concat_fusion_prop_star(f, true) && !psl_sere_contain_empty(f)) {
      PslNode_ptr star = psl_node_sere_get_leftmost_prop_star(f);
      if (suffix_rewrite_is_free_prop_star(star) && PSL_sere_rewrite_1_get_op(f, star, true) == PSL_SERE_CONCAT &&
          psl_sere_peel_is_sound(f, star, true)) {
        *changed = true;
        PslNode_ptr b = suffix_rewrite_rexpr(star);
        PslNode_ptr t = rw(strong(op, psl_node_prune_date07(nm_, f, star, true), psi));
        return exist ? until(b, t) : release(Psl_make_not(nm_, b), t);
      }
    }
    if (suffix_rewrite_is_kind(sf, PSL_SERE_CONCAT)) {
      PslNode_ptr r1 = psl_node_get_left(sf), r2 = psl_node_get_right(sf);
      const bool e1 = psl_sere_contain_empty(r1), e2 = psl_sere_contain_empty(r2);
      if (!e1 && !e2) {
        *changed = true;
        return rw(strong(op, r1, next(rw(strong(op, r2, psi)))));
      }
      if (!e1 && suffix_rewrite_is_free_prop_star(r2)) {
        *changed = true;
        PslNode_ptr b = suffix_rewrite_rexpr(r2);
        if (exist) return rw(strong(op, r1, until(next(b), psi)));
        return rw(strong(op, r1, release(next(Psl_make_not(nm_, b)), psi)));
      }
    }
    if (!suffix_rewrite_is_kind(sf, PSL_SERE_FUSION)) {
      bool fresh = false;
      PslNode_ptr psi2 = run(psi, &fresh);
      if (fresh || f != premise) *changed = true;
      return strong(op, f, psi2);
    }
    *changed = true;
    return rw(strong(op, psl_node_get_left(sf), rw(strong(op, psl_node_get_right(sf), psi))));
  }

  // The first propositional [+ repetition down the left spine.
  static PslNode_ptr leftmost_prop_plus(PslNode_ptr r) {
    for (PslNode_ptr e = r; e != Nil;) {
      if (psl_node_sere_is_plus(e)) return e;
      if ((suffix_rewrite_is_kind(e, PSL_SERE_BRACES) && psl_node_is_sere(psl_node_get_left(e))) ||
          suffix_rewrite_is_kind(e, PSL_SERE_CONCAT) || suffix_rewrite_is_kind(e, PSL_SERE_FUSION)) {
        e = psl_node_get_left(e);
      } else {
        return Nil;
      }
    }
    return Nil;
  }

  MarvoEnv_ptr env_;
  NodeMgr_ptr nm_;
};

}  // namespace

PslNode_ptr PSL_suffix_operators_rewrite_1(MarvoEnv_ptr env, PslNode_ptr formula, bool* changed) {
  *changed = false;
  return Suffix(env).run(formula, changed);
}
