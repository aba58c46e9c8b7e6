// The evaluator of expressions under the values of a step: constants,
// symbols and next, operators, case lists, set membership, word-array
// reads with their bound test, failures and the cache per context.
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/trace/BaseEvaluator_private.h"
#include "checker/core/trace/trace_fixture.h"

namespace {

class BaseEvaluatorTest : public TraceEnvTest {
 protected:
  void SetUp() override {
    TraceEnvTest::SetUp();
    ev = BaseEvaluator_create();
    values = new_assoc();
    BaseEvaluator_set_context(ev, st, values);
  }
  void TearDown() override {
    BaseEvaluator_destroy(ev);
    free_assoc(values);
    TraceEnvTest::TearDown();
  }
  void set(node_ptr key, node_ptr value) { insert_assoc(values, key, value); }
  std::string failure(node_ptr result) {
    if (result == Nil || node_get_type(result) != FAILURE) return "<not a failure>";
    return ErrorMgr_failure_get_msg(errmgr, result);
  }
  node_ptr case_of(node_ptr cond, node_ptr value, node_ptr rest) { return op(CASE, op(COLON, cond, value), rest); }

  BaseEvaluator_ptr ev = nullptr;
  hash_ptr values = nullptr;
};

TEST_F(BaseEvaluatorTest, ExpressionsEvaluateToConstants) {
  set(n("x"), num(3));
  set(op(NEXT, n("x")), num(5));
  set(n("y"), F());
  const struct {
    const char* what;
    node_ptr expr;
    node_ptr expected;
  } cases[] = {
      {"number", num(7), num(7)},
      {"true", T(), T()},
      {"x + 1", op(PLUS, n("x"), num(1)), num(4)},
      {"next(x)", op(NEXT, n("x")), num(5)},
      {"next(x + 1)", op(NEXT, op(PLUS, n("x"), num(1))), num(6)},
      {"!y", op(NOT, n("y")), T()},
      {"x = 3", op(EQUAL, n("x"), num(3)), T()},
      {"case y: 1; TRUE: x", case_of(n("y"), num(1), case_of(T(), n("x"), Nil)), num(3)},
      {"2 in {1, 2}", op(SETIN, num(2), op(UNION, num(1), num(2))), T()},
      {"3 in {1, 2}", op(SETIN, num(3), op(UNION, num(1), num(2))), F()},
  };
  for (const auto& c : cases) EXPECT_EQ(BaseEvaluator_evaluate(ev, c.expr), c.expected) << c.what;
}

// Symbolic constants of the table fold as numbers do: an enumeration
// variable compared with a constant it does not hold is FALSE, so that a
// define over it has a value in every step.
TEST_F(BaseEvaluatorTest, SymbolicConstantsCompare) {
  SymbLayer_declare_constant(layer, n("red"));
  SymbLayer_declare_constant(layer, n("green"));
  set(n("c"), n("red"));
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(EQUAL, n("c"), n("green"))), F());
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(NOTEQUAL, n("c"), n("green"))), T());
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(EQUAL, n("c"), n("red"))), T());
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(AND, op(EQUAL, n("c"), n("green")), T())), F());
}

TEST_F(BaseEvaluatorTest, MissingValuesGiveFailuresNotAborts) {
  set(n("y"), T());
  EXPECT_EQ(failure(BaseEvaluator_evaluate(ev, op(PLUS, n("x"), num(1)))), "Uknown symbol: 'x'");
  set(n("x"), num(3));
  EXPECT_EQ(failure(BaseEvaluator_evaluate(ev, op(NEXT, n("x")))), "Uknown symbol: 'next(x)'");
  // A failing condition is the result of the whole case list.
  node_ptr c = case_of(n("z"), num(1), case_of(T(), num(2), Nil));
  EXPECT_EQ(failure(BaseEvaluator_evaluate(ev, c)), "Uknown symbol: 'z'");
  node_ptr result = BaseEvaluator_evaluate(ev, op(AND, n("y"), n("z")));
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, result), FAILURE_UNSPECIFIED);
  EXPECT_EQ(ErrorMgr_failure_get_lineno(errmgr, result), -1);
  EXPECT_EQ(err_text(), "");
}

// An operation that has no value at the step's values (a division by 0, a
// shift past the width) is a failure, not an error that ends the step; a
// connective an operand with a value decides has that value, and toint of
// a word is its integer.
TEST_F(BaseEvaluatorTest, UndefinedOperationsAreFailuresAConnectiveMayDecide) {
  set(n("d"), num(0));
  set(n("k"), num(5));
  set(n("w"), uword(9, 4));
  set(n("y"), F());
  node_ptr by_zero = op(EQUAL, op(DIVIDE, num(3), n("d")), num(1));
  node_ptr shifted = op(EQUAL, op(RSHIFT, n("w"), n("k")), uword(0, 4));
  EXPECT_EQ(failure(BaseEvaluator_evaluate(ev, by_zero)), "Division by zero");
  EXPECT_EQ(failure(BaseEvaluator_evaluate(ev, op(MOD, n("w"), uword(0, 4)))), "Division by zero");
  EXPECT_EQ(failure(BaseEvaluator_evaluate(ev, shifted)), "Right operand of shift is out of range");
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(AND, n("y"), by_zero)), F());
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(AND, shifted, n("y"))), F());
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(OR, by_zero, op(NOT, n("y")))), T());
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(IMPLIES, n("y"), shifted)), T());
  EXPECT_EQ(failure(BaseEvaluator_evaluate(ev, op(OR, by_zero, n("y")))), "Division by zero");
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(CAST_TOINT, n("w"))), num(9));
  auto words = static_cast<WordNumberMgr_ptr>(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  node_ptr minus_three = op(NUMBER_SIGNED_WORD, (node_ptr)WordNumberMgr_signed_integer_to_word_number(words, -3, 8));
  EXPECT_EQ(BaseEvaluator_evaluate(ev, op(CAST_TOINT, minus_three)), num(-3));
  EXPECT_EQ(err_text(), "");
}

TEST_F(BaseEvaluatorTest, NewContextStartsANewCache) {
  node_ptr body = op(PLUS, n("x"), num(1));
  set(n("x"), num(3));
  EXPECT_EQ(BaseEvaluator_evaluate(ev, body), num(4));
  hash_ptr other = new_assoc();
  insert_assoc(other, n("x"), num(7));
  BaseEvaluator_set_context(ev, st, other);
  EXPECT_EQ(BaseEvaluator_evaluate(ev, body), num(8));
  BaseEvaluator_set_context(ev, st, values);
  free_assoc(other);
}

class WordArrayReadTest : public BaseEvaluatorTest {
 protected:
  void SetUp() override {
    BaseEvaluatorTest::SetUp();
    SymbType_ptr element = SymbTablePkg_unsigned_word_type(env, 4);
    SymbLayer_declare_state_var(layer, n("m"),
                                SymbType_create(env, TAG_WORDARRAY, op(CONS, num(2), (node_ptr)element)));
    // m = write(write(constarray(typeof(m), 0), 1, 7), 1, 9)
    node_ptr base = op(CONST_ARRAY, op(TYPEOF, n("m")), uword(0, 4));
    node_ptr once = op(WAWRITE, base, op(WAWRITE, uword(1, 2), uword(7, 4)));
    set(n("m"), op(WAWRITE, once, op(WAWRITE, uword(1, 2), uword(9, 4))));
  }
  node_ptr read(node_ptr index) { return BaseEvaluator_evaluate(ev, op(WAREAD, n("m"), index)); }
};

TEST_F(WordArrayReadTest, ReadsFindTheLastWriteOrTheConstant) {
  EXPECT_EQ(read(uword(1, 2)), uword(9, 4));
  EXPECT_EQ(read(uword(3, 2)), uword(0, 4));
  set(n("x"), uword(1, 2));
  EXPECT_EQ(read(n("x")), uword(9, 4));
}

// The index width bounds an integer index as it bounds a word one.
TEST_F(WordArrayReadTest, IntegerIndexGetsTheBoundTest) {
  EXPECT_EQ(failure(read(num(4))), "Out of bound read for a word array: (size, index) = '(0ud2_3, 4)'\n");
  EXPECT_EQ(failure(read(num(-1))), "Out of bound read for a word array: (size, index) = '(0ud2_3, -1)'\n");
  EXPECT_EQ(read(num(3)), uword(0, 4));
}

TEST_F(WordArrayReadTest, ReadOfSomethingElseIsAnUnknownExpression) {
  set(n("x"), num(5));
  EXPECT_EQ(failure(BaseEvaluator_evaluate(ev, op(WAREAD, n("x"), uword(1, 2)))), "Uknown expression: '5'");
}

}  // namespace
