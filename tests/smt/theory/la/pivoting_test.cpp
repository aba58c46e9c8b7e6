// Pivot selection and value updates of the simplex solver: the entering
// variable below and from the greedy threshold, the threshold setting, the
// diagnostic of a broken tableau, update and pivot_and_update, the debug
// dump, and random update and pivot sequences checked over GMP rationals.

#include "smt/theory/la/simplex.h"

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace zolt::la {
namespace {

Equation pv_row(int basic, std::vector<std::pair<int, long>> terms) {
  Equation e;
  for (auto& [v, c] : terms) {
    e.add_var(QNumber(c), v);
  }
  e.add_var(QNumber(-1L), basic);
  e.change_basic_var(basic);
  return e;
}

void pv_bounds(Solver& s, int x, const DNumber& lower, const DNumber& upper) {
  s.var_bounds[x].push(VariableBounds::BoundElement{100 + x, false, lower, upper});
}

DNumber pv_d(long c) { return DNumber(QNumber(c), 0); }

// Row s10 = x3 + x7 with x3 in four rows and x7 in two.
void pv_columns_4_and_2(Solver& s) {
  s.tableau_.add_equation(pv_row(10, {{3, 1}, {7, 1}}), false);
  s.tableau_.add_equation(pv_row(11, {{3, 1}}), false);
  s.tableau_.add_equation(pv_row(12, {{3, 2}}), false);
  s.tableau_.add_equation(pv_row(13, {{3, 1}, {7, -1}}), false);
  s.tableau_.check();
}

TEST(PivotSelection, GreedyTakesTheSmallestColumnBlandTheSmallestIndex) {
  struct Case {
    long threshold;
    std::size_t iteration;
    int expect;
  };
  // Threshold 3: iterations 1 and 2 are greedy, 3 and later Bland's.
  // A negative setting means Bland's rule from the start, and 0 the
  // default threshold (20).
  const Case cases[] = {{3, 1, 7},  {3, 2, 7},  {3, 3, 3},    {3, 40, 3}, {0, 19, 7},
                        {0, 20, 3}, {-1, 1, 3}, {-100, 1, 3}, {1, 1, 3}};
  for (const Case& c : cases) {
    Solver s(false, 0);
    pv_columns_4_and_2(s);
    s.set_greedy_threshold(c.threshold);
    EXPECT_EQ(s.get_nonbasic_for_pivoting(s.cur_beta_, 10, true, c.iteration), c.expect)
        << "threshold " << c.threshold << " iteration " << c.iteration;
  }
  Solver s(false, 0);
  s.set_greedy_threshold(-7);
  EXPECT_EQ(s.greedy_threshold(), 1u);
  s.set_greedy_threshold(0);
  s.default_greedy_threshold_ = 50;
  EXPECT_EQ(s.greedy_threshold(), 50u);
}

TEST(PivotSelection, EntriesMustHaveRoomInTheNeededDirection) {
  // s13 = x3 - x7: x3 moves s13 the way it moves, x7 the other way.
  struct Case {
    long v3, l3, u3, v7, l7, u7;
    bool increase;
    std::size_t iteration;
    int expect;
  };
  const long inf = 1000;
  const Case cases[] = {
      // x3 at its upper bound cannot raise s13; x7 above its lower can.
      {5, -inf, 5, 1, 0, inf, true, 1, 7},
      // x7 exactly at its lower bound cannot go down: nothing is left.
      {5, -inf, 5, 0, 0, inf, true, 1, -1},
      {5, -inf, 5, 0, 0, inf, true, 30, -1},
      // Decreasing: x3 above its lower bound, or x7 below its upper.
      {5, 5, inf, 3, -inf, 3, false, 30, -1},
      {5, 4, inf, 3, -inf, 3, false, 30, 3},
      {5, 5, inf, 2, -inf, 3, false, 30, 7},
      // Greedy prefers x7 (column of 2) whenever it can move.
      {0, -inf, inf, 0, -inf, inf, false, 1, 7},
      {0, -inf, inf, 0, -inf, inf, false, 30, 3},
  };
  for (const Case& c : cases) {
    Solver s(false, 0);
    pv_columns_4_and_2(s);
    auto bound = [&](long b) { return b == inf ? DNumber::plus_inf() : (b == -inf ? DNumber::minus_inf() : pv_d(b)); };
    pv_bounds(s, 3, bound(c.l3), bound(c.u3));
    pv_bounds(s, 7, bound(c.l7), bound(c.u7));
    s.cur_beta_[3] = pv_d(c.v3);
    s.cur_beta_[7] = pv_d(c.v7);
    EXPECT_EQ(s.get_nonbasic_for_pivoting(s.cur_beta_, 13, c.increase, c.iteration), c.expect)
        << "x3=" << c.v3 << " x7=" << c.v7 << " increase " << c.increase << " iteration " << c.iteration;
  }
}

TEST(PivotSelection, DeltaPartsDecideRoom) {
  Solver s(false, 0);
  pv_columns_4_and_2(s);
  // x7 < 2 arrives as x7 <= 2 - delta: a value of 2 - delta has no room.
  pv_bounds(s, 7, DNumber::minus_inf(), DNumber(2, -1));
  pv_bounds(s, 3, pv_d(0), pv_d(0));
  s.cur_beta_[7] = DNumber(2, -1);
  EXPECT_EQ(s.get_nonbasic_for_pivoting(s.cur_beta_, 10, true, 1), -1);
  s.cur_beta_[7] = DNumber(2, -2);
  EXPECT_EQ(s.get_nonbasic_for_pivoting(s.cur_beta_, 10, true, 1), 7);
}

TEST(PivotSelection, BasicVariableInARowIsReportedOnTheDiagnosticStream) {
  Solver s(false, 0);
  // Rows taken verbatim before the check: the row of 10 mentions the
  // basic variable 2, which a sound tableau never does.
  s.tableau_.add_equation(pv_row(10, {{2, 1}, {3, 1}}), false);
  s.tableau_.add_equation(pv_row(2, {{3, 1}}), false);
  s.tableau_.check();
  std::ostringstream diag;
  s.set_diagnostic_stream(diag);
  testing::internal::CaptureStdout();
  int y = s.get_nonbasic_for_pivoting(s.cur_beta_, 10, true, 100);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
  // The search goes on with the entry.
  EXPECT_EQ(y, 2);
  EXPECT_EQ(diag.str().rfind("ERROR: x2 IS BASIC!\n\n\nLA SOLVER, BEGIN DEBUG STATUS\n", 0), 0u) << diag.str();
  EXPECT_NE(diag.str().find("LA SOLVER, END DEBUG STATUS\n\n"), std::string::npos);
}

TEST(ValueUpdate, UpdateMovesTheColumnAndRetestsItsBounds) {
  Solver s(false, 0);
  pv_columns_4_and_2(s);
  // s11 = x3 must stay within [0, 4]; s12 = 2*x3 within [0, 4].
  pv_bounds(s, 11, pv_d(0), pv_d(4));
  pv_bounds(s, 12, pv_d(0), pv_d(4));
  s.out_of_bounds_.insert(11);
  s.update(3, DNumber(QNumber(3L), -1), s.cur_beta_);
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<3,-1>");
  EXPECT_EQ(s.cur_beta_[10].to_str(), "<3,-1>");
  EXPECT_EQ(s.cur_beta_[11].to_str(), "<3,-1>");
  EXPECT_EQ(s.cur_beta_[12].to_str(), "<6,-2>");
  EXPECT_EQ(s.cur_beta_[13].to_str(), "<3,-1>");
  EXPECT_EQ(s.touched_, (std::vector<int>{10, 11, 12, 13, 3}));
  EXPECT_EQ(std::vector<int>(s.out_of_bounds_.begin(), s.out_of_bounds_.end()), std::vector<int>{12});

  // Moving to the present value changes nothing but still lists and
  // re-tests every variable.
  s.touched_.clear();
  pv_bounds(s, 12, pv_d(0), pv_d(10));
  s.update(3, DNumber(QNumber(3L), -1), s.cur_beta_);
  EXPECT_EQ(s.cur_beta_[12].to_str(), "<6,-2>");
  EXPECT_EQ(s.touched_, (std::vector<int>{10, 11, 12, 13, 3}));
  EXPECT_TRUE(s.out_of_bounds_.empty());
  EXPECT_EQ(s.pivot_count_, 0);
}

TEST(ValueUpdate, PivotAndUpdateSetsTheLeavingValueAndMovesTheEnteringOne) {
  Solver s(false, 0);
  // s10 = 2*x3 + x7, s13 = x3 - x7, s14 = x7; all values 0.
  s.tableau_.add_equation(pv_row(10, {{3, 2}, {7, 1}}), false);
  s.tableau_.add_equation(pv_row(13, {{3, 1}, {7, -1}}), false);
  s.tableau_.add_equation(pv_row(14, {{7, 1}}), false);
  s.tableau_.check();
  pv_bounds(s, 13, pv_d(-1), pv_d(1));
  pv_bounds(s, 10, pv_d(5), DNumber::plus_inf());
  s.out_of_bounds_.insert(10);
  // s10 to 5 by x3: x3 moves by (5 - 0) / 2.
  s.pivot_and_update(10, 3, pv_d(5), s.cur_beta_);
  EXPECT_EQ(s.pivot_count_, 1);
  EXPECT_EQ(s.cur_beta_[10].to_str(), "<5,0>");
  EXPECT_EQ(s.cur_beta_[3].to_str(), "<5/2,0>");
  EXPECT_EQ(s.cur_beta_[13].to_str(), "<5/2,0>");
  EXPECT_EQ(s.cur_beta_[14].to_str(), "<0,0>");
  EXPECT_EQ(s.touched_, (std::vector<int>{10, 3, 13}));
  // s13 left its bounds; the leaving and entering variables are the
  // caller's business.
  EXPECT_EQ(std::vector<int>(s.out_of_bounds_.begin(), s.out_of_bounds_.end()), (std::vector<int>{10, 13}));
  EXPECT_TRUE(s.tableau_.is_basic(3));
  EXPECT_FALSE(s.tableau_.is_basic(10));
  EXPECT_EQ(s.tableau_.get_row(3)->to_str(false), "-1/2*x7 + 1/2*x10 = 0");
  EXPECT_EQ(s.tableau_.get_row(13)->to_str(false), "-3/2*x7 + 1/2*x10 = 0");
}

TEST(ValueUpdate, TracesGoToTheTraceStream) {
  Solver s(false, 2);
  pv_columns_4_and_2(s);
  std::ostringstream trace;
  s.set_trace_stream(trace);
  s.update(7, pv_d(2), s.cur_beta_);
  s.pivot_and_update(11, 3, DNumber(1, 1), s.cur_beta_);
  EXPECT_EQ(trace.str(), "LA - update: 7, <2,0>\nLA - pivot_and_update: 11, 3, <1,1>\n");
}

TEST(DebugDump, ListsTableauValuesBoundsAndStack) {
  Solver s(false, 0);
  s.tableau_.add_equation(pv_row(4, {{1, 1}}), false);
  s.tableau_.check();
  s.cur_beta_[1] = pv_d(2);
  s.cur_beta_[4] = pv_d(2);
  s.var_bounds[1].push(VariableBounds::BoundElement{7, true, DNumber::minus_inf(), pv_d(3)});
  s.constraint_stack_.push_back({7, 1});
  s.constraint_stack_.push_back({8, -1});
  std::ostringstream out;
  s.dump_debug_status(out);
  EXPECT_EQ(out.str(),
            "\n\nLA SOLVER, BEGIN DEBUG STATUS\n"
            "TABLEAU:\nROWS:\ns: 4 <--> 1*x1 = 0\n\nCOLS:\n\n"
            "\nVAR VALUES:\nBASIC:\nx4: <2,0>, saved: <0,0>\n"
            "\nPARAMETRIC:\nx1: <2,0>, saved: <0,0>\n"
            "\nVAR BOUNDS:\nBASIC:\nx4: { <-1,0,-INF,+INF> } \n"
            "\nPARAMETRIC:\nx1: { <7,1,-INF,<3,0>> ; <-1,0,-INF,+INF> } \n"
            "\nCONSTRAINTS ON STACK:\n8, -1\n7, 1\n"
            "\nLA SOLVER, END DEBUG STATUS\n\n");
}

// A delta-rational as two GMP rationals.
struct PvVal {
  mpq_class c, k;
  bool operator==(const PvVal& o) const { return c == o.c && k == o.k; }
};

PvVal pv_val(const DNumber& d) { return PvVal{d.get_c().to_mpq(), d.get_k().to_mpq()}; }

// Random tableaux with random bounds and values; random updates and pivots
// with the entering variable chosen by the solver. After each step every
// basic value equals its row over the nonbasic values, every changed value
// is listed in touched_, the out-of-bounds set is exact (the test plays the
// caller's part for the leaving and entering variables), and the choice of
// the entering variable matches a brute-force scan of the row.
TEST(ValueUpdateRandom, ValuesFollowTheRowsAndTheChoiceMatchesAScan) {
  std::mt19937 rng(91648253);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 40; ++round) {
    Solver s(false, 0);
    s.set_greedy_threshold(pick(0, 4));
    const int n = pick(2, 6);
    const int m = pick(1, 5);
    for (int i = 0; i < m; ++i) {
      std::vector<std::pair<int, long>> terms;
      for (int v = 1; v <= n; ++v) {
        if (pick(0, 1)) {
          terms.emplace_back(v, pick(-3, 3));
        }
      }
      terms.emplace_back(pick(1, n), 1);
      Equation e;
      for (auto& [v, c] : terms) {
        e.add_var(QNumber(c), v);
      }
      if (e.empty()) {
        e.add_var(QNumber(1L), 1);
      }
      e.add_var(QNumber(-1L), n + 1 + i);
      e.change_basic_var(n + 1 + i);
      s.tableau_.add_equation(e, false);
    }
    s.tableau_.check();
    const int nvars = n + m;
    // Numerator, denominator and delta part drawn in this order.
    auto rnd_d = [&]() {
      const int num = pick(-6, 6);
      const int den = pick(1, 2);
      return DNumber(QNumber(num, den), pick(-1, 1));
    };
    for (int v = 1; v <= nvars; ++v) {
      int kind = pick(0, 3);
      DNumber a = rnd_d(), b = rnd_d();
      if (cmp(a, b) > 0) {
        std::swap(a, b);
      }
      pv_bounds(s, v, kind & 1 ? a : DNumber::minus_inf(), kind & 2 ? b : DNumber::plus_inf());
    }
    for (int v = 1; v <= n; ++v) {
      s.update(v, rnd_d(), s.cur_beta_);
    }
    auto basics = [&]() {
      std::vector<int> all = s.tableau_.get_all_variables();
      return std::vector<int>(all.begin(), all.begin() + static_cast<long>(s.tableau_.num_rows()));
    };
    auto out_of_bounds = [&](int v) {
      const auto& b = s.var_bounds[v].top();
      return cmp(s.cur_beta_[v], b.lower) < 0 || cmp(s.cur_beta_[v], b.upper) > 0;
    };
    for (int step = 0; step < 25; ++step) {
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
      std::map<int, PvVal> before;
      for (int v = 1; v <= nvars; ++v) {
        before[v] = pv_val(s.cur_beta_[v]);
      }
      s.touched_.clear();
      std::vector<int> bs = basics();
      std::vector<int> nbs;
      for (int v = 1; v <= nvars; ++v) {
        if (!s.tableau_.is_basic(v)) {
          nbs.push_back(v);
        }
      }
      if (pick(0, 2) == 0 && !nbs.empty()) {
        const auto var = nbs[pick(0, static_cast<int>(nbs.size()) - 1)];  // drawn before the value
        s.update(var, rnd_d(), s.cur_beta_);
      } else if (!bs.empty()) {
        const int x = bs[pick(0, static_cast<int>(bs.size()) - 1)];
        const bool increase = pick(0, 1);
        const std::size_t iteration = static_cast<std::size_t>(pick(1, 6));
        const int got = s.get_nonbasic_for_pivoting(s.cur_beta_, x, increase, iteration);
        // Brute force: the eligible entries, then the rule's pick.
        int expect = -1;
        std::size_t best = SIZE_MAX;
        const bool greedy = iteration < s.greedy_threshold();
        for (const auto& e : *s.tableau_.get_row(x)) {
          if (e.var == x) {
            continue;
          }
          const auto& b = s.var_bounds[e.var].top();
          const DNumber& v = s.cur_beta_[e.var];
          bool can_up = cmp(v, b.upper) < 0;
          bool can_down = cmp(v, b.lower) > 0;
          bool pos = e.coeff.sign() > 0;
          bool ok = increase ? (pos ? can_up : can_down) : (pos ? can_down : can_up);
          if (!ok) {
            continue;
          }
          std::size_t col = s.tableau_.column_size(e.var);
          if (!greedy) {
            expect = e.var;
            break;
          }
          if (col < best) {
            best = col;
            expect = e.var;
          }
        }
        ASSERT_EQ(got, expect);
        const int y = got > 0 ? got : -1;
        if (y > 0) {
          DNumber target = rnd_d();
          s.pivot_and_update(x, y, target, s.cur_beta_);
          EXPECT_TRUE(pv_val(s.cur_beta_[x]) == pv_val(target));
          s.out_of_bounds_.erase(x);
          if (out_of_bounds(y)) {
            s.out_of_bounds_.insert(y);
          }
        }
      }
      // Values follow the rows.
      for (int b : basics()) {
        PvVal sum{0, 0};
        for (const auto& e : *s.tableau_.get_row(b)) {
          if (e.var != b) {
            PvVal v = pv_val(s.cur_beta_[e.var]);
            sum.c += e.coeff.to_mpq() * v.c;
            sum.k += e.coeff.to_mpq() * v.k;
          }
        }
        ASSERT_TRUE(sum == pv_val(s.cur_beta_[b])) << "x" << b << "\n" << s.tableau_.to_str();
      }
      std::set<int> touched(s.touched_.begin(), s.touched_.end());
      std::set<int> expect_oob;
      for (int v = 1; v <= nvars; ++v) {
        if (!(before[v] == pv_val(s.cur_beta_[v]))) {
          EXPECT_TRUE(touched.count(v)) << "x" << v << " changed unlisted";
        }
        if (s.tableau_.is_basic(v) && out_of_bounds(v)) {
          expect_oob.insert(v);
        }
      }
      // Every row's basic variable was tested when the initial
      // values were set through update, and nonbasic variables never
      // stay listed, so the set is exact.
      EXPECT_EQ(std::set<int>(s.out_of_bounds_.begin(), s.out_of_bounds_.end()), expect_oob);
    }
  }
}

}  // namespace
}  // namespace zolt::la
