// The prover of IC3 with implicit abstraction and linearisation: the
// initialiser that linearises the model into the working model, the
// counterexample handler that hands what predicate refinement leaves to
// the linearisation refinement and loads its lemmas into the search, and
// the prover's read-outs, with the invariant made concrete again.

#include "ic3/provers/ic3smtabsaxioms.h"

#include "ic3/provers/bmc.h"
#include "ic3/model/cexutils.h"
#include "ic3/provers/ic3sat.h"
#include "ic3/core/ic3util.h"
#include "ic3/core/optionsmanager.h"
#include "smt/terms/termstream.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"

#include <memory>

namespace zolt::ic3 {

namespace {

IC3SolverFactory* factory_of(const OptionsManager& options) {
  IC3SolverFactory* f = IC3SolverFactory::get(options);
  if (f == nullptr) {
    throw Prover::error("unknown ic3 solver: " + options.ic3core().solver, -1);
  }
  return f;
}

const Term_* lit_term(TermManager* tm, TheoryLit l) {
  return tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
}

}  // namespace

// ---------------------------------------------------------------------------
// Initialiser

IC3SmtAbsAxiomsInitializer::IC3SmtAbsAxiomsInitializer(IC3SolverFactory* factory, Logger* logger,
                                                       ModelManager* concrete, ModelManager* working,
                                                       OptionsManager* options)
    : IC3SmtAbsInitializer(factory),
      concrete_model(concrete),
      working_model(working),
      abstractor(logger, concrete, options),
      lin_refiner(logger, &abstractor, working, options) {}

void IC3SmtAbsAxiomsInitializer::init(IC3State* s) {
  OptionsManager* opts = s->options;
  ModelManager* mm = concrete_model;
  Logger& log = *s->logger;
  const std::size_t index = static_cast<std::size_t>(s->prop_idx);
  {
    // Fewer atoms in the property and the initial states give fewer
    // initial predicates; done on the concrete model, so that the working
    // model and the witness builders see the result.
    const IC3SmtAbsOptions& o = opts->varnic();
    const int m = o.max_init_preds;
    const uint64_t limit = m > 0 ? static_cast<uint64_t>(m) : 0;
    uint64_t a_init = 0;
    uint64_t a_prop = 0;
    if (m > 0) {
      a_init = SmtAbsRefiner::count_atoms(mm, mm->init_formula());
      a_prop = SmtAbsRefiner::count_atoms(mm, mm->properties()[index].formula);
    }
    if (o.make_simple_property || (m > 0 && a_init + a_prop > limit)) {
      log("IC3") << loglevel(4) << "converting the property to a single Bool var" << endlog;
      mm->make_simple_property(index);
    }
    if (o.add_initial_reset || (m > 0 && a_init > limit)) {
      log("IC3") << loglevel(4) << "adding initial reset" << endlog;
      mm->add_initial_reset();
    }
  }
  const Term_* prop = mm->properties()[index].formula;
  abstractor.init(prop);
  abstractor.print_ts_stats();
  if (working_model != mm) {
    working_model->init(*abstractor.abstract_ts());
    working_model->set_termination_test(mm->termination_test());
    opts->update_options(working_model->features());
  }
  // The preprocessing is done: the base initialiser must not repeat it on
  // the working model.
  IC3SmtAbsOptions& v = opts->varnic();
  OptionOverride<int> no_max(v.max_init_preds, 0);
  OptionOverride<bool> no_simple(v.make_simple_property, false);
  OptionOverride<bool> no_reset(v.add_initial_reset, false);
  lin_refiner.init();
  // Lemmas of the initial states become constraints of the working model
  // before the base loads it into the solver.
  lin_refiner.refine_initial(abstractor.abstract(mm->term_manager()->make_not(prop)));
  IC3SmtAbsInitializer::init(s);
}

// ---------------------------------------------------------------------------
// Counterexamples

bool IC3SmtAbsAxiomsCexHandler::operator()(ProofObligationQueue& queue) {
  if (!refine_abstraction(queue.top())) {
    return true;
  }
  while (!queue.empty()) {
    queue.pop();
  }
  return false;
}

int IC3SmtAbsAxiomsCexHandler::operator()(CubeList* trace) {
  if (axioms_initializer_->abstractor.nonlinear()) {
    return axioms_initializer_->lin_refiner.get_counterexample_trace(trace);
  }
  return IC3SmtAbsCexHandler::operator()(trace);
}

bool IC3SmtAbsAxiomsCexHandler::refine_abstraction(const ProofObligation* po) {
  if (IC3SmtAbsCexHandler::refine_abstraction(po)) {
    return true;
  }
  ++lin_refine_count_;
  // Also the time of a refinement that an exception ends is counted.
  CpuTimer timer(lin_refine_time_);
  CubeList cex;
  for (const ProofObligation* p = po; p != nullptr; p = p->next) {
    cex.push_back(*p->cube);
  }
  if (!axioms_initializer_->lin_refiner.refine(cex)) {
    return false;
  }
  add_lemmas();
  return true;
}

void IC3SmtAbsAxiomsCexHandler::add_lemmas() {
  IC3SmtAbsAxiomsInitializer& init = *axioms_initializer_;
  ModelManager* wm = init.working_model;
  TermManager* tm = wm->term_manager();
  IC3SatSolver* solver = state->solver.get();
  Logger& log = *state->logger;
  // The lemmas must outlive the temporary group of a blocking run; the
  // group is open again however this ends.
  struct Reopen {
    IC3State* s;
    bool was_open;
    ~Reopen() {
      if (was_open) {
        s->solver->begin_temp_clauses();
      }
    }
  } reopen{state, state->temp_open};
  if (reopen.was_open) {
    solver->end_temp_clauses();
  }
  const std::vector<const Term_*>& init_lemmas = init.lin_refiner.get_init_lemmas();
  const std::vector<const Term_*>& trans_lemmas = init.lin_refiner.get_trans_lemmas();
  for (const Term_* l : init_lemmas) {
    solver->add_formula(l, state->init_label);
    log("IC3") << loglevel(4) << "adding init lemma: " << outterm(tm, l) << endlog;
  }
  for (const Term_* l : trans_lemmas) {
    solver->add_formula(init.IC3SmtAbsInitializer::abstractor()->abstract(l), state->trans_label);
    log("IC3") << loglevel(4) << "adding trans lemma: " << outterm(tm, l) << endlog;
  }
  hsh::HashSet<const Term_*> atoms;
  PredExtractor extract(tm, &atoms, state->options->varnic().abstract_bool_vars);
  std::vector<bool> marks;
  TermVisitor<PredExtractor> walk(&extract, true, &marks);
  for (const Term_* l : init_lemmas) {
    walk.visit(l, false);
  }
  std::vector<const Term_*> preds;
  for (const Term_* a : atoms) {
    if (wm->is_state_predicate(a, false)) {
      preds.push_back(a);
    }
  }
  // The set's order depends on the hash; the term order does not.
  std::sort(preds.begin(), preds.end(), term_lt);
  log("IC3") << loglevel(3) << "...... [+" << init_lemmas.size() << "|+" << trans_lemmas.size() << "]"
             << " {+" << preds.size() << "}" << endlog;
  init.add_abstraction_predicates(solver, state->trans_label, preds);
  SmtAbsRefiner* r = init.refiner();
  r->add_predicates(preds);
  r->set_init(wm->init_formula());
  r->set_trans(wm->trans_formula());
}

// ---------------------------------------------------------------------------
// Liveness

template <class F>
auto IC3SmtAbsAxiomsLiveHandler::step(F&& f) {
  // Products and transcendental functions go by k-liveness whatever the
  // option says; the option is as it was after the step.
  const bool nonlinear = (concrete_->features() & (ModelManager::FEAT_NA | ModelManager::FEAT_TRAN)) != 0;
  LivenessOptions& live = state->options->live();
  OptionOverride<int> mode(live.mode, nonlinear ? 2 : live.mode);
  struct Copy {
    IC3SmtAbsAxiomsLiveHandler* h;
    ~Copy() { h->copy_klive_entries(); }
  } copy{this};
  return f();
}

void IC3SmtAbsAxiomsLiveHandler::copy_klive_entries() {
  const std::size_t index = static_cast<std::size_t>(state->prop_idx);
  if (index >= state->model->properties().size() || index >= concrete_->properties().size()) {
    return;
  }
  const Property& from = state->model->properties()[index];
  Property& to = concrete_->properties()[index];
  to.klive_counter = from.klive_counter;
  to.klive_time = from.klive_time;
}

void IC3SmtAbsAxiomsLiveHandler::init(IC3State* s) {
  state = s;
  step([&] { IC3SmtAbsLiveHandler::init(s); });
  if (bmc_ != nullptr && concrete_ != nullptr && concrete_ != s->model) {
    // A lasso of the linearised model is no lasso of the model: the
    // functions it abstracts are free there. The bounded search looks at
    // the model itself.
    OptionOverride<bool> plain(s->options->bmc().use_kliveness, false);
    bmc_ = std::make_unique<BmcProver>(*s->logger, concrete_, s->options);
    bmc_->initialize(s->prop_idx);
  }
}

void IC3SmtAbsAxiomsLiveHandler::operator()() {
  step([&] { IC3SmtAbsLiveHandler::operator()(); });
}

lbool IC3SmtAbsAxiomsLiveHandler::operator()(const ProofObligation* po) {
  return step([&] { return IC3SmtAbsLiveHandler::operator()(po); });
}

int IC3SmtAbsAxiomsLiveHandler::operator()(CubeList* trace) {
  return step([&] { return IC3SmtAbsLiveHandler::operator()(trace); });
}

// ---------------------------------------------------------------------------
// The prover

IC3SmtAbsAxioms::IC3SmtAbsAxioms(Logger& logger, ModelManager* model, OptionsManager* options)
    : model_(model),
      options_(options),
      working_(model->term_manager()),
      work_((model->features() & (ModelManager::FEAT_NA | ModelManager::FEAT_TRAN)) != 0 ? &working_ : model),
      factory_(factory_of(*options)),
      initializer_(factory_, &logger, model, work_, options),
      cex_handler_(factory_of(*options)),
      cube_blocker_(options->ic3smt().cube_semsub),
      core_(&logger, work_, options, &initializer_, &extractor_, &model_generalizer_, &cube_generalizer_, &cex_handler_,
            &cube_blocker_, &live_handler_, nullptr, &progress_printer_, &debugger_) {
  live_handler_.set_links(&cex_handler_, nullptr, nullptr, nullptr);
  live_handler_.set_initializer(&initializer_);
  live_handler_.set_models(model);
  extractor_.set_initializer(&initializer_);
  cex_handler_.set_initializer(&initializer_);
  progress_printer_.set_links(&cex_handler_, &initializer_);
  debugger_.set_initializer(&initializer_);
}

IC3SmtAbsAxioms::~IC3SmtAbsAxioms() = default;

lbool IC3SmtAbsAxioms::prove(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= model_->properties().size()) {
    throw Prover::error("no property of index " + std::to_string(index), -1);
  }
  lbool res = l_Undef;
  if ((model_->features() & ModelManager::FEAT_TRAN) == 0) {
    res = ic3smtabs_prove(core_, model_, options_, index);
  } else {
    // The solver decides no path with transcendental values (exp(1) is no
    // rational): the trace is replayed with enclosures instead.
    res = core_.prove(index);
    // Read after the run: its preprocessing may change the property.
    const Property& prop = model_->properties()[static_cast<std::size_t>(index)];
    CubeList trace;
    if (res == l_False && prop.kind != Property::KIND_LIVE &&
        (core_.get_counterexample_trace(&trace) != -1 || !transcendental_trace_replays(model_, trace, prop.formula))) {
      throw Prover::error("counterexample trace does not replay", -1);
    }
  }
  const Property& prop = model_->properties()[static_cast<std::size_t>(index)];
  if (res == l_False && work_ != model_ && prop.kind == Property::KIND_LIVE) {
    // The lasso search runs on the model itself; a verdict stands only on
    // a lasso that replays there, every state variable back at the loop
    // state but those that the search lets grow along the loop (time, the
    // counters of k-liveness, the diverging variables of the lasso). A
    // proof holds, since the linearised model has every behaviour of the
    // model.
    CubeList trace;
    const int loop = core_.get_counterexample_trace(&trace);
    hsh::HashSet<const Term_*> growing;
    if (model_->kzeno_time_var() != nullptr) growing.insert(model_->kzeno_time_var());
    for (std::size_t i = 0; i < model_->properties().size(); ++i) {
      if (model_->properties()[i].kind != Property::KIND_LIVE) continue;
      const ModelManager::KLiveData rec = model_->get_klive_data(i);
      for (const Term_* e : {rec.counter, rec.time_copy, rec.bound_var, rec.bound}) {
        if (e != nullptr) growing.insert(e);
      }
    }
    std::vector<const Term_*> diverging;
    core_.get_counterexample_diverging_vars(diverging);
    for (const Term_* v : diverging) growing.insert(v);
    std::vector<const Term_*> recurring;
    for (const Term_* v : model_->statevars()) {
      if (growing.count(v) == 0) recurring.push_back(v);
    }
    bool replays = false;
    try {
      replays = loop >= 0 && lasso_replays(model_, options_, trace, loop, prop.formula, recurring);
    } catch (const Exception&) {
      // A solver that cannot decide the lasso confirms nothing.
    }
    if (!replays) {
      throw Prover::error("a violation of a live property over a linearised model is not confirmed", -1);
    }
  }
  return res;
}

int IC3SmtAbsAxioms::get_counterexample_trace(Trace* out) {
  out->clear();
  return core_.get_counterexample_trace(out);
}

bool IC3SmtAbsAxioms::get_final_invariant(Trace* out) {
  if (!core_.get_final_invariant(out)) {
    return false;
  }
  TermManager* tm = model_->term_manager();
  for (Cube& clause : *out) {
    for (TheoryLit& l : clause) {
      l = term_lit(tm, initializer_.abstractor.to_model(lit_term(tm, l)));
    }
  }
  return true;
}

Prover::Stats IC3SmtAbsAxioms::get_stats() {
  Stats out = core_.get_stats();
  add_stat(out, "num_predicates", initializer_.num_predicates());
  add_stat(out, "num_refinements", cex_handler_.num_refinements());
  add_stat(out, "refinement_time", cex_handler_.refinement_time());
  add_stat(out, "num_lin_refinements", cex_handler_.lin_refine_count());
  add_stat(out, "lin_refinement_time", cex_handler_.lin_refine_time());
  const int index = core_.get_state().prop_idx;
  if (initializer_.live_encoder() != nullptr) {
    add_stat(out, "num_liveness_predicates", static_cast<uint64_t>(initializer_.liveness_predicates().size()));
    add_stat(out, "num_liveness_rankrels", static_cast<uint64_t>(initializer_.rank_rels().size()));
  }
  if (index >= 0 && model_->properties()[static_cast<std::size_t>(index)].kind == Property::KIND_LIVE) {
    add_stat(out, "num_liveness_refinements", live_handler_.num_refinements());
    add_stat(out, "liveness_refinement_time", live_handler_.refinement_time());
    if (options_->live().mode == 2) {
      add_stat(out, "liveness_klive_reached_k", live_handler_.reported_k());
    }
  }
  return out;
}

void IC3SmtAbsAxioms::set_learnt_info(LearntInfo* info) { ic3smtabs_take_learnt_info(info, core_, initializer_); }

// Over the abstract vocabulary: the next prover of this kind works on the
// same linearised model.
Prover::LearntInfo* IC3SmtAbsAxioms::get_learnt_info() { return ic3smtabs_give_learnt_info(core_, initializer_); }

}  // namespace zolt::ic3
