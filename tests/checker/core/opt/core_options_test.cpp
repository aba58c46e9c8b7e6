// The core options in an environment: defaults and visibility, checks,
// triggers that keep options in step, and the accessors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils_opts.h"
#include "checker/core/wff/ExprMgr.h"
#include "teld_test_capture.h"

namespace {

// Builds a small environment for each test, with streams, logger, strings, options, errors and
// nodes, and drives the registered options through both the generic registry calls and the named
// accessors. The error stream is captured, so a test can check the exact message as well as the
// refusal. Many options act on others or on the decision-diagram manager when they change, and the
// tests look at those side effects after each set, unset and reset. Reading the captured errors
// also clears them, so each check sees just the messages since the previous one.
class CoreOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    opts = OptsHandler_get_instance(env);
    // The stream manager must exist before its error stream can be replaced. From here on it owns
    // the capture's file and closes it on shutdown.
    StreamMgr_set_error_stream(static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER)), err.give());
  }

  // The packages are shut down in the reverse order of SetUp, so each one can still use those
  // started before it. The environment itself goes last.
  void TearDown() override {
    MarvoEnv_remove_value(env, ENV_DD_MGR);
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);  // closes err's file
    MarvoEnv_destroy(env);
  }

  // The error stream's text since the last call.
  std::string errors() { return err.take(); }

  // The registry returns an allocated text that the caller must free, so it is copied into a
  // string first.
  std::string value(const char* name) {
    char* text = OptsHandler_get_string_representation_option_value(opts, name);
    std::string s = text;
    MMfree(text);
    return s;
  }

  MarvoEnv_ptr env = nullptr;
  OptsHandler_ptr opts = nullptr;
  TeldCapture err;  // given to the streams, which close it
};

TEST_F(CoreOptionsTest, PublicListingShowsPathsAndHidesPrivateOptions) {
  const std::string listing = teld_written_text([&](std::FILE* f) { OptsHandler_print_all_options(opts, f, false); });
  // The default search path is the current directory, a colon and the library directory, printed
  // in quotes. The directory is asked for at run time because it depends on the installation; the
  // returned text is the caller's to free.
  char* library = CInit_MarvoObtainLibrary();
  const std::string open_path = std::string("\".:") + library + "\"";
  MMfree(library);
  // Finds the listing line of one option, or gives an empty string when the option is not listed.
  // The scan counts on a newline at the end of every line, since the next line starts right behind
  // it.
  auto line_of = [&listing](const std::string& name) {
    for (std::size_t at = 0; at < listing.size();) {
      std::size_t end = listing.find('\n', at);
      std::string line = listing.substr(at, end - at);
      // The space is part of the comparison, so a name does not match a longer option that merely
      // begins with it.
      if (line.compare(0, name.size() + 1, name + " ") == 0) return line;
      at = end + 1;
    }
    return std::string();
  };
  EXPECT_NE(line_of("open_path").find(open_path), std::string::npos) << listing;
  EXPECT_NE(line_of("output_order_file").find("\"temp.ord\""), std::string::npos);
  EXPECT_NE(line_of("traces_regexp").find(" NULL"), std::string::npos);
  // These private options are registered but must not appear when the listing is asked for public
  // ones only.
  for (const char* hidden :
       {"program_name", "batch", "ignore_spec", "ignore_invar", "run_cpp", "print_reachable", "prop_no"}) {
    EXPECT_EQ(line_of(hidden), "") << hidden;
  }
  // Case-insensitive order: every line sorts after the one before.
  std::string previous;
  for (std::size_t at = 0; at < listing.size();) {
    std::size_t end = listing.find('\n', at);
    std::string name = listing.substr(at, listing.find(' ', at) - at);
    // The comparison is strict, so it also rules out the same name appearing twice. The empty
    // starting value sorts before any name.
    EXPECT_LT(strcasecmp(previous.c_str(), name.c_str()), 0) << name;
    previous = name;
    at = end + 1;
  }
}

// Nothing is set before these reads, so they pin the registered defaults. A changed default shows
// up here first, and other tests in this file rely on several of them, such as batch being on and
// partitioning being conjunctive.
TEST_F(CoreOptionsTest, DefaultsReadThroughTheAccessors) {
  EXPECT_STREQ(get_pgm_name(opts), "Marvo");
  EXPECT_EQ(get_input_file(opts), nullptr);
  EXPECT_TRUE(is_default_order_file(opts));
  EXPECT_FALSE(opt_trans_order_file(opts));
  EXPECT_EQ(get_output_word_format(opts), 10);
  EXPECT_EQ(get_verbose_level(opts), 0);
  EXPECT_EQ(opt_shown_states_level(opts), 25);
  EXPECT_STREQ(get_pp_list(opts), "");
  EXPECT_TRUE(opt_forward_search(opts));
  EXPECT_TRUE(opt_use_reachable_states(opts));
  EXPECT_TRUE(opt_batch(opts));
  EXPECT_EQ(get_reorder_method(opts), 4);  // sift
  EXPECT_TRUE(opt_conj_partitioning(opts));
  EXPECT_EQ(get_conj_part_threshold(opts), 1000);
  EXPECT_EQ(get_prop_print_method(opts), 0);
  EXPECT_EQ(get_prop_no(opts), -1);
  EXPECT_STREQ(opt_traces_hiding_prefix(opts), "__");
  EXPECT_EQ(get_vars_order_type(opts), 3);
  EXPECT_EQ(get_bdd_static_order_heuristics(opts), 1);
  EXPECT_EQ(get_rbc2cnf_algorithm(opts), 2);
  EXPECT_STREQ(get_sat_solver(opts), "TinSat");
  EXPECT_STREQ(opt_check_invar_strategy_as_string(opts), "forward");
  EXPECT_STREQ(opt_check_invar_fb_heuristic_as_string(opts), "zigzag");
  EXPECT_STREQ(opt_check_invar_bddbmc_heuristic_as_string(opts), "steps");
  EXPECT_EQ(opt_check_invar_bddbmc_heuristic_threshold(opts), 10);
  EXPECT_TRUE(opt_is_daggifier_enabled(opts));
  EXPECT_EQ(opt_get_daggifier_counter_threshold(opts), 3);
  EXPECT_EQ(opt_get_daggifier_depth_threshold(opts), 2);
  EXPECT_EQ(get_oreg_justice_emptiness_bdd_algorithm(opts), 0);
  EXPECT_EQ(get_default_simulation_steps(opts), 10);
  EXPECT_TRUE(opt_use_ansi_c_div_op(opts));
  EXPECT_FALSE(opt_expand_wordarrays(opts));
}

TEST_F(CoreOptionsTest, WordFormatAndShownStatesRefuseOutOfRangeNumbersWithTheirMessage) {
  struct Case {
    const char* option;
    const char* text;
    bool accepted;
    const char* message;
  };
  // Two kinds of refusal are told apart. A number outside the permitted values, such as 12 or
  // 65536, brings the option's own message; a text that does not count as a number, such as x or
  // -9999, is refused silently. 65535 is the highest value that passes and 0 lies just below the
  // lowest.
  const Case cases[] = {
      {OPT_OUTPUT_WORD_FORMAT, "16", true, ""},
      {OPT_OUTPUT_WORD_FORMAT, "12", false, "Valid values are 2, 8, 10 and 16.\n"},
      {OPT_OUTPUT_WORD_FORMAT, "x", false, ""},
      {OPT_OUTPUT_WORD_FORMAT, "", false, ""},
      {OPT_SHOWN_STATES, "0", false, "Number must be 1 <= n <= 65535\n"},
      {OPT_SHOWN_STATES, "65536", false, "Number must be 1 <= n <= 65535\n"},
      {OPT_SHOWN_STATES, "65535", true, ""},
      {OPT_SHOWN_STATES, "-9999", false, ""},
      {OPT_SHOWN_STATES, "", false, ""},
  };
  for (const Case& c : cases) {
    // The text before the attempt is kept, because a refused value must leave the option as it
    // was.
    const std::string before = value(c.option);
    EXPECT_EQ(OptsHandler_set_option_value(opts, c.option, c.text), c.accepted) << c.text;
    EXPECT_EQ(errors(), c.message) << c.option << " " << c.text;
    EXPECT_EQ(value(c.option), c.accepted ? std::string(c.text) : before);
  }
  // The typed reads see the last accepted value of each option: the refused attempts that followed
  // 65535 and 16 changed nothing.
  EXPECT_EQ(opt_shown_states_level(opts), 65535);
  EXPECT_EQ(get_output_word_format(opts), 16);
}

TEST_F(CoreOptionsTest, SatSolverNameIsNormalisedOrRefusedWithTheList) {
  EXPECT_TRUE(OptsHandler_set_option_value(opts, OPT_SAT_SOLVER, "tinsat"));
  // The name is matched without regard to case, and the accessor returns the solver's proper
  // spelling.
  EXPECT_STREQ(get_sat_solver(opts), "TinSat");
  EXPECT_FALSE(OptsHandler_set_option_value(opts, OPT_SAT_SOLVER, "zchaff"));
  EXPECT_EQ(errors(), "The available SAT solvers are: TinSat \n");
  // The registry still holds the text as it was typed, not the normalised name, and the refused
  // zchaff did not replace it.
  EXPECT_EQ(value(OPT_SAT_SOLVER), "tinsat");
}

TEST_F(CoreOptionsTest, ObsoleteAndFixedOptionsRefuseEveryChange) {
  EXPECT_FALSE(OptsHandler_set_option_value(opts, OPT_RUN_CPP, "1"));
  EXPECT_EQ(errors(),
            "Error: the \"run_cpp\" option is no longer supported - use \"pp_list cpp\" "
            "instead.\n");
  EXPECT_EQ(value(OPT_RUN_CPP), "");

  set_rbc_inlining_lazy(opts);
  EXPECT_EQ(errors(), "Warning: setting of variable rbc_inlining_lazyis not currently allowed\n");
  EXPECT_FALSE(opt_rbc_inlining_lazy(opts));
  // Only setting is refused; a reset to the default goes through.
  EXPECT_TRUE(OptsHandler_reset_option_value(opts, OPT_RBC_INLINING_LAZY));
}

TEST_F(CoreOptionsTest, PrintReachableAlsoSetsForwardSearchAndReachableStates) {
  // Switching forward search off takes the reachable-states option with it, so both start off and
  // the next step can show that they are switched on.
  unset_forward_search(opts);
  EXPECT_FALSE(opt_use_reachable_states(opts));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, OPT_PRINT_REACHABLE, "1"));
  EXPECT_TRUE(opt_forward_search(opts));
  EXPECT_TRUE(opt_use_reachable_states(opts));
  // The link works in both directions: clearing print_reachable clears the other two, whichever
  // values they had before it was set.
  unset_print_reachable(opts);
  EXPECT_FALSE(opt_forward_search(opts));
  EXPECT_FALSE(opt_use_reachable_states(opts));
}

TEST_F(CoreOptionsTest, AffinityIsOnExactlyWhileNoClusterOrderFileIsNamed) {
  // The two options exclude each other. Naming a cluster order file switches affinity off, and
  // resetting the file name brings it back without a separate call.
  set_trans_order_file(opts, "clusters.ord");
  EXPECT_FALSE(opt_affinity(opts));
  EXPECT_TRUE(opt_trans_order_file(opts));
  reset_trans_order_file(opts);
  EXPECT_TRUE(opt_affinity(opts));
  EXPECT_FALSE(opt_trans_order_file(opts));
}

TEST_F(CoreOptionsTest, TracesRegexpIsCheckedAsAnExtendedExpression) {
  // Both + and | are operators in extended syntax, so this pattern compiles. It stays in place as
  // the value that the refused patterns below must not replace.
  set_traces_regexp(opts, "a+|b");
  EXPECT_STREQ(opt_traces_regexp(opts), "a+|b");
  EXPECT_EQ(errors(), "");
  // "(" opens a group in extended syntax: unbalanced, unlike in basic syntax.
  for (const char* bad : {"[a", "(a"}) {
    EXPECT_FALSE(OptsHandler_set_option_value(opts, OPT_TRACES_REGEXP, bad));
    const std::string text = errors();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The reason in the brackets comes from the regular expression library and may differ between
    // systems, so just the text around it is compared.
    EXPECT_EQ(text.rfind(std::string("Error: could not parse '") + bad + "' (", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 2), ")\n");
    EXPECT_STREQ(opt_traces_regexp(opts), "a+|b");
  }
}

TEST_F(CoreOptionsTest, ReorderingFollowsTheOptionsBothWays) {
  // The decision-diagram manager the triggers act on, and its leaf values.
  struct DdPackage {
    MarvoEnv_ptr env;
    explicit DdPackage(MarvoEnv_ptr e) : env(e) {
      ExprMgr_pkg_init(env);
      Dd_init(env);
    }
    // This runs when the test body ends, also after a failed ASSERT, and therefore before
    // TearDown. The decision diagrams are thus shut down while the node package and the
    // environment still exist.
    ~DdPackage() {
      Dd_quit(env);
      ExprMgr_pkg_quit(env);
    }
  } package(env);
  // The manager exists only once the package above has been built, so it cannot be fetched
  // earlier.
  BdxManager* mgr = DDMgr_get_dd_manager(DD_MGR(MarvoEnv_get_value(env, ENV_DD_MGR)));
  struct State {
    bool enabled;
    int method;
  };
  // Asks the manager itself rather than the options, so the checks show that a trigger really
  // reached it. One call gives both the on/off state and the method.
  auto dd = [&] {
    State s{};
    s.enabled = Bdx_ReorderingStatus(mgr, &s.method) != 0;
    return s;
  };
  ASSERT_TRUE(OptsHandler_set_option_value(opts, OPT_REORDER_METHOD, "window4"));
  EXPECT_EQ(get_reorder_method(opts), 10);
  EXPECT_FALSE(dd().enabled);  // armed and disabled again: dynamic_reorder is off

  // Either option alone controls reordering. Each is switched by text, then by the boolean setter,
  // then by a reset to its default, which is off; the triggers must run on all three routes. The
  // method chosen earlier, 10 for window4, survives the switching.
  for (const char* option : {OPT_DYNAMIC_REORDER, OPT_ENABLE_REORDER}) {
    ASSERT_TRUE(OptsHandler_set_option_value(opts, option, "1"));
    EXPECT_TRUE(dd().enabled) << option;
    EXPECT_EQ(dd().method, 10);
    ASSERT_TRUE(OptsHandler_set_option_value(opts, option, "0"));
    EXPECT_FALSE(dd().enabled) << option;
    OptsHandler_set_bool_option_value(opts, option, true);
    EXPECT_TRUE(dd().enabled);
    OptsHandler_reset_option_value(opts, option);
    EXPECT_FALSE(dd().enabled);
  }
  // With dynamic reordering already on, a change of method must leave the manager enabled, unlike
  // the first change above, which was made while it was off.
  set_dynamic_reorder(opts);
  set_reorder_method(opts, 5);
  EXPECT_TRUE(dd().enabled);
  EXPECT_EQ(dd().method, 5);
  // The setter takes code 5 and stores the matching name, so the registry reads sift_converge.
  EXPECT_EQ(value(OPT_REORDER_METHOD), "sift_converge");
}

TEST_F(CoreOptionsTest, ReadingTheScriptFileTurnsBatchOff) {
  ASSERT_TRUE(opt_batch(opts));
  // The read has a side effect: asking for the script file clears batch even when no file is set.
  // Batch therefore has to be checked before this call.
  EXPECT_EQ(get_script_file(opts), nullptr);
  EXPECT_FALSE(opt_batch(opts));
}

TEST_F(CoreOptionsTest, PreprocessorOptionsCheckTheirFiles) {
  // A missing m4 file is reported but still accepted, so the path is stored in spite of the
  // message.
  EXPECT_TRUE(OptsHandler_set_option_value(opts, OPT_PP_M4_PATH, "/no/such/dir/m4"));
  EXPECT_EQ(errors(), "Preprocessor file /no/such/dir/m4 does not exist.\n");
  EXPECT_STREQ(get_pp_m4_path(opts), "/no/such/dir/m4");
  // The notice about the removed preprocessor is expected at verbose level 1. The level goes back
  // to 0 so that later message checks are not disturbed.
  set_verbose_level(opts, 1);
  reset_pp_m4_path(opts);
  EXPECT_EQ(errors(), "User specified /no/such/dir/m4 preprocessor removed.\n");
  set_verbose_level(opts, 0);

  // Setting by text is all or nothing: a single unknown name refuses the list and cpp is not taken
  // either.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, OPT_PP_LIST, "cpp nosuchpp"));
  EXPECT_EQ(errors(), "Some of the specified preprocessors does not exist\n");
  EXPECT_STREQ(get_pp_list(opts), "");
  // The accessor is more lenient than the registry call. It drops the unknown name and the blanks
  // around the words, so just cpp remains.
  set_pp_list(opts, " cpp \t nosuchpp ", env);
  EXPECT_STREQ(get_pp_list(opts), "cpp");
  EXPECT_TRUE(OptsHandler_set_option_value(opts, OPT_PP_LIST, "cpp"));
}

TEST_F(CoreOptionsTest, EnumeratedAccessorsConvertCodesAndListValuesBackwards) {
  // The accessors take numeric codes while the registry stores names: 2 selects Iwls95CP and 0
  // monolithic. The reset returns to conjunctive partitioning, the default.
  set_partition_method(opts, 2);
  EXPECT_TRUE(opt_iwls95cp_partitioning(opts));
  set_monolithic(opts);
  EXPECT_EQ(get_partition_method(opts), 0);
  reset_partitioning_method(opts);
  EXPECT_TRUE(opt_conj_partitioning(opts));

  set_check_invar_strategy(opts, 3);
  EXPECT_STREQ(opt_check_invar_strategy_as_string(opts), "bdd-bmc");
  set_rbc2cnf_algorithm(opts, 1);
  EXPECT_EQ(value(OPT_RBC_RBC2CNF_ALGORITHM), "tseitin");
  // Unsetting does not clear the option but restores its default algorithm, 2, after 1 had stored
  // tseitin.
  unset_rbc2cnf_algorithm(opts);
  EXPECT_EQ(get_rbc2cnf_algorithm(opts), 2);
  set_vars_order_type(opts, 2);
  EXPECT_EQ(value(OPT_VARS_ORDER_TYPE), "topological");
  set_oreg_justice_emptiness_bdd_algorithm(opts, 1);
  EXPECT_EQ(value(OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM), "EL_fwd");

  int count = 0;
  // The values come back as a list of nodes that the caller must free. They run from the last
  // registered to the first, so Monolithic, which has code 0, is at the end.
  node_ptr list = OptsHandler_get_enum_option_values_as_node(opts, env, OPT_PARTITION_METHOD, &count);
  std::vector<std::string> names;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    // The left child of an ATOM node holds a string handle rather than a node, so the type is
    // checked before the cast below.
    ASSERT_EQ(node_get_type(car(l)), ATOM);
    names.push_back(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(car(l)))));
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(names, (std::vector<std::string>{"Iwls95CP", "Threshold", "Monolithic"}));
  free_list(static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR)), list);
}

TEST_F(CoreOptionsTest, VerboseLevelReachesTheLoggerAndTheUtilities) {
  EXPECT_EQ(Utils_opt_verbose_level(opts), 0);
  // Without an options handler the utility reads the level as 0 instead of failing.
  EXPECT_EQ(Utils_opt_verbose_level(nullptr), 0);
  set_verbose_level(opts, 2);
  EXPECT_EQ(Utils_opt_verbose_level(opts), 2);
  // At level 2 the two tests differ exactly at the boundary: at least 2 holds, above 2 does not.
  EXPECT_TRUE(opt_verbose_level_ge(opts, 2));
  EXPECT_FALSE(opt_verbose_level_gt(opts, 2));
  set_input_file(opts, "model.duz");
  EXPECT_STREQ(Utils_opt_input_file(opts), "model.duz");
  EXPECT_STREQ(Utils_opt_program_name(opts), "Marvo");
}

using CoreOptionsDeathTest = CoreOptionsTest;

// Each code lies just outside the ones used above: partition methods end at 2, the conversion
// algorithms start at 1 and the invariant strategies end at 3. Each statement runs in a child
// process, whose exit code and error text are compared.
TEST_F(CoreOptionsDeathTest, CodesWithoutANameStopTheProcess) {
  EXPECT_EXIT(set_partition_method(opts, 3), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(set_rbc2cnf_algorithm(opts, 0), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(opt_check_invar_strategy_to_string(4), ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
