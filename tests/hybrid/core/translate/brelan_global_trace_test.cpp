// Merging the traces of single processes into one trace of the network:
// local events move alone, shared ones with all their partners, the rest
// stutter; traces that do not fit the synchronisations end the merge.
#include <string>
#include <vector>

#include "checker/core/node/MasterPrinter.h"
#include "checker/core/trace/TraceMgr.h"
#include "hybrid/core/network/network_fixture.h"
#include "hybrid/core/translate/brelan_trace_utils.h"

namespace {

class GlobalTraceTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    events("p", {"a", "s", "stutter"});
    events("q", {"c", "d", "stutter"});
    for (const char* v : {"x", "y"}) {
      SymbLayer_declare_state_var(layer, var_of(v[0] == 'x' ? "p" : "q", v), SymbTablePkg_integer_type(env));
    }
    async = BrelanNetworkDiscAsync_create(env, brelan_utils_get_event_symbol(env));
    for (const char* n : {"p", "q"}) {
      Set_t none = Set_MakeEmpty();
      BrelanNetwork_add_process(BRELAN_NETWORK(async),
                                BRELAN_NETWORK_PROCESS(BrelanNetworkProcDisc_create(env, proc(n), none)));
      Set_ReleaseSet(none);
    }
    // p's s goes with q's c.
    BrelanNetworkAsync_add_sync(async, sync("p", "q", "s", "c"), true);
  }
  void TearDown() override {
    BrelanNetworkDiscAsync_destroy(async);
    NetworkTest::TearDown();
  }
  node_ptr num(int v) { return op(NUMBER, NODE_FROM_INT(v), Nil); }
  // A registered trace of process n over its variable v and event
  // variable: v counts 0, 1, ... and the events lead into each later step.
  int own_trace(const char* n, const char* v, const std::vector<const char*>& moves) {
    NodeList_ptr language = NodeList_create();
    NodeList_append(language, var_of(n, v));
    NodeList_append(language, brelan_utils_get_event_var(env, proc(n)));
    Trace_ptr t = Trace_create(st, n, TRACE_TYPE_CNTEXAMPLE, language, false);
    NodeList_destroy(language);
    TraceIter step = Trace_first_iter(t);
    if (TraceIter_is_end(step)) step = Trace_append_step(t);
    Trace_step_put_value(t, step, var_of(n, v), num(0));
    int i = 0;
    for (const char* e : moves) {
      step = Trace_append_step(t);
      Trace_step_put_value(t, step, var_of(n, v), num(++i));
      Trace_step_put_value(t, step, brelan_utils_get_event_var(env, proc(n)), atom(e));
    }
    return TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), t) + 1;
  }
  // The merged trace's steps after the first, each "pe,x qe,y".
  std::vector<std::string> merge(const std::vector<const char*>& p_moves, const std::vector<const char*>& q_moves) {
    hash_ptr numbers = new_assoc();
    insert_assoc(numbers, proc("p"), NODE_FROM_INT(own_trace("p", "x", p_moves)));
    insert_assoc(numbers, proc("q"), NODE_FROM_INT(own_trace("q", "y", q_moves)));
    NodeList_ptr language = NodeList_create();
    for (const char* n : {"p", "q"}) {
      NodeList_append(language, var_of(n, n[0] == 'p' ? "x" : "y"));
      NodeList_append(language, brelan_utils_get_event_var(env, proc(n)));
    }
    const int index = brelan_trace_utils_construct_global_trace_over(env, language, async, numbers);
    NodeList_destroy(language);
    free_assoc(numbers);
    Trace_ptr g = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), index);
    EXPECT_STREQ(Trace_get_desc(g), "SCENARIO FEASIBILITY Counterexample");
    auto text = [&](TraceIter step, const char* n, const char* v) {
      auto value = [&](node_ptr symbol) {
        return Trace_symbol_is_assigned(g, step, symbol) ? show(Trace_step_get_value(g, step, symbol))
                                                         : std::string("-");
      };
      return value(brelan_utils_get_event_var(env, proc(n))) + "," + value(var_of(n, v));
    };
    std::vector<std::string> steps;
    TraceIter first = Trace_first_iter(g);
    EXPECT_EQ(text(first, "p", "x") + " " + text(first, "q", "y"), "-,0 -,0");
    for (TraceIter s = TraceIter_get_next(first); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
      steps.push_back(text(s, "p", "x") + " " + text(s, "q", "y"));
    }
    return steps;
  }
  std::string show(node_ptr n) {
    char* t = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string out = t;
    MMfree(t);
    return out;
  }

  BrelanNetworkDiscAsync_ptr async = nullptr;
};

TEST_F(GlobalTraceTest, ProcessesMoveAloneTogetherOrStutter) {
  struct Case {
    std::vector<const char*> p, q;
    std::vector<std::string> merged;
  };
  const std::vector<Case> cases = {
      // Local moves side by side, then the synchronisation.
      {{"a", "s"}, {"d", "c"}, {"a,1 d,1", "s,2 c,2"}},
      // q is ready for the synchronisation before p: it waits.
      {{"a", "s"}, {"c", "d"}, {"a,1 stutter,-", "s,2 c,1", "stutter,- d,2"}},
      // A finished process stutters while the other goes on.
      {{}, {"d", "d"}, {"stutter,- d,1", "stutter,- d,2"}},
      // p waits for a partner that never comes: the merge ends.
      {{"s"}, {"d"}, {"stutter,- d,1"}},
      // Nothing to merge.
      {{}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(merge(c.p, c.q), c.merged);
}

}  // namespace
