// ZDD reordering: random families keep their sets through every method,
// swaps, groups, alignment with the BDD order and the reordering protocol.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reorderFixture.h"
#include "teld_test_capture.h"

using namespace bdxtest;

namespace {

using Family = std::set<std::uint32_t>;  // each set: bit i = ZDD variable i

// The ZDD of a family in the current ZDD order, returned referenced; null
// when a reordering interrupted the construction.
DiagramNode* buildZdd(BdxManager* dd, const std::vector<std::uint32_t>& sets, int level) {
  // This test must come before the level test: at the last level an empty list means the empty
  // family (false leaf), while a list holding 0 means the family of the empty set (true leaf).
  if (sets.empty()) {
    Bdx_Ref(dd->falseLeaf);
    return dd->falseLeaf;
  }
  // Each set bit was cleared on the way down, so the only set left here is the empty one, which
  // the true leaf stands for.
  if (level == dd->zddSize) {
    Bdx_Ref(dd->trueLeaf);
    return dd->trueLeaf;
  }
  // The variable is looked up by level, so the recursion follows the current order. An order that
  // changed part way would make the halves disagree, which is why an interrupted construction is
  // given up as a whole.
  int var = dd->zddInvPerm[level];
  std::vector<std::uint32_t> with, without;
  for (std::uint32_t s : sets) {
    // Shifts bind tighter than &, so this tests bit var of s. With var 1, the set 6 (variables 1
    // and 2) goes to the first list as 4, and the set 4 goes to the second unchanged.
    if (s >> var & 1u)
      with.push_back(s & ~(1u << var));
    else
      without.push_back(s);
  }
  DiagramNode* T = buildZdd(dd, with, level + 1);
  if (T == nullptr) return nullptr;
  DiagramNode* E = buildZdd(dd, without, level + 1);
  // T is already referenced at this point and has to be given back before giving up; when T itself
  // failed there was nothing to release.
  if (E == nullptr) {
    Bdx_RecursiveDerefZdd(dd, T);
    return nullptr;
  }
  // Zero suppression: a node whose T child is the false leaf is not made, and E stands for the
  // family. The reference held on E passes to the caller. A plain dereference is enough for T,
  // since a leaf has no children.
  if (T == dd->falseLeaf) {
    Bdx_Deref(T);
    return E;
  }
  // The result is referenced before T and E are let go, so that it is never left without a
  // reference while its children are released. On null both are released as well, so a retry
  // starts without leftover references.
  DiagramNode* r = bdxUniqueInterZdd(dd, var, T, E);
  if (r != nullptr) Bdx_Ref(r);
  Bdx_RecursiveDerefZdd(dd, T);
  Bdx_RecursiveDerefZdd(dd, E);
  return r;
}

// Every path to the true leaf is one set: a T edge adds the node's variable, and an E edge or a
// skipped level leaves it out. Bits are set by index and not by level, so the sets read do not
// depend on the order.
void collect(BdxManager* dd, DiagramNode* f, std::uint32_t acc, Family& out) {
  if (f == dd->falseLeaf) return;
  if (f == dd->trueLeaf) {
    out.insert(acc);
    return;
  }
  collect(dd, f->T, acc | 1u << f->index, out);
  collect(dd, f->E, acc, out);
}

Family familyOf(BdxManager* dd, DiagramNode* f) {
  Family out;
  collect(dd, f, 0, out);
  return out;
}

// Draws 5 to 124 sets with a density divisor of 2 to 6. Equal draws merge, so the family may be
// smaller than count, but it is never empty. n may not exceed 32, the bits of a set.
Family randomFamily(int n, std::mt19937& rng) {
  Family fam;
  int count = 5 + static_cast<int>(rng() % 120);
  int density = 2 + static_cast<int>(rng() % 5);  // a bit is set with probability 1/density
  for (int i = 0; i < count; i++) {
    std::uint32_t s = 0;
    for (int v = 0; v < n; v++) {
      if (rng() % density == 0) s |= 1u << v;
    }
    fam.insert(s);
  }
  return fam;
}

// Holds one reference on each root, with the family it must stand for at the same position in
// expected. There is no destructor: release() has to run before the manager goes away or its
// references are checked.
struct Families {
  BdxManager* dd;
  std::vector<DiagramNode*> roots;
  std::vector<Family> expected;
  void add(const Family& fam) {
    roots.push_back(buildZdd(dd, std::vector<std::uint32_t>(fam.begin(), fam.end()), 0));
    ASSERT_NE(roots.back(), nullptr);
    expected.push_back(fam);
    EXPECT_EQ(familyOf(dd, roots.back()), fam);
  }
  // Compares the sets read back from each root, then has the manager check its own structure and
  // key counts; both checks give 0 when they find nothing wrong.
  void expectUnchanged() const {
    for (std::size_t i = 0; i < roots.size(); i++) EXPECT_EQ(familyOf(dd, roots[i]), expected[i]) << "family " << i;
    EXPECT_EQ(Bdx_DebugCheck(dd), 0);
    EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  }
  void release() {
    for (DiagramNode* f : roots) Bdx_RecursiveDerefZdd(dd, f);
    roots.clear();
  }
};

// The variable at each level, from the top down.
std::vector<int> zddOrder(BdxManager* dd) {
  std::vector<int> o;
  for (int l = 0; l < Bdx_ReadZddSize(dd); l++) o.push_back(Bdx_ReadInvPermZdd(dd, l));
  return o;
}

// x ^ y relabelling of the linear transformation: every set holding y has
// x toggled.
Family transformed(const Family& fam, int x, int y) {
  // With x = 0 and y = 1, the set 2 becomes 3, 3 becomes 2, and 1 stays. Distinct sets stay
  // distinct and a second application restores them.
  Family out;
  for (std::uint32_t s : fam) out.insert((s >> y & 1u) ? s ^ (1u << x) : s);
  return out;
}

// The linear methods are left out because they relabel the sets; they have a test of their own
// below.
const int kFamilyMethods[] = {BDX_REORDER_RANDOM,        BDX_REORDER_RANDOM_PIVOT, BDX_REORDER_SIFT,
                              BDX_REORDER_SIFT_CONVERGE, BDX_REORDER_SYMM_SIFT,    BDX_REORDER_SYMM_SIFT_CONV,
                              BDX_REORDER_GROUP_SIFT};

}  // namespace

class ZddMethodTest : public BdxTest, public ::testing::WithParamInterface<int> {};

TEST_P(ZddMethodTest, RandomFamiliesKeepTheirSets) {
  const int method = GetParam();
  std::mt19937 rng(99 + method);
  Bdx_Srandom(3);
  for (int n : {8, 11, 14}) {
    dd = newManager(0, static_cast<unsigned int>(n));
    Families fs{dd, {}, {}};
    for (int k = 0; k < 5; k++) fs.add(randomFamily(n, rng));
    unsigned int before = dd->zddKeys;
    std::vector<int> start = zddOrder(dd);
    // The second round starts from the order the first one left, so an already reordered diagram
    // is covered too.
    for (int round = 0; round < 2; round++) {
      ASSERT_EQ(Bdx_zddReduceHeap(dd, method, 0), 1) << n;
      fs.expectUnchanged();
    }
    // Only the sifting methods are held to the starting size; the two random ones are checked for
    // their sets alone.
    if (method != BDX_REORDER_RANDOM && method != BDX_REORDER_RANDOM_PIVOT) {
      EXPECT_LE(dd->zddKeys, before) << n;
    }
    fs.release();
    EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
    Bdx_Quit(dd);
    dd = nullptr;
  }
}

TEST_P(ZddMethodTest, FixedGroupKeepsItsInnerOrder) {
  const int method = GetParam();
  const int n = 10;
  std::mt19937 rng(5);
  dd = newManager(0, n);
  Families fs{dd, {}, {}};
  for (int k = 0; k < 4; k++) fs.add(randomFamily(n, rng));
  // Variables 2 to 4 form the fixed group and 5 to 9 a free one, while 0 and 1 belong to neither.
  // The fixed group may move as a block, so the test first looks for variable 2.
  ASSERT_NE(Bdx_MakeZddTreeNode(dd, 2, 3, MTR_FIXED), nullptr);
  ASSERT_NE(Bdx_MakeZddTreeNode(dd, 5, 5, MTR_DEFAULT), nullptr);
  ASSERT_EQ(Bdx_zddReduceHeap(dd, method, 0), 1);
  fs.expectUnchanged();
  std::vector<int> o = zddOrder(dd);
  std::size_t at = 0;
  while (at < o.size() && o[at] != 2) at++;
  // Keeps the slice below within the vector: it fails if 2 was not found or sits in one of the
  // last two levels.
  ASSERT_LE(at + 3, o.size());
  EXPECT_EQ(std::vector<int>(o.begin() + at, o.begin() + at + 3), (std::vector<int>{2, 3, 4}));
  // The group's first level follows its first variable.
  EXPECT_EQ(Bdx_ReadZddTree(dd)->child->low, static_cast<unsigned int>(at));
  fs.release();
}

// Memory that runs out after a few node records, possibly in the middle of
// a group move: the sets are intact, the fixed group is whole and its tree
// node names its level, and once memory is back a reordering works.
TEST_P(ZddMethodTest, RunningOutPartWayKeepsTheGroupWhole) {
  const int n = 10;
  for (int budget : {3, 46, 64, 104, 122}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    std::mt19937 rng(static_cast<unsigned int>(budget));
    dd = newManager(0, n);
    Families fs{dd, {}, {}};
    for (int k = 0; k < 4; k++) fs.add(randomFamily(n, rng));
    ASSERT_NE(Bdx_MakeZddTreeNode(dd, 2, 3, MTR_FIXED), nullptr);
    ASSERT_NE(Bdx_MakeZddTreeNode(dd, 5, 5, MTR_DEFAULT), nullptr);
    // Run after the starved reordering and again after the one with memory, as both must leave 2,
    // 3, 4 adjacent and the tree node at their first level.
    auto groupWhole = [&] {
      std::vector<int> o = zddOrder(dd);
      std::size_t at = std::find(o.begin(), o.end(), 2) - o.begin();
      ASSERT_LE(at + 3, o.size());
      EXPECT_EQ(std::vector<int>(o.begin() + at, o.begin() + at + 3), (std::vector<int>{2, 3, 4}));
      EXPECT_EQ(Bdx_ReadZddTree(dd)->child->low, static_cast<unsigned int>(at));
    };
    std::FILE* errStream = std::tmpfile();
    dd->err = errStream;
    NoNewBlocks noBlocks;
    (void)bdxGarbageCollect(dd, 1);
    // Done after the collection, whose reclaimed records would otherwise add to the budget. The
    // reordering that follows may succeed or fail, so its result is ignored.
    keepFreeRecords(dd, budget);
    (void)Bdx_zddReduceHeap(dd, GetParam(), 0);
    noBlocks.lift();
    fs.expectUnchanged();
    groupWhole();
    // The error of the starved run is cleared before the run that has to succeed.
    dd->errorCode = BDX_NO_ERROR;
    ASSERT_EQ(Bdx_zddReduceHeap(dd, GetParam(), 0), 1);
    fs.expectUnchanged();
    groupWhole();
    // The manager must stop using the temporary stream before it is closed, since it is still used
    // for the release and the quit.
    dd->err = stderr;
    std::fclose(errStream);
    fs.release();
    Bdx_Quit(dd);
    dd = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, ZddMethodTest, ::testing::ValuesIn(kFamilyMethods));

class ZddReorderTest : public BdxTest {};

TEST_F(ZddReorderTest, SwapThenReverseSwapRestoresOrderAndSize) {
  const int n = 9;
  std::mt19937 rng(11);
  dd = newManager(0, n);
  Families fs{dd, {}, {}};
  for (int k = 0; k < 4; k++) fs.add(randomFamily(n, rng));
  (void)bdxGarbageCollect(dd, 0);
  for (int x = 0; x + 1 < n; x++) {
    std::vector<int> start = zddOrder(dd);
    unsigned int keys = dd->zddKeys;
    // A swap returns 0 on failure and a positive value otherwise. Swapping the same two levels
    // again must bring back both order and key count; the collection above keeps dead nodes out of
    // that comparison.
    ASSERT_GT(bdxZddSwapInPlace(dd, x, x + 1), 0);
    EXPECT_EQ(dd->zddInvPerm[x], start[x + 1]);
    fs.expectUnchanged();
    ASSERT_GT(bdxZddSwapInPlace(dd, x, x + 1), 0);
    EXPECT_EQ(zddOrder(dd), start);
    EXPECT_EQ(dd->zddKeys, keys);
  }
  // The universe follows the order.
  for (int l = 0; l < n; l++) EXPECT_EQ(dd->zddUniverse[l]->index, static_cast<unsigned int>(dd->zddInvPerm[l]));
  fs.release();
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}

TEST_F(ZddReorderTest, OutOfMemoryInASwapLeavesTheLevelsConsistent) {
  const int n = 8;
  std::mt19937 rng(12);
  dd = newManager(0, n);
  Families fs{dd, {}, {}};
  for (int k = 0; k < 3; k++) fs.add(randomFamily(n, rng));
  (void)bdxGarbageCollect(dd, 0);
  TeldCapture errStream;
  dd->err = errStream.file();
  NoNewBlocks noBlocks;
  // With the reserve and the free list gone and new blocks refused, the first swap that needs a
  // node has to fail.
  MMfree(dd->memoryReserve);
  dd->memoryReserve = nullptr;
  dd->freeList = nullptr;
  int failedAt = -1;
  std::vector<int> before;
  // Swaps that need no new node may still succeed, so the order is taken anew before each one;
  // before then holds the order just ahead of the failing swap.
  for (int x = 0; x + 1 < n && failedAt < 0; x++) {
    before = zddOrder(dd);
    if (bdxZddSwapInPlace(dd, x, x + 1) == 0) failedAt = x;
  }
  ASSERT_GE(failedAt, 0);
  EXPECT_EQ(zddOrder(dd), before);
  fs.expectUnchanged();
  // The linear transformation is refused the same way.
  int keys = static_cast<int>(dd->zddKeys);
  EXPECT_EQ(bdxZddLinearInPlace(dd, 0, 1), 0);
  EXPECT_EQ(static_cast<int>(dd->zddKeys), keys);
  fs.expectUnchanged();
  noBlocks.lift();
  dd->errorCode = BDX_NO_ERROR;
  ASSERT_EQ(Bdx_zddReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
  fs.expectUnchanged();
  // rfind from position 0 tests for a prefix, so further messages may follow the first line.
  EXPECT_EQ(errStream.text().rfind("Error: bdxZddSwapInPlace out of memory\n", 0), 0u) << "the first line";
  dd->err = stderr;
  fs.release();
}

TEST_F(ZddReorderTest, LinearTransformationRelabelsSetsAndIsItsOwnInverse) {
  const int n = 7;
  std::mt19937 rng(13);
  dd = newManager(0, n);
  Families fs{dd, {}, {}};
  for (int k = 0; k < 4; k++) fs.add(randomFamily(n, rng));
  (void)bdxGarbageCollect(dd, 0);
  for (int x = 0; x + 1 < n; x++) {
    // The variables are read before the transformation: xv is at the upper level, yv at the lower
    // one, and sets holding yv get xv toggled.
    int xv = dd->zddInvPerm[x], yv = dd->zddInvPerm[x + 1];
    unsigned int keys = dd->zddKeys;
    ASSERT_GT(bdxZddLinearInPlace(dd, x, x + 1), 0);
    for (std::size_t i = 0; i < fs.roots.size(); i++) {
      EXPECT_EQ(familyOf(dd, fs.roots[i]), transformed(fs.expected[i], xv, yv)) << x << " family " << i;
    }
    EXPECT_EQ(Bdx_DebugCheck(dd), 0);
    // Undoing the transformation here lets the next pair of levels start from the original
    // families, so expected stays valid as the basis for transformed().
    ASSERT_GT(bdxZddLinearInPlace(dd, x, x + 1), 0);
    fs.expectUnchanged();
    EXPECT_EQ(dd->zddKeys, keys);
  }
  fs.release();
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}

TEST_F(ZddReorderTest, LinearSiftingKeepsTheNumberOfSets) {
  // Kept transformations relabel the sets (there is no record to undo
  // them), so each family keeps its size but not necessarily its sets.
  std::mt19937 rng(14);
  for (int method : {BDX_REORDER_LINEAR, BDX_REORDER_LINEAR_CONVERGE}) {
    for (int n : {8, 12}) {
      dd = newManager(0, static_cast<unsigned int>(n));
      Families fs{dd, {}, {}};
      for (int k = 0; k < 4; k++) fs.add(randomFamily(n, rng));
      unsigned int before = dd->zddKeys;
      ASSERT_EQ(Bdx_zddReduceHeap(dd, method, 0), 1);
      for (std::size_t i = 0; i < fs.roots.size(); i++) {
        // The relabelling is one to one, so the number of sets survives any sequence of
        // transformations.
        EXPECT_EQ(familyOf(dd, fs.roots[i]).size(), fs.expected[i].size());
      }
      EXPECT_EQ(Bdx_DebugCheck(dd), 0);
      EXPECT_EQ(Bdx_CheckKeys(dd), 0);
      EXPECT_LE(dd->zddKeys, before);
      fs.release();
      EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
      Bdx_Quit(dd);
      dd = nullptr;
    }
  }
}

TEST_F(ZddReorderTest, SymmetricSiftingJoinsSymmetricVariables) {
  // {{0}, {1}} is symmetric in 0 and 1: the pair is joined before any swap.
  dd = newManager(0, 2);
  Families fs{dd, {}, {}};
  // The members are bit masks: 1 is {0} and 2 is {1}. Exchanging the two variables maps the family
  // to itself.
  fs.add(Family{1u, 2u});
  (void)bdxGarbageCollect(dd, 0);
  zddTotalNumberSwapping = 0;
  EXPECT_EQ(bdxZddSymmCheck(dd, 0, 1), 1);
  // The result is one more than the number of variables joined: 3 for a pair, and 1 when none are,
  // as in the second half. That leaves 0 for failure.
  EXPECT_EQ(bdxZddSymmSifting(dd, 0, 1), 3);
  EXPECT_EQ(zddTotalNumberSwapping, 0);
  // The levels of a group are linked in a ring through next, here 0 to 1 and back to 0; a level on
  // its own points to itself.
  EXPECT_EQ(dd->zddSubtables[0].next, 1u);
  EXPECT_EQ(dd->zddSubtables[1].next, 0u);
  TeldCapture out;
  dd->out = out.file();
  Bdx_zddSymmProfile(dd, 0, 1);
  EXPECT_EQ(out.text(), "Group:  0  1\nTotal Symmetric = 2\nTotal Groups = 1\n");
  dd->out = stdout;
  fs.expectUnchanged();
  fs.release();
  Bdx_Quit(dd);

  // {{0}, {0, 1}} is not: the result is 1 and every level stays alone.
  dd = newManager(0, 3);
  Families gs{dd, {}, {}};
  // The masks are {0}, {0, 1} and {2}. Exchanging 0 and 1 would turn {0} into {1}, which is not in
  // the family.
  gs.add(Family{1u, 3u, 4u});
  (void)bdxGarbageCollect(dd, 0);
  EXPECT_EQ(bdxZddSymmCheck(dd, 0, 1), 0);
  EXPECT_EQ(bdxZddSymmSifting(dd, 0, 1), 1);
  EXPECT_EQ(dd->zddSubtables[0].next, 0u);
  gs.expectUnchanged();
  gs.release();
}

TEST_F(ZddReorderTest, ProtocolAndThresholds) {
  const int n = 8;
  std::mt19937 rng(15);
  dd = newManager(0, n);
  Families fs{dd, {}, {}};
  fs.add(randomFamily(n, rng));
  int reorderings = Bdx_ReadReorderings(dd);
  // Too few nodes, or the method that does nothing: nothing is counted.
  EXPECT_EQ(Bdx_zddReduceHeap(dd, BDX_REORDER_SIFT, 1 << 30), 1);
  EXPECT_EQ(Bdx_zddReduceHeap(dd, BDX_REORDER_NONE, 0), 1);
  EXPECT_EQ(Bdx_ReadReorderings(dd), reorderings);
  // Methods without a ZDD form fail.
  for (int method :
       {BDX_REORDER_WINDOW2, BDX_REORDER_ANNEALING, BDX_REORDER_GENETIC, BDX_REORDER_EXACT, BDX_REORDER_LAZY_SIFT}) {
    // A refused method returns 0, unlike the calls above that return 1 without doing anything, and
    // must leave the families as they were.
    EXPECT_EQ(Bdx_zddReduceHeap(dd, method, 0), 0) << method;
  }
  fs.expectUnchanged();
  ASSERT_EQ(Bdx_zddReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
  // A reordering sets the next threshold to twice the keys it left: 50 keys would give 100.
  EXPECT_EQ(Bdx_ReadNextReordering(dd), 2 * dd->zddKeys);
  fs.expectUnchanged();
  fs.release();
}

TEST_F(ZddReorderTest, AutomaticReorderingWhileBuilding) {
  const int n = 12;
  std::mt19937 rng(16);
  dd = newManager(0, n);
  Bdx_AutodynEnableZdd(dd, BDX_REORDER_SIFT);
  // A threshold this low makes reorderings start while the families are being built.
  Bdx_SetNextReordering(dd, 40);
  // Building restarts from the top whenever a reordering interrupted it.
  std::vector<DiagramNode*> roots;
  std::vector<Family> fams;
  for (int k = 0; k < 6; k++) {
    Family fam = randomFamily(n, rng);
    DiagramNode* f;
    // buildZdd has released its partial results when it returns null, so it can simply be called
    // again; it then reads the new order from level 0.
    do {
      f = buildZdd(dd, std::vector<std::uint32_t>(fam.begin(), fam.end()), 0);
    } while (f == nullptr);
    roots.push_back(f);
    fams.push_back(fam);
  }
  // Without this the test could pass with no reordering having taken place.
  EXPECT_GT(Bdx_ReadReorderings(dd), 0);
  // Checked only after all are built, so early families have also been through the reorderings set
  // off by later ones.
  for (std::size_t i = 0; i < roots.size(); i++) EXPECT_EQ(familyOf(dd, roots[i]), fams[i]);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  for (DiagramNode* f : roots) Bdx_RecursiveDerefZdd(dd, f);
}

TEST_F(ZddReorderTest, AlignmentBetweenBddAndZddOrders) {
  // Three BDD variables, six ZDD variables: each BDD variable owns a pair.
  dd = newManager(3, 6);
  std::mt19937 rng(17);
  Families fs{dd, {}, {}};
  fs.add(randomFamily(6, rng));
  DiagramNode* f = Bdx_bddAnd(dd, Bdx_bddIthVar(dd, 0), Bdx_bddIthVar(dd, 2));
  Bdx_Ref(f);
  int wanted[] = {2, 0, 1};
  Bdx_zddRealignEnable(dd);
  ASSERT_EQ(Bdx_ShuffleHeap(dd, wanted), 1);  // imposing an order does not realign
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
  std::vector<int> o = zddOrder(dd);
  // BDD variable b owns ZDD variables 2b and 2b + 1, so halving a ZDD index gives its owner. Both
  // levels of a pair are checked, but the order inside the pair is left open.
  for (int i = 0; i < 3; i++) {
    int b = dd->invPerm[i];
    EXPECT_EQ(o[2 * i] / 2, b);
    EXPECT_EQ(o[2 * i + 1] / 2, b);
  }
  fs.expectUnchanged();
  Bdx_zddRealignDisable(dd);
  // The other way: a ZDD reordering drags the BDD order along; fixed
  // groups keep each pair together.
  for (int k = 0; k < 3; k++) ASSERT_NE(Bdx_MakeZddTreeNode(dd, 2 * k, 2, MTR_FIXED), nullptr);
  Bdx_bddRealignEnable(dd);
  ASSERT_EQ(Bdx_zddReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
  o = zddOrder(dd);
  // One level per pair is enough here, because the fixed groups keep the other next to it.
  for (int i = 0; i < 3; i++) EXPECT_EQ(dd->invPerm[i], o[2 * i] / 2);
  fs.expectUnchanged();
  // f is a BDD, so it is released with the BDD form and not through the ZDD families.
  Bdx_RecursiveDeref(dd, f);
  fs.release();
  Bdx_Quit(dd);

  // Five ZDD variables cannot follow two BDD variables.
  dd = newManager(2, 5);
  std::vector<int> start = zddOrder(dd);
  // Five is not a multiple of two, so no equal share per BDD variable exists: the alignment
  // returns 0 and leaves the order alone.
  EXPECT_EQ(bdxZddAlignToBdd(dd), 0);
  EXPECT_EQ(zddOrder(dd), start);
}
