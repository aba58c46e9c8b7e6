// The scenario feasibility monitor on translated hybrid models: the local
// and global monitors built over the discrete network, the feasibility
// check on a chart that can be completed and on one that cannot, the
// written model, and the refusals.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/scenario/BrelanScenarioCompile.h"
#include "hybrid/core/scenario/BrelanScenarioMonitor.h"
#include "hybrid/core/scenario/BrelanScenarioParser.h"
#include "hybrid/core/translate/BrelanTranslate.h"
#include "hybrid/core/translate/translate_chain_fixture.h"

namespace {

// Two processes that each toggle a boolean on a local event and share s.
const char* const kNetwork =
    "MODULE P(EVENT)\nVAR\n  x : boolean;\nEVENT a, s;\nINIT !x\nTRANS EVENT = a -> next(x) = !x\n"
    "TRANS EVENT = s -> next(x) = x\n\n"
    "MODULE Q(EVENT)\nVAR\n  y : boolean;\nEVENT b, s;\nINIT !y\nTRANS EVENT = b -> next(y) = !y\n"
    "TRANS EVENT = s -> next(y) = y\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\n  q : process Q(EVENT);\nSYNC p, q EVENTS s, s;\n";

// A sequence of the process with the events, its last invariant given.
std::string ms(const std::string& proc, const std::vector<std::string>& events, const std::string& last = "TRUE") {
  std::string s = "MS NAME s" + proc + " { INVAR TRUE";
  for (const std::string& e : events) {
    s += "; { EVENT := " + e + "; EVENT_CONDITION := TRUE }; NEXT_EVENT_CONDITION TRUE; INVAR TRUE";
  }
  if (!events.empty()) s.resize(s.size() - 4), s += last;
  return s + " } IN " + proc + "\n";
}

const char* const kChart = "MSC NAME m { sp && sq }\nESMC NAME e { TRUE; m; TRUE }\n";

class ScenarioMonitorTest : public TranslateChainTest {
 protected:
  // The hybrid model discretised with the untiming mode (2: local time).
  bool translated(int untime_mode) {
    if (compile(kNetwork, false) != 0) return false;
    return BrelanTranslate_discretize(env, untime_mode, false, false, true, false, false, 0, 0, 0, true) == 0;
  }
  BrelanTranslateBase_ptr h2d() { return BRELAN_TRANSLATE_BASE(BrelanTranslate_get_hyb2disc(env)); }
  MarvoEnv_ptr disc() { return BrelanTranslateBase_get_dst_env(h2d()); }
  BrelanNetworkDiscAsync_ptr network() {
    return static_cast<BrelanNetworkDiscAsync_ptr>(BrelanTranslateBase_get_dst_model(h2d()));
  }
  std::string scenario(const std::string& text) {
    char name[] = "/tmp/brelan_scenario_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    std::ofstream(name) << text;
    files.push_back(name);
    return name;
  }
  void TearDown() override {
    for (const std::string& f : files) std::remove(f.c_str());
    TranslateChainTest::TearDown();
  }
  int check(bool global, const std::string& text, const char* out = nullptr, Prop_Status* verdict = nullptr) {
    return BrelanScenario_check_feasibility_monitor(env, global, false, false, scenario(text).c_str(), out, verdict);
  }
  std::string printed(MarvoEnv_ptr e, node_ptr n) {
    char* s = sprint_node(MarvoEnv_get_wff_printer(e), n);
    std::string text = s != nullptr ? s : "";
    MMfree(s);
    return text;
  }
  // Compiles the scenario in the discrete environment and builds the
  // monitors over the network.
  Prop_ptr monitors(const std::string& text, bool global, BrelanScenarioMonitors* added) {
    node_ptr defs = brelan_scenario_pkg_parse_scenario(disc(), scenario(text).c_str());
    EXPECT_NE(defs, Nil) << errors();
    Prop_ptr prop = nullptr;
    EnvObject_ptr model = EnvObject_create(disc());
    EXPECT_TRUE(ErrorMgr_protect(MarvoEnv_get_error_mgr(disc()), [&] {
      emsc = brelan_scenario_compile(defs, model, true);
      node_ptr sync_state = name(disc(), "_sync_state_", nullptr);
      prop = brelan_scenario_monitor_compile_recorded(disc(), network(), emsc, sync_state, global, added);
    })) << errors();
    EnvObject_destroy(model);
    return prop;
  }
  std::vector<std::string> files;
  BrelanExtendedMSC_ptr emsc = nullptr;
};

TEST_F(ScenarioMonitorTest, GlobalMonitorOfOneSynchronisation) {
  ASSERT_TRUE(translated(2)) << errors();
  const int before = BrelanNetwork_get_proc_count(BRELAN_NETWORK(network()));
  BrelanScenarioMonitors added;
  Prop_ptr prop = monitors(ms("p", {"s"}) + ms("q", {"s"}) + kChart, true, &added);
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(BrelanNetwork_get_proc_count(BRELAN_NETWORK(network())), before + 1);
  EXPECT_EQ(printed(disc(), Prop_get_expr(prop)), "(!_sync_state_ | !(brelan_scenario_monitor.monitor_state = 1))");
  SymbTable_ptr st = MarvoEnv_get_symb_table(disc());
  node_ptr state = name(disc(), "brelan_scenario_monitor", "monitor_state");
  ASSERT_TRUE(SymbTable_is_symbol_state_var(st, state));
  EXPECT_EQ(llength(SymbType_get_enum_type_values(SymbTable_get_var_type(st, state))), 2);
  // One monitor value: the event followed by the process of the first
  // tuple of the step (q joins p's s first in the ordered run).
  node_ptr event = name(disc(), "brelan_scenario_monitor", "EVENT");
  ASSERT_TRUE(SymbTable_is_symbol_input_var(st, event));
  EXPECT_EQ(printed(disc(), SymbType_get_enum_type_values(SymbTable_get_var_type(st, event))), "sq");
  EXPECT_EQ(added.syncs.size(), 1u);
  Prop_destroy(prop);
  brelan_scenario_monitor_remove(disc(), network(), &added);
  EXPECT_EQ(BrelanNetwork_get_proc_count(BRELAN_NETWORK(network())), before);
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, state));
  BrelanExtendedMSC_destroy(emsc);
}

TEST_F(ScenarioMonitorTest, LocalMonitorsAndAProcessWithoutEvents) {
  ASSERT_TRUE(translated(2)) << errors();
  BrelanScenarioMonitors added;
  Prop_ptr prop = monitors(ms("p", {"a", "s"}) + ms("q", {}) + kChart, false, &added);
  ASSERT_NE(prop, nullptr);
  SymbTable_ptr st = MarvoEnv_get_symb_table(disc());
  node_ptr p_state = name(disc(), "pbrelan_scenario_monitor", "monitor_state");
  node_ptr q_state = name(disc(), "qbrelan_scenario_monitor", "monitor_state");
  ASSERT_TRUE(SymbTable_is_symbol_state_var(st, p_state));
  ASSERT_TRUE(SymbTable_is_symbol_state_var(st, q_state));
  EXPECT_EQ(llength(SymbType_get_enum_type_values(SymbTable_get_var_type(st, p_state))), 3);
  EXPECT_EQ(llength(SymbType_get_enum_type_values(SymbTable_get_var_type(st, q_state))), 1);
  // q's sequence has no events: no event variable, TRANS FALSE.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, name(disc(), "qbrelan_scenario_monitor", "EVENT")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, name(disc(), "pbrelan_scenario_monitor", "EVENT")));
  const std::string text = printed(disc(), Prop_get_expr(prop));
  EXPECT_NE(text.find("pbrelan_scenario_monitor.monitor_state = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("qbrelan_scenario_monitor.monitor_state = 0"), std::string::npos) << text;
  // Each monitor takes the shared s with its process, never the local a.
  EXPECT_EQ(added.syncs.size(), 2u);
  Prop_destroy(prop);
  brelan_scenario_monitor_remove(disc(), network(), &added);
  BrelanExtendedMSC_destroy(emsc);
}

TEST_F(ScenarioMonitorTest, FeasibleAndInfeasibleChartsAndASecondCheck) {
  ASSERT_TRUE(translated(2)) << errors();
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(disc());
  const int before = BrelanNetwork_get_proc_count(BRELAN_NETWORK(network()));
  for (bool global : {true, false}) {
    Prop_Status verdict = Prop_NoStatus;
    const int kept = TraceMgr_get_size(traces);
    ASSERT_EQ(check(global, ms("p", {"s"}) + ms("q", {"s"}) + kChart, nullptr, &verdict), 0) << errors();
    EXPECT_EQ(verdict, Prop_False) << "the chart can be completed, global " << global;
    EXPECT_EQ(TraceMgr_get_size(traces), kept + 1) << "the run stays registered in the discrete environment";
    // The monitors are gone again: the same check runs a second time.
    EXPECT_EQ(BrelanNetwork_get_proc_count(BRELAN_NETWORK(network())), before);
  }
  // A last invariant FALSE: no run completes the chart.
  Prop_Status verdict = Prop_NoStatus;
  ASSERT_EQ(check(false, ms("p", {"s"}, "FALSE") + ms("q", {"s"}) + kChart, nullptr, &verdict), 0) << errors();
  EXPECT_EQ(verdict, Prop_Unchecked);
  errors();
}

TEST_F(ScenarioMonitorTest, WrittenModelAndRefusals) {
  ASSERT_TRUE(translated(2)) << errors();
  const std::string out = scenario("") + ".smv";
  files.push_back(out);
  Prop_Status verdict = Prop_NoStatus;
  ASSERT_EQ(check(true, ms("p", {"s"}) + ms("q", {"s"}) + kChart, out.c_str(), &verdict), 0) << errors();
  EXPECT_EQ(verdict, Prop_Unchecked) << "no check runs with an output path";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("brelan_scenario_monitor.monitor_state"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("INVARSPEC"), std::string::npos) << text.str();
  // The file is not replaced.
  EXPECT_EQ(check(true, ms("p", {"s"}) + ms("q", {"s"}) + kChart, out.c_str()), 1);
  EXPECT_NE(errors().find("Unable to open file"), std::string::npos);
  // A scenario that does not parse builds no monitor.
  const int before = BrelanNetwork_get_proc_count(BRELAN_NETWORK(network()));
  EXPECT_EQ(check(true, "MS NAME { broken"), -1);
  EXPECT_EQ(BrelanNetwork_get_proc_count(BRELAN_NETWORK(network())), before);
  errors();
  // A process without a sequence in the chart is an error naming it (on
  // the discrete environment's stream, where the scenario is compiled).
  {
    TeldStreamCapture disc_err(TeldStreamCapture::error_of(MarvoEnv_get_stream_mgr(disc())));
    EXPECT_EQ(check(true, ms("p", {"s"}) + "MSC NAME m { sp }\nESMC NAME e { TRUE; m; TRUE }\n"), 1);
    EXPECT_NE(disc_err.take().find("The process q has no message sequence in the chart m"), std::string::npos);
  }
  EXPECT_EQ(BrelanNetwork_get_proc_count(BRELAN_NETWORK(network())), before);
}

TEST_F(ScenarioMonitorTest, OnlyLocalTimeAndOnlyADiscretisedModel) {
  ASSERT_EQ(compile(kNetwork, false), 0) << errors();
  EXPECT_EQ(check(true, ms("p", {"s"}) + ms("q", {"s"}) + kChart), 1);
  EXPECT_NE(errors().find("The network of (async) discrete processes must be built before!\n"), std::string::npos);
  restart();
  ASSERT_TRUE(translated(1)) << errors();
  EXPECT_EQ(check(true, ms("p", {"s"}) + ms("q", {"s"}) + kChart), 1);
  EXPECT_NE(errors().find("The monitor construction works only when using local time semantic!\n"), std::string::npos);
}

}  // namespace
