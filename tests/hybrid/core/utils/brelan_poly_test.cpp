// Polynomials of the hybrid layer: the normal form and its operations
// against exact evaluation at random rational points, the errors, and the
// invariant encodings against z3 and cvc5 on the quantified statement they
// stand for.
#include "hybrid/core/utils/brelan_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "checker/core/whole_env_fixture.h"
#include "teld_test_exact.h"
#include "smt/solver_process.h"

namespace {

using exact_test::eval;
using Values = std::map<std::string, mpq_class>;

class BrelanPolyTest : public WholeEnvTest {
 protected:
  node_ptr frac(const char* text) {
    return NodeMgr_find_node(nodes, NUMBER_FRAC, (node_ptr)UStringMgr_find_string(strings, text), Nil);
  }
  node_ptr real(const char* text) {
    return NodeMgr_find_node(nodes, NUMBER_REAL, (node_ptr)UStringMgr_find_string(strings, text), Nil);
  }
  // The degrees of the monomials of a normal form, left first.
  void degrees(node_ptr p, std::vector<int>* out) {
    if (p == Nil) return;
    if (node_get_type(p) == PLUS || node_get_type(p) == MINUS) {
      degrees(car(p), out);
      degrees(cdr(p), out);
    } else if (node_get_type(p) == BRELAN_COEF_TIMES) {
      out->push_back(node_get_int(cdr(cdr(p))));
    }
  }
  std::vector<int> sorted_degrees(node_ptr p) {
    std::vector<int> d;
    degrees(p, &d);
    std::sort(d.begin(), d.end());
    return d;
  }
  // Runs body in a protected region; the error text when a report ended it.
  template <typename Body>
  std::string report_of(Body body) {
    errors();
    const bool ok = ErrorMgr_protect(errmgr, body);
    const std::string text = errors();
    return ok ? "<no report>" : text;
  }

  // A random arithmetic term over x and a, with small integers and
  // fractions, of at most the given depth.
  node_ptr random_term(std::mt19937& rng, int depth) {
    std::uniform_int_distribution<int> pick(0, depth > 0 ? 8 : 3);
    switch (pick(rng)) {
      case 0:
        return atom("x");
      case 1:
        return atom("a");
      case 2:
        return num(std::uniform_int_distribution<int>(-5, 5)(rng));
      case 3: {
        const std::string text = "f'" + std::to_string(std::uniform_int_distribution<int>(0, 7)(rng)) + "/" +
                                 std::to_string(std::uniform_int_distribution<int>(1, 5)(rng));
        return frac(text.c_str());
      }
      case 4:
      case 5:
        return op(PLUS, random_term(rng, depth - 1), random_term(rng, depth - 1));
      case 6:
        return op(MINUS, random_term(rng, depth - 1), random_term(rng, depth - 1));
      case 7:
        return op(TIMES, random_term(rng, depth - 1), random_term(rng, depth - 1));
      default:
        return op(UMINUS, random_term(rng, depth - 1));
    }
  }
  // (value, d/dx) of a term of random_term's kinds.
  std::pair<mpq_class, mpq_class> derivative(node_ptr e, const Values& at) {
    switch (node_get_type(e)) {
      case ATOM:
        return {at.at(exact_test::atom_name(e)), exact_test::atom_name(e) == "x" ? 1 : 0};
      case PLUS:
      case MINUS: {
        auto l = derivative(car(e), at), r = derivative(cdr(e), at);
        const int sign = node_get_type(e) == PLUS ? 1 : -1;
        return {l.first + sign * r.first, l.second + sign * r.second};
      }
      case TIMES: {
        auto l = derivative(car(e), at), r = derivative(cdr(e), at);
        return {l.first * r.first, l.first * r.second + l.second * r.first};
      }
      case UMINUS: {
        auto v = derivative(car(e), at);
        return {-v.first, -v.second};
      }
      default:
        return {eval(e, at), 0};
    }
  }
  static mpq_class random_rational(std::mt19937& rng) {
    mpq_class q(std::uniform_int_distribution<int>(-40, 40)(rng), std::uniform_int_distribution<int>(1, 9)(rng));
    q.canonicalize();
    return q;
  }
};

TEST_F(BrelanPolyTest, NormalFormsOfTheWorkedExamples) {
  node_ptr x = atom("x");
  // x * x * x + 2 * x + (a * a) * (x * b)
  node_ptr e = op(PLUS, op(PLUS, op(TIMES, op(TIMES, x, x), x), op(TIMES, num(2), x)),
                  op(TIMES, op(TIMES, atom("a"), atom("a")), op(TIMES, x, atom("b"))));
  node_ptr p = brelan_poly_normalize(env, e, x);
  EXPECT_EQ(sorted_degrees(p), (std::vector<int>{1, 1, 3}));
  EXPECT_EQ(sorted_degrees(brelan_poly_derive(env, p)), (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(brelan_poly_get_max_degree(env, p), 3);
  EXPECT_EQ(brelan_poly_get_var(env, p), x);

  node_ptr t = atom("t");
  node_ptr five = brelan_poly_normalize(env, num(5), t);
  EXPECT_EQ(five, op(BRELAN_COEF_TIMES, num(5), op(BRELAN_POWER, t, num(0))));
  EXPECT_EQ(brelan_poly_derive(env, five), num(0));
  node_ptr c = brelan_poly_normalize(env, atom("c"), t);
  // (5 / 1) * t^1 + c, the divisor a real number.
  EXPECT_EQ(brelan_poly_integrate(env, five, c),
            op(PLUS, op(BRELAN_COEF_TIMES, op(DIVIDE, num(5), real("1")), op(BRELAN_POWER, t, num(1))), c));
  EXPECT_EQ(brelan_poly_integrate(env, num(0), c), c);

  // A zero in any written form is the polynomial 0, in a sum and in a
  // product too: the solving of ODEs starts every rate from the fraction 0.
  for (node_ptr zero : {frac("f'0/1"), frac("f'00/7"), real("0.0")}) {
    EXPECT_EQ(brelan_poly_normalize(env, zero, t), num(0)) << node_get_type(zero);
    EXPECT_EQ(brelan_poly_normalize(env, op(TIMES, zero, t), t), num(0)) << node_get_type(zero);
    EXPECT_EQ(brelan_poly_normalize(env, op(PLUS, zero, t), t),
              op(BRELAN_COEF_TIMES, num(1), op(BRELAN_POWER, t, num(1))));
  }
  EXPECT_NE(brelan_poly_normalize(env, frac("f'10/1"), t), num(0));

  EXPECT_EQ(brelan_poly_get_order(env, num(0)), num(0));
  EXPECT_EQ(brelan_poly_get_var(env, num(0)), Nil);
  EXPECT_NE(report_of([&] { brelan_poly_get_max_degree(env, num(0)); }), "<no report>");
}

TEST_F(BrelanPolyTest, OperationsAgreeWithExactEvaluation) {
  std::mt19937 rng(20261228);
  node_ptr x = atom("x");
  for (int round = 0; round < 120; ++round) {
    node_ptr e = random_term(rng, 4);
    node_ptr f = random_term(rng, 3);
    node_ptr p = brelan_poly_normalize(env, e, x);
    node_ptr q = brelan_poly_normalize(env, f, x);
    node_ptr product = brelan_poly_product(env, p, q);
    node_ptr negated = brelan_poly_negate(env, p);
    node_ptr derived = brelan_poly_derive(env, p);
    node_ptr c = brelan_poly_normalize(env, atom("a"), x);
    node_ptr integral = brelan_poly_integrate(env, p, c);
    node_ptr back = brelan_poly_derive(env, integral);
    for (int point = 0; point < 3; ++point) {
      const Values at{{"x", random_rational(rng)}, {"a", random_rational(rng)}};
      const mpq_class value = eval(e, at);
      ASSERT_EQ(eval(p, at), value) << "round " << round;
      ASSERT_EQ(eval(brelan_poly_to_expr(env, p), at), value);
      ASSERT_EQ(eval(product, at), value * eval(f, at));
      ASSERT_EQ(eval(negated, at), -value);
      ASSERT_EQ(eval(back, at), value) << "derive after integrate, round " << round;
      // p(v) for another value v, through the evaluation operation.
      const mpq_class v = random_rational(rng);
      Values moved = at;
      moved["x"] = v;
      ASSERT_EQ(eval(brelan_poly_evaluate(env, p, atom("v")), {{"v", v}, {"a", at.at("a")}}), eval(e, moved));
      // The derivative against forward-mode differentiation of the term.
      ASSERT_EQ(eval(derived, at), derivative(e, at).second) << "round " << round;
    }
    // The integral starts at the constant of integration.
    ASSERT_EQ(eval(brelan_poly_evaluate(env, integral, num(0)), {{"a", 3}}), 3);
  }
}

TEST_F(BrelanPolyTest, NegationsAndConstantQuotientsOfTheVariableAreNotConstants) {
  node_ptr x = atom("x");
  // -x and x / 2 hold the variable: as coefficients they would be constant.
  EXPECT_EQ(sorted_degrees(brelan_poly_normalize(env, op(UMINUS, x), x)), (std::vector<int>{1}));
  node_ptr half = brelan_poly_normalize(env, op(DIVIDE, op(TIMES, x, x), num(2)), x);
  EXPECT_EQ(sorted_degrees(half), (std::vector<int>{2}));
  EXPECT_EQ(eval(brelan_poly_derive(env, half), {{"x", 3}}), 3);
  // A constant quotient stays a coefficient.
  EXPECT_EQ(sorted_degrees(brelan_poly_normalize(env, op(DIVIDE, atom("a"), num(2)), x)), (std::vector<int>{0}));
}

TEST_F(BrelanPolyTest, TermsOutsideTheNormalFormAreErrorsNamingTheTerm) {
  node_ptr x = atom("x");
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* names;
  };
  const std::vector<Case> cases = {
      {"derive of a product", [&] { brelan_poly_derive(env, op(TIMES, x, x)); }, "x * x"},
      {"integrate of a bare number", [&] { brelan_poly_integrate(env, num(3), num(0)); }, "3"},
      {"bare zero inside a sum",
       [&] { brelan_poly_integrate(env, op(PLUS, num(0), brelan_poly_normalize(env, x, x)), num(0)); }, "0"},
      {"quotient by the variable", [&] { brelan_poly_normalize(env, op(DIVIDE, num(1), x), x); }, "1 / x"},
      {"next of the variable", [&] { brelan_poly_normalize(env, op(NEXT, x), x); }, "next(x)"},
      {"order of an atom", [&] { brelan_poly_get_order(env, x); }, "x"},
  };
  for (const Case& c : cases) {
    const std::string report = report_of(c.run);
    EXPECT_NE(report.find("Expression is not a normalized polynomial!"), std::string::npos) << c.what << ": " << report;
    EXPECT_NE(report.find(c.names), std::string::npos) << c.what << ": " << report;
  }
}

TEST_F(BrelanPolyTest, EncodingsOfLinearAndQuadraticPolynomials) {
  node_ptr t = atom("t");
  node_ptr linear = brelan_poly_normalize(env, op(PLUS, op(TIMES, num(3), t), num(1)), t);
  node_ptr enc = brelan_poly_invariant_encoding(env, linear, GE, false);
  // Only the two ends: (p0 >= 0) & (p >= 0).
  ASSERT_EQ(node_get_type(enc), AND);
  EXPECT_EQ(node_get_type(car(enc)), GE);
  EXPECT_EQ(node_get_type(cdr(enc)), GE);
  EXPECT_EQ(brelan_poly_invariant_linear_encoding(env, linear, GE, false), enc);

  node_ptr square = brelan_poly_normalize(env, op(MINUS, op(TIMES, t, t), t), t);
  node_ptr enc2 = brelan_poly_invariant_encoding(env, square, LE, false);
  // The ends, and one clause over the (linear) derivative's sign.
  ASSERT_EQ(node_get_type(enc2), AND);
  ASSERT_EQ(node_get_type(cdr(enc2)), OR);
  node_ptr derivative_ends = car(cdr(enc2));
  ASSERT_EQ(node_get_type(derivative_ends), AND);
  EXPECT_EQ(node_get_type(car(derivative_ends)), GE);
  EXPECT_EQ(node_get_type(cdr(derivative_ends)), GE);
  // The formula converts to plain comparisons of expressions.
  node_ptr plain = brelan_poly_be_to_expr(env, enc2);
  EXPECT_NO_THROW(exact_test::smt(plain));
}

TEST_F(BrelanPolyTest, SelfTestPrintsBothChains) {
  errors();
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { brelan_poly_unit_test(env); }));
  const std::string text = errors();
  EXPECT_NE(text.find("TEST 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TEST 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("^3"), std::string::npos) << text;
}

// The encodings against the statement they stand for, "p(s) op 0 for every
// s in [0, t]", decided by z3 and cvc5: every encoding implies it; for a
// polynomial of degree at most one the two are equivalent; and a polynomial
// with non-negative coefficients keeps p >= 0 encoded at every t >= 0.
TEST_F(BrelanPolyTest, EncodingsAgreeWithTheQuantifiedStatementOnZ3AndCvc5) {
  std::mt19937 rng(7121);
  node_ptr t = atom("t");
  const int ops[] = {EQUAL, NOTEQUAL, LT, GT, LE, GE};
  const char* op_text[] = {"=", "distinct", "<", ">", "<=", ">="};
  int agreements = 0, total = 0;
  // The last round is s^3/3 - s^2 + s/100: at t = 3 both ends and every
  // derivative's end are non-negative and p'(0) > 0, yet p dips below zero
  // near s = 2; a sign taken once from the first derivative misses it.
  const std::vector<mpq_class> dips = {0, mpq_class(1, 100), -1, mpq_class(1, 3)};
  const int rounds = 17;
  for (int round = 0; round < rounds; ++round) {
    const bool fixed = round == rounds - 1;
    const int degree = fixed ? 3 : round % 4;
    const bool positive = !fixed && round % 3 == 0;
    node_ptr e = num(0);
    for (int k = 0; k <= degree; ++k) {
      mpq_class c = fixed ? dips[k] : random_rational(rng);
      if (positive) c = abs(c);
      if (k == degree && c == 0) c = 1;
      node_ptr coef = NodeMgr_find_node(
          nodes, NUMBER_FRAC,
          (node_ptr)UStringMgr_find_string(
              strings, ("f'" + mpz_class(abs(c.get_num())).get_str() + "/" + c.get_den().get_str()).c_str()),
          Nil);
      if (c < 0) coef = op(UMINUS, coef);
      if (c == 0) coef = num(0);
      node_ptr term = coef;
      for (int j = 0; j < k; ++j) term = op(TIMES, term, t);
      e = op(PLUS, e, term);
    }
    node_ptr p = brelan_poly_normalize(env, e, t);
    const std::string p_at_s = exact_test::smt(brelan_poly_evaluate(env, p, atom("s")));
    std::string script = "(set-logic ALL)\n(declare-const t Real)\n(declare-const s Real)\n(assert (>= t 0))\n";
    int queries = 0;
    for (int i = 0; i < 6; ++i) {
      for (int kind = 0; kind < 3; ++kind) {
        node_ptr enc = kind == 0   ? brelan_poly_invariant_encoding(env, p, ops[i], false)
                       : kind == 1 ? brelan_poly_invariant_encoding(env, p, ops[i], true)
                                   : brelan_poly_invariant_linear_encoding(env, p, ops[i], true);
        const std::string formula = exact_test::smt(brelan_poly_be_to_expr(env, enc));
        const std::string holds = "(" + std::string(op_text[i]) + " " + p_at_s + " 0)";
        // Soundness: the encoding and a violation inside the elapse.
        script += "(push)\n(assert " + formula + ")\n(assert (<= 0 s))\n(assert (<= s t))\n(assert (not " + holds +
                  "))\n(check-sat)\n(pop)\n";
        ++queries;
        if (degree <= 1) {
          script += "(push)\n(assert (not " + formula + "))\n(assert (forall ((s Real)) (=> (and (<= 0 s) (<= s t)) " +
                    holds + ")))\n(check-sat)\n(pop)\n";
          ++queries;
        }
        if (positive && ops[i] == GE) {
          script += "(push)\n(assert (not " + formula + "))\n(check-sat)\n(pop)\n";
          ++queries;
        }
      }
    }
    const std::vector<std::string> z3 = smt_test::split_lines(smt_test::run_solver_text("z3", script));
    ASSERT_EQ(static_cast<int>(z3.size()), queries) << script;
    for (int q = 0; q < queries; ++q) ASSERT_EQ(z3[q], "unsat") << "query " << q << " of\n" << script;
    const std::vector<std::string> cvc5 =
        smt_test::split_lines(smt_test::run_solver_text("cvc5 --lang smt2 --incremental", script));
    for (std::size_t q = 0; q < cvc5.size(); ++q) {
      ASSERT_NE(cvc5[q], "sat") << "query " << q << " of\n" << script;
      if (cvc5[q] == "unsat") ++agreements;
    }
    total += queries;
  }
  // cvc5 leaves some non-linear queries unknown; z3 decides every one.
  EXPECT_GT(agreements, total / 2);
  RecordProperty("z3_agreements", total);
  RecordProperty("cvc5_agreements", agreements);
}

}  // namespace
