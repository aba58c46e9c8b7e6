// Whether expressions can be booleanised: by the types of the names they
// reach, through defines and parameters, and by registered node kinds.
#include "flat_model_fixture.h"
#include "checker/core/compile/compileString.h"

namespace {

class BooleanizableTest : public FlatModelTest {
 protected:
  void SetUp() override {
    FlatModelTest::SetUp();
    ASSERT_EQ(flatten("MODULE sub(p)\n"
                      "VAR k : integer;\n"
                      "DEFINE dk := k + 1; dp := p;\n"
                      "MODULE main\n"
                      "VAR b : boolean; e : {r, g}; x : 0..3; i : integer; w : unsigned word[2];\n"
                      "  m : sub(x); n : sub(i);\n"
                      "DEFINE di := i > 0; dx := x = 1;\n"
                      "CONSTANTS c;\n"),
              0)
        << err_text();
  }
  bool booleanizable(const char* text, bool word_flag = false, hash_ptr memo = nullptr) {
    node_ptr e = Compile_compile_nextwff_from_string(env, st, text);
    EXPECT_NE(e, nullptr) << text << err_text();
    return Compile_is_expr_booleanizable(st, e, word_flag, memo);
  }
  hash_ptr kinds() { return static_cast<hash_ptr>(MarvoEnv_get_value(env, ENV_BOOLEANIZE_HASH)); }
};

TEST_F(BooleanizableTest, ByTheTypesOfTheNamesReached) {
  struct Case {
    const char* text;
    bool flag_clear;
    bool flag_set;
  } cases[] = {
      {"b", true, true},           {"e = r", true, true},       {"x < 2 & b", true, true}, {"i > 0", false, false},
      {"b | i = 1", false, false}, {"w = 0ud2_1", true, false}, {"di", false, false},  // a define over an integer
      {"dx & b", true, true},      {"m.dp = 1", true, true},                           // the actual parameter x
      {"n.dp = 1", false, false},                                                      // the actual parameter i
      {"m.dk > 0", false, false},  // the define's body in its own context
      {"c = c", true, true},       // a symbolic constant
      {"1 = 1", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(booleanizable(c.text), c.flag_clear) << c.text;
    EXPECT_EQ(booleanizable(c.text, true), c.flag_set) << c.text;
  }
}

TEST_F(BooleanizableTest, ContextsRealsAndRegisteredKinds) {
  NodeMgr_ptr nm = nodes;
  node_ptr m = qualified("m");
  node_ptr k = atom_named("k");
  EXPECT_FALSE(Compile_is_expr_booleanizable(st, NodeMgr_find_node(nm, CONTEXT, m, k), false, nullptr));
  node_ptr p = atom_named("p");
  EXPECT_TRUE(Compile_is_expr_booleanizable(st, NodeMgr_find_node(nm, CONTEXT, m, p), false, nullptr));
  UStringMgr_ptr strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  node_ptr real =
      NodeMgr_find_node(nm, NUMBER_REAL, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, "1.5")), Nil);
  EXPECT_FALSE(Compile_is_expr_booleanizable(st, real, false, nullptr));

  node_ptr e = Compile_compile_nextwff_from_string(env, st, "b & e = r");
  ASSERT_TRUE(Compile_is_expr_booleanizable(st, e, false, nullptr));
  insert_assoc(kinds(), NODE_FROM_INT(AND), NODE_FROM_INT(1));
  EXPECT_FALSE(Compile_is_expr_booleanizable(st, e, false, nullptr));
  EXPECT_TRUE(booleanizable("e = r"));
}

TEST_F(BooleanizableTest, TheMemoAnswersAgainAndKeepsTheWordFlagApart) {
  hash_ptr memo = new_assoc();
  EXPECT_TRUE(booleanizable("w = 0ud2_1", false, memo));
  // The same table asked with the flag set: the word is not booleanizable
  // then (before, the answer stored under the clear flag came back).
  EXPECT_FALSE(booleanizable("w = 0ud2_1", true, memo));
  EXPECT_TRUE(booleanizable("w = 0ud2_1", false, memo));
  // A stored answer is used as it is: a wrong one planted in the table is
  // returned without looking at the expression.
  node_ptr b = qualified("b");
  insert_assoc(memo, NodeMgr_find_node(nodes, CONTEXT, Nil, b), NODE_FROM_INT(1));
  EXPECT_FALSE(Compile_is_expr_booleanizable(st, b, false, memo));
  free_assoc(memo);
}

TEST_F(BooleanizableTest, AnUnexpectedSymbolIsReported) {
  node_ptr module_name = qualified("sub");  // a module, not a symbol of the table
  bool answer = true;
  EXPECT_FALSE(
      ErrorMgr_protect(errmgr, [&] { answer = Compile_is_expr_booleanizable(st, module_name, false, nullptr); }));
  const std::string text = err_text();
  EXPECT_NE(text.find("Unexpected symbol in Compile_is_expr_booleanizable: 'sub'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Unexpected symbol in Compile_is_expr_booleanizable."), std::string::npos) << text;
}

// With the debug option registered (its value is not read) the top
// expression is named as well before the report is handed on.
TEST_F(BooleanizableTest, TheDebugOptionNamesTheTopExpression) {
  ASSERT_TRUE(OptsHandler_register_generic_option(opts, "debug_compile_is_booleanizable", "0", false));
  node_ptr top = NodeMgr_find_node(nodes, AND, qualified("b"), qualified("sub"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Compile_is_expr_booleanizable(st, top, false, nullptr); }));
  const std::string text = err_text();
  EXPECT_NE(text.find("Unexpected symbol in Compile_is_expr_booleanizable: 'sub'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Unexpected symbol in Compile_is_expr_booleanizable: '(b & sub)'\n"), std::string::npos) << text;
  // Without a report the answer is the same as without the option.
  EXPECT_TRUE(booleanizable("b & x = 1"));
}

}  // namespace
