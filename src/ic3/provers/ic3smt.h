#ifndef ZOLT_IC3_IC3SMT_H
#define ZOLT_IC3_IC3SMT_H

// IC3 directly over theory atoms: the prover for models of linear real or
// linear integer arithmetic, and the modules it plugs into the core, which
// register atoms, read cubes of atoms off models, widen predecessors by
// pre-images and blocked cubes by interpolants, test semantic subsumption
// and build counterexamples with theory values.

#include "ic3/provers/ic3sat.h"
#include "ic3/provers/liveness.h"
#include "ic3/model/modelmanager.h"
#include "ic3/provers/smtgeneralizer.h"
#include "ic3/provers/smtpreimage.h"
#include "smt/terms/utils/numbers.h"

#include <memory>
#include <vector>

namespace zolt::ic3 {

// Collects, as a TermVisitor callback, the Boolean terms under a formula
// that are no connective: theory atoms always, Boolean variables when
// asked.
class PredExtractor {
 public:
  PredExtractor(TermManager* tm, hsh::HashSet<const Term_*>* out, bool with_bool_vars)
      : tm_(tm), out_(out), with_bool_vars_(with_bool_vars) {}
  int visit(const Term_* t, bool pre);

 private:
  TermManager* tm_;
  hsh::HashSet<const Term_*>* out_;
  bool with_bool_vars_;
};

class IC3SmtInitializer : public IC3SatInitializer {
 public:
  explicit IC3SmtInitializer(IC3SolverFactory* factory) : IC3SatInitializer(factory, false) {}
  void init(IC3State* s) override;
  void operator()() override;

  // Registers atoms with the solver, in the order given (a set in the cube
  // order); an atom is kept once but made known to the solver each time.
  void add_atoms(const Cube& lits);
  void add_atoms(const std::vector<const Term_*>& terms);
  void add_atoms(const hsh::HashSet<const Term_*>& terms);

  // The atoms registered so far, in the order they were first met.
  const std::vector<const Term_*>& atoms() const { return atom_list_; }

 private:
  hsh::HashSet<const Term_*> atom_set_;
  std::vector<const Term_*> atom_list_;
};

class IC3SmtModelExtractor : public IC3ModelExtractor {
 public:
  void set_initializer(IC3SmtInitializer* i) { initializer_ = i; }
  bool operator()(int k, Cube* state_out, Cube* inputs_out) override;
  virtual bool is_state(const Term_* atom);
  virtual bool is_input(const Term_*) { return false; }

 private:
  IC3SmtInitializer* initializer_ = nullptr;
};

class IC3SmtModelGeneralizer : public IC3SatModelGeneralizer {
 public:
  void set_initializer(IC3SmtInitializer* i) { initializer_ = i; }
  void init(IC3State* s) override;
  void operator()(int k, const Cube& state, const Cube& inputs, const Cube* target, Cube* out) override;
  bool assume_relational_model() override { return true; }
  // A new pre-image, for a model that has changed.
  void reset();
  // Formulas over the next state that the main solver holds for good and
  // every pre-image then assumes with the step's literals, so that a
  // predecessor reaches its cube where that solver's answers hold.
  void set_next_constraints(std::vector<const Term_*> formulas) { next_constraints_ = std::move(formulas); }

  uint64_t num_preimages() const { return num_preimages_; }
  double preimage_time() const { return preimage_time_; }
  SmtPreimage* preimage() const { return preimage_.get(); }

 private:
  double preimage_time_ = 0;
  uint64_t num_preimages_ = 0;
  std::unique_ptr<SmtPreimage> preimage_;
  IC3SmtInitializer* initializer_ = nullptr;
  std::vector<const Term_*> next_constraints_;
};

class IC3SmtCubeGeneralizer : public IC3CubeGeneralizer {
 public:
  explicit IC3SmtCubeGeneralizer(bool enabled) : enabled_(enabled) {}
  void set_initializer(IC3SmtInitializer* i) { initializer_ = i; }
  void init(IC3State* s) override;
  void operator()(Cube& cube, int& k) override;

  uint64_t num_generalizations() const { return num_generalizations_; }
  double generalization_time() const { return generalization_time_; }
  SmtGeneralizer* generalizer() const { return generalizer_.get(); }

 protected:
  // A generaliser of a subclass in place of the one init made.
  void set_generalizer(std::unique_ptr<SmtGeneralizer> g) { generalizer_ = std::move(g); }

 private:
  // Whether the widened cube speaks of state atoms only and is blocked at
  // k, asked of the IC3 solver itself before the cube replaces the old.
  bool confirmed(const Cube& g, int k);

  double generalization_time_ = 0;
  uint64_t num_generalizations_ = 0;
  bool enabled_;
  std::unique_ptr<SmtGeneralizer> generalizer_;
  IC3SmtInitializer* initializer_ = nullptr;
};

class IC3SmtCubeBlocker : public IC3CubeBlocker {
 public:
  explicit IC3SmtCubeBlocker(bool semsub) : semsub_(semsub) {}
  bool operator()(const Cube& cube, int k) override;

 private:
  bool semsub_;
};

class IC3SmtCexHandler : public IC3SatCexHandler {
 public:
  explicit IC3SmtCexHandler(IC3SolverFactory* factory) : IC3SatCexHandler(factory) {}
  using IC3SatCexHandler::operator();
  int operator()(CubeList* trace) override;
  void get_cex_state(Unroller* un, IC3SatSolver* solver, int k, Cube& out) override;
  void get_cex_inputs(const Cube& cube, Unroller* un, IC3SatSolver* solver, int k, Cube& out) override;

 private:
  bool model_built_ = false;
};

// Live properties of SMT models. K-liveness counts the failures of the live
// signal in the model's counter (or in the Boolean handler's circuit); on
// a model with a k-zeno time variable a failure counts only once time has
// moved past a bound since the last one, and the bound's multiplier may
// grow between K steps, by a fixed amount or from the time the last
// counterexample shows.
class IC3SmtLiveHandler : public IC3SatLiveHandler {
 public:
  IC3SmtLiveHandler();
  ~IC3SmtLiveHandler() override;

  void set_links(IC3CexHandler* cex, IC3SmtModelGeneralizer* mg, IC3SmtCubeGeneralizer* cg, IC3SmtInitializer* init) {
    cex_handler_ = cex;
    model_generalizer_ = mg;
    cube_generalizer_ = cg;
    initializer_ = init;
  }

  void init(IC3State* s) override;
  void operator()() override;
  lbool operator()(const ProofObligation* po) override;
  int operator()(CubeList* trace) override;
  void add_new_bad(const Term_* bad) override;
  // Each term holds in every query of the IC3 solver from now on.
  virtual void add_to_trans(const std::vector<const Term_*>& terms);

  // The liveness-to-safety encoding over the predicates and ranking
  // relations learnt so far, loaded into the solver.
  void encode_l2s();
  // One K step: the new bad condition (before the phase guard).
  const Term_* increment_klive();
  // One K step of k-zeno, the multiplier of the time bound changed first
  // when the options and the last counterexample ask for it.
  const Term_* increment_kzeno();
  // Whether the time elapsed in the current phase of the last
  // counterexample exceeds the bound; last_time and bound are read off it.
  bool check_time_bound_violation(QNumber& last_time, QNumber& bound);

  const ModelManager::KLiveData& klive_data() const { return klive_; }
  const QNumber& bound_multiplier() const { return n_; }
  const Term_* phase_var() const { return phase_; }
  LiveRefiner* refiner() const { return refiner_.get(); }
  const std::vector<RankRel>& rank_rels() const { return rank_rels_; }
  const hsh::HashSet<const Term_*>& l2s_predicates() const { return l2s_preds_; }

 protected:
  bool ranked_encoding() const override { return true; }
  bool use_kzeno() const;
  // The states of the counterexample just found, one cube of assignments
  // per step; empty when none can be had.
  void read_cex_trace();

  IC3CexHandler* cex_handler_ = nullptr;
  IC3SmtModelGeneralizer* model_generalizer_ = nullptr;
  IC3SmtCubeGeneralizer* cube_generalizer_ = nullptr;
  IC3SmtInitializer* initializer_ = nullptr;
  ModelManager::KLiveData klive_;
  bool first_increment_ = true;
  QNumber n_;
  int increment_count_ = 0;
  const Term_* phase_ = nullptr;
  CubeList trace_;
  // The chain of the counterexample being handled: the core builds its
  // own trace only after the handler has answered.
  const ProofObligation* chain_ = nullptr;
  std::unique_ptr<LiveRefiner> refiner_;
  std::vector<RankRel> rank_rels_;
  hsh::HashSet<const Term_*> l2s_preds_;
};

class IC3SmtDebugger : public IC3SatDebugger {
 public:
  IC3SolverFactory* get_factory() override;
};

class IC3Smt : public Prover {
 public:
  IC3Smt(Logger& logger, ModelManager* model, OptionsManager* options);
  ~IC3Smt() override;

  lbool prove(int index) override;
  int get_counterexample_trace(Trace* out) override { return core_.get_counterexample_trace(out); }
  bool get_final_invariant(Trace* out) override { return core_.get_final_invariant(out); }
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core_.set_search_bound_callback(cb); }
  void set_learnt_info(LearntInfo* info) override;
  LearntInfo* get_learnt_info() override;
  bool supports_learnt_info() const override { return true; }

  IC3Core& core() { return core_; }
  IC3SmtInitializer& initializer() { return initializer_; }
  IC3SmtModelGeneralizer& model_generalizer() { return model_generalizer_; }
  IC3SmtCubeGeneralizer& cube_generalizer() { return cube_generalizer_; }
  IC3SmtLiveHandler& live_handler() { return live_handler_; }

 private:
  ModelManager* model_;
  IC3SolverFactory* factory_;
  IC3SmtInitializer initializer_;
  IC3SmtModelExtractor extractor_;
  IC3SmtModelGeneralizer model_generalizer_;
  IC3SmtCubeGeneralizer cube_generalizer_;
  IC3SmtCexHandler cex_handler_;
  IC3SmtCubeBlocker cube_blocker_;
  IC3SmtLiveHandler live_handler_;
  IC3SmtDebugger debugger_;
  IC3Core core_;
};

// Whether every state variable of the model is Boolean.
bool all_boolean_state(const ModelManager* model);

// Sets up the k-liveness record of property index when it is a live one
// (for k-zeno when the model has a time variable), unless an earlier prove
// on the model did.
void setup_live_property(ModelManager* mm, OptionsManager* opts, int index);

}  // namespace zolt::ic3

#endif
