// Iteration bounds: their parts, the shape check, and the expansion of
// formulas over the range, lower bound included, upper bound excluded.
#include "tool/core/utils/IterationBound.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/teld_model_fixture.h"

namespace {

// Gives the tests two helpers on top of the model fixture: one makes a bound node from text, the
// other turns a list of nodes into printed strings.
class IterationBoundTest : public TeldModelTest {
 protected:
  // The text is parsed inside a big_and with a throwaway body, and cdr takes the bound from the
  // parsed node. The bound is itself a pair: for "1 <= i < n" its car is the relation 1 <= i and
  // its cdr is i < n.
  node_ptr bound_of(const std::string& text) { return cdr(f("big_and(for " + text + ", a)")); }
  // Follows the list by cdr until Nil and keeps its order, so a comparison with the result checks
  // the order of the instances as well as their content.
  std::vector<std::string> texts_of(node_ptr list) {
    std::vector<std::string> texts;
    for (node_ptr l = list; l != Nil; l = cdr(l)) texts.push_back(print(car(l)));
    return texts;
  }
};

TEST_F(IterationBoundTest, PartsAndExpansion) {
  node_ptr bound = bound_of("1 <= i < n");
  IterationBound_ptr b = IterationBound_create(env, bound);
  EXPECT_EQ(IterationBound_get_index_var(b), atom("i"));
  // Nodes are compared by pointer here and below, so a part must be the very node that parsing the
  // same text yields, not just one that prints alike.
  EXPECT_EQ(IterationBound_get_left_side(b), car(bound));
  EXPECT_EQ(IterationBound_get_right_side(b), cdr(bound));
  EXPECT_EQ(IterationBound_get_lower_bound_node(b), f("1"));
  EXPECT_EQ(IterationBound_get_upper_bound_node(b), f("n"));
  EXPECT_EQ(IterationBound_get_self_as_node(b), bound);

  // The integers start at -1, meaning not set. Even the literal 1 in the text isn't taken over at
  // creation; the caller has to set both.
  EXPECT_EQ(IterationBound_get_lower_bound(b), -1);
  EXPECT_EQ(IterationBound_get_upper_bound(b), -1);

  // With 1 and 3 the index takes the values 1 and 2, as the upper integer is excluded.
  IterationBound_set_lower_bound(b, 1);
  IterationBound_set_upper_bound(b, 3);
  // A list: each formula's instances ascending, later formulas first; one
  // that does not mention the index comes once, as itself.
  node_ptr formulas =
      NodeMgr_cons(nodes, f("p[i]"), NodeMgr_cons(nodes, f("q -> r[i + 1]"), NodeMgr_cons(nodes, f("go"), Nil)));
  // Substitution doesn't simplify: r[i + 1] at i = 1 stays r[1 + 1].
  EXPECT_EQ(texts_of(IterationBound_expand_formula(b, formulas)),
            (std::vector<std::string>{"go", "(q -> r[1 + 1])", "(q -> r[2 + 1])", "p[1]", "p[2]"}));
  // A single formula: its instances, the last index first; without the
  // index, the formula itself.
  EXPECT_EQ(texts_of(IterationBound_expand_formula(b, f("p[i]"))), (std::vector<std::string>{"p[2]", "p[1]"}));
  // The formula comes back bare here, not wrapped in a list, so a caller can't walk every result
  // as a list.
  EXPECT_EQ(IterationBound_expand_formula(b, f("go")), f("go"));
  // Lower 3 and upper 3 leave no value for i. The list then expands to Nil, and even "go", which
  // came once before without mentioning the index, is dropped.
  IterationBound_set_lower_bound(b, 3);
  EXPECT_EQ(IterationBound_expand_formula(b, formulas), Nil);
  EXPECT_EQ(IterationBound_expand_formula(b, f("p[i]")), Nil);
  IterationBound_destroy(b);
}

// The integers must agree with the relations once those are read as a range with its upper end
// excluded. "0 < i <= 3" runs over 1, 2, 3, so it needs 1 and 4, and the literal 0 and 3 are
// refused. A bound with a symbol such as n isn't instantiated whatever integers are set.
TEST_F(IterationBoundTest, InstantiatedWhenNumbersAndIntegersAgree) {
  struct Case {
    const char* bound;
    int lower, upper;
    bool instantiated;
  };
  const std::vector<Case> cases = {
      {"0 <= i < 3", 0, 3, true},  {"0 < i <= 3", 1, 4, true},  {"0 < i <= 3", 0, 3, false},
      {"0 <= i < n", 0, 3, false}, {"m <= i < 3", 0, 3, false}, {"2 <= i <= 2", 2, 3, true},
  };
  for (const Case& c : cases) {
    IterationBound_ptr b = IterationBound_create(env, bound_of(c.bound));
    // Both integers are still unset, so even a bound written with numbers alone doesn't count yet.
    EXPECT_FALSE(IterationBound_is_instantiated(b)) << c.bound;
    IterationBound_set_lower_bound(b, c.lower);
    IterationBound_set_upper_bound(b, c.upper);
    EXPECT_EQ(IterationBound_is_instantiated(b), c.instantiated) << c.bound;
    IterationBound_destroy(b);
  }
}

TEST_F(IterationBoundTest, EmptyRangeWarnsAndInvertedRangeFails) {
  IterationBound_ptr b = IterationBound_create(env, bound_of("0 <= i < 0"));
  IterationBound_set_lower_bound(b, 0);
  IterationBound_set_upper_bound(b, 0);
  // An equal lower and upper bound is only a warning: the protected call still returns true. The
  // last argument decides whether the warning is given.
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { IterationBound_check_instantiation(b, true); }));
  EXPECT_NE(err_text().find("Warning at line 1:\niterator 'i' has lower bound equal 0, which is equal to the upper "
                            "bound.\n"),
            std::string::npos)
      << err_text();
  // Made empty by a parameter's value: nothing to tell.
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { IterationBound_check_instantiation(b, false); }));
  // Reading the error text also empties it, so the warning read above can't show up here.
  EXPECT_EQ(err_text(), "");
  EXPECT_EQ(IterationBound_expand_formula(b, NodeMgr_cons(nodes, f("p[i]"), Nil)), Nil);
  // Lower 2 above upper 1 is an error, raised even with the flag that silences the empty range.
  IterationBound_set_lower_bound(b, 2);
  IterationBound_set_upper_bound(b, 1);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { IterationBound_check_instantiation(b, false); }));
  EXPECT_NE(err_text().find("Error at line 1:\niterator 'i' has lower bound equal 2, which is greater than upper "
                            "bound that is equal to 1.\n"),
            std::string::npos)
      << err_text();
  IterationBound_set_lower_bound(b, 0);
  IterationBound_set_upper_bound(b, 3);
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { IterationBound_check_instantiation(b, true); }));
  IterationBound_destroy(b);
}

// The index occurs in both relations, 0 <= i and i < n, so a rename has to rebuild the whole bound
// node. The result must be the same node as the one parsed with k in place of i.
TEST_F(IterationBoundTest, RenamingTheIndexRewritesBothRelations) {
  IterationBound_ptr b = IterationBound_create(env, bound_of("0 <= i < n"));
  IterationBound_set_index_var(b, atom("k"));
  EXPECT_EQ(IterationBound_get_index_var(b), atom("k"));
  EXPECT_EQ(IterationBound_get_self_as_node(b), bound_of("0 <= k < n"));
  IterationBound_destroy(b);
}

// Neither integer was set, so expansion raises an error, although the formula "a" doesn't mention
// the index. The protected call returns false and control comes back here, so the bound can still
// be destroyed.
TEST_F(IterationBoundTest, ExpandingUnsetBoundsIsAnError) {
  IterationBound_ptr b = IterationBound_create(env, bound_of("0 <= i < n"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { IterationBound_expand_formula(b, NodeMgr_cons(nodes, f("a"), Nil)); }));
  EXPECT_NE(err_text().find("must be numbers"), std::string::npos);
  IterationBound_destroy(b);
}

// The check answers with the index variable when the shape is right and with Nil when it isn't, so
// one call both tests the bound and yields its index.
TEST_F(IterationBoundTest, ShapeCheck) {
  EXPECT_EQ(ParamNodes_check_cons_iteration_bound_instance(bound_of("0 < i <= 4")), atom("i"));
  node_ptr good = bound_of("0 <= i < 4");
  // The rejected shapes are no node, a plain atom, two relations over different variables, and a
  // left relation that is an equality.
  const std::vector<node_ptr> bad = {
      Nil,
      f("a"),
      NodeMgr_find_node(nodes, CONS, car(good), f("j < 4")),  // another index variable
      NodeMgr_find_node(nodes, CONS, f("0 = i"), cdr(good)),
  };
  for (node_ptr b : bad) EXPECT_EQ(ParamNodes_check_cons_iteration_bound_instance(b), Nil) << print(b);
}

}  // namespace
