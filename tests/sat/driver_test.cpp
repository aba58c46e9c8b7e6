// The stand-alone driver: DIMACS in, conventional answer lines and exit
// statuses out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "SatTestUtil.h"
#include "sat/Dimacs.h"

namespace {

// A status of -1 means that the driver did not exit normally, for instance because a signal ended
// it, so it matches none of the expected exit statuses.
struct DriverRun {
  int status;
  std::string out;
  std::string err;
};

DriverRun run(const std::string& args, const std::string& input) {
  // Tests of this file may run at the same time in separate processes.
  std::string dir = testing::TempDir() + "tinsat_" + std::to_string(getpid()) + "_";
  std::string in = dir + "in.cnf", out = dir + "out.txt", err = dir + "err.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the driver opens it.
  std::ofstream(in) << input;
  // The shell splits args, so one string can carry several options, as in the last run of
  // OptionErrors. An empty string adds just a space.
  std::string cmd = std::string(TINSAT_BINARY) + " " + args + " " + in + " >" + out + " 2>" + err;
  int rc = std::system(cmd.c_str());
  auto slurp = [](const std::string& path) {
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  // The result of std::system is a wait status and has to be decoded. Both output files are read
  // here, before they are removed below.
  DriverRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

TEST(TinSatDriver, AnswersAndExitStatuses) {
  struct Case {
    const char* name;
    std::string args;
    std::string input;
    int status;
    const char* line;
  };
  // Exit status 10 stands for satisfiable and 20 for unsatisfiable. A cycle of seven vertices is
  // odd and needs all three colours; five pigeons do not fit into four holes, but four do.
  const Case cases[] = {
      {"satisfiable", "", sattest::toDimacs(sattest::colouring(7, sattest::cycle(7), 3)), 10, "s SATISFIABLE\n"},
      {"unsatisfiable", "", sattest::toDimacs(sattest::pigeonhole(5, 4)), 20, "s UNSATISFIABLE\n"},
      {"proof mode", "-proof", sattest::toDimacs(sattest::pigeonhole(5, 4)), 20, "s UNSATISFIABLE\n"},
      {"no simplification", "-no-pre", sattest::toDimacs(sattest::pigeonhole(4, 4)), 10, "s SATISFIABLE\n"},
  };
  for (const Case& c : cases) {
    DriverRun r = run(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    // The whole of standard output is compared, so any additional line also fails the case.
    EXPECT_EQ(r.out, c.line) << c.name;
  }
}

TEST(TinSatDriver, EdgeCases) {
  struct Case {
    const char* name;
    std::string args;
    std::string input;
    int status;
    const char* line;
  };
  // A problem without clauses holds trivially, whereas a clause without literals can never hold.
  // In the last case 1 or -1 is always true, and making variable 2 true satisfies the clause with
  // the repeated literal.
  const Case cases[] = {
      {"empty problem", "", "p cnf 0 0\n", 10, "s SATISFIABLE\n"},
      {"empty clause", "", "p cnf 1 1\n0\n", 20, "s UNSATISFIABLE\n"},
      {"unit conflict", "", "c units\np cnf 1 2\n1 0\n-1 0\n", 20, "s UNSATISFIABLE\n"},
      {"tautology and duplicates", "", "p cnf 2 2\n1 -1 0\n2 2 -1 0\n", 10, "s SATISFIABLE\n"},
  };
  for (const Case& c : cases) {
    DriverRun r = run(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.line) << c.name;
  }
}

TEST(TinSatDriver, ModelLinesSatisfyTheProblem) {
  // The expected answer belongs to this particular instance. Another seed or clause count may give
  // an unsatisfiable problem and with it status 20.
  sattest::Cnf cnf = sattest::random3Sat(60, 230, 5);
  DriverRun r = run("-model", sattest::toDimacs(cnf));
  ASSERT_EQ(r.status, 10);
  // Variables count from 1, so 60 of them need 61 slots; slot 0 stays unused.
  std::vector<bool> values(61);
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "s SATISFIABLE");
  int seen = 0;
  // The answer line has been consumed above, so each remaining line must be a model line. The loop
  // accepts a model spread over several lines.
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.substr(0, 2), "v ");
    std::istringstream lits(line.substr(2));
    int l;
    while (lits >> l)
      if (l != 0) {
        // The closing 0 is neither stored nor counted, which leaves one literal per variable and a
        // total of 60.
        values[std::abs(l)] = l > 0;
        seen++;
      }
  }
  EXPECT_EQ(seen, 60);
  EXPECT_TRUE(sattest::satisfies(cnf, values));
}

TEST(TinSatDriver, OptionErrors) {
  // The bounds themselves are excluded here: 1 is already too large for var-decay, and 0 too small
  // for rfirst. The problem is trivially satisfiable, so status 1 can come from the option alone.
  DriverRun r = run("-var-decay=1", "p cnf 0 0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR! value <1> is too large for option \"var-decay\".\n");
  r = run("-rfirst=0", "p cnf 0 0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR! value <0> is too small for option \"rfirst\".\n");
  r = run("-bogus", "p cnf 0 0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::HasSubstr("Unknown flag \"-bogus\""));
  // Accepted options must not change the answer: the pigeonhole problem stays unsatisfiable with
  // these settings.
  r = run("-no-luby -rnd-freq=0.1 -ccmin-mode=1", sattest::toDimacs(sattest::pigeonhole(5, 4)));
  EXPECT_EQ(r.status, 20);
}

// "%" ends the problem: the "0" of a benchmark collection's trailer is no
// empty clause.
TEST(TinSatDriver, APercentLineEndsTheProblem) {
  // If reading went on past the percent sign, the lone 0 would be an empty clause and the status
  // 20 instead of 10.
  DriverRun r = run("", "p cnf 2 1\n1 0\n%\n0\n\n");
  EXPECT_EQ(r.status, 10) << r.err;
  EXPECT_EQ(r.out, "s SATISFIABLE\n");
  r = run("-proof", "c uf\np cnf 2 2\n1 0\n-1 2 0\n%\n0\n");
  EXPECT_EQ(r.status, 10) << r.err;
  // The percent sign stops the reading but does not close a clause: "1 2" still lacks its 0 and is
  // reported.
  r = run("", "p cnf 2 1\n1 2\n%\n0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::HasSubstr("not terminated by 0"));
}

// Sizes come from the file and are not trusted: a bound on variables, and
// nothing allocated for what the header alone announces.
TEST(DimacsReader, OutOfRangeSizesAreParseErrors) {
  struct Case {
    const char* input;
    const char* message;
  };
  // The limit is tested from just above, 16777216, in the header and in a literal. The value
  // -2147483648 is special because its absolute value does not fit into a 32-bit int. An overlong
  // literal is quoted in shortened form.
  const Case cases[] = {
      {"p cnf 2147483647 0\n", "line 1: the problem line declares 2147483647 variables; at most 16777215"},
      {"p cnf 16777216 0\n", "line 1: the problem line declares 16777216 variables"},
      {"p cnf 2 1\n2147483647 0\n", "line 2: literal 2147483647 is out of range"},
      {"p cnf 2 1\n-2147483648 0\n", "line 2: literal -2147483648 is out of range"},
      {"p cnf 2 1\n1 -16777216 0\n", "line 2: literal -16777216 is out of range"},
      {"p cnf 2 1\n99999999999999999999999999999 0\n", "line 2: literal 99999999999999999999... is out of range"},
      {"p cnf 2 1\n1 \x01 0\n", "line 2: unexpected character '\\x01'"},
      {"p cnf 2 1\n1 \xff 0\n", "line 2: unexpected character '\\xff'"},
  };
  for (const Case& c : cases) {
    Tinsat::DimacsProblem problem;
    std::string error;
    EXPECT_FALSE(Tinsat::parseDimacs(c.input, problem, error)) << c.input;
    // Messages are compared by their beginning, since some of them go on, for example with the
    // permitted range.
    EXPECT_THAT(error, testing::StartsWith(c.message)) << c.input;
  }
  Tinsat::DimacsProblem problem;
  std::string error;
  // The largest permitted variable is accepted even though the header declares one, and max_var
  // follows the literal rather than the header.
  ASSERT_TRUE(Tinsat::parseDimacs("p cnf 1 1\n-16777215 0\n", problem, error)) << error;
  EXPECT_EQ(problem.max_var, Tinsat::kDimacsMaxVar);
}

TEST(TinSatDriver, SizesBeyondTheHeader) {
  DriverRun r = run("", "p cnf 2 1\n-2147483648 0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "PARSE ERROR! line 2: literal -2147483648 is out of range (variables go up to 16777215)\n");
  // A variable beyond the header's count is warned about once.
  r = run("", "p cnf 2 2\n3 -1 0\n4 0\n");
  EXPECT_EQ(r.status, 10);
  // Variables 3 and 4 both exceed the declared 2, but the exact comparison allows a warning for 3
  // alone. The problem is still solved.
  EXPECT_EQ(r.err, "WARNING! line 2: variable 3 exceeds the problem line's 2 variables\n");
  // A header that announces many variables but names few costs nothing,
  // and the model still lists every declared variable.
  r = run("-model", "p cnf 5 2\n-2 0\n-1 0\n");
  EXPECT_EQ(r.status, 10) << r.err;
  // Variables 3 to 5 occur in no clause and are still listed, as false. The clauses force 1 and 2
  // to false.
  EXPECT_EQ(r.out, "s SATISFIABLE\nv -1 -2 -3 -4 -5 0\n");
  // This is the largest variable count a header may declare. It must be solved without an error or
  // a warning.
  r = run("", "p cnf 16777215 0\n");
  EXPECT_EQ(r.status, 10) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(TinSatDriver, ParseErrors) {
  DriverRun r = run("", "p cnf 2 1\n1 x 0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::HasSubstr("PARSE ERROR! line 2: unexpected character 'x'"));
  r = run("", "p cnf 2 1\n1 2\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::HasSubstr("not terminated by 0"));
  r = run("", "1 2 0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::HasSubstr("before the problem line"));
  // An endless binary input is read up to its first NUL byte.
  const std::string cmd = std::string(TINSAT_BINARY) + " /dev/zero 2>&1";
  // The run helper appends an input file of its own, so this command is started directly. popen
  // captures standard output alone, hence the 2>&1 that brings the error message into the pipe.
  std::FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string said;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) said += buf;
  // Like std::system, pclose returns a wait status. It is called after the pipe has been read to
  // its end.
  const int rc = pclose(p);
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << said;
  EXPECT_EQ(said, "PARSE ERROR! line 1: unexpected character '\\x00'\n");
}

}  // namespace
