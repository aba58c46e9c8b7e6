// Throughput of AIG construction (rewriting and structural hashing, as
// bit-blasting uses it) and of the cut choice of the cut-based clausifier,
// on array multipliers.
#include <benchmark/benchmark.h>

#include <vector>

#include "smt/terms/utils/aig.h"

namespace {

using zolt::AigManager;
typedef AigManager::Aig Aig;
typedef AigManager::Cut Cut;

Aig aig_xor(AigManager& m, Aig a, Aig b) { return AigManager::aig_not(m.aig_iff(a, b)); }

// Low `width` bits of the product of two `width`-bit words.
std::vector<Aig> multiplier(AigManager& m, int width) {
  std::vector<Aig> a, b, acc(width, m.aig_false());
  for (int i = 0; i < width; ++i) {
    a.push_back(m.aig_var(1 + i));
    b.push_back(m.aig_var(1 + width + i));
  }
  for (int i = 0; i < width; ++i) {
    Aig carry = m.aig_false();
    for (int j = 0; i + j < width; ++j) {
      Aig p = m.aig_and(a[j], b[i]);
      Aig s = aig_xor(m, acc[i + j], p);
      Aig sum = aig_xor(m, s, carry);
      // Carry out is (acc & p) | (s & carry), with the OR written as negated ANDs. It reads the
      // old acc[i + j], so the store of sum has to come after it.
      carry = AigManager::aig_not(
          m.aig_and(AigManager::aig_not(m.aig_and(acc[i + j], p)), AigManager::aig_not(m.aig_and(s, carry))));
      acc[i + j] = sum;
    }
  }
  return acc;
}

void BM_AigMultiplier(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // A fresh manager each round makes the nodes be built anew instead of found from the round
    // before.
    AigManager m;
    benchmark::DoNotOptimize(multiplier(m, width));
  }
}
BENCHMARK(BM_AigMultiplier)->Arg(16)->Arg(64);

// Cut enumeration (merge, table, support, filter), then the cut choice and
// the mapping of the top output bit.
void BM_AigCutChoice(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  AigManager m;
  Aig root = multiplier(m, width).back();
  const AigManager::SopTable& table = m.get_sop_data();

  // Iterative post-order walk: a node stays on the stack until both children are in seen, so order
  // lists children before parents. A node pushed twice is dropped on its second visit.
  std::vector<Aig> order, stack{AigManager::positive(root)};
  AigManager::ParentMap seen;
  while (!stack.empty()) {
    Aig n = stack.back();
    if (seen.find(n) != seen.end()) {
      stack.pop_back();
      continue;
    }
    const AigManager::Aig_* node = AigManager::get_node(n);
    Aig l = AigManager::positive(node->left), r = AigManager::positive(node->right);
    // A zero right edge marks a node without fan-ins, whose left field is not followed.
    if (node->right != 0 && (seen.find(l) == seen.end() || seen.find(r) == seen.end())) {
      stack.push_back(l);
      stack.push_back(r);
      continue;
    }
    seen[n] = 1;
    order.push_back(n);
    stack.pop_back();
  }

  for (auto _ : state) {
    AigManager::CutMap cuts;
    for (Aig n : order) {
      const AigManager::Aig_* node = AigManager::get_node(n);
      // Each list starts with the cut whose one leaf is n itself, so even an input offers its
      // parents something to merge.
      AigManager::CutList list{Cut{0xAAAA, 1, 1u << (n % 32), {n, 0, 0, 0}}};
      if (node->right != 0) {
        const AigManager::CutList& l0 = cuts[AigManager::positive(node->left)];
        const AigManager::CutList& l1 = cuts[AigManager::positive(node->right)];
        for (const Cut& c0 : l0) {
          for (const Cut& c1 : l1) {
            Cut mc{};
            // At most 8 cuts are kept per node, the node's own included, which bounds the merging
            // to 64 pairs per parent.
            if (list.size() >= 8 || !AigManager::merge_cuts(c0, c1, mc)) {
              continue;
            }
            // Cut lists are keyed by the positive node, so the edge negations enter here. The
            // table needs the merged leaves, and filtering comes last so that it compares cuts
            // with their support already reduced.
            mc.truth_table = AigManager::cut_compute_truth_table(mc, c0, AigManager::is_negated(node->left), c1,
                                                                 AigManager::is_negated(node->right));
            AigManager::cut_minimize_support(mc, true);
            if (!AigManager::filter_cut(mc, list)) {
              list.push_back(mc);
            }
          }
        }
      }
      cuts[n] = list;
    }
    AigManager::ParentMap parents;
    std::vector<Aig> work, mapping;
    m.find_parents(work, root, parents);
    m.compute_best_cuts(work, root, cuts, parents, table);
    m.get_nodes_in_mapping(work, root, cuts, parents, mapping);
    benchmark::DoNotOptimize(mapping.data());
  }
}
BENCHMARK(BM_AigCutChoice)->Arg(16)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
