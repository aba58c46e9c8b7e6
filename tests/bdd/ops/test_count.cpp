// Minterm counting, picking cubes and minterms, and the printers.
#include <cstdio>
#include <string>
#include <vector>

#include "bdd/core/bdxFixture.h"
#include "teld_test_capture.h"

using namespace bdxtest;

namespace {

// What the manager writes to its output stream while the object lives.
class Capture : public TeldCapture {
 public:
  // The base class is built first, so file() is ready when the stream is switched, and saved_ is
  // read before the switch. On destruction the body restores the old stream before the base class
  // goes away, so the manager is not left writing to the capture.
  explicit Capture(BdxManager* dd) : dd_(dd), saved_(Bdx_ReadStdout(dd)) { Bdx_SetStdout(dd, file()); }
  ~Capture() { Bdx_SetStdout(dd_, saved_); }

 private:
  BdxManager* dd_;
  std::FILE* saved_;
};

// Gives leaves a fixed printed form, hexadecimal in angle brackets, which the expected printer
// output relies on.
void printNumber(BdxManager*, std::FILE* fp, BdxValue v, void*) { std::fprintf(fp, "<%lx>", (unsigned long)v); }

// Checks counting, picking and printing on a small manager with x, y and z at indices 0, 1 and 2.
// The manager is made with Bdx_Init directly so that printNumber can be installed for leaf values.
// Nodes a test needs beyond the next operation go through keep, and TearDown releases them before
// the leftover-reference check.
class BdxCountTest : public BdxTest {
 protected:
  void SetUp() override {
    dd = Bdx_Init(3, 0, 256, 4096, 0, kZero, kOne, kFalse, kTrue, printNumber, nullptr, nullptr, nullptr, nullptr);
    x = Bdx_bddIthVar(dd, 0);
    y = Bdx_bddIthVar(dd, 1);
    z = Bdx_bddIthVar(dd, 2);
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
  DiagramNode *x, *y, *z;
  std::vector<DiagramNode*> kept;
};

TEST_F(BdxCountTest, CountMintermAgainstBruteForce) {
  DiagramNode* zero = Bdx_Not(dd->trueLeaf);
  EXPECT_EQ(Bdx_CountMinterm(dd, dd->trueLeaf, 5), 32.0);
  EXPECT_EQ(Bdx_CountMinterm(dd, zero, 5), 0.0);
  EXPECT_EQ(Bdx_CountMinterm(dd, y, 3), 4.0);
  // The count is the fraction of satisfying assignments scaled by 2^n, so x over zero variables
  // gives 0.5 * 1 rather than an error.
  EXPECT_EQ(Bdx_CountMinterm(dd, x, 0), 0.5);
  DiagramNode* fs[] = {keep(Bdx_bddOr(dd, x, y)), keep(Bdx_bddXor(dd, x, z)), keep(Bdx_bddIte(dd, y, Bdx_Not(z), x))};
  for (DiagramNode* f : fs) {
    for (DiagramNode* g : {f, Bdx_Not(f)}) {
      EXPECT_EQ(Bdx_CountMinterm(dd, g, 3), satCount(dd, g, 3));
    }
  }
  // The 0 makes the count run over the manager's three variables: x OR y holds in 6 of 8 rows, and
  // its graph has 3 nodes with the leaf, giving 2.
  EXPECT_EQ(Bdx_Density(dd, fs[0], 0), 6.0 / 3.0);
}

TEST_F(BdxCountTest, CountMintermOverAddSkipsBackground) {
  DiagramNode* c7 = keep(Bdx_addConst(dd, 0x777));
  DiagramNode* f = keep(bdxUniqueInter(dd, 1, c7, dd->falseLeaf));
  DiagramNode* g = keep(bdxUniqueInter(dd, 0, dd->trueLeaf, f));
  // x: TRUE (4 minterms), !x & y: the number (2), !x & !y: FALSE.
  EXPECT_EQ(Bdx_CountMinterm(dd, g, 3), 6.0);
}

TEST_F(BdxCountTest, DeterministicPicks) {
  DiagramNode* xory = keep(Bdx_bddOr(dd, x, y));
  char cube[3];
  ASSERT_EQ(Bdx_bddPickOneCubeNR(dd, xory, cube), 1);
  // The pick follows x = 1 straight to TRUE. The 2s mark y and z, which that path does not test.
  EXPECT_EQ(std::vector<int>(cube, cube + 3), (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(Bdx_bddPickOneCubeNR(dd, Bdx_Not(dd->trueLeaf), cube), 0);
  EXPECT_EQ(Bdx_bddPickOneCubeNR(dd, xory, nullptr), 0);
  EXPECT_EQ(Bdx_bddPickOneCube(dd, nullptr, cube), 0);

  DiagramNode* vars[] = {x, y};
  DiagramNode* xy = keep(Bdx_bddAnd(dd, x, y));
  EXPECT_EQ(Bdx_bddPickOneMintermNR(dd, xy, vars, 1), nullptr);  // y missing
  DiagramNode* m = keep(Bdx_bddPickOneMintermNR(dd, xory, vars, 2));
  // The path for x = 1 leaves y open, and the deterministic pick fills such a listed variable with
  // its negative literal.
  DiagramNode* expected = keep(Bdx_bddAnd(dd, x, Bdx_Not(y)));
  EXPECT_EQ(m, expected);
}

TEST_F(BdxCountTest, RandomPicksImplyTheFunction) {
  DiagramNode* f = keep(Bdx_bddOr(dd, keep(Bdx_bddAnd(dd, x, Bdx_Not(z))), keep(Bdx_bddXor(dd, y, z))));
  DiagramNode* vars[] = {x, y, z};
  // A fixed seed makes the random picks repeatable.
  Bdx_Srandom(7);
  for (int i = 0; i < 20; i++) {
    char cube[3];
    ASSERT_EQ(Bdx_bddPickOneCube(dd, f, cube), 1);
    DiagramNode* m = keep(Bdx_bddPickOneMinterm(dd, f, vars, 3));
    EXPECT_TRUE(Bdx_bddLeq(dd, m, f));
    // All three variables are listed, so a pick must fix each of them and cover exactly one of the
    // 8 assignments.
    EXPECT_EQ(Bdx_CountMinterm(dd, m, 3), 1.0);
  }
}

// The minterm is the same whatever the order of the listed variables (a
// listed variable repeated included): the literals are conjoined level by
// level from the bottom, not in the order given.
TEST_F(BdxCountTest, MintermPicksIgnoreTheListOrder) {
  DiagramNode* f = keep(Bdx_bddAnd(dd, x, keep(Bdx_bddXor(dd, y, z))));
  DiagramNode* shuffled[] = {z, x, y, z};
  DiagramNode* sorted[] = {x, y, z};
  DiagramNode* m = keep(Bdx_bddPickOneMintermNR(dd, f, shuffled, 4));
  EXPECT_EQ(m, keep(Bdx_bddPickOneMintermNR(dd, f, sorted, 3)));
  // With x = 1 the pick takes y = 1 first, and the XOR then forces z = 0.
  EXPECT_EQ(m, keep(Bdx_bddAnd(dd, keep(Bdx_bddAnd(dd, x, y)), Bdx_Not(z))));
  Bdx_Srandom(3);
  for (int i = 0; i < 10; i++) {
    DiagramNode* r = keep(Bdx_bddPickOneMinterm(dd, f, shuffled, 4));
    EXPECT_TRUE(Bdx_bddLeq(dd, r, f));
    EXPECT_EQ(Bdx_CountMinterm(dd, r, 3), 1.0);
  }
}

// A variable list entry that is no projection function has no entry in the
// cube string: the pick is refused instead of writing past it.
TEST_F(BdxCountTest, MintermPicksRefuseNonVariables) {
  DiagramNode* f = keep(Bdx_bddOr(dd, x, y));
  DiagramNode* withLeaf[] = {x, dd->trueLeaf};
  DiagramNode* withFunction[] = {f, y};
  // Both pickers share one signature, so each runs against a list holding a leaf and one holding a
  // two-variable function.
  for (auto pick : {Bdx_bddPickOneMinterm, Bdx_bddPickOneMintermNR}) {
    for (DiagramNode** vars : {withLeaf, withFunction}) {
      EXPECT_EQ(pick(dd, f, vars, 2), nullptr);
      EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_INVALID_ARG);
      // Cleared on each pass so that the next check sees a newly set code, not the previous one.
      Bdx_ClearErrorCode(dd);
    }
  }
}

TEST_F(BdxCountTest, IndicesToCube) {
  // No indices give the empty conjunction, which is TRUE.
  EXPECT_EQ(Bdx_IndicesToCube(dd, nullptr, 0), dd->trueLeaf);
  int idx[] = {2, 0, 5};
  DiagramNode* c = keep(Bdx_IndicesToCube(dd, idx, 3));
  EXPECT_EQ(Bdx_ReadSize(dd), 6);  // missing variables are created
  // Three of six variables are fixed, leaving 2^3 = 8 assignments; the graph is three variable
  // nodes plus the leaf.
  EXPECT_EQ(Bdx_CountMinterm(dd, c, 6), 8.0);
  EXPECT_EQ(Bdx_DagSize(c), 4);
}

TEST_F(BdxCountTest, PrintMintermLines) {
  DiagramNode* f = keep(Bdx_bddAnd(dd, x, Bdx_Not(y)));
  DiagramNode* g = keep(Bdx_bddOr(dd, x, z));
  Capture cap(dd);
  ASSERT_EQ(Bdx_PrintMinterm(dd, f), 1);
  ASSERT_EQ(Bdx_PrintMinterm(dd, g), 1);
  // FALSE prints no line but still returns 1.
  ASSERT_EQ(Bdx_PrintMinterm(dd, Bdx_Not(dd->trueLeaf)), 1);
  // One line per path, else side first: x OR z gives 0-1 before 1--, with a dash for a variable
  // the path does not test.
  EXPECT_EQ(cap.text(), "10- <400>\n0-1 <400>\n1-- <400>\n");
}

TEST_F(BdxCountTest, NodeDumpAndStatistics) {
  DiagramNode* f = keep(Bdx_bddAnd(dd, x, Bdx_Not(y)));
  Capture cap(dd);
  ASSERT_EQ(bdxP(dd, f), 1);
  std::string out = cap.text();
  // Two internal nodes, each once; no leaf line for an internal root.
  EXPECT_EQ(out.find("index = 0\t"), out.rfind("index = 0\t"));
  EXPECT_NE(out.find("index = 1\t"), std::string::npos);
  // The y node reaches FALSE on its else side through a complemented arc to the TRUE leaf, which
  // the dump marks with an exclamation mark.
  EXPECT_NE(out.find("E = !"), std::string::npos);
  EXPECT_EQ(out.back(), '\n');
  EXPECT_GT(Bdx_AverageDistance(dd), 0.0);
}

}  // namespace
