// Flow translators: the discretisation of linear hybrid automaton modes
// checked against the hybrid semantics of a timed step (z3 and cvc5 decide
// that the two agree on generated modes at fixed rational durations), the
// zero-flow rule, and the refusals of the abstract base and of the
// relational abstraction.
#include "hybrid/core/translate/BrelanTranslateFlow.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hybrid/core/dynamics/dyn_fixture.h"
#include "smt/solver_process.h"

namespace {

class BrelanTranslateFlowTest : public BrelanDynTest {
 protected:
  void SetUp() override {
    BrelanDynTest::SetUp();
    delta = var("delta", real());
  }
  void TearDown() override {
    for (BrelanDynSys_ptr s : made) BrelanDynSys_destroy(s);
    BrelanDynTest::TearDown();
  }
  BrelanDynSys_ptr system(std::vector<node_ptr> vars) {
    Set_t set = Set_MakeEmpty();
    for (node_ptr v : vars) set = Set_AddMember(set, v);
    BrelanDynSys_ptr s = BrelanDynSys_create(env, zenc, op(TRUE, Nil), set, t);
    Set_ReleaseSet(set);
    made.push_back(s);
    return s;
  }
  node_ptr lha(BrelanDynSys_ptr s) {
    BrelanTranslateLHAFlow_ptr flow = BrelanTranslateLHAFlow_create(env, env, delta);
    node_ptr res = BrelanTranslateFlowBase_discretize_sys(BRELAN_TRANSLATE_FLOW_BASE(flow), s);
    BrelanTranslateLHAFlow_destroy(flow);
    return res;
  }
  // next(v) as the plain name v_next, for the SMT-LIB text.
  node_ptr unnext(node_ptr e) {
    if (e == Nil) return Nil;
    if (node_get_type(e) == NEXT) return atom((exact_test::name_text(car(e)) + "_next").c_str());
    switch (node_get_type(e)) {
      case ATOM:
      case DOT:
      case NUMBER:
      case NUMBER_FRAC:
      case NUMBER_REAL:
        return e;
      default:
        return op(node_get_type(e), unnext(car(e)), unnext(cdr(e)));
    }
  }
  std::string smt(node_ptr e) { return exact_test::smt(unnext(e)); }

  std::vector<BrelanDynSys_ptr> made;
  node_ptr delta = Nil;
};

TEST_F(BrelanTranslateFlowTest, ConstantRatesBecomeDifferencesScaledByDelta) {
  BrelanDynSys_ptr rate = system({x});
  BrelanDynSys_add_dynamic(rate, op(EQUAL, der(x), num(2)), false);
  BrelanTranslateLHAFlow_ptr flow = BrelanTranslateLHAFlow_create(env, env, delta);
  BrelanTranslateFlowBase_ptr base = BRELAN_TRANSLATE_FLOW_BASE(flow);
  EXPECT_EQ(print(BrelanTranslateFlowBase_discretize_expr(base, op(EQUAL, der(x), num(2)))), "next(x) - x = delta * 2");
  const std::string two = print(lha(rate));
  EXPECT_NE(two.find("(delta = 0 -> next(x) - x = 0)"), std::string::npos) << two;

  BrelanDynSys_ptr bounded = system({x});
  BrelanDynSys_add_dynamic(bounded, op(LE, num(1), der(x)), false);
  BrelanDynSys_add_dynamic(bounded, op(LE, der(x), num(3)), false);
  const std::string between = print(lha(bounded));
  EXPECT_NE(between.find("delta * 1 <= next(x) - x"), std::string::npos) << between;
  EXPECT_NE(between.find("next(x) - x <= delta * 3"), std::string::npos) << between;

  // The ODE form goes through the same relation.
  EXPECT_EQ(print(BrelanTranslateFlowBase_discretize_ode(base, y, num(5))), "next(y) - y = delta * 5");
  BrelanTranslateLHAFlow_destroy(flow);

  // With delta 0 the rate step leaves x where it was, with delta 1 it moves it by 2.
  std::string script = "(declare-const x Real)\n(declare-const x_next Real)\n(declare-const delta Real)\n";
  script += "(push 1)\n(assert " + smt(lha(rate)) + ")\n(assert (= delta 0))\n(assert (not (= x_next x)))\n";
  script += "(check-sat)\n(pop 1)\n";
  script += "(push 1)\n(assert " + smt(lha(bounded)) + ")\n(assert (= delta 1))\n(assert (= x 0))\n";
  script += "(assert (or (< x_next 1) (> x_next 3)))\n(check-sat)\n(pop 1)\n";
  EXPECT_EQ(smt_test::split_lines(smt_test::run_solver_text("z3", script)),
            (std::vector<std::string>{"unsat", "unsat"}))
      << script;
}

// Generated modes over x and y: bounds on each rate and on their sum or
// difference. At a fixed duration d > 0 the step from (x, y) reaches
// (x_next, y_next) exactly when the constant rates (x_next - x) / d and
// (y_next - y) / d satisfy the flow (a convex flow lets no other trajectory
// reach further); at d = 0 the state stays. The oracles decide that the discretisation agrees.
TEST_F(BrelanTranslateFlowTest, GeneratedModesAgreeWithTheHybridSemantics) {
  std::mt19937 rng(2520);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string script = "(set-logic ALL)\n";
  for (const char* v : {"x", "y", "x_next", "y_next", "delta"})
    script += std::string("(declare-const ") + v + " Real)\n";
  int queries = 0;
  for (int round = 0; round < 40; ++round) {
    const bool two = pick(0, 1) == 1;
    BrelanDynSys_ptr s = two ? system({x, y}) : system({x});
    std::string flow = "true";
    const int kinds[] = {LE, GE, LT, GT, EQUAL};
    const char* texts[] = {"<=", ">=", "<", ">", "="};
    const int count = pick(1, 3);
    const bool strict_free = round % 2 == 0;
    for (int i = 0; i < count; ++i) {
      const int k = pick(0, strict_free ? 1 : 4);
      const int kind = strict_free && k == 1 ? GE : kinds[k];
      const char* text = strict_free && k == 1 ? ">=" : texts[k];
      const int c = pick(-4, 4);
      node_ptr lhs = der(x);
      std::string lhs_text = "rx";
      if (two && pick(0, 2) > 0) {
        const int shape = pick(0, 2);
        lhs = shape == 0 ? der(y) : op(shape == 1 ? PLUS : MINUS, der(x), der(y));
        lhs_text = shape == 0 ? "ry" : std::string("(") + (shape == 1 ? "+" : "-") + " rx ry)";
      }
      const bool flipped = pick(0, 1) == 1;  // c rel' der(...), the constant on the left
      node_ptr rel = flipped ? op(kind, num(c), lhs) : op(kind, lhs, num(c));
      const std::string ctext = exact_test::smt_rational(c);
      BrelanDynSys_add_dynamic(s, rel, false);
      flow += std::string(" (") + text + " " + (flipped ? ctext + " " + lhs_text : lhs_text + " " + ctext) + ")";
    }
    const std::string disc = smt(lha(s));
    const std::string still = two ? "(and (= x_next x) (= y_next y))" : "(= x_next x)";
    // Strict relations exclude a step of duration 0 on their own, so the
    // zero duration is checked on modes of non-strict relations.
    std::vector<mpq_class> durations = {mpq_class(pick(1, 9), pick(1, 4))};
    if (strict_free) durations.push_back(0);
    for (mpq_class d : durations) {
      d.canonicalize();
      const std::string dt = exact_test::smt_rational(d);
      // The only rates that move the state there in time d.
      const std::string semantics =
          d == 0 ? still
                 : "(let ((rx (/ (- x_next x) " + dt + ")) (ry (/ (- y_next y) " + dt + "))) (and " + flow + "))";
      script += "(push 1)\n(assert (= delta " + dt + "))\n(assert (not (= " + disc + " " + semantics + ")))\n";
      script += "(check-sat)\n(pop 1)\n";
      ++queries;
    }
  }
  for (const char* oracle : {"z3", "cvc5 --lang smt2 --incremental"}) {
    const std::vector<std::string> answers = smt_test::split_lines(smt_test::run_solver_text(oracle, script));
    ASSERT_EQ(static_cast<int>(answers.size()), queries) << oracle << "\n" << answers[0];
    int agreements = 0;
    for (const std::string& a : answers) agreements += a == "unsat" ? 1 : 0;
    EXPECT_EQ(agreements, queries) << oracle << "\n" << script;
  }
}

// Polynomial modes and their invariants, each with its solutions in the
// duration s: z3 (non-linear real arithmetic) decides that every step the
// discretisation allows ends at the solutions, that none leaves the
// invariant at an instant of [0, delta], and that a step inside it is
// allowed. A mode with a clock (a variable of constant rate, y here) is
// written without the duration beyond the clock's own equation, so that
// its products are of the variables of one state.
TEST_F(BrelanTranslateFlowTest, PolynomialSolutionsKeepTheInvariantAlongTheStep) {
  struct Mode {
    const char* name;
    std::vector<std::pair<node_ptr, node_ptr>> odes;
    node_ptr invariant;
    const char* solutions;  // over x, y, z and the duration s, the end values
    const char* outside;    // the invariant broken at instant s
    const char* inside;     // a start and a duration the invariant allows
    bool clock;
  };
  const std::vector<Mode> modes = {
      {"accelerating",
       {{x, y}, {y, num(2)}},
       op(LE, x, num(10)),
       "(and (= x_s (+ x (* y s) (* s s))) (= y_s (+ y (* 2 s))))",
       "(> (+ x (* y s) (* s s)) 10)",
       "(and (= x 0) (= y 1) (= delta 2))",
       true},
      {"braking",
       {{x, y}, {y, num(-2)}},
       op(LE, x, num(10)),
       "(and (= x_s (- (+ x (* y s)) (* s s))) (= y_s (- y (* 2 s))))",
       "(> (- (+ x (* y s)) (* s s)) 10)",
       "(and (= x 0) (= y 1) (= delta (/ 1 2)))",
       true},
      {"drifting",
       {{x, y}, {y, num(0)}},
       op(LE, x, num(10)),
       "(and (= x_s (+ x (* y s))) (= y_s y))",
       "(> (+ x (* y s)) 10)",
       "(and (= x 0) (= y 2) (= delta 4))",
       false},
      {"jerking",
       {{z, x}, {x, y}, {y, num(1)}},
       op(LE, z, num(5)),
       "(and (= z_s (+ z (* x s) (/ (* y s s) 2) (/ (* s s s) 6))) (= x_s (+ x (* y s) (/ (* s s) 2))) (= y_s (+ y "
       "s)))",
       "(> (+ z (* x s) (/ (* y s s) 2) (/ (* s s s) 6)) 5)",
       "(and (= z 0) (= x 0) (= y 0) (= delta 3))",
       true},
  };
  for (const Mode& m : modes) {
    Set_t set = Set_MakeEmpty();
    for (const auto& [v, rate] : m.odes) set = Set_AddMember(set, v);
    BrelanDynSys_ptr s = BrelanDynSys_create(env, zenc, m.invariant, set, delta);
    Set_ReleaseSet(set);
    made.push_back(s);
    for (const auto& [v, rate] : m.odes) BrelanDynSys_add_dynamic(s, op(EQUAL, der(v), rate), false);
    BrelanTranslatePolyFlow_ptr flow = BrelanTranslatePolyFlow_create(env, env, delta, 0);
    node_ptr disc = BrelanTranslateFlowBase_discretize_sys(BRELAN_TRANSLATE_FLOW_BASE(flow), s);
    BrelanTranslatePolyFlow_destroy(flow);
    const std::string text = smt(disc);
    std::string script = "(set-logic ALL)\n";
    for (const char* v : {"x", "y", "z", "x_next", "y_next", "z_next", "delta", "s"})
      script += std::string("(declare-const ") + v + " Real)\n";
    std::string solutions = m.solutions;
    for (const char* v : {"x", "y", "z"}) {
      const std::string from = std::string(v) + "_s", to = std::string(v) + "_next";
      for (std::size_t at = solutions.find(from); at != std::string::npos; at = solutions.find(from))
        solutions.replace(at, from.size(), to);
    }
    solutions = "(let ((s delta)) " + solutions + ")";
    script += "(push 1)\n(assert " + text + ")\n(assert (>= delta 0))\n(assert (not " + solutions + "))\n";
    script += "(check-sat)\n(pop 1)\n";
    script += "(push 1)\n(assert " + text + ")\n(assert (>= delta 0))\n(assert (<= 0 s delta))\n";
    script += std::string("(assert ") + m.outside + ")\n(check-sat)\n(pop 1)\n";
    script += "(push 1)\n(assert " + text + ")\n(assert " + m.inside + ")\n(check-sat)\n(pop 1)\n";
    EXPECT_EQ(smt_test::split_lines(smt_test::run_solver_text("z3", script)),
              (std::vector<std::string>{"unsat", "unsat", "sat"}))
        << m.name << "\n"
        << script;
    const std::string printed = print(disc);
    EXPECT_NE(printed.find("(delta = 0 -> "), std::string::npos) << m.name << ": " << printed;
    // The duration in the clock's form: its equation and the zero flow.
    std::size_t durations = 0;
    for (std::size_t at = printed.find("delta"); at != std::string::npos; at = printed.find("delta", at + 1))
      ++durations;
    if (m.clock) {
      EXPECT_EQ(durations, 2u) << m.name << ": " << printed;
    }
  }
}

TEST_F(BrelanTranslateFlowTest, TheBaseThePolynomialDisjunctionAndTheRelationalAbstractionRefuse) {
  BrelanDynSys_ptr s = system({x});
  BrelanDynSys_add_dynamic(s, op(EQUAL, der(x), op(UMINUS, x)), false);
  BrelanTranslateFlowBase_ptr base = BrelanTranslateFlowBase_create(env, env, delta);
  errors();
  EXPECT_FALSE(guarded([&] { BrelanTranslateFlowBase_discretize_sys(base, s); }));
  EXPECT_NE(errors().find("BrelanTranslateFlowBase: Pure virtual method not implemented"), std::string::npos);
  BrelanTranslateFlowBase_destroy(base);

  // A disjunction of the invariant cannot be kept along a polynomial flow.
  Set_t set = Set_MakeEmpty();
  set = Set_AddMember(set, x);
  BrelanDynSys_ptr either = BrelanDynSys_create(env, zenc, op(OR, op(LE, x, num(1)), op(GE, x, num(5))), set, delta);
  Set_ReleaseSet(set);
  made.push_back(either);
  BrelanDynSys_add_dynamic(either, op(EQUAL, der(x), num(1)), false);
  BrelanTranslatePolyFlow_ptr poly = BrelanTranslatePolyFlow_create(env, env, delta, 0);
  EXPECT_FALSE(guarded([&] { BrelanTranslateFlowBase_discretize_sys(BRELAN_TRANSLATE_FLOW_BASE(poly), either); }));
  EXPECT_NE(errors().find("A disjunction in the invariant cannot be kept along a polynomial flow"), std::string::npos);
  BrelanTranslatePolyFlow_destroy(poly);

  BrelanRelAbs_ptr abs = BrelanRelAbs_create(env, env, layer, delta, 0, 0, 0, true);
  EXPECT_FALSE(guarded([&] { BrelanTranslateFlowBase_discretize_sys(BRELAN_TRANSLATE_FLOW_BASE(abs), s); }));
  EXPECT_NE(errors().find("Cannot compute the eigensystem without linking the LAPACK library!"), std::string::npos);
  BrelanRelAbs_destroy(abs);
}

}  // namespace
