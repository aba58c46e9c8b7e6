// AG-only checking: the AG-only test, shortest counterexamples read off
// the reachability layers, and the formulas the check cannot decide.
#include "mc_fixture.h"

namespace {

// A counter 0..4 that stops at 4; q fails at 3.
const char* kSteps =
    "MODULE main\n"
    "VAR c : 0..4;\n"
    "ASSIGN init(c) := 0; next(c) := c < 4 ? c + 1 : 4;\n"
    "DEFINE p := c > 0; q := c != 3;\n"
    "CTLSPEC AG (p -> q)\n"
    "CTLSPEC AG p & AG q\n"
    "CTLSPEC AG c < 5\n"
    "CTLSPEC AG p\n"
    "CTLSPEC c = 0\n"
    "CTLSPEC AG c < 5 & c = 1\n";

class McAgOnlyTest : public McTest {};

TEST_F(McAgOnlyTest, TheAgOnlyTest) {
  ASSERT_TRUE(load(kSteps)) << problems;
  std::vector<node_ptr> p = ctl_props();
  EXPECT_TRUE(is_AG_only_formula(env, p[0]));
  EXPECT_FALSE(is_AG_only_formula(env, p[1])) << "two AG";
  EXPECT_TRUE(is_AG_only_formula(env, p[4])) << "no temporal operator at all";
  EXPECT_FALSE(is_AG_only_formula(env, op(EF, p[4])));
  EXPECT_FALSE(is_AG_only_formula(env, op(AG, op(EX, p[4]))));
}

TEST_F(McAgOnlyTest, AViolationAtDistanceThreeGivesFourStates) {
  ASSERT_TRUE(load(kSteps)) << problems;
  McSpec s = spec(ctl_props()[0]);
  ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &s); }));
  const std::string text = out_text();
  EXPECT_TRUE(
      has(text, "-- specification AG (p -> q) is false\n-- as demonstrated by the following execution sequence\n"))
      << text;
  EXPECT_EQ(s.status, 3);
  Trace_ptr t = trace_of(s);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(Trace_get_desc(t), "AG Only counterexample");
  ASSERT_EQ(Trace_get_length(t), 3) << "four states";
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, i), qualified("c")), num(i - 1));
}

TEST_F(McAgOnlyTest, AViolationInTheInitialStateGivesOneState) {
  ASSERT_TRUE(load(kSteps)) << problems;
  McSpec s = spec(ctl_props()[3]);
  ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &s); }));
  out_text();
  Trace_ptr t = trace_of(s);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Trace_get_length(t), 0);
}

TEST_F(McAgOnlyTest, TwoAgGetTheWarningAndNoVerdict) {
  ASSERT_TRUE(load(kSteps)) << problems;
  McSpec s = spec(ctl_props()[1]);
  s.status = 1;
  ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &s); }));
  EXPECT_EQ(out_text(), "");
  EXPECT_EQ(err_text(),
            "\n********   WARNING   ********\nThe specification (AG p & AG q) \nis not an AG-only formula: "
            "Skipped\n******** END WARNING ********\n");
  EXPECT_FALSE(s.checked);
  EXPECT_EQ(s.status, 1);
}

// A formula that passes the AG-only test but whose top level is neither a
// conjunction of AG formulas nor AG gets the CTL verdict, not a blind
// "is false".
TEST_F(McAgOnlyTest, UndecidableTopLevelsGetTheCtlVerdict) {
  ASSERT_TRUE(load(kSteps)) << problems;
  McSpec prop = spec(ctl_props()[4]);
  ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &prop); }));
  EXPECT_EQ(out_text(), "-- specification c = 0 is true\n");
  EXPECT_EQ(prop.status, 2);
  McSpec mixed = spec(ctl_props()[5]);
  ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &mixed); }));
  EXPECT_TRUE(has(out_text(), "is false\n"));
  EXPECT_EQ(mixed.status, 3);
  ASSERT_NE(trace_of(mixed), nullptr) << "the CTL verifier's counterexample";
}

TEST_F(McAgOnlyTest, AHoldingInvariantAndCounterexamplesOff) {
  ASSERT_TRUE(load(kSteps)) << problems;
  McSpec s = spec(ctl_props()[2]);
  ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &s); }));
  EXPECT_EQ(out_text(), "-- specification AG c < 5 is true\n");
  unset_counter_examples(opts);
  McSpec v = spec(ctl_props()[0]);
  ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &v); }));
  EXPECT_EQ(out_text(), "-- specification AG (p -> q) is false\n");
  EXPECT_EQ(v.trace, 0);
}

// The input of each step is one that leads from the chosen predecessor,
// not just from some state of its layer.
TEST_F(McAgOnlyTest, EachInputLeadsFromItsOwnPredecessor) {
  // Both initial states reach the bad state, by opposite inputs; in one of
  // the two models the first input of the layer is the wrong one for the
  // first state of the layer.
  for (bool zero_needs_i : {true, false}) {
    if (!zero_needs_i) restart();
    const std::string guard = zero_needs_i ? "(x = 0 & i) | (x = 1 & !i)" : "(x = 0 & !i) | (x = 1 & i)";
    ASSERT_TRUE(load("MODULE main\nVAR x : 0..2;\nIVAR i : boolean;\nINIT x != 2\nTRANS next(x) = (" + guard +
                     " ? 2 : x)\nCTLSPEC AG x != 2\n"))
        << problems;
    McSpec s = spec(ctl_props()[0]);
    ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &s); }));
    out_text();
    Trace_ptr t = trace_of(s);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(Trace_get_length(t), 1);
    node_ptr x = Trace_step_get_value(t, Trace_first_iter(t), qualified("x"));
    node_ptr i = Trace_step_get_value(t, Trace_last_iter(t), qualified("i"));
    EXPECT_EQ(i, (x == num(0)) == zero_needs_i ? T() : F()) << guard;
  }
}

// Through the property verifier: AG-only search with forward search.
TEST_F(McAgOnlyTest, PropVerifyTakesTheAgOnlyRoute) {
  ASSERT_TRUE(load(kSteps)) << problems;
  set_ag_only(opts);
  set_forward_search(opts);
  Prop_ptr p = property(ctl_props()[0], Prop_Ctl);
  ASSERT_TRUE(guarded([&] { Prop_verify(p); }));
  const std::string text = out_text();
  EXPECT_TRUE(has(text, "-- specification AG (p -> q) is false\n")) << text;
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_GT(Prop_get_trace(p), 0);
  EXPECT_STREQ(Trace_get_desc(TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1)), "AG Only counterexample");
}

}  // namespace

namespace {

class McPslTest : public McTest {};

// Without a built model the PSL entry point only says how to build it.
TEST_F(McPslTest, APslPropertyWaitsForTheModel) {
  ASSERT_TRUE(load("MODULE main\nVAR b : boolean;\nCTLSPEC AG b\n")) << problems;
  Prop_ptr p = property(ctl_props()[0], Prop_Ctl);
  EXPECT_EQ(Mc_check_psl_property(env, p), 1);
  EXPECT_EQ(err_text(),
            "The current partition method Threshold has not yet be computed.\n"
            "Use \t \"build_model -f -m Threshold\"\nto build the transition relation.\n");
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
}

}  // namespace
