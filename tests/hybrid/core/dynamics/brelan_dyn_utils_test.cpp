// The dynamics utilities: the kinds guessed for flows against a
// classification written here, constant splitting, normal forms, and ODEs
// and solutions checked by exact evaluation at random rational points.
#include "hybrid/core/dynamics/brelan_dyn_utils.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "dyn_fixture.h"

namespace {

using exact_test::eval;

// Builds small flow, ODE and solution expressions and checks what the dynamics helpers make of
// them. Kinds are compared with sets written out or derived in the tests, and guess() runs the
// classifier under guarded so that a reported error comes back as {-1}. Rewritten expressions are
// mostly checked by their exact value at chosen or random points, since their shape may differ
// from the one expected. The pairs handed back by the splitting and building calls are destroyed
// by the tests, while the nodes inside them are left alone.
class BrelanDynUtilsTest : public BrelanDynTest {
 protected:
  void SetUp() override {
    BrelanDynTest::SetUp();
    // An integer frozen variable is neither continuous nor real, which gives the classification a
    // third sort of variable next to y and r. It has to be declared in the layer before
    // expressions mention it.
    SymbLayer_declare_frozen_var(layer, name("k"), integer());
    k = name("k");
  }
  // The kinds guessed, or {-1} when the guess stopped with a report.
  std::set<int> guess(node_ptr e, bool is_explicit, bool* accurate) {
    std::set<int> kinds;
    *accurate = true;
    // When the guess stops with a report, the rest of the lambda is skipped, so there is no set to
    // read or release.
    const bool ok = guarded([&] {
      Set_t s = brelan_dyn_utils_guess_expr_dynamics(env, mgr, st, e, is_explicit, accurate);
      Set_Iterator_t it;
      // The set holds the kinds themselves, stored in the pointer value, so a member is converted
      // through intptr_t and never dereferenced.
      SET_FOREACH(s, it) kinds.insert(static_cast<int>(reinterpret_cast<intptr_t>(Set_GetMember(s, it))));
      Set_ReleaseSet(s);
    });
    // A stopped guess gives {-1} rather than an empty set, so that it can't be mistaken for a
    // guess that found no kinds.
    return ok ? kinds : std::set<int>{-1};
  }

  node_ptr k = Nil;
};

TEST_F(BrelanDynUtilsTest, GuessedKindsFollowTheClassification) {
  // One expression with the expected kinds and the expected value of the accuracy flag;
  // is_explicit is true for solutions over next(x) and false for flows over der(x).
  struct Case {
    node_ptr expr;
    bool is_explicit;
    std::set<int> kinds;
    bool accurate;
  };
  // The two expectations vary independently. With der(x) = r the kind is symbolic and accurate;
  // with der(x) = y + r the real r still makes it symbolic, but the continuous y clears the flag.
  // Relaxing = to <= over y gives a non-linear flow, whereas a bound by a number stays a constant
  // rate.
  const Case cases[] = {
      {op(TRUE, Nil), false, {BRELAN_DYN_CONSTANT_RATE}, true},
      {op(EQUAL, der(x), num(2)), false, {BRELAN_DYN_CONSTANT_RATE}, true},
      {op(EQUAL, der(x), y), false, {BRELAN_DYN_LINEAR_ODE}, false},
      {op(EQUAL, der(x), r), false, {BRELAN_DYN_LINEAR_SYMBOLIC}, true},
      {op(EQUAL, der(x), op(PLUS, y, r)), false, {BRELAN_DYN_LINEAR_SYMBOLIC}, false},
      {op(EQUAL, der(x), k), false, {BRELAN_DYN_LINEAR_SYMBOLIC}, true},
      {op(LE, der(x), num(3)), false, {BRELAN_DYN_CONSTANT_RATE}, true},
      {op(LE, der(x), y), false, {BRELAN_DYN_NON_LINEAR}, true},
      {op(EQUAL, op(TIMES, der(x), x), num(1)), false, {BRELAN_DYN_NON_LINEAR}, true},
      // An implication contributes its consequent's conjuncts.
      {op(AND, op(EQUAL, der(x), num(1)), op(IMPLIES, name("c"), op(AND, op(EQUAL, der(y), x), op(TRUE, Nil)))),
       false,
       {BRELAN_DYN_CONSTANT_RATE, BRELAN_DYN_LINEAR_ODE},
       false},
      {op(EQUAL, op(NEXT, x), op(PLUS, x, op(TIMES, num(2), t))), true, {BRELAN_DYN_LINEAR_SOLUTION}, true},
      {op(EQUAL, op(NEXT, x), op(TIMES, x, t)), true, {BRELAN_DYN_POLYNOMIAL_SOLUTION}, true},
      {op(LE, op(NEXT, x), op(TIMES, x, t)), true, {BRELAN_DYN_POLYNOMIAL_SOLUTION}, false},
  };
  for (const Case& c : cases) {
    bool accurate = true;
    EXPECT_EQ(guess(c.expr, c.is_explicit, &accurate), c.kinds) << print(c.expr);
    EXPECT_EQ(accurate, c.accurate) << print(c.expr);
  }
  bool accurate = true;
  // A disequality over next(x) has no kind: the guess must stop with a report, which the next
  // check looks for in the collected error text.
  EXPECT_EQ(guess(op(NOTEQUAL, op(NEXT, x), x), true, &accurate), std::set<int>{-1});
  EXPECT_NE(errors().find("Unexpected node type found"), std::string::npos);
}

// Generated flow equalities der(x) = sum of terms, and orderings of the
// same, against the classification: which plain variables occur and
// whether a product of two variables makes the flow non-linear.
TEST_F(BrelanDynUtilsTest, GeneratedFlowsGetTheKindOfTheirVariables) {
  // The fixed seed repeats the same engine sequence on each run, so a failing round can be
  // reproduced.
  std::mt19937 rng(17);
  int agreements = 0;
  const int rounds = 60;
  for (int round = 0; round < rounds; ++round) {
    // These flags record which variables are written in the flow, not whether they matter to its
    // value. A drawn coefficient may be 0, and 0 * y still counts as an occurrence of y.
    bool continuous_var = false, real_var = false, other_var = false, product = false;
    node_ptr rhs = rational(random_rational(rng));
    // With no terms the right-hand side is a lone rational, which covers the constant rate.
    const int terms = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int i = 0; i < terms; ++i) {
      node_ptr term = Nil;
      switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
        case 0:
          term = y;
          continuous_var = true;
          break;
        case 1:
          term = r;
          real_var = true;
          break;
        case 2:
          term = k;
          other_var = true;
          break;
        case 3:
          term = op(TIMES, y, r);
          continuous_var = real_var = product = true;
          break;
        default:
          term = rational(random_rational(rng));
      }
      // The default case multiplies two rationals and sets no flag, so a flow can have terms and
      // still count as constant.
      rhs = op(PLUS, rhs, op(TIMES, rational(random_rational(rng)), term));
    }
    const bool ordering = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
    node_ptr flow = op(ordering ? LE : EQUAL, der(x), rhs);
    const bool plain = continuous_var || real_var || other_var;
    int kind = BRELAN_DYN_CONSTANT_RATE;
    bool accurate = true;
    // The order of these tests matters: a product or an ordering over variables is non-linear
    // whatever else occurs, and only then does the sort of variable decide. For example, 2 y + 3 k
    // is expected to be a linear ODE and inaccurate, because only a real variable next to y makes
    // it symbolic, while 3 k alone is symbolic and accurate.
    if (product || (ordering && plain)) {
      kind = BRELAN_DYN_NON_LINEAR;
    } else if (plain && !continuous_var) {
      kind = BRELAN_DYN_LINEAR_SYMBOLIC;
    } else if (plain) {
      accurate = false;
      kind = real_var ? BRELAN_DYN_LINEAR_SYMBOLIC : BRELAN_DYN_LINEAR_ODE;
    }
    bool guessed_accurate = true;
    const std::set<int> guessed = guess(flow, false, &guessed_accurate);
    EXPECT_EQ(guessed, std::set<int>{kind}) << print(flow);
    EXPECT_EQ(guessed_accurate, accurate) << print(flow);
    // A round agrees only if both the kind and the flag match; the expectations above don't stop
    // the loop, so later rounds still run after a mismatch.
    if (guessed == std::set<int>{kind} && guessed_accurate == accurate) ++agreements;
  }
  EXPECT_EQ(agreements, rounds);
}

TEST_F(BrelanDynUtilsTest, ConstantsSplitOffOneVariableFactor) {
  Pair_ptr split = brelan_dyn_utils_split_constants(mgr, st, op(PLUS, op(TIMES, num(3), x), op(TIMES, num(2), x)),
                                                    brelan_dyn_utils_term_is_cont_var);
  // The result is null when no single factor exists, so the test must stop here before reading the
  // pair.
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(Pair_get_first(split), x);
  EXPECT_EQ(eval(static_cast<node_ptr>(Pair_get_second(split)), {}), 5);
  Pair_destroy(split);
  // A difference negates its right operand; a factor in a denominator
  // is still the factor.
  split = brelan_dyn_utils_split_constants(mgr, st, op(MINUS, op(TIMES, num(3), x), op(DIVIDE, x, num(4))),
                                           brelan_dyn_utils_term_is_cont_var);
  ASSERT_NE(split, nullptr);
  // 3 x - x / 4 has the coefficient 3 - 1/4 = 11/4.
  EXPECT_EQ(eval(static_cast<node_ptr>(Pair_get_second(split)), {}), mpq_class(11, 4));
  Pair_destroy(split);
  // Two different variables leave no common factor, and a plain number has none at all; both give
  // null instead of a pair.
  EXPECT_EQ(brelan_dyn_utils_split_constants(mgr, st, op(PLUS, op(TIMES, num(3), x), op(TIMES, num(2), y)),
                                             brelan_dyn_utils_term_is_cont_var),
            nullptr);
  EXPECT_EQ(brelan_dyn_utils_split_constants(mgr, st, num(4), brelan_dyn_utils_term_is_cont_var), nullptr);
}

TEST_F(BrelanDynUtilsTest, NormalFormsKeepTheValueOverACommonDenominator) {
  // x / 2 = y becomes (x - 2 y) = 0 up to the shape of the products.
  node_ptr normal = brelan_dyn_utils_normalize_pred(mgr, st, op(EQUAL, op(DIVIDE, x, num(2)), y));
  ASSERT_EQ(node_get_type(normal), EQUAL);
  std::mt19937 rng(7);
  for (int i = 0; i < 20; ++i) {
    const Values at{{"x", random_rational(rng)}, {"y", random_rational(rng)}};
    // The value must be x - 2 y itself and not just a multiple of it: at x = 3 and y = 1/2 the
    // left side is 3 - 1 = 2. The right side must be 0.
    EXPECT_EQ(eval(car(normal), at), at.at("x") - 2 * at.at("y"));
    EXPECT_EQ(eval(cdr(normal), at), 0);
  }
}

TEST_F(BrelanDynUtilsTest, OdesAndSolutionsIsolateTheirOneTerm) {
  // 2 der(x) - y = 4 gives der(x) = y/2 + 4/2.
  Pair_ptr ode = brelan_dyn_utils_build_ode(mgr, st, op(EQUAL, op(MINUS, op(TIMES, num(2), der(x)), y), num(4)));
  ASSERT_NE(ode, nullptr);
  // This compares node pointers, so it relies on der(x) giving the same node whenever it is built.
  EXPECT_EQ(Pair_get_first(ode), der(x));
  node_ptr rhs = static_cast<node_ptr>(Pair_get_second(ode));
  // At y = 3 the right-hand side is (3 + 4) / 2 = 7/2.
  EXPECT_EQ(eval(rhs, {{"y", 3}}), mpq_class(7, 2)) << print(rhs);
  Pair_destroy(ode);
  // An equation needs exactly one derivative to isolate: two of them, or none as in x = y, give
  // null.
  EXPECT_EQ(brelan_dyn_utils_build_ode(mgr, st, op(EQUAL, op(PLUS, der(x), der(y)), num(1))), nullptr);
  EXPECT_EQ(brelan_dyn_utils_build_ode(mgr, st, op(EQUAL, x, y)), nullptr);

  // Random linear equations a der(x) + b y + c = d y + e: the right-hand
  // side is ((d - b) y + e - c) / a.
  std::mt19937 rng(11);
  for (int i = 0; i < 40; ++i) {
    mpq_class a = random_rational(rng);
    // The expected value divides by a, and a random rational can be 0.
    if (a == 0) a = 1;
    const mpq_class b = random_rational(rng), c = random_rational(rng), d = random_rational(rng),
                    e = random_rational(rng);
    // y stands on both sides, so the builder has to bring its terms together. With a = 2, b = 1, c
    // = 0, d = 3 and e = 4, the value at y = 1 is ((3 - 1) * 1 + 4 - 0) / 2 = 3.
    node_ptr left = op(PLUS, op(PLUS, op(TIMES, rational(a), der(x)), op(TIMES, rational(b), y)), rational(c));
    node_ptr right = op(PLUS, op(TIMES, rational(d), y), rational(e));
    Pair_ptr built = brelan_dyn_utils_build_ode(mgr, st, op(EQUAL, left, right));
    ASSERT_NE(built, nullptr) << print(left) << " = " << print(right);
    EXPECT_EQ(Pair_get_first(built), der(x));
    const mpq_class at = random_rational(rng);
    EXPECT_EQ(eval(static_cast<node_ptr>(Pair_get_second(built)), {{"y", at}}), ((d - b) * at + e - c) / a)
        << print(static_cast<node_ptr>(Pair_get_second(built)));
    Pair_destroy(built);
  }

  // next(x) - 3 x = t gives next(x) = 3 x + t.
  Pair_ptr sol = brelan_dyn_utils_build_sol(mgr, st, op(EQUAL, op(MINUS, op(NEXT, x), op(TIMES, num(3), x)), t));
  ASSERT_NE(sol, nullptr);
  // x occurs both as next(x) and as its current value; only next(x) may be isolated, and 3 x moves
  // to the right. At x = 2 and t = 5 that gives 3 * 2 + 5 = 11.
  EXPECT_EQ(Pair_get_first(sol), op(NEXT, x));
  EXPECT_EQ(eval(static_cast<node_ptr>(Pair_get_second(sol)), {{"x", 2}, {"t", 5}}), 11);
  Pair_destroy(sol);
}

TEST_F(BrelanDynUtilsTest, TermTests) {
  EXPECT_TRUE(brelan_dyn_utils_term_is_der(mgr, st, op(TIMES, num(2), der(x))));
  EXPECT_TRUE(brelan_dyn_utils_term_is_der(mgr, st, op(DIVIDE, der(x), num(2))));
  // A constant factor or divisor keeps the term a derivative, but a derivative in the denominator
  // or one multiplied by a variable does not qualify.
  EXPECT_FALSE(brelan_dyn_utils_term_is_der(mgr, st, op(DIVIDE, num(2), der(x))));
  EXPECT_FALSE(brelan_dyn_utils_term_is_der(mgr, st, op(TIMES, x, der(x))));
  // r is real but not continuous, so its derivative is not accepted.
  EXPECT_FALSE(brelan_dyn_utils_term_is_der(mgr, st, der(r)));
  // The general test accepts next(y) as well as y, while the one for next values further down
  // refuses plain y.
  EXPECT_TRUE(brelan_dyn_utils_term_is_cont_var(mgr, st, op(TIMES, num(2), op(NEXT, y))));
  EXPECT_FALSE(brelan_dyn_utils_term_is_cont_var(mgr, st, op(TIMES, r, k)));
  EXPECT_TRUE(brelan_dyn_utils_term_is_cont_var_next(mgr, st, op(TIMES, num(2), op(NEXT, y))));
  EXPECT_FALSE(brelan_dyn_utils_term_is_cont_var_next(mgr, st, op(TIMES, num(2), y)));
}

}  // namespace
