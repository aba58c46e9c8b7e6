// Parameter synthesis with SMT-based IC3: a counterexample that reaches the
// initial states becomes a bad region of parameter valuations, reported,
// blocked for good in the solver, and IC3 goes on; the valuations never
// blocked are the region handed back when the property is proved.
#ifndef ZOLT_IC3_IC3SMTPARAM_H
#define ZOLT_IC3_IC3SMTPARAM_H

#include <memory>
#include <utility>
#include <vector>

#include "ic3/core/ic3core.h"
#include "ic3/provers/ic3smt.h"
#include "ic3/provers/ic3smtabs.h"
#include "ic3/provers/paramregion.h"
#include "ic3/provers/smtgeneralizer.h"

namespace zolt::ic3 {

// The SMT generaliser of parameter synthesis: every blocked region joins
// the transition relation of its solver, so that its pre-images and
// generalisations respect them.
class SmtParamGeneralizer : public SmtGeneralizer {
 public:
  // No fields of its own: it is deleted as a plain generaliser.
  using SmtGeneralizer::SmtGeneralizer;
  void block_param_region(const Term_* c);
};

class IC3SmtParamCubeGeneralizer : public IC3SmtCubeGeneralizer {
 public:
  explicit IC3SmtParamCubeGeneralizer(bool enabled) : IC3SmtCubeGeneralizer(enabled), enabled_(enabled) {}
  void init(IC3State* s) override;
  // Forwarded to the SMT generaliser when there is one.
  void block_param_region(const Term_* c);

 private:
  bool enabled_;
  SmtParamGeneralizer* param_generalizer_ = nullptr;
};

// The counterexample logic of parameter synthesis, an IC3 module of the
// provers' counterexample handlers.
class ParamCexHandler : public IC3Module {
 public:
  // The region callback answered false.
  class interrupted : public Exception {
   public:
    interrupted() : Exception("") {}
  };

  void init(IC3State* s) override;
  // True when the counterexample of the queue's top obligation stands.
  bool operator()(ProofObligationQueue& queue);
  bool block_bad_parameter_region(const ProofObligation* po);
  bool block_bad_parameter_trace(const ProofObligation* po);
  void do_add_region(const Term_* c);
  void add_pending_blocked_regions();
  const Term_* get_param_region();
  void get_trace(const ProofObligation* po, CubeList* out) const;

  void set_initializer(IC3SmtInitializer* i) { initializer_ = i; }
  void set_cube_generalizer(IC3SmtParamCubeGeneralizer* g) { cube_generalizer_ = g; }
  void set_callback(Prover::ParamRegionCallback* cb) { callback_ = cb; }
  Prover::ParamRegionCallback* callback() const { return callback_; }
  const std::vector<const Term_*>& blocked_regions() const { return blocked_regions_; }
  // Regions an earlier layer blocked, added again once the solver is set up.
  void set_blocked_regions(const std::vector<const Term_*>& r) { blocked_regions_ = r; }

  int num_bad_param_regions = 0;
  int num_bad_param_traces = 0;
  double block_param_region_time = 0;
  double block_param_trace_time = 0;
  double param_region_minimization_time = 0;

 private:
  std::unique_ptr<ParamRegionExtractor> extractor_;
  IC3SmtParamCubeGeneralizer* cube_generalizer_ = nullptr;
  IC3SmtInitializer* initializer_ = nullptr;
  Prover::ParamRegionCallback* callback_ = nullptr;
  std::vector<const Term_*> blocked_regions_;
};

class IC3SmtParamCexHandler : public IC3SmtCexHandler {
 public:
  explicit IC3SmtParamCexHandler(IC3SolverFactory* factory) : IC3SmtCexHandler(factory) {}
  void init(IC3State* s) override;
  using IC3SmtCexHandler::operator();
  bool operator()(ProofObligationQueue& queue) override { return param(queue); }

  const Term_* final_region = nullptr;
  ParamCexHandler param;
};

// The counterexample handler under implicit abstraction: a spurious
// counterexample refines the abstraction first; only a real one turns into
// a blocked region. Parameters must be Boolean.
class IC3SmtAbsParamCexHandler : public IC3SmtAbsCexHandler {
 public:
  explicit IC3SmtAbsParamCexHandler(IC3SolverFactory* factory) : IC3SmtAbsCexHandler(factory) {}
  void init(IC3State* s) override;
  using IC3SmtAbsCexHandler::operator();
  bool operator()(ProofObligationQueue& queue) override;
  void set_abs_initializer(IC3SmtAbsInitializer* i) {
    set_initializer(i);
    abs_initializer_ = i;
  }

  const Term_* final_region = nullptr;
  ParamCexHandler param;

 private:
  IC3SmtAbsInitializer* abs_initializer_ = nullptr;
};

// The progress line's part of parameter synthesis: " [regions/traces<k>]".
template <class Handler>
class IC3SmtParamProgressPrinter : public IC3ProgressPrinter {
 public:
  void set_handler(Handler* h) { handler_ = h; }
  void operator()(Logger& logger) override {
    if (handler_ == nullptr) return;
    logger << " [" << handler_->param.num_bad_param_regions;
    if (state->options->ic3param().param_blk_ptrace) logger << "/" << handler_->param.num_bad_param_traces;
    if (layer >= 0) logger << "<" << layer << ">";
    logger << "]" << flushlog;
  }

  int layer = -1;

 private:
  Handler* handler_ = nullptr;
};

class IC3SmtParamInitializer : public IC3SmtInitializer {
 public:
  explicit IC3SmtParamInitializer(IC3SolverFactory* factory) : IC3SmtInitializer(factory) {}
  void operator()() override;
  void set_cex_handler(IC3SmtParamCexHandler* h) { cex_ = h; }
  // The generaliser whose pre-images must stay within the ranges asserted.
  void set_model_generalizer(IC3SmtModelGeneralizer* g) { model_generalizer_ = g; }

 private:
  IC3SmtParamCexHandler* cex_ = nullptr;
  IC3SmtModelGeneralizer* model_generalizer_ = nullptr;
};

class IC3SmtAbsParamInitializer : public IC3SmtAbsInitializer {
 public:
  explicit IC3SmtAbsParamInitializer(IC3SolverFactory* factory) : IC3SmtAbsInitializer(factory) {}
  void init(IC3State* s) override;
  void operator()() override;
  void set_cex_handler(IC3SmtAbsParamCexHandler* h) { cex_ = h; }

 private:
  IC3SmtAbsParamCexHandler* cex_ = nullptr;
};

// What a finished layer hands to the next one: clauses over the states,
// abstraction predicates and the blocked regions, in the order added.
class IC3SmtParamLearntInfo : public IC3SmtAbsLearntInfo {
 public:
  IC3SmtParamLearntInfo* clone() const override { return new IC3SmtParamLearntInfo(*this); }

  std::vector<const Term_*> blocked_regions;
};

class IC3SmtParam : public Prover {
 public:
  // With `layering` undefined the settings come from the options.
  IC3SmtParam(Logger& logger, ModelManager* model, OptionsManager* options, lbool layering = l_Undef, int layer = -1);
  ~IC3SmtParam() override;

  lbool prove(int index) override;
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Trace* out) override;
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core_.set_search_bound_callback(cb); }
  bool set_param_region_callback(ParamRegionCallback* cb) override;
  bool supports_param_region_callback() const override { return true; }

  // At most `layer` of the parameters false (true for a bound at or above
  // their number); the sorting network of the cardinality manager.
  static const Term_* at_most_false(TermManager* tm, const std::vector<const Term_*>& params, int layer);

  IC3Core& core() { return core_; }
  IC3SmtParamCexHandler& cex_handler() { return cex_handler_; }

  // New records owned by the caller; the prover copies what it is given.
  IC3SmtParamLearntInfo* get_param_learnt_info();
  void set_param_learnt_info(const IC3SmtParamLearntInfo* info);
  // Adds the other prover's counters and timers to this one's.
  void update_stats(const IC3SmtParam& other);

 private:
  Logger* logger_;
  ModelManager* model_;
  OptionsManager* options_;
  IC3SolverFactory* factory_;
  IC3SmtParamInitializer initializer_;
  IC3SmtModelExtractor extractor_;
  IC3SmtModelGeneralizer model_generalizer_;
  IC3SmtParamCubeGeneralizer cube_generalizer_;
  IC3SmtParamCexHandler cex_handler_;
  IC3SmtCubeBlocker cube_blocker_;
  IC3SmtParamProgressPrinter<IC3SmtParamCexHandler> progress_printer_;
  IC3Core core_;
  bool layered_;
  int layer_;
  // What the layers of a layered search counted, summed.
  std::pair<uint64_t, double> cube_generalizer_stats_{0, 0};
  std::pair<uint64_t, double> preimage_stats_{0, 0};

  template <class P>
  friend lbool param_layered_search(P& owner, int index, int bound);
};

// Parameter synthesis with implicit predicate abstraction; Boolean
// parameters only.
class IC3SmtAbsParam : public Prover {
 public:
  IC3SmtAbsParam(Logger& logger, ModelManager* model, OptionsManager* options, lbool layering = l_Undef,
                 int layer = -1);
  ~IC3SmtAbsParam() override;

  lbool prove(int index) override;
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Trace* out) override;
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core_.set_search_bound_callback(cb); }
  bool set_param_region_callback(ParamRegionCallback* cb) override;
  bool supports_param_region_callback() const override { return true; }

  IC3SmtParamLearntInfo* get_param_learnt_info();
  void set_param_learnt_info(const IC3SmtParamLearntInfo* info);
  void update_stats(const IC3SmtAbsParam& other);

 private:
  Logger* logger_;
  ModelManager* model_;
  OptionsManager* options_;
  IC3SolverFactory* factory_;
  IC3SmtAbsParamInitializer initializer_;
  IC3SmtAbsModelExtractor extractor_;
  IC3SmtAbsModelGeneralizer model_generalizer_;
  IC3SatCubeGeneralizer cube_generalizer_;
  IC3SmtAbsParamCexHandler cex_handler_;
  IC3SmtCubeBlocker cube_blocker_;
  IC3SmtAbsLiveHandler live_handler_;
  IC3SmtParamProgressPrinter<IC3SmtAbsParamCexHandler> progress_printer_;
  IC3Core core_;
  bool layered_;
  int layer_;
  unsigned long predicates_ = 0;
  std::pair<unsigned long, double> refinements_{0, 0};

  template <class P>
  friend lbool param_layered_search(P& owner, int index, int bound);
};

}  // namespace zolt::ic3

#endif
