// Rarity simulation: the bit-parallel simulator, the rounds of simulation,
// scoring and selection, the replay that rebuilds a counterexample from the
// selected indices and the seed, and the engine with its recoding of
// relational encodings.
#include "aig/engines/sim/rarity.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>

namespace brenlox {

// Searches for property violations by simulating many random patterns at once, one bit per pattern
// in each Value, and steering towards states with rarely seen latch values.
// RaritySimulation::simulate runs rounds of steps; between rounds update_scores picks the rarest
// end states and compute_state spreads copies of them over the patterns. The search records just
// the seed, the initial state and the picked indices, from which compute_counterexample replays
// the failing pattern, so both must draw random numbers in the same order. RaritySimulationProver
// wraps this, may first recode the model with the help of PatternRel2Fn, and accepts a trace only
// after checking it on the given model.
typedef RaritySimulation::Value Value;

namespace {

Value ones() { return Value(RaritySimulation::kWords, 0xFFFFFFFFu); }
Value zeros() { return Value(RaritySimulation::kWords, 0u); }
bool bit(const Value& v, std::size_t k) { return ((v[k / 32] >> (k % 32)) & 1u) != 0; }

}  // namespace

// ---------------------------------------------------------------- simulator

GenModelSim<RaritySimulation::ValueMgr>::GenModelSim(Model* m, RaritySimulation::ValueMgr)
    : model(m), and_nodes(m->aigmgr()->and_nodes()) {
  // set_frame walks this list from front to back, so it must be in id order before the first frame
  // is evaluated.
  std::sort(and_nodes.begin(), and_nodes.end(), aig_lt);
  values.assign(std::size_t(m->aigmgr()->next_id()), zeros());
}

// A literal and its negation share one slot, and get() applies the sign. A reference from here
// holds only until a later call grows the vector, and slots added that way start without words.
Value& GenModelSim<RaritySimulation::ValueMgr>::at(Aig l) {
  const std::size_t id = std::size_t(AigManager::get_id(l));
  if (id >= values.size()) values.resize(id + 1);
  return values[id];
}

void GenModelSim<RaritySimulation::ValueMgr>::get(Aig lit, value& out) {
  out = at(lit);
  if (AigManager::is_negated(lit)) {
    for (uint32_t& w : out) w = ~w;
  }
}

void GenModelSim<RaritySimulation::ValueMgr>::set_frame(const std::vector<value>* latches,
                                                        const std::vector<value>& inputs) {
  at(model->aigmgr()->aig_true()) = ones();
  const AigList& sv = model->statevars();
  const std::vector<value>& lv = latches != nullptr ? *latches : state;
  for (std::size_t i = 0; i < sv.size() && i < lv.size(); ++i) at(sv[i]) = lv[i];
  const AigList& in = model->inputs();
  for (std::size_t j = 0; j < in.size() && j < inputs.size(); ++j) at(in[j]) = inputs[j];
  // Node ids grow in creation order, children first: one pass in id order
  // evaluates every AND node after its children.
  for (const Aig n : and_nodes) {
    const AigManager::Aig_* node = AigManager::get_node(n);
    get(node->left, a_);
    get(node->right, b_);
    value& r = at(n);
    // The result is as wide as the left operand; words the right operand lacks count as 0.
    r.resize(a_.size());
    for (std::size_t w = 0; w < a_.size(); ++w) r[w] = a_[w] & (w < b_.size() ? b_[w] : 0u);
  }
}

void GenModelSim<RaritySimulation::ValueMgr>::init(const std::vector<value>& latches, const std::vector<value>& inputs,
                                                   bool /*use_init*/) {
  state = latches;
  set_frame(&latches, inputs);
}

void GenModelSim<RaritySimulation::ValueMgr>::init(const std::vector<value>& latches) {
  init(latches, std::vector<value>(model->inputs().size(), zeros()), false);
}

void GenModelSim<RaritySimulation::ValueMgr>::init() {
  const AigManager& m = *model->aigmgr();
  std::vector<value> latches;
  // An uninitialised latch starts at 0 in every pattern.
  for (const Aig x : model->statevars()) latches.push_back(model->init_value(x) == m.aig_true() ? ones() : zeros());
  init(latches);
}

void GenModelSim<RaritySimulation::ValueMgr>::step(const std::vector<value>& inputs) {
  set_frame(nullptr, inputs);
  const AigList& sv = model->statevars();
  state.resize(sv.size());
  // The new values are collected in state first and written to the latches in a second loop. With
  // one loop, a latch whose next value is another latch could read that latch's new value: two
  // latches that swap 0 and 1 would end up equal.
  for (std::size_t i = 0; i < sv.size(); ++i) get(model->next_value(sv[i]), state[i]);
  for (std::size_t i = 0; i < sv.size(); ++i) at(sv[i]) = state[i];
}

void GenModelSim<RaritySimulation::ValueMgr>::get_state(std::vector<value>* out) {
  out->clear();
  for (const Aig x : model->statevars()) out->push_back(at(x));
}

// ------------------------------------------------------------- simulation

RaritySimulation::RaritySimulation(const Options& o, Model* m)
    : model(m),
      opts(o),
      seed(o.seed),
      frame_num(o.rarity_frame_num),
      round_num(o.rarity_round_num),
      restarts(o.rarity_restarts),
      num_latches(m->statevars().size()),
      num_groups((m->statevars().size() + 7) / 8),
      packed_states(kPatterns, std::vector<uint8_t>(num_groups, 0)),
      value_counts(256 * num_groups, 0),
      scores(kPatterns, 0.0) {
  selected_states.resize(kSelected);
}

// Each call uses up kWords draws per input, whatever the patterns do with them, so skipping a step
// in the replay means calling this once. The fixed patterns come from the low four bits of word 0:
// 0xA is binary 1010 and sets the first input in patterns 1 and 3, 0xC is 1100 and sets the other
// inputs in patterns 2 and 3.
void RaritySimulation::generate_random_inputs(std::vector<Value>* out, Random& random) {
  out->clear();
  const std::size_t n = model->inputs().size();
  for (std::size_t i = 0; i < n; ++i) {
    Value v(kWords);
    // The replay repeats these draws in this order, input by input and
    // word by word.
    for (std::size_t w = 0; w < kWords; ++w) v[w] = uint32_t(random.draw() % 4294967295u);
    // Patterns 0 to 3 get the four fixed combinations: all 0, the first
    // input alone, the others alone, all 1.
    v[0] = (v[0] << 4) | (i == 0 ? 0xAu : 0xCu);
    out->push_back(std::move(v));
  }
}

template <class Sim>
bool RaritySimulation::check_for_counterexample(Sim& sim) {
  TimeKeeper t(&check_for_counterexample_time);
  const std::vector<Property>& props = model->properties();
  Value v;
  // A property is violated in each pattern where its literal is 0. The first word that is not all
  // ones is inverted and its lowest set bit located, which gives the lowest failing pattern: a
  // word 1 of 0xFFFFFFFB inverts to 4, so b is 2 and the pattern is 34. The inner loop ends
  // because the inverted word cannot be 0 here.
  auto check = [&](std::size_t i) {
    sim.get(props[i].lit, v);
    for (std::size_t w = 0; w < v.size(); ++w) {
      if (v[w] == 0xFFFFFFFFu) continue;
      cex_found = true;
      uint32_t z = ~v[w];
      int b = 0;
      while ((z & 1u) == 0) {
        z >>= 1;
        ++b;
      }
      cex_pattern = int32_t(32 * w + std::size_t(b));
      violated_property = i;
      return;
    }
  };
  // A negative index checks all properties. When several fail in the same step, the last of them
  // overwrites cex_pattern and violated_property, which stay a matching pair.
  if (property_index < 0) {
    for (std::size_t i = 0; i < props.size(); ++i) check(i);
  } else {
    check(std::size_t(property_index));
  }
  return cex_found;
}

// Turns the states from one Value per latch into one byte string per pattern, counts the bytes,
// and ranks the patterns by how rare their bytes are. Latch 10 lands in byte 1, bit 2.
void RaritySimulation::update_scores(const std::vector<Value>& states) {
  TimeKeeper t(&update_scores_time);
  for (std::size_t p = 0; p < kPatterns; ++p) {
    std::vector<uint8_t>& ps = packed_states[p];
    std::fill(ps.begin(), ps.end(), 0);
    for (std::size_t j = 0; j < num_latches; ++j) {
      if (bit(states[j], p)) ps[j / 8] = uint8_t(ps[j / 8] | (1u << (j % 8)));
    }
  }
  // Every state is counted before any is scored: each count read below is
  // at least 1.
  for (std::size_t p = 0; p < kPatterns; ++p) {
    // Each group of 8 latches has its own 256 counters, indexed by the group's byte: byte 5 of
    // group 2 is counter 517. The counts accumulate over all rounds.
    for (std::size_t g = 0; g < num_groups; ++g) ++value_counts[256 * g + packed_states[p][g]];
  }
  for (std::size_t p = 0; p < kPatterns; ++p) {
    double s = 0;
    for (std::size_t g = 0; g < num_groups; ++g) {
      const double c = double(value_counts[256 * g + packed_states[p][g]]);
      // Rare bytes dominate through the square: counts of 1 and 2 give 1 + 0.25 = 1.25, counts of
      // 10 and 10 only 0.02.
      s += 1.0 / (c * c);
    }
    scores[p] = s;
  }
  selected_states.clear();
  selection_history.emplace_back();
  std::vector<uint64_t>& entry = selection_history.back();
  const double minus_inf = -std::numeric_limits<double>::infinity();
  // Picks the highest scores one after the other. The strict comparison lets the lowest pattern
  // number win a tie, and setting a picked score to minus infinity keeps that pattern from being
  // picked twice. Two patterns in the same state can still both be picked.
  for (std::size_t k = 0; k < num_selected; ++k) {
    std::size_t best = 0;
    double best_score = minus_inf;
    for (std::size_t p = 0; p < kPatterns; ++p) {
      if (scores[p] > best_score) {
        best_score = scores[p];
        best = p;
      }
    }
    scores[best] = minus_inf;
    selected_states.push_back(packed_states[best]);
    entry.push_back(best);
  }
}

// The way back from packed bytes to one Value per latch. It needs update_scores to have filled
// selected_states, and two words per selected state in every Value.
void RaritySimulation::compute_state(std::vector<Value>* states) {
  states->assign(num_latches, zeros());
  for (std::size_t j = 0; j < selected_states.size(); ++j) {
    for (std::size_t i = 0; i < num_latches; ++i) {
      if ((selected_states[j][i / 8] >> (i % 8)) & 1u) {
        // The 64 copies of selected state j: patterns 64j to 64j + 63.
        (*states)[i][2 * j] = 0xFFFFFFFFu;
        (*states)[i][2 * j + 1] = 0xFFFFFFFFu;
      }
    }
  }
}

void RaritySimulation::simulate() {
  TimeKeeper t(&simulate_time);
  GenModelSim<ValueMgr> sim(model);
  // compute_counterexample has to seed its generator by the same conversions, which carry the sign
  // of a negative seed into the upper bits; otherwise its draws would differ from those made here.
  Random random(static_cast<uint64_t>(static_cast<int64_t>(seed)));
  const int verb = opts.verb;
  sim.init();
  std::vector<Value> states, inputs;
  sim.get_state(&states);
  initial_state = states;
  if (check_for_counterexample(sim)) {
    if (verb >= 1)
      std::cout << "Counterexample found at round <0> iteration "
                << "[0] depth 0" << std::endl;
    compute_counterexample();
    return;
  }
  int32_t r = 0;
  // A round_num of 0 means no limit, and the loop then ends only with a counterexample. The
  // product is taken in 64 bits so that many restarts cannot overflow it.
  while (round_num == 0 || int64_t(restart_count) * restarts + r < round_num) {
    if (verb >= 1) std::cout << "Rarity simulation round <" << r << "> depth " << depth << std::endl;
    ++round_counter;
    sim.init(states);
    for (int32_t i = 0; i < frame_num; ++i) {
      generate_random_inputs(&inputs, random);
      sim.step(inputs);
      ++depth;
      sim.get_state(&states);
      if (verb >= 2) {
        std::cout << "Rarity simulation round <" << r << "> iteration [" << i << "] depth " << depth << std::endl;
      }
      if (check_for_counterexample(sim)) {
        if (verb >= 1) {
          std::cout << "Counterexample found at round <" << r << "> iteration ["
                    << uint32_t(uint32_t(r) * uint32_t(frame_num) + uint32_t(i)) << "] depth " << depth << std::endl;
        }
        compute_counterexample();
        return;
      }
    }
    // With restarts at 0 or below the search never goes back to the initial state. With 10, rounds
    // 0 to 10 run and the next one starts afresh.
    if (restarts <= 0 || r != restarts) {
      update_scores(states);
      compute_state(&states);
      ++r;
    } else {
      ++restart_count;
      // Each step made one call of generate_random_inputs, so this sum tells the replay how many
      // calls to skip.
      steps_before_restart += uint64_t(depth);
      depth = 0;
      round_counter = 0;
      selected_states.clear();
      // The history covers the current epoch alone, as the replay starts from the initial state
      // again. value_counts is kept, so values seen before the restart still count as less rare
      // after it.
      selection_history.clear();
      sim.init();
      sim.get_state(&states);
      r = 0;
    }
  }
}

// Follows the one failing pattern from the initial state with the three-valued simulator. Step s
// of the trace holds the latches of state s and the inputs applied to it, and the last step holds
// latches only, so a violation at depth d gives d + 1 steps.
bool RaritySimulation::compute_counterexample() {
  if (!cex_found) return false;
  TimeKeeper t(&compute_counterexample_time);
  cex_trace.assign(1, {});
  GenModelSim<xbool::ValueMgr> tsim(model);
  Random random(static_cast<uint64_t>(static_cast<int64_t>(seed)));
  const AigList& latches = model->statevars();
  const AigList& ins = model->inputs();
  std::vector<xbool::value> lv;
  for (std::size_t i = 0; i < latches.size(); ++i) {
    // Word 0 is enough: the simulator's init() gives a latch the same value in every pattern.
    const bool one = initial_state[i][0] != 0;
    lv.push_back(one ? 1 : 0);
    cex_trace[0].push_back(one ? latches[i] : AigManager::aig_not(latches[i]));
  }
  tsim.init(lv);
  // The pattern followed in each round of the last epoch: a pattern of
  // round k + 1 descends from the kept state of its block of 64.
  std::vector<uint64_t> path{uint64_t(cex_pattern)};
  // Walks back from the failing pattern to the first round. If pattern 130 failed and kCopies is
  // 64, it belongs to block 2, so entry 2 of the latest selection names its ancestor in the round
  // before; the same step on older entries reaches round 0.
  for (auto it = selection_history.rbegin(); it != selection_history.rend(); ++it) {
    const uint64_t p = path.back();
    path.push_back((*it)[std::size_t(p / kCopies)]);
  }
  std::reverse(path.begin(), path.end());
  std::vector<Value> inputs;
  // The generator of the search is not reseeded at a restart: the steps
  // before the last one used up draws the replay skips.
  for (uint64_t s = 0; s < steps_before_restart; ++s) generate_random_inputs(&inputs, random);
  std::size_t k = 0;
  int32_t i = 0;
  std::vector<xbool::value> iv(ins.size());
  for (int32_t s = 0; s < depth; ++s) {
    generate_random_inputs(&inputs, random);
    // A round is frame_num steps long; after that the pattern to follow changes to the next entry
    // of path.
    if (i == frame_num) {
      ++k;
      i = 0;
    }
    const std::size_t p = std::size_t(path[std::min(k, path.size() - 1)]);
    for (std::size_t j = 0; j < ins.size(); ++j) {
      iv[j] = bit(inputs[j], p) ? 1 : 0;
      cex_trace.back().push_back(iv[j] != 0 ? ins[j] : AigManager::aig_not(ins[j]));
    }
    tsim.step(iv);
    cex_trace.emplace_back();
    const std::vector<xbool::value>& st = tsim.current();
    for (std::size_t j = 0; j < latches.size(); ++j) {
      if (st[j] == 2) continue;
      cex_trace.back().push_back(st[j] == 1 ? latches[j] : AigManager::aig_not(latches[j]));
    }
    ++i;
  }
  return true;
}

int RaritySimulation::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) const {
  if (cex_trace.empty()) return -2;
  *out = cex_trace;
  return -1;
}

ProverStats RaritySimulation::get_stats(const std::string& prefix) const {
  ProverStats st;
  add_stat(st, prefix + "reached_depth", depth);
  add_stat(st, prefix + "reached_round", round_counter);
  add_stat(st, prefix + "restart_num", restart_count);
  add_stat(st, prefix + "simulate_time", simulate_time);
  add_stat(st, prefix + "update_scores_time", update_scores_time);
  add_stat(st, prefix + "compute_counterexample_time", compute_counterexample_time);
  add_stat(st, prefix + "check_for_counterexample_time", check_for_counterexample_time);
  add_stat(st, prefix + "reached_number_of_restarts", restart_count);
  // Must stay the last entry: RaritySimulationProver::get_stats moves the final one behind its own
  // prove_time.
  add_stat(st, prefix + "memory_used_mb", get_mem_used_bytes() / 1048576ul);
  return st;
}

std::string RaritySimulation::state_to_str(const std::vector<uint8_t>& packed) const {
  std::string s;
  for (std::size_t j = 0; j < num_latches && j / 8 < packed.size(); ++j)
    s += ((packed[j / 8] >> (j % 8)) & 1u) ? '1' : '0';
  return s;
}

std::string RaritySimulation::value_to_str(const std::vector<Value>& values, std::size_t k) {
  std::string s;
  for (const Value& v : values) s += bit(v, k) ? '1' : '0';
  return s;
}

// Checks the latest selection by repeating one step: states must be those before the last step and
// inputs the ones applied in it, with selected_states still as update_scores left them. It goes on
// after a mismatch, so one call reports all wrong latches on stderr.
bool RaritySimulation::debug_best_is_reachable(const std::vector<Value>& states,
                                               const std::vector<Value>& inputs) const {
  if (num_selected == 0 || selection_history.empty()) return true;
  const std::vector<uint64_t>& best = selection_history.back();
  const AigList& latches = model->statevars();
  bool ok = true;
  for (std::size_t j = 0; j < num_selected && j < best.size() && j < selected_states.size(); ++j) {
    const std::size_t p = std::size_t(best[j]);
    GenModelSim<xbool::ValueMgr> tsim(model);
    std::vector<xbool::value> lv(latches.size());
    for (std::size_t i = 0; i < latches.size() && i < states.size(); ++i) lv[i] = bit(states[i], p) ? 1 : 0;
    tsim.init(lv);
    std::vector<xbool::value> iv(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) iv[i] = bit(inputs[i], p) ? 1 : 0;
    tsim.step(iv);
    const std::vector<xbool::value>& now = tsim.current();
    const std::vector<uint8_t>& want = selected_states[j];
    for (std::size_t i = 0; i < latches.size() && i < now.size(); ++i) {
      const int x = i / 8 < want.size() && ((want[i / 8] >> (i % 8)) & 1u) ? 1 : 0;
      const std::string text = model->aigmgr()->aig2str(latches[i]);
      if (now[i] == 2) {
        std::fprintf(stderr, "round %zu, BAD VALUE for state var at %zu: %s := X\n", j, i, text.c_str());
        ok = false;
      } else if (now[i] != x) {
        std::fprintf(stderr, "round %zu, best: %zu, BAD VALUE for state var at %zu: %s := %s, x = %d\n", j, p, i,
                     text.c_str(), now[i] == 1 ? "T" : "F", x);
        ok = false;
      }
    }
  }
  return ok;
}

// ----------------------------------------------------------------- engine

namespace {

// The first step at which the trace, replayed on the model from its first
// step's latch values with its inputs (absent ones 0), violates the
// property (under the constraint), or -1 when none does.
int first_violation(Model& m, const std::vector<std::vector<unsigned long>>& trace, std::size_t prop) {
  if (trace.empty() || prop >= m.properties().size()) return -1;
  GenModelSim<xbool::ValueMgr> sim(&m);
  auto index = [](Aig l) { return int64_t(AigManager::get_node(l)->left); };
  auto values_of = [&](const AigList& vars, const std::vector<unsigned long>& step) {
    std::unordered_map<int64_t, xbool::value> given;
    for (const unsigned long l : step) given[index(AigManager::positive(l))] = AigManager::is_negated(l) ? 0 : 1;
    std::vector<xbool::value> out;
    for (const Aig x : vars) {
      const auto it = given.find(index(x));
      out.push_back(it == given.end() ? 0 : it->second);
    }
    return out;
  };
  const Aig p = m.properties()[prop].lit;
  std::vector<xbool::value> st = values_of(m.statevars(), trace[0]);
  for (std::size_t t = 0; t < trace.size(); ++t) {
    const std::vector<xbool::value> in = values_of(m.inputs(), trace[t]);
    // Setting latches and inputs together evaluates the gates for step t itself, so a property
    // over gates or inputs is judged in the step it belongs to.
    sim.init(st, in, false);
    xbool::value ok = 2, c = 2;
    sim.get(p, ok);
    sim.get(m.constraint(), c);
    // A violation counts only if the constraint was 1 in every step up to it; an unknown value (2)
    // is not enough.
    if (c != 1) return -1;
    if (ok == 0) return int(t);
    sim.step(in);
    st = sim.current();
  }
  return -1;
}

}  // namespace

RaritySimulationProver::RaritySimulationProver(const Options& o, Model* m, unsigned long index)
    : opts(o), model(m), own_model(nullptr), property_index(index), given(m) {
  if (index >= m->properties().size()) throw error("no property " + std::to_string(index));
  // Without a round limit a round that simulates no step repeats for ever.
  if (o.rarity_frame_num <= 0 && o.rarity_round_num == 0) {
    throw error("-rarity-frame-num must be positive unless -rarity-round-num limits the rounds");
  }
  relenc_enabled = o.rarity_relenc_opt;
}

RaritySimulationProver::~RaritySimulationProver() = default;

bool RaritySimulationProver::model_has_constraints() const {
  return model->constraint() != model->aigmgr()->aig_true();
}

int RaritySimulationProver::prove() {
  TimeKeeper t(&prove_time);
  if (model_has_constraints()) return 2;
  // Has to run before the simulation is created, which takes the model pointer and sizes its
  // tables by the latch count.
  if (relenc_enabled) try_relenc_optimization();
  simulation = std::make_unique<RaritySimulation>(opts, model);
  // Placed after the simulation is created, so get_stats still has entries to report for a
  // liveness property.
  if (model->properties()[property_index].kind == Property::LIVE) return 2;
  simulation->property_index = int32_t(property_index);
  simulation->simulate();
  if (!simulation->cex_found) return 2;
  // A recoded model must not change the behaviour: its trace counts only
  // once it replays on the given model. The check after a step reads the
  // gates and inputs of the step just taken but the latches of the state it
  // reaches, so a property over gates or inputs fails one step before the
  // trace's last: the trace ends at the first step that violates it.
  const int at = first_violation(*given, simulation->cex_trace, property_index);
  if (at < 0) {
    // With the trace empty, get_counterexample_trace answers -2, in line with the result 2.
    simulation->cex_trace.clear();
    return 2;
  }
  simulation->cex_trace.resize(std::size_t(at) + 1);
  return 0;
}

ProverStats RaritySimulationProver::get_stats() {
  ProverStats st;
  if (!simulation) return st;
  add_stat(st, "performed_relenc_optimization", relenc_performed ? 1 : 0);
  add_stat(st, "relenc_optimization_time", relenc_optimization_time);
  ProverStats sim = simulation->get_stats("");
  st.insert(st.end(), sim.begin(), sim.end() - 1);
  add_stat(st, "prove_time", prove_time);
  st.push_back(sim.back());
  return st;
}

int RaritySimulationProver::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) {
  if (!simulation) return -2;
  const int r = simulation->get_counterexample_trace(out);
  return r == -1 ? -1 : -2;
}

bool RaritySimulationProver::get_final_invariant(std::vector<std::vector<unsigned long>>* /*out*/) { return false; }

// Rebuilds the model in a fresh manager so that latches fed straight from an input become 0
// whenever the valid latch falls. Patterns that have left the valid transitions then agree on
// these latches. Everything is prepared in a local model, and each early return leaves the engine
// on the model it had.
void RaritySimulationProver::try_relenc_optimization() {
  TimeKeeper t(&relenc_optimization_time);
  PatternRel2Fn pat(opts, *model);
  relenc_performed = false;
  if (!pat.init_found || !pat.valid_found) return;
  // The valid latch is looked up by its positive literal: a negated one is
  // left alone.
  if (AigManager::is_negated(pat.valid_literal)) return;
  Model nm(nullptr);
  AigManager& g = *model->aigmgr();
  AigManager& h = *nm.aigmgr();
  std::unordered_map<Aig, Aig> image;
  auto img = [&](Aig l, Aig* out) {
    const auto it = image.find(AigManager::positive(l));
    if (it == image.end()) return false;
    *out = AigManager::is_negated(l) ? AigManager::aig_not(it->second) : it->second;
    return true;
  };
  auto var_index = [](Aig l) { return int(int64_t(AigManager::get_node(l)->left)); };
  image[g.aig_true()] = h.aig_true();
  for (const Aig x : model->inputs()) {
    // Variables keep their indices, which is how first_violation matches a trace of the recoded
    // model with the given one.
    const Aig v = h.aig_var(var_index(x));
    nm.add_aiger_input(v);
    image[x] = v;
  }
  for (const Aig x : model->statevars()) image[x] = h.aig_var(var_index(x));
  nm.set_next_var(model->next_var());
  std::vector<Aig> ands = g.and_nodes();
  std::sort(ands.begin(), ands.end(), aig_lt);
  for (const Aig n : ands) {
    const AigManager::Aig_* node = AigManager::get_node(n);
    Aig a, b;
    // A gate with a child that has no image is passed over without an error; it matters only if a
    // literal needed below depends on it.
    if (img(node->left, &a) && img(node->right, &b)) image[n] = h.aig_and(a, b);
  }
  // Every literal the new model needs must have an image; otherwise the
  // recoding would change the model and is given up.
  Aig vinit, vnext;
  const Aig valid = Aig(pat.valid_literal);
  if (!img(model->init_value(valid), &vinit) || !img(model->next_value(valid), &vnext)) return;
  struct L {
    Aig var, init, next;
  };
  std::vector<L> latches{{image[valid], vinit, vnext}};
  for (const Aig x : model->statevars()) {
    if (x == valid) continue;
    Aig init, next;
    if (!img(model->init_value(x), &init) || !img(model->next_value(x), &next)) return;
    // The next value is and-ed with the next value of the valid latch: a latch loading input i
    // loads i while valid stays 1 and 0 once it turns 0. The lookup uses the positive literal, so
    // latches loading a negated input are masked too.
    if (pat.l2i_pairs.count(AigManager::positive(model->next_value(x))) != 0) next = h.aig_and(vnext, next);
    latches.push_back({image[x], init, next});
  }
  std::vector<std::pair<Aig, enum Property::kind>> props;
  // The order of the properties is kept, so property_index means the same property in both models.
  for (const Property& p : model->properties()) {
    Aig l;
    if (!img(p.lit, &l)) return;
    props.emplace_back(l, p.kind);
  }
  Aig c;
  if (!img(model->constraint(), &c)) return;
  for (const L& l : latches) nm.add_aiger_latch(l.var, l.init, l.next);
  for (const auto& [l, k] : props) nm.add_aiger_property(l, k);
  nm.set_aiger_constraint(c);
  nm.transfer_to(own_model);
  model = &own_model;
  relenc_performed = true;
}

// -------------------------------------------------------------- recogniser

PatternRel2Fn::PatternRel2Fn(const Options& o, Model& m)
    : opts(o), model(m), property_index(m.properties().size() == 1 ? 0 : -1) {
  // The order matters: find_del_init and find_valid both read what find_init found. With more or
  // fewer than one property property_index is -1, and find_valid then finds nothing.
  find_l2i_pairs();
  find_init();
  find_del_init();
  find_valid();
}

void PatternRel2Fn::find_l2i_pairs() {
  l2i_pairs.clear();
  for (const Aig x : model.statevars()) {
    const Aig n = AigManager::positive(model.next_value(x));
    // Keyed by the input, so when two latches load the same input the later one replaces the
    // earlier; the recoding only asks whether the key exists.
    if (model.is_inputvar(n)) l2i_pairs[n] = AigManager::positive(x);
  }
}

void PatternRel2Fn::find_init() {
  init_found = false;
  for (const Aig x : model.statevars()) {
    // Such a latch is 1 from the first step on, and if it starts at 0 it marks the initial state.
    // Its initial value is not looked at, and the first match is taken.
    if (model.next_value(x) == model.aigmgr()->aig_true()) {
      init_found = true;
      init_latch = AigManager::positive(x);
      return;
    }
  }
}

void PatternRel2Fn::find_del_init() {
  del_init_found = false;
  if (!init_found) return;
  for (const Aig x : model.statevars()) {
    if (model.next_value(x) == init_latch) {
      del_init_found = true;
      del_init_latch = AigManager::positive(x);
      return;
    }
  }
}

void PatternRel2Fn::find_valid() {
  valid_found = false;
  if (!init_found || property_index < 0) return;
  if (std::size_t(property_index) >= model.properties().size()) {
    std::cout << "Specified a property index out of bouds" << std::endl;
    return;
  }
  const Aig p = AigManager::positive(model.properties()[std::size_t(property_index)].lit);
  // The property must be an AND, under either sign, with a latch as a child. The left child is
  // tried first, so it wins when both are latches.
  if (!AigManager::is_and(p)) return;
  const AigManager::Aig_* pn = AigManager::get_node(p);
  Aig v;
  if (model.is_statevar(AigManager::positive(pn->left))) {
    v = pn->left;
  } else if (model.is_statevar(AigManager::positive(pn->right))) {
    v = pn->right;
  } else {
    return;
  }
  const Aig nx = model.next_value(AigManager::positive(v));
  // The next value must be an OR of two ANDs, which the graph stores as not (not (a and b) and not
  // (c and d)). This is the form a choice between two cases takes, here between the initial step
  // and the later ones.
  if (!AigManager::is_negated(nx) || !AigManager::is_and(nx)) return;
  const AigManager::Aig_* nn = AigManager::get_node(nx);
  if (!AigManager::is_negated(nn->left) || !AigManager::is_negated(nn->right)) return;
  if (!AigManager::is_and(nn->left) || !AigManager::is_and(nn->right)) return;
  const Aig not_init = AigManager::aig_not(Aig(init_latch));
  for (const Aig ab : {Aig(nn->left), Aig(nn->right)}) {
    const AigManager::Aig_* an = AigManager::get_node(ab);
    // The case guarded by the negated init_latch applies while that latch is 0, and its other
    // child is the condition on the initial state.
    if (an->left == not_init) {
      init_condition = an->right;
    } else if (an->right == not_init) {
      init_condition = an->left;
    }
  }
  valid_found = true;
  // The sign is kept as the property uses it; try_relenc_optimization gives up on a negated one.
  valid_literal = v;
}

}  // namespace brenlox
