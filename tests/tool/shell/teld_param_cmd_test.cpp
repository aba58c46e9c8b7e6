// teld_check_param_refinement when the assignments bound cuts the candidates
// short: what a counterexample outside them shows is filed, and nothing is
// left open that a check could decide; and when an engine decides nothing,
// the candidates are left open and counted.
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

// The kzeno engine looks only for runs that return to a state they passed,
// and time that grows returns to none: it decides no assignment of
// "F time > N", so all three are left open, none is called invalid, and the
// summary is unknown, not OK.
TEST_F(TeldParamCmdTest, AnObligationNoAnswerDecidesLeavesEveryCandidateOpen) {
  const std::string file = std::string(TELD_SOURCE_DIR) + "/tests/e2e/cases/teld_param_check_unknown/files/kzeno.qct";
  ASSERT_EQ(check({"teld_check_param_refinement", "-i", file.c_str(), "-a", "kzeno", "-t", "time"}), 0) << w.errors();
  const std::string text = output();
  EXPECT_NE(text.find("\"c\"... [UNKNOWN]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[NOT OK with the following assumption 'FALSE']"), std::string::npos) << text;
  EXPECT_NE(text.find("[UNKNOWN with the following assumption '((N = 3 | N = 1) | N = 2)': 3 assignments not checked]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Summary: no checks failed found, but some checks are unknown."), std::string::npos) << text;
  ParamCrrSingleResult_ptr single = stored("Sys", "c");
  ASSERT_NE(single, nullptr);
  EXPECT_TRUE(ParamCrrSingleResult_is_unknown(single));
  EXPECT_EQ(ParamCrrSingleResult_get_unchecked_count(single), 3);
  EXPECT_NE(ParamCrrSingleResult_get_unchecked_region(single), Nil);
  EXPECT_FALSE(ParamCrrSingleResult_is_valid(single, w.env));
  EXPECT_FALSE(ParamCrrSingleResult_is_bound_ok(single, w.env));
  ParamCheckRefinementResult_ptr result = ParamCheckRefinementResult_of(TeldCmdState_get_param_refinement(state()));
  // Summary 3: unknown (OK 1, BOUND OK 2, NOT OK 5).
  EXPECT_EQ(CheckRefinementResult_get_res_summary(ParamCheckRefinementResult_get_base(result)), 3);

  // The stored result is printed again as it was.
  ASSERT_EQ(check({"teld_check_param_refinement"}), 0) << w.errors();
  EXPECT_NE(output().find("': 3 assignments not checked]"), std::string::npos);
}

}  // namespace
