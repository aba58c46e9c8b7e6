// Helpers shared by the AIG tests: evaluation of a literal by simulation and
// a small random graph builder.

#ifndef TELD_TESTS_AIG_TEST_UTIL_H
#define TELD_TESTS_AIG_TEST_UTIL_H

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "smt/terms/utils/aig.h"

namespace aigtest {

using zolt::AigManager;
typedef AigManager::Aig Aig;

inline int32_t var_index(Aig l) { return static_cast<int32_t>(static_cast<int64_t>(AigManager::get_node(l)->left)); }

// Value of l when variable i has the value of bit (i - 1) of `bits`; the
// constant node is true. Nodes whose value is given in `fixed` (keyed by
// positive literal) take that value instead of being evaluated.
inline bool eval(Aig l, uint32_t bits, const std::map<Aig, bool>& fixed = {}) {
  std::map<Aig, bool> memo(fixed);
  std::vector<Aig> stack{AigManager::positive(l)};
  while (!stack.empty()) {
    Aig n = stack.back();
    if (memo.count(n)) {
      stack.pop_back();
      continue;
    }
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right == 0) {
      memo[n] = node->left == 0 ? true : ((bits >> (var_index(n) - 1)) & 1) != 0;
      stack.pop_back();
      continue;
    }
    Aig c0 = AigManager::positive(node->left), c1 = AigManager::positive(node->right);
    if (memo.count(c0) && memo.count(c1)) {
      bool v0 = memo[c0] != AigManager::is_negated(node->left);
      bool v1 = memo[c1] != AigManager::is_negated(node->right);
      memo[n] = v0 && v1;
      stack.pop_back();
    } else {
      stack.push_back(c0);
      stack.push_back(c1);
    }
  }
  return memo[AigManager::positive(l)] != AigManager::is_negated(l);
}

// Truth table of l over variables 1..nvars (bit m = value under assignment m).
inline uint32_t truth(Aig l, int nvars) {
  uint32_t t = 0;
  for (uint32_t m = 0; m < (1u << nvars); ++m) {
    if (eval(l, m)) {
      t |= 1u << m;
    }
  }
  return t;
}

// Builds `count` random conjunctions over variables 1..nvars and returns all
// literals made, the variables first.
inline std::vector<Aig> random_graph(AigManager& mgr, std::mt19937& rng, int nvars, int count) {
  std::vector<Aig> lits;
  for (int i = 1; i <= nvars; ++i) {
    lits.push_back(mgr.aig_var(i));
  }
  for (int k = 0; k < count; ++k) {
    // A literal, then its sign: two draws in a fixed order.
    Aig a = lits[rng() % lits.size()];
    a = a ^ (rng() & 1);
    Aig b = lits[rng() % lits.size()];
    b = b ^ (rng() & 1);
    Aig r = mgr.aig_and(a, b);
    if (AigManager::positive(r) != mgr.aig_true()) {
      lits.push_back(AigManager::positive(r));
    }
  }
  return lits;
}

}  // namespace aigtest

#endif
