#ifndef ZOLT_LA_SIMPLEX_H
#define ZOLT_LA_SIMPLEX_H

// The simplex solver over delta-rationals: told equations and bound
// constraints asserted and retracted in stack order, the assignment, the
// bound stacks and the tableau, the check that repairs the assignment by
// pivoting (greedy choices first, Bland's rule from a threshold on), the
// conflict sets with their Farkas proofs, implied constraints, disequalities,
// rational models, statistics and debug dumps.

#include "smt/theory/la/deltanumber.h"
#include "smt/theory/la/lacontainers.h"
#include "smt/theory/la/laproof.h"
#include "smt/theory/la/tableau.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/termination.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zolt {
class SearchObjective;
}

namespace zolt::la {

// One told bound constraint: its variable, its value and its flags.
struct RangeConstraint {
  // Kinds, in bits 0 to 3 of the flags.
  enum Kind : uint8_t { LOWER = 1, EQUAL = 2, UPPER = 3, DISEQ = 4 };
  // Not asserted: set when told and when popped, cleared by a bound push.
  static constexpr uint8_t FREE = 1u << 4;
  // Stands for no atom (interface equalities, the integer solver's own
  // constraints): no implication is reported about it.
  static constexpr uint8_t FROM_INTERFACE_EQ = 1u << 5;
  // A recorded implication about it is in force.
  static constexpr uint8_t IMPLIED = 1u << 6;

  int kind() const { return flags & 15u; }
  bool is_free() const { return (flags & FREE) != 0; }

  int var = 0;
  DNumber bound;
  uint8_t flags = 0;
};

class Solver {
 public:
  using Assignment = VarMap<DNumber, true, false>;
  using StackIterator = std::vector<std::pair<int, int>>::const_iterator;

  // One recorded implication: the constraints it follows from and the
  // height of the constraint stack when it was found.
  struct ImplInfo {
    std::vector<int> reason;
    std::size_t level = 0;
  };

  Solver(bool proofs, int verbosity);
  virtual ~Solver();

  // Hooks for a derived solver taking part in optimisation; this class
  // answers as a plain decision procedure.
  virtual bool optimization_set(const SearchObjective*, int) { return false; }
  virtual bool optimization_unset() { return false; }
  virtual bool optimization_store_optimum() { return false; }
  virtual void additional_optimization_steps(bool&) {}
  virtual bool should_restore_beta(bool, VarMap<DNumber, true, false>*, std::vector<int>&) { return true; }
  virtual bool should_add_to_conflict(int, VarMap<DNumber, true, false>&, bool, bool) { return true; }
  virtual void set_delta_value(QNumber&) {}
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // The number of pivot iterations of one check that choose greedily
  // before Bland's rule takes over; 0 asks for the default threshold. The
  // option is a signed int: a negative value selects Bland's rule from the
  // first iteration instead of wrapping to a threshold never reached.
  void set_greedy_threshold(long t);
  // The threshold in force: the option, or the default when it is 0.
  std::size_t greedy_threshold() const;

  // Where the diagnostics of a broken tableau go (standard error unless
  // redirected), and where the trace of verbosity above 0 goes (standard
  // output unless redirected). The streams must outlive the solver.
  void set_diagnostic_stream(std::ostream& out) { diag_out_ = &out; }
  void set_trace_stream(std::ostream& out) { trace_out_ = &out; }

  // Equations: eq defines its basic variable; add_equation marks the
  // constraint stack so that a pop can take the marker off again.
  void tell_equation(int id, const Equation& eq);
  void add_equation(int id);
  void retract_equation(int id, int var);
  // Sum of coefficient * value over eq's entries (absent values are 0),
  // without the basic variable's entry when skip_basic is set.
  DNumber eval_equation(const Equation& eq, Assignment& beta, bool skip_basic);

  // Bound constraints: told, pushed and popped in stack order, retracted.
  void tell_lower_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::LOWER); }
  void tell_upper_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::UPPER); }
  void tell_equal_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::EQUAL); }
  void tell_diseq_bound(int id, int var, const DNumber& v) { do_tell_bound(id, var, v, RangeConstraint::DISEQ); }
  void do_tell_bound(int id, int var, const DNumber& v, int kind);
  void retract_bound(int id);

  // False when the solver is (now) in conflict.
  bool push_constraint(int id);
  // With value null the told value is used; a temporary push leaves no
  // entry on the constraint stack.
  bool push_upper_bound(int id, const DNumber* value, bool temporary);
  bool push_lower_bound(int id, const DNumber* value, bool temporary);
  // Both: pushes the upper (or lower) bound of constraint id, or value for it.
  bool push_bound(int id, const DNumber* value, bool temporary, bool upper);
  bool push_equal_bound(int id);
  bool push_diseq_bound(int id);
  // Undoes the latest push and returns its constraint.
  int pop_constraint();
  StackIterator constraint_stack_begin() const { return constraint_stack_.begin(); }
  StackIterator constraint_stack_end() const { return constraint_stack_.end(); }
  // The distinct constraints of the stack, increasing.
  std::vector<int> get_constraints_on_stack() const;
  void get_lower_bound(int var, DNumber* out);
  void get_upper_bound(int var, DNumber* out);

  // Builds the rows and takes the unconstrained variables out on first
  // use; always true.
  bool initialize();

  // True when the pushed bounds are consistent; otherwise the conflict is
  // in conflict_ (and conflict_proof_). The working assignment is
  // committed on success and rolled back on failure, also when the
  // termination test interrupts the search by throwing.
  bool check(bool approx);
  // For an owner that has popped back to bounds the last committed
  // assignment satisfies (those of the last successful check, or fewer):
  // the values go back to that assignment. A failed check leaves the
  // nonbasic variables it rolled back on the bounds it was given, so
  // without this the next check starts from a point off the committed one
  // and may repair it by pivots.
  void restore_committed();
  bool do_check(Assignment& beta);
  void build_conflict_set(int x, const DNumber& value, Assignment& beta);
  // A new reference on the cached hypothesis of constraint c (for an
  // equality or disequality: its lower half when as_lower is set, else its
  // upper half).
  LaHyp* get_or_create_hyp_proof(int c, bool as_lower);

  // True when no values of the nonbasic variables of x's row within their
  // bounds bring x up to its lower bound (increase) or down to its upper
  // bound: the row with those bounds is then the conflict.
  bool row_cannot_reach(int x, bool increase);
  // A nonbasic variable of x's row that can move x up (increase) or down
  // within its own bounds, or -1. Below the threshold the one with the
  // smallest column, from it on the smallest index.
  int get_nonbasic_for_pivoting(Assignment& beta, int x, bool increase, std::size_t iteration);
  // One look at every variable out of bounds for the leaving variable of
  // the next pivot (*x, -1 when all are within their bounds; *below, when
  // it is under its lower bound): greedily the violated variable with the
  // shortest row, then the smallest violation, else (Bland's rule) the
  // smallest violated one. Those found within their bounds leave the set;
  // more than kLeastQueue violated ones fill the queue. False when a
  // variable that left the basis was moved into its bounds instead, and
  // the rows are to be looked at again.
  bool scan_out_of_bounds(Assignment& beta, bool greedy, int* x, bool* below);
  // v in the queue at its place if it is basic and violated, out of it
  // otherwise.
  void requeue(int v, Assignment& beta);
  void clear_queue();
  // Moves the nonbasic y to value and the basic variables of its column
  // with it.
  void update(int y, const DNumber& value, Assignment& beta);
  // Sets the basic x to value by moving the nonbasic y, then exchanges
  // them in the tableau.
  void pivot_and_update(int x, int y, const DNumber& value, Assignment& beta);

  // Implications: the trivial ones of a new bound on the other
  // constraints of its variable, the range ones of a row; the record that
  // the owner reads from implications_reported_ up to num_implications_.
  void try_trivial_implications(int a, const RangeConstraint& c, bool lower_half);
  bool try_range_implications(int b);
  void build_range_implication_reason(const Equation& row, int side, std::vector<int>& reason, LaProof** proof);
  std::vector<int>* push_implication(int b, std::size_t level);
  // The last conflict's proof and the proof of an implication, each with a
  // reference for the caller (id < 0: the implication reported last).
  proof::Proof* get_conflict_proof();
  proof::Proof* get_implication_proof(int id);

  // Disequalities and models.
  bool do_check_disequalities();
  void adjust_model_for_disequalities();
  void adjust_model_for_disequalities(const std::vector<Equation>& eqs, std::vector<int>& vars);
  void adjust_model_for_disequalities(std::vector<int>& vars, const DNumber& step);
  // Recomputes the values of restored rows and of eq's basic variable.
  void fix_after_uneliminate(const Equation& eq, const std::vector<int>& changed);
  // Sets aside the rows of those basic variables of vars that have no
  // bound in force, no disequality and no interface role: a row that
  // bounds nothing still costs a substitution at every pivot. A bound
  // pushed on such a variable brings its row back first.
  void set_aside_free_rows(const std::vector<int>& vars);
  void restore_row(int x);
  // Brings back every row set aside that way (before a retraction, which
  // may give back variables that the kept rows mention).
  void restore_set_aside();
  // Fills model_ with rationals; eqs must stay false unless they already
  // hold for the delta-rational assignment. Throws when no value of delta
  // keeps distinct values apart within the pass limit.
  void build_model(const std::vector<Equation>& eqs);
  // The next models take a concrete delta no larger than cap (an owner
  // that rounds delta-rational values needs one that keeps the rounding).
  void set_delta_cap(const QNumber& cap) {
    delta_cap_ = cap;
    have_delta_cap_ = true;
  }
  void clear_delta_cap() { have_delta_cap_ = false; }
  bool get_value(int x, QNumber* out);
  bool get_floor_value(int x, QNumber* out);
  bool get_abstract_value(int x, DNumber* out);
  void clear_abstract_value_cache() { abstract_value_cache_.clear(); }
  bool are_equal(int a, int b);

  // Moves nonbasic interface variables that share their value with
  // another interface variable to values no interface variable has, as
  // far as the bounds, the integrality of the variables that test calls
  // integer and the asserted disequalities allow; commits the moves. It
  // never pivots and never changes a bound.
  template <class Test>
  void do_model_mutation(const Test& test);
  // Gives v a value slot and a bound record, so that its abstract value
  // and its model value (both 0 until it moves) agree.
  void ensure_value(int v) {
    (void)var_bounds[v];
    (void)cur_beta_[v];
    (void)saved_beta_[v];
  }
  // True when every variable of the range that test calls integer has an
  // integral value.
  template <class It, class Test>
  bool beta_is_integral(It first, It last, const Test& test);

  // Statistics and dumps.
  void print_stats(std::ostream& out);
  void get_stats(std::vector<std::pair<std::string, std::string>>& stats);
  void debug_dump_smtlib(std::ostream& out);
  void debug_dump_smtlib();
  bool assert_valid(const VarMap<DNumber, true, false>&, bool, bool) { return true; }

  // The state of the tableau, the values and the bounds, for debugging.
  void dump_debug_status(std::ostream& out);
  void dump_debug_status();

  // The state shared with the owners and the rest of the solver.
  int verbosity_;
  QNumber delta_cap_;            // the largest concrete delta a model may take, when have_delta_cap_
  bool have_delta_cap_ = false;  // delta_cap_ holds
  VarMap<VariableBounds, true, false> var_bounds;
  Assignment saved_beta_;
  Assignment cur_beta_;
  std::vector<int> touched_;
  bool all_integral_ = true;
  Tableau tableau_;
  bool initialized_ = false;
  bool in_conflict_ = false;
  int deduction_level_ = 0;

 private:
  // Set through set_greedy_threshold only, so that it never holds a
  // wrapped negative value.
  std::size_t greedy_threshold_ = 0;

 public:
  std::size_t default_greedy_threshold_ = 20;
  std::vector<int> conflict_;
  hsh::HashSet<int> equation_ids_;
  hsh::HashMap<int, RangeConstraint> constraints_;
  // One entry per push: the constraint (or equation) and the variable
  // whose bound stack received an element, or -1.
  std::vector<std::pair<int, int>> constraint_stack_;
  std::vector<int> diseqs_;
  VarMap<std::vector<int>, true, true> var_constraints_;
  // The records of var_constraints_, entry for entry: the implication
  // scans visit every constraint of a variable at every bound pushed on
  // it, so they read the records without a table lookup each (the table
  // keeps its entries in place until they are erased).
  VarMap<std::vector<RangeConstraint*>, true, true> var_constraint_records_;
  // A variable's lower and upper constraints ordered by bound, so that the
  // implication scan of a bound reads only the constraints it implies (a
  // circuit's output has two atoms per input, and its bounds come loosest
  // first: reading every constraint made the scans quadratic).
  struct SortedBound {
    RangeConstraint* record;
    int id;
    uint64_t told;  // when it was told: the order of var_constraints_
  };
  struct SortedBounds {
    std::vector<SortedBound> lower;  // by bound, ascending
    std::vector<SortedBound> upper;  // by bound, ascending
    std::size_t others = 0;          // equalities and disequalities, which the scan reads in full
  };
  VarMap<SortedBounds, true, true> var_sorted_bounds_;
  uint64_t told_count_ = 0;  // constraints told so far, each one's told stamp
  std::vector<SortedBound> implied_scratch_;
  void sort_in(int id, RangeConstraint& c);
  void sort_out(int id, const RangeConstraint& c);
  std::vector<std::pair<int, ImplInfo>> implications_;
  std::size_t implications_reported_ = 0;
  std::size_t num_implications_ = 0;
  // Keeps a range implication's reason free of repeats.
  VarSet reason_seen_;
  VarGatherSet range_rows_;
  hsh::HashMap<int, QNumber> model_;
  int pivot_count_ = 0;
  VarSparseSet out_of_bounds_;

 private:
  // 1/a of the current pivot coefficient.
  QNumber pivot_scratch_;

 public:
  bool eliminate_unconstrained_ = true;
  VarSet interface_vars_;
  bool proofs_enabled_;
  hsh::HashMap<int, LaHyp*> hyp_proofs_;
  std::vector<std::pair<int, LaProof*>> implication_proofs_;
  LaProof* conflict_proof_ = nullptr;
  hsh::HashMap<int, DNumber> abstract_value_cache_;
  const TerminationTest* termination_test_ = nullptr;
  std::vector<int> scratch_vars_;
  std::vector<int> left_basis_;
  // A violated basic variable with the keys of the greedy order, ties to
  // the smallest variable as a scan of the ordered set picks them.
  struct QueueEntry {
    std::size_t len;    // the length of its row
    DNumber violation;  // how far it is from the bound it breaks
    int var;
    bool below;  // under its lower bound (else over its upper one)
  };
  struct QueueOrder {
    bool operator()(const QueueEntry& a, const QueueEntry& b) const;
  };
  // While it is not empty: every violated basic variable, in the greedy
  // order, kept up by each pivot for the rows it changes, so that the
  // first is the variable a scan would pick.
  std::set<QueueEntry, QueueOrder> queue_;
  std::unordered_map<int, std::set<QueueEntry, QueueOrder>::iterator> queued_;  // each queued variable's entry
  std::vector<int> violated_;      // the violated variables of the last scan
  std::vector<int> changed_rows_;  // the rows that the pivot under way changes
  // The violated variables up to which a scan fills no queue: a scan of
  // so few costs less than keeping the queue.
  static constexpr std::size_t kLeastQueue = 64;
  std::vector<int> temp_bound_vars_;
  // The variables whose rows set_aside_free_rows took out.
  std::vector<int> set_aside_;

 private:
  // Re-tests a basic variable against its bounds after its value moved.
  void update_out_of_bounds(int r, Assignment& beta);
  bool outside_bounds(int v, Assignment& beta);
  // Puts a nonbasic variable outside its bounds on the nearest one; false
  // when there was nothing to do.
  bool move_into_bounds(int v, Assignment& beta);
  // The constraints of the current lower and upper bound of x.
  int lower_constraint(int x);
  int upper_constraint(int x);
  // Pops x's bound elements up to and including the one of constraint id.
  void pop_bounds(int x, int id);
  // Recomputes the row values of restored or new basic variables.
  void recompute_rows(const std::vector<int>& vars);
  void set_conflict_proof(LaProof* p);
  void commit();
  void rollback();
  void undo_implications();
  // Removes the top bound element of x (a temporary bound), never the
  // bottom one.
  void pop_top_bound(int x);
  void collect_stats(std::size_t& rows, std::size_t& vars, double& total, std::size_t& max);

  std::ostream* diag_out_;
  std::ostream* trace_out_;
};

namespace detail {

inline bool mutation_integral(const DNumber& d) { return !d.is_inf() && d.get_k().is_zero() && d.get_c().is_integer(); }

}  // namespace detail

template <class It, class Test>
bool Solver::beta_is_integral(It first, It last, const Test& test) {
  for (; first != last; ++first) {
    const int b = *first;
    if (test(b) && !detail::mutation_integral(cur_beta_[b])) {
      return false;
    }
  }
  return true;
}

template <class Test>
void Solver::do_model_mutation(const Test& test) {
  auto skipped = [this](int v) { return tableau_.is_basic(v) || tableau_.is_eliminated(v); };
  // The interval of each movable variable: where it can go before one of
  // its own bounds or a bound of a basic variable of its column is hit.
  hsh::HashMap<int, std::pair<DNumber, DNumber>> ranges;
  for (int v : interface_vars_) {
    ensure_value(v);
  }
  for (int v : interface_vars_) {
    if (skipped(v)) {
      continue;
    }
    bool has_lo = false;
    bool has_hi = false;
    DNumber lo;
    DNumber hi;
    auto lower = [&](const DNumber& c) {
      if (!has_lo || cmp(c, lo) > 0) {
        lo = c;
        has_lo = true;
      }
    };
    auto upper = [&](const DNumber& c) {
      if (!has_hi || cmp(c, hi) < 0) {
        hi = c;
        has_hi = true;
      }
    };
    const DNumber bv = cur_beta_[v];
    for (auto it = tableau_.basics_of_begin(v), end = tableau_.basics_of_end(v); it != end; ++it) {
      const int b = *it;
      const QNumber& a = tableau_.get_row(b)->get_coefficient(v);
      const VariableBounds::BoundElement& bb = var_bounds[b].top();
      if (bb.lower.is_inf() && bb.upper.is_inf()) {
        continue;
      }
      const QNumber inv = a.inv();
      const DNumber beta_b = cur_beta_[b];
      if (!bb.upper.is_inf()) {
        const DNumber cand = bv + (bb.upper - beta_b) * inv;
        if (a.sign() < 0) {
          lower(cand);
        } else {
          upper(cand);
        }
      }
      if (!bb.lower.is_inf()) {
        const DNumber cand = bv + (bb.lower - beta_b) * inv;
        if (a.sign() > 0) {
          lower(cand);
        } else {
          upper(cand);
        }
      }
    }
    const VariableBounds::BoundElement& own = var_bounds[v].top();
    if (!own.lower.is_inf()) {
      lower(own.lower);
    }
    if (!own.upper.is_inf()) {
      upper(own.upper);
    }
    if (!has_lo) {
      lo = DNumber::minus_inf();
    }
    if (!has_hi) {
      hi = DNumber::plus_inf();
    }
    if (test(v)) {
      if (!lo.is_inf() && !detail::mutation_integral(lo)) {
        lo = DNumber(lo.floor() + QNumber(1L));
      }
      if (!hi.is_inf() && !detail::mutation_integral(hi)) {
        hi = DNumber(hi.floor());
      }
    }
    ranges[v] = {lo, hi};
  }

  // The values in use; an emptied class still marks its value as taken.
  std::map<DNumber, VarSet> classes;
  DNumber min = DNumber::plus_inf();
  DNumber max = DNumber::minus_inf();
  for (int v : interface_vars_) {
    const DNumber bv = cur_beta_[v];
    classes[bv].insert(v);
    if (cmp(bv, min) < 0) {
      min = bv;
    }
    if (cmp(max, bv) < 0) {
      max = bv;
    }
  }
  if (classes.empty()) {
    return;
  }
  min = DNumber(min.floor());
  max = DNumber(max.floor() + QNumber(1L));

  // A move sitting on the value of an asserted disequality would be moved
  // again, by delta, by the disequality repair that follows: it could
  // leave an integer variable with a fractional value.
  auto on_diseq = [this](int v) {
    for (int d : diseqs_) {
      const RangeConstraint& c = constraints_[d];
      if (c.var != v) {
        continue;
      }
      if (cmp(cur_beta_[v], c.bound) == 0) {
        return true;
      }
    }
    return false;
  };
  // The rows of eliminated variables lie outside the columns: an integer
  // one among them must keep an integral value too.
  auto eliminated_integral = [&]() {
    clear_abstract_value_cache();
    for (const auto& rec : tableau_.get_eliminated_records()) {
      if (!tableau_.is_eliminated(rec.first) || !test(rec.first)) {
        continue;
      }
      DNumber e;
      if (get_abstract_value(rec.first, &e) && !detail::mutation_integral(e)) {
        return false;
      }
    }
    return true;
  };
  bool changed = false;
  auto try_value = [&](int v, const DNumber& x, const DNumber& old) {
    update(v, x, cur_beta_);
    bool ok = out_of_bounds_.empty() &&
              beta_is_integral(tableau_.basics_of_begin(v), tableau_.basics_of_end(v), test) && !on_diseq(v);
    for (auto it = tableau_.basics_of_begin(v), end = tableau_.basics_of_end(v); ok && it != end; ++it) {
      ok = !on_diseq(*it);
    }
    ok = ok && eliminated_integral();
    if (!ok) {
      update(v, old, cur_beta_);
      clear_abstract_value_cache();
      return false;
    }
    classes[old].erase(v);
    classes[x].insert(v);
    changed = true;
    return true;
  };
  for (int v : interface_vars_) {
    if (skipped(v)) {
      continue;
    }
    const DNumber old = cur_beta_[v];
    auto cls = classes.find(old);
    if (cls == classes.end() || cls->second.size() == 1) {
      continue;
    }
    const std::pair<DNumber, DNumber> range = ranges[v];
    if (range.first.is_inf()) {
      const DNumber x = min - DNumber(QNumber(1L));
      if (try_value(v, x, old)) {
        min = x;
      }
    } else if (range.second.is_inf()) {
      const DNumber x = max + DNumber(QNumber(1L));
      if (try_value(v, x, old)) {
        max = x;
      }
    } else {
      const DNumber step = test(v) ? DNumber(QNumber(1L)) : DNumber(0, 1);
      DNumber x = range.first;
      for (int n = 0; n < 100 && cmp(x, range.second) <= 0; ++n) {
        if (classes.find(x) == classes.end() && try_value(v, x, old)) {
          break;
        }
        x = x + step;
      }
    }
  }
  for (int r : touched_) {
    saved_beta_[r] = cur_beta_[r];
    if (all_integral_ && !detail::mutation_integral(saved_beta_[r])) {
      all_integral_ = false;
    }
  }
  touched_.clear();
  if (changed) {
    clear_abstract_value_cache();
  }
}

}  // namespace zolt::la

#endif
