// Linearity, flow variables, the derivative search and the variable-type
// tests of hybrid expressions, the linearity and derivative answers also
// against a degree-based definition on generated expressions.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "checker/core/compile/compile.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/compile/compile_fixture.h"

namespace {

// The fixture declares four variables whose types matter to the tests: x and y are real, c is
// continuous and so can stand under a derivative, and i is an integer. Hand-written cases come
// first, then generated expressions whose expected answers are worked out while they are built.
class BrelanCompileUtilsTest : public BrelanCompileTest {
 protected:
  void SetUp() override {
    BrelanCompileTest::SetUp();
    x = var("x", real());
    y = var("y", real());
    c = var("c", continuous());
    i = var("i", integer());
  }
  bool linear(node_ptr e) { return brelan_compile_utils_is_linear_comb(env, st, e); }
  // The search may raise an error of the model, so it runs guarded, and an error fails the test
  // even where the expected answer is false. The context is the module instance in which bare
  // names are resolved, Nil being main.
  bool has_der(node_ptr e, node_ptr ctx = Nil) {
    bool result = false;
    EXPECT_TRUE(guarded([&] { result = brelan_compile_utils_has_der_operator(st, e, ctx); }));
    return result;
  }
  node_ptr x = nullptr;
  node_ptr y = nullptr;
  node_ptr c = nullptr;
  node_ptr i = nullptr;
};

TEST_F(BrelanCompileUtilsTest, LinearCombinations) {
  node_ptr three = num(3);
  // Both branches are linear, x below 3 and y otherwise, yet the choice between them makes the
  // whole expression non-linear.
  node_ptr case_expr = op(CASE, op(COLON, op(LT, x, three), x), op(COLON, op(TRUE, Nil), y));
  struct Case {
    node_ptr e;
    bool linear;
  };
  // A product is linear when one factor is constant on either side: 3 * x and x * 3 are, x * y is
  // not. A constant may itself be a sum, as in (1 + 2) * floor(der(c)). A quotient needs a
  // constant divisor, so c / 2 passes and 3 / x does not.
  const Case cases[] = {
      {op(TIMES, three, x), true},
      {op(TIMES, x, three), true},
      {op(TIMES, x, y), false},
      {op(MATH_SIN, x), false},
      {op(PLUS, op(UMINUS, x), op(MINUS, y, op(DIVIDE, c, num(2)))), true},
      {op(DIVIDE, three, x), false},
      {op(TIMES, op(PLUS, num(1), num(2)), op(FLOOR, der(c))), true},
      {op(NEXT, x), true},
      {op(NUMBER_FRAC, Nil), true},
      {case_expr, false},
      {op(PLUS, x, case_expr), false},
      {op(IFTHENELSE, op(COLON, op(LT, x, three), x), y), false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(linear(k.e), k.linear) << node_get_type(k.e);
  }
  // A non-linear expression is an ordinary answer and must not be reported as an error.
  EXPECT_EQ(errors(), "");

  EXPECT_TRUE(brelan_compile_utils_is_pred_linear(env, st, op(TRUE, Nil)));
  // A relation is linear when both its sides are: 3 * x <= y passes, while x * x <= y fails on its
  // left side alone.
  EXPECT_TRUE(brelan_compile_utils_is_pred_linear(env, st, op(LE, op(TIMES, three, x), y)));
  EXPECT_FALSE(brelan_compile_utils_is_pred_linear(env, st, op(LE, op(TIMES, x, x), y)));
  EXPECT_FALSE(brelan_compile_utils_is_pred_linear(env, st, op(EQUAL, der(c), case_expr)));
}

TEST_F(BrelanCompileUtilsTest, FlowVariablesOfBothSides) {
  node_ptr d = der(c);
  // The relation is der(c) = 2 * x + -(y / 3). The first set gets the whole node der(c), the
  // second x and y; c occurs only under the derivative and is not counted as a variable.
  node_ptr relation = op(EQUAL, d, op(PLUS, op(TIMES, num(2), x), op(UMINUS, op(DIVIDE, y, num(3)))));
  Pair_ptr p = brelan_compile_utils_get_flow_var(env, st, relation);
  auto ders = static_cast<Set_t>(Pair_get_first(p));
  auto vars = static_cast<Set_t>(Pair_get_second(p));
  EXPECT_EQ(Set_GiveCardinality(ders), 1);
  EXPECT_TRUE(Set_IsMember(ders, d));
  EXPECT_EQ(Set_GiveCardinality(vars), 2);
  EXPECT_TRUE(Set_IsMember(vars, x));
  EXPECT_TRUE(Set_IsMember(vars, y));
  // The caller owns both sets as well as the pair, and releases each of them itself.
  Set_ReleaseSet(ders);
  Set_ReleaseSet(vars);
  Pair_destroy(p);
}

TEST_F(BrelanCompileUtilsTest, DerivativesThroughDefinesAndParameters) {
  SymbLayer_declare_define(layer, name("dd"), Nil, der(atom("c")));
  SymbLayer_declare_define(layer, name("dn"), Nil, op(PLUS, atom("x"), num(1)));
  SymbLayer_declare_define(layer, name("m.dl"), name("m"), der(atom("c")));
  // The body names dl without its module, so the search has to carry the context m along: dm leads
  // to 2 * dl, then to m.dl, then to der(c).
  SymbLayer_declare_define(layer, name("m.dm"), name("m"), op(TIMES, num(2), atom("dl")));
  SymbLayer_declare_parameter(layer, name("m.formal"), Nil, op(PLUS, atom("dd"), num(1)));
  // The actual parameter is written in main: its dd is main's.
  EXPECT_TRUE(has_der(atom("dd")));
  EXPECT_FALSE(has_der(atom("dn")));
  EXPECT_FALSE(has_der(num(4)));
  EXPECT_FALSE(has_der(atom("c")));
  EXPECT_TRUE(has_der(op(PLUS, num(1), atom("dm")), name("m")));
  EXPECT_TRUE(has_der(atom("formal"), name("m")));
  // The CONTEXT node brings m with it, so the search starts from Nil and still finds m.dm.
  EXPECT_TRUE(has_der(op(CONTEXT, name("m"), atom("dm"))));
}

TEST_F(BrelanCompileUtilsTest, RedeclaredDefineIsNotAnsweredFromTheMemo) {
  SymbLayer_declare_define(layer, name("d"), Nil, der(atom("c")));
  EXPECT_TRUE(has_der(atom("d")));
  // Both the name and a sum around it are asked before the define changes, so that an answer
  // remembered for either would show up as a stale true below.
  EXPECT_TRUE(has_der(op(PLUS, atom("d"), num(1))));
  SymbLayer_remove_define(layer, name("d"));
  SymbLayer_declare_define(layer, name("d"), Nil, atom("x"));
  EXPECT_FALSE(has_der(atom("d")));
  EXPECT_FALSE(has_der(op(PLUS, atom("d"), num(1))));
}

TEST_F(BrelanCompileUtilsTest, ArrayDefineIsAnErrorOfTheModel) {
  SymbLayer_declare_array_define(layer, name("ad"), Nil, op(ARRAY_DEF, NodeMgr_cons(nodes, num(1), Nil)));
  // guarded gives false when the call raised an error, which is what is expected here; the message
  // is then read from errors().
  EXPECT_FALSE(guarded([&] { brelan_compile_utils_has_der_operator(st, atom("ad"), Nil); }));
  const std::string text = errors();
  EXPECT_NE(text.find("Array defines are not supported in hybrid models: ad"), std::string::npos) << text;
}

TEST_F(BrelanCompileUtilsTest, VariableTypes) {
  node_ptr e = op(PLUS, atom("x"), der(atom("c")));
  EXPECT_TRUE(brelan_compile_utils_has_var_of_type(env, st, e, Nil, SymbType_is_continuous));
  EXPECT_FALSE(brelan_compile_utils_has_var_of_type(env, st, e, Nil, SymbType_is_integer));
  // The real x is enough to make this false, although c is continuous.
  EXPECT_FALSE(brelan_compile_utils_all_vars_of_type(env, st, e, Nil, SymbType_is_continuous));
  EXPECT_TRUE(brelan_compile_utils_all_vars_of_type(env, st, der(atom("c")), Nil, SymbType_is_continuous));
  // A number has no variables, so the condition holds for all of them trivially.
  EXPECT_TRUE(brelan_compile_utils_all_vars_of_type(env, st, num(1), Nil, SymbType_is_integer));
}

TEST_F(BrelanCompileUtilsTest, ModelOfTheEnvironment) {
  EXPECT_EQ(BrelanGetModel(env), nullptr);
  int model = 0;
  MarvoEnv_set_value(env, ENV_BRELAN_MODEL, &model);
  EXPECT_EQ(BrelanGetModel(env), &model);
  // The environment holds the address of a local variable, so it has to be taken out before the
  // test returns.
  MarvoEnv_remove_value(env, ENV_BRELAN_MODEL);
}

// ---- Generated expressions against a definition by degree --------------------------

// The degree of a generated expression in its variables: numbers 0,
// variables and derivatives 1, sums the greater, products the sum, a
// quotient that of its dividend when the divisor is constant; a sine of
// a variable term, a case expression or any other quotient counts as
// beyond every polynomial (kNonPolynomial). Linear means degree at most 1.
constexpr int kNonPolynomial = 1000;

// An expression together with the answers expected for it, derived from its parts without calling
// the code under test.
struct Generated {
  node_ptr e;
  int degree;
  bool has_der;
};

// The leaves a generator draws from.
struct Leaves {
  node_ptr vars[4];
  node_ptr der;
  // The generator trusts these two: the first must contain a derivative, the second none, and both
  // must be linear.
  node_ptr der_define;
  node_ptr plain_define;
};

class ExpressionGenerator {
 public:
  ExpressionGenerator(NodeMgr_ptr nodes, unsigned seed, const Leaves& leaves)
      : nodes_(nodes), rng_(seed), leaves_(leaves) {}

  // At depth 0 only the four leaf cases can be picked, which ends the recursion. At greater depths
  // leaves stay possible, so depth is an upper bound and not the exact height.
  Generated make(int depth) {
    const int pick = static_cast<int>(depth == 0 ? rng_() % 4 : rng_() % 9);
    switch (pick) {
      case 0:
        return {NodeMgr_find_node(nodes_, NUMBER, NODE_FROM_INT(static_cast<int>(rng_() % 5)), Nil), 0, false};
      case 1:
        return {leaves_.vars[rng_() % 4], 1, false};
      case 2:
        return {leaves_.der, 1, true};
      case 3:
        return rng_() % 2 == 0 ? Generated{leaves_.der_define, 1, true} : Generated{leaves_.plain_define, 1, false};
      case 4: {
        // The operands are drawn in separate statements, which fixes their order. As arguments of
        // one call they could be drawn in either order, and the same seed could give different
        // expressions.
        Generated a = make(depth - 1);
        Generated b = make(depth - 1);
        // The degree follows the form and not the value: x - x still counts as 1.
        return {op(rng_() % 2 == 0 ? PLUS : MINUS, a.e, b.e), std::max(a.degree, b.degree), a.has_der || b.has_der};
      }
      case 5: {
        Generated a = make(depth - 1);
        Generated b = make(depth - 1);
        // The cap keeps a product at kNonPolynomial: 1 + 1000 gives 1000. A literal 0 times a sine
        // also counts as 1000, since nothing cancels.
        return {op(TIMES, a.e, b.e), std::min(a.degree + b.degree, kNonPolynomial), a.has_der || b.has_der};
      }
      case 6: {
        Generated a = make(depth - 1);
        Generated b = make(depth - 1);
        return {op(DIVIDE, a.e, b.e), b.degree == 0 ? a.degree : kNonPolynomial, a.has_der || b.has_der};
      }
      case 7: {
        Generated a = make(depth - 1);
        // A constant gets a minus sign instead of a sine, so every sine generated has a variable
        // term below it.
        if (a.degree == 0) return {op(UMINUS, a.e), 0, a.has_der};
        return {op(MATH_SIN, a.e), kNonPolynomial, a.has_der};
      }
      default: {
        Generated a = make(depth - 1);
        Generated b = make(depth - 1);
        node_ptr zero = NodeMgr_find_node(nodes_, NUMBER, NODE_FROM_INT(0), Nil);
        // The condition, x < 0 with the leaves given below, holds no derivative, so only the two
        // branches decide has_der.
        node_ptr e = op(CASE, op(COLON, op(LT, leaves_.vars[0], zero), a.e), op(COLON, op(TRUE, Nil), b.e));
        return {e, kNonPolynomial, a.has_der || b.has_der};
      }
    }
  }

 private:
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes_, kind, l, r); }

  NodeMgr_ptr nodes_;
  std::mt19937 rng_;
  // Held by value, because the caller passes a temporary.
  Leaves leaves_;
};

TEST_F(BrelanCompileUtilsTest, GeneratedExpressionsAgreeWithTheDegree) {
  // dd and dn are defines: linear terms, the first with a derivative. Their
  // flattened bodies are what the compiler hands over, so linearity sees
  // them expanded.
  SymbLayer_declare_define(layer, name("dd"), Nil, der(atom("c")));
  SymbLayer_declare_define(layer, name("dn"), Nil, op(PLUS, atom("x"), num(1)));
  // The fixed seed gives the same expressions in each run, so the case number in a failure message
  // is enough to find one again.
  ExpressionGenerator gen(nodes, 20261228, Leaves{{x, y, c, i}, der(c), name("dd"), name("dn")});
  int agree = 0;
  int total = 0;
  int linear_count = 0;
  for (int n = 0; n < 400; ++n) {
    // The depths go 1, 2, 3, 4 and round again, 100 expressions for each.
    Generated g = gen.make(1 + n % 4);
    const bool expected_linear = g.degree <= 1;
    const bool got_linear = linear(g.e);
    const bool got_der = has_der(g.e);
    ++total;
    if (got_linear == expected_linear && got_der == g.has_der) ++agree;
    if (expected_linear) ++linear_count;
    EXPECT_EQ(got_linear, expected_linear) << "case " << n;
    EXPECT_EQ(got_der, g.has_der) << "case " << n;
  }
  // Both answers occur often enough to mean something.
  EXPECT_GT(linear_count, total / 10);
  // With 400 expressions the linear ones must number from 41 to 359, so that a function giving one
  // constant answer could not pass.
  EXPECT_LT(linear_count, total - total / 10);
  std::printf("linearity and derivative answers: %d of %d agree\n", agree, total);
  RecordProperty("agreement", std::to_string(agree) + "/" + std::to_string(total));
}

}  // namespace
