// A whole core environment (its trace manager, plugins and evaluator come
// from the trace package), and a
// symbol table "model" of frozen f, state x (integer) and y (boolean),
// input i and one define of each kind the tests use: d := x + 1 (state),
// di := !i (input), dsi := y & i (state-input), dn := next(x) (next).
#ifndef TELD_TESTS_CHECKER_CORE_TRACE_TRACE_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_TRACE_TRACE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/parser_fixture.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"

class TraceEnvTest : public ParserEnvTest {
 protected:
  void SetUp() override {
    ParserEnvTest::SetUp();
    em = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    st = SymbTable_create(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    SymbLayer_declare_frozen_var(layer, n("f"), SymbType_create(env, TAG_INTEGER, Nil));
    SymbLayer_declare_state_var(layer, n("x"), SymbType_create(env, TAG_INTEGER, Nil));
    SymbLayer_declare_state_var(layer, n("y"), SymbType_create(env, TAG_BOOLEAN, Nil));
    SymbLayer_declare_input_var(layer, n("i"), SymbType_create(env, TAG_BOOLEAN, Nil));
    SymbLayer_declare_define(layer, n("d"), Nil, op(PLUS, n("x"), num(1)));
    SymbLayer_declare_define(layer, n("di"), Nil, op(NOT, n("i")));
    SymbLayer_declare_define(layer, n("dsi"), Nil, op(AND, n("y"), n("i")));
    SymbLayer_declare_define(layer, n("dn"), Nil, op(NEXT, n("x")));
    mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
    lang = NodeList_create();
    for (const char* s : {"f", "x", "y", "i", "d", "di", "dsi", "dn"}) NodeList_append(lang, n(s));
  }
  void TearDown() override {
    NodeList_destroy(lang);
    SymbTable_destroy(st);
    ParserEnvTest::TearDown();
  }

  // Runs body in a protected region; true when a fatal report ended it.
  template <typename Body>
  bool reports(Body&& body) {
    return !ErrorMgr_protect(errmgr, body);
  }

 public:
  node_ptr n(const char* text) { return SymbTable_get_symbol_from_str(st, text); }
  node_ptr num(int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr T() { return ExprMgr_true(em); }
  node_ptr F() { return ExprMgr_false(em); }
  node_ptr boolean(bool b) { return b ? T() : F(); }
  node_ptr uword(uint64_t v, int width) {
    auto words = static_cast<WordNumberMgr_ptr>(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    return op(NUMBER_UNSIGNED_WORD, (node_ptr)WordNumberMgr_integer_to_word_number(words, v, width));
  }
  std::string text(node_ptr e) {
    char* s = sprint_node(static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), e);
    std::string out = s != nullptr ? s : "<null>";
    MMfree(s);
    return out;
  }

 protected:
  // A trace over the fixture's language (volatile: over st itself).
  Trace_ptr make(TraceType type = TRACE_TYPE_CNTEXAMPLE, bool is_volatile = true, const char* desc = "t") {
    return Trace_create(st, desc, type, lang, is_volatile);
  }
  // Appends steps (the first step is there already) until the trace has
  // `steps` of them, storing x and y of each and i from the second on.
  void fill(Trace_ptr t, const std::vector<int>& xs, const std::vector<bool>& ys = {},
            const std::vector<bool>& is = {}) {
    for (std::size_t k = 0; k < xs.size(); ++k) {
      TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, step, n("x"), num(xs[k]));
      if (k < ys.size()) Trace_step_put_value(t, step, n("y"), boolean(ys[k]));
      if (k > 0 && k < is.size()) Trace_step_put_value(t, step, n("i"), boolean(is[k]));
    }
  }

  ExprMgr_ptr em = nullptr;
  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  TraceMgr_ptr mgr = nullptr;
  NodeList_ptr lang = nullptr;
};

#endif
