// Helpers of the AIG tests: evaluation of a literal under an assignment of
// variable indices, truth tables, and berkeley-abc run as an oracle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "aig/aig.h"
#include "teld_test_seeds.h"

namespace aig_test {

using brenlox::AigManager;
using Aig = AigManager::Aig;

// The seeds of the random cases (TELD_AIG_SEEDS="first:count" widens them).
inline std::vector<uint64_t> seeds() { return teld_test_seeds<uint64_t>("TELD_AIG_SEEDS", {189}); }

// Value of `lit` when variable i has bit i of `bits` (index 0 is true, the
// constant); walks with an explicit stack.
inline bool eval(Aig lit, uint64_t bits, const std::unordered_map<int, bool>* extra = nullptr) {
  std::unordered_map<Aig, bool> val;
  std::vector<Aig> stack{AigManager::positive(lit)};
  while (!stack.empty()) {
    Aig n = stack.back();
    if (val.count(n)) {
      stack.pop_back();
      continue;
    }
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right == 0) {
      int idx = int(int64_t(node->left));
      bool v = idx == 0 ? true : ((idx < 64 && ((bits >> idx) & 1)) != 0);
      if (extra != nullptr && extra->count(idx)) v = extra->at(idx);
      val[n] = v;
      stack.pop_back();
      continue;
    }
    Aig l = AigManager::positive(node->left), r = AigManager::positive(node->right);
    if (!val.count(l)) {
      stack.push_back(l);
      continue;
    }
    if (!val.count(r)) {
      stack.push_back(r);
      continue;
    }
    val[n] = (val[l] ^ AigManager::is_negated(node->left)) && (val[r] ^ AigManager::is_negated(node->right));
    stack.pop_back();
  }
  return val[AigManager::positive(lit)] ^ AigManager::is_negated(lit);
}

}  // namespace aig_test

namespace aig_test {

// Truth tables over variables 1 … 12: bit m is the value when variable i
// has bit i - 1 of m. `memo` holds the tables of the nodes met so far.
typedef std::vector<uint64_t> Truth;
constexpr int kTruthVars = 12;
constexpr std::size_t kTruthWords = (std::size_t(1) << kTruthVars) / 64;

inline Truth truth(Aig lit, std::unordered_map<Aig, Truth>& memo) {
  std::vector<Aig> stack{AigManager::positive(lit)};
  while (!stack.empty()) {
    const Aig n = stack.back();
    if (memo.count(n)) {
      stack.pop_back();
      continue;
    }
    const AigManager::Aig_* node = AigManager::get_node(n);
    Truth t(kTruthWords, 0);
    if (node->right == 0) {
      const int idx = int(int64_t(node->left));
      for (std::size_t m = 0; m < kTruthWords * 64; ++m) {
        const bool v = idx == 0 || (idx <= kTruthVars && ((m >> (idx - 1)) & 1));
        if (v) t[m / 64] |= uint64_t(1) << (m % 64);
      }
    } else {
      const Aig l = AigManager::positive(node->left), r = AigManager::positive(node->right);
      if (!memo.count(l) || !memo.count(r)) {
        if (!memo.count(l)) stack.push_back(l);
        if (!memo.count(r)) stack.push_back(r);
        continue;
      }
      const Truth& a = memo[l];
      const Truth& b = memo[r];
      const uint64_t na = AigManager::is_negated(node->left) ? ~uint64_t(0) : 0;
      const uint64_t nb = AigManager::is_negated(node->right) ? ~uint64_t(0) : 0;
      for (std::size_t w = 0; w < kTruthWords; ++w) t[w] = (a[w] ^ na) & (b[w] ^ nb);
    }
    memo[n] = std::move(t);
    stack.pop_back();
  }
  Truth t = memo[AigManager::positive(lit)];
  if (AigManager::is_negated(lit)) {
    for (uint64_t& w : t) w = ~w;
  }
  return t;
}

inline bool truth_bit(const Truth& t, uint64_t m) { return (t[m / 64] >> (m % 64)) & 1; }

}  // namespace aig_test

namespace aig_test {

// berkeley-abc (scripts/deps.sh), run as a program: the oracle of the AIG
// tests.
inline const char* const kAbc = "/usr/bin/berkeley-abc";

// ABC's output (both streams) for a command line of its own commands.
inline std::string run_abc(const std::string& commands) {
  std::string out;
  if (FILE* p = popen((std::string(kAbc) + " -c '" + commands + "' 2>&1").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

}  // namespace aig_test
