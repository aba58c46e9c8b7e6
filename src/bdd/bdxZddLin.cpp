// ZDD linear sifting: sifting in which every swap of two ZDD levels may be
// followed by a linear transformation of the pair, kept when it does not
// enlarge the diagrams. The transformation maps every set that contains
// the lower variable y to the same set with the upper variable x toggled;
// it is its own inverse. No record of the transformations is kept.
#include <algorithm>

#include "bdd/bdxInt.h"

int zddTotalNumberLinearTr = 0;

namespace {

constexpr unsigned int kSwapMove = 0;
constexpr unsigned int kLinearMove = 1;
constexpr unsigned int kInverseMove = 2;

// Node (yindex, T, E) of level y's buckets, skipping nodes that carry
// another index; found and referenced, or created at the head of its bucket.
DiagramNode* findOrCreateY(BdxManager* dd, DiagramNode** list, int shift, int yindex, DiagramNode* T, DiagramNode* E,
                           unsigned int* newKeys) {
  unsigned int pos = bdxHash(bdxWord(T), bdxWord(E), shift);
  for (DiagramNode* n = list[pos]; n != nullptr; n = n->next) {
    if (n->T == T && n->E == E && static_cast<int>(n->index) == yindex) {
      n->ref++;
      return n;
    }
  }
  DiagramNode* n = bdxDynamicAllocNode(dd);
  n->index = static_cast<std::uint32_t>(yindex);
  n->ref = 1;
  n->T = T;
  n->E = E;
  n->next = list[pos];
  list[pos] = n;
  T->ref++;
  E->ref++;
  (*newKeys)++;
  return n;
}

inline void pushHead(DiagramNode** list, int shift, DiagramNode* f) {
  unsigned int pos = bdxHash(bdxWord(f->T), bdxWord(f->E), shift);
  f->next = list[pos];
  list[pos] = f;
}

ReorderMove* failMoves(BdxManager* dd, ReorderMove* moves) {
  bdxFreeMoves(dd, moves);
  return BDX_MOVE_OOM;
}

// One step of a pass between levels x and y = x + 1: a swap, then the
// transformation, which is taken back when it enlarges the diagrams.
ReorderMove* linearStep(BdxManager* dd, int x, int y, ReorderMove* moves, bool report, int* sizeOut) {
  int size = bdxZddSwapInPlace(dd, x, y);
  if (size == 0) return failMoves(dd, moves);
  int newsize = bdxZddLinearInPlace(dd, x, y);
  if (newsize == 0) return failMoves(dd, moves);
  ReorderMove* m = bdxNewMove(dd, x, y, 0, kSwapMove, moves);
  if (m == nullptr) return failMoves(dd, moves);
  if (newsize > size) {
    newsize = bdxZddLinearInPlace(dd, x, y);
    if (newsize == 0) return failMoves(dd, m);
    if (report && newsize != size) {
      std::fprintf(dd->err, "Change in size after identity transformation! From %d to %d\n", size, newsize);
    }
  } else {
    size = newsize;
    m->flags = kLinearMove;
  }
  m->size = size;
  *sizeOut = size;
  return m;
}

ReorderMove* bdxZddLinearDown(BdxManager* dd, int x, int xHigh, ReorderMove* moves) {
  int limit = static_cast<int>(dd->zddKeys);
  for (int y = x + 1; y <= xHigh; x = y, y = x + 1) {
    int size;
    moves = linearStep(dd, x, y, moves, true, &size);
    if (moves == BDX_MOVE_OOM) return moves;
    if (static_cast<double>(size) > static_cast<double>(limit) * dd->maxGrowth) break;
    limit = std::min(limit, size);
  }
  return moves;
}

ReorderMove* bdxZddLinearUp(BdxManager* dd, int y, int xLow, ReorderMove* moves) {
  int limit = static_cast<int>(dd->zddKeys);
  for (int x = y - 1; x >= xLow; y = x, x = y - 1) {
    int size;
    moves = linearStep(dd, x, y, moves, false, &size);
    if (moves == BDX_MOVE_OOM) return moves;
    if (static_cast<double>(size) > static_cast<double>(limit) * dd->maxGrowth) break;
    limit = std::min(limit, size);
  }
  return moves;
}

// Performs the inverse of every move, newest first; the inverse moves,
// newest first, or the failure marker.
ReorderMove* bdxZddUndoMoves(BdxManager* dd, ReorderMove* moves) {
  ReorderMove* inverse = nullptr;
  for (ReorderMove* m = moves; m != nullptr; m = m->next) {
    ReorderMove* inv = bdxNewMove(dd, m->x, m->y, 0, kSwapMove, inverse);
    if (inv == nullptr) return failMoves(dd, inverse);
    inverse = inv;
    int size;
    if (m->flags == kSwapMove) {
      size = bdxZddSwapInPlace(dd, m->x, m->y);
    } else if (m->flags == kLinearMove) {
      inv->flags = kInverseMove;
      size = bdxZddLinearInPlace(dd, m->x, m->y);
      if (size != 0) size = bdxZddSwapInPlace(dd, m->x, m->y);
    } else {
      inv->flags = kLinearMove;
      size = bdxZddSwapInPlace(dd, m->x, m->y);
      if (size != 0) size = bdxZddLinearInPlace(dd, m->x, m->y);
    }
    if (size == 0) return failMoves(dd, inverse);
    inv->size = size;
  }
  return inverse;
}

int bdxZddLinearBackward(BdxManager* dd, int size, ReorderMove* moves) {
  for (ReorderMove* m = moves; m != nullptr; m = m->next) size = std::min(size, m->size);
  for (ReorderMove* m = moves; m != nullptr; m = m->next) {
    if (m->size == size) return 1;
    if (m->flags == kLinearMove && bdxZddLinearInPlace(dd, m->x, m->y) == 0) return 0;
    if (bdxZddSwapInPlace(dd, m->x, m->y) == 0) return 0;
    if (m->flags == kInverseMove && bdxZddLinearInPlace(dd, m->x, m->y) == 0) return 0;
  }
  return 1;
}

int zddLinearAux(BdxManager* dd, int x, int xLow, int xHigh) {
  int initial = static_cast<int>(dd->zddKeys);
  ReorderMove* first = nullptr;   // the moves of the first pass
  ReorderMove* second = nullptr;  // the list the backward step runs over
  if (x == xLow) {
    second = bdxZddLinearDown(dd, x, xHigh, nullptr);
  } else if (x == xHigh) {
    second = bdxZddLinearUp(dd, x, xLow, nullptr);
  } else {
    bool downFirst = x - xLow > xHigh - x;
    first = downFirst ? bdxZddLinearDown(dd, x, xHigh, nullptr) : bdxZddLinearUp(dd, x, xLow, nullptr);
    if (first == BDX_MOVE_OOM) return 0;
    second = bdxZddUndoMoves(dd, first);
    if (second != BDX_MOVE_OOM) {
      second = downFirst ? bdxZddLinearUp(dd, x, xLow, second) : bdxZddLinearDown(dd, x, xHigh, second);
    }
  }
  int result = 0;
  if (second != BDX_MOVE_OOM) result = bdxZddLinearBackward(dd, initial, second);
  bdxFreeMoves(dd, first);
  bdxFreeMoves(dd, second);
  return result;
}

}  // namespace

int bdxZddLinearInPlace(BdxManager* dd, int x, int y) {
  DiagramNode* empty = dd->falseLeaf;
  int xindex = dd->zddInvPerm[x];
  int yindex = dd->zddInvPerm[y];
  UniqueSubtable* stx = &dd->zddSubtables[x];
  UniqueSubtable* sty = &dd->zddSubtables[y];
  unsigned int oldxkeys = stx->keys;
  unsigned int oldykeys = sty->keys;
  // Every record the transformation may need is taken first, so that
  // running out of memory leaves both levels as they were.
  if (!bdxReserveRecords(dd, 2ul * oldxkeys + oldykeys)) {
    std::fprintf(dd->err, "Error: bdxZddSwapInPlace out of memory\n");
    return 0;
  }
  zddTotalNumberLinearTr++;
  DiagramNode** xlist = stx->nodeList;
  DiagramNode** ylist = sty->nodeList;
  int xshift = stx->shift;
  int yshift = sty->shift;
  unsigned int newxkeys = 0;
  unsigned int newykeys = oldykeys;

  DiagramNode* special = nullptr;
  DiagramNode* normal = nullptr;
  for (unsigned int i = 0; i < stx->slots; i++) {
    DiagramNode* f = xlist[i];
    xlist[i] = nullptr;
    while (f != nullptr) {
      DiagramNode* next = f->next;
      DiagramNode* f1 = f->T;
      DiagramNode* f0 = f->E;
      f1->ref--;
      f0->ref--;
      if (static_cast<int>(f1->index) == yindex && f1->E == empty && static_cast<int>(f0->index) != yindex) {
        f->next = special;
        special = f;
      } else {
        f->next = normal;
        normal = f;
      }
      f = next;
    }
  }
  // Level y nodes reached from above x are marked with xindex.
  for (unsigned int i = 0; i < sty->slots; i++) {
    for (DiagramNode* f = ylist[i]; f != nullptr; f = f->next) {
      if (f->ref != 0) f->index = static_cast<std::uint32_t>(xindex);
    }
  }
  while (special != nullptr) {
    DiagramNode* f = special;
    special = f->next;
    DiagramNode* f11 = f->T->T;
    f->T = f11;
    f11->ref++;
    f->E->ref++;
    f->index = static_cast<std::uint32_t>(yindex);
    pushHead(ylist, yshift, f);
    newykeys++;
  }
  while (normal != nullptr) {
    DiagramNode* f = normal;
    normal = f->next;
    DiagramNode* f1 = f->T;
    DiagramNode* f0 = f->E;
    DiagramNode *f11, *f10, *f01, *f00;
    if (static_cast<int>(f1->index) == yindex || static_cast<int>(f1->index) == xindex) {
      f11 = f1->T;
      f10 = f1->E;
    } else {
      f11 = empty;
      f10 = f1;
    }
    if (static_cast<int>(f0->index) == yindex || static_cast<int>(f0->index) == xindex) {
      f01 = f0->T;
      f00 = f0->E;
    } else {
      f01 = empty;
      f00 = f0;
    }
    DiagramNode* newf1;
    if (f01 == empty) {
      newf1 = f10;
      newf1->ref++;
    } else {
      newf1 = findOrCreateY(dd, ylist, yshift, yindex, f01, f10, &newykeys);
    }
    DiagramNode* newf0;
    if (f11 == empty) {
      newf0 = f00;
      newf0->ref++;
    } else {
      newf0 = findOrCreateY(dd, ylist, yshift, yindex, f11, f00, &newykeys);
    }
    f->T = newf1;
    f->E = newf0;
    pushHead(xlist, xshift, f);
    newxkeys++;
  }
  // Collect level y and take the marked nodes out of it.
  DiagramNode* marked = nullptr;
  for (unsigned int i = 0; i < sty->slots; i++) {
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
      } else if (static_cast<int>(f->index) == xindex) {
        f->next = marked;
        marked = f;
      } else {
        *previousP = f;
        previousP = &f->next;
      }
      f = next;
    }
    *previousP = nullptr;
  }
  while (marked != nullptr) {
    DiagramNode* f = marked;
    marked = f->next;
    DiagramNode* t = f->T;
    t->ref--;
    f->T = findOrCreateY(dd, ylist, yshift, yindex, t, empty, &newykeys);
    pushHead(xlist, xshift, f);
    newxkeys++;
    newykeys--;
  }
  stx->keys = newxkeys;
  sty->keys = newykeys;
  dd->zddKeys += newxkeys + newykeys - oldxkeys - oldykeys;
  if (dd->zddUniverse != nullptr) dd->zddUniverse[y] = dd->zddUniverse[x]->T;
  return static_cast<int>(dd->zddKeys);
}

int bdxZddLinearSifting(BdxManager* dd, int lower, int upper) {
  int size = dd->zddSize;
  int* var = bdxZddSiftOrder(dd);
  if (var == nullptr) return 0;
  int result = 1;
  for (int i = 0; i < std::min(dd->siftMaxVar, size); i++) {
    if (zddTotalNumberSwapping >= dd->siftMaxSwap) break;
    int x = dd->zddPerm[var[i]];
    if (x < lower || x > upper) continue;
    if (!zddLinearAux(dd, x, lower, upper)) {
      result = 0;
      break;
    }
  }
  bdxZddSiftOrderFree(var);
  return result;
}
