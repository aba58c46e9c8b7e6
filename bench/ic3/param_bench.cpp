// Parameter synthesis benchmark driver: generated parametric systems (two
// bounded counters, integer or real, with an integer parameter in 0..5 or
// three Boolean parameters), each synthesised by the concrete prover
// (mode 2) and, where the parameters are Boolean, by the one under
// implicit abstraction (mode 3), in one run. Every region is checked
// against the exact safe set of an explicit search of each instantiated
// system; a region that differs goes to standard error and fails the run.
//
//   bench_ic3_param [PROBLEMS [SECONDS]]   prints "family mode problems
//       exact violated unknown regions seconds" lines (mode 3 on integer
//       parameters: "-"); a problem stops after SECONDS of processor time
//       (10) and counts as unknown.
//   PARAM_FAMILY=NAME, PARAM_ONLY=K   run one family / only problem K of
//       each family (for profiling; the systems are generated as before);
//   PARAM_STATS=1   the prover's statistics of each problem on standard
//       error.

#include "ic3/provers/ic3smtparam.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/termination.h"
#include "ic3/cpu_deadline.h"

#include "ic3/param_systems.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

using zolt::QNumber;
using zolt::Term_;
using zolt::ic3::ProverMode;

using Deadline = ic3_test::CpuDeadline;

struct Family {
  const char* name;
  bool real;
  bool bool_params;
};

// Whether the region holds exactly at the safe valuations.
bool exact(zolt::TermManager& m, const ic3_param::IntSystemBuilder& b, const Term_* region, unsigned safe,
           bool bool_params) {
  const int n = bool_params ? 8 : ic3_param::kMaxParam + 1;
  for (int v = 0; v < n; ++v) {
    std::map<const Term_*, QNumber> val;
    if (bool_params) {
      for (std::size_t j = 0; j < b.bools.size(); ++j) val[b.bools[j]] = QNumber(long((v >> j) & 1));
    } else {
      val[b.p] = QNumber(long(v));
    }
    if ((ic3_param::value_of(m, region, val) != QNumber(0)) != (((safe >> v) & 1) != 0)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int problems = argc > 1 ? std::atoi(argv[1]) : 12;
  const double limit = argc > 2 ? std::atof(argv[2]) : 10;
  const Family families[] = {
      {"intp", false, false}, {"realp", true, false}, {"intb", false, true}, {"realb", true, true}};
  const char* only_family = std::getenv("PARAM_FAMILY");
  const char* only_env = std::getenv("PARAM_ONLY");
  const int only = only_env != nullptr ? std::atoi(only_env) : -1;
  int wrong = 0;
  for (const Family& f : families) {
    if (only_family != nullptr && std::string(only_family) != f.name) continue;
    for (const int mode : {2, 3}) {
      if (mode == 3 && !f.bool_params) {
        std::printf("%s %d %d - - - - -\n", f.name, mode, problems);
        continue;
      }
      zolt::Configuration config;
      zolt::Environment owner(&config, false);
      zolt::TermManager& m = *owner.get_term_manager();
      zolt::Logger logger;
      ic3_param::IntSystemBuilder b(m);
      std::mt19937_64 rng(156);
      int exact_count = 0, violated = 0, unknown = 0;
      long regions = 0;
      double seconds = 0;
      for (int k = 0; k < problems; ++k) {
        const ic3_param::IntSystem s = b.random(rng);
        if (only >= 0 && k != only) continue;
        const unsigned safe = s.safe_set(f.bool_params ? 7 : ic3_param::kMaxParam);
        auto mm = b.model(s, f.real, f.bool_params);
        zolt::ic3::OptionsManager o;
        o.update_options(mm->features());
        Deadline deadline(limit);
        mm->set_termination_test(&deadline);
        const double start = zolt::get_cpu_time_sec();
        // The engine's mode 2 refuses integer models: the concrete prover
        // is built directly there.
        std::unique_ptr<zolt::ic3::Prover> prover;
        if (mode == 2 && !f.real) {
          prover = std::make_unique<zolt::ic3::IC3SmtParam>(logger, mm.get(), &o);
        } else {
          prover.reset(zolt::ic3::new_ic3_prover(logger, mm.get(), &o, static_cast<ProverMode::Mode>(mode)));
        }
        zolt::lbool r = zolt::l_Undef;
        zolt::ic3::Prover::Trace region;
        bool has_region = false;
        try {
          r = prover->prove(0);
          has_region = r == zolt::l_True && prover->get_final_invariant(&region);
        } catch (const zolt::TerminationTest::terminated&) {
        }
        seconds += zolt::get_cpu_time_sec() - start;
        for (const auto& [name, value] : prover->get_stats()) {
          if (name == "num_bad_param_regions") regions += std::atol(value.c_str());
          if (std::getenv("PARAM_STATS") != nullptr) {
            std::fprintf(stderr, "%s %d %d %s %s\n", f.name, mode, k, name.c_str(), value.c_str());
          }
        }
        if (r == zolt::l_Undef) {
          ++unknown;
          continue;
        }
        bool ok;
        if (r == zolt::l_False) {
          ++violated;
          ok = safe == 0;
        } else {
          ok = has_region && exact(m, b, zolt::tlit_atom(region[0][0]), safe, f.bool_params);
        }
        if (ok) {
          ++exact_count;
        } else {
          ++wrong;
          std::fprintf(stderr, "%s mode %d problem %d: region differs from the safe set %x\n", f.name, mode, k, safe);
        }
      }
      std::printf("%s %d %d %d %d %d %ld %.3f\n", f.name, mode, problems, exact_count, violated, unknown, regions,
                  seconds);
      std::fflush(stdout);
    }
  }
  return wrong == 0 ? 0 : 1;
}
