// The AIG engines' manager: rewriting rules, hash-consing, substitution,
// import and the text and AIGER forms of a cone.
#include <gtest/gtest.h>

#include <sstream>

#include "aig/graph/aig.h"
#include "aig_helpers.h"
#include "teld_test_seeds.h"

namespace {

using aig_test::Aig;
using aig_test::eval;
using brenlox::AigManager;

Aig N(Aig x) { return AigManager::aig_not(x); }

TEST(AigManagerTest, RewritingRulesFoldTheShownCases) {
  AigManager m;
  const Aig x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);
  EXPECT_EQ(m.aig_and(x, N(x)), m.aig_false());
  EXPECT_EQ(m.aig_and(x, x), x);
  EXPECT_EQ(m.aig_and(x, m.aig_true()), x);
  EXPECT_EQ(m.aig_and(m.aig_false(), y), m.aig_false());
  const Aig xy = m.aig_and(x, y);
  // x and not(x and y) rewrites the second operand to not y.
  EXPECT_EQ(m.aig_and(x, N(xy)), m.aig_nosimpl_and(x, N(y)));
  // A negative atom is not subsumed by a negative AND: a new node.
  const uint64_t before = m.next_id();
  const Aig r = m.aig_and(N(x), N(xy));
  EXPECT_EQ(m.next_id(), before + 1);
  EXPECT_EQ(AigManager::get_node(r)->left, N(x));
  EXPECT_EQ(AigManager::get_node(r)->right, N(xy));
  const Aig xny = m.aig_and(x, N(y));
  EXPECT_EQ(m.aig_and(xy, N(xny)), xy);
  EXPECT_EQ(m.aig_and(N(xy), N(xny)), N(x));
  EXPECT_EQ(m.aig_and(xy, m.aig_and(N(x), z)), m.aig_false());
  EXPECT_EQ(m.aig_and(xy, x), xy);
  const Aig yz = m.aig_and(y, z);
  EXPECT_EQ(m.aig_and(xy, yz), m.aig_and(yz, xy));
  const Aig xx = m.aig_nosimpl_and(x, x);
  EXPECT_EQ(AigManager::get_node(xx)->left, x);
  EXPECT_EQ(AigManager::get_node(xx)->right, x);
}

TEST(AigManagerTest, VariablesAndIds) {
  AigManager m;
  EXPECT_EQ(m.aig_var(0), m.aig_true());
  const Aig v5 = m.aig_var(5);
  EXPECT_EQ(m.aig_var(5), v5);
  const uint64_t id = m.next_id();
  const Aig a = m.aig_var(6), b = m.aig_var(7), c = m.aig_nosimpl_and(a, b);
  EXPECT_EQ(AigManager::get_id(a), id);
  EXPECT_EQ(AigManager::get_id(b), id + 1);
  EXPECT_EQ(AigManager::get_id(c), id + 2);
  EXPECT_TRUE(brenlox::aig_lt(a, N(b)));
  EXPECT_FALSE(brenlox::aig_lt(c, a));
}

// The rewriting must never change a function: random graphs built with the
// rules equal the same graphs built without them on every assignment.
TEST(AigManagerTest, RewritingKeepsTheFunctionOnRandomGraphs) {
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 300; ++round) {
      AigManager m;
      const int nvars = 1 + int(rng() % 8);
      std::vector<Aig> simp, plain;
      for (int i = 1; i <= nvars; ++i) {
        simp.push_back(m.aig_var(i));
        plain.push_back(m.aig_var(i));
      }
      simp.push_back(m.aig_true());
      plain.push_back(m.aig_true());
      for (int step = 0; step < 40; ++step) {
        const std::size_t i = rng() % simp.size(), j = rng() % simp.size();
        const bool ni = rng() & 1, nj = rng() & 1;
        auto pick = [](Aig l, bool n) { return n ? N(l) : l; };
        simp.push_back(m.aig_and(pick(simp[i], ni), pick(simp[j], nj)));
        plain.push_back(m.aig_nosimpl_and(pick(plain[i], ni), pick(plain[j], nj)));
      }
      std::unordered_map<Aig, aig_test::Truth> memo;
      for (std::size_t k = 0; k < simp.size(); ++k) {
        ASSERT_EQ(aig_test::truth(simp[k], memo), aig_test::truth(plain[k], memo))
            << "seed " << seed << " round " << round;
      }
    }
  }
}

TEST(AigManagerTest, SubstitutionReplacesConesAndKeepsItsMemo) {
  AigManager m;
  const Aig x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);
  const Aig xy = m.aig_and(x, y);
  const Aig f = m.aig_and(N(xy), z);
  AigManager::AigMap map;
  map[xy] = m.aig_false();
  // An entry for an AND node replaces its whole cone: f becomes z.
  EXPECT_EQ(m.apply_subst(f, map), z);
  EXPECT_TRUE(map.count(AigManager::positive(f)));
  EXPECT_TRUE(map.count(z));
  EXPECT_FALSE(map.count(x));  // below a replaced node: never visited
  AigManager::AigMap vars{{x, N(y)}};
  std::vector<Aig> stack;
  EXPECT_EQ(m.apply_subst(f, vars, stack), m.aig_and(N(m.aig_and(N(y), y)), z));
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(m.apply_subst(f, vars, stack), z);
}

TEST(AigManagerTest, ImportCopiesConesAndSharesWork) {
  AigManager src, dst;
  const Aig x = src.aig_var(1), y = src.aig_var(4);
  const Aig f = N(src.aig_and(N(src.aig_and(x, y)), src.aig_nosimpl_and(x, src.aig_true())));
  EXPECT_EQ(src.import(f, src), f);
  EXPECT_EQ(dst.import(0, src), 0u);
  EXPECT_EQ(dst.import(src.aig_false(), src), dst.aig_false());
  AigManager::AigMap map;
  const Aig g = dst.import(f, src, map);
  const uint64_t nodes = dst.next_id();
  EXPECT_EQ(dst.import(f, src, map), g);
  EXPECT_EQ(dst.next_id(), nodes);
  // Nodes are copied as they are, the unfolded AND with true included.
  EXPECT_EQ(dst.aig2str(g), src.aig2str(f));
  for (uint64_t bits = 0; bits < 64; bits += 2) EXPECT_EQ(eval(g, bits), eval(f, bits));
}

TEST(AigManagerTest, TextAndAigerForms) {
  AigManager m;
  const Aig v1 = m.aig_var(1), v2 = m.aig_var(2);
  const Aig a = m.aig_and(v1, v2);
  EXPECT_EQ(m.aig2str(N(a)), "(not (and v1 v2))");
  EXPECT_EQ(m.aig2str(m.aig_false()), "(not v0)");
  std::ostringstream out;
  m.aig2aiger(a, out);
  EXPECT_EQ(out.str(), "aag 3 2 0 1 1\n2\n4\n6\n6 4 2\n");
  std::ostringstream t;
  m.aig2aiger(m.aig_true(), t);
  EXPECT_EQ(t.str(), "aag 0 0 0 1 0\n1\n");
}

// Substitution and import walk deep graphs without recursion.
TEST(AigManagerTest, DeepChainsNeedNoCallStack) {
  AigManager m, other;
  Aig f = m.aig_var(1);
  for (int i = 2; i < 100000; ++i) f = m.aig_and(m.aig_var(i), N(f));
  AigManager::AigMap map{{m.aig_var(1), m.aig_false()}};
  const Aig g = m.apply_subst(f, map);
  EXPECT_NE(g, 0u);
  EXPECT_NE(other.import(f, m), 0u);
}

}  // namespace
