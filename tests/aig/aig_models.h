// Small random AIG models for the engine tests and the explicit-state
// checker that answers for them: shortest distances to a bad state, the
// reachable states, and the replay of counterexample traces and checks of
// invariants by enumeration. Also berkeley-abc's verdicts on the same
// models written as binary AIGER.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include "aig/graph/aiger.h"
#include "aig/model/model.h"
#include "aig_helpers.h"

namespace aig_test {

typedef std::vector<std::vector<unsigned long>> LitLists;

// The model of a circuit (the circuit stays the caller's).
inline std::unique_ptr<brenlox::Model> load_model(aiger* a) {
  auto m = std::make_unique<brenlox::Model>(nullptr);
  EXPECT_TRUE(m->init_from_aiger(a));
  return m;
}

// The sizes and features of a random circuit: latches and inputs drawn
// from [min, min + span), gates from [min, min + span), this many bad-state
// outputs, and an invariant constraint in one circuit of `constraint_in`.
struct CircuitShape {
  unsigned inputs_min = 0, inputs_span = 5, latches_min = 1, latches_span = 10;
  unsigned gates_min = 2, gates_span = 14;
  unsigned bads = 1, constraint_in = 3;
};

// A random circuit, by default of up to 10 latches and 4 inputs: random
// gates, latch next-state functions over them (now and then a counter
// bit), resets 0, 1 or free, bad-state outputs, and in a third of the
// circuits an invariant constraint. The bad states are made rarer by
// conjoining latch values, so that about half of the properties hold.
inline aiger* random_model_circuit(std::mt19937_64& rng, const CircuitShape& shape = {}) {
  aiger* a = aiger_init();
  const unsigned ni = shape.inputs_min + unsigned(rng() % shape.inputs_span);
  const unsigned nl = shape.latches_min + unsigned(rng() % shape.latches_span);
  unsigned next = ni + nl + 1;
  std::vector<unsigned> pool{1};
  for (unsigned i = 1; i <= ni + nl; ++i) pool.push_back(2 * i);
  for (unsigned i = 1; i <= ni; ++i) aiger_add_input(a, 2 * i, nullptr);
  auto land = [&](unsigned x, unsigned y) {
    const unsigned lhs = 2 * next++;
    aiger_add_and(a, lhs, x, y);
    return lhs;
  };
  auto any = [&]() { return pool[rng() % pool.size()] ^ unsigned(rng() & 1); };
  for (unsigned k = shape.gates_min + unsigned(rng() % shape.gates_span); k > 0; --k) {
    const unsigned x = any(), y = any();
    pool.push_back(land(x, y));
  }
  // Counter bits give deep counterexamples; the rest of the latches follow
  // random gates.
  const unsigned counted = unsigned(rng() % (nl + 1));
  unsigned carry = ni > 0 && rng() % 2 ? 2 * (1 + unsigned(rng() % ni)) : 1u;
  for (unsigned l = 0; l < nl; ++l) {
    const unsigned lit = 2 * (ni + 1 + l);
    const unsigned kind = unsigned(rng() % 4);
    const unsigned reset = kind == 3 ? lit : kind % 2;
    unsigned nxt;
    if (l < counted) {
      // The right gate first, in a statement of its own (the order GCC took): as
      // arguments of one call the two gates would be numbered in the compiler's order.
      const unsigned right = land(lit ^ 1, carry);
      nxt = land(land(lit, carry ^ 1) ^ 1, right ^ 1) ^ 1;
      carry = land(lit, carry);
    } else {
      nxt = any();
    }
    aiger_add_latch(a, lit, nxt, reset, nullptr);
  }
  auto add_bad = [&]() {
    unsigned bad = any();
    for (unsigned k = unsigned(rng() % 4); k > 0; --k)
      bad = land(bad, 2 * (ni + 1 + unsigned(rng() % nl)) ^ unsigned(rng() & 1));
    aiger_add_bad(a, bad, nullptr);
  };
  add_bad();
  if (rng() % shape.constraint_in == 0) aiger_add_constraint(a, any(), nullptr);
  for (unsigned b = 1; b < shape.bads; ++b) add_bad();
  return a;
}

// An n-bit counter from 0 that counts while its input holds (or always);
// bad is the value `bad_value`; with `wrap` below 2^n the counter goes back
// to 0 after `wrap` - 1.
inline aiger* counter_circuit(unsigned n, unsigned long bad_value, bool with_input, unsigned long wrap = 0) {
  aiger* a = aiger_init();
  unsigned next = n + 2;
  auto land = [&](unsigned x, unsigned y) {
    const unsigned lhs = 2 * next++;
    aiger_add_and(a, lhs, x, y);
    return lhs;
  };
  auto bit = [](unsigned i) { return 2 * (i + 2); };
  aiger_add_input(a, 2, nullptr);
  auto value_is = [&](unsigned long v) {
    unsigned r = 1;
    for (unsigned i = 0; i < n; ++i) r = land(r, bit(i) ^ unsigned(((v >> i) & 1) == 0));
    return r;
  };
  const unsigned reset = wrap != 0 ? value_is(wrap - 1) : 0;
  unsigned carry = with_input ? 2u : 1u;
  for (unsigned i = 0; i < n; ++i) {
    const unsigned b = bit(i);
    // The right gate first, in a statement of its own (the order GCC took): as
    // arguments of one call the two gates would be numbered in the compiler's order.
    const unsigned right = land(b ^ 1, carry);
    unsigned nxt = land(land(b, carry ^ 1) ^ 1, right ^ 1) ^ 1;
    if (wrap != 0) nxt = land(nxt, reset ^ 1);
    carry = land(b, carry);
    aiger_add_latch(a, b, nxt, 0, nullptr);
  }
  aiger_add_bad(a, value_is(bad_value), nullptr);
  return a;
}

// A copy of the circuit for ABC: a latch with a free initial value reads,
// at step 0, a fresh input instead (ABC's engines take such latches as 0),
// and the constraint is folded into the bad state (that of property
// `prop`, the only output) by a latch that remembers that the constraint
// held so far.
inline std::string write_for_abc(aiger* a, const std::string& path, std::size_t prop = 0) {
  aiger* b = aiger_init();
  unsigned maxvar = a->maxvar;
  auto fresh = [&]() { return 2 * ++maxvar; };
  std::unordered_map<unsigned, unsigned> subst;
  unsigned first = 0;
  for (const auto& s : a->inputs) aiger_add_input(b, s.lit, nullptr);
  for (const auto& s : a->latches) {
    if (s.reset != s.lit) continue;
    if (first == 0) first = fresh();
    const unsigned in = fresh();
    aiger_add_input(b, in, nullptr);
    // first ? in : latch
    const unsigned x = fresh(), y = fresh(), mux = fresh();
    aiger_add_and(b, x, first, in);
    aiger_add_and(b, y, first ^ 1, s.lit);
    aiger_add_and(b, mux, x ^ 1, y ^ 1);
    subst[s.lit] = mux ^ 1;
  }
  auto map = [&](unsigned l) {
    const auto it = subst.find(l & ~1u);
    return it == subst.end() ? l : it->second ^ (l & 1);
  };
  if (first != 0) aiger_add_latch(b, first, 0, 1, nullptr);
  for (const auto& g : a->ands) aiger_add_and(b, g.lhs, map(g.rhs0), map(g.rhs1));
  for (const auto& s : a->latches) aiger_add_latch(b, s.lit, map(s.next), s.reset == s.lit ? 0 : s.reset, nullptr);
  unsigned bad = map(a->bad.empty() ? a->outputs[prop].lit : a->bad[prop].lit);
  if (!a->constraints.empty()) {
    unsigned c = 1;
    for (const auto& s : a->constraints) {
      const unsigned lhs = fresh();
      aiger_add_and(b, lhs, c, map(s.lit));
      c = lhs;
    }
    const unsigned ok = fresh(), ok_next = fresh(), folded = fresh();
    aiger_add_and(b, ok_next, ok, c);
    aiger_add_latch(b, ok, ok_next, 1, nullptr);
    aiger_add_and(b, folded, ok_next, bad);
    bad = folded;
  }
  aiger_add_output(b, bad, nullptr);
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f != nullptr && aiger_write_to_file(b, aiger_binary_mode, f);
  if (f != nullptr) std::fclose(f);
  aiger_reset(b);
  return ok ? path : "";
}

// ABC's verdicts, in order, for a command line of "read; <cmd>" pairs: 1
// holds, 0 violated (with the frame in `frames` when given), 2 unknown.
inline std::vector<int> abc_verdicts(const std::string& out, std::vector<int>* frames = nullptr) {
  std::vector<int> v;
  const std::regex result(
      "(Property proved|Explored all reachable states|Networks are equivalent)|was asserted in frame (-?[0-9]+)|"
      "(No output asserted|Property UNDECIDED|Reached limit|Error)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), result); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    v.push_back(m[1].matched ? 1 : m[2].matched ? 0 : 2);
    if (frames != nullptr) frames->push_back(m[2].matched ? std::stoi(m[2]) : -1);
  }
  return v;
}

// The model as explicit tables: state bit j is latch j, input bit i input
// i (model order).
class ExplicitModel {
 public:
  // `prop`: the property whose negated formula is `bad` (for a liveness
  // property, the target a lasso must meet).
  explicit ExplicitModel(brenlox::Model& m, std::size_t prop = 0) : model(m) {
    nl = int(m.statevars().size());
    ni = int(m.inputs().size());
    ns = 1 << nl;
    nin = 1 << ni;
    const Aig target = AigManager::aig_not(m.prop_formula(prop));
    std::vector<Aig> roots{m.constraint(), target};
    for (const Aig s : m.statevars()) roots.push_back(m.next_value(s));
    compile(roots);
    next.resize(std::size_t(ns) * nin);
    constraint.resize(next.size());
    bad.resize(next.size());
    for (int s = 0; s < ns; ++s) {
      for (int in = 0; in < nin; ++in) {
        evaluate(s, in);
        const std::size_t k = std::size_t(s) * nin + in;
        int n = 0;
        for (int j = 0; j < nl; ++j) n |= int(value(roots[std::size_t(j) + 2])) << j;
        next[k] = n;
        constraint[k] = value(roots[0]);
        bad[k] = value(roots[1]);
      }
    }
    for (int s = 0; s < ns; ++s) {
      bool ok = true;
      for (int j = 0; j < nl; ++j) {
        const Aig iv = m.init_value(m.statevars()[j]);
        if (iv == m.aigmgr()->aig_true() || iv == m.aigmgr()->aig_false()) {
          ok = ok && (((s >> j) & 1) != 0) == (iv == m.aigmgr()->aig_true());
        }
      }
      if (ok) init.push_back(s);
    }
  }

  // The value of a compiled literal after `evaluate`.
  bool value(Aig lit) const { return vals[slot.at(AigManager::positive(lit))] != AigManager::is_negated(lit); }

  // Steps of the shortest path from the states `from` (the initial ones
  // when empty) to a bad state, the constraint holding at every step; -1
  // when none is within `bound` steps.
  int distance(const std::vector<int>& from = {}, int bound = 1 << 30) const {
    std::vector<int> frontier = from.empty() ? init : from;
    std::vector<char> seen(std::size_t(ns), 0);
    for (const int s : frontier) seen[std::size_t(s)] = 1;
    for (int d = 0; !frontier.empty() && d <= bound; ++d) {
      std::vector<int> next_frontier;
      for (const int s : frontier) {
        for (int in = 0; in < nin; ++in) {
          const std::size_t k = std::size_t(s) * nin + in;
          if (!constraint[k]) continue;
          if (bad[k]) return d;
          if (!seen[std::size_t(next[k])]) {
            seen[std::size_t(next[k])] = 1;
            next_frontier.push_back(next[k]);
          }
        }
      }
      frontier.swap(next_frontier);
    }
    return -1;
  }

  // States reached from an initial state along steps that meet the
  // constraint.
  std::vector<char> reachable() const {
    // An initial state in which the constraint fails for every input
    // starts no path and may lie outside an invariant.
    std::vector<char> seen(std::size_t(ns), 0);
    std::vector<int> stack;
    for (const int s : init) {
      for (int in = 0; in < nin; ++in) {
        if (constraint[std::size_t(s) * nin + in] && !seen[std::size_t(s)]) {
          seen[std::size_t(s)] = 1;
          stack.push_back(s);
        }
      }
    }
    while (!stack.empty()) {
      const int s = stack.back();
      stack.pop_back();
      for (int in = 0; in < nin; ++in) {
        const std::size_t k = std::size_t(s) * nin + in;
        if (constraint[k] && !seen[std::size_t(next[k])]) {
          seen[std::size_t(next[k])] = 1;
          stack.push_back(next[k]);
        }
      }
    }
    return seen;
  }

  int latch_bit(Aig l) const { return position(model.statevars(), l); }
  int input_bit(Aig l) const { return position(model.inputs(), l); }

  // One step of a trace as bits: the inputs, the latches given and their
  // values; false for a literal that is neither latch nor input.
  bool read_step(const std::vector<unsigned long>& step, int* in, int* given, int* mask) const {
    *in = *given = *mask = 0;
    for (const unsigned long l : step) {
      const int lb = latch_bit(AigManager::positive(l)), ib = input_bit(AigManager::positive(l));
      if (lb >= 0) {
        *mask |= 1 << lb;
        if (!AigManager::is_negated(l)) *given |= 1 << lb;
      } else if (ib >= 0) {
        if (!AigManager::is_negated(l)) *in |= 1 << ib;
      } else {
        return false;
      }
    }
    return true;
  }

  // Replays a safety trace (steps of latch and input literals, absent
  // latches of step 0 with a free reset taken as 0, absent inputs as 0):
  // the first state is initial, every given latch agrees with the
  // simulation, the constraint holds at every step and the last step is
  // bad. Returns an empty text or what failed.
  std::string replay(const LitLists& trace) const {
    if (trace.empty()) return "empty trace";
    int s = 0;
    for (std::size_t t = 0; t < trace.size(); ++t) {
      int in = 0, given = 0, mask = 0;
      if (!read_step(trace[t], &in, &given, &mask)) {
        return "step " + std::to_string(t) + " names a variable that is neither latch nor input";
      }
      if (t == 0) {
        s = given;
        for (int j = 0; j < nl; ++j) {
          const Aig iv = model.init_value(model.statevars()[j]);
          const bool fixed = iv == model.aigmgr()->aig_true() || iv == model.aigmgr()->aig_false();
          if (fixed && (mask >> j & 1) == 0 && iv == model.aigmgr()->aig_true()) s |= 1 << j;
        }
        if (std::find(init.begin(), init.end(), s) == init.end()) return "step 0 is not an initial state";
      } else if ((given & mask) != (s & mask)) {
        return "step " + std::to_string(t) + " disagrees with the simulation";
      }
      const std::size_t k = std::size_t(s) * nin + in;
      if (!constraint[k]) return "the constraint fails at step " + std::to_string(t);
      if (t + 1 == trace.size()) return bad[k] ? "" : "the last step is not bad";
      s = next[k];
    }
    return "";
  }

  // Replays a lasso: a trace from an initial state whose state after the
  // last step is that of step `loop`, meeting the target inside the loop.
  std::string replay_lasso(const LitLists& trace, int loop) const {
    if (loop < 0 || std::size_t(loop) >= trace.size()) return "no loop";
    int s = 0;
    bool met = false;
    std::vector<int> states;
    for (std::size_t t = 0; t < trace.size(); ++t) {
      int in = 0, given = 0, mask = 0;
      if (!read_step(trace[t], &in, &given, &mask)) return "a step names a variable that is neither latch nor input";
      if (t == 0) {
        s = given;
        // Latches absent from step 0 with a fixed reset start at it.
        for (int j = 0; j < nl; ++j) {
          const Aig iv = model.init_value(model.statevars()[j]);
          if ((mask >> j & 1) == 0 && iv == model.aigmgr()->aig_true()) s |= 1 << j;
        }
        if (std::find(init.begin(), init.end(), s) == init.end()) return "step 0 is not an initial state";
      } else if ((given & mask) != (s & mask)) {
        return "step " + std::to_string(t) + " disagrees with the simulation";
      }
      states.push_back(s);
      const std::size_t k = std::size_t(s) * nin + in;
      if (!constraint[k]) return "the constraint fails at step " + std::to_string(t);
      if (t >= std::size_t(loop) && bad[k]) met = true;
      s = next[k];
    }
    if (s != states[std::size_t(loop)]) return "the loop does not close";
    return met ? "" : "the loop misses the target";
  }

  // Whether a set of clauses over latches is an inductive invariant that
  // proves the property: it holds in every reachable state, is closed
  // under steps that meet the constraint and excludes the bad states.
  std::string check_invariant(const LitLists& clauses) const {
    std::vector<char> in_inv(std::size_t(ns), 1);
    for (int s = 0; s < ns; ++s) {
      for (const auto& c : clauses) {
        bool sat = false;
        for (const unsigned long l : c) {
          const int b = latch_bit(AigManager::positive(l));
          if (b < 0) return "an invariant literal is not a latch";
          sat = sat || (((s >> b) & 1) != 0) != AigManager::is_negated(l);
        }
        if (!sat) in_inv[std::size_t(s)] = 0;
      }
    }
    const std::vector<char> reach = reachable();
    for (int s = 0; s < ns; ++s) {
      if (reach[std::size_t(s)] && !in_inv[std::size_t(s)]) return "a reachable state is outside the invariant";
      if (!in_inv[std::size_t(s)]) continue;
      for (int in = 0; in < nin; ++in) {
        const std::size_t k = std::size_t(s) * nin + in;
        if (!constraint[k]) continue;
        if (bad[k]) return "the invariant holds in a bad state";
        if (!in_inv[std::size_t(next[k])]) return "the invariant is not inductive";
      }
    }
    return "";
  }

  int nl, ni, ns, nin;
  std::vector<int> init;
  std::vector<int> next;
  std::vector<char> constraint, bad;

 private:
  static int position(const brenlox::AigList& list, Aig l) {
    const auto it = std::find(list.begin(), list.end(), l);
    return it == list.end() ? -1 : int(it - list.begin());
  }

  // The cones of the roots in node-id order, children before parents.
  void compile(const std::vector<Aig>& roots) {
    std::vector<Aig> stack;
    for (const Aig r : roots) stack.push_back(AigManager::positive(r));
    std::vector<Aig> nodes;
    while (!stack.empty()) {
      const Aig n = stack.back();
      stack.pop_back();
      if (slot.count(n) != 0) continue;
      slot[n] = 0;
      nodes.push_back(n);
      const AigManager::Aig_* node = AigManager::get_node(n);
      if (node->right != 0) {
        stack.push_back(AigManager::positive(node->left));
        stack.push_back(AigManager::positive(node->right));
      }
    }
    std::sort(nodes.begin(), nodes.end(), [](Aig a, Aig b) { return AigManager::get_id(a) < AigManager::get_id(b); });
    for (std::size_t i = 0; i < nodes.size(); ++i) slot[nodes[i]] = i;
    order = nodes;
    vals.assign(nodes.size(), 0);
    for (const Aig n : nodes) {
      const AigManager::Aig_* node = AigManager::get_node(n);
      kids.push_back(node->right == 0
                         ? Kids{}
                         : Kids{slot[AigManager::positive(node->left)], AigManager::is_negated(node->left),
                                slot[AigManager::positive(node->right)], AigManager::is_negated(node->right), true});
    }
    for (int j = 0; j < nl; ++j)
      latch_slot.push_back(slot.count(model.statevars()[j]) ? long(slot[model.statevars()[j]]) : -1);
    for (int i = 0; i < ni; ++i)
      input_slot.push_back(slot.count(model.inputs()[i]) ? long(slot[model.inputs()[i]]) : -1);
  }

  void evaluate(int s, int in) {
    std::fill(vals.begin(), vals.end(), 0);
    for (int j = 0; j < nl; ++j) {
      if (latch_slot[std::size_t(j)] >= 0) vals[std::size_t(latch_slot[std::size_t(j)])] = char((s >> j) & 1);
    }
    for (int i = 0; i < ni; ++i) {
      if (input_slot[std::size_t(i)] >= 0) vals[std::size_t(input_slot[std::size_t(i)])] = char((in >> i) & 1);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Kids& k = kids[i];
      if (!k.gate) {
        if (order[i] == model.aigmgr()->aig_true()) vals[i] = 1;
        continue;
      }
      vals[i] = char((vals[k.l] != k.ln) && (vals[k.r] != k.rn));
    }
  }

  brenlox::Model& model;
  std::unordered_map<Aig, std::size_t> slot;
  struct Kids {
    std::size_t l = 0;
    bool ln = false;
    std::size_t r = 0;
    bool rn = false;
    bool gate = false;
  };
  std::vector<Aig> order;
  std::vector<Kids> kids;
  std::vector<char> vals;
  std::vector<long> latch_slot, input_slot;
};

}  // namespace aig_test

namespace aig_test {

// A random circuit with one justice property of one to three literals over
// random gates (and now and then a fairness constraint and an invariant
// constraint); up to 6 latches and 3 inputs.
inline aiger* random_live_circuit(std::mt19937_64& rng) {
  aiger* a = aiger_init();
  const unsigned ni = unsigned(rng() % 4), nl = 1 + unsigned(rng() % 6);
  unsigned next = ni + nl + 1;
  std::vector<unsigned> pool{1};
  for (unsigned i = 1; i <= ni + nl; ++i) pool.push_back(2 * i);
  for (unsigned i = 1; i <= ni; ++i) aiger_add_input(a, 2 * i, nullptr);
  auto land = [&](unsigned x, unsigned y) {
    const unsigned lhs = 2 * next++;
    aiger_add_and(a, lhs, x, y);
    return lhs;
  };
  auto any = [&]() { return pool[rng() % pool.size()] ^ unsigned(rng() & 1); };
  for (unsigned k = 2 + unsigned(rng() % 10); k > 0; --k) {
    const unsigned x = any(), y = any();
    pool.push_back(land(x, y));
  }
  for (unsigned l = 0; l < nl; ++l) {
    const unsigned lit = 2 * (ni + 1 + l);
    const unsigned kind = unsigned(rng() % 4);
    aiger_add_latch(a, lit, any(), kind == 3 ? lit : kind % 2, nullptr);
  }
  std::vector<unsigned> js;
  for (unsigned k = 1 + unsigned(rng() % 3); k > 0; --k) {
    unsigned j = any();
    // Latch values make fair states rarer, so that about half hold.
    if (rng() % 2) j = land(j, 2 * (ni + 1 + unsigned(rng() % nl)) ^ unsigned(rng() & 1));
    js.push_back(j);
  }
  aiger_add_justice(a, unsigned(js.size()), js.data(), nullptr);
  if (rng() % 4 == 0) aiger_add_fairness(a, any(), nullptr);
  if (rng() % 4 == 0) aiger_add_constraint(a, any(), nullptr);
  return a;
}

// Whether a fair cycle is reachable: a fair step (the constraint and the
// fairness signal hold) from a reachable state whose successor leads back
// to it along steps that meet the constraint.
inline bool has_fair_lasso(const ExplicitModel& ex) {
  const std::vector<char> reach = ex.reachable();
  const int ns = ex.ns, nin = ex.nin;
  // Strongly connected components (Kosaraju, iterative) of the reachable
  // part.
  std::vector<std::vector<int>> fwd(static_cast<std::size_t>(ns)), bwd(static_cast<std::size_t>(ns));
  for (int s = 0; s < ns; ++s) {
    if (!reach[std::size_t(s)]) continue;
    for (int in = 0; in < nin; ++in) {
      const std::size_t k = std::size_t(s) * nin + in;
      if (!ex.constraint[k]) continue;
      fwd[std::size_t(s)].push_back(ex.next[k]);
      bwd[std::size_t(ex.next[k])].push_back(s);
    }
  }
  std::vector<int> order, comp(std::size_t(ns), -1);
  std::vector<char> seen(std::size_t(ns), 0);
  for (int s0 = 0; s0 < ns; ++s0) {
    if (!reach[std::size_t(s0)] || seen[std::size_t(s0)]) continue;
    std::vector<std::pair<int, std::size_t>> stack{{s0, 0}};
    seen[std::size_t(s0)] = 1;
    while (!stack.empty()) {
      auto& [s, i] = stack.back();
      if (i < fwd[std::size_t(s)].size()) {
        const int t = fwd[std::size_t(s)][i++];
        if (!seen[std::size_t(t)]) {
          seen[std::size_t(t)] = 1;
          stack.push_back({t, 0});
        }
      } else {
        order.push_back(s);
        stack.pop_back();
      }
    }
  }
  int c = 0;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (comp[std::size_t(*it)] >= 0) continue;
    std::vector<int> stack{*it};
    comp[std::size_t(*it)] = c;
    while (!stack.empty()) {
      const int s = stack.back();
      stack.pop_back();
      for (const int t : bwd[std::size_t(s)]) {
        if (comp[std::size_t(t)] < 0) {
          comp[std::size_t(t)] = c;
          stack.push_back(t);
        }
      }
    }
    ++c;
  }
  for (int s = 0; s < ns; ++s) {
    if (!reach[std::size_t(s)]) continue;
    for (int in = 0; in < nin; ++in) {
      const std::size_t k = std::size_t(s) * nin + in;
      if (ex.bad[k] && comp[std::size_t(ex.next[k])] == comp[std::size_t(s)]) return true;
    }
  }
  return false;
}

}  // namespace aig_test
