// Term queries of the linearisation and the reducers of lemmas and Boolean
// assignments, each a check under one assumption label per item whose
// final conflict names the items kept.

#include "ic3/linearization/linutils.h"

#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/unroller.h"
#include "smt/terms/termvisitor.h"
#include "smt/terms/utils/logger.h"

#include <algorithm>

namespace zolt::ic3 {

namespace {

// The walk records visited terms in the marks vector that belongs to tm, not in one of its own. A
// caller that is itself inside a walk over the same manager therefore needs separate marks, as
// NtaAbstractor::abstract provides.
std::vector<const Term_*> vars_of(TermManager* tm, const Term_* t) {
  std::vector<const Term_*> vars;
  VarsCollector<TrueVarsClassifier> collect(tm, &vars);
  TermVisitor<VarsCollector<TrueVarsClassifier>> walk(&collect, true, &tm->get_visit_marks());
  walk.visit(t, true);
  return vars;
}

std::vector<const Term_*> ufs_of(TermManager* tm, const Term_* t) {
  std::vector<const Term_*> apps;
  UFCollector collect(tm, &apps);
  TermVisitor<UFCollector> walk(&collect, true, &tm->get_visit_marks());
  walk.visit(t, true);
  return apps;
}

}  // namespace

// Compares symbols by pointer, so v has to be the very symbol object of tm; a symbol with the same
// name from another manager does not match.
bool contains_var(TermManager* tm, const Term_* t, const Symbol* v) {
  const std::vector<const Term_*> vars = vars_of(tm, t);
  return std::any_of(vars.begin(), vars.end(), [v](const Term_* x) { return x->get_symbol() == v; });
}

bool contains_fun(TermManager* tm, const Term_* t, const Symbol* f) {
  const std::vector<const Term_*> apps = ufs_of(tm, t);
  return std::any_of(apps.begin(), apps.end(), [f](const Term_* a) { return a->get_symbol() == f; });
}

// The kept set guarantees the "each once" of the result, whatever repetitions the collector
// delivers: an application enters out just when its insertion into kept succeeds.
std::vector<const Term_*> get_fterms(TermManager* tm, const Term_* t, const Symbol* f) {
  std::vector<const Term_*> out;
  hsh::HashSet<const Term_*> kept;
  for (const Term_* a : ufs_of(tm, t)) {
    if (a->get_symbol() == f && kept.insert(a).second) {
      out.push_back(a);
    }
  }
  // Term identifiers follow creation: the order does not depend on where
  // in t an application stands.
  std::sort(out.begin(), out.end(), term_lt);
  return out;
}

// The cache is keyed by position alone and ignores tm, so one object has to be used with one term
// manager throughout. Positions may be asked for in any order: asking an empty object with prefix
// ".lm" for position 2 grows the vector to three entries, leaves 0 and 1 null until they are
// requested, and bases the new name on ".lm2".
const Term_* AssumptionLabels::get(TermManager* tm, std::size_t i, const hsh::HashSet<const Term_*>* avoid) {
  if (i >= labels_.size()) {
    labels_.resize(i + 1, nullptr);
  }
  // A reference into the vector, taken after the resize that could move the entries. Writing
  // through it replaces a label that clashed, so later calls get the replacement.
  const Term_*& l = labels_[i];
  if (l == nullptr || (avoid != nullptr && avoid->count(l) != 0)) {
    // A name no symbol has yet: a variable of the caller's formulas that
    // exists already is never reused as a label.
    l = tm->make_constant(tm->make_unique_symbol(prefix_ + std::to_string(i), tm->get_bool_type()));
  }
  return l;
}

// ---------------------------------------------------------------------------
// Axioms

AxiomsReducer::AxiomsReducer(Logger* logger, OptionsManager* options, TermManager* tm, Unroller* unroller)
    : logger(logger), tm(tm), options(options), unroller(unroller) {}

AxiomsReducer::~AxiomsReducer() = default;

// Asserts phi together with one label per axiom, checks with every label assumed, and reads the
// needed axioms off the labels in the final conflict. The result comes from a single check, so it
// is sufficient for the refutation but not necessarily the smallest set.
void AxiomsReducer::operator()(const Term_* phi, std::size_t k, const std::vector<const Term_*>& init_axioms,
                               const std::vector<const Term_*>& trans_axioms, std::vector<const Term_*>& out_init,
                               std::vector<const Term_*>& out_trans) {
  if (env == nullptr) {
    options->zoltrixopts(OptionsManager::SOLVER).config.copy_to(&config_);
    env = std::make_unique<zolt::Environment>(&config_, tm, true);
  } else {
    // Labels are reused across calls, so the equivalences of the previous call have to go first;
    // otherwise label 0 would be tied to an old axiom and a new one at once.
    env->reset_assertions();
  }
  // Passed on in every call, so a test set between two calls reaches an environment that exists
  // already.
  env->set_termination_test(stop_);
  env->assert_formula(phi);
  struct Item {
    const Term_* axiom;
    const Term_* label;
    bool initial;
  };
  std::vector<Item> items;
  std::vector<TheoryLit> assumptions;
  // The label is requested before the push, so items.size() is the index of the new item.
  // Transition axioms continue the numbering of the initial ones, which keeps all labels of a
  // check distinct.
  auto add = [&](const Term_* axiom, const Term_* instance, bool initial) {
    const Term_* label = create_assumption_label(items.size());
    items.push_back({axiom, label, initial});
    assumptions.push_back(mk_tlit(label));
    env->assert_formula(tm->make_iff(label, instance));
  };
  for (const Term_* a : init_axioms) {
    add(a, unroller->at_time(a, 0), true);
  }
  // A transition axiom has to hold at each time from 0 to k, and all its instances share one
  // label. With k = 2 the label stands for the conjunction at times 0, 1 and 2, so the axiom is
  // kept if any of these instances is needed.
  for (const Term_* a : trans_axioms) {
    const Term_* all = unroller->at_time(a, 0);
    for (std::size_t i = 1; i <= k; ++i) {
      all = tm->make_and(all, unroller->at_time(a, static_cast<int>(i)));
    }
    add(a, all, false);
  }
  // Any result other than 0 throws, and this happens before out_init and out_trans are touched.
  if (env->check_with_assumptions(assumptions) != 0) {
    throw Prover::error("Linearization refinement failure: Axiom Reducer failed ", -1);
  }
  hsh::HashSet<const Term_*> core;
  for (auto it = env->unsat_assumptions_begin(); it != env->unsat_assumptions_end(); ++it) {
    core.insert(tlit_atom(*it));
  }
  // Walking the items instead of the core keeps the order of the input lists. If phi is
  // contradictory by itself the core may be empty, and then nothing is appended.
  for (const Item& item : items) {
    if (core.count(item.label) != 0) {
      (item.initial ? out_init : out_trans).push_back(item.axiom);
    }
  }
  (*logger)("IC3") << loglevel(4) << "Linearization Refiner: Reduced axioms init|trans from " << init_axioms.size()
                   << "|" << trans_axioms.size() << " to " << out_init.size() << "|" << out_trans.size() << endlog;
}

// ---------------------------------------------------------------------------
// Assignments

AssignmentReducer::AssignmentReducer(Logger* logger, OptionsManager* options, const TermManager* tm)
    : logger(logger), options(options), tm(tm) {}

AssignmentReducer::~AssignmentReducer() = default;

// No term manager is passed to this environment, unlike the one in AxiomsReducer, so it works on
// its own and terms of tm have to be copied before they are asserted.
void AssignmentReducer::make_env() {
  if (env == nullptr) {
    options->zoltrixopts(OptionsManager::SOLVER).config.copy_to(&config_);
    env = std::make_unique<zolt::Environment>(&config_, true);
  } else {
    env->reset_assertions();
  }
  env->set_termination_test(stop_);
}

// Going through make_env also drops the current assertions, which operator() tolerates because it
// asserts everything anew. A later operator() call may replace the label returned here if one of
// its formulas contains that constant.
const Term_* AssignmentReducer::create_assumption_label(std::size_t i) {
  make_env();
  return labels_.get(env->get_term_manager(), i);
}

// The assignment implies phi exactly when the literals contradict the negation of phi, so the
// literals named in the conflict are enough to imply it.
void AssignmentReducer::operator()(const Term_* phi, const std::vector<const Term_*>& assignment,
                                   std::vector<const Term_*>& out) {
  make_env();
  TermManager* own = env->get_term_manager();
  // Every formula is copied before any label is chosen, so that a label
  // never stands for a copied constant of the same name.
  const Term_* goal = own->make_not(own->copy_term(tm, phi));
  std::vector<const Term_*> copies;
  hsh::HashSet<const Term_*> constants;
  for (const Term_* v : vars_of(own, goal)) {
    constants.insert(v);
  }
  for (const Term_* a : assignment) {
    copies.push_back(own->copy_term(tm, a));
    for (const Term_* v : vars_of(own, copies.back())) {
      constants.insert(v);
    }
  }
  env->assert_formula(goal);
  std::vector<const Term_*> labels;
  std::vector<TheoryLit> assumptions;
  // One index links labels, copies and assignment. Label implies literal is enough here, because
  // the label is assumed true; equal literals at two positions still get two labels, so the core
  // can name one and drop the other.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    labels.push_back(labels_.get(own, i, &constants));
    assumptions.push_back(mk_tlit(labels.back()));
    env->assert_formula(own->make_or(own->make_not(labels.back()), copies[i]));
  }
  if (env->check_with_assumptions(assumptions) != 0) {
    throw Prover::error("Linearization refinement: Assignment Reducer failed ", -1);
  }
  hsh::HashSet<const Term_*> core;
  for (auto it = env->unsat_assumptions_begin(); it != env->unsat_assumptions_end(); ++it) {
    core.insert(tlit_atom(*it));
  }
  for (std::size_t i = 0; i < assignment.size(); ++i) {
    if (core.count(labels[i]) != 0) {
      // Hands back the caller's own term, not the copy, since the copy belongs to the reducer's
      // private manager.
      out.push_back(assignment[i]);
    }
  }
  (*logger)("IC3") << loglevel(4) << "Linearization Refiner: Reduced boolean assignments from " << assignment.size()
                   << " to " << out.size() << endlog;
}

}  // namespace zolt::ic3
