// Substitution of variables in BDDs: composition with one function or a
// vector of functions, permutation, swapping and the manager's variable map.
#include <cstring>

#include "bdd/bdxInt.h"

namespace {

// Lookup and insert in bddComposeRecur must use the same tag, or stored results would not be found
// again.
constexpr std::uintptr_t kBddComposeTag = 0x2e;

// Combines referenced t and e under the variable function v (releasing t
// and e); null on failure.
DiagramNode* iteCombine(BdxManager* dd, DiagramNode* v, DiagramNode* t, DiagramNode* e) {
  DiagramNode* r = bdxBddIteRecur(dd, v, t, e);
  if (r == nullptr) {
    Bdx_IterDerefBdd(dd, t);
    Bdx_IterDerefBdd(dd, e);
    return nullptr;
  }
  // The result may share nodes with t and e, so it is held while they are released. It is handed
  // back without a reference, and the caller must take one before starting further operations.
  bdxRef(r);
  Bdx_IterDerefBdd(dd, t);
  Bdx_IterDerefBdd(dd, e);
  bdxDeref(r);
  return r;
}

// Replaces the variable of proj by g in f, walking f and g down together so that g is already
// restricted to the current path when the variable is reached. The result carries no reference.
DiagramNode* bddComposeRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode* proj) {
  DiagramNode* F = Bdx_Regular(f);
  unsigned int v = bdxI(dd, proj->index);
  unsigned int topf = bdxI(dd, F->index);
  // The top of f lies below the variable, so f cannot depend on it.
  if (topf > v) return f;
  DiagramNode* r = bdxCacheLookup(dd, kBddComposeTag, F, g, proj);
  // Composition commutes with complement, so f and its negation share the entry stored for F, and
  // the sign is put back on the way out.
  if (r != nullptr) return Bdx_NotCond(r, F != f);
  if (topf == v) {
    // The children lie below the variable and need no more substitution: where g holds the T child
    // applies, elsewhere the E child.
    r = bdxBddIteRecur(dd, g, F->T, F->E);
    if (r == nullptr) return nullptr;
  } else {
    DiagramNode* G = Bdx_Regular(g);
    unsigned int topg = bdxI(dd, G->index);
    int topindex;
    DiagramNode *f1, *f0, *g1, *g0;
    // Splitting follows the higher of the two top variables. With F at level 2 and g at level 1, F
    // goes unchanged into both branches and g is split; at equal levels both are split.
    if (topf > topg) {
      topindex = static_cast<int>(G->index);
      f1 = f0 = F;
    } else {
      topindex = static_cast<int>(F->index);
      f1 = F->T;
      f0 = F->E;
    }
    if (topg > topf) {
      g1 = g0 = g;
    } else {
      // The complement of g is pushed into its children here, because unlike that of f it is not
      // restored at the end.
      g1 = Bdx_NotCond(G->T, g != G);
      g0 = Bdx_NotCond(G->E, g != G);
    }
    DiagramNode* t = bddComposeRecur(dd, f1, g1, proj);
    if (t == nullptr) return nullptr;
    // The second recursion can collect unreferenced nodes, so t must be held across it.
    bdxRef(t);
    DiagramNode* e = bddComposeRecur(dd, f0, g0, proj);
    if (e == nullptr) {
      Bdx_IterDerefBdd(dd, t);
      return nullptr;
    }
    bdxRef(e);
    r = iteCombine(dd, dd->vars[topindex], t, e);
    if (r == nullptr) return nullptr;
  }
  bdxCacheInsert(dd, kBddComposeTag, F, g, proj, r);
  return Bdx_NotCond(r, F != f);
}

// Shared walk of permutation, vector composition and the variable map: the
// result of a node is the if-then-else of varOf(node) over its converted
// children. deepest bounds the levels that can change.
template <typename VarOf, typename Memo, typename Store>
DiagramNode* renameRecur(BdxManager* dd, DiagramNode* f, unsigned int deepest, VarOf varOf, Memo memo, Store store) {
  DiagramNode* F = Bdx_Regular(f);
  // With deepest at BDX_CONST_INDEX - 1 the walk goes on down to the constants; a smaller bound
  // returns whole lower parts of f unchanged.
  if (bdxI(dd, F->index) > deepest) return f;
  // A node with a single reference is reached through one parent, so remembering its result would
  // not pay. Both lookup and store are skipped for it.
  if (F->ref != 1) {
    DiagramNode* r = memo(F);
    if (r != nullptr) return Bdx_NotCond(r, F != f);
  }
  DiagramNode* t = renameRecur(dd, F->T, deepest, varOf, memo, store);
  if (t == nullptr) return nullptr;
  bdxRef(t);
  DiagramNode* e = renameRecur(dd, F->E, deepest, varOf, memo, store);
  if (e == nullptr) {
    Bdx_IterDerefBdd(dd, t);
    return nullptr;
  }
  bdxRef(e);
  DiagramNode* r = iteCombine(dd, varOf(F->index), t, e);
  if (r == nullptr) return nullptr;
  if (F->ref != 1 && !store(F, r)) {
    // The new result has no reference yet; taking one and releasing it recursively gives back the
    // nodes built for it.
    bdxRef(r);
    Bdx_IterDerefBdd(dd, r);
    return nullptr;
  }
  return Bdx_NotCond(r, F != f);
}

// Runs a renaming walk memoised in a per-call local hash table.
template <typename VarOf>
DiagramNode* renameWithTable(BdxManager* dd, DiagramNode* f, unsigned int deepest, VarOf varOf) {
  DiagramNode* res;
  do {
    // A reordering during the walk sets this flag again, and the whole walk is then repeated with
    // a fresh table.
    dd->reordered = 0;
    NodeHashTable* table = bdxHashTableInit(dd, 1, 2);
    if (table == nullptr) return nullptr;
    // The count stored with an entry is F->ref - 1, the visits that may still follow the first. A
    // node with 3 references is computed once and can be looked up twice.
    res = renameRecur(
        dd, f, deepest, varOf, [&](DiagramNode* F) { return bdxHashTableLookup1(table, F); },
        [&](DiagramNode* F, DiagramNode* r) { return bdxHashTableInsert1(table, F, r, F->ref - 1) != 0; });
    // The table may hold the last reference to the result, so it is held until the table has been
    // released.
    if (res != nullptr) bdxRef(res);
    bdxHashTableQuit(table);
  } while (dd->reordered == 1);
  if (res != nullptr) bdxDeref(res);
  return res;
}

DiagramNode* permuteBdd(BdxManager* dd, DiagramNode* f, const int* permut) {
  return renameWithTable(dd, f, BDX_CONST_INDEX - 1, [&](unsigned int index) { return dd->vars[permut[index]]; });
}

// Identity permutation of size entries with the pairs exchanged.
int* pairPermutation(BdxManager* dd, DiagramNode** x, DiagramNode** y, int n, int step, bool adjacent) {
  BdxQuietAlloc quiet;
  int* permut = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(dd->size > 0 ? dd->size : 1)));
  if (permut == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  for (int i = 0; i < dd->size; i++) permut[i] = i;
  // In the adjacent form the step is 3 and the partner is the next entry of x. With n = 6, x[0]
  // pairs with x[1] and x[3] with x[4], while x[2] and x[5] take no part.
  for (int k = 0; adjacent ? k < n - 2 : k < n; k += step) {
    int xi = static_cast<int>(Bdx_Regular(x[k])->index);
    int yi = static_cast<int>(Bdx_Regular(adjacent ? x[k + 1] : y[k])->index);
    // Both directions are written, so the array stays a permutation as long as no variable occurs
    // in two pairs.
    permut[xi] = yi;
    permut[yi] = xi;
  }
  return permut;
}

}  // namespace

DiagramNode* Bdx_bddCompose(BdxManager* dd, DiagramNode* f, DiagramNode* g, int v) {
  // An index outside the existing variables yields null before vars is read.
  if (v < 0 || v >= dd->size) return nullptr;
  DiagramNode* proj = dd->vars[v];
  return bdxRetry(dd, [&] { return bddComposeRecur(dd, f, g, proj); });
}

DiagramNode* Bdx_bddVectorCompose(BdxManager* dd, DiagramNode* f, DiagramNode** vector) {
  int deepest = dd->size - 1;
  while (deepest >= 0) {
    int i = dd->invPerm[deepest];
    if (vector[i] != dd->vars[i]) break;
    deepest--;
  }
  // Each variable maps to itself, so f is returned without a walk.
  if (deepest < 0) return f;
  return renameWithTable(dd, f, static_cast<unsigned int>(deepest), [&](unsigned int index) { return vector[index]; });
}

DiagramNode* Bdx_bddPermute(BdxManager* dd, DiagramNode* f, int* permut) { return permuteBdd(dd, f, permut); }

DiagramNode* Bdx_bddSwapVariables(BdxManager* dd, DiagramNode* f, DiagramNode** x, DiagramNode** y, int n) {
  int* permut = pairPermutation(dd, x, y, n, 1, false);
  if (permut == nullptr) return nullptr;
  DiagramNode* res = permuteBdd(dd, f, permut);
  // The array is needed until permuteBdd returns, since a repeated walk reads it again.
  MMfree(permut);
  return res;
}

DiagramNode* Bdx_bddAdjPermuteX(BdxManager* dd, DiagramNode* f, DiagramNode** x, int n) {
  int* permut = pairPermutation(dd, x, nullptr, n, 3, true);
  if (permut == nullptr) return nullptr;
  DiagramNode* res = permuteBdd(dd, f, permut);
  MMfree(permut);
  return res;
}

int Bdx_SetVarMap(BdxManager* dd, DiagramNode** x, DiagramNode** y, int n) {
  if (dd->map != nullptr) {
    // Cached results of Bdx_bddVarMap depend on the old map and would be wrong under the new one.
    // Without an earlier map there are none, as that function returns null until one is set.
    bdxCacheFlush(dd);
  } else {
    BdxQuietAlloc quiet;
    dd->map = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(dd->maxSize > 0 ? dd->maxSize : 1)));
    if (dd->map == nullptr) {
      dd->errorCode = BDX_MEMORY_OUT;
      return 0;
    }
    dd->memUsed += sizeof(int) * static_cast<std::size_t>(dd->maxSize);
  }
  // Starting from the identity drops the pairs of an earlier map, so successive calls replace one
  // another and do not add up.
  for (int i = 0; i < dd->size; i++) dd->map[i] = i;
  for (int k = 0; k < n; k++) {
    int xi = static_cast<int>(Bdx_Regular(x[k])->index);
    int yi = static_cast<int>(Bdx_Regular(y[k])->index);
    dd->map[xi] = yi;
    dd->map[yi] = xi;
  }
  return 1;
}

DiagramNode* Bdx_bddVarMap(BdxManager* dd, DiagramNode* f) {
  if (dd->map == nullptr) return nullptr;
  // The function's own address marks its cache entries. The map is not part of the key, which is
  // why changing it requires the flush in Bdx_SetVarMap.
  std::uintptr_t tag = bdxTag(&Bdx_bddVarMap);
  return bdxRetry(dd, [&] {
    return renameRecur(
        dd, f, BDX_CONST_INDEX - 1, [&](unsigned int index) { return dd->vars[dd->map[index]]; },
        [&](DiagramNode* F) { return bdxCacheLookup1(dd, tag, F); },
        [&](DiagramNode* F, DiagramNode* r) {
          // Storing in the cache has no failure to report, so the walk is always told to go on.
          bdxCacheInsert1(dd, tag, F, r);
          return true;
        });
  });
}
