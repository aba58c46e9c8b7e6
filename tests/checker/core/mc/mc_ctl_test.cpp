// CTL and COMPUTE verifiers on small models: the verdict lines, bounded
// operators with empty and degenerate ranges, path lengths, and the
// counterexamples the witness explanation gives.
#include "mc_fixture.h"

namespace {

// A counter 0..3 that wraps, with a flag raised at 2.
const char* kCounter =
    "MODULE main\n"
    "VAR c : 0..3; flag : boolean;\n"
    "ASSIGN init(c) := 0; next(c) := (c + 1) mod 4;\n"
    "  init(flag) := FALSE; next(flag) := next(c) = 2;\n"
    "CTLSPEC EBF 0..0 c = 0\n"
    "CTLSPEC AG c < 3\n"
    "CTLSPEC EF c = 2\n"
    "CTLSPEC AG (c = 1 -> AX flag)\n"
    "CTLSPEC EBF 2..2 flag\n"
    "CTLSPEC ABG 0..1 c < 2\n"
    "COMPUTE MIN[ c = 0, c = 0 ]\n"
    "COMPUTE MIN[ c = 0, c = 3 ]\n"
    "COMPUTE MIN[ c = 0, c = 4 ]\n"
    "COMPUTE MAX[ c = 5, c = 1 ]\n"
    "COMPUTE MAX[ c = 0, c = 2 ]\n";

class McCtlTest : public McTest {};

TEST_F(McCtlTest, BoundedOperatorsOverEmptyAndSingleRanges) {
  ASSERT_TRUE(load(kCounter)) << problems;
  // Indexes follow the order of the CTLSPEC lines in kCounter: p[0] is EBF 0..0 c = 0, p[4] is EBF
  // 2..2 flag and p[5] is ABG 0..1 c < 2. A property inserted before them shifts these numbers.
  std::vector<node_ptr> p = ctl_props();
  // The flattener refuses such ranges in a model: the formulas are built.
  auto bounded = [&](int kind, int m, int n) { return op(kind, qualified("flag"), op(TWODOTS, num(m), num(n))); };
  // No step lies in 3..2, so "at some step" has no witness while "at every step" holds vacuously.
  // eval() returns a referenced diagram, so r is freed before each reuse; otherwise the reference
  // check in release_machine() fails the test.
  bdd_handle r = eval(bounded(EBF, 3, 2));
  EXPECT_TRUE(bdd_is_false(dd, r)) << "EBF 3..2 is FALSE";
  bdd_free(dd, r);
  r = eval(bounded(EBG, 3, 2));
  EXPECT_TRUE(bdd_is_true(dd, r)) << "EBG 3..2 is TRUE";
  bdd_free(dd, r);
  r = eval(bounded(EBF, -1, 2));
  EXPECT_TRUE(bdd_is_false(dd, r)) << "a negative lower bound gives FALSE";
  bdd_free(dd, r);
  r = eval(bounded(EBG, -1, 2));
  EXPECT_TRUE(bdd_is_true(dd, r));
  bdd_free(dd, r);
  // The smallest non-empty range: flag is TRUE exactly when c = 2, so the states two steps
  // earlier, with c = 0, satisfy it.
  r = eval(bounded(EBF, 2, 2));
  EXPECT_FALSE(bdd_is_false(dd, r));
  bdd_free(dd, r);
  // EBF 0..0 p is p on the fair, reachable states.
  r = eval(p[0]);
  // car() takes the operand c = 0 out of the bounded formula, leaving the range behind.
  bdd_handle zero = BddEnc_expr_to_bdd(enc, car(p[0]), Nil);
  bdd_handle reach = BddFsm_get_reachable_states(fsm);
  bdd_handle fair = BddFsm_get_fair_states(fsm);
  bdd_handle expected = bdd_and(dd, zero, reach);
  bdd_and_accumulate(dd, &expected, fair);
  // Comparing handles is enough because a decision diagram is canonical: within one manager, equal
  // sets share one node.
  EXPECT_EQ(r, expected);
  for (bdd_handle b : {r, zero, reach, fair, expected}) bdd_free(dd, b);
  EXPECT_TRUE(holds_initially(p[4])) << "flag is raised two steps after c = 0";
  // Steps 0 and 1 from the initial state see c = 0 and c = 1, both below 2.
  EXPECT_TRUE(holds_initially(p[5]));
}

TEST_F(McCtlTest, VerdictLinesAndTheCounterexampleOfAViolatedAG) {
  ASSERT_TRUE(load(kCounter)) << problems;
  std::vector<node_ptr> p = ctl_props();
  // spec() also stores the formula in the fixture, where the print callback reads it, so this
  // record is checked before the next one is made.
  McSpec holds = spec(p[2]);
  Mc_check_ctl_spec_on(env, fsm, symbols, &holds);
  EXPECT_EQ(out_text(), "-- specification EF c = 2 is true\n");
  EXPECT_EQ(holds.status, 2);
  // Trace numbers start at 1, and 0 means no trace; trace_of() subtracts 1 to index the manager.
  EXPECT_EQ(holds.trace, 0);

  McSpec ag = spec(p[1]);
  Mc_check_ctl_spec_on(env, fsm, symbols, &ag);
  const std::string text = out_text();
  EXPECT_EQ(ag.status, 3);
  EXPECT_TRUE(has(text, "-- specification AG c < 3 is false\n-- as demonstrated by the following execution sequence\n"))
      << text;
  Trace_ptr t = trace_of(ag);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(Trace_get_desc(t), "CTL Counterexample");
  ASSERT_EQ(Trace_get_length(t), 3) << "0, 1, 2, 3: four states, three steps";
  EXPECT_EQ(Trace_step_get_value(t, Trace_last_iter(t), qualified("c")), num(3));
  EXPECT_EQ(Trace_step_get_value(t, Trace_first_iter(t), qualified("c")), num(0));
}

TEST_F(McCtlTest, AUniversalNextIsExplainedThroughItsExistentialDual) {
  // Here flag has no assignment, so it may be FALSE when c = 2 and the property fails, whereas
  // kCounter ties flag to c.
  ASSERT_TRUE(
      load("MODULE main\nVAR c : 0..3; flag : boolean;\n"
           "ASSIGN init(c) := 0; next(c) := (c + 1) mod 4;\n"
           "CTLSPEC AG (c = 1 -> AX flag)\n"))
      << problems;
  McSpec s = spec(ctl_props()[0]);
  Mc_check_ctl_spec_on(env, fsm, symbols, &s);
  out_text();
  EXPECT_EQ(s.status, 3);
  Trace_ptr t = trace_of(s);
  ASSERT_NE(t, nullptr);
  // To c = 1 and one step on to a state without flag.
  ASSERT_EQ(Trace_get_length(t), 2);
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 2), qualified("c")), num(1));
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 3), qualified("flag")), F());
}

TEST_F(McCtlTest, AnExistentialPropertyFalseInTheInitialStateGetsOneState) {
  // b stays FALSE for ever, so no finite path can show the failure beyond the initial state
  // itself: one state, zero steps.
  ASSERT_TRUE(load("MODULE main\nVAR b : boolean;\nASSIGN init(b) := FALSE; next(b) := b;\nCTLSPEC EF b\n"))
      << problems;
  McSpec s = spec(ctl_props()[0]);
  Mc_check_ctl_spec_on(env, fsm, symbols, &s);
  out_text();
  EXPECT_EQ(s.status, 3);
  Trace_ptr t = trace_of(s);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Trace_get_length(t), 0);
}

TEST_F(McCtlTest, CounterexamplesOffPrintsTheVerdictOnly) {
  ASSERT_TRUE(load(kCounter)) << problems;
  unset_counter_examples(opts);
  McSpec s = spec(ctl_props()[1]);
  Mc_check_ctl_spec_on(env, fsm, symbols, &s);
  EXPECT_EQ(out_text(), "-- specification AG c < 3 is false\n");
  EXPECT_EQ(s.trace, 0);
  // The manager is checked too, since a zero in the record alone would not show that no trace was
  // registered.
  EXPECT_EQ(TraceMgr_get_size(traces()), 0);
}

TEST_F(McCtlTest, ComputeResultsAndTheirWarnings) {
  ASSERT_TRUE(load(kCounter)) << problems;
  // COMPUTE properties form their own list, so index 0 is the first COMPUTE line, not a CTLSPEC.
  std::vector<node_ptr> p = compute_props();
  struct Case {
    int index;
    const char* line;
    int number;
  };
  // From c = 0 the counter needs three steps to reach 3. The value 4 is outside 0..3 and never
  // reached, giving infinity and -1; c = 5 leaves no start state, giving undefined and -3.
  const Case cases[] = {
      {0, "-- the result of MIN [ c = 0 , c = 0 ] is 0\n", 0},
      {1, "-- the result of MIN [ c = 0 , c = 3 ] is 3\n", 3},
      {2, "-- the result of MIN [ c = 0 , c = 4 ] is infinity\n", -1},
      {3, "-- the result of MAX [ c = 5 , c = 1 ] is undefined\n", -3},
      {4, "-- the result of MAX [ c = 0 , c = 2 ] is 2\n", 2},
  };
  for (const Case& c : cases) {
    McSpec s = spec(p[c.index]);
    Mc_check_compute_on(env, fsm, &s);
    EXPECT_EQ(out_text(), c.line);
    EXPECT_EQ(s.status, 4);
    EXPECT_EQ(s.number, c.number) << c.line;
  }
  // Read once after the loop, as the warning comes from the case whose start set, c = 5, is empty.
  EXPECT_TRUE(has(err_text(), "Warning: in COMPUTE initial state is empty\n"));
}

}  // namespace
