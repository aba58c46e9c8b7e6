// Renaming of variables: shifts, substitutions by variables and by
// circuits, their logical forms, and their errors.
#include <climits>

#include "rbc_fixture.h"

using namespace rbctest;

namespace {

class SubstTest : public RbcTest {};

TEST_F(SubstTest, ShiftCreatesMissingVariables) {
  RbcEdge f = AND(x(1), NOT(x(2)));
  EXPECT_EQ(Rbc_Shift(m, f, 10), AND(x(11), NOT(x(12))));
  EXPECT_EQ(Rbc_Shift(m, NOT(ITE(x(1), x(2), x(3))), 20), NOT(ITE(x(21), x(22), x(23))));
  EXPECT_EQ(Rbc_ManagerCapacity(m), 24);
}

TEST_F(SubstTest, ImagesAreSimplifiedAgain) {
  // x1 & !x2 with x2 renamed to x1 collapses to FALSE.
  int subst[10];
  for (int i = 0; i < 10; i++) subst[i] = i;
  subst[2] = 1;
  EXPECT_EQ(Rbc_Subst(m, AND(x(1), NOT(x(2))), subst), Rbc_GetZero(m));
  RbcEdge table[10];
  for (int i = 0; i < 10; i++) table[i] = x(i);
  table[3] = Rbc_GetOne(m);
  EXPECT_EQ(Rbc_SubstRbc(m, IFF(x(3), OR(x(1), x(2))), table), OR(x(1), x(2)));
  EXPECT_EQ(Rbc_SubstRbc(m, Rbc_GetOne(m), table), Rbc_GetOne(m));
}

TEST_F(SubstTest, LogicalFormsGoThroughTheIndexTables) {
  // Physical index p is logical index 9 - p.
  int log2phy[10], phy2log[10], subst[10];
  for (int i = 0; i < 10; i++) {
    log2phy[i] = 9 - i;
    phy2log[i] = 9 - i;
    subst[i] = (i + 1) % 10;
  }
  RbcEdge f = AND(x(8), NOT(x(6)));  // logical 1 and 3
  // logical 1 + 2 = 3 -> physical 6; logical 5 -> physical 4
  EXPECT_EQ(Rbc_LogicalShift(m, f, 2, log2phy, phy2log), AND(x(6), NOT(x(4))));
  // logical 1 -> 2 (physical 7); logical 3 -> 4 (physical 5)
  EXPECT_EQ(Rbc_LogicalSubst(m, f, subst, log2phy, phy2log), AND(x(7), NOT(x(5))));
  RbcEdge table[10];
  for (int i = 0; i < 10; i++) table[i] = Rbc_GetOne(m);
  table[1] = OR(x(0), x(2));
  EXPECT_EQ(Rbc_LogicalSubstRbc(m, f, table, phy2log), Rbc_GetZero(m));
  table[3] = Rbc_GetZero(m);
  EXPECT_EQ(Rbc_LogicalSubstRbc(m, f, table, phy2log), OR(x(0), x(2)));
}

TEST_F(SubstTest, InvalidIndexAndConstantsAreReported) {
  int subst[10];
  for (int i = 0; i < 10; i++) subst[i] = i;
  subst[5] = INT_MAX;  // harmless where the variable does not occur
  EXPECT_EQ(Rbc_Subst(m, AND(x(1), x(2)), subst), AND(x(1), x(2)));
  EXPECT_TRUE(reports([&] { Rbc_Subst(m, AND(x(1), x(5)), subst); }));
  EXPECT_NE(error_text().find("SubstLast: Tried to substitute an invalid index"), std::string::npos);
  EXPECT_TRUE(reports([&] { Rbc_Shift(m, Rbc_GetOne(m), 1); }));
  EXPECT_NE(error_text().find("ShiftLast: unknown RBC symbol"), std::string::npos);
}

TEST_F(SubstTest, RandomRenamingsMatchTheTruthTable) {
  std::mt19937 rng(7);
  for (int round = 0; round < 150; round++) {
    const int nvars = 1 + round % 10;
    std::vector<TreeP> pool;
    TreeP t = random_tree(rng, nvars, 5, pool);
    RbcEdge f = build(m, t);
    if (Rbc_IsConstant(m, f)) continue;
    // Shift by 10: variable i + 10 carries bit i.
    RbcEdge shifted = Rbc_Shift(m, f, 10);
    // A random renaming onto 0..nvars-1 (merging variables).
    int subst[40];
    for (int i = 0; i < 40; i++) subst[i] = static_cast<int>(rng() % nvars);
    RbcEdge renamed = Rbc_Subst(m, f, subst);
    // Every variable by a random circuit over the same variables.
    std::vector<TreeP> images(10);
    RbcEdge table[40];
    for (int i = 0; i < 40; i++) table[i] = x(i);
    for (int i = 0; i < nvars; i++) {
      std::vector<TreeP> p2;
      images[i] = random_tree(rng, nvars, 2, p2);
      table[i] = build(m, images[i]);
    }
    Rbc_ManagerReserve(m, 40);
    RbcEdge composed = Rbc_SubstRbc(m, f, table);
    for (unsigned a = 0; a < (1u << nvars); a++) {
      ASSERT_EQ(eval_rbc(shifted, [&](int i) { return ((a >> (i - 10)) & 1) != 0; }), eval_tree(t, a));
      unsigned b = 0;
      for (int i = 0; i < nvars; i++) b |= ((a >> subst[i]) & 1u) << i;
      ASSERT_EQ(eval_rbc(renamed, a), eval_tree(t, b));
      unsigned c = 0;
      for (int i = 0; i < nvars; i++) c |= (eval_tree(images[i], a) ? 1u : 0u) << i;
      ASSERT_EQ(eval_rbc(composed, a), eval_tree(t, c));
    }
  }
}

}  // namespace
