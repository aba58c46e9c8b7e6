// The ternary simulator and the simulation of sequential simplification.
#include "aig/model/tsim.h"

#include <iostream>

namespace brenlox {

namespace {

// Simulates the model over 0, 1 and 2, where 2 is an unknown value (X), and draws facts about
// latches from the states reached. simulate steps a GenModelSim with all inputs X until a state
// repeats or all latches are X, filling states and a summary per latch in latch_info. The query
// methods of TSim answer from these records, so simulate has to run first. An AND is 0 as soon as
// one side is 0, even if the other is X; 1 with X gives X.
xbool::value and_value(xbool::value a, xbool::value b) {
  if (a == 0 || b == 0) return 0;
  return a == 1 && b == 1 ? 1 : 2;
}

}  // namespace

template <class VM>
GenModelSim<VM>::GenModelSim(Model* m, VM) : model(m), ands(m->aigmgr()->and_nodes()) {
  // The table is sized, and ands filled, from the manager as it is now, so nodes added later are
  // not covered by this simulator.
  values.assign(std::size_t(m->aigmgr()->next_id()), 2);
}

template <class VM>
void GenModelSim<VM>::evaluate() {
  // This is a single pass, so the list must put a node after its operands.
  for (const Aig n : ands) {
    const AigManager::Aig_* node = AigManager::get_node(n);
    value a, b;
    get(node->left, a);
    get(node->right, b);
    values[n] = and_value(a, b);
  }
}

template <class VM>
void GenModelSim<VM>::init(const std::vector<value>& latches, const std::vector<value>& inputs, bool use_init) {
  state.clear();
  values[model->aigmgr()->aig_true()] = 1;
  const AigList& sv = model->statevars();
  for (std::size_t i = 0; i < sv.size(); ++i) {
    const value v = i < latches.size() ? latches[i] : 2;
    values[sv[i]] = v;
    state.push_back(v);
  }
  const AigList& in = model->inputs();
  for (std::size_t j = 0; j < in.size(); ++j) values[in[j]] = j < inputs.size() ? inputs[j] : 2;
  evaluate();
  if (use_init) {
    // An init value may depend on other latches, so all of them are read before the next loop
    // overwrites the latch entries.
    for (std::size_t i = 0; i < sv.size(); ++i) get(model->init_value(sv[i]), state[i]);
    for (std::size_t i = 0; i < sv.size(); ++i) values[sv[i]] = state[i];
  }
}

template <class VM>
void GenModelSim<VM>::init(const std::vector<value>& latches) {
  init(latches, std::vector<value>(), false);
}

template <class VM>
void GenModelSim<VM>::step(const std::vector<value>& inputs) {
  values[model->aigmgr()->aig_true()] = 1;
  const AigList& sv = model->statevars();
  for (std::size_t i = 0; i < sv.size(); ++i) values[sv[i]] = state[i];
  const AigList& in = model->inputs();
  for (std::size_t j = 0; j < in.size(); ++j) values[in[j]] = j < inputs.size() ? inputs[j] : 2;
  evaluate();
  // Latches change together, so all next values are read before one is written. With a=0, b=1 and
  // each taking the other's value, a merged loop would give 1,1 instead of 1,0. Afterwards the
  // latch entries hold the new state, while the AND entries still belong to the old one.
  for (std::size_t i = 0; i < sv.size(); ++i) get(model->next_value(sv[i]), state[i]);
  for (std::size_t i = 0; i < sv.size(); ++i) values[sv[i]] = state[i];
}

template <class VM>
std::string GenModelSim<VM>::state2str(const std::vector<value>& s) {
  std::string out;
  for (const value v : s) out += v == 0 ? '0' : v == 1 ? '1' : 'x';
  return out;
}

template class GenModelSim<xbool::ValueMgr>;

namespace {

// States by content, for the cycle check.
struct StateIdx_hash_eq {
  const std::vector<std::vector<xbool::value>>* states;
  // Keys are indices, but hash and equality go by content: {1, 0, 2} hashes through 1 and 5 to 27.
  // A state must be in states before its index is looked up, and must not change once inserted.
  std::size_t operator()(int i) const {
    uint64_t h = 0;
    for (const xbool::value v : (*states)[std::size_t(i)]) h = 5 * h + uint64_t(v);
    return std::size_t(h);
  }
  bool operator()(int a, int b) const { return (*states)[std::size_t(a)] == (*states)[std::size_t(b)]; }
};

}  // namespace

// With prev {1, 1, 0}, cur {1, 0, 2} becomes {1, 2, 2} and the result is 1; a latch that is X
// already does not count.
int TSim::abstract_cur_state(std::vector<xbool::value>& cur, const std::vector<xbool::value>& prev) {
  int n = 0;
  for (std::size_t i = 0; i < cur.size() && i < prev.size(); ++i) {
    if (cur[i] != prev[i] && cur[i] != 2) {
      cur[i] = 2;
      ++n;
    }
  }
  return n;
}

void TSim::simulate(int abstract_after) {
  states.clear();
  latch_info.clear();
  const AigList& sv = model->statevars();
  const AigManager& m = *model->aigmgr();
  GenModelSim<xbool::ValueMgr> sim(model);
  std::vector<xbool::value> s0;
  for (const Aig l : sv) {
    const Aig iv = model->init_value(l);
    const xbool::value v = iv == m.aig_true() ? 1 : iv == m.aig_false() ? 0 : 2;
    s0.push_back(v);
    latch_info[l] = v == 2 ? ValInfo(kXSeen | 2) : ValInfo(v);
  }
  states.push_back(s0);
  StateIdx_hash_eq he{&states};
  std::unordered_map<int, int, StateIdx_hash_eq, StateIdx_hash_eq> table(16, he, he);
  table.emplace(0, 0);
  sim.init(s0);
  if (verb > 2) std::cout << "tsim: reached state 0: " << GenModelSim<xbool::ValueMgr>::state2str(s0) << std::endl;
  bool abstracted = false;
  cycle_start = -1;
  const std::vector<xbool::value> no_inputs(model->inputs().size(), 2);
  for (int i = 1;;) {
    sim.step(no_inputs);
    std::vector<xbool::value> s;
    for (const Aig l : sv) {
      xbool::value v;
      sim.get(l, v);
      s.push_back(v);
    }
    bool concrete = false;
    for (std::size_t j = 0; j < sv.size(); ++j) {
      ValInfo& info = latch_info[sv[j]];
      concrete = concrete || s[j] != 2;
      // Once X was seen the entry is final. A 2 without the flag means the latch took both 0 and 1
      // but not X.
      if ((info & kXSeen) != 0) continue;
      if (s[j] == 2) {
        info = ValInfo(kXSeen | 2);
      } else if (xbool::value(info & 0x7f) != s[j]) {
        info = 2;
      }
    }
    const int n = int(states.size());
    states.push_back(s);
    // A model without latches also ends here, after its first step.
    if (!concrete) {
      if (verb > 0) {
        std::cout << "tsim: reached all X state" << std::endl;
        std::cout << "tsim: performed " << states.size() << " steps" << std::endl;
      }
      return;
    }
    if (verb > 2)
      std::cout << "tsim: reached state " << n << ": " << GenModelSim<xbool::ValueMgr>::state2str(s) << std::endl;
    auto it = table.find(n);
    // With abstract_after 200 the first abstraction can come at step 210, then at every tenth
    // step; 0 or less turns it off.
    if (it == table.end() && abstract_after > 0 && i > abstract_after && i % 10 == 0) {
      // Forces long sequences to settle: latches that changed in this step
      // become X (their value information stays).
      const std::vector<xbool::value> before = states.back();
      if (abstract_cur_state(states.back(), states[std::size_t(n - 1)]) > 0) {
        // A latch made X here was X in a state: it is neither constant nor
        // equal to another.
        for (std::size_t j = 0; j < sv.size(); ++j) {
          if (before[j] != 2 && states.back()[j] == 2) latch_info[sv[j]] = ValInfo(kXSeen | 2);
        }
        sim.init(states.back());
        abstracted = true;
      }
      // The content, and with it the hash, may have changed, so the earlier lookup no longer
      // counts.
      it = table.find(n);
    }
    if (it == table.end()) {
      table.emplace(n, n);
      ++i;
      continue;
    }
    // After an abstraction the states no longer form an exact run, so cycle_start stays -1. The
    // repeated state remains as the last entry of states.
    if (!abstracted) cycle_start = it->second;
    if (verb > 0) {
      std::cout << "tsim: performed " << states.size() << " steps" << std::endl;
      if (cycle_start >= 0) std::cout << "tsim: found cycle from " << cycle_start << std::endl;
    }
    return;
  }
}

// A result of 0 means no constant, and get_reached tests for it, so both constant literals must
// differ from 0.
Aig TSim::is_const(Aig latch) const {
  const auto it = latch_info.find(latch);
  if (it == latch_info.end() || (it->second & kXSeen) != 0) return 0;
  const AigManager& m = *model->aigmgr();
  const int v = it->second & 0x7f;
  return v == 0 ? m.aig_false() : v == 1 ? m.aig_true() : 0;
}

bool TSim::is_concrete(Aig latch) const {
  const auto it = latch_info.find(latch);
  return it != latch_info.end() && (it->second & kXSeen) == 0;
}

// Gives one row per latch in the order of statevars, with one bit per state. Latches that are
// constant or were X keep an empty row, so positions still match.
void TSim::extract_concrete_states(std::vector<std::vector<bool>>* out) const {
  out->clear();
  const AigList& sv = model->statevars();
  for (std::size_t j = 0; j < sv.size(); ++j) {
    out->emplace_back();
    const auto it = latch_info.find(sv[j]);
    if (it == latch_info.end() || it->second != 2) continue;
    for (const auto& s : states) out->back().push_back(s[j] != 0);
  }
}

Aig TSim::get_reached(const std::unordered_map<Aig, Aig>* subst) {
  AigManager& m = *model->aigmgr();
  const AigList& sv = model->statevars();
  Aig r = m.aig_false();
  bool any_free = false;
  for (const auto& s : states) {
    Aig cube = m.aig_true();
    for (std::size_t j = 0; j < sv.size(); ++j) {
      // Constant and substituted latches are left out of the cubes, because the equalities in c
      // pin them down. An X latch adds no literal, which leaves it open in that state.
      if (is_const(sv[j]) != 0 || (subst != nullptr && subst->count(sv[j]) != 0)) continue;
      any_free = true;
      if (s[j] == 1) cube = m.aig_and(cube, sv[j]);
      if (s[j] == 0) cube = m.aig_and(cube, AigManager::aig_not(sv[j]));
    }
    // This is an OR written with AND and NOT: states {0, 1} and {1, X} over a and b give (!a & b)
    // | a.
    r = AigManager::aig_not(m.aig_and(AigManager::aig_not(r), AigManager::aig_not(cube)));
  }
  Aig c = m.aig_true();
  for (const Aig l : sv) {
    const Aig k = is_const(l);
    if (k != 0) {
      c = m.aig_and(c, m.aig_iff(l, k));
    } else if (subst != nullptr && subst->count(l) != 0) {
      c = m.aig_and(c, m.aig_iff(l, subst->at(l)));
    }
  }
  // Without a free latch, r says nothing useful; if no states were recorded it would even be
  // false, so c alone is returned.
  return any_free ? m.aig_and(c, r) : c;
}

}  // namespace brenlox
