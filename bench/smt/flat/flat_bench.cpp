// Flat-interface benchmark driver: writes a fixed set of generated problems
// per family (the differential harness's generators, larger) as .smt2
// files, times zolt reading each file (zolt_from_smtlib2_file) and checking
// it, and joins the same files into one SMT-LIB 2 script per family for a
// peer to time (bench/smt/run.sh).
//
//   bench_smt_flat OUTDIR   prints "family seconds problems script" lines

#include "smt/diff/generators.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_smt_flat OUTDIR\n");
    return 2;
  }
  struct Plan {
    const char* family;
    unsigned scale;
    unsigned problems;
  };
  const Plan plans[] = {{"cnf3", 14, 20}, {"circuit", 400, 40}, {"pigeon", 2, 12}};
  for (const Plan& plan : plans) {
    smt_diff::Family fam{};
    for (const auto& f : smt_diff::families()) {
      if (std::string(f.name) == plan.family) {
        fam = f;
      }
    }
    std::string path = std::string(argv[1]).append("/").append(plan.family).append(".smt2");
    std::ofstream script(path);
    script << "(set-logic QF_UF)\n";
    double seconds = 0;
    int sat = 0;
    for (unsigned seed = 1; seed <= plan.problems; ++seed) {
      std::string file =
          std::string(argv[1]).append("/").append(plan.family).append("-").append(std::to_string(seed)).append(".smt2");
      {
        zolt_config cfg = zolt_create_config();
        zolt_env gen = zolt_create_env(cfg);
        zolt_destroy_config(cfg);
        smt_diff::Problem p = fam.gen(gen, seed, "", plan.scale);
        std::ofstream(file) << smt_diff::declarations(p) << smt_diff::assertions(gen, p.assertions) << "(check-sat)\n";
        zolt_destroy_env(gen);
      }
      std::ifstream in(file);
      script << "(push 1)\n" << in.rdbuf() << "(pop 1)\n";

      zolt_config cfg = zolt_create_config();
      zolt_env e = zolt_create_env(cfg);
      zolt_destroy_config(cfg);
      auto start = std::chrono::steady_clock::now();
      FILE* f = std::fopen(file.c_str(), "r");
      zolt_term formula = f ? zolt_from_smtlib2_file(e, f) : zolt_term{nullptr};
      if (f) {
        std::fclose(f);
      }
      if (ZOLT_ERROR_TERM(formula)) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), zolt_last_error_message(e));
        return 1;
      }
      zolt_assert_formula(e, formula);
      sat += zolt_solve(e) == ZOLT_SAT;
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      zolt_destroy_env(e);
    }
    std::printf("%s %.4f %u %d %s\n", plan.family, seconds, plan.problems, sat, path.c_str());
  }
  return 0;
}
