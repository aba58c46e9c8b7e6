// Diophantine systems: elimination with fresh variables, refutations with
// their proofs, undo, the decomposition in both number forms, models, the
// equation text and hash, the dump stream and the termination test; random
// systems checked by their models and their proofs.
#include "smt/theory/laz/diophantine.h"
#include "smt/theory/laz/lazsolver.h"

#include <gmpxx.h>

#include <random>
#include <sstream>

using zolt::QNumber;
using zolt::laz::DiophantineSystem;
using zolt::laz::Equation;

namespace {

// Hands out 100, 101, ... and records what comes back.
class RecordingProvider : public zolt::laz::FreshVarProvider {
 public:
  // Numbers start at 100 to stay clear of the small problem variables, and next - 100 is the
  // number of variables handed out. Freed numbers are not reused.
  int new_var() override { return next++; }
  // Keeps the order of release, which the tests compare with the order of creation.
  void free_var(int v) override { freed.push_back(v); }
  int next = 100;
  std::vector<int> freed;
};

// Builds the sum of c*x_v plus k, equal to 0, so the constant stands on the left: x1 + x2 = 1 is
// written with k = -1.
Equation dio_eq(std::initializer_list<std::pair<long, int>> entries, long k) {
  Equation e;
  for (const auto& [c, v] : entries) {
    e.add_var(QNumber(c), v);
  }
  // A zero constant is left out because an explicit one would be printed as "+ 0".
  if (k != 0) {
    e.add_const(QNumber(k));
  }
  return e;
}

TEST(Diophantine, ContradictoryEqualitiesAreRefutedWithTheirMultipliers) {
  RecordingProvider p;
  // With true each equation is solved as it is added, so a contradiction shows in the result of
  // add_equation; with false that waits for check.
  DiophantineSystem s(&p, true);
  EXPECT_TRUE(s.add_equation(1, dio_eq({{1, 1}, {1, 2}}, -1)));
  EXPECT_FALSE(s.add_equation(2, dio_eq({{1, 1}, {1, 2}}, -2)));
  std::vector<int> ids;
  std::vector<QNumber> coeffs;
  // The proof is a list of equation ids with multipliers. Here 1*(x1 + x2 - 2) - 1*(x1 + x2 - 1)
  // leaves -1 = 0.
  s.get_unsat_proof(&ids, &coeffs);
  EXPECT_EQ(ids, (std::vector<int>{2, 1}));
  EXPECT_EQ(coeffs, (std::vector<QNumber>{QNumber(1), QNumber(-1)}));

  // 2x + 4y - 3 = 0 fails the gcd test by itself.
  DiophantineSystem s2(&p, true);
  EXPECT_FALSE(s2.add_equation(7, dio_eq({{2, 1}, {4, 2}}, -3)));
  ids.clear();
  coeffs.clear();
  s2.get_unsat_proof(&ids, &coeffs);
  EXPECT_EQ(ids, std::vector<int>{7});
  EXPECT_EQ(coeffs, std::vector<QNumber>{QNumber(1)});
  // The test compares the gcd of the coefficients with the constant: 2 does not divide 3 but does
  // divide 6.
  EXPECT_TRUE(DiophantineSystem::infeasible(dio_eq({{2, 1}, {4, 2}}, -3)));
  EXPECT_FALSE(DiophantineSystem::infeasible(dio_eq({{2, 1}, {4, 2}}, -6)));
  // Markers never count as variables.
  EXPECT_TRUE(DiophantineSystem::infeasible(dio_eq({{3, -4}}, 1)));
}

TEST(Diophantine, UnitCoefficientsNeedNoFreshVariable) {
  RecordingProvider p;
  DiophantineSystem s(&p, true);
  // 0 is the answer for an empty system, so the tests number their equations from 1.
  EXPECT_EQ(s.get_last_added_equation(), 0);
  ASSERT_TRUE(s.add_equation(5, dio_eq({{1, 1}, {-1, 2}}, 0)));
  EXPECT_TRUE(s.has_substitution(1));
  EXPECT_FALSE(s.has_substitution(2));
  // The row is scaled so that the solved variable stands at -1, which reads as x1 = x2. The marker
  // -5 stands for equation 5, and its coefficient -1 records the multiplier applied to it.
  EXPECT_EQ(s.get_equation(5)->to_str(), "-1*x-5 + -1*x1 + 1*x2 = 0");
  EXPECT_TRUE(s.get_fresh_vars() == std::vector<int>{-5});
  EXPECT_EQ(s.get_last_added_equation(), 5);
  EXPECT_TRUE(s.check());
}

TEST(Diophantine, FreshVariablesShrinkCoefficientsAndGoBackNewestFirst) {
  RecordingProvider p;
  DiophantineSystem s(&p, true);
  // Gives the stack an older equation that needs no fresh variable, so that popping equation 3 can
  // be seen to leave it in place.
  ASSERT_TRUE(s.add_equation(1, dio_eq({{1, 9}}, -4)));
  // No coefficient of 3*x1 + 5*x2 - 1 = 0 is a unit. Substituting x1 = x100 - x2 leaves 3*x100 +
  // 2*x2 - 1 = 0 with smaller coefficients, and x2 = x101 - x100 then leaves x100 + 2*x101 - 1 =
  // 0, which can be solved for x100. Only x101 remains as a parameter.
  ASSERT_TRUE(s.add_equation(3, dio_eq({{3, 1}, {5, 2}}, -1)));
  // The first step keeps the marker's integer part 0 as an entry.
  EXPECT_EQ(s.get_equation(3)->to_str(), "0*x-3 + -1*x1 + -1*x2 + 1*x100 = 0");
  EXPECT_TRUE(s.has_substitution(1));
  EXPECT_TRUE(s.has_substitution(2));
  EXPECT_TRUE(s.has_substitution(100));
  // The second argument chooses between the live system (false) and the snapshot taken by
  // build_model (true).
  EXPECT_TRUE(s.is_artificial_var(100, false));
  EXPECT_TRUE(s.is_artificial_var(101, false));
  EXPECT_FALSE(s.is_artificial_var(0, false));
  EXPECT_FALSE(s.is_artificial_var(-3, false));
  // A model: x1, x2 through the remaining parameter 101.
  s.build_model();
  Equation v1;
  Equation v2;
  ASSERT_TRUE(s.get_model_value(1, &v1));
  ASSERT_TRUE(s.get_model_value(2, &v2));
  // The model must hold for any integer parameter, so a negative value, zero and a positive one
  // are tried.
  for (long t : {-3L, 0L, 7L}) {
    const QNumber a = v1.get_coefficient(101) * QNumber(t) + v1.get_const();
    const QNumber b = v2.get_coefficient(101) * QNumber(t) + v2.get_const();
    EXPECT_TRUE(a.is_integer() && b.is_integer());
    EXPECT_EQ(QNumber(3) * a + QNumber(5) * b, QNumber(1));
  }
  // Popping returns the id of the removed equation, undoes its substitutions and gives its fresh
  // variables back in reverse order.
  EXPECT_EQ(s.pop_equation(), 3);
  EXPECT_EQ(p.freed, (std::vector<int>{101, 100}));
  EXPECT_FALSE(s.has_substitution(1));
  EXPECT_FALSE(s.has_substitution(100));
  EXPECT_FALSE(s.is_artificial_var(100, false));
  // The snapshot of the model keeps what it saw.
  EXPECT_TRUE(s.is_artificial_var(100, true));
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s.get_last_added_equation(), 1);
  EXPECT_EQ(s.pop_equation(), 1);
  EXPECT_EQ(s.size(), 0u);
  EXPECT_EQ(s.get_last_added_equation(), 0);
}

TEST(Diophantine, DecompositionTruncatesInBothNumberForms) {
  QNumber small(-7, 2);
  // self_decompose returns the part truncated towards zero and leaves the remainder in the number:
  // -7/2 gives -3 and -1/2, where rounding down would give -4 and 1/2.
  EXPECT_EQ(small.self_decompose(), QNumber(-3));
  EXPECT_EQ(small, QNumber(-1, 2));
  QNumber big(mpz_class(-7), mpz_class(2));
  // Forces the GMP representation on a value that would also fit the small form, so that both code
  // paths see the same number.
  big.make_big();
  EXPECT_EQ(big.self_decompose(), QNumber(-3));
  EXPECT_EQ(big, QNumber(-1, 2));

  // The same system with every coefficient scaled by 2^80 and with
  // machine-word coefficients: the same answers either way.
  const mpz_class scale = mpz_class(1) << 80;
  // Multiplying a whole equation by a nonzero factor keeps its solutions, so both systems must
  // agree although these numbers do not fit a machine word.
  auto scaled = [&](std::initializer_list<std::pair<long, int>> entries, long k) {
    Equation e;
    for (const auto& [c, v] : entries) {
      e.add_var(QNumber(mpz_class(c * scale), mpz_class(1)), v);
    }
    e.add_const(QNumber(mpz_class(k * scale), mpz_class(1)));
    return e;
  };
  for (long k : {-1L, -7L, 11L}) {
    RecordingProvider p1;
    RecordingProvider p2;
    DiophantineSystem small_sys(&p1, true);
    DiophantineSystem big_sys(&p2, true);
    // The second equation is added only if the first was accepted, and likewise for the scaled
    // system below.
    const bool a = small_sys.add_equation(1, dio_eq({{-7, 1}, {12, 2}, {30, 3}}, k)) &&
                   small_sys.add_equation(2, dio_eq({{5, 2}, {-9, 3}}, 2 * k));
    const bool b = big_sys.add_equation(1, scaled({{-7, 1}, {12, 2}, {30, 3}}, k)) &&
                   big_sys.add_equation(2, scaled({{5, 2}, {-9, 3}}, 2 * k));
    EXPECT_EQ(a, b) << k;
    // Equal counters mean that both number forms needed the same number of fresh variables.
    EXPECT_EQ(p1.next, p2.next) << k;
    if (a && b) {
      big_sys.build_model();
      Equation v[3];
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(big_sys.get_model_value(i + 1, &v[i])) << i;
      }
      // Every parameter at 1: the values solve both equations.
      auto value = [](const Equation& e) {
        QNumber r = e.get_const();
        for (const auto& vc : e) {
          r += vc.coeff;
        }
        return r;
      };
      const QNumber x1 = value(v[0]), x2 = value(v[1]), x3 = value(v[2]);
      EXPECT_TRUE(x1.is_integer() && x2.is_integer() && x3.is_integer());
      EXPECT_EQ(QNumber(-7) * x1 + QNumber(12) * x2 + QNumber(30) * x3 + QNumber(k), QNumber(0));
      EXPECT_EQ(QNumber(5) * x2 + QNumber(-9) * x3 + QNumber(2 * k), QNumber(0));
    }
  }
}

TEST(Diophantine, TextHashDumpAndTermination) {
  EXPECT_EQ(Equation().to_str(), "EMPTY");
  Equation e = dio_eq({{1, -7}, {2, 3}, {-1, 5}}, 4);
  EXPECT_EQ(e.to_str(), "1*x-7 + 2*x3 + -1*x5 + 4 = 0");
  Equation zero_const = dio_eq({{2, 3}}, 0);
  zero_const.set_const(QNumber(0));
  EXPECT_EQ(zero_const.to_str(), "2*x3 + 0 = 0");
  // The functor serves as equality with two arguments and as hash with one. Equations that compare
  // equal must hash alike, so a missing constant and an explicit 0 have to agree in both.
  const zolt::laz::Solver::Equation_hash_eq h;
  const Equation no_const = dio_eq({{2, 3}}, 0);
  EXPECT_TRUE(h(no_const, zero_const));
  EXPECT_EQ(h(no_const), h(zero_const));
  EXPECT_FALSE(h(no_const, dio_eq({{2, 3}}, 1)));

  RecordingProvider p;
  DiophantineSystem s(&p, true);
  ASSERT_TRUE(s.add_equation(2, dio_eq({{1, 1}, {1, 2}}, -1)));
  std::ostringstream dump;
  s.set_dump_stream(dump);
  s.dump_tableau();
  // Only the frame of the dump and the id stack are compared, not the text of the row itself.
  EXPECT_EQ(dump.str().rfind("BEGIN DIOPHANTINE TABLEAU\nequations:\n2 : ", 0), 0u) << dump.str();
  EXPECT_NE(dump.str().find("\nequations_stack:\n2\nEND DIOPHANTINE TABLEAU\n"), std::string::npos);

  struct Stop : zolt::TerminationTest {
    bool operator()() const override { throw terminated(); }
  } stop;
  // Installed after the first equation, so only the next addition meets it. That one has
  // coefficients 3 and 5 and needs reduction steps, during which the exception must pass out of
  // add_equation.
  s.set_termination_test(&stop);
  EXPECT_THROW(s.add_equation(3, dio_eq({{3, 3}, {5, 4}}, -1)), zolt::TerminationTest::terminated);
}

TEST(Diophantine, BatchSystemsAreSolvedAtTheCheckAndResetHandsVariablesBack) {
  RecordingProvider p;
  DiophantineSystem s(&p, false);
  // Each equation passes its own gcd test: 2 divides 2 here, and 3 divides 3 in the next one.
  ASSERT_TRUE(s.add_equation(1, dio_eq({{6, 1}, {10, 2}}, -2)));
  ASSERT_TRUE(s.add_equation(2, dio_eq({{15, 2}, {6, 3}}, -3)));
  EXPECT_FALSE(s.has_substitution(1));
  EXPECT_TRUE(s.check());
  // Copied before the reset, because the reset empties the system and the list is needed
  // afterwards for comparison.
  const std::vector<int> made(s.get_fresh_vars());
  EXPECT_FALSE(made.empty());
  s.reset();
  // The fresh variables go back to the provider newest first, the same order as when equations are
  // popped.
  EXPECT_EQ(p.freed, std::vector<int>(made.rbegin(), made.rend()));
  EXPECT_EQ(s.size(), 0u);
  // The gcd test of each equation runs as it is added.
  EXPECT_FALSE(s.add_equation(4, dio_eq({{2, 1}, {2, 2}}, -1)));
  // Clears the refused equation too, so that the ids can start again at 1.
  s.reset();
  // Contradictions between equations show up at the check only.
  ASSERT_TRUE(s.add_equation(1, dio_eq({{1, 1}, {1, 2}}, -1)));
  ASSERT_TRUE(s.add_equation(2, dio_eq({{1, 1}, {1, 2}}, -2)));
  EXPECT_FALSE(s.check());
}

// Random systems: a solvable answer is checked through the model at random
// parameter values, an unsolvable one through its proof, whose combination
// of the input equations must fail the gcd test.
TEST(Diophantine, RandomSystemsHaveIntegralModelsOrValidProofs) {
  // The fixed seed makes a failing round reproducible.
  std::mt19937 rng(102);
  int sat = 0, unsat = 0;
  for (int round = 0; round < 300; ++round) {
    RecordingProvider p;
    DiophantineSystem s(&p, true);
    std::vector<Equation> input;
    const int nvars = 2 + static_cast<int>(rng() % 4);
    const int neqs = 1 + static_cast<int>(rng() % 3);
    bool ok = true;
    // Stops at the first refusal, so the input holds the equations up to and including the one
    // that made the system unsolvable.
    for (int i = 1; i <= neqs && ok; ++i) {
      // A variable is skipped about one time in three and its coefficient may also be drawn as 0,
      // so an equation can end up with a constant alone.
      Equation e;
      for (int v = 1; v <= nvars; ++v) {
        if (rng() % 3 != 0) {
          e.add_var(QNumber(static_cast<long>(rng() % 19) - 9), v);
        }
      }
      e.add_const(QNumber(static_cast<long>(rng() % 21) - 10));
      // Equation i is stored at position i - 1, which the proof check below relies on.
      input.push_back(e);
      ok = s.add_equation(i, e);
    }
    if (ok) {
      ++sat;
      s.build_model();
      for (int trial = 0; trial < 3; ++trial) {
        std::vector<QNumber> value(static_cast<std::size_t>(p.next) + 1);
        // Problem variables get random values as well, since one without a model value acts as a
        // parameter itself.
        for (int v = 1; v <= nvars; ++v) {
          value[static_cast<std::size_t>(v)] = QNumber(static_cast<long>(rng() % 11) - 5);
        }
        for (int v = 100; v < p.next; ++v) {
          value[static_cast<std::size_t>(v)] = QNumber(static_cast<long>(rng() % 11) - 5);
        }
        // Parameters first, then the eliminated variables.
        std::vector<QNumber> solved(value);
        for (int v = 1; v <= nvars; ++v) {
          Equation m;
          // False means that the variable was not eliminated; it then keeps its random value.
          if (s.get_model_value(v, &m)) {
            QNumber r = m.get_const();
            for (const auto& vc : m) {
              // Reads the parameters from value and not from solved, so the result does not depend
              // on the order in which the variables are visited.
              r += vc.coeff * value[static_cast<std::size_t>(vc.var)];
            }
            solved[static_cast<std::size_t>(v)] = r;
          }
        }
        for (const Equation& e : input) {
          QNumber r = e.get_const();
          for (const auto& vc : e) {
            ASSERT_TRUE(solved[static_cast<std::size_t>(vc.var)].is_integer());
            r += vc.coeff * solved[static_cast<std::size_t>(vc.var)];
          }
          EXPECT_TRUE(r.is_zero()) << "round " << round;
        }
      }
    } else {
      ++unsat;
      std::vector<int> ids;
      std::vector<QNumber> coeffs;
      s.get_unsat_proof(&ids, &coeffs);
      ASSERT_FALSE(ids.empty());
      Equation comb;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        // Ids count from 1 and the input from 0.
        Equation part(input[static_cast<std::size_t>(ids[i] - 1)]);
        comb.comb_with(part, coeffs[i]);
      }
      // Scaled to integer coefficients it has no integer solution.
      QNumber den(1);
      // The gcd test needs integers, so the combination is multiplied by the least common multiple
      // of all denominators, that of the constant included: 1/2 and 1/3 would give 6.
      for (const auto& vc : comb) {
        den = lcm(den, vc.coeff.get_den());
      }
      den = lcm(den, comb.get_const().get_den());
      comb.mult(den);
      EXPECT_TRUE(DiophantineSystem::infeasible(comb)) << "round " << round << ": " << comb.to_str();
    }
  }
  // Guards the test itself: if nearly all rounds fell on one side, the other branch would hardly
  // be exercised.
  EXPECT_GT(sat, 50);
  EXPECT_GT(unsat, 50);
}

}  // namespace
