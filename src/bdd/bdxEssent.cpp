// Literal-set properties of BDDs: essential variables, literal-set
// intersection, largest cubes, prime expansion and the decreasing test.
#include <algorithm>
#include <unordered_map>

#include "bdd/bdxInt.h"

namespace {

constexpr int kNoPath = 1000000;

bool isZeroLeaf(BdxManager* dd, DiagramNode* n) { return n == Bdx_Not(dd->trueLeaf) || n == dd->falseLeaf; }

// x AND g (x a projection or its complement) through the recursive AND.
DiagramNode* conjoinLiteral(BdxManager* dd, DiagramNode* lit, DiagramNode* g) { return bdxBddAndRecur(dd, lit, g); }

DiagramNode* literalSetRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (f == g) return f;
  if (Bdx_Regular(f) == Bdx_Regular(g)) return one;
  auto branches = [&](DiagramNode* h, DiagramNode** t, DiagramNode** e) {
    DiagramNode* H = Bdx_Regular(h);
    *t = Bdx_NotCond(H->T, H != h);
    *e = Bdx_NotCond(H->E, H != h);
  };
  auto level = [&](DiagramNode* h) { return bdxI(dd, Bdx_Regular(h)->index); };
  while (level(f) != level(g)) {
    DiagramNode *t, *e;
    if (level(f) < level(g)) {
      branches(f, &t, &e);
      f = t == zero ? e : t;
    } else {
      branches(g, &t, &e);
      g = t == zero ? e : t;
    }
  }
  if (f == one) return one;
  std::uintptr_t tag = bdxTag(&Bdx_bddLiteralSetIntersection);
  DiagramNode* r = bdxCacheLookup2(dd, tag, f, g);
  if (r != nullptr) return r;
  DiagramNode *ft, *fe, *gt, *ge;
  branches(f, &ft, &fe);
  branches(g, &gt, &ge);
  bool phf = ft != zero, phg = gt != zero;
  DiagramNode* tmp = literalSetRecur(dd, phf ? ft : fe, phg ? gt : ge);
  if (tmp == nullptr) return nullptr;
  if (phf != phg) {
    r = tmp;
  } else {
    bdxRef(tmp);
    DiagramNode* x = dd->vars[Bdx_Regular(f)->index];
    r = conjoinLiteral(dd, phf ? x : Bdx_Not(x), tmp);
    if (r == nullptr) {
      Bdx_IterDerefBdd(dd, tmp);
      return nullptr;
    }
    bdxRef(r);
    Bdx_IterDerefBdd(dd, tmp);
    bdxDeref(r);
  }
  bdxCacheInsert2(dd, tag, f, g, r);
  return r;
}

DiagramNode* essentialRecur(BdxManager* dd, DiagramNode* f) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* F = Bdx_Regular(f);
  if (bdxIsConstant(F)) return one;
  std::uintptr_t tag = bdxTag(&Bdx_FindEssential);
  DiagramNode* r = bdxCacheLookup1(dd, tag, f);
  if (r != nullptr) return r;
  DiagramNode* T = Bdx_NotCond(F->T, F != f);
  DiagramNode* E = Bdx_NotCond(F->E, F != f);
  DiagramNode* x = dd->vars[F->index];
  bool tLeaf = bdxIsConstant(Bdx_Regular(T)), eLeaf = bdxIsConstant(Bdx_Regular(E));
  if (tLeaf && !isZeroLeaf(dd, T)) {
    r = isZeroLeaf(dd, E) ? x : one;
  } else if (isZeroLeaf(dd, T)) {
    if (eLeaf) {
      r = Bdx_Not(x);
    } else {
      DiagramNode* ess = essentialRecur(dd, E);
      if (ess == nullptr) return nullptr;
      bdxRef(ess);
      bdxRef(one);
      DiagramNode* n = bdxBddMakeNode(dd, static_cast<int>(F->index), one, Bdx_Not(ess));
      if (n == nullptr) {
        Bdx_IterDerefBdd(dd, ess);
        Bdx_IterDerefBdd(dd, one);
        return nullptr;
      }
      bdxDeref(ess);
      bdxDeref(one);
      r = Bdx_Not(n);
    }
  } else if (isZeroLeaf(dd, E)) {
    DiagramNode* ess = essentialRecur(dd, T);
    if (ess == nullptr) return nullptr;
    bdxRef(ess);
    r = bdxBddAndRecur(dd, x, ess);
    if (r == nullptr) {
      Bdx_IterDerefBdd(dd, ess);
      return nullptr;
    }
    bdxRef(r);
    Bdx_IterDerefBdd(dd, ess);
    bdxDeref(r);
  } else if (!eLeaf) {
    DiagramNode* essT = essentialRecur(dd, T);
    if (essT == nullptr) return nullptr;
    if (essT == one) {
      r = one;
    } else {
      bdxRef(essT);
      DiagramNode* essE = essentialRecur(dd, E);
      if (essE == nullptr) {
        Bdx_IterDerefBdd(dd, essT);
        return nullptr;
      }
      bdxRef(essE);
      r = literalSetRecur(dd, essT, essE);
      if (r == nullptr) {
        Bdx_IterDerefBdd(dd, essT);
        Bdx_IterDerefBdd(dd, essE);
        return nullptr;
      }
      bdxRef(r);
      Bdx_IterDerefBdd(dd, essT);
      Bdx_IterDerefBdd(dd, essE);
      bdxDeref(r);
    }
  } else {
    r = one;
  }
  bdxCacheInsert1(dd, tag, f, r);
  return r;
}

struct PathPair {
  int pos;
  int neg;
};

PathPair pairOf(BdxManager* dd, DiagramNode* N, std::unordered_map<DiagramNode*, PathPair>& table) {
  if (bdxIsConstant(N)) return N == dd->falseLeaf ? PathPair{kNoPath, 0} : PathPair{0, kNoPath};
  auto it = table.find(N);
  if (it != table.end()) return it->second;
  PathPair t = pairOf(dd, N->T, table);
  DiagramNode* E = Bdx_Regular(N->E);
  PathPair e = pairOf(dd, E, table);
  if (E != N->E) std::swap(e.pos, e.neg);
  PathPair p{std::min(t.pos, e.pos) + 1, std::min(t.neg, e.neg) + 1};
  if (p.pos > kNoPath) p.pos = kNoPath;
  if (p.neg > kNoPath) p.neg = kNoPath;
  table.emplace(N, p);
  return p;
}

int costOf(BdxManager* dd, DiagramNode* n, std::unordered_map<DiagramNode*, PathPair>& table) {
  PathPair p = pairOf(dd, Bdx_Regular(n), table);
  return Bdx_IsComplement(n) ? p.neg : p.pos;
}

DiagramNode* extractCube(BdxManager* dd, DiagramNode* f, int cost, std::unordered_map<DiagramNode*, PathPair>& table) {
  DiagramNode* cube = dd->trueLeaf;
  bdxRef(cube);
  while (!bdxIsConstant(Bdx_Regular(f))) {
    DiagramNode* F = Bdx_Regular(f);
    DiagramNode* T = Bdx_NotCond(F->T, F != f);
    DiagramNode* E = Bdx_NotCond(F->E, F != f);
    DiagramNode* x = dd->vars[F->index];
    DiagramNode* lit;
    if (costOf(dd, T, table) == cost - 1) {
      lit = x;
      f = T;
    } else if (costOf(dd, E, table) == cost - 1) {
      lit = Bdx_Not(x);
      f = E;
    } else {
      std::fprintf(dd->err, "We shouldn't be here!\n");
      dd->errorCode = BDX_INTERNAL_ERROR;
      Bdx_IterDerefBdd(dd, cube);
      return nullptr;
    }
    DiagramNode* tmp = bdxBddAndRecur(dd, lit, cube);
    if (tmp == nullptr) {
      Bdx_IterDerefBdd(dd, cube);
      return nullptr;
    }
    bdxRef(tmp);
    Bdx_IterDerefBdd(dd, cube);
    cube = tmp;
    cost--;
  }
  bdxDeref(cube);
  return cube;
}

DiagramNode* decreasingRecur(BdxManager* dd, DiagramNode* f, int i) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  DiagramNode* F = Bdx_Regular(f);
  unsigned int topf = bdxI(dd, F->index);
  if (static_cast<unsigned int>(dd->perm[i]) < topf) return one;
  std::uintptr_t tag = bdxTag(&Bdx_Decreasing);
  DiagramNode* r = bdxCacheLookup2(dd, tag, f, dd->vars[i]);
  if (r != nullptr) return r;
  DiagramNode* fv = Bdx_NotCond(F->T, F != f);
  DiagramNode* fvn = Bdx_NotCond(F->E, F != f);
  if (F->index == static_cast<unsigned int>(i)) {
    if (!Bdx_IsComplement(fv) && Bdx_IsComplement(fvn)) return zero;
    r = Bdx_bddLeq(dd, fv, fvn) ? one : zero;
  } else {
    r = decreasingRecur(dd, fv, i);
    if (r == one) r = decreasingRecur(dd, fvn, i);
  }
  bdxCacheInsert2(dd, tag, f, dd->vars[i], r);
  return r;
}

}  // namespace

DiagramNode* Bdx_FindEssential(BdxManager* dd, DiagramNode* f) {
  return bdxRetry(dd, [&] { return essentialRecur(dd, f); });
}

int Bdx_bddIsVarEssential(BdxManager* dd, DiagramNode* f, int id, int phase) {
  DiagramNode* x = Bdx_bddIthVar(dd, id);
  if (x == nullptr) return 0;
  return Bdx_bddLeq(dd, f, phase != 0 ? x : Bdx_Not(x));
}

DiagramNode* Bdx_bddLiteralSetIntersection(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  return bdxRetry(dd, [&] { return literalSetRecur(dd, f, g); });
}

DiagramNode* Bdx_LargestCube(BdxManager* dd, DiagramNode* f, int* length) {
  DiagramNode* zero = Bdx_Not(dd->trueLeaf);
  if (f == zero || f == dd->falseLeaf) {
    *length = kNoPath;
    return zero;
  }
  int cost = 0;
  DiagramNode* res = bdxRetry(dd, [&] {
    std::unordered_map<DiagramNode*, PathPair> table;
    cost = costOf(dd, f, table);
    return extractCube(dd, f, cost, table);
  });
  *length = cost;
  return res;
}

DiagramNode* Bdx_bddMakePrime(BdxManager* dd, DiagramNode* cube, DiagramNode* f) {
  if (!Bdx_bddLeq(dd, cube, f)) return nullptr;
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  BdxInterruptible interruptible(dd);
  // The scan walks the inner nodes of the cube, which a reordering inside a
  // quantification rebuilds: the quantification is the recursive one, so
  // that a reordering ends the walk and the retry driver starts it again
  // from the cube's root in the new order.
  return bdxRetry(dd, [&]() -> DiagramNode* {
    DiagramNode* res = cube;
    Bdx_Ref(res);
    DiagramNode* scan = cube;
    while (!bdxIsConstant(Bdx_Regular(scan))) {
      DiagramNode* S = Bdx_Regular(scan);
      DiagramNode* expanded = bdxBddExistAbstractRecur(dd, res, dd->vars[S->index]);
      if (expanded == nullptr) {
        Bdx_RecursiveDeref(dd, res);
        return nullptr;
      }
      Bdx_Ref(expanded);
      if (Bdx_bddLeq(dd, expanded, f)) {
        Bdx_RecursiveDeref(dd, res);
        res = expanded;
      } else {
        Bdx_RecursiveDeref(dd, expanded);
      }
      DiagramNode* t = Bdx_NotCond(S->T, S != scan);
      DiagramNode* e = Bdx_NotCond(S->E, S != scan);
      if (t == zero) {
        scan = e;
      } else if (e == zero) {
        scan = t;
      } else {
        Bdx_RecursiveDeref(dd, res);
        return nullptr;
      }
    }
    if (scan != one) {
      Bdx_RecursiveDeref(dd, res);
      return nullptr;
    }
    Bdx_Deref(res);
    return res;
  });
}

DiagramNode* Bdx_Decreasing(BdxManager* dd, DiagramNode* f, int i) { return decreasingRecur(dd, f, i); }
