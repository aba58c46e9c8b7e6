#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "aig_test_util.h"
#include "smt/terms/utils/aig.h"

using aigtest::Aig;
using aigtest::eval;
using zolt::AigManager;
typedef AigManager::Cut Cut;

namespace {

uint64_t node_id_of(Aig l) { return AigManager::get_node(l)->id; }

Cut make_cut(uint16_t tt, std::initializer_list<Aig> leaves) {
  Cut c{};
  c.truth_table = tt;
  c.size = 0;
  c.signature = 0;
  for (Aig l : leaves) {
    c.leaves[c.size++] = l;
    c.signature |= 1u << (l % 32);
  }
  return c;
}

Cut trivial(Aig n) { return make_cut(0xAAAA, {n}); }

std::vector<Aig> leaves_of(const Cut& c) { return std::vector<Aig>(c.leaves, c.leaves + c.size); }

// Value of the cut's table for the given leaf values.
bool cut_value(const Cut& c, const std::vector<bool>& leaf_values) {
  unsigned m = 0;
  for (size_t i = 0; i < leaf_values.size(); ++i) {
    m |= (leaf_values[i] ? 1u : 0u) << i;
  }
  return (c.truth_table >> m) & 1;
}

TEST(AigCuts, MergeTrivialCutsAndAndTables) {
  AigManager m;
  Aig x = m.aig_var(1), y = m.aig_var(2);
  Cut cx = trivial(x), cy = trivial(y);
  Cut out{};
  out.truth_table = 0x1234;
  ASSERT_TRUE(AigManager::merge_cuts(cx, cy, out));
  EXPECT_EQ(out.size, 2);
  EXPECT_EQ(leaves_of(out), (std::vector<Aig>{y, x}));
  EXPECT_EQ(out.signature, cx.signature | cy.signature);
  EXPECT_EQ(out.truth_table, 0x1234);  // left to the caller

  EXPECT_EQ(AigManager::cut_compute_truth_table(out, cx, false, cy, false), 0x8888);
  EXPECT_EQ(AigManager::cut_compute_truth_table(out, cx, true, cy, false), 0x2222);
  EXPECT_EQ(AigManager::cut_compute_truth_table(out, cx, false, cy, true), 0x4444);
  EXPECT_EQ(AigManager::cut_compute_truth_table(out, cx, true, cy, true), 0x1111);
}

TEST(AigCuts, MergeCases) {
  AigManager m;
  Aig a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3), d = m.aig_var(4), e = m.aig_var(5);
  struct Case {
    const char* what;
    Cut c0, c1;
    bool ok;
    std::vector<Aig> leaves;
  } cases[] = {
      {"four and four equal", make_cut(0, {e, d, c, b}), make_cut(0, {e, d, c, b}), true, {e, d, c, b}},
      {"four and four differing in one leaf", make_cut(0, {e, d, c, b}), make_cut(0, {e, d, c, a}), false, {}},
      {"four and one inside", make_cut(0, {e, d, c, b}), make_cut(0, {c}), true, {e, d, c, b}},
      {"one inside and four", make_cut(0, {c}), make_cut(0, {e, d, c, b}), true, {e, d, c, b}},
      {"four and one outside", make_cut(0, {e, d, c, b}), make_cut(0, {a}), false, {}},
      {"four and two, one outside", make_cut(0, {e, d, c, b}), make_cut(0, {c, a}), false, {}},
      {"five leaves", make_cut(0, {e, d}), make_cut(0, {c, b, a}), false, {}},
      {"interleaved", make_cut(0, {e, c}), make_cut(0, {d, a}), true, {e, d, c, a}},
      {"shared leaves", make_cut(0, {e, c, a}), make_cut(0, {d, c, a}), true, {e, d, c, a}},
      {"shared leaves, five", make_cut(0, {e, c, b}), make_cut(0, {d, c, a}), false, {}},
      {"with empty cut", make_cut(0, {d, b}), make_cut(0xFFFF, {}), true, {d, b}},
  };
  for (const Case& k : cases) {
    Cut out{};
    bool ok = AigManager::merge_cuts(k.c0, k.c1, out);
    EXPECT_EQ(ok, k.ok) << k.what;
    if (ok && k.ok) {
      EXPECT_EQ(leaves_of(out), k.leaves) << k.what;
      EXPECT_EQ(out.signature, k.c0.signature | k.c1.signature) << k.what;
    }
  }
}

TEST(AigCuts, MinimizeSupport) {
  AigManager m;
  Aig a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3), d = m.aig_var(4);
  struct Case {
    const char* what;
    Cut in;
    bool allow_empty;
    bool changed;
    Cut want;
  } cases[] = {
      {"drop leaf 0", make_cut(0xCCCC, {b, a}), false, true, make_cut(0xAAAA, {a})},
      {"drop leaf 1", make_cut(0xAAAA, {b, a}), false, true, make_cut(0xAAAA, {b})},
      {"keeps a needed single leaf", make_cut(0xAAAA, {a}), false, false, make_cut(0xAAAA, {a})},
      {"constant, empty allowed", make_cut(0xFFFF, {b, a}), true, true, make_cut(0xFFFF, {})},
      {"constant, empty refused", make_cut(0xFFFF, {b, a}), false, false, make_cut(0xFFFF, {b, a})},
      {"false, empty allowed", make_cut(0x0000, {d, c, b, a}), true, true, make_cut(0, {})},
      // leaf0 AND NOT leaf2 over three leaves keeps leaves 0 and 2
      {"drop middle leaf", make_cut(0x0A0A, {d, c, b}), false, true, make_cut(0x2222, {d, b})},
      // leaf1 XOR leaf3 over four leaves
      {"drop leaves 0 and 2", make_cut(0x33CC, {d, c, b, a}), false, true, make_cut(0x6666, {c, a})},
      {"all needed", make_cut(0x6996, {d, c, b, a}), false, false, make_cut(0x6996, {d, c, b, a})},
      {"size 0 unchanged", make_cut(0xFFFF, {}), true, false, make_cut(0xFFFF, {})},
  };
  for (const Case& k : cases) {
    Cut c0 = k.in;
    EXPECT_EQ(AigManager::cut_minimize_support(c0, k.allow_empty), k.changed) << k.what;
    EXPECT_EQ(c0.size, k.want.size) << k.what;
    EXPECT_EQ(leaves_of(c0), leaves_of(k.want)) << k.what;
    EXPECT_EQ(c0.truth_table, k.want.truth_table) << k.what;
    EXPECT_EQ(c0.signature, k.want.signature) << k.what;
  }
}

TEST(AigCuts, FilterCut) {
  AigManager m;
  Aig a = m.aig_var(1), b = m.aig_var(2), c = m.aig_var(3), d = m.aig_var(4);
  Cut A = make_cut(0xAAAA, {a});
  Cut BA = make_cut(0x8888, {b, a});
  Cut CBA = make_cut(0x8080, {c, b, a});
  Cut DB = make_cut(0x8888, {d, b});
  Cut DC = make_cut(0x8888, {d, c});

  // A smaller cut removes the larger cuts containing it, keeping the rest.
  std::vector<Cut> list = {BA, DC, CBA, DB};
  EXPECT_FALSE(AigManager::filter_cut(A, list));
  ASSERT_EQ(list.size(), 2u);
  std::set<std::vector<Aig>> rest;
  for (const Cut& k : list) {
    rest.insert(leaves_of(k));
  }
  EXPECT_EQ(rest, (std::set<std::vector<Aig>>{leaves_of(DC), leaves_of(DB)}));

  // A cut containing one of the list is dominated; the list is unchanged.
  list = {DC, A};
  EXPECT_TRUE(AigManager::filter_cut(CBA, list));
  EXPECT_EQ(list.size(), 2u);

  // An equal cut is dominated.
  list = {BA};
  EXPECT_TRUE(AigManager::filter_cut(make_cut(0x2222, {b, a}), list));
  EXPECT_EQ(list.size(), 1u);

  // Unrelated cuts: nothing happens.
  list = {DC, BA};
  EXPECT_FALSE(AigManager::filter_cut(DB, list));
  EXPECT_EQ(list.size(), 2u);

  // A cut of size 0 dominates nothing but is contained in everything.
  list = {make_cut(0xFFFF, {})};
  EXPECT_TRUE(AigManager::filter_cut(BA, list));
}

// --- Cut enumeration on random graphs -----------------------------------------

// Enumerates cuts bottom-up over every node below `roots`, the way the
// clausifier does: the trivial cut first, then merged child cuts with their
// table, support minimised, dominated cuts filtered, at most `limit` cuts.
AigManager::CutMap enumerate_cuts(const std::vector<Aig>& nodes_by_id, size_t limit) {
  AigManager::CutMap cuts;
  for (Aig n : nodes_by_id) {
    const AigManager::Aig_* node = AigManager::get_node(n);
    AigManager::CutList others;
    if (node->right != 0) {
      const AigManager::CutList l0 = cuts[AigManager::positive(node->left)];
      const AigManager::CutList l1 = cuts[AigManager::positive(node->right)];
      for (const Cut& c0 : l0) {
        for (const Cut& c1 : l1) {
          Cut mc{};
          if (!AigManager::merge_cuts(c0, c1, mc)) {
            continue;
          }
          mc.truth_table = AigManager::cut_compute_truth_table(mc, c0, AigManager::is_negated(node->left), c1,
                                                               AigManager::is_negated(node->right));
          AigManager::cut_minimize_support(mc, true);
          // The trivial cut stays out of the filtering: a constant
          // cut would otherwise remove it.
          if (others.size() + 1 < limit && !AigManager::filter_cut(mc, others)) {
            others.push_back(mc);
          }
        }
      }
    }
    AigManager::CutList& list = cuts[n];
    list.push_back(trivial(n));
    list.insert(list.end(), others.begin(), others.end());
  }
  return cuts;
}

std::vector<Aig> cone_by_id(Aig root) {
  std::set<Aig> seen;
  std::vector<Aig> stack{AigManager::positive(root)}, out;
  while (!stack.empty()) {
    Aig n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) {
      continue;
    }
    out.push_back(n);
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right != 0) {
      stack.push_back(AigManager::positive(node->left));
      stack.push_back(AigManager::positive(node->right));
    }
  }
  std::sort(out.begin(), out.end(), [](Aig a, Aig b) { return node_id_of(a) < node_id_of(b); });
  return out;
}

// Every enumerated cut's table gives its node's value from the values of its
// leaves, checked by simulation over all inputs.
TEST(AigCuts, EnumeratedCutsHaveCorrectTables) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 4; ++round) {
    AigManager m;
    auto lits = aigtest::random_graph(m, rng, 6, 60);
    std::vector<Aig> nodes = cone_by_id(lits.back());
    for (size_t k = lits.size() - 10; k < lits.size(); ++k) {
      for (Aig n : cone_by_id(lits[k])) {
        nodes.push_back(n);
      }
    }
    std::sort(nodes.begin(), nodes.end(), [](Aig a, Aig b) { return node_id_of(a) < node_id_of(b); });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    AigManager::CutMap cuts = enumerate_cuts(nodes, 50);

    size_t checked = 0;
    for (Aig n : nodes) {
      for (const Cut& c : cuts[n]) {
        ASSERT_GE(c.size, 0);
        ASSERT_LE(c.size, 4);
        uint32_t sig = 0;
        for (int i = 0; i < c.size; ++i) {
          sig |= 1u << (c.leaves[i] % 32);
          if (i > 0) {
            ASSERT_GT(node_id_of(c.leaves[i - 1]), node_id_of(c.leaves[i]));
          }
        }
        ASSERT_EQ(c.signature, sig);
        // Leaves need not be independent of each other, so the
        // table is checked on the values the inputs give them.
        for (uint32_t bits = 0; bits < 64; ++bits) {
          std::vector<bool> vals;
          for (int i = 0; i < c.size; ++i) {
            vals.push_back(eval(c.leaves[i], bits));
          }
          ASSERT_EQ(cut_value(c, vals), eval(n, bits)) << m.aig2str(n);
        }
        // Only the first `size` variables matter.
        for (unsigned mt = 0; mt < 16; ++mt) {
          ASSERT_EQ((c.truth_table >> mt) & 1, (c.truth_table >> (mt & ((1u << c.size) - 1))) & 1);
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, nodes.size() * 2);
  }
}

// --- Cover table ---------------------------------------------------------------

int cube_digit(int code, int var) {
  static const int weight[4] = {27, 9, 3, 1};
  return (code / weight[var]) % 3;
}

uint16_t cube_minterms(int code) {
  uint16_t mask = 0;
  for (int mt = 0; mt < 16; ++mt) {
    bool in = true;
    for (int v = 0; v < 4; ++v) {
      int d = cube_digit(code, v);
      if (d != 2 && d != ((mt >> v) & 1)) {
        in = false;
      }
    }
    if (in) {
      mask = static_cast<uint16_t>(mask | (1u << mt));
    }
  }
  return mask;
}

bool table_depends_on(uint16_t t, int v) {
  for (int mt = 0; mt < 16; ++mt) {
    if (((t >> mt) & 1) != ((t >> (mt ^ (1 << v))) & 1)) {
      return true;
    }
  }
  return false;
}

TEST(AigCuts, CoverTableCoversEveryTruthTable) {
  AigManager::SopTable table;
  AigManager::cnf_init_sop_data(table);
  ASSERT_EQ(table.size(), 65536u);
  EXPECT_TRUE(table[0].empty());
  for (uint32_t t = 1; t < 65536; ++t) {
    uint16_t covered = 0;
    for (uint8_t code : table[t]) {
      ASSERT_LT(code, 81) << t;
      uint16_t mt = cube_minterms(code);
      ASSERT_EQ(mt & ~t, 0) << "cube outside the function " << t;
      covered = static_cast<uint16_t>(covered | mt);
      for (int v = 0; v < 4; ++v) {
        if (cube_digit(code, v) != 2) {
          ASSERT_TRUE(table_depends_on(static_cast<uint16_t>(t), v))
              << "cube of " << t << " constrains a free variable " << v;
        }
      }
    }
    ASSERT_EQ(covered, t) << "incomplete cover of " << t;
  }

  // Known minimum covers.
  EXPECT_EQ(table[0xFFFF], (std::vector<uint8_t>{80}));  // nothing required
  EXPECT_EQ(table[0xAAAA], (std::vector<uint8_t>{53}));  // leaf 0 true
  EXPECT_EQ(table[0x0001], (std::vector<uint8_t>{0}));   // all false
  EXPECT_EQ(table[0x8000], (std::vector<uint8_t>{40}));  // all true
  EXPECT_EQ(table[0x6996].size(), 8u);                   // parity of four
  EXPECT_EQ(table[0x6666].size(), 2u);                   // leaf0 xor leaf1
  EXPECT_EQ(table[0xFFFE].size(), 4u);                   // or of four
  EXPECT_EQ(table[0xE8E8].size(), 3u);                   // majority of three
}

TEST(AigCuts, ManagerKeepsOneCoverTable) {
  AigManager m;
  const AigManager::SopTable& t1 = m.get_sop_data();
  const AigManager::SopTable& t2 = m.get_sop_data();
  EXPECT_EQ(&t1, &t2);
  EXPECT_EQ(t1.size(), 65536u);
}

// --- Parents, choice of cuts, mapping ---------------------------------------------

TEST(AigCuts, FindParents) {
  AigManager m;
  Aig x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);
  Aig xy = m.aig_and(x, y);
  Aig yz = m.aig_and(y, AigManager::aig_not(z));
  Aig root = m.aig_and(xy, yz);
  ASSERT_EQ(AigManager::get_node(root)->right, yz);

  std::vector<Aig> stack;
  AigManager::ParentMap parents;
  m.find_parents(stack, root, parents);
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(parents.size(), 6u);
  EXPECT_EQ(parents[root], 0);
  EXPECT_EQ(parents[xy], 1);
  EXPECT_EQ(parents[yz], 1);
  EXPECT_EQ(parents[x], 1);
  EXPECT_EQ(parents[y], 2);
  EXPECT_EQ(parents[z], 1);

  // A negated root is keyed by the literal as passed.
  AigManager::ParentMap p2;
  m.find_parents(stack, AigManager::aig_not(root), p2);
  EXPECT_EQ(p2.size(), 6u);
  ASSERT_NE(p2.find(AigManager::aig_not(root)), p2.end());
  EXPECT_EQ(p2[AigManager::aig_not(root)], 0);
  EXPECT_EQ(p2.find(root), p2.end());

  // A variable root has only its own entry.
  AigManager::ParentMap p3;
  m.find_parents(stack, x, p3);
  EXPECT_EQ(p3.size(), 1u);
}

// Random graphs with much sharing: every node of the cone gets the number of
// distinct AND nodes of the cone above it, counted from scratch; a map that
// already holds counts gets the same counts added.
TEST(AigCuts, FindParentsCountsDistinctParentsOfTheCone) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    AigManager m;
    std::vector<Aig> nodes;
    for (int i = 1; i <= 6; ++i) {
      nodes.push_back(m.aig_var(i));
    }
    for (int i = 0; i < 60; ++i) {
      Aig a = nodes[rng() % nodes.size()];
      Aig b = nodes[rng() % nodes.size()];
      a = rng() % 2 ? AigManager::aig_not(a) : a;
      b = rng() % 2 ? AigManager::aig_not(b) : b;
      const Aig n = m.aig_and(a, b);
      if (AigManager::get_node(AigManager::positive(n))->right != 0) {
        nodes.push_back(AigManager::positive(n));
      }
    }
    const Aig root = rng() % 2 ? AigManager::aig_not(nodes.back()) : nodes.back();
    std::map<Aig, int32_t> expected{{root, 0}};
    std::set<Aig> cone;
    std::vector<Aig> work{AigManager::positive(root)};
    while (!work.empty()) {
      const Aig n = work.back();
      work.pop_back();
      if (!cone.insert(n).second) {
        continue;
      }
      const auto* node = AigManager::get_node(n);
      if (node->right != 0) {
        for (Aig c : {node->left, node->right}) {
          ++expected[AigManager::positive(c)];
          work.push_back(AigManager::positive(c));
        }
      }
    }
    std::vector<Aig> stack;
    AigManager::ParentMap parents;
    m.find_parents(stack, root, parents);
    EXPECT_TRUE(stack.empty());
    ASSERT_EQ(parents.size(), expected.size()) << "round " << round;
    for (const auto& [n, count] : expected) {
      EXPECT_EQ(parents[n], count) << "round " << round;
    }
    m.find_parents(stack, root, parents);
    for (const auto& [n, count] : expected) {
      EXPECT_EQ(parents[n], 2 * count) << "round " << round;
    }
  }
}

TEST(AigCuts, ComputeBestCutsBreaksTiesByParents) {
  AigManager m;
  Aig x1 = m.aig_var(1), x2 = m.aig_var(2), x3 = m.aig_var(3), x4 = m.aig_var(4);
  Aig p = m.aig_and(x1, x2);
  Aig q = m.aig_and(x3, x4);
  Aig n = m.aig_and(p, q);

  // Two three-leaf AND cuts of n with the same cost; the one whose leaves
  // have more parents must win wherever it stands in the list.
  Cut A = make_cut(0x8080, {q, x2, x1});
  Cut B = make_cut(0x8080, {x4, x3, p});
  for (int x1_parents : {1, 3}) {
    for (bool a_first : {true, false}) {
      AigManager::ParentMap parents;
      parents[n] = 0;
      parents[p] = 2;
      parents[q] = 2;
      parents[x1] = x1_parents;
      parents[x2] = 1;
      parents[x3] = 1;
      parents[x4] = 1;
      AigManager::CutMap cuts;
      cuts[n] = a_first ? AigManager::CutList{trivial(n), A, B} : AigManager::CutList{trivial(n), B, A};
      cuts[p] = {trivial(p), make_cut(0x8888, {x2, x1})};
      cuts[q] = {trivial(q), make_cut(0x8888, {x4, x3})};
      std::vector<Aig> stack;
      m.compute_best_cuts(stack, n, cuts, parents, m.get_sop_data());
      EXPECT_TRUE(stack.empty());
      // The children keep their two-leaf cut.
      EXPECT_EQ(cuts[p][0].size, 2);
      EXPECT_EQ(cuts[q][0].size, 2);
      // Tie on cost (40 + 30/2); more parents (x1 with 3) wins, else
      // the earlier cut.
      Aig want_first = (x1_parents == 3 || a_first) ? q : x4;
      EXPECT_EQ(cuts[n][0].leaves[0], want_first) << x1_parents << a_first;
      // The trivial cut took the chosen cut's old place.
      EXPECT_EQ(cuts[n].size(), 3u);
      bool trivial_kept = false;
      for (const Cut& c : cuts[n]) {
        trivial_kept |= c.size == 1 && c.leaves[0] == n;
      }
      EXPECT_TRUE(trivial_kept);
    }
  }
}

TEST(AigCuts, ComputeBestCutsPrefersCheaperCutsAndStopsAtSingleCutNodes) {
  AigManager m;
  Aig x1 = m.aig_var(1), x2 = m.aig_var(2), x3 = m.aig_var(3);
  Aig p = m.aig_and(x1, x2);
  Aig n = m.aig_and(p, x3);

  std::vector<Aig> stack;
  AigManager::ParentMap parents;
  m.find_parents(stack, n, parents);

  // p has only its trivial cut: it is a leaf of cost 0 and the walk does
  // not go below it.
  AigManager::CutMap cuts;
  cuts[n] = {trivial(n), make_cut(0x8888, {p, x3})};
  cuts[p] = {trivial(p)};
  m.compute_best_cuts(stack, n, cuts, parents, m.get_sop_data());
  EXPECT_EQ(leaves_of(cuts[n][0]), (std::vector<Aig>{p, x3}));
  EXPECT_EQ(cuts[p].size(), 1u);

  std::vector<Aig> out;
  m.get_nodes_in_mapping(stack, n, cuts, parents, out);
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(out, (std::vector<Aig>{n, p}));

  // With a cut for p, the cheaper single cut of n over the inputs is taken
  // (cost 40 against 30 + 30), and p drops out of the mapping.
  cuts[n] = {trivial(n), make_cut(0x8080, {x3, x2, x1}), make_cut(0x8888, {p, x3})};
  cuts[p] = {trivial(p), make_cut(0x8888, {x2, x1})};
  m.compute_best_cuts(stack, AigManager::aig_not(n), cuts, parents, m.get_sop_data());
  EXPECT_EQ(leaves_of(cuts[n][0]), (std::vector<Aig>{x3, x2, x1}));
  out.clear();
  m.get_nodes_in_mapping(stack, AigManager::aig_not(n), cuts, parents, out);
  EXPECT_EQ(out, (std::vector<Aig>{n}));
}

TEST(AigCuts, MappingOfVariablesAndConstantsIsEmpty) {
  AigManager m;
  Aig x = m.aig_var(1);
  AigManager::CutMap cuts;
  AigManager::ParentMap parents;
  std::vector<Aig> stack, out;
  for (Aig r : {x, AigManager::aig_not(x), m.aig_true(), m.aig_false()}) {
    m.get_nodes_in_mapping(stack, r, cuts, parents, out);
    m.compute_best_cuts(stack, r, cuts, parents, m.get_sop_data());
  }
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(stack.empty());
}

// The whole cut-based clausification on random graphs: enumerate cuts,
// choose them, take the mapping and write each chosen cut's clauses from the
// cover table. For every input assignment the simulated node values must
// satisfy all clauses, and flipping any mapped node alone must falsify one of
// its own clauses (so the clauses define each node from its cut's leaves).
TEST(AigCuts, ChosenCutsGiveDefiningClauses) {
  std::mt19937 rng(77);
  for (int round = 0; round < 6; ++round) {
    AigManager m;
    const int nvars = 5;
    auto lits = aigtest::random_graph(m, rng, nvars, 40);
    Aig root = lits.back() ^ (rng() & 1);
    AigManager::CutMap cuts = enumerate_cuts(cone_by_id(root), 12);
    std::vector<Aig> stack, mapping;
    AigManager::ParentMap parents;
    m.find_parents(stack, root, parents);
    const AigManager::SopTable& table = m.get_sop_data();
    m.compute_best_cuts(stack, root, cuts, parents, table);
    m.get_nodes_in_mapping(stack, root, cuts, parents, mapping);
    ASSERT_TRUE(stack.empty());

    if (AigManager::is_and(root)) {
      ASSERT_FALSE(mapping.empty());
      EXPECT_EQ(mapping[0], AigManager::positive(root));
    }
    std::set<Aig> mapped(mapping.begin(), mapping.end());
    ASSERT_EQ(mapped.size(), mapping.size());
    for (size_t i = 1; i < mapping.size(); ++i) {
      ASSERT_GT(node_id_of(mapping[i - 1]), node_id_of(mapping[i]));
    }

    // Clauses over node literals: (node, negated?) pairs.
    typedef std::vector<std::pair<Aig, bool>> Clause;
    std::map<Aig, std::vector<Clause>> clauses;
    for (Aig n : mapping) {
      const Cut& c = cuts[n][0];
      ASSERT_FALSE(c.size == 1 && c.leaves[0] == n) << "trivial cut chosen";
      for (int i = 0; i < c.size; ++i) {
        Aig leaf = c.leaves[i];
        ASSERT_TRUE(!AigManager::is_and(leaf) || mapped.count(leaf)) << "leaf outside the mapping";
      }
      if (c.size == 0) {
        clauses[n].push_back({{n, c.truth_table != 0xFFFF}});
        continue;
      }
      auto emit = [&](uint16_t entry, bool t_negated) {
        for (uint8_t code : table[entry]) {
          Clause cl{{n, t_negated}};
          for (int v = 3; v >= 0; --v) {
            int d = cube_digit(code, v);
            if (d != 2) {
              cl.push_back({c.leaves[v], d == 1});
            }
          }
          clauses[n].push_back(cl);
        }
      };
      emit(static_cast<uint16_t>(c.truth_table ^ 0xFFFF), true);
      emit(c.truth_table, false);
    }

    for (uint32_t bits = 0; bits < (1u << nvars); ++bits) {
      std::map<Aig, bool> value;
      for (Aig n : cone_by_id(root)) {
        value[n] = eval(n, bits);
      }
      auto satisfied = [&](const Clause& cl, Aig flipped) {
        for (auto [n, negated] : cl) {
          bool v = value[n] != (n == flipped);
          if (v != negated) {
            return true;
          }
        }
        return false;
      };
      for (Aig n : mapping) {
        bool any_false_when_flipped = false;
        for (const Clause& cl : clauses[n]) {
          ASSERT_TRUE(satisfied(cl, 0)) << "clause of a chosen cut is wrong";
          any_false_when_flipped |= !satisfied(cl, n);
        }
        ASSERT_TRUE(any_false_when_flipped) << "node not defined by its clauses";
      }
    }
  }
}

}  // namespace
