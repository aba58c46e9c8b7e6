// Invariant reduction: IC3's invariants of random circuits shrink to
// subsets, in their order, that the certificate checker still accepts;
// redundant clauses go, needed ones stay, and what is no inductive
// invariant is refused.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "aig/engines/ic3/ic3.h"
#include "aig/front/invreduce.h"
#include "aig/front/proof.h"
#include "aig_models.h"

namespace {

using aig_test::load_model;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::Certificate;
using brenlox::InvariantReducer;
using brenlox::InvarProofChecker;
using brenlox::Model;
using brenlox::Options;

bool valid(Model& m, const Certificate& c, int prop = 0) {
  InvarProofChecker pc(nullptr);
  try {
    pc.check(Options(), &m, prop, c);
  } catch (const brenlox::ProofChecker::invalid&) {
    return false;
  }
  return true;
}

// Whether `sub` is `all` with some clauses left out, the rest in order.
bool ordered_subset(const Certificate& sub, const Certificate& all) {
  std::size_t j = 0;
  for (const auto& c : sub) {
    while (j < all.size() && all[j] != c) ++j;
    if (j == all.size()) return false;
    ++j;
  }
  return true;
}

std::string stat(const InvariantReducer& r, const std::string& name) {
  for (const auto& [n, v] : r.get_stats()) {
    if (n == name) return v;
  }
  return "";
}

TEST(InvariantReducerTest, ReducedInvariantsOfRandomCircuitsStayProofs) {
  int proofs = 0, before = 0, after = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 30; ++i) {
      aiger* a = aig_test::random_counter_circuit(rng, true);
      auto m = load_model(a);
      aiger_reset(a);
      Model engine(nullptr);
      m->copy_to(engine);
      brenlox::IC3 e(Options(), &engine, 0);
      if (e.prove() != 1) continue;
      Certificate inv;
      ASSERT_TRUE(e.get_final_invariant(&inv));
      // A copy of a clause and a clause weakened by a literal are
      // redundant.
      if (!inv.empty()) {
        inv.push_back(inv.front());
        std::vector<unsigned long> weak = inv.front();
        weak.push_back(AigManager::aig_not(engine.statevars().back()));
        inv.insert(inv.begin(), weak);
      }
      Certificate original = inv;
      InvariantReducer r(Options(), m.get());
      ASSERT_TRUE(r.reduce(0, inv)) << "seed " << seed << " circuit " << i;
      ++proofs;
      for (auto& c : original) {
        for (auto& l : c) {
          const Aig v = m->aigmgr()->aig_var(int(int64_t(AigManager::get_node(l)->left)));
          l = AigManager::is_negated(l) ? AigManager::aig_not(v) : v;
        }
      }
      EXPECT_TRUE(ordered_subset(inv, original));
      EXPECT_TRUE(valid(*m, inv)) << "seed " << seed << " circuit " << i;
      EXPECT_EQ(stat(r, "invariant_orig_size"), std::to_string(original.size()));
      EXPECT_EQ(stat(r, "invariant_reduced_size"), std::to_string(inv.size()));
      before += int(original.size());
      after += int(inv.size());
    }
  }
  std::printf("%d invariants reduced from %d to %d clauses, each still a proof\n", proofs, before, after);
  EXPECT_GT(proofs, 10);
}

TEST(InvariantReducerTest, EdgeCases) {
  // Latch 2 stays 0, latch 4 follows it; property 0: latch 4 never holds;
  // property 1: the constant true; property 2 (liveness) on latch 2.
  aiger* a = aiger_init();
  aiger_add_latch(a, 2, 2, 0, nullptr);
  aiger_add_latch(a, 4, 2, 0, nullptr);
  aiger_add_bad(a, 4, nullptr);
  aiger_add_bad(a, 0, nullptr);
  const unsigned j = 2;
  aiger_add_justice(a, 1, &j, nullptr);
  auto m = load_model(a);
  aiger_reset(a);
  const Aig x = m->aigmgr()->aig_var(1), y = m->aigmgr()->aig_var(2);
  const Aig nx = AigManager::aig_not(x), ny = AigManager::aig_not(y);
  InvariantReducer r(Options(), m.get());
  // Both clauses are needed: kept whole.
  Certificate inv{{nx}, {ny}};
  ASSERT_TRUE(r.reduce(0, inv));
  EXPECT_EQ(inv, (Certificate{{nx}, {ny}}));
  EXPECT_EQ(stat(r, "invariant_orig_size"), "2");
  EXPECT_EQ(stat(r, "invariant_reduced_size"), "2");
  // A clause implied by the others goes; the order stays.
  inv = {{nx, ny}, {nx}, {ny}};
  ASSERT_TRUE(r.reduce(0, inv));
  EXPECT_EQ(inv, (Certificate{{nx}, {ny}}));
  // A constant-true property needs no clause at all.
  inv = {{nx}, {ny}};
  ASSERT_TRUE(r.reduce(1, inv));
  EXPECT_TRUE(inv.empty());
  EXPECT_EQ(stat(r, "invariant_reduced_size"), "0");
  // Not inductive, not implying the property, a liveness property.
  inv = {{ny}};
  EXPECT_FALSE(r.reduce(0, inv));
  inv = {{nx}};
  EXPECT_FALSE(r.reduce(0, inv));
  inv = {{nx}, {ny}};
  EXPECT_FALSE(r.reduce(2, inv));
  EXPECT_EQ(r.get_stats().size(), 3u);
  EXPECT_EQ(r.get_stats()[0].first, "invariant_reduction_time");
}

}  // namespace
