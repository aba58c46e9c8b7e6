// Exact reordering: dynamic programming over the sets of variables placed
// at the bottom of a level range. For every set of k bottom variables only
// the cheapest arrangement found is kept; sets are grown one variable at a
// time from the bottom up, and a set whose lower bound reaches the best
// size seen so far is dropped. Symmetric sifting runs first: it gives the
// first bound and the symmetry groups, of which only the placements in
// index order are explored.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bdd/bdxInt.h"

namespace {

using Row = std::int32_t;

// A variable that nothing uses: its level holds only its projection, which
// only the manager references.
inline bool idleAt(const BdxManager* dd, int level) {
  return dd->subtables[level].keys == 1 && bdxIsolatedAt(dd, level);
}

// Nodes a level contributes to the size.
inline int levelKeys(const BdxManager* dd, int level) {
  return static_cast<int>(dd->subtables[level].keys) - bdxIsolatedAt(dd, level);
}

inline int projectionRef(const BdxManager* dd, int index) {
  return static_cast<int>(Bdx_Regular(dd->vars[index])->ref);
}

// Marks live in the low bit of a node's chain link while the roots are counted.
inline DiagramNode* linkOf(const DiagramNode* f) {
  return reinterpret_cast<DiagramNode*>(bdxWord(f->next) & ~std::uintptr_t(1));
}
inline bool marked(const DiagramNode* f) { return (bdxWord(f->next) & 1) != 0; }
inline void setMarkExact(DiagramNode* f) { f->next = reinterpret_cast<DiagramNode*>(bdxWord(f->next) | 1); }
inline void clearMarkExact(DiagramNode* f) { f->next = linkOf(f); }

// Nodes of levels lower..upper that no node of those levels points to,
// projections aside.
int countRoots(BdxManager* dd, int lower, int upper) {
  DiagramNode* sentinel = &dd->sentinel;
  int roots = 0;
  int deepest = lower;
  auto markChild = [&](DiagramNode* c) {
    if (bdxIsConstant(c)) return;
    setMarkExact(c);
    deepest = std::max(deepest, dd->perm[c->index]);
  };
  for (int level = lower; level <= upper; level++) {
    const UniqueSubtable& st = dd->subtables[level];
    for (unsigned int j = 0; j < st.slots; j++) {
      for (DiagramNode* f = st.nodeList[j]; f != sentinel; f = linkOf(f)) {
        if (!marked(f) && f != dd->vars[f->index]) roots++;
        markChild(f->T);
        markChild(Bdx_Regular(f->E));
      }
    }
  }
  for (int level = lower; level <= deepest; level++) {
    const UniqueSubtable& st = dd->subtables[level];
    for (unsigned int j = 0; j < st.slots; j++) {
      for (DiagramNode* f = st.nodeList[j]; f != sentinel; f = linkOf(f)) clearMarkExact(f);
    }
  }
  return roots;
}

// Moves the variables of order into levels lower.. in that order; the size
// afterwards, or 0 when a swap failed.
int imposeOrder(BdxManager* dd, const Row* order, int lower, int upper) {
  for (int p = 0; p <= upper - lower; p++) {
    for (int level = dd->perm[order[p]]; level > lower + p; level--) {
      if (bdxSwapInPlace(dd, level - 1, level) == 0) {
        dd->errorCode = BDX_MEMORY_OUT;
        return 0;
      }
    }
  }
  return bdxReorderSize(dd);
}

// A table of subsets: rows of variable orders over one block, and their costs.
struct SubsetTable {
  Row** rows = nullptr;
  Row* block = nullptr;
  int* cost = nullptr;

  bool allocate(std::size_t count, std::size_t width) {
    BdxQuietAlloc quiet;
    rows = static_cast<Row**>(MMalloc(sizeof(Row*) * count));
    block = rows != nullptr ? static_cast<Row*>(MMalloc(sizeof(Row) * count * width)) : nullptr;
    cost = block != nullptr ? static_cast<int*>(MMalloc(sizeof(int) * count)) : nullptr;
    if (cost == nullptr) return false;
    for (std::size_t i = 0; i < count; i++) rows[i] = block + i * width;
    return true;
  }
  void release() {
    MMfree(rows);
    MMfree(block);
    MMfree(cost);
  }
};

struct ExactSearch {
  ExactSearch(BdxManager* manager, int low, int high, int rows)
      : dd(manager), lower(low), upper(high), size(high - low + 1), maxBinomial(rows) {}
  BdxManager* dd;
  int lower;
  int upper;
  int size;
  int maxBinomial;
  int roots = 0;
  SubsetTable oldTable, newTable;
  Row* best = nullptr;
  char* mask = nullptr;
  Row* symmRing = nullptr;
  int* bitOf = nullptr;              // bit of each variable of the range that is not idle; -1 for the others
  std::uint64_t* newKeys = nullptr;  // hash key of each row of the new table
  std::uint32_t* slotOf = nullptr;   // and the hash slot that holds it
  int* hashSlots = nullptr;
  std::size_t hashMask = 0;
  int upperBound = 0;

  // Bytes of working storage for count rows of width variables over a
  // manager of vars variables; 0 when that does not fit in memory at all.
  static std::size_t storageBytes(std::size_t count, std::size_t width, std::size_t vars, std::size_t slots) {
    std::size_t perRow = 2 * (sizeof(Row*) + sizeof(Row) * width + sizeof(int)) + sizeof(std::uint64_t) + sizeof(int);
    if (count == 0 || width == 0 || count > (SIZE_MAX / 4) / perRow) return 0;
    return count * perRow + sizeof(int) * slots + sizeof(Row) * width + vars * (1 + sizeof(Row) + sizeof(int));
  }

  bool allocate() {
    std::size_t count = static_cast<std::size_t>(maxBinomial);
    std::size_t width = static_cast<std::size_t>(size);
    std::size_t vars = static_cast<std::size_t>(std::max(dd->size, 1));
    std::size_t slots = 2;
    while (slots < 2 * count) slots <<= 1;
    // The tables count against the manager's memory limit like its nodes.
    std::size_t bytes = storageBytes(count, width, vars, slots);
    if (bytes == 0 || dd->memUsed > dd->maxMemoryHard || bytes > dd->maxMemoryHard - dd->memUsed) return false;
    if (!oldTable.allocate(count, width) || !newTable.allocate(count, width)) return false;
    BdxQuietAlloc quiet;
    best = static_cast<Row*>(MMalloc(sizeof(Row) * width));
    mask = best != nullptr ? static_cast<char*>(MMalloc(vars)) : nullptr;
    symmRing = mask != nullptr ? static_cast<Row*>(MMalloc(sizeof(Row) * vars)) : nullptr;
    bitOf = symmRing != nullptr ? static_cast<int*>(MMalloc(sizeof(int) * vars)) : nullptr;
    newKeys = bitOf != nullptr ? static_cast<std::uint64_t*>(MMalloc(sizeof(std::uint64_t) * count)) : nullptr;
    slotOf = newKeys != nullptr ? static_cast<std::uint32_t*>(MMalloc(sizeof(std::uint32_t) * count)) : nullptr;
    hashMask = slots - 1;
    hashSlots = slotOf != nullptr ? static_cast<int*>(MMalloc(sizeof(int) * slots)) : nullptr;
    if (hashSlots == nullptr) return false;
    std::fill(hashSlots, hashSlots + slots, -1);
    return true;
  }

  void release() {
    oldTable.release();
    newTable.release();
    MMfree(best);
    MMfree(mask);
    MMfree(symmRing);
    MMfree(bitOf);
    MMfree(newKeys);
    MMfree(slotOf);
    MMfree(hashSlots);
  }

  void saveIfBetter(int reached) {
    if (reached >= upperBound) return;
    upperBound = reached;
    for (int p = 0; p < size; p++) best[p] = dd->invPerm[lower + p];
  }

  int lowerBound(const Row* order, int cost, int level) const {
    int above = 0;
    for (int l = 0; l < lower; l++) above += levelKeys(dd, l);
    int lb1 = 0;
    for (int p = 0; p <= level; p++) {
      if (dd->subtables[lower + p].keys > 1 || projectionRef(dd, order[p]) > 1) lb1++;
    }
    int lb2 = 0;
    int below = lower + level + 1;
    if (below < dd->size) {
      int index = lower + level < upper ? order[level + 1] : dd->invPerm[upper + 1];
      lb2 = static_cast<int>(dd->subtables[below].keys) - (projectionRef(dd, index) > 1 ? 1 : 0) - roots;
    }
    return cost + above + std::max(lb1, lb2);
  }

  // Keeps the row as the arrangement of its bottom set when it is the first
  // or the cheapest one seen for that set. The sets already in the new
  // table are found through a hash of their variables that are not idle;
  // a hit is confirmed against the whole set.
  void record(int* subsets, const Row* order, int cost, int level) {
    std::uint64_t key = 0;
    for (int p = 0; p < size; p++) mask[order[p]] = 0;
    for (int p = level; p < size; p++) {
      mask[order[p]] = 1;
      if (bitOf[order[p]] >= 0) key |= std::uint64_t(1) << bitOf[order[p]];
    }
    std::size_t h = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> 20) & hashMask;
    for (; hashSlots[h] >= 0; h = (h + 1) & hashMask) {
      int i = hashSlots[h];
      if (newKeys[i] != key) continue;
      const Row* other = newTable.rows[i];
      bool same = true;
      for (int p = level; p < size && same; p++) same = mask[other[p]] != 0;
      if (!same) continue;
      if (cost < newTable.cost[i]) {
        std::memcpy(newTable.rows[i], order, sizeof(Row) * static_cast<std::size_t>(size));
        newTable.cost[i] = cost;
      }
      return;
    }
    // There are never more bottom sets than the table has rows.
    if (*subsets >= maxBinomial) return;
    std::memcpy(newTable.rows[*subsets], order, sizeof(Row) * static_cast<std::size_t>(size));
    newTable.cost[*subsets] = cost;
    newKeys[*subsets] = key;
    slotOf[*subsets] = static_cast<std::uint32_t>(h);
    hashSlots[h] = *subsets;
    (*subsets)++;
  }

  // Whether pushing v below the others keeps the members of its symmetry
  // group in index order.
  bool symmetryAllows(int v, int level) const {
    for (int i = symmRing[v]; i != v; i = symmRing[i]) {
      if (i > v && dd->perm[i] <= level) return false;
    }
    return true;
  }

  int run() {
    for (int p = 0; p < size; p++) {
      int l = lower + p;
      symmRing[dd->invPerm[l]] = dd->invPerm[dd->subtables[l].next];
    }
    roots = countRoots(dd, lower, upper);
    int bits = 0;
    for (int p = 0; p < size; p++) bitOf[dd->invPerm[lower + p]] = idleAt(dd, lower + p) ? -1 : bits++;
    int oldSubsets = 1;
    for (int p = 0; p < size; p++) {
      oldTable.rows[0][p] = dd->invPerm[lower + p];
      best[p] = oldTable.rows[0][p];
    }
    int start = static_cast<int>(dd->constants.keys);
    for (int l = upper + 1; l < dd->size; l++) start += levelKeys(dd, l);
    oldTable.cost[0] = start;
    upperBound = bdxReorderSize(dd);

    for (int k = 1; k <= size; k++) {
      int level = size - k;
      int newSubsets = 0;
      for (int i = 0; i < oldSubsets; i++) {
        Row* order = oldTable.rows[i];
        int cost = oldTable.cost[i];
        if (lowerBound(order, cost, level) >= upperBound) continue;
        int reached = imposeOrder(dd, order, lower, upper);
        if (reached == 0) return 0;
        saveIfBetter(reached);
        for (int j = level; j >= 0; j--) {
          if (j > 0 && idleAt(dd, lower + j - 1)) continue;
          record(&newSubsets, order, cost + levelKeys(dd, lower + level), level);
          if (j == 0) break;
          int v = order[j - 1];
          if (!symmetryAllows(v, level)) continue;
          std::memmove(order + j - 1, order + j, sizeof(Row) * static_cast<std::size_t>(level - j + 1));
          order[level] = v;
          reached = imposeOrder(dd, order, lower, upper);
          if (reached == 0) return 0;
          saveIfBetter(reached);
        }
      }
      for (int i = 0; i < newSubsets; i++) hashSlots[slotOf[i]] = -1;
      std::swap(oldTable, newTable);
      oldSubsets = newSubsets;
    }
    return imposeOrder(dd, best, lower, upper) != 0 ? 1 : 0;
  }
};

}  // namespace

int bdxExactMaxBinomial(int n) {
  if (n < 0 || n > 33) return -1;
  if (n < 2) return 1;
  double result = (n + 3) / 2;
  for (int i = static_cast<int>(result) + 1, j = 2; i <= n; i++, j++) result = result * i / j;
  return static_cast<int>(result);
}

int bdxExact(BdxManager* dd, int lower, int upper) {
  while (lower < upper && idleAt(dd, lower)) lower++;
  while (lower < upper && idleAt(dd, upper)) upper--;
  if (lower == upper) return 1;
  if (bdxSymmSiftingConv(dd, lower, upper) == 0) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  int size = upper - lower + 1;
  int idle = 0;
  for (int l = lower + 1; l < upper; l++) idle += idleAt(dd, l);
  int maxBinomial = bdxExactMaxBinomial(size - idle);
  if (maxBinomial < 0) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  ExactSearch search(dd, lower, upper, maxBinomial);
  int result = 0;
  if (search.allocate()) {
    result = search.run();
  }
  search.release();
  if (result == 0) dd->errorCode = BDX_MEMORY_OUT;
  return result;
}
