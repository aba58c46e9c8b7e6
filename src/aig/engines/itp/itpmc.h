// Interpolation-based model checking in McMillan's style: for each bound k
// the current states and one step form the A side, k - 1 more steps with a
// bad state in a window of the last steps the B side; interpolants widen
// the current states until they close under the step (the property holds)
// or a query from the initial states themselves is satisfiable.
#ifndef BRENLOX_AIG_ITPMC_H
#define BRENLOX_AIG_ITPMC_H

#include <functional>
#include <memory>
#include <vector>

#include "aig/cnf/cnf.h"
#include "aig/engines/itp/itp.h"
#include "aig/engines/itp/tables.h"
#include "aig/model/model.h"
#include "aig/model/prover.h"
#include "aig/sat/satsolver.h"

namespace brenlox {

class ItpMc : public Prover {
 public:
  ItpMc(const Options& opts, Model* model, unsigned long prop_index);
  ~ItpMc() override;
  ItpMc(const ItpMc&) = delete;
  ItpMc& operator=(const ItpMc&) = delete;

  int prove() override;
  ProverStats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* cb) override {
    search_bound_cb = cb;
    return true;
  }
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* /*out*/) override { return false; }

  // Solvers from another factory (tests): the proof solvers are asked of it.
  void set_solver_factory(SatSolverFactory* f) { factory = f; }
  // Called with the bound, the current states and each interpolant, all
  // over the model's latches (tests check every interpolant with it).
  std::function<void(int, Aig, Aig)> on_interpolant;

  // The B side of bound k: k - 1 steps from step 1 and the bad states at
  // the steps of the window.
  Aig bad_formula(int k);
  ItpUnroll* unrolling() { return unroller.get(); }

 private:
  void setup_init_trans();
  void reset_itp();
  int finite_run(int k);
  Aig interpolant(unsigned long proof, const std::vector<int>& groups);
  void extract_cex(bool from_proof_solver, int k);
  unsigned long refutation();
  Aig containment_form(Aig r);

  Options opts;
  Model* model;
  unsigned long prop_index;
  Aig init = 0;
  Aig trans = 0;
  Aig bad = 0;
  SatSolverFactory* factory;
  // Declaration order is release order reversed: the interpolation manager
  // goes before the proof solver it writes into, the main converter before
  // the main solver.
  std::unique_ptr<SatSolver> proof_solver;
  std::unique_ptr<SatSolver> main_solver;
  std::unique_ptr<CnfConv> main_conv;
  std::unique_ptr<ItpManager> itp;
  std::unique_ptr<ItpUnroll> unroller;
  int status = 2;
  std::vector<SatLit> assumptions;
  int reach_group = 0;
  int bad_group = 0;
  int trans_group = 0;
  const SearchBoundCallback* search_bound_cb = nullptr;
  std::vector<std::vector<unsigned long>> cex;
  int verbosity;
  // Tables over the latches of the interpolants' gates: an interpolant's
  // circuit follows its proof and is mostly redundant, so the main solver
  // is given the one circuit of its table instead.
  TruthTables tables;
  static constexpr std::size_t kTabledLatches = 12;                  // the most latches tabled (64 words a table)
  static constexpr std::size_t kTableBytes = std::size_t(64) << 20;  // the kept tables' most memory
  bool tables_set = false;
  std::vector<uint64_t> table_scratch;
  int reached_depth = 0;
  int num_interpolants = 0;
  int num_resets = 0;
  double prove_time = 0;
  double clausify_time = 0;
  double solve_time = 0;
  double itp_time = 0;
};

}  // namespace brenlox

#endif
