// The SMT BMC drivers on small models: verdicts, verdict lines and traces
// of every invariant algorithm and of the LTL, SERE and fair-path checks,
// the refusals, the clean-up after errors, and the SMT-LIB dumps.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/parser/psl/pslNode.h"
#include "extension/core/zoltrix/bmc/zoltBmcDump.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "teld_test_tmpdir.h"
#include "zolt_bmc_driver_fixture.h"

namespace {

// x counts up to 5 and stays; 6, which no state reaches, goes to 7.
const char* const kCounter =
    "MODULE main\nVAR x : integer;\nINIT x = 0\nTRANS next(x) = (x < 5 ? x + 1 : (x = 6 ? 7 : x))\n";

class ZoltBmcDriverUnitTest : public ZoltBmcDriverTest {
 protected:
  node_ptr sere_braces(const char* text) { return psl_node_make_sere_propositional(nodes, expr(text)); }
  node_ptr sere_concat(node_ptr a, node_ptr b) { return psl_node_make_sere_concat(nodes, a, b); }
  Prop_ptr sere(node_ptr s) {
    Prop_ptr p = Prop_create_partial(env, s, Prop_Psl);
    Prop_set_scalar_sexp_fsm(p, fsm);
    props_made.push_back(p);
    return p;
  }
  // The names of the files in the directory, sorted.
  static std::vector<std::string> dump_names(const TeldTempDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The lines of the text that start with the prefix, in order.
  static std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
      start = end + 1;
    }
    return out;
  }
};

// Every invariant algorithm on the counter: the refutation at the length
// of the shortest counterexample, the proof of the non-inductive x != 7
// (2-inductive over simple paths) where the algorithm can prove, the
// inductive x <= 5 proved at once by all but falsification.
TEST_F(ZoltBmcDriverUnitTest, InvariantAlgorithmsGiveTheirVerdicts) {
  load(kCounter);
  struct Case {
    int algorithm;
    bool incremental;
    const char* description;  // of the counterexample's trace
    Prop_Status non_inductive;
    Prop_Status inductive;
  };
  const Case cases[] = {
      {ZOLT_BMC_INVAR_CLASSIC, false, nullptr, Prop_Unchecked, Prop_True},
      {ZOLT_BMC_INVAR_EEN_SORENSSON, false, "ZOLT BMC counterexample", Prop_True, Prop_True},
      {ZOLT_BMC_INVAR_FALSIFICATION, false, "ZOLT BMC counterexample", Prop_Unchecked, Prop_Unchecked},
      {ZOLT_BMC_INVAR_FALSIFICATION, true, "ZOLT BMC counterexample", Prop_Unchecked, Prop_Unchecked},
      {ZOLT_BMC_INVAR_DUAL, false, "ZOLT BMC counterxample", Prop_True, Prop_True},
      {ZOLT_BMC_INVAR_ZIGZAG, false, "ZOLT BMC Counterexample", Prop_True, Prop_True},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm << (c.incremental ? " incremental" : ""));
    Run bad = invar_check(invar("x < 3"), c.algorithm, 6, 1, c.incremental);
    EXPECT_EQ(bad.result, 0) << bad.err;
    if (c.description == nullptr) {
      // Classic induction never refutes: the failed step is shown instead.
      EXPECT_EQ(bad.status, Prop_Unchecked);
      EXPECT_NE(bad.out.find("-- cannot prove the invariant x < 3  is true or false : the induction failed\n"
                             "-- as demonstrated by the following induction step sequence\n"
                             "Trace Description: Failed induction \nTrace Type: Induction Sequence \n"),
                std::string::npos)
          << bad.out;
    } else {
      EXPECT_EQ(bad.status, Prop_False) << bad.out;
      ASSERT_NE(bad.trace, nullptr);
      EXPECT_EQ(bad.length, 3);
      EXPECT_STREQ(Trace_get_desc(bad.trace), c.description);
      EXPECT_NE(bad.out.find("-- as demonstrated by the following execution sequence\nTrace Description: " +
                             std::string(c.description)),
                std::string::npos)
          << bad.out;
    }
    Run non_inductive = invar_check(invar("x != 7"), c.algorithm, 6, 1, c.incremental);
    EXPECT_EQ(non_inductive.status, c.non_inductive) << non_inductive.out;
    Run inductive = invar_check(invar("x <= 5"), c.algorithm, 6, 1, c.incremental);
    EXPECT_EQ(inductive.status, c.inductive) << inductive.out;
    EXPECT_EQ(inductive.err, "");
  }
}

// The verdict lines of each driver, whole.
TEST_F(ZoltBmcDriverUnitTest, VerdictLines) {
  load(kCounter);
  struct Case {
    int algorithm;
    const char* invariant;
    int k;
    int step;
    bool incremental;
    const char* lines;  // the output lines that begin with "--"
  };
  const Case cases[] = {
      {ZOLT_BMC_INVAR_CLASSIC, "x <= 5", 3, 1, false, "-- invariant x <= 5  is true\n"},
      {ZOLT_BMC_INVAR_EEN_SORENSSON, "x != 7", 3, 1, false,
       "-- no proof or counterexample found with bound 0\n-- no proof or counterexample found with bound 1\n"
       "-- invariant x != 7   is true\n"},
      {ZOLT_BMC_INVAR_EEN_SORENSSON, "x < 2", 3, 1, false,
       "-- no proof or counterexample found with bound 0\n-- no proof or counterexample found with bound 1\n"
       "-- invariant x < 2  is false\n-- as demonstrated by the following execution sequence\n"},
      // Windows [0, 2], [3, 5], [6, 7].
      {ZOLT_BMC_INVAR_FALSIFICATION, "x != 7", 7, 3, false,
       "-- no counterexample found with bound between 0 and 2\n-- no counterexample found with bound between 3 and 5\n"
       "-- no counterexample found with bound between 6 and 7\n"},
      {ZOLT_BMC_INVAR_FALSIFICATION, "x != 7", 2, 1, false,
       "-- no counterexample found with bound 0\n-- no counterexample found with bound 1\n"
       "-- no counterexample found with bound 2\n"},
      {ZOLT_BMC_INVAR_FALSIFICATION, "x < 4", 7, 3, false,
       "-- no counterexample found with bound between 0 and 2\n"
       "-- invariant x < 4 is false, a counter-example of size 5 exists\n"
       "-- as demonstrated by the following execution sequence\n"},
      {ZOLT_BMC_INVAR_FALSIFICATION, "x != 7", 2, 1, true,
       "-- no counterexample found for invariant x != 7 up to 0\n"
       "-- no counterexample found for invariant x != 7 up to 1\n"
       "-- no counterexample found for invariant x != 7 up to 2\n"},
      {ZOLT_BMC_INVAR_FALSIFICATION, "x != 7", 5, 2, true,
       "-- no counterexample found for invariant x != 7 up to 0\n"
       "-- no counterexample found for invariant x != 7 up to 2\n"
       "-- no counterexample found for invariant x != 7 up to 4\n"},
      {ZOLT_BMC_INVAR_FALSIFICATION, "x < 2", 5, 2, true,
       "-- no counterexample found for invariant x < 2 up to 0\n"
       "-- invariant x < 2 is false, a counter-example of size 3 exists\n"
       "-- as demonstrated by the following execution sequence\n"},
      {ZOLT_BMC_INVAR_ZIGZAG, "x != 7", 5, 1, false,
       "-- no proof or counter-example found with bound 0\n-- no proof or counter-example found with bound 1\n"
       "-- invariant x != 7 is true\n"},
      {ZOLT_BMC_INVAR_ZIGZAG, "x = 0", 5, 1, false,
       "-- no proof or counter-example found with bound 0\n"
       "-- invariant x = 0 is false, a counter-example of size 1 exists\n"
       "-- as demonstrated by the following execution sequence\n"},
      {ZOLT_BMC_INVAR_DUAL, "x != 7", 1, 1, false,
       "-- no proof or counter-example found with bound 0\n-- no proof or counter-example found with bound 1\n"},
  };
  for (const Case& c : cases) {
    Run r = invar_check(invar(c.invariant), c.algorithm, c.k, c.step, c.incremental);
    std::string lines;
    for (const std::string& l : lines_with(r.out, "--")) lines += l + "\n";
    EXPECT_EQ(lines, c.lines) << c.algorithm << " " << c.invariant;
  }
}

TEST_F(ZoltBmcDriverUnitTest, RefusedAndDecidedPropertiesAndCodes) {
  load(kCounter);
  // A property with a verdict is left as it is.
  for (int algorithm = ZOLT_BMC_INVAR_CLASSIC; algorithm <= ZOLT_BMC_INVAR_ZIGZAG; ++algorithm) {
    Prop_ptr p = invar("x < 3");
    Prop_set_status(p, Prop_True);
    Run r = invar_check(p, algorithm, 5);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.status, Prop_True);
    EXPECT_EQ(r.out + r.err, "");
  }
  // A wrong algorithm code is the user's error: the check fails, the
  // process goes on.
  for (int code : {0, 8, -3}) {
    Run r = invar_check(invar("x < 3"), code, 5);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(std::regex_match(r.err, std::regex("core/zoltrix/bmc/bmcNonInc:[0-9]+:Zoltrix_bmc_check_invar: "
                                                   "reached invalid code\n")))
        << r.err;
    EXPECT_EQ(r.status, Prop_Unchecked);
  }
  // A falsification step that would not advance.
  for (bool incremental : {false, true}) {
    Run r = invar_check(invar("x < 3"), ZOLT_BMC_INVAR_FALSIFICATION, 5, 0, incremental);
    EXPECT_EQ(r.result, 1);
    EXPECT_NE(r.err.find("the step of falsification must be at least 1 (0 given)"), std::string::npos) << r.err;
  }
  // Een-Sorensson with a negative bound does nothing.
  Run none = invar_check(invar("x < 3"), ZOLT_BMC_INVAR_EEN_SORENSSON, -1);
  EXPECT_EQ(none.out + none.err, "");
  EXPECT_EQ(none.status, Prop_Unchecked);
}

// A property violated in an initial state comes at size 0.
TEST_F(ZoltBmcDriverUnitTest, InitialViolation) {
  load("MODULE main\nVAR x : integer;\nINIT x = 123456\nTRANS next(x) = x - 1\n");
  for (int algorithm :
       {ZOLT_BMC_INVAR_EEN_SORENSSON, ZOLT_BMC_INVAR_FALSIFICATION, ZOLT_BMC_INVAR_DUAL, ZOLT_BMC_INVAR_ZIGZAG}) {
    Run r = invar_check(invar("x < 100000"), algorithm, 3);
    EXPECT_EQ(r.status, Prop_False);
    EXPECT_EQ(r.length, 0);
  }
}

// The simple paths of zigzag keep every earlier bound's distinctness, as
// those of dual do: the unreachable 2 loops on itself before it reaches
// the bad 3, so only a path that repeats no state makes the step fail.
TEST_F(ZoltBmcDriverUnitTest, InductionOverSimplePathsEnds) {
  load(
      "MODULE main\nVAR s : 0..3;\nINIT s = 0\n"
      "TRANS case s = 0 : next(s) = 1; s = 1 : next(s) = 0; s = 2 : next(s) >= 2; TRUE : next(s) = 3; esac\n");
  for (int algorithm : {ZOLT_BMC_INVAR_ZIGZAG, ZOLT_BMC_INVAR_DUAL}) {
    Run r = invar_check(invar("s != 3"), algorithm, 6);
    EXPECT_EQ(r.status, Prop_True) << r.out;
    EXPECT_EQ(lines_with(r.out, "-- no proof").size(), 2U) << r.out;
  }
}

// Without the show-trace option the trace is stored, not printed.
TEST_F(ZoltBmcDriverUnitTest, ShowTraceOption) {
  load(kCounter);
  OptsHandler_register_bool_option(opts, ZOLT_BMC_SHOW_TRACE_OPTION, false, false);
  for (int algorithm :
       {ZOLT_BMC_INVAR_EEN_SORENSSON, ZOLT_BMC_INVAR_FALSIFICATION, ZOLT_BMC_INVAR_DUAL, ZOLT_BMC_INVAR_ZIGZAG}) {
    Run r = invar_check(invar("x < 3"), algorithm, 6);
    EXPECT_EQ(r.status, Prop_False);
    EXPECT_EQ(r.length, 3);
    EXPECT_EQ(r.out.find("Trace Description"), std::string::npos) << algorithm << r.out;
  }
  Run classic = invar_check(invar("x < 3"), ZOLT_BMC_INVAR_CLASSIC, 1);
  EXPECT_EQ(classic.out, "-- cannot prove the invariant x < 3  is true or false : the induction failed\n");
  OptsHandler_unregister_option(opts, ZOLT_BMC_SHOW_TRACE_OPTION);
  // Nor without counterexamples at all.
  unset_counter_examples(opts);
  Run r = invar_check(invar("x < 3"), ZOLT_BMC_INVAR_ZIGZAG, 6);
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.trace, nullptr);
  EXPECT_EQ(r.out.find("Trace Description"), std::string::npos);
}

// A caller that raises the bound itself: nothing before the violation,
// then its trace, unregistered.
TEST_F(ZoltBmcDriverUnitTest, IncrementalFalsificationStep) {
  load(kCounter);
  Prop_ptr p = invar("x < 3");
  const int traces = TraceMgr_get_size(MarvoEnv_get_trace_mgr(env));
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ZoltBmc_SolveInvar_falsification_incremental_step(env, zenc, p, k), nullptr);
    Trace_ptr t = ZoltBmc_SolveInvar_falsification_incremental_step(env, zenc, p, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Trace_get_length(t), 3);
    EXPECT_STREQ(Trace_get_desc(t), "ZOLT BMC Counterexample");
    Trace_destroy(t);
  })) << err_text();
  EXPECT_EQ(TraceMgr_get_size(MarvoEnv_get_trace_mgr(env)), traces);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
}

// An error inside a driver is the entry point's result 1, and an interrupt
// passes through; either way the property's monitor layer (an input in the
// property) is gone with the rewriter, so the next check of the process
// runs as the first did.
TEST_F(ZoltBmcDriverUnitTest, ErrorsAndInterruptsLeaveNothingBehind) {
  load("MODULE main\nVAR x : integer;\nIVAR i : boolean;\nINIT x = 0\nTRANS next(x) = x + 1\n");
  const int layers = NodeList_get_length(SymbTable_get_layers(st));
  for (int algorithm = ZOLT_BMC_INVAR_CLASSIC; algorithm <= ZOLT_BMC_INVAR_ZIGZAG; ++algorithm) {
    SCOPED_TRACE(algorithm);
    if (algorithm <= ZOLT_BMC_INVAR_FALSIFICATION) {
      // The dump of the first problem fails: a format code the dumps do
      // not know.
      Prop_ptr p = invar("i | x < 2");
      Run r = run(
          p, [&] { return Zoltrix_bmc_check_invar(env, p, 2, 1, algorithm, false, false, false, 5, "never_written"); });
      EXPECT_EQ(r.result, 1);
      EXPECT_NE(r.err.find("Wrong dump format specified"), std::string::npos) << r.err;
      EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), layers);
    }
    if (algorithm != ZOLT_BMC_INVAR_CLASSIC) {
      // An interrupt pending when the bound loop polls.
      Prop_ptr p = invar("i | x < 2");
      bool interrupted = false;
      error_mgr_interrupt_flag = 1;
      try {
        run(p, [&] { return Zoltrix_bmc_check_invar(env, p, 2, 1, algorithm, false, false, false, 0, nullptr); });
      } catch (const ErrorMgrInterrupt&) {
        interrupted = true;
      }
      error_mgr_interrupt_flag = 0;
      out_text();
      err_text();
      EXPECT_TRUE(interrupted);
      EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
      EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), layers);
    }
    Run ok = invar_check(invar("i | x < 2"), algorithm, 3);
    EXPECT_EQ(ok.result, 0) << ok.err;
    EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), layers);
  }
}

// ---- LTL --------------------------------------------------------------------------------------

TEST_F(ZoltBmcDriverUnitTest, LtlLoopsAndBounds) {
  load(kCounter);
  const int all = Bmc_Utils_GetAllLoopbacks();
  const int none = Bmc_Utils_GetNoLoopback();
  struct Case {
    const char* formula;
    int k;
    int loop;
    Prop_Status status;
    const char* out;  // the lines that begin with "--"
    const char* err;
  };
  const Case cases[] = {
      {"G x < 2", 3, all, Prop_False,
       "-- no counterexample found with bound 0\n-- no counterexample found with bound 1\n"
       "-- specification G x < 2 is false\n-- as demonstrated by the following execution sequence\n",
       ""},
      {"G x < 2", 1, none, Prop_Unchecked,
       "-- no counterexample found with bound 0 and no loop\n-- no counterexample found with bound 1 and no loop\n",
       ""},
      // A lasso needs the counter to settle: not before bound 6.
      {"F x = 7", 3, -1, Prop_Unchecked,
       "-- no counterexample found with bound 1 and loop at -1\n-- no counterexample found with bound 2 and loop at "
       "-1\n-- no counterexample found with bound 3 and loop at -1\n",
       "\nWarning: problem with bound 0 and loopback -1 is not allowed: skipped\n"},
      {"F x = 7", 6, -1, Prop_False, nullptr, nullptr},
      {"F x = 7", 6, 4, Prop_Unchecked, nullptr, nullptr},
      {"G x < 2", 0, all, Prop_Unchecked, "-- no counterexample found with bound 0\n", ""},
      {"G x < 2", -1, all, Prop_Unchecked, "", ""},
      {"G (x = 5 -> X x = 5)", 7, all, Prop_Unchecked, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.formula << " k " << c.k << " loop " << c.loop);
    Prop_ptr p = ltl(c.formula);
    Run r = run(p, [&] { return Zoltrix_bmc_check_ltl(env, p, c.k, c.loop, 0, false, 0, nullptr); });
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.status, c.status) << r.out;
    if (c.status == Prop_False) {
      EXPECT_STREQ(Trace_get_desc(r.trace), "ZOLT BMC counterexample");
      if (c.loop < 0 && !Bmc_Utils_IsAllLoopbacks(c.loop)) {
        EXPECT_EQ(r.length, c.k);
      }
    }
    if (c.out != nullptr) {
      std::string lines;
      for (const std::string& l : lines_with(r.out, "--")) lines += l + "\n";
      EXPECT_EQ(lines, c.out);
    }
    if (c.err != nullptr) {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

// The rewriting gives each input read under a temporal operator a delayed
// monitor; a lasso over inputs is found at the length of its run, as one
// over a state variable: F !i loops through the four counts back to 0,
// F (i & x = 0) loops at x = 0 with i false, G F i -> G F x = 3 holds.
class ZoltBmcLassoTest : public ZoltBmcDriverUnitTest {
 protected:
  void lasso_bounds(const char* decl) {
    load(std::string("MODULE main\nVAR x : 0..3;\n") + decl +
         "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n");
    struct Case {
      const char* formula;
      int first;  // the first bound with a counterexample; -1: none up to 5
    };
    for (const Case& c : {Case{"F !i", 4}, Case{"F (i & x = 0)", 1}, Case{"G F i -> G F x = 3", -1}}) {
      SCOPED_TRACE(c.formula);
      Prop_ptr p = ltl(c.formula);
      Run r = run(p, [&] {
        return ZoltBmc_GenSolveLtl(env, zenc, p, 5, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr, 0);
      });
      EXPECT_EQ(r.result, 0) << r.err;
      if (c.first < 0) {
        EXPECT_EQ(r.status, Prop_Unchecked) << r.out;
        EXPECT_NE(r.out.find("-- no counterexample found with bound 5\n"), std::string::npos) << r.out;
        continue;
      }
      const std::string at = "-- no counterexample found with bound " + std::to_string(c.first) + "\n";
      EXPECT_EQ(r.out.find(at), std::string::npos) << r.out;
      ASSERT_EQ(r.status, Prop_False) << r.out;
      EXPECT_EQ(r.length, c.first);
      // Both lassos go back to the initial state, the only one with x = 0.
      EXPECT_TRUE(Trace_step_is_loopback(r.trace, Trace_ith_iter(r.trace, 1)));
      SMTCompleteTraceExecutor_ptr ex = SMTCompleteTraceExecutor_create(fsm, zenc);
      int steps = -7;
      bool ok = false;
      EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
        ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), r.trace, &steps);
      })) << err_text();
      SMTCompleteTraceExecutor_destroy(ex);
      EXPECT_TRUE(ok);
      EXPECT_EQ(steps, c.first);
      out_text();
      err_text();
    }
  }
};

TEST_F(ZoltBmcLassoTest, ALassoOverInputsTakesTheStepsOfItsRun) { lasso_bounds("IVAR i : boolean;\n"); }

// The same lassos with i a state variable, which the loops make equal.
TEST_F(ZoltBmcLassoTest, ALassoOverAStateVariableTakesTheSameSteps) { lasso_bounds("VAR i : boolean;\n"); }

TEST_F(ZoltBmcDriverUnitTest, LtlPastOperatorsAreRefused) {
  load(kCounter);
  Prop_ptr past = ltl("G (x = 3 -> O x = 0)");
  Run r =
      run(past, [&] { return Zoltrix_bmc_check_ltl(env, past, 3, Bmc_Utils_GetAllLoopbacks(), 0, false, 0, nullptr); });
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("Error: past operators are currently unsupported by zoltrix LTL BMC.\nSkipping property "), 0U)
      << r.err;
  EXPECT_EQ(r.status, Prop_Unchecked);
  // The driver refuses silently; the forced past tableau refuses every
  // property.
  Run silent = run(past, [&] { return ZoltBmc_GenSolveLtl(env, zenc, past, 3, 0, true, true, 0, nullptr, 0); });
  EXPECT_EQ(silent.result, 1);
  EXPECT_EQ(silent.out + silent.err, "");
  Bmc_init_opt(env);
  set_bmc_force_pltl_tableau(opts);
  Prop_ptr future = ltl("G x < 3");
  Run forced = run(
      future, [&] { return Zoltrix_bmc_check_ltl(env, future, 3, Bmc_Utils_GetAllLoopbacks(), 0, false, 0, nullptr); });
  EXPECT_EQ(forced.result, 1);
  EXPECT_NE(forced.err.find("past operators are currently unsupported"), std::string::npos);
  unset_bmc_force_pltl_tableau(opts);
}

// ---- SEREs and fair paths -----------------------------------------------------------------------

TEST_F(ZoltBmcDriverUnitTest, SereWitnesses) {
  load(kCounter);
  Prop_ptr p = sere(sere_concat(sere_braces("x = 0"), sere_concat(sere_braces("x = 1"), sere_braces("x = 2"))));
  Run r = run(p, [&] { return Zoltrix_bmc_check_sere(env, p, 5, 0, false, 0, nullptr); });
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.status, Prop_True);
  EXPECT_EQ(lines_with(r.out, "--"),
            (std::vector<std::string>{"-- no witness found with bound 0", "-- no witness found with bound 1",
                                      "-- no witness found with bound 2",
                                      "-- specification {{x = 0}; {{x = 1}; {x = 2}}} is true",
                                      "-- as demonstrated by the following execution sequence"}));
  // The trace holds the three matched steps, nothing after them.
  EXPECT_EQ(r.length, 2);
  EXPECT_STREQ(Trace_get_desc(r.trace), "ZOLT BMC Counterexample");
  Prop_ptr two = sere(sere_concat(sere_braces("x = 0"), sere_braces("x = 1")));
  Run t = run(two, [&] { return Zoltrix_bmc_check_sere(env, two, 5, 0, false, 0, nullptr); });
  EXPECT_EQ(t.status, Prop_True);
  EXPECT_NE(t.out.find("-- no witness found with bound 1\n-- specification {{x = 0}; {x = 1}} is true\n"),
            std::string::npos)
      << t.out;
  EXPECT_EQ(t.length, 1);
  // No witness: the status stays.
  Prop_ptr never = sere(sere_concat(sere_braces("x = 0"), sere_braces("x = 2")));
  Run n = run(never, [&] { return Zoltrix_bmc_check_sere(env, never, 3, 0, false, 0, nullptr); });
  EXPECT_EQ(n.status, Prop_Unchecked);
  EXPECT_EQ(lines_with(n.out, "--").size(), 4U);
  // A repetition with a count: x < 3 twice, from the initial state.
  node_ptr twice = psl_new_node(nodes, PSL_SERE_REPEAT, psl_new_node(nodes, PSL_REPEAT_STAR, sere_braces("x < 3"), Nil),
                                psl_node_make_number(nodes, 2));
  Prop_ptr counted = sere(twice);
  Run c = run(counted, [&] { return Zoltrix_bmc_check_sere(env, counted, 3, 0, false, 0, nullptr); });
  EXPECT_EQ(c.result, 0) << c.err;
  EXPECT_EQ(c.status, Prop_True);
  EXPECT_EQ(c.length, 1);
  // x < 3 five times in a row never happens.
  node_ptr five = psl_new_node(nodes, PSL_SERE_REPEAT, psl_new_node(nodes, PSL_REPEAT_STAR, sere_braces("x < 3"), Nil),
                               psl_node_make_number(nodes, 5));
  Prop_ptr never_five = sere(five);
  Run f = run(never_five, [&] { return Zoltrix_bmc_check_sere(env, never_five, 6, 0, false, 0, nullptr); });
  EXPECT_EQ(f.status, Prop_Unchecked);
  // An operator the matcher does not read, also after the rewriting.
  Prop_ptr plus =
      sere(psl_new_node(nodes, PSL_SERE_REPEAT, psl_new_node(nodes, PSL_REPEAT_PLUS, sere_braces("x < 3"), Nil), Nil));
  Run refused = run(plus, [&] { return Zoltrix_bmc_check_sere(env, plus, 3, 0, false, 0, nullptr); });
  EXPECT_EQ(refused.result, 1);
  EXPECT_NE(refused.err.find("\nThe encoding of the sere failed,\nthe sere contains some not expected operators\n"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.status, Prop_Unchecked);
}

TEST_F(ZoltBmcDriverUnitTest, FairPaths) {
  // b blinks after the counter settles at 2: the only fair lassos loop on
  // 2, whose loop needs two steps.
  load(
      "MODULE main\nVAR x : integer; b : boolean;\nINIT x = 0 & !b\n"
      "TRANS next(x) = (x < 2 ? x + 1 : x) & next(b) = (x = 2 ? !b : b)\nJUSTICE b\n");
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltBmc_GenSolveFP(env, zenc, 6, true, nullptr, 0); })) << err_text();
  const std::string out = out_text();
  EXPECT_EQ(out.find("Considering path of length = 0\n-- the model has no fair path\n\n"), 0U) << out;
  EXPECT_NE(out.find("Considering path of length = 4\n-- the model has a fair path\n\nTrace Description: ZOLT BMC "
                     "counterexample \n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("length = 5"), std::string::npos);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltBmc_GenSolveFPOnePb(env, zenc, 3, true, nullptr, 0); }));
  EXPECT_EQ(out_text(), "Considering path of length = 3\n-- the model has no fair path\n\n");
  // A model without justice and with a self-loop has a lasso of length 1.
  restart();
  load("MODULE main\nVAR x : integer;\nINIT x = 0\nTRANS next(x) = x\n");
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltBmc_GenSolveFP(env, zenc, 6, true, nullptr, 0); }));
  EXPECT_EQ(lines_with(out_text(), "--"),
            (std::vector<std::string>{"-- the model has no fair path", "-- the model has a fair path"}));
}

// ---- Dumps --------------------------------------------------------------------------------------

TEST_F(ZoltBmcDriverUnitTest, DumpNamesAndFormats) {
  load(kCounter);
  auto name = [&](int k, int loop, int index, const char* templ, const char* suffix, const char* ext) {
    return zolt_bmc_dump_expand_filename(env, k, loop, index, templ, suffix, ext);
  };
  set_input_file(opts, "dir/model.duz");
  EXPECT_EQ(name(3, 0, 2, "@f_k@k_l@l_n@n", "_bmc_sere", "smtlib2"), "model_k3_l0_n2_bmc_sere.smtlib2");
  EXPECT_EQ(name(3, Bmc_Utils_GetNoLoopback(), 2, "@f_k@k_l@l_n@n", nullptr, nullptr), "model_k3_lX_n2");
  EXPECT_EQ(name(3, Bmc_Utils_GetAllLoopbacks(), -1, "@@k@k_@F_n@n", "", "smtlib1"),
            "@k3_dir/model.duz_nundef.smtlib1");
  // Any size, and into a buffer only when it fits.
  const std::string long_dir(5000, 'd');
  set_input_file(opts, (long_dir + "/" + std::string(300, 'm') + ".duz").c_str());
  EXPECT_EQ(name(123456, 0, 0, "@f_@k", nullptr, "smtlib2"), std::string(300, 'm') + "_123456.smtlib2");
  char small[8];
  EXPECT_FALSE(zolt_bmc_dump_expand_filename(env, 1, 0, 0, "@F", nullptr, nullptr, small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(zolt_bmc_dump_expand_filename(env, 1, 0, 0, "k@k", nullptr, "x", small, sizeof small));
  EXPECT_STREQ(small, "k1.x");

  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    EXPECT_EQ(zolt_bmc_string_to_dump_format(env, "SMTLIB2"), 2);
    EXPECT_EQ(zolt_bmc_string_to_dump_format(env, "smtlib2"), 2);
    EXPECT_EQ(zolt_bmc_string_to_dump_format(env, "SmtLib1"), 1);
    EXPECT_EQ(zolt_bmc_string_to_dump_format(env, nullptr), 0);
    EXPECT_STREQ(zolt_bmc_dump_format_to_string(env, 0), "(no format)");
    EXPECT_STREQ(zolt_bmc_dump_format_to_string(env, 2), "smtlib2");
  }));
  for (const std::function<void()>& wrong : std::vector<std::function<void()>>{
           [&] { zolt_bmc_string_to_dump_format(env, "smtlib"); }, [&] { zolt_bmc_dump_format_to_string(env, 3); }}) {
    EXPECT_FALSE(ErrorMgr_protect(errmgr, wrong));
    EXPECT_NE(err_text().find("Wrong dump format specified."), std::string::npos);
  }
  for (int format : {0, 5}) {
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { zolt_bmc_dump_to_file(zenc, T(), "never", format); }));
    EXPECT_NE(err_text().find(format == 0 ? "No dump format specified" : "Wrong dump format specified"),
              std::string::npos);
  }
}

TEST_F(ZoltBmcDriverUnitTest, DumpFilesOfTheDrivers) {
  load(kCounter);
  TeldTempDir dir;
  const std::string templ = dir.str() + "/p@n_k@k";
  Prop_ptr p = invar("x != 7");
  Prop_set_index(p, 4);
  // Only dumps: base and step per bound, no extra problem without the
  // flag, and no verdict.
  Run r = run(p, [&] {
    return Zoltrix_bmc_check_invar(env, p, 1, 1, ZOLT_BMC_INVAR_EEN_SORENSSON, false, true, false, 2, templ.c_str());
  });
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dump_names(dir), (std::vector<std::string>{"p4_k0_bmc_base_.smtlib2", "p4_k0_bmc_step_.smtlib2",
                                                       "p4_k1_bmc_base_.smtlib2", "p4_k1_bmc_step_.smtlib2"}));
  Prop_ptr q = ltl("G x < 2");
  Prop_set_index(q, 1);
  run(q, [&] { return Zoltrix_bmc_check_ltl(env, q, 1, Bmc_Utils_GetNoLoopback(), 0, true, 1, templ.c_str()); });
  EXPECT_TRUE(std::filesystem::exists(dir.file("p1_k0X.smtlib1")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("p1_k1X.smtlib1")));
  // A directory that does not exist: the warning, and the check goes on
  // to its verdict.
  Prop_ptr lost = invar("x < 2");
  Run w = run(lost, [&] {
    return Zoltrix_bmc_check_invar(env, lost, 3, 1, ZOLT_BMC_INVAR_FALSIFICATION, false, false, false, 2,
                                   (dir.str() + "/missing/f").c_str());
  });
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.status, Prop_False);
  EXPECT_NE(w.out.find("\n*************    WARNING    *************\nAn error has occurred when writing the file \"" +
                       dir.str() +
                       "/missing/f_bmc_falsification.smtlib2\".\n(error was 'No such file or "
                       "directory')\nsmtlib2 dumping aborted.\n*************  END WARNING  *************\n\n"),
            std::string::npos)
      << w.out;
  // A symbolic link planted at the name is not followed.
  const std::string target = dir.str() + "/target";
  ASSERT_EQ(symlink(target.c_str(), (dir.str() + "/s_bmc_classic.smtlib2").c_str()), 0);
  Prop_ptr linked = invar("x <= 5");
  Run l = run(linked, [&] {
    return Zoltrix_bmc_check_invar(env, linked, 1, 1, ZOLT_BMC_INVAR_CLASSIC, false, false, false, 2,
                                   (dir.str() + "/s").c_str());
  });
  EXPECT_EQ(l.status, Prop_True);
  EXPECT_NE(l.out.find("An error has occurred when writing the file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
