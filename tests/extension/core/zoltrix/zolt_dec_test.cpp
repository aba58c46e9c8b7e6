// Decoding of solver terms into expressions: numbers of every sort, words
// with the caller's sign, variables in both modes, divisions by zero as
// SMT-LIB defines them, and the reports of terms with no model reading.
#include <string>

#include "extension/core/zoltrix/zoltrixPkg.h"
#include "teld_test_seeds.h"
#include "zolt_expr_gen.h"

// Terms decoded and translated again are the same terms (the solver or z3
// proves it), for both readings of words.
void ZoltEncRandomTest::round_trip(bool native) {
  std::string script;
  std::vector<std::string> cases;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_ENC_SEEDS", {0x5eed2024u})) {
    std::mt19937 rng(seed + 7u);
    for (int round = 0; round < 40; ++round) {
      ZoltGen g{rng, {}, {}, 0, 0, {}, 0, native};
      const ZoltGen::B e = g.boolean(3);
      SCOPED_TRACE(e.t);
      zolt_term t = formula(e.t);
      ASSERT_FALSE(ZOLT_ERROR_TERM(t));
      for (bool sgn : {false, true}) {
        node_ptr back = Nil;
        ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { back = ZoltEnc_term_to_timed_expr_with_sign(zenc, t, sgn); }))
            << err_text();
        zolt_term again = term(back);
        ASSERT_FALSE(ZOLT_ERROR_TERM(again)) << text_of(back);
        zolt_env z = zenv();
        zolt_term differ = zolt_make_not(z, zolt_make_iff(z, t, again));
        const zolt_result r = check(differ);
        EXPECT_NE(r, ZOLT_SAT) << text_of(back);
        if (r == ZOLT_UNKNOWN) {
          char* text = zolt_to_smtlib2(z, differ);
          std::string body = text;
          zolt_free(text);
          for (std::size_t at = body.find("(ubv_to_int "); at != std::string::npos;
               at = body.find("(ubv_to_int ", at)) {
            body.replace(at, 12, "(bv2nat ");
          }
          script += "(push 1)\n" + body + "\n(check-sat)\n(pop 1)\n";
          cases.push_back(e.t + "  decoded  " + text_of(back));
        }
      }
    }
  }
  if (cases.empty()) return;
  const std::vector<std::string> answers = smt_test::run_solver_lines("z3", script);
  ASSERT_GE(answers.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(answers[k], "unsat") << cases[k];
}

namespace {

class ZoltDecTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    setup(
        "MODULE main\n"
        "VAR b : boolean; i : integer; r : real; u : unsigned word[4]; s : signed word[4];\n");
  }
  node_ptr decode(zolt_term t, bool sgn = false, bool optimized = false, std::string* report = nullptr) {
    node_ptr out = Nil;
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      out = optimized ? ZoltEnc_term_to_untimed_expr_with_sign_optimized(zenc, t, sgn)
                      : ZoltEnc_term_to_timed_expr_with_sign(zenc, t, sgn);
    });
    const std::string text = err_text();
    if (report != nullptr) *report = ok ? "" : text;
    if (!ok && report == nullptr) ADD_FAILURE() << "report: " << text;
    return ok ? out : Nil;
  }
  zolt_term bv(const char* value, int width) { return zolt_make_bv_number(zenv(), value, width, 10); }
  zolt_term n(const char* text) { return zolt_make_number(zenv(), text); }
  zolt_term rational(const char* text) {
    // A rational-sorted number: the solver types "p/q" as a rational.
    return zolt_make_number(zenv(), text);
  }
  zolt_term var(const char* v, int step) { return ZoltEnc_term_from_timed_var(zenc, name(v), step); }
};

TEST_F(ZoltDecTest, WordConstantsTakeTheCallersSign) {
  EXPECT_EQ(decode(bv("255", 8), true), sword(-1, 8));
  EXPECT_EQ(decode(bv("255", 8), false), uword(255, 8));
  // The same term under both signs: two entries, two answers.
  EXPECT_NE(decode(bv("9", 4), true), decode(bv("9", 4), false));
}

TEST_F(ZoltDecTest, NumbersBeyondTheIntRangeBecomeRealsAndRationalsFractions) {
  node_ptr big = decode(n("2147483647"));
  ASSERT_EQ(node_get_type(big), NUMBER_REAL);
  EXPECT_EQ(text_of(big), "2147483647.0");
  EXPECT_EQ(decode(n("2147483646")), number(2147483646));
  EXPECT_EQ(node_get_type(decode(n("-2147483648"))), NUMBER_REAL);
  EXPECT_EQ(decode(n("-2147483647")), number(-2147483647));

  zolt_term r = ZoltEnc_term_from_timed_var(zenc, name("r"), 0);
  // Rational constants come from the rational sort: a model value of r.
  auto value_of_r = [&](const char* v) {
    zolt_env z = zenv();
    zolt_push_backtrack_point(z);
    zolt_assert_formula(z, zolt_make_equal(z, r, n(v)));
    EXPECT_EQ(zolt_solve(z), ZOLT_SAT);
    zolt_term value = zolt_get_model_value(z, r);
    zolt_pop_backtrack_point(z);
    return value;
  };
  node_ptr neg = decode(value_of_r("-3/4"));
  ASSERT_EQ(node_get_type(neg), UMINUS);
  EXPECT_EQ(node_get_type(car(neg)), NUMBER_FRAC);
  EXPECT_EQ(text_of(car(neg)), "f'3/4");
  node_ptr half = decode(value_of_r("7/2"));
  ASSERT_EQ(node_get_type(half), NUMBER_FRAC);
  EXPECT_EQ(text_of(half), "f'7/2");

  // As decimals: sized to the value, however large.
  Zoltrix_init_opt(env);
  set_zolt_dump_frac_as_float(opts);
  zenc->term2expr.clear();
  node_ptr third = decode(value_of_r("1/3"));
  ASSERT_EQ(node_get_type(third), NUMBER_REAL);
  EXPECT_EQ(text_of(third), "0.3333333333");
  const std::string huge = "1" + std::string(200, '0') + "/3";
  node_ptr wide = decode(value_of_r(huge.c_str()));
  ASSERT_EQ(node_get_type(wide), NUMBER_REAL);
  EXPECT_GT(text_of(wide).size(), 200u);
  unset_zolt_dump_frac_as_float(opts);
}

TEST_F(ZoltDecTest, VariablesComeBackTimedOrAsCurrentAndNext) {
  node_ptr b = name("b");
  EXPECT_EQ(decode(var("b", 1)), ExprMgr_attime(em, b, 1, st));
  // The memo keeps the modes apart.
  EXPECT_EQ(decode(var("b", 1), false, true), node(NEXT, b));
  EXPECT_EQ(decode(var("b", 0), false, true), b);
  ZoltEnc_allocates_vars_upto_time(zenc, 3);
  EXPECT_EQ(decode(var("b", 3)), ExprMgr_attime(em, b, 3, st));
  std::string report;
  EXPECT_EQ(decode(var("b", 3), false, true, &report), Nil);
  EXPECT_NE(report.find("Invalid time variable"), std::string::npos) << report;
  // A constant the encoder never made is reported.
  zolt_env z = zenv();
  zolt_term stranger = zolt_make_constant(z, zolt_declare_variable(z, "stranger", zolt_get_bool_type(z)));
  EXPECT_EQ(decode(stranger, false, false, &report), Nil);
  EXPECT_NE(report.find("is no variable of the encoding"), std::string::npos) << report;
}

TEST_F(ZoltDecTest, DivisionsByZeroFollowSmtLib) {
  zolt_env z = zenv();
  EXPECT_EQ(decode(zolt_make_bv_udiv(z, var("u", 0), bv("0", 4))), uword(15, 4));
  // Signed: all ones for a non-negative dividend, 1 for a negative one.
  EXPECT_EQ(decode(zolt_make_bv_sdiv(z, bv("3", 4), bv("0", 4)), true), sword(-1, 4));
  EXPECT_EQ(decode(zolt_make_bv_sdiv(z, bv("12", 4), bv("0", 4)), true), sword(1, 4));
  // A variable dividend: the answer is chosen by its sign, and agrees with
  // the solver's own reading of the division.
  zolt_term div = zolt_make_bv_sdiv(z, var("s", 0), bv("0", 4));
  node_ptr decoded = decode(div, true);
  ASSERT_NE(decoded, Nil);
  EXPECT_TRUE(same(term(decoded), div)) << text_of(decoded);
}

TEST_F(ZoltDecTest, NormalFormGoesThroughTheSolverAndBack) {
  node_ptr out = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { out = ZoltEnc_normalize_expr(zenc, expr("b & TRUE")); })) << err_text();
  EXPECT_EQ(out, name("b"));
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { out = ZoltEnc_normalize_expr(zenc, expr("next(b) | FALSE")); }))
      << err_text();
  EXPECT_EQ(out, node(NEXT, name("b")));
  // A word comparison keeps its meaning through the round.
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { out = ZoltEnc_normalize_expr(zenc, expr("u + 0ud4_1 = 0ud4_0")); }))
      << err_text();
  EXPECT_TRUE(same(term(out), term(expr("u + 0ud4_1 = 0ud4_0")))) << text_of(out);
}

TEST_F(ZoltDecTest, LemmaListsComeBackLastFirst) {
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltEnc_assert_expr(zenc, expr("i < 3 & i + 2 > 6 & (b | i = 1)")); }));
  EXPECT_EQ(ZoltEnc_solve(zenc), ZOLT_UNSAT);
  node_ptr lemmas = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { lemmas = ZoltEnc_get_theory_lemmas(zenc); }));
  // Whatever the solver learnt, every lemma decodes; the order is checked
  // against the solver's own array.
  zolt_term* raw = nullptr;
  const int count = zolt_retrieve_theory_lemmas(zenv(), &raw);
  if (count <= 0) {
    EXPECT_EQ(lemmas, Nil);
    zolt_free(raw);
    return;
  }
  node_ptr l = lemmas;
  for (int k = count - 1; k >= 0; --k, l = cdr(l)) {
    ASSERT_NE(l, Nil);
    EXPECT_EQ(car(l), decode(raw[k]));
  }
  zolt_free(raw);
}

TEST_F(ZoltEncRandomTest, DecodedTermsTranslateBackToTheSameTerms) {
  setup(kRandomModel, true, false);
  round_trip(false);
}

TEST_F(ZoltEncRandomTest, DecodedWordTermsTranslateBackToTheSameTerms) {
  setup(kRandomModel, true, true);
  round_trip(true);
}

}  // namespace
