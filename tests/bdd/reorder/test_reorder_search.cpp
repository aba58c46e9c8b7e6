// Annealing and genetic reordering: every referenced function keeps its
// truth table, fixed groups keep their inner order, and the population and
// crossover counts follow the manager's parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "reorderFixture.h"

using namespace bdxtest;

namespace {

// The size reordering minimises, measured as a reordering does.
int liveSize(BdxManager* dd) {
  (void)bdxGarbageCollect(dd, 0);
  int isolated = 0;
  for (int i = 0; i < dd->size; i++) isolated += Bdx_Regular(dd->vars[i])->ref == 1;
  return static_cast<int>(dd->keys) - isolated;
}

const int kSearchMethods[] = {BDX_REORDER_ANNEALING, BDX_REORDER_GENETIC};

}  // namespace

class ReorderSearchTest : public BdxTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReorderSearchTest, RandomFunctionsKeepTheirTruthTables) {
  const int method = GetParam();
  std::mt19937 rng(4321 + method);
  Bdx_Srandom(7);
  for (int n : {8, 11, 14}) {
    dd = newManager(static_cast<unsigned int>(n));
    Functions fs{dd, n, {}, {}};
    for (int k = 0; k < 4; k++) fs.add(randomFunction(dd, n, rng));
    fs.add(pairedFunction(dd, n));
    int before = liveSize(dd);
    ASSERT_EQ(Bdx_ReduceHeap(dd, method, 0), 1) << n;
    fs.expectUnchanged();
    // Every method starts from (or bounds itself by) a sifted order.
    EXPECT_LE(liveSize(dd), before) << n;
    fs.release();
    EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
    Bdx_Quit(dd);
    dd = nullptr;
  }
}

TEST_P(ReorderSearchTest, FixedGroupKeepsItsInnerOrder) {
  const int method = GetParam();
  const int n = 8;
  dd = newManager(n);
  std::mt19937 rng(77);
  Functions fs{dd, n, {}, {}};
  fs.add(pairedFunction(dd, n));
  fs.add(randomFunction(dd, n, rng));
  // Variables 0..3 form a fixed group that the paired function would like
  // to interleave with 4..7.
  ASSERT_NE(Bdx_MakeTreeNode(dd, 0, 4, MTR_FIXED), nullptr);
  ASSERT_NE(Bdx_MakeTreeNode(dd, 4, 4, MTR_DEFAULT), nullptr);
  ASSERT_EQ(Bdx_ReduceHeap(dd, method, 0), 1);
  fs.expectUnchanged();
  std::vector<int> o = order(dd);
  EXPECT_EQ(std::vector<int>(o.begin(), o.begin() + 4), (std::vector<int>{0, 1, 2, 3}));
  fs.release();
}

INSTANTIATE_TEST_SUITE_P(Methods, ReorderSearchTest, ::testing::ValuesIn(kSearchMethods));

TEST_F(BdxTest, GeneticPopulationAndCrossoverCounts) {
  dd = newManager(0);
  struct Case {
    int populationParam;
    int numvars;
    int population;
  } populations[] = {{0, 2, 6}, {0, 10, 30}, {0, 40, 120}, {0, 1, 4}, {2, 10, 4}, {500, 10, 500}, {7, 50, 7}};
  for (const Case& c : populations) {
    Bdx_SetPopulationSize(dd, c.populationParam);
    EXPECT_EQ(bdxGaPopulationSize(dd, c.numvars), c.population) << c.populationParam << " " << c.numvars;
  }
  struct XCase {
    int param;
    int numvars;
    int crossovers;
  } crossovers[] = {{0, 25, 60}, {0, 10, 30}, {5, 25, 5}, {-3, 25, 0}};
  for (const XCase& c : crossovers) {
    Bdx_SetNumberXovers(dd, c.param);
    EXPECT_EQ(bdxGaCrossovers(dd, c.numvars), c.crossovers) << c.param << " " << c.numvars;
  }
}

TEST_F(BdxTest, GeneticRunWithExplicitPopulationAndNoCrossover) {
  // A population given by hand is used as is; with no crossover the best
  // of the initial population is built again.
  const int n = 9;
  dd = newManager(n);
  Bdx_SetPopulationSize(dd, 5);
  Bdx_SetNumberXovers(dd, -1);
  Functions fs{dd, n, {}, {}};
  fs.add(pairedFunction(dd, n));
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_GENETIC, 0), 1);
  fs.expectUnchanged();
  fs.release();
}

TEST_F(BdxTest, AnnealingOverTwoLevels) {
  // With two levels every draw is the pair of them: exchanges and jumps
  // are single swaps, and the best order seen is kept.
  dd = newManager(2);
  Functions fs{dd, 2, {}, {}};
  DiagramNode* f = Bdx_bddAnd(dd, Bdx_bddIthVar(dd, 0), Bdx_Not(Bdx_bddIthVar(dd, 1)));
  Bdx_Ref(f);
  fs.add(f);
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_ANNEALING, 0), 1);
  fs.expectUnchanged();
  fs.release();
}
