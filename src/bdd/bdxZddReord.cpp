// Reordering of the ZDD variables: the entry point, the walk over the ZDD
// group tree, the adjacent-level swap of ZDD levels, sifting, random
// swapping and the alignment of the ZDD order to the BDD order.
#include <algorithm>
#include <utility>

#include "bdd/bdxInt.h"

// Swaps since the last reset; swaps that undo earlier ones count too. The sifting loops compare it
// with dd->siftMaxSwap between variables, so a sift already begun still runs to its end.
int zddTotalNumberSwapping = 0;
// Key counts by variable index, kept global because the comparator bdxZddUniqueLess gets no
// context. One sift order can be live at a time.
int* zdd_entry = nullptr;

namespace {

// Node (index, T, E) of a ZDD level's buckets, found (and referenced) or
// created with count 1 at the head of its bucket.
DiagramNode* zddFindOrCreate(BdxManager* dd, DiagramNode** list, int shift, int index, DiagramNode* T, DiagramNode* E,
                             unsigned int* newKeys) {
  unsigned int pos = bdxHash(bdxWord(T), bdxWord(E), shift);
  for (DiagramNode* n = list[pos]; n != nullptr; n = n->next) {
    if (n->T == T && n->E == E) {
      n->ref++;
      return n;
    }
  }
  // Used without a null test: zddSwapLevels has made sure beforehand that enough records are free.
  DiagramNode* n = bdxDynamicAllocNode(dd);
  n->index = static_cast<std::uint32_t>(index);
  n->T = T;
  n->E = E;
  n->ref = 1;
  n->next = list[pos];
  list[pos] = n;
  T->ref++;
  E->ref++;
  (*newKeys)++;
  return n;
}

// Undoes moves, newest first, back to the order with the smallest size. A record holds the size
// after its swap, so the best record itself is not undone: with start size 100 and sizes 120, 90,
// 110 in the list, best is 1 and one swap is undone, back to 90.
int zddSiftingBackward(BdxManager* dd, ReorderMove* moves, int size) {
  int best = -1;
  int i = 0;
  for (ReorderMove* m = moves; m != nullptr; m = m->next, i++) {
    if (m->size < size) {
      best = i;
      size = m->size;
    }
  }
  i = 0;
  for (ReorderMove* m = moves; m != nullptr; m = m->next, i++) {
    if (i == best) break;
    int res = bdxZddSwapInPlace(dd, m->x, m->y);
    if (res == 0) return 0;
    if (best == -1 && res == size) break;
  }
  return 1;
}

// Swaps and records; false when the swap or the record failed.
bool zddSwapRecord(BdxManager* dd, int x, int y, ReorderMove** moves, int* size) {
  *size = bdxZddSwapInPlace(dd, x, y);
  if (*size == 0) return false;
  ReorderMove* m = bdxNewMove(dd, x, y, *size, 0, *moves);
  if (m == nullptr) return false;
  *moves = m;
  return true;
}

// Moves the variable at x down until xHigh or the growth limit. The newest record's y is the level
// it ends on; in zddSiftingUp it is the record's x. A null list means the variable did not move.
ReorderMove* zddSiftingDown(BdxManager* dd, int x, int xHigh, int limit) {
  ReorderMove* moves = nullptr;
  int size;
  for (int y = x + 1; y <= xHigh; x = y, y = x + 1) {
    if (!zddSwapRecord(dd, x, y, &moves, &size)) {
      bdxFreeMoves(dd, moves);
      return BDX_MOVE_OOM;
    }
    // limit follows the smallest size seen. With limit 100 and maxGrowth 1.2, size 121 ends the
    // pass; that swap is already recorded, so it can be undone.
    if (static_cast<double>(size) > static_cast<double>(limit) * dd->maxGrowth) break;
    limit = std::min(limit, size);
  }
  return moves;
}

ReorderMove* zddSiftingUp(BdxManager* dd, int x, int xLow, int limit) {
  ReorderMove* moves = nullptr;
  int size;
  for (int y = x - 1; y >= xLow; x = y, y = x - 1) {
    if (!zddSwapRecord(dd, y, x, &moves, &size)) {
      bdxFreeMoves(dd, moves);
      return BDX_MOVE_OOM;
    }
    if (static_cast<double>(size) > static_cast<double>(limit) * dd->maxGrowth) break;
    limit = std::min(limit, size);
  }
  return moves;
}

// From an inner level the nearer end is tried first: with x = 7 in 0..9 the variable goes down two
// levels, then up past its start. Backtracking uses the second list alone, as that pass sets out
// from where the first one ended.
int zddSiftingAux(BdxManager* dd, int x, int xLow, int xHigh) {
  int initial = static_cast<int>(dd->zddKeys);
  ReorderMove* down = nullptr;
  ReorderMove* up = nullptr;
  int result = 1;
  if (x == xLow) {
    down = zddSiftingDown(dd, x, xHigh, initial);
    if (down == BDX_MOVE_OOM) return 0;
    result = zddSiftingBackward(dd, down, initial);
  } else if (x == xHigh) {
    up = zddSiftingUp(dd, x, xLow, initial);
    if (up == BDX_MOVE_OOM) return 0;
    result = zddSiftingBackward(dd, up, initial);
  } else if (xHigh - x < x - xLow) {
    down = zddSiftingDown(dd, x, xHigh, initial);
    if (down == BDX_MOVE_OOM) return 0;
    up = zddSiftingUp(dd, down != nullptr ? down->y : x, xLow, initial);
    if (up == BDX_MOVE_OOM) {
      bdxFreeMoves(dd, down);
      return 0;
    }
    result = zddSiftingBackward(dd, up, initial);
  } else {
    up = zddSiftingUp(dd, x, xLow, initial);
    if (up == BDX_MOVE_OOM) return 0;
    down = zddSiftingDown(dd, up != nullptr ? up->x : x, xHigh, initial);
    if (down == BDX_MOVE_OOM) {
      bdxFreeMoves(dd, up);
      return 0;
    }
    result = zddSiftingBackward(dd, down, initial);
  }
  bdxFreeMoves(dd, down);
  bdxFreeMoves(dd, up);
  return result;
}

// Exchanges the variables at levels x and y; the moves made, newest first.
ReorderMove* zddSwapAny(BdxManager* dd, int x, int y) {
  if (x > y) std::swap(x, y);
  int xRef = x, yRef = y;
  int xNext = x + 1, yNext = y - 1;
  ReorderMove* moves = nullptr;
  int limit = static_cast<int>(dd->zddKeys);
  int size = limit;
  auto fail = [&]() {
    bdxFreeMoves(dd, moves);
    return BDX_MOVE_OOM;
  };
  // The rounds bring the two variables together and then on to each other's start. From x = 2 and
  // y = 5 the swaps are (2,3), (4,5), (3,4), (4,5), (2,3), which also puts the variables of levels
  // 3 and 4 back in place.
  for (;;) {
    if (xNext == yNext) {
      if (!zddSwapRecord(dd, x, xNext, &moves, &size) || !zddSwapRecord(dd, yNext, y, &moves, &size) ||
          !zddSwapRecord(dd, x, xNext, &moves, &size))
        return fail();
      std::swap(x, y);
    } else if (x == yNext) {
      if (!zddSwapRecord(dd, x, xNext, &moves, &size)) return fail();
      std::swap(x, y);
    } else {
      if (!zddSwapRecord(dd, x, xNext, &moves, &size) || !zddSwapRecord(dd, yNext, y, &moves, &size)) return fail();
      x = xNext;
      y = yNext;
    }
    xNext = x + 1;
    yNext = y - 1;
    if (xNext > yRef) break;
    if (static_cast<double>(size) > dd->maxGrowth * static_cast<double>(limit)) break;
    limit = std::min(limit, size);
  }
  // After a full exchange yNext is xRef - 1 and nothing is left to do. This swap is made when the
  // growth test above stopped the loop halfway.
  if (yNext >= xRef && !zddSwapRecord(dd, yNext, y, &moves, &size)) return fail();
  return moves;
}

// Links lower..upper into one ring and hands the new first variable to the
// group and to the ancestors that named the old one.
void zddMergeGroups(BdxManager* dd, MtrNode* node, int lower, int upper) {
  // For levels 3..5 the next fields become 4, 5, 3, one block for the parent's group sifting. The
  // root has no parent that would move it, so its levels keep the rings they have.
  if (node->parent != nullptr) {
    for (int i = lower; i < upper; i++) dd->zddSubtables[i].next = static_cast<unsigned int>(i + 1);
    dd->zddSubtables[upper].next = static_cast<unsigned int>(lower);
  }
  std::uint32_t old = node->index;
  std::uint32_t now = static_cast<std::uint32_t>(dd->zddInvPerm[lower]);
  node->index = now;
  // An ancestor named by the same old variable starts at the same level, so its handle changes
  // too; zddTreeSiftingAux finds a group's levels through zddPerm[node->index].
  for (MtrNode* a = node->parent; a != nullptr && a->index == old; a = a->parent) a->index = now;
}

int zddConverge(BdxManager* dd, int lower, int upper, int (*step)(BdxManager*, int, int)) {
  int result;
  unsigned int previous;
  do {
    previous = dd->zddKeys;
    result = step(dd, lower, upper);
  } while (result != 0 && dd->zddKeys < previous);
  return result;
}

int zddReorderLevels(BdxManager* dd, int lower, int upper, int method) {
  switch (method) {
    case BDX_REORDER_RANDOM:
    case BDX_REORDER_RANDOM_PIVOT:
      return bdxZddSwapping(dd, lower, upper, method);
    case BDX_REORDER_SIFT:
      return bdxZddSifting(dd, lower, upper);
    case BDX_REORDER_SIFT_CONVERGE:
      return zddConverge(dd, lower, upper, bdxZddSifting);
    case BDX_REORDER_SYMM_SIFT:
      return bdxZddSymmSifting(dd, lower, upper);
    case BDX_REORDER_SYMM_SIFT_CONV:
      return bdxZddSymmSiftingConv(dd, lower, upper);
    case BDX_REORDER_GROUP_SIFT:
      return zddGroupSifting(dd, lower, upper);
    case BDX_REORDER_LINEAR:
      return bdxZddLinearSifting(dd, lower, upper);
    case BDX_REORDER_LINEAR_CONVERGE:
      return zddConverge(dd, lower, upper, bdxZddLinearSifting);
    default:
      return 0;
  }
}

// Works from the leaves up: children are reordered and turned into rings first, then the parent
// sifts those rings as blocks. Thus method is used on leaf groups, and inner nodes get
// zddGroupSifting.
int zddTreeSiftingAux(BdxManager* dd, MtrNode* treenode, int method) {
  int nvars = dd->zddSize;
  for (MtrNode* node = treenode; node != nullptr; node = node->younger) {
    if (node->child != nullptr) {
      if (!zddTreeSiftingAux(dd, node->child, method)) return 0;
      if (node->low >= static_cast<std::uint32_t>(nvars)) continue;
      int lower = dd->zddPerm[node->index];
      int upper = lower + static_cast<int>(node->size) - 1;
      if (upper >= nvars) {
        // Only part of the group exists: stop above the child that
        // straddles the last level, or at the last level when none does.
        int cut = nvars;
        for (MtrNode* c = node->child; c != nullptr; c = c->younger) {
          if (c->low < static_cast<std::uint32_t>(nvars) &&
              static_cast<std::int64_t>(c->low) + c->size >= static_cast<std::int64_t>(nvars))
            cut = static_cast<int>(c->low);
        }
        upper = cut - 1;
        if (upper < lower) continue;
      }
      // A fixed group keeps its inner order but is still merged, so that its parent can move it as
      // one block.
      int result = node->flags == MTR_FIXED ? 1 : zddGroupSifting(dd, lower, upper);
      zddMergeGroups(dd, node, lower, upper);
      if (result == 0) return 0;
    } else {
      if (node->size < 2 || node->low >= static_cast<std::uint32_t>(nvars)) continue;
      int lower = dd->zddPerm[node->index];
      int upper = std::min(lower + static_cast<int>(node->size) - 1, nvars - 1);
      int result = node->flags == MTR_FIXED ? 1 : zddReorderLevels(dd, lower, upper, method);
      zddMergeGroups(dd, node, lower, upper);
      if (result == 0) return 0;
    }
  }
  return 1;
}

// Gives back the buckets of sparse ZDD levels after a reordering.
void zddShrinkSubtables(BdxManager* dd) {
  if (dd->reclaimed > dd->allocated * 0.5) return;
  for (int i = 0; i < dd->zddSize; i++) {
    UniqueSubtable* st = &dd->zddSubtables[i];
    // With 1024 slots, 100 keys and initSlots below 1024, 1024 >= 800 holds and the level drops to
    // 512. It is halved once per call, however sparse it is.
    if (!(st->slots >= 8u * st->keys && st->slots > dd->initSlots)) continue;
    unsigned int oldslots = st->slots;
    unsigned int slots = oldslots >> 1;
    DiagramNode** list;
    {
      BdxQuietAlloc quiet;
      list = bdxAllocBuckets(slots, nullptr);
    }
    if (list == nullptr) return;
    // Half the buckets take one hash bit fewer. The slots, the shift and the list must change
    // together, or lookups would search the wrong buckets.
    int shift = st->shift + 1;
    for (unsigned int j = 0; j < oldslots; j++) {
      DiagramNode* n = st->nodeList[j];
      while (n != nullptr) {
        DiagramNode* next = n->next;
        unsigned int pos = bdxHash(bdxWord(n->T), bdxWord(n->E), shift);
        n->next = list[pos];
        list[pos] = n;
        n = next;
      }
    }
    MMfree(st->nodeList);
    st->nodeList = list;
    st->slots = slots;
    st->shift = shift;
    st->maxKeys = BDX_MAX_SUBTABLE_DENSITY * slots;
    dd->memUsed -= static_cast<std::uint64_t>(oldslots - slots) * sizeof(DiagramNode*);
    dd->slots -= oldslots - slots;
    dd->minDead = static_cast<unsigned int>(dd->gcFraction * static_cast<double>(dd->slots));
    std::int64_t limit = std::min<std::int64_t>(dd->maxCacheHard, bdxCacheBound(dd));
    dd->cacheSlack = static_cast<int>(limit - 2 * static_cast<std::int64_t>(dd->cacheSlots));
  }
}

}  // namespace

bool bdxZddUniqueLess(int a, int b) { return zdd_entry[b] < zdd_entry[a]; }

// Move records are node records in another shape, so they draw on the same supply and go back
// through bdxFreeMoves. Linking at the head makes the lists run newest first.
ReorderMove* bdxNewMove(BdxManager* dd, int x, int y, int size, unsigned int flags, ReorderMove* next) {
  auto* m = reinterpret_cast<ReorderMove*>(bdxDynamicAllocNode(dd));
  if (m == nullptr) return nullptr;
  m->x = x;
  m->y = y;
  m->flags = flags;
  m->size = size;
  m->next = next;
  return m;
}

// Takes n records and puts them on dd->freeList, ready for the node requests that follow. When the
// allocator runs out, the ones taken so far are given back too and the result is false.
bool bdxReserveRecords(BdxManager* dd, unsigned long n) {
  DiagramNode* taken = nullptr;
  bool ok = true;
  for (unsigned long i = 0; i < n; i++) {
    DiagramNode* r = bdxDynamicAllocNode(dd);
    if (r == nullptr) {
      ok = false;
      break;
    }
    r->next = taken;
    taken = r;
  }
  while (taken != nullptr) {
    DiagramNode* next = taken->next;
    taken->ref = 0;
    taken->next = dd->freeList;
    dd->freeList = taken;
    taken = next;
  }
  return ok;
}

namespace {

// The swap proper; with reserve false it takes no records ahead, which is
// sound only when it undoes the swap of the same levels made just before
// (see bdxUndoSwap).
int zddSwapLevels(BdxManager* dd, int x, int y, bool reserve) {
  // y must be x + 1. Nodes that involve both variables are rewritten in place, so pointers to them
  // stay valid; the others move with their bucket array. Returns the new ZDD key count, or 0 on
  // failure.
  zddTotalNumberSwapping++;
  int xindex = dd->zddInvPerm[x];
  int yindex = dd->zddInvPerm[y];
  DiagramNode* empty = dd->falseLeaf;
  UniqueSubtable* stx = &dd->zddSubtables[x];
  UniqueSubtable* sty = &dd->zddSubtables[y];
  DiagramNode** xlist = stx->nodeList;
  DiagramNode** ylist = sty->nodeList;
  int xshift = stx->shift;
  int yshift = sty->shift;
  unsigned int xslots = stx->slots;
  unsigned int yslots = sty->slots;
  unsigned int oldxkeys = stx->keys;
  unsigned int oldykeys = sty->keys;
  auto moves = [&](const DiagramNode* f) {
    return static_cast<int>(f->T->index) == yindex || static_cast<int>(f->E->index) == yindex;
  };

  // Every record the swap may need is taken first, so that running out of
  // memory leaves both levels as they were.
  unsigned long moving = 0;
  // A rewritten node needs at most two new nodes, one per child, hence the factor 2 below: 10 such
  // nodes reserve 20 records.
  for (unsigned int i = 0; i < xslots; i++) {
    for (DiagramNode* f = xlist[i]; f != nullptr; f = f->next) moving += moves(f);
  }
  if (reserve && !bdxReserveRecords(dd, 2 * moving)) {
    std::fprintf(dd->err, "Error: bdxZddSwapInPlace out of memory\n");
    zddTotalNumberSwapping--;
    return 0;
  }

  unsigned int newxkeys = 0;
  unsigned int newykeys = oldykeys;
  DiagramNode* head = nullptr;
  DiagramNode** tail = &head;
  // Nodes without a child at level y stay in xlist; the rest are relabelled and queued. The split
  // is finished before the rewriting starts, so the lookups in xlist never meet a node still
  // waiting to be changed.
  for (unsigned int i = 0; i < xslots; i++) {
    DiagramNode** previousP = &xlist[i];
    DiagramNode* f = *previousP;
    while (f != nullptr) {
      DiagramNode* next = f->next;
      if (!moves(f)) {
        newxkeys++;
        *previousP = f;
        previousP = &f->next;
      } else {
        f->index = static_cast<std::uint32_t>(yindex);
        *tail = f;
        tail = &f->next;
      }
      f = next;
    }
    *previousP = nullptr;
  }
  *tail = nullptr;

  // f = (x, f1, f0) becomes (y, (x, f11, f01), (x, f10, f00)), where the first digit is the value
  // of x and the second that of y.
  for (DiagramNode* f = head; f != nullptr;) {
    DiagramNode* next = f->next;
    DiagramNode* f1 = f->T;
    DiagramNode* f0 = f->E;
    DiagramNode *f11, *f10, *f01, *f00;
    // In a ZDD, a node that skips y stands for sets without y. Its part for y = 1 is therefore
    // empty, and its part for y = 0 is the node itself.
    if (static_cast<int>(f1->index) == yindex) {
      f11 = f1->T;
      f10 = f1->E;
    } else {
      f11 = empty;
      f10 = f1;
    }
    if (static_cast<int>(f0->index) == yindex) {
      f01 = f0->T;
      f00 = f0->E;
    } else {
      f01 = empty;
      f00 = f0;
    }
    // A y node may drop to 0 here but is not freed yet, because other queued nodes may still use
    // it and its children are needed below.
    f1->ref--;
    DiagramNode* newf1;
    // A ZDD stores no node with an empty T child; its E child takes its place. That child gains
    // the reference that zddFindOrCreate would have added.
    if (f11 == empty) {
      newf1 = f01;
      newf1->ref++;
    } else {
      newf1 = zddFindOrCreate(dd, xlist, xshift, xindex, f11, f01, &newxkeys);
    }
    f0->ref--;
    DiagramNode* newf0;
    if (f10 == empty) {
      newf0 = f00;
      newf0->ref++;
    } else {
      newf0 = zddFindOrCreate(dd, xlist, xshift, xindex, f10, f00, &newxkeys);
    }
    f->T = newf1;
    f->E = newf0;
    // No search for a duplicate is needed: a rewritten f has at least one child labelled xindex,
    // and no older y node has one.
    unsigned int pos = bdxHash(bdxWord(newf1), bdxWord(newf0), yshift);
    f->next = ylist[pos];
    ylist[pos] = f;
    newykeys++;
    f = next;
  }

  // Frees the y nodes whose last reference came from level x. dd->zddDead is left alone, so
  // garbage has to be collected before the first swap, as Bdx_zddReduceHeap and bdxZddAlignToBdd
  // do.
  for (unsigned int i = 0; i < yslots; i++) {
    DiagramNode** previousP = &ylist[i];
    DiagramNode* f = *previousP;
    while (f != nullptr) {
      DiagramNode* next = f->next;
      if (f->ref == 0) {
        f->T->ref--;
        f->E->ref--;
        f->next = dd->freeList;
        dd->freeList = f;
        newykeys--;
      } else {
        *previousP = f;
        previousP = &f->next;
      }
      f = next;
    }
    *previousP = nullptr;
  }

  // The arrays change levels together with their sizes and counts. The next fields stay, since
  // group rings belong to levels, not to variables.
  stx->nodeList = ylist;
  stx->slots = yslots;
  stx->shift = yshift;
  stx->keys = newykeys;
  stx->maxKeys = BDX_MAX_SUBTABLE_DENSITY * yslots;
  sty->nodeList = xlist;
  sty->slots = xslots;
  sty->shift = xshift;
  sty->keys = newxkeys;
  sty->maxKeys = BDX_MAX_SUBTABLE_DENSITY * xslots;
  dd->zddPerm[xindex] = y;
  dd->zddPerm[yindex] = x;
  dd->zddInvPerm[x] = yindex;
  dd->zddInvPerm[y] = xindex;
  dd->zddKeys += newxkeys + newykeys - oldxkeys - oldykeys;
  if (dd->zddUniverse != nullptr) dd->zddUniverse[y] = dd->zddUniverse[x]->T;
  return static_cast<int>(dd->zddKeys);
}

}  // namespace

int bdxZddSwapInPlace(BdxManager* dd, int x, int y) { return zddSwapLevels(dd, x, y, true); }

int bdxZddUndoSwap(BdxManager* dd, int x, int y) { return zddSwapLevels(dd, x, y, false); }

// Returns the variables by falling key count: levels with 5, 9 and 2 keys for variables 0, 1, 2
// give 1, 0, 2. The result and zdd_entry are released by bdxZddSiftOrderFree; on null nothing is
// left to free.
int* bdxZddSiftOrder(BdxManager* dd) {
  int size = dd->zddSize;
  std::size_t n = static_cast<std::size_t>(size > 0 ? size : 1);
  zdd_entry = static_cast<int*>(MMalloc(sizeof(int) * n));
  int* var = zdd_entry != nullptr ? static_cast<int*>(MMalloc(sizeof(int) * n)) : nullptr;
  if (var == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    MMfree(zdd_entry);
    zdd_entry = nullptr;
    return nullptr;
  }
  for (int i = 0; i < size; i++) {
    zdd_entry[i] = static_cast<int>(dd->zddSubtables[dd->zddPerm[i]].keys);
    var[i] = i;
  }
  std::sort(var, var + size, bdxZddUniqueLess);
  return var;
}

void bdxZddSiftOrderFree(int* order) {
  MMfree(order);
  MMfree(zdd_entry);
  zdd_entry = nullptr;
}

int bdxZddSifting(BdxManager* dd, int lower, int upper) {
  int size = dd->zddSize;
  int* var = bdxZddSiftOrder(dd);
  if (var == nullptr) return 0;
  int result = 1;
  // A single level has nowhere to go: there is nothing to sift.
  for (int i = 0; lower < upper && i < std::min(dd->siftMaxVar, size); i++) {
    if (zddTotalNumberSwapping >= dd->siftMaxSwap) break;
    // Looked up now because earlier sifts may have moved this variable. Variables outside the
    // range are skipped but still use up a turn of siftMaxVar.
    int x = dd->zddPerm[var[i]];
    if (x < lower || x > upper) continue;
    if (!zddSiftingAux(dd, x, lower, upper)) {
      result = 0;
      break;
    }
  }
  bdxZddSiftOrderFree(var);
  return result;
}

int bdxZddSwapping(BdxManager* dd, int lower, int upper, int method) {
  int nvars = upper - lower + 1;
  if (nvars < 2) return 1;
  for (int iter = 0; iter < nvars; iter++) {
    int x, y;
    if (method == BDX_REORDER_RANDOM_PIVOT) {
      // The pivot is the fullest level, the topmost one on a tie. With range 0..9 and pivot 6, y
      // falls in 7..9 and x in 0..4.
      int max = -1;
      int pivot = lower;
      for (int i = lower; i <= upper; i++) {
        if (static_cast<int>(dd->zddSubtables[i].keys) > max) {
          max = static_cast<int>(dd->zddSubtables[i].keys);
          pivot = i;
        }
      }
      int modulo = upper - pivot;
      y = modulo == 0 ? pivot : pivot + 1 + static_cast<int>(Bdx_Random() % modulo);
      modulo = pivot - lower - 1;
      if (modulo < 1) {
        x = lower;
      } else {
        do {
          x = lower + static_cast<int>(Bdx_Random() % modulo);
        } while (x == y);
      }
    } else {
      x = lower + static_cast<int>(Bdx_Random() % nvars);
      do {
        y = lower + static_cast<int>(Bdx_Random() % nvars);
      } while (x == y);
    }
    int previous = static_cast<int>(dd->zddKeys);
    ReorderMove* moves = zddSwapAny(dd, x, y);
    if (moves == BDX_MOVE_OOM) return 0;
    int result = zddSiftingBackward(dd, moves, previous);
    bdxFreeMoves(dd, moves);
    if (result == 0) return 0;
  }
  return 1;
}

// Renews low from index after levels have moved. Children come before the comparison with the
// parent, so a smaller level found deep in the tree travels up through the ancestors. A null tree
// is left alone.
void zddFixTree(BdxManager* dd, MtrNode* treenode) {
  for (MtrNode* node = treenode; node != nullptr; node = node->younger) {
    node->low = node->index < static_cast<std::uint32_t>(dd->zddSize)
                    ? static_cast<std::uint32_t>(dd->zddPerm[node->index])
                    : node->index;
    if (node->child != nullptr) zddFixTree(dd, node->child);
    if (node->parent != nullptr && node->parent->low > node->low) {
      node->parent->low = node->low;
      node->parent->index = node->index;
    }
  }
}

int bdxZddTreeSifting(BdxManager* dd, int method) {
  // Without a tree, a childless root over all levels makes the method run on the whole range. It
  // is removed after a failure too, or later calls would take it for a real grouping.
  bool temporary = dd->zddTree == nullptr;
  if (temporary) {
    dd->zddTree = Mtr_InitGroupTree(0, static_cast<unsigned int>(dd->zddSize));
    if (dd->zddTree == nullptr) {
      dd->errorCode = BDX_MEMORY_OUT;
      return 0;
    }
    dd->zddTree->index = dd->zddSize > 0 ? static_cast<std::uint32_t>(dd->zddInvPerm[0]) : 0;
  }
  for (int i = 0; i < dd->zddSize; i++) dd->zddSubtables[i].next = static_cast<unsigned int>(i);
  int result = zddTreeSiftingAux(dd, dd->zddTree, method);
  if (temporary) Bdx_FreeZddTree(dd);
  return result;
}

MtrNode* Bdx_MakeZddTreeNode(BdxManager* dd, unsigned int low, unsigned int size, unsigned int type) {
  std::int64_t level = low < static_cast<unsigned int>(dd->zddSize) ? dd->zddPerm[low] : low;
  if (static_cast<std::int32_t>(level + size - 1) < 0) return nullptr;
  if (dd->zddTree == nullptr) {
    dd->zddTree = Mtr_InitGroupTree(0, static_cast<unsigned int>(dd->zddSize));
    if (dd->zddTree == nullptr) return nullptr;
    dd->zddTree->index = dd->zddSize > 0 ? static_cast<std::uint32_t>(dd->zddInvPerm[0]) : 0;
  }
  MtrNode* root = dd->zddTree;
  // Lets groups be made ahead of their variables, whose index then serves as the level: with 4
  // variables, low 6 and size 2 widen the root to 8.
  if (static_cast<std::int64_t>(root->size) < level + size) root->size = static_cast<unsigned int>(level + size);
  MtrNode* group = Mtr_MakeGroup(root, static_cast<unsigned int>(level), size, type);
  if (group == nullptr) return nullptr;
  group->index = low;
  return group;
}

int bdxZddAlignToBdd(BdxManager* dd) {
  if (dd->zddSize == 0) return 1;
  if (dd->size == 0 || dd->zddSize % dd->size != 0) return 0;
  int m = dd->zddSize / dd->size;
  int* invpermZ = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(dd->zddSize)));
  if (invpermZ == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  for (int i = 0; i < dd->size; i++) {
    // The variable's block starts at a multiple of m: with m = 2, level 5 gives 5 - 1 = 4, and
    // levels 4 and 5 are taken in their present order.
    int j = dd->zddPerm[m * dd->invPerm[i]];
    j -= j % m;
    for (int k = 0; k < m; k++) invpermZ[m * i + k] = dd->zddInvPerm[j + k];
  }
  (void)bdxGarbageCollect(dd, 0);
  zddTotalNumberSwapping = 0;
  int result = 1;
  // Before step p, levels 0..p-1 are final and the wanted variable lies at p or below, so moving
  // it up disturbs none of them. Going from level 4 to p = 0 takes four swaps.
  for (int p = 0; p < dd->zddSize && result; p++) {
    for (int level = dd->zddPerm[invpermZ[p]]; level > p; level--) {
      if (bdxZddSwapInPlace(dd, level - 1, level) == 0) {
        result = 0;
        break;
      }
    }
  }
  MMfree(invpermZ);
  zddFixTree(dd, dd->zddTree);
  return result;
}

int Bdx_zddReduceHeap(BdxManager* dd, int method, int minsize) {
  if (dd->zddKeys - dd->zddDead < static_cast<unsigned int>(minsize)) return 1;
  if (method == BDX_REORDER_SAME) method = dd->zddAutoMethod;
  if (method == BDX_REORDER_NONE) return 1;
  dd->reorderings++;
  std::int64_t start = util_cpu_time();
  for (HookEntry* hook = dd->preReorderingHooks; hook != nullptr; hook = hook->next) {
    if ((*hook->f)(dd, "ZDD", reinterpret_cast<void*>(static_cast<std::intptr_t>(method))) == 0) return 0;
  }
  // Swaps free and rewrite nodes, so cached results must go first. With dead nodes collected, the
  // key counts that steer the sifting stand for live nodes.
  bdxCacheFlush(dd);
  (void)bdxGarbageCollect(dd, 0);
  zddTotalNumberSwapping = 0;
  int result = bdxZddTreeSifting(dd, method);
  // The groups' first levels follow their first variables, after a failure too.
  zddFixTree(dd, dd->zddTree);
  if (result == 0) return 0;
  zddShrinkSubtables(dd);
  if (dd->bddRealign && !bdxBddAlignToZdd(dd)) return 0;
  // The next threshold is twice the key count. From the 20th reordering on, a value that is not
  // above the old threshold is replaced by a small step: with 2000 keys and threshold 5000, 4000
  // is too low and it becomes 5020.
  unsigned int next = 2 * dd->zddKeys;
  if (dd->reorderings >= 20 && dd->nextReordering >= next) {
    dd->nextReordering += 20;
  } else {
    dd->nextReordering = next;
  }
  dd->reordered = 1;
  for (HookEntry* hook = dd->postReorderingHooks; hook != nullptr; hook = hook->next) {
    if ((*hook->f)(dd, "ZDD", reinterpret_cast<void*>(static_cast<std::intptr_t>(start))) == 0) return 0;
  }
  dd->reorderingTime += util_cpu_time() - start;
  return result;
}
