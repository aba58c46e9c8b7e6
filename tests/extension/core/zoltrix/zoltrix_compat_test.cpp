// The compatibility shims over the solver's flat interface: derived
// arithmetic checked by the solver, sort codes, model-language conversions,
// the pending trace name and the infix printer.
#include <cstdlib>
#include <string>

#include "checker/core/utils/WordNumber.h"
#include "checker/core/whole_env_fixture.h"
#include "extension/core/zoltrix/zoltrixCompat.h"

namespace {

// Checks the shim layer by building terms and letting the solver judge them: a claimed identity is
// negated, asserted inside a backtrack point and must come back unsatisfiable. SetUp makes a new
// config and solver environment for each test, and the terms and types of a test live in that one
// environment. The proof helpers pop whatever they push, so many queries can run in sequence
// without affecting one another. Conversions that report errors or build word numbers also go
// through the base fixture's env and errmgr.
class ZoltCompatTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    cfg = zolt_create_config();
    // Set before zolt_create_env, which builds the environment from this config.
    zolt_set_option(cfg, "model_generation", "true");
    e = zolt_create_env(cfg);
  }
  void TearDown() override {
    // Reverse of SetUp: the environment goes before the config it was created from.
    zolt_destroy_env(e);
    zolt_destroy_config(cfg);
    WholeEnvTest::TearDown();
  }
  zolt_term n(const char* text) { return zolt_make_number(e, text); }
  // Whether the solver proves a = b.
  bool equal(zolt_term a, zolt_term b) {
    zolt_push_backtrack_point(e);
    // Unsatisfiable here means no assignment makes a and b differ. Any other result, an undecided
    // one included, counts as not proved.
    zolt_assert_formula(e, zolt_make_not(e, zolt_make_equal(e, a, b)));
    const zolt_result r = zolt_solve(e);
    // Without this pop an unsatisfiable assertion would stay behind, and every later query would
    // come back unsatisfiable and pass for no reason.
    zolt_pop_backtrack_point(e);
    return r == ZOLT_UNSAT;
  }
  zolt_term var(const char* name, zolt_type t) { return zolt_make_constant(e, zolt_declare_variable(e, name, t)); }
  std::string pretty(zolt_term t) {
    char* s = zolt_term_pretty_repr(e, t);
    std::string out = s;
    // The printer hands over a malloc'd string, so it is copied before being freed.
    std::free(s);
    return out;
  }

  zolt_config cfg{};
  zolt_env e{};
};

TEST_F(ZoltCompatTest, IntegerDivisionTruncatesTowardZeroAndCeilRoundsUp) {
  struct Case {
    const char *a, *b, *q;
  };
  // The signs matter: -7 / 2 is -3.5, which truncates to -3 where flooring would give -4. The
  // exact 6 / -3 and the zero dividend must not be adjusted.
  for (const Case& c : {Case{"-7", "2", "-3"}, Case{"7", "-2", "-3"}, Case{"-7", "-2", "3"}, Case{"7", "2", "3"},
                        Case{"6", "-3", "-2"}, Case{"0", "5", "0"}}) {
    EXPECT_TRUE(equal(zolt_make_int_divide(e, n(c.a), n(c.b)), n(c.q))) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(equal(zolt_make_ceil(e, n("5/2")), n("3")));
  EXPECT_TRUE(equal(zolt_make_ceil(e, n("-5/2")), n("-2")));
  // A whole number must stay put; a ceiling computed as floor plus one would give 5.
  EXPECT_TRUE(equal(zolt_make_ceil(e, n("4")), n("4")));
  EXPECT_TRUE(equal(zolt_make_minus(e, n("3"), n("5")), n("-2")));
  EXPECT_TRUE(equal(zolt_make_negate(e, n("3")), n("-3")));
}

TEST_F(ZoltCompatTest, DerivedComparisonsAndConnectivesMeanWhatTheySay) {
  zolt_term x = var("x", zolt_get_integer_type(e));
  zolt_term y = var("y", zolt_get_integer_type(e));
  zolt_term p = var("p", zolt_get_bool_type(e));
  zolt_term q = var("q", zolt_get_bool_type(e));
  // Like equal, but for a boolean formula: f is valid when its negation has no model.
  auto valid = [&](zolt_term f) {
    zolt_push_backtrack_point(e);
    zolt_assert_formula(e, zolt_make_not(e, f));
    const zolt_result r = zolt_solve(e);
    zolt_pop_backtrack_point(e);
    return r == ZOLT_UNSAT;
  };
  EXPECT_TRUE(valid(zolt_make_iff(e, zolt_make_lt(e, x, y), zolt_make_not(e, zolt_make_geq(e, x, y)))));
  EXPECT_TRUE(valid(zolt_make_iff(e, zolt_make_gt(e, x, y), zolt_make_lt(e, y, x))));
  EXPECT_TRUE(valid(zolt_make_iff(e, zolt_make_implies(e, p, q), zolt_make_or(e, zolt_make_not(e, p), q))));
  EXPECT_TRUE(valid(zolt_make_iff(e, zolt_make_xor(e, p, q), zolt_make_not(e, zolt_make_iff(e, p, q)))));
  // A boolean if-then-else is made of connectives, never a term-level one.
  zolt_term ite = zolt_make_ite(e, p, q, zolt_make_false(e));
  EXPECT_FALSE(zolt_term_is_term_ite(e, ite));
  EXPECT_TRUE(valid(zolt_make_iff(e, ite, zolt_make_and(e, p, q))));
  EXPECT_TRUE(zolt_term_is_term_ite(e, zolt_make_ite(e, p, x, y)));
  // Even a term fresh from zolt_make_lt is not recognised as a less-than, so callers cannot find
  // strict comparisons this way.
  EXPECT_EQ(zolt_term_is_lt(e, zolt_make_lt(e, x, y)), 0);
  EXPECT_EQ(zolt_term_is_boolean_var(e, p), 1);
  EXPECT_EQ(zolt_term_is_boolean_var(e, x), 0);
}

TEST_F(ZoltCompatTest, SortCodesRoundTripAndRefuseReservedCodes) {
  zolt_type bv8 = zolt_get_bv_type(e, 8);
  // A bit-vector code is the width plus 5: 8 gives 13, and width 1 gives the 6 checked below.
  EXPECT_EQ(zolt_type_to_enum(e, bv8), 13);
  EXPECT_TRUE(zolt_type_equals(zolt_enum_to_type(e, 13), bv8));
  EXPECT_EQ(zolt_type_to_enum(e, zolt_get_bool_type(e)), 0);
  EXPECT_EQ(zolt_type_to_enum(e, zolt_get_integer_type(e)), 2);
  EXPECT_EQ(zolt_type_to_enum(e, zolt_get_rational_type(e)), 3);
  for (int code : {1, 4, 5, -1, -7}) EXPECT_TRUE(ZOLT_ERROR_TYPE(zolt_enum_to_type(e, code))) << code;
  EXPECT_TRUE(zolt_type_equals(zolt_enum_to_type(e, 6), zolt_get_bv_type(e, 1)));
}

TEST_F(ZoltCompatTest, BitVectorValuesBecomeUnsignedWordNumbers) {
  // The text is value, underscore, width. 255 fills all 8 bits, so a signed reading would show -1
  // instead.
  WordNumber_ptr w = zolt_term_repr_bv(env, "255_8");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(WordNumber_get_width(w), 8);
  EXPECT_EQ(WordNumber_get_unsigned_value(w), 255u);
  // A missing width or a value that is not a number yields null, which callers have to check.
  EXPECT_EQ(zolt_term_repr_bv(env, "12"), nullptr);
  EXPECT_EQ(zolt_term_repr_bv(env, "x_8"), nullptr);
}

TEST_F(ZoltCompatTest, ExponentNumbersAreExactAndHugeExponentsAreRefused) {
  // The reader keeps the text of such a number.
  auto exp_node = [&](const char* text) {
    // The interned string sits where a child node would be; the cast only carries its pointer.
    return op(NUMBER_EXP, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)));
  };
  node_ptr small = exp_node("15e-8");
  EXPECT_TRUE(equal(zolt_term_make_exp_number(env, e, small), n("15/100000000")));
  EXPECT_TRUE(equal(zolt_term_make_exp_number(env, e, exp_node("2.5E3")), n("2500")));
  // Expanding this one would build a number of a billion digits.
  node_ptr huge = exp_node("1e999999999");
  zolt_term t{};
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { t = zolt_term_make_exp_number(env, e, huge); }));
  EXPECT_NE(errors().find("out of the range"), std::string::npos);
  // This exponent does not even fit a 32-bit int, so it must be refused rather than wrap to a
  // small one.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { t = zolt_term_make_exp_number(env, e, exp_node("1e99999999999999")); }));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { t = zolt_term_make_exp_number(env, e, exp_node("2e-99999")); }));
  EXPECT_TRUE(equal(zolt_term_make_exp_number(env, e, exp_node("3E2")), n("300")));
}

TEST_F(ZoltCompatTest, PendingTraceNameIsACopy) {
  {
    std::string name = "/tmp/teld_trace_name";
    zolt_set_tracing_filename(name.c_str());
    // Had the setter kept the pointer, it would now see this text, and freed memory after the
    // block.
    name.assign("overwritten buffer");
  }
  ASSERT_NE(zolt_get_tracing_filename(), nullptr);
  EXPECT_STREQ(zolt_get_tracing_filename(), "/tmp/teld_trace_name");
  zolt_set_tracing_filename(nullptr);
  EXPECT_EQ(zolt_get_tracing_filename(), nullptr);
}

TEST_F(ZoltCompatTest, InfixPrinterWritesKnownOperatorsAndFallsBackOnOthers) {
  zolt_term x = var("x", zolt_get_integer_type(e));
  zolt_term y = var("y", zolt_get_integer_type(e));
  zolt_term f = zolt_make_and(e, zolt_make_leq(e, x, n("3")), zolt_make_equal(e, y, n("2")));
  // The solver may keep the conjuncts in either order.
  const std::string conj = pretty(f);
  EXPECT_TRUE(conj == "(x <= 3) & (y = 2)" || conj == "(y = 2) & (x <= 3)") << conj;
  // A bit-vector operation has no infix form: the solver's text stands in,
  // where the printer once ended the program.
  zolt_term a = var("a", zolt_get_bv_type(e, 4));
  zolt_term g = zolt_make_equal(e, zolt_make_bv_plus(e, a, a), a);
  const std::string text = pretty(g);
  EXPECT_NE(text.find(" = "), std::string::npos) << text;
  EXPECT_NE(text.find("bv"), std::string::npos) << text;
  // Deep terms print without exhausting the stack.
  zolt_term deep = x;
  zolt_term xs[] = {x, y};
  // Rounds alternate x and y as the outer factor. The last one, i = 19999, is odd and picks y,
  // hence the expected prefix.
  for (int i = 0; i < 20000; ++i) deep = zolt_make_times(e, xs[i % 2], zolt_make_plus(e, deep, n("1")));
  EXPECT_EQ(pretty(deep).substr(0, 4), "y * ");
}

TEST_F(ZoltCompatTest, UnsatCoreTermAndLemmaStubs) {
  EXPECT_EQ(zolt_add_theory(e, 3), 0);
  EXPECT_EQ(zolt_tcc_get_reason(), -1);
  EXPECT_EQ(zolt_to_zolt_file(), -1);
  // Without a check there is no core.
  zolt_term core = zolt_get_unsat_core_term(e);
  // Both an error term and the constant true are accepted as the answer.
  if (!ZOLT_ERROR_TERM(core)) {
    EXPECT_TRUE(zolt_term_is_true(e, core));
  }
}

}  // namespace
