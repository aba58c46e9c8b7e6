// An explicit-state reading of small AIGER circuits, independent of every
// translation: the steps (a latch state and an input vector) that satisfy
// the invariant constraints, reached from the reset states, and the
// answers of the bad-state and justice properties on them; single runs of
// a circuit, and ABC's counterexamples replayed on them.
#ifndef TELD_TESTS_EXTENSION_CORE_AIG_EXPLICIT_AIGER_H
#define TELD_TESTS_EXTENSION_CORE_AIG_EXPLICIT_AIGER_H

#include <cstdint>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include "aig/graph/aiger.h"

namespace explicit_aiger {

// The gates in an order that puts each after the gates it reads.
inline std::vector<const aiger_and*> gate_order(const aiger* a) {
  std::map<unsigned, const aiger_and*> gate;
  for (const aiger_and& g : a->ands) gate[g.lhs / 2] = &g;
  std::vector<const aiger_and*> order;
  std::map<unsigned, int> state;
  for (const aiger_and& root : a->ands) {
    std::vector<const aiger_and*> stack{&root};
    while (!stack.empty()) {
      const aiger_and* g = stack.back();
      int& st = state[g->lhs / 2];
      if (st == 2) {
        stack.pop_back();
        continue;
      }
      st = 1;
      bool ready = true;
      for (unsigned in : {g->rhs0, g->rhs1}) {
        auto it = gate.find(in / 2);
        if (it != gate.end() && state[in / 2] != 2) {
          stack.push_back(it->second);
          ready = false;
        }
      }
      if (ready) {
        state[g->lhs / 2] = 2;
        order.push_back(g);
        stack.pop_back();
      }
    }
  }
  return order;
}

// One run of the circuit, step by step: the latches start at their reset
// values (one that resets to itself takes the value it is given), each
// step's inputs are set, and the gates are evaluated; `advance` moves the
// latches to their next values.
class Run {
 public:
  explicit Run(const aiger* a) : a_(a), order_(gate_order(a)), v_(std::size_t(a->maxvar) + 1, 0) {}

  void reset(const std::function<bool(std::size_t)>& free_latch) {
    for (std::size_t j = 0; j < a_->latches.size(); ++j) {
      const aiger_symbol& l = a_->latches[j];
      v_[l.lit / 2] = char(l.reset == l.lit ? free_latch(j) : l.reset == 1);
    }
  }
  void step(const std::function<bool(std::size_t)>& input) {
    for (std::size_t i = 0; i < a_->inputs.size(); ++i) v_[a_->inputs[i].lit / 2] = char(input(i));
    for (const aiger_and* g : order_) v_[g->lhs / 2] = char(lit(g->rhs0) && lit(g->rhs1));
  }
  void advance() {
    std::vector<char> next;
    for (const aiger_symbol& l : a_->latches) next.push_back(char(lit(l.next)));
    for (std::size_t j = 0; j < next.size(); ++j) v_[a_->latches[j].lit / 2] = next[j];
  }
  bool lit(unsigned l) const { return (v_[l / 2] != 0) != ((l & 1) != 0); }
  bool latch(std::size_t j) const { return lit(a_->latches[j].lit); }
  bool constraints_hold() const {
    for (const aiger_symbol& c : a_->constraints) {
      if (!lit(c.lit)) return false;
    }
    return true;
  }

 private:
  const aiger* a_;
  std::vector<const aiger_and*> order_;
  std::vector<char> v_;
};

class Circuit {
 public:
  // The circuit must have at most 20 latches and inputs together.
  explicit Circuit(aiger* a) : a_(a) {
    for (const aiger_symbol& s : a->inputs) pos_[s.lit / 2] = {0, unsigned(&s - a->inputs.data())};
    for (const aiger_symbol& s : a->latches) pos_[s.lit / 2] = {1, unsigned(&s - a->latches.data())};
    order_ = gate_order(a);
    explore();
  }

  // Whether some reachable step makes the bad literal true.
  bool bad_reachable(unsigned bad) const {
    for (std::size_t k = 0; k < steps_.size(); ++k) {
      if (value(k, bad)) return true;
    }
    return false;
  }

  // Whether a path from a reset state visits steps with each literal of
  // `lits` (and each fairness literal of the circuit) infinitely often.
  bool fair_path(const std::vector<unsigned>& justice) const {
    std::vector<unsigned> lits = justice;
    for (const aiger_symbol& f : a_->fairness) lits.push_back(f.lit);
    // Strongly connected components (Tarjan, iterative) of the graph of
    // steps and groups: step -> the group of its next state -> its steps.
    const std::size_t S = steps_.size(), n = S + group_steps_.size();
    auto succ = [&](std::size_t v) -> const std::vector<std::size_t>& {
      if (v >= S) return group_steps_[v - S];
      one_.assign(1, S + next_group_[v]);
      return one_;
    };
    std::vector<int> index(n, -1), low(n, 0), comp(n, -1);
    std::vector<char> on(n, 0);
    std::vector<std::size_t> stack;
    std::vector<int> size;
    int counter = 0, comps = 0;
    for (std::size_t root = 0; root < n; ++root) {
      if (index[root] >= 0) continue;
      std::vector<std::pair<std::size_t, std::size_t>> call{{root, 0}};
      index[root] = low[root] = counter++;
      stack.push_back(root);
      on[root] = 1;
      while (!call.empty()) {
        auto [v, k] = call.back();
        const std::vector<std::size_t>& out = succ(v);
        if (k < out.size()) {
          const std::size_t w = out[k];
          ++call.back().second;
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
          size.push_back(0);
          for (;;) {
            const std::size_t w = stack.back();
            stack.pop_back();
            on[w] = 0;
            comp[w] = comps;
            ++size.back();
            if (w == v) break;
          }
          ++comps;
        }
        call.pop_back();
        if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[v]);
      }
    }
    // A component with a cycle (two nodes at least) that meets every
    // literal.
    std::vector<std::vector<char>> meets(comps, std::vector<char>(lits.size(), 0));
    for (std::size_t v = 0; v < S; ++v) {
      for (std::size_t j = 0; j < lits.size(); ++j) {
        if (value(v, lits[j])) meets[comp[v]][j] = 1;
      }
    }
    for (int c = 0; c < comps; ++c) {
      bool all = size[c] >= 2;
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

  // Every variable's value at the step, gates in an order that puts each
  // after its inputs.
  std::vector<char> values(const Step& s) const {
    std::vector<char> v(std::size_t(a_->maxvar) + 1, 0);
    for (const aiger_symbol& in : a_->inputs) v[in.lit / 2] = char((s.inputs >> (&in - a_->inputs.data())) & 1);
    for (const aiger_symbol& l : a_->latches) v[l.lit / 2] = char((s.latches >> (&l - a_->latches.data())) & 1);
    for (const aiger_and* g : order_) v[g->lhs / 2] = char(lit(v, g->rhs0) && lit(v, g->rhs1));
    return v;
  }
  static bool lit(const std::vector<char>& v, unsigned l) { return (v[l / 2] != 0) != ((l & 1) != 0); }
  bool value(std::size_t step, unsigned l) const { return lit(vals_[step], l); }
  bool allowed(const std::vector<char>& v) const {
    for (const aiger_symbol& c : a_->constraints) {
      if (!lit(v, c.lit)) return false;
    }
    return true;
  }

  // The steps grouped by latch state: every step of a group is a successor
  // of each step whose next state the group is.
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
    std::unordered_map<uint64_t, std::size_t> group_of;
    std::vector<std::size_t> work;
    auto visit = [&](uint64_t latches) -> std::size_t {
      auto it = group_of.find(latches);
      if (it != group_of.end()) return it->second;
      const std::size_t g = group_steps_.size();
      group_of[latches] = g;
      group_steps_.emplace_back();
      for (uint64_t in = 0; in < (uint64_t(1) << I); ++in) {
        const Step s{latches, in};
        std::vector<char> v = values(s);
        if (!allowed(v)) continue;
        group_steps_[g].push_back(steps_.size());
        steps_.push_back(s);
        vals_.push_back(std::move(v));
        next_group_.push_back(0);
        work.push_back(steps_.size() - 1);
      }
      return g;
    };
    for (uint64_t s : starts) visit(s);
    while (!work.empty()) {
      const std::size_t k = work.back();
      work.pop_back();
      uint64_t next = 0;
      for (std::size_t j = 0; j < L; ++j) {
        if (lit(vals_[k], a_->latches[j].next)) next |= uint64_t(1) << j;
      }
      next_group_[k] = visit(next);
    }
  }

  aiger* a_;
  std::map<unsigned, std::pair<int, unsigned>> pos_;
  std::vector<const aiger_and*> order_;
  mutable std::vector<std::size_t> one_;
  std::vector<Step> steps_;
  std::vector<std::vector<char>> vals_;
  std::vector<std::size_t> next_group_;
  std::vector<std::vector<std::size_t>> group_steps_;
};

// Replays a counterexample of ABC (`write_cex -n`, names pi<i> and lo<j>)
// on the circuit ABC read: the latches start at the values it gives, which
// must be their resets, its inputs drive each frame, and the first output
// (the first bad state, as ABC writes some circuits) holds at the last
// frame. "" when it replays, otherwise what went wrong.
inline std::string replay_abc_cex(const aiger* a, const std::string& cex) {
  std::map<std::pair<int, unsigned>, bool> inputs;
  std::map<unsigned, bool> latches;
  int frames = 0;
  const std::regex entry("(pi|lo)([0-9]+)@([0-9]+)=([01])");
  for (auto it = std::sregex_iterator(cex.begin(), cex.end(), entry); it != std::sregex_iterator(); ++it) {
    const unsigned index = unsigned(std::stoul((*it)[2]));
    const int frame = std::stoi((*it)[3]);
    const bool v = (*it)[4] == "1";
    if ((*it)[1] == "pi") {
      inputs[{frame, index}] = v;
      frames = std::max(frames, frame + 1);
    } else {
      latches[index] = v;
    }
  }
  if (frames == 0 || (a->outputs.empty() && a->bad.empty())) return "no counterexample";
  const unsigned target = a->outputs.empty() ? a->bad[0].lit : a->outputs[0].lit;
  for (const auto& [j, v] : latches) {
    if (j >= a->latches.size()) return "latch " + std::to_string(j) + " is not in the circuit";
    const unsigned r = a->latches[j].reset;
    if (r != a->latches[j].lit && v != (r == 1)) return "latch " + std::to_string(j) + " starts off its reset";
  }
  Run run(a);
  run.reset([&](std::size_t j) { return latches.count(unsigned(j)) != 0 && latches.at(unsigned(j)); });
  for (int f = 0; f < frames; ++f) {
    if (f > 0) run.advance();
    run.step([&](std::size_t i) {
      const auto it = inputs.find({f, unsigned(i)});
      return it != inputs.end() && it->second;
    });
  }
  return run.lit(target) ? "" : "the output does not hold at the last frame";
}

}  // namespace explicit_aiger

#endif
