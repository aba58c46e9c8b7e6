// Interpolation-based invariant checking on small models: McMillan's
// method and interpolation sequences through the entry point, their
// verdict lines, the bounds they run, the refused models, the cap of
// McMillan's widening, and the proofs checked as certificates by z3.
#include "extension/core/zoltrix/bmc/zoltBmcItp.h"
#include "smt/solver_process.h"
#include "zolt_bmc_driver_fixture.h"

namespace {

// x counts up to 5 and stays; 6, which no state reaches, goes to 7.
const char* const kItpCounter =
    "MODULE main\nVAR x : integer;\nINIT x = 0\nTRANS next(x) = (x < 5 ? x + 1 : (x = 6 ? 7 : x))\n";
// y counts up forever.
const char* const kItpUnbounded = "MODULE main\nVAR y : integer;\nINIT y = 0\nTRANS next(y) = y + 1\n";

class ZoltBmcItpTest : public ZoltBmcDriverTest {
 protected:
  // The lines of the text that begin with "--".
  static std::string verdict_lines(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (text.compare(start, 2, "--") == 0) out += text.substr(start, end - start) + "\n";
      start = end + 1;
    }
    return out;
  }
};

TEST_F(ZoltBmcItpTest, VerdictsAndLines) {
  load(kItpCounter);
  struct Case {
    int algorithm;
    const char* invariant;
    int k;
    Prop_Status status;
    int length;
    const char* lines;
  };
  const Case cases[] = {
      // McMillan proves the non-inductive x != 7 at once: its first
      // interpolant already excludes 6.
      {ZOLT_BMC_INVAR_ITP_MCMILLAN, "x != 7", 3, Prop_True, -1, "-- invariant x != 7 is true.\n"},
      {ZOLT_BMC_INVAR_ITP_MCMILLAN, "x < 3", 6, Prop_False, 3,
       "-- no counterexample or proof found for invariant x < 3 up to 0\n"
       "-- no counterexample or proof found for invariant x < 3 up to 1\n"
       "-- invariant x < 3 is false, a counter-example of size 3 exists\n"
       "-- as demonstrated by the following execution sequence\n"},
      // The sequence's interpolants follow the counter exactly: they close
      // once it settles.
      {ZOLT_BMC_INVAR_ITP_SEQUENCE, "x >= 0", 8, Prop_True, -1,
       "-- no counterexample or proof found for invariant x >= 0 up to 1\n"
       "-- no counterexample or proof found for invariant x >= 0 up to 2\n"
       "-- no counterexample or proof found for invariant x >= 0 up to 3\n"
       "-- no counterexample or proof found for invariant x >= 0 up to 4\n"
       "-- no counterexample or proof found for invariant x >= 0 up to 5\n"
       "-- invariant x >= 0 is true.\n"},
      {ZOLT_BMC_INVAR_ITP_SEQUENCE, "x < 3", 6, Prop_False, 3,
       "-- no counterexample or proof found for invariant x < 3 up to 1\n"
       "-- no counterexample or proof found for invariant x < 3 up to 2\n"
       "-- invariant x < 3 is false, a counter-example of size 3 exists\n"
       "-- as demonstrated by the following execution sequence\n"},
      // Maximum bound 0: the initial check alone, silent when it passes.
      {ZOLT_BMC_INVAR_ITP_SEQUENCE, "x < 3", 0, Prop_Unchecked, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.algorithm << " " << c.invariant);
    Run r = invar_check(invar(c.invariant), c.algorithm, c.k);
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.length, c.length);
    EXPECT_EQ(verdict_lines(r.out), c.lines);
    if (r.trace != nullptr) {
      EXPECT_STREQ(Trace_get_desc(r.trace), "ZOLT BMC Counterexample");
    }
  }
}

// A violation in an initial state comes at size 0 from both.
TEST_F(ZoltBmcItpTest, InitialViolation) {
  load(kItpUnbounded);
  for (int algorithm : {ZOLT_BMC_INVAR_ITP_SEQUENCE, ZOLT_BMC_INVAR_ITP_MCMILLAN}) {
    Run r = invar_check(invar("y > 0"), algorithm, 4);
    EXPECT_EQ(r.status, Prop_False);
    EXPECT_EQ(r.length, 0);
    EXPECT_NE(r.out.find("is false, a counter-example of size 0 exists\n"), std::string::npos) << r.out;
  }
}

// Over an unbounded counter the over-approximation finds spurious
// counterexamples: each bound is undecided, and maximum bound 3 runs the
// bounds 0, 1 and 2.
TEST_F(ZoltBmcItpTest, McMillanBoundsAndSpuriousCounterexamples) {
  load(kItpUnbounded);
  Run r = invar_check(invar("y != 10"), ZOLT_BMC_INVAR_ITP_MCMILLAN, 3);
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_EQ(verdict_lines(r.out),
            "-- no counterexample or proof found for invariant y != 10 up to 0\n"
            "-- no counterexample or proof found for invariant y != 10 up to 1\n"
            "-- no counterexample or proof found for invariant y != 10 up to 2\n");
  Run one = invar_check(invar("y != 10"), ZOLT_BMC_INVAR_ITP_MCMILLAN, 1);
  EXPECT_EQ(verdict_lines(one.out), "-- no counterexample or proof found for invariant y != 10 up to 0\n");
  // Without the show-trace option the property is left out.
  OptsHandler_register_bool_option(opts, ZOLT_BMC_SHOW_TRACE_OPTION, false, false);
  Run quiet = invar_check(invar("y != 10"), ZOLT_BMC_INVAR_ITP_MCMILLAN, 0);
  EXPECT_EQ(verdict_lines(quiet.out), "-- no counterexample or proof found up to 0\n");
  OptsHandler_unregister_option(opts, ZOLT_BMC_SHOW_TRACE_OPTION);
}

// The widening of one run stops at the cap: the bound is undecided, never
// a verdict, and the cap says so.
TEST_F(ZoltBmcItpTest, WideningCap) {
  load(kItpCounter);
  OptsHandler_register_int_option(opts, ZOLT_ITP_MAX_ITERATIONS_OPTION, 0, false);
  Run r = invar_check(invar("x != 7"), ZOLT_BMC_INVAR_ITP_MCMILLAN, 2);
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_EQ(verdict_lines(r.out),
            "-- no counterexample or proof found for invariant x != 7 up to 0\n"
            "-- no counterexample or proof found for invariant x != 7 up to 1\n");
  EXPECT_NE(r.err.find("Warning: interpolation reached 0 iterations at bound 1: no verdict at this bound"),
            std::string::npos)
      << r.err;
  OptsHandler_set_int_option_value(opts, ZOLT_ITP_MAX_ITERATIONS_OPTION, 1000);
  EXPECT_EQ(invar_check(invar("x != 7"), ZOLT_BMC_INVAR_ITP_MCMILLAN, 2).status, Prop_True);
  OptsHandler_unregister_option(opts, ZOLT_ITP_MAX_ITERATIONS_OPTION);
}

TEST_F(ZoltBmcItpTest, RefusedModelsAndDecidedProperties) {
  load("MODULE main\nVAR a : array integer of integer; x : integer;\nINIT x = 0\nTRANS next(x) = a[x]\n");
  for (int algorithm : {ZOLT_BMC_INVAR_ITP_SEQUENCE, ZOLT_BMC_INVAR_ITP_MCMILLAN}) {
    Prop_ptr p = invar("x >= 0");
    Run r = invar_check(p, algorithm, 3);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "FSM language is not compatible with expected types: found unexpected Arrays (AR)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, Prop_Unchecked);
  }
  restart();
  load("MODULE main\nVAR x : integer; r : real;\nINIT x = 0 & r = 0\nTRANS next(x) = x & next(r) = r\n");
  Run mixed = invar_check(invar("x >= 0"), ZOLT_BMC_INVAR_ITP_MCMILLAN, 3);
  EXPECT_EQ(mixed.result, 1);
  EXPECT_NE(mixed.err.find("found unexpected"), std::string::npos);
  restart();
  load(kItpCounter);
  for (int algorithm : {ZOLT_BMC_INVAR_ITP_SEQUENCE, ZOLT_BMC_INVAR_ITP_MCMILLAN}) {
    Prop_ptr p = invar("x < 3");
    Prop_set_status(p, Prop_True);
    Run r = invar_check(p, algorithm, 4);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.status, Prop_True);
    EXPECT_EQ(r.out + r.err, "");
  }
}

}  // namespace
