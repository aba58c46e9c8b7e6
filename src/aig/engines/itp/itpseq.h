// Model checking with interpolation sequences: the model is unrolled depth
// by depth into one proof-recording solver with one interpolation group
// per step; each refutation at depth k gives k interpolants, conjoined into
// a sequence R_1 ... R_k of over-approximations of the states reachable in
// exactly j steps, and the property holds once some R_{i+1} lies within
// R_1 ∪ ... ∪ R_i.
#ifndef BRENLOX_AIG_ITPSEQ_H
#define BRENLOX_AIG_ITPSEQ_H

#include <functional>
#include <memory>
#include <vector>

#include "aig/cnf/cnf.h"
#include "aig/engines/itp/itp.h"
#include "aig/engines/itp/tables.h"
#include "aig/graph/miscutils.h"
#include "aig/model/model.h"
#include "aig/model/prover.h"
#include "aig/sat/satsolver.h"

namespace brenlox {

class ItpSeq : public Prover {
 public:
  ItpSeq(const Options& opts, Model* model, unsigned long prop_index);
  ~ItpSeq() override;
  ItpSeq(const ItpSeq&) = delete;
  ItpSeq& operator=(const ItpSeq&) = delete;

  int prove() override;
  ProverStats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* cb) override {
    search_bound_cb = cb;
    return true;
  }
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* /*out*/) override { return false; }

  // Solvers from another factory (tests); the solvers are made by `prove`.
  void set_solver_factory(SatSolverFactory* f) { factory = f; }
  // Called with the depth k, the cut m and the m-th interpolant of the
  // refutation at depth k, over the model's latches (for tests).
  std::function<void(int, int, Aig)> on_interpolant;

  // Whether the initial states and R_1 ... R_{i+1} together form an
  // inductive invariant that excludes the bad states (a self-check, not
  // used by `prove`).
  bool debug_check_invar(int i);
  const std::vector<Aig>& reachable() const { return reach; }
  // The index i of the element R_{i+1} that the fixpoint found within
  // R_1 ... R_i; -1 before a proof.
  int fixpoint_index() const { return fixpoint_at; }

 private:
  void setup_init_trans();
  void setup_solvers();
  bool update_reachable(int k);
  bool fixpoint();
  // Whether a successor of the witness of query i-1, under one of a few
  // random inputs, answers query i (R_{i+1} outside R_1 ... R_i); it then
  // becomes that query's witness.
  bool adopt_successor(std::size_t i, int attempts);
  // Inputs drawn for the newest element's query (earlier queries get one).
  static constexpr int kSuccessorAttempts = 4;
  void extract_cex(int k);
  SatLit main_lit(Aig f);

  Options opts;
  Model* model;
  unsigned long prop_index;
  Aig init = 0;
  Aig trans = 0;
  Aig bad = 0;
  SatSolverFactory* factory;
  std::unique_ptr<SatSolver> proof_solver;
  std::unique_ptr<SatSolver> main_solver;
  std::unique_ptr<CnfConv> main_conv;
  std::unique_ptr<ItpManager> itp;
  std::unique_ptr<ItpUnroll> unroller;
  int status = 2;
  std::vector<SatLit> assumptions;
  const SearchBoundCallback* search_bound_cb = nullptr;
  std::vector<Aig> reach;
  // The states that answered the fixpoint queries (R_{i+1} outside R_1 ...
  // R_i) last.
  SequenceWitnesses witnesses;
  // Per query, 1 once a successor failed to answer it as an earlier
  // query (it is not tried there again).
  std::vector<char> successor_missed;
  // The next-state function of each latch, in the order of the latches.
  std::vector<Aig> next_values;
  // Draws the inputs of the successors that `adopt_successor` tries.
  Random sim_random;
  // The elements' truth tables over the latches, when there are at most
  // TruthTables::kMaxColumns: the fixpoint check is then a comparison of
  // tables, with the answers of the solver's queries.
  TruthTables tables;
  bool tables_set = false;
  std::vector<int> partitions;
  int fixpoint_at = -1;
  std::vector<std::vector<unsigned long>> cex;
  int verbosity;
  int reached_depth = 0;
  int num_sat_checks = 0;
  int num_fixpoint_checks = 0;
  int num_interpolants = 0;
  double prove_time = 0;
  double clausify_time = 0;
  double solve_time = 0;
  double itp_time = 0;
  double fixpoint_time = 0;
};

}  // namespace brenlox

#endif
