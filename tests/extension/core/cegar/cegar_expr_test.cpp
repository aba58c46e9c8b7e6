// The arguments the abstraction takes a term apart into, kind by kind: the
// if-then-else kinds and the bit selection give three, a list its
// elements, and a kind outside the abstraction's language is a report.
#include <gtest/gtest.h>

#include <vector>

#include "cegar_fixture.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "extension/core/cegar/cegar.h"

namespace {

class CegarExprTest : public CegarTest {
 protected:
  node_ptr atom(const char* name) { return sym_intern(env, name); }
  node_ptr num(int value) { return op(NUMBER, NODE_FROM_INT(value)); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
  }
};

TEST_F(CegarExprTest, ArgumentsOfEachLayout) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  const struct {
    node_ptr e;
    int arity;
    std::vector<node_ptr> args;
  } cases[] = {
      {op(TRUE, Nil), 0, {}},
      {op(NOT, a), 1, {a}},
      {op(SMALLINIT, a), 1, {a}},
      {op(AND, a, b), 2, {a, b}},
      {op(ATTIME, a, num(3)), 2, {a, num(3)}},
      {op(CASE, op(COLON, a, b), c), 3, {a, b, c}},
      {op(IFTHENELSE, op(COLON, a, b), c), 3, {a, b, c}},
      {op(BIT_SELECTION, a, op(COLON, b, c)), 3, {a, b, c}},
      {op(CONS, a, op(CONS, b, Nil)), -1, {a, b}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(node_get_type(k.e));
    EXPECT_EQ(cegar_arity(env, k.e), k.arity);
    EXPECT_EQ(cegar_arguments(env, k.e), k.args);
  }
}

TEST_F(CegarExprTest, KindsOutsideTheAbstractionAreReports) {
  node_ptr a = atom("a");
  for (node_ptr e : {op(TWODOTS, num(0), num(3)), op(MATH_SIN, a), op(CONTEXT, Nil, a), op(TRIGGERED, a, a)}) {
    SCOPED_TRACE(node_get_type(e));
    EXPECT_NE(report_of([&] { cegar_arity(env, e); }), "");
    EXPECT_NE(report_of([&] { cegar_arguments(env, e); }), "");
  }
}

}  // namespace
