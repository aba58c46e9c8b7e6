// Cuts of an and-inverter graph, the choice of one cut per node and the
// sum-of-products cover table used to clausify the chosen cuts.

#include <cassert>

#include "smt/terms/utils/aig.h"
#include "smt/terms/utils/aigcnf.h"
#include "smt/terms/utils/aigsopdata.h"
#include "smt/terms/utils/sort.h"

namespace zolt {

namespace {

typedef AigManager::Aig Aig;
typedef AigManager::Cut Cut;

// Cuts list their leaves by decreasing id; merge_cuts and stretch walk two leaf lists in step and
// rely on that order.
inline uint64_t node_id(Aig l) { return AigManager::get_node(l)->id; }

// Exchange of the adjacent variables v and v+1 of a four-input table.
uint16_t swap_vars(uint16_t t, int v) {
  // Bit m of a table is the function's value when variable i equals bit i of m. Rows where the two
  // variables agree stay in place and the other two groups trade places: with v = 0, 0xAAAA
  // (variable 0) becomes 0xCCCC (variable 1).
  unsigned x = t;
  switch (v) {
    case 0:
      x = (x & 0x9999) | ((x << 1) & 0x4444) | ((x >> 1) & 0x2222);
      break;
    case 1:
      x = (x & 0xC3C3) | ((x << 2) & 0x3030) | ((x >> 2) & 0x0C0C);
      break;
    default:
      x = (x & 0xF00F) | ((x << 4) & 0x0F00) | ((x >> 4) & 0x00F0);
      break;
  }
  return static_cast<uint16_t>(x);
}

// Compares the half of the table where v is 0 with the half where it is 1. For 0x8888, the AND of
// variables 0 and 1, v = 2 compares 0x0808 with 0x0808 and gives false.
bool depends_on(uint16_t t, int v) {
  switch (v) {
    case 0:
      return (t & 0x5555) != ((t & 0xAAAA) >> 1);
    case 1:
      return (t & 0x3333) != ((t & 0xCCCC) >> 2);
    case 2:
      return (t & 0x0F0F) != ((t & 0xF0F0) >> 4);
    default:
      return (t >> 8) != (t & 0xFF);
  }
}

// Every leaf of `small` is a leaf of `big`.
bool leaves_included(const Cut& small, const Cut& big) {
  for (int i = 0; i < small.size; ++i) {
    bool found = false;
    for (int j = 0; j < big.size && !found; ++j) {
      found = big.leaves[j] == small.leaves[i];
    }
    if (!found) {
      return false;
    }
  }
  return true;
}

// Leaves equal modulo 32 share a signature bit, so true still has to be confirmed by
// leaves_included, while false settles the question cheaply.
inline bool sig_subset(uint32_t a, uint32_t b) { return (a & ~b) == 0; }

// The table of child cut c over the leaves of m, which contain c's leaves.
uint16_t stretch(const Cut& m, const Cut& c, uint16_t t) {
  bool taken[4] = {false, false, false, false};
  int k = 0;
  for (int j = 0; j < m.size && k < c.size; ++j) {
    // All leaves of c occur in m, so the first leaf of m that is not above c's leaf k is that same
    // leaf.
    if (node_id(m.leaves[j]) <= node_id(c.leaves[k])) {
      taken[j] = true;
      ++k;
    }
  }
  int v = c.size - 1;
  // The highest variable moves first, so the slots it crosses hold only variables that t does not
  // depend on. With m = {a, b} and c = {b}, 0xAAAA becomes 0xCCCC.
  for (int j = 3; j >= 0; --j) {
    if (!taken[j]) {
      continue;
    }
    for (int p = v; p < j; ++p) {
      t = swap_vars(t, p);
    }
    --v;
  }
  return t;
}

}  // namespace

// Sets the leaves, size and signature of out; the table is left to cut_compute_truth_table.
// Returns false, with out untouched, when the union has more than four leaves.
bool AigManager::merge_cuts(const Cut& c0, const Cut& c1, Cut& out) {
  const Cut& a = c0.size >= c1.size ? c0 : c1;
  const Cut& b = c0.size >= c1.size ? c1 : c0;

  // A full cut has no room for another leaf, so the merge succeeds only if b lies inside a.
  if (a.size == 4) {
    if (b.size == 4) {
      if (a.signature != b.signature) {
        return false;
      }
      for (int i = 0; i < 4; ++i) {
        if (a.leaves[i] != b.leaves[i]) {
          return false;
        }
      }
    } else if (!sig_subset(b.signature, a.signature) || !leaves_included(b, a)) {
      return false;
    }
    for (int i = 0; i < 4; ++i) {
      out.leaves[i] = a.leaves[i];
    }
    out.size = 4;
  } else {
    Aig leaves[4];
    int n = 0, i = 0, j = 0;
    while (i < a.size || j < b.size) {
      Aig next;
      if (j >= b.size) {
        next = a.leaves[i++];
      } else if (i >= a.size) {
        next = b.leaves[j++];
      } else if (a.leaves[i] == b.leaves[j]) {
        next = a.leaves[i++];
        ++j;
      } else if (node_id(a.leaves[i]) > node_id(b.leaves[j])) {
        next = a.leaves[i++];
      } else {
        next = b.leaves[j++];
      }
      // Sizes 3 and 2 fit if they share a leaf; otherwise the fifth distinct leaf ends up here.
      if (n == 4) {
        return false;
      }
      leaves[n++] = next;
    }
    for (int k = 0; k < n; ++k) {
      out.leaves[k] = leaves[k];
    }
    out.size = static_cast<int16_t>(n);
  }
  out.signature = a.signature | b.signature;
  return true;
}

// Each child is complemented first, then brought to m's variable order. With m = {a, b}, c0 = {a}
// and c1 = {b} negated, 0xAAAA & 0x3333 gives 0x2222.
uint16_t AigManager::cut_compute_truth_table(const Cut& m, const Cut& c0, bool neg0, const Cut& c1, bool neg1) {
  uint16_t t0 = neg0 ? static_cast<uint16_t>(~c0.truth_table) : c0.truth_table;
  uint16_t t1 = neg1 ? static_cast<uint16_t>(~c1.truth_table) : c1.truth_table;
  return static_cast<uint16_t>(stretch(m, c0, t0) & stretch(m, c1, t1));
}

// Drops the leaves the table does not depend on and returns true if the cut changed. With
// allow_empty a constant table ends with size 0 and signature 0, a cut contained in every other.
bool AigManager::cut_minimize_support(Cut& c, bool allow_empty) {
  if (c.size <= 0) {
    return false;
  }
  bool dep[4] = {false, false, false, false};
  int ndep = 0;
  for (int i = 0; i < c.size; ++i) {
    dep[i] = depends_on(c.truth_table, i);
    ndep += dep[i] ? 1 : 0;
  }
  if (ndep == c.size || (ndep == 0 && !allow_empty)) {
    return false;
  }
  uint16_t t = c.truth_table;
  int pos = 0;
  uint32_t sig = 0;
  for (int i = 0; i < c.size; ++i) {
    if (!dep[i]) {
      continue;
    }
    // Slots pos to i - 1 hold dropped variables by now, so the swaps disturb no kept one, and the
    // kept leaves stay in order.
    for (int p = i - 1; p >= pos; --p) {
      t = swap_vars(t, p);
    }
    c.leaves[pos] = c.leaves[i];
    // Rebuilt from the kept leaves: a bit left by a dropped leaf could make sig_subset deny a real
    // inclusion.
    sig |= uint32_t(1) << (c.leaves[pos] % 32);
    ++pos;
  }
  c.truth_table = t;
  c.size = static_cast<int16_t>(pos);
  c.signature = sig;
  return true;
}

// Removes from the list the cuts that strictly contain c, and returns true when a listed cut
// already lies within c. Equal leaf sets count as the latter, so c is then the one to discard.
bool AigManager::filter_cut(const Cut& c, CutList& list) {
  for (size_t i = 0; i < list.size();) {
    const Cut& d = list[i];
    if (d.size > c.size && sig_subset(c.signature, d.signature) && leaves_included(c, d)) {
      // The last cut takes the freed place, so i stays put to examine it; list order is not
      // preserved.
      list[i] = list.back();
      list.pop_back();
      continue;
    }
    if (d.size <= c.size && sig_subset(d.signature, c.signature) && leaves_included(d, c)) {
      return true;
    }
    ++i;
  }
  return false;
}

void AigManager::cnf_init_sop_data(SopTable& table) {
  int code[256];
  for (int& x : code) {
    x = -1;
  }
  for (int i = 0; i < 81; ++i) {
    code[static_cast<unsigned char>(aigsopdata::translation_table[i])] = i;
  }
  table.reserve(65600);
  table.emplace_back();  // truth table 0: constant false
  // Lives across the texts because the generator cuts its stream at fixed lengths, so one entry
  // may begin in one text and end in the next.
  std::vector<uint8_t> cubes;
  for (const char* const* text = aigsopdata::data; *text != nullptr; ++text) {
    for (const char* p = *text; *p != '\0'; ++p) {
      if (*p == ' ') {
        // A blank closes an entry. As entry 0 is already there, the k-th blank stores the cover of
        // truth table k.
        table.push_back(cubes);
        cubes.clear();
      } else {
        int c = code[static_cast<unsigned char>(*p)];
        assert(c >= 0);
        cubes.push_back(static_cast<uint8_t>(c));
      }
    }
  }
}

const AigManager::SopTable& AigManager::get_sop_data() {
  if (sop_data_ == nullptr) {
    SopTable* t = new SopTable();
    try {
      cnf_init_sop_data(*t);
    } catch (...) {
      delete t;
      throw;
    }
    // Stored only once filled, so a failed build leaves the pointer null and the next call starts
    // again.
    sop_data_ = t;
  }
  return *sop_data_;
}

// Counts edges, so a node used as both children of one parent counts 2. The root is a key as given
// while children are keyed by positive form, so callers pass a positive root.
void AigManager::find_parents(std::vector<Aig>& stack, Aig root, ParentMap& parents) const {
  if (parents.empty()) {
    // With no earlier counts a node's count turns 1 exactly when its first
    // parent is met: that is when its cone is walked, so no visited set is
    // needed, and the counts are the same.
    parents[root] = 0;
    stack.push_back(root);
    while (!stack.empty()) {
      const Aig_* node = get_node(positive(stack.back()));
      stack.pop_back();
      if (node->right == 0) {
        continue;
      }
      if (++parents[positive(node->left)] == 1) {
        stack.push_back(node->left);
      }
      if (++parents[positive(node->right)] == 1) {
        stack.push_back(node->right);
      }
    }
    return;
  }
  // Earlier counts may already be above zero, so reaching 1 no longer marks a first visit; new
  // edges add to the old counts.
  hsh::HashSet<Aig> seen;
  parents[root] = 0;
  stack.push_back(root);
  while (!stack.empty()) {
    Aig n = positive(stack.back());
    stack.pop_back();
    if (!seen.insert(n).second) {
      continue;
    }
    const Aig_* node = get_node(n);
    if (node->right != 0) {
      stack.push_back(node->left);
      stack.push_back(node->right);
      parents[positive(node->left)] += 1;
      parents[positive(node->right)] += 1;
    }
  }
}

// The chosen cut ends up in slot 0 of each list in the caller's map, while the costs vanish with
// the local tables.
void AigManager::compute_best_cuts(std::vector<Aig>& stack, Aig root, CutMap& cuts, ParentMap& parents,
                                   const SopTable& table) const {
  aigcnf::HashTables tables(cuts, parents);
  compute_best_cuts(stack, root, tables, table);
}

// Follows slot 0 of each list, so compute_best_cuts must have run on the same cuts.
void AigManager::get_nodes_in_mapping(std::vector<Aig>& stack, Aig root, CutMap& cuts, ParentMap& parents,
                                      std::vector<Aig>& out) const {
  aigcnf::HashTables tables(cuts, parents);
  get_nodes_in_mapping(stack, root, tables, out);
}

}  // namespace zolt
