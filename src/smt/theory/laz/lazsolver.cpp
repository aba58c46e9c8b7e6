// The integer solver's frame: construction, per-constraint bookkeeping
// across push, pop and retraction, conflict hand-over, the integrality test
// of the simplex model, the random generator, statistics and logging.

#include "smt/theory/laz/lazsolver.h"

#include <string>

namespace zolt::laz {

// ---------------------------------------------------------------------------
// Fresh variables

int TermMapperFreshVarProvider::new_var() {
  const int n = mapper->next_var;
  while (!released.empty()) {
    const int v = released.back();
    released.pop_back();
    if (!released_set.count(v)) {
      continue;
    }
    released_set.erase(v);
    if (v < n) {
      return v;
    }
  }
  return mapper->next_var++;
}

void TermMapperFreshVarProvider::free_var(int v) {
  // A variable at or above the counter went back to it with the atoms
  // that retracted it and may be anyone's now.
  if (v >= mapper->next_var) {
    return;
  }
  released.push_back(v);
  released_set.insert(v);
}

// ---------------------------------------------------------------------------
// Construction

Solver::Solver(Configuration::Theory::La* c, TermManager* tm, Logger* l, la::Solver* s, la::LinearTermMapper* m,
               la::ConstraintMapper* cm)
    : config(c),
      term_manager(tm),
      logger(l),
      la_solver(s),
      term_mapper(m),
      constraint_mapper(cm),
      fresh_var_provider(new TermMapperFreshVarProvider(m)),
      proofs_enabled(c->owner->owner->proof_generation),
      cut_alpha(0),
      dioph_system(fresh_var_provider, true),
      defining_system(fresh_var_provider, false),
      cut_gcd(0),
      random_state(static_cast<uint64_t>(static_cast<int64_t>(c->owner->owner->random_seed))) {}

Solver::~Solver() {
  delete bb_solver;
  delete bb_constraint_mapper;
  for (auto& e : bb_constraint_proofs) {
    proof::release(e.second);
  }
  for (auto& e : tightening_proofs) {
    proof::release(e.second);
  }
  proof::release(conflict_proof);
  for (auto& e : equation_cache) {
    delete e.second;
  }
  delete fresh_var_provider;
}

void Solver::set_termination_test(const TerminationTest* t) {
  termination_test = t;
  dioph_system.set_termination_test(t);
}

Logger& Solver::log(int level) { return (*logger)("LAZ") << loglevel(level) << "LAZ - "; }

// ---------------------------------------------------------------------------
// Linear terms and numbers

void Solver::set_linear_term(int c, const la::LinearTerm& t) { linear_terms[c] = t; }

la::LinearTerm* Solver::get_linear_term(int c) {
  auto it = linear_terms.find(c);
  if (it != linear_terms.end()) {
    return &it->second;
  }
  la::LinearTerm& t = linear_terms[c];
  // A constraint without a literal and without a recorded term (a slack
  // definition) has no relation: nothing integral is read from it.
  if (c > 0 && term_mapper->constraint_to_lit(c) != tlit_Undef) {
    t = term_mapper->linear_term(c);
  }
  return &t;
}

bool Solver::is_int_var(int v) const {
  const Term_* t = term_mapper->term(v);
  return t && t->get_symbol()->get_output_type() == term_manager->get_int_type();
}

bool Solver::constr_is_int(int c) {
  const TheoryLit lit = term_mapper->constraint_to_lit(c);
  if (lit != tlit_Undef) {
    const Term_* atom = tlit_atom(lit);
    const Type* it = term_manager->get_int_type();
    return atom->get_arity() == 2 && atom->get_child(0)->get_symbol()->get_output_type() == it &&
           atom->get_child(1)->get_symbol()->get_output_type() == it;
  }
  const la::LinearTerm* t = get_linear_term(c);
  if (!t->rhs.is_integer()) {
    return false;
  }
  for (const auto& vc : t->lhs) {
    if (!vc.coeff.is_integer() || !is_int_var(vc.var)) {
      return false;
    }
  }
  return true;
}

const Term_* Solver::get_term(const QNumber& q) {
  auto it = number_terms.find(q);
  if (it != number_terms.end()) {
    return it->second;
  }
  const Term_* t = term_manager->make_number(q);
  number_terms[q] = t;
  return t;
}

// ---------------------------------------------------------------------------
// Bookkeeping

void Solver::pop_constraint(int c) {
  if (c != 0 && dioph_system.get_last_added_equation() == c) {
    dioph_system.pop_equation();
    dioph_changed = true;
  }
  std::size_t on_stack = 0;
  for (auto it = la_solver->constraint_stack_begin(); it != la_solver->constraint_stack_end(); ++it) {
    if (it == la_solver->constraint_stack_begin() || it->first != (it - 1)->first) {
      ++on_stack;
    }
  }
  if (tightened_upto >= 0 && static_cast<std::size_t>(tightened_upto) >= on_stack) {
    --tightened_upto;
  }
  tightening_cache.erase(c);
}

void Solver::retract_constraint(int c) {
  auto it = equation_cache.find(c);
  if (it != equation_cache.end()) {
    delete it->second;
    equation_cache.erase(c);
  }
  bb_split_constraints.erase(c);
  extended_bb_constraints.erase(c);
  linear_terms.erase(c);
  tightening_cache.erase(c);
  tightened_sources.erase(c);
}

void Solver::retract_vars_upto(int n) {
  std::vector<int>& r = fresh_var_provider->released;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] < n) {
      r[kept++] = r[i];
    } else {
      fresh_var_provider->released_set.erase(r[i]);
    }
  }
  r.resize(kept);
  // The counter went back below a fresh variable that a system still
  // holds (a system of equalities asserted before the retracted atoms
  // were told keeps the variables it split off since): the next variable
  // handed out would be that one again, a slack of another meaning. Such
  // a system starts over; the equalities on the stack come back at the
  // next check, over fresh variables above the counter.
  if (dioph_system.holds_fresh_var_from(n)) {
    dioph_system.reset();
    dioph_changed = true;
    tightened_upto = -1;
    tightening_cache.clear();
  }
  if (defining_system.holds_fresh_var_from(n)) {
    defining_system.reset();
  }
}

// ---------------------------------------------------------------------------
// Conflicts

bool Solver::get_conflict(std::vector<int>* out) {
  if (conflict_constraints.empty()) {
    return false;
  }
  out->swap(conflict_constraints);
  conflict_constraints.clear();
  if (!proofs_enabled || conflict_proof_ready) {
    return true;
  }
  proof::release(conflict_proof);
  conflict_proof = new LaZConflict(*out);
  return true;
}

proof::Proof* Solver::get_conflict_proof() {
  proof::Proof* p = conflict_proof;
  conflict_proof = nullptr;
  conflict_proof_ready = false;
  return p;
}

// ---------------------------------------------------------------------------
// Integrality of the simplex model

namespace {

bool laz_integral(const la::DNumber& d) { return !d.is_inf() && d.get_k().is_zero() && d.get_c().is_integer(); }

}  // namespace

bool Solver::model_is_integral(bool full) {
  if (!full && integral_state != 0) {
    return true;
  }
  integral_state = 0;
  nonint_vars.clear();
  const std::vector<int>& vars = constraint_mapper->get_all_vars();
  bool artificial_nonint = false;
  la::DNumber value;
  for (int v : vars) {
    if (termination_test) {
      (*termination_test)();
    }
    if (!full && dioph_system.has_substitution(v)) {
      continue;
    }
    if (should_skip_variable(v) || !la_solver->get_abstract_value(v, &value) || laz_integral(value)) {
      continue;
    }
    if (dioph_system.is_artificial_var(v, false)) {
      artificial_nonint = true;
    } else if (is_int_var(v)) {
      nonint_vars.push_back(v);
    }
  }
  if (full) {
    if (nonint_vars.empty()) {
      integral_state = 2;
      return true;
    }
    return false;
  }
  if (logger->get_verbosity() >= 3) {
    std::vector<int>* eq_vars = constraint_mapper->get_all_equation_vars();
    for (int v : *eq_vars) {
      if (!should_skip_variable(v) && la_solver->get_abstract_value(v, &value) && equation_is_good_for_bb(v) &&
          !laz_integral(value)) {
        (*logger)("LAZ") << loglevel(3) << "LAZ - "
                         << "CANDIDATE EQUATION: " << v << endlog;
      }
    }
    delete eq_vars;
  }
  if (!nonint_vars.empty()) {
    integral_state = 0;
    return false;
  }
  if (!artificial_nonint) {
    if (substitution_model_holds()) {
      integral_state = 1;
      return true;
    }
    // The substitutions give integers that break an asserted
    // constraint: the simplex values themselves must be integral.
    return model_is_integral(true);
  }
  // A non-integral artificial variable: the substitutions cannot give
  // integral values, so every integer variable must be integral itself.
  integral_state = 2;
  for (int v : vars) {
    if (should_skip_variable(v) || !la_solver->get_abstract_value(v, &value) || !is_int_var(v) || laz_integral(value) ||
        dioph_system.is_artificial_var(v, false)) {
      continue;
    }
    nonint_vars.push_back(v);
  }
  if (nonint_vars.empty()) {
    return true;
  }
  integral_state = 0;
  return false;
}

bool Solver::model_is_integral() {
  // Every push clears the state, so a model of the substitutions or of the
  // inner solver still covers the constraints: a re-check must not
  // replace it, theory combination may already have compared terms in it.
  // The answer false sends the caller through the elimination steps,
  // which return at once in a known state.
  if (integral_state == 1 || integral_state >= 3) {
    return false;
  }
  if (la_solver->all_integral_ && la_solver->tableau_.eliminated_rows_integral()) {
    integral_state = 2;
    return true;
  }
  if (!redundant_constraints.empty()) {
    return false;
  }
  return model_is_integral(true);
}

// ---------------------------------------------------------------------------
// Random choices, statistics

uint64_t Solver::random_step() {
  // Bit 49 is cleared: the mask is not 2^48 - 1.
  random_state = (random_state * 25214903917ULL + 11ULL) & 0xFFFDFFFFFFFFFFFFULL;
  return random_state;
}

uint32_t Solver::random_below(uint32_t n) {
  const uint32_t r = static_cast<uint32_t>(random_step() >> 16);
  return n == 0 ? 0 : r % n;
}

bool Solver::random_coin() { return ((random_step() >> 16) & 1u) != 0; }

void Solver::get_stats(std::vector<std::pair<std::string, std::string>>& out) const {
  out.push_back({"num equational conflicts", std::to_string(num_eq_conflicts)});
  out.push_back({"num equality elimination + tightening conflicts", std::to_string(num_eq_elim_conflicts)});
  out.push_back({"num internal branch and bound calls", std::to_string(num_internal_bb_calls)});
  out.push_back({"num internal branch and bound timeouts", std::to_string(num_internal_bb_timeouts)});
  out.push_back({"num internal branch and bound conflicts", std::to_string(num_internal_bb_conflicts)});
  out.push_back({"num internal branch and bound branches", std::to_string(num_internal_bb_branches)});
  out.push_back({"num normal branch and bound lemmas", std::to_string(num_bb_lemmas)});
  out.push_back({"num extended branch and bound lemmas", std::to_string(num_extended_bb_lemmas)});
}

// ---------------------------------------------------------------------------
// Equations of the internal branch and bound

bool Solver::Equation_hash_eq::operator()(const Equation& a, const Equation& b) const {
  if (a.size() != b.size() || a.get_const() != b.get_const()) {
    return false;
  }
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->var != j->var || i->coeff != j->coeff) {
      return false;
    }
  }
  return true;
}

std::size_t Solver::Equation_hash_eq::operator()(const Equation& e) const {
  uint64_t h = e.get_const().hash();
  for (const auto& vc : e) {
    h ^= vc.coeff.hash() + h * 64 + h / 4 + static_cast<uint64_t>(static_cast<int64_t>(vc.var));
  }
  return static_cast<std::size_t>(h);
}

}  // namespace zolt::laz
