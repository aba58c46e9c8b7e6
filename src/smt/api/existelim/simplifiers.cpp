// Redundancy search over a formula and its copy on primed constants: a
// constraint is redundant when the two copies must agree as soon as every
// other kept constraint agrees with its own copy.
#include "smt/api/existelim/simplifiers.h"

#include "smt/api/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/termvisitor.h"

namespace zolt::existelim {

bool is_constraint(TermManager* mgr, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return mgr->is_equality(s) || s == mgr->get_rat_leq_symbol() || s == mgr->get_int_leq_symbol();
}

namespace {

bool is_arith_constant(TermManager* mgr, const Term_* t) {
  const Type* ty = t->get_symbol()->get_output_type();
  return mgr->is_constant(t->get_symbol()) && (ty == mgr->get_real_type() || ty == mgr->get_int_type());
}

}  // namespace

const Term_* FormulaSimplifier::Visitor::get_newvar(const Term_* x) {
  auto it = primed_vars.find(x);
  if (it != primed_vars.end()) {
    return it->second;
  }
  name.str("");
  name << "." << x->get_symbol()->get_name() << "_primed";
  const Term_* xp =
      term_manager->make_constant(term_manager->make_symbol(name.str().c_str(), x->get_symbol()->get_output_type()));
  primed_vars[x] = xp;
  return xp;
}

int FormulaSimplifier::Visitor::visit(const Term_* t, bool pre) {
  if (pre) {
    return 2;
  }
  if (is_arith_constant(term_manager, t)) {
    primed_terms[t] = get_newvar(t);
    return 2;
  }
  args.clear();
  for (const Term_* c : *t) {
    args.push_back(primed_terms.find(c)->second);
  }
  const Term_* tp = t->get_arity() ? term_manager->make_term(t->get_symbol(), args) : t;
  if (is_constraint(term_manager, t)) {
    constraints.emplace_back(t, tp);
  }
  primed_terms[t] = tp;
  return 2;
}

const Term_* FormulaSimplifier::find_redundant(const Term_* f, ConstraintPairs& constraints,
                                               std::vector<bool>& removed) {
  auto log = [this]() -> Logger& { return (*logger)("EXISTELIM") << loglevel(4); };
  Configuration config;
  config.theory.arr.enabled = false;
  config.theory.bv.enabled = false;
  config.dpll.store_tlemmas = true;
  const Term_* f0 = bool_simplifier ? (*bool_simplifier)(f) : f;
  Environment instance(&config, term_manager, true);

  TermManager::TermMap primed_vars;
  constraints.clear();
  Visitor visitor(term_manager, primed_vars, constraints);
  TermVisitor<Visitor> walk(&visitor, true);
  walk.visit(f0, true);
  const Term_* f0p = visitor.primed(f0);
  instance.assert_formula(term_manager->make_not(term_manager->make_iff(f0, f0p)));

  std::vector<const Term_*> eqs;
  for (const auto& [c, cp] : constraints) {
    eqs.push_back(term_manager->make_iff(c, cp));
  }
  removed.assign(eqs.size(), false);
  log() << "; checking redundancy of constraints..." << endlog;
  instance.push_backtrack_point();
  // Greedy: a constraint found redundant stays out of every later check,
  // so two constraints that each make the other redundant are not both
  // dropped.
  for (std::size_t i = 0; i < eqs.size(); ++i) {
    instance.pop_backtrack_point();
    instance.push_backtrack_point();
    for (std::size_t k = 0; k < eqs.size(); ++k) {
      if (k != i && !removed[k]) {
        instance.assert_formula(eqs[k]);
      }
    }
    if (instance.check() == 0) {
      removed[i] = true;
    }
  }
  return f0;
}

const Term_* FormulaSimplifier::operator()(const Term_* f) {
  ConstraintPairs constraints;
  std::vector<bool> removed;
  const Term_* f0 = find_redundant(f, constraints, removed);
  std::size_t count = 0;
  for (bool r : removed) {
    count += r ? 1 : 0;
  }
  if (count == 0) {
    (*logger)("EXISTELIM") << loglevel(4) << "; no redundant constraint found..." << endlog;
    return f0;
  }
  // Rebuilding the formula over the kept constraints takes an interpolant
  // of its propositional abstraction.
  throw Exception("redundancy removal needs the propositional interpolator, which is not available yet");
}

}  // namespace zolt::existelim
