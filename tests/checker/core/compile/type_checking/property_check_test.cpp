// Type checking a property as the statement of its kind.
#include "checker/core/compile/type_checking/tc_fixture.h"
#include "checker/core/prob/prop/Prop.h"

namespace {

class PropertyCheckTest : public TypeCheckTest {
 protected:
  void SetUp() override {
    TypeCheckTest::SetUp();
    declare_model();
  }
  // The properties are destroyed first, before the base class takes down the environment they were
  // created in.
  void TearDown() override {
    for (Prop_ptr p : made) Prop_destroy(p);
    TypeCheckTest::TearDown();
  }
  // A text that does not parse also returns false, but the EXPECT_NE has failed the test by then,
  // so a row expecting false cannot pass on a parse error.
  bool checks(const char* text, PropType type) {
    Prop_ptr p = Prop_create_from_string(env, text, type);
    EXPECT_NE(p, nullptr) << text << "\n" << errors();
    if (p == nullptr) return false;
    made.push_back(p);
    return TypeChecker_check_property(tc, p);
  }
  std::vector<Prop_ptr> made;
};

TEST_F(PropertyCheckTest, EachKindIsCheckedAsItsStatement) {
  const struct {
    const char* text;
    PropType type;
    bool ok;
  } cases[] = {
      {"AG (b -> EF c)", Prop_Ctl, true},
      {"AG i", Prop_Ctl, false},
      {"G F (i > j)", Prop_Ltl, true},
      {"G x4", Prop_Ltl, false},
      {"always (b -> next c)", Prop_Psl, true},
      {"b -> next(c)", Prop_Invar, true},
      {"i + 1", Prop_Invar, false},
      {"MIN [ b , c ]", Prop_Compute, true},
      {"MAX [ b , i ]", Prop_Compute, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checks(c.text, c.type), c.ok) << c.text;
    // Taken for accepted cases as well, so that their output is not left for a later refused case
    // to find.
    const std::string report = errors();
    if (!c.ok) {
      EXPECT_NE(report.find("TYPE ERROR"), std::string::npos) << c.text << "\n" << report;
    }
  }
}

TEST_F(PropertyCheckTest, TheLexerLineBecomesThePropertysLine) {
  node_ptr body = expr("i + 1");
  // The count is set after expr(), which puts it back to 0 itself.
  marvo_yylineno = 7;
  Prop_ptr p = Prop_create_partial(env, NodeMgr_find_node(nodes, CONTEXT, Nil, body), Prop_Invar);
  made.push_back(p);
  // Moves the count away again, so the check below passes only if the type checker sets it. The
  // second comparison rules out that both sides are simply 40.
  marvo_yylineno = 40;
  EXPECT_FALSE(TypeChecker_check_property(tc, p));
  EXPECT_EQ(marvo_yylineno, node_get_lineno(Prop_get_expr(p)));
  EXPECT_NE(marvo_yylineno, 40);
}

}  // namespace
