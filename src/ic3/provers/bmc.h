#ifndef ZOLT_IC3_BMC_H
#define ZOLT_IC3_BMC_H

// The IC3 engine's SMT bounded model checker: one incremental solver in
// which the transition relation is unrolled a step at a time, checking at
// each depth for a state that violates an invariant, for a lasso on which
// a live signal is false inside the loop, or for a raised k-liveness
// bound; with observations (step constraints) added between calls in the
// incremental mode, and a step-by-step interface for other provers.

#include "ic3/model/modelmanager.h"
#include "ic3/core/prover.h"
#include "smt/terms/utils/hashtable.h"

#include <memory>
#include <vector>

namespace zolt {
class Logger;
}

namespace zolt::ic3 {

class IC3SatSolver;
class OptionsManager;
class Unroller;

class BmcProver : public Prover {
 public:
  enum LiveMode { LIVE_OFF = 0, LIVE_LASSO = 1, LIVE_KLIVE = 2 };

  BmcProver(Logger& logger, ModelManager* model, OptionsManager* options);
  ~BmcProver() override;

  lbool prove(int index) override;
  void get_counterexample_diverging_vars(std::vector<const Term_*>& out) override;
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Trace*) override { return false; }
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { search_bound_cb_ = cb; }

  // Starts over on property index of the model, in the mode its kind and
  // the options ask for.
  void initialize(int index);
  // Starts over on the formula in the mode, with the k-liveness record of
  // its property (all null for none).
  void initialize(const Term_* prop, LiveMode mode, const ModelManager::KLiveData& klive);
  // Checks the next depth: false when a violation was found, true when the
  // observations leave no path at all, undefined otherwise.
  lbool step();
  // Unrolls the next depth of a lasso search without checking it: the
  // caller knows the depth holds no counterexample, or searches a deeper
  // one that finds any the skipped depths hold.
  void pass();
  // The conflicts each later check may take before its depth is left
  // undecided; 0 for no limit.
  void set_conflict_limit(uint64_t conflicts);
  void clear();

  // The depth of the last check, -1 before any; and the k-liveness bound
  // reached in LIVE_KLIVE (-1 in the other modes).
  int reached_k() const { return reached_k_; }
  int live_reached_k() const { return live_reached_k_; }
  // Whether the last check was one the solver could not decide.
  bool undecided() const { return undecided_; }

 private:
  bool use_kzeno() const;
  const Term_* make_equal(const Term_* a, const Term_* b) const;
  const Term_* extend_k_liveness();
  void assert_at(const Term_* t, int k);
  void init_liveness();
  void step_liveness();
  // The literal of a fresh solver variable.
  TheoryLit new_label();

  Logger* logger_;
  ModelManager* model_;
  OptionsManager* options_;
  std::unique_ptr<IC3SatSolver> solver_;
  std::unique_ptr<Unroller> unroller_;
  std::vector<TheoryLit> assumptions_;
  const Term_* prop_ = nullptr;
  const Term_* trans_ = nullptr;
  LiveMode live_mode_ = LIVE_OFF;
  // The model's state variables when the prover was made: traces and loop
  // detection look at these only, so that variables added later (a
  // k-liveness counter, the loop-start time) are never reported.
  std::size_t num_statevars_;
  ModelManager::KLiveData klive_;

  // Lasso search: see init_liveness.
  std::vector<const Term_*> loop_vars_;
  hsh::HashSet<const Term_*> loop_excluded_;
  std::vector<TheoryLit> loop_labels_;
  TheoryLit loop_started_ = tlit_Undef;
  TheoryLit loop_violated_ = tlit_Undef;
  TheoryLit loop_zeno_step_ = tlit_Undef;
  const Term_* loop_start_time_ = nullptr;
  TheoryLit loop_time_advanced_ = tlit_Undef;
  hsh::HashMap<const Term_*, TheoryLit> diverging_labels_;

  double total_start_;
  const SearchBoundCallback* search_bound_cb_ = nullptr;
  double solve_time_ = 0;
  double prove_time_ = 0;
  int reached_k_ = -1;
  int max_k_;
  int min_k_ = 0;
  int live_reached_k_ = -1;
  // The depth of the last violation found: after a back-off in the
  // incremental mode one more than reached_k, so that its trace still ends
  // in the violating state.
  int violation_k_ = -1;
  bool undecided_ = false;
};

}  // namespace zolt::ic3

#endif
