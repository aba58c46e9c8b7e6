// Substitution and restriction of expression-valued ADDs: composition of
// one variable with a boolean ADD, permutation and swapping of variables,
// and restriction to a boolean care set.
#include "bdd/bdxInt.h"

namespace {

// Cache tag for the (f, g, proj) entries of addComposeRecur; it must stay distinct from the tags
// of other operations sharing the cache.
constexpr std::uintptr_t kAddComposeTag = 0x42;

// if-then-else of var over referenced t and e, releasing both.
DiagramNode* iteOver(BdxManager* dd, DiagramNode* var, DiagramNode* t, DiagramNode* e) {
  // The caller hands over its references to t and e: they are released on failure too, so it must
  // not release them again.
  DiagramNode* r = bdxAddIteRecur(dd, var, t, e);
  if (r == nullptr) {
    Bdx_RecursiveDeref(dd, t);
    Bdx_RecursiveDeref(dd, e);
    return nullptr;
  }
  // r may share nodes with t and e, so it is held while they go and then returned without a
  // reference.
  bdxRef(r);
  Bdx_RecursiveDeref(dd, t);
  Bdx_RecursiveDeref(dd, e);
  bdxDeref(r);
  return r;
}

unsigned int subst_level(BdxManager* dd, DiagramNode* f) { return bdxI(dd, f->index); }

DiagramNode* addComposeRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode* proj) {
  unsigned int v = subst_level(dd, proj);
  unsigned int topf = subst_level(dd, f);
  // The top of f lies below the replaced variable, so f cannot depend on it.
  if (topf > v) return f;
  if (DiagramNode* r = bdxCacheLookup(dd, kAddComposeTag, f, g, proj)) return r;
  DiagramNode* r;
  if (topf == v) {
    // Neither child of f contains the variable, so if-then-else over g completes the substitution
    // for this node.
    r = bdxAddIteRecur(dd, g, f->T, f->E);
    if (r == nullptr) return nullptr;
  } else {
    unsigned int topg = subst_level(dd, g);
    // f and g descend together, so g is already cofactored when the variable is reached. With f at
    // level 2, g at level 0 and the variable at level 3, top is 0, index comes from g, and f
    // serves as both f1 and f0.
    unsigned int top = topf < topg ? topf : topg;
    int index = static_cast<int>(topf <= topg ? f->index : g->index);
    DiagramNode *f1, *f0, *g1, *g0;
    bdxCofactors(dd, f, top, &f1, &f0);
    bdxCofactors(dd, g, top, &g1, &g0);
    DiagramNode* t = addComposeRecur(dd, f1, g1, proj);
    if (t == nullptr) return nullptr;
    bdxRef(t);
    DiagramNode* e = addComposeRecur(dd, f0, g0, proj);
    if (e == nullptr) {
      Bdx_RecursiveDeref(dd, t);
      return nullptr;
    }
    bdxRef(e);
    r = bdxAddMakeNode(dd, index, t, e);
    if (r == nullptr) return nullptr;
  }
  bdxCacheInsert(dd, kAddComposeTag, f, g, proj, r);
  return r;
}

DiagramNode* addPermuteRecur(BdxManager* dd, NodeHashTable* table, DiagramNode* f, const int* permut) {
  if (bdxIsConstant(f)) return f;
  // A node with one reference has a single parent and is met once, so only shared nodes use the
  // table.
  if (f->ref != 1) {
    if (DiagramNode* r = bdxHashTableLookup1(table, f)) return r;
  }
  DiagramNode* t = addPermuteRecur(dd, table, f->T, permut);
  if (t == nullptr) return nullptr;
  bdxRef(t);
  DiagramNode* e = addPermuteRecur(dd, table, f->E, permut);
  if (e == nullptr) {
    Bdx_RecursiveDeref(dd, t);
    return nullptr;
  }
  bdxRef(e);
  // The new variable may belong below the tops of t or e, so the node is rebuilt by if-then-else
  // and not by bdxAddMakeNode. With permut {1, 0}, a node of variable 0 becomes x1 ? t : e.
  DiagramNode* var = bdxUniqueInter(dd, permut[f->index], dd->trueLeaf, dd->falseLeaf);
  if (var == nullptr) {
    Bdx_RecursiveDeref(dd, t);
    Bdx_RecursiveDeref(dd, e);
    return nullptr;
  }
  bdxRef(var);
  DiagramNode* r = iteOver(dd, var, t, e);
  Bdx_RecursiveDeref(dd, var);
  if (r == nullptr) return nullptr;
  // The count is the number of further visits expected: a node with three references is stored for
  // two more lookups.
  if (f->ref != 1 && bdxHashTableInsert1(table, f, r, static_cast<std::int64_t>(f->ref) - 1) == 0) {
    bdxRef(r);
    Bdx_RecursiveDeref(dd, r);
    return nullptr;
  }
  return r;
}

DiagramNode* addRestrictRecur(BdxManager* dd, DiagramNode* f, DiagramNode* c) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = dd->falseLeaf;
  if (c == one) return f;
  // No assignment matters under this c, so any leaf would agree with f.
  if (c == zero) return zero;
  if (bdxIsConstant(f)) return f;
  if (f == c) return one;
  std::uintptr_t tag = bdxTag(&Bdx_addRestrict);
  if (DiagramNode* r = bdxCacheLookup2(dd, tag, f, c)) return r;
  unsigned int topf = subst_level(dd, f);
  unsigned int topc = subst_level(dd, c);
  if (topc < topf) {
    // f does not depend on the top variable of c, so OR over its branches removes it. For c = x0 &
    // x1 and f = x1, d is x1 and the recursive call returns TRUE.
    DiagramNode* d = bdx_addOrRecur(dd, c->T, c->E);
    if (d == nullptr) return nullptr;
    bdxRef(d);
    DiagramNode* r = addRestrictRecur(dd, f, d);
    if (r == nullptr) {
      Bdx_RecursiveDeref(dd, d);
      return nullptr;
    }
    bdxRef(r);
    Bdx_RecursiveDeref(dd, d);
    bdxDeref(r);
    bdxCacheInsert2(dd, tag, f, c, r);
    return r;
  }
  DiagramNode* Fv = f->T;
  DiagramNode* Fnv = f->E;
  DiagramNode *Cv, *Cnv;
  bdxCofactors(dd, c, topf, &Cv, &Cnv);
  DiagramNode* t;
  if (!bdxIsConstant(Cv)) {
    t = addRestrictRecur(dd, Fv, Cv);
    if (t == nullptr) return nullptr;
  } else if (Cv == one) {
    t = Fv;
  } else {
    // The then side is outside the care set, so this variable drops out and the restricted else
    // side is the whole result.
    return Cnv == one ? Fnv : addRestrictRecur(dd, Fnv, Cnv);
  }
  bdxRef(t);
  DiagramNode* e;
  if (!bdxIsConstant(Cnv)) {
    e = addRestrictRecur(dd, Fnv, Cnv);
    if (e == nullptr) {
      Bdx_RecursiveDeref(dd, t);
      return nullptr;
    }
  } else if (Cnv == one) {
    e = Fnv;
  } else {
    // The else side is outside the care set, so t alone is returned; the plain dereference drops
    // the hold without freeing it.
    bdxDeref(t);
    return t;
  }
  bdxRef(e);
  DiagramNode* r = bdxAddMakeNode(dd, static_cast<int>(f->index), t, e);
  if (r != nullptr) bdxCacheInsert2(dd, tag, f, c, r);
  return r;
}

// Identity permutation with x[k] and y[k] exchanged; null when it cannot
// be allocated.
int* swapPermutation(BdxManager* dd, DiagramNode** x, DiagramNode** y, int n) {
  int* permut;
  {
    BdxQuietAlloc quiet;
    permut = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(dd->size > 0 ? dd->size : 1)));
  }
  if (permut == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  for (int i = 0; i < dd->size; i++) permut[i] = i;
  for (int k = 0; k < n; k++) {
    // Bdx_Regular strips a complement mark, so a negated variable is accepted. The pairs must be
    // disjoint, because a later pair overwrites entries of an earlier one.
    int xi = static_cast<int>(Bdx_Regular(x[k])->index);
    int yi = static_cast<int>(Bdx_Regular(y[k])->index);
    permut[xi] = yi;
    permut[yi] = xi;
  }
  return permut;
}

}  // namespace

DiagramNode* Bdx_addCompose(BdxManager* dd, DiagramNode* f, DiagramNode* g, int v) {
  if (v < 0 || v >= dd->size) return nullptr;
  DiagramNode* proj = dd->vars[v];
  return bdxRetry(dd, [&] { return addComposeRecur(dd, f, g, proj); });
}

DiagramNode* Bdx_addPermute(BdxManager* dd, DiagramNode* f, int* permut) {
  DiagramNode* res;
  do {
    dd->reordered = 0;
    // Each round gets a new table, since a reordering during the recursion makes the whole walk
    // start again.
    NodeHashTable* table = bdxHashTableInit(dd, 1, 2);
    if (table == nullptr) return nullptr;
    res = addPermuteRecur(dd, table, f, permut);
    // The result is held before the table, which keeps references of its own, is torn down.
    if (res != nullptr) bdxRef(res);
    bdxHashTableQuit(table);
  } while (dd->reordered == 1);
  if (res != nullptr) bdxDeref(res);
  return res;
}

DiagramNode* Bdx_addSwapVariables(BdxManager* dd, DiagramNode* f, DiagramNode** x, DiagramNode** y, int n) {
  int* permut = swapPermutation(dd, x, y, n);
  if (permut == nullptr) return nullptr;
  DiagramNode* res = Bdx_addPermute(dd, f, permut);
  MMfree(permut);
  return res;
}

DiagramNode* Bdx_addRestrict(BdxManager* dd, DiagramNode* f, DiagramNode* c) {
  DiagramNode* suppF = Bdx_Support(dd, f);
  if (suppF == nullptr) return nullptr;
  Bdx_Ref(suppF);
  DiagramNode* suppC = Bdx_Support(dd, c);
  if (suppC == nullptr) {
    Bdx_IterDerefBdd(dd, suppF);
    return nullptr;
  }
  Bdx_Ref(suppC);
  DiagramNode* common = Bdx_bddLiteralSetIntersection(dd, suppF, suppC);
  if (common == nullptr) {
    Bdx_IterDerefBdd(dd, suppF);
    Bdx_IterDerefBdd(dd, suppC);
    return nullptr;
  }
  Bdx_Ref(common);
  Bdx_IterDerefBdd(dd, suppF);
  Bdx_IterDerefBdd(dd, suppC);
  // The intersection of the two support cubes is the constant TRUE exactly when no variable is
  // shared.
  bool shared = common != dd->trueLeaf;
  Bdx_IterDerefBdd(dd, common);
  if (!shared) return f;
  DiagramNode* r = bdxRetry(dd, [&] { return addRestrictRecur(dd, f, c); });
  if (r == nullptr) return nullptr;
  if (Bdx_DagSize(r) < Bdx_DagSize(f)) return r;
  // r carries no reference yet; taking one and dropping it recursively gives back the nodes built
  // for it.
  Bdx_Ref(r);
  Bdx_RecursiveDeref(dd, r);
  return f;
}
