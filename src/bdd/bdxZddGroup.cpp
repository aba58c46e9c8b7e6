// ZDD group sifting: groups of adjacent ZDD levels, linked into rings
// through the next fields of their subtables, are sifted as blocks.
#include <algorithm>

#include "bdd/bdxInt.h"

namespace {

// Node count of each variable's level at the start of a group sifting.
int* entry = nullptr;

bool zddUniqueCompareGroup(int a, int b) { return entry[b] < entry[a]; }

inline unsigned int& ring(BdxManager* dd, int level) { return dd->zddSubtables[level].next; }

inline bool single(BdxManager* dd, int level) { return ring(dd, level) == static_cast<unsigned int>(level); }

int groupBottom(BdxManager* dd, int top) { return bdxZddGroupBottom(dd, top); }

}  // namespace

// Exchanges the group ending at x with the group starting at y = x + 1 and
// records one move; the new size, or 0 after freeing the moves.
int bdxZddGroupMove(BdxManager* dd, int x, int y, ReorderMove** moves) {
  int swapx = x, swapy = y;
  ReorderMove* m = nullptr;
  if (bdxZddMoveGroupUp(dd, x, y, &swapx, &swapy)) {
    m = bdxNewMove(dd, swapx, swapy, static_cast<int>(dd->zddKeys), 0, *moves);
  }
  if (m == nullptr) {
    bdxFreeMoves(dd, *moves);
    *moves = nullptr;
    return 0;
  }
  *moves = m;
  return static_cast<int>(dd->zddKeys);
}

// One step of a pass: a swap of two single levels or a group exchange.
int bdxZddGroupStep(BdxManager* dd, int x, int y, ReorderMove** moves) {
  if (!single(dd, x) || !single(dd, y)) return bdxZddGroupMove(dd, x, y, moves);
  int size = bdxZddSwapInPlace(dd, x, y);
  ReorderMove* m = size != 0 ? bdxNewMove(dd, x, y, size, 0, *moves) : nullptr;
  if (m == nullptr) {
    bdxFreeMoves(dd, *moves);
    *moves = nullptr;
    return 0;
  }
  *moves = m;
  return size;
}

int bdxZddGroupBottom(BdxManager* dd, int level) {
  while (static_cast<unsigned int>(level) < ring(dd, level)) level = static_cast<int>(ring(dd, level));
  return level;
}

bool bdxZddMoveGroupUp(BdxManager* dd, int x, int y, int* swapx, int* swapy) {
  int xtop = static_cast<int>(ring(dd, x));
  int xsize = x - xtop + 1;
  int ytop = y;
  int ysize = groupBottom(dd, y) - ytop + 1;
  // Swap k (from 0) carries the lower group's variable k / xsize + 1 past
  // level x + k / xsize - k % xsize. When a swap fails the swaps made so
  // far are taken back, so that no group is left split.
  int xbot = x;
  auto levelOf = [&](int k) { return xbot + k / xsize - k % xsize; };
  for (int k = 0; k < xsize * ysize; k++) {
    if (bdxZddSwapInPlace(dd, levelOf(k), levelOf(k) + 1) == 0) {
      for (k--; k >= 0; k--) (void)bdxZddUndoSwap(dd, levelOf(k), levelOf(k) + 1);
      return false;
    }
    *swapx = levelOf(k);
    *swapy = levelOf(k) + 1;
  }
  int level = xtop;
  for (int i = 0; i < ysize - 1; i++, level++) ring(dd, level) = static_cast<unsigned int>(level + 1);
  ring(dd, level) = static_cast<unsigned int>(xtop);
  int newxtop = level + 1;
  level = newxtop;
  for (int i = 0; i < xsize - 1; i++, level++) ring(dd, level) = static_cast<unsigned int>(level + 1);
  ring(dd, level) = static_cast<unsigned int>(newxtop);
  return true;
}

namespace {

int zddGroupSiftingUp(BdxManager* dd, int y, int xLow, ReorderMove** moves) {
  int limit = static_cast<int>(dd->zddKeys);
  for (int x = y - 1; x >= xLow; x = y - 1) {
    int gxtop = static_cast<int>(ring(dd, x));
    int size = bdxZddGroupStep(dd, x, y, moves);
    if (size == 0) return 0;
    if (static_cast<double>(size) > static_cast<double>(limit) * dd->maxGrowth) return 1;
    limit = std::min(limit, size);
    y = gxtop;
  }
  return 1;
}

int zddGroupSiftingDown(BdxManager* dd, int x, int xHigh, ReorderMove** moves) {
  int limit = static_cast<int>(dd->zddKeys);
  for (int y = x + 1; y <= xHigh; y = x + 1) {
    int gybot = groupBottom(dd, y);
    int size = bdxZddGroupStep(dd, x, y, moves);
    if (size == 0) return 0;
    if (static_cast<double>(size) > static_cast<double>(limit) * dd->maxGrowth) return 1;
    limit = std::min(limit, size);
    x = gybot;
  }
  return 1;
}

int zddGroupSiftingBackward(BdxManager* dd, ReorderMove* moves, int size) {
  for (ReorderMove* m = moves; m != nullptr; m = m->next) size = std::min(size, m->size);
  for (ReorderMove* m = moves; m != nullptr; m = m->next) {
    if (m->size == size) return 1;
    if (single(dd, m->x) && single(dd, m->y)) {
      if (bdxZddSwapInPlace(dd, m->x, m->y) == 0) return 0;
    } else {
      int sx, sy;
      if (!bdxZddMoveGroupUp(dd, m->x, m->y, &sx, &sy)) return 0;
    }
  }
  return 1;
}

// Sifts the group whose bottom level is x within xLow..xHigh.
int zddGroupSiftingAux(BdxManager* dd, int x, int xLow, int xHigh) {
  ReorderMove* moves = nullptr;
  int original = static_cast<int>(dd->zddKeys);
  int result = 1;
  if (x == xLow) {
    if (x == xHigh) return 1;
    result = zddGroupSiftingDown(dd, x, xHigh, &moves);
  } else if (x + 1 > xHigh) {
    result = zddGroupSiftingUp(dd, static_cast<int>(ring(dd, x)), xLow, &moves);
  } else if (x - xLow > xHigh - x) {
    result = zddGroupSiftingDown(dd, x, xHigh, &moves);
    if (result) {
      if (moves != nullptr) x = moves->y;
      x = static_cast<int>(ring(dd, groupBottom(dd, x)));
      result = zddGroupSiftingUp(dd, x, xLow, &moves);
    }
  } else {
    x = static_cast<int>(ring(dd, x));
    result = zddGroupSiftingUp(dd, x, xLow, &moves);
    if (result) {
      if (moves != nullptr) x = moves->x;
      x = groupBottom(dd, x);
      result = zddGroupSiftingDown(dd, x, xHigh, &moves);
    }
  }
  if (result) result = zddGroupSiftingBackward(dd, moves, original);
  bdxFreeMoves(dd, moves);
  return result;
}

}  // namespace

int zddGroupSifting(BdxManager* dd, int lower, int upper) {
  int nvars = dd->zddSize;
  std::size_t n = static_cast<std::size_t>(nvars > 0 ? nvars : 1);
  int* var = static_cast<int*>(MMalloc(sizeof(int) * n));
  entry = static_cast<int*>(MMalloc(sizeof(int) * n));
  char* sifted = static_cast<char*>(MMalloc(n));
  auto release = [&]() {
    MMfree(var);
    MMfree(entry);
    MMfree(sifted);
    entry = nullptr;
  };
  if (var == nullptr || entry == nullptr || sifted == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    release();
    return 0;
  }
  int classes = 0;
  for (int i = 0; i < nvars; i++) {
    sifted[i] = 0;
    int x = dd->zddPerm[i];
    if (static_cast<unsigned int>(x) >= ring(dd, x)) {
      entry[i] = static_cast<int>(dd->zddSubtables[x].keys);
      var[classes++] = i;
    }
  }
  std::sort(var, var + classes, zddUniqueCompareGroup);
  for (int i = 0; i < std::min(dd->siftMaxVar, classes); i++) {
    if (zddTotalNumberSwapping >= dd->siftMaxSwap) break;
    if (sifted[var[i]]) continue;
    int x = dd->zddPerm[var[i]];
    if (x < lower || x > upper) continue;
    if (!zddGroupSiftingAux(dd, x, lower, upper)) {
      release();
      return 0;
    }
    int start = dd->zddPerm[var[i]];
    int level = start;
    do {
      sifted[dd->zddInvPerm[level]] = 1;
      level = static_cast<int>(ring(dd, level));
    } while (level != start);
  }
  release();
  return 1;
}
