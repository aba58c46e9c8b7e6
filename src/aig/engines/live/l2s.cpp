// The liveness-to-safety encodings and the mapping of the inner engine's
// counterexample back to a lasso of the given model.
#include "aig/engines/live/l2s.h"

#include <algorithm>
#include <unordered_map>

namespace brenlox {

// Turns a liveness property into an invariant on a copied model and lets another engine check that
// copy. prove() goes through initialize(), which copies the given model, adds one of three
// loop-detecting encodings and creates the inner engine for the invariant appended last. Entry i
// of shadow_latches belongs to latch i of the copy, and get_counterexample_trace uses that pairing
// to find where the loop starts. It therefore needs a prove() before it and answers -2 without
// one.
L2S::L2S(const std::string& inner, const Options& o, Model* model, unsigned long index)
    : inner_algorithm(inner), opts(o), given_model(model), prop_idx(index), l2s_model(nullptr) {}

L2S::~L2S() { inner_prover.reset(); }

Aig L2S::fresh() { return l2s_model.aigmgr()->aig_var(l2s_model.new_var()); }

// A loop refutes the property when it visits a state in which this literal is 1. The lookup by
// prop_idx works on the copy because the new invariant goes behind the copied properties.
Aig L2S::fairness() const { return AigManager::aig_not(l2s_model.properties()[prop_idx].lit); }

bool L2S::initialize() {
  if (prop_idx >= given_model->properties().size()) return false;
  if (given_model->properties()[prop_idx].kind != Property::LIVE) return false;
  const int kind = opts.l2s_kind;
  if (kind < 0 || kind > 2) return false;
  given_model->copy_to(l2s_model);
  shadow_latches.clear();
  save_input = r_latch = t_latch = 0;
  const Aig e = kind == 0 ? encode_0() : kind == 1 ? encode_1() : encode_2();
  l2s_model.add_aiger_property(AigManager::aig_not(e), Property::INVAR);
  inner_prover.reset();
  inner_prover.reset(Prover::get(inner_algorithm, opts, &l2s_model, l2s_model.properties().size() - 1));
  if (!inner_prover) throw error("no engine for algorithm `" + inner_algorithm + "'");
  return true;
}

namespace {

Aig lor(AigManager& m, Aig a, Aig b) {
  return AigManager::aig_not(m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
}
Aig liff(AigManager& m, Aig a, Aig b) {
  Aig aig_and_a = m.aig_and(AigManager::aig_not(a), AigManager::aig_not(b));
  return lor(m, aig_and_a, m.aig_and(a, b));
}
Aig lite(AigManager& m, Aig c, Aig a, Aig b) {
  Aig aig_and_c = m.aig_and(AigManager::aig_not(c), b);
  return lor(m, aig_and_c, m.aig_and(c, a));
}

}  // namespace

Aig L2S::encode_0() {
  AigManager& m = *l2s_model.aigmgr();
  // Taken by value: add_aiger_latch below adds the shadows to the model, while xs must go on
  // naming the original latches alone.
  const AigList xs = l2s_model.statevars();
  const Aig f = fairness();
  save_input = fresh();
  l2s_model.add_aiger_input(save_input);
  for (const Aig x : xs) {
    const Aig s = fresh();
    shadow_latches.push_back(s);
    // The shadow takes over x in a step with save_input set and holds its value otherwise, so
    // until the first save it stands for state 0.
    l2s_model.add_aiger_latch(s, l2s_model.init_value(x), lite(m, save_input, x, s));
  }
  t_latch = fresh();
  l2s_model.add_aiger_latch(t_latch, m.aig_false(), lor(m, f, m.aig_and(AigManager::aig_not(save_input), t_latch)));
  Aig e = m.aig_true();
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // Next values are compared so that a self-loop closes in one step: with save_input set at step
    // 3, the next shadow is state 3 and is compared with state 4.
    e = m.aig_and(e, liff(m, l2s_model.next_value(xs[i]), l2s_model.next_value(shadow_latches[i])));
  }
  return m.aig_and(e, l2s_model.next_value(t_latch));
}

void L2S::encode_guess(Aig* q) {
  AigManager& m = *l2s_model.aigmgr();
  const AigList xs = l2s_model.statevars();
  const Aig f = fairness();
  for (const Aig x : xs) {
    (void)x;
    const Aig s = fresh();
    shadow_latches.push_back(s);
    // Initial and next value are the latch itself, which makes the shadow an arbitrary constant:
    // the inner engine picks the loop state once for the whole run.
    l2s_model.add_aiger_latch(s, s, s);
  }
  *q = m.aig_true();
  for (std::size_t i = 0; i < xs.size(); ++i) *q = m.aig_and(*q, liff(m, xs[i], shadow_latches[i]));
  r_latch = fresh();
  l2s_model.add_aiger_latch(r_latch, m.aig_false(), lor(m, *q, r_latch));
  t_latch = fresh();
  // r_latch rises one step after q, so q is or-ed in; without it a fair state right at the start
  // of the loop would be missed.
  l2s_model.add_aiger_latch(t_latch, m.aig_false(), lor(m, t_latch, m.aig_and(f, lor(m, *q, r_latch))));
}

Aig L2S::encode_1() {
  AigManager& m = *l2s_model.aigmgr();
  const std::size_t n = l2s_model.statevars().size();
  Aig q;
  encode_guess(&q);
  const AigList& all = l2s_model.statevars();
  Aig e = m.aig_true();
  for (std::size_t i = 0; i < n; ++i) e = m.aig_and(e, liff(m, l2s_model.next_value(all[i]), shadow_latches[i]));
  return m.aig_and(e, l2s_model.next_value(t_latch));
}

Aig L2S::encode_2() {
  Aig q;
  encode_guess(&q);
  // t_latch is 1 only after an earlier step at or past the guessed state, so q beside it means a
  // second visit. encode_1 reports the same loop one step sooner.
  return l2s_model.aigmgr()->aig_and(q, t_latch);
}

int L2S::prove() {
  if (!initialize()) return 2;
  return inner_prover->prove();
}

ProverStats L2S::get_stats() { return inner_prover ? inner_prover->get_stats() : ProverStats(); }

int L2S::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) {
  if (!inner_prover) return -2;
  std::vector<std::vector<unsigned long>> steps;
  if (inner_prover->get_counterexample_trace(&steps) != -1 || steps.empty()) return -2;
  // The walks below compare steps with the shadow latches in creation
  // order; not every inner engine sorts its steps.
  for (auto& step : steps) std::sort(step.begin(), step.end(), aig_lt);
  const AigList& xs = given_model->statevars();
  const std::size_t n = shadow_latches.size();
  std::unordered_map<Aig, std::size_t> shadow_index, latch_index;
  for (std::size_t i = 0; i < n; ++i) shadow_index[shadow_latches[i]] = i;
  // The encoded model's latches x_1..x_n keep the given model's variable
  // indices.
  const AigList& enc_latches = l2s_model.statevars();
  for (std::size_t i = 0; i < n; ++i) latch_index[enc_latches[i]] = i;
  std::vector<Aig> loop_value(n, 0);
  for (const unsigned long l : steps.back()) {
    const auto it = shadow_index.find(AigManager::positive(l));
    if (it == shadow_index.end()) continue;
    const Aig x = enc_latches[it->second];
    loop_value[it->second] = AigManager::is_negated(l) ? AigManager::aig_not(x) : x;
  }
  const int kind = opts.l2s_kind;
  int result = -2;
  bool saved = false;
  AigManager& gm = *given_model->aigmgr();
  const int32_t first_encoding_var = given_model->next_var();
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const auto& step = steps[k];
    if (kind == 0) {
      if (std::find(step.begin(), step.end(), save_input) != step.end()) {
        // A later save overwrites the shadows, so the last one decides: saves at steps 1 and 4
        // give 4.
        result = int(k);
        saved = true;
      }
    } else if (result == -2) {
      bool match = true;
      for (const unsigned long l : step) {
        const auto it = latch_index.find(AigManager::positive(l));
        if (it != latch_index.end() && l != loop_value[it->second]) {
          match = false;
          break;
        }
      }
      if (match) result = int(k);
    }
    out->emplace_back();
    for (const unsigned long l : step) {
      const int idx = int(AigManager::get_node(l)->left);
      // For an AND node `left` is a child and no index, hence the is_and test. Variables from
      // first_encoding_var on come from fresh() and have no counterpart in the given model.
      if (AigManager::is_and(l) || idx >= first_encoding_var) continue;
      const Aig v = gm.aig_var(idx);
      out->back().push_back(AigManager::is_negated(l) ? AigManager::aig_not(v) : v);
    }
  }
  // Without any save the shadow latches keep the initial state: the loop
  // goes back to step 0.
  if (kind == 0 && !saved) result = 0;
  // In encoding 2 the last step is the loop state seen again: steps 0 to 4 with a match at 2
  // become steps 0 to 3, looping back to 2.
  if (kind == 2) out->pop_back();
  (void)xs;
  return result;
}

}  // namespace brenlox
