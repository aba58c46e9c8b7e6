// An explicit-state reading of small AIGER circuits, independent of every
// translation: the steps (a latch state and an input vector) that satisfy
// the invariant constraints, reached from the reset states, and the
// answers of the bad-state and justice properties on them.
#ifndef TELD_TESTS_EXTENSION_CORE_AIG_EXPLICIT_AIGER_H
#define TELD_TESTS_EXTENSION_CORE_AIG_EXPLICIT_AIGER_H

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "aig/aiger.h"

namespace explicit_aiger {

class Circuit {
 public:
  // The circuit must have at most 20 latches and inputs together.
  explicit Circuit(aiger* a) : a_(a) {
    for (const aiger_symbol& s : a->inputs) pos_[s.lit / 2] = {0, unsigned(&s - a->inputs.data())};
    for (const aiger_symbol& s : a->latches) pos_[s.lit / 2] = {1, unsigned(&s - a->latches.data())};
    for (const aiger_and& g : a->ands) gate_[g.lhs / 2] = &g;
    explore();
  }

  // Whether some reachable step makes the bad literal true.
  bool bad_reachable(unsigned bad) const {
    for (const Step& s : steps_) {
      if (value(s, bad)) return true;
    }
    return false;
  }

  // Whether a path from a reset state visits steps with each literal of
  // `lits` (and each fairness literal of the circuit) infinitely often.
  bool fair_path(const std::vector<unsigned>& justice) const {
    std::vector<unsigned> lits = justice;
    for (const aiger_symbol& f : a_->fairness) lits.push_back(f.lit);
    // Strongly connected components of the step graph (Tarjan, iterative).
    const std::size_t n = steps_.size();
    std::vector<int> index(n, -1), low(n, 0), comp(n, -1);
    std::vector<char> on(n, 0);
    std::vector<std::size_t> stack;
    int counter = 0, comps = 0;
    for (std::size_t root = 0; root < n; ++root) {
      if (index[root] >= 0) continue;
      std::vector<std::pair<std::size_t, std::size_t>> call{{root, 0}};
      index[root] = low[root] = counter++;
      stack.push_back(root);
      on[root] = 1;
      while (!call.empty()) {
        auto& [v, k] = call.back();
        if (k < succ_[v].size()) {
          const std::size_t w = succ_[v][k++];
          if (index[w] < 0) {
            index[w] = low[w] = counter++;
            stack.push_back(w);
            on[w] = 1;
            call.emplace_back(w, 0);
          } else if (on[w]) {
            low[v] = std::min(low[v], index[w]);
          }
          continue;
        }
        if (low[v] == index[v]) {
          for (;;) {
            const std::size_t w = stack.back();
            stack.pop_back();
            on[w] = 0;
            comp[w] = comps;
            if (w == v) break;
          }
          ++comps;
        }
        const std::size_t done = v;
        call.pop_back();
        if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[done]);
      }
    }
    // A component with an inner edge that meets every literal.
    std::vector<char> cyclic(comps, 0);
    std::vector<std::vector<char>> meets(comps, std::vector<char>(lits.size(), 0));
    for (std::size_t v = 0; v < n; ++v) {
      for (std::size_t w : succ_[v]) {
        if (comp[w] == comp[v]) cyclic[comp[v]] = 1;
      }
      for (std::size_t j = 0; j < lits.size(); ++j) {
        if (value(steps_[v], lits[j])) meets[comp[v]][j] = 1;
      }
    }
    for (int c = 0; c < comps; ++c) {
      bool all = cyclic[c] != 0;
      for (std::size_t j = 0; all && j < lits.size(); ++j) all = meets[c][j] != 0;
      if (all) return true;
    }
    return false;
  }

  // The number of latch states of the reachable steps.
  std::size_t reachable_states() const {
    std::map<uint64_t, bool> seen;
    for (const Step& s : steps_) seen[s.latches] = true;
    return seen.size();
  }

 private:
  struct Step {
    uint64_t latches;
    uint64_t inputs;
  };

  bool value(const Step& s, unsigned lit) const {
    std::map<unsigned, bool> memo;
    return eval(s, lit, memo);
  }
  bool eval(const Step& s, unsigned lit, std::map<unsigned, bool>& memo) const {
    const unsigned var = lit / 2;
    bool v = false;
    if (var == 0) {
      v = false;
    } else if (auto m = memo.find(var); m != memo.end()) {
      v = m->second;
    } else if (auto p = pos_.find(var); p != pos_.end()) {
      v = ((p->second.first == 0 ? s.inputs : s.latches) >> p->second.second) & 1;
      memo[var] = v;
    } else {
      const aiger_and* g = gate_.at(var);
      v = eval(s, g->rhs0, memo) && eval(s, g->rhs1, memo);
      memo[var] = v;
    }
    return v != ((lit & 1) != 0);
  }
  bool allowed(const Step& s) const {
    for (const aiger_symbol& c : a_->constraints) {
      if (!value(s, c.lit)) return false;
    }
    return true;
  }

  void explore() {
    const std::size_t L = a_->latches.size(), I = a_->inputs.size();
    // Reset states: a latch whose reset is itself takes either value.
    std::vector<uint64_t> starts{0};
    for (std::size_t j = 0; j < L; ++j) {
      const unsigned r = a_->latches[j].reset;
      std::vector<uint64_t> more;
      for (uint64_t s : starts) {
        if (r == 1 || r == a_->latches[j].lit) more.push_back(s | (uint64_t(1) << j));
        if (r != 1) more.push_back(s);
      }
      starts.swap(more);
    }
    std::map<uint64_t, std::size_t> index;  // latches << I | inputs
    std::vector<std::size_t> work;
    auto visit = [&](uint64_t latches) {
      for (uint64_t in = 0; in < (uint64_t(1) << I); ++in) {
        const Step s{latches, in};
        if (!allowed(s)) continue;
        const uint64_t key = (latches << I) | in;
        if (index.count(key) != 0) continue;
        index[key] = steps_.size();
        steps_.push_back(s);
        succ_.emplace_back();
        work.push_back(steps_.size() - 1);
      }
    };
    for (uint64_t s : starts) visit(s);
    while (!work.empty()) {
      const std::size_t k = work.back();
      work.pop_back();
      const Step s = steps_[k];
      uint64_t next = 0;
      for (std::size_t j = 0; j < L; ++j) {
        if (value(s, a_->latches[j].next)) next |= uint64_t(1) << j;
      }
      visit(next);
      for (uint64_t in = 0; in < (uint64_t(1) << I); ++in) {
        auto it = index.find((next << I) | in);
        if (it != index.end()) succ_[k].push_back(it->second);
      }
    }
  }

  aiger* a_;
  std::map<unsigned, std::pair<int, unsigned>> pos_;
  std::map<unsigned, const aiger_and*> gate_;
  std::vector<Step> steps_;
  std::vector<std::vector<std::size_t>> succ_;
};

}  // namespace explicit_aiger

#endif
