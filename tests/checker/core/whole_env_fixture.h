// A whole core environment (CInit_init) with its error stream captured in a
// temporary file and batch mode off, and builders of atoms and numbers; the
// fixtures of packages that need everything start from it.
#ifndef TELD_TESTS_CHECKER_CORE_WHOLE_ENV_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_WHOLE_ENV_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "teld_test_logged.h"

class WholeEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    CInit_init(env);
    streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
    errmgr = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    err.emplace(TeldStreamCapture::error_of(streams));
    unset_batch(opts);
  }
  void TearDown() override {
    err.reset();
    CInit_end(env);
    MarvoEnv_destroy(env);
  }

  // What the error stream received so far (and forgets it).
  std::string errors() { return err->take(); }

  node_ptr atom(const char* name) {
    return NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, name), Nil);
  }
  node_ptr num(int value) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(value), Nil); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }

  MarvoEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  NodeMgr_ptr nodes = nullptr;
  UStringMgr_ptr strings = nullptr;
  std::optional<TeldStreamCapture> err;
};

#endif
