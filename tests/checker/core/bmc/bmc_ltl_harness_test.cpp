// LTL bounded model checking on the cross-engine harness's random models
// and LTL formulas with past: both engines, under the plain, optimised and
// forced past-time tableaux, find a counterexample by bound n whenever
// the explicit checker refutes with a lasso of n distinct states, and every
// counterexample they give is an execution of the model that the "bdd" and
// "sat" executors replay.
#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/trace/exec_fixture.h"

namespace {

class BmcLtlHarnessTest : public HarnessTest {
 protected:
  void TearDown() override {
    exectest::release_bmc(env);
    HarnessTest::TearDown();
  }
};

TEST_P(BmcLtlHarnessTest, EnginesAgreeWithTheExplicitChecker) {
  constexpr int kBound = 3;
  const int batch = models_per_batch() / 3;
  int refuted = 0;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 52000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    if (!m.compassion.empty()) continue;  // BE machines leave compassion out
    std::vector<harness::FormulaPtr> ltl = {m.ltl(2), m.ltl(3)};
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    Bmc_init_opt(env);
    set_counter_examples(opts);
    const std::vector<node_ptr> formulas = ltl_props();
    for (size_t j = 0; j < ltl.size(); ++j) {
      // The fewest distinct states of a refuting lasso, up to kBound: a
      // lasso of n of them closes its loop at bound n.
      int shortest = 0;
      for (int len = 1; len <= kBound && shortest == 0; ++len) {
        if (m.ltl_violation_found(ltl[j], len, 20000)) shortest = len;
      }
      for (int variant = 0; variant < 4; ++variant) {
        const bool inc = variant % 2 == 1;
        if (variant / 2 == 1) {
          set_bmc_optimized_tableau(opts);
        } else {
          unset_bmc_optimized_tableau(opts);
        }
        if (variant == 2) {
          set_bmc_force_pltl_tableau(opts);
        } else {
          unset_bmc_force_pltl_tableau(opts);
        }
        SCOPED_TRACE(testing::Message() << "property " << j << " variant " << variant << " shortest " << shortest);
        Prop_ptr p = property(formulas[j], Prop_Ltl);
        const int traces_before = TraceMgr_get_size(traces());
        ASSERT_TRUE(guarded([&] {
          if (inc) {
            Bmc_GenSolveLtlInc(env, p, kBound, Bmc_Utils_GetAllLoopbacks(), true);
          } else {
            Bmc_GenSolveLtl(env, p, kBound, Bmc_Utils_GetAllLoopbacks(), true, true, 0, "");
          }
        }));
        const std::string out = out_text();
        if (shortest > 0) {
          EXPECT_EQ(Prop_get_status(p), Prop_False) << out;
        }
        if (Prop_get_status(p) != Prop_False) continue;
        ++refuted;
        ASSERT_EQ(TraceMgr_get_size(traces()), traces_before + 1);
        Trace_ptr t = TraceMgr_get_trace_at_index(traces(), traces_before);
        if (shortest > 0) {
          EXPECT_LE(Trace_get_length(t), shortest);
        }
        EXPECT_TRUE(is_execution(m, states_of(m, t)));
        for (const char* name : {"bdd", "sat"}) {
          EXPECT_EQ(Trace_execute_trace(env, t, TraceMgr_get_complete_trace_executor(traces(), name)), 0) << name;
        }
        out_text();
      }
    }
    err_text();
  }
  std::printf("batch %d: %d counterexamples found and replayed\n", GetParam(), refuted);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BmcLtlHarnessTest, ::testing::ValuesIn(harness_batches(0, 3)));

}  // namespace
