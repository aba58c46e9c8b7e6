// BDD invariant checking on a machine whose initial condition also
// constrains an input, as the abstract models of the abstraction loop do:
// every strategy gives the violation and a counterexample over states.
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mcInvar.h"
#include "mc_fixture.h"

namespace {

// c counts 0..3 and the invariant fails at 2; b copies the input.
const char* kMirror =
    "MODULE main\n"
    "VAR b : boolean; c : 0..3;\n"
    "IVAR i : boolean;\n"
    "ASSIGN init(c) := 0; next(c) := c < 3 ? c + 1 : 3; next(b) := i;\n"
    "INVARSPEC c < 2\n";

class McInvarTest : public McTest, public ::testing::WithParamInterface<int> {};

TEST_P(McInvarTest, AnInitialConditionOverAnInputStillGivesACounterexample) {
  ASSERT_TRUE(load(kMirror)) << problems;
  set_counter_examples(opts);
  // init: b <-> i, the way an abstraction mirrors the input in the
  // state that copies it.
  bdd_handle init = BddFsm_get_init(fsm);
  bdd_handle mirror = BddEnc_expr_to_bdd(enc, op(IFF, qualified("b"), qualified("i")), Nil);
  bdd_and_accumulate(dd, &init, mirror);
  BddFsm_set_init(fsm, init);
  bdd_free(dd, mirror);
  bdd_free(dd, init);
  Prop_ptr p = property(props(FlatHierarchy_get_invarspec(flat()))[0], Prop_Invar);
  Trace_ptr trace = nullptr;
  ASSERT_TRUE(guarded([&] { Mc_CheckInvar_With_Strategy(env, p, GetParam(), &trace, true); }));
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_NE(trace, nullptr);
  std::vector<int> counts;
  for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    node_ptr c = Trace_step_get_value(trace, s, qualified("c"));
    ASSERT_NE(c, Nil);
    counts.push_back(node_get_int(c));
  }
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2}));
  Trace_destroy(trace);
}

// A property holding only a scalar machine gets the environment's BDD
// machine, which replaces that scalar machine before the trace is built.
TEST_F(McTest, AnInvariantWithOnlyAScalarMachineGetsItsCounterexample) {
  ASSERT_TRUE(load(kMirror)) << problems;
  set_counter_examples(opts);
  Prop_ptr p = property(props(FlatHierarchy_get_invarspec(flat()))[0], Prop_Invar);
  Prop_set_scalar_sexp_fsm(p, sexp);
  Trace_ptr trace = nullptr;
  ASSERT_TRUE(guarded([&] { Mc_CheckInvar_With_Strategy(env, p, MC_INVAR_FORWARD, &trace, true); }));
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(Trace_get_length(trace), 2);
  EXPECT_NE(Trace_step_get_value(trace, Trace_last_iter(trace), qualified("c")), Nil);
  Trace_destroy(trace);
}

INSTANTIATE_TEST_SUITE_P(Strategies, McInvarTest,
                         ::testing::Values(MC_INVAR_FORWARD, MC_INVAR_BACKWARD, MC_INVAR_FORWARD_BACKWARD));

}  // namespace
