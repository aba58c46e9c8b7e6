// The simplex solver: telling and retracting equations and bounds, bound
// pushes and pops, initialisation, the check with its conflict sets, the
// choice of the entering variable, value updates and the debug dump.

#include "smt/theory/la/simplex.h"

#include "kit/Assert.h"
#include "smt/terms/utils/exception.h"

#include <algorithm>
#include <iostream>
#include <limits>

namespace zolt::la {

Solver::Solver(bool proofs, int verbosity)
    : verbosity_(verbosity),
      tableau_(verbosity),
      proofs_enabled_(proofs),
      diag_out_(&std::cerr),
      trace_out_(&std::cout) {}

Solver::~Solver() {
  set_conflict_proof(nullptr);
  for (auto& kv : hyp_proofs_) {
    proof::release(kv.second);
  }
  for (auto& ip : implication_proofs_) {
    proof::release(ip.second);
  }
}

void Solver::set_conflict_proof(LaProof* p) {
  proof::release(conflict_proof_);
  conflict_proof_ = p;
}

// ---------------------------------------------------------------------------
// Equations and constraints

DNumber Solver::eval_equation(const Equation& eq, Assignment& beta, bool skip_basic) {
  const int basic = eq.get_basic_var();
  DNumber sum;
  for (const Equation::VarCoeff& e : eq) {
    if (skip_basic && e.var == basic) {
      continue;
    }
    if (e.var < 0 || static_cast<std::size_t>(e.var) >= beta.size()) {
      continue;
    }
    const DNumber& v = beta[e.var];
    if (v.is_inf() || (v.get_c().is_zero() && v.get_k().is_zero())) {
      continue;
    }
    sum.add_product(v, e.coeff);
  }
  return sum;
}

void Solver::fix_after_uneliminate(const Equation& eq, const std::vector<int>& changed) {
  auto recompute = [&](int w, const Equation& fallback) {
    const Equation* row = tableau_.get_row(w);
    const Equation& r = row ? *row : fallback;
    cur_beta_[w] = eval_equation(r, cur_beta_, true);
    saved_beta_[w] = eval_equation(r, saved_beta_, true);
    touched_.push_back(w);
  };
  for (int w : changed) {
    recompute(w, eq);
  }
  recompute(eq.get_basic_var(), eq);
  // Restored variables count again for the point where Bland's rule takes
  // over.
  default_greedy_threshold_ = std::max<std::size_t>(default_greedy_threshold_, tableau_.get_num_variables());
}

void Solver::tell_equation(int id, const Equation& eq) {
  if (verbosity_ > 0) {
    *trace_out_ << "LA - tell_equation: " << id << ", " << eq.to_str(true) << "\n";
  }
  if (in_conflict_ || equation_ids_.count(id)) {
    return;
  }
  equation_ids_.insert(id);
  std::vector<int> changed;
  tableau_.add_equation(eq, initialized_, &changed);
  if (initialized_) {
    fix_after_uneliminate(eq, changed);
  }
}

void Solver::add_equation(int id) {
  if (verbosity_ > 0) {
    *trace_out_ << "LA - add_equation: " << id << "\n";
  }
  constraint_stack_.emplace_back(id, -1);
}

void Solver::retract_equation(int id, int var) {
  // A retraction may give back variables that a kept row mentions.
  restore_set_aside();
  // A nonbasic var leaves through a pivot on one of its rows, whose basic
  // variable becomes nonbasic at its current value, maybe outside its
  // bounds (a conflict's assignment): it goes back within them.
  std::vector<int> rows;
  if (!tableau_.is_basic(var)) {
    rows.assign(tableau_.basics_of_begin(var), tableau_.basics_of_end(var));
  }
  tableau_.remove_variable(var);
  equation_ids_.erase(id);
  cur_beta_[var] = DNumber::zero();
  saved_beta_[var] = DNumber::zero();
  if (initialized_) {
    for (int r : rows) {
      move_into_bounds(r, cur_beta_);
    }
  }
}

bool Solver::move_into_bounds(int v, Assignment& beta) {
  if (tableau_.is_basic(v) || !outside_bounds(v, beta)) {
    return false;
  }
  const VariableBounds::BoundElement& b = var_bounds[v].top();
  update(v, cmp(beta[v], b.lower, true) < 0 ? b.lower : b.upper, beta);
  return true;
}

void Solver::restore_row(int x) {
  if (tableau_.is_eliminated(x)) {
    std::vector<int> changed;
    tableau_.uneliminate(x, &changed);
    fix_after_uneliminate(*tableau_.get_row(x), changed);
  }
}

void Solver::set_aside_free_rows(const std::vector<int>& vars) {
  VarSet free;
  for (int v : vars) {
    if (tableau_.is_eliminated(v) || !tableau_.is_basic(v) || var_bounds[v].size() > 1 || interface_vars_.contains(v)) {
      continue;
    }
    bool diseq = false;
    for (int d : diseqs_) {
      diseq = diseq || constraints_[d].var == v;
    }
    if (!diseq) {
      free.insert(v);
      out_of_bounds_.erase(v);
    }
  }
  if (!free.empty()) {
    tableau_.eliminate_variables(free);
    set_aside_.insert(set_aside_.end(), free.begin(), free.end());
  }
}

void Solver::restore_set_aside() {
  // Latest first; a kept row brings back the later ones it mentions.
  for (auto it = set_aside_.rbegin(); it != set_aside_.rend(); ++it) {
    restore_row(*it);
  }
  set_aside_.clear();
}

void Solver::do_tell_bound(int id, int var, const DNumber& v, int kind) {
  RangeConstraint& c = constraints_[id];
  c.var = var;
  c.bound = v;
  c.flags = static_cast<uint8_t>(kind) | RangeConstraint::FREE;
  var_constraints_[var].push_back(id);
  var_constraint_records_[var].push_back(&c);
  sort_in(id, c);
  if (tableau_.is_eliminated(var)) {
    std::vector<int> changed;
    tableau_.uneliminate(var, &changed);
    fix_after_uneliminate(*tableau_.get_row(var), changed);
  }
}

void Solver::sort_in(int id, RangeConstraint& c) {
  SortedBounds& s = var_sorted_bounds_[c.var];
  const int k = c.kind();
  if (k != RangeConstraint::LOWER && k != RangeConstraint::UPPER) {
    ++s.others;
    return;
  }
  std::vector<SortedBound>& v = k == RangeConstraint::LOWER ? s.lower : s.upper;
  const auto pos = std::upper_bound(v.begin(), v.end(), c.bound,
                                    [](const DNumber& b, const SortedBound& e) { return cmp(b, e.record->bound) < 0; });
  v.insert(pos, SortedBound{&c, id, told_count_++});
}

void Solver::sort_out(int id, const RangeConstraint& c) {
  SortedBounds& s = var_sorted_bounds_[c.var];
  const int k = c.kind();
  if (k != RangeConstraint::LOWER && k != RangeConstraint::UPPER) {
    TELD_ASSERT(s.others > 0);
    --s.others;
    return;
  }
  std::vector<SortedBound>& v = k == RangeConstraint::LOWER ? s.lower : s.upper;
  // Its place among the equal bounds: a retraction must not read the
  // whole side, or backtracking brings back the quadratic scans.
  struct ByBound {
    bool operator()(const SortedBound& e, const DNumber& b) const { return cmp(e.record->bound, b) < 0; }
    bool operator()(const DNumber& b, const SortedBound& e) const { return cmp(b, e.record->bound) < 0; }
  };
  const auto [from, to] = std::equal_range(v.begin(), v.end(), c.bound, ByBound{});
  const auto pos = std::find_if(from, to, [id](const SortedBound& e) { return e.id == id; });
  TELD_ASSERT(pos != to && pos->record == &c);
  v.erase(pos);
}

void Solver::retract_bound(int id) {
  restore_set_aside();
  auto it = constraints_.find(id);
  const int x = it->second.var;
  std::vector<int>& list = var_constraints_[x];
  // The retracted constraint is the last one told on x; both lists lose
  // it, so that no record outlives its constraint.
  std::vector<RangeConstraint*>& records = var_constraint_records_[x];
  TELD_ASSERT(!list.empty() && list.back() == id && records.back() == &it->second);
  list.pop_back();
  records.pop_back();
  sort_out(id, it->second);
  if (list.empty()) {
    var_constraints_.remove(x);
    var_constraint_records_.remove(x);
    var_sorted_bounds_.remove(x);
    if (!tableau_.is_basic(x)) {
      cur_beta_[x] = DNumber::zero();
      saved_beta_[x] = DNumber::zero();
      for (auto b = tableau_.basics_of_begin(x), end = tableau_.basics_of_end(x); b != end; ++b) {
        const Equation& row = *tableau_.get_row(*b);
        cur_beta_[*b] = eval_equation(row, cur_beta_, true);
        saved_beta_[*b] = eval_equation(row, saved_beta_, true);
        const DNumber& sv = saved_beta_[*b];
        if (all_integral_ && !(sv.get_k().is_zero() && sv.get_c().is_integer())) {
          all_integral_ = false;
        }
        if (outside_bounds(*b, cur_beta_)) {
          out_of_bounds_.insert(*b);
        }
      }
    }
  }
  constraints_.erase(id);
  if (proofs_enabled_) {
    // An equality or disequality may have its lower half cached under
    // the negated index as well.
    for (int key : {id, -id}) {
      auto h = hyp_proofs_.find(key);
      if (h != hyp_proofs_.end()) {
        proof::release(h->second);
        hyp_proofs_.erase(key);
      }
    }
  }
}

int Solver::lower_constraint(int x) {
  const VariableBounds& b = var_bounds[x];
  for (std::size_t i = b.size(); i-- > 0;) {
    if (!b[i].is_upper) {
      return b[i].constraint;
    }
  }
  return -1;
}

int Solver::upper_constraint(int x) {
  const VariableBounds& b = var_bounds[x];
  for (std::size_t i = b.size(); i-- > 0;) {
    if (b[i].is_upper) {
      return b[i].constraint;
    }
  }
  return -1;
}

bool Solver::outside_bounds(int v, Assignment& beta) {
  const VariableBounds::BoundElement& b = var_bounds[v].top();
  const DNumber& x = beta[v];
  return cmp(x, b.lower, true) < 0 || cmp(x, b.upper, true) > 0;
}

bool Solver::push_constraint(int id) {
  switch (constraints_[id].kind()) {
    case RangeConstraint::LOWER:
      return push_lower_bound(id, nullptr, false);
    case RangeConstraint::EQUAL:
      return push_equal_bound(id);
    case RangeConstraint::UPPER:
      return push_upper_bound(id, nullptr, false);
    default:
      return push_diseq_bound(id);
  }
}

bool Solver::push_upper_bound(int id, const DNumber* value, bool temporary) {
  return push_bound(id, value, temporary, true);
}

bool Solver::push_lower_bound(int id, const DNumber* value, bool temporary) {
  return push_bound(id, value, temporary, false);
}

bool Solver::push_bound(int id, const DNumber* value, bool temporary, bool upper) {
  const char* const name = upper ? "push_upper_bound" : "push_lower_bound";
  if (!initialized_) {
    initialize();
  }
  if (in_conflict_) {
    if (!temporary) {
      constraint_stack_.emplace_back(id, -1);
    }
    return false;
  }
  RangeConstraint& c = constraints_[id];
  const int x = c.var;
  restore_row(x);
  c.flags &= static_cast<uint8_t>(~RangeConstraint::FREE);
  if (verbosity_ == 1) {
    *trace_out_ << "LA - " << name << ": " << id << "\n";
  }
  // A temporary bound carries a value of its own, so the told
  // constraint's being implied says nothing about it.
  if (deduction_level_ != 0 && !temporary && (c.flags & RangeConstraint::IMPLIED)) {
    constraint_stack_.emplace_back(id, -1);
    return true;
  }
  const DNumber bound = value ? *value : c.bound;
  const VariableBounds::BoundElement& top = var_bounds[x].top();
  // The bound of the other side, kept: the push below moves top.
  const DNumber other = upper ? top.lower : top.upper;
  if (verbosity_ > 1) {
    *trace_out_ << "LA - " << name << ": " << id << ", var: " << x << ", bound: " << bound.to_str()
                << ", old: " << (upper ? top.upper : top.lower).to_str() << ", value: " << cur_beta_[x].to_str()
                << "\n";
  }
  // No tighter than the bound in force: nothing changes.
  if (upper ? cmp(bound, top.upper, true) >= 0 : cmp(bound, top.lower, true) <= 0) {
    if (!temporary) {
      constraint_stack_.emplace_back(id, -1);
    }
    return true;
  }
  // Past the other side's bound: the two constraints conflict.
  if (upper ? cmp(bound, other, true) < 0 : cmp(bound, other, true) > 0) {
    in_conflict_ = true;
    const int oc = upper ? lower_constraint(x) : upper_constraint(x);
    conflict_.assign({oc, id});
    if (verbosity_ > 1) {
      *trace_out_ << "LA - " << name << ": conflict!\nvar: " << x << ", c: " << bound.to_str()
                  << ", constraint_index: " << id << "\n         l: " << other.to_str()
                  << ", stored constraint_index: " << oc << "\n";
    }
    if (proofs_enabled_) {
      set_conflict_proof(new LaComb(nullptr, get_or_create_hyp_proof(oc, upper), nullptr,
                                    get_or_create_hyp_proof(id, !upper), 0, 0, 0));
    }
    c.flags |= RangeConstraint::FREE;
    if (!temporary) {
      constraint_stack_.emplace_back(id, -1);
    }
    return false;
  }
  var_bounds[x].push(upper ? VariableBounds::BoundElement{id, true, other, bound}
                           : VariableBounds::BoundElement{id, false, bound, other});
  bool moved = false;
  if (upper ? cmp(cur_beta_[x], bound, true) > 0 : cmp(cur_beta_[x], bound, true) < 0) {
    if (tableau_.is_basic(x)) {
      out_of_bounds_.insert(x);
    } else {
      // Nonbasic variables stay within their bounds: the simplex only
      // repairs basic ones.
      update(x, bound, cur_beta_);
      moved = true;
    }
  }
  if (!temporary) {
    constraint_stack_.emplace_back(id, x);
    // A temporary bound is a trial of the disequality code, not a
    // pushed constraint: nothing may be implied from it.
    if (deduction_level_ != 0) {
      try_trivial_implications(id, c, upper);
    }
  }
  if (moved && deduction_level_ > 1) {
    for (auto b = tableau_.basics_of_begin(x), end = tableau_.basics_of_end(x); b != end; ++b) {
      range_rows_.insert(*b);
    }
  }
  return true;
}

bool Solver::push_equal_bound(int id) {
  if (!push_lower_bound(id, nullptr, false)) {
    // An equality always leaves two entries, so that one pop takes both.
    constraint_stack_.emplace_back(id, -1);
    return false;
  }
  return push_upper_bound(id, nullptr, false);
}

bool Solver::push_diseq_bound(int id) {
  if (verbosity_ > 0) {
    *trace_out_ << "LA- push_diseq_bound: " << id << "\n";
  }
  if (initialized_ && !in_conflict_) {
    restore_row(constraints_[id].var);
  }
  constraint_stack_.emplace_back(id, -1);
  diseqs_.push_back(id);
  return !in_conflict_;
}

void Solver::pop_bounds(int x, int id) {
  VariableBounds& b = var_bounds[x];
  while (b.size() > 1) {
    const bool last = b.top().constraint == id;
    b.pop();
    if (last) {
      break;
    }
  }
}

int Solver::pop_constraint() {
  const auto [id, x] = constraint_stack_.back();
  if (verbosity_ > 0) {
    *trace_out_ << "LA - pop_constraint: " << id << "\n";
  }
  if (x > 0) {
    pop_bounds(x, id);
  }
  constraint_stack_.pop_back();
  if (!equation_ids_.count(id)) {
    auto it = constraints_.find(id);
    if (it != constraints_.end()) {
      RangeConstraint& c = it->second;
      if (c.kind() == RangeConstraint::DISEQ) {
        diseqs_.pop_back();
      }
      c.flags |= RangeConstraint::FREE;
      if (c.kind() == RangeConstraint::EQUAL && !constraint_stack_.empty()) {
        const auto [id2, x2] = constraint_stack_.back();
        if (x2 > 0) {
          pop_bounds(x2, id2);
        }
        constraint_stack_.pop_back();
      }
    }
  }
  in_conflict_ = false;
  undo_implications();
  return id;
}

void Solver::undo_implications() {
  while (num_implications_ > 0 && implications_[num_implications_ - 1].second.level >= constraint_stack_.size()) {
    const int b = implications_[num_implications_ - 1].first;
    auto it = constraints_.find(b);
    if (it != constraints_.end()) {
      it->second.flags &= static_cast<uint8_t>(~RangeConstraint::IMPLIED);
    }
    --num_implications_;
    if (proofs_enabled_ && !implication_proofs_.empty()) {
      proof::release(implication_proofs_.back().second);
      implication_proofs_.pop_back();
    }
  }
  implications_reported_ = std::min(implications_reported_, num_implications_);
}

std::vector<int> Solver::get_constraints_on_stack() const {
  std::vector<int> ids;
  for (auto it = constraint_stack_.rbegin(); it != constraint_stack_.rend(); ++it) {
    auto pos = std::lower_bound(ids.begin(), ids.end(), it->first);
    if (pos == ids.end() || *pos != it->first) {
      ids.insert(pos, it->first);
    }
  }
  return ids;
}

void Solver::get_lower_bound(int var, DNumber* out) { *out = var_bounds[var].top().lower; }

void Solver::get_upper_bound(int var, DNumber* out) { *out = var_bounds[var].top().upper; }

bool Solver::initialize() {
  if (initialized_) {
    return true;
  }
  initialized_ = true;
  tableau_.check();
  const std::vector<int> vars = tableau_.get_all_variables();
  var_bounds.reserve(vars.size() + 1);
  cur_beta_.reserve(vars.size() + 1);
  saved_beta_.reserve(vars.size() + 1);
  VarSet unconstrained;
  if (eliminate_unconstrained_) {
    for (int v : vars) {
      const std::vector<int>* list = var_constraints_.find(v);
      if (!list || list->empty()) {
        if (verbosity_ > 0) {
          *trace_out_ << "LA - removing unconstrained var " << v << "\n";
        }
        unconstrained.insert(v);
      }
    }
  }
  default_greedy_threshold_ = std::max<std::size_t>(20, vars.size() - unconstrained.size());
  tableau_.eliminate_variables(unconstrained);
  return true;
}

// ---------------------------------------------------------------------------
// The check

void Solver::commit() {
  for (int v : touched_) {
    const DNumber& value = cur_beta_[v];
    saved_beta_[v] = value;
    if (all_integral_ && !(value.get_k().is_zero() && value.get_c().is_integer())) {
      all_integral_ = false;
    }
  }
}

void Solver::rollback() {
  std::vector<int> restored;
  restored.swap(touched_);
  for (int v : restored) {
    cur_beta_[v] = saved_beta_[v];
  }
  // The committed values predate the bounds pushed since the commit, and
  // not all of those go when the owner pops back after a conflict: a
  // nonbasic variable whose old value breaks a bound still in force is put
  // back on that bound (the simplex never repairs nonbasic variables), and
  // a basic one is handed to the next check.
  for (int v : restored) {
    if (!outside_bounds(v, cur_beta_)) {
      continue;
    }
    if (tableau_.is_basic(v)) {
      out_of_bounds_.insert(v);
    } else {
      const VariableBounds::BoundElement& b = var_bounds[v].top();
      const DNumber target = cmp(cur_beta_[v], b.lower, true) < 0 ? b.lower : b.upper;
      update(v, target, cur_beta_);
    }
  }
}

void Solver::restore_committed() {
  clear_abstract_value_cache();
  // Within the bounds left, the committed values need no repair: the
  // rollback only copies them back (and would still put a nonbasic
  // variable back on a bound the owner kept, were there one).
  rollback();
}

bool Solver::check(bool approx) {
  clear_abstract_value_cache();
  bool ok;
  try {
    ok = do_check(cur_beta_);
    if (ok && !diseqs_.empty() && !approx) {
      ok = do_check_disequalities();
    }
    if (ok && deduction_level_ != 0) {
      for (int r : range_rows_.sorted()) {
        if (tableau_.is_basic(r) && !try_range_implications(r)) {
          ok = false;
          break;
        }
      }
    }
  } catch (...) {
    // An interrupted search goes back to the last committed assignment,
    // which satisfies every row in any basis.
    rollback();
    range_rows_.clear();
    throw;
  }
  if (ok) {
    commit();
    touched_.clear();
  } else {
    rollback();
  }
  range_rows_.clear();
  if (!approx) {
    additional_optimization_steps(ok);
  }
  return ok;
}

bool Solver::scan_out_of_bounds(Assignment& beta, bool greedy, int* x, bool* below) {
  *x = -1;
  *below = false;
  std::size_t best_len = 0;
  DNumber best_violation;
  scratch_vars_.clear();
  left_basis_.clear();
  violated_.clear();
  clear_queue();
  for (int v : out_of_bounds_) {
    const Equation* row = tableau_.get_row(v);
    if (!row) {
      // A variable that left the basis outside a pivot (a retracted
      // row took it out) has no row to repair: it is moved below.
      scratch_vars_.push_back(v);
      left_basis_.push_back(v);
      continue;
    }
    const VariableBounds::BoundElement& b = var_bounds[v].top();
    const DNumber& value = beta[v];
    const bool is_below = cmp(value, b.lower, true) < 0;
    const bool is_above = !is_below && cmp(value, b.upper, true) > 0;
    if (!is_below && !is_above) {
      if (greedy) {
        scratch_vars_.push_back(v);
      }
      continue;
    }
    if (!greedy) {
      *x = v;
      *below = is_below;
      break;
    }
    violated_.push_back(v);
    const std::size_t len = row->size();
    DNumber violation = is_below ? b.lower - value : value - b.upper;
    if (*x < 0 || len < best_len || (len == best_len && cmp(violation, best_violation, true) < 0)) {
      *x = v;
      *below = is_below;
      best_len = len;
      best_violation = violation;
    }
  }
  if (!scratch_vars_.empty()) {
    out_of_bounds_.erase_sorted(scratch_vars_);
  }
  // The simplex never moves a nonbasic variable by itself: one outside
  // its bounds goes to the nearest bound, and the rows that mention it
  // take up the change (they are looked at again).
  bool moved = false;
  for (int v : left_basis_) {
    moved = move_into_bounds(v, beta) || moved;
  }
  if (moved) {
    return false;
  }
  if (violated_.size() > kLeastQueue) {
    for (int v : violated_) {
      requeue(v, beta);
    }
  }
  return true;
}

bool Solver::QueueOrder::operator()(const QueueEntry& a, const QueueEntry& b) const {
  if (a.len != b.len) {
    return a.len < b.len;
  }
  const int c = cmp(a.violation, b.violation, true);
  return c != 0 ? c < 0 : a.var < b.var;
}

void Solver::requeue(int v, Assignment& beta) {
  if (auto at = queued_.find(v); at != queued_.end()) {
    queue_.erase(at->second);
    queued_.erase(at);
  }
  const Equation* row = tableau_.get_row(v);
  if (!row) {
    return;
  }
  const VariableBounds::BoundElement& b = var_bounds[v].top();
  const DNumber& value = beta[v];
  const bool is_below = cmp(value, b.lower, true) < 0;
  if (!is_below && cmp(value, b.upper, true) <= 0) {
    return;
  }
  queued_[v] = queue_.insert(QueueEntry{row->size(), is_below ? b.lower - value : value - b.upper, v, is_below}).first;
}

void Solver::clear_queue() {
  // Most checks never fill the queue, and clearing an empty hash map
  // still wipes every bucket it ever had.
  if (queued_.empty()) {
    return;
  }
  queue_.clear();
  queued_.clear();
}

bool Solver::do_check(Assignment& beta) {
  if (verbosity_ > 0) {
    *trace_out_ << "LA - check\n";
  }
  if (in_conflict_) {
    return false;
  }
  if (!initialized_) {
    initialize();
  }
  // The variable that the last pivot made basic, and the number of pivots
  // in a row whose entering variable was the next one to repair.
  int entered = -1;
  int passes = 0;
  clear_queue();
  for (std::size_t iteration = 1;; ++iteration) {
    if (termination_test_) {
      (*termination_test_)();
    }
    const bool greedy = iteration < greedy_threshold();
    // The leaving variable: greedily the violated variable with the
    // shortest row (cheapest pivot), then the smallest violation; by
    // Bland's rule the smallest violated one, which with the smallest
    // entering variable rules out cycling. Where a scan found many
    // violated variables the queue holds them all in that order, kept up
    // after each pivot for the rows it changed: a scan reads every
    // variable out of bounds, and a scan per pivot was quadratic where
    // thousands of rows are violated at once (a clock each, in an
    // unrolling).
    if (!greedy) {
      clear_queue();
    }
    int x = -1;
    bool below = false;
    if (!queue_.empty()) {
      x = queue_.begin()->var;
      below = queue_.begin()->below;
    } else {
      if (!scan_out_of_bounds(beta, greedy, &x, &below)) {
        continue;
      }
      if (x < 0) {
        in_conflict_ = false;
        return true;
      }
    }
    // A pivot moves one variable of the row to its bound and makes the
    // entering one basic, which may leave its own bounds in turn and pass
    // the violation on along the same row: a row whose variables all at
    // their bounds still fall short took one pivot per variable to come
    // to its conflict (a dense row, at every depth of an unrolling). When
    // the violation was passed on twice in a row, that row is the conflict
    // already. A single pass is left to the pivots: on random problems
    // the rows they go on to explain other (often shorter) conflicts, and
    // the search paths there differ widely from one explanation to the
    // next (QF_LIA random(12): 245 conflicts, 463 with the test after one
    // pass), while a violation that runs along a dense row is passed on
    // many times.
    passes = x == entered ? passes + 1 : 0;
    const int y = !proofs_enabled_ && passes >= 2 && row_cannot_reach(x, below)
                      ? -1
                      : get_nonbasic_for_pivoting(beta, x, below, iteration);
    if (y < 1) {
      const DNumber value = beta[x];
      build_conflict_set(x, value, beta);
      in_conflict_ = true;
      return false;
    }
    if (deduction_level_ != 0) {
      range_rows_.insert(y);
      if (deduction_level_ == 2) {
        for (auto r = tableau_.basics_of_begin(y), end = tableau_.basics_of_end(y); r != end; ++r) {
          range_rows_.insert(*r);
        }
      }
    }
    const VariableBounds::BoundElement& b = var_bounds[x].top();
    const DNumber target = below ? b.lower : b.upper;
    // The rows that hold y change with the pivot, in value and length.
    const bool queued = !queue_.empty();
    changed_rows_.clear();
    if (queued) {
      for (auto r = tableau_.basics_of_begin(y), end = tableau_.basics_of_end(y); r != end; ++r) {
        changed_rows_.push_back(*r);
      }
    }
    pivot_and_update(x, y, target, beta);
    entered = y;
    out_of_bounds_.erase(x);
    if (outside_bounds(y, beta)) {
      out_of_bounds_.insert(y);
    }
    if (queued) {
      requeue(x, beta);
      requeue(y, beta);
      for (int r : changed_rows_) {
        requeue(r, beta);
      }
    }
  }
}

LaHyp* Solver::get_or_create_hyp_proof(int c, bool as_lower) {
  int side = 0;
  int key = c;
  auto it = constraints_.find(c);
  if (it != constraints_.end()) {
    const int kind = it->second.kind();
    if (kind == RangeConstraint::EQUAL || kind == RangeConstraint::DISEQ) {
      side = as_lower ? 1 : -1;
      key = as_lower ? -c : c;
    }
  }
  LaHyp*& slot = hyp_proofs_[key];
  if (!slot) {
    slot = new LaHyp(c, side);
  }
  proof::incref(slot);
  return slot;
}

void Solver::build_conflict_set(int x, const DNumber& value, Assignment& beta) {
  conflict_.clear();
  set_conflict_proof(nullptr);
  const bool below = cmp(value, var_bounds[x].top().lower, true) < 0;
  // The violated bound of x, then for every entry the bound that keeps it
  // from moving x back: with the row's coefficients as multipliers these
  // sum to 0 < 0 (a Farkas combination).
  const int first = below ? lower_constraint(x) : upper_constraint(x);
  conflict_.push_back(first);
  LaProof* p = proofs_enabled_ ? get_or_create_hyp_proof(first, below) : nullptr;
  const Equation& row = *tableau_.get_row(x);
  for (const Equation::VarCoeff& e : row) {
    if (e.var == x || e.coeff.is_zero()) {
      continue;
    }
    const int y = e.var;
    const bool positive = e.coeff.sign() > 0;
    // Below: positive entries are held by their upper bounds; above: by
    // their lower bounds; negative entries the other way round.
    const bool use_upper = below == positive;
    const int c = use_upper ? upper_constraint(y) : lower_constraint(y);
    if (should_add_to_conflict(y, beta, use_upper, positive)) {
      conflict_.push_back(c);
    }
    if (proofs_enabled_) {
      const int s = cmp(beta[y], DNumber::zero(), true);
      p = new LaComb(nullptr, p, new QNumber(positive ? e.coeff : e.coeff.neg()),
                     get_or_create_hyp_proof(c, !use_upper), below ? 1 : 2, positive ? 1 : -1, s);
    }
  }
  if (proofs_enabled_) {
    set_conflict_proof(p);
  }
}

// ---------------------------------------------------------------------------
// Pivot selection and value updates

void Solver::set_greedy_threshold(long t) {
  // Iterations are numbered from 1, so a threshold of 1 is Bland's rule
  // throughout.
  greedy_threshold_ = t < 0 ? 1 : static_cast<std::size_t>(t);
}

std::size_t Solver::greedy_threshold() const {
  return greedy_threshold_ != 0 ? greedy_threshold_ : default_greedy_threshold_;
}

bool Solver::row_cannot_reach(int x, bool increase) {
  const Equation& row = *tableau_.get_row(x);
  const VariableBounds::BoundElement& xb = var_bounds[x].top();
  DNumber reach = DNumber::zero();
  for (const Equation::VarCoeff& e : row) {
    if (e.var == x || e.coeff.is_zero()) {
      continue;
    }
    if (e.var <= 0) {
      return false;
    }
    const VariableBounds::BoundElement& b = var_bounds[e.var].top();
    const DNumber& bound = increase == (e.coeff.sign() > 0) ? b.upper : b.lower;
    if (bound.is_inf()) {
      return false;
    }
    reach.add_product(bound, e.coeff);
  }
  return increase ? cmp(reach, xb.lower, true) < 0 : cmp(reach, xb.upper, true) > 0;
}

int Solver::get_nonbasic_for_pivoting(Assignment& beta, int x, bool increase, std::size_t iteration) {
  const Equation& row = *tableau_.get_row(x);
  const bool greedy = iteration < greedy_threshold();
  int best = -1;
  std::size_t best_column = std::numeric_limits<std::size_t>::max();
  for (const Equation::VarCoeff& e : row) {
    const int y = e.var;
    if (y == x) {
      continue;
    }
    if (tableau_.is_basic(y)) {
      *diag_out_ << "ERROR: x" << y << " IS BASIC!" << std::endl;
      dump_debug_status(*diag_out_);
      diag_out_->flush();
    }
    std::size_t column = 0;
    if (greedy) {
      column = tableau_.column_size(y);
      // Only a strictly smaller column replaces the candidate, so the
      // earliest entry keeps ties and the test below can be skipped.
      if (column >= best_column) {
        continue;
      }
    }
    const VariableBounds::BoundElement& b = var_bounds[y].top();
    const DNumber& v = beta[y];
    const int sign = e.coeff.sign();
    // y can move x the needed way when it has room in the direction
    // that the sign of its coefficient asks for.
    const bool up = increase == (sign > 0);
    const bool suitable = up ? cmp(v, b.upper, true) < 0 : cmp(v, b.lower, true) > 0;
    if (!suitable) {
      continue;
    }
    if (!greedy) {
      return y;
    }
    best = y;
    best_column = column;
  }
  return best;
}

void Solver::update_out_of_bounds(int r, Assignment& beta) {
  if (outside_bounds(r, beta)) {
    out_of_bounds_.insert(r);
  } else {
    out_of_bounds_.erase(r);
  }
}

void Solver::update(int y, const DNumber& new_value, Assignment& beta) {
  // A copy: the caller may pass a bound held in a map that grows below.
  const DNumber value = new_value;
  if (verbosity_ > 1) {
    *trace_out_ << "LA - update: " << y << ", " << value.to_str() << "\n";
  }
  const DNumber diff = value - beta[y];
  for (auto it = tableau_.basics_of_begin(y), end = tableau_.basics_of_end(y); it != end; ++it) {
    const int r = *it;
    beta[r].add_product(diff, tableau_.get_row(r)->get_coefficient(y));
    touched_.push_back(r);
    update_out_of_bounds(r, beta);
  }
  beta[y] = value;
  touched_.push_back(y);
}

void Solver::pivot_and_update(int x, int y, const DNumber& value, Assignment& beta) {
  ++pivot_count_;
  if (verbosity_ > 1) {
    *trace_out_ << "LA - pivot_and_update: " << x << ", " << y << ", " << value.to_str() << "\n";
  }
  pivot_scratch_ = tableau_.get_row(x)->get_coefficient(y).inv();
  const DNumber theta = (value - beta[x]) * pivot_scratch_;
  beta[x] = value;
  touched_.push_back(x);
  beta[y] += theta;
  touched_.push_back(y);
  for (auto it = tableau_.basics_of_begin(y), end = tableau_.basics_of_end(y); it != end; ++it) {
    const int r = *it;
    if (r == x) {
      continue;
    }
    beta[r].add_product(theta, tableau_.get_row(r)->get_coefficient(y));
    touched_.push_back(r);
    update_out_of_bounds(r, beta);
  }
  tableau_.pivot(x, y);
}

// ---------------------------------------------------------------------------
// Debugging

void Solver::dump_debug_status(std::ostream& out) {
  out << "\n\nLA SOLVER, BEGIN DEBUG STATUS\n"
      << "TABLEAU:\n"
      << tableau_.to_str() << "\n";
  const std::vector<int> all = tableau_.get_all_variables();
  const std::size_t nbasic = tableau_.num_rows();
  auto values = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const int x = all[i];
      out << "x" << x << ": " << cur_beta_[x].to_str() << ", saved: " << saved_beta_[x].to_str() << "\n";
    }
  };
  auto bounds = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const int x = all[i];
      out << "x" << x << ": " << var_bounds[x].to_str() << "\n";
    }
  };
  out << "\nVAR VALUES:\nBASIC:\n";
  values(0, nbasic);
  out << "\nPARAMETRIC:\n";
  values(nbasic, all.size());
  out << "\nVAR BOUNDS:\nBASIC:\n";
  bounds(0, nbasic);
  out << "\nPARAMETRIC:\n";
  bounds(nbasic, all.size());
  out << "\nCONSTRAINTS ON STACK:\n";
  for (auto it = constraint_stack_.rbegin(); it != constraint_stack_.rend(); ++it) {
    out << it->first << ", " << it->second << "\n";
  }
  out << "\nLA SOLVER, END DEBUG STATUS\n" << std::endl;
}

void Solver::dump_debug_status() { dump_debug_status(std::cout); }

}  // namespace zolt::la
