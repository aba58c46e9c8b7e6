// The check of a formula on a trace on small fixed models: the times of
// state and input values, values left free, the refusal of a property
// over symbols the trace lacks, the loopbacks that close no lasso and the
// verdict lines.
#include "ltlmc_fixture.h"

namespace {

class LtlmcFixedTest : public LtlmcTest {
 protected:
  // The model of x (boolean), c (0..3) and the input i, its properties
  // flattened in source order.
  std::vector<node_ptr> model(const std::string& specs) {
    const std::string text = "MODULE main\nVAR x : boolean; c : 0..3;\nIVAR i : boolean;\n" + specs;
    EXPECT_TRUE(load(text)) << problems;
    return ltl_props();
  }
  // A trace of the given steps: each a list of (name, value) pairs.
  Trace_ptr trace(const std::vector<std::vector<std::pair<const char*, node_ptr>>>& steps) {
    Trace_ptr t = Trace_create(st, "fixed", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    traces_made.push_back(t);
    TraceIter step = Trace_first_iter(t);
    for (size_t s = 0; s < steps.size(); ++s) {
      if (s > 0) step = Trace_append_step(t);
      for (const auto& [name, value] : steps[s]) EXPECT_TRUE(Trace_step_put_value(t, step, qualified(name), value));
    }
    return t;
  }
};

TEST_F(LtlmcFixedTest, InputsOfAStepDriveTheTransitionIntoIt) {
  // i at step 2 is the input at time 0: "i" reads it, X i the one of step 3.
  std::vector<node_ptr> f = model("LTLSPEC i\nLTLSPEC X i\nLTLSPEC x & X !x\n");
  ASSERT_EQ(f.size(), 3u);
  Trace_ptr t = trace({{{"x", T()}, {"c", num(0)}, {"i", F()}},
                       {{"x", F()}, {"c", num(1)}, {"i", T()}},
                       {{"x", T()}, {"c", num(0)}, {"i", F()}}});
  for (const bool smt : {false, true}) {
    SCOPED_TRACE(smt ? "SMT" : "SAT");
    // Step 3 equals step 1: the loop goes back to time 0.
    EXPECT_EQ(check(ltl_property(f[0]), t, 0, smt), 0) << err_text();
    EXPECT_EQ(check(ltl_property(f[1]), t, 0, smt), 1) << err_text();
    EXPECT_EQ(check(ltl_property(f[2]), t, 0, smt), 0) << err_text();
  }
}

TEST_F(LtlmcFixedTest, AVariableWithoutAValueIsFree) {
  std::vector<node_ptr> f = model("LTLSPEC c = 2\nLTLSPEC c = 2 & c = 3\nLTLSPEC G x\n");
  Trace_ptr t = trace({{{"x", T()}}, {{"x", T()}, {"c", num(1)}}});
  for (const bool smt : {false, true}) {
    SCOPED_TRACE(smt ? "SMT" : "SAT");
    EXPECT_EQ(check(ltl_property(f[0]), t, Bmc_Utils_GetNoLoopback(), smt), 0) << err_text();
    EXPECT_EQ(check(ltl_property(f[1]), t, Bmc_Utils_GetNoLoopback(), smt), 1) << err_text();
    // Without a loop nothing is known after the last step.
    EXPECT_EQ(check(ltl_property(f[2]), t, Bmc_Utils_GetNoLoopback(), smt), 1) << err_text();
  }
}

TEST_F(LtlmcFixedTest, APropertyOverSymbolsTheTraceLacksIsRefused) {
  std::vector<node_ptr> f = model("LTLSPEC G x\n");
  NodeList_ptr none = NodeList_create();
  Trace_ptr t = Trace_create(st, "fixed", TRACE_TYPE_CNTEXAMPLE, none, false);
  NodeList_destroy(none);
  traces_made.push_back(t);
  for (const bool smt : {false, true}) {
    EXPECT_EQ(Ltlmc_check_ltlspec_on_trace(env, ltl_property(f[0]), t, Bmc_Utils_GetNoLoopback(), smt), -1);
    EXPECT_EQ(
        err_text(),
        "ltlmc_create_filtered_trace: the language of the property is not a subset of the language of the trace\n");
    EXPECT_EQ(out_text(), "");
  }
}

TEST_F(LtlmcFixedTest, LoopbacksThatCloseNoLassoAreRefused) {
  std::vector<node_ptr> f = model("LTLSPEC G x\n");
  Trace_ptr t = trace({{{"x", T()}, {"c", num(0)}}, {{"x", T()}, {"c", num(0)}}});
  for (const int loop : {1, 2, -1}) EXPECT_EQ(check(ltl_property(f[0]), t, loop, false), -1);
}

TEST_F(LtlmcFixedTest, TheEntryPointPrintsTheVerdict) {
  std::vector<node_ptr> f = model("LTLSPEC G x\nLTLSPEC F c = 1\n");
  Trace_ptr t = trace({{{"x", T()}, {"c", num(0)}}, {{"x", T()}, {"c", num(0)}}});
  Trace_register(t, 7);
  EXPECT_EQ(Ltlmc_check_ltlspec_on_trace(env, ltl_property(f[0]), t, 0, true), 0);
  EXPECT_EQ(Ltlmc_check_ltlspec_on_trace(env, ltl_property(f[1]), t, 0, false), 1);
  EXPECT_EQ(out_text(),
            "The property  G x is satisfied on trace \"7\".\n"
            "The property  F c = 1 is not satisfied on trace \"7\".\n");
  Trace_unregister(t);
}

}  // namespace

namespace {

TEST_F(LtlmcFixedTest, TheTemporalNextOfATermReadsTheNextStep) {
  model("");
  node_ptr c = qualified("c");
  // X c = c, as the frame conditions of callers come: c keeps its value.
  node_ptr keeps = op(EQUAL, op(OP_NEXT, c), c);
  Trace_ptr same = trace({{{"x", T()}, {"c", num(2)}}, {{"x", T()}, {"c", num(2)}}});
  Trace_ptr moves = trace({{{"x", T()}, {"c", num(1)}}, {{"x", T()}, {"c", num(2)}}, {{"x", T()}, {"c", num(1)}}});
  for (const bool smt : {false, true}) {
    SCOPED_TRACE(smt ? "SMT" : "SAT");
    EXPECT_EQ(check(ltl_property(op(OP_GLOBAL, keeps)), same, 0, smt), 0) << err_text();
    EXPECT_EQ(check(ltl_property(op(OP_GLOBAL, keeps)), moves, 0, smt), 1) << err_text();
    EXPECT_EQ(check(ltl_property(op(OP_NEXT, op(NOT, keeps))), moves, 0, smt), 0) << err_text();
  }
}

}  // namespace

namespace {

// The evaluation of a lasso against the solver on the same problem: where
// it decides, the same verdict; where a value it needs is missing, the
// loop's states differ, or the formula reads inputs or the past, no
// verdict, and the check is the solver's.
TEST_F(LtlmcFixedTest, TheEvaluationDecidesExactlyWhatTheSolverDecides) {
  const std::string text =
      "MODULE main\nVAR x : boolean; c : 0..3;\nIVAR i : boolean;\nFROZENVAR p : boolean;\n"
      "DEFINE d := x & c = 1;\n"
      "LTLSPEC G (d -> F !x)\nLTLSPEC G F (c = 2 | p)\nLTLSPEC X X (c < 2 & !d)\nLTLSPEC F (x U c = 3)\n"
      "LTLSPEC G (x -> X i)\nLTLSPEC G (x -> O !x)\nLTLSPEC G F x\n";
  ASSERT_TRUE(load(text)) << problems;
  const std::vector<node_ptr> f = ltl_props();
  ASSERT_EQ(f.size(), 7u);
  auto step = [&](bool x, int c, bool i, bool p) {
    return std::vector<std::pair<const char*, node_ptr>>{
        {"x", x ? T() : F()}, {"c", num(c)}, {"i", i ? T() : F()}, {"p", p ? T() : F()}};
  };
  // A lasso of three states looping back to the second one (time 1).
  const std::vector<std::vector<std::pair<const char*, node_ptr>>> full = {
      step(true, 1, false, false), step(false, 2, true, false), step(true, 3, false, false),
      step(false, 2, true, false)};
  std::vector<std::vector<std::pair<const char*, node_ptr>>> gap = full;
  gap[2].erase(gap[2].begin() + 1);  // c has no value at time 2
  std::vector<std::vector<std::pair<const char*, node_ptr>>> open = full;
  open[3][1].second = num(0);  // the last state is not the one at the loopback
  struct Case {
    const char* name;
    const std::vector<std::vector<std::pair<const char*, node_ptr>>>* steps;
    size_t formula;
    int verdict;  // the solver's: 0 satisfied, 1 not
    bool evaluated;
  };
  const Case cases[] = {
      {"a define under G and F", &full, 0, 0, true},
      {"G F over a frozen variable", &full, 1, 0, true},
      {"next steps around the loop", &full, 2, 1, true},
      {"an until inside F", &full, 3, 0, true},
      {"a formula over an input", &full, 4, 1, false},
      {"a formula over the past", &full, 5, 1, false},
      {"a value the formula reads is missing", &gap, 3, 0, false},
      {"a value the formula does not read is missing", &gap, 6, 0, true},
      {"the loop's states differ", &open, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trace_ptr t = trace(*c.steps);
    const int solved = check(ltl_property(f[c.formula]), t, 1, false, LtlmcWay::Solver);
    ASSERT_EQ(solved, c.verdict) << err_text();
    const int evaluated = check(ltl_property(f[c.formula]), t, 1, false, LtlmcWay::Evaluation);
    EXPECT_EQ(evaluated, c.evaluated ? solved : -1);
    EXPECT_EQ(check(ltl_property(f[c.formula]), t, 1, false), solved);
  }
}

}  // namespace
