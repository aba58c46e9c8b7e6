// Boolean IC3: solver set-up, model extraction, predecessor generalisation
// by unsatisfiable cores, counterexample traces over an unrolled solver,
// and the prover that assembles them around the core.

#include "ic3/provers/ic3sat.h"

#include "ic3/provers/bmc.h"
#include "ic3/provers/liveness.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "smt/terms/utils/rusage.h"

#include <algorithm>

namespace zolt::ic3 {

// ---------------------------------------------------------------------------
// Initializer and extractor

void IC3SatInitializer::operator()() {
  state->solver.reset(factory_->new_satsolver(state->model, state->options, true, solver_flag_));
  state->reset_frequency = static_cast<uint64_t>(std::max(0, factory_->get_solveropts(state->options).reset_frequency));
  state->init_label = mk_tlit(state->solver->new_var());
  state->trans_label = mk_tlit(state->solver->new_var());
  state->bad_label = mk_tlit(state->solver->new_var());
  state->cex_trace.clear();
  do_initialize();
}

void IC3SatInitializer::do_initialize() {
  ModelManager* mm = state->model;
  IC3SatSolver* solver = state->solver.get();
  solver->add_formula(mm->init_formula(), state->init_label);
  solver->add_formula(mm->trans_formula(), state->trans_label);
  const Term_* prop = mm->properties()[static_cast<std::size_t>(state->prop_idx)].formula;
  solver->add_formula(mm->term_manager()->make_not(prop), state->bad_label);
}

bool IC3SatModelExtractor::operator()(int, Cube* state_out, Cube* inputs_out) {
  IC3SatSolver* solver = state->solver.get();
  auto read = [solver](const std::vector<const Term_*>& vars, Cube* out) {
    for (const Term_* v : vars) {
      const lbool value = solver->get_model_value(mk_tlit(v));
      if (!is_undef(value)) {
        out->push_back(mk_tlit(v, value == l_False));
      }
    }
  };
  read(state->model->statevars(), state_out);
  read(state->model->inputs(), inputs_out);
  return true;
}

// ---------------------------------------------------------------------------
// Model generalisation

void IC3SatModelGeneralizer::init(IC3State* s) {
  IC3ModelGeneralizer::init(s);
  maxfail_ = s->options->ic3core().genmodel_maxfail;
  maxiter_ = s->options->ic3core().genmodel_maxiter;
}

bool IC3SatModelGeneralizer::assume_relational_model() { return !state->model->is_functional(); }

void IC3SatModelGeneralizer::operator()(int k, const Cube& cube, const Cube& inputs, const Cube* target, Cube* out) {
  const double start = get_cpu_time_sec();
  if (target != nullptr && assume_relational_model()) {
    // Under a relation the inputs need not decide the successor, so a
    // smaller predecessor may have successors outside the target.
    *out = cube;
  } else if (!generalize_model_uc(k, cube, inputs, target, out)) {
    *out = cube;
  }
  state->generalize_model_time += get_cpu_time_sec() - start;
}

bool IC3SatModelGeneralizer::generalize_model_uc(int k, const Cube& cube, const Cube& inputs, const Cube* target,
                                                 Cube* out) {
  IC3SatSolver* solver = state->solver.get();
  ModelManager* mm = state->model;
  std::vector<TheoryLit>& as = state->assumptions;
  as.clear();
  TheoryLit w = tlit_Undef;
  const Term_* prop = nullptr;
  if (target != nullptr) {
    // w switches the clause "not target" on for these queries only.
    w = mk_tlit(solver->new_var());
    state->add_cube_as_clause(*target, tlit_neg(w));
    ++state->num_temp_vars;
  } else {
    prop = state->cur_property != nullptr ? state->cur_property
                                          : mm->properties()[static_cast<std::size_t>(state->prop_idx)].formula;
  }
  *out = cube;
  std::sort(out->begin(), out->end(), cube_lt);
  for (TheoryLit l : state->frame_labels) {
    as.push_back(tlit_neg(l));
  }
  as.push_back(k == 0 ? state->init_label : tlit_neg(state->init_label));
  as.push_back(tlit_neg(state->bad_label));
  as.push_back(target != nullptr ? state->trans_label : tlit_neg(state->trans_label));
  if (target != nullptr) {
    as.push_back(w);
  }
  const std::size_t fixed = as.size();
  if (target == nullptr) {
    solver->begin_temp_clauses();
    solver->add_formula(prop, tlit_Undef);
  }
  bool ok = true;
  if (maxfail_ != 0 && maxiter_ != 0) {
    int fails = 0;
    int iters = 0;
    hsh::HashSet<TheoryLit> core;
    while (true) {
      as.resize(fixed);
      if (target != nullptr) {
        as.insert(as.end(), inputs.begin(), inputs.end());
      }
      as.insert(as.end(), out->begin(), out->end());
      if (state->solve(as, false)) {
        ok = false;
        break;
      }
      solver->get_unsat_core(core);
      Cube kept;
      for (TheoryLit l : *out) {
        if (core.count(tlit_neg(l)) != 0) {
          kept.push_back(l);
        }
      }
      if (kept.size() >= out->size()) {
        ++fails;
      }
      ++iters;
      *out = std::move(kept);
      if (fails >= maxfail_ || iters >= maxiter_) {
        break;
      }
    }
  }
  if (target != nullptr) {
    solver->add_clause(tlit_neg(w));
  }
  std::sort(out->begin(), out->end(), cube_lt);
  if (target == nullptr) {
    solver->end_temp_clauses();
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Counterexample traces

int IC3SatCexHandler::operator()(CubeList* trace) {
  const CubeList& cex = state->cex_trace;
  if (cex.empty()) {
    return -2;
  }
  ModelManager* mm = state->model;
  TermManager* tm = mm->term_manager();
  std::unique_ptr<IC3SatSolver> solver(factory_->new_satsolver(mm, state->options, true, true));
  Unroller un(mm);
  solver->add_formula(un.at_time(mm->init_formula(), 0), tlit_Undef);
  const int n = static_cast<int>(cex.size());
  for (int i = 0; i < n; ++i) {
    for (TheoryLit l : cex[static_cast<std::size_t>(i)]) {
      const Term_* a = un.at_time(tlit_atom(l), i);
      solver->add_formula(tlit_negated(l) ? tm->make_not(a) : a, tlit_Undef);
    }
    if (i + 1 < n) {
      solver->add_formula(un.at_time(mm->trans_formula(), i), tlit_Undef);
    }
  }
  if (!solver->solve({})) {
    // The chain of obligations is no path of the model: no trace, and the
    // verdict it stood for is void.
    throw Prover::error("counterexample trace does not replay", -1);
  }
  if (n == 1) {
    trace->emplace_back();
    get_cex_state(&un, solver.get(), 0, trace->back());
  } else {
    for (int i = 0; i < n; ++i) {
      trace->emplace_back();
      get_cex_inputs(cex[static_cast<std::size_t>(i)], &un, solver.get(), i, trace->back());
    }
  }
  return -1;
}

void IC3SatCexHandler::get_cex_state(Unroller* un, IC3SatSolver* solver, int k, Cube& out) {
  for (const Term_* v : state->model->statevars()) {
    const lbool value = solver->get_model_value(mk_tlit(un->at_time(v, k)));
    if (!is_undef(value)) {
      out.push_back(mk_tlit(v, value == l_False));
    }
  }
}

void IC3SatCexHandler::get_cex_inputs(const Cube& cube, Unroller* un, IC3SatSolver* solver, int k, Cube& out) {
  out = cube;
  for (const Term_* v : state->model->inputs()) {
    const lbool value = solver->get_model_value(mk_tlit(un->at_time(v, k)));
    if (!is_undef(value)) {
      out.push_back(mk_tlit(v, value == l_False));
    }
  }
}

// ---------------------------------------------------------------------------
// Liveness

IC3SatLiveHandler::IC3SatLiveHandler() = default;

IC3SatLiveHandler::~IC3SatLiveHandler() = default;

void IC3SatLiveHandler::init(IC3State* s) {
  IC3LiveHandler::init(s);
  k_ = 0;
  reported_k_ = 0;
  first_search_done_ = false;
  cex_.clear();
  loop_ = -2;
  live_ = s->model->properties()[static_cast<std::size_t>(s->prop_idx)].formula;
  OptionsManager* opts = s->options;
  const int mode = opts->live().mode;
  encoder_.reset();
  if (mode == 1 && owns_encoder()) {
    OptionOverride<bool> ranking(opts->live().l2s_use_ranking, opts->live().l2s_use_ranking && ranked_encoding());
    encoder_ = std::make_unique<LiveEncoder>(s->logger, s->model, opts, live_, false);
  }
  bmc_.reset();
  // The Boolean prover's liveness-to-safety confirms its lassos by the
  // bounded search too; the SMT provers' refiner has a search of its own.
  if ((mode == 2 && opts->live().klive_use_bmc) || (encoder_ != nullptr && !ranked_encoding())) {
    // The bounded search looks for lassos of the live property itself, not
    // for a raised k-liveness bound.
    OptionOverride<bool> plain(opts->bmc().use_kliveness, false);
    bmc_ = std::make_unique<BmcProver>(*s->logger, s->model, opts);
    bmc_->initialize(s->prop_idx);
  }
}

void IC3SatLiveHandler::get_counterexample_diverging_vars(std::vector<const Term_*>& out) {
  if (bmc_ != nullptr) {
    bmc_->get_counterexample_diverging_vars(out);
  }
}

void IC3SatLiveHandler::operator()() {
  const int mode = state->options->live().mode;
  if (mode == 2) {
    increment_klive();
  } else if (mode == 1 && encoder_ != nullptr) {
    IC3SatSolver* solver = state->solver.get();
    encoder_->encode(hsh::HashSet<const Term_*>(), std::vector<RankRel>());
    solver->add_formula(encoder_->init_constraint(), state->init_label);
    solver->add_formula(encoder_->trans_constraint(), state->trans_label);
    solver->add_clause(tlit_neg(state->bad_label));
    state->bad_label = mk_tlit(solver->new_var());
    state->cur_property = encoder_->property();
    solver->add_formula(state->model->term_manager()->make_not(encoder_->property()), state->bad_label);
  }
}

lbool IC3SatLiveHandler::operator()(const ProofObligation* po) {
  const LivenessOptions& o = state->options->live();
  if (o.mode == 1 && encoder_ != nullptr) {
    // The encoding tracks every state variable of a Boolean model, so a
    // reachable bad state of it means a lasso of the model within the
    // chain's length. The chain's cubes are generalised, not states: the
    // lasso itself comes from the bounded search, and a search that finds
    // none leaves the counterexample undecided rather than trusted.
    if (check_lasso(po->length() + 1)) {
      return l_False;
    }
    return l_Undef;
  }
  if (o.mode != 2) {
    return l_Undef;
  }
  if (check_cex(po->length())) {
    return l_False;
  }
  if (o.klive_max_k > 0 && k_ >= o.klive_max_k) {
    throw Prover::error("exceeded maximum K for K-liveness: ", ZOLT_IC3_UNKNOWN);
  }
  increment_klive();
  reported_k_ = k_;
  return l_True;
}

int IC3SatLiveHandler::operator()(CubeList* trace) {
  const int mode = state->options->live().mode;
  if (mode == 2 && bmc_ != nullptr) {
    return bmc_->get_counterexample_trace(trace);
  }
  if (mode == 1 && encoder_ != nullptr && bmc_ != nullptr) {
    return bmc_->get_counterexample_trace(trace);
  }
  return -2;
}

const Term_* IC3SatLiveHandler::getnext(const Term_* t) { return state->model->next(t); }

void IC3SatLiveHandler::add_new_bad(const Term_* bad) {
  IC3SatSolver* solver = state->solver.get();
  // The old bad states are switched off for good.
  solver->add_clause(tlit_neg(state->bad_label));
  state->bad_label = mk_tlit(solver->new_var());
  solver->add_formula(bad, state->bad_label);
  state->cur_property = state->model->term_manager()->make_not(bad);
}

void IC3SatLiveHandler::increment(const Term_*& v, const Term_*& init, const Term_*& next) {
  ModelManager* mm = state->model;
  TermManager* tm = mm->term_manager();
  ++k_;
  v = mm->new_state_var("sv");
  init = tm->get_true_term();
  // v stays true as long as the live term held at every earlier step.
  const Term_* either_live = tm->make_or(tm->make_not(live_), v);
  next = tm->make_and(either_live, tm->make_or(live_, tm->get_false_term()));
  mm->add_init_constraint(mm->make_eq(v, init));
  // The model's own copy of v: getnext may name another (an abstract one)
  // that only the IC3 solver knows.
  mm->add_trans_constraint(mm->make_eq(mm->next(v), next));
  live_ = tm->make_or(live_, v);
}

void IC3SatLiveHandler::add(const Term_* v, const Term_* vnext, const Term_* init, const Term_* next) {
  ModelManager* mm = state->model;
  IC3SatSolver* solver = state->solver.get();
  solver->add_formula(mm->make_eq(v, init), state->init_label);
  solver->add_formula(mm->make_eq(vnext, next), state->trans_label);
  add_new_bad(mm->term_manager()->make_not(live_));
}

const Term_* IC3SatLiveHandler::increment_klive() {
  const Term_* v = nullptr;
  const Term_* init = nullptr;
  const Term_* next = nullptr;
  increment(v, init, next);
  add(v, getnext(v), init, next);
  return v;
}

bool IC3SatLiveHandler::check_lasso(int n) {
  while (bmc_ != nullptr && bmc_->reached_k() < n) {
    if (bmc_->step() == l_False) {
      return true;
    }
    if (search_bound_cb_ != nullptr && !bmc_->undecided()) {
      (*search_bound_cb_)(bmc_->reached_k());
    }
  }
  return false;
}

namespace {

// The frames IC3 gets before the first lasso search: the bounded windows
// whose lassos are deep are proved within a few frames where they hold,
// and that search would only add to the proof.
constexpr int kFramesBeforeFirstSearch = 8;
// The conflicts each of the first search's two checks may take: ten times
// what the lassos of the windows 64 deep take.
constexpr uint64_t kFirstSearchConflicts = 2000;

}  // namespace

bool IC3SatLiveHandler::lasso_found_early(int frames) {
  const LivenessOptions& o = state->options->live();
  const int depth = o.klive_bmc_first_k;
  if (first_search_done_ || depth <= 0 || frames < kFramesBeforeFirstSearch) {
    return false;
  }
  first_search_done_ = true;
  // Observations of the incremental mode are checked depth by depth.
  if (o.mode != 2 || !o.klive_use_bmc || bmc_ == nullptr || state->options->bmc().incremental) {
    return false;
  }
  // The depths below are unrolled unchecked: a lasso whose loop of p
  // states closes at step e closes again at every depth d >= e + 1 (on a
  // loop of 2 states where p is 1), and of that loop the check at d reads
  // every state but one, which the check at d + 1 reads. The two checks
  // find every lasso that closes before the depth; the checks of the
  // depths after it find the others.
  while (bmc_->reached_k() < depth - 1) {
    bmc_->pass();
  }
  // Where a lasso of that depth exists it is found in a few hundred
  // conflicts; where none does, showing so can cost more than the proof
  // IC3 is making (ten times more on two nested windows of 16). The two
  // checks get a budget: a depth left undecided hides nothing, since every
  // lasso that closes before it closes again at the depths k-liveness
  // checks after it, unlimited.
  bmc_->set_conflict_limit(kFirstSearchConflicts);
  const bool found = check_lasso(depth + 1);
  bmc_->set_conflict_limit(0);
  return found;
}

bool IC3SatLiveHandler::check_cex(int n) {
  if (!state->options->live().klive_use_bmc || bmc_ == nullptr) {
    return false;
  }
  // The bounded prover keeps its depth: each depth is searched once over
  // the whole run.
  return check_lasso(n);
}

bool lasso_replays(ModelManager* mm, OptionsManager* opts, const CubeList& trace, int loop, const Term_* live,
                   const std::vector<const Term_*>& vars) {
  const int n = static_cast<int>(trace.size());
  if (loop < 0 || loop >= n - 1) {
    return false;
  }
  TermManager* tm = mm->term_manager();
  std::unique_ptr<IC3SatSolver> solver(IC3SolverFactory::get(*opts)->new_satsolver(mm, opts, false, false));
  Unroller un(mm);
  solver->add_formula(un.at_time(mm->init_formula(), 0), tlit_Undef);
  const Term_* fails = tm->get_false_term();
  for (int k = 0; k < n; ++k) {
    if (k + 1 < n) {
      solver->add_formula(un.at_time(mm->trans_formula(), k), tlit_Undef);
    }
    for (TheoryLit l : trace[static_cast<std::size_t>(k)]) {
      const Term_* a = un.at_time(tlit_atom(l), k);
      solver->add_formula(tlit_negated(l) ? tm->make_not(a) : a, tlit_Undef);
    }
    if (k >= loop) {
      fails = tm->make_or(fails, tm->make_not(un.at_time(live, k)));
    }
  }
  for (const Term_* v : vars) {
    const Term_* at_time_v = un.at_time(v, n - 1);
    solver->add_formula(mm->make_eq(at_time_v, un.at_time(v, loop)), tlit_Undef);
  }
  solver->add_formula(fails, tlit_Undef);
  return solver->solve({});
}

// ---------------------------------------------------------------------------
// Debugger

void IC3SatDebugger::init(IC3State* s) {
  IC3Debugger::init(s);
  unroller_ = std::make_unique<Unroller>(s->model);
}

IC3SatSolver* IC3SatDebugger::new_satsolver() {
  return get_factory()->new_satsolver(state->model, state->options, true, true);
}

const Term_* IC3SatDebugger::get_init() { return state->model->init_formula(); }

const Term_* IC3SatDebugger::get_trans() { return state->model->trans_formula(); }

IC3SolverFactory* IC3SatDebugger::get_factory() { return IC3SolverFactory::get(*state->options); }

// ---------------------------------------------------------------------------
// The prover

namespace {

IC3SolverFactory* ic3sat_factory_of(const OptionsManager& options) {
  IC3SolverFactory* f = IC3SolverFactory::get(options);
  if (f == nullptr) {
    throw Prover::error("unknown ic3 solver: " + options.ic3core().solver, -1);
  }
  return f;
}

}  // namespace

IC3Sat::IC3Sat(Logger& logger, ModelManager* model, OptionsManager* options)
    : model_(model),
      options_(options),
      factory_(ic3sat_factory_of(*options)),
      initializer_(factory_, false),
      cex_handler_(factory_),
      core_(&logger, model, options, &initializer_, &extractor_, &model_generalizer_, &cube_generalizer_, &cex_handler_,
            &cube_blocker_, &live_handler_, nullptr, nullptr, &debugger_) {}

IC3Sat::~IC3Sat() = default;

lbool IC3Sat::prove(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= model_->properties().size()) {
    throw Prover::error("no property of index " + std::to_string(index), -1);
  }
  const lbool res = core_.prove(index);
  const Property& p = model_->properties()[static_cast<std::size_t>(index)];
  if (res == l_False && p.kind == Property::KIND_LIVE && live_handler_.encoder() != nullptr) {
    // The lasso is read off the chain of obligations: a verdict stands
    // only on one that is a lasso of the model.
    CubeList trace;
    const int loop = core_.get_counterexample_trace(&trace);
    if (!lasso_replays(model_, options_, trace, loop, p.formula, live_handler_.encoder()->statevars())) {
      throw Prover::error("counterexample trace does not replay", -1);
    }
  }
  return res;
}

void IC3Sat::set_learnt_info(LearntInfo* info) {
  auto* sat_info = dynamic_cast<IC3SatLearntInfo*>(info);
  if (sat_info == nullptr) {
    return;
  }
  // The caller keeps its record: the core takes a copy.
  CubeList clauses = sat_info->clauses;
  core_.set_initial_clauses(&clauses);
}

Prover::LearntInfo* IC3Sat::get_learnt_info() {
  auto info = std::make_unique<IC3SatLearntInfo>();
  if (!core_.get_final_invariant(&info->clauses)) {
    info->clauses.clear();
    const std::size_t frames = core_.get_state().frames.size();
    core_.get_all_clauses(&info->clauses, frames == 0 ? 0 : frames - 1);
  }
  return info.release();
}

}  // namespace zolt::ic3
