// The past-time tableau of SMT bounded model checking. Past operators look
// back from points that may lie beyond the end of a lasso, so the loop is
// unrolled virtually: a subformula of past depth d takes the same value at
// a point and one loop period later once the loop has been run d times,
// and the points past the path are read back onto it by their position in
// the loop.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmcTableau.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

// The open end of a future operator's range.
constexpr int pltl_unbounded = 2147483646;

bool pltl_is_past(int kind) {
  return kind == SINCE || kind == TRIGGERED || kind == OP_PREC || kind == OP_NOTPRECNOT || kind == OP_HISTORICAL ||
         kind == OP_ONCE;
}

// The points of one operator: n of them from v, walking forward (wrapping
// from last back to wrap on a lasso) or backward.
struct PltlWalk {
  int v;
  int n;
  bool forward;
  int last;  // forward on a lasso only
  int wrap;
  bool loop;
  int next(int u) const {
    if (!forward) return u - 1;
    return loop && u == last ? wrap : u + 1;
  }
};

// The points of the operand phi (past depth w) from start s to end m.
PltlWalk pltl_points(int s, int m, bool forward, int w, int k, int l) {
  if (Bmc_Utils_IsNoLoopback(l)) {
    const int n = m == pltl_unbounded ? k - s + 1 : std::abs(m - s) + 1;
    return PltlWalk{s, n, forward, 0, 0, false};
  }
  if (!forward) return PltlWalk{s, s - m + 1, false, 0, 0, true};
  // The path with the loop run w more times: K2 = k + p*w, L2 = l + p*w.
  const int p = k - l;
  const int k2 = k + p * w;
  const int l2 = l + p * w;
  const int last = k2 - 1;
  const int v = s < k2 ? s : l2 + (s - l2) % p;
  int n;
  if (s < l2) {
    n = std::min(m, last) - s + 1;
  } else {
    n = m - s < p ? m - s + 1 : p;
  }
  return PltlWalk{v, n, true, last, l2, true};
}

// The guard points of a binary operator (guard of past depth e) between
// the start s and the operand's point v.
PltlWalk pltl_guard(int s, int v, bool forward, int e, int k, int l) {
  if (Bmc_Utils_IsNoLoopback(l) || !forward) {
    return PltlWalk{s, std::abs(v - s), forward, 0, 0, !Bmc_Utils_IsNoLoopback(l)};
  }
  const int p = k - l;
  const int g2 = k + p * e;
  const int w = l + p * e;
  // The operand's point as it lies after s on the unrolled path.
  int f = v;
  if (f < s) f += ((s - f + p - 1) / p) * p;
  const int g = s < w ? std::min(g2, f) - s : std::min(p, f - s);
  const int u = s < g2 ? s : w + (s - w) % p;
  return PltlWalk{u, g, true, g2 - 1, w, true};
}

struct Pltl {
  hash_ptr memo;
  ZoltEnc_ptr enc;
  MarvoEnv_ptr env;
  ExprMgr_ptr em;
  int k;
  int l;
};

node_ptr pltl_range(const Pltl& c, int kind, node_ptr f, int t) {
  const bool binary = kind == UNTIL || kind == RELEASES || kind == SINCE || kind == TRIGGERED;
  node_ptr phi = binary ? cdr(f) : car(f);
  node_ptr psi = binary ? car(f) : Nil;
  int s = t;
  int m = pltl_unbounded;
  bool forward = true;
  bool conj = true;
  switch (kind) {
    case OP_NEXT:
      s = m = t + 1;
      break;
    case OP_PREC:
    case OP_NOTPRECNOT:
      s = m = t - 1;
      break;
    case OP_FUTURE:
    case UNTIL:
      conj = false;
      break;
    case OP_GLOBAL:
    case RELEASES:
      break;
    case OP_ONCE:
    case SINCE:
      m = 0;
      forward = false;
      conj = false;
      break;
    default:  // OP_HISTORICAL, TRIGGERED
      m = 0;
      forward = false;
      break;
  }
  const PltlWalk walk = pltl_points(s, m, forward, zolt_bmc_pltl_tau(phi), c.k, c.l);
  // Every operator looks at one point at least: times past an open path
  // and before 0 were answered by the callers' rules.
  TELD_ASSERT(walk.n >= 1);
  const int guard_depth = binary ? zolt_bmc_pltl_tau(psi) : 0;
  node_ptr r = conj ? ExprMgr_true(c.em) : ExprMgr_false(c.em);
  node_ptr released = ExprMgr_false(c.em);
  int v = walk.v;
  for (int i = 0; i < walk.n; ++i, v = walk.next(v)) {
    node_ptr term = getTableauAtTime(c.memo, c.enc, phi, v, c.k, c.l);
    if (binary) {
      const PltlWalk guard = pltl_guard(s, v, forward, guard_depth, c.k, c.l);
      int u = guard.v;
      for (int j = 0; j < guard.n; ++j, u = guard.next(u)) {
        node_ptr g = getTableauAtTime(c.memo, c.enc, psi, u, c.k, c.l);
        term = conj ? ExprMgr_or(c.em, term, g) : ExprMgr_and(c.em, term, g);
      }
      if (kind == RELEASES && !walk.loop) {
        released = ExprMgr_or(c.em, released, getTableauAtTime(c.memo, c.enc, psi, v, c.k, c.l));
      }
    }
    r = conj ? ExprMgr_and(c.em, r, term) : ExprMgr_or(c.em, r, term);
  }
  // On the open path a release must be discharged within the path, as in
  // the future-time tableau: otherwise b holding up to k would witness
  // a V b on a prefix whose continuations may well break it.
  if (kind == RELEASES && !walk.loop) r = ExprMgr_and(c.em, r, released);
  return r;
}

}  // namespace

int zolt_bmc_pltl_tau(node_ptr f) {
  if (f == Nil || node_is_leaf(f) || Node_is_symbol(f)) return 0;
  int d = zolt_bmc_pltl_tau(car(f));
  if (cdr(f) != Nil) d = std::max(d, zolt_bmc_pltl_tau(cdr(f)));
  return pltl_is_past(node_get_type(f)) ? d + 1 : d;
}

node_ptr getTableauAtTime(hash_ptr memo, ZoltEnc_ptr enc, node_ptr f, int t, int k, int l) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  const Pltl c{memo, enc, env, MarvoEnv_get_expr_mgr(env), k, l};
  const bool loop = !Bmc_Utils_IsNoLoopback(l);
  const int kind = node_get_type(f);
  if (t < 0) return ExprMgr_false(c.em);
  if (!loop && (kind == OP_GLOBAL || t > k)) return ExprMgr_false(c.em);
  const bool atom = zolt_bmc_tableau_is_atom(kind);
  if (!loop && t == k && (atom || kind == NOT) && zolt_bmc_expr_has_input_vars(enc, f)) return ExprMgr_false(c.em);
  if (node_is_leaf(f)) return f;
  if (atom) {
    const int at = loop && t >= k ? l + (t - l) % (k - l) : t;
    return ZoltBmc_untimed_expr_to_time(c.em, f, at);
  }

  node_ptr key = zolt_bmc_tableau_memoization_get_key(MarvoEnv_get_node_mgr(env), f, t, k, l);
  node_ptr hit = zolt_bmc_tableau_memoization_lookup(memo, key);
  if (hit != nullptr) return hit;
  // X m of a delayed monitor is s at t, m at t + 1 folded onto l+1..k: the
  // points of the virtual path would take it back to the loop's start,
  // where the loop leaves m free. A direct monitor, which the loop keeps
  // equal at l and k, reads the same either way.
  const bool negated = kind == OP_NEXT && node_get_type(car(f)) == NOT;
  node_ptr m = kind == OP_NEXT ? (negated ? car(car(f)) : car(f)) : Nil;
  if (m != Nil && Bmc_Tableau_IsInputMonitor(m)) {
    int at = t + 1;
    if (loop && at > k) at = l + 1 + (at - 1 - l) % (k - l);
    // Past the end of an open path neither m nor its negation holds.
    const bool past_end = !loop && at > k;
    node_ptr r = past_end ? ExprMgr_false(c.em) : ZoltBmc_untimed_expr_to_time(c.em, m, at);
    if (negated && !past_end) r = ExprMgr_not(c.em, r);
    zolt_bmc_tableau_memoization_insert(memo, key, r);
    return r;
  }
  node_ptr r = Nil;
  switch (kind) {
    case IFF:
    case OR:
    case AND: {
      node_ptr b = getTableauAtTime(memo, enc, cdr(f), t, k, l);
      node_ptr a = getTableauAtTime(memo, enc, car(f), t, k, l);
      r = kind == IFF ? ExprMgr_iff(c.em, a, b) : kind == OR ? ExprMgr_or(c.em, a, b) : ExprMgr_and(c.em, a, b);
      break;
    }
    case NOT:
      r = ExprMgr_not(c.em, getTableauAtTime(memo, enc, car(f), t, k, l));
      break;
    case IMPLIES:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "'Implies' should had been nnf-ed away!\n");
    case OP_NOTPRECNOT:
      r = t == 0 ? ExprMgr_true(c.em) : pltl_range(c, kind, f, t);
      break;
    case OP_NEXT:
    case OP_PREC:
    case OP_FUTURE:
    case UNTIL:
    case OP_GLOBAL:
    case RELEASES:
    case OP_ONCE:
    case SINCE:
    case OP_HISTORICAL:
    case TRIGGERED:
      r = pltl_range(c, kind, f, t);
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Unexpected operator, node type %d", kind);
  }
  zolt_bmc_tableau_memoization_insert(memo, key, r);
  return r;
}

node_ptr ZoltBmc_TableauPLTL_GetTableau(ZoltEnc_ptr enc, node_ptr f, int k, int l) {
  teld::Owned<free_assoc> memo(new_assoc());
  return getTableauAtTime(memo.get(), enc, f, 0, k, l);
}

node_ptr ZoltBmc_TableauPLTL_GetAllTimeTableau(ZoltEnc_ptr enc, node_ptr f, int k) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  if (k <= 0) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d:%s: the bound must be positive (%d)\n",
                            "core/zoltrix/bmc/zoltBmcTableauPLTLformula", __LINE__,
                            "ZoltBmc_TableauPLTL_GetAllTimeTableau", k);
  }
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  teld::Owned<free_assoc> memo(new_assoc());
  const int depth = zolt_bmc_pltl_tau(f);
  const int n = depth > 0 ? k * (1 + depth) : k;
  node_ptr r = ExprMgr_true(em);
  for (int t = 0; t < n; ++t) r = ExprMgr_and(em, r, getTableauAtTime(memo.get(), enc, f, t, k, 0));
  return r;
}
