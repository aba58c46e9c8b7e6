// Spelling of names, numbers, bit-vector and floating-point constants,
// indexed operators and sorts by the SMT-LIB printers.

#include "smt/terms/smtlibtermprinter.h"

#include <gtest/gtest.h>

namespace zolt {
namespace {

// v1 and v2 build a new printer for each call, so a spelling stored by one call cannot reach the
// next; a test that needs the stored spelling keeps one printer of its own. Both helpers pass the
// term's top symbol, so for an application only the operator is spelled, not its arguments.
class Spelling : public ::testing::Test {
 protected:
  std::string v2(const Term_* t, const Configuration::Printer* cfg = nullptr) {
    SmtLib2TermPrinter p(&m, cfg);
    return p.to_smtlib(t->get_symbol());
  }
  std::string v1(const Term_* t) {
    SmtLib1TermPrinter p(&m, nullptr);
    return p.to_smtlib(t->get_symbol());
  }
  // Runs f on a fresh printer of type P and returns the message of the TermPrinter::error it
  // raises. Without an error it returns "no error", so the comparison in the caller fails with
  // readable text. Other exceptions pass through.
  template <class P, class F>
  std::string refusal(F f) {
    P p(&m, nullptr);
    try {
      f(p);
    } catch (const TermPrinter::error& e) {
      return e.get_msg();
    }
    return "no error";
  }

  TermManager m;
  // Takes effect only where a test passes &cfg; v2 defaults to a null configuration. GoogleTest
  // builds a new fixture for each test, so changes to it stay within one test.
  Configuration::Printer cfg{nullptr};
  const Type* I = m.get_int_type();
  const Type* R = m.get_real_type();
};

TEST_F(Spelling, UserNames) {
  SmtLib2TermPrinter p2(&m, nullptr);
  SmtLib1TermPrinter p1(&m, nullptr);
  struct Case {
    const char* name;
    const char* v2;
    const char* v1;
  };
  // Version 1 has no bars, so a character it can't use becomes _h, its decimal code and _: the
  // blank in "a b" is 32, giving a_h32_b. A name that is empty or starts with a digit gets a
  // leading underscore. The bytes c3 a9 are written as signed chars, -61 and -87, after such an
  // underscore.
  const Case cases[] = {
      {"x", "x", "x"},
      {"2x", "|2x|", "_2x"},
      {"a b", "|a b|", "a_h32_b"},
      {"a|b", "|a\\|b|", "a_h124_b"},
      {"a.b$c", "a.b$c", "a.b_h36_c"},
      {"", "", "_"},
      {"a:b", "|a:b|", "a_h58_b"},
      {"\xc3\xa9", "|\xc3\xa9|", "__h-61__h-87_"},
      // Reserved words of version 2 are names only between bars.
      {"as", "|as|", "as"},
      {"let", "|let|", "let"},
      {"_", "|_|", "_"},
      {"asx", "asx", "asx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p2.to_smtlib(std::string(c.name)), c.v2) << c.name;
    EXPECT_EQ(p1.to_smtlib(std::string(c.name)), c.v1) << c.name;
  }
  // A backslash before the closing bar would read back as an escaped bar.
  EXPECT_THROW(p2.to_smtlib(std::string("a\\")), TermPrinter::error);
  // Only a backslash right before a bar or at the end is refused; elsewhere it is kept as it is,
  // though the name then needs bars.
  EXPECT_THROW(p2.to_smtlib(std::string("a\\|b")), TermPrinter::error);
  EXPECT_EQ(p2.to_smtlib(std::string("a\\b")), "|a\\b|");
}

TEST_F(Spelling, Numbers) {
  SmtLib2TermPrinter p2(&m, nullptr);
  SmtLib1TermPrinter p1(&m, nullptr);
  EXPECT_EQ(p2.to_smtlib(QNumber(0)), "0");
  EXPECT_EQ(p2.to_smtlib(QNumber(-5)), "(- 5)");
  EXPECT_EQ(p1.to_smtlib(QNumber(-5)), "(~ 5)");
  EXPECT_EQ(p2.to_smtlib(QNumber(5, 2)), "(/ 5 2)");
  // The sign goes around the whole fraction, not on the numerator.
  EXPECT_EQ(p2.to_smtlib(QNumber(-3, 4)), "(- (/ 3 4))");
  EXPECT_EQ(p1.to_smtlib(QNumber(-3, 4)), "(~ (/ 3 4))");
  // 2^100 does not fit in a machine word, so all 31 digits must come from the big number.
  QNumber big = BVNumber::pow2(100);
  EXPECT_EQ(p2.to_smtlib(big), "1267650600228229401496703205376");
  EXPECT_EQ(v2(m.make_number(-7)), "(- 7)");
}

TEST_F(Spelling, BitVectorConstants) {
  const Term_* five = m.make_bv_number(5, 8);
  EXPECT_EQ(v2(five), "#b00000101");
  cfg.bv_number_format = 0;
  EXPECT_EQ(v2(five, &cfg), "(_ bv5 8)");
  cfg.bv_number_format = 2;
  EXPECT_EQ(v2(five, &cfg), "#x05");
  EXPECT_EQ(v2(m.make_bv_number(255, 8), &cfg), "#xff");
  // A hex digit covers four bits, so width 6 has no exact hex form and the printer falls back to
  // six binary digits.
  EXPECT_EQ(v2(m.make_bv_number(5, 6), &cfg), "#b000101");
  EXPECT_EQ(v1(five), "bv5[8]");
  EXPECT_EQ(SmtLibTermPrinter::to_smtlib_bin(QNumber(5), 0), "#b");
  EXPECT_EQ(SmtLibTermPrinter::to_smtlib_hex(QNumber(0), 8), "#x00");

  // A stored spelling does not change with the configuration.
  SmtLib2TermPrinter p(&m, &cfg);
  EXPECT_EQ(p.to_smtlib(five->get_symbol()), "#x05");
  // This check needs the same printer p: v2 would build a new one and give (_ bv5 8).
  cfg.bv_number_format = 0;
  EXPECT_EQ(p.to_smtlib(five->get_symbol()), "#x05");
}

TEST_F(Spelling, FloatingPointConstants) {
  // 1065353216 is 127 * 2^23: sign 0, exponent field 127 and a zero significand, which is 1.0. The
  // term manager takes 23 significand bits without the hidden one; SMT-LIB counts it, hence 24 in
  // the sorts below.
  const Term_* one = m.make_fp_bits_number(QNumber(1065353216), 8, 23);
  EXPECT_EQ(v2(one), "(fp #b0 #b01111111 #b00000000000000000000000)");
  cfg.fp_number_format = 0;
  EXPECT_EQ(v2(one, &cfg), "((_ to_fp 8 24) (_ bv1065353216 32))");
  EXPECT_EQ(v2(m.make_fp_minus_inf(8, 23), &cfg), "(_ -oo 8 24)");
  EXPECT_EQ(v2(m.make_fp_plus_inf(8, 23)), "(_ +oo 8 24)");
  EXPECT_EQ(v2(m.make_fp_nan(8, 23)), "(_ NaN 8 24)");
  cfg.fp_number_format = 2;
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // spelling of the value open.
  EXPECT_EQ(v2(one, &cfg).rfind("((_ to_fp 8 24) RNE ", 0), 0u);
  // 3221225472 is 2^31 + 2^30: sign bit set and exponent field 128, which is -2.0.
  const Term_* minus_two = m.make_fp_bits_number(QNumber(3221225472LL), 8, 23);
  EXPECT_EQ(v2(minus_two), "(fp #b1 #b10000000 #b00000000000000000000000)");
  EXPECT_EQ(v2(minus_two, &cfg).rfind("((_ to_fp 8 24) RNE (- ", 0), 0u);
  EXPECT_EQ(refusal<SmtLib1TermPrinter>([&](SmtLibTermPrinter& p) { p.to_smtlib(one->get_symbol()); }),
            std::string("can't print interpreted symbol ") + one->get_symbol()->get_name() + " in SMT-LIB format");
}

TEST_F(Spelling, OperatorsAndIndexedOperators) {
  const Term_* x = m.make_constant(m.make_symbol("x", m.get_bv_type(16)));
  const Term_* a = m.make_constant(m.make_symbol("a", I));
  const Term_* p = m.make_constant(m.make_symbol("p", m.get_bool_type()));
  const Term_* fx = m.make_constant(m.make_symbol("fx", m.get_fp_type(8, 23)));
  EXPECT_EQ(v2(m.make_bv_extract(7, 4, x)), "(_ extract 7 4)");
  EXPECT_EQ(v1(m.make_bv_extract(7, 4, x)), "extract[7:4]");
  EXPECT_EQ(v2(m.make_bv_sign_extend(8, x)), "(_ sign_extend 8)");
  EXPECT_EQ(v2(m.make_bv_rotate_left(3, x)), "(_ rotate_left 3)");
  EXPECT_EQ(v2(m.make_int_modular_congruence(QNumber(3), a, a)), "(_ divisible 3)");
  EXPECT_EQ(v1(m.make_int_modular_congruence(QNumber(3), a, a)), "divisible[3]");
  EXPECT_EQ(v2(m.make_array_const(m.get_array_type(I, R), m.make_number(0))), "(as const (Array Int Real))");
  EXPECT_EQ(v1(m.make_array_const(m.get_array_type(I, I), m.make_number(0))), "const");
  EXPECT_EQ(v2(m.make_iff(p, m.make_not(p))), "=");
  EXPECT_EQ(v1(m.make_iff(p, m.make_not(p))), "iff");
  EXPECT_EQ(v2(m.make_floor(m.make_constant(m.make_symbol("r", R)))), "to_int");
  EXPECT_EQ(v2(m.make_fp_to_sbv(8, m.make_fprounding_zero(), fx)), "(_ fp.to_sbv 8)");
  EXPECT_EQ(v2(m.make_fp_cast(11, 52, m.make_fprounding_even(), fx)), "(_ to_fp 11 53)");
  EXPECT_EQ(v2(m.make_int_to_bv(8, a)), "(_ to_bv 8)");
  EXPECT_EQ(v2(m.make_fprounding_even()), "RNE");

  const Term_* sum = m.make_fp_add(m.make_fprounding_even(), fx, fx);
  const Term_* toint = m.make_int_from_ubv(x);
  // Neither operator has a version 1 spelling, so the printer must refuse and name the symbol.
  for (const Term_* t : {sum, toint}) {
    EXPECT_EQ(refusal<SmtLib1TermPrinter>([&](SmtLibTermPrinter& pr) { pr.to_smtlib(t->get_symbol()); }),
              std::string("can't print interpreted symbol ") + t->get_symbol()->get_name() + " in SMT-LIB format");
  }
}

TEST_F(Spelling, Sorts) {
  SmtLib2TermPrinter p2(&m, nullptr);
  SmtLib1TermPrinter p1(&m, nullptr);
  const Type* bv8 = m.get_bv_type(8);
  EXPECT_EQ(p2.to_smtlib(m.get_bool_type()), "Bool");
  EXPECT_EQ(p2.to_smtlib(bv8), "(_ BitVec 8)");
  EXPECT_EQ(p1.to_smtlib(bv8), "BitVec[8]");
  EXPECT_EQ(p2.to_smtlib(m.get_array_type(I, bv8)), "(Array Int (_ BitVec 8))");
  EXPECT_EQ(p1.to_smtlib(m.get_array_type(bv8, bv8)), "Array[8:8]");
  EXPECT_EQ(p1.to_smtlib(m.get_array_type(I, I)), "Array");
  EXPECT_EQ(p2.to_smtlib(m.get_fp_type(8, 23)), "(_ FloatingPoint 8 24)");
  EXPECT_EQ(p2.to_smtlib(m.get_simple_type("S t", false)), "|S t|");
  EXPECT_EQ(p2.to_smtlib(m.get_simple_type("a|b", false)), "|a\\|b|");
  EXPECT_THROW(p2.to_smtlib(m.get_simple_type("a\\", false)), TermPrinter::error);
  EXPECT_EQ(p1.to_smtlib(m.get_function_type({I, I}, I)), "Int Int Int");
  // A version 1 signature lists the argument sorts, then the result. A Bool result is left out, as
  // in :extrapreds, and the blank after the last argument remains.
  EXPECT_EQ(p1.to_smtlib(m.get_function_type({I}, m.get_bool_type())), "Int ");

  auto v1_error = [&](const Type* t) {
    return refusal<SmtLib1TermPrinter>([&](SmtLibTermPrinter& p) { p.to_smtlib(t); });
  };
  EXPECT_EQ(v1_error(m.get_bool_type()), "SMT-LIB v1 format doesn't have an explicit Bool type");
  // An Int index is accepted only with Int elements, as in Array above, so Int to Real is reported
  // as an index error. With a bit-vector index the blame falls on the element.
  EXPECT_EQ(v1_error(m.get_array_type(I, R)).rfind("unsupported index type for Array: ", 0), 0u);
  EXPECT_EQ(v1_error(m.get_array_type(bv8, R)).rfind("unsupported element type for Array: ", 0), 0u);
  EXPECT_EQ(v1_error(m.get_fp_type(8, 23)).rfind("type ", 0), 0u);
}

TEST_F(Spelling, EnumValuesAndBoundVariables) {
  const Type* color = m.get_enum_type("Color", {"red", "dark|blue"});
  hsh::HashSet<const Symbol*> values;
  m.is_enum_type(color, &values);
  SmtLib2TermPrinter p(&m, nullptr);
  // The hash set has no fixed order; collecting the texts in an ordered set makes the comparison
  // independent of it.
  std::set<std::string> texts;
  for (const Symbol* v : values) {
    texts.insert(p.to_smtlib(v));
  }
  // Enum values get bars even when the name is plain, unlike the variable x below.
  EXPECT_EQ(texts, (std::set<std::string>{"|red|", "|dark\\|blue|"}));
  // Bound variables follow the user-name rule.
  EXPECT_EQ(p.to_smtlib(m.make_named_variable("x", I)->get_symbol()), "x");
  EXPECT_EQ(p.to_smtlib(m.make_named_variable("a b", I)->get_symbol()), "|a b|");
}

}  // namespace
}  // namespace zolt
