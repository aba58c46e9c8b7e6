// Shared helpers of the decision-diagram core tests: a manager with plain
// numbers as leaf values, evaluation of BDDs under assignments, truth
// tables and the n-queens construction.
#ifndef TELD_TESTS_BDD_CORE_FIXTURE_H
#define TELD_TESTS_BDD_CORE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bdd/bdx.h"
#include "bdd/bdxInt.h"

namespace bdxtest {

// Leaf values: the expression layer later passes its nodes here.
constexpr BdxValue kZero = 0x100, kOne = 0x200, kFalse = 0x300, kTrue = 0x400;

inline BdxManager* newManager(unsigned int vars = 0, unsigned int zddVars = 0, unsigned int slots = 256,
                              unsigned int cache = 4096) {
  return Bdx_Init(vars, zddVars, slots, cache, 0, kZero, kOne, kFalse, kTrue, nullptr, nullptr, nullptr, nullptr,
                  nullptr);
}

// Value of a BDD under an assignment of the variable indices.
inline bool eval(DiagramNode* f, const std::vector<bool>& assignment) {
  bool complement = false;
  for (;;) {
    complement ^= Bdx_IsComplement(f);
    DiagramNode* F = Bdx_Regular(f);
    if (bdxIsConstant(F)) return !complement;
    f = assignment[F->index] ? F->T : F->E;
  }
}

// Truth table of f over the first n variables (bit i of the row is var i).
inline std::vector<bool> table(DiagramNode* f, int n) {
  std::vector<bool> out;
  std::vector<bool> a(static_cast<std::size_t>(n));
  for (std::uint64_t row = 0; row < (1ull << n); row++) {
    for (int i = 0; i < n; i++) a[i] = (row >> i) & 1;
    out.push_back(eval(f, a));
  }
  return out;
}

// Number of satisfying assignments of f over the variables 0..n-1, which
// must be the whole order (levels 0..n-1).
inline double countMinterms(BdxManager* dd, DiagramNode* f, int n, std::map<DiagramNode*, double>& memo) {
  DiagramNode* F = Bdx_Regular(f);
  if (bdxIsConstant(F)) return Bdx_IsComplement(f) ? 0.0 : 1.0;
  auto it = memo.find(f);
  if (it != memo.end()) return it->second;
  int level = dd->perm[F->index];
  auto sub = [&](DiagramNode* c) {
    DiagramNode* C = Bdx_NotCond(c, Bdx_IsComplement(f));
    DiagramNode* R = Bdx_Regular(C);
    int lc = bdxIsConstant(R) ? n : dd->perm[R->index];
    return countMinterms(dd, C, n, memo) * static_cast<double>(1ull << (lc - level - 1));
  };
  double r = sub(F->T) + sub(F->E);
  memo[f] = r;
  return r;
}

inline double satCount(BdxManager* dd, DiagramNode* f, int n) {
  std::map<DiagramNode*, double> memo;
  DiagramNode* F = Bdx_Regular(f);
  int top = bdxIsConstant(F) ? n : dd->perm[F->index];
  return countMinterms(dd, f, n, memo) * static_cast<double>(1ull << top);
}

// Replaces *acc by op(*acc, g), keeping the reference discipline.
template <typename Op>
inline void update(BdxManager* dd, DiagramNode** acc, DiagramNode* g, Op op) {
  DiagramNode* r = op(dd, *acc, g);
  ASSERT_NE(r, nullptr);
  Bdx_Ref(r);
  Bdx_RecursiveDeref(dd, *acc);
  *acc = r;
}

// The n-queens constraint over n*n variables (cell (i, j) is i * n + j),
// built with the package's own operations; returned referenced.
inline DiagramNode* queens(BdxManager* dd, int n) {
  auto var = [&](int i, int j) { return Bdx_bddIthVar(dd, i * n + j); };
  DiagramNode* one = Bdx_ReadTrue(dd);
  DiagramNode* result = one;
  Bdx_Ref(result);
  for (int i = 0; i < n; i++) {
    // At least one queen in row i.
    DiagramNode* row = Bdx_ReadLogicFalse(dd);
    Bdx_Ref(row);
    for (int j = 0; j < n; j++) update(dd, &row, var(i, j), Bdx_bddOr);
    update(dd, &result, row, Bdx_bddAnd);
    Bdx_RecursiveDeref(dd, row);
  }
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      // A queen at (i, j) excludes every cell it attacks.
      DiagramNode* cell = one;
      Bdx_Ref(cell);
      for (int k = 0; k < n; k++) {
        for (int l = 0; l < n; l++) {
          if (k == i && l == j) continue;
          bool attacked = k == i || l == j || k - l == i - j || k + l == i + j;
          if (attacked) update(dd, &cell, Bdx_Not(var(k, l)), Bdx_bddAnd);
        }
      }
      DiagramNode* implication = Bdx_bddOr(dd, Bdx_Not(var(i, j)), cell);
      Bdx_Ref(implication);
      Bdx_RecursiveDeref(dd, cell);
      update(dd, &result, implication, Bdx_bddAnd);
      Bdx_RecursiveDeref(dd, implication);
    }
  }
  return result;
}

class BdxTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (dd != nullptr) Bdx_Quit(dd);
  }
  BdxManager* dd = nullptr;
};

}  // namespace bdxtest

#endif
