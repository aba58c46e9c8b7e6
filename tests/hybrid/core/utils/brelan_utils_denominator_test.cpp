// Comparisons over a common denominator: on random rational comparisons
// with constant divisors, n OP 0 holds exactly where the comparison does
// (checked with GMP rationals on random values); variable denominators and
// arithmetic outside a comparison are refused.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "hybrid/core/utils/brelan_utils_fixture.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "teld_test_exact.h"

namespace {

// The generators build terms that are linear in x and y and divide by non-zero constants only, so
// normalising a generated comparison must succeed; faulty input is written by hand in the second
// test.
class BrelanDenominatorTest : public BrelanUtilsFixture {
 protected:
  void SetUp() override {
    BrelanUtilsFixture::SetUp();
    // The model declares b and i but neither x nor y: those two are plain atoms whose values come
    // from the map given to the evaluation.
    setup("MODULE main\nVAR b : boolean;\n i : integer;\n");
  }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  // No draw yields zero, which lets term use the result as a divisor. Negative constants are
  // included because a negative divisor is the case where an inequality could turn round.
  node_ptr constant(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 2), value(1, 9);
    switch (pick(rng)) {
      case 0:
        return ExprMgr_number(em, value(rng));
      case 1:
        return brelan_utils_num_frac(em, std::to_string(value(rng)).c_str(), std::to_string(value(rng)).c_str());
      default:
        return op(UMINUS, ExprMgr_number(em, value(rng)));
    }
  }
  node_ptr term(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> pick(0, 5);
    // At depth 0 the draw is folded onto the three leaf cases, which ends the recursion: a 4, for
    // example, becomes 1 and yields y.
    const int p = depth == 0 ? pick(rng) % 3 : pick(rng);
    switch (p) {
      case 0:
        return atom_named("x");
      case 1:
        return atom_named("y");
      case 2:
        return constant(rng);
      case 3:
        return op(pick(rng) % 2 == 0 ? PLUS : MINUS, term(rng, depth - 1), term(rng, depth - 1));
      case 4:
        return op(TIMES, constant(rng), term(rng, depth - 1));
      default:
        return op(DIVIDE, term(rng, depth - 1), constant(rng));
    }
  }
  // The default branch stands for GE, so kind must be one of the six comparison operators.
  static bool holds(int kind, const mpq_class& l, const mpq_class& r) {
    switch (kind) {
      case EQUAL:
        return l == r;
      case NOTEQUAL:
        return l != r;
      case LT:
        return l < r;
      case GT:
        return l > r;
      case LE:
        return l <= r;
      default:
        return l >= r;
    }
  }
};

TEST_F(BrelanDenominatorTest, ComparisonsKeepTheirTruthOverACommonDenominator) {
  std::mt19937 rng(2451);
  const int kinds[] = {EQUAL, NOTEQUAL, LT, GT, LE, GE};
  std::uniform_int_distribution<int> kind(0, 5), small(-6, 6), den(1, 5);
  for (int round = 0; round < 60; ++round) {
    node_ptr cmp = op(kinds[kind(rng)], term(rng, 2), term(rng, 2));
    SCOPED_TRACE(text_of(cmp));
    node_ptr normal = Nil;
    ASSERT_EQ(report_of([&] { normal = brelan_utils_normalize_denominator(env, zenc, cmp, false); }), "<no report>");
    // The operator has to survive even when a divisor is negative, so the sign must go into the
    // left side: x / -2 < 1 can become -x - 2 < 0, but not x > -2. With x = -4 both 2 < 1 and 2 <
    // 0 are false.
    ASSERT_EQ(node_get_type(normal), node_get_type(cmp));
    for (int v = 0; v < 8; ++v) {
      // x = y now and then, so that equalities hold as well as fail.
      mpq_class x(small(rng), den(rng)), y(small(rng), den(rng));
      // GMP compares rationals correctly only in reduced form; an unreduced 2/4 would not equal
      // 1/2.
      x.canonicalize();
      y.canonicalize();
      if (v % 4 == 0) y = x;
      const std::map<std::string, mpq_class> values{{"x", x}, {"y", y}};
      const bool before =
          holds(node_get_type(cmp), exact_test::eval(car(cmp), values), exact_test::eval(cdr(cmp), values));
      // The right side is taken to be 0, so only the left side of the normal form is evaluated.
      const bool after = holds(node_get_type(normal), exact_test::eval(car(normal), values), 0);
      EXPECT_EQ(before, after) << "x=" << x << " y=" << y << " normal " << text_of(normal);
    }
  }
}

TEST_F(BrelanDenominatorTest, ConnectivesAreWalkedAndFaultsReported) {
  node_ptr x = atom_named("x");
  // The comparison sits below NOT and AND, so the walk must pass through both connectives to reach
  // its divisor.
  node_ptr cmp = op(LT, op(DIVIDE, x, ExprMgr_number(em, -2)), ExprMgr_number(em, 1));
  node_ptr walked = brelan_utils_normalize_denominator(env, zenc, op(AND, op(NOT, cmp), atom_named("b")), false);
  EXPECT_EQ(node_get_type(walked), AND);
  node_ptr i = expr("i");
  // The last argument selects the message: a variable divisor is refused either way, with false
  // here and with true in the next check.
  const std::string var_den =
      report_of([&] { brelan_utils_normalize_denominator(env, zenc, op(LT, op(DIVIDE, x, i), x), false); });
  EXPECT_NE(var_den.find("Variable in the denominator!"), std::string::npos) << var_den;
  EXPECT_NE(report_of([&] {
              brelan_utils_normalize_denominator(env, zenc, op(LT, op(DIVIDE, x, i), x), true);
            }).find("Variable in the denominator are not currently handled!"),
            std::string::npos);
  // A sum at the top is neither a comparison nor a connective, so there is no truth value to keep
  // and the walk must stop with a report.
  EXPECT_NE(report_of([&] {
              brelan_utils_normalize_denominator(env, zenc, op(PLUS, x, x), false);
            }).find("Unexpected node type 207"),
            std::string::npos);
  // A constant divisor passes the check for variables, so zero needs a report of its own.
  EXPECT_NE(report_of([&] {
              brelan_utils_normalize_denominator(env, zenc, op(LT, op(DIVIDE, x, ExprMgr_number(em, 0)), x), false);
            }).find("division by zero"),
            std::string::npos);
}

}  // namespace
