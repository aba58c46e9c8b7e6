// The top-level propagator: candidate search over the top-level conjunction,
// dependency ordering, substitution and the bookkeeping across calls.

#include "smt/rewriting/toplevelpropagator.h"

#include "smt/rewriting/tpsubstitutions.h"
#include "smt/terms/termstream.h"
#include "smt/terms/termvisitor.h"

#include <algorithm>

namespace zolt {

// ------------------------------------------------------------- the rule base

ToplevelPropagator::subst_check_fun::~subst_check_fun() = default;

bool ToplevelPropagator::subst_check_fun::operator()(ToplevelPropagator*, TermManager*, const Term_*, const Term_**,
                                                     const Term_**) {
  return false;
}

bool ToplevelPropagator::subst_check_fun::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom,
                                                     const Term_** var, const Term_** value, bool* defer) {
  *defer = false;
  return (*this)(p, m, atom, var, value);
}

bool ToplevelPropagator::subst_check_fun::is_expensive() const { return false; }

// ------------------------------------------------------------------ the walks

namespace {

// Whether x occurs in the walked term; records the leaf-id interval of every
// term it finishes, so that later walks can skip subterms whose leaves
// cannot include x.
template <class Range, class RangeMap>
struct OccursCallback {
  const Term_* x;
  bool range_check;
  bool found = false;
  RangeMap* ranges;

  int visit(const Term_* u, bool pre) {
    if (pre) {
      if (range_check) {
        auto it = ranges->find(u);
        if (it != ranges->end() && (x->get_id() < it->second.lo || x->get_id() > it->second.hi)) {
          return 1;
        }
      }
      if (u == x) {
        found = true;
        return 0;
      }
      return 2;
    }
    if (ranges->count(u)) {
      return 2;
    }
    if (u->get_arity() == 0) {
      (*ranges)[u] = Range{u->get_id(), u->get_id()};
      return 2;
    }
    Range r{UINT64_MAX, 0};
    for (const Term_* c : *u) {
      auto it = ranges->find(c);
      if (it == ranges->end()) {
        return 2;
      }
      r.lo = std::min(r.lo, it->second.lo);
      r.hi = std::max(r.hi, it->second.hi);
    }
    (*ranges)[u] = r;
    return 2;
  }
};

// Collects the subterms that pass a predicate, or that lie in a filter set.
struct SeenVarsCallback {
  const ToplevelPropagator* p;
  const hsh::HashSet<const Term_*>* filter;
  hsh::HashSet<const Term_*>* target;

  int visit(const Term_* u, bool pre) {
    if (pre && (filter ? filter->count(u) != 0 : p->as_constant(u))) {
      target->insert(u);
    }
    return 2;
  }
};

struct PartialFunCallback {
  TermManager* mgr;
  bool found = false;

  int visit(const Term_* u, bool pre) {
    if (pre && mgr->get_tag(u->get_symbol()) == SymbolTag::DIVIDE) {
      found = true;
      return 0;
    }
    return 2;
  }
};

// Sets a flag for a scope and puts the old value back on every way out.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag = value; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

// ----------------------------------------------------------- construction

ToplevelPropagator::ToplevelPropagator(TermManager* mgr, RewriteStack* stack, bool partial_values, bool standard_rules,
                                       bool division)
    : mgr_(mgr),
      stack_(stack),
      partial_values_(partial_values),
      own_logger_(new Logger()),
      logger_(own_logger_.get()),
      division_(division) {
  if (standard_rules) {
    try {
      tpsubst::register_standard_substitutions(this);
    } catch (...) {
      for (auto& entry : rules_) {
        for (subst_check_fun* r : entry.second) {
          delete r;
        }
      }
      throw;
    }
  }
}

ToplevelPropagator::~ToplevelPropagator() {
  for (auto& entry : rules_) {
    for (subst_check_fun* r : entry.second) {
      delete r;
    }
  }
}

void ToplevelPropagator::register_substitution(SymbolTag::tag tag, subst_check_fun* rule) {
  std::vector<subst_check_fun*>& list = rules_[tag];
  try {
    list.push_back(rule);
  } catch (...) {
    delete rule;
    throw;
  }
}

void ToplevelPropagator::set_logger(Logger* l) {
  own_logger_.reset();
  logger_ = l;
}

Logger& ToplevelPropagator::log(int level) {
  return (*logger_)("TOPLEVELPROP") << loglevel(level) << "TOPLEVELPROP - ";
}

// --------------------------------------------------------------- queries

bool ToplevelPropagator::as_constant(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  return mgr_->is_constant(s) && !mgr_->is_enum_value(s);
}

void ToplevelPropagator::find_consts(const Term_* t, TermSet& out) {
  SeenVarsCallback cb{this, nullptr, &out};
  TermVisitor<SeenVarsCallback> v(&cb, true, &marks_);
  v.visit(t, true);
}

bool ToplevelPropagator::has_partial_functions(const Term_* t) {
  if (!division_) {
    return false;
  }
  PartialFunCallback cb{mgr_};
  TermVisitor<PartialFunCallback> v(&cb, true, &marks_);
  v.visit(t, true);
  return cb.found;
}

bool ToplevelPropagator::occurs(const Term_* x, const Term_* t, bool look_through) {
  // During a candidate search the rules' own checks are off: cycles are
  // found by the ordering, which also sees cycles through other candidates.
  if (searching_) {
    return false;
  }
  // A term is made after its arguments, so x cannot occur in an older term.
  if (!look_through && t->get_id() < x->get_id()) {
    return false;
  }
  OccursCallback<Range, hsh::HashMap<const Term_*, Range>> cb{x, !look_through && x->get_arity() == 0, false, &ranges_};
  TermVisitor<decltype(cb)> v(&cb, true, &marks_);
  v.visit(t, true);
  return cb.found;
}

const Term_* ToplevelPropagator::get_substitution(const Term_* x) {
  auto it = subst_map_.find(x);
  if (it == subst_map_.end()) {
    return nullptr;
  }
  return perform_substitutions_fixpoint(it->second, subst_map_);
}

const Term_* ToplevelPropagator::get_subst_value(const Term_* x) const { return subst_map_.find(x)->second; }

// ----------------------------------------------------------- substitution

const Term_* ToplevelPropagator::perform_substitutions(const Term_* t, const TermMap& map) {
  if (map.empty()) {
    return t;
  }
  std::vector<const Term_*> stack{t};
  std::vector<const Term_*> args;
  while (!stack.empty()) {
    const Term_* u = stack.back();
    if (memo_.count(u)) {
      stack.pop_back();
      continue;
    }
    auto m = map.find(u);
    if (m != map.end()) {
      memo_[u] = m->second;
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (const Term_* c : *u) {
      if (!memo_.count(c)) {
        stack.push_back(c);
        ready = false;
      }
    }
    if (!ready) {
      continue;
    }
    stack.pop_back();
    poll();
    if (u->get_arity() == 0) {
      memo_[u] = u;
      continue;
    }
    args.clear();
    bool changed = false;
    for (const Term_* c : *u) {
      const Term_* a = memo_.find(c)->second;
      changed = changed || a != c;
      args.push_back(a);
    }
    // Rebuilding through make_term simplifies the new application.
    memo_[u] = changed ? mgr_->make_term(u->get_symbol(), args) : u;
  }
  return memo_.find(t)->second;
}

const Term_* ToplevelPropagator::perform_substitutions_fixpoint(const Term_* t, const TermMap& map) {
  for (;;) {
    memo_.clear();
    const Term_* r = perform_substitutions(t, map);
    if (r == t) {
      return r;
    }
    t = r;
  }
}

const Term_* ToplevelPropagator::equation(const Term_* a, const Term_* b) {
  if (a->get_symbol()->get_output_type() == mgr_->get_bool_type()) {
    return mgr_->make_iff(a, b);
  }
  return mgr_->make_equal(a, b);
}

// ------------------------------------------------------------------ search

bool ToplevelPropagator::is_substitution(const Term_* atom, const Term_** var, const Term_** value, bool* defer) {
  auto it = rules_.find(mgr_->get_tag(atom->get_symbol()));
  if (it == rules_.end()) {
    return false;
  }
  for (subst_check_fun* rule : it->second) {
    if (rule->is_expensive() && !try_expensive_) {
      continue;
    }
    if ((*rule)(this, mgr_, atom, var, value, defer)) {
      return true;
    }
  }
  return false;
}

void ToplevelPropagator::find_candidate_substitutions(const Term_* formula, std::vector<TermPair>& candidates,
                                                      hsh::HashMap<const Term_*, TermSet>& deps) {
  memo_.clear();
  FlagScope searching(searching_, true);
  visited_.clear();
  candidate_vars_.clear();
  work_.clear();
  work_.push_back(formula);
  const Symbol* and_s = mgr_->get_and_symbol();
  while (!work_.empty()) {
    const Term_* t = work_.back();
    work_.pop_back();
    if (!visited_.insert(t).second) {
      continue;
    }
    if (t->get_symbol() == and_s) {
      for (std::size_t i = t->get_arity(); i-- > 0;) {
        work_.push_back(t->get_child(i));
      }
      continue;
    }
    const Term_* var = nullptr;
    const Term_* value = nullptr;
    bool defer = false;
    if (!is_substitution(t, &var, &value, &defer)) {
      continue;
    }
    // The first proposal for a variable wins.
    if (!candidate_vars_.insert(var).second) {
      continue;
    }
    // A value with a partial function (a division by a term that may be
    // 0) cannot stand for the variable in every model: keep the equation.
    if (partial_values_ && !defer) {
      defer = has_partial_functions(value);
    }
    candidates.push_back({var, reinterpret_cast<uintptr_t>(value) | (defer ? 1 : 0)});
    log(2) << "candidate: " << outterm(mgr_, var) << " --> " << outterm(mgr_, value) << endlog;
  }
  for (const TermPair& c : candidates) {
    compute_subst_dependencies(c.var, c.value(), candidate_vars_, deps);
  }
}

void ToplevelPropagator::compute_subst_dependencies(const Term_* var, const Term_* value, const TermSet& candidate_vars,
                                                    hsh::HashMap<const Term_*, TermSet>& deps) {
  TermSet& d = deps[var];
  SeenVarsCallback cb{this, &candidate_vars, &d};
  TermVisitor<SeenVarsCallback> v(&cb, true, &marks_);
  v.visit(value, true);
}

void ToplevelPropagator::prepare_substitution_map(std::vector<TermPair>& candidates,
                                                  hsh::HashMap<const Term_*, TermSet>& deps, TermMap& iteration_map) {
  // Depth-first numbering over the dependencies: a variable is numbered
  // after every candidate variable in its value, so one pass of the map
  // in number order substitutes completely. A dependency found in
  // progress closes a cycle and is erased, which breaks the cycle.
  order_.clear();
  TermSet& erased = visited_;
  erased.clear();
  work_.clear();
  int32_t counter = 1;
  for (std::size_t i = candidates.size(); i-- > 0;) {
    const Term_* start = candidates[i].var;
    if (order_.count(start)) {
      continue;
    }
    work_.push_back(start);
    while (!work_.empty()) {
      const Term_* u = work_.back();
      auto it = order_.find(u);
      if (it != order_.end() && it->second != 0) {
        work_.pop_back();
        continue;
      }
      order_[u] = 0;
      bool pushed = false;
      for (const Term_* w : deps[u]) {
        auto wi = order_.find(w);
        if (wi == order_.end()) {
          work_.push_back(w);
          pushed = true;
        } else if (wi->second == 0 && erased.insert(w).second) {
          log(2) << "erased: " << outterm(mgr_, w) << endlog;
        }
      }
      if (!pushed) {
        work_.pop_back();
        order_[u] = counter++;
      }
    }
  }

  iteration_map.clear();
  iteration_order_.clear();
  std::sort(candidates.begin(), candidates.end(), TopoSort_lt{&order_});
  memo_.clear();
  for (const TermPair& c : candidates) {
    if (erased.count(c.var)) {
      continue;
    }
    const Term_* value = c.value();
    // The memo stays valid across candidates: every candidate variable in
    // this value was mapped (or erased) before.
    if (!deps[c.var].empty()) {
      value = perform_substitutions(value, iteration_map);
    }
    iteration_map[c.var] = value;
    iteration_order_.push_back(c.var);
    log(2) << "subst: " << outterm(mgr_, c.var) << " --> " << outterm(mgr_, value) << endlog;
    if (c.deferred()) {
      deferred_.emplace_back(c.var, value);
    }
  }
}

// ------------------------------------------------------------- propagation

void ToplevelPropagator::clear_call_state() {
  iteration_map_.clear();
  iteration_order_.clear();
  deferred_.clear();
  ranges_.clear();
  work_.clear();
  visited_.clear();
  candidate_vars_.clear();
  order_.clear();
  formula_vars_.clear();
  memo_.clear();
}

const Term_* ToplevelPropagator::operator()(const Term_* formula, int limit) {
  TermManager::TypecheckSwitch no_typecheck(*mgr_, false);
  // Whatever way the call ends, no state of an interrupted iteration (a
  // deferred equation, a half-built map) leaks into the next call.
  struct Cleanup {
    ToplevelPropagator* p;
    ~Cleanup() { p->clear_call_state(); }
  } cleanup{this};

  formula_vars_.clear();
  const Term_* f = perform_substitutions_fixpoint(formula, subst_map_);
  find_consts(f, formula_vars_);
  try_expensive_ = true;

  std::vector<TermPair> candidates;
  hsh::HashMap<const Term_*, TermSet> deps;
  std::vector<const Term_*> keep;
  for (int iter = 0; limit <= 0 || iter < limit; ++iter) {
    log(2) << "iter: " << iter << endlog;
    deps.clear();
    memo_.clear();
    candidates.clear();
    find_candidate_substitutions(f, candidates, deps);
    prepare_substitution_map(candidates, deps, iteration_map_);

    const Term_* nf = perform_substitutions(f, iteration_map_);

    // Deferred variables stay: their equations go back into the formula
    // and they are never eliminated later.
    for (auto it = deferred_.rbegin(); it != deferred_.rend(); ++it) {
      iteration_map_.erase(it->first);
      const Term_* v = perform_substitutions_fixpoint(it->first, iteration_map_);
      nf = mgr_->make_and(nf, equation(v, it->second));
      set_protected(v);
    }
    deferred_.clear();

    // The linear rule is costly and its equations were all seen now.
    try_expensive_ = false;

    for (const Term_* x : iteration_order_) {
      auto it = iteration_map_.find(x);
      if (it == iteration_map_.end()) {
        continue;
      }
      const Term_* value = it->second;
      auto old = subst_map_.find(x);
      if (old != subst_map_.end()) {
        // The first definition stays in force for the formulas that
        // already rely on it; the new one becomes a constraint.
        log(2) << "BAD: " << outterm(mgr_, x) << endlog;
        Logger& l = log(2) << "PREVIOUS SUBST:";
        for (const auto& e : subst_map_) {
          l << '\n' << outshallowterm(mgr_, e.first) << " --> " << outshallowterm(mgr_, e.second);
        }
        l << endlog;
        const Term_* kept = perform_substitutions_fixpoint(old->second, subst_map_);
        nf = mgr_->make_and(nf, equation(kept, value));
        continue;
      }
      if (seen_.count(x)) {
        keep.push_back(x);
      }
      subst_map_[x] = value;
      if (stack_) {
        stack_->push_rewrite(ToplevelpropRewriteStep(this, x));
      }
    }
    iteration_map_.clear();
    iteration_order_.clear();

    if (nf == f) {
      break;
    }
    f = nf;
  }

  // Variables of earlier formulas keep their meaning there: their
  // definitions become constraints of this formula.
  for (const Term_* x : keep) {
    const Term_* value = perform_substitutions_fixpoint(subst_map_.find(x)->second, subst_map_);
    f = mgr_->make_and(f, equation(x, value));
  }

  for (const Term_* v : formula_vars_) {
    if (seen_.insert(v).second) {
      seen_trail_.push_back(v);
    }
  }
  return f;
}

void ToplevelPropagator::push_backtrack_point() { seen_trail_.push_back(nullptr); }

void ToplevelPropagator::pop_backtrack_point() {
  while (!seen_trail_.empty()) {
    const Term_* t = seen_trail_.back();
    seen_trail_.pop_back();
    if (!t) {
      return;
    }
    seen_.erase(t);
  }
}

}  // namespace zolt
