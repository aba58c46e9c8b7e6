// Generalised cofactors of BDDs: constrain, its decomposition into
// per-variable factors, restrict and the degenerate squeeze.
#include <vector>

#include "bdd/bdxInt.h"

namespace {

// Canonical node from referenced t and e (released); null on failure.
DiagramNode* makeNode(BdxManager* dd, int index, DiagramNode* t, DiagramNode* e) {
  // The result comes back without a reference of its own. On success the counts that the caller
  // took on t and e are simply lowered, as the new node now keeps its children; on failure nothing
  // else holds them, so they are released recursively.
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

// Steps 5 to 7 shared by constrain and restrict: the cofactor pair of a node
// of index at the top level. stored tells whether r may be cached.
template <typename Recur>
DiagramNode* combine(BdxManager* dd, int index, DiagramNode* Fv, DiagramNode* Fnv, DiagramNode* Cv, DiagramNode* Cnv,
                     Recur recur, bool* stored) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  DiagramNode* t;
  *stored = false;
  // Each half of the care set c decides how its half of f is treated. A constraint of one leaves
  // the cofactor as it is, and a constraint of zero makes that half irrelevant, so the other half
  // becomes the whole result and no node for index is built.
  if (!bdxIsConstant(Bdx_Regular(Cv))) {
    t = recur(Fv, Cv);
    if (t == nullptr) return nullptr;
  } else if (Cv == one) {
    t = Fv;
  } else {
    // Cv is zero here. Cnv cannot be zero as well, because then c itself would be zero, which the
    // callers have already ruled out.
    return Cnv == one ? Fnv : recur(Fnv, Cnv);
  }
  // t must be referenced before the second recursion, which creates nodes and could otherwise lose
  // it.
  bdxRef(t);
  DiagramNode* e;
  if (!bdxIsConstant(Bdx_Regular(Cnv))) {
    e = recur(Fnv, Cnv);
    if (e == nullptr) {
      Bdx_IterDerefBdd(dd, t);
      return nullptr;
    }
  } else if (Cnv == one) {
    e = Fnv;
  } else {
    // The else half lies outside the care set, so t alone is the answer. The plain bdxDeref takes
    // back the count without freeing t, and stored stays false.
    bdxDeref(t);
    return t;
  }
  bdxRef(e);
  (void)zero;
  *stored = true;
  return makeNode(dd, index, t, e);
}

DiagramNode* constrainRecur(BdxManager* dd, DiagramNode* f, DiagramNode* c) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  // These cases end the recursion. Where c holds, f is one if f equals c and zero if f is its
  // complement. Testing c against zero early also guarantees a non-empty care set further down.
  if (c == one) return f;
  if (c == zero) return zero;
  if (bdxIsConstant(Bdx_Regular(f))) return f;
  if (f == c) return one;
  if (f == Bdx_Not(c)) return zero;
  // The cofactor of NOT f is the complement of the cofactor of f. Working on the plain node lets f
  // and NOT f share one cache entry. c keeps its mark, since c and NOT c are different care sets.
  bool comple = Bdx_IsComplement(f);
  f = Bdx_Regular(f);
  // The address of the public function serves as operation tag, so entries of constrain and
  // restrict for the same pair stay apart.
  std::uintptr_t tag = bdxTag(&Bdx_bddConstrain);
  DiagramNode* r = bdxCacheLookup2(dd, tag, f, c);
  if (r != nullptr) return Bdx_NotCond(r, comple);
  DiagramNode* C = Bdx_Regular(c);
  unsigned int topf = bdxI(dd, f->index);
  unsigned int topc = bdxI(dd, C->index);
  unsigned int top = topf <= topc ? topf : topc;
  // The node is built on whichever variable comes first in the order, even when f does not depend
  // on it. That is how constrain can bring variables of c into the result.
  int index = static_cast<int>(topf == top ? f->index : C->index);
  DiagramNode *Fv, *Fnv, *Cv, *Cnv;
  bdxCofactors(dd, f, top, &Fv, &Fnv);
  bdxCofactors(dd, c, top, &Cv, &Cnv);
  bool stored;
  r = combine(
      dd, index, Fv, Fnv, Cv, Cnv, [&](DiagramNode* a, DiagramNode* b) { return constrainRecur(dd, a, b); }, &stored);
  if (r == nullptr) return nullptr;
  if (stored) bdxCacheInsert2(dd, tag, f, c, r);
  return Bdx_NotCond(r, comple);
}

// Existential abstraction of the top variable of c: NOT(NOT ct AND NOT ce).
DiagramNode* abstractTop(BdxManager* dd, DiagramNode* c) {
  // c must not be constant. The mark of a complemented node is pushed down to both children to get
  // its true cofactors. For c = x AND y with x on top they are y and zero, and the result is y.
  DiagramNode* C = Bdx_Regular(c);
  DiagramNode* ct = Bdx_NotCond(C->T, c != C);
  DiagramNode* ce = Bdx_NotCond(C->E, c != C);
  DiagramNode* r = bdxBddAndRecur(dd, Bdx_Not(ct), Bdx_Not(ce));
  return r == nullptr ? nullptr : Bdx_Not(r);
}

DiagramNode* restrictRecur(BdxManager* dd, DiagramNode* f, DiagramNode* c) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (c == one) return f;
  if (c == zero) return zero;
  if (bdxIsConstant(Bdx_Regular(f))) return f;
  if (f == c) return one;
  if (f == Bdx_Not(c)) return zero;
  DiagramNode* F = Bdx_Regular(f);
  bool comple = F != f;
  std::uintptr_t tag = bdxTag(&Bdx_bddRestrict);
  DiagramNode* r = bdxCacheLookup2(dd, tag, F, c);
  if (r != nullptr) return Bdx_NotCond(r, comple);
  DiagramNode* C = Bdx_Regular(c);
  unsigned int topf = bdxI(dd, F->index);
  unsigned int topc = bdxI(dd, C->index);
  // f does not depend on the top variable of c here. Quantifying that variable out of c, instead
  // of splitting on it, keeps it from entering the result.
  if (topc < topf) {
    DiagramNode* d = abstractTop(dd, c);
    if (d == nullptr) return nullptr;
    bdxRef(d);
    r = restrictRecur(dd, F, d);
    if (r == nullptr) {
      Bdx_IterDerefBdd(dd, d);
      return nullptr;
    }
    // r may share nodes with d, so it is protected while d is released and then handed back
    // without a reference.
    bdxRef(r);
    Bdx_IterDerefBdd(dd, d);
    bdxDeref(r);
    bdxCacheInsert2(dd, tag, F, c, r);
    return Bdx_NotCond(r, comple);
  }
  DiagramNode *Cv, *Cnv;
  // From here on the top variable belongs to F. F is unmarked, so its stored children serve
  // directly as cofactors and just c has to be split.
  bdxCofactors(dd, c, topf, &Cv, &Cnv);
  bool stored;
  r = combine(
      dd, static_cast<int>(F->index), F->T, F->E, Cv, Cnv,
      [&](DiagramNode* a, DiagramNode* b) { return restrictRecur(dd, a, b); }, &stored);
  if (r == nullptr) return nullptr;
  if (stored) bdxCacheInsert2(dd, tag, F, c, r);
  return Bdx_NotCond(r, comple);
}

// Fills the factors of g into array; false on failure.
bool decompRecur(BdxManager* dd, DiagramNode* g, DiagramNode** array) {
  DiagramNode* G = Bdx_Regular(g);
  if (bdxIsConstant(G)) return true;
  // a no longer contains the top variable of g. The recursion on it fills the slots of the lower
  // variables, and g constrained by a is the factor for the top one. For g = x AND y with x on
  // top, a is y, and the factors are y in the slot of y and x in the slot of x.
  DiagramNode* a = abstractTop(dd, g);
  if (a == nullptr) return false;
  bdxRef(a);
  if (!decompRecur(dd, a, array)) {
    Bdx_IterDerefBdd(dd, a);
    return false;
  }
  DiagramNode* fc = constrainRecur(dd, g, a);
  if (fc == nullptr) {
    Bdx_IterDerefBdd(dd, a);
    return false;
  }
  // The slot of the array owns this reference.
  bdxRef(fc);
  if (array[G->index] != nullptr) Bdx_IterDerefBdd(dd, array[G->index]);
  array[G->index] = fc;
  Bdx_IterDerefBdd(dd, a);
  return true;
}

}  // namespace

DiagramNode* Bdx_bddConstrain(BdxManager* dd, DiagramNode* f, DiagramNode* c) {
  return bdxRetry(dd, [&] { return constrainRecur(dd, f, c); });
}

// The result has dd->size entries indexed by variable index. The caller owns the array and one
// reference on each entry; null means failure.
DiagramNode** Bdx_bddConstrainDecomp(BdxManager* dd, DiagramNode* f) {
  std::size_t size = static_cast<std::size_t>(dd->size);
  DiagramNode** array;
  {
    BdxQuietAlloc quiet;
    // At least one element is requested, so a null pointer means lack of memory even when there
    // are no variables.
    array = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * (size > 0 ? size : 1)));
  }
  if (array == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  for (std::size_t i = 0; i < size; i++) array[i] = nullptr;
  bool ok;
  do {
    // A reordering during the recursion invalidates the attempt. The factors stored so far are
    // released and everything is computed again under the new order.
    dd->reordered = 0;
    for (std::size_t i = 0; i < size; i++) {
      if (array[i] != nullptr) {
        Bdx_IterDerefBdd(dd, array[i]);
        array[i] = nullptr;
      }
    }
    ok = decompRecur(dd, f, array);
  } while (dd->reordered == 1);
  if (!ok) {
    for (std::size_t i = 0; i < size; i++) {
      if (array[i] != nullptr) Bdx_IterDerefBdd(dd, array[i]);
    }
    MMfree(array);
    return nullptr;
  }
  for (std::size_t i = 0; i < size; i++) {
    // A variable without a factor gets one, which is neutral in a conjunction.
    if (array[i] == nullptr) {
      array[i] = dd->trueLeaf;
      bdxRef(array[i]);
    }
  }
  return array;
}

DiagramNode* Bdx_bddRestrict(BdxManager* dd, DiagramNode* f, DiagramNode* c) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (c == zero) return zero;
  if (bdxIsConstant(Bdx_Regular(f))) return f;
  if (f == c) return one;
  if (f == Bdx_Not(c)) return zero;
  DiagramNode *common, *onlyF, *onlyC;
  if (Bdx_ClassifySupport(dd, f, c, &common, &onlyF, &onlyC) == 0) return nullptr;
  // All three cubes are referenced before the first is released, as they may share nodes.
  Bdx_Ref(common);
  Bdx_Ref(onlyF);
  Bdx_Ref(onlyC);
  Bdx_IterDerefBdd(dd, onlyF);
  // With no variable in common, c tells nothing about f, and f is returned unchanged.
  if (common == one) {
    Bdx_IterDerefBdd(dd, common);
    Bdx_IterDerefBdd(dd, onlyC);
    return f;
  }
  Bdx_IterDerefBdd(dd, common);
  // Variables that occur in c alone cannot help to simplify f, so they are quantified out once,
  // before the recursion.
  DiagramNode* cplus = Bdx_bddExistAbstract(dd, c, onlyC);
  if (cplus == nullptr) {
    Bdx_IterDerefBdd(dd, onlyC);
    return nullptr;
  }
  Bdx_Ref(cplus);
  Bdx_IterDerefBdd(dd, onlyC);
  DiagramNode* res = bdxRetry(dd, [&] { return restrictRecur(dd, f, cplus); });
  if (res == nullptr) {
    Bdx_IterDerefBdd(dd, cplus);
    return nullptr;
  }
  Bdx_Ref(res);
  Bdx_IterDerefBdd(dd, cplus);
  // The simplified function is kept if it has strictly fewer nodes; on a tie f is returned. The
  // result is therefore never larger than f.
  if (Bdx_DagSize(res) < Bdx_DagSize(f)) {
    Bdx_Deref(res);
    return res;
  }
  Bdx_IterDerefBdd(dd, res);
  return f;
}

DiagramNode* Bdx_bddSqueeze(BdxManager* dd, DiagramNode* l, DiagramNode* u) {
  if (l == nullptr || u == nullptr) return nullptr;
  // l itself lies between l and u whenever l implies u.
  return l == u || Bdx_bddLeq(dd, l, u) ? l : nullptr;
}
