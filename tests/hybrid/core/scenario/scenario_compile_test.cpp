// Scenario compilation and the ordered run of a chart: extended charts
// built from texts (names resolved, first definitions kept, abstractions
// attached), the errors of a scenario, and runs of small networks checked
// against orders derived by hand; the iterator over them and the package
// flag of each environment.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterNormalizer.h"
#include "hybrid/core/scenario/BrelanScenarioCompile.h"
#include "scenario_fixture.h"

namespace {

class ScenarioCompileTest : public ScenarioTest {
 protected:
  void TearDown() override {
    BrelanExtendedMSC_destroy(emsc);
    ScenarioTest::TearDown();
  }
  node_ptr atom(const char* name) { return sym_intern(env, name); }
  node_ptr process(const char* name) { return NodeMgr_find_node(nodes, DOT, Nil, atom(name)); }
  std::string wffs(node_ptr n) { return n == Nil ? "nil" : wff(n); }

  // Compiles a text; false with the error text when it stopped.
  bool compile(const std::string& text, std::string* report = nullptr, bool flatten = false) {
    EXPECT_EQ(read_string(text), 0) << err_text();
    node_ptr defs = BrelanScenarioParser_get_parsed();
    EnvObject_ptr model = EnvObject_create(env);
    BrelanExtendedMSC_destroy(emsc);
    emsc = nullptr;
    const bool ok = ErrorMgr_protect(errmgr, [&] { emsc = brelan_scenario_compile(defs, model, flatten); });
    EnvObject_destroy(model);
    const std::string text_err = err_text();
    if (report != nullptr) *report = text_err;
    return ok;
  }
  // A sequence "sX" of process X with the events named, for the runs.
  static std::string ms(const std::string& proc, const std::vector<std::string>& events) {
    std::string s = "MS NAME s" + proc + " { INVAR TRUE";
    for (const std::string& e : events) {
      s += "; { EVENT := " + e + "; EVENT_CONDITION := TRUE }; NEXT_EVENT_CONDITION TRUE; INVAR TRUE";
    }
    return s + " } IN " + proc + "\n";
  }
  // A network of the processes named, in order, whose shared events are
  // (process, event, other process, other's event).
  BrelanScenarioNetworkView network(
      const std::vector<std::string>& procs,
      const std::vector<std::tuple<std::string, std::string, std::string, std::string>>& shared) {
    BrelanScenarioNetworkView view;
    for (const std::string& p : procs) view.processes.push_back(process(p.c_str()));
    auto table = std::make_shared<std::map<std::tuple<node_ptr, node_ptr, node_ptr>, node_ptr>>();
    auto next = std::make_shared<std::map<node_ptr, std::vector<node_ptr>>>();
    for (const auto& [p, e, q, f] : shared) {
      (*table)[{process(p.c_str()), atom(e.c_str()), process(q.c_str())}] = atom(f.c_str());
      auto& n = (*next)[process(p.c_str())];
      if (std::find(n.begin(), n.end(), process(q.c_str())) == n.end()) n.push_back(process(q.c_str()));
    }
    view.neighbours = [next](node_ptr p) { return (*next)[p]; };
    view.shared_event = [table](node_ptr p, node_ptr e, node_ptr q) {
      auto it = table->find({p, e, q});
      return it != table->end() ? it->second : Nil;
    };
    return view;
  }
  // The partial-order groups of the first chart over the network, or the
  // error text.
  std::string groups(const BrelanScenarioNetworkView& view) {
    BrelanScenarioMSCHelper_ptr helper = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] {
          helper = BrelanScenarioMSCHelper_create_from_view(view, BrelanExtendedMSC_get_msc_i(emsc, 0));
        })) {
      return err_text();
    }
    const std::string text = scenario_text_of(
        [&](std::FILE* f) { BrelanScenarioMSTuple_print_po_groups(helper, MarvoEnv_get_wff_printer(env), f); });
    BrelanScenarioMSCHelper_destroy(helper);
    return text;
  }

  BrelanExtendedMSC_ptr emsc = nullptr;
};

TEST_F(ScenarioCompileTest, AScenarioCompilesIntoItsExtendedChart) {
  ASSERT_TRUE(
      compile("MS NAME s { INVAR x > 0; { EVENT := go; EVENT_CONDITION := next(x) = 1 }; NEXT_EVENT_CONDITION y; "
              "INVAR z } IN p\n"
              "MS NAME t { INVAR TRUE } IN q.r\n"
              "MS NAME s { INVAR FALSE } IN other\n"
              "ABSTRACTION (s) { PREDICATE [1] x > 0 MIRROR [2] y }\n"
              "ABSTRACTION (s) { BOUND [3] z }\n"
              "MSC NAME m { s && t }\n"
              "MSC NAME unused { t }\n"
              "ESMC NAME e { c0; m; c1; m; c2 }\n"))
      << err_text();
  EXPECT_EQ(wff(BrelanExtendedMSC_get_name(emsc)), "e");
  ASSERT_EQ(BrelanExtendedMSC_get_length(emsc), 2);
  EXPECT_EQ(wff(BrelanExtendedMSC_get_global_condition_i(emsc, 1)), "c1");
  EXPECT_EQ(wff(BrelanExtendedMSC_get_global_condition_i(emsc, 2)), "c2");
  BrelanMSC_ptr m = BrelanExtendedMSC_get_msc_i(emsc, 0);
  EXPECT_EQ(BrelanExtendedMSC_get_msc_i(emsc, 1), m);
  EXPECT_EQ(wff(BrelanMSC_get_name(m)), "m");
  // The first definition of s is kept, with its context p.
  BrelanMessageSequence_ptr s = BrelanMSC_get_ms(m, process("p"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(BrelanMessageSequence_get_length(s), 1);
  EXPECT_EQ(wff(BrelanMessageSequence_get_event_i(s, 0)), "go");
  EXPECT_EQ(wff(BrelanMessageSequence_get_event_condition_i(s, 0)), "next(x) = 1");
  EXPECT_EQ(wff(BrelanMessageSequence_get_event_next_condition_i(s, 0)), "y");
  EXPECT_EQ(wff(BrelanMessageSequence_get_invariant_i(s, 1)), "z");
  // Stored expressions are hash-consed.
  node_ptr inv = BrelanMessageSequence_get_invariant_i(s, 0);
  EXPECT_EQ(inv, MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), inv));
  node_ptr qr = NodeMgr_find_node(nodes, DOT, atom("q"), atom("r"));
  EXPECT_NE(BrelanMSC_get_ms(m, NodeMgr_find_node(nodes, DOT, Nil, qr)), nullptr);
  // The first abstraction of s, its items in reverse source order.
  node_ptr abs = BrelanMSC_get_abs(m, s);
  ASSERT_EQ(llength(abs), 2);
  EXPECT_EQ(sexp(abs), "[(MIRROR 2 y) (PREDICATE 1 (GT x 0))]");
}

TEST_F(ScenarioCompileTest, FlatteningPutsExpressionsInTheScopeOfTheirProcess) {
  std::string report;
  // The process's variable, as the network's model declares it.
  SymbLayer_ptr layer = SymbTable_create_layer(MarvoEnv_get_symb_table(env), "model", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(layer, NodeMgr_find_node(nodes, DOT, process("p"), atom("x")),
                              SymbType_create(env, TAG_INTEGER, Nil));
  ASSERT_TRUE(
      compile("MS NAME s { INVAR x > 0; { EVENT := go; EVENT_CONDITION := next(x) = 1 }; "
              "NEXT_EVENT_CONDITION TRUE; INVAR TRUE } IN p\nMSC NAME m { s }\nESMC NAME e { TRUE; m; TRUE }",
              &report, true))
      << report;
  BrelanMessageSequence_ptr s = BrelanMSC_get_ms(BrelanExtendedMSC_get_msc_i(emsc, 0), process("p"));
  EXPECT_EQ(wff(BrelanMessageSequence_get_invariant_i(s, 0)), "p.x > 0");
  EXPECT_EQ(wff(BrelanMessageSequence_get_event_condition_i(s, 0)), "next(p.x) = 1");
  // Event names are not flattened.
  EXPECT_EQ(wff(BrelanMessageSequence_get_event_i(s, 0)), "go");
}

TEST_F(ScenarioCompileTest, ErrorsOfTheScenarioStopTheCompilationWithTheirMessage) {
  const std::string seqs = "MS NAME s { INVAR TRUE } IN p\nMSC NAME m { s }\n";
  const std::pair<std::string, std::string> cases[] = {
      {seqs, "No EMSC defined in the scenario!\n"},
      {seqs + "ESMC NAME e { TRUE; n; TRUE }", "The MSC n needed by the EMSC e was not declared!\n"},
      {seqs + "MSC NAME k { s && u }\nESMC NAME e { TRUE; m; TRUE }",
       "The MS u needed by the MSC k was not declared!\n"},
      {seqs + "ABSTRACTION (u) { PREDICATE [1] x }\nESMC NAME e { TRUE; m; TRUE }",
       "The MS u needed by an ABSTRACTION was not declared!\n"},
      {seqs + "ESMC NAME e { TRUE; m; TRUE }\nESMC NAME f { TRUE; m; TRUE }",
       "The scenario contains more than one EXTENDED MSC\n"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    std::string report;
    EXPECT_FALSE(compile(text, &report));
    EXPECT_EQ(report, message);
    EXPECT_EQ(emsc, nullptr);
  }
}

TEST_F(ScenarioCompileTest, ProcessesSynchronisingOnceMoveInOneStep) {
  ASSERT_TRUE(compile(ms("p", {"a"}) + ms("q", {"a"}) + "MSC NAME m { sp && sq }\nESMC NAME e { TRUE; m; TRUE }"));
  const auto view = network({"p", "q"}, {{"p", "a", "q", "a"}, {"q", "a", "p", "a"}});
  // p moves first and q joins: q's tuple, then p's; then the end markers.
  EXPECT_EQ(groups(view), "PO GROUP: \nEVENTS: \nsq 0\nsp 0\nPO GROUP: \nEVENTS: \nsp 1\nsq 1\n");

  BrelanScenarioMSCHelper_ptr helper =
      BrelanScenarioMSCHelper_create_from_view(view, BrelanExtendedMSC_get_msc_i(emsc, 0));
  EXPECT_EQ(Olist_get_size(BrelanScenarioMSCHelper_get_ordered_list(helper)), 4);
  EXPECT_EQ(scenario_text_of([&](std::FILE* f) {
              BrelanScenarioMSTuple_print_event_list(helper, MarvoEnv_get_wff_printer(env), f);
            }),
            "sq 0\nsp 0\nsp 1\nsq 1\n");
  // Only the end markers are the last local path.
  BrelanScenarioMSCIter_ptr it = BrelanScenarioMSCHelper_get_iter(helper);
  EXPECT_FALSE(BrelanScenarioMSCIter_is_last_local_path(it));
  EXPECT_EQ(BrelanScenarioMSTuple_get_event(BrelanScenarioMSCIter_get_event(it)), 0);
  BrelanScenarioMSCIter_next_event(it);
  BrelanScenarioMSCIter_next_event(it);
  EXPECT_TRUE(BrelanScenarioMSCIter_is_end_event(it));
  BrelanScenarioMSCIter_reset_event(it);
  EXPECT_FALSE(BrelanScenarioMSCIter_is_end_event(it));
  BrelanScenarioMSCIter_next_sync(it);
  EXPECT_TRUE(BrelanScenarioMSCIter_is_end_sync(it));
  BrelanScenarioMSCIter_next_group(it);
  EXPECT_TRUE(BrelanScenarioMSCIter_is_last_local_path(it));
  BrelanScenarioMSCIter_reset_sync(it);
  EXPECT_EQ(
      scenario_text_of([&](std::FILE* f) { BrelanScenarioMSCIter_print_msc(it, MarvoEnv_get_wff_printer(env), f); }),
      "Group:\nSync:\nMS sp\nLast local segment 1 \nMS sq\nLast local segment 1 \n");
  EXPECT_TRUE(BrelanScenarioMSCIter_is_end_group(it));
  EXPECT_TRUE(BrelanScenarioMSCIter_is_last_local_path(it));
  BrelanScenarioMSCIter_destroy(it);
  it = BrelanScenarioMSCHelper_get_iter(helper);
  EXPECT_EQ(
      scenario_text_of([&](std::FILE* f) { BrelanScenarioMSCIter_print_msc(it, MarvoEnv_get_wff_printer(env), f); }),
      "Group:\nSync:\nMS sq\nEvent 0 a\nMS sp\nEvent 0 a\nGroup:\nSync:\nMS sp\nLast local segment 1 \n"
      "MS sq\nLast local segment 1 \n");
  BrelanScenarioMSCIter_destroy(it);
  BrelanScenarioMSCIter_destroy(nullptr);
  BrelanScenarioMSCHelper_destroy(helper);
}

TEST_F(ScenarioCompileTest, IndependentProcessesInterleaveRoundRobinInGroups) {
  ASSERT_TRUE(compile(ms("p", {"a", "b"}) + ms("q", {"c", "d"}) + ms("r", {}) +
                      "MSC NAME m { sp && sq && sr }\nESMC NAME e { TRUE; m; TRUE }"));
  // p, q, p, q: the third step repeats p and opens the second group; r
  // has no events and is only in the end markers.
  EXPECT_EQ(groups(network({"p", "q", "r"}, {})),
            "PO GROUP: \nEVENTS: \nsp 0\nEVENTS: \nsq 0\nPO GROUP: \nEVENTS: \nsp 1\nEVENTS: \nsq 1\n"
            "PO GROUP: \nEVENTS: \nsp 2\nsq 2\nsr 0\n");
  // p moves on a alone; then q on c, which p joins (its c is next), a
  // second step of p that opens a group; then q alone on d.
  ASSERT_TRUE(
      compile(ms("p", {"a", "c"}) + ms("q", {"c", "d"}) + "MSC NAME m { sp && sq }\nESMC NAME e { TRUE; m; TRUE }"));
  EXPECT_EQ(groups(network({"p", "q"}, {{"p", "c", "q", "c"}, {"q", "c", "p", "c"}})),
            "PO GROUP: \nEVENTS: \nsp 0\nPO GROUP: \nEVENTS: \nsp 1\nsq 0\nPO GROUP: \nEVENTS: \nsq 1\n"
            "PO GROUP: \nEVENTS: \nsp 2\nsq 2\n");
}

TEST_F(ScenarioCompileTest, ChartsThatCannotRunAreErrorsOfTheScenario) {
  // p waits for q on a while q waits for p on b.
  ASSERT_TRUE(
      compile(ms("p", {"a", "b"}) + ms("q", {"b", "a"}) + "MSC NAME m { sp && sq }\nESMC NAME e { TRUE; m; TRUE }"));
  const auto both =
      network({"p", "q"}, {{"p", "a", "q", "a"}, {"p", "b", "q", "b"}, {"q", "a", "p", "a"}, {"q", "b", "p", "b"}});
  EXPECT_EQ(groups(both), "Inconsistent MS structure\nin the MSC m\n");
  // A process of the network the chart leaves out.
  EXPECT_EQ(groups(network({"p", "q", "z"}, {})), "The process z has no MS in the MSC m\n");
  // p moves on an event q should share, but q's sequence is over.
  ASSERT_TRUE(compile(ms("p", {"a"}) + ms("q", {}) + "MSC NAME m { sp && sq }\nESMC NAME e { TRUE; m; TRUE }"));
  EXPECT_EQ(groups(network({"p", "q"}, {{"p", "a", "q", "a"}})),
            "The MS for the process pmove on the event awhich synchronize with process qon event a, but there is "
            "no MS or the MS is incomplete for q\nInconsistent MS structure\nin the MSC m\n");
}

TEST_F(ScenarioCompileTest, ThePackageFlagIsSetAndClearedOncePerEnvironment) {
  MarvoEnv_ptr other = MarvoEnv_create();
  EXPECT_FALSE(BrelanScenario_is_init(env));
  BrelanScenario_init(env);
  BrelanScenario_init(env);
  EXPECT_TRUE(BrelanScenario_is_init(env));
  EXPECT_FALSE(BrelanScenario_is_init(other));
  BrelanScenario_init(other);
  BrelanScenario_quit(env);
  EXPECT_FALSE(BrelanScenario_is_init(env));
  EXPECT_TRUE(BrelanScenario_is_init(other));
  BrelanScenario_quit(env);
  BrelanScenario_quit(other);
  EXPECT_FALSE(BrelanScenario_is_init(other));
  MarvoEnv_destroy(other);
}

}  // namespace
