// Times the CDCL engine with and without its SAT-level preprocessor on the
// SAT benchmark set (bench/sat/gen.py): every DIMACS file is solved by fresh
// engines with dpll.preprocessor.mode 0, 1 and 2, the answers are compared
// with each other and with the file's "c expect" line, every model is
// checked against the original clauses, and the times are reported per
// instance and in total.
//
//   bench_smt_dpll_preprocessor DIRECTORY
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

// Solves with the engine in the given preprocessing mode.
std::string run_engine(const Instance& inst, int mode, double& secs) {
  zolt::Configuration cfg;
  cfg.dpll.preprocessor.mode = mode;
  return run_engine(inst, cfg, secs);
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
  double total[3] = {0, 0, 0};
  int failures = 0;
  std::printf("%-22s %-6s %10s %10s %10s\n", "instance", "answer", "mode 0 s", "mode 1 s", "mode 2 s");
  for (const auto& path : files) {
    Instance inst;
    if (!read_dimacs(path, inst)) {
      std::printf("%-22s cannot be read\n", path.filename().c_str());
      ++failures;
      continue;
    }
    double t[3];
    std::string a[3];
    for (int mode = 0; mode < 3; ++mode) {
      a[mode] = run_engine(inst, mode, t[mode]);
      total[mode] += t[mode];
    }
    std::string problem;
    if (a[0] != a[1] || a[0] != a[2]) {
      problem = std::string("  MODES DISAGREE: ").append(a[0]).append(" ").append(a[1]).append(" ").append(a[2]);
    } else if (!inst.expect.empty() && a[0] != inst.expect) {
      problem = std::string("  EXPECTED ").append(inst.expect);
    }
    failures += !problem.empty();
    std::printf("%-22s %-6s %10.3f %10.3f %10.3f%s\n", inst.name.c_str(), a[0].c_str(), t[0], t[1], t[2],
                problem.c_str());
  }
  std::printf("%-22s %-6zu %10.3f %10.3f %10.3f\n", "total", files.size(), total[0], total[1], total[2]);
  return failures ? 1 : 0;
}
