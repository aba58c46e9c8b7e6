// Horn-clause benchmark driver: writes the random programs of several
// relations of the tests' generator (tests/ic3/chc_programs.h, seeds 1 to
// PROBLEMS) as HORN scripts, reads each through the IC3 engine's flat
// interface (conversion to a transition system included) and proves its
// one property with a processor-time limit per problem, and prints the
// time, the number of problems and of verdicts, the verdicts (s safe, v
// violated, r refused by the conversion, u none) and the files, for z3's
// Horn engine to time on the same files (bench/ic3/run.sh).
//
//   bench_ic3_horn OUTDIR [PROBLEMS [SECONDS]]
//     prints "horn seconds problems solved verdicts file..."

#include "ic3/front/zoltic3.h"
#include "smt/terms/utils/rusage.h"

#include "ic3/chc_programs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Budget {
  double end;
};

char verdict(const std::string& script, double seconds) {
  zolt_config cfg = zolt_create_config();
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  Budget budget{zolt::get_cpu_time_sec() + seconds};
  zolt_set_termination_test(
      env, [](void* b) { return zolt::get_cpu_time_sec() > static_cast<Budget*>(b)->end ? 1 : 0; }, &budget);
  zolt_ic3 h = zolt_create_ic3(env);
  char v = 'u';
  if (zolt_ic3_from_vmtlib(h, script.c_str()) != 0) {
    v = 'r';
  } else if (zolt_ic3_init(h, 0) == 0) {
    const int r = zolt_ic3_prove(h, 0);
    v = r == 0 ? 's' : r == 1 ? 'v' : 'u';
  }
  zolt_destroy_ic3(h);
  zolt_destroy_env(env);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_ic3_horn OUTDIR [PROBLEMS [SECONDS]]\n");
    return 2;
  }
  const int problems = argc > 2 ? std::atoi(argv[2]) : 50;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
  std::string files;
  std::string verdicts;
  double total = 0;
  int solved = 0;
  for (int k = 1; k <= problems; ++k) {
    const std::string script = ic3_chc::ProgramGenerator(static_cast<uint32_t>(k)).make();
    const std::string file = std::string(argv[1]) + "/horn-" + std::to_string(k) + ".smt2";
    std::ofstream(file) << script;
    files += " " + file;
    const auto start = std::chrono::steady_clock::now();
    const char v = verdict(script, seconds);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    solved += v == 's' || v == 'v';
    verdicts += v;
  }
  std::printf("horn %.3f %d %d %s%s\n", total, problems, solved, verdicts.c_str(), files.c_str());
  return 0;
}
