// Booleanisation of operators and word constructions: constant folding,
// short circuits, case lifting, shifts and rotations by out-of-range
// amounts, extension, resizing and casts, and the reports of these rules.
#include "beval_fixture.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// Booleanises hand-built or parsed expressions over one small model and checks the exact nodes
// that come back. The fixture flattens that model and commits its layer before each test, so bit
// names can be looked up at once. Expected and actual results are compared by node pointer, which
// works because equal nodes are shared. Tests of words look at the single bits, least significant
// first, while tests of errors look at the report text or at failure nodes left inside the result.
class BEvalWordsTest : public BEvalTest {
 protected:
  void SetUp() override {
    BEvalTest::SetUp();
    build(
        "MODULE main\n"
        "VAR a : boolean; b : boolean; x : 0..3; z : 0..3;\n"
        "  u2 : unsigned word[2]; u4 : unsigned word[4]; v4 : unsigned word[4]; u8 : unsigned word[8];\n"
        "  s4 : signed word[4]; s8 : signed word[8]; k3 : unsigned word[3];\n");
    a = name("a");
  }
  node_ptr next(node_ptr n) { return node(NEXT, n); }
  std::vector<node_ptr> bits_of(const char* var) { return word_bits(BoolEnc_get_var_encoding(bool_enc, name(var))); }
  // Signed results pass this check too, since their bits come back under UNSIGNED_WORD as well. A
  // folded constant does not pass, being a NUMBER_UNSIGNED_WORD or NUMBER_SIGNED_WORD. A mismatch
  // yields an empty vector, so a loop over the result simply does not run.
  std::vector<node_ptr> result_bits(node_ptr e) {
    node_ptr r = beval(e);
    EXPECT_NE(r, nullptr);
    if (r == nullptr || node_get_type(r) != UNSIGNED_WORD) {
      ADD_FAILURE() << "not a word of bits: " << (r != nullptr ? text_of(r) : "<null>");
      return {};
    }
    return word_bits(r);
  }
  // Requires that a report ended the booleanisation: beval then gives null and hands back the
  // error text.
  std::string report_of(node_ptr e) {
    std::string report;
    EXPECT_EQ(beval(e, &report), nullptr);
    return report;
  }
  // The first failure node met in a walk of n, or null.
  node_ptr first_failure(node_ptr n) {
    // Names and numbers end the walk because their children need not be expression nodes. Word
    // constants are not among the stops, so pass in bits of a result, not a constant word.
    if (n == Nil || node_is_failure(n)) return n;
    const int kind = node_get_type(n);
    if (kind == ATOM || kind == NUMBER || kind == BIT || kind == DOT) return Nil;
    node_ptr f = first_failure(car(n));
    return f != Nil ? f : first_failure(cdr(n));
  }
  node_ptr a = nullptr;
};

TEST_F(BEvalWordsTest, ConstantsAreFolded) {
  EXPECT_EQ(beval(node(PLUS, uword(5, 4), uword(3, 4))), uword(8, 4));
  EXPECT_EQ(beval(node(LT, uword(5, 4), uword(3, 4))), F());
  // The pattern of -3 in four bits is 1101, which read as unsigned would be 13 and give FALSE.
  EXPECT_EQ(beval(node(LT, sword(-3, 4), sword(3, 4))), T());  // signed comparison
  // The left operand supplies the high bits: 01 and 01 join to 0101, which is 5. The result is
  // unsigned although the left operand is signed.
  EXPECT_EQ(beval(node(CONCATENATION, sword(1, 2), uword(1, 2))), uword(5, 4));
  EXPECT_EQ(beval(node(NOT, uword(5, 4))), uword(10, 4));
  EXPECT_EQ(beval(node(UMINUS, sword(3, 4))), sword(-3, 4));
  EXPECT_EQ(beval(node(CAST_WORD1, T())), uword(1, 1));
  EXPECT_EQ(beval(node(CAST_WORD1, F())), uword(0, 1));
  // The pattern 1001 stays and only its reading changes: -8 + 1 = -7.
  EXPECT_EQ(beval(node(CAST_SIGNED, uword(9, 4))), sword(-7, 4));
  EXPECT_EQ(beval(node(EXTEND, sword(-2, 4), number(2))), sword(-2, 6));
}

TEST_F(BEvalWordsTest, ConstantShiftsAndRotations) {
  EXPECT_EQ(beval(node(LSHIFT, uword(6, 4), number(1))), uword(12, 4));
  // An amount equal to the width is still allowed and clears the word; 5 is the first amount
  // reported for four bits.
  EXPECT_EQ(beval(node(LSHIFT, uword(6, 4), number(4))), uword(0, 4));
  EXPECT_EQ(beval(node(LSHIFT, uword(6, 4), number(0))), uword(6, 4));
  // The sign bit fills from the left: 1000 shifted by 2 is 1110, or -2. The amount word may have a
  // width of its own.
  EXPECT_EQ(beval(node(RSHIFT, sword(-8, 4), uword(2, 3))), sword(-2, 4));
  // A boolean amount counts as 0 or 1, so TRUE halves 8 to 4.
  EXPECT_EQ(beval(node(RSHIFT, uword(8, 4), T())), uword(4, 4));
  std::string report = report_of(node(LSHIFT, uword(6, 4), number(5)));
  EXPECT_NE(report.find("Error: Right operand of shift is out of range\n"), std::string::npos) << report;
  // A constant rotated by more than its width rotates by the remainder.
  EXPECT_EQ(beval(node(LROTATE, uword(3, 4), number(5))), uword(6, 4));
  EXPECT_EQ(beval(node(RROTATE, uword(3, 4), number(4))), uword(3, 4));
}

// Here booleanisation ends normally and the failures sit inside the resulting bits, unlike the
// constant shift by 5, which ends in a report.
TEST_F(BEvalWordsTest, OutOfRangeAmountsOnBitsBecomeFailures) {
  // A word of bits rotated by more than its width: every bit fails.
  for (node_ptr bit : result_bits(node(LROTATE, name("u4"), number(5)))) {
    EXPECT_TRUE(node_is_failure(bit)) << text_of(bit);
    EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr, bit), "Right operand of rotate operation is out of range");
  }
  // Shifted by a three-bit amount word: amounts 5 to 7 fall to the guarded
  // fill, whose failure survives where the fill is the sign bit.
  std::vector<node_ptr> shifted = result_bits(node(RSHIFT, name("s4"), name("k3")));
  ASSERT_EQ(shifted.size(), 4u);
  // For each amount from 0 to 4 the top bit is s4[3]. The failure is nested under conditions on
  // k3, hence the search instead of a direct test of the bit.
  node_ptr failure = first_failure(shifted[3]);
  ASSERT_NE(failure, nullptr) << text_of(shifted[3]);
  EXPECT_STREQ(ErrorMgr_failure_get_msg(errmgr, failure), "Right operand of shift operator is out of range");
}

TEST_F(BEvalWordsTest, DivisionByAWordThatMayBeZeroFailsAtTheDivisionsLine) {
  node_ptr div = expr("u4 / v4");
  std::vector<node_ptr> bits = result_bits(div);
  node_ptr failure = Nil;
  for (node_ptr b : bits) {
    // Keeps the first failure found, from the lowest bit upwards.
    if (failure == Nil) failure = first_failure(b);
  }
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, failure), FAILURE_DIV_BY_ZERO);
  EXPECT_EQ(ErrorMgr_failure_get_lineno(errmgr, failure), node_get_lineno(div));
}

TEST_F(BEvalWordsTest, WordCases) {
  // x ranges over 0..3, so x = 5 is FALSE; its branch is dropped and no value is left.
  std::string report = report_of(expr("case x = 5 : u4; esac"));
  EXPECT_NE(report.find("Error: in conditional expression all conditions are false and there is no default case :  "),
            std::string::npos)
      << report;
  // A TRUE condition gives its value; FALSE conditions are dropped.
  EXPECT_EQ(beval(expr("case x = 7 : v4; TRUE : u4; esac")), beval(name("u4")));
  // The branch for x = 9 disappears, leaving u4 when a holds and zero otherwise, so bit i is a
  // conditional between u4[i] and FALSE.
  std::vector<node_ptr> bits = result_bits(expr("case a : u4; x = 9 : v4; TRUE : 0ud4_0; esac"));
  std::vector<node_ptr> u4 = bits_of("u4");
  ASSERT_EQ(bits.size(), 4u);
  for (size_t i = 0; i < 4; i++) EXPECT_EQ(bits[i], ExprMgr_ite(em, a, u4[i], F(), st));
}

TEST_F(BEvalWordsTest, ExtensionResizingAndCasts) {
  std::vector<node_ptr> s4 = bits_of("s4");
  std::vector<node_ptr> u4 = bits_of("u4");
  std::vector<node_ptr> s8 = bits_of("s8");
  std::vector<node_ptr> u8 = bits_of("u8");
  EXPECT_EQ(result_bits(expr("extend(s4, 2)")), (std::vector<node_ptr>{s4[0], s4[1], s4[2], s4[3], s4[3], s4[3]}));
  EXPECT_EQ(result_bits(expr("extend(u4, 2)")), (std::vector<node_ptr>{u4[0], u4[1], u4[2], u4[3], F(), F()}));
  EXPECT_EQ(result_bits(expr("resize(u8, 4)")), (std::vector<node_ptr>{u8[0], u8[1], u8[2], u8[3]}));
  // Narrowing a signed word keeps the low three bits and the sign: -100, or 10011100, becomes
  // 1100, which is -4.
  EXPECT_EQ(result_bits(expr("resize(s8, 4)")), (std::vector<node_ptr>{s8[0], s8[1], s8[2], s8[7]}));
  EXPECT_EQ(result_bits(expr("resize(u4, 12)")).size(), 12u);
  EXPECT_EQ(beval(expr("signed(u4)")), beval(name("u4")));
  EXPECT_EQ(beval(expr("unsigned(s4)")), beval(name("s4")));
  // Two booleans join into a two-bit word with the left one on top, so b comes first in this list.
  EXPECT_EQ(result_bits(node(CONCATENATION, a, name("b"))), (std::vector<node_ptr>{name("b"), a}));
  EXPECT_EQ(result_bits(expr("u4[2:1]")), (std::vector<node_ptr>{u4[1], u4[2]}));
}

// Resizing a signed word to width 1 keeps its sign bit; before, it selected
// the bits -1 down to 0 and ended the process.
TEST_F(BEvalWordsTest, ResizingASignedWordToOneBitKeepsTheSignBit) {
  EXPECT_EQ(result_bits(expr("resize(s4, 1)")), (std::vector<node_ptr>{bits_of("s4")[3]}));
  EXPECT_EQ(result_bits(expr("resize(s8, 1)")), (std::vector<node_ptr>{bits_of("s8")[7]}));
}

TEST_F(BEvalWordsTest, UnderNextEveryBitIsTheNextOne) {
  std::vector<node_ptr> u4 = bits_of("u4");
  std::vector<node_ptr> s4 = bits_of("s4");
  EXPECT_EQ(result_bits(next(expr("extend(s4, 1)"))),
            (std::vector<node_ptr>{next(s4[0]), next(s4[1]), next(s4[2]), next(s4[3]), next(s4[3])}));
  EXPECT_EQ(result_bits(next(expr("unsigned(s4)"))), result_bits(next(name("s4"))));
  // The bit shifted in is the constant FALSE, which is not wrapped in NEXT.
  EXPECT_EQ(result_bits(next(expr("u4 << 1"))), (std::vector<node_ptr>{F(), next(u4[0]), next(u4[1]), next(u4[2])}));
}

TEST_F(BEvalWordsTest, BooleanConnectivesShortCircuit) {
  // The right operand warns of its dropped failure branch when it is
  // booleanised: behind a constant left operand it never is.
  node_ptr warns = expr("case a : TRUE; esac");
  // Discards earlier error text, so the check for silence below covers just the three
  // short-circuited calls.
  err_text();
  // These calls bypass beval, which reads the error text itself and would swallow the warning
  // being tested.
  EXPECT_EQ(Compile_expr2bexpr(enc, nullptr, node(AND, F(), warns)), F());
  EXPECT_EQ(Compile_expr2bexpr(enc, nullptr, node(OR, T(), warns)), T());
  EXPECT_EQ(Compile_expr2bexpr(enc, nullptr, node(IMPLIES, F(), warns)), T());
  EXPECT_EQ(err_text(), "");
  // TRUE on the left decides nothing, so the right operand is booleanised: it reduces to a and the
  // warning appears.
  EXPECT_EQ(Compile_expr2bexpr(enc, nullptr, node(AND, T(), warns)), a);
  EXPECT_NE(err_text(), "");
  // With FALSE below TRUE, a < b holds just when a is false and b is true.
  EXPECT_EQ(beval(node(LT, a, name("b"))), ExprMgr_and(em, ExprMgr_not(em, a), name("b")));
}

TEST_F(BEvalWordsTest, CasesComparedWithAValueAreSplitPerBranch) {
  // The comparison moves into the branches, so both spellings must give the same node; the next
  // check does the same with the constant on the left.
  EXPECT_EQ(beval(expr("(case a : x; TRUE : z; esac) = 2")), beval(expr("case a : x = 2; TRUE : z = 2; esac")));
  EXPECT_EQ(beval(expr("2 = (case a : x; TRUE : z; esac)")), beval(expr("case a : 2 = x; TRUE : 2 = z; esac")));
  EXPECT_EQ(beval(expr("x != 1")), ExprMgr_not(em, beval(expr("x = 1"))));
}

TEST_F(BEvalWordsTest, OperatorReports) {
  // The nodes are built directly because expr would type-check them first. Each message is matched
  // as a part of the report, and an entry that booleanises without a report fails in report_of.
  struct Case {
    node_ptr e;
    const char* message;
  } cases[] = {
      {node(EQUAL, atom_named("nowhere"), a), "expr2bexpr_recur_binary: operands have invalid types"},
      {node(AND, name("x"), name("z")), "Only booleans can have above operators,but here are scalars"},
      {node(NOT, atom_named("nowhere")), "expr2bexpr_recur_unary: operand has invalid type"},
      {node(LSHIFT, atom_named("nowhere"), number(1)), "expr2bexpr_shift: operand has invalid type"},
      {node(LROTATE, atom_named("nowhere"), number(1)), "expr2bexpr_rotate: operand has invalid type"},
      {node(CAST_TOINT, a), "Number can not be casted to boolean"},
  };
  for (const Case& c : cases) {
    const std::string report = report_of(c.e);
    EXPECT_NE(report.find(c.message), std::string::npos) << c.message << "\n" << report;
  }
}

}  // namespace
