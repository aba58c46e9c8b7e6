// LTL bounded model checking through both engines on a small counter:
// the lines of bounds without counterexample, loops that are not allowed,
// a counterexample that stops the bounds, properties already decided and
// properties that are not LTL.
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
