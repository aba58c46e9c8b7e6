// Conversions between BDDs and ADDs, cube differences, the deepest support
// variable and term enumeration.
#include <cstdio>
#include <string>
#include <vector>

#include "bdd/core/bdxFixture.h"
#include "teld_test_capture.h"

using namespace bdxtest;

namespace {

// Exercises conversions and cube helpers on a six-variable manager whose error stream goes to err,
// so that refusals can be checked by their exact message text as well as by their result. Results
// go through keep, and TearDown releases them before checking for leftover references. It then
// points the manager back at stderr before the base class tears down.
class BdxConvTest : public BdxTest {
 protected:
  void SetUp() override {
    dd = newManager(6);
    for (int i = 0; i < 6; i++) v.push_back(Bdx_bddIthVar(dd, i));
    Bdx_SetStderr(dd, err.file());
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
    Bdx_SetStderr(dd, stderr);
    BdxTest::TearDown();
  }
  std::vector<DiagramNode*> v;
  std::vector<DiagramNode*> kept;
  TeldCapture err;
};

TEST_F(BdxConvTest, BddToAddAndBack) {
  // The BDD FALSE is a complemented pointer to the TRUE leaf, not the separate falseLeaf that ADDs
  // use, so the conversion has to replace it.
  DiagramNode* zero = Bdx_Not(dd->trueLeaf);
  EXPECT_EQ(Bdx_BddToAdd(dd, dd->trueLeaf), dd->trueLeaf);
  EXPECT_EQ(Bdx_BddToAdd(dd, zero), dd->falseLeaf);
  // NOT v[0] is a complemented pointer as a BDD. As an ADD it becomes an ordinary node with its
  // leaves exchanged: then FALSE, else TRUE.
  DiagramNode* nx = keep(Bdx_BddToAdd(dd, Bdx_Not(v[0])));
  EXPECT_EQ(nx->index, 0u);
  EXPECT_EQ(nx->T, dd->falseLeaf);
  EXPECT_EQ(nx->E, dd->trueLeaf);
  DiagramNode* x01 = keep(Bdx_BddTo01Add(dd, v[0]));
  EXPECT_EQ(x01->T, dd->one);
  EXPECT_EQ(x01->E, dd->zero);
  DiagramNode* f = keep(Bdx_bddOr(dd, keep(Bdx_bddXor(dd, v[0], v[2])), Bdx_Not(keep(Bdx_bddAnd(dd, v[1], v[3])))));
  for (DiagramNode* g : {f, Bdx_Not(f)}) {
    DiagramNode* a = keep(Bdx_BddToAdd(dd, g));
    EXPECT_EQ(Bdx_addBddBooleanMap(dd, a), g);
    DiagramNode* a01 = keep(Bdx_BddTo01Add(dd, g));
    EXPECT_EQ(Bdx_DagSize(a01), Bdx_DagSize(a));  // same shape, leaves renamed
  }
}

TEST_F(BdxConvTest, BooleanMapRejectsOtherLeaves) {
  DiagramNode* c = keep(Bdx_addConst(dd, 0x999));
  // Builds x0 ? 0x999 : FALSE directly, giving an ADD with one leaf that has no BDD counterpart.
  DiagramNode* a = keep(bdxUniqueInter(dd, 0, c, dd->falseLeaf));
  EXPECT_EQ(Bdx_addBddBooleanMap(dd, a), nullptr);
  // This refusal shows only in the null result and the message; the error code stays clear.
  EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_NO_ERROR);
  EXPECT_EQ(err.text(), "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.");
}

TEST_F(BdxConvTest, CubeDifference) {
  DiagramNode* xy = keep(Bdx_bddAnd(dd, v[0], v[1]));
  DiagramNode* xyz = keep(Bdx_bddAnd(dd, xy, v[4]));
  DiagramNode* yw = keep(Bdx_bddAnd(dd, v[1], v[5]));
  DiagramNode* xz = keep(Bdx_bddAnd(dd, v[0], v[4]));
  EXPECT_EQ(Bdx_bddCubeDiff(dd, xy, v[1]), v[0]);
  EXPECT_EQ(Bdx_bddCubeDiff(dd, v[0], v[0]), dd->trueLeaf);
  // Variables of the second cube that the first lacks are ignored: {0, 1, 4} minus {1, 5} leaves
  // {0, 4}.
  EXPECT_EQ(Bdx_bddCubeDiff(dd, xyz, yw), xz);
  EXPECT_EQ(Bdx_bddCubeDiff(dd, dd->trueLeaf, xy), dd->trueLeaf);
  // A complemented cube is no positive cube. This call produces the arg_1 message, and the
  // disjunction below the arg_2 one.
  EXPECT_EQ(Bdx_bddCubeDiff(dd, Bdx_Not(xy), v[1]), nullptr);
  DiagramNode* notCube = keep(Bdx_bddOr(dd, v[0], v[1]));
  EXPECT_EQ(Bdx_bddCubeDiff(dd, xy, notCube), nullptr);
  EXPECT_EQ(err.text(),
            "Error: (arg_1) Can only abstract positive cubes\nError: (arg_2) Can only abstract positive cubes\n");
}

TEST_F(BdxConvTest, LowestVariable) {
  DiagramNode* f = keep(Bdx_bddOr(dd, v[0], keep(Bdx_bddXor(dd, v[3], v[5]))));
  EXPECT_EQ(Bdx_BddGetLowestVar(dd, f), 5);
  EXPECT_EQ(Bdx_BddGetLowestVar(dd, Bdx_Not(f)), 5);
  // The four nodes are those for v[0], v[3] and v[5] plus the leaf; complement arcs let the XOR
  // manage with a single v[5] node.
  EXPECT_EQ(Bdx_DagSize(f), 4);  // marks were cleared
  // A constant also gives 0, so that answer alone does not tell it from a function whose deepest
  // variable is 0.
  EXPECT_EQ(Bdx_BddGetLowestVar(dd, dd->trueLeaf), 0);
}

TEST_F(BdxConvTest, PickAllTermsOrderAndCapacity) {
  DiagramNode* f = keep(Bdx_bddOr(dd, v[0], v[1]));
  DiagramNode* vars[] = {v[0], v[1]};
  DiagramNode* result[4] = {};
  ASSERT_EQ(Bdx_PickAllTerms(dd, f, vars, 2, result, 4), 0);
  // The terms must arrive in this order: 01, 11, 10 for (v[0], v[1]). Only three of the four slots
  // are used.
  DiagramNode* expected[] = {keep(Bdx_bddAnd(dd, Bdx_Not(v[0]), v[1])), keep(Bdx_bddAnd(dd, v[0], v[1])),
                             keep(Bdx_bddAnd(dd, v[0], Bdx_Not(v[1])))};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(result[i], expected[i]) << i;
    // Each returned term carries a reference that belongs to the caller.
    Bdx_RecursiveDeref(dd, result[i]);
  }
  // Too small an array fails without writing past it or leaking terms.
  DiagramNode* small[2] = {};
  // The function has three terms, one more than the array can take. A return of 1 means failure
  // and 0 success.
  EXPECT_EQ(Bdx_PickAllTerms(dd, f, vars, 2, small, 2), 1);
  EXPECT_EQ(Bdx_PickAllTerms(dd, f, vars, 2, nullptr, 4), 1);
  // FALSE has no terms, which counts as success rather than failure.
  EXPECT_EQ(Bdx_PickAllTerms(dd, Bdx_Not(dd->trueLeaf), vars, 2, result, 4), 0);
  // A leaf in the variable list selects no cube entry: refused.
  DiagramNode* notVars[] = {v[0], dd->trueLeaf};
  EXPECT_EQ(Bdx_PickAllTerms(dd, f, notVars, 2, result, 4), 1);
  EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_INVALID_ARG);
  Bdx_ClearErrorCode(dd);
  EXPECT_EQ(err.text(),
            "Bdx_PickAllTerms: result array too small\nBdx_PickAllTerms: result == NULL\n"
            "Bdx_PickAllTerms: not a variable\n");
}

}  // namespace
