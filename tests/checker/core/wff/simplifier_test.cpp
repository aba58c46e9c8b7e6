/*
 * Runs expression manager functions against a fake symbol table in which a name has no more than a
 * category. The category steers what next and time mean for a leaf: they matter for a state
 * variable and fall away for a frozen one. Expected values are compared by pointer, which works
 * because op() returns shared nodes; fresh() builds raw ones, so that simplification has something
 * left to do.
 */
#include <gtest/gtest.h>

#include "expr_fixture.h"

namespace {

class ExprSimplifierTest : public ExprEnvTest {
 protected:
  void SetUp() override {
    ExprEnvTest::SetUp();
    x = atom("x");
    y = atom("y");
    i = atom("i");
    c = atom("c");
    fz = atom("fz");
    // A name that is not entered here has no category; the undeclared atom in the next-removal
    // test relies on that.
    syms.category[x] = syms.category[y] = EXPR_SYMBOL_STATE_VAR;
    syms.category[i] = EXPR_SYMBOL_INPUT_VAR;
    syms.category[c] = EXPR_SYMBOL_CONSTANT;
    syms.category[fz] = EXPR_SYMBOL_FROZEN_VAR;
  }
  node_ptr x, y, i, c, fz;
};

TEST_F(ExprSimplifierTest, SimplifiesBottomUpAndShortCircuits) {
  node_ptr p = atom("p"), q = atom("q");
  // (p & q) | (p & !q), built raw, simplifies to p
  node_ptr raw = fresh(OR, fresh(AND, p, q), fresh(AND, p, fresh(NOT, q)));
  EXPECT_EQ(ExprMgr_simplify(em, syms.st(), raw), p);
  EXPECT_GE(syms.cache_requests, 1);

  // a FALSE first conjunct: the second is never visited (it would be fatal)
  node_ptr bad = fresh(MOD, num(1), num(0));
  // 1 = 2 folds to FALSE, which settles the conjunction before bad is reached.
  node_ptr conj = fresh(AND, fresh(EQUAL, num(1), num(2)), bad);
  EXPECT_EQ(ExprMgr_simplify(em, syms.st(), conj), F());
  // The result is stored under the raw input node, so a later call with the same node can find it.
  EXPECT_EQ(find_assoc(syms.cache, conj), F());
  // The condition is TRUE, so the branch 1 + 2 gives 3 and the else part, again bad, is left
  // alone.
  node_ptr ite = fresh(CASE, fresh(COLON, T(), fresh(PLUS, num(1), num(2))), bad);
  EXPECT_EQ(ExprMgr_simplify(em, syms.st(), ite), num(3)) << wff_text(ExprMgr_simplify(em, syms.st(), ite));

  // a fatal error inside is re-reported and unwinds further
  EXPECT_TRUE(reports([&] { ExprMgr_simplify(em, syms.st(), fresh(PLUS, x, bad)); }));
  EXPECT_NE(error_text().find("An error occurred during Expr_simplify"), std::string::npos);

  // removing the cached entries (as the symbol table does when symbols go)
  // makes the next call compute again
  clear_assoc(syms.cache);
  EXPECT_EQ(ExprMgr_simplify(em, syms.st(), conj), F());
  EXPECT_EQ(find_assoc(syms.cache, conj), F());
  // without a symbol table the results are kept for the call only
  EXPECT_EQ(ExprMgr_simplify(em, nullptr, raw), p);
  // The TRUE in the list drops out of the conjunction and leaves p itself.
  EXPECT_EQ(ExprMgr_and_from_list(em, op(CONS, p, op(CONS, T(), Nil)), nullptr), p);
}

TEST_F(ExprSimplifierTest, NextMovesToTheLeavesOrIsRemoved) {
  SymbTable_ptr st = syms.st();
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, op(NEXT, op(PLUS, x, num(1)))), op(PLUS, op(NEXT, x), num(1)));
  // A frozen variable keeps its value over a step, so next(fz) is just fz, while x keeps its next.
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, op(NEXT, op(AND, x, fz))), op(AND, op(NEXT, x), fz));
  EXPECT_EQ(ExprMgr_move_next_to_leaves(em, st, op(NEXT, c)), c);
  EXPECT_EQ(ExprMgr_remove_next(em, st, op(EQUAL, op(NEXT, x), y)), op(EQUAL, x, y));
  // An input has no next value to refer to, so this is an error and not a silent removal as for a
  // constant.
  EXPECT_TRUE(reports([&] { ExprMgr_move_next_to_leaves(em, st, op(NEXT, i)); }));
  EXPECT_NE(error_text().find("Invalid next arounf an input"), std::string::npos);
  EXPECT_TRUE(reports([&] { ExprMgr_remove_next(em, st, op(NEXT, atom("undeclared"))); }));
  EXPECT_NE(error_text().find("Expression not flattened and/or define not inlined.\n \"undeclared\""),
            std::string::npos);
}

TEST_F(ExprSimplifierTest, TimesAndIntervals) {
  SymbTable_ptr st = syms.st();
  node_ptr x3 = op(ATTIME, x, num(3)), y5 = op(ATTIME, y, num(5));
  // The time of an expression is the smallest one in it, here min(3, 5) = 3. In the line below,
  // the untimed y does not lower the 3.
  EXPECT_EQ(ExprMgr_get_time(em, st, op(EQUAL, x3, y5)), 3);
  EXPECT_EQ(ExprMgr_get_time(em, st, op(AND, x3, y)), 3);
  EXPECT_EQ(ExprMgr_get_time(em, st, fz), EXPR_UNTIMED_DONTCARE);
  EXPECT_EQ(ExprMgr_get_time(em, st, num(5)), EXPR_UNTIMED_CURRENT);
  struct {
    node_ptr e;
    int lo, hi;
  } intervals[] = {{op(EQUAL, x3, y5), 3, 5}, {op(EQUAL, x3, y), 3, 3}, {op(NEXT, x), -1, -1}, {fz, -3, -3}};
  for (const auto& c : intervals) {
    // The result is an allocated pair of low and high that the caller must release with MMfree.
    int* r = ExprMgr_get_time_interval(em, st, c.e);
    EXPECT_EQ(r[0], c.lo);
    EXPECT_EQ(r[1], c.hi);
    MMfree(r);
  }
  EXPECT_TRUE(ExprMgr_is_timed(em, op(AND, y, x3), nullptr));
  // An ATTIME beneath a NEXT does not make the expression timed, although the one inside a
  // conjunction does.
  EXPECT_FALSE(ExprMgr_is_timed(em, op(NEXT, x3), nullptr));
  hash_ptr cache = new_assoc();
  node_ptr conj = op(AND, y, x3);
  EXPECT_TRUE(ExprMgr_is_timed(em, conj, cache));
  // A positive answer is cached as 2, so an entry must not be read as a plain 0 or 1 boolean.
  EXPECT_EQ(PTR_TO_INT(find_assoc(cache, conj)), 2);
  free_assoc(cache);
  EXPECT_TRUE(reports([&] { ExprMgr_get_time(em, st, op(ATTIME, op(ATTIME, x, num(1)), num(2))); }));
  EXPECT_NE(error_text().find("Invalid nested ATTIME"), std::string::npos);
}

TEST_F(ExprSimplifierTest, Untiming) {
  SymbTable_ptr st = syms.st();
  node_ptr e = op(EQUAL, op(ATTIME, x, num(3)), op(ATTIME, y, num(4)));
  // Relative to base time 3, x at 3 becomes x and y at 4 = 3 + 1 becomes next(y).
  EXPECT_EQ(ExprMgr_untimed_explicit_time(em, st, e, 3), op(EQUAL, x, op(NEXT, y)));
  // No base is passed here, yet the result is that of base 3, the smallest time in e.
  EXPECT_EQ(ExprMgr_untimed(em, st, e), op(EQUAL, x, op(NEXT, y)));
  EXPECT_EQ(ExprMgr_untimed(em, nullptr, e), op(EQUAL, x, op(NEXT, y)));
  // Time 9 is far from base 3 but harmless, as a frozen variable has the same value at every step.
  EXPECT_EQ(ExprMgr_untimed_explicit_time(em, st, op(ATTIME, fz, num(9)), 3), fz);
  // Only the base and the step after it can be expressed: time 6 from base 3 would take three
  // nested nexts.
  EXPECT_TRUE(reports([&] { ExprMgr_untimed_explicit_time(em, st, op(ATTIME, x, num(6)), 3); }));
  EXPECT_NE(error_text().find("Invalid ATTIME node ("), std::string::npos) << error_text();
  // x at 4 already turns into next(x), so the outer NEXT would make two.
  EXPECT_TRUE(reports([&] { ExprMgr_untimed_explicit_time(em, st, op(NEXT, op(ATTIME, x, num(4))), 3); }));
  EXPECT_NE(error_text().find("Invalid nested NEXT"), std::string::npos);
}

TEST_F(ExprSimplifierTest, SyntaxCheck) {
  node_ptr p = atom("p");
  struct {
    node_ptr e;
    // The index is the mode: 0 takes neither next nor temporal operators, 1 adds next, 2 takes LTL
    // and next, 3 takes CTL without next. A nested next, a temporal operator below =, or a bound
    // that is not a TWODOTS range fails in all four.
    bool modes[4];
  } cases[] = {
      {op(OP_GLOBAL, p), {false, false, true, false}},
      {op(AG, p), {false, false, false, true}},
      {op(NEXT, op(NEXT, p)), {false, false, false, false}},
      {op(NEXT, p), {false, true, true, false}},
      {op(AND, p, op(EQUAL, p, num(1))), {true, true, true, true}},
      {op(EQUAL, op(OP_GLOBAL, p), p), {false, false, false, false}},
      {op(UNTIL, p, op(OP_FUTURE, p)), {false, false, true, false}},
      // the LTL operators the logic recognizer knows: T, V and bounded S/U
      {op(TRIGGERED, p, op(OP_PREC, p)), {false, false, true, false}},
      {op(RELEASES, p, p), {false, false, true, false}},
      {op(BOUNDED_U, op(UNTIL, p, p), op(TWODOTS, num(1), num(3))), {false, false, true, false}},
      {op(BOUNDED_S, op(SINCE, p, op(AG, p)), op(TWODOTS, num(1), num(3))), {false, false, false, false}},
      {op(BOUNDED_S, op(SINCE, p, p), num(3)), {false, false, false, false}},
  };
  for (const auto& c : cases) {
    for (int mode = 0; mode < 4; ++mode) {
      EXPECT_EQ(ExprMgr_is_syntax_correct(em, c.e, mode), c.modes[mode]) << wff_text(c.e) << " mode " << mode;
    }
  }
}

}  // namespace
