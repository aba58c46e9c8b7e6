// SMT IC3 benchmark driver: writes the random arithmetic systems of the
// tests' generator (tests/ic3/arith_systems.h; integer and real families,
// a fixed range of seeds) as constrained Horn clauses, times the engine's
// provers of the modes asked for on each system in process (a model of its
// own, the prover made by the engine's prover selection, a CPU-time limit
// per problem), and prints per family and mode the time, the number of
// problems and of verdicts, the verdicts (s safe, v violated, u none) and
// the Horn files, for a peer to time on the same files (bench/ic3/run.sh).
//
//   bench_ic3_smt OUTDIR [PROBLEMS [SECONDS [MODE...]]]
//     prints "family mode seconds problems solved verdicts file..." lines

#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/logger.h"

#include "ic3/arith_systems.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

char verdict(zolt::TermManager& m, const ic3_arith::System& sys, int mode, double seconds) {
  zolt::ic3::TransitionSystem ts(&m);
  ic3_arith::Generator::build(sys, ts);
  zolt::ic3::ModelManager mm(&m);
  mm.init(ts);
  ic3_arith::Deadline deadline(seconds);
  mm.set_termination_test(&deadline);
  zolt::ic3::OptionsManager opts;
  opts.update_options(mm.features());
  zolt::Logger logger;
  try {
    std::unique_ptr<zolt::ic3::Prover> p(
        zolt::ic3::new_ic3_prover(logger, &mm, &opts, static_cast<zolt::ic3::ProverMode::Mode>(mode)));
    const zolt::lbool r = p->prove(0);
    return r == zolt::l_True ? 's' : r == zolt::l_False ? 'v' : 'u';
  } catch (const zolt::TerminationTest::terminated&) {
  } catch (const zolt::Exception& e) {
    std::fprintf(stderr, "mode %d: %s\n", mode, e.get_msg().c_str());
  }
  return 'u';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_ic3_smt OUTDIR [PROBLEMS [SECONDS [MODE...]]]\n");
    return 2;
  }
  const int problems = argc > 2 ? std::atoi(argv[2]) : 40;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
  std::vector<int> modes;
  for (int i = 4; i < argc; ++i) modes.push_back(std::atoi(argv[i]));
  if (modes.empty()) modes.push_back(0);
  for (bool real : {false, true}) {
    const char* family = real ? "real" : "int";
    std::string files;
    for (int k = 0; k < problems; ++k) {
      zolt::Configuration config;
      zolt::Environment owner(&config, false);
      const ic3_arith::System sys =
          ic3_arith::Generator(1000 + static_cast<uint32_t>(k), real).make(*owner.get_term_manager(), "s");
      const std::string file = std::string(argv[1]) + "/" + family + "-" + std::to_string(k) + ".smt2";
      std::ofstream(file) << sys.horn();
      files += " " + file;
    }
    for (int mode : modes) {
      double total = 0;
      int solved = 0;
      std::string verdicts;
      for (int k = 0; k < problems; ++k) {
        zolt::Configuration config;
        zolt::Environment owner(&config, false);
        zolt::TermManager& m = *owner.get_term_manager();
        const ic3_arith::System sys = ic3_arith::Generator(1000 + static_cast<uint32_t>(k), real).make(m, "s");
        const auto start = std::chrono::steady_clock::now();
        const char v = verdict(m, sys, mode, seconds);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        solved += v != 'u';
        verdicts += v;
      }
      std::printf("%s %d %.3f %d %d %s%s\n", family, mode, total, problems, solved, verdicts.c_str(), files.c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}
