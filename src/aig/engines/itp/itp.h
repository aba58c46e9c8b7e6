// Interpolation partitions of the AIG engines: groups of clauses in one
// proof-recording SAT solver, each converted by a converter of its own,
// that share one SAT variable for every AIG variable (input, latch or
// next-state variable); McMillan interpolants between any set of groups and
// the rest; and the relational unroller whose timed copies the engines put
// into the groups and whose interpolants it maps back to the model.
#ifndef BRENLOX_AIG_ITP_H
#define BRENLOX_AIG_ITP_H

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "aig/cnf/cnf.h"
#include "aig/model/model.h"

namespace brenlox {

class ItpUnroll;

class ItpManager {
 public:
  // Keeps the manager and the solver (neither owned) and the conversion
  // method of every group.
  ItpManager(AigManager* mgr, SatSolver* solver, bool simple_cnf);
  ~ItpManager();
  ItpManager(const ItpManager&) = delete;
  ItpManager& operator=(const ItpManager&) = delete;

  // Opens the next group (numbered from 0); its converter takes a variable
  // for the constant at once.
  int new_group();
  std::size_t num_groups() const { return converters.size(); }

  // The group's literal of `lit`, converting its cone in the group on first
  // use with the shared variables of its AIG variables.
  SatLit clausify(AigManager::Aig lit, int group);
  SatLit lookup(AigManager::Aig lit, int group) const { return converters[group]->lookup(lit); }
  // Records a variable of the caller's (an activation variable) in a group.
  void set_group(int var, int group);

  // A clause the engine adds for a group directly to the solver. It must
  // hold a variable of the group that is no AIG variable's: a clause over
  // shared variables alone would count as a clause of every group that
  // holds them, and the interpolant would no longer contradict those.
  void add_clause(const std::vector<SatLit>& clause, int group);
  // Asserts a literal that `clausify` gave for the group; a shared variable
  // is asserted through a fresh variable of the group.
  void assert_lit(SatLit lit, int group);

  bool solve(const std::vector<SatLit>& assumptions) { return solver->solve(assumptions); }

  // The interpolant of the refutation `proof` (the solver's root after an
  // unsatisfiable answer) with the groups `b` as the B side and all others
  // as the A side: implied by the A groups and the assumptions of theirs,
  // inconsistent with the B groups and their assumptions, over the AIG
  // variables both sides share. With an unroller it is a literal of the
  // model's manager over the model's own variables, else one of this
  // manager's over the variables as converted. Throws Prover::error for a
  // leaf without literals, which no proof-recording solver writes.
  Aig interpolant_base(unsigned long proof, const std::vector<int>& b, ItpUnroll* unroller);
  Aig interpolant(unsigned long proof, const std::vector<int>& b) { return interpolant_base(proof, b, nullptr); }
  // The interpolants of `interpolant_base` for the B sides `b`, `b`
  // without its last group, and so on down to one group, in that order
  // (the cuts of an unrolling whose groups `b` lists from the last step
  // backwards), from one walk over the proof. With `into` they are built
  // in that manager instead, over its variables of the same indices: a
  // caller that only wants their functions keeps the gates out of the
  // manager of the variables, where they would stay for good.
  std::vector<Aig> interpolant_sequence(unsigned long proof, const std::vector<int>& b, ItpUnroll* unroller,
                                        AigManager* into = nullptr);

  // Whether the literal's variable is held by one of the groups: a B
  // variable when they are the B side.
  bool in_groups(SatLit lit, const std::vector<int>& groups) const { return on_side(lit, side_of(groups)); }
  // The AIG literal of a SAT literal over a shared variable (with an
  // unroller, over the model's variables); 0 for any other variable.
  Aig getvar(SatLit lit, ItpUnroll* unroller) const;
  // Drops the converters' cached conversion data; literals stay valid.
  void gc();
  // The same for one group that takes no more conversions.
  void gc(int group) { converters[std::size_t(group)]->gc(); }
  // From now on `interpolant_base` keeps the labels of proof nodes from
  // one call to the next, per B side: the refutations of one incremental
  // solver share the derivations of its learned clauses, and each call
  // labels only what is new. The solver holds every labelled node, so
  // that no number is freed and reused while its label is kept; a
  // variable that joins a further group drops the kept labels. A solver
  // that cannot hold nodes keeps nothing. The manager must go before the
  // solver.
  void keep_proof_labels() { keep_labels = true; }
  // The groups opened from now on make only the variables of AIG
  // variables decisions of the solver (see CnfConv).
  void decide_on_variables_only() { variables_only = true; }

  // The variables recorded for a group, and the largest of all groups.
  const SatLitSet& group_vars(int group) const { return *vars[group]; }
  int max_var() const { return max_var_; }
  // The shared variable of an AIG variable's node, 0 when it has none.
  int shared_var(AigManager::Aig lit) const { return var_of_node.get(lit); }

 private:
  struct Scratch;
  void add_vars(AigManager::Aig lit, int group);
  // A flag per group, set for the listed ones; whether a group flagged in
  // `side` holds the literal's variable.
  std::vector<char> side_of(const std::vector<int>& groups) const;
  bool on_side(SatLit lit, const std::vector<char>& side) const;

  AigManager* aigmgr;
  SatSolver* solver;
  bool simple_cnf;
  // Whether proof-node labels are kept between interpolants of one proof
  // (`keep_proof_labels`); dropped when a variable changes side.
  bool keep_labels = false;
  bool variables_only = false;  // what the groups opened from now on decide on
  // Times a variable already in a group joined another one: a change of
  // side for the labels of the proof nodes that read it.
  uint64_t group_changes = 0;
  AigIdMap<int> var_of_node;
  std::unordered_map<int, AigManager::Aig> node_of_var;
  std::vector<AigManager::Aig> walk_stack;
  std::vector<std::unique_ptr<CnfConv>> converters;
  std::vector<std::unique_ptr<SatLitSet>> vars;
  // Per variable, the groups whose sets hold it, in the order they took it.
  std::vector<std::vector<int>> var_groups;
  std::vector<std::unique_ptr<SatSolver>> recorders;
  SeenMap visited;
  int max_var_ = 0;
  std::unique_ptr<Scratch> scratch;
};

// Rebuilds a formula of few variables with every gate merged into the
// first gate, variable or constant of its cone that computes the same
// function or its negation. The functions are compared as whole truth
// tables (a simulation of every assignment of the cone's variables), so a
// merge is exact and needs no solver; a cone over more variables is left
// as it is. Interpolants taken from refutations are circuits of the proof,
// mostly redundant, and the elements that conjoin them grow with every
// strengthening unless their equal gates are shared.
class ConeSweeper {
 public:
  // Cones of up to `max_vars` variables are swept.
  explicit ConeSweeper(int max_vars) : max_vars_(max_vars) {}
  // The most words the truth tables of one sweep may take (128 MB).
  static constexpr std::size_t kMaxTableWords = std::size_t(1) << 24;
  // Sets *out to `f` swept in `m` and returns true; false (and *out
  // unchanged) when its cone reads more than `max_vars` variables or its
  // truth tables would take more than kMaxTableWords words.
  bool sweep(AigManager& m, AigManager::Aig f, AigManager::Aig* out);
  // The same for several formulas at once, in place: their gates are
  // merged across them too.
  bool sweep(AigManager& m, std::vector<AigManager::Aig>& fs);

 private:
  // The most variables a swept cone may read.
  int max_vars_;
  // Scratch of a sweep: the cone in post-order with each node's position,
  // the truth tables (`words` per node, in the order of `order`), the
  // rebuilt literal of each node, per hash of a table the positions of the
  // nodes that represent it, and the walk's stack.
  std::vector<AigManager::Aig> order;
  AigIdMap<uint32_t> position;
  std::vector<uint64_t> tables;
  std::vector<AigManager::Aig> rebuilt;
  std::unordered_map<uint64_t, std::vector<std::size_t>> classes;
  std::vector<AigManager::Aig> stack;
};

// The states that answered the satisfiable queries of a fixpoint check
// over a sequence of elements S_0, S_1, ...: query i asks for a state of
// S_i outside S_0 ... S_{i-1}. The elements only shrink between checks
// (they are strengthened by conjunction) and new ones come at the end, so
// a state that answered query i stays outside S_0 ... S_{i-1} for good and
// answers it again while it is still in S_i: most queries keep their
// answer from one check to the next, and a satisfiable one costs the
// solver an assignment of every variable of the elements.
class SequenceWitnesses {
 public:
  void clear() {
    states.clear();
    held.clear();
    flat_seq.clear();
  }
  // Whether the state recorded for query i is in seq[i], by ternary
  // simulation (a variable without a value is unknown: no answer). An
  // element that is the conjunction of the one the state was last found
  // in with a new interpolant costs the simulation of the interpolant.
  bool holds(const AigManager& m, std::size_t i, const std::vector<AigManager::Aig>& seq);
  // Records for query i the values that the solver's last model gives the
  // variables `vars` (those the converter has a literal for).
  void record(std::size_t i, SatSolver& s, const CnfConv& conv, const std::vector<AigManager::Aig>& vars);
  // Whether `state` (from anywhere) answers query i, that is lies in
  // seq[i] and in none of seq[0] ... seq[i-1]; if so it becomes the
  // query's witness.
  bool adopt(const AigManager& m, std::size_t i, const std::vector<AigManager::Aig>& seq,
             const std::vector<std::pair<AigManager::Aig, bool>>& state);
  // The witness last recorded or adopted for query i; empty when there is
  // none.
  const std::vector<std::pair<AigManager::Aig, bool>>& witness(std::size_t i) const {
    static const std::vector<std::pair<AigManager::Aig, bool>> none;
    return i < states.size() ? states[i] : none;
  }
  // The values of `fs` (as ternary_value) in `state`, in one walk.
  void ternary_values(const AigManager& m, const std::vector<AigManager::Aig>& fs,
                      const std::vector<std::pair<AigManager::Aig, bool>>& state, std::vector<int>& out) const;
  // The value of f (1 true, 0 false, -1 unknown) in `state` by ternary
  // simulation of its cone.
  int ternary_value(const AigManager& m, AigManager::Aig f,
                    const std::vector<std::pair<AigManager::Aig, bool>>& state) const;

 private:
  // Gives the variables of `state` their values (and the constant its
  // own) in `value`; `unload` clears every value given since.
  void load(const AigManager& m, const std::vector<std::pair<AigManager::Aig, bool>>& state) const;
  void unload() const;
  // The value of f (as ternary_value) under the values loaded, which it
  // extends by those of f's cone.
  int evaluate(AigManager::Aig f) const;
  void set(AigManager::Aig n, signed char v) const {
    value[n] = v;
    touched.push_back(n);
  }

  // Per query, the values of the variables of its last witness; empty
  // when there is none.
  std::vector<std::vector<std::pair<AigManager::Aig, bool>>> states;
  // Per query, the element its witness was last found in; 0 when none.
  std::vector<AigManager::Aig> held;
  // Makes room in `states` and `held` for query i.
  void grow(std::size_t i);
  // The cones of the sequence `adopt` was last asked about, flat: per
  // position (in post-order from seq[0], seq[1], ...) its node and, for
  // a gate, its inputs as 2 * position + negation; per element its
  // literal as such and the end of its cone's prefix; per node its
  // position + 1; the values of a pass.
  struct FlatNode {
    uint32_t a, b;  // kFlatLeaf for a variable or the constant
  };
  static constexpr uint32_t kFlatLeaf = ~uint32_t(0);
  void flatten(const std::vector<AigManager::Aig>& seq);
  std::vector<AigManager::Aig> flat_seq;
  std::vector<AigManager::Aig> flat_order;
  std::vector<FlatNode> flat_nodes;
  std::vector<uint32_t> flat_roots;
  std::vector<std::size_t> flat_ends;
  AigIdMap<uint32_t> flat_pos;
  std::vector<uint8_t> flat_values;
  // Scratch of the simulation: per node 0 (not seen), 1 false, 2 true or
  // 3 unknown, and the nodes given a value, to clear them after.
  mutable AigIdMap<signed char> value;
  mutable std::vector<AigManager::Aig> touched;
  mutable std::vector<AigManager::Aig> stack;
};

// Timed copies of a model's formulas in a manager of its own: a latch or
// input at step 0 keeps its variable index, at every later step it is a
// fresh variable; a next-state variable at step t is its latch at t + 1.
// `base` maps formulas over the copies back to the model's variables,
// forgetting the step.
class ItpUnroll {
 public:
  explicit ItpUnroll(Model* model);
  ItpUnroll(const ItpUnroll&) = delete;
  ItpUnroll& operator=(const ItpUnroll&) = delete;

  Aig unroll(Aig lit, int k);
  Aig base(Aig lit);

  AigManager* aigmgr() { return &mgr; }
  Model* model() const { return model_; }

  // Self-checks of the two translations: true when the copies of `aig` at
  // t1 and t2 agree whenever their variables do, and when `aig` equals
  // base(unroll(aig, t)).
  bool debug_check_unroll(Aig aig, int t1, int t2);
  bool debug_check_base(Aig aig, int t);

 private:
  struct Key {
    Aig node;
    int32_t step;
    bool operator==(const Key& o) const { return node == o.node && step == o.step; }
  };

  Model* model_;
  AigManager mgr;
  // The copy of a model node at a step, 0 while there is none.
  Aig copy_of(const Key& k) const {
    return std::size_t(k.step) < memo.size() ? memo[std::size_t(k.step)].get(k.node) : 0;
  }

  // Per step, the copies of the model's nodes made so far.
  std::vector<AigIdMap<Aig>> memo;
  int32_t next_var;
  std::vector<Aig> base_map;
  std::vector<Key> stack;
  std::vector<Aig> base_stack;
};

}  // namespace brenlox

#endif
