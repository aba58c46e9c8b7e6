// Helpers of the AIG tests: evaluation of a literal under an assignment of
// variable indices, an engine's statistics, truth tables, berkeley-abc run
// as an oracle, and random circuits around a counter.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "aig/graph/aig.h"
#include "aig/graph/aiger.h"
#include "aig/model/prover.h"
#include "teld_test_seeds.h"

namespace aig_test {

using brenlox::AigManager;
using Aig = AigManager::Aig;

// The seeds of the random cases (TELD_AIG_SEEDS="first:count" widens them).
inline std::vector<uint64_t> seeds() { return teld_test_seeds<uint64_t>("TELD_AIG_SEEDS", {189}); }

// The value of an engine's statistic, "<none>" when the engine has no such
// statistic (so that no expected value matches a missing one).
inline std::string prover_stat(brenlox::Prover& p, const std::string& name) {
  for (const auto& [n, v] : p.get_stats()) {
    if (n == name) return v;
  }
  return "<none>";
}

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

// The message of the exception of type E that `f` throws; empty for none.
template <class E, class F>
std::string thrown_message(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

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

namespace aig_test {

// A random circuit: up to 3 inputs, a counter of 3 to 5 latches that
// counts when an input (or always) says so, up to 3 more latches over
// random gates, and one bad state: the counter at a random value together
// with a random gate, or a random gate alone. With `constraint`, a third of
// the circuits hold an invariant constraint on a random gate.
inline aiger* random_counter_circuit(std::mt19937_64& rng, bool constraint = false) {
  aiger* a = aiger_init();
  const unsigned ni = 1 + unsigned(rng() % 3), nc = 3 + unsigned(rng() % 3), nx = unsigned(rng() % 4);
  unsigned next = ni + nc + nx + 1;
  std::vector<unsigned> pool{1};
  for (unsigned i = 1; i <= ni + nc + nx; ++i) pool.push_back(2 * i);
  for (unsigned i = 1; i <= ni; ++i) aiger_add_input(a, 2 * i, nullptr);
  auto land = [&](unsigned x, unsigned y) {
    const unsigned lhs = 2 * next++;
    aiger_add_and(a, lhs, x, y);
    return lhs;
  };
  auto lxor = [&](unsigned x, unsigned y) {
    // The right gate first, in a statement of its own (the order GCC took): as
    // arguments of one call the two gates would be numbered in the compiler's order.
    const unsigned right = land(x ^ 1, y);
    return land(land(x, y ^ 1) ^ 1, right ^ 1) ^ 1;
  };
  auto any = [&]() {
    const std::size_t i = rng() % pool.size();
    const unsigned neg = unsigned(rng() & 1);
    return pool[i] ^ neg;
  };
  for (unsigned k = 3 + unsigned(rng() % 12); k > 0; --k) {
    const unsigned x = any();
    const unsigned y = any();
    pool.push_back(land(x, y));
  }
  unsigned carry = rng() % 3 == 0 ? 1u : 2 * (1 + unsigned(rng() % ni));
  for (unsigned c = 0; c < nc; ++c) {
    const unsigned bit = 2 * (ni + 1 + c);
    const unsigned reset = unsigned(rng() % 4 == 0);
    aiger_add_latch(a, bit, lxor(bit, carry), reset, nullptr);
    carry = land(bit, carry);
  }
  for (unsigned x = 0; x < nx; ++x) {
    const unsigned reset = unsigned(rng() % 2);
    aiger_add_latch(a, 2 * (ni + nc + 1 + x), any(), reset, nullptr);
  }
  unsigned bad = any();
  if (rng() % 4 != 0) {
    const uint64_t value = rng();
    for (unsigned c = 0; c < nc; ++c) bad = land(bad, 2 * (ni + 1 + c) ^ unsigned((value >> c) & 1));
  }
  aiger_add_bad(a, bad, nullptr);
  if (constraint && rng() % 3 == 0) aiger_add_constraint(a, any(), nullptr);
  return a;
}

}  // namespace aig_test
