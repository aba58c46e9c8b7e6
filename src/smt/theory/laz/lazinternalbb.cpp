// The internal branch and bound of the integer solver: a simplified copy of
// the asserted constraints on an inner simplex (redundant constraints left
// out, eliminated equalities put back as equations), the unit cube test, and
// a depth-first search with conflict-driven backjumping, learnt branching
// scores and a branch limit. The inner simplex is kept from one search to
// the next (bounds popped and pushed, rows and basis reused); the indices
// of its own constraints come from a range the term mapper never hands out.

#include "kit/Assert.h"
#include "smt/theory/laz/lazsolver.h"
#include "smt/theory/laz/lazrelation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zolt::laz {

namespace {

bool ibb_integral(const la::DNumber& d) { return !d.is_inf() && d.get_k().is_zero() && d.get_c().is_integer(); }

// The nearest integer, exactly one half rounding down, delta infinitesimal.
QNumber ibb_round(const la::DNumber& d) {
  const QNumber r = d.floor();
  const la::DNumber rest = d - la::DNumber(r);
  if (la::cmp(rest, la::DNumber(QNumber(1L) / QNumber(2L))) > 0) {
    return r + 1L;
  }
  return r;
}

}  // namespace

double Solver::BBVarScore::operator()() const {
  const double l = left_count ? -static_cast<double>(left_sum) / static_cast<double>(left_count) : 0.0;
  const double r = right_count ? -static_cast<double>(right_sum) / static_cast<double>(right_count) : 0.0;
  if (left_count && right_count) {
    return std::max(l, r);
  }
  if (left_count) {
    return l;
  }
  return r;
}

unsigned long Solver::internal_bb_limit() const {
  const long key = config->laz_internal_branch_and_bound_limit;
  if (key == 1) {
    const long n = static_cast<long>(constraint_mapper->get_all_vars().size());
    return static_cast<unsigned long>(std::min(1000L, std::max(100L, n)));
  }
  return static_cast<unsigned long>(key);
}

// ---------------------------------------------------------------------------
// Set-up

void Solver::internal_bb_push_cube_constraints(int c, la::LinearTerm& lt, bool is_int) {
  if (!config->laz_unit_cube_test) {
    return;
  }
  // The two shifted bounds of an equality contradict each other, and a
  // shifted disequality does not keep the rounded point off its value:
  // both are left out here and tested exactly on the rounded point.
  if (lt.relation == la::LinearTerm::EQ || lt.relation == la::LinearTerm::NEQ || lt.relation == la::LinearTerm::NONE) {
    return;
  }
  (void)c;
  QNumber s(0);
  for (const auto& vc : lt.lhs) {
    s += abs(vc.coeff);
  }
  s /= QNumber(2L);
  const QNumber k = lt.rhs;
  la::LinearTerm cube = lt;
  if (lt.relation == la::LinearTerm::GE || lt.relation == la::LinearTerm::GT) {
    cube.rhs = k + s;
  } else {
    cube.rhs = k - s;
  }
  cube_constraints.push_back(internal_bb_new_constraint(cube, is_int));
}

int Solver::internal_bb_new_constraint(const la::LinearTerm& lt, bool is_int) {
  const int n = bb_next_own_constraint++;
  bb_constraints.push_back(n);
  linear_terms[n] = lt;
  bb_constraint_mapper->tell_constraint(bb_solver, n, linear_terms[n], is_int);
  return n;
}

void Solver::internal_bb_reset() {
  delete bb_solver;
  bb_solver = nullptr;
  delete bb_constraint_mapper;
  bb_constraint_mapper = nullptr;
  bb_told.clear();
  bb_inner_outer.clear();
  bb_retired = 0;
  bb_stale.clear();
  bb_next_own_constraint = bb_first_own_constraint;
}

lbool Solver::internal_bb_init(const hsh::HashSet<TheoryLit>& split_lits) {
  redundant_constraints.clear();
  // Values of an earlier search must not be read for this one.
  redundant_values.clear();
  redundant_abstract_values.clear();
  if (proofs_enabled) {
    for (auto& e : bb_constraint_proofs) {
      proof::release(e.second);
    }
    bb_constraint_proofs.clear();
  }
  cube_constraints.clear();
  log(4) << "initializing internal Branch&Bound" << endlog;

  hsh::HashSet<int> redundant;
  const bool use_eq = should_use_laz_equality_elimination();
  const std::vector<int> stack = stack_constraints(la_solver);
  auto derived_of = [this](int c) {
    const int d = find_in_tightening_cache(c);
    return d > 0 ? d : c;
  };

  // Phase 1: constraints redundant on their face.
  for (int c : stack) {
    const TheoryLit lit = term_mapper->constraint_to_lit(c);
    if (lit != tlit_Undef && split_lits.count(lit)) {
      redundant.insert(c);
      continue;
    }
    const int c1 = derived_of(c);
    const la::LinearTerm lt = *get_linear_term(c1);
    if (lt.is_true()) {
      redundant.insert(c1);
      continue;
    }
    if (use_eq && !proofs_enabled && constr_is_int(c1)) {
      if (lt.relation == la::LinearTerm::EQ) {
        log(4) << (c1 == c ? "original " : "") << "constraint " << c1 << ", (linear: " << lt << ")"
               << " redundant because EQ" << endlog;
        redundant.insert(c1);
      } else if (lt.relation == la::LinearTerm::NEQ) {
        log(4) << "not checking NE constraint " << c1 << endlog;
      }
    }
  }

  // Phase 2: variables that occur on one side only, so that moving them
  // far enough satisfies all their constraints afterwards.
  const std::vector<int> vars = constraint_mapper->get_all_vars();
  uint64_t total = 0;
  for (;;) {
    uint64_t found = 0;
    for (int v : vars) {
      if (termination_test) {
        (*termination_test)();
      }
      if (dioph_system.has_substitution(v) && !proofs_enabled) {
        continue;
      }
      if (interface_term_checker && (*interface_term_checker)(v)) {
        continue;
      }
      int dir = 0;
      bool give_up = false;
      std::vector<int> list;
      for (int c : stack) {
        const int c2 = proofs_enabled ? c : derived_of(c);
        if (redundant.count(c2)) {
          continue;
        }
        const la::LinearTerm* lt = get_linear_term(c2);
        if (lt->relation != la::LinearTerm::LE && lt->relation != la::LinearTerm::GE) {
          give_up = true;
          break;
        }
        const QNumber& a = lt->lhs.get_coefficient(v);
        if (a.is_zero()) {
          continue;
        }
        const int d = ((a.sign() > 0) == (lt->relation == la::LinearTerm::LE)) ? 1 : -1;
        if (dir == 0) {
          dir = d;
        } else if (d != dir) {
          give_up = true;
          break;
        }
        list.push_back(c2);
      }
      if (give_up || dir == 0) {
        continue;
      }
      log(4) << "found " << list.size() << " redundant constraints "
             << "because of var: " << dir * v << endlog;
      if (logger->get_verbosity() > 3) {
        for (int c : list) {
          log(4) << "   " << c << endlog;
        }
      }
      for (int c : list) {
        redundant.insert(c);
      }
      found += list.size();
      redundant_constraints.emplace_back(dir * v, list);
    }
    total += found;
    if (found == 0) {
      break;
    }
  }

  // Phase 3: the inner problem, in rewritten form where there is one.
  bb_problem_constraints.clear();
  struct Entry {
    int idx;
    la::LinearTerm lt;
    bool is_int;
  };
  std::vector<Entry> entries;
  bool subst = false;
  for (int c : stack) {
    const int d = find_in_tightening_cache(c);
    int idx = c;
    bool is_int = false;
    if (d > 0 && !proofs_enabled) {
      idx = d;
      is_int = true;
    } else {
      is_int = constr_is_int(c);
    }
    la::LinearTerm lt = *get_linear_term(idx);
    if (redundant.count(idx)) {
      if (logger->get_verbosity() > 3) {
        log(4) << "skipping redundant " << (idx == c ? "original " : "") << "constraint: " << idx << ", linear: " << lt
               << endlog;
      }
      continue;
    }
    if (lt.relation == la::LinearTerm::NONE || lt.lhs.empty()) {
      // No bound of its own (a row marker): nothing to copy.
      continue;
    }
    log(4) << "adding simplified constraint: " << idx << " (original: " << c << ")"
           << ", linear: " << lt << endlog;
    if (!subst && use_eq && !proofs_enabled) {
      for (const auto& vc : lt.lhs) {
        if (dioph_system.has_substitution(vc.var)) {
          subst = true;
          break;
        }
      }
    }
    entries.push_back({idx, std::move(lt), is_int});
  }

  // The inner solver of the last search is kept unless a variable it may
  // hold was released, its rows have grown well beyond the problem's, it
  // holds too many retired constraints, or (with proofs, whose leaves
  // name the outer indices) one of its outer constraints now stands for
  // another term.
  auto same_told = [](const BBTold& t, const Entry& e) {
    return t.is_int == e.is_int && t.lt.relation == e.lt.relation && t.lt.rhs == e.lt.rhs &&
           la::ConstraintMapper::Equation_hash_eq()(&t.lt.lhs, &e.lt.lhs);
  };
  bool reuse = bb_solver != nullptr && term_mapper->lowest_freed >= bb_var_top &&
               bb_next_own_constraint < std::numeric_limits<int>::max() - (1 << 24) &&
               bb_solver->tableau_.num_rows() <= 2 * (entries.size() + vars.size()) + 64 &&
               bb_retired <= 4 * entries.size() + 256;
  for (std::size_t i = 0; reuse && proofs_enabled && i < entries.size(); ++i) {
    auto told = bb_told.find(entries[i].idx);
    reuse = told == bb_told.end() || same_told(told->second, entries[i]);
  }
  if (reuse) {
    while (bb_solver->constraint_stack_begin() != bb_solver->constraint_stack_end()) {
      bb_solver->pop_constraint();
    }
    // The last search's own constraints were told last: their bounds
    // go newest first (their rows stay, shared by equal forms).
    for (auto it = bb_stale.rbegin(); it != bb_stale.rend(); ++it) {
      if (bb_solver->constraints_.find(*it) != bb_solver->constraints_.end()) {
        bb_solver->retract_bound(*it);
      }
    }
    bb_stale.clear();
    bb_solver->in_conflict_ = false;
    bb_solver->conflict_.clear();
  } else {
    if (bb_solver) {
      ++num_internal_bb_rebuilds;
    }
    internal_bb_reset();
    bb_constraint_mapper = new la::ConstraintMapper(term_mapper);
    bb_solver = create_bb_solver();
    bb_solver->deduction_level_ = 0;
    bb_solver->eliminate_unconstrained_ = false;
    bb_solver->proofs_enabled_ = proofs_enabled;
    bb_constraint_mapper->set_proof_logging(proofs_enabled);
  }
  bb_solver->termination_test_ = termination_test;
  bb_problem_pushes.clear();
  bb_inner_outer.clear();
  for (Entry& e : entries) {
    int inner = e.idx;
    auto told = bb_told.find(e.idx);
    if (told == bb_told.end()) {
      if (bb_constraint_mapper->tell_constraint(bb_solver, e.idx, e.lt, e.is_int)) {
        bb_told[e.idx] = {e.lt, e.is_int, e.idx};
      }
    } else if (same_told(told->second, e)) {
      inner = told->second.inner;
    } else {
      // The constraint the inner solver holds under this index stays told
      // (a bound is retracted newest first only) and is never pushed again.
      TELD_ASSERT(!proofs_enabled);
      inner = bb_next_own_constraint++;
      ++bb_retired;
      bb_constraint_mapper->tell_constraint(bb_solver, inner, e.lt, e.is_int);
      told->second = {e.lt, e.is_int, inner};
    }
    if (inner != e.idx) {
      bb_inner_outer[inner] = e.idx;
    }
    bb_problem_constraints.push_back(e.idx);
    bb_problem_pushes.push_back(inner);
  }
  for (Entry& e : entries) {
    internal_bb_push_cube_constraints(e.idx, e.lt, e.is_int);
  }

  // Phase 4: the equalities that elimination took over, as equations
  // defining each eliminated variable over the system's parameters.
  if (subst) {
    log(4) << "internal BB: adding equations "
           << "in the diophantine tableau" << endlog;
    for (int v : vars) {
      if (!dioph_system.has_substitution(v)) {
        continue;
      }
      Equation form;
      form.add_var(QNumber(1L), v);
      Equation e;
      std::vector<int> used;
      QNumber g(0);
      dioph_system.apply_substitution(form, &e, &used, &g, nullptr);
      la::LinearTerm lt;
      lt.relation = la::LinearTerm::EQ;
      for (const auto& vc : e) {
        if (!vc.coeff.is_zero()) {
          lt.lhs.add_var(vc.coeff, vc.var);
        }
      }
      lt.lhs.add_var(g.is_zero() ? QNumber(-1L) : g.inv().neg(), v);
      lt.rhs = e.get_const().neg();
      const int n = internal_bb_new_constraint(lt, true);
      bb_problem_constraints.push_back(n);
      bb_problem_pushes.push_back(n);
      tightened_sources[n] = used;
      log(4) << "  adding diophantine equation: " << n << ", linear: " << lt << endlog;
      internal_bb_push_cube_constraints(n, lt, true);
    }
  }

  // The variables of this copy: the kept solver also holds rows of
  // earlier searches that bound nothing now, and their slack variables
  // are no candidates for a branch (a fresh copy would not have them).
  bb_vars.clear();
  TELD_ASSERT(bb_problem_pushes.size() == bb_problem_constraints.size());
  for (std::size_t i = 0; i < bb_problem_pushes.size(); ++i) {
    auto rc = bb_solver->constraints_.find(bb_problem_pushes[i]);
    if (rc != bb_solver->constraints_.end()) {
      bb_vars.push_back(rc->second.var);
    }
    for (const auto& vc : get_linear_term(bb_problem_constraints[i])->lhs) {
      bb_vars.push_back(vc.var);
    }
  }
  std::sort(bb_vars.begin(), bb_vars.end());
  bb_vars.erase(std::unique(bb_vars.begin(), bb_vars.end()), bb_vars.end());

  // Phase 5: the first check, then the unit cube test.
  lbool result = l_Undef;
  for (int c : bb_problem_pushes) {
    if (!bb_solver->push_constraint(c)) {
      result = l_False;
    }
  }
  if (!bb_solver->check(false)) {
    result = l_False;
  }
  const auto take_conflict = [&]() {
    conflict_constraints.clear();
    std::vector<int> appended;
    for (int inner : bb_solver->conflict_) {
      const int k = bb_outer(inner);
      auto src = tightened_sources.find(k);
      if (k != 0 && src != tightened_sources.end()) {
        appended.insert(appended.end(), src->second.begin(), src->second.end());
      } else {
        conflict_constraints.push_back(k);
      }
    }
    conflict_constraints.insert(conflict_constraints.end(), appended.begin(), appended.end());
  };
  if (result == l_False) {
    take_conflict();
  }
  log(4) << "internal BB: tot_redundant: " << total << endlog;
  bb_cut_equations.clear();
  if (result == l_Undef && config->laz_unit_cube_test) {
    std::size_t pushed = 0;
    bool ok = true;
    for (int c : cube_constraints) {
      ++pushed;
      if (!bb_solver->push_constraint(c)) {
        ok = false;
        break;
      }
    }
    ok = ok && bb_solver->check(false) && cube_point_holds();
    if (ok) {
      result = l_True;
    } else {
      for (; pushed > 0; --pushed) {
        bb_solver->pop_constraint();
      }
      bb_solver->in_conflict_ = false;
      bb_solver->conflict_.clear();
      // Popping the cube's bounds moves no value: the point the test left
      // may break the problem's own bounds, and the search must not start
      // from it (an integral point there would pass for a model). The
      // point of the first check satisfies the problem's bounds: it comes
      // back (a failed test leaves its variables on the shifted bounds),
      // and the check confirms it without pivots.
      bb_solver->restore_committed();
      if (!bb_solver->check(false)) {
        result = l_False;
        take_conflict();
      }
    }
  }
  cube_constraints.clear();
  return result;
}

bool Solver::cube_point_holds() {
  // The rounded point must satisfy every constraint of the copy: the
  // equalities and disequalities had no shifted bounds to guarantee it.
  for (int c : bb_problem_constraints) {
    const la::LinearTerm* lt = get_linear_term(c);
    la::DNumber sum;
    for (const auto& vc : lt->lhs) {
      la::DNumber x;
      if (!bb_solver->get_abstract_value(vc.var, &x) || x.is_inf()) {
        x = la::DNumber();
      }
      if (!ibb_integral(x) && (dioph_system.is_artificial_var(vc.var, false) || is_int_var(vc.var))) {
        x = la::DNumber(ibb_round(x));
      }
      sum += x * vc.coeff;
    }
    if (!relation_holds(sum, lt->relation, lt->rhs)) {
      log(4) << "internal BB: unit cube point violates constraint " << c << endlog;
      return false;
    }
  }
  return true;
}

void Solver::internal_bb_deinit() {
  // The inner solver keeps its own constraints (the model of a search
  // that succeeded reads their bounds) until the next search retracts
  // them.
  for (int c : bb_constraints) {
    linear_terms.erase(c);
    tightened_sources.erase(c);
    tightening_cache.erase(c);
    auto eq = equation_cache.find(c);
    if (eq != equation_cache.end()) {
      delete eq->second;
      equation_cache.erase(c);
    }
  }
  bb_stale.insert(bb_stale.end(), bb_constraints.begin(), bb_constraints.end());
  bb_constraints.clear();
  // The inner slack variables stay taken in the shared counter; whoever
  // releases variables below this point retires the inner solver.
  bb_var_top = term_mapper->next_var;
  term_mapper->lowest_freed = std::numeric_limits<int>::max();
  bb_frames.clear();
  if (proofs_enabled) {
    for (auto& e : bb_constraint_proofs) {
      proof::release(e.second);
    }
    bb_constraint_proofs.clear();
  }
}

// ---------------------------------------------------------------------------
// Search

bool Solver::internal_bb_model_is_integral() {
  // The copy's variables, those bounded only by their own constraints
  // (which have no place in the tableau) included.
  const std::vector<int>& vars = bb_vars;
  auto scan = [&]() {
    nonint_vars.clear();
    la::DNumber value;
    for (int v : vars) {
      if (should_skip_variable(v) || !bb_solver->get_abstract_value(v, &value) || ibb_integral(value)) {
        continue;
      }
      if (dioph_system.is_artificial_var(v, false) || is_int_var(v)) {
        nonint_vars.push_back(v);
      }
    }
  };
  scan();
  if (nonint_vars.empty() && !bb_solver->diseqs_.empty()) {
    bb_solver->adjust_model_for_disequalities();
    scan();
    if (nonint_vars.empty()) {
      // The repair may fail to place every disequality: such a model
      // is no answer, and there is nothing to branch on.
      for (int d : bb_solver->diseqs_) {
        const la::RangeConstraint& rc = bb_solver->constraints_[d];
        la::DNumber x;
        if (bb_solver->get_abstract_value(rc.var, &x) && la::cmp(x, rc.bound) == 0) {
          bb_diseq_stuck = true;
          return false;
        }
      }
    }
  }
  return nonint_vars.empty();
}

int Solver::internal_bb_pick_variable() {
  if (nonint_vars.empty()) {
    return 0;
  }
  int best = 0;
  double best_score = 0;
  for (int v : nonint_vars) {
    auto it = bb_var_scores.find(v);
    if (it == bb_var_scores.end()) {
      continue;
    }
    if (proofs_enabled && dioph_system.is_artificial_var(v, false)) {
      continue;
    }
    if (should_skip_variable(v)) {
      continue;
    }
    const double s = it->second();
    if (best == 0 || s > best_score) {
      best = v;
      best_score = s;
    }
  }
  if (best != 0) {
    return best;
  }
  const int v = nonint_vars[random_below(static_cast<uint32_t>(nonint_vars.size()))];
  if (!proofs_enabled || !dioph_system.is_artificial_var(v, false)) {
    return v;
  }
  for (int w : nonint_vars) {
    if (!dioph_system.is_artificial_var(w, false)) {
      return w;
    }
  }
  return nonint_vars.back();
}

bool Solver::internal_bb_branch(bool branch_on_proofs) {
  log(4) << "internal BB: building BBFrame" << endlog;
  la::LinearTerm first;
  la::LinearTerm second;
  int var = 0;
  bool have = false;
  if (branch_on_proofs) {
    identify_defining_constraints(bb_solver);
    if (defining_constraints_infeasible() && good_unsat_proof()) {
      log(4) << "internal BB: branching on unsat proof: " << cut_equation << endlog;
      cut_equation.mult(cut_gcd.inv());
      if (bb_cut_equations.count(cut_equation)) {
        const QNumber k = cut_equation.get_const().neg().floor();
        for (const auto& vc : cut_equation) {
          if (!vc.coeff.is_zero()) {
            first.lhs.add_var(vc.coeff, vc.var);
          }
        }
        second.lhs = first.lhs;
        first.relation = la::LinearTerm::LE;
        first.rhs = k;
        second.relation = la::LinearTerm::GE;
        second.rhs = k + 1L;
        have = true;
      } else {
        bb_cut_equations.insert(cut_equation);
      }
    }
  }
  if (!have) {
    var = internal_bb_pick_variable();
    if (var == 0) {
      return false;
    }
    QNumber k;
    bb_solver->get_floor_value(var, &k);
    nonint_vars.clear();
    first.lhs.add_var(QNumber(1L), var);
    second.lhs.add_var(QNumber(1L), var);
    first.relation = la::LinearTerm::LE;
    first.rhs = k;
    second.relation = la::LinearTerm::GE;
    second.rhs = k + 1L;
  }
  int idx[2];
  la::LinearTerm* terms[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    idx[i] = internal_bb_new_constraint(*terms[i], true);
  }
  if (var == 0) {
    // A branch on an unsat proof bounds a combination: its slack variable
    // joins the copy's variables.
    auto rc = bb_solver->constraints_.find(idx[0]);
    if (rc != bb_solver->constraints_.end()) {
      auto at = std::lower_bound(bb_vars.begin(), bb_vars.end(), rc->second.var);
      if (at == bb_vars.end() || *at != rc->second.var) {
        bb_vars.insert(at, rc->second.var);
      }
    }
  }
  if (random_coin()) {
    std::swap(idx[0], idx[1]);
  }
  BBFrame f;
  f.var = var;
  f.left = idx[0];
  f.right = idx[1];
  bb_frames.push_back(std::move(f));
  return true;
}

void Solver::bb_refute(BBFrame& f, int b) {
  conflict_constraints.clear();
  for (int inner : bb_solver->conflict_) {
    conflict_constraints.push_back(bb_outer(inner));
  }
  if (proofs_enabled) {
    proof::Proof* p = get_tightening_proof(bb_solver->get_conflict_proof());
    auto old = bb_constraint_proofs.find(b);
    if (old != bb_constraint_proofs.end()) {
      proof::release(old->second);
    }
    bb_constraint_proofs[b] = p;
    log(4) << "internal BB: attached proof to "
           << "constraint: " << b << endlog;
  }
  for (int k : conflict_constraints) {
    f.conflict_set.insert(k);
  }
  // The inner solver is consistent again once the branch bound is popped.
  bb_solver->in_conflict_ = false;
}

proof::Proof* Solver::bb_make_proof(int l, int r) {
  auto pl = bb_constraint_proofs.find(l);
  auto pr = bb_constraint_proofs.find(r);
  proof::Proof* left = pl != bb_constraint_proofs.end() ? pl->second : nullptr;
  if (pr != bb_constraint_proofs.end() && pr->second) {
    return new LaZInternalBBProof(proof::incref(left), proof::incref(pr->second), l, r, *get_linear_term(l),
                                  *get_linear_term(r));
  }
  return proof::incref(left);
}

int Solver::internal_bb(const hsh::HashSet<TheoryLit>& split_lits, unsigned long limit) {
  ++num_internal_bb_calls;
  bb_diseq_stuck = false;
  const int saved_next_constraint = term_mapper->next_constraint;
  std::size_t depth = 0;
  proof::Proof* proof = nullptr;
  uint64_t branches = 0;
  // A branch bound comes off after a refutation (its own or its
  // subtree's): the bounds left are those of a node at or above the last
  // successful check, so its point satisfies them and the next branch
  // starts from it, not from where the refuted check left the values.
  auto bb_pop_branch = [&]() {
    bb_solver->pop_constraint();
    bb_solver->restore_committed();
  };
  // Whatever way the search is left (an interruption included), the
  // branch bounds come off the inner solver and the borrowed indices go
  // back.
  auto unwind = [&]() {
    for (; depth > 0; --depth) {
      bb_solver->pop_constraint();
    }
    internal_bb_deinit();
  };
  int result = 0;
  try {
    const lbool r = internal_bb_init(split_lits);
    if (r != l_Undef) {
      internal_bb_deinit();
      return r == l_False ? -1 : 2;
    }
    bb_frames.clear();
    conflict_constraints.clear();
    const bool branch_on_proofs = config->laz_cuts_from_proofs_mode == 1;
    int status = 1;
    bool timeout = false;
    bool done = false;
    while (!done) {
      if (termination_test) {
        (*termination_test)();
      }
      if (status == 1) {
        if (internal_bb_model_is_integral()) {
          log(4) << "internal BB: found integral model" << endlog;
          unwind();
          conflict_constraints.clear();
          result = 1;
          break;
        }
        log(4) << "internal BB: non-integral solution found,"
               << " determining constraints for B&B" << endlog;
        if (!bb_frames.empty()) {
          BBVarScore& s = bb_var_scores[bb_frames.back().var];
          const uint64_t n = nonint_vars.size();
          // The sample belongs to the branch just entered: the first
          // while the second is still open, else the second (entered
          // after the first was refuted). The score is then the better
          // side's mean; filing every sample under the first side made it
          // the mean of both, and over the seed sweeps of random clauses
          // the split took fewer conflicts.
          if (bb_frames.back().right > 0) {
            s.left_sum += n;
            ++s.left_count;
          } else {
            s.right_sum += n;
            ++s.right_count;
          }
        }
        if (bb_diseq_stuck || !internal_bb_branch(branch_on_proofs)) {
          log(4) << "internal BB: couldn't find "
                 << "a suitable variable for branching" << endlog;
          nonint_vars.clear();
          conflict_constraints.clear();
          timeout = true;
          break;
        }
        nonint_vars.clear();
      }
      if (limit != 0 && branches >= limit) {
        log(4) << "internal BB: reached limit on branches" << endlog;
        conflict_constraints.clear();
        timeout = true;
        break;
      }
      BBFrame* f = &bb_frames.back();
      bool go_right = false;
      if (f->left > 0) {
        log(4) << "internal BB: going left, constraint: " << f->left << ", " << *get_linear_term(f->left) << endlog;
        ++branches;
        const int b = f->left;
        bool ok = bb_solver->push_constraint(b);
        f->left = -b;
        ++depth;
        ok = ok && bb_solver->check(false);
        if (ok) {
          status = 1;
          continue;
        }
        log(4) << "internal BB: conflict left!" << endlog;
        bb_refute(*f, b);
        bb_pop_branch();
        --depth;
        go_right = true;
      } else if (f->right < 1) {
        go_right = false;
      } else {
        bb_pop_branch();
        --depth;
        go_right = true;
      }
      if (go_right) {
        log(4) << "internal BB: going right, constraint: " << f->right << ", " << *get_linear_term(f->right) << endlog;
        ++branches;
        const int b = f->right;
        bool ok = bb_solver->push_constraint(b);
        f->right = -b;
        ++depth;
        ok = ok && bb_solver->check(false);
        if (ok) {
          status = 1;
          continue;
        }
        log(4) << "internal BB: conflict right!" << endlog;
        bb_refute(*f, b);
      }
      // Backtrack: both branches of f are refuted; its last branch
      // bound is still pushed.
      bb_pop_branch();
      --depth;
      bb_solver->in_conflict_ = false;
      const int l = std::abs(f->left);
      const int rt = std::abs(f->right);
      if (bb_frames.size() == 1) {
        log(4) << "internal BB: final conflict!" << endlog;
        conflict_constraints.clear();
        for (int k : f->conflict_set) {
          if (k == l || k == rt) {
            continue;
          }
          log(4) << " BB: constr: " << k << endlog;
          auto src = tightened_sources.find(k);
          if (k != 0 && src != tightened_sources.end()) {
            conflict_constraints.insert(conflict_constraints.end(), src->second.begin(), src->second.end());
          } else {
            conflict_constraints.push_back(k);
          }
        }
        if (proofs_enabled) {
          proof = bb_make_proof(l, rt);
        }
        log(4) << "internal BB: backtracking" << endlog;
        std::vector<int> conflict;
        conflict.swap(conflict_constraints);
        unwind();
        conflict_constraints.swap(conflict);
        result = -1;
        done = true;
        break;
      }
      f->conflict_set.erase(l);
      f->conflict_set.erase(rt);
      BBFrame& p = bb_frames[bb_frames.size() - 2];
      const bool in_first = p.right > 0;
      if (in_first && !f->conflict_set.count(std::abs(p.left))) {
        log(4) << "internal BB: backjumping over "
               << "constraint: " << p.right << endlog;
        p.right = -p.right;
        p.conflict_set.clear();
      }
      if (proofs_enabled) {
        const int a = in_first ? std::abs(p.left) : std::abs(p.right);
        proof::Proof* fp = bb_make_proof(l, rt);
        auto old = bb_constraint_proofs.find(a);
        if (old != bb_constraint_proofs.end()) {
          proof::release(old->second);
        }
        bb_constraint_proofs[a] = fp;
        log(4) << "internal BB: "
               << "attached proof to constraint: " << a << endlog;
      }
      for (int k : f->conflict_set) {
        p.conflict_set.insert(k);
      }
      log(4) << "internal BB: backtracking" << endlog;
      bb_frames.pop_back();
      status = -1;
    }
    if (timeout) {
      ++num_internal_bb_timeouts;
      unwind();
      conflict_constraints.clear();
      result = 0;
    }
  } catch (...) {
    unwind();
    // An interruption may have left the inner solver half set up.
    internal_bb_reset();
    proof::release(proof);
    conflict_constraints.clear();
    num_internal_bb_branches += branches;
    if (term_mapper->next_constraint != saved_next_constraint) {
      term_mapper->next_constraint = saved_next_constraint;
    }
    throw;
  }
  num_internal_bb_branches += branches;
  if (proofs_enabled && proof) {
    proof::release(conflict_proof);
    conflict_proof = proof;
    conflict_proof_ready = true;
  } else {
    proof::release(proof);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Values of the inner model

// The rounded unit cube point satisfies the constraints together with the
// real values at the model's concrete delta only while rounding the
// concrete values gives the delta-rational rounding: the cap keeps each
// rounded value within half its distance to the next rounding boundary.
QNumber Solver::unit_cube_delta_cap() {
  QNumber cap(1L);
  const QNumber half = QNumber(1L) / QNumber(2L);
  auto limit = [&](int v) {
    if (!dioph_system.is_artificial_var(v, true) && !is_int_var(v)) {
      return;
    }
    la::DNumber d;
    if (!bb_solver->get_abstract_value(v, &d) || d.is_inf() || d.get_k().is_zero()) {
      return;
    }
    const QNumber r = ibb_round(d);
    const QNumber& k = d.get_k();
    // c + delta * k stays within (r - 1/2, r + 1/2].
    const QNumber room = k.sign() > 0 ? (r + half - d.get_c()) / k : (d.get_c() - (r - half)) / k.neg();
    const QNumber q = room / QNumber(2L);
    if (q < cap) {
      cap = q;
    }
  };
  for (std::size_t i = 0; i < bb_solver->var_bounds.size(); ++i) {
    limit(static_cast<int>(i));
  }
  for (const auto& record : bb_solver->tableau_.get_eliminated_records()) {
    if (bb_solver->tableau_.is_eliminated(record.first)) {
      limit(record.first);
    }
  }
  return cap;
}

bool Solver::internal_bb_get_value(int v, QNumber* out) {
  if (!bb_solver || !bb_solver->get_value(v, out)) {
    return false;
  }
  if (integral_state == 3 || out->is_integer()) {
    return true;
  }
  if (!dioph_system.is_artificial_var(v, true) && !is_int_var(v)) {
    return true;
  }
  // The unit cube point rounds to an integral solution for every small
  // enough delta; rounding the delta-rational keeps the values the same
  // whatever delta the model picked.
  la::DNumber d;
  if (bb_solver->get_abstract_value(v, &d) && !d.is_inf()) {
    *out = ibb_round(d);
  } else {
    *out = ibb_round(la::DNumber(*out));
  }
  return true;
}

bool Solver::internal_bb_get_abstract_value(int v, la::DNumber* out) {
  auto it = redundant_abstract_values.find(v);
  if (it != redundant_abstract_values.end()) {
    *out = la::DNumber(it->second);
    return true;
  }
  if (!bb_solver || !bb_solver->get_abstract_value(v, out)) {
    return false;
  }
  if (integral_state == 3 || out->is_inf() || ibb_integral(*out)) {
    return true;
  }
  if (!dioph_system.is_artificial_var(v, false) && !is_int_var(v)) {
    return true;
  }
  *out = la::DNumber(ibb_round(*out));
  return true;
}

}  // namespace zolt::laz
