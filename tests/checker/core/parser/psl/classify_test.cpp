// Classification of PSL formulas and the messages of the handled check.
#include "psl_fixture.h"
#include <string>

namespace {

// Checks which subsets of PSL a formula belongs to, whether PslNode_is_handled_psl accepts it, and
// what is printed when it does not. Formulas are either trees built by hand with op() and atom()
// or the result of parse() on PSL text. Further tests cover the helpers that expand replicator
// value sets, prune SERE concatenations and complete identifier contexts. Where a report is
// expected, the call runs inside reports() and the message is read afterwards with error_text().
class PslClassifyTest : public PslTest {};

TEST_F(PslClassifyTest, PropositionalAndTransPropositional) {
  node_ptr a = atom("a");
  node_ptr nx = op(NEXT, a);
  // The EQUAL counts as propositional despite the NEXT inside it, although that NEXT alone does
  // not.
  EXPECT_TRUE(PslNode_is_propositional(op(EQUAL, nx, atom("b"))));
  EXPECT_FALSE(PslNode_is_propositional(nx));
  // One level of NEXT is still trans-propositional; a NEXT of a NEXT is not.
  EXPECT_TRUE(PslNode_is_trans_propositional(nx));
  EXPECT_FALSE(PslNode_is_trans_propositional(op(NEXT, nx)));
  EXPECT_TRUE(PslNode_propositional_contains_next(op(AND, a, nx)));

  // XNOR belongs to none of the three subsets, even over two plain atoms.
  node_ptr xnor = op(XNOR, a, atom("b"));
  EXPECT_FALSE(PslNode_is_propositional(xnor));
  EXPECT_FALSE(PslNode_is_obe(xnor));
  EXPECT_FALSE(PslNode_is_ltl(xnor));
}

TEST_F(PslClassifyTest, ObeAndLtlSubsets) {
  node_ptr a = atom("a");
  node_ptr b = atom("b");
  EXPECT_TRUE(PslNode_is_obe(op(AG, op(IMPLIES, a, op(EF, b)))));
  EXPECT_FALSE(PslNode_is_obe(op(AG, op(PSL_X, a))));
  // The ranged next_e still counts as LTL; a SERE does not, either under always or as the premise
  // of an implication.
  EXPECT_TRUE(PslNode_is_ltl(parse("always (a -> next_e [1:3] (b));")));
  EXPECT_FALSE(PslNode_is_ltl(parse("always {a ; b};")));
  EXPECT_FALSE(PslNode_is_ltl(parse("{a}(b);")));
}

TEST_F(PslClassifyTest, HandledPropertiesAndTheReasonsForTheOthers) {
  // Several rows differ from another in one detail: a[*2] is handled and a[*0] is not, and |->
  // needs the strong {b}!. Messages that begin with a quote and a newline also pin the reason to
  // the end of the echoed formula.
  struct Case {
    const char* text;
    bool handled;
    const char* message;  // empty: nothing printed
  } cases[] = {
      {"{a[*2]}(b);", true, ""},
      {"{a[*2]} |-> {b}!;", true, ""},
      {"{a[*0]}(b);", false, "'\nPSL SERE expression contains an unsupported feature.\n"},
      {"{a} |-> {b};", false, "'\nWeak suffix implications are not currently supported.\n"},
      {"{a[*]} |-> {b}!;", false, "'\nPremise in suffix implication contains an unsupported feature.\n"},
      {"sequence {a[*]};", false, "PSL SERE expression contains an unsupported feature."},
      {"sequence {b ; a[*]};", true, ""},
      {"sequence {b[=2]};", false, "PSL SERE expression contains an unsupported feature."},
      {"a abort b;", false, "In PSL expression '(a abort b)'\nPSL operator not currently supported.\n"},
      {"whilenot (b) {c};", false, "PSL operator not currently supported."},
      {"next_event ({a}(b)) (c);", false, "PSL next expression contains an unsupported feature."},
      {"AG a;", false, ""},
      {"always (a -> X b);", true, ""},
  };
  for (const Case& c : cases) {
    node_ptr f = parse(c.text);
    clear_errors();
    EXPECT_EQ(PslNode_is_handled_psl(env, f), c.handled) << c.text;
    const std::string text = error_text();
    // An empty message demands silence, which a search for it could not test, since it is found in
    // any text. "AG a;" is such a case: refused, but without a word.
    if (*c.message == '\0') {
      EXPECT_EQ(text, "") << c.text;
    } else {
      EXPECT_NE(text.find(c.message), std::string::npos) << c.text << "\n" << text;
      // Searching backwards from position 0 can only match at the start, so this is a prefix test.
      EXPECT_EQ(text.rfind("In PSL expression '", 0), 0u) << text;
    }
  }
}

TEST_F(PslClassifyTest, DeeplyNestedNextsAreWalkedOnce) {
  // Each next's operand was walked twice: 2^60 visits here.
  for (const char* next : {"X! ", "next_e [1:2] ", "next_a [2:3] "}) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += std::string(next) + "(";
    text += "a";
    for (int i = 0; i < 60; ++i) text += ")";
    // The text nests 60 operators around a single a. A walk that doubled at each level would show
    // up as a test that does not finish, not as a failed check.
    node_ptr f = parse(text + ";");
    EXPECT_TRUE(PslNode_is_handled_psl(env, f)) << next;
  }
}

TEST_F(PslClassifyTest, ACountThatIsNotANumberIsAnError) {
  // The name n is accepted as a count by the parser; the report comes only from the
  // classification.
  node_ptr f = parse("sequence {a[*n]};");
  EXPECT_TRUE(reports([&] { PslNode_is_handled_psl(env, f); }));
  EXPECT_NE(error_text().find("A number was expected but not found."), std::string::npos);
}

TEST_F(PslClassifyTest, ReplicatorValueSetsExpandInTheirOrder) {
  // The value set is a list holding the range 1:3 and then x; the range is expanded in place,
  // giving 1 2 3 x.
  node_ptr rep =
      op(PSL_FORALL, atom("i"), op(SETIN, Nil, op(CONS, op(PSL_RANGE, num(1), num(3)), op(CONS, atom("x")))));
  node_ptr values = psl_node_get_replicator_normalized_value_set(env, rep);
  std::string seen;
  for (node_ptr l = values; l != Nil; l = cdr(l)) seen += sx(car(l)) + " ";
  EXPECT_EQ(seen, "1 2 3 x ");
  // The expanded list belongs to the caller, who frees it.
  free_list(nodes, values);

  // BOOLEAN stands here in place of a list and expands to both truth values, FALSE first.
  node_ptr boolean = op(PSL_FORALL, atom("i"), op(SETIN, Nil, op(BOOLEAN, Nil)));
  values = psl_node_get_replicator_normalized_value_set(env, boolean);
  EXPECT_EQ(sx(car(values)) + " " + sx(car(cdr(values))), "FALSE TRUE");
  free_list(nodes, values);

  // A range running from 3 down to 1 is reported, not treated as an empty set.
  node_ptr backwards = op(PSL_FORALL, atom("i"), op(SETIN, Nil, op(CONS, op(PSL_RANGE, num(3), num(1)))));
  EXPECT_TRUE(reports([&] { psl_node_get_replicator_normalized_value_set(env, backwards); }));
  EXPECT_NE(error_text().find("has its low bound 3 greater than its high bound 1"), std::string::npos) << error_text();

  // A comparison in a value set is the input's fault: a report, not a stop.
  node_ptr compared = op(PSL_FORALL, atom("i"), op(SETIN, Nil, op(CONS, op(GE, num(1), atom("zzz")))));
  EXPECT_TRUE(reports([&] { psl_node_get_replicator_normalized_value_set(env, compared); }));
  EXPECT_NE(error_text().find("expression not supported"), std::string::npos);
}

TEST_F(PslClassifyTest, PruningAndContextsOfIdentifiers) {
  node_ptr a = op(PSL_SERE_BRACES, atom("a"));
  node_ptr b = op(PSL_SERE_BRACES, atom("b"));
  node_ptr c = op(PSL_SERE_BRACES, atom("c"));
  // The concatenation nests to the left, as (a ; b) ; c. Pruning a leaves its inner pair with b
  // alone, so the result is b ; c, and the leftmost element is found by descending to a.
  node_ptr abc = op(PSL_SERE_CONCAT, op(PSL_SERE_CONCAT, a, b), c);
  EXPECT_EQ(sx(psl_node_prune(nodes, abc, a)), "(; ({} b) ({} c))");
  EXPECT_EQ(sx(psl_node_sere_concat_get_leftmost(abc)), "({} a)");
  // The name m.s gains an empty outermost context, so m becomes a DOT with a null left side.
  EXPECT_EQ(sx(psl_node_context_to_main_context(nodes, op(DOT, atom("m"), atom("s")))), "(DOT (DOT m) s)");
}

}  // namespace
