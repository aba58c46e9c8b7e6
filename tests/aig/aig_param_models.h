// Generated models with parameters (frozen latches) for the parameter
// synthesis tests: every valuation can be fixed to decide it alone.
#pragma once

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "aig/graph/aiger.h"

namespace aig_test {

// A model with parameters: `np` frozen latches (variables 1..np), whose
// initial value is `values[i]` (-1: free), `nl` ordinary latches and `ni`
// inputs after them, random gates, a random bad state. With `monotone`
// every input reaches the logic only while its parameter is false, so
// that a true parameter only removes behaviour. With `live` the bad
// literal is a justice property instead.
struct ParamCircuit {
  unsigned np, nl, ni;
  bool monotone;
  bool live = false;
  std::vector<unsigned> latch_next, latch_reset;
  std::vector<std::pair<unsigned, unsigned>> gates;
  unsigned bad;

  ParamCircuit(std::mt19937_64& rng, bool mono) : monotone(mono) {
    np = 1 + unsigned(rng() % 4);
    nl = 1 + unsigned(rng() % 3);
    ni = 1 + unsigned(rng() % 2);
    unsigned next = np + nl + ni + 1;
    std::vector<unsigned> pool{1};
    for (unsigned i = 1; i <= np + nl; ++i) pool.push_back(2 * i);
    std::vector<unsigned> ins;
    for (unsigned k = 0; k < ni; ++k) {
      const unsigned in = 2 * (np + nl + 1 + k);
      if (monotone) {
        // input & !p
        gates.emplace_back(in, (2 * (1 + k % np)) ^ 1);
        pool.push_back(2 * next++);
      } else {
        pool.push_back(in);
      }
    }
    if (monotone) {
      // Positive uses of the ordinary latches and the gated inputs only
      // (parameters enter through the inputs' gates alone): everything is
      // monotone in the gated inputs, which a true parameter holds at 0.
      std::vector<unsigned> mp;
      for (unsigned l = 0; l < nl; ++l) mp.push_back(2 * (np + 1 + l));
      for (std::size_t k = pool.size() - ni; k < pool.size(); ++k) mp.push_back(pool[k]);
      for (unsigned k = 0; k < 6; ++k) {
        const unsigned x = mp[rng() % mp.size()], y = mp[rng() % mp.size()];
        gates.emplace_back(x, y);
        mp.push_back(2 * next++);
      }
      for (unsigned l = 0; l < nl; ++l) {
        // A latch sets once its gate holds, and stays set.
        const unsigned g = mp[rng() % mp.size()];
        const unsigned lit = 2 * (np + 1 + l);
        gates.emplace_back(g ^ 1, lit ^ 1);
        latch_next.push_back((2 * next++) ^ 1);
        latch_reset.push_back(0);
      }
      bad = mp[rng() % mp.size()];
      return;
    }
    for (unsigned k = 0; k < 8; ++k) {
      const unsigned x = pool[rng() % pool.size()] ^ unsigned(rng() & 1);
      const unsigned y = pool[rng() % pool.size()] ^ unsigned(rng() & 1);
      gates.emplace_back(x, y);
      pool.push_back(2 * next++);
    }
    for (unsigned l = 0; l < nl; ++l) {
      latch_next.push_back(pool[rng() % pool.size()] ^ unsigned(rng() & 1));
      latch_reset.push_back(unsigned(rng() % 2));
    }
    bad = pool[np + 1 + rng() % (pool.size() - np - 1)] ^ unsigned(rng() & 1);
  }

  aiger* build(const std::vector<int>& values) const {
    aiger* a = aiger_init();
    for (unsigned k = 0; k < ni; ++k) aiger_add_input(a, 2 * (np + nl + 1 + k), nullptr);
    for (unsigned i = 0; i < np; ++i) {
      const unsigned lit = 2 * (i + 1);
      const int v = i < values.size() ? values[i] : -1;
      aiger_add_latch(a, lit, lit, v < 0 ? lit : unsigned(v), nullptr);
    }
    for (unsigned l = 0; l < nl; ++l) aiger_add_latch(a, 2 * (np + 1 + l), latch_next[l], latch_reset[l], nullptr);
    unsigned lhs = 2 * (np + nl + ni + 1);
    for (const auto& [x, y] : gates) {
      aiger_add_and(a, lhs, x, y);
      lhs += 2;
    }
    if (live) {
      unsigned j = bad;
      aiger_add_justice(a, 1, &j, nullptr);
    } else {
      aiger_add_bad(a, bad, nullptr);
    }
    return a;
  }

  std::string params() const {
    std::string s;
    for (unsigned i = 1; i <= np; ++i) s += (i > 1 ? " " : "") + std::to_string(i);
    return s;
  }
};

}  // namespace aig_test
