// An expression environment with the formula package started, and
// flattened variable names.
#ifndef TELD_TESTS_CHECKER_CORE_WFF_WFF_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_WFF_WFF_FIXTURE_H

#include "expr_fixture.h"
#include "checker/core/wff/wff.h"

class WffEnvTest : public ExprEnvTest {
 protected:
  void SetUp() override {
    ExprEnvTest::SetUp();
    WffPkg_init(env);
    em = EXPR_MGR(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    ExprMgr_set_symbol_queries(em, FakeSymbols::queries());
  }
  void TearDown() override {
    WffPkg_quit(env);
    ExprEnvTest::TearDown();
  }
  // The flattened name of a top-level symbol.
  node_ptr var(const char* name) { return op(DOT, Nil, atom(name)); }
  node_ptr no(node_ptr a) { return op(NOT, a); }
};

#endif
