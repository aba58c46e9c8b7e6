// A trace of a finite model carried into a translation's environment and
// back keeps its values and still replays in the source's "bdd" executor;
// a changed value does not, so the replay is a real check.
#include <string>
#include <vector>

#include "checker/core/cinit/cinitData.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/trace/TraceExec.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/translate/brelan_translate_utils.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/translate/brelan_trace_utils.h"

namespace {

// The McTest environment is the source of the translation; the destination and its record are
// members, so TearDown can still release them when a failed ASSERT leaves the test body early.
class TraceReplayTest : public McTest {
 protected:
  static constexpr MarvoPkgPair kHybridLayer{Brelan_init, Brelan_quit};
  void SetUp() override {
    // A null tool name is taken to mean that the core data is not set up yet; made_data remembers
    // this, so TearDown frees only what this fixture initialised.
    made_data = MarvoCore_get_tool_name() == nullptr;
    if (made_data) MarvoCore_init_data();
    McTest::SetUp();
    // The translation's environment starts the whole hybrid layer.
    brelan_env_utils_register_layer(env, &kHybridLayer);
  }
  void TearDown() override {
    // dst stays null if the test stops before creating it. It goes first because it was built from
    // env while the layer was registered there.
    if (dst != nullptr) brelan_env_utils_destroy(dst, record);
    brelan_env_utils_unregister_layer(env);
    McTest::TearDown();
    if (made_data) MarvoCore_free_data();
  }
  // A run of the model: i per transition, x counting the i's modulo 4, b
  // alternating.
  Trace_ptr run(const std::vector<bool>& inputs) {
    Trace_ptr t = Trace_create(st, "run", TRACE_TYPE_SIMULATION, symbols, false);
    TraceIter step = Trace_first_iter(t);
    // Appends only if the new trace has no step yet, so the initial state lands in the first step;
    // that step gets no value for i.
    if (TraceIter_is_end(step)) step = Trace_append_step(t);
    int x = 0;
    bool b = false;
    auto boolean = [&](bool v) { return v ? ExprMgr_true(exprs()) : ExprMgr_false(exprs()); };
    Trace_step_put_value(t, step, qualified("x"), num(x));
    Trace_step_put_value(t, step, qualified("b"), boolean(b));
    // Each input is stored in the step it leads to, beside the resulting state. Inputs true,
    // false, true, true, true give x = 0, 1, 1, 2, 3, 0 over six steps.
    for (bool i : inputs) {
      step = Trace_append_step(t);
      x = i ? (x + 1) % 4 : x;
      b = !b;
      Trace_step_put_value(t, step, qualified("i"), boolean(i));
      Trace_step_put_value(t, step, qualified("x"), num(x));
      Trace_step_put_value(t, step, qualified("b"), boolean(b));
    }
    return t;
  }
  ExprMgr_ptr exprs() { return static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER)); }
  node_ptr num(int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); }

  MarvoEnv_ptr dst = nullptr;
  cmp_struct_ptr record = nullptr;
  bool made_data = false;
};

TEST_F(TraceReplayTest, MappedThereAndBackReplaysInTheBddExecutor) {
  ASSERT_TRUE(
      load("MODULE main\nVAR x : 0..3; b : boolean;\nIVAR i : boolean;\n"
           "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x; init(b) := FALSE; next(b) := !b;\n"))
      << problems;
  TracePkg_register_bdd_trace_executors(traces(), fsm, enc);
  CompleteTraceExecutor_ptr bdd = TraceMgr_get_complete_trace_executor(traces(), "bdd");
  ASSERT_NE(bdd, nullptr);
  dst = brelan_env_utils_create(env, &record);
  BrelanTranslateMap_ptr map = BrelanTranslateMap_create();
  Set_t none = Set_MakeEmpty();
  brelan_translate_utils_copy_symbols(env, dst, map, none);
  Set_ReleaseSet(none);

  // The empty run is the initial state alone, and the five-input run takes x past 3 back to 0.
  for (const std::vector<bool>& inputs :
       {std::vector<bool>{}, {true}, {true, false, true, true, true}, {false, false, true}}) {
    Trace_ptr original = run(inputs);
    int steps = -1;
    // The original must replay first, so that a later failure points to the mapping.
    ASSERT_TRUE(CompleteTraceExecutor_execute(bdd, original, &steps));
    Trace_ptr there = brelan_trace_utils_map(env, dst, original, map, true);
    Trace_ptr back = brelan_trace_utils_map(dst, env, there, map, false);
    // The loop below stops at the shorter trace, so a lost step would show only here.
    EXPECT_EQ(Trace_get_length(back), Trace_get_length(original));
    TraceIter a = Trace_first_iter(original);
    TraceIter c = Trace_first_iter(back);
    for (; !TraceIter_is_end(a) && !TraceIter_is_end(c); a = TraceIter_get_next(a), c = TraceIter_get_next(c)) {
      for (const char* v : {"x", "b", "i"}) {
        EXPECT_EQ(Trace_step_get_value(back, c, qualified(v)), Trace_step_get_value(original, a, qualified(v))) << v;
      }
    }
    // Reset so that the count left by the original's replay cannot satisfy the check; the count is
    // of transitions, 5 for a trace of six states.
    steps = -1;
    EXPECT_TRUE(CompleteTraceExecutor_execute(bdd, back, &steps));
    EXPECT_EQ(steps, static_cast<int>(inputs.size()));
    if (!inputs.empty()) {
      // x off by one at the last step is no run of the model.
      TraceIter last = Trace_last_iter(back);
      const int x = node_get_int(Trace_step_get_value(back, last, qualified("x")));
      // The modulo keeps the wrong value within 0..3, so it breaks the transition and not the
      // range. As next(x) is deterministic, any other value must be refused: after false, false,
      // true, x becomes 2 instead of 1.
      Trace_step_put_value(back, last, qualified("x"), num((x + 1) % 4));
      EXPECT_FALSE(CompleteTraceExecutor_execute(bdd, back, &steps));
    }
    Trace_destroy(back);
    Trace_destroy(there);
    Trace_destroy(original);
  }
  BrelanTranslateMap_destroy(map);
}

}  // namespace
