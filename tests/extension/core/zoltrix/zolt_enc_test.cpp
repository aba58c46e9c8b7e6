// The SMT encoder: copies per step and their names, commits and
// allocation, backtracking, solving (and an undecided check), and the
// translation's special cases and reports.
#include <cstdio>
#include <string>
#include <vector>

#include "extension/core/compile/TavoxCompile.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/walkers/TavoxNode.h"
#include "extension/core/walkers/Transcendental.h"
#include "zolt_enc_fixture.h"

namespace {

const char* kModel =
    "MODULE main\n"
    "VAR b : boolean; c : boolean; i : integer; j : integer; r : real;\n"
    "  e : {red, green, blue}; u : unsigned word[8]; s : signed word[8]; w4 : unsigned word[4];\n"
    "  x : array 0..3 of boolean;\n"
    "FROZENVAR f : integer;\n";

class ZoltEncBasicsTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    setup(kModel);
  }
  std::string name_of(zolt_term t) {
    char* s = zolt_term_get_name(zenv(), t);
    std::string out = s != nullptr ? s : "<null>";
    zolt_free(s);
    return out;
  }
};

TEST_F(ZoltEncBasicsTest, FirstCommitDeclaresStepsZeroAndOneWithTheirNames) {
  EXPECT_EQ(ZoltEnc_get_max_time(zenc), 1);
  zolt_term b0 = ZoltEnc_term_from_timed_var(zenc, name("b"), 0);
  ASSERT_FALSE(ZOLT_ERROR_TERM(b0));
  EXPECT_EQ(name_of(b0), "b__AT0");
  EXPECT_FALSE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(zenc, name("b"), 1)));
  EXPECT_TRUE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(zenc, name("b"), 2)));
  // An array element's name needs quoting.
  node_ptr x2 = expr("x[2]");
  zolt_term x20 = ZoltEnc_term_from_timed_var(zenc, x2, 0);
  ASSERT_FALSE(ZOLT_ERROR_TERM(x20));
  EXPECT_EQ(name_of(x20), "\"x[2]__AT0\"");
  // Words are bit-vectors, integers and reals their own sorts.
  EXPECT_EQ(zolt_type_to_enum(zenv(), zolt_term_get_type(ZoltEnc_term_from_timed_var(zenc, name("u"), 0))), 13);
  EXPECT_EQ(zolt_type_to_enum(zenv(), zolt_term_get_type(ZoltEnc_term_from_timed_var(zenc, name("i"), 1))), 2);
  EXPECT_EQ(zolt_type_to_enum(zenv(), zolt_term_get_type(ZoltEnc_term_from_timed_var(zenc, name("r"), 1))), 3);
  // An enumeration is encoded through its bits, never itself.
  EXPECT_TRUE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(zenc, name("e"), 0)));

  node_ptr var = Nil;
  int time = 0;
  ZoltEnc_timed_var_from_term(zenc, b0, &var, &time);
  EXPECT_EQ(var, name("b"));
  EXPECT_EQ(time, 0);
  ZoltEnc_timed_var_from_term(zenc, zolt_make_true(zenv()), &var, &time);
  EXPECT_EQ(var, Nil);
  EXPECT_EQ(time, -1);
}

// The names of a hierarchy: every step of every variable is named as the
// printer writes the variable, prefixes shared or not, an array element's
// name quoted.
TEST_F(ZoltEncTest, NamesOfNestedInstancesAreTheirPrintedNamesAtEachStep) {
  setup(
      "MODULE inner\nVAR v : boolean; a : array 0..1 of boolean; n : integer;\n"
      "MODULE mid\nVAR sub : inner; k : integer;\n"
      "MODULE main\nVAR m : mid; m2 : mid; top : boolean;\n");
  auto name_of = [&](const char* var, int t) {
    zolt_term term = ZoltEnc_term_from_timed_var(zenc, expr(var), t);
    if (ZOLT_ERROR_TERM(term)) return std::string("<none>");
    char* s = zolt_term_get_name(zenv(), term);
    std::string out = s != nullptr ? s : "<null>";
    zolt_free(s);
    return out;
  };
  const struct {
    const char* var;
    int step;
    const char* solver;
  } cases[] = {
      {"m.sub.v", 0, "m.sub.v__AT0"},
      {"m.sub.n", 1, "m.sub.n__AT1"},
      {"m.k", 1, "m.k__AT1"},
      {"m2.sub.v", 1, "m2.sub.v__AT1"},
      {"m.sub.a[1]", 0, "\"m.sub.a[1]__AT0\""},
      {"top", 0, "top__AT0"},
      {"m.sub.v", 1, "m.sub.v__AT1"},
      {"m2.k", 0, "m2.k__AT0"},
  };
  for (const auto& c : cases) EXPECT_EQ(name_of(c.var, c.step), c.solver) << c.var << " at " << c.step;
}

TEST_F(ZoltEncBasicsTest, AllocationExtendsEveryVariableAndFrozenOnesStayAtStepZero) {
  ZoltEnc_allocates_vars_upto_time(zenc, 4);
  EXPECT_EQ(ZoltEnc_get_max_time(zenc), 4);
  EXPECT_FALSE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(zenc, name("j"), 4)));
  ZoltEnc_allocates_vars_upto_time(zenc, 2);
  EXPECT_EQ(ZoltEnc_get_max_time(zenc), 4);
  zolt_term f0 = ZoltEnc_term_from_timed_var(zenc, name("f"), 0);
  EXPECT_EQ(zolt_term_id(ZoltEnc_term_from_timed_var(zenc, name("f"), 7)), zolt_term_id(f0));
  zolt_term* all = ZoltEnc_terms_from_untimed_var(zenc, name("f"));
  ASSERT_NE(all, nullptr);
  EXPECT_FALSE(ZOLT_ERROR_TERM(all[0]));
  for (int t = 1; t <= 4; ++t) EXPECT_TRUE(ZOLT_ERROR_TERM(all[t])) << t;
  delete[] all;
  // The same copy declared again adds no entry.
  const std::size_t entries = zenc->index2term.size();
  zolt_enc_declare_var_at_time(zenc, name("j"), 3);
  EXPECT_EQ(zenc->index2term.size(), entries);
}

TEST_F(ZoltEncBasicsTest, ExtraPopIsAnInternalErrorAndPushPopRestoresAssertions) {
  ZoltEnc_push_backtrack_point(zenc);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltEnc_assert_expr(zenc, expr("b & !b")); }));
  EXPECT_EQ(ZoltEnc_solve(zenc), ZOLT_UNSAT);
  ZoltEnc_pop_backtrack_point(zenc);
  EXPECT_EQ(ZoltEnc_solve(zenc), ZOLT_SAT);
  EXPECT_EQ(ZoltEnc_get_backtrack_count(zenc), 0);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ZoltEnc_pop_backtrack_point(zenc); }));
  EXPECT_NE(err_text().find("no backtrack point to restore"), std::string::npos);
  EXPECT_EQ(ZoltEnc_get_backtrack_count(zenc), -1);
}

// Stops every search at once, so that the solver answers unknown.
int stop_at_once(void*) { return 1; }

TEST_F(ZoltEncBasicsTest, UnknownAnswerUnwindsToTheRegionAndIsNeverUnsat) {
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltEnc_assert_expr(zenc, expr("i * j = 7 & i > 1 & j > 1")); }));
  zolt_set_termination_test(zenv(), stop_at_once, nullptr);
  zolt_result r = ZOLT_SAT;
  bool returned = false;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
    r = ZoltEnc_solve(zenc);
    returned = true;
  }));
  EXPECT_FALSE(returned) << r;
  EXPECT_NE(err_text().find("The SMT Solver replied UNKNOWN\nThe SMT solver message is: \""), std::string::npos);
}

TEST_F(ZoltEncBasicsTest, NextAndAtTimeMoveVariablesBetweenSteps) {
  zolt_term b1 = ZoltEnc_term_from_timed_var(zenc, name("b"), 1);
  EXPECT_EQ(zolt_term_id(term(expr("next(b)"))), zolt_term_id(b1));
  EXPECT_NE(report_of(node(NEXT, node(NEXT, name("b")))).find("Shifting twice next"), std::string::npos);
  // At step 5 next(next(b)) is b at step 7.
  zolt_term b7 = term(node(NEXT, node(NEXT, name("b"))), nullptr, 5);
  EXPECT_EQ(zolt_term_id(b7), zolt_term_id(ZoltEnc_term_from_timed_var(zenc, name("b"), 7)));
  // b at step 2 inside next of an untimed expression is b at step 3.
  zolt_term b3 = term(node(NEXT, ZoltEnc_expr_to_timed_expr(zenc, name("b"), 2)));
  EXPECT_EQ(zolt_term_id(b3), zolt_term_id(ZoltEnc_term_from_timed_var(zenc, name("b"), 3)));
}

TEST_F(ZoltEncBasicsTest, TranslationsAreMemoisedPerStepAndFlag) {
  node_ptr e1 = expr("i + j > 3");
  zolt_term a = term(e1);
  zolt_term b = term(e1);
  EXPECT_EQ(a.impl, b.impl);
  zolt_term at4 = term(e1, nullptr, 4);
  EXPECT_NE(zolt_term_id(a), zolt_term_id(at4));
}

TEST_F(ZoltEncBasicsTest, EnumerationSelfComparisonAcrossStepsIsRewrittenBitByBit) {
  node_ptr eq = node(EQUAL, name("e"), node(NEXT, name("e")));
  zolt_term t = term(eq, nullptr, 3);
  ASSERT_FALSE(ZOLT_ERROR_TERM(t));
  // The conjunction over the bits of (bit at 3) <-> (bit at 4).
  zolt_env z = zenv();
  zolt_term expected = zolt_make_true(z);
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, name("e"));
  ListIter it;
  NODE_LIST_FOREACH(bits, it) {
    auto bit = static_cast<node_ptr>(NodeList_get_elem_at(bits, it));
    expected = zolt_make_and(
        z, expected,
        zolt_make_iff(z, ZoltEnc_term_from_timed_var(zenc, bit, 3), ZoltEnc_term_from_timed_var(zenc, bit, 4)));
  }
  NodeList_destroy(bits);
  EXPECT_TRUE(same(t, expected)) << smt(t);
}

// The remainder of an integer by a constant: the sign of the dividend
// (ANSI C), or moved up by the divisor under the old division semantics,
// as the BDD encoding computes them; a divisor that is no constant, and a
// zero one, are refused.
TEST_F(ZoltEncBasicsTest, IntegerRemainderByAConstantFollowsTheDivisionSemantics) {
  struct Row {
    const char* claim;
    bool ansi;
  };
  const Row rows[] = {
      {"(i = -7) -> (i mod 2 = -1 & i mod -2 = -1 & i mod 3 = -1 & i mod 7 = 0)", true},
      {"(i = 7) -> (i mod 2 = 1 & i mod -2 = 1 & i mod -3 = 1 & i mod 1 = 0)", true},
      {"(i mod 4 > -4) & (i mod 4 < 4) & (i mod -4 < 4) & (i = 2 * j -> i mod 2 = 0)", true},
      // Other operators than above: a translation is kept for its node.
      {"(i = -7) -> (i mod 9 = 2 & i mod 5 = 3 & i mod -5 = -7)", false},
      {"(i = 5) -> (i mod 6 = 5 & i mod -6 = 5)", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.claim);
    OptsHandler_set_bool_option_value(opts, OPT_USE_ANSI_C_DIV_OP, row.ansi);
    zolt_term t = term(expr(row.claim));
    EXPECT_TRUE(same(t, zolt_make_true(zenv()))) << smt(t);
  }
  OptsHandler_set_bool_option_value(opts, OPT_USE_ANSI_C_DIV_OP, true);
  EXPECT_NE(report_of(expr("i mod j = 0")).find("the \"mod\" operator of the SMT engine takes words, or an integer"),
            std::string::npos);
  EXPECT_NE(report_of(node(EQUAL, node(MOD, name("i"), number(0)), number(0))).find("division by zero"),
            std::string::npos);
}

TEST_F(ZoltEncBasicsTest, UnsupportedConstructsAreReported) {
  EXPECT_NE(report_of(node(AG, name("b"))).find("Temporal ops not supported by zoltrix"), std::string::npos);
  EXPECT_NE(report_of(node(SMALLINIT, name("b"))).find("Unexpect init()"), std::string::npos);
  EXPECT_NE(report_of(node(EQUAL, node(LROTATE, name("u"), number(2)), name("u")))
                .find("Rotation word operations not yet supported"),
            std::string::npos);
}

TEST_F(ZoltEncBasicsTest, WordConstantsKeepTheirBitPatterns) {
  zolt_term minus_one = term(sword(-1, 8));
  EXPECT_TRUE(same(minus_one, zolt_make_bv_number(zenv(), "255", 8, 10))) << smt(minus_one);
  EXPECT_TRUE(same(term(uword(5, 8)), zolt_make_bv_number(zenv(), "5", 8, 10)));
  // resize of a signed word keeps the sign bit and the low bits.
  zolt_term narrow = term(node(WRESIZE, sword(-3, 8), number(4)));
  EXPECT_TRUE(same(narrow, zolt_make_bv_number(zenv(), "13", 4, 10))) << smt(narrow);
  zolt_term wide = term(node(WRESIZE, sword(-3, 8), number(12)));
  EXPECT_TRUE(same(wide, zolt_make_bv_number(zenv(), "4093", 12, 10))) << smt(wide);
}

TEST_F(ZoltEncBasicsTest, ShiftAmountsOfEveryWidthAndIntegerAmounts) {
  // A narrower word amount is zero-extended; a wider one shifts the word
  // widened to the amount's width and cut back, an integer amount is a
  // choice of the shifts by 0 to the width.
  zolt_term t = term(expr("(u << 0ud4_3) = (u << 3)"));
  EXPECT_TRUE(same(t, zolt_make_true(zenv()))) << smt(t);
  t = term(expr("(u = 0ud8_2 -> (0ud4_6 << u) = 0ud4_8) & (u = 0ud8_200 -> (w4 >> u) = 0ud4_0)"));
  EXPECT_TRUE(same(t, zolt_make_true(zenv()))) << smt(t);
  t = term(expr("(j = 1 -> (w4 << j) = w4 * 0ud4_2) & (j = 4 -> (w4 >> j) = 0ud4_0)"));
  EXPECT_TRUE(same(t, zolt_make_true(zenv()))) << smt(t);
}

TEST_F(ZoltEncBasicsTest, DeepExpressionsAreRefusedBeforeAnyRecursion) {
  node_ptr deep = name("b");
  for (int i = 0; i < 200000; ++i) deep = node(NOT, deep);
  const std::string report = report_of(deep);
  EXPECT_NE(report.find("nested more than"), std::string::npos) << report;
  // A long but reasonable expression still translates.
  node_ptr chain = name("b");
  for (int i = 0; i < 1000; ++i) chain = node(AND, chain, i % 2 == 0 ? name("c") : name("b"));
  EXPECT_FALSE(ZOLT_ERROR_TERM(term(chain)));
}

// Integers only: no enumeration or booleanisation rewrites the unions away
// before they reach the translation.
class ZoltEncUnionTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    setup("MODULE main\nVAR i : integer; j : integer;\n");
  }
  // The union translated as a number.
  zolt_term choose(node_ptr u) {
    zolt_term t = zolt_error_term;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      t = zolt_enc_expr_to_term_recur(zenc, u, ZOLTRIX_UNTIMED_CURRENT, true);
    })) << err_text();
    return t;
  }
};

TEST_F(ZoltEncUnionTest, EveryUnionDrawsItsOwnChoiceVariable) {
  const std::size_t vars_before = zenc->vars.size();
  // Integers are not booleanised: the union reaches the translation.
  node_ptr u = node(UNION, name("i"), name("j"));
  choose(u);
  choose(u);
  EXPECT_EQ(zenc->vars.size(), vars_before + 2);
  ASSERT_EQ(zenc->det_layers.size(), 2u);
  EXPECT_STREQ(SymbLayer_get_name(zenc->det_layers[0]), "ZOLT_determ_001");
  EXPECT_STREQ(SymbLayer_get_name(zenc->det_layers[1]), "ZOLT_determ_002");
  // The choices are declared at every step so far.
  node_ptr choice = zenc->vars.back();
  for (int t = 0; t <= ZoltEnc_get_max_time(zenc); ++t) {
    EXPECT_FALSE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(zenc, choice, t))) << t;
  }
  // The layers die with the encoder.
  ZoltEnc_destroy(zenc);
  zenc = nullptr;
  EXPECT_FALSE(SymbTable_has_layer(st, "ZOLT_determ_001"));
  EXPECT_FALSE(SymbTable_has_layer(st, "ZOLT_determ_002"));
}

TEST_F(ZoltEncUnionTest, DeterminisationLayerNamesHaveNoSizeLimit) {
  MarvoEnv_set_or_replace_value(env, "env_zolt_enc_det_layer_num", NODE_FROM_INT(123456790));
  choose(node(UNION, name("i"), name("j")));
  ASSERT_EQ(zenc->det_layers.size(), 1u);
  EXPECT_STREQ(SymbLayer_get_name(zenc->det_layers[0]), "ZOLT_determ_123456789");
}

// A variable whose printed name holds a double quote: the quote's colon
// must not make it share a solver name with another variable.
class ZoltEncNamesTest : public ZoltEncTest {
 protected:
  // Commits a boolean "p:q!" and a "p\"q!" of the given type: both need
  // quoting, and the quote's colon makes the names equal. The error text.
  std::string commit_merging_pair(SymbTypeTagCode second_tag) {
    setup("MODULE main\nVAR a : boolean;\n");
    SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_BOTTOM);
    UStringMgr_ptr strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    auto v = [&](const char* text) {
      return node(
          DOT, Nil,
          NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil));
    };
    SymbLayer_declare_state_var(extra, v("p:q!"), SymbType_create(env, TAG_BOOLEAN, Nil));
    SymbLayer_declare_state_var(extra, v("p\"q!"), SymbType_create(env, second_tag, Nil));
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "extra");
    BaseEnc_commit_layer(BASE_ENC(enc), "extra");
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { BaseEnc_commit_layer(BASE_ENC(zenc), "extra"); }));
    return err_text();
  }
};

TEST_F(ZoltEncNamesTest, SolverNamesThatWouldMergeTwoVariablesAreRefused) {
  EXPECT_NE(commit_merging_pair(TAG_BOOLEAN).find("has no solver name of its own"), std::string::npos);
}

TEST_F(ZoltEncNamesTest, AMergingNameOfAnotherTypeIsRefusedAsShared) {
  // The solver refuses the second declaration itself; the name is still
  // the one of the encoder's first variable.
  EXPECT_NE(commit_merging_pair(TAG_INTEGER).find("has no solver name of its own"), std::string::npos);
}

class ZoltEncWordsOffTest : public ZoltEncTest {};

TEST_F(ZoltEncWordsOffTest, WithoutNativeWordsAWordIsEncodedThroughItsBits) {
  build("MODULE main\nVAR u : unsigned word[3]; b : boolean; e : {p, q, r};\n");
  zenc = ZoltEnc_create(enc, true);
  ZoltEnc_set_native_word_support(zenc, false);
  BaseEnc_commit_layer(BASE_ENC(zenc), "model");
  EXPECT_TRUE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(zenc, name("u"), 0)));
  EXPECT_FALSE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(zenc, name("b"), 0)));
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, name("u"));
  EXPECT_EQ(NodeList_get_length(bits), 3);
  ListIter it;
  NODE_LIST_FOREACH(bits, it) {
    auto bit = static_cast<node_ptr>(NodeList_get_elem_at(bits, it));
    EXPECT_FALSE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(zenc, bit, 1)));
  }
  NodeList_destroy(bits);
  // A word comparison is booleanised over those bits and still decided.
  ZoltEnc_push_backtrack_point(zenc);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltEnc_assert_expr(zenc, expr("u + 0ud3_1 = 0ud3_0 & u != 0ud3_7")); }))
      << err_text();
  EXPECT_EQ(ZoltEnc_solve(zenc), ZOLT_UNSAT);
  ZoltEnc_pop_backtrack_point(zenc);
}

// Uninterpreted functions without enumerations: the arguments of their
// applications are normalised before translation.
class ZoltEncFunctionsTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    setup(
        "MODULE main\n"
        "VAR x : integer; c : boolean; r : real;\n"
        "FUN g : boolean -> integer;\n"
        "FUN f : real -> real;\n");
    // The extension's printers and checkers of applications and of the
    // mathematical functions, as in the tool; the predicate normaliser
    // stays the core's, which knows neither.
    TavoxPrintersPkg_init(env);
    TavoxTypeCheckingPkg_init(env);
    TranscendentalPrinterPkg_init(env);
    TranscendentalCheckerPkg_init(env);
  }
  node_ptr app(const char* fun, node_ptr arg) { return node(NFUNCTION, name(fun), node(CONS, arg, Nil)); }
  // The term of e at verbosity 7, with what the logger printed.
  zolt_term logged_term(node_ptr e, std::string* log) {
    std::FILE* file = std::tmpfile();
    Logger_ptr logger = Logger_create(file);
    Logger_ptr saved = MarvoEnv_get_logger(env);
    MarvoEnv_set_or_replace_value(env, ENV_LOGGER, logger);
    set_verbose_level(opts, 7);
    zolt_term t = term(e);
    set_verbose_level(opts, 0);
    MarvoEnv_set_or_replace_value(env, ENV_LOGGER, saved);
    std::fflush(file);
    std::rewind(file);
    log->clear();
    for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) log->push_back(static_cast<char>(ch));
    Logger_destroy(logger);
    return t;
  }
};

TEST_F(ZoltEncFunctionsTest, ApplicationArgumentsAreNormalisedOnceAndMemoised) {
  node_ptr arg = expr("x = case c : 1; TRUE : 2; esac");
  node_ptr e = node(EQUAL, app("g", arg), number(0));
  std::string log;
  zolt_term t = logged_term(e, &log);
  ASSERT_FALSE(ZOLT_ERROR_TERM(t));
  const std::size_t at = log.find("core/zoltrix/enc/ZoltEnc:");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string head = ":ZoltEnc_expr_to_term: Normalized expression:\n";
  const std::size_t body = log.find(head, at);
  ASSERT_NE(body, std::string::npos) << log;
  const std::string shown = log.substr(body + head.size());
  EXPECT_NE(shown.find("x = 1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("x = 2"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("x = case"), std::string::npos) << shown;
  ASSERT_EQ(zenc->function_memo.size(), 1u);
  // Again: the memo gives the same expression, so the same term.
  EXPECT_EQ(term(e).impl, t.impl);
  EXPECT_EQ(zenc->function_memo.size(), 1u);
  // The boolean argument keeps its type: the application means what it
  // meant over the argument as written.
  zolt_term direct = zolt_make_equal(
      zenv(), zolt_enc_expr_to_term_recur(zenc, app("g", arg), ZOLTRIX_UNTIMED_CURRENT, true), term(number(0)));
  EXPECT_TRUE(same(t, direct)) << smt(t);
}

TEST_F(ZoltEncFunctionsTest, MathematicalArgumentsAreKept) {
  for (node_ptr e : {node(LE, app("f", node(MATH_SIN, name("r"))), number(1)),
                     node(GT, app("f", node(MATH_EXP, name("r"))), number(0))}) {
    std::string report;
    EXPECT_FALSE(ZOLT_ERROR_TERM(term(e, &report))) << report;
  }
}

TEST_F(ZoltEncFunctionsTest, DeepAbortedAndMiscountedApplications) {
  node_ptr deep = name("r");
  for (int i = 0; i < 200000; ++i) deep = app("f", deep);
  EXPECT_NE(report_of(deep).find("the expression is nested more than 3000 levels deep for the SMT engine"),
            std::string::npos);
  EXPECT_TRUE(zenc->function_memo.empty());
  // An unknown function ends the walk with its resolution error: nothing
  // is memoised.
  EXPECT_FALSE(report_of(node(EQUAL, app("nosuch", name("x")), number(0))).empty());
  EXPECT_TRUE(zenc->function_memo.empty());
  // An application with one argument too many keeps it beside another
  // application, and is refused for its count.
  node_ptr two = node(NFUNCTION, name("g"), node(CONS, name("c"), node(CONS, name("c"), Nil)));
  const std::string report = report_of(node(EQUAL, node(PLUS, two, app("g", name("c"))), number(0)));
  EXPECT_NE(report.find("Wrong number of parameters for function call"), std::string::npos) << report;
}

}  // namespace
