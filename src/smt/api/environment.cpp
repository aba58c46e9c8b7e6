// The solver instance: construction from a configuration, the components it
// assembles and tears down, and declarations.

#include "smt/api/environment.h"

#include "smt/api/environmentsubsolver.h"
#include "smt/dpll/dpllclausesink.h"
#include "smt/dpll/externaldpllenginehook.h"
#include "smt/dpll/theorymanager.h"
#include "smt/itp/classifier.h"
#include "smt/itp/classifiersink.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/terms/polaritychecker.h"
#include "smt/preprocessing/prepnormalizations.h"
#include "smt/rewriting/rewritestack.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/rewriting/freecoder.h"
#include "smt/rewriting/nnfgenerator.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/rewriting/termnormalizer.h"
#include "smt/smtlib/apitracer.h"
#include "smt/terms/termmanager.h"

#include <cstdio>

namespace zolt {

namespace {

// The log stream's buffer: 8192 bytes, written to the process's standard
// output when full or flushed.
class StdoutBuf : public std::streambuf {
 public:
  // The put area spans the whole array with no spare slot, so overflow must empty it before it can
  // store the character that did not fit.
  StdoutBuf() { setp(buf_, buf_ + sizeof buf_); }
  ~StdoutBuf() override { sync(); }

 protected:
  // After 8192 characters the next one lands here: sync writes them out and rewinds, then the
  // character goes to buf_[0] and pbump leaves one pending. An eof argument stores nothing and
  // only flushes; not_eof keeps that case from being returned as a failure.
  int_type overflow(int_type c) override {
    if (sync() != 0) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  // An empty buffer skips fwrite but still flushes stdout. A short write returns -1 before setp,
  // so the put pointers stay where they were and overflow reports eof.
  int sync() override {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    if (n && std::fwrite(pbase(), 1, n, stdout) != n) {
      return -1;
    }
    std::fflush(stdout);
    setp(buf_, buf_ + sizeof buf_);
    return 0;
  }

 private:
  char buf_[8192];
};

}  // namespace

// log_buf is declared before log_stream in the class, so the buffer exists when the stream takes
// its pointer and outlives it on destruction.
Environment::Environment(Configuration* cfg, bool allow_tracer) : log_buf(new StdoutBuf()), log_stream(log_buf.get()) {
  own_term_manager = std::make_unique<TermManager>();
  term_manager = own_term_manager.get();
  construct(cfg, allow_tracer, true);
}

// own_term_manager and own_simplifier stay null here, which is how the destructor and the failure
// path know to leave the borrowed manager alone.
Environment::Environment(Configuration* cfg, TermManager* shared, bool allow_tracer)
    : log_buf(new StdoutBuf()), log_stream(log_buf.get()) {
  term_manager = shared;
  construct(cfg, allow_tracer, false);
}

void Environment::construct(Configuration* cfg, bool allow_tracer, bool owned) {
  cfg->copy_to(&config);
  // The theory solvers' nested instances are environments too.
  if (!config.sub_solvers) {
    // Only the private copy is filled in; the caller's configuration keeps its null.
    config.sub_solvers = &environment_sub_solvers();
  }
  logger.set_stream(log_stream);
  // A constructor that throws never reaches the destructor, and the components are raw pointers,
  // so the handler below has to free whatever init had built.
  try {
    if (owned) {
      own_simplifier = std::make_unique<StdTermSimplifier>(term_manager);
      term_manager->set_simplifier(own_simplifier.get());
      term_manager->set_simplify_enabled(true);
      own_simplifier->set_logger(&logger);
      term_manager->set_forbid_bool_arguments(!config.allow_bool_function_args);
    }
    // This applies to a shared manager too: switching simplification off here switches it off for
    // every instance over that manager.
    if (!config.debug.term_simplifications) {
      term_manager->set_simplify_enabled(false);
    }
    logger.set_verbosity(static_cast<int>(config.verbosity));
    // An empty option text reads as one empty name: every section then.
    bool any = false;
    // A list holding just "" leaves any false and turns all sections on, while "" together with
    // "DPLL" enables DPLL alone.
    for (const std::string& s : config.debug.log_sections) {
      if (!s.empty()) {
        logger.enable_section(s.c_str());
        any = true;
      }
    }
    if (!any) {
      logger.enable_all_sections(true);
    }
    // During construction virtual calls resolve to this class, so a derived class's init or
    // make_clause_sink is not the one that runs here.
    init();
    open_tracer(allow_tracer);
  } catch (...) {
    close_tracer();
    delete_components();
    if (own_term_manager) {
      // The manager must drop its pointer to the simplifier before either of the two is destroyed.
      term_manager->set_simplifier(nullptr);
      own_simplifier.reset();
      own_term_manager.reset();
    }
    throw;
  }
}

// Order matters: the tracer holds pointers to terms and the components were built over the term
// manager, so both go before an owned manager does.
Environment::~Environment() {
  close_tracer();
  delete_components();
  if (own_term_manager) {
    term_manager->set_simplifier(nullptr);
    own_term_manager.reset();
    own_simplifier.reset();
  }
  log_stream.flush();
}

// Apart from the encoder, component pointers are overwritten without being deleted, so on an
// instance already in use do_reset or delete_components has to come first. Optional components
// that the configuration leaves out keep the null set there.
void Environment::init() {
  theories_checked.clear();
  theories_sorts.clear();
  interrupted = false;
  replay_pending = false;
  asserted_count = 0;
  itp_proof = nullptr;
  // -1 means the assertions are not known to be unsatisfiable; allsat and diversify take any value
  // from 0 up as unsatisfiable without asking the engine.
  unsat_level = -1;
  false_group = -1;
  status = -1;
  model_store = nullptr;
  failed_assumptions.clear();

  // The hook is held as a plain DpllSolver, so the rest of the setup is the same for the built-in
  // and the external engine.
  if (external_dpll) {
    auto* hook = new ExternalDpllEngineHook(&config.dpll, term_manager);
    dpll = hook;
    hook->set_dpll_engine_interface(external_dpll);
  } else {
    dpll = new DpllSolver(&config.dpll, term_manager);
  }
  theory_manager = new TheoryManager(&config.theory, term_manager, dpll);
  // Engine and theory manager refer to each other: the manager got the engine in its constructor,
  // and the engine gets the manager only now that it exists.
  dpll->set_theory_manager(theory_manager);
  dpll->set_logger(&logger, config.verbosity > 2 ? "DPLL" : "", "");
  theory_manager->set_logger(&logger);

  rewrite_stack = new RewriteStack();
  // Top-level propagation rewrites each formula with the equalities
  // asserted before it, whatever their interpolation group, which would
  // carry one side's facts into the other's formulas: an interpolating
  // instance never propagates, however its settings were made.
  if (config.preprocessor.toplevel_propagation && !config.interpolation) {
    toplevel_propagator = new ToplevelPropagator(term_manager, rewrite_stack, config.model_generation, true,
                                                 config.theory.na.div_by_zero_mode == 1);
    toplevel_propagator->set_logger(&logger);
  }
  // Bit 1 is left out of the mask because it belongs to the encoder (see make_encoder). A value of
  // 1 gives 1 & 62 = 0 and no normalizer; 3 gives 2, so both the normalizer and the encoder's ite
  // simplification are on.
  if (config.preprocessor.simplification & (2 | 4 | 8 | 16 | 32)) {
    normalizer = new TermNormalizer(term_manager);
    normalizer->set_logger(&logger);
    register_preprocessing_normalizations(&config, normalizer, rewrite_stack);
  }
  if (config.preprocessor.free_input_propagation) {
    free_coder = new FreeCoder(term_manager, rewrite_stack);
    free_coder->set_logger(&logger);
  }
  // A new encoder over the new rewrite stack: one kept from before a reset
  // would record its rewrites in the stack that reset deleted.
  delete encoder;
  encoder = make_encoder();
  // The termination test is a borrowed pointer that survives a reset, so each new encoder has to
  // be given it again.
  encoder->set_termination_test(termination_test);
  polarity_checker = new PolarityChecker(term_manager);
  theory_manager->set_polarity_checker(polarity_checker);
  // The sink is built from the engine and the polarity checker, so both must exist by now.
  clause_sink = make_clause_sink();
  if (config.unsat_core_generation != 0) {
    unsat_core_store = new UnsatCoreStore(dpll);
  }
  if (config.interpolation) {
    classifier = new itp::AtomClassifier(term_manager);
    classifier->set_dpll(dpll);
    theory_manager->set_classifier(classifier);
    encoder->set_classifier(classifier);
  }
  if (config.unsat_core_generation != 0 || config.interpolation) {
    // Either pointer may be null: the classifier when only cores are on, the core store when only
    // interpolation is. Both must be set up before this line, since the sink receives their
    // current values.
    classifier_sink = new ClassifierSink(term_manager, classifier, unsat_core_store, clause_sink);
    cnf_generator =
        new TseitinCNFGenerator<ClassifierSink>(term_manager, classifier_sink, config.preprocessor.full_cnf_conversion);
  } else {
    cnf_generator =
        new TseitinCNFGenerator<DpllClauseSink>(term_manager, clause_sink, config.preprocessor.full_cnf_conversion);
  }
  if (config.preprocessor.partial_nnf_conversion) {
    nnf_generator = new NNFGenerator(term_manager);
  }
  label_counter = 1;
  set_termination_test(termination_test);
}

// The last argument is true for core mode 2 alone, although init makes a core store for every
// nonzero mode.
DpllClauseSink* Environment::make_clause_sink() {
  return new DpllClauseSink(term_manager, dpll, polarity_checker, config.unsat_core_generation == 2);
}

// Reads rewrite_stack, so init must have made the new stack before calling this. The numeric modes
// of the configuration become switches here, each on for exactly one mode value.
ConstraintEncoder* Environment::make_encoder() {
  ConstraintEncoder::config c;
  c.eliminate_encoded = config.interpolation && config.preprocessor.interpolation_ite_elimination;
  c.ite_simplification = (config.preprocessor.simplification & 1) != 0;
  c.ite_minimization = config.preprocessor.ite_minimization;
  c.ite_minimization_call_limit = config.preprocessor.ite_minimization_call_limit;
  c.bv_div_by_zero_uf = config.theory.bv.div_by_zero_mode == 1;
  c.fp_minmax_zero_uf = config.theory.fp.minmax_zero_mode == 4;
  c.times_zero_line = false;
  c.na_div_by_zero_uf = config.theory.na.div_by_zero_mode == 1;
  c.fp_to_bv_overflow_uf = config.theory.fp.to_bv_overflow_mode == 1;
  return new ConstraintEncoder(term_manager, c, rewrite_stack);
}

void Environment::release_itp_proof() {
  proof::release(itp_proof);
  // Clearing the pointer lets allsat and delete_components both call this without releasing one
  // proof twice.
  itp_proof = nullptr;
}

// Users go before what they use, and each pointer is nulled after its delete. This therefore also
// works on a half-built instance, where the members not yet made are still null, and a second call
// deletes nothing twice.
void Environment::delete_components() {
  release_itp_proof();
  delete toplevel_propagator;
  toplevel_propagator = nullptr;
  delete normalizer;
  normalizer = nullptr;
  delete free_coder;
  free_coder = nullptr;
  // The engine's clauses outlive the classifier's references to them.
  delete classifier;
  classifier = nullptr;
  delete nnf_generator;
  nnf_generator = nullptr;
  // The generator writes into the sinks, and the classifying sink refers to the clause sink and
  // the core store, hence this order.
  delete cnf_generator;
  cnf_generator = nullptr;
  delete classifier_sink;
  classifier_sink = nullptr;
  delete clause_sink;
  clause_sink = nullptr;
  reset_model();
  delete unsat_core_store;
  unsat_core_store = nullptr;
  delete rewrite_stack;
  rewrite_stack = nullptr;
  delete encoder;
  encoder = nullptr;
  delete polarity_checker;
  polarity_checker = nullptr;
  // The engine is null when init failed before making it. Otherwise it must let go of the theory
  // manager before that is deleted; the engine itself goes last because the others were built over
  // it.
  if (dpll) {
    dpll->set_theory_manager(nullptr);
  }
  delete theory_manager;
  theory_manager = nullptr;
  delete dpll;
  dpll = nullptr;
}

// Leaves the instance without components, so init must run before the next check. Status,
// unsat_level and asserted_count are put back by init, not here; the configuration, external
// engine, termination test and conflict limit are kept.
void Environment::do_reset() {
  // Must precede delete_components, which deletes the encoder and its rewrite stack. The encoder
  // is null if a reset was already done with no init since.
  if (encoder) {
    encoder->reset();
  }
  delete_components();
  assertion_stack.clear();
  group_stack.clear();
  label_stack.clear();
  labels_last.clear();
  theories_checked.clear();
  theories_sorts.clear();
}

// Declarations.

const Symbol* Environment::declare_function(const std::string& name, const Type* type) {
  const Symbol* s = term_manager->make_symbol(name, type);
  // traced() is null while the instance does its own work, so only a client's declarations are
  // recorded, and only once the symbol has been made.
  if (ApiTracer* t = traced()) {
    t->trace_symbol_declaration(s);
  }
  return s;
}

// Unlike the type lookups below, this raises no error of its own for an unknown name.
const Symbol* Environment::get_symbol(const std::string& name) const {
  return term_manager->get_signature()->get_symbol(name.c_str());
}

const Type* Environment::get_simple_type(const std::string& name) const {
  // With true the manager only looks the name up and gives null if it is unknown;
  // declare_simple_type passes false to create the type.
  const Type* t = term_manager->get_simple_type(name, true);
  if (!t) {
    throw error(std::string("Undeclared type: ").append(name));
  }
  return t;
}

const Type* Environment::get_enum_type(const std::string& name) const {
  // An undeclared name already throws here, so the error below means that the type exists but is
  // of another kind.
  const Type* t = get_simple_type(name);
  if (!term_manager->is_enum_type(t)) {
    throw error(std::string("Not an enum type: ").append(name));
  }
  return t;
}

const Type* Environment::declare_simple_type(const std::string& name) {
  // The lookup comes first because the creating call gives no sign that a type was there before.
  // Declaring "S" twice creates it the first time and throws the second.
  if (term_manager->get_simple_type(name, true)) {
    throw error(std::string("Already-declared type: ").append(name));
  }
  const Type* type = term_manager->get_simple_type(name, false);
  if (ApiTracer* t = traced()) {
    t->trace_type_declaration(type);
  }
  return type;
}

const Type* Environment::declare_enum_type(const std::string& name, const std::vector<std::string>& values) {
  // Enum and simple types share one set of names, so an enum cannot take the name of a declared
  // simple type, nor the reverse.
  if (term_manager->get_simple_type(name, true)) {
    throw error(std::string("Already-declared type: ").append(name));
  }
  const Type* type = term_manager->get_enum_type(name, values);
  if (ApiTracer* t = traced()) {
    t->trace_type_declaration(type);
  }
  return type;
}

const Type* Environment::get_compound_type(const std::vector<const Type*>& types) {
  return term_manager->get_compound_type(types);
}

}  // namespace zolt
