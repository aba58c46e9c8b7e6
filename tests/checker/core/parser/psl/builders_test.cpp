// The builders of the PSL grammar: klass checks and the nodes they build.
#include <functional>

#include "psl_fixture.h"

#include "checker/core/parser/psl/psl_grammar.h"

namespace {

// Calls the builders of the PSL grammar directly, without parsing text, and checks the node and
// the klass of what they return. An operand is a PslExpr, a klass paired with a node, so a test
// can give a node whatever klass it needs to pass or fail a check. Refused operands end in a
// report, caught with reports() and read with error_text(); accepted ones are compared in the text
// form of sx().
class PslBuildersTest : public PslTest {
 protected:
  void SetUp() override {
    PslTest::SetUp();
    // No parser run sets this global here. It has to follow the base SetUp, which is where env
    // comes from.
    __psl_parser_env__ = env;
  }
  PslExpr val(int klass, node_ptr n) { return PslExpr{klass, n}; }
  PslExpr number(int v) { return psl_expr_make_number(env, v); }
  PslExpr boolean() { return psl_expr_make_boolean_value(env, 1); }
};

TEST_F(PslBuildersTest, UnaryMinusAndPlus) {
  PslExpr out{};
  PslExpr three = number(3);
  psl_expr_make_unary_op(env, &out, &three, TKMINUS, KLASS_NUM_WORD, KLASS_NUM_WORD);
  EXPECT_EQ(sx(out.psl_node), "(UMINUS 3)");
  // Unary plus adds no node: the operand's own node is passed on, and the klass comes from the
  // last argument, so a number ends up as KLASS_WORD.
  psl_expr_make_unary_op(env, &out, &three, TKPLUS, KLASS_NUM_WORD, KLASS_WORD);
  EXPECT_EQ(out.psl_node, three.psl_node);
  EXPECT_EQ(out.klass, KLASS_WORD);
}

TEST_F(PslBuildersTest, OperandsMustFitTheExpectedKlass) {
  PslExpr out{};
  PslExpr one = number(1);
  PslExpr zero = number(0);
  // The numbers 1 and 0 are accepted where a Boolean is expected; the 2 tried next is refused as
  // Numeric.
  psl_expr_make_binary_op(env, &out, &one, TKAMP, &zero, KLASS_BOOLEAN, KLASS_BOOLEAN);
  EXPECT_EQ(sx(out.psl_node), "(AND 1 0)");

  PslExpr two = number(2);
  EXPECT_TRUE(reports([&] { psl_expr_make_binary_op(env, &out, &one, TKAMP, &two, KLASS_BOOLEAN, KLASS_BOOLEAN); }));
  EXPECT_EQ(error_text(),
            "\nType error: expected 'Boolean', got 'Numeric' instead.\n"
            "file stdin: PSL parse error line 1: wrong type.\n");

  // The calls are wrapped in closures so that they run inside reports() and not while the table is
  // built.
  struct Case {
    std::function<void()> build;
    const char* message;
  } cases[] = {
      {[&] {
         PslExpr fl = val(KLASS_FL_PROPERTY, atom("p"));
         PslExpr b = boolean();
         psl_expr_make_binary_op(env, &out, &fl, TKEQEQ, &b, KLASS_NUM_BOOL_WORD, KLASS_BOOLEAN);
       },
       "unexpected expression type 'FL Property', used with operator '=' or '!=' or '=='."},
      {[&] { psl_expr_make_sere(env, val(KLASS_BOOLEAN, op(AND, atom("a"), op(PSL_X, atom("b"))))); },
       "expected 'Sequence', got 'Boolean'"},
      {[&] { psl_expr_make_word_concatenation(env, number(1), number(2)); }, "expected 'Word', got 'Numeric'"},
      {[&] { psl_expr_make_id_array(env, psl_expr_make_atom(env, "a"), boolean()); },
       "expected 'Numeric or Word', got 'Boolean'"},
      {[&] { psl_expr_make_word_number(env, "0ub2_111"); }, ""},
  };
  for (const Case& c : cases) {
    clear_errors();
    EXPECT_TRUE(reports(c.build)) << c.message;
    EXPECT_NE(error_text().find(c.message), std::string::npos) << error_text();
    // An empty message is found in any text, so for the last case this is the check that requires
    // a report.
    EXPECT_FALSE(error_text().empty());
  }
}

TEST_F(PslBuildersTest, AcceptedOperandsBuildTheirNodes) {
  PslExpr b = boolean();
  // A Boolean atom can become a SERE, while the Boolean AND over a PSL_X above could not: the node
  // matters as well as its klass.
  EXPECT_EQ(sx(psl_expr_make_sere(env, val(KLASS_BOOLEAN, atom("a"))).psl_node), "({} a)");
  EXPECT_EQ(sx(psl_expr_make_word_concatenation(env, val(KLASS_WORD, atom("w")), number(1)).psl_node),
            "(CONCATENATION w 1)");
  PslExpr rep = psl_expr_make_repeated_sere(env, TKLBSTAR, psl_expr_make_empty(), psl_expr_make_empty());
  EXPECT_EQ(sx(rep.psl_node), "(REPEAT (*))");
  EXPECT_EQ(rep.klass, KLASS_SEQUENCE);
  // The condition is paired with the first branch under a COLON, the second branch stands beside
  // it, and two numeric branches make the result Numeric.
  PslExpr ite = psl_expr_make_ite(env, b, number(1), number(2));
  EXPECT_EQ(sx(ite.psl_node), "(ITE (COLON TRUE 1) 2)");
  EXPECT_EQ(ite.klass, KLASS_NUMERIC);
  EXPECT_EQ(std::string(psl_expr_klass_name(KLASS_NUM_RANGE)), "Numeric or Range");
  EXPECT_EQ(std::string(psl_expr_klass_name(17)), "Unknown");
}

}  // namespace
