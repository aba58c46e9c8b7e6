// An environment with the core packages the decision-diagram wrapper needs
// (streams, strings, options, errors, nodes, word numbers, expressions) and
// the wrapper itself, with the error streams of the environment and of the
// BDD package captured in one temporary file. Every test ends with no
// diagram still referenced.
#ifndef TELD_TESTS_CHECKER_CORE_DD_DD_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_DD_DD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bdd/util.h"
#include "checker/core/core_packages.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "teld_test_capture.h"

class DdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    packages = std::make_unique<CorePackages>(env, CorePackages::Parts{true, false, true});
    nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    errmgr = ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    em = EXPR_MGR(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    words = WORD_NUMBER_MGR(MarvoEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    opts = OptsHandler_get_instance(env);
    dd = DD_MGR(MarvoEnv_get_value(env, ENV_DD_MGR));
    StreamMgr_set_error_stream(static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER)), err.give());
    Bdx_SetStderr(DDMgr_get_dd_manager(dd), err.file());
    saved_line = marvo_yylineno;
  }

  void TearDown() override {
    marvo_yylineno = saved_line;
    EXPECT_EQ(dd_checkzeroref(dd), 0) << "diagrams left referenced";
    packages.reset();  // closes err's file with the streams
    MarvoEnv_destroy(env);
  }

  // Everything written on the error streams since the last call.
  std::string errors() { return err.take(); }

  // Runs body in a protected region; true when a fatal report ended it.
  template <typename Body>
  bool reports(Body&& body) {
    return !ErrorMgr_protect(errmgr, body);
  }

  node_ptr T() { return ExprMgr_true(em); }
  node_ptr F() { return ExprMgr_false(em); }
  node_ptr num(int v) { return ExprMgr_number(em, v); }
  std::string text(node_ptr n) {
    char* s = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string out = s != nullptr ? s : "<null>";
    MMfree(s);
    return out;
  }
  bool is_failure(node_ptr n, const char* message) {
    return n != Nil && node_get_type(n) == FAILURE && std::string(ErrorMgr_failure_get_msg(errmgr, n)) == message;
  }

  MarvoEnv_ptr env = nullptr;
  std::unique_ptr<CorePackages> packages;
  NodeMgr_ptr nodes = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  ExprMgr_ptr em = nullptr;
  WordNumberMgr_ptr words = nullptr;
  OptsHandler_ptr opts = nullptr;
  DDMgr_ptr dd = nullptr;
  TeldCapture err;  // given to the streams, which close it
  int saved_line = 0;
};

#endif
