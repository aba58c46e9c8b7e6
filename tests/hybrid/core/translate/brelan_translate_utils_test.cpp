// Carrying hierarchies, assignments and synchronisations between two
// environments: a named process's invariant moves into INIT and the
// moves, unsupported sections are refused, only the first context of an
// assignment list is copied.
#include <cstdio>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/prob/prop/PropDb.h"
#include "hybrid/core/translate/BrelanTranslate.h"
#include "hybrid/core/translate/brelan_translate_utils.h"
#include "hybrid/core/translate/brelan_trace_utils.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "teld_test_logged.h"

namespace {

// Gives each test a source environment with the packages started and a destination environment
// made from it. Symbols are declared in the source's "model" layer and then carried over.
class TranslateUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The core data is shared by the whole process. The fixture creates it when no tool name is
    // set yet, and remembers that so that TearDown frees just what this fixture made.
    made_data_ = MarvoCore_get_tool_name() == nullptr;
    if (made_data_) MarvoCore_init_data();
    src = MarvoEnv_create();
    const MarvoPkgPair pairs[] = {
        {AddonsCore_Init, AddonsCore_Quit},
        {Tavox_Init, Tavox_Quit},
        {Brelan_init, Brelan_quit},
        {Cmd_init_cmd, Cmd_quit_cmd},
    };
    // The last argument is the length of the array above and has to change with it.
    MarvoCore_init(src, pairs, 4);
    history = std::tmpfile();
    marvo_historyFile = history;
    dst = brelan_env_utils_create(src, &record);
    layer = SymbTable_create_layer(MarvoEnv_get_symb_table(src), "model", SYMB_LAYER_POS_DEFAULT);
  }
  void TearDown() override {
    // The destination goes first, while the source it was made from still exists, and its record
    // goes with it.
    brelan_env_utils_destroy(dst, record);
    MarvoCore_quit_extended(src, true);
    MarvoEnv_destroy(src);
    if (made_data_) MarvoCore_free_data();
  }
  node_ptr atom(MarvoEnv_ptr env, const char* text) { return sym_intern(env, text); }
  // Returns the shared node for this kind and these children, so two nodes built alike in one
  // environment have the same address. The tests use this to compare whole expressions with ==.
  // Nodes of different environments cannot be compared that way.
  node_ptr find(MarvoEnv_ptr env, int kind, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
  }
  // Builds the flattened name DOT(DOT(Nil, p), v), which prints as "p.x" for "p" and "x".
  node_ptr name(MarvoEnv_ptr env, const char* p, const char* v) {
    return find(env, DOT, find(env, DOT, Nil, atom(env, p)), atom(env, v));
  }
  // Every source symbol copied into the destination; the map of the copy.
  BrelanTranslateMap_ptr copy_all_symbols() {
    // Symbols declared after this call are not carried over, so the tests declare theirs first.
    // The caller destroys the returned map.
    BrelanTranslateMap_ptr map = BrelanTranslateMap_create();
    Set_t none = Set_MakeEmpty();
    brelan_translate_utils_copy_symbols(src, dst, map, none);
    Set_ReleaseSet(none);
    return map;
  }
  // Expressions of two environments are compared as text, because their nodes are different
  // objects even when they mean the same. A null text becomes an empty string.
  std::string show(MarvoEnv_ptr env, node_ptr n) {
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string result = text != nullptr ? text : "";
    MMfree(text);
    return result;
  }

  MarvoEnv_ptr src = nullptr;
  MarvoEnv_ptr dst = nullptr;
  // Made together with the destination and needed again to destroy it.
  cmp_struct_ptr record = nullptr;
  SymbLayer_ptr layer = nullptr;
  std::FILE* history = nullptr;
  bool made_data_ = false;
};

// One hierarchy with the invariant p.x > 0 is copied twice, once under the process name p and once
// with Nil, which stands for the main process. The first copy must express the invariant through
// INIT and TRANS, the second must keep it as INVAR.
TEST_F(TranslateUtilsTest, NamedProcessInvariantMovesIntoInitAndMoves) {
  node_ptr x = name(src, "p", "x");
  SymbLayer_declare_state_var(layer, x, SymbTablePkg_real_type(src));
  // The event variable with the stutter value, as the translations
  // declare it.
  node_ptr stutter = brelan_utils_get_stutter_event_value(src);
  // Both values of the event variable are declared as constants as well as being listed in its
  // enumeration type below.
  SymbLayer_declare_constant(layer, atom(src, "a"));
  SymbLayer_declare_constant(layer, stutter);
  node_ptr values =
      NodeMgr_cons(MarvoEnv_get_node_mgr(src), atom(src, "a"), NodeMgr_cons(MarvoEnv_get_node_mgr(src), stutter, Nil));
  SymbLayer_declare_input_var(layer, name(src, "p", "EVENT"), SymbType_create(src, TAG_ENUM, values));
  FlatHierarchy_ptr fh = FlatHierarchy_create(MarvoEnv_get_symb_table(src));
  FlatHierarchy_set_invar(fh, find(src, GT, x, find(src, NUMBER, NODE_FROM_INT(0))));
  BrelanTranslateMap_ptr map = copy_all_symbols();
  EXPECT_TRUE(SymbTable_is_symbol_var(MarvoEnv_get_symb_table(dst), name(dst, "p", "x")));
  Set_t vars = Set_MakeSingleton(x);
  FlatHierarchy_ptr copy = brelan_translate_utils_copy_hierarchy(src, dst, fh, find(src, DOT, Nil, atom(src, "p")),
                                                                 vars, brelan_utils_get_event_symbol(dst), Nil);
  // Nothing may be left in INVAR once the condition has moved, and it is found again in two
  // places: p.x > 0 for the initial states and next(p.x > 0) for the moves. The stutter move holds
  // the variable still with next(p.x) = p.x.
  EXPECT_EQ(FlatHierarchy_get_invar(copy), Nil);
  EXPECT_EQ(show(dst, FlatHierarchy_get_init(copy)), "p.x > 0");
  const std::string trans = show(dst, FlatHierarchy_get_trans(copy));
  EXPECT_NE(trans.find("next(p.x > 0)"), std::string::npos) << trans;
  EXPECT_NE(trans.find("next(p.x) = p.x"), std::string::npos) << trans;
  // The main process keeps its sections.
  FlatHierarchy_ptr main = brelan_translate_utils_copy_hierarchy(
      src, dst, fh, Nil, vars, brelan_utils_get_event_symbol(dst), ExprMgr_true(MarvoEnv_get_expr_mgr(dst)));
  EXPECT_EQ(show(dst, FlatHierarchy_get_invar(main)), "p.x > 0");
  // The main process gets no stutter move and no moved invariant, so its transition section stays
  // empty even though true was passed as the last argument.
  EXPECT_EQ(FlatHierarchy_get_trans(main), Nil);
  Set_ReleaseSet(vars);
  FlatHierarchy_destroy(main);
  FlatHierarchy_destroy(copy);
  FlatHierarchy_destroy(fh);
  BrelanTranslateMap_destroy(map);
}

// The check reports a refused section by raising an error, so it has to run under
// ErrorMgr_protect, which then returns false. The name handed in, here "ASYNC2SYNC", appears in
// the message.
TEST_F(TranslateUtilsTest, UnsupportedSectionsAreRefused) {
  FlatHierarchy_ptr fh = FlatHierarchy_create(MarvoEnv_get_symb_table(src));
  FlatHierarchy_set_compassion(fh, NodeMgr_cons(MarvoEnv_get_node_mgr(src), atom(src, "c"), Nil));
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(src);
  // The capture has to be in place before the guarded call, or the message would go out unseen.
  TeldStreamCapture err(TeldStreamCapture::error_of(MarvoEnv_get_stream_mgr(src)));
  EXPECT_FALSE(ErrorMgr_protect(errors, [&] { brelan_translate_utils_has_unsup_section(src, fh, "ASYNC2SYNC"); }));
  EXPECT_NE(err.take().find("Compassion constraints are not handled in the ASYNC2SYNC translation!\n"),
            std::string::npos);
  FlatHierarchy_set_compassion(fh, Nil);
  FlatHierarchy_destroy(fh);
}

// An assignment list is a list of pairs of a context and its assignments. The source here is ((Nil
// . a := b) (Nil . c := d)), and the copy is ((Nil . a := b)).
TEST_F(TranslateUtilsTest, OnlyTheFirstContextOfAnAssignmentListIsCopied) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(src);
  node_ptr a = find(src, EQDEF, atom(src, "a"), atom(src, "b"));
  node_ptr c = find(src, EQDEF, atom(src, "c"), atom(src, "d"));
  node_ptr list =
      NodeMgr_cons(nodes, NodeMgr_cons(nodes, Nil, a), NodeMgr_cons(nodes, NodeMgr_cons(nodes, Nil, c), Nil));
  node_ptr copy = brelan_translate_utils_copy_assign_list(src, dst, list, brelan_translate_utils_copy_assign, nullptr);
  ASSERT_NE(copy, Nil);
  EXPECT_EQ(cdr(copy), Nil);
  EXPECT_EQ(car(car(copy)), Nil);
  // The expected node is built in the destination, so the address comparison also proves that the
  // copied assignment belongs there and not to the source.
  EXPECT_EQ(cdr(car(copy)), find(dst, EQDEF, atom(dst, "a"), atom(dst, "b")));
}

// A trace found on the translated model has to be readable in terms of the source model. The test
// follows one from the destination to the source, compares it there, maps it forward again, and
// ends with a property whose trace number is wrong.
TEST_F(TranslateUtilsTest, CounterexampleCarriedBackToTheSource) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(src);
  node_ptr x = name(src, "p", "x");
  node_ptr t = name(src, "p", "time");
  SymbLayer_declare_state_var(layer, x, SymbTablePkg_integer_type(src));
  SymbLayer_declare_state_var(layer, t, SymbTablePkg_real_type(src));
  BrelanTranslateMap_ptr map = copy_all_symbols();
  ASSERT_TRUE(SymbTable_is_symbol_var(st, x));

  // A counterexample of the translated model over p.x and p.time.
  NodeList_ptr language = NodeList_create();
  NodeList_append(language, name(dst, "p", "x"));
  NodeList_append(language, name(dst, "p", "time"));
  Trace_ptr ce = Trace_create(MarvoEnv_get_symb_table(dst), "ce", TRACE_TYPE_CNTEXAMPLE, language, false);
  NodeList_destroy(language);
  for (int v : {1, 2, 3}) {
    TraceIter step = Trace_is_empty(ce) ? Trace_first_iter(ce) : Trace_append_step(ce);
    // A value needs an existing step to go into, so an iterator at the end is replaced by a new
    // step.
    if (TraceIter_is_end(step)) step = Trace_append_step(ce);
    Trace_step_put_value(ce, step, name(dst, "p", "x"), find(dst, NUMBER, NODE_FROM_INT(v)));
    Trace_step_put_value(ce, step, name(dst, "p", "time"), find(dst, NUMBER, NODE_FROM_INT(10 * v)));
  }
  const int index = TraceMgr_register_trace(MarvoEnv_get_trace_mgr(dst), ce);
  Prop_ptr dst_prop = Prop_create_partial(dst, find(dst, TRUE, Nil), Prop_Invar);
  Prop_set_status(dst_prop, Prop_False);
  // A property stores the trace's index plus one, because 0 means that it has no trace. Index 0 is
  // therefore stored as 1, and the lookup further down subtracts one again.
  Prop_set_trace(dst_prop, index + 1);
  Prop_ptr src_prop = Prop_create_partial(src, find(src, TRUE, Nil), Prop_Invar);

  // An abstraction's False is no verdict; the trace comes along.
  brelan_trace_utils_env_copy_trace(src, dst, map, src_prop, dst_prop, true);
  // The last argument marks the translated model as an abstraction, whose counterexample may not
  // exist in the source. The property keeps its unchecked status and receives the trace all the
  // same.
  EXPECT_EQ(Prop_get_status(src_prop), Prop_Unchecked);
  ASSERT_GE(Prop_get_trace(src_prop), 1);
  Trace_ptr back = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(src), Prop_get_trace(src_prop) - 1);
  EXPECT_EQ(Trace_get_length(back), Trace_get_length(ce));
  // p.time is declared in the source and has an entry in the map, yet the carried trace leaves it
  // out of its language.
  EXPECT_FALSE(Trace_symbol_in_language(back, t));
  TraceIter s1 = Trace_first_iter(back);
  TraceIter s2 = Trace_first_iter(ce);
  // The loop ends with the shorter trace, so the comparison of lengths above is what rules out a
  // missing tail.
  for (; !TraceIter_is_end(s1) && !TraceIter_is_end(s2); s1 = TraceIter_get_next(s1), s2 = TraceIter_get_next(s2)) {
    // The two values live in different environments and are compared as printed text.
    EXPECT_EQ(show(src, Trace_step_get_value(back, s1, x)),
              show(dst, Trace_step_get_value(ce, s2, name(dst, "p", "x"))));
  }
  // There and back again: the shared symbol has the same values.
  Trace_ptr again = brelan_trace_utils_map(src, dst, back, map, true);
  s1 = Trace_first_iter(again);
  s2 = Trace_first_iter(ce);
  for (; !TraceIter_is_end(s1) && !TraceIter_is_end(s2); s1 = TraceIter_get_next(s1), s2 = TraceIter_get_next(s2)) {
    // Both traces are over the destination here, so equal values are the same node and no printing
    // is needed.
    EXPECT_EQ(Trace_step_get_value(again, s1, name(dst, "p", "x")), Trace_step_get_value(ce, s2, name(dst, "p", "x")));
  }
  // This trace was never registered, so the test destroys it. The other two are held by the trace
  // managers of their environments.
  Trace_destroy(again);

  // A trace number naming no trace leaves none, not trace 0.
  Prop_set_trace(dst_prop, 99);
  // With false as the last argument the verdict is carried over too, unlike in the first call.
  brelan_trace_utils_env_copy_trace(src, dst, map, src_prop, dst_prop, false);
  EXPECT_EQ(Prop_get_status(src_prop), Prop_False);
  // The property still held the number of the trace copied earlier. It has to be cleared, or the
  // property would point to a counterexample of another run.
  EXPECT_EQ(Prop_get_trace(src_prop), 0);
  Prop_destroy(src_prop);
  Prop_destroy(dst_prop);
  BrelanTranslateMap_destroy(map);
}

// With p.x = 5, p.delta is p.x + 1 = 6 and p.w is p.x - 1. The mapped trace must have a value for
// p.delta whatever the option says, and one for p.w just when defines are shown.
TEST_F(TranslateUtilsTest, OnlyDeltaDefinesAreEvaluatedUnlessDefinesAreShown) {
  node_ptr x = name(src, "p", "x");
  SymbLayer_declare_state_var(layer, x, SymbTablePkg_integer_type(src));
  node_ptr one = find(src, NUMBER, NODE_FROM_INT(1));
  SymbLayer_declare_define(layer, name(src, "p", "delta"), Nil, find(src, PLUS, x, one));
  SymbLayer_declare_define(layer, name(src, "p", "w"), Nil, find(src, MINUS, x, one));
  BrelanTranslateMap_ptr map = copy_all_symbols();
  NodeList_ptr language = NodeList_create();
  for (const char* v : {"x", "delta", "w"}) NodeList_append(language, name(dst, "p", v));
  for (const bool shown : {false, true}) {
    // The option is set in the source environment, which is the one the trace is mapped into.
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(src);
    if (shown) {
      set_show_defines_in_traces(opts);
    } else {
      unset_show_defines_in_traces(opts);
    }
    Trace_ptr ce = Trace_create(MarvoEnv_get_symb_table(dst), "ce", TRACE_TYPE_CNTEXAMPLE, language, false);
    TraceIter step = Trace_first_iter(ce);
    if (TraceIter_is_end(step)) step = Trace_append_step(ce);
    // The test puts in a value for p.x alone, so the 6 expected below has to come from the define.
    Trace_step_put_value(ce, step, name(dst, "p", "x"), find(dst, NUMBER, NODE_FROM_INT(5)));
    Trace_ptr back = brelan_trace_utils_map(dst, src, ce, map, false);
    TraceIter b = Trace_first_iter(back);
    ASSERT_FALSE(TraceIter_is_end(b));
    EXPECT_EQ(Trace_step_get_value(back, b, x), find(src, NUMBER, NODE_FROM_INT(5)));
    // The value is read in the next check, so a missing one stops the test here with a clear
    // reason.
    ASSERT_TRUE(Trace_symbol_is_assigned(back, b, name(src, "p", "delta")));
    EXPECT_EQ(show(src, Trace_step_get_value(back, b, name(src, "p", "delta"))), "6");
    EXPECT_EQ(Trace_symbol_is_assigned(back, b, name(src, "p", "w")), shown);
    Trace_destroy(back);
    Trace_destroy(ce);
  }
  // Both rounds create their trace from this list, so it is freed after the loop.
  NodeList_destroy(language);
  BrelanTranslateMap_destroy(map);
}

// A process with a single event can have its event symbol as a define, which has no room for
// another value. The translation turns it into an input variable over the old event and the extra
// value.
TEST_F(TranslateUtilsTest, EventDefineBecomesAnInputWithTheExtraValue) {
  // q's event variable is a define naming its single event.
  SymbLayer_declare_constant(layer, atom(src, "go"));
  node_ptr qe = name(src, "q", "EVENT");
  SymbLayer_declare_define(layer, qe, Nil, atom(src, "go"));
  node_ptr target = name(dst, "q", "EVENT");
  BrelanTranslateMap_ptr map = BrelanTranslateMap_create();
  // The map alone tells the declaring function which name to use. The test has declared nothing
  // under that name in the destination.
  BrelanTranslateMap_add_symb_bijection(map, qe, target);
  Set_t vars = Set_MakeSingleton(qe);
  node_ptr stutter = brelan_utils_get_stutter_event_value(dst);
  brelan_translate_utils_declare_events(src, dst, map, vars, stutter);
  SymbTable_ptr st = MarvoEnv_get_symb_table(dst);
  ASSERT_TRUE(SymbTable_is_symbol_input_var(st, target));
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, stutter));
  // The extra value comes first and the define's one event after it, so the define go becomes the
  // enumeration {stutter, go}.
  EXPECT_EQ(show(dst, SymbType_get_enum_type_values(SymbTable_get_var_type(st, target))), "stutter, go");
  // The variable's layer is available in the destination under the name of the source layer.
  EXPECT_TRUE(SymbTable_has_layer(st, "model"));
  Set_ReleaseSet(vars);
  BrelanTranslateMap_destroy(map);
}

// Printing needs certain layers registered with the trace manager, some of which may be there
// already. The first helper returns the names it had to add, and the second removes exactly those,
// so a registration made by someone else survives.
TEST_F(TranslateUtilsTest, PrintingLeavesTheLayersOthersRegistered) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(src);
  TraceMgr_register_layer(traces, "theirs");
  // "theirs" is registered already and is left out of the result; "mine" is missing, is added and
  // is returned.
  const std::vector<std::string> mine = brelan_trace_utils_register_missing_layers(traces, {"theirs", "mine"});
  EXPECT_EQ(mine, std::vector<std::string>{"mine"});
  EXPECT_TRUE(TraceMgr_is_layer_registered(traces, "mine"));
  brelan_trace_utils_unregister_layers(traces, mine);
  EXPECT_FALSE(TraceMgr_is_layer_registered(traces, "mine"));
  EXPECT_TRUE(TraceMgr_is_layer_registered(traces, "theirs"));
  TraceMgr_unregister_layer(traces, "theirs");
}

TEST_F(TranslateUtilsTest, UnregisteredTracePrintsWithTheDefaultPlugin) {
  node_ptr x = name(src, "p", "x");
  SymbLayer_declare_state_var(layer, x, SymbTablePkg_boolean_type(src));
  NodeList_ptr language = NodeList_create();
  NodeList_append(language, x);
  Trace_ptr trace = Trace_create(MarvoEnv_get_symb_table(src), "t", TRACE_TYPE_SIMULATION, language, false);
  NodeList_destroy(language);
  TraceIter step = Trace_first_iter(trace);
  if (TraceIter_is_end(step)) step = Trace_append_step(trace);
  Trace_step_put_value(trace, step, x, find(src, TRUE, Nil));
  // A plugin number that does not exist gives 1 as the result, while -1 selects the default plugin
  // and gives 0.
  EXPECT_EQ(brelan_trace_utils_print_unregistered_trace(src, trace, nullptr, 1000), 1);
  EXPECT_EQ(brelan_trace_utils_print_unregistered_trace(src, trace, nullptr, -1), 0);
  // Printing must not leave the trace with the trace manager, as the test destroys it itself on
  // the next line.
  EXPECT_FALSE(Trace_is_registered(trace));
  Trace_destroy(trace);
}

// Copying a hierarchy must also enter its assignments in the copy's lookup table. The source
// assigns next(p.x) twice, first 1 and then 2, and the lookup must return 1.
TEST_F(TranslateUtilsTest, CopiedAssignmentsAreRegisteredFirstOneKept) {
  node_ptr x = name(src, "p", "x");
  SymbLayer_declare_state_var(layer, x, SymbTablePkg_integer_type(src));
  BrelanTranslateMap_ptr map = copy_all_symbols();
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(src);
  node_ptr next_x = find(src, NEXT, x);
  node_ptr first = find(src, EQDEF, next_x, find(src, NUMBER, NODE_FROM_INT(1)));
  node_ptr second = find(src, EQDEF, next_x, find(src, NUMBER, NODE_FROM_INT(2)));
  node_ptr init = find(src, EQDEF, find(src, SMALLINIT, x), find(src, NUMBER, NODE_FROM_INT(0)));
  FlatHierarchy_ptr fh = FlatHierarchy_create(MarvoEnv_get_symb_table(src));
  // The three assignments form one context as AND(AND(init, first), second), so a walk from the
  // left meets the value 1 before the value 2.
  FlatHierarchy_set_assign(
      fh, NodeMgr_cons(nodes, NodeMgr_cons(nodes, Nil, find(src, AND, find(src, AND, init, first), second)), Nil));
  Set_t vars = Set_MakeSingleton(x);
  FlatHierarchy_ptr copy =
      brelan_translate_utils_copy_hierarchy(src, dst, fh, Nil, vars, brelan_utils_get_event_symbol(dst), Nil);
  node_ptr dx = name(dst, "p", "x");
  EXPECT_EQ(FlatHierarchy_lookup_assign(copy, find(dst, NEXT, dx)), find(dst, NUMBER, NODE_FROM_INT(1)));
  EXPECT_EQ(FlatHierarchy_lookup_assign(copy, find(dst, SMALLINIT, dx)), find(dst, NUMBER, NODE_FROM_INT(0)));
  // The initial and the next value are kept under their own keys, SMALLINIT and NEXT around the
  // variable. Neither may show up as an assignment to the plain variable.
  EXPECT_EQ(FlatHierarchy_lookup_assign(copy, dx), Nil);
  Set_ReleaseSet(vars);
  FlatHierarchy_destroy(copy);
  FlatHierarchy_destroy(fh);
  BrelanTranslateMap_destroy(map);
}

// The expression p.x > 0 & !q.w must become p.z > 0 & !q.w in the destination: the map decides the
// names, while operators and numbers are rebuilt as they are.
TEST_F(TranslateUtilsTest, TransExprRenamesMappedSymbolsAndPortsTheRest) {
  node_ptr x = name(src, "p", "x");
  node_ptr w = name(src, "q", "w");
  SymbLayer_declare_state_var(layer, x, SymbTablePkg_integer_type(src));
  SymbLayer_declare_state_var(layer, w, SymbTablePkg_boolean_type(src));
  // At this point both variables map to their own names. The pair added next gives p.x a new
  // image, and the translation has to follow that later one.
  BrelanTranslateMap_ptr map = copy_all_symbols();
  // p.x is renamed p.z in the destination; q.w keeps its name.
  BrelanTranslateMap_add_symb_bijection(map, x, name(dst, "p", "z"));
  node_ptr expr = find(src, AND, find(src, GT, x, find(src, NUMBER, NODE_FROM_INT(0))), find(src, NOT, w));
  // Written with destination nodes throughout, so a part left over from the source would make the
  // address comparison fail.
  node_ptr want = find(dst, AND, find(dst, GT, name(dst, "p", "z"), find(dst, NUMBER, NODE_FROM_INT(0))),
                       find(dst, NOT, name(dst, "q", "w")));
  EXPECT_EQ(BrelanTranslateMap_trans_expr(map, src, dst, expr), want)
      << show(dst, BrelanTranslateMap_trans_expr(map, src, dst, expr));
  BrelanTranslateMap_destroy(map);
}

// The trace holds f(1) = 3 and g(1) = 4 for two uninterpreted functions. Only f is declared in the
// source, so mapping the trace back must keep the value of f and drop that of g.
TEST_F(TranslateUtilsTest, RigidValuesTravelWhereTheirFunctionIsDeclared) {
  node_ptr x = name(src, "p", "x");
  node_ptr f = name(src, "p", "f");
  SymbLayer_declare_state_var(layer, x, SymbTablePkg_integer_type(src));
  SymbType_ptr arg = SymbTablePkg_integer_type(src);
  // An uninterpreted function of one integer argument with an integer result; the address of the
  // single type serves as the argument array.
  SymbLayer_declare_function(layer, f, Nil,
                             SymbType_create_nfunction(src, NFunction_create_uninterpreted(1, &arg, arg)));
  BrelanTranslateMap_ptr map = copy_all_symbols();
  // g is known to the destination only.
  SymbLayer_ptr dst_layer = SymbTable_get_layer(MarvoEnv_get_symb_table(dst), "model");
  ASSERT_NE(dst_layer, nullptr);
  node_ptr g = name(dst, "p", "g");
  SymbType_ptr darg = SymbTablePkg_integer_type(dst);
  SymbLayer_declare_function(dst_layer, g, Nil,
                             SymbType_create_nfunction(dst, NFunction_create_uninterpreted(1, &darg, darg)));
  NodeList_ptr language = NodeList_create();
  NodeList_append(language, name(dst, "p", "x"));
  Trace_ptr ce = Trace_create(MarvoEnv_get_symb_table(dst), "ce", TRACE_TYPE_CNTEXAMPLE, language, false);
  NodeList_destroy(language);
  auto number = [&](MarvoEnv_ptr e, int v) { return find(e, NUMBER, NODE_FROM_INT(v)); };
  // An application is an NFUNCTION node with the function's name on the left and the list of its
  // arguments on the right, here the one argument 1.
  node_ptr f1 = find(dst, NFUNCTION, name(dst, "p", "f"), find(dst, CONS, number(dst, 1), Nil));
  node_ptr g1 = find(dst, NFUNCTION, g, find(dst, CONS, number(dst, 1), Nil));
  ASSERT_TRUE(Trace_rigidfunctions_put_value(ce, f1, number(dst, 3)));
  ASSERT_TRUE(Trace_rigidfunctions_put_value(ce, g1, number(dst, 4)));
  // Collects the function values of a trace as text, so that traces of two environments can be
  // compared. The list handed out belongs to the caller and is destroyed here.
  auto values = [&](MarvoEnv_ptr e, Trace_ptr t) {
    std::vector<std::string> out;
    NodeList_ptr l = Trace_rigidfunctions_get_values(t);
    for (ListIter li = NodeList_get_first_iter(l); !ListIter_is_end(li); li = ListIter_get_next(li)) {
      out.push_back(show(e, static_cast<node_ptr>(NodeList_get_elem_at(l, li))));
    }
    NodeList_destroy(l);
    return out;
  };
  const std::vector<std::string> all = values(dst, ce);
  ASSERT_EQ(all.size(), 2u);
  Trace_ptr back = brelan_trace_utils_map(dst, src, ce, map, false);
  // Entry 0 is the value of f, which was put in first. It reads the same in both environments
  // because f keeps its name.
  EXPECT_EQ(values(src, back), std::vector<std::string>{all[0]});
  // Copying steps within one environment carries them too.
  NodeList_ptr src_language = NodeList_create();
  NodeList_append(src_language, x);
  Trace_ptr copy = Trace_create(MarvoEnv_get_symb_table(src), "copy", TRACE_TYPE_CNTEXAMPLE, src_language, false);
  TraceIter from = Trace_first_iter(back);
  TraceIter to = Trace_first_iter(copy);
  // The iterators are passed by address and start at the first step of each trace.
  brelan_trace_utils_copy_trace(src, back, copy, &from, &to, 0, src_language);
  NodeList_destroy(src_language);
  // The values of functions belong to the trace as a whole and not to a step, so copying the steps
  // has to take them along separately.
  EXPECT_EQ(values(src, copy), std::vector<std::string>{all[0]});
  Trace_destroy(copy);
  Trace_destroy(back);
  Trace_destroy(ce);
  BrelanTranslateMap_destroy(map);
}

// Creating a translation makes an environment of its own, and destroying it must not leave a
// layer, a plugin or a changed default plugin in the source. The state is recorded before the
// creation and compared after the destruction.
TEST_F(TranslateUtilsTest, DestroyedTranslationLeavesTheSourceAsItWas) {
  auto layers = [](MarvoEnv_ptr e) {
    std::vector<std::string> names;
    NodeList_ptr l = SymbTable_get_layers(MarvoEnv_get_symb_table(e));
    for (ListIter li = NodeList_get_first_iter(l); !ListIter_is_end(li); li = ListIter_get_next(li)) {
      names.push_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(l, li))));
    }
    return names;
  };
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(src);
  const std::vector<std::string> before = layers(src);
  const int plugins = TraceMgr_get_plugin_size(traces);
  const int default_plugin = TraceMgr_get_default_plugin(traces);
  BrelanTranslateBase_ptr t = BrelanTranslateBase_create(src, nullptr, nullptr);
  ASSERT_NE(BrelanTranslateBase_get_dst_env(t), nullptr);
  ASSERT_NE(BrelanTranslateBase_get_dst_env(t), src);
  MarvoEnv_ptr d = BrelanTranslateBase_get_dst_env(t);
  // A layer added to the destination must not turn up in the source's list at the end.
  SymbTable_create_layer(MarvoEnv_get_symb_table(d), "theirs", SYMB_LAYER_POS_DEFAULT);
  // Two translated properties: the database adopts one, the translation
  // keeps the other; each is freed once (the sanitizer sees a double free
  // or a leak).
  ASSERT_TRUE(MarvoEnv_has_value(d, ENV_PROP_DB));
  Prop_ptr s1 = Prop_create_partial(src, find(src, TRUE, Nil), Prop_Invar);
  Prop_ptr s2 = Prop_create_partial(src, find(src, FALSE, Nil), Prop_Invar);
  Prop_ptr adopted = Prop_create_partial(d, find(d, TRUE, Nil), Prop_Invar);
  Prop_ptr kept = Prop_create_partial(d, find(d, FALSE, Nil), Prop_Invar);
  // A result of 0 or more means that the database took the property in and now owns it.
  ASSERT_GE(PropDbAccessor_add(MarvoEnv_get_prop_db(d), adopted), 0);
  // Both pairs are recorded in the map, so when the translation is destroyed it has to tell the
  // adopted property from the one it must free itself.
  BrelanTranslateMap_add_prop_bijection(BrelanTranslateBase_get_map(t), s1, adopted);
  BrelanTranslateMap_add_prop_bijection(BrelanTranslateBase_get_map(t), s2, kept);
  // Takes the destination environment down as well, so d and the two properties made in it must
  // not be used from here on.
  BrelanTranslateBase_destroy(t);
  // The source properties stay the test's, although the map referred to them, and are destroyed
  // once the translation is gone.
  Prop_destroy(s1);
  Prop_destroy(s2);
  EXPECT_EQ(layers(src), before);
  EXPECT_EQ(TraceMgr_get_plugin_size(traces), plugins);
  EXPECT_EQ(TraceMgr_get_default_plugin(traces), default_plugin);
}

}  // namespace
