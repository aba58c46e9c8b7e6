// Refutation by propagation: what units, equivalences and definitions
// whose bodies come out as literals refute; random conjunctions refuted
// only when brute force finds them unsatisfiable, with and without a
// question added on a checkpoint and taken back.
#include "extension/core/rbc/RbcPropagator.h"

#include "rbc_fixture.h"

using namespace rbctest;

namespace {

class PropagatorTest : public RbcTest {
 protected:
  // Whether propagation refutes the conjunction of cs.
  bool refutes(const std::vector<RbcEdge>& cs) {
    RbcPropagator_ptr p = RbcPropagator_create(m);
    for (RbcEdge c : cs) RbcPropagator_add(p, c);
    const bool open = RbcPropagator_propagate(p);
    RbcPropagator_destroy(p);
    return !open;
  }
  bool satisfiable(RbcEdge f, int nvars) {
    for (unsigned a = 0; a < (1u << nvars); ++a) {
      if (eval_rbc(f, a)) return true;
    }
    return false;
  }
};

TEST_F(PropagatorTest, WhatUnitsEquivalencesAndDefinitionsRefute) {
  RbcEdge a = x(1), b = x(2), c = x(3), d = x(4);
  struct Case {
    const char* what;
    std::vector<RbcEdge> conjuncts;
    bool refuted;
  };
  const Case cases[] = {
      {"a unit and its negation", {a, NOT(a)}, true},
      {"a chain of implications", {a, OR(NOT(a), b), OR(NOT(b), c), NOT(c)}, true},
      {"equivalences with a negated side", {IFF(a, b), IFF(b, NOT(c)), a, c}, true},
      {"a definition whose body becomes a literal", {a, IFF(b, AND(a, c)), c, NOT(b)}, true},
      {"an if-then-else whose condition is fixed", {a, ITE(a, b, c), NOT(b)}, true},
      {"a conjunction split under a fixed disjunct", {NOT(a), OR(a, AND(b, c)), NOT(c)}, true},
      {"a constant false conjunct", {b, Rbc_GetZero(m)}, true},
      {"a disjunction alone", {OR(a, b), OR(NOT(a), c)}, false},
      {"equivalences that agree", {IFF(a, b), IFF(b, c), a, c, OR(d, NOT(d))}, false},
      // Unsatisfiable, but only case splitting shows it.
      {"needs a case split", {OR(a, b), OR(a, NOT(b)), OR(NOT(a), b), OR(NOT(a), NOT(b))}, false},
  };
  for (const Case& k : cases) EXPECT_EQ(refutes(k.conjuncts), k.refuted) << k.what;
}

TEST_F(PropagatorTest, RestoreTakesBackTheQuestionAndKeepsTheRest) {
  RbcEdge a = x(1), b = x(2), c = x(3);
  RbcPropagator_ptr p = RbcPropagator_create(m);
  RbcPropagator_add(p, OR(NOT(a), b));
  RbcPropagator_add(p, IFF(c, AND(a, b)));
  ASSERT_TRUE(RbcPropagator_propagate(p));
  RbcPropagator_save(p);
  RbcPropagator_add(p, a);
  RbcPropagator_add(p, NOT(c));
  EXPECT_FALSE(RbcPropagator_propagate(p));
  RbcPropagator_restore(p);
  EXPECT_TRUE(RbcPropagator_propagate(p));
  // A question that satisfies a permanent conjunct does not drop it.
  RbcPropagator_save(p);
  RbcPropagator_add(p, NOT(a));
  EXPECT_TRUE(RbcPropagator_propagate(p));
  RbcPropagator_restore(p);
  // The permanent conjuncts still answer a new question, several times.
  for (int round = 0; round < 3; ++round) {
    RbcPropagator_save(p);
    RbcPropagator_add(p, a);
    EXPECT_TRUE(RbcPropagator_propagate(p)) << round;
    RbcPropagator_add(p, NOT(b));
    EXPECT_FALSE(RbcPropagator_propagate(p)) << round;
    RbcPropagator_restore(p);
  }
  RbcPropagator_destroy(p);

  // Conjuncts still waiting at the save wait again after the restore.
  p = RbcPropagator_create(m);
  RbcPropagator_add(p, a);
  RbcPropagator_add(p, OR(NOT(a), b));
  RbcPropagator_save(p);
  RbcPropagator_add(p, c);
  EXPECT_TRUE(RbcPropagator_propagate(p));
  RbcPropagator_restore(p);
  RbcPropagator_add(p, NOT(b));
  EXPECT_FALSE(RbcPropagator_propagate(p));
  RbcPropagator_destroy(p);
}

// A disjunction nested far deeper than any stack would allow a walk per
// level: read without exhausting the stack, refuted once its variables are
// fixed.
TEST_F(PropagatorTest, ADeeplyNestedCircuitIsRead) {
  constexpr int kDepth = 100000;
  Rbc_ManagerReserve(m, kDepth + 1);
  RbcEdge chain = x(kDepth);
  for (int i = kDepth - 1; i >= 0; --i) chain = OR(x(i), chain);
  RbcPropagator_ptr p = RbcPropagator_create(m);
  RbcPropagator_add(p, chain);
  EXPECT_TRUE(RbcPropagator_propagate(p));
  // Fixed from the innermost variable out, each value settles one level.
  for (int i = kDepth; i >= 0; --i) RbcPropagator_add(p, NOT(x(i)));
  EXPECT_FALSE(RbcPropagator_propagate(p));
  RbcPropagator_destroy(p);
}

TEST_F(PropagatorTest, RandomConjunctionsRefutedOnlyWhenUnsatisfiable) {
  constexpr int kVars = 6;
  std::mt19937 rng(20261220);
  int refuted = 0;
  int unsat = 0;
  for (int round = 0; round < 400; ++round) {
    RbcEdge perm = build(m, random_conjunction(rng, kVars, 3 + static_cast<int>(rng() % 4)));
    RbcPropagator_ptr p = RbcPropagator_create(m);
    RbcPropagator_add(p, perm);
    const bool perm_open = RbcPropagator_propagate(p);
    if (!perm_open) {
      EXPECT_FALSE(satisfiable(perm, kVars)) << sexpr(perm);
    }
    // Questions on top of the same conjunction, each taken back.
    for (int q = 0; q < 3; ++q) {
      RbcEdge question = build(m, random_conjunction(rng, kVars, 1 + static_cast<int>(rng() % 3)));
      RbcPropagator_save(p);
      RbcPropagator_add(p, question);
      const bool open = RbcPropagator_propagate(p);
      const bool sat = satisfiable(AND(perm, question), kVars);
      unsat += sat ? 0 : 1;
      if (!open) {
        ++refuted;
        EXPECT_FALSE(sat) << sexpr(perm) << " and " << sexpr(question);
      }
      RbcPropagator_restore(p);
      EXPECT_EQ(RbcPropagator_propagate(p), perm_open) << sexpr(perm);
    }
    RbcPropagator_destroy(p);
  }
  // Most unsatisfiable cases of this kind fall to propagation.
  EXPECT_GT(refuted, unsat / 2);
}

}  // namespace
