// The working model of the IC3 engine: building it from a transition
// system, its variables by class, fresh variables, formula checks,
// constraints and properties, the feature word, k-zeno bounds, the witness
// chain and the statistics text.

#include "ic3/model/modelmanager.h"

#include "ic3/model/transitionsystem.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/rewriting/rewritestack.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/signature.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/typeuniverse.h"
#include "kit/OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace zolt::ic3 {

// ---------------------------------------------------------------------------
// Properties

Property::Property(const Property& other)
    : formula(other.formula),
      kind(other.kind),
      status(other.status),
      witness(other.witness ? std::make_unique<Witness>(*other.witness) : nullptr),
      klive_counter(other.klive_counter),
      klive_time(other.klive_time) {}

// The witness is copied in depth, so two properties never share one and a change to either leaves
// the other alone. A property without a witness copies as one without.
Property& Property::operator=(const Property& other) {
  if (this != &other) {
    formula = other.formula;
    kind = other.kind;
    status = other.status;
    witness = other.witness ? std::make_unique<Witness>(*other.witness) : nullptr;
    loopback = other.loopback;
    klive_counter = other.klive_counter;
    klive_time = other.klive_time;
  }
  return *this;
}

// Stores its own copy and drops any earlier witness, so the caller may go on changing or destroy w
// afterwards.
void Property::set_witness(const Witness& w, int loop) {
  witness = std::make_unique<Witness>(w);
  loopback = loop;
}

namespace {

// Stops the walk at the first variable in neither set.
class SetClassifier {
 public:
  // Holds references to the sets, not copies, so both must outlive the walk. A null second set
  // means that membership in the first is required.
  SetClassifier(TermManager* tm, const hsh::HashSet<const Term_*>& first, const hsh::HashSet<const Term_*>* second)
      : tm_(tm), first_set(first), second_set(second) {}

  // A constant symbol is what the model treats as a variable, and the test is made on the way
  // down, so nothing is examined twice. Returning 0 ends the walk, since one stranger already
  // settles the answer; 2 lets it go on.
  int visit(const Term_* t, bool pre) {
    if (pre && tm_->is_constant(t->get_symbol()) && first_set.count(t) == 0 &&
        (second_set == nullptr || second_set->count(t) == 0)) {
      result = false;
      return 0;
    }
    return 2;
  }

  bool result = true;

 private:
  TermManager* tm_;
  const hsh::HashSet<const Term_*>& first_set;
  const hsh::HashSet<const Term_*>* second_set;
};

// Counts the distinct subterms of a term.
class DagCounter {
 public:
  int visit(const Term_*, bool pre) {
    // Counting on the way down alone gives one per visited term. With visit marks a shared subterm
    // is entered once, so (a and b) or (a and c) counts 6: the or, two ands, a, b and c.
    count += pre ? 1 : 0;
    return 2;
  }
  std::size_t count = 0;
};

// ORs the theories a term uses into a feature word.
class FeatureClassifier {
 public:
  // The manager is needed beside the term manager because is_transcendental belongs to the model.
  explicit FeatureClassifier(ModelManager* mgr) : mgr_(mgr), tm_(mgr->term_manager()) {}

  // Types and function symbols are judged on the way down, products and divisions on the way up.
  // The word only gains bits, so the order in which subterms are met does not matter.
  int visit(const Term_* t, bool pre) {
    const Symbol* s = t->get_symbol();
    if (pre) {
      classify_type(s);
      // A transcendental function also sets the uninterpreted function bit, even where its own tag
      // would not make it one.
      if (mgr_->is_transcendental(s)) {
        features |= ModelManager::FEAT_TRAN | ModelManager::FEAT_UF;
      }
      if (tm_->is_uninterpreted_function(s)) {
        features |= ModelManager::FEAT_UF;
      }
      return 2;
    }
    if (s == tm_->get_rat_times_symbol() || s == tm_->get_int_times_symbol()) {
      // A product is linear while at most one factor is not a number.
      int variable_factors = 0;
      for (const Term_* a : *t) {
        // Looks at the factor's top symbol alone. In 3*x one factor is not a number and the
        // product stays linear; in x*y, and in x*x, two are not and the nonlinear bit is set.
        variable_factors += tm_->is_number(a->get_symbol()) ? 0 : 1;
      }
      if (variable_factors >= 2) {
        features |= ModelManager::FEAT_NA;
      }
    } else if (s == tm_->get_rat_divide_symbol()) {
      // Unlike a product, a rational division sets the nonlinear bit whatever its operands are.
      features |= ModelManager::FEAT_NA;
    }
    return 2;
  }

  unsigned features = 0;

 private:
  // Uses the output type, so a function is filed under what it returns and its arguments are
  // classified when the walk reaches them. A Boolean term matches no branch and adds nothing.
  void classify_type(const Symbol* s) {
    const Type* type = s->get_output_type();
    const std::vector<const Type*>& parts = type->get_components();
    if (tm_->is_bv_type(type)) {
      features |= ModelManager::FEAT_BV;
    } else if (parts.size() == 3 && parts[0] == tm_->get_array_marker_type()) {
      features |= ModelManager::FEAT_ARR;
    } else if (type == tm_->get_int_type()) {
      // Integer terms count through what makes integers: variables,
      // uninterpreted functions, floor, congruences and conversions; sums
      // and numerals over them add nothing.
      const SymbolTag::tag tag = tm_->get_tag(s);
      // For x + 3 over the integers, x has no tag and is no number, so it sets the bits; the
      // numeral 3 fails this test and the sum itself is left to the tags listed below.
      const bool untagged_non_number = tag == SymbolTag::UNKNOWN && !tm_->is_number(s);
      if (untagged_non_number || tag == SymbolTag::FLOOR || tag == SymbolTag::INT_MOD_CONGR ||
          tag == SymbolTag::INT_FROM_UBV || tag == SymbolTag::INT_FROM_SBV) {
        features |= ModelManager::FEAT_INT | ModelManager::FEAT_LA;
      }
    } else if (type == tm_->get_real_type()) {
      // Reals have no such filter: a real numeral or sum sets these bits just as a variable does.
      features |= ModelManager::FEAT_REAL | ModelManager::FEAT_LA;
    } else if (tm_->is_fp_type(type)) {
      features |= ModelManager::FEAT_FP;
    }
  }

  ModelManager* mgr_;
  TermManager* tm_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction

ModelManager::ModelManager(TermManager* tm) : tm_(tm) {}

// The manager owns the chain of builders handed to add_witness_builder. The link is read before
// its node is deleted, as it lives inside that node.
ModelManager::~ModelManager() {
  for (PropertyWitnessBuilder* b = witness_builders_; b != nullptr;) {
    PropertyWitnessBuilder* next = b->next;
    delete b;
    b = next;
  }
}

// Reads the transition system, classes every variable, checks init and the properties, and gathers
// the features, all on a local manager. An exception from any check therefore leaves the members
// of this object as they were.
void ModelManager::init(const TransitionSystem& ts) {
  // The model is built aside and taken over only when it is complete, so
  // that a failing build leaves nothing for a later one to build over.
  ModelManager fresh(tm_);
  fresh.properties_ = ts.properties();
  fresh.init_formula_ = ts.init();
  fresh.trans_formula_ = ts.trans();
  // One record per property, and it must exist before the k-zeno bounds are set further down,
  // because set_kzeno_bound rejects an index beyond this vector.
  fresh.klive_data_.resize(fresh.properties_.size());

  std::vector<const Term_*> vars;
  // Properties are left out on purpose: a variable that occurs in a property alone must not become
  // an input here, so that the check below can report it as unknown.
  collect_vars(ts.init(), vars);
  collect_vars(ts.trans(), vars);
  for (const auto& [cur, next] : ts.statevars()) {
    fresh.statevar_set_.insert(cur);
    fresh.nextstatevar_set_.insert(next);
  }
  for (const Term_* v : vars) {
    // The first variable of another type ends the Boolean model, and the feature word restarts
    // from zero to be filled from the formulas further down.
    if (fresh.boolean_model_ && v->get_symbol()->get_output_type() != tm_->get_bool_type()) {
      fresh.boolean_model_ = false;
      fresh.features_ = 0;
    }
    // Inputs are not declared by the system: whatever init or trans mentions that is neither a
    // current nor a next state variable becomes one. The state sets must therefore be complete
    // before this loop.
    if (fresh.statevar_set_.count(v) == 0 && fresh.nextstatevar_set_.count(v) == 0) {
      fresh.input_set_.insert(v);
    }
  }

  std::vector<const Term_*> checked;
  collect_vars(ts.init(), checked);
  for (const Property& p : ts.properties()) {
    collect_vars(p.formula, checked);
  }
  for (const Term_* v : checked) {
    // An undeclared variable in init was classed as an input by the loop above, so it is reported
    // here and not as unknown.
    if (fresh.input_set_.count(v) != 0) {
      throw Exception("init and properties can't contain inputs: " + v->to_shallow_str());
    }
    if (fresh.nextstatevar_set_.count(v) != 0) {
      throw error("init and properties can't contain nexts");
    }
    if (fresh.statevar_set_.count(v) == 0) {
      throw error("unknown variable in init or properties");
    }
  }

  fresh.inputs_.assign(fresh.input_set_.begin(), fresh.input_set_.end());
  // The set has no order to rely on; sorting by term order makes the input list independent of
  // hashing. State variables keep the order in which the system lists them.
  std::sort(fresh.inputs_.begin(), fresh.inputs_.end(), term_lt);
  for (const auto& [cur, next] : ts.statevars()) {
    // Both vectors grow together: position i in one is the partner of position i in the other.
    // next() and cur() substitute by position and depend on this.
    fresh.statevars_.push_back(cur);
    fresh.nextstatevars_.push_back(next);
    fresh.cur_to_next_[cur] = next;
    fresh.next_to_cur_[next] = cur;
  }

  fresh.features_ |= extract_features(fresh.init_formula_);
  fresh.features_ |= extract_features(fresh.trans_formula_);
  for (const Property& p : fresh.properties_) {
    fresh.features_ |= extract_features(p.formula);
  }

  fresh.params_ = ts.params();
  fresh.predicates_ = ts.predicates();
  fresh.kzeno_time_var_ = ts.kzeno_time_var();
  // Without a time variable the bounds of the system are not taken over.
  if (fresh.kzeno_time_var_ != nullptr) {
    for (const auto& [index, bound] : ts.kzeno_bounds()) {
      fresh.set_kzeno_bound(index, bound);
    }
  }
  for (const auto& [var, preds] : ts.diverging_var_predicates()) {
    fresh.diverging_preds_[var] = preds;
  }

  // From here on the new model replaces the old one; everything that can reject the system has
  // already run.
  init_formula_ = fresh.init_formula_;
  trans_formula_ = fresh.trans_formula_;
  functional_ = false;
  statevars_ = std::move(fresh.statevars_);
  nextstatevars_ = std::move(fresh.nextstatevars_);
  inputs_ = std::move(fresh.inputs_);
  statevar_set_ = fresh.statevar_set_;
  input_set_ = fresh.input_set_;
  nextstatevar_set_ = fresh.nextstatevar_set_;
  cur_to_next_ = fresh.cur_to_next_;
  next_to_cur_ = fresh.next_to_cur_;
  properties_ = std::move(fresh.properties_);
  boolean_model_ = fresh.boolean_model_;
  features_ = fresh.features_;
  params_ = std::move(fresh.params_);
  predicates_ = std::move(fresh.predicates_);
  kzeno_time_var_ = fresh.kzeno_time_var_;
  klive_data_ = std::move(fresh.klive_data_);
  diverging_preds_ = fresh.diverging_preds_;
  // Answers about the variables of the model replaced stand for nothing.
  state_pred_cache_[0].clear();
  state_pred_cache_[1].clear();
  next_cache_.clear();
  cur_cache_.clear();
}

// ---------------------------------------------------------------------------
// Variables

const Term_* ModelManager::next_var(const Term_* t) const {
  // Answers for single variables only; a compound term or an input gives null, which next() takes
  // as the signal to substitute.
  auto it = cur_to_next_.find(t);
  return it == cur_to_next_.end() ? nullptr : it->second;
}

const Term_* ModelManager::cur_var(const Term_* t) const {
  auto it = next_to_cur_.find(t);
  return it == next_to_cur_.end() ? nullptr : it->second;
}

bool ModelManager::has_var(const Term_* t) const {
  return statevar_set_.count(t) != 0 || input_set_.count(t) != 0 || nextstatevar_set_.count(t) != 0;
}

bool ModelManager::has_var(const std::string& name) const {
  // The name is looked up without being declared, so asking about an unknown name leaves the
  // signature as it was.
  const Symbol* s = tm_->get_signature()->get_symbol(name.c_str());
  if (s == nullptr) {
    return false;
  }
  // A declared function counts as present whether or not the model uses it, since a variable of
  // that name would clash with it.
  if (s->get_arity() > 0) {
    return true;
  }
  return has_var(tm_->make_constant(s));
}

const Term_* ModelManager::get_property_premise() const {
  // A functional model has a reset variable as well, so the functional premise must be tested
  // first. The result is the disjunct that properties carry: not valid in a functional model, the
  // reset variable after an initial reset, null otherwise.
  return functional_premise_ != nullptr ? functional_premise_ : reset_var_;
}

const Term_* ModelManager::substitute_all(const Term_* t, const std::vector<const Term_*>& from,
                                          const std::vector<const Term_*>& to) {
  if (from.empty()) {
    return t;
  }
  return tm_->substitute(t, from, to);
}

const Term_* ModelManager::make_eq(const Term_* a, const Term_* b) const {
  // Booleans are compared with an equivalence and other types with an equality, chosen by the type
  // of the first side; both sides must have the same type.
  return a->get_symbol()->get_output_type() == tm_->get_bool_type() ? tm_->make_iff(a, b) : tm_->make_equal(a, b);
}

// A state variable is answered from the map, anything else by substituting all state variables at
// once. Inputs are not in the lists and stay as they are: with state variable x and input i, x + i
// becomes x.next + i.
const Term_* ModelManager::next(const Term_* t) {
  if (const Term_* n = next_var(t)) {
    return n;
  }
  return substitute_memo(next_cache_, t, statevars_, nextstatevars_);
}

const Term_* ModelManager::cur(const Term_* t) {
  if (const Term_* c = cur_var(t)) {
    return c;
  }
  return substitute_memo(cur_cache_, t, nextstatevars_, statevars_);
}

// The provers ask the same atoms again and again (each primed cube of a
// query): one substitution per term while the state variables stay.
const Term_* ModelManager::substitute_memo(hsh::HashMap<const Term_*, const Term_*>& cache, const Term_* t,
                                           const std::vector<const Term_*>& from, const std::vector<const Term_*>& to) {
  // An entry is valid for one pair of variable lists, which is why next() and cur() have a cache
  // each and why a change of those lists has to clear both.
  auto it = cache.find(t);
  if (it != cache.end()) {
    return it->second;
  }
  const Term_* r = substitute_all(t, from, to);
  cache[t] = r;
  return r;
}

// Registers the pair in the sets, the vectors and the two maps, which have to agree at all times.
// Both variables are checked before anything is changed, so a refused pair leaves no trace.
void ModelManager::add_state_var(const Term_* cur, const Term_* next) {
  if (has_var(cur) || has_var(next)) {
    throw Exception("variable already in the model");
  }
  statevar_set_.insert(cur);
  nextstatevar_set_.insert(next);
  statevars_.push_back(cur);
  nextstatevars_.push_back(next);
  // A term over the new variable was its own next-state version so far.
  next_cache_.clear();
  cur_cache_.clear();
  cur_to_next_[cur] = next;
  next_to_cur_[next] = cur;
}

// Inputs take no part in next() or cur(), so no cache has to be cleared. The list is no longer
// sorted after this; make_functional sorts it again once it has added its inputs.
void ModelManager::add_input_var(const Term_* t) {
  input_set_.insert(t);
  inputs_.push_back(t);
}

// Makes two fresh symbols, the variable and its next-state partner, and registers them as a pair.
// The caller gets the current-state one and reaches the other through next().
const Term_* ModelManager::new_state_var(const Type* type, const std::string& name) {
  // A name the term manager holds already is passed over too: taking it
  // would make the fresh variable one the caller declared.
  auto taken = [this](const std::string& n) {
    return has_var(n) || tm_->get_signature()->get_symbol(n.c_str()) != nullptr;
  };
  std::string buf = name;
  const std::size_t stem = buf.size();
  while (taken(buf)) {
    // The counter belongs to the manager and is shared by all names. If "x" is taken and the
    // counter stands at 4, "x5" is tried next; cutting back to the stem keeps a further try at
    // "x6" instead of "x56".
    ++name_counter_;
    buf.resize(stem);
    buf += std::to_string(name_counter_);
  }
  const Term_* cur = tm_->make_constant(tm_->make_symbol(buf, type));
  // The partner is named after the stem, not after the number found above: the variable may be
  // "x5" and its partner "x.next". The two must be linked through the maps, never by their names.
  buf.resize(stem);
  buf += ".next";
  const std::size_t next_stem = buf.size();
  while (taken(buf)) {
    ++name_counter_;
    buf.resize(next_stem);
    buf += std::to_string(name_counter_);
  }
  const Term_* next = tm_->make_constant(tm_->make_symbol(buf, type));
  add_state_var(cur, next);
  return cur;
}

const Term_* ModelManager::new_state_var(const std::string& name) {
  // The braces and leading dot set the engine's own Boolean variables apart from plain names; a
  // clash is still resolved by the overload above.
  return new_state_var(tm_->get_bool_type(), ".{" + name + "}");
}

const Term_* ModelManager::new_state_var(const std::string& prefix, const Term_* t) {
  return new_state_var(t->get_symbol()->get_output_type(), prefix + t->get_symbol()->get_name());
}

// The variable returned belongs to no class of the model yet. A caller that wants it in formulas
// of the model has to register it, as make_functional does with its inputs.
const Term_* ModelManager::aux_var(const std::string& name, const Type* type) {
  if (has_var(name)) {
    throw Exception("aux var clashing with model var");
  }
  // The same name gives the same variable to every component of the
  // engine, but a symbol the manager did not make this way is the
  // caller's and is never taken over.
  auto known = aux_symbols_.find(name);
  // A request under a known name but with another type does not match: it gets a new symbol under
  // an unused name, and that symbol takes over the entry.
  if (known != aux_symbols_.end() && known->second->get_output_type() == type) {
    return tm_->make_constant(known->second);
  }
  const Symbol* s = tm_->get_signature()->get_symbol(name.c_str()) != nullptr
                        ? tm_->make_symbol(tm_->get_unused_symbol_name(name), type)
                        : tm_->make_symbol(name, type);
  aux_symbols_[name] = s;
  return tm_->make_constant(s);
}

const Term_* ModelManager::aux_var(const std::string& prefix, const Term_* t) {
  return aux_var(prefix + t->get_symbol()->get_name(), t->get_symbol()->get_output_type());
}

void ModelManager::set_kzeno_time_var(const Term_* t) {
  if (!is_statevar(t)) {
    throw error("time var should be a state variable");
  }
  kzeno_time_var_ = t;
}

// ---------------------------------------------------------------------------
// Formulas, constraints and properties

void ModelManager::collect_vars(const Term_* t, std::vector<const Term_*>& out) {
  // Appends to the list and never clears it, so several formulas can be gathered by calls in a
  // row. As each call is a walk of its own, a variable of two formulas may be listed twice.
  VarsCollector<IdentityClassifier> vars(tm_, &out);
  TermVisitor<VarsCollector<IdentityClassifier>> walk(&vars, true, &tm_->get_visit_marks());
  walk.visit(t, true);
}

bool ModelManager::all_vars_in(const Term_* t, const hsh::HashSet<const Term_*>& first,
                               const hsh::HashSet<const Term_*>* second) {
  SetClassifier classifier(tm_, first, second);
  TermVisitor<SetClassifier> walk(&classifier, true, &tm_->get_visit_marks());
  walk.visit(t, true);
  return classifier.result;
}

// Refuses a formula with a variable outside the allowed classes or outside the model altogether.
// The functions that add constraints and properties call it before they touch anything, so a
// refused formula changes nothing.
void ModelManager::check_good(const Term_* f, bool statevars_ok, bool inputs_ok, bool nexts_ok) {
  std::vector<const Term_*> vars;
  collect_vars(f, vars);
  for (const Term_* v : vars) {
    const bool input = is_inputvar(v);
    const bool state = is_statevar(v);
    if (input || state) {
      if (input && !inputs_ok) {
        throw error("formula can't contain inputs");
      }
      if (state && !statevars_ok) {
        throw error("formula can't contain state vars");
      }
    } else if (!is_nextstatevar(v)) {
      throw error("unknown variable " + v->to_shallow_str() + " in formula");
    }
    if (is_nextstatevar(v) && !nexts_ok) {
      throw error("formula can't contain nexts");
    }
  }
}

void ModelManager::add_init_constraint(const Term_* f) {
  // Over state variables alone, since after a reset the constraint is moved to the next state, and
  // a formula that already had next variables could not be moved.
  check_good(f, true, false, false);
  if (reset_var_ == nullptr) {
    init_formula_ = tm_->make_and(init_formula_, f);
  } else {
    // After a reset step the constraint holds in the step's successor.
    const Term_* later = next(f);
    trans_formula_ = tm_->make_and(trans_formula_, tm_->make_or(tm_->make_not(reset_var_), later));
  }
}

void ModelManager::add_trans_constraint(const Term_* f) {
  check_good(f, true, true, true);
  if (reset_var_ != nullptr) {
    // The step out of the reset state is not a step of the model, so it is exempt: with the reset
    // variable true the disjunction holds whatever f says.
    f = tm_->make_or(reset_var_, f);
  }
  trans_formula_ = tm_->make_and(trans_formula_, f);
}

void ModelManager::add_step_constraint(const Term_* f, int step) {
  check_good(f, true, false, false);
  // One formula is kept per step, so a second call for the same step replaces the first and does
  // not strengthen it.
  step_constraints_[step] = f;
  max_step_ = std::max(max_step_, step);
}

void ModelManager::add_property(const Property& p) {
  check_good(p.formula, true, false, false);
  const Term_* formula = p.formula;
  if (const Term_* premise = get_property_premise()) {
    // The reset state, or an invalid path in a functional model, must not count as a violation, so
    // a property added late gets the same disjunct that the transformation gave to the earlier
    // ones.
    formula = tm_->make_or(premise, formula);
  }
  // The k-liveness records are not extended here, so properties_ can be longer than klive_data_,
  // and functions that use both have to check the index against the right one.
  properties_.emplace_back(formula, p.kind);
}

bool ModelManager::is_state_predicate(const Term_* t, bool inputs_ok) {
  // The answer depends on whether inputs are allowed, so each setting has its own cache.
  hsh::HashMap<const Term_*, bool>& cache = state_pred_cache_[inputs_ok ? 1 : 0];
  auto it = cache.find(t);
  if (it != cache.end()) {
    return it->second;
  }
  const bool answer = all_vars_in(t, statevar_set_, inputs_ok ? &input_set_ : nullptr);
  cache[t] = answer;
  return answer;
}

// An input itself is answered without a walk. A term without variables, such as a numeral, passes
// too, because nothing in it lies outside the set.
bool ModelManager::is_input_predicate(const Term_* t) {
  if (is_inputvar(t)) {
    return true;
  }
  return all_vars_in(t, input_set_, nullptr);
}

void ModelManager::get_init_uninterpreted_functions(std::vector<const Term_*>& out) {
  UFCollector ufs(tm_, &out);
  TermVisitor<UFCollector> walk(&ufs, true, &tm_->get_visit_marks());
  walk.visit(init_formula_, true);
  // Sorts the whole list, including whatever the caller had in it before the call.
  std::sort(out.begin(), out.end(), term_lt);
}

void ModelManager::get_trans_uninterpreted_functions(std::vector<const Term_*>& out, bool with_properties) {
  // One walk over all formulas, on marks of its own that are dropped at the
  // end, so that an application shared by several is collected once.
  std::vector<bool> marks;
  UFCollector ufs(tm_, &out);
  TermVisitor<UFCollector> walk(&ufs, true, &marks);
  walk.visit(trans_formula_, false);
  if (with_properties) {
    for (const Property& p : properties_) {
      walk.visit(p.formula, false);
    }
  }
  std::sort(out.begin(), out.end(), term_lt);
}

// ---------------------------------------------------------------------------
// Features

unsigned ModelManager::extract_features(const Term_* f) {
  // Starts from an empty word for each formula; callers combine the results with an or.
  FeatureClassifier classifier(this);
  TermVisitor<FeatureClassifier> walk(&classifier, true, &tm_->get_visit_marks());
  walk.visit(f, true);
  return classifier.features;
}

// Declares the function from real to real if need be. This differs from is_transcendental, which
// merely recognises such a symbol.
const Symbol* ModelManager::get_transcendental_sym(const char* name) {
  const Type* real = tm_->get_real_type();
  return tm_->make_symbol(name, tm_->get_function_type({real}, real));
}

const Symbol* ModelManager::get_cos_symbol() { return get_transcendental_sym("cos"); }

const Symbol* ModelManager::get_tan_symbol() { return get_transcendental_sym("tan"); }

bool ModelManager::is_transcendental(const Symbol* s) {
  const SymbolTag::tag tag = tm_->get_tag(s);
  if (tag == SymbolTag::PI || tag == SymbolTag::EXP || tag == SymbolTag::SIN || tag == SymbolTag::LOG) {
    return true;
  }
  if (tm_->is_uninterpreted_function(s)) {
    // Cosine and tangent are the model's own functions, recognised by name
    // and type without declaring them: a caller's "cos" of another type is
    // just a function.
    const std::string name = s->get_name();
    if (name != "cos" && name != "tan") {
      return false;
    }
    const Type* real = tm_->get_real_type();
    const std::vector<const Type*>& parts = s->get_type()->get_components();
    // The component list ends with the result type, so the one before it is the argument type. The
    // size is tested first so that the index cannot run below zero.
    return s->get_arity() == 1 && s->get_output_type() == real && parts.size() >= 2 && parts[parts.size() - 2] == real;
  }
  return false;
}

// ---------------------------------------------------------------------------
// K-zeno bounds

ModelManager::KLiveData ModelManager::get_klive_data(std::size_t index) const {
  // Returned by value, with an empty record for an index beyond the list, as happens for a
  // property added after the model was built.
  return index < klive_data_.size() ? klive_data_[index] : KLiveData();
}

// Accepts a bound for a liveness property whose record is still untouched. Once setup_klive has
// run, the bound is already part of the transition formula, and a later change here would not
// reach it.
void ModelManager::set_kzeno_bound(std::size_t index, const Term_* bound) {
  if (index >= properties_.size() || index >= klive_data_.size() || properties_[index].kind != Property::KIND_LIVE) {
    throw error("bad property index");
  }
  if (klive_data_[index].initialized) {
    throw error("property already initialized, can't set kzeno bound");
  }
  klive_data_[index].bound = bound;
}

// ---------------------------------------------------------------------------
// Transformations

namespace {

// The atom of a literal and its polarity.
const Term_* atom_of(TheoryLit l) { return reinterpret_cast<const Term_*>(l & ~TheoryLit(1)); }
bool negative(TheoryLit l) { return (l & 1) != 0; }

// Drops the reset step from witnesses of a model with an initial reset.
class InitialResetWitnessBuilder : public PropertyWitnessBuilder {
 public:
  explicit InitialResetWitnessBuilder(TheoryLit reset_lit) : reset_lit(reset_lit) {}

  // Entries are states of a counterexample when the property is false and clauses of an invariant
  // when it is true, so the status decides what a reset literal means.
  bool operator()(ModelManager*, const Property& prop, Property::Witness& witness, int& loopback) override {
    if (witness.empty()) {
      return true;
    }
    const Term_* reset = atom_of(reset_lit);
    bool drop_empty = false;
    if (prop.status == Property::STATUS_FALSE) {
      // The first state of a counterexample is the reset state.
      witness.front().clear();
      drop_empty = true;
    }
    for (std::vector<TheoryLit>& entry : witness) {
      std::vector<TheoryLit> kept;
      bool whole = false;
      for (TheoryLit l : entry) {
        if (atom_of(l) != reset) {
          // Outside the reset state reset_lit is false. With r as that literal, the clause (r or
          // a) says just a there, so the literal is dropped; (not r or a) holds there anyway, so
          // the whole clause goes.
          kept.push_back(l);
        } else if (prop.status == Property::STATUS_TRUE && negative(l) != negative(reset_lit)) {
          // The clause only constrains the reset state.
          whole = true;
        }
      }
      entry = whole ? std::vector<TheoryLit>() : kept;
      drop_empty = drop_empty || whole;
    }
    if (drop_empty) {
      witness.erase(std::remove_if(witness.begin(), witness.end(), [](const auto& e) { return e.empty(); }),
                    witness.end());
      if (loopback >= 0) {
        --loopback;
      }
    }
    return true;
  }

  TheoryLit reset_lit;
};

// Also drops the reset variable from counterexamples of a functional model.
class FunctionalWitnessBuilder : public InitialResetWitnessBuilder {
 public:
  // The base class gets the literal of "not valid" and takes the validity variable out; the reset
  // variable proper is a second atom and is handled here.
  FunctionalWitnessBuilder(TheoryLit reset_lit, const Term_* reset_var)
      : InitialResetWitnessBuilder(reset_lit), reset_var(reset_var) {}

  bool operator()(ModelManager* mgr, const Property& prop, Property::Witness& witness, int& loopback) override {
    InitialResetWitnessBuilder::operator()(mgr, prop, witness, loopback);
    if (prop.status == Property::STATUS_FALSE) {
      for (std::vector<TheoryLit>& state : witness) {
        state.erase(std::remove_if(state.begin(), state.end(), [this](TheoryLit l) { return atom_of(l) == reset_var; }),
                    state.end());
      }
    }
    return true;
  }

  const Term_* reset_var;
};

// Puts the tracked formula back where its property variable stands.
class SimplePropertyWitnessBuilder : public PropertyWitnessBuilder {
 public:
  SimplePropertyWitnessBuilder(const Term_* prop_var, const Term_* tracked)
      : prop_var(prop_var), tracked_formula(tracked) {}

  // Keeps the polarity: where s stands for the formula t, the literal "not s" becomes "not t".
  bool operator()(ModelManager*, const Property&, Property::Witness& witness, int&) override {
    for (std::vector<TheoryLit>& entry : witness) {
      for (TheoryLit& l : entry) {
        if (atom_of(l) == prop_var) {
          l = mk_tlit(tracked_formula, negative(l));
        }
      }
    }
    return true;
  }

  const Term_* prop_var;
  const Term_* tracked_formula;
};

// Writes a witness over the terms that remove_ites replaced instead of the
// constants that stand for them.
class TermIteWitnessBuilder : public PropertyWitnessBuilder {
 public:
  // Works through the recorded steps from first to last and builds one simultaneous substitution,
  // which it then applies to every atom of the witness.
  bool operator()(ModelManager* mgr, const Property&, Property::Witness& witness, int&) override {
    TermManager* tm = mgr->term_manager();
    // A step's source may itself mention constants of earlier steps, so
    // each is written back over what the earlier ones stand for.
    std::vector<const Term_*> from, to;
    for (auto it = steps.begin(); it != steps.end(); ++it) {
      const RewriteStep* step = *it;
      // If c1 stands for ite(p, 1, 2) and a later step replaces f(c1) by c2, then c2 is mapped to
      // f(ite(p, 1, 2)). Mapping it to f(c1) would leave c1 in the witness, as the final
      // substitution is made in one pass.
      const Term_* src = from.empty() ? step->src() : tm->substitute(step->src(), from, to);
      auto at = std::find(from.begin(), from.end(), step->dst());
      if (at == from.end()) {
        from.push_back(step->dst());
        to.push_back(src);
      } else {
        // A constant recorded twice keeps its latest source, so the list never holds two targets
        // for one constant.
        to[at - from.begin()] = src;
      }
    }
    if (from.empty()) {
      return true;
    }
    for (std::vector<TheoryLit>& entry : witness) {
      for (TheoryLit& l : entry) {
        l = mk_tlit(tm->substitute(atom_of(l), from, to), negative(l));
      }
    }
    return true;
  }

  RewriteStack steps;
};

}  // namespace

const Term_* ModelManager::new_unique_bool_state_var(const std::string& base) {
  return new_state_var(tm_->get_bool_type(), tm_->get_unused_symbol_name(base));
}

// States that no parameter changes in a step. Transformations that write a step of their own, such
// as the one out of the reset state, have to add this. Without parameters it is simply true.
const Term_* ModelManager::trans_params() {
  const Term_* frame = tm_->get_true_term();
  for (const Term_* p : params_) {
    const Term_* same = p->get_symbol()->get_output_type() == tm_->get_bool_type() ? tm_->make_iff(p, next(p))
                                                                                   : tm_->make_equal(p, next(p));
    frame = tm_->make_and(frame, same);
  }
  return frame;
}

void ModelManager::add_initial_reset() {
  // Runs at most once per model, and leaves a model alone whose initial formula has a feature word
  // of 0 or 1.
  if (reset_var_ != nullptr || extract_features(init_formula_) <= 1) {
    return;
  }
  const Term_* r = new_unique_bool_state_var(".reset");
  for (Property& p : properties_) {
    p.formula = tm_->make_or(r, p.formula);
  }
  // Both formulas are saved before init is overwritten, since they are the parts the new
  // transition formula is made of.
  const Term_* init = init_formula_;
  const Term_* trans = trans_formula_;
  init_formula_ = r;
  // The reset state constrains nothing; its successor is an initial state
  // of the model, and from then on the model's own steps apply.
  // One statement a term, the right operands first (see make_simple_property).
  const Term_* stepped = tm_->make_or(r, trans);
  const Term_* params = trans_params();
  const Term_* started = tm_->make_and(next(init), params);
  const Term_* left = tm_->make_or(tm_->make_not(r), started);
  // With init x = 0 and trans x' = x + 1, the first step goes from a state with r true to one with
  // r false and x = 0, and later steps add one. As r is false in every successor, the reset state
  // cannot come back.
  trans_formula_ = tm_->make_and(tm_->make_and(tm_->make_not(next(r)), left), stepped);
  functional_ = false;
  reset_var_ = r;
  // Placed at the end of the chain, so the builders already registered run before the reset is
  // dropped.
  add_witness_builder(new InitialResetWitnessBuilder(mk_tlit(r)), false);
}

// Replaces the formula of one property by a fresh Boolean state variable that is tied to it. A
// formula that is already a state variable is left as it is.
void ModelManager::make_simple_property(std::size_t index) {
  Property& prop = properties_.at(index);
  const Term_* t = prop.formula;
  const Term_* premise = get_property_premise();
  if (premise != nullptr) {
    // The formula carries the premise as a disjunct; setting the premise to false gives back the
    // bare property, so (premise or P) becomes P and the new variable tracks P alone.
    t = tm_->substitute(t, {premise}, {tm_->get_false_term()});
  }
  if (is_statevar(t)) {
    return;
  }
  const Term_* s = new_unique_bool_state_var(".prop" + std::to_string(index));
  // Terms made one statement at a time: the order of creation numbers them,
  // and arguments of one call would be made in the compiler's order.
  const Term_* next_t = next(t);
  const Term_* later = tm_->make_iff(next(s), next_t);
  // The tie is stated for both ends of a step. Without the part on the next state, the last state
  // of a path could give the variable a value that differs from the formula.
  const Term_* track = tm_->make_and(tm_->make_iff(s, t), later);
  if (premise == nullptr) {
    prop.formula = s;
    // Without a premise the property counts in the initial states too, so the tie has to hold
    // there. With one, the starting state satisfies the property through the premise and the steps
    // supply the tie.
    init_formula_ = tm_->make_and(init_formula_, tm_->make_iff(s, t));
  } else {
    prop.formula = tm_->make_or(premise, s);
  }
  trans_formula_ = tm_->make_and(trans_formula_, track);
  functional_ = false;
  // Goes to the front, so the latest transformation is undone first and earlier builders see the
  // terms they know.
  add_witness_builder(new SimplePropertyWitnessBuilder(s, t), true);
}

// Gives every state variable that is not a parameter an input that decides its next value, and
// moves the old init and trans into a validity flag. A step the model forbids is then still
// possible but turns the flag off.
void ModelManager::make_functional() {
  if (functional_) {
    return;
  }
  if (reset_var_ != nullptr) {
    // make_simple_property clears functional_ without undoing the construction. The premise shows
    // that it was done before, so this call returns quietly; a plain initial reset cannot be
    // combined with it and is refused.
    if (functional_premise_ == nullptr) {
      throw error("initial reset detected, can't make functional");
    }
    return;
  }
  hsh::HashSet<const Term_*> frozen;
  for (const Term_* p : params_) {
    frozen.insert(p);
  }
  const Term_* E = tm_->get_true_term();
  const std::vector<const Term_*> vars = statevars_;
  for (const Term_* v : vars) {
    // Parameters get no input, as they keep their value through trans_params below.
    if (frozen.count(v) != 0) {
      continue;
    }
    const Term_* input = aux_var(".input", v);
    add_input_var(input);
    const Term_* vn = next(v);
    E = tm_->make_and(E, v->get_symbol()->get_output_type() == tm_->get_bool_type() ? tm_->make_iff(vn, input)
                                                                                    : tm_->make_equal(vn, input));
  }
  std::sort(inputs_.begin(), inputs_.end(), term_lt);

  const Term_* init = init_formula_;
  const Term_* trans = trans_formula_;
  const Term_* r = new_unique_bool_state_var(".reset");
  // Made after the loop above, so neither the reset variable nor the flag gets an input: the
  // transition formula defines their next values directly.
  const Term_* val = new_unique_bool_state_var(".valid");
  init_formula_ = tm_->make_and(r, tm_->make_not(val));
  // val' records whether the path so far is one of the model: the step
  // out of the reset state lands in an initial state, every later step is
  // a step of the model.
  // One statement a term, the right operands first (see make_simple_property).
  const Term_* kept = tm_->make_or(r, tm_->make_and(val, trans));
  const Term_* init_next = next(init);
  const Term_* entered = tm_->make_or(tm_->make_not(r), init_next);
  const Term_* valid_now = tm_->make_and(entered, kept);
  const Term_* valid_next = tm_->make_iff(next(val), valid_now);
  const Term_* params = trans_params();
  trans_formula_ = tm_->make_and(tm_->make_and(tm_->make_and(tm_->make_not(next(r)), valid_next), E), params);
  features_ |= FEAT_FUNCTIONAL;
  functional_ = true;
  for (Property& p : properties_) {
    // An invalid path may violate anything, so the property is demanded where the flag is set. The
    // starting state has the flag off and satisfies it trivially.
    p.formula = tm_->make_or(tm_->make_not(val), p.formula);
  }
  reset_var_ = r;
  // Set so that add_property and make_simple_property use the flag, not the reset variable, as the
  // premise from now on.
  functional_premise_ = tm_->make_not(val);
  add_witness_builder(new FunctionalWitnessBuilder(mk_tlit(functional_premise_), r), true);
}

// Derives constant lower and upper bounds for the constants that replaced if-then-else terms, and
// adds them to the bounds already held.
void ModelManager::record_ite_bounds(const RewriteStack& steps, const std::vector<const Term_*>& added) {
  hsh::HashSet<const Term_*> fresh;
  for (const Term_* c : added) {
    fresh.insert(c);
  }
  // The range of each named if-then-else whose branches are numbers or
  // named if-then-else terms with a range. The encoder names the outer
  // terms first: passes until no range is added.
  hsh::HashMap<const Term_*, std::pair<QNumber, QNumber>> range;
  // A number has itself as both ends of its range. Any other term has a range only once a pass
  // below has stored one, and false means not known so far.
  auto range_of = [this, &range](const Term_* t, std::pair<QNumber, QNumber>* out) {
    QNumber q;
    if (t->get_arity() == 0 && tm_->is_number(t->get_symbol(), &q)) {
      *out = {q, q};
      return true;
    }
    auto it = range.find(t);
    if (it == range.end()) {
      return false;
    }
    *out = it->second;
    return true;
  };
  std::vector<std::pair<const Term_*, const Term_*>> open;
  for (auto it = steps.begin(); it != steps.end(); ++it) {
    const RewriteStep* step = *it;
    // Steps that name something else, or whose constant is not among the added ones, have no use
    // here.
    if (fresh.count(step->dst()) != 0 && tm_->is_term_ite(step->src()->get_symbol())) {
      open.emplace_back(step->src(), step->dst());
    }
  }
  std::vector<const Term_*> bounds = ite_bounds_;
  // Each further pass needs a new range, and a term with a range is skipped, so the loop ends
  // after at most one pass per term and a last one that adds nothing.
  for (bool added_one = true; added_one;) {
    added_one = false;
    for (const auto& [t, c] : open) {
      std::pair<QNumber, QNumber> a, b;
      // Children 1 and 2 are the branches; the condition is ignored, so the range covers both
      // outcomes. With t1 = ite(q, t2, 7) listed before t2 = ite(p, 1, 5), the first pass gives t2
      // the range 1 to 5 and the second gives t1 the range 1 to 7.
      if (range.find(t) != range.end() || !range_of(t->get_child(1), &a) || !range_of(t->get_child(2), &b)) {
        continue;
      }
      const QNumber lo = a.first < b.first ? a.first : b.first;
      const QNumber hi = a.second < b.second ? b.second : a.second;
      range[t] = {lo, hi};
      bounds.push_back(tm_->make_leq(tm_->make_number(lo), c));
      bounds.push_back(tm_->make_leq(c, tm_->make_number(hi)));
      added_one = true;
    }
  }
  std::sort(bounds.begin(), bounds.end(), term_lt);
  // Equal terms are one object and lie side by side after the sort, so this removes repeated
  // bounds.
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  ite_bounds_ = std::move(bounds);
}

void ModelManager::remove_ites() {
  // Declared before the encoder, which writes its steps through a pointer into this builder; the
  // builder has to stay alive as long as the encoder does. If the function returns early, the
  // builder is freed with its steps.
  auto builder = std::make_unique<TermIteWitnessBuilder>();
  ConstraintEncoder::config cfg;
  cfg.eliminate_encoded = true;
  // The basic if-then-else simplifications lean on the term manager's own
  // simplifier; without it the terms are encoded as they are.
  cfg.ite_simplification = tm_->simplify_enabled();
  cfg.ite_minimization = false;
  cfg.ite_minimization_call_limit = 0;
  cfg.bv_div_by_zero_uf = false;
  cfg.fp_minmax_zero_uf = false;
  cfg.times_zero_line = false;
  cfg.na_div_by_zero_uf = true;
  cfg.fp_to_bv_overflow_uf = true;
  ConstraintEncoder encoder(tm_, cfg, &builder->steps);

  std::vector<const Term_*> side;
  // Definitions that go with the new constants are collected in side, here and for the properties,
  // and joined to the formulas at the end.
  init_formula_ = encoder.encode(init_formula_, &side);
  for (Property& p : properties_) {
    p.formula = encoder.encode(p.formula, &side);
  }
  // Encoded without the list, so side holds what came from init and the properties.
  trans_formula_ = encoder(trans_formula_);

  std::vector<const Term_*> added(encoder.get_added_constants().begin(), encoder.get_added_constants().end());
  if (added.empty()) {
    return;
  }
  std::sort(added.begin(), added.end(), term_lt);
  for (const Term_* c : added) {
    // A caller's symbol of the copy's name is never taken over.
    const Type* type = c->get_symbol()->get_output_type();
    std::string name = std::string(c->get_symbol()->get_name()) + ".next";
    const Symbol* existing = tm_->get_signature()->get_symbol(name.c_str());
    if (existing != nullptr) {
      name = tm_->get_unused_symbol_name(name);
    }
    // The constants become state variables, as they now occur in init and the properties, where
    // variables of another class are not allowed, and next() has to be able to prime them.
    add_state_var(c, tm_->make_constant(tm_->make_symbol(name, type)));
  }
  record_ite_bounds(builder->steps, added);
  // Copies keep the index of their variable.
  std::vector<std::size_t> order(statevars_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  // Sorts positions, not the variables, so that both vectors can be rearranged alike. For
  // variables [b, a] the order is [1, 0], which gives [a, b] and [a.next, b.next].
  std::sort(order.begin(), order.end(),
            [this](std::size_t a, std::size_t b) { return term_lt(statevars_[a], statevars_[b]); });
  std::vector<const Term_*> cur, next;
  for (std::size_t i : order) {
    cur.push_back(statevars_[i]);
    next.push_back(nextstatevars_[i]);
  }
  statevars_ = std::move(cur);
  nextstatevars_ = std::move(next);

  std::sort(side.begin(), side.end(), term_lt);
  side.erase(std::unique(side.begin(), side.end()), side.end());
  const Term_* K = tm_->get_true_term();
  for (const Term_* c : side) {
    K = tm_->make_and(K, c);
  }
  init_formula_ = tm_->make_and(init_formula_, K);
  trans_formula_ = tm_->make_and(trans_formula_, K);
  for (Property& p : properties_) {
    // The transition formula states K for the current state of a step, so the last state of a path
    // is not bound by it. The property is therefore demanded where K holds; otherwise a constant
    // with a value against its definition could pass for a failure.
    p.formula = tm_->make_or(tm_->make_not(K), p.formula);
  }
  // The chain takes over ownership, and the builder goes to the front so that the constants are
  // written back before older builders run.
  add_witness_builder(builder.release(), true);
}

// ---------------------------------------------------------------------------
// K-liveness

void ModelManager::setup_klive(std::size_t index, bool kzeno, bool no_extra) {
  if (index >= klive_data_.size()) {
    throw error("invalid klive property index");
  }
  KLiveData& rec = klive_data_[index];
  if (kzeno && rec.bound == nullptr) {
    throw error("no kzeno bound for the property");
  }
  if (rec.initialized) {
    throw error("klive data already initialized for property");
  }
  if (kzeno && kzeno_time_var_ == nullptr) {
    throw error("no kzeno time variable");
  }
  const Term_* p = properties_[index].formula;
  // The term number of the property goes into the names to tell the variables of different
  // properties apart; new_state_var settles any clash that remains.
  const std::string n = std::to_string(p->get_id());
  const Term_* np = tm_->make_not(p);
  const Term_* count_when = np;
  const Term_* Z = nullptr;
  const Term_* F = nullptr;
  const Term_* B = nullptr;
  const Term_* S = nullptr;
  const Term_* bound = nullptr;
  const Term_* freeze = nullptr;
  if (kzeno) {
    const Term_* time = kzeno_time_var_;
    const Type* time_type = time->get_symbol()->get_output_type();
    Z = new_state_var(time_type, ".{kz-T}" + n);
    if (!no_extra) {
      F = new_state_var(tm_->get_bool_type(), ".{kz-T-set}" + n);
      B = new_state_var(time_type, ".{kz-B}" + n);
    }
    // The bound may change along a path, so its variables are copied together with the time and
    // the comparison uses the copied values.
    bound = rec.bound;
    std::vector<const Term_*> vars;
    collect_vars(bound, vars);
    for (const Term_* x : vars) {
      if (!is_statevar(x)) {
        throw error("non-state var found in kzeno bound");
      }
      if (x->get_symbol()->get_output_type() == tm_->get_bool_type()) {
        throw error("Boolean var found in kzeno bound");
      }
    }
    const Term_* eq = tm_->make_equal(time, Z);
    // States that the copies do not change in a step; the loop below extends it, and extends eq,
    // by one equality per variable of the bound.
    const Term_* keep = tm_->make_equal(Z, next(Z));
    std::vector<const Term_*> copies;
    for (const Term_* x : vars) {
      const Term_* cx = new_state_var(x->get_symbol()->get_output_type(),
                                      std::string(".{kz-") + x->get_symbol()->get_name() + "}" + n);
      copies.push_back(cx);
      eq = tm_->make_and(eq, tm_->make_equal(x, cx));
      keep = tm_->make_and(keep, tm_->make_equal(cx, next(cx)));
    }
    if (!vars.empty()) {
      bound = tm_->substitute(bound, vars, copies);
    }
    // With the extra variables the comparison uses a state variable of its own in place of the
    // bound, and it is stored in the record for whoever relates the two.
    const Term_* L = B != nullptr ? B : bound;
    if (F != nullptr) {
      // While the flag is true the copies cannot move. Without the extra variables the record
      // offers the unchanged-copies formula itself for the same purpose.
      trans_formula_ = tm_->make_and(trans_formula_, tm_->make_or(tm_->make_not(F), keep));
      freeze = F;
    } else {
      freeze = keep;
    }
    // A step counts only when the property fails and time has moved past
    // the copy by more than the bound; the copies then take the next
    // state's values, and stay frozen otherwise.
    const Term_* fire = tm_->make_and(np, tm_->make_not(tm_->make_leq(time, tm_->make_plus(Z, L))));
    S = new_state_var("sv");
    init_formula_ = tm_->make_and(init_formula_, tm_->make_not(S));
    // One statement a term, the right operands first: the order of creation
    // numbers terms, and the arguments of one call take the compiler's order.
    const Term_* fire_next = tm_->make_and(fire, next(eq));
    // The trigger may be true after a step only if the step fired and the copies equal the time
    // and the bound's variables in the new state. It is not forced to be true, so a step that
    // could fire may also leave the copies alone.
    const Term_* taken = tm_->make_or(tm_->make_not(next(S)), fire_next);
    const Term_* kept = tm_->make_or(tm_->make_not(next(tm_->make_not(S))), keep);
    trans_formula_ = tm_->make_and(trans_formula_, tm_->make_and(kept, taken));
    // The counter moves on the trigger, which is a state variable, and so one step after the event
    // that set it.
    count_when = S;
  }
  // Rational, except in a model of integers alone: a rational counter
  // would make it one of mixed arithmetic, which the concrete SMT prover
  // cannot take.
  const bool integers = (features_ & FEAT_INT) != 0 && (features_ & FEAT_REAL) == 0;
  const Term_* K = new_state_var(integers ? tm_->get_int_type() : tm_->get_real_type(), ".{kz-K}" + n);
  const Term_* zero = tm_->make_number(0);
  const Term_* one = tm_->make_number(1);
  init_formula_ = tm_->make_and(init_formula_, tm_->make_equal(K, zero));
  const Term_* Kn = next(K);
  // Together with the line for counting, this fixes the next value in both cases: unchanged
  // without an event, one more with it.
  const Term_* idle = tm_->make_or(count_when, tm_->make_equal(Kn, K));
  const Term_* counted = tm_->make_equal(Kn, tm_->make_plus(K, one));
  const Term_* counts = tm_->make_or(tm_->make_not(count_when), counted);
  trans_formula_ = tm_->make_and(trans_formula_, tm_->make_and(counts, idle));
  rec.counter = K;
  rec.time_copy = Z;
  rec.bound_var = B;
  rec.bound = bound;
  rec.trigger = S;
  rec.freeze = freeze;
  // Set last; from now on a second setup or a new bound for this property is refused.
  rec.initialized = true;
}

// ---------------------------------------------------------------------------
// Witnesses and statistics

void ModelManager::add_witness_builder(PropertyWitnessBuilder* builder, bool front) {
  if (front || witness_builders_ == nullptr) {
    // With an empty chain both modes come to the same thing, and the link is null either way.
    builder->next = front ? witness_builders_ : nullptr;
    witness_builders_ = builder;
    return;
  }
  PropertyWitnessBuilder* last = witness_builders_;
  while (last->next != nullptr) {
    last = last->next;
  }
  builder->next = nullptr;
  last->next = builder;
}

// Runs the witness through the builders to turn it back into one over the terms before the
// transformations, then stores it. The caller's witness and loopback are changed in place.
void ModelManager::set_witness(std::size_t index, Property::Status status, Property::Witness& witness, int& loopback) {
  if (index >= properties_.size()) {
    throw error("bad property index");
  }
  Property& prop = properties_[index];
  // Has to be set before the loop, as the builders read the status to tell a counterexample from
  // an invariant.
  prop.status = status;
  for (PropertyWitnessBuilder* b = witness_builders_; b != nullptr; b = b->next) {
    (*b)(this, prop, witness, loopback);
  }
  prop.set_witness(witness, loopback);
}

std::string ModelManager::stats_str() {
  std::ostringstream out;
  out << "statevars = " << statevars_.size() << "\ninputs = " << inputs_.size() << "\ntheories = ";
  if (boolean_model_) {
    out << "bool";
  } else {
    // Integers and reals have no word of their own: both set the linear arithmetic bit and show up
    // as "la".
    const std::pair<unsigned, const char*> words[] = {
        {FEAT_UF, "uf "},   {FEAT_LA, "la "}, {FEAT_BV, "bv "},     {FEAT_FP, "fp "},
        {FEAT_ARR, "arr "}, {FEAT_NA, "na "}, {FEAT_TRAN, "tran "},
    };
    for (const auto& [bit, word] : words) {
      if (features_ & bit) {
        out << word;
      }
    }
  }
  DagCounter counter;
  if (trans_formula_ != nullptr) {
    TermVisitor<DagCounter> walk(&counter, true, &tm_->get_visit_marks());
    walk.visit(trans_formula_, true);
  }
  out << "\ntrans size = " << counter.count;
  return out.str();
}

bool ModelManager::dump_smt2(const std::string& file_name) {
  std::vector<const Term_*> terms;
  // The printer gets a pointer to this table, so it can be filled after the printer is made, but
  // it has to be complete before print_terms runs.
  SmtLib2TermPrinter::Annotations notes;
  auto add = [&](const Term_* t, const std::string& key, const std::string& value) {
    if (t == nullptr) {
      return;  // a formula of a model never built
    }
    terms.push_back(t);
    // A list per term, because one term can serve twice: if init and the property are the same
    // term, it keeps both notes.
    notes[t].emplace_back(key, value);
  };
  SmtLib2TermPrinter printer(tm_, nullptr, std::string(), std::string(), true, &notes);
  add(init_formula_, "init", "true");
  add(trans_formula_, "trans", "true");
  // A model without properties has none to show.
  if (!properties_.empty()) {
    // Only the first property is written, under index 0.
    add(properties_[0].formula, "invar-property", "0");
  }
  for (std::size_t i = 0; i < statevars_.size(); ++i) {
    // The partner is given as the text of its symbol in a note on the current variable, so the
    // printer puts it in the form SMT-LIB needs for unusual names.
    add(statevars_[i], "next", printer.to_smtlib(nextstatevars_[i]->get_symbol()));
  }
  // A single dash stands for standard output, where success is reported without looking at the
  // stream.
  if (file_name == "-") {
    printer.print_terms(std::cout, terms);
    std::cout.flush();
    return true;
  }
  // The text is moved into place only when whole, never through a link.
  std::ostringstream text;
  printer.print_terms(text, terms);
  return teld::write_whole_file(file_name.c_str(), text.str(), teld::OutputMode::kReplace);
}

}  // namespace zolt::ic3
