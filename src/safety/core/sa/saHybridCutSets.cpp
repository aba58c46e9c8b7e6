// Cut sets of hybrid contracts: repeated satisfiability checks of the
// HRELTL problem of the top-level event, each witness giving the failures
// true in its last state, each such combination then excluded from every
// state of the problem.
#include "safety/core/sa/saHybridCutSets.h"

#include <algorithm>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/hreltl/HreltlSat.h"
#include "kit/Assert.h"
#include "kit/Owned.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/saSmtGuards.h"
#include "safety/core/sa/utils/saExprUtils.h"

namespace {

// The failure variables of a cut set, TRUE = v or v, in its order.
void cutset_vars(node_ptr cutset, std::vector<node_ptr>* out) {
  switch (node_get_type(cutset)) {
    case AND:
      cutset_vars(car(cutset), out);
      cutset_vars(cdr(cutset), out);
      return;
    case EQUAL:
      out->push_back(cdr(cutset));
      return;
    default:
      out->push_back(cutset);
      return;
  }
}

bool includes(const std::vector<node_ptr>& big, const std::vector<node_ptr>& small) {
  return std::all_of(small.begin(), small.end(),
                     [&](node_ptr v) { return std::find(big.begin(), big.end(), v) != big.end(); });
}

// The sets of no other set that is a strict subset, as a disjunction of
// conjunctions of the variables. The sets are all different: each was
// excluded before the next was found. A plain comparison of sets needs no
// BDD encoding of the failures, which the check may have built and
// dropped again.
node_ptr minimal_dnf(MarvoEnv_ptr env, const std::vector<std::vector<node_ptr>>& sets) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr result = ExprMgr_false(exprs);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    bool minimal = true;
    for (std::size_t j = 0; j < sets.size() && minimal; ++j) {
      minimal = j == i || sets[j].size() >= sets[i].size() || !includes(sets[i], sets[j]);
    }
    if (!minimal) continue;
    TELD_ASSERT(!sets[i].empty());
    node_ptr term = Nil;
    for (node_ptr v : sets[i]) term = term == Nil ? v : NodeMgr_find_node(nodes, AND, term, v);
    result = ExprMgr_or(exprs, result, term);
  }
  return result;
}

}  // namespace

node_ptr ComputeFaultsDeps_HBMC(MarvoEnv_ptr env, Hreltl_ptr problem, SaNamePredicate pred) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // The search looks at paths of lengths 1 up to the BMC length: below 1
  // it looks at none, and no cut set may be claimed.
  const int bound = get_bmc_pb_length(opts);
  if (bound < 1) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Warning: bound %d checks no path: the cut sets are not checked\n", bound);
    return Nil;
  }
  node_ptr tle = ExprMgr_true(exprs);
  for (node_ptr e : Olist_range<node_ptr>(Hreltl_get_hreltl_properties_iter(problem))) {
    node_ptr formula = car(e);
    if (formula != Nil) tle = ExprMgr_and(exprs, tle, formula);
  }
  teld::Owned<Olist_destroy> vars(get_failure_variables(env, tle, nullptr, pred));
  // The solver decides the failures first, false first, so that the paths
  // it finds enable few faults.
  teld::Owned<NodeList_destroy> preferred(NodeList_create());
  for (node_ptr v : Olist_range<node_ptr>(vars.get())) {
    if (!NodeList_belongs_to(preferred.get(), v)) NodeList_append(preferred.get(), v);
  }
  SaCounterExamplesOn traces_on(opts);
  std::vector<std::vector<node_ptr>> found;
  node_ptr last = ExprMgr_false(exprs);
  for (;;) {
    // A path of the problem now has none of the combinations found so far
    // in any state.
    if (node_get_type(last) != FALSE) {
      HrcNode_add_invar_expr(HRC_NODE(problem), NodeMgr_find_node(nodes, NOT, last, Nil));
    }
    const int before = TraceMgr_get_size(traces);
    {
      SaPreferredCleared cleared{env};
      hreltl_check_satisfiability(env, problem, false, true, HRELTL_SAT_BMC, preferred.get(), true);
    }
    // A path the check could not show to be a run (of the linearised model
    // only) may hold cut sets still missing: the answer is unknown, never
    // the cut sets found so far. No path up to the bound ends the search.
    const int status = Hreltl_get_status(problem);
    if (status == HRELTL_STATUS_UNDECIDED || status == HRELTL_STATUS_ERROR) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "Warning: the satisfiability check could not decide a path: the cut sets are unknown\n");
      return Nil;
    }
    if (status != HRELTL_STATUS_SAT) break;
    // The cut set is read from this check's witness, never from a trace
    // some other check left.
    if (TraceMgr_get_size(traces) != before + 1) {
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "the satisfiability check registered no witness");
    }
    last = get_cutset(env, TraceMgr_get_trace_at_index(traces, before), false, pred);
    if (node_get_type(last) == TRUE) return last;
    std::vector<node_ptr> set;
    cutset_vars(last, &set);
    // The loop ends because each pass excludes one more of finitely many
    // combinations: one that comes back was not excluded, and the loop
    // would not end.
    for (const std::vector<node_ptr>& earlier : found) {
      if (earlier.size() == set.size() && includes(earlier, set)) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "the excluded cut set %s came back",
                                sa_printed(env, last).c_str());
      }
    }
    found.push_back(set);
  }
  return minimal_dnf(env, found);
}
