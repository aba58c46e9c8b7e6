// Times the SMT solver's CDCL engine beside the project's SAT solver on the
// same DIMACS files (the SAT benchmark set of bench/sat/gen.py): each file is
// solved by a fresh engine and a fresh SAT solver, the answers are compared
// with each other and with the file's "c expect" line, every model of the
// engine is checked against the clauses, and the times and their ratio are
// reported per instance and in total.
//
//   bench_smt_dpll DIRECTORY
#include "sat/TinSat.h"
#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"

#include "dimacs_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dimacs_bench;

// Solves with the engine in its default configuration.
std::string run_engine(const Instance& inst, double& secs) {
  zolt::Configuration cfg;
  return run_engine(inst, cfg, secs);
}

std::string run_tinsat(const Instance& inst, double& secs) {
  const auto start = std::chrono::steady_clock::now();
  TinSat_ptr t = TinSat_Create();
  for (int i = 0; i < inst.nvars; ++i) {
    TinSat_New_Variable(t);
  }
  for (const auto& c : inst.clauses) {
    TinSat_Add_Clause(t, c.data(), static_cast<unsigned>(c.size()));
  }
  const int r = TinSat_Solve(t);
  TinSat_Delete(t);
  secs = seconds_since(start);
  return r == 1 ? "sat" : "unsat";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY-OF-CNF-FILES\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (entry.path().extension() == ".cnf") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  double total_engine = 0, total_sat = 0;
  int failures = 0;
  std::printf("%-22s %-6s %10s %10s %8s\n", "instance", "answer", "dpll s", "tinsat s", "ratio");
  for (const auto& path : files) {
    Instance inst;
    if (!read_dimacs(path, inst)) {
      std::printf("%-22s cannot be read\n", path.filename().c_str());
      ++failures;
      continue;
    }
    double te = 0, ts = 0;
    const std::string a = run_engine(inst, te);
    const std::string b = run_tinsat(inst, ts);
    total_engine += te;
    total_sat += ts;
    std::string problem;
    if (a != b) {
      problem = "  ENGINE " + a + ", SAT SOLVER " + b;
    } else if (!inst.expect.empty() && a != inst.expect) {
      problem = "  EXPECTED " + inst.expect;
    }
    failures += !problem.empty();
    std::printf("%-22s %-6s %10.3f %10.3f %8.2f%s\n", inst.name.c_str(), a.c_str(), te, ts, ts > 0 ? te / ts : 0.0,
                problem.c_str());
  }
  std::printf("%-22s %-6zu %10.3f %10.3f %8.2f\n", "total", files.size(), total_engine, total_sat,
              total_sat > 0 ? total_engine / total_sat : 0.0);
  return failures ? 1 : 0;
}
