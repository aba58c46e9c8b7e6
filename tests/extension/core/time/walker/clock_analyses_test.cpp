// Clock analyses: clocks found in expressions, convexity, the split of an
// INVAR into pure and timed invariants and the reports of their checks,
// and symbols named after expressions.
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/OptsHandler.h"
#include "extension/core/time/untime/ClockAnalyses.h"
#include "time_fixture.h"

namespace {

// Every test starts from one flattened continuous-time model with clocks x and y, booleans a, b
// and c, the finite n, and k, which reaches the constant 2 through two. SetUp also creates a base
// translation over the flat hierarchy, because the convexity and invariant checks take one as an
// argument; the translation itself is never run. The invariant tests first split an expression
// into a pure and a timed list, then hand each list to its own check.
class ClockAnalysesTest : public TimeTest {
 protected:
  void SetUp() override {
    TimeTest::SetUp();
    // Clocks are a word of timed models only.
    if (!OptsHandler_is_option_registered(opts, "timed_enabled")) {
      OptsHandler_register_bool_option(opts, "timed_enabled", true, true);
    }
    // Set even when the option was registered before, since its value could then be off; it must
    // be on before flatten reads the clock declarations.
    OptsHandler_set_bool_option_value(opts, "timed_enabled", true);
    // Flattened only: clocks have no BDD encoding.
    int status = -1;
    ASSERT_TRUE(guarded([&] {
      status = flatten(
          "@TIME_DOMAIN continuous\nMODULE main\nVAR x : clock; y : clock; b : boolean; a : boolean;"
          " c : boolean; n : 0..3;\nDEFINE two := 2; k := two;\n");
    }));
    ASSERT_EQ(status, 0) << err_text();
    translation = TranslateBase_create(env, flat());
  }
  void TearDown() override {
    // An assertion that fails in SetUp leaves it before the translation exists, and TearDown still
    // runs, hence the null test.
    if (translation != nullptr) TranslateBase_destroy(translation);
    translation = nullptr;
    TimeTest::TearDown();
  }
  // Joins the elements in list order, so a comparison also fixes the order the split produces; Nil
  // gives "".
  std::string texts(node_ptr list) {
    std::string s;
    for (node_ptr l = list; l != Nil; l = cdr(l)) s += (s.empty() ? "" : "; ") + text_of(car(l));
    return s;
  }
  // The report of checking the INVAR text as a timed model's invariants
  // ("" when it passes).
  std::string check(const std::string& invar) {
    // Read outside the protected region, so that a text that does not parse fails in expr and is
    // not taken for a report of the checks.
    node_ptr e = expr(invar);
    return report_of([&] {
      node_ptr pure = Nil, timed = Nil;
      // The split fills the two lists that the checks read. The first call that reports ends the
      // region, so the later ones do not run.
      extract_pure_and_timed_invar(translation, st, e, &pure, &timed);
      tavox_check_pureinvar(translation, pure);
      tavox_check_timedinvar(translation, timed);
    });
  }
  TranslateBase_ptr translation = nullptr;
};

TEST_F(ClockAnalysesTest, ClocksAreFoundInExpressions) {
  EXPECT_TRUE(tavox_has_clock_subexpr(st, expr("x")));
  EXPECT_TRUE(tavox_has_clock_subexpr(st, expr("b -> x < 5")));
  // time_until(b) counts as a clock although no clock variable stands below it.
  EXPECT_TRUE(tavox_has_clock_subexpr(st, op(TIME_UNTIL, expr("b"), Nil)));
  EXPECT_FALSE(tavox_has_clock_subexpr(st, expr("b & n < 2")));
  EXPECT_FALSE(tavox_has_clock_subexpr(st, Nil));
}

TEST_F(ClockAnalysesTest, ConvexConstraintsAreConjunctionsOfLinearComparisons) {
  struct Case {
    const char* expr;
    bool convex;
  };
  // The test goes by the form of the expression. x * k is linear because k is 2, and n * n passes
  // because the product holds no clock. !(x < 5) is refused although x >= 5 describes the same
  // values. x < 5 | y < 5 is truly not convex: (0, 20) and (20, 0) satisfy it, their midpoint (10,
  // 10) does not.
  const Case cases[] = {
      {"x < 5", true},          {"x < y", true},     {"2 * x < 5", true},   {"x * k < 5", true},
      {"x < 5 & y >= 2", true}, {"x - y = 1", true}, {"x * x < 5", false},  {"x != 5", false},
      {"x < 5 | y < 5", false}, {"!(x < 5)", false}, {"b -> x < 5", false}, {"n * n < 5", true},
  };
  for (const Case& c : cases) EXPECT_EQ(tavox_is_convex(translation, expr(c.expr)), c.convex) << c.expr;
}

TEST_F(ClockAnalysesTest, AnInvarSplitsIntoPureAndTimedInvariants) {
  node_ptr pure = Nil, timed = Nil;
  ASSERT_TRUE(
      guarded([&] { extract_pure_and_timed_invar(translation, st, expr("a & (b -> x < 5) & c"), &pure, &timed); }));
  // The later conjunct stands first in the list: a is met before c, and the result is c, then a.
  EXPECT_EQ(texts(pure), "c; a");
  EXPECT_EQ(texts(timed), "(b -> x < 5)");
  node_ptr conj = Nil;
  ASSERT_TRUE(guarded([&] { conj = tavox_check_pureinvar(translation, pure); }));
  EXPECT_EQ(text_of(conj), "(c & a)");
  // An empty list gives Nil, not a constant for true.
  ASSERT_TRUE(guarded([&] { conj = tavox_check_timedinvar(translation, Nil); }));
  EXPECT_EQ(conj, Nil);
  // An implication without clocks is pure.
  pure = timed = Nil;
  ASSERT_TRUE(guarded([&] { extract_pure_and_timed_invar(translation, st, expr("a -> b"), &pure, &timed); }));
  EXPECT_EQ(texts(pure), "(a -> b)");
  EXPECT_EQ(timed, Nil);
}

TEST_F(ClockAnalysesTest, InvariantsThatBreakTheRulesAreReported) {
  struct Case {
    const char* invar;
    const char* report;  // "" when the invariant passes
  };
  const Case cases[] = {
      {"b -> x < 5", ""},
      {"b -> x < y", ""},
      {"b -> 2 * x < 5", ""},
      {"a & (b -> x < 5) & c", ""},
      {"x < 5",
       "The invariant can not contain `Clock`, syntax allows: `INVAR no_clock_simple_expr` or`INVAR "
       "no_clock_simple_expr -> convex_clock_simple_expr`\n"},
      {"b -> x != 5", "The timed invariant condition on the right side of the implication is not a convex formula.\n"},
      {"b -> x * x < 5",
       "The timed invariant condition on the right side of the implication is not a convex formula.\n"},
      {"x < 5 -> b",
       "The timed invariant condition can not contain `clock` type on the left side of the implication\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invar);
    const std::string report = check(c.invar);
    // An empty expectation needs its own comparison, since find("") succeeds in any report.
    if (c.report[0] == '\0') {
      EXPECT_EQ(report, "");
    } else {
      EXPECT_NE(report.find(c.report), std::string::npos) << report;
    }
  }
  // A condition over a variable that may not diverge.
  SymbTable_mark_var_as_non_continuous(st, expr("b"));
  // The same invariant passes in the table above; only the mark on b makes the difference.
  EXPECT_NE(check("b -> x < 5").find("can not contain `nondiverging` symbols on the left side"), std::string::npos);
  SymbTable_unmark_all_non_continuous_vars(st);
  // A timed invariant whose root is no implication.
  EXPECT_NE(report_of([&] {
              // Given straight to the timed check as a list of one. Through the split, x < 5 gets
              // the clock report of the table instead.
              tavox_check_timedinvar(translation, NodeMgr_cons(nodes, expr("x < 5"), Nil));
            }).find("The timed invariant must have an implication as root operator\n"),
            std::string::npos);
}

// The new name is the prefix, the printed expression without quotes, then two underscores and a
// closing quote. Naming the symbol of x < 5 again therefore ends in four underscores, two from
// each round.
TEST_F(ClockAnalysesTest, SymbolsAreNamedAfterTheirExpression) {
  node_ptr s = translate_util_symbol_from_expr(env, expr("x < 5"), "\"__time_at_", printer);
  EXPECT_EQ(text_of(s), "\"__time_at_x < 5__\"");
  // The same node comes back, not just an equal text, so such symbols can be compared by pointer.
  EXPECT_EQ(translate_util_symbol_from_expr(env, expr("x < 5"), "\"__time_at_", printer), s);
  // A name printed in quotes loses them inside the new one.
  EXPECT_EQ(text_of(translate_util_symbol_from_expr(env, s, "\"__at_trigger_", printer)),
            "\"__at_trigger___time_at_x < 5____\"");
}

}  // namespace
