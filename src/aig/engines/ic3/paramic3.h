// Parametric IC3: some frozen latches are parameters; every counterexample
// gives the parameter part of its initial state as a bad region, reported
// to the caller and blocked by a clause, until the remaining parameter
// space is safe or empty. In monotonic mode only false parameters count
// and the bad-state queries may be bounded by an at-most constraint.
#ifndef BRENLOX_AIG_PARAMIC3_H
#define BRENLOX_AIG_PARAMIC3_H

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "aig/engines/ic3/ic3.h"

namespace brenlox {

class ParamIC3 : public IC3 {
 public:
  // Thrown to abandon the search; `code` 1: the region callback asked to
  // stop.
  struct Interrupted {
    int code;
  };

  ParamIC3(const Options& opts, Model* model, unsigned long prop);
  ~ParamIC3() override;

  int prove() override;
  ProverStats get_stats() override;
  bool set_param_region_callback(ParamRegionCallback* cb) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* out) override;
  void get_invariant_clauses(std::vector<std::vector<unsigned long>>* out);

  // The end test of a layer: true when no further layer is needed. With
  // layering 1, `out` receives the layer's IC3 invariant.
  bool invariant_is_ok(ParamIC3& inner, const std::vector<std::vector<unsigned long>>& clauses,
                       std::vector<std::vector<unsigned long>>& out);
  // Adds the counters and times of `other` (its regions counted too).
  void update_stats(ParamIC3& other);
  // Estimates of the probability of the regions; this system has no
  // estimator and refuses both.
  double compute_current_prob();
  double estimate_missing_prob(unsigned long bound);

  // The layers run so far by the layered search, each with its bound (for
  // tests).
  const std::vector<int>& layers() const { return layer_bounds; }

 protected:
  void send_init(IC3Solver& s, SatLit label) override;
  void reset_trans_solver(IC3Solver& s, unsigned long n) override;
  void new_frame() override;
  bool check_init() override;
  bool get_bad_cube(AigList* out) override;
  bool is_cex(ProofObligationQueue& queue) override;
  void print_frames_extra() override;

  // The layered search: one inner engine per bound on the false
  // parameters, its regions excluded from the model for the next layers.
  int prove_layered();
  SatLit clausify_atmost(IC3Solver& s);
  bool block_bad_region(ProofObligationQueue& q);
  bool block_bad_init_region(IC3Solver& s);
  // False once no valuation of the parameters is left: the clause blocked
  // the last of them.
  bool add_blocking_clause(AigList& clause);
  // Whether some valuation meets every blocking clause (the parent
  // search's too) and the at-most bound.
  bool param_space_left();
  // Hands the last region to the callback; a refused region is taken out
  // again (it was never blocked) before the search is abandoned.
  void report_region();
  void count_region(std::size_t n);
  void add_clauses(IC3Solver& s, const std::vector<AigList>& clauses, SatLit label);

  std::unordered_set<Aig> param_set;
  AigList params;
  std::vector<AigList> regions;
  Aig atmost_lit;
  int atmost_bound = -1;
  bool prefer_params;
  std::unordered_map<int, double> param_probs;
  const std::vector<AigList>* parent_regions = nullptr;
  ParamRegionCallback* region_cb = nullptr;
  uint64_t num_bad_regions = 0;
  uint64_t min_region_size = 0;
  uint64_t max_region_size = 0;
  std::vector<int> layer_bounds;
};

}  // namespace brenlox

#endif
