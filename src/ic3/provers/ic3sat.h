#ifndef ZOLT_IC3_IC3SAT_H
#define ZOLT_IC3_IC3SAT_H

// IC3 over models whose states are described exactly by the literals of
// the IC3 solver: the prover and the modules it plugs into the core, which
// the SMT and abstraction provers build on.

#include "ic3/core/ic3core.h"
#include "ic3/model/unroller.h"

#include <memory>
#include <vector>

namespace zolt::ic3 {

class IC3SatInitializer : public IC3Initializer {
 public:
  IC3SatInitializer(IC3SolverFactory* factory, bool solver_flag) : factory_(factory), solver_flag_(solver_flag) {}
  void operator()() override;
  void do_initialize() override;

 protected:
  // Where the search's solver comes from (not owned), and whether it is
  // made with model generation forced on.
  IC3SolverFactory* factory_;
  bool solver_flag_;
};

class IC3SatModelExtractor : public IC3ModelExtractor {
 public:
  bool operator()(int k, Cube* state_out, Cube* inputs_out) override;
};

class IC3SatModelGeneralizer : public IC3ModelGeneralizer {
 public:
  void init(IC3State* s) override;
  void operator()(int k, const Cube& cube, const Cube& inputs, const Cube* target, Cube* out) override;
  bool assume_relational_model() override;

 protected:
  // Shrinks the predecessor to the literals an unsatisfiable core needs;
  // false when the first query is satisfiable.
  bool generalize_model_uc(int k, const Cube& cube, const Cube& inputs, const Cube* target, Cube* out);

  // The failed and the total core queries a predecessor's shrinking may
  // take, from the options at init; with either 0 the cube stays whole.
  int maxfail_ = 0;
  int maxiter_ = 0;
};

class IC3SatCubeGeneralizer : public IC3CubeGeneralizer {
 public:
  void operator()(Cube&, int&) override {}
};

class IC3SatCexHandler : public IC3CexHandler {
 public:
  explicit IC3SatCexHandler(IC3SolverFactory* factory) : factory_(factory) {}
  bool operator()(ProofObligationQueue&) override { return true; }
  int operator()(CubeList* trace) override;
  void get_cex_state(Unroller* un, IC3SatSolver* solver, int k, Cube& out) override;
  void get_cex_inputs(const Cube& cube, Unroller* un, IC3SatSolver* solver, int k, Cube& out) override;

 protected:
  IC3SolverFactory* factory_;
};

class IC3SatCubeBlocker : public IC3CubeBlocker {
 public:
  bool operator()(const Cube&, int) override { return false; }
};

class BmcProver;
class LiveEncoder;

// Live properties as a sequence of invariants inside one IC3 run: either
// once, as the safety problem of a lasso monitor (live.mode 1), or as
// "the live signal fails at most K times" for K = 1, 2, ... (live.mode 2),
// K raised on each counterexample unless bounded model checking shows a
// real lasso. A live signal false only finitely often on every path is
// what such an invariant proves.
class IC3SatLiveHandler : public IC3LiveHandler {
 public:
  IC3SatLiveHandler();
  ~IC3SatLiveHandler() override;

  void init(IC3State* s) override;
  void get_counterexample_diverging_vars(std::vector<const Term_*>& out) override;
  void operator()() override;
  lbool operator()(const ProofObligation* po) override;
  int operator()(CubeList* trace) override;
  const Term_* getnext(const Term_* t) override;
  void add_new_bad(const Term_* bad) override;
  void set_search_bound_callback(const Prover::SearchBoundCallback* cb) override { search_bound_cb_ = cb; }
  // Once, at the frame kFramesBeforeFirstSearch: the lasso search at the
  // depth of live.klive_bmc_first_k (in k-liveness with klive_use_bmc).
  bool lasso_found_early(int frames) override;

  // One more counter of failures: its state variable.
  const Term_* increment_klive();
  // Whether a real lasso of at most n states exists (bounded search, kept
  // between calls).
  bool check_cex(int n);

  int k() const { return k_; }
  int reported_k() const { return reported_k_; }
  const Term_* live_term() const { return live_; }
  LiveEncoder* encoder() const { return encoder_.get(); }

 protected:
  // Whether this handler makes the liveness-to-safety encoder itself, and
  // whether its encodings carry ranking relations and a k-liveness bound
  // (arithmetic the Boolean prover has no cubes for).
  virtual bool owns_encoder() const { return true; }
  virtual bool ranked_encoding() const { return false; }
  // Whether the bounded search finds a lasso of the live property within
  // n steps (from where an earlier call left it).
  bool check_lasso(int n);

  void increment(const Term_*& v, const Term_*& init, const Term_*& next);
  void add(const Term_* v, const Term_* vnext, const Term_* init, const Term_* next);

  // The k-liveness bound reached and the one last reported; the live
  // term, grown by one counter variable per bound (the model's terms).
  int reported_k_ = 0;
  int k_ = 0;
  const Term_* live_ = nullptr;
  // The bounded search for lassos and the liveness-to-safety encoder,
  // owned; null until a live property needs them.
  std::unique_ptr<BmcProver> bmc_;
  // Told each depth check_lasso passes without a lasso; null for none.
  const Prover::SearchBoundCallback* search_bound_cb_ = nullptr;
  // Whether the search of live.klive_bmc_first_k has been made (or is not
  // asked for) in this prove.
  bool first_search_done_ = false;
  std::unique_ptr<LiveEncoder> encoder_;
  // A lasso's cubes and loop-back step (-1 without a loop, -2 without a
  // lasso), reset at each search; the traces read come from bmc_.
  CubeList cex_;
  int loop_ = -2;
};

// Whether the states of the trace lie on a path of the model from its
// initial states that closes a lasso at loop: the last state equal to the
// one at loop on vars, the live formula false at a state in between.
bool lasso_replays(ModelManager* mm, OptionsManager* opts, const CubeList& trace, int loop, const Term_* live,
                   const std::vector<const Term_*>& vars);

class IC3SatDebugger : public IC3Debugger {
 public:
  void init(IC3State* s) override;
  IC3SatSolver* new_satsolver() override;
  const Term_* at_time(const Term_* t, int k) override { return unroller_->at_time(t, k); }
  const Term_* get_init() override;
  const Term_* get_trans() override;
  IC3SolverFactory* get_factory() override;

 private:
  std::unique_ptr<Unroller> unroller_;
};

class IC3SatLearntInfo : public Prover::LearntInfo {
 public:
  IC3SatLearntInfo* clone() const override { return new IC3SatLearntInfo(*this); }

  CubeList clauses;
};

class IC3Sat : public Prover {
 public:
  IC3Sat(Logger& logger, ModelManager* model, OptionsManager* options);
  ~IC3Sat() override;

  lbool prove(int index) override;
  int get_counterexample_trace(Trace* out) override { return core_.get_counterexample_trace(out); }
  bool get_final_invariant(Trace* out) override { return core_.get_final_invariant(out); }
  Stats get_stats() override { return core_.get_stats(); }
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core_.set_search_bound_callback(cb); }
  void set_learnt_info(LearntInfo* info) override;
  LearntInfo* get_learnt_info() override;
  bool supports_learnt_info() const override { return true; }

  IC3Core& core() { return core_; }
  IC3SatLiveHandler& live_handler() { return live_handler_; }

 private:
  // The caller's model and options, and the solver factory (not owned).
  ModelManager* model_;
  OptionsManager* options_;
  IC3SolverFactory* factory_;
  // The plug-in modules of the SAT form and the core that runs them.
  IC3SatInitializer initializer_;
  IC3SatModelExtractor extractor_;
  IC3SatModelGeneralizer model_generalizer_;
  IC3SatCubeGeneralizer cube_generalizer_;
  IC3SatCexHandler cex_handler_;
  IC3SatCubeBlocker cube_blocker_;
  IC3SatLiveHandler live_handler_;
  IC3SatDebugger debugger_;
  IC3Core core_;
};

}  // namespace zolt::ic3

#endif
