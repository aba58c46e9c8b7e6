// The two conversions of an and-inverter graph cone into clauses, member
// templates of AigManager instantiated for the sink of their user: Tseitin
// with collapsed AND trees, and cut-based covering with the cover table.

#ifndef ZOLT_SMT_TERMS_UTILS_AIGCNF_H
#define ZOLT_SMT_TERMS_UTILS_AIGCNF_H

#include "kit/Assert.h"
#include "smt/terms/utils/aig.h"

#include <cstddef>
#include <vector>

namespace zolt {

namespace aigcnf {

inline int32_t parent_count(const AigManager::ParentMap& parents, AigManager::Aig n) {
  auto it = parents.find(n);
  return it == parents.end() ? 0 : it->second;
}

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

}  // namespace aigcnf

template <class Sink>
void AigManager::aig2cnf_tseitin(Aig root, Sink& sink) {
  ParentMap parents;
  std::vector<Aig> stack;
  find_parents(stack, positive(root), parents);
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
      if (mn->right != 0 && !is_negated(c) && aigcnf::parent_count(parents, m) <= 1) {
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
      if (c != n && (sink.has_label(m) || is_negated(c) || mn->right == 0 || aigcnf::parent_count(parents, m) > 1)) {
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
  const SopTable& table = get_sop_data();
  const Aig r = positive(root);
  ParentMap parents;
  std::vector<Aig> stack;
  find_parents(stack, r, parents);
  const std::size_t n_nodes = parents.size();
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

  CutMap cuts;
  {
    Cut constant{};
    constant.truth_table = 0xFFFF;
    constant.size = 0;
    CutList& list = cuts[true_];
    list.reserve(k_cuts);
    list.push_back(constant);
  }
  CutList others;
  stack.push_back(r);
  while (!stack.empty()) {
    const Aig g = stack.back();
    if (cuts.find(g) != cuts.end()) {
      stack.pop_back();
      continue;
    }
    const Aig_* node = get_node(g);
    if (node->right == 0 || sink.has_label(g)) {
      // Labelled nodes are inputs of the mapping.
      cuts[g].push_back(trivial(g));
      stack.pop_back();
      continue;
    }
    const Aig l = positive(node->left);
    const Aig rr = positive(node->right);
    const bool l_done = cuts.find(l) != cuts.end();
    const bool r_done = cuts.find(rr) != cuts.end();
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
    const CutList& lcuts = cuts.find(l)->second;
    const CutList& rcuts = cuts.find(rr)->second;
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
    CutList& list = cuts[g];
    list.reserve(k_cuts);
    list.push_back(trivial(g));
    list.insert(list.end(), others.begin(), others.end());
  }

  compute_best_cuts(stack, r, cuts, parents, table);
  std::vector<Aig> mapping;
  get_nodes_in_mapping(stack, r, cuts, parents, mapping);

  // Increasing node number: the leaves of a cut are encoded before it.
  for (std::size_t i = mapping.size(); i-- > 0;) {
    const Aig t = mapping[i];
    if (sink.has_label(t)) {
      continue;
    }
    sink.set_label(t);
    const Cut& c = cuts.find(t)->second[0];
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

}  // namespace zolt

#endif
