// The verdicts of a contract check: keys and first-wins storing, the trace
// a NOT OK verdict refers to, completeness over the refined contracts, and
// the summary of a report.
#include <string>

#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/NodeList.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// The two instances a and b share the type stage, so safe has two environment obligations that
// differ in nothing but the instance. A key that dropped the instance would mix up the verdicts of
// a.pass and b.pass.
const char* const kCrrRefinedSpec =
    "COMPONENT plant system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT safe\n"
    "    assume : TRUE;\n"
    "    guarantee : G (cmd -> F out);\n"
    "  CONTRACT loose\n"
    "    assume : TRUE;\n"
    "    guarantee : TRUE;\n"
    "REFINEMENT\n"
    "  SUB a : stage;\n"
    "  SUB b : stage;\n"
    "  CONNECTION a.i := cmd;\n"
    "  CONNECTION b.i := a.o;\n"
    "  CONNECTION out := b.o;\n"
    "  CONTRACT safe REFINEDBY a.pass, b.pass;\n"
    "\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT pass\n"
    "    assume : TRUE;\n"
    "    guarantee : G (i -> o);\n";

// w is declared first, so it is constructed before the handles. gtest calls TearDown before the
// members are destroyed, so the contracts and the spec are released while w.env still exists.
class CheckRefinementResultTest : public ::testing::Test {
 protected:
  TeldWorld w;
  TeldSpec_ptr spec = nullptr;
  TeldComponent_ptr plant = nullptr;
  TeldContract_ptr safe = nullptr;
  TeldContract_ptr a_pass = nullptr;
  TeldContract_ptr b_pass = nullptr;

  void SetUp() override {
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    spec = w.compile(kCrrRefinedSpec);
    ASSERT_NE(spec, nullptr) << w.errors();
    plant = TeldSpec_get_system(spec);
    safe = TeldComponent_get_contract(plant, w.atom("safe"));
    ASSERT_NE(safe, nullptr);
    // These two contracts stand apart from the spec: the fixture creates them and TearDown
    // destroys them. safe is looked up in the plant instead and is not destroyed on its own.
    a_pass = subcontract("a");
    b_pass = subcontract("b");
  }
  void TearDown() override {
    TeldContract_destroy(a_pass);
    TeldContract_destroy(b_pass);
    TeldSpec_destroy(spec);
  }
  // A subcontract as the refinement checker names it: instance and contract.
  TeldContract_ptr subcontract(const char* instance) {
    TeldContract_ptr c = TeldContract_create(w.env);
    // The id is the node DOT(instance, pass), as in a.pass. It serves as the last part of the key
    // when an environment verdict is looked up.
    TeldContract_set_id(c, w.op(DOT, w.atom(instance), w.atom("pass")));
    return c;
  }
  // Registers a counterexample trace without symbols in the environment's trace manager.
  // CheckRefinementResult_add_value takes no trace argument, so a test chooses the trace a verdict
  // refers to by how many it has registered before: after three calls the newest has index 2.
  void add_trace() {
    auto* traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR));
    auto* st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(w.env, ENV_SYMB_TABLE));
    NodeList_ptr symbols = NodeList_create();
    TraceMgr_register_trace(traces, Trace_create(st, "cex", TRACE_TYPE_CNTEXAMPLE, symbols, false));
    NodeList_destroy(symbols);
  }
  node_ptr name() { return TeldComponent_get_name(plant); }
};

// Three obligations of one contract are stored side by side: the implementation, which has no
// subcontract, and the environments of a.pass and b.pass. The key is component name, contract id
// and subcontract id. A nullptr subcontract in add_value corresponds to Nil in the lookup.
TEST_F(CheckRefinementResultTest, VerdictsAreKeyedByObligationAndTheFirstOneWins) {
  CheckRefinementResult_ptr r = CheckRefinementResult_create(spec);
  for (int i = 0; i < 3; ++i) add_trace();
  CheckRefinementResult_add_value(r, CRR_VERDICT_NOT_OK, plant, safe, nullptr, CRR_PROOF_IMPLEMENTATION, false);
  // An OK verdict takes no trace even though the last argument is false and three traces are
  // registered; its index stays -1.
  CheckRefinementResult_add_value(r, CRR_VERDICT_OK, plant, safe, a_pass, CRR_PROOF_ENVIRONMENT, false);
  // The last argument is true here and false for the implementation verdict above. Both are NOT OK
  // with the same traces registered, yet this one ends with index -1 and the other with 2.
  CheckRefinementResult_add_value(r, CRR_VERDICT_NOT_OK, plant, safe, b_pass, CRR_PROOF_ENVIRONMENT, true);

  CrrSingleResult_ptr impl = CheckRefinementResult_get_single_result(r, name(), TeldContract_get_id(safe), Nil);
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(CrrSingleResult_get_value(impl), CRR_VERDICT_NOT_OK);
  EXPECT_EQ(CrrSingleResult_get_proof_type(impl), CRR_PROOF_IMPLEMENTATION);
  EXPECT_EQ(CrrSingleResult_get_contractName(impl), TeldContract_get_id(safe));
  // The last of the three traces, recorded as the plant's refinement trace.
  EXPECT_EQ(CrrSingleResult_get_trace_index(impl), 2);
  // Adding the verdict also writes to the specification: trace 2 can now be asked for its
  // component and its kind of check.
  EXPECT_EQ(TeldSpec_get_comp_info_from_trace(spec, 2), plant);
  EXPECT_EQ(TeldSpec_get_categ_check_from_trace(spec, 2), TELD_TRACE_CHECK_REFINEMENT);

  CrrSingleResult_ptr env_a =
      CheckRefinementResult_get_single_result(r, name(), TeldContract_get_id(safe), TeldContract_get_id(a_pass));
  ASSERT_NE(env_a, nullptr);
  EXPECT_EQ(CrrSingleResult_get_value(env_a), CRR_VERDICT_OK);
  EXPECT_EQ(CrrSingleResult_get_proof_type(env_a), CRR_PROOF_ENVIRONMENT);
  EXPECT_EQ(CrrSingleResult_get_trace_index(env_a), -1);
  // NOT OK without a trace keeps index -1.
  CrrSingleResult_ptr env_b =
      CheckRefinementResult_get_single_result(r, name(), TeldContract_get_id(safe), TeldContract_get_id(b_pass));
  ASSERT_NE(env_b, nullptr);
  EXPECT_EQ(CrrSingleResult_get_trace_index(env_b), -1);

  // Deciding the same obligations again changes nothing, the implementation
  // one included: its verdict and trace stay.
  add_trace();
  // A fourth trace, index 3, is registered by now and both verdicts are swapped. If stored entries
  // were overwritten, impl would turn OK, and env_a would turn NOT OK and refer to trace 3.
  CheckRefinementResult_add_value(r, CRR_VERDICT_OK, plant, safe, nullptr, CRR_PROOF_IMPLEMENTATION, false);
  CheckRefinementResult_add_value(r, CRR_VERDICT_NOT_OK, plant, safe, a_pass, CRR_PROOF_ENVIRONMENT, false);
  // The lookup yields the same object as before, so the pointers taken earlier can still be read
  // after a repeated add.
  EXPECT_EQ(CheckRefinementResult_get_single_result(r, name(), TeldContract_get_id(safe), Nil), impl);
  EXPECT_EQ(CrrSingleResult_get_value(impl), CRR_VERDICT_NOT_OK);
  EXPECT_EQ(CrrSingleResult_get_trace_index(impl), 2);
  EXPECT_EQ(CrrSingleResult_get_value(env_a), CRR_VERDICT_OK);
  // A key that was never stored is answered with nullptr, not with an empty result.
  EXPECT_EQ(CheckRefinementResult_get_single_result(r, name(), w.atom("loose"), Nil), nullptr);
  CheckRefinementResult_destroy(r);
}

// Completeness depends on the implementation verdict being there, not on its value: the NOT OK
// added at the end is what turns the answer to true.
TEST_F(CheckRefinementResultTest, CompleteWhenEveryRefinedContractHasItsImplementationVerdict) {
  CheckRefinementResult_ptr r = CheckRefinementResult_create(spec);
  EXPECT_FALSE(CheckRefinementResult_is_complete(r));
  // Environment verdicts alone do not make the contract checked.
  CheckRefinementResult_add_value(r, CRR_VERDICT_OK, plant, safe, a_pass, CRR_PROOF_ENVIRONMENT, true);
  EXPECT_FALSE(CheckRefinementResult_has_contract_been_checked(r, name(), TeldContract_get_id(safe)));
  EXPECT_FALSE(CheckRefinementResult_is_complete(r));
  CheckRefinementResult_add_value(r, CRR_VERDICT_NOT_OK, plant, safe, nullptr, CRR_PROOF_IMPLEMENTATION, true);
  EXPECT_TRUE(CheckRefinementResult_has_contract_been_checked(r, name(), TeldContract_get_id(safe)));
  // "loose" is not refined, and stage has no refinement at all.
  EXPECT_TRUE(CheckRefinementResult_is_complete(r));
  CheckRefinementResult_destroy(r);
}

// add_result and add_value follow opposite rules for a key that is taken: add_value keeps the
// stored verdict, add_result puts the new one in its place. The test does not read first once it
// has been replaced, and it destroys neither result itself.
TEST_F(CheckRefinementResultTest, AddResultReplacesTheEntryOfItsKey) {
  CheckRefinementResult_ptr r = CheckRefinementResult_create(spec);
  node_ptr id = TeldContract_get_id(safe);
  CrrSingleResult_ptr first = CrrSingleResult_create();
  // A new result starts with index -1, because 0 is the index of a real trace.
  EXPECT_EQ(CrrSingleResult_get_trace_index(first), -1);
  EXPECT_EQ(CrrSingleResult_get_value(first), 0);
  CrrSingleResult_set_contractName(first, id);
  CrrSingleResult_set_value(first, CRR_VERDICT_BOUND_OK);
  CheckRefinementResult_add_result(r, name(), id, first);
  CrrSingleResult_ptr second = CrrSingleResult_create();
  CrrSingleResult_set_contractName(second, id);
  CrrSingleResult_set_value(second, CRR_VERDICT_UNKNOWN);
  CheckRefinementResult_add_result(r, name(), id, second);
  EXPECT_EQ(CheckRefinementResult_get_single_result(r, name(), id, Nil), second);
  EXPECT_EQ(CheckRefinementResult_get_teld(r), spec);
  EXPECT_EQ(CheckRefinementResult_get_env(r), w.env);
  CheckRefinementResult_destroy(r);
}

TEST_F(CheckRefinementResultTest, TheSummaryIsTheWorstVerdictOfTheReport) {
  struct Case {
    std::vector<CrrVerdict> verdicts;
    int summary;
  };
  // The order is OK, BOUND OK, UNKNOWN, NOT OK, and a weaker verdict never lowers the summary. For
  // UNKNOWN, BOUND OK, OK it goes from OK to UNKNOWN and stays there. INCONSISTENT leaves it at
  // OK, and so does a report without verdicts.
  const Case cases[] = {
      {{}, CRR_SUMMARY_OK},
      {{CRR_VERDICT_OK, CRR_VERDICT_OK}, CRR_SUMMARY_OK},
      {{CRR_VERDICT_OK, CRR_VERDICT_BOUND_OK, CRR_VERDICT_OK}, CRR_SUMMARY_BOUND_OK},
      // An UNKNOWN after a BOUND OK, in either order, is "some unknown".
      {{CRR_VERDICT_BOUND_OK, CRR_VERDICT_UNKNOWN}, CRR_SUMMARY_UNKNOWN},
      {{CRR_VERDICT_UNKNOWN, CRR_VERDICT_BOUND_OK, CRR_VERDICT_OK}, CRR_SUMMARY_UNKNOWN},
      {{CRR_VERDICT_UNKNOWN, CRR_VERDICT_NOT_OK, CRR_VERDICT_OK}, CRR_SUMMARY_FAILED},
      {{CRR_VERDICT_NOT_OK, CRR_VERDICT_BOUND_OK}, CRR_SUMMARY_FAILED},
      {{CRR_VERDICT_INCONSISTENT}, CRR_SUMMARY_OK},
  };
  for (const Case& c : cases) {
    CheckRefinementResult_ptr r = CheckRefinementResult_create(spec);
    // UNSET differs from OK: it means that no report has begun. begin_summary moves the summary to
    // OK, from where the verdicts can worsen it.
    EXPECT_EQ(CheckRefinementResult_get_res_summary(r), CRR_SUMMARY_UNSET);
    CheckRefinementResult_begin_summary(r);
    for (CrrVerdict v : c.verdicts) CheckRefinementResult_set_res_summary(r, v);
    EXPECT_EQ(CheckRefinementResult_get_res_summary(r), c.summary) << c.verdicts.size();
    CheckRefinementResult_destroy(r);
  }
  // A reused result starts again at each report.
  CheckRefinementResult_ptr r = CheckRefinementResult_create(spec);
  CheckRefinementResult_begin_summary(r);
  CheckRefinementResult_set_res_summary(r, CRR_VERDICT_NOT_OK);
  EXPECT_EQ(CheckRefinementResult_get_res_summary(r), CRR_SUMMARY_FAILED);
  // Without this second begin the FAILED of the previous report would remain, and the BOUND OK
  // added below could not show.
  CheckRefinementResult_begin_summary(r);
  EXPECT_EQ(CheckRefinementResult_get_res_summary(r), CRR_SUMMARY_OK);
  CheckRefinementResult_set_res_summary(r, CRR_VERDICT_BOUND_OK);
  EXPECT_EQ(CheckRefinementResult_get_res_summary(r), CRR_SUMMARY_BOUND_OK);
  CheckRefinementResult_destroy(r);
}

}  // namespace
