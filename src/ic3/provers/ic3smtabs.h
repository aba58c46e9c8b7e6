#ifndef ZOLT_IC3_IC3SMTABS_H
#define ZOLT_IC3_IC3SMTABS_H

// IC3 with implicit predicate abstraction: IC3 over a growing set of
// predicates, the concrete transition relation loaded over abstract copies
// of the next-state variables that only the predicates tie to the real
// ones; each abstract counterexample is made concrete or refuted by new
// predicates added to the running search.

#include "ic3/provers/ic3sat.h"
#include "ic3/provers/ic3smt.h"
#include "ic3/provers/liveness.h"
#include "ic3/abstraction/smtabsrefiner.h"
#include "ic3/abstraction/smtabstractor.h"

#include <memory>
#include <vector>

namespace zolt::ic3 {

// Whether the states of the trace lie on a path of the model from its
// initial states to a violation of the property.
bool trace_replays(ModelManager* mm, OptionsManager* opts, const CubeList& trace, const Term_* prop);

class IC3SmtAbsLearntInfo : public IC3SatLearntInfo {
 public:
  IC3SmtAbsLearntInfo* clone() const override { return new IC3SmtAbsLearntInfo(*this); }

  std::vector<const Term_*> predicates;
};

class IC3SmtAbsInitializer : public IC3SatInitializer {
 public:
  explicit IC3SmtAbsInitializer(IC3SolverFactory* factory) : IC3SatInitializer(factory, false) {}
  ~IC3SmtAbsInitializer() override;

  // Takes the caller's predicates over for the next init.
  void set_initial_predicates(std::vector<const Term_*>& preds) { initial_preds_.swap(preds); }
  void init(IC3State* s) override;
  void do_initialize() override;
  // Adds the predicates not known yet: a label each (the predicate itself
  // for a Boolean variable) and the tie of its next-state form to its
  // abstract copy under the transition label.
  void add_abstraction_predicates(IC3SatSolver* solver, TheoryLit trans_label, const std::vector<const Term_*>& preds);
  const Term_* to_label(const Term_* p) const;
  // The liveness-to-safety encoding over the liveness predicates and the
  // ranking relations, in the solver and in the refiner's system.
  void encode_l2s();

  unsigned num_predicates() const { return num_predicates_; }
  // The predicates in the order they were added.
  const std::vector<const Term_*>& predicates() const { return pred_list_; }
  SmtAbstractor* abstractor() const { return abstractor_.get(); }
  SmtAbsRefiner* refiner() const { return refiner_.get(); }
  // Takes over a refiner in place of the factory's (after init), for a
  // caller that refines in a way of its own.
  void set_refiner(std::unique_ptr<SmtAbsRefiner> r) { refiner_ = std::move(r); }
  LiveEncoder* live_encoder() const { return live_encoder_.get(); }
  LiveRefiner* live_refiner() const { return live_refiner_.get(); }
  std::vector<RankRel>& rank_rels() { return rank_rels_; }
  hsh::HashSet<const Term_*>& liveness_predicates() { return liveness_preds_; }

 private:
  unsigned num_predicates_ = 0;
  std::unique_ptr<SmtAbstractor> abstractor_;
  std::unique_ptr<SmtAbsRefiner> refiner_;
  hsh::HashSet<const Term_*> pred_set_;
  std::vector<const Term_*> pred_list_;
  std::vector<const Term_*> initial_preds_;
  hsh::HashMap<const Term_*, const Term_*> labels_;
  std::unique_ptr<LiveEncoder> live_encoder_;
  std::unique_ptr<LiveRefiner> live_refiner_;
  std::vector<RankRel> rank_rels_;
  hsh::HashSet<const Term_*> liveness_preds_;
};

class IC3SmtAbsModelExtractor : public IC3ModelExtractor {
 public:
  void set_initializer(IC3SmtAbsInitializer* i) { initializer_ = i; }
  bool operator()(int k, Cube* cube, Cube* inputs) override;

 private:
  IC3SmtAbsInitializer* initializer_ = nullptr;
};

class IC3SmtAbsModelGeneralizer : public IC3SatModelGeneralizer {
 public:
  void operator()(int k, const Cube& state, const Cube& inputs, const Cube* target, Cube* out) override;
};

class IC3SmtAbsCexHandler : public IC3SmtCexHandler {
 public:
  explicit IC3SmtAbsCexHandler(IC3SolverFactory* factory) : IC3SmtCexHandler(factory) {}
  void set_initializer(IC3SmtAbsInitializer* i) { initializer_ = i; }
  bool operator()(ProofObligationQueue& queue) override;
  int operator()(CubeList* trace) override;
  // True when the chain from po is spurious and new predicates were added.
  bool refine_abstraction(const ProofObligation* po);

  unsigned num_refinements() const { return num_refinements_; }
  double refinement_time() const { return refinement_time_; }

 private:
  unsigned num_refinements_ = 0;
  double refinement_time_ = 0;
  IC3SmtAbsInitializer* initializer_ = nullptr;
  CubeList abstract_trace_;
};

// Liveness under implicit abstraction: the SMT handler's k-liveness and
// k-zeno steps over the abstract next-state copies, each new bad condition
// and phase made a predicate, and every constraint given to the refiner's
// concrete system too.
class IC3SmtAbsLiveHandler : public IC3SmtLiveHandler {
 public:
  void set_initializer(IC3SmtAbsInitializer* i) { abs_initializer_ = i; }
  void operator()() override;
  lbool operator()(const ProofObligation* po) override;
  int operator()(CubeList* trace) override;
  const Term_* getnext(const Term_* t) override;
  void add_to_trans(const std::vector<const Term_*>& terms) override;

  void handle_klive();
  void handle_kzeno();

  int num_refinements() const { return num_refinements_; }
  double refinement_time() const { return refinement_time_; }

 protected:
  bool owns_encoder() const override { return false; }

 private:
  // The new predicates into the refiner and the abstraction.
  void add_predicates(const std::vector<const Term_*>& preds);

  int num_refinements_ = 0;
  double refinement_time_ = 0;
  IC3SmtAbsInitializer* abs_initializer_ = nullptr;
};

class IC3SmtAbsDebugger : public IC3Debugger {
 public:
  void set_initializer(IC3SmtAbsInitializer* i) { initializer_ = i; }
  void init(IC3State* s) override;
  IC3SatSolver* new_satsolver() override;
  const Term_* at_time(const Term_* t, int k) override { return unroller_->at_time(t, k); }
  const Term_* get_init() override;
  const Term_* get_trans() override;
  IC3SolverFactory* get_factory() override { return IC3SolverFactory::get("zoltrix"); }

 private:
  IC3SmtAbsInitializer* initializer_ = nullptr;
  std::unique_ptr<Unroller> unroller_;
};

class IC3SmtAbsProgressPrinter : public IC3ProgressPrinter {
 public:
  void set_links(IC3SmtAbsCexHandler* h, IC3SmtAbsInitializer* i) {
    handler_ = h;
    initializer_ = i;
  }
  void operator()(Logger& logger) override;

 private:
  IC3SmtAbsCexHandler* handler_ = nullptr;
  IC3SmtAbsInitializer* initializer_ = nullptr;
};

// The learnt information of the provers over predicates, shared by
// IC3SmtAbs and IC3SmtAbsAxioms: a record of another prover kind is
// ignored; the record given holds the invariant after a proof, else the
// last frame's clauses, and every predicate.
// The search of the provers over predicates on property index: a violation
// of a safety property stands only when its trace, read off a model,
// replays on the concrete model.
lbool ic3smtabs_prove(IC3Core& core, ModelManager* model, OptionsManager* options, int index);
void ic3smtabs_take_learnt_info(Prover::LearntInfo* info, IC3Core& core, IC3SmtAbsInitializer& initializer);
Prover::LearntInfo* ic3smtabs_give_learnt_info(IC3Core& core, const IC3SmtAbsInitializer& initializer);

class IC3SmtAbs : public Prover {
 public:
  IC3SmtAbs(Logger& logger, ModelManager* model, OptionsManager* options);
  ~IC3SmtAbs() override;

  lbool prove(int index) override;
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Trace* out) override { return core_.get_final_invariant(out); }
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core_.set_search_bound_callback(cb); }
  void set_learnt_info(LearntInfo* info) override;
  LearntInfo* get_learnt_info() override;
  bool supports_learnt_info() const override { return true; }

  void get_counterexample_diverging_vars(std::vector<const Term_*>& out) override {
    core_.get_counterexample_diverging_vars(out);
  }

  IC3Core& core() { return core_; }
  IC3SmtAbsInitializer& initializer() { return initializer_; }
  IC3SmtAbsCexHandler& cex_handler() { return cex_handler_; }
  IC3SmtAbsLiveHandler& live_handler() { return live_handler_; }

 private:
  ModelManager* model_;
  OptionsManager* options_;
  IC3SolverFactory* factory_;
  IC3SmtAbsInitializer initializer_;
  IC3SmtAbsModelExtractor extractor_;
  IC3SmtAbsModelGeneralizer model_generalizer_;
  IC3SatCubeGeneralizer cube_generalizer_;
  IC3SmtAbsCexHandler cex_handler_;
  IC3SmtCubeBlocker cube_blocker_;
  IC3SmtAbsLiveHandler live_handler_;
  IC3SmtAbsProgressPrinter progress_printer_;
  IC3SmtAbsDebugger debugger_;
  IC3Core core_;
};

}  // namespace zolt::ic3

#endif
