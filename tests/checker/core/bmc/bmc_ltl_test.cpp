// LTL bounded model checking through both engines on a small counter:
// the lines of bounds without counterexample, loops that are not allowed,
// a counterexample that stops the bounds, properties already decided and
// properties that are not LTL.
#include <string>
#include <vector>

#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/trace/exec_fixture.h"

namespace {

class BmcLtlTest : public ExecTest {
 protected:
  // x counts up when i holds; x = 2 needs two steps.
  static constexpr const char* kCounter =
      "MODULE main\nVAR x : 0..3;\nIVAR i : boolean;\n"
      "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
      "LTLSPEC G x <= 3\nLTLSPEC G !(x = 2)\nCTLSPEC AG x <= 3\n";
  void SetUp() override {
    ExecTest::SetUp();
    ASSERT_TRUE(setup(kCounter)) << problems;
    set_counter_examples(opts);
  }
  Prop_ptr ltl(int n) { return property(ltl_props()[static_cast<size_t>(n)], Prop_Ltl); }
  // Runs one engine; the output text.
  std::string run(bool incremental, Prop_ptr p, int k, int l, int* result = nullptr) {
    int r = -1;
    EXPECT_TRUE(guarded([&] {
      r = incremental ? Bmc_GenSolveLtlInc(env, p, k, l, true) : Bmc_GenSolveLtl(env, p, k, l, true, true, 0, "");
    }));
    if (result != nullptr) *result = r;
    return out_text();
  }
};

TEST_F(BmcLtlTest, BoundsWithoutCounterexampleAndTheirLoops) {
  for (bool inc : {false, true}) {
    SCOPED_TRACE(inc ? "incremental" : "non-incremental");
    int r = -1;
    Prop_ptr p = ltl(0);
    EXPECT_EQ(run(inc, p, 3, Bmc_Utils_GetAllLoopbacks(), &r),
              "-- no counterexample found with bound 0\n-- no counterexample found with bound 1\n"
              "-- no counterexample found with bound 2\n-- no counterexample found with bound 3\n");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(run(inc, ltl(0), 1, -1), "-- no counterexample found with bound 1 and loop at -1\n");
    EXPECT_NE(err_text().find("Warning: problem with bound 0 and loopback -1 is not allowed: skipped"),
              std::string::npos);
    EXPECT_EQ(run(inc, ltl(0), 0, Bmc_Utils_GetNoLoopback()), "-- no counterexample found with bound 0 and no loop\n");
    EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);  // BMC proves nothing
  }
}

TEST_F(BmcLtlTest, CounterexampleStopsTheBounds) {
  for (bool inc : {false, true}) {
    SCOPED_TRACE(inc ? "incremental" : "non-incremental");
    Prop_ptr p = ltl(1);
    const std::string out = run(inc, p, 5, Bmc_Utils_GetAllLoopbacks());
    EXPECT_EQ(out.find("-- no counterexample found with bound 2"), std::string::npos) << out;
    EXPECT_NE(out.find("-- no counterexample found with bound 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  is false\n"), std::string::npos) << out;
    EXPECT_NE(out.find("BMC Counterexample"), std::string::npos) << out;
    EXPECT_EQ(Prop_get_status(p), Prop_False);
    Trace_ptr t = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
    EXPECT_EQ(Trace_get_length(t), 2);
    EXPECT_EQ(Trace_execute_trace(env, t, complete("bdd")), 0);
    out_text();
    // Decided: nothing more happens.
    EXPECT_EQ(run(inc, p, 5, Bmc_Utils_GetAllLoopbacks()), "");
  }
}

TEST_F(BmcLtlTest, OnlyLtlPropertiesAndTheTestTableau) {
  Prop_ptr ctl = property(ctl_props()[0], Prop_Ctl);
  EXPECT_EQ(Bmc_Gen_check_psl_property(env, ctl, false, true, false, 3, 0), 1);
  EXPECT_NE(err_text().find("BMC can be used only with Psl/ltl properties.\n"), std::string::npos);
  EXPECT_EQ(out_text(), "");
  // The entry takes an LTL property, incrementally or not, and decides it.
  for (bool inc : {true, false}) {
    Prop_ptr p = ltl(1);
    EXPECT_EQ(Bmc_Gen_check_psl_property(env, p, false, inc, false, 5, Bmc_Utils_GetAllLoopbacks()), 0) << inc;
    EXPECT_EQ(Prop_get_status(p), Prop_False) << inc;
    EXPECT_EQ(err_text().find("can be used only"), std::string::npos);
  }
}

}  // namespace

// The rewriting gives each input read under a temporal operator a delayed
// monitor; a lasso over inputs is found at the length of its run, as one
// over a state variable: F !i loops through the four counts, F (i & x = 0)
// and G F !(Y i) loop at x = 0 with i false, G F i -> G F x = 3 holds.
class BmcLtlLassoTest : public ExecTest {
 protected:
  void lasso_bounds(const char* decl) {
    const std::string model = std::string("MODULE main\nVAR x : 0..3;\n") + decl +
                              "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
                              "LTLSPEC F !i\nLTLSPEC F (i & x = 0)\nLTLSPEC F G Y i\nLTLSPEC G F i -> G F x = 3\n";
    ASSERT_TRUE(setup(model.c_str())) << problems;
    set_counter_examples(opts);
    const std::vector<int> first = {4, 1, 1, -1};
    for (size_t j = 0; j < first.size(); ++j) {
      SCOPED_TRACE(j);
      for (const bool incremental : {false, true}) {
        SCOPED_TRACE(incremental ? "incremental" : "one problem per bound");
        Prop_ptr p = property(ltl_props()[j], Prop_Ltl);
        EXPECT_TRUE(guarded([&] {
          if (incremental) {
            Bmc_GenSolveLtlInc(env, p, 5, Bmc_Utils_GetAllLoopbacks(), true);
          } else {
            Bmc_GenSolveLtl(env, p, 5, Bmc_Utils_GetAllLoopbacks(), true, true, 0, "");
          }
        }));
        const std::string out = out_text();
        if (first[j] < 0) {
          EXPECT_EQ(Prop_get_status(p), Prop_Unchecked) << out;
          EXPECT_NE(out.find("-- no counterexample found with bound 5\n"), std::string::npos) << out;
          continue;
        }
        const std::string at = "-- no counterexample found with bound " + std::to_string(first[j]) + "\n";
        EXPECT_EQ(out.find(at), std::string::npos) << out;
        ASSERT_EQ(Prop_get_status(p), Prop_False) << out;
        Trace_ptr t = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
        EXPECT_EQ(Trace_get_length(t), first[j]);
        EXPECT_TRUE(Trace_has_loopback(t));
        EXPECT_EQ(Trace_execute_trace(env, t, complete("sat")), 0);
        out_text();
      }
    }
  }
};

TEST_F(BmcLtlLassoTest, ALassoOverInputsTakesTheStepsOfItsRun) { lasso_bounds("IVAR i : boolean;\n"); }

// The same lassos with i a state variable, which the loops make equal.
TEST_F(BmcLtlLassoTest, ALassoOverAStateVariableTakesTheSameSteps) { lasso_bounds("VAR i : boolean;\n"); }
