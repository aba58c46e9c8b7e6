// Variable group trees: making, finding, dissolving, swapping, printing and
// reading groups.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bdd/mtr.h"

namespace {

// Tests the variable group trees in two ways: hand-written cases with exact links and text, and
// long random runs against a plain model built from vectors of children. The printed form of a
// tree is what most of the tests compare, and refPrint writes the same format for the model. In
// the random runs each make, dissolve or swap is applied to the library tree and to the RefGroup
// model, whose printed forms must then be equal. Lookups are checked against a full listing of the
// model's groups.
std::string groups(const MtrNode* root) {
  ::testing::internal::CaptureStdout();
  Mtr_PrintGroups(root, 0);
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// Owns a tree over levels 0 to n-1. The destructor also runs when a failed ASSERT leaves the test
// early, so the nodes are freed then too.
struct Tree {
  explicit Tree(int n) : root(Mtr_InitGroupTree(0, n)) {}
  ~Tree() { Mtr_FreeTree(root); }
  MtrNode* root;
};

// The rewind is needed because the reader starts at the current file position, which is the end
// after writing. The returned tree belongs to the caller; refused text gives null.
MtrNode* readGroups(const char* text, int nleaves) {
  std::FILE* fp = std::tmpfile();
  std::fputs(text, fp);
  std::rewind(fp);
  MtrNode* root = Mtr_ReadGroups(fp, nleaves);
  std::fclose(fp);
  return root;
}

}  // namespace

TEST(MtrGroups, PrintedForm) {
  Tree t(8);
  ASSERT_NE(Mtr_MakeGroup(t.root, 0, 4, MTR_FIXED), nullptr);
  ASSERT_NE(Mtr_MakeGroup(t.root, 4, 4, MTR_DEFAULT), nullptr);
  // A group prints its first level, then its children or, if it has none, a comma, then its last
  // level. Flags follow a bar, and a group with default flags has no bar.
  EXPECT_EQ(groups(t.root), "(0(0,3|F)(4,7)7)\n");

  Tree u(4);
  ASSERT_NE(Mtr_MakeGroup(u.root, 0, 2, MTR_TERMINAL), nullptr);
  ASSERT_NE(Mtr_MakeGroup(u.root, 2, 2, MTR_TERMINAL), nullptr);
  // MTR_TERMINAL is not zero but has no letter of its own, so just the bar appears.
  EXPECT_EQ(groups(u.root), "(0(0,1|)(2,3|)3)\n");
  // The range 0 to 3 is the root's own, so no node is added and the root takes the new flags.
  ASSERT_NE(Mtr_MakeGroup(u.root, 0, 4, MTR_FIXED | MTR_NEWNODE | MTR_SOFT), nullptr);
  EXPECT_EQ(groups(u.root), "(0(0,1|)(2,3|)3|FNS)\n");
  ::testing::internal::CaptureStdout();
  // A second argument of 1 silences the printer.
  Mtr_PrintGroups(u.root, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(MtrGroups, MakeNestsEnclosesAndRefusesCuts) {
  Tree t(16);
  MtrNode* a = Mtr_MakeGroup(t.root, 2, 2, MTR_DEFAULT);
  MtrNode* b = Mtr_MakeGroup(t.root, 6, 2, MTR_DEFAULT);
  MtrNode* c = Mtr_MakeGroup(t.root, 10, 2, MTR_DEFAULT);
  ASSERT_TRUE(a && b && c);
  // The same group again: same node, new flags.
  EXPECT_EQ(Mtr_MakeGroup(t.root, 6, 2, MTR_FIXED), b);
  EXPECT_EQ(b->flags, MTR_FIXED);
  // Cuts are refused and leave the tree alone.
  struct Cut {
    // Against the groups 2-3, 6-7 and 10-11: {3,2} covers 3-4 and {1,2} covers 1-2, each splitting
    // the first; {7,4} covers 7-10 and splits two; {0,3} and {5,2} end inside a group; {0,0} is
    // empty; {15,2} runs past level 15.
    unsigned int low, size;
  } cuts[] = {{3, 2}, {1, 2}, {7, 4}, {0, 3}, {5, 2}, {0, 0}, {15, 2}};
  std::string before = groups(t.root);
  for (const Cut& cut : cuts) EXPECT_EQ(Mtr_MakeGroup(t.root, cut.low, cut.size, MTR_DEFAULT), nullptr) << cut.low;
  EXPECT_EQ(groups(t.root), before);
  // Enclosing two siblings and the free levels between them; a sibling that
  // starts at the new group's end stays outside.
  MtrNode* e = Mtr_MakeGroup(t.root, 1, 9, MTR_DEFAULT);
  // The new group covers levels 1 to 9, which takes in a and b, while c begins at level 10.
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(a->parent, e);
  EXPECT_EQ(b->parent, e);
  EXPECT_EQ(c->parent, t.root);
  EXPECT_EQ(e->younger, c);
  EXPECT_EQ(c->elder, e);
  EXPECT_EQ(t.root->child, e);
  // A group inside an existing one goes to the deepest enclosing group.
  MtrNode* d = Mtr_MakeGroup(t.root, 6, 1, MTR_DEFAULT);
  ASSERT_NE(d, nullptr);
  // Level 6 lies in b (6-7), which lies in e (1-9), so b is the deepest group that encloses it.
  EXPECT_EQ(d->parent, b);
  EXPECT_EQ(groups(t.root), "(0(1(2,3)(6(6,6)7|F)9)(10,11)15)\n");
  // Appending after the last child and before the first.
  MtrNode* last = Mtr_MakeGroup(t.root, 13, 3, MTR_DEFAULT);
  MtrNode* first = Mtr_MakeGroup(t.root, 0, 1, MTR_DEFAULT);
  ASSERT_TRUE(last && first);
  EXPECT_EQ(t.root->child, first);
  EXPECT_EQ(c->younger, last);
  EXPECT_EQ(Mtr_FindGroup(t.root, 6, 2), b);
  EXPECT_EQ(Mtr_FindGroup(t.root, 6, 1), d);
  EXPECT_EQ(Mtr_FindGroup(t.root, 0, 16), t.root);
  // A lookup needs the exact range. Levels 4-5 and level 12 are free, and 2-4 starts where a does
  // but is one level longer.
  EXPECT_EQ(Mtr_FindGroup(t.root, 4, 2), nullptr);
  EXPECT_EQ(Mtr_FindGroup(t.root, 12, 1), nullptr);
  EXPECT_EQ(Mtr_FindGroup(t.root, 2, 3), nullptr);
}

TEST(MtrGroups, DissolveSplicesChildrenIntoTheParent) {
  Tree t(12);
  MtrNode* a = Mtr_MakeGroup(t.root, 0, 2, MTR_DEFAULT);
  MtrNode* b = Mtr_MakeGroup(t.root, 2, 2, MTR_DEFAULT);
  MtrNode* c = Mtr_MakeGroup(t.root, 6, 2, MTR_DEFAULT);
  // Levels 2 to 9 enclose b and c and leave a outside, so dissolving this group must put b and c
  // back right after a.
  MtrNode* outer = Mtr_MakeGroup(t.root, 2, 8, MTR_FIXED);
  ASSERT_TRUE(a && b && c && outer);
  EXPECT_EQ(Mtr_DissolveGroup(outer), t.root);
  EXPECT_EQ(groups(t.root), "(0(0,1)(2,3)(6,7)11)\n");
  EXPECT_EQ(b->parent, t.root);
  EXPECT_EQ(b->elder, a);
  EXPECT_EQ(c->younger, nullptr);
  // This time the dissolved group is the first child and has no children, so the root's child link
  // has to move on to b.
  EXPECT_EQ(Mtr_DissolveGroup(a), t.root);
  EXPECT_EQ(t.root->child, b);
  EXPECT_EQ(b->elder, nullptr);
  // The root has no parent to take its children; the call returns null and the tree stays as it
  // was.
  EXPECT_EQ(Mtr_DissolveGroup(t.root), nullptr);
  EXPECT_EQ(groups(t.root), "(0(2,3)(6,7)11)\n");
}

TEST(MtrGroups, SwapExchangesAdjacentSiblings) {
  Tree t(10);
  MtrNode* a = Mtr_MakeGroup(t.root, 0, 2, MTR_DEFAULT);
  MtrNode* inner = Mtr_MakeGroup(t.root, 1, 1, MTR_DEFAULT);
  MtrNode* b = Mtr_MakeGroup(t.root, 2, 3, MTR_DEFAULT);
  MtrNode* c = Mtr_MakeGroup(t.root, 5, 1, MTR_DEFAULT);
  ASSERT_TRUE(a && inner && b && c);
  // Both are children of the root, but b stands between them, so the swap is refused.
  EXPECT_EQ(Mtr_SwapGroups(a, c), 0);
  EXPECT_EQ(groups(t.root), "(0(0(1,1)1)(2,4)(5,5)9)\n");
  // The younger sibling may be given first.
  EXPECT_EQ(Mtr_SwapGroups(b, a), 1);
  EXPECT_EQ(t.root->child, b);
  // b moves down by a's size, from 2 to 0, and a moves up by b's size, from 0 to 3. The shift
  // reaches the whole subtree, so inner goes from 1 to 4.
  EXPECT_EQ(b->low, 0u);
  EXPECT_EQ(a->low, 3u);
  EXPECT_EQ(inner->low, 4u);
  EXPECT_EQ(a->younger, c);
  EXPECT_EQ(c->elder, a);
  EXPECT_EQ(groups(t.root), "(0(0,2)(3(4,4)4)(5,5)9)\n");
}

TEST(MtrGroups, RefusedSwapLeavesTheLinksAlone) {
  // An inconsistent pair whose renumbering would go below level 0.
  Tree t(10);
  MtrNode* a = Mtr_MakeGroup(t.root, 0, 2, MTR_DEFAULT);
  MtrNode* b = Mtr_MakeGroup(t.root, 2, 2, MTR_DEFAULT);
  ASSERT_TRUE(a && b);
  // With this size, b would have to move from level 2 down by 5, to -3. The refusal must come
  // before any link or level has changed.
  a->size = 5;
  EXPECT_EQ(Mtr_SwapGroups(a, b), 0);
  EXPECT_EQ(t.root->child, a);
  EXPECT_EQ(a->younger, b);
  EXPECT_EQ(b->elder, a);
  EXPECT_EQ(a->low, 0u);
  EXPECT_EQ(b->low, 2u);
  a->size = 2;
}

TEST(MtrGroups, ReadGroups) {
  // Empty text is valid and gives a root without children over all the leaves.
  MtrNode* root = readGroups("", 8);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->child, nullptr);
  EXPECT_EQ(root->size, 8u);
  Mtr_FreeTree(root);

  // The last line names the root's own range and so sets the root's flags. The letter D adds no
  // flag, so DN prints as N.
  root = readGroups("0 4 F\n  4 2 DN\n0 8 S\n", 8);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(groups(root), "(0(0,3|F)(4,5|N)7|S)\n");
  Mtr_FreeTree(root);

  // In order: a size of zero, an unknown letter, a range past level 7, a negative level, no flag
  // letters, a size that is not a number, a second group that cuts the first, and a flag word
  // longer than the 32 letters accepted below.
  const char* bad[] = {
      "0 0 D\n", "1 2 X\n", "6 4 D\n",        "-1 2 D\n",
      "0 2\n",   "0 x D\n", "0 2 D\n1 2 D\n", "0 2 DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD\n"};
  for (const char* text : bad) EXPECT_EQ(readGroups(text, 8), nullptr) << text;
  root = readGroups("0 2 DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD\n", 8);  // 32 letters
  EXPECT_NE(root, nullptr);
  Mtr_FreeTree(root);
}

TEST(MtrTree, CopyScalesAndFreeTakesSiblings) {
  Tree t(4);
  MtrNode* a = Mtr_MakeGroup(t.root, 0, 2, MTR_FIXED);
  ASSERT_NE(Mtr_MakeGroup(t.root, 2, 2, MTR_DEFAULT), nullptr);
  t.root->index = 0;
  a->index = 1;
  a->younger->index = 2;
  // The factor 2 applies to levels, sizes and indices alike: the group 2-3 becomes 4-7 and index 1
  // becomes 2.
  MtrNode* copy = Mtr_CopyTree(t.root, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_EQ(copy->size, 8u);
  EXPECT_EQ(copy->child->index, 2u);
  EXPECT_EQ(copy->child->flags, MTR_FIXED);
  EXPECT_EQ(copy->child->parent, copy);
  EXPECT_EQ(copy->child->younger->elder, copy->child);
  EXPECT_EQ(groups(copy), "(0(0,3|F)(4,7)7)\n");
  // A factor of zero is refused with null.
  EXPECT_EQ(Mtr_CopyTree(t.root, 0), nullptr);
  // Freeing the first child frees its younger sibling too (checked by the
  // leak detector).
  MtrNode* first = copy->child;
  // The child is unhooked first, because freeing the copy would otherwise reach nodes that are
  // already freed.
  copy->child = nullptr;
  Mtr_FreeTree(first);
  Mtr_FreeTree(copy);

  MtrNode* root = Mtr_InitTree();
  MtrNode* x = Mtr_CreateLastChild(root);
  MtrNode* y = Mtr_CreateFirstChild(root);
  MtrNode* z = Mtr_InitTree();
  // z goes between y and the sibling y already had, so the order becomes y, z, x, with the links
  // right in both directions.
  Mtr_MakeNextSibling(y, z);
  EXPECT_EQ(root->child, y);
  EXPECT_EQ(y->younger, z);
  EXPECT_EQ(z->younger, x);
  EXPECT_EQ(x->elder, z);
  EXPECT_EQ(z->parent, root);
  Mtr_FreeTree(root);
}

namespace {

// A plain reading of the group rules over vectors of children: the
// reference the tree library is held against.
struct RefGroup {
  unsigned int low = 0, size = 0, flags = 0;
  // A back link that owns nothing. It is null for the root, which is how refPrint knows where to
  // end the line.
  RefGroup* parent = nullptr;
  // Owned children in level order, without overlaps; levels between them may be free.
  std::vector<std::unique_ptr<RefGroup>> kids;
  // First level past the group, in 64 bits so that the sum cannot wrap around.
  std::uint64_t end() const { return std::uint64_t(low) + size; }
};

std::unique_ptr<RefGroup> refGroup(unsigned int low, unsigned int size, unsigned int flags, RefGroup* parent) {
  auto g = std::make_unique<RefGroup>();
  g->low = low;
  g->size = size;
  g->flags = flags;
  g->parent = parent;
  return g;
}

// Walks down from the root to the deepest group that encloses the range. Returns the new group, or
// the existing one with new flags if the range is the same, or null if the range is empty, leaves
// the root or cuts a group.
RefGroup* refMake(RefGroup* root, unsigned int low, unsigned int size, unsigned int flags) {
  const std::uint64_t high = std::uint64_t(low) + size;
  if (size == 0 || low < root->low || high > root->end()) return nullptr;
  if (low == root->low && size == root->size) {
    root->flags = flags;
    return root;
  }
  RefGroup* cur = root;
  for (;;) {
    auto& kids = cur->kids;
    // Skips the children that lie wholly before the range, so i is the first one that ends past
    // its start.
    std::size_t i = 0;
    while (i < kids.size() && kids[i]->end() <= low) ++i;
    if (i == kids.size()) {
      kids.push_back(refGroup(low, size, flags, cur));
      return kids.back().get();
    }
    RefGroup* c = kids[i].get();
    if (c->low > low) {
      // This child begins at or after the end of the range, so the new group fits in the gap
      // before it.
      if (c->low >= high) {
        kids.insert(kids.begin() + std::ptrdiff_t(i), refGroup(low, size, flags, cur));
        return kids[i].get();
      }
      if (c->end() > high) return nullptr;
    } else if (c->end() >= high) {
      if (c->low == low && c->size == size) {
        c->flags = flags;
        return c;
      }
      // The child encloses the range and is larger, so the search goes on among its own children.
      cur = c;
      continue;
    } else if (c->low < low) {
      // The child starts before the range and ends inside it, which is a cut.
      return nullptr;
    }
    std::size_t j = i + 1;
    while (j < kids.size() && kids[j]->end() < high) ++j;
    // The last possible cut is ruled out here, before any child is moved, so a refusal leaves the
    // model unchanged.
    if (j < kids.size() && kids[j]->low < high && kids[j]->end() > high) return nullptr;
    // A child that ends exactly with the range is taken in too. For children 2-3, 6-7, 10-11 and
    // the range 1-9, i is 0 and j stops at 2, so the first two move.
    const std::size_t stop = j < kids.size() && kids[j]->end() == high ? j + 1 : j;
    auto g = refGroup(low, size, flags, cur);
    for (std::size_t k = i; k < stop; ++k) {
      kids[k]->parent = g.get();
      g->kids.push_back(std::move(kids[k]));
    }
    // The moves left empty pointers in these slots; they must go before the new group takes slot
    // i.
    kids.erase(kids.begin() + std::ptrdiff_t(i), kids.begin() + std::ptrdiff_t(stop));
    kids.insert(kids.begin() + std::ptrdiff_t(i), std::move(g));
    return kids[i].get();
  }
}

// Requires a group that has a parent and is among its children, since the loop has no other end.
std::size_t refPosition(const RefGroup* g) {
  const auto& kids = g->parent->kids;
  std::size_t i = 0;
  while (kids[i].get() != g) ++i;
  return i;
}

void refDissolve(RefGroup* g) {
  RefGroup* parent = g->parent;
  const std::size_t i = refPosition(g);
  // The children are taken out first, because erasing the group destroys it along with all it
  // still owns.
  std::vector<std::unique_ptr<RefGroup>> kids = std::move(g->kids);
  parent->kids.erase(parent->kids.begin() + std::ptrdiff_t(i));
  for (std::size_t k = 0; k < kids.size(); ++k) {
    kids[k]->parent = parent;
    parent->kids.insert(parent->kids.begin() + std::ptrdiff_t(i + k), std::move(kids[k]));
  }
}

// Moves a whole subtree. The signed 64-bit sum lets a negative delta work on the unsigned levels.
void refShift(RefGroup* g, std::int64_t delta) {
  g->low = static_cast<unsigned int>(std::int64_t(g->low) + delta);
  for (auto& k : g->kids) refShift(k.get(), delta);
}

// Exchanges g with its younger sibling.
void refSwap(RefGroup* g) {
  auto& kids = g->parent->kids;
  const std::size_t i = refPosition(g);
  RefGroup* y = kids[i + 1].get();
  const unsigned int gs = g->size, ys = y->size;
  // Swapping the owning pointers leaves g and y valid. The shifts below fit only siblings without
  // free levels between them: 0-1 and 2-4 become 3-4 and 0-2.
  std::swap(kids[i], kids[i + 1]);
  refShift(g, ys);
  refShift(y, -std::int64_t(gs));
}

void refPrint(const RefGroup* g, std::string& out) {
  out += "(" + std::to_string(g->low);
  if (g->kids.empty()) out += ",";
  for (const auto& k : g->kids) refPrint(k.get(), out);
  out += std::to_string(g->low + g->size - 1);
  if (g->flags != 0) {
    out += "|";
    if (g->flags & MTR_FIXED) out += "F";
    if (g->flags & MTR_NEWNODE) out += "N";
    if (g->flags & MTR_SOFT) out += "S";
  }
  out += ")";
  if (g->parent == nullptr) out += "\n";
}

// Lists parents before their children and leaves out g itself, so the root is never picked for
// dissolving or swapping.
void refAll(RefGroup* g, std::vector<RefGroup*>& out) {
  for (auto& k : g->kids) {
    out.push_back(k.get());
    refAll(k.get(), out);
  }
}

}  // namespace

// Random runs of making (mostly at the end of the order, as the encodings
// do), dissolving, swapping and finding groups give the trees, answers and
// refusals of the plain reading of the rules.
TEST(MtrGroups, RandomRunsFollowThePlainRules) {
  std::mt19937 rng(20261229);
  for (int run = 0; run < 20; ++run) {
    const unsigned int n = 64 + rng() % 200;
    Tree t(static_cast<int>(n));
    RefGroup ref;
    ref.size = n;
    unsigned int next = 0;  // where the appended groups have got to
    for (int step = 0; step < 300; ++step) {
      const unsigned int op = rng() % 10;
      if (op < 6) {
        unsigned int low, size;
        // Appended groups have 1 to 3 levels. The last may run past n, which both sides must
        // refuse; after that the random ranges, empty ones included, take over.
        if (op < 4 && next < n) {
          low = next;
          size = 1 + rng() % 3;
          next += size;
        } else {
          low = rng() % n;
          size = rng() % 12;
        }
        const unsigned int flags = rng() % 2 != 0 ? MTR_FIXED : MTR_DEFAULT;
        MtrNode* got = Mtr_MakeGroup(t.root, low, size, flags);
        RefGroup* want = refMake(&ref, low, size, flags);
        // Both must accept or both refuse; the assertion also guards the pointers read below.
        ASSERT_EQ(got == nullptr, want == nullptr) << low << " " << size;
        if (got != nullptr) {
          EXPECT_EQ(got->low, want->low);
          EXPECT_EQ(got->size, want->size);
        }
      } else {
        std::vector<RefGroup*> all;
        refAll(&ref, all);
        // Nothing to act on and nothing has changed, so the comparison can be skipped.
        if (all.empty()) continue;
        RefGroup* g = all[rng() % all.size()];
        // No two groups share a range, as making the same one again returns the existing node, so
        // level and size identify the counterpart.
        MtrNode* node = Mtr_FindGroup(t.root, g->low, g->size);
        ASSERT_NE(node, nullptr);
        if (op < 8) {
          // Read before the call, which takes the node out of the tree.
          MtrNode* parent = node->parent;
          EXPECT_EQ(Mtr_DissolveGroup(node), parent);
          refDissolve(g);
        } else if (refPosition(g) + 1 < g->parent->kids.size() &&
                   g->parent->kids[refPosition(g) + 1]->low == g->end()) {
          // Adjacent levels, as reordering swaps them.
          const RefGroup* y = g->parent->kids[refPosition(g) + 1].get();
          // Found before the swap, while the model's levels still match the tree's.
          MtrNode* younger = Mtr_FindGroup(t.root, y->low, y->size);
          ASSERT_EQ(Mtr_SwapGroups(node, younger), 1);
          refSwap(g);
        }
      }
      std::string want;
      refPrint(&ref, want);
      ASSERT_EQ(groups(t.root), want) << "run " << run << " step " << step;
      const unsigned int low = rng() % n, size = 1 + rng() % 4;
      std::vector<RefGroup*> all;
      refAll(&ref, all);
      const RefGroup* exact = nullptr;
      for (const RefGroup* g : all) exact = g->low == low && g->size == size ? g : exact;
      MtrNode* found = Mtr_FindGroup(t.root, low, size);
      // The listing leaves out the root, so a hit on the root counts as no match.
      EXPECT_EQ(found != nullptr && found != t.root, exact != nullptr) << low << " " << size;
    }
  }
}
