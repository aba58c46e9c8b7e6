// Disequalities and models of the simplex solver: the complete check of the
// pushed disequalities by trying both sides of each violated one, the repair
// that puts every disequality's variable strictly on one side, the rational
// model with a concrete value of delta, and the values handed to the owners.

#include "smt/theory/la/simplex.h"

#include "smt/terms/utils/exception.h"

#include <algorithm>
#include <map>
#include <ostream>

namespace zolt::la {

// The bottom entry always stays, so top() remains valid for a variable whose temporary bound was
// never added.
void Solver::pop_top_bound(int x) {
  VariableBounds& b = var_bounds[x];
  if (b.size() > 1) {
    b.pop();
  }
}

// Tries each violated disequality alone, without the chosen sides of the others. That is enough
// over the rationals: a convex set that lies in none of finitely many hyperplanes has a point
// outside all of them. Values moved by a successful trial stay in cur_beta_ for the next
// disequality.
bool Solver::do_check_disequalities() {
  const DNumber eps(0, 1);
  std::vector<int> saved_touched;
  // touched_ starts empty here so that it lists only what the trials change; the caller's list
  // waits in saved_touched.
  saved_touched.swap(touched_);
  if (verbosity_ > 0) {
    *trace_out_ << "LA - do_check_disequalities:\n";
  }
  Assignment backup;
  bool have_backup = false;
  bool result = true;
  // Puts back just the entries the trials moved. This relies on touched_ naming every variable
  // changed since backup was taken.
  auto restore_touched = [&]() {
    for (int u : touched_) {
      cur_beta_[u] = backup[u];
    }
    touched_.clear();
  };
  // Runs one trial with a temporary bound of d on x and removes the bound
  // again, whatever the outcome.
  auto trial = [&](int d, int x, const DNumber& value, bool upper) {
    // A push need not add an entry, so the size before it decides whether there is one to pop. An
    // unconditional pop could take a bound that was there before the trial.
    const std::size_t before = var_bounds[x].size();
    if (upper) {
      push_upper_bound(d, &value, true);
    } else {
      push_lower_bound(d, &value, true);
    }
    bool ok;
    try {
      ok = do_check(cur_beta_);
    } catch (...) {
      if (var_bounds[x].size() > before) {
        pop_top_bound(x);
      }
      throw;
    }
    if (var_bounds[x].size() > before) {
      pop_top_bound(x);
    }
    return ok;
  };
  // Sorted and free of duplicates because std::set_union below needs ordered input.
  auto sorted_conflict = [&]() {
    std::vector<int> s = conflict_;
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
  };
  try {
    for (auto it = diseqs_.rbegin(); it != diseqs_.rend(); ++it) {
      const int d = *it;
      const RangeConstraint& c = constraints_[d];
      const int x = c.var;
      const DNumber v = c.bound;
      if (verbosity_ > 1) {
        *trace_out_ << "disequality is: " << d << ", var: " << x << ", bound: " << v.to_str() << "\n";
      }
      // A value that already differs from the bound satisfies the disequality, even if only by a
      // delta part: 3 + delta is not 3.
      if (cmp(cur_beta_[x], v) != 0) {
        if (verbosity_ > 1) {
          *trace_out_ << "  OK, cur_beta_[" << x << "] = " << cur_beta_[x].to_str() << ", bound = " << v.to_str()
                      << "\n";
        }
        continue;
      }
      // The copy is made once, at the first violated disequality, so a run that needs no trial
      // does not pay for it.
      if (!have_backup) {
        backup = cur_beta_;
        have_backup = true;
      }
      conflict_.clear();
      // For x != 3 the two trials are x <= 3 - delta and then x >= 3 + delta.
      const DNumber below = v - eps;
      if (verbosity_ > 1) {
        *trace_out_ << "constr: " << d << ", push_upper_bound: " << below.to_str() << "\n";
      }
      if (trial(d, x, below, true)) {
        continue;
      }
      const std::vector<int> s1 = sorted_conflict();
      restore_touched();
      // The first side's proof is taken over here because the second trial reports through the
      // same field. From now on each path either hands p1 on or releases it.
      LaProof* p1 = conflict_proof_;
      conflict_proof_ = nullptr;
      conflict_.clear();
      if (verbosity_ > 1) {
        *trace_out_ << "conflict for upper bound: ";
        for (int k : s1) {
          *trace_out_ << k << " ";
        }
        const VariableBounds::BoundElement& b = var_bounds[x].top();
        *trace_out_ << "\nvar_bounds[" << x << "]: " << b.lower.to_str() << ", " << b.upper.to_str() << "\n"
                    << "restored bounds: " << b.lower.to_str() << ", " << b.upper.to_str() << "\n";
      }
      const DNumber above = v + eps;
      if (verbosity_ > 1) {
        *trace_out_ << "constr: " << d << ", push_lower_bound: " << above.to_str() << "\n";
      }
      // The failed first side must not count as a conflict when the second side is checked.
      in_conflict_ = false;
      bool ok2;
      try {
        ok2 = trial(d, x, above, false);
      } catch (...) {
        proof::release(p1);
        throw;
      }
      if (ok2) {
        proof::release(p1);
        continue;
      }
      restore_touched();
      LaProof* p2 = conflict_proof_;
      conflict_proof_ = nullptr;
      std::vector<int> s2 = sorted_conflict();
      if (verbosity_ > 1) {
        *trace_out_ << "conflict for lower bound: ";
        for (int k : s2) {
          *trace_out_ << k << " ";
        }
        const VariableBounds::BoundElement& b = var_bounds[x].top();
        *trace_out_ << "\nvar_bounds[" << x << "]: " << b.lower.to_str() << ", " << b.upper.to_str() << "\n"
                    << "restored bounds: " << b.lower.to_str() << ", " << b.upper.to_str() << "\n";
      }
      conflict_.clear();
      // Neither side is possible, so the reasons of both together refute the disequality: {2, 7}
      // and {4, 7} give {2, 4, 7}.
      std::set_union(s1.begin(), s1.end(), s2.begin(), s2.end(), std::back_inserter(conflict_));
      if (proofs_enabled_) {
        // The new node takes both partial proofs, which is why they are released only in the other
        // branch.
        auto* n = new LaNeq();
        n->constraint = d;
        n->upper_conflict = p1;
        n->lower_conflict = p2;
        set_conflict_proof(n);
      } else {
        proof::release(p1);
        proof::release(p2);
      }
      if (verbosity_ > 0) {
        *trace_out_ << "LA - do_check_disequalities, conflict for disequality " << d << ": ";
        for (int k : conflict_) {
          *trace_out_ << k << " ";
        }
        *trace_out_ << "\n";
      }
      result = false;
      break;
    }
  } catch (...) {
    // The caller rolls back what the simplex changed; the trials'
    // values go first so that the rollback sees the simplex's list.
    if (have_backup) {
      cur_beta_ = backup;
    }
    touched_.swap(saved_touched);
    throw;
  }
  if (should_restore_beta(result, have_backup ? &backup : nullptr, saved_touched)) {
    if (have_backup) {
      cur_beta_ = backup;
    }
    touched_.swap(saved_touched);
  }
  // A first side may have failed on the way to success; no trace of it may reach the caller as a
  // conflict.
  if (result) {
    in_conflict_ = false;
    conflict_.clear();
  }
  return result;
}

// Moves cur_beta_ off the disequalities and then removes the temporary bounds, so only the changed
// values remain. Without forms to respect, the step is a whole delta.
void Solver::adjust_model_for_disequalities() {
  temp_bound_vars_.clear();
  adjust_model_for_disequalities(std::vector<Equation>(), temp_bound_vars_);
  for (int v : temp_bound_vars_) {
    pop_top_bound(v);
  }
  temp_bound_vars_.clear();
}

void Solver::adjust_model_for_disequalities(const std::vector<Equation>& eqs, std::vector<int>& vars) {
  vars.clear();
  // The step stays below every non-zero delta part of the given forms, so
  // that moving by it cannot make a form that is false true.
  DNumber step(0, 1);
  for (const Equation& e : eqs) {
    const DNumber value = eval_equation(e, cur_beta_, true);
    if (value.is_inf()) {
      continue;
    }
    // Only the size of the delta part counts. A form with -1/2 gives k = 1/2, which is below the
    // initial 1, so the step becomes 1/4 of delta.
    QNumber k = value.get_k();
    if (k.sign() < 0) {
      k.self_neg();
    }
    if (!k.is_zero() && k < step.get_k()) {
      step = DNumber(QNumber(0L), k / 2);
    }
  }
  adjust_model_for_disequalities(vars, step);
}

// Depth-first search with backtracking over the sides of all disequalities, here held at the same
// time, unlike in the complete check. On success the bounds stay pushed and vars names them, so
// the caller must pop them; on failure or an exception none is left. In the worst case every
// combination of sides is visited.
void Solver::adjust_model_for_disequalities(std::vector<int>& vars, const DNumber& step) {
  if (diseqs_.empty()) {
    return;
  }
  struct Frame {
    int x;
    int d;
    DNumber c;
    bool above;
    bool pushed;
    int state;  // -1 nothing tried, 1 first side tried, 0 both
  };
  std::vector<Frame> frames;
  // Bound implications of temporary bounds would outlive them.
  const int saved_level = deduction_level_;
  deduction_level_ = 0;
  auto drop_bound = [&](Frame& f) {
    if (f.pushed) {
      pop_top_bound(f.x);
      f.pushed = false;
    }
    in_conflict_ = false;
  };
  auto try_side = [&](Frame& f, bool lower) {
    const std::size_t before = var_bounds[f.x].size();
    const DNumber value = lower ? f.c + step : f.c - step;
    if (lower) {
      push_lower_bound(f.d, &value, true);
    } else {
      push_upper_bound(f.d, &value, true);
    }
    // Remembered per frame so that drop_bound pops exactly what this frame added.
    f.pushed = var_bounds[f.x].size() > before;
    return check(true);
  };
  try {
    std::size_t i = 0;
    bool descend = true;
    bool found = false;
    // At the top of each round frames.size() equals i. With descend set, the next disequality gets
    // a frame; without it, the last frame is asked for its other side.
    while (true) {
      if (descend) {
        if (i == diseqs_.size()) {
          found = true;
          break;
        }
        const RangeConstraint& c = constraints_[diseqs_[i]];
        // The side where the value already lies goes first, since it probably needs the least
        // repair: with value 7 and bound 5 the first try is above. A value equal to the bound also
        // starts above.
        frames.push_back(Frame{c.var, diseqs_[i], c.bound, cmp(cur_beta_[c.var], c.bound) >= 0, false, 1});
        ++i;
        if (try_side(frames.back(), frames.back().above)) {
          continue;
        }
      }
      Frame& f = frames.back();
      if (f.state == 1) {
        drop_bound(f);
        f.state = 0;
        if (try_side(f, !f.above)) {
          descend = true;
          continue;
        }
      }
      // Both sides failed under the choices made so far, so the frame goes and the disequality
      // before it has to change sides.
      drop_bound(f);
      frames.pop_back();
      --i;
      if (frames.empty()) {
        // Every combination of sides failed (the disequality check
        // would have refused these constraints): leave nothing.
        break;
      }
      descend = false;
    }
    if (found) {
      // One entry per pushed bound, not per variable: a variable with two disequalities can appear
      // twice and must then be popped twice.
      for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->pushed) {
          vars.push_back(it->x);
        }
      }
    }
  } catch (...) {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      drop_bound(*it);
    }
    deduction_level_ = saved_level;
    throw;
  }
  deduction_level_ = saved_level;
}

// Replaces delta by a positive rational small enough to keep all bounds, then halves it until
// different delta-rational values become different rationals and no form that was false becomes
// true.
void Solver::build_model(const std::vector<Equation>& eqs) {
  model_.clear();
  scratch_vars_.clear();
  try {
    adjust_model_for_disequalities(eqs, scratch_vars_);
  } catch (...) {
    scratch_vars_.clear();
    throw;
  }
  // Which of the forms already hold for the delta-rational assignment.
  std::vector<char> held(eqs.size(), 0);
  for (std::size_t i = 0; i < eqs.size(); ++i) {
    const DNumber v = eval_equation(eqs[i], cur_beta_, false);
    held[i] = !v.is_inf() && v.get_k().is_zero() && v.get_c() == eqs[i].get_const().neg();
  }
  // The first delta: no larger than any distance to a bound allows.
  QNumber delta = have_delta_cap_ ? delta_cap_ : QNumber(1L);
  bool have = have_delta_cap_;
  const std::size_t nrec = var_bounds.size();
  for (std::size_t xi = 0; xi < nrec; ++xi) {
    const int x = static_cast<int>(xi);
    const DNumber& val = cur_beta_[x];
    const VariableBounds::BoundElement& b = var_bounds[x].top();
    const QNumber& c = val.get_c();
    const QNumber& k = val.get_k();
    // Without a cap the first candidate replaces the default 1 even when it is larger; after that
    // only smaller ones win.
    auto candidate = [&](const QNumber& q) {
      if (!have || q < delta) {
        delta = q;
        have = true;
      }
    };
    // Only a value with the larger rational part but the smaller delta part can fall below its
    // bound. For 3 - delta with lower bound 2 + delta the limit is (3 - 2) / (1 + 1) = 1/2, where
    // both are 5/2.
    if (!b.lower.is_inf() && b.lower.get_c() < c && k < b.lower.get_k()) {
      candidate((c - b.lower.get_c()) / (b.lower.get_k() - k));
    }
    if (!b.upper.is_inf() && c < b.upper.get_c() && b.upper.get_k() < k) {
      candidate((b.upper.get_c() - c) / (k - b.upper.get_k()));
    }
  }
  set_delta_value(delta);
  // The temporary bounds had to stay until here, so that delta also respects the sides chosen for
  // the disequalities.
  for (int v : scratch_vars_) {
    pop_top_bound(v);
  }
  scratch_vars_.clear();
  // Variables grouped by delta-rational value: distinct groups must get
  // distinct rationals.
  std::vector<int> eliminated;
  const auto& records = tableau_.get_eliminated_records();
  // Walking the records backwards puts the latest eliminated first, so the values a kept row needs
  // are computed before it. Records of variables that were brought back still exist and are
  // skipped.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (tableau_.is_eliminated(it->first)) {
      eliminated.push_back(it->first);
    }
  }
  std::map<DNumber, std::vector<int>> groups;
  for (std::size_t xi = 0; xi < nrec; ++xi) {
    DNumber v;
    get_abstract_value(static_cast<int>(xi), &v);
    groups[v].push_back(static_cast<int>(xi));
  }
  for (int x : eliminated) {
    DNumber v;
    get_abstract_value(x, &v);
    groups[v].push_back(x);
  }
  // One member per group is enough, because equal delta-rational values stay equal for every
  // delta.
  std::vector<int> firsts;
  for (const auto& g : groups) {
    firsts.push_back(g.second.front());
  }
  const std::size_t limit = std::max<std::size_t>(100, nrec);
  // Two different values c + k * delta agree for at most one delta: 1 + delta and 2 collide at 1
  // but not at 1/2. Halving also keeps the bounds, since any smaller positive delta fits them too.
  for (std::size_t pass = 1;; ++pass) {
    for (std::size_t xi = 0; xi < nrec; ++xi) {
      const DNumber& v = cur_beta_[static_cast<int>(xi)];
      model_[static_cast<int>(xi)] = v.get_c() + delta * v.get_k();
    }
    for (int x : eliminated) {
      QNumber sum;
      for (const Equation::VarCoeff& e : tableau_.get_eliminated_equation(x)) {
        if (e.var == x) {
          continue;
        }
        auto m = model_.find(e.var);
        if (m != model_.end()) {
          sum.self_addmul(e.coeff, m->second);
        }
      }
      model_[x] = sum;
    }
    auto model_of = [&](int v) {
      auto m = model_.find(v);
      return m != model_.end() ? m->second : QNumber();
    };
    bool collision = false;
    for (std::size_t g = 0; g < firsts.size() && !collision; ++g) {
      const QNumber a = model_of(firsts[g]);
      for (std::size_t h = g + 1; h < firsts.size(); ++h) {
        if (a == model_of(firsts[h])) {
          collision = true;
          break;
        }
      }
    }
    for (std::size_t i = 0; i < eqs.size() && !collision; ++i) {
      if (held[i]) {
        continue;
      }
      QNumber sum;
      for (const Equation::VarCoeff& e : eqs[i]) {
        sum.self_addmul(e.coeff, model_of(e.var));
      }
      collision = sum == eqs[i].get_const().neg();
    }
    if (!collision) {
      return;
    }
    if (pass > limit) {
      throw Exception("build_model: too many iterations");
    }
    model_.clear();
    delta /= QNumber(2L);
  }
}

// Answers from the last built model; out is left unchanged when x has no value there.
bool Solver::get_value(int x, QNumber* out) {
  auto it = model_.find(x);
  if (it == model_.end()) {
    return false;
  }
  *out = it->second;
  return true;
}

// Works on the delta-rational value and not on model_, so no model has to be built first; x must
// be a valid index of cur_beta_.
bool Solver::get_floor_value(int x, QNumber* out) {
  *out = cur_beta_[x].floor();
  return true;
}

// An eliminated variable gets its value from its kept row, recursively. The recursion ends because
// such a row mentions only variables eliminated later or not at all. Only these sums are cached,
// and a cached sum is valid only while cur_beta_ stays the same.
bool Solver::get_abstract_value(int x, DNumber* out) {
  auto it = abstract_value_cache_.find(x);
  if (it != abstract_value_cache_.end()) {
    *out = it->second;
    return true;
  }
  if (!tableau_.is_eliminated(x)) {
    if (x < 0 || static_cast<std::size_t>(x) >= cur_beta_.size()) {
      return false;
    }
    *out = cur_beta_[x];
    return true;
  }
  DNumber sum;
  for (const Equation::VarCoeff& e : tableau_.get_eliminated_equation(x)) {
    DNumber v;
    if (e.var != x && get_abstract_value(e.var, &v) && !v.is_inf()) {
      sum.add_product(v, e.coeff);
    }
  }
  abstract_value_cache_[x] = sum;
  *out = sum;
  return true;
}

// Compares before delta gets a number, so 3 and 3 + delta are different. A variable without a
// value equals nothing, not even itself.
bool Solver::are_equal(int a, int b) {
  DNumber va, vb;
  return get_abstract_value(a, &va) && get_abstract_value(b, &vb) && cmp(va, vb) == 0;
}

}  // namespace zolt::la
