// Integer equality elimination: the asserted integer equalities go into the
// incremental Diophantine system, whose substitutions rewrite and tighten
// the other integer constraints into derived constraints checked on the
// simplex; conflicts are explained by the constraints they came from.

#include "smt/theory/laz/lazsolver.h"

#include <algorithm>
#include <memory>

namespace zolt::laz {

std::vector<int> Solver::stack_constraints(const la::Solver* s) {
  // Both bounds of one constraint fill neighbouring entries.
  std::vector<int> out;
  for (auto it = s->constraint_stack_begin(); it != s->constraint_stack_end(); ++it) {
    if (it != s->constraint_stack_begin() && it->first == (it - 1)->first) {
      continue;
    }
    out.push_back(it->first);
  }
  return out;
}

Equation* Solver::get_equation(int c) {
  auto cached = equation_cache.find(c);
  if (cached != equation_cache.end()) {
    return cached->second;
  }
  const la::LinearTerm* lt = get_linear_term(c);
  Equation* result = nullptr;
  if (lt->relation != la::LinearTerm::NEQ && lt->relation != la::LinearTerm::NONE && !lt->lhs.empty()) {
    auto e = std::make_unique<Equation>();
    QNumber m(1);
    bool integral = true;
    for (const auto& vc : lt->lhs) {
      // Fresh variables have no term: such a form is not integral.
      if (!is_int_var(vc.var)) {
        integral = false;
        break;
      }
      e->add_var(vc.coeff, vc.var);
      if (!vc.coeff.is_integer()) {
        m = lcm(m, vc.coeff.get_den());
      }
    }
    if (integral) {
      if (m != 1L) {
        e->mult(m);
      }
      QNumber b = m * lt->rhs;
      b.self_neg();
      if (!b.is_integer()) {
        e->mult(b.get_den());
        b = b.get_num();
      }
      e->add_const(b);
      result = e.release();
    }
  }
  equation_cache[c] = result;
  return result;
}

bool Solver::eval_to_zero(la::Solver* s, const Equation& e) {
  la::DNumber sum(e.get_const());
  la::DNumber value;
  for (const auto& vc : e) {
    if (!s->get_abstract_value(vc.var, &value)) {
      value = la::DNumber();
    }
    sum += value * vc.coeff;
  }
  return !sum.is_inf() && sum.get_c().is_zero() && sum.get_k().is_zero();
}

void Solver::record_dioph_conflict() {
  conflict_constraints.clear();
  conflict_coeffs.clear();
  dioph_system.get_unsat_proof(&conflict_constraints, proofs_enabled ? &conflict_coeffs : nullptr);
  if (proofs_enabled) {
    proof::release(conflict_proof);
    conflict_proof = new LaZEqSubProof(conflict_constraints, conflict_coeffs);
    conflict_proof_ready = true;
  }
  ++num_eq_conflicts;
}

bool Solver::check_equalities() {
  if (integral_state != 0 || !config->laz_equality_elimination) {
    return true;
  }
  bool r = dioph_system.check();
  if (!r) {
    record_dioph_conflict();
  } else {
    bool walked = true;
    for (int c : stack_constraints(la_solver)) {
      if (termination_test) {
        (*termination_test)();
      }
      if (get_linear_term(c)->relation != la::LinearTerm::EQ) {
        continue;
      }
      Equation* e = get_equation(c);
      if (!e || dioph_system.has_equation(c)) {
        continue;
      }
      dioph_changed = true;
      // No variable in use may come back as a fresh one.
      for (const auto& vc : *e) {
        fresh_var_provider->released_set.erase(vc.var);
      }
      if (!dioph_system.add_equation(c, *e)) {
        record_dioph_conflict();
        r = false;
        walked = false;
        break;
      }
    }
    if (walked) {
      r = dioph_system.check();
      if (!r) {
        record_dioph_conflict();
      }
    }
  }
  if (dioph_changed) {
    tightened_upto = -1;
    tightening_cache.clear();
  }
  dioph_changed = false;
  return r;
}

lbool Solver::check_substitute_equalities(const hsh::HashSet<TheoryLit>& split_lits, bool full) {
  if (integral_state != 0) {
    return l_True;
  }
  std::vector<int> pending;
  auto report_walk_conflict = [this]() {
    ++num_eq_elim_conflicts;
    log(4) << "conflict found while substituting equalities" << endlog;
    return l_False;
  };
  // Tells a derived constraint to the simplex's mapper, kept out of the
  // implications reported to the engine.
  auto tell_derived = [this](int n) {
    constraint_mapper->tell_constraint(la_solver, n, linear_terms[n], true);
    auto rc = la_solver->constraints_.find(n);
    if (rc != la_solver->constraints_.end()) {
      rc->second.flags |= la::RangeConstraint::FROM_INTERFACE_EQ;
    }
  };
  int p = -1;
  for (int c : stack_constraints(la_solver)) {
    ++p;
    if (termination_test) {
      (*termination_test)();
    }
    const TheoryLit lit = term_mapper->constraint_to_lit(c);
    if (lit != tlit_Undef && split_lits.count(lit)) {
      log(4) << "ignoring constraint: " << c << " (linear: " << *get_linear_term(c) << ")" << endlog;
      continue;
    }
    if (p <= tightened_upto) {
      auto hit = tightening_cache.find(c);
      if (hit == tightening_cache.end()) {
        continue;
      }
      const int r = hit->second;
      if (r == 0) {
        log(4) << "substitution found in cache: " << *get_linear_term(c) << " --> FALSE" << endlog;
        conflict_constraints = tightened_sources[0];
        return report_walk_conflict();
      }
      log(4) << "substitution found in cache: " << *get_linear_term(c) << " --> " << *get_linear_term(r) << endlog;
      if (!get_linear_term(r)->is_true()) {
        tell_derived(r);
        pending.push_back(r);
      }
      continue;
    }
    tightened_upto = p;
    const la::LinearTerm* lt = get_linear_term(c);
    if (lt->relation == la::LinearTerm::EQ) {
      continue;
    }
    Equation* e = get_equation(c);
    if (!e) {
      continue;
    }
    Equation out;
    std::vector<int> ids;
    std::vector<QNumber> mults;
    QNumber g(0);
    const bool changed = dioph_system.apply_substitution(*e, &out, &ids, proofs_enabled ? &g : nullptr,
                                                         proofs_enabled ? &mults : nullptr);
    if (!changed) {
      tightening_cache.erase(c);
      continue;
    }
    ids.push_back(c);
    log(4) << "substitution: " << *e << " --> " << out << endlog;
    la::LinearTerm t;
    t.relation = lt->relation;
    for (const auto& vc : out) {
      if (!vc.coeff.is_zero()) {
        t.lhs.add_var(vc.coeff, vc.var);
      }
    }
    // Over the integers a rewritten <= is rounded down and a >= up.
    const QNumber minus_k = out.get_const().neg();
    t.rhs = minus_k.floor();
    if (lt->relation == la::LinearTerm::GE && !minus_k.is_integer()) {
      t.rhs += 1L;
    }
    if (t.is_false()) {
      conflict_constraints = ids;
      tightened_sources[0] = ids;
      tightening_cache[c] = 0;
      return report_walk_conflict();
    }
    const int n = term_mapper->next_constraint++;
    linear_terms[n] = t;
    tightened_sources[n] = ids;
    if (proofs_enabled) {
      tightening_data[n] = {g, mults};
    }
    if (!t.is_true()) {
      tell_derived(n);
      pending.push_back(n);
    }
    tightening_cache[c] = n;
  }

  std::size_t pushed = 0;
  bool failed = false;
  for (int n : pending) {
    ++pushed;
    const bool ok = la_solver->push_constraint(n);
    if (!la_solver->check(false) || !ok) {
      failed = true;
      break;
    }
  }
  lbool result = l_Undef;
  if (failed) {
    ++num_eq_elim_conflicts;
    std::vector<int> simplex_conflict;
    simplex_conflict.swap(la_solver->conflict_);
    if (proofs_enabled) {
      proof::release(conflict_proof);
      conflict_proof = get_tightening_proof(la_solver->get_conflict_proof());
      conflict_proof_ready = true;
    }
    conflict_constraints.clear();
    for (int k : simplex_conflict) {
      auto src = tightened_sources.find(k);
      if (src != tightened_sources.end() && k != 0) {
        conflict_constraints.insert(conflict_constraints.end(), src->second.begin(), src->second.end());
      } else {
        conflict_constraints.push_back(k);
      }
    }
    result = l_False;
  } else if (full && config->laz_internal_branch_and_bound) {
    const int r = internal_bb(split_lits, internal_bb_limit());
    if (r > 0) {
      integral_state = r == 1 ? 3 : 4;
      result = l_True;
    } else if (r < 0) {
      ++num_internal_bb_conflicts;
      result = l_False;
    }
  }
  for (; pushed > 0; --pushed) {
    const int k = la_solver->pop_constraint();
    auto rc = la_solver->constraints_.find(k);
    if (rc != la_solver->constraints_.end()) {
      rc->second.flags &= static_cast<uint8_t>(~la::RangeConstraint::FREE);
    }
  }
  // The bounds are those before the pushes again, which the last committed
  // point satisfies: the values go back to it rather than stay where a
  // failed check of the rewritten bounds left them.
  if (failed) {
    la_solver->restore_committed();
  }
  // The rewritten constraints are told for good (the cache brings them
  // back) but bound nothing once popped: their slack rows are set aside
  // until pushed again, or every later pivot would update them.
  std::vector<int> slacks;
  for (int n : pending) {
    auto rc = la_solver->constraints_.find(n);
    if (rc != la_solver->constraints_.end() && constraint_mapper->is_equation_var(rc->second.var)) {
      slacks.push_back(rc->second.var);
    }
  }
  la_solver->set_aside_free_rows(slacks);
  return result;
}

}  // namespace zolt::laz
