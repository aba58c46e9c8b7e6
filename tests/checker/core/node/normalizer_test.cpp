// Normalisation into found nodes.
#include <gtest/gtest.h>

#include <cstdint>

#include "checker/core/node/MasterNormalizer_private.h"
#include "node_env_fixture.h"

namespace {

class NormalizerTest : public NodeEnvTest {
 protected:
  // A fresh parse-tree-like copy of (a & !b) -> next(x.y[3]).
  node_ptr fresh_tree() {
    node_ptr lhs = fresh(AND, fresh_atom("a"), fresh(NOT, fresh_atom("b")));
    node_ptr index = fresh(NUMBER, NODE_FROM_INT(3));
    node_ptr var = fresh(ARRAY, fresh(DOT, fresh_atom("x"), fresh_atom("y")), index);
    return fresh(IMPLIES, lhs, fresh(NEXT, var));
  }
  node_ptr found_tree() {
    return op(IMPLIES, op(AND, atom("a"), op(NOT, atom("b"))),
              op(NEXT, op(ARRAY, op(DOT, atom("x"), atom("y")), num(3))));
  }
};

TEST_F(NormalizerTest, SeparatelyBuiltTreesNormaliseToOnePointer) {
  node_ptr t1 = fresh_tree();
  node_ptr t2 = fresh_tree();
  ASSERT_NE(t1, t2);
  node_ptr n1 = MasterNormalizer_normalize_node(normalizer(), t1);
  node_ptr n2 = MasterNormalizer_normalize_node(normalizer(), t2);
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(n1, found_tree());
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer(), n1), n1);
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer(), Nil), Nil);
  // The fresh trees are left as they were.
  EXPECT_EQ(node_get_type(t1), IMPLIES);
  EXPECT_NE(car(t1), car(n1));
}

TEST_F(NormalizerTest, SharedSubtreesAreNormalisedOnceAndTheMemoIsEmptiedAfterwards) {
  node_ptr shared = fresh(OR, fresh_atom("p"), fresh_atom("q"));
  node_ptr tree = fresh(AND, shared, fresh(NOT, shared));
  node_ptr n = MasterNormalizer_normalize_node(normalizer(), tree);
  node_ptr por = op(OR, atom("p"), atom("q"));
  EXPECT_EQ(n, op(AND, por, op(NOT, por)));
  EXPECT_EQ(MasterNormalizer_lookup_cache(normalizer(), shared), Nil);
  EXPECT_EQ(MasterNormalizer_lookup_cache(normalizer(), tree), Nil);
}

// The memo table the calls share: a call sees only its own entries, after
// a large call that gave its storage up and after a small one that erased
// its keys one by one.
TEST(NormalizerMemoTest, ACallSeesItsOwnEntriesOnly) {
  auto key = [](int i) { return reinterpret_cast<node_ptr>(static_cast<std::uintptr_t>(40 * i + 8)); };
  NormalizerMemo memo;
  for (int i = 0; i < 5000; ++i) memo.insert(key(i), key(i + 1));
  memo.insert(key(7), key(70));
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(memo.find(key(i)), i == 7 ? key(70) : key(i + 1)) << i;
  EXPECT_EQ(memo.find(key(5000)), Nil);
  memo.forget();
  EXPECT_EQ(memo.table.size(), 0u);
  EXPECT_EQ(memo.find(key(1)), Nil);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 600; ++i) memo.insert(key(3 * i + round), key(i));
    memo.insert(key(round), key(9));
    for (int i = 0; i < 600; ++i) ASSERT_EQ(memo.find(key(3 * i + round)), i == 0 ? key(9) : key(i)) << i;
    memo.forget();
    for (int i = 0; i < 1800; ++i) ASSERT_EQ(memo.find(key(i)), Nil) << round << " " << i;
    EXPECT_EQ(memo.table.size(), 0u);
  }
  memo.insert(Nil, key(1));
  EXPECT_EQ(memo.find(Nil), Nil);
  memo.insert(key(5), key(6));
  EXPECT_EQ(memo.find(key(5)), key(6));
}

// A normal form is taken as it is the next time; a found node over fresh
// children is none, a node changed in place stops being one, and another
// environment's normal form is not this one's.
TEST_F(NormalizerTest, NormalFormsAreKnownPerManagerAndForgottenWhenChanged) {
  node_ptr over_fresh = op(AND, fresh_atom("a"), op(NOT, fresh_atom("b")));
  node_ptr normal = op(AND, atom("a"), op(NOT, atom("b")));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(MasterNormalizer_normalize_node(normalizer(), over_fresh), normal);
    EXPECT_EQ(MasterNormalizer_normalize_node(normalizer(), normal), normal);
  }
  node_ptr changed_normal = MasterNormalizer_normalize_node(normalizer(), fresh(DOT, atom("x"), atom("y")));
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer(), changed_normal), changed_normal);
  setcar(changed_normal, fresh_atom("z"));
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer(), changed_normal), op(DOT, atom("z"), atom("y")));

  // A second environment, with a manager of its own.
  struct Other : NodeEnvTest {
    void TestBody() override {}
    using NodeEnvTest::nodes;
    using NodeEnvTest::normalizer;
    using NodeEnvTest::SetUp;
    using NodeEnvTest::TearDown;
  } other;
  other.SetUp();
  node_ptr there = MasterNormalizer_normalize_node(other.normalizer(), normal);
  EXPECT_NE(there, normal);
  EXPECT_TRUE(NodeMgr_holds(other.nodes, there));
  EXPECT_EQ(MasterNormalizer_normalize_node(other.normalizer(), there), there);
  EXPECT_FALSE(NodeMgr_holds(other.nodes, normal));
  EXPECT_TRUE(NodeMgr_holds(nodes, normal));
  other.TearDown();
}

TEST_F(NormalizerTest, LeavesKeepTheirChildrenAsTheyAre) {
  // BIT's variable is not normalised; its right word is an integer.
  node_ptr var = fresh_atom("v");
  node_ptr bit = fresh(BIT, var, NODE_FROM_INT(2));
  node_ptr nb = MasterNormalizer_normalize_node(normalizer(), bit);
  EXPECT_EQ(car(nb), var);
  EXPECT_EQ(NODE_TO_INT(cdr(nb)), 2);
  EXPECT_EQ(nb, NodeMgr_find_atom(nodes, bit));

  // Kinds whose words are not trees are not walked into.
  node_ptr go = fresh(GOTO, fresh_atom("l"), NODE_FROM_INT(12345));
  node_ptr ng = MasterNormalizer_normalize_node(normalizer(), go);
  EXPECT_EQ(ng, op(GOTO, atom("l"), NODE_FROM_INT(12345)));
  int dummy_dd = 0;
  node_ptr bdd = fresh(BDD, (node_ptr)&dummy_dd);
  EXPECT_EQ(car(MasterNormalizer_normalize_node(normalizer(), bdd)), (node_ptr)&dummy_dd);
}

TEST_F(NormalizerTest, PslAndCoreKindsMixInOneTree) {
  const int psl_kind = NODE_PSL_KIND_FIRST + 5;
  node_ptr tree = fresh(psl_kind, fresh(AND, fresh_atom("a"), fresh_atom("b")), fresh_atom("c"));
  node_ptr n = MasterNormalizer_normalize_node(normalizer(), tree);
  EXPECT_EQ(n, op(psl_kind, op(AND, atom("a"), atom("b")), atom("c")));
  node_ptr inside = fresh(NOT, fresh(psl_kind, fresh_atom("a"), Nil));
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer(), inside), op(NOT, op(psl_kind, atom("a"))));
}

TEST_F(NormalizerTest, AKindNoNormaliserHandlesIsReportedNotDropped) {
  node_ptr foreign = fresh(5000, fresh_atom("a"), Nil);
  node_ptr tree = fresh(AND, fresh_atom("x"), foreign);
  node_ptr result = Nil;
  EXPECT_TRUE(reports([&] { result = MasterNormalizer_normalize_node(normalizer(), tree); }));
  EXPECT_EQ(result, Nil);
  EXPECT_NE(error_text().find("no normalizer handles nodes of kind 5000"), std::string::npos);
  // The memo table does not keep entries of the abandoned call.
  EXPECT_EQ(MasterNormalizer_lookup_cache(normalizer(), car(tree)), Nil);
  EXPECT_EQ(MasterNormalizer_normalize_node(normalizer(), fresh_atom("x")), atom("x"));
}

}  // namespace
