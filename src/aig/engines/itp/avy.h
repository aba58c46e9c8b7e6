// Avy: interpolation sequences turned into IC3 frames. Each iteration
// unrolls the frames into one proof-recording solver (a partition and an
// activation literal per step), asks for a bad state at the last step with
// the steps switched on from some step to the last, finds the latest step
// whose query is refuted, and hands the interpolation sequence of that
// refutation to an IC3 engine driven from outside, which blocks what
// violates it and pushes clauses forward.
// An empty frame is an inductive invariant.
#ifndef BRENLOX_AIG_AVY_H
#define BRENLOX_AIG_AVY_H

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "aig/engines/ic3/ic3.h"
#include "aig/engines/itp/itp.h"
#include "aig/model/model.h"
#include "aig/model/prover.h"
#include "aig/sat/satsolver.h"

namespace brenlox {

// Frames as the Avy engine keeps them: a frame is a list of blocked cubes.
typedef std::vector<std::vector<std::vector<unsigned long>>> AvyFrames;

// IC3 without a main loop: its frames mirror those of the Avy engine, and
// each level that an interpolation sequence constrains is made to imply the
// frame below or the level's interpolant by IC3's blocking.
class AvyIC3 : public IC3 {
 public:
  AvyIC3(const Options& opts, Model* model, unsigned long prop_index);

  int prove() override { return 2; }
  ProverStats get_stats() override { return {}; }
  bool set_search_bound_callback(const SearchBoundCallback* /*cb*/) override { return false; }
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* /*out*/) override { return -2; }
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* /*out*/) override { return false; }

  void init() { initialize(); }
  // F_k over the model's latches: the initial states for 0, else the
  // negations of the active cubes of frames k and above.
  Aig frame(unsigned long k);
  // The property solver of level i: a state of F_i that violates frame
  // i - 1 or interpolant i (element i - 1 of the list).
  void reset_prop_solver(unsigned long i, const std::vector<Aig>& interpolants);
  // Pushes the clauses of levels from ... to - 1 one frame up where they
  // are inductive relative to their frame.
  void strengthen(unsigned long from, unsigned long to);
  // Mirrors the frames, makes levels j + 1 ... N - 1 safe with respect to
  // the interpolants and writes frames 1 ... N - 1 back. Throws
  // Prover::error when a state that violates a level cannot be blocked,
  // which the interpolants rule out.
  void mksafe(AvyFrames& avy_frames, unsigned long j, const std::vector<Aig>& interpolants);

  const Options& options() const { return opts; }
  int verbosity_level() const { return verbosity; }
  unsigned long current_depth() const { return depth; }

 protected:
  void new_frame() override;
  IC3Solver& get_prop_solver(bool bad) override;
  void add_prop_frame_clause(int k, const FrameCube& fc) override;

 private:
  // The property solver with every frame under its own label (label l
  // guards frame l), the constraint under its label, nothing else.
  void load_prop_solver();
  // New literals of F_l for every frame l of the loaded property solver.
  void chain_frame_labels();

  // Levels one property solver serves before it is loaded afresh.
  static constexpr unsigned long kPropLevelsPerSolver = 32;
  // Whether the property solver holds the frames as `load_prop_solver`
  // puts them (IC3 replaces it when it adds a frame), and the levels it
  // has served.
  bool prop_loaded = false;
  unsigned long prop_levels = 0;
  // The level of the property solver, the lowest frame its bad states
  // satisfy, and the literals of its bad states besides the frames:
  // outside frame prop_level - 1, outside the interpolant.
  unsigned long prop_level = 0;
  std::vector<SatLit> bad_lits;
  // For each frame l of the loaded property solver, the literal that
  // switches on the labels of frames l ... N - 1 (F_l).
  std::vector<SatLit> from_frame;
};

class Avy : public Prover {
 public:
  Avy(const Options& opts, Model* model, unsigned long prop_index);
  ~Avy() override;
  Avy(const Avy&) = delete;
  Avy& operator=(const Avy&) = delete;

  int prove() override;
  ProverStats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* cb) override {
    search_bound_cb = cb;
    return true;
  }
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* out) override;

  // Solvers from another factory (tests): the proof solver is made afresh.
  void set_solver_factory(SatSolverFactory* f);

  // Hooks of the tests: after every interpolation sequence (before the
  // frames change) and after every `mksafe`.
  std::function<void(int j)> on_interpolants;
  std::function<void()> on_frames;
  const AvyFrames& frames() const { return frame_list; }
  const std::vector<Aig>& interpolants() const { return itps; }
  // SAT queries of the proof solver so far.
  int proof_queries() const { return num_proof_queries; }

  // Self-checks, each by its own solver: the initial states imply
  // sequence[0], each element and a step imply the next, and the last
  // implies the property; the frames (init, F_1, ..., F_{N-1}) form such a
  // sequence; every interpolant of step t is implied by the steps before t
  // of the unrolled frames and contradicts the steps from t on.
  bool debug_check_safe(const std::vector<Aig>& sequence);
  bool debug_check_trace(const AvyFrames& frames);
  bool debug_check_interpolants(const std::vector<Aig>& interpolants);

 protected:
  void setup_solvers();
  bool setup_init_trans();
  bool init_has_inputs();
  bool check_init();
  void new_frame();
  void unroll_frames();
  int get_interpolants();
  void extract_cex();
  void print_frames();
  // F_k of a list of frames over the model's latches (k >= 1).
  Aig frame_formula(const AvyFrames& frames, std::size_t k);

  Options opts;
  Model* model;
  unsigned long prop_index;
  Aig init = 0;
  Aig trans = 0;
  Aig good = 0;
  SatSolverFactory* factory;
  std::unique_ptr<SatSolver> proof_solver;
  std::unique_ptr<ItpManager> itp;
  std::unique_ptr<ItpUnroll> unroller;
  int status = 2;
  std::vector<SatLit> clause;
  std::vector<SatLit> assumptions;
  std::vector<Aig> itps;
  AvyFrames frame_list;
  std::vector<int> partitions;
  std::vector<SatLit> act;
  // For every cube sent to the proof solver, the highest step its clause
  // is at there (it is at every step from 1 on).
  std::map<std::vector<unsigned long>, std::size_t> sent_upto;
  const SearchBoundCallback* search_bound_cb = nullptr;
  std::vector<std::vector<unsigned long>> cex;
  int verbosity;
  int reached_depth = 0;
  int num_interpolants = 0;
  int num_proof_queries = 0;
  // The latest refuted step of the last iteration, near which the next
  // search for it begins (beyond the last step at first).
  long last_refuted_step = 1L << 30;
  double prove_time = 0;
  double clausify_time = 0;
  double solve_time = 0;
  double itp_time = 0;
  double ic3_time = 0;
};

}  // namespace brenlox

#endif
