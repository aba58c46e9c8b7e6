// The layered region searches with k-liveness and over the SMT solver,
// checked against brute force (the BDD LTL checker under every valuation):
// engines 2 to 5 on the finite models, the SMT cube enumerators (blocking,
// stop at first, the ten-bound stop of a collecting SBMC run, the model
// map), every cube a real violation and every blocked query unsatisfiable
// for z3.
#include <string>
#include <vector>

#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/opt/opt.h"
#include "extension/core/psynth/ParamZolt.h"
#include "extension/core/psynth/psynth_bmc_fixture.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "smt/solver_process.h"
#include "teld_test_logged.h"

namespace {

class ParamSmtTest : public ParamBmcTest {
 protected:
  ParamConfig engine_config(int engine, int monotonicity, bool layering) {
    ParamConfig c = bmc_config(monotonicity, layering);
    c.engine = engine;
    return c;
  }
  // A property over the fixture's scalar machine, unchecked, for the
  // enumerators; the encoder's assertions reset as the search does.
  Prop_ptr enum_prop(node_ptr formula, PropType type) {
    Prop_ptr prop = property(formula, type);
    Prop_set_environment_fsms(env, prop);
    ZoltEnc_reset_assertions(zenc);
    return prop;
  }
  node_ptr at(node_ptr e, int t) { return ZoltBmc_untimed_expr_to_time(MarvoEnv_get_expr_mgr(env), e, t); }
  // The answer of z3 on the conjunction (timed over the encoder).
  std::string z3_on(node_ptr f) {
    zolt_term t = zolt_error_term;
    EXPECT_TRUE(guarded([&] { t = ZoltEnc_expr_to_term(zenc, f); }));
    if (ZOLT_ERROR_TERM(t)) return "<no term>";
    char* text = zolt_to_smtlib2(ZoltEnc_get_environment(zenc), t);
    if (text == nullptr) return "<no SMT-LIB text>";
    const std::string script = std::string(text) + "\n(check-sat)\n";
    zolt_free(text);
    const std::string answer = smt_test::run_solver_text("z3", script);
    return answer.substr(0, answer.find('\n'));
  }
  // The falsification path up to k of the invariant p with NOT p at k.
  node_ptr violation_at(node_ptr p, int k) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    node_ptr f = ExprMgr_true(em);
    for (int j = 0; j <= k; ++j)
      f = ExprMgr_and(em, f, Zolt_Bmc_Gen_InvarProblem_Falsification_incremental(zenc, sexp, p, j));
    return ExprMgr_and(em, f, ExprMgr_not(em, at(p, k)));
  }
  // The shortest counterexample of the invariant NOT bad within bound
  // max_k under the cube, found by the solver, replays with the "smt"
  // executor and ends with bad true and its parameters inside the cube.
  void replay(node_ptr bad, int max_k, node_ptr cube, const std::vector<node_ptr>& params) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    node_ptr p = op(NOT, bad);
    Trace_ptr trace = nullptr;
    int k = 0;
    for (; k <= max_k && trace == nullptr; ++k) {
      ASSERT_TRUE(guarded([&] {
        ZoltEnc_reset_assertions(zenc);
        ZoltEnc_assert_expr(zenc, ExprMgr_and(em, violation_at(p, k), at(cube, k)));
        if (ZoltEnc_solve(zenc) != ZOLT_SAT) return;
        trace = Zolt_create_trace_from_zolt_model(zenc, symbols, TRACE_TYPE_CNTEXAMPLE, "replay", k);
      }));
    }
    --k;
    ASSERT_NE(trace, nullptr) << text_of(cube);
    SMTCompleteTraceExecutor_ptr executor = SMTCompleteTraceExecutor_create(sexp, zenc);
    int steps = -1;
    bool replayed = false;
    EXPECT_TRUE(
        guarded([&] { replayed = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(executor), trace, &steps); }));
    out_text();
    EXPECT_TRUE(replayed) << text_of(cube);
    EXPECT_EQ(steps, k) << text_of(cube);
    TraceIter last = Trace_last_iter(trace);
    EXPECT_EQ(Trace_step_get_value(trace, last, bad), ExprMgr_true(em)) << text_of(cube);
    unsigned bits = 0;
    for (size_t i = 0; i < params.size(); ++i) {
      if (Trace_step_get_value(trace, last, params[i]) == ExprMgr_true(em)) bits |= 1U << i;
    }
    EXPECT_TRUE(eval(cube, params, bits)) << text_of(cube);
    SMTCompleteTraceExecutor_destroy(executor);
    Trace_destroy(trace);
  }
  // The disjuncts of a disjunction of cubes.
  std::vector<node_ptr> disjuncts(node_ptr f) {
    if (node_get_type(f) == OR) {
      std::vector<node_ptr> l = disjuncts(car(f)), r = disjuncts(cdr(f));
      l.insert(l.end(), r.begin(), r.end());
      return l;
    }
    return {f};
  }
  void check_engine(int engine);
  // A model over infinite domains: the boolean and BDD encodings of its
  // finite part, its scalar machine and the SMT encoder, no BDD machine.
  bool load_smt(const std::string& model, const char* const* solver_options = nullptr) {
    static const char* const no_options[] = {nullptr};
    if (!load(model, false)) return false;
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    zenc = ZoltEnc_create_ext(enc, false, true, solver_options != nullptr ? solver_options : no_options);
    BaseEnc_commit_layer(BASE_ENC(zenc), "model");
    MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zenc);
    return true;
  }
  node_ptr compiled(const char* text) {
    node_ptr e = Nil;
    EXPECT_TRUE(guarded([&] { e = Compile_FlattenSexp(st, Compile_compile_nextwff_from_string(env, st, text), Nil); }));
    return e;
  }
  Prop_ptr smt_property(node_ptr formula, PropType type) {
    Prop_ptr p = Prop_create_partial(env, formula, type);
    Prop_set_scalar_sexp_fsm(p, sexp);
    props_made.push_back(p);
    return p;
  }
  // The region agrees with brute force under every valuation.
  void expect_brute_force(node_ptr r, node_ptr formula, const std::vector<node_ptr>& params, const std::string& what) {
    ASSERT_NE(r, Nil) << what;
    const unsigned n = 1U << params.size();
    for (unsigned bits = 0; bits < n; ++bits) {
      EXPECT_EQ(eval(r, params, bits), holds_under(formula, params, bits))
          << what << " region " << text_of(r) << " valuation " << bits;
    }
  }
};

// Engines 2 to 5, without and with MONONEG, against brute force.
void ParamSmtTest::check_engine(int engine) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  std::vector<node_ptr> formulas = param_formulas();
  // Violated under every valuation with a parameter false more than under
  // one with it true: what MONONEG needs.
  const size_t monotone = formulas.size();
  formulas.push_back(op(OP_FUTURE, v("x")));
  formulas.push_back(op(OP_FUTURE, op(AND, v("x"), v("y"))));
  {
    for (int monotonicity : {PSYNTH_MONO_NONE, PSYNTH_MONO_NEG}) {
      for (node_ptr formula : formulas) {
        // MONONEG is sound only where making a parameter false keeps a
        // violation.
        if (monotonicity == PSYNTH_MONO_NEG && formula != formulas[monotone] && formula != formulas[monotone + 1]) {
          continue;
        }
        set_bmc_pb_length(opts, 4);
        bool complete = false;
        node_ptr r = region(property(formula, Prop_Ltl), params, engine_config(engine, monotonicity, false), &complete);
        out_text();
        const std::string what =
            "engine " + std::to_string(engine) + " mono " + std::to_string(monotonicity) + " " + text_of(formula);
        expect_brute_force(r, formula, params, what);
        // With k-liveness the region is proved for every path.
        if (engine == PSYNTH_ENGINE_BMC_KLIVE || engine == PSYNTH_ENGINE_BMC_SMT_KLIVE) {
          EXPECT_TRUE(complete) << what;
        }
      }
    }
  }
}

TEST_F(ParamSmtTest, SatBmcGivesTheBruteForceRegion) { check_engine(PSYNTH_ENGINE_BMC); }
TEST_F(ParamSmtTest, SatKLivenessGivesTheBruteForceRegion) { check_engine(PSYNTH_ENGINE_BMC_KLIVE); }
TEST_F(ParamSmtTest, SmtBmcGivesTheBruteForceRegion) { check_engine(PSYNTH_ENGINE_BMC_SMT); }
TEST_F(ParamSmtTest, SmtKLivenessGivesTheBruteForceRegion) { check_engine(PSYNTH_ENGINE_BMC_SMT_KLIVE); }

// The invariant enumerator: with stop_at_first the one cube of the first
// bound with a counterexample and nothing blocked; collecting, every cube
// a real violation (z3 finds the path with the cube satisfiable) and, once
// blocked, no violation left at its bound (z3: unsatisfiable).
TEST_F(ParamSmtTest, InvariantEnumeratorStopsAtFirstAndBlocks) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q")};
  node_ptr p = op(NOT, v("x"));
  Olist_ptr blocking = list({});
  Prop_ptr first_prop = enum_prop(p, Prop_Invar);
  node_ptr first = Nil;
  ASSERT_TRUE(guarded([&] {
    first = param_zolt_bmc_invar(env, zenc, blocking, first_prop, PSYNTH_MONO_NONE, 0, 4, list(params), true);
  }));
  out_text();
  ASSERT_NE(first, Nil);
  // x becomes true at step 1 exactly when p holds: one full cube with p.
  int covered = 0;
  for (unsigned bits = 0; bits < 4; ++bits) {
    if (!eval(first, params, bits)) continue;
    ++covered;
    EXPECT_NE(bits & 1U, 0U) << text_of(first);
  }
  EXPECT_EQ(covered, 1) << text_of(first);
  EXPECT_EQ(disjuncts(first).size(), 1U) << text_of(first);
  EXPECT_EQ(Olist_get_size(blocking), 0);

  Prop_ptr all_prop = enum_prop(p, Prop_Invar);
  node_ptr all = Nil;
  ASSERT_TRUE(guarded(
      [&] { all = param_zolt_bmc_invar(env, zenc, blocking, all_prop, PSYNTH_MONO_NONE, 0, 3, list(params), false); }));
  out_text();
  ASSERT_NE(all, Nil);
  for (unsigned bits = 0; bits < 4; ++bits) EXPECT_EQ(eval(all, params, bits), (bits & 1U) != 0) << bits;
  EXPECT_EQ(Olist_get_size(blocking), 2);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr blocked = ExprMgr_true(em);
  for (node_ptr cube : disjuncts(all)) {
    EXPECT_EQ(z3_on(ExprMgr_and(em, violation_at(p, 1), at(cube, 1))), "sat") << text_of(cube);
  }
  for (node_ptr b : Olist_range<node_ptr>(blocking)) blocked = ExprMgr_and(em, blocked, at(b, 1));
  EXPECT_EQ(z3_on(ExprMgr_and(em, violation_at(p, 1), blocked)), "unsat");
  // Each cube's counterexample replays on the model with the "smt"
  // executor and ends in a violation, its parameters inside the cube.
  for (node_ptr cube : disjuncts(all)) replay(v("x"), 1, cube, params);
}

// Violated in the initial states under every valuation, MONOPOS: the first
// model gives the cube of its true parameters; collecting covers every
// valuation with cubes of true parameters only.
TEST_F(ParamSmtTest, InvariantViolatedInitiallyUnderMonoPos) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  Olist_ptr blocking = list({});
  node_ptr found = Nil;
  ASSERT_TRUE(guarded([&] {
    found = param_zolt_bmc_invar(env, zenc, blocking, enum_prop(v("x"), Prop_Invar), PSYNTH_MONO_POS, 0, 2,
                                 list(params), false);
  }));
  out_text();
  ASSERT_NE(found, Nil);
  for (unsigned bits = 0; bits < 8; ++bits) EXPECT_TRUE(eval(found, params, bits)) << text_of(found);
  for (node_ptr cube : disjuncts(found)) EXPECT_EQ(text_of(cube).find('!'), std::string::npos) << text_of(cube);
  // Violations at bound 0 only: the blocked query is unsatisfiable there.
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr blocked = violation_at(v("x"), 0);
  for (node_ptr b : Olist_range<node_ptr>(blocking)) blocked = ExprMgr_and(em, blocked, at(b, 0));
  EXPECT_EQ(z3_on(blocked), "unsat");
}

// G !y is violated at bound 1 (q & !r) and 2 (q & p & r) and never later:
// a collecting run ends ten bounds after bound 2, at 11, and says so; a
// shorter limit is kept; stop_at_first ends at bound 1 with one cube.
TEST_F(ParamSmtTest, SbmcEnumeratorStopsTenBoundsAfterItsLastCube) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  node_ptr formula = op(OP_GLOBAL, op(NOT, v("y")));
  SymbTable_ptr table = st;
  struct Case {
    int limit;
    bool stop_at_first;
    int reported;
  };
  for (const Case& c : {Case{20, false, 11}, Case{5, false, 5}, Case{20, true, 1}}) {
    Olist_ptr blocking = list({});
    int bound = c.limit;
    node_ptr found = Nil;
    ASSERT_TRUE(guarded([&] {
      found = param_zolt_sbmc_zigzag_incr(env, zenc, enum_prop(formula, Prop_Ltl), PSYNTH_MONO_NONE, 0, &bound,
                                          blocking, c.stop_at_first, !c.stop_at_first, list(params));
    }));
    out_text();
    ASSERT_NE(found, Nil);
    EXPECT_EQ(bound, c.reported) << c.limit;
    EXPECT_EQ(SymbTable_get_layer(table, ZOLT_SBMC_LAYER_NAME), nullptr);
    if (c.stop_at_first) {
      EXPECT_EQ(disjuncts(found).size(), 1U) << text_of(found);
      EXPECT_EQ(Olist_get_size(blocking), 0);
      continue;
    }
    for (unsigned bits = 0; bits < 8; ++bits) {
      EXPECT_EQ(eval(found, params, bits), !holds_under(formula, params, bits)) << text_of(found) << " " << bits;
    }
    EXPECT_EQ(Olist_get_size(blocking), 3);
    for (node_ptr cube : disjuncts(found)) replay(v("y"), 2, cube, params);
    // Once blocked, z3 finds no violation left at bounds 1 and 2.
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    for (int k : {1, 2}) {
      node_ptr blocked = violation_at(op(NOT, v("y")), k);
      for (node_ptr b : Olist_range<node_ptr>(blocking)) blocked = ExprMgr_and(em, blocked, at(b, k));
      EXPECT_EQ(z3_on(blocked), "unsat") << k;
    }
  }
}

// A counter over the integers: it counts up by one under p and by two
// under q. Engines 4, 5 and 1 (SMT IC3) give the same region of the
// invariant, and 4 and 5 of LTL properties, each the region known by hand.
TEST_F(ParamSmtTest, IntegerCountersAgreeOverEnginesFourFiveAndOne) {
  ASSERT_TRUE(
      load_smt("MODULE main\nFROZENVAR p : boolean; q : boolean;\nVAR c : integer;\n"
               "ASSIGN init(c) := 0;\n"
               "  next(c) := case p : c + 1; q : c + 2; TRUE : c; esac;\n"))
      << problems;
  const std::vector<node_ptr> params{v("p"), v("q")};
  struct Case {
    const char* text;
    node_ptr formula;
    PropType type;
    bool (*holds)(bool p, bool q);
  };
  const std::vector<Case> cases = {
      {"c < 3", compiled("c < 3"), Prop_Invar, [](bool p, bool q) { return !p && !q; }},
      {"c != 3", compiled("c != 3"), Prop_Invar, [](bool p, bool) { return !p; }},
      {"F c >= 2", op(OP_FUTURE, compiled("c >= 2")), Prop_Ltl, [](bool p, bool q) { return p || q; }},
      {"G (c = 0 -> X c = 1)", op(OP_GLOBAL, op(IMPLIES, compiled("c = 0"), op(OP_NEXT, compiled("c = 1")))), Prop_Ltl,
       [](bool p, bool) { return p; }},
  };
  for (const Case& c : cases) {
    node_ptr formula = c.formula;
    for (int engine : {PSYNTH_ENGINE_BMC_SMT, PSYNTH_ENGINE_BMC_SMT_KLIVE, PSYNTH_ENGINE_IC3_SMT}) {
      if (engine == PSYNTH_ENGINE_IC3_SMT && c.type != Prop_Invar) continue;
      set_bmc_pb_length(opts, 6);
      node_ptr r = region(smt_property(formula, c.type), params, engine_config(engine, PSYNTH_MONO_NONE, false));
      out_text();
      ASSERT_NE(r, Nil) << c.text << " engine " << engine << " " << err_text();
      for (unsigned bits = 0; bits < 4; ++bits) {
        EXPECT_EQ(eval(r, params, bits), c.holds((bits & 1U) != 0, (bits & 2U) != 0))
            << c.text << " engine " << engine << " region " << text_of(r) << " valuation " << bits;
      }
    }
  }
}

// Layered searches with k-liveness over both solvers: the region of
// brute force; with `atmost` the last layer is proved by IC3 ("(C)").
TEST_F(ParamSmtTest, LayeredKLivenessSearches) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  const std::vector<node_ptr> formulas = {op(OP_FUTURE, v("x")), op(OP_FUTURE, op(AND, v("x"), v("y")))};
  for (int engine : {PSYNTH_ENGINE_BMC_KLIVE, PSYNTH_ENGINE_BMC_SMT_KLIVE}) {
    for (node_ptr formula : formulas) {
      for (int atmost : {-1, 2}) {
        set_bmc_pb_length(opts, 3);
        ParamConfig c = engine_config(engine, PSYNTH_MONO_NEG, true);
        c.atmost = atmost;
        node_ptr r = region(property(formula, Prop_Ltl), params, c);
        const std::string marks = out_text();
        const std::string what = "engine " + std::to_string(engine) + " atmost " + std::to_string(atmost) + " " +
                                 text_of(formula) + " " + marks;
        ASSERT_NE(r, Nil) << what;
        EXPECT_EQ(marks.substr(0, 1), "[") << what;
        EXPECT_EQ(marks.substr(marks.size() - 2), "]\n") << what;
        const unsigned n = 1U << params.size();
        for (unsigned bits = 0; bits < n; ++bits) {
          // Under `atmost` 2 only valuations with at most two false
          // parameters are searched: the others may stay in the region.
          const int false_params = 3 - __builtin_popcount(bits);
          if (atmost == 2 && false_params > 2) continue;
          EXPECT_EQ(eval(r, params, bits), holds_under(formula, params, bits)) << what << " valuation " << bits;
        }
        if (atmost == 2) {
          EXPECT_NE(marks.find("(C)"), std::string::npos) << what;
        }
      }
    }
  }
}

// A solver that cannot decide a bound (non-linear arithmetic switched off,
// a product in the model): the search gives no region rather than an
// internal error, and the SBMC layer is gone.
TEST_F(ParamSmtTest, AnUndecidedSolverGivesNoRegion) {
  static const char* const no_products[] = {"theory.na.enabled", "false", nullptr};
  ASSERT_TRUE(
      load_smt("MODULE main\nFROZENVAR p : boolean;\nVAR a : integer; b : integer;\n"
               "INIT a > 1 & b > 1\nTRANS next(a) = a & next(b) = b\n",
               no_products))
      << problems;
  const std::vector<node_ptr> params{v("p")};
  for (PropType type : {Prop_Ltl, Prop_Invar}) {
    node_ptr body = op(OR, v("p"), compiled("a * b != 6"));
    node_ptr formula = type == Prop_Ltl ? op(OP_GLOBAL, body) : body;
    node_ptr r = F();
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      r = Param_compute_region(env, smt_property(formula, type), list(params),
                               engine_config(PSYNTH_ENGINE_BMC_SMT, PSYNTH_MONO_NONE, false));
    });
    const std::string err = err_text();
    out_text();
    EXPECT_TRUE(ok) << err;
    EXPECT_EQ(r, Nil) << text_of(r) << err;
    EXPECT_NE(err.find("could not decide"), std::string::npos) << err;
    EXPECT_EQ(SymbTable_get_layer(st, ZOLT_SBMC_LAYER_NAME), nullptr);
  }
}

// A combinational invariant over the SMT solver cut by `atmost` is
// searched in one pass over its last layer, and with k-liveness counts as
// complete without an IC3 run ("(SC!)").
TEST_F(ParamSmtTest, CombinationalInvariantJumpsToTheLastLayer) {
  ASSERT_TRUE(
      load_smt("MODULE main\nFROZENVAR p : boolean; q : boolean; r : boolean;\nVAR x : boolean;\n"
               "INVAR x = (p & q)\n"))
      << problems;
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  for (int engine : {PSYNTH_ENGINE_BMC_SMT, PSYNTH_ENGINE_BMC_SMT_KLIVE}) {
    set_bmc_pb_length(opts, 2);
    ParamConfig c = engine_config(engine, PSYNTH_MONO_POS, true);
    c.atmost = 2;
    node_ptr r = region(smt_property(op(NOT, v("x")), Prop_Invar), params, c);
    const std::string marks = out_text();
    ASSERT_NE(r, Nil) << marks << err_text();
    EXPECT_EQ(marks.rfind("[(2)", 0), 0U) << marks;
    EXPECT_EQ(marks.find("(1)"), std::string::npos) << marks;
    EXPECT_EQ(marks.find("(SC!)") != std::string::npos, engine == PSYNTH_ENGINE_BMC_SMT_KLIVE) << marks;
    // Valuations with at most two true parameters: the region is !(p & q).
    for (unsigned bits = 0; bits < 7; ++bits) {
      EXPECT_EQ(eval(r, params, bits), (bits & 3U) != 3U) << engine << " " << text_of(r) << " " << bits;
    }
  }
}

// At verbose level 2 every model prints between dashed lines.
TEST_F(ParamSmtTest, ModelMapPrintsAtVerboseTwo) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  hash_ptr map = nullptr;
  ASSERT_TRUE(guarded([&] {
    ZoltEnc_reset_assertions(zenc);
    ZoltEnc_assert_expr(zenc, ExprMgr_and(em, at(v("p"), 0), ExprMgr_not(em, at(v("q"), 0))));
    ASSERT_EQ(ZoltEnc_solve(zenc), ZOLT_SAT);
  }));
  const std::string quiet = teld_logged(env, [&] { map = ZoltEnc_model_get_map(env, zenc); });
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(static_cast<node_ptr>(find_assoc(map, v("p"))), ExprMgr_true(em));
  EXPECT_EQ(static_cast<node_ptr>(find_assoc(map, v("q"))), ExprMgr_false(em));
  free_assoc(map);
  set_verbose_level(opts, 2);
  const std::string dash = "------------------------------------------------------------\n";
  const std::string log = teld_logged(env, [&] { map = ZoltEnc_model_get_map(env, zenc); });
  set_verbose_level(opts, 0);
  free_assoc(map);
  EXPECT_EQ(log.substr(0, dash.size() + 8), dash + "MODEL: \n") << log;
  EXPECT_NE(log.find("p = TRUE\n"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - dash.size()), dash) << log;
}

}  // namespace
