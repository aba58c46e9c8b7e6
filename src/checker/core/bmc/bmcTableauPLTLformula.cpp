// The past-time encoding of a temporal formula at a time of a bounded
// path: on a path with a loop the loop is unrolled as many extra times as
// the formula's past depth, and times beyond the bound are folded back
// into the loop at the variables.
#include <algorithm>
#include <climits>
#include <vector>

#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

constexpr int pltl_unbounded = INT_MAX;

bool pltl_is_past(int kind) {
  return kind == OP_PREC || kind == OP_NOTPRECNOT || kind == OP_ONCE || kind == OP_HISTORICAL || kind == SINCE ||
         kind == TRIGGERED;
}

// The positions an operator visits from first towards last, on a path of
// bound k with loop l, for an operand of past depth depth.
std::vector<int> pltl_positions(int first, int last, bool forward, int depth, int k, int l) {
  std::vector<int> out;
  if (Bmc_Utils_IsNoLoopback(l)) {
    const int n = last == pltl_unbounded ? k - first + 1 : std::abs(last - first) + 1;
    for (int i = 0; i < n; ++i) out.push_back(forward ? first + i : first - i);
    return out;
  }
  if (!forward) {
    // Past positions are not folded here: the leaves fold times beyond k.
    for (int j = first; j >= last; --j) out.push_back(j);
    return out;
  }
  // The virtual path runs to E; its positions e..E-1 are the last copy of
  // the loop, after which a forward walk wraps back to e.
  const int p = k - l;
  const int e = l + depth * p;
  const int E = k + depth * p;
  if (last != pltl_unbounded) {
    while (last < first) last += p;
  }
  int j = first >= E ? e + (first - e) % p : first;
  int n;
  if (j < e) {
    n = last == pltl_unbounded ? E - j : std::min(last, E - 1) - j + 1;
  } else {
    n = last == pltl_unbounded ? p : std::min(p, last - first + 1);
  }
  for (int i = 0; i < n; ++i) {
    out.push_back(j);
    j = j + 1 == E ? e : j + 1;
  }
  return out;
}

// The guard positions that precede position j of an iteration from first.
std::vector<int> pltl_guard_positions(int first, int j, bool forward, int depth, int k, int l) {
  std::vector<int> out;
  if (Bmc_Utils_IsNoLoopback(l) || !forward) {
    const int n = std::abs(j - first);
    for (int i = 0; i < n; ++i) out.push_back(forward ? first + i : first - i);
    return out;
  }
  const int p = k - l;
  const int e = l + depth * p;
  const int E = k + depth * p;
  int jr = j;
  while (jr < first) jr += p;
  int g = first >= E ? e + (first - e) % p : first;
  const int n = g < e ? std::min(jr, E) - first : std::min(jr - first, p);
  for (int i = 0; i < n; ++i) {
    out.push_back(g);
    g = g + 1 == E ? e : g + 1;
  }
  return out;
}

}  // namespace

int tau(node_ptr wff) {
  switch (node_get_type(wff)) {
    case TRUE:
    case FALSE:
    case DOT:
    case BIT:
    case ARRAY:
      return 0;
    case AND:
    case OR:
    case IFF:
    case UNTIL:
    case RELEASES:
    case SINCE:
    case TRIGGERED: {
      const int d = std::max(tau(car(wff)), tau(cdr(wff)));
      return pltl_is_past(node_get_type(wff)) ? d + 1 : d;
    }
    default:
      return tau(car(wff)) + (pltl_is_past(node_get_type(wff)) ? 1 : 0);
  }
}

be_ptr getTableauAtTime(hash_ptr memo, BeEnc_ptr enc, node_ptr wff, int time, int k, int l) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const bool loop = !Bmc_Utils_IsNoLoopback(l);
  const int kind = node_get_type(wff);
  if (time < 0) return Be_Falsity(be);
  if (!loop && (kind == OP_GLOBAL || time > k)) return Be_Falsity(be);

  switch (kind) {
    case TRUE:
      return Be_Truth(be);
    case FALSE:
      return Be_Falsity(be);
    default:
      break;
  }
  const bool literal = kind == DOT || kind == BIT || kind == ARRAY;
  if (literal || kind == NOT) {
    node_ptr v = literal ? wff : car(wff);
    int t = time;
    // A delayed monitor at a time past k is s one step before, the monitor
    // one step after that time folded: the fold of a monitor takes l+1..k.
    if (loop && Bmc_Tableau_IsInputMonitor(v)) {
      if (t > k) t = l + 1 + (t - 1 - l) % (k - l);
    } else if (loop && t >= k) {
      t = l + (t - l) % (k - l);
    }
    if (t == k && BeEnc_is_index_input_var(enc, BeEnc_name_to_index(enc, v))) return Be_Falsity(be);
    be_ptr x = BeEnc_name_to_timed(enc, v, t);
    return literal ? x : Be_Not(be, x);
  }

  auto nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(enc));
  node_ptr key = bmc_tableau_memoization_get_key(nodes, wff, time, k, l);
  be_ptr hit = bmc_tableau_memoization_lookup(memo, key);
  if (hit != nullptr) return hit;

  be_ptr r = nullptr;
  if (kind == AND || kind == OR || kind == IFF) {
    be_ptr a = getTableauAtTime(memo, enc, car(wff), time, k, l);
    be_ptr b = getTableauAtTime(memo, enc, cdr(wff), time, k, l);
    r = kind == AND ? Be_And(be, a, b) : kind == OR ? Be_Or(be, a, b) : Be_Iff(be, a, b);
    bmc_tableau_memoization_insert(memo, key, r);
    return r;
  }
  if (kind == OP_NOTPRECNOT && time == 0) {
    r = Be_Truth(be);
    bmc_tableau_memoization_insert(memo, key, r);
    return r;
  }

  // X m of a delayed monitor reads m one step on, folded as a monitor: the
  // positions of the virtual path would take it back to the loop's start.
  if (kind == OP_NEXT && Bmc_Tableau_IsInputMonitor(node_get_type(car(wff)) == NOT ? car(car(wff)) : car(wff))) {
    r = getTableauAtTime(memo, enc, car(wff), time + 1, k, l);
    bmc_tableau_memoization_insert(memo, key, r);
    return r;
  }

  node_ptr iterated = nullptr;
  node_ptr guard = nullptr;
  bool conj = true;
  int first = time;
  int last = pltl_unbounded;
  bool forward = true;
  switch (kind) {
    case OP_NEXT:
      iterated = car(wff);
      first = last = time + 1;
      break;
    case OP_PREC:
    case OP_NOTPRECNOT:
      iterated = car(wff);
      first = last = time - 1;
      break;
    case OP_FUTURE:
      iterated = car(wff);
      conj = false;
      break;
    case OP_GLOBAL:
      iterated = car(wff);
      break;
    case OP_ONCE:
      iterated = car(wff);
      conj = false;
      last = 0;
      forward = false;
      break;
    case OP_HISTORICAL:
      iterated = car(wff);
      last = 0;
      forward = false;
      break;
    case UNTIL:
      iterated = cdr(wff);
      guard = car(wff);
      conj = false;
      break;
    case RELEASES:
      iterated = cdr(wff);
      guard = car(wff);
      break;
    case SINCE:
      iterated = cdr(wff);
      guard = car(wff);
      conj = false;
      last = 0;
      forward = false;
      break;
    case TRIGGERED:
      iterated = cdr(wff);
      guard = car(wff);
      last = 0;
      forward = false;
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)), "Unexpected operator, node type %d", kind);
  }

  r = conj ? Be_Truth(be) : Be_Falsity(be);
  be_ptr discharged = Be_Falsity(be);
  for (int j : pltl_positions(first, last, forward, tau(iterated), k, l)) {
    be_ptr term = getTableauAtTime(memo, enc, iterated, j, k, l);
    if (guard != nullptr) {
      be_ptr g = conj ? Be_Falsity(be) : Be_Truth(be);
      for (int i : pltl_guard_positions(first, j, forward, tau(guard), k, l)) {
        be_ptr gi = getTableauAtTime(memo, enc, guard, i, k, l);
        g = conj ? Be_Or(be, g, gi) : Be_And(be, g, gi);
      }
      term = conj ? Be_Or(be, term, g) : Be_And(be, term, g);
      if (kind == RELEASES && !loop) discharged = Be_Or(be, discharged, getTableauAtTime(memo, enc, guard, j, k, l));
    }
    r = conj ? Be_And(be, r, term) : Be_Or(be, r, term);
  }
  // Without a loop a release holds on the path only when its left operand
  // discharges it within the path, as in the pure-future encoding; without
  // this a finite prefix would witness an invariant.
  if (kind == RELEASES && !loop) r = Be_And(be, r, discharged);
  bmc_tableau_memoization_insert(memo, key, r);
  return r;
}

be_ptr Bmc_TableauPLTL_GetTableau(BeEnc_ptr enc, node_ptr wff, int k, int l) {
  hash_ptr memo = Bmc_Tableau_get_handled_hash(BaseEnc_get_symb_table(BASE_ENC(enc)), "btlh");
  return getTableauAtTime(memo, enc, wff, 0, k, l);
}

be_ptr Bmc_TableauPLTL_GetAllTimeTableau(BeEnc_ptr enc, node_ptr wff, int k) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  hash_ptr memo = Bmc_Tableau_get_handled_hash(BaseEnc_get_symb_table(BASE_ENC(enc)), "btlh");
  const int depth = tau(wff);
  const int n = depth == 0 ? k : k * (1 + depth);
  be_ptr r = Be_Truth(be);
  for (int i = 0; i < n; ++i) r = Be_And(be, r, getTableauAtTime(memo, enc, wff, i, k, 0));
  return r;
}
