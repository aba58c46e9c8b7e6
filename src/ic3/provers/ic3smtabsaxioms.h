#ifndef ZOLT_IC3_IC3SMTABSAXIOMS_H
#define ZOLT_IC3_IC3SMTABSAXIOMS_H

// IC3 with implicit predicate abstraction over a linearised copy of the
// model: the engine's prover for every model that is not purely Boolean.
// An abstract counterexample that predicate refinement cannot remove goes
// to the linearisation refinement, which confirms it or adds lemmas to
// the working model and to the running search.

#include "ic3/provers/ic3smtabs.h"
#include "ic3/linearization/linearization.h"
#include "ic3/model/modelmanager.h"

#include <cstdint>

namespace zolt::ic3 {

class IC3SmtAbsAxiomsInitializer : public IC3SmtAbsInitializer {
 public:
  IC3SmtAbsAxiomsInitializer(IC3SolverFactory* factory, Logger* logger, ModelManager* concrete, ModelManager* working,
                             OptionsManager* options);
  void init(IC3State* s) override;

  ModelManager* concrete_model;
  ModelManager* working_model;
  LinearizationAbstractor abstractor;
  LinearizationRefiner lin_refiner;
};

class IC3SmtAbsAxiomsCexHandler : public IC3SmtAbsCexHandler {
 public:
  explicit IC3SmtAbsAxiomsCexHandler(IC3SolverFactory* factory) : IC3SmtAbsCexHandler(factory) {}
  void set_initializer(IC3SmtAbsAxiomsInitializer* i) {
    IC3SmtAbsCexHandler::set_initializer(i);
    axioms_initializer_ = i;
  }
  bool operator()(ProofObligationQueue& queue) override;
  int operator()(CubeList* trace) override;
  // Predicate refinement first, the linearisation after it; true when the
  // counterexample was spurious and the search may go on.
  bool refine_abstraction(const ProofObligation* po);

  uint32_t lin_refine_count() const { return lin_refine_count_; }
  double lin_refine_time() const { return lin_refine_time_; }

 private:
  void add_lemmas();

  uint32_t lin_refine_count_ = 0;
  double lin_refine_time_ = 0;
  IC3SmtAbsAxiomsInitializer* axioms_initializer_ = nullptr;
};

// Liveness of implicit abstraction on the working model, in k-liveness
// for a model with non-linear features; the k-liveness entries of the
// property are copied to the concrete model after every step, where the
// engine reads them.
class IC3SmtAbsAxiomsLiveHandler : public IC3SmtAbsLiveHandler {
 public:
  void set_models(ModelManager* concrete) { concrete_ = concrete; }
  void init(IC3State* s) override;
  void operator()() override;
  lbool operator()(const ProofObligation* po) override;
  int operator()(CubeList* trace) override;

 private:
  // Runs a step of the base handler under the option the model needs.
  template <class F>
  auto step(F&& f);
  void copy_klive_entries();

  ModelManager* concrete_ = nullptr;
};

class IC3SmtAbsAxioms : public Prover {
 public:
  IC3SmtAbsAxioms(Logger& logger, ModelManager* model, OptionsManager* options);
  ~IC3SmtAbsAxioms() override;

  lbool prove(int index) override;
  void get_counterexample_diverging_vars(std::vector<const Term_*>& out) override {
    core_.get_counterexample_diverging_vars(out);
  }
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Trace* out) override;
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core_.set_search_bound_callback(cb); }
  void set_learnt_info(LearntInfo* info) override;
  LearntInfo* get_learnt_info() override;
  bool supports_learnt_info() const override { return true; }

  IC3Core& core() { return core_; }
  ModelManager& working_model() { return *work_; }
  IC3SmtAbsAxiomsInitializer& initializer() { return initializer_; }
  IC3SmtAbsAxiomsCexHandler& cex_handler() { return cex_handler_; }

 private:
  ModelManager* model_;
  OptionsManager* options_;
  ModelManager working_;
  // The model IC3 runs on: a linear model is its own linearisation, and
  // the search runs on it directly, so that what liveness adds to it (the
  // k-liveness counter and its initial value) is part of the caller's
  // model and of its witnesses.
  ModelManager* work_;
  IC3SolverFactory* factory_;
  IC3SmtAbsAxiomsInitializer initializer_;
  IC3SmtAbsModelExtractor extractor_;
  IC3SmtAbsModelGeneralizer model_generalizer_;
  IC3SatCubeGeneralizer cube_generalizer_;
  IC3SmtAbsAxiomsCexHandler cex_handler_;
  IC3SmtCubeBlocker cube_blocker_;
  IC3SmtAbsAxiomsLiveHandler live_handler_;
  IC3SmtAbsProgressPrinter progress_printer_;
  IC3SmtAbsDebugger debugger_;
  IC3Core core_;
};

}  // namespace zolt::ic3

#endif
