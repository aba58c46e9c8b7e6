// A model's evaluations leave the preprocessing's record as it was: the
// terms they normalise are no steps of the preprocessing, and a step
// recorded for one (after the top-level steps that settle the constants it
// mentions) made every later model of the instance find those constants
// unsettled and fail as "Invalid model", or give them values that falsify
// the assertions.

#include "smt/api/zoltrix.h"
#include "smt/rewriting/rewritestack.h"
#include "smt/preprocessing/preparrayrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ModelStoreRepeat, EvaluatingAModelAddsNoStepForTheNextModels) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "model_generation", "true");
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  ASSERT_FALSE(ZOLT_ERROR_TERM(
      zolt_from_smtlib2(e,
                        "(declare-const x Int)(declare-const y Int)(declare-const p Bool)(declare-const q Bool)"
                        "(declare-const a (Array Int Int))")));
  // x = 1 is settled by top-level propagation; the read over the write of
  // x is rewritten when the third formula is evaluated as it was given.
  std::vector<zolt_term> fs;
  for (const char* f :
       {"(= x 1)", "(= (select a y) 1)", "(=> p (= 5 (select (store a 1 x) (select a y))))", "(=> q (> y 0))"}) {
    fs.push_back(zolt_from_string(e, f));
    ASSERT_EQ(zolt_assert_formula(e, fs.back()), 0) << zolt_last_error_message(e);
  }
  const zolt_term tt = zolt_make_true(e);
  zolt_term q = zolt_from_string(e, "q");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(round == 0 ? zolt_solve(e) : zolt_solve_with_assumptions(e, &q, 1), ZOLT_SAT);
    zolt_model m = zolt_get_model(e);
    ASSERT_FALSE(ZOLT_ERROR_MODEL(m)) << zolt_last_error_message(e);
    for (zolt_term f : fs) {
      EXPECT_EQ(zolt_model_eval(m, f).impl, tt.impl);
    }
    zolt_destroy_model(m);
  }
  zolt_destroy_env(e);
}

TEST(ModelStoreRepeat, APausedStackRecordsNothing) {
  zolt::RewriteStack stack;
  const zolt::norm::ArrayReadRewrite step(nullptr, nullptr);
  {
    zolt::RewriteStack::Pause pause(&stack);
    { zolt::RewriteStack::Pause nested(&stack); }
    stack.push_rewrite(step);
  }
  EXPECT_TRUE(stack.begin() == stack.end());
  stack.push_rewrite(step);
  EXPECT_FALSE(stack.begin() == stack.end());
}

}  // namespace
