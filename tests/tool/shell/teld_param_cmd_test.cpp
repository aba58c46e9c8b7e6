// teld_check_param_refinement when the assignments bound cuts the candidates
// short: what a counterexample outside them shows is filed, and nothing is
// left open that a check could decide.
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
// N = 2 that it does not cover: the trace's own value N = 2 is the invalid
// assignment and the check on the rest holds, so nothing is left open and
// the answer is the one every candidate enumerated gives.
TEST_F(TeldParamCmdTest, ACounterexampleOutsideTheCandidatesIsFiledByItsOwnValue) {
  const std::string file = std::string(TELD_SOURCE_DIR) + "/tests/e2e/cases/teld_param_check/files/unknown.qct";
  ASSERT_EQ(check({"teld_check_param_refinement", "-i", file.c_str(), "-C", "c", "-b", "1"}), 0) << w.errors();
  const std::string text = output();
  EXPECT_NE(text.find("[OK with the following assumption '(N > 1 & !(N = 2))']"), std::string::npos) << text;
  EXPECT_NE(text.find("[NOT OK with the following assumption 'N = 2']"), std::string::npos) << text;
  EXPECT_EQ(text.find("UNKNOWN"), std::string::npos) << text;
  ParamCrrSingleResult_ptr single = stored("top", "c");
  ASSERT_NE(single, nullptr);
  EXPECT_FALSE(ParamCrrSingleResult_is_unknown(single));
  EXPECT_EQ(ParamCrrSingleResult_get_unchecked_count(single), 0);

  ASSERT_EQ(check({"teld_check_param_refinement", "-C", "c"}), 0) << w.errors();
  EXPECT_NE(output().find("[NOT OK with the following assumption 'N = 2']"), std::string::npos);
  single = stored("top", "c");
  ASSERT_NE(single, nullptr);
  EXPECT_FALSE(ParamCrrSingleResult_is_unknown(single));
  EXPECT_EQ(ParamCrrSingleResult_get_unchecked_count(single), 0);
}

}  // namespace
