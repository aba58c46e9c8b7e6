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
