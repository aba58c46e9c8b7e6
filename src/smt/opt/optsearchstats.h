/*
 * Measures one objective search by combining step counters, which the caller bumps, with snapshots
 * of the engine's running totals and CPU clock readings. A search goes through reset, which binds
 * the engine, then search_start, then search_is_sat for each model, and finally search_end. The
 * start snapshot stays fixed while the current one is replaced at each model and at the end, and
 * the delta getters subtract the two. Between those events the snapshot getters return the last
 * recorded values, not live ones.
 */
#ifndef ZOLT_OPT_OPTSEARCHSTATS_H
#define ZOLT_OPT_OPTSEARCHSTATS_H

// Statistics of one objective search: its linear and binary steps and how
// many were answered sat, the CDCL engine's counters at the start and at the
// last model or the end, the CPU time of its three phases (to the first
// model, to the last model, to the end) and the memory at the end.

#include "smt/dpll/dpllsolver.h"

#include <cstdint>

namespace zolt::opt {

class OptSearchStats {
 public:
  // A new object has no engine, so reset must supply one before the search_* methods are called.
  OptSearchStats() = default;
  virtual ~OptSearchStats();

  void reset(DpllSolver* d);
  void search_start();
  void search_is_sat(bool first);
  void search_end();

  // Both kinds of step also raise search_steps, which therefore stays the sum of the linear and
  // binary counts.
  void linear_step() {
    ++lin_search_steps;
    ++search_steps;
  }
  void binary_step() {
    ++search_steps;
    ++bin_search_steps;
  }
  // Counts the answer only. The step itself is counted by linear_step, so a satisfiable step needs
  // both calls.
  void linear_step_sat() { ++sat_lin_search_steps; }
  void binary_step_sat() { ++sat_bin_search_steps; }
  bool has_sat_linear_step() const { return sat_lin_search_steps != 0; }
  bool has_sat_binary_step() const { return sat_bin_search_steps != 0; }

  uint64_t get_search_steps() const { return search_steps; }
  uint64_t get_bin_search_steps() const { return bin_search_steps; }
  uint64_t get_lin_search_steps() const { return lin_search_steps; }
  uint64_t get_sat_bin_search_steps() const { return sat_bin_search_steps; }
  uint64_t get_sat_lin_search_steps() const { return sat_lin_search_steps; }
  uint64_t get_sat_search_steps() const { return sat_lin_search_steps + sat_bin_search_steps; }

  // These getters give the engine's totals at the last snapshot, including work done before this
  // search began. The delta getters below give the share of this search.
  uint64_t get_restarts() const { return current_snapshot.restarts; }
  uint64_t get_decisions() const { return current_snapshot.decisions; }
  uint64_t get_random_decisions() const { return current_snapshot.random_decisions; }
  uint64_t get_propagations() const { return current_snapshot.propagations; }
  uint64_t get_theory_propagations() const { return current_snapshot.theory_propagations; }
  uint64_t get_watch_visits() const { return current_snapshot.watched_clauses_visited; }
  uint64_t get_binary_watch_visits() const { return current_snapshot.binary_watched_clauses_visited; }
  uint64_t get_conflicts() const { return current_snapshot.conflicts; }
  uint64_t get_theory_conflicts() const { return current_snapshot.theory_conflicts; }

  // Differences wrap: before both snapshots are taken they compare with a
  // zeroed record.
  uint64_t get_delta_restarts() const { return current_snapshot.restarts - start_snapshot.restarts; }
  // With 1000 decisions at the start and 1450 at the last snapshot, the result is 450.
  uint64_t get_delta_decisions() const { return current_snapshot.decisions - start_snapshot.decisions; }
  uint64_t get_delta_random_decisions() const {
    return current_snapshot.random_decisions - start_snapshot.random_decisions;
  }
  uint64_t get_delta_propagations() const { return current_snapshot.propagations - start_snapshot.propagations; }
  uint64_t get_delta_theory_propagations() const {
    return current_snapshot.theory_propagations - start_snapshot.theory_propagations;
  }
  uint64_t get_delta_watch_visits() const {
    return current_snapshot.watched_clauses_visited - start_snapshot.watched_clauses_visited;
  }
  uint64_t get_delta_binary_watch_visits() const {
    return current_snapshot.binary_watched_clauses_visited - start_snapshot.binary_watched_clauses_visited;
  }
  uint64_t get_delta_conflicts() const { return current_snapshot.conflicts - start_snapshot.conflicts; }
  uint64_t get_delta_theory_conflicts() const {
    return current_snapshot.theory_conflicts - start_snapshot.theory_conflicts;
  }

  // Reads the clock on each call, unlike the phase times, which are fixed when events are
  // reported.
  double get_time_since_start() const;
  // After search_end the three phases add up to the span from start to end. Before that, the sum
  // reaches only to the latest model.
  double get_time_global() const { return time_sat + time_optimization + time_certification; }
  double get_time_sat() const { return time_sat; }
  double get_time_optimization() const { return time_optimization; }
  double get_time_certification() const { return time_certification; }
  double get_mb_memory() const;

 protected:
  DpllSolver::Stats start_snapshot;
  DpllSolver::Stats current_snapshot;
  // A reading of the CPU clock, whereas the three times after it are durations in seconds.
  double start_time = 0.0;
  double time_sat = 0.0;
  double time_optimization = 0.0;
  double time_certification = 0.0;
  uint64_t search_steps = 0;
  uint64_t bin_search_steps = 0;
  uint64_t lin_search_steps = 0;
  uint64_t sat_bin_search_steps = 0;
  uint64_t sat_lin_search_steps = 0;
  // Held in bytes; get_mb_memory scales by 2 to the power -20, so 3145728 reads as 3.0.
  uint64_t mem_used = 0;
  DpllSolver* dpll = nullptr;  // not owned
};

}  // namespace zolt::opt

#endif
