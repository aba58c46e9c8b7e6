// ADD operations over expression leaves: pointwise combination through a
// caller's leaf operation, abstraction, boolean connectives that let failure
// leaves through, partial if-then/else, if-then-else, complement, cube
// difference, leaf walks and value extraction.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "bdd/bdxInt.h"
#include "bdd/st.h"

// Computed-table tags of leaf operations: one distinct heap word per
// (operation, use, key), owned by the manager until it quits.
struct BdxLeafOpTags {
  // The middle element is the use: 0 for applying the operation pointwise, 1 for abstracting with
  // it. The words are held by pointer, so their addresses stay put while the map grows.
  std::map<std::tuple<std::uintptr_t, int, BdxValue>, std::unique_ptr<std::uint64_t>> tags;
};

// Node (index, t, e) from referenced t and e, which it releases; the common
// child when they are equal; null (both released) on failure.
DiagramNode* bdxAddMakeNode(BdxManager* dd, int index, DiagramNode* t, DiagramNode* e) {
  // Equal children mean the variable is not tested, so no node is built. The caller held t twice,
  // hence two releases of the same node; the result goes back unreferenced like that of any
  // operation.
  if (t == e) {
    bdxDeref(e);
    bdxDeref(t);
    return t;
  }
  DiagramNode* r = bdxUniqueInter(dd, index, t, e);
  if (r == nullptr) {
    Bdx_RecursiveDeref(dd, t);
    Bdx_RecursiveDeref(dd, e);
    return nullptr;
  }
  bdxDeref(t);
  bdxDeref(e);
  return r;
}

namespace {

// Outcome of the terminal checks of a connective.
enum class Leaf { kRecur, kDone, kError };

// False for inner nodes, for the undefined leaf (which never reaches the callback) and for every
// leaf when the manager has no failure callback.
bool isFailure(BdxManager* dd, DiagramNode* n) {
  return bdxIsConstant(n) && n->value != BDX_UNDEFINED_VALUE && dd->leafIsFailure != nullptr &&
         dd->leafIsFailure(dd, n->value, dd->env) != 0;
}

// Reports a leaf that should have been a truth value. The callback of the
// system does not return; should another one return, the operation fails.
void fatal(BdxManager* dd, const char* message) {
  if (dd->fatalError != nullptr) dd->fatalError(dd, dd->err, message, dd->env);
  dd->errorCode = BDX_INVALID_ARG;
}

// Expects a leaf. After this returns the caller must give up with a null result, since only the
// error code has been set.
void typeError(BdxManager* dd, DiagramNode* n) {
  // The undefined leaf is no expression the callback could show.
  if (n->value == BDX_UNDEFINED_VALUE) {
    fatal(dd, "undefined ADD leaf where a truth value is expected");
    return;
  }
  if (dd->leafTypeError != nullptr) dd->leafTypeError(dd, dd->err, n->value, dd->env);
  dd->errorCode = BDX_INVALID_ARG;
}

unsigned int level(BdxManager* dd, DiagramNode* f) { return bdxI(dd, f->index); }

// Top variable of two ADDs: its level and index.
void topOf(BdxManager* dd, DiagramNode* f, DiagramNode* g, unsigned int* top, int* index) {
  unsigned int lf = level(dd, f);
  unsigned int lg = level(dd, g);
  *top = std::min(lf, lg);
  *index = static_cast<int>(lf <= lg ? f->index : g->index);
}

// The shared recursion of the binary operations: cofactors at the top
// variable, both halves, the node, the cache entry.
template <typename Recur>
DiagramNode* binaryStep(BdxManager* dd, DiagramNode* f, DiagramNode* g, std::uintptr_t tag, Recur recur) {
  unsigned int top;
  int index;
  topOf(dd, f, g, &top, &index);
  DiagramNode *ft, *fe, *gt, *ge;
  bdxCofactors(dd, f, top, &ft, &fe);
  bdxCofactors(dd, g, top, &gt, &ge);
  DiagramNode* t = recur(ft, gt);
  if (t == nullptr) return nullptr;
  // The then half has to be referenced before the second recursion, which creates nodes and may
  // trigger a collection that would otherwise take it.
  bdxRef(t);
  DiagramNode* e = recur(fe, ge);
  if (e == nullptr) {
    Bdx_RecursiveDeref(dd, t);
    return nullptr;
  }
  bdxRef(e);
  // bdxAddMakeNode takes over both references, also when it fails, so nothing is left to release
  // here and a null simply goes back uncached.
  DiagramNode* r = bdxAddMakeNode(dd, index, t, e);
  if (r != nullptr) bdxCacheInsert2(dd, tag, f, g, r);
  return r;
}

// Leaf checks shared by And and Or once TRUE and FALSE have been dealt with.
Leaf andOrLeaves(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode** res) {
  // A failure in f wins over one in g, and a failure in either wins over a type error in the
  // other. A plain leaf such as a number facing an inner node is reported at once, without
  // descending to see what the other side holds.
  if (bdxIsConstant(f)) {
    if (isFailure(dd, f)) {
      *res = f;
      return Leaf::kDone;
    }
    if (!bdxIsConstant(g)) {
      typeError(dd, f);
      return Leaf::kError;
    }
    if (isFailure(dd, g)) {
      *res = g;
      return Leaf::kDone;
    }
    typeError(dd, f);
    typeError(dd, g);
    return Leaf::kError;
  }
  if (bdxIsConstant(g)) {
    if (isFailure(dd, g)) {
      *res = g;
      return Leaf::kDone;
    }
    typeError(dd, g);
    return Leaf::kError;
  }
  return Leaf::kRecur;
}

DiagramNode* addAndRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = dd->falseLeaf;
  // FALSE dominates, even over a failure: FALSE and a failure leaf give FALSE. This test must
  // therefore stay ahead of andOrLeaves.
  if (f == zero || g == zero) return zero;
  if (f == g || g == one) return f;
  if (f == one) return g;
  DiagramNode* res = nullptr;
  Leaf k = andOrLeaves(dd, f, g, &res);
  // On kError res is still null, so one return serves both the finished and the failed case.
  if (k != Leaf::kRecur) return res;
  // Conjunction is symmetric, so ordering the operands by address lets (f, g) and (g, f) share one
  // cache entry. As andOrLeaves looks at f first, this order also decides which of two different
  // failure leaves below is returned.
  if (bdxWord(f) > bdxWord(g)) std::swap(f, g);
  std::uintptr_t tag = bdxTag(&Bdx_addAnd);
  if (DiagramNode* r = bdxCacheLookup2(dd, tag, f, g)) return r;
  return binaryStep(dd, f, g, tag, [&](DiagramNode* a, DiagramNode* b) { return addAndRecur(dd, a, b); });
}

DiagramNode* addXorRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = dd->falseLeaf;
  if (f == one && g == one) return zero;
  if (f == zero) return g;
  if (g == zero) return f;
  // A failure xor'ed with itself is still a failure, not FALSE.
  if (isFailure(dd, f)) return f;
  // Both failure tests come after the FALSE shortcuts, which would return the failure anyway, and
  // before the equality test, which would turn it into FALSE.
  if (isFailure(dd, g)) return g;
  if (f == g) return zero;
  if (bdxWord(f) > bdxWord(g)) std::swap(f, g);
  // Failures have been returned by now, so a leaf other than TRUE and FALSE is a real type error.
  auto bad = [&](DiagramNode* n) { return bdxIsConstant(n) && n != one && n != zero; };
  if (bad(g)) {
    typeError(dd, g);
    return nullptr;
  }
  if (bad(f)) {
    typeError(dd, f);
    return nullptr;
  }
  std::uintptr_t tag = bdxTag(&Bdx_addXor);
  if (DiagramNode* r = bdxCacheLookup2(dd, tag, f, g)) return r;
  return binaryStep(dd, f, g, tag, [&](DiagramNode* a, DiagramNode* b) { return addXorRecur(dd, a, b); });
}

DiagramNode* undefinedLeaf(BdxManager* dd) { return bdxUniqueConst(dd, BDX_UNDEFINED_VALUE); }

DiagramNode* addIfThenRecur(BdxManager* dd, DiagramNode* c, DiagramNode* g) {
  // Undefined marks the places where the condition does not hold; Bdx_addElse later fills exactly
  // these. Partial results for c and a leaf 5 thus have 5 where c is TRUE and undefined where it
  // is FALSE.
  if (c == dd->falseLeaf) return undefinedLeaf(dd);
  if (c == dd->trueLeaf) return g;
  if (bdxIsConstant(c)) {
    if (isFailure(dd, c)) return c;
    if (isFailure(dd, g)) return g;
    typeError(dd, c);
    return nullptr;
  }
  // A failing g replaces the whole remaining subdiagram, without splitting on c any further.
  if (isFailure(dd, g)) return g;
  std::uintptr_t tag = bdxTag(&Bdx_addIfThen);
  if (DiagramNode* r = bdxCacheLookup2(dd, tag, c, g)) return r;
  return binaryStep(dd, c, g, tag, [&](DiagramNode* a, DiagramNode* b) { return addIfThenRecur(dd, a, b); });
}

DiagramNode* addElseRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  // A defined leaf of f settles its region whatever g holds there; only the undefined leaf lets g
  // through. With f being 5 or undefined and g the leaf 7, the result is 5 or 7.
  if (bdxIsConstant(f)) return f->value == BDX_UNDEFINED_VALUE ? g : f;
  std::uintptr_t tag = bdxTag(&Bdx_addElse);
  if (DiagramNode* r = bdxCacheLookup2(dd, tag, f, g)) return r;
  return binaryStep(dd, f, g, tag, [&](DiagramNode* a, DiagramNode* b) { return addElseRecur(dd, a, b); });
}

// Whether cube is TRUE or a chain of then-children with FALSE else-children
// ending in TRUE.
bool isAddCube(BdxManager* dd, DiagramNode* cube) {
  // The walk stops at the first leaf that is not TRUE, so it never follows a child of a leaf.
  // FALSE is rejected, as is a cube containing a negated variable, whose then-child is FALSE.
  if (Bdx_IsComplement(cube)) return false;
  for (DiagramNode* n = cube; n != dd->trueLeaf; n = n->T) {
    if (Bdx_IsComplement(n) || bdxIsConstant(n) || n->E != dd->falseLeaf) return false;
  }
  return true;
}

// op(a, a) for a referenced a, which it releases.
DiagramNode* selfApply(BdxManager* dd, BdxLeafOp op, DiagramNode* a, void* env, std::uintptr_t applyTag) {
  DiagramNode* r = bdx_addApplyRecur(dd, op, a, a, env, applyTag);
  if (r == nullptr) {
    Bdx_RecursiveDeref(dd, a);
    return nullptr;
  }
  // The result may be a itself or share nodes with it, so it is held while a is released and only
  // then handed back unreferenced.
  bdxRef(r);
  Bdx_RecursiveDeref(dd, a);
  bdxDeref(r);
  return r;
}

// Combines, for each cube variable, the two cofactors of f with op. applyTag keys pairs of
// operands of op and tag keys pairs of diagram and cube; they must differ, or a cached op(f, cube)
// could be taken for an abstraction.
DiagramNode* addAbstractRecur(BdxManager* dd, BdxLeafOp op, DiagramNode* f, DiagramNode* cube, void* env,
                              std::uintptr_t applyTag, std::uintptr_t tag) {
  // FALSE comes back without op being called for the remaining variables, which agrees with the
  // general path only for operations that map FALSE with itself to FALSE.
  if (f == dd->falseLeaf || cube == dd->trueLeaf) return f;
  // f does not depend on the top cube variable, so both cofactors are equal, yet op still has to
  // count them. With addition, the leaf 3 and a cube of two variables, the inner call gives 3 + 3
  // = 6 and the outer one 6 + 6 = 12.
  if (level(dd, cube) < level(dd, f)) {
    DiagramNode* r = addAbstractRecur(dd, op, f, cube->T, env, applyTag, tag);
    if (r == nullptr) return nullptr;
    bdxRef(r);
    return selfApply(dd, op, r, env, applyTag);
  }
  if (DiagramNode* r = bdxCacheLookup2(dd, tag, f, cube)) return r;
  // The cube variable is used up only if f tests it here; otherwise f's variable lies above it and
  // the whole cube goes down both branches.
  DiagramNode* rest = f->index == cube->index ? cube->T : cube;
  DiagramNode* r1 = addAbstractRecur(dd, op, f->T, rest, env, applyTag, tag);
  if (r1 == nullptr) return nullptr;
  bdxRef(r1);
  DiagramNode* r2 = addAbstractRecur(dd, op, f->E, rest, env, applyTag, tag);
  if (r2 == nullptr) {
    Bdx_RecursiveDeref(dd, r1);
    return nullptr;
  }
  bdxRef(r2);
  DiagramNode* r;
  // An abstracted variable disappears by merging its halves with op; any other variable is rebuilt
  // as a node over them.
  if (f->index == cube->index) {
    r = bdx_addApplyRecur(dd, op, r1, r2, env, applyTag);
    if (r == nullptr) {
      Bdx_RecursiveDeref(dd, r1);
      Bdx_RecursiveDeref(dd, r2);
      return nullptr;
    }
    bdxRef(r);
    Bdx_RecursiveDeref(dd, r1);
    Bdx_RecursiveDeref(dd, r2);
    bdxDeref(r);
  } else {
    // The references on r1 and r2 pass to bdxAddMakeNode, so the null case has nothing to release,
    // unlike the branch above.
    r = bdxAddMakeNode(dd, static_cast<int>(f->index), r1, r2);
    if (r == nullptr) return nullptr;
  }
  bdxCacheInsert2(dd, tag, f, cube, r);
  return r;
}

// Drops from cube a the variables that also occur in cube b. For a = x y z and b = y, in that
// order, x is kept, y is skipped in both, z is kept, and the result is x z. Only then-children are
// followed.
DiagramNode* addCubeDiffRecur(BdxManager* dd, DiagramNode* a, DiagramNode* b) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = dd->falseLeaf;
  for (;;) {
    if (a == zero || b == zero) {
      fatal(dd, "bdx_addCubeDiff: f == FALSE || g == FALSE");
      return nullptr;
    }
    if (a == one) return one;
    if (level(dd, a) < level(dd, b)) {
      DiagramNode* t = addCubeDiffRecur(dd, a->T, b);
      if (t == nullptr || t == zero) return t;
      bdxRef(t);
      // bdxAddMakeNode releases a reference on each child, so the FALSE leaf needs one of its own
      // here.
      bdxRef(zero);
      return bdxAddMakeNode(dd, static_cast<int>(a->index), t, zero);
    }
    if (bdxIsConstant(a) || bdxIsConstant(b)) {
      // Both leaves and a is not TRUE: not a cube, and no child to follow.
      fatal(dd, "bdx_addCubeDiff: not a positive cube");
      return nullptr;
    }
    // At equal levels the variable is removed from both cubes. If b's variable lies higher, a does
    // not contain it and only b moves on.
    if (level(dd, a) == level(dd, b)) a = a->T;
    b = b->T;
  }
}

void walkLeavesRecur(BdxManager* dd, DiagramNode* f, StHashTable* visited, BdxLeafVisitor visitor, void* user) {
  if (st_is_member(visited, f)) return;
  // A node is marked before its children are walked, so shared subdiagrams are entered once and a
  // leaf node reached along several paths is shown to the visitor once.
  if (st_insert(visited, f, nullptr) == ST_OUT_OF_MEM) {
    std::fprintf(dd->err, "bdx_addWalkLeavesRecur: ST_OUT_OF_MEM\n");
    std::exit(1);
  }
  if (bdxIsConstant(f)) {
    visitor(user, f->value);
    return;
  }
  walkLeavesRecur(dd, f->T, visited, visitor, user);
  walkLeavesRecur(dd, f->E, visited, visitor, user);
}

}  // namespace

std::uintptr_t bdxLeafOpTag(BdxManager* dd, BdxLeafOp op, int abstraction, void* env) {
  // Without a key callback every env falls under key 0, so results computed with different
  // settings would share cache entries.
  BdxValue key = dd->leafOpKey != nullptr ? dd->leafOpKey(dd, env) : 0;
  try {
    if (dd->leafOpTags == nullptr) dd->leafOpTags = new BdxLeafOpTags;
    auto& slot = dd->leafOpTags->tags[std::make_tuple(reinterpret_cast<std::uintptr_t>(op), abstraction, key)];
    if (!slot) slot = std::make_unique<std::uint64_t>(0);
    // The address of the word is the tag, and it is the same on every later call with the same
    // operation, use and key. That is what lets separate calls reuse cached results; 0 is left
    // free to mean failure.
    return bdxWord(slot.get());
  } catch (const std::bad_alloc&) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
}

// The freed addresses can be handed out again by the heap, so results cached under the old tags
// must not be looked up afterwards.
void bdxLeafOpTagsFree(BdxManager* dd) {
  delete dd->leafOpTags;
  dd->leafOpTags = nullptr;
}

DiagramNode* bdx_addApplyRecur(BdxManager* dd, BdxLeafOp op, DiagramNode* f, DiagramNode* g, void* env,
                               std::uintptr_t tag) {
  if (bdxIsConstant(f) && bdxIsConstant(g)) {
    // Leaves are combined directly, without the computed table. A zero word from op means it
    // failed, so 0 can never be the value of a resulting leaf.
    BdxValue v = op(f->value, g->value, env);
    if (v == 0) return nullptr;
    return bdxUniqueConst(dd, v);
  }
  // The operands are not reordered as in the connectives, since op may depend on their order, as
  // subtraction does.
  if (DiagramNode* r = bdxCacheLookup2(dd, tag, f, g)) return r;
  if (bdxInterrupted(dd)) return nullptr;
  return binaryStep(dd, f, g, tag,
                    [&](DiagramNode* a, DiagramNode* b) { return bdx_addApplyRecur(dd, op, a, b, env, tag); });
}

DiagramNode* bdx_addOrRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = dd->falseLeaf;
  // TRUE dominates here as FALSE does in the conjunction: TRUE or a failure gives TRUE.
  if (f == one || g == one) return one;
  if (f == g || g == zero) return f;
  if (f == zero) return g;
  DiagramNode* res = nullptr;
  Leaf k = andOrLeaves(dd, f, g, &res);
  if (k != Leaf::kRecur) return res;
  if (bdxWord(f) > bdxWord(g)) std::swap(f, g);
  std::uintptr_t tag = bdxTag(&Bdx_addOr);
  if (DiagramNode* r = bdxCacheLookup2(dd, tag, f, g)) return r;
  return binaryStep(dd, f, g, tag, [&](DiagramNode* a, DiagramNode* b) { return bdx_addOrRecur(dd, a, b); });
}

DiagramNode* bdxAddIteRecur(BdxManager* dd, DiagramNode* c, DiagramNode* g, DiagramNode* h) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = dd->falseLeaf;
  if (bdxIsConstant(c)) {
    if (c == one) return g;
    if (c == zero) return h;
    if (isFailure(dd, c)) return c;
    typeError(dd, c);
    return nullptr;
  }
  // g is read only where c is TRUE and h only where c is FALSE, so a branch equal to c can be
  // replaced by that constant. This leads to more shortcuts and cache hits, for example ite(c, c,
  // FALSE) ends two lines below as c.
  if (c == g) g = one;
  if (c == h) h = zero;
  if (g == h) return g;
  if (g == one && h == zero) return c;
  if (bdxInterrupted(dd)) return nullptr;
  unsigned int topc = level(dd, c);
  unsigned int topg = level(dd, g);
  unsigned int toph = level(dd, h);
  // c is a bare variable, or its negation, above both branches, so the result is a single node
  // over them; for the negation the children swap. Calling bdxUniqueInter directly is allowed
  // because g and h are known to differ here.
  if (topc < topg && topc < toph && bdxIsConstant(c->T) && bdxIsConstant(c->E)) {
    if (c->T == one && c->E == zero) return bdxUniqueInter(dd, static_cast<int>(c->index), g, h);
    if (c->T == zero && c->E == one) return bdxUniqueInter(dd, static_cast<int>(c->index), h, g);
  }
  if (DiagramNode* r = bdxCacheLookup(dd, BDX_ADD_ITE_TAG, c, g, h)) return r;
  unsigned int top = std::min({topc, topg, toph});
  int index = static_cast<int>(topc == top ? c->index : topg == top ? g->index : h->index);
  DiagramNode *ct, *ce, *gt, *ge, *ht, *he;
  bdxCofactors(dd, c, top, &ct, &ce);
  bdxCofactors(dd, g, top, &gt, &ge);
  bdxCofactors(dd, h, top, &ht, &he);
  DiagramNode* t = bdxAddIteRecur(dd, ct, gt, ht);
  if (t == nullptr) return nullptr;
  bdxRef(t);
  DiagramNode* e = bdxAddIteRecur(dd, ce, ge, he);
  if (e == nullptr) {
    Bdx_RecursiveDeref(dd, t);
    return nullptr;
  }
  bdxRef(e);
  DiagramNode* r = bdxAddMakeNode(dd, index, t, e);
  // Stored under the rewritten g and h, the same triple that the lookup above used.
  if (r != nullptr) bdxCacheInsert(dd, BDX_ADD_ITE_TAG, c, g, h, r);
  return r;
}

DiagramNode* bdxAddCmplRecur(BdxManager* dd, DiagramNode* f) {
  // Any leaf other than FALSE becomes FALSE, be it TRUE, a number or a failure, and no type error
  // is raised.
  if (bdxIsConstant(f)) return f == dd->falseLeaf ? dd->trueLeaf : dd->falseLeaf;
  std::uintptr_t tag = bdxTag(&bdxAddCmplRecur);
  if (DiagramNode* r = bdxCacheLookup1(dd, tag, f)) return r;
  DiagramNode* t = bdxAddCmplRecur(dd, f->T);
  if (t == nullptr) return nullptr;
  bdxRef(t);
  DiagramNode* e = bdxAddCmplRecur(dd, f->E);
  if (e == nullptr) {
    Bdx_RecursiveDeref(dd, t);
    return nullptr;
  }
  bdxRef(e);
  DiagramNode* r = bdxAddMakeNode(dd, static_cast<int>(f->index), t, e);
  if (r != nullptr) bdxCacheInsert1(dd, tag, f, r);
  return r;
}

DiagramNode* Bdx_addApply(BdxManager* dd, BdxLeafOp op, DiagramNode* f, DiagramNode* g, void* env) {
  // The tag is fixed once, outside the retried part, so every attempt works with the same cache
  // key.
  std::uintptr_t tag = bdxLeafOpTag(dd, op, 0, env);
  if (tag == 0) return nullptr;
  // Leaf-by-leaf arithmetic over wide ranges is where encoding a model
  // spends its time: it stops at the interrupt flag.
  BdxInterruptible interruptible(dd);
  return bdxRetry(dd, [&] { return bdx_addApplyRecur(dd, op, f, g, env, tag); });
}

DiagramNode* Bdx_addAbstract(BdxManager* dd, BdxLeafOp op, DiagramNode* f, DiagramNode* cube, void* env) {
  if (!isAddCube(dd, cube)) {
    std::fprintf(dd->err, "Error: Can only abstract cubes");
    return nullptr;
  }
  // The pointwise tag is needed as well, because the abstraction merges halves through
  // bdx_addApplyRecur. A failure of either request ends up as a zero tag.
  std::uintptr_t applyTag = bdxLeafOpTag(dd, op, 0, env);
  std::uintptr_t tag = applyTag != 0 ? bdxLeafOpTag(dd, op, 1, env) : 0;
  if (tag == 0) return nullptr;
  BdxInterruptible interruptible(dd);
  return bdxRetry(dd, [&] { return addAbstractRecur(dd, op, f, cube, env, applyTag, tag); });
}

DiagramNode* Bdx_addAnd(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  return bdxRetry(dd, [&] { return addAndRecur(dd, f, g); });
}

DiagramNode* Bdx_addOr(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  return bdxRetry(dd, [&] { return bdx_addOrRecur(dd, f, g); });
}

DiagramNode* Bdx_addXor(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  return bdxRetry(dd, [&] { return addXorRecur(dd, f, g); });
}

// Going through the exclusive or keeps failure leaves and reports other non-truth leaves, where
// bdxAddCmplRecur would turn both into FALSE.
DiagramNode* Bdx_addNot(BdxManager* dd, DiagramNode* f) { return Bdx_addXor(dd, dd->trueLeaf, f); }

// The caller must hold a reference on *f, which this call exchanges for one on the result; g's
// reference is left alone.
void Bdx_addAccumulateAnd(BdxManager* dd, DiagramNode** f, DiagramNode* g) {
  DiagramNode* r = Bdx_addAnd(dd, *f, g);
  if (r == nullptr) {
    // The held reference goes either way: nothing is left behind that the
    // caller, holding only the null, could no longer release.
    Bdx_RecursiveDeref(dd, *f);
    *f = nullptr;
    return;
  }
  // With g TRUE the result is *f itself, so the new reference must be taken before the old one is
  // dropped.
  bdxRef(r);
  Bdx_RecursiveDeref(dd, *f);
  *f = r;
}

DiagramNode* Bdx_addIfThen(BdxManager* dd, DiagramNode* c, DiagramNode* g) {
  return bdxRetry(dd, [&] { return addIfThenRecur(dd, c, g); });
}

DiagramNode* Bdx_addElse(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  return bdxRetry(dd, [&] { return addElseRecur(dd, f, g); });
}

DiagramNode* Bdx_addIfThenElse(BdxManager* dd, DiagramNode* c, DiagramNode* g) {
  DiagramNode* partial = Bdx_addIfThen(dd, c, g);
  if (partial == nullptr) return nullptr;
  // The partial diagram must survive the second operation, which creates nodes of its own.
  bdxRef(partial);
  DiagramNode* r = Bdx_addElse(dd, partial, g);
  if (r == nullptr) {
    Bdx_RecursiveDeref(dd, partial);
    return nullptr;
  }
  bdxRef(r);
  Bdx_RecursiveDeref(dd, partial);
  bdxDeref(r);
  return r;
}

DiagramNode* Bdx_addIte(BdxManager* dd, DiagramNode* c, DiagramNode* g, DiagramNode* h) {
  BdxInterruptible interruptible(dd);
  return bdxRetry(dd, [&] { return bdxAddIteRecur(dd, c, g, h); });
}

DiagramNode* Bdx_addCubeDiff(BdxManager* dd, DiagramNode* a, DiagramNode* b) {
  return bdxRetry(dd, [&] { return addCubeDiffRecur(dd, a, b); });
}

void Bdx_addWalkLeaves(BdxManager* dd, BdxLeafVisitor visitor, DiagramNode* f, void* user) {
  StHashTable* visited = st_init_table(st_ptrcmp, st_ptrhash);
  if (visited == nullptr) {
    std::fprintf(dd->err, "Bdx_addWalkLeaves: tmp_table == NULL\n");
    std::exit(1);
  }
  walkLeavesRecur(dd, f, visited, visitor, user);
  st_free_table(visited);
}

BdxValue Bdx_add_value(DiagramNode* f) {
  if (bdxIsConstant(f)) return f->value;
  // Searches the else side first and falls back to the then side, so the first defined leaf wins:
  // undefined on the else side and 5 on the then side give 5. Undefined comes back only when no
  // other leaf exists.
  BdxValue v = Bdx_add_value(f->E);
  return v != BDX_UNDEFINED_VALUE ? v : Bdx_add_value(f->T);
}
