// The future-time tableau of SMT bounded model checking: a formula in
// negation normal form at a step of a bounded path, as an expression over
// timed variables, and the memo of tableaux that each call keeps.
#include <algorithm>
#include <vector>

#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmcTableau.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

struct Ltl {
  hash_ptr memo;
  ZoltEnc_ptr enc;
  MarvoEnv_ptr env;
  ExprMgr_ptr em;
  int k;
  int l;
};

Ltl ltl_context(hash_ptr memo, ZoltEnc_ptr enc, int k, int l) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  return Ltl{memo, enc, env, MarvoEnv_get_expr_mgr(env), k, l};
}

bool ltl_no_loop(const Ltl& c) { return Bmc_Utils_IsNoLoopback(c.l); }

node_ptr ltl_at(const Ltl& c, node_ptr f, int t) { return zolt_bmc_tableau_at_time(c.memo, c.enc, f, t, c.k, c.l); }

// The steps an until or a release looks at from t: t..k on the open
// path, and on a lasso every step from min(t, l) to k - 1 once.
int ltl_steps(const Ltl& c, int t) { return ltl_no_loop(c) ? c.k - t + 1 : c.k - std::min(t, c.l); }

// The n steps from t along the successors of the path.
std::vector<int> ltl_chain(const Ltl& c, int t, int n) {
  TELD_ASSERT(t >= 0 && t <= c.k);
  std::vector<int> steps;
  steps.reserve(static_cast<std::size_t>(std::max(n, 1)));
  steps.push_back(t);
  for (int i = 1; i < n; ++i) steps.push_back(Bmc_Utils_GetSuccTime(steps.back(), c.k, c.l));
  return steps;
}

node_ptr ltl_next(const Ltl& c, node_ptr a, int t) {
  // X m of a delayed monitor at k-1 is s at k-1, m at k: the loop leaves
  // m at l free (it is s at l-1). A direct monitor, which the loop keeps
  // equal at l and k, reads the same either way.
  const node_ptr v = node_get_type(a) == NOT ? car(a) : a;
  if (t == c.k - 1 && !ltl_no_loop(c) && Bmc_Tableau_IsInputMonitor(v)) return ltl_at(c, a, c.k);
  const int s = Bmc_Utils_GetSuccTime(t, c.k, c.l);
  // The last step of an open path has no successor.
  if (Bmc_Utils_IsNoLoopback(s)) return ExprMgr_false(c.em);
  return ltl_at(c, a, s);
}

node_ptr ltl_eventually(const Ltl& c, node_ptr a, int t) {
  const bool loop = !ltl_no_loop(c);
  const int hi = loop ? c.k - 1 : c.k;
  const int lo = loop ? std::min(t, c.l) : t;
  node_ptr r = ExprMgr_false(c.em);
  for (int i = hi; i >= lo; --i) {
    node_ptr d = ltl_at(c, a, i);
    if (ExprMgr_is_true(c.em, d)) return d;
    r = ExprMgr_or(c.em, d, r);
  }
  return r;
}

node_ptr ltl_globally(const Ltl& c, node_ptr a, int t) {
  // No finite prefix witnesses an invariant.
  if (ltl_no_loop(c)) return ExprMgr_false(c.em);
  node_ptr r = ExprMgr_true(c.em);
  for (int i = c.k - 1; i >= std::min(t, c.l); --i) {
    node_ptr d = ltl_at(c, a, i);
    if (ExprMgr_is_false(c.em, d)) return d;
    r = ExprMgr_and(c.em, d, r);
  }
  return r;
}

// U(t, n) = b[t] | (a[t] & U(succ(t), n - 1)), U(t, 1) = b[t], built from
// the far end of the chain back to t: the recursion would go k deep.
node_ptr ltl_until(const Ltl& c, node_ptr a, node_ptr b, int t, int n) {
  const std::vector<int> steps = ltl_chain(c, t, n);
  node_ptr r = ltl_at(c, b, steps.back());
  for (std::size_t i = steps.size() - 1; i-- > 0;) {
    node_ptr bt = ltl_at(c, b, steps[i]);
    r = ExprMgr_or(c.em, bt, ExprMgr_and(c.em, ltl_at(c, a, steps[i]), r));
  }
  return r;
}

// V(t, n) = b[t] & (a[t] | V(succ(t), n - 1)); on the open path the last
// step must release (a & b), on a lasso b holding there closes the loop.
node_ptr ltl_releases(const Ltl& c, node_ptr a, node_ptr b, int t, int n) {
  const std::vector<int> steps = ltl_chain(c, t, n);
  const int last = steps.back();
  node_ptr bl = ltl_at(c, b, last);
  node_ptr r = ltl_no_loop(c) ? ExprMgr_and(c.em, ltl_at(c, a, last), bl) : bl;
  for (std::size_t i = steps.size() - 1; i-- > 0;) {
    node_ptr bt = ltl_at(c, b, steps[i]);
    r = ExprMgr_and(c.em, bt, ExprMgr_or(c.em, ltl_at(c, a, steps[i]), r));
  }
  return r;
}

// A kind outside the tableau's language: the formula on the error stream,
// then an internal error the caller's protected region receives.
[[noreturn]] void ltl_unsupported(const Ltl& c, node_ptr f) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(c.env);
  StreamMgr_print_error(streams, "unsupported node: ");
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(c.env), "%N", f);
  StreamMgr_print_error(streams, "\n");
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(c.env), "%s:%d:%s: reached invalid code\n",
                          "core/zoltrix/bmc/zoltBmcTableauLTLformula", __LINE__, "ZoltBmcInt_Tableau_GetAtTime");
}

// One memo for the calls of one public operation.
using LtlMemo = teld::Owned<free_assoc>;

}  // namespace

bool zolt_bmc_tableau_is_atom(int kind) {
  switch (kind) {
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
    case CAST_BOOL:
      return true;
    default:
      return false;
  }
}

node_ptr zolt_bmc_tableau_at_time(hash_ptr memo, ZoltEnc_ptr enc, node_ptr f, int t, int k, int l) {
  const Ltl c = ltl_context(memo, enc, k, l);
  const int kind = node_get_type(f);
  // Inputs at the last step of an open path are unconstrained: no atom
  // that reads one holds there.
  if (t == k && (zolt_bmc_tableau_is_atom(kind) || kind == NOT) && zolt_bmc_expr_has_input_vars(enc, f)) {
    return ExprMgr_false(c.em);
  }
  if (zolt_bmc_tableau_is_atom(kind)) return ZoltBmc_untimed_expr_to_time(c.em, f, t);
  if (kind == TRUE || kind == FALSE) return f;

  node_ptr key = zolt_bmc_tableau_memoization_get_key(MarvoEnv_get_node_mgr(c.env), f, t, k, l);
  node_ptr hit = zolt_bmc_tableau_memoization_lookup(memo, key);
  if (hit != nullptr) return hit;
  node_ptr r = Nil;
  switch (kind) {
    case IFF:
    case OR:
    case AND: {
      node_ptr b = ltl_at(c, cdr(f), t);
      node_ptr a = ltl_at(c, car(f), t);
      r = kind == IFF ? ExprMgr_iff(c.em, a, b) : kind == OR ? ExprMgr_or(c.em, a, b) : ExprMgr_and(c.em, a, b);
      break;
    }
    case NOT:
      r = ExprMgr_not(c.em, ltl_at(c, car(f), t));
      break;
    case OP_NEXT:
      r = ltl_next(c, car(f), t);
      break;
    case OP_FUTURE:
      r = ltl_eventually(c, car(f), t);
      break;
    case OP_GLOBAL:
      r = ltl_globally(c, car(f), t);
      break;
    case UNTIL:
      r = ltl_until(c, car(f), cdr(f), t, ltl_steps(c, t));
      break;
    case RELEASES:
      r = ltl_releases(c, car(f), cdr(f), t, ltl_steps(c, t));
      break;
    case IMPLIES:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(c.env), "'Implies' should had been nnf-ed away!\n");
    default:
      if (kind == ATOM || (kind >= EX && kind <= AG) || (kind >= EBF && kind <= ABG)) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(c.env), "Unexpected CTL operator, node type %d\n", kind);
      }
      ltl_unsupported(c, f);
  }
  zolt_bmc_tableau_memoization_insert(memo, key, r);
  return r;
}

node_ptr ZoltBmcInt_Tableau_GetAtTime(ZoltEnc_ptr enc, node_ptr f, int t, int k, int l) {
  LtlMemo memo(new_assoc());
  return zolt_bmc_tableau_at_time(memo.get(), enc, f, t, k, l);
}

node_ptr zolt_bmc_tableauGetNextAtTime(ZoltEnc_ptr enc, node_ptr a, int t, int k, int l) {
  LtlMemo memo(new_assoc());
  return ltl_next(ltl_context(memo.get(), enc, k, l), a, t);
}

node_ptr zolt_bmc_tableauGetEventuallyAtTime(ZoltEnc_ptr enc, node_ptr a, int t, int k, int l) {
  LtlMemo memo(new_assoc());
  return ltl_eventually(ltl_context(memo.get(), enc, k, l), a, t);
}

node_ptr zolt_bmc_tableauGetGloballyAtTime(ZoltEnc_ptr enc, node_ptr a, int t, int k, int l) {
  LtlMemo memo(new_assoc());
  return ltl_globally(ltl_context(memo.get(), enc, k, l), a, t);
}

node_ptr zolt_bmc_tableauGetUntilAtTime(ZoltEnc_ptr enc, node_ptr a, node_ptr b, int t, int k, int l) {
  LtlMemo memo(new_assoc());
  const Ltl c = ltl_context(memo.get(), enc, k, l);
  return ltl_until(c, a, b, t, ltl_steps(c, t));
}

node_ptr zolt_bmc_tableauGetReleasesAtTime(ZoltEnc_ptr enc, node_ptr a, node_ptr b, int t, int k, int l) {
  LtlMemo memo(new_assoc());
  const Ltl c = ltl_context(memo.get(), enc, k, l);
  return ltl_releases(c, a, b, t, ltl_steps(c, t));
}

node_ptr zolt_bmc_tableauGetUntilAtTime_aux(ZoltEnc_ptr enc, node_ptr a, node_ptr b, int t, int k, int l, int n) {
  LtlMemo memo(new_assoc());
  return ltl_until(ltl_context(memo.get(), enc, k, l), a, b, t, n);
}

node_ptr zolt_bmc_tableauGetReleasesAtTime_aux(ZoltEnc_ptr enc, node_ptr a, node_ptr b, int t, int k, int l, int n) {
  LtlMemo memo(new_assoc());
  return ltl_releases(ltl_context(memo.get(), enc, k, l), a, b, t, n);
}

// ---- Memo -----------------------------------------------------------------------------

node_ptr zolt_bmc_tableau_memoization_get_key(NodeMgr_ptr nodes, node_ptr f, int t, int k, int l) {
  node_ptr kl = NodeMgr_find_node(nodes, CONS, NODE_FROM_INT(k), NODE_FROM_INT(l));
  return NodeMgr_find_node(nodes, CONS, f, NodeMgr_find_node(nodes, CONS, NODE_FROM_INT(t), kl));
}

void zolt_bmc_tableau_memoization_insert(hash_ptr memo, node_ptr key, node_ptr value) {
  if (memo != nullptr) insert_assoc(memo, key, value);
}

node_ptr zolt_bmc_tableau_memoization_lookup(hash_ptr memo, node_ptr key) {
  return memo != nullptr ? static_cast<node_ptr>(find_assoc(memo, key)) : nullptr;
}

void zolt_bmc_quit_tableau_memoization() {}

void zolt_bmc_quit_pltl_tableau_memoization() {}
