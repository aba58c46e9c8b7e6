// An environment with the core packages the encodings need (streams,
// strings, options, errors, nodes, sets, word numbers, expressions and the
// symbol-table package), a symbol table of its own, and helpers that
// declare variables in model form (DOT(Nil, ATOM name)).
#ifndef TELD_TESTS_CHECKER_CORE_ENC_ENC_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_ENC_ENC_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/core_packages.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "teld_test_capture.h"

class EncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    packages = std::make_unique<CorePackages>(env, CorePackages::Parts{true, true, false});
    nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    errmgr = ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    em = EXPR_MGR(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    words = WORD_NUMBER_MGR(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    opts = OptsHandler_get_instance(env);
    StreamMgr_set_error_stream(streams, err.give());
    st = SymbTable_create(env);
  }

  void TearDown() override {
    SymbTable_destroy(st);
    packages.reset();  // closes err's file with the streams
    MarvoEnv_destroy(env);
  }

  // Everything written on the error stream since the last call.
  std::string errors() { return err.take(); }

  node_ptr atom(const char* name) {
    return NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, name), Nil);
  }
  node_ptr num(int value) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(value), Nil); }
  node_ptr op(int kind, node_ptr left, node_ptr right = Nil) { return NodeMgr_find_node(nodes, kind, left, right); }
  node_ptr var(const char* name) { return op(DOT, Nil, atom(name)); }
  node_ptr bit(node_ptr v, int p) { return op(BIT, v, NODE_FROM_INT(p)); }
  // A hash-consed cons list (types do not own their value lists).
  node_ptr list(const std::vector<node_ptr>& items) {
    node_ptr l = Nil;
    for (auto it = items.rbegin(); it != items.rend(); ++it) l = op(CONS, *it, l);
    return l;
  }

  SymbType_ptr boolean() { return SymbType_create(env, TAG_BOOLEAN, Nil); }
  SymbType_ptr enumeration(const std::vector<node_ptr>& values) { return SymbType_create(env, TAG_ENUM, list(values)); }
  SymbType_ptr word(int width, bool is_signed = false) {
    return SymbType_create(env, is_signed ? TAG_SIGNED_WORD : TAG_UNSIGNED_WORD, num(width));
  }
  SymbType_ptr integer() { return SymbType_create(env, TAG_INTEGER, Nil); }
  // The values v0 .. v(n-1).
  std::vector<node_ptr> values(int n, const char* prefix = "v") {
    std::vector<node_ptr> out;
    for (int i = 0; i < n; ++i) out.push_back(atom((prefix + std::to_string(i)).c_str()));
    return out;
  }

  std::vector<node_ptr> items(NodeList_ptr l) {
    std::vector<node_ptr> out;
    ListIter it;
    NODE_LIST_FOREACH(l, it) out.push_back(static_cast<node_ptr>(NodeList_get_elem_at(l, it)));
    return out;
  }
  std::string show(node_ptr n) {
    char* text = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string s = text != nullptr ? text : "<null>";
    MMfree(text);
    return s;
  }
  std::vector<std::string> shown(NodeList_ptr l) {
    std::vector<std::string> out;
    for (node_ptr n : items(l)) out.push_back(show(n));
    return out;
  }

  // Runs body in a protected region; true when a fatal report ended it.
  template <typename Body>
  bool reports(Body&& body) {
    return !ErrorMgr_protect(errmgr, body);
  }

  MarvoEnv_ptr env = nullptr;
  std::unique_ptr<CorePackages> packages;
  NodeMgr_ptr nodes = nullptr;
  UStringMgr_ptr strings = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  ExprMgr_ptr em = nullptr;
  WordNumberMgr_ptr words = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  SymbTable_ptr st = nullptr;
  TeldCapture err;  // given to the streams, which close it
};

#endif
