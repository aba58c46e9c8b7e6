// N-queens built with the decision-diagram package's own operations, for
// comparing the speed of the node store, the computed table and the
// boolean operations across changes, and, with automatic reordering on,
// the size each reordering method reaches and the time it takes.
#include <benchmark/benchmark.h>

#include <iterator>
#include <map>
#include <utility>

#include "bdd/bdx.h"
#include "bdd/bdxInt.h"

namespace {

void replace(BdxManager* dd, DiagramNode** acc, DiagramNode* r) {
  Bdx_Ref(r);
  Bdx_RecursiveDeref(dd, *acc);
  *acc = r;
}

DiagramNode* queens(BdxManager* dd, int n) {
  auto var = [&](int i, int j) { return Bdx_bddIthVar(dd, i * n + j); };
  DiagramNode* one = Bdx_ReadTrue(dd);
  DiagramNode* result = one;
  Bdx_Ref(result);
  for (int i = 0; i < n; i++) {
    DiagramNode* row = Bdx_ReadLogicFalse(dd);
    Bdx_Ref(row);
    for (int j = 0; j < n; j++) replace(dd, &row, Bdx_bddOr(dd, row, var(i, j)));
    replace(dd, &result, Bdx_bddAnd(dd, result, row));
    Bdx_RecursiveDeref(dd, row);
  }
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      DiagramNode* cell = one;
      Bdx_Ref(cell);
      for (int k = 0; k < n; k++) {
        for (int l = 0; l < n; l++) {
          if ((k == i && l == j) || !(k == i || l == j || k - l == i - j || k + l == i + j)) continue;
          replace(dd, &cell, Bdx_bddAnd(dd, cell, Bdx_Not(var(k, l))));
        }
      }
      DiagramNode* implication = Bdx_bddOr(dd, Bdx_Not(var(i, j)), cell);
      Bdx_Ref(implication);
      Bdx_RecursiveDeref(dd, cell);
      replace(dd, &result, Bdx_bddAnd(dd, result, implication));
      Bdx_RecursiveDeref(dd, implication);
    }
  }
  return result;
}

double count(BdxManager* dd, DiagramNode* f, int n, std::map<DiagramNode*, double>& memo) {
  DiagramNode* F = Bdx_Regular(f);
  if (bdxIsConstant(F)) return Bdx_IsComplement(f) ? 0.0 : 1.0;
  auto it = memo.find(f);
  if (it != memo.end()) return it->second;
  int level = dd->perm[F->index];
  double r = 0;
  for (DiagramNode* c : {F->T, F->E}) {
    DiagramNode* C = Bdx_NotCond(c, Bdx_IsComplement(f));
    int lc = bdxIsConstant(Bdx_Regular(C)) ? n : dd->perm[Bdx_Regular(C)->index];
    r += count(dd, C, n, memo) * static_cast<double>(1ull << (lc - level - 1));
  }
  memo[f] = r;
  return r;
}

void BM_Queens(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  double solutions = 0;
  for (auto _ : state) {
    BdxManager* dd = Bdx_Init(0, 0, 256, 262144, std::uint64_t(state.range(1)) << 20, 0, 1, 2, 3, nullptr, nullptr,
                              nullptr, nullptr, nullptr);
    DiagramNode* q = queens(dd, n);
    std::map<DiagramNode*, double> memo;
    solutions = count(dd, q, n * n, memo);
    Bdx_RecursiveDeref(dd, q);
    Bdx_Quit(dd);
  }
  state.counters["solutions"] = solutions;
}

// Reordering methods compared on the same construction; names as the
// wrapper knows them.
const std::pair<int, const char*> kReorderMethods[] = {
    {BDX_REORDER_NONE, "none"},
    {BDX_REORDER_SIFT, "sift"},
    {BDX_REORDER_SIFT_CONVERGE, "sift_converge"},
    {BDX_REORDER_RANDOM, "random"},
    {BDX_REORDER_RANDOM_PIVOT, "random_pivot"},
    {BDX_REORDER_SYMM_SIFT, "symmetry_sift"},
    {BDX_REORDER_SYMM_SIFT_CONV, "symmetry_sift_converge"},
    {BDX_REORDER_WINDOW2, "window2"},
    {BDX_REORDER_WINDOW3, "window3"},
    {BDX_REORDER_WINDOW4, "window4"},
    {BDX_REORDER_WINDOW2_CONV, "window2_converge"},
    {BDX_REORDER_WINDOW3_CONV, "window3_converge"},
    {BDX_REORDER_WINDOW4_CONV, "window4_converge"},
    {BDX_REORDER_GROUP_SIFT, "group_sift"},
    {BDX_REORDER_GROUP_SIFT_CONV, "group_sift_converge"},
    {BDX_REORDER_LINEAR, "linear"},
    {BDX_REORDER_LINEAR_CONVERGE, "linear_converge"},
    {BDX_REORDER_LAZY_SIFT, "lazy_sift"},
    {BDX_REORDER_ANNEALING, "annealing"},
    {BDX_REORDER_GENETIC, "genetic"},
    {BDX_REORDER_EXACT, "exact"},
};

// Builds the constraint with automatic reordering by the method of
// argument 1 and reports the final size, the number of reorderings and
// the time they took (counters "nodes", "reorderings", "reorder_ms").
void BM_QueensReordering(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  auto [method, name] = kReorderMethods[state.range(1)];
  state.SetLabel(name);
  double solutions = 0, nodes = 0, reorderings = 0, reorderMs = 0;
  for (auto _ : state) {
    BdxManager* dd = Bdx_Init(0, 0, 256, 262144, 0, 0, 1, 2, 3, nullptr, nullptr, nullptr, nullptr, nullptr);
    Bdx_AutodynEnable(dd, method);
    Bdx_SetNextReordering(dd, 1000);
    DiagramNode* q = queens(dd, n);
    // One last reordering so that every method is measured on the final
    // diagram too.
    Bdx_ReduceHeap(dd, method, 0);
    nodes = Bdx_DagSize(q);
    reorderings = Bdx_ReadReorderings(dd);
    reorderMs = static_cast<double>(Bdx_ReadReorderingTime(dd));
    std::map<DiagramNode*, double> memo;
    solutions = count(dd, q, n * n, memo);
    Bdx_RecursiveDeref(dd, q);
    Bdx_Quit(dd);
  }
  state.counters["solutions"] = solutions;
  state.counters["nodes"] = nodes;
  state.counters["reorderings"] = reorderings;
  state.counters["reorder_ms"] = reorderMs;
}

// Every method on 4 queens (16 variables). On 8 queens (64 variables) all
// but the exact method, which refuses more than 33 variables in use, and
// annealing and the genetic method, which take minutes there.
void reorderArguments(benchmark::internal::Benchmark* b) {
  for (int n : {4, 8}) {
    for (int i = 0; i < static_cast<int>(std::size(kReorderMethods)); i++) {
      int method = kReorderMethods[i].first;
      bool slow = method == BDX_REORDER_EXACT || method == BDX_REORDER_ANNEALING || method == BDX_REORDER_GENETIC;
      if (n > 4 && slow) continue;
      b->Args({n, i});
    }
  }
}

}  // namespace

BENCHMARK(BM_QueensReordering)->Apply(reorderArguments)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Queens)->ArgsProduct({{8, 9, 10, 11}, {0}})->ArgsProduct({{10}, {1024}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
