// The outcomes of parametric refinement checks: the verdict a pair of
// regions and the bound flag give, the keys outcomes are filed under, the
// mapping of the checker's verdicts.
#include "tool/core/model/TeldSpec.h"
#include "tool/core/results/ParamCheckRefinementResult.h"
#include "tool/core/teld_model_fixture.h"

namespace {

// Files outcomes by hand into a result container made over a new specification, so these tests run
// no checker.
class ParamResultsTest : public TeldModelTest {
 protected:
  void SetUp() override {
    TeldModelTest::SetUp();
    spec = TeldSpec_create(env);
    result = ParamCheckRefinementResult_create_over(spec, nullptr);
  }
  void TearDown() override {
    // The result was created over the specification, so it goes first, and both go before the base
    // fixture is torn down.
    ParamCheckRefinementResult_destroy(result);
    TeldSpec_destroy(spec);
    TeldModelTest::TearDown();
  }
  // The checker verdict is fixed at PARAM_CRR_VALID, so differences between cases can come only
  // from the regions and the bound flag. Every call uses the same key, so the lookup has to return
  // the newest outcome.
  ParamCrrSingleResult_ptr single(node_ptr valid, node_ptr invalid, bool bound) {
    ParamCheckRefinementResult_add_value(result, atom("C"), atom("c"), Nil, valid, invalid, CRR_PROOF_IMPLEMENTATION,
                                         PARAM_CRR_VALID, bound);
    return ParamCheckRefinementResult_get_single_result(result, atom("C"), atom("c"), Nil);
  }
  TeldSpec_ptr spec = nullptr;
  ParamCheckRefinementResult_ptr result = nullptr;
};

// Without the bound flag, a TRUE valid region or a FALSE invalid region is enough for a valid
// outcome: n = 2 / FALSE passes, while n = 2 / n = 3 does not. With the flag, TRUE / FALSE counts
// as bound ok and no longer as valid.
TEST_F(ParamResultsTest, RegionsAndTheBoundFlagDecideTheVerdict) {
  struct Case {
    const char* valid;
    const char* invalid;
    bool bound;
    bool is_valid;
    bool is_bound_ok;
  } cases[] = {
      {"TRUE", "FALSE", false, true, false},   {"TRUE", "FALSE", true, false, true},
      {"FALSE", "TRUE", false, false, false},  {"FALSE", "TRUE", true, false, false},
      {"n = 2", "FALSE", false, true, false},  {"TRUE", "n = 3", false, true, false},
      {"n = 2", "n = 3", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.valid) + " / " + c.invalid + (c.bound ? " bound" : ""));
    ParamCrrSingleResult_ptr r = single(f(c.valid), f(c.invalid), c.bound);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ParamCrrSingleResult_is_valid(r, env), c.is_valid);
    EXPECT_EQ(ParamCrrSingleResult_is_bound_ok(r, env), c.is_bound_ok);
    // This getter returns the flag as filed, even where the verdict is negative: FALSE / TRUE with
    // the bound is not bound ok, yet gives true here.
    EXPECT_EQ(ParamCrrSingleResult_valid_region_is_bound_ok(r), c.bound);
    EXPECT_EQ(ParamCrrSingleResult_get_valid_param_region(r), f(c.valid));
    EXPECT_EQ(ParamCrrSingleResult_get_invalid_param_region(r), f(c.invalid));
  }
}

TEST_F(ParamResultsTest, OutcomesAreFiledUnderTheirObligation) {
  const struct {
    int verdict;
    CrrVerdict stored;
  } scale[] = {{PARAM_CRR_VALID, CRR_VERDICT_OK},
               {PARAM_CRR_BOUND_VALID, CRR_VERDICT_BOUND_OK},
               {PARAM_CRR_UNKNOWN, CRR_VERDICT_UNKNOWN},
               {PARAM_CRR_NONE, CRR_VERDICT_NONE},
               {PARAM_CRR_INVALID, CRR_VERDICT_NOT_OK}};
  // The container is not emptied between rounds, so each later round also replaces the outcomes of
  // the one before.
  for (const auto& s : scale) {
    // The implementation outcome of c and the environment outcome of its
    // subcontract s; a second outcome under a key replaces the first.
    ParamCheckRefinementResult_add_value(result, atom("C"), atom("c"), atom("s"), f("FALSE"), f("TRUE"),
                                         CRR_PROOF_IMPLEMENTATION, PARAM_CRR_INVALID, false);
    ParamCheckRefinementResult_add_value(result, atom("C"), atom("c"), atom("s"), f("TRUE"), f("FALSE"),
                                         CRR_PROOF_IMPLEMENTATION, s.verdict, false);
    // Same component, contract and subcontract as the calls above; the proof type alone must keep
    // this outcome from replacing theirs.
    ParamCheckRefinementResult_add_value(result, atom("C"), atom("c"), atom("s"), f("n > 1"), f("n <= 1"),
                                         CRR_PROOF_ENVIRONMENT, s.verdict, false);
    // The implementation outcome was filed with s but is found under Nil, so its key leaves the
    // subcontract out.
    ParamCrrSingleResult_ptr imp = ParamCheckRefinementResult_get_single_result(result, atom("C"), atom("c"), Nil);
    ParamCrrSingleResult_ptr envr =
        ParamCheckRefinementResult_get_single_result(result, atom("C"), atom("c"), atom("s"));
    ASSERT_NE(imp, nullptr);
    ASSERT_NE(envr, nullptr);
    ASSERT_NE(imp, envr);
    EXPECT_EQ(ParamCrrSingleResult_get_valid_param_region(imp), f("TRUE"));
    EXPECT_EQ(ParamCrrSingleResult_get_valid_param_region(envr), f("n > 1"));
    // The generic walk reads them as ordinary outcomes.
    CrrSingleResult_ptr base =
        CheckRefinementResult_get_single_result(ParamCheckRefinementResult_get_base(result), atom("C"), atom("c"), Nil);
    EXPECT_EQ(base, ParamCrrSingleResult_get_base(imp));
    // The stored verdict follows the verdict argument, not the regions: in the PARAM_CRR_INVALID
    // round the regions are TRUE / FALSE, yet CRR_VERDICT_NOT_OK is expected.
    EXPECT_EQ(CrrSingleResult_get_value(base), s.stored);
    EXPECT_EQ(CrrSingleResult_get_trace_index(base), -1);
    EXPECT_EQ(CrrSingleResult_get_contractName(base), atom("c"));
    // An environment outcome carries the subcontract's name, an implementation outcome that of the
    // refined contract.
    EXPECT_EQ(CrrSingleResult_get_contractName(ParamCrrSingleResult_get_base(envr)), atom("s"));
    EXPECT_EQ(CrrSingleResult_get_proof_type(ParamCrrSingleResult_get_base(envr)), CRR_PROOF_ENVIRONMENT);
  }
  // A contract with no outcome gives null, so callers can probe for one.
  EXPECT_EQ(ParamCheckRefinementResult_get_single_result(result, atom("C"), atom("d"), Nil), nullptr);
  EXPECT_EQ(ParamCheckRefinementResult_of(ParamCheckRefinementResult_get_base(result)), result);
}

TEST_F(ParamResultsTest, AVerdictOffTheScaleIsAnInternalError) {
  for (int verdict : {0, 6}) {
    // The call runs in a child process, so its exit with status 4 leaves this process and its
    // result untouched for the next value.
    EXPECT_EXIT(ParamCheckRefinementResult_add_value(result, atom("C"), atom("c"), Nil, f("TRUE"), f("FALSE"),
                                                     CRR_PROOF_IMPLEMENTATION, verdict, false),
                testing::ExitedWithCode(4), "reached invalid code");
  }
}

}  // namespace
