// Non-linear IC3 benchmark driver: writes the generated systems with
// products and divisions of the tests (tests/ic3/nl_systems.h, a fixed
// range of seeds) as constrained Horn clauses, times the engine's prover
// of mode 1 (IC3 with implicit abstraction and linearisation) on each
// system in process under a CPU-time limit, and prints one line in the
// form of bench_ic3_smt, for a peer to time on the same files
// (bench/ic3/run.sh); the number of linearisation refinements goes to
// standard error.
//
//   bench_ic3_nra OUTDIR [PROBLEMS [SECONDS]]
//     prints "nra 1 seconds problems solved verdicts file..."

#include "ic3/provers/ic3smtabsaxioms.h"
#include "ic3/core/optionsmanager.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/logger.h"

#include "ic3/arith_systems.h"
#include "ic3/nl_systems.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

char verdict(zolt::TermManager& m, const ic3_nl::NSystem& s, double seconds, long* refinements) {
  zolt::ic3::TransitionSystem ts(&m);
  s.build(m, ts);
  zolt::ic3::ModelManager mm(&m);
  mm.init(ts);
  ic3_arith::Deadline deadline(seconds);
  mm.set_termination_test(&deadline);
  zolt::ic3::OptionsManager opts;
  opts.update_options(mm.features());
  zolt::Logger logger;
  char v = 'u';
  try {
    zolt::ic3::IC3SmtAbsAxioms p(logger, &mm, &opts);
    const zolt::lbool r = p.prove(0);
    v = r == zolt::l_True ? 's' : r == zolt::l_False ? 'v' : 'u';
    *refinements += p.cex_handler().lin_refine_count();
  } catch (const zolt::TerminationTest::terminated&) {
  } catch (const zolt::Exception& e) {
    std::fprintf(stderr, "nra: %s\n", e.get_msg().c_str());
  }
  mm.set_termination_test(nullptr);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_ic3_nra OUTDIR [PROBLEMS [SECONDS]]\n");
    return 2;
  }
  const int problems = argc > 2 ? std::atoi(argv[2]) : 30;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
  std::string files, verdicts;
  double total = 0;
  int solved = 0;
  long refinements = 0;
  for (int k = 0; k < problems; ++k) {
    zolt::Configuration config;
    zolt::Environment owner(&config, false);
    zolt::TermManager& m = *owner.get_term_manager();
    const ic3_nl::NSystem s = ic3_nl::generate(m, 2000 + static_cast<uint32_t>(k));
    const std::string file = std::string(argv[1]) + "/nra-" + std::to_string(k) + ".smt2";
    std::ofstream(file) << ic3_nl::horn(m, s);
    files += " " + file;
    const auto start = std::chrono::steady_clock::now();
    const char v = verdict(m, s, seconds, &refinements);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    solved += v != 'u';
    verdicts += v;
  }
  std::fprintf(stderr, "nra: %ld linearisation refinements\n", refinements);
  std::printf("nra 1 %.3f %d %d %s%s\n", total, problems, solved, verdicts.c_str(), files.c_str());
  return 0;
}
