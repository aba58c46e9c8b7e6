// Parameter regions by SAT BMC on the cross-engine harness's random models
// with two to five boolean FROZENVAR parameters: past the longest loop-free
// path of the model the region equals brute force (the BDD LTL checker on
// the model with each valuation fixed), at every bound each cube found is
// violating under all its valuations, and for each cube a counterexample
// under it replays in the "sat" executor.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/trace/exec_fixture.h"
#include "extension/core/psynth/psynth_bmc_fixture.h"

namespace {

class ParamHarnessTest : public ParamBmcTest, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    exectest::release_bmc(env);
    ParamBmcTest::TearDown();
  }

  // The cubes the search reports, each as the list of its literals.
  static bool collect(Olist_ptr cube, void* data) {
    auto* cubes = static_cast<std::vector<std::vector<node_ptr>>*>(data);
    std::vector<node_ptr> literals;
    for (node_ptr lit : Olist_range<node_ptr>(cube)) literals.push_back(lit);
    cubes->push_back(literals);
    return true;
  }

  // Whether a conjunction of parameter literals holds under a valuation.
  bool cube_holds(const std::vector<node_ptr>& cube, const std::vector<node_ptr>& params, unsigned bits) {
    for (node_ptr lit : cube) {
      if (!eval(lit, params, bits)) return false;
    }
    return true;
  }
};

// The most reachable states any one valuation of the parameters has: no
// loop-free path is longer.
int reachable_per_valuation(const harness::Model& m, size_t first_param, size_t nparams) {
  std::vector<int> count(size_t{1} << nparams, 0);
  for (int i = 0; i < m.n_states; ++i) {
    if (!m.reach[static_cast<size_t>(i)]) continue;
    const harness::State s = m.state_of(i);
    unsigned bits = 0;
    for (size_t k = 0; k < nparams; ++k) bits |= static_cast<unsigned>(s[first_param + k]) << k;
    ++count[bits];
  }
  return *std::max_element(count.begin(), count.end());
}

// A reachable state without a successor ends paths that the bounded
// search counts and the LTL checker, which reads infinite paths only, does
// not.
bool deadlock_free(const harness::Model& m) {
  for (int i = 0; i < m.n_states; ++i) {
    if (m.reach[static_cast<size_t>(i)] && m.succ[static_cast<size_t>(i)].empty()) return false;
  }
  return true;
}

TEST_P(ParamHarnessTest, RegionsAgreeWithBruteForceAndCubesReplay) {
  int models = 0, cubes_replayed = 0;
  for (int n = 0; n < 40 && models < 4; ++n) {
    const unsigned seed = 71000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    // The same seed draws the same variables first: a model drawn without
    // parameters tells how many states the parameters would multiply.
    harness::Model probe(seed);
    probe.generate();
    int nparams = 5;
    while (nparams >= 2 && probe.n_states << nparams > 128) --nparams;
    if (nparams < 2) continue;
    harness::Model m(seed);
    m.add_parameters(nparams);
    m.generate();
    // The bounded search reads no fairness: the model it is compared on
    // has none either.
    m.justice.clear();
    m.compassion.clear();
    if (!deadlock_free(m)) continue;
    const size_t first_param = m.vars.size() - static_cast<size_t>(nparams);
    std::vector<harness::FormulaPtr> ltl = {m.ltl(2), m.ltl(2)};
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    if (models > 0) restart();
    ++models;
    ASSERT_TRUE(load(text)) << problems;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    Bmc_init_opt(env);
    set_counter_examples(opts);

    std::vector<node_ptr> params;
    for (int k = 0; k < nparams; ++k) params.push_back(v(("p" + std::to_string(k)).c_str()));
    const unsigned valuations = 1U << nparams;
    // Past the longest loop-free path, with room for the formula's own
    // unwinding (nesting depth 2).
    const int complete_bound = reachable_per_valuation(m, first_param, static_cast<size_t>(nparams)) + 3;
    const std::vector<node_ptr> formulas = ltl_props();
    for (node_ptr formula : formulas) {
      SCOPED_TRACE(text_of(formula));
      std::vector<bool> truth;
      for (unsigned bits = 0; bits < valuations; ++bits) truth.push_back(holds_under(formula, params, bits));
      for (int bound : {1, complete_bound}) {
        SCOPED_TRACE(testing::Message() << "bound " << bound);
        set_bmc_pb_length(opts, bound);
        std::vector<std::vector<node_ptr>> cubes;
        ParamConfig config = bmc_config(0, false);
        config.region_cb = collect;
        config.user_data = &cubes;
        node_ptr r = region(property(formula, Prop_Ltl), params, config);
        out_text();
        ASSERT_NE(r, Nil) << err_text();
        for (unsigned bits = 0; bits < valuations; ++bits) {
          if (bound == complete_bound) {
            EXPECT_EQ(eval(r, params, bits), truth[bits]) << "valuation " << bits;
          } else if (truth[bits]) {
            EXPECT_TRUE(eval(r, params, bits)) << "valuation " << bits;
          }
        }
        for (const auto& cube : cubes) {
          for (unsigned bits = 0; bits < valuations; ++bits) {
            if (cube_holds(cube, params, bits)) {
              EXPECT_FALSE(truth[bits]) << "cube holds under " << bits;
            }
          }
          // A counterexample under the cube, within the bound, is a run of
          // the model.
          node_ptr under = T();
          for (node_ptr lit : cube) under = op(AND, under, lit);
          Prop_ptr p = property(op(IMPLIES, under, formula), Prop_Ltl);
          const int before = TraceMgr_get_size(traces());
          ASSERT_TRUE(guarded([&] { Bmc_GenSolveLtl(env, p, bound, Bmc_Utils_GetAllLoopbacks(), true, true, 0, ""); }));
          out_text();
          ASSERT_EQ(Prop_get_status(p), Prop_False);
          ASSERT_EQ(TraceMgr_get_size(traces()), before + 1);
          Trace_ptr t = TraceMgr_get_trace_at_index(traces(), before);
          EXPECT_EQ(Trace_execute_trace(env, t, TraceMgr_get_complete_trace_executor(traces(), "sat")), 0);
          out_text();
          ++cubes_replayed;
        }
      }
    }
    err_text();
  }
  EXPECT_GT(models, 0);
  std::printf("batch %d: %d models, %d cubes replayed\n", GetParam(), models, cubes_replayed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ParamHarnessTest, ::testing::ValuesIn(harness_batches(0, 3)));

}  // namespace
