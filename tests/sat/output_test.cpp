// Text output of the solver: DIMACS dumps, statistics and the search table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SatTestUtil.h"
#include "sat/SimpSolver.h"
#include "teld_test_capture.h"

using namespace Tinsat;

namespace {

// Makes small solvers write their DIMACS dumps, statistics and search table, and compares the
// captured text. Clauses are given as signed numbers counted from 1, which outL turns into
// literals on variables counted from 0, so -3 is the negation of variable 2. Variables must be
// created before a clause or assumption names them.
Lit outL(int l) { return mkLit(std::abs(l) - 1, l < 0); }

std::string dimacs(Solver& s, const vec<Lit>& assumps) {
  return teld_written_text([&](std::FILE* f) { s.toDimacs(f, assumps); });
}

TEST(SatOutput, DimacsOfUnsatisfiableSolver) {
  Solver s;
  s.newVar();
  s.addClause(outL(1));
  s.addClause(outL(-1));
  vec<Lit> as;
  as.push(outL(1));
  // Once the units contradict each other the dump is this fixed pair of clauses, and the
  // assumption is not written.
  EXPECT_EQ(dimacs(s, as), "p cnf 1 2\n1 0\n-1 0\n");
}

TEST(SatOutput, DimacsRenumbersAssumptions) {
  Solver s;
  for (int i = 0; i < 3; i++) s.newVar();
  vec<Lit> as;
  as.push(outL(1));
  as.push(outL(-3));
  // Variable 2 occurs nowhere, so 3 is renumbered to 2; each assumption becomes a unit clause.
  EXPECT_EQ(dimacs(s, as), "p cnf 2 2\n1 0\n-2 0\n");
}

TEST(SatOutput, DimacsLeavesOutWhatLevelZeroDecides) {
  Solver s;
  for (int i = 0; i < 5; i++) s.newVar();
  s.addClause(outL(1), outL(2));
  s.addClause(outL(-1), outL(4), outL(3));
  s.addClause(outL(5), outL(-4));
  // Added last, so the clauses above are stored while 1 is still unassigned and the dump itself
  // has to leave things out.
  s.addClause(outL(1));
  vec<Lit> as;
  as.push(outL(-2));
  // (1 2) is satisfied; -1 is false; 3 and 4 come first, then 5, then 2.
  // (5 -4) is stored sorted as (-4 5).
  EXPECT_EQ(dimacs(s, as), "p cnf 4 3\n-4 0\n1 2 0\n-2 3 0\n");
}

TEST(SatOutput, DimacsToFile) {
  Solver s;
  for (int i = 0; i < 2; i++) s.newVar();
  s.addClause(outL(1), outL(-2));
  // The process id keeps test processes running at the same time from sharing a file.
  std::string path = testing::TempDir() + "tinsat_dump_" + std::to_string(getpid()) + ".cnf";
  vec<Lit> none;
  s.toDimacs(path.c_str(), none);
  EXPECT_EQ(teld_read_file(path), "p cnf 2 1\n1 -2 0\n");
  std::remove(path.c_str());
  EXPECT_EXIT(s.toDimacs("/nonexistent-dir/x.cnf", none), testing::ExitedWithCode(1),
              testing::HasSubstr("could not open file /nonexistent-dir/x.cnf\n"));
}

TEST(SatOutput, StatisticsAndSearchTable) {
  // Six pigeons and five holes give 30 variables, 6 + 5 * 15 = 81 clauses and 30 + 150 = 180
  // literals, the figures in the first table row.
  sattest::Cnf cnf = sattest::pigeonhole(6, 5);
  Solver s;
  s.verbosity = 1;
  sattest::load(s, cnf);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(s.solve());
  s.printStats();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out,
              testing::StartsWith("============================[ Search Statistics ]==============================\n"
                                  "| Conflicts |          ORIGINAL         |          LEARNT          | Progress |\n"
                                  "|           |    Vars  Clauses Literals |    Limit  Clauses Lit/Cl |          |\n"
                                  "===============================================================================\n"
                                  "|       100 |      30       81      180 |       29 "));
  EXPECT_THAT(out,
              testing::HasSubstr("===============================================================================\n"
                                 "restarts              : "));
  EXPECT_THAT(out, testing::HasSubstr("\nconflicts             : "));
  EXPECT_THAT(out, testing::HasSubstr("% random) ("));
  EXPECT_THAT(out, testing::HasSubstr("\nCPU time              : "));

  Solver compacting;
  compacting.verbosity = 2;
  // A low threshold makes the arena compact even on this small problem.
  compacting.gc_frac = 0.01;
  sattest::load(compacting, cnf);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(compacting.solve());
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::ContainsRegex("\\|  Garbage collection:   +[0-9]+ bytes => +[0-9]+ bytes             \\|\n"));
}

}  // namespace
