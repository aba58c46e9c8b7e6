// teld_check_param_refinement on the road where no engine answer decides an
// obligation: the verdict is unknown (never the OK an empty invalid region
// would read as), and the candidate assignments left open are counted in
// the stored result and printed.
#include <string>

#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/results/ParamCheckRefinementResult.h"
#include "tool/shell/teldCmdParam.h"
#include "tool/shell/teld_shell_fixture.h"

namespace {

class TeldParamCmdTest : public TeldShellTest {
 protected:
  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
  }
  int check(std::initializer_list<const char*> words) { return run(words, teld_cmd_teld_check_param_refinement); }
  ParamCrrSingleResult_ptr stored(const char* component, const char* contract) {
    ParamCheckRefinementResult_ptr result = ParamCheckRefinementResult_of(TeldCmdState_get_param_refinement(state()));
    if (result == nullptr) return nullptr;
    return ParamCheckRefinementResult_get_single_result(result, w.atom(component), w.atom(contract), Nil);
  }
};

// One candidate enumerated (N = 3, the bound 1), and a counterexample for
// N = 2 that it does not cover: the obligation is unknown, with N = 3 left
// open and counted; with every candidate enumerated it is decided.
TEST_F(TeldParamCmdTest, AnUndecidedObligationIsUnknownWithItsCandidatesCounted) {
  const std::string file = std::string(TELD_SOURCE_DIR) + "/tests/e2e/cases/teld_param_check/files/unknown.qct";
  ASSERT_EQ(check({"teld_check_param_refinement", "-i", file.c_str(), "-C", "c", "-b", "1"}), 0) << w.errors();
  const std::string text = output();
  EXPECT_NE(text.find("Checking the correct implementation of \"c\"... [UNKNOWN]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[UNKNOWN with the following assumption 'N = 3': 1 assignments not checked]"), std::string::npos)
      << text;
  EXPECT_NE(text.find("some checks are unknown"), std::string::npos) << text;
  EXPECT_NE(w.errors().find("the remaining 1 assignments are left unchecked"), std::string::npos);
  ParamCrrSingleResult_ptr single = stored("top", "c");
  ASSERT_NE(single, nullptr);
  EXPECT_TRUE(ParamCrrSingleResult_is_unknown(single));
  EXPECT_FALSE(ParamCrrSingleResult_is_valid(single, w.env));
  EXPECT_FALSE(ParamCrrSingleResult_is_bound_ok(single, w.env));
  EXPECT_EQ(ParamCrrSingleResult_get_unchecked_count(single), 1);
  EXPECT_EQ(CrrSingleResult_get_value(ParamCrrSingleResult_get_base(single)), CRR_VERDICT_UNKNOWN);

  ASSERT_EQ(check({"teld_check_param_refinement", "-C", "c"}), 0) << w.errors();
  EXPECT_NE(output().find("[NOT OK with the following assumption 'N = 2']"), std::string::npos);
  single = stored("top", "c");
  ASSERT_NE(single, nullptr);
  EXPECT_FALSE(ParamCrrSingleResult_is_unknown(single));
  EXPECT_EQ(ParamCrrSingleResult_get_unchecked_count(single), 0);
}

}  // namespace
