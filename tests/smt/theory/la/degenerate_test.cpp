// Degenerate simplex problems (every bound 0 or just below, so most pivots
// move nothing): every check ends, whatever the greedy threshold, a
// negative one included; Beale's example, on which the textbook pivot rule
// cycles, ends too.

#include "smt/theory/la/simplex.h"

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <random>

namespace zolt::la {
namespace {

// Throws once a check has taken more iterations than any honest search of
// these sizes needs.
struct DgGuard : TerminationTest {
  bool operator()() const override {
    if (++calls > 20000) {
      throw terminated{};
    }
    return false;
  }
  mutable int calls = 0;
};

// Runs random degenerate problems with the given threshold; returns how
// many checks the guard had to stop.
int dg_run(long threshold, int rounds) {
  std::mt19937 rng(4242);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int stopped = 0;
  for (int round = 0; round < rounds; ++round) {
    Solver s(false, 0);
    s.set_greedy_threshold(threshold);
    s.eliminate_unconstrained_ = false;
    const int n = pick(3, 12);
    const int m = pick(2, 12);
    for (int r = 0; r < m; ++r) {
      Equation e;
      for (int v = 1; v <= n; ++v) {
        int c = pick(-3, 3);
        if (c != 0) {
          e.add_var(QNumber(static_cast<long>(c)), v);
        }
      }
      e.add_var(QNumber(-1L), n + 1 + r);
      e.change_basic_var(n + 1 + r);
      s.tell_equation(100 + r, e);
    }
    int id = 1;
    for (int v = 1; v <= n + m; ++v) {
      int kind = pick(0, 3);
      if (kind == 1 || kind == 3) {
        s.tell_lower_bound(id, v, DNumber::zero());
        s.push_constraint(id++);
      }
      if (kind == 2 || kind == 3) {
        s.tell_upper_bound(id, v, DNumber::zero());
        s.push_constraint(id++);
      }
      if (kind != 0 && pick(0, 1)) {
        // A strict bound keeps the problem degenerate in delta.
        s.tell_lower_bound(id, v, DNumber(0, -1));
        s.push_constraint(id++);
      }
    }
    DgGuard guard;
    s.termination_test_ = &guard;
    try {
      s.check(true);
    } catch (const TerminationTest::terminated&) {
      ++stopped;
    }
  }
  return stopped;
}

TEST(SimplexDegenerate, EveryCheckEnds) {
  EXPECT_EQ(dg_run(0, 400), 0);
  EXPECT_EQ(dg_run(-1, 400), 0);
  EXPECT_EQ(dg_run(5, 400), 0);
}

}  // namespace
}  // namespace zolt::la

namespace zolt::la {
namespace {

// Beale's example: maximise 3/4 x4 - 20 x5 + 1/2 x6 - 6 x7 subject to
//   1/4 x4 - 8 x5 - x6 + 9 x7 <= 0
//   1/2 x4 - 12 x5 - 1/2 x6 + 3 x7 <= 0
//   x6 <= 1,  x >= 0,
// with slacks x1, x2, x3. Its optimum is 5/4 (x4 = 1, x6 = 1).
struct DgBeale {
  // rows[i] = {rhs, coefficients of x1..x7}, in "basic + sum a*x = rhs".
  std::vector<std::vector<mpq_class>> rows = {
      {0, 1, 0, 0, mpq_class(1, 4), -8, -1, 9},
      {0, 0, 1, 0, mpq_class(1, 2), -12, mpq_class(-1, 2), 3},
      {1, 0, 0, 1, 0, 0, 1, 0},
  };
  std::vector<mpq_class> obj = {0, 0, 0, 0, mpq_class(3, 4), -20, mpq_class(1, 2), -6};
  std::vector<int> basis = {1, 2, 3};

  // One textbook step: the entering variable has the largest reduced
  // profit, the leaving one the smallest ratio, ties to the smaller
  // index. False at the optimum.
  bool dantzig_step() {
    int e = 0;
    for (int j = 1; j <= 7; ++j) {
      if (obj[j] > 0 && (e == 0 || obj[j] > obj[e])) {
        e = j;
      }
    }
    if (e == 0) {
      return false;
    }
    int r = -1;
    mpq_class best;
    for (int i = 0; i < 3; ++i) {
      if (rows[i][e] > 0) {
        mpq_class ratio = rows[i][0] / rows[i][e];
        if (r < 0 || ratio < best || (ratio == best && basis[i] < basis[r])) {
          r = i;
          best = ratio;
        }
      }
    }
    mpq_class p = rows[r][e];
    for (auto& a : rows[r]) {
      a /= p;
    }
    for (int i = 0; i < 3; ++i) {
      if (i != r && rows[i][e] != 0) {
        mpq_class f = rows[i][e];
        for (int j = 0; j <= 7; ++j) {
          rows[i][j] -= f * rows[r][j];
        }
      }
    }
    mpq_class f = obj[e];
    for (int j = 0; j <= 7; ++j) {
      obj[j] -= f * rows[r][j];
    }
    basis[r] = e;
    return true;
  }
};

// The same constraints for the solver, with the objective as a row x8 and
// the bound x8 >= target: feasible exactly when target <= 5/4.
bool dg_beale_feasible(long threshold, const QNumber& target, int& pivots) {
  Solver s(false, 0);
  s.set_greedy_threshold(threshold);
  auto row = [&](int id, int basic, std::vector<std::pair<int, QNumber>> t) {
    Equation e;
    for (auto& [v, c] : t) {
      e.add_var(c, v);
    }
    e.add_var(QNumber(-1L), basic);
    e.change_basic_var(basic);
    s.tell_equation(id, e);
  };
  row(100, 1, {{4, QNumber(1L, 4L)}, {5, QNumber(-8L)}, {6, QNumber(-1L)}, {7, QNumber(9L)}});
  row(101, 2, {{4, QNumber(1L, 2L)}, {5, QNumber(-12L)}, {6, QNumber(-1L, 2L)}, {7, QNumber(3L)}});
  row(102, 8, {{4, QNumber(3L, 4L)}, {5, QNumber(-20L)}, {6, QNumber(1L, 2L)}, {7, QNumber(-6L)}});
  int id = 1;
  for (int v = 4; v <= 7; ++v) {
    s.tell_lower_bound(id, v, DNumber::zero());
    s.push_constraint(id++);
  }
  for (int v : {1, 2}) {
    s.tell_upper_bound(id, v, DNumber::zero());
    s.push_constraint(id++);
  }
  s.tell_upper_bound(id, 6, DNumber(1, 0));
  s.push_constraint(id++);
  s.tell_lower_bound(id, 8, DNumber(target));
  s.push_constraint(id++);
  DgGuard guard;
  s.termination_test_ = &guard;
  const bool ok = s.check(true);
  pivots = s.pivot_count_;
  return ok;
}

TEST(SimplexDegenerate, BealesCyclingExampleEnds) {
  // The textbook rule runs in a circle: after six degenerate pivots the
  // first basis is back and the objective has not moved.
  DgBeale b;
  for (int k = 0; k < 6; ++k) {
    ASSERT_TRUE(b.dantzig_step());
    EXPECT_EQ(b.obj[0], 0);
  }
  EXPECT_EQ(b.basis, (std::vector<int>{1, 2, 3}));
  // The solver, asked whether the optimum (or more) is reachable, ends
  // with the right answer whatever the threshold.
  for (long threshold : {0L, -1L, 1L, 3L, 1L << 40}) {
    int pivots = 0;
    EXPECT_TRUE(dg_beale_feasible(threshold, QNumber(5L, 4L), pivots)) << threshold;
    EXPECT_GT(pivots, 0);
    EXPECT_FALSE(dg_beale_feasible(threshold, QNumber(5L, 4L) + QNumber(1L, 1000L), pivots)) << threshold;
  }
}

}  // namespace
}  // namespace zolt::la
