// The CEGAR loop on small models: a proof on the first abstraction, the
// iteration bound, refinement to a proof by each method, genuine
// counterexamples with their concrete traces, the models interpolation
// cannot take, justice constraints a loop cannot meet, and the option.
#include <gtest/gtest.h>

#include "cegar_fixture.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/cegar/refzolt/Refzolt.h"

namespace {

// x and y swap from (0, 1): x never reaches 2, though one abstract step of
// the property's predicate alone says it may.
const char* const kSwap =
    "MODULE main\nVAR x : integer; y : integer;\n"
    "ASSIGN init(x) := 0; init(y) := 1; next(x) := y; next(y) := x;\n"
    "INVARSPEC x != 2\n";

// x counts up from 0: x = 3 is reached after three steps.
const char* const kCount = "MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x + 1;\nINVARSPEC x != 3\n";

class CegarLoopTest : public CegarTest {
 protected:
  // Whether the abstract machine has a path through the states of the
  // trace (over the trace's variables; the others are free).
  static bool is_abstract_path(AbstractionMgr_ptr m, Trace_ptr t) {
    MarvoEnv_ptr a = abs_env(m);
    BddEnc_ptr enc = MarvoEnv_get_bdd_enc(a);
    DDMgr_ptr dd = abs_dd(m);
    BddFsm_ptr fsm = abs_fsm(m);
    bdd_handle states = nullptr;
    for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
      bdd_handle cube = bdd_true(dd);
      TraceStepIter it;
      Trace_step_iter(&it, t, step, TRACE_SECTION_MASK(SECT_STATE_VARS));
      node_ptr var = Nil;
      node_ptr value = Nil;
      while (Trace_step_iter_fetch(&it, &var, &value)) {
        node_ptr lit = node_get_type(value) == TRUE ? var : ExprMgr_not(MarvoEnv_get_expr_mgr(a), var);
        bdd_handle b = BddEnc_expr_to_bdd(enc, lit, Nil);
        bdd_and_accumulate(dd, &cube, b);
        bdd_free(dd, b);
      }
      bdd_handle next = states == nullptr ? BddFsm_get_init(fsm) : BddFsm_get_forward_image(fsm, states);
      if (states != nullptr) bdd_free(dd, states);
      bdd_and_accumulate(dd, &next, cube);
      bdd_free(dd, cube);
      states = next;
    }
    const bool path = states != nullptr && !bdd_is_false(dd, states);
    if (states != nullptr) bdd_free(dd, states);
    return path;
  }
  CegarCtx context() {
    CegarCtx c{};
    c.mgr = mgr();
    c.concrete = env;
    c.abstract = abs_env(mgr());
    return c;
  }
};

TEST_F(CegarLoopTest, AProofOnTheFirstAbstractionNeedsNoRefinement) {
  load(
      "MODULE main\nVAR x : integer; y : integer;\n"
      "ASSIGN init(x) := 0; init(y) := 0; next(x) := x + 1; next(y) := y + 1;\nINVARSPEC x = y\n",
      false);
  const int traces_before = TraceMgr_get_size(traces());
  Run r = cegar(0, 10, CEGAR_REFINEMENT_ITP);
  ASSERT_TRUE(r.finished) << r.err;
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.status, Prop_True);
  // Only the property's own predicate; no concrete trace was made.
  EXPECT_EQ(predicates().size(), 1u);
  EXPECT_EQ(TraceMgr_get_size(traces()), traces_before);
}

TEST_F(CegarLoopTest, OneIterationLeavesASpuriousCounterexampleUnchecked) {
  load(kSwap, false);
  for (unsigned method : {CEGAR_REFINEMENT_ITP, CEGAR_REFINEMENT_WP, CEGAR_REFINEMENT_UC}) {
    Run r = cegar(0, 1, method);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.status, Prop_Unchecked) << method;
    EXPECT_EQ(predicates().size(), 1u) << method;
  }
}

// Cores keep the predicates of single steps only: on these models what
// they propose is known already, and the loop stops without a verdict.
TEST_F(CegarLoopTest, InterpolantsAndPreconditionsRefineTheSwapToAProof) {
  for (unsigned method : {CEGAR_REFINEMENT_ITP, CEGAR_REFINEMENT_WP}) {
    SCOPED_TRACE(method);
    load(kSwap, false);
    Run r = cegar(0, 20, method);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.status, Prop_True) << r.err << testing::PrintToString(predicates());
    EXPECT_GT(predicates().size(), 1u);
    restart();
  }
}

TEST_F(CegarLoopTest, CoresStopWithoutAVerdictWhereTheyLearnNothing) {
  for (const char* text : {kSwap, kCount}) {
    load(text, false);
    Run r = cegar(0, 20, CEGAR_REFINEMENT_UC);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.status, Prop_Unchecked);
    EXPECT_GT(predicates().size(), 1u);
    restart();
  }
}

TEST_F(CegarLoopTest, NoEarlierCounterexampleIsAPathOfTheRefinedAbstraction) {
  for (unsigned method : {CEGAR_REFINEMENT_ITP, CEGAR_REFINEMENT_WP}) {
    SCOPED_TRACE(method);
    load(kSwap, false);
    ASSERT_EQ(cegar(0, 20, method).status, Prop_True);
    TraceMgr_ptr abstract_traces = MarvoEnv_get_trace_mgr(abs_env(mgr()));
    ASSERT_GT(TraceMgr_get_size(abstract_traces), 0);
    ASSERT_TRUE(make(mgr(), Cegar_get_default().abstraction));
    for (int i = 0; i < TraceMgr_get_size(abstract_traces); ++i) {
      EXPECT_FALSE(is_abstract_path(mgr(), TraceMgr_get_trace_at_index(abstract_traces, i))) << i;
    }
    AbstractionMgr_unmake(mgr());
    restart();
  }
}

TEST_F(CegarLoopTest, PropertiesBecomeMirrorsAndPredicateVariables) {
  load("MODULE main\nVAR x : integer; b : boolean; c : boolean;\n", false);
  CegarCtx ctx = context();
  ctx.pn = MasterCompilePredicateNormaliser_create(st);
  MarvoEnv_ptr a = ctx.abstract;
  node_ptr b = name("b");
  EXPECT_EQ(abstract_property(&ctx, b), E2E_port_node(env, a, b));
  EXPECT_TRUE(AbstractionMgr_has_mirror(mgr(), b));
  node_ptr gt = expr("x > 5");
  node_ptr p = abstract_property(&ctx, gt);
  ASSERT_EQ(predicates().size(), 1u);
  EXPECT_EQ(p, AbstractionMgr_get_abstract_variable(mgr(),
                                                    MasterCompilePredicateNormaliser_normalise_expr(ctx.pn, gt, true)));
  node_ptr both = abstract_property(&ctx, expr("b & x > 5"));
  ASSERT_EQ(node_get_type(both), AND);
  EXPECT_EQ(car(both), E2E_port_node(env, a, b));
  EXPECT_EQ(cdr(both), p);
  EXPECT_EQ(predicates().size(), 1u);
  err_text();
  EXPECT_EQ(abstract_property(&ctx, expr("case c : x > 5; esac")), p);
  const std::string warned = err_text();
  EXPECT_NE(warned.find("CASE has no explicit default condition\n"), std::string::npos) << warned;
  EXPECT_EQ(warned.find("CASE has no explicit default condition\n"), warned.rfind("CASE has no explicit default"));
  MasterCompilePredicateNormaliser_destroy(ctx.pn);

  NodeList_ptr found = NodeList_create();
  cegar_extract_predicates(st, expr("x < 3 & b"), found);
  ASSERT_EQ(NodeList_get_length(found), 2);
  EXPECT_EQ(text_of(static_cast<node_ptr>(NodeList_get_elem_at(found, NodeList_get_first_iter(found)))), "x < 3");
  EXPECT_EQ(static_cast<node_ptr>(NodeList_get_elem_at(found, NodeList_get_last_iter(found))), b);
  NodeList_destroy(found);
}

TEST_F(CegarLoopTest, AGenuineCounterexampleIsTheConcreteOne) {
  for (unsigned method : {CEGAR_REFINEMENT_ITP, CEGAR_REFINEMENT_WP}) {
    SCOPED_TRACE(method);
    load(kCount, false);
    Run r = cegar(0, 20, method);
    ASSERT_TRUE(r.finished) << r.err;
    ASSERT_EQ(r.status, Prop_False);
    ASSERT_NE(r.trace, nullptr);
    EXPECT_STREQ(Trace_get_desc(r.trace), "REFZOLT counterexample");
    // The trace counts up from 0 to 3.
    int expected = 0;
    for (TraceIter s = Trace_first_iter(r.trace); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++expected) {
      node_ptr v = Trace_step_get_value(r.trace, s, name("x"));
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(node_get_int(v), expected);
    }
    EXPECT_EQ(expected, 4);
    restart();
  }
}

TEST_F(CegarLoopTest, InterpolationRefusesAModelWithAnArray) {
  load(
      "MODULE main\nVAR a : array integer of integer; x : integer;\n"
      "INIT x = 0\nTRANS next(x) = a[x]\nINVARSPEC x != 2\n",
      false);
  Run r = cegar(0, 5, CEGAR_REFINEMENT_ITP);
  ASSERT_TRUE(r.finished) << r.err;
  EXPECT_EQ(r.result, 1);
  EXPECT_NE(r.err.find("FSM language is not compatible with expected types: found unexpected"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_TRUE(predicates().empty());
}

TEST_F(CegarLoopTest, CallerMistakesAreReports) {
  load(kCount, false);
  Run bad_method = cegar(0, 5, 7);
  EXPECT_FALSE(bad_method.finished);
  EXPECT_NE(bad_method.err.find("Unknown CEGAR refinement method 7"), std::string::npos) << bad_method.err;
  Run no_prop = cegar(4, 5, CEGAR_REFINEMENT_ITP);
  EXPECT_FALSE(no_prop.finished);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  restart();
  // A quantity is refused (the database puts COMPUTE before LTL).
  load(
      "MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := 1 - x;\n"
      "COMPUTE MIN [ x = 0, x = 1 ]\nLTLSPEC (x = 0) V (x = 1)\n",
      false);
  Run quantity = cegar(0, 5, CEGAR_REFINEMENT_ITP);
  EXPECT_FALSE(quantity.finished);
  EXPECT_NE(quantity.err.find("CEGAR checks CTL, LTL and invariant properties only"), std::string::npos)
      << quantity.err;
  // Releases reach the loop as the operators they stand for: x = 1 fails
  // at once.
  Run releases = cegar(1, 5, CEGAR_REFINEMENT_ITP);
  EXPECT_TRUE(releases.finished) << releases.err;
  EXPECT_EQ(releases.status, Prop_False);
  EXPECT_FALSE(AbstractionMgr_has_been_made(mgr()));
}

TEST_F(CegarLoopTest, AnUnmetJusticeConstraintIsTheRefinement) {
  // x stays 0: no path meets the justice x = 5, so no fair path reaches
  // x = 1 either; the abstract lasso is feasible, its loop is not fair.
  const char* const model =
      "MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x;\nJUSTICE x = 5\nLTLSPEC F (x = 1)\n";
  for (unsigned method : {CEGAR_REFINEMENT_ITP, CEGAR_REFINEMENT_WP, CEGAR_REFINEMENT_UC}) {
    SCOPED_TRACE(method);
    load(model, false);
    // One iteration leaves the abstract counterexample behind; the refiner
    // then answers for it alone.
    ASSERT_EQ(cegar(0, 1, method).status, Prop_Unchecked);
    ASSERT_EQ(TraceMgr_get_size(MarvoEnv_get_trace_mgr(abs_env(mgr()))), 1);
    RefzoltCfg cfg{static_cast<int>(method)};
    Refzolt_ptr z = Refzolt_create(&cfg, mgr(), 0);
    bool genuine = true;
    NodeList_ptr list = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      Refzolt_make(z, 0);
      genuine = Refzolt_genuine(z);
      list = Refzolt_refinement(z);
    })) << err_text();
    Refzolt_unmake(z);
    Refzolt_destroy(z);
    EXPECT_FALSE(genuine);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(NodeList_get_length(list), 1);
    EXPECT_EQ(text_of(static_cast<node_ptr>(NodeList_get_elem_at(list, NodeList_get_first_iter(list)))), "x = 5");
    NodeList_destroy(list);
    // The whole loop adds it and never calls the property false.
    Run r = cegar(0, 3, method);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_NE(r.status, Prop_False);
    EXPECT_TRUE(contains(predicates(), "x = 5")) << testing::PrintToString(predicates());
    restart();
  }
}

TEST_F(CegarLoopTest, AReportOfTheAbstractionLeavesNothingMade) {
  // The elimination of the SMT abstraction refuses words while the
  // solver's bit-vector theory is off: the report reaches the caller.
  load(
      "MODULE main\nVAR w : unsigned word[4]; v : unsigned word[4];\n"
      "ASSIGN init(w) := 0ud4_0; init(v) := 0ud4_1; next(w) := v; next(v) := w;\nINVARSPEC w != 0ud4_2\n",
      false);
  for (unsigned method : {CEGAR_REFINEMENT_ITP, CEGAR_REFINEMENT_WP}) {
    Run r = cegar(0, 5, method);
    EXPECT_FALSE(r.finished);
    EXPECT_NE(r.err.find("The quantifier elimination failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, Prop_Unchecked);
    EXPECT_FALSE(AbstractionMgr_has_been_made(mgr()));
  }
}

TEST_F(CegarLoopTest, AnAbstractLassoNeedsAConcreteLoop) {
  // x counts up, so x = 5 comes on the only path; the abstract lasso that
  // stays away from it has a feasible prefix, but no loop in the model
  // closes it.
  for (unsigned method : {CEGAR_REFINEMENT_ITP, CEGAR_REFINEMENT_WP, CEGAR_REFINEMENT_UC}) {
    SCOPED_TRACE(method);
    load("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x + 1;\nLTLSPEC F (x = 5)\n", false);
    Run r = cegar(0, 4, method);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_NE(r.status, Prop_False);
    EXPECT_EQ(TraceMgr_get_size(traces()), 0);
    restart();
  }
}

TEST_F(CegarLoopTest, TheOptionNamesTheMethod) {
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, CEGAR_REFINEMENT));
  EXPECT_EQ(Cegar_get_opts(opts).refinement, CEGAR_REFINEMENT_ITP);
  for (auto [text, code] : {std::pair{"wp", 1u}, {"uc", 2u}, {"itp", 0u}}) {
    ASSERT_TRUE(OptsHandler_set_option_value(opts, CEGAR_REFINEMENT, text));
    EXPECT_EQ(Cegar_get_opts(opts).refinement, code);
  }
  EXPECT_FALSE(OptsHandler_set_option_value(opts, CEGAR_REFINEMENT, "bdd"));
  EXPECT_EQ(Cegar_get_default().refinement, CEGAR_REFINEMENT_ITP);
}

}  // namespace
