#ifndef ZOLT_IC3_IC3TYPES_H
#define ZOLT_IC3_IC3TYPES_H

// What the IC3 loop shares with the modules plugged into it: cubes and
// their order, frame cubes, proof obligations and their queue, the state
// of one search, and the interfaces of the ten plug-in roles.

#include "ic3/core/ic3solver.h"
#include "ic3/core/prover.h"
#include "smt/dpll/dpllclause.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/term.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
class Logger;
}

namespace zolt::ic3 {

class ModelManager;
class OptionsManager;
class Unroller;

using Cube = std::vector<TheoryLit>;
using CubeList = std::vector<Cube>;

// Atom identifier ascending; of two literals of one atom the positive one
// first.
inline bool cube_lt(TheoryLit a, TheoryLit b) {
  const std::size_t ia = tlit_atom(a)->get_id();
  const std::size_t ib = tlit_atom(b)->get_id();
  return ia < ib || (ia == ib && !tlit_negated(a) && tlit_negated(b));
}

std::string cube2str(ModelManager* mm, const Cube& cube);

struct outcube {
  outcube(ModelManager* m, const Cube& c) : mm(m), cube(c) {}
  ModelManager* mm;
  const Cube& cube;
};

struct outcubelist {
  outcubelist(ModelManager* m, const CubeList& c) : mm(m), cubes(c) {}
  ModelManager* mm;
  const CubeList& cubes;
};

std::ostream& operator<<(std::ostream& out, const outcube& c);
std::ostream& operator<<(std::ostream& out, const outcubelist& c);

struct FrameCube {
  FrameCube() = default;
  explicit FrameCube(const Cube& cube) : lits(cube) { calc_abstraction(); }

  void calc_abstraction() {
    sig = 0;
    for (TheoryLit l : lits) {
      sig |= uint32_t(1) << (tlit_atom(l)->get_id() % 32);
    }
  }

  // Every literal of this cube is one of other's: this cube's clause
  // implies other's.
  bool subsumes(const FrameCube& other) const {
    if (lits.size() > other.lits.size() || (sig & ~other.sig) != 0) {
      return false;
    }
    for (TheoryLit l : lits) {
      bool found = false;
      for (TheoryLit m : other.lits) {
        if (m == l) {
          found = true;
          break;
        }
      }
      if (!found) {
        return false;
      }
    }
    return true;
  }

  // The cube's literals; its clause is their negation.
  Cube lits;
  // One bit per atom identifier modulo 32: a cube whose bits are not all
  // in another's cannot subsume it.
  uint32_t sig = 0;
  // The frame clause in the solver, null once a rebuild dropped it.
  ClauseHandle clause = nullptr;
  // False once a stronger cube of a frame as high subsumes it.
  bool active = true;
};

struct ProofObligation {
  ProofObligation(const Cube* c, int f, int s) : cube(c), frame(f), serial(s) {}
  virtual ~ProofObligation() = default;

  int length() const {
    int n = 0;
    for (const ProofObligation* p = this; p != nullptr; p = p->next) {
      ++n;
    }
    return n;
  }

  // The states to block (owned by the blocking run), the frame to block
  // them at, the order of making (ties of the queue), and the obligation
  // whose predecessor this one is, null for the root.
  const Cube* cube;
  int frame;
  int serial;
  ProofObligation* next = nullptr;
};

// Obligations of the lowest frame first, the newest first among those.
class ProofObligationQueue {
 public:
  struct ProofObligation_lt {
    bool operator()(const ProofObligation* a, const ProofObligation* b) const {
      return a->frame > b->frame || (a->frame == b->frame && a->serial < b->serial);
    }
  };

  void push(ProofObligation* po);
  ProofObligation* top() const { return heap_.front(); }
  void pop();
  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  // Takes every entry off; the entries belong to whoever made them.
  void clear() { heap_.clear(); }

 private:
  std::vector<ProofObligation*> heap_;
};

struct IC3State {
  IC3State(Logger* l, ModelManager* m, OptionsManager* o) : logger(l), model(m), options(o) {}
  IC3State(const IC3State&) = delete;
  IC3State& operator=(const IC3State&) = delete;

  // Satisfiable, or undecided within the approximation limit when approx.
  bool solve(const std::vector<TheoryLit>& assumps, bool approx);
  // Whether the cube meets the initial states.
  bool is_initial(const Cube& cube);
  // The clause lit or the negation of each cube literal.
  ClauseHandle add_cube_as_clause(const Cube& cube, TheoryLit lit);
  // Adds the other search's counters and timers to these.
  void update_stats(const IC3State* other);
  std::string cube2str(const Cube& cube) const { return ic3::cube2str(model, cube); }

  // The engine's log, the model under search and its options; all three
  // belong to the prover that embeds the core and outlive the state.
  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  // The index of the property searched, into model->properties(); -1
  // before the first search.
  int prop_idx = -1;
  // The property's formula over the current state, set by the initializer
  // (owned by the model's term manager); null until then.
  const Term_* cur_property = nullptr;
  // The one incremental solver of the search, holding the transition
  // relation, Init and Bad under their labels and every frame clause;
  // made by the initializer, owned here.
  std::unique_ptr<IC3SatSolver> solver;
  // The frames as deltas: frames[i] holds the cubes blocked at frame i and
  // no higher, so F_i is the clauses of frames[i..]; frames[0] stands for
  // the initial states and takes no cube. Index 1..size()-1, the last one
  // the frontier.
  std::vector<std::vector<FrameCube>> frames;
  // The solver variable that switches on the clauses of each frame, one
  // per frame (the garbage collection of a frame may replace it).
  std::vector<TheoryLit> frame_labels;
  // How many cubes of each frame are subsumed and inactive, at most that
  // frame's size; a frame is rebuilt once half of it is.
  std::vector<uint64_t> num_inactive;
  // The solver variables that switch on Init, the transition relation and
  // the negated property.
  TheoryLit init_label = tlit_Undef;
  TheoryLit trans_label = tlit_Undef;
  TheoryLit bad_label = tlit_Undef;
  // The assumptions of the solver call being built, reused by every query.
  std::vector<TheoryLit> assumptions;
  // Relative-induction variables made since the last reset of the solver's
  // heuristics.
  uint64_t num_temp_vars = 0;
  // Whether the core has a temporary clause group open on the solver.
  bool temp_open = false;
  // Obligations handled since the frames were last printed; they are
  // printed every 200.
  uint64_t print_counter = 0;
  // The number of relative-induction variables after which the solver's
  // heuristics are reset; 0 never.
  uint64_t reset_frequency = 0;
  // The counterexample found, one state cube (inputs after the state
  // literals) per step from the initial state on; empty without one.
  CubeList cex_trace;

  // Counters of the search, summed over searches by update_stats: solver
  // calls (all, satisfiable, unsatisfiable), cubes added to the frames,
  // cubes found subsumed, counterexamples to generalisation blocked,
  // resets of the solver's heuristics, frame rebuilds, blocking queries.
  int num_solve_calls = 0;
  int num_solve_sat_calls = 0;
  int num_solve_unsat_calls = 0;
  int num_added_cubes = 0;
  int num_subsumed_cubes = 0;
  int num_added_ctgs = 0;
  int num_reset_main = 0;
  int num_gc_frame = 0;
  int num_try_blocking = 0;

  // CPU seconds spent in each step, summed like the counters: solving (and
  // its satisfiable and unsatisfiable share), recursive blocking, model
  // generalisation, generalising and pushing a blocked cube, blocking
  // counterexamples to generalisation, forward propagation, blocking
  // queries, frame rebuilds and the whole search.
  double solve_time = 0;
  double solve_sat_time = 0;
  double solve_unsat_time = 0;
  double rec_block_cube_time = 0;
  double generalize_model_time = 0;
  double generalize_and_push_time = 0;
  double ctg_time = 0;
  double propagate_forward_time = 0;
  double try_blocking_time = 0;
  double gc_frame_time = 0;
  double prove_time = 0;

  // The frame vectors agree in length and every frame's inactive count is
  // within its size.
  bool frames_consistent() const {
    if (frame_labels.size() != frames.size() || num_inactive.size() != frames.size()) {
      return false;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (num_inactive[i] > frames[i].size()) {
        return false;
      }
    }
    return true;
  }
};

class IC3Module {
 public:
  IC3Module() = default;
  IC3Module(const IC3Module&) = delete;
  IC3Module& operator=(const IC3Module&) = delete;
  virtual ~IC3Module() = default;
  virtual void init(IC3State* s) { state = s; }

 protected:
  IC3State* state = nullptr;
};

class IC3Initializer : public IC3Module {
 public:
  // Makes the solver and the three labels with their formulas.
  virtual void operator()() = 0;
  virtual void do_initialize() = 0;
};

class IC3ModelExtractor : public IC3Module {
 public:
  // The state and inputs of the last model; false when there is no usable
  // state.
  virtual bool operator()(int k, Cube* state_out, Cube* inputs_out) = 0;
};

class IC3ModelGeneralizer : public IC3Module {
 public:
  // The predecessor the core works with, built from the extracted state;
  // target is the primed cube it reaches, null for a bad state.
  virtual void operator()(int k, const Cube& state, const Cube& inputs, const Cube* target, Cube* out) = 0;
  virtual bool assume_relational_model() = 0;
};

class IC3CubeGeneralizer : public IC3Module {
 public:
  // May replace a blocked cube and its frame as long as it stays blocked.
  virtual void operator()(Cube& cube, int& k) = 0;
};

class IC3CexHandler : public IC3Module {
 public:
  // Whether the chain from the queue's top obligation is a real
  // counterexample; when not, the top obligation has left the queue.
  virtual bool operator()(ProofObligationQueue& queue) = 0;
  // Fills the trace; the loop-back index, -1 without a loop, -2 without a
  // counterexample (the vector is then left alone).
  virtual int operator()(CubeList* trace) = 0;
  virtual void get_cex_state(Unroller* un, IC3SatSolver* solver, int k, Cube& out) = 0;
  virtual void get_cex_inputs(const Cube& cube, Unroller* un, IC3SatSolver* solver, int k, Cube& out) = 0;
};

class IC3CubeBlocker : public IC3Module {
 public:
  // True when the cube is known to be blocked at k.
  virtual bool operator()(const Cube& cube, int k) = 0;
};

class IC3LiveHandler : public IC3Module {
 public:
  virtual void get_counterexample_diverging_vars(std::vector<const Term_*>& out) = 0;
  virtual void operator()() = 0;
  virtual lbool operator()(const ProofObligation* po) = 0;
  virtual int operator()(CubeList* trace) = 0;
  virtual void get_stats(Prover::Stats&) {}
  virtual const Term_* getnext(const Term_* t) = 0;
  virtual void add_new_bad(const Term_* bad) = 0;
  // Told each depth its bounded search for lassos passes without one.
  virtual void set_search_bound_callback(const Prover::SearchBoundCallback*) {}
  // Called each time the core has opened a frame, with the index of the
  // last one: true when a search of the handler's own found a real lasso,
  // whose trace operator()(CubeList*) then gives.
  virtual bool lasso_found_early(int) { return false; }
};

class IC3ProofObligationManager : public IC3Module {
 public:
  // A new obligation, owned by the caller.
  virtual ProofObligation* operator()(const Cube* cube, int frame, int serial, ProofObligation* next) = 0;
  virtual lbool operator()(const ProofObligation* po, int k, Cube* state, Cube* inputs, Cube* target) = 0;
  virtual void operator()(const ProofObligation* po, int k) = 0;
};

class IC3ProgressPrinter : public IC3Module {
 public:
  virtual void operator()(Logger& logger) = 0;
};

class IC3Debugger : public IC3Module {
 public:
  virtual IC3SatSolver* new_satsolver() = 0;
  virtual const Term_* at_time(const Term_* t, int k) = 0;
  virtual const Term_* get_init() = 0;
  virtual const Term_* get_trans() = 0;
  virtual IC3SolverFactory* get_factory() = 0;
};

}  // namespace zolt::ic3

#endif
