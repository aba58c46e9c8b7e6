// Ternary (0, 1, X) simulation of AIG models: the simulator over a flat list
// of AND nodes, and the simulation from the initial state with unknown
// inputs that finds constant and equal latches for sequential
// simplification.
#ifndef BRENLOX_AIG_TSIM_H
#define BRENLOX_AIG_TSIM_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "aig/model/model.h"

namespace brenlox {

namespace xbool {
// 0 false, 1 true, 2 unknown.
typedef int value;
inline value neg(value v) { return v == 2 ? 2 : 1 - v; }
// The value manager the simulator is instantiated with; it holds nothing.
struct ValueMgr {};
}  // namespace xbool

// Values by node id; reading or writing beyond the end extends the table
// with 0 (false).
class XValueMap {
 public:
  xbool::value& operator[](Aig l) { return at(AigManager::get_id(l)); }
  xbool::value& at(uint64_t id) {
    if (id >= table_.size()) table_.resize(id + 1, 0);
    return table_[id];
  }
  void assign(std::size_t n, xbool::value v) { table_.assign(n, v); }

 private:
  std::vector<xbool::value> table_;
};

template <class ValueMgr>
class GenModelSim {
 public:
  typedef xbool::value value;

  explicit GenModelSim(Model* m, ValueMgr = ValueMgr());

  // Sets the latches (and inputs; X when not given), evaluates the logic;
  // with `use_init` the latches then take their initial values' values.
  void init(const std::vector<value>& latches, const std::vector<value>& inputs, bool use_init);
  void init(const std::vector<value>& latches);
  // One transition under the inputs: the latches move to their next values.
  void step(const std::vector<value>& inputs);
  void get(Aig lit, value& out) {
    const value v = values[lit];
    out = AigManager::is_negated(lit) ? xbool::neg(v) : v;
  }
  const std::vector<value>& current() const { return state; }
  static std::string state2str(const std::vector<value>& s);

 private:
  void evaluate();

  Model* model;
  std::vector<value> state;
  XValueMap values;
  // The AND nodes that existed at construction, operands first.
  std::vector<Aig> ands;
};

class TSim {
 public:
  // Per latch: the low 7 bits 0 or 1 while every value so far was that
  // value, 2 once both occurred; the top bit: X occurred (value then 2).
  typedef uint8_t ValInfo;
  static constexpr ValInfo kXSeen = 0x80;

  TSim(Model* m, int v) : model(m), verb(v) {}

  // From the initial state with every input X until a state repeats (or
  // every latch is X); from step `abstract_after` on, every tenth step
  // turns changing latches into X, which then count as having been X.
  void simulate(int abstract_after);
  // The constant a latch keeps in every simulated state, else 0.
  Aig is_const(Aig latch) const;
  bool is_concrete(Aig latch) const;
  int get_cycle_start() const { return cycle_start; }
  static int abstract_cur_state(std::vector<xbool::value>& cur, const std::vector<xbool::value>& prev);
  // The disjunction of the simulated states over the latches that are not
  // constant and not substituted, conjoined with the equalities of the
  // constants and of the substitution.
  Aig get_reached(const std::unordered_map<Aig, Aig>* subst);
  // Per latch that took both values and never X, its value in each stored
  // state; an empty vector for the others.
  void extract_concrete_states(std::vector<std::vector<bool>>* out) const;

  const std::vector<std::vector<xbool::value>>& get_states() const { return states; }

 private:
  Model* model;
  int verb;
  std::vector<std::vector<xbool::value>> states;
  std::unordered_map<Aig, ValInfo> latch_info;
  int cycle_start = -1;
};

}  // namespace brenlox

#endif
