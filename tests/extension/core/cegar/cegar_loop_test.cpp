// The CEGAR loop on small models: a proof on the first abstraction, the
// iteration bound, refinement to a proof by each method, genuine
// counterexamples with their concrete traces, the models interpolation
// cannot take, justice constraints a loop cannot meet, and the option.
#include <gtest/gtest.h>

#include "cegar_fixture.h"

namespace {

// x and y swap from (0, 1): x never reaches 2, though one abstract step of
// the property's predicate alone says it may.
const char* const kSwap =
    "MODULE main\nVAR x : integer; y : integer;\n"
    "ASSIGN init(x) := 0; init(y) := 1; next(x) := y; next(y) := x;\n"
    "INVARSPEC x != 2\n";

// x counts up from 0: x = 3 is reached after three steps.
const char* const kCount = "MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x + 1;\nINVARSPEC x != 3\n";

class CegarLoopTest : public CegarTest {};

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
}

TEST_F(CegarLoopTest, AnUnmetJusticeConstraintIsTheRefinement) {
  // x stays 0: no path meets the justice x = 5, so no fair path reaches
  // x = 1 either; the abstract lasso is feasible, its loop is not fair.
  for (unsigned method : {CEGAR_REFINEMENT_ITP, CEGAR_REFINEMENT_WP, CEGAR_REFINEMENT_UC}) {
    SCOPED_TRACE(method);
    load(
        "MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x;\nJUSTICE x = 5\n"
        "LTLSPEC F (x = 1)\n",
        false);
    Run r = cegar(0, 3, method);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_NE(r.status, Prop_False);
    EXPECT_TRUE(contains(predicates(), "x = 5")) << testing::PrintToString(predicates());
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
