// Statistics of one objective search.

#include "smt/opt/optsearchstats.h"

#include "smt/terms/utils/rusage.h"

#include <cmath>

namespace zolt::opt {

OptSearchStats::~OptSearchStats() = default;

// Has to run before search_start, which reads the engine through dpll.
void OptSearchStats::reset(DpllSolver* d) {
  start_snapshot = DpllSolver::Stats();
  current_snapshot = DpllSolver::Stats();
  start_time = time_sat = time_optimization = time_certification = 0.0;
  search_steps = bin_search_steps = lin_search_steps = 0;
  sat_bin_search_steps = sat_lin_search_steps = 0;
  mem_used = 0;
  dpll = d;
}

void OptSearchStats::search_start() {
  start_snapshot = dpll->get_stats();
  start_time = get_cpu_time_sec();
}

// Each later model overwrites time_optimization, so it spans from the first model to the latest
// one.
void OptSearchStats::search_is_sat(bool first) {
  const double t = get_cpu_time_sec() - start_time;
  if (first) {
    time_sat = t;
  } else {
    time_optimization = t - time_sat;
  }
  current_snapshot = dpll->get_stats();
}

void OptSearchStats::search_end() {
  // The remainder goes to certification: models at 2 s and 5 s and an end at 9 s give phases of 2,
  // 3 and 4 s. Without a model, the whole time lands here.
  time_certification = get_cpu_time_sec() - start_time - time_optimization - time_sat;
  mem_used = get_mem_used_bytes();
  current_snapshot = dpll->get_stats();
}

double OptSearchStats::get_time_since_start() const { return get_cpu_time_sec() - start_time; }

double OptSearchStats::get_mb_memory() const { return std::ldexp(static_cast<double>(mem_used), -20); }

}  // namespace zolt::opt
