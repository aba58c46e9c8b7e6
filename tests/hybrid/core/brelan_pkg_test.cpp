// The hybrid layer's start-up: the printed and normal forms of the hybrid
// kinds, the options, and a quit that takes every walker away.
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/compile/BrelanCompileWalkers.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// Each test runs in a whole environment with the hybrid layer started on top of it. The layer is
// quit before the environment that holds its walkers goes down. Expected texts are compared
// exactly, blanks and newlines included.
class BrelanPkgTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    Brelan_init(env);
  }
  void TearDown() override {
    if (up) Brelan_quit(env);
    WholeEnvTest::TearDown();
  }
  // The key picks the printer out of the environment. The text is copied into a string before
  // MMfree releases it, and a null result becomes "<null>", because a std::string must not be
  // built from a null pointer.
  std::string show(node_ptr n, const char* key = ENV_WFF_PRINTER) {
    char* text = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, key)), n);
    std::string result = text != nullptr ? text : "<null>";
    MMfree(text);
    return result;
  }
  // True while the hybrid layer is started. A test that quits it for good clears this, so that
  // TearDown does not quit it a second time.
  bool up = true;
};

TEST_F(BrelanPkgTest, PrintedForms) {
  node_ptr x = atom("x");
  EXPECT_EQ(show(op(BRELAN_DERIVATIVE, x)), "der (x) ");
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the text open.
  EXPECT_EQ(show(op(BRELAN_DERIVATIVE, x), ENV_SEXP_PRINTER).rfind("\n(DER (", 0), 0u);
  EXPECT_EQ(show(op(BRELAN_EVENT, NodeMgr_cons(nodes, atom("a"), Nil))), "EVENT a");
  EXPECT_EQ(show(op(BRELAN_EVENT, NodeMgr_cons(nodes, atom("c"), NodeMgr_cons(nodes, atom("b"), Nil)))),
            "EVENT (c, b)");
  node_ptr s = brelan_expr_sync(env, atom("p"), atom("q"), atom("a"), atom("b"), atom("g"));
  EXPECT_EQ(show(s), "SYNC p, q  EVENTS a, b  CONDITION g; ");
  node_ptr w = brelan_expr_weak_sync(env, atom("p"), atom("q"),
                                     brelan_expr_can_do_elem(env, atom("a"), atom("b"), atom("g"), atom("h")), Nil);
  EXPECT_EQ(show(w), "WEAK p, q CAN_DO (a, b, g, h); ");
  EXPECT_EQ(show(op(BRELAN_POWER, x, num(2))), "x^2");
  // The kinds that once had no printed form.
  EXPECT_EQ(show(op(BRELAN_HRELTLSPEC, x, atom("n"))), "\nHRELTLSPEC NAME n := x");
  EXPECT_EQ(show(op(BRELAN_HRELTLWFF, x)), "x");
  EXPECT_EQ(show(op(BRELAN_EXPLICIT_FLOW, x), ENV_SEXP_PRINTER), "\n(EXPLICIT_FLOW (ATOM x))");
}

TEST_F(BrelanPkgTest, NormaliserSharesEqualTrees) {
  // NodeMgr_new_node makes a new node at each call instead of looking for an equal one, so two
  // calls give equal trees at different addresses. Without that the normaliser would have nothing
  // to merge.
  auto fresh = [&] {
    node_ptr events = NodeMgr_new_node(nodes, BRELAN_EVENTS, NodeMgr_new_node(nodes, CONS, atom("a"), atom("b")), Nil);
    return NodeMgr_new_node(nodes, BRELAN_SYNC, NodeMgr_new_node(nodes, CONS, atom("p"), atom("q")), events);
  };
  MasterNormalizer_ptr normalizer = MASTER_NORMALIZER(MarvoEnv_get_value(env, ENV_NORMALIZER));
  node_ptr a = fresh();
  node_ptr b = fresh();
  EXPECT_NE(a, b);
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer, a), MasterNormalizer_normalize_node(normalizer, b));
}

TEST_F(BrelanPkgTest, OptionsOnceAndValuesKept) {
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, "brelan_time_event_value"));
  // The value is set before the options are initialised again: a second registration that put the
  // default back would lose "clock".
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "brelan_time_symbol", "clock"));
  Brelan_init_opt(env);
  EXPECT_STREQ(OptsHandler_get_string_option_value(opts, "brelan_time_symbol"), "clock");
  EXPECT_EQ(brelan_utils_get_time_symbol(env), atom("clock"));
}

TEST_F(BrelanPkgTest, QuitTakesTheWalkersAndInitBringsThemOnce) {
  Brelan_quit(env);
  Brelan_init(env);
  // Two starts in a row must count as one: the single quit below has to leave no hybrid walker
  // behind.
  Brelan_init(env);
  EXPECT_EQ(show(op(BRELAN_DERIVATIVE, atom("x"))), "der (x) ");
  Brelan_quit(env);
  up = false;
  auto* flattener = MASTER_NODE_WALKER(MarvoEnv_get_value(env, ENV_FLATTENER));
  EXPECT_EQ(MasterNodeWalker_get_walker(flattener, BRELAN_FLATTENER_NAME), nullptr);
  auto* printer = MASTER_NODE_WALKER(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
  EXPECT_EQ(MasterNodeWalker_get_walker(printer, BRELAN_PRINTER_NAME), nullptr);
}

}  // namespace
