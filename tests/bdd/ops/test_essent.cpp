// Essential literals, literal-set intersection, largest cubes, primes and
// the decreasing test.
#include <vector>

#include "bdd/core/bdxFixture.h"

using namespace bdxtest;

namespace {

class BdxEssentTest : public BdxTest {
 protected:
  void SetUp() override {
    dd = newManager(4);
    for (int i = 0; i < 4; i++) v.push_back(Bdx_bddIthVar(dd, i));
  }
  DiagramNode* keep(DiagramNode* f) {
    EXPECT_NE(f, nullptr);
    Bdx_Ref(f);
    kept.push_back(f);
    return f;
  }
  DiagramNode* conj(DiagramNode* a, DiagramNode* b) { return keep(Bdx_bddAnd(dd, a, b)); }
  DiagramNode* disj(DiagramNode* a, DiagramNode* b) { return keep(Bdx_bddOr(dd, a, b)); }
  void TearDown() override {
    for (DiagramNode* f : kept) Bdx_RecursiveDeref(dd, f);
    EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
    BdxTest::TearDown();
  }
  std::vector<DiagramNode*> v;
  std::vector<DiagramNode*> kept;
};

TEST_F(BdxEssentTest, EssentialsAndLiteralSets) {
  DiagramNode *x = v[0], *y = v[1], *z = v[2], *w = v[3];
  DiagramNode* xny = conj(x, Bdx_Not(y));
  DiagramNode* f = conj(xny, disj(z, w));
  // Each result is referenced before the next operation runs, as every
  // caller must: an unreferenced node may be reclaimed by it.
  EXPECT_EQ(keep(Bdx_FindEssential(dd, f)), xny);
  DiagramNode* xy = disj(x, y);
  EXPECT_EQ(keep(Bdx_FindEssential(dd, xy)), dd->trueLeaf);
  DiagramNode* g = conj(Bdx_Not(x), disj(conj(y, z), conj(y, w)));
  DiagramNode* nxy = conj(Bdx_Not(x), y);
  EXPECT_EQ(keep(Bdx_FindEssential(dd, g)), nxy);
  EXPECT_EQ(Bdx_bddIsVarEssential(dd, f, 1, 0), 1);
  EXPECT_EQ(Bdx_bddIsVarEssential(dd, f, 1, 1), 0);
  DiagramNode* x_and_y = conj(x, y);
  EXPECT_EQ(keep(Bdx_bddLiteralSetIntersection(dd, x_and_y, xny)), x);
  DiagramNode* nzw = conj(Bdx_Not(z), w);
  DiagramNode* xnzw = conj(x, nzw);
  EXPECT_EQ(keep(Bdx_bddLiteralSetIntersection(dd, xnzw, nzw)), nzw);
}

TEST_F(BdxEssentTest, LargestCube) {
  DiagramNode *x = v[0], *y = v[1], *z = v[2];
  int length = -1;
  EXPECT_EQ(Bdx_LargestCube(dd, disj(x, conj(y, z)), &length), x);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(Bdx_LargestCube(dd, dd->trueLeaf, &length), dd->trueLeaf);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(Bdx_LargestCube(dd, Bdx_Not(dd->trueLeaf), &length), Bdx_Not(dd->trueLeaf));
  EXPECT_EQ(length, 1000000);
  DiagramNode* f = Bdx_Not(disj(x, conj(y, z)));  // !x & (!y | !z)
  DiagramNode* c = keep(Bdx_LargestCube(dd, f, &length));
  EXPECT_EQ(length, 2);
  EXPECT_TRUE(Bdx_bddLeq(dd, c, f));
}

TEST_F(BdxEssentTest, MakePrimeAndDecreasing) {
  DiagramNode *x = v[0], *y = v[1], *z = v[2];
  DiagramNode* xy = conj(x, y);
  EXPECT_EQ(Bdx_bddMakePrime(dd, xy, x), x);
  EXPECT_EQ(Bdx_bddMakePrime(dd, x, xy), nullptr);
  DiagramNode* f = disj(conj(x, y), z);
  EXPECT_EQ(Bdx_bddMakePrime(dd, conj(xy, Bdx_Not(z)), f), xy);
  EXPECT_EQ(Bdx_bddMakePrime(dd, disj(x, z), f), nullptr);  // not a cube

  DiagramNode* one = dd->trueLeaf;
  EXPECT_EQ(Bdx_Decreasing(dd, Bdx_Not(x), 0), one);
  EXPECT_EQ(Bdx_Decreasing(dd, x, 0), Bdx_Not(one));
  EXPECT_EQ(Bdx_Decreasing(dd, y, 0), one);
  EXPECT_EQ(Bdx_Decreasing(dd, disj(Bdx_Not(y), z), 1), one);
  EXPECT_EQ(Bdx_Decreasing(dd, keep(Bdx_bddXor(dd, y, z)), 2), Bdx_Not(one));
}

// A reordering that fires while the prime is built (the only step of the
// expansion that makes nodes) restarts the build in the new order and still
// gives the prime. f = OR of x_i & y_i with every x above every y, which
// sifting interleaves; its top node is made from x0 & (y0 | rest), so
// that no node of x0 & y0 exists before the build. The cube x0 & y0 with
// every other variable negated keeps x0 and y0 and drops the rest.
TEST_F(BdxEssentTest, MakePrimeAcrossAReordering) {
  const int n = 6;
  std::vector<DiagramNode*> x, y;
  for (int i = 0; i < n; i++) x.push_back(Bdx_bddIthVar(dd, i));
  for (int i = 0; i < n; i++) y.push_back(Bdx_bddIthVar(dd, n + i));
  DiagramNode* rest = keep(Bdx_Not(dd->trueLeaf));
  DiagramNode* cube = keep(dd->trueLeaf);
  for (int i = 1; i < n; i++) {
    rest = disj(rest, conj(x[i], y[i]));
    cube = conj(cube, conj(Bdx_Not(x[i]), Bdx_Not(y[i])));
  }
  DiagramNode* f = disj(conj(x[0], disj(y[0], rest)), rest);
  cube = conj(conj(cube, x[0]), y[0]);
  // The next node made, the first of the prime (the test of the literals
  // makes none), starts a reordering.
  Bdx_AutodynEnable(dd, BDX_REORDER_SIFT);
  Bdx_SetNextReordering(dd, Bdx_ReadKeys(dd) - Bdx_ReadDead(dd));
  DiagramNode* prime = keep(Bdx_bddMakePrime(dd, cube, f));
  Bdx_AutodynDisable(dd);
  EXPECT_GT(Bdx_ReadReorderings(dd), 0);
  EXPECT_NE(dd->perm[n], n);  // the order did change
  EXPECT_EQ(prime, conj(x[0], y[0]));
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
}

}  // namespace
