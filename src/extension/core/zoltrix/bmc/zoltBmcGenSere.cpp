// SMT BMC problems of SEREs: the range of lengths of the words a SERE
// matches, the formula that a SERE matches a bounded path on a half-open
// interval of steps, and the witness problem that matches the model
// itself, written as a SERE, together with the property.
#include <algorithm>
#include <map>
#include <tuple>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/sugar/SereRewrite.h"

namespace {

// The environment's memo of ranges: its keys are nodes of the
// environment's node manager, so it lives and is emptied with it.
constexpr const char* kRangeMemo = "zolt_bmc_sere_range_memo";

constexpr int kUnbounded = -1;

struct Range {
  int min;
  int max;
};

bool sere_is_propositional(node_ptr s) {
  return PslNode_is_trans_propositional(s) || psl_node_sere_is_trans_propositional(s);
}

bool sere_is_braces(node_ptr s) { return s != Nil && node_get_type(s) == PSL_SERE_BRACES; }

bool sere_is_not(node_ptr s) {
  return s != Nil && node_get_type(s) == PSL_SERE_COMPOUND && car(s) != Nil && node_get_type(car(s)) == NOT;
}

bool sere_count_is(node_ptr s, int value) {
  node_ptr count = psl_node_sere_repeated_get_count(s);
  return count != Nil && node_get_type(count) == NUMBER && node_get_int(count) == value;
}

int sum(int a, int b) { return a == kUnbounded || b == kUnbounded ? kUnbounded : a + b; }

bool range_of(MarvoEnv_ptr env, node_ptr s, Range* out) {
  node_ptr r = zolt_bmc_gen_seresat_range_compute(env, s);
  if (r == Nil) return false;
  *out = Range{node_get_int(car(r)), node_get_int(cdr(r))};
  return true;
}

// Null when a part has no range.
node_ptr range_compute(MarvoEnv_ptr env, node_ptr s) {
  bool matched = false;
  Range r{0, 0};
  Range a{0, 0};
  Range b{0, 0};
  auto both = [&](node_ptr left, node_ptr right) { return range_of(env, left, &a) && range_of(env, right, &b); };
  if (sere_is_propositional(s)) {
    r = Range{1, 1};
    matched = true;
  }
  if (psl_node_sere_is_concat(s)) {
    if (!both(psl_node_sere_concat_get_left(s), psl_node_sere_concat_get_right(s))) return Nil;
    r = Range{a.min + b.min, sum(a.max, b.max)};
    matched = true;
  }
  if (psl_node_sere_is_fusion(s)) {
    if (!both(psl_node_sere_fusion_get_left(s), psl_node_sere_fusion_get_right(s))) return Nil;
    // The two words share one step.
    const int lo = a.min + b.min;
    const int hi = sum(a.max, b.max);
    r = Range{lo <= 1 ? 1 : lo - 1, hi == kUnbounded ? kUnbounded : hi <= 1 ? 0 : hi - 1};
    matched = true;
  }
  if (psl_node_sere_is_repeated(s)) {
    r = Range{0, kUnbounded};
    matched = true;
  }
  if (psl_node_sere_is_or(s)) {
    node_ptr c = s;
    while (sere_is_braces(c)) c = car(c);
    if (!both(psl_node_sere_compound_get_left(c), psl_node_sere_compound_get_right(c))) return Nil;
    const int hi = a.max == kUnbounded || b.max == kUnbounded ? kUnbounded : std::max(a.max, b.max);
    r = Range{std::min(a.min, b.min), hi};
    matched = true;
  }
  if (psl_node_sere_is_2ampersand(s)) {
    if (!both(psl_node_sere_compound_get_left(s), psl_node_sere_compound_get_right(s))) return Nil;
    const int hi = a.max == kUnbounded ? b.max : b.max == kUnbounded ? a.max : std::min(a.max, b.max);
    r = Range{std::max(a.min, b.min), hi};
    matched = true;
  }
  if (sere_is_not(s)) {
    r = Range{0, kUnbounded};
    matched = true;
  }
  if (!matched) {
    if (sere_is_braces(s)) return zolt_bmc_gen_seresat_range_compute(env, car(s));
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_print_error(streams, "zolt_bmc_gen_seresat_range_compute: not handled expression:\n");
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N", s);
    StreamMgr_print_error(streams, "\n");
    return Nil;
  }
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), TWODOTS, ExprMgr_number(em, r.min), ExprMgr_number(em, r.max));
}

// The matcher of one call: every (SERE, start, stop) is built once, since
// concatenation and repetition ask for the same sub-intervals again and
// again. A null entry is a SERE that cannot be encoded.
class SereMatcher {
 public:
  SereMatcher(MarvoEnv_ptr env, int k) : env_(env), em_(MarvoEnv_get_expr_mgr(env)), k_(k) {}

  node_ptr sat(node_ptr s, int start, int stop) {
    const auto key = std::make_tuple(s, start, stop);
    auto found = memo_.find(key);
    if (found != memo_.end()) return found->second;
    node_ptr r = compute(s, start, stop);
    memo_[key] = r;
    return r;
  }

 private:
  bool is_false(node_ptr e) { return ExprMgr_is_false(em_, e); }
  bool is_true(node_ptr e) { return ExprMgr_is_true(em_, e); }

  node_ptr compute(node_ptr s, int start, int stop) {
    const int n = stop - start;
    while (true) {
      Range range{0, 0};
      if (!range_of(env_, s, &range)) return Nil;
      // Words of a length outside the range never match.
      if (range.min == kUnbounded || n < range.min || (range.max != kUnbounded && n > range.max)) {
        return ExprMgr_false(em_);
      }
      if (!sere_is_braces(s)) break;
      s = car(s);
    }
    if (psl_node_sere_is_repeated(s) && sere_count_is(s, 0))
      return start == stop ? ExprMgr_true(em_) : ExprMgr_false(em_);
    if (sere_is_propositional(s)) {
      if (stop != start + 1) return ExprMgr_false(em_);
      // A step that reads the next state cannot be the last of the path.
      if (PslNode_propositional_contains_next(s) && stop == k_) return ExprMgr_false(em_);
      return ZoltBmc_untimed_expr_to_time(em_, s, start);
    }
    if (psl_node_sere_is_concat(s)) {
      return split(psl_node_sere_concat_get_left(s), psl_node_sere_concat_get_right(s), start, stop, start, 0);
    }
    if (psl_node_sere_is_fusion(s)) {
      // The two parts share the step g - 1.
      return split(psl_node_sere_fusion_get_left(s), psl_node_sere_fusion_get_right(s), start, stop, start + 1, 1);
    }
    if (psl_node_sere_is_star(s) && psl_node_sere_star_get_count(s) == Nil) return star(s, start, stop);
    if (psl_node_sere_is_or(s) || psl_node_sere_is_2ampersand(s)) {
      const bool disjunction = psl_node_sere_is_or(s);
      node_ptr a = sat(psl_node_sere_compound_get_left(s), start, stop);
      if (a == Nil) return Nil;
      if (disjunction ? is_true(a) : is_false(a)) return a;
      node_ptr b = sat(psl_node_sere_compound_get_right(s), start, stop);
      if (b == Nil) return Nil;
      return disjunction ? ExprMgr_or(em_, a, b) : ExprMgr_and(em_, a, b);
    }
    if (sere_is_not(s)) {
      node_ptr a = sat(car(car(s)), start, stop);
      return a == Nil ? Nil : ExprMgr_not(em_, a);
    }
    return Nil;
  }

  // The disjunction over the split points i = first..stop of the left part
  // on start..i and the right part on (i - overlap)..stop.
  node_ptr split(node_ptr left, node_ptr right, int start, int stop, int first, int overlap) {
    node_ptr r = ExprMgr_false(em_);
    for (int i = first; i <= stop; ++i) {
      node_ptr a = sat(left, start, i);
      if (a == Nil) return Nil;
      if (is_false(a)) continue;
      node_ptr b = sat(right, i - overlap, stop);
      if (b == Nil) return Nil;
      r = ExprMgr_or(em_, r, ExprMgr_and(em_, a, b));
      if (is_true(r)) break;
    }
    return r;
  }

  // r[*] on start..stop, built for the starts from stop down: each start
  // reads the later ones from the memo, where recursion would go as deep
  // as the interval is long.
  node_ptr star(node_ptr s, int start, int stop) {
    node_ptr body = psl_node_sere_repeated_get_expr(s);
    if (body == Nil) return Nil;
    node_ptr r = Nil;
    for (int from = stop; from >= start; --from) {
      const auto key = std::make_tuple(s, from, stop);
      auto found = memo_.find(key);
      if (found != memo_.end() && from != start) {
        if (found->second == Nil) return Nil;
        continue;
      }
      r = from == stop ? ExprMgr_true(em_) : ExprMgr_false(em_);
      for (int i = from + 1; i <= stop && !is_true(r); ++i) {
        node_ptr a = sat(body, from, i);
        if (a == Nil) return Nil;
        if (is_false(a)) continue;
        node_ptr rest = sat(s, i, stop);
        if (rest == Nil) return Nil;
        r = ExprMgr_or(em_, r, ExprMgr_and(em_, a, rest));
      }
      if (from != start) memo_[key] = r;
    }
    return r;
  }

  MarvoEnv_ptr env_;
  ExprMgr_ptr em_;
  int k_;
  std::map<std::tuple<node_ptr, int, int>, node_ptr> memo_;
};

}  // namespace

node_ptr zolt_bmc_gen_seresat_range_compute(MarvoEnv_ptr env, node_ptr s) {
  hash_ptr memo = MarvoEnv_get_handled_hash_ptr(env, kRangeMemo);
  auto hit = static_cast<node_ptr>(find_assoc(memo, s));
  if (hit != Nil) return hit;
  node_ptr r = range_compute(env, s);
  if (r != Nil) insert_assoc(memo, s, r);
  return r;
}

void zolt_bmc_gen_seresat_range_memoization_quit(MarvoEnv_ptr env) {
  clear_assoc(MarvoEnv_get_handled_hash_ptr(env, kRangeMemo));
}

node_ptr Zolt_Bmc_Gen_SereSat(MarvoEnv_ptr env, node_ptr s, int k, int start, int stop) {
  SereMatcher matcher(env, k);
  return matcher.sat(s, start, stop);
}

node_ptr Zolt_Bmc_Gen_SereProblem(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr s, node_ptr c, int k) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  if (k == 0) return ExprMgr_false(em);
  // Counted and other repetitions become the basic operators the matcher
  // reads.
  s = PSL_rewrite_sere(env, s);
  // A witness of length k is a path of the model over the steps 0..k-1
  // (its initial states, transitions and invariants, masks included), the
  // final condition at step k-1 and s matching exactly those steps: what
  // the model written as the SERE ({I0} ; {T}[*]) ; {c}, taken with && s,
  // matches, without building that SERE.
  node_ptr match = Zolt_Bmc_Gen_SereSat(env, s, k, 0, k);
  if (match == Nil) return Nil;
  node_ptr path = ZoltBmc_Model_GetPathWithInit(enc, fsm, k - 1);
  return ExprMgr_and(em, ExprMgr_and(em, path, match), ZoltBmc_untimed_expr_to_time(em, c, k - 1));
}
