// Term classification of the floating-point solvers, and model evaluation:
// its leaves, the simplifier switch it restores, and random terms over the
// two host formats against the host's own IEEE arithmetic in each rounding
// mode.

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fp/fpsolverhelpers.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zolt::fp {
namespace {

// Each test gets a fresh manager with the standard simplifier installed, so terms built by the
// helpers pass through the same simplification switch that evaluate_with_model saves and restores.
class HelpersTest : public ::testing::Test {
 protected:
  HelpersTest() { m.set_simplifier(&simp); }
  // Members die in reverse order, simp before m. Detaching it here keeps the manager from holding
  // a pointer to a destroyed simplifier while it is torn down itself.
  ~HelpersTest() override { m.set_simplifier(nullptr); }

  const Term_* var(const std::string& name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Type* F() { return m.get_fp_type(8, 23); }
  const Term_* rne() { return m.make_fprounding_even(); }
  // Goes through the bit pattern, so signed zeros and NaN patterns are passed on unrounded. The
  // unsigned word is widened to long before it becomes a number: with a 64-bit long, a set sign
  // bit stays part of a positive integer.
  static IEEEFloat f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return IEEEFloat::from_bits(QNumber(long(bits)), IEEEFloat::format(8, 23));
  }

  TermManager m;
  StdTermSimplifier simp{&m};
};

TEST_F(HelpersTest, ClassificationOfAtomsAndAliens) {
  const Term_* x = var("x", F());
  const Term_* y = var("y", F());
  const Term_* rm = var("rm", m.get_fprounding_type());
  const Term_* b = var("b", m.get_bv_type(8));
  const Term_* i = var("i", m.get_int_type());
  const Symbol* f = m.make_symbol("f", m.get_function_type({F()}, F()));
  const Symbol* g = m.make_symbol("g", m.get_function_type({F()}, m.get_fprounding_type()));
  const Term_* fx = m.make_uninterpreted_function(f, {x});
  const Term_* gx = m.make_uninterpreted_function(g, {x});
  const Term_* to_ubv = m.make_fp_to_ubv(8, rne(), x);
  // The two flags are not complements. A float sum or a float variable is neither an atom to
  // handle nor alien, and to_ubv is alien although its argument is a float, because its result is
  // a bit-vector.
  const struct {
    const char* what;
    const Term_* t;
    bool handle, alien;
  } cases[] = {
      {"float equality", m.make_equal(x, y), true, false},
      {"rounding equality", m.make_equal(rm, rne()), true, false},
      {"bit-vector equality", m.make_equal(b, m.make_bv_number(1, 8)), false, true},
      {"isNaN", m.make_fp_isnan(x), true, false},
      {"fp.lt", m.make_fp_lt(x, y), true, false},
      {"to_ubv", to_ubv, false, true},
      {"fp.add", m.make_fp_add(rne(), x, y), false, false},
      {"uninterpreted float", fx, false, true},
      {"nearest-even", rne(), false, false},
      {"rounding variable", rm, false, false},
      {"uninterpreted rounding", gx, false, true},
      {"integer", i, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(should_handle(&m, c.t), c.handle) << c.what;
    EXPECT_EQ(is_alien(&m, c.t), c.alien) << c.what;
  }
  // Of an equality, the last argument decides when the first is not alien.
  EXPECT_TRUE(is_alien(&m, m.make_equal(x, fx)));
  EXPECT_FALSE(is_alien(&m, m.make_equal(x, y)));

  EXPECT_TRUE(is_terminal(&m, x));
  EXPECT_TRUE(is_terminal(&m, fx));
  // Having arguments does not stop a term from being terminal: the conversion from a bit-vector
  // and the if-then-else both count, while the sum below does not.
  EXPECT_TRUE(is_terminal(&m, m.make_fp_from_sbv(8, 23, rne(), b)));
  EXPECT_TRUE(is_terminal(&m, m.make_term_ite(var("c", m.get_bool_type()), x, y)));
  EXPECT_FALSE(is_terminal(&m, m.make_fp_add(rne(), x, y)));
  EXPECT_TRUE(is_concrete_rounding(&m, m.make_fprounding_minus_inf()));
  EXPECT_FALSE(is_concrete_rounding(&m, rm));
}

TEST_F(HelpersTest, EvaluationNeedsAValueForEveryLeaf) {
  const Term_* x = var("x", F());
  const Term_* y = var("y", F());
  const Term_* sum = m.make_fp_add(rne(), x, y);
  FpModel model;
  // 1.5 + 2.25 = 3.75 is exact in binary32, so the expected pattern does not depend on the
  // rounding mode.
  model[x] = f32(1.5f);
  model[y] = f32(2.25f);
  const Term_* v = evaluate_with_model(&m, model, sum);
  ASSERT_NE(v, nullptr);
  QNumber bits;
  ASSERT_TRUE(m.is_number(v->get_symbol(), &bits));
  EXPECT_EQ(bits, f32(3.75f).get_bits());

  FpModel partial;
  partial[x] = f32(1.5f);
  // Both starting states are tried because a fixed reset to on or off would pass one of them. The
  // failing evaluation is the interesting path, since the switch must be restored on the early
  // exit too. The loop ends with simplification on.
  for (bool before : {false, true}) {
    m.set_simplify_enabled(before);
    EXPECT_EQ(evaluate_with_model(&m, partial, sum), nullptr);
    EXPECT_EQ(m.simplify_enabled(), before);
  }
  const Term_* rm = var("rm", m.get_fprounding_type());
  // Both operands have values here, but the model maps terms to floats and has no entry for the
  // rounding variable, so the sum cannot be computed.
  EXPECT_EQ(evaluate_with_model(&m, model, m.make_fp_add(rm, x, y)), nullptr);
  // A literal is a leaf: without a value of its own it has none.
  const Term_* one = m.make_fp_bits_number(f32(1.0f).get_bits(), 8, 23);
  EXPECT_EQ(evaluate_with_model(&m, model, one), nullptr);
  // Atoms fold to the Boolean constants.
  EXPECT_EQ(evaluate_with_model(&m, model, m.make_fp_lt(x, y)), m.get_true_term());
}

// Random terms of +, -, *, /, sqrt, negation and absolute value over three
// variables, evaluated in one rounding mode and recomputed by the host.
template <class T>
struct HostFloat;
// Ties a host type to the unsigned type of its width and to its exponent and fraction widths; with
// the sign bit they fill the word, 1 + 8 + 23 = 32.
template <>
struct HostFloat<float> {
  using Bits = uint32_t;
  static constexpr unsigned e = 8, s = 23;
};
template <>
struct HostFloat<double> {
  using Bits = uint64_t;
  static constexpr unsigned e = 11, s = 52;
};

// Runs the same random-term test for each host type. The term builder computes the host result
// alongside the term, so both follow one sequence of random choices.
template <class T>
class HostEvaluation : public HelpersTest {
 protected:
  using H = HostFloat<T>;
  static IEEEFloat value(T v) {
    typename H::Bits bits;
    std::memcpy(&bits, &v, sizeof v);
    mpz_class z;
    // Imports one native-endian word without going through a signed type: the double -0.0 has the
    // pattern 2^63, which a signed 64-bit integer cannot hold.
    mpz_import(z.get_mpz_t(), 1, 1, sizeof bits, 0, 0, &bits);
    return IEEEFloat::from_bits(QNumber(z, mpz_class(1)), IEEEFloat::format(H::e, H::s));
  }
  // Specials and small integers besides random patterns.
  static T pick(std::mt19937_64& rng) {
    static const T special[] = {T(0), -T(0), T(1), T(-2.5), T(3), INFINITY, -INFINITY, NAN, T(1e-40), T(0.1)};
    // A third of the draws take a special value, because random patterns hardly ever hit a zero or
    // an infinity. 1e-40 is subnormal as a float but normal as a double.
    if (rng() % 3 == 0) {
      return special[rng() % (sizeof special / sizeof special[0])];
    }
    typename H::Bits bits = static_cast<typename H::Bits>(rng());
    T v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A random term and its host value; volatile keeps the compiler from
  // folding the operations in the default rounding mode.
  const Term_* build(std::mt19937_64& rng, int depth, const Term_* const* vars, const T* vals, const Term_* rm,
                     T& out) {
    if (depth == 0 || rng() % 4 == 0) {
      const int k = static_cast<int>(rng() % 3);
      out = vals[k];
      return vars[k];
    }
    T a, b;
    // The subterms are built in separate statements, which fixes the order of the random draws.
    // Both are built even when the operation chosen below is unary and drops the second.
    const Term_* ta = build(rng, depth - 1, vars, vals, rm, a);
    const Term_* tb = build(rng, depth - 1, vars, vals, rm, b);
    volatile T va = a, vb = b;
    switch (rng() % 7) {
      case 0:
        out = va + vb;
        return m.make_fp_add(rm, ta, tb);
      case 1:
        out = va - vb;
        return m.make_fp_sub(rm, ta, tb);
      case 2:
        out = va * vb;
        return m.make_fp_mul(rm, ta, tb);
      case 3:
        out = va / vb;
        return m.make_fp_div(rm, ta, tb);
      case 4:
        out = std::sqrt(va);
        return m.make_fp_sqrt(rm, ta);
      case 5:
        // Negation and absolute value only touch the sign, so their terms take no rounding mode.
        out = -va;
        return m.make_fp_neg(ta);
      default:
        out = std::fabs(va);
        return m.make_fp_abs(ta);
    }
  }
};

using HostTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HostEvaluation, HostTypes);

TYPED_TEST(HostEvaluation, RandomTermsAgreeWithTheHost) {
  using T = TypeParam;
  using H = HostFloat<T>;
  // Entry k here and entry k of rms must name the same direction, as one index selects both.
  const int host_modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
  const Term_* rms[4] = {this->m.make_fprounding_even(), this->m.make_fprounding_zero(),
                         this->m.make_fprounding_plus_inf(), this->m.make_fprounding_minus_inf()};
  const Type* sort = this->m.get_fp_type(H::e, H::s);
  const Term_* vars[3] = {this->var("a", sort), this->var("b", sort), this->var("c", sort)};
  // The seed is the exponent width, 8 or 11, so each type replays its own fixed sequence.
  std::mt19937_64 rng(H::e);
  for (int round = 0; round < 150; ++round) {
    const int mi = round % 4;
    T vals[3] = {this->pick(rng), this->pick(rng), this->pick(rng)};
    FpModel model;
    for (int k = 0; k < 3; ++k) {
      model[vars[k]] = this->value(vals[k]);
    }
    T expected;
    // The host mode is changed only while build computes the expected value. It is back to nearest
    // before the evaluation, which must take its mode from the term, and before any assertion that
    // could leave the test early.
    std::fesetround(host_modes[mi]);
    const Term_* t = this->build(rng, 3, vars, vals, rms[mi], expected);
    std::fesetround(FE_TONEAREST);
    const Term_* v = evaluate_with_model(&this->m, model, t);
    ASSERT_NE(v, nullptr) << t->to_str();
    QNumber bits;
    ASSERT_TRUE(this->m.is_number(v->get_symbol(), &bits)) << v->to_str();
    const IEEEFloat want = this->value(expected);
    const IEEEFloat got = IEEEFloat::from_bits(bits, IEEEFloat::format(H::e, H::s));
    // NaN signs and payloads may differ between the host and the solver, so only being NaN is
    // compared. Other results are compared by pattern, which also tells -0 from +0.
    if (want.is_nan()) {
      EXPECT_TRUE(got.is_nan()) << t->to_str();
    } else {
      EXPECT_EQ(got.get_bits(), want.get_bits()) << t->to_str() << " mode " << mi;
    }
  }
}

}  // namespace
}  // namespace zolt::fp
