#ifndef ZOLT_API_ENVIRONMENT_H
#define ZOLT_API_ENVIRONMENT_H

// One SMT solver instance: a private copy of a configuration, a term manager
// of its own or a borrowed one, the preprocessing chain, the Tseitin CNF
// generator, the CDCL engine with its theory manager, and an assertion stack
// with backtrack points. Asserted formulas wait on the stack until a check
// needs them; models, unsat cores, failed assumptions, theory lemmas and
// interpolation groups describe the last check.

#include "smt/api/cnfgenerator.h"
#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllclause.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/preprocessing/modelstore.h"
#include "smt/itp/unsatcorestore.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <cstdint>
#include <istream>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

// Reads several input streams one after another, one character at a time;
// term input uses it to put a command around the caller's text.
class multi_inbuf : public std::streambuf {
 public:
  multi_inbuf() = default;
  ~multi_inbuf() override = default;
  void append(std::streambuf* b);

 protected:
  int_type underflow() override;

 private:
  std::list<std::streambuf*> sources;  // borrowed
  std::list<std::streambuf*>::iterator cur = sources.end();
  char ch = 0;
};

class multi_istream : public std::istream {
 public:
  multi_istream() : std::istream(nullptr) { rdbuf(&buf); }
  ~multi_istream() override = default;
  // The stream must outlive the reading.
  multi_istream& append(std::istream& in) {
    buf.append(in.rdbuf());
    return *this;
  }

 private:
  multi_inbuf buf;
};

class ApiTracer;
class ConstraintEncoder;
class DpllClauseSink;
class FreeCoder;
class NNFGenerator;
class PolarityChecker;
class RewriteStack;
class StdTermSimplifier;
class TermManager;
class TermNormalizer;
class TheoryManager;
class ToplevelPropagator;
namespace itp {
class AtomClassifier;
class AtomClassifierSink;
}  // namespace itp
namespace proof {
class Proof;
}
namespace dpll {
class ExternalDpllInterface;
}

// The callback of a diversification: called once per model with the
// model store's first and end iterators; false stops the enumeration.
class ModelFoundHook {
 public:
  virtual ~ModelFoundHook() = default;
  virtual bool operator()(ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const;
};

class Environment {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  // A formula of a theory that has no solver in this program: a check of
  // it has no answer (unknown), and this says which theory is missing.
  class unsupported_theory : public error {
   public:
    explicit unsupported_theory(const std::string& msg) : error(msg) {}
  };

  // The sink of the CNF generator when unsat cores or interpolation are
  // on: through the classifying sink when there is a classifier, else
  // straight to the engine's sink; clauses made are told to the core store.
  class ClassifierSink {
   public:
    ClassifierSink(TermManager* mgr, itp::AtomClassifier* classifier, UnsatCoreStore* store, DpllClauseSink* sink);
    ~ClassifierSink();
    ClassifierSink(const ClassifierSink&) = delete;
    ClassifierSink& operator=(const ClassifierSink&) = delete;

    void begin_clause(bool flag);
    void add_literal(const Term_* t, bool negated);
    void create_label(const Term_* t);
    dpll::Clause* end_clause();

   private:
    DpllClauseSink* sink_;
    itp::AtomClassifierSink* classifier_sink_ = nullptr;
    UnsatCoreStore* store_;
  };

  // The engine's stored theory lemmas, each as a disjunction of terms.
  class theory_lemmas_iterator {
   public:
    theory_lemmas_iterator(const Environment* env, std::size_t pos) : env_(env), pos_(pos) {}
    const Term_* const& operator*();
    const Term_* const* operator->() { return &**this; }
    theory_lemmas_iterator& operator++() {
      ++pos_;
      return *this;
    }
    theory_lemmas_iterator operator++(int) {
      theory_lemmas_iterator old(*this);
      ++pos_;
      return old;
    }
    bool operator==(const theory_lemmas_iterator& o) const { return pos_ == o.pos_; }
    bool operator!=(const theory_lemmas_iterator& o) const { return pos_ != o.pos_; }

   private:
    const Environment* env_;
    std::size_t pos_;
    const Term_* term_ = nullptr;
  };

  // The assumptions of the last check that its final conflict used, with
  // the signs they were given.
  class unsat_assumptions_iterator {
   public:
    unsat_assumptions_iterator(const Environment* env, std::size_t pos) : env_(env), pos_(pos) {}
    const TheoryLit& operator*();
    const TheoryLit* operator->() { return &**this; }
    unsat_assumptions_iterator& operator++() {
      ++pos_;
      return *this;
    }
    unsat_assumptions_iterator operator++(int) {
      unsat_assumptions_iterator old(*this);
      ++pos_;
      return old;
    }
    bool operator==(const unsat_assumptions_iterator& o) const { return pos_ == o.pos_; }
    bool operator!=(const unsat_assumptions_iterator& o) const { return pos_ != o.pos_; }

   private:
    const Environment* env_;
    std::size_t pos_;
    TheoryLit lit_ = 0;
  };

  Environment(Configuration* config, bool allow_tracer);
  Environment(Configuration* config, TermManager* shared, bool allow_tracer);
  virtual ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // The assertion stack and checks.
  virtual void assert_formula(const Term_* term);
  virtual int check();
  virtual void init();
  virtual void do_reset();
  virtual void reset_model();
  virtual void reset_after_interrupted();
  void push_backtrack_point();
  void pop_backtrack_point();
  unsigned num_backtrack_points() const;
  int do_check();
  int check_with_assumptions(const std::vector<TheoryLit>& lits);
  // The conflicts each later check_with_assumptions may take before it
  // gives up undecided (-1); 0 for no limit. An outside engine takes none.
  void set_conflict_limit(uint64_t conflicts) { conflict_limit = conflicts; }
  void reset_assertions();
  void do_assert_stack();
  void do_assert_formula(const Term_* term, bool encode);
  // With labelled unsat cores, the label of formula (asserted now or later)
  // is assumed after every other label: for definitions of fresh symbols,
  // which no core of the other formulas needs, so that a check whose core
  // lies among those never propagates them.
  void assume_label_last(const Term_* formula) { labels_last.insert(formula); }
  void add_preferred_for_branching(const Term_* term, lbool phase);
  void clear_preferred_for_branching();
  void set_termination_test(const TerminationTest* test);
  const TerminationTest* get_termination_test() const { return termination_test; }
  void set_external_solver(dpll::ExternalDpllInterface* ext);
  int assumption_restore_substituted(const Term_* term);

  // Model enumeration (environmentallsat.cpp).
  virtual int allsat(const AllSatModelFoundHook* hook, const std::vector<const Term_*>& important);
  int diversify(const ModelFoundHook* hook, const std::vector<const Term_*>& diversifiers);

  // Declarations.
  const Symbol* declare_function(const std::string& name, const Type* type);
  const Symbol* get_symbol(const std::string& name) const;
  const Type* get_simple_type(const std::string& name) const;
  const Type* get_enum_type(const std::string& name) const;
  const Type* declare_simple_type(const std::string& name);
  const Type* declare_enum_type(const std::string& name, const std::vector<std::string>& values);
  const Type* get_compound_type(const std::vector<const Type*>& types);

  // Models, cores, assumptions, lemmas and interpolation groups.
  void compute_model();
  const Term_* get_model_value(const Term_* term);
  ModelStore::ModelIterator model_begin();
  ModelStore::ModelIterator model_end();
  void set_external_core_extractor(BooleanUnsatCoreExtractor* extractor);
  UnsatCoreStore::iterator unsat_core_begin();
  UnsatCoreStore::iterator unsat_core_end();
  theory_lemmas_iterator theory_lemmas_begin() const { return theory_lemmas_iterator(this, 0); }
  theory_lemmas_iterator theory_lemmas_end() const;
  unsat_assumptions_iterator unsat_assumptions_begin() const;
  unsat_assumptions_iterator unsat_assumptions_end() const {
    return unsat_assumptions_iterator(this, failed_assumptions.size());
  }
  int new_interpolation_group();
  void set_interpolation_group(int group);
  const Term_* get_interpolant(const std::vector<int>& A_groups);

  // Garbage collection, substitution, simplification and statistics
  // (environmentgc.cpp).
  class gc_hook {
   public:
    virtual ~gc_hook();
    // May add what must survive a collection to the three lists.
    virtual void operator()(std::vector<const Term_*>& terms, std::vector<const Symbol*>& symbols,
                            std::vector<const Type*>& types);
  };
  struct stats {
    uint32_t cnf_vars = 0;
    uint32_t cnf_lits = 0;
    uint32_t cnf_clauses = 0;
    DpllSolver::Stats dpll_stats;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> theory_stats;
  };
  using StatPairs = std::vector<std::pair<std::string, std::string>>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;

  void gc(const hsh::HashSet<const Term_*>& keep);
  void gc(const hsh::HashSet<const Term_*>& keep, gc_hook& hook);
  const Term_* apply_substitution(const Term_* term, TermMap& map, std::vector<bool>& flags);
  const Term_* apply_substitution(const Term_* term, const TermMap& map);
  const Term_* simplify(const Term_* term, const std::vector<const Term_*>& protect, bool toplevel);
  void get_asserted_formulas(std::vector<const Term_*>& out) const;
  stats get_raw_stats() const;
  StatPairs get_stats() const;
  static StatPairs get_stats(const stats& s);
  void print_stats(std::ostream& out, const std::string& prefix) const;
  static void print_stats(const StatPairs& pairs, std::ostream& out, const std::string& prefix);

  // Read access.
  TermManager* get_term_manager() const { return term_manager; }
  const Configuration* get_config() const { return &config; }
  DpllSolver* get_dpll() const { return dpll; }
  // The instance's own components, for callers that feed its engine clauses
  // directly.
  ConstraintEncoder* get_encoder() const { return encoder; }
  PolarityChecker* get_polarity_checker() const { return polarity_checker; }
  TheoryManager* get_theory_manager() const { return theory_manager; }
  Logger& get_logger() { return logger; }
  int get_status() const { return status; }
  const std::vector<const Term_*>& get_assertion_stack() const { return assertion_stack; }
  uint64_t get_asserted_count() const { return asserted_count; }
  const std::vector<const Term_*>& get_label_stack() const { return label_stack; }
  itp::AtomClassifier* get_classifier() const { return classifier; }
  UnsatCoreStore* get_unsat_core_store() const { return unsat_core_store; }
  ModelStore* get_model_store() const { return model_store; }
  bool is_interrupted() const { return interrupted; }
  // The recorder of this instance's calls, null when none is attached.
  ApiTracer* get_api_tracer() const { return tracer.get(); }

  // SMT-LIB 2 text of the instance's terms and assertion stack.
  struct outsmt2term {
    const Environment* env;
    const Term_* term;
  };
  struct outsmt2script {
    const Environment* env;
    const Term_* term;
    std::string logic;
    bool use_defines;
  };
  using Annotation = std::pair<std::string, std::string>;
  void dump_assertion_stack(std::ostream& out) const;
  void dump_assertion_stack() const;
  // 0, or -1 with a message on standard error when the file cannot be written.
  int dump_assertion_stack_smtlib(const char* filename) const;
  std::string to_smt2_string(const Term_* t) const;
  void to_smt2_script(std::ostream& out, const std::vector<const Term_*>& terms,
                      const std::vector<Annotation>& annotations) const;
  const Term_* from_smt2_script(std::istream& in);
  void from_smt2_script(std::istream& in, std::vector<const Term_*>& terms, std::vector<Annotation>& annotations);
  const Term_* from_smt2(std::istream& in);
  const Term_* from_smt2(const char* text);
  const Term_* from_smt2(const std::string& text);

 protected:
  void construct(Configuration* config, bool allow_tracer, bool owned);
  void open_tracer(bool allow_tracer);
  // Builds the tracer of a value of debug.api_call_trace: 1 and 3 an
  // SMT-LIB 2 script (global declarations for 1), 2 a C program.
  using TracerMaker = std::unique_ptr<ApiTracer> (*)(const Configuration* config, TermManager* mgr, std::ostream& out,
                                                     int mode, bool dump_settings);
  // Attaches the tracer that make builds when debug.api_call_trace asks
  // for a trace and its stream opens. With create_new the file is made
  // anew, never over an existing file nor through a link.
  void open_tracer(TracerMaker make, bool create_new = false);
  // The stream the configuration names for a trace (the standard output
  // for an empty name), or null, after the warning, when it cannot be
  // written or another trace of this process has it.
  std::ostream* open_trace_stream(bool create_new = false);
  // Makes t the instance's tracer; while one is attached the term manager
  // collects no term.
  void attach_tracer(std::unique_ptr<ApiTracer> t);
  // Destroys the tracer, then releases its stream.
  void close_tracer();
  // True while some instance over this term manager has a tracer, whose
  // pointers to terms, symbols and types must stay valid.
  bool terms_pinned_by_tracer() const;
  // The tracer for the calls of a client, null inside the instance's own
  // work (a TraceMute is open) or when none is attached.
  ApiTracer* traced() const { return trace_muted ? nullptr : tracer.get(); }
  // Keeps the public operations that the instance calls for its own work
  // out of the trace while it lives.
  class TraceMute {
   public:
    explicit TraceMute(const Environment& env) : env_(env) { ++env_.trace_muted; }
    ~TraceMute() { --env_.trace_muted; }
    TraceMute(const TraceMute&) = delete;
    TraceMute& operator=(const TraceMute&) = delete;

   private:
    const Environment& env_;
  };
  void delete_components();
  void do_push_backtrack_point();
  void do_pop_backtrack_point();
  void close_label();
  // The number of open engine levels, or of labels with shallow points.
  int32_t open_levels() const;
  ConstraintEncoder* make_encoder();
  // The sink through which the CNF conversion gives the engine its
  // clauses, made at every initialisation.
  virtual DpllClauseSink* make_clause_sink();
  void make_model_store();
  void release_itp_proof();
  // The encoding of an equivalence or equality to the CNF generator,
  // unless it is true.
  void assert_definition(const Term_* t);
  // Throws unsupported_theory when term has a term of a theory that the
  // configuration switched off, or a Boolean argument of a function or
  // array. Virtual for instances
  // whose only trusted answer is unsatisfiable: there an abstracted term
  // can make no answer wrong.
  virtual void refuse_unbuilt_theories(const Term_* term) const;
  // By term id, since the theories were last set up: the terms whose
  // subterms refuse_unbuilt_theories passed, so that a formula asserted
  // again, or built over terms asserted before, is not walked anew.
  mutable cnf_detail::TermBits theories_checked;
  // The walk's scratch: the terms it reached, marked in theories_seen, and
  // the theory of each sort met so far.
  mutable std::vector<const Term_*> theories_walk;
  mutable cnf_detail::TermBits theories_seen;
  mutable hsh::HashMap<const Type*, int> theories_sorts;

  Configuration config;
  std::unique_ptr<std::streambuf> log_buf;
  std::ostream log_stream;
  Logger logger;
  TermManager* term_manager = nullptr;
  // The term manager made for this environment, and its simplifier; both
  // null when the term manager is another environment's.
  std::unique_ptr<TermManager> own_term_manager;
  std::unique_ptr<StdTermSimplifier> own_simplifier;
  DpllSolver* dpll = nullptr;
  dpll::ExternalDpllInterface* external_dpll = nullptr;
  uint64_t conflict_limit = 0;  // conflicts a check with assumptions may take, 0 for any
  TheoryManager* theory_manager = nullptr;
  int32_t unsat_level = -1;
  int32_t false_group = -1;
  const TerminationTest* termination_test = nullptr;
  RewriteStack* rewrite_stack = nullptr;
  ToplevelPropagator* toplevel_propagator = nullptr;
  TermNormalizer* normalizer = nullptr;
  FreeCoder* free_coder = nullptr;
  ConstraintEncoder* encoder = nullptr;
  PolarityChecker* polarity_checker = nullptr;
  DpllClauseSink* clause_sink = nullptr;
  CNFGenerator* cnf_generator = nullptr;
  NNFGenerator* nnf_generator = nullptr;
  ModelStore* model_store = nullptr;
  UnsatCoreStore* unsat_core_store = nullptr;
  hsh::HashSet<const Term_*> labels_last;  // formulas whose core labels are assumed last
  std::vector<const Term_*> assertion_stack;
  uint64_t asserted_count = 0;
  std::vector<int32_t> group_stack;
  std::vector<const Term_*> label_stack;
  uint64_t label_counter = 1;
  itp::AtomClassifier* classifier = nullptr;
  ClassifierSink* classifier_sink = nullptr;
  int32_t status = -1;
  proof::Proof* itp_proof = nullptr;
  bool interrupted = false;
  // A failure while the stack was given to the engine: the engine may hold
  // part of a formula that asserted_count already counts, so the next check
  // rebuilds and replays the stack.
  bool replay_pending = false;
  // The engine's failed assumptions of the last check (emptied when the
  // assertions were unsatisfiable already).
  std::vector<dpll::Lit> failed_assumptions;
  std::unique_ptr<ApiTracer> tracer;
  // The trace's file; null for a trace on the standard output or none.
  std::unique_ptr<std::ostream> trace_file;
  bool trace_on_stdout = false;
  mutable int trace_muted = 0;
};

// Writes the terms' short texts on one line of the standard output.
void print_list(const std::vector<const Term_*>& terms);

std::ostream& operator<<(std::ostream& out, const Environment::outsmt2term& x);
std::ostream& operator<<(std::ostream& out, const Environment::outsmt2script& x);

}  // namespace zolt

#endif
