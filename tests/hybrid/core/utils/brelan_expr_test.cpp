// Synchronisation constraints and the conjunct iterator.
#include <vector>

#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/utils/brelan_expr.h"

namespace {

using BrelanExprTest = WholeEnvTest;

// Checks that the iterator flattens nested ANDs in order, and that synchronisation constraints are
// built once per content and give their parts back. This helper collects what the iterator yields,
// testing for emptiness before each read, so Nil gives an empty vector. Nodes are compared by
// address throughout, so an equality here means the very same node, not just one of equal shape.
std::vector<node_ptr> conjuncts(node_ptr e) {
  std::vector<node_ptr> out;
  BrelanExprIter_ptr it = BrelanExprIter_create(e);
  for (; !BrelanExprIter_is_empty(it); BrelanExprIter_next(it)) out.push_back(BrelanExprIter_get_expr(it));
  BrelanExprIter_destroy(it);
  return out;
}

TEST_F(BrelanExprTest, ConjunctsComeLeftToRightWhateverTheShape) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c"), d = atom("d");
  node_ptr t = op(TRUE, Nil);
  // Covers a right-nested, a balanced and a left-nested tree. For (a & b) & (c & d) the walk has
  // to finish the left AND before it enters the right one, giving a, b, c, d. In the third tree
  // the TRUE operand t is yielded like the others, not simplified away.
  EXPECT_EQ(conjuncts(op(AND, a, op(AND, b, c))), (std::vector<node_ptr>{a, b, c}));
  EXPECT_EQ(conjuncts(op(AND, op(AND, a, b), op(AND, c, d))), (std::vector<node_ptr>{a, b, c, d}));
  EXPECT_EQ(conjuncts(op(AND, op(AND, op(AND, a, t), b), c)), (std::vector<node_ptr>{a, t, b, c}));
  // Not an AND: the node itself, even over ANDs.
  node_ptr o = op(OR, op(AND, a, b), c);
  EXPECT_EQ(conjuncts(o), std::vector<node_ptr>{o});
  EXPECT_EQ(conjuncts(Nil), std::vector<node_ptr>{});
  // A missing operand, as at the head of an assignment chain, is skipped.
  EXPECT_EQ(conjuncts(op(AND, op(AND, op(AND, Nil, a), b), c)), (std::vector<node_ptr>{a, b, c}));
}

TEST_F(BrelanExprTest, ConstraintsAreHashConsedAndReadBack) {
  node_ptr p = atom("p"), q = atom("q"), e = atom("e"), f = atom("f"), x = atom("x");
  node_ptr s = brelan_expr_sync(env, p, q, e, f, x);
  // A second call with equal parts must return the first node, since callers may then compare
  // constraints by pointer.
  EXPECT_EQ(brelan_expr_sync(env, p, q, e, f, x), s);
  EXPECT_EQ(node_get_type(s), BRELAN_SYNC);
  EXPECT_EQ(brelan_expr_sync_get_p1_name(s), p);
  EXPECT_EQ(brelan_expr_sync_get_p2_name(s), q);
  EXPECT_EQ(brelan_expr_strong_sync_get_p1_event(s), e);
  EXPECT_EQ(brelan_expr_strong_sync_get_p2_event(s), f);
  node_ptr events = brelan_expr_sync_get_events_node(s);
  EXPECT_EQ(node_get_type(events), BRELAN_EVENTS);
  EXPECT_EQ(brelan_expr_events_get_first(events), e);
  EXPECT_EQ(brelan_expr_events_get_second(events), f);
  EXPECT_EQ(node_get_type(brelan_expr_events_get_condition_node(events)), BRELAN_CONDITION);
  EXPECT_EQ(brelan_expr_sync_get_condition(s), x);
  // Without a condition a SYNC has no CONDITION node.
  node_ptr bare = brelan_expr_sync(env, p, q, e, f, Nil);
  EXPECT_EQ(brelan_expr_events_get_condition_node(brelan_expr_sync_get_events_node(bare)), Nil);
  EXPECT_EQ(brelan_expr_sync_get_condition(bare), Nil);

  node_ptr g1 = op(GT, x, num(1)), g2 = op(TRUE, Nil);
  node_ptr cando = brelan_expr_can_do_elem(env, e, f, g1, g2);
  EXPECT_EQ(brelan_expr_can_do_elem(env, e, f, g1, g2), cando);
  EXPECT_EQ(brelan_expr_can_do_get_e1(cando), e);
  EXPECT_EQ(brelan_expr_can_do_get_e2(cando), f);
  EXPECT_EQ(brelan_expr_can_do_get_guard1(cando), g1);
  EXPECT_EQ(brelan_expr_can_do_get_guard2(cando), g2);
  // A weak constraint always has its CONDITION node, with no left child
  // when there is no condition.
  node_ptr w = brelan_expr_weak_sync(env, p, q, cando, Nil);
  EXPECT_EQ(brelan_expr_weak_sync(env, p, q, cando, Nil), w);
  EXPECT_EQ(node_get_type(w), BRELAN_WEAK);
  node_ptr cando_node = brelan_expr_weak_get_can_do_node(w);
  EXPECT_EQ(node_get_type(cando_node), BRELAN_CAN_DO);
  EXPECT_EQ(brelan_expr_weak_sync_get_can_do(w), cando);
  // An assertion rather than an expectation, because the next two lines read through this node.
  ASSERT_NE(cdr(cando_node), Nil);
  EXPECT_EQ(node_get_type(cdr(cando_node)), BRELAN_CONDITION);
  EXPECT_EQ(car(cdr(cando_node)), Nil);
  // The getter hides the difference in shape: Nil comes back although the CONDITION node exists.
  EXPECT_EQ(brelan_expr_sync_get_condition(w), Nil);
  EXPECT_EQ(brelan_expr_sync_get_p1_name(w), p);
  // A shared-variable condition is the pair itself.
  node_ptr shared = NodeMgr_find_node(nodes, CONS, op(DOT, p, x), op(DOT, q, x));
  EXPECT_EQ(brelan_expr_sync_get_condition(brelan_expr_weak_sync(env, p, q, cando, shared)), shared);

  EXPECT_EQ(brelan_expr_der(env, x), op(BRELAN_DERIVATIVE, x));
}

// Parts are normalised: fresh nodes give the same constraint.
TEST_F(BrelanExprTest, FreshPartsGiveTheSameConstraint) {
  // NodeMgr_new_node skips the lookup of existing nodes, so fresh_p differs in address from
  // atom("p") while sharing its string.
  node_ptr fresh_p = NodeMgr_new_node(nodes, ATOM, car(atom("p")), Nil);
  // Both the GT and the ATOM below it are fresh, so normalising just the top node would not be
  // enough: the inner x has to be replaced as well for the two constraints to be one.
  node_ptr fresh_cond = NodeMgr_new_node(nodes, GT, NodeMgr_new_node(nodes, ATOM, car(atom("x")), Nil), num(0));
  EXPECT_EQ(brelan_expr_sync(env, fresh_p, atom("q"), atom("e"), atom("f"), fresh_cond),
            brelan_expr_sync(env, atom("p"), atom("q"), atom("e"), atom("f"), op(GT, atom("x"), num(0))));
}

TEST_F(BrelanExprTest, ConditionsOfOtherKindsAreAFaultOfTheProgram) {
  // An atom is neither a strong nor a weak constraint, so the getter ends the process with code 4.
  // EXPECT_EXIT runs the call in a child process, which lets the test program carry on.
  EXPECT_EXIT(brelan_expr_sync_get_condition(atom("p")), ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
