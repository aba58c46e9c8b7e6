// The simplex tableau: rows before and after the first check, row removal,
// pivoting with cancellation, elimination and restoration, removal of
// variables, and random operation sequences whose rows must keep solving the
// equations given to the tableau (checked over GMP rationals).

#include "smt/theory/la/tableau.h"

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace zolt::la {
namespace {

// basic = sum of terms, as a row with the basic variable at -1.
Equation tb_row(int basic, std::vector<std::pair<int, QNumber>> terms) {
  Equation e;
  for (auto& [v, c] : terms) {
    e.add_var(c, v);
  }
  e.add_var(QNumber(-1L), basic);
  e.change_basic_var(basic);
  return e;
}

mpq_class tb_q(int num, int den) {
  mpq_class q(num, den);
  q.canonicalize();
  return q;
}

std::vector<int> tb_column(const Tableau& t, int x) {
  return std::vector<int>(t.basics_of_begin(x), t.basics_of_end(x));
}

// Solved form: every row mentions its basic variable at -1 and otherwise
// nonbasic, non-eliminated variables only; the columns are exactly the
// transposed rows, without empty ones.
void tb_expect_invariants(const Tableau& t) {
  std::map<int, std::set<int>> expect;
  std::vector<int> all = t.get_all_variables();
  std::size_t nrows = t.num_rows();
  for (std::size_t i = 0; i < nrows; ++i) {
    int b = all[i];
    const Equation* row = t.get_row(b);
    ASSERT_NE(row, nullptr) << b;
    ASSERT_EQ(row->get_basic_var(), b);
    EXPECT_TRUE(row->get_coefficient(b) == -1L) << b;
    for (const auto& e : *row) {
      if (e.var == b) {
        continue;
      }
      EXPECT_FALSE(t.is_basic(e.var)) << "row " << b << " mentions basic " << e.var;
      EXPECT_FALSE(t.is_eliminated(e.var)) << "row " << b << " mentions eliminated " << e.var;
      if (e.var > 0) {
        expect[e.var].insert(b);
      }
    }
  }
  std::map<int, std::set<int>> got;
  for (std::size_t i = nrows; i < all.size(); ++i) {
    std::vector<int> col = tb_column(t, all[i]);
    EXPECT_FALSE(col.empty()) << "empty column " << all[i];
    EXPECT_TRUE(std::is_sorted(col.begin(), col.end()));
    got[all[i]] = std::set<int>(col.begin(), col.end());
  }
  EXPECT_EQ(got, expect);
  EXPECT_EQ(t.get_num_variables(), all.size());
}

TEST(Tableau, EmptyTableau) {
  Tableau t(0);
  EXPECT_EQ(t.to_str(), "ROWS:\n\nCOLS:\n");
  EXPECT_EQ(t.get_num_variables(), 0u);
  EXPECT_TRUE(t.check());
  EXPECT_EQ(t.to_str(), "ROWS:\n\nCOLS:\n");
  EXPECT_EQ(tb_column(t, 5), std::vector<int>{});
  EXPECT_FALSE(t.has_column(5));
}

TEST(Tableau, RowsBeforeTheFirstCheckStayAsGivenLaterOnesAreSolved) {
  Tableau t(0);
  // s3 = x1 + x2 and s4 = 2*s3 - x1 are taken as they stand before the
  // check; s5 = s3 + x2 is added afterwards and gets s3 substituted.
  t.add_equation(tb_row(3, {{1, QNumber(1L)}, {2, QNumber(1L)}}), false);
  t.add_equation(tb_row(4, {{3, QNumber(2L)}, {1, QNumber(-1L)}}), false);
  EXPECT_EQ(t.to_str(), "ROWS:\n\nCOLS:\n");
  EXPECT_TRUE(t.check());
  EXPECT_EQ(t.to_str(),
            "ROWS:\n"
            "s: 3 <--> 1*x1 + 1*x2 = 0\n"
            "s: 4 <--> -1*x1 + 2*x3 = 0\n"
            "\nCOLS:\n");
  t.add_equation(tb_row(5, {{3, QNumber(1L)}, {2, QNumber(1L)}}), true);
  EXPECT_EQ(t.get_row(5)->to_str(false), "1*x1 + 2*x2 = 0");
  EXPECT_EQ(tb_column(t, 2), (std::vector<int>{3, 5}));
  EXPECT_EQ(t.get_equations().size(), 3u);
  // A second check builds nothing again.
  EXPECT_TRUE(t.check());
  EXPECT_EQ(t.num_rows(), 3u);
}

TEST(Tableau, RemoveRowClearsColumnsAndDropsEmptyOnes) {
  Tableau t(0);
  t.add_equation(tb_row(5, {{1, QNumber(1L)}, {2, QNumber(3L)}}), false);
  t.add_equation(tb_row(6, {{2, QNumber(1L)}, {0, QNumber(4L)}}), false);
  t.check();
  EXPECT_EQ(t.get_num_variables(), 4u);
  // The entry of variable 0 stays in the row but has no column.
  EXPECT_EQ(t.get_row(6)->to_str(false), "4*x0 + 1*x2 = 0");
  EXPECT_FALSE(t.has_column(0));
  tb_expect_invariants(t);

  Equation* row = t.remove_row(5);
  EXPECT_EQ(row->get_basic_var(), 5);
  EXPECT_FALSE(t.is_basic(5));
  EXPECT_FALSE(t.has_column(1));
  EXPECT_EQ(tb_column(t, 2), std::vector<int>{6});
  EXPECT_EQ(t.get_num_variables(), 2u);
  EXPECT_EQ(t.get_equations().size(), 2u);
  tb_expect_invariants(t);
}

TEST(Tableau, PivotThatCancelsAVariableDropsItFromTheColumn) {
  Tableau t(0);
  // s4 = x1 + x2, s5 = x1 + x2 + x3. Making x1 basic in the row of s4
  // gives s5 = s4 + x3: x2 cancels in the row of s5.
  t.add_equation(tb_row(4, {{1, QNumber(1L)}, {2, QNumber(1L)}}), false);
  t.add_equation(tb_row(5, {{1, QNumber(1L)}, {2, QNumber(1L)}, {3, QNumber(1L)}}), false);
  t.check();
  t.pivot(4, 1);
  EXPECT_EQ(t.get_row(1)->to_str(false), "-1*x2 + 1*x4 = 0");
  EXPECT_EQ(t.get_row(5)->to_str(false), "1*x3 + 1*x4 = 0");
  EXPECT_EQ(tb_column(t, 2), std::vector<int>{1});
  EXPECT_EQ(tb_column(t, 4), (std::vector<int>{1, 5}));
  EXPECT_FALSE(t.has_column(1));
  tb_expect_invariants(t);

  // No column: nothing to substitute.
  std::string before = t.to_str();
  t.substitute_var(9, tb_row(9, {{2, QNumber(1L)}}));
  EXPECT_EQ(t.to_str(), before);
}

TEST(Tableau, RemovedRowLeavesNoSlotBehind) {
  Tableau t(0);
  t.add_equation(tb_row(2, {{1, QNumber(1L)}}), true);
  EXPECT_EQ(t.remove_row(2)->get_basic_var(), 2);
  EXPECT_EQ(t.to_str(), "ROWS:\n\nCOLS:\n");
}

TEST(TableauElimination, BasicVariableLeavesExactlyItsRow) {
  Tableau t(0);
  t.add_equation(tb_row(4, {{1, QNumber(1L)}, {2, QNumber(1L)}}), false);
  t.add_equation(tb_row(5, {{2, QNumber(1L)}, {3, QNumber(1L)}}), false);
  t.check();
  VarSet vars;
  vars.insert(4);
  vars.insert(8);  // in no row: not recorded
  t.eliminate_variables(vars);
  EXPECT_TRUE(t.is_eliminated(4));
  EXPECT_FALSE(t.is_eliminated(8));
  EXPECT_FALSE(t.is_basic(4));
  EXPECT_FALSE(t.has_column(1));
  EXPECT_FALSE(t.has_column(8));
  EXPECT_EQ(t.get_eliminated_equation(4).to_str(false), "1*x1 + 1*x2 = 0");
  EXPECT_EQ(t.get_num_variables(), 3u);  // row 5, columns 2 and 3
  EXPECT_TRUE(t.eliminated_rows_integral());
  tb_expect_invariants(t);
}

TEST(TableauElimination, NonbasicVariableGoesIntoTheShortestRow) {
  Tableau t(0);
  // x1 occurs in rows of 3, 2 and 2 entries with basic variables 7, 5, 9:
  // the row of 5 is the shortest with the smaller basic variable.
  t.add_equation(tb_row(7, {{1, QNumber(1L)}, {2, QNumber(1L)}}), false);
  t.add_equation(tb_row(5, {{1, QNumber(2L)}}), false);
  t.add_equation(tb_row(9, {{1, QNumber(3L)}}), false);
  t.check();
  VarSet vars;
  vars.insert(1);
  t.eliminate_variables(vars);
  EXPECT_TRUE(t.is_eliminated(1));
  EXPECT_FALSE(t.is_eliminated(5));
  EXPECT_EQ(t.get_eliminated_equation(1).get_basic_var(), 1);
  EXPECT_EQ(t.get_eliminated_equation(1).to_str(false), "1/2*x5 = 0");
  EXPECT_EQ(t.get_row(7)->to_str(false), "1*x2 + 1/2*x5 = 0");
  EXPECT_EQ(t.get_row(9)->to_str(false), "3/2*x5 = 0");
  EXPECT_FALSE(t.is_basic(5));
  EXPECT_FALSE(t.eliminated_rows_integral());
  tb_expect_invariants(t);

  // Restoring brings x1 back as basic; the flag stays down.
  t.uneliminate(1, nullptr);
  EXPECT_FALSE(t.is_eliminated(1));
  EXPECT_EQ(t.get_row(1)->to_str(false), "1/2*x5 = 0");
  EXPECT_FALSE(t.eliminated_rows_integral());
  tb_expect_invariants(t);
}

TEST(TableauElimination, RestoringRestoresLaterEliminatedVariablesFirst) {
  Tableau t(0);
  t.add_equation(tb_row(4, {{1, QNumber(1L)}, {2, QNumber(1L)}}), false);
  t.add_equation(tb_row(5, {{2, QNumber(1L)}, {3, QNumber(1L)}}), false);
  t.check();
  VarSet first;
  first.insert(4);  // kept row over x1, x2
  t.eliminate_variables(first);
  VarSet second;
  second.insert(2);  // pivots into the row of 5: x2 = s5 - x3
  t.eliminate_variables(second);
  ASSERT_TRUE(t.is_eliminated(2));
  ASSERT_TRUE(t.is_eliminated(4));
  EXPECT_EQ(t.num_rows(), 0u);
  EXPECT_EQ(t.get_num_variables(), 0u);

  std::vector<int> out;
  t.uneliminate(4, &out);
  EXPECT_EQ(out, std::vector<int>{2});
  EXPECT_FALSE(t.is_eliminated(2));
  EXPECT_FALSE(t.is_eliminated(4));
  EXPECT_EQ(t.get_row(4)->to_str(false), "1*x1 + -1*x3 + 1*x5 = 0");
  EXPECT_EQ(t.get_row(2)->to_str(false), "-1*x3 + 1*x5 = 0");
  tb_expect_invariants(t);

  // An equation added later that mentions an eliminated variable restores
  // it and reports it.
  VarSet third;
  third.insert(2);
  t.eliminate_variables(third);
  out.clear();
  t.add_equation(tb_row(6, {{2, QNumber(1L)}}), true, &out);
  EXPECT_EQ(out, std::vector<int>{2});
  EXPECT_EQ(t.get_row(6)->to_str(false), "-1*x3 + 1*x5 = 0");
  tb_expect_invariants(t);
}

TEST(TableauElimination, RemoveVariableDeletesItsEquation) {
  Tableau t(0);
  t.add_equation(tb_row(4, {{1, QNumber(1L)}, {2, QNumber(1L)}}), false);
  t.add_equation(tb_row(5, {{1, QNumber(1L)}, {3, QNumber(1L)}}), false);
  t.check();
  t.remove_variable(4);
  EXPECT_EQ(t.get_equations().size(), 1u);
  EXPECT_FALSE(t.is_basic(4));
  EXPECT_FALSE(t.has_column(2));
  EXPECT_EQ(t.get_num_variables(), 3u);
  tb_expect_invariants(t);

  // A nonbasic variable is pivoted into a row first, and that row goes.
  t.remove_variable(1);
  EXPECT_EQ(t.get_equations().size(), 0u);
  EXPECT_EQ(t.get_num_variables(), 0u);
  // A variable in no row changes nothing.
  t.remove_variable(7);
  EXPECT_EQ(t.to_str(), "ROWS:\n\nCOLS:\n");
}

// Random sequences of the tableau operations over problem variables 1..n
// and one slack per equation. After every step the rows are in solved form
// and, for random values of the nonbasic variables, the rows and the kept
// rows of eliminated variables give values that satisfy every equation
// still in the tableau.
TEST(TableauRandom, RowsKeepSolvingTheEquations) {
  std::mt19937 rng(20261217);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 60; ++round) {
    Tableau t(0);
    const int n = pick(2, 7);
    const int m = pick(1, 6);
    // Slack variable -> its equation, dense.
    std::map<int, std::map<int, mpq_class>> reference;
    std::vector<int> elim_order;
    auto add = [&](int s, bool now) {
      std::vector<std::pair<int, QNumber>> terms;
      std::map<int, mpq_class> dense;
      for (int v = 1; v <= n; ++v) {
        if (pick(0, 2) == 0) {
          continue;
        }
        int num = pick(-3, 3);
        int den = pick(1, 3) == 3 ? 2 : 1;
        if (num == 0) {
          continue;
        }
        terms.emplace_back(v, QNumber(num, den));
        dense[v] = tb_q(num, den);
      }
      if (terms.empty()) {
        terms.emplace_back(1, QNumber(1L));
        dense[1] = 1;
      }
      dense[s] = -1;
      reference[s] = dense;
      std::vector<int> out;
      t.add_equation(tb_row(s, terms), now, &out);
      for (int v : out) {
        elim_order.erase(std::find(elim_order.begin(), elim_order.end(), v));
      }
    };
    int next_slack = n + 1;
    for (int i = 0; i < m; ++i) {
      add(next_slack++, false);
    }
    t.check();
    for (int step = 0; step < 30; ++step) {
      int op = pick(0, 9);
      std::vector<int> all = t.get_all_variables();
      std::vector<int> basics(all.begin(), all.begin() + static_cast<long>(t.num_rows()));
      if (op <= 4 && !basics.empty()) {
        int b = basics[pick(0, static_cast<int>(basics.size()) - 1)];
        std::vector<int> cands;
        for (const auto& e : *t.get_row(b)) {
          if (e.var != b) {
            cands.push_back(e.var);
          }
        }
        if (!cands.empty()) {
          t.pivot(b, cands[pick(0, static_cast<int>(cands.size()) - 1)]);
        }
      } else if (op == 5) {
        add(next_slack++, true);
      } else if (op == 6) {
        VarSet vars;
        for (int k = pick(1, 2); k > 0; --k) {
          vars.insert(pick(1, next_slack));
        }
        std::set<int> before(elim_order.begin(), elim_order.end());
        t.eliminate_variables(vars);
        for (int v : vars) {
          if (t.is_eliminated(v) && !before.count(v)) {
            elim_order.push_back(v);
          }
        }
      } else if (op == 7 && !elim_order.empty()) {
        int v = elim_order[pick(0, static_cast<int>(elim_order.size()) - 1)];
        std::vector<int> out;
        t.uneliminate(v, &out);
        elim_order.erase(std::find(elim_order.begin(), elim_order.end(), v));
        for (int w : out) {
          elim_order.erase(std::find(elim_order.begin(), elim_order.end(), w));
        }
      } else if (op == 8 && !reference.empty() && elim_order.empty()) {
        // Retracting an equation removes its slack, which occurs in
        // no other equation.
        auto it = reference.begin();
        std::advance(it, pick(0, static_cast<int>(reference.size()) - 1));
        int s = it->first;
        if (t.is_basic(s) || t.has_column(s)) {
          t.remove_variable(s);
          reference.erase(it);
        }
      }
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
      tb_expect_invariants(t);
      ASSERT_EQ(t.num_rows() + elim_order.size(), reference.size()) << t.to_str();
      ASSERT_EQ(t.get_equations().size(), reference.size());

      // Values: nonbasic at random, basic from their rows, eliminated
      // from their kept rows, the latest eliminated first.
      std::map<int, mpq_class> val;
      for (int v = 0; v < next_slack; ++v) {
        if (!t.is_basic(v) && !t.is_eliminated(v)) {
          const auto draw1 = pick(-5, 5);
          const auto draw2 = pick(1, 3);
          val[v] = tb_q(draw1, draw2);
        }
      }
      auto solve = [&](const Equation& row) {
        mpq_class s = 0;
        for (const auto& e : row) {
          if (e.var != row.get_basic_var()) {
            ASSERT_TRUE(val.count(e.var)) << "no value yet for x" << e.var;
            s += e.coeff.to_mpq() * val[e.var];
          }
        }
        val[row.get_basic_var()] = s;
      };
      all = t.get_all_variables();
      for (std::size_t i = 0; i < t.num_rows(); ++i) {
        solve(*t.get_row(all[i]));
      }
      for (auto it = elim_order.rbegin(); it != elim_order.rend(); ++it) {
        solve(t.get_eliminated_equation(*it));
      }
      for (const auto& [s, dense] : reference) {
        mpq_class sum = 0;
        for (const auto& [v, c] : dense) {
          sum += c * val[v];
        }
        ASSERT_EQ(sum, 0) << "equation of slack " << s << "\n" << t.to_str();
      }
    }
  }
}

}  // namespace
}  // namespace zolt::la
