// The bounds on oracle runs: a run over its time or memory limit is
// stopped, a crashed one counts as stopped, and the differential scripts
// count the queries it left unanswered as skipped, while the answers it
// gave before still count.

#include "oracle_script.h"
#include "smt/solver_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace smt_diff;

// Two queries, the first expected sat, the second unsat.
Script two_queries() {
  Script s;
  s.block("", "(check-sat)", "first", Expect::Sat);
  s.block("", "(check-sat)", "second", Expect::Unsat);
  return s;
}

// Stand-ins for an oracle: the shell gets the script's path as $0.
const char* const kSlow = "sh -c 'echo sat; sleep 30'";
const char* const kGreedy =
    "awk 'BEGIN { print \"sat\"; fflush(); s = \"x\"; while (length(s) < 50000000) s = s s; "
    "system(\"sleep 30\") }'";

TEST(OracleLimits, RunsStopAtTheirLimits) {
  const auto start = std::chrono::steady_clock::now();
  const smt_test::SolverRun slow = smt_test::run_solver(kSlow, "", {1.0, 2048});
  EXPECT_TRUE(slow.stopped);
  EXPECT_EQ(slow.why, "time limit");
  EXPECT_EQ(slow.text, "sat\n");
  const smt_test::SolverRun greedy = smt_test::run_solver(kGreedy, "", {20.0, 32});
  EXPECT_TRUE(greedy.stopped);
  EXPECT_EQ(greedy.why, "memory limit");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));

  const smt_test::SolverRun quick = smt_test::run_solver("sh -c 'echo unsat'", "", {10.0, 2048});
  EXPECT_FALSE(quick.stopped);
  EXPECT_EQ(quick.text, "unsat\n");
  EXPECT_EQ(smt_test::run_solver_text("sh -c 'echo sat; kill -9 $$'", ""), "sat\noracle stopped: killed\n");
  EXPECT_EQ(smt_test::run_solver_text("sh -c 'echo sat; kill -SEGV $$'", ""),
            "sat\noracle stopped: crashed (signal 11)\n");
}

// The failures run_oracle reports on a script, all in one text.
std::string failures_of(const char* command, const Script& script, const smt_test::SolverLimits& limits) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    run_oracle(command, script, limits);
  }
  std::string text;
  for (int i = 0; i < results.size(); ++i) {
    text += results.GetTestPartResult(i).message();
  }
  return text;
}

TEST(OracleLimits, AStoppedOracleSkipsTheRestAndKeepsItsAnswers) {
  EXPECT_EQ(run_oracle(kSlow, two_queries(), {1.0, 2048}), 1);
  // The answer given before the stop is still checked.
  Script wrong;
  wrong.block("", "(check-sat)", "first", Expect::Unsat);
  wrong.block("", "(check-sat)", "second", Expect::Unsat);
  EXPECT_THAT(failures_of(kSlow, wrong, {1.0, 2048}), ::testing::HasSubstr("first: oracle sat"));
  // A crashed oracle leaves the rest unanswered; its answers still count.
  EXPECT_EQ(run_oracle("sh -c 'echo sat; kill -SEGV $$'", two_queries(), {10.0, 2048}), 1);
  // An oracle that ends short of answers without being stopped fails.
  EXPECT_THAT(failures_of("sh -c 'echo sat'", two_queries(), {10.0, 2048}), ::testing::HasSubstr("gave sat"));
}

}  // namespace
