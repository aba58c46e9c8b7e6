// Dual approximated reachability: a forward sequence F_0 ... F_{n-1} from
// the initial states and a backward sequence B_0 ... B_{n-1} from the bad
// states, both lengthened by one element per iteration, by interpolants of
// single transitions between neighbouring elements where possible and
// otherwise by interpolation sequences of a bounded query from the initial
// states; the property holds once either sequence closes.
#ifndef BRENLOX_AIG_DAR_H
#define BRENLOX_AIG_DAR_H

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "aig/cnf/cnf.h"
#include "aig/engines/itp/itp.h"
#include "aig/engines/itp/tables.h"
#include "aig/model/model.h"
#include "aig/model/prover.h"
#include "aig/sat/satsolver.h"

namespace brenlox {

class ItpDar : public Prover {
 public:
  ItpDar(const Options& opts, Model* model, unsigned long prop_index);
  ~ItpDar() override;
  ItpDar(const ItpDar&) = delete;
  ItpDar& operator=(const ItpDar&) = delete;

  int prove() override;
  ProverStats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* cb) override {
    search_bound_cb = cb;
    return true;
  }
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* /*out*/) override { return false; }

  // Solvers from another factory (tests): the solvers are made afresh.
  void set_solver_factory(SatSolverFactory* f);

  // Hooks of the tests: every local interpolant (before it strengthens an
  // element; `last` and `i` as `debug_check_loc_itp` takes them), every
  // global one (the bound i, the cut t, the backward element of the query
  // over the model's variables) and the end of every iteration that did
  // not refute.
  std::function<void(int last, int i, Aig itp, bool backward)> on_local_interpolant;
  std::function<void(int i, int t, Aig target, Aig itp, bool backward)> on_global_interpolant;
  std::function<void(int k)> on_iteration;

  const std::vector<Aig>& forward() const { return fwd; }
  const std::vector<Aig>& backward() const { return bwd; }
  ItpUnroll* unrolling() { return unroller.get(); }

  // Self-checks, each by its own solver: a forward interpolant (over the
  // model's variables) is implied by F_i and a step and misses B_{last-i};
  // a backward one contains the predecessors of B_i and misses F_{last-i}.
  bool debug_check_loc_itp(int last, int i, Aig itp, bool backward);
  // A forward interpolant of cut t of the query of bound i into `target`
  // (the backward element, over the model's variables) is implied by the
  // initial states and the steps before the cut and contradicts the steps
  // after it with the target at step i; a backward one of cut t lies at
  // step i - t, the two sides exchanged.
  bool debug_check_glb_itp(int i, int t, Aig target, Aig itp, bool backward);
  // The sequence starts with the initial (bad) states, every element holds
  // the successors (predecessors) of the one before, and no later element
  // meets the bad (initial) states.
  bool debug_check_rs(bool backward);

 protected:
  void setup_solvers();
  void setup_init_trans();
  void reset_glb();
  void reset_loc();
  // Opens the trans, forward and backward groups of a new local manager.
  void open_local_groups();
  int find_strengthen();
  void iter_ls(int j, bool after_global);
  bool loc_strengthen();
  bool glb_strengthen();
  bool fixpoint(bool forward);
  void extract_cex(int k);
  // An element (or a new one) as it enters a sequence: with the gates of
  // equal function merged when it reads few enough variables. Elements
  // conjoin an interpolant at nearly every strengthening, and interpolants
  // are circuits of refutations: unmerged, an 8-bit counter's elements
  // grew to a hundred thousand gates within 50 iterations, and every query
  // and conversion with them.
  // Over few variables (`TruthTables`) an element is the circuit of its
  // truth table: equal elements are one literal, and the versions of an
  // element share most of their gates.
  Aig swept(Aig f, bool forward);
  void conjoin(Aig& element, Aig itp, bool forward);
  // The tables of the forward elements (step 0) or of the backward ones.
  TruthTables& tables_of(bool forward) { return forward ? fwd_tables : bwd_tables; }
  // The circuit of `table_a` conjoined with `t`, a table of `tables`
  // (table_a left holding the conjunction).
  Aig tabled_and(TruthTables& tables, const std::vector<uint64_t>& t);
  // The variables up to which elements are swept (truth tables of 2^14
  // bits per gate).
  static constexpr int kSweepVars = 14;

  SatLit main_lit(Aig f);
  // A fresh main solver and converter over the unroller's manager.
  void new_main_solver();
  // Replaces the main solver and its converter by fresh ones when most of
  // what they hold are elements replaced since.
  void renew_main_solver();
  // How many times the elements of both sequences a solver's conversions
  // may number before it is renewed (2 slowed the rings).
  static constexpr std::size_t kRenewFactor = 4;
  // The group's literal of `f` as an assumption of that group alone: a
  // literal of a shared variable is taken through a fresh variable of the
  // group, so that its unit counts on the group's side of every cut.
  SatLit group_lit(ItpManager& itp, Aig f, int group, std::map<std::pair<int, Aig>, SatLit>& own);
  bool local_query(SatLit f, SatLit b);
  unsigned long refutation(SatSolver& s);
  // The interpolant with the groups `b` as the B side, over the model's
  // variables, and its copy at `step`.
  Aig interpolant(ItpManager& itp, unsigned long proof, const std::vector<int>& b, int step, Aig* copy);
  // The interpolants of `ItpManager::interpolant_sequence` for `b`, each
  // copied to `step` into copies[1], copies[2], ... in their order.
  std::vector<Aig> interpolants(ItpManager& itp, unsigned long proof, const std::vector<int>& b, int step,
                                std::vector<Aig>& copies);
  // The copy at `step` of an interpolant over the model's variables built
  // from its truth table, when the step's sequence keeps tables: cheaper
  // than copying its gates, which the table would replace at once.
  bool tabled_copy(Aig f, int step, Aig* copy);
  // The step's images over the columns of `base_tables`, when the model
  // has tables there.
  void set_images();
  // A local interpolant's copy `copy` (in the sequence of `forward`)
  // narrowed to the image of the element `from` of that sequence that its
  // query started from (the successors of a forward element, the
  // predecessors of a backward one), when both have tables.
  void tighten(Aig& copy, Aig from, bool forward);
  // Whether the element `next` after `from` lies within the image of
  // `from` (false without tables).
  bool within_image(Aig next, Aig from, bool forward);
  // The table of the image of the element `from` (null without tables),
  // kept for the next requests of the same element.
  const std::vector<uint64_t>* step_image(Aig from, bool forward);
  // Forgets the images of all elements but those of `s`.
  static void retain_images(std::unordered_map<Aig, std::vector<uint64_t>>& kept, const std::vector<Aig>& s);
  bool unsat(AigManager& m, Aig f);

  // The engine's own copy of its options.
  Options opts;
  // The model (not owned) and the index of the property checked.
  Model* model;
  unsigned long prop_index;
  // The initial states, the transition relation and the bad states over
  // the model's variables; 0 until set.
  Aig init = 0;
  Aig trans = 0;
  Aig bad = 0;
  // The transition copied at step 0 (from step 0 to step 1).
  Aig step_trans = 0;
  // The factory of every solver (not owned).
  SatSolverFactory* factory;
  // The proof-logging solver of the single-transition queries.
  std::unique_ptr<SatSolver> loc_solver;
  // The solver without proofs of the depth-0 and fixpoint checks, and its
  // converter over the unroller's manager.
  std::unique_ptr<SatSolver> main_solver;
  std::unique_ptr<CnfConv> main_conv;
  // Formulas the main converter converted since the main solver was made.
  std::size_t main_conversions = 0;
  // The interpolation manager over the local solver.
  std::unique_ptr<ItpManager> loc_itp;
  // Formulas converted into the local groups since the local solver was
  // made.
  std::size_t loc_conversions = 0;
  // Clauses the local solver learnt since it was made (at least).
  uint64_t loc_learnt = 0;
  // The timed copies of the model's formulas.
  std::unique_ptr<ItpUnroll> unroller;
  // The interpolation manager and proof-logging solver of the global
  // bounded query; null until the first global strengthening.
  std::unique_ptr<ItpManager> glb_itp;
  std::unique_ptr<SatSolver> glb_solver;
  // 2 until decided, then 1 (holds) or 0 (violated).
  int status = 2;
  // Scratch list of the assumptions of a query.
  std::vector<SatLit> assumptions;
  // Called with each iteration's number when set (not owned).
  const SearchBoundCallback* search_bound_cb = nullptr;
  // The forward sequence at step 0 and the backward one at step 1, in the
  // unroller's manager.
  std::vector<Aig> fwd;
  std::vector<Aig> bwd;
  // The states that answered the fixpoint queries of each sequence last,
  // over the variables of steps 0 and 1 (`fixpoint_vars`).
  SequenceWitnesses fwd_witnesses, bwd_witnesses;
  // The latches unrolled at step 0, then the same latches at step 1.
  std::vector<Aig> fixpoint_vars;
  // The local manager's groups of the step transition, the forward and
  // the backward elements.
  int trans_group = 0;
  int fwd_group = 0;
  int bwd_group = 0;
  // The global manager's groups in opening order.
  std::vector<int> glb_groups;
  // The truth tables of the forward elements (over the variables of step
  // 0) and of the backward ones (step 1), when they are few; scratch.
  TruthTables fwd_tables, bwd_tables;
  // The same columns as the model's variables (interpolants before their
  // copy to a step).
  TruthTables base_tables;
  // Those columns, the model's latches and inputs in their order.
  std::vector<Aig> base_columns;
  // Scratch: the tables of the one or two formulas being combined.
  std::vector<uint64_t> table_a, table_b;
  // The successors and predecessors of tables over `base_columns` by one
  // step of the model; off when the model has no tables there.
  StepImages images;
  // The images of the elements of each sequence (the successors of the
  // forward ones, the predecessors of the backward ones), by element;
  // those of elements replaced since are dropped by the next fixpoint
  // check, so a map never holds many more images than elements.
  std::unordered_map<Aig, std::vector<uint64_t>> fwd_images, bwd_images;
  // Merges the equal gates of elements over few variables.
  ConeSweeper sweeper{kSweepVars};
  // The assumption variables that stand for shared variables, per group
  // and literal, of the local and of the global solver.
  std::map<std::pair<int, Aig>, SatLit> loc_own;
  std::map<std::pair<int, Aig>, SatLit> glb_own;
  // The counterexample, a vector of literals per step; empty until found.
  std::vector<std::vector<unsigned long>> cex;
  // A copy of "-verb".
  int verbosity;
  // The statistics: the current iteration, the checks, strengthenings and
  // interpolants counted and the CPU seconds of each kind of work.
  int reached_depth = 0;
  int num_sat_checks = 0;
  int num_fixpoint_checks = 0;
  int num_loc_strengthen = 0;
  int num_glb_strengthen = 0;
  int num_interpolants = 0;
  double prove_time = 0;
  double clausify_time = 0;
  double solve_time = 0;
  double itp_time = 0;
  double fixpoint_time = 0;
};

}  // namespace brenlox

#endif
