// Integer models of the integer solver: values from the main simplex, from
// it through the Diophantine substitutions, or from the inner simplex of the
// internal branch and bound; values of the variables the set-up dropped as
// redundant; the abstract model of theory combination with the model
// mutation of its interface variables.

#include "smt/theory/laz/lazsolver.h"
#include "smt/theory/laz/lazrelation.h"

#include "smt/terms/utils/exception.h"

namespace zolt::laz {

bool Solver::IntVarTest::operator()(int v) const {
  if (!all_int && dioph->has_substitution(v)) {
    return false;
  }
  if (dioph->is_artificial_var(v, false)) {
    return true;
  }
  const Term_* t = mapper->term(v);
  return t && t->get_symbol()->get_output_type() == tm->get_int_type();
}

bool Solver::get_model_value(int v, QNumber* out) {
  if (integral_state == 0) {
    throw Exception("unexpected call to laz::Solver::get_model_value()");
  }
  if (integral_state == 2) {
    return la_solver->get_value(v, out);
  }
  Equation e;
  if (dioph_system.get_model_value(v, &e)) {
    QNumber value = e.get_const();
    for (const auto& vc : e) {
      QNumber x(0);
      bool found = false;
      if (integral_state == 1) {
        found = la_solver->get_value(vc.var, &x);
      } else {
        auto r = redundant_values.find(vc.var);
        if (r != redundant_values.end()) {
          x = r->second;
          found = true;
        } else {
          found = internal_bb_get_value(vc.var, &x);
        }
      }
      if (!found) {
        x = QNumber(0);
      }
      value += vc.coeff * x;
    }
    if (is_int_var(v) && !value.is_integer()) {
      throw Exception("non-integer model value");
    }
    *out = value;
    return true;
  }
  if (integral_state == 1) {
    return la_solver->get_value(v, out);
  }
  auto r = redundant_values.find(v);
  if (r != redundant_values.end()) {
    *out = r->second;
    return true;
  }
  if (internal_bb_get_value(v, out)) {
    if (is_int_var(v) && !out->is_integer()) {
      throw Exception("non-integer model value");
    }
    return true;
  }
  if (la_solver->tableau_.is_basic(v) || la_solver->tableau_.has_column(v)) {
    *out = QNumber(0);
    return true;
  }
  return false;
}

bool Solver::get_abstract_model_value(int v, la::DNumber* out) {
  if (integral_state == 2) {
    return la_solver->get_abstract_value(v, out);
  }
  Equation e;
  if (dioph_system.get_model_value(v, &e)) {
    la::DNumber value(e.get_const());
    for (const auto& vc : e) {
      la::DNumber x;
      bool found =
          integral_state < 3 ? la_solver->get_abstract_value(vc.var, &x) : internal_bb_get_abstract_value(vc.var, &x);
      if (!found || x.is_inf()) {
        x = la::DNumber();
      }
      value += x * vc.coeff;
    }
    *out = value;
    return true;
  }
  if (integral_state >= 3) {
    return internal_bb_get_abstract_value(v, out);
  }
  return la_solver->get_abstract_value(v, out);
}

bool Solver::equal_in_model(int a, int b) {
  la::DNumber va;
  la::DNumber vb;
  if (!get_abstract_model_value(a, &va) || !get_abstract_model_value(b, &vb)) {
    return false;
  }
  return la::cmp(va, vb) == 0;
}

bool Solver::is_true_in_model(int c) {
  const la::LinearTerm t = *get_linear_term(c);
  QNumber sum(0);
  try {
    for (const auto& vc : t.lhs) {
      QNumber x;
      if (!get_model_value(vc.var, &x)) {
        return false;
      }
      sum += vc.coeff * x;
    }
  } catch (const Exception&) {
    return false;
  }
  return relation_holds(t.relation, sum < t.rhs ? -1 : (sum == t.rhs ? 0 : 1), false);
}

void Solver::notify_pushed_constraint(int c) {
  // The values a new constraint could be read against are not those of
  // the model handed out later: the main simplex moves on at its next
  // check, and the inner model is only built by build_model (with a delta
  // of its choosing). A known integer model is therefore given up by
  // every push, and the next check decides again.
  (void)c;
  integral_state = 0;
}

bool Solver::substitution_model_holds() {
  dioph_system.build_model();
  const int saved = integral_state;
  integral_state = 1;
  bool ok = true;
  for (int c : stack_constraints(la_solver)) {
    const la::LinearTerm t = *get_linear_term(c);
    if (t.relation == la::LinearTerm::NONE || t.lhs.empty()) {
      continue;
    }
    bool substituted = false;
    la::DNumber sum;
    la::DNumber plain;
    for (const auto& vc : t.lhs) {
      la::DNumber x;
      substituted = substituted || dioph_system.has_substitution(vc.var);
      if (!get_abstract_model_value(vc.var, &x) || x.is_inf()) {
        x = la::DNumber();
      }
      sum += x * vc.coeff;
      la::DNumber y;
      if (!la_solver->get_abstract_value(vc.var, &y) || y.is_inf()) {
        y = la::DNumber();
      }
      plain += y * vc.coeff;
    }
    // A disequality the simplex does not keep yet would be repaired
    // later by moving values, parameters of the substitutions among
    // them.
    if ((substituted && !relation_holds(sum, t.relation, t.rhs)) ||
        (t.relation == la::LinearTerm::NEQ && !relation_holds(plain, t.relation, t.rhs))) {
      log(4) << "substituted model violates constraint " << c << endlog;
      ok = false;
      break;
    }
  }
  integral_state = saved;
  return ok;
}

template <class Value>
void Solver::compute_redundant_values(hsh::HashMap<int, QNumber>& out, const Value& value) {
  for (auto it = redundant_constraints.rbegin(); it != redundant_constraints.rend(); ++it) {
    const int s = it->first;
    const int v = s < 0 ? -s : s;
    QNumber best(0);
    bool first = true;
    for (int c : it->second) {
      const la::LinearTerm* t = get_linear_term(c);
      const QNumber& av = t->lhs.get_coefficient(v);
      if (av.is_zero()) {
        // The constraint no longer mentions v (its index was given
        // back and reused): it says nothing about v.
        continue;
      }
      QNumber acc = t->rhs.neg();
      for (const auto& vc : t->lhs) {
        if (vc.var == v) {
          continue;
        }
        QNumber x;
        auto r = out.find(vc.var);
        if (r != out.end()) {
          acc += vc.coeff * r->second;
        } else if (value(vc.var, &x)) {
          acc += vc.coeff * x;
        }
      }
      if (t->relation == la::LinearTerm::GE) {
        acc = acc.neg();
      }
      const QNumber a = abs(av);
      QNumber x;
      if (s < 0) {
        x = (acc / a).floor() + 1L;
        if (first || x > best) {
          best = x;
        }
      } else {
        x = (acc.neg() / a).floor();
        if (first || x < best) {
          best = x;
        }
      }
      first = false;
    }
    out[v] = best;
  }
}

void Solver::build_model(const std::vector<la::Equation>& eqs) {
  if (integral_state == 0) {
    throw Exception("unexpected call to laz::Solver::build_model()");
  }
  if (integral_state == 2) {
    la_solver->build_model(eqs);
    return;
  }
  dioph_system.build_model();
  if (integral_state == 1) {
    la_solver->build_model(eqs);
    return;
  }
  std::vector<la::Equation> copies;
  copies.reserve(eqs.size());
  for (const la::Equation& e : eqs) {
    copies.push_back(e);
    dioph_system.apply_model(copies.back());
  }
  if (integral_state > 3) {
    bb_solver->set_delta_cap(unit_cube_delta_cap());
  } else {
    bb_solver->clear_delta_cap();
  }
  bb_solver->build_model(copies);
  redundant_abstract_values.clear();
  redundant_values.clear();
  compute_redundant_values(redundant_values, [this](int w, QNumber* x) { return internal_bb_get_value(w, x); });
}

void Solver::build_abstract_model(const hsh::HashSet<const Term_*>& terms) {
  if (integral_state == 0) {
    throw Exception("unexpected call to laz::Solver::build_abstract_model()");
  }
  if (integral_state != 2) {
    dioph_system.build_model();
  }
  la::Solver* s = integral_state >= 3 ? bb_solver : la_solver;
  for (const Term_* t : terms) {
    const int v = term_mapper->variable(t, true);
    if (v == 0) {
      continue;
    }
    Equation e;
    if (integral_state == 2 || !dioph_system.get_model_value(v, &e)) {
      s->interface_vars_.insert(v);
      s->ensure_value(v);
      continue;
    }
    s->interface_vars_.erase(v);
    for (const auto& vc : e) {
      s->interface_vars_.insert(vc.var);
      s->ensure_value(vc.var);
    }
  }
  // The state-1 model holds because the parameters of the substitutions
  // stay where the check left them (their rewritten bounds are popped),
  // and the unit-cube model because its rounded point was tested as it
  // is: neither is moved.
  const bool movable = integral_state == 2 || integral_state == 3;
  if (movable && !s->interface_vars_.empty()) {
    IntVarTest test{term_manager, term_mapper, &dioph_system, integral_state == 2};
    s->do_model_mutation(test);
    s->adjust_model_for_disequalities();
  }
  if (integral_state >= 3) {
    redundant_abstract_values.clear();
    for (auto& entry : redundant_constraints) {
      std::vector<int>& cs = entry.second;
      std::size_t kept = 0;
      for (int c : cs) {
        if (term_mapper->constraint_to_lit(c) != tlit_Undef || linear_terms.find(c) != linear_terms.end()) {
          cs[kept++] = c;
        }
      }
      cs.resize(kept);
    }
    compute_redundant_values(redundant_abstract_values, [this](int w, QNumber* x) {
      la::DNumber d;
      if (!internal_bb_get_abstract_value(w, &d) || d.is_inf()) {
        return false;
      }
      *x = d.get_c();
      return true;
    });
  }
}

}  // namespace zolt::laz
