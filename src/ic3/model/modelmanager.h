#ifndef ZOLT_IC3_MODELMANAGER_H
#define ZOLT_IC3_MODELMANAGER_H

// The IC3 engine's working model: variables by class, the initial and
// transition formulas, properties with their results, parameters,
// predicates, k-zeno data and the feature word of the theories it uses,
// with the chain of builders that map a witness back to the caller's
// variables; and the collectors that find the variables and the
// applications of uninterpreted functions of a formula.

#include "smt/dpll/dpllclause.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/termination.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/varscollector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
class RewriteStack;
}

namespace zolt::ic3 {

// One property of a model with the result the provers found for it.
struct Property {
  enum Kind { KIND_INVAR = 0, KIND_LIVE = 1 };
  enum Status { STATUS_FALSE = 0, STATUS_TRUE = 1, STATUS_UNKNOWN = 2 };
  using Witness = std::vector<std::vector<TheoryLit>>;

  Property(const Term_* formula, Kind kind) : formula(formula), kind(kind) {}
  // A copy has its own witness; it starts without a loop-back index, while
  // an assignment takes the source's.
  Property(const Property& other);
  Property& operator=(const Property& other);
  ~Property() = default;

  // Stores a copy of the witness and its loop-back index.
  void set_witness(const Witness& w, int loop);

  const Term_* formula;
  Kind kind;
  Status status = STATUS_UNKNOWN;
  // For STATUS_TRUE the clauses of an inductive invariant; for STATUS_FALSE
  // one conjunction of literals per state of the counterexample. Null until
  // set.
  std::unique_ptr<Witness> witness;
  // The state a lasso counterexample loops back to; -1 for none.
  int loopback = -1;
  // The k-liveness counter and time copy a liveness handler worked with.
  const Term_* klive_counter = nullptr;
  const Term_* klive_time = nullptr;
};

// Accepts every variable: the classifier of the transition system's walk.
struct TrueVarsClassifier {
  bool operator()(const Term_*) const { return true; }
};

// The variables of a term, each once, in the order the walk meets them.
template <class Classifier>
using VarsCollector = ConstantsCollector<std::vector<const Term_*>, Classifier>;

// For TermVisitor: appends each application of an uninterpreted function on
// the way up, so that an application comes after those in its arguments.
class UFCollector {
 public:
  UFCollector(TermManager* mgr, std::vector<const Term_*>* out) : term_manager(mgr), output(out) {}

  int visit(const Term_* t, bool pre) {
    if (!pre && term_manager->is_uninterpreted_function(t->get_symbol())) {
      output->push_back(t);
    }
    return 2;
  }

 private:
  TermManager* term_manager;
  std::vector<const Term_*>* output;
};

// Orders terms by their identifiers.
inline bool term_lt(const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); }

class ModelManager;
class TransitionSystem;

// Translates a witness found on a transformed model back one step towards
// the caller's model; the builders of a model form a chain.
class PropertyWitnessBuilder {
 public:
  PropertyWitnessBuilder() = default;
  PropertyWitnessBuilder(const PropertyWitnessBuilder&) = delete;
  PropertyWitnessBuilder& operator=(const PropertyWitnessBuilder&) = delete;
  virtual ~PropertyWitnessBuilder() = default;

  // Rewrites the witness and its loop-back index in place; the chain
  // ignores the answer.
  virtual bool operator()(ModelManager* mgr, const Property& prop, Property::Witness& witness, int& loopback) = 0;

  PropertyWitnessBuilder* next = nullptr;
};

class ModelManager {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& message) : Exception(message) {}
  };

  // The walk classifier of the model's own variable collections.
  struct IdentityClassifier {
    bool operator()(const Term_*) const { return true; }
  };

  // The k-liveness data of one property; all null for none.
  struct KLiveData {
    const Term_* counter = nullptr;
    const Term_* time_copy = nullptr;
    const Term_* bound_var = nullptr;
    const Term_* bound = nullptr;
    const Term_* trigger = nullptr;
    const Term_* freeze = nullptr;
    bool initialized = false;
  };

  // Bits of the feature word.
  enum : unsigned {
    FEAT_BOOL = 0x1,
    FEAT_LA = 0x2,
    FEAT_UF = 0x4,
    FEAT_BV = 0x8,
    FEAT_ARR = 0x10,
    FEAT_FUNCTIONAL = 0x20,
    FEAT_INT = 0x40,
    FEAT_REAL = 0x80,
    FEAT_NA = 0x100,
    FEAT_TRAN = 0x200,
    FEAT_FP = 0x400,
  };

  explicit ModelManager(TermManager* tm);
  ~ModelManager();
  ModelManager(const ModelManager&) = delete;
  ModelManager& operator=(const ModelManager&) = delete;

  // Builds the model from a transition system. On failure the model is as
  // it was before the call.
  void init(const TransitionSystem& ts);

  TermManager* term_manager() const { return tm_; }
  const Term_* init_formula() const { return init_formula_; }
  const Term_* trans_formula() const { return trans_formula_; }
  unsigned features() const { return features_; }
  bool boolean_model() const { return boolean_model_; }
  const std::vector<const Term_*>& statevars() const { return statevars_; }
  const std::vector<const Term_*>& nextstatevars() const { return nextstatevars_; }
  const std::vector<const Term_*>& inputs() const { return inputs_; }
  const std::vector<Property>& properties() const { return properties_; }
  std::vector<Property>& properties() { return properties_; }
  const std::vector<const Term_*>& params() const { return params_; }
  const std::vector<const Term_*>& predicates() const { return predicates_; }
  const Term_* kzeno_time_var() const { return kzeno_time_var_; }
  const hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>>& diverging_preds() const { return diverging_preds_; }
  const Term_* reset_var() const { return reset_var_; }
  bool is_functional() const { return functional_; }
  // The test every solver made for this model polls, so that a caller can
  // stop a running prover; null for none.
  const TerminationTest* termination_test() const { return termination_test_; }
  void set_termination_test(const TerminationTest* t) { termination_test_ = t; }
  int max_step() const { return max_step_; }
  const hsh::HashMap<int, const Term_*>& step_constraints() const { return step_constraints_; }
  // The bounded model checker marks the constraints it asserted by nulling
  // their entries.
  hsh::HashMap<int, const Term_*>& step_constraints() { return step_constraints_; }

  bool is_statevar(const Term_* t) const { return statevar_set_.count(t) != 0; }
  bool is_inputvar(const Term_* t) const { return input_set_.count(t) != 0; }
  bool is_nextstatevar(const Term_* t) const { return next_to_cur_.count(t) != 0; }
  // The copy of a state variable, the state variable of a copy; null for
  // any other term.
  const Term_* next_var(const Term_* t) const;
  const Term_* cur_var(const Term_* t) const;
  bool has_var(const Term_* t) const;
  bool has_var(const std::string& name) const;
  // What every property is relaxed by after a transformation; null for
  // none.
  const Term_* get_property_premise() const;
  // a <-> b for Boolean terms, a = b for any other.
  const Term_* make_eq(const Term_* a, const Term_* b) const;
  // The term with every state variable replaced by its copy, and back.
  const Term_* next(const Term_* t);
  const Term_* cur(const Term_* t);

  void add_state_var(const Term_* cur, const Term_* next);
  void add_input_var(const Term_* t);
  // A fresh state variable with its copy, named after name (made unique).
  const Term_* new_state_var(const Type* type, const std::string& name);
  // A Boolean one named ".{name}".
  const Term_* new_state_var(const std::string& name);
  // One of t's type named prefix and t's name.
  const Term_* new_state_var(const std::string& prefix, const Term_* t);
  // A variable of no class of the model named name (another name when a
  // caller's symbol holds that one); the same one for the same name.
  const Term_* aux_var(const std::string& name, const Type* type);
  const Term_* aux_var(const std::string& prefix, const Term_* t);
  void set_kzeno_time_var(const Term_* t);

  // Refuses a formula over variables of a class not allowed, or of none.
  void check_good(const Term_* f, bool statevars_ok, bool inputs_ok, bool nexts_ok);
  void add_init_constraint(const Term_* f);
  void add_trans_constraint(const Term_* f);
  void add_step_constraint(const Term_* f, int step);
  void add_property(const Property& p);

  bool is_state_predicate(const Term_* t, bool inputs_ok);
  bool is_input_predicate(const Term_* t);
  void get_init_uninterpreted_functions(std::vector<const Term_*>& out);
  void get_trans_uninterpreted_functions(std::vector<const Term_*>& out, bool with_properties);

  // The feature word of one formula.
  unsigned extract_features(const Term_* f);
  bool is_transcendental(const Symbol* s);
  const Symbol* get_sin_symbol() const { return tm_->get_sin_symbol(); }
  const Symbol* get_exp_symbol() const { return tm_->get_exp_symbol(); }
  const Symbol* get_ln_symbol() const { return tm_->get_log_symbol(); }
  const Symbol* get_pi_symbol() const { return tm_->get_pi_symbol(); }
  const Symbol* get_cos_symbol();
  const Symbol* get_tan_symbol();

  KLiveData get_klive_data(std::size_t index) const;
  void set_kzeno_bound(std::size_t index, const Term_* bound);
  // Adds the k-liveness counter of live property index, with the k-zeno
  // time copy, trigger and bound copies when kzeno is asked (no_extra
  // leaves out the freeze and bound variables), and fills its record.
  void setup_klive(std::size_t index, bool kzeno, bool no_extra);

  // Takes the builder; front puts it first in the chain, else last.
  void add_witness_builder(PropertyWitnessBuilder* builder, bool front);
  // Records the result of property index, after the chain has translated
  // the witness (in place) back to the caller's variables.
  void set_witness(std::size_t index, Property::Status status, Property::Witness& witness, int& loopback);

  std::string stats_str();

  // Transformations, each with a witness builder that undoes it on
  // witnesses. A reset step before the initial states, when the initial
  // formula is not purely Boolean.
  void add_initial_reset();
  // Property index becomes a fresh state variable tracking its formula.
  void make_simple_property(std::size_t index);
  // Every next state becomes an input, with a validity flag for the paths
  // of the original model.
  void make_functional();
  // Term-level if-then-else becomes fresh state variables defined by side
  // constraints in every formula.
  void remove_ites();
  // Bounds lo <= c and c <= hi of the constants remove_ites made for
  // if-then-else terms whose branches are numbers (or such terms): the
  // value of c in every state a path reaches, so a prover may assert them
  // of any state.
  const std::vector<const Term_*>& ite_bounds() const { return ite_bounds_; }

  // Writes the model as annotated SMT-LIB2 text ("-": standard output);
  // false when the file cannot be opened for writing.
  bool dump_smt2(const std::string& file_name);

 private:
  // The variables of t, each once, in walking order, appended to out.
  void collect_vars(const Term_* t, std::vector<const Term_*>& out);
  // Whether every variable of t is in first or (when given) second.
  bool all_vars_in(const Term_* t, const hsh::HashSet<const Term_*>& first, const hsh::HashSet<const Term_*>* second);
  // substitute_all through a memo of earlier answers.
  const Term_* substitute_memo(hsh::HashMap<const Term_*, const Term_*>& cache, const Term_* t,
                               const std::vector<const Term_*>& from, const std::vector<const Term_*>& to);
  const Term_* substitute_all(const Term_* t, const std::vector<const Term_*>& from,
                              const std::vector<const Term_*>& to);
  const Symbol* get_transcendental_sym(const char* name);
  // A fresh Boolean state variable named after a name unused by the term
  // manager.
  const Term_* new_unique_bool_state_var(const std::string& base);
  // Adds to ite_bounds the bounds of the if-then-else constants among
  // added that the encoder's record steps gives a numeric range.
  void record_ite_bounds(const RewriteStack& steps, const std::vector<const Term_*>& added);
  // The frame that keeps every parameter's value.
  const Term_* trans_params();

  TermManager* tm_;
  const TerminationTest* termination_test_ = nullptr;
  const Term_* init_formula_ = nullptr;
  const Term_* trans_formula_ = nullptr;
  bool functional_ = false;
  PropertyWitnessBuilder* witness_builders_ = nullptr;
  std::vector<const Term_*> statevars_;
  std::vector<const Term_*> nextstatevars_;
  std::vector<const Term_*> inputs_;
  hsh::HashSet<const Term_*> statevar_set_;
  hsh::HashSet<const Term_*> input_set_;
  hsh::HashSet<const Term_*> nextstatevar_set_;
  hsh::HashMap<const Term_*, const Term_*> cur_to_next_;
  hsh::HashMap<const Term_*, const Term_*> next_to_cur_;
  std::vector<Property> properties_;
  bool boolean_model_ = true;
  unsigned features_ = FEAT_BOOL;
  // Answers of is_state_predicate by term and by whether inputs were
  // allowed: the two questions differ on terms over inputs.
  hsh::HashMap<const Term_*, bool> state_pred_cache_[2];
  // The answers of next and cur for terms other than the variables,
  // emptied whenever the state variables change.
  hsh::HashMap<const Term_*, const Term_*> next_cache_;
  hsh::HashMap<const Term_*, const Term_*> cur_cache_;
  uint64_t name_counter_ = 1;
  const Term_* reset_var_ = nullptr;
  const Term_* functional_premise_ = nullptr;
  std::vector<const Term_*> params_;
  std::vector<const Term_*> predicates_;
  const Term_* kzeno_time_var_ = nullptr;
  std::vector<KLiveData> klive_data_;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> diverging_preds_;
  hsh::HashMap<int, const Term_*> step_constraints_;
  std::vector<const Term_*> ite_bounds_;
  int max_step_ = 0;
  // The symbols aux_var made, by the name asked for, which it hands out
  // again for that name.
  hsh::HashMap<std::string, const Symbol*> aux_symbols_;
};

}  // namespace zolt::ic3

#endif
