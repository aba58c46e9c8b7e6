// Flat interface: types, declarations and the term constructors, with their
// failures kept as the env's last error text.

#include "smt/api/zoltrix.h"
#include "zoltrix_test_util.h"

#include <gmpxx.h>

#include <string>

using namespace zolt::testutil;

using ZoltrixTerms = ZoltEnvTest;

namespace {

// Compares the handles' impl fields, so true means the env handed back the very same type object,
// a stronger claim than a structural match.
bool same_type(zolt_type a, zolt_type b) { return a.impl == b.impl; }

}  // namespace

TEST_F(ZoltrixTerms, NumbersFromTextAreNormalised) {
  // Both texts reduce to 1/2, and same() compares impl, so equal values must end up as one shared
  // term however they were spelled.
  EXPECT_TRUE(same(num("3/6"), num("0.5")));
  EXPECT_TRUE(same(num("1.5e2"), num("150")));
  EXPECT_TRUE(same(num("2E-1"), num("1/5")));
  EXPECT_TRUE(same(num(""), num("0")));
  // The two signs cancel and 4/8 reduces to 1/2.
  EXPECT_TRUE(same(num("-4/-8"), num("1/2")));
  EXPECT_TRUE(same(zolt_make_int_number(env, -7), num("-7")));
  // The type follows the value, not the spelling: a whole number such as 150 is an integer, 0.5 is
  // a rational.
  EXPECT_TRUE(zolt_is_integer_type(env, zolt_term_get_type(num("150"))));
  EXPECT_TRUE(zolt_is_rational_type(env, zolt_term_get_type(num("0.5"))));

  // GMP does not reduce a fraction when it is built from text, so q really holds -12/18 here. The
  // term has to divide both parts by 6 to match -2/3.
  mpq_class q("-12/18");
  EXPECT_TRUE(same(zolt_make_mpq_number(env, q.get_mpq_t()), num("-2/3")));
  // GMP equality compares numerator and denominator as stored, so this would fail if the call had
  // reduced q in place to -2/3.
  EXPECT_EQ(q, mpq_class("-12/18")) << "the caller's value is untouched";
}

TEST_F(ZoltrixTerms, BadNumbersKeepTheirMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"1/0", "invalid argument to Number::from_str: 1/0"},
      {"abc", "invalid argument to Number::from_str: abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The failing call has to come before last_error() is read. The rows expect different
    // messages, so text left over from the previous row would not pass.
    EXPECT_TRUE(ZOLT_ERROR_TERM(num(c.text)));
    EXPECT_EQ(last_error(), c.message);
  }
}

TEST_F(ZoltrixTerms, BitVectorNumbersInEachBase) {
  // The arguments are text, width, base. Here ff is 15 * 16 + 15 = 255, eight ones in binary, the
  // largest unsigned value that fits in 8 bits.
  zolt_term ff = zolt_make_bv_number(env, "ff", 8, 16);
  ASSERT_FALSE(ZOLT_ERROR_TERM(ff));
  EXPECT_TRUE(same(ff, zolt_make_bv_number(env, "255", 8, 10)));
  EXPECT_TRUE(same(ff, zolt_make_bv_number(env, "FF", 8, 16)));
  EXPECT_TRUE(same(ff, zolt_make_bv_number(env, "11111111", 8, 2)));
  EXPECT_TRUE(same(ff, zolt_make_bv_int_number(env, 255, 8)));
  mpz_class z(255);
  EXPECT_TRUE(same(ff, zolt_make_bv_mpz_number(env, z.get_mpz_t(), 8)));
  // Starts at a wrong width so that the 8 below can only have been written by the call.
  size_t w = 0;
  EXPECT_TRUE(zolt_is_bv_type(env, zolt_term_get_type(ff), &w));
  EXPECT_EQ(w, 8u);

  struct Case {
    const char* text;
    uint32_t base;
    const char* message;
  };
  // The first row has no valid octal digit either, yet the message expected is the one about the
  // base. The other two have a supported base and one digit outside it: 2 in base 2, g in base 16.
  const Case bad[] = {
      {"ff", 8, "unsupported base for number: 8"},
      {"102", 2, "bad value for number in base 2: 102"},
      {"fg", 16, "bad value for number in base 16: fg"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_make_bv_number(env, c.text, 8, c.base)));
    EXPECT_EQ(last_error(), c.message);
  }
}

TEST_F(ZoltrixTerms, DeclarationsAndTheirRefusals) {
  zolt_type i = zolt_get_integer_type(env);
  zolt_decl x = zolt_declare_function(env, "x", i);
  ASSERT_FALSE(ZOLT_ERROR_DECL(x));
  EXPECT_EQ(zolt_declare_function(env, "x", i).impl, x.impl) << "same name and type: same symbol";

  struct Case {
    const char* name;
    const char* message_start;
  };
  // The last row relies on x being declared above as an integer: asking for it again as a Boolean
  // is a clash, while the same type would return the existing symbol.
  const Case bad[] = {
      {"", "Empty name for symbol"},
      {"'q", "Symbols can't start with the \"'\" character"},
      {"`q", "Symbols can't start with the \"`\" character"},
      {"x", "A symbol with name `x' already exists, with type: "},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ZOLT_ERROR_DECL(zolt_declare_function(env, c.name, zolt_get_bool_type(env))));
    // rfind from position 0 is a prefix test. It leaves the type's text, which ends the last
    // message, unpinned.
    EXPECT_EQ(last_error().rfind(c.message_start, 0), 0u) << last_error();
  }
}

TEST_F(ZoltrixTerms, VariablesAndQuantifiers) {
  zolt_type i = zolt_get_integer_type(env);
  // Unlike declared functions, variables are not shared by name: two calls with equal name and
  // type give two distinct terms.
  zolt_term v1 = zolt_make_variable(env, "v", i);
  zolt_term v2 = zolt_make_variable(env, "v", i);
  ASSERT_FALSE(ZOLT_ERROR_TERM(v1));
  EXPECT_FALSE(same(v1, v2));
  EXPECT_NE(zolt_term_id(v1), zolt_term_id(v2));
  EXPECT_TRUE(zolt_term_is_variable(env, v1));

  // The body has to use v1, the handle bound below. Binding v2 would leave v1 free despite the
  // equal names.
  zolt_term body = zolt_make_leq(env, v1, num("3"));
  zolt_term q = zolt_make_forall(env, v1, body);
  ASSERT_FALSE(ZOLT_ERROR_TERM(q));
  EXPECT_TRUE(zolt_term_is_forall(env, q));
  EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_make_exists(env, v1, body)));

  // A declared constant of the same type still cannot be bound. The message has the term's text in
  // the middle, so only its start and end are compared.
  zolt_term x = constant("x", i);
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_make_forall(env, x, zolt_make_leq(env, x, num("3")))));
  const std::string suffix = " is not a variable";
  // Must stop the test on failure: with a shorter message the subtraction below would wrap around
  // and substr would throw.
  ASSERT_GE(last_error().size(), suffix.size());
  EXPECT_EQ(last_error().rfind("type error. term ", 0), 0u) << last_error();
  EXPECT_EQ(last_error().substr(last_error().size() - suffix.size()), suffix);

  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_make_variable(env, "1v", i)));
  EXPECT_EQ(last_error(), "Variable names can't start with a number");
}

TEST_F(ZoltrixTerms, TypeErrorsAreKeptAndEqChoosesIffForBooleans) {
  zolt_term p = constant("p", zolt_get_bool_type(env));
  zolt_term q = constant("q", zolt_get_bool_type(env));
  zolt_term x = constant("x", zolt_get_integer_type(env));
  zolt_term y = constant("y", zolt_get_integer_type(env));
  EXPECT_TRUE(same(zolt_make_eq(env, p, q), zolt_make_iff(env, p, q)));
  EXPECT_TRUE(same(zolt_make_eq(env, x, y), zolt_make_equal(env, x, y)));

  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_make_and(env, p, x)));
  EXPECT_EQ(last_error().rfind("type error. term ", 0), 0u) << last_error();
  // Operand widths must agree, and 4 and 5 bits do not.
  EXPECT_TRUE(
      ZOLT_ERROR_TERM(zolt_make_bv_plus(env, zolt_make_bv_int_number(env, 1, 4), zolt_make_bv_int_number(env, 1, 5))));
}

TEST_F(ZoltrixTerms, TypesAndTheirTests) {
  zolt_type i = zolt_get_integer_type(env);
  zolt_type b = zolt_get_bool_type(env);
  zolt_type bv8 = zolt_get_bv_type(env, 8);
  EXPECT_TRUE(zolt_type_equals(bv8, zolt_get_bv_type(env, 8)));
  EXPECT_EQ(zolt_type_id(bv8), zolt_type_id(zolt_get_bv_type(env, 8)));

  // A value no call here would give, to show that a negative answer leaves the output alone. The
  // enum test differs: there the count is set to 0.
  size_t w = 99;
  EXPECT_FALSE(zolt_is_bv_type(env, i, &w));
  EXPECT_EQ(w, 99u);

  zolt_type arr = zolt_get_array_type(env, i, bv8);
  zolt_type idx{}, elem{};
  EXPECT_TRUE(zolt_is_array_type(env, arr, &idx, &elem));
  EXPECT_TRUE(zolt_type_equals(idx, i));
  EXPECT_TRUE(zolt_type_equals(elem, bv8));
  EXPECT_FALSE(zolt_is_array_type(env, bv8, nullptr, nullptr));

  // The two widths differ, so a swap of exponent and mantissa on the way back would show.
  zolt_type fp = zolt_get_fp_type(env, 8, 24);
  size_t ew = 0, mw = 0;
  EXPECT_TRUE(zolt_is_fp_type(env, fp, &ew, &mw));
  EXPECT_EQ(ew, 8u);
  EXPECT_EQ(mw, 24u);
  EXPECT_FALSE(zolt_is_fp_type(env, bv8, nullptr, nullptr));
  EXPECT_TRUE(zolt_is_fp_roundingmode_type(env, zolt_get_fp_roundingmode_type(env)));
  EXPECT_TRUE(zolt_is_bool_type(env, b));
  EXPECT_FALSE(zolt_is_rational_type(env, i));

  zolt_type s1 = zolt_get_simple_type(env, "S");
  EXPECT_TRUE(zolt_type_equals(s1, zolt_get_simple_type(env, "S")));
  EXPECT_EQ(take_text(zolt_type_repr(s1)), "S");

  // A function type needs parameters; the refusal keeps no message.
  EXPECT_TRUE(ZOLT_ERROR_TERM(num("1/0")));
  // The failed 1/0 just above plants a known text, so finding it unchanged shows that the refused
  // function type neither replaced nor cleared it.
  const std::string before = last_error();
  EXPECT_TRUE(ZOLT_ERROR_TYPE(zolt_get_function_type(env, nullptr, 0, i)));
  EXPECT_EQ(last_error(), before);
}

TEST_F(ZoltrixTerms, EnumeratedTypes) {
  const char* values[] = {"red", "green", "blue"};
  zolt_type colour = zolt_get_enum_type(env, "colour", 3, values);
  ASSERT_FALSE(ZOLT_ERROR_TYPE(colour));
  size_t n = 0;
  zolt_decl* decls = nullptr;
  EXPECT_EQ(zolt_is_enum_type(env, colour, &n, &decls), 1);
  // Stops the test on a wrong count, because the loop indexes decls up to n.
  ASSERT_EQ(n, 3u);
  for (size_t k = 0; k < n; ++k) {
    EXPECT_TRUE(zolt_term_is_enum_value(env, zolt_make_constant(env, decls[k])));
    // Neighbours are compared, (0,1) then (1,2), so the ids must rise strictly along the returned
    // array.
    if (k > 0) {
      EXPECT_LT(zolt_decl_id(decls[k - 1]), zolt_decl_id(decls[k]));
    }
  }
  // The array belongs to the caller once returned and is released with the interface's own free.
  zolt_free(decls);

  n = 42;
  EXPECT_EQ(zolt_is_enum_type(env, zolt_get_integer_type(env), &n, nullptr), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(same_type(zolt_get_enum_type(env, "colour", 3, values), colour)) << "same domain: same type";
  // An enum name is tied to its list of values: repeating the list returns the existing type, a
  // shorter list under that name is refused.
  const char* others[] = {"red", "green"};
  EXPECT_TRUE(ZOLT_ERROR_TYPE(zolt_get_enum_type(env, "colour", 2, others)));
  EXPECT_FALSE(last_error().empty());
}

TEST_F(ZoltrixTerms, FloatingPointAliasesAndNumbers) {
  zolt_term rm = zolt_make_fp_roundingmode_nearest_even(env);
  zolt_term x = constant("fx", zolt_get_fp_type(env, 8, 23));
  EXPECT_TRUE(same(zolt_make_fp_to_bv(env, 16, rm, x), zolt_make_fp_to_sbv(env, 16, rm, x)));
  // 1 is exactly representable, so the rounding mode cannot alter it. The stored exponent is 0 +
  // 127 and the mantissa is zero, which gives 127 * 2^23 = 1065353216 as the bit pattern.
  zolt_term one = zolt_make_fp_rat_number(env, "1", 8, 23, rm);
  ASSERT_FALSE(ZOLT_ERROR_TERM(one)) << last_error();
  // 1.0f is 0x3f800000.
  EXPECT_TRUE(same(one, zolt_make_fp_bits_number(env, "1065353216", 8, 23)));
}

TEST_F(ZoltrixTerms, CopyBetweenSeparateEnvs) {
  zolt_config c = zolt_create_config();
  zolt_env other = zolt_create_env(c);
  zolt_destroy_config(c);
  zolt_term x = constant("x", zolt_get_integer_type(env));
  zolt_term f = zolt_make_leq(env, zolt_make_plus(env, x, num("1/2")), num("4"));
  // The destination env comes first and the source env last.
  zolt_term g = zolt_make_copy_from(other, f, env);
  ASSERT_FALSE(ZOLT_ERROR_TERM(g));
  EXPECT_FALSE(same(f, g));
  // Nothing was declared in the other env by hand, so this lookup depends on the copy having
  // brought x along and must come after it.
  zolt_term x2 = zolt_make_constant(other, zolt_find_decl(other, "x"));
  // Building the formula afresh in the other env has to give the copied term itself, so copies are
  // shared with terms made there directly.
  EXPECT_TRUE(same(g, zolt_make_leq(other, zolt_make_plus(other, x2, zolt_make_number(other, "1/2")),
                                    zolt_make_number(other, "4"))));
  // The fixture destroys only its own env, so this second one is released here.
  zolt_destroy_env(other);
}
