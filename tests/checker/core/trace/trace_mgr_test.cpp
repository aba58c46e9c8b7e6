// The trace manager: numbering of traces, plugins, executors, layers and
// the evaluator; evaluating and checking the defines of trace steps.
#include "checker/core/trace/trace_fixture.h"
#include "checker/core/utils/object_private.h"
#include "checker/core/utils/ustring.h"

namespace {

// An object standing for a plugin or an executor: counts its destruction.
struct CountedObject {
  // The base object comes first, so a pointer to the struct and a pointer to its base hold the
  // same address. The casts in counted and counted_finalize depend on that.
  Object_TAG parent;
  // Borrowed from the test that made the object. The counter must still exist when the object is
  // destroyed, so a test with a local counter has to destroy the holder of the object before it
  // returns.
  int* destroyed;
};

// Installed as the object's finalizer by counted. It adds one to the test's counter first, because
// the struct that holds the pointer is released right after; MMfree pairs with the MMalloc in
// counted.
void counted_finalize(Object_ptr object, void*) {
  auto self = reinterpret_cast<CountedObject*>(object);
  ++*self->destroyed;
  MMfree(self);
}

// Makes an object that owns nothing but its own memory. MMalloc runs no constructor, so both
// members must be filled by hand, and the finalizer is stored after object_init so that nothing
// object_init writes can replace it.
Object_ptr counted(int* destroyed) {
  auto self = static_cast<CountedObject*>(MMalloc(sizeof(CountedObject)));
  object_init(OBJECT(self));
  OBJECT(self)->finalize = counted_finalize;
  self->destroyed = destroyed;
  return OBJECT(self);
}

class TraceMgrTest : public TraceEnvTest {
 protected:
  // Takes over the array of ids: the texts are copied into C++ strings, then the array itself is
  // freed, so the caller must not use it again.
  std::vector<std::string> names(array_t* ids) {
    std::vector<std::string> out;
    for (int i = 0; i < array_n(ids); ++i) out.push_back(UStringMgr_get_string_text(array_fetch(string_ptr, ids, i)));
    array_free(ids);
    return out;
  }
};

// Registration returns a 0-based index while the trace's own id is one higher: index 0 has id 1,
// index 1 has id 2. The test does not destroy the traces, as they belong to the manager once
// registered.
TEST_F(TraceMgrTest, TracesAreNumberedFromOneAndOwnedByTheManager) {
  Trace_ptr a = make(), b = make();
  EXPECT_EQ(TraceMgr_register_trace(mgr, a), 0);
  EXPECT_EQ(Trace_get_id(a), 1);
  EXPECT_EQ(TraceMgr_register_trace(mgr, b), 1);
  EXPECT_EQ(Trace_get_id(b), 2);
  EXPECT_EQ(TraceMgr_get_size(mgr), 2);
  EXPECT_EQ(TraceMgr_get_trace_at_index(mgr, 1), b);
  // Registering a trace does not make it the current one, so the number is still -1 with two
  // traces held.
  EXPECT_EQ(TraceMgr_get_current_trace_number(mgr), -1);
  EXPECT_EQ(TraceMgr_get_default_plugin(mgr), 0);
}

TEST_F(TraceMgrTest, DefaultExecutorIsTheFirstByName) {
  int destroyed = 0;
  EXPECT_EQ(TraceMgr_get_default_complete_trace_executor(mgr), nullptr);
  // The names are registered out of alphabetical order on purpose: "sat" comes first in time and
  // "bdd" first by name, so the default below tells the two orders apart.
  for (const char* name : {"sat", "sat_r", "bdd"}) {
    TraceMgr_register_complete_trace_executor(mgr, name, name, COMPLETE_TRACE_EXECUTOR(counted(&destroyed)));
  }
  EXPECT_EQ(TraceMgr_get_default_complete_trace_executor(mgr), TraceMgr_get_complete_trace_executor(mgr, "bdd"));
  EXPECT_EQ(names(TraceMgr_get_complete_trace_executor_ids(mgr)), (std::vector<std::string>{"bdd", "sat", "sat_r"}));
  CompleteTraceExecutor_ptr again = COMPLETE_TRACE_EXECUTOR(counted(&destroyed));
  TraceMgr_register_complete_trace_executor(mgr, "sat", "new SAT", again);
  // Registering under a name already in use destroys the executor that was there, here the first
  // "sat", while the other two stay alive.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(TraceMgr_get_complete_trace_executor(mgr, "sat"), again);
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(mgr, "sat"), "new SAT");
  EXPECT_EQ(TraceMgr_get_complete_trace_executor(mgr, "none"), nullptr);
  EXPECT_EQ(TraceMgr_get_default_partial_trace_executor(mgr), nullptr);
  TraceMgr_register_partial_trace_executor(mgr, "bdd", "BDD partial", PARTIAL_TRACE_EXECUTOR(counted(&destroyed)));
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(mgr, "bdd"), "BDD partial");
  // Whatever the manager holds goes with it.
  int plugins_destroyed = 0;
  // The built-in plugins are already registered, so the index is taken from the call and the
  // second plugin is expected right after it.
  const int first = TraceMgr_register_plugin(mgr, TRACE_PLUGIN(counted(&plugins_destroyed)));
  EXPECT_EQ(TraceMgr_register_plugin(mgr, TRACE_PLUGIN(counted(&plugins_destroyed))), first + 1);
  EXPECT_FALSE(TraceMgr_is_plugin_internal(mgr, first));
  // The environment must let go of the manager before it is destroyed, or it would keep a dangling
  // pointer. A new manager is then stored under the same key for whatever reads it after this
  // test.
  MarvoEnv_remove_value(env, ENV_TRACE_MGR);
  TraceMgr_destroy(mgr);
  mgr = TraceMgr_create(env);
  MarvoEnv_set_value(env, ENV_TRACE_MGR, mgr);
  // Five in all: the "sat" replaced earlier, then "sat_r", "bdd", the new "sat" and the partial
  // executor, destroyed with the manager. The partial "bdd" shares its name with a complete
  // executor without replacing it.
  EXPECT_EQ(destroyed, 5);
  EXPECT_EQ(plugins_destroyed, 2);
}

TEST_F(TraceMgrTest, LayerNamesReuseFreedSlots) {
  TraceMgr_register_layer(mgr, "model");
  // A second registration of the same name adds no entry: three calls leave two names, "model" in
  // slot 0 and "enc" in slot 1.
  TraceMgr_register_layer(mgr, "model");
  TraceMgr_register_layer(mgr, "enc");
  EXPECT_EQ(array_n(TraceMgr_get_registered_layers(mgr)), 2);
  TraceMgr_unregister_layer(mgr, "model");
  EXPECT_FALSE(TraceMgr_is_layer_registered(mgr, "model"));
  // Removing a layer leaves a null in its slot and does not shift the later names, so code that
  // walks this array has to expect null entries.
  EXPECT_EQ(array_fetch(char*, TraceMgr_get_registered_layers(mgr), 0), nullptr);
  TraceMgr_register_layer(mgr, "abs");
  EXPECT_STREQ(array_fetch(char*, TraceMgr_get_registered_layers(mgr), 0), "abs");
  EXPECT_EQ(array_n(TraceMgr_get_registered_layers(mgr)), 2);
  // "model" is no longer registered, and its old slot now holds "abs". Removing it again ends in a
  // fatal report, which the protected region catches.
  EXPECT_TRUE(reports([&] { TraceMgr_unregister_layer(mgr, "model"); }));
  EXPECT_NE(err_text().find("TraceMgr_unregister_layer: given layer had not been registered"), std::string::npos);
}

TEST_F(TraceMgrTest, EvaluatorIsReplacedAndDestroyed) {
  BaseEvaluator_ptr first = TraceMgr_get_evaluator(mgr);
  ASSERT_NE(first, nullptr);
  BaseEvaluator_ptr second = BaseEvaluator_create();
  TraceMgr_register_evaluator(mgr, second);  // first is destroyed (ASan sees a double free otherwise)
  EXPECT_EQ(TraceMgr_get_evaluator(mgr), second);
  TraceMgr_unregister_evaluator(mgr);
  EXPECT_EQ(TraceMgr_get_evaluator(mgr), nullptr);
}

// Three steps with x = 1, 2, 3 and y = TRUE, FALSE, TRUE; i is TRUE at steps 2 and 3, as fill
// skips its first entry. Defines that need an input or a next state are stored on the step a
// transition leads to, so dn at step 2 is the x of step 2.
TEST_F(TraceMgrTest, DefinesAreFilledPerStepAndTransition) {
  Trace_ptr t = make();
  Trace_step_put_value(t, Trace_first_iter(t), n("f"), num(0));
  fill(t, {1, 2, 3}, {true, false, true}, {false, true, true});
  Trace_Eval_evaluate_defines(t);
  TraceIter s1 = Trace_ith_iter(t, 1), s2 = Trace_ith_iter(t, 2), s3 = Trace_ith_iter(t, 3);
  EXPECT_EQ(Trace_step_get_value(t, s1, n("d")), num(2));
  EXPECT_EQ(Trace_step_get_value(t, s3, n("d")), num(4));
  EXPECT_EQ(Trace_step_get_value(t, s1, n("di")), Nil);  // no transition into the first step
  EXPECT_EQ(Trace_step_get_value(t, s2, n("di")), F());
  EXPECT_EQ(Trace_step_get_value(t, s2, n("dsi")), T());  // y at 1, i at 2
  EXPECT_EQ(Trace_step_get_value(t, s3, n("dsi")), F());  // y at 2, i at 3
  EXPECT_EQ(Trace_step_get_value(t, s2, n("dn")), num(2));
  EXPECT_EQ(Trace_step_get_value(t, s3, n("dn")), num(3));
  NodeList_ptr failures = NodeList_create();
  // Checking recomputes what evaluation has just stored, so each step must pass and add nothing to
  // the list.
  for (TraceIter it = s1; it != nullptr; it = TraceIter_get_next(it))
    EXPECT_TRUE(trace_step_check_defines(t, it, failures));
  EXPECT_EQ(NodeList_get_length(failures), 0);
  NodeList_destroy(failures);
  Trace_destroy(t);
}

TEST_F(TraceMgrTest, OnlyMissingDefinesOfTheListAreComputed) {
  Trace_ptr t = make();
  fill(t, {1, 2});
  NodeList_ptr only = NodeList_create();
  NodeList_append(only, n("dn"));
  // Only dn is asked for, so d stays unassigned at step 1 although x is known there and d could be
  // computed.
  Trace_Eval_evaluate_define_list(t, only);
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 1), n("d")), Nil);
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 2), n("dn")), num(2));
  NodeList_destroy(only);
  // A stored value is never recomputed; the last step gets its state
  // defines only.
  Trace_step_put_value(t, Trace_ith_iter(t, 1), n("d"), num(9));
  trace_step_evaluate_defines(t, Trace_ith_iter(t, 1));
  trace_step_evaluate_defines(t, Trace_last_iter(t));
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 1), n("d")), num(9));
  EXPECT_EQ(Trace_step_get_value(t, Trace_last_iter(t), n("d")), num(3));
  // A define over an unassigned variable stays unassigned.
  EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, 2), n("di")), Nil);
  Trace_destroy(t);
}

TEST_F(TraceMgrTest, CheckReportsAMutatedDefine) {
  Trace_ptr t = make();
  // With x = 0 and then 4, d at step 1 should be 1 and dn at step 2 should be 4. The two values
  // stored below, 0 and 5, are both wrong.
  fill(t, {0, 4}, {}, {false, true});
  Trace_step_put_value(t, Trace_first_iter(t), n("d"), num(0));
  Trace_step_put_value(t, Trace_last_iter(t), n("dn"), num(5));
  NodeList_ptr failures = NodeList_create();
  // One call on the first step finds both errors, since it covers that step's state defines and
  // the transition to the next step. Defines with no stored value, such as di at step 2, are not
  // reported.
  EXPECT_FALSE(trace_step_check_defines(t, Trace_first_iter(t), failures));
  std::vector<std::string> messages;
  ListIter it;
  NODE_LIST_FOREACH(failures, it) {
    messages.push_back(ErrorMgr_failure_get_msg(errmgr, static_cast<node_ptr>(NodeList_get_elem_at(failures, it))));
  }
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Value mismatch for symbol d (state define) calculated: 1, expected: 0",
                          "Value mismatch for symbol dn (next define) calculated: 4, expected: 5",
                      }));
  NodeList_destroy(failures);
  Trace_destroy(t);
}

}  // namespace
