// Porting between two live environments: nodes come back to themselves,
// a copied table declares the same symbols with the same kinds and types
// (checked by copying it back), and a ported trace carries the variables'
// values but not the defines'.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/abstraction/utils/E2E.h"

namespace {

// One core environment with its own compile status.
struct E2eWorld {
  // CInit_init installs the new environment's compile status in the global cmps. That pointer is
  // kept in own_cmps and the previous one is restored, so creating the second world does not
  // disturb the first.
  E2eWorld() {
    cmp_struct_ptr held = cmps;
    env = MarvoEnv_create();
    CInit_init(env);
    own_cmps = cmps;
    cmps = held;
    unset_batch(OptsHandler_get_instance(env));
    nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  }
  // CInit_end works with the global compile status, so this world's own must be in place while it
  // runs; the caller's is put back afterwards.
  ~E2eWorld() {
    cmp_struct_ptr held = cmps;
    cmps = own_cmps;
    CInit_end(env);
    MarvoEnv_destroy(env);
    cmps = held;
  }
  // Two copies would both tear down the same environment.
  E2eWorld(const E2eWorld&) = delete;
  E2eWorld& operator=(const E2eWorld&) = delete;

  // Nodes made with find_node are shared: equal contents give the same pointer. The tests rest on
  // this when they compare nodes with ==. The string is interned in this world, so the same text
  // has a different pointer in the other one.
  node_ptr atom(const char* s) {
    return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, s)), Nil);
  }
  node_ptr name(const char* s) { return op(DOT, Nil, atom(s)); }
  node_ptr num(int v) { return op(NUMBER, NODE_FROM_INT(v), Nil); }
  // The right child defaults to Nil, which serves the unary kinds and the constants.
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  // The second character of the token decides the node kind: 0sd8_-3 has an s and becomes a signed
  // word, 0ud8_200 has a u and becomes an unsigned one. The token must therefore carry its sign
  // letter there.
  node_ptr word(const char* token) {
    auto* words = static_cast<WordNumberMgr_ptr>(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    WordNumber_ptr w = WordNumberMgr_parsed_string_to_word_number(words, token, nullptr);
    return op(token[1] == 's' ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, reinterpret_cast<node_ptr>(w));
  }
  // The printed text is a buffer the caller has to free, so it is copied into the string first. A
  // null result shows up as <null> in a message and does not crash the test.
  std::string text(node_ptr e) {
    char* s = sprint_node(static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), e);
    std::string out = s != nullptr ? s : "<null>";
    MMfree(s);
    return out;
  }

  MarvoEnv_ptr env = nullptr;
  NodeMgr_ptr nodes = nullptr;
  UStringMgr_ptr strings = nullptr;
  cmp_struct_ptr own_cmps = nullptr;
};

class E2eTest : public ::testing::Test {
 protected:
  E2eWorld a;
  E2eWorld b;

  // Source first, destination second: to_b takes a node of a, and to_a takes a node of b.
  node_ptr to_b(node_ptr n) { return E2E_port_node(a.env, b.env, n); }
  node_ptr to_a(node_ptr n) { return E2E_port_node(b.env, a.env, n); }
};

// Each case is judged by pointers: the ported node differs from the source node, a second port
// gives the same one, and porting back returns exactly the original. Printed texts are compared as
// well where the node can be printed.
TEST_F(E2eTest, NodesArriveRebuiltAndComeBackToThemselves) {
  node_ptr list = Nil;
  // The list is 20000 cells deep on the right, so a port that recursed along that side would need
  // a stack frame for each cell.
  for (int k = 0; k < 20000; ++k) list = a.op(CONS, a.num(k), list);  // deep right spine
  node_ptr nameless = a.op(CONS, a.op(ATOM, Nil), Nil);               // the printer refuses it
  const std::vector<node_ptr> cases = {
      a.op(TRUE, Nil),
      a.op(FALSE, Nil),
      a.num(-7),
      a.name("x"),
      a.op(DOT, a.name("sub"), a.atom("p")),
      a.op(AND, a.op(EQUAL, a.name("x"), a.num(3)), a.op(NOT, a.name("y"))),
      a.word("0ud8_200"),
      a.word("0sd8_-3"),
      a.op(NUMBER_FRAC, reinterpret_cast<node_ptr>(UStringMgr_find_string(a.strings, "f'1/3"))),
      a.op(BIT, a.name("w"), NODE_FROM_INT(5)),
      a.op(PLUS, a.op(ARRAY, a.name("v"), a.num(2)), a.word("0uh4_f")),
      list,
      nameless,
  };
  auto printable = [&](node_ptr n) { return n != list && n != nameless; };
  for (node_ptr n : cases) {
    SCOPED_TRACE(printable(n) ? a.text(n) : std::string("unprintable"));
    node_ptr there = to_b(n);
    ASSERT_NE(there, n);
    EXPECT_EQ(to_b(n), there) << "hash-consed in the destination";
    EXPECT_EQ(to_a(there), n) << "back to the very same node";
    if (printable(n)) {
      EXPECT_EQ(b.text(there), a.text(n));
    }
  }
  EXPECT_EQ(to_b(Nil), Nil);
  EXPECT_EQ(to_b(a.op(TRUE, Nil)), b.op(TRUE, Nil));
  // The right-hand side is built in b without any port, so equality shows that a ported name is
  // the one b itself would use.
  EXPECT_EQ(to_b(a.name("x")), b.name("x"));

  // A word keeps width, value and signedness.
  node_ptr w = to_b(a.word("0sd8_-3"));
  EXPECT_EQ(node_get_type(w), NUMBER_SIGNED_WORD);
  auto* value = reinterpret_cast<WordNumber_ptr>(car(w));
  EXPECT_EQ(WordNumber_get_width(value), 8);
  EXPECT_EQ(WordNumber_get_signed_value(value), -3);
  // The index of a bit is a number held in the pointer and must arrive unchanged.
  EXPECT_EQ(cdr(to_b(a.op(BIT, a.name("w"), NODE_FROM_INT(5)))), NODE_FROM_INT(5));

  // The members go in as q, then p, and must come out in that order; a port that sorted them by
  // name would fail here.
  Set_t set = Set_AddMember(Set_AddMember(Set_MakeEmpty(), a.name("q")), a.name("p"));
  Set_t ported = E2E_port_node_set(a.env, b.env, set);
  ASSERT_EQ(Set_GiveCardinality(ported), 2);
  Set_Iterator_t first = Set_GetFirstIter(ported);
  EXPECT_EQ(Set_GetMember(ported, first), b.name("q"));
  EXPECT_EQ(Set_GetMember(ported, Set_GetNextIter(first)), b.name("p"));
  // The port returned a set of its own, so both sets are released.
  Set_ReleaseSet(set);
  Set_ReleaseSet(ported);
}

// A shared graph is ported node by node, not path by path: 80 levels that
// each use the one below twice (as an invariant and its next copy do) are
// 2^80 paths, and conjunction spines that meet a shared tail stop there.
TEST_F(E2eTest, SharedNodesArePortedOnce) {
  node_ptr g = a.name("x");
  node_ptr h = a.name("x");
  for (int k = 0; k < 80; ++k) {
    g = a.op(PLUS, g, g);
    // Here h is used twice per level, once under the EQUAL and once in the conjunction, so it
    // doubles its paths like g but through mixed kinds.
    h = a.op(AND, a.op(EQUAL, h, a.num(k)), a.op(AND, h, a.name("y")));
  }
  node_ptr there = to_b(g);
  EXPECT_EQ(to_a(there), g);
  node_ptr expected = b.name("x");
  // The expected node is built directly in b with 80 calls, one per level, because each level is
  // looked up and not copied.
  for (int k = 0; k < 80; ++k) expected = b.op(PLUS, expected, expected);
  EXPECT_EQ(there, expected);
  EXPECT_EQ(to_a(to_b(h)), h);
}

// A porter keeps the found nodes it built across calls, and only those: a
// released fresh record made again with other contents is ported anew.
TEST_F(E2eTest, APorterKeepsFoundNodesAndPortsEachFreshNodeAnew) {
  // One porter serves all the calls below. What it remembers is keyed by node, which is right for
  // shared nodes but would be wrong for a fresh record whose memory is used again.
  E2EPorter porter(a.env, b.env);
  node_ptr deep = a.name("top");
  node_ptr expected = b.name("top");
  for (int k = 0; k < 50; ++k) {
    deep = a.op(DOT, deep, a.atom("m"));
    expected = b.op(DOT, expected, b.atom("m"));
    // Each round makes the name one level longer and ports a field below it, so the prefix is met
    // again from earlier calls while only the new part needs building.
    EXPECT_EQ(porter.port(a.op(DOT, deep, a.atom("v"))), b.op(DOT, expected, b.atom("v")));
  }
  EXPECT_EQ(porter.port(deep), expected);
  EXPECT_EQ(porter.port(Nil), Nil);

  node_ptr p = a.name("p");
  // r is looked up now, although it is first used after the release below: creating it there could
  // take the freed record before the second node does.
  node_ptr r = a.name("r");
  // new_node makes a record of its own and does not look for an equal one. The port of it is
  // nevertheless a shared node of b, as the comparison shows.
  node_ptr first = NodeMgr_new_node(a.nodes, AND, p, a.name("q"));
  EXPECT_EQ(porter.port(first), b.op(AND, b.name("p"), b.name("q")));
  NodeMgr_free_node(a.nodes, first);
  node_ptr second = NodeMgr_new_node(a.nodes, OR, r, deep);
  // Without the same address the next check would prove nothing, so this is asserted. A porter
  // that had remembered the first record would answer with p & q for what is now r | deep.
  ASSERT_EQ(second, first) << "the manager hands out the record released last";
  EXPECT_EQ(porter.port(second), b.op(OR, b.name("r"), expected));
}

// A table of every kind of symbol the copy knows, in a model layer and an
// artifact layer, beside the PI layer.
class E2eTableTest : public E2eTest {
 protected:
  void SetUp() override {
    src = SymbTable_create(a.env);
    SymbTable_create_layer_class(src, "Model Class");
    SymbTable_create_layer_class(src, "Artifacts Class");
    SymbLayer_ptr model = SymbTable_create_layer(src, "model", SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(src, "model", "Model Class");
    SymbLayer_ptr aux = SymbTable_create_layer(src, "aux", SYMB_LAYER_POS_TOP);
    SymbTable_layer_add_to_class(src, "aux", "Artifacts Class");
    // The PI layer holds a single constant, so its absence from a copy shows in the symbol count
    // as a difference of one.
    SymbLayer_ptr pi = SymbTable_create_layer(src, E2E_PI_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
    SymbLayer_declare_constant(pi, a.name("pi"));

    MarvoEnv_ptr e = a.env;
    SymbLayer_declare_constant(model, a.name("red"));
    SymbLayer_declare_constant(model, a.name("green"));
    // The values of the enumeration are a CONS list of the two names, which are also declared
    // above as constants.
    node_ptr colours = a.op(CONS, a.name("red"), a.op(CONS, a.name("green"), Nil));
    SymbLayer_declare_state_var(model, a.name("c"), SymbType_create(e, TAG_ENUM, colours));
    SymbLayer_declare_state_var(model, a.name("x"), SymbType_create(e, TAG_INTEGER, Nil));
    SymbLayer_declare_state_var(model, a.name("r"), SymbType_create(e, TAG_REAL, Nil));
    SymbLayer_declare_state_var(model, a.name("k"), SymbType_create(e, TAG_CLOCK, Nil));
    // This mark is kept beside the type, so a copy that took over kinds and types alone would lose
    // it.
    SymbTable_mark_var_as_non_continuous(src, a.name("r"));
    SymbLayer_declare_input_var(model, a.name("i"), SymbType_create(e, TAG_BOOLEAN, Nil));
    SymbLayer_declare_frozen_var(model, a.name("w"), SymbType_create(e, TAG_SIGNED_WORD, a.num(6)));
    // The right child of this CONS is a type cast to a node pointer, not an expression, so a port
    // has to treat it as a type.
    SymbLayer_declare_state_var(
        model, a.name("m"),
        SymbType_create(e, TAG_WORDARRAY,
                        a.op(CONS, a.num(3), reinterpret_cast<node_ptr>(SymbTablePkg_unsigned_word_type(e, 4)))));
    SymbLayer_declare_define(model, a.name("d"), Nil, a.op(PLUS, a.name("x"), a.num(1)));
    // Over a real: the core's evaluator folds no real arithmetic.
    SymbLayer_declare_define(model, a.name("big"), Nil, a.op(GT, a.name("r"), a.num(1)));
    SymbType_ptr args[] = {SymbTablePkg_integer_type(e)};
    SymbLayer_declare_function(
        model, a.name("f"), Nil,
        SymbType_create_nfunction(e, NFunction_create_uninterpreted(1, args, SymbTablePkg_boolean_type(e))));
    // The layer aux differs from model in both insert policy and class, so the test can tell
    // whether each was really copied.
    SymbLayer_declare_frozen_var(aux, a.name("t"), SymbType_create(e, TAG_BOOLEAN, Nil));
    dst = SymbTable_create(b.env);
  }
  // Only the round-trip test makes back; elsewhere it is still null and must be skipped.
  void TearDown() override {
    if (back != nullptr) SymbTable_destroy(back);
    SymbTable_destroy(dst);
    SymbTable_destroy(src);
  }

  SymbTable_ptr src = nullptr;
  SymbTable_ptr dst = nullptr;
  SymbTable_ptr back = nullptr;
};

// The copy is checked directly for what is easy to name, such as layers, classes, the mark on r
// and the body of d, and then as a whole by copying it back and comparing two tables of one
// environment.
TEST_F(E2eTableTest, ACopiedTableHasTheSameSymbolsKindsTypesLayersAndClasses) {
  // The first set names the layers to leave behind, the second the symbols. The layer set comes
  // back as the result, and that is the one to release.
  Set_t excluded = E2E_copy_table(src, dst, Set_MakeEmpty(), Set_MakeEmpty());
  EXPECT_TRUE(Set_IsEmpty(excluded)) << "the PI layer's name leaves the caller's set again";
  Set_ReleaseSet(excluded);

  EXPECT_FALSE(SymbTable_has_layer(dst, E2E_PI_LAYER_NAME));
  EXPECT_FALSE(SymbTable_is_symbol_declared(dst, b.name("pi")));
  ASSERT_TRUE(SymbTable_has_layer(dst, "model"));
  ASSERT_TRUE(SymbTable_has_layer(dst, "aux"));
  EXPECT_EQ(SymbLayer_get_insert_policy(SymbTable_get_layer(dst, "aux")), SYMB_LAYER_POS_TOP);
  EXPECT_TRUE(SymbTable_is_layer_in_class(dst, "model", "Model Class"));
  EXPECT_TRUE(SymbTable_is_layer_in_class(dst, "aux", "Artifacts Class"));
  EXPECT_TRUE(SymbTable_is_var_non_continuous(dst, b.name("r")));
  EXPECT_FALSE(SymbTable_is_var_non_continuous(dst, b.name("x")));
  EXPECT_EQ(SymbTable_get_define_body(dst, b.name("d")), b.op(PLUS, b.name("x"), b.num(1)));
  // The constant pi is the only symbol that does not come along.
  EXPECT_EQ(SymbTable_get_symbols_num(dst), SymbTable_get_symbols_num(src) - 1);

  // Copied back into the source environment, the table is the source's
  // again: every symbol with its kind and an equal type, both ways.
  back = SymbTable_create(a.env);
  Set_ReleaseSet(E2E_copy_table(dst, back, Set_MakeEmpty(), Set_MakeEmpty()));
  // The copy left the PI layer out, so it is added by hand; otherwise the source would not be
  // included in back.
  SymbLayer_ptr pi = SymbTable_create_layer(back, E2E_PI_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_constant(pi, a.name("pi"));
  EXPECT_TRUE(SymbTable_is_included(src, back));
  // Inclusion in one direction would let extra symbols pass; both directions together mean
  // equality.
  EXPECT_TRUE(SymbTable_is_included(back, src));
}

// The destination already has a layer model in which x is a boolean input. Copying must neither
// stop at the existing layer nor overwrite x, while the layer aux and the define d are held back
// on request.
TEST_F(E2eTableTest, ExcludedLayersAndSymbolsStayBehindAndDeclaredNamesAreKept) {
  SymbLayer_ptr mine = SymbTable_create_layer(dst, "model", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_input_var(mine, b.name("x"), SymbType_create(b.env, TAG_BOOLEAN, Nil));
  // The names to exclude are strings and nodes of the source environment, since it is the source
  // table they select from.
  Set_t layers = Set_AddMember(Set_MakeEmpty(), UStringMgr_find_string(a.strings, "aux"));
  Set_t symbols = Set_AddMember(Set_MakeEmpty(), a.name("d"));
  layers = E2E_copy_table(src, dst, layers, symbols);
  // One member means that aux is still there and that no name added during the copy remained.
  EXPECT_EQ(Set_GiveCardinality(layers), 1);
  EXPECT_FALSE(SymbTable_has_layer(dst, "aux"));
  EXPECT_FALSE(SymbTable_is_symbol_declared(dst, b.name("d")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(dst, b.name("x"))) << "an existing declaration wins";
  // The rest of the source's model still arrives, although a layer of that name was there before.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(dst, b.name("c")));
  Set_ReleaseSet(layers);
  Set_ReleaseSet(symbols);
}

// The values of the defines come along where the source's evaluator gave
// one: the destination may have no evaluator for them (an SMT encoder gone
// with the source). A body the source left unevaluated is not a value.
TEST_F(E2eTableTest, APortedTraceCarriesTheVariablesAndTheValuesOfTheDefines) {
  // The destination table must know the symbols before a trace over them can be ported.
  Set_ReleaseSet(E2E_copy_table(src, dst, Set_MakeEmpty(), Set_MakeEmpty()));
  NodeList_ptr lang = NodeList_create();
  for (const char* s : {"x", "i", "c", "r", "d", "big", "f"}) NodeList_append(lang, a.name(s));
  Trace_ptr t = Trace_create(src, "cex", TRACE_TYPE_CNTEXAMPLE, lang, false);
  NodeList_destroy(lang);
  // With these values of x the define d = x + 1 is 5, 6 and 7, and so it has a value at each step.
  // The define big compares a real and remains an expression.
  const int xs[] = {4, 5, 6};
  for (int k = 0; k < 3; ++k) {
    TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
    Trace_step_put_value(t, step, a.name("x"), a.num(xs[k]));
    Trace_step_put_value(t, step, a.name("c"), a.name(k % 2 == 0 ? "red" : "green"));
    Trace_step_put_value(t, step, a.name("r"),
                         a.op(NUMBER_REAL, reinterpret_cast<node_ptr>(UStringMgr_find_string(a.strings, "2.0")), Nil));
    // Inputs start at the second step: TRUE there and FALSE at the third.
    if (k > 0) Trace_step_put_value(t, step, a.name("i"), a.op(k == 1 ? TRUE : FALSE, Nil));
  }
  // The value of f at 2 belongs to the whole trace and not to a step, so it is ported separately
  // from the step values.
  Trace_rigidfunctions_put_value(t, a.op(NFUNCTION, a.name("f"), a.op(CONS, a.num(2), Nil)), a.op(TRUE, Nil));

  Trace_ptr p = E2E_port_trace(a.env, b.env, dst, t);
  EXPECT_STREQ(Trace_get_desc(p), "cex");
  EXPECT_EQ(Trace_get_type(p), TRACE_TYPE_CNTEXAMPLE);
  EXPECT_NE(Trace_get_symb_table(p), dst) << "the trace keeps its own copy of the table";
  ASSERT_EQ(Trace_get_length(p), Trace_get_length(t));
  // Two iterators run in parallel, from in the source and to in the port. The lengths were
  // asserted equal just before, so from cannot run out early.
  TraceIter from = Trace_first_iter(t);
  for (TraceIter to = Trace_first_iter(p); to != TRACE_END_ITER; to = TraceIter_get_next(to)) {
    for (const char* s : {"x", "c", "i"}) {
      SCOPED_TRACE(s);
      // Whether a value exists is compared first, because i has none at the first step in either
      // trace.
      ASSERT_EQ(Trace_symbol_is_assigned(p, to, b.name(s)), Trace_symbol_is_assigned(t, from, a.name(s)));
      if (Trace_symbol_is_assigned(t, from, a.name(s))) {
        // The ported value is brought back to a, where equal values are the same node.
        EXPECT_EQ(to_a(Trace_step_get_value(p, to, b.name(s))), Trace_step_get_value(t, from, a.name(s)));
      }
    }
    EXPECT_TRUE(Trace_symbol_is_assigned(t, from, a.name("d"))) << "the source's defines are evaluated";
    ASSERT_TRUE(Trace_symbol_is_assigned(p, to, b.name("d")));
    EXPECT_EQ(to_a(Trace_step_get_value(p, to, b.name("d"))), Trace_step_get_value(t, from, a.name("d")));
    // The source answers with the comparison itself, a GT node, so there is an expression but no
    // value to carry over.
    EXPECT_EQ(node_get_type(Trace_step_get_value(t, from, a.name("big"))), GT) << "left unevaluated";
    EXPECT_FALSE(Trace_symbol_is_assigned(p, to, b.name("big")));
    from = TraceIter_get_next(from);
  }
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(p);
  EXPECT_EQ(NodeList_get_length(rigid), 1);
  NodeList_destroy(rigid);
  Trace_destroy(p);

  // Into a table without f, the function's value is dropped.
  SymbTable_ptr narrow = SymbTable_create(b.env);
  SymbLayer_ptr l = SymbTable_create_layer(narrow, "model", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(l, b.name("x"), SymbType_create(b.env, TAG_INTEGER, Nil));
  // The trace's language names symbols that narrow does not declare. The port still succeeds, and
  // x keeps its values up to the 6 of the last step.
  p = E2E_port_trace(a.env, b.env, narrow, t);
  rigid = Trace_rigidfunctions_get_values(p);
  EXPECT_EQ(NodeList_get_length(rigid), 0);
  NodeList_destroy(rigid);
  EXPECT_EQ(to_a(Trace_step_get_value(p, Trace_last_iter(p), b.name("x"))), a.num(6));
  Trace_destroy(p);
  SymbTable_destroy(narrow);
  // The source trace is used by both ports, so it is released only at the end.
  Trace_destroy(t);
}

}  // namespace
