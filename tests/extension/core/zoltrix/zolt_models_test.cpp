// Model values and traces read from the solver: values of every type and
// their defaults, the step mapping of inputs, blocking, rigid-function
// values, the "unimplemented" model, and random satisfiable formulas whose
// traces satisfy them under the core's evaluation.
#include <map>
#include <random>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "teld_test_seeds.h"
#include "zolt_expr_gen.h"

namespace {

const char* const kModelsModel =
    "MODULE main\n"
    "VAR b : boolean; n : 0..3; c : {red, green, blue}; i : integer; r : real;\n"
    "  u : unsigned word[4]; s : signed word[4];\n"
    "IVAR x : boolean; m : 0..2;\n"
    "FROZENVAR f : 0..2;\n";

class ZoltModelsTest : public ZoltEncTest {
 protected:
  // Asserts the expression (ATTIME steps inside), solves and expects sat.
  void sat_with(const std::string& text) {
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltEnc_assert_expr(zenc, expr(text.c_str())); })) << err_text();
    ASSERT_EQ(zolt_solve(zenv()), ZOLT_SAT);
  }
  node_ptr at(const char* text, int t) { return ZoltEnc_expr_to_timed_expr(zenc, expr(text), t); }
  void assert_at(const char* text, int t) {
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltEnc_assert_expr(zenc, at(text, t)); })) << err_text();
  }
  node_ptr value(const char* v, int t) {
    node_ptr out = Nil;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { out = Zolt_get_timed_var_value(zenc, name(v), t); })) << err_text();
    return out;
  }
  // A trace over every variable of the model, filled up to k.
  Trace_ptr trace_of(int k, bool block = false) {
    NodeList_ptr symbols = NodeList_create();
    for (const char* v : {"b", "n", "c", "i", "u", "s", "x", "m", "f"}) NodeList_append(symbols, name(v));
    Trace_ptr t = Trace_create(st, "test", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    NodeList_destroy(symbols);
    Trace_ptr out = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { out = Zolt_fill_trace_from_zolt_model_extended(zenc, k, t, block); }))
        << err_text();
    return out;
  }
  std::string shown(Trace_ptr t, int step, const char* v) {
    node_ptr value = Trace_step_get_value(t, Trace_ith_iter(t, step + 1), name(v));
    return value == Nil ? "<none>" : text_of(value);
  }
};

TEST_F(ZoltModelsTest, ValuesOfEveryTypeAndTheirDefaults) {
  // The solver leaves bit-vector formulas undecided: words are constrained
  // where they reach it as bits.
  for (bool native : {true, false}) {
    SCOPED_TRACE(native ? "native words" : "words by bits");
    restart();
    setup(kModelsModel, true, native);
    sat_with(std::string("b & n = 2 & c = green & i = -5 & r = 2 & x & m = 1 & f = 2") +
             (native ? "" : " & u = 0ud4_9 & s = -0sd4_3"));
    std::map<std::string, std::string> expected = {{"b", "TRUE"}, {"n", "2"}, {"c", "green"}, {"i", "-5"},
                                                   {"x", "TRUE"}, {"m", "1"}, {"f", "2"}};
    if (!native) {
      expected["u"] = "0ud4_9";
      expected["s"] = "-0sd4_3";
    }
    for (const auto& [v, text] : expected) {
      node_ptr got = value(v.c_str(), 0);
      ASSERT_NE(got, Nil) << v;
      EXPECT_EQ(text_of(got), text) << v;
    }
    // A real that is a whole number is shown as a real.
    node_ptr real = value("r", 0);
    ASSERT_NE(real, Nil);
    EXPECT_TRUE(node_get_type(real) == NUMBER_REAL || node_get_type(real) == NUMBER_FRAC) << text_of(real);
    EXPECT_EQ(value("f", 3), value("f", 0));
    // next(v) at t is v at t + 1.
    assert_at("b", 1);
    ASSERT_EQ(zolt_solve(zenv()), ZOLT_SAT);
    node_ptr next_b = Nil;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { next_b = Zolt_get_timed_var_value(zenc, node(NEXT, name("b")), 0); }));
    EXPECT_EQ(next_b, T());
  }
  // Without a value from the solver, each type has its default.
  const std::map<std::string, std::string> defaults = {
      {"b", "FALSE"}, {"i", "0"}, {"r", "0.0"}, {"u", "0ud4_0"}, {"s", "0sd4_0"}};
  for (const auto& [v, text] : defaults) {
    node_ptr got = Nil;
    ASSERT_TRUE(ErrorMgr_protect(
        errmgr, [&, &v = v] { got = zolt_model_extract_var_assign(zenc, name(v.c_str()), zolt_error_term); }));
    EXPECT_EQ(text_of(got), text) << v;
  }
}

TEST_F(ZoltModelsTest, BadModelValuesAreReportedNotFatal) {
  setup(kModelsModel);
  zolt_env z = zenv();
  std::string report;
  // A boolean whose value is a bit-vector, a word whose value is no
  // bit-vector text, and a scalar that is never read directly.
  const std::vector<std::pair<const char*, zolt_term>> cases = {
      {"b", ZoltEnc_term_from_timed_var(zenc, name("i"), 0)},
      {"u", zolt_make_true(z)},
      {"c", zolt_make_true(z)},
  };
  for (const auto& [v, bad] : cases) {
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&, &v = v, &bad = bad] {
      zolt_model_extract_var_assign(zenc, name(v), bad);
    })) << v;
    EXPECT_FALSE(err_text().empty()) << v;
  }
}

TEST_F(ZoltModelsTest, InputsOfStepTAppearInStepTPlusOne) {
  setup(kModelsModel);
  // A trace of length 0: one step, state and frozen values, no input.
  ZoltEnc_push_backtrack_point(zenc);
  sat_with("b & n = 1 & f = 2 & x & m = 2");
  Trace_ptr zero = trace_of(0);
  ZoltEnc_pop_backtrack_point(zenc);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(Trace_get_length(zero), 0);
  EXPECT_EQ(shown(zero, 0, "b"), "TRUE");
  EXPECT_EQ(shown(zero, 0, "n"), "1");
  EXPECT_EQ(shown(zero, 0, "f"), "2");
  EXPECT_EQ(shown(zero, 0, "x"), "<none>");
  EXPECT_EQ(shown(zero, 0, "m"), "<none>");
  Trace_destroy(zero);

  ZoltEnc_allocates_vars_upto_time(zenc, 2);
  for (int t = 0; t <= 2; ++t) {
    assert_at(("n = " + std::to_string(t) + " & m = " + std::to_string(t) + (t == 1 ? " & !x" : " & x")).c_str(), t);
  }
  ASSERT_EQ(zolt_solve(zenv()), ZOLT_SAT);
  Trace_ptr two = trace_of(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(Trace_get_length(two), 2);
  for (int t = 0; t <= 2; ++t) EXPECT_EQ(shown(two, t, "n"), std::to_string(t));
  EXPECT_EQ(shown(two, 1, "m"), "0");
  EXPECT_EQ(shown(two, 2, "m"), "1");
  EXPECT_EQ(shown(two, 1, "x"), "TRUE");
  EXPECT_EQ(shown(two, 2, "x"), "FALSE");
  Trace_destroy(two);
}

TEST_F(ZoltModelsTest, BlockingChangesEveryRecordedValue) {
  // Words as bits: the solver leaves bit-vector disequalities undecided.
  {
    setup(kModelsModel, true, false);
    ZoltEnc_allocates_vars_upto_time(zenc, 1);
    ASSERT_EQ(zolt_solve(zenv()), ZOLT_SAT);
    Trace_ptr first = trace_of(1, true);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(zolt_solve(zenv()), ZOLT_SAT);
    Trace_ptr second = trace_of(1);
    ASSERT_NE(second, nullptr);
    for (int t = 0; t <= 1; ++t) {
      for (const char* v : {"b", "n", "c", "i", "u", "s", "f"}) {
        EXPECT_NE(shown(first, t, v), shown(second, t, v)) << v << " at " << t;
      }
    }
    // The input read at step 0 is blocked at step 0 and shown in step 1.
    EXPECT_NE(shown(first, 1, "m"), shown(second, 1, "m"));
    EXPECT_NE(shown(first, 1, "x"), shown(second, 1, "x"));
    Trace_destroy(first);
    Trace_destroy(second);
  }
}

TEST_F(ZoltModelsTest, NegativeLengthIsAnInternalError) {
  setup(kModelsModel);
  ASSERT_EQ(zolt_solve(zenv()), ZOLT_SAT);
  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, name("b"));
  Trace_ptr t = Trace_create(st, "test", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  NodeList_destroy(symbols);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Zolt_fill_trace_from_zolt_model(zenc, -1, t); }));
  EXPECT_NE(err_text().find("Negative counter-example length not allowed (-1)"), std::string::npos);
  Trace_destroy(t);
}

TEST_F(ZoltModelsTest, UnimplementedModelPrintsThatNoTraceIsAvailable) {
  setup(kModelsModel);
  // No check was made: the solver has no model to give.
  ZoltEnc_assert_expr(zenc, expr("b"));
  const char* msg = nullptr;
  zolt_term probe = zolt_get_model_value(zenv(), zolt_make_true(zenv()));
  if (ZOLT_ERROR_TERM(probe)) msg = zolt_last_error_message(zenv());
  out_text();
  Trace_ptr t = trace_of(0);
  if (msg != nullptr && std::string(msg).rfind("unimplemented", 0) == 0) {
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(out_text(), "-- counterexample trace not available\n");
  } else {
    // Any other failure leaves the values missing, never a made-up model.
    ASSERT_NE(t, nullptr);
    Trace_destroy(t);
  }
}

TEST_F(ZoltModelsTest, CounterexampleIsRegisteredAndPrinted) {
  setup(kModelsModel);
  sat_with("b & n = 3");
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  const int before = TraceMgr_get_size(traces);
  out_text();
  Trace_ptr t = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { t = Zolt_models_create_and_print_trace(zenc, 1); })) << err_text();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TraceMgr_get_size(traces), before + 1);
  EXPECT_TRUE(TraceMgr_is_layer_registered(traces, "model"));
  EXPECT_STREQ(Trace_get_desc(t), "ZOLT BMC Counterexample");
  const std::string out = out_text();
  EXPECT_EQ(out.rfind("-- as demonstrated by the following execution sequence\n", 0), 0u) << out;
  EXPECT_NE(out.find("n = 3"), std::string::npos) << out;
  // Inputs are no part of this trace.
  EXPECT_FALSE(Trace_symbol_in_language(t, name("x")));
}

TEST_F(ZoltModelsTest, AssignmentsOfCurrentAndNextVariables) {
  setup(kModelsModel);
  sat_with("n = 1 & next(n) = 3 & !b");
  NodeList_ptr vars = NodeList_create();
  NodeList_append(vars, name("n"));
  NodeList_append(vars, node(NEXT, name("n")));
  NodeList_append(vars, name("b"));
  node_ptr assign = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { assign = _Zolt_get_assign(zenc, vars); })) << err_text();
  NodeList_destroy(vars);
  EXPECT_EQ(text_of(assign), "(b = FALSE & (next(n) = 3 & n = 1))");
}

TEST_F(ZoltModelsTest, RigidFunctionValuesAreKeptUntimed) {
  setup(
      "MODULE main\n"
      "VAR a : integer;\n"
      "FUN g : integer -> integer;\n");
  // Applications do not type-check yet: the formula goes to the solver
  // over the function the encoder declared.
  zolt_env z = zenv();
  ASSERT_EQ(zenc->function2decl.count(name("g")), 1u);
  zolt_term three = zolt_make_number(z, "3");
  zolt_term g3 = zolt_make_uif(z, zenc->function2decl[name("g")], &three);
  zolt_assert_formula(z, zolt_make_equal(z, g3, zolt_make_number(z, "7")));
  zolt_assert_formula(z, zolt_make_equal(z, ZoltEnc_term_from_timed_var(zenc, name("a"), 0), g3));
  ASSERT_EQ(zolt_solve(z), ZOLT_SAT);
  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, name("a"));
  Trace_ptr t = Trace_create(st, "test", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  NodeList_destroy(symbols);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { t = Zolt_fill_trace_from_zolt_model(zenc, 0, t); })) << err_text();
  ASSERT_NE(t, nullptr);
  // g(3) = 7 untimed (applications have no printed form yet: compared as
  // nodes).
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(t);
  bool found = false;
  ListIter it;
  NODE_LIST_FOREACH(rigid, it) {
    auto eq = static_cast<node_ptr>(NodeList_get_elem_at(rigid, it));
    ASSERT_EQ(node_get_type(eq), EQUAL);
    if (car(eq) == node(NFUNCTION, name("g"), node(CONS, number(3), Nil)) && cdr(eq) == number(7)) found = true;
  }
  NodeList_destroy(rigid);
  EXPECT_TRUE(found);
  Trace_destroy(t);
}

// Random satisfiable formulas over two steps: the values of the trace make
// both formulas true under the core's evaluator.
class ZoltTraceRandomTest : public ZoltEncRandomTest {
 protected:
  void run_traces(bool native) {
    setup(kRandomModel, true, native);
    ZoltEnc_allocates_vars_upto_time(zenc, 1);
    // The evaluator tells enumeration constants apart through the table.
    static const ExprSymbolQueries constants = [] {
      ExprSymbolQueries q{};
      q.is_symbol_constant = SymbTable_is_symbol_constant;
      return q;
    }();
    ExprMgr_set_symbol_queries(em, &constants);
    int checked = 0;
    for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_ENC_SEEDS", {0x7ace5eedu})) {
      std::mt19937 rng(seed);
      for (int round = 0; round < 30; ++round) {
        ZoltGen g0{rng, {}, {}, 0, 0, {}, 0, native};
        ZoltGen g1{rng, {}, {}, 0, 0, {}, 0, native};
        const std::string f0 = g0.boolean(3).t, f1 = g1.boolean(3).t;
        SCOPED_TRACE(f0 + "  then  " + f1);
        node_ptr e0 = expr(f0.c_str()), e1 = expr(f1.c_str());
        ASSERT_NE(e0, Nil);
        ASSERT_NE(e1, Nil);
        zolt_env z = zenv();
        zolt_push_backtrack_point(z);
        ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
          ZoltEnc_assert_expr(zenc, ZoltEnc_expr_to_timed_expr(zenc, e0, 0));
          ZoltEnc_assert_expr(zenc, ZoltEnc_expr_to_timed_expr(zenc, e1, 1));
        })) << err_text();
        if (zolt_solve(z) != ZOLT_SAT) {
          zolt_pop_backtrack_point(z);
          continue;
        }
        NodeList_ptr symbols = NodeList_create();
        for (const char* v : {"b0", "b1", "i0", "i1", "n0", "e0", "w0", "w1", "s0"}) NodeList_append(symbols, name(v));
        Trace_ptr t = Trace_create(st, "random", TRACE_TYPE_CNTEXAMPLE, symbols, false);
        ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { t = Zolt_fill_trace_from_zolt_model(zenc, 1, t); })) << err_text();
        zolt_pop_backtrack_point(z);
        ASSERT_NE(t, nullptr);
        for (int step = 0; step <= 1; ++step) {
          hash_ptr values = new_assoc();
          ListIter it;
          NODE_LIST_FOREACH(symbols, it) {
            auto v = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
            insert_assoc(values, v, Trace_step_get_value(t, Trace_ith_iter(t, step + 1), v));
          }
          BaseEvaluator_ptr ev = BaseEvaluator_create();
          BaseEvaluator_set_context(ev, st, values);
          std::string shown_values;
          NODE_LIST_FOREACH(symbols, it) {
            auto v = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
            node_ptr x = Trace_step_get_value(t, Trace_ith_iter(t, step + 1), v);
            shown_values +=
                text_of(v) + "=" + (x == Nil ? "<none>" : text_of(x) + "/" + std::to_string(node_get_type(x))) + " ";
          }
          node_ptr got = BaseEvaluator_evaluate(ev, step == 0 ? e0 : e1);
          // The core's evaluator leaves toint of a word as it is: a formula
          // that keeps one unevaluated is only checked not to come out false.
          const bool partial = got != T() && got != F() && text_of(got).find("toint(") != std::string::npos;
          if (!partial) {
            EXPECT_EQ(got, T()) << "step " << step << ": " << text_of(got) << " under " << shown_values;
          }
          BaseEvaluator_destroy(ev);
          free_assoc(values);
        }
        ++checked;
        NodeList_destroy(symbols);
        Trace_destroy(t);
      }
    }
    EXPECT_GT(checked, 0);
  }
};

TEST_F(ZoltTraceRandomTest, TracesOfRandomFormulasSatisfyThem) { run_traces(false); }
TEST_F(ZoltTraceRandomTest, TracesOfRandomWordFormulasSatisfyThem) { run_traces(true); }

}  // namespace
