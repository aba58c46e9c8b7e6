// Composition, permutation, swapping and variable maps, checked against
// truth tables of the substituted functions.
#include <functional>
#include <vector>

#include "bdd/core/bdxFixture.h"

using namespace bdxtest;

namespace {

class BdxSubstTest : public BdxTest {
 protected:
  static constexpr int kVars = 5;
  void SetUp() override {
    dd = newManager(kVars);
    for (int i = 0; i < kVars; i++) v.push_back(Bdx_bddIthVar(dd, i));
  }
  DiagramNode* keep(DiagramNode* f) {
    EXPECT_NE(f, nullptr);
    Bdx_Ref(f);
    kept.push_back(f);
    return f;
  }
  void TearDown() override {
    for (DiagramNode* f : kept) Bdx_RecursiveDeref(dd, f);
    EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
    BdxTest::TearDown();
  }
  // A function over all variables with shared, complemented subgraphs.
  DiagramNode* sample() {
    // a appears plain under c and complemented in the last term, so substitutions meet the same
    // subgraph in both phases. The result is (v2 ? v0 ^ v3 : v1 & !v4) | (!(v0 ^ v3) & v4).
    DiagramNode* a = keep(Bdx_bddXor(dd, v[0], v[3]));
    DiagramNode* b = keep(Bdx_bddAnd(dd, v[1], Bdx_Not(v[4])));
    DiagramNode* c = keep(Bdx_bddIte(dd, v[2], a, b));
    return keep(Bdx_bddOr(dd, c, keep(Bdx_bddAnd(dd, Bdx_Not(a), v[4]))));
  }
  // Expected truth table: f evaluated at the assignment mapped by sub.
  std::vector<bool> mapped(DiagramNode* f, std::function<std::vector<bool>(const std::vector<bool>&)> sub) {
    std::vector<bool> out;
    std::vector<bool> a(kVars);
    for (int row = 0; row < (1 << kVars); row++) {
      // Bit i of the row is the value of variable i, so row 6 sets variables 1 and 2. The vectors
      // are compared whole with those of table(), so both must list the rows in the same order.
      for (int i = 0; i < kVars; i++) a[i] = (row >> i) & 1;
      out.push_back(eval(f, sub(a)));
    }
    return out;
  }
  std::vector<DiagramNode*> v;
  std::vector<DiagramNode*> kept;
};

TEST_F(BdxSubstTest, ComposeMatchesSubstitutedTable) {
  DiagramNode* f = sample();
  DiagramNode* g = keep(Bdx_bddOr(dd, v[0], Bdx_Not(v[4])));
  for (int var = 0; var < kVars; var++) {
    for (DiagramNode* h : {f, Bdx_Not(f)}) {
      DiagramNode* r = keep(Bdx_bddCompose(dd, h, g, var));
      auto expected = mapped(h, [&](const std::vector<bool>& a) {
        std::vector<bool> b = a;
        // g is evaluated at the original assignment a, not at b. This matters when var is 0 or 4,
        // because g itself depends on those variables and must see their old values.
        b[var] = eval(g, a);
        return b;
      });
      EXPECT_EQ(table(r, kVars), expected) << "variable " << var;
    }
  }
  DiagramNode* x0 = v[0];
  EXPECT_EQ(Bdx_bddCompose(dd, x0, g, 3), x0);  // no dependence on v3
  // Valid indices run from 0 to kVars - 1; the first index past either end yields null.
  EXPECT_EQ(Bdx_bddCompose(dd, x0, g, kVars), nullptr);
  EXPECT_EQ(Bdx_bddCompose(dd, x0, g, -1), nullptr);
}

TEST_F(BdxSubstTest, VectorComposeAndPermute) {
  DiagramNode* f = sample();
  std::vector<DiagramNode*> ident(v);
  // Replacing each variable by itself must give back the very same node, not merely an equal
  // table.
  EXPECT_EQ(Bdx_bddVectorCompose(dd, f, ident.data()), f);
  std::vector<DiagramNode*> vec(v);
  vec[1] = keep(Bdx_bddAnd(dd, v[2], v[3]));
  // Bdx_Not only flips a bit in the pointer and makes no node, so this entry needs no keep().
  vec[4] = Bdx_Not(v[0]);
  DiagramNode* r = keep(Bdx_bddVectorCompose(dd, Bdx_Not(f), vec.data()));
  EXPECT_EQ(table(r, kVars), mapped(Bdx_Not(f), [&](const std::vector<bool>& a) {
              std::vector<bool> b = a;
              // All replacements are read from the same assignment a, because the substitution is
              // simultaneous.
              for (int i = 0; i < kVars; i++) b[i] = eval(vec[i], a);
              return b;
            }));

  int identity[kVars] = {0, 1, 2, 3, 4};
  EXPECT_EQ(Bdx_bddPermute(dd, f, identity), f);
  int perm[kVars] = {3, 0, 4, 1, 2};
  DiagramNode* p = keep(Bdx_bddPermute(dd, f, perm));
  EXPECT_EQ(table(p, kVars), mapped(f, [&](const std::vector<bool>& a) {
              std::vector<bool> b(kVars);
              // perm[i] is the index of the variable that takes the place of variable i. With
              // perm[0] = 3, f sees the value of variable 3 wherever it used variable 0.
              for (int i = 0; i < kVars; i++) b[i] = a[perm[i]];
              return b;
            }));
}

TEST_F(BdxSubstTest, SwapAndAdjacentPermutation) {
  DiagramNode* f = keep(Bdx_bddAnd(dd, v[0], Bdx_Not(v[1])));
  DiagramNode* expected = keep(Bdx_bddAnd(dd, v[1], Bdx_Not(v[0])));
  DiagramNode* xs[] = {v[0]};
  DiagramNode* ys[] = {v[1]};
  EXPECT_EQ(Bdx_bddSwapVariables(dd, f, xs, ys, 1), expected);

  DiagramNode* g = keep(Bdx_bddAnd(dd, v[0], keep(Bdx_bddAnd(dd, Bdx_Not(v[1]), v[2]))));
  DiagramNode* triple[] = {v[0], v[1], v[2]};
  DiagramNode* swapped = keep(Bdx_bddAnd(dd, v[1], keep(Bdx_bddAnd(dd, Bdx_Not(v[0]), v[2]))));
  // With three entries the first two variables trade places and the third stays, so v0 & !v1 & v2
  // becomes v1 & !v0 & v2. With only two entries nothing is exchanged and g comes back.
  EXPECT_EQ(Bdx_bddAdjPermuteX(dd, g, triple, 3), swapped);
  EXPECT_EQ(Bdx_bddAdjPermuteX(dd, g, triple, 2), g);
}

TEST_F(BdxSubstTest, VarMapFollowsTheInstalledMap) {
  DiagramNode* f = keep(Bdx_bddAnd(dd, v[0], Bdx_Not(v[2])));
  // Without an installed map there is nothing to apply, and the call returns null.
  EXPECT_EQ(Bdx_bddVarMap(dd, f), nullptr);
  DiagramNode* x[] = {v[0]};
  DiagramNode* y1[] = {v[1]};
  DiagramNode* y3[] = {v[3]};
  ASSERT_EQ(Bdx_SetVarMap(dd, x, y1, 1), 1);
  DiagramNode* e1 = keep(Bdx_bddAnd(dd, v[1], Bdx_Not(v[2])));
  EXPECT_EQ(Bdx_bddVarMap(dd, f), e1);
  ASSERT_EQ(Bdx_SetVarMap(dd, x, y3, 1), 1);
  DiagramNode* e3 = keep(Bdx_bddAnd(dd, v[3], Bdx_Not(v[2])));
  // The same f was mapped a moment ago under the first map. Answering with that earlier result
  // would give e1, so installing a map must make older results unusable.
  EXPECT_EQ(Bdx_bddVarMap(dd, f), e3);
}

// A map installed after any number of variables follows the variables made
// one by one afterwards, far past the room of the per-level arrays: they
// map to themselves.
TEST(BdxVarMapGrowth, NewVariablesMapToThemselves) {
  for (int made = 1; made <= 45; made++) {
    BdxManager* m = newManager(0);
    for (int i = 0; i < made; i++) ASSERT_NE(Bdx_bddIthVar(m, i), nullptr);
    DiagramNode* x[] = {Bdx_bddIthVar(m, 0)};
    // For made = 1 this is variable 0 itself, so the map is the identity and the expected result
    // equals f.
    DiagramNode* y[] = {Bdx_bddIthVar(m, made - 1)};
    ASSERT_EQ(Bdx_SetVarMap(m, x, y, 1), 1);
    DiagramNode* last = nullptr;
    for (int i = made; i < made + 100; i++) last = Bdx_bddIthVar(m, i);
    ASSERT_NE(last, nullptr);
    for (int i = made; i < made + 100; i++) EXPECT_EQ(Bdx_ReadPerm(m, i), i);
    DiagramNode* f = Bdx_bddAnd(m, x[0], last);
    Bdx_Ref(f);
    DiagramNode* mapped = Bdx_bddVarMap(m, f);
    Bdx_Ref(mapped);
    // Variable 0 moves to made - 1 while the late variable stays put. For made = 45, v0 & v144
    // must become v44 & v144.
    DiagramNode* want = Bdx_bddAnd(m, y[0], last);
    Bdx_Ref(want);
    EXPECT_EQ(mapped, want) << made;
    for (DiagramNode* d : {f, mapped, want}) Bdx_RecursiveDeref(m, d);
    Bdx_Quit(m);
  }
}

}  // namespace
