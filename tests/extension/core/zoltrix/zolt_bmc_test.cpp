// The SMT BMC services and the model unrolling: time stamps and intervals,
// the pure-future walk, negation normal form, input dependence, the
// unrolling with its bit masks, paths, loop fairness, state variables,
// registered traces and the printing of theory lemmas.
#include <climits>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/trace/TraceMgr.h"
#include "zolt_bmc_fixture.h"

namespace {

// The three values of x and of i do not fill a power of two, so their Boolean encodings have a
// spare code and a mask that is not plain true. The mask tests depend on this: with a range such
// as 0..3 there would be nothing to exclude. b is left free by TRANS and is tied to x only through
// INVAR.
const char* const kBmcMaskModel =
    "MODULE main\n"
    "VAR x : 0..2; b : boolean;\n"
    "IVAR i : 0..2;\n"
    "INIT x = 0\n"
    "INVAR b | x != 2\n"
    "TRANS next(x) = i\n"
    "JUSTICE x = 1\n"
    "JUSTICE b\n";

// r has no freedom, so it equals t at step t, while n moves by the free input d and is held back
// only by the invariant.
const char* const kBmcInfiniteModel =
    "MODULE main\n"
    "VAR n : integer; r : real;\n"
    "IVAR d : integer;\n"
    "INIT n = 0 & r = 0\n"
    "INVAR n >= 0\n"
    "TRANS next(n) = n + d & next(r) = r + 1\n";

TEST_F(ZoltBmcTest, IntervalsNestAndEmptyIntervalsAreTheUnits) {
  model(kBmcMaskModel);
  node_ptr b = expr("b");
  EXPECT_EQ(ZoltBmc_untimed_to_timed_and_interval(em, b, 3, 2), T());
  EXPECT_EQ(ZoltBmc_untimed_to_timed_or_interval(em, b, 3, 2), F());
  EXPECT_EQ(ZoltBmc_untimed_to_timed_and_interval(em, b, 2, 2), at(b, 2));
  // The comparison is between node pointers, so the shape counts: the conjunction nests to the
  // left, (0 & 1) & 2, and the disjunction to the right, 0 | (1 | 2). A rewrite with the same
  // meaning but other nesting can fail here.
  EXPECT_EQ(ZoltBmc_untimed_to_timed_and_interval(em, b, 0, 2),
            ExprMgr_and(em, ExprMgr_and(em, at(b, 0), at(b, 1)), at(b, 2)));
  EXPECT_EQ(ZoltBmc_untimed_to_timed_or_interval(em, b, 0, 2),
            ExprMgr_or(em, at(b, 0), ExprMgr_or(em, at(b, 1), at(b, 2))));
  EXPECT_EQ(ZoltBmc_shift_curr_to_next(em, b), ExprMgr_next(em, b, nullptr));
  EXPECT_EQ(node_get_type(at(b, 4)), ATTIME);
}

TEST_F(ZoltBmcTest, PureFutureIsFalseExactlyWithPastOperators) {
  model(kBmcMaskModel);
  node_ptr p = expr("b");
  node_ptr q = expr("x = 1");
  for (int past : {OP_PREC, OP_NOTPRECNOT, OP_HISTORICAL, OP_ONCE}) {
    // The past operator sits in the right operand of the conjunction, next to a pure left one, so
    // an answer taken from the first operand alone would be wrong.
    EXPECT_FALSE(Zolt_Bmc_Utils_is_pure_future(node(OP_GLOBAL, node(AND, q, node(past, p))))) << past;
  }
  for (int past : {SINCE, TRIGGERED}) {
    EXPECT_FALSE(Zolt_Bmc_Utils_is_pure_future(node(NOT, node(past, p, q)))) << past;
  }
  EXPECT_TRUE(Zolt_Bmc_Utils_is_pure_future(expr("b & x = 1 -> next(x) = 2")));
  EXPECT_TRUE(Zolt_Bmc_Utils_is_pure_future(node(UNTIL, node(OP_NEXT, p), node(RELEASES, q, node(OP_FUTURE, p)))));
  EXPECT_TRUE(Zolt_Bmc_Utils_is_pure_future(Nil));
  // A shared past subformula answers the same from the memo.
  node_ptr y = node(OP_PREC, p);
  ZoltBmcPureFutureMemo memo;
  EXPECT_FALSE(zolt_bmc_isPureFuture_aux(node(OR, node(NOT, y), y), &memo));
  // The memo stores 1 for a formula that does contain a past operator, the opposite of the value
  // the function returns.
  EXPECT_EQ(memo[y], 1);
  // The walk stops at the past operator: its operand is never looked at.
  EXPECT_EQ(memo.count(p), 0u);
}

TEST_F(ZoltBmcTest, NegationNormalFormAndInputDependence) {
  model(kBmcMaskModel);
  // The negated implication becomes b & !(x = 1), which is why the top node is a conjunction.
  node_ptr nnf = zolt_bmc_make_nnf(st, expr("!(b -> x = 1)"));
  // No negation above a binary connective remains, and the meaning stays.
  EXPECT_EQ(node_get_type(nnf), AND);
  // Equivalence is proved by refutation: no assignment may make the two formulas differ.
  EXPECT_FALSE(sat(ExprMgr_not(em, ExprMgr_iff(em, nnf, expr("!(b -> x = 1)")))));
  EXPECT_TRUE(zolt_bmc_expr_has_input_vars(zenc, expr("x = i")));
  // A next state is not an input: next(b) still refers to a state variable.
  EXPECT_FALSE(zolt_bmc_expr_has_input_vars(zenc, expr("x = 1 & next(b)")));
}

TEST_F(ZoltBmcTest, UnrollingBoundsAndPaths) {
  model(kBmcMaskModel);
  // Bounds j and k unroll the transitions from j up to k - 1, so equal or reversed bounds hold no
  // step and give true, not an error.
  EXPECT_EQ(ZoltBmc_Model_GetUnrolling(zenc, fsm, 3, 3), T());
  EXPECT_EQ(ZoltBmc_Model_GetUnrolling(zenc, fsm, 4, 2), T());
  EXPECT_EQ(ZoltBmc_Model_GetPathNoInit(zenc, fsm, 0), T());
  EXPECT_EQ(ZoltBmc_Model_GetPathWithInit(zenc, fsm, 0), ZoltBmc_Model_GetInit0(zenc, fsm));
  EXPECT_EQ(ZoltBmc_Model_GetInitI(zenc, fsm, 0), ZoltBmc_Model_GetInit0(zenc, fsm));
  EXPECT_EQ(ZoltBmc_Model_GetPathWithInit(zenc, fsm, 2),
            ExprMgr_and(em, ZoltBmc_Model_GetUnrolling(zenc, fsm, 0, 2), ZoltBmc_Model_GetInit0(zenc, fsm)));
  EXPECT_EQ(ZoltBmc_Model_GetTransAtTime(zenc, fsm, 1), at(SexpFsm_get_trans(fsm), 1));
  // The path's meaning: x follows the input, starts at 0 and never is 2
  // without b.
  node_ptr path = ZoltBmc_Model_GetPathWithInit(zenc, fsm, 2);
  // Witness: i = 2 at 0 gives x = 2 at 1, allowed because b holds there, and i = 1 at 1 gives x =
  // 1 at 2.
  EXPECT_TRUE(sat(ExprMgr_and(em, path, ExprMgr_and(em, at(expr("x = 2 & b"), 1), at(expr("x = 1"), 2)))));
  EXPECT_FALSE(sat(ExprMgr_and(em, path, at(expr("x = 1"), 0))));
  // Time 2 is the end of the path and no transition starts there, so this fails only if each step
  // also imposes the invariant on its next state.
  EXPECT_FALSE(sat(ExprMgr_and(em, path, at(expr("x = 2 & !b"), 2))));
  EXPECT_FALSE(sat(ExprMgr_and(em, path, ExprMgr_and(em, at(expr("i = 1"), 0), at(expr("x = 2"), 1)))));
}

TEST_F(ZoltBmcTest, MasksCoverStatesAtEveryStepAndInputsBeforeTheLast) {
  model(kBmcMaskModel);
  node_ptr x_mask = BoolEnc_get_var_mask(bool_enc, name("x"));
  node_ptr i_mask = BoolEnc_get_var_mask(bool_enc, name("i"));
  // With a true mask its negation is false, and the checks below that expect no outside value
  // would pass without proving anything.
  ASSERT_NE(x_mask, T());
  ASSERT_NE(i_mask, T());
  // The invariant's mask covers state variables only: i is left out, and b adds nothing.
  EXPECT_EQ(zolt_bmc_model_generate_bitmasks_invar(bool_enc, fsm), x_mask);
  node_ptr unrolling = ZoltBmc_Model_GetUnrolling(zenc, fsm, 1, 3);
  // Asks whether the unrolling still admits, at time t, a code that encodes no value of the
  // variable.
  auto outside = [&](node_ptr mask, int t) { return sat(ExprMgr_and(em, unrolling, at(ExprMgr_not(em, mask), t))); };
  for (int t : {1, 2, 3}) EXPECT_FALSE(outside(x_mask, t)) << t;
  for (int t : {1, 2}) EXPECT_FALSE(outside(i_mask, t)) << t;
  // Bounds 1 and 3 give transitions at 1 and 2. They touch states 1, 2 and 3 but read inputs at 1
  // and 2 only, so i at 3 and x at 0 stay unconstrained.
  EXPECT_TRUE(outside(i_mask, 3));
  EXPECT_TRUE(outside(x_mask, 0));
  EXPECT_FALSE(sat(ExprMgr_and(em, ZoltBmc_Model_GetInvarAtTime(zenc, fsm, 5), at(ExprMgr_not(em, x_mask), 5))));
}

TEST_F(ZoltBmcTest, IntegersAndRealsHaveNoMasks) {
  model(kBmcInfiniteModel);
  node_ptr invar = SexpFsm_get_invar(fsm);
  EXPECT_EQ(zolt_bmc_model_generate_bitmasks_invar(bool_enc, fsm), T());
  EXPECT_EQ(ZoltBmc_Model_GetInit0(zenc, fsm), at(ExprMgr_and(em, SexpFsm_get_init(fsm), invar), 0));
  // One step without masks: the transition, the invariant now and the invariant in the next state.
  // Bounds 0 and 1 place it once, at time 0.
  node_ptr u = ExprMgr_and(em, ExprMgr_and(em, SexpFsm_get_trans(fsm), invar), ExprMgr_next(em, invar, nullptr));
  EXPECT_EQ(ZoltBmc_Model_GetUnrolling(zenc, fsm, 0, 1), ExprMgr_and(em, T(), at(u, 0)));
  node_ptr path = ZoltBmc_Model_GetPathWithInit(zenc, fsm, 2);
  // For example d = 3 and then d = 4 bring n from 0 to 7, while r can only be 2 at time 2.
  EXPECT_TRUE(sat(ExprMgr_and(em, path, at(expr("n = 7 & r = 2"), 2))));
  EXPECT_FALSE(sat(ExprMgr_and(em, path, at(expr("r = 3 | r < 2"), 2))));
}

TEST_F(ZoltBmcTest, FairnessOfALoop) {
  model(kBmcMaskModel);
  node_ptr x1 = expr("x = 1");
  node_ptr b = expr("b");
  const int none = Bmc_Utils_GetNoLoopback();
  EXPECT_EQ(ZoltBmc_Model_GetFairness(zenc, fsm, 3, none), F());
  // The FSM's constraints are nodes of their own: compared by meaning and
  // by text.
  auto same = [&](node_ptr a, node_ptr c) {
    EXPECT_EQ(text_of(a), text_of(c));
    EXPECT_FALSE(sat(ExprMgr_not(em, ExprMgr_iff(em, a, c))));
  };
  // With bound 3 and loop start 2 the loop's only distinct state is 2, as state 3 repeats it. From
  // loop start 0 each constraint may be met anywhere in 0..2, and not at the same time as the
  // other.
  same(ZoltBmc_Model_GetFairness(zenc, fsm, 3, 2), ExprMgr_and(em, at(x1, 2), at(b, 2)));
  same(ZoltBmc_Model_GetFairness(zenc, fsm, 3, 0), ExprMgr_and(em, ZoltBmc_untimed_to_timed_or_interval(em, x1, 0, 2),
                                                               ZoltBmc_untimed_to_timed_or_interval(em, b, 0, 2)));
  // A loop that starts after the last step leaves every constraint unmet.
  EXPECT_EQ(ZoltBmc_Model_GetFairness(zenc, fsm, 3, 3), F());
  SexpFsm_destroy(fsm);
  // Cleared at once so that no pointer to the destroyed FSM survives the restart.
  fsm = nullptr;
  restart();
  model("MODULE main\nVAR x : boolean;\n");
  // Without JUSTICE there is nothing to meet, so the answer is true even without a loop, where the
  // model above gave false.
  EXPECT_EQ(ZoltBmc_Model_GetFairness(zenc, fsm, 2, none), T());
}

TEST_F(ZoltBmcTest, StateVariablesInVariableOrder) {
  model("MODULE main\nVAR a : boolean; n : integer;\nIVAR i : boolean;\nFROZENVAR f : 0..3;\nVAR c : 0..2;\n");
  NodeList_ptr vars = Zolt_Bmc_Model_GetStateVars(zenc, fsm);
  std::vector<std::string> names;
  ListIter it;
  NODE_LIST_FOREACH(vars, it) names.push_back(text_of(static_cast<node_ptr>(NodeList_get_elem_at(vars, it))));
  NodeList_destroy(vars);
  // The expected order is taken from the FSM's own variable list, so the test demands the same
  // relative order without fixing one.
  std::vector<std::string> expected;
  NodeList_ptr all = SexpFsm_get_vars_list(fsm);
  NODE_LIST_FOREACH(all, it) {
    auto v = static_cast<node_ptr>(NodeList_get_elem_at(all, it));
    if (SymbTable_is_symbol_state_var(st, v)) expected.push_back(text_of(v));
  }
  EXPECT_EQ(names, expected);
  // a, n and c remain; the input and the frozen variable are dropped. The count also rules out two
  // lists that agree by both being empty.
  EXPECT_EQ(names.size(), 3u);

  SexpFsm_destroy(fsm);
  fsm = nullptr;
  restart();
  model("MODULE main\nIVAR i : boolean;\nFROZENVAR f : 0..3;\n");
  vars = Zolt_Bmc_Model_GetStateVars(zenc, fsm);
  // Having no state variable gives an empty list, which the caller still has to destroy.
  EXPECT_EQ(NodeList_get_length(vars), 0);
  NodeList_destroy(vars);
}

TEST_F(ZoltBmcTest, TracesFromTheModelAreRegistered) {
  model(kBmcMaskModel);
  // The trace is built from a satisfying assignment, so this has to succeed before the extraction.
  ASSERT_TRUE(sat(ExprMgr_and(em, ZoltBmc_Model_GetPathWithInit(zenc, fsm, 2), at(expr("x = 2"), 2))));
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  const int before = TraceMgr_get_size(traces);
  int index = -1;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    index = Zolt_Bmc_Utils_extract_register_trace(fsm, zenc, TRACE_TYPE_CNTEXAMPLE, "test trace", 2);
  })) << err_text();
  // A new trace is appended, so its index is the former size of the manager.
  ASSERT_EQ(index, before);
  Trace_ptr trace = TraceMgr_get_trace_at_index(traces, index);
  // Length counts transitions: two of them join three states. Iterators start at 1, so iterator 1
  // is time 0 and iterator 3 is time 2.
  EXPECT_EQ(Trace_get_length(trace), 2);
  EXPECT_EQ(text_of(Trace_step_get_value(trace, Trace_ith_iter(trace, 1), name("x"))), "0");
  EXPECT_EQ(text_of(Trace_step_get_value(trace, Trace_ith_iter(trace, 3), name("x"))), "2");
}

TEST_F(ZoltBmcTest, TheoryLemmasGroupedBySpan) {
  model(kBmcMaskModel);
  node_ptr b = expr("b");
  node_ptr x1 = expr("x = 1");
  // The span is the last time minus the first: 1 - 1 = 0 here, 0 for the single time below, and 5
  // - 3 = 2 for the third lemma.
  node_ptr span0a = ExprMgr_or(em, at(b, 1), at(x1, 1));
  node_ptr span0b = ExprMgr_not(em, at(b, 0));
  node_ptr span2 = ExprMgr_or(em, at(b, 3), at(x1, 5));
  // Listed in the reverse of the expected order, so the output is right only if the lemmas are
  // really sorted.
  node_ptr lemmas = NodeMgr_cons(nodes, span2, NodeMgr_cons(nodes, span0a, NodeMgr_cons(nodes, span0b, Nil)));
  // Reading the output also empties it, so the exact comparison below sees the lemma text alone.
  out_text();
  zolt_bmc_print_theory_lemmas(st, lemmas, 1);
  const std::string text = out_text();
  // Span 0 first, the earlier first time first.
  EXPECT_EQ(text, "-- dumping 2 lemmas with timespan = 0\n1: " + text_of(span0b) + "\n2: " + text_of(span0a) +
                      "\n-- skipping 1 lemmas with timespan = 2\n");
  free_list(nodes, lemmas);

  zolt_bmc_print_theory_lemmas(st, Nil, 1);
  EXPECT_EQ(out_text(), "(no theory lemma available)\n");
}

TEST_F(ZoltBmcTest, LemmasWithoutTimedVariablesSortAfterSpanZero) {
  model(kBmcMaskModel);
  node_ptr untimed = expr("b | x = 1");
  node_ptr timed = at(expr("b"), 4);
  node_ptr lemmas = NodeMgr_cons(nodes, untimed, NodeMgr_cons(nodes, timed, Nil));
  // The extreme start values of an untimed lemma are computed without
  // overflow and give span 1 and first time INT_MAX.
  out_text();
  zolt_bmc_print_theory_lemmas(st, lemmas, 0);
  EXPECT_EQ(out_text(), "-- dumping 1 lemmas with timespan = 0\n1: " + text_of(timed) +
                            "\n-- skipping 1 lemmas with timespan = 1\n");
  free_list(nodes, lemmas);

  ZoltBmcTheoryLemma a{0, untimed, 1, INT_MAX};
  ZoltBmcTheoryLemma c{1, timed, 1, 3};
  ZoltBmcTheoryLemma d{2, timed, 1, 3};
  // Both have span 1, so the first time decides: INT_MAX sorts after 3.
  EXPECT_GT(cmp_theory_lemmas(&a, &c), 0);
  // Span and first time tie, so the leading index, 1 against 2, decides. This keeps distinct
  // lemmas from comparing equal and makes the sorted order definite.
  EXPECT_LT(cmp_theory_lemmas(&c, &d), 0);
  EXPECT_EQ(cmp_theory_lemmas(&d, &d), 0);
}

}  // namespace
