// The walker bases: the order and results of the stack-based walk, its
// children table, deep trees, unknown kinds reported to the caller; the
// translation base's lazy translation and abstract slots; the rewriter
// base's ranges and typed monitors.
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "extension/core/time/walker/BaseNodeWalker_private.h"
#include "extension/core/time/walker/TranslateBase_private.h"
#include "extension/core/time/wff/rewrite/BaseRewriter_private.h"
#include "time_fixture.h"

namespace {

// A walker that records each hook as "kind/phase" and answers from a table
// of (kind, phase) -> result.
struct Recorder {
  BaseNodeWalker_TAG parent;
  std::vector<std::string>* seen;
  int stop_kind;
  int stop_phase;
  int result;
};

int record_visit(BaseNodeWalker_ptr walker, node_ptr node, int phase) {
  Recorder* r = reinterpret_cast<Recorder*>(walker);
  const int kind = node == Nil ? 0 : node_get_type(node);
  r->seen->push_back(std::to_string(kind) + "/" + std::to_string(phase));
  return kind == r->stop_kind && phase == r->stop_phase ? r->result : BASE_NODE_WALKER_CONTINUE;
}

// Counts the hooks only, for deep trees.
int count_visit(BaseNodeWalker_ptr walker, node_ptr, int) {
  ++*reinterpret_cast<long*>(reinterpret_cast<Recorder*>(walker)->seen);
  return BASE_NODE_WALKER_CONTINUE;
}

class BaseWalkerTest : public TimeTest {
 protected:
  void SetUp() override {
    TimeTest::SetUp();
    walker = static_cast<Recorder*>(MMalloc(sizeof(Recorder)));
    base_node_walker_init(BASE_NODE_WALKER(walker), env, "recorder");
    BASE_NODE_WALKER(walker)->visit = record_visit;
    walker->seen = &seen;
    walker->stop_kind = -1;
    walker->stop_phase = -1;
    walker->result = 0;
  }
  void TearDown() override {
    BaseNodeWalker_destroy(BASE_NODE_WALKER(walker));
    TimeTest::TearDown();
  }
  std::string walk(node_ptr n) {
    seen.clear();
    const std::string report = report_of([&] { BaseNodeWalker_walk(BASE_NODE_WALKER(walker), n); });
    std::string text;
    for (const std::string& s : seen) text += (text.empty() ? "" : " ") + s;
    // The report's text without its "file ...: line ...: " prefix.
    const size_t at = report.find("unhandled");
    return report.empty() ? text : text + " !" + (at != std::string::npos ? report.substr(at) : report);
  }
  node_ptr a() { return atom_named("a"); }
  Recorder* walker = nullptr;
  std::vector<std::string> seen;
};

TEST_F(BaseWalkerTest, HooksComeInTreeOrderAndResultsCutTheWalk) {
  // AND(a, NOT(a)): 173, 165 and 174.
  node_ptr f = op(AND, a(), op(NOT, a()));
  EXPECT_EQ(walk(Nil), "");
  EXPECT_EQ(walk(f), "173/0 165/0 165/1 174/0 165/0 165/1 174/1 173/1");
  struct Case {
    int kind, phase, result;
    const char* hooks;
  };
  const Case cases[] = {
      {AND, 0, BASE_NODE_WALKER_SKIP, "173/0"},                          // children and post-visit skipped
      {NOT, 0, BASE_NODE_WALKER_SKIP, "173/0 165/0 165/1 174/0 173/1"},  // one subtree skipped
      {NOT, 0, BASE_NODE_WALKER_STOP, "173/0 165/0 165/1 174/0"},        // no further hook at all
      {ATOM, 1, BASE_NODE_WALKER_STOP, "173/0 165/0 165/1"},
      {AND, 1, BASE_NODE_WALKER_STOP, "173/0 165/0 165/1 174/0 165/0 165/1 174/1 173/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.phase));
    walker->stop_kind = c.kind;
    walker->stop_phase = c.phase;
    walker->result = c.result;
    EXPECT_EQ(walk(f), c.hooks);
  }
}

TEST_F(BaseWalkerTest, TheChildrenTableDecidesWhatIsVisited) {
  // CONS with a null tail and CONTEXT with a null context have one child;
  // a null child of a binary node is visited as null (kind 0 here).
  EXPECT_EQ(walk(op(CONS, a(), Nil)), "149/0 165/0 165/1 149/1");
  EXPECT_EQ(walk(op(CONTEXT, Nil, a())), "134/0 165/0 165/1 134/1");
  EXPECT_EQ(walk(op(CONTEXT, a(), a())), "134/0 165/0 165/1 165/0 165/1 134/1");
  EXPECT_EQ(walk(op(AND, Nil, a())), "173/0 0/0 0/1 165/0 165/1 173/1");
  // Leaves keep what they hold unvisited; X~ and time_until have one child,
  // at next both.
  EXPECT_EQ(walk(num(3)), "166/0 166/1");
  EXPECT_EQ(walk(op(X_TILDE, a(), a())), "265/0 165/0 165/1 265/1");
  EXPECT_EQ(walk(op(AT_NEXT, a(), a())), "270/0 165/0 165/1 165/0 165/1 270/1");
  struct Code {
    int kind;
    int code;
  };
  const Code codes[] = {{TIME, 0},       {PLUS_INFINITY, 0}, {CLOCK, 0},     {MATH_PI, 0},
                        {TIME_SINCE, 1}, {MATH_SQRT, 1},     {OP_GLOBAL, 1}, {AT_LAST, 3},
                        {MATH_POW, 3},   {IFTHENELSE, 3},    {RELEASES, 3},  {TRIGGERED, 3},
                        {MINU, 3},       {BIT, 0},           {VAR, -1},      {MODULE, -1}};
  for (const Code& c : codes) {
    EXPECT_EQ(base_node_walker_get_children_code(op(c.kind, a(), a())), c.code) << c.kind;
  }
  EXPECT_EQ(base_node_walker_get_children_code(Nil), 0);
}

TEST_F(BaseWalkerTest, AnUnknownKindIsAReportOfTheCallNotAnExit) {
  // VAR (141) is no expression: the walk reports it before any hook sees it.
  EXPECT_EQ(walk(op(AND, a(), op(VAR, a(), Nil))), "173/0 165/0 165/1 !unhandled node type: 141\n");
  EXPECT_EQ(walk(op(VAR, a(), Nil)), " !unhandled node type: 141\n");
}

TEST_F(BaseWalkerTest, ATreeOneHundredThousandDeepIsWalkedWithoutRecursion) {
  const int depth = 100000;
  node_ptr f = a();
  for (int i = 0; i < depth; ++i) f = op(AND, f, op(NOT, a()));
  long count = 0;
  BASE_NODE_WALKER(walker)->visit = count_visit;
  walker->seen = reinterpret_cast<std::vector<std::string>*>(&count);
  ASSERT_TRUE(guarded([&] { BaseNodeWalker_walk(BASE_NODE_WALKER(walker), f); }));
  // Every node twice: the conjunctions, the negations and their atoms, the
  // innermost atom.
  EXPECT_EQ(count, 2L * (3L * depth + 1));
  walker->seen = &seen;
}

// ---------------------------------------------------------------- translation base

struct Counting {
  TranslateBase_TAG parent;
  int runs;
};

void counting_translate(TranslateBase_ptr self) {
  ++reinterpret_cast<Counting*>(self)->runs;
  self->dst_model = self->src_model;
}

TEST_F(BaseWalkerTest, ATranslationRunsOnceAndItsAbstractSlotsAreInternalErrors) {
  int model = 0;
  TranslateBase_ptr base = TranslateBase_create(env, &model);
  EXPECT_EQ(TranslateBase_get_src_model(base), &model);
  const std::string pure = "TranslateBase: Pure virtual method not implemented\n";
  EXPECT_NE(report_of([&] { TranslateBase_translate(base); }).find(pure), std::string::npos);
  EXPECT_NE(report_of([&] { TranslateBase_get_dst_model(base); }).find(pure), std::string::npos);
  EXPECT_NE(report_of([&] { TranslateBase_trans_property(base, a(), nullptr); }).find(pure), std::string::npos);
  EXPECT_NE(report_of([&] { TranslateBase_trans_trace(base, nullptr); }).find(pure), std::string::npos);
  TranslateBase_destroy(base);

  Counting* c = static_cast<Counting*>(MMalloc(sizeof(Counting)));
  tavox_translate_base_init(TRANSLATE_BASE(c), env, &model);
  TRANSLATE_BASE(c)->translate = counting_translate;
  c->runs = 0;
  EXPECT_EQ(TranslateBase_get_dst_model(TRANSLATE_BASE(c)), &model);
  EXPECT_EQ(TranslateBase_get_dst_model(TRANSLATE_BASE(c)), &model);
  TranslateBase_translate(TRANSLATE_BASE(c));
  EXPECT_EQ(c->runs, 1);
  TranslateBase_destroy(TRANSLATE_BASE(c));
}

// ---------------------------------------------------------------- rewriter base

class BaseRewriterTest : public TimeTest {
 protected:
  void TearDown() override {
    if (rewriter != nullptr) BaseRewriter_destroy(rewriter);
    rewriter = nullptr;
    TimeTest::TearDown();
  }
  // Loads the model and a rewriter over its hierarchy and a layer of its own.
  void start(const std::string& model) {
    ASSERT_TRUE(load(model)) << problems;
    layer = SymbTable_create_layer(st, "monitors", SYMB_LAYER_POS_BOTTOM);
    rewriter = BaseRewriter_create(env, "rewriter");
    ASSERT_TRUE(guarded([&] {
      base_rewriter_set_flat_hierarchy(rewriter, flat());
      base_rewriter_set_symb_layer(rewriter, layer);
    }));
  }
  node_ptr var(const char* name) { return op(DOT, Nil, atom_named(name)); }
  std::string type_of(node_ptr v) {
    char* s = SymbType_sprint(SymbTable_get_var_type(st, v), printer);
    std::string text = s;
    MMfree(s);
    return text;
  }
  BaseRewriter_ptr rewriter = nullptr;
  SymbLayer_ptr layer = nullptr;
};

TEST_F(BaseRewriterTest, RangesAreRebuiltOnlyWhenTheHierarchyOrLayerChanges) {
  start("MODULE main\nVAR x : 0..3; b : boolean;\n");
  hash_ptr ranges = rewriter->ranges;
  ASSERT_NE(ranges, nullptr);
  EXPECT_EQ(base_rewriter_set_flat_hierarchy(rewriter, flat()), flat());
  EXPECT_EQ(base_rewriter_set_symb_layer(rewriter, layer), layer);
  EXPECT_EQ(rewriter->ranges, ranges) << "the same values again rebuild nothing";
  EXPECT_EQ(base_rewriter_get_symb_table(rewriter), st);
  EXPECT_EQ(base_rewriter_set_flat_hierarchy(rewriter, nullptr), flat());
  EXPECT_EQ(rewriter->ranges, nullptr) << "no hierarchy, no ranges";
  EXPECT_EQ(base_rewriter_get_symb_table(rewriter), nullptr);
  // The abstract visit is an error of the call.
  EXPECT_NE(report_of([&] { BaseNodeWalker_walk(BASE_NODE_WALKER(rewriter), num(1)); }).find("pure virtual method"),
            std::string::npos);
}

TEST_F(BaseRewriterTest, MonitorsAreTypedByTheValuesOfTheirExpression) {
  start("MODULE main\nVAR x : 0..3; b : boolean;\nINVAR x <= 2\n");
  struct Case {
    const char* name;
    const char* expr;
    const char* type;
  };
  const Case cases[] = {
      {"m1", "x", "{2, 1, 0}"},  // the invariant narrows the declared range
      {"m2", "x + 1", "{3, 2, 1}"},
      {"m3", "b & x = 1", "boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    bool declared = false;
    ASSERT_TRUE(guarded(
        [&] { declared = base_rewriter_declare_state_var_monitor_for_expr(rewriter, var(c.name), expr(c.expr)); }));
    EXPECT_TRUE(declared);
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, var(c.name)));
    EXPECT_EQ(type_of(var(c.name)), c.type);
    EXPECT_TRUE(Set_IsMember(FlatHierarchy_get_vars(flat()), var(c.name)));
  }
  // A name declared already: false, nothing changes.
  bool again = true;
  ASSERT_TRUE(
      guarded([&] { again = base_rewriter_declare_state_var_monitor_for_expr(rewriter, var("m1"), expr("b")); }));
  EXPECT_FALSE(again);
  EXPECT_EQ(type_of(var("m1")), "{2, 1, 0}");
  ASSERT_TRUE(
      guarded([&] { again = base_rewriter_declare_state_var_monitor_for_expr(rewriter, var("x"), expr("b")); }));
  EXPECT_FALSE(again);
}

TEST_F(BaseRewriterTest, AnInfiniteMonitorInAFiniteModelAbortsTheOperation) {
  start("MODULE main\nVAR x : 0..3;\n");
  // A real-valued expression, and no variable of the model is infinite.
  node_ptr e = expr("x * 1.5");
  const std::string report =
      report_of([&] { base_rewriter_declare_state_var_monitor_for_expr(rewriter, var("m"), e); });
  EXPECT_NE(report.find("ERROR: failed to compute monitor type for: `x * 1.5`\ncannot declare infinite state "
                        "variable in finite state system.\n"),
            std::string::npos)
      << report;
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, var("m")));
}

}  // namespace
