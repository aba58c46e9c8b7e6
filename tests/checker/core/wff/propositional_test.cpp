/*
 * Asks Wff_is_propositional about each formula twice, with next refused and with next allowed. The
 * answer depends on the fixture's declarations as well as on the operators, because types are
 * checked and defines looked through.
 */
#include <gtest/gtest.h>

#include "symb_fixture.h"

namespace {

class PropositionalTest : public SymbEnvTest {};

TEST_F(PropositionalTest, WellTypedBooleanFormulasWithoutTemporalOperators) {
  node_ptr s = var("s"), i = var("i"), x = var("x"), y = var("y");
  node_ptr next_eq = op(EQUAL, op(NEXT, x), y);
  // The two answers differ for next(x) = y alone; the temporal, ill-typed, undeclared and
  // non-boolean rows fail both ways.
  struct {
    node_ptr e;
    bool plain, with_next;
  } cases[] = {
      {op(AND, s, op(NOT, i)), true, true},
      {op(LT, op(PLUS, x, num(1)), y), true, true},
      {next_eq, false, true},
      {op(OP_GLOBAL, s), false, false},
      {op(AG, s), false, false},
      {op(PLUS, x, y), false, false},  // not boolean
      {op(AND, s, x), false, false},   // ill typed
      {op(AND, s, var("nowhere")), false, false},
      {op(IMPLIES, var("d"), s), true, true},  // through the define
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wff_is_propositional(st, c.e, Nil, false), c.plain) << wff_text(c.e);
    EXPECT_EQ(Wff_is_propositional(st, c.e, Nil, true), c.with_next) << wff_text(c.e);
  }
  // a bare name in its context
  EXPECT_TRUE(Wff_is_propositional(st, op(OR, atom("s"), atom("i")), Nil, false));
}

}  // namespace
