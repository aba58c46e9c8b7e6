// Interpolation groups: the recorder between a group's converter and the
// solver, the shared variables of the AIG variables, McMillan interpolants
// of resolution proofs, and the relational unroller.
#include "aig/engines/itp/itp.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "aig/engines/itp/cone.h"
#include "aig/engines/itp/tables.h"
#include "aig/model/prover.h"
#include "aig/model/unroll.h"
#include "kit/Assert.h"

namespace brenlox {

namespace {

// Records variable v in a group's set and, the first time, the group in
// the variable's list, counting a variable that was in another group.
void note_var(SatLitSet& vars, std::vector<std::vector<int>>& var_groups, uint64_t& changes, int v, int group) {
  if (!vars.insert(v).second) return;
  if (std::size_t(v) >= var_groups.size()) var_groups.resize(std::size_t(v) + 1);
  std::vector<int>& groups = var_groups[std::size_t(v)];
  if (!groups.empty()) ++changes;
  groups.push_back(group);
}

// Passes a group's clauses on to the solver and records their variables in
// the group's set; nothing else of a solver is used through it.
class ItpSatSolver : public SatSolver {
 public:
  ItpSatSolver(SatSolver* inner_solver, SatLitSet* group_vars, std::vector<std::vector<int>>* groups_of_var,
               uint64_t* group_changes, int group_number)
      : inner(inner_solver), vars(group_vars), var_groups(groups_of_var), changes(group_changes), group(group_number) {}

  using SatSolver::add_clause;
  int new_var() override { return inner->new_var(); }
  void add_clause(const std::vector<SatLit>& clause) override {
    inner->add_clause(clause);
    for (const SatLit l : clause) {
      const int v = std::abs(l);
      if (v > max_var) max_var = v;
      note_var(*vars, *var_groups, *changes, v, group);
    }
  }
  void set_frozen(int, bool) override {}
  void set_decision(int var, bool decide) override { inner->set_decision(var, decide); }
  bool solve(const std::vector<SatLit>&) override { return false; }
  SatValue get_model_value(SatLit) override { return SAT_UNDEF; }
  void get_unsat_core(SatLitSet&) override {}
  void push() override {}
  void pop() override {}
  void set_all_frozen(bool) override {}
  void preprocess() override {}

  SatSolver* inner;  // the solver the clauses go on to
  // The manager's records this recorder keeps up: the variables of its
  // group, the groups of each variable and the count of side changes.
  SatLitSet* vars;
  std::vector<std::vector<int>>* var_groups;
  uint64_t* changes;
  int group;  // the group its clauses belong to
  int max_var = 0;
};

// Labels of proof nodes: open addressing over the node numbers (never 0),
// so that a proof of millions of nodes costs no allocation per node.
class LabelTable {
 public:
  LabelTable() : keys(1024, 0), values(1024, 0) {}
  // Forgets every label and keeps the room.
  void clear() {
    std::fill(keys.begin(), keys.end(), 0);
    used = 0;
  }
  const Aig* find(unsigned long node) const {
    const std::size_t i = slot(node);
    return keys[i] == node ? &values[i] : nullptr;
  }
  void set(unsigned long node, Aig label) {
    if (2 * (used + 1) > keys.size()) grow();
    const std::size_t i = slot(node);
    if (keys[i] == 0) ++used;
    keys[i] = node;
    values[i] = label;
  }

 private:
  std::size_t slot(unsigned long node) const {
    const std::size_t mask = keys.size() - 1;
    std::size_t i = std::size_t((node * 0x9e3779b97f4a7c15ull) >> 20) & mask;
    while (keys[i] != 0 && keys[i] != node) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<unsigned long> old_keys(keys.size() * 2, 0);
    std::vector<Aig> old_values(values.size() * 2, 0);
    old_keys.swap(keys);
    old_values.swap(values);
    used = 0;
    for (std::size_t i = 0; i < old_keys.size(); ++i) {
      if (old_keys[i] != 0) set(old_keys[i], old_values[i]);
    }
  }

  std::vector<unsigned long> keys;
  std::vector<Aig> values;
  std::size_t used = 0;
};

// Walks the proof below `root` in post-order, each node once: `done(n)`
// tells whether node n was finished before, `leaf(n, size)` finishes a
// leaf and `chain(n, size)` a chain whose antecedents are all finished.
// Proofs run to millions of nodes: the walk keeps its own stack.
template <class Done, class Leaf, class Chain>
void walk_proof(SatSolver& solver, unsigned long root, std::vector<unsigned long>& stack, Done&& done, Leaf&& leaf,
                Chain&& chain) {
  stack.assign(1, root);
  SatLit pivot = satLit_Undef;
  unsigned long ante = 0;
  while (!stack.empty()) {
    const unsigned long n = stack.back();
    // Node 0 is no node: what a solver without proofs answers.
    if (n == 0) throw Prover::error("internal error: a proof leaf without literals");
    if (done(n)) {
      stack.pop_back();
      continue;
    }
    const unsigned long size = solver.proof_size(n);
    if (!solver.proof_is_res(n)) {
      stack.pop_back();
      if (size == 0) throw Prover::error("internal error: a proof leaf without literals");
      leaf(n, size);
      continue;
    }
    bool pushed = false;
    for (unsigned long i = 0; i < size; ++i) {
      solver.proof_res(n, i, pivot, ante);
      if (!done(ante)) {
        stack.push_back(ante);
        pushed = true;
      }
    }
    if (pushed) continue;
    stack.pop_back();
    chain(n, size);
  }
}

}  // namespace

// What an interpolant sequence keeps from one call to the next: the
// flattened proof and the per-cut tables of its passes.
struct ItpManager::Scratch {
  struct Step {
    bool leaf;               // a clause of the input, not a resolution
    std::size_t begin, end;  // its items, [begin, end) of `items`
    int lo, hi;              // the cuts t with lo < t <= hi give a label that is no constant
  };
  struct Item {
    Aig lit;           // a leaf's literal as an AIG (0: a variable of one side only); 0 for an antecedent
    int last;          // the last interpolant whose B side holds the literal (or the pivot); -1 none
    int lo, hi;        // an antecedent's window with its pivot (the first: its own); unused for a leaf literal
    std::size_t ante;  // an antecedent's step, always an earlier one; 0 for a leaf literal
  };
  struct Live {
    std::size_t step;  // the node
    std::size_t item;  // one of its antecedents; `end` of the node's items: the node itself
  };
  std::vector<Step> steps;           // the proof's nodes in post-order
  std::vector<Item> items;           // their literals and antecedents
  LabelTable index;                  // a node's position in `steps`
  std::vector<unsigned long> stack;  // the walk's nodes still to finish
  std::vector<std::size_t> first;    // per cut, where its entries start in `live`
  std::vector<std::size_t> fill;     // the next free entry of each cut while `live` is filled
  std::vector<Live> live;            // per cut, its live nodes and antecedents
  std::vector<Aig> label;            // per node, its label at the cut of the pass
  LabelTable base_labels;            // the labels of a single interpolant's walk
  // The labels `interpolant_base` keeps for one B side and unroller.
  struct Kept {
    LabelTable labels;                // per node held, its label
    std::vector<unsigned long> held;  // the nodes the solver holds for them
    uint64_t group_changes = 0;       // the manager's count when they were made
  };
  std::map<std::pair<std::vector<int>, ItpUnroll*>, Kept> kept;
};

ItpManager::ItpManager(AigManager* mgr, SatSolver* s, bool simple)
    : aigmgr(mgr), solver(s), simple_cnf(simple), scratch(std::make_unique<Scratch>()) {}

ItpManager::~ItpManager() {
  for (auto& [side, k] : scratch->kept) {
    for (const unsigned long node : k.held) solver->proof_hold(node, false);
  }
}

int ItpManager::new_group() {
  const int g = int(converters.size());
  vars.push_back(std::make_unique<SatLitSet>());
  recorders.push_back(std::make_unique<ItpSatSolver>(solver, vars.back().get(), &var_groups, &group_changes, g));
  converters.push_back(std::make_unique<CnfConv>(aigmgr, recorders.back().get(), simple_cnf, false));
  if (variables_only) converters.back()->decide_on_variables_only();
  // The constant's variable, from the converter's constructor, is the
  // group's first.
  max_var_ = std::max(max_var_, static_cast<ItpSatSolver*>(recorders.back().get())->max_var);
  return g;
}

void ItpManager::add_vars(AigManager::Aig lit, int group) {
  CnfConv& conv = *converters[group];
  walk_stack.clear();
  visited.reset();
  walk_stack.push_back(AigManager::positive(lit));
  while (!walk_stack.empty()) {
    const AigManager::Aig n = walk_stack.back();
    walk_stack.pop_back();
    if (visited.is_set(n)) continue;
    visited.set(n);
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right != 0) {
      // A node the group converted needs nothing more: the variables its
      // clauses read are labelled already.
      if (conv.lookup(n) != satLit_Undef) continue;
      walk_stack.push_back(AigManager::positive(node->right));
      walk_stack.push_back(AigManager::positive(node->left));
      continue;
    }
    int& v = var_of_node[n];
    if (v == 0) {
      v = solver->new_var();
      node_of_var[v] = n;
    }
    if (conv.lookup(n) == satLit_Undef) conv.set_label(n, v);
  }
}

SatLit ItpManager::clausify(AigManager::Aig lit, int group) {
  const SatLit known = lookup(lit, group);
  if (known != satLit_Undef) return known;
  add_vars(lit, group);
  const SatLit l = converters[group]->clausify(lit);
  note_var(*vars[group], var_groups, group_changes, std::abs(l), group);
  max_var_ = std::max({max_var_, static_cast<ItpSatSolver*>(recorders[group].get())->max_var, std::abs(l)});
  return l;
}

void ItpManager::set_group(int var, int group) {
  note_var(*vars[group], var_groups, group_changes, var, group);
  max_var_ = std::max(max_var_, var);
}

void ItpManager::add_clause(const std::vector<SatLit>& clause, [[maybe_unused]] int group) {
#ifndef NDEBUG
  bool own = false;
  for (const SatLit l : clause) {
    const int v = std::abs(l);
    own = own || (vars[group]->count(v) != 0 && node_of_var.count(v) == 0);
  }
  TELD_ASSERT(own);
#endif
  solver->add_clause(clause);
}

void ItpManager::assert_lit(SatLit lit, int group) {
  if (node_of_var.count(std::abs(lit)) == 0) {
    add_clause({lit}, group);
    return;
  }
  const int a = solver->new_var();
  set_group(a, group);
  add_clause({-a, lit}, group);
  add_clause({a}, group);
}

std::vector<char> ItpManager::side_of(const std::vector<int>& groups) const {
  std::vector<char> side(converters.size(), 0);
  for (const int g : groups) side[std::size_t(g)] = 1;
  return side;
}

bool ItpManager::on_side(SatLit lit, const std::vector<char>& side) const {
  const std::size_t v = std::size_t(std::abs(lit));
  if (v >= var_groups.size()) return false;
  for (const int g : var_groups[v]) {
    if (side[std::size_t(g)] != 0) return true;
  }
  return false;
}

Aig ItpManager::getvar(SatLit lit, ItpUnroll* unroller) const {
  const auto it = node_of_var.find(std::abs(lit));
  if (it == node_of_var.end()) return 0;
  Aig a = it->second;
  if (unroller != nullptr) a = unroller->base(a);
  return lit < 0 ? AigManager::aig_not(a) : a;
}

void ItpManager::gc() {
  for (auto& c : converters) c->gc();
}

Aig ItpManager::interpolant_base(unsigned long proof, const std::vector<int>& b, ItpUnroll* unroller) {
  AigManager& out = unroller != nullptr ? *unroller->model()->aigmgr() : *aigmgr;
  // A B variable is one that some group of b holds (a table per group
  // rather than per variable: a call labels the new part of a proof only).
  const std::vector<char> b_side = side_of(b);
  auto in_b = [this, &b_side](SatLit lit) { return on_side(lit, b_side); };
  auto disj = [&out](Aig x, Aig y) {
    return AigManager::aig_not(out.aig_and(AigManager::aig_not(x), AigManager::aig_not(y)));
  };
  Scratch::Kept* kept = nullptr;
  if (keep_labels) {
    kept = &scratch->kept[std::make_pair(b, unroller)];
    if (kept->group_changes != group_changes) {
      for (const unsigned long node : kept->held) solver->proof_hold(node, false);
      kept->held.clear();
      kept->labels.clear();
      kept->group_changes = group_changes;
    }
  }
  // Proofs run to millions of nodes: labels are computed bottom-up with an
  // explicit stack, each node once.
  LabelTable& label = kept != nullptr ? kept->labels : scratch->base_labels;
  if (kept == nullptr) label.clear();
  // A node labelled while labels are kept is held first; a solver that
  // cannot hold nodes keeps nothing from this call on.
  auto set_label = [&](unsigned long node, Aig l) {
    if (kept != nullptr) {
      if (solver->proof_hold(node, true)) {
        kept->held.push_back(node);
      } else {
        keep_labels = false;
      }
    }
    label.set(node, l);
  };
  SatLit pivot = satLit_Undef;
  unsigned long ante = 0;
  walk_proof(
      *solver, proof, scratch->stack, [&label](unsigned long n) { return label.find(n) != nullptr; },
      [&](unsigned long n, unsigned long size) {
        Aig l = out.aig_false();
        bool has_a = false;
        for (unsigned long i = 0; i < size; ++i) {
          const SatLit lit = solver->proof_lit(n, i);
          if (in_b(lit)) {
            const Aig v = getvar(lit, unroller);
            if (v != 0) l = disj(l, v);
          } else {
            has_a = true;
          }
        }
        set_label(n, has_a ? l : out.aig_true());
      },
      [&](unsigned long n, unsigned long size) {
        solver->proof_res(n, 0, pivot, ante);
        Aig l = *label.find(ante);
        for (unsigned long i = 1; i < size; ++i) {
          solver->proof_res(n, i, pivot, ante);
          const Aig r = *label.find(ante);
          l = in_b(pivot) ? out.aig_and(l, r) : disj(l, r);
        }
        set_label(n, l);
      });
  return *label.find(proof);
}

std::vector<Aig> ItpManager::interpolant_sequence(unsigned long proof, const std::vector<int>& b, ItpUnroll* unroller,
                                                  AigManager* into) {
  AigManager& out = into != nullptr ? *into : unroller != nullptr ? *unroller->model()->aigmgr() : *aigmgr;
  // A leaf's literal over a shared variable, in the manager the cuts are
  // built in.
  auto leaf_lit = [this, unroller, into](SatLit lit) {
    const Aig a = getvar(lit, unroller);
    if (a == 0 || into == nullptr) return a;
    const AigManager::Aig_* node = AigManager::get_node(a);
    // The shared variables stand for AIG variables only.
    TELD_ASSERT(node->right == 0 && node->left != 0);
    const Aig v = into->aig_var(int(int64_t(node->left)));
    return AigManager::is_negated(a) ? AigManager::aig_not(v) : v;
  };
  auto disj = [&out](Aig x, Aig y) {
    return AigManager::aig_not(out.aig_and(AigManager::aig_not(x), AigManager::aig_not(y)));
  };
  // The B side of interpolant t is b[0 .. |b|-1-t]: a variable is a B
  // variable of interpolants 0 .. last(v), last(v) being |b|-1 less the
  // first position of a group of b that holds it (-1: held by none).
  const int n = int(b.size());
  std::vector<int> position(converters.size(), n);
  for (int i = n - 1; i >= 0; --i) position[std::size_t(b[std::size_t(i)])] = i;
  auto last_of = [this, &position, n](SatLit l) {
    const std::size_t v = std::size_t(std::abs(l));
    if (v >= var_groups.size()) return -1;
    int first = n;
    for (const int g : var_groups[v]) first = std::min(first, position[std::size_t(g)]);
    return n - 1 - first;
  };
  // The proof is flattened once, in the post-order of `interpolant_base`:
  // per node its leaf literals (AIG literal, or 0 for an unshared
  // variable, and the last interpolant for which it is a B literal) or its
  // antecedents with the pivot's last interpolant.
  //
  // A node's label depends on the cut only through those thresholds in its
  // sub-proof: at a cut beyond all of them every leaf below is an A clause
  // over A literals and every pivot an A variable, so the label is false;
  // at a cut up to the least of them all is B and the label is true. Only
  // the cuts between, the node's window, build anything. Likewise an
  // antecedent of a chain changes the chain's label only in the window of
  // its own sub-proof and pivot: elsewhere it is true under a B pivot or
  // false under an A pivot, which leave the label as it is. Each cut
  // passes over the nodes and antecedents whose window holds it, in the
  // same post-order, and builds the same nodes as a pass over all of them:
  // an unrolling's proof mostly resolves clauses of neighbouring steps,
  // so a node or antecedent is live for a few of the k cuts, not all.
  // The flat proof and the tables of the passes keep their room from one
  // call to the next: an engine asks for a sequence at every depth.
  Scratch& sc = *scratch;
  using Step = Scratch::Step;
  using Item = Scratch::Item;
  using Live = Scratch::Live;
  std::vector<Step>& steps = sc.steps;
  std::vector<Item>& items = sc.items;
  LabelTable& index = sc.index;
  steps.clear();
  items.clear();
  index.clear();
  SatLit pivot = satLit_Undef;
  unsigned long ante = 0;
  walk_proof(
      *solver, proof, sc.stack, [&index](unsigned long node) { return index.find(node) != nullptr; },
      [&](unsigned long node, unsigned long size) {
        const std::size_t begin = items.size();
        int lo = n, hi = -1;
        for (unsigned long i = 0; i < size; ++i) {
          const SatLit lit = solver->proof_lit(node, i);
          const int l = last_of(lit);
          lo = std::min(lo, l);
          hi = std::max(hi, l);
          items.push_back({leaf_lit(lit), l, 0, 0, 0});
        }
        index.set(node, steps.size());
        steps.push_back({true, begin, items.size(), lo, hi});
      },
      [&](unsigned long node, unsigned long size) {
        const std::size_t begin = items.size();
        int lo = n, hi = -1;
        for (unsigned long i = 0; i < size; ++i) {
          solver->proof_res(node, i, pivot, ante);
          const std::size_t a = std::size_t(*index.find(ante));
          const int l = i == 0 ? -1 : last_of(pivot);
          int item_lo = steps[a].lo, item_hi = steps[a].hi;
          if (i != 0) {
            item_lo = std::min(item_lo, l);
            item_hi = std::max(item_hi, l);
          }
          lo = std::min(lo, item_lo);
          hi = std::max(hi, item_hi);
          items.push_back({0, l, item_lo, item_hi, a});
        }
        index.set(node, steps.size());
        steps.push_back({false, begin, items.size(), lo, hi});
      });
  // The root is the last node the walk finished.
  TELD_ASSERT(std::size_t(*index.find(proof)) == steps.size() - 1);
  // Per cut, the live nodes in post-order, each followed by its live
  // antecedents after the first (counting sort by cut).
  auto from_of = [](int lo) { return std::max(lo + 1, 0); };
  auto to_of = [n](int hi) { return std::min(hi, n - 1); };
  std::vector<std::size_t>& first = sc.first;
  first.assign(std::size_t(n) + 1, 0);
  auto each_live = [&](auto&& visit) {
    for (std::size_t s = 0; s < steps.size(); ++s) {
      const Step& st = steps[s];
      const int from = from_of(st.lo), to = to_of(st.hi);
      if (from > to) continue;
      for (int t = from; t <= to; ++t) visit(t, Live{s, st.end});
      if (st.leaf) continue;
      for (std::size_t i = st.begin + 1; i < st.end; ++i) {
        const int f = std::max(from, from_of(items[i].lo)), e = std::min(to, to_of(items[i].hi));
        for (int t = f; t <= e; ++t) visit(t, Live{s, i});
      }
    }
  };
  each_live([&first](int t, Live) { ++first[std::size_t(t) + 1]; });
  for (int t = 0; t < n; ++t) first[std::size_t(t) + 1] += first[std::size_t(t)];
  std::vector<Live>& live = sc.live;
  live.resize(first.back());
  {
    std::vector<std::size_t>& fill = sc.fill;
    fill.assign(first.begin(), first.end() - 1);
    each_live([&](int t, Live l) { live[fill[std::size_t(t)]++] = l; });
  }
  std::vector<Aig> result;
  std::vector<Aig>& label = sc.label;
  label.assign(steps.size(), 0);
  const Aig top = out.aig_true(), bottom = out.aig_false();
  for (int t = 0; t < n; ++t) {
    // A node outside the cut's window has its constant; inside, the label
    // this pass gave it, since it comes before its resolvents.
    auto value = [&](std::size_t s) {
      const Step& st = steps[s];
      return t <= st.lo ? top : t > st.hi ? bottom : label[s];
    };
    const std::size_t end = first[std::size_t(t) + 1];
    for (std::size_t at = first[std::size_t(t)]; at < end;) {
      const std::size_t s = live[at++].step;
      const Step& st = steps[s];
      if (st.leaf) {
        Aig l = bottom;
        bool has_a = false;
        for (std::size_t i = st.begin; i < st.end; ++i) {
          if (t <= items[i].last) {
            if (items[i].lit != 0) l = disj(l, items[i].lit);
          } else {
            has_a = true;
          }
        }
        label[s] = has_a ? l : top;
        continue;
      }
      // Post-order: every antecedent was labelled before its resolvent.
      TELD_ASSERT(items[st.begin].ante < s);
      Aig l = value(items[st.begin].ante);
      for (; at < end && live[at].step == s && live[at].item != st.end; ++at) {
        const Item& it = items[live[at].item];
        TELD_ASSERT(it.ante < s);
        const Aig r = value(it.ante);
        l = t <= it.last ? out.aig_and(l, r) : disj(l, r);
      }
      label[s] = l;
    }
    result.push_back(value(steps.size() - 1));
  }
  return result;
}

bool ConeSweeper::sweep(AigManager& m, Aig f, Aig* out) {
  std::vector<Aig> fs{f};
  if (!sweep(m, fs)) return false;
  *out = fs[0];
  return true;
}

bool ConeSweeper::sweep(AigManager& m, std::vector<Aig>& fs) {
  order.clear();
  int num_vars = 0;
  // Positions are kept as position + 1, 0 for a node not reached; every
  // node reached is in `order`, whose entries are cleared on the way out.
  auto pos = [this](Aig n) { return std::size_t(position.get(n)) - 1; };
  auto reached = [this](Aig n) { return position.get(n) != 0; };
  auto clear = [this]() {
    for (const Aig n : order) position[n] = 0;
  };
  // The cone in post-order; the constant comes first, so that a gate of
  // constant value finds it.
  const Aig top = AigManager::positive(m.aig_true());
  position[top] = 1;
  order.push_back(top);
  auto visit = [&](Aig n) {
    if (AigManager::get_node(n)->right == 0 && ++num_vars > max_vars_) return false;
    order.push_back(n);
    position[n] = uint32_t(order.size());
    return true;
  };
  // The last formula's cone first, as one walk from all of them would.
  for (std::size_t k = fs.size(); k-- > 0;) {
    if (!walk_cone(fs[k], stack, reached, visit)) {
      clear();
      return false;
    }
  }
  // Bit p of a table is the value under the assignment that gives the j-th
  // variable bit j of p; below 64 assignments the pattern repeats.
  const std::size_t words = num_vars <= 6 ? 1 : std::size_t(1) << (num_vars - 6);
  if (order.size() * words > kMaxTableWords) {
    clear();
    return false;
  }
  tables.assign(order.size() * words, 0);
  rebuilt.assign(order.size(), 0);
  classes.clear();
  int next_var = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    uint64_t* t = &tables[i * words];
    const AigManager::Aig_* node = AigManager::get_node(order[i]);
    if (i == 0) {
      std::fill(t, t + words, ~uint64_t(0));
    } else if (node->right == 0) {
      const int j = next_var++;
      for (std::size_t w = 0; w < words; ++w) t[w] = TruthTables::column_word(std::size_t(j), w);
    } else {
      const std::size_t a = pos(AigManager::positive(node->left));
      const std::size_t b = pos(AigManager::positive(node->right));
      const uint64_t na = AigManager::is_negated(node->left) ? ~uint64_t(0) : 0;
      const uint64_t nb = AigManager::is_negated(node->right) ? ~uint64_t(0) : 0;
      for (std::size_t w = 0; w < words; ++w) t[w] = (tables[a * words + w] ^ na) & (tables[b * words + w] ^ nb);
    }
    // A table and its complement are one class, keyed by the form whose
    // first bit is 0.
    const uint64_t flip = (t[0] & 1) != 0 ? ~uint64_t(0) : 0;
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (std::size_t w = 0; w < words; ++w) h = (h ^ (t[w] ^ flip)) * 0x100000001b3ull;
    std::vector<std::size_t>& same = classes[h];
    Aig lit = 0;
    for (const std::size_t r : same) {
      const uint64_t* u = &tables[r * words];
      const uint64_t rflip = (u[0] & 1) != 0 ? ~uint64_t(0) : 0;
      bool equal = true;
      for (std::size_t w = 0; equal && w < words; ++w) equal = (u[w] ^ rflip) == (t[w] ^ flip);
      if (equal) {
        lit = flip == rflip ? rebuilt[r] : AigManager::aig_not(rebuilt[r]);
        break;
      }
    }
    if (lit == 0) {
      if (i == 0) {
        lit = m.aig_true();
      } else if (node->right == 0) {
        lit = order[i];
      } else {
        auto child = [this, &pos](Aig c) {
          const Aig r = rebuilt[pos(AigManager::positive(c))];
          return AigManager::is_negated(c) ? AigManager::aig_not(r) : r;
        };
        lit = m.aig_and(child(node->left), child(node->right));
      }
      same.push_back(i);
    }
    rebuilt[i] = lit;
  }
  // Each variable of the cone had a column of its own.
  TELD_ASSERT(next_var == num_vars);
  for (Aig& f : fs) {
    const Aig r = rebuilt[pos(AigManager::positive(f))];
    f = AigManager::is_negated(f) ? AigManager::aig_not(r) : r;
  }
  clear();
  return true;
}

void SequenceWitnesses::load(const AigManager& m, const std::vector<std::pair<Aig, bool>>& state) const {
  const Aig top = AigManager::positive(m.aig_true());
  for (const auto& [v, b] : state) set(v, b ? 2 : 1);
  if (value.get(top) == 0) set(top, 2);
}

void SequenceWitnesses::unload() const {
  for (const Aig n : touched) value[n] = 0;
  touched.clear();
}

int SequenceWitnesses::evaluate(Aig f) const {
  // 1 false, 2 true, 3 unknown, of a literal.
  auto lit_value = [this](Aig l) {
    const signed char v = value.get(AigManager::positive(l));
    return v == 3 || !AigManager::is_negated(l) ? v : static_cast<signed char>(3 - v);
  };
  walk_cone(
      f, stack, [this](Aig n) { return value.get(n) != 0; },
      [&](Aig n) {
        const AigManager::Aig_* node = AigManager::get_node(n);
        if (node->right == 0) {
          // A variable the state does not give.
          set(n, 3);
        } else {
          const signed char x = lit_value(node->left), y = lit_value(node->right);
          set(n, x == 1 || y == 1 ? 1 : x == 2 && y == 2 ? 2 : 3);
        }
        return true;
      });
  const signed char r = lit_value(f);
  return r == 3 ? -1 : r - 1;
}

int SequenceWitnesses::ternary_value(const AigManager& m, Aig f, const std::vector<std::pair<Aig, bool>>& state) const {
  load(m, state);
  const int r = evaluate(f);
  unload();
  return r;
}

void SequenceWitnesses::ternary_values(const AigManager& m, const std::vector<Aig>& fs,
                                       const std::vector<std::pair<Aig, bool>>& state, std::vector<int>& out) const {
  load(m, state);
  out.clear();
  for (const Aig f : fs) out.push_back(evaluate(f));
  unload();
}

bool SequenceWitnesses::holds(const AigManager& m, std::size_t i, const std::vector<Aig>& seq) {
  if (i >= states.size() || states[i].empty()) return false;
  const std::vector<std::pair<Aig, bool>>& w = states[i];
  // Every recorded query has its element entry.
  TELD_ASSERT(held.size() == states.size());
  const Aig e = seq.at(i), before = held[i];
  if (e != before) {
    // The engines strengthen an element by conjoining an interpolant: the
    // state is in the old element, and only the new part needs a look.
    const AigManager::Aig_* node = AigManager::get_node(e);
    const bool extends = before != 0 && !AigManager::is_negated(e) && node->right != 0 &&
                         (node->left == before || node->right == before);
    if (ternary_value(m, extends ? (node->left == before ? node->right : node->left) : e, w) != 1) return false;
    held[i] = e;
  }
  if constexpr (teld::kInvariantChecks) {
    for (std::size_t j = 0; j < i; ++j) TELD_ASSERT(ternary_value(m, seq[j], w) != 1);
  }
  return true;
}

void SequenceWitnesses::grow(std::size_t i) {
  if (states.size() > i) return;
  states.resize(i + 1);
  held.resize(i + 1, 0);
}

void SequenceWitnesses::flatten(const std::vector<Aig>& seq) {
  if (seq == flat_seq) return;
  flat_seq = seq;
  for (const Aig n : flat_order) flat_pos[n] = 0;
  flat_order.clear();
  flat_nodes.clear();
  flat_roots.clear();
  flat_ends.clear();
  // Post-order from the elements in their order: the cones of seq[0] ...
  // seq[i] are a prefix, which is all that query i reads. Positions are
  // kept as position + 1, 0 for a node not reached.
  auto flat_lit = [this](Aig l) {
    return 2 * (flat_pos.get(AigManager::positive(l)) - 1) + uint32_t(AigManager::is_negated(l));
  };
  for (const Aig root : seq) {
    walk_cone(
        root, stack, [this](Aig n) { return flat_pos.get(n) != 0; },
        [this, &flat_lit](Aig n) {
          const AigManager::Aig_* node = AigManager::get_node(n);
          FlatNode f{kFlatLeaf, kFlatLeaf};
          if (node->right != 0) f = FlatNode{flat_lit(node->left), flat_lit(node->right)};
          flat_order.push_back(n);
          flat_nodes.push_back(f);
          flat_pos[n] = uint32_t(flat_order.size());
          return true;
        });
    flat_roots.push_back(flat_lit(root));
    flat_ends.push_back(flat_order.size());
  }
}

bool SequenceWitnesses::adopt(const AigManager& m, std::size_t i, const std::vector<Aig>& seq,
                              const std::vector<std::pair<Aig, bool>>& state) {
  // One pass over the cones of seq[0] ... seq[i] in post-order, with the
  // values in an array by position: the elements share much of their
  // structure, and a state is tried for many queries between changes of
  // the sequence.
  flatten(seq);
  const std::size_t end = flat_ends.at(i);
  // 1 false, 2 true, 3 unknown; a variable the state does not give is
  // unknown.
  flat_values.assign(end, 3);
  const Aig top = AigManager::positive(m.aig_true());
  for (const auto& [v, b] : state) {
    const uint32_t p = flat_pos.get(v);
    if (p != 0 && p <= end) flat_values[p - 1] = b ? 2 : 1;
  }
  const uint32_t top_pos = flat_pos.get(top);
  if (top_pos != 0 && top_pos <= end) flat_values[top_pos - 1] = 2;
  auto lit_value = [this](uint32_t l) {
    const uint8_t v = flat_values[l >> 1];
    return (l & 1) == 0 || v == 3 ? v : uint8_t(3 - v);
  };
  for (std::size_t p = 0; p < end; ++p) {
    const FlatNode& f = flat_nodes[p];
    if (f.a == kFlatLeaf) continue;
    const uint8_t x = lit_value(f.a), y = lit_value(f.b);
    flat_values[p] = x == 1 || y == 1 ? 1 : x == 2 && y == 2 ? 2 : 3;
  }
  bool answers = lit_value(flat_roots[i]) == 2;
  for (std::size_t j = i; answers && j-- > 0;) answers = lit_value(flat_roots[j]) == 1;
  if (!answers) return false;
  grow(i);
  states[i] = state;
  held[i] = seq[i];
  return true;
}

void SequenceWitnesses::record(std::size_t i, SatSolver& s, const CnfConv& conv, const std::vector<Aig>& vars) {
  grow(i);
  // The solver's model is in the element it was asked for, but that
  // element is not known here.
  held[i] = 0;
  std::vector<std::pair<Aig, bool>>& w = states[i];
  w.clear();
  for (const Aig v : vars) {
    const SatLit l = conv.lookup(v);
    if (l == satLit_Undef) continue;
    const SatValue val = s.get_model_value(l);
    if (val != SAT_UNDEF) w.emplace_back(v, val == SAT_TRUE);
  }
}

ItpUnroll::ItpUnroll(Model* model) : model_(model), next_var(model->next_var()) {}

Aig ItpUnroll::unroll(Aig lit, int k) {
  auto copy = [this](Aig child, int t) {
    const Aig c = copy_of(Key{AigManager::positive(child), t});
    TELD_ASSERT(c != 0);
    return AigManager::is_negated(child) ? AigManager::aig_not(c) : c;
  };
  const Key root{AigManager::positive(lit), k};
  if (copy_of(root) == 0) {
    const Aig mtrue = model_->aigmgr()->aig_true();
    stack.assign(1, root);
    while (!stack.empty()) {
      const Key key = stack.back();
      if (copy_of(key) != 0) {
        stack.pop_back();
        continue;
      }
      const Aig n = key.node;
      const AigManager::Aig_* node = AigManager::get_node(n);
      Aig result = 0;
      if (n == mtrue) {
        result = mgr.aig_true();
      } else if (node->right == 0 && (model_->is_statevar(n) || model_->is_inputvar(n))) {
        result = key.step == 0 ? mgr.aig_var(int(int64_t(node->left))) : mgr.aig_var(next_var++);
        const uint64_t id = AigManager::get_id(result);
        if (id >= base_map.size()) base_map.resize(id + 1, 0);
        base_map[id] = n;
      } else if (node->right == 0 && model_->is_nextstatevar(n)) {
        result = copy_of(Key{model_->cur(n), key.step + 1});
        if (result == 0) {
          stack.push_back(Key{model_->cur(n), key.step + 1});
          continue;
        }
      } else if (node->right == 0) {
        throw ModelUnroll::error();
      } else {
        const Aig l = AigManager::positive(node->left), r = AigManager::positive(node->right);
        const bool has_l = copy_of(Key{l, key.step}) != 0, has_r = copy_of(Key{r, key.step}) != 0;
        if (!has_r) stack.push_back(Key{r, key.step});
        if (!has_l) stack.push_back(Key{l, key.step});
        if (!has_l || !has_r) continue;
        result = mgr.aig_and(copy(node->left, key.step), copy(node->right, key.step));
      }
      if (std::size_t(key.step) >= memo.size()) memo.resize(std::size_t(key.step) + 1);
      memo[std::size_t(key.step)][key.node] = result;
      stack.pop_back();
    }
  }
  return copy(lit, k);
}

Aig ItpUnroll::base(Aig lit) {
  AigManager& dst = *model_->aigmgr();
  auto entry = [this](Aig l) -> Aig& {
    const uint64_t id = AigManager::get_id(l);
    if (id >= base_map.size()) base_map.resize(id + 1, 0);
    return base_map[id];
  };
  auto mapped = [&entry](Aig child) {
    const Aig b = entry(child);
    return AigManager::is_negated(child) ? AigManager::aig_not(b) : b;
  };
  base_stack.assign(1, AigManager::positive(lit));
  while (!base_stack.empty()) {
    const Aig n = base_stack.back();
    if (entry(n) != 0) {
      base_stack.pop_back();
      continue;
    }
    if (n == mgr.aig_true()) {
      entry(n) = dst.aig_true();
      base_stack.pop_back();
      continue;
    }
    const AigManager::Aig_* node = AigManager::get_node(n);
    // Variables get their entries when `unroll` creates them; any other
    // variable is not a timed copy.
    if (node->right == 0) throw ModelUnroll::error();
    const bool has_l = entry(node->left) != 0, has_r = entry(node->right) != 0;
    if (!has_r) base_stack.push_back(AigManager::positive(node->right));
    if (!has_l) base_stack.push_back(AigManager::positive(node->left));
    if (!has_l || !has_r) continue;
    entry(n) = dst.aig_and(mapped(node->left), mapped(node->right));
    base_stack.pop_back();
  }
  return mapped(lit);
}

namespace {

// The cone's variables of a formula of the unroller's manager.
std::vector<Aig> cone_vars(Aig lit) {
  std::vector<Aig> out, stack{AigManager::positive(lit)};
  std::unordered_set<Aig> seen;
  while (!stack.empty()) {
    const Aig n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right == 0) {
      out.push_back(n);
    } else {
      stack.push_back(AigManager::positive(node->left));
      stack.push_back(AigManager::positive(node->right));
    }
  }
  return out;
}

bool unsat_unit(AigManager& m, Aig f) {
  std::unique_ptr<SatSolver> s(SatSolverFactory::get("tinsat")->new_satsolver(false));
  CnfConv conv(&m, s.get(), true, false);
  s->add_clause(conv.clausify(f));
  return !s->solve({});
}

}  // namespace

bool ItpUnroll::debug_check_unroll(Aig aig, int t1, int t2) {
  const Aig a = unroll(aig, t1), b = unroll(aig, t2);
  Aig same = mgr.aig_true();
  for (const Aig v : cone_vars(aig)) {
    if (v == model_->aigmgr()->aig_true()) continue;
    Aig unroll_v = unroll(v, t1);
    same = mgr.aig_and(same, mgr.aig_iff(unroll_v, unroll(v, t2)));
  }
  return unsat_unit(mgr, mgr.aig_and(same, AigManager::aig_not(mgr.aig_iff(a, b))));
}

bool ItpUnroll::debug_check_base(Aig aig, int t) {
  AigManager& m = *model_->aigmgr();
  return unsat_unit(m, AigManager::aig_not(m.aig_iff(aig, base(unroll(aig, t)))));
}

}  // namespace brenlox
