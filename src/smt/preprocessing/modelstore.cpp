// The model store: recording the engine's and the theories' values,
// replaying the rewrite steps, evaluating terms against the congruence
// classes of the model solver, and the model simplifier.

#include "smt/preprocessing/modelstore.h"
#include "smt/terms/termstream.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorymanager.h"
#include "smt/preprocessing/adhoccalculators.h"
#include "smt/terms/polaritychecker.h"
#include "smt/rewriting/freecoder.h"
#include "smt/rewriting/termnormalizer.h"
#include "smt/rewriting/termsimplifications.h"

#include <algorithm>

namespace zolt {

namespace {

// Restores the manager's simplifier and its switch on every way out.
struct SimplifierScope {
  // Members are destroyed in reverse order, so the switch is put back before the previous
  // simplifier.
  SimplifierScope(TermManager& m, TermSimplifier* s) : simp(m, s), on(m, true) {}
  TermManager::SimplifierSwitch simp;
  TermManager::SimplifySwitch on;
};

}  // namespace

// ------------------------------------------------------------ the store

ModelStore::ModelStore(TermManager* mgr, RewriteStack* stack, FreeCoder* coder, DpllSolver* dpll, TheoryManager* tm,
                       PolarityChecker* polarity, TermNormalizer* normalizer)
    : mgr_(mgr),
      coder_(coder),
      stack_(stack),
      dpll_(dpll),
      tm_(tm),
      polarity_(polarity),
      normalizer_(normalizer),
      own_logger_(new Logger()),
      logger_(own_logger_.get()),
      simplifier_(mgr) {}

// The store owns the calculators, the solver and the root selector. The solver goes first because
// it holds a pointer to the selector.
ModelStore::~ModelStore() {
  for (auto& entry : calculators_) {
    delete entry.second;
  }
  delete model_solver_;
  delete root_selector_;
}

// The store drops its own logger and keeps a plain pointer to the new one, so l must outlive the
// store or the next call of set_logger.
void ModelStore::set_logger(Logger* l) {
  own_logger_.reset();
  logger_ = l;
}

Logger& ModelStore::log(int level) { return (*logger_)("MODELSTORE") << loglevel(level) << "MODELSTORE - "; }

bool ModelStore::is_good_model_value(const Term_* t) const { return termsimpl::is_value(mgr_, t, true); }

// The solver must exist: callers run init_aux_structures first, directly or through
// get_normalized.
bool ModelStore::is_new(const Term_* t) const { return model_solver_->get_representative(t) == nullptr; }

void ModelStore::tell(const Term_* t) {
  if (is_new(t)) {
    // A new term can join a class by congruence, so normal forms kept in memo_ may no longer hold.
    memo_stale_ = true;
    model_solver_->tell_atom(t);
  }
}

// Registers t first, and falls back to t itself, so callers need no null check.
const Term_* ModelStore::representative(const Term_* t) {
  tell(t);
  const Term_* r = model_solver_->get_representative(t);
  return r ? r : t;
}

// Structural terms are evaluated from their own arguments or from value_cache_, not through the
// classes of the solver. The range test relies on the order of the tags: a tag placed between TRUE
// and IFF becomes structural as well.
bool ModelStore::is_structural(const Term_* t) const {
  const SymbolTag::tag tag = mgr_->get_tag(t->get_symbol());
  if (tag >= SymbolTag::TRUE && tag <= SymbolTag::IFF) {
    return true;
  }
  return t->get_arity() == 0 && t->get_symbol()->get_output_type() == mgr_->get_bool_type() &&
         mgr_->is_constant(t->get_symbol());
}

void ModelStore::sort_model_order(std::vector<const Term_*>& v) {
  // A stable merge sort: the preference is not guaranteed to be a strict
  // weak order, which the introsort would need to stay in bounds.
  std::stable_sort(v.begin(), v.end(), Model_lt{root_selector_, mgr_});
}

// ------------------------------------------------------------ terminals

void ModelStore::collect_terminals(const Term_* root, int mode, std::vector<const Term_*>& out) {
  // Terminals after their arguments; every subterm visited once.
  hsh::HashSet<const Term_*> seen;
  // A term is pushed once to be expanded and once more, marked done, beneath its arguments; the
  // second visit does the output, which puts arguments first.
  std::vector<std::pair<const Term_*, bool>> stack{{root, false}};
  const Type* B = mgr_->get_bool_type();
  while (!stack.empty()) {
    auto [t, done] = stack.back();
    stack.pop_back();
    if (done) {
      const Symbol* s = t->get_symbol();
      const SymbolTag::tag tag = mgr_->get_tag(s);
      // Terminals are uninterpreted constants and function applications, if-then-else terms except
      // in mode 3, and array reads in mode 2.
      bool terminal = tag == SymbolTag::UNKNOWN && (mgr_->is_constant(s) || mgr_->is_uninterpreted_function(s));
      terminal = terminal || (tag == SymbolTag::ITE && mode != 3);
      // A read in an atom takes its value from the theories too: the
      // array solver may have kept it equal to a read of another array
      // through a lemma the store never sees.
      terminal = terminal || (tag == SymbolTag::ARRAY_READ && mode == 2);
      if (!terminal) {
        continue;
      }
      const bool boolean = s->get_output_type() == B;
      // Mode 1 keeps Boolean terminals and mode 2 the others; modes 0 and 3 keep both kinds.
      if ((mode == 1 && !boolean) || (mode == 2 && boolean)) {
        continue;
      }
      out.push_back(t);
      continue;
    }
    if (!seen.insert(t).second) {
      continue;
    }
    stack.push_back({t, true});
    // Pushing the arguments backwards makes the stack yield them from left to right.
    for (std::size_t i = t->get_arity(); i-- > 0;) {
      stack.push_back({t->get_child(i), false});
    }
  }
}

// Collects the terminals of the formulas, the terminals of the theory atoms, and the engine
// variables that stand for atoms. Without a theory manager just the last list is filled.
void ModelStore::find_terminals() {
  formula_terminals_.clear();
  atom_terminals_.clear();
  atom_vars_.clear();
  hsh::HashSet<const Term_*> seen;
  auto add_unique = [&seen](std::vector<const Term_*>& from, std::vector<const Term_*>& to) {
    for (const Term_* t : from) {
      if (seen.insert(t).second) {
        to.push_back(t);
      }
    }
  };
  std::vector<const Term_*> scratch;
  if (tm_) {
    for (const Term_* f : formulas_) {
      scratch.clear();
      collect_terminals(f, 3, scratch);
      add_unique(scratch, formula_terminals_);
    }
  }
  // The set is emptied so that a terminal of a formula can also be listed among the atoms'
  // terminals; each list by itself stays free of duplicates.
  seen.clear();
  if (!dpll_) {
    return;
  }
  const Type* B = mgr_->get_bool_type();
  for (int v = 0; v < dpll_->next_var(); ++v) {
    const Term_* atom = dpll_->term_of_var(v);
    if (!atom || !dpll_->is_problem_var(v)) {
      continue;
    }
    const Symbol* s = atom->get_symbol();
    // The truth of these connectives follows from their arguments, so recording the atoms below
    // them is enough.
    if (s->get_output_type() != B || s == mgr_->get_and_symbol() || s == mgr_->get_or_symbol() ||
        s == mgr_->get_not_symbol() || s == mgr_->get_iff_symbol() || s == mgr_->get_true_symbol() ||
        s == mgr_->get_false_symbol()) {
      continue;
    }
    atom_vars_.push_back(v);
    if (tm_) {
      scratch.clear();
      collect_terminals(atom, 2, scratch);
      add_unique(scratch, atom_terminals_);
    }
  }
}

// ------------------------------------------------------------ computing

void ModelStore::compute() {
  // Mode 1 means that values are recorded but the model is not completed; compute_full moves to
  // mode 2. This method just copies what the engine, the theories and the rewrite stack hold, and
  // leaves the solver work to the first request for a value.
  mode_ = 1;
  value_cache_.clear();
  assignments_.clear();
  array_shapes_.clear();
  shaped_.clear();
  rewrites_.clear();
  iter_terms_.clear();
  find_terminals();
  const Term_* T = mgr_->get_true_term();
  const Term_* F = mgr_->get_false_term();
  for (int v : atom_vars_) {
    const lbool val = dpll_->get_model_value(v);
    // The engine left this atom undecided, so there is no value to record.
    if (val & 2) {
      continue;
    }
    const Term_* atom = dpll_->term_of_var(v);
    const bool truth = val == l_True;
    const Term_* tv = truth ? T : F;
    const bool constant = mgr_->is_constant(atom->get_symbol());
    // Without theories the engine's value is final for all these atoms. With theories only Boolean
    // constants are cached here; other atoms become assertions and are evaluated against the
    // classes.
    if (!tm_ || constant) {
      value_cache_[atom] = tv;
    }
    if (logger_->get_verbosity() >= 4) {
      log(4) << "DPLL MODEL: " << atom->to_shallow_str() << " " << outtermtext(tv) << endlog;
    }
    if (!tm_) {
      continue;
    }
    if (!constant && polarity_) {
      // An atom seen with one polarity only needs no promise when the
      // engine gave it the other value: the formula holds either way.
      const Polarity p = (*polarity_)(atom);
      if ((p == POLARITY_POSITIVE && !truth) || (p == POLARITY_NEGATIVE && truth)) {
        continue;
      }
    }
    // A null value marks an atom with its truth in the flag; the entries made below for terminals
    // carry a term there instead. compute_full tells the two kinds apart by this.
    assignments_.push_back({atom, nullptr, truth});
  }
  if (tm_) {
    for (const Term_* t : atom_terminals_) {
      const Term_* val = tm_->get_model_value(t);
      if (!val) {
        // A terminal without a theory value is paired with itself, which compute_full reads as a
        // request merely to register it.
        val = t;
      }
      assignments_.push_back({t, val, true});
      if (mgr_->is_constant(t->get_symbol()) && is_good_model_value(val)) {
        value_cache_[t] = val;
      }
      // An array whose value still has open parts is remembered with that value as its shape.
      // Membership in shaped_ stops assign_free_constants from giving the array a default before
      // the shape can be evaluated.
      if (val != t && array_depth(t->get_symbol()->get_output_type()) > 0 && !is_good_model_value(val)) {
        array_shapes_.push_back({t, val, true});
        shaped_.insert(t);
      }
    }
  }
  if (stack_) {
    // The steps are stored in stack order and taken from the back later, so the latest rewrite is
    // undone first.
    for (auto it = stack_->begin(); it != stack_->end(); ++it) {
      RewriteStep* step = *it;
      if (step->is_active()) {
        rewrites_.push_back({step->src(), step->dst(), step->is_adhoc()});
      }
    }
  }
}

void ModelStore::init_aux_structures() {
  if (!model_solver_) {
    // The selector needs the solver and the solver needs the selector, so the solver is built
    // first and linked afterwards.
    model_solver_ = new euf::Solver(mgr_);
    // The store asserts every consequence it needs itself.
    model_solver_->deduction_level = 0;
    root_selector_ = new ModelRootSelector(mgr_, model_solver_);
    model_solver_->root_selector = root_selector_;
  }
  // The emptiness test matters because registering a tag a second time throws.
  if (tm_ && calculators_.empty()) {
    register_ad_hoc_rules();
  }
}

// Completes the model in four stages: assert the recorded values, replay the rewrites backwards,
// settle the definitions that had to wait, and give each remaining class a value, with arrays
// after the elements they hold. An inconsistency at any stage ends in an exception.
void ModelStore::compute_full() {
  SimplifierScope scope(*mgr_, &simplifier_);
  // Set before any work, so that a request for a value made while this runs does not start it
  // again.
  mode_ = 2;
  init_aux_structures();
  const Term_* T = mgr_->get_true_term();
  const Term_* F = mgr_->get_false_term();
  const bool chatty = logger_->get_verbosity() >= 4;

  for (const ModelData& r : assignments_) {
    if (!r.value) {
      add_model_constraint(r.term, r.flag);
    } else if (r.value == r.term) {
      // Registering an unassigned terminal puts it into a class, which gets its value in the last
      // stage if nothing fixes it before.
      if (is_new(r.term)) {
        if (chatty) {
          log(4) << "Unassigned: " << outtermtext(r.term) << endlog;
        }
        model_solver_->tell_atom(r.term);
      }
    } else {
      const Term_* e = make_interface_equality(mgr_, r.term, r.value);
      if (chatty) {
        log(4) << "THEORY MODEL: " << outtermtext(e) << endlog;
      }
      add_model_constraint(e, r.flag);
    }
  }
  assignments_.clear();

  std::vector<const Term_*> reps;
  model_solver_->get_all_representatives(&reps);
  sort_model_order(reps);
  // Evaluating a class root asserts its equality with the result, so the values recorded above
  // spread through the classes before the replay asks for them.
  for (const Term_* r : reps) {
    get_normalized(r, false);
  }

  // One counter runs through the later stages, so fresh values keep moving on instead of starting
  // again at 0.
  int counter = 0;
  std::vector<ModelData> settle_later;
  std::vector<ModelData> after_arrays;
  hsh::HashSet<const Term_*> deferred;
  while (!rewrites_.empty()) {
    const ModelData r = rewrites_.back();
    rewrites_.pop_back();
    const Term_* src = r.term;
    const Term_* dst = r.value;
    if (r.flag) {
      // In an ad hoc step the value flows from src to dst: src is settled first, and the
      // calculator for the top symbol of dst then has to choose inputs that give dst that value.
      // If dst already evaluates to n, there is nothing to choose.
      const Term_* n = get_normalized(src, false);
      if (!is_good_model_value(n)) {
        int c = 0;
        assign_free_constants(src, &c);
        n = get_normalized(src, false);
      }
      if (n != get_normalized(dst, false)) {
        const SymbolTag::tag tag = mgr_->get_tag(dst->get_symbol());
        auto it = calculators_.find(static_cast<int>(tag));
        if (it == calculators_.end()) {
          // Nothing can give the inputs of such a term values
          // (array reads and writes, for instance).
          throw error(std::string("No ad hoc calculation for ").append(SymbolTag::to_str(tag)));
        }
        (*it->second)(dst, n);
      }
      continue;
    }
    if (chatty) {
      log(4) << "Working reversing top: " << outtermtext(src) << " <== " << outtermtext(dst) << endlog;
    }
    const Term_* v = get_normalized(dst, false);
    // A later elimination may define a variable through constants the
    // free coder found unconstrained, which older ad hoc steps still have
    // to choose: giving those constants their defaults now would leave
    // the calculators nothing to choose. Such definitions are settled
    // after the replay, when the calculators have chosen.
    const bool keep_free = !is_good_model_value(v) && mentions_unconstrained(v);
    // A definition through arrays (a read of a store, say), or through a
    // term so defined, has its value once the arrays have theirs: a
    // default now could contradict them.
    if (!keep_free && !is_good_model_value(v) && (mentions_array(v) || mentions_any(v, deferred)) &&
        (src->get_symbol()->get_output_type() != mgr_->get_bool_type() || mgr_->is_constant(src->get_symbol()))) {
      after_arrays.push_back({src, dst, false});
      // Remembering src makes later definitions that mention it wait too; otherwise they would
      // give it a default before its own definition is settled.
      deferred.insert(src);
      continue;
    }
    // Terms of other sorts are defined by an equality in the solver. Boolean constants go to
    // value_cache_ instead, which is where get_normalized looks them up.
    if (src->get_symbol()->get_output_type() != mgr_->get_bool_type()) {
      if (keep_free) {
        settle_later.push_back({src, dst, false});
        continue;
      }
      // An array takes the value of its definition's class later, when
      // the array values are made from their reads.
      if (!is_good_model_value(v) && array_depth(src->get_symbol()->get_output_type()) == 0) {
        v = assign_free_constants(v, &counter);
      }
      const Term_* e = make_interface_equality(mgr_, src, v);
      if (chatty) {
        log(4) << "REWRITE: " << outtermtext(e) << endlog;
      }
      add_model_constraint(e, true);
    } else if (mgr_->is_constant(src->get_symbol())) {
      if (keep_free) {
        settle_later.push_back({src, dst, false});
      } else {
        value_cache_[src] = is_good_model_value(v) ? v : assign_free_constants(v, &counter);
      }
    } else {
      if (chatty) {
        log(4) << "REWRITE: " << outtermtext(src) << " --> " << outtermtext(v) << endlog;
      }
      // A Boolean term that is no constant is asserted when its definition evaluates to true or
      // false; otherwise it is just registered and stays open.
      tell(src);
      if (v == T) {
        add_model_constraint(src, true);
      } else if (v == F) {
        add_model_constraint(src, false);
      }
    }
  }
  // The calculators have finished by now, so what is still free can take default values.
  for (const ModelData& r : settle_later) {
    settle_definition(r.term, r.value, counter);
  }

  if (!model_solver_->check()) {
    throw error();
  }

  std::vector<const Term_*> terminals = formula_terminals_;
  sort_model_order(terminals);
  for (const Term_* t : terminals) {
    const Term_* n = get_normalized(t, false);
    const bool bool_const =
        t->get_symbol()->get_output_type() == mgr_->get_bool_type() && mgr_->is_constant(t->get_symbol());
    // A Boolean constant gets its value through the cache. Any other terminal needs a class,
    // because the passes below hand out values by class.
    if (bool_const) {
      if (!value_cache_.count(t) && !is_good_model_value(n)) {
        value_cache_[t] = assign_free_constants(n, &counter);
      }
    } else {
      tell(t);
    }
  }

  // Arrays come last, inner sorts first. The array solver's value of an
  // array is a write chain over the terms of its reads (a read of the very
  // array among them, without theory combination): once those terms have
  // values, the chain evaluates to the array's value. A fresh constant
  // array given first would ignore what the reads hold. So the classes
  // that depend on no array, and the parts of the chains, come first; then
  // the arrays; then the definitions through arrays and every class left.
  // A part comes first even when a definition through arrays gives it: that
  // definition may read the very chain it is part of (e := a[i] while a's
  // chain holds e at i), and waiting for it would leave the chain, and so
  // the array, without a value. The theories' model makes the two agree.
  hsh::HashSet<const Term_*> parts;
  for (const ModelData& a : array_shapes_) {
    // For write(write(const(0), i, a), j, b) this gathers the classes of j, b, i, a and 0. Parts
    // that are arrays themselves are left out, since their own depth handles them.
    for (const Term_* w = a.value; mgr_->is_array_write(w->get_symbol()) || mgr_->is_array_const(w->get_symbol());
         w = w->get_child(0)) {
      for (const Term_* p : *w) {
        if (array_depth(p->get_symbol()->get_output_type()) == 0) {
          parts.insert(representative(p));
        }
      }
      // The argument of a constant array is its element, not a further array, so the walk must
      // stop before stepping to it.
      if (mgr_->is_array_const(w->get_symbol())) {
        break;
      }
    }
  }
  // Gives a fresh value to each class of one array depth that does not evaluate to a value. The
  // early pass leaves out classes defined through arrays and scalar classes that mention one,
  // unless they are parts of a chain; the later pass takes what is left.
  const auto give_values = [&](int depth, bool early) {
    hsh::HashSet<const Term_*> defined;
    if (early) {
      for (const ModelData& r : after_arrays) {
        // Looked up anew in each pass, because assertions made in between may have changed the
        // representatives.
        defined.insert(representative(r.term));
      }
    }
    model_solver_->get_all_representatives(&reps);
    sort_model_order(reps);
    for (const Term_* r : reps) {
      if (array_depth(r->get_symbol()->get_output_type()) != depth) {
        continue;
      }
      if (early && !parts.count(r) && (defined.count(r) || (depth == 0 && mentions_array(r)))) {
        continue;
      }
      const Term_* ev = get_normalized(r, false);
      if (!is_good_model_value(ev)) {
        counter = set_abstract_model_value(ev, counter, true);
      }
    }
  };
  int deepest = 0;
  model_solver_->get_all_representatives(&reps);
  for (const Term_* r : reps) {
    deepest = std::max(deepest, array_depth(r->get_symbol()->get_output_type()));
  }
  // Depth 0 comes first because arrays of depth 1 hold those values, and so on outwards. Within a
  // depth the chains go before the fresh values, so an array whose chain evaluates keeps what its
  // reads hold.
  for (int depth = 0; depth <= deepest; ++depth) {
    for (const ModelData& a : array_shapes_) {
      if (array_depth(a.term->get_symbol()->get_output_type()) != depth) {
        continue;
      }
      const Term_* v = normalized_shape(a.value);
      // A chain with an open part is not asserted; its array then receives a fresh constant array
      // from give_values.
      if (is_good_model_value(v)) {
        add_model_constraint(make_interface_equality(mgr_, a.term, v), true);
      }
    }
    give_values(depth, true);
  }
  // The list keeps the order of the replay, so a deferred definition is settled before those that
  // mention its term.
  for (const ModelData& r : after_arrays) {
    settle_definition(r.term, r.value, counter);
  }
  for (int depth = 0; depth <= deepest; ++depth) {
    give_values(depth, false);
  }
}

bool ModelStore::mentions_any(const Term_* t, const hsh::HashSet<const Term_*>& terms) const {
  // Spares the walk through t in the usual case where nothing was deferred.
  if (terms.empty()) {
    return false;
  }
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    // Terms share subterms, so without this test the walk could revisit the same ones
    // exponentially often.
    if (!seen.insert(u).second) {
      continue;
    }
    if (terms.count(u)) {
      return true;
    }
    todo.insert(todo.end(), u->begin(), u->end());
  }
  return false;
}

bool ModelStore::mentions_array(const Term_* t) const {
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    if (array_depth(u->get_symbol()->get_output_type()) > 0) {
      return true;
    }
    todo.insert(todo.end(), u->begin(), u->end());
  }
  return false;
}

// Follows the chain by its own structure and evaluates just its parts. Evaluating the chain as a
// whole would start at its class root, which may be the very array the chain describes. The result
// is a value only if the innermost base and all the parts are.
const Term_* ModelStore::normalized_shape(const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (mgr_->is_array_write(s)) {
    const Term_* base = normalized_shape(t->get_child(0));
    return mgr_->make_array_write(base, get_normalized(t->get_child(1), false), get_normalized(t->get_child(2), false));
  }
  if (mgr_->is_array_const(s)) {
    return mgr_->make_array_const(s->get_output_type(), get_normalized(t->get_child(0), false));
  }
  return get_normalized(t, false);
}

// Counts nesting through the element sort: Int has depth 0, an array of Int 1, an array of such
// arrays 2. Index sorts do not count.
int ModelStore::array_depth(const Type* t) const {
  int depth = 0;
  while (t->get_num_components() == 3 && t->get_component(0) == mgr_->get_array_marker_type()) {
    ++depth;
    t = t->get_component(2);
  }
  return depth;
}

// True if a leaf of t is a constant the free coder still tracks as unconstrained; without a coder
// there are none.
bool ModelStore::mentions_unconstrained(const Term_* t) {
  if (!coder_) {
    return false;
  }
  std::vector<const Term_*> leaves;
  collect_terminals(t, 0, leaves);
  for (const Term_* u : leaves) {
    if (coder_->is_proxy_for_unconstrained_term(u)) {
      return true;
    }
  }
  return false;
}

// The same treatment compute_full gives a definition during the replay, but run when nothing is
// left to wait for: open constants of dst now get values, and src takes the result.
void ModelStore::settle_definition(const Term_* src, const Term_* dst, int& counter) {
  const Term_* v = get_normalized(dst, false);
  if (src->get_symbol()->get_output_type() != mgr_->get_bool_type()) {
    if (!is_good_model_value(v)) {
      v = assign_free_constants(v, &counter);
    }
    add_model_constraint(make_interface_equality(mgr_, src, v), true);
    return;
  }
  auto known = value_cache_.find(src);
  if (known == value_cache_.end()) {
    value_cache_[src] = is_good_model_value(v) ? v : assign_free_constants(v, &counter);
    return;
  }
  // A calculator chose src: its definition must agree.
  const Term_* want = known->second;
  if (!is_good_model_value(v)) {
    const Term_* d = dst;
    bool negated = false;
    // The negations are peeled off so that the constant below can be chosen to fit. If src is true
    // and dst is not p, negated is true, truth becomes true != true, that is false, and p is set
    // to false.
    while (d->get_symbol() == mgr_->get_not_symbol()) {
      d = d->get_child(0);
      negated = !negated;
    }
    if (mgr_->is_constant(d->get_symbol()) && !value_cache_.count(d)) {
      const bool truth = (want == mgr_->get_true_term()) != negated;
      value_cache_[d] = truth ? mgr_->get_true_term() : mgr_->get_false_term();
    } else {
      assign_free_constants(v, &counter);
    }
    v = get_normalized(dst, false);
  }
  // Reached with unequal terms when the chosen value of src cannot be matched by its definition.
  if (v != want) {
    throw error();
  }
}

void ModelStore::check_compute_full() {
  // The check runs once, right after the model is completed: the
  // evaluations it makes ask for values themselves.
  if (mode_ == 1) {
    compute_full();
    if (!debug_check()) {
      throw error();
    }
  }
}

// ------------------------------------------------------------ evaluating

const Term_* ModelStore::get_normalized(const Term_* t, bool normalize) {
  if (!model_solver_) {
    init_aux_structures();
  }
  // Wraps the simplifier now in place and hands on to it what it does not fold itself. It is
  // declared before the switch, so it still exists when the switch puts the old one back.
  ModelTermSimplifier msimp(mgr_, tm_ ? tm_->get_config() : nullptr, mgr_->get_simplifier());
  TermManager::SimplifierSwitch install(*mgr_, &msimp);
  // Normal forms survive from one call to the next only while keep_memo_ is set and no term or
  // constraint has been added since. After a normalizing call they are marked stale again.
  if (!keep_memo_ || memo_stale_ || normalize) {
    memo_.clear();
    memo_stale_ = !keep_memo_ || normalize;
  }
  // The work list, the set of open terms and the memo are members, so nothing called from the loop
  // below may enter get_normalized again: it would clear them under the running evaluation.
  work_.clear();
  in_progress_.clear();
  if (normalize && normalizer_) {
    RewriteStack::Pause pause(stack_);
    t = (*normalizer_)(t);
  }
  const Term_* T = mgr_->get_true_term();
  const Term_* F = mgr_->get_false_term();
  memo_[T] = T;
  memo_[F] = F;
  const bool chatty = logger_->get_verbosity() >= 4;
  if (chatty) {
    log(4) << "get normalized: " << t->get_id() << endlog;
  }
  // A structural term is evaluated as written; any other starts at its class root, which is the
  // value itself if the class has one.
  const Term_* root = is_structural(t) ? t : representative(t);
  const Type* B = mgr_->get_bool_type();
  std::vector<const Term_*> args;
  work_.push_back(root);
  while (!work_.empty()) {
    const Term_* u = work_.back();
    if (memo_.count(u)) {
      work_.pop_back();
      continue;
    }
    in_progress_.insert(u);
    args.clear();
    bool pushed = false;
    for (std::size_t i = 0, n = u->get_arity(); i < n; ++i) {
      const Term_* a = u->get_child(i);
      if (!is_structural(a)) {
        const Term_* r = representative(a);
        // A root can contain its own class. If a and f(a) are equal and f(a) is the root,
        // evaluating f(a) leads from a back to f(a); as that is in progress, a itself is evaluated
        // and the loop ends.
        if (!in_progress_.count(r)) {
          a = r;
        }
      }
      auto it = memo_.find(a);
      if (it != memo_.end()) {
        args.push_back(it->second);
      } else {
        work_.push_back(a);
        pushed = true;
      }
    }
    // Open arguments lie above u on the stack. u is visited again once they have normal forms, and
    // args is then filled from the memo.
    if (pushed) {
      continue;
    }
    if (chatty) {
      log(4) << "normalizing: " << u->get_id() << endlog;
    }
    work_.pop_back();
    in_progress_.erase(u);
    const Term_* res;
    const Symbol* s = u->get_symbol();
    if (u->get_arity() == 0) {
      res = u;
      // Boolean constants have their values in the cache. Other leaves stand for themselves here
      // and pick up a value from their class below.
      if (s->get_output_type() == B && mgr_->is_constant(s)) {
        auto c = value_cache_.find(u);
        if (c != value_cache_.end()) {
          res = c->second;
        }
      }
    } else {
      // Rebuilding over evaluated arguments is where folding happens, through the simplifier
      // installed above.
      res = mgr_->make_term(s, args);
    }
    if (!is_structural(res)) {
      res = representative(res);
    }
    // The result is asserted as an equality, so congruence can use it for other terms. This marks
    // the memo stale, but the mark is read on entry, so the memo stays in use for the rest of this
    // call.
    if (res != u && res->get_symbol()->get_output_type() != B) {
      add_model_constraint(make_interface_equality(mgr_, u, res), true);
    }
    memo_[u] = res;
  }
  return memo_[root];
}

// The first request completes and checks the model; later ones find t in the cache or evaluate it
// against the finished classes. Storing the answer makes repeated requests agree.
const Term_* ModelStore::get_value(const Term_* t) {
  auto hit = value_cache_.find(t);
  if (hit != value_cache_.end()) {
    return hit->second;
  }
  if (!tm_) {
    // Without theories only the atoms cached by compute have values, so any other term is its own
    // answer.
    return t;
  }
  // Completing the model evaluates too, so the store's simplifier is in
  // place from the start.
  SimplifierScope scope(*mgr_, &simplifier_);
  check_compute_full();
  // The caller's term need not be in the form the classes were built with, hence the
  // normalization.
  const Term_* v = get_normalized(t, true);
  if (!is_good_model_value(v)) {
    // Null asks for shared defaults instead of fresh values: the model is complete and nothing
    // needs keeping apart.
    v = assign_free_constants(v, nullptr);
    if (!is_good_model_value(v)) {
      // The last resort is the one constant kept for the sort. It is asserted equal to v, which
      // throws if the classes do not allow it.
      const Term_* a = get_abstract_model_value(v);
      const Term_* e = make_interface_equality(mgr_, a, v);
      if (e != mgr_->get_true_term()) {
        add_model_constraint(e, true);
      }
      v = a;
    }
  }
  value_cache_[t] = v;
  return v;
}

// Asserts a literal with the given truth and checks at once, so a contradiction shows up at the
// assertion that causes it. On failure the conflict is logged and an exception thrown.
void ModelStore::add_model_constraint(const Term_* literal, bool value) {
  if (!model_solver_) {
    init_aux_structures();
  }
  memo_stale_ = true;
  // Each negation removed flips the value: asserting not not p as true gives p true.
  while (literal->get_symbol() == mgr_->get_not_symbol()) {
    literal = literal->get_child(0);
    value = !value;
  }
  const Term_* T = mgr_->get_true_term();
  const Term_* F = mgr_->get_false_term();
  bool ok;
  // A truth constant needs no solver; it fails exactly when it differs from the value asked for.
  if (literal == T || literal == F) {
    ok = (literal == T) == value;
  } else if (literal->get_symbol() == mgr_->get_iff_symbol()) {
    // An equivalence is the equality of its two sides.
    tell(literal->get_child(0));
    tell(literal->get_child(1));
    model_solver_->push_constraint(literal->get_child(0), literal->get_child(1), value);
    ok = model_solver_->check();
  } else {
    tell(literal);
    model_solver_->push_constraint(literal, value);
    ok = model_solver_->check();
  }
  if (ok) {
    return;
  }
  std::vector<const Term_*> lits;
  bool negate_first = false;
  // The solver has no conflict to explain when a truth constant failed, so the literal is reported
  // itself: true asserted as false is logged as (not true).
  if (literal != T && literal != F) {
    model_solver_->get_conflict(lits, negate_first);
  } else {
    lits.push_back(literal);
    negate_first = !value;
  }
  // The conflict goes to the log, never to the standard output, which
  // belongs to the program's results.
  for (std::size_t i = 0; i < lits.size(); ++i) {
    const std::string text = lits[i]->to_str();
    if (i == 0 && negate_first) {
      log(1) << "(not " << text << ")" << endlog;
    } else {
      log(1) << text << endlog;
    }
  }
  throw error();
}

// Tries the equality of a and b and takes it back. The simplifier may settle the question before
// the solver is asked.
bool ModelStore::unmergeable_terms(const Term_* a, const Term_* b) {
  const Term_* e = make_interface_equality(mgr_, a, b);
  if (e == mgr_->get_true_term()) {
    return false;
  }
  if (e == mgr_->get_false_term()) {
    return true;
  }
  // The checkpoint is paired with the backtrack below, so the trial merge does not stay in the
  // model. The constraint is pushed directly because add_model_constraint would throw on the
  // failure this method is meant to report.
  model_solver_->push_checkpoint();
  bool failed;
  if (e->get_symbol() == mgr_->get_iff_symbol()) {
    tell(e->get_child(0));
    tell(e->get_child(1));
    model_solver_->push_constraint(e->get_child(0), e->get_child(1), true);
  } else {
    tell(e);
    model_solver_->push_constraint(e, true);
  }
  failed = !model_solver_->check();
  model_solver_->backtrack(1);
  return failed;
}

bool ModelStore::debug_check() {
  SimplifierScope scope(*mgr_, &simplifier_);
  if (mode_ == 1) {
    compute_full();
  }
  const Term_* T = mgr_->get_true_term();
  // While the formulas are checked, normal forms are shared between the conjuncts. The stale mark
  // on entry and exit keeps results from crossing the borders of the check, also when it returns
  // early or throws.
  struct KeepMemo {
    ModelStore& store;
    explicit KeepMemo(ModelStore& s) : store(s) {
      store.keep_memo_ = true;
      store.memo_stale_ = true;
    }
    ~KeepMemo() {
      store.keep_memo_ = false;
      store.memo_stale_ = true;
    }
  } keep(*this);
  for (const Term_* f : formulas_) {
    const Term_* g = f;
    if (normalizer_) {
      RewriteStack::Pause pause(stack_);
      g = (*normalizer_)(f);
    }
    // Conjunctions are taken apart so that the log names the conjunct that fails and not the whole
    // formula.
    std::vector<const Term_*> todo{g};
    while (!todo.empty()) {
      const Term_* c = todo.back();
      todo.pop_back();
      if (c->get_symbol() == mgr_->get_and_symbol()) {
        for (std::size_t i = 0; i < c->get_arity(); ++i) {
          todo.push_back(c->get_child(i));
        }
        continue;
      }
      // Anything but true counts as failure, an unevaluated term as well as false.
      if (get_normalized(c, false) != T) {
        log(2) << "Not satsfied: " << outtermtext(c) << endlog;
        return false;
      }
    }
  }
  return true;
}

// ------------------------------------------------------------ iteration

void ModelStore::init_iter_terminals() {
  // The list is built once per model; compute empties it for the next one.
  if (!iter_terms_.empty()) {
    return;
  }
  std::vector<const Term_*> out;
  std::vector<const Term_*> args;
  for (const Term_* t : formula_terminals_) {
    if (t->get_arity() == 0) {
      out.push_back(t);
      continue;
    }
    args.clear();
    for (const Term_* a : *t) {
      // Arguments are replaced by their values, so with a and b both 1 the terms f(a) and f(b)
      // both become f(1) and are listed once.
      args.push_back(get_value(a));
    }
    out.push_back(mgr_->make_term(t->get_symbol(), args));
  }
  // Grouping by symbol keeps the entries of one function together, and the term id brings equal
  // terms next to each other, which unique needs in order to drop duplicates.
  std::stable_sort(out.begin(), out.end(), [](const Term_* a, const Term_* b) {
    if (a->get_symbol()->get_id() != b->get_symbol()->get_id()) {
      return a->get_symbol()->get_id() < b->get_symbol()->get_id();
    }
    return a->get_id() < b->get_id();
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  iter_terms_ = out;
}

ModelStore::ModelIterator ModelStore::begin() {
  init_iter_terminals();
  return ModelIterator(this, 0);
}

ModelStore::ModelIterator ModelStore::end() {
  init_iter_terminals();
  return ModelIterator(this, iter_terms_.size());
}

const std::pair<const Term_*, const Term_*>& ModelStore::ModelIterator::operator*() {
  const Term_* t = store_->iter_terms_[pos_];
  // The value is computed on access. The pair lives in the iterator, so the returned reference
  // holds the new entry after the next dereference.
  cur_ = {t, store_->get_value(t)};
  return cur_;
}

// ------------------------------------------------------------ calculators

void ModelStore::register_ad_hoc_rule(SymbolTag::tag tag, adhoccalculator::AdHocCalculator* calc) {
  // The store takes ownership of calc even when it refuses it, so callers must not delete it
  // themselves.
  if (calculators_.count(static_cast<int>(tag))) {
    delete calc;
    throw Exception(
        std::string("AdHoc calculations for ").append(SymbolTag::to_str(tag)).append(" already registered"));
  }
  calculators_[static_cast<int>(tag)] = calc;
}

void ModelStore::register_ad_hoc_rules() {
  using namespace adhoccalculator;
  // compute_full looks calculators up by the top symbol of a step's target. A new kind of ad hoc
  // rewrite needs an entry here, or replaying it throws as soon as the two values differ.
  register_ad_hoc_rule(SymbolTag::AND, new AndAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::OR, new OrAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::NOT, new NotAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::IFF, new IffAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::ITE, new IteAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::EQ, new EqAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_CONCAT, new BVConcatAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_EXTRACT, new BVSelectAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_NOT, new BVNotAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_AND, new BVAndAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_OR, new BVOrAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_XOR, new BVXorAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_ULT, new BVUltAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_SLT, new BVSltAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_ULE, new BVUleAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_SLE, new BVSleAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_COMP, new BVCompAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_NEG, new BVNegAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_ADD, new BVAddAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_SUB, new BVSubAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_MUL, new BVMulAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_UDIV, new BVUdivAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_SDIV, new BVSdivAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_UREM, new BVUremAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_SREM, new BVSremAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_LSHL, new BVLslAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_LSHR, new BVLsrAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_ASHR, new BVAsrAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_ROL, new BVRolAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_ROR, new BVRorAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_ZEXT, new BVZextAdHocCalculator(mgr_, this, coder_));
  register_ad_hoc_rule(SymbolTag::BV_SEXT, new BVSextAdHocCalculator(mgr_, this, coder_));
}

// ------------------------------------------------------------ the model simplifier

const Term_* ModelTermSimplifier::pass_on(const Symbol* s, const std::vector<const Term_*>& args) {
  // With no previous simplifier the result is null: there is nothing to offer for this term.
  return previous_ ? (*previous_)(s, args) : nullptr;
}

// Folds the cases that need the model's conventions, mostly operations the configuration gives a
// fixed meaning. Leaving the switch by break passes the term on to the previous simplifier.
const Term_* ModelTermSimplifier::operator()(const Symbol* s, const std::vector<const Term_*>& args) {
  const SymbolTag::tag tag = mgr_->get_tag(s);
  QNumber q;
  switch (tag) {
    case SymbolTag::DIVIDE:
      // In this mode the quotient by zero is zero, and the divisor already is that term: 5 / 0
      // gives 0.
      if (config_ && config_->na.div_by_zero_mode == 0 && mgr_->is_number(args[1]->get_symbol(), &q) && q.is_zero()) {
        return args[1];
      }
      break;
    case SymbolTag::EQ:
      // Two abstract constants are the same value exactly when they are
      // the same term; the mark on the symbol, not its name, says so.
      if (args.size() == 2 && args[0]->get_arity() == 0 && args[1]->get_arity() == 0 &&
          mgr_->is_abstract_constant(args[0]->get_symbol()) && mgr_->is_abstract_constant(args[1]->get_symbol())) {
        return args[0] == args[1] ? mgr_->get_true_term() : mgr_->get_false_term();
      }
      break;
    case SymbolTag::ARRAY_READ: {
      // A read of an array value at a value, abstract constants included
      // (the term simplifier folds over numerals only): the element of the
      // outermost write to an index equal to it, else the default.
      if (args.size() != 2 || !termsimpl::is_value(mgr_, args[0], true) || !termsimpl::is_value(mgr_, args[1], true)) {
        break;
      }
      const Term_* i = args[1];
      const bool boolean = i->get_symbol()->get_output_type() == mgr_->get_bool_type();
      // Reading index 1 of write(write(const(0), 1, a), 2, b): the outer index 2 does not match,
      // the inner one does, and the result is a. Index 3 would reach the constant array and give
      // 0.
      for (const Term_* b = args[0];; b = b->get_child(0)) {
        if (mgr_->is_array_const(b->get_symbol())) {
          return b->get_child(0);
        }
        // Equality between Boolean terms is built as an equivalence.
        const Term_* e = boolean ? mgr_->make_iff(b->get_child(1), i) : mgr_->make_equal(b->get_child(1), i);
        if (e == mgr_->get_true_term()) {
          return b->get_child(2);
        }
        // If the equality stays open, this write might be the one that is read, so looking further
        // inside would be wrong. The walk stops and the read is passed on.
        if (e != mgr_->get_false_term()) {
          break;
        }
      }
      break;
    }
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_SDIV:
    case SymbolTag::BV_UREM:
    case SymbolTag::BV_SREM: {
      if (!config_ || config_->bv.div_by_zero_mode != 0 || !mgr_->is_number(args[1]->get_symbol(), &q) ||
          !q.is_zero()) {
        break;
      }
      unsigned long w = 0;
      mgr_->is_bv_type(args[1]->get_symbol()->get_output_type(), &w);
      // The remainder by zero is the dividend, signed or not.
      if (tag == SymbolTag::BV_UREM || tag == SymbolTag::BV_SREM) {
        return args[0];
      }
      QNumber ones = BVNumber::pow2(w);
      ones -= 1;
      if (tag == SymbolTag::BV_UDIV) {
        return mgr_->make_bv_number(ones, w);
      }
      // Signed division by zero depends on the sign bit of the dividend. At width 4, 5 gives 15,
      // which reads as -1, while 13, which reads as -3, gives 1. If the sign bit is no numeral the
      // term is passed on.
      const Term_* top = mgr_->make_bv_extract(w - 1, w - 1, args[0]);
      QNumber bit;
      if (mgr_->is_number(top->get_symbol(), &bit)) {
        return bit.is_zero() ? mgr_->make_bv_number(ones, w) : mgr_->make_bv_number(1, w);
      }
      break;
    }
    case SymbolTag::FP_MIN:
    case SymbolTag::FP_MAX: {
      std::size_t e = 0, m = 0;
      QNumber x, y;
      // Only two different numerals matter here; if they are the same term, or the mode is 4, the
      // previous simplifier decides.
      if (!config_ || config_->fp.minmax_zero_mode == 4 || args.size() != 2 || args[0] == args[1] ||
          !mgr_->is_number(args[0]->get_symbol(), &x) || !mgr_->is_number(args[1]->get_symbol(), &y)) {
        break;
      }
      if (!mgr_->is_fp_type(args[0]->get_symbol()->get_output_type(), &e, &m)) {
        break;
      }
      // The bit pattern of the negative zero has just the top bit set: with e = 8 and m = 23 it is
      // 2^31. Positive zero is the pattern 0.
      const QNumber sign = BVNumber::pow2(e + m);
      auto is_zero = [&sign](const QNumber& b) { return b.is_zero() || b == sign; };
      if (!is_zero(x) || !is_zero(y)) {
        break;
      }
      const int mode = config_->fp.minmax_zero_mode;
      if (mode == 0) {
        // The two differ, so exactly one of them is the negative zero.
        const bool first_negative = x == sign;
        const bool want_negative = tag == SymbolTag::FP_MIN;
        return first_negative == want_negative ? args[0] : args[1];
      }
      // Mode 1 picks the positive zero whatever the operation; the remaining modes go by position,
      // the first argument for mode 2 and the second otherwise.
      if (mode == 1) {
        return x.is_zero() ? args[0] : args[1];
      }
      return mode == 2 ? args[0] : args[1];
    }
    case SymbolTag::FP_TO_SBV:
    case SymbolTag::FP_TO_UBV:
      if (config_ && config_->fp.to_bv_overflow_mode == 0) {
        // Out-of-range values are truncated: every numeral folds.
        std::vector<const Term_*> a(args);
        if (tag == SymbolTag::FP_TO_SBV) {
          return termsimpl::FpToSBvSimpl(false)(mgr_, s, a);
        }
        return termsimpl::FpToUBvSimpl(false)(mgr_, s, a);
      }
      break;
    default:
      break;
  }
  return pass_on(s, args);
}

}  // namespace zolt
