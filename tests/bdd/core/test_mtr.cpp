// Variable group trees: making, finding, dissolving, swapping, printing and
// reading groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bdd/mtr.h"

namespace {

std::string groups(const MtrNode* root) {
  ::testing::internal::CaptureStdout();
  Mtr_PrintGroups(root, 0);
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

struct Tree {
  explicit Tree(int n) : root(Mtr_InitGroupTree(0, n)) {}
  ~Tree() { Mtr_FreeTree(root); }
  MtrNode* root;
};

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
  EXPECT_EQ(groups(t.root), "(0(0,3|F)(4,7)7)\n");

  Tree u(4);
  ASSERT_NE(Mtr_MakeGroup(u.root, 0, 2, MTR_TERMINAL), nullptr);
  ASSERT_NE(Mtr_MakeGroup(u.root, 2, 2, MTR_TERMINAL), nullptr);
  EXPECT_EQ(groups(u.root), "(0(0,1|)(2,3|)3)\n");
  ASSERT_NE(Mtr_MakeGroup(u.root, 0, 4, MTR_FIXED | MTR_NEWNODE | MTR_SOFT), nullptr);
  EXPECT_EQ(groups(u.root), "(0(0,1|)(2,3|)3|FNS)\n");
  ::testing::internal::CaptureStdout();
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
    unsigned int low, size;
  } cuts[] = {{3, 2}, {1, 2}, {7, 4}, {0, 3}, {5, 2}, {0, 0}, {15, 2}};
  std::string before = groups(t.root);
  for (const Cut& cut : cuts) EXPECT_EQ(Mtr_MakeGroup(t.root, cut.low, cut.size, MTR_DEFAULT), nullptr) << cut.low;
  EXPECT_EQ(groups(t.root), before);
  // Enclosing two siblings and the free levels between them; a sibling that
  // starts at the new group's end stays outside.
  MtrNode* e = Mtr_MakeGroup(t.root, 1, 9, MTR_DEFAULT);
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
  EXPECT_EQ(Mtr_FindGroup(t.root, 4, 2), nullptr);
  EXPECT_EQ(Mtr_FindGroup(t.root, 12, 1), nullptr);
  EXPECT_EQ(Mtr_FindGroup(t.root, 2, 3), nullptr);
}

TEST(MtrGroups, DissolveSplicesChildrenIntoTheParent) {
  Tree t(12);
  MtrNode* a = Mtr_MakeGroup(t.root, 0, 2, MTR_DEFAULT);
  MtrNode* b = Mtr_MakeGroup(t.root, 2, 2, MTR_DEFAULT);
  MtrNode* c = Mtr_MakeGroup(t.root, 6, 2, MTR_DEFAULT);
  MtrNode* outer = Mtr_MakeGroup(t.root, 2, 8, MTR_FIXED);
  ASSERT_TRUE(a && b && c && outer);
  EXPECT_EQ(Mtr_DissolveGroup(outer), t.root);
  EXPECT_EQ(groups(t.root), "(0(0,1)(2,3)(6,7)11)\n");
  EXPECT_EQ(b->parent, t.root);
  EXPECT_EQ(b->elder, a);
  EXPECT_EQ(c->younger, nullptr);
  EXPECT_EQ(Mtr_DissolveGroup(a), t.root);
  EXPECT_EQ(t.root->child, b);
  EXPECT_EQ(b->elder, nullptr);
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
  EXPECT_EQ(Mtr_SwapGroups(a, c), 0);
  EXPECT_EQ(groups(t.root), "(0(0(1,1)1)(2,4)(5,5)9)\n");
  EXPECT_EQ(Mtr_SwapGroups(b, a), 1);
  EXPECT_EQ(t.root->child, b);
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
  MtrNode* root = readGroups("", 8);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->child, nullptr);
  EXPECT_EQ(root->size, 8u);
  Mtr_FreeTree(root);

  root = readGroups("0 4 F\n  4 2 DN\n0 8 S\n", 8);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(groups(root), "(0(0,3|F)(4,5|N)7|S)\n");
  Mtr_FreeTree(root);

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
  MtrNode* copy = Mtr_CopyTree(t.root, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_EQ(copy->size, 8u);
  EXPECT_EQ(copy->child->index, 2u);
  EXPECT_EQ(copy->child->flags, MTR_FIXED);
  EXPECT_EQ(copy->child->parent, copy);
  EXPECT_EQ(copy->child->younger->elder, copy->child);
  EXPECT_EQ(groups(copy), "(0(0,3|F)(4,7)7)\n");
  EXPECT_EQ(Mtr_CopyTree(t.root, 0), nullptr);
  // Freeing the first child frees its younger sibling too (checked by the
  // leak detector).
  MtrNode* first = copy->child;
  copy->child = nullptr;
  Mtr_FreeTree(first);
  Mtr_FreeTree(copy);

  MtrNode* root = Mtr_InitTree();
  MtrNode* x = Mtr_CreateLastChild(root);
  MtrNode* y = Mtr_CreateFirstChild(root);
  MtrNode* z = Mtr_InitTree();
  Mtr_MakeNextSibling(y, z);
  EXPECT_EQ(root->child, y);
  EXPECT_EQ(y->younger, z);
  EXPECT_EQ(z->younger, x);
  EXPECT_EQ(x->elder, z);
  EXPECT_EQ(z->parent, root);
  Mtr_FreeTree(root);
}
