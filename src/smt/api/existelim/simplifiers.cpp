// Redundancy search over a formula and its copy on primed constants: a
// constraint is redundant when the two copies must agree as soon as every
// other kept constraint agrees with its own copy.
#include "smt/api/existelim/simplifiers.h"

#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/termvisitor.h"

namespace zolt::existelim {

bool is_constraint(TermManager* mgr, const Term_* t) {
  const Symbol* s = t->get_symbol();
  // Congruences are arithmetic atoms like the others: left out, they would
  // stay as theory atoms in the propositional interpolation problem, where
  // nothing ties them to the abstracted bounds their truth follows from.
  return mgr->is_equality(s) || s == mgr->get_rat_leq_symbol() || s == mgr->get_int_leq_symbol() ||
         mgr->is_int_modular_congruence(s);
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

const Term_* FormulaSimplifier::ExtraConstrVisitor::primed_copy(const Term_* atom) {
  memo.clear();
  stack.assign(1, atom);
  while (!stack.empty()) {
    const Term_* t = stack.back();
    if (memo.find(t) != memo.end()) {
      stack.pop_back();
      continue;
    }
    auto pv = primed_vars.find(t);
    if (pv != primed_vars.end()) {
      memo[t] = pv->second;
      stack.pop_back();
      continue;
    }
    const std::size_t before = stack.size();
    for (const Term_* c : *t) {
      if (memo.find(c) == memo.end()) {
        stack.push_back(c);
      }
    }
    if (stack.size() != before) {
      continue;
    }
    stack.pop_back();
    if (t->get_arity() == 0) {
      memo[t] = t;
      continue;
    }
    args.clear();
    for (const Term_* c : *t) {
      args.push_back(memo.find(c)->second);
    }
    memo[t] = term_manager->make_term(t->get_symbol(), args);
  }
  return memo.find(atom)->second;
}

int FormulaSimplifier::ExtraConstrVisitor::visit(const Term_* t, bool pre) {
  if (!pre || !is_constraint(term_manager, t)) {
    return 2;
  }
  if (known_atoms.count(t)) {
    return 1;
  }
  known_atoms.insert(t);
  constraints.emplace_back(t, primed_copy(t));
  return 1;
}

const Term_* FormulaSimplifier::search(Environment& instance, const Term_* f0, TermManager::TermMap& primed_vars,
                                       ConstraintPairs& constraints, std::vector<bool>& removed) {
  auto log = [this]() -> Logger& { return (*logger)("EXISTELIM") << loglevel(4); };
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

namespace {

void set_search_config(Configuration& config) {
  config.theory.arr.enabled = false;
  config.theory.bv.enabled = false;
  config.dpll.store_tlemmas = true;
}

}  // namespace

const Term_* FormulaSimplifier::find_redundant(const Term_* f, ConstraintPairs& constraints,
                                               std::vector<bool>& removed) {
  Configuration config;
  set_search_config(config);
  const Term_* f0 = bool_simplifier ? (*bool_simplifier)(f) : f;
  Environment instance(&config, term_manager, true);
  TermManager::TermMap primed_vars;
  return search(instance, f0, primed_vars, constraints, removed);
}

const Term_* FormulaSimplifier::operator()(const Term_* f) {
  auto log = [this]() -> Logger& { return (*logger)("EXISTELIM") << loglevel(4); };
  Configuration config;
  set_search_config(config);
  const Term_* f0 = bool_simplifier ? (*bool_simplifier)(f) : f;
  // Both instances are objects of this frame, so every exit, an exception
  // included, destroys them.
  Environment instance(&config, term_manager, true);
  TermManager::TermMap primed_vars;
  ConstraintPairs constraints;
  std::vector<bool> removed;
  search(instance, f0, primed_vars, constraints, removed);
  std::size_t count = 0;
  for (bool r : removed) {
    count += r ? 1 : 0;
  }
  if (count == 0) {
    log() << "; no redundant constraint found..." << endlog;
    return f0;
  }
  log() << "; removing " << count << " / " << removed.size() << " redundant constraints..." << endlog;
  // One more check with every kept constraint, inside the open frame: its
  // theory lemmas join those of the search.
  for (std::size_t k = 0; k < removed.size(); ++k) {
    if (!removed[k]) {
      instance.assert_formula(term_manager->make_iff(constraints[k].first, constraints[k].second));
    }
  }
  instance.check();

  log() << ";  creating formulas for interpolation..." << endlog;
  const Term_* T = term_manager->get_true_term();
  std::size_t lemmas = 0;
  for (auto it = instance.theory_lemmas_begin(); it != instance.theory_lemmas_end(); ++it) {
    T = term_manager->make_and(T, *it);
    ++lemmas;
  }
  log() << ";  added " << lemmas << " theory lemmas..." << endlog;
  // The lemmas may mention constraints of their own; they are abstracted
  // like the others and always kept.
  hsh::HashSet<const Term_*> known_atoms;
  for (const auto& [c, cp] : constraints) {
    known_atoms.insert(c);
    known_atoms.insert(cp);
  }
  ExtraConstrVisitor extra(term_manager, known_atoms, primed_vars, constraints);
  TermVisitor<ExtraConstrVisitor> extra_walk(&extra, true);
  extra_walk.visit(T, true);
  removed.resize(constraints.size(), false);

  const Term_* A = term_manager->make_and(f0, T);
  const Term_* B = term_manager->make_and(term_manager->make_not(f0), T);

  Configuration itp_config;
  itp_config.proof_generation = true;
  itp_config.interpolation = true;
  itp_config.preprocessor.toplevel_propagation = false;
  Environment itp_instance(&itp_config, true);
  TermManager* im = itp_instance.get_term_manager();
  // Every constraint becomes a Boolean constant; a removed one gets a
  // second constant on B's side, so the interpolant cannot mention it.
  TermManager::TermMap a_side, b_side, back;
  for (std::size_t k = 0; k < constraints.size(); ++k) {
    const auto& [c, cp] = constraints[k];
    const std::string n = std::to_string(k);
    const Term_* bk = im->make_constant(im->make_symbol(("._b_" + n).c_str(), im->get_bool_type()));
    const Term_* bpk = im->make_constant(im->make_symbol(("._b_prime_" + n).c_str(), im->get_bool_type()));
    a_side[c] = bk;
    a_side[cp] = bk;
    const Term_* bside = removed[k] ? bpk : bk;
    b_side[c] = bside;
    b_side[cp] = bside;
    back[bk] = c;
    back[bpk] = c;
  }
  const Term_* Ap = im->copy_term_with_subst(term_manager, A, a_side);
  const Term_* Bp = im->copy_term_with_subst(term_manager, B, b_side);

  log() << ";  computing interpolant..." << endlog;
  const int g1 = itp_instance.new_interpolation_group();
  const int g2 = itp_instance.new_interpolation_group();
  itp_instance.set_interpolation_group(g1);
  itp_instance.assert_formula(Ap);
  itp_instance.set_interpolation_group(g2);
  itp_instance.assert_formula(Bp);
  if (itp_instance.check() != 0) {
    // The stored lemmas need not carry every theory step of the search:
    // over the integers a congruence is tied to the bounds it follows from
    // by definitions the encoder adds as clauses, not as lemmas. Without a
    // refutation there is no reduced formula, and f0 is equivalent.
    log() << ";  the abstraction is not refuted, keeping every constraint..." << endlog;
    return f0;
  }
  const Term_* itp = itp_instance.get_interpolant({g1});

  log() << ";  reconstructing reduced formula..." << endlog;
  const Term_* result = term_manager->copy_term_with_subst(im, itp, back);
  if (bool_simplifier) {
    result = (*bool_simplifier)(result);
  }
  return result;
}

}  // namespace zolt::existelim
