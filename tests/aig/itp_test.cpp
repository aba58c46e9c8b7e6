// Interpolation groups: one SAT variable per AIG variable for all groups,
// gates converted per group, and the variables each group records.
#include <gtest/gtest.h>

#include <memory>

#include "aig/itp.h"
#include "aig/tinsatsolver.h"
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
