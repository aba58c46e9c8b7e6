// The literal-consistency checker. A check runs the private engine under
// the trail with decisions switched off, so it finds only what propagation
// and the theories reveal; a solve switches decisions on for one complete
// search.

#include "smt/api/tccenvironment.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/terms/termmanager.h"

namespace zolt {

TCCEnvironment::TCCEnvironment(Environment* given) {
  given->get_config()->copy_to(&config);
  config.proof_generation = false;
  config.interpolation = false;
  config.unsat_core_generation = 0;
  config.preprocessor.toplevel_propagation = false;
  env = new Environment(&config, given->get_term_manager(), true);
}

TCCEnvironment::~TCCEnvironment() { delete env; }

const Term_* TCCEnvironment::atom_of(const Term_* lit, bool* odd) const {
  TermManager* mgr = env->get_term_manager();
  bool k = false;
  while (mgr->get_tag(lit->get_symbol()) == SymbolTag::NOT) {
    lit = (*lit)[0];
    k = !k;
  }
  if (odd) {
    *odd = k;
  }
  return lit;
}

void TCCEnvironment::enable_dpll_branching(bool on) {
  DpllSolver* dpll = env->get_dpll();
  for (int v = 0; v < dpll->next_var(); ++v) {
    dpll->set_decision_var(v, on);
  }
}

void TCCEnvironment::add_constraint(const Term_* lit) {
  const Term_* a = atom_of(lit, nullptr);
  atom_terms[a] = lit;
  int v = -1;
  env->get_dpll()->make_proxy(a, &v);
  enable_dpll_branching(false);
}

void TCCEnvironment::assert_formula(const Term_* f) {
  env->assert_formula(f);
  enable_dpll_branching(false);
  // A formula the preprocessor folds to `false' never reaches the engine,
  // which the checks ask directly: its check's answer is kept for them.
  if (env->check() == 0) asserted_unsat = true;
  // The check may have made variables for the formula's atoms.
  enable_dpll_branching(false);
}

void TCCEnvironment::assume(const Term_* lit, bool value) {
  bool odd = false;
  const Term_* a = atom_of(lit, &odd);
  int v = env->get_dpll()->proxy_for_term(a);
  // An entry without a variable would reach the engine as a literal of
  // variable -1: refuse it instead of queueing it.
  if (v < 0) {
    throw error(std::string("literal not registered with the checker: ").append(a->to_str()));
  }
  if (atom_terms.find(a) == atom_terms.end()) {
    atom_terms[a] = lit;
  }
  bool positive = value != odd;
  trail.push_back(2 * v + (positive ? 0 : 1));
}

void TCCEnvironment::undo(const Term_* lit) {
  int v = env->get_dpll()->proxy_for_term(atom_of(lit, nullptr));
  while (!trail.empty()) {
    int e = trail.back();
    trail.pop_back();
    if ((e >> 1) == v) {
      break;
    }
  }
  if (consistent_prefix > trail.size()) {
    consistent_prefix = static_cast<unsigned>(trail.size());
  }
}

void TCCEnvironment::undo_all() {
  trail.clear();
  consistent_prefix = 0;
}

const Term_* TCCEnvironment::culprit_of(int entry) const {
  const Term_* a = env->get_dpll()->term_of_var(entry >> 1);
  if (!a) {
    return nullptr;
  }
  auto it = atom_terms.find(a);
  return it == atom_terms.end() ? nullptr : it->second;
}

// The first entry of the trail that gives a boolean constant the other
// value, or -1. The engine's variable for `true' or `false' is a proxy like
// any other, free to take either value: the constants are decided here.
int TCCEnvironment::constant_conflict() const {
  TermManager* mgr = env->get_term_manager();
  for (std::size_t i = 0; i < trail.size(); ++i) {
    const Term_* a = env->get_dpll()->term_of_var(trail[i] >> 1);
    const bool positive = (trail[i] & 1) == 0;
    if ((a == mgr->get_true_term() && !positive) || (a == mgr->get_false_term() && positive)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool TCCEnvironment::has_false_arithmetic_equality() const {
  TermManager* mgr = env->get_term_manager();
  for (int e : trail) {
    if ((e & 1) == 0) continue;
    const Term_* a = env->get_dpll()->term_of_var(e >> 1);
    const Type* ty = nullptr;
    if (a != nullptr && mgr->is_equality(a->get_symbol(), &ty) &&
        (ty == mgr->get_real_type() || ty == mgr->get_int_type())) {
      return true;
    }
  }
  return false;
}

int TCCEnvironment::check(const Term_** culprit) {
  *culprit = nullptr;
  if (asserted_unsat) return 0;
  if (const int at = constant_conflict(); at >= 0) {
    *culprit = culprit_of(trail[static_cast<std::size_t>(at)]);
    return 0;
  }
  std::vector<dpll::Lit> assumptions(trail.begin(), trail.end());
  // The trail stays assigned after the run, so that get_value reads what
  // the assumptions implied.
  if (env->get_dpll()->solve(assumptions, true)) {
    // A false equality over numbers reaches the arithmetic as a split into
    // two inequalities, between which only a decision chooses: without
    // decisions its conflicts go unseen. Such a trail is confirmed by a
    // complete search, and then run again without decisions, so that the
    // values read afterwards are still only the implied ones.
    if (has_false_arithmetic_equality()) {
      if (solve(culprit) == 0) return 0;
      env->get_dpll()->solve(assumptions, true);
    }
    consistent_prefix = static_cast<unsigned>(trail.size());
    return 1;
  }
  if (consistent_prefix < trail.size()) {
    *culprit = culprit_of(trail[consistent_prefix]);
  }
  return 0;
}

int TCCEnvironment::solve(const Term_** culprit) {
  *culprit = nullptr;
  if (asserted_unsat) return 0;
  if (const int at = constant_conflict(); at >= 0) {
    *culprit = culprit_of(trail[static_cast<std::size_t>(at)]);
    return 0;
  }
  enable_dpll_branching(true);
  struct Off {
    TCCEnvironment* t;
    ~Off() {
      try {
        t->enable_dpll_branching(false);
      } catch (...) {
      }
    }
  } off{this};
  DpllSolver* dpll = env->get_dpll();
  std::vector<dpll::Lit> assumptions(trail.begin(), trail.end());
  if (dpll->solve(assumptions)) {
    consistent_prefix = static_cast<unsigned>(trail.size());
    return 1;
  }
  hsh::HashSet<int> conflict;
  for (dpll::Lit l : dpll->get_final_conflict()) {
    conflict.insert(static_cast<int>(l));
  }
  for (auto it = trail.rbegin(); it != trail.rend(); ++it) {
    if (conflict.count(*it ^ 1)) {
      *culprit = culprit_of(*it);
      break;
    }
  }
  return 0;
}

lbool TCCEnvironment::get_value(const Term_* lit) {
  bool odd = false;
  DpllSolver* dpll = env->get_dpll();
  const Term_* a = atom_of(lit, &odd);
  TermManager* mgr = env->get_term_manager();
  if (a == mgr->get_true_term() || a == mgr->get_false_term()) {
    return (a == mgr->get_true_term()) != odd ? l_True : l_False;
  }
  int v = dpll->proxy_for_term(a);
  if (v < 0 || v >= dpll->next_var()) {
    return l_Undef;
  }
  lbool val = dpll->value(v);
  if (val == l_Undef) {
    return l_Undef;
  }
  return odd ? (val == l_True ? l_False : l_True) : val;
}

}  // namespace zolt
