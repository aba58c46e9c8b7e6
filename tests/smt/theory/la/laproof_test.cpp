// Arithmetic proof nodes: ownership of coefficients and premises, sharing
// through reference counts, and the release of very long combination chains
// without deep recursion.

#include "smt/theory/la/laproof.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zolt::la {
namespace {

// A hypothesis that counts its destructions.
struct LpCountedHyp : LaHyp {
  explicit LpCountedHyp(int* deaths) : LaHyp(1, 0), deaths(deaths) {}
  ~LpCountedHyp() override { ++*deaths; }
  int* deaths;
};

TEST(LaProof, CombinationOwnsCoefficientsAndOneReferencePerPremise) {
  int deaths = 0;
  auto* shared = new LpCountedHyp(&deaths);
  proof::incref(shared);  // held by a cache as well
  auto* comb = new LaComb(nullptr, shared, new QNumber(3, 2), new LpCountedHyp(&deaths), 1, -1, 0);
  EXPECT_EQ(comb->refcount, 1);
  EXPECT_EQ(comb->coeff1, nullptr);
  EXPECT_TRUE(*comb->coeff2 == QNumber(3, 2));
  EXPECT_EQ(shared->refcount, 2);
  proof::release(comb);
  // The private premise goes, the cached one stays.
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(shared->refcount, 1);
  proof::release(shared);
  EXPECT_EQ(deaths, 2);
}

TEST(LaProof, ImplicationsDisequalitiesAndFakeHypothesesReleaseWhatTheyHold) {
  int deaths = 0;
  auto* imp =
      new LaCombImp(4, 0, new LaComb(nullptr, new LpCountedHyp(&deaths), nullptr, new LpCountedHyp(&deaths), 0, 0, 0));
  auto* neq = new LaNeq;
  neq->constraint = 9;
  neq->upper_conflict = imp;
  neq->lower_conflict = new LpCountedHyp(&deaths);
  proof::release(neq);
  EXPECT_EQ(deaths, 3);

  auto* fake = new LaFakeHyp;
  fake->equation = new Equation;
  fake->equation->add_var(QNumber(2L), 5);
  proof::release(fake);  // the sanitizers see the equation go
}

TEST(LaProof, LongChainsAreReleasedWithoutDeepRecursion) {
  // A left-deep chain of a million combinations, as a conflict over a
  // very long row would give, nested into an implication and a
  // disequality.
  int deaths = 0;
  proof::Proof* chain = new LpCountedHyp(&deaths);
  const int n = 1000000;
  for (int i = 0; i < n; ++i) {
    chain = new LaComb(nullptr, chain, new QNumber(i + 1), new LaHyp(i, 0), 1, 1, 0);
  }
  auto* neq = new LaNeq;
  neq->upper_conflict = new LaCombImp(1, 0, chain);
  neq->lower_conflict = nullptr;
  proof::release(neq);
  EXPECT_EQ(deaths, 1);
}

}  // namespace
}  // namespace zolt::la
