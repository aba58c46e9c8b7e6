// Genetic reordering: a population of orders, each built and sifted to learn
// its size; parents picked by a fitness roulette produce children by
// partially matched crossover, and a smaller child replaces the largest
// member. The best member is built again at the end.
#include <algorithm>
#include <cstdlib>

#include "bdd/bdxInt.h"
#include "bdd/st.h"

namespace {

constexpr double kRandMax = 2147483561.0;

// State of the one genetic run in progress.
int numvars;
int popsize;
int* storedd = nullptr;  // popsize + 2 rows of numvars + 1 integers
int* repeatCount = nullptr;
StHashTable* computed = nullptr;

inline int* row(int r) { return storedd + static_cast<std::size_t>(r) * static_cast<std::size_t>(numvars + 1); }
inline int& rowSize(int r) { return row(r)[numvars]; }

int arrayHash(const void* key, int modulus) {
  const int* order = static_cast<const int*>(key);
  std::uint32_t val = 0;
  for (int i = 0; i < numvars; i++) val = val * 997u + static_cast<std::uint32_t>(order[i]);
  std::int64_t v = static_cast<std::int32_t>(val);
  return static_cast<int>((v < 0 ? -v : v) % modulus);
}

int arrayCompare(const void* a, const void* b) {
  const int* x = static_cast<const int*>(a);
  const int* y = static_cast<const int*>(b);
  for (int i = 0; i < numvars; i++) {
    if (x[i] != y[i]) return 1;
  }
  return 0;
}

inline int randomPosition() { return static_cast<int>(static_cast<std::int32_t>(Bdx_Random())) % numvars; }

void freeState() {
  MMfree(storedd);
  storedd = nullptr;
  MMfree(repeatCount);
  repeatCount = nullptr;
  if (computed != nullptr) st_free_table(computed);
  computed = nullptr;
}

// Row number under which an order is registered, or -1.
int lookupRow(const int* order) {
  int k;
  return st_lookup_int(computed, order, &k) ? k : -1;
}

// Arranges lower..upper in the order of row r, sifts, and stores the order
// reached and its size back in the row.
int buildDd(BdxManager* dd, int r, int lower, int upper) {
  if (computed != nullptr) {
    int k = lookupRow(row(r));
    if (k >= 0) {
      rowSize(r) = rowSize(k);
      return 1;
    }
  }
  int limit = 20 * rowSize(0);
  const int* order = row(r);
  for (int j = 0; j < numvars; j++) {
    for (int level = dd->perm[order[j]]; level > lower + j; level--) {
      if (bdxSwapInPlace(dd, level - 1, level) == 0) return 0;
    }
    if (bdxReorderSize(dd) > limit) break;
  }
  if (bdxSifting(dd, lower, upper) == 0) return 0;
  for (int j = 0; j < numvars; j++) row(r)[j] = dd->invPerm[lower + j];
  rowSize(r) = bdxReorderSize(dd);
  return 1;
}

// The member that a smaller child replaces: the last of the largest rows
// that are not duplicated; popsize when there is none.
int largest() {
  int i = 0;
  while (i < popsize && repeatCount[i] > 1) i++;
  int big = i;
  for (; i < popsize; i++) {
    if (rowSize(i) >= rowSize(big) && repeatCount[i] <= 1) big = i;
  }
  return big;
}

int roulette(const double* wheel) {
  double spin = wheel[popsize - 1] * static_cast<double>(Bdx_Random()) / kRandMax;
  for (int i = 0; i < popsize; i++) {
    if (spin <= wheel[i]) return i;
  }
  return popsize - 1;  // rounding put the spin past the total
}

// Partially matched crossover of two members into rows popsize and
// popsize + 1; false when memory runs out.
bool pmx(BdxManager* dd) {
  int* inv1 = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(dd->size)));
  int* inv2 = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(dd->size)));
  double* wheel = static_cast<double*>(MMalloc(sizeof(double) * static_cast<std::size_t>(popsize)));
  if (inv1 == nullptr || inv2 == nullptr || wheel == nullptr) {
    MMfree(inv1);
    MMfree(inv2);
    MMfree(wheel);
    dd->errorCode = BDX_MEMORY_OUT;
    return false;
  }
  double sum = 0.0;
  for (int i = 0; i < popsize; i++) {
    sum += 1.0 / rowSize(i);
    wheel[i] = sum;
  }
  int mom = roulette(wheel);
  int dad;
  do {
    dad = roulette(wheel);
  } while (dad == mom);
  MMfree(wheel);
  int cut1 = randomPosition();
  int cut2;
  do {
    cut2 = randomPosition();
  } while (cut2 == cut1);
  const int* m = row(mom);
  const int* d = row(dad);
  int* child1 = row(popsize);
  int* child2 = row(popsize + 1);
  for (int i = 0; i < dd->size; i++) inv1[i] = inv2[i] = -1;
  auto next = [](int i) { return i == numvars - 1 ? 0 : i + 1; };
  for (int i = cut1; i != cut2; i = next(i)) {
    child1[i] = d[i];
    inv1[d[i]] = i;
    child2[i] = m[i];
    inv2[m[i]] = i;
  }
  for (int i = cut2; i != cut1; i = next(i)) {
    int u, v = i;
    do {
      u = m[v];
      v = inv1[u];
    } while (v != -1);
    child1[i] = u;
    inv1[u] = i;
    v = i;
    do {
      u = d[v];
      v = inv2[u];
    } while (v != -1);
    child2[i] = u;
    inv2[u] = i;
  }
  MMfree(inv1);
  MMfree(inv2);
  return true;
}

// Puts the child of row c in place of the largest member when smaller.
bool replaceLargest(int c) {
  int large = largest();
  if (large >= popsize || rowSize(c) >= rowSize(large)) return true;
  int k = lookupRow(row(large));
  if (k < 0) return false;
  if (--repeatCount[k] == 0) {
    void* key = row(large);
    if (!st_delete(computed, &key, nullptr)) return false;
  }
  std::copy(row(c), row(c) + numvars + 1, row(large));
  int k2 = lookupRow(row(large));
  if (k2 >= 0) {
    repeatCount[k2]++;
  } else {
    if (st_insert(computed, row(large), reinterpret_cast<void*>(static_cast<std::intptr_t>(large))) == ST_OUT_OF_MEM)
      return false;
    repeatCount[large]++;
  }
  return true;
}

}  // namespace

int bdxGaPopulationSize(const BdxManager* dd, int nvars) {
  int size = dd->populationSize != 0 ? dd->populationSize : std::min(3 * nvars, 120);
  return std::max(size, 4);
}

int bdxGaCrossovers(const BdxManager* dd, int nvars) {
  if (dd->numberXovers != 0) return std::max(dd->numberXovers, 0);
  return std::min(3 * nvars, 60);
}

int bdxGa(BdxManager* dd, int lower, int upper) {
  if (bdxSifting(dd, lower, upper) == 0) return 0;
  // A single level offers no two cut positions: the sifted order stands.
  if (upper <= lower) return 1;
  numvars = upper - lower + 1;
  popsize = bdxGaPopulationSize(dd, numvars);
  storedd = static_cast<int*>(
      MMalloc(sizeof(int) * static_cast<std::size_t>(popsize + 2) * static_cast<std::size_t>(numvars + 1)));
  repeatCount = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(popsize)));
  computed = st_init_table(arrayCompare, arrayHash);
  auto fail = []() {
    freeState();
    return 0;
  };
  if (storedd == nullptr || repeatCount == nullptr || computed == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return fail();
  }
  std::fill(repeatCount, repeatCount + popsize, 0);
  for (int i = 0; i < numvars; i++) {
    row(0)[i] = dd->invPerm[lower + i];
    row(1)[numvars - 1 - i] = row(0)[i];
  }
  rowSize(0) = bdxReorderSize(dd);
  if (st_insert(computed, row(0), reinterpret_cast<void*>(std::intptr_t(0))) == ST_OUT_OF_MEM) return fail();
  repeatCount[0] = 1;
  if (popsize > 2) {
    // upper > lower here, so the count is positive.
    const std::size_t used_size = static_cast<std::size_t>(upper - lower) + 1;
    char* used = static_cast<char*>(MMalloc(used_size));
    if (used == nullptr) {
      dd->errorCode = BDX_MEMORY_OUT;
      return fail();
    }
    for (int i = 2; i < popsize; i++) {
      std::fill(used, used + used_size, 0);
      for (int j = 0; j < numvars; j++) {
        int p;
        do {
          p = randomPosition();
        } while (used[p]);
        used[p] = 1;
        row(i)[j] = dd->invPerm[lower + p];
      }
    }
    MMfree(used);
  }
  for (int i = 1; i < popsize; i++) {
    if (!buildDd(dd, i, lower, upper)) return fail();
    int k = lookupRow(row(i));
    if (k >= 0) {
      repeatCount[k]++;
    } else {
      if (st_insert(computed, row(i), reinterpret_cast<void*>(static_cast<std::intptr_t>(i))) == ST_OUT_OF_MEM)
        return fail();
      repeatCount[i] = 1;
    }
  }
  int cross = bdxGaCrossovers(dd, numvars);
  for (int m = 0; m < cross; m++) {
    if (!pmx(dd)) return fail();
    for (int c = popsize; c <= popsize + 1; c++) {
      if (!buildDd(dd, c, lower, upper) || !replaceLargest(c)) return fail();
    }
  }
  int best = 0;
  for (int i = 1; i < popsize; i++) {
    if (rowSize(i) < rowSize(best)) best = i;
  }
  st_free_table(computed);
  computed = nullptr;
  int result = buildDd(dd, best, lower, upper);
  freeState();
  return result;
}
