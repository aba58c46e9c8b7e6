// Constrain, its decomposition and restrict, checked against their defining
// property on truth tables.
#include <vector>

#include "bdd/core/bdxFixture.h"

using namespace bdxtest;

namespace {

// Checks each cofactor-style operation by comparing truth tables over five variables, and by
// pointer equality where the exact result is known. The projections in v need no handling by the
// tests, while results of operations pass through keep, which holds them until TearDown. TearDown
// gives those references back before it asks the manager for leftover ones, so a leaked reference
// in a test body shows up there.
class BdxCofTest : public BdxTest {
 protected:
  static constexpr int kVars = 5;
  void SetUp() override {
    dd = newManager(kVars);
    for (int i = 0; i < kVars; i++) v.push_back(Bdx_bddIthVar(dd, i));
  }
  // Takes one reference and records one entry, so keeping the same node twice stays balanced:
  // TearDown releases once per entry.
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
  // A few functions with shared and complemented subgraphs.
  std::vector<DiagramNode*> samples() {
    DiagramNode* a = keep(Bdx_bddXor(dd, v[0], v[3]));
    DiagramNode* b = keep(Bdx_bddAnd(dd, v[1], Bdx_Not(v[4])));
    DiagramNode* c = keep(Bdx_bddIte(dd, v[2], a, b));
    DiagramNode* d = keep(Bdx_bddOr(dd, keep(Bdx_bddAnd(dd, v[0], v[1])), keep(Bdx_bddAnd(dd, v[2], v[4]))));
    // The complements need no keep of their own: they refer to the same nodes as c and d, whose
    // references are already held.
    return {a, b, c, Bdx_Not(c), d, Bdx_Not(d)};
  }
  // f and g agree wherever care holds.
  void expectAgree(DiagramNode* f, DiagramNode* g, DiagramNode* care) {
    auto tf = table(f, kVars), tg = table(g, kVars), tc = table(care, kVars);
    for (std::size_t i = 0; i < tf.size(); i++) {
      // Rows outside care are skipped, because f and g may differ there.
      if (tc[i]) {
        EXPECT_EQ(tf[i], tg[i]) << "row " << i;
      }
    }
  }
  std::vector<DiagramNode*> v;
  std::vector<DiagramNode*> kept;
};

TEST_F(BdxCofTest, ConstrainSpecialCasesAndAgreement) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* xy = keep(Bdx_bddAnd(dd, v[0], v[1]));
  EXPECT_EQ(Bdx_bddConstrain(dd, xy, one), xy);
  EXPECT_EQ(Bdx_bddConstrain(dd, xy, xy), one);
  EXPECT_EQ(Bdx_bddConstrain(dd, xy, Bdx_Not(xy)), Bdx_Not(one));
  // Where v[0] holds, v[0] AND v[1] reduces to v[1].
  EXPECT_EQ(Bdx_bddConstrain(dd, xy, v[0]), v[1]);
  std::vector<DiagramNode*> fs = samples();
  for (DiagramNode* f : fs) {
    for (DiagramNode* c : fs) {
      if (c == Bdx_Not(dd->trueLeaf)) continue;
      expectAgree(keep(Bdx_bddConstrain(dd, f, c)), f, c);
    }
  }
}

TEST_F(BdxCofTest, RestrictAgreesAndNeverGrows) {
  DiagramNode* xy = keep(Bdx_bddAnd(dd, v[0], v[1]));
  EXPECT_EQ(Bdx_bddRestrict(dd, xy, v[0]), v[1]);
  EXPECT_EQ(Bdx_bddRestrict(dd, xy, v[3]), xy);  // no shared variable
  EXPECT_EQ(Bdx_bddRestrict(dd, xy, Bdx_Not(dd->trueLeaf)), Bdx_Not(dd->trueLeaf));
  std::vector<DiagramNode*> fs = samples();
  for (DiagramNode* f : fs) {
    for (DiagramNode* c : fs) {
      DiagramNode* r = keep(Bdx_bddRestrict(dd, f, c));
      expectAgree(r, f, c);
      // The size bound is checked for restrict only; constrain may return a larger graph than f.
      EXPECT_LE(Bdx_DagSize(r), Bdx_DagSize(f));
    }
  }
}

TEST_F(BdxCofTest, DecompositionConjoinsToF) {
  std::vector<DiagramNode*> fs = samples();
  fs.push_back(dd->trueLeaf);
  for (DiagramNode* f : fs) {
    DiagramNode** parts = Bdx_bddConstrainDecomp(dd, f);
    ASSERT_NE(parts, nullptr);
    // TRUE is the neutral start of the conjunction. acc carries its own reference from here on,
    // released after the comparison with f.
    DiagramNode* acc = dd->trueLeaf;
    Bdx_Ref(acc);
    for (int i = 0; i < kVars; i++) {
      if (f == dd->trueLeaf) {
        EXPECT_EQ(parts[i], dd->trueLeaf);
      }
      update(dd, &acc, parts[i], Bdx_bddAnd);
      // The caller owns a reference to each part as well as the array itself, so both are given up
      // here.
      Bdx_RecursiveDeref(dd, parts[i]);
    }
    MMfree(parts);
    // Equal functions share one node in a manager, so comparing pointers proves the conjunction is
    // f.
    EXPECT_EQ(acc, f);
    Bdx_RecursiveDeref(dd, acc);
  }
}

TEST_F(BdxCofTest, Squeeze) {
  DiagramNode* xy = keep(Bdx_bddAnd(dd, v[0], v[1]));
  // With equal bounds only one function lies between them.
  EXPECT_EQ(Bdx_bddSqueeze(dd, xy, xy), xy);
  EXPECT_EQ(Bdx_bddSqueeze(dd, xy, v[0]), xy);
  EXPECT_EQ(Bdx_bddSqueeze(dd, nullptr, xy), nullptr);
}

}  // namespace
