// Infinite-trace evaluation: the diverging symbols' values along the
// prefix and back over the loopback, the state expressions of a step, the
// closed forms of the loop over the loop index, and the recurrences that
// are refused.
#include <string>

#include "extension/core/time/infinite_trace/InfiniteTrace.h"
#include "extension/core/time/infinite_trace/eval/InfiniteTraceEval.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"

namespace {

class InfiniteTraceEvalTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    setup("MODULE main\nVAR x : integer; y : integer; b : boolean;\n");
    eval = ZoltEvaluator_create(zenc);
  }
  void TearDown() override {
    if (trace != nullptr) Trace_destroy(trace);
    trace = nullptr;
    if (eval != nullptr) InfiniteTraceEval_destroy(eval);
    eval = nullptr;
    ZoltEncTest::TearDown();
  }
  // A trace over x (diverging), y and b; each step gives x's stored value
  // and y's; the loop goes back to step loop (0 for none).
  void make(const std::vector<node_ptr>& xs, const std::vector<int>& ys, int loop) {
    NodeList_ptr symbols = NodeList_create();
    for (const char* s : {"x", "y", "b"}) NodeList_append(symbols, name(s));
    NodeList_ptr diverging = NodeList_create();
    NodeList_append(diverging, name("x"));
    trace = InfiniteTrace_create(st, "t", TRACE_TYPE_CNTEXAMPLE, symbols, diverging, false, false);
    NodeList_destroy(symbols);
    NodeList_destroy(diverging);
    TraceIter loop_step = nullptr;
    for (std::size_t k = 0; k < xs.size(); ++k) {
      TraceIter s = k == 0 ? Trace_first_iter(trace) : Trace_append_step(trace);
      Trace_step_put_value(trace, s, name("x"), xs[k]);
      Trace_step_put_value(trace, s, name("y"), number(ys[k]));
      Trace_step_put_value(trace, s, name("b"), k % 2 == 0 ? F() : T());
      if (static_cast<int>(k) + 1 == loop) loop_step = s;
    }
    Trace_freeze(trace);
    // The diverging x differs at the loop's ends: the mark is forced.
    if (loop_step != nullptr) Trace_step_force_loopback(trace, loop_step);
    err_text();
  }
  node_ptr x() { return name("x"); }
  node_ptr plus(node_ptr a, node_ptr b) { return node(PLUS, a, b); }
  InfiniteTraceEval_ptr eval = nullptr;
  Trace_ptr trace = nullptr;
};

TEST_F(InfiniteTraceEvalTest, DivergingValuesFollowTheirRecurrencesAroundTheLoop) {
  // x: 0, x + 2, x + y, 1 + x over the step before (y is 2 at step 2);
  // back to step 2 after step 4.
  make({number(0), plus(x(), number(2)), plus(x(), name("y")), plus(number(1), x())}, {1, 2, 3, 2}, 2);
  InfiniteTraceIter_ptr it = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { it = InfiniteTraceEval_first_iter(eval, trace); })) << err_text();
  std::string seen;
  for (int k = 0; k < 7 && !InfiniteTraceIter_is_end(it); ++k) {
    seen += std::to_string(InfiniteTraceIter_get_step_idx(it)) + ":" + text_of(InfiniteTraceIter_get_val(it, x())) +
            (InfiniteTraceIter_is_first_loop_step(it) ? "*" : "") + " ";
    InfiniteTraceIter_next(it, eval);
  }
  // Around the loop: 5 + 2 at step 2 again, then + 2 and + 1.
  EXPECT_EQ(seen, "1:0 2:2 3:4* 4:5 2:7 3:9* 4:10 ");
  EXPECT_EQ(text_of(InfiniteTraceIter_get_sexp(it, SECTS_STATE_ALL)), "((x = 12 & y = 2) & b = TRUE)");
  InfiniteTraceIter_destroy(it);
}

TEST_F(InfiniteTraceEvalTest, TheLoopHasAClosedFormOverTheLoopIndex) {
  make({number(0), plus(x(), number(2)), plus(x(), name("y")), plus(number(3), x())}, {1, 2, 3, 2}, 2);
  InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval, trace);
  while (!InfiniteTraceIter_is_first_loop_step(it)) InfiniteTraceIter_next(it, eval);
  node_ptr k = name("y");  // any integer symbol stands for the index here
  InfiniteTraceSymbLoopIter_ptr loop = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { loop = InfiniteTraceIter_move_to_symb_loop_iter(eval, it, k); }))
      << err_text();
  // y of step 2 (2) into step 3 and 3 into step 4 a round; 4 at the entry.
  EXPECT_EQ(text_of(InfiniteTraceSymbLoopIter_get_val(loop, x())), "y * 5 + 4");
  EXPECT_EQ(InfiniteTraceSymbLoopIter_get_step_idx(loop), 3);
  EXPECT_EQ(InfiniteTraceSymbLoopIter_get_loop_idx_symb(loop), k);
  InfiniteTraceSymbLoopIter_destroy(loop);
}

TEST_F(InfiniteTraceEvalTest, RecurrencesOtherThanSumsAndDifferencesAreRefused) {
  struct Case {
    node_ptr step4;
    const char* report;
  };
  const Case cases[] = {
      {node(TIMES, x(), number(2)), "unhandled operator in recurrence relation: 209"},
      {name("y"), "unhandled variable in recurrence relation"},
      {plus(name("y"), number(1)), "unhandled operator in recurrence relation: 207"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    if (trace != nullptr) Trace_destroy(trace);
    make({number(0), plus(x(), number(2)), plus(x(), number(1)), c.step4}, {1, 2, 3, 2}, 2);
    InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval, trace);
    InfiniteTraceIter_next(it, eval);
    InfiniteTraceIter_next(it, eval);
    ASSERT_TRUE(InfiniteTraceIter_is_first_loop_step(it));
    err_text();
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
      InfiniteTraceSymbLoopIter_destroy(InfiniteTraceIter_move_to_symb_loop_iter(eval, it, name("y")));
    }));
    EXPECT_NE(err_text().find(c.report), std::string::npos);
    // A refused trace leaves the iterator to its owner.
    InfiniteTraceIter_destroy(it);
  }
}

TEST_F(InfiniteTraceEvalTest, ATraceWithoutLoopEndsAtItsLastStep) {
  make({number(4), plus(x(), number(1))}, {1, 2}, 0);
  InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval, trace);
  EXPECT_FALSE(InfiniteTraceIter_is_first_loop_step(it));
  InfiniteTraceIter_next(it, eval);
  EXPECT_EQ(text_of(InfiniteTraceIter_get_val(it, x())), "5");
  InfiniteTraceIter_next(it, eval);
  EXPECT_TRUE(InfiniteTraceIter_is_end(it));
  InfiniteTraceIter_destroy(it);
}

}  // namespace
