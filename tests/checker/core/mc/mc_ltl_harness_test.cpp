// The LTL checker against the explicit checker on random models: every
// violation the explicit checker finds on a lasso is found (backward and
// forward Emerson-Lei, and feasible/witness when the model has compassion),
// and every counterexample is a fair lasso of the model on which the
// formula fails; the same with the tableau's variables placed beside the
// model's.
#include "checker/core/fsm/bdd/bdd.h"
#include "checker/core/mc/ltlCheck.h"
#include "harness_fixture.h"
#include "kit/Owned.h"

namespace {

class LtlHarnessTest : public HarnessTest {
 protected:
  // Whether the trace is a fair lasso of m from an initial state on which
  // f fails.
  testing::AssertionResult replays(const harness::Model& m, const harness::FormulaPtr& f, Trace_ptr t) {
    std::vector<int> states = states_of(m, t);
    if (!is_execution(m, states)) return testing::AssertionFailure() << "not an execution";
    int loop = -1;
    int k = 0;
    for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++k) {
      if (Trace_step_is_loopback(t, step) && loop < 0) loop = k;
    }
    if (loop < 0 || states.size() < 2) return testing::AssertionFailure() << "no loopback";
    if (states.back() != states[static_cast<size_t>(loop)]) {
      return testing::AssertionFailure() << "the last state is not the loop start";
    }
    std::vector<int> prefix(states.begin(), states.begin() + loop);
    std::vector<int> cycle(states.begin() + loop, states.end() - 1);
    if (!m.loop_is_fair(cycle)) return testing::AssertionFailure() << "the loop is not fair";
    if (m.ltl_on_lasso(f, prefix, cycle)) return testing::AssertionFailure() << "the formula holds on the lasso";
    return testing::AssertionSuccess();
  }
};

TEST_P(LtlHarnessTest, ViolationsAgreeWithTheExplicitChecker) {
  int agreed = 0;
  int violated = 0;
  const int batch = models_per_batch();
  for (int k = 0; k < batch; ++k) {
    if (k > 0) restart();
    const unsigned seed = 7000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(k);
    harness::Model m(seed);
    m.generate();
    std::vector<harness::FormulaPtr> ltl = {m.ltl(2), m.ltl(3), m.ltl(3)};
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    std::vector<node_ptr> props = ltl_props();
    ASSERT_EQ(props.size(), ltl.size());
    for (size_t i = 0; i < ltl.size(); ++i) {
      SCOPED_TRACE(harness::text_of(ltl[i]));
      const bool found = m.ltl_violation_found(ltl[i], 4, 3000);
      reset_oreg_justice_emptiness_bdd_algorithm(opts);
      McSpec bwd = spec(props[i], "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bwd); }));
      if (found) {
        EXPECT_EQ(bwd.status, 3) << "the explicit checker found a violating lasso";
      }
      if (bwd.status == 3) {
        ++violated;
        Trace_ptr t = trace_of(bwd);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(replays(m, ltl[i], t));
      }
      // The tableau's variables moved next to the model's: the same verdict,
      // and a counterexample that replays.
      McSpec placed = spec(props[i], "LTL");
      ASSERT_TRUE(guarded([&] {
        teld::Owned<Ltl_StructCheckLtlSpec_destroy> check(Ltl_StructCheckLtlSpec_create_on(env, fsm, sexp, &placed));
        Ltl_StructCheckLtlSpec_set_place_tableau(check.get(), true);
        Ltl_StructCheckLtlSpec_build(check.get(), false);
        Ltl_StructCheckLtlSpec_check(check.get());
        if (placed.status == 3) Ltl_StructCheckLtlSpec_explain(check.get(), SexpFsm_get_symbols_list(sexp));
      }));
      EXPECT_EQ(placed.status, bwd.status) << "with the tableau placed";
      if (placed.status == 3) {
        Trace_ptr t = trace_of(placed);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(replays(m, ltl[i], t)) << "with the tableau placed";
      }
      // Forward Emerson-Lei (verdict only) when there is no compassion.
      if (m.compassion.empty()) {
        set_oreg_justice_emptiness_bdd_algorithm(opts, BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD);
        McSpec fwd = spec(props[i], "LTL");
        ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &fwd); }));
        EXPECT_EQ(fwd.status, bwd.status) << "forward and backward Emerson-Lei";
        agreed += fwd.status == bwd.status ? 1 : 0;
        reset_oreg_justice_emptiness_bdd_algorithm(opts);
      }
      agreed += (!found || bwd.status == 3) ? 1 : 0;
      out_text();
      err_text();
    }
  }
  std::printf("batch %d: %d LTL verdicts agree over %d models, %d lasso counterexamples replayed\n", GetParam(), agreed,
              batch, violated);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LtlHarnessTest, ::testing::ValuesIn(harness_batches(0, 20)));

}  // namespace
