// Interpolation groups: one SAT variable per AIG variable for all groups,
// gates converted per group, and the variables each group records.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>

#include "aig/engines/itp/itp.h"
#include "aig/engines/itp/tables.h"
#include "aig/model/model.h"
#include "aig/model/prover.h"
#include "aig/sat/tinsatsolver.h"
#include "aig_helpers.h"

namespace {

using aig_test::Aig;
using aig_test::AigManager;
using brenlox::ItpManager;
using brenlox::SatLit;
using brenlox::satLit_Undef;

TEST(ItpManagerTest, GroupsShareVariablesButNotGates) {
  for (bool simple : {true, false}) {
    AigManager m;
    auto solver = std::unique_ptr<brenlox::SatSolver>(brenlox::SatSolverFactory::get("tinsat")->new_satsolver(true));
    ItpManager itp(&m, solver.get(), simple);
    EXPECT_EQ(itp.new_group(), 0);
    EXPECT_EQ(itp.new_group(), 1);
    EXPECT_EQ(itp.num_groups(), 2u);
    const Aig a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3);
    const Aig g = m.aig_and(m.aig_and(a, AigManager::aig_not(b)), c);
    EXPECT_EQ(itp.lookup(g, 0), satLit_Undef);
    const SatLit g0 = itp.clausify(g, 0);
    EXPECT_EQ(itp.clausify(g, 0), g0);
    EXPECT_EQ(itp.lookup(g, 1), satLit_Undef);
    const SatLit g1 = itp.clausify(AigManager::aig_not(g), 1);
    EXPECT_NE(std::abs(g1), std::abs(g0));
    // The inputs have one variable for both groups.
    for (const Aig x : {a, b, c}) {
      ASSERT_NE(itp.shared_var(x), 0);
      EXPECT_EQ(itp.lookup(x, 0), itp.shared_var(x));
      EXPECT_EQ(itp.lookup(x, 1), itp.shared_var(x));
      EXPECT_EQ(itp.clausify(AigManager::aig_not(x), 1), -itp.shared_var(x));
    }
    // So the two groups define the same function: g in one group and not g
    // in the other contradict each other, each alone does not.
    EXPECT_TRUE(solver->solve({g0}));
    EXPECT_TRUE(solver->solve({g1}));
    EXPECT_FALSE(solver->solve({g0, g1}));
    // Each group records the variables of its clauses and its results; the
    // mark covers them all.
    for (int grp = 0; grp < 2; ++grp) {
      const auto& vars = itp.group_vars(grp);
      EXPECT_TRUE(vars.count(std::abs(grp == 0 ? g0 : g1)));
      for (const Aig x : {a, b, c}) EXPECT_TRUE(vars.count(itp.shared_var(x)));
      for (SatLit v : vars) EXPECT_LE(v, itp.max_var());
    }
    EXPECT_FALSE(itp.group_vars(0).count(std::abs(g1)));
    const int act = solver->new_var();
    itp.set_group(act, 1);
    EXPECT_TRUE(itp.group_vars(1).count(act));
    EXPECT_EQ(itp.max_var(), act);
  }
}

}  // namespace

namespace {

using brenlox::ItpUnroll;
using brenlox::Model;
using brenlox::SatSolver;

std::unique_ptr<SatSolver> proof_solver() {
  return std::unique_ptr<SatSolver>(brenlox::SatSolverFactory::get("tinsat")->new_satsolver(true));
}

// Whether `f` is satisfiable (converted in a fresh solver).
bool satisfiable(AigManager& m, Aig f) {
  brenlox::TinsatSolver s(false, false);
  brenlox::CnfConv conv(&m, &s, true, false);
  s.add_clause(conv.clausify(f));
  return s.solve({});
}

// The variable indices of a literal's cone.
std::set<int> support(Aig lit) {
  std::set<int> out;
  std::vector<Aig> stack{AigManager::positive(lit)};
  std::set<Aig> seen;
  while (!stack.empty()) {
    const Aig n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right == 0) {
      if (node->left != 0) out.insert(int(node->left));
    } else {
      stack.push_back(AigManager::positive(node->left));
      stack.push_back(AigManager::positive(node->right));
    }
  }
  return out;
}

Aig random_formula(AigManager& m, std::mt19937_64& rng, int lo, int hi, int gates) {
  std::vector<Aig> pool;
  for (int v = lo; v <= hi; ++v) pool.push_back(m.aig_var(v));
  for (int g = 0; g < gates; ++g) {
    const Aig x = pool[rng() % pool.size()] ^ (rng() & 1), y = pool[rng() % pool.size()] ^ (rng() & 1);
    pool.push_back(m.aig_and(x, y));
  }
  return pool.back() ^ (rng() & 1);
}

// Asserts formula g in group g and refutes the four: the proof.
unsigned long refute_groups(ItpManager& itp, SatSolver& solver, const Aig (&f)[4]) {
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(itp.new_group(), g);
    itp.assert_lit(itp.clausify(f[g], g), g);
  }
  EXPECT_FALSE(itp.solve({}));
  return solver.get_unsat_proof();
}

TEST(ItpManagerTest, InterpolantsOfRandomPartitionsAreInterpolants) {
  // Groups 0 and 1 speak of variables 1 … 6, groups 2 and 3 of 4 … 9: the
  // interpolant between {0, 1} and {2, 3} may only read 4 … 6. Each group
  // asserts one random formula; cuts are taken both ways.
  int checked = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 200; ++round) {
      AigManager m;
      const Aig f[4] = {random_formula(m, rng, 1, 6, 6), random_formula(m, rng, 1, 6, 6),
                        random_formula(m, rng, 4, 9, 6), random_formula(m, rng, 4, 9, 6)};
      const Aig a_side = m.aig_and(f[0], f[1]), b_side = m.aig_and(f[2], f[3]);
      if (satisfiable(m, m.aig_and(a_side, b_side))) continue;
      auto solver = proof_solver();
      ItpManager itp(&m, solver.get(), round % 2 == 0);
      const unsigned long proof = refute_groups(itp, *solver, f);
      ASSERT_NE(proof, 0u);
      for (const bool a_first : {true, false}) {
        const std::vector<int> b = a_first ? std::vector<int>{2, 3} : std::vector<int>{0, 1};
        const Aig a = a_first ? a_side : b_side, bb = a_first ? b_side : a_side;
        const Aig i = itp.interpolant(proof, b);
        EXPECT_FALSE(satisfiable(m, m.aig_and(a, AigManager::aig_not(i)))) << "A does not imply it, seed " << seed;
        EXPECT_FALSE(satisfiable(m, m.aig_and(bb, i))) << "it does not contradict B, seed " << seed;
        for (const int v : support(i)) EXPECT_TRUE(v >= 4 && v <= 6) << "it reads variable " << v;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 50);
  std::printf("%d interpolants of random partitions checked by SAT\n", checked);
}

TEST(ItpManagerTest, SequencesOfCutsAreTheCutsOneByOne) {
  // A chain of four groups, group g over variables 3g+1 … 3g+6, so each
  // shares three with the next: the interpolants of one walk for the B
  // sides b, b less its last group, … are those computed one by one, in
  // both directions of the chain.
  int checked = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 100; ++round) {
      AigManager m;
      Aig f[4], all = m.aig_true();
      for (int g = 0; g < 4; ++g) {
        f[g] = random_formula(m, rng, 3 * g + 1, 3 * g + 6, 8);
        all = m.aig_and(all, f[g]);
      }
      if (satisfiable(m, all)) continue;
      auto solver = proof_solver();
      ItpManager itp(&m, solver.get(), round % 2 == 0);
      const unsigned long proof = refute_groups(itp, *solver, f);
      for (std::vector<int> b : {std::vector<int>{3, 2, 1}, std::vector<int>{0, 1, 2}}) {
        const std::vector<Aig> seq = itp.interpolant_sequence(proof, b, nullptr);
        ASSERT_EQ(seq.size(), b.size());
        for (std::size_t t = 0; t < seq.size(); ++t, b.pop_back()) {
          EXPECT_EQ(seq[t], itp.interpolant(proof, b)) << "cut " << t << ", seed " << seed;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 50);
}

TEST(ItpManagerTest, KeptLabelsGiveTheInterpolantsOfFreshWalks) {
  // Two managers over one AIG manager, each with its own solver, are fed
  // the same groups and queries, so their solvers find the same proofs:
  // one keeps the labels of proof nodes between calls, the other walks
  // each refutation afresh. Group 0 holds a fixed formula over 1 … 9, each
  // query assumes a new formula of group 1 (over 1 … 6) and of group 2
  // (over 4 … 9, now and then over 1 … 9: variables that join another
  // group), and both B sides are asked in turn, as DAR's local solver is.
  int checked = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 20; ++round) {
      AigManager m;
      auto s_kept = proof_solver(), s_fresh = proof_solver();
      ItpManager kept(&m, s_kept.get(), round % 2 == 0), fresh(&m, s_fresh.get(), round % 2 == 0);
      kept.keep_proof_labels();
      const Aig fixed = random_formula(m, rng, 1, 9, 12);
      for (ItpManager* itp : {&kept, &fresh}) {
        for (int g = 0; g < 3; ++g) itp->new_group();
      }
      for (int query = 0; query < 30; ++query) {
        const Aig f = random_formula(m, rng, 1, 6, 5);
        const Aig b = random_formula(m, rng, rng() % 4 == 0 ? 1 : 4, 9, 5);
        std::vector<SatLit> assumptions[2];
        bool sat[2];
        int side = 0;
        for (ItpManager* itp : {&kept, &fresh}) {
          assumptions[side] = {itp->clausify(fixed, 0), itp->clausify(f, 1), itp->clausify(b, 2)};
          sat[side] = itp->solve(assumptions[side]);
          ++side;
        }
        ASSERT_EQ(assumptions[0], assumptions[1]);
        ASSERT_EQ(sat[0], sat[1]);
        if (sat[0]) continue;
        for (const std::vector<int>& b_side : {std::vector<int>{2}, std::vector<int>{1}, std::vector<int>{1, 2}}) {
          EXPECT_EQ(kept.interpolant(s_kept->get_unsat_proof(), b_side),
                    fresh.interpolant(s_fresh->get_unsat_proof(), b_side))
              << "seed " << seed << ", round " << round << ", query " << query;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(ItpManagerTest, SharedUnitClausesStayOnTheirSide) {
  // Group 0 asserts the single shared variable x, group 1 asserts not x.
  // A unit clause (x) written straight to the solver holds only shared
  // variables and counts as a clause of the B side: its interpolant is true,
  // which does not contradict B. Asserted through the group it is x.
  for (const bool through_group : {false, true}) {
    AigManager m;
    auto solver = proof_solver();
    ItpManager itp(&m, solver.get(), false);
    const Aig x = m.aig_var(1);
    itp.new_group();
    itp.new_group();
    const SatLit a = itp.clausify(x, 0), b = itp.clausify(AigManager::aig_not(x), 1);
    if (through_group) {
      itp.assert_lit(a, 0);
    } else {
      solver->add_clause(a);
    }
    itp.assert_lit(b, 1);
    ASSERT_FALSE(itp.solve({}));
    EXPECT_EQ(itp.interpolant(solver->get_unsat_proof(), {1}), through_group ? x : m.aig_true());
  }
}

TEST(ItpManagerTest, EmptyAndFullSidesVariablesAndLeaves) {
  AigManager m;
  auto solver = proof_solver();
  ItpManager itp(&m, solver.get(), false);
  for (int g = 0; g < 3; ++g) EXPECT_EQ(itp.new_group(), g);
  const Aig x = m.aig_var(1), y = m.aig_var(2);
  const Aig g0 = m.aig_and(x, y), g1 = m.aig_and(x, AigManager::aig_not(y));
  itp.assert_lit(itp.clausify(g0, 0), 0);
  itp.assert_lit(itp.clausify(g1, 1), 1);
  const int act = solver->new_var();
  itp.set_group(act, 2);
  itp.add_clause({act}, 2);
  ASSERT_FALSE(itp.solve({}));
  const unsigned long proof = solver->get_unsat_proof();
  // Every leaf has literals: with no B group the interpolant is false, with
  // every group listed true.
  EXPECT_EQ(itp.interpolant(proof, {}), m.aig_false());
  EXPECT_EQ(itp.interpolant(proof, {0, 1, 2}), m.aig_true());
  // Gates and activation variables stand for no AIG variable.
  EXPECT_EQ(itp.getvar(itp.lookup(g0, 0), nullptr), 0u);
  EXPECT_EQ(itp.getvar(act, nullptr), 0u);
  EXPECT_EQ(itp.getvar(-itp.shared_var(y), nullptr), AigManager::aig_not(y));
  EXPECT_TRUE(itp.in_groups(act, {2}));
  EXPECT_FALSE(itp.in_groups(itp.shared_var(x), {2}));
  EXPECT_EQ(itp.lookup(AigManager::aig_not(g1), 0), satLit_Undef);
  itp.gc();
  EXPECT_EQ(itp.clausify(g0, 0), itp.lookup(g0, 0));
}

// A solver whose proof is a chain of n resolutions: leaf 1 is the clause
// (v1), leaf i + 1 the clause (-vi, vi+1) and the last leaf (-vn); the
// chain resolves them in order, so the walk meets nested antecedents n
// deep. Leaves are odd numbers, chain nodes even ones.
class ChainProofSolver : public brenlox::TinsatSolver {
 public:
  explicit ChainProofSolver(unsigned long n) : TinsatSolver(false, false), len(n) {}
  unsigned long get_unsat_proof() override { return 2 * len; }
  bool proof_is_res(unsigned long node) override { return node % 2 == 0 && node >= 4; }
  // Node 2j (j >= 2) resolves node 2(j - 1) (node 2 is leaf 1's alias) with
  // leaf 2j + 1; the root also takes the last leaf.
  unsigned long proof_size(unsigned long node) override {
    if (!proof_is_res(node)) return node == 1 || node == 4 * len + 1 ? 1 : 2;
    return node == 2 * len ? 3 : 2;
  }
  SatLit proof_lit(unsigned long node, unsigned long i) override {
    if (node == 1) return 1;
    if (node == 4 * len + 1) return -SatLit(len);
    const SatLit j = SatLit(node / 2);
    return i == 0 ? -(j - 1) : j;
  }
  bool proof_res(unsigned long node, unsigned long i, SatLit& pivot, unsigned long& ante) override {
    if (!proof_is_res(node)) return false;
    const unsigned long j = node / 2;
    if (i == 0) {
      ante = j == 2 ? 1 : node - 2;
      pivot = satLit_Undef;
    } else if (i == 1) {
      ante = node + 1;
      pivot = SatLit(j - 1);
    } else {
      ante = 4 * len + 1;
      pivot = SatLit(j);
    }
    return true;
  }
  unsigned long len;
};

TEST(ItpManagerTest, LongProofChainsRunInBoundedStack) {
  // A million resolutions: a recursive walk would overflow the stack. All
  // leaves but the last are A clauses (their variables are in no B group),
  // the last is the B clause, so the interpolant is false.
  const unsigned long n = 1000000;
  AigManager m;
  ChainProofSolver solver(n);
  ItpManager itp(&m, &solver, false);
  itp.new_group();
  itp.new_group();
  itp.set_group(int(n), 1);
  EXPECT_EQ(itp.interpolant(solver.get_unsat_proof(), {1}), m.aig_false());
}

TEST(ItpManagerTest, LeavesWithoutLiteralsAreRefused) {
  // A solver that records no proof presents one empty leaf: silently its
  // interpolant would be true.
  AigManager m;
  brenlox::TinsatSolver solver(false, false);
  ItpManager itp(&m, &solver, false);
  itp.new_group();
  EXPECT_EQ(aig_test::thrown_message<brenlox::Prover::error>([&] { itp.interpolant(solver.get_unsat_proof(), {0}); }),
            "internal error: a proof leaf without literals");
}

// Two latches x (next: input i) and y (next: x and not y), reset 0.
std::unique_ptr<Model> small_model() {
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_and(a, 8, 4, 7);
  aiger_add_latch(a, 4, 2, 0, nullptr);
  aiger_add_latch(a, 6, 8, 0, nullptr);
  aiger_add_bad(a, 8, nullptr);
  auto m = std::make_unique<Model>(nullptr);
  EXPECT_TRUE(m->init_from_aiger(a));
  aiger_reset(a);
  return m;
}

TEST(ItpUnrollTest, CopiesStepsAndBackTranslation) {
  auto m = small_model();
  ItpUnroll u(m.get());
  const Aig x = m->statevars()[0], y = m->statevars()[1], i = m->inputs()[0];
  EXPECT_EQ(AigManager::get_node(u.unroll(x, 0))->left, AigManager::get_node(x)->left);
  EXPECT_EQ(u.unroll(x, 3), u.unroll(x, 3));
  EXPECT_NE(u.unroll(x, 3), u.unroll(x, 2));
  EXPECT_NE(u.unroll(i, 1), u.unroll(i, 2));
  EXPECT_EQ(u.unroll(m->next(x), 2), u.unroll(x, 3));
  EXPECT_EQ(u.unroll(AigManager::aig_not(m->next(y)), 0), AigManager::aig_not(u.unroll(y, 1)));
  for (int t = 0; t < 4; ++t) {
    for (const Aig v : {x, y, i}) {
      EXPECT_EQ(u.base(u.unroll(v, t)), v);
      EXPECT_EQ(u.base(AigManager::aig_not(u.unroll(v, t))), AigManager::aig_not(v));
    }
  }
  const Aig tr = m->trans_relation(), bad = AigManager::aig_not(m->prop_formula(0));
  for (const Aig f : {tr, bad, m->init_relation()}) EXPECT_TRUE(u.debug_check_unroll(f, 1, 3));
  // A formula over latches and inputs comes back; one over next-state
  // variables comes back over the latches.
  for (const Aig f : {bad, m->init_relation()}) EXPECT_TRUE(u.debug_check_base(f, 2));
  // The self-checks fail where they should: x at steps 1 and 2 differ in
  // general, and base(x at step 1) is not the next-state literal.
  EXPECT_FALSE(u.debug_check_base(m->next(x), 0));
}

TEST(ItpUnrollTest, DeepConesRunInBoundedStack) {
  // A chain of 200000 gates over one latch and inputs, unrolled at step 2
  // and translated back.
  Model m(nullptr);
  aiger* a = aiger_init();
  const unsigned n = 200000;
  aiger_add_input(a, 2, nullptr);
  aiger_add_input(a, 4, nullptr);
  unsigned prev = 6;
  for (unsigned g = 0; g < n; ++g) {
    const unsigned lhs = 2 * (4 + g);
    aiger_add_and(a, lhs, prev ^ 1, g % 2 ? 2 : 4);
    prev = lhs;
  }
  aiger_add_latch(a, 6, prev, 0, nullptr);
  aiger_add_bad(a, prev, nullptr);
  ASSERT_TRUE(m.init_from_aiger(a));
  aiger_reset(a);
  ItpUnroll u(&m);
  const Aig x = m.statevars()[0];
  const Aig f = u.unroll(m.next_value(x), 2);
  EXPECT_EQ(u.base(f), m.next_value(x));
  EXPECT_EQ(u.base(u.unroll(m.next_value(x), 0)), m.next_value(x));
}

// The gates of a cone, constants and variables not counted.
std::size_t gates(Aig lit) {
  std::vector<Aig> stack{AigManager::positive(lit)};
  std::set<Aig> seen;
  std::size_t n = 0;
  while (!stack.empty()) {
    const Aig x = stack.back();
    stack.pop_back();
    if (!seen.insert(x).second) continue;
    const AigManager::Aig_* node = AigManager::get_node(x);
    if (node->right == 0) continue;
    ++n;
    stack.push_back(AigManager::positive(node->left));
    stack.push_back(AigManager::positive(node->right));
  }
  return n;
}

TEST(ConeSweeperTest, SweptFormulasKeepTheirFunctionWithFewerGates) {
  // Random formulas of many gates over 1 to 9 variables, and conjunctions
  // of two of them, as the engines' elements are: the swept one agrees on
  // every assignment and has no more gates; a function with a smaller
  // form among its own gates (a constant, a variable) becomes it.
  int shrunk = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    brenlox::ConeSweeper sweeper(9);
    for (int round = 0; round < 300; ++round) {
      AigManager m;
      const int n = 1 + round % 9;
      Aig f = random_formula(m, rng, 1, n, 10 + round % 40);
      if (round % 3 == 0) f = m.aig_and(f, random_formula(m, rng, 1, n, 20));
      Aig r = 0;
      ASSERT_TRUE(sweeper.sweep(m, f, &r));
      for (uint64_t bits = 0; bits < (uint64_t(1) << (n + 1)); bits += 2) {
        ASSERT_EQ(aig_test::eval(r, bits), aig_test::eval(f, bits)) << "seed " << seed << ", round " << round;
      }
      EXPECT_LE(gates(r), gates(f));
      shrunk += gates(r) < gates(f);
    }
  }
  EXPECT_GT(shrunk, 20);
  AigManager m;
  brenlox::ConeSweeper sweeper(2);
  const Aig a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3);
  const Aig a_or_b = AigManager::aig_not(m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
  const Aig xor1 = m.aig_and(a_or_b, AigManager::aig_not(m.aig_and(a, b)));
  const Aig xor2 = AigManager::aig_not(m.aig_and(AigManager::aig_not(m.aig_and(a, AigManager::aig_not(b))),
                                                 AigManager::aig_not(m.aig_and(AigManager::aig_not(a), b))));
  Aig r = 0;
  ASSERT_TRUE(sweeper.sweep(m, m.aig_and(a, a_or_b), &r));
  EXPECT_EQ(r, a);
  ASSERT_TRUE(sweeper.sweep(m, m.aig_and(xor1, AigManager::aig_not(xor2)), &r));
  EXPECT_EQ(r, m.aig_false());
  ASSERT_TRUE(sweeper.sweep(m, AigManager::aig_not(m.aig_and(xor1, xor2)), &r));
  EXPECT_EQ(gates(r), 3u);
  // Formulas swept together share their gates: the two forms of the
  // exclusive or become one.
  std::vector<Aig> both{xor1, AigManager::aig_not(xor2), a_or_b};
  ASSERT_TRUE(sweeper.sweep(m, both));
  EXPECT_EQ(both[0], AigManager::aig_not(both[1]));
  EXPECT_EQ(both[2], a_or_b);
  // Three variables are beyond this sweeper: the formula is left alone.
  r = 0;
  EXPECT_FALSE(sweeper.sweep(m, m.aig_and(xor1, c), &r));
  EXPECT_EQ(r, 0u);
}

// Tables over the columns 1 ... n of random formulas: bit p of the table is
// the formula's value when column j has bit j of p; the circuit of a table
// has that table, equal tables give one literal and complements the
// negated one; a formula outside the columns has no table.
TEST(TruthTablesTest, CircuitsOfTablesKeepTheFunctionAndEqualTablesAreOneLiteral) {
  int rebuilt_smaller = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 7);
    for (int round = 0; round < 200; ++round) {
      AigManager m;
      const int n = 1 + round % 9;
      std::vector<Aig> columns;
      for (int v = 1; v <= n; ++v) columns.push_back(m.aig_var(v));
      brenlox::TruthTables tables;
      tables.set_columns(columns);
      ASSERT_TRUE(tables.enabled());
      const Aig f = random_formula(m, rng, 1, n, 5 + round % 40);
      std::vector<uint64_t> t;
      ASSERT_TRUE(tables.table(f, t));
      ASSERT_EQ(t.size(), tables.words());
      auto bit = [](const std::vector<uint64_t>& tt, uint64_t p) { return ((tt[p / 64] >> (p % 64)) & 1) != 0; };
      const Aig r = tables.build(m, t);
      for (uint64_t p = 0; p < (uint64_t(1) << n); ++p) {
        ASSERT_EQ(bit(t, p), aig_test::eval(f, p << 1)) << "seed " << seed << ", round " << round;
        ASSERT_EQ(aig_test::eval(r, p << 1), aig_test::eval(f, p << 1)) << "seed " << seed << ", round " << round;
      }
      // A fresh object computes the circuit's table by simulation.
      brenlox::TruthTables fresh;
      fresh.set_columns(columns);
      std::vector<uint64_t> u;
      ASSERT_TRUE(fresh.table(r, u));
      EXPECT_EQ(u, t);
      // Another formula of the same function, and the complement.
      const Aig g = m.aig_and(f, AigManager::aig_not(m.aig_and(AigManager::aig_not(f), columns[0])));
      ASSERT_TRUE(fresh.table(g, u));
      EXPECT_EQ(fresh.build(m, u), r);
      for (uint64_t& w : u) w = ~w;
      EXPECT_EQ(fresh.build(m, u), AigManager::aig_not(r));
      // Several formulas in one simulation, the same tables.
      brenlox::TruthTables batch;
      batch.set_columns(columns);
      const Aig h = m.aig_and(f, random_formula(m, rng, 1, n, 10));
      ASSERT_TRUE(batch.keep_tables({h, AigManager::aig_not(f), g}));
      ASSERT_TRUE(batch.table(f, u));
      EXPECT_EQ(u, t);
      std::vector<uint64_t> hv, hw;
      ASSERT_TRUE(batch.table(h, hv));
      ASSERT_TRUE(fresh.table(h, hw));
      EXPECT_EQ(hv, hw);
      EXPECT_FALSE(batch.keep_tables({h, m.aig_var(n + 1)}));
      // Gate tables kept from one formula to the next (the walk stops at
      // them) give the tables of a fresh simulation, before and after
      // they are dropped.
      brenlox::TruthTables gates_kept;
      gates_kept.set_columns(columns);
      gates_kept.keep_gate_tables();
      ASSERT_TRUE(gates_kept.table(f, u));
      EXPECT_EQ(u, t);
      EXPECT_GE(gates_kept.kept_bytes(), tables.words() * sizeof(uint64_t));
      const Aig over_f = m.aig_and(AigManager::aig_not(h), random_formula(m, rng, 1, n, 10));
      for (int pass = 0; pass < 2; ++pass) {
        for (const Aig x : {h, over_f, AigManager::aig_not(g)}) {
          ASSERT_TRUE(gates_kept.table(x, hv));
          ASSERT_TRUE(fresh.table(x, hw));
          EXPECT_EQ(hv, hw) << "seed " << seed << ", round " << round << ", pass " << pass;
        }
        gates_kept.retain({});
        EXPECT_EQ(gates_kept.kept_bytes(), 0u);
      }
      rebuilt_smaller += gates(r) < gates(f);
    }
  }
  EXPECT_GT(rebuilt_smaller, 20);
  AigManager m;
  brenlox::TruthTables tables;
  tables.set_columns({m.aig_var(1), m.aig_var(2)});
  std::vector<uint64_t> t;
  EXPECT_FALSE(tables.table(m.aig_and(m.aig_var(1), m.aig_var(3)), t));
  ASSERT_TRUE(tables.table(m.aig_true(), t));
  EXPECT_EQ(tables.build(m, t), m.aig_true());
  ASSERT_TRUE(tables.table(AigManager::aig_not(m.aig_var(2)), t));
  EXPECT_EQ(tables.build(m, t), AigManager::aig_not(m.aig_var(2)));
  std::vector<Aig> many;
  for (int v = 1; v <= int(brenlox::TruthTables::kMaxColumns) + 1; ++v) many.push_back(m.aig_var(v));
  tables.set_columns(many);
  EXPECT_FALSE(tables.enabled());
  EXPECT_FALSE(tables.table(m.aig_var(1), t));
}

// The ends of the range of columns: none (every formula with a table is a
// constant) and the most there may be (1,024 words a table), where the
// circuit of a table still computes it at every sampled assignment.
TEST(TruthTablesTest, NoColumnsAndTheMostColumnsKeepTheFunction) {
  AigManager m;
  brenlox::TruthTables none;
  none.set_columns({});
  ASSERT_TRUE(none.enabled());
  std::vector<uint64_t> t;
  ASSERT_TRUE(none.table(AigManager::aig_not(m.aig_true()), t));
  EXPECT_EQ(none.build(m, t), m.aig_false());
  EXPECT_FALSE(none.table(m.aig_var(1), t));
  std::size_t checks = 0;
  EXPECT_EQ(none.first_within_earlier({m.aig_false(), m.aig_true(), m.aig_false()}, &checks), 2);
  const int n = int(brenlox::TruthTables::kMaxColumns);
  std::vector<Aig> columns;
  for (int v = 1; v <= n; ++v) columns.push_back(m.aig_var(v));
  brenlox::TruthTables most;
  most.set_columns(columns);
  ASSERT_TRUE(most.enabled());
  ASSERT_EQ(most.words(), std::size_t(1) << (n - 6));
  std::mt19937_64 rng(aig_test::seeds().front());
  for (int round = 0; round < 5; ++round) {
    const Aig f = random_formula(m, rng, 1, n, 60);
    ASSERT_TRUE(most.table(f, t));
    const Aig r = most.build(m, t);
    for (int sample = 0; sample < 200; ++sample) {
      const uint64_t p = rng() & ((uint64_t(1) << n) - 1);
      ASSERT_EQ(((t[p / 64] >> (p % 64)) & 1) != 0, aig_test::eval(f, p << 1)) << "round " << round;
      ASSERT_EQ(aig_test::eval(r, p << 1), aig_test::eval(f, p << 1)) << "round " << round;
    }
  }
}

// Containment of an element in the union of the earlier ones, by tables,
// against SAT on random sequences whose elements are strengthened between
// the checks (as DAR's are, a table kept for every element), so that a
// check that fails first finds its fixpoint later.
TEST(TruthTablesTest, FirstElementWithinTheEarlierOnesAgreesWithSat) {
  int found = 0, appeared = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 11);
    for (int round = 0; round < 60; ++round) {
      AigManager m;
      const int n = 2 + round % 8;
      std::vector<Aig> columns;
      for (int v = 1; v <= n; ++v) columns.push_back(m.aig_var(v));
      brenlox::TruthTables tables;
      tables.set_columns(columns);
      std::vector<Aig> seq;
      std::vector<uint64_t> t, u;
      for (int e = 0; e < 2 + round % 5; ++e) {
        ASSERT_TRUE(tables.table(random_formula(m, rng, 1, n, 8), t));
        seq.push_back(tables.build(m, t));
      }
      bool before = false;
      for (int step = 0; step < 6; ++step) {
        int expected = 0;
        Aig earlier = seq[0];
        for (std::size_t i = 1; i < seq.size() && expected == 0; ++i) {
          if (!satisfiable(m, m.aig_and(seq[i], AigManager::aig_not(earlier)))) expected = int(i);
          earlier = AigManager::aig_not(m.aig_and(AigManager::aig_not(earlier), AigManager::aig_not(seq[i])));
        }
        std::size_t checks = 0;
        ASSERT_EQ(tables.first_within_earlier(seq, &checks), expected) << "seed " << seed << ", round " << round;
        EXPECT_EQ(checks, expected == 0 ? seq.size() - 1 : std::size_t(expected));
        found += expected != 0;
        appeared += expected != 0 && !before;
        before = expected != 0;
        // Strengthen one element by a random formula, as a new circuit.
        const std::size_t at = rng() % seq.size();
        ASSERT_TRUE(tables.table(seq[at], t));
        ASSERT_TRUE(tables.table(random_formula(m, rng, 1, n, 6), u));
        for (std::size_t w = 0; w < t.size(); ++w) t[w] &= u[w];
        seq[at] = tables.build(m, t);
        tables.retain(seq);
      }
    }
  }
  EXPECT_GT(found, 30);
  EXPECT_GT(appeared, 10);
  AigManager m;
  brenlox::TruthTables tables;
  tables.set_columns({m.aig_var(1)});
  std::size_t checks = 0;
  EXPECT_EQ(tables.first_within_earlier({m.aig_var(1), m.aig_var(2)}, &checks), -1);
  EXPECT_EQ(checks, 0u);
}

// The successors and predecessors of a table by one step of a random model
// (latches, then inputs, a constraint) against every pair of assignments;
// from one word of a table up to several, and off for functions outside
// the columns.
TEST(StepImagesTest, ImagesAgreeWithEveryPairOfAssignments) {
  int nonempty = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 13);
    for (int round = 0; round < 40; ++round) {
      AigManager m;
      // Up to 8 columns: tables of one word and of several.
      const int latches = 1 + round % 5, inputs = round % 4, n = latches + inputs;
      std::vector<Aig> columns, next;
      for (int v = 1; v <= n; ++v) columns.push_back(m.aig_var(v));
      for (int l = 0; l < latches; ++l) next.push_back(random_formula(m, rng, 1, n, 4 + round % 7));
      // Mostly true, sometimes a real restriction.
      const Aig constraint = round % 3 == 0 ? random_formula(m, rng, 1, n, 3) : m.aig_true();
      brenlox::TruthTables tables;
      tables.set_columns(columns);
      brenlox::StepImages images;
      ASSERT_TRUE(images.set(tables, next, constraint));
      ASSERT_TRUE(images.enabled());
      const Aig set = random_formula(m, rng, 1, n, 6);
      std::vector<uint64_t> t, post, pre;
      ASSERT_TRUE(tables.table(set, t));
      images.post(t, post);
      images.pre(t, pre);
      ASSERT_EQ(post.size(), tables.words());
      ASSERT_EQ(pre.size(), tables.words());
      // Every assignment's successor, constraint and membership, once.
      const uint64_t all = uint64_t(1) << n, state_mask = (uint64_t(1) << latches) - 1;
      std::vector<uint64_t> succ(all);
      std::vector<bool> allowed(all), member(all);
      for (uint64_t from = 0; from < all; ++from) {
        for (int l = 0; l < latches; ++l) succ[from] |= uint64_t(aig_test::eval(next[std::size_t(l)], from << 1)) << l;
        allowed[from] = aig_test::eval(constraint, from << 1);
        member[from] = aig_test::eval(set, from << 1);
      }
      // Below six columns a table's word repeats the assignments.
      for (uint64_t p = 0; p < std::max<uint64_t>(all, 64); ++p) {
        bool in_post = false, in_pre = false;
        const uint64_t at = p % all;
        for (uint64_t from = 0; from < all; ++from) {
          if (!allowed[from]) continue;
          if (member[from] && succ[from] == (at & state_mask)) in_post = true;
          // A predecessor's latches are those of p, its inputs any; the
          // successor's inputs are any.
          if ((from & state_mask) == (at & state_mask)) {
            for (uint64_t x = 0; x < (uint64_t(1) << inputs); ++x) in_pre = in_pre || member[succ[from] | x << latches];
          }
        }
        ASSERT_EQ(((post[p / 64] >> (p % 64)) & 1) != 0, in_post)
            << "seed " << seed << ", round " << round << ", p " << p;
        ASSERT_EQ(((pre[p / 64] >> (p % 64)) & 1) != 0, in_pre)
            << "seed " << seed << ", round " << round << ", p " << p;
        nonempty += in_post;
      }
    }
  }
  EXPECT_GT(nonempty, 100);
  AigManager m;
  std::vector<Aig> columns{m.aig_var(1), m.aig_var(2)};
  brenlox::TruthTables tables;
  tables.set_columns(columns);
  brenlox::StepImages images;
  // A next-state function outside the columns, or no tables: off.
  EXPECT_FALSE(images.set(tables, {m.aig_and(columns[0], m.aig_var(9))}, m.aig_true()));
  EXPECT_FALSE(images.enabled());
  brenlox::TruthTables off;
  std::vector<Aig> many;
  for (int v = 1; v <= int(brenlox::TruthTables::kMaxColumns) + 1; ++v) many.push_back(m.aig_var(v));
  off.set_columns(many);
  EXPECT_FALSE(images.set(off, {columns[0]}, m.aig_true()));
}

// A state from outside the solver answers a containment query only when it
// lies in the query's element and in no earlier one, with unknown values
// (variables left out) giving no answer; elements share gates, which one
// walk evaluates once for all of them.
TEST(SequenceWitnessesTest, AdoptedStatesAnswerTheirQueryOnly) {
  AigManager m;
  const Aig a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3);
  const Aig ab = m.aig_and(a, b);
  const Aig not_b_or_c = AigManager::aig_not(m.aig_and(b, AigManager::aig_not(c)));
  const std::vector<Aig> seq = {ab, a, m.aig_and(AigManager::aig_not(ab), not_b_or_c)};
  struct Case {
    std::size_t query;
    std::vector<std::pair<Aig, bool>> state;
    bool answers;
  };
  const Case cases[] = {
      {2, {{a, false}, {b, false}, {c, false}}, true},
      {2, {{a, true}, {b, false}, {c, false}}, false},  // in R_2
      {2, {{a, false}, {b, true}, {c, false}}, false},  // outside R_3
      {2, {{a, false}, {b, true}, {c, true}}, true},
      {2, {{a, true}, {b, true}, {c, true}}, false},  // outside R_3, in R_1
      {2, {{a, false}, {c, false}}, false},           // R_3 unknown
      {1, {{a, true}, {b, false}}, true},
      {1, {{a, true}}, false},  // R_1 unknown
      {0, {{a, true}, {b, true}}, true},
  };
  for (const Case& t : cases) {
    brenlox::SequenceWitnesses w;
    const std::vector<std::pair<Aig, bool>> before = {{a, false}, {b, false}, {c, true}};
    using State = std::vector<std::pair<Aig, bool>>;
    if (t.query == 2) {
      ASSERT_TRUE(w.adopt(m, 2, seq, before));
    }
    EXPECT_EQ(w.adopt(m, t.query, seq, t.state), t.answers);
    EXPECT_EQ(w.holds(m, t.query, seq), t.answers || t.query == 2);
    // A rejected state leaves the query's witness as it was.
    const State expected = t.answers ? t.state : t.query == 2 ? before : State{};
    EXPECT_EQ(w.witness(t.query), expected);
  }
  // One object over a sequence that changes between queries answers for
  // the sequence of the moment: R_3 strengthened by c drops the state.
  brenlox::SequenceWitnesses w;
  const std::vector<std::pair<Aig, bool>> state = {{a, false}, {b, false}, {c, false}};
  ASSERT_TRUE(w.adopt(m, 2, seq, state));
  std::vector<Aig> strengthened = seq;
  strengthened[2] = m.aig_and(seq[2], c);
  EXPECT_FALSE(w.adopt(m, 2, strengthened, state));
  EXPECT_FALSE(w.holds(m, 2, strengthened));
  EXPECT_TRUE(w.adopt(m, 2, seq, state));
}

}  // namespace
