// Traces across the untiming: a lasso of the untimed model becomes an
// infinite trace with diverging clocks and `time`, then a timed trace of
// the source model; the timed trace is discretised again and replayed by
// "timed" with the verdict and step count of "smt" on the infinite trace;
// changed values in the prefix or the loop are refused.
#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "extension/core/time/simulate/TimedTraceSimulate.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "extension/core/time/trace/TimedTraceExecutor.h"
#include "extension/core/time/untime/ClockAnalyses.h"
#include "extension/core/time/untime/TranslateUntime.h"
#include "untime_fixture.h"

namespace {

// A prefix of one discrete step (i raises l), then a loop of three time
// elapses of 1, 2 and 3 back to the step after it.
const char* kModel =
    "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; l : 0..1;\nIVAR i : boolean;\n"
    "INIT l = 0 & x = 0\nTRANS next(l) = (i ? 1 : l) & next(x) = x\n";

class UntimeTraceTest : public TimedModelTest {
 protected:
  void TearDown() override {
    for (Trace_ptr t : traces) Trace_destroy(t);
    traces.clear();
    if (translation != nullptr) TranslateUntime_destroy(translation);
    translation = nullptr;
    TimeTest::TearDown();
  }
  void untime(const std::string& model) {
    int status = -1;
    ASSERT_TRUE(guarded([&] { status = flatten(model); }) && status == 0) << err_text();
    translation = TranslateUntime_create(env, flat());
    ASSERT_EQ(report_of([&] { TranslateBase_get_dst_model(TRANSLATE_BASE(translation)); }), "");
  }
  MarvoEnv_ptr disc() { return translate_untime_get_disc_env(translation); }
  node_ptr dname(const char* t) { return translate_untime_name(disc(), t); }
  node_ptr dnum(int n) { return ExprMgr_number(MarvoEnv_get_expr_mgr(disc()), n); }
  node_ptr sname(const char* t) { return translate_untime_name(env, t); }
  node_ptr snum(int n) { return ExprMgr_number(MarvoEnv_get_expr_mgr(env), n); }
  node_ptr dbool(bool b) {
    return b ? ExprMgr_true(MarvoEnv_get_expr_mgr(disc())) : ExprMgr_false(MarvoEnv_get_expr_mgr(disc()));
  }
  Trace_ptr keep(Trace_ptr t) {
    if (t != nullptr) traces.push_back(t);
    return t;
  }
  std::string text_in(MarvoEnv_ptr e, node_ptr n) {
    if (n == Nil) return "<none>";
    char* s = sprint_node(MarvoEnv_get_wff_printer(e), n);
    std::string r = s != nullptr ? s : "";
    MMfree(s);
    return r;
  }
  // A time value of a timed trace, `time` written out (the printer of
  // this environment has no timed kinds).
  std::string time_text(node_ptr n) {
    if (n != Nil && node_get_type(n) == TIME) return "time";
    if (n != Nil && node_get_type(n) == PLUS) return time_text(car(n)) + " + " + time_text(cdr(n));
    return text_in(env, n);
  }
  // One step of the untimed counterexample: (time, x, l, i, delta).
  struct Step {
    int time, x, l;
    bool i;
    int delta;
  };
  // A plain trace of the untimed model; loop is the step index the last
  // one goes back to (-1: none).
  Trace_ptr counterexample(const std::vector<Step>& steps, int loop) {
    SymbTable_ptr dst = MarvoEnv_get_symb_table(disc());
    NodeList_ptr symbols = NodeList_create();
    for (const char* s : {"time", "__iota", "x", "l", "i", "__delta"}) NodeList_append(symbols, dname(s));
    Trace_ptr t = keep(Trace_create(dst, "cex", TRACE_TYPE_CNTEXAMPLE, symbols, false));
    NodeList_destroy(symbols);
    TraceIter target = TRACE_END_ITER;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      TraceIter s = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, s, dname("time"), dnum(steps[k].time));
      Trace_step_put_value(t, s, dname("__iota"), dbool(true));
      Trace_step_put_value(t, s, dname("x"), dnum(steps[k].x));
      Trace_step_put_value(t, s, dname("l"), dnum(steps[k].l));
      if (k > 0) {
        Trace_step_put_value(t, s, dname("i"), dbool(steps[k].i));
        if (static_cast<int>(k) != skip_delta_at) Trace_step_put_value(t, s, dname("__delta"), dnum(steps[k].delta));
      }
      if (static_cast<int>(k) == loop) target = s;
    }
    Trace_freeze(t);
    if (target != TRACE_END_ITER) Trace_step_force_loopback(t, target);
    return t;
  }
  Trace_ptr lasso() {
    return counterexample(
        {{0, 0, 0, false, 0}, {0, 0, 1, true, 0}, {1, 1, 1, false, 1}, {3, 3, 1, false, 2}, {6, 6, 1, false, 3}}, 2);
  }
  // The verdict of a complete executor, its step count in *steps.
  bool replay(CompleteTraceExecutor_ptr exec, Trace_ptr t, int* steps) {
    bool ok = false;
    *steps = -1;
    EXPECT_EQ(report_of([&] { ok = CompleteTraceExecutor_execute(exec, t, steps); }), "");
    last_out = out_text() + err_text();
    return ok;
  }
  CompleteTraceExecutor_ptr smt() {
    return TraceMgr_get_complete_trace_executor(MarvoEnv_get_trace_mgr(disc()), "smt");
  }
  TranslateUntime_ptr translation = nullptr;
  std::vector<Trace_ptr> traces;
  std::string last_out;
  int skip_delta_at = -1;  // a step counterexample leaves without elapse (-1: none)
};

TEST_F(UntimeTraceTest, TheLoopLetsClocksAndTimeGrowByTheElapse) {
  untime(kModel);
  NodeList_ptr diverging = NodeList_create();
  NodeList_append(diverging, dname("x"));
  Trace_ptr inf = keep(tavox_translate_untime_build_infinite_trace(translation, lasso(), diverging));
  NodeList_destroy(diverging);
  EXPECT_TRUE(NodeList_belongs_to(InfiniteTrace_get_diverging_symbs(inf), dname("time")));
  const char* grown[] = {"x + 1", "x + 2", "x + 3"};
  const char* times[] = {"time + 1", "time + 2", "time + 3"};
  for (int k = 2; k < 5; ++k) {
    TraceIter s = Trace_ith_iter(inf, k + 1);
    EXPECT_EQ(text_in(disc(), Trace_step_get_value(inf, s, dname("x"))), grown[k - 2]);
    EXPECT_EQ(text_in(disc(), Trace_step_get_value(inf, s, dname("time"))), times[k - 2]);
  }
  EXPECT_TRUE(Trace_step_is_loopback(inf, Trace_ith_iter(inf, 3)));
  EXPECT_EQ(text_in(disc(), Trace_step_get_value(inf, Trace_ith_iter(inf, 2), dname("x"))), "0")
      << "the prefix is copied";

  Trace_ptr timed = keep(TranslateBase_trans_trace(TRANSLATE_BASE(translation), inf));
  ASSERT_NE(timed, nullptr);
  const char* timed_times[] = {"0", "0", "1 + time", "2 + time", "3 + time"};
  const char* deltas[] = {"0", "1", "2", "3", "1"};
  int k = 0;
  for (TraceIter s = Trace_first_iter(timed); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(time_text(TimedTrace_get_time(timed, s)), timed_times[k]);
    EXPECT_EQ(text_in(env, TimedTrace_get_delta(timed, s)), deltas[k]);
    EXPECT_EQ(text_in(env, TimedTrace_get_iota(timed, s)), "TRUE");
    // Only the discrete step shows its input.
    EXPECT_EQ(Trace_step_get_value(timed, s, sname("i")) != Nil, k == 1);
  }
  EXPECT_EQ(k, 5);
  EXPECT_FALSE(Trace_symbol_in_language(timed, sname("__delta")));
  EXPECT_TRUE(Trace_step_is_loopback(timed, Trace_ith_iter(timed, 3)));
  EXPECT_TRUE(NodeList_belongs_to(InfiniteTrace_get_diverging_symbs(timed), sname("x")));
}

TEST_F(UntimeTraceTest, ATraceWithoutLoopGetsNoDivergingTime) {
  untime(kModel);
  NodeList_ptr diverging = NodeList_create();
  Trace_ptr inf = keep(tavox_translate_untime_build_infinite_trace(
      translation, counterexample({{0, 0, 0, false, 0}, {0, 0, 1, true, 0}, {2, 2, 1, false, 2}}, -1), diverging));
  NodeList_destroy(diverging);
  EXPECT_EQ(NodeList_get_length(InfiniteTrace_get_diverging_symbs(inf)), 0);
  EXPECT_EQ(text_in(disc(), Trace_step_get_value(inf, Trace_ith_iter(inf, 3), dname("time"))), "2");
  Trace_ptr timed = keep(TranslateBase_trans_trace(TRANSLATE_BASE(translation), inf));
  EXPECT_EQ(time_text(TimedTrace_get_time(timed, Trace_ith_iter(timed, 3))), "2");
  EXPECT_EQ(TimedTrace_get_delta(timed, Trace_ith_iter(timed, 3)), Nil) << "the last step leaves by nothing";
  int steps = -1;
  EXPECT_TRUE(replay(smt(), inf, &steps)) << last_out;
  TimedCompleteTraceExecutor_ptr timed_exec = TimedCompleteTraceExecutor_create(TRANSLATE_BASE(translation));
  int timed_steps = -1;
  EXPECT_TRUE(replay(COMPLETE_TRACE_EXECUTOR(timed_exec), timed, &timed_steps)) << last_out;
  EXPECT_EQ(timed_steps, steps);
  TimedCompleteTraceExecutor_destroy(timed_exec);
}

TEST_F(UntimeTraceTest, TheTimedTraceReplaysAsItsUntimedOneAndMutationsAreRefused) {
  untime(kModel);
  TimedTraceExecutor_register(TRANSLATE_BASE(translation));
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(mgr, "timed"), "Timed SMT complete trace execution");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(mgr, "timed_r"), "Timed SMT partial trace execution (restart)");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(mgr, "timed"),
               "Timed SMT partial trace execution (no restart)");
  CompleteTraceExecutor_ptr timed_exec = TraceMgr_get_complete_trace_executor(mgr, "timed");

  NodeList_ptr diverging = NodeList_create();
  NodeList_append(diverging, dname("x"));
  Trace_ptr inf = keep(tavox_translate_untime_build_infinite_trace(translation, lasso(), diverging));
  NodeList_destroy(diverging);
  int steps = -1;
  ASSERT_TRUE(replay(smt(), inf, &steps)) << last_out;
  Trace_ptr timed = keep(TranslateBase_trans_trace(TRANSLATE_BASE(translation), inf));
  int timed_steps = -1;
  EXPECT_TRUE(replay(timed_exec, timed, &timed_steps)) << last_out;
  EXPECT_EQ(timed_steps, steps);
  EXPECT_NE(last_out.find("-- Trace execution completed succesfully("), std::string::npos) << last_out;
  // The discretised trace carries the untiming's names and agrees with the
  // infinite trace it came from.
  Trace_ptr back = keep(TranslateUntime_discretize_trace(translation, timed, nullptr));
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    for (const char* s : {"x", "l", "__iota"}) {
      EXPECT_EQ(text_in(disc(), Trace_step_get_value(back, Trace_ith_iter(back, k), dname(s))),
                text_in(disc(), Trace_step_get_value(inf, Trace_ith_iter(inf, k), dname(s))))
          << s;
    }
  }

  // `time` keeps the order of the timed trace's operands.
  EXPECT_EQ(text_in(disc(), Trace_step_get_value(back, Trace_ith_iter(back, 4), dname("time"))), "2 + time");
  // One value changed in the prefix, one in the loop, one elapse: each is
  // refused.
  struct Mutation {
    int step;
    node_ptr symbol;  // null: the step's delta
    node_ptr value;
  };
  const Mutation mutations[] = {
      {2, sname("l"), snum(0)},
      {4, sname("x"), NodeMgr_find_node(MarvoEnv_get_node_mgr(env), PLUS, sname("x"), snum(5))},
      {3, Nil, snum(5)},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.step);
    Trace_ptr copy = keep(TimedTrace_copy(timed, TRACE_END_ITER, true));
    TraceIter s = Trace_ith_iter(copy, m.step);
    if (m.symbol == Nil) {
      TimedTrace_set_delta(copy, s, m.value);
    } else {
      Trace_step_put_value(copy, s, m.symbol, m.value);
    }
    int n = -1;
    EXPECT_FALSE(replay(timed_exec, copy, &n)) << last_out;
    EXPECT_NE(last_out.find("-- Trace execution failed!"), std::string::npos) << last_out;
  }
}

TEST_F(UntimeTraceTest, APartialTimedTraceIsCompletedAsATimedTrace) {
  untime(kModel);
  NodeList_ptr diverging = NodeList_create();
  NodeList_append(diverging, dname("x"));
  Trace_ptr inf = keep(tavox_translate_untime_build_infinite_trace(translation, lasso(), diverging));
  NodeList_destroy(diverging);
  Trace_ptr timed = keep(TranslateBase_trans_trace(TRANSLATE_BASE(translation), inf));
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    TimedPartialTraceExecutor_ptr exec = TimedPartialTraceExecutor_create(TRANSLATE_BASE(translation), restart);
    Trace_ptr done = nullptr;
    int steps = -1;
    EXPECT_EQ(report_of([&] {
                done =
                    PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(exec), timed, Trace_get_symbols(timed), &steps);
              }),
              "");
    const std::string text = out_text() + err_text();
    ASSERT_NE(keep(done), nullptr) << text;
    EXPECT_NE(text.find("-- Trace was succesfully completed.\n"), std::string::npos) << text;
    EXPECT_EQ(Trace_get_length(done), Trace_get_length(timed));
    // The completion keeps the loop's elapse over `time` (in either order).
    const std::string t4 = time_text(TimedTrace_get_time(done, Trace_ith_iter(done, 4)));
    EXPECT_TRUE(t4 == "2 + time" || t4 == "time + 2") << t4;
    // And replays as a complete timed trace.
    TimedCompleteTraceExecutor_ptr complete = TimedCompleteTraceExecutor_create(TRANSLATE_BASE(translation));
    int n = -1;
    EXPECT_TRUE(replay(COMPLETE_TRACE_EXECUTOR(complete), done, &n)) << last_out;
    EXPECT_EQ(n, 5) << "the steps of the lasso and its closing transition";
    TimedCompleteTraceExecutor_destroy(complete);
    TimedPartialTraceExecutor_destroy(exec);
  }
}

}  // namespace

namespace {

TEST_F(UntimeTraceTest, ADivergingVariableThatCannotBeExpressedIsReported) {
  untime(kModel);
  // A loop step without an elapse cannot let x grow.
  skip_delta_at = 3;
  Trace_ptr plain = lasso();
  NodeList_ptr diverging = NodeList_create();
  NodeList_append(diverging, dname("x"));
  Trace_ptr inf = nullptr;
  const std::string report =
      report_of([&] { inf = tavox_translate_untime_build_infinite_trace(translation, plain, diverging); });
  NodeList_destroy(diverging);
  EXPECT_EQ(inf, nullptr);
  EXPECT_NE(report.find("The diverging variable x cannot grow"), std::string::npos) << report;

  // A diverging symbol of the untimed model only has no place in the timed
  // trace.
  SymbTable_ptr dst = MarvoEnv_get_symb_table(disc());
  SymbLayer_ptr extra = SymbTable_create_layer(dst, "extra", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(extra, dname("m"), SymbTablePkg_integer_type(disc()));
  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, dname("m"));
  NodeList_ptr div = NodeList_create();
  NodeList_append(div, dname("m"));
  Trace_ptr only = keep(InfiniteTrace_create(dst, "t", TRACE_TYPE_CNTEXAMPLE, symbols, div, true, false));
  NodeList_destroy(symbols);
  NodeList_destroy(div);
  Trace_ptr timed = nullptr;
  const std::string second = report_of([&] { timed = TranslateBase_trans_trace(TRANSLATE_BASE(translation), only); });
  EXPECT_EQ(timed, nullptr);
  EXPECT_NE(second.find("The diverging variable m is not a symbol of the timed model"), std::string::npos) << second;
  Trace_destroy(only);
  traces.pop_back();
  SymbTable_remove_layer(dst, extra);
}

}  // namespace

namespace {

// The conditions of a variable of the diverging map ("<gone>" when it
// left the map), each printed and in order.
class DivergingMapTest : public UntimeTraceTest {
 protected:
  std::string conditions(const char* var) {
    hash_ptr map = translate_untime_get_diverging(translation);
    node_ptr list = static_cast<node_ptr>(find_assoc(map, dname(var)));
    if (list == Nil) return "<gone>";
    NodeList_ptr l = reinterpret_cast<NodeList_ptr>(list);
    std::string r;
    ListIter it;
    NODE_LIST_FOREACH(l, it) {
      r += (r.empty() ? "" : "; ") + text_in(disc(), static_cast<node_ptr>(NodeList_get_elem_at(l, it)));
    }
    return r;
  }
};

TEST_F(DivergingMapTest, ClocksKeepTheElapseAndGetTheBoundsTheyPass) {
  untime(
      "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; y : clock; z : clock; w : clock; l : 0..1;\n"
      "INIT l = 0 & x = 0 & y = 0 & z = 0 & w = 0\n"
      "TRANS next(l) = 1 - l & next(x) = x & (x < 10 -> next(y) = y) & (10 < y -> next(z) = z)\n"
      "TRANS next(y) = (l = 1 ? 0 : y)\nTRANS next(w) = w - 1\n");
  EXPECT_EQ(conditions("x"), "__delta >= 0; x >= 10") << "x < 10";
  const std::string y = conditions("y");
  EXPECT_NE(y.find("__delta >= 0"), std::string::npos) << y;
  EXPECT_NE(y.find("y > 10"), std::string::npos) << "10 < y: " << y;
  EXPECT_NE(y.find("y > 0"), std::string::npos) << "a reset to 0 in a case: " << y;
  EXPECT_NE(conditions("time").find("__delta >= 0"), std::string::npos) << conditions("time");
  EXPECT_EQ(conditions("w"), "<gone>") << "a clock that decreases does not diverge";
  EXPECT_TRUE(translate_untime_left_out_clock(translation)) << "w left the analysis";
}

// A lasso's loop meets the fairness conditions and the invariant
// assignments as well as the invariants: a clock compared there gets the
// bound it must pass before a loop may let it grow (a justice condition
// x <= 3 met once in a loop where x grows is met in no later round), and
// one read there otherwise leaves the loops.
TEST_F(DivergingMapTest, FairnessAndInvariantAssignmentsBoundTheClocksTheyCompare) {
  untime(
      "@TIME_DOMAIN continuous\nMODULE main\nVAR x : clock; y : clock; z : clock; w : clock; b : boolean;\n"
      "INIT x = 0 & y = 0 & z = 0 & w = 0\nTRANS next(x) = x & next(y) = y & next(z) = z & next(w) = w\n"
      "ASSIGN b := z < 2;\nJUSTICE x <= 3\nCOMPASSION (y >= 1, b)\n");
  EXPECT_EQ(conditions("x"), "__delta >= 0; x > 3");
  EXPECT_EQ(conditions("y"), "__delta >= 0; y >= 1");
  EXPECT_EQ(conditions("z"), "__delta >= 0; z >= 2");
  EXPECT_EQ(conditions("w"), "__delta >= 0") << "a clock no constraint compares";
}

// A next value of a case branch is a shift of the clock only when the clock
// is one of its operands: a decrement is a negative increment, and a value
// the clock is subtracted from or that reads it otherwise replaces it.
TEST_F(DivergingMapTest, ACaseBranchShiftsAClockByItsSignedIncrement) {
  untime(
      "@TIME_DOMAIN discrete\nMODULE main\nVAR a : clock; b : clock; c : clock; d : clock; e : clock; l : 0..1;\n"
      "FROZENVAR k : integer;\nINIT l = 0 & a = 0 & b = 0 & c = 0 & d = 0 & e = 0\nTRANS next(l) = 1 - l\n"
      "TRANS next(a) = case l = 1 : a - 1; TRUE : a; esac & next(b) = case l = 1 : b + 1; TRUE : b; esac\n"
      "TRANS next(c) = case l = 1 : 1 + c; TRUE : c; esac & next(d) = case l = 1 : 2 - d; TRUE : d; esac\n"
      "TRANS next(e) = case l = 1 : e - k; TRUE : e; esac\n");
  EXPECT_EQ(conditions("a"), "<gone>") << "a - 1 decreases a";
  EXPECT_EQ(conditions("b"), "__delta >= 0");
  EXPECT_EQ(conditions("c"), "__delta >= 0");
  EXPECT_EQ(conditions("d"), "<gone>") << "2 - d is no shift of d";
  EXPECT_EQ(conditions("e"), "__delta >= 0; -k >= 0") << "e - k grows e only where k <= 0";
  EXPECT_TRUE(translate_untime_left_out_clock(translation));
}

// Which clocks the model's walk records as moved by a discrete transition:
// an elapse, a reset and a step by 0 are no move.
TEST_F(DivergingMapTest, TheModelsWalkRecordsTheMovedClocks) {
  untime(
      "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; y : clock; z : clock; w : clock;\n"
      "INIT x = 0 & y = 0 & z = 0 & w = 0\nTRANS next(x) = x & next(y) = 0 & next(z) = z + 1 & next(w) = w + 0\n");
  std::string moved;
  NodeList_ptr list = translate_untime_get_moved_clocks(translation);
  ASSERT_NE(list, nullptr);
  ListIter it;
  NODE_LIST_FOREACH(list, it) {
    moved += (moved.empty() ? "" : " ") + text_in(disc(), static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
  }
  EXPECT_EQ(moved, "z");
  EXPECT_FALSE(translate_untime_left_out_clock(translation)) << "every clock stays in the analysis";
}

// A guard that compares two clocks takes them out of the model's analysis,
// which the translation records.
TEST_F(DivergingMapTest, AGuardOfTwoClocksIsLeftOut) {
  untime(
      "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; y : clock;\nINIT x = 0 & y = 0\n"
      "TRANS x <= y & next(x) = x & next(y) = y\n");
  EXPECT_EQ(conditions("x"), "<gone>");
  EXPECT_TRUE(translate_untime_left_out_clock(translation));
}

// Which comparisons read two clocks through a linear form of them, with
// which coefficients, and in which order: the clock whose coefficient in
// the left side less the right one is positive comes first.
TEST_F(DivergingMapTest, TwoClocksAreComparedThroughALinearForm) {
  untime(
      "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; y : clock; z : clock; n : 0..3;\n"
      "INIT x = 0 & y = 0 & z = 0\nTRANS next(x) = x & next(y) = y & next(z) = z\n");
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(disc());
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(disc());
  SymbTable_ptr st = MarvoEnv_get_symb_table(disc());
  auto mk = [&](int kind, node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, kind, a, b); };
  node_ptr x = dname("x"), y = dname("y"), z = dname("z"), n = dname("n");
  node_ptr one = ExprMgr_number(em, 1), two = ExprMgr_number(em, 2);
  const std::vector<node_ptr> clocks = {x, y, z};
  auto member = [&](node_ptr v) { return std::find(clocks.begin(), clocks.end(), v) != clocks.end(); };
  struct Case {
    node_ptr comparison;
    const char* form;  // "a*first b*second", or "" for none
  };
  const std::vector<Case> cases = {
      {mk(LT, mk(MINUS, x, y), one), "1*x -1*y"},
      {mk(LE, x, y), "1*x -1*y"},
      {mk(GE, mk(MINUS, y, x), mk(UMINUS, one, Nil)), "1*y -1*x"},
      {mk(GT, mk(PLUS, x, n), y), "1*x -1*y"},
      {mk(EQUAL, mk(TIMES, two, x), mk(TIMES, two, y)), "2*x -2*y"},
      {mk(LT, mk(UMINUS, mk(MINUS, x, y), Nil), one), "1*y -1*x"},
      {mk(LT, mk(PLUS, x, y), one), "1*x 1*y"},
      {mk(LT, mk(MINUS, mk(TIMES, two, x), y), one), "2*x -1*y"},
      {mk(GT, one, mk(PLUS, x, y)), "-1*x -1*y"},
      {mk(LT, mk(MINUS, x, y), z), ""},
      {mk(LT, x, one), ""},
      {mk(LT, mk(MINUS, mk(PLUS, x, z), z), y), "1*x -1*y"},
      {mk(LT, mk(TIMES, x, y), one), ""},
      {mk(PLUS, x, y), ""},
  };
  for (const Case& c : cases) {
    TavoxTwoClockForm form{};
    const bool found = tavox_two_clock_form(st, c.comparison, member, &form);
    const std::string got = found ? std::to_string(form.a) + "*" + text_in(disc(), form.first) + " " +
                                        std::to_string(form.b) + "*" + text_in(disc(), form.second)
                                  : "";
    EXPECT_EQ(got, c.form) << text_in(disc(), c.comparison);
  }
}

}  // namespace

namespace {

// The simulator over the untimed model of kCounter: n counts the discrete
// steps up to 2.
const char* kCounter =
    "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; n : 0..2;\n"
    "INIT n = 0 & x = 0\nTRANS next(n) = n + 1 & next(x) = x\n";

class TimedSimulateTest : public UntimeTraceTest {
 protected:
  void start() {
    untime(kCounter);
    sim = TranslateUntime_get_trace_simulator(translation);
    ASSERT_EQ(sim, TranslateUntime_get_trace_simulator(translation)) << "one simulator per translation";
    ASSERT_EQ(report_of([&] { TimedTraceSimulate_init_trace_from_constr(sim, Nil, 0, false); }), "");
    ASSERT_NE(TimedTraceSimulate_get_timed_trace(sim), nullptr);
    keep(TimedTraceSimulate_get_timed_trace(sim));
  }
  // The message of one simulation (lengths count transitions); the
  // constraint, of the timed model, is untimed as the simulator takes it.
  std::string simulate(node_ptr constraint, int steps, bool look_ahead) {
    err_text();
    node_ptr untimed =
        constraint == Nil ? Nil : TranslateUntime_trans_expression(translation, constraint, nullptr, nullptr);
    if (constraint != Nil && untimed == Nil) return "refused";
    std::string report =
        report_of([&] { TimedTraceSimulate_simulate(sim, untimed, false, steps, look_ahead, 0, false); });
    traces.back() = TimedTraceSimulate_get_timed_trace(sim);
    return report.empty() ? err_text() : "report: " + report;
  }
  int length() { return Trace_get_length(TimedTraceSimulate_get_timed_trace(sim)); }
  bool replays() {
    TimedCompleteTraceExecutor_ptr exec = TimedCompleteTraceExecutor_create(TRANSLATE_BASE(translation));
    int n = -1;
    const bool ok = replay(COMPLETE_TRACE_EXECUTOR(exec), TimedTraceSimulate_get_timed_trace(sim), &n);
    TimedCompleteTraceExecutor_destroy(exec);
    return ok;
  }
  TimedTraceSimulate_ptr sim = nullptr;  // the translation's
};

TEST_F(TimedSimulateTest, SimulationRunsReplayAsCompleteTimedTraces) {
  start();
  EXPECT_EQ(length(), 0);
  EXPECT_EQ(time_text(TimedTrace_get_time(TimedTraceSimulate_get_timed_trace(sim),
                                          Trace_first_iter(TimedTraceSimulate_get_timed_trace(sim)))),
            "0");
  EXPECT_EQ(simulate(Nil, 0, false), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(length(), 0);
  EXPECT_EQ(simulate(Nil, 2, false), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(length(), 2);
  EXPECT_TRUE(replays()) << last_out;
  EXPECT_EQ(simulate(Nil, 3, true), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(length(), 5);
  EXPECT_TRUE(replays()) << last_out;
}

TEST_F(TimedSimulateTest, DefinesThatReadTimeGetTheirValuesInEveryStep) {
  untime(
      "@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; n : 0..2;\n"
      "DEFINE now := time; late := now > 0; gap := time - x; moved := next(time) != time;\n"
      "INIT n = 0 & x = 0\nTRANS next(n) = n\n");
  sim = TranslateUntime_get_trace_simulator(translation);
  ASSERT_EQ(report_of([&] { TimedTraceSimulate_init_trace_from_constr(sim, Nil, 0, false); }), "");
  ASSERT_NE(TimedTraceSimulate_get_timed_trace(sim), nullptr);
  keep(TimedTraceSimulate_get_timed_trace(sim));
  EXPECT_EQ(simulate(Nil, 3, true), "Simulation is SAT (can be extended)\n");
  Trace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  int steps = 0;
  for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++steps) {
    node_ptr time = TimedTrace_get_time(t, s);
    ASSERT_NE(time, Nil);
    const int now = node_get_int(time);
    EXPECT_EQ(Trace_step_get_value(t, s, sname("now")), time) << "step " << steps;
    node_ptr late = Trace_step_get_value(t, s, sname("late"));
    EXPECT_EQ(late, now > 0 ? ExprMgr_true(em) : ExprMgr_false(em)) << "step " << steps;
    node_ptr x = Trace_step_get_value(t, s, sname("x"));
    node_ptr gap = Trace_step_get_value(t, s, sname("gap"));
    ASSERT_NE(x, Nil);
    ASSERT_NE(gap, Nil) << "step " << steps;
    EXPECT_EQ(node_get_int(gap), now - node_get_int(x)) << "step " << steps;
    // A define over the transition lands in the step it enters.
    if (s != Trace_first_iter(t)) {
      node_ptr moved = Trace_step_get_value(t, s, sname("moved"));
      ASSERT_NE(moved, Nil) << "step " << steps;
    }
  }
  EXPECT_EQ(steps, 4);
  // The untimed model reads `time` in its defines as its time variable: the
  // trace replays.
  EXPECT_TRUE(replays()) << last_out;
}

TEST_F(TimedSimulateTest, ADeadlockIsReportedAtItsStep) {
  start();
  // Only discrete steps: n reaches 2 after two of them.
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr discrete = NodeMgr_find_node(nodes, NOTEQUAL, NodeMgr_find_node(nodes, NEXT, sname("n"), Nil), sname("n"));
  EXPECT_EQ(simulate(discrete, 5, true), "Simulation is UNSAT (deadlock found at step 3)\n");
  EXPECT_EQ(length(), 2) << "the two steps that had a model";
  EXPECT_TRUE(replays()) << last_out;
  // One step asked for and none possible is a deadlock, not an extension.
  EXPECT_EQ(simulate(discrete, 1, false), "Simulation is UNSAT (deadlock found at step 1)\n");
  EXPECT_EQ(simulate(discrete, 4, false), "Simulation is UNSAT (deadlock found at step 1)\n");
  EXPECT_EQ(length(), 2);
  EXPECT_EQ(simulate(discrete, 1, true), "Simulation is UNSAT (deadlock found at step 1)\n");
  EXPECT_EQ(length(), 2);
}

}  // namespace

namespace {

// The interactive simulation reads its answers from the environment's
// input: a file of the given text for the span of one call.
class InteractiveSimulateTest : public TimedSimulateTest {
 protected:
  template <typename Body>
  std::string answering(const std::string& answers, Body&& body) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    std::FILE* in = std::tmpfile();
    std::fputs(answers.c_str(), in);
    std::rewind(in);
    std::FILE* held = StreamMgr_get_input_stream(streams);
    StreamMgr_set_input_stream(streams, in);
    out_text();
    const std::string report = report_of(body);
    StreamMgr_set_input_stream(streams, held);
    std::fclose(in);
    EXPECT_EQ(report, "");
    return out_text();
  }
  node_ptr last_time() {
    Trace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
    return TimedTrace_get_time(t, Trace_last_iter(t));
  }
};

TEST_F(InteractiveSimulateTest, TheUserChoosesTheTransitionAndTheState) {
  start();
  // Wrong answers ask again; 1 is a time elapse: time moves on.
  const node_ptr before = last_time();
  std::string shown =
      answering("2\nx\n\n1\n0\n", [&] { TimedTraceSimulate_simulate(sim, Nil, false, 1, false, 2, false); });
  traces.back() = TimedTraceSimulate_get_timed_trace(sim);
  size_t asked = 0;
  for (size_t at = shown.find("Choose either 0 (discrete) or 1 (time elapse): "); at != std::string::npos;
       at = shown.find("Choose either 0 (discrete) or 1 (time elapse): ", at + 1)) {
    ++asked;
  }
  EXPECT_EQ(asked, 3u) << shown;
  EXPECT_NE(shown.find("Chosen transition type is: time elapse\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("AVAILABLE STATES"), std::string::npos) << shown;
  EXPECT_EQ(length(), 1);
  EXPECT_NE(last_time(), before) << "a time elapse moves time";
  EXPECT_TRUE(replays()) << last_out;
  // At the end of the input: a discrete transition to the first state,
  // asked once each.
  shown = answering("", [&] { TimedTraceSimulate_simulate(sim, Nil, false, 1, false, 2, false); });
  traces.back() = TimedTraceSimulate_get_timed_trace(sim);
  EXPECT_NE(shown.find("Chosen transition type is: discrete\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Chosen state is: 0\n"), std::string::npos) << shown;
  EXPECT_EQ(length(), 2);
  EXPECT_TRUE(replays()) << last_out;
}

TEST_F(InteractiveSimulateTest, AnInteractiveStartOffersTheInitialStates) {
  untime("@TIME_DOMAIN discrete\nMODULE main\nVAR x : clock; n : 0..2;\nDEFINE d := n + 1;\nINIT x = 0\n");
  sim = TranslateUntime_get_trace_simulator(translation);
  OptsHandler_set_int_option_value(opts, "shown_states", 3);
  const std::string shown = answering("1\n", [&] { TimedTraceSimulate_init_trace_from_constr(sim, Nil, 2, false); });
  ASSERT_NE(TimedTraceSimulate_get_timed_trace(sim), nullptr);
  keep(TimedTraceSimulate_get_timed_trace(sim));
  EXPECT_NE(shown.find("Choose a state from the above (0-2): "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Chosen state is: 1\n"), std::string::npos) << shown;
  // The define has its value in the step.
  Trace_ptr t = TimedTraceSimulate_get_timed_trace(sim);
  node_ptr n = Trace_step_get_value(t, Trace_first_iter(t), sname("n"));
  node_ptr d = Trace_step_get_value(t, Trace_first_iter(t), sname("d"));
  ASSERT_NE(n, Nil);
  ASSERT_NE(d, Nil);
  EXPECT_EQ(node_get_int(d), node_get_int(n) + 1);
}

}  // namespace
