// Generators, node arrays, supports and the random number generator.
#include <string>
#include <vector>

#include "bdd/core/bdxFixture.h"
#include "bdd/st.h"

using namespace bdxtest;

namespace {

class BdxGenTest : public BdxTest {
 protected:
  void SetUp() override {
    dd = newManager(4);
    x = Bdx_bddIthVar(dd, 0);
    y = Bdx_bddIthVar(dd, 1);
    z = Bdx_bddIthVar(dd, 2);
  }
  // Takes one reference per call and records it, so a function kept twice is also released twice
  // and the counts balance. Returning f lets calls nest, which protects an inner result before the
  // outer operation runs.
  DiagramNode* keep(DiagramNode* f) {
    EXPECT_NE(f, nullptr);
    Bdx_Ref(f);
    kept.push_back(f);
    return f;
  }
  // The kept references go first because Bdx_CheckZeroRef counts what is still referenced. Both
  // steps need dd, so the base class comes last.
  void TearDown() override {
    for (DiagramNode* f : kept) Bdx_RecursiveDeref(dd, f);
    EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
    BdxTest::TearDown();
  }
  // True when no node reachable from f carries a visited mark.
  static bool noMarks(DiagramNode* f) {
    // The complement bit is stripped before the node is read. The mark is the low bit of next,
    // tested ahead of the constant check so that leaves are covered too. Shared nodes are walked
    // once per path, which suits small diagrams.
    DiagramNode* F = Bdx_Regular(f);
    if ((bdxWord(F->next) & 1) != 0) return false;
    if (bdxIsConstant(F)) return true;
    return noMarks(F->T) && noMarks(F->E);
  }
  DiagramNode *x, *y, *z;
  std::vector<DiagramNode*> kept;
};

TEST_F(BdxGenTest, DagSizeCountsNodesOnceAndClearsMarks) {
  DiagramNode* xy = keep(Bdx_bddAnd(dd, x, y));
  DiagramNode* mux = keep(Bdx_bddIte(dd, x, y, Bdx_Not(y)));
  EXPECT_EQ(Bdx_DagSize(dd->trueLeaf), 1);
  EXPECT_EQ(Bdx_DagSize(x), 2);
  // One node for x, one for y and the single leaf. False is the complemented true leaf and adds no
  // node, and complementing the root changes only the pointer.
  EXPECT_EQ(Bdx_DagSize(xy), 3);
  EXPECT_EQ(Bdx_DagSize(Bdx_Not(xy)), 3);
  EXPECT_EQ(Bdx_DagSize(mux), 3);  // y shared through a complement edge
  EXPECT_TRUE(noMarks(xy));
  EXPECT_TRUE(noMarks(mux));
}

TEST_F(BdxGenTest, NodeGeneratorDeliversChildrenBeforeParents) {
  DiagramNode* f = keep(Bdx_bddAnd(dd, x, keep(Bdx_bddAnd(dd, y, z))));
  std::vector<DiagramNode*> seen;
  DiagramNode* node;
  BdxGenerator* gen = Bdx_FirstNode(dd, Bdx_Not(f), &node);
  ASSERT_NE(gen, nullptr);
  // The condition also releases the generator: once it is empty, Bdx_GenFree runs and its zero
  // result ends the loop. Leaving the loop any other way would skip that release.
  while (!Bdx_IsGenEmpty(gen) || Bdx_GenFree(gen)) {
    seen.push_back(node);
    Bdx_NextNode(gen, &node);
  }
  ASSERT_EQ(seen.size(), 4u);
  // f is x & y & z, so the nodes arrive as leaf, z, y and root. The walk began at the complement
  // of f, yet the root is delivered as the regular pointer.
  EXPECT_EQ(seen[0], dd->trueLeaf);
  EXPECT_EQ(seen[1]->index, 2u);
  EXPECT_EQ(seen[2]->index, 1u);
  EXPECT_EQ(seen[3], f);
  EXPECT_TRUE(noMarks(f));
}

TEST_F(BdxGenTest, CubeGeneratorListsPathsElseFirst) {
  // Spells each cube as one digit per variable: 0 for negated, 1 for plain, 2 for absent from the
  // path. For x | y the else branch gives x=0, y=1 ("012"), then x=1 alone gives "122".
  auto cubes = [&](DiagramNode* f) {
    std::vector<std::string> out;
    int* cube;
    BdxValue value;
    BdxGenerator* gen = Bdx_FirstCube(dd, f, &cube, &value);
    while (!Bdx_IsGenEmpty(gen) || Bdx_GenFree(gen)) {
      std::string s;
      for (int i = 0; i < 3; i++) s += static_cast<char>('0' + cube[i]);
      EXPECT_EQ(value, kTrue);
      out.push_back(s);
      Bdx_NextCube(gen, &cube, &value);
    }
    return out;
  };
  DiagramNode* xory = keep(Bdx_bddOr(dd, x, y));
  EXPECT_EQ(cubes(xory), (std::vector<std::string>{"012", "122"}));
  EXPECT_EQ(cubes(Bdx_Not(xory)), (std::vector<std::string>{"002"}));
  // Constant false has no path to true, so the generator is empty from the start and the loop body
  // does not run.
  EXPECT_TRUE(cubes(Bdx_Not(dd->trueLeaf)).empty());
  EXPECT_EQ(cubes(dd->trueLeaf), (std::vector<std::string>{"222"}));
  DiagramNode* x_xor_z = keep(Bdx_bddXor(dd, x, z));
  EXPECT_EQ(cubes(x_xor_z), (std::vector<std::string>{"021", "120"}));
}

TEST_F(BdxGenTest, CubeGeneratorOverAddSkipsBackground) {
  DiagramNode* c5 = keep(Bdx_addConst(dd, 0x555));
  DiagramNode* f = keep(bdxUniqueInter(dd, 1, c5, dd->falseLeaf));
  // g is x ? true : (y ? 0x555 : false). The path x=0, y=0 ends in falseLeaf and is left out,
  // which leaves "01" with the value 0x555 and "12" with true.
  DiagramNode* g = keep(bdxUniqueInter(dd, 0, dd->trueLeaf, f));
  std::vector<std::pair<std::string, BdxValue>> out;
  int* cube;
  BdxValue value;
  BdxGenerator* gen = Bdx_FirstCube(dd, g, &cube, &value);
  while (!Bdx_IsGenEmpty(gen) || Bdx_GenFree(gen)) {
    out.emplace_back(std::string{char('0' + cube[0]), char('0' + cube[1])}, value);
    Bdx_NextCube(gen, &cube, &value);
  }
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], std::make_pair(std::string("01"), BdxValue(0x555)));
  EXPECT_EQ(out[1], std::make_pair(std::string("12"), kTrue));
  EXPECT_EQ(Bdx_IsGenEmpty(nullptr), 1);
}

TEST_F(BdxGenTest, SupportsAndClassification) {
  EXPECT_EQ(Bdx_Support(dd, dd->trueLeaf), dd->trueLeaf);
  DiagramNode* f = keep(Bdx_bddAnd(dd, x, Bdx_Not(y)));
  DiagramNode* xy = keep(Bdx_bddAnd(dd, x, y));
  // The support is a cube of plain variables, whatever their phase in f. Equal functions share one
  // node, so the result is the xy already kept and needs no reference of its own.
  EXPECT_EQ(Bdx_Support(dd, f), xy);
  EXPECT_TRUE(noMarks(f));
  DiagramNode* yz = keep(Bdx_bddAnd(dd, y, z));
  DiagramNode* xz = keep(Bdx_bddAnd(dd, x, z));
  DiagramNode* all = keep(Bdx_bddAnd(dd, xy, z));
  DiagramNode* vec[] = {f, Bdx_Not(yz)};
  EXPECT_EQ(Bdx_VectorSupport(dd, vec, 2), all);
  EXPECT_EQ(Bdx_VectorSupport(dd, vec, 1), xy);
  DiagramNode *common, *onlyF, *onlyG;
  ASSERT_EQ(Bdx_ClassifySupport(dd, xy, yz, &common, &onlyF, &onlyG), 1);
  EXPECT_EQ(common, y);
  EXPECT_EQ(onlyF, x);
  EXPECT_EQ(onlyG, z);
  (void)xz;
}

TEST_F(BdxGenTest, NodeArrayAndCollection) {
  DiagramNode* f = keep(Bdx_bddOr(dd, x, y));
  int n = 0;
  // The array is in children-first order, with the leaf at 0 and the root last, and belongs to the
  // caller, who frees it with MMfree.
  DiagramNode** array = bdxNodeArray(Bdx_Regular(f), &n);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(array[0], dd->trueLeaf);
  EXPECT_EQ(array[2], Bdx_Regular(f));
  MMfree(array);
  StHashTable* table = st_init_table(st_ptrcmp, st_ptrhash);
  EXPECT_EQ(bdxCollectNodes(Bdx_Regular(f), table), 1);
  EXPECT_EQ(st_count(table), 3);
  // A null node is reported as failure (0); the table still belongs to the caller.
  EXPECT_EQ(bdxCollectNodes(nullptr, table), 0);
  st_free_table(table);
}

TEST(BdxRandom, SeedingRules) {
  auto draw = [](long seed, bool seeded) {
    if (seeded) Bdx_Srandom(seed);
    std::vector<long> out;
    for (int i = 0; i < 20; i++) {
      long r = Bdx_Random();
      EXPECT_GE(r, 0);
      EXPECT_LE(r, 2147483561);
      out.push_back(r);
    }
    return out;
  };
  std::vector<long> one = draw(1, true);
  // Seed 0 acts as seed 1 and a negative seed as its absolute value. Comparing all 20 draws also
  // shows that seeding restarts the sequence completely, since earlier draws have already advanced
  // the shared generator.
  EXPECT_EQ(draw(0, true), one);
  EXPECT_EQ(draw(-5, true), draw(5, true));
  EXPECT_NE(draw(5, true), one);
  // The sequence is not constant.
  EXPECT_NE(one[0], one[1]);
}

}  // namespace
