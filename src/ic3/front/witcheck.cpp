// The witness checker: initiation, consecution and safety of an invariant
// in three checks, a trace as one satisfiability check of its unrolling
// with the states' literals, and for a live property the closing of the
// lasso with the live signal false inside the loop. Each check runs in a
// solver instance of its own over the model's term manager.

#include "ic3/front/witcheck.h"

#include "ic3/core/ic3solver.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/model/unroller.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/logger.h"

#include <memory>

namespace zolt::ic3 {

namespace {

// A fresh solver instance and unroller for one check, gone on every way
// out; the caller's termination test stops it like the provers' solvers.
struct CheckSolver {
  explicit CheckSolver(ModelManager* mm) : env(&config, mm->term_manager(), true), unroller(mm) {
    if (const TerminationTest* stop = mm->termination_test()) {
      env.set_termination_test(stop);
    }
  }

  Configuration config;
  zolt::Environment env;
  Unroller unroller;
};

const Term_* lit_term(TermManager* tm, TheoryLit l) {
  return tlit_negated(l) ? tm->make_not(tlit_atom(l)) : tlit_atom(l);
}

// The state variable a literal of a trace state assigns, or null.
const Term_* assigned_var(ModelManager* mm, TheoryLit l) {
  const Term_* a = tlit_atom(l);
  if (mm->is_statevar(a)) {
    return a;
  }
  if (!tlit_negated(l) && mm->term_manager()->is_equality(a->get_symbol())) {
    for (std::size_t i = 0; i < 2; ++i) {
      if (mm->is_statevar(a->get_child(i))) {
        return a->get_child(i);
      }
    }
  }
  return nullptr;
}

}  // namespace

bool WitnessChecker::check(int property) {
  if (property < 0 || static_cast<std::size_t>(property) >= model_->properties().size()) {
    return false;
  }
  const Property& p = model_->properties()[static_cast<std::size_t>(property)];
  if (p.witness == nullptr) {
    return false;
  }
  return check(property, p.status, *p.witness, p.loopback);
}

bool WitnessChecker::check(int property, Property::Status status, const Property::Witness& witness, int loopback) {
  return status == Property::STATUS_TRUE ? check_safe(property, &witness) : check_trace(property, &witness, loopback);
}

bool WitnessChecker::check_safe(int property, const Property::Witness* clauses) {
  if (clauses == nullptr || property < 0 || static_cast<std::size_t>(property) >= model_->properties().size()) {
    return false;
  }
  TermManager* tm = model_->term_manager();
  const Property& p = model_->properties()[static_cast<std::size_t>(property)];
  const Term_* safe = p.formula;
  if (p.kind == Property::KIND_LIVE) {
    // A live signal may fail now and then on a path of a holding live
    // property: what an invariant proves is the k-liveness bound, the
    // counter of failures never above the bound reached.
    if (p.klive_counter == nullptr || p.klive_time == nullptr || !tm->is_number(p.klive_time->get_symbol())) {
      return false;
    }
    safe = tm->make_leq(p.klive_counter, p.klive_time);
  }
  const Term_* inv = tm->get_true_term();
  for (const std::vector<TheoryLit>& clause : *clauses) {
    const Term_* c = tm->get_false_term();
    for (TheoryLit l : clause) {
      c = tm->make_or(c, lit_term(tm, l));
    }
    inv = tm->make_and(inv, c);
  }
  CheckSolver s(model_);
  auto at = [&](const Term_* t, int k) { return s.unroller.at_time(t, k); };

  s.env.push_backtrack_point();
  s.env.assert_formula(at(model_->init_formula(), 0));
  s.env.assert_formula(tm->make_not(at(inv, 0)));
  if (s.env.check() != 0) {
    return false;
  }
  s.env.pop_backtrack_point();

  s.env.push_backtrack_point();
  s.env.assert_formula(at(inv, 0));
  s.env.assert_formula(at(model_->trans_formula(), 0));
  s.env.assert_formula(tm->make_not(at(inv, 1)));
  if (s.env.check() != 0) {
    return false;
  }
  s.env.pop_backtrack_point();

  s.env.assert_formula(at(inv, 0));
  s.env.assert_formula(tm->make_not(at(safe, 0)));
  return s.env.check() == 0;
}

bool WitnessChecker::check_unsafe(int property, const Property::Witness* trace) {
  if (property < 0 || static_cast<std::size_t>(property) >= model_->properties().size()) {
    return false;
  }
  return check_trace(property, trace, model_->properties()[static_cast<std::size_t>(property)].loopback);
}

bool WitnessChecker::check_trace(int property, const Property::Witness* trace, int loop) {
  // An empty trace names no state that could violate anything.
  if (trace == nullptr || trace->empty() || property < 0 ||
      static_cast<std::size_t>(property) >= model_->properties().size()) {
    return false;
  }
  TermManager* tm = model_->term_manager();
  const Property& p = model_->properties()[static_cast<std::size_t>(property)];
  const int n = static_cast<int>(trace->size());
  const bool live = p.kind == Property::KIND_LIVE;
  // A live property is violated by a lasso only: the last state is the
  // loop-back state again, after at least one step.
  if (live && (loop < 0 || loop >= n - 1)) {
    return false;
  }
  CheckSolver s(model_);
  auto at = [&](const Term_* t, int k) { return s.unroller.at_time(t, k); };

  s.env.assert_formula(at(model_->init_formula(), 0));
  for (int k = 0; k + 1 < n; ++k) {
    s.env.assert_formula(at(model_->trans_formula(), k));
  }
  hsh::HashSet<const Term_*> mentioned;
  for (int k = 0; k < n; ++k) {
    const Term_* state = tm->get_true_term();
    for (TheoryLit l : (*trace)[static_cast<std::size_t>(k)]) {
      state = tm->make_and(state, lit_term(tm, l));
      if (const Term_* v = assigned_var(model_, l)) {
        mentioned.insert(v);
      }
    }
    s.env.assert_formula(at(state, k));
  }
  if (!live) {
    s.env.assert_formula(tm->make_not(at(p.formula, n - 1)));
    return s.env.check() == 1;
  }

  // Variables that grow along every path never recur: time and the
  // k-liveness counters with their k-zeno copies.
  hsh::HashSet<const Term_*> excluded;
  const Term_* time = model_->kzeno_time_var();
  if (time != nullptr) {
    excluded.insert(time);
  }
  for (std::size_t i = 0; i < model_->properties().size(); ++i) {
    const ModelManager::KLiveData rec = model_->get_klive_data(i);
    for (const Term_* e : {rec.counter, rec.time_copy, rec.bound_var, rec.bound}) {
      if (e != nullptr) {
        excluded.insert(e);
      }
    }
  }
  // A diverging variable either recurs or keeps its predicates all
  // through the loop; the predicates of time always hold there.
  auto through_loop = [&](const hsh::HashSet<const Term_*>& preds) {
    const Term_* all = tm->get_true_term();
    for (int k = loop; k < n; ++k) {
      for (const Term_* q : preds) {
        all = tm->make_and(all, at(q, k));
      }
    }
    return all;
  };
  for (const auto& [w, preds] : model_->diverging_preds()) {
    if (w == time) {
      s.env.assert_formula(through_loop(preds));
    } else if (excluded.count(w) == 0) {
      const Term_* at_w = at(w, n - 1);
      const Term_* eq_w = model_->make_eq(at_w, at(w, loop));
      s.env.assert_formula(tm->make_or(eq_w, through_loop(preds)));
      excluded.insert(w);
    }
  }
  for (const Term_* v : model_->statevars()) {
    if (mentioned.count(v) != 0 && excluded.count(v) == 0) {
      const Term_* at_v = at(v, n - 1);
      s.env.assert_formula(model_->make_eq(at_v, at(v, loop)));
    }
  }
  const Term_* fails = tm->get_false_term();
  for (int k = loop; k < n; ++k) {
    fails = tm->make_or(fails, tm->make_not(at(p.formula, k)));
  }
  s.env.assert_formula(fails);
  return s.env.check() == 1;
}

void check_stored_witness(Logger& logger, ModelManager* model, OptionsManager* options, std::size_t property) {
  const Property* p = property < model->properties().size() ? &model->properties()[property] : nullptr;
  if (p == nullptr || p->witness == nullptr) {
    logger("IC3") << loglevel(3) << "DEBUG: checking witness correctness" << endlog;
    throw Exception("invalid witness");
  }
  check_witness(logger, model, options, property, p->status, *p->witness, p->loopback);
}

void check_witness(Logger& logger, ModelManager* model, OptionsManager* options, std::size_t property,
                   Property::Status status, const Property::Witness& witness, int loopback) {
  logger("IC3") << loglevel(3) << "DEBUG: checking witness correctness" << endlog;
  WitnessChecker checker(model, IC3SolverFactory::get(*options));
  if (!checker.check(static_cast<int>(property), status, witness, loopback)) {
    throw Exception("invalid witness");
  }
}

}  // namespace zolt::ic3
