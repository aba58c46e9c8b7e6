// Walker ranges, registration, collisions, ownership and transformation
// chains.
#include <gtest/gtest.h>

#include "checker/core/node/NodeWalker_private.h"
#include "node_env_fixture.h"

namespace {

// Builds node walkers over half-open ranges of node kinds, low up to but not including low + num,
// and checks how they behave alone and inside a master. Ownership runs through the tests: a walker
// belongs to its creator until a master accepts it, and from then on destroying the master
// destroys it too. A refused or unregistered walker goes back to being the test's to destroy. The
// later tests chain node-rewriting callbacks on a single walker and check that each works on the
// result of the one before.
class WalkerTest : public NodeEnvTest {
 protected:
  NodeWalker_ptr walker(const char* name, int low, size_t num, bool null_ok = false) {
    return NodeWalker_create(env, name, low, num, null_ok);
  }
};

TEST_F(WalkerTest, RangesAndCollisions) {
  // The range starts at 100 and holds 168 kinds, so 267 is the last one handled and 268 the first
  // one outside. Nil has no kind to compare; the last argument alone decides whether it is
  // accepted.
  NodeWalker_ptr core = walker("core", 100, 168, true);
  NodeWalker_ptr core_no_null = walker("core2", 100, 168, false);
  EXPECT_TRUE(NodeWalker_can_handle(core, op(NODE_CORE_KIND_FIRST, Nil)));
  EXPECT_TRUE(NodeWalker_can_handle(core, op(267, Nil)));
  EXPECT_FALSE(NodeWalker_can_handle(core, op(268, Nil)));
  EXPECT_FALSE(NodeWalker_can_handle(core, op(99, Nil)));
  EXPECT_TRUE(NodeWalker_can_handle(core, Nil));
  EXPECT_FALSE(NodeWalker_can_handle(core_no_null, Nil));

  // The pairs sit on the edges of the ranges: 260 + 11 overlaps 100..267 in 260..267, 267 + 1
  // shares just the last kind, and 268 + 5 begins right behind it and is free.
  struct Case {
    int a_low;
    size_t a_num;
    int b_low;
    size_t b_num;
    bool collide;
  } cases[] = {
      {100, 168, 1000, 62, false}, {100, 168, 260, 11, true}, {100, 168, 267, 1, true},
      {100, 168, 268, 5, false},   {100, 1, 100, 1, true},    {100, 1, 99, 1, false},
  };
  for (const Case& c : cases) {
    NodeWalker_ptr a = walker("a", c.a_low, c.a_num);
    NodeWalker_ptr b = walker("b", c.b_low, c.b_num);
    EXPECT_EQ(NodeWalker_collides(a, b), c.collide) << c.a_low << "+" << c.a_num << " vs " << c.b_low;
    // The answer must not depend on which walker is asked, so each pair is tried both ways round.
    EXPECT_EQ(NodeWalker_collides(b, a), c.collide);
    NodeWalker_destroy(a);
    NodeWalker_destroy(b);
  }
  NodeWalker_destroy(core);
  NodeWalker_destroy(core_no_null);
}

TEST_F(WalkerTest, CollidingRegistrationIsRefusedNamingTheNewWalkerFirst) {
  MasterNodeWalker_ptr master = MasterNodeWalker_create(env);
  NodeWalker_ptr core = walker("core", 100, 168, true);
  NodeWalker_ptr psl = walker("psl", 1000, 62, true);
  EXPECT_TRUE(MasterNodeWalker_register_walker(master, core));
  EXPECT_TRUE(MasterNodeWalker_register_walker(master, psl));
  // A second registration of the same walker returns false and leaves a single entry, so the
  // master will not destroy it twice.
  EXPECT_FALSE(MasterNodeWalker_register_walker(master, core));
  EXPECT_EQ(master_node_walker_walkers(master).size(), 2u);

  NodeWalker_ptr ext = walker("ext", 260, 11);
  EXPECT_TRUE(reports([&] { MasterNodeWalker_register_walker(master, ext); }));
  EXPECT_NE(error_text().find("The walker 'ext' partition collides with the registered walker 'core'\n"),
            std::string::npos);
  // The refused walker never entered the list, so the test still owns it and destroys it at the
  // end.
  EXPECT_EQ(MasterNodeWalker_get_walker(master, "ext"), nullptr);
  EXPECT_EQ(master_node_walker_walkers(master).size(), 2u);

  // A replacement with a wider range once the core walker is gone.
  EXPECT_EQ(MasterNodeWalker_unregister_walker(master, "nobody"), nullptr);
  // Unregistering hands the walker back alive; the caller has to destroy it. An unknown name gives
  // null.
  NodeWalker_ptr old = MasterNodeWalker_unregister_walker(master, "core");
  EXPECT_EQ(old, core);
  NodeWalker_destroy(old);
  NodeWalker_ptr wide = walker("core", 100, 173);
  EXPECT_TRUE(MasterNodeWalker_register_walker(master, wide));
  EXPECT_EQ(MasterNodeWalker_get_walker(master, "core"), wide);
  // The wide walker covers 100..272, so ext with 260..270 now lies wholly inside it and is refused
  // again.
  EXPECT_TRUE(reports([&] { MasterNodeWalker_register_walker(master, ext); }));

  NodeWalker_destroy(ext);
  MasterNodeWalker_destroy(master);  // destroys psl and wide
}

TEST_F(WalkerTest, DestroyingAWalkerTakesItOutOfItsMaster) {
  MasterNodeWalker_ptr master = MasterNodeWalker_create(env);
  NodeWalker_ptr first = walker("twin", 100, 10);
  NodeWalker_ptr second = walker("twin", 200, 10);
  NodeWalker_ptr other = walker("other", 300, 10);
  ASSERT_TRUE(MasterNodeWalker_register_walker(master, first));
  ASSERT_TRUE(MasterNodeWalker_register_walker(master, second));
  ASSERT_TRUE(MasterNodeWalker_register_walker(master, other));

  // Two walkers share a name: destroying the second must not unregister
  // the first and leave the destroyed one in the list.
  NodeWalker_destroy(second);
  ASSERT_EQ(master_node_walker_walkers(master).size(), 2u);
  EXPECT_EQ(master_node_walker_walkers(master)[0], first);
  EXPECT_EQ(master_node_walker_walkers(master)[1], other);
  EXPECT_EQ(NODE_WALKER(first)->master, master);

  // Destroying a registered walker also shrinks the master's list, which leaves just first for the
  // master to destroy.
  NodeWalker_destroy(other);
  EXPECT_EQ(master_node_walker_walkers(master).size(), 1u);
  MasterNodeWalker_destroy(master);  // destroys first; ASan sees any leak or double free
}

TEST_F(WalkerTest, RegisteringWithAnotherMasterMovesTheWalker) {
  MasterNodeWalker_ptr m1 = MasterNodeWalker_create(env);
  MasterNodeWalker_ptr m2 = MasterNodeWalker_create(env);
  NodeWalker_ptr w = walker("w", 100, 10);
  ASSERT_TRUE(MasterNodeWalker_register_walker(m1, w));
  ASSERT_TRUE(MasterNodeWalker_register_walker(m2, w));
  // The walker has left the first master's list, so destroying both masters frees it once.
  EXPECT_TRUE(master_node_walker_walkers(m1).empty());
  EXPECT_EQ(master_node_walker_walkers(m2).size(), 1u);
  MasterNodeWalker_destroy(m1);
  MasterNodeWalker_destroy(m2);
}

// The extra argument carries the node manager in which the new node is looked up or made.
node_ptr wrap_in_not(NodeWalker_ptr w, node_ptr n, void* arg) {
  NodeMgr_ptr mgr = static_cast<NodeMgr_ptr>(arg);
  (void)w;
  return NodeMgr_find_node(mgr, NOT, n, Nil);
}
node_ptr wrap_in_next(NodeWalker_ptr, node_ptr n, void* arg) {
  return NodeMgr_find_node(static_cast<NodeMgr_ptr>(arg), NEXT, n, Nil);
}

TEST_F(WalkerTest, TransformationChainRunsInOrder) {
  NodeWalker_ptr w = walker("w", 100, 168);
  node_ptr a = atom("a");
  EXPECT_EQ(node_walker_run_transformation_chain(w, a), a);
  NodeTransformation t1{wrap_in_not, nodes};
  NodeTransformation t2{wrap_in_next, nodes};
  // The return value is the position in the chain, counted from 0, and removal takes that
  // position.
  EXPECT_EQ(NodeWalker_add_node_transformation(w, &t1), 0);
  EXPECT_EQ(NodeWalker_add_node_transformation(w, &t2), 1);
  // The output of the first step feeds the second: a becomes NOT a, then NEXT (NOT a). The
  // opposite order would give NOT (NEXT a).
  EXPECT_EQ(node_walker_run_transformation_chain(w, a), op(NEXT, op(NOT, a)));
  NodeWalker_remove_node_transformation(w, 0);
  EXPECT_EQ(node_walker_run_transformation_chain(w, a), op(NEXT, a));
  // The first removal moved the remaining step from position 1 to 0, so 0 is right again. With the
  // last step gone the chain pointer is null.
  NodeWalker_remove_node_transformation(w, 0);
  EXPECT_EQ(w->chain, nullptr);
  EXPECT_EQ(node_walker_run_transformation_chain(w, a), a);
  NodeWalker_destroy(w);
}

TEST_F(WalkerTest, CopyingAWalkerWithoutACopyOperationIsInvalidCode) {
  NodeWalker_ptr w = walker("w", 100, 168);
  // The statement runs in a child process, so the walker still exists here and must be destroyed
  // afterwards.
  EXPECT_EXIT(Object_copy(OBJECT(w)), ::testing::ExitedWithCode(4), "reached invalid code");
  NodeWalker_destroy(w);
}

}  // namespace
