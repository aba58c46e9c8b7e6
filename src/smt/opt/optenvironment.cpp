// The optimising solver instance: objectives, soft formulas, objective
// backtrack points, optimising checks and all-SMT, objective models.

#include "smt/opt/optenvironment.h"

#include "smt/api/optcapitracer.h"
#include "smt/opt/boxengine.h"
#include "smt/opt/bvbitsearch.h"
#include "smt/opt/fpbitsearch.h"
#include "smt/opt/lemliftengine.h"
#include "smt/opt/lexengine.h"
#include "smt/opt/maxresengine.h"
#include "smt/opt/optengine.h"
#include "smt/opt/paretoengine.h"
#include "smt/opt/pbmanager.h"
#include "smt/smtlib/optsmtlib2apitracer.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/termination.h"

#include <sstream>

namespace zolt::opt {

namespace {

// Mode 2 selects the C API tracer. Every other mode gets the SMT-LIB 2 tracer, whose flag is true
// for mode 1 alone.
std::unique_ptr<ApiTracer> make_opt_tracer(const Configuration* config, TermManager* mgr, std::ostream& out, int mode,
                                           bool dump_settings) {
  if (mode == 2) {
    return std::make_unique<OptCApiTracer>(config, mgr, out, dump_settings);
  }
  return std::make_unique<OptSmtLib2ApiTracer>(config, mgr, out, mode == 1, dump_settings);
}

// Keeps the plain calls an operation makes for its own work out of the
// trace while it lives, on every way out.
class TraceIgnore {
 public:
  explicit TraceIgnore(ApiTracer* t) : t_(t) {
    if (t_) {
      t_->trace_ignore(true);
    }
  }
  ~TraceIgnore() { end(); }
  // Clearing the pointer makes a second call harmless: an operation can end the silence early to
  // record itself, and the destructor then finds nothing to do.
  void end() {
    if (t_) {
      t_->trace_ignore(false);
      t_ = nullptr;
    }
  }
  TraceIgnore(const TraceIgnore&) = delete;
  TraceIgnore& operator=(const TraceIgnore&) = delete;

 private:
  ApiTracer* t_;
};

// Sets a flag for its life.
class FlagSet {
 public:
  // The destructor writes false and not the earlier value, so two of these on the same flag must
  // not overlap: the inner one would clear it for the outer.
  explicit FlagSet(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagSet() { flag_ = false; }
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

 private:
  bool& flag_;
};

}  // namespace

namespace detail {

// Works on a copy, so the two settings forced here do not show up in the caller's configuration.
PreparedConfiguration::PreparedConfiguration(const Configuration* config) {
  config->copy_to(&prepared);
  prepared.model_generation = true;
  prepared.preprocessor.toplevel_propagation = false;
}

}  // namespace detail

// `this->config` is the member the base class set up, not the parameter of the same name. The
// generator is seeded from it, so equal seeds give equal sequences of shuffles.
OptEnvironment::OptEnvironment(Configuration* config)
    : detail::PreparedConfiguration(config),
      Environment(&prepared, false),
      factory(this),
      shuffle_rng(static_cast<std::mt19937::result_type>(this->config.random_seed)) {
  construct_members();
}

OptEnvironment::OptEnvironment(Configuration* config, TermManager* manager)
    : detail::PreparedConfiguration(config),
      Environment(config, manager, false),
      factory(this),
      shuffle_rng(static_cast<std::mt19937::result_type>(this->config.random_seed)) {
  construct_members();
}

// A constructor that throws does not get its destructor run, so the engines made before a failure
// are freed here before the error goes on.
void OptEnvironment::construct_members() {
  try {
    init_api_tracer();
    box_engine = new BoxEngine(this);
    unilex_engine = new UniLexEngine(this);
    itelex_engine = new IteLexEngine(this);
    paretogia_engine = new ParetoGiaEngine(this);
    paretolex_engine = new ParetoLexEngine(this);
    maxres_engine = new MaxResEngine(this);
    lemlift_engine = new LemLiftEngine(this);
    obvbs_engine = new OBVBSEngine(this);
    obvwa_engine = new OBVWAEngine(this);
    ofpbs_engine = new OFPBSEngine(this);
    ofpbls_engine = new OFPBLSEngine(this);
    pb_manager = new PBManager(this);
    // The order of this list is the order in which listeners are told of an event: the engines
    // first, the pseudo-boolean manager last.
    listeners = {box_engine,     unilex_engine, itelex_engine, paretogia_engine, paretolex_engine, maxres_engine,
                 lemlift_engine, obvbs_engine,  obvwa_engine,  ofpbs_engine,     ofpbls_engine,    pb_manager};
  } catch (...) {
    destroy_members();
    throw;
  }
}

// Runs from the destructor and from a failed construction. Deleting a null pointer does nothing,
// so a partly built set can pass through, and the pointers are nulled afterwards so that a second
// call frees nothing twice. The listener list goes first because it holds the same pointers.
void OptEnvironment::destroy_members() {
  listeners.clear();
  for (Engine* e : std::initializer_list<Engine*>{box_engine, unilex_engine, itelex_engine, paretogia_engine,
                                                  paretolex_engine, maxres_engine, lemlift_engine, obvbs_engine,
                                                  obvwa_engine, ofpbs_engine, ofpbls_engine}) {
    delete e;
  }
  box_engine = nullptr;
  unilex_engine = nullptr;
  itelex_engine = nullptr;
  paretogia_engine = nullptr;
  paretolex_engine = nullptr;
  maxres_engine = nullptr;
  lemlift_engine = nullptr;
  obvbs_engine = obvwa_engine = ofpbs_engine = ofpbls_engine = nullptr;
  delete pb_manager;
  pb_manager = nullptr;
}

OptEnvironment::~OptEnvironment() {
  destroy_members();
  // The searches' model stores describe this instance's engine: they go
  // before it does.
  objectives.reset();
}

void OptEnvironment::init_api_tracer() { open_tracer(make_opt_tracer, true); }

// Silent while `optimizing` is set: the formulas and backtrack points that a running engine adds
// for its own search are not reported to the listeners as changes to the user's problem.
template <class F>
void OptEnvironment::notify(F f) {
  if (optimizing) {
    return;
  }
  for (NotifyIterator it = notify_begin(); it != notify_end(); ++it) {
    f(*it);
  }
}

void OptEnvironment::recover() {
  // A failure while the assertions went to the engine rebuilds it too, at
  // the next plain check: that must not happen under a running search.
  if (interrupted || replay_pending) {
    reset_after_interrupted();
  }
}

// Objectives.

OptSearch* OptEnvironment::make_minimize(const Term_* term, const std::string& id, bool is_signed) {
  recover();
  OptSearch* s = factory.make_minimize(term, id, is_signed);
  if (ApiTracer* t = tracer.get()) {
    t->trace_make_minimize(s, term, id, is_signed);
  }
  return s;
}

OptSearch* OptEnvironment::make_maximize(const Term_* term, const std::string& id, bool is_signed) {
  recover();
  OptSearch* s = factory.make_maximize(term, id, is_signed);
  if (ApiTracer* t = tracer.get()) {
    t->trace_make_maximize(s, term, id, is_signed);
  }
  return s;
}

OptSearch* OptEnvironment::make_minmax(const std::vector<const Term_*>& terms, const std::string& id, bool is_signed) {
  recover();
  OptSearch* s = factory.make_minmax(terms, id, is_signed);
  if (ApiTracer* t = tracer.get()) {
    t->trace_make_minmax(s, terms, id, is_signed);
  }
  return s;
}

OptSearch* OptEnvironment::make_maxmin(const std::vector<const Term_*>& terms, const std::string& id, bool is_signed) {
  // An empty list gives null before any recovery or tracing takes place, so the call leaves no
  // mark on the instance.
  if (terms.empty()) {
    return nullptr;
  }
  recover();
  OptSearch* s = factory.make_maxmin(terms, id, is_signed);
  if (ApiTracer* t = tracer.get()) {
    t->trace_make_maxmin(s, terms, id, is_signed);
  }
  return s;
}

void OptEnvironment::assert_optsearch(OptSearch* search) {
  recover();
  {
    // The inner block ends the silence before the trace call below. The definition's assertion
    // therefore stays out of the trace, while the assertion of the objective itself is recorded.
    TraceIgnore ignore(tracer.get());
    objectives.assert_optsearch(search);
    assert_formula(search->get_objective()->definition);
  }
  if (ApiTracer* t = tracer.get()) {
    t->trace_assert_optsearch(search);
  }
  notify([](OptNotify* n) { n->notify_assert_objective(); });
}

void OptEnvironment::destroy_optsearch(OptSearch* search) {
  // Traced before the release, since the search may no longer exist after it.
  if (ApiTracer* t = tracer.get()) {
    t->trace_destroy_optsearch(search);
  }
  OptSearch::release(search);
}

void OptEnvironment::assert_soft_formula(const Term_* formula, const Term_* weight, const std::string& id) {
  recover();
  // Recorded before the silence begins; whatever the manager asserts to encode the soft formula is
  // then left out of the trace.
  if (ApiTracer* t = tracer.get()) {
    t->trace_assert_soft_formula(formula, weight, id);
  }
  TraceIgnore ignore(tracer.get());
  notify([](OptNotify* n) { n->notify_assert_soft_formula(); });
  pb_manager->assert_soft_formula(formula, weight, id);
}

void OptEnvironment::push_obj_backtrack_point() {
  notify([](OptNotify* n) { n->notify_push_backtrack_point(); });
  objectives.push_backtrack_point();
}

void OptEnvironment::pop_obj_backtrack_point() {
  notify([](OptNotify* n) { n->notify_pop_backtrack_point(); });
  objectives.pop_backtrack_point();
}

void OptEnvironment::set_partial_model_handler(OptModelFoundHook* hook) {
  // The factory passes the hook to searches it makes later, and the second call covers those
  // already asserted. Dropping either would leave one group without the handler.
  factory.set_partial_model_handler(hook);
  OptSearch::set_partial_model_handler(hook, optsearch_begin(), optsearch_end());
}

void OptEnvironment::set_maxsat_interface(dpll::MaxSatInterface* maxsat) {
  lemlift_engine->set_maxsat_interface(maxsat);
}

DpllClauseSink* OptEnvironment::make_clause_sink() {
  // The lemma-lifting engine has the first say. When it is absent or answers null, the plain sink
  // of the base class is used.
  if (lemlift_engine) {
    if (DpllClauseSink* sink = lemlift_engine->make_clause_sink(term_manager, dpll, polarity_checker)) {
      return sink;
    }
  }
  return Environment::make_clause_sink();
}

void OptEnvironment::set_pareto_model_handler(OptModelFoundHook* hook) {
  // Only the engine selected at this moment receives the hook. Changing `pareto_engine` afterwards
  // does not carry it over, so the handler has to be set again; with any other setting the hook is
  // dropped silently.
  switch (config.optimization.pareto_engine) {
    case 0:
      paretogia_engine->set_pareto_model_handler(hook);
      break;
    case 1:
      paretolex_engine->set_pareto_model_handler(hook);
      break;
    default:
      break;
  }
}

// Checks.

void OptEnvironment::assert_formula(const Term_* term) {
  notify([](OptNotify* n) { n->notify_assert_formula(); });
  Environment::assert_formula(term);
}

// Without objectives this is an ordinary check; otherwise the multi-objective mode decides. The
// check is traced only when it returns an answer: an exception leaves through the handlers, and
// the guard's destructor turns tracing back on.
int OptEnvironment::check() {
  TraceIgnore ignore(tracer.get());
  int answer = -1;
  try {
    pb_manager->push();
    if (optsearch_begin() == optsearch_end()) {
      answer = Environment::do_check();
    } else if (!config.model_generation) {
      throw error("optimizer: model generation must be enabled.");
    } else {
      answer = do_check_optimize();
    }
  } catch (const TerminationTest::terminated&) {
    // The flag makes the next call that goes through `recover` rebuild the engine, and the status
    // is set to unknown so that no earlier answer stands.
    interrupted = true;
    status = -1;
    throw;
  } catch (const Exception& e) {
    // Throws a plain Exception with the same message, so callers see one type whatever the derived
    // class was.
    throw Exception(e.get_msg());
  }
  ignore.end();
  if (ApiTracer* t = tracer.get()) {
    t->trace_check();
  }
  return answer;
}

// Order matters here: recover, reset the searches, tell the listeners, and only then raise
// `optimizing`. Once the flag is up, `notify` is mute and the backtrack points no longer touch the
// pseudo-boolean manager.
int OptEnvironment::do_check_optimize() {
  if (optsearch_begin() == optsearch_end()) {
    throw error("optimize: there are no objectives.");
  }
  // The recovery rebuilds the engine: it comes before the searches are
  // reset, or they would keep the engine it deleted.
  recover();
  OptSearch::reset(optsearch_begin(), optsearch_end());
  const int mode = config.optimization.multi_objective_mode;
  for (NotifyIterator it = notify_begin(); it != notify_end(); ++it) {
    (*it)->notify_check();
  }
  FlagSet running(optimizing);
  try {
    switch (mode) {
      case 0:
        return do_box_optimize(optsearch_begin(), optsearch_end());
      case 1:
        return do_lex_optimize(optsearch_begin(), optsearch_end());
      case 2:
        return do_par_optimize(optsearch_begin(), optsearch_end());
      default:
        return -1;
    }
  } catch (const TerminationTest::terminated&) {
    interrupted = true;
    throw;
  }
}

int OptEnvironment::allsat(const AllSatModelFoundHook* hook, const std::vector<const Term_*>& important) {
  TraceIgnore ignore(tracer.get());
  int answer = -1;
  try {
    // Has to come before the objectives are looked at and any engine runs, as in `check`.
    pb_manager->push();
    answer = optsearch_begin() == optsearch_end() ? Environment::allsat(hook, important) : do_allsat(hook, important);
  } catch (const TerminationTest::terminated&) {
    interrupted = true;
    status = -1;
    optimizing = false;
    throw;
  } catch (const Exception& e) {
    optimizing = false;
    throw Exception(e.get_msg());
  }
  ignore.end();
  if (ApiTracer* t = tracer.get()) {
    t->trace_check_allsat(important);
  }
  return answer;
}

int OptEnvironment::do_allsat(const AllSatModelFoundHook* hook, const std::vector<const Term_*>& important) {
  const int mode = config.optimization.multi_objective_mode;
  // Modes 0 and 2 do not yield one combined optimum to hold fixed, so two objectives are refused
  // there, while a single one is accepted in every mode.
  if ((mode == 0 || mode == 2) && optsearch_end() - optsearch_begin() > 1) {
    throw error("allsat: multiple objectives only supported in lexicographic optimization mode");
  }
  if (do_check_optimize() != 1) {
    return 0;
  }
  // Raised only after `do_check_optimize` has returned, because that call clears the flag on its
  // way out. It is also declared before `pop_back`, and locals die in reverse order, so the final
  // pops still run with the flag set and leave the pseudo-boolean manager alone.
  FlagSet running(optimizing);
  // Starts from true, the neutral element of the conjunction, and gains one equality per
  // objective. With optima 3 and 5 the enumeration runs under "first cost equals 3 and second cost
  // equals 5".
  const Term_* at_optimum = term_manager->get_true_term();
  for (OptSearchIterator it = optsearch_begin(); it != optsearch_end(); ++it) {
    OptSearch* s = *it;
    // An unbounded objective has no finite value to equate with, and a strict one only approaches
    // its value without reaching it, so an equality would describe no model.
    if (s->value_is_unbounded(OptSearch::API_OPTIMUM)) {
      throw error("allsat: unbounded objectives not supported");
    }
    if (s->value_is_strict(OptSearch::API_OPTIMUM)) {
      throw error("allsat: strict-valued objectives not supported");
    }
    at_optimum =
        term_manager->make_and(at_optimum, s->make_equal(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr)));
  }
  // The equalities hold for this enumeration only: a later check must see
  // the whole problem again.
  const unsigned depth = num_backtrack_points();
  push_backtrack_point();
  struct PopBack {
    OptEnvironment* env;
    unsigned depth;
    // Pops down to the recorded depth and not just once, which also removes points left behind by
    // an enumeration that failed midway. Exceptions are swallowed because one escaping a
    // destructor ends the program.
    ~PopBack() {
      try {
        while (env->num_backtrack_points() > depth) {
          env->pop_backtrack_point();
        }
      } catch (...) {
      }
    }
  } pop_back{this, depth};
  assert_formula(at_optimum);
  return Environment::allsat(hook, important);
}

// Models and reports.

void OptEnvironment::load_objective_model(int index) {
  if (ApiTracer* t = tracer.get()) {
    t->trace_load_objective_model(index);
  }
  const long n = optsearch_end() - optsearch_begin();
  if (n == 0) {
    throw error("load-objective-model: there is no objective.");
  }
  // Any index is accepted and wraps around. With three objectives, 4 selects position 1; -1 leaves
  // remainder -1, which becomes 2, the last one. The empty case is refused above, since a
  // remainder by zero is undefined.
  long k = index % n;
  if (k < 0) {
    k += n;
  }
  load_objective_model(*(optsearch_begin() + k), false);
}

void OptEnvironment::load_objective_model(OptSearch* search, bool force) {
  if (ApiTracer* t = tracer.get()) {
    t->trace_load_objective_model(search);
  }
  // With `force` set, a search without a solution is no error: the current model is dropped and
  // none is put in its place.
  if (!force && !search->search_was_sat()) {
    throw error("load-objective-model: objective has no solution.");
  }
  reset_model();
  if (search->search_was_sat()) {
    ModelStore* m = search->get_model();
    if (!m) {
      throw error("model generation not enabled");
    }
    // The search keeps its own reference, so this instance takes another before it stores the
    // pointer.
    m->ref();
    model_store = m;
  }
  if (model_store && !model_store->debug_check()) {
    throw error("invalid model");
  }
}

// Null is allowed and just drops the current model.
void OptEnvironment::install_model_store(ModelStore* store) {
  reset_model();
  if (store) {
    store->ref();
    model_store = store;
  }
}

// Returns the current store, making and filling it when necessary. With `reset` true the present
// model is discarded first, so the result is built from the engine's state at the time of the
// call.
ModelStore* OptEnvironment::build_model_store(bool reset) {
  if (reset) {
    reset_model();
  }
  if (!model_store) {
    if (!config.model_generation && !config.bool_model_generation) {
      throw error("model generation not enabled");
    }
    make_model_store();
  }
  // Mode 0 marks a store whose values have not been computed yet.
  if (model_store->get_mode() == 0) {
    compute_model();
  }
  // The extra reference belongs to the caller, who has to release it; the instance keeps its own.
  model_store->ref();
  return model_store;
}

void OptEnvironment::get_objectives(std::ostream& out) {
  // The report is collected in a string first, so a failure while printing one objective leaves
  // nothing half-written on the caller's stream.
  std::ostringstream text;
  text << "(objectives\n";
  for (OptSearchIterator it = optsearch_begin(); it != optsearch_end(); ++it) {
    text << (*it)->to_str();
  }
  text << ")\n";
  out << "\n" << text.str();
  out.flush();
  if (ApiTracer* t = tracer.get()) {
    t->trace_get_objectives();
  }
}

// Lifecycle.

void OptEnvironment::init() {
  Environment::init();
  optimizing = false;
  // The recovery from an interruption keeps the soft formulas with the
  // objectives over their sums, and the assertion stack that holds their
  // definitions and frame.
  if (pb_manager && clear_objectives_on_reset) {
    pb_manager->reset();
  }
  clear_objectives_on_reset = true;
  if (lemlift_engine) {
    lemlift_engine->init();
  }
}

void OptEnvironment::do_reset() {
  // The searches' models describe the engine that is about to go.
  for (OptSearchIterator it = optsearch_begin(); it != optsearch_end(); ++it) {
    (*it)->reset_model();
  }
  Environment::do_reset();
  if (clear_objectives_on_reset) {
    objectives.reset();
    if (pb_manager) {
      pb_manager->reset();
    }
  }
  // The engines are reset in both cases: their working state belongs to one search and is not part
  // of the problem that a recovery keeps.
  for (Engine* e : std::initializer_list<Engine*>{box_engine, unilex_engine, itelex_engine, paretogia_engine,
                                                  paretolex_engine, maxres_engine, lemlift_engine, obvbs_engine,
                                                  obvwa_engine, ofpbs_engine, ofpbls_engine}) {
    if (e) {
      e->reset();
    }
  }
}

void OptEnvironment::reset_after_interrupted() {
  // Tells `do_reset` and `init` to spare the objectives and soft formulas during the rebuild. The
  // guard restores the flag even if the rebuild throws; otherwise a later full reset would keep
  // objectives it should clear.
  clear_objectives_on_reset = false;
  struct Restore {
    bool& flag;
    ~Restore() { flag = true; }
  } restore{clear_objectives_on_reset};
  Environment::reset_after_interrupted();
}

// Engine entry points.

int OptEnvironment::do_box_optimize(OptSearchIterator first, OptSearchIterator last) {
  return box_engine->check(first, last);
}

int OptEnvironment::do_lex_optimize(OptSearchIterator first, OptSearchIterator last) {
  switch (config.optimization.lex_engine) {
    case 0:
      return unilex_engine->check(first, last);
    case 1:
      return itelex_engine->check(first, last);
    default:
      return -1;
  }
}

int OptEnvironment::do_par_optimize(OptSearchIterator first, OptSearchIterator last) {
  switch (config.optimization.pareto_engine) {
    case 0:
      return paretogia_engine->check(first, last);
    case 1:
      return paretolex_engine->check(first, last);
    default:
      return -1;
  }
}

// Uses the iterative lexicographic engine whatever `lex_engine` says.
int OptEnvironment::do_pareto_lex_optimize(OptSearchIterator first, OptSearchIterator last) {
  return itelex_engine->check_pareto(first, last);
}

int OptEnvironment::do_maxres_optimize(OptSearchIterator it) { return maxres_engine->check(it); }
int OptEnvironment::do_lemlift_optimize(OptSearchIterator it) { return lemlift_engine->check(it); }
int OptEnvironment::do_obvbs_optimize(OptSearchIterator it) { return obvbs_engine->check(it); }
int OptEnvironment::do_obvwa_optimize(OptSearchIterator it) { return obvwa_engine->check(it); }
int OptEnvironment::do_ofpbs_optimize(OptSearchIterator it) { return ofpbs_engine->check(it); }
int OptEnvironment::do_ofpbls_optimize(OptSearchIterator it) { return ofpbls_engine->check(it); }

// Asks the specialised engines in table order and runs the first that accepts the search, so an
// earlier entry wins when several would. `claimed` lets the caller tell "no engine took it" from
// an engine's own answer of -1, meaning unknown.
int OptEnvironment::single_objective_optimize(OptSearchIterator it, bool* claimed) {
  using Entry = int (OptEnvironment::*)(OptSearchIterator);
  const std::pair<Engine*, Entry> engines[] = {
      {maxres_engine, &OptEnvironment::do_maxres_optimize}, {lemlift_engine, &OptEnvironment::do_lemlift_optimize},
      {obvbs_engine, &OptEnvironment::do_obvbs_optimize},   {obvwa_engine, &OptEnvironment::do_obvwa_optimize},
      {ofpbs_engine, &OptEnvironment::do_ofpbs_optimize},   {ofpbls_engine, &OptEnvironment::do_ofpbls_optimize}};
  for (const auto& [engine, entry] : engines) {
    if (engine->should_handle(it)) {
      *claimed = true;
      return (this->*entry)(it);
    }
  }
  *claimed = false;
  return -1;
}

// Helpers of the engines.

const Term_* OptEnvironment::current_value(const Term_* t) {
  // Needs a model from an earlier satisfiable check. Values are computed on first use, and a term
  // without a value is an error, so callers never receive null.
  if (!model_store) {
    throw error("optimization: no model");
  }
  if (model_store->get_mode() == 0) {
    compute_model();
  }
  const Term_* v = model_store->get_value(t);
  if (!v) {
    throw error("optimization: the model has no value for an objective");
  }
  return v;
}

const Term_* OptEnvironment::make_label(const std::string& name) {
  // The term manager tries name, name_0, name_1, ... in turn: starting
  // from the next suffix this name has not given keeps many labels of one
  // name from costing the square of their number.
  uint64_t& given = label_counts[name];
  // For the name "b" the candidates are "b", "b_0" and "b_1" on the first three calls. The count
  // is only a starting point: `make_unique_symbol` still has the last word if the candidate is
  // already taken.
  const std::string candidate = given == 0 ? name : name + "_" + std::to_string(given - 1);
  ++given;
  return term_manager->make_constant(term_manager->make_unique_symbol(candidate, term_manager->get_bool_type()));
}

void OptEnvironment::push_backtrack_point() {
  // Outside an optimisation the manager gives up its frame before the stack moves, and the next
  // `check` or `allsat` pushes it again. Under a running engine that frame has to stay, as the
  // search works on top of it.
  if (!optimizing) {
    pb_manager->pop();
  }
  Environment::push_backtrack_point();
}

void OptEnvironment::pop_backtrack_point() {
  if (!optimizing) {
    pb_manager->pop();
  }
  Environment::pop_backtrack_point();
}

// Shuffles the range in place: the element at i trades places with one at a random position from 0
// to i. For three elements, i = 1 draws from {0, 1} and i = 2 from {0, 1, 2}. Ranges of zero or
// one element are left alone and draw no random number.
void OptEnvironment::shuffle(OptSearchIterator first, OptSearchIterator last) {
  const long n = last - first;
  for (long i = 1; i < n; ++i) {
    const long j = static_cast<long>(shuffle_rng() % static_cast<unsigned long>(i + 1));
    if (i != j) {
      std::swap(first[i], first[j]);
    }
  }
}

}  // namespace zolt::opt
