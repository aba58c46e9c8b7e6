// The CTL, AG-only and COMPUTE verifiers against the explicit checker on
// random models: the same verdicts and numbers, and every counterexample
// an execution of the model (for AG-only, a shortest one ending in a bad
// state).
#include "harness_fixture.h"

namespace {

// Runs three BDD verifiers on seeded random models and compares their answers with an
// explicit-state checker working on the same model object. Each round generates a model, writes it
// out as text with its specifications, loads that text into the fixture's environment and verifies
// the properties one by one. A reported violation must also come with a trace that replays as an
// execution of the model.
class CtlHarnessTest : public HarnessTest {};

TEST_P(CtlHarnessTest, VerdictsAgreeWithTheExplicitChecker) {
  int agreed = 0;
  int violated = 0;
  const int batch = models_per_batch();
  for (int k = 0; k < batch; ++k) {
    if (k > 0) restart();
    // Batch 3, model 5 gets seed 3005; batches share no seeds while a batch has at most 1000
    // models.
    const unsigned seed = 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(k);
    harness::Model m(seed);
    m.generate();
    std::vector<harness::FormulaPtr> ctl = {m.ctl(2), m.ctl(3), m.ctl(3)};
    harness::FormulaPtr inv = m.invariant();
    harness::FormulaPtr num = m.compute();
    std::vector<std::string> sections;
    for (const auto& f : ctl) sections.push_back("CTLSPEC " + harness::text_of(f));
    // The invariant goes in after the three random formulas, so it is props[3] below.
    sections.push_back("CTLSPEC " + harness::text_of(inv));
    sections.push_back("COMPUTE " + harness::text_of(num));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    std::vector<node_ptr> props = ctl_props();
    ASSERT_EQ(props.size(), 4U);
    for (size_t i = 0; i < ctl.size(); ++i) {
      McSpec s = spec(props[i]);
      ASSERT_TRUE(guarded([&] { Mc_check_ctl_spec_on(env, fsm, symbols, &s); }));
      const bool expected = m.ctl_holds(ctl[i]);
      // Status 2 means the property holds, 3 that it is violated.
      EXPECT_EQ(s.status, expected ? 2 : 3) << harness::text_of(ctl[i]);
      if (s.status == 3) {
        ++violated;
        Trace_ptr t = trace_of(s);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(is_execution(m, states_of(m, t))) << "counterexample of " << harness::text_of(ctl[i]);
      }
      // Only a tally for the report; the expectations decide the test. A model adds at most five:
      // three CTL, one invariant, one COMPUTE.
      agreed += s.status == (expected ? 2 : 3) ? 1 : 0;
    }
    // The invariant through the AG-only verifier.
    McSpec s = spec(props[3]);
    ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &s); }));
    const harness::StateSet bad = m.complement(m.of(inv->a->atom));
    const bool holds = harness::Model::empty(bad);
    EXPECT_EQ(s.status, holds ? 2 : 3) << harness::text_of(inv);
    if (!holds) {
      ++violated;
      Trace_ptr t = trace_of(s);
      ASSERT_NE(t, nullptr);
      std::vector<int> path = states_of(m, t);
      EXPECT_TRUE(is_execution(m, path));
      ASSERT_FALSE(path.empty());
      // The sign is tested first, since a negative state number cast to size_t would index far
      // outside the set.
      EXPECT_TRUE(path.back() >= 0 && bad[static_cast<size_t>(path.back())]);
      // Shortest: no bad state is reachable in fewer steps.
      harness::StateSet layer = m.none();
      for (int i = 0; i < m.n_states; ++i) layer[static_cast<size_t>(i)] = m.initial(m.state_of(i));
      // layer holds the states reachable in exactly d steps. A path of three states checks
      // distances 0 and 1, leaving its own end at distance 2 out.
      for (size_t d = 0; d + 1 < path.size(); ++d) {
        EXPECT_TRUE(harness::Model::empty(harness::Model::meet(layer, bad))) << "distance " << d;
        layer = harness::Model::join(layer, m.post(layer));
      }
    }
    agreed += s.status == (holds ? 2 : 3) ? 1 : 0;
    std::vector<node_ptr> computes = compute_props();
    ASSERT_EQ(computes.size(), 1U);
    McSpec c = spec(computes[0]);
    ASSERT_TRUE(guarded([&] { Mc_check_compute_on(env, fsm, &c); }));
    const int v = m.compute_value(num);
    // The explicit checker's -2 corresponds to -3 here; any other value must match unchanged.
    EXPECT_EQ(c.number, v == -2 ? -3 : v) << harness::text_of(num);
    agreed += c.number == (v == -2 ? -3 : v) ? 1 : 0;
    out_text();
    err_text();
  }
  RecordProperty("agreed", agreed);
  std::printf("batch %d: %d verdicts agree over %d models, %d counterexamples replayed\n", GetParam(), agreed, batch,
              violated);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CtlHarnessTest, ::testing::ValuesIn(harness_batches(0, 20)));

}  // namespace
