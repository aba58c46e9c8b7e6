/*
 * Has the environment's master recognizer assign a logic class to small expressions and compares
 * the class, the recorded entries and the reported text with what is expected. The tests reach one
 * shared recognizer through the fixture, so a class recorded or planted by one call is seen by
 * later ones in the same test. Expressions without a class end in one of two ways: EXP_ERROR with
 * a warning, or an aborted operation.
 */
#include <gtest/gtest.h>

#include "checker/core/wff/lr/MasterLogicRecognizer_private.h"
#include "wff_fixture.h"

namespace {

class LogicRecognizerTest : public WffEnvTest {
 protected:
  MasterLogicRecognizer_ptr master() {
    return MASTER_LOGIC_RECOGNIZER(MarvoEnv_get_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
  }
  int cls(node_ptr e, node_ptr ctx = Nil) { return MasterLogicRecognizer_recognize(master(), e, ctx); }
};

TEST_F(LogicRecognizerTest, ClassesOfExpressions) {
  node_ptr x = var("x"), y = var("y"), p = var("p"), q = var("q"), a = var("a");
  node_ptr next_eq = op(EQUAL, op(NEXT, x), y);
  // In mixed conjunctions CTL outranks LTL, and LTL outranks a plain expression: AG p & G q is
  // EXP_CTL, a & (p U q) is EXP_LTL.
  struct {
    node_ptr e;
    int expected;
  } cases[] = {
      {op(EQUAL, op(PLUS, x, num(1)), y), EXP_SIMPLE},
      {next_eq, EXP_NEXT},
      {op(OP_GLOBAL, next_eq), EXP_LTL},
      {op(AND, op(AG, p), op(OP_GLOBAL, q)), EXP_CTL},
      {op(AND, a, op(UNTIL, p, q)), EXP_LTL},
      {op(RELEASES, p, q), EXP_LTL},
      {op(OR, p, op(TRIGGERED, p, q)), EXP_LTL},
      {op(NOT, op(BOUNDED_S, op(SINCE, p, q), op(TWODOTS, num(0), num(2)))), EXP_LTL},
      // the outermost temporal operator decides, the connective keeps the strongest
      {op(EX, op(OP_GLOBAL, p)), EXP_CTL},
      {op(OP_FUTURE, op(AG, p)), EXP_LTL},
      {op(NFUNCTION, atom("f"), op(CONS, x, op(CONS, op(NEXT, y), Nil))), EXP_NEXT},
      {op(NFUNCTION, atom("f"), Nil), EXP_SIMPLE},
      {op(CASE, op(COLON, p, op(NEXT, x)), y), EXP_NEXT},
      {op(CAST_BOOL, op(WAREAD, x, y)), EXP_SIMPLE},
      {op(CONTEXT, atom("m"), op(OP_ONCE, p)), EXP_LTL},
  };
  for (const auto& c : cases) EXPECT_EQ(cls(c.e), c.expected) << wff_text(c.e);
}

TEST_F(LogicRecognizerTest, RecordsCompositesPerContext) {
  node_ptr e = op(AND, var("p"), op(NEXT, var("q")));
  node_ptr m = atom("m");
  EXPECT_EQ(cls(e), EXP_NEXT);
  EXPECT_EQ(cls(e), EXP_NEXT);
  // classifying in a context records a second entry under the CONTEXT key;
  // a leaf is never recorded
  EXPECT_EQ(cls(e, m), EXP_NEXT);
  EXPECT_EQ(cls(var("p")), EXP_SIMPLE);
  EXPECT_EQ(master_logic_recognizer_lookup(master(), e, Nil), EXP_NEXT);
  EXPECT_EQ(master_logic_recognizer_lookup(master(), e, m), EXP_NEXT);
  EXPECT_EQ(master_logic_recognizer_lookup(master(), var("p"), Nil), EXP_NONE);
  // The context is part of the key: e was recorded for Nil and for m, so a third context finds
  // nothing.
  EXPECT_EQ(master_logic_recognizer_lookup(master(), e, atom("other")), EXP_NONE);
  // a recorded class is answered as recorded, without walking again
  node_ptr planted = op(AND, var("r"), var("s"));
  // r & s would classify as EXP_SIMPLE, so EXP_CTL can only come from the planted entry, both for
  // the conjunction itself and for the OR around it.
  master_logic_recognizer_insert(master(), planted, Nil, EXP_CTL);
  EXPECT_EQ(cls(planted), EXP_CTL);
  EXPECT_EQ(cls(op(OR, planted, var("t"))), EXP_CTL);
  EXPECT_EQ(error_text(), "");
}

TEST_F(LogicRecognizerTest, WithoutRecognizersEveryExpressionIsUnknown) {
  // Created directly, this recognizer has no others registered with it, so even p & q finds no
  // class. The test owns it and destroys it.
  MasterLogicRecognizer_ptr bare = MasterLogicRecognizer_create(env);
  node_ptr e = op(AND, var("p"), var("q"));
  EXPECT_EQ(MasterLogicRecognizer_recognize(bare, e, Nil), EXP_ERROR);
  EXPECT_NE(error_text().find("Warning: no compatible logic recognizer found for expression:\n(p & q)\n"),
            std::string::npos)
      << error_text();
  MasterLogicRecognizer_destroy(bare);

  // a kind outside every registered range is unknown as well, and so is
  // whatever contains it
  EXPECT_EQ(cls(op(AND, var("p"), op(ATTIME, var("q"), num(3)))), EXP_ERROR);
}

TEST_F(LogicRecognizerTest, UnhandledCoreKindAbortsTheOperation) {
  // EQDEF does not end like ATTIME above: the call is aborted instead of returning EXP_ERROR, so
  // it runs inside reports().
  node_ptr e = op(AND, var("p"), op(EQDEF, var("x"), num(1)));
  EXPECT_TRUE(reports([&] { cls(e); }));
  EXPECT_NE(error_text().find("Internal Error: unhandled operator in expr \n"), std::string::npos) << error_text();
}

}  // namespace
