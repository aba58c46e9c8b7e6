// Every writer of a command, stopped at several moments of its run: after
// SIGTERM each file it was to write is whole (as an uninterrupted run
// writes it) or absent, and nothing it staged is left; after SIGKILL at
// most one staging folder is left, which the next command staging there
// removes. A folder removed or moved while its report is being made fails
// the command, with the file nowhere, hidden or not.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "output_runs.h"
#include "teld_test_paths.h"
#include "teld_test_tmpdir.h"

// Its own namespace: the tests of this folder are compiled together.
namespace output_moments {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using output_runs::file_text;
using output_runs::kCounter;
using output_runs::TeldRun;

// A refinement of 40 subcomponents: one proof obligation file each.
std::string wide_spec() {
  std::string subs, conns, outs, refined;
  for (int k = 0; k < 40; ++k) {
    const std::string s = "s" + std::to_string(k);
    subs += "  SUB " + s + " : Leaf;\n";
    conns += "  CONNECTION " + s + ".i := i;\n";
    outs += (k > 0 ? " & " : "") + s + ".o";
    refined += (k > 0 ? ", " : "") + s + ".d";
  }
  return "COMPONENT Top system\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n  CONTRACT c\n"
         "    assume : TRUE;\n    guarantee : G (i -> o);\nREFINEMENT\n" +
         subs + conns + "  CONNECTION o := " + outs + ";\n  CONTRACT c REFINEDBY " + refined +
         ";\n\nCOMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n  CONTRACT d\n"
         "    assume : G F i;\n    guarantee : G (i -> o);\n";
}

constexpr const char* kGuard =
    "COMPONENT Guard system\nINTERFACE\n  INPUT PORT req : boolean;\n  OUTPUT PORT grant : boolean;\n"
    "  CONTRACT fair\n    assume : G F req & G (req -> X !req);\n    guarantee : G (req -> X grant);\n"
    "REFINEMENT\n  SUB l : Latch;\n  CONNECTION l.i := req;\n  CONNECTION grant := l.o;\n"
    "  CONTRACT fair REFINEDBY l.d;\n\nCOMPONENT Latch\nINTERFACE\n  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n  CONTRACT d\n    assume : G F i;\n    guarantee : G (i -> X o) & G (!i -> X !o);\n";

constexpr const char* kStage =
    "MODULE Stage(i)\nVAR\n  held : boolean;\nASSIGN\n  init(held) := FALSE;\n  next(held) := i;\nDEFINE\n"
    "  o := held;\n\nMODULE main\nVAR\n  i : boolean;\n  Stage : Stage(i);\nDEFINE\n  o := Stage.o;\n";

constexpr const char* kPipeline =
    "COMPONENT Pipeline system\nINTERFACE\n  INPUT PORT req : boolean;\n  OUTPUT PORT ack : boolean;\n"
    "  CONTRACT delivery\n    assume : TRUE;\n    guarantee : G (req -> X X ack);\nREFINEMENT\n"
    "  SUB first : Stage;\n  SUB second : Stage;\n  CONNECTION first.i := req;\n  CONNECTION second.i := first.o;\n"
    "  CONNECTION ack := second.o;\n  CONTRACT delivery REFINEDBY first.step, second.step;\n\nCOMPONENT Stage\n"
    "INTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n  CONTRACT step\n    assume : TRUE;\n"
    "    guarantee : G (i -> X o);\n";

void write_inputs(const fs::path& dir) {
  std::ofstream(dir / "counter.qct") << kCounter;
  std::ofstream(dir / "wide.qct") << wide_spec();
  std::ofstream(dir / "guard.qct") << kGuard;
  std::ofstream(dir / "pipeline.qct") << kPipeline;
  std::ofstream(dir / "Stage.duz") << kStage;
}

bool is_input(const std::string& name) {
  return name == "counter.qct" || name == "wide.qct" || name == "guard.qct" || name == "pipeline.qct" ||
         name == "Stage.duz" || name == ".script";
}

bool is_staging(const std::string& name) { return name.rfind(".teld-output-", 0) == 0; }

// The files the run left in dir (inputs aside), by name, and the staging
// folders among them.
std::map<std::string, std::string> outputs(const fs::path& dir, std::vector<std::string>* staging = nullptr) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (is_staging(name)) {
      if (staging != nullptr) staging->push_back(name);
      continue;
    }
    if (!is_input(name)) files[name] = file_text(e.path());
  }
  return files;
}

struct Writer {
  const char* name;
  const char* command;  // writes into the working directory
  const char* started;  // shown once the command runs
};

const Writer kWriters[] = {
    {"xml_report", "teld_check_refinement -i counter.qct -a bmc -k 40 -f xml -o r.xml", "Checking refinement"},
    {"proof_obligations", "teld_print_proof_obligations -i wide.qct -o po", "teld >"},
    {"implementation_report", "teld_check_implementation -i pipeline.qct -I Stage.duz -a bdd -f xml -o i.xml",
     "teld >"},
    {"tightening", "teld_tighten_contract_refinement -i guard.qct -C fair -f xml -o t.xml", "teld >"},
};

class OutputMomentTest : public testing::TestWithParam<Writer> {};

TEST_P(OutputMomentTest, FilesWholeOrAbsentAndNoStagingLeft) {
  const Writer& w = GetParam();
  TeldTempDir dir("teld_output_moments");
  ASSERT_TRUE(dir.made());
  // The files of a run left alone, and how long it takes.
  const fs::path whole = dir.path() / "whole";
  fs::create_directory(whole);
  write_inputs(whole);
  const auto start = Clock::now();
  {
    TeldRun run(whole, w.command);
    ASSERT_GE(run.pid, 0);
    const int status = run.finish();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.shown;
  }
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  const std::map<std::string, std::string> expected = outputs(whole);
  ASSERT_FALSE(expected.empty()) << w.command;
  int cut = 0;
  for (const int signo : {SIGTERM, SIGKILL}) {
    for (const int percent : {0, 20, 45, 70, 90, 98}) {
      const fs::path cwd = dir.path() / ("cut" + std::to_string(++cut));
      fs::create_directory(cwd);
      write_inputs(cwd);
      TeldRun run(cwd, w.command);
      ASSERT_GE(run.pid, 0);
      ASSERT_TRUE(run.wait_for(w.started)) << run.shown;
      std::this_thread::sleep_for(length * percent / 100);
      kill(run.pid, signo);
      run.finish();
      const std::string at =
          std::string(signo == SIGTERM ? "SIGTERM" : "SIGKILL") + " at " + std::to_string(percent) + "%";
      std::vector<std::string> staging;
      for (const auto& [name, text] : outputs(cwd, &staging)) {
        ASSERT_TRUE(expected.count(name) == 1) << at << ": " << name << " is no output";
        EXPECT_EQ(text, expected.at(name)) << at << ": " << name << " is cut short";
      }
      if (signo == SIGTERM) {
        EXPECT_TRUE(staging.empty()) << at << ": " << staging.front() << " is left";
        continue;
      }
      EXPECT_LE(staging.size(), 1u) << at;
      // The next command that stages a file there clears what was left
      // (echo -o writes its file in place: it stages nothing).
      TeldRun next(cwd, "teld_print_proof_obligations -i counter.qct -o next");
      next.finish();
      staging.clear();
      outputs(cwd, &staging);
      EXPECT_TRUE(staging.empty()) << at << ": " << staging.front() << " is left after the next command";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, OutputMomentTest, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// The folder of the report removed, or moved, while the check runs: under
// on_failure_script_quits the command fails with the reason and teld ends
// with 255; no report is anywhere, nor anything staged.
TEST(OutputFolderTest, AFolderGoneWhileTheReportIsMadeFailsTheCommand) {
  for (const bool moved : {false, true}) {
    TeldTempDir dir("teld_output_folder");
    ASSERT_TRUE(dir.made());
    write_inputs(dir.path());
    fs::create_directory(dir.path() / "sub");
    TeldRun run(dir.path(),
                "set on_failure_script_quits\nteld_check_refinement -i counter.qct -a bmc -k 120 -f xml -o sub/r.xml\n"
                "echo not reached");
    ASSERT_GE(run.pid, 0);
    ASSERT_TRUE(run.wait_for("Checking the correct implementation")) << run.shown;
    if (moved) {
      fs::rename(dir.path() / "sub", dir.path() / "sub2");
    } else {
      fs::remove_all(dir.path() / "sub");
    }
    const int status = run.finish();
    ASSERT_TRUE(WIFEXITED(status)) << run.shown;
    EXPECT_EQ(WEXITSTATUS(status), 255) << run.shown;
    EXPECT_EQ(run.shown.find("not reached"), std::string::npos) << run.shown;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_NE(name, "r.xml") << e.path();
      EXPECT_FALSE(is_staging(name)) << e.path();
    }
  }
}

}  // namespace output_moments
