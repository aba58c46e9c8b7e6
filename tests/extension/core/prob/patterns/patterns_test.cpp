// The specification-pattern operators: types against a table of operand
// types per operator (with the messages of the illegal ones), the wff and
// sexp texts, flattening into the model's scope, and the package started
// again after its quit.
#include <string>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/parser/parser_kinds.h"
#include "extension/core/prob/patterns/PatternPkg.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"

namespace {

class PatternsTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    Tavox_Init(env);
    build(
        "MODULE sub\nVAR a : boolean;\nMODULE main\n"
        "VAR m : sub; b : boolean; c : boolean; i : integer; j : integer; w : unsigned word[2];\n");
  }
  void TearDown() override {
    Tavox_Quit(env);
    ZoltEncTest::TearDown();
  }
  node_ptr pair(node_ptr a, node_ptr b) { return node(CONS, a, b); }
  // "boolean", "error", ... of the expression's type; the report in *msg.
  std::string type_of(node_ptr e, std::string* msg = nullptr) {
    SymbType_ptr t = nullptr;
    const bool ok =
        ErrorMgr_protect(errmgr, [&] { t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil); });
    const std::string text = err_text();
    if (msg != nullptr) *msg = text;
    if (!ok) return "<report>";
    if (SymbType_is_error(t)) return "error";
    if (SymbType_is_boolean(t)) return "boolean";
    return "other";
  }
};

TEST_F(PatternsTest, PatternsAreBooleanOverTheOperandTypesTheyAccept) {
  node_ptr b = name("b"), c = name("c"), i = name("i"), w = name("w");
  struct Case {
    node_ptr e;
    const char* type;
    const char* message;  // a part of the report, or ""
  };
  const Case cases[] = {
      {node(PATTERN_DELAY_EVENT, b, number(3)), "boolean", ""},
      {node(PATTERN_DELAY_EVENT, b, c), "error", "illegal operand types of: DELAY_EVENT\" : boolean and boolean\n"},
      {node(PATTERN_INITIALLY_HOLDS, b, pair(i, c)), "boolean", ""},
      {node(PATTERN_INITIALLY_OCCURS, b, pair(number(1), number(2))), "boolean", ""},
      {node(PATTERN_INITIALLY_HOLDS, i, pair(i, i)), "error",
       "illegal operand types of: INITIALLY_HOLDS\" : integer , integer and integer\n"},
      {node(PATTERN_INITIALLY_HOLDS_AFTER, pair(b, c), pair(i, b)), "boolean", ""},
      {node(PATTERN_ALWAYS_OCCURS_AFTER, pair(b, c), pair(node(PATTERN_DELAY_EVENT, b, number(1)), i)), "boolean", ""},
      {node(PATTERN_ALWAYS_HOLDS_AFTER, pair(b, w), pair(i, i)), "error",
       "illegal operand types of: ALWAYS_HOLDS_AFTER\" : boolean , unsigned word[2] , integer and integer\n"},
      {node(PATTERN_INITIALLY_OCCURS_AFTER, pair(b, b), pair(w, i)), "error", "INITIALLY_OCCURS_AFTER"},
  };
  for (const Case& k : cases) {
    std::string msg;
    EXPECT_EQ(type_of(k.e, &msg), k.type) << msg;
    if (*k.message == '\0') {
      EXPECT_EQ(msg, "");
    } else {
      EXPECT_NE(msg.find(k.message), std::string::npos) << msg;
    }
  }
  // An operand that failed already gives the error type without a
  // second report about the pattern.
  std::string msg;
  node_ptr bad = node(PATTERN_DELAY_EVENT, b, c);
  EXPECT_EQ(type_of(node(PATTERN_ALWAYS_OCCURS_AFTER, pair(b, c), pair(bad, i)), &msg), "error");
  EXPECT_EQ(msg.find("ALWAYS_OCCURS_AFTER"), std::string::npos) << msg;
}

TEST_F(PatternsTest, PatternsPrintAndFlattenIntoTheirScope) {
  node_ptr e = node(PATTERN_DELAY_EVENT, name("b"), number(3));
  EXPECT_EQ(text_of(e), "DELAY_EVENT (b ,3)");
  char* sexp = sprint_node(MarvoEnv_get_sexp_printer(env), e);
  ASSERT_NE(sexp, nullptr);
  EXPECT_EQ(std::string(sexp).substr(0, 15), "\n (DELAY_EVENT ");
  MMfree(sexp);
  // In the scope of m, the names are m's; the node is a fresh one.
  node_ptr m = NodeMgr_find_node(nodes, DOT, Nil, sym_intern(env, "m"));
  node_ptr raw = NodeMgr_new_node(nodes, PATTERN_DELAY_EVENT, sym_intern(env, "a"), number(2));
  node_ptr flat = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { flat = Compile_FlattenSexp(st, raw, m); })) << err_text();
  EXPECT_EQ(node_get_type(flat), PATTERN_DELAY_EVENT);
  EXPECT_EQ(text_of(flat), "DELAY_EVENT (m.a ,2)");
}

TEST_F(PatternsTest, ThePackageStartsAgainAfterItsQuit) {
  PatternPkg_quit(env);
  err_text();
  node_ptr e = node(PATTERN_DELAY_EVENT, name("b"), number(3));
  PatternPkg_init(env);
  EXPECT_EQ(err_text(), "");
  EXPECT_EQ(text_of(e), "DELAY_EVENT (b ,3)");
  EXPECT_EQ(type_of(e), "boolean");
}

}  // namespace
