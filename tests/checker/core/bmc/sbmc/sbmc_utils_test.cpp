// The SBMC utilities over a loaded model: the formula a check searches a
// witness for (justice as G F conjuncts), the variables the incremental
// encoding compares, state-vector equality, the solver wrapper's permanent
// and volatile groups, and counterexamples read from the wrapper at SBMC
// indices, with and without a loop.
#include "checker/core/bmc/sbmc/sbmc_fixture.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/wff/wff.h"

namespace {

class SbmcUtilsTest : public ExecTest {
 protected:
  // The model has two JUSTICE constraints, so the test sees how several are conjoined and not only
  // that one is added. The specification itself comes from the model text.
  static constexpr const char* kJustice =
      "MODULE main\nVAR x : 0..3; b : boolean;\nIVAR i : boolean;\nFROZENVAR f : boolean;\n"
      "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x; next(b) := !b | f;\n"
      "JUSTICE b\nJUSTICE x = 2\nLTLSPEC G (b -> X !b)\n";
  // The FSMs are attached to the property before it is returned, because the test reads the
  // justice list from the property's own boolean FSM.
  Prop_ptr ltl0() {
    Prop_ptr p = property(ltl_props()[0], Prop_Ltl);
    Prop_set_environment_fsms(env, p);
    return p;
  }
  static std::vector<node_ptr> items(lsList list) {
    std::vector<node_ptr> out;
    lsGen gen;
    lsGeneric data;
    lsForEachItem(list, gen, data) out.push_back(static_cast<node_ptr>(data));
    return out;
  }
};

TEST_F(SbmcUtilsTest, FormulaToCheckConjoinsJusticeAsGloballyEventually) {
  ASSERT_TRUE(setup(kJustice)) << problems;
  Prop_ptr p = ltl0();
  node_ptr got = Nil;
  ASSERT_TRUE(guarded([&] { got = sbmc_make_boolean_formula(enc, p); }));
  node_ptr expected = Wff_make_not(nodes, Compile_detexpr2bexpr(enc, Prop_get_expr_core(p)));
  node_ptr justice = SexpFsm_get_justice(SEXP_FSM(Prop_get_bool_sexp_fsm(p)));
  int n = 0;
  // The result is compared by node pointer, so the conjuncts must nest exactly as the code under
  // test nests them: ((!spec & G F j1) & G F j2), in the order of the justice list.
  for (node_ptr j = justice; j != Nil; j = cdr(j), ++n) {
    expected = Wff_make_and(nodes, expected, Wff_make_globally(nodes, Wff_make_eventually(nodes, car(j))));
  }
  // Guards the loop above: with an empty justice list it would add nothing, and the comparison
  // would no longer cover fairness.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(got, Wff2Nnf(env, expected)) << text_of(got);
  // Without justice: the plain negation in negation normal form.
  restart();
  ASSERT_TRUE(setup()) << problems;
  // The property is G b. Its negation pushed inwards is F !b, which is the node expected below.
  Prop_ptr q = property(NodeMgr_find_node(nodes, OP_GLOBAL, qualified("b"), Nil), Prop_Ltl);
  Prop_set_environment_fsms(env, q);
  ASSERT_TRUE(guarded([&] { got = sbmc_make_boolean_formula(enc, q); }));
  EXPECT_EQ(got, NodeMgr_find_node(nodes, OP_FUTURE, Wff_make_not(nodes, qualified("b")), Nil));
}

TEST_F(SbmcUtilsTest, RelevantVariablesAndStateVectors) {
  ASSERT_TRUE(setup()) << problems;
  node_ptr b = qualified("b"), i = qualified("i"), f = qualified("f");
  SbmcStateVars vars = sbmc_state_vars_create(env);
  lsNewEnd(sbmc_state_vars_get_trans_state_vars(vars), b, nullptr);
  // The formula is (b & f) U X !i. It names three variables, but f ends up in none of the lists
  // checked below, while b and i are split by kind and both count for the simple path.
  node_ptr formula = NodeMgr_find_node(nodes, UNTIL, NodeMgr_find_node(nodes, AND, b, f),
                                       NodeMgr_find_node(nodes, OP_NEXT, NodeMgr_find_node(nodes, NOT, i, Nil), Nil));
  ASSERT_TRUE(guarded([&] { sbmc_find_relevant_vars(vars, be_fsm, formula); }));
  EXPECT_EQ(items(sbmc_state_vars_get_formula_state_vars(vars)), std::vector<node_ptr>{b});
  EXPECT_EQ(items(sbmc_state_vars_get_formula_input_vars(vars)), std::vector<node_ptr>{i});
  EXPECT_EQ(items(sbmc_state_vars_get_simple_path_system_vars(vars)), (std::vector<node_ptr>{b, i}));
  // A second call starts from empty lists.
  ASSERT_TRUE(guarded([&] { sbmc_find_relevant_vars(vars, be_fsm, b); }));
  // The formula is now just b, so an i left over from the first call would show here.
  EXPECT_EQ(items(sbmc_state_vars_get_formula_input_vars(vars)), std::vector<node_ptr>{});

  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  lsList none = lsCreate();
  // Equality over no variables is an empty conjunction, which is true.
  EXPECT_TRUE(Be_IsTrue(be, sbmc_equal_vectors_formula(be_enc, none, 1, 2)));
  lsNewEnd(none, b, nullptr);
  // The expected expression keeps the initial truth as its first operand, followed by one
  // equivalence between times 1 and 2 for the single variable.
  EXPECT_EQ(sbmc_equal_vectors_formula(be_enc, none, 1, 2),
            Be_And(be, Be_Truth(be), Be_Iff(be, BeEnc_name_to_timed(be_enc, b, 1), BeEnc_name_to_timed(be_enc, b, 2))));
  lsDestroy(none, nullptr);
  sbmc_state_vars_destroy(vars);
}

TEST_F(SbmcUtilsTest, SolverWrapperGroupsAndCounterexamples) {
  ASSERT_TRUE(setup()) << problems;
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  const int alg = get_rbc2cnf_algorithm(opts);
  node_ptr b = qualified("b");
  auto bt = [&](int t) { return BeEnc_name_to_timed(be_enc, b, t); };
  SbmcMS ms = sbmc_MS_create(be_enc);
  ASSERT_NE(ms, nullptr);
  // This goes in before the volatile group is opened, so it outlives that group. The next
  // constraint contradicts it and has to vanish when the group is left.
  sbmc_MS_force_true(ms, bt(2), alg);
  sbmc_MS_goto_volatile_group(ms);
  sbmc_MS_force_true(ms, Be_Not(be, bt(2)), alg);
  EXPECT_EQ(sbmc_MS_solve(ms), SAT_RESULT_UNSAT);
  sbmc_MS_goto_permanent_group(ms);  // the volatile constraint is gone
  EXPECT_EQ(sbmc_MS_solve(ms), SAT_RESULT_SAT);
  lsList later = lsCreate();
  lsNewEnd(later, Be_Not(be, bt(3)), nullptr);
  lsNewEnd(later, bt(4), nullptr);
  sbmc_MS_force_constraint_list(ms, later, alg);  // permanent now
  lsDestroy(later, nullptr);
  // Opening and closing a volatile group once more must leave the permanent constraints alone.
  // They fix b to true, false, true at indices 2, 3 and 4, the values read from the trace further
  // down.
  sbmc_MS_goto_volatile_group(ms);
  sbmc_MS_goto_permanent_group(ms);
  ASSERT_EQ(sbmc_MS_solve(ms), SAT_RESULT_SAT);

  // Model states 0..2 are SBMC indices 2..4; no loop selector holds.
  sbmc_add_loop_variable(enc, be_fsm);
  node_ptr l = sbmc_loop_var_name_get(env);
  for (int t = 2; t <= 4; ++t) sbmc_MS_force_true(ms, Be_Not(be, BeEnc_name_to_timed(be_enc, l, t)), alg);
  // The trace is read from the solver's last assignment, so the problem is solved again after the
  // selector constraints go in.
  ASSERT_EQ(sbmc_MS_solve(ms), SAT_RESULT_SAT);
  Trace_ptr t = Sbmc_Utils_generate_and_print_cntexample(be_enc, traces(), ms, l, 2, "SBMC Counterexample", symbols);
  std::string out = out_text();
  // Only the beginning of the output is compared; the printed trace follows it.
  EXPECT_EQ(out.rfind("   the execution has no loop\n-- as demonstrated by the following execution sequence\n", 0), 0U)
      << out;
  // The length counts steps between states, so a trace of length 2 has the three states collected
  // in bs.
  EXPECT_EQ(Trace_get_length(t), 2);
  std::vector<bool> bs;
  for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    bs.push_back(Trace_step_get_value(t, s, b) == ExprMgr_true(exprs()));
    EXPECT_FALSE(Trace_step_is_loopback(t, s));
  }
  EXPECT_EQ(bs, (std::vector<bool>{true, false, true}));

  // The selector at index 3 (model state 1) makes a loop there.
  SbmcMS ms2 = sbmc_MS_create(be_enc);
  sbmc_MS_force_true(ms2, BeEnc_name_to_timed(be_enc, l, 3), alg);
  ASSERT_EQ(sbmc_MS_solve(ms2), SAT_RESULT_SAT);
  Trace_ptr t2 = Sbmc_Utils_generate_cntexample(be_enc, ms2, l, 2, "SBMC Counterexample", symbols);
  // Index 3 less the two special states is model state 1. This variant prints the loop line alone,
  // without the trace.
  EXPECT_EQ(out_text(), "   the loop starts at state 1 (that is redundantly printed also as state 3)\n");
  EXPECT_TRUE(Trace_step_is_loopback(t2, Trace_ith_iter(t2, 1)));
  // This trace is the test's own to destroy. The first was produced with the trace manager as an
  // argument and is not destroyed here.
  Trace_destroy(t2);
  sbmc_MS_destroy(ms2);
  sbmc_MS_destroy(ms);
  sbmc_remove_loop_variable(enc, be_fsm);
}

}  // namespace
