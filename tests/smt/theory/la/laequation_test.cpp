// Linear equations: entries, constants, copies, pivoting, substitution and
// text, and random sequences of operations against a dense reference over
// GMP rationals.

#include "smt/theory/la/laequation.h"

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace zolt::la {
namespace {

// Builds sparse linear equations, transforms them and compares the outcome with expected text,
// coefficients or a dense copy. An equation is a sum of coefficient times variable, plus an
// optional constant, equal to zero, with entries kept in increasing variable order. Pivoting
// scales a row until its basic variable has coefficient -1, and substitution relies on that form
// to replace the variable in another equation. The random test applies each operation to an
// Equation and to a map of GMP rationals, and compares them after every step.
QNumber eq_q(long n, long d = 1) { return QNumber(n, d); }

// x1 + 2*x4 - x9 = 0 with basic variable x9.
Equation row_x9() {
  Equation e;
  e.add_var(eq_q(1), 1);
  e.add_var(eq_q(2), 4);
  e.add_var(eq_q(-1), 9);
  // x9 already has coefficient -1, so the row is not rescaled.
  e.change_basic_var(9);
  return e;
}

TEST(Equation, EntriesStaySortedWithoutZeros) {
  Equation e;
  EXPECT_EQ(e.to_str(true), "EMPTY");
  e.add_var(eq_q(0), 3);
  EXPECT_TRUE(e.empty());
  e.add_var(eq_q(2), 7);
  e.add_var(eq_q(-1, 2), 3);
  e.add_var(eq_q(5), 5);
  EXPECT_EQ(e.get_variables(), (std::vector<int>{3, 5, 7}));
  // 5 - 5 = 0 must remove the entry; a stored zero would still show up among the variables.
  e.add_var(eq_q(-5), 5);
  EXPECT_EQ(e.get_variables(), (std::vector<int>{3, 7}));
  EXPECT_EQ(e.get_coefficient(3), eq_q(-1, 2));
  EXPECT_EQ(e.get_coefficient(5), eq_q(0));
  // Compares addresses: an absent variable yields a reference to the shared zero.
  EXPECT_EQ(&e.get_coefficient(4), &Equation::coeff_zero());
  EXPECT_EQ(e.to_str(false), "-1/2*x3 + 2*x7 = 0");
  e.add_const(eq_q(5));
  EXPECT_EQ(e.to_str(false), "-1/2*x3 + 2*x7 + 5 = 0");
  // The constant is scaled along with the entries: 5 * -2 = -10.
  e.mult(eq_q(-2));
  EXPECT_EQ(e.to_str(false), "1*x3 + -4*x7 + -10 = 0");

  struct SimpleCase {
    std::vector<std::pair<long, int>> entries;
    bool simple;
  };
  const SimpleCase cases[] = {
      {{{-1, 4}}, true}, {{{1, 4}}, true}, {{{2, 4}}, false}, {{{1, 1}, {1, 2}}, false}, {{}, false}};
  for (const SimpleCase& c : cases) {
    Equation s;
    for (auto [k, v] : c.entries) {
      s.add_var(eq_q(k), v);
    }
    // The constant must not matter: only a single entry with coefficient 1 or -1 counts as simple.
    s.add_const(eq_q(9));
    EXPECT_EQ(s.is_simple(), c.simple) << s.to_str(false);
  }
}

TEST(Equation, ConstantIsOwnedAndDropsAtZero) {
  Equation e;
  e.add_var(eq_q(1), 2);
  // Adding zero where there is no constant creates one of value 0, while a constant that later
  // sums to zero is dropped.
  e.add_const(eq_q(0));
  EXPECT_TRUE(e.has_const());
  EXPECT_EQ(e.to_str(false), "1*x2 + 0 = 0");
  e.add_const(eq_q(1));
  e.add_const(eq_q(2));
  EXPECT_EQ(e.get_const(), eq_q(3));
  e.add_const(eq_q(-2));
  EXPECT_EQ(e.get_const(), eq_q(1));

  Equation copy(e);
  copy.add_const(eq_q(10));
  EXPECT_EQ(e.get_const(), eq_q(1));
  EXPECT_EQ(copy.get_const(), eq_q(11));
  std::unique_ptr<Equation> heap(e.new_copy());
  e.add_const(eq_q(-1));
  EXPECT_FALSE(e.has_const());
  EXPECT_EQ(e.get_basic_var(), -1);
  EXPECT_EQ(e.to_str(false), "1*x2 = 0");
  EXPECT_EQ(heap->get_const(), eq_q(1));

  // Assignment in each combination of constants.
  Equation with_const;
  with_const.add_const(eq_q(7));
  Equation row = row_x9();
  Equation target = with_const;
  target = copy;  // both have one
  EXPECT_EQ(target.get_const(), eq_q(11));
  target = row;  // only the target has one
  EXPECT_FALSE(target.has_const());
  EXPECT_EQ(target.get_basic_var(), 9);
  target = with_const;  // only the source has one
  EXPECT_EQ(target.get_const(), eq_q(7));
  // The source changes to 8 after the assignment; the target keeping 7 shows that the constant was
  // copied, not shared.
  with_const.add_const(eq_q(1));
  EXPECT_EQ(target.get_const(), eq_q(7));
  Equation plain;
  plain = row;  // neither
  EXPECT_EQ(plain.get_basic_var(), 9);
  EXPECT_EQ(plain.to_str(true), row.to_str(true));
}

TEST(Equation, PivotAndText) {
  Equation e = row_x9();
  EXPECT_EQ(e.get_basic_var(), 9);
  EXPECT_EQ(e.to_str(true), "1*x1 + 2*x4 + -1*x9 = 0");
  EXPECT_EQ(e.to_str(false), "1*x1 + 2*x4 = 0");
  e.change_basic_var(9);
  EXPECT_EQ(e.to_str(true), "1*x1 + 2*x4 + -1*x9 = 0");
  // The coefficient of x4 is 2, so the row is multiplied by -1/2: 1 becomes -1/2 and -1 becomes
  // 1/2.
  e.change_basic_var(4);
  EXPECT_EQ(e.get_basic_var(), 4);
  EXPECT_EQ(e.to_str(true), "-1/2*x1 + -1*x4 + 1/2*x9 = 0");
  EXPECT_EQ(e.to_str(false), "-1/2*x1 + 1/2*x9 = 0");

  Equation only;
  only.add_var(eq_q(-1), 3);
  only.change_basic_var(3);
  // The basic variable is the only entry and is left out of this form, so nothing stands before
  // the equals sign.
  EXPECT_EQ(only.to_str(false), " = 0");
}

TEST(Equation, SubstituteReportsCancelledVariables) {
  // this: 2*x1 + 3*x2 - x5 (x2 to be replaced); row of x2: x1 + x3 - x2.
  Equation row;
  row.add_var(eq_q(-2, 3), 1);
  row.add_var(eq_q(1), 3);
  row.add_var(eq_q(1), 4);
  row.add_var(eq_q(-1), 2);
  row.change_basic_var(2);
  for (bool report : {true, false}) {
    Equation e;
    e.add_var(eq_q(2), 1);
    e.add_var(eq_q(3), 2);
    e.add_var(eq_q(-3), 4);
    e.add_var(eq_q(-1), 5);
    std::vector<int> touched;
    std::vector<Equation::VarCoeff> scratch;
    e.substitute_var(2, row, report ? &touched : nullptr, scratch);
    // 2 - 2 = 0 for x1, -3 + 3 = 0 for x4, x3 comes in with 3.
    EXPECT_EQ(e.to_str(false), "3*x3 + -1*x5 = 0");
    // x2 disappears as well but is not reported, being the variable replaced. Passing null drops
    // the report without changing the result.
    EXPECT_EQ(touched, report ? (std::vector<int>{1, 4}) : std::vector<int>{});
  }
  // Unit factors: coefficient 1 and -1 of the substituted variable.
  for (long c : {1L, -1L}) {
    Equation e;
    e.add_var(eq_q(c), 2);
    e.add_var(eq_q(5), 6);
    e.substitute_var(2, row, nullptr);
    Equation want;
    // Expected is c times the row without x2, with 5*x6 carried over untouched.
    want.add_var(eq_q(-2, 3) * eq_q(c), 1);
    want.add_var(eq_q(c), 3);
    want.add_var(eq_q(c), 4);
    want.add_var(eq_q(5), 6);
    EXPECT_EQ(e.to_str(false), want.to_str(false));
  }
}

TEST(Equation, GuessBasicVar) {
  Equation e;
  e.add_var(eq_q(-1), 2);
  e.add_var(eq_q(3), 4);
  e.add_var(eq_q(-1), 6);
  EXPECT_EQ(e.guess_basic_var(0), 2);
  // The argument is an exclusive lower bound: after 2 the search passes 3*x4 and finds x6, and
  // after 6 nothing is left.
  EXPECT_EQ(e.guess_basic_var(2), 6);
  EXPECT_EQ(e.guess_basic_var(6), -1);

  // No -1 entry: the second pass negates every coefficient.
  Equation f;
  f.add_var(eq_q(2), 1);
  f.add_var(eq_q(1), 3);
  f.add_var(eq_q(1), 5);
  EXPECT_EQ(f.guess_basic_var(0), 3);
  EXPECT_EQ(f.to_str(false), "-2*x1 + -1*x3 + -1*x5 = 0");
  Equation g;
  g.add_var(eq_q(2), 1);
  // A search that finds nothing still leaves the coefficients negated, so callers cannot count on
  // an unchanged equation.
  EXPECT_EQ(g.guess_basic_var(-1), -1);
  EXPECT_EQ(g.to_str(false), "-2*x1 = 0");
}

// Dense reference: variable -> coefficient, zeros left out.
using DenseEq = std::map<int, mpq_class>;

void dense_add(DenseEq& d, int v, const mpq_class& k) {
  // d[v] inserts a zero when v is absent, so the erase below also removes that entry if the sum
  // stays zero.
  mpq_class s = d[v] + k;
  if (s == 0) {
    d.erase(v);
  } else {
    d[v] = s;
  }
}

::testing::AssertionResult same_as_dense(const Equation& e, const DenseEq& d) {
  // Equal sizes are established first, so the map iterator cannot run past its end in the loop
  // below.
  if (e.size() != d.size()) {
    return ::testing::AssertionFailure() << e.to_str(true) << ": " << e.size() << " entries, want " << d.size();
  }
  auto it = d.begin();
  for (const Equation::VarCoeff& vc : e) {
    if (vc.var != it->first || vc.coeff.to_mpq() != it->second || vc.coeff.is_zero()) {
      return ::testing::AssertionFailure() << e.to_str(true) << ": entry x" << vc.var << " wrong";
    }
    ++it;
  }
  return ::testing::AssertionSuccess();
}

TEST(Equation, RandomOperationsMatchDenseReference) {
  std::mt19937_64 rng(84);
  auto rnd = [&]() {
    // Beyond 64 bits after a few products.
    static const long scales[] = {1, 1, 7, 1L << 31, (1L << 62) - 57};
    // n and d are never zero, so each factor is nonzero and the division is defined. A zero factor
    // in mult would leave zeros in the reference.
    long n = static_cast<long>(rng() % 9) - 4;
    if (n == 0) {
      n = 1;
    }
    long d = 1 + static_cast<long>(rng() % 5);
    return QNumber(n) * QNumber(scales[rng() % 5]) / QNumber(d);
  };
  int big_seen = 0;
  for (int round = 0; round < 60; ++round) {
    Equation e;
    DenseEq de;
    for (int step = 0; step < 40; ++step) {
      int v = 1 + static_cast<int>(rng() % 10);
      switch (rng() % 5) {
        case 0:
        case 1: {
          QNumber k = rnd();
          // Random sums would seldom hit zero, so about one time in four the existing coefficient
          // is negated to force a cancellation.
          if (rng() % 4 == 0 && de.count(v)) {
            k = QNumber(de[v].get_num(), de[v].get_den()).neg();  // cancel exactly
          }
          e.add_var(k, v);
          dense_add(de, v, k.to_mpq());
          break;
        }
        case 2: {
          QNumber k = rnd();
          e.mult(k);
          for (auto& [var, c] : de) {
            c *= k.to_mpq();
          }
          break;
        }
        case 3: {
          if (de.empty()) {
            break;
          }
          // Pivot on an existing variable.
          auto it = de.begin();
          std::advance(it, rng() % de.size());
          int b = it->first;
          // An earlier mult may have moved the basic coefficient away from -1. Scaling the
          // reference would force it back, while choosing the same basic variable again leaves the
          // equation alone.
          if (b == e.get_basic_var()) {
            break;  // already basic: nothing changes
          }
          e.change_basic_var(b);
          // Computed before the loop, which overwrites the coefficient it points to. A coefficient
          // of 2 gives the factor -1/2.
          mpq_class f = mpq_class(-1) / it->second;
          for (auto& [var, c] : de) {
            c = var == b ? mpq_class(-1) : c * f;
          }
          ASSERT_EQ(e.get_basic_var(), b);
          break;
        }
        default: {
          if (de.empty()) {
            break;
          }
          // Substitute an existing variable by a random row of it.
          auto it = de.begin();
          std::advance(it, rng() % de.size());
          int x = it->first;
          Equation row;
          DenseEq drow;
          for (int n = 0; n < 3; ++n) {
            // Variables 11 and 12 lie outside the range used by add_var, so substitution can also
            // bring in new ones.
            int w = 1 + static_cast<int>(rng() % 12);
            // Skipping x keeps its coefficient in the row at exactly -1, added after the loop.
            if (w == x) {
              continue;
            }
            QNumber k = rnd();
            row.add_var(k, w);
            dense_add(drow, w, k.to_mpq());
          }
          row.add_var(QNumber(-1), x);
          row.change_basic_var(x);
          // Copied because erasing x from the map below invalidates the iterator.
          mpq_class c = it->second;
          std::vector<int> touched;
          e.substitute_var(x, row, &touched);
          std::vector<int> cancelled;
          de.erase(x);
          for (auto& [w, a] : drow) {
            // Only a variable that was present and then vanished counts as cancelled. The map is
            // walked in increasing order, so the list compares directly with touched.
            bool had = de.count(w) != 0;
            dense_add(de, w, c * a);
            if (had && !de.count(w)) {
              cancelled.push_back(w);
            }
          }
          ASSERT_EQ(touched, cancelled);
          break;
        }
      }
      ASSERT_TRUE(same_as_dense(e, de)) << "round " << round << " step " << step;
      for (const Equation::VarCoeff& vc : e) {
        big_seen += vc.coeff.is_big();
      }
    }
  }
  // Guards the test itself: without big coefficients, the arithmetic beyond machine words would go
  // unchecked.
  EXPECT_GT(big_seen, 0) << "no coefficient left the machine words";
}

}  // namespace
}  // namespace zolt::la
