// Shared helpers of the reordering tests: random functions, their truth
// tables kept for comparison after a reordering, and direct access to swaps.
#ifndef TELD_TESTS_BDD_REORDER_FIXTURE_H
#define TELD_TESTS_BDD_REORDER_FIXTURE_H

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../core/bdxFixture.h"

namespace bdxtest {

// Random function: a disjunction of random cubes over n variables.
inline DiagramNode* randomFunction(BdxManager* dd, int n, std::mt19937& rng) {
  DiagramNode* f = Bdx_ReadLogicFalse(dd);
  Bdx_Ref(f);
  int cubes = 3 + static_cast<int>(rng() % 6);
  for (int c = 0; c < cubes; c++) {
    DiagramNode* cube = Bdx_ReadTrue(dd);
    Bdx_Ref(cube);
    for (int v = 0; v < n; v++) {
      unsigned int r = rng() % 3;
      if (r == 2) continue;
      DiagramNode* lit = Bdx_NotCond(Bdx_bddIthVar(dd, v), r == 0);
      update(dd, &cube, lit, Bdx_bddAnd);
    }
    update(dd, &f, cube, Bdx_bddOr);
    Bdx_RecursiveDeref(dd, cube);
  }
  return f;
}

struct Functions {
  BdxManager* dd;
  int n;
  std::vector<DiagramNode*> roots;
  std::vector<std::vector<bool>> tables;
  void add(DiagramNode* f) {
    roots.push_back(f);
    tables.push_back(table(f, n));
  }
  void expectUnchanged() const {
    for (std::size_t i = 0; i < roots.size(); i++) EXPECT_EQ(table(roots[i], n), tables[i]) << "function " << i;
    EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  }
  void release() {
    for (DiagramNode* f : roots) Bdx_RecursiveDeref(dd, f);
    roots.clear();
  }
};

inline std::vector<int> order(BdxManager* dd) {
  std::vector<int> o;
  for (int l = 0; l < Bdx_ReadSize(dd); l++) o.push_back(Bdx_ReadInvPerm(dd, l));
  return o;
}

// Prepares a manager for direct swaps as a reordering does.
inline void beginSwaps(BdxManager* dd) {
  bdxCacheFlush(dd);
  (void)bdxGarbageCollect(dd, 0);
  dd->isolated = 0;
  for (int i = 0; i < dd->size; i++) dd->isolated += Bdx_Regular(dd->vars[i])->ref == 1;
  ASSERT_EQ(bdxInitInteract(dd), 1);
}

inline void endSwaps(BdxManager* dd) {
  MMfree(dd->interact);
  dd->interact = nullptr;
}

// (x0 & x_h) | (x1 & x_h+1) | ...: exponential in the natural order.
inline DiagramNode* pairedFunction(BdxManager* dd, int n) {
  DiagramNode* f = Bdx_ReadLogicFalse(dd);
  Bdx_Ref(f);
  for (int i = 0; i < n / 2; i++) {
    DiagramNode* t = Bdx_bddAnd(dd, Bdx_bddIthVar(dd, i), Bdx_bddIthVar(dd, i + n / 2));
    Bdx_Ref(t);
    update(dd, &f, t, Bdx_bddOr);
    Bdx_RecursiveDeref(dd, t);
  }
  return f;
}

// While it lives no new block of node records can be had and running out
// of memory says nothing; lift() gives memory back early.
class NoNewBlocks {
 public:
  NoNewBlocks() : savedHook_(MMoutOfMemory) {
    MMoutOfMemory = [](std::size_t) {};
    bdxReorderBlockAlloc = [](std::size_t) -> void* { return nullptr; };
  }
  ~NoNewBlocks() { lift(); }
  NoNewBlocks(const NoNewBlocks&) = delete;
  NoNewBlocks& operator=(const NoNewBlocks&) = delete;
  void lift() {
    bdxReorderBlockAlloc = MMalloc;
    MMoutOfMemory = savedHook_;
  }

 private:
  decltype(MMoutOfMemory) savedHook_;
};

// Keeps only the first budget records on the manager's free list.
inline void keepFreeRecords(BdxManager* dd, int budget) {
  DiagramNode** tail = &dd->freeList;
  for (int k = 0; k < budget && *tail != nullptr; k++) tail = &(*tail)->next;
  *tail = nullptr;
  dd->freeKnown = 0;  // the list is shorter than reordering last knew
}

}  // namespace bdxtest

#endif
