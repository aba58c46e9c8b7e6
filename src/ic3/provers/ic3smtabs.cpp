// IC3 with implicit abstraction: the model's preprocessing for a small set
// of initial predicates, predicates with their labels and next-state ties
// in the IC3 solver, abstract cubes read off its models, every abstract
// counterexample handed to the refiner and its new predicates added to the
// running search, and the prover around the core.

#include "ic3/provers/ic3smtabs.h"

#include "ic3/core/ic3util.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/model/unroller.h"
#include "smt/terms/termstream.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/rusage.h"

#include <algorithm>
#include <sstream>

namespace zolt::ic3 {

namespace {

// Null prints as text, so the k-liveness record can be logged in one statement without testing
// each of its terms first.
std::string term_text(TermManager* tm, const Term_* t) {
  if (t == nullptr) {
    return "(null)";
  }
  std::ostringstream out;
  out << outterm(tm, t);
  return out.str();
}

}  // namespace

// ---------------------------------------------------------------------------
// Initialiser

IC3SmtAbsInitializer::~IC3SmtAbsInitializer() = default;

// The order here matters. The conversions that rewrite the model come first, because the
// abstractor, the liveness objects and the refiner are all built from the model as it then stands.
// The base class's init comes last, once the refiner and the predicate tables that do_initialize
// works on are ready.
void IC3SmtAbsInitializer::init(IC3State* s) {
  ModelManager* mm = s->model;
  OptionsManager* opts = s->options;
  Logger& log = *s->logger;
  log("IC3") << loglevel(4) << "initializing Varnic" << endlog;
  const IC3SmtAbsOptions& o = opts->varnic();
  const std::size_t index = static_cast<std::size_t>(s->prop_idx);
  if (o.max_init_preds > 0 || o.make_simple_property || o.add_initial_reset) {
    // Fewer atoms in the property and the initial states give fewer
    // initial predicates: each conversion leaves one Boolean variable.
    const uint64_t limit = static_cast<uint64_t>(static_cast<int64_t>(o.max_init_preds));
    // Both counts are taken before either conversion, so the second test does not see what the
    // first one changed. With a limit of 10, 4 atoms in the initial states and 8 in the property,
    // 12 exceeds 10 and the property is converted, but 4 does not and no reset is added. A limit
    // of zero skips the counting. A negative one gets here only through the other two options and
    // wraps to a huge unsigned value that the counts do not exceed.
    uint64_t a_init = 0;
    uint64_t a_prop = 0;
    if (o.max_init_preds != 0) {
      a_init = SmtAbsRefiner::count_atoms(mm, mm->init_formula());
      a_prop = SmtAbsRefiner::count_atoms(mm, mm->properties()[index].formula);
    }
    if (o.make_simple_property || (o.max_init_preds != 0 && a_init + a_prop > limit)) {
      log("IC3") << loglevel(4) << "converting the property to a single Bool var" << endlog;
      mm->make_simple_property(index);
    }
    if (o.add_initial_reset || (o.max_init_preds != 0 && a_init > limit)) {
      log("IC3") << loglevel(4) << "adding initial reset" << endlog;
      mm->add_initial_reset();
    }
  }
  // Every search has a solver of its own: the predicates and their labels
  // of an earlier one are not in it; nor are the liveness objects.
  live_refiner_.reset();
  // Goes after the live refiner, which was built with raw pointers to this encoder and to the
  // abstractor replaced below.
  live_encoder_.reset();
  rank_rels_.clear();
  liveness_preds_.clear();
  abstractor_ = std::make_unique<SmtAbstractor>(mm, o.abstract_bool_vars);
  if (mm->properties()[index].kind == Property::KIND_LIVE) {
    log("IC3") << loglevel(4) << "the property is a liveness one" << endlog;
    const Term_* live = mm->properties()[index].formula;
    if (opts->live().mode == 1) {
      log("IC3") << loglevel(4) << "using abstract liveness-to-safety" << endlog;
      live_encoder_ = std::make_unique<LiveEncoder>(s->logger, mm, opts, live, o.abstract_bool_vars);
      live_refiner_ = std::make_unique<LiveRefiner>(s->logger, mm, opts, abstractor_.get(), live_encoder_.get(), live,
                                                    o.abstract_bool_vars);
    } else {
      // The flag only picks the word for the log line. The record itself is set up by
      // setup_live_property, which leaves one made by an earlier prove in place.
      const bool kzeno = mm->kzeno_time_var() != nullptr && opts->live().use_kzeno;
      log("IC3") << loglevel(4) << "using k-" << (kzeno ? "zeno" : "liveness") << endlog;
      setup_live_property(mm, opts, s->prop_idx);
      const ModelManager::KLiveData rec = mm->get_klive_data(index);
      TermManager* tm = mm->term_manager();
      auto show = [tm](const Term_* t) { return term_text(tm, t); };
      log("IC3") << loglevel(4) << "k_var = " << show(rec.counter) << ", t_var = " << show(rec.time_copy)
                 << ", b_var = " << show(rec.bound_var) << ", bound = " << show(rec.bound)
                 << ", bad = " << show(rec.trigger) << ", tflag = " << show(rec.freeze) << endlog;
    }
  }
  // If these tables survived, add_abstraction_predicates would take a predicate of an earlier
  // search for known and skip it, and the new solver would have neither its label nor its
  // next-state tie.
  pred_set_.clear();
  pred_list_.clear();
  labels_.clear();
  num_predicates_ = 0;
  AbsRefiner* made = factory_->new_absrefiner(abstractor_.get(), opts);
  // When the cast fails refiner_ is left null and does not own the object, so it is deleted by
  // hand before the throw.
  refiner_.reset(dynamic_cast<SmtAbsRefiner*>(made));
  if (refiner_ == nullptr) {
    delete made;
    throw Prover::error("abstraction refiner not available", -1);
  }
  refiner_->set_abstract_bool_vars(o.abstract_bool_vars);
  refiner_->initialize(mm->properties()[index].formula);
  // Predicates handed over from an earlier run join the refiner's initial ones here, ahead of
  // do_initialize, which reads the whole list back from the refiner.
  refiner_->add_initial_predicates(initial_preds_);
  IC3SatInitializer::init(s);
  // The handed-over predicates serve one search; a later prove starts without them unless they are
  // set again.
  initial_preds_.clear();
}

// The initial states and the negated property speak of the current state and go in as they are.
// The transition relation goes in abstracted: its next-state variables become abstract copies, so
// a step ends in the copy and the real next state is bound to it only through the ties of the
// predicates. Each part has its own label, so a query can choose which of them to assume.
void IC3SmtAbsInitializer::do_initialize() {
  ModelManager* mm = state->model;
  IC3SatSolver* solver = state->solver.get();
  solver->add_formula(mm->init_formula(), state->init_label);
  solver->add_formula(abstractor_->abstract(mm->trans_formula()), state->trans_label);
  const Term_* prop = mm->properties()[static_cast<std::size_t>(state->prop_idx)].formula;
  solver->add_formula(mm->term_manager()->make_not(prop), state->bad_label);
  const std::vector<const Term_*>& initial = refiner_->get_initial_predicates();
  add_abstraction_predicates(solver, state->trans_label, initial);
  if (live_encoder_ != nullptr) {
    // The liveness encoding starts from the same predicates as the safety abstraction; later
    // refinements extend the set in place.
    liveness_preds_.clear();
    for (const Term_* x_ : initial) {
      liveness_preds_.insert(x_);
    }
    encode_l2s();
  }
}

// Runs once at the start and again after each liveness refinement that succeeds, each time over
// all predicates and ranking relations gathered so far. It has to keep two views in step: the
// solver gets the transition part abstracted, the refiner gets it concrete.
void IC3SmtAbsInitializer::encode_l2s() {
  ModelManager* mm = state->model;
  TermManager* tm = mm->term_manager();
  IC3SatSolver* solver = state->solver.get();
  live_encoder_->encode(liveness_preds_, rank_rels_);
  const Term_* init = live_encoder_->init_constraint();
  const Term_* trans = live_encoder_->trans_constraint();
  solver->add_formula(init, state->init_label);
  solver->add_formula(abstractor_->abstract(trans), state->trans_label);
  // The earlier bad condition stays in the solver, so its label is forced false and a fresh label
  // carries the negation of the new property. Queries made from here on must read bad_label from
  // the state, since a saved copy would name the dead label.
  solver->add_clause(tlit_neg(state->bad_label));
  state->bad_label = mk_tlit(solver->new_var());
  state->cur_property = live_encoder_->property();
  solver->add_formula(tm->make_not(state->cur_property), state->bad_label);
  refiner_->add_predicates(live_encoder_->predicates());
  add_abstraction_predicates(solver, state->trans_label, live_encoder_->predicates());
  // The new constraints are conjoined to what the refiner already holds, while the property is
  // replaced, as only the latest encoding's property is searched for.
  refiner_->set_init(tm->make_and(refiner_->init(), init));
  refiner_->set_trans(tm->make_and(refiner_->trans(), trans));
  refiner_->set_property(state->cur_property);
}

// Callers may pass lists that overlap with what is known: a predicate already in pred_set_ is
// skipped, and num_predicates_ grows by the new ones only. refine_abstraction relies on that count
// to tell whether a refinement achieved anything.
void IC3SmtAbsInitializer::add_abstraction_predicates(IC3SatSolver* solver, TheoryLit trans_label,
                                                      const std::vector<const Term_*>& preds) {
  ModelManager* mm = state->model;
  for (const Term_* p : preds) {
    if (!pred_set_.insert(p).second) {
      continue;
    }
    pred_list_.push_back(p);
    ++num_predicates_;
    (*state->logger)("IC3") << loglevel(4) << "adding predicate " << pred_set_.size() << ": "
                            << outterm(mm->term_manager(), p) << endlog;
    // A term without arguments is its own label. Any other predicate gets a fresh solver variable
    // set equal to it under no label, so the equality holds in every query and the predicate's
    // truth can be read off a model as the value of one variable.
    const Term_* label = p;
    if (p->get_arity() != 0) {
      label = solver->new_var();
      solver->add_formula(mm->make_eq(p, label), tlit_Undef);
    }
    labels_[p] = label;
    // The tie makes the real next state and its abstract copy agree on this predicate and on
    // nothing more. For x <= 3 it says that next x is at most 3 exactly when the copy of next x
    // is; the copy may be 1 while next x is 2, but not 5. Each further predicate narrows the gap,
    // which is how refinement rules out abstract steps.
    const Term_* n = mm->next(p);
    solver->add_formula(mm->make_eq(n, abstractor_->abstract(n)), trans_label);
  }
}

// A term that is no registered predicate comes back unchanged, so a lookup cannot fail.
const Term_* IC3SmtAbsInitializer::to_label(const Term_* p) const {
  auto it = labels_.find(p);
  return it == labels_.end() ? p : it->second;
}

// ---------------------------------------------------------------------------
// Extraction and generalisation

bool IC3SmtAbsModelExtractor::operator()(int, Cube* cube, Cube*) {
  // The value is read through the label, but the literal pushed names the predicate itself, so
  // cubes never mention labels. If x <= 3 is false in the model, its negation goes into the cube;
  // a predicate the model leaves undefined is left out. The inputs cube is not filled.
  IC3SatSolver* solver = state->solver.get();
  for (const Term_* p : initializer_->predicates()) {
    const lbool v = solver->get_model_value(mk_tlit(initializer_->to_label(p)));
    if (!is_undef(v)) {
      cube->push_back(mk_tlit(p, v == l_False));
    }
  }
  // When Boolean variables are not abstracted, they are kept exact: the Boolean state variables
  // join the cube beside the predicates.
  if (!state->options->varnic().abstract_bool_vars) {
    const Type* b = state->model->term_manager()->get_bool_type();
    for (const Term_* s : state->model->statevars()) {
      if (s->get_symbol()->get_output_type() != b) {
        continue;
      }
      const lbool v = solver->get_model_value(mk_tlit(s));
      if (!is_undef(v)) {
        cube->push_back(mk_tlit(s, v == l_False));
      }
    }
  }
  // Sorting puts equal literals next to each other, which std::unique needs, and gives the cube
  // the cube_lt order.
  std::sort(cube->begin(), cube->end(), cube_lt);
  // A predicate given as a Boolean variable may also be a state variable
  // read in the second loop.
  cube->erase(std::unique(cube->begin(), cube->end()), cube->end());
  return true;
}

void IC3SmtAbsModelGeneralizer::operator()(int k, const Cube& st, const Cube& inputs, const Cube* target, Cube* out) {
  // Only a state without a target cube is widened by the base class. A predecessor of a target is
  // kept whole, with every literal the extractor read. The caller may pass the same cube as state
  // and result, in which case nothing needs copying.
  if (target == nullptr) {
    IC3SatModelGeneralizer::operator()(k, st, inputs, nullptr, out);
  } else if (out != &st) {
    *out = st;
  }
}

// ---------------------------------------------------------------------------
// Counterexamples and refinement

bool IC3SmtAbsCexHandler::operator()(ProofObligationQueue& queue) {
  // True means the counterexample stands and the search is over. False means the abstraction was
  // refined; the obligations still queued came from the coarser abstraction, so all of them are
  // dropped. The queue must not be empty on entry.
  if (!refine_abstraction(queue.top())) {
    return true;
  }
  while (!queue.empty()) {
    queue.pop();
  }
  return false;
}

int IC3SmtAbsCexHandler::operator()(CubeList* trace) {
  // The trace comes from the refiner and not from the obligation chain, whose cubes only give the
  // truth of predicates.
  return initializer_->refiner()->get_counterexample_trace(*trace);
}

bool IC3SmtAbsCexHandler::refine_abstraction(const ProofObligation* po) {
  CpuTimer timer(refinement_time_);
  // Counts every attempt, including the one that ends with a real counterexample, so the statistic
  // can be one higher than the number of times the abstraction changed.
  ++num_refinements_;
  abstract_trace_.clear();
  for (const ProofObligation* p = po; p != nullptr; p = p->next) {
    abstract_trace_.push_back(*p->cube);
  }
  IC3_LOG_DEBUG(state->logger, "Abstract cex trace of length " << abstract_trace_.size() << ": "
                                                               << outcubelist(state->model, abstract_trace_));
  SmtAbsRefiner* refiner = initializer_->refiner();
  if (!refiner->refine(abstract_trace_)) {
    return false;
  }
  // Progress is measured by the initializer's count and not by the length of the refiner's list,
  // because that list may hold only predicates already known. With 7 predicates before and a list
  // of two old ones, the count stays at 7 and the search stops with an error.
  const unsigned before = initializer_->num_predicates();
  // New labels and ties must outlive the temporary group of the blocking
  // run; the core's initial check has no group open.
  const bool temp = state->temp_open;
  if (temp) {
    state->solver->end_temp_clauses();
  }
  initializer_->add_abstraction_predicates(state->solver.get(), state->trans_label, refiner->get_new_predicates());
  // The group is opened again so that the blocking run finds the solver in the mode it left it in.
  if (temp) {
    state->solver->begin_temp_clauses();
  }
  if (initializer_->num_predicates() == before) {
    // The same search would meet the same abstract counterexample again.
    throw Prover::error("refinement failure (no new predicate found)", ZOLT_IC3_REFINEMENT_FAILED);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Liveness

const Term_* IC3SmtAbsLiveHandler::getnext(const Term_* t) {
  // Next-state terms of the liveness handler are built over the abstract copies, matching the
  // abstracted transition relation in the solver.
  return abs_initializer_->abstractor()->abstract(state->model->next(t));
}

void IC3SmtAbsLiveHandler::add_to_trans(const std::vector<const Term_*>& terms) {
  IC3SmtLiveHandler::add_to_trans(terms);
  // The refiner's system is the concrete one: the abstract copies of the
  // terms go back to the next-state variables there.
  SmtAbsRefiner* refiner = abs_initializer_->refiner();
  // Each term is conjoined to the relation the refiner already has, so the constraints of earlier
  // increments stay. Without this the refiner would judge abstract traces by a system lacking the
  // counter steps that the solver knows.
  SmtAbstractor* a = abs_initializer_->abstractor();
  TermManager* tm = state->model->term_manager();
  const Term_* trans = refiner->trans();
  for (const Term_* t : terms) {
    trans = tm->make_and(trans, a->concrete(t));
  }
  refiner->set_trans(trans);
}

// The refiner and the solver must know the same predicates, so liveness code adds them through
// here and not to one side alone.
void IC3SmtAbsLiveHandler::add_predicates(const std::vector<const Term_*>& preds) {
  abs_initializer_->refiner()->add_predicates(preds);
  abs_initializer_->add_abstraction_predicates(state->solver.get(), state->trans_label, preds);
}

namespace {

// A predicate and its negation split the states alike, and cubes carry the sign in the literal.
// Stripping lets p, not p and not not p count as one predicate.
const Term_* strip_negations(TermManager* tm, const Term_* t) {
  while (t->get_symbol() == tm->get_not_symbol()) {
    t = t->get_child(0);
  }
  return t;
}

}  // namespace

void IC3SmtAbsLiveHandler::handle_klive() {
  (*state->logger)("IC3") << loglevel(4) << "incrementing k-liveness counter" << endlog;
  const Term_* c = increment_klive();
  // The new bad condition becomes a predicate, so that its value in the next state is tied to the
  // abstract copy and cubes can speak of it.
  add_predicates({strip_negations(state->model->term_manager(), c)});
}

void IC3SmtAbsLiveHandler::handle_kzeno() {
  TermManager* tm = state->model->term_manager();
  // Saved before the increment, which may put a new phase variable in phase_; the comparison below
  // depends on the old one.
  const Term_* old_phase = phase_;
  const Term_* c = increment_kzeno();
  (*state->logger)("IC3") << loglevel(4) << "incrementing k-zeno, with condition: " << term_text(tm, old_phase)
                          << " and increment: " << term_text(tm, c) << endlog;
  std::vector<const Term_*> preds{strip_negations(tm, c)};
  if (phase_ != old_phase) {
    preds.push_back(phase_);
    // A new phase brings a new multiplier, so the phase variable and the equation for the bound
    // both become predicates. With n_ at 2 the equation reads: bound variable = 2 * bound.
    preds.push_back(tm->make_equal(klive_.bound_var, tm->make_times(tm->make_number(n_), klive_.bound)));
  }
  // With a phase variable the refiner's property becomes "phase implies live", so states outside
  // the current phase do not violate it. Without one it is the live signal alone.
  abs_initializer_->refiner()->set_property(phase_ != nullptr ? tm->make_or(tm->make_not(phase_), live_) : live_);
  add_predicates(preds);
}

void IC3SmtAbsLiveHandler::operator()() {
  if (state->options->live().mode != 2) {
    return;
  }
  if (use_kzeno()) {
    handle_kzeno();
  } else {
    handle_klive();
  }
  // Recorded once the increment has gone through; get_stats reports this value as the K reached.
  reported_k_ = k_;
}

// Answers l_True when the encoding was strengthened and the search should go on, l_False when the
// counterexample is accepted, and l_Undef when nothing can be decided. An exhausted K limit is
// thrown instead of returned.
lbool IC3SmtAbsLiveHandler::operator()(const ProofObligation* po) {
  CpuTimer timer(refinement_time_);
  ++num_refinements_;
  const LivenessOptions& o = state->options->live();
  Logger& log = (*state->logger)("IC3");
  log << loglevel(4) << "performing liveness refinement with ";
  if (o.mode == 1) {
    log << "abstract liveness-to-safety" << endlog;
    LiveRefiner* refiner = abs_initializer_->live_refiner();
    if (refiner == nullptr) {
      return l_Undef;
    }
    CubeList trace;
    for (const ProofObligation* p = po; p != nullptr; p = p->next) {
      trace.push_back(*p->cube);
    }
    hsh::HashSet<const Term_*>& preds = abs_initializer_->liveness_predicates();
    std::vector<RankRel>& rels = abs_initializer_->rank_rels();
    const lbool r = refiner->refine(trace, preds, rels);
    if (r == l_True) {
      // The order counts: predicates go to the refiner and the solver, then into the liveness set,
      // then the ranking relations are appended, and only then is the encoding rebuilt. Encoding
      // any earlier would leave out what was just learnt, and the search could meet the same trace
      // again.
      add_predicates(refiner->new_predicates());
      for (const Term_* x_ : refiner->new_predicates()) {
        preds.insert(x_);
      }
      rels.insert(rels.end(), refiner->new_rank_rels().begin(), refiner->new_rank_rels().end());
      abs_initializer_->encode_l2s();
    }
    return r;
  }
  if (o.mode != 2) {
    log << "no liveness support" << endlog;
    return l_Undef;
  }
  log << "k-liveness (or k-zeno)" << endlog;
  // Tested before the limit on K, so a real counterexample is still reported when K has reached
  // its maximum.
  if (check_cex(po->length())) {
    return l_False;
  }
  // Zero means no limit. With a maximum of 5, a failure at K = 4 still gets its increment, while
  // one at K = 5 ends the run with the unknown code.
  if (o.klive_max_k > 0 && k_ >= o.klive_max_k) {
    throw Prover::error("exceeded maximum K for K-liveness: ", ZOLT_IC3_UNKNOWN);
  }
  if (use_kzeno()) {
    handle_kzeno();
  } else {
    handle_klive();
  }
  reported_k_ = k_;
  return l_True;
}

int IC3SmtAbsLiveHandler::operator()(CubeList* trace) {
  if (state->options->live().mode == 1) {
    LiveRefiner* refiner = abs_initializer_->live_refiner();
    // Without a live refiner there is no trace to give, and -2 says so.
    return refiner != nullptr ? refiner->counterexample(trace) : -2;
  }
  return IC3SmtLiveHandler::operator()(trace);
}

// ---------------------------------------------------------------------------
// Debugger and progress

void IC3SmtAbsDebugger::init(IC3State* s) {
  IC3Debugger::init(s);
  unroller_ = std::make_unique<Unroller>(s->model);
}

IC3SatSolver* IC3SmtAbsDebugger::new_satsolver() {
  return get_factory()->new_satsolver(state->model, state->options, true, false);
}

const Term_* IC3SmtAbsDebugger::get_init() { return state->model->init_formula(); }

// Rebuilds as one formula what the solver holds in pieces: the abstracted transition relation and
// one tie per predicate. With no predicates the conjunction of ties is just true.
const Term_* IC3SmtAbsDebugger::get_trans() {
  ModelManager* mm = state->model;
  TermManager* tm = mm->term_manager();
  SmtAbstractor* a = initializer_->abstractor();
  std::vector<const Term_*> preds = initializer_->predicates();
  // Sorts a copy, so the formula does not depend on the order in which predicates were found and
  // the initializer's own list keeps that order.
  std::sort(preds.begin(), preds.end(), term_lt);
  const Term_* eq = tm->get_true_term();
  for (const Term_* p : preds) {
    const Term_* n = mm->next(p);
    eq = tm->make_and(eq, tm->make_iff(n, a->abstract(n)));
  }
  return tm->make_and(a->abstract(mm->trans_formula()), eq);
}

void IC3SmtAbsProgressPrinter::operator()(Logger& logger) {
  if (handler_ == nullptr || initializer_ == nullptr) {
    return;
  }
  // Prints for example {12|3} for 12 predicates after 3 refinements.
  logger << " {" << initializer_->num_predicates() << "|" << handler_->num_refinements() << "}" << flushlog;
}

// ---------------------------------------------------------------------------
// The prover

namespace {

// Called from the constructor's initializer list, so an unknown solver name makes the construction
// itself fail and no prover exists with a null factory.
IC3SolverFactory* ic3smtabs_factory_of(const OptionsManager& options) {
  IC3SolverFactory* f = IC3SolverFactory::get(options);
  if (f == nullptr) {
    throw Prover::error("unknown ic3 solver: " + options.ic3core().solver, -1);
  }
  return f;
}

const Term_* ic3smtabs_lit_term(TermManager* tm, TheoryLit l) {
  return tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
}

}  // namespace

// Checks a trace against the concrete model in a solver of its own, untouched by labels or
// abstraction. The cubes need not fix every variable: it is enough that some real run passes
// through all of them and ends in a state violating prop. An empty trace never replays.
bool trace_replays(ModelManager* mm, OptionsManager* opts, const CubeList& trace, const Term_* prop) {
  if (trace.empty()) {
    return false;
  }
  TermManager* tm = mm->term_manager();
  std::unique_ptr<IC3SatSolver> solver(IC3SolverFactory::get(*opts)->new_satsolver(mm, opts, false, false));
  Unroller un(mm);
  const int n = static_cast<int>(trace.size());
  solver->add_formula(un.at_time(mm->init_formula(), 0), tlit_Undef);
  for (int k = 0; k < n; ++k) {
    // A trace of n states has n - 1 steps. For n = 3 the transition is asserted at times 0 and 1
    // and the negated property at time 2. A transition from the last state would wrongly reject a
    // bad state that has no successor.
    if (k + 1 < n) {
      solver->add_formula(un.at_time(mm->trans_formula(), k), tlit_Undef);
    }
    for (TheoryLit l : trace[static_cast<std::size_t>(k)]) {
      solver->add_formula(un.at_time(ic3smtabs_lit_term(tm, l), k), tlit_Undef);
    }
  }
  solver->add_formula(un.at_time(tm->make_not(prop), n - 1), tlit_Undef);
  // Everything was asserted without labels, so no assumptions are needed, and a satisfiable answer
  // is a successful replay.
  return solver->solve({});
}

IC3SmtAbs::IC3SmtAbs(Logger& logger, ModelManager* model, OptionsManager* options)
    : model_(model),
      options_(options),
      factory_(ic3smtabs_factory_of(*options)),
      initializer_(factory_),
      cex_handler_(factory_),
      cube_blocker_(options->ic3smt().cube_semsub),
      core_(&logger, model, options, &initializer_, &extractor_, &model_generalizer_, &cube_generalizer_, &cex_handler_,
            &cube_blocker_, &live_handler_, nullptr, &progress_printer_, &debugger_) {
  // The concrete model generalizer, cube generalizer and initializer have no counterpart here, so
  // those links are null. The abstract handler reaches predicates, abstractor and refiner through
  // the initializer set on the next line.
  live_handler_.set_links(&cex_handler_, nullptr, nullptr, nullptr);
  live_handler_.set_initializer(&initializer_);
  extractor_.set_initializer(&initializer_);
  cex_handler_.set_initializer(&initializer_);
  progress_printer_.set_links(&cex_handler_, &initializer_);
  debugger_.set_initializer(&initializer_);
}

IC3SmtAbs::~IC3SmtAbs() = default;

lbool ic3smtabs_prove(IC3Core& core, ModelManager* model, OptionsManager* options, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= model->properties().size()) {
    throw Prover::error("no property of index " + std::to_string(index), -1);
  }
  const lbool res = core.prove(index);
  // Looked up after the search, because init may have converted the property to a single Boolean
  // variable, and the replay must use the formula the search worked on.
  const Property& prop = model->properties()[static_cast<std::size_t>(index)];
  // Only a safety counterexample is replayed; a live property is not refuted by a finite run
  // ending in a state where its formula is false. A trace that fails the replay raises an error,
  // so a false answer is not handed to the caller.
  if (res == l_False && prop.kind != Property::KIND_LIVE) {
    CubeList trace;
    if (core.get_counterexample_trace(&trace) != -1 || !trace_replays(model, options, trace, prop.formula)) {
      throw Prover::error("counterexample trace does not replay", -1);
    }
  }
  return res;
}

lbool IC3SmtAbs::prove(int index) { return ic3smtabs_prove(core_, model_, options_, index); }

int IC3SmtAbs::get_counterexample_trace(Trace* out) {
  out->clear();
  return core_.get_counterexample_trace(out);
}

Prover::Stats IC3SmtAbs::get_stats() {
  Stats out = core_.get_stats();
  add_stat(out, "num_predicates", initializer_.num_predicates());
  add_stat(out, "num_refinements", cex_handler_.num_refinements());
  add_stat(out, "refinement_time", cex_handler_.refinement_time());
  const int index = core_.get_state().prop_idx;
  // These two figures appear only when init built a liveness-to-safety encoder, which it does for
  // a live property in mode 1.
  if (initializer_.live_encoder() != nullptr) {
    add_stat(out, "num_liveness_predicates", static_cast<unsigned long>(initializer_.liveness_predicates().size()));
    add_stat(out, "num_liveness_rankrels", static_cast<unsigned long>(initializer_.rank_rels().size()));
  }
  // A negative index names no property, so it is tested before the lookup.
  if (index >= 0 && model_->properties()[static_cast<std::size_t>(index)].kind == Property::KIND_LIVE) {
    add_stat(out, "num_liveness_refinements", live_handler_.num_refinements());
    add_stat(out, "liveness_refinement_time", live_handler_.refinement_time());
    if (options_->live().mode == 2) {
      add_stat(out, "liveness_klive_reached_k", live_handler_.reported_k());
    }
  }
  return out;
}

void ic3smtabs_take_learnt_info(Prover::LearntInfo* info, IC3Core& core, IC3SmtAbsInitializer& initializer) {
  // What another kind of prover learnt is no record of predicates.
  auto* abs = dynamic_cast<IC3SmtAbsLearntInfo*>(info);
  if (abs == nullptr) {
    return;
  }
  CubeList clauses = abs->clauses;
  core.set_initial_clauses(&clauses);
  std::vector<const Term_*> preds = abs->predicates;
  initializer.set_initial_predicates(preds);
}

Prover::LearntInfo* ic3smtabs_give_learnt_info(IC3Core& core, const IC3SmtAbsInitializer& initializer) {
  auto info = std::make_unique<IC3SmtAbsLearntInfo>();
  // The invariant is preferred. Failing that, whatever the call left behind is cleared and the
  // clauses are taken from the last frame: index 3 when there are 4 frames. With no frames, 0 is
  // passed, since 0 - 1 would wrap around in the unsigned type.
  if (!core.get_final_invariant(&info->clauses)) {
    info->clauses.clear();
    const std::size_t frames = core.get_state().frames.size();
    core.get_all_clauses(&info->clauses, frames == 0 ? 0 : frames - 1);
  }
  // The refiner is made by init, so before the first prove there is none and the predicate list
  // stays empty.
  if (initializer.refiner() != nullptr) {
    info->predicates = initializer.refiner()->get_all_predicates();
  }
  // Ownership passes to the caller, who has to delete the record.
  return info.release();
}

void IC3SmtAbs::set_learnt_info(LearntInfo* info) { ic3smtabs_take_learnt_info(info, core_, initializer_); }

Prover::LearntInfo* IC3SmtAbs::get_learnt_info() { return ic3smtabs_give_learnt_info(core_, initializer_); }

}  // namespace zolt::ic3
