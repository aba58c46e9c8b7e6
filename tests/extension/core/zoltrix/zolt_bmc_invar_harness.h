// What the invariant tests of the SMT BMC engines ask of the cross-engine
// harness's explicit model: the distance from the initial states to a set
// of bad states, and a true invariant that is not inductive.
#ifndef TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_BMC_INVAR_HARNESS_H
#define TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_BMC_INVAR_HARNESS_H

#include <string>
#include <vector>

#include "checker/core/mc/model_harness.h"

// The fewest transitions from an initial state to a bad one; -1 for none.
inline int zolt_harness_distance(const harness::Model& m, const harness::StateSet& bad) {
  harness::StateSet layer = m.none();
  for (int i = 0; i < m.n_states; ++i) layer[static_cast<size_t>(i)] = m.initial(m.state_of(i));
  for (int d = 0;; ++d) {
    if (!harness::Model::empty(harness::Model::meet(layer, bad))) return d;
    harness::StateSet next = harness::Model::join(layer, m.post(layer));
    if (next == layer) return -1;
    layer = next;
  }
}

// When the model is small enough to write it: the reachable states and,
// where there is one, an unreachable state with a successor outside them,
// which makes the invariant true but not inductive.
inline bool zolt_harness_reach_plus_one(const harness::Model& m, harness::Prop* out) {
  if (m.n_states > 128 || harness::Model::empty(m.reach)) return false;
  int extra = -1;
  for (int i = 0; i < m.n_states && extra < 0; ++i) {
    if (m.reach[static_cast<size_t>(i)]) continue;
    for (int t : m.succ[static_cast<size_t>(i)]) {
      if (t != i && !m.reach[static_cast<size_t>(t)]) extra = i;
    }
  }
  harness::StateSet in = m.reach;
  if (extra >= 0) in[static_cast<size_t>(extra)] = 1;
  std::string text = "FALSE";
  for (int i = 0; i < m.n_states; ++i) {
    if (!in[static_cast<size_t>(i)]) continue;
    const harness::State st = m.state_of(i);
    std::string conj = "TRUE";
    for (size_t k = 0; k < m.vars.size(); ++k) conj += " & " + m.vars[k].name + " = " + m.vars[k].value_text(st[k]);
    text += " | (" + conj + ")";
  }
  *out = harness::Prop{text, [&m, in](const harness::State& c, const harness::State&) {
                         return in[static_cast<size_t>(m.index_of(c))] != 0;
                       }};
  return true;
}

// The invariants the invariant tests check on m: its conditions 1 and 2 and,
// where the model is small enough, a true invariant that is not inductive;
// the model's text with their sections.
inline std::string zolt_harness_invariants(harness::Model& m, std::vector<harness::Prop>* invariants) {
  *invariants = {m.condition(1), m.condition(2)};
  harness::Prop widened;
  if (zolt_harness_reach_plus_one(m, &widened)) invariants->push_back(widened);
  std::vector<std::string> sections;
  for (const auto& p : *invariants) sections.push_back("INVARSPEC " + p.text);
  return m.text(sections);
}

#endif
