// The refinement and consistency commands called as the shell calls them:
// their errors and preconditions, the printing of a stored result without
// any engine, the files of teld_print_proof_obligations, and what a failed
// check leaves behind.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/Logger.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/checks/RefinementChecker.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/checks/TeldReqan.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/results/TeldVerdict.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "checker/core/compile/compile.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teld_shell_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

namespace rfs = std::filesystem;

// The directory of these inputs is fixed when the test is built. The path comes back by value, so
// a caller that passes c_str() to a command first binds it to a named string that outlives the
// call.
std::string refinement_data(const char* name) {
  return std::string(TELD_SOURCE_DIR) + "/tests/tool/shell/refinement/" + name;
}

// Copies the whole file, newlines included. A file that cannot be opened gives an empty string
// rather than an exception, so a document that was never written shows up as a failed search or a
// count of 0 in the caller.
std::string refinement_slurp(const rfs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test drives the commands through run and refine, and looks at three things: the exit code,
// the captured text of the two streams, and the command state that keeps the specification and the
// last stored result between commands.
class TeldRefinementCmdTest : public TeldShellTest {
 protected:
  // Empty until SetUp has seen that the scratch directory was made. The tests put every file they
  // write below it.
  rfs::path dir;
  // Held as a member, so the directory object outlives the test body and TearDown and goes only
  // with the fixture.
  TeldTempDir tmp_dir_{"teld_refcmd"};
  // The base part comes first because the option is set on the world it prepares. A fatal failure
  // here makes googletest skip the test body, so no test runs with an empty dir.
  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override { TeldShellTest::TearDown(); }
  // The exit code tells whether the command could do its work, not what it found: a refinement
  // that is NOT OK still returns 0, while a usage error or a failing engine returns 1.
  int refine(std::initializer_list<const char*> words) { return run(words, Teld_Cmd_teld_check_refinement); }
  // Loads one of the test models as the current specification. A test that needs a second model
  // first calls TeldPkg_state_env_reset. The function is void because ASSERT_EQ returns from it
  // without a value.
  void build(const char* file) {
    const std::string path = refinement_data(file);
    ASSERT_EQ(run({"go_teld", "-i", path.c_str()}, teld_cmd_go_teld), 0) << w.errors();
  }
  // Stores, as a complete check of ok.qct would: the implementation OK,
  // the environment of a.d NOT OK and that of b.d BOUND OK.
  void store_result() {
    // The verdicts written here differ on purpose from what an engine finds for ok.qct, where all
    // three obligations are OK. A test that sees NOT OK or BOUND OK afterwards therefore knows
    // that the text came from the store.
    TeldSpec_ptr spec = TeldCmdState_get_teld(state());
    TeldComponent_ptr system = TeldSpec_get_system_component(spec);
    TeldContract_ptr c =
        static_cast<TeldContract_ptr>(Oiter_element(Olist_first(TeldComponent_get_contract_list(system))));
    CheckRefinementResult_ptr result = CheckRefinementResult_create(spec);
    CheckRefinementResult_begin_summary(result);
    // The null member marks the obligation on the implementation, which concerns the contract
    // itself. The two environment obligations below each name a member of the refinement.
    CheckRefinementResult_add_value(result, CRR_VERDICT_OK, system, c, nullptr, CRR_PROOF_IMPLEMENTATION, false);
    CheckRefinementResult_set_res_summary(result, CRR_VERDICT_OK);
    // Indexed by the position of a member in the set, so the refinement of c must have no more
    // than two members and keep its order: the first, a.d, gets NOT OK and the second, b.d, gets
    // BOUND OK.
    const CrrVerdict verdicts[] = {CRR_VERDICT_NOT_OK, CRR_VERDICT_BOUND_OK};
    int i = 0;
    Set_t set = TeldComponent_get_contract_refinement(system, c);
    Set_Iterator_t it;
    SET_FOREACH(set, it) {
      // The set holds only contract ids, while the result takes contracts, so each id is wrapped
      // in a bare contract that lives for one pass of the loop.
      TeldContract_ptr member = TeldContract_create(w.env);
      TeldContract_set_id(member, static_cast<node_ptr>(Set_GetMember(set, it)));
      CheckRefinementResult_add_value(result, verdicts[i], system, c, member, CRR_PROOF_ENVIRONMENT, true);
      // The summary gathers the verdicts and does not just keep the last one. Here it is given OK,
      // NOT OK and BOUND OK in turn, and the printed summary still says that some checks failed.
      CheckRefinementResult_set_res_summary(result, verdicts[i]);
      TeldContract_destroy(member);
      ++i;
    }
    // Complete means that every obligation of the specification has a value, here one
    // implementation and two environments. Without it the command would not take the result for
    // that of a whole check.
    ASSERT_TRUE(CheckRefinementResult_is_complete(result));
    TeldCmdState_set_refinement(state(), result);
    // As a check of the whole system with bmc and bound 3 leaves it.
    TeldCmdRefinementSettings settings;
    // These settings decide later whether a command may print the stored result. A request for bmc
    // with bound 3 agrees with them, while bound 4 or the bdd engine does not and starts a new
    // check.
    settings.algorithm = TeldEngine::Bmc;
    settings.bound = 3;
    settings.component = TeldComponent_get_name(system);
    TeldCmdState_set_refinement_settings(state(), settings);
  }
};

// Every refused command must return 1 with exactly its own message and leave no result behind. The
// messages are compared whole, down to the blank before the newline in the last one of the table.
TEST_F(TeldRefinementCmdTest, ErrorsComeBeforeAnyCheck) {
  build("ok.qct");
  struct Case {
    std::initializer_list<const char*> words;
    const char* errors;
  };
  // Without -c a contract is looked up in the system component, so the first unknown contract is
  // reported for 'system' and the second for 'Stage'. The last case names a contract that exists
  // but has no refinement to check.
  const Case cases[] = {
      {{"teld_check_refinement", "-k", "0"}, "Error: The bound specified with -k must be greater than 0\n"},
      {{"teld_check_refinement", "-f", "xml"}, "Error: option -o is mandatory with -f xml\n"},
      {{"teld_check_refinement", "-c", "Nope"},
       "Error: the specified component Nope does not belong to the teld specification.\n"},
      {{"teld_check_refinement", "-C", "nope"},
       "Error: the specified contract nope does not belong to component 'system'\n"},
      {{"teld_check_refinement", "-c", "Stage", "-C", "nope"},
       "Error: the specified contract nope does not belong to component 'Stage'\n"},
      {{"teld_check_refinement", "-c", "Stage", "-C", "d"}, "Error: the specified contract 'd' is not refined \n"},
  };
  for (const Case& c : cases) {
    // Labels a failure with the option under test. Every row has at least three words, so the one
    // at index 1 exists.
    SCOPED_TRACE(*(c.words.begin() + 1));
    EXPECT_EQ(refine(c.words), 1);
    // The exact comparison works in a loop because reading the errors also empties them, so each
    // pass sees only the text of its own command.
    EXPECT_EQ(w.errors(), c.errors);
  }
  EXPECT_EQ(TeldCmdState_get_refinement(state()), nullptr);

  // Drops the first specification and the state that belongs to it, so that the next model is
  // built in a clean environment.
  TeldPkg_state_env_reset(w.env);
  build("flat.qct");
  EXPECT_EQ(refine({"teld_check_refinement"}), 1);
  EXPECT_EQ(w.errors(), "Error: the input model does not contain any contract refinement\n");

  // The old layout of implementations is a discrete-time matter.
  w.set_option(TELD_OPT_DISCRETE_TIME, false);
  // The model is still the flat one, which was refused just above for having no refinement.
  // Getting this message instead shows that the options are checked before the contents of the
  // specification.
  w.set_option(TELD_OPT_OLD_DUZ_FORMAT, true);
  EXPECT_EQ(refine({"teld_check_refinement"}), 1);
  EXPECT_EQ(w.errors(), "Using the old DUZ format is supported only in discrete time!\n");
}

// Counts the formulas an engine decides.
void refinement_counting_hook(MarvoEnv_ptr, ReqanProxy_ptr, Set_t, Prop_ptr, CrrVerdict, void* arg) {
  // The argument is the address of the counter of the test, which has to live as long as the hook
  // is installed.
  ++*static_cast<int*>(arg);
}

// Runs the command over a result planted by store_result. As long as the request agrees with the
// stored settings, the planted verdicts must come out and the counting hook must stay at zero. The
// first request that differs must reach an engine.
TEST_F(TeldRefinementCmdTest, StoredResultIsPrintedAgainInAnyFormat) {
  build("ok.qct");
  store_result();
  CheckRefinementResult_ptr stored = TeldCmdState_get_refinement(state());
  int decided = 0;
  TeldSatCheckHook hook{refinement_counting_hook, &decided};
  TeldSat_set_check_hook(w.env, &hook);
  // The environment keeps a pointer to a hook on the stack. This guard is declared after the hook
  // and so is destroyed before it, which takes the pointer out even when a fatal assertion leaves
  // the test early.
  struct HookGone {
    MarvoEnv_ptr env;
    ~HookGone() { TeldSat_set_check_hook(env, nullptr); }
  } hook_gone{w.env};
  // The engine and bound the result was checked with print it again; the
  // summary the printing cannot give is said to be left out.
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bmc", "-k", "3", "-s"}), 0) << w.errors();
  // Stage appears with an empty body because none of its contracts is refined, so there is no
  // obligation to print below it.
  EXPECT_EQ(output(),
            "\nChecking refinement of component: System\n"
            "  Checking \"CONTRACT c REFINEDBY a.d, b.d;\"\n"
            "    Checking the correct implementation of \"c\"... [OK]\n"
            "    Checking the correct environment of \"a.d\"... [NOT OK]\n"
            "    Checking the correct environment of \"b.d\"... [BOUND OK]\n"
            "\n"
            "Checking refinement of component: Stage\n"
            "  \n"
            "Summary: some checks failed.\n");
  EXPECT_EQ(w.errors(),
            "Warning: s option ignored when the stored result is printed again: issue \"reset\" and re-execute "
            "the command to check again\n");

  const std::string xml = (dir / "out.xml").string();
  // Neither engine nor bound is given here, and the result stored for bmc with bound 3 is still
  // used: only options that are present can disagree with the stored settings.
  EXPECT_EQ(refine({"teld_check_refinement", "-f", "xml_no_text", "-o", xml.c_str()}), 0) << w.errors();
  EXPECT_EQ(output(), "");
  const std::string doc = refinement_slurp(xml);
  EXPECT_NE(doc.find("<Component type=\"System\">"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<CheckResult proofType=\"environment\" contractName=\"a.d\">"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<Value value=\"NOT_OK\"/>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<Value value=\"BOUND_OK\"/>"), std::string::npos) << doc;
  const std::string schema = std::string(TELD_SOURCE_DIR) + "/src/tool/core/dumpers/TeldOutput.xsd";
  // The validation reports a bad document by raising an error, which guarded turns into false, so
  // that the test can show the error text instead of being aborted.
  EXPECT_TRUE(w.guarded([&] { CheckRefinementResult_validate_xml(w.env, xml.c_str(), schema.c_str()); })) << w.errors();
  // Still the stored result; nothing was checked.
  EXPECT_EQ(TeldCmdState_get_refinement(state()), stored);
  // Read before the new checks below, since it is the proof that neither the text nor the XML
  // needed an engine.
  EXPECT_EQ(decided, 0);

  // Another engine, another bound or one component is a new check: never
  // the stored verdicts under the new engine's name.
  for (std::initializer_list<const char*> words :
       {std::initializer_list<const char*>{"teld_check_refinement", "-k", "4"},
        std::initializer_list<const char*>{"teld_check_refinement", "-c", "Stage"},
        std::initializer_list<const char*>{"teld_check_refinement", "-a", "bdd"}}) {
    EXPECT_EQ(refine(words), 0) << w.errors();
    // The stored verdict of a.d is NOT OK, so these words in the output would mean that the
    // planted result was printed under the new settings.
    EXPECT_EQ(output().find("NOT OK"), std::string::npos) << output();
  }
  EXPECT_GT(decided, 0);
  // The last check's verdicts and settings replace the stored ones. They
  // are told by what they hold: the result destroyed may leave its address
  // to the new one.
  CheckRefinementResult_ptr now = TeldCmdState_get_refinement(state());
  ASSERT_NE(now, nullptr);
  TeldComponent_ptr system = TeldSpec_get_system_component(TeldCmdState_get_teld(state()));
  TeldContract_ptr c =
      static_cast<TeldContract_ptr>(Oiter_element(Olist_first(TeldComponent_get_contract_list(system))));
  node_ptr system_name = TeldComponent_get_name(system);
  node_ptr c_id = TeldContract_get_id(c);
  // Nil is the key of the implementation obligation, next to the ids of the members. The list
  // becomes Nil, a.d, b.d, which is one entry for each value that store_result planted.
  std::vector<node_ptr> checked{Nil};
  Set_t members = TeldComponent_get_contract_refinement(system, c);
  Set_Iterator_t it;
  SET_FOREACH(members, it) { checked.push_back(static_cast<node_ptr>(Set_GetMember(members, it))); }
  for (node_ptr sub : checked) {
    CrrSingleResult_ptr single = CheckRefinementResult_get_single_result(now, system_name, c_id, sub);
    ASSERT_NE(single, nullptr);
    // The planted NOT OK and BOUND OK must both be gone. OK without a bound is what the bdd
    // engine, run last, gives for this model.
    EXPECT_EQ(CrrSingleResult_get_value(single), CRR_VERDICT_OK);
  }
  EXPECT_EQ(TeldCmdState_get_refinement_settings(state()).algorithm, TeldEngine::Bdd);
}

// An engine that fails half-way through the second obligation.
void refinement_failing_hook(MarvoEnv_ptr env, ReqanProxy_ptr, Set_t, Prop_ptr, CrrVerdict, void* arg) {
  int* calls = static_cast<int*>(arg);
  // Counts first and fails only on the exact number, so the failing call is counted too and a
  // third call goes through. With three obligations the counter ends at 3, and it would end at 2
  // if the failure stopped the whole check.
  if (++*calls == 2) {
    ErrorMgr_rpterr(static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)), "engine failure");
  }
}

// Takes a picture of the settings that a check changes while it runs, makes the second of three
// obligations fail, and compares the picture afterwards. The options of the command are chosen so
// that as much as possible has to be undone.
TEST_F(TeldRefinementCmdTest, AFailedCheckPutsEverythingBack) {
  build("ok.qct");
  OptsHandler_ptr opts = w.opts;
  auto traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR));
  // The value before the command, to be compared after a run with -k 7. It has to be read before
  // the check starts, as do the plugin and the symbol table below.
  const int length = get_bmc_pb_length(opts);
  const int plugin = TraceMgr_get_default_plugin(traces);
  void* st = MarvoEnv_get_value(w.env, ENV_SYMB_TABLE);
  const std::string xml = (dir / "failed.xml").string();
  int calls = 0;
  TeldSatCheckHook hook{refinement_failing_hook, &calls};
  TeldSat_set_check_hook(w.env, &hook);
  // Summary mode silences the output stream and installs the empty trace
  // plugin; the bound is the checked problem's, never the BMC length
  // option; the check detaches the output stream again and swaps the model
  // in.
  EXPECT_EQ(refine({"teld_check_refinement", "-s", "-k", "7", "-a", "bmc", "-f", "xml", "-o", xml.c_str()}), 1);
  // Taken out before anything else runs, so that no later use of an engine writes to the local
  // counter.
  TeldSat_set_check_hook(w.env, nullptr);
  // The failure ends its obligation only: the one after it is still checked.
  EXPECT_EQ(calls, 3);
  EXPECT_NE(w.errors().find("engine failure"), std::string::npos);
  EXPECT_EQ(get_bmc_pb_length(opts), length);
  EXPECT_EQ(TraceMgr_get_default_plugin(traces), plugin);
  // Compares the addresses: the environment must hold the very table it held before, not an equal
  // one that belongs to the model of the failed check.
  EXPECT_EQ(MarvoEnv_get_value(w.env, ENV_SYMB_TABLE), st);
  // A tag left disabled would silence the same message for every later command in this
  // environment.
  EXPECT_TRUE(ErrorMgr_is_tag_enabled(w.errmgr, "fsm_init_empty"));
  // Only a complete check is stored.
  EXPECT_EQ(TeldCmdState_get_refinement(state()), nullptr);
  // Text is indented one step deeper for each level of the check. An error that leaves those
  // levels early must not leave the indentation behind, or the next command would print shifted to
  // the right.
  EXPECT_EQ(StreamMgr_get_indent_size(w.streams), 0);
  // Throws away what the failed check printed. The read after the next print then holds that line
  // alone, which shows that the output stream is connected again.
  output();
  StreamMgr_print_output(w.streams, "still here\n");
  EXPECT_EQ(output(), "still here\n");
  // The document is closed and valid, with what was written before.
  const std::string schema = std::string(TELD_SOURCE_DIR) + "/src/tool/core/dumpers/TeldOutput.xsd";
  EXPECT_TRUE(w.guarded([&] { CheckRefinementResult_validate_xml(w.env, xml.c_str(), schema.c_str()); }))
      << w.errors() << refinement_slurp(xml);
  // The bounded engine can only answer up to 7 steps for the obligations that did not fail, hence
  // BOUND_OK and not OK.
  EXPECT_NE(refinement_slurp(xml).find("<Value value=\"BOUND_OK\"/>"), std::string::npos);
}

// The checks turn dynamic reordering on for the proxy's diagrams; the
// user's setting comes back after a check that passes and after one that
// fails half-way, whichever it was.
TEST_F(TeldRefinementCmdTest, DynamicReorderingComesBackAfterEveryCheck) {
  build("ok.qct");
  OptsHandler_ptr opts = w.opts;
  // Two starting values times two outcomes give four runs. Testing both starting values matters
  // because a check that simply switched reordering off at its end would pass with only one of
  // them.
  for (const bool before : {false, true}) {
    for (const bool failing : {false, true}) {
      SCOPED_TRACE(std::string(before ? "on" : "off") + (failing ? " failing" : " passing"));
      if (before) {
        set_dynamic_reorder(opts);
      } else {
        unset_dynamic_reorder(opts);
      }
      // Starts from zero in every pass, since the hook fails only when the count is exactly 2. A
      // counter carried over would let the later failing runs pass.
      int calls = 0;
      TeldSatCheckHook hook{refinement_failing_hook, &calls};
      if (failing) TeldSat_set_check_hook(w.env, &hook);
      // With -O the result is not stored, so each of the four runs really reaches the engine
      // instead of printing the first result again.
      EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-O"}), failing ? 1 : 0) << w.errors();
      TeldSat_set_check_hook(w.env, nullptr);
      EXPECT_EQ(opt_dynamic_reorder(opts), before);
      if (failing) {
        EXPECT_EQ(calls, 3);
      }
      // Both streams are emptied so that a message shown for one combination does not carry text
      // of the one before.
      w.errors();
      output();
    }
  }
  unset_dynamic_reorder(opts);
}

// A row's proxy algorithm is one the proxy knows, its hybrid ones the
// hybrid analysis runs, only auto has no run, a row with a run has one on
// implementations too, and an engine's word is on its first row (the one
// TeldEngine_row finds), the model's variants following without one.
TEST(TeldEngineTable, RowsAgreeWithTheProxyAndTheWords) {
  for (const TeldEngineRow& row : TeldEngine_rows()) {
    SCOPED_TRACE(static_cast<int>(row.engine));
    if (row.proxy != ReqanProxyAlg::None) {
      EXPECT_NE(ReqanProxyAlg_get_request(row.proxy), 0);
    }
    // What the row runs in hybrid time is an engine of the hybrid analysis.
    for (ReqanProxyAlg hybrid : {row.hybrid, row.hybrid_file}) {
      if (hybrid != ReqanProxyAlg::None) {
        EXPECT_TRUE(ReqanProxyAlg_row(hybrid).hybrid);
      }
    }
    // Comparing two truth values makes this work in both directions: a run on the auto row fails
    // the test just as a missing run on any other row does.
    EXPECT_EQ(row.run == nullptr, row.engine == TeldEngine::Auto);
    EXPECT_EQ(row.impl == nullptr, row.run == nullptr);
    // Compares addresses within the table. If an engine has two rows, the lookup returns the first
    // for both: the first row equals it and must have a word, the second does not and must have
    // none.
    EXPECT_EQ(&TeldEngine_row(nullptr, row.engine) == &row, row.word != nullptr);
  }
}

// In the test-only build (TELD_TEST_ENGINE_ROW) the table's dummy row is
// reachable from "-a" with nothing else wired: its run leaves every
// obligation unchecked, which a complete engine reports as unknown.
TEST_F(TeldRefinementCmdTest, ATableRowIsAllAnEngineNeedsToBeChosen) {
  // Looks for the row by its word, testing for null first because a string may not be made from a
  // null pointer. A build without the row skips the test instead of failing it.
  bool has_dummy = false;
  for (const TeldEngineRow& row : TeldEngine_rows()) {
    has_dummy = has_dummy || (row.word != nullptr && std::string(row.word) == "dummy");
  }
  if (!has_dummy) GTEST_SKIP() << "built without TELD_TEST_ENGINE_ROW";
  build("ok.qct");
  // An unknown verdict is an outcome of the check and not an error of the command, so the exit
  // code is still 0.
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "dummy"}), 0) << w.errors();
  const std::string text = output();
  EXPECT_NE(text.find("[UNKNOWN]"), std::string::npos) << text;
  EXPECT_EQ(text.find("[OK]"), std::string::npos) << text;
  EXPECT_NE(text.find("some checks are unknown"), std::string::npos) << text;
}

// Moves on by one character after each hit, so overlapping hits are counted too: "aa" is found
// twice in "aaa". The callers include a quote, a blank or a whole phrase to keep longer names from
// matching.
int refinement_count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The checker's settings in the log name the engine asked by its word,
// auto included.
TEST_F(TeldRefinementCmdTest, TheLogNamesTheEngineAskedByItsWord) {
  build("ok.qct");
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Takes a logger that is already there out of the environment before the temporary one goes in,
  // and keeps its address so that it can be put back at the end.
  void* held = MarvoEnv_has_value(w.env, TELD_LOGGER_KEY) ? MarvoEnv_remove_value(w.env, TELD_LOGGER_KEY) : nullptr;
  Logger_ptr logger = Logger_create(file);
  MarvoEnv_set_value(w.env, TELD_LOGGER_KEY, logger);
  // The level is raised for the two checks only and set back to 0 before the log is read.
  OptsHandler_set_option_value(w.opts, "verbose_level", "2");
  // The second word asks for another engine than the stored result was made with, so it leads to a
  // second check with its own settings in the log.
  for (const char* word : {"auto", "bdd"}) {
    EXPECT_EQ(refine({"teld_check_refinement", "-a", word}), 0) << w.errors();
  }
  OptsHandler_set_option_value(w.opts, "verbose_level", "0");
  std::fflush(file);
  // The logger has left the file position at its end. Going back to the start is also what the C
  // library asks for between writing to a stream and reading from it.
  std::rewind(file);
  std::string text;
  // The character is kept as an int so that EOF stays distinct from every byte the log can hold.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
  // The logger leaves the environment before it is destroyed, so the environment never holds a
  // pointer to a dead one.
  MarvoEnv_remove_value(w.env, TELD_LOGGER_KEY);
  Logger_destroy(logger);
  if (held != nullptr) MarvoEnv_set_value(w.env, TELD_LOGGER_KEY, held);
  output();
  EXPECT_NE(text.find("Algorithm: auto\n"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("Algorithm: bdd\n"), std::string::npos) << text.substr(0, 2000);
  EXPECT_EQ(text.find("Algorithm: UNDEFINED"), std::string::npos);
}

// Takes a correct and a wrong model through the engines, and then prints the wrong one again from
// the store. The number of traces tells the two ways apart: the check adds one, the second
// printing adds none.
TEST_F(TeldRefinementCmdTest, ChecksDecideStoreAndPrintAgain) {
  build("ok.qct");
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd"}), 0) << w.errors();
  EXPECT_EQ(output(),
            "\nChecking refinement of component: System\n"
            "  Checking \"CONTRACT c REFINEDBY a.d, b.d;\"\n"
            "    Checking the correct implementation of \"c\"... [OK]\n"
            "    Checking the correct environment of \"a.d\"... [OK]\n"
            "    Checking the correct environment of \"b.d\"... [OK]\n"
            "\n"
            "Checking refinement of component: Stage\n"
            "  \n"
            "Summary: everything is OK.\n");
  EXPECT_EQ(w.errors(), "");
  ASSERT_TRUE(TeldCmdState_is_refinement_checked(state()));

  TeldPkg_state_env_reset(w.env);
  build("bad.qct");
  auto traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR));
  const int before = TraceMgr_get_size(traces);
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bmc", "-k", "10"}), 0) << w.errors();
  const std::string text = output();
  EXPECT_NE(text.find("Checking the correct implementation of \"c\"... "), std::string::npos) << text;
  // The message counts traces from 1, so the new one has the number of the old traces plus one:
  // with none held before, it is trace 1.
  const std::string verdict = "[NOT OK, and trace " + std::to_string(before + 1) + " is a ctx]\n";
  EXPECT_NE(text.find(verdict), std::string::npos) << text;
  EXPECT_NE(text.find("Checking the correct environment of \"a.d\"... [BOUND OK]\n"), std::string::npos) << text;
  // The last line with its leading and closing newline is exactly 30 characters long, so this
  // compares the very end of the output and allows nothing after the summary.
  EXPECT_EQ(text.substr(text.size() - 30), "\nSummary: some checks failed.\n");
  EXPECT_EQ(TraceMgr_get_size(traces), before + 1);

  // Printed again as XML alone: no engine runs, so no new trace.
  const std::string xml = (dir / "again.xml").string();
  EXPECT_EQ(refine({"teld_check_refinement", "-f", "xml_no_text", "-o", xml.c_str()}), 0) << w.errors();
  EXPECT_EQ(output(), "");
  EXPECT_EQ(TraceMgr_get_size(traces), before + 1);
  const std::string doc = refinement_slurp(xml);
  // One failure and two bounded answers make up the three obligations. The closing quote in the
  // pattern keeps the counts of the different values apart.
  EXPECT_EQ(refinement_count(doc, "<Value value=\"NOT_OK\"/>"), 1) << doc;
  EXPECT_EQ(refinement_count(doc, "<Value value=\"BOUND_OK\"/>"), 2) << doc;
  const std::string schema = std::string(TELD_SOURCE_DIR) + "/src/tool/core/dumpers/TeldOutput.xsd";
  EXPECT_TRUE(w.guarded([&] { CheckRefinementResult_validate_xml(w.env, xml.c_str(), schema.c_str()); })) << w.errors();
}

TEST_F(TeldRefinementCmdTest, SummaryModePrintsFailuresOnlyAndEachXmlElementOnce) {
  build("ok.qct");
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-s", "-O"}), 0) << w.errors();
  // In summary mode one sentence stands for all three obligations when they hold, and Stage, which
  // has nothing to check, is not mentioned at all.
  EXPECT_EQ(output(),
            "\nChecking refinement of component: System\n"
            "  Checking \"CONTRACT c REFINEDBY a.d, b.d;\"\n"
            "  The refinement is correct\n"
            "\nSummary: everything is OK.\n");
  // -O checks are not stored.
  EXPECT_EQ(TeldCmdState_get_refinement(state()), nullptr);

  TeldPkg_state_env_reset(w.env);
  build("bad.qct");
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-s", "-O"}), 0) << w.errors();
  EXPECT_EQ(output(),
            "\nChecking refinement of component: System\n"
            "  Checking \"CONTRACT c REFINEDBY a.d, b.d;\"\n"
            "    Checking the correct implementation of \"c\"... [NOT OK, and trace 1 is a ctx]\n"
            "\nSummary: some checks failed.\n");
  const std::string xml = (dir / "summary.xml").string();
  // The run before was made with -O and left nothing in the store, so this document comes from a
  // new check and covers the path where printing is silenced while engines run.
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-s", "-O", "-f", "xml_no_text", "-o", xml.c_str()}), 0);
  const std::string doc = refinement_slurp(xml);
  // One element per obligation, though the header is silenced before the
  // engine runs.
  EXPECT_EQ(refinement_count(doc, "<CheckResult "), 3) << doc;
  // The XML keeps the two obligations that hold, although the text above shows only the failed
  // one. The blank in the pattern leaves out closing tags.
  EXPECT_EQ(refinement_count(doc, "<Value "), 3) << doc;
  const std::string schema = std::string(TELD_SOURCE_DIR) + "/src/tool/core/dumpers/TeldOutput.xsd";
  EXPECT_TRUE(w.guarded([&] { CheckRefinementResult_validate_xml(w.env, xml.c_str(), schema.c_str()); })) << w.errors();
}

TEST_F(TeldRefinementCmdTest, OneContractAndTheContractsBelowIt) {
  build("three.qct");
  // With -C the command follows the refinement downwards: c is refined by m.twice, so after the
  // two obligations of System the three of Mid are checked as well.
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-C", "c"}), 0) << w.errors();
  EXPECT_EQ(output(),
            "\nChecking refinement of component: System\n"
            "  Checking \"CONTRACT c REFINEDBY m.twice;\"\n"
            "    Checking the correct implementation of \"c\"... [OK]\n"
            "    Checking the correct environment of \"m.twice\"... [OK]\n"
            "\nChecking refinement of component: Mid\n"
            "  Checking \"CONTRACT twice REFINEDBY a.d, b.d;\"\n"
            "    Checking the correct implementation of \"twice\"... [OK]\n"
            "    Checking the correct environment of \"a.d\"... [OK]\n"
            "    Checking the correct environment of \"b.d\"... [OK]\n"
            "\nSummary: everything is OK.\n");
  // Not stored by this path; a whole check afterwards is.
  EXPECT_EQ(TeldCmdState_get_refinement(state()), nullptr);
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-c", "Mid"}), 0) << w.errors();
  // Three obligations belong to Mid: the implementation of twice and the environments of a.d and
  // b.d.
  EXPECT_EQ(refinement_count(output(), "Checking the correct"), 3);
  EXPECT_NE(TeldCmdState_get_refinement(state()), nullptr);
  // Mid's tree alone does not make the result complete.
  EXPECT_FALSE(TeldCmdState_is_refinement_checked(state()));
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd"}), 0) << w.errors();
  // Two obligations of System and three of Mid give 5. All of them now have a value, which is what
  // makes the stored result complete.
  EXPECT_EQ(refinement_count(output(), "Checking the correct"), 5);
  EXPECT_TRUE(TeldCmdState_is_refinement_checked(state()));
}

// Consistency means satisfiable: a formula is OK when some run fulfils it. The test follows this
// through the printed text, the status of the stored properties and their traces, first for a
// model that passes and then for one that does not.
TEST_F(TeldRefinementCmdTest, ConsistencyOfSatisfiableAndUnsatisfiableFormulas) {
  build("ok.qct");
  EXPECT_EQ(run({"teld_check_consistency"}, teld_cmd_teld_validate_contracts), 0) << w.errors();
  EXPECT_EQ(output(), "Success: all the contracts are consistent\n");
  // Each assumption and guarantee is OK with its witness, recorded as a
  // consistency trace of its component.
  TeldSpec_ptr spec = TeldCmdState_get_teld(state());
  TeldComponent_ptr system = TeldSpec_get_system_component(spec);
  auto c = static_cast<TeldContract_ptr>(Oiter_element(Olist_first(TeldComponent_get_contract_list(system))));
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(w.env);
  ASSERT_NE(dba, nullptr);
  for (bool assumption : {true, false}) {
    // The property is found by the name that the specification builds from the component, the
    // contract and the side asked for, so assumption and guarantee are two separate properties.
    TeldProp_ptr p =
        TeldPropDbAccessor_get_by_name(dba, TeldSpec_construct_contract_name_prop(spec, system, c, assumption));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TeldProp_get_status(p), TELD_PROP_STATUS_OK);
    ASSERT_FALSE(Set_IsEmpty(TeldProp_get_traces_ok(p)));
  }
  auto traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR));
  // Has to be fatal, because the next line takes the size minus one as an index, and traces are
  // indexed from 0 there.
  ASSERT_GT(TraceMgr_get_size(traces), 0);
  EXPECT_EQ(TeldSpec_get_categ_check_from_trace(spec, TraceMgr_get_size(traces) - 1), TELD_TRACE_CHECK_CONSISTENCY);
  EXPECT_EQ(run({"teld_check_consistency", "-j"}, teld_cmd_teld_validate_contracts), 0) << w.errors();
  EXPECT_EQ(output(),
            "Complete Success: \n"
            " - All the conjunctions of the assumption and guarantee \n"
            "   of each contract are consistent\n"
            " - For all composite component, its assumption and assumptions \n"
            "   of all subcomponents and guarantees of all subcomponents are consistent \n");
  EXPECT_EQ(w.errors(), "");

  TeldPkg_state_env_reset(w.env);
  build("inconsistent.qct");
  // Finding an inconsistency is a result, so the command still returns 0 and the test must look at
  // the text to see it.
  EXPECT_EQ(run({"teld_check_consistency"}, teld_cmd_teld_validate_contracts), 0) << w.errors();
  // The formulas are printed as formulas.
  EXPECT_EQ(output(), "\nAssertion\n( G req &  F !req)\nbelonging to component System is not satisfiable!\n");
  {
    TeldSpec_ptr bad = TeldCmdState_get_teld(state());
    TeldComponent_ptr sys = TeldSpec_get_system_component(bad);
    auto k = static_cast<TeldContract_ptr>(Oiter_element(Olist_first(TeldComponent_get_contract_list(sys))));
    TeldProp_ptr p = TeldPropDbAccessor_get_by_name(TeldPropPkg_get_accessor(w.env),
                                                    TeldSpec_construct_contract_name_prop(bad, sys, k, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TeldProp_get_status(p), TELD_PROP_STATUS_NOT_OK);
    // A formula that no run fulfils has no run to show, so the failed property carries no trace,
    // unlike the ones above that hold with a witness.
    EXPECT_TRUE(Set_IsEmpty(TeldProp_get_traces_not_ok(p)));
  }
  // The two kinds of finding use different streams: the unsatisfiable assertion was printed to the
  // output, and the unsatisfiable constraint is reported among the errors.
  EXPECT_EQ(w.errors(), "Constraint\n G (req & !req)\nbelonging to component System is not satisfiable!\n");
  EXPECT_EQ(run({"teld_check_consistency", "-j"}, teld_cmd_teld_validate_contracts), 0) << w.errors();
  const std::string text = output();
  // Seen from System, the formulas of its sub-component carry the instance name, so the port i is
  // written s.i. The check on Stage itself, further down, writes the same formulas with a plain i.
  EXPECT_NE(text.find("\nAssertion \n(((( G req &  F !req) &  G (req & !req)) &  G s.i) &  F !s.i)\n"
                      "belonging to the assumptions of the composite component System \n"
                      " and the assumptions and guarantees of all subcomponents is not satisfiable!\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nAssertion \n( G i &  F !i)\nbelonging to the conjunction of the assumption and guarantee of "
                      "component Stage is not satisfiable!\n"),
            std::string::npos)
      << text;
  // Covers both forms of the good news, since "Complete Success" contains the word as well.
  EXPECT_EQ(text.find("Success"), std::string::npos);
  w.errors();
}

TEST(TeldSatVerdict, AnUndecidedAnswerIsBoundedOnlyForBoundedEngines) {
  struct Case {
    int status;
    TeldEngine algorithm;
    int verdict;
  };
  // The status alone settles true and false whatever the engine. An unchecked one depends on it:
  // Bmc gives BOUND OK and Bdd gives UNKNOWN. A status that is no answer to a check gives 0, which
  // is none of the verdicts.
  const Case cases[] = {
      {Prop_True, TeldEngine::Bdd, CRR_VERDICT_OK},
      {Prop_True, TeldEngine::Bmc, CRR_VERDICT_OK},
      {Prop_False, TeldEngine::Bdd, CRR_VERDICT_NOT_OK},
      {Prop_False, TeldEngine::Bmc, CRR_VERDICT_NOT_OK},
      {Prop_Unchecked, TeldEngine::Bmc, CRR_VERDICT_BOUND_OK},
      {Prop_Unchecked, TeldEngine::Ic3, CRR_VERDICT_BOUND_OK},
      // BDDs are complete: not deciding is not knowing.
      {Prop_Unchecked, TeldEngine::Bdd, CRR_VERDICT_UNKNOWN},
      {Prop_NoStatus, TeldEngine::Bdd, 0},
      {Prop_Number, TeldEngine::Bmc, 0},
  };
  for (const Case& c : cases) {
    // The function under test gets only the complete flag of the row of the engine, so an engine
    // is sorted into one group or the other by the table and not by its name.
    EXPECT_EQ(TeldVerdict_of_answer(c.status, TeldEngine_row(nullptr, c.algorithm).complete), c.verdict)
        << c.status << " " << static_cast<int>(c.algorithm);
  }
}

TEST_F(TeldRefinementCmdTest, LeafSubcontractsWithoutCrossLevelWarnAboutJ) {
  build("ok.qct");
  // Two levels: the leaves are the members themselves.
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-j", "-O"}), 0) << w.errors();
  EXPECT_EQ(w.errors(), "Warning: option -j requires -w option to be enabled.\n");
  EXPECT_NE(output().find("Checking \"CONTRACT c REFINEDBY a.d, b.d;\"\n"), std::string::npos);
  // Three levels: the leaves lie below the sub-components' interfaces,
  // which only the whole architecture's model holds.
  TeldPkg_state_env_reset(w.env);
  build("three.qct");
  // The check stops before the contract's header, naming the leaf and the
  // option that would check it.
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-j", "-O"}), 1);
  EXPECT_EQ(w.errors(),
            "Warning: option -j requires -w option to be enabled.\n"
            "Error: the leaf contract m.a.d of contract c lies below a sub-component of component System: option -j "
            "checks it only together with option -w.\n");
  EXPECT_EQ(output().find("REFINEDBY m.a.d"), std::string::npos) << output();
}

// What the hooks of a checker saw, in order.
std::vector<std::string>* refinement_hook_log = nullptr;

// This hook has no parameter for data of the caller, so it and the others write to a log reached
// through a global pointer, which the test must set before the check starts. The count shows which
// list of members arrived.
void refinement_prep(RefinementChecker_ptr, TeldComponent_ptr, Olist_ptr subs) {
  refinement_hook_log->push_back("prep " + std::to_string(Olist_get_size(subs)));
}
void refinement_reset(RefinementChecker_ptr, TeldComponent_ptr) { refinement_hook_log->push_back("reset"); }
void refinement_prep_env(RefinementChecker_ptr, TeldComponent_ptr, TeldContract_ptr, Olist_ptr) {
  refinement_hook_log->push_back("prep env");
}
void refinement_reset_env(RefinementChecker_ptr, TeldComponent_ptr) { refinement_hook_log->push_back("reset env"); }
// The implementation obligation is made satisfiable (TRUE), every
// environment obligation unsatisfiable (FALSE).
node_ptr refinement_impl_true(TeldSpec_ptr spec, TeldComponent_ptr, TeldContract_ptr, node_ptr, Olist_ptr) {
  refinement_hook_log->push_back("build impl");
  // The engine looks for a run that fulfils the obligation, and such a run is a counterexample.
  // TRUE is fulfilled by any run, so the implementation must come out as NOT OK with a trace.
  return ExprMgr_true(static_cast<ExprMgr_ptr>(MarvoEnv_get_value(TeldSpec_get_environment(spec), ENV_EXPR_MANAGER)));
}
node_ptr refinement_env_false(TeldSpec_ptr spec, TeldComponent_ptr, TeldContract_ptr, TeldContract_ptr, node_ptr,
                              Olist_ptr) {
  refinement_hook_log->push_back("build env");
  // Nothing fulfils FALSE, so no counterexample can exist and each environment obligation must
  // come out as OK, whatever the contracts say.
  return ExprMgr_false(static_cast<ExprMgr_ptr>(MarvoEnv_get_value(TeldSpec_get_environment(spec), ENV_EXPR_MANAGER)));
}

// Drives the checker directly, without the command, so the test itself creates, starts, ends and
// destroys what the command would otherwise manage. The real model would give OK throughout, so
// the failed implementation can only come from the replaced formula.
TEST_F(TeldRefinementCmdTest, HooksReplaceHowObligationsAreBuilt) {
  build("ok.qct");
  std::vector<std::string> log;
  // Set before the hooks are registered and cleared at the end, because the vector is local to
  // this test.
  refinement_hook_log = &log;
  TeldSpec_ptr spec = TeldCmdState_get_teld(state());
  TeldOutputMgr_ptr output_mgr = TeldOutputMgr_create(w.env, TELD_OUTPUT_TEXT);
  RefinementChecker_ptr checker = RefinementChecker_create(spec);
  RefinementChecker_set_engine(checker, TeldEngineChoice{TeldEngine::Bdd, &TeldEngine_row(w.env, TeldEngine::Bdd)});
  RefinementChecker_set_manager(checker, output_mgr);
  RefinementChecker_set_prep_comp(checker, refinement_prep);
  RefinementChecker_set_reset_comp(checker, refinement_reset);
  RefinementChecker_set_prep_comp_env(checker, refinement_prep_env);
  RefinementChecker_set_reset_comp_env(checker, refinement_reset_env);
  RefinementChecker_set_build_PO_impl(checker, refinement_impl_true);
  RefinementChecker_set_build_PO_env(checker, refinement_env_false);
  EXPECT_TRUE(w.guarded([&] {
    // The output manager has to be started before the checker prints through it, and is ended
    // further down once the results have been read.
    TeldOutputMgr_begin(output_mgr);
    RefinementChecker_check_specification(checker);
  })) << w.errors();
  // The component is prepared once with both members, its implementation obligation is built, and
  // it is reset. Then each of the two members gets its own round of prepare, build and reset,
  // which makes nine entries.
  const std::vector<std::string> expected{"prep 2",    "build impl", "reset",     "prep env", "build env",
                                          "reset env", "prep env",   "build env", "reset env"};
  EXPECT_EQ(log, expected);
  CheckRefinementResult_ptr result = RefinementChecker_get_result(checker);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(CheckRefinementResult_get_res_summary(result), CRR_SUMMARY_FAILED);
  CrrSingleResult_ptr impl = CheckRefinementResult_get_single_result(
      result, TeldComponent_get_name(TeldSpec_get_system_component(spec)), w.atom("c"), Nil);
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(CrrSingleResult_get_value(impl), CRR_VERDICT_NOT_OK);
  // An index of -1 means that the verdict has no trace.
  EXPECT_NE(CrrSingleResult_get_trace_index(impl), -1);
  const std::string text = output();
  EXPECT_NE(text.find("implementation of \"c\"... [NOT OK, and trace"), std::string::npos) << text;
  EXPECT_NE(text.find("environment of \"a.d\"... [OK]"), std::string::npos) << text;
  TeldOutputMgr_end(output_mgr);
  // The dumper is reached through the checker, so it has to go before the checker does. The result
  // was also obtained from it and is destroyed here by the test.
  CheckRefinementDumper_destroy(RefinementChecker_get_dumper(checker));
  CheckRefinementResult_destroy(result);
  RefinementChecker_destroy(checker);
  TeldOutputMgr_destroy(output_mgr);
  refinement_hook_log = nullptr;
}

// Uses the requirement checks on a problem built by hand from the system component. Four questions
// go to one proxy, and the symbol table of the environment must be back in place once that proxy
// is gone.
TEST_F(TeldRefinementCmdTest, RequirementChecksOnAComponentsProblem) {
  build("ok.qct");
  TeldSpec_ptr spec = TeldCmdState_get_teld(state());
  TeldComponent_ptr system = TeldSpec_get_system_component(spec);
  EXPECT_EQ(TeldReqan_get_language_fragment(spec), REQAN_PROXY_LANG_LTL);
  void* held_st = MarvoEnv_get_value(w.env, ENV_SYMB_TABLE);
  FlatHierarchy_ptr fh = nullptr;
  ASSERT_TRUE(w.guarded([&] { fh = TeldSpec_build_flat_hierarchy(spec, system, w.formula("TRUE")); })) << w.errors();
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  // The context in which the formulas are flattened: names such as req and a.o are read as those
  // of the component System.
  node_ptr context = w.op(DOT, Nil, w.atom("System"));
  std::vector<Prop_ptr> props;
  // Turns a text into a property over the flat names of the problem and records it, so that
  // everything made here can be destroyed in one loop at the end.
  auto prop = [&](const char* text) {
    node_ptr flat = Compile_FlattenSexp(st, w.formula(text), context);
    props.push_back(Prop_create_partial(w.env, flat, Prop_Ltl));
    return props.back();
  };
  // Together these say that a request at step t gives a.o at t + 1 and b.o at t + 2. The property
  // two_steps therefore follows from them, while one_step asks for b.o already at t + 1 and does
  // not.
  Set_t stages = Set_AddMember(Set_MakeSingleton(prop("G (req -> X a.o)")), prop("G (a.o -> X b.o)"));
  Prop_ptr two_steps = prop("G (req -> X X b.o)");
  Prop_ptr one_step = prop("G (req -> X b.o)");
  Prop_ptr request = prop("F req");
  ReqanProxy_ptr proxy = ReqanProxy_create(w.env, fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT, false, false);
  std::vector<int> statuses;
  EXPECT_TRUE(w.guarded([&] {
    // Each check returns a property of its own, separate from those in props. Its status is read
    // first, and then it is destroyed.
    auto keep = [&](Prop_ptr p) {
      statuses.push_back(static_cast<int>(Prop_get_status(p)));
      Prop_destroy(p);
    };
    const TeldEngineRow& bdd = TeldEngine_row(w.env, TeldEngine::Bdd);
    keep(TeldReqan_check_assertion(proxy, stages, two_steps, bdd, nullptr, spec, system));
    keep(TeldReqan_check_assertion(proxy, stages, one_step, bdd, nullptr, spec, system));
    keep(TeldReqan_check_possibility(proxy, stages, request, bdd, nullptr, spec, system));
    keep(TeldReqan_check_consistency(proxy, stages, bdd, nullptr, spec, system));
  })) << w.errors();
  // The assertion that follows holds, the other fails; the request is
  // possible and the stages consistent.
  EXPECT_EQ(statuses, (std::vector<int>{Prop_True, Prop_False, Prop_False, Prop_False}));
  // The proxy goes first, since it works on the hierarchy and the properties that are released
  // below. Only after that is the symbol table of the environment compared.
  ReqanProxy_destroy(proxy);
  EXPECT_EQ(MarvoEnv_get_value(w.env, ENV_SYMB_TABLE), held_st);
  for (Prop_ptr p : props) Prop_destroy(p);
  Set_ReleaseSet(stages);
  // Comes last, because the formulas of the properties were flattened against this table.
  TeldSymbTable_destroy(st);
}

TEST_F(TeldRefinementCmdTest, WithoutCounterexamplesAVerdictNamesNoOtherChecksTrace) {
  build("bad.qct");
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-O"}), 0) << w.errors();
  EXPECT_NE(output().find("[NOT OK, and trace 1 is a ctx]\n"), std::string::npos);
  // No trace now: the last one of the manager belongs to the first check.
  unset_counter_examples(w.opts);
  // Checked with -O both times, so the second command runs the engine again and cannot repeat the
  // trace number of the first one from the store.
  EXPECT_EQ(refine({"teld_check_refinement", "-a", "bdd", "-O"}), 0) << w.errors();
  // Switched on again before the expectations, so the option is restored whether or not they hold.
  set_counter_examples(w.opts);
  const std::string text = output();
  EXPECT_NE(text.find("Checking the correct implementation of \"c\"... [NOT OK]\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("is a ctx"), std::string::npos) << text;
}

TEST_F(TeldRefinementCmdTest, ProofObligationsAreWrittenOnceEach) {
  EXPECT_EQ(run({"teld_print_proof_obligations", "-h"}, Teld_Cmd_teld_dump_proof_obligations), 2);
  w.errors();
  const rfs::path qct = dir / "ok.qct";
  // The default name of a written file is the path of the specification plus a suffix, so the
  // model is copied to the scratch directory first and the source tree stays untouched.
  rfs::copy_file(refinement_data("ok.qct"), qct);
  EXPECT_EQ(run({"teld_print_proof_obligations", "-i", qct.c_str()}, Teld_Cmd_teld_dump_proof_obligations), 0);
  // The environment obligations are FALSE (every assumption is TRUE): only
  // the implementation obligation is written.
  const std::string written = (dir / "ok.qct_System_c_i.duz").string();
  EXPECT_EQ(w.errors(), "Written file " + written + "\n");
  const std::string model = refinement_slurp(written);
  // A reverse search that may only start at position 0 finds the text only there, so this tests
  // how the file begins.
  EXPECT_EQ(model.rfind("-- Flattened FSM model", 0), 0u) << model;
  EXPECT_NE(model.find("MODULE main"), std::string::npos) << model;
  EXPECT_NE(model.find("LTLSPEC"), std::string::npos) << model;

  // Needs no -i, because the specification of the command before is still loaded. The name comes
  // out the same, and the existing file must be kept and reported.
  EXPECT_EQ(run({"teld_print_proof_obligations"}, Teld_Cmd_teld_dump_proof_obligations), 1);
  EXPECT_EQ(w.errors(), "Error: will not overwrite file '" + written +
                            "'.\nError during execution of teld_print_proof_obligations\n");
  // Another base name numbers the files.
  const std::string base = (dir / "po").string();
  EXPECT_EQ(run({"teld_print_proof_obligations", "-o", base.c_str()}, Teld_Cmd_teld_dump_proof_obligations), 0);
  EXPECT_EQ(w.errors(), "Written file " + base + "_1.duz\n");
  // The base name changes only where the obligation is written. The contents, including the header
  // that names the specification, stay equal byte for byte.
  EXPECT_EQ(refinement_slurp(base + "_1.duz"), model);

  // A specification read from standard input has no file name: the files
  // are named after "stdin" in the current directory.
  TeldCmdState_set_qct_model(state(), nullptr);
  const rfs::path cwd = rfs::current_path();
  rfs::current_path(dir);
  EXPECT_EQ(run({"teld_print_proof_obligations"}, Teld_Cmd_teld_dump_proof_obligations), 0);
  // The current directory belongs to the whole process, so it is set back right after the command
  // and before any expectation is looked at.
  rfs::current_path(cwd);
  EXPECT_EQ(w.errors(), "Written file stdin_System_c_i.duz\n");
  // The same model, its header naming where the specification came from.
  const std::string from_stdin = refinement_slurp(dir / "stdin_System_c_i.duz");
  EXPECT_EQ(model.rfind("-- Flattened FSM model generated from " + qct.string() + "\n", 0), 0u) << model;
  EXPECT_EQ(from_stdin.rfind("-- Flattened FSM model generated from stdin\n", 0), 0u) << from_stdin;
  // Cuts off the first line of both files, the only one that may differ, and compares everything
  // from the first newline on.
  EXPECT_EQ(from_stdin.substr(from_stdin.find('\n')), model.substr(model.find('\n')));

  // One numbering across the components of a specification.
  TeldPkg_state_env_reset(w.env);
  const std::string three = refinement_data("three.qct");
  const std::string other = (dir / "three").string();
  EXPECT_EQ(run({"teld_print_proof_obligations", "-i", three.c_str(), "-o", other.c_str()},
                Teld_Cmd_teld_dump_proof_obligations),
            0);
  // System and Mid each have one implementation obligation. The second file gets number 2 and not
  // 1, as a count restarted for each component would lead to the name that was just written.
  EXPECT_EQ(w.errors(), "Written file " + other + "_1.duz\nWritten file " + other + "_2.duz\n");
}

// Asking for help returns 2 and a failure returns 1, so a caller can tell the two apart. Both
// write to the error stream.
TEST_F(TeldRefinementCmdTest, ConsistencyUsageAndFailure) {
  EXPECT_EQ(run({"teld_check_consistency", "-h"}, teld_cmd_teld_validate_contracts), 2);
  EXPECT_EQ(w.errors(),
            "usage: teld_check_consistency [-h] [-i <file>] [-j]\n"
            " -h\t\tPrint the command usage\n"
            " -i <file>\tRead the specification from the specified file [default=stdin]\n"
            " -j\t\tFor each contract, checks consistency of the conjunction of its \n"
            "   \t\tassumption and guarantee and for each composite component C, \n"
            "   \t\tchecks consistency among assumption of C and assumptions and \n"
            "   \t\tguarantees of all subcomponents\n");
  EXPECT_EQ(run({"teld_check_consistency", "-i", "/no/such.qct"}, teld_cmd_teld_validate_contracts), 1);
  // Two lines are expected: the first names the cause, and the second is the general message of
  // the command that stopped because of it.
  EXPECT_EQ(w.errors(),
            "Error: file /no/such.qct does not exist\n"
            "Error: a problem occured during teld_check_consistency\n");
}

}  // namespace
