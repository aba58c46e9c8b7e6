// The extension layer's bring-up: the thirty packages in their order and
// its reverse (shown by recording stand-ins), the quit of the started ones
// after a failed init, what the packages leave in an environment, and the
// SMT package's options, its model building and its command wrappers.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/psynth/tavoxProb.h"
#include "extension/core/zoltrix/simulate/zoltSimulate.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "teld_test_capture.h"
#include "teld_test_files.h"
#include "zolt_enc_fixture.h"

namespace {

// The bring-up is checked at three levels. Small tables of recording functions go through
// tavox_init_packages and tavox_quit_packages, and tavox_record collects the calls in order.
// TavoxEnvTest then starts the real layer in an environment and reads its traces there: log lines,
// flags, values, options and symbol layers. ZoltrixGoTest adds a model file and Zoltrix_go, and
// calls the simulation and writing wrappers on the encoding that results. The tests that start the
// layer rely on the flag up, which tells TearDown whether there is still something to quit.
std::vector<std::string> tavox_record;

// The number is a template argument because a table entry holds a plain function that receives
// only the environment. Each instance is thus a distinct function that knows its own number.
template <int N>
void rec_init(MarvoEnv_ptr) {
  tavox_record.push_back("init " + std::to_string(N));
}
template <int N>
void rec_quit(MarvoEnv_ptr) {
  tavox_record.push_back("quit " + std::to_string(N));
}
// Records its line before throwing, so the record shows where in the order the failure came.
void rec_fail(MarvoEnv_ptr) {
  tavox_record.push_back("init fails");
  throw std::runtime_error("no");
}

TEST(TavoxPackages, StartInOrderAndStopInReverseAlsoAfterAFailedInit) {
  const TavoxPackage ok[] = {
      {"a", rec_init<1>, rec_quit<1>}, {"b", rec_init<2>, rec_quit<2>}, {"c", rec_init<3>, rec_quit<3>}};
  tavox_record.clear();
  // The environment can be null here because the recording functions ignore it.
  tavox_init_packages(nullptr, ok, 3);
  tavox_quit_packages(nullptr, ok, 3);
  EXPECT_EQ(tavox_record, (std::vector<std::string>{"init 1", "init 2", "init 3", "quit 3", "quit 2", "quit 1"}));
  // The third of four entries throws. Its own quit, which would record "quit 9", must not run
  // because it never started, and "c" must not be reached. The two started packages are quit in
  // reverse and the exception still reaches the caller.
  const TavoxPackage failing[] = {{"a", rec_init<1>, rec_quit<1>},
                                  {"b", rec_init<2>, rec_quit<2>},
                                  {"x", rec_fail, rec_quit<9>},
                                  {"c", rec_init<3>, rec_quit<3>}};
  tavox_record.clear();
  EXPECT_THROW(tavox_init_packages(nullptr, failing, 4), std::runtime_error);
  EXPECT_EQ(tavox_record, (std::vector<std::string>{"init 1", "init 2", "init fails", "quit 2", "quit 1"}));

  std::size_t count = 0;
  const TavoxPackage* real = Tavox_packages(&count);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(real[i].name);
  // The comparison fixes names and order exactly, so adding, removing or moving a package means
  // changing this list too.
  EXPECT_EQ(names, (std::vector<std::string>{"TavoxCompilePkg",
                                             "Aig",
                                             "Automata",
                                             "BaPsl",
                                             "GR",
                                             "TavoxHrc",
                                             "Invgen",
                                             "Zoltrix",
                                             "PatternPkg",
                                             "TavoxProbPkg",
                                             "Bmc_Addon",
                                             "Cegar",
                                             "Cores",
                                             "ICoiMc",
                                             "Ic3",
                                             "Qe",
                                             "AbsBmc",
                                             "Abstraction",
                                             "Reqan",
                                             "Simp",
                                             "SugarMarvo",
                                             "Sym2ex",
                                             "Trace_Executor",
                                             "Kervil",
                                             "Ltlmc",
                                             "Ctp",
                                             "Kltl",
                                             "Param",
                                             "TavoxNodePkg",
                                             "WffAtExprRewriterPkg",
                                             "TimePkg"}));
}

class TavoxEnvTest : public ZoltEncTest {
 protected:
  // The option's text is a heap string that the caller frees, so it is copied first. A null
  // becomes "<null>", which keeps a missing value apart from an empty one and avoids building a
  // std::string from null.
  std::string option(const char* name) {
    char* v = OptsHandler_get_string_representation_option_value(opts, name);
    std::string out = v != nullptr ? v : "<null>";
    std::free(v);
    return out;
  }
  // The layer is quit before the base class tears down the environment it lives in, and only if it
  // is still up. Verbosity goes to 0 first, which keeps the quit lines out of the log.
  void TearDown() override {
    set_verbose_level(opts, 0);
    if (up) Tavox_Quit(env);
    ZoltEncTest::TearDown();
  }
  void start() {
    // A failed assertion returns from start alone, not from the calling test. It leaves up false,
    // so TearDown does not quit a layer that failed to start.
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { Tavox_Init(env); })) << err_text();
    up = true;
  }
  bool up = false;
};

TEST_F(TavoxEnvTest, PackagesLeaveTheirStateAndResetKeepsTheSmtOptions) {
  set_verbose_level(opts, 1);
  const std::string log = teld_logged(env, [&] { start(); });
  // The order of the packages is read from the positions of their lines in the log. The Zoltrix
  // line has no blank before its line break, unlike the other two, and the search strings must
  // keep that difference.
  const std::size_t gr = log.find("Initializing the GR package... \n");
  const std::size_t invgen = log.find("Initializing the Invgen package... \n");
  const std::size_t zoltrix = log.find("Initializing the Zoltrix package...\n");
  EXPECT_NE(gr, std::string::npos) << log;
  EXPECT_LT(gr, invgen) << log;
  EXPECT_LT(invgen, zoltrix) << log;
  EXPECT_TRUE(MarvoEnv_get_flag(env, "zoltrix_initialized"));
  EXPECT_TRUE(MarvoEnv_get_flag(env, "ba_psl_initialized"));
  EXPECT_TRUE(MarvoEnv_get_flag(env, "cores_initialized"));
  EXPECT_EQ(MarvoEnv_get_value(env, "env_time_domain_type"), NODE_FROM_INT(1));
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "duz2aig_new_encoding"));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "duz2aig_new_encoding"));
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "ic3.portfolio_exe"));
  EXPECT_EQ(option("ic3.portfolio_exe"), "");
  EXPECT_NE(SymbTable_get_layer(st, "____PI___LAYER___"), nullptr);

  // A second init of the SMT package does nothing.
  EXPECT_EQ(teld_logged(env, [&] { Zoltrix_init(env); }), "");

  // The user's SMT options survive a reset; a format number of neither
  // kind is refused and changes nothing.
  EXPECT_TRUE(set_zolt_dump_format(opts, 1));
  EXPECT_FALSE(set_zolt_dump_format(opts, 3));
  EXPECT_EQ(get_zolt_dump_format(opts), 1);
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "ic3.portfolio_exe", "/bin/true"));
  // A reset as the command makes it: the layer down, the core packages
  // restarted (options survive), the layer up again.
  const std::string reset = teld_logged(env, [&] {
    // The layer goes down before the core restarts under it. It is up again at the end of the
    // block, so the flag up stays true.
    Tavox_Quit(env);
    CInit_reset_first(env);
    CInit_reset_last(env);
    Tavox_Init(env);
  });
  // The pointer is fetched again after the core restart, because the layer lookup after the final
  // quit uses it.
  st = MarvoEnv_get_symb_table(env);
  EXPECT_LT(reset.find("Quitting the Zoltrix package...\n"), reset.find("Quitting the Invgen package... \n"));
  EXPECT_LT(reset.find("Quitting the Invgen package... \n"), reset.find("Quitting the GR package... \n"));
  EXPECT_EQ(get_zolt_dump_format(opts), 1);
  // Setting the option by text is checked after the reset as well: the unknown name is refused and
  // the value stays 1.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "zolt_dump_format", "smtlib"));
  EXPECT_EQ(get_zolt_dump_format(opts), 1);
  EXPECT_EQ(option("ic3.portfolio_exe"), "/bin/true");

  Tavox_Quit(env);
  // The test has quit the layer itself, so TearDown must not do it a second time.
  up = false;
  // Asks whether the entries exist at all, since a quit removes them and does not just clear them.
  EXPECT_FALSE(MarvoEnv_has_flag(env, "zoltrix_initialized"));
  EXPECT_FALSE(MarvoEnv_has_value(env, "env_time_domain_type"));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, "duz2aig_new_encoding"));
  EXPECT_EQ(SymbTable_get_layer(st, "____PI___LAYER___"), nullptr);
  // A quit of the SMT package that never ran does nothing.
  EXPECT_EQ(teld_logged(env, [&] { Zoltrix_quit(env); }), "");
}

// Zoltrix_go over a model file of the options, and the wrappers over the
// model it builds.
class ZoltrixGoTest : public TavoxEnvTest {
 protected:
  // Brings the layer up, then sets the input file and, if asked, the cone of influence, since
  // Zoltrix_go takes both from the options. The result starts at -1, so a fatal error that skips
  // the assignment cannot pass for the success value 0.
  void go_model(const std::string& text, bool coi, bool force = false) {
    start();
    const std::string path = write_file("go.duz", text);
    set_input_file(opts, path.c_str());
    if (coi) set_cone_of_influence(opts);
    int r = -1;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Zoltrix_go(env, force); })) << err_text();
    EXPECT_EQ(r, 0) << err_text();
  }
  TraceMgr_ptr traces() { return MarvoEnv_get_trace_mgr(env); }
};

// The counter starts at 0 and the input adds 1 or 2 in each step, so every step offers exactly two
// successors. The simulation answers below depend on these numbers.
const char* const kGoModel =
    "MODULE main\nVAR n : integer; b : boolean;\nIVAR i : integer;\n"
    "INIT n = 0 & !b\nTRANS next(n) = n + i & (i = 1 | i = 2)\nTRANS next(b) = !b\n";

TEST_F(ZoltrixGoTest, BuildsTheGlobalEncodingWithEvaluatorAndExecutors) {
  // Asked before the layer is even started, the check answers 1 and writes its advice to the given
  // file. Once the model is built it answers 0, and a null file will do.
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { EXPECT_EQ(Zoltrix_check_if_model_was_built(env, f), 1); }),
            "SMT model not built. Use the 'go_zolt' command.\n");
  go_model(kGoModel, false);
  EXPECT_EQ(Zoltrix_check_if_model_was_built(env, nullptr), 0);
  ASSERT_NE(Zolt_get_zolt_encoding(env), nullptr);
  EXPECT_NE(TraceMgr_get_evaluator(traces()), nullptr);
  EXPECT_NE(TraceMgr_get_complete_trace_executor(traces(), "smt"), nullptr);
  EXPECT_NE(TraceMgr_get_partial_trace_executor(traces(), "smt"), nullptr);
  EXPECT_NE(TraceMgr_get_partial_trace_executor(traces(), "smt_r"), nullptr);
  // A check that removes the encoder takes the evaluator over it along;
  // the next go makes both again.
  Zolt_quit_encodings(env);
  // The evaluator works over the encoder, so it must not stay registered once the encoder is gone.
  EXPECT_EQ(TraceMgr_get_evaluator(traces()), nullptr);
  int r = -1;
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Zoltrix_go(env, false); }));
  EXPECT_EQ(r, 0);
  EXPECT_NE(Zolt_get_zolt_encoding(env), nullptr);
  EXPECT_NE(TraceMgr_get_evaluator(traces()), nullptr);

  // The wrappers over the built model: a pick, two steps, feasibility.
  EXPECT_EQ(Zoltrix_simulate_pick_state(env, traces(), nullptr, "n = 1", 0, false, false), 1);
  EXPECT_EQ(err_text(), "No trace: constraint and initial state are inconsistent\n");
  EXPECT_EQ(Zoltrix_simulate_pick_state(env, traces(), nullptr, "TRUE", 0, false, false), 0);
  // Takes input 2 twice, so n runs 0, 2, 4. The trace length of 2 counts the steps, not the three
  // states.
  EXPECT_EQ(Zoltrix_simulate(env, nullptr, "TRUE", "next(n) = n + 2", 0, 2, false, false, false, false, false), 0);
  EXPECT_EQ(err_text(), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(Trace_get_length(zolt_simulate_get_curr_sim_trace(env)), 2);
  // The doubled sign does not parse, so the call returns 1 and the trace stays at n = 4.
  EXPECT_EQ(Zoltrix_simulate(env, nullptr, "TRUE", "n = = 2", 0, 2, false, false, false, false, false), 1);
  EXPECT_TRUE(has(err_text(), "Parsing error: expected a simple expression.\n"));
  Olist_ptr none = Olist_create();
  // With no constraints the table is left out and only the two line breaks remain.
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { Zoltrix_simulate_check_feasable_constraints(env, none, f, true); }),
            "\n\n");
  // From n = 4 the inputs 1 and 2 lead to 5 and 6, so both constraints are feasible. The last
  // argument chooses between the table and a bare row of digits, one for each constraint in list
  // order.
  Olist_append(none, Compile_compile_nextwff_from_string(env, st, "next(n) = 5"));
  Olist_append(none, Compile_compile_nextwff_from_string(env, st, "next(n) = 6"));
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { Zoltrix_simulate_check_feasable_constraints(env, none, f, true); }),
            "\n#num\ttruth\tconstraint\n0\t1\tnext(n) = 5\n1\t1\tnext(n) = 6\n\n");
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { Zoltrix_simulate_check_feasable_constraints(env, none, f, false); }),
            "\n11\n");
  Olist_destroy(none);

  // The model in the native format, into a file.
  const std::string path = std::string(dir) + "/model.zolt";
  EXPECT_EQ(Zoltrix_write_model_flat(env, MarvoEnv_get_flat_hierarchy(env), path.c_str()), 0);
  const std::string written = teld_read_file(path);
  EXPECT_TRUE(has(written, "VAR n__AT1 : integer\n")) << written;
  EXPECT_TRUE(has(written, "\n# TRANS at step 0-1\n")) << written;
  // The layer of this name must not remain in the symbol table after the writing.
  EXPECT_EQ(SymbTable_get_layer(st, "________ZOLTRIX_______LAYER_____"), nullptr);
  // A path that cannot be opened makes the wrapper return 1 and report the name.
  EXPECT_EQ(Zoltrix_write_model_flat(env, MarvoEnv_get_flat_hierarchy(env), "/nonexistent/dir/m.zolt"), 1);
  EXPECT_TRUE(has(err_text(), "Unable to open file \"/nonexistent/dir/m.zolt\".\n"));
}

TEST_F(ZoltrixGoTest, ConeOfInfluenceDelaysTheExecutorsUnlessForced) {
  set_verbose_level(opts, 1);
  std::string log = teld_logged(env, [&] { go_model(kGoModel, true); });
  EXPECT_TRUE(has(log, "Construction of ZOLT model is delayed due to use of COI\n")) << log;
  // The evaluator is there even when the model is delayed, and only the executors wait. The forced
  // go below builds them although the option is still set.
  EXPECT_NE(TraceMgr_get_evaluator(traces()), nullptr);
  EXPECT_EQ(TraceMgr_get_complete_trace_executor(traces(), "smt"), nullptr);
  log = teld_logged(env, [&] { EXPECT_EQ(Zoltrix_go(env, true), 0); });
  EXPECT_FALSE(has(log, "delayed")) << log;
  EXPECT_NE(TraceMgr_get_complete_trace_executor(traces(), "smt"), nullptr);
}

// The step a package above installs runs in every go before the flat model
// is built, and its failure ends the go there; the extension's start-up
// installs the filling of the problem databases.
TEST_F(ZoltrixGoTest, TheInstalledStepRunsBeforeTheFlatModel) {
  go_model(kGoModel, false);
  EXPECT_TRUE(TavoxProbPkg_has_populated_databases(env));
  // Removing the encoding lets the checks below tell whether a go got as far as building one.
  Zolt_quit_encodings(env);
  static int runs = 0;
  static int answer = 0;
  // Set again here because the initialiser of a static runs once per process, while the test may
  // be repeated in it.
  runs = 0;
  answer = 1;
  // The step holds a plain function pointer, so the lambda cannot capture and reaches the two
  // counters because they are static. The step itself is static too, which keeps its address valid
  // for later go calls.
  static constexpr ZoltrixGoStep step{[](MarvoEnv_ptr) {
    ++runs;
    return answer;
  }};
  Zoltrix_set_go_step(env, &step);
  int r = -1;
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Zoltrix_go(env, false); }));
  // The step's own 1 comes back as the result of the go, and no encoding has been built.
  EXPECT_EQ(r, 1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Zolt_get_zolt_encoding(env), nullptr);
  answer = 0;
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Zoltrix_go(env, false); }));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(runs, 2);
  EXPECT_NE(Zolt_get_zolt_encoding(env), nullptr);
  // Without a step the go runs on its own.
  Zoltrix_set_go_step(env, nullptr);
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Zoltrix_go(env, false); }));
  EXPECT_EQ(r, 0);
  // Still 2, so the removed step was not called in the last go.
  EXPECT_EQ(runs, 2);
}

}  // namespace
