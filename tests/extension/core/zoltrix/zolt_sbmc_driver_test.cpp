// The incremental SMT SBMC driver: verdict lines, bounds and traces, the
// completeness check and its warning, properties already decided, the
// entry points, and what a check leaves behind on every way out, an
// undecided solver's report included.
#include <gmock/gmock.h>

#include "checker/core/compile/compileString.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "teld_test_logged.h"
#include "zolt_sbmc_driver_fixture.h"

namespace {

// x counts up to 7 and stays; n counts for ever; i is free.
const char* const kCounters =
    "MODULE main\n"
    "VAR x : 0..7; n : integer;\n"
    "IVAR i : boolean;\n"
    "INIT x = 0 & n = 0\n"
    "TRANS next(x) = (x < 7 ? x + 1 : x)\n"
    "TRANS next(n) = n + 1\n";

// x counts up to 3 and stays: every simple path has at most four states.
const char* const kSaturating =
    "MODULE main\n"
    "VAR x : 0..3;\n"
    "INIT x = 0\n"
    "TRANS next(x) = (x < 3 ? x + 1 : 3)\n";

const char* const kCompletenessWarning =
    "*** Warning: Performing completeness check with models that contain ***\n"
    "*** Warning: infinite precision variables is still experimental and ***\n"
    "*** Warning: may result in errors or strange behaviors              ***\n";

class ZoltSbmcDriverCaseTest : public ZoltSbmcDriverTest {
 protected:
  // The model in a fresh environment, counterexamples on.
  void load(const char* text) {
    if (zenc != nullptr) restart();
    // Traces carry real constants, which only the extended language's type
    // checker takes.
    tavox_symb_table_init(st);
    model(text);
    set_counter_examples(opts);
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(ZoltSbmcDriverCaseTest, AViolationAtStepFourEndsAtBoundFourWithItsTrace) {
  load(kCounters);
  // Over the finite and the integer counter, with a trace, and the encoder
  // used again by the next check.
  for (const char* formula : {"G x < 4", "G n < 4"}) {
    SCOPED_TRACE(formula);
    const Run r = check(formula, 10);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.status, Prop_False);
    EXPECT_THAT(r.out, testing::StartsWith("-- no counterexample found with bound 0\n"));
    EXPECT_THAT(r.out,
                testing::HasSubstr("-- no counterexample found with bound 3\n-- terminating with bound 4.\n-- "));
    EXPECT_THAT(r.out, testing::HasSubstr("  is false\n-- as demonstrated by the following execution sequence\n"
                                          "Trace Description: ZOLT SBMC Counterexample \n"));
    EXPECT_EQ(count(r.out, "no counterexample found"), 4);
    EXPECT_EQ(r.bound, 4);
    EXPECT_EQ(ZoltEnc_get_backtrack_count(zenc), 0) << "the k-dependent backtrack point is popped";
  }
  // Without counterexamples asked for: the verdict and no trace.
  unset_counter_examples(opts);
  const Run r = check("G n < 2", 10);
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.trace, nullptr);
  EXPECT_THAT(r.out, testing::EndsWith("  is false\n"));
}

TEST_F(ZoltSbmcDriverCaseTest, ALassoOverInputsEndsAtTheLengthOfItsRun) {
  // x counts modulo 4 when i holds, y stays 0. The formulas read i under
  // temporal operators, which the rewriting gives delayed monitors; each
  // violation is a lasso only: F !i loops through the four counts, the
  // others loop at x = 0 with i false. Its run is as long as the bound
  // it is found at, with i a state variable as with an input.
  for (const char* decl : {"IVAR i : boolean;\n", "VAR i : boolean;\n"}) {
    SCOPED_TRACE(decl);
    load((std::string("MODULE main\nVAR x : 0..3; y : integer;\n") + decl +
          "INIT x = 0 & y = 0\nTRANS next(x) = (i ? (x + 1) mod 4 : x)\nTRANS next(y) = y\n")
             .c_str());
    for (const auto& [formula, steps] :
         std::vector<std::pair<const char*, int>>{{"F !i", 4}, {"F (i & x = 0)", 1}, {"F (i & y = 0)", 1}}) {
      SCOPED_TRACE(formula);
      const Run r = check(formula, 6);
      ASSERT_TRUE(r.finished) << r.err;
      ASSERT_EQ(r.status, Prop_False) << r.out;
      EXPECT_EQ(r.bound, steps) << r.out;
      ASSERT_NE(r.trace, nullptr);
      EXPECT_TRUE(Trace_has_loopback(r.trace)) << r.out;
    }
  }
}

TEST_F(ZoltSbmcDriverCaseTest, BoundZeroAndNegativeBounds) {
  load(kCounters);
  // A property that holds: one pass, then the end.
  Run r = check("G x >= 0", 0);
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_EQ(r.out, "-- no counterexample found with bound 0\n-- terminating with bound 0.\n");
  // One that fails at the initial state: refuted at bound 0.
  r = check("G x > 0", 0);
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_THAT(r.out, testing::StartsWith("-- terminating with bound 0.\n-- "));
  EXPECT_THAT(r.out, testing::HasSubstr("  is false\n"));
  EXPECT_EQ(r.bound, 0);
  // A negative bound solves nothing and leaves the property unchecked.
  r = check("G x > 0", -1);
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_EQ(r.out, "-- terminating with bound -1000.\n");
}

TEST_F(ZoltSbmcDriverCaseTest, ADecidedPropertyIsLeftAlone) {
  load(kCounters);
  for (Prop_Status status : {Prop_True, Prop_False}) {
    Prop_ptr p = property(ltl("G x > 0"));
    Prop_set_status(p, status);
    // The encoder's assertions stay as they were: nothing is reset.
    ASSERT_TRUE(guarded([&] { ZoltEnc_assert_expr(zenc, F()); }));
    const Run r = run(p, 5);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    bool unsat = false;
    ASSERT_TRUE(guarded([&] { unsat = ZoltEnc_solve(zenc) == ZOLT_UNSAT; }));
    EXPECT_TRUE(unsat);
  }
}

TEST_F(ZoltSbmcDriverCaseTest, CompletenessProvesWhatNoLongerSimplePathCanRefute) {
  load(kSaturating);
  // With the check: true at the first bound without a simple path, and no
  // bound beyond it is tried.
  Run r = check("G x <= 3", 20, true, true);
  ASSERT_TRUE(r.finished) << r.err;
  EXPECT_EQ(r.status, Prop_True);
  EXPECT_THAT(r.out, testing::StartsWith("-- could not terminate yet with bound 0\n"
                                         "-- no counterexample found with bound 0\n"
                                         "-- could not terminate yet with bound 1\n"));
  EXPECT_THAT(r.out, testing::EndsWith("  is true\n"));
  const std::size_t end = r.out.rfind("-- terminating with bound ");
  ASSERT_NE(end, std::string::npos);
  const int proved_at = std::atoi(r.out.c_str() + end + 26);
  EXPECT_GE(proved_at, 4) << "four distinct states fit in a simple path";
  EXPECT_LT(proved_at, 20);
  EXPECT_EQ(count(r.out, "no counterexample found"), proved_at);
  EXPECT_EQ(r.err, "");
  // Without it the same property runs up to the limit and stays open.
  r = check("G x <= 3", 20, true, false);
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_THAT(r.out, testing::EndsWith("-- no counterexample found with bound 20\n-- terminating with bound 20.\n"));
  EXPECT_EQ(count(r.out, "could not terminate"), 0);
  // A violation still comes at its bound, after the simple paths said so.
  r = check("G x < 3", 20, true, true);
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.bound, 3);
  EXPECT_THAT(r.out, testing::HasSubstr("-- could not terminate yet with bound 3\n-- terminating with bound 3.\n"));
}

TEST_F(ZoltSbmcDriverCaseTest, CompletenessOverInfinitePrecisionWarnsOnceAndRuns) {
  const char* const real_model =
      "MODULE main\nVAR x : 0..7; r : real;\nINIT x = 0 & r = 0\nTRANS next(x) = (x < 7 ? x + 1 : x)\n"
      "TRANS next(r) = r + 1/2\n";
  for (const char* text : {kCounters, real_model}) {
    load(text);
    const Run r = check("G x < 5", 8, true, true);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.err, kCompletenessWarning);
    EXPECT_EQ(r.status, Prop_False);
    EXPECT_EQ(r.bound, 5);
    // The counter never repeats: no simple-path proof closes.
    EXPECT_EQ(check("G x >= 0", 6, true, true).status, Prop_Unchecked);
  }
  // Without the completeness check, no warning.
  EXPECT_EQ(check("G x < 5", 8).err, "");
}

TEST_F(ZoltSbmcDriverCaseTest, PastOperatorsNeedTheirDepths) {
  load(kCounters);
  // Refuted when x reaches 5: it has never been 7 before. And one that
  // holds, looking back one step.
  Run r = check("G (x = 5 -> O x = 7)", 10);
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.bound, 5);
  r = check("G (x = 5 -> Y x = 4)", 10);
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_EQ(count(r.out, "no counterexample found"), 11);
  // An eventuality needs a lasso to fail on: n never repeats, while the
  // saturating counter loops at 3 from step 3 on.
  EXPECT_EQ(check("F n < 0", 6).status, Prop_Unchecked);
  load(kSaturating);
  r = check("F x < 0", 10);
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.bound, 4);
}

TEST_F(ZoltSbmcDriverCaseTest, AReportInsideACheckLeavesNothingBehind) {
  // Without its non-linear solver the solver cannot decide the non-linear
  // atom: its report unwinds the check after the layer, the records and
  // (for the property over the input) the rewriter's monitors exist.
  static const char* const no_na[] = {"theory.na.enabled", "false", nullptr, nullptr};
  zenc_options = no_na;
  load(kCounters);
  const std::string before = layers();
  for (const char* formula : {"G (n * n != 2)", "G (i -> X (n * n != 2))"}) {
    SCOPED_TRACE(formula);
    Prop_ptr p = property(ltl(formula));
    EXPECT_EQ(Prop_needs_rewriting(st, p), formula[3] == 'i');
    const Run r = run(p, 5);
    EXPECT_FALSE(r.finished);
    EXPECT_THAT(r.err, testing::HasSubstr("The SMT Solver replied UNKNOWN"));
    // Undecided is no verdict: no "no counterexample" line, no status.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, Prop_Unchecked);
    EXPECT_EQ(layers(), before);
    EXPECT_EQ(ZoltEnc_get_backtrack_count(zenc), 0);
    // The entry point, on an encoder of its own (non-linear solver on),
    // returns 1 on a report and keeps the status too; the SMT engine takes
    // no integer remainder by an unbounded variable.
    Prop_ptr q = property(ltl(formula[3] == 'i' ? "G (i -> X (x mod n != 2))" : "G (x mod n != 2)"));
    int result = 0;
    EXPECT_TRUE(guarded([&] { result = Zoltrix_sbmc_check_zigzag_inc(env, q, 5, true, false); }));
    err_text();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Prop_get_status(q), Prop_Unchecked);
    EXPECT_EQ(layers(), before);
    // The next check of the process creates the layer again.
    const Run next = check("G x < 2", 5);
    EXPECT_TRUE(next.finished) << next.err;
    EXPECT_EQ(next.status, Prop_False);
    EXPECT_EQ(layers(), before);
  }
}

TEST_F(ZoltSbmcDriverCaseTest, EntryPointsOnTheirOwnEncoders) {
  load(kCounters);
  auto props = [&](std::vector<Prop_ptr> ps) {
    lsList list = lsCreate();
    for (Prop_ptr p : ps) lsNewEnd(list, p, nullptr);
    return list;
  };
  int result = -1;
  lsList none = props({});
  EXPECT_TRUE(guarded([&] { result = Zoltrix_sbmc_check_props_zigzag_inc(env, none, 5, true, false); }));
  EXPECT_EQ(result, 0);
  lsDestroy(none, nullptr);
  // Each in order; the first failure ends the list.
  Prop_ptr a = property(ltl("G x < 3"));
  Prop_ptr b = property(ltl("G n >= 0"));
  lsList both = props({a, b});
  EXPECT_TRUE(guarded([&] { result = Zoltrix_sbmc_check_props_zigzag_inc(env, both, 4, true, false); }));
  lsDestroy(both, nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Prop_get_status(a), Prop_False);
  EXPECT_EQ(Prop_get_status(b), Prop_Unchecked);
  const std::string out = out_text();
  EXPECT_EQ(count(out, "-- terminating with bound 3.\n"), 1);
  EXPECT_EQ(count(out, "-- terminating with bound 4.\n"), 1);
  // The SMT engine takes no integer remainder by an unbounded variable:
  // the first check fails.
  Prop_ptr bad = property(ltl("G (x mod n != 2)"));
  Prop_ptr after = property(ltl("G x < 3"));
  lsList failing = props({bad, after});
  EXPECT_TRUE(guarded([&] { result = Zoltrix_sbmc_check_props_zigzag_inc(env, failing, 4, true, false); }));
  lsDestroy(failing, nullptr);
  err_text();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Prop_get_status(after), Prop_Unchecked) << "not run after the failure";
  EXPECT_EQ(out_text(), "");
  // The assumption variant is not there.
  EXPECT_THAT(report([&] { Zolt_Sbmc_zigzag_incr_assume(env, zenc, a, 3, true, false, nullptr, nullptr); }),
              testing::HasSubstr("currently not implemented"));
}

TEST_F(ZoltSbmcDriverCaseTest, TheStepsOfACheckAreTraced) {
  load(kCounters);
  set_verbose_level(opts, 6);
  std::string err;
  const std::string logged = teld_logged(env, [&] { err = check("G x < 1", 3).err; });
  set_verbose_level(opts, 0);
  for (const char* line : {"\nGenerating problem with bound 1, all possible loopbacks...\n",
                           "Forced initial condition: ", "Creating the base constraints\n", "Created (l_0 <=> false): ",
                           "Created (l_1 => (s_0 = s_E)): ", "Created (LastState_0 <=> false): ",
                           "Created (l_1 => LoopExists): ", "Forced [[f]]_0^0 to true: ", "Adding k-dependent stuff\n",
                           "Created (LastState_1 <=> true): ", "Forced (LoopExists <=> InLoop_1): "}) {
    EXPECT_THAT(logged, testing::HasSubstr(line));
  }
  EXPECT_THAT(err, testing::HasSubstr("Forced T(0,1)\n"));
  EXPECT_THAT(err, testing::HasSubstr("Deleting k-dependent stuff\n"));
}

}  // namespace
