// The transcendental abstraction of the linearisation: exponentials,
// sines and logarithms become applications of fresh functions, pi a
// variable that never changes, cosines and tangents are tied to the
// abstract sine by rewrite axioms, nested transcendental arguments get
// names, and every abstract sine a shift variable within [-pi, pi).

#include "ic3/axioms.h"
#include "ic3/ic3util.h"
#include "ic3/linearization.h"
#include "ic3/modelmanager.h"
#include "smt/terms/termstream.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"

namespace zolt::ic3 {

// For TermVisitor: abstracts bottom up into the abstractor's cache.
class NtaAbstractor::Abstractor {
 public:
  explicit Abstractor(NtaAbstractor* a) : a_(a) {}
  // Runs twice per term: on the way down it only looks into the cache, and after the children it
  // builds the abstraction from their cached results. The cache outlives the walk, so subterms
  // shared with earlier formulas are not rebuilt.
  int visit(const Term_* t, bool pre) {
    if (a_->abs_cache_.count(t) != 0) {
      return 1;
    }
    if (pre) {
      return 2;
    }
    TermManager* tm = a_->term_manager_;
    args_.clear();
    bool same = true;
    for (const Term_* c : *t) {
      // Relies on the children having been finished first: operator[] on a missing entry would
      // insert and return null.
      args_.push_back(a_->abs_cache_[c]);
      same = same && args_.back() == c;
    }
    const Symbol* s = t->get_symbol();
    const Term_* r = nullptr;
    const Symbol* f = s == tm->get_sin_symbol()   ? a_->fsin_symbol_
                      : s == tm->get_exp_symbol() ? a_->fexp_symbol_
                      : s == tm->get_log_symbol() ? a_->flog_symbol_
                                                  : nullptr;
    // For exp(sin(x)) the inner term is already fsin(x) when the exponential is reached. The
    // argument then gets a name v, the pair (v, fsin(x)) is recorded, and the result is fexp(v).
    // Until define_args turns the pair into a constraint, v is unconstrained.
    if (f != nullptr) {
      const Term_* arg = args_[0];
      // A transcendental argument gets a name: the refinement evaluates
      // the function at the model value of a variable, never of a nested
      // application.
      if (a_->contains_trig_fun(arg) || contains_fun(tm, arg, a_->fexp_symbol_)) {
        const Term_* v = tm->make_constant(tm->make_unique_symbol("tran_fun_arg", tm->get_real_type()));
        a_->arg_definitions_.emplace_back(v, arg);
        arg = v;
      }
      r = tm->make_term(f, {arg});
    } else if (s == tm->get_pi_symbol()) {
      r = a_->pi_;
    } else {
      // Cosine and tangent end up here too: they keep their symbol and just get abstracted
      // arguments, and the axioms of get_rewrite_axioms give them their meaning.
      r = same ? t : tm->make_term(s, args_);
    }
    a_->abs_cache_[t] = r;
    return 2;
  }

 private:
  NtaAbstractor* a_;
  std::vector<const Term_*> args_;
};

class NtaAbstractor::Concretizer {
 public:
  explicit Concretizer(NtaAbstractor* a) : a_(a) {}
  // Mirrors Abstractor::visit with a cache of its own. A name made for a nested argument has no
  // case here, so fexp(v) becomes exp(v) and the definition of v is not put back.
  int visit(const Term_* t, bool pre) {
    if (a_->conc_cache_.count(t) != 0) {
      return 1;
    }
    if (pre) {
      return 2;
    }
    TermManager* tm = a_->term_manager_;
    args_.clear();
    bool same = true;
    for (const Term_* c : *t) {
      args_.push_back(a_->conc_cache_[c]);
      same = same && args_.back() == c;
    }
    const Symbol* s = t->get_symbol();
    const Term_* r = nullptr;
    if (s == a_->fexp_symbol_) {
      r = tm->make_exp(args_[0]);
    } else if (s == a_->fsin_symbol_) {
      r = tm->make_sin(args_[0]);
    } else if (s == a_->flog_symbol_) {
      // Compares the term, not the symbol of an application, because the abstract pi is a plain
      // variable.
      r = tm->make_log(args_[0]);
    } else if (t == a_->pi_) {
      r = tm->make_pi();
    } else {
      r = same ? t : tm->make_term(s, args_);
    }
    a_->conc_cache_[t] = r;
    return 2;
  }

 private:
  NtaAbstractor* a_;
  std::vector<const Term_*> args_;
};

NtaAbstractor::NtaAbstractor(Logger* logger, OptionsManager* options, ModelManager* model)
    : logger_(logger), options_(options), term_manager_(model->term_manager()), model_(model) {
  // The unset function symbols double as the off switch: the methods below test them for null and
  // then return their input, an empty list or true.
  if ((model->features() & ModelManager::FEAT_TRAN) == 0) {
    // Nothing to abstract: no symbol is made, and the model's names stay
    // untouched.
    return;
  }
  TermManager* tm = term_manager_;
  const Type* R = tm->get_real_type();
  const Type* f = tm->get_function_type({R}, R);
  // Names no symbol has yet: a user's function of the same name is never
  // taken for the abstraction's.
  fexp_symbol_ = tm->make_unique_symbol(".{fexp}", f);
  flog_symbol_ = tm->make_unique_symbol(".{flog}", f);
  fsin_symbol_ = tm->make_unique_symbol(".{fsin}", f);
  pi_ = model->aux_var(".{pi}", R);
  pi_symbol_ = pi_->get_symbol();
  pi_next_ = model->aux_var(".{next}", pi_);
  cos_symbol_ = model->get_cos_symbol();
  tan_symbol_ = model->get_tan_symbol();
}

NtaAbstractor::~NtaAbstractor() = default;

std::vector<const Term_*> NtaAbstractor::get_fexps(TermManager* tm, const Term_* t) const {
  return fexp_symbol_ == nullptr ? std::vector<const Term_*>{} : get_fterms(tm, t, fexp_symbol_);
}

std::vector<const Term_*> NtaAbstractor::get_fsins(TermManager* tm, const Term_* t) const {
  return fsin_symbol_ == nullptr ? std::vector<const Term_*>{} : get_fterms(tm, t, fsin_symbol_);
}

// Expects an abstracted term, since it looks for fsin and not for the sine itself. The pi variable
// alone also counts, which is how init learns that pi is needed in a system without sines.
bool NtaAbstractor::contains_trig_fun(const Term_* t) const {
  if (fsin_symbol_ == nullptr) {
    return false;
  }
  return contains_fun(term_manager_, t, fsin_symbol_) || contains_var(term_manager_, t, pi_symbol_);
}

// Uses cos(x) = sin(x + pi/2); at x = 0 this is sin(pi/2) = 1. The application is built with fsin
// directly, so a later abstract treats it as an ordinary function and gives its argument no name
// although pi occurs in it.
const Term_* NtaAbstractor::half_pi_shift(const Term_* x) {
  TermManager* tm = term_manager_;
  return tm->make_term(fsin_symbol_, {tm->make_plus(x, tm->make_times(pi_, tm->make_number(QNumber(1, 2))))});
}

namespace {

// For TermVisitor: the subterms of a term, children first, each once.
class PostOrder {
 public:
  explicit PostOrder(std::vector<const Term_*>* out) : out_(out) {}
  int visit(const Term_* t, bool pre) {
    if (!pre) out_->push_back(t);
    return 2;
  }

 private:
  std::vector<const Term_*>* out_;
};

}  // namespace

// Takes the concrete term and returns the conjunction of one axiom per cosine, tangent and
// logarithm in it, or true if there is none. The axioms mix abstract functions with concrete
// subterms, so callers pass them through abstract together with the formula.
const Term_* NtaAbstractor::get_rewrite_axioms(const Term_* t) {
  TermManager* tm = term_manager_;
  const Term_* out = tm->get_true_term();
  if (fsin_symbol_ == nullptr) {
    return out;
  }
  std::vector<const Term_*> order;
  PostOrder collect(&order);
  TermVisitor<PostOrder> walk(&collect, true);
  walk.visit(t, false);
  for (const Term_* u : order) {
    const Symbol* s = u->get_symbol();
    if (s == cos_symbol_) {
      out = tm->make_and(out, tm->make_equal(u, half_pi_shift(u->get_child(0))));
    } else if (s == tan_symbol_) {
      // States tan(x) * cos(x) = sin(x) to avoid a division, and leaves the tangent free where the
      // cosine is 0. At x = 0 the cosine is 1, so the tangent has to equal sin(0) = 0.
      const Term_* c = half_pi_shift(u->get_child(0));
      out = tm->make_and(out, tm->make_or(tm->make_equal(c, tm->make_number(0)),
                                          tm->make_equal(tm->make_times(c, u),
                                                         tm->make_term(fsin_symbol_, {u->get_child(0)}))));
    } else if (s == tm->get_log_symbol()) {
      // For x > 0 the exponential of the logarithm has to give x back; for x <= 0 the axiom holds
      // trivially and the logarithm may take any value.
      const Term_* x = u->get_child(0);
      const Term_* positive = tm->make_not(tm->make_leq(x, tm->make_number(0)));
      out = tm->make_and(out, tm->make_or(tm->make_not(positive),
                                          tm->make_equal(tm->make_term(fexp_symbol_, {u}), x)));
    }
  }
  return out;
}

const Term_* NtaAbstractor::abstract(const Term_* t) {
  auto it = abs_cache_.find(t);
  if (it != abs_cache_.end()) {
    return it->second;
  }
  if (fsin_symbol_ == nullptr) {
    return t;
  }
  IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Abstracting term : " << outterm(term_manager_, t));
  Abstractor a(this);
  // Separate marks are required: during this walk the visitor calls contains_trig_fun and
  // contains_fun, which start walks of their own on the manager's shared marks.
  std::vector<bool> marks;
  TermVisitor<Abstractor> walk(&a, true, &marks);
  walk.visit(t, false);
  IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Abstracted term : " << outterm(term_manager_, abs_cache_[t]));
  return abs_cache_[t];
}

const Term_* NtaAbstractor::conc(const Term_* t) {
  if (fsin_symbol_ == nullptr) {
    return t;
  }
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

// Turns the pending argument names into constraints. With as_state, v = fsin(x) is added to init
// and to trans, and also as v.next = fsin(x.next) to trans, so it holds in both states of a step.
// Without it, v belongs to a single step and trans alone gets the equation.
void NtaAbstractor::define_args(bool as_state, TermManager::TermMap& next_of) {
  TermManager* tm = term_manager_;
  TransitionSystem& ts = *abstract_ts_;
  for (const auto& [v, d] : arg_definitions_) {
    const Term_* e = tm->make_equal(v, d);
    if (!as_state) {
      ts.add_trans(e);
      continue;
    }
    const Term_* vn =
        tm->make_constant(tm->make_unique_symbol(std::string(v->get_symbol()->get_name()) + ".next", tm->get_real_type()));
    ts.add_state_var(v, vn);
    // Has to precede the building of from and to, so that v itself is renamed. Definitions are
    // recorded innermost first, so a later one that mentions an earlier name finds its next
    // variable here as well.
    next_of[v] = vn;
    ts.add_init(e);
    ts.add_trans(e);
    std::vector<const Term_*> from, to;
    for (const auto& [c, n] : next_of) {
      from.push_back(c);
      to.push_back(n);
    }
    ts.add_trans(tm->substitute(e, from, to));
  }
  arg_definitions_.clear();
}

// Keeps a pointer to ts, which therefore has to outlive its use through concrete_ts_. Without
// transcendental features the abstract system remains a plain copy.
void NtaAbstractor::init(const TransitionSystem& ts, ModelManager* mm) {
  concrete_ts_ = &ts;
  abstract_ts_ = std::make_unique<TransitionSystem>(ts);
  arg_definitions_.clear();
  sin_shift_map_.clear();
  if ((mm->features() & ModelManager::FEAT_TRAN) == 0 || fsin_symbol_ == nullptr) {
    return;
  }
  TermManager* tm = term_manager_;
  TransitionSystem& abs = *abstract_ts_;
  // The copy supplies the state variables; the formulas are emptied here and filled again below in
  // abstracted form.
  abs.set_init(tm->get_true_term());
  abs.set_trans(tm->get_true_term());
  abs.remove_properties();
  abs.remove_predicates();
  abs.remove_kzeno_bounds();
  TermManager::TermMap next_of;
  for (const auto& [c, n] : ts.statevars()) {
    next_of[c] = n;
  }
  abs.add_init(abstract(tm->make_and(ts.init(), get_rewrite_axioms(ts.init()))));
  // The flag applies to all pending definitions, so each section flushes its own before the next
  // formula is abstracted. Names from init and the properties must be defined in every state,
  // those from trans only within a step.
  define_args(true, next_of);
  bool trig = contains_trig_fun(abs.init());
  for (const Property& p : ts.properties()) {
    // The axioms are a premise of the property, not a part of it. If they were conjoined, a state
    // that merely breaks an axiom would count as violating the property.
    const Term_* P = abstract(tm->make_or(tm->make_not(get_rewrite_axioms(p.formula)), p.formula));
    define_args(true, next_of);
    abs.add_property(P, p.kind);
    trig = trig || contains_trig_fun(P);
  }
  abs.add_trans(abstract(tm->make_and(get_rewrite_axioms(ts.trans()), ts.trans())));
  define_args(false, next_of);
  // Also catches a sine hidden behind an argument name: a property with exp(sin(x)) shows just
  // fexp(v), but define_args has put v = fsin(x) into trans by now.
  trig = trig || contains_trig_fun(abs.trans());
  for (const Term_* pred : ts.predicates()) {
    const Term_* a = abstract(pred);
    abs.add_predicate(a);
    trig = trig || contains_trig_fun(a);
  }
  for (const auto& [index, bound] : ts.kzeno_bounds()) {
    const Term_* a = abstract(bound);
    abs.add_kzeno_bound(index, a);
    trig = trig || contains_trig_fun(a);
  }
  arg_definitions_.clear();
  if (trig) {
    add_pi();
  }
  for (const auto& [c, n] : abs.statevars()) {
    // The bounds mention pi, so they are added only if it is a state variable, either from add_pi
    // or from the given system. Stated in init, they carry over to later states through the
    // constraint of add_pi that pi keeps its value.
    if (c == pi_ && n == pi_next_) {
      PiAxioms p(logger_, tm, pi_symbol_);
      const FunctionAxioms::Lemmas bounds = p.make_initial_axioms(pi_);
      IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Adding pi initial bounds " << outtermlist(tm, bounds));
      for (const Term_* b : bounds) abs.add_init(b);
      break;
    }
  }
  // Comes last because it collects the sines from the finished init, properties and trans,
  // including those that came in through definitions and rewrite axioms.
  add_shift_vars();
}

void NtaAbstractor::add_pi() {
  TransitionSystem& abs = *abstract_ts_;
  bool present = false;
  // The given system may declare the pair already; the check prevents a second registration, while
  // the constraint below is added in either case.
  for (const auto& [c, n] : abs.statevars()) {
    present = present || (c == pi_ && n == pi_next_);
  }
  if (!present) {
    abs.add_state_var(pi_, pi_next_);
  }
  const Term_* same = term_manager_->make_equal(pi_, pi_next_);
  IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Adding constraint that pi does not "
                             << "change : " << outterm(term_manager_, same));
  abs.add_trans(same);
}

// Maps each abstract sine fsin(x) to fsin(v) for a fresh v and adds the invariant relating the
// two. Sines of init and the properties get a state variable, those found only in trans a variable
// without a next version.
void NtaAbstractor::add_shift_vars() {
  TermManager* tm = term_manager_;
  TransitionSystem& abs = *abstract_ts_;
  TermManager::TermMap next_of;
  std::vector<const Term_*> from, to;
  for (const auto& [c, n] : abs.statevars()) {
    next_of[c] = n;
  }
  std::vector<const Term_*> found = get_fsins(tm, abs.init());
  for (const Property& p : abs.properties()) {
    for (const Term_* s : get_fsins(tm, p.formula)) found.push_back(s);
  }
  SinAxioms axioms(logger_, tm, fsin_symbol_, pi_symbol_);
  // The map size serves as a running number, so the third sine gets a name based on
  // ".sin_shift_v_2". This needs one new map entry after each call.
  auto fresh = [&](bool state) {
    const std::string name = ".sin_shift_v_" + std::to_string(sin_shift_map_.size());
    const Term_* v = tm->make_constant(tm->make_unique_symbol(name, tm->get_real_type()));
    if (state) {
      const Term_* vn = tm->make_constant(tm->make_unique_symbol(name + ".next", tm->get_real_type()));
      abs.add_state_var(v, vn);
      next_of[v] = vn;
    }
    return v;
  };
  for (const Term_* s : found) {
    // get_fsins removes repetitions within one formula only; a sine shared by init and a property
    // is listed twice and skipped here the second time.
    if (sin_shift_map_.count(s) != 0) continue;
    const Term_* v = fresh(true);
    const Term_* sv = tm->make_term(fsin_symbol_, {v});
    sin_shift_map_[s] = sv;
    const FunctionAxioms::Lemmas inv = axioms.make_shift_invariant(s, sv);
    IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Adding fsin shift invariant in "
                               << "init: " << outtermlist(tm, inv));
    // Rebuilt in each round, because fresh has just added v to next_of and the substitution below
    // has to rename it too.
    from.clear();
    to.clear();
    for (const auto& [c, n] : next_of) {
      from.push_back(c);
      to.push_back(n);
    }
    for (const Term_* i : inv) {
      // The invariant is needed in the first state and on both sides of each step, hence init,
      // trans as it stands, and trans over the next variables.
      abs.add_init(i);
      abs.add_trans(i);
      abs.add_trans(tm->substitute(i, from, to));
    }
  }
  // The list is computed once, after the loop above has extended trans, so sines from the renamed
  // invariants are included, while those added by this loop get no round of their own.
  for (const Term_* s : get_fsins(tm, abs.trans())) {
    if (sin_shift_map_.count(s) == 0) {
      // The right side of the assignment is evaluated before the subscript inserts its entry, so
      // fresh still sees the old map size.
      sin_shift_map_[s] = tm->make_term(fsin_symbol_, {fresh(false)});
    }
    const FunctionAxioms::Lemmas inv = axioms.make_shift_invariant(s, sin_shift_map_[s]);
    IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Adding fsin shift invariant in "
                               << "trans: " << outtermlist(tm, inv));
    for (const Term_* i : inv) abs.add_trans(i);
  }
}

}  // namespace zolt::ic3
