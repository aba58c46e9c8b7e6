// Transcendental IC3 benchmark driver: draws the generated systems with
// sines and exponentials of the tests (tests/ic3/nl_systems.h) from a fixed
// range of seeds into three families by the functions their steps use
// (exponential only, sine only, both), times the engine's prover of mode 1
// (IC3 with implicit abstraction and linearisation) on each system in
// process under a CPU-time limit, and writes the obligations of each
// answer as SMT-LIB scripts for a peer (bench/ic3/run.sh): the three
// obligations of a proof's invariant (each unsat when it holds), the
// unrolling of a refutation to the depth of its trace (sat).
//
//   bench_ic3_nta OUTDIR [PROBLEMS [SECONDS]]
//     prints per system "FAMILY INDEX VERDICT SECONDS REFINEMENTS FILE:EXPECTED..."
//     with PROBLEMS systems per family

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

struct Outcome {
  char verdict = 'u';
  uint64_t refinements = 0;
  std::vector<std::vector<zolt::TheoryLit>> witness;
};

Outcome run(zolt::TermManager& m, const ic3_nl::NSystem& s, double seconds) {
  zolt::ic3::TransitionSystem ts(&m);
  s.build(m, ts);
  zolt::ic3::ModelManager mm(&m);
  mm.init(ts);
  ic3_arith::Deadline deadline(seconds);
  mm.set_termination_test(&deadline);
  zolt::ic3::OptionsManager opts;
  opts.update_options(mm.features());
  zolt::Logger logger;
  Outcome o;
  try {
    zolt::ic3::IC3SmtAbsAxioms p(logger, &mm, &opts);
    const zolt::lbool r = p.prove(0);
    o.refinements = p.cex_handler().lin_refine_count();
    if (r == zolt::l_True && p.get_final_invariant(&o.witness)) {
      o.verdict = 's';
    } else if (r == zolt::l_False && p.get_counterexample_trace(&o.witness) == -1) {
      o.verdict = 'v';
    }
  } catch (const zolt::TerminationTest::terminated&) {
  } catch (const zolt::Exception& e) {
    std::fprintf(stderr, "nta: %s\n", e.get_msg().c_str());
  }
  mm.set_termination_test(nullptr);
  return o;
}

bool uses(const ic3_nl::NExpr& e, ic3_nl::NExpr::Kind k) {
  if (e.kind == k) return true;
  for (const ic3_nl::NExpr& a : e.args) {
    if (uses(a, k)) return true;
  }
  return false;
}

bool uses(const ic3_nl::NForm& f, ic3_nl::NExpr::Kind k) {
  for (const ic3_nl::NExpr& e : f.exprs) {
    if (uses(e, k)) return true;
  }
  for (const ic3_nl::NForm& c : f.kids) {
    if (uses(c, k)) return true;
  }
  return false;
}

// The family of a system by the functions of its steps; empty for none.
std::string family(const ic3_nl::NSystem& s) {
  const bool e = uses(s.trans, ic3_nl::NExpr::EXP);
  const bool n = uses(s.trans, ic3_nl::NExpr::SIN);
  return e && n ? "mixed" : e ? "exp" : n ? "sin" : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_ic3_nta OUTDIR [PROBLEMS [SECONDS]]\n");
    return 2;
  }
  const int problems = argc > 2 ? std::atoi(argv[2]) : 10;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
  std::map<std::string, int> drawn;
  for (uint32_t seed = 3000; seed < 4000; ++seed) {
    zolt::Configuration config;
    zolt::Environment owner(&config, false);
    zolt::TermManager& m = *owner.get_term_manager();
    const ic3_nl::NSystem s = ic3_nl::generate_transcendental(m, seed);
    const std::string f = family(s);
    if (f.empty() || drawn[f] >= problems) continue;
    const int index = drawn[f]++;
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = run(m, s, seconds);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<std::string> scripts;
    if (o.verdict == 's') scripts = ic3_nl::invariant_obligations(m, s, o.witness);
    if (o.verdict == 'v') scripts.push_back(ic3_nl::unrolling(m, s, static_cast<int>(o.witness.size()) - 1));
    std::string files;
    for (std::size_t j = 0; j < scripts.size(); ++j) {
      const std::string file =
          std::string(argv[1]) + "/nta-" + f + "-" + std::to_string(index) + "-" + std::to_string(j) + ".smt2";
      std::ofstream(file) << scripts[j];
      files += " " + file + (o.verdict == 's' ? ":unsat" : ":sat");
    }
    std::printf("%s %d %c %.3f %llu%s\n", f.c_str(), index, o.verdict, secs,
                static_cast<unsigned long long>(o.refinements), files.c_str());
    std::fflush(stdout);
    if (drawn["exp"] >= problems && drawn["sin"] >= problems && drawn["mixed"] >= problems) break;
  }
  return 0;
}
