// The transcendental abstraction of the linearisation: exponentials,
// sines and logarithms become applications of fresh functions, pi a
// variable that never changes, cosines and tangents are tied to the
// abstract sine by rewrite axioms, nested transcendental arguments get
// names, and every abstract sine a shift variable within [-pi, pi).

#include "ic3/linearization/axioms.h"
#include "ic3/core/ic3result.h"
#include "ic3/core/ic3util.h"
#include "ic3/linearization/linearization.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/unroller.h"
#include "smt/terms/termstream.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"

#include <algorithm>
#include <map>

namespace zolt::ic3 {

// For TermVisitor: abstracts bottom up into the abstractor's cache.
class NtaAbstractor::Abstractor {
 public:
  explicit Abstractor(NtaAbstractor* a) : a_(a) {}
  // Called before and after a term's children. The call after them finds each child's result in
  // abs_cache_, so the arguments are read by lookup; a cached term is answered with 1 at once and
  // is not built again.
  int visit(const Term_* t, bool pre) {
    if (a_->abs_cache_.count(t) != 0) {
      return 1;
    }
    if (pre) {
      return 2;
    }
    TermManager* tm = a_->term_manager_;
    args_.clear();
    // If no child changed, the term itself is reused, so a formula without transcendental parts
    // comes back as the same pointer.
    bool same = true;
    for (const Term_* c : *t) {
      args_.push_back(a_->abs_cache_[c]);
      same = same && args_.back() == c;
    }
    const Symbol* s = t->get_symbol();
    const Term_* r = nullptr;
    const Symbol* f = s == tm->get_sin_symbol()   ? a_->fsin_symbol_
                      : s == tm->get_exp_symbol() ? a_->fexp_symbol_
                      : s == tm->get_log_symbol() ? a_->flog_symbol_
                                                  : nullptr;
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
  // The way back from Abstractor::visit: applications of the fresh functions become exp, sin and
  // log again, and the pi variable the constant. Names given to nested arguments are ordinary
  // variables here and stay as they are.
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
  // This symbol also serves as the sign that the abstraction is active: abstract, conc and
  // get_rewrite_axioms test it for null and otherwise leave their terms alone.
  fsin_symbol_ = tm->make_unique_symbol(".{fsin}", f);
  pi_ = model->aux_var(".{pi}", R);
  pi_symbol_ = pi_->get_symbol();
  // The next-state partner of the pi variable. add_pi declares the two as one state variable and
  // keeps them equal in every transition.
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

// Asks for the abstract sine or the pi variable. It decides whether an argument needs a name and
// whether the abstract system needs pi at all.
bool NtaAbstractor::contains_trig_fun(const Term_* t) const {
  if (fsin_symbol_ == nullptr) {
    return false;
  }
  return contains_fun(term_manager_, t, fsin_symbol_) || contains_var(term_manager_, t, pi_symbol_);
}

// The cosine of x as the abstract sine of x + pi/2, with pi the abstraction's variable. As the
// application already uses the fresh symbol, abstract() only rewrites what is inside x and gives
// the shifted argument no name.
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

// Gathers one conjunct for each cosine, tangent and logarithm in t, which ties it to the abstract
// sine or exponential; the result is true when t has none. The conjuncts may still hold concrete
// functions, so init() passes them through abstract() together with the formula.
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
      // tan x is described without a division: either the cosine c is 0, or c * tan x = sin x.
      // Where c is 0 the tangent stays unconstrained.
      const Term_* c = half_pi_shift(u->get_child(0));
      const Term_* eq_c = tm->make_equal(c, tm->make_number(0));
      const Term_* prod_c = tm->make_times(c, u);
      out =
          tm->make_and(out, tm->make_or(eq_c, tm->make_equal(prod_c, tm->make_term(fsin_symbol_, {u->get_child(0)}))));
    } else if (s == tm->get_log_symbol()) {
      const Term_* x = u->get_child(0);
      // The logarithm is tied down as the inverse of the exponential for positive x only: x <= 0
      // or fexp(log x) = x. For x = -1 the first part holds and the value of the logarithm stays
      // open.
      const Term_* positive = tm->make_not(tm->make_leq(x, tm->make_number(0)));
      const Term_* neg_positive = tm->make_not(positive);
      out = tm->make_and(out, tm->make_or(neg_positive, tm->make_equal(tm->make_term(fexp_symbol_, {u}), x)));
    }
  }
  return out;
}

// Returns the abstraction of t, from the cache when it was built before. A second call for the
// same term thus makes no new names for nested arguments and adds nothing to arg_definitions_.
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
  std::vector<bool> marks;
  TermVisitor<Abstractor> walk(&a, true, &marks);
  walk.visit(t, false);
  IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Abstracted term : " << outterm(term_manager_, abs_cache_[t]));
  return abs_cache_[t];
}

// Translates an abstract term back to exp, sin, log and pi, with a cache separate from that of
// abstract().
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

// Turns the names collected by the calls of abstract() into definitions in the abstract system.
// init() passes true for names from the initial formula and the properties, false for those of the
// transition relation.
void NtaAbstractor::define_args(bool as_state, TermManager::TermMap& next_of) {
  define_naming_vars(term_manager_, *abstract_ts_, arg_definitions_, term_manager_->get_real_type(), as_state, next_of);
}

// Builds the abstract transition system from ts. The formulas are abstracted first, each followed
// by the definitions of its names; then pi is added if something uses it, and last the shift
// variables, which are found by searching the finished abstract formulas for sines.
void NtaAbstractor::init(const TransitionSystem& ts, ModelManager* mm) {
  concrete_ts_ = &ts;
  // The copy is all that is needed for a system without transcendental functions, which returns a
  // few lines below with its formulas unchanged.
  abstract_ts_ = std::make_unique<TransitionSystem>(ts);
  arg_definitions_.clear();
  sin_shift_map_.clear();
  if ((mm->features() & ModelManager::FEAT_TRAN) == 0 || fsin_symbol_ == nullptr) {
    return;
  }
  TermManager* tm = term_manager_;
  TransitionSystem& abs = *abstract_ts_;
  TermManager::TermMap next_of = keep_variables_only(abs, ts, tm);
  abs.add_init(abstract(tm->make_and(ts.init(), get_rewrite_axioms(ts.init()))));
  define_args(true, next_of);
  bool trig = contains_trig_fun(abs.init());
  for (const Property& p : ts.properties()) {
    // In a property the axioms stand as an assumption: axioms imply P. Its negation is then axioms
    // and not P, so a state in which, say, a cosine has an impossible value does not count as a
    // violation. Joined to P as a conjunct they would have to be proved instead.
    const Term_* P = abstract(tm->make_or(tm->make_not(get_rewrite_axioms(p.formula)), p.formula));
    define_args(true, next_of);
    abs.add_property(P, p.kind);
    trig = trig || contains_trig_fun(P);
  }
  abs.add_trans(abstract(tm->make_and(get_rewrite_axioms(ts.trans()), ts.trans())));
  define_args(false, next_of);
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
  // Without an abstract sine or pi in any of the formulas the variable is left out, so a system
  // with exponentials alone carries no extra state.
  if (trig) {
    add_pi();
  }
  for (const auto& [c, n] : abs.statevars()) {
    // The bounds of pi go into the initial formula alone; the constraint made by add_pi carries
    // the value on to later steps.
    if (c == pi_ && n == pi_next_) {
      PiAxioms p(logger_, tm, pi_symbol_);
      const FunctionAxioms::Lemmas bounds = p.make_initial_axioms(pi_);
      IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Adding pi initial bounds " << outtermlist(tm, bounds));
      for (const Term_* b : bounds) abs.add_init(b);
      break;
    }
  }
  add_shift_vars();
}

// Declares pi as a state variable, unless the system has it already, and adds the transition
// constraint that its next value equals the current one.
void NtaAbstractor::add_pi() {
  TransitionSystem& abs = *abstract_ts_;
  bool present = false;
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

// Gives each abstract sine s a partner fsin(v), where v is a fresh variable for the argument moved
// into one period, and records the pair in sin_shift_map_. Sines of the initial formula and the
// properties get state variables, those found only in the transition relation plain ones.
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
  auto fresh = [&](bool state) {
    const std::string name = ".sin_shift_v_" + std::to_string(sin_shift_map_.size());
    const Term_* v = tm->make_constant(tm->make_unique_symbol(name, tm->get_real_type()));
    if (state) {
      const Term_* vn = tm->make_constant(tm->make_unique_symbol(name + ".next", tm->get_real_type()));
      abs.add_state_var(v, vn);
      // Keeps next_of complete, so that the substitution below also moves the new shift variable
      // to its next-state copy.
      next_of[v] = vn;
    }
    return v;
  };
  for (const Term_* s : found) {
    // A sine that occurs in both the initial formula and a property is found twice but needs one
    // shift variable.
    if (sin_shift_map_.count(s) != 0) continue;
    const Term_* v = fresh(true);
    const Term_* sv = tm->make_term(fsin_symbol_, {v});
    sin_shift_map_[s] = sv;
    const FunctionAxioms::Lemmas inv = axioms.make_shift_invariant(s, sv);
    IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Adding fsin shift invariant in "
                               << "init: " << outtermlist(tm, inv));
    // The lists are rebuilt for every sine because next_of has just grown by the new variable.
    from.clear();
    to.clear();
    for (const auto& [c, n] : next_of) {
      from.push_back(c);
      to.push_back(n);
    }
    for (const Term_* i : inv) {
      // The invariant is stated for the first state, for the current state of each transition and,
      // by substitution, for the next one. Without the last form the final state of a path could
      // give v any value.
      abs.add_init(i);
      abs.add_trans(i);
      abs.add_trans(tm->substitute(i, from, to));
    }
  }
  // These sines may mention inputs or next-state variables, so their invariant goes only into the
  // transition relation. A sine that already has a partner keeps it.
  for (const Term_* s : get_fsins(tm, abs.trans())) {
    if (sin_shift_map_.count(s) == 0) {
      sin_shift_map_[s] = tm->make_term(fsin_symbol_, {fresh(false)});
    }
    const FunctionAxioms::Lemmas inv = axioms.make_shift_invariant(s, sin_shift_map_[s]);
    IC3_LOG_DEBUG(logger_, "NtaAbstractor -- Adding fsin shift invariant in "
                               << "trans: " << outtermlist(tm, inv));
    for (const Term_* i : inv) abs.add_trans(i);
  }
}

}  // namespace zolt::ic3

// ---------------------------------------------------------------------------
// The refinement

namespace zolt::ic3 {

namespace {

const char* const kNtaUnexpected = "LinearizationRefiner -- NtaRefiner: This should not happen";

}  // namespace

NtaRefiner::NtaRefiner(Logger* logger, OptionsManager* options, LinearizationRefiner* r)
    : logger_(logger),
      options_(options),
      refiner_(r),
      exp_axioms_(logger, r->term_manager, r->abstractor->nta().fexp_symbol()),
      sin_axioms_(logger, r->term_manager, r->abstractor->nta().fsin_symbol(), r->abstractor->nta().pi_symbol()),
      pi_axioms_(logger, r->term_manager, r->abstractor->nta().pi_symbol()),
      power_series_(r->approximator) {
  // The upper bits of the mask whose lower ones NraRefiner reads: 160 is 32 + 128 and turns on the
  // lower bound of the exponential and the bounds of the sine, and nothing else.
  const int b = options->linearization().refine_add_initial_axioms;
  exp_axioms_.lower_bound_axiom = (b & 32) != 0;
  exp_axioms_.zero_axioms = (b & 64) != 0;
  sin_axioms_.bound_axioms = (b & 128) != 0;
  sin_axioms_.zero_axioms = (b & 256) != 0;
  sin_axioms_.symmetry_axioms = (b & 512) != 0;
  sin_axioms_.phase_axioms = (b & 1024) != 0;
  sin_axioms_.pi_axioms_flag = (b & 2048) != 0;
  sin_axioms_.significant_value_axioms = (b & 4096) != 0;
}

bool NtaRefiner::transcendental() const {
  return (refiner_->abstractor->model()->features() & ModelManager::FEAT_TRAN) != 0 &&
         refiner_->abstractor->nta().fsin_symbol() != nullptr;
}

// Forgets everything learned from earlier models: the precisions go back to their options, and the
// points used for approximations and secants are dropped. The terms are then collected anew, and
// pi_in_model_ notes whether pi occurs in one of the three formulas.
void NtaRefiner::init() {
  const LinearizationOptions& o = options_->linearization();
  exp_precision_ = o.refine_exp_initial_precision;
  trig_precision_ = o.refine_trig_initial_precision;
  pi_refinement_needed_ = false;
  pi_in_model_ = false;
  path_fterms_.clear();
  reduced_fterms_.clear();
  exp_terms_.clear();
  sin_pairs_.clear();
  fterm_cache_.clear();
  secant_points_.clear();
  approx_points_.clear();
  confirmed_values_.clear();
  if (!transcendental()) {
    return;
  }
  repopulate_f_terms();
  TermManager* tm = refiner_->term_manager;
  const Symbol* pi = refiner_->abstractor->nta().pi_symbol();
  for (const Term_* f : {refiner_->lin_init_relation(), refiner_->lin_trans_relation(), refiner_->lin_prop()}) {
    if (f != nullptr && contains_var(tm, f, pi)) {
      pi_in_model_ = true;
      break;
    }
  }
}

// Refills the untimed exponentials and the pairs of a sine and its shifted partner, and the set of
// timed applications on the path against which relevant() tests them. Precisions and remembered
// points are left as they are.
void NtaRefiner::repopulate_f_terms() {
  LinearizationAbstractor* a = refiner_->abstractor;
  TermManager* tm = refiner_->term_manager;
  exp_terms_.clear();
  sin_pairs_.clear();
  path_fterms_.clear();
  hsh::HashSet<const Term_*> all;
  for (const Term_* f : {refiner_->lin_init_relation(), refiner_->lin_trans_relation(), refiner_->lin_prop()}) {
    if (f == nullptr) continue;
    for (const Term_* t : a->get_fexps(f)) all.insert(t);
  }
  exp_terms_.assign(all.begin(), all.end());
  std::sort(exp_terms_.begin(), exp_terms_.end(), term_lt);
  (*logger_)("IC3") << loglevel(4) << "* fexps_cnt = " << exp_terms_.size() << endlog;
  IC3_LOG_DEBUG(logger_, "fexp terms: " << outtermlist(tm, exp_terms_));
  // Both halves of each pair come from the map made by add_shift_vars, so the sine formulas need
  // no second search; this is also why the count logged below is twice the number of pairs.
  for (const auto& [s, s2] : a->nta().sin_shift_map()) sin_pairs_.emplace_back(s, s2);
  // The map's order depends on the hash; the term order does not.
  std::sort(sin_pairs_.begin(), sin_pairs_.end(),
            [](const auto& p, const auto& q) { return term_lt(p.first, q.first); });
  (*logger_)("IC3") << loglevel(4) << "* fsins_cnt = " << 2 * sin_pairs_.size() << endlog;
  // As long as there is no path formula path_fterms_ is empty and relevant() rejects every term.
  if (refiner_->path_formula != nullptr) {
    for (const Term_* t : a->get_fexps(refiner_->path_formula)) path_fterms_.insert(t);
    for (const Term_* t : a->get_fsins(refiner_->path_formula)) path_fterms_.insert(t);
  }
}

// pi alone is reason enough to refine: a model may use the constant without any sine or
// exponential.
bool NtaRefiner::requires_refinement() const {
  return transcendental() && (!exp_terms_.empty() || !sin_pairs_.empty() || pi_in_model_);
}

// The same test as for products: the copy of t at step i must occur on the path and, if the option
// asks for it, in the reduced assignment of the current round.
bool NtaRefiner::relevant(const Term_* t, std::size_t i) {
  const Term_* ti = refiner_->unroller->at_time(t, static_cast<int>(i));
  if (ti == nullptr || path_fterms_.count(ti) == 0) {
    return false;
  }
  return !options_->linearization().refine_reduced_assignment || reduced_fterms_.count(ti) != 0;
}

QNumber NtaRefiner::value(const Term_* t, std::size_t i) {
  return refiner_->get_model_num(refiner_->unroller->at_time(t, static_cast<int>(i)), true);
}

// Encloses f(x), or the derivative of f at x, between two rationals at the current precision for
// that function. After raise_precision the same call gives the bounds of the higher precision.
NtaRefiner::Bounds NtaRefiner::series(const Symbol* f, const QNumber& x, bool derivative) {
  const NtaAbstractor& nta = refiner_->abstractor->nta();
  if (f == nta.fexp_symbol()) {
    const uint32_t p = static_cast<uint32_t>(exp_precision_);
    return derivative ? power_series_.maclaurin_exp_der_bounds(x, p) : power_series_.maclaurin_exp_bounds(x, p);
  }
  if (f == nta.fsin_symbol()) {
    const uint32_t p = static_cast<uint32_t>(trig_precision_);
    return derivative ? power_series_.maclaurin_sin_der_bounds(x, p) : power_series_.maclaurin_sin_bounds(x, p);
  }
  throw Prover::error("Linearization refinement failure: Not possible to compute bounds for the given fterm", -1);
}

// Takes exp_precision_ or trig_precision_ by reference, so the two grow independently, each by one
// in a round that found nothing wrong with its function.
void NtaRefiner::raise_precision(int& precision) {
  // A counterexample whose values lie within every enclosure tried and
  // that the validity check cannot confirm (a transcendental value that
  // is itself the argument of a function, which the check fixes to a
  // rational) would raise the precision for good: the refinement gives up
  // instead.
  if (precision >= kMaxPrecision) {
    throw Prover::error("Linearization refinement failure: counterexample neither refuted nor confirmed at precision " +
                            std::to_string(precision),
                        -1);
  }
  ++precision;
}

// Runs one round of refinement for exponentials, sines and pi. With transcendental functions
// present it returns true even when no lemma was added, because a precision has then been raised
// and the next round can see more.
bool NtaRefiner::smt_refine(std::size_t k) {
  if (!transcendental()) {
    return false;
  }
  const LinearizationOptions& o = options_->linearization();
  const NtaAbstractor& nta = refiner_->abstractor->nta();
  fterm_cache_.clear();
  pi_refinement_needed_ = false;
  reduced_fterms_.clear();
  if (o.refine_reduced_assignment) {
    for (const Term_* a : refiner_->reduced_assignment) {
      for (const Term_* t : refiner_->abstractor->get_fexps(a)) reduced_fterms_.insert(t);
      for (const Term_* t : refiner_->abstractor->get_fsins(a)) reduced_fterms_.insert(t);
    }
  }
  if (!exp_terms_.empty()) {
    bool found = false;
    if (o.refine_monotone) found = smt_refine_monotone(nta.fexp_symbol(), k);
    // The call stands to the left of ||, so the tangent and secant step also runs when a
    // monotonicity conflict was already found. The other way round it would be skipped.
    if (o.refine_tangent || o.refine_secant) found = smt_refine_exp_lin(k) || found;
    // Nothing wrong within the bounds: tighter bounds next time.
    if (!found) raise_precision(exp_precision_);
  }
  if (!sin_pairs_.empty()) {
    bool found = false;
    if (o.refine_monotone) found = smt_refine_sin_monotone(k);
    if (o.refine_tangent || o.refine_secant) found = smt_refine_sin_lin(k) || found;
    if (!found) raise_precision(trig_precision_);
    // Must come after smt_refine_sin_lin, which sets pi_refinement_needed_ when a shift variable
    // shows the model's pi to be off.
    if (pi_in_model_ && pi_refinement_needed_) smt_refine_pi();
  }
  // With no sine to point at a wrong value, pi itself is refined in every round.
  if (sin_pairs_.empty() && pi_in_model_) {
    smt_refine_pi();
  }
  return true;
}

// Collects what the tangent and secant steps need for t at step i: the point, the model's value
// there, and enclosures of the function and its derivative. The result is cached under the timed
// term for this round, so both steps work with the same point.
NtaRefiner::FData NtaRefiner::get_fterm_data(const Term_* t, std::size_t i) {
  TermManager* tm = refiner_->term_manager;
  const Term_* ti = refiner_->unroller->at_time(t, static_cast<int>(i));
  auto it = fterm_cache_.find(ti);
  if (it != fterm_cache_.end()) {
    return it->second;
  }
  QNumber p = refiner_->get_model_num(ti->get_child(0), true);
  const int r = options_->linearization().refine_rational_approx;
  bool approximated = false;
  if (r > 0) {
    // Unlike fterm_cache_, these points outlive the round: the same argument in the next model
    // must lead to a new point.
    std::vector<QNumber>& used = approx_points_[ti];
    QNumber a;
    // A point used before gives the lemma of before again: a finer one.
    for (uint32_t q = static_cast<uint32_t>(r);; ++q) {
      a = refiner_->approximator.approx(p, q, 0);
      // The first approximation for a term is taken at once. Later ones are refined until the
      // point is new or equals p itself, the exact point being accepted even if it was used
      // before.
      if (a == p || used.empty() || std::find(used.begin(), used.end(), a) == used.end()) break;
    }
    IC3_LOG_DEBUG(logger_, "NtaRefiner : Approximated " << p << " to " << a);
    approximated = a != p;
    p = a;
    used.push_back(a);
  }
  // A counterexample whose function arguments grow without settling (its
  // values closing in on a point no small fraction reaches) makes every
  // further lemma costlier than the last: past the size at which the
  // non-linear solver gives up too, the path is undecided.
  if (na::size_in_bits(p) > na::kMaxSettlingBits) {
    throw Prover::error(
        "Linearization refinement failure: the arguments of the counterexample's functions settle on "
        "no exact values",
        ZOLT_IC3_REFINEMENT_FAILED);
  }
  FData d;
  d.fterm = t;
  d.point = p;
  d.step = i;
  // Once the argument was moved to an approximation, the value compared must be the model's value
  // of the function at that new point; the value at the old argument says nothing about bounds
  // taken at the new one.
  d.model_value = approximated ? refiner_->get_model_num(tm->make_term(ti->get_symbol(), {tm->make_number(p)}), true)
                               : refiner_->get_model_num(ti, true);
  d.bounds = series(ti->get_symbol(), p, false);
  d.der_bounds = series(ti->get_symbol(), p, true);
  fterm_cache_[ti] = d;
  return d;
}

// For one exponential at most one of the two steps fires. With bounds 2.7 and 2.8, a model value
// of 2 calls for a tangent and 3 for a secant, while 2.75 calls for neither and counts as nothing
// wrong.
bool NtaRefiner::smt_refine_exp_lin(std::size_t k) {
  const LinearizationOptions& o = options_->linearization();
  bool result = false;
  for (const Term_* t : exp_terms_) {
    for (std::size_t i = 0; i <= k; ++i) {
      if (!relevant(t, i)) continue;
      if (o.refine_tangent) result = smt_refine_tangent(t, i) || result;
      if (o.refine_secant) result = smt_refine_secant(t, i) || result;
    }
  }
  return result;
}

// Checks each sine in three stages: the shift variable must match the argument, it must lie within
// pi, and only then is the value of the shifted sine compared with the series. A failure in an
// early stage ends the work on that pair for this step.
bool NtaRefiner::smt_refine_sin_lin(std::size_t k) {
  const LinearizationOptions& o = options_->linearization();
  bool result = false;
  for (const auto& [s, s2] : sin_pairs_) {
    for (std::size_t i = 0; i <= k; ++i) {
      if (!relevant(s, i) || !relevant(s2, i)) continue;
      // Until the shift variable is the argument less whole periods, lemmas about its sine would
      // say nothing useful about s.
      if (smt_refine_sin_shift(s, s2, i)) {
        result = true;
        continue;
      }
      // A shift variable beyond the lower bound of pi: the series would not
      // bound its sine, and pi is what is wrong.
      const QNumber lb = get_pi_lb();
      if (lb < abs(value(s2->get_child(0), i))) {
        // Counts as a finding, so that smt_refine does not raise the precision of the series,
        // which would not help against a wrong pi.
        pi_refinement_needed_ = true;
        result = true;
        continue;
      }
      if (o.refine_tangent) result = smt_refine_tangent(s2, i) || result;
      if (o.refine_secant) result = smt_refine_secant(s2, i) || result;
    }
  }
  return result;
}

// Adds the lemma for the number of periods n that the model's argument calls for. The test works
// on the timed terms, the lemma on the untimed ones placed at step i.
bool NtaRefiner::smt_refine_sin_shift(const Term_* s, const Term_* s2, std::size_t i) {
  QNumber n;
  Unroller& u = *refiner_->unroller;
  const Term_* at_time_s = u.at_time(s, static_cast<int>(i));
  if (!is_sin_shift_conflict(at_time_s, u.at_time(s2, static_cast<int>(i)), &n)) {
    return false;
  }
  refiner_->add_lemma(sin_axioms_.make_shift_lemma(s, s2, n), i);
  ++sin_shift_lemmas_;
  return true;
}

// Compares the shift variable y with the argument x moved by m whole periods. If the model has pi
// = 3 and x = 7, then m is 1 and y must be 7 - 6 = 1. The model's own pi is used, not a better
// one, because the solver's constraints are written over that variable. n is set even when there
// is no conflict.
bool NtaRefiner::is_sin_shift_conflict(const Term_* s_i, const Term_* s2_i, QNumber* n) {
  const QNumber x = refiner_->get_model_num(s_i->get_child(0), true);
  const QNumber y = refiner_->get_model_num(s2_i->get_child(0), true);
  const QNumber p = get_pi_num();
  const QNumber m = sin_shift(x, p);
  if (n != nullptr) *n = m;
  return x - (QNumber(2L) * m) * p != y;
}

// Adds a tangent when the model's value lies on the side of the curve that a tangent cuts off, and
// returns whether it did.
bool NtaRefiner::smt_refine_tangent(const Term_* t, std::size_t i) {
  const NtaAbstractor& nta = refiner_->abstractor->nta();
  const Symbol* f = t->get_symbol();
  if (f != nta.fexp_symbol() && f != nta.fsin_symbol()) {
    throw Exception(kNtaUnexpected);
  }
  const FData d = get_fterm_data(t, i);
  const QNumber& lo = d.bounds.first;
  const QNumber& hi = d.bounds.second;
  if (f == nta.fexp_symbol()) {
    // Convex: its tangents lie below it.
    if (!(d.model_value < lo)) return false;
    refiner_->add_lemma(exp_axioms_.make_tangent_lemma(t, d.point, d.bounds, d.der_bounds), i);
    ++exp_tangent_lemmas_;
    return true;
  }
  // Between 0 and pi the sine is concave and its tangents lie above it, so they cut off values
  // that are too large; between -pi and 0 it is convex and they cut off values that are too small.
  // A point at 0 falls into neither case.
  const bool due = (d.point > 0 && d.model_value >= hi) || (d.point < 0 && d.model_value <= lo);
  if (!due) return false;
  refiner_->add_lemma(sin_axioms_.make_tangent_lemma(t, d.point, d.bounds, d.der_bounds), i);
  ++sin_tangent_lemmas_;
  return true;
}

// The counterpart of smt_refine_tangent for values on the other side of the curve, which a chord
// between two points cuts off: too large for an exponential, too small for a sine at a positive
// point, too large at a negative one.
bool NtaRefiner::smt_refine_secant(const Term_* t, std::size_t i) {
  const NtaAbstractor& nta = refiner_->abstractor->nta();
  const Symbol* f = t->get_symbol();
  if (f != nta.fexp_symbol() && f != nta.fsin_symbol()) {
    throw Exception(kNtaUnexpected);
  }
  const bool exp = f == nta.fexp_symbol();
  const FData d = get_fterm_data(t, i);
  const QNumber& lo = d.bounds.first;
  const QNumber& hi = d.bounds.second;
  const bool due =
      exp ? hi < d.model_value : (d.point > 0 && d.model_value <= lo) || (d.point < 0 && d.model_value >= hi);
  if (!due) return false;
  const Term_* ti = refiner_->unroller->at_time(t, static_cast<int>(i));
  auto found = secant_points_.find(ti);
  QNumber lower(0L), upper(0L);
  if (found == secant_points_.end()) {
    // The first secant of a term runs from the point to 0. For a sine this start matters beyond
    // the first lemma: with 0 in the set, the neighbours of a positive point are never negative
    // and the other way round, so no chord crosses 0, where the curvature changes.
    secant_points_[ti].insert(QNumber(0L));
  } else {
    const std::set<QNumber>& P = found->second;
    auto above = P.upper_bound(d.point);
    auto below = P.lower_bound(d.point);
    // Takes the nearest used points on both sides. With {0, 2} and the point 1 they are 0 and 2,
    // and two secants follow. For the point 3 both come out as 2, for -1 both as 0, and a single
    // secant is added.
    lower = below == P.begin() ? *P.begin() : *std::prev(below);
    upper = above == P.end() ? *P.rbegin() : *above;
  }
  auto secant = [&](const QNumber& other) {
    // The end points are stored without their bounds, which are computed again here and so follow
    // the current precision.
    const Bounds b = series(f, other, false);
    if (exp) {
      refiner_->add_lemma(exp_axioms_.make_secant_lemma(t, d.point, d.bounds, other, b), d.step);
      ++exp_secant_lemmas_;
    } else {
      refiner_->add_lemma(sin_axioms_.make_secant_lemma(t, d.point, d.bounds, other, b), d.step);
      ++sin_secant_lemmas_;
    }
  };
  if (lower != d.point) secant(lower);
  if (upper != lower && upper != d.point) secant(upper);
  secant_points_[ti].insert(d.point);
  return true;
}

// Collects all pairs in conflict, within a step and between neighbouring steps, then adds one
// lemma for each. Returns whether there was a conflict.
bool NtaRefiner::smt_refine_monotone(const Symbol* f, std::size_t k) {
  const NtaAbstractor& nta = refiner_->abstractor->nta();
  std::vector<const Term_*> L;
  if (f == nta.fexp_symbol()) {
    L = exp_terms_;
  } else if (f == nta.fsin_symbol()) {
    // Only the shifted sines are compared: their arguments are meant to lie within one period,
    // where the parts on which the sine rises or falls are known.
    for (const auto& [s, s2] : sin_pairs_) L.push_back(s2);
  } else {
    return false;
  }
  std::vector<const Term_*> C;
  for (const Term_* t : L) {
    // Only these terms can be compared a step later, since the second one is then rewritten with
    // next-state variables.
    if (refiner_->is_cur(t)) C.push_back(t);
  }
  Unroller& u = *refiner_->unroller;
  auto at = [&](const Term_* t, std::size_t i) { return u.at_time(t, static_cast<int>(i)); };
  struct Record {
    const Term_* t1;
    std::size_t i1;
    const Term_* t2;
    std::size_t i2;
  };
  std::vector<Record> records;
  for (const Term_* t1 : L) {
    for (const Term_* t2 : L) {
      if (t1 == t2) continue;
      for (std::size_t j = 0; j <= k; ++j) {
        if (relevant(t1, j) && relevant(t2, j)) {
          const Term_* at_t1 = at(t1, j);
          if (is_monotone_conflict(at_t1, at(t2, j))) {
            records.push_back({t1, j, t2, j});
          }
        }
      }
    }
  }
  for (const Term_* t1 : C) {
    for (const Term_* t2 : C) {
      // t1 and t2 may be the same term here: its value at one step is compared with its value at
      // the next.
      for (std::size_t j = 0; j < k; ++j) {
        if (relevant(t1, j) && relevant(t2, j + 1)) {
          const Term_* at_t1 = at(t1, j);
          if (is_monotone_conflict(at_t1, at(t2, j + 1))) {
            records.push_back({t1, j, t2, j + 1});
          }
        }
      }
    }
  }
  for (const Record& r : records) {
    const Term_* t2 = r.i1 == r.i2 ? r.t2 : refiner_->model_manager->next(r.t2);
    if (f == nta.fexp_symbol()) {
      refiner_->add_lemma(exp_axioms_.make_monotone_lemma(r.t1, t2), r.i1);
      ++exp_mono_lemmas_;
      continue;
    }
    const QNumber w = value(r.t1->get_child(0), r.i1);
    const QNumber p = get_pi_num();
    const QNumber half = p * QNumber(1, 2);
    if (w >= p) continue;
    // The zone says which piece of the period holds the smaller argument. With a model pi of 3, -2
    // lies in zone -1, where the sine falls, 1 in zone 0, where it rises, and 2 in zone 1, where
    // it falls again.
    const int zone = w < -half ? -1 : w < half ? 0 : 1;
    refiner_->add_lemma(sin_axioms_.make_monotone_lemma(r.t1, t2, zone), r.i1);
    ++sin_mono_lemmas_;
  }
  return !records.empty();
}

bool NtaRefiner::smt_refine_sin_monotone(std::size_t k) {
  return smt_refine_monotone(refiner_->abstractor->nta().fsin_symbol(), k);
}

// Expects both terms to be timed applications of the same function and tests one order only, t1
// having the smaller argument; the caller tries the other one. Equal values at different arguments
// count as a conflict, because the functions are strictly monotone there.
bool NtaRefiner::is_monotone_conflict(const Term_* t1, const Term_* t2) {
  const NtaAbstractor& nta = refiner_->abstractor->nta();
  const Symbol* f = t1->get_symbol();
  if (f != t2->get_symbol() || (f != nta.fexp_symbol() && f != nta.fsin_symbol())) {
    throw Exception(kNtaUnexpected);
  }
  const QNumber a = refiner_->get_model_num(t1->get_child(0), true);
  const QNumber b = refiner_->get_model_num(t2->get_child(0), true);
  const QNumber fa = refiner_->get_model_num(t1, true);
  const QNumber fb = refiner_->get_model_num(t2, true);
  if (f == nta.fexp_symbol()) {
    return a < b && fa >= fb;
  }
  const QNumber p = get_pi_num();
  const QNumber half = p * QNumber(1, 2);
  // Both arguments must lie in the same piece of the period. With pi = 3 in the model, arguments 0
  // and 1 with equal values are a conflict in the middle piece; 1 and 2 lie in different pieces
  // and are not compared.
  return (-p <= a && a < b && b <= -half && fa <= fb) || (-half <= a && a < b && b <= half && fa >= fb) ||
         (half <= a && a < b && b <= p && fa <= fb);
}

// The axioms of a term are built once and then placed at each step where the term is relevant. For
// a pair the test is made on the original sine alone, and the axioms of its shifted partner come
// along with it.
void NtaRefiner::add_starting_lemma(std::size_t k) {
  if (!transcendental() || options_->linearization().refine_add_initial_axioms <= 0) {
    return;
  }
  for (const Term_* t : exp_terms_) {
    const FunctionAxioms::Lemmas A = exp_axioms_.make_initial_axioms(t);
    for (std::size_t i = 0; i <= k; ++i) {
      if (relevant(t, i)) refiner_->add_lemma(A, i);
    }
  }
  for (const auto& [s, s2] : sin_pairs_) {
    const FunctionAxioms::Lemmas A1 = sin_axioms_.make_initial_axioms(s);
    const FunctionAxioms::Lemmas A2 = sin_axioms_.make_initial_axioms(s2);
    const FunctionAxioms::Lemmas A3 = sin_axioms_.make_shift_initial_axioms(s2);
    for (std::size_t i = 0; i <= k; ++i) {
      if (!relevant(s, i)) continue;
      refiner_->add_lemma(A1, i);
      refiner_->add_lemma(A2, i);
      refiner_->add_lemma(A3, i);
    }
  }
}

void NtaRefiner::print_stats() {
  if (!transcendental()) {
    return;
  }
  Logger& log = *logger_;
  if (!exp_terms_.empty()) {
    log("IC3") << loglevel(4) << "* exp_tangnet_lemmas_cnt = " << exp_tangent_lemmas_ << endlog;
    log("IC3") << loglevel(4) << "* exp_secant_lemmas_cnt = " << exp_secant_lemmas_ << endlog;
    log("IC3") << loglevel(4) << "* exp_mono_lemmas_cnt = " << exp_mono_lemmas_ << endlog;
  }
  if (!sin_pairs_.empty()) {
    log("IC3") << loglevel(4) << "* sin_shift_lemmas_cnt = " << sin_shift_lemmas_ << endlog;
    log("IC3") << loglevel(4) << "* sin_mono_lemmas_cnt = " << sin_mono_lemmas_ << endlog;
    log("IC3") << loglevel(4) << "* sin_tangent_lemmas_cnt = " << sin_tangent_lemmas_ << endlog;
    log("IC3") << loglevel(4) << "* sin_secant_lemmas_cnt = " << sin_secant_lemmas_ << endlog;
  }
}

// ---------------------------------------------------------------------------
// Pi

QNumber NtaRefiner::get_pi_num() {
  TermManager* tm = refiner_->term_manager;
  const Term_* p = tm->make_constant(refiner_->abstractor->nta().pi_symbol());
  // Step 0 stands for every step, as the transition relation keeps pi constant.
  return refiner_->get_model_num(refiner_->unroller->at_time(p, 0), true);
}

// Returns a lower bound of pi from an interval that the model's value does not lie strictly
// inside. A model value of 3 is outside as soon as the lower bound reaches 3; a value close to pi
// takes more terms.
QNumber NtaRefiner::get_pi_lb() {
  const QNumber m = get_pi_num();
  // The intervals shrink towards pi, which no rational equals: the loop
  // ends.
  for (uint32_t n = 5;; ++n) {
    const Bounds b = power_series_.machin_pi_bounds(n);
    IC3_LOG_DEBUG(logger_, "Calculated Pi LB = " << b.first << " with n = " << n);
    if (m <= b.first || b.second <= m) return b.first;
  }
}

// Applies the same test to the same sequence of intervals as get_pi_lb, so for one model the two
// results are the ends of a single interval.
QNumber NtaRefiner::get_pi_ub() {
  const QNumber m = get_pi_num();
  for (uint32_t n = 5;; ++n) {
    const Bounds b = power_series_.machin_pi_bounds(n);
    IC3_LOG_DEBUG(logger_, "Calculated Pi UB = " << b.second << " with n = " << n);
    if (m <= b.first || b.second <= m) return b.second;
  }
}

// Tightens the interval around pi until the model's value is outside and adds the bounds as a
// lemma. A value equal to one of the ends, which would satisfy get_pi_lb, does not end this loop.
void NtaRefiner::smt_refine_pi() {
  const QNumber m = get_pi_num();
  uint32_t n = 5;
  Bounds b = power_series_.machin_pi_bounds(n);
  // Strictly outside: the strict bounds must cut the model's value off.
  while (!(m < b.first || b.second < m)) {
    b = power_series_.machin_pi_bounds(++n);
  }
  IC3_LOG_DEBUG(logger_, "Calculated Pi LB = " << b.first << " with n = " << n);
  (*logger_)("IC3") << loglevel(4) << "LinearizationRefiner -- NtaRefiner: "
                    << "increasing pi precision to " << n << endlog;
  TermManager* tm = refiner_->term_manager;
  // A lemma at step 0 is enough, since all later copies of pi are equal to that one.
  refiner_->add_lemma(pi_axioms_.make_bounds(tm->make_constant(refiner_->abstractor->nta().pi_symbol()), b), 0);
}

// ---------------------------------------------------------------------------
// The validity check

bool NtaRefiner::contains_shift_vars(const Term_* t, const hsh::HashSet<const Term_*>& vars) {
  std::vector<const Term_*> found;
  VarsCollector<TrueVarsClassifier> collect(refiner_->term_manager, &found);
  TermVisitor<VarsCollector<TrueVarsClassifier>> walk(&collect, true);
  walk.visit(t, false);
  for (const Term_* v : found) {
    if (vars.count(v) != 0) return true;
  }
  return false;
}

// Tries to show that the counterexample holds for the true functions. Each application is replaced
// by a constant that ranges over an enclosure of its true value; if the solver refutes that some
// choice within the enclosures breaks the path, every choice fits, the true values among them.
// False means not confirmed, not that the path is impossible.
bool NtaRefiner::try_check_sat(std::size_t k, bool smt) {
  LinearizationRefiner& r = *refiner_;
  const NtaAbstractor& nta = r.abstractor->nta();
  TermManager* tm = r.term_manager;
  // Cleared first and filled only after a successful check, so a result of false leaves no values
  // behind.
  confirmed_values_.clear();
  // A fresh solver with a term manager of its own, gone on every way out.
  zolt::Environment env(&r.solver_config, true);
  if (const TerminationTest* stop = r.model_manager->termination_test()) {
    env.set_termination_test(stop);
  }
  TermManager* own = env.get_term_manager();
  // Shift variables exist in the abstraction alone. Literals over them are left out below, so that
  // they cannot stand in the way of confirming a path of the model itself.
  hsh::HashSet<const Term_*> shift_vars;
  for (const auto& [s, s2] : sin_pairs_) {
    for (std::size_t i = 0; i <= k; ++i) {
      shift_vars.insert(r.unroller->at_time(s2->get_child(0), static_cast<int>(i)));
    }
  }
  const bool reduced = options_->linearization().refine_sat_strategy_reduced_assignment;
  const Term_* phi = tm->get_true_term();
  std::vector<const Term_*> literals;
  for (const Term_* l : reduced ? r.reduced_assignment : r.bool_assignment) {
    if (!contains_shift_vars(l, shift_vars)) {
      phi = tm->make_and(phi, l);
      literals.push_back(l);
    }
  }
  try {
    auto num = [&](const Term_* t) {
      QNumber q;
      // A value that is not a rational numeral ends the check with an exception, as it could be
      // neither substituted nor handed to the series.
      const Term_* v = r.get_model_value(t, smt);
      if (v == nullptr || !tm->is_number(v->get_symbol(), &q)) {
        throw Prover::error("Linearization refinement failure: Error getting model value for a variable ", -1);
      }
      return q;
    };
    auto vars_of = [&](const Term_* t, std::vector<const Term_*>* out) {
      VarsCollector<TrueVarsClassifier> vc(tm, out);
      TermVisitor<VarsCollector<TrueVarsClassifier>> vwalk(&vc, true);
      vwalk.visit(t, false);
    };
    // Products are fixed to the model and every transcendental application
    // ranges over an interval that holds its true value at the model
    // value of its argument; so the variables of the arguments keep their
    // model values.
    std::vector<const Term_*> from_apps, to_apps, from_vars, to_vars;
    // Each fresh constant with the model's own term for its true value.
    std::vector<const Term_*> real_of;
    hsh::HashSet<const Term_*> pinned;
    const Term_* bounds = tm->get_true_term();
    auto between = [&](const Term_* w, const QNumber& lo, const QNumber& hi) {
      // Equal ends need an equation. The strict bounds used otherwise would leave no value for w,
      // and with contradictory bounds the solver would confirm any path.
      if (lo == hi) return tm->make_equal(w, tm->make_number(lo));
      const Term_* neg_w = tm->make_not(tm->make_leq(w, tm->make_number(lo)));
      return tm->make_and(neg_w, tm->make_not(tm->make_leq(tm->make_number(hi), w)));
    };
    std::vector<const Term_*> apps;
    UFCollector collect(tm, &apps);
    TermVisitor<UFCollector> walk(&collect, true);
    walk.visit(phi, false);
    hsh::HashSet<const Term_*> seen;
    bool sines = false;
    bool pi_seen = false;
    const Term_* pi = tm->make_constant(nta.pi_symbol());
    const Symbol* cos = r.abstractor->model()->get_cos_symbol();
    const Symbol* tan = r.abstractor->model()->get_tan_symbol();
    std::vector<const Term_*> vars;
    vars_of(phi, &vars);
    std::vector<std::pair<const Term_*, const Term_*>> sins;
    for (const Term_* a : apps) {
      // Each application is replaced once, however often it was collected; from_apps and to_apps
      // are parallel lists, and real_of follows the order of the non-product entries.
      if (!seen.insert(a).second) continue;
      const Symbol* s = a->get_symbol();
      const bool product = s == r.abstractor->fmul_symbol();
      if (!product && s != nta.fexp_symbol() && s != nta.fsin_symbol() && s != nta.flog_symbol() && s != cos &&
          s != tan) {
        continue;
      }
      std::vector<const Term_*> args;
      for (const Term_* c : *a) vars_of(c, &args);
      // Enclosures are computed at the model values of the arguments, so these variables must keep
      // exactly those values; free_var refuses them later.
      for (const Term_* v : args) pinned.insert(v);
      if (product) {
        from_apps.push_back(a);
        to_apps.push_back(tm->make_number(num(a)));
        continue;
      }
      const Term_* w = tm->make_constant(tm->make_unique_symbol(".fun_newvar", tm->get_real_type()));
      from_apps.push_back(a);
      to_apps.push_back(w);
      const QNumber x = num(a->get_child(0));
      const Term_* xn = tm->make_number(x);
      if (s == nta.fexp_symbol()) {
        const Bounds b = power_series_.maclaurin_exp_bounds(x, static_cast<uint32_t>(exp_precision_));
        bounds = tm->make_and(bounds, between(w, b.first, b.second));
        real_of.push_back(tm->make_exp(xn));
      } else if (s == nta.fsin_symbol()) {
        sines = true;
        // The enclosure of a sine needs bounds of pi, which are computed after this loop, so the
        // pair is kept for then.
        sins.emplace_back(a, w);
        real_of.push_back(tm->make_sin(xn));
      } else if (s == nta.flog_symbol()) {
        // No enclosure is added for a logarithm, nor for the cosine and tangent below. Its
        // constant may then take any real value, and the check succeeds only if the path holds
        // whatever the value is.
        real_of.push_back(tm->make_log(xn));
      } else {
        real_of.push_back(tm->make_term(s, {xn}));
      }
    }
    std::vector<const Term_*> pi_steps;
    // Finds the timed copies of pi in the formula. They are not fixed to the model's rational
    // value but stay open between the bounds of pi.
    for (const Term_* v : vars) {
      if (r.unroller->untime(v) == pi) {
        pi_seen = true;
        pi_steps.push_back(v);
      }
    }
    QNumber lb, ub;
    if (sines || pi_seen) {
      lb = get_pi_lb();
      ub = get_pi_ub();
      const Term_* p0 = r.unroller->at_time(pi, 0);
      bounds = tm->make_and(bounds, between(p0, lb, ub));
      for (std::size_t t = 1; t <= k; ++t) {
        // All copies of pi must move together; otherwise the solver could choose a different value
        // at each step.
        bounds = tm->make_and(bounds, tm->make_equal(p0, r.unroller->at_time(pi, static_cast<int>(t))));
      }
    }
    const uint32_t tp = static_cast<uint32_t>(trig_precision_);
    for (const auto& [a, w] : sins) {
      const QNumber x = num(a->get_child(0));
      // The argument is moved into the period once with each bound of pi. For x = 7 and bounds 3.1
      // and 3.2 the shifted points are 0.8 and 0.6, and the true one, about 0.717, lies between
      // them.
      const QNumber c1 = sin_shift(x, lb);
      const QNumber x1 = x - QNumber(2L) * c1 * lb;
      const QNumber x2 = x - QNumber(2L) * sin_shift(x, ub) * ub;
      const Bounds b1 = power_series_.maclaurin_sin_bounds(x1, tp);
      const Bounds b2 = power_series_.maclaurin_sin_bounds(x2, tp);
      // With no shift and exact series on both sides the value is a single rational, as for the
      // sine of 0, and w is fixed to it.
      if (c1.is_zero() && b1.first == b1.second && b2.first == b2.second && b1.first == b2.first) {
        bounds = tm->make_and(bounds, tm->make_equal(w, tm->make_number(b1.first)));
      } else {
        // sin x = sin(x - 2 c1 pi), a point within 2 |c1| (ub - lb) of x1,
        // and the sine changes by no more than its argument does: the
        // enclosures at the two shifted points alone may miss the true
        // value near a peak.
        const QNumber slack = QNumber(2L) * abs(c1) * (ub - lb);
        const QNumber lo = (b1.first < b2.first ? b1.first : b2.first) - slack;
        const QNumber hi = (b1.second < b2.second ? b2.second : b1.second) + slack;
        bounds = tm->make_and(bounds, between(w, lo, hi));
      }
    }
    // Applications first, then variables: the arguments inside the
    // applications are gone once those are constants.
    const Term_* over_w = tm->substitute(phi, from_apps, to_apps);
    // A real variable outside every argument need not keep its model
    // value: one that a literal equates to a term without it is taken as
    // that term (its value follows from the transcendental values, and is
    // seldom a rational), so the check asks for every choice within the
    // intervals whether that choice of the variable fits.
    std::vector<const Term_*> def_from, def_to;
    hsh::HashSet<const Term_*> defined;
    // Only variables of the path: the fresh constants of the applications
    // are what the check quantifies over.
    hsh::HashSet<const Term_*> path_vars;
    for (const Term_* v : vars) path_vars.insert(v);
    // A variable may be replaced by a term only if it is a real variable of the path, is no
    // argument of a function or product, has no definition yet and is not pi.
    auto free_var = [&](const Term_* t) {
      return path_vars.count(t) != 0 && t->get_symbol()->get_output_type() == tm->get_real_type() &&
             pinned.count(t) == 0 && defined.count(t) == 0 && r.unroller->untime(t) != pi;
    };
    for (const Term_* l : literals) {
      const Term_* e = tm->substitute(l, from_apps, to_apps);
      // Earlier definitions are applied first, so the term d taken from this literal holds no
      // variable that is already defined.
      if (!def_from.empty()) e = tm->substitute(e, def_from, def_to);
      if (e->get_symbol() != tm->get_rat_equal_symbol()) continue;
      for (int side = 0; side < 2; ++side) {
        const Term_* y = e->get_child(side);
        const Term_* d = e->get_child(1 - side);
        // A side that contains y itself, as in y = y * w, is no definition and is passed over.
        if (!free_var(y) || contains_var(tm, d, y->get_symbol())) continue;
        // Keeps the earlier right-hand sides free of defined variables. After y1 = y2 + w, the
        // literal y2 = 2 * w changes the definition of y1 to 2 * w + w, so a single substitution
        // resolves everything.
        for (const Term_*& old : def_to) old = tm->substitute(old, {y}, {d});
        def_from.push_back(y);
        def_to.push_back(d);
        defined.insert(y);
        break;
      }
    }
    for (const Term_* v : vars) {
      // Defined variables follow from their terms and pi stays open; all other variables are fixed
      // to the model below.
      if (defined.count(v) != 0 || r.unroller->untime(v) == pi) continue;
      from_vars.push_back(v);
      if (v->get_symbol()->get_output_type() == tm->get_bool_type()) {
        // A Boolean keeps its truth value (the tableau of a temporal
        // property has many).
        const Term_* b = r.get_model_value(v, smt);
        if (b != tm->get_true_term() && b != tm->get_false_term()) {
          throw Prover::error("Linearization refinement failure: Error getting model value for a variable ", -1);
        }
        to_vars.push_back(b);
      } else {
        to_vars.push_back(tm->make_number(num(v)));
      }
    }
    const Term_* with_defs = def_from.empty() ? over_w : tm->substitute(over_w, def_from, def_to);
    // The definitions go in before the model values, because their terms may mention variables
    // that still have to be replaced by numbers.
    const Term_* guess = tm->substitute(with_defs, from_vars, to_vars);
    IC3_LOG_DEBUG(logger_, "universal bounds: " << outterm(tm, bounds));
    IC3_LOG_DEBUG(logger_, "phi(guess): " << outterm(tm, guess));
    env.assert_formula(own->copy_term(tm, bounds));
    // Asks for a choice within the bounds that breaks the path. Bounds and guess are copied into
    // the solver's own term manager, as both were built in the refiner's.
    env.assert_formula(own->make_not(own->copy_term(tm, guess)));
    // Only a refutation of every choice within the bounds shows the
    // counterexample real; sat and unknown leave it to refinement.
    if (env.check() != 0) {
      return false;
    }
    // The values of the defined variables on the real path: the model's
    // exp, sin, ... at the argument values, and pi.
    std::vector<const Term_*> w_from, w_to;
    for (std::size_t j = 0, n = 0; j < from_apps.size(); ++j) {
      // Products have no entry in real_of, so n advances only for the other applications.
      if (from_apps[j]->get_symbol() == r.abstractor->fmul_symbol()) continue;
      w_from.push_back(to_apps[j]);
      w_to.push_back(real_of[n++]);
    }
    for (const Term_* p : pi_steps) {
      w_from.push_back(p);
      w_to.push_back(tm->make_pi());
    }
    for (std::size_t j = 0; j < def_from.size(); ++j) {
      // The defining term gets the model's numbers first and then the exact terms, so a confirmed
      // value can be something like sin(1) + 2 instead of a rational.
      const Term_* v = tm->substitute(tm->substitute(def_to[j], from_vars, to_vars), w_from, w_to);
      confirmed_values_[def_from[j]] = v;
    }
    return true;
  } catch (const na::PowerSeriesApproximator::error&) {
    // If the series cannot deliver an enclosure the path counts as not confirmed and is left to
    // refinement.
    return false;
  }
}

}  // namespace zolt::ic3

// ---------------------------------------------------------------------------
// Replay of a trace with transcendental values

namespace zolt::ic3 {

namespace {

// Three-valued truth of a closed formula of the model, with every number
// enclosed in a rational interval from the series of exp, sin and pi at
// one precision (cosine and tangent are the model's functions "cos" and
// "tan"). An equality of two different terms is only true when both are
// the same rational; anything else that the intervals cannot settle is
// open.
class ClosedEvaluator {
 public:
  enum class Truth { False, True, Open };
  struct Iv {
    QNumber lo;
    QNumber hi;
  };

  // The precision is fixed for the life of the evaluator, since values_ and truths_ keep results
  // that hold for that precision. A tighter attempt needs a new object.
  ClosedEvaluator(TermManager* tm, ModelManager* mm, na::PowerSeriesApproximator& ps, uint32_t precision)
      : tm_(tm), cos_(mm->get_cos_symbol()), tan_(mm->get_tan_symbol()), ps_(ps), precision_(precision) {}

  Truth truth(const Term_* f) {
    auto it = truths_.find(f);
    if (it != truths_.end()) return it->second;
    const Truth t = compute_truth(f);
    truths_[f] = t;
    return t;
  }

 private:
  static Truth negate(Truth t) { return t == Truth::Open ? t : t == Truth::True ? Truth::False : Truth::True; }

  Truth compute_truth(const Term_* f) {
    const Symbol* s = f->get_symbol();
    if (f == tm_->get_true_term()) return Truth::True;
    if (f == tm_->get_false_term()) return Truth::False;
    if (s == tm_->get_not_symbol()) return negate(truth(f->get_child(0)));
    if (s == tm_->get_and_symbol() || s == tm_->get_or_symbol()) {
      // The truth value that decides the connective at once: a false child settles a conjunction
      // even beside open ones, a true child a disjunction. Without one, a single open child leaves
      // the whole open.
      const Truth stop = s == tm_->get_and_symbol() ? Truth::False : Truth::True;
      bool open = false;
      for (const Term_* c : *f) {
        const Truth t = truth(c);
        if (t == stop) return stop;
        open = open || t == Truth::Open;
      }
      return open ? Truth::Open : negate(stop);
    }
    if (s == tm_->get_iff_symbol()) {
      const Truth a = truth(f->get_child(0));
      const Truth b = truth(f->get_child(1));
      if (a == Truth::Open || b == Truth::Open) return Truth::Open;
      return a == b ? Truth::True : Truth::False;
    }
    const bool eq = s == tm_->get_rat_equal_symbol() || s == tm_->get_int_equal_symbol();
    const bool leq = s == tm_->get_rat_leq_symbol() || s == tm_->get_int_leq_symbol();
    if (!eq && !leq) return Truth::Open;
    const Term_* a = f->get_child(0);
    const Term_* b = f->get_child(1);
    // The same term is equal to itself whatever its value. Intervals alone could not show this for
    // sin(1), whose enclosure is wider than a point.
    if (eq && a == b) return Truth::True;
    Iv x, y;
    if (!value(a, &x) || !value(b, &y)) return Truth::Open;
    if (leq) {
      // [1, 2] <= [2, 3] holds for every choice, and [3, 4] <= [1, 2] for none. Overlapping
      // intervals stay open until a higher precision separates them.
      if (x.hi <= y.lo) return Truth::True;
      if (y.hi < x.lo) return Truth::False;
      return Truth::Open;
    }
    if (x.lo == x.hi && y.lo == y.hi && x.lo == y.lo) return Truth::True;
    if (x.hi < y.lo || y.hi < x.lo) return Truth::False;
    return Truth::Open;
  }

  // Only successes are cached. After false the content of *out has no meaning and the caller must
  // not use it.
  bool value(const Term_* t, Iv* out) {
    auto it = values_.find(t);
    if (it != values_.end()) {
      *out = it->second;
      return true;
    }
    if (!compute(t, out)) return false;
    values_[t] = *out;
    return true;
  }

  // The extremes of a product over two intervals lie at the ends: [-1, 2] times [3, 4] gives -3,
  // -4, 6 and 8, hence [-4, 8]. The factors are treated as independent, so the square of [-1, 1]
  // becomes [-1, 1], wider than needed but still an enclosure.
  static Iv product(const Iv& a, const Iv& b) {
    const QNumber c[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    Iv r{c[0], c[0]};
    for (const QNumber& q : c) {
      if (q < r.lo) r.lo = q;
      if (r.hi < q) r.hi = q;
    }
    return r;
  }

  // Fails when the divisor's interval contains 0. Otherwise the ends change places on inversion:
  // [2, 4] becomes [1/4, 1/2].
  bool quotient(const Iv& a, const Iv& b, Iv* out) {
    if (!(QNumber(0L) < b.lo) && !(b.hi < QNumber(0L))) return false;
    *out = product(a, Iv{b.hi.inv(), b.lo.inv()});
    return true;
  }

  Iv pi() { return Iv{ps_.machin_pi_bounds(precision_).first, ps_.machin_pi_bounds(precision_).second}; }

  // The sine of an interval around its midpoint m: sin m moved into
  // [-pi, pi) by the lower bound of pi, widened by the distance that the
  // bounds of pi and the radius leave (the sine changes by no more than
  // its argument does).
  Iv sine(const Iv& a) {
    const Iv p = pi();
    const QNumber m = (a.lo + a.hi) * QNumber(1, 2);
    const QNumber n = sin_shift(m, p.lo);
    const QNumber slack = (a.hi - a.lo) * QNumber(1, 2) + QNumber(2L) * abs(n) * (p.hi - p.lo);
    const auto b = ps_.maclaurin_sin_bounds(m - QNumber(2L) * n * p.lo, precision_);
    Iv r{b.first - slack, b.second + slack};
    // The slack can push the interval beyond the range of the sine, so it is cut back to [-1, 1].
    if (r.lo < QNumber(-1L)) r.lo = QNumber(-1L);
    if (QNumber(1L) < r.hi) r.hi = QNumber(1L);
    return r;
  }

  // Computes the interval of a term from those of its children. False means that no enclosure is
  // known, which the comparisons above turn into an open result.
  bool compute(const Term_* t, Iv* out) {
    const Symbol* s = t->get_symbol();
    QNumber q;
    if (tm_->is_number(s, &q)) {
      *out = Iv{q, q};
      return true;
    }
    if (s == tm_->get_pi_symbol()) {
      *out = pi();
      return true;
    }
    if (tm_->is_term_ite(s)) {
      // Only the chosen branch is evaluated, so the other one may have no value. An open condition
      // gives none for the whole term.
      const Truth c = truth(t->get_child(0));
      return c != Truth::Open && value(t->get_child(c == Truth::True ? 1 : 2), out);
    }
    std::vector<Iv> args(t->get_arity());
    for (std::size_t i = 0; i < t->get_arity(); ++i) {
      // One argument without an enclosure is enough to give up. A leftover constant has no
      // arguments and fails further down, where exactly one is required.
      if (!value(t->get_child(i), &args[i])) return false;
    }
    if (s == tm_->get_rat_plus_symbol() || s == tm_->get_int_plus_symbol()) {
      Iv r{QNumber(0L), QNumber(0L)};
      for (const Iv& a : args) r = Iv{r.lo + a.lo, r.hi + a.hi};
      *out = r;
      return true;
    }
    if (s == tm_->get_rat_times_symbol() || s == tm_->get_int_times_symbol()) {
      Iv r{QNumber(1L), QNumber(1L)};
      for (const Iv& a : args) r = product(r, a);
      *out = r;
      return true;
    }
    if (s == tm_->get_rat_divide_symbol() && args.size() == 2) return quotient(args[0], args[1], out);
    if (args.size() != 1) return false;
    const Iv& a = args[0];
    if (s == tm_->get_exp_symbol()) {
      // Increasing: the ends of the argument bound the value.
      *out = Iv{ps_.maclaurin_exp_bounds(a.lo, precision_).first, ps_.maclaurin_exp_bounds(a.hi, precision_).second};
      return true;
    }
    if (s == tm_->get_sin_symbol()) {
      *out = sine(a);
      return true;
    }
    if (s == cos_ || s == tan_) {
      // The cosine is the sine of the argument plus pi/2, with pi/2 itself an interval; the
      // tangent is their quotient and has no value while the cosine's interval contains 0.
      const Iv half = product(pi(), Iv{QNumber(1, 2), QNumber(1, 2)});
      const Iv c = sine(Iv{a.lo + half.lo, a.hi + half.hi});
      if (s == cos_) {
        *out = c;
        return true;
      }
      return quotient(sine(a), c, out);
    }
    return false;
  }

  TermManager* tm_;
  const Symbol* cos_;
  const Symbol* tan_;
  na::PowerSeriesApproximator& ps_;
  uint32_t precision_;
  std::map<const Term_*, Iv> values_;
  std::map<const Term_*, Truth> truths_;
};

}  // namespace

// Checks a trace against the model itself: the initial formula at step 0, a transition between
// each two neighbouring cubes and the negated property at the last one, with the trace's values
// put in for the variables. True means that the formula was shown to hold; false covers both a
// refuted and an unsettled trace, and an empty one.
bool transcendental_trace_replays(ModelManager* mm, const CubeList& trace, const Term_* prop) {
  if (trace.empty()) {
    return false;
  }
  TermManager* tm = mm->term_manager();
  Unroller un(mm);
  const int n = static_cast<int>(trace.size());
  auto is_var = [&](const Term_* t) {
    return t->get_arity() == 0 && tm->is_constant(t->get_symbol()) && !tm->is_number(t->get_symbol()) &&
           t != tm->get_true_term() && t != tm->get_false_term();
  };
  auto closed = [&](const Term_* t) {
    std::vector<const Term_*> vars;
    VarsCollector<TrueVarsClassifier> vc(tm, &vars);
    TermVisitor<VarsCollector<TrueVarsClassifier>> walk(&vc, true);
    walk.visit(t, false);
    return vars.empty();
  };
  // The value of every variable at every step, then the values the trace
  // gives applications of the model's own functions.
  std::vector<const Term_*> from, to, app_from, app_to;
  for (int k = 0; k < n; ++k) {
    for (TheoryLit l : trace[static_cast<std::size_t>(k)]) {
      const Term_* a = tlit_atom(l);
      if (is_var(a)) {
        from.push_back(un.at_time(a, k));
        // A Boolean variable stands in the cube as a literal of its own, and its sign is its
        // value.
        to.push_back(tlit_negated(l) ? tm->get_false_term() : tm->get_true_term());
        continue;
      }
      // Only an equation that holds gives a value. A negated one merely excludes a value, and an
      // inequality leaves a range, so both are skipped.
      if (tlit_negated(l) || a->get_arity() != 2 ||
          (!tm->is_equality(a->get_symbol()) && a->get_symbol() != tm->get_iff_symbol())) {
        continue;
      }
      // The variable may stand on either side, as x = 3 or 3 = x; the first side that fits is
      // used. The value must be free of variables but may be a term such as sin(1).
      for (int side = 0; side < 2; ++side) {
        const Term_* v = a->get_child(side);
        const Term_* val = a->get_child(1 - side);
        if (!closed(val)) continue;
        if (is_var(v)) {
          from.push_back(un.at_time(v, k));
          to.push_back(val);
          break;
        }
        if (tm->is_uninterpreted_function(v->get_symbol()) && closed(v)) {
          // An entry such as f(1) = 2 has no variables, so it is kept without a step and applies
          // to the whole path.
          app_from.push_back(v);
          app_to.push_back(val);
          break;
        }
      }
    }
  }
  const Term_* path = un.at_time(mm->init_formula(), 0);
  // n cubes have n - 1 transitions between them; a trace of one cube is checked with the initial
  // formula and the property alone.
  for (int k = 0; k + 1 < n; ++k) {
    path = tm->make_and(path, un.at_time(mm->trans_formula(), k));
  }
  path = tm->make_and(path, un.at_time(tm->make_not(prop), n - 1));
  const Term_* f = tm->substitute(path, from, to);
  // This has to be a second pass: f(x) on the path only becomes f(1), the form in which the trace
  // gives its value, once x has been replaced.
  if (!app_from.empty()) f = tm->substitute(f, app_from, app_to);
  // A variable for which the trace gives no value leaves the formula undetermined, and the trace
  // does not count as replayed.
  if (!closed(f)) {
    return false;
  }
  na::RationalApproximator ra;
  na::PowerSeriesApproximator ps(ra);
  ps.set_termination_test(mm->termination_test());
  // Tighter enclosures until the formula is settled; an equality between
  // two irrational values of different terms never is.
  for (uint32_t precision = 4; precision <= 40; precision += 6) {
    try {
      // Each precision, from 4 in steps of 6 up to 40, gets a fresh evaluator. The first one that
      // settles the formula decides, whether as true or as false.
      ClosedEvaluator ev(tm, mm, ps, precision);
      const ClosedEvaluator::Truth t = ev.truth(f);
      if (t != ClosedEvaluator::Truth::Open) return t == ClosedEvaluator::Truth::True;
    } catch (const na::PowerSeriesApproximator::error&) {
      return false;
    }
  }
  return false;
}

}  // namespace zolt::ic3
