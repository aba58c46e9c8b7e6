// The epistemic LTL walkers: K typed over its formula, the declarations
// and K printed in both forms, flattening into a module instance, and one
// walker per master after a reset.
#include <string>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/parser/parser_kinds.h"
#include "extension/core/kltl/Kltl.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"

namespace {

// Runs K nodes through the type checker, both printers and the flattener, then looks at which
// walkers the masters hold after a reset. The model has an instance m of a module with its own p,
// for flattening in a context, and the integer i as an operand that K must refuse. Helpers turn
// types and printed nodes into strings, so that a failure shows readable text.
class KltlTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    Tavox_Init(env);
    build("MODULE sub\nVAR p : boolean;\nMODULE main\nVAR m : sub; b : boolean; i : integer;\n");
  }
  void TearDown() override {
    Tavox_Quit(env);
    ZoltEncTest::TearDown();
  }
  node_ptr atom(const char* s) { return sym_intern(env, s); }
  std::string type_of(node_ptr e) {
    SymbType_ptr t = nullptr;
    // A raised error gives "<report>", kept apart from "error", which means the checker returned
    // an error type normally.
    if (!ErrorMgr_protect(errmgr,
                          [&] { t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil); })) {
      return "<report>";
    }
    return SymbType_is_error(t) ? "error" : SymbType_is_boolean(t) ? "boolean" : "other";
  }
  std::string sexp_of(node_ptr e) {
    char* s = sprint_node(MarvoEnv_get_sexp_printer(env), e);
    std::string text = s != nullptr ? s : "<none>";
    if (s != nullptr) MMfree(s);
    return text;
  }
};

TEST_F(KltlTest, KnowledgeIsBooleanOverABooleanFormula) {
  EXPECT_EQ(type_of(node(KLTL_KNOWS, name("b"), atom("a"))), "boolean");
  EXPECT_EQ(type_of(node(KLTL_KNOWS, name("i"), atom("a"))), "error");
  // The inner K is itself boolean, so it can serve as the formula of the outer one.
  EXPECT_EQ(type_of(node(KLTL_KNOWS, node(KLTL_KNOWS, name("b"), atom("a")), atom("c"))), "boolean");
  // Reads and drops whatever the refused formula printed.
  err_text();
}

TEST_F(KltlTest, DeclarationsAndKnowledgePrintInBothForms) {
  node_ptr agent = node(KLTL_AGENT, atom("a"), node(CONS, atom("x"), Nil));
  node_ptr agent2 = node(KLTL_AGENT, atom("c"), node(CONS, atom("y"), Nil));
  node_ptr k = node(KLTL_KNOWS, atom("p"), atom("a"));
  // The recall is the left child; the right one pairs the agent list (car) with the specification
  // (cdr).
  node_ptr body = node(KLTL_PROBLEM, number(2), node(CONS, node(CONS, agent, node(CONS, agent2, Nil)), k));
  EXPECT_EQ(text_of(k), "K[a]p");
  const std::string wff = text_of(body);
  EXPECT_EQ(wff.substr(0, 11), "{ RECALL 2;");
  EXPECT_NE(wff.find("AGENT a := "), std::string::npos) << wff;
  // The leading semicolon pins the separator between two agents; what each observes is left out of
  // the comparison.
  EXPECT_NE(wff.find("; AGENT c := "), std::string::npos) << wff;
  EXPECT_NE(wff.find(" SPEC K[a]p; }"), std::string::npos) << wff;
  EXPECT_EQ(sexp_of(k).substr(0, 4), "\n(K ");
  EXPECT_EQ(sexp_of(agent).substr(0, 13), "\n(KLTL_AGENT ");
  EXPECT_EQ(sexp_of(body).substr(0, 17), "\n(KLTL_PROB_BODY ");
}

TEST_F(KltlTest, FlatteningInAnInstanceNamesItsAgents) {
  // The context is the instance m at the top level, a DOT with Nil on its left.
  node_ptr m = NodeMgr_find_node(nodes, DOT, Nil, atom("m"));
  node_ptr k = NodeMgr_new_node(nodes, KLTL_KNOWS, atom("p"), atom("a"));
  node_ptr flat = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { flat = Compile_FlattenSexp(st, k, m); })) << err_text();
  // Both operands get the instance prefix: the agent a becomes m.a just as the variable p becomes
  // m.p.
  EXPECT_EQ(text_of(flat), "K[m.a]m.p");
  // Hash-consed.
  EXPECT_EQ(flat, NodeMgr_find_node(nodes, KLTL_KNOWS, car(flat), cdr(flat)));
}

TEST_F(KltlTest, AResetLeavesOneWalkerPerMaster) {
  // Two resets in a row would pile up walkers if a reset installed new ones without removing the
  // old.
  Kltl_reset(env);
  Kltl_reset(env);
  const char* keys[] = {ENV_WFF_PRINTER, ENV_SEXP_PRINTER};
  for (const char* key : keys) {
    auto* master = MASTER_NODE_WALKER(MarvoEnv_get_value(env, key));
    // Taking one walker out by name must leave none under that name; a leftover duplicate would be
    // found by the lookup that follows.
    NodeWalker_ptr w = MasterNodeWalker_unregister_walker(master, KLTL_PRINTER_NAME);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(MasterNodeWalker_get_walker(master, KLTL_PRINTER_NAME), nullptr);
    // Put back, since the print at the end of the test needs the K printer again.
    MasterNodeWalker_install(master, w);
  }
  auto* flatteners = MASTER_NODE_WALKER(MarvoEnv_get_value(env, ENV_FLATTENER));
  NodeWalker_ptr f = MasterNodeWalker_unregister_walker(flatteners, KLTL_FLATTENER_NAME);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(flatteners, KLTL_FLATTENER_NAME), nullptr);
  MasterNodeWalker_install(flatteners, f);
  // The type checker is reached through the symbol table, while the other masters are looked up in
  // the environment.
  auto* checkers = MASTER_NODE_WALKER(SymbTable_get_type_checker(st));
  NodeWalker_ptr c = MasterNodeWalker_unregister_walker(checkers, KLTL_CHECKER_NAME);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(checkers, KLTL_CHECKER_NAME), nullptr);
  MasterNodeWalker_install(checkers, c);
  EXPECT_EQ(text_of(node(KLTL_KNOWS, atom("p"), atom("a"))), "K[a]p");
}

}  // namespace
