// The linearisation abstractor and the refinement loop: a bounded check of
// an abstract counterexample on the linearised model, lemmas asserted at
// their steps as long as the sub-refiners find the model wrong, the
// lemmas of the final conflict (shrunk by the reducers) made constraints
// of the working model, or the concrete trace read off the last model.

#include "ic3/linearization/linearization.h"

#include "ic3/model/cexutils.h"
#include "ic3/provers/ic3smt.h"
#include "ic3/core/ic3result.h"
#include "ic3/core/ic3util.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/unroller.h"
#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"

#include <algorithm>
#include <sstream>

namespace zolt::ic3 {

namespace {

// Opens the message of the errors that the refiner itself throws, so a failed refinement can be
// told from other prover errors. The detail is appended directly, hence the trailing space.
const char* const kFailure = "Linearization refinement failure: ";

// A refinement whose models close in on a point that no fraction reaches
// (where a run crosses a threshold along a polynomial flow, say) never
// settles: past the size of factor values at which the solver gives up,
// or past this number of rounds, the counterexample is undecided.
constexpr uint64_t kMaxRounds = 1000;

// A theory literal is an atom with a sign, so the negated literal of x <= 3 comes out as the term
// not (x <= 3).
const Term_* lit_term(TermManager* tm, TheoryLit l) {
  return tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
}

// For TermVisitor: the Boolean terms that are no connective, without
// looking inside them.
class AtomCollector {
 public:
  AtomCollector(TermManager* tm, std::vector<const Term_*>* out) : tm_(tm), out_(out) {}
  // Works on the way down: returning 1 at an atom keeps the walk out of its arguments, while 2
  // lets it go on through the connectives. For (a and not (x <= 3)) or b the result holds a, x <=
  // 3 and b, whatever Boolean terms may sit below an atom.
  int visit(const Term_* t, bool pre) {
    if (!pre) {
      return 2;
    }
    const Symbol* s = t->get_symbol();
    // True and false are of Boolean type too, but they have no value to look up in a model, so
    // they are left out along with the connectives.
    if (s->get_output_type() == tm_->get_bool_type() && s != tm_->get_true_symbol() && s != tm_->get_false_symbol() &&
        s != tm_->get_and_symbol() && s != tm_->get_or_symbol() && s != tm_->get_not_symbol() &&
        s != tm_->get_iff_symbol()) {
      out_->push_back(t);
      return 1;
    }
    return 2;
  }

 private:
  TermManager* tm_;
  std::vector<const Term_*>* out_;
};

// A space goes before each term, so an empty list prints as nothing after the label of the log
// line.
template <class T>
std::string join(TermManager* tm, const std::vector<T>& terms) {
  std::ostringstream out;
  for (const Term_* t : terms) {
    out << " " << outterm(tm, t);
  }
  return out.str();
}

}  // namespace

// ---------------------------------------------------------------------------
// Products and divisions

// For TermVisitor: rebuilds every term over the abstract versions of its
// arguments, bottom up, into the abstractor's cache.
class NraAbstractor::Abstractor {
 public:
  explicit Abstractor(NraAbstractor* a) : a_(a) {}
  // The rebuilding happens on the way up, when the arguments of t already have their entries in
  // the cache. A term that is cached from an earlier call stops the descent, so what was
  // abstracted once keeps the same abstract term, and an integer product keeps its one name.
  int visit(const Term_* t, bool pre) {
    if (a_->abs_cache_.count(t) != 0) {
      return 1;
    }
    if (pre) {
      return 2;
    }
    TermManager* tm = a_->term_manager_;
    // One buffer shared by the visits is enough, since a visit does not call another one while it
    // fills and reads the arguments.
    std::vector<const Term_*>& args = a_->scratch_;
    args.clear();
    bool same = true;
    for (const Term_* c : *t) {
      // Relies on the bottom-up order: for an argument not yet visited, the subscript would insert
      // a null term instead of failing.
      args.push_back(a_->abs_cache_[c]);
      same = same && args.back() == c;
    }
    const Symbol* s = t->get_symbol();
    const Term_* result = nullptr;
    // A product with a number as a factor is linear and stays, so 3*x is kept while x*y is
    // replaced. The test looks at the abstracted arguments, which are the ones the new term is
    // built from.
    if ((s == tm->get_rat_times_symbol() || s == tm->get_int_times_symbol()) && args.size() == 2 &&
        !tm->is_number(args[0]->get_symbol()) && !tm->is_number(args[1]->get_symbol())) {
      // x*y and y*x are one application.
      if (term_lt(args[1], args[0])) {
        std::swap(args[0], args[1]);
      }
      const Term_* p = tm->make_term(a_->fmul_symbol_, args);
      // The application itself is real, as the type of fmul_symbol_ says, so in its place an
      // integer product of integer factors would change the type of the surrounding term.
      if (args[0]->get_symbol()->get_output_type() == tm->get_int_type() &&
          args[1]->get_symbol()->get_output_type() == tm->get_int_type()) {
        // An integer name keeps the product integral in the abstraction.
        const Term_* v = tm->make_constant(tm->make_unique_symbol(".{fmul_nia}_v_", tm->get_int_type()));
        // Queued here until define_naming_vars ties the name to its application; without that
        // equation the name would be free to take any value. The entry in product_of_ stays after
        // the queue is emptied, because to_model needs it later.
        a_->product_vars_.emplace_back(v, p);
        a_->product_of_[v] = p;
        result = v;
      } else {
        result = p;
      }
    } else if (s == tm->get_rat_divide_symbol()) {
      // Here the quotient becomes a plain uninterpreted application. What it has to satisfy comes
      // from get_div_axioms, whose result init joins to the formula before abstracting the two
      // together.
      result = tm->make_term(a_->fdiv_symbol_, args);
    } else {
      // Reusing t when no argument changed spares the term manager a rebuild and leaves linear
      // parts of a formula identical to the original.
      result = same ? t : tm->make_term(s, args);
    }
    a_->abs_cache_[t] = result;
    return 2;
  }

 private:
  NraAbstractor* a_;
};

// For TermVisitor: products back from their applications.
class NraAbstractor::Concretizer {
 public:
  explicit Concretizer(NraAbstractor* a) : a_(a) {}
  // Undoes the applications of fmul_symbol_ and nothing else: names of integer products and
  // applications of fdiv_symbol_ pass through unchanged. to_model is the one that replaces those
  // as well.
  int visit(const Term_* t, bool pre) {
    if (a_->conc_cache_.count(t) != 0) {
      return 1;
    }
    if (pre) {
      return 2;
    }
    TermManager* tm = a_->term_manager_;
    std::vector<const Term_*> args;
    bool same = true;
    for (const Term_* c : *t) {
      args.push_back(a_->conc_cache_[c]);
      same = same && args.back() == c;
    }
    const Term_* result = nullptr;
    if (t->get_symbol() == a_->fmul_symbol_) {
      result = tm->make_times(args[0], args[1]);
    } else {
      result = same ? t : tm->make_term(t->get_symbol(), args);
    }
    a_->conc_cache_[t] = result;
    return 2;
  }

 private:
  NraAbstractor* a_;
};

namespace {

// For TermVisitor: the axioms of the divisions of a term.
class DivAxiomsVisitor {
 public:
  DivAxiomsVisitor(TermManager* tm, DivideEncoder* enc) : tm_(tm), enc_(enc) {}
  // Acts on the way up, so the axioms of an inner division come before those of the division that
  // contains it.
  int visit(const Term_* t, bool pre) {
    if (!pre && t->get_symbol() == tm_->get_rat_divide_symbol()) {
      // The encoder gets a local copy to write to, and that copy is dropped: the walk is run for
      // the axioms, and the term keeps its divisions.
      const Term_* out = t;
      (*enc_)(tm_, t, out, axioms, seen);
    }
    return 2;
  }
  // Filled by the encoder during the walk and read by get_div_axioms afterwards. Both containers
  // live as long as the visitor, so a second call for the same term collects its axioms afresh.
  std::vector<const Term_*> axioms;
  hsh::HashSet<const Term_*> seen;

 private:
  TermManager* tm_;
  DivideEncoder* enc_;
};

}  // namespace

// Both symbols take two reals to a real, also when the factors are integers. own_symbol uses
// term_manager_ and searches the formulas of the model, so it is called in the body, after the
// members are set.
NraAbstractor::NraAbstractor(Logger* logger, OptionsManager* options, ModelManager* model)
    : logger_(logger),
      options_(options),
      term_manager_(model->term_manager()),
      div_encoder_(std::make_unique<DivideEncoder>(true)) {
  const Type* R = term_manager_->get_real_type();
  const Type* f = term_manager_->get_function_type({R, R}, R);
  fmul_symbol_ = own_symbol(model, ".{fmul_nra}", f);
  fdiv_symbol_ = own_symbol(model, ".{fdiv_nra}", f);
}

NraAbstractor::~NraAbstractor() = default;

// Tries the plain name first and then numbered ones: if .{fmul_nra} is taken by a symbol that
// cannot be used, the next candidates are .{fmul_nra}_0, .{fmul_nra}_1 and so on, up to the first
// that is free or can be shared.
const Symbol* NraAbstractor::own_symbol(ModelManager* model, const std::string& name, const Type* type) {
  TermManager* tm = term_manager_;
  const TransitionSystem ts(model);
  std::vector<const Term_*> formulas = {ts.init(), ts.trans()};
  for (const Property& p : ts.properties()) {
    formulas.push_back(p.formula);
  }
  // A symbol of the name that another abstraction of the same term
  // manager made is taken again, so that what one prover learns speaks of
  // the products of the next; one that the model mentions is the user's.
  auto mentioned = [&](const Symbol* s) {
    for (const Term_* f : formulas) {
      if (contains_fun(tm, f, s) || contains_var(tm, f, s)) {
        return true;
      }
    }
    // A declared variable need not occur in any formula, so the state variables and inputs are
    // compared separately.
    for (const Term_* v : model->statevars()) {
      if (v->get_symbol() == s) return true;
    }
    for (const Term_* v : model->inputs()) {
      if (v->get_symbol() == s) return true;
    }
    return false;
  };
  std::string candidate = name;
  for (uint64_t i = 0;; ++i) {
    const Symbol* s = tm->get_signature()->get_symbol(candidate.c_str());
    if (s == nullptr) {
      return tm->make_symbol(candidate, type);
    }
    // The type has to match as well, since applications with two real arguments are built from the
    // symbol that is returned.
    if (s->get_type() == type && !mentioned(s)) {
      return s;
    }
    candidate = name + "_" + std::to_string(i);
  }
}

const Term_* NraAbstractor::abstract(const Term_* t) {
  auto it = abs_cache_.find(t);
  if (it != abs_cache_.end()) {
    return it->second;
  }
  Abstractor a(this);
  // The walk brings its own marks, so it leaves alone the ones that the term manager lends to
  // other walks. What is remembered across calls is the cache, not the marks.
  std::vector<bool> marks;
  TermVisitor<Abstractor> walk(&a, true, &marks);
  walk.visit(t, false);
  return abs_cache_[t];
}

const Term_* NraAbstractor::conc(const Term_* t) {
  auto it = conc_cache_.find(t);
  if (it != conc_cache_.end()) {
    return it->second;
  }
  Concretizer c(this);
  std::vector<bool> marks;
  TermVisitor<Concretizer> walk(&c, true, &marks);
  walk.visit(t, false);
  return conc_cache_[t];
}

const Term_* NraAbstractor::get_div_axioms(const Term_* t) {
  DivAxiomsVisitor v(term_manager_, div_encoder_.get());
  std::vector<bool> marks;
  TermVisitor<DivAxiomsVisitor> walk(&v, true, &marks);
  walk.visit(t, false);
  // Starting from true means that a term without divisions yields true, so callers can conjoin the
  // result, or negate it in a disjunction, without testing for that case.
  const Term_* out = term_manager_->get_true_term();
  for (const Term_* a : v.axioms) {
    out = term_manager_->make_and(out, a);
    // The function of the dividend that the encoder gives every division
    // by zero, for to_model.
    std::vector<const Term_*> apps;
    UFCollector collect(term_manager_, &apps);
    TermVisitor<UFCollector> ufs(&collect, true);
    ufs.visit(a, false);
    for (const Term_* u : apps) {
      if (u->get_arity() == 1) div_by_zero_.insert(u->get_symbol());
    }
  }
  return out;
}

// Goes further than conc, which leaves the names of integer products and the abstract quotients in
// place. The result speaks of the model's own operations.
const Term_* NraAbstractor::to_model(const Term_* t) {
  TermManager* tm = term_manager_;
  // Products are restored first, so the loop below has no applications of fmul_symbol_ to deal
  // with, except through the names in product_of_.
  const Term_* c = conc(t);
  // Bottom up over the concrete term: every name the abstraction made is
  // replaced by what it stands for in the model.
  std::vector<const Term_*> order;
  // An explicit stack replaces recursion over the arguments, so the depth of a term does not use
  // up the call stack. A term stays on it while its arguments are handled and is built when it
  // comes to the top again.
  std::vector<const Term_*> stack{c};
  hsh::HashSet<const Term_*> seen;
  hsh::HashMap<const Term_*, const Term_*> done;
  while (!stack.empty()) {
    const Term_* u = stack.back();
    // A subterm shared by two parents can be pushed twice; the second copy is dropped here once
    // the first has been built.
    if (done.count(u) != 0) {
      stack.pop_back();
      continue;
    }
    // The first meeting pushes the arguments above u and leaves u where it is. The second finds u
    // in seen, and by then done has an entry for each argument.
    if (seen.insert(u).second) {
      for (const Term_* k : *u) stack.push_back(k);
      continue;
    }
    stack.pop_back();
    std::vector<const Term_*> args;
    bool same = true;
    for (const Term_* k : *u) {
      args.push_back(done[k]);
      same = same && args.back() == k;
    }
    const Symbol* s = u->get_symbol();
    const Term_* r = nullptr;
    auto named = product_of_.find(u);
    if (named != product_of_.end()) {
      // The application behind a name may hold further names, which is why this recurses. For
      // integers, (x*y)*z is abstracted to v2 with v2 standing for f(v1, z) and v1 for f(x, y).
      // From v2 the recursion reaches v1*z and then x*y*z, up to the order of the factors. It ends
      // because a name is made after the names inside its application.
      r = to_model(named->second);
    } else if (s == fdiv_symbol_) {
      r = tm->make_divide(args[0], args[1]);
    } else if (div_by_zero_.count(s) != 0) {
      r = tm->make_divide(args[0], tm->make_number(0));
    } else {
      r = same ? u : tm->make_term(s, args);
    }
    done[u] = r;
  }
  return done[c];
}

std::vector<const Term_*> NraAbstractor::get_fmuls(TermManager* tm, const Term_* t) const {
  return get_fterms(tm, t, fmul_symbol_);
}

// Adds the equations v = d that give the fresh names their meaning. With as_state set, a name
// becomes a state variable, because a formula over single states, such as the initial one,
// mentions it and it needs a value in the successor too. Otherwise the equation just constrains
// the step. The list must hold inner definitions before the outer ones that use them.
void define_naming_vars(TermManager* tm, TransitionSystem& ts, std::vector<std::pair<const Term_*, const Term_*>>& defs,
                        const Type* sort, bool as_state, TermManager::TermMap& next_of) {
  for (const auto& [v, d] : defs) {
    const Term_* e = tm->make_equal(v, d);
    if (!as_state) {
      ts.add_trans(e);
      continue;
    }
    const Term_* vn =
        tm->make_constant(tm->make_unique_symbol(std::string(v->get_symbol()->get_name()) + ".next", sort));
    ts.add_state_var(v, vn);
    // Entered before the substitution, so that v itself is replaced as well. The entry also serves
    // the later definitions in the list: with v2 = f(v1, z), the next version of v2 is right only
    // if v1 already has its successor here.
    next_of[v] = vn;
    ts.add_init(e);
    ts.add_trans(e);
    std::vector<const Term_*> from, to;
    // The map may be iterated in any order; pushing both halves of a pair together keeps from and
    // to aligned by index, as the substitution needs.
    for (const auto& [c, n] : next_of) {
      from.push_back(c);
      to.push_back(n);
    }
    // Defines the successor copy. For v = f(x, y) with state variables x and y this adds v.next =
    // f(x', y'), where x' and y' are their next variables. Without it the value of v.next would be
    // unconstrained within the step.
    ts.add_trans(tm->substitute(e, from, to));
  }
  // Emptied so that the next call, for the next formula, does not declare the same names again.
  defs.clear();
}

void NraAbstractor::define_product_vars(bool as_state, TermManager::TermMap& next_of) {
  define_naming_vars(term_manager_, *abstract_ts_, product_vars_, term_manager_->get_int_type(), as_state, next_of);
}

// Turns a copy of ts into an empty shell with the same variables, to which the caller adds the
// abstracted formulas. The returned map from current to next variables is the starting point for
// define_naming_vars, which extends it with the names it makes into state variables.
TermManager::TermMap keep_variables_only(TransitionSystem& abs, const TransitionSystem& ts, TermManager* tm) {
  abs.set_init(tm->get_true_term());
  abs.set_trans(tm->get_true_term());
  abs.remove_properties();
  abs.remove_predicates();
  abs.remove_kzeno_bounds();
  TermManager::TermMap next_of;
  for (const auto& [c, n] : ts.statevars()) {
    next_of[c] = n;
  }
  return next_of;
}

void NraAbstractor::init(const TransitionSystem& ts, ModelManager* mm, bool force) {
  concrete_ts_ = &ts;
  product_vars_.clear();
  abstract_ts_ = std::make_unique<TransitionSystem>(ts);
  // Without products, and when the caller does not insist, the abstract system remains the plain
  // copy made above. abstract_ts is therefore valid after init in either case.
  if ((mm->features() & ModelManager::FEAT_NA) == 0 && !force) {
    return;
  }
  TermManager* tm = term_manager_;
  TransitionSystem& abs = *abstract_ts_;
  TermManager::TermMap next_of = keep_variables_only(abs, ts, tm);
  const Term_* I = ts.init();
  // The axioms are joined before the abstraction because they can contain products and quotients
  // of their own, which have to become the same applications as those in the formula.
  abs.add_init(abstract(tm->make_and(I, get_div_axioms(I))));
  define_product_vars(true, next_of);
  for (const Property& p : ts.properties()) {
    // The axioms are a premise here, not a conjunct: to violate the property, a state has to
    // satisfy them and falsify the formula. With a conjunction, an abstract quotient that breaks
    // its own axioms would count as a violation.
    abs.add_property(abstract(tm->make_or(tm->make_not(get_div_axioms(p.formula)), p.formula)), p.kind);
    define_product_vars(true, next_of);
  }
  const Term_* R = ts.trans();
  abs.add_trans(abstract(tm->make_and(R, get_div_axioms(R))));
  // A product in the transition relation may mention next variables or inputs, so its name cannot
  // be a state variable. This comes after the initial formula and the properties on purpose: a
  // product that occurs there as well was already named as a state variable, and the cache gives
  // the same name again.
  define_product_vars(false, next_of);
  for (const Term_* pred : ts.predicates()) {
    abs.add_predicate(abstract(pred));
  }
  for (const auto& [index, bound] : ts.kzeno_bounds()) {
    abs.add_kzeno_bound(index, abstract(bound));
  }
  product_vars_.clear();
}

// ---------------------------------------------------------------------------
// The abstractor

LinearizationAbstractor::LinearizationAbstractor(Logger* logger, ModelManager* model, OptionsManager* options)
    : logger_(logger), model_(model), options_(options), nra_(logger, options, model), nta_(logger, options, model) {}

LinearizationAbstractor::~LinearizationAbstractor() = default;

// Decides whether there is anything to refine. When it is false, abstract returns its argument,
// and both refine and refine_initial return false at once.
bool LinearizationAbstractor::nonlinear() const {
  return (model_->features() & (ModelManager::FEAT_NA | ModelManager::FEAT_TRAN)) != 0;
}

void LinearizationAbstractor::init(const Term_* prop) {
  property_ = prop;
  const TransitionSystem ts(model_);
  // The pointer moves along the chain of systems, so that each abstraction starts from the result
  // of the one before it. If neither applies, it still points at the system of the model.
  const TransitionSystem* s = &ts;
  // The transcendental abstraction runs first: its side conditions may
  // hold products that the product abstraction then replaces.
  if (model_->features() & ModelManager::FEAT_TRAN) {
    nta_.init(*s, model_);
    s = nta_.abstract_ts();
  }
  // After the transcendental abstraction always: the axioms of a tangent
  // multiply even in a model without products of its own.
  if (model_->features() & (ModelManager::FEAT_NA | ModelManager::FEAT_TRAN)) {
    nra_.init(*s, model_, (model_->features() & ModelManager::FEAT_TRAN) != 0);
    s = nra_.abstract_ts();
  }
  // Takes a copy of the last system in the chain, so the result no longer depends on which of the
  // two abstractions ran.
  abstract_ts_ = std::make_unique<TransitionSystem>(*s);
}

const Term_* LinearizationAbstractor::abstract(const Term_* t) {
  return nonlinear() ? nta_.abstract(nra_.abstract(t)) : t;
}

// Inverse of abstract, so the steps run in the opposite order: abstract replaces products first
// and transcendental functions second, and here the latter are restored first.
const Term_* LinearizationAbstractor::conc(const Term_* t) { return nra_.conc(nta_.conc(t)); }

std::vector<const Term_*> LinearizationAbstractor::get_fmuls(const Term_* t) const {
  return nra_.get_fmuls(model_->term_manager(), t);
}

std::vector<const Term_*> LinearizationAbstractor::get_fexps(const Term_* t) const {
  return nta_.get_fexps(model_->term_manager(), t);
}

std::vector<const Term_*> LinearizationAbstractor::get_fsins(const Term_* t) const {
  return nta_.get_fsins(model_->term_manager(), t);
}

void LinearizationAbstractor::print_ts_stats() {
  // init must have run, since both the abstract system and the property printed here are set
  // there.
  TELD_ASSERT(abstract_ts_ != nullptr);
  TermManager* tm = model_->term_manager();
  // The index means the same in the three arrays below: 0 for the initial formula, 1 for the
  // transition relation, 2 for the property. The property is stored in its concrete form, so it is
  // abstracted here.
  const Term_* parts[] = {abstract_ts_->init(), abstract_ts_->trans(), abstract(property_)};
  std::vector<const Term_*> fmuls[3], fexps[3], fsins[3];
  for (int i = 0; i < 3; ++i) {
    fmuls[i] = get_fmuls(parts[i]);
    fexps[i] = get_fexps(parts[i]);
    fsins[i] = get_fsins(parts[i]);
  }
  IC3_LOG_DEBUG(logger_, "init fmul terms: " << join(tm, fmuls[0]));
  IC3_LOG_DEBUG(logger_, "init fexp terms: " << join(tm, fexps[0]));
  IC3_LOG_DEBUG(logger_, "init fsin terms: " << join(tm, fsins[0]));
  IC3_LOG_DEBUG(logger_, "trans fmul terms: " << join(tm, fmuls[1]));
  IC3_LOG_DEBUG(logger_, "trans fexp terms: " << join(tm, fexps[1]));
  IC3_LOG_DEBUG(logger_, "trans fsins terms: " << join(tm, fsins[1]));
  IC3_LOG_DEBUG(logger_, "prop fmul terms: " << join(tm, fmuls[2]));
  IC3_LOG_DEBUG(logger_, "prop fexp terms: " << join(tm, fexps[2]));
  Logger& log = *logger_;
  log("IC3") << loglevel(3) << "non-linear multiplications (init|trans|prop) = " << fmuls[0].size() << "|"
             << fmuls[1].size() << "|" << fmuls[2].size() << endlog;
  log("IC3") << loglevel(3) << "exponentials (init|trans|prop) = " << fexps[0].size() << "|" << fexps[1].size() << "|"
             << fexps[2].size() << endlog;
  log("IC3") << loglevel(3) << "sin (init|trans|prop) = " << fsins[0].size() << "|" << fsins[1].size() << "|"
             << fsins[2].size() << endlog;
}

// ---------------------------------------------------------------------------
// The refiner

LinearizationRefiner::LinearizationRefiner(Logger* logger, LinearizationAbstractor* abstractor, ModelManager* model,
                                           OptionsManager* options)
    : logger(logger),
      abstractor(abstractor),
      model_manager(model),
      options(options),
      term_manager(model->term_manager()),
      unroller(new Unroller(model)),
      nra_refiner(logger, options, this),
      nta_refiner(logger, options, this) {}

LinearizationRefiner::~LinearizationRefiner() {
  // The environments go before the unroller whose terms they hold.
  smt_env.reset();
  sat_strategy_env.reset();
  delete unroller;
}

// Forgets everything learnt, including the lemmas kept in the added and order containers.
// do_refine clears just the data of one counterexample, so between two refinements those lemmas
// survive and can be asserted again by add_starting_lemma.
void LinearizationRefiner::init() {
  lin_property = nullptr;
  is_cur_cache.clear();
  has_input_cache.clear();
  cex_trace.clear();
  path_formula = nullptr;
  bool_assignment.clear();
  reduced_assignment.clear();
  simple_bounds.clear();
  init_lemmas_added.clear();
  trans_lemmas_added.clear();
  init_lemmas_order.clear();
  trans_lemmas_order.clear();
  lemma_instances.clear();
  labels.clear();
  lemmas.clear();
  init_lemmas.clear();
  trans_lemmas.clear();
  nra_refiner.init();
  nta_refiner.init();
}

const Term_* LinearizationRefiner::lin_init_relation() const { return abstractor->abstract_ts()->init(); }

const Term_* LinearizationRefiner::lin_trans_relation() const { return abstractor->abstract_ts()->trans(); }

// With a negative step the literals stay over the untimed variables; otherwise they are moved to
// that step. An empty cube gives true, which constrains nothing.
const Term_* LinearizationRefiner::cube2term(const Cube& cube, int step) {
  const Term_* out = term_manager->get_true_term();
  for (TheoryLit l : cube) {
    const Term_* t = lit_term(term_manager, l);
    out = term_manager->make_and(out, step >= 0 ? unroller->at_time(t, step) : t);
  }
  return out;
}

// Returns true when the counterexample was refuted and the model has taken in the lemmas that
// refute it, and false when it stands. In the latter case the trace is ready for
// get_counterexample_trace, unless the model has nothing non-linear.
bool LinearizationRefiner::refine(const Trace& cex) {
  if (!abstractor->nonlinear()) {
    return false;
  }
  TELD_ASSERT(!cex.empty());
  // A trace of n cubes has n - 1 steps: with 3 cubes, k is 2, the transition relation is unrolled
  // at steps 0 and 1, and the property is violated at step 2.
  const std::size_t k = cex.size() - 1;
  lin_property = get_prop(cex.back());
  (*logger)("IC3") << loglevel(4) << "Linearization Refiner: refining cex of length " << cex.size() << endlog;
  TermManager* tm = term_manager;
  // The path of the model that the search runs on: the linearised system
  // with what the search added to it, the counter of k-liveness above all
  // (without it, a path that the counter forbids would pass for a
  // counterexample).
  path_formula = tm->make_and(tm->get_true_term(), unroller->at_time(model_manager->init_formula(), 0));
  for (std::size_t i = 0; i < k; ++i) {
    path_formula = tm->make_and(path_formula, unroller->at_time(model_manager->trans_formula(), static_cast<int>(i)));
  }
  // Mode 0 fixes just the length and the violation at the end, so the check covers all paths of k
  // steps. The other modes hold the path to the cubes of this counterexample, a narrower question.
  if (options->linearization().refine_mode == 0) {
    path_formula = tm->make_and(path_formula, unroller->at_time(tm->make_not(lin_property), static_cast<int>(k)));
  } else {
    for (std::size_t i = 0; i <= k; ++i) {
      path_formula = tm->make_and(path_formula, cube2term(cex[i], static_cast<int>(i)));
    }
  }
  return do_refine(k);
}

// Looks at a single state, before any search: the path is the linearised initial formula together
// with bad, with no transition and k = 0.
bool LinearizationRefiner::refine_initial(const Term_* bad) {
  if (!abstractor->nonlinear()) {
    return false;
  }
  TermManager* tm = term_manager;
  lin_property = tm->make_not(bad);
  (*logger)("IC3") << loglevel(4) << "Linearization Refiner: refining initial state " << endlog;
  path_formula = tm->make_and(tm->get_true_term(), unroller->at_time(lin_init_relation(), 0));
  path_formula = tm->make_and(path_formula, unroller->at_time(tm->make_not(lin_property), 0));
  // Only products are looked at before the search starts.
  if (abstractor->get_fmuls(lin_init_relation()).empty() && abstractor->get_fmuls(lin_property).empty()) {
    return true;
  }
  return do_refine(0);
}

bool LinearizationRefiner::do_refine(std::size_t k) {
  smt_env.reset();
  options->zoltrixopts(OptionsManager::SOLVER).config.copy_to(&solver_config);
  // Forced on whatever the user's options say, because check_unsat reads values out of each model
  // that the solver finds.
  solver_config.model_generation = true;
  // A new environment for each counterexample, so no path or lemma of the previous one is still
  // asserted. Lemmas worth keeping come back through add_starting_lemma.
  smt_env = std::make_unique<zolt::Environment>(&solver_config, term_manager, true);
  if (const TerminationTest* stop = model_manager->termination_test()) {
    smt_env->set_termination_test(stop);
  }
  lemma_instances.clear();
  labels.clear();
  lemmas.clear();
  init_lemmas.clear();
  trans_lemmas.clear();
  cex_trace.clear();
  smt_env->assert_formula(path_formula);
  nra_refiner.init();
  nta_refiner.init();
  if (!check_unsat(k)) {
    return false;
  }
  // Has to happen while the environment still stands at its final conflict, since the
  // unsatisfiable core is read from it. The model is changed after that, when the selection is
  // complete.
  extract_init_trans_lemmas(k);
  update_lin_model();
  return true;
}

// Returns true once path and lemmas are unsatisfiable, and false with cex_trace filled when a
// model turns out to be real. A round either adds something that changes the next check or ends in
// one of the errors below, so the loop cannot repeat the same check.
bool LinearizationRefiner::check_unsat(std::size_t k) {
  const LinearizationOptions& o = options->linearization();
  collect_simp_bounds();
  add_starting_lemma(k);
  for (uint64_t i = 0;; ++i) {
    (*logger)("IC3") << loglevel(4) << "Linearization Refiner: SMT Loop Iterartion " << i << endlog;
    print_stats();
    // These three values are compared at the end of the round to see whether anything has changed.
    const std::size_t before = lemma_instances.size();
    const int exp_before = nta_refiner.exp_precision();
    const int trig_before = nta_refiner.trig_precision();
    // Lemmas are asserted under labels when the core is wanted, so the labels have to be assumed
    // here to switch them on. The assumptions in the final conflict then tell which lemmas took
    // part.
    const int res = o.refine_axioms_unsatcore ? smt_env->check_with_assumptions(labels) : smt_env->check();
    if (res == 0) {
      return true;
    }
    if (res != 1) {
      // Undecided: the counterexample is neither real nor refuted.
      throw Prover::error(std::string(kFailure) + "the refinement check is undecided", -1);
    }
    // Reads the model just found, before the sub-refiners assert the lemmas of this round.
    collect_bool_assignment();
    if (nra_refiner.requires_refinement()) {
      const bool r = nra_refiner.smt_refine(k);
      // No wrong product was found and no transcendental function is left to examine, so the
      // solver's own model gives the trace. If there are such functions, the verdict waits for
      // their refiner below.
      if (!r && !nta_refiner.requires_refinement()) {
        build_cex_trace(k, Source::SMT);
        return false;
      }
      // Tried even after lemmas were added: the model at hand may be wrong in its products while
      // an exact one exists. A success ends the loop at once, unless transcendental functions
      // still have to be checked against it.
      if (o.refine_sat_strategy && nra_refiner.try_find_model(k)) {
        (*logger)("IC3") << loglevel(4) << "Linearization Refiner: "
                         << "Found NRA Model with SAT strategy " << endlog;
        if (!nta_refiner.requires_refinement()) {
          build_cex_trace(k, Source::SAT_STRATEGY);
          return false;
        }
        if (nta_refiner.try_check_sat(k, false)) {
          // The values of the state are those of the model the check kept.
          build_cex_trace(k, Source::SAT_STRATEGY);
          return false;
        }
      }
    }
    if (nta_refiner.requires_refinement()) {
      // The result is not looked at. Whether this call achieved anything shows in the number of
      // lemma instances and in the two precisions, which are compared at the end of the round.
      nta_refiner.smt_refine(k);
      if (o.refine_sat_strategy && !nra_refiner.requires_refinement() && nta_refiner.try_check_sat(k, true)) {
        build_cex_trace(k, Source::SMT);
        return false;
      }
    }
    if (!nra_refiner.requires_refinement() && !nta_refiner.requires_refinement()) {
      // Nothing in the model that a lemma could make wrong (divisions
      // only, pinned down by their axioms): the counterexample is real.
      build_cex_trace(k, Source::SMT);
      return false;
    }
    // The index starts at 0, so i + 1 is the number of rounds done: with a limit of 1000, the
    // round with i = 999 is the last.
    if (nra_refiner.largest_factor_bits() > na::kMaxSettlingBits || i + 1 >= kMaxRounds) {
      // Neither a refutation nor a model in sight: the path is undecided,
      // as a refinement that finds nothing new is.
      throw Prover::error(std::string(kFailure) + "the products of the counterexample settle on no exact values",
                          ZOLT_IC3_REFINEMENT_FAILED);
    }
    if (lemma_instances.size() == before && nta_refiner.exp_precision() == exp_before &&
        nta_refiner.trig_precision() == trig_before) {
      // The next check would be this one again; tighter series bounds are
      // a change (their work limit ends a search that never succeeds).
      throw Prover::error(std::string(kFailure) + "no lemma excludes the counterexample", -1);
    }
  }
}

// The lemmas come over untimed variables and are asserted at the given step. Stored are both the
// untimed form, which can later constrain the model, and the timed instance, which serves to
// detect repetitions.
void LinearizationRefiner::add_lemma(const std::vector<const Term_*>& new_lemmas, std::size_t step) {
  const bool guarded = options->linearization().refine_axioms_unsatcore;
  for (const Term_* l : new_lemmas) {
    const Term_* t = unroller->at_time(l, static_cast<int>(step));
    // Compared after timing, so one lemma may be asserted at steps 0 and 2 as two instances, but
    // not twice at step 0. Skipped ones leave the count unchanged, which is how check_unsat
    // notices a round without progress.
    if (!lemma_instances.insert(t).second) {
      continue;
    }
    IC3_LOG_DEBUG(logger, outterm(term_manager, t));
    // lemmas[j] and labels[j] belong together, and extract_init_trans_lemmas depends on that. A
    // label is therefore made also when the lemma is asserted without its guard.
    const std::size_t j = lemmas.size();
    lemmas.push_back(l);
    const Term_* label = create_assumption_label(j);
    labels.push_back(mk_tlit(label));
    smt_env->assert_formula(guarded ? term_manager->make_or(term_manager->make_not(label), t) : t);
  }
}

void LinearizationRefiner::add_starting_lemma(std::size_t k) {
  if (options->linearization().refine_reuse_axioms) {
    // Initial lemmas hold at step 0; transition lemmas are put at steps 0 to k - 1, so with k = 2
    // at 0 and 1, and with k = 0 nowhere. The ordered lists are used instead of the sets to assert
    // them in the order in which they were learnt.
    add_lemma(init_lemmas_order, 0);
    for (std::size_t i = 0; i < k; ++i) {
      add_lemma(trans_lemmas_order, i);
    }
  }
  nra_refiner.add_starting_lemma(k);
  nta_refiner.add_starting_lemma(k);
}

void LinearizationRefiner::collect_simp_bounds() {
  TermManager* tm = term_manager;
  hsh::HashSet<const Term_*> atoms;
  PredExtractor extract(tm, &atoms, options->varnic().abstract_bool_vars);
  // Marks of its own across the three walks: a shared atom is met once.
  std::vector<bool> marks;
  TermVisitor<PredExtractor> walk(&extract, true, &marks);
  walk.visit(lin_init_relation(), false);
  walk.visit(lin_trans_relation(), false);
  walk.visit(lin_prop(), false);
  for (const Term_* a : atoms) {
    const Symbol* s = a->get_symbol();
    if (s != tm->get_rat_leq_symbol() && s != tm->get_int_leq_symbol()) {
      continue;
    }
    const bool n0 = tm->is_number(a->get_child(0)->get_symbol());
    const bool n1 = tm->is_number(a->get_child(1)->get_symbol());
    // True when exactly one side is a number. The other side is the key, so x <= 5 and 3 <= x
    // together give x the set {5, 3}. Which side of the comparison the number stood on is not
    // kept.
    if (n0 != n1) {
      simple_bounds[n0 ? a->get_child(1) : a->get_child(0)].insert(n0 ? a->get_child(0) : a->get_child(1));
    }
  }
}

std::vector<const Term_*> LinearizationRefiner::get_atoms(const Term_* t) {
  std::vector<const Term_*> out;
  AtomCollector collect(term_manager, &out);
  TermVisitor<AtomCollector> walk(&collect, true, &term_manager->get_visit_marks());
  walk.visit(t, true);
  // Sorted in term order, so the assignment built from the atoms does not depend on the order of
  // the walk.
  std::sort(out.begin(), out.end(), term_lt);
  return out;
}

void LinearizationRefiner::collect_bool_assignment() {
  bool_assignment.clear();
  reduced_assignment.clear();
  TermManager* tm = term_manager;
  // The result has one literal for each atom, the atom itself or its negation. These literals fix
  // the Boolean structure of the path formula as the model has it.
  for (const Term_* a : get_atoms(path_formula)) {
    const Term_* v = get_model_value(a, true);
    if (v == tm->get_true_term()) {
      bool_assignment.push_back(a);
    } else if (v == tm->get_false_term()) {
      bool_assignment.push_back(tm->make_not(a));
    } else {
      throw Prover::error(std::string(kFailure) + "This should not happen", -1);
    }
  }
  const LinearizationOptions& o = options->linearization();
  // The reduction runs if one of its two users is switched on; otherwise reduced_assignment stays
  // empty.
  if (o.refine_sat_strategy_reduced_assignment || o.refine_reduced_assignment) {
    AssignmentReducer reduce(logger, options, tm);
    reduce.set_termination_test(model_manager->termination_test());
    reduce(path_formula, bool_assignment, reduced_assignment);
  }
}

void LinearizationRefiner::extract_init_trans_lemmas(std::size_t k) {
  const LinearizationOptions& o = options->linearization();
  hsh::HashSet<const Term_*> core;
  if (o.refine_axioms_unsatcore) {
    for (auto it = smt_env->unsat_assumptions_begin(); it != smt_env->unsat_assumptions_end(); ++it) {
      core.insert(tlit_atom(*it));
    }
  }
  std::vector<const Term_*> init_candidates;
  std::vector<const Term_*> trans_candidates;
  for (std::size_t j = 0; j < lemmas.size(); ++j) {
    // Drops the lemmas whose label is not in the core. An empty core drops them all: the path was
    // then contradictory without any lemma, and the model gains no constraint from this
    // refinement.
    if (o.refine_axioms_unsatcore && (core.empty() || core.count(tlit_atom(labels[j])) == 0)) {
      continue;
    }
    const Term_* l = lemmas[j];
    // A lemma of the initial state alone constrains the initial states;
    // any other holds along every step.
    if (k == 0 && is_cur(l) && !has_input(l)) {
      init_candidates.push_back(l);
    } else {
      // A lemma asserted at several steps is listed here once for each of them. update_lin_model
      // adds it to the model a single time.
      trans_candidates.push_back(l);
    }
  }
  if (o.refine_axioms_unsatcore) {
    (*logger)("IC3") << loglevel(4) << "Linearization Refiner: SMT Lemmas Total|UnsatCore = " << lemmas.size() << "|"
                     << core.size() << endlog;
  } else {
    (*logger)("IC3") << loglevel(4) << "Linearization Refiner: SMT Lemmas = " << lemma_instances.size() << endlog;
  }
  // Gives the reducer the same order of candidates whatever the order in which the lemmas were
  // asserted.
  std::sort(init_candidates.begin(), init_candidates.end(), term_lt);
  std::sort(trans_candidates.begin(), trans_candidates.end(), term_lt);
  init_lemmas.clear();
  trans_lemmas.clear();
  if (o.refine_reduce_axioms) {
    AxiomsReducer reduce(logger, options, term_manager, unroller);
    reduce.set_termination_test(model_manager->termination_test());
    reduce(path_formula, k, init_candidates, trans_candidates, init_lemmas, trans_lemmas);
  } else {
    init_lemmas = init_candidates;
    trans_lemmas = trans_candidates;
  }
  // The size is fixed beforehand because the loop appends to the vector it runs over; the added
  // successor copies are not to be visited themselves.
  const std::size_t n = trans_lemmas.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A lemma over the current state also holds of the successor.
    if (is_cur(trans_lemmas[i])) {
      trans_lemmas.push_back(model_manager->next(trans_lemmas[i]));
    }
  }
  std::sort(init_lemmas.begin(), init_lemmas.end(), term_lt);
  std::sort(trans_lemmas.begin(), trans_lemmas.end(), term_lt);
}

// The added sets outlive a single refinement, so a lemma found again for a later counterexample
// does not become a second constraint. The order lists grow in step with them and feed
// add_starting_lemma.
void LinearizationRefiner::update_lin_model() {
  for (const Term_* l : init_lemmas) {
    if (init_lemmas_added.insert(l).second) {
      init_lemmas_order.push_back(l);
      model_manager->add_init_constraint(l);
    }
  }
  for (const Term_* l : trans_lemmas) {
    if (trans_lemmas_added.insert(l).second) {
      trans_lemmas_order.push_back(l);
      model_manager->add_trans_constraint(l);
    }
  }
}

// Makes k + 1 cubes, one for each state on the path. The source must name the environment in which
// the confirmed model lives, because the values are read from there.
void LinearizationRefiner::build_cex_trace(std::size_t k, Source source) {
  cex_trace.clear();
  // The applications of the initial formula alone are reported at step 0
  // only.
  std::vector<const Term_*> init_apps;
  std::vector<const Term_*> trans_apps;
  trace_applications(model_manager, init_apps, trans_apps);
  for (std::size_t i = 0; i <= k; ++i) {
    Cube c;
    add_to_cex(model_manager->statevars(), c, i, source);
    add_to_cex(model_manager->inputs(), c, i, source);
    if (i == 0) {
      add_to_cex(init_apps, c, 0, source);
    }
    add_to_cex(trans_apps, c, i, source);
    cex_trace.push_back(std::move(c));
  }
}

void LinearizationRefiner::add_to_cex(const std::vector<const Term_*>& vars, Cube& c, std::size_t step, Source source) {
  TermManager* tm = term_manager;
  for (const Term_* v : vars) {
    const Term_* t = unroller->at_time(v, static_cast<int>(step));
    // A variable without a timed copy at this step has no value to report.
    if (t == nullptr) {
      continue;
    }
    const Term_* lhs = v;
    // An application is reported at the values of its arguments: if x is 3 at this step, the
    // literal for g(x) reads g(3) = value, which says something about g itself rather than about
    // x.
    if (tm->is_uninterpreted_function(v->get_symbol())) {
      const Symbol* f = v->get_symbol();
      const NtaAbstractor& nta = abstractor->nta();
      // The abstract value of a product or of a transcendental function is
      // no value of the model's path.
      if (f == abstractor->fmul_symbol() ||
          (nta.fsin_symbol() != nullptr &&
           (f == nta.fexp_symbol() || f == nta.fsin_symbol() || f == nta.flog_symbol() ||
            f == abstractor->model()->get_cos_symbol() || f == abstractor->model()->get_tan_symbol()))) {
        continue;
      }
      lhs = eval_in(v, step, source);
    }
    // A variable that the transcendental check took as a term of the true
    // function values gets that term.
    auto confirmed = nta_refiner.confirmed_values().find(t);
    const Term_* val = confirmed != nta_refiner.confirmed_values().end() ? confirmed->second : value_in(t, source);
    // Boolean values are joined by an equivalence, the others by an equality.
    const bool boolean = v->get_symbol()->get_output_type() == tm->get_bool_type();
    c.push_back(term_lit(tm, boolean ? tm->make_iff(lhs, val) : tm->make_equal(lhs, val)));
  }
}

const Term_* LinearizationRefiner::value_in(const Term_* t, Source source) {
  zolt::Environment* env = source == Source::SMT ? smt_env.get() : sat_strategy_env.get();
  if (env == nullptr) {
    throw Prover::error(std::string(kFailure) + "Error getting model" + "no solver holds the model", -1);
  }
  try {
    // The environment may work on a term manager of its own. Terms of two managers must not be
    // mixed, so t is copied over for the query and the value is copied back; callers get a term of
    // term_manager either way.
    TermManager* own = env->get_term_manager();
    if (own == term_manager) {
      return env->get_model_value(t);
    }
    const Term_* v = env->get_model_value(own->copy_term(term_manager, t));
    return term_manager->copy_term(own, v);
  } catch (const Prover::error&) {
    // An error of the prover keeps its own message and code instead of being wrapped by the next
    // clause.
    throw;
  } catch (const Exception& e) {
    throw Prover::error(std::string(kFailure) + "Error getting model" + e.get_msg(), -1);
  }
}

const Term_* LinearizationRefiner::get_model_value(const Term_* t, bool smt) {
  return value_in(t, smt ? Source::SMT : Source::SAT_STRATEGY);
}

// Throws when the value is missing or is no number, so a caller does not go on with the default of
// q.
QNumber LinearizationRefiner::get_model_num(const Term_* t, bool smt) {
  QNumber q;
  const Term_* v = get_model_value(t, smt);
  if (v == nullptr || !term_manager->is_number(v->get_symbol(), &q)) {
    throw Prover::error(std::string(kFailure) + "Error getting model value for a variable ", -1);
  }
  return q;
}

// For an application, just the arguments are evaluated and the function is kept, with the abstract
// product replaced by the true one: at x = 2 and y = 3 the result is 2 * 3, even if the solver
// gave the application the value 7. A term with any other symbol at its top is read from the model
// as a whole.
const Term_* LinearizationRefiner::eval_in(const Term_* t, std::size_t step, Source source) {
  TermManager* tm = term_manager;
  if (!tm->is_uninterpreted_function(t->get_symbol())) {
    return value_in(unroller->at_time(t, static_cast<int>(step)), source);
  }
  std::vector<const Term_*> args;
  for (std::size_t i = 0; i < t->get_arity(); ++i) {
    args.push_back(eval_in(t->get_child(i), step, source));
  }
  if (t->get_symbol() == abstractor->fmul_symbol()) {
    return tm->make_times(args[0], args[1]);
  }
  return tm->make_term(t->get_symbol(), args);
}

const Term_* LinearizationRefiner::eval_in_model(const Term_* t, std::size_t step, bool smt) {
  return eval_in(t, step, smt ? Source::SMT : Source::SAT_STRATEGY);
}

// Answers both questions with one walk and caches the answers until init. A term without variables
// counts as current, and so does one over inputs, which is why extract_init_trans_lemmas asks
// has_input as well.
void LinearizationRefiner::classify(const Term_* t) {
  if (is_cur_cache.count(t) != 0) {
    return;
  }
  std::vector<const Term_*> vars;
  VarsCollector<TrueVarsClassifier> collect(term_manager, &vars);
  TermVisitor<VarsCollector<TrueVarsClassifier>> walk(&collect, true, &term_manager->get_visit_marks());
  walk.visit(t, true);
  bool cur = true;
  bool input = false;
  for (const Term_* v : vars) {
    cur = cur && !model_manager->is_nextstatevar(v);
    input = input || model_manager->is_inputvar(v);
  }
  is_cur_cache[t] = cur;
  has_input_cache[t] = input;
}

bool LinearizationRefiner::is_cur(const Term_* t) {
  classify(t);
  return is_cur_cache[t];
}

bool LinearizationRefiner::has_input(const Term_* t) {
  classify(t);
  return has_input_cache[t];
}

// Gives -2 and leaves out untouched when the last refinement produced no trace, and -1 after
// copying one.
int LinearizationRefiner::get_counterexample_trace(Trace* out) const {
  if (cex_trace.empty()) {
    return -2;
  }
  *out = cex_trace;
  return -1;
}

void LinearizationRefiner::print_stats() {
  if (!abstractor->nonlinear()) {
    return;
  }
  (*logger)("IC3") << loglevel(4) << "* total_lemmas_cnt = " << lemma_instances.size() << endlog;
  if (nra_refiner.requires_refinement()) {
    nra_refiner.print_stats();
  }
  if (nta_refiner.requires_refinement()) {
    nta_refiner.print_stats();
  }
}

}  // namespace zolt::ic3
