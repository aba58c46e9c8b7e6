// Dynamical systems: the classification, the matrix form, closed-form
// solutions of generated nilpotent systems checked against their ODEs by
// exact evaluation at random rational points, cycles, rates and the
// duplicate-ODE error.
#include "hybrid/core/dynamics/BrelanDynSys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "dyn_fixture.h"
#include "hybrid/core/utils/brelan_poly.h"
#include "smt/solver_process.h"

namespace {

using exact_test::eval;

class BrelanDynSysTest : public BrelanDynTest {
 protected:
  // A system over the given continuous variables (x, y, z by default).
  BrelanDynSys_ptr system(std::vector<node_ptr> vars = {}) {
    if (vars.empty()) vars = {x, y, z};
    Set_t set = Set_MakeEmpty();
    for (node_ptr v : vars) set = Set_AddMember(set, v);
    BrelanDynSys_ptr s = BrelanDynSys_create(env, zenc, op(TRUE, Nil), set, t);
    Set_ReleaseSet(set);
    made.push_back(s);
    return s;
  }
  void TearDown() override {
    for (BrelanDynSys_ptr s : made) BrelanDynSys_destroy(s);
    BrelanDynTest::TearDown();
  }
  node_ptr ode(node_ptr v, node_ptr rhs) { return op(EQUAL, der(v), rhs); }
  node_ptr solution_of(BrelanDynSys_ptr s, node_ptr v) {
    for (BrelanDynSysSolIter it = BrelanDynSysSolIter_get_first(s); !BrelanDynSysSolIter_is_end(it);
         BrelanDynSysSolIter_get_next(&it)) {
      if (BrelanDynSysSolIter_get_var(it) == v) return BrelanDynSysSolIter_get_sol(it);
    }
    return Nil;
  }

  std::vector<BrelanDynSys_ptr> made;
};

TEST_F(BrelanDynSysTest, Classification) {
  BrelanDynSys_ptr none = system({x});
  Set_t no_set = Set_MakeEmpty();
  BrelanDynSys_ptr no_vars = BrelanDynSys_create(env, zenc, op(TRUE, Nil), no_set, t);
  Set_ReleaseSet(no_set);
  made.push_back(no_vars);
  EXPECT_TRUE(BrelanDynSys_is_lha(no_vars));
  EXPECT_TRUE(BrelanDynSys_is_lhs_with_const(no_vars));
  EXPECT_TRUE(BrelanDynSys_is_polynomial(no_vars));
  EXPECT_EQ(BrelanDynSys_get_vect_length(no_vars), 0);
  // A continuous variable without an ODE or a solution.
  EXPECT_FALSE(BrelanDynSys_is_polynomial(none));

  BrelanDynSys_ptr constant = system({x});
  BrelanDynSys_add_dynamic(constant, ode(x, num(3)), false);
  BrelanDynSys_add_dynamic(constant, op(LE, der(x), num(5)), false);
  EXPECT_TRUE(BrelanDynSys_is_lha(constant));
  EXPECT_TRUE(BrelanDynSys_is_polynomial(constant));

  BrelanDynSys_ptr coupled = system({x, y});
  BrelanDynSys_add_dynamic(coupled, ode(x, y), false);
  EXPECT_FALSE(BrelanDynSys_is_lha(coupled));
  EXPECT_FALSE(BrelanDynSys_is_lhs_with_const(coupled));
  BrelanDynSys_add_dynamic(coupled, ode(y, num(1)), false);
  EXPECT_TRUE(BrelanDynSys_is_lhs_with_const(coupled));

  // A relation over a plain variable is no linear hybrid automaton.
  BrelanDynSys_ptr relational = system({x});
  BrelanDynSys_add_dynamic(relational, op(LE, der(x), x), false);
  EXPECT_FALSE(BrelanDynSys_is_lha(relational));
}

TEST_F(BrelanDynSysTest, MatrixFormAndCycles) {
  BrelanDynSys_ptr grows = system({x});
  BrelanDynSys_add_dynamic(grows, ode(x, x), false);
  BrelanDynSys_build_matrix_repr(grows);
  ASSERT_EQ(BrelanDynSys_get_vect_length(grows), 1);
  EXPECT_EQ(eval(BrelanDynSys_get_A_matrix(grows)[0][0], {}), 1);
  EXPECT_EQ(eval(BrelanDynSys_get_b_vector(grows)[0], {}), 0);
  EXPECT_FALSE(BrelanDynSys_solve_odes(grows, true));
  EXPECT_FALSE(BrelanDynSys_is_polynomial(grows));
  // Nothing is stored by a failed solving.
  EXPECT_TRUE(BrelanDynSysSolIter_is_end(BrelanDynSysSolIter_get_first(grows)));

  // A cycle through two variables ends with false as well.
  BrelanDynSys_ptr cycle = system({x, y});
  BrelanDynSys_add_dynamic(cycle, ode(x, y), false);
  BrelanDynSys_add_dynamic(cycle, ode(y, op(PLUS, x, r)), false);
  EXPECT_FALSE(BrelanDynSys_solve_odes(cycle, false));

  // der(x) = 2 y - r / 3: A = [0 2; 0 0], b = [-r/3, 1].
  BrelanDynSys_ptr m = system({x, y});
  BrelanDynSys_add_dynamic(m, ode(x, op(MINUS, op(TIMES, num(2), y), op(DIVIDE, r, num(3)))), false);
  BrelanDynSys_add_dynamic(m, ode(y, num(1)), false);
  BrelanDynSys_build_matrix_repr(m);
  ASSERT_EQ(BrelanDynSys_get_vect_length(m), 2);
  node_ptr** a = BrelanDynSys_get_A_matrix(m);
  node_ptr* b = BrelanDynSys_get_b_vector(m);
  EXPECT_EQ(BrelanDynSys_get_x_vector(m)[0], x);
  EXPECT_EQ(eval(a[0][0], {}), 0);
  EXPECT_EQ(eval(a[0][1], {}), 2);
  EXPECT_EQ(eval(a[1][0], {}), 0);
  EXPECT_EQ(eval(b[0], {{"r", 6}}), -2);
  EXPECT_EQ(eval(b[1], {}), 1);
  // Ordering moves the zero row (y's) last: here it is already.
  BrelanDynSys_order_matrix(m);
  EXPECT_EQ(BrelanDynSys_get_x_vector(m)[1], y);

  // Ordering a zero first row behind a non-zero last one swaps them.
  BrelanDynSys_ptr o = system({x, y});
  BrelanDynSys_add_dynamic(o, ode(x, num(1)), false);
  BrelanDynSys_add_dynamic(o, ode(y, op(TIMES, num(3), x)), false);
  BrelanDynSys_build_matrix_repr(o);
  BrelanDynSys_order_matrix(o);
  EXPECT_EQ(BrelanDynSys_get_x_vector(o)[0], y);
  EXPECT_EQ(BrelanDynSys_get_x_vector(o)[1], x);
  EXPECT_EQ(eval(BrelanDynSys_get_A_matrix(o)[0][1], {}), 3);
  EXPECT_EQ(eval(BrelanDynSys_get_b_vector(o)[1], {}), 1);
}

TEST_F(BrelanDynSysTest, NilpotentSystemsAreSolvedInClosedForm) {
  // der(x) = y, der(y) = 1: x(t) = x + y t + t^2 / 2.
  BrelanDynSys_ptr s = system({x, y});
  BrelanDynSys_add_dynamic(s, ode(x, y), false);
  BrelanDynSys_add_dynamic(s, ode(y, num(1)), false);
  ASSERT_TRUE(BrelanDynSys_solve_odes(s, true));
  node_ptr sx = solution_of(s, x);
  ASSERT_NE(sx, Nil);
  EXPECT_EQ(brelan_poly_get_max_degree(env, brelan_poly_normalize(env, sx, t)), 2);
  EXPECT_EQ(eval(sx, {{"x", 1}, {"y", 2}, {"t", 3}}), mpq_class(1 + 6) + mpq_class(9, 2));
  EXPECT_TRUE(BrelanDynSysODEIter_is_end(BrelanDynSysODEIter_get_first(s)));
  EXPECT_FALSE(BrelanDynSys_has_matrix_repr(s));

  // Generated strictly triangular systems over x, y, z with rational
  // coefficients and a parameter: every solution starts at its variable
  // and satisfies its ODE at random points.
  std::mt19937 rng(5);
  const std::vector<node_ptr> vars = {x, y, z};
  const std::vector<std::string> names = {"x", "y", "z"};
  for (int round = 0; round < 30; ++round) {
    std::vector<std::vector<mpq_class>> coef(3, std::vector<mpq_class>(3, 0));
    std::vector<mpq_class> constant(3);
    std::vector<int> perm = {0, 1, 2};
    std::shuffle(perm.begin(), perm.end(), rng);
    BrelanDynSys_ptr g = system();
    for (int i = 0; i < 3; ++i) {
      node_ptr rhs = rational(constant[i] = random_rational(rng));
      // Row perm[i] depends only on rows perm[j], j > i.
      for (int j = i + 1; j < 3; ++j) {
        coef[perm[i]][perm[j]] = random_rational(rng);
        rhs = op(PLUS, rhs, op(TIMES, rational(coef[perm[i]][perm[j]]), vars[perm[j]]));
      }
      rhs = op(PLUS, rhs, op(TIMES, num(round % 3), r));
      BrelanDynSys_add_dynamic(g, ode(vars[perm[i]], rhs), false);
    }
    ASSERT_TRUE(BrelanDynSys_is_polynomial(g));
    ASSERT_TRUE(BrelanDynSys_solve_odes(g, true));
    for (int p = 0; p < 4; ++p) {
      Values at{{"t", random_rational(rng)}, {"r", random_rational(rng)}};
      for (const std::string& n : names) at[n] = random_rational(rng);
      Values start = at;
      start["t"] = 0;
      std::vector<mpq_class> value(3);
      std::vector<mpq_class> slope(3);
      for (int i = 0; i < 3; ++i) {
        node_ptr sol = solution_of(g, vars[i]);
        ASSERT_NE(sol, Nil);
        std::tie(value[i], slope[i]) = with_derivative(sol, at);
        EXPECT_EQ(eval(sol, start), at.at(names[i])) << print(sol);
      }
      for (int i = 0; i < 3; ++i) {
        mpq_class expected = 0;
        for (int j = 0; j < 3; ++j) expected += coef[i][j] * value[j];
        // The constant of the row and the parameter's share.
        for (int k = 0; k < 3; ++k) {
          if (perm[k] == i) expected += constant[k];
        }
        expected += (round % 3) * at.at("r");
        EXPECT_EQ(slope[i], expected) << print(solution_of(g, vars[i]));
      }
    }
  }
}

// A chain der(c_k) = c_(k-1) of 24 variables from der(c_0) = 1, each rate
// written from the fraction 0 as the matrix builds it: the solution of c_k
// is c_k + ... + t^(k+1)/(k+1)!, and its expression grows with k, not 2^k.
TEST_F(BrelanDynSysTest, AChainOfRatesIsSolvedInTermsThatGrowWithItsLength) {
  const int n = 24;
  std::vector<node_ptr> c;
  for (int k = 0; k < n; ++k) c.push_back(var("c" + std::to_string(k), continuous()));
  BrelanDynSys_ptr s = system(c);
  BrelanDynSys_add_dynamic(s, ode(c[0], num(1)), false);
  for (int k = 1; k < n; ++k) BrelanDynSys_add_dynamic(s, ode(c[k], c[k - 1]), false);
  ASSERT_TRUE(BrelanDynSys_solve_odes(s, true));
  std::unordered_set<node_ptr> nodes_of_last;
  std::vector<node_ptr> todo{solution_of(s, c[n - 1])};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == Nil || !nodes_of_last.insert(e).second) continue;
    const int kind = node_get_type(e);
    if (kind == PLUS || kind == MINUS || kind == TIMES || kind == DIVIDE || kind == UMINUS) {
      todo.push_back(car(e));
      todo.push_back(cdr(e));
    }
  }
  EXPECT_LT(nodes_of_last.size(), 4000u);
  // c_(n-1)(1) from c_k(0) = 1 for every k: the sum of 1/j! for j <= n.
  Values at{{"t", 1}};
  for (int k = 0; k < n; ++k) at["c" + std::to_string(k)] = 1;
  mpq_class expected = 0, factorial = 1;
  for (int j = 0; j <= n; ++j) {
    if (j > 0) factorial *= j;
    expected += mpq_class(1) / factorial;
  }
  EXPECT_EQ(eval(solution_of(s, c[n - 1]), at), expected);
}

TEST_F(BrelanDynSysTest, RatesComeFromTheOdeOrTheNonStrictRelations) {
  BrelanDynSys_ptr s = system({x, y});
  BrelanDynSys_add_dynamic(s, op(LE, der(x), num(5)), false);
  node_ptr up = BrelanDynSys_get_rate(s, x, true);
  ASSERT_NE(up, Nil);
  EXPECT_EQ(eval(up, {}), 5);
  EXPECT_EQ(BrelanDynSys_get_rate(s, x, false), Nil);
  // -der(y) <= 3 bounds y from below; a strict bound is none.
  BrelanDynSys_add_dynamic(s, op(LE, op(UMINUS, der(y)), num(3)), false);
  BrelanDynSys_add_dynamic(s, op(LT, der(y), num(9)), false);
  node_ptr down = BrelanDynSys_get_rate(s, y, false);
  ASSERT_NE(down, Nil);
  EXPECT_EQ(eval(down, {}), -3);
  EXPECT_EQ(BrelanDynSys_get_rate(s, y, true), Nil);
  // An ODE is its own rate.
  BrelanDynSys_ptr o = system({x});
  BrelanDynSys_add_dynamic(o, ode(x, num(2)), false);
  EXPECT_EQ(eval(BrelanDynSys_get_rate(o, x, true), {}), 2);
}

// Random bounds on der(x) (as der(x) or -der(x) against a rational, some
// strict): every rate found is a bound z3 cannot exceed under the mode's
// constraints, and a direction without a non-strict bound has none.
TEST_F(BrelanDynSysTest, RatesAreBoundsZ3CannotExceed) {
  std::mt19937 rng(13);
  std::string script = "(set-logic QF_LRA)\n(declare-const dx Real)\n";
  int expected_unsat = 0;
  for (int round = 0; round < 40; ++round) {
    BrelanDynSys_ptr s = system({x});
    std::string constraints;
    bool upper_bounded = false;
    bool lower_bounded = false;
    const int count = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int i = 0; i < count; ++i) {
      const mpq_class c = random_rational(rng);
      const bool negated = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
      const int kinds[] = {LE, GE, LT, GT};
      const int kind = kinds[std::uniform_int_distribution<int>(0, 3)(rng)];
      node_ptr d = negated ? op(UMINUS, der(x)) : der(x);
      BrelanDynSys_add_dynamic(s, op(kind, d, rational(c)), false);
      const char* rel = kind == LE ? "<=" : kind == GE ? ">=" : kind == LT ? "<" : ">";
      constraints += std::string("(assert (") + rel + " " + (negated ? "(- dx)" : "dx") + " " +
                     exact_test::smt_rational(c) + "))\n";
      // -der(x) <= c bounds der(x) from below, and so on.
      if ((kind == LE && !negated) || (kind == GE && negated)) upper_bounded = true;
      if ((kind == GE && !negated) || (kind == LE && negated)) lower_bounded = true;
    }
    for (bool upper : {true, false}) {
      node_ptr rate = BrelanDynSys_get_rate(s, x, upper);
      EXPECT_EQ(rate != Nil, upper ? upper_bounded : lower_bounded) << round;
      if (rate == Nil) continue;
      script += "(push 1)\n" + constraints + "(assert (" + (upper ? ">" : "<") + " dx " + exact_test::smt(rate) +
                "))\n(check-sat)\n(pop 1)\n";
      ++expected_unsat;
    }
  }
  const std::vector<std::string> answers = smt_test::split_lines(smt_test::run_solver_text("z3", script));
  ASSERT_EQ(static_cast<int>(answers.size()), expected_unsat) << script;
  int agreements = 0;
  for (const std::string& a : answers) agreements += a == "unsat" ? 1 : 0;
  EXPECT_EQ(agreements, expected_unsat);
}

TEST_F(BrelanDynSysTest, ASecondOdeForOneVariableIsAnErrorNamingIt) {
  BrelanDynSys_ptr s = system({x});
  BrelanDynSys_set_process(s, atom("heater"));
  BrelanDynSys_add_dynamic(s, ode(x, num(1)), false);
  EXPECT_FALSE(guarded([&] { BrelanDynSys_add_dynamic(s, ode(x, num(0)), false); }));
  const std::string report = errors();
  EXPECT_NE(report.find("Duplicate assignment to derivative in the same location.\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Process heater assigns x twice in one mode.\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("internal error"), std::string::npos) << report;
  // The system keeps its first ODE.
  EXPECT_EQ(eval(BrelanDynSys_get_rate(s, x, true), {}), 1);
}

}  // namespace
