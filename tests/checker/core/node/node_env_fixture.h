// An environment with streams, strings, the error manager and the node
// package, with the error stream captured in a temporary file.
#ifndef TELD_TESTS_CHECKER_CORE_NODE_NODE_ENV_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_NODE_NODE_ENV_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "teld_test_capture.h"

class NodeEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Error_init(env);
    node_pkg_init(env);
    nodes = (NodeMgr_ptr)MarvoEnv_get_value(env, ENV_NODE_MGR);
    errmgr = ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    strings = (UStringMgr_ptr)MarvoEnv_get_value(env, ENV_STRING_MGR);
    streams = (StreamMgr_ptr)MarvoEnv_get_value(env, ENV_STREAM_MANAGER);
    StreamMgr_set_error_stream(streams, err.give());
  }

  void TearDown() override {
    node_pkg_quit(env);
    Error_quit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);  // closes err's file
    MarvoEnv_destroy(env);
  }

  // What the error stream received so far.
  std::string error_text() { return err.text(); }

  MasterPrinter_ptr wff() { return MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)); }
  MasterPrinter_ptr iwff() { return MASTER_PRINTER(MarvoEnv_get_value(env, ENV_IWFF_PRINTER)); }
  MasterPrinter_ptr sexp() { return MASTER_PRINTER(MarvoEnv_get_value(env, ENV_SEXP_PRINTER)); }
  MasterNormalizer_ptr normalizer() { return MASTER_NORMALIZER(MarvoEnv_get_value(env, ENV_NORMALIZER)); }

  // Found and fresh leaves and operators.
  node_ptr atom(const char* name) {
    return NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, name), Nil);
  }
  node_ptr fresh_atom(const char* name) {
    return NodeMgr_new_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, name), Nil);
  }
  node_ptr num(int value) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(value), Nil); }
  node_ptr op(int kind, node_ptr left, node_ptr right = Nil) { return NodeMgr_find_node(nodes, kind, left, right); }
  node_ptr fresh(int kind, node_ptr left, node_ptr right = Nil) { return NodeMgr_new_node(nodes, kind, left, right); }

  // The text of a node printed to a string (freed here).
  std::string show(MasterPrinter_ptr printer, node_ptr node) {
    char* text = sprint_node(printer, node);
    EXPECT_NE(text, nullptr);
    std::string s = text != nullptr ? text : "<null>";
    MMfree(text);
    return s;
  }

  // Runs body in a protected region; true when a fatal report ended it.
  template <typename Body>
  bool reports(Body&& body) {
    return !ErrorMgr_protect(errmgr, body);
  }

  MarvoEnv_ptr env = nullptr;
  NodeMgr_ptr nodes = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  UStringMgr_ptr strings = nullptr;
  StreamMgr_ptr streams = nullptr;
  TeldCapture err;  // given to the streams, which close it
};

#endif
