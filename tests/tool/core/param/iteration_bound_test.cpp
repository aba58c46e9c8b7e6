// Iteration bounds: their parts, the shape check, and the expansion of
// formulas over the range, lower bound included, upper bound excluded.
#include "tool/core/param/IterationBound.h"
#include "tool/core/param/ParamNodes.h"
#include "tool/core/teld_model_fixture.h"

namespace {

class IterationBoundTest : public TeldModelTest {
 protected:
  node_ptr bound_of(const std::string& text) { return cdr(f("big_and(for " + text + ", a)")); }
};

TEST_F(IterationBoundTest, PartsAndExpansion) {
  node_ptr bound = bound_of("1 <= i < n");
  IterationBound_ptr b = IterationBound_create(env, bound);
  EXPECT_EQ(IterationBound_get_index_var(b), atom("i"));
  EXPECT_EQ(IterationBound_get_left_side(b), car(bound));
  EXPECT_EQ(IterationBound_get_right_side(b), cdr(bound));
  EXPECT_EQ(IterationBound_get_lower_bound_node(b), f("1"));
  EXPECT_EQ(IterationBound_get_upper_bound_node(b), f("n"));
  EXPECT_EQ(IterationBound_get_self_as_node(b), bound);

  IterationBound_set_upper_bound(b, 3);
  EXPECT_EQ(IterationBound_get_upper_bound_node(b), f("3"));
  node_ptr formulas = NodeMgr_cons(nodes, f("p[i]"), NodeMgr_cons(nodes, f("q -> r[i + 1]"), Nil));
  node_ptr expanded = IterationBound_expand_formula(b, formulas);
  std::vector<std::string> texts;
  for (node_ptr l = expanded; l != Nil; l = cdr(l)) texts.push_back(print(car(l)));
  EXPECT_EQ(texts, (std::vector<std::string>{"p[1]", "p[2]", "(q -> r[1 + 1])", "(q -> r[2 + 1])"}));
  IterationBound_set_lower_bound(b, 3);
  EXPECT_EQ(IterationBound_expand_formula(b, formulas), Nil);
  IterationBound_destroy(b);
}

TEST_F(IterationBoundTest, ExpandingSymbolicBoundsIsAnError) {
  IterationBound_ptr b = IterationBound_create(env, bound_of("0 <= i < n"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { IterationBound_expand_formula(b, NodeMgr_cons(nodes, f("a"), Nil)); }));
  EXPECT_NE(err_text().find("must be numbers"), std::string::npos);
  IterationBound_destroy(b);
}

TEST_F(IterationBoundTest, ShapeCheck) {
  EXPECT_TRUE(ParamNodes_check_cons_iteration_bound_instance(bound_of("0 < i <= 4")));
  node_ptr good = bound_of("0 <= i < 4");
  const std::vector<node_ptr> bad = {
      Nil,
      f("a"),
      NodeMgr_find_node(nodes, CONS, car(good), f("j < 4")),  // another index variable
      NodeMgr_find_node(nodes, CONS, f("0 = i"), cdr(good)),
  };
  for (node_ptr b : bad) EXPECT_FALSE(ParamNodes_check_cons_iteration_bound_instance(b)) << print(b);
}

}  // namespace
