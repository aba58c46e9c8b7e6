// The golden table: expressions read from text over one set of
// declarations, each with the type it gets or the exact report it makes,
// covering the model language's operators kind by kind.
#include "tc_fixture.h"

#include "checker/core/utils/WordNumber.h"

namespace {

// One expectation of the table. A row passes only when the type and the error text both match, so
// a wrong message fails it just as a wrong type does. The members are plain pointers to string
// literals, which live as long as the program, so nothing here needs freeing.
struct GoldenRow {
  // Read by the fixture's expr(), which takes a leading "CTL ", "LTL " or "CMP " as a choice of
  // reader and strips it, so these words are not part of the expression. A text containing "next("
  // is read as a next expression; without one of these marks it is a simple expression. "CTL EX b"
  // thus reaches the parser as "EX b" under the CTLWFF head.
  const char* text;
  // Compared with what show() returns, so the spelling must be the type printer's own. type_of()
  // gives "<fatal>" when a report ends the check early, so "error" here also says that the type
  // checker came back normally with its error type.
  const char* type;    // the type shown, "error" for the error type
  const char* report;  // the exact error output ("" for none)
};

// Names come from declare_model(), except zz, which stays undeclared to get the report for unknown
// names. An operand that is already ill typed is reported once, by its own rule: "zz & zz" expects
// no further complaint about "&". Widths can be worked out by hand: s3 :: u5 has 3 + 5 = 8 bits,
// s8[3:0] has 3 - 0 + 1 = 4 and comes out unsigned, extend(s8, 4) has 8 + 4 = 12 and stays signed,
// while resize(w8, 16) simply takes 16. Limits are tested on both sides: w8 << 8 passes and w8 <<
// 9 does not.
const GoldenRow golden_rows[] = {
    {"TRUE", "boolean", ""},
    {"7", "integer", ""},
    {"1..3", "integer-set", ""},
    {"0ud4_3", "unsigned word[4]", ""},
    {"-0sd8_3", "signed word[8]", ""},
    {"a", "symbolic-enum", ""},
    {"e", "symbolic-enum", ""},
    {"d", "integer", ""},
    {"arr", "array 0..2 of boolean", ""},
    {"arr[1]", "boolean", ""},
    {"arr[i]", "boolean", ""},
    {"b & c", "boolean", ""},
    {"x4 & y4", "unsigned word[4]", ""},
    {"x4 & w8", "error",
     "\nTYPE ERROR file stdin : illegal operand types of \"&\" : unsigned word[4] and unsigned word[8]\n"},
    {"b & i", "error", "\nTYPE ERROR file stdin : illegal operand types of \"&\" : boolean and integer\n"},
    {"b | c", "boolean", ""},
    {"b xor c", "boolean", ""},
    {"b xnor c", "boolean", ""},
    {"b -> c", "boolean", ""},
    {"b <-> c", "boolean", ""},
    {"!b", "boolean", ""},
    {"!x4", "unsigned word[4]", ""},
    {"!i", "error", "\nTYPE ERROR file stdin : illegal operand type of \"!\" : integer\n"},
    {"zz & zz", "error", "\nTYPE ERROR file stdin : undefined identifier 'zz'\n"},
    {"b -> next(b)", "boolean", ""},
    {"next(i)", "integer", ""},
    {"CTL EX b", "boolean", ""},
    {"CTL AG (b -> AF c)", "boolean", ""},
    {"CTL E [ b U c ]", "boolean", ""},
    {"CTL A [ b U c ]", "boolean", ""},
    {"CTL EBF 0..0 b", "boolean", ""},
    {"CTL EBF 2..1 b", "error", "\nTYPE ERROR file stdin : Invalid range in expression 'EBF 2..1 b'\n"},
    {"CTL ABG 1..3 b", "boolean", ""},
    {"CTL EBG 0..2 i", "error", "\nTYPE ERROR file stdin : illegal operand type of \"EBG\" : integer\n"},
    {"CTL E [ b BU 1..2 c ]", "boolean", ""},
    {"CTL A [ b BU 1..2 c ]", "boolean", ""},
    {"CMP MIN [ b, c ]", "boolean", ""},
    {"CMP MAX [ b, i ]", "error", "\nTYPE ERROR file stdin : illegal operand types of \"MAX\" : boolean and integer\n"},
    {"LTL b T c", "boolean", ""},
    {"LTL b V c", "boolean", ""},
    {"LTL X~ b", "error", "\nTYPE ERROR file stdin : type checking of X_TILDE is not supported\n"},
    {"LTL Y~ b", "error", "\nTYPE ERROR file stdin : type checking of Y_TILDE is not supported\n"},
    {"LTL b U[1, 2] c", "boolean", ""},
    {"LTL X b", "boolean", ""},
    {"LTL G F b", "boolean", ""},
    {"LTL Y b", "boolean", ""},
    {"LTL Z b", "boolean", ""},
    {"LTL H b", "boolean", ""},
    {"LTL O b", "boolean", ""},
    {"LTL b U c", "boolean", ""},
    {"LTL b S c", "boolean", ""},
    {"LTL G i", "error", "\nTYPE ERROR file stdin : illegal operand type of \"G\" : integer\n"},
    {"i + 1", "integer", ""},
    {"r + 1", "real", ""},
    {"i - j", "integer", ""},
    {"i * j", "integer", ""},
    {"i / j", "integer", ""},
    {"i mod j", "integer", ""},
    {"x4 + y4", "unsigned word[4]", ""},
    {"w8 + 1", "error", "\nTYPE ERROR file stdin : illegal operand types of \"+\" : unsigned word[8] and integer\n"},
    {"x4 mod y4", "unsigned word[4]", ""},
    {"-i", "integer", ""},
    {"-b", "error", "\nTYPE ERROR file stdin : illegal operand types of \"unary -\" : boolean\n"},
    {"count(b, c)", "integer", ""},
    {"count(b, 3)", "error", "\nTYPE ERROR file stdin : illegal non-boolean expressions for \"count\" operator\n"},
    {"i = j", "boolean", ""},
    {"e = a", "boolean", ""},
    {"x4 = y4", "boolean", ""},
    {"b != c", "boolean", ""},
    {"i < j", "boolean", ""},
    {"r >= i", "boolean", ""},
    {"x4 <= y4", "boolean", ""},
    {"b < c", "error", "\nTYPE ERROR file stdin : illegal operand types of \"<\" : boolean and boolean\n"},
    {"arr = arr", "boolean", ""},
    {"arr = arr2", "error",
     "\nTYPE ERROR file stdin : illegal operand types of \"=\" : array 0..2 of boolean and array 0..1 of "
     "boolean\n"},
    {"{1, 2} union {3}", "integer-set", ""},
    {"i in {1, 2}", "boolean", ""},
    {"b in {1, 2}", "error", "\nTYPE ERROR file stdin : illegal operand types of \"in\" : boolean and integer-set\n"},
    {"case b : 1 ; TRUE : 2 ; esac", "integer", ""},
    {"case b : 1 ; TRUE : a ; esac", "integer-and-symbolic-enum", ""},
    {"case i : 1 ; TRUE : 2 ; esac", "error",
     "\nTYPE ERROR file stdin : illegal left operand type of \":\". It should be boolean, but is integer\n"},
    {"case b : x4 ; TRUE : c ; esac", "error",
     "\nTYPE ERROR file stdin : illegal types of \"case\" list elements : unsigned word[4] and boolean\n"},
    {"b ? 1 : 2", "integer", ""},
    {"b ? x4 : c", "error",
     "\nTYPE ERROR file stdin : illegal types of \"then\" and \"else\" expressions : unsigned word[4] and "
     "boolean\n"},
    {"x4 << 2", "unsigned word[4]", ""},
    {"w8 << 8", "unsigned word[8]", ""},
    {"w8 << 9", "error", "\nTYPE ERROR file stdin : word shift is out of range [0..width] ('<<' operator)\n"},
    {"w8 >> i", "unsigned word[8]", ""},
    {"i << 2", "error", "\nTYPE ERROR file stdin : illegal operand types of \"<<\" : integer and integer\n"},
    {"s3 :: u5", "unsigned word[8]", ""},
    {"b :: u5", "error", "\nTYPE ERROR file stdin : illegal operand types of \"::\" : boolean and unsigned word[5]\n"},
    {"w8[7:0]", "unsigned word[8]", ""},
    {"s8[3:0]", "unsigned word[4]", ""},
    {"w8[8:0]", "error",
     "\nTYPE ERROR file stdin : out of Word's width index or first index smaller than the second one ('[ : ]' "
     "operator)\n"},
    {"w8[0:1]", "error",
     "\nTYPE ERROR file stdin : out of Word's width index or first index smaller than the second one ('[ : ]' "
     "operator)\n"},
    {"w8[i:0]", "error", "\nTYPE ERROR file stdin : Expected constant expression in 'w8[i : 0]'\n"},
    {"b[0:0]", "error",
     "\nTYPE ERROR file stdin : illegal operand types of \"[ : ]\" : boolean, integer and integer\n"},
    {"extend(s8, 4)", "signed word[12]", ""},
    {"extend(s8, -1)", "error",
     "\nTYPE ERROR file stdin : word width is out of range [1..{MAX}] ('extend' operator)\n"},
    {"extend(b, 1)", "error", "\nTYPE ERROR file stdin : illegal operand type of \"extend\" : boolean\n"},
    {"resize(w8, 16)", "unsigned word[16]", ""},
    {"resize(w8, 0)", "error", "\nTYPE ERROR file stdin : word width is out of range [1..{MAX}] ('resize' operator)\n"},
    {"resize(w8, i)", "error", "\nTYPE ERROR file stdin : Expected constant expression in 'resize(w8, i)'\n"},
    {"sizeof(w8)", "integer", ""},
    {"sizeof(b)", "error", "\nTYPE ERROR file stdin : illegal operand type of \"sizeof\" : boolean\n"},
    {"toint(w8)", "integer", ""},
    {"toint(b)", "integer", ""},
    {"bool(5)", "boolean", ""},
    {"bool(w2)", "error", "\nTYPE ERROR file stdin : illegal operand type of \"bool\" : unsigned word[2]\n"},
    {"word1(b)", "unsigned word[1]", ""},
    {"signed(w8)", "signed word[8]", ""},
    {"unsigned(s8)", "unsigned word[8]", ""},
    {"signed(s8)", "error", "\nTYPE ERROR file stdin : illegal operand type of \"signed\" : signed word[8]\n"},
    {"uwconst(3, 5)", "unsigned word[5]", ""},
    {"swconst(-3, 5)", "signed word[5]", ""},
    {"unsigned word[6](i)", "unsigned word[6]", ""},
    {"READ(m, 0ud4_1)", "unsigned word[8]", ""},
    {"READ(m, 0ud3_1)", "error",
     "\nTYPE ERROR file stdin : in READ operator the width of address operand is not consistent with "
     "word-array operand\n"},
    {"WRITE(m, 0ud4_1, w8)", "array word[4] of unsigned word[8]", ""},
    {"WRITE(m, 0ud4_1, b)", "error",
     "\nTYPE ERROR file stdin : in WRITE expression the width of address or value operands is not consistent "
     "with word-array operand\n"},
    {"READ(ia, 3)", "integer", ""},
    {"WRITE(ia, 3, b)", "error",
     "\nTYPE ERROR file stdin : illegal operand types of \"WRITE\" : array integer of integer, integer and "
     "boolean\n"},
    {"b[1]", "error", "\nTYPE ERROR file stdin : illegal expression 'b[1]'\n"},
    {"signed word[6](i)", "signed word[6]", ""},
    {"unsigned word[6](b)", "error",
     "\nTYPE ERROR file stdin : illegal operand types of \"to_unsigned_word\" : boolean and integer\n"},
    {"CONSTARRAY(typeof(ia), 0)", "array integer of integer", ""},
    {"f(i)", "error", "\nTYPE ERROR file stdin : type checking of function calls is not supported\n"},
    {"floor(r)", "error", "\nTYPE ERROR file stdin : type checking of floor is not supported\n"},
    {"1.5", "error", "\nTYPE ERROR file stdin : type checking of real constants is not supported\n"},
};

}  // namespace

class GoldenTableTest : public TypeCheckTest {};

// The rows share one environment and one set of declarations, so a new row must not need a
// declaration that would change the result of another. The checks are EXPECT and not ASSERT, so a
// failing row is named by its text and the loop goes on to the next.
TEST_F(GoldenTableTest, EveryRowGetsItsTypeOrItsReport) {
  declare_model();
  for (const GoldenRow& row : golden_rows) {
    // found() and not expr(): the tree goes through the normalizer, so equal sub-expressions, such
    // as both sides of "arr = arr", are one node when the type checker meets them.
    node_ptr e = found(row.text);
    if (e == Nil) continue;  // reported by the reader helper
    // Reading the error text also empties it. The result is dropped here so that anything printed
    // while the text was read cannot end up in the comparison below.
    errors();
    // This call does the type checking and so writes the report. It has to come before the
    // errors() that is compared, which would otherwise find nothing.
    EXPECT_EQ(type_of(e), row.type) << row.text;
    std::string report = row.report;
    // The widest word is asked for at run time, so the rows do not fix a number that belongs to
    // WordNumber. Only the first "{MAX}" of a report is replaced, which is enough while no row
    // holds two.
    const size_t max = report.find("{MAX}");
    // The 5 is the length of "{MAX}". The range in the "extend" and "resize" reports, written
    // "[1..{MAX}]" in the table, then ends in the real limit.
    if (max != std::string::npos) report.replace(max, 5, std::to_string(WordNumber_max_width()));
    // Rows with an empty report are compared too, so a stray warning fails a row even when its
    // type is right.
    EXPECT_EQ(errors(), report) << row.text;
  }
}
