// Circuits: the simplification rules of the constructors, hash-consing and
// operand order, the variable table, traversals and dependencies, and
// random circuits checked against their truth tables.
#include <climits>

#include "rbc_fixture.h"

using namespace rbctest;

namespace {

class CircuitTest : public RbcTest {};

// Results are compared as edges, so a case passes only when the constructor returns the very same
// edge as the expected circuit, not merely an equivalent one. This works because both sides are
// built in the one manager m.
TEST_F(CircuitTest, SimplificationRules) {
  RbcEdge a = x(1), b = x(2), c = x(3);
  RbcEdge one = Rbc_GetOne(m), zero = Rbc_GetZero(m);
  struct Case {
    const char* what;
    RbcEdge got;
    RbcEdge want;
  };
  // A last argument of 1 asks the constructor for the negated result. As a worked case, in (x & y)
  // & !(!x & z) the left side forces x to be true, so !x & z is false, its negation adds nothing
  // and x & y itself comes back.
  const Case cases[] = {
      {"x & !x", AND(a, NOT(a)), zero},
      {"!(x & x)", Rbc_MakeAnd(m, a, a, 1), NOT(a)},
      {"x | !x", OR(a, NOT(a)), one},
      {"(x & y) & !x", AND(AND(a, b), NOT(a)), zero},
      {"(x & y) & y", AND(AND(a, b), b), AND(a, b)},
      {"!(x & y) & x", AND(NOT(AND(a, b)), a), AND(a, NOT(b))},
      {"resolution", AND(NOT(AND(a, b)), NOT(AND(a, NOT(b)))), NOT(a)},
      {"resolution, other order", AND(NOT(AND(a, NOT(b))), NOT(AND(a, b))), NOT(a)},
      {"(x & y) & (!x & z)", AND(AND(a, b), AND(NOT(a), c)), zero},
      {"(x & y) & (x & z)", AND(AND(a, b), AND(a, c)), AND(AND(a, b), c)},
      {"(x & y) & !(!x & z)", AND(AND(a, b), NOT(AND(NOT(a), c))), AND(a, b)},
      {"iff x x", IFF(a, a), one},
      {"iff x !x", IFF(a, NOT(a)), zero},
      {"iff FALSE x", IFF(zero, a), NOT(a)},
      {"iff x TRUE", IFF(a, one), a},
      {"ite TRUE", ITE(one, a, b), a},
      {"ite FALSE", ITE(zero, a, b), b},
      {"ite c TRUE e", ITE(a, one, b), OR(a, b)},
      {"ite c FALSE e", ITE(a, zero, b), AND(NOT(a), b)},
      {"ite c t TRUE", ITE(a, b, one), OR(NOT(a), b)},
      {"ite c t FALSE", ITE(a, b, zero), AND(a, b)},
      {"ite c c e", ITE(a, a, b), OR(a, b)},
      {"ite c t c", ITE(a, b, a), AND(a, b)},
      {"ite c t !t", ITE(c, a, NOT(a)), IFF(c, a)},
      {"!ite c t t", Rbc_MakeIte(m, c, a, a, 1), NOT(a)},
      {"ite c !c e", ITE(a, NOT(a), b), AND(NOT(a), b)},
      {"ite c t !c", ITE(a, b, NOT(a)), OR(NOT(a), b)},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.what;
  EXPECT_EQ(sexpr(AND(NOT(AND(a, b)), NOT(AND(a, NOT(b))))), "(NOT X1)");
}

TEST_F(CircuitTest, HashConsingAndOperandOrder) {
  RbcEdge a = x(1), b = x(2);
  RbcEdge ab = AND(a, b);
  EXPECT_EQ(ab, AND(b, a));
  // By De Morgan !(a | b) is !a & !b, and both spellings must reach one vertex.
  EXPECT_EQ(Rbc_MakeOr(m, a, b, 1), AND(NOT(a), NOT(b)));
  EXPECT_EQ(IFF(a, b), IFF(b, a));
  // Negations of the operands of an equivalence go to the edge.
  EXPECT_EQ(IFF(NOT(a), b), NOT(IFF(a, b)));
  EXPECT_EQ(IFF(NOT(a), NOT(b)), IFF(a, b));
  EXPECT_EQ(Rbc_MakeXor(m, a, b, 0), NOT(IFF(a, b)));
  EXPECT_TRUE(Rbc_is_iff(NOT(IFF(a, b))));
  EXPECT_EQ(rbc_sign(rbc_vertex(IFF(a, NOT(b)))->left), 0);
  // The operand created first goes left.
  Rbc_t v = rbc_vertex(AND(b, NOT(a)));
  // a was created before b, so it goes left although it is passed second, and its negation travels
  // with it.
  EXPECT_EQ(v->left, NOT(a));
  EXPECT_EQ(v->right, b);
  EXPECT_LT(rbc_rec(rbc_vertex(v->left))->id, rbc_rec(rbc_vertex(v->right))->id);
  EXPECT_EQ(rbc_rec(rbc_vertex(Rbc_GetOne(m)))->id, 1u);
  // Negation allocates nothing.
  const unsigned next = m->next_id;
  NOT(NOT(ab));
  EXPECT_EQ(m->next_id, next);
}

TEST_F(CircuitTest, VariableTable) {
  EXPECT_EQ(Rbc_ManagerAlloc(env, -1), nullptr);
  EXPECT_EQ(Rbc_ManagerCapacity(m), 10);
  RbcEdge v = x(100);
  // The table grows on demand to index + 1 entries, here 100 + 1.
  EXPECT_EQ(Rbc_ManagerCapacity(m), 101);
  // Taken after the first x(100), so an unchanged count shows that the second request finds the
  // variable instead of making another.
  const int count = m->stats_vars;
  EXPECT_EQ(x(100), v);
  EXPECT_EQ(m->stats_vars, count);
  EXPECT_EQ(Rbc_GetVarIndex(NOT(v)), 100);
  EXPECT_EQ(Rbc_GetVarIndex(AND(v, x(3))), -1);
  EXPECT_EQ(Rbc_GetVarIndex(Rbc_GetOne(m)), -1);
  // Reserving less than the current capacity must not shrink the table.
  Rbc_ManagerReserve(m, 50);
  EXPECT_EQ(Rbc_ManagerCapacity(m), 101);
  EXPECT_TRUE(Rbc_IsConstant(m, Rbc_GetZero(m)));
  EXPECT_TRUE(Rbc_is_top(Rbc_GetZero(m)));
  EXPECT_TRUE(Rbc_is_var(NOT(v)));
  EXPECT_TRUE(Rbc_is_ite(ITE(x(1), x(2), x(3))));
}

// The table size is a signed 32-bit count: index INT_MAX would need
// INT_MAX + 1 entries, which used to wrap to a negative size.
TEST_F(CircuitTest, VariableIndexThatCannotGetASlotIsReported) {
  for (int index : {INT_MAX, -1}) {
    EXPECT_TRUE(reports([&] { Rbc_GetIthVar(m, index); })) << index;
    EXPECT_NE(error_text().find("Rbc_GetIthVar: variable index"), std::string::npos);
    // A refused index must leave the table untouched, and the second index starts from that same
    // capacity.
    EXPECT_EQ(Rbc_ManagerCapacity(m), 10);
  }
}

// Passed to the callbacks as their data pointer. The field answer is what count_set returns and so
// steers the walk: 0 enters a shared vertex once, -1 enters it again on each path, 1 does not
// enter it.
struct Counter {
  int set = 0, first = 0, back = 0, last = 0;
  int answer = 0;
  std::vector<std::string> events;
};
int count_set(Rbc_t, void* d, int) {
  auto c = static_cast<Counter*>(d);
  c->set++;
  return c->answer;
}
void count_first(Rbc_t v, void* d, int s) {
  auto c = static_cast<Counter*>(d);
  c->first++;
  c->events.push_back("F" + std::to_string(v->kind) + (s ? "-" : "+"));
}
void count_back(Rbc_t v, void* d, int) {
  auto c = static_cast<Counter*>(d);
  c->back++;
  c->events.push_back("B" + std::to_string(v->kind));
}
void count_last(Rbc_t v, void* d, int) {
  auto c = static_cast<Counter*>(d);
  c->last++;
  c->events.push_back("L" + std::to_string(v->kind));
}

TEST_F(CircuitTest, TraversalOrderAndSharing) {
  RbcDfsFunctions fns = {count_set, count_first, count_back, count_last};
  // AND(x1, x2) shared by both sides of an IFF with x3.
  RbcEdge shared = AND(x(1), x(2));
  // The gates are the outer AND, the IFF, the shared AND and the AND with x4. Revisiting the
  // shared AND with x1 and x2 adds 3 to the 8 vertices, giving 11 visits and 11 - 1 = 10 returns
  // to a parent.
  RbcEdge f = AND(IFF(shared, x(3)), NOT(AND(shared, x(4))));
  Counter once;
  Rbc_Dfs(f, &fns, &once, m);
  EXPECT_EQ(once.first, 8);  // 4 gates and 4 variables, each once
  EXPECT_EQ(once.first, once.last);
  Counter tree;
  tree.answer = -1;
  Rbc_Dfs(f, &fns, &tree, m);
  EXPECT_EQ(tree.first, 11);  // the shared AND and its variables twice
  EXPECT_EQ(tree.back, 10);   // once per edge below the root
  Counter stop;
  stop.answer = 1;
  Rbc_Dfs(f, &fns, &stop, m);
  EXPECT_EQ(stop.set, 1);
  EXPECT_EQ(stop.first, 0);

  Counter ite;
  // The negation sits on the root edge, hence the minus on the first event only. Each of the three
  // operands is entered and finished before the walk comes back to the root, which is finished
  // last.
  Rbc_Dfs(NOT(ITE(x(1), x(2), x(3))), &fns, &ite, m);
  const std::vector<std::string> want = {"F157-", "F141+", "L141", "B157", "F141+", "L141",
                                         "B157",  "F141+", "L141", "B157", "L157"};
  EXPECT_EQ(ite.events, want);

  Counter only;
  Rbc_Dfs_do_only_last(f, &fns, &only, m);
  EXPECT_EQ(only.last, 8);
  EXPECT_EQ(only.first + only.set + only.back, 0);
  EXPECT_EQ(only.events.back(), "L173");
  Rbc_Dfs(nullptr, &fns, &only, m);
}

TEST_F(CircuitTest, DeepCircuitsAreWalkedWithoutRecursion) {
  RbcEdge f = x(0);
  // Each step wraps the previous circuit in one more negated AND, so a walk using one stack frame
  // per level could exhaust the stack. Indices cycle through 1 to 7, so neighbouring levels use
  // different variables.
  for (int i = 1; i < 200000; i++) f = Rbc_MakeAnd(m, x(i % 7 + 1), Rbc_MakeNot(m, f), 0);
  RbcDfsFunctions fns = {count_set, count_first, count_back, count_last};
  Counter c;
  Rbc_Dfs(f, &fns, &c, m);
  EXPECT_GT(c.last, 100000);
}

TEST_F(CircuitTest, Dependencies) {
  Slist_ptr none = RbcUtils_get_dependencies(m, Rbc_GetOne(m), true);
  EXPECT_TRUE(Slist_is_empty(none));
  Slist_destroy(none);
  Slist_ptr deps = RbcUtils_get_dependencies(m, AND(x(1), NOT(IFF(x(1), x(2)))), true);
  // A multiset keeps duplicates, so x1, which occurs twice in the circuit, must be reported just
  // once.
  std::multiset<int> got;
  Siter it;
  SLIST_FOREACH(deps, it) got.insert(Rbc_GetVarIndex(static_cast<RbcEdge>(Siter_element(it))));
  Slist_destroy(deps);
  EXPECT_EQ(got, (std::multiset<int>{1, 2}));
}

TEST_F(CircuitTest, RandomCircuitsMatchTheirTruthTables) {
  std::mt19937 rng(35);
  for (int round = 0; round < 300; round++) {
    // The count cycles through 1 to 10, so at most 1024 assignments are tried per circuit.
    const int nvars = 1 + round % 10;
    std::vector<TreeP> pool;
    TreeP t = random_tree(rng, nvars, 6, pool);
    RbcEdge f = build(m, t);
    for (unsigned a = 0; a < (1u << nvars); a++) {
      ASSERT_EQ(eval_rbc(f, a), eval_tree(t, a)) << "round " << round << " assignment " << a;
    }
    // Constants never occur below the top.
    if (!Rbc_IsConstant(m, f)) {
      Slist_ptr deps = RbcUtils_get_dependencies(m, f, true);
      Slist_destroy(deps);
      RbcDfsFunctions fns = {[](Rbc_t, void*, int) { return 0; },
                             [](Rbc_t v, void*, int) { EXPECT_NE(v->kind, RBCTOP); }, [](Rbc_t, void*, int) {},
                             [](Rbc_t, void*, int) {}};
      // The callbacks use no data, so null is passed. A constant circuit is left out because its
      // root is itself the constant vertex.
      Rbc_Dfs(f, &fns, nullptr, m);
    }
  }
}

}  // namespace
