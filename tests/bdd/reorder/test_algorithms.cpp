// Behaviour of single reordering algorithms on small diagrams whose best
// arrangement is known: symmetric sifting, linear transformations, window
// permutation and the group checks of group sifting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "reorderFixture.h"
#include "teld_test_capture.h"

using namespace bdxtest;

namespace {

// Diagram of a truth table over four variables (bit r of tt is the value
// at the row r, bit i of r being variable i).
DiagramNode* fromTable4(BdxManager* dd, unsigned int tt, int v = 0, unsigned int base = 0) {
  // By this depth base holds the complete row, one bit per variable fixed on the way down. For
  // 0x3e36, row 0 reads 0 and row 1 (only variable 0 set) reads 1. Constants are referenced too,
  // so callers can release every result alike.
  if (v == 4) {
    DiagramNode* c = ((tt >> base) & 1) != 0 ? Bdx_ReadTrue(dd) : Bdx_ReadLogicFalse(dd);
    Bdx_Ref(c);
    return c;
  }
  DiagramNode* hi = fromTable4(dd, tt, v + 1, base | (1u << v));
  DiagramNode* lo = fromTable4(dd, tt, v + 1, base);
  DiagramNode* r = Bdx_bddIte(dd, Bdx_bddIthVar(dd, v), hi, lo);
  // The result is referenced before its two parts are released, so nodes it shares with them stay
  // in use throughout.
  Bdx_Ref(r);
  Bdx_RecursiveDeref(dd, hi);
  Bdx_RecursiveDeref(dd, lo);
  return r;
}

// Unlike a recording helper, this keeps no list: the test that calls it must release the reference
// itself.
DiagramNode* ref(DiagramNode* f) {
  Bdx_Ref(f);
  return f;
}

}  // namespace

class AlgorithmTest : public BdxTest {};

TEST_F(AlgorithmTest, SymmetryCheck) {
  using Build = std::vector<DiagramNode*> (*)(BdxManager*, DiagramNode*, DiagramNode*, DiagramNode*);
  // x is the upper of the two adjacent levels handed to bdxSymmCheck, and expected is its result.
  struct Case {
    const char* what;
    Build build;
    int x, expected;
  } cases[] = {
      {"a & b",
       [](BdxManager* m, DiagramNode* a, DiagramNode* b, DiagramNode*) {
         return std::vector<DiagramNode*>{ref(Bdx_bddAnd(m, a, b))};
       },
       0, 1},
      {"a & !b (symmetric under a <-> !b)",
       [](BdxManager* m, DiagramNode* a, DiagramNode* b, DiagramNode*) {
         return std::vector<DiagramNode*>{ref(Bdx_bddAnd(m, a, Bdx_Not(b)))};
       },
       0, 1},
      {"a xor b",
       [](BdxManager* m, DiagramNode* a, DiagramNode* b, DiagramNode*) {
         return std::vector<DiagramNode*>{ref(Bdx_bddXor(m, a, b))};
       },
       0, 1},
      {"a ? b : c",
       [](BdxManager* m, DiagramNode* a, DiagramNode* b, DiagramNode* c) {
         // Exchanging a and b changes the function: a=1, b=0 gives 0, but a=0, b=1 gives c. The
         // complemented exchange fails as well, since a=b=1 gives 1 and a=b=0 gives c.
         return std::vector<DiagramNode*>{ref(Bdx_bddIte(m, a, b, c))};
       },
       0, 0},
      {"a | c skips level 1",
       [](BdxManager* m, DiagramNode* a, DiagramNode* b, DiagramNode* c) {
         // The first root has no b node below a, and the second keeps level 1 in use without
         // involving a.
         return std::vector<DiagramNode*>{ref(Bdx_bddOr(m, a, c)), ref(Bdx_bddAnd(m, b, c))};
       },
       0, 0},
      {"b is referenced from outside level 0",
       [](BdxManager* m, DiagramNode* a, DiagramNode* b, DiagramNode* c) {
         // a & b alone passes, as the first case shows. The added b | c puts a node on level 1
         // that no node of level 0 points to, and that is enough to refuse the pair.
         return std::vector<DiagramNode*>{ref(Bdx_bddAnd(m, a, b)), ref(Bdx_bddOr(m, b, c))};
       },
       0, 0},
      {"upper level holds a single node",
       [](BdxManager* m, DiagramNode* a, DiagramNode* b, DiagramNode*) {
         // Here levels 1 and 2 are tested. The only node on level 1 is variable b itself, whose
         // children are constants, so nothing leads from it to level 2.
         return std::vector<DiagramNode*>{ref(Bdx_bddAnd(m, a, b))};
       },
       1, 0},
  };
  for (const Case& k : cases) {
    dd = newManager(4);
    std::vector<DiagramNode*> roots = k.build(dd, Bdx_bddIthVar(dd, 0), Bdx_bddIthVar(dd, 1), Bdx_bddIthVar(dd, 2));
    // Collecting dead nodes and building the interaction matrix must come first, so that the check
    // sees only live nodes and their true references.
    beginSwaps(dd);
    EXPECT_EQ(bdxSymmCheck(dd, k.x, k.x + 1), k.expected) << k.what;
    endSwaps(dd);
    for (DiagramNode* f : roots) Bdx_RecursiveDeref(dd, f);
    Bdx_Quit(dd);
    // The manager is gone, so the pointer is cleared before the next case or the fixture's
    // teardown can meet it.
    dd = nullptr;
  }
}

TEST_F(AlgorithmTest, SymmetricSiftingJoinsAAndB) {
  dd = newManager(4);
  DiagramNode* f = ref(Bdx_bddAnd(dd, Bdx_bddIthVar(dd, 0), Bdx_bddIthVar(dd, 1)));
  TeldCapture out;
  Bdx_SetStdout(dd, out.file());
  beginSwaps(dd);
  Bdx_SymmProfile(dd, 0, 3);
  // take() also empties the capture, so the later check sees only the second profile.
  EXPECT_EQ(out.take(), "Total Symmetric = 0\nTotal Groups = 0\n");
  // Both variables end in one group and count in the result.
  EXPECT_EQ(bdxSymmSifting(dd, 0, 3), 3);
  int la = Bdx_ReadPerm(dd, 0);
  int lb = Bdx_ReadPerm(dd, 1);
  ASSERT_EQ(lb, la + 1);
  // The levels of a group are linked in a ring through next: la leads to lb and lb back to la.
  EXPECT_EQ(dd->subtables[la].next, static_cast<unsigned int>(lb));
  EXPECT_EQ(dd->subtables[lb].next, static_cast<unsigned int>(la));
  Bdx_SymmProfile(dd, 0, 3);
  EXPECT_EQ(out.take(), "Group:  0  1\nTotal Symmetric = 2\nTotal Groups = 1\n");
  endSwaps(dd);
  // Through the method table: the group moves as one block.
  Bdx_SetSiftMaxVar(dd, 0);
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SYMM_SIFT, 0), 1);
  Bdx_SetSiftMaxVar(dd, 1000);
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SYMM_SIFT_CONV, 0), 1);
  // Only adjacency is checked, because the group may end up anywhere and in either internal order.
  EXPECT_EQ(std::abs(Bdx_ReadPerm(dd, 0) - Bdx_ReadPerm(dd, 1)), 1);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  // The capture is destroyed when the test body ends, before TearDown runs, so the manager must
  // stop pointing at its stream first.
  Bdx_SetStdout(dd, stdout);
  Bdx_RecursiveDeref(dd, f);
}

TEST_F(AlgorithmTest, PrintLinearOfAFreshMatrix) {
  dd = newManager(3);
  ASSERT_EQ(bdxInitLinear(dd), 1);
  TeldCapture out;
  Bdx_SetStdout(dd, out.file());
  EXPECT_EQ(Bdx_PrintLinear(dd), 1);
  // A row is printed as a full word of 64 digits even for three variables: 3 matrix digits and 61
  // zeros.
  std::string zeros(61, '0');
  EXPECT_EQ(out.text(), "100" + zeros + "\n010" + zeros + "\n001" + zeros + "\n");
  Bdx_SetStdout(dd, stdout);
  Bdx_Quit(dd);

  // Seventy variables need two words a row.
  dd = newManager(70);
  ASSERT_EQ(bdxInitLinear(dd), 1);
  for (int i = 0; i < 70; i++) {
    EXPECT_EQ(Bdx_ReadLinear(dd, i, i), 1);
    EXPECT_EQ(Bdx_ReadLinear(dd, i, 69 - i), i == 69 - i ? 1 : 0);
  }
  // Row 65 starts at word 2 * 65, and its diagonal bit 65 falls into the second word as bit 1,
  // which has the value 2.
  EXPECT_EQ(dd->linear[2 * 65 + 1], 2L);
}

TEST_F(AlgorithmTest, LinearTransformationIsItsOwnInverse) {
  const int n = 6;
  dd = newManager(n);
  std::mt19937 rng(11);
  Functions fs{dd, n, {}, {}};
  for (int k = 0; k < 3; k++) fs.add(randomFunction(dd, n, rng));
  ASSERT_EQ(bdxInitLinear(dd), 1);
  beginSwaps(dd);
  // The transformation works in place, so the root pointers held by callers must stay valid; this
  // copy is compared with them after each pair of calls.
  std::vector<DiagramNode*> roots = fs.roots;
  for (int x = 0; x + 1 < n; x++) {
    // A pair that shares no function gets no matrix entry, so whether it interacts decides the bit
    // expected after the first call.
    bool interact = bdxTestInteract(dd, dd->invPerm[x], dd->invPerm[x + 1]) != 0;
    int size = bdxReorderSize(dd);
    ASSERT_GT(bdxLinearInPlace(dd, x, x + 1), 0);
    EXPECT_EQ(Bdx_ReadLinear(dd, x, x + 1), interact ? 1 : 0);
    // The second call cancels the first, bringing back the old size and the matrix bit from 1 to
    // 0. The truth tables are compared only now, because between the calls the diagrams are
    // written over a transformed variable.
    ASSERT_EQ(bdxLinearInPlace(dd, x, x + 1), size);
    EXPECT_EQ(Bdx_ReadLinear(dd, x, x + 1), 0);
    EXPECT_EQ(fs.roots, roots);
    fs.expectUnchanged();
  }
  endSwaps(dd);
  fs.release();
}

TEST_F(AlgorithmTest, LinearTransformationOutOfMemoryChangesNothing) {
  const int n = 6;
  dd = newManager(n);
  Functions fs{dd, n, {}, {}};
  // The xor makes variables 0 and 1 interact; for a pair that does not, the matrix bit would stay
  // 0 even on success.
  fs.add(ref(Bdx_bddXor(dd, Bdx_bddIthVar(dd, 0), Bdx_bddIthVar(dd, 1))));
  ASSERT_EQ(bdxInitLinear(dd), 1);
  TeldCapture errStream;
  dd->err = errStream.file();
  beginSwaps(dd);
  NoNewBlocks noBlocks;
  // Blocking new blocks is not enough, since records left on the free list could still serve the
  // request.
  dd->freeList = nullptr;
  EXPECT_EQ(bdxLinearInPlace(dd, 0, 1), 0);
  noBlocks.lift();
  // A failed call must leave both the matrix and the functions as they were, so the tables are
  // compared here without a second call to undo anything.
  EXPECT_EQ(Bdx_ReadLinear(dd, 0, 1), 0);
  fs.expectUnchanged();
  EXPECT_EQ(errStream.text(), "Error: bdxLinearInPlace out of memory\n");
  // The recorded failure is cleared before the retry, which shows that the same call succeeds once
  // memory is available.
  dd->errorCode = BDX_NO_ERROR;
  EXPECT_GT(bdxLinearInPlace(dd, 0, 1), 0);
  EXPECT_EQ(Bdx_ReadLinear(dd, 0, 1), 1);
  endSwaps(dd);
  dd->err = stderr;
  fs.release();
}

TEST_F(AlgorithmTest, WindowOfFourKeepsTheStartOnTies) {
  // Variables that never meet: every arrangement has the same size.
  dd = newManager(4);
  beginSwaps(dd);
  ddTotalNumberSwapping = 0;
  // Four levels have 4! = 24 arrangements, and 23 adjacent swaps pass through them all from the
  // start. Code 1 stands for the starting arrangement.
  EXPECT_EQ(ddPermuteWindow4(dd, 0), 1);
  EXPECT_EQ(ddTotalNumberSwapping, 24);  // 23 to explore, one back
  EXPECT_EQ(order(dd), (std::vector<int>{0, 1, 2, 3}));
  endSwaps(dd);
}

TEST_F(AlgorithmTest, WindowOfFourPrefersTheSmallerCodeAmongTheBest) {
  // These two functions are smallest in eight arrangements, DBCA (code 24)
  // and CADB (code 6) among them; the smallest code wins.
  dd = newManager(4);
  Functions fs{dd, 4, {}, {}};
  fs.add(fromTable4(dd, 0x3e36));
  fs.add(fromTable4(dd, 0xbb3e));
  beginSwaps(dd);
  EXPECT_EQ(ddPermuteWindow4(dd, 0), 6);
  // The letters A to D name variables 0 to 3, so CADB reads as 2, 0, 3, 1 from the top level down.
  EXPECT_EQ(order(dd), (std::vector<int>{2, 0, 3, 1}));
  fs.expectUnchanged();
  endSwaps(dd);
  fs.release();
}

TEST_F(AlgorithmTest, ShortRangesFallBackToSmallerWindows) {
  dd = newManager(4);
  Functions fs{dd, 4, {}, {}};
  fs.add(fromTable4(dd, 0x3e36));
  fs.add(fromTable4(dd, 0xbb3e));
  beginSwaps(dd);
  // A range of one level is refused by every form.
  for (int method = BDX_REORDER_WINDOW2; method <= BDX_REORDER_WINDOW4_CONV; method++) {
    EXPECT_EQ(bdxWindowReorder(dd, 1, 1, method), 0) << method;
  }
  // A method that is no window form is refused with 0, even over a full range.
  EXPECT_EQ(bdxWindowReorder(dd, 0, 3, BDX_REORDER_SIFT), 0);
  // Over two levels every window behaves as the window of two: the pair is
  // swapped exactly when that shrinks the diagrams.
  for (int method : {BDX_REORDER_WINDOW3, BDX_REORDER_WINDOW4, BDX_REORDER_WINDOW3_CONV, BDX_REORDER_WINDOW4_CONV}) {
    std::vector<int> start = order(dd);
    int size = bdxReorderSize(dd);
    // This trial swap measures the other order and the next one undoes it, so the window starts
    // from start. Order and size are read afresh in each round, because an earlier method may have
    // left the pair swapped.
    int swapped = bdxSwapInPlace(dd, 2, 3);
    ASSERT_GT(bdxSwapInPlace(dd, 2, 3), 0);
    ASSERT_EQ(bdxWindowReorder(dd, 2, 3, method), 1);
    // The comparison is strict: with equal sizes the starting order must stay.
    if (swapped < size) {
      EXPECT_NE(order(dd), start) << method;
    } else {
      EXPECT_EQ(order(dd), start) << method;
    }
  }
  fs.expectUnchanged();
  endSwaps(dd);
  fs.release();
}

TEST_F(AlgorithmTest, UnknownGroupCheck) {
  const int n = 6;
  dd = newManager(n);
  Functions fs{dd, n, {}, {}};
  fs.add(pairedFunction(dd, n));
  TeldCapture errStream;
  dd->err = errStream.file();
  Bdx_SetGroupcheck(dd, 3);
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_GROUP_SIFT, 0), 0);
  // The text must match the library's message letter for letter, spelling included.
  EXPECT_EQ(errStream.text(), "Unknown group ckecking method\n");
  // The converging form skips the group sifting and still runs its window.
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_GROUP_SIFT_CONV, 0), 1);
  std::string text = errStream.text();
  const std::string message = "Unknown group ckecking method\n";
  // The capture still holds the message of the first call, so at least one more must have joined
  // it. The count is left open, and the loop below checks that nothing else was written; a cut-off
  // tail would fail too.
  EXPECT_GE(text.size(), 2 * message.size());
  for (std::size_t at = 0; at < text.size(); at += message.size()) EXPECT_EQ(text.substr(at, message.size()), message);
  for (int check : {0, 5, 7}) {
    Bdx_SetGroupcheck(dd, check);
    EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_GROUP_SIFT, 0), 1) << check;
  }
  fs.expectUnchanged();
  dd->err = stderr;
  fs.release();
}

TEST_F(AlgorithmTest, RandomSwappingOfOneLevelDoesNothing) {
  dd = newManager(4);
  Functions fs{dd, 4, {}, {}};
  fs.add(pairedFunction(dd, 4));
  beginSwaps(dd);
  ddTotalNumberSwapping = 0;
  // A single level offers no pair to swap, yet the result is 1 for success, whereas
  // bdxWindowReorder answers 0 for such a range.
  for (int method : {BDX_REORDER_RANDOM, BDX_REORDER_RANDOM_PIVOT}) EXPECT_EQ(bdxSwapping(dd, 2, 2, method), 1);
  EXPECT_EQ(ddTotalNumberSwapping, 0);
  endSwaps(dd);
  fs.release();
}
