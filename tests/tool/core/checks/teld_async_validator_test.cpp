// The trace pieces of the asynchronous validation: a synchronous run with
// stutter steps put in and taken out again is the run itself, whatever the
// number of stutter steps; left-out steps pass their loopbacks on; a marker
// without a truth value stops the tool.
#include <random>
#include <vector>

#include "checker/core/trace/trace_fixture.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/checks/TeldAsyncValidator.h"
#include "tool/core/TeldPkg.h"

namespace {

class TeldAsyncValidatorTest : public TraceEnvTest {
 protected:
  void SetUp() override {
    TraceEnvTest::SetUp();
    Tavox_Init(env);
    Hreltl_Init(env);
    TeldPkg_Init(env);
    SymbLayer_declare_input_var(layer, n(TELD_ASYNC_VALIDATOR_MARKER), SymbType_create(env, TAG_BOOLEAN, Nil));
    av_lang = NodeList_create();
    for (const char* s : {"x", "y", "i", TELD_ASYNC_VALIDATOR_MARKER}) NodeList_append(av_lang, n(s));
    component = TeldComponent_create(env);
  }
  void TearDown() override {
    TeldComponent_destroy(component);
    NodeList_destroy(av_lang);
    TeldPkg_Quit(env);
    Hreltl_Quit(env);
    Tavox_Quit(env);
    TraceEnvTest::TearDown();
  }
  node_ptr marker() { return n(TELD_ASYNC_VALIDATOR_MARKER); }
  node_ptr boolean(bool b) { return b ? T() : op(FALSE, Nil); }

  // A run over x, y and i (no marker): x counts modulo 3 in steps of i.
  Trace_ptr av_run(const std::vector<int>& xs, const std::vector<bool>& is, int loop_at) {
    NodeList_ptr lang = NodeList_create();
    for (const char* s : {"x", "y", "i"}) NodeList_append(lang, n(s));
    Trace_ptr t = Trace_create(st, "run", TRACE_TYPE_CNTEXAMPLE, lang, false);
    NodeList_destroy(lang);
    for (std::size_t k = 0; k < xs.size(); ++k) {
      TraceIter s = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, s, n("x"), num(xs[k]));
      Trace_step_put_value(t, s, n("y"), boolean(xs[k] == 0));
      if (k > 0) Trace_step_put_value(t, s, n("i"), boolean(is[k]));
    }
    Trace_freeze(t);
    if (loop_at >= 0) Trace_step_force_loopback(t, Trace_ith_iter(t, loop_at + 1));
    return t;
  }
  Trace_ptr av_shape() { return Trace_create(st, "shape", TRACE_TYPE_CNTEXAMPLE, av_lang, false); }

  NodeList_ptr av_lang = nullptr;
  TeldComponent_ptr component = nullptr;
};

TEST_F(TeldAsyncValidatorTest, StutterStepsPutInAndTakenOutGiveTheRunBack) {
  Trace_ptr run = av_run({0, 1, 2, 0, 1}, {false, true, false, true, true}, 1);
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    Trace_ptr shape = av_shape();
    int inserted = 0;
    Trace_ptr stuttered = TeldAsyncValidator_stutter_trace(shape, run, marker(), [&] {
      const int r = static_cast<int>(random() % 6);
      inserted += r;
      return r;
    });
    ASSERT_EQ(Trace_get_length(stuttered), Trace_get_length(run) + inserted);
    // Stutter steps keep the state they follow and say so by the marker.
    for (TraceIter s = TraceIter_get_next(Trace_first_iter(stuttered)); !TraceIter_is_end(s);
         s = TraceIter_get_next(s)) {
      node_ptr m = Trace_step_get_value(stuttered, s, marker());
      ASSERT_NE(m, Nil);
      if (node_get_type(m) == TRUE) {
        EXPECT_EQ(Trace_step_get_value(stuttered, s, n("x")),
                  Trace_step_get_value(stuttered, TraceIter_get_prev(s), n("x")));
      }
    }
    Trace_ptr back = filter_trace(component, stuttered, marker());
    ASSERT_EQ(Trace_get_length(back), Trace_get_length(run));
    EXPECT_FALSE(Trace_symbol_in_language(back, marker()));
    for (int k = 1; k <= Trace_get_length(run) + 1; ++k) {
      TraceIter a = Trace_ith_iter(run, k);
      TraceIter b = Trace_ith_iter(back, k);
      for (const char* s : {"x", "y", "i"}) {
        EXPECT_EQ(Trace_step_get_value(back, b, n(s)), Trace_step_get_value(run, a, n(s))) << s << " at " << k;
      }
      EXPECT_EQ(Trace_step_is_loopback(back, b), Trace_step_is_loopback(run, a)) << k;
    }
    Trace_destroy(back);
    Trace_destroy(stuttered);
    Trace_destroy(shape);
  }
  Trace_destroy(run);
}

TEST_F(TeldAsyncValidatorTest, ALoopbackOnALeftOutStepMovesToTheNextKeptStep) {
  // x: 0, 1, (1 stutter), 0 moving, then 1 stuttering: the loop back to
  // the second state lands on a step that is left out.
  Trace_ptr t = Trace_create(st, "t", TRACE_TYPE_CNTEXAMPLE, av_lang, false);
  const int xs[] = {0, 1, 1, 0, 1, 1};
  const bool marks[] = {false, false, true, false, false, true};
  for (int k = 0; k < 6; ++k) {
    TraceIter s = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
    Trace_step_put_value(t, s, n("x"), num(xs[k]));
    Trace_step_put_value(t, s, n("y"), boolean(false));
    if (k > 0) {
      Trace_step_put_value(t, s, n("i"), boolean(true));
      Trace_step_put_value(t, s, marker(), boolean(marks[k]));
    }
  }
  Trace_freeze(t);
  Trace_step_force_loopback(t, Trace_ith_iter(t, 2));
  Trace_ptr back = filter_trace(component, t, marker());
  // Four states: three transitions.
  ASSERT_EQ(Trace_get_length(back), 3);
  std::vector<int> seen;
  for (TraceIter s = Trace_first_iter(back); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    seen.push_back(NODE_TO_INT(car(Trace_step_get_value(back, s, n("x")))));
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 0, 1}));
  // The loopback went from the left-out second step to the kept step
  // after it, which loops by its state; the others are no loopbacks.
  EXPECT_FALSE(Trace_step_is_loopback(back, Trace_ith_iter(back, 1)));
  EXPECT_TRUE(Trace_step_is_loopback(back, Trace_ith_iter(back, 2)));
  EXPECT_FALSE(Trace_step_is_loopback(back, Trace_ith_iter(back, 3)));
  Trace_destroy(back);
  Trace_destroy(t);
}

TEST_F(TeldAsyncValidatorTest, AMarkerWithoutATruthValueStopsTheTool) {
  Trace_ptr t = Trace_create(st, "t", TRACE_TYPE_CNTEXAMPLE, av_lang, false);
  Trace_step_put_value(t, Trace_first_iter(t), n("x"), num(0));
  TraceIter s = Trace_append_step(t);
  Trace_step_put_value(t, s, n("x"), num(1));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(reports([&] { Trace_destroy(filter_trace(component, t, marker())); }));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: stutter val must be either TRUE or FALSE!");
  Trace_destroy(t);
}

}  // namespace
