// The IC3 engine object: the model as the caller builds it, options by
// name, the working model built once at initialisation, a prover made
// for every prove with what the previous one learnt, and the read-outs of
// the last prove.

#include "ic3/front/environment.h"

#include "smt/api/environment.h"
#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/termination.h"

#include <sstream>

namespace zolt::ic3 {

namespace {

// Keeps two copies of the problem behind one handle: the caller's transition system, filled by the
// building calls, and the working model, which initialisation builds from it and the provers read.
// Later constraints and properties go to the working model as well. A prove first resets the
// state, which makes or keeps a prover, then stores the answer and its property index for the
// read-outs. Failures leave as Prover::error with code -1 unless another code is given, and the
// read-outs that need an initialised model or a decided prove refuse without one.
[[noreturn]] void fail(const char* message, int code = -1) { throw Prover::error(message, code); }

// Runs f; a solver failure that is not the engine's own error becomes one
// with the same text.
template <class F>
auto wrapped(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Prover::error&) {
    // Prover::error derives from Exception, so this handler has to come first; the next one would
    // rebuild the error with -1 and lose its own code.
    throw;
  } catch (const Exception& e) {
    throw Prover::error(e.get_msg(), -1);
  }
}

// Compares symbols by pointer against those of the same manager. The constants true and false
// count as connectives, so add_predicate refuses them too.
bool is_connective(TermManager* tm, const Symbol* s) {
  return s == tm->get_true_symbol() || s == tm->get_false_symbol() || s == tm->get_and_symbol() ||
         s == tm->get_or_symbol() || s == tm->get_not_symbol() || s == tm->get_iff_symbol();
}

}  // namespace

// ---------------------------------------------------------------------------
// The state

ProverState::ProverState(zolt::Environment* solver, TermManager* tm) : ModelManager(tm), solver(solver), model(tm) {
  logger.enable_section("IC3");
}

// Members die in reverse order of declaration, so without the explicit reset the model member
// would be destroyed before the prover.
ProverState::~ProverState() {
  // The prover reads the working model and the options: it goes first.
  prover.reset();
}

// Three cases lead here. On the first prove there is no prover, so one is made and given the
// caller's learnt record. On a later prove without incremental BMC, the old prover's record is
// taken, the prover is replaced and the record passed on. With the incremental option the prover
// stays and just the answer fields are cleared.
void ProverState::reset() {
  std::unique_ptr<Prover::LearntInfo> info;
  const bool keep = prover != nullptr && options.bmc().incremental;
  if (prover != nullptr && !keep) {
    if (prover->supports_learnt_info()) {
      info.reset(prover->get_learnt_info());
    }
    // Destroyed before its successor is made, so two provers never share the working model; the
    // null pointer also makes the next test build a new one. The learnt record has to be fetched
    // before this.
    prover.reset();
  } else {
    // Moving empties the member, so a record given through set_learnt_info serves a single prove;
    // later ones get what the previous prover learnt.
    info = std::move(learnt);
  }
  if (prover == nullptr) {
    prover.reset(new_ic3_prover(logger, this, &options, static_cast<ProverMode::Mode>(mode)));
    // Callbacks are handed over just when a prover is made. One registered while a prover is being
    // kept waits until a new prover is built.
    if (search_bound_cb != nullptr) {
      prover->set_search_bound_callback(search_bound_cb);
    }
    if (param_region_cb != nullptr && prover->supports_param_region_callback()) {
      prover->set_param_region_callback(param_region_cb);
    }
  }
  // Cleared before the search starts, so that a prove ending in an exception leaves no answer or
  // witness from an earlier one.
  result = l_Undef;
  result_property = -1;
  witness_lits.clear();
  loopback = -1;
  if (info != nullptr && prover->supports_learnt_info()) {
    // The prover copies what it needs; the record dies here.
    prover->set_learnt_info(info.get());
  }
}

// ---------------------------------------------------------------------------
// Construction, verbosity, options

Environment::Environment(zolt::Environment* solver) : state_(new ProverState(solver, solver->get_term_manager())) {}

Environment::~Environment() { delete state_; }

ProverState* Environment::checked_state() const {
  if (state_ == nullptr) {
    fail("invalid state");
  }
  return state_;
}

// Level 0 stays 0, and levels above 3 are treated like 3, so 7 gives engine level 5.
void Environment::set_verbosity(uint64_t level) {
  ProverState* s = checked_state();
  // The flat levels 1, 2 and 3 are the engine's message levels 3, 4 and 5:
  // levels 1 and 2 are the provers' own summaries.
  s->logger.set_verbosity(level == 0 ? 0 : level == 1 ? 3 : level == 2 ? 4 : 5);
}

void Environment::set_option(const std::string& name, const std::string& value) {
  ProverState* s = checked_state();
  wrapped([&] {
    // Exactly one dot splits the name into section and key: "a.b" is set as key "b" of section
    // "a". A name with no dot, or with two or more such as "a.b.c", is passed on whole.
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos && name.find('.', dot + 1) == std::string::npos) {
      s->options.set_option(name.substr(0, dot), name.substr(dot + 1), value);
    } else {
      s->options.set_option(std::string(), name, value);
    }
  });
}

void Environment::parse_options(const std::string& text) {
  ProverState* s = checked_state();
  wrapped([&] {
    std::istringstream in(text);
    // The failure is raised inside the wrapper, which passes an engine error through unchanged;
    // other solver exceptions from the load get code -1.
    if (!s->options.load(in)) {
      fail("Error reading configuration");
    }
  });
}

std::string Environment::options_help() {
  ProverState* s = checked_state();
  return wrapped([&] {
    std::ostringstream out;
    s->options.print_help(out, true, true);
    return out.str();
  });
}

// ---------------------------------------------------------------------------
// Building the model

void Environment::add_state_var(const Term_* cur, const Term_* next) {
  ProverState* s = checked_state();
  if (cur == nullptr || next == nullptr) {
    fail("Invalid state var arguments");
  }
  wrapped([&] { s->model.add_state_var(cur, next); });
}

void Environment::set_init(const Term_* f) {
  ProverState* s = checked_state();
  if (f == nullptr) {
    fail("Invalid init formula");
  }
  s->model.set_init(f);
}

void Environment::set_trans(const Term_* f) {
  ProverState* s = checked_state();
  if (f == nullptr) {
    fail("Invalid trans formula");
  }
  s->model.set_trans(f);
}

std::size_t Environment::add_property(const Term_* f, int kind) {
  ProverState* s = checked_state();
  // PROP_INVALID is refused here; below, PROP_LIVE maps to a live property and every other value
  // to an invariant.
  if (kind == PROP_INVALID) {
    fail("invalid property kind");
  }
  if (f == nullptr) {
    fail("invalid property formula");
  }
  return wrapped([&] {
    const Property::Kind k = kind == PROP_LIVE ? Property::KIND_LIVE : Property::KIND_INVAR;
    // The working model checks the formula first, so that a refused
    // property is in neither copy and the two keep one numbering.
    if (s->initialised) {
      s->ModelManager::add_property(Property(f, k));
    }
    s->model.add_property(f, k);
    // The first property gets index 0. This is the number prove and get_property take.
    return s->model.properties().size() - 1;
  });
}

void Environment::add_init_constraint(const Term_* f) {
  ProverState* s = constraint_state(f);
  // Goes to both copies: the prover reads the working model, while get_init and the model export
  // read the caller's.
  s->ModelManager::add_init_constraint(f);
  s->model.add_init(f);
}

void Environment::add_step_constraint(const Term_* f, int step) {
  ProverState* s = constraint_state(f);
  // Kept in the working model alone, so neither the read-back calls nor the exported model show a
  // step constraint.
  s->ModelManager::add_step_constraint(f, step);
}

void Environment::add_trans_constraint(const Term_* f) {
  ProverState* s = constraint_state(f);
  s->ModelManager::add_trans_constraint(f);
  s->model.add_trans(f);
}

ProverState* Environment::constraint_state(const Term_* f) const {
  ProverState* s = checked_state();
  // Tested before the formula, so a null constraint on an uninitialised handle is reported as the
  // missing initialisation.
  if (!s->initialised) {
    fail("state not initialized");
  }
  if (f == nullptr) {
    fail("invalid constraint formula");
  }
  return s;
}

void Environment::add_param(const Term_* p) {
  ProverState* s = checked_state();
  if (p == nullptr) {
    fail("invalid param formula");
  }
  s->model.add_parameter(p);
}

void Environment::add_predicate(const Term_* p) {
  ProverState* s = checked_state();
  TermManager* tm = s->term_manager();
  // A predicate is an atom: connectives would only restate other
  // predicates to the abstraction.
  if (p == nullptr || p->get_symbol()->get_output_type() != tm->get_bool_type() || is_connective(tm, p->get_symbol())) {
    fail("invalid predicate formula");
  }
  s->model.add_predicate(p);
}

void Environment::set_kzeno_time_var(const Term_* v) {
  ProverState* s = checked_state();
  if (v == nullptr) {
    fail("invalid kzeno time var");
  }
  s->model.set_kzeno_time_var(v);
}

void Environment::set_kzeno_bound(uint64_t index, const Term_* bound) {
  ProverState* s = checked_state();
  if (bound == nullptr) {
    fail("invalid kzeno bound");
  }
  s->model.add_kzeno_bound(index, bound);
}

void Environment::add_diverging_var_predicate(const Term_* var, const Term_* pred) {
  ProverState* s = checked_state();
  if (var == nullptr) {
    fail("invalid term");
  }
  if (pred == nullptr) {
    fail("invalid predicate");
  }
  s->model.add_diverging_var_predicate(var, pred);
}

void Environment::set_search_bound_callback(const Prover::SearchBoundCallback* cb) {
  // Just the pointer is stored, so the callback must outlive its use by the prover. Null means
  // that the next new prover gets none.
  checked_state()->search_bound_cb = cb;
}

void Environment::set_param_region_callback(Prover::ParamRegionCallback* cb) { checked_state()->param_region_cb = cb; }

// ---------------------------------------------------------------------------
// Initialisation and proving

void Environment::initialize(int mode) {
  ProverState* s = checked_state();
  // The working model is built once per handle; later additions go through the constraint calls
  // and add_property.
  if (s->initialised) {
    fail("already initialized");
  }
  wrapped([&] {
    s->ModelManager::init(s->model);
    s->logger("IC3") << loglevel(3) << "input model statistics:\n" << s->stats_str() << endlog;
    // A negative mode would pass for "not initialised" with the witness
    // builder: it is refused like the modes above the last.
    if (mode < MODE_IC3 || mode > MODE_KINDUCTION) {
      fail("unknown operating mode");
    }
    // The features come from the working model, so this has to follow its init.
    s->options.update_options(s->features());
    s->mode = mode;
    // Set after the steps above have succeeded: if one throws, prove and the constraint calls keep
    // refusing the handle. The mode is stored before the witness builder is installed, since that
    // choice depends on it.
    s->initialised = true;
    install_witness_builder(s);
  });
}

bool Environment::prove(uint64_t index) {
  ProverState* s = checked_state();
  // Checked in 64 bits, before the index is narrowed to int for the prover. It also precedes the
  // initialisation test, so an empty, uninitialised model reports an invalid property.
  if (index >= s->model.properties().size()) {
    fail("invalid property index", ZOLT_IC3_INVALID_PROPERTY);
  }
  if (!s->initialised) {
    fail("solver not initialized", ZOLT_IC3_NOT_INITIALISED);
  }
  try {
    // Read at every prove: the caller may install its test at any time.
    s->set_termination_test(s->solver->get_termination_test());
    s->reset();
    // Measured after the reset, so the cost of building the prover is not in the figures.
    const double cpu = get_cpu_time_sec();
    const uint64_t mem = get_mem_used_bytes();
    const lbool answer = s->prover->prove(static_cast<int>(index));
    s->prove_time = get_cpu_time_sec() - cpu;
    const uint64_t mem_after = get_mem_used_bytes();
    // The difference is unsigned: going from 300 MB to 280 MB would wrap to a huge number, so a
    // shrinking process counts as 0.
    s->prove_memory = mem_after > mem ? mem_after - mem : 0;
    // The bool result has no room for a third value, so an undecided search leaves as an
    // exception. The handler below rethrows it with its code intact.
    if (is_undef(answer)) {
      s->result = l_Undef;
      fail("selected algorithm returned unknown", ZOLT_IC3_UNKNOWN);
    }
    s->result = answer;
    s->result_property = static_cast<int>(index);
    return answer == l_True;
  } catch (const Prover::error&) {
    s->result_property = -1;
    throw;
  } catch (const Exception& e) {
    s->result_property = -1;
    throw Prover::error(e.get_msg(), -1);
  } catch (const TerminationTest::terminated&) {
    // The caller's termination test stopped a solver of the prover: the
    // prove ends without an answer and the handle stays usable.
    s->result = l_Undef;
    s->result_property = -1;
    throw Prover::error("interrupted", -1);
  }
}

// ---------------------------------------------------------------------------
// Read-outs of the last prove

int Environment::witness_loopback() {
  ProverState* s = checked_state();
  // Zero is a valid state index, the first state; reset stores -1, which is refused here.
  if (s->loopback < 0) {
    fail("invalid loopback");
  }
  return s->loopback;
}

std::pair<const Term_*, const Term_*> Environment::witness_klive_data() {
  ProverState* s = checked_state();
  // The property index is -1 until a prove is decided and again after one fails, so this refuses
  // then. The data is read from the working model's property, not from the caller's copy.
  if (s->result_property < 0 || static_cast<std::size_t>(s->result_property) >= s->properties().size()) {
    fail("invalid state");
  }
  const Property& p = s->properties()[static_cast<std::size_t>(s->result_property)];
  return {p.klive_counter, p.klive_time};
}

std::vector<const Term_*> Environment::witness_diverging_vars() {
  std::vector<const Term_*> out;
  // Without a prover the list is empty rather than an error; a prover that does not override the
  // call also leaves it empty.
  if (state_ != nullptr && state_->prover != nullptr) {
    state_->prover->get_counterexample_diverging_vars(out);
  }
  return out;
}

Prover::Stats Environment::stats() {
  ProverState* s = checked_state();
  if (s->prover == nullptr) {
    fail("undefined prover status");
  }
  Prover::Stats out = s->prover->get_stats();
  add_stat(out, "total_time", s->prove_time);
  // Integer division gives whole mebibytes, rounded down: 3000000 bytes are printed as 2. The time
  // is a double and gets three decimals, so 0.25 seconds becomes 0.250.
  add_stat(out, "mem_used_mb", s->prove_memory / (uint64_t(1) << 20));
  return out;
}

// ---------------------------------------------------------------------------
// Reading the model back

std::size_t Environment::num_state_vars() {
  ProverState* s = checked_state();
  // The count comes from the caller's model, yet it is given out only after initialisation, unlike
  // the counts of properties, params and predicates.
  if (!s->initialised) {
    fail("prover not initialized");
  }
  return s->model.statevars().size();
}

std::pair<const Term_*, const Term_*> Environment::get_state_var(uint64_t index) {
  ProverState* s = checked_state();
  if (!s->initialised) {
    fail("prover not initialized");
  }
  if (index >= s->model.statevars().size()) {
    fail("invalid index for state var");
  }
  return s->model.statevars()[index];
}

const Term_* Environment::get_init() {
  ProverState* s = checked_state();
  if (s->model.init() == nullptr) {
    fail("init formula not set");
  }
  return s->model.init();
}

const Term_* Environment::get_trans() {
  ProverState* s = checked_state();
  if (s->model.trans() == nullptr) {
    fail("trans formula not set");
  }
  return s->model.trans();
}

std::size_t Environment::num_properties() { return checked_state()->model.properties().size(); }

const Term_* Environment::get_property(uint64_t index) {
  ProverState* s = checked_state();
  if (index >= s->model.properties().size()) {
    fail("invalid index for property");
  }
  return s->model.properties()[index].formula;
}

int Environment::get_property_kind(uint64_t index) {
  ProverState* s = checked_state();
  if (index >= s->model.properties().size()) {
    fail("invalid index for property");
  }
  // Reverses the mapping of add_property. Both kinds return inside the switch, so the value after
  // it is reached just for a kind outside the enumeration.
  switch (s->model.properties()[index].kind) {
    case Property::KIND_INVAR:
      return PROP_INVAR;
    case Property::KIND_LIVE:
      return PROP_LIVE;
  }
  return PROP_INVALID;
}

std::size_t Environment::num_params() { return checked_state()->model.params().size(); }

const Term_* Environment::get_param(uint64_t index) {
  ProverState* s = checked_state();
  if (index >= s->model.params().size()) {
    fail("invalid index for param");
  }
  return s->model.params()[index];
}

std::size_t Environment::num_predicates() { return checked_state()->model.predicates().size(); }

const Term_* Environment::get_predicate(uint64_t index) {
  ProverState* s = checked_state();
  if (index >= s->model.predicates().size()) {
    fail("invalid index for predicate");
  }
  return s->model.predicates()[index];
}

// ---------------------------------------------------------------------------
// Learnt information

Prover::LearntInfo* Environment::get_learnt_info() {
  // A missing state, prover or support gives null instead of an error, so callers have to test the
  // result. A record that is returned belongs to them.
  if (state_ == nullptr || state_->prover == nullptr || !state_->prover->supports_learnt_info()) {
    return nullptr;
  }
  return state_->prover->get_learnt_info();
}

void Environment::set_learnt_info(const Prover::LearntInfo* info) {
  ProverState* s = checked_state();
  // The record seeds the first prover, so it is accepted only before initialisation.
  if (s->initialised) {
    fail("invalid state");
  }
  // The clone leaves the caller's record with the caller. A second call replaces the stored copy,
  // and null drops it.
  s->learnt.reset(info != nullptr ? info->clone() : nullptr);
}

}  // namespace zolt::ic3
