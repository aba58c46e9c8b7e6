// The reader of the solver's native infix syntax: the binding and
// associativity of every level, names, numbers and keywords, and the
// errors that come back as messages (with the line reached) instead of
// ending the process.
#include <string>
#include <vector>

#include "extension/core/zoltrix/enc/zoltReader.h"
#include "extension/core/zoltrix/zoltrixCompat.h"

namespace {

// Each text is parsed in a live solver environment and the result compared, by its impl, with a
// term built directly through the solver's API. SetUp declares the symbols first, because reading
// a text declares nothing: an unknown name is an error. The one-letter and capitalised helpers
// build the expected terms, and have to produce the same shape as the reader does, since equal
// meaning is not enough for equal impl. A refused text yields the error term together with a
// message.
class ZoltReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg = zolt_create_config();
    // f takes a boolean argument.
    zolt_set_option(cfg, "allow_bool_function_args", "true");
    // The environment is created from cfg, so options have to be set before this line.
    e = zolt_create_env(cfg);
    // Order matters: the tests pick these by position, 0 to 2 through A(), B() and C(), and 3 to
    // 10 directly, so new names belong at the end. And, AND2 and andx must stay names although
    // "and" and "AND" are operators. The last name includes its quotes.
    for (const char* n : {"a", "b", "c", "And", "AND2", "andx", "x.y::z", "$x", "_", "a@b", "\"x[2]__AT0\""}) {
      bools.push_back(var(n, zolt_get_bool_type(e)));
    }
    for (const char* n : {"x", "y", "z"}) ints.push_back(var(n, zolt_get_integer_type(e)));
    r = var("r", zolt_get_rational_type(e));
    // One array serves both declarations: f takes all three sorts, while g has arity 1 and so uses
    // just the leading integer.
    const zolt_type args[] = {zolt_get_integer_type(e), zolt_get_rational_type(e), zolt_get_bool_type(e)};
    f = zolt_declare_uif(e, "f", zolt_get_integer_type(e), 3, args);
    g = zolt_declare_uif(e, "g", zolt_get_integer_type(e), 1, args);
  }
  void TearDown() override {
    // The environment goes before the configuration it was created from.
    zolt_destroy_env(e);
    zolt_destroy_config(cfg);
  }
  zolt_term var(const char* name, zolt_type t) { return zolt_make_constant(e, zolt_declare_variable(e, name, t)); }
  zolt_term read(const std::string& text, std::string* message = nullptr) {
    return zolt_from_zolt_string_ext(e, text.c_str(), message);
  }
  // The reason a text does not read ("" when it reads).
  std::string error_of(const std::string& text) {
    std::string message;
    const zolt_term t = read(text, &message);
    // Checks both directions: an error term must come with a message, and a term that was read
    // must leave it empty. Callers can therefore take "" as success.
    EXPECT_EQ(ZOLT_ERROR_TERM(t), !message.empty()) << text;
    return message;
  }
  zolt_term A() { return bools[0]; }
  zolt_term B() { return bools[1]; }
  zolt_term C() { return bools[2]; }
  zolt_term X() { return ints[0]; }
  zolt_term Y() { return ints[1]; }
  zolt_term Z() { return ints[2]; }
  zolt_term n(const char* text) { return zolt_make_number(e, text); }
  zolt_term NOT(zolt_term t) { return zolt_make_not(e, t); }
  zolt_term AND(zolt_term s, zolt_term t) { return zolt_make_and(e, s, t); }
  zolt_term OR(zolt_term s, zolt_term t) { return zolt_make_or(e, s, t); }
  zolt_term IFF(zolt_term s, zolt_term t) { return zolt_make_iff(e, s, t); }
  // Implication is expected as a disjunction: a -> b is !a | b.
  zolt_term IMP(zolt_term s, zolt_term t) { return OR(NOT(s), t); }
  zolt_term XOR(zolt_term s, zolt_term t) { return NOT(IFF(s, t)); }
  zolt_term EQ(zolt_term s, zolt_term t) { return zolt_make_equal(e, s, t); }
  // The only order relation used for expected terms: x >= y becomes LEQ(y, x), and x > y becomes
  // NOT(LEQ(x, y)).
  zolt_term LEQ(zolt_term s, zolt_term t) { return zolt_make_leq(e, s, t); }
  zolt_term PLUS(zolt_term s, zolt_term t) { return zolt_make_plus(e, s, t); }
  zolt_term TIMES(zolt_term s, zolt_term t) { return zolt_make_times(e, s, t); }
  // Negation is a product with -1, and subtraction builds on it: x - y is PLUS(x, NEG(y)).
  zolt_term NEG(zolt_term t) { return TIMES(n("-1"), t); }
  std::string show(zolt_term t) {
    if (ZOLT_ERROR_TERM(t)) return "<error>";
    char* s = zolt_term_pretty_repr(e, t);
    std::string out = s != nullptr ? s : "<null>";
    // The caller owns the returned string; freeing null is harmless.
    std::free(s);
    return out;
  }

  zolt_config cfg{};
  zolt_env e{};
  // These terms belong to e and are valid only until TearDown destroys it.
  std::vector<zolt_term> bools, ints;
  zolt_term r{};
  zolt_decl f{}, g{};
};

TEST_F(ZoltReaderTest, EachLevelBindsAndAssociatesAsTheGrammarSays) {
  struct Case {
    std::string text;
    // The error term here means that the text must be refused.
    zolt_term expected;
  };
  // Groupings worth noting: -> and <-> group to the right, so a -> b -> c is !a | (!b | c). The
  // operators | and xor share one level and group to the left, so whichever comes first binds
  // first. ! is looser than =, making "! x = y" the negation of an equality, while unary minus is
  // tighter than *.
  const std::vector<Case> cases = {
      {"a -> b -> c", IMP(A(), IMP(B(), C()))},
      {"a <-> b <-> c", IFF(A(), IFF(B(), C()))},
      {"a | b xor c", XOR(OR(A(), B()), C())},
      {"a xor b | c", OR(XOR(A(), B()), C())},
      {"a & b nand c", NOT(AND(AND(A(), B()), C()))},
      {"a | b & c", OR(A(), AND(B(), C()))},
      {"a -> b | c", IMP(A(), OR(B(), C()))},
      {"a -> b <-> c", IFF(IMP(A(), B()), C())},
      {"! x = y", NOT(EQ(X(), Y()))},
      {"! x = y & a", AND(NOT(EQ(X(), Y())), A())},
      {"!a & b", AND(NOT(A()), B())},
      {"x = (-y)", EQ(X(), NEG(Y()))},
      {"x + y * z = x", EQ(PLUS(X(), TIMES(Y(), Z())), X())},
      {"x - y - z = x", EQ(PLUS(PLUS(X(), NEG(Y())), NEG(Z())), X())},
      {"- x * y = x", EQ(TIMES(NEG(X()), Y()), X())},
      {"- - x = x", EQ(NEG(NEG(X())), X())},
      {"x <= y", LEQ(X(), Y())},
      {"x >= y", LEQ(Y(), X())},
      {"x > y", NOT(LEQ(X(), Y()))},
      {"x != y", NOT(EQ(X(), Y()))},
      {"x <= y + z", LEQ(X(), PLUS(Y(), Z()))},
      {"x = y + z", EQ(X(), PLUS(Y(), Z()))},
      {"a and b AND c & a", AND(AND(AND(A(), B()), C()), A())},
      {"a or b OR c", OR(OR(A(), B()), C())},
      {"a implies b IMPLIES c", IMP(A(), IMP(B(), C()))},
      {"a iff b", IFF(A(), B())},
      {"not a", NOT(A())},
      {"NOT a | NAND", zolt_error_term},  // NAND is no name
      {"true & FALSE", AND(zolt_make_true(e), zolt_make_false(e))},
      {"f(g(x), 1.5, TRUE) = 2",
       EQ(zolt_make_uif(e, f,
                        std::vector<zolt_term>{zolt_make_uif(e, g, std::vector<zolt_term>{X()}.data()), n("1.5"),
                                               zolt_make_true(e)}
                            .data()),
          n("2"))},
      {"And & AND2 & andx", AND(AND(bools[3], bools[4]), bools[5])},
      {"x.y::z | $x | _ | a@b", OR(OR(OR(bools[6], bools[7]), bools[8]), bools[9])},
      {"\"x[2]__AT0\"", bools[10]},
      {"r * 2 <= 0.5", LEQ(TIMES(r, n("2")), n("0.5"))},
      {" \t(a\n&\nb)\n", AND(A(), B())},
  };
  for (const Case& c : cases) {
    std::string message;
    const zolt_term got = read(c.text, &message);
    if (ZOLT_ERROR_TERM(c.expected)) {
      EXPECT_TRUE(ZOLT_ERROR_TERM(got)) << c.text;
      continue;
    }
    // Within one environment equal terms share their impl, so this compares structure without
    // walking the terms.
    EXPECT_EQ(got.impl, c.expected.impl) << c.text << ": " << show(got) << " expected " << show(c.expected) << " "
                                         << message;
  }
}

TEST_F(ZoltReaderTest, ErrorsComeBackAsMessagesWithTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The number counts lines from 1 up to where reading stopped, so two newlines before # give 3.
  // "a = !b" is a syntax error because ! binds looser than = and cannot start its right operand
  // without parentheses. The quoted "a" is undeclared since quotes are part of a name. Argument
  // counts are reported by name, before any solver reason.
  for (const Case& c : {
           Case{"a = !b", "1: syntax error"},
           Case{"f()", "1: syntax error"},
           Case{"f(x,)", "1: syntax error"},
           Case{"", "1: syntax error"},
           Case{"a b", "1: syntax error"},
           Case{"a)", "1: syntax error"},
           Case{"x:", "1: syntax error"},
           Case{"a [ b", "1: syntax error"},
           Case{"1.", "1: unknown character"},
           Case{"1.2.3", "1: unknown character"},
           Case{"a\r", "1: unknown character"},
           Case{"\"x", "1: unknown character"},
           Case{"a # b", "1: unknown character"},
           Case{".a", "1: unknown character"},
           Case{"@a", "1: unknown character"},
           Case{"x / y", "1: unknown character"},
           Case{"\xc3\xa9", "1: unknown character"},
           Case{"a &\n\n#", "3: unknown character"},
           Case{"a &\n(b", "2: syntax error"},
           Case{"w & a", "1: undeclared name w"},
           Case{"\"a\"", "1: undeclared name \"a\""},
           Case{"g(x, y) = 1", "1: wrong number of arguments of g"},
           Case{"f(x) = 1", "1: wrong number of arguments of f"},
       }) {
    EXPECT_EQ(error_of(c.text), c.message) << c.text;
  }
  // A term the solver refuses is an error with the solver's reason: mixed
  // sorts, and = over booleans (which the model writer prints as <->). A
  // parenthesised negation is read, so the refusal is the solver's.
  for (const char* text : {"a + 1 = 2", "a = (!b)", "x < y = a"}) {
    const std::string why = error_of(text);
    EXPECT_EQ(why.rfind("1: ", 0), 0u) << text << ": " << why;
    EXPECT_EQ(why.find("syntax error"), std::string::npos) << text;
    // The solver's wording is not fixed here; more than the three characters of "1: " just shows
    // that a reason follows.
    EXPECT_GT(why.size(), 3u) << text;
  }
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_from_zolt_string(e, nullptr)));
}

// Each text in the first loop holds one newline, so a line counter kept between calls would report
// 2, 3 and 4 instead of 2 each time.
TEST_F(ZoltReaderTest, EachReadStartsAfreshAndDeepNestingIsRefused) {
  // The line counter and the environment belong to one call.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(error_of("a &\n#"), "2: unknown character");
  zolt_config cfg2 = zolt_create_config();
  zolt_env other = zolt_create_env(cfg2);
  // Only a is declared in the second environment. The same text must resolve to each environment's
  // own term, in alternation, and b, known only to e, must stay unknown here.
  const zolt_term there = zolt_make_constant(other, zolt_declare_variable(other, "a", zolt_get_bool_type(other)));
  EXPECT_EQ(zolt_from_zolt_string(other, "a").impl, there.impl);
  EXPECT_EQ(read("a").impl, A().impl);
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_from_zolt_string(other, "b")));
  zolt_destroy_env(other);
  zolt_destroy_config(cfg2);

  // Nesting within the stack's bound reads; beyond it the read ends with
  // "memory exhausted", not a crash.
  EXPECT_EQ(read(std::string(500, '(') + "a" + std::string(500, ')')).impl, A().impl);
  // The same shape as the 500 levels above, so depth alone causes the refusal.
  EXPECT_EQ(error_of(std::string(20000, '(') + "a" + std::string(20000, ')')), "1: memory exhausted");
  std::string chain = "a";
  for (int i = 0; i < 2000; ++i) chain += " & a";
  // A long flat chain must not hit the nesting bound. It comes back as plain a because the solver
  // folds a & a to a.
  EXPECT_EQ(read(chain).impl, A().impl);
}

}  // namespace
