// The label algebra: the literal orders, the contradiction test and the
// conjunction of labels, each against its table of cases; the conjunction
// also against the truth tables of its operands.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "extension/core/sugar/SugarLabel.h"
#include "sugar_fixture.h"
#include "sugar_oracle.h"
#include "teld_test_seeds.h"

namespace {

using Literals = std::vector<std::string>;

// The input holds both constants and both signs of one name, so the sorted text pins the whole
// order: FALSE, TRUE, then names alphabetically, with !a ahead of a.
TEST(SugarLabelTest, LiteralOrdersSortConstantsFirstAndNegationsBeforeNames) {
  SugarBuild b(0);
  array_t* label = b.label({"b", "!a", "TRUE", "a", "FALSE"});
  array_sort(label, compareLabelNew);
  EXPECT_EQ(sugar_label_text(label), "FALSE & TRUE & !a & a & b");
  // compareLabel does not tell a name from its negation.
  array_t* twice = b.label({"!a", "a", "b", "!b"});
  array_sort(twice, compareLabel);
  // Sorting with the same comparator first brings !a next to a and b next to !b, so uniq can drop
  // one of each pair. The callback gets the address of the array slot, hence the double pointer.
  // Which sign survives is left open; only the names are checked.
  array_uniq(twice, compareLabel, [](void* slot) { std::free(*static_cast<SugarLiteral**>(slot)); });
  ASSERT_EQ(array_n(twice), 2);
  EXPECT_STREQ(array_fetch(SugarLiteral*, twice, 0)->name, "a");
  EXPECT_STREQ(array_fetch(SugarLiteral*, twice, 1)->name, "b");
  SugarLabel_free(label);
  SugarLabel_free(twice);
}

TEST(SugarLabelTest, NodeAndEdgeComparators) {
  SugarBuild b(3);
  SugarEdge* e = b.edge(0, {1}, {"a"});
  SugarEdge* f = b.edge(0, {2}, {"a"});
  EXPECT_LT(SugarCompareNodeID(&b.n[0], &b.n[2]), 0);
  EXPECT_GT(compareVertex(&b.n[2], &b.n[1]), 0);
  // A null on either side compares as equal, whether the slot holds null or the slot pointer
  // itself is null.
  SugarNode* none = nullptr;
  EXPECT_EQ(compareVertex(&b.n[2], &none), 0);
  EXPECT_EQ(compareVertex(nullptr, &b.n[1]), 0);
  EXPECT_EQ(lsCompareVertex(b.n[1], nullptr), 0);
  EXPECT_LT(lsCompareVertex(b.n[1], b.n[2]), 0);
  EXPECT_EQ(compareEdge(&e, &e), 0);
  EXPECT_EQ(compareEdge(&e, &f), -compareEdge(&f, &e));
  // The two edges share source and label and differ only in destination, so the destinations must
  // take part in the order. Which edge comes first is not fixed.
  EXPECT_NE(compareEdge(&e, &f), 0);
}

TEST(SugarLabelTest, ConflictcFindsContradictionsAndCollectsTheConjunction) {
  struct Case {
    Literals first, second;
    int result;
    std::string out;
  };
  // On a contradiction, out keeps only what was collected before it. For c & !b with a & b the
  // sorted sequence is a, !b, b, c; it breaks at b, leaving a & !b. FALSE sorts first, so nothing
  // precedes it and out stays empty. TRUE appears only when no other literal does.
  const Case cases[] = {
      {{"a"}, {"!a"}, 1, "!a"},
      {{"a"}, {"FALSE"}, 1, ""},
      {{"b", "a"}, {"a"}, 0, "a & b"},
      {{"TRUE"}, {"TRUE"}, 0, "TRUE"},
      {{"TRUE"}, {"a"}, 0, "a"},
      {{"c", "!b"}, {"a", "b"}, 1, "a & !b"},
      {{"!a", "c"}, {"b", "TRUE"}, 0, "!a & b & c"},
  };
  for (const Case& c : cases) {
    SugarBuild b(0);
    array_t* first = b.label(c.first);
    array_t* second = b.label(c.second);
    array_t* out = array_alloc(SugarLiteral*, 0);
    const std::string before = sugar_label_text(first) + " with " + sugar_label_text(second);
    SCOPED_TRACE(before);
    EXPECT_EQ(conflictc(first, second, out), c.result);
    EXPECT_EQ(sugar_label_text(out), c.out);
    EXPECT_EQ(conflictc(first, second, nullptr), c.result);
    // Label text follows array order, so this also catches an operand such as b & a being sorted
    // in place.
    EXPECT_EQ(sugar_label_text(first) + " with " + sugar_label_text(second), before);
    SugarLabel_free(first);
    SugarLabel_free(second);
    SugarLabel_free(out);
  }
}

TEST(SugarLabelTest, MergeLabelArrayConjoinsAndSimplifies) {
  struct Case {
    Literals first, second;
    std::string merged;
  };
  // An empty label constrains nothing, like TRUE. Next to either, the other operand keeps its
  // given order, as in b & a; two operands with names come out sorted.
  const Case cases[] = {
      {{"a"}, {"TRUE"}, "a"},       {{"TRUE"}, {"a"}, "a"},           {{"!a"}, {"a", "b"}, "FALSE"},
      {{"a"}, {"a", "b"}, "a & b"}, {{"c"}, {"a", "b"}, "a & b & c"}, {{}, {"FALSE"}, "FALSE"},
      {{"b"}, {"FALSE"}, "FALSE"},  {{"FALSE"}, {"a"}, "FALSE"},      {{"TRUE"}, {"FALSE"}, "FALSE"},
      {{"TRUE"}, {"TRUE"}, "TRUE"}, {{}, {"b", "a"}, "b & a"},        {{"b", "!c"}, {"TRUE"}, "b & !c"},
  };
  for (const Case& c : cases) {
    SugarBuild b(0);
    array_t* first = b.label(c.first);
    array_t* second = b.label(c.second);
    SCOPED_TRACE(sugar_label_text(first) + " with " + sugar_label_text(second));
    array_t* merged = SugarAutomatonMergeLabelArray(first, second);
    EXPECT_EQ(sugar_label_text(merged), c.merged);
    SugarLabel_free(merged);
    SugarLabel_free(first);
    SugarLabel_free(second);
  }
}

// On random labels over three propositions, the merged label and conflictc
// agree with the conjunction letter by letter.
TEST(SugarLabelTest, MergeAndConflictAgreeWithTheConjunction) {
  const std::vector<std::string> pool{"a", "!a", "b", "!b", "c", "!c", "TRUE", "FALSE"};
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_LABEL_SEEDS", {182, 183, 184})) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    for (int round = 0; round < 100; ++round) {
      SugarBuild b(0);
      Literals sides[2];
      // Literals are drawn with replacement, so a side may repeat one or contradict itself, such
      // as a with !a. The upper bound 7 is the last index of pool.
      for (Literals& side : sides) {
        const int n = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int i = 0; i < n; ++i) side.push_back(pool[std::uniform_int_distribution<int>(0, 7)(rng)]);
      }
      array_t* first = b.label(sides[0]);
      array_t* second = b.label(sides[1]);
      array_t* merged = SugarAutomatonMergeLabelArray(first, second);
      array_t* out = array_alloc(SugarLiteral*, 0);
      const int conflict = conflictc(first, second, out);
      auto mask = [](array_t* label) { return sugar_oracle::label_of(label, kSugarProps); };
      const sugar_oracle::Label l1 = mask(first), l2 = mask(second), lm = mask(merged);
      bool satisfiable = false;
      // Three propositions give eight letters. With a as bit 0 and b as bit 1, a merged with !b
      // has pos 1 and neg 2, so it holds for letters 1 and 5 only.
      for (int letter = 0; letter < 8; ++letter) {
        const bool both = l1.holds(letter) && l2.holds(letter);
        EXPECT_EQ(lm.holds(letter), both) << sugar_label_text(merged) << " letter " << letter;
        satisfiable = satisfiable || both;
      }
      EXPECT_EQ(conflict, satisfiable ? 0 : 1) << sugar_label_text(first) << " / " << sugar_label_text(second);
      // After a conflict out is a partial conjunction, so its meaning is compared only when the
      // operands are compatible.
      if (!conflict) {
        const sugar_oracle::Label lo = mask(out);
        for (int letter = 0; letter < 8; ++letter) EXPECT_EQ(lo.holds(letter), lm.holds(letter));
      }
      SugarLabel_free(first);
      SugarLabel_free(second);
      SugarLabel_free(merged);
      SugarLabel_free(out);
    }
  }
}

}  // namespace
