// A command killed by a signal while its output file is staged: the earlier
// file keeps its bytes and no temporary folder is left beside it, and the
// process ends by that signal, as it would have without teld's cleanup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "output_runs.h"
#include "teld_test_paths.h"
#include "teld_test_tmpdir.h"

namespace {

namespace fs = std::filesystem;
using output_runs::file_text;
using output_runs::kCounter;
using output_runs::TeldRun;

struct Kill {
  const char* name;
  int signo;
  int bound;        // of the bounded engine: how long the check runs
  bool close_pipe;  // the signal is a real broken pipe: the reader goes away
};

const Kill kKills[] = {
    {"term", SIGTERM, 100000, false},
    {"hangup", SIGHUP, 100000, false},
    {"pipe_sent", SIGPIPE, 100000, false},
    {"pipe_broken", SIGPIPE, 60, true},
};

class OutputSignalTest : public testing::TestWithParam<Kill> {};

TEST_P(OutputSignalTest, LeavesTheEarlierFileAndNoTemporaryFolder) {
  const Kill& k = GetParam();
  TeldTempDir dir("teld_output_signal");
  ASSERT_TRUE(dir.made());
  const fs::path cwd = dir.path();
  std::ofstream(cwd / "counter.qct") << kCounter;
  std::ofstream(cwd / "r.xml") << "the earlier report\n";
  TeldRun run(cwd, "teld_check_refinement -i counter.qct -a bmc -k " + std::to_string(k.bound) + " -f xml -o r.xml");
  ASSERT_GE(run.pid, 0);
  // Once the check runs, the report is staged.
  ASSERT_TRUE(run.wait_for("Checking the correct implementation")) << run.shown;
  run.close_output();
  if (!k.close_pipe) kill(run.pid, k.signo);
  const int status = run.finish();
  ASSERT_TRUE(WIFSIGNALED(status)) << run.shown;
  EXPECT_EQ(WTERMSIG(status), k.signo);
  EXPECT_EQ(file_text(cwd / "r.xml"), "the earlier report\n");
  for (const fs::directory_entry& e : fs::directory_iterator(cwd)) {
    EXPECT_NE(e.path().filename().string().rfind(".teld-output-", 0), 0u) << e.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, OutputSignalTest, testing::ValuesIn(kKills),
                         [](const testing::TestParamInfo<Kill>& info) { return std::string(info.param.name); });

}  // namespace
