// The candidate time constants of discretised hybrid networks: the three
// modes, the weak bounds of constants and parameters, the threshold
// elapses of invariants and guards, the printed list, the package flag,
// and a non-constant rate refused as the user's error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/ltl/BrelanLtlBounds.h"
#include "hybrid/core/translate/translate_chain_fixture.h"

namespace {

class LtlBoundsTest : public TranslateChainTest {
 protected:
  // Compiles and discretises the model (global time, a clock).
  void discretise(const std::string& text) {
    ASSERT_EQ(compile(text, false), 0) << errors();
    ASSERT_EQ(BrelanTranslate_discretize(env, 1, false, true, true, false, false, 0, 0, 0, true), 0) << errors();
  }
  std::string text(node_ptr e) {
    char* s = sprint_node(MarvoEnv_get_wff_printer(env), e);
    std::string out(s);
    std::free(s);
    return out;
  }
  // The texts of a list of the calculator of the stored discretisation,
  // the list destroyed.
  std::vector<std::string> texts(Olist_ptr list) {
    std::vector<std::string> out;
    Oiter it;
    OLIST_FOREACH(list, it) { out.push_back(text(static_cast<node_ptr>(Oiter_element(it)))); }
    Olist_destroy(list);
    return out;
  }
  // A calculator destroyed also when a report ends its computation.
  using Calculator = std::unique_ptr<BrelanLtlBounds_TAG, decltype(&BrelanLtlBounds_destroy)>;
  Calculator calculator() {
    return Calculator(BrelanLtlBounds_create(BrelanTranslate_get_hyb2disc(env)), &BrelanLtlBounds_destroy);
  }
  std::vector<std::string> bounds(int mode) { return texts(BrelanLtlBounds_compute_bound(calculator().get(), mode)); }
  std::vector<std::string> model_bounds() { return texts(BrelanLtlBounds_compute_bound_model(calculator().get())); }
};

using Texts = std::vector<std::string>;

// Only the integers 0, 5 and 2 and the parameter k in the invariant and
// the transitions; the flow's rate is no constant of these.
const char* const kConstants =
    "MODULE P(EVENT)\nVAR\n  x : continuous;\n  c : 0..7;\nFROZENVAR\n  k : 0..9;\nEVENT go;\n"
    "INVAR x <= 5 & c >= 0\nFLOW der(x) = 3;\nTRANS EVENT = go -> (x >= k & next(c) = 2 & next(x) = x)\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\n";

TEST_F(LtlBoundsTest, ModesOfTheCandidateList) {
  discretise(kConstants);
  EXPECT_EQ(bounds(0), (Texts{"1"}));
  EXPECT_EQ(bounds(1), (Texts{"p.k", "5", "1"}));
  // Mode 2 appends the threshold elapses of x <= 5 and of the guard
  // x >= k at rate 3.
  EXPECT_EQ(bounds(2), (Texts{"p.k", "5", "1", "(5 - p.x) / 3", "(p.k - p.x) / 3"}));
}

TEST_F(LtlBoundsTest, ThresholdElapsesOfInvariantsAndGuards) {
  struct Case {
    const char* what;
    const char* body;
    Texts expected;
  } cases[] = {
      {"an upper invariant", "INVAR x <= 10\nFLOW der(x) = 2;\n", {"(10 - p.x) / 2"}},
      // The same bound in two modes is listed once.
      {"two modes, one bound", "INVAR x <= 10\nFLOW (m -> der(x) = 2) & (!m -> der(x) = 2);\n", {"(10 - p.x) / 2"}},
      {"a rate of 0 moves nothing", "INVAR x <= 10\nFLOW der(x) = 0;\n", {}},
      {"discrete variables only", "INVAR c <= 3\nFLOW der(x) = 2;\n", {}},
      // A guard x >= 4 of a jump: its threshold from below.
      {"a guard", "FLOW der(x) = 1;\nTRANS EVENT = go -> (x >= 4 & next(x) = 0)\n", {"4 - p.x"}},
  };
  for (const Case& c : cases) {
    restart();
    discretise(std::string("MODULE P(EVENT)\nVAR\n  x : continuous;\n  c : 0..3;\n  m : boolean;\nEVENT go;\n") +
               c.body + "\nMODULE main\nVAR\n  p : process P(EVENT);\n");
    EXPECT_EQ(model_bounds(), c.expected) << c.what;
  }
}

TEST_F(LtlBoundsTest, PrintedListAndItsRefusalWithoutADiscretisation) {
  ASSERT_EQ(compile("MODULE P(EVENT)\nVAR\n  x : continuous;\nEVENT go;\nINVAR x <= 10\nFLOW der(x) = 2;\n\n"
                    "MODULE main\nVAR\n  p : process P(EVENT);\n",
                    false),
            0)
      << errors();
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  EXPECT_EQ(BrelanLtl_get_bounds(env, StreamMgr_get_output_ostream(MarvoEnv_get_stream_mgr(env))), 1);
  EXPECT_NE(errors().find("discretized before"), std::string::npos);
  ASSERT_EQ(BrelanTranslate_discretize(env, 1, false, true, true, false, false, 0, 0, 0, true), 0) << errors();
  EXPECT_EQ(BrelanLtl_get_bounds(env, StreamMgr_get_output_ostream(MarvoEnv_get_stream_mgr(env))), 0);
  EXPECT_EQ(out.take(), "List of bounds found for the models:\n10\n1\n(10 - p.x) / 2\n");
}

TEST_F(LtlBoundsTest, VerboseLevelTwoNamesEachPredicate) {
  discretise(
      "MODULE P(EVENT)\nVAR\n  x : continuous;\n  y : continuous;\nEVENT go;\nINVAR x <= 10 & y <= 4\n"
      "FLOW der(x) = 2 & der(y) = 0;\n\nMODULE main\nVAR\n  p : process P(EVENT);\n");
  set_verbose_level(MarvoEnv_get_opts_handler(env), 2);
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  EXPECT_EQ(model_bounds(), (Texts{"(10 - p.x) / 2"}));
  const std::string said = out.take();
  EXPECT_NE(said.find("Bound for predicate p.x <= 10: (10 - p.x) / 2\n"), std::string::npos) << said;
  EXPECT_NE(said.find("No bound for predicate predicate p.y <= 4.\n"), std::string::npos) << said;
}

// A rate over a parameter divided: the model's fault, reported as an
// error of the run, not an internal one.
TEST_F(LtlBoundsTest, NonConstantDivisionInARateIsAnErrorReport) {
  discretise(
      "MODULE P(EVENT)\nVAR\n  x : continuous;\nFROZENVAR\n  k : 1..4;\nEVENT go;\nINVAR x <= 10\n"
      "FLOW der(x) = k / 2;\n\nMODULE main\nVAR\n  p : process P(EVENT);\n");
  errors();
  const bool ran = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { model_bounds(); });
  EXPECT_FALSE(ran);
  const std::string said = errors();
  EXPECT_NE(said.find("Found non-constant division while extracting bounds.\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("nternal"), std::string::npos) << said;
}

TEST_F(LtlBoundsTest, PackageFlagFollowsStartAndQuit) {
  EXPECT_TRUE(MarvoEnv_get_flag(env, ENV_BRELAN_IS_LTL_INIT));
  BrelanLtl_quit(env);
  EXPECT_FALSE(MarvoEnv_get_flag(env, ENV_BRELAN_IS_LTL_INIT));
  BrelanLtl_quit(env);
  BrelanLtl_init(env);
  BrelanLtl_init(env);
  EXPECT_TRUE(MarvoEnv_get_flag(env, ENV_BRELAN_IS_LTL_INIT));
}

}  // namespace
