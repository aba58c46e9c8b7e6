// The objective search frame: status, step protocol, step literals, model
// references, log and report line.

#include "smt/opt/optsearch.h"
#include "kit/Assert.h"

#include "smt/api/environment.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/opt/optenvironment.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/logger.h"

#include <sstream>

namespace zolt {

OptModelFoundHook::~OptModelFoundHook() = default;

// Both base forms ignore their arguments and answer true, so a hook need only override the form it
// wants to hear.
bool OptModelFoundHook::operator()(opt::OptSearchIterator, opt::OptSearchIterator, ModelStore::ModelIterator,
                                   ModelStore::ModelIterator) const {
  return true;
}

bool OptModelFoundHook::operator()(opt::OptSearch*) const { return true; }

namespace opt {

namespace {

// A value outside the enumeration gives an empty text rather than an error, so a log line is still
// written.
const char* status_name(int status) {
  switch (status) {
    case OptSearch::STATUS_UNKNOWN:
      return "unknown";
    case OptSearch::STATUS_SAT_PARTIAL:
      return "sat_partial";
    case OptSearch::STATUS_SAT_APPROX:
      return "sat_approx";
    case OptSearch::STATUS_SAT_OPTIMAL:
      return "sat_optimal";
    case OptSearch::STATUS_UNSAT:
      return "unsat";
    default:
      return "";
  }
}

// The store of the last check, built for the search's instance; only an
// optimising instance builds them.
ModelStore* build_store(OptEnvironment* opt_env, bool rebuild) {
  if (!opt_env) {
    throw Environment::error("model generation not enabled");
  }
  // The store comes back with one reference that now belongs to whoever called: store_model keeps
  // it in model, distribute_modelstore_values drops it at the end of its scope.
  return opt_env->build_model_store(rebuild);
}

}  // namespace

OptSearch::OptSearch(Environment* env, const Objective* objective) : env(env), objective(objective) {
  // When init fails the destructor does not run and the objective stays
  // with the caller (see create).
  init();
  // The cast gives null for an instance that does not optimise. Such a search can be built and
  // reset, but asking it for a model store raises. init() has already run at this point, so it
  // must not rely on opt_env.
  opt_env = dynamic_cast<OptEnvironment*>(env);
}

// After disown_objective the pointer is null and the delete does nothing, which is how a failed
// subclass construction leaves the objective with its caller.
OptSearch::~OptSearch() {
  delete objective;
  reset_model();
}

// Serves both construction and every later reset. The objective, the reference count, the partial
// model handler and the conflict measure are left as they are; a subclass that uses the measure
// restarts it through reset_step_conflicts.
void OptSearch::init() {
  // The instance may have rebuilt its components since the last run.
  config = env->get_config();
  dpll = env->get_dpll();
  mgr = env->get_term_manager();
  logger = &env->get_logger();
  // The printer is bound to the term manager and the printer settings, so it is made anew whenever
  // those are fetched again.
  printer = std::make_unique<SmtLib2TermPrinter>(mgr, &config->printer, std::string(), std::string(), true, nullptr);
  status = STATUS_UNKNOWN;
  step = STEP_LINEAR;
  strategy = config->optimization.dpll.search_strategy;
  unsat_pivot_steps = 0;
  log_enabled = config->optimization.dpll.log_search;
  started = false;
  stats.reset(dpll);
  sat_step_limit = 0;
  sat_steps_at_limit = 0;
  candidate_valid = false;
  clear_step_lit_cache();
  reset_model();
}

void OptSearch::clear_step_lit_cache() {
  for (CachedLit& c : step_lit_cache) {
    c = CachedLit();
  }
}

void OptSearch::reset() { init(); }

void OptSearch::reset(OptSearchIterator first, OptSearchIterator last) {
  for (; first != last; ++first) {
    (*first)->reset();
  }
}

bool OptSearch::search_should_start() const { return !started && status == STATUS_UNKNOWN; }

// This test and the next rely on the numeric order of the status values: unknown is below the
// range, the three satisfiable ones are adjacent, and unsat comes last. A new status has to be
// placed with that in mind.
bool OptSearch::search_had_some_progress() const { return status >= STATUS_SAT_PARTIAL && status <= STATUS_UNSAT; }

bool OptSearch::search_was_sat() const { return status >= STATUS_SAT_PARTIAL && status <= STATUS_SAT_OPTIMAL; }

// A search without a model continues whatever the limit says; the limit counts only once an
// optimum is recorded. A limit of 0 means none. With a limit of 3 imposed after 5 satisfiable
// steps, the search goes on at counts 5, 6 and 7 and stops at 8, where 8 - 5 is no longer below 3.
bool OptSearch::search_should_continue() const {
  if (!started) {
    return false;
  }
  if (status == STATUS_UNKNOWN) {
    return true;
  }
  if (status != STATUS_SAT_PARTIAL) {
    return false;
  }
  return sat_step_limit == 0 || stats.get_sat_search_steps() - sat_steps_at_limit < sat_step_limit;
}

// The limit counts from this call, not from the start of the search, so imposing it again grants n
// further steps.
void OptSearch::search_impose_limit_on_sat_steps(unsigned long n) {
  sat_step_limit = n;
  sat_steps_at_limit = stats.get_sat_search_steps();
}

// With too few models to improve on, the step is the true term and constrains nothing: after one
// model, previous = false asks for something better than it, while previous = true still gives
// true. Once the goal is reached nothing better can exist, hence false.
const Term_* OptSearch::search_get_linear_step_term(bool previous) const {
  if (stats.get_sat_search_steps() < (previous ? 2u : 1u)) {
    return mgr->get_true_term();
  }
  if (has_reached_goal()) {
    return mgr->get_false_term();
  }
  return make_better_than_optvalue(previous);
}

const Term_* OptSearch::search_get_binary_step_term(bool previous) const {
  return step == STEP_BINARY ? make_better_than_pivot(previous) : mgr->get_true_term();
}

// A null term and the constants true and false all give lit_Undef, so the literal alone does not
// tell "no constraint" from "impossible". One outer negation is stripped, so that a formula and
// its negation share a proxy variable and differ only in sign.
dpll::Lit OptSearch::term_to_lit(const Term_* t) const {
  if (!t || t->get_symbol() == mgr->get_true_symbol() || t->get_symbol() == mgr->get_false_symbol()) {
    return dpll::lit_Undef;
  }
  bool negated = false;
  if (t->get_symbol() == mgr->get_not_symbol()) {
    t = t->get_child(0);
    negated = true;
  }
  int v = -1;
  dpll->make_proxy(t, &v);
  return dpll::mk_lit(v, negated);
}

dpll::Lit OptSearch::search_get_linear_step_lit(bool previous) {
  // The separate valid flag is needed because lit_Undef is itself a proper result that may be
  // cached.
  CachedLit& c = step_lit_cache[previous ? 1 : 0];
  if (!c.valid) {
    c.literal = term_to_lit(search_get_linear_step_term(previous));
    c.valid = true;
  }
  return c.literal;
}

dpll::Lit OptSearch::search_get_binary_step_lit(bool previous) {
  CachedLit& c = step_lit_cache[previous ? 3 : 2];
  if (!c.valid) {
    c.literal = term_to_lit(search_get_binary_step_term(previous));
    c.valid = true;
  }
  return c.literal;
}

// The base keeps only the flag; the candidate value itself is left to the subclasses.
void OptSearch::candidate_optimum_store() { candidate_valid = true; }

bool OptSearch::candidate_optimum_valid() const { return candidate_valid; }

void OptSearch::candidate_optimum_discard() { candidate_valid = false; }

bool OptSearch::abs_threshold_condition() const { return false; }

// With this default, strategy 2 takes linear steps only; a subclass overrides it to let binary
// steps in.
bool OptSearch::adaptive_heuristic_requires_linear_step() const { return true; }

void OptSearch::do_search_start() {
  stats.search_start();
  started = true;
}

// Drops the two binary literals but keeps the linear ones, which depend on the optimum and not on
// the kind of step.
void OptSearch::do_search_step_start(search_step kind) {
  step = kind;
  if (kind == STEP_LINEAR) {
    stats.linear_step();
  } else if (kind == STEP_BINARY) {
    stats.binary_step();
  }
  // Each step has its own pivot.
  step_lit_cache[2] = CachedLit();
  step_lit_cache[3] = CachedLit();
}

// Counts refuted pivots since the last satisfiable step, which sets the count back to zero;
// propose_step_by_strategy compares it with the limit.
void OptSearch::do_search_step_unsat_pivot() { ++unsat_pivot_steps; }

void OptSearch::do_search_step_unsat() {
  stats.search_end();
  // Refuting a step that asked for something better proves a recorded optimum final; without a
  // model it means there is no solution at all. A refuted pivot proves neither and belongs in
  // do_search_step_unsat_pivot.
  status = status == STATUS_SAT_PARTIAL ? STATUS_SAT_OPTIMAL : STATUS_UNSAT;
  if (log_enabled) {
    log_search_terminated();
  }
}

void OptSearch::do_search_step_sat() {
  if (status == STATUS_UNKNOWN) {
    stats.search_is_sat(true);
    status = STATUS_SAT_PARTIAL;
  } else {
    stats.search_is_sat(false);
  }
  if (step == STEP_LINEAR) {
    stats.linear_step_sat();
  } else if (step == STEP_BINARY) {
    stats.binary_step_sat();
  }
  unsat_pivot_steps = 0;
  // The optimum the cached linear literal improved on is now the previous
  // one, so its literal serves the previous-optimum step unchanged.
  step_lit_cache[1] = step_lit_cache[0];
  // Emptied so that the next request builds a literal for the new optimum; a request made before
  // that optimum is recorded would cache a literal for the old one. If slot 0 was never filled,
  // slot 1 becomes invalid too and is built on demand.
  step_lit_cache[0] = CachedLit();
}

// Acts only on a partial result, so a second call after the search has ended changes nothing. The
// result is approximate when the threshold condition holds, otherwise optimal.
void OptSearch::do_check_termination() {
  if (status != STATUS_SAT_PARTIAL || !has_reached_goal()) {
    return;
  }
  stats.search_end();
  status = abs_threshold_condition() ? STATUS_SAT_APPROX : STATUS_SAT_OPTIMAL;
  if (log_enabled) {
    log_search_terminated();
  }
}

void OptSearch::search_step_start(search_step kind) {
  // Must come before the logging: the pivot term is read through step, which would otherwise still
  // name the kind of the step before.
  do_search_step_start(kind);
  if (log_enabled) {
    log_search_step_start();
    if (kind == STEP_BINARY) {
      log_search_step_learn_pivot(search_get_binary_step_term(false));
    }
  }
}

OptSearch::search_step OptSearch::propose_step_by_strategy() {
  // A limit of 0 makes strategies 1 and 2 always linear, since 0 >= 0 holds at once. A negative
  // setting turns into a huge one, -1 into 4294967295, and so hardly ever binds.
  const uint64_t limit = static_cast<uint32_t>(config->optimization.dpll.binary_unsat_step_limit);
  switch (strategy) {
    case 0:
      return STEP_LINEAR;
    case 1:
      // Strategy 1 goes linear until some linear step has been satisfiable, and again after too
      // many refuted pivots. With a limit of 3, three refutations in a row make the next step
      // linear, and it stays so until a model is found.
      if (unsat_pivot_steps >= limit || !stats.has_sat_linear_step()) {
        return STEP_LINEAR;
      }
      break;
    case 2:
      if (unsat_pivot_steps >= limit || adaptive_heuristic_requires_linear_step()) {
        return STEP_LINEAR;
      }
      break;
    default:
      break;
  }
  // Reached only when a binary step is wanted, so no pivot is computed in vain; when none can be
  // found the step falls back to linear.
  return compute_pivot() ? STEP_BINARY : STEP_LINEAR;
}

void OptSearch::check_code(api_code code) {
  if (code < API_OPTIMUM || code > API_ERROR) {
    throw Exception("Unrecognized code value.");
  }
}

void OptSearch::reset_model() {
  if (model) {
    model->unref();
    model = nullptr;
  }
}

void OptSearch::store_model(bool rebuild) {
  // The old model goes first, so that a failing build leaves no model
  // rather than a stale one.
  reset_model();
  // The reference that comes with the store passes to this search, so none is added here;
  // reset_model gives it back.
  model = build_store(opt_env, rebuild);
  if (model && partial_model_handler) {
    (*partial_model_handler)(this);
  }
}

void OptSearch::set_partial_model_handler(OptModelFoundHook* hook, OptSearchIterator first, OptSearchIterator last) {
  for (; first != last; ++first) {
    (*first)->set_partial_model_handler(hook);
  }
}

// Static because the call may delete the search: the caller must not touch the pointer after
// giving up its reference. The check precedes the decrement, as the unsigned count would wrap at
// zero.
void OptSearch::release(OptSearch* search) {
  TELD_ASSERT(search->refcount > 0 && "an objective search released more often than referenced");
  if (--search->refcount == 0) {
    delete search;
  }
}

void OptSearch::distribute_modelstore_values(OptSearchIterator first, OptSearchIterator last, bool rebuild,
                                             bool skip_self) {
  // Gives the reference back on every way out, including an exception raised by one of the
  // searches.
  struct StoreReference {
    ModelStore* store;
    ~StoreReference() { store->unref(); }
  } ref{build_store(opt_env, rebuild)};
  for (; first != last; ++first) {
    OptSearch* s = *first;
    if ((s == this && skip_self) || !s->search_should_continue()) {
      continue;
    }
    if (s->search_was_sat()) {
      // A search with an optimum takes only a model that improves on it,
      // which the current assignment tells by its improving literal.
      const dpll::Lit l = s->search_get_linear_step_lit(false);
      // A constant step has no literal to test, and one the engine has left unassigned does not
      // count as true; in both cases the search keeps its optimum.
      if (l == dpll::lit_Undef || dpll->value_lit(l) != l_True) {
        continue;
      }
    }
    const Term_* value = ref.store->get_value(s->get_objective()->cost_term);
    if (!value) {
      continue;
    }
    // The value is set before the step is reported. The step is passed false because the store for
    // this assignment has already been built above.
    s->candidate_optimum_store(value);
    s->search_step_sat(false);
  }
}

std::string OptSearch::print_term(const Term_* t) {
  std::ostringstream out;
  printer->print_atom(out, t, true);
  return out.str();
}

std::string OptSearch::label() { return print_term(objective->cost_term); }

std::string OptSearch::obj_fun() { return print_term(objective->term); }

std::string OptSearch::interval_to_str() {
  std::string lower = value_to_str(API_LOWER);
  std::string upper = value_to_str(API_UPPER);
  return "[ " + lower + ", " + upper + " ]";
}

// The range appears only where the bounds may still be apart. A partial search on x might read "
// (x 5), partial search, range: [ 0, 5 ]", an optimal one just " (x 5)".
std::string OptSearch::to_str() {
  std::string value;
  std::string note;
  bool range = false;
  switch (status) {
    case STATUS_UNKNOWN:
      value = "unknown";
      range = true;
      break;
    case STATUS_SAT_PARTIAL:
      value = value_to_str(API_OPTIMUM);
      note = "partial search";
      range = true;
      break;
    case STATUS_SAT_APPROX:
      value = value_to_str(API_OPTIMUM);
      note = "interval threshold";
      range = true;
      break;
    case STATUS_SAT_OPTIMAL:
      value = value_to_str(API_OPTIMUM);
      break;
    case STATUS_UNSAT:
      value = "unsat";
      break;
    default:
      break;
  }
  std::string out = " (" + obj_fun() + " " + value + ")";
  if (!note.empty()) {
    out += ", " + note;
  }
  if (range) {
    out += ", range: " + interval_to_str();
  }
  return out + "\n";
}

// The tail has to begin with the parenthesis that closes "obj(".
void OptSearch::write_log(const std::string& tail) {
  // The texts are built first: printing may fail, and a half-written
  // message would be left open in the logger.
  std::string text = "# " + log_additional_info() + "obj(" + label() + tail;
  *logger << loglevel(0) << flushlog;
  *logger << loglevel(0) << text << endlog;
}

void OptSearch::log_search_start() {
  std::string first = "# " + log_additional_info() + "obj(" + label() + ") := " + obj_fun();
  std::string second = "# " + log_additional_info() + "obj(" + label() + ") - search start: " + interval_to_str();
  *logger << loglevel(0) << flushlog;
  *logger << loglevel(0) << first << endlog;
  *logger << loglevel(0) << second << endlog;
}

void OptSearch::log_search_step_start() {
  std::string kind;
  uint64_t count = 0;
  if (step == STEP_LINEAR) {
    kind = "linear";
    count = stats.get_lin_search_steps();
  } else if (step == STEP_BINARY) {
    kind = "binary";
    count = stats.get_bin_search_steps();
  }
  write_log(") - " + kind + " step: " + std::to_string(count));
}

void OptSearch::log_search_step_learn_pivot(const Term_* pivot_term) {
  write_log(") - pivot: " + print_term(pivot_term));
}

// A refuted step tells something about the side still open: nothing smaller exists when
// minimising, so the lower bound moves, and the upper one when maximising.
void OptSearch::log_search_step_unsat() {
  if (objective->goal == Objective::GOAL_MINIMIZE) {
    log_update_lower_bound();
  } else if (objective->goal == Objective::GOAL_MAXIMIZE) {
    log_update_upper_bound();
  }
}

void OptSearch::log_search_step_sat() { write_log(") -  new: " + value_to_str(API_OPTIMUM)); }

void OptSearch::log_search_terminated() { write_log(std::string(") - search end: ") + status_name(status)); }

void OptSearch::log_update_lower_bound() { write_log(") -  update lower: " + interval_to_str()); }

void OptSearch::log_update_upper_bound() { write_log(") -  update upper: " + interval_to_str()); }

std::string OptSearch::log_additional_info() { return std::string(); }

uint64_t OptSearch::engine_conflicts() const { return dpll ? dpll->get_stats().conflicts : 0; }

void OptSearch::reset_step_conflicts() {
  lin_conflicts = bin_conflicts = 1;
  last_conflicts = 0;
}

// Call it after do_search_step_sat, since the test below expects the step just taken to be
// counted. From the starting values 1, 1 and 0: a first linear model at 40 conflicts charges
// nothing, a second at 100 makes lin_conflicts 61, and a binary one at 130 makes bin_conflicts 31.
OptSearch::step_charge OptSearch::charge_sat_step() {
  const uint64_t now = engine_conflicts();
  step_charge charged = CHARGED_NONE;
  if (step == STEP_LINEAR) {
    if (stats.get_sat_search_steps() > 1) {
      lin_conflicts += now - last_conflicts;
      charged = CHARGED_LINEAR;
    }
  } else if (step == STEP_BINARY) {
    bin_conflicts += now - last_conflicts;
    charged = CHARGED_BINARY;
  }
  // Moved on even when nothing was charged, so that the conflicts of the first model do not fall
  // on the next step.
  last_conflicts = now;
  return charged;
}

void OptSearch::charge_unsat_pivot() {
  const uint64_t now = engine_conflicts();
  bin_conflicts += now - last_conflicts;
  last_conflicts = now;
}

}  // namespace opt
}  // namespace zolt
