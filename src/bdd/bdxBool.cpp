// Boolean connectives on BDDs: conjunction and its derived forms, exclusive
// or, if-then-else and the containment test.
#include <algorithm>
#include <utility>

#include "bdd/bdxInt.h"

namespace {

// Builds the canonical node of index from referenced t and e, releasing
// both; null (with both released) when node creation fails.
DiagramNode* finishNode(BdxManager* dd, int index, DiagramNode* t, DiagramNode* e) {
  TELD_ASSERT(Bdx_Regular(t)->ref != 0 && Bdx_Regular(e)->ref != 0);
  DiagramNode* r = bdxBddMakeNode(dd, index, t, e);
  if (r == nullptr) {
    Bdx_IterDerefBdd(dd, t);
    Bdx_IterDerefBdd(dd, e);
    return nullptr;
  }
  bdxDeref(t);
  bdxDeref(e);
  return r;
}

int leqRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (f == g) return 1;
  if (Bdx_IsComplement(g)) {
    if (!Bdx_IsComplement(f)) return 0;
    DiagramNode* tmp = g;
    g = Bdx_Not(f);
    f = Bdx_Not(tmp);
  } else if (Bdx_IsComplement(f) && bdxWord(g) < bdxWord(f)) {
    DiagramNode* tmp = g;
    g = Bdx_Not(f);
    f = Bdx_Not(tmp);
  }
  // After the swaps g is regular: f <= g is tested in one normal form.
  TELD_ASSERT(!Bdx_IsComplement(g));
  if (g == one) return 1;
  if (f == one) return 0;
  if (Bdx_Not(f) == g) return 0;
  if (f == zero) return 1;

  std::uintptr_t tag = bdxTag(&Bdx_bddLeq);
  DiagramNode* tmp = bdxCacheLookup2(dd, tag, f, g);
  if (tmp != nullptr) return tmp == one;

  DiagramNode* F = Bdx_Regular(f);
  unsigned int top = std::min(bdxI(dd, F->index), bdxI(dd, g->index));
  DiagramNode *fv, *fvn, *gv, *gvn;
  bdxCofactors(dd, f, top, &fv, &fvn);
  bdxCofactors(dd, g, top, &gv, &gvn);
  int res = leqRecur(dd, fvn, gvn) && leqRecur(dd, fv, gv);
  bdxCacheInsert2(dd, tag, f, g, res ? one : zero);
  return res;
}

}  // namespace

DiagramNode* bdxBddAndRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* F = Bdx_Regular(f);
  DiagramNode* G = Bdx_Regular(g);
  if (F == G) return f == g ? f : Bdx_Not(one);
  if (F == one) return f == one ? g : f;
  if (G == one) return g == one ? f : g;
  // Conjunction commutes: operands in address order give one cache key.
  if (bdxWord(f) > bdxWord(g)) {
    std::swap(f, g);
    std::swap(F, G);
  }
  TELD_ASSERT(!bdxIsConstant(F) && !bdxIsConstant(G));
  std::uintptr_t tag = bdxTag(&Bdx_bddAnd);
  // Nodes referenced once (from here) cannot recur in this computation, so
  // their result would only take a cache slot another result could use.
  bool cached = F->ref != 1 || G->ref != 1;
  if (cached) {
    DiagramNode* r = bdxCacheLookup2(dd, tag, f, g);
    if (r != nullptr) return r;
  }
  if (bdxInterrupted(dd)) return nullptr;
  unsigned int topf = bdxI(dd, F->index);
  unsigned int topg = bdxI(dd, G->index);
  unsigned int top = std::min(topf, topg);
  int index = static_cast<int>(topf <= topg ? F->index : G->index);
  DiagramNode *fv, *fnv, *gv, *gnv;
  bdxCofactors(dd, f, top, &fv, &fnv);
  bdxCofactors(dd, g, top, &gv, &gnv);
  // The else branch's lookup takes its operands in address order.
  if (bdxWord(fnv) < bdxWord(gnv))
    bdxPrefetch2(dd, tag, fnv, gnv);
  else
    bdxPrefetch2(dd, tag, gnv, fnv);

  // t is referenced while e is computed: a collection or reordering inside
  // that call must not free it.
  DiagramNode* t = bdxBddAndRecur(dd, fv, gv);
  if (t == nullptr) return nullptr;
  bdxRef(t);
  DiagramNode* e = bdxBddAndRecur(dd, fnv, gnv);
  if (e == nullptr) {
    Bdx_IterDerefBdd(dd, t);
    return nullptr;
  }
  bdxRef(e);
  DiagramNode* r = finishNode(dd, index, t, e);
  if (r == nullptr) return nullptr;
  if (cached) bdxCacheInsert2(dd, tag, f, g, r);
  return r;
}

DiagramNode* bdxBddXorRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (f == g) return zero;
  if (f == Bdx_Not(g)) return one;
  if (bdxWord(f) > bdxWord(g)) std::swap(f, g);
  if (g == zero) return f;
  if (g == one) return Bdx_Not(f);
  // f xor g = not f xor not g: the first operand regular halves the keys.
  if (Bdx_IsComplement(f)) {
    f = Bdx_Not(f);
    g = Bdx_Not(g);
  }
  if (f == one) return Bdx_Not(g);

  std::uintptr_t tag = bdxTag(&Bdx_bddXor);
  DiagramNode* r = bdxCacheLookup2(dd, tag, f, g);
  if (r != nullptr) return r;

  DiagramNode* G = Bdx_Regular(g);
  unsigned int topf = bdxI(dd, f->index);
  unsigned int topg = bdxI(dd, G->index);
  unsigned int top = std::min(topf, topg);
  int index = static_cast<int>(topf <= topg ? f->index : G->index);
  DiagramNode *fv, *fnv, *gv, *gnv;
  bdxCofactors(dd, f, top, &fv, &fnv);
  bdxCofactors(dd, g, top, &gv, &gnv);
  {
    // The else branch's lookup key: operands in address order, the first
    // one regular.
    DiagramNode* a = bdxWord(fnv) < bdxWord(gnv) ? fnv : gnv;
    DiagramNode* b = a == fnv ? gnv : fnv;
    if (Bdx_IsComplement(a)) {
      a = Bdx_Not(a);
      b = Bdx_Not(b);
    }
    bdxPrefetch2(dd, tag, a, b);
  }

  DiagramNode* t = bdxBddXorRecur(dd, fv, gv);
  if (t == nullptr) return nullptr;
  bdxRef(t);
  DiagramNode* e = bdxBddXorRecur(dd, fnv, gnv);
  if (e == nullptr) {
    Bdx_IterDerefBdd(dd, t);
    return nullptr;
  }
  bdxRef(e);
  r = finishNode(dd, index, t, e);
  if (r == nullptr) return nullptr;
  TELD_ASSERT(!Bdx_IsComplement(f));
  bdxCacheInsert2(dd, tag, f, g, r);
  return r;
}

DiagramNode* bdxBddIteRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode* h) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (f == one) return g;
  if (f == zero) return h;
  if (g == one || f == g) {
    if (h == zero) return f;
    DiagramNode* r = bdxBddAndRecur(dd, Bdx_Not(f), Bdx_Not(h));
    return r == nullptr ? nullptr : Bdx_Not(r);
  } else if (g == zero || f == Bdx_Not(g)) {
    if (h == one) return Bdx_Not(f);
    return bdxBddAndRecur(dd, Bdx_Not(f), h);
  }
  if (h == zero || f == h) {
    return bdxBddAndRecur(dd, f, g);
  } else if (h == one || f == Bdx_Not(h)) {
    DiagramNode* r = bdxBddAndRecur(dd, f, Bdx_Not(g));
    return r == nullptr ? nullptr : Bdx_Not(r);
  }
  if (g == h) return g;
  if (g == Bdx_Not(h)) return bdxBddXorRecur(dd, f, h);

  // Normal form of the key: f regular (swap the branches) and g regular
  // (complement both and the result), so equal functions share an entry.
  if (Bdx_IsComplement(f)) {
    f = Bdx_Not(f);
    std::swap(g, h);
  }
  bool comple = false;
  if (Bdx_IsComplement(g)) {
    g = Bdx_Not(g);
    h = Bdx_Not(h);
    comple = true;
  }
  DiagramNode* H = Bdx_Regular(h);
  unsigned int topf = bdxI(dd, f->index);
  unsigned int topg = bdxI(dd, g->index);
  unsigned int toph = bdxI(dd, H->index);
  unsigned int v = std::min(topg, toph);
  TELD_ASSERT(!Bdx_IsComplement(f) && !Bdx_IsComplement(g));

  // f a variable above g and h: the result is the node (f, g, h) itself.
  if (topf < v && f->T == one && f->E == zero) {
    DiagramNode* r = bdxUniqueInter(dd, static_cast<int>(f->index), g, h);
    return r == nullptr ? nullptr : Bdx_NotCond(r, comple);
  }
  DiagramNode* r = bdxCacheLookup(dd, BDX_BDD_ITE_TAG, f, g, h);
  if (r != nullptr) return Bdx_NotCond(r, comple);
  if (bdxInterrupted(dd)) return nullptr;

  unsigned int top = std::min(topf, v);
  int index = static_cast<int>(top == topf ? f->index : (top == topg ? g->index : H->index));
  DiagramNode *fv, *fnv, *gv, *gnv, *hv, *hnv;
  bdxCofactors(dd, f, top, &fv, &fnv);
  bdxCofactors(dd, g, top, &gv, &gnv);
  bdxCofactors(dd, h, top, &hv, &hnv);

  DiagramNode* t = bdxBddIteRecur(dd, fv, gv, hv);
  if (t == nullptr) return nullptr;
  bdxRef(t);
  DiagramNode* e = bdxBddIteRecur(dd, fnv, gnv, hnv);
  if (e == nullptr) {
    Bdx_IterDerefBdd(dd, t);
    return nullptr;
  }
  bdxRef(e);
  // g is regular here, so t is regular too and needs no normalisation.
  r = finishNode(dd, index, t, e);
  if (r == nullptr) return nullptr;
  bdxCacheInsert(dd, BDX_BDD_ITE_TAG, f, g, h, r);
  return Bdx_NotCond(r, comple);
}

DiagramNode* Bdx_bddAnd(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  BdxInterruptible interruptible(dd);
  return bdxRetry(dd, [&] { return bdxBddAndRecur(dd, f, g); });
}

DiagramNode* Bdx_bddAndLimit(BdxManager* dd, DiagramNode* f, DiagramNode* g, unsigned int limit) {
  unsigned int saveLimit = dd->maxLive;
  std::uint64_t live = static_cast<std::uint64_t>(dd->keys - dd->dead) + (dd->zddKeys - dd->zddDead) + limit;
  dd->maxLive = static_cast<unsigned int>(std::min<std::uint64_t>(live, 0xffffffffu));
  DiagramNode* res = bdxRetry(dd, [&] { return bdxBddAndRecur(dd, f, g); });
  dd->maxLive = saveLimit;
  return res;
}

DiagramNode* Bdx_bddOr(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* res = bdxRetry(dd, [&] { return bdxBddAndRecur(dd, Bdx_Not(f), Bdx_Not(g)); });
  return res == nullptr ? nullptr : Bdx_Not(res);
}

DiagramNode* Bdx_bddNand(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* res = bdxRetry(dd, [&] { return bdxBddAndRecur(dd, f, g); });
  return res == nullptr ? nullptr : Bdx_Not(res);
}

DiagramNode* Bdx_bddNor(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  return bdxRetry(dd, [&] { return bdxBddAndRecur(dd, Bdx_Not(f), Bdx_Not(g)); });
}

DiagramNode* Bdx_bddXor(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  return bdxRetry(dd, [&] { return bdxBddXorRecur(dd, f, g); });
}

DiagramNode* Bdx_bddXnor(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  return bdxRetry(dd, [&] { return bdxBddXorRecur(dd, f, Bdx_Not(g)); });
}

DiagramNode* Bdx_bddIte(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode* h) {
  BdxInterruptible interruptible(dd);
  return bdxRetry(dd, [&] { return bdxBddIteRecur(dd, f, g, h); });
}

int Bdx_bddLeq(BdxManager* dd, DiagramNode* f, DiagramNode* g) { return leqRecur(dd, f, g); }
