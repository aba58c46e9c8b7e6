// The complete infinite-trace executor against the model's own reading: a
// lasso whose counter diverges is accepted for every round of its loop; a
// changed value in the prefix or the loop is refused; a loop that breaks
// an invariant for large rounds is refused naming a round that does, as an
// explicit unrolling of the loop confirms; no loop-index layer is left.
#include <cstdlib>
#include <string>

#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"
#include "extension/core/time/infinite_trace/exec/InfiniteTraceExecutor.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"

namespace {

class InfiniteTraceExecTest : public ZoltEncTest {
 protected:
  void TearDown() override {
    if (trace != nullptr) Trace_destroy(trace);
    trace = nullptr;
    if (exec != nullptr) BaseTraceExecutor_destroy(BASE_TRACE_EXECUTOR(exec));
    exec = nullptr;
    if (fsm != nullptr) SexpFsm_destroy(fsm);
    fsm = nullptr;
    ZoltEncTest::TearDown();
  }
  void start(const std::string& extra = "") {
    setup(
        "MODULE main\nVAR x : integer; y : integer; b : boolean;\nINIT x = 0 & y = 1 & !b\n"
        "TRANS next(x) = x + 2 & next(y) = y & next(b) = !b\n" +
        extra);
    fsm = FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(env), flat(), FlatHierarchy_get_vars(flat()));
    exec = CompleteInfiniteTraceExecutor_create(fsm, zenc);
  }
  // Steps of (x's stored value, b); the loop goes back to step loop (0: none).
  void make(const std::vector<std::pair<node_ptr, bool>>& steps, int loop) {
    if (trace != nullptr) Trace_destroy(trace);
    NodeList_ptr symbols = NodeList_create();
    for (const char* s : {"x", "y", "b"}) NodeList_append(symbols, name(s));
    NodeList_ptr diverging = NodeList_create();
    NodeList_append(diverging, name("x"));
    trace = InfiniteTrace_create(st, "t", TRACE_TYPE_CNTEXAMPLE, symbols, diverging, false, false);
    NodeList_destroy(symbols);
    NodeList_destroy(diverging);
    TraceIter loop_step = nullptr;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      TraceIter s = k == 0 ? Trace_first_iter(trace) : Trace_append_step(trace);
      Trace_step_put_value(trace, s, name("x"), steps[k].first);
      Trace_step_put_value(trace, s, name("y"), number(1));
      if (static_cast<int>(k) + 1 != skip_b_at) Trace_step_put_value(trace, s, name("b"), steps[k].second ? T() : F());
      if (static_cast<int>(k) + 1 == loop) loop_step = s;
    }
    Trace_freeze(trace);
    if (loop_step != nullptr) Trace_step_force_loopback(trace, loop_step);
    err_text();
  }
  node_ptr plus2() { return node(PLUS, name("x"), number(2)); }
  // The verdict and what the executor printed.
  bool run(std::string* text) {
    bool ok = false;
    int steps = -1;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), trace, &steps);
    })) << err_text();
    *text = out_text() + err_text();
    EXPECT_EQ(SymbTable_get_layer(st, INFINITE_TRACE_LOOP_IDX_LAYER), nullptr) << "the loop-index layer is gone";
    EXPECT_EQ(ZoltEnc_get_backtrack_count(zenc), 0);
    return ok;
  }
  int skip_b_at = 0;  // a step whose b make leaves out (0: none)
  SexpFsm_ptr fsm = nullptr;
  SMTCompleteTraceExecutor_ptr exec = nullptr;
  Trace_ptr trace = nullptr;
};

TEST_F(InfiniteTraceExecTest, ALassoWithADivergingCounterRunsForEveryRound) {
  start();
  std::string text;
  make({{number(0), false}, {plus2(), true}, {plus2(), false}}, 1);
  EXPECT_TRUE(run(&text)) << text;
  EXPECT_NE(text.find("-- Trace execution completed succesfully("), std::string::npos) << text;
  // 3 + x adds 3 as x + 3 would: the loop no longer keeps the transition.
  make({{number(0), false}, {plus2(), true}, {node(PLUS, number(3), name("x")), false}}, 1);
  EXPECT_FALSE(run(&text)) << text;
  EXPECT_NE(text.find("-- Trace execution failed!loop iteration "), std::string::npos) << text;
  // Without a loop the trace is checked as a plain one.
  make({{number(0), false}, {plus2(), true}}, 0);
  EXPECT_TRUE(run(&text)) << text;
}

TEST_F(InfiniteTraceExecTest, AChangedValueInThePrefixOrTheLoopIsRefused) {
  start();
  std::string text;
  make({{number(1), false}, {plus2(), true}, {plus2(), false}}, 1);
  EXPECT_FALSE(run(&text));
  EXPECT_NE(text.find("-- Trace execution failed!(0 steps performed).\n"), std::string::npos) << text;
  make({{number(0), false}, {plus2(), false}, {plus2(), false}}, 1);
  EXPECT_FALSE(run(&text));
  EXPECT_NE(text.find("-- Trace execution failed!(1 steps performed).\n"), std::string::npos) << text;
}

TEST_F(InfiniteTraceExecTest, ALoopThatBreaksTheInvariantLaterNamesARoundThatDoes) {
  start("INVAR x < 20\n");
  std::string text;
  make({{number(0), false}, {plus2(), true}, {plus2(), false}}, 1);
  EXPECT_FALSE(run(&text));
  const std::string head = "loop iteration ";
  const size_t at = text.find(head);
  ASSERT_NE(at, std::string::npos) << text;
  const int k = std::atoi(text.c_str() + at + head.size());
  // Unrolled: round k enters the loop with x = 4k + 2 and leaves it with
  // 4k + 4; the rounds before 4 keep x below 20 throughout.
  EXPECT_GE(k, 4) << text;
  EXPECT_GE(4 * k + 4, 20) << text;
}

TEST_F(InfiniteTraceExecTest, APartialLassoIsCompletedAndItsLoopChecked) {
  start();
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restart" : "no restart");
    SMTPartialTraceExecutor_ptr partial = PartialInfiniteTraceExecutor_create(fsm, zenc, restart);
    // b is left out at step 2: the solver gives it.
    skip_b_at = 2;
    make({{number(0), false}, {plus2(), true}, {plus2(), false}}, 1);
    skip_b_at = 0;
    Trace_ptr done = nullptr;
    int steps = -1;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
      done = PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(partial), trace, Trace_get_symbols(trace), &steps);
    })) << err_text();
    const std::string text = out_text() + err_text();
    ASSERT_NE(done, nullptr) << text;
    EXPECT_NE(text.find("-- Trace was succesfully completed.\n"), std::string::npos) << text;
    EXPECT_EQ(steps, 2);
    TraceIter second = TraceIter_get_next(Trace_first_iter(done));
    EXPECT_EQ(Trace_step_get_value(done, second, name("b")), T());
    EXPECT_EQ(text_of(Trace_step_get_value(done, second, name("x"))), "x + 2") << "diverging values stay expressions";
    EXPECT_TRUE(Trace_step_is_loopback(done, Trace_first_iter(done)));
    Trace_destroy(done);
    // A loop that cannot go round: nothing comes back.
    make({{number(0), false}, {plus2(), true}, {node(PLUS, name("x"), number(3)), false}}, 1);
    done = PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(partial), trace, Trace_get_symbols(trace), &steps);
    EXPECT_EQ(done, nullptr);
    EXPECT_NE(out_text().find("-- Trace could not be completed.\n"), std::string::npos);
    EXPECT_EQ(SymbTable_get_layer(st, INFINITE_TRACE_LOOP_IDX_LAYER), nullptr);
    EXPECT_EQ(ZoltEnc_get_backtrack_count(zenc), 0);
    err_text();
    BaseTraceExecutor_destroy(BASE_TRACE_EXECUTOR(partial));
  }
}

TEST_F(InfiniteTraceExecTest, TheExecutorsAreRegisteredUnderTheirNames) {
  start();
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { InfiniteTraceExecutor_register(env, fsm, zenc); })) << err_text();
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(traces, "smt"), "SMT complete infinite trace execution");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(traces, "smt"),
               "SMT partial infinite trace execution (no restart)");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(traces, "smt_r"),
               "SMT partial infinite trace execution (restart)");
  EXPECT_NE(TraceMgr_get_evaluator(traces), nullptr);
  // The registered complete executor runs a lasso as the one made here.
  make({{number(0), false}, {plus2(), true}, {plus2(), false}}, 1);
  bool ok = false;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    ok = CompleteTraceExecutor_execute(TraceMgr_get_complete_trace_executor(traces, "smt"), trace, nullptr);
  }));
  EXPECT_TRUE(ok) << out_text() << err_text();
}

TEST_F(InfiniteTraceExecTest, TheReplaceWalkerSubstitutesMappedSubExpressionsOnly) {
  start();
  ReplaceExprWalker_TAG walker;
  replace_expr_walker_init(&walker, env);
  node_ptr x = name("x"), y = name("y");
  ReplaceExprWalker_add_mapping(&walker, x, node(PLUS, x, number(1)));
  node_ptr e = node(AND, node(EQUAL, y, number(3)), node(LT, x, y));
  EXPECT_EQ(text_of(ReplaceExprWalker_replace(&walker, e)), "(y = 3 & x + 1 < y)");
  node_ptr untouched = node(EQUAL, y, number(3));
  EXPECT_EQ(ReplaceExprWalker_replace(&walker, untouched), untouched);
  replace_expr_walker_deinit(&walker);
}

}  // namespace
