// Cardinality circuits, checked on every assignment of up to 8 literals.
#include <gtest/gtest.h>

#include "aig/model/card.h"
#include "aig_helpers.h"

namespace {

using brenlox::Aig;
using brenlox::AigList;
using brenlox::AigManager;
using brenlox::Model;

// Builds at-most and at-least circuits, sorting networks and merges over AIG literals and checks
// them against a plain count of the true inputs. popcount supplies that count for an assignment
// packed into an integer, one bit per literal. The first two tests compare handles, so a circuit
// must fold to the very node expected, while the last compares truth tables and so accepts a
// circuit of any shape.
int popcount(uint64_t bits) { return __builtin_popcountll(bits); }

TEST(CardTest, NumberOfBitsAndConstants) {
  std::vector<int> expect = {1, 1, 2, 2, 3, 3, 3, 3, 4};
  for (std::size_t n = 0; n < expect.size(); ++n) {
    // The width is the number of binary digits of n, but at least 1: an empty list still gives 1,
    // 7 literals give 3 and 8 give 4.
    EXPECT_EQ(brenlox::get_atmost_num_bits(AigList(n, 1)), expect[n]) << n;
  }
  AigManager m;
  AigList bits(4, 0);
  // The list passed in sets the width and the lowest bit comes first: 5 is 1 + 4, so entries 0 and
  // 2 are true and the fourth is padding.
  brenlox::make_number(&m, 5, bits);
  EXPECT_EQ(bits, (AigList{m.aig_true(), m.aig_false(), m.aig_true(), m.aig_false()}));
}

TEST(CardTest, EdgeCasesFold) {
  Model model(nullptr);
  AigManager& m = *model.aigmgr();
  AigList lits{m.aig_var(1), m.aig_var(2), m.aig_var(3)};
  for (bool counter : {false, true}) {
    EXPECT_EQ(brenlox::make_atmost(&model, lits, 3, counter), m.aig_true());
    EXPECT_EQ(
        brenlox::make_atmost(&model, lits, 0, counter),
        m.aig_and(m.aig_and(AigManager::aig_not(lits[0]), AigManager::aig_not(lits[1])), AigManager::aig_not(lits[2])));
    EXPECT_EQ(brenlox::make_atleast(&model, lits, 0, counter), m.aig_true());
    EXPECT_EQ(brenlox::make_atleast(&model, lits, 4, counter), m.aig_false());
    EXPECT_EQ(brenlox::make_atleast(&model, lits, 3, counter), m.aig_and(m.aig_and(lits[0], lits[1]), lits[2]));
  }
  AigList out;
  // A merge puts true values first: output 0 is the OR of the two literals, written by De Morgan,
  // and output 1 is their AND.
  brenlox::make_merge(&m, {lits[0]}, {lits[1]}, out);
  EXPECT_EQ(out, (AigList{AigManager::aig_not(m.aig_and(AigManager::aig_not(lits[0]), AigManager::aig_not(lits[1]))),
                          m.aig_and(lits[0], lits[1])}));
  // out still holds two literals here, so size 3 also shows that the call replaces the list;
  // appending would give 5.
  brenlox::make_merge(&m, {lits[0], lits[1]}, {lits[2]}, out);
  EXPECT_EQ(out.size(), 3u);
}

// Both constructions, every k and every assignment, for 1 to 8 literals;
// the networks' outputs are sorted, and the counter compares with any
// symbolic bound.
TEST(CardTest, ExhaustiveUpToEightLiterals) {
  for (int n = 1; n <= 8; ++n) {
    Model model(nullptr);
    AigManager& m = *model.aigmgr();
    AigList lits;
    for (int i = 1; i <= n; ++i) lits.push_back(m.aig_var(i));
    std::vector<std::pair<Aig, std::pair<int, bool>>> circuits;  // (literal, (k, at most))
    // Running k to n + 1 takes in the constant ends: at most n is true and at least n + 1 is
    // false.
    for (int k = 0; k <= n + 1; ++k) {
      for (bool counter : {false, true}) {
        circuits.push_back({brenlox::make_atmost(&model, lits, k, counter), {k, true}});
        circuits.push_back({brenlox::make_atleast(&model, lits, k, counter), {k, false}});
      }
    }
    AigList sorted, card2;
    brenlox::make_sorting(&m, lits, sorted);
    ASSERT_EQ(int(sorted.size()), n);
    if (n > 2) {
      brenlox::make_card(&m, 2, lits, card2);
      ASSERT_EQ(card2.size(), 2u);
    }
    // The bound literals of the symbolic comparison: variables 9 to 12.
    AigList bound;
    for (int i = 0; i < brenlox::get_atmost_num_bits(lits); ++i) bound.push_back(m.aig_var(9 + i));
    const Aig symbolic = brenlox::make_atmost(&model, lits, bound);
    std::unordered_map<Aig, aig_test::Truth> memo;
    const aig_test::Truth sym = aig_test::truth(symbolic, memo);
    std::vector<aig_test::Truth> tables, sorted_t, card_t;
    for (const auto& c : circuits) tables.push_back(aig_test::truth(c.first, memo));
    for (Aig l : sorted) sorted_t.push_back(aig_test::truth(l, memo));
    for (Aig l : card2) card_t.push_back(aig_test::truth(l, memo));
    for (uint64_t a = 0; a < (uint64_t(1) << n); ++a) {
      const int count = popcount(a);
      for (std::size_t c = 0; c < circuits.size(); ++c) {
        const auto& what = circuits[c].second;
        const bool expect = what.second ? count <= what.first : count >= what.first;
        ASSERT_EQ(aig_test::truth_bit(tables[c], a), expect) << "n " << n << " k " << what.first << " assignment " << a;
      }
      // Output i means that at least i + 1 literals are true: assignment 101 counts 2 and gives 1,
      // 1, 0.
      for (int i = 0; i < n; ++i) ASSERT_EQ(aig_test::truth_bit(sorted_t[i], a), count >= i + 1);
      for (std::size_t i = 0; i < card_t.size(); ++i) ASSERT_EQ(aig_test::truth_bit(card_t[i], a), count >= int(i) + 1);
      for (uint64_t b = 0; b < (uint64_t(1) << bound.size()); ++b) {
        // Variable 9 is bit 8 of the table index, whatever n is. For n 3, assignment 5 and bound 1
        // read entry 5 + 256 = 261, which must be false since 2 > 1.
        ASSERT_EQ(aig_test::truth_bit(sym, a | (b << 8)), uint64_t(count) <= b) << "n " << n << " bound " << b;
      }
    }
  }
}

}  // namespace
