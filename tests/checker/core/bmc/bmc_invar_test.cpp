// Invariant checking, what a user sees: verdict lines, traces and logs of
// the BDD strategies and of the SAT algorithms on small counters, the
// inconclusive cases, dumps named by their bound, and the settings entry
// that restores the options on every exit.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/mc/mcInvar.h"
#include "checker/core/trace/exec_fixture.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/rbc/rbc_fixture.h"
#include "teld_test_logged.h"
#include "teld_test_tmpdir.h"

namespace {

// The tests run one invariant through a BDD strategy or a SAT algorithm and compare the property's
// status, the captured output, the log and the values of x along the counterexample. Each test
// calls start first, which loads a small counter and prepares the BMC side, then makes unchecked
// properties with invariant and hands them to a checker. Reading the output, the errors or the log
// also empties them, so an assertion sees just the text since the last read, and bare reads are
// there to discard. The cached reachable layers and the options belong to the whole test, so
// earlier checks influence later ones unless they are reset.
class BmcInvarTest : public ExecTest {
 protected:
  // x counts 0, 1, 2, 3 and back to 0; from 4 up it counts on modulo 8.
  static constexpr const char* kRing =
      "MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0; next(x) := x = 3 ? 0 : (x + 1) mod 8;\n";
  // x counts 0 .. 31 and wraps; the input is there for the dual check.
  static constexpr const char* kLong =
      "MODULE main\nVAR x : 0..31;\nIVAR i : boolean;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 32;\n";

  void SetUp() override {
    ExecTest::SetUp();
    Logger_quit(env);
    // The capture takes the place of the logger that was just quit, so what the checkers log can
    // be read back with take_log.
    MarvoEnv_set_value(env, ENV_LOGGER, Logger_create(log.give()));  // closes the file
  }
  void TearDown() override {
    // The verbosity goes back to 0 before the base class tears down, while the options can still
    // be written.
    set_verbose_level(opts, 0);
    ExecTest::TearDown();
  }
  // False means that the model did not load, so callers assert on it before going on. The two
  // reads at the end drop what the setup printed, since later tests compare the output from its
  // very first character.
  bool start(const char* model) {
    if (!setup(model)) return false;
    Bmc_init_opt(env);
    set_counter_examples(opts);
    out_text();
    err_text();
    return true;
  }
  std::string take_log() { return log.take(); }
  // A text that does not parse fails the test but still returns null to the caller. The status is
  // set to unchecked by hand because the tests read that value as "no verdict was reached".
  Prop_ptr invariant(const char* text) {
    Prop_ptr p = Prop_create_from_string(env, text, Prop_Invar);
    EXPECT_NE(p, nullptr) << err_text();
    if (p != nullptr) {
      props_made.push_back(p);
      Prop_set_status(p, Prop_Unchecked);
    }
    // Both machines are put into the environment again with each property, where the checkers look
    // them up.
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    return p;
  }
  // "-- invariant <text>", as the verdict lines print the property.
  std::string named(Prop_ptr p) {
    return teld_ostream_text([&](OStream_ptr s) { print_invar(s, p, get_prop_print_method(opts)); });
  }
  // The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
  // found twice in "aaa".
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // A property stores its trace number counted from 1, with 0 for none, while the manager counts
  // from 0: number 1 is index 0. Without a trace the result is null, which xs does not accept.
  Trace_ptr trace_of(Prop_ptr p) {
    return Prop_get_trace(p) > 0 ? TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1) : nullptr;
  }
  // There is one entry per state, so a counterexample of two transitions gives three values.
  std::vector<int> xs(Trace_ptr t) {
    std::vector<int> out;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
      out.push_back(node_get_int(Trace_step_get_value(t, s, qualified("x"))));
    }
    return out;
  }

  TeldCapture log;
};

TEST_F(BmcInvarTest, BddVerdictsTracesAndLogs) {
  ASSERT_TRUE(start(kRing));
  set_verbose_level(opts, 2);
  // Violated in the initial state: a one-state trace.
  Prop_ptr p = invariant("x != 0");
  ASSERT_TRUE(guarded([&] { Prop_verify(p); }));
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  std::string out = out_text();
  // Calling rfind with position 0 tries the match at the start alone, so this asks whether the
  // output begins with the text.
  EXPECT_EQ(out.rfind("-- " + named(p) + " is false\n-- as demonstrated by the following execution sequence\n", 0), 0U)
      << out;
  ASSERT_NE(trace_of(p), nullptr);
  EXPECT_EQ(xs(trace_of(p)), (std::vector<int>{0}));
  std::string log = take_log();
  EXPECT_NE(log.find("Bug found in initial state, terminating analysis.\n"), std::string::npos) << log;

  // Zigzag turns alternate forward, backward, forward.
  BddFsm_update_cached_reachable_states(fsm, Nil, 0, false);
  set_check_invar_strategy(opts, MC_INVAR_FORWARD_BACKWARD);
  // Forward starts at {0} and backward at {3}. Turn 0 moves forward to {1}, turn 1 moves backward
  // to {2}, and turn 2 moves forward to {2}, where the two meet. That gives the three turns looked
  // up in the log.
  Prop_ptr q = invariant("x != 3");
  ASSERT_TRUE(guarded([&] { Prop_verify(q); }));
  EXPECT_EQ(Prop_get_status(q), Prop_False);
  EXPECT_EQ(xs(trace_of(q)), (std::vector<int>{0, 1, 2, 3}));
  log = take_log();
  const size_t f0 = log.find("Begin of turn 0.\nPerformed forward step.\n");
  const size_t b1 = log.find("Begin of turn 1.\nPerformed backward step.\n");
  const size_t f2 = log.find("Begin of turn 2.\nPerformed forward step.\n");
  // A missing b1 would be npos, the largest size_t, and pass b1 > f0, but then f2 > b1 could not
  // hold. A missing f2 needs its own test.
  EXPECT_TRUE(f0 != std::string::npos && b1 > f0 && f2 > b1 && f2 != std::string::npos) << log;
  out_text();

  // Backward, nothing bad reachable: the backward frontier runs out.
  set_check_invar_strategy(opts, MC_INVAR_BACKWARD);
  // Empties the cached layers, so that this check has to do its own steps instead of answering
  // from what earlier ones left.
  BddFsm_update_cached_reachable_states(fsm, Nil, 0, false);
  // The bad states are 6 and 7. Going backward adds 5 and then 4, and 4 has no predecessor because
  // 3 returns to 0, so the frontier dies out without touching the initial state.
  Prop_ptr r = invariant("x < 6");
  ASSERT_TRUE(guarded([&] { Prop_verify(r); }));
  EXPECT_EQ(Prop_get_status(r), Prop_True);
  EXPECT_EQ(out_text().find("-- " + named(r) + " is true\n"), 0U);
  log = take_log();
  EXPECT_EQ(count(log, "Performed forward step"), 0U);
  EXPECT_GT(count(log, "Performed backward step"), 0U);

  // Forward fills the layers; the next check answers from them at once.
  set_check_invar_strategy(opts, MC_INVAR_FORWARD);
  Prop_ptr s = invariant("x < 5");
  ASSERT_TRUE(guarded([&] { Prop_verify(s); }));
  take_log();
  Prop_ptr t = invariant("x < 7");
  ASSERT_TRUE(guarded([&] { Prop_verify(t); }));
  EXPECT_EQ(Prop_get_status(t), Prop_True);
  log = take_log();
  EXPECT_NE(log.find("Cached analysis is complete, and there is no intersection with buggy states.\n"),
            std::string::npos);
  EXPECT_EQ(count(log, "Performed forward step"), 0U);
  // And a violation found in the cached layers is still a shortest one.
  Prop_ptr u = invariant("x != 2");
  ASSERT_TRUE(guarded([&] { Prop_verify(u); }));
  EXPECT_EQ(xs(trace_of(u)), (std::vector<int>{0, 1, 2}));
  // The cached layers are {0}, {1}, {2} and {3}, so the numbers in the message are layer indices:
  // layer 2 is the first that holds a bad state.
  EXPECT_NE(take_log().find("Found that state 1 is safe and state 2 is buggy.\n"), std::string::npos);
  out_text();

  // With counter_examples off a violation prints one line.
  unset_counter_examples(opts);
  Prop_ptr v = invariant("x != 1");
  ASSERT_TRUE(guarded([&] { Prop_verify(v); }));
  EXPECT_EQ(out_text(), "-- " + named(v) + " is false\n");
  EXPECT_EQ(Prop_get_trace(v), 0);

  // An unchecked property without a trace prints the inconclusive line.
  Prop_ptr w = invariant("x = 1");
  ASSERT_TRUE(guarded([&] { print_result(env, w); }));
  EXPECT_EQ(out_text(), "-- cannot prove the " + named(w) + " is true or false.\n");
}

TEST_F(BmcInvarTest, ReachableStatesGivenWholeDecideAtOnce) {
  ASSERT_TRUE(start(kRing));
  // x in 0 .. 3, given as the reachable states without layers.
  Prop_ptr probe = invariant("x < 4");
  bdd_handle reach = nullptr;
  ASSERT_TRUE(guarded([&] { reach = BddEnc_expr_to_bdd(enc, Prop_get_expr_core(probe), Nil); }));
  BddFsm_set_reachable_states(fsm, reach);
  // The test gives up its own reference here, while the checks below go on using the set through
  // the machine.
  bdd_free(dd, reach);
  // The cases with next(x) are about transitions out of reachable states. State 2 steps to 3, so
  // "next(x) != 3" fails, whereas just 4 steps to 5 and 4 is not reachable, so "next(x) != 5"
  // holds.
  const struct {
    const char* text;
    Prop_Status status;
  } cases[] = {{"x < 4", Prop_True},
               {"x != 2", Prop_False},
               {"next(x) != 3", Prop_False},
               {"next(x) != 5", Prop_True},
               {"x = 3 -> next(x) = 0", Prop_True}};
  for (const auto& c : cases) {
    Prop_ptr p = invariant(c.text);
    ASSERT_TRUE(guarded([&] { Prop_verify(p); }));
    EXPECT_EQ(Prop_get_status(p), c.status) << c.text;
    // Without layers there is nothing to rebuild a path from, so even the false cases carry no
    // trace although counter_examples is on.
    EXPECT_EQ(Prop_get_trace(p), 0) << c.text;
  }
  out_text();
}

TEST_F(BmcInvarTest, SilentChecksHandTheTraceOrDropIt) {
  ASSERT_TRUE(start(kRing));
  const int traces_before = TraceMgr_get_size(traces());
  Prop_ptr p = invariant("x != 2");
  Trace_ptr t = nullptr;
  ASSERT_TRUE(guarded([&] { Mc_CheckInvarSilently(env, p, &t); }));
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(xs(t), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Prop_get_trace(p), 0);
  // The trace was handed over without being registered with the manager or the property, so the
  // caller has to destroy it.
  Trace_destroy(t);
  // Without a place for the trace none is built; counter_examples comes back.
  Prop_ptr q = invariant("x != 3");
  ASSERT_TRUE(guarded([&] { Mc_CheckInvarSilently(env, q, nullptr); }));
  EXPECT_EQ(Prop_get_status(q), Prop_False);
  EXPECT_EQ(Prop_get_trace(q), 0);
  EXPECT_TRUE(opt_counter_examples(opts));
  EXPECT_EQ(TraceMgr_get_size(traces()), traces_before);
  EXPECT_EQ(out_text(), "");
}

TEST_F(BmcInvarTest, BddBmcWithoutTheBeMachineIsAnError) {
  ASSERT_TRUE(start(kRing));
  // Undoes the BMC setup that start made, which is the condition this test is about.
  exectest::release_bmc(env);
  set_check_invar_strategy(opts, MC_INVAR_BDD_BMC);
  Prop_ptr p = invariant("x != 2");
  // The protected call returns false when its body raises an error, which is the expected outcome
  // here.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Prop_verify(p); }));
  EXPECT_NE(err_text().find("Bmc must be setup before."), std::string::npos);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
}

TEST_F(BmcInvarTest, BddBmcHandsTheGapToSat) {
  ASSERT_TRUE(start(kLong));
  set_verbose_level(opts, 2);
  set_check_invar_strategy(opts, MC_INVAR_BDD_BMC);
  // The gap from 5 to 15 takes ten transitions, so a bound of 12 is long enough to cross it.
  set_bmc_pb_length(opts, 12);
  // Ten turns (the default threshold), then temporal induction from the
  // forward frontier {5} to the backward one {15}.
  set_bmc_invar_alg(opts, "een-sorensson");
  Prop_ptr p = invariant("x != 20");
  ASSERT_TRUE(guarded([&] { Prop_verify(p); }));
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  // Five forward turns lead from 0 to 5 and five backward ones from 20 to 15. The count is one
  // higher than these ten because the turn that hands over to SAT is announced as well.
  EXPECT_EQ(count(take_log(), "Begin of turn"), 11U);
  ASSERT_NE(trace_of(p), nullptr);
  std::vector<int> expected;
  for (int i = 0; i <= 20; ++i) expected.push_back(i);
  // The trace is joined from three pieces, 5 + 10 + 5 transitions, and must read as one unbroken
  // run of 21 states.
  EXPECT_EQ(xs(trace_of(p)), expected);
  EXPECT_EQ(Trace_execute_trace(env, trace_of(p), complete("bdd")), 0);
  out_text();

  // Classic induction over the gap fails: no verdict, the failed step shown.
  BddFsm_update_cached_reachable_states(fsm, Nil, 0, false);
  set_bmc_invar_alg(opts, "classic");
  Prop_ptr q = invariant("x != 20");
  ASSERT_TRUE(guarded([&] { Prop_verify(q); }));
  // The invariant is in fact false, but a failed induction step says nothing about reachability,
  // so the status must stay open.
  EXPECT_EQ(Prop_get_status(q), Prop_Unchecked);
  const std::string out = out_text();
  EXPECT_EQ(out.rfind("-- cannot prove the " + named(q) + " is true or false : the induction fails\n", 0), 0U) << out;
}

TEST_F(BmcInvarTest, SatAlgorithmsPrintTheirVerdicts) {
  ASSERT_TRUE(start(kRing));
  // Classic induction of a true invariant that is not inductive.
  Prop_ptr p = invariant("x < 6");
  // State 5 satisfies x < 6 and steps to 6, which is why plain induction fails. The trace count is
  // taken to show that the induction step sequence is printed but not registered.
  const int traces_before = TraceMgr_get_size(traces());
  ASSERT_TRUE(guarded([&] { Bmc_GenSolveInvar(env, p, true, 0, ""); }));
  std::string out = out_text();
  EXPECT_EQ(out.rfind("-- cannot prove the " + named(p) +
                          " is true or false : the induction fails\n"
                          "-- as demonstrated by the following induction step sequence\n",
                      0),
            0U)
      << out;
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_EQ(TraceMgr_get_size(traces()), traces_before);
  // Temporal induction proves it; ZigZag too.
  ASSERT_TRUE(guarded([&] { Bmc_GenSolveInvar_EenSorensson(env, p, 8, 0, "", false); }));
  EXPECT_EQ(Prop_get_status(p), Prop_True);
  out = out_text();
  EXPECT_NE(out.find("-- no proof or counterexample found with bound 0\n"), std::string::npos);
  // The SAT algorithms print two blanks before "is", the BDD strategies one, and the comparisons
  // here depend on it.
  EXPECT_NE(out.find("-- " + named(p) + "  is true\n"), std::string::npos);
  Prop_ptr z = invariant("x < 6");
  EXPECT_EQ(Bmc_GenSolveInvarZigzag(env, z, 8), 0);
  EXPECT_EQ(Prop_get_status(z), Prop_True);
  out_text();

  // A valid invariant: ZigZag proves it at k = 0, without a progress line.
  Prop_ptr valid = invariant("x < 8");
  EXPECT_EQ(Bmc_GenSolveInvarZigzag(env, valid, 5), 0);
  EXPECT_EQ(out_text(), "-- " + named(valid) + "  is true\n");
  Prop_ptr quiet = invariant("x < 8");
  // With a negative bound no k is tried: the call still returns 0, prints nothing and leaves the
  // status alone, although the invariant is valid.
  EXPECT_EQ(Bmc_GenSolveInvarZigzag(env, quiet, -1), 0);
  EXPECT_EQ(out_text(), "");
  EXPECT_EQ(Prop_get_status(quiet), Prop_Unchecked);

  // Violations: one-state and three-state counterexamples.
  Prop_ptr zero = invariant("x != 0");
  ASSERT_TRUE(guarded([&] { Bmc_GenSolveInvar_EenSorensson(env, zero, 3, 0, "", true); }));
  EXPECT_EQ(xs(trace_of(zero)), (std::vector<int>{0}));
  Prop_ptr two = invariant("x != 2");
  EXPECT_EQ(Bmc_GenSolveInvarDual(env, two, 5, 1), 0);
  out = out_text();
  // The output is read after both runs, so it begins with the verdict on the first property.
  EXPECT_EQ(out.rfind("-- " + named(zero) + "  is false\n-- as demonstrated by the following execution sequence\n", 0),
            0U)
      << out;
  EXPECT_EQ(xs(trace_of(two)), (std::vector<int>{0, 1, 2}));

  // Temporal induction with no bound to try.
  Prop_ptr none = invariant("x < 6");
  ASSERT_TRUE(guarded([&] { Bmc_GenSolveInvar_EenSorensson(env, none, -1, 0, "", false); }));
  EXPECT_EQ(out_text(), "-- cannot prove the " + named(none) + " is true or false.\n");

  // Falsification: windows of three bounds, then of one.
  Prop_ptr f = invariant("x < 6");
  // The last window is cut at the bound, 6 to 7 instead of 6 to 8. This algorithm only looks for
  // violations, so a true invariant stays unchecked.
  EXPECT_EQ(Bmc_GenSolveInvarFalsification(env, f, 7, 3), 0);
  EXPECT_EQ(out_text(),
            "-- no proof or counterexample found with bound between 0 and 2\n"
            "-- no proof or counterexample found with bound between 3 and 5\n"
            "-- no proof or counterexample found with bound between 6 and 7\n");
  EXPECT_EQ(Prop_get_status(f), Prop_Unchecked);
  Prop_ptr g = invariant("x < 6");
  set_verbose_level(opts, 1);
  EXPECT_EQ(Bmc_GenSolveInvarFalsification(env, g, 1, 1), 0);
  EXPECT_EQ(out_text(),
            "-- no proof or counterexample found with bound 0\n-- no proof or counterexample found with bound 1\n");
  const std::string log = take_log();
  EXPECT_NE(log.find("\nExtending the base to k=1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("No counter-example path of length 1 found\n"), std::string::npos) << log;
}

TEST_F(BmcInvarTest, DualBackwardRefusesInputs) {
  ASSERT_TRUE(start(kLong));
  Prop_ptr p = invariant("x < 40");
  // The last argument picks the closure strategy, 0 for backward and 1 for forward. The refusal
  // returns 1 and leaves the property unchecked, so it can be used again below.
  EXPECT_EQ(Bmc_GenSolveInvarDual(env, p, 3, 0), 1);
  EXPECT_EQ(err_text(),
            "Dual algorithm with backward closure strategy\ncan not be used when the model being checked\n"
            "contains input variables. Use forward strategy\ninstead.\n");
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_EQ(Bmc_GenSolveInvarDual(env, p, 3, 1), 0);
  EXPECT_EQ(Prop_get_status(p), Prop_True);
  // A true invariant that needs more than the bound: four progress lines.
  Prop_ptr q = invariant("x != 30");
  EXPECT_EQ(Bmc_GenSolveInvarDual(env, q, 3, 1), 0);
  // x first gets to 30 after thirty steps, far beyond bound 3, so bounds 0, 1, 2 and 3 each end
  // without a verdict.
  EXPECT_EQ(count(out_text(), "-- no proof or counterexample found with bound"), 4U);
  EXPECT_EQ(Prop_get_status(q), Prop_Unchecked);
}

TEST_F(BmcInvarTest, TemporalInductionDumpsEveryBoundUnderItsOwnName) {
  ASSERT_TRUE(start(kRing));
  TeldTempDir tmp("teld_invar_dump");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  // The "@k" is replaced by the bound, and the algorithm adds the part and the extension itself,
  // giving for example inv0_base.dimacs and inv1_step.dimacs.
  const std::string templ = dir + "/inv@k";
  Prop_ptr p = invariant("x < 6");
  ASSERT_TRUE(guarded([&] { Bmc_GenSolveInvar_EenSorensson(env, p, 8, 1, templ.c_str(), false); }));
  EXPECT_EQ(Prop_get_status(p), Prop_True);
  for (int k = 0; k <= 1; ++k) {
    for (const char* part : {"_base", "_step"}) {
      const std::string name = dir + "/inv" + std::to_string(k) + part + ".dimacs";
      EXPECT_EQ(access(name.c_str(), F_OK), 0) << name;
    }
  }
}

TEST_F(BmcInvarTest, SettingsEntryRestoresTheOptions) {
  ASSERT_TRUE(start(kRing));
  McCheckInvarOpts before;
  McCheckInvarOpts_init(&before, env);
  EXPECT_TRUE(McCheckInvarOpts_is_valid(&before));
  McCheckInvarOpts invalid;
  McCheckInvarOpts_init_invalid(&invalid);
  EXPECT_FALSE(McCheckInvarOpts_is_valid(&invalid));
  const McCheckInvarOpts wanted{MC_INVAR_BACKWARD, MC_INVAR_SMALLEST, MC_INVAR_SIZE, 7, 4};
  auto same = [](const McCheckInvarOpts& a, const McCheckInvarOpts& b) {
    return a.strategy == b.strategy && a.fb_heuristic == b.fb_heuristic && a.bddbmc_heuristic == b.bddbmc_heuristic &&
           a.threshold == b.threshold && a.bmc_length == b.bmc_length;
  };
  Prop_ptr p = invariant("x != 2");
  // The return value tells whether the check ran, not what it found: it is 0 here though the
  // property is false.
  EXPECT_EQ(Mc_check_invar(env, p, &wanted), 0);
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  McCheckInvarOpts after;
  McCheckInvarOpts_init(&after, env);
  EXPECT_TRUE(same(after, before));
  // A check that ends in an error restores them as well.
  Prop_ptr bad = Prop_create_partial(env, qualified("nowhere"), Prop_Invar);
  // This property names a variable the model does not declare, so checking it raises an error. It
  // bypasses the invariant helper, and therefore the status and the entry in props_made are set by
  // hand.
  Prop_set_status(bad, Prop_Unchecked);
  props_made.push_back(bad);
  EXPECT_EQ(Mc_check_invar(env, bad, &wanted), 1);
  McCheckInvarOpts again;
  McCheckInvarOpts_init(&again, env);
  EXPECT_TRUE(same(again, before));
  out_text();
  err_text();
}

}  // namespace
