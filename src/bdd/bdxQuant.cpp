// Existential and universal quantification over positive cubes, the
// relational product and the boolean difference.
#include <algorithm>
#include <utility>

#include "bdd/bdxInt.h"

namespace {

// The empty cube, the constant one, is accepted. Otherwise each node's else child must be zero and
// the then chain must end in one: x1·x2 passes as (x1, (x2, 1, 0), 0), while a negated literal or
// a disjunction fails.
bool isPositiveCube(BdxManager* dd, DiagramNode* cube) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (Bdx_IsComplement(cube)) return false;
  if (cube == one) return true;
  if (bdxIsConstant(cube) || cube->E != zero) return false;
  for (DiagramNode* c = cube->T;; c = c->T) {
    if (Bdx_IsComplement(c)) return false;
    if (c == one) return true;
    if (bdxIsConstant(c) || c->E != zero) return false;
  }
}

bool checkCube(BdxManager* dd, DiagramNode* cube) {
  if (isPositiveCube(dd, cube)) return true;
  std::fprintf(dd->err, "Error: Can only abstract positive cubes\n");
  dd->errorCode = BDX_INVALID_ARG;
  return false;
}

// Disjunction of two referenced BDDs, released on every path; the result
// is returned referenced.
DiagramNode* orAndRelease(BdxManager* dd, DiagramNode* a, DiagramNode* b, bool delayed) {
  // De Morgan: a + b is the complement of a'·b', so no separate disjunction routine is needed.
  DiagramNode* r = bdxBddAndRecur(dd, Bdx_Not(a), Bdx_Not(b));
  if (r == nullptr) {
    Bdx_IterDerefBdd(dd, a);
    Bdx_IterDerefBdd(dd, b);
    return nullptr;
  }
  r = Bdx_Not(r);
  // The result is referenced before the operands are released, as it may share nodes with them or
  // be one of them.
  bdxRef(r);
  if (delayed) {
    Bdx_DelayedDerefBdd(dd, a);
    Bdx_DelayedDerefBdd(dd, b);
  } else {
    Bdx_IterDerefBdd(dd, a);
    Bdx_IterDerefBdd(dd, b);
  }
  return r;
}

// ITE of the projection of index with referenced a and b, released on every
// path; the result is returned referenced.
DiagramNode* iteVarAndRelease(BdxManager* dd, unsigned int index, DiagramNode* a, DiagramNode* b) {
  DiagramNode* r = bdxBddIteRecur(dd, dd->vars[index], a, b);
  if (r == nullptr) {
    Bdx_IterDerefBdd(dd, a);
    Bdx_IterDerefBdd(dd, b);
    return nullptr;
  }
  bdxRef(r);
  Bdx_IterDerefBdd(dd, a);
  Bdx_IterDerefBdd(dd, b);
  return r;
}

}  // namespace

// Returns f with the variables of cube quantified out, or null on failure. The result carries no
// reference of its own, so callers reference it before they build anything else.
DiagramNode* bdxBddExistAbstractRecur(BdxManager* dd, DiagramNode* f, DiagramNode* cube) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* F = Bdx_Regular(f);
  if (cube == one || F == one) return f;
  // Cube variables above the top of f do not occur in it and quantify to nothing. With levels x1 <
  // x2 < x3, cube x1·x3 and f starting at x2, the cube shrinks to x3, which also makes such calls
  // share a cache entry.
  while (bdxI(dd, cube->index) < bdxI(dd, F->index)) {
    cube = cube->T;
    if (cube == one) return f;
  }
  std::uintptr_t tag = bdxTag(&Bdx_bddExistAbstract);
  // A node with a single reference has one parent to be reached from, so a repeat is unlikely and
  // the cache is left to shared nodes.
  bool cached = F->ref != 1;
  if (cached) {
    DiagramNode* res = bdxCacheLookup2(dd, tag, f, cube);
    if (res != nullptr) return res;
  }
  if (bdxInterrupted(dd)) return nullptr;
  // A complement on f is pushed down to both children, so the recursion sees the true cofactors.
  DiagramNode* T = Bdx_NotCond(F->T, F != f);
  DiagramNode* E = Bdx_NotCond(F->E, F != f);
  DiagramNode* res;
  if (F->index == cube->index) {
    // The two cofactors already cover everything here, and quantifying the constant one leaves
    // one.
    if (T == one || E == one || T == Bdx_Not(E)) return one;
    DiagramNode* res1 = bdxBddExistAbstractRecur(dd, T, cube->T);
    if (res1 == nullptr) return nullptr;
    // One absorbs any disjunction, so the else branch need not be visited.
    if (res1 == one) {
      if (cached) bdxCacheInsert2(dd, tag, f, cube, one);
      return one;
    }
    bdxRef(res1);
    DiagramNode* res2 = bdxBddExistAbstractRecur(dd, E, cube->T);
    if (res2 == nullptr) {
      Bdx_IterDerefBdd(dd, res1);
      return nullptr;
    }
    bdxRef(res2);
    res = orAndRelease(dd, res1, res2, false);
  } else {
    // The top of f is above every variable left in the cube, so it survives and the whole cube
    // goes to both branches.
    DiagramNode* res1 = bdxBddExistAbstractRecur(dd, T, cube);
    if (res1 == nullptr) return nullptr;
    bdxRef(res1);
    DiagramNode* res2 = bdxBddExistAbstractRecur(dd, E, cube);
    if (res2 == nullptr) {
      Bdx_IterDerefBdd(dd, res1);
      return nullptr;
    }
    bdxRef(res2);
    res = iteVarAndRelease(dd, F->index, res1, res2);
  }
  if (res == nullptr) return nullptr;
  // Only the count of res itself drops; Bdx_IterDerefBdd would also release its children and mark
  // the result dead.
  bdxDeref(res);
  if (cached) bdxCacheInsert2(dd, tag, f, cube, res);
  return res;
}

// Quantifies while it conjoins, so the full product of f and g is never built first. As above, the
// result is returned unreferenced and null means failure.
DiagramNode* bdxBddAndAbstractRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode* cube) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (f == zero || g == zero || f == Bdx_Not(g)) return zero;
  if (f == one && g == one) return one;
  if (cube == one) return bdxBddAndRecur(dd, f, g);
  if (f == one || f == g) return bdxBddExistAbstractRecur(dd, g, cube);
  if (g == one) return bdxBddExistAbstractRecur(dd, f, cube);
  // Conjunction commutes, so a fixed operand order lets (f, g) and (g, f) find the same cache
  // entry.
  if (bdxWord(f) > bdxWord(g)) std::swap(f, g);
  DiagramNode* F = Bdx_Regular(f);
  DiagramNode* G = Bdx_Regular(g);
  unsigned int topf = bdxI(dd, F->index);
  unsigned int topg = bdxI(dd, G->index);
  unsigned int top = std::min(topf, topg);
  unsigned int topcube = bdxI(dd, cube->index);
  while (topcube < top) {
    cube = cube->T;
    if (cube == one) return bdxBddAndRecur(dd, f, g);
    topcube = bdxI(dd, cube->index);
  }
  bool cached = F->ref != 1 || G->ref != 1;
  if (cached) {
    DiagramNode* r = bdxCacheLookup(dd, BDX_BDD_AND_ABSTRACT_TAG, f, g, cube);
    if (r != nullptr) return r;
  }
  if (bdxInterrupted(dd)) return nullptr;
  int index = static_cast<int>(topf == top ? F->index : G->index);
  DiagramNode *ft, *fe, *gt, *ge;
  bdxCofactors(dd, f, top, &ft, &fe);
  bdxCofactors(dd, g, top, &gt, &ge);

  DiagramNode* r;
  if (topcube == top) {
    DiagramNode* Cube = cube->T;
    DiagramNode* t = bdxBddAndAbstractRecur(dd, ft, gt, Cube);
    if (t == nullptr) return nullptr;
    // t no longer depends on Cube. If t equals fe, the else part is fe·(∃ ge), which lies within
    // t, so the disjunction is t already; the same holds for ge.
    if (t == one || t == fe || t == ge) {
      if (cached) bdxCacheInsert(dd, BDX_BDD_AND_ABSTRACT_TAG, f, g, cube, t);
      return t;
    }
    bdxRef(t);
    DiagramNode* e;
    // With fe = t', the else part is t'·(∃ ge), and t + t'·(∃ ge) equals t + (∃ ge). Quantifying
    // ge alone therefore gives the same disjunction for less work.
    if (t == Bdx_Not(fe)) {
      e = bdxBddExistAbstractRecur(dd, ge, Cube);
    } else if (t == Bdx_Not(ge)) {
      e = bdxBddExistAbstractRecur(dd, fe, Cube);
    } else {
      e = bdxBddAndAbstractRecur(dd, fe, ge, Cube);
    }
    if (e == nullptr) {
      Bdx_IterDerefBdd(dd, t);
      return nullptr;
    }
    // Equal halves need no disjunction, and e was never referenced, so only the reference on t is
    // given back.
    if (t == e) {
      r = t;
      bdxDeref(t);
    } else {
      bdxRef(e);
      r = orAndRelease(dd, t, e, true);
      if (r == nullptr) return nullptr;
      bdxDeref(r);
    }
  } else {
    DiagramNode* t = bdxBddAndAbstractRecur(dd, ft, gt, cube);
    if (t == nullptr) return nullptr;
    bdxRef(t);
    DiagramNode* e = bdxBddAndAbstractRecur(dd, fe, ge, cube);
    if (e == nullptr) {
      Bdx_IterDerefBdd(dd, t);
      return nullptr;
    }
    bdxRef(e);
    r = bdxBddMakeNode(dd, index, t, e);
    if (r == nullptr) {
      Bdx_IterDerefBdd(dd, t);
      Bdx_IterDerefBdd(dd, e);
      return nullptr;
    }
    // Plain decrements, since t and e must stay alive under r; the failure path above releases
    // them recursively instead.
    bdxDeref(t);
    bdxDeref(e);
  }
  if (cached) bdxCacheInsert(dd, BDX_BDD_AND_ABSTRACT_TAG, f, g, cube, r);
  return r;
}

// f must be regular and var a projection function. Complementing f does not change its difference,
// as T' xor E' equals T xor E, which is why complements are dropped from else children and by the
// entry point.
DiagramNode* bdxBddBooleanDiffRecur(BdxManager* dd, DiagramNode* f, DiagramNode* var) {
  // The top of f lies below var, so f cannot depend on it and the difference is zero.
  if (bdxI(dd, f->index) > static_cast<unsigned int>(dd->perm[var->index])) return Bdx_Not(dd->trueLeaf);
  if (f->index == var->index) return bdxBddXorRecur(dd, f->T, f->E);
  std::uintptr_t tag = bdxTag(&bdxBddBooleanDiffRecur);
  DiagramNode* res = bdxCacheLookup2(dd, tag, f, var);
  if (res != nullptr) return res;
  DiagramNode* res1 = bdxBddBooleanDiffRecur(dd, f->T, var);
  if (res1 == nullptr) return nullptr;
  bdxRef(res1);
  DiagramNode* res2 = bdxBddBooleanDiffRecur(dd, Bdx_Regular(f->E), var);
  if (res2 == nullptr) {
    Bdx_IterDerefBdd(dd, res1);
    return nullptr;
  }
  bdxRef(res2);
  res = iteVarAndRelease(dd, f->index, res1, res2);
  if (res == nullptr) return nullptr;
  bdxDeref(res);
  bdxCacheInsert2(dd, tag, f, var, res);
  return res;
}

DiagramNode* Bdx_bddExistAbstract(BdxManager* dd, DiagramNode* f, DiagramNode* cube) {
  if (!checkCube(dd, cube)) return nullptr;
  BdxInterruptible interruptible(dd);
  return bdxRetry(dd, [&] { return bdxBddExistAbstractRecur(dd, f, cube); });
}

// Universal quantification is the complement of the existential one of f'. For f = x and cube x,
// ∃x x' is one, so the answer is zero.
DiagramNode* Bdx_bddUnivAbstract(BdxManager* dd, DiagramNode* f, DiagramNode* cube) {
  if (!checkCube(dd, cube)) return nullptr;
  DiagramNode* res = bdxRetry(dd, [&] { return bdxBddExistAbstractRecur(dd, Bdx_Not(f), cube); });
  // Null is passed on untouched, because complementing it would yield a non-null pointer that
  // hides the failure.
  return res == nullptr ? nullptr : Bdx_Not(res);
}

// The cube must be positive: the recursion follows only its then children until it meets one.
DiagramNode* Bdx_bddAndAbstract(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode* cube) {
  BdxInterruptible interruptible(dd);
  return bdxRetry(dd, [&] { return bdxBddAndAbstractRecur(dd, f, g, cube); });
}

DiagramNode* Bdx_bddAndAbstractLimit(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode* cube,
                                     unsigned int limit) {
  unsigned int saveLimit = dd->maxLive;
  // The ceiling is the live BDD and ZDD nodes plus limit: 1000 keys with 200 dead, 50 live ZDD
  // nodes and limit 100 give 950. The sum is taken in 64 bits and capped, so a large limit cannot
  // wrap round to a small ceiling.
  std::uint64_t live = static_cast<std::uint64_t>(dd->keys - dd->dead) + (dd->zddKeys - dd->zddDead) + limit;
  dd->maxLive = static_cast<unsigned int>(std::min<std::uint64_t>(live, 0xffffffffu));
  DiagramNode* res = bdxRetry(dd, [&] { return bdxBddAndAbstractRecur(dd, f, g, cube); });
  // Restored on failure too, so the temporary ceiling does not outlast the call.
  dd->maxLive = saveLimit;
  return res;
}

DiagramNode* Bdx_bddBooleanDiff(BdxManager* dd, DiagramNode* f, int x) {
  // An index outside the existing variables gives constant zero, not null, so it does not read as
  // a failure.
  if (x < 0 || x >= dd->size) return Bdx_Not(dd->trueLeaf);
  DiagramNode* var = dd->vars[x];
  return bdxRetry(dd, [&] { return bdxBddBooleanDiffRecur(dd, Bdx_Regular(f), var); });
}
