// k-induction on AIG models: for k = 0, 1, ... a base case (no path of k
// steps from an initial state ends in a bad state) and a step case (no
// path of k + 1 states whose first k satisfy the property ends in a bad
// one), both in one incremental solver, with simple-path constraints added
// only between states that a step-case model shows equal.
#ifndef BRENLOX_AIG_KINDUCTION_H
#define BRENLOX_AIG_KINDUCTION_H

#include <cstdint>
#include <vector>

#include "aig/model/model.h"
#include "aig/model/prover.h"
#include "aig/sat/satsolver.h"

namespace brenlox {

class BmcCnfUnroll;

class KInduction : public Prover {
 public:
  KInduction(const Options& opts, Model* model, unsigned long prop_index);

  // 1 holds, 0 violated, 2 unknown (a liveness property, or the bound).
  int prove() override;
  ProverStats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* cb) override;
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* /*out*/) override { return false; }

 private:
  void extract_cex(SatSolver& solver, BmcCnfUnroll& unroll, int k);
  // Adds "the states at steps j and i differ" for every pair of steps up to
  // k that the last step-case model shows equal; false when there is none.
  bool add_simple_path_constraints(SatSolver& solver, BmcCnfUnroll& unroll, int k);

  Options opts;
  Model* model;
  unsigned long prop_index;
  SatSolverFactory* factory = nullptr;
  const SearchBoundCallback* search_bound_cb = nullptr;
  std::vector<std::vector<unsigned long>> cex;
  int verbosity;
  int max_depth;
  uint64_t reached_depth = 0;
  uint64_t num_simple_path_constraints = 0;
  double prove_time = 0;
  double clausify_time = 0;
  double base_time = 0;
  double step_time = 0;
  double preprocess_time = 0;
};

}  // namespace brenlox

#endif
