// Every K-Zeno counterexample of the end-to-end cases that make them,
// replayed where its check made it: each case's command script runs in a
// whole tool environment of this process, as teld would run it (shell
// escapes and quit left out, and the bmc and bdd checks, which make none),
// with an observer of the K-Zeno checks. The observer replays each
// counterexample they keep on the check's own model, the discretised one
// of a hybrid check or the problem and implementation models of a
// discrete one, over more passes of its loop with time moved on, and
// checks that time advances by the bound factor over it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/cinit/cinitOptions.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/kervil/kervil_replay.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "safety/core/sa/kesp.h"
#include "teld_test_paths.h"
#include "teld_test_tmpdir.h"
#include "tool/core/TeldPkg.h"
#include "tool/shell/teldCmd.h"

namespace {

// The cases whose checks keep K-Zeno counterexamples: hybrid refinements
// and consistency checks, .pexa leaves, -a kzeno -t in discrete time.
// (The parametric K-Zeno case is not here: its violation is shown by a
// finite prefix, which is no lasso of the engine.)
const char* const kKzenoCases[] = {
    "teld_check_implementation_polynomial_flow",
    "teld_check_implementation_waiting",
    "teld_check_receptiveness_time_domains",
    "teld_check_refinement_hybrid",
    "teld_check_refinement_hybrid_bad",
    "teld_check_refinement_hybrid_integer_bdd",
    "teld_hybrid_bounded_verdict_names_bound",
    "teld_hybrid_implementation_chain",
    "teld_hybrid_liveness_forced_by_invariant",
    "teld_hybrid_pipeline_implementations",
    "teld_kzeno_input_time_port",
    "teld_kzeno_pexa_time_stops",
    "teld_kzeno_time_port",
};

void kr_no_quit(MarvoEnv_ptr) {}

// The tool's environment as teld builds it, its streams silenced.
class ToolEnv {
 public:
  ToolEnv() {
    MarvoCore_init_data();
    MarvoCore_set_tool_name("teld");
    env = MarvoEnv_create();
    const MarvoPkgPair pairs[] = {
        {AddonsCore_Init, AddonsCore_Quit}, {Tavox_Init, Tavox_Quit},
        {Brelan_init, Brelan_quit},         {KESP_init, KESP_quit},
        {TeldPkg_Init, TeldPkg_Quit},       {Cmd_init_cmd, Cmd_quit_cmd},
        {cinit_AddCmd, kr_no_quit},         {Opt_Cmd_init, kr_no_quit},
        {Teld_Cmd_init, Teld_Cmd_quit},
    };
    MarvoCore_init(env, pairs, 9);
    MarvoCore_init_cmd_options(env);
    OptsHandler_ptr opts = OptsHandler_get_instance(env);
    unset_batch(opts);
    unset_show_defines_in_traces(opts);
    set_keep_single_value_vars(opts);
    brelan_utils_set_stutter_event_value(env, "__brelan_stutter__");
    streams_ = MarvoEnv_get_stream_mgr(env);
    StreamMgr_set_output_stream(streams_, sink_out_);
    StreamMgr_set_error_stream(streams_, sink_err_);
  }
  ~ToolEnv() {
    StreamMgr_reset_output_stream(streams_);
    StreamMgr_reset_error_stream(streams_);
    MarvoCore_quit(env);
    MarvoEnv_destroy(env);
    std::fclose(sink_out_);
    std::fclose(sink_err_);
  }
  ToolEnv(const ToolEnv&) = delete;
  ToolEnv& operator=(const ToolEnv&) = delete;

  MarvoEnv_ptr env = nullptr;

 private:
  std::FILE* sink_out_ = std::fopen("/dev/null", "w");
  std::FILE* sink_err_ = std::fopen("/dev/null", "w");
  StreamMgr_ptr streams_ = nullptr;
};

std::vector<std::string> kr_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs in the case's directory and goes back to where the test was.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : back_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(back_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path back_;
};

class TeldKzenoReplayTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TeldKzenoReplayTest, EveryCounterexampleIsARunAlongWhichTimeAdvancesByTheFactor) {
  const std::filesystem::path source = std::filesystem::path(teld_test_source_dir) / "tests/e2e/cases" / GetParam();
  TeldTempDir scratch("teld_kzeno_replay");
  ASSERT_TRUE(scratch.made());
  if (std::filesystem::exists(source / "files")) {
    std::filesystem::copy(source / "files", scratch.path(), std::filesystem::copy_options::recursive);
  }
  KervilReplays replays;
  {
    InDirectory here(scratch.path());
    // What files/ cannot carry, such as the shipped examples.
    if (std::filesystem::exists(source / "setup")) {
      ASSERT_EQ(std::system(("bash '" + (source / "setup").string() + "'").c_str()), 0);
    }
    ToolEnv tool;
    kervil_kzeno_set_observer(tool.env, &replays.observer);
    for (const std::string& arg : kr_lines(source / "args")) {
      if (arg == "-teld-discrete-time") Cmd_CommandExecute(tool.env, "set teld_discrete_time");
      if (arg == "-teld-timed") Cmd_CommandExecute(tool.env, "set teld_timed");
    }
    for (const std::string& line : kr_lines(source / "stdin")) {
      if (line.empty() || line[0] == '!' || line.rfind("quit", 0) == 0) continue;
      if (line.find("-a bmc") != std::string::npos || line.find("-a bdd") != std::string::npos) continue;
      Cmd_CommandExecute(tool.env, line.c_str());
      // The observer is the environment's value, which a reset may drop.
      if (line == "reset") kervil_kzeno_set_observer(tool.env, &replays.observer);
    }
    kervil_kzeno_set_observer(tool.env, nullptr);
  }
  EXPECT_GT(replays.replayed, 0) << "no K-Zeno counterexample";
  for (const std::string& failure : replays.failures) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(EndToEndCases, TeldKzenoReplayTest, ::testing::ValuesIn(kKzenoCases));

}  // namespace
