// The two conversions of an and-inverter graph cone into clauses, member
// templates of AigManager instantiated for the sink of their user: Tseitin
// with collapsed AND trees, and cut-based covering with the cover table.

#ifndef ZOLT_SMT_TERMS_UTILS_AIGCNF_H
#define ZOLT_SMT_TERMS_UTILS_AIGCNF_H

#include "kit/Assert.h"
#include "smt/terms/utils/aig.h"
#include "smt/terms/utils/sort.h"

#include <cstddef>
#include <vector>

namespace zolt {

namespace aigcnf {

// The digit of a cube code for leaf slot v: 0 false, 1 true, 2 absent.
inline int cube_digit(uint8_t code, int v) {
  static const int weight[4] = {27, 9, 3, 1};
  return (code / weight[v]) % 3;
}

// The constant node has no children, so a walk would take it for an input:
// its label must be forced true or it would be a free variable.
template <class Sink>
void label_node(const AigManager& m, AigManager::Aig n, Sink& sink) {
  sink.set_label(n);
  if (n == m.aig_true()) {
    sink.clear_clause();
    sink.add_literal(n, false);
    sink.add_clause();
  }
}

// The per-node tables of a conversion. The conversions and the cut choice
// read and write them through these operations only, so that a user can
// keep them in tables of its own (the AIG engines index vectors by node
// id); these keep them in hash maps over the whole cone of the root.
//   find_parents(manager, stack, root, sink)  counts the parents of the cone
//   parents(n), cone_size()                   its results
//   begin_walk()                              forgets the marks and costs of
//                                             the previous walk
//   has_cuts(n), new_cuts(n), cuts(n)         cut lists; new_cuts empties
//                                             the list and marks n
//   has_cost(n), cost(n), set_cost(n, c)      costs of the current walk
//   mark(n)                                   true when n was not marked yet
class HashTables {
 public:
  typedef AigManager::Aig Aig;
  typedef AigManager::CutList CutList;

  HashTables(AigManager::CutMap& cuts, AigManager::ParentMap& parents) : cuts_(cuts), parents_(parents) {}

  template <class Sink>
  void find_parents(const AigManager& m, std::vector<Aig>& stack, Aig root, const Sink& /*sink*/) {
    m.find_parents(stack, root, parents_);
  }
  int32_t parents(Aig n) const {
    auto it = parents_.find(n);
    return it == parents_.end() ? 0 : it->second;
  }
  std::size_t cone_size() const { return parents_.size(); }

  void begin_walk() {
    cost_.clear();
    seen_.clear();
  }
  bool has_cuts(Aig n) const { return cuts_.find(n) != cuts_.end(); }
  CutList& new_cuts(Aig n) {
    CutList& list = cuts_[n];
    list.clear();
    return list;
  }
  CutList& cuts(Aig n) { return cuts_[n]; }
  bool has_cost(Aig n) const { return cost_.find(n) != cost_.end(); }
  uint32_t cost(Aig n) const {
    auto it = cost_.find(n);
    TELD_ASSERT(it != cost_.end());
    return it == cost_.end() ? 0 : it->second;
  }
  void set_cost(Aig n, uint32_t c) { cost_[n] = c; }
  bool mark(Aig n) { return seen_.insert(n).second; }

 private:
  AigManager::CutMap& cuts_;
  AigManager::ParentMap& parents_;
  hsh::HashMap<Aig, uint32_t> cost_;
  hsh::HashSet<Aig> seen_;
};

}  // namespace aigcnf

template <class Sink>
void AigManager::aig2cnf_tseitin(Aig root, Sink& sink) {
  CutMap cuts;
  ParentMap parents;
  aigcnf::HashTables tables(cuts, parents);
  aig2cnf_tseitin(root, sink, tables);
}

template <class Sink, class Tables>
void AigManager::aig2cnf_tseitin(Aig root, Sink& sink, Tables& tables) {
  std::vector<Aig> stack;
  tables.find_parents(*this, stack, positive(root), sink);
  std::vector<Aig> work;
  std::vector<Aig> leaves;
  stack.push_back(root);
  while (!stack.empty()) {
    const Aig n = positive(stack.back());
    if (sink.has_label(n)) {
      stack.pop_back();
      continue;
    }
    const Aig_* node = get_node(n);
    if (node->right == 0) {
      aigcnf::label_node(*this, n, sink);
      continue;
    }
    // Every leaf of n's collapsed tree must have its label before n is
    // encoded; the unlabelled ones go on the main stack first.
    bool pushed = false;
    work.clear();
    work.push_back(node->left);
    work.push_back(node->right);
    while (!work.empty()) {
      const Aig c = work.back();
      work.pop_back();
      const Aig m = positive(c);
      if (sink.has_label(m)) {
        continue;
      }
      const Aig_* mn = get_node(m);
      if (mn->right != 0 && !is_negated(c) && tables.parents(m) <= 1) {
        work.push_back(mn->left);
        work.push_back(mn->right);
      } else {
        stack.push_back(c);
        pushed = true;
      }
    }
    if (pushed) {
      continue;
    }
    leaves.clear();
    work.push_back(n);
    while (!work.empty()) {
      const Aig c = work.back();
      work.pop_back();
      const Aig m = positive(c);
      const Aig_* mn = get_node(m);
      if (c != n && (sink.has_label(m) || is_negated(c) || mn->right == 0 || tables.parents(m) > 1)) {
        leaves.push_back(c);
        continue;
      }
      work.push_back(mn->left);
      work.push_back(mn->right);
    }
    sink.set_label(n);
    for (const Aig l : leaves) {
      sink.clear_clause();
      sink.add_literal(n, true);
      sink.add_literal(positive(l), is_negated(l));
      sink.add_clause();
    }
    sink.clear_clause();
    sink.add_literal(n, false);
    for (const Aig l : leaves) {
      sink.add_literal(positive(l), !is_negated(l));
    }
    sink.add_clause();
  }
  sink.set_result(positive(root), is_negated(root));
}

template <class Sink>
void AigManager::aig2cnf_ls(Aig root, Sink& sink) {
  CutMap cuts;
  ParentMap parents;
  aigcnf::HashTables tables(cuts, parents);
  aig2cnf_ls(root, sink, tables);
}

template <class Sink, class Tables>
void AigManager::aig2cnf_ls(Aig root, Sink& sink, Tables& tables) {
  const SopTable& table = get_sop_data();
  const Aig r = positive(root);
  std::vector<Aig> stack;
  tables.find_parents(*this, stack, r, sink);
  const std::size_t n_nodes = tables.cone_size();
  // Fewer cuts per node on large cones bound the time and memory of the
  // enumeration.
  const std::size_t k_cuts = n_nodes <= 100000 ? 10 : n_nodes <= 500000 ? 8 : n_nodes <= 1000000 ? 5 : 4;
  auto trivial = [](Aig g) {
    Cut c{};
    c.truth_table = 0xAAAA;
    c.size = 1;
    c.signature = uint32_t(1) << (g % 32);
    c.leaves[0] = g;
    return c;
  };

  tables.begin_walk();
  {
    Cut constant{};
    constant.truth_table = 0xFFFF;
    constant.size = 0;
    CutList& list = tables.new_cuts(true_);
    list.reserve(k_cuts);
    list.push_back(constant);
  }
  CutList others;
  stack.push_back(r);
  while (!stack.empty()) {
    const Aig g = stack.back();
    if (tables.has_cuts(g)) {
      stack.pop_back();
      continue;
    }
    const Aig_* node = get_node(g);
    if (node->right == 0 || sink.has_label(g)) {
      // Labelled nodes are inputs of the mapping.
      tables.new_cuts(g).push_back(trivial(g));
      stack.pop_back();
      continue;
    }
    const Aig l = positive(node->left);
    const Aig rr = positive(node->right);
    const bool l_done = tables.has_cuts(l);
    const bool r_done = tables.has_cuts(rr);
    if (!l_done || !r_done) {
      if (!l_done) {
        stack.push_back(l);
      }
      if (!r_done) {
        stack.push_back(rr);
      }
      continue;
    }
    stack.pop_back();
    // The trivial cut stays out of the filtering: a constant cut would
    // otherwise remove it, and the choice of cuts skips the first entry.
    others.clear();
    const CutList& lcuts = tables.cuts(l);
    const CutList& rcuts = tables.cuts(rr);
    bool full = false;
    for (std::size_t i = 0; i < lcuts.size() && !full; ++i) {
      for (std::size_t j = 0; j < rcuts.size() && !full; ++j) {
        Cut m{};
        if (!merge_cuts(lcuts[i], rcuts[j], m)) {
          continue;
        }
        if (filter_cut(m, others)) {
          continue;
        }
        m.truth_table = cut_compute_truth_table(m, lcuts[i], is_negated(node->left), rcuts[j], is_negated(node->right));
        if (cut_minimize_support(m, true)) {
          filter_cut(m, others);
        }
        others.push_back(m);
        full = others.size() + 1 >= k_cuts;
      }
    }
    // Only now: a new list may move the lists read above.
    CutList& list = tables.new_cuts(g);
    list.reserve(k_cuts);
    list.push_back(trivial(g));
    list.insert(list.end(), others.begin(), others.end());
  }

  compute_best_cuts(stack, r, tables, table);
  std::vector<Aig> mapping;
  get_nodes_in_mapping(stack, r, tables, mapping);

  // Increasing node number: the leaves of a cut are encoded before it.
  for (std::size_t i = mapping.size(); i-- > 0;) {
    const Aig t = mapping[i];
    if (sink.has_label(t)) {
      continue;
    }
    sink.set_label(t);
    const Cut& c = tables.cuts(t)[0];
    if (c.size == 0) {
      sink.clear_clause();
      sink.add_literal(t, c.truth_table == 0);
      sink.add_clause();
      continue;
    }
    for (int pass = 0; pass < 2; ++pass) {
      const uint16_t entry = pass == 0 ? static_cast<uint16_t>(c.truth_table ^ 0xFFFF) : c.truth_table;
      for (const uint8_t code : table[entry]) {
        sink.clear_clause();
        sink.add_literal(t, pass == 0);
        for (int v = 3; v >= 0; --v) {
          const int d = aigcnf::cube_digit(code, v);
          if (d == 2) {
            continue;
          }
          const Aig leaf = c.leaves[v];
          if (!sink.has_label(leaf)) {
            // Only inputs can be met unlabelled here: a mapped AND leaf has
            // a smaller number and was encoded before, and the constant is
            // never a leaf (no cut depends on it).
            TELD_ASSERT(get_node(leaf)->right == 0 && leaf != true_);
            sink.set_label(leaf);
          }
          sink.add_literal(leaf, d == 1);
        }
        sink.add_clause();
      }
    }
  }
  if (!sink.has_label(r)) {
    aigcnf::label_node(*this, r, sink);
  }
  sink.set_result(r, is_negated(root));
}

template <class Tables>
void AigManager::compute_best_cuts(std::vector<Aig>& stack, Aig root, Tables& tables, const SopTable& table) const {
  tables.begin_walk();
  stack.push_back(positive(root));
  while (!stack.empty()) {
    const Aig n = stack.back();
    if (tables.has_cost(n)) {
      stack.pop_back();
      continue;
    }
    const Aig_* node = get_node(n);
    if (node->right == 0) {
      tables.set_cost(n, 0);
      stack.pop_back();
      continue;
    }
    // A node with no choice (one cut, or none at all) is a leaf of the
    // mapping.
    if (tables.cuts(n).size() <= 1) {
      tables.set_cost(n, 0);
      stack.pop_back();
      continue;
    }
    const Aig l = positive(node->left);
    const Aig r = positive(node->right);
    const bool lc = tables.has_cost(l);
    const bool rc = tables.has_cost(r);
    if (!lc) {
      stack.push_back(l);
    }
    if (!rc) {
      stack.push_back(r);
    }
    if (!lc || !rc) {
      continue;
    }
    stack.pop_back();

    CutList& list = tables.cuts(n);
    size_t best = 0;
    uint32_t best_cost = 0;
    int64_t best_psum = 0;
    for (size_t k = 1; k < list.size(); ++k) {
      const Cut& c = list[k];
      uint32_t cst = 10 * static_cast<uint32_t>(table[c.truth_table].size() + table[c.truth_table ^ 0xFFFF].size());
      int64_t psum = 0;
      for (int i = 0; i < c.size; ++i) {
        const Aig x = c.leaves[i];
        const int32_t p = tables.parents(x);
        const uint32_t cx = tables.cost(x);
        cst += p == 0 ? cx : static_cast<uint32_t>(cx / static_cast<uint32_t>(p));
        psum += p;
      }
      bool take;
      if (best == 0) {
        take = true;
      } else if (c.size == 0) {
        take = cst < best_cost;
      } else {
        take = cst < best_cost || (cst == best_cost && psum > best_psum);
      }
      if (take) {
        best = k;
        best_cost = cst;
        best_psum = psum;
      }
    }
    std::swap(list[0], list[best]);
    tables.set_cost(n, best_cost);
  }
}

template <class Tables>
void AigManager::get_nodes_in_mapping(std::vector<Aig>& stack, Aig root, Tables& tables, std::vector<Aig>& out) const {
  tables.begin_walk();
  stack.push_back(positive(root));
  while (!stack.empty()) {
    const Aig n = stack.back();
    stack.pop_back();
    if (get_node(n)->right == 0 || !tables.mark(n)) {
      continue;
    }
    out.push_back(n);
    const CutList& list = tables.cuts(n);
    TELD_ASSERT(!list.empty());
    if (list.empty()) {
      continue;
    }
    const Cut& c = list[0];
    for (int i = 0; i < c.size; ++i) {
      stack.push_back(positive(c.leaves[i]));
    }
  }
  sortimpl::sort(out.data(), out.size(), RevAigId_lt());
}

}  // namespace zolt

#endif
