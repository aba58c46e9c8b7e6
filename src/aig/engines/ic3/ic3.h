// IC3 (property-directed reachability) on AIG models: frames of blocked
// cubes, the SAT solvers that hold them, recursive blocking of proof
// obligations by relative induction, forward propagation to a fixpoint.
// The engines of the IC3 family derive from it and override its hooks.
#ifndef BRENLOX_AIG_IC3_H
#define BRENLOX_AIG_IC3_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "aig/cnf/cnf.h"
#include "aig/engines/ic3/ic3helpers.h"
#include "aig/graph/miscutils.h"
#include "aig/model/model.h"
#include "aig/model/prover.h"
#include "aig/sat/satsolver.h"
#include "aig/model/unroll.h"

namespace brenlox {

class BMC;

// One incremental solver of IC3 with its converter and activation labels.
struct IC3Solver {
  // A fresh solver and converter; labels, counts and first frame cleared.
  void init(Model* model, SatSolverFactory* factory, const Options& opts);
  // A new frozen variable appended to `labels`.
  void addlabel();

  std::unique_ptr<SatSolver> sat;
  // Declared after `sat`: the converter writes into the solver and goes
  // first.
  std::unique_ptr<CnfConv> conv;
  // Frame solvers: label i guards the clauses of frame i; the property
  // solver: its only label guards those of the last frame.
  std::vector<SatLit> labels;
  // Clauses that no longer belong to any frame: once there are more than
  // the reset limit, the solver is built afresh.
  unsigned long temp_clauses = 0;
  // The lowest frame whose clauses the solver holds.
  unsigned long first_frame = 0;
};

class IC3 : public Prover {
 public:
  IC3(const Options& opts, Model* model, unsigned long prop_index);
  ~IC3() override;
  IC3(const IC3&) = delete;
  IC3& operator=(const IC3&) = delete;

  int prove() override;
  ProverStats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* cb) override;
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* out) override;
  bool set_initial_clauses(const std::vector<std::vector<unsigned long>>& clauses) override;

  static bool cube_lt(Aig a, Aig b) { return AigManager::get_id(a) < AigManager::get_id(b); }

  // The k-liveness counter of a liveness run (for certificate checks).
  const KLivenessCounter& get_klive_counter() const { return klive_counter; }

 protected:
  virtual void send_init(IC3Solver& s, SatLit label);
  virtual void reset_trans_solver(IC3Solver& s, unsigned long j);
  virtual IC3Solver& get_prop_solver(bool bad);
  virtual void new_frame();
  virtual bool check_init();
  virtual bool get_bad_cube(AigList* out);
  virtual void get_next(const AigList& c, AigList* out, int k);
  virtual bool is_cex(ProofObligationQueue& queue);
  // 1 after one more counter latch, 0 when the lasso search found a
  // counterexample, -1 at the "-ic3-klive-max" bound.
  virtual int extend_k_liveness();
  // Runs the lasso search up to the current unrolled depth; true when it
  // found a lasso (then stored as the counterexample).
  bool is_liveness_cex();
  // The property solver built afresh for the current property literal,
  // holding the last frame.
  void rebuild_prop_solver();
  virtual void print_frames_extra() {}
  // A cube just stored at frame k reaches the property solver when that
  // holds frame k (IC3's holds the last frame under its label).
  virtual void add_prop_frame_clause(int k, const FrameCube& fc);
  // The clause of `cube` guarded by `label` added to `s`.
  static void add_guarded_cube(IC3Solver& s, SatLit label, const AigList& cube);

  int prop_kind() const;
  Aig prop_aig();
  std::string cube2str(const AigList& c) const { return aiglist2str(c); }

  void initialize();
  bool rec_block_cube(const AigList& c, int k);
  bool try_blocking(const AigList& c, int k, AigList* out, int* out_k, bool want_pred, AigList* out_inputs);
  void push_forward(AigList& c, int& k);
  void generalize_and_push_forward(AigList& c, int& k);
  void generalize_iter(AigList& c, int& k);
  void generalize_mic(AigList& c, int& k, int level);
  bool do_ctg_down(AigList& c, int& k, int level, int max_ctgs, int max_level);
  void up(AigList& c, int k);
  // A sorted sub-cube of `c` (which holds no initial state) that still
  // holds none, minimal under the divide and conquer below.
  void implicate_init(const AigList& c, AigList& out);
  void implicate_rec(IC3Solver& s, AigList& support, const AigList& cand, const AigList& cand_assume, AigList& out,
                     SatLitSet& core);
  void get_model_necessary(int k, const AigList& latches, const AigList& inputs, const AigList* next, AigList* out);
  // Literal order of generalisation: least active first.
  struct ActLt {
    const IC3* e;
    bool operator()(Aig a, Aig b) const { return e->activity_of(a) < e->activity_of(b); }
  };
  float activity_of(Aig l) const {
    const auto it = activity.find(AigManager::positive(l));
    return it == activity.end() ? 0.0f : it->second;
  }
  AigList literal_order(const AigList& c);
  unsigned char& mark(Aig l);
  bool propagate_blocked_cubes();
  void extract_model(int k, AigList* latches, AigList* inputs);
  void generalize_model(int k, const AigList& latches, const AigList& inputs, const AigList* next, AigList* out);
  void build_init_cex(IC3Solver& s, int i);
  // Throws Prover::error unless the initial states satisfy the initial
  // clauses and the clauses are inductive together.
  void check_initial_clauses();
  void print_frames(int n);

  // The frame store.
  void add_frame_clause(int k, FrameCube& fc);
  void add_blocked_cube(AigList& c, int k);
  void gc_frame(int i);
  bool is_blocked(const AigList& c, int k) const;

  // Loading the solvers; an undefined label means unguarded.
  void send_statevars(IC3Solver& s);
  void send_inputvars(IC3Solver& s);
  void send_constraint(IC3Solver& s, int K, ModelUnroll* u, SatLit label);
  void send_trans(IC3Solver& s, SatLit label);
  void send_frame(IC3Solver& s, unsigned long frame, SatLit label);
  void add_cube_as_clause(IC3Solver& s, const AigList& cube, SatLit lit);
  SatLit get_prop(IC3Solver& s, ModelUnroll& u, int K, bool prefix);
  SatLit get_prop_constraint_label(IC3Solver& s);
  bool is_initial(const AigList& cube);
  void load_frame_solver(IC3Solver& s);

  // The solver that answers queries relative to frame j.
  IC3Solver& solver_of_frame(unsigned long j);
  std::size_t solver_index_of_frame(unsigned long j) const;
  // Every SAT query: true for satisfiable. With `approx` and
  // "-ic3-sat-approx" set the query may stop at a decision limit and is
  // then taken as satisfiable.
  bool solve(IC3Solver& s, bool approx, bool record);
  bool solve(IC3Solver& s) { return solve(s, false, false); }
  // The decision limit of an approximate query.
  unsigned long approx_limit() const;

  // The engine's options (a copy), the model (the caller's) and the
  // index of the property searched in it.
  Options opts;
  Model* model;
  unsigned long prop_idx;
  // Where the solvers come from, the options' factory, not owned.
  SatSolverFactory* factory = nullptr;
  // The random choices of generalisation.
  Random rng;
  // solvers[0] decides initial-state queries; solvers[1..n-2] answer the
  // queries relative to the frames (solver_of_frame); the last one is the
  // property solver, holding the last frame under its label 0.
  std::vector<IC3Solver> solvers;
  // The unrolling of the model's formulas into time steps.
  ModelUnroll unroll;
  // The frames as deltas: frames[i] holds the cubes blocked at frame i and
  // no higher (F_i is the clauses of frames[i..depth]); frames[0] stands
  // for the initial states.
  std::vector<std::vector<FrameCube>> frames;
  // How many cubes of each frame are subsumed and inactive, at most its
  // size; a frame is rebuilt once half of it is (when frame_gc).
  std::vector<unsigned long> frame_inactive;
  // Cubes added to the frames so far, and for each frame the count when it
  // last gained one: a frame formula F_k is unchanged since count c while
  // no frame from k on has a later count.
  uint64_t frame_adds = 0;
  std::vector<uint64_t> frame_added_at;
  // The index of the last frame, frames.size() - 1.
  unsigned long depth = 0;
  // Whether frames drop their inactive cubes ("-ic3-frame-gc").
  bool frame_gc = true;
  // Whether predecessors are generalised by ternary simulation rather than
  // by the property's cone ("-ic3-cubegen").
  bool cubegen = true;
  // The property's literal in the property solver, and the label of the
  // constraints there (undefined without constraints).
  SatLit prop_lit = satLit_Undef;
  SatLit prop_constraint_label = satLit_Undef;
  // The assumptions of the query being built, reused by every query.
  std::vector<SatLit> assumps;
  // The k-liveness counter of a liveness property, and the bounded model
  // checker that looks for its lasso (null otherwise).
  KLivenessCounter klive_counter;
  std::unique_ptr<BMC> klive_bmc;
  // Obligations handled since the frames were last printed (every 200).
  unsigned long rec_block_steps = 0;
  // Dead clauses a solver may hold before it is rebuilt; 0 never.
  unsigned long sat_reset_limit = 0;
  // The counterexample: the variable values of each step, the loop-back
  // step of a lasso (-1 without a loop, -2 without a counterexample), and
  // whether the trace is already complete (built by the lasso search or
  // from the initial states).
  std::vector<std::vector<unsigned long>> cex_trace;
  bool cex_complete = false;
  int cex_loop = -2;
  // How much the engine logs.
  int verbosity;
  // The number of active frame cubes each positive literal is in: the
  // order in which generalisation tries to drop literals.
  std::unordered_map<Aig, float> activity;
  // The cone of influence of the property, for generalisation without
  // ternary simulation.
  COIManager coi;
  // Told each frame the search finishes without an answer; the caller's.
  const SearchBoundCallback* search_bound_cb = nullptr;
  // Clauses handed in for frame 1, as variable literals.
  std::vector<std::vector<unsigned long>> initial_clauses;
  // A scratch mark per variable, for the generalisation's literal sets.
  std::vector<unsigned char> lit_marks;

  // Whether `is_initial` may read the reset values instead of asking
  // solver 0 (an engine whose solver 0 holds the model's initial states
  // and nothing else says so); whether the initial states are a cube
  // (constant or free reset values, no constraint), and then the reset
  // value of each latch: 0, 1, or 2 for free.
  bool init_cube_check = false;
  bool init_is_cube = false;
  std::unordered_map<Aig, signed char> init_values;

  // Statistics.
  // Whether the time counters below are kept (an engine that reports no
  // statistics turns the clock reads off).
  bool timed = true;
  double* timer(double* counter) const { return timed ? counter : nullptr; }
  uint32_t num_solve_calls = 0;
  uint32_t num_solve_sat_calls = 0;
  uint32_t num_solve_unsat_calls = 0;
  uint32_t num_solve_approx_calls = 0;
  uint32_t num_solve_approx_unsat_calls = 0;
  uint64_t num_solve_conflicts = 0;
  uint64_t num_solve_decisions = 0;
  uint64_t num_solve_propagations = 0;
  // Running mean and sum of squared deviations of the decisions of the
  // recorded unsatisfiable calls (Welford).
  double unsat_decisions_mean = 0;
  double unsat_decisions_m2 = 0;
  uint32_t num_added_cubes = 0;
  uint32_t num_subsumed_cubes = 0;
  uint32_t num_mic_down_calls = 0;
  uint32_t num_mic_down_good = 0;
  uint32_t num_mic_up_calls = 0;
  uint32_t num_mic_up_good = 0;
  uint32_t num_mic_abort = 0;
  uint32_t num_added_ctgs = 0;
  uint32_t num_gc_frame = 0;
  uint32_t num_reset = 0;
  uint32_t num_try_blocking = 0;
  double get_bad_cube_time = 0;
  double rec_block_cube_time = 0;
  double propagate_forward_time = 0;
  double generalize_model_time = 0;
  double generalize_and_push_time = 0;
  double mic_up_time = 0;
  double ctg_time = 0;
  double try_blocking_time = 0;
  double reset_time = 0;
  double clausify_time = 0;
  double preprocess_time = 0;
  double solve_time = 0;
  double solve_sat_time = 0;
  double solve_unsat_time = 0;
  double prove_time = 0;

 private:
  // The literal of the latch or input `x` at step `t` in solver `s`, or
  // the undefined literal when `s` never converted it.
  SatLit step_lit(IC3Solver& s, ModelUnroll& u, Aig x, int t);
  // Literals of the variables of `vars` that the last model of `s` assigns,
  // each at step `t`, appended to `out` untimed.
  void read_step(IC3Solver& s, ModelUnroll& u, const AigList& vars, int t, AigList* out);
  // Replaces the last step of `steps` by the steps 0..j of the model of
  // `s` and appends the result to `out`.
  int finish_trace(IC3Solver& s, ModelUnroll& u, int j, std::vector<std::vector<unsigned long>>& steps,
                   std::vector<std::vector<unsigned long>>* out);
};

}  // namespace brenlox

#endif
