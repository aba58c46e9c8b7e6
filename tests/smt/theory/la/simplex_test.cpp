// The simplex solver: bound stacks, conflicts at push time, equalities,
// initialisation with elimination of unconstrained variables, retraction,
// the check with its conflict sets and proofs, interruption, and random
// conjunctions checked against z3 (answers, assignments, conflict sets and
// the Farkas combinations of the proofs).

#include "smt/solver_process.h"
#include "smt/theory/la/simplex.h"

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace zolt::la {
namespace {

DNumber sx_d(long c, int k = 0) { return DNumber(QNumber(c), k); }

// basic = sum of terms.
Equation sx_row(int basic, std::vector<std::pair<int, long>> terms) {
  Equation e;
  for (auto& [v, c] : terms) {
    e.add_var(QNumber(c), v);
  }
  e.add_var(QNumber(-1L), basic);
  e.change_basic_var(basic);
  return e;
}

std::string sx_bound(const Solver& s, int x) { return const_cast<Solver&>(s).var_bounds[x].to_str(); }

TEST(SimplexBounds, PushesThatDoNotTightenLeaveOnlyAStackEntry) {
  Solver s(false, 0);
  s.tell_upper_bound(1, 5, sx_d(5));
  s.tell_upper_bound(2, 5, sx_d(7));
  EXPECT_TRUE(s.push_constraint(1));
  EXPECT_TRUE(s.push_constraint(2));
  EXPECT_EQ(sx_bound(s, 5), "{ <1,1,-INF,<5,0>> ; <-1,0,-INF,+INF> } ");
  EXPECT_EQ(s.constraint_stack_, (std::vector<std::pair<int, int>>{{1, 5}, {2, -1}}));
  EXPECT_EQ(s.pop_constraint(), 2);
  EXPECT_EQ(s.pop_constraint(), 1);
  EXPECT_EQ(sx_bound(s, 5), "{ <-1,0,-INF,+INF> } ");
  EXPECT_TRUE(s.constraints_.find(1)->second.is_free());
}

TEST(SimplexBounds, ContradictingBoundsFailAtOnce) {
  Solver s(true, 0);
  s.tell_lower_bound(1, 4, sx_d(3));  // x >= 3
  s.tell_upper_bound(2, 4, sx_d(2));  // x <= 2
  s.tell_upper_bound(3, 4, sx_d(9));
  EXPECT_TRUE(s.push_constraint(1));
  EXPECT_FALSE(s.push_constraint(2));
  EXPECT_EQ(s.conflict_, (std::vector<int>{1, 2}));
  auto* p = dynamic_cast<LaComb*>(s.conflict_proof_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->coeff1, nullptr);
  EXPECT_EQ(p->coeff2, nullptr);
  EXPECT_EQ(dynamic_cast<LaHyp*>(p->premise1)->constraint, 1);
  EXPECT_EQ(dynamic_cast<LaHyp*>(p->premise2)->constraint, 2);
  EXPECT_EQ(sx_bound(s, 4), "{ <1,0,<3,0>,+INF> ; <-1,0,-INF,+INF> } ");
  EXPECT_TRUE(s.constraints_.find(2)->second.is_free());
  // In conflict every push fails at once and leaves its entry.
  EXPECT_FALSE(s.push_constraint(3));
  EXPECT_EQ(s.conflict_, (std::vector<int>{1, 2}));
  EXPECT_FALSE(s.check(true));
  EXPECT_EQ(s.get_constraints_on_stack(), (std::vector<int>{1, 2, 3}));
  s.pop_constraint();
  s.pop_constraint();
  EXPECT_FALSE(s.in_conflict_);
  EXPECT_EQ(sx_bound(s, 4), "{ <1,0,<3,0>,+INF> ; <-1,0,-INF,+INF> } ");
  // x >= 3 stays in force: the value it gave the nonbasic x must survive
  // the rollback of the failed check.
  EXPECT_TRUE(s.check(true));
  EXPECT_EQ(s.cur_beta_[4].to_str(), "<3,0>");
}

TEST(SimplexBounds, NonbasicValuesFollowTheirBoundsBasicOnesAreListed) {
  Solver s(false, 0);
  s.tell_equation(100, sx_row(3, {{1, 1}, {2, 2}}));
  s.tell_equal_bound(1, 1, sx_d(-4));
  s.tell_lower_bound(2, 2, sx_d(1));
  s.tell_upper_bound(3, 3, sx_d(-10));
  EXPECT_TRUE(s.push_constraint(1));
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<-4,0>");
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<-4,0>");
  EXPECT_TRUE(s.push_constraint(2));
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<-2,0>");
  EXPECT_TRUE(s.out_of_bounds_.empty());
  EXPECT_TRUE(s.push_constraint(3));
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<-2,0>");
  EXPECT_TRUE(s.out_of_bounds_.contains(3));
  // x3 is too large and neither x1 (fixed) nor x2 (at its lower bound)
  // can bring it down.
  EXPECT_FALSE(s.check(false));
  EXPECT_EQ(s.conflict_, (std::vector<int>{3, 1, 2}));
}

TEST(SimplexBounds, EqualityTakesTwoEntriesAlsoWhenItFails) {
  Solver s(false, 0);
  s.tell_upper_bound(1, 6, sx_d(2));
  s.tell_equal_bound(2, 6, sx_d(2));
  s.tell_equal_bound(3, 6, sx_d(5));
  ASSERT_TRUE(s.push_constraint(1));
  ASSERT_TRUE(s.push_constraint(2));
  EXPECT_EQ(s.constraint_stack_.size(), 3u);
  EXPECT_EQ(s.constraint_stack_[1], std::make_pair(2, 6));
  EXPECT_EQ(s.constraint_stack_[2], std::make_pair(2, -1));
  EXPECT_FALSE(s.push_constraint(3));
  EXPECT_EQ(s.conflict_, (std::vector<int>{1, 3}));
  EXPECT_EQ(s.constraint_stack_.size(), 5u);
  EXPECT_EQ(s.pop_constraint(), 3);
  EXPECT_EQ(s.constraint_stack_.size(), 3u);
  EXPECT_EQ(s.pop_constraint(), 2);
  EXPECT_EQ(sx_bound(s, 6), "{ <1,1,-INF,<2,0>> ; <-1,0,-INF,+INF> } ");
}

TEST(SimplexBounds, UnconstrainedVariablesAreEliminatedUntilConstrained) {
  Solver s(false, 0);
  // s4 = x1 + x2; x2 has no constraint.
  s.tell_equation(100, sx_row(4, {{1, 1}, {2, 1}}));
  s.tell_lower_bound(1, 1, sx_d(1));
  s.tell_lower_bound(2, 4, sx_d(3));
  s.initialize();
  EXPECT_TRUE(s.tableau_.is_eliminated(2));
  EXPECT_EQ(s.default_greedy_threshold_, 20u);
  ASSERT_TRUE(s.push_constraint(1));
  ASSERT_TRUE(s.push_constraint(2));
  // With x2 out of the matrix, x1 and s4 move on their own.
  EXPECT_EQ(s.tableau_.num_rows(), 0u);
  EXPECT_TRUE(s.check(false));
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<1,0>");
  EXPECT_EQ(s.cur_beta_[4].to_str(), "<3,0>");
  // A constraint on x2 brings it back with the value its row gives.
  s.tell_upper_bound(3, 2, sx_d(0));
  EXPECT_FALSE(s.tableau_.is_eliminated(2));
  EXPECT_EQ(s.cur_beta_[2].to_str(), "<2,0>");
  EXPECT_EQ(s.saved_beta_[2].to_str(), "<2,0>");
  ASSERT_TRUE(s.push_constraint(3));
  EXPECT_TRUE(s.check(false));
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<3,0>");
  EXPECT_EQ(s.cur_beta_[2].to_str(), "<0,0>");
}

TEST(SimplexBounds, RetractingTheLastConstraintResetsANonbasicVariable) {
  Solver s(false, 0);
  s.eliminate_unconstrained_ = false;
  s.tell_equation(100, sx_row(3, {{1, 2}, {2, 1}}));
  s.tell_lower_bound(1, 1, sx_d(5));
  ASSERT_TRUE(s.push_constraint(1));
  ASSERT_TRUE(s.check(false));
  EXPECT_EQ(s.saved_beta_[3].to_str(), "<10,0>");
  s.pop_constraint();
  s.retract_bound(1);
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<0,0>");
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<0,0>");
  EXPECT_EQ(s.saved_beta_[3].to_str(), "<0,0>");
  EXPECT_EQ(s.constraints_.find(1), s.constraints_.end());
}

// Row x3 = x1 + x2 with x1 = x2 = 1 committed under x3 <= 3; x1 >= 3 then
// fails, and the rollback leaves the nonbasic x1 on that bound.
TEST(SimplexCheck, RestoringTheCommittedPointAfterPoppingBackNeedsNoPivot) {
  Solver s(false, 0);
  s.eliminate_unconstrained_ = false;
  s.tell_equation(100, sx_row(3, {{1, 1}, {2, 1}}));
  s.tell_lower_bound(1, 2, sx_d(1));
  s.tell_lower_bound(2, 1, sx_d(1));
  s.tell_upper_bound(3, 3, sx_d(3));
  s.tell_lower_bound(4, 1, sx_d(3));
  for (int c : {1, 2, 3}) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  ASSERT_TRUE(s.check(false));
  ASSERT_TRUE(s.push_constraint(4));
  EXPECT_FALSE(s.check(false));
  s.pop_constraint();
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<3,0>");
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<4,0>");
  const int pivots = s.pivot_count_;
  s.restore_committed();
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<1,0>");
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<2,0>");
  EXPECT_TRUE(s.check(false));
  EXPECT_EQ(s.pivot_count_, pivots);
  EXPECT_EQ(s.cur_beta_[2].to_str(), "<1,0>");
}

// Row x3 = x1 + x2 with x1 = 1 and x2 = 1 committed, then x3 >= 3.
TEST(SimplexCheck, ConflictOfARowWithItsProof) {
  Solver s(true, 0);
  s.tell_equation(100, sx_row(3, {{1, 1}, {2, 1}}));
  s.tell_equal_bound(11, 1, sx_d(1));
  s.tell_equal_bound(12, 2, sx_d(1));
  s.tell_lower_bound(13, 3, sx_d(3));
  ASSERT_TRUE(s.push_constraint(11));
  ASSERT_TRUE(s.push_constraint(12));
  ASSERT_TRUE(s.check(false));
  ASSERT_TRUE(s.push_constraint(13));
  EXPECT_FALSE(s.check(false));
  EXPECT_EQ(s.pivot_count_, 0);
  EXPECT_EQ(s.conflict_, (std::vector<int>{13, 11, 12}));
  // LaComb(null, LaComb(null, hyp(13), 1, hyp(11, upper), 1, 1, 1), 1,
  //        hyp(12, upper), 1, 1, 1)
  auto* outer = dynamic_cast<LaComb*>(s.conflict_proof_);
  ASSERT_NE(outer, nullptr);
  auto* inner = dynamic_cast<LaComb*>(outer->premise1);
  ASSERT_NE(inner, nullptr);
  auto* h13 = dynamic_cast<LaHyp*>(inner->premise1);
  auto* h11 = dynamic_cast<LaHyp*>(inner->premise2);
  auto* h12 = dynamic_cast<LaHyp*>(outer->premise2);
  ASSERT_TRUE(h13 && h11 && h12);
  EXPECT_EQ(std::make_pair(h13->constraint, h13->eq_side), std::make_pair(13, 0));
  EXPECT_EQ(std::make_pair(h11->constraint, h11->eq_side), std::make_pair(11, -1));
  EXPECT_EQ(std::make_pair(h12->constraint, h12->eq_side), std::make_pair(12, -1));
  for (LaComb* c : {outer, inner}) {
    EXPECT_EQ(c->coeff1, nullptr);
    ASSERT_NE(c->coeff2, nullptr);
    EXPECT_TRUE(*c->coeff2 == QNumber(1L));
    EXPECT_EQ(std::vector<int>({c->side, c->sign, c->cmp}), std::vector<int>({1, 1, 1}));
  }
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<2,0>");
  // Without x3 >= 3 the rolled-back values fit at once.
  s.pop_constraint();
  EXPECT_TRUE(s.check(false));
  EXPECT_EQ(s.pivot_count_, 0);
}

// x0 = x1 + ... + xw with each xi <= 1: a lower bound of w on x0 takes w
// pivots, one per variable moved to its bound. A lower bound of w + 1 is
// out of reach: each pivot passes the violation on to the variable it made
// basic, and the second pass finds the row unable to reach its bound, so
// the conflict comes after two pivots whatever the row's width (w of them
// as the plain loop runs out of candidates).
TEST(SimplexCheck, PivotsRepairARowOrFindItOutOfReachOnTheSecondPass) {
  for (int width : {2, 3, 4}) {
    for (long lower : {static_cast<long>(width), width + 1L}) {
      SCOPED_TRACE("width " + std::to_string(width) + ", lower bound " + std::to_string(lower));
      Solver s(false, 0);
      std::vector<std::pair<int, long>> terms;
      std::vector<int> bounds;
      for (int i = 1; i <= width; ++i) {
        terms.emplace_back(i, 1);
        s.tell_upper_bound(10 + i, i, sx_d(1));
        bounds.push_back(10 + i);
      }
      s.tell_equation(100, sx_row(width + 1, terms));
      s.tell_lower_bound(20, width + 1, sx_d(lower));
      bounds.push_back(20);
      for (int c : bounds) {
        ASSERT_TRUE(s.push_constraint(c));
      }
      const int sum = width + 1;
      if (lower == width) {
        EXPECT_TRUE(s.check(false));
        EXPECT_EQ(s.pivot_count_, width);
        for (int i = 1; i <= width; ++i) {
          EXPECT_EQ(s.cur_beta_[i].to_str(), "<1,0>");
          EXPECT_EQ(s.saved_beta_[i].to_str(), "<1,0>");
        }
        EXPECT_EQ(s.cur_beta_[sum].to_str(), "<" + std::to_string(width) + ",0>");
        EXPECT_TRUE(s.tableau_.is_basic(width));
      } else {
        EXPECT_FALSE(s.check(false));
        EXPECT_EQ(s.pivot_count_, 2);
        std::vector<int> c = s.conflict_;
        std::sort(c.begin(), c.end());
        EXPECT_EQ(c, bounds);
        // The sum left the basis on the way; the rollback puts it back on
        // its bound, not at the committed 0 that breaks it.
        EXPECT_FALSE(s.tableau_.is_basic(sum));
        EXPECT_EQ(s.saved_beta_[sum].to_str(), "<0,0>");
        EXPECT_EQ(s.cur_beta_[sum].to_str(), "<" + std::to_string(lower) + ",0>");
        EXPECT_NE(std::find(s.touched_.begin(), s.touched_.end(), sum), s.touched_.end());
      }
    }
  }
}

// Hundreds of rows violated at once, each of its own (r = x + 2 y with
// r >= 1, x <= 5 and y <= 0, a clock each in an unrolling): more than a
// scan makes no round for, so the pivots after one scan repair them in
// turn. One pivot per row; with one row out of reach (x <= 0), its
// conflict alone.
TEST(SimplexCheck, ManyViolatedRowsAreRepairedInTurnAfterOneScan) {
  constexpr int n = 300;
  for (int impossible : {0, 7, n}) {
    SCOPED_TRACE("row out of reach " + std::to_string(impossible));
    Solver s(false, 0);
    int id = 1;
    std::vector<int> told;
    // Row i: r = 3 n + i over x = i and y = n + i.
    for (int i = 1; i <= n; ++i) {
      s.tell_equation(id++, sx_row(3 * n + i, {{i, 1}, {n + i, 2}}));
      s.tell_lower_bound(id, 3 * n + i, sx_d(1));
      told.push_back(id++);
      s.tell_upper_bound(id, n + i, sx_d(0));
      told.push_back(id++);
      s.tell_upper_bound(id, i, sx_d(i == impossible ? 0 : 5));
      told.push_back(id++);
    }
    for (int c : told) {
      ASSERT_TRUE(s.push_constraint(c));
    }
    if (impossible == 0) {
      EXPECT_TRUE(s.check(false));
      EXPECT_EQ(s.pivot_count_, n);
      for (int i = 1; i <= n; ++i) {
        EXPECT_GE(cmp(s.cur_beta_[3 * n + i], sx_d(1)), 0) << i;
        EXPECT_LE(cmp(s.cur_beta_[n + i], sx_d(0)), 0) << i;
      }
      EXPECT_TRUE(s.out_of_bounds_.empty());
      continue;
    }
    EXPECT_FALSE(s.check(false));
    std::vector<int> c = s.conflict_;
    std::sort(c.begin(), c.end());
    // The lower bound of its r, the upper bounds of its y and its x.
    const int first = 4 * (impossible - 1) + 2;
    EXPECT_EQ(c, (std::vector<int>{first, first + 1, first + 2}));
  }
}

// x3 = x1 + x2 + x5 >= 3 with x1, x2 <= 1 and x4 = x5 <= 0: x5 has no
// upper bound of its own (its lower bound keeps it in the tableau), so
// each row that the violation is passed on to can still be repaired, and
// the pivots go on until the row of x4 has no room left.
TEST(SimplexCheck, APassedOnViolationWithRoomLeftGoesOnPivoting) {
  Solver s(false, 0);
  s.tell_equation(100, sx_row(3, {{1, 1}, {2, 1}, {5, 1}}));
  s.tell_equation(101, sx_row(4, {{5, 1}}));
  s.tell_upper_bound(11, 1, sx_d(1));
  s.tell_upper_bound(12, 2, sx_d(1));
  s.tell_lower_bound(13, 3, sx_d(3));
  s.tell_upper_bound(14, 4, sx_d(0));
  s.tell_lower_bound(15, 5, sx_d(-10));
  for (int c : {11, 12, 13, 14, 15}) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  EXPECT_FALSE(s.check(false));
  EXPECT_EQ(s.pivot_count_, 3);
  std::vector<int> c = s.conflict_;
  std::sort(c.begin(), c.end());
  EXPECT_EQ(c, (std::vector<int>{11, 12, 13, 14}));
  EXPECT_TRUE(s.tableau_.is_basic(5));
}

// A bounded unrolling as a model checker tells it: n counters from 0,
// each step adding 0 or 1, and at every depth k the bound on their sum
// pushed and popped again. n k + 1 is out of reach and n k is met; each
// conflict is replayed alone in a fresh solver, each model checked
// against every row and pushed bound.
TEST(SimplexCheck, UnrolledCountersMeetTheirSumBoundExactly) {
  constexpr int n = 3;
  constexpr int depth = 8;
  struct Told {
    int var;
    long value;
    bool lower;
  };
  Solver s(false, 0);
  std::vector<std::pair<int, Equation>> rows;
  std::map<int, Told> told;
  std::vector<int> pushed;
  int next_var = 1;
  int next_id = 1;
  auto tell = [&](Solver& t, int id) {
    const Told& b = told.at(id);
    b.lower ? t.tell_lower_bound(id, b.var, sx_d(b.value)) : t.tell_upper_bound(id, b.var, sx_d(b.value));
  };
  auto bound = [&](int var, long value, bool lower) {
    const int id = next_id++;
    told[id] = Told{var, value, lower};
    tell(s, id);
    return id;
  };
  auto keep = [&](int id) {
    ASSERT_TRUE(s.push_constraint(id));
    pushed.push_back(id);
  };
  auto row = [&](int basic, std::vector<std::pair<int, long>> terms) {
    rows.emplace_back(1000 + basic, sx_row(basic, std::move(terms)));
    s.tell_equation(rows.back().first, rows.back().second);
  };
  std::vector<int> counter(n);
  for (int& c : counter) {
    c = next_var++;
    keep(bound(c, 0, true));
    keep(bound(c, 0, false));
  }
  for (int k = 0; k <= depth; ++k) {
    const int sum = next_var++;
    std::vector<std::pair<int, long>> terms;
    for (int c : counter) {
      terms.emplace_back(c, 1);
    }
    row(sum, terms);
    for (long target : {n * k + 1L, static_cast<long>(n * k)}) {
      const int id = bound(sum, target, true);
      const bool sat = s.push_constraint(id) && s.check(false);
      ASSERT_EQ(sat, target == n * k) << "depth " << k;
      if (!sat) {
        Solver alone(false, 0);
        for (const auto& [rid, e] : rows) {
          alone.tell_equation(rid, e);
        }
        bool consistent = true;
        for (int c : s.conflict_) {
          tell(alone, c);
          consistent = alone.push_constraint(c) && consistent;
        }
        EXPECT_FALSE(consistent && alone.check(false)) << "depth " << k;
      } else {
        for (const auto& [rid, e] : rows) {
          DNumber total;
          for (const Equation::VarCoeff& x : e) {
            total += s.cur_beta_[x.var] * x.coeff;
          }
          EXPECT_EQ(total.to_str(), "<0,0>") << "row " << rid << " at depth " << k;
        }
        pushed.push_back(id);
        for (int p : pushed) {
          const Told& b = told.at(p);
          const int side = cmp(s.cur_beta_[b.var], sx_d(b.value));
          EXPECT_TRUE(b.lower ? side >= 0 : side <= 0) << "bound " << p << " at depth " << k;
        }
        pushed.pop_back();
      }
      s.pop_constraint();
    }
    for (int& c : counter) {
      const int next = next_var++;
      const int step = next_var++;
      row(step, {{next, 1}, {c, -1}});
      keep(bound(step, 0, true));
      keep(bound(step, 1, false));
      c = next;
    }
  }
}

// Throws on its n-th call.
struct SxStopAt : TerminationTest {
  explicit SxStopAt(int n) : n(n) {}
  bool operator()() const override {
    if (++calls == n) {
      throw terminated{};
    }
    return false;
  }
  int n;
  mutable int calls = 0;
};

TEST(SimplexCheck, InterruptedCheckRollsBackAndStaysUsable) {
  Solver s(false, 0);
  s.tell_equation(100, sx_row(3, {{1, 1}, {2, 1}}));
  s.tell_upper_bound(11, 1, sx_d(1));
  s.tell_upper_bound(12, 2, sx_d(1));
  s.tell_lower_bound(13, 3, sx_d(2));
  for (int c : {11, 12, 13}) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  SxStopAt stop(2);
  s.termination_test_ = &stop;
  EXPECT_THROW(s.check(false), TerminationTest::terminated);
  EXPECT_EQ(s.pivot_count_, 1);
  // Back at the committed values, except that x3, now nonbasic, stays on
  // its bound (listed for the next commit or rollback).
  EXPECT_FALSE(s.tableau_.is_basic(3));
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<2,0>");
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<2,0>");
  EXPECT_EQ(s.cur_beta_[2].to_str(), "<0,0>");
  EXPECT_EQ(s.saved_beta_[3].to_str(), "<0,0>");
  EXPECT_EQ(s.touched_, (std::vector<int>{1, 3}));
  EXPECT_TRUE(s.out_of_bounds_.contains(1));
  s.termination_test_ = nullptr;
  EXPECT_TRUE(s.check(false));
  EXPECT_GE(cmp(s.cur_beta_[3], sx_d(2)), 0);
  EXPECT_LE(cmp(s.cur_beta_[1], sx_d(1)), 0);
  EXPECT_LE(cmp(s.cur_beta_[2], sx_d(1)), 0);
}

TEST(SimplexCheck, ForcedDisequalityFailsOnlyTheCompleteCheck) {
  Solver s(true, 0);
  s.tell_lower_bound(1, 5, sx_d(0));
  s.tell_upper_bound(2, 5, sx_d(0));
  s.tell_diseq_bound(3, 5, sx_d(0));
  for (int c : {3, 1, 2}) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  EXPECT_TRUE(s.check(true));
  EXPECT_FALSE(s.check(false));
  EXPECT_EQ(s.conflict_, (std::vector<int>{1, 2, 3}));
  auto* neq = dynamic_cast<LaNeq*>(s.conflict_proof_);
  ASSERT_NE(neq, nullptr);
  EXPECT_EQ(neq->constraint, 3);
  // Each trial's conflict is its temporary half of x != 0 against the
  // opposite bound.
  for (auto [p, side] : {std::make_pair(neq->upper_conflict, -1), std::make_pair(neq->lower_conflict, 1)}) {
    auto* comb = dynamic_cast<LaComb*>(p);
    ASSERT_NE(comb, nullptr);
    auto* h = dynamic_cast<LaHyp*>(comb->premise2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::make_pair(h->constraint, h->eq_side), std::make_pair(3, side));
  }
  EXPECT_EQ(s.cur_beta_[5].to_str(), "<0,0>");
  EXPECT_EQ(sx_bound(s, 5), "{ <2,1,<0,0>,<0,0>> ; <1,0,<0,0>,+INF> ; <-1,0,-INF,+INF> } ");
  s.pop_constraint();
  EXPECT_TRUE(s.check(false));
  // Only one side is free: the check passes and leaves the value where
  // the simplex put it.
  s.pop_constraint();
  s.tell_upper_bound(4, 5, sx_d(1));
  ASSERT_TRUE(s.push_constraint(4));
  ASSERT_TRUE(s.push_constraint(1));
  EXPECT_TRUE(s.check(false));
  EXPECT_EQ(s.cur_beta_[5].to_str(), "<0,0>");
}

// ---------------------------------------------------------------------------
// Random conjunctions against z3.

struct SxConstraint {
  int id, var, kind;  // kind as RangeConstraint
  long c;
  int k;  // delta part: strict bounds only
};

struct SxProblem {
  int nvars;                                // problem variables 1..n
  std::map<int, std::map<int, long>> rows;  // slack -> its definition
  std::vector<SxConstraint> cons;
};

std::string sx_smt_num(const mpq_class& q) {
  mpz_class n = q.get_num(), d = q.get_den();
  std::string a = "(/ " + mpz_class(abs(n)).get_str() + " " + d.get_str() + ")";
  return n < 0 ? "(- " + a + ")" : a;
}

// One question: are the rows and the given constraints satisfiable?
std::string sx_question(const SxProblem& p, const std::vector<SxConstraint>& cons) {
  std::ostringstream out;
  out << "(push 1)\n";
  int top = p.nvars + static_cast<int>(p.rows.size());
  for (int v = 1; v <= top; ++v) {
    out << "(declare-fun x" << v << " () Real)\n";
  }
  for (const auto& [s, def] : p.rows) {
    out << "(assert (= x" << s << " (+ 0";
    for (const auto& [v, c] : def) {
      out << " (* " << sx_smt_num(c) << " x" << v << ")";
    }
    out << ")))\n";
  }
  for (const SxConstraint& c : cons) {
    std::string x = std::string("x").append(std::to_string(c.var));
    std::string n = sx_smt_num(c.c);
    const char* op = c.kind == RangeConstraint::EQUAL   ? "="
                     : c.kind == RangeConstraint::LOWER ? (c.k > 0 ? ">" : ">=")
                                                        : (c.k < 0 ? "<" : "<=");
    out << "(assert (" << op << " " << x << " " << n << "))\n";
  }
  out << "(check-sat)\n(pop 1)\n";
  return out.str();
}

std::vector<std::string> sx_run_z3(const std::string& script) {
  return smt_test::run_solver_lines("/usr/bin/z3 -smt2 -T:60",
                                    "(set-option :print-success false)\n(set-logic QF_LRA)\n" + script + "(exit)\n");
}

// A linear form over variables plus a delta-rational constant: sum <= 0.
struct SxForm {
  std::map<int, mpq_class> coef;
  mpq_class c = 0, k = 0;
  void add(const SxForm& o, const mpq_class& m) {
    for (const auto& [v, a] : o.coef) {
      coef[v] += m * a;
    }
    c += m * o.c;
    k += m * o.k;
  }
};

// What a proof node states, as form <= 0: a hypothesis x >= b is b - x and
// x <= b is x - b (an equality's halves likewise by eq_side).
SxForm sx_eval_proof(const proof::Proof* p, const std::map<int, SxConstraint>& cons, bool& ok) {
  SxForm f;
  if (auto* h = dynamic_cast<const LaHyp*>(p)) {
    auto it = cons.find(h->constraint);
    if (it == cons.end()) {
      ok = false;
      return f;
    }
    const SxConstraint& c = it->second;
    bool lower = c.kind == RangeConstraint::LOWER || (c.kind == RangeConstraint::EQUAL && h->eq_side > 0);
    if (c.kind == RangeConstraint::EQUAL && h->eq_side == 0) {
      ok = false;
    }
    mpq_class s = lower ? 1 : -1;
    f.coef[c.var] = -s;
    f.c = s * c.c;
    f.k = s * c.k;
    return f;
  }
  if (auto* comb = dynamic_cast<const LaComb*>(p)) {
    mpq_class m1 = comb->coeff1 ? comb->coeff1->to_mpq() : mpq_class(1);
    mpq_class m2 = comb->coeff2 ? comb->coeff2->to_mpq() : mpq_class(1);
    if (m1 <= 0 || m2 <= 0) {
      ok = false;
    }
    f.add(sx_eval_proof(comb->premise1, cons, ok), m1);
    f.add(sx_eval_proof(comb->premise2, cons, ok), m2);
    return f;
  }
  ok = false;
  return f;
}

// The proof's combination must vanish once every slack is replaced by its
// definition and leave a positive constant: 0 < 0, or 0 <= c < 0.
bool sx_proof_refutes(const proof::Proof* p, const SxProblem& prob) {
  std::map<int, SxConstraint> cons;
  for (const SxConstraint& c : prob.cons) {
    cons[c.id] = c;
  }
  bool ok = true;
  SxForm f = sx_eval_proof(p, cons, ok);
  if (!ok) {
    return false;
  }
  for (const auto& [s, def] : prob.rows) {
    auto it = f.coef.find(s);
    if (it == f.coef.end()) {
      continue;
    }
    mpq_class a = it->second;
    f.coef.erase(it);
    for (const auto& [v, c] : def) {
      f.coef[v] += a * c;
    }
  }
  for (const auto& [v, a] : f.coef) {
    if (a != 0) {
      return false;
    }
  }
  return f.c > 0 || (f.c == 0 && f.k > 0);
}

using SxVal = std::pair<mpq_class, mpq_class>;

// The value of v: the solver's, or for an eliminated variable its kept row
// over the others.
SxVal sx_value(Solver& s, int v) {
  if (!s.tableau_.is_eliminated(v)) {
    return {s.cur_beta_[v].get_c().to_mpq(), s.cur_beta_[v].get_k().to_mpq()};
  }
  const Equation& row = s.tableau_.get_eliminated_equation(v);
  SxVal sum{0, 0};
  for (const auto& e : row) {
    if (e.var != v) {
      SxVal w = sx_value(s, e.var);
      sum.first += e.coeff.to_mpq() * w.first;
      sum.second += e.coeff.to_mpq() * w.second;
    }
  }
  return sum;
}

bool sx_satisfied(Solver& s, const SxProblem& p, const std::vector<SxConstraint>& pushed, std::string& why) {
  auto val = [&](int v) { return sx_value(s, v); };
  for (const auto& [sl, def] : p.rows) {
    mpq_class c = 0, k = 0;
    for (const auto& [v, a] : def) {
      c += a * val(v).first;
      k += a * val(v).second;
    }
    if (std::make_pair(c, k) != val(sl)) {
      why = std::string("row of x").append(std::to_string(sl));
      return false;
    }
  }
  for (const SxConstraint& c : pushed) {
    DNumber b(QNumber(c.c), c.k);
    int r = cmp(s.cur_beta_[c.var], b);
    bool good = c.kind == RangeConstraint::EQUAL ? r == 0 : (c.kind == RangeConstraint::LOWER ? r >= 0 : r <= 0);
    if (!good) {
      why = std::string("constraint ").append(std::to_string(c.id));
      return false;
    }
  }
  return true;
}

TEST(SimplexRandom, AnswersAssignmentsConflictsAndProofsAgreeWithZ3) {
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct Asked {
    int round;
    bool sat;
    std::string what;
  };
  std::vector<Asked> asked;
  std::string script;
  int sat_answers = 0, unsat_answers = 0;
  for (int round = 0; round < 150; ++round) {
    SxProblem p;
    p.nvars = pick(2, 5);
    const int m = pick(1, 4);
    for (int i = 0; i < m; ++i) {
      auto& def = p.rows[p.nvars + 1 + i];
      for (int v = 1; v <= p.nvars; ++v) {
        if (pick(0, 2)) {
          int c = pick(-3, 3);
          if (c != 0) {
            def[v] = c;
          }
        }
      }
      if (def.empty()) {
        def[pick(1, p.nvars)] = 1;
      }
    }
    const int top = p.nvars + m;
    const int ncons = pick(2, 9);
    for (int i = 0; i < ncons; ++i) {
      SxConstraint c;
      c.id = i + 1;
      c.var = pick(1, top);
      c.kind = std::vector<int>{RangeConstraint::LOWER, RangeConstraint::UPPER, RangeConstraint::EQUAL}[pick(0, 2)];
      // Few distinct values make degenerate problems likely.
      c.c = pick(-2, 2);
      c.k = 0;
      if (c.kind != RangeConstraint::EQUAL && pick(0, 2) == 0) {
        c.k = c.kind == RangeConstraint::LOWER ? 1 : -1;
      }
      p.cons.push_back(c);
    }
    Solver s(true, 0);
    s.set_greedy_threshold(pick(-1, 3));
    if (pick(0, 1)) {
      s.eliminate_unconstrained_ = false;
    }
    for (const auto& [sl, def] : p.rows) {
      std::vector<std::pair<int, long>> terms(def.begin(), def.end());
      s.tell_equation(1000 + sl, sx_row(sl, terms));
    }
    for (const SxConstraint& c : p.cons) {
      DNumber b(QNumber(c.c), c.k);
      s.do_tell_bound(c.id, c.var, b, c.kind);
    }
    // Push one by one, checking now and then; stop at the first failure.
    std::vector<SxConstraint> pushed;
    bool ok = true;
    for (const SxConstraint& c : p.cons) {
      pushed.push_back(c);
      ok = s.push_constraint(c.id);
      if (ok && pick(0, 2) == 0) {
        ok = s.check(pick(0, 1));
      }
      if (!ok) {
        break;
      }
    }
    if (ok) {
      ok = s.check(false);
    }
    for (int phase = 0; phase < 2; ++phase) {
      SCOPED_TRACE(std::string("round ").append(std::to_string(round)) +
                   std::string(" phase ").append(std::to_string(phase)));
      asked.push_back({round, ok, "answer"});
      script += sx_question(p, pushed);
      if (ok) {
        ++sat_answers;
        std::string why;
        EXPECT_TRUE(sx_satisfied(s, p, pushed, why)) << why;
      } else {
        ++unsat_answers;
        std::vector<SxConstraint> core;
        for (int id : s.conflict_) {
          core.push_back(p.cons[static_cast<std::size_t>(id - 1)]);
        }
        asked.push_back({round, false, "conflict set"});
        script += sx_question(p, core);
        EXPECT_TRUE(sx_proof_refutes(s.conflict_proof_, p));
      }
      if (phase == 1) {
        break;
      }
      // Pop about half of the pushes and ask again.
      std::size_t keep = pushed.size() / 2;
      while (pushed.size() > keep) {
        EXPECT_EQ(s.pop_constraint(), pushed.back().id);
        pushed.pop_back();
      }
      ok = s.check(false);
    }
    // Every constraint goes back in the reverse order of telling.
    while (!s.constraint_stack_.empty()) {
      s.pop_constraint();
    }
    for (auto it = p.cons.rbegin(); it != p.cons.rend(); ++it) {
      s.retract_bound(it->id);
    }
  }
  EXPECT_GT(sat_answers, 20);
  EXPECT_GT(unsat_answers, 20);
  std::vector<std::string> answers = sx_run_z3(script);
  ASSERT_EQ(answers.size(), asked.size()) << (answers.empty() ? "" : answers[0]);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(answers[i], asked[i].sat ? "sat" : "unsat") << "round " << asked[i].round << " " << asked[i].what;
  }
}

}  // namespace
}  // namespace zolt::la
