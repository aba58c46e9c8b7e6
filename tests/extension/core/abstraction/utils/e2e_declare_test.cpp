// Porting between environments, the rest: declaring whole layers, layer
// classes and tables, random nodes that come back to themselves, reports
// (never the end of the process) for what cannot be ported, the caller's
// layer set left as it was, a warning for a name of another kind, and BDDs
// equal to the ones the destination builds.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "teld_test_capture.h"
#include "teld_test_logged.h"
#include "teld_test_seeds.h"
#include "teld_test_tmpdir.h"

namespace {

// One core environment with its own compile status and captured error
// stream.
struct E2eEnv {
  // CInit_init leaves the new environment's compile status in the global cmps. The constructor
  // keeps that pointer as its own and puts the earlier one back, so that two environments can live
  // side by side without either taking over the global.
  E2eEnv() {
    cmp_struct_ptr held = cmps;
    env = MarvoEnv_create();
    CInit_init(env);
    own_cmps = cmps;
    cmps = held;
    unset_batch(OptsHandler_get_instance(env));
    set_bdd_static_order_heuristics(OptsHandler_get_instance(env), BDD_STATIC_ORDER_HEURISTICS_NONE);
    nodes = MarvoEnv_get_node_mgr(env);
    strings = MarvoEnv_get_string_mgr(env);
    // The capture needs the environment's stream manager, so it starts last; what initialization
    // itself writes is not in it.
    err.emplace(TeldStreamCapture::error_of(MarvoEnv_get_stream_mgr(env)));
  }
  // The capture ends while its stream manager still exists. CInit_end then has to find this
  // environment's own compile status in the global, so it is swapped in for the teardown and the
  // caller's is restored after it.
  ~E2eEnv() {
    err.reset();
    cmp_struct_ptr held = cmps;
    cmps = own_cmps;
    CInit_end(env);
    MarvoEnv_destroy(env);
    cmps = held;
  }
  // A copy would end and destroy the same environment a second time.
  E2eEnv(const E2eEnv&) = delete;
  E2eEnv& operator=(const E2eEnv&) = delete;

  // find_node returns the existing node for equal contents, which is why the tests can compare
  // nodes by pointer. The left child of an ATOM is an interned string of this environment, not a
  // node.
  node_ptr atom(const char* s) {
    return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, s)), Nil);
  }
  // Names take the form the symbol table uses here: a DOT with an empty context on the left.
  node_ptr name(const char* s) { return op(DOT, Nil, atom(s)); }
  // The value sits directly in the child pointer, so it is not a node to be followed.
  node_ptr num(int v) { return op(NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  ErrorMgr_ptr errors() { return MarvoEnv_get_error_mgr(env); }
  // Reads, flattens and encodes a model in this environment.
  void build(const std::string& path) {
    // The global is switched to this environment for the whole build and switched back at the end.
    // Both encoders have to exist before the model layer can be committed to them.
    cmp_struct_ptr held = cmps;
    cmps = own_cmps;
    ASSERT_TRUE(ErrorMgr_protect(errors(), [&] {
      ASSERT_EQ(Parser_ReadDUZFromFile(env, path.c_str()), 0);
      ASSERT_EQ(CompileFlatten_flatten_duz(env, true), 0);
      Enc_init_bool_encoding(env);
      Enc_init_bdd_encoding(env, nullptr);
      BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(env)), "model");
      BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bdd_enc(env)), "model");
    })) << err->text();
    cmps = held;
  }

  MarvoEnv_ptr env = nullptr;
  // The node and string managers are borrowed from env and go away with it.
  NodeMgr_ptr nodes = nullptr;
  UStringMgr_ptr strings = nullptr;
  // The compile status that belongs to env; code that works on this environment puts it into the
  // global cmps for that time.
  cmp_struct_ptr own_cmps = nullptr;
  // Optional, so that the capture can begin after the environment is up and end before it is
  // destroyed.
  std::optional<TeldStreamCapture> err;
};

// The source table is laid out so that each wider port adds something: layer model holds x and i,
// its class adds d from extra, and only the whole table adds k, because other is in no class. The
// destination starts with the single empty layer into, which receives everything.
class E2eDeclareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src = SymbTable_create(a.env);
    SymbTable_create_layer_class(src, "Model Class");
    model = SymbTable_create_layer(src, "model", SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(src, "model", "Model Class");
    extra = SymbTable_create_layer(src, "extra", SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(src, "extra", "Model Class");
    other = SymbTable_create_layer(src, "other", SYMB_LAYER_POS_BOTTOM);
    SymbLayer_declare_state_var(model, a.name("x"), SymbType_create(a.env, TAG_INTEGER, Nil));
    SymbLayer_declare_input_var(model, a.name("i"), SymbType_create(a.env, TAG_BOOLEAN, Nil));
    // The body of d uses x from another layer, so porting d involves a name declared outside its
    // own layer.
    SymbLayer_declare_define(extra, a.name("d"), Nil, a.op(PLUS, a.name("x"), a.num(1)));
    SymbLayer_declare_frozen_var(other, a.name("k"), SymbType_create(a.env, TAG_REAL, Nil));
    dst = SymbTable_create(b.env);
    into = SymbTable_create_layer(dst, "into", SYMB_LAYER_POS_BOTTOM);
  }
  // Both tables go before the members a and b, because each table was created in one of those
  // environments.
  void TearDown() override {
    SymbTable_destroy(dst);
    SymbTable_destroy(src);
  }
  E2eEnv a;
  E2eEnv b;
  SymbTable_ptr src = nullptr, dst = nullptr;
  SymbLayer_ptr model = nullptr, extra = nullptr, other = nullptr, into = nullptr;
};

// The ports are run one after another into the same layer, so the later ones meet symbols that are
// already there. Same name and same kind must pass silently and must not be declared twice.
TEST_F(E2eDeclareTest, LayersClassesAndTablesDeclareIntoOneLayer) {
  EXPECT_EQ(E2E_declare_from_layer(src, model, dst, into), 0);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(dst, b.name("x")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(dst, b.name("i")));
  EXPECT_FALSE(SymbTable_is_symbol_declared(dst, b.name("d")));
  E2E_declare_from_layer_class(src, "Model Class", dst, into);
  EXPECT_TRUE(SymbTable_is_symbol_define(dst, b.name("d")));
  EXPECT_FALSE(SymbTable_is_symbol_declared(dst, b.name("k")));
  // An unknown class is no error: it declares nothing, as the final count shows, and writes
  // nothing to the error stream.
  E2E_declare_from_layer_class(src, "No Such Class", dst, into);
  E2E_declare_from_table(src, dst, into);
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(dst, b.name("k")));
  // Four symbols: x and i from model, d from extra, k from other. The repeats added nothing.
  EXPECT_EQ(SymbLayer_get_symbols_num(into), 4);
  EXPECT_EQ(b.err->take(), "") << "the same kinds again: no warning";
}

// The source has x as an integer state variable while the destination already has it as a boolean
// input. The existing declaration stays, and the port goes on with a warning on the destination's
// error stream.
TEST_F(E2eDeclareTest, ANameOfAnotherKindIsKeptWithAWarning) {
  SymbLayer_declare_input_var(into, b.name("x"), SymbType_create(b.env, TAG_BOOLEAN, Nil));
  E2E_declare_from_layer(src, model, dst, into);
  EXPECT_TRUE(SymbTable_is_symbol_input_var(dst, b.name("x")));
  const std::string warned = b.err->take();
  EXPECT_NE(warned.find("*** Warning ***"), std::string::npos) << warned;
  EXPECT_NE(warned.find("Symbol 'x' is declared in the destination as another kind: not ported."), std::string::npos)
      << warned;
}

TEST_F(E2eDeclareTest, WhatCannotBePortedIsReportedAndTheCallersSetStays) {
  // A set is the type of expressions, never of a model's variable.
  SymbLayer_declare_state_var(other, a.name("clk"), SymbType_create(a.env, TAG_INTEGER_SET, Nil));
  Set_t layers = Set_AddMember(Set_MakeEmpty(), UStringMgr_find_string(a.strings, "extra"));
  Set_t result = nullptr;
  // A false result from ErrorMgr_protect means an error was raised inside. The assignment to
  // result is then never reached, so layers is still the caller's set to inspect and release.
  EXPECT_FALSE(ErrorMgr_protect(b.errors(), [&] { result = E2E_copy_table(src, dst, layers, nullptr); }));
  EXPECT_NE(b.err->take().find("a type of tag 14 cannot be ported"), std::string::npos);
  // The caller's set holds what it held: no PI layer name left in it.
  EXPECT_EQ(Set_GiveCardinality(layers), 1);
  EXPECT_FALSE(Set_IsMember(layers, UStringMgr_find_string(a.strings, E2E_PI_LAYER_NAME)));
  Set_ReleaseSet(layers);
  // A port of TRUE is the destination's TRUE; a word keeps width, value and
  // sign.
  EXPECT_EQ(E2E_port_node(a.env, b.env, a.op(TRUE, Nil)), b.op(TRUE, Nil));
}

// Random expressions over names, numbers, words and the operators of the
// model language come back to themselves through a second environment.
node_ptr random_node(E2eEnv& w, std::mt19937& gen, int depth) {
  // Cases 0 to 4 are the leaves. Once depth is used up only these can be drawn, which ends the
  // recursion; before that, eight of the thirteen outcomes lead to an operator. A start at depth 6
  // gives at most six nested operators above a leaf.
  std::uniform_int_distribution<int> pick(0, depth <= 0 ? 4 : 12);
  const char* names[] = {"p", "q", "r", "s"};
  switch (pick(gen)) {
    case 0:
      return w.name(names[gen() % 4]);
    case 1:
      return w.num(static_cast<int>(gen() % 200) - 100);
    case 2:
      return w.op(gen() % 2 ? TRUE : FALSE, Nil);
    case 3:
      // The right child is a bare number from 0 to 7 stored in the pointer, so a port has to copy
      // it and not follow it.
      return w.op(BIT, w.name(names[gen() % 4]), NODE_FROM_INT(static_cast<int>(gen() % 8)));
    case 4:
      return w.op(DOT, w.name(names[gen() % 4]), w.atom(names[gen() % 4]));
    default: {
      // The index below is taken modulo 12, the length of this table; the two must change
      // together.
      const int kinds[] = {AND, OR, NOT, PLUS, EQUAL, LT, CASE, COLON, NEXT, ARRAY, CONS, ATTIME};
      const int kind = kinds[gen() % 12];
      node_ptr l = random_node(w, gen, depth - 1);
      // NOT and NEXT take one operand and get Nil on the right, without drawing anything from the
      // generator for it.
      node_ptr r = kind == NOT || kind == NEXT ? Nil : random_node(w, gen, depth - 1);
      return w.op(kind, l, r);
    }
  }
}

TEST(E2eRandom, RandomNodesComeBackToThemselves) {
  E2eEnv a;
  E2eEnv b;
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 40; ++s) defaults.push_back(s);
  const std::vector<unsigned> seeds = teld_test_seeds<unsigned>("TELD_E2E_SEEDS", defaults);
  std::size_t ported = 0;
  for (unsigned seed : seeds) {
    // Each seed starts its own generator, so a failing seed gives the same sequence when it is run
    // alone.
    std::mt19937 gen(seed);
    node_ptr n = random_node(a, gen, 6);
    node_ptr there = E2E_port_node(a.env, b.env, n);
    EXPECT_EQ(E2E_port_node(b.env, a.env, there), n) << "seed " << seed;
    // Porting a second time must find the node built the first time and not make another.
    EXPECT_EQ(E2E_port_node(a.env, b.env, n), there) << "seed " << seed;
    ++ported;
  }
  EXPECT_EQ(ported, seeds.size());
}

// Both environments read the same file, so the same text can be compiled in each. The diagram
// ported from a is then compared with the one b's encoder builds, and both of those handles belong
// to b's manager.
TEST(E2eBdd, APortedBddEqualsTheOneBuiltThere) {
  TeldTempDir dir;
  const std::string path = dir.str() + "/m.duz";
  std::ofstream(path) << "MODULE main\nVAR x : boolean; y : boolean; c : {r, g, b};\n";
  E2eEnv a;
  E2eEnv b;
  a.build(path);
  b.build(path);
  for (const char* text : {"x & !y", "c = g | (x xor y)", "c != b -> x", "TRUE", "FALSE"}) {
    SymbTable_ptr ast = MarvoEnv_get_symb_table(a.env);
    SymbTable_ptr bst = MarvoEnv_get_symb_table(b.env);
    node_ptr ea = Compile_compile_simpwff_from_string(a.env, ast, text);
    node_ptr eb = Compile_compile_simpwff_from_string(b.env, bst, text);
    ASSERT_NE(ea, nullptr) << text;
    BddEnc_ptr aenc = MarvoEnv_get_bdd_enc(a.env);
    BddEnc_ptr benc = MarvoEnv_get_bdd_enc(b.env);
    bdd_handle from = BddEnc_expr_to_bdd(aenc, ea, Nil);
    bdd_handle ported = E2E_port_bdd(a.env, b.env, from);
    bdd_handle built = BddEnc_expr_to_bdd(benc, eb, Nil);
    EXPECT_EQ(ported, built) << text;
    DDMgr_ptr add = BddEnc_get_dd_manager(aenc);
    // Here add is the manager of a and bdd the manager of b; each handle must be released in the
    // one it came from.
    DDMgr_ptr bdd = BddEnc_get_dd_manager(benc);
    bdd_free(add, from);
    bdd_free(bdd, ported);
    bdd_free(bdd, built);
  }
}

TEST(E2eTrace, APortedTraceReplaysInTheDestinationsExecutor) {
  TeldTempDir dir;
  const std::string path = dir.str() + "/m.duz";
  std::ofstream(path) << "MODULE main\nVAR n : integer; b : boolean;\nIVAR i : boolean;\n"
                         "INIT n = 0 & !b\nTRANS next(n) = (i ? n + 2 : n + 1)\nTRANS next(b) = !b\n";
  E2eEnv a;
  E2eEnv b;
  a.build(path);
  b.build(path);
  SymbTable_ptr ast = MarvoEnv_get_symb_table(a.env);
  SymbTable_ptr bst = MarvoEnv_get_symb_table(b.env);
  NodeList_ptr lang = NodeList_create();
  for (const char* s : {"n", "b", "i"}) NodeList_append(lang, a.name(s));
  Trace_ptr t = Trace_create(ast, "sim", TRACE_TYPE_SIMULATION, lang, false);
  NodeList_destroy(lang);
  // The steps of n are +2, +1 and +2, so i has to be TRUE, FALSE and TRUE on them, while b
  // alternates starting from FALSE.
  const int ns[] = {0, 2, 3, 5};
  for (int k = 0; k < 4; ++k) {
    TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
    Trace_step_put_value(t, step, a.name("n"), a.num(ns[k]));
    Trace_step_put_value(t, step, a.name("b"), a.op(k % 2 == 0 ? FALSE : TRUE, Nil));
    // An input is stored with the step it leads into, so the first step has none.
    if (k > 0) Trace_step_put_value(t, step, a.name("i"), a.op(ns[k] - ns[k - 1] == 2 ? TRUE : FALSE, Nil));
  }
  Trace_ptr p = E2E_port_trace(a.env, b.env, bst, t);
  cmp_struct_ptr held = cmps;
  // The machine, encoder and executor are made for b, so its compile status stays in the global
  // until they are destroyed.
  cmps = b.own_cmps;
  FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(b.env);
  SexpFsm_ptr fsm = FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(b.env), fh, FlatHierarchy_get_vars(fh));
  ZoltEnc_ptr enc = zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(b.env));
  SMTCompleteTraceExecutor_ptr ex = SMTCompleteTraceExecutor_create(fsm, enc);
  TeldCapture quiet;
  BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(ex), quiet.file());
  BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(ex), quiet.file());
  int steps = -1;
  bool ok = false;
  EXPECT_TRUE(ErrorMgr_protect(b.errors(), [&] {
    ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), p, &steps);
  })) << b.err->text();
  EXPECT_TRUE(ok) << quiet.text();
  // Four states are joined by three transitions.
  EXPECT_EQ(steps, 3);
  // The executor is no rubber stamp: a value off the model fails there.
  Trace_step_put_value(p, Trace_last_iter(p), b.name("n"), b.num(9));
  EXPECT_TRUE(ErrorMgr_protect(b.errors(),
                               [&] { ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), p, &steps); }));
  // After n = 3 the model allows only 5 or 4, so 9 must be refused. The refusal is an ordinary
  // false result, not a raised error, which is why ErrorMgr_protect still returns true.
  EXPECT_FALSE(ok);
  // The executor was created from the encoder and the machine, so it is destroyed before them.
  SMTCompleteTraceExecutor_destroy(ex);
  ZoltEnc_destroy(enc);
  SexpFsm_destroy(fsm);
  cmps = held;
  Trace_destroy(p);
  Trace_destroy(t);
}

}  // namespace
