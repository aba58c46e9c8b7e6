// The second environment of the implementation checks: made beside the
// first with its options, the first one's specification file compiled
// again there (a specification from standard input refused), traces ported
// back with their components, its encoders, and both environments torn
// down with nothing left behind.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/cores/cores.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "teld_test_tmpdir.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/checks/TeldEnvUtils.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

namespace fs = std::filesystem;

// Checks that a second environment can be made from a first one, given the same specification, and
// have its traces ported back. The first fixture here drives ready-made worlds through setup();
// the other lets the implementation checks make and destroy the second environment, with both()
// writing one file and compiling it on each side. record_trace() then builds a trace in the second
// environment, and TeldEnvUtils_port_result carries it to the first. Nodes belong to one
// environment, so a name or value is rebuilt or ported before it is used or compared on the other
// side. The global cmps holds the build state of the current environment.
class TeldEnvUtilsTest : public TeldTwoWorldsTest {
 protected:
  // Set only when first_state() started the command state itself, so that TearDown quits exactly
  // what this fixture began.
  bool own_state = false;
  void TearDown() override {
    // Quit before the base teardown, while first->env can still be used.
    if (own_state) TeldPkg_state_env_quit(first->env);
    TeldTwoWorldsTest::TearDown();
  }
  // Starts the command state on the first call and returns the same record afterwards, so a test
  // may call it repeatedly, as the loop over file names below does.
  TeldCmdState_ptr first_state() {
    if (!MarvoEnv_has_value(first->env, TELD_CMD_STATE_KEY)) {
      TeldPkg_state_env_init(first->env);
      own_state = true;
    }
    return static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(first->env, TELD_CMD_STATE_KEY));
  }
  // Compiled in the second environment, with its build-state record in place.
  bool setup(TeldSpec_ptr first_spec, TeldSpec_ptr* out) {
    // The record is swapped by hand around the call. guarded() reports a failure as false instead
    // of leaving this method, so the restoring line also runs after a refused specification.
    cmp_struct_ptr held = cmps;
    cmps = second_cmps;
    // On failure nothing is stored through out; the refusal test relies on its pointer still being
    // null.
    bool done = first->guarded(
        [&] { *out = TeldEnvUtils_create_and_setup_teld_for_impl(first->env, second->env, first_spec); });
    cmps = held;
    return done;
  }
};

// The first specification is compiled from the string, so the link to the file exists only through
// the path put in the command state. The same text goes to both, which makes the two compilations
// comparable.
TEST_F(TeldEnvUtilsTest, TheSpecificationFileIsCompiledAgainInTheSecondEnvironment) {
  TeldTempDir tmp("teld_env");
  ASSERT_TRUE(tmp.made());
  const fs::path path = tmp.path() / "model.qct";
  const std::string text =
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G a;\n";
  std::ofstream(path) << text;
  TeldSpec_ptr spec = first->compile(text);
  ASSERT_NE(spec, nullptr) << first->errors();
  // The time port is set by hand and appears nowhere in the text, so compiling again cannot bring
  // it back; finding it in the second specification shows that it was carried over separately.
  TeldSpec_set_time_port(spec, first->top("a"));
  TeldCmdState_set_qct_model(first_state(), path.c_str());

  TeldSpec_ptr again = nullptr;
  ASSERT_TRUE(setup(spec, &again)) << first->errors() << second->errors();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(TeldSpec_get_environment(again), second->env);
  // Looked up with an atom of the second world, because the first world's node for c is a
  // different pointer and would not be a key here.
  EXPECT_NE(TeldComponent_get_contract(TeldSpec_get_system(again), second->atom("c")), nullptr);
  EXPECT_EQ(TeldSpec_get_time_port(again), second->top("a"));
  // The second specification was built under second_cmps and is destroyed under it too; the first
  // one's record must be back before spec is destroyed.
  cmp_struct_ptr held = cmps;
  cmps = second_cmps;
  TeldSpec_destroy(again);
  cmps = held;
  TeldSpec_destroy(spec);
}

// With neither a path nor a kept text in the command state, there is nothing to compile again. The
// call must fail, leave the pointer null and report through the first environment's error stream.
TEST_F(TeldEnvUtilsTest, ASpecificationFromStandardInputIsRefused) {
  TeldSpec_ptr spec = first->compile(
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G a;\n");
  ASSERT_NE(spec, nullptr) << first->errors();
  first_state();  // no file name recorded
  TeldSpec_ptr again = nullptr;
  EXPECT_FALSE(setup(spec, &again));
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(first->errors(), "The contract specification must be read from a file\n");
  TeldSpec_destroy(spec);
}

// The file on disk names its contract "changed" while the kept text names it "c", so the contract
// found in the result tells which of the two sources was compiled.
TEST_F(TeldEnvUtilsTest, TheKeptTextIsCompiledAgainNotTheFileAsItIsNowNorStandardInput) {
  const std::string text =
      "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G a;\n";
  TeldSpec_ptr spec = first->compile(text);
  ASSERT_NE(spec, nullptr) << first->errors();
  TeldTempDir tmp("teld_env");
  ASSERT_TRUE(tmp.made());
  const fs::path path = tmp.path() / "model.qct";
  // The file changed after it was read: the text read stays what counts.
  std::ofstream(path) << "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
                         "  CONTRACT changed assume : TRUE; guarantee : G a;\n";
  // The first round has a path to the changed file, the second has no path at all, the case
  // refused above when no text is kept. The kept text must decide in both.
  for (const char* file : {path.c_str(), static_cast<const char*>(nullptr)}) {
    TeldCmdState_set_qct_model(first_state(), file);
    TeldCmdState_set_qct_text(first_state(), text);
    TeldSpec_ptr again = nullptr;
    ASSERT_TRUE(setup(spec, &again)) << first->errors() << second->errors();
    EXPECT_NE(TeldComponent_get_contract(TeldSpec_get_system(again), second->atom("c")), nullptr);
    EXPECT_EQ(TeldComponent_get_contract(TeldSpec_get_system(again), second->atom("changed")), nullptr);
    cmp_struct_ptr held = cmps;
    cmps = second_cmps;
    TeldSpec_destroy(again);
    cmps = held;
  }
  TeldSpec_destroy(spec);
}

// A first environment as the tool has it (command state, a specification
// read from a file) and a second one made by the implementation checks.
class TeldImplEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made before the assertion below, which can return early: TearDown runs even then and
    // dereferences first without a check.
    first = std::make_unique<TeldWorld>();
    TeldPkg_state_env_init(first->env);
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override {
    // Each object goes before the environment it lives in: the model table and first_spec before
    // first, second_spec before second. The null checks cover tests that stopped early or never
    // called both().
    if (model_table != nullptr) SymbTable_destroy(model_table);
    if (second_spec != nullptr) TeldSpec_destroy(second_spec);
    if (second != nullptr) TeldEnvUtils_destroy_env_for_impl(second);
    if (first_spec != nullptr) TeldSpec_destroy(first_spec);
    TeldPkg_state_env_quit(first->env);
    first.reset();
  }
  TraceMgr_ptr traces(MarvoEnv_ptr env) { return static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR)); }
  // The specification in both environments, read from one file.
  void both(const std::string& text) {
    const fs::path path = dir / "model.qct";
    std::ofstream(path) << text;
    first_spec = first->compile(text);
    // A failed ASSERT returns from this helper only, not from the test, so callers wrap both() in
    // ASSERT_NO_FATAL_FAILURE to stop there as well.
    ASSERT_NE(first_spec, nullptr) << first->errors();
    TeldCmdState_set_qct_model(static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(first->env, TELD_CMD_STATE_KEY)),
                               path.c_str());
    // These must be registered before the second environment is made below, since its numbering
    // continues from what the first holds at that moment. Their content does not matter; they only
    // take up numbers.
    for (int k = 0; k < first_traces_before; ++k) {
      NodeList_ptr lang = NodeList_create();
      TraceMgr_register_trace(traces(first->env), Trace_create(model(), "earlier", TRACE_TYPE_CNTEXAMPLE, lang, false));
      NodeList_destroy(lang);
    }
    second = TeldEnvUtils_create_and_setup_env_for_impl(first->env);
    ASSERT_TRUE(first->guarded([&] {
      second_spec = TeldEnvUtils_create_and_setup_teld_for_impl(first->env, second, first_spec);
    })) << first->errors();
  }
  // Builds a variable name in the second environment's own managers, as DOT over Nil and an atom:
  // name2("a") is DOT(Nil, ATOM a). The managers return the same node for the same parts, so names
  // can be compared by pointer.
  node_ptr name2(const char* s) {
    auto* strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(second, ENV_STRING_MGR));
    auto* nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(second, ENV_NODE_MGR));
    return NodeMgr_find_node(
        nodes, DOT, Nil,
        NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, s)), Nil));
  }
  // Only NUMBER uses n: value2(NUMBER, 12) is the constant 12, while value2(TRUE) has no children
  // and ignores n.
  node_ptr value2(int kind, int n = 0) {
    auto* nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(second, ENV_NODE_MGR));
    return NodeMgr_find_node(nodes, kind, kind == NUMBER ? NODE_FROM_INT(n) : Nil, Nil);
  }
  // The traces the first environment holds before the second is made.
  int first_traces_before = 0;
  // The first environment's model table (boolean a, integer n, a define
  // over them and a tableau layer of a class of its own), made once.
  SymbTable_ptr model() {
    // Kept for the life of the fixture, so later calls compare against the very table the trace
    // was built from; TearDown frees it.
    if (model_table != nullptr) return model_table;
    MarvoEnv_ptr e = first->env;
    model_table = SymbTable_create(e);
    // The class is created before the tableau layer is put in it. A layer in a class of its own
    // gives the port something to lose besides symbols and types.
    SymbTable_create_layer_class(model_table, "Tableau Class");
    SymbLayer_ptr layer = SymbTable_create_layer(model_table, "model", SYMB_LAYER_POS_BOTTOM);
    SymbLayer_declare_state_var(layer, first->top("a"), SymbType_create(e, TAG_BOOLEAN, Nil));
    SymbLayer_declare_state_var(layer, first->top("n"), SymbType_create(e, TAG_INTEGER, Nil));
    // The define d is n + 1, so its body refers to another symbol and has to be rebuilt along with
    // it.
    SymbLayer_declare_define(layer, first->top("d"), Nil, first->op(PLUS, first->top("n"), first->num(1)));
    SymbLayer_ptr tab = SymbTable_create_layer(model_table, "tableau", SYMB_LAYER_POS_TOP);
    SymbTable_layer_add_to_class(model_table, "tableau", "Tableau Class");
    SymbLayer_declare_frozen_var(tab, first->top("z"), SymbType_create(e, TAG_BOOLEAN, Nil));
    return model_table;
  }
  // A trace of the second environment over the model ported there (three
  // steps of a and n), registered there; its index.
  int record_trace(const char* desc) {
    SymbTable_ptr st = SymbTable_create(second);
    // The model crosses to the second environment here and returns when the trace is ported, so
    // one comparison at the end covers both directions. The set that comes back is released at
    // once, as the symbols are named by hand below.
    Set_ReleaseSet(E2E_copy_table(model(), st, Set_MakeEmpty(), Set_MakeEmpty()));
    NodeList_ptr lang = NodeList_create();
    for (const char* s : {"a", "n", "d", "z"}) NodeList_append(lang, name2(s));
    Trace_ptr t = Trace_create(st, desc, TRACE_TYPE_CNTEXAMPLE, lang, false);
    NodeList_destroy(lang);
    // The local table is given up as soon as the trace exists; from here on the steps are reached
    // through the trace alone.
    SymbTable_destroy(st);
    // A new trace already has its first step, so only k = 1 and k = 2 append one. The steps hold a
    // = FALSE, TRUE, FALSE and n = 10, 11, 12.
    for (int k = 0; k < 3; ++k) {
      TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, step, name2("a"), value2(k == 1 ? TRUE : FALSE));
      Trace_step_put_value(t, step, name2("n"), value2(NUMBER, 10 + k));
      // z is frozen, so its value is put in the first step only and must be readable from the
      // later ones; d is a define and gets no value.
      if (k == 0) Trace_step_put_value(t, step, name2("z"), value2(TRUE));
    }
    return TraceMgr_register_trace(traces(second), t);
  }

  std::unique_ptr<TeldWorld> first;
  MarvoEnv_ptr second = nullptr;
  TeldSpec_ptr first_spec = nullptr;
  TeldSpec_ptr second_spec = nullptr;
  SymbTable_ptr model_table = nullptr;
  fs::path dir;
  TeldTempDir tmp_dir_{"teld_impl"};
};

// One composite refined by a single leaf, whose contract d supports c. The tests look the leaf up
// by its component name, leaf, not by its instance name, s.
const char* const kImplSpec =
    "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G a;\nREFINEMENT\n  SUB s : leaf;\n"
    "  CONTRACT c REFINEDBY s.d;\n"
    "COMPONENT leaf\nINTERFACE\n  INPUT PORT a : boolean;\n  OUTPUT PORT n : integer;\n"
    "  CONTRACT d assume : TRUE; guarantee : G a;\n";

// Works without both(), as no specification is needed to compare the environments. The globals
// cmps, marvo_historyFile and the tool name are recorded or set first and checked again after the
// second environment has gone.
TEST_F(TeldImplEnvTest, TheSecondEnvironmentStandsBesideTheFirstWithItsOptions) {
  const cmp_struct_ptr first_cmps = cmps;
  MarvoCore_set_tool_name("teld");
  first->set_option(TELD_OPT_IGNORE_WARNINGS, true);
  OptsHandler_set_int_option_value(first->opts, "verbose_level", 0);
  TraceMgr_ptr first_traces = traces(first->env);
  // More than one plugin is required so that the last index is not 0; a copied default of 0 could
  // not be told from one that merely starts at 0.
  ASSERT_GT(TraceMgr_get_plugin_size(first_traces), 1);
  TraceMgr_set_default_plugin(first_traces, TraceMgr_get_plugin_size(first_traces) - 1);

  std::FILE* history = std::tmpfile();
  marvo_historyFile = history;

  second = TeldEnvUtils_create_and_setup_env_for_impl(first->env);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(cmps, first_cmps) << "the first environment's build state stays the current one";
  EXPECT_EQ(marvo_historyFile, history);
  auto* opts2 = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(second, ENV_OPTS_HANDLER));
  EXPECT_NE(opts2, first->opts);
  EXPECT_TRUE(OptsHandler_get_bool_option_value(opts2, TELD_OPT_IGNORE_WARNINGS));
  EXPECT_EQ(TraceMgr_get_default_plugin(traces(second)), TraceMgr_get_plugin_size(first_traces) - 1);
  EXPECT_TRUE(MarvoEnv_get_flag(second, ENV_FLAG_CORES_INITIALIZED)) << "the extension layer is up";
  EXPECT_TRUE(MarvoEnv_has_value(second, "env_teld_prop_dba")) << "the contract package is up";
  // Separate node managers are why nodes must be ported between the two environments instead of
  // being shared.
  EXPECT_NE(MarvoEnv_get_value(second, ENV_NODE_MGR), MarvoEnv_get_value(first->env, ENV_NODE_MGR));

  // Its encoders come and go without touching the first environment's.
  TeldEnvUtils_add_zolt_and_encoders_to_env(second);
  // All three encoders must appear in the second environment while the two probed in the first
  // stay absent, and the removal below must take all three away again.
  EXPECT_TRUE(MarvoEnv_has_value(second, ENV_BOOL_ENCODER));
  EXPECT_TRUE(MarvoEnv_has_value(second, ENV_BDD_ENCODER));
  EXPECT_TRUE(MarvoEnv_has_value(second, ENV_ZOLT_ENCODER)) << "the SMT encoder joins them";
  EXPECT_FALSE(MarvoEnv_has_value(first->env, ENV_BDD_ENCODER));
  EXPECT_FALSE(MarvoEnv_has_value(first->env, ENV_ZOLT_ENCODER));
  TeldEnvUtils_remove_zolt_and_encoders_from_env(second);
  EXPECT_FALSE(MarvoEnv_has_value(second, ENV_BOOL_ENCODER));
  EXPECT_FALSE(MarvoEnv_has_value(second, ENV_BDD_ENCODER));
  EXPECT_FALSE(MarvoEnv_has_value(second, ENV_ZOLT_ENCODER));

  // Destroyed inside the test so that the globals can be checked afterwards; the null stops
  // TearDown from destroying it a second time.
  TeldEnvUtils_destroy_env_for_impl(second);
  second = nullptr;
  EXPECT_EQ(cmps, first_cmps);
  EXPECT_EQ(marvo_historyFile, history) << "the first environment's history file stays open";
  // An unchanged pointer does not show that the stream is still open, so the test also writes to
  // it.
  EXPECT_GE(std::fputs("history\n", history), 0);
  // Cleared before the stream is closed, so the global never refers to a closed file.
  marvo_historyFile = nullptr;
  std::fclose(history);
  EXPECT_STREQ(MarvoCore_get_tool_name(), "teld") << "the tool's identity stays";
  MarvoCore_free_data();
  // The first environment still works after the second one is gone.
  EXPECT_NE(first->formula("a & b"), Nil);
}

// Ids run one ahead of indexes here: the earlier trace takes index 0, "unclaimed" index 1, and
// "claimed" index 2 with id 3. Leaving the unclaimed trace out of the port would shift the last
// one to id 2.
TEST_F(TeldImplEnvTest, TracesComeBackInOrderUnderTheNumbersTheLeafGaveThem) {
  // The first environment holds a trace already: the second numbers its
  // own after it.
  first_traces_before = 1;
  ASSERT_NO_FATAL_FAILURE(both(kImplSpec));
  const int unclaimed = record_trace("unclaimed");
  const int claimed = record_trace("claimed");
  EXPECT_EQ(unclaimed, 1);
  EXPECT_EQ(Trace_get_id(TraceMgr_get_trace_at_index(traces(second), claimed)), 3);
  // Component names are plain atoms, whereas name2() wraps its atom in a DOT, so the first
  // environment's atom is ported instead.
  node_ptr leaf_name2 = E2E_port_node(first->env, second, first->atom("leaf"));
  // Only the second trace is tied to a component, which leaves the first as the case without one.
  TeldSpec_add_rel_trace_comp(second_spec, claimed, TeldSpec_get_component(second_spec, leaf_name2),
                              TELD_TRACE_CHECK_IMPLEMENTATION);
  TeldEnvUtils_port_result(second, first->env, second_spec, first_spec);
  // One earlier trace plus the two ported ones.
  ASSERT_EQ(TraceMgr_get_size(traces(first->env)), 3);
  // A trace no check claimed comes back too, without a component: the
  // numbers after it stay those the leaf printed.
  EXPECT_STREQ(Trace_get_desc(TraceMgr_get_trace_at_index(traces(first->env), unclaimed)), "unclaimed");
  EXPECT_EQ(TeldSpec_get_comp_info_from_trace(first_spec, unclaimed), nullptr);
  Trace_ptr back = TraceMgr_get_trace_at_index(traces(first->env), claimed);
  EXPECT_STREQ(Trace_get_desc(back), "claimed");
  EXPECT_EQ(Trace_get_id(back), 3);
  EXPECT_EQ(TeldSpec_get_comp_info_from_trace(first_spec, claimed),
            TeldSpec_get_component(first_spec, first->atom("leaf")));
}

TEST_F(TeldImplEnvTest, ARecordedTraceComesBackWithItsComponentAndCheck) {
  ASSERT_NO_FATAL_FAILURE(both(kImplSpec));
  // The specification was compiled again: same components, other nodes.
  node_ptr leaf_name2 = E2E_port_node(first->env, second, first->atom("leaf"));
  // Found through the ported name; it has to be another object than the first specification's
  // leaf, otherwise the component check after the port would prove nothing about the mapping.
  TeldComponent_ptr leaf = TeldSpec_get_component(second_spec, leaf_name2);
  ASSERT_NE(leaf, nullptr);
  ASSERT_NE(TeldSpec_get_component(first_spec, first->atom("leaf")), nullptr);
  EXPECT_NE(TeldSpec_get_component(first_spec, first->atom("leaf")), leaf);

  const int index = record_trace("implementation");
  TeldSpec_add_rel_trace_comp(second_spec, index, leaf, TELD_TRACE_CHECK_IMPLEMENTATION);
  // Ported traces are added at the end, so the old size is also the index of the new trace.
  const int before = TraceMgr_get_size(traces(first->env));
  TeldEnvUtils_port_result(second, first->env, second_spec, first_spec);
  ASSERT_EQ(TraceMgr_get_size(traces(first->env)), before + 1);

  const int ported_index = before;
  EXPECT_EQ(TeldSpec_get_comp_info_from_trace(first_spec, ported_index),
            TeldSpec_get_component(first_spec, first->atom("leaf")));
  EXPECT_EQ(TeldSpec_get_categ_check_from_trace(first_spec, ported_index), TELD_TRACE_CHECK_IMPLEMENTATION);

  Trace_ptr source = TraceMgr_get_trace_at_index(traces(second), index);
  Trace_ptr ported = TraceMgr_get_trace_at_index(traces(first->env), ported_index);
  EXPECT_STREQ(Trace_get_desc(ported), "implementation");
  // Asserted, not just expected, because the loop below moves through both traces together and
  // tests only the ported one for its end.
  ASSERT_EQ(Trace_get_length(ported), Trace_get_length(source));
  // The model went there and back: the same symbols, kinds, types, layers
  // and classes as the first environment's own table.
  SymbTable_ptr table = Trace_get_symb_table(ported);
  EXPECT_EQ(SymbTable_get_environment(table), first->env);
  // Inclusion is checked both ways, so a symbol dropped on the way and a symbol added on the way
  // are each noticed.
  EXPECT_TRUE(SymbTable_is_included(model(), table));
  EXPECT_TRUE(SymbTable_is_included(table, model()));
  EXPECT_TRUE(SymbTable_is_layer_in_class(table, "tableau", "Tableau Class"));
  EXPECT_EQ(SymbTable_get_define_body(table, first->top("d")), SymbTable_get_define_body(model(), first->top("d")));
  TraceIter from = Trace_first_iter(source);
  for (TraceIter to = Trace_first_iter(ported); to != TRACE_END_ITER; to = TraceIter_get_next(to)) {
    for (const char* s : {"a", "n", "z"}) {
      SCOPED_TRACE(s);
      // Both sides are nodes of the first environment: the source value is ported once more, and
      // equal values then give the same pointer.
      EXPECT_EQ(Trace_step_get_value(ported, to, first->top(s)),
                E2E_port_node(second, first->env, Trace_step_get_value(source, from, name2(s))));
    }
    from = TraceIter_get_next(from);
  }
  // Fixed values are checked besides the comparison above, which would also hold if both traces
  // were equally wrong. The last n is 10 + 2 = 12.
  EXPECT_EQ(Trace_step_get_value(ported, Trace_first_iter(ported), first->top("a")), first->op(FALSE, Nil));
  EXPECT_EQ(Trace_step_get_value(ported, Trace_last_iter(ported), first->top("n")), first->num(12));
  EXPECT_EQ(Trace_step_get_value(ported, Trace_last_iter(ported), first->top("z")), first->op(TRUE, Nil))
      << "a frozen value holds in every step";
}

// A timed counterexample of a leaf comes back timed, over a table that
// keeps its clock: each step's time, elapse and iota, the clock that grows
// along the loop, and the loop itself, whose grown values the core's test
// of equal states would refuse.
TEST_F(TeldImplEnvTest, ATimedTraceComesBackTimedWithItsElapsesAndLoop) {
  ASSERT_NO_FATAL_FAILURE(both(kImplSpec));
  // Clocks are real in the continuous domain, as the timed option sets it.
  for (MarvoEnv_ptr e : {first->env, second}) {
    // Set in both environments before the clock is declared, so that its type means the same on
    // each side.
    MarvoEnv_set_or_replace_value(e, ENV_TIME_DOMAIN_TYPE, NODE_FROM_INT(TIME_DOMAIN_CONTINUOUS));
  }
  TeldComponent_ptr leaf = TeldSpec_get_component(second_spec, E2E_port_node(first->env, second, first->atom("leaf")));
  ASSERT_NE(leaf, nullptr);
  auto* nodes2 = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(second, ENV_NODE_MGR));
  // Built directly in the second environment and not from model(), which has no clock; the first
  // environment therefore meets k only through the port.
  SymbTable_ptr st = SymbTable_create(second);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(layer, name2("k"), SymbType_create(second, TAG_CLOCK, Nil));
  SymbLayer_declare_state_var(layer, name2("a"), SymbType_create(second, TAG_BOOLEAN, Nil));
  NodeList_ptr lang = NodeList_create();
  NodeList_append(lang, name2("k"));
  NodeList_append(lang, name2("a"));
  NodeList_ptr diverging = NodeList_create();
  NodeList_append(diverging, name2("k"));
  Trace_ptr t = TimedTrace_create(st, "timed", TRACE_TYPE_CNTEXAMPLE, lang, diverging, false, false);
  NodeList_destroy(lang);
  NodeList_destroy(diverging);
  SymbTable_destroy(st);
  // The symbolic value k + 1, shared by the last two steps, stands for a clock that grows. It is
  // an expression over k and not a constant, so the port has to rebuild it with the first
  // environment's name.
  node_ptr grown = NodeMgr_find_node(nodes2, PLUS, name2("k"), value2(NUMBER, 1));
  const node_ptr clocks[] = {value2(NUMBER, 0), grown, grown};
  // Step k gets time k and an elapse of 1, giving times 0, 1 and 2; a is TRUE in the first step
  // only.
  for (int k = 0; k < 3; ++k) {
    TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
    Trace_step_put_value(t, step, name2("k"), clocks[k]);
    Trace_step_put_value(t, step, name2("a"), value2(k == 0 ? TRUE : FALSE));
    TimedTrace_set_time(t, step, value2(NUMBER, k));
    TimedTrace_set_delta(t, step, value2(NUMBER, 1));
    TimedTrace_set_iota(t, step, value2(TRUE));
  }
  Trace_freeze(t);
  // Steps are counted from one here, so 2 is the middle step, the one with k == 1 in the
  // comparison loop below. The loop is forced and not left to a comparison of states.
  Trace_step_force_loopback(t, Trace_ith_iter(t, 2));
  const int index = TraceMgr_register_trace(traces(second), t);
  TeldSpec_add_rel_trace_comp(second_spec, index, leaf, TELD_TRACE_CHECK_IMPLEMENTATION);
  const int before = TraceMgr_get_size(traces(first->env));
  // Reading the messages also empties them, so the check after the port sees only what the port
  // itself reported.
  first->errors();
  TeldEnvUtils_port_result(second, first->env, second_spec, first_spec);
  ASSERT_EQ(TraceMgr_get_size(traces(first->env)), before + 1);
  EXPECT_EQ(first->errors(), "") << "no loop is tested on grown values";

  Trace_ptr ported = TraceMgr_get_trace_at_index(traces(first->env), before);
  ASSERT_TRUE(TimedTrace_is_timed(ported));
  SymbTable_ptr table = Trace_get_symb_table(ported);
  EXPECT_TRUE(SymbType_is_clock(SymbTable_get_var_type(table, first->top("k"))));
  // The list of diverging symbols must come back too, holding just the clock as a name of the
  // first environment.
  NodeList_ptr ported_diverging = InfiniteTrace_get_diverging_symbs(ported);
  ASSERT_EQ(NodeList_get_length(ported_diverging), 1);
  EXPECT_EQ(NodeList_get_elem_at(ported_diverging, NodeList_get_first_iter(ported_diverging)), first->top("k"));
  ASSERT_EQ(Trace_get_length(ported), Trace_get_length(t));
  TraceIter from = Trace_first_iter(t);
  int k = 0;
  for (TraceIter to = Trace_first_iter(ported); to != TRACE_END_ITER; to = TraceIter_get_next(to), ++k) {
    SCOPED_TRACE(k);
    auto back = [&](node_ptr n) { return E2E_port_node(second, first->env, n); };
    EXPECT_EQ(Trace_step_get_value(ported, to, first->top("k")), back(Trace_step_get_value(t, from, name2("k"))));
    EXPECT_EQ(TimedTrace_get_time(ported, to), first->num(k));
    EXPECT_EQ(TimedTrace_get_delta(ported, to), first->num(1));
    EXPECT_EQ(TimedTrace_get_iota(ported, to), first->op(TRUE, Nil));
    // True for exactly one step, so a loop that was lost, moved or repeated fails here.
    EXPECT_EQ(Trace_step_is_loopback(ported, to), k == 1);
    from = TraceIter_get_next(from);
  }
}

}  // namespace
