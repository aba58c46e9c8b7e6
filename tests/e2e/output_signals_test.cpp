// A command killed by a signal while its output file is staged: the earlier
// file keeps its bytes and no temporary folder is left beside it, and the
// process ends by that signal, as it would have without teld's cleanup.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "teld_test_paths.h"
#include "teld_test_tmpdir.h"

namespace {

namespace fs = std::filesystem;

// A refinement the bounded engine checks for as long as its bound says: a
// counter fed by non-negative inputs.
constexpr const char* kCounter =
    "COMPONENT System system\nINTERFACE\n  INPUT PORT i : integer;\n  OUTPUT PORT o : integer;\n"
    "  CONTRACT c\n    assume : G (i >= 0);\n    guarantee : G (o >= 0);\nREFINEMENT\n  SUB s : Counter;\n"
    "  CONNECTION s.i := i;\n  CONNECTION o := s.o;\n  CONTRACT c REFINEDBY s.d;\n\n"
    "COMPONENT Counter\nINTERFACE\n  INPUT PORT i : integer;\n  OUTPUT PORT o : integer;\n  CONTRACT d\n"
    "    assume : G (i >= 0);\n    guarantee : o = 0 & G (next(o) = o + i + 1);\n";

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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
  std::ofstream(cwd / ".script") << "teld_check_refinement -i counter.qct -a bmc -k " << k.bound
                                 << " -f xml -o r.xml\nquit\n";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int in = open(".script", O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0) _exit(127);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(null, 2);
    close(out[0]);
    close(out[1]);
    // What the test's own runner set is not what a user's shell gives.
    signal(SIGPIPE, SIG_DFL);
    execl(teld_test_binary, teld_test_binary, "-quiet", "-teld-discrete-time", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // Once the check runs, the report is staged.
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (shown.find("Checking the correct implementation") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_NE(shown.find("Checking the correct implementation"), std::string::npos) << shown;
  close(out[0]);
  if (!k.close_pipe) kill(pid, k.signo);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << shown;
  EXPECT_EQ(WTERMSIG(status), k.signo);
  EXPECT_EQ(file_text(cwd / "r.xml"), "the earlier report\n");
  for (const fs::directory_entry& e : fs::directory_iterator(cwd)) {
    EXPECT_NE(e.path().filename().string().rfind(".teld-output-", 0), 0u) << e.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, OutputSignalTest, testing::ValuesIn(kKills),
                         [](const testing::TestParamInfo<Kill>& info) { return std::string(info.param.name); });

}  // namespace
