// Parameter synthesis over SMT IC3: bad regions blocked at counterexamples
// and the concrete prover's single run, with the at-most constraint of
// monotonic parameters.
#include "ic3/provers/ic3smtparam.h"

#include <ctime>

#include "smt/api/environment.h"
#include "smt/preprocessing/preppbitesum.h"
#include "smt/terms/termvisitor.h"

namespace zolt::ic3 {

namespace {

// Adds the CPU seconds of its scope to a counter, on every exit.
class ScopeTimer {
 public:
  explicit ScopeTimer(double* c) : counter(c), start(std::clock()) {}
  ~ScopeTimer() { *counter += double(std::clock() - start) / CLOCKS_PER_SEC; }
  ScopeTimer(const ScopeTimer&) = delete;
  ScopeTimer& operator=(const ScopeTimer&) = delete;

 private:
  double* counter;
  std::clock_t start;
};

// The bounds of the integer if-then-else constants of a model with real
// variables. Without reals every variable of an equality that ties such
// constants is an integer, and the integer steps settle it exactly (a
// fractional sum of integers is refuted at once); there the bounds only
// cost time (a sixth more on the benchmark's integer family).
std::vector<const Term_*> mixed_integer_ite_bounds(ModelManager* mm) {
  std::vector<const Term_*> out;
  if ((mm->features() & ModelManager::FEAT_REAL) == 0) return out;
  const Symbol* int_leq = mm->term_manager()->get_int_leq_symbol();
  for (const Term_* b : mm->ite_bounds()) {
    if (b->get_symbol() == int_leq) out.push_back(b);
  }
  return out;
}

IC3SolverFactory* param_factory(const OptionsManager& options) {
  IC3SolverFactory* f = IC3SolverFactory::get(options);
  if (f == nullptr) throw Prover::error("unknown ic3 solver: " + options.ic3core().solver, -1);
  return f;
}

}  // namespace

void ParamCexHandler::init(IC3State* s) {
  IC3Module::init(s);
  extractor_ = std::make_unique<ParamRegionExtractor>(s->model, s->options);
  extractor_->initialize(s->model->properties()[std::size_t(s->prop_idx)].formula, s->model->params());
}

bool ParamCexHandler::operator()(ProofObligationQueue& queue) {
  ProofObligation* po = queue.top();
  if (!block_bad_parameter_region(po)) return true;
  const IC3SmtParamOptions& o = state->options->ic3param();
  if (o.param_blk_ptrace && num_bad_param_regions > int(state->frames.size()) - 1) block_bad_parameter_trace(po);
  if (o.param_blk_preg_qflush) {
    queue.clear();
  } else {
    queue.pop();
  }
  return false;
}

void ParamCexHandler::get_trace(const ProofObligation* po, CubeList* out) const {
  for (const ProofObligation* p = po; p != nullptr; p = p->next) out->push_back(*p->cube);
}

bool ParamCexHandler::block_bad_parameter_region(const ProofObligation* po) {
  ScopeTimer timer(&block_param_region_time);
  ++num_bad_param_regions;
  CubeList trace;
  get_trace(po, &trace);
  TermManager* tm = state->model->term_manager();
  const Term_* c = extractor_->extract_region(trace, true);
  // Every valuation still allowed is bad: the counterexample stands.
  if (c == tm->get_false_term()) return false;
  if (callback_ != nullptr && !(*callback_)(tm->make_not(c))) throw interrupted();
  (*state->logger)("IC3") << loglevel(3) << "blocked bad region: " << c->to_str() << endlog;
  do_add_region(c);
  blocked_regions_.push_back(c);
  // Whether an initial state is left under every blocked region.
  state->assumptions.clear();
  state->assumptions.push_back(tlit_neg(state->bad_label));
  state->assumptions.push_back(tlit_neg(state->trans_label));
  for (const TheoryLit l : state->frame_labels) state->assumptions.push_back(tlit_neg(l));
  state->assumptions.push_back(state->init_label);
  return state->solve(state->assumptions, false);
}

bool ParamCexHandler::block_bad_parameter_trace(const ProofObligation* po) {
  ScopeTimer timer(&block_param_trace_time);
  ++num_bad_param_traces;
  CubeList trace;
  get_trace(po, &trace);
  const Term_* c = extractor_->extract_region(trace, false);
  // Nothing derived: the region of the same counterexample is blocked
  // already.
  if (c == nullptr) return true;
  do_add_region(c);
  blocked_regions_.push_back(c);
  return true;
}

void ParamCexHandler::do_add_region(const Term_* c) {
  TermManager* tm = state->model->term_manager();
  if (c == tm->get_true_term()) return;
  state->solver->begin_perm_clauses();
  state->solver->add_formula(c, tlit_Undef);
  state->solver->end_perm_clauses();
  if (initializer_ != nullptr) {
    hsh::HashSet<const Term_*> atoms;
    PredExtractor extract(tm, &atoms, true);
    TermVisitor<PredExtractor> walk(&extract, true);
    walk.visit(c, false);
    initializer_->add_atoms(atoms);
  }
  if (cube_generalizer_ != nullptr) cube_generalizer_->block_param_region(c);
}

void ParamCexHandler::add_pending_blocked_regions() {
  for (const Term_* c : blocked_regions_) do_add_region(c);
}

const Term_* ParamCexHandler::get_param_region() {
  ScopeTimer timer(&param_region_minimization_time);
  return extractor_->get_region(false);
}

void IC3SmtParamCexHandler::init(IC3State* s) {
  IC3SmtCexHandler::init(s);
  param.init(s);
}

void SmtParamGeneralizer::block_param_region(const Term_* c) {
  add_constraints(environment()->get_term_manager()->get_true_term(), c);
}

void IC3SmtParamCubeGeneralizer::init(IC3State* s) {
  IC3SmtCubeGeneralizer::init(s);
  param_generalizer_ = nullptr;
  if (!enabled_) return;
  auto g = std::make_unique<SmtParamGeneralizer>(s->model, s->options);
  // The ranges of the integer if-then-else constants in the primed cube,
  // which the relation defines for its current state only (see
  // IC3SmtParamInitializer); the current state has the definitions.
  ModelManager* mm = s->model;
  for (const Term_* b : mixed_integer_ite_bounds(mm)) g->block_param_region(mm->next(b));
  param_generalizer_ = g.get();
  set_generalizer(std::move(g));
}

void IC3SmtParamCubeGeneralizer::block_param_region(const Term_* c) {
  if (param_generalizer_ != nullptr) param_generalizer_->block_param_region(c);
}

void IC3SmtAbsParamCexHandler::init(IC3State* s) {
  IC3SmtAbsCexHandler::init(s);
  TermManager* tm = s->model->term_manager();
  for (const Term_* p : s->model->params()) {
    if (p->get_symbol()->get_output_type() != tm->get_bool_type()) {
      throw Exception("Only Boolean parameters allowed with implicit abstraction");
    }
  }
  param.init(s);
  // Abstracted Boolean variables reach the cubes only as predicates: the
  // parameters must be among them for the regions to be read off.
  if (s->options->varnic().abstract_bool_vars && abs_initializer_ != nullptr) {
    abs_initializer_->refiner()->add_initial_predicates(s->model->params());
  }
}

bool IC3SmtAbsParamCexHandler::operator()(ProofObligationQueue& queue) {
  // A spurious counterexample refines the abstraction and is gone.
  if (!IC3SmtAbsCexHandler::operator()(queue)) return false;
  return param(queue);
}

void IC3SmtAbsParamInitializer::init(IC3State* s) {
  // The parameters must stay as they are in the initial formula and the
  // property: no reset variable, no property variable, every initial
  // predicate kept.
  IC3SmtAbsOptions& o = s->options->varnic();
  o.max_init_preds = 0;
  o.add_initial_reset = false;
  o.make_simple_property = false;
  IC3SmtAbsInitializer::init(s);
}

void IC3SmtAbsParamInitializer::operator()() {
  IC3SatInitializer::operator()();
  if (state->options->ic3param().param_monotonic) {
    for (const Term_* p : state->model->params()) state->solver->add_preferred_for_branching(mk_tlit(p));
  }
  if (cex_ != nullptr) cex_->param.add_pending_blocked_regions();
}

void IC3SmtParamInitializer::operator()() {
  IC3SmtInitializer::operator()();
  // The constants of if-then-else terms are defined in the transition
  // relation for its current state only: elsewhere (the next state of a
  // step, any state of a query with the relation switched off) an integer
  // one is unbounded, and on atoms that mix it with reals the integer
  // search can run away on it. The range of its branches holds in every
  // state a path reaches, and bounds it for good in both states of a step.
  // Only the range: a definition would let the generalisations replace a
  // parameter's literal by the constant's, which the region is not read
  // from.
  ModelManager* mm = state->model;
  const std::vector<const Term_*> bounds = mixed_integer_ite_bounds(mm);
  if (!bounds.empty()) {
    state->solver->begin_perm_clauses();
    for (const Term_* b : bounds) {
      state->solver->add_formula(b, tlit_Undef);
      state->solver->add_formula(mm->next(b), tlit_Undef);
    }
    state->solver->end_perm_clauses();
    // Every answer of this solver leans on the ranges: a bad cube is bad,
    // and a cube blocked, only where they hold. The pre-image projects in
    // a solver of its own, where a next-state constant would be free: a
    // predecessor could then reach a cube only outside the ranges, where
    // it is not bad, and a chain of such steps end in an initial state
    // that frame 1 blocks. The pre-image holds the next state's ranges.
    if (model_generalizer_ != nullptr) {
      std::vector<const Term_*> next;
      for (const Term_* b : bounds) next.push_back(mm->next(b));
      model_generalizer_->set_next_constraints(std::move(next));
    }
  }
  if (state->options->ic3param().param_monotonic) {
    for (const Term_* p : state->model->params()) state->solver->add_preferred_for_branching(mk_tlit(p));
  }
  if (cex_ != nullptr) cex_->param.add_pending_blocked_regions();
}

namespace {

// The layering settings: from the options when `layering` is undefined.
void layer_settings(const OptionsManager& o, lbool layering, int layer, bool* layered, int* bound) {
  if (layering == l_Undef) {
    *layered = o.ic3param().param_monotonic_layering && o.ic3param().param_monotonic;
    *bound = o.ic3param().param_monotonic_atmost;
  } else {
    *layered = layering == l_True;
    *bound = layer;
  }
}

void check_index(const ModelManager* model, int index) {
  if (index < 0 || std::size_t(index) >= model->properties().size()) {
    throw Prover::error("no property of index " + std::to_string(index), -1);
  }
}

// One IC3 run; under an at-most bound of monotonic parameters the property
// is relaxed outside the bound. The property's own formula comes back on
// every exit, an interruption by the region callback included.
lbool param_single_run(IC3Core& core, ModelManager* model, OptionsManager* options, int layer, int index) {
  Property& prop = model->properties()[std::size_t(index)];
  struct Restore {
    Property& p;
    const Term_* f;
    ~Restore() { p.formula = f; }
  } restore{prop, prop.formula};
  TermManager* tm = model->term_manager();
  if (options->ic3param().param_monotonic && layer >= 0) {
    const Term_* c = IC3SmtParam::at_most_false(tm, model->params(), layer);
    prop.formula = tm->make_or(tm->make_not(c), prop.formula);
  }
  return core.prove(index);
}

// The final region as one clause of one literal; under an at-most bound
// the search never looked at the valuations with more parameters false,
// so the region holds within the bound only.
bool param_final_invariant(ModelManager* model, OptionsManager* options, int layer, const Term_* final_region,
                           ParamCexHandler& handler, Prover::Trace* out) {
  const Term_* region = final_region != nullptr ? final_region : handler.get_param_region();
  if (region == nullptr) return false;
  if (options->ic3param().param_monotonic && layer >= 0) {
    TermManager* tm = model->term_manager();
    region = tm->make_and(region, IC3SmtParam::at_most_false(tm, model->params(), layer));
  }
  out->clear();
  out->push_back({mk_tlit(region)});
  return true;
}

void param_stats(Prover::Stats& out, const ParamCexHandler& h) {
  add_stat(out, "num_bad_param_regions", h.num_bad_param_regions);
  add_stat(out, "num_bad_param_traces", h.num_bad_param_traces);
  add_stat(out, "block_param_region_time", h.block_param_region_time);
  add_stat(out, "block_param_trace_time", h.block_param_trace_time);
  add_stat(out, "param_region_minimization_time", h.param_region_minimization_time);
}

void param_update_stats(ParamCexHandler& h, const ParamCexHandler& o) {
  h.num_bad_param_regions += o.num_bad_param_regions;
  h.num_bad_param_traces += o.num_bad_param_traces;
  h.block_param_region_time += o.block_param_region_time;
  h.block_param_trace_time += o.block_param_trace_time;
  h.param_region_minimization_time += o.param_region_minimization_time;
}

// The learnt record of a finished run: the invariant, or the clauses of
// the last frame when there is none; the blocked regions.
IC3SmtParamLearntInfo* param_learnt_info(IC3Core& core, const ParamCexHandler& h) {
  auto* info = new IC3SmtParamLearntInfo();
  if (!core.get_final_invariant(&info->clauses)) {
    info->clauses.clear();
    const std::size_t frames = core.get_state().frames.size();
    core.get_all_clauses(&info->clauses, frames > 0 ? frames - 1 : 0);
  }
  info->blocked_regions = h.blocked_regions();
  return info;
}

}  // namespace

// The layered search up to bound `bound` (negative: no bound): one run per
// number k of parameters allowed false, each started from what the one
// before learnt; the region found goes to the owner's handler.
template <class P>
lbool param_layered_search(P& owner, int index, int bound) {
  TermManager* tm = owner.model_->term_manager();
  Prover::ParamRegionCallback* cb = owner.cex_handler_.param.callback();
  int k = bound > 0 ? 1 : 0;
  std::unique_ptr<IC3SmtParamLearntInfo> record;
  for (;;) {
    P layer(*owner.logger_, owner.model_, owner.options_, l_False, k);
    if (cb != nullptr) layer.set_param_region_callback(cb);
    if (record) {
      layer.set_param_learnt_info(record.get());
      record.reset();
    }
    const lbool r = layer.prove(index);
    owner.update_stats(layer);
    if (r != l_True) return r;
    record.reset(layer.get_param_learnt_info());
    if (cb != nullptr && !(*cb)(k)) return l_Undef;
    if (k == bound) break;
    // Another layer is needed while some state the clauses allow violates
    // the property under the regions blocked so far.
    std::unique_ptr<IC3SatSolver> s(owner.factory_->new_satsolver(owner.model_, owner.options_, false, false));
    for (const Cube& c : record->clauses) {
      const Term_* d = tm->get_false_term();
      for (const TheoryLit l : c) d = tm->make_or(d, tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l));
      s->add_formula(d, tlit_Undef);
    }
    for (const Term_* b : record->blocked_regions) s->add_formula(b, tlit_Undef);
    s->add_formula(tm->make_not(owner.model_->properties()[std::size_t(index)].formula), tlit_Undef);
    if (!s->solve({})) break;
    ++k;
  }
  const Term_* region = tm->get_true_term();
  for (const Term_* b : record->blocked_regions) region = tm->make_and(region, b);
  owner.cex_handler_.final_region = region;
  return l_True;
}

IC3SmtParam::IC3SmtParam(Logger& logger, ModelManager* model, OptionsManager* options, lbool layering, int layer)
    : logger_(&logger),
      model_(model),
      options_(options),
      factory_(param_factory(*options)),
      initializer_(factory_),
      cube_generalizer_(options->ic3smt().cubegen_use_itp),
      cex_handler_(factory_),
      cube_blocker_(options->ic3smt().cube_semsub),
      core_(&logger, model, options, &initializer_, &extractor_, &model_generalizer_, &cube_generalizer_, &cex_handler_,
            &cube_blocker_, nullptr, nullptr, &progress_printer_, nullptr) {
  layer_settings(*options, layering, layer, &layered_, &layer_);
  extractor_.set_initializer(&initializer_);
  model_generalizer_.set_initializer(&initializer_);
  initializer_.set_model_generalizer(&model_generalizer_);
  cube_generalizer_.set_initializer(&initializer_);
  cex_handler_.param.set_initializer(&initializer_);
  cex_handler_.param.set_cube_generalizer(&cube_generalizer_);
  initializer_.set_cex_handler(&cex_handler_);
  progress_printer_.set_handler(&cex_handler_);
  progress_printer_.layer = layer_;
}

IC3SmtParam::~IC3SmtParam() = default;

const Term_* IC3SmtParam::at_most_false(TermManager* tm, const std::vector<const Term_*>& params, int layer) {
  const std::size_t n = params.size();
  if (layer == 0) {
    const Term_* all = tm->get_true_term();
    for (const Term_* p : params) all = tm->make_and(all, p);
    return all;
  }
  if (std::size_t(layer) >= n) return tm->get_true_term();
  std::vector<const Term_*> negated;
  for (const Term_* p : params) negated.push_back(tm->make_not(p));
  // Output j of the sorted list holds when at least j + 1 inputs do.
  CardManager card;
  std::vector<const Term_*> sorted;
  card.make_sorting(tm, negated, sorted);
  return tm->make_not(sorted[std::size_t(layer)]);
}

lbool IC3SmtParam::prove(int index) {
  check_index(model_, index);
  if (layered_) {
    try {
      return param_layered_search(*this, index, layer_);
    } catch (const ParamCexHandler::interrupted&) {
      return l_Undef;
    }
  }
  return param_single_run(core_, model_, options_, layer_, index);
}

IC3SmtParamLearntInfo* IC3SmtParam::get_param_learnt_info() { return param_learnt_info(core_, cex_handler_.param); }

void IC3SmtParam::set_param_learnt_info(const IC3SmtParamLearntInfo* info) {
  CubeList clauses = info->clauses;
  core_.set_initial_clauses(&clauses);
  cex_handler_.param.set_blocked_regions(info->blocked_regions);
}

void IC3SmtParam::update_stats(const IC3SmtParam& other) {
  core_.get_state().update_stats(&other.core_.get_state());
  cube_generalizer_stats_.first += other.cube_generalizer_.num_generalizations();
  cube_generalizer_stats_.second += other.cube_generalizer_.generalization_time();
  preimage_stats_.first += other.model_generalizer_.num_preimages();
  preimage_stats_.second += other.model_generalizer_.preimage_time();
  param_update_stats(cex_handler_.param, other.cex_handler_.param);
}

int IC3SmtParam::get_counterexample_trace(Trace* out) {
  if (layered_) return -2;
  return core_.get_counterexample_trace(out);
}

bool IC3SmtParam::get_final_invariant(Trace* out) {
  return param_final_invariant(model_, options_, layer_, cex_handler_.final_region, cex_handler_.param, out);
}

bool IC3SmtParam::set_param_region_callback(ParamRegionCallback* cb) {
  cex_handler_.param.set_callback(cb);
  return true;
}

Prover::Stats IC3SmtParam::get_stats() {
  Stats out = core_.get_stats();
  add_stat(out, "num_smt_generalizations",
           static_cast<unsigned long>(cube_generalizer_.num_generalizations() + cube_generalizer_stats_.first));
  add_stat(out, "smt_generalization_time", cube_generalizer_.generalization_time() + cube_generalizer_stats_.second);
  add_stat(out, "num_smt_preimages",
           static_cast<unsigned long>(model_generalizer_.num_preimages() + preimage_stats_.first));
  add_stat(out, "smt_preimage_time", model_generalizer_.preimage_time() + preimage_stats_.second);
  param_stats(out, cex_handler_.param);
  return out;
}

IC3SmtAbsParam::IC3SmtAbsParam(Logger& logger, ModelManager* model, OptionsManager* options, lbool layering, int layer)
    : logger_(&logger),
      model_(model),
      options_(options),
      factory_(param_factory(*options)),
      initializer_(factory_),
      cex_handler_(factory_),
      cube_blocker_(options->ic3smt().cube_semsub),
      core_(&logger, model, options, &initializer_, &extractor_, &model_generalizer_, &cube_generalizer_, &cex_handler_,
            &cube_blocker_, &live_handler_, nullptr, &progress_printer_, nullptr) {
  layer_settings(*options, layering, layer, &layered_, &layer_);
  extractor_.set_initializer(&initializer_);
  cex_handler_.set_abs_initializer(&initializer_);
  live_handler_.set_initializer(&initializer_);
  live_handler_.set_links(&cex_handler_, nullptr, nullptr, nullptr);
  initializer_.set_cex_handler(&cex_handler_);
  progress_printer_.set_handler(&cex_handler_);
  progress_printer_.layer = layer_;
}

IC3SmtAbsParam::~IC3SmtAbsParam() = default;

lbool IC3SmtAbsParam::prove(int index) {
  check_index(model_, index);
  if (layered_) {
    try {
      return param_layered_search(*this, index, layer_);
    } catch (const ParamCexHandler::interrupted&) {
      return l_Undef;
    }
  }
  return param_single_run(core_, model_, options_, layer_, index);
}

IC3SmtParamLearntInfo* IC3SmtAbsParam::get_param_learnt_info() {
  IC3SmtParamLearntInfo* info = param_learnt_info(core_, cex_handler_.param);
  if (initializer_.refiner() != nullptr) info->predicates = initializer_.refiner()->get_all_predicates();
  return info;
}

void IC3SmtAbsParam::set_param_learnt_info(const IC3SmtParamLearntInfo* info) {
  CubeList clauses = info->clauses;
  core_.set_initial_clauses(&clauses);
  cex_handler_.param.set_blocked_regions(info->blocked_regions);
  std::vector<const Term_*> preds = info->predicates;
  initializer_.set_initial_predicates(preds);
}

void IC3SmtAbsParam::update_stats(const IC3SmtAbsParam& other) {
  core_.get_state().update_stats(&other.core_.get_state());
  predicates_ += other.initializer_.num_predicates();
  refinements_.first += other.cex_handler_.num_refinements();
  refinements_.second += other.cex_handler_.refinement_time();
  param_update_stats(cex_handler_.param, other.cex_handler_.param);
}

int IC3SmtAbsParam::get_counterexample_trace(Trace* out) {
  if (layered_) return -2;
  out->clear();
  return core_.get_counterexample_trace(out);
}

bool IC3SmtAbsParam::get_final_invariant(Trace* out) {
  return param_final_invariant(model_, options_, layer_, cex_handler_.final_region, cex_handler_.param, out);
}

bool IC3SmtAbsParam::set_param_region_callback(ParamRegionCallback* cb) {
  cex_handler_.param.set_callback(cb);
  return true;
}

Prover::Stats IC3SmtAbsParam::get_stats() {
  Stats out = core_.get_stats();
  add_stat(out, "num_predicates", static_cast<unsigned long>(initializer_.num_predicates() + predicates_));
  add_stat(out, "num_refinements", static_cast<unsigned long>(cex_handler_.num_refinements() + refinements_.first));
  add_stat(out, "refinement_time", cex_handler_.refinement_time() + refinements_.second);
  param_stats(out, cex_handler_.param);
  return out;
}

}  // namespace zolt::ic3
