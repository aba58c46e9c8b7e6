// Branch-and-bound lemmas of the integer solver: plain splits of a
// non-integral variable, cuts from the unsat proof of the defining
// constraints, three-way splits of one defining constraint, and the
// rewriting of simplex conflict proofs over derived constraints into proofs
// over their sources.

#include "smt/theory/laz/lazsolver.h"
#include "smt/terms/termstream.h"

#include "smt/itp/classifier.h"
#include "smt/terms/utils/exception.h"

#include <algorithm>

namespace zolt::laz {

namespace {

// The gcd of two rationals: gcd of the numerators over the lcm of the
// denominators; dividing by it leaves coprime integers.
QNumber laz_rational_gcd(const QNumber& a, const QNumber& b) {
  // Zero is neutral here, which lets good_unsat_proof start its running gcd from 0.
  if (a.is_zero()) {
    return abs(b);
  }
  if (b.is_zero()) {
    return abs(a);
  }
  if (a.is_integer() && b.is_integer()) {
    return gcd(a, b);
  }
  // For 1/2 and 3/4 this is gcd(1, 3) / lcm(2, 4) = 1/4, and dividing by it leaves 2 and 3.
  return gcd(a.get_num(), b.get_num()) / lcm(a.get_den(), b.get_den());
}

}  // namespace

// ---------------------------------------------------------------------------
// Terms of variables and forms

const Term_* Solver::sum_term(const la::Equation& e, int skip, bool from_zero) {
  // Starting from the term 0 makes an empty form give 0 instead of null. The constant of the
  // equation is not part of the sum; callers put it into the bound.
  const Term_* sum = from_zero ? get_term(QNumber(0)) : nullptr;
  for (const auto& vc : e) {
    if (vc.var == skip || vc.coeff.is_zero()) {
      continue;
    }
    const Term_* x = term_mapper->term(vc.var);
    // One variable without a term makes the whole sum unusable, so callers have to be ready for
    // null.
    if (!x) {
      return nullptr;
    }
    const Term_* prod = term_manager->make_times(get_term(vc.coeff), x);
    sum = sum ? term_manager->make_plus(sum, prod) : prod;
  }
  return sum;
}

const Term_* Solver::get_term_for_var(int v) {
  // The equation of such a variable also contains the variable itself, which is skipped so that
  // the term is not defined through itself.
  if (constraint_mapper->is_equation_var(v)) {
    return sum_term(*constraint_mapper->get_equation(v), v, false);
  }
  return term_mapper->term(v);
}

bool Solver::var_is_good_for_bb(int v) {
  if (constraint_mapper->is_equation_var(v)) {
    for (const auto& vc : *constraint_mapper->get_equation(v)) {
      // The variable's own entry is not tested; one artificial variable among the others is enough
      // to refuse it.
      if (vc.var != v && dioph_system.is_artificial_var(vc.var, false)) {
        return false;
      }
    }
    return true;
  }
  return !dioph_system.is_artificial_var(v, false);
}

bool Solver::equation_is_good_for_bb(int v) {
  // The equation is used without a test, so v must be an equation variable. Unlike
  // var_is_good_for_bb, this also asks that the other variables be integer.
  for (const auto& vc : *constraint_mapper->get_equation(v)) {
    if (vc.var != v && (dioph_system.is_artificial_var(vc.var, false) || !is_int_var(vc.var))) {
      return false;
    }
  }
  return true;
}

const Term_* Solver::lit_term(TheoryLit l) {
  const Term_* atom = tlit_atom(l);
  return tlit_negated(l) ? term_manager->make_not(atom) : atom;
}

namespace {

// The atom under any negations, or null when it is no arithmetic atom (the
// term manager may have built a literal as a negation or decided it).
const Term_* bb_atom(TermManager* mgr, const Term_* lit) {
  while (lit->get_symbol() == mgr->get_not_symbol()) {
    lit = lit->get_child(0);
  }
  const Symbol* s = lit->get_symbol();
  const bool arith = s == mgr->get_int_leq_symbol() || s == mgr->get_rat_leq_symbol() || mgr->is_equality(s);
  return arith ? lit : nullptr;
}

}  // namespace

// A new lemma atom is not mapped here: its indices are taken when the atom
// is told, so that they are handed out in the order in which a pop gives
// them back. An atom the lemma never gets told holds none.
void Solver::mark_extended_bb_constraint(const Term_* atom) {
  atom = bb_atom(term_manager, atom);
  // An atom that is already mapped belongs to the problem or to an earlier lemma and is not marked
  // anew.
  if (!atom || term_mapper->is_mapped(atom)) {
    return;
  }
  // The flag picks the set that notify_told_atom fills: true for extended lemmas, false for plain
  // splits.
  pending_bb_atoms[atom] = true;
}

void Solver::mark_bb_split_constraint(const Term_* atom) {
  atom = bb_atom(term_manager, atom);
  if (!atom) {
    return;
  }
  if (!term_mapper->is_mapped(atom)) {
    pending_bb_atoms[atom] = false;
    return;
  }
  // Either phase of the atom may end up asserted, so the constraints of both are marked; index 0
  // means that a phase has none.
  for (const bool neg : {false, true}) {
    if (const int c = term_mapper->lit_to_constraint(mk_tlit(atom, neg))) {
      bb_split_constraints.insert(c);
    }
  }
}

void Solver::notify_told_atom(const Term_* atom, int kp, int kn) {
  auto it = pending_bb_atoms.find(atom);
  if (it == pending_bb_atoms.end()) {
    return;
  }
  hsh::HashSet<int>& set = it->second ? extended_bb_constraints : bb_split_constraints;
  for (const int c : {kp, kn}) {
    if (c != 0) {
      set.insert(c);
    }
  }
  // The entry is used up, so telling the same atom again changes nothing.
  pending_bb_atoms.erase(atom);
}

// ---------------------------------------------------------------------------
// The lemma

bool Solver::branch_and_bound(const hsh::HashSet<TheoryLit>&, itp::AtomClassifier* classifier) {
  // The result is true with or without a lemma. Whether there is one shows in
  // get_branch_and_bound_clause, which returns false while no clause is waiting.
  if (model_is_integral(false)) {
    log(4) << "found integral model" << endlog;
    return true;
  }
  log(4) << "non-integral solution found,"
         << " determining constraints for B&B" << endlog;
  // The atoms of the previous lemma were told when it was added, or never will be.
  pending_bb_atoms.clear();
  const int mode = config->laz_cuts_from_proofs_mode;
  bool cut = false;
  // A countdown of 3 lets two calls pass without a cut; the third reaches 0, restarts from
  // cuts_period and tries one. A countdown that is 0 at the start is never decremented, so no cuts
  // are tried.
  if (mode != 0 && cuts_countdown != 0 && --cuts_countdown == 0) {
    cuts_countdown = cuts_period;
    identify_defining_constraints(la_solver);
    // The proof is asked for only after the system was found infeasible, because good_unsat_proof
    // reads it from the state left in defining_system.
    cut = defining_constraints_infeasible() && good_unsat_proof();
  }
  bool extended = false;
  if (cut) {
    bool from_constraint = mode == 3;
    if (!from_constraint && classifier) {
      const Term_* t = sum_term(cut_equation, 0, false);
      // A cut over terms that share no group in the classifier would bring in a mixed atom, so the
      // lemma is made from a defining constraint instead. The null test has to come first, since a
      // cut may contain a variable without a term.
      from_constraint = !t || classifier->get_compatible_groups(t, false).empty();
    }
    if (from_constraint) {
      // Every defining constraint may be an equality, which gives no
      // three-way split: the plain lemma is made instead.
      extended = build_branch_and_bound_clause_from_defining_constraint();
    } else {
      build_branch_and_bound_clause_from_unsat_proof();
      extended = true;
    }
  }
  if (extended) {
    ++num_extended_bb_lemmas;
  } else {
    build_branch_and_bound_clause_from_var();
    ++num_bb_lemmas;
  }
  return true;
}

bool Solver::get_branch_and_bound_clause(std::vector<const Term_*>* out, bool* extended) {
  if (bb_clause.empty()) {
    return false;
  }
  // The clause is handed out once: the old content of out lands in bb_clause and is cleared, so
  // the next call returns false until a new lemma is built.
  out->swap(bb_clause);
  bb_clause.clear();
  *extended = bb_clause_extended;
  return true;
}

void Solver::build_branch_and_bound_clause_from_var() {
  log(4) << "building B&B clause from violated int var" << endlog;
  // The list must not be empty here, as the choice is made below its size.
  const int x = nonint_vars[random_below(static_cast<uint32_t>(nonint_vars.size()))];
  const Term_* t = get_term_for_var(x);
  log(4) << "found violated var: " << x << ", term: " << outtermtext(t) << endlog;
  QNumber k;
  // For a value of 2.5 the floor is 2 and the clause reads t <= 2 or 3 <= t, which rules out the
  // present value but no integer one.
  la_solver->get_floor_value(x, &k);
  bb_clause.clear();
  bb_clause.push_back(term_manager->make_leq(t, get_term(k)));
  bb_clause.push_back(term_manager->make_leq(get_term(k + 1L), t));
  // Swapping changes only which branch comes first in the clause, not its meaning.
  if (random_coin()) {
    std::swap(bb_clause[0], bb_clause[1]);
  }
  log(4) << "B&B clause is: " << bb_clause[0]->to_str() << " | " << bb_clause[1]->to_str() << endlog;
  bb_clause_extended = false;
  for (const Term_* lit : bb_clause) {
    mark_bb_split_constraint(lit);
  }
  nonint_vars.clear();
}

void Solver::build_branch_and_bound_clause_from_unsat_proof() {
  log(4) << "building B&B clause from unsat proof: " << cut_equation << endlog;
  // Division by the gcd leaves coprime integer coefficients, so the sum takes integer values while
  // the constant may be a fraction. For 2x + 4y - 3 the gcd is 2, the constant becomes -3/2 and k
  // is 1: the clause is x + 2y <= 1 or 2 <= x + 2y. The gcd is not zero, since good_unsat_proof
  // refuses that case.
  cut_equation.mult(cut_gcd.inv());
  const Term_* t = sum_term(cut_equation, 0, false);
  const QNumber k = cut_equation.get_const().neg().floor();
  bb_clause.clear();
  bb_clause.push_back(term_manager->make_leq(t, get_term(k)));
  bb_clause.push_back(term_manager->make_leq(get_term(k + 1L), t));
  log(4) << "B&B clause is: " << bb_clause[0]->to_str() << " | " << bb_clause[1]->to_str() << endlog;
  bb_clause_extended = true;
  mark_extended_bb_constraint(bb_clause[0]);
  mark_extended_bb_constraint(bb_clause[1]);
}

bool Solver::build_branch_and_bound_clause_from_defining_constraint() {
  log(4) << "building extended B&B clause from defining constraint" << endlog;
  std::vector<int> candidates;
  for (const auto& entry : defining_constraints) {
    const la::LinearTerm* lt = get_linear_term(entry.first);
    // Equalities have no side to tighten, and a constraint without a literal could not be negated
    // in the clause.
    if (lt->relation != la::LinearTerm::EQ && lt->relation != la::LinearTerm::NONE &&
        term_mapper->constraint_to_lit(entry.first) != tlit_Undef) {
      candidates.push_back(entry.first);
    }
  }
  // The old clause is left as it was, and branch_and_bound falls back to the plain split.
  if (candidates.empty()) {
    return false;
  }
  const int c = candidates[random_below(static_cast<uint32_t>(candidates.size()))];
  const la::LinearTerm* lt = get_linear_term(c);
  const QNumber& k = lt->rhs;
  const Term_* t = sum_term(lt->lhs, 0, true);
  // The constraint is divided into its boundary and the rest. For t <= 5 the parts are t = 5 and t
  // <= 4; for t < 5 the largest integer is 4, so they are t = 4 and t <= 3. GE and GT mirror this:
  // t > 5 gives t = 6 and 7 <= t.
  QNumber eq_value = k;
  const Term_* bound = nullptr;
  switch (lt->relation) {
    case la::LinearTerm::LE:
      bound = term_manager->make_leq(t, get_term(k - 1L));
      break;
    case la::LinearTerm::LT:
      eq_value = k - 1L;
      bound = term_manager->make_leq(t, get_term(k - 2L));
      break;
    case la::LinearTerm::GE:
      bound = term_manager->make_leq(get_term(k + 1L), t);
      break;
    default:  // GT
      eq_value = k + 1L;
      bound = term_manager->make_leq(get_term(k + 2L), t);
      break;
  }
  const Term_* eq = term_manager->make_equal(t, get_term(eq_value));
  const TheoryLit lit = term_mapper->constraint_to_lit(c);
  // The lowest bit of a literal is its sign, so this is the negated source constraint: the other
  // two literals matter only while the source holds.
  const Term_* first = lit_term(lit ^ 1u);
  bb_clause.clear();
  bb_clause.push_back(first);
  bb_clause.push_back(eq);
  bb_clause.push_back(bound);
  log(4) << "B&B clause is: " << outtermtext(first) << " | " << outtermtext(eq) << " | " << outtermtext(bound)
         << endlog;
  bb_clause_extended = true;
  // Only the equality and the bound are marked; the first literal is that of a constraint already
  // mapped.
  mark_extended_bb_constraint(eq);
  mark_extended_bb_constraint(bound);
  nonint_vars.clear();
  return true;
}

// ---------------------------------------------------------------------------
// Cuts from proofs

void Solver::identify_defining_constraints(la::Solver* solver) {
  // Results of an earlier round go first, as the system and the map must describe the same set of
  // constraints when the proof is read back.
  defining_system.reset();
  defining_constraints.clear();
  cut_alpha = QNumber(0);
  long n = 0;
  for (int c : stack_constraints(solver)) {
    if (termination_test) {
      (*termination_test)();
    }
    Equation* e = get_equation(c);
    // Constraints from plain splits neither define anything nor count towards the limit on
    // coefficients.
    if (!e || bb_split_constraints.count(c)) {
      continue;
    }
    // Constraints from extended lemmas may still be defining, but they are left out of the count
    // and the largest coefficient, so earlier cuts do not loosen the limit for later ones.
    if (!extended_bb_constraints.count(c)) {
      ++n;
      for (const auto& vc : *e) {
        if (abs(vc.coeff) > cut_alpha) {
          cut_alpha = abs(vc.coeff);
        }
      }
    }
    // A constraint is defining when its equation is zero at the present values of the solver, that
    // is, when the model lies on its boundary.
    if (eval_to_zero(solver, *e)) {
      defining_constraints[c] = e;
      log(4) << "found defining constraint: " << c << ", eq: " << *e << endlog;
    }
  }
  // With 3 counted constraints and a largest coefficient of 7 the limit is 100 * 3 * 7 = 2100.
  // With none counted it is 0, and good_unsat_proof then refuses every cut.
  cut_alpha *= QNumber(100 * n);
  log(4) << "alpha = " << cut_alpha << " (on " << n << " constraints)" << endlog;
}

bool Solver::defining_constraints_infeasible() {
  for (const auto& entry : defining_constraints) {
    for (const auto& vc : *entry.second) {
      // The variables are in use again by defining_system, so they must not stay listed as
      // released.
      fresh_var_provider->released_set.erase(vc.var);
    }
    if (!defining_system.add_equation(entry.first, *entry.second)) {
      // That equation alone has no integer solution: its proof names
      // it with multiplier 1, and the cut it gives is what ends a
      // search between two bounds with no multiple of the gcd.
      return true;
    }
  }
  return !defining_system.check();
}

bool Solver::good_unsat_proof() {
  defining_conflict.clear();
  std::vector<QNumber> lambda;
  defining_system.get_unsat_proof(&defining_conflict, &lambda);
  log(4) << "defining constraints infeasible, conflict of size " << defining_conflict.size() << endlog;
  if (defining_conflict.empty()) {
    return false;
  }
  // The multipliers go by position with the constraints of the conflict. Each index must still be
  // in defining_constraints, because the lookups are not tested.
  cut_equation = *defining_constraints.find(defining_conflict[0])->second;
  cut_equation.mult(lambda[0]);
  for (std::size_t i = 1; i < defining_conflict.size(); ++i) {
    cut_equation.comb_with(*defining_constraints.find(defining_conflict[i])->second, lambda[i]);
  }
  log(4) << "def_unsat_proof: " << cut_equation << endlog;
  cut_gcd = QNumber(0);
  for (const auto& vc : cut_equation) {
    cut_gcd = laz_rational_gcd(cut_gcd, vc.coeff);
  }
  // When all variables cancel there is no term to branch on, and a zero gcd could not be inverted
  // later.
  if (cut_gcd.is_zero()) {
    return false;
  }
  // Comparing with gcd times alpha is the same as comparing the coprime coefficients with alpha,
  // but without scaling the equation. With gcd 2 and alpha 300, a coefficient of 600 passes and
  // one of 602 does not.
  const QNumber threshold = cut_gcd * cut_alpha;
  log(4) << "threshold: " << threshold << endlog;
  for (const auto& vc : cut_equation) {
    if (abs(vc.coeff) > threshold) {
      return false;
    }
  }
  return true;
}

int Solver::find_in_tightening_cache(int c) const {
  auto it = tightening_cache.find(c);
  return it != tightening_cache.end() ? it->second : -1;
}

// ---------------------------------------------------------------------------
// Tightening proofs

proof::Proof* Solver::get_tightening_proof(proof::Proof* p) {
  // The map owns one reference to each image, which has to be released before the entry is
  // dropped. The method also takes over the caller's reference to p, on success and on failure
  // alike.
  for (auto& e : tightening_proofs) {
    proof::release(e.second);
  }
  tightening_proofs.clear();
  // Each tightening step below takes a fresh variable number; this mark is where they are given
  // back from.
  const int saved_next_var = term_mapper->next_var;
  auto image = [this](proof::Proof* q) -> proof::Proof* {
    auto it = tightening_proofs.find(q);
    return it != tightening_proofs.end() ? it->second : nullptr;
  };
  auto copy_coeff = [](const QNumber* q) { return q ? new QNumber(*q) : nullptr; };
  std::vector<proof::Proof*> todo{p};
  // An interruption by the termination test drops the images made so far
  // and the caller's reference, as a normal end does.
  auto drop = [this, p, saved_next_var]() {
    for (auto& e : tightening_proofs) {
      proof::release(e.second);
    }
    tightening_proofs.clear();
    proof::release(p);
    if (term_mapper->next_var > saved_next_var) {
      term_mapper->free_vars_upto(saved_next_var);
    }
  };
  try {
    while (!todo.empty()) {
      if (termination_test) {
        (*termination_test)();
      }
      proof::Proof* n = todo.back();
      // A subproof used in several places gets one image, so the sharing in the proof survives and
      // the work stays linear in its nodes.
      if (image(n)) {
        todo.pop_back();
        continue;
      }
      proof::Proof* a = nullptr;
      proof::Proof* b = nullptr;
      if (auto* cb = dynamic_cast<la::LaComb*>(n)) {
        a = cb->premise1;
        b = cb->premise2;
      } else if (auto* ne = dynamic_cast<la::LaNeq*>(n)) {
        a = ne->upper_conflict;
        b = ne->lower_conflict;
      } else if (auto* h = dynamic_cast<la::LaHyp*>(n)) {
        auto src = tightened_sources.find(h->constraint);
        // Only a hypothesis on a constraint derived by tightening is replaced by a step from its
        // sources; other hypotheses are kept and gain a reference.
        if (h->constraint != 0 && src != tightened_sources.end()) {
          auto* tp = new LaZTighteningProof();
          tp->sources = src->second;
          auto data = tightening_data.find(h->constraint);
          // Coefficients and divisor are recorded for some constraints only; without them the step
          // names just its sources.
          if (data != tightening_data.end()) {
            tp->source_coeffs = data->second.second;
            tp->divisor = data->second.first;
          }
          tp->tight_var = term_mapper->next_var++;
          tightening_proofs[n] = tp;
        } else {
          tightening_proofs[n] = proof::incref(n);
        }
        todo.pop_back();
        continue;
      } else {
        throw Exception("Unrecognized proof rule: PN4zolt5proof5ProofE");
      }
      // A premise that is null needs no image and is not waited for.
      const bool wait_a = a && !image(a);
      const bool wait_b = b && !image(b);
      if (wait_a || wait_b) {
        // The premises first; the node is built when it comes up again.
        if (wait_a) {
          todo.push_back(a);
        }
        if (wait_b) {
          todo.push_back(b);
        }
        continue;
      }
      // The new node needs references of its own, since those of the map are released at the end.
      proof::Proof* ia = a ? proof::incref(image(a)) : nullptr;
      proof::Proof* ib = b ? proof::incref(image(b)) : nullptr;
      if (auto* cb = dynamic_cast<la::LaComb*>(n)) {
        tightening_proofs[n] = new la::LaComb(copy_coeff(cb->coeff1), ia, copy_coeff(cb->coeff2), ib, 0, 0, 0);
      } else {
        auto* ne = new la::LaNeq();
        // The cast is sound because hypotheses and unknown rules have left the loop body before
        // this point.
        ne->constraint = static_cast<la::LaNeq*>(n)->constraint;
        ne->upper_conflict = ia;
        ne->lower_conflict = ib;
        tightening_proofs[n] = ne;
      }
      todo.pop_back();
    }
  } catch (...) {
    drop();
    throw;
  }
  // The result takes its reference before the map lets go of the images, otherwise it would be
  // freed with them. If p is a plain hypothesis the result is p itself, so p may also be released
  // only after this.
  proof::Proof* result = proof::incref(image(p));
  for (auto& e : tightening_proofs) {
    proof::release(e.second);
  }
  tightening_proofs.clear();
  proof::release(p);
  if (term_mapper->next_var > saved_next_var) {
    // The names given to tight_var live only inside the proof.
    term_mapper->free_vars_upto(saved_next_var);
  }
  return result;
}

}  // namespace zolt::laz
