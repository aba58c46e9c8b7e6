// Sifting: every variable in turn travels through the levels of a range and
// stays where the diagrams were smallest.
#include <algorithm>

#include "bdd/bdxInt.h"

namespace {

// Yields 1 when the reference count of the level's variable function is exactly one. Callers
// subtract it from the level's key count, so a level with 30 keys and such a function counts as 29
// nodes.
inline int isolatedAt(BdxManager* dd, int level) { return Bdx_Regular(dd->vars[dd->invPerm[level]])->ref == 1; }

// Records a step in front of moves; null when no record is available.
ReorderMove* pushMove(BdxManager* dd, ReorderMove* moves, int x, int y, int size) {
  // The record lives in memory taken from the manager's node allocator and comes back
  // uninitialised as a move, so all of its fields have to be set below. Lists built here are
  // released with bdxFreeMoves.
  auto* move = reinterpret_cast<ReorderMove*>(bdxDynamicAllocNode(dd));
  if (move == nullptr) return nullptr;
  move->x = x;
  move->y = y;
  move->flags = 0;
  move->size = size;
  move->next = moves;
  return move;
}

// Moves the variable at level y towards xLow by adjacent swaps and returns the swaps made, newest
// first. A null result means that no swap was made, while failure is the separate marker
// BDX_MOVE_OOM, so callers must test for the marker before using the list.
ReorderMove* ddSiftingUp(BdxManager* dd, int y, int xLow) {
  ReorderMove* moves = nullptr;
  int yindex = dd->invPerm[y];
  int limitSize = bdxReorderSize(dd);
  // L estimates from below the size still reachable: the current size minus the nodes of y and of
  // the interacting levels it may cross. With size 100, crossed levels counting 10 and 20 and y
  // counting 29, L is 41. Once L exceeds the best size seen, going on cannot pay off.
  int L = limitSize;
  for (int x = xLow + 1; x < y; x++) {
    if (bdxTestInteract(dd, dd->invPerm[x], yindex)) L -= static_cast<int>(dd->subtables[x].keys) - isolatedAt(dd, x);
  }
  L -= static_cast<int>(dd->subtables[y].keys) - isolatedAt(dd, y);
  int x = y - 1;
  while (x >= xLow && L <= limitSize) {
    int size = bdxSwapInPlace(dd, x, y);
    if (size == 0) {
      bdxFreeMoves(dd, moves);
      return BDX_MOVE_OOM;
    }
    // After the swap, level y holds the variable just crossed. Its nodes are settled for the rest
    // of this pass, so they go back into the bound.
    if (bdxTestInteract(dd, dd->invPerm[y], yindex)) {
      L += static_cast<int>(dd->subtables[y].keys) - isolatedAt(dd, y);
    }
    ReorderMove* move = pushMove(dd, moves, x, y, size);
    if (move == nullptr) {
      bdxFreeMoves(dd, moves);
      return BDX_MOVE_OOM;
    }
    moves = move;
    // The move is already in the list here, so the caller can undo even the swap that grew too
    // much. With maxGrowth 1.2 and a best size of 100, a size of 125 ends the pass.
    if (static_cast<double>(size) > static_cast<double>(limitSize) * dd->maxGrowth) return moves;
    limitSize = std::min(limitSize, size);
    y = x;
    x = y - 1;
  }
  return moves;
}

// Mirror of ddSiftingUp for the way down to xHigh, with the same results for no move and for
// failure.
ReorderMove* ddSiftingDown(BdxManager* dd, int x, int xHigh) {
  ReorderMove* moves = nullptr;
  int xindex = dd->invPerm[x];
  int size = bdxReorderSize(dd);
  int limitSize = size;
  // R bounds the nodes that could still disappear from the interacting levels below. If size is
  // 100 and R is 30, 70 is still below the limit and the pass goes on; with R at 0 at the start,
  // no swap is made.
  int R = 0;
  for (int y = x + 1; y <= xHigh; y++) {
    if (bdxTestInteract(dd, xindex, dd->invPerm[y])) R += static_cast<int>(dd->subtables[y].keys) - isolatedAt(dd, y);
  }
  int y = x + 1;
  while (y <= xHigh && size - R < limitSize) {
    // This has to come before the swap, because afterwards level y holds the moving variable and
    // its key count no longer matches what was added to R.
    if (bdxTestInteract(dd, xindex, dd->invPerm[y])) R -= static_cast<int>(dd->subtables[y].keys) - isolatedAt(dd, y);
    size = bdxSwapInPlace(dd, x, y);
    if (size == 0) {
      bdxFreeMoves(dd, moves);
      return BDX_MOVE_OOM;
    }
    ReorderMove* move = pushMove(dd, moves, x, y, size);
    if (move == nullptr) {
      bdxFreeMoves(dd, moves);
      return BDX_MOVE_OOM;
    }
    moves = move;
    if (static_cast<double>(size) > static_cast<double>(limitSize) * dd->maxGrowth) return moves;
    limitSize = std::min(limitSize, size);
    x = y;
    y = x + 1;
  }
  return moves;
}

// Undoes the most recent moves until the size is the best of the pass.
int ddSiftingBackward(BdxManager* dd, int size, ReorderMove* moves) {
  // The size passed in takes part in the minimum, so the position before the pass can win as well.
  for (ReorderMove* move = moves; move != nullptr; move = move->next) size = std::min(size, move->size);
  // Swapping the same two levels again reverses a swap, so walking from the newest move retraces
  // the path. Starting from 100 with sizes 105, 95, 110 in time order, the 110 swap is undone and
  // the walk stops at 95. Had the sizes been 105 and 110, both would be undone.
  for (ReorderMove* move = moves; move != nullptr; move = move->next) {
    if (move->size == size) return 1;
    if (bdxSwapInPlace(dd, move->x, move->y) == 0) return 0;
  }
  return 1;
}

// Sifts one variable both ways, or one way if it starts at an end of the range, then settles it
// with ddSiftingBackward. Returns 0 on failure, with both move lists released.
int ddSiftingAux(BdxManager* dd, int x, int xLow, int xHigh) {
  int initialSize = bdxReorderSize(dd);
  ReorderMove* first = nullptr;
  ReorderMove* second = nullptr;
  auto fail = [&]() {
    bdxFreeMoves(dd, first);
    bdxFreeMoves(dd, second);
    return 0;
  };
  if (x == xLow) {
    first = ddSiftingDown(dd, x, xHigh);
    if (first == BDX_MOVE_OOM) return 0;
    if (!ddSiftingBackward(dd, initialSize, first)) return fail();
  } else if (x == xHigh) {
    first = ddSiftingUp(dd, x, xLow);
    if (first == BDX_MOVE_OOM) return 0;
    if (!ddSiftingBackward(dd, initialSize, first)) return fail();
  } else if (x - xLow > xHigh - x) {
    first = ddSiftingDown(dd, x, xHigh);
    if (first == BDX_MOVE_OOM) return 0;
    // The newest move is at the head, and its lower level y is where the variable now stands. The
    // second pass must start there; the first list is not undone, just released.
    if (first != nullptr) x = first->y;
    second = ddSiftingUp(dd, x, xLow);
    if (second == BDX_MOVE_OOM) {
      // The marker is not a list, so it must be cleared before fail hands second to bdxFreeMoves.
      second = nullptr;
      return fail();
    }
    if (!ddSiftingBackward(dd, initialSize, second)) return fail();
  } else {
    first = ddSiftingUp(dd, x, xLow);
    if (first == BDX_MOVE_OOM) return 0;
    if (first != nullptr) x = first->x;
    second = ddSiftingDown(dd, x, xHigh);
    if (second == BDX_MOVE_OOM) {
      second = nullptr;
      return fail();
    }
    if (!ddSiftingBackward(dd, initialSize, second)) return fail();
  }
  bdxFreeMoves(dd, first);
  bdxFreeMoves(dd, second);
  return 1;
}

}  // namespace

// Returns the variable indices in sifting order, in an array the caller must release with MMfree,
// or null with errorCode set. Key counts 5, 9, 9 for indices 0 to 2 give the order 1, 2, 0.
int* bdxSiftOrder(BdxManager* dd) {
  int size = dd->size;
  // At least one element is requested, so an empty manager still gets a non-null array and is not
  // mistaken for an allocation failure.
  std::size_t n = static_cast<std::size_t>(size > 0 ? size : 1);
  int* keysOf = static_cast<int*>(MMalloc(sizeof(int) * n));
  int* order = keysOf != nullptr ? static_cast<int*>(MMalloc(sizeof(int) * n)) : nullptr;
  if (order == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    MMfree(keysOf);
    return nullptr;
  }
  for (int i = 0; i < size; i++) {
    keysOf[i] = static_cast<int>(dd->subtables[dd->perm[i]].keys);
    order[i] = i;
  }
  // Decreasing level size; equal sizes keep increasing index order.
  std::stable_sort(order, order + size, [keysOf](int a, int b) { return keysOf[b] < keysOf[a]; });
  MMfree(keysOf);
  return order;
}

int bdxSifting(BdxManager* dd, int lower, int upper) {
  int* order = bdxSiftOrder(dd);
  if (order == nullptr) return 0;
  int result = 1;
  // Variables skipped below also use up a turn of siftMaxVar.
  for (int i = 0; i < std::min(dd->siftMaxVar, dd->size); i++) {
    // Reaching the swap limit or an interruption ends the loop with result still 1; the variables
    // sifted so far keep their new places.
    if (ddTotalNumberSwapping >= dd->siftMaxSwap || bdxReorderInterrupted(dd)) break;
    // The level is looked up at each turn, since sifting earlier variables may have shifted this
    // one.
    int x = dd->perm[order[i]];
    if (x < lower || x > upper || dd->subtables[x].bindVar == 1) continue;
    if (!ddSiftingAux(dd, x, lower, upper)) {
      result = 0;
      break;
    }
  }
  MMfree(order);
  return result;
}

namespace {

// Exchanges the variables of levels a < b by adjacent swaps: the one at a
// travels down and the one at b up; the moves are returned, or the
// out-of-memory marker.
ReorderMove* ddSwapAny(BdxManager* dd, int a, int b) {
  int xRef = a;
  int yRef = b;
  int x = a;
  int y = b;
  int nextDown = x + 1;
  int nextUp = y - 1;
  int limitSize = bdxReorderSize(dd);
  ReorderMove* moves = nullptr;
  auto step = [&](int p, int q) {
    int size = bdxSwapInPlace(dd, p, q);
    if (size == 0) return 0;
    ReorderMove* move = bdxPushMove(dd, moves, p, q, 0, size);
    if (move == nullptr) return 0;
    moves = move;
    return size;
  };
  auto outOfMemory = [&]() {
    bdxFreeMoves(dd, moves);
    return BDX_MOVE_OOM;
  };
  for (;;) {
    int size;
    if (nextDown == nextUp) {
      // One level lies between the two, so three swaps are needed: A B C becomes B A C, then B C
      // A, then C B A. Their order matters, and the last size is the one checked for growth.
      if (step(x, nextDown) == 0 || step(nextUp, y) == 0) return outOfMemory();
      size = step(x, nextDown);
      if (size == 0) return outOfMemory();
      // The two variables have now passed each other, so x and y trade levels to keep following
      // the same variables.
      std::swap(x, y);
    } else if (x == nextUp) {
      size = step(x, x + 1);
      if (size == 0) return outOfMemory();
      std::swap(x, y);
    } else {
      if (step(x, nextDown) == 0) return outOfMemory();
      size = step(nextUp, y);
      if (size == 0) return outOfMemory();
      x = nextDown;
      y = nextUp;
    }
    nextDown = x + 1;
    nextUp = y - 1;
    if (nextDown > yRef) break;
    if (static_cast<double>(size) > dd->maxGrowth * static_cast<double>(limitSize)) break;
    limitSize = std::min(limitSize, size);
  }
  // True just after a stop on growth, as otherwise y has already reached level a. The exchange is
  // then partial, and this last swap is recorded like the rest so that it can be undone.
  if (nextUp >= xRef) {
    if (step(nextUp, y) == 0) return outOfMemory();
  }
  return moves;
}

}  // namespace

int bdxSwapping(BdxManager* dd, int lower, int upper, int method) {
  int nvars = upper - lower + 1;
  // Besides having nothing to exchange, a single level would keep the redraw loop below from
  // ending.
  if (nvars < 2) return 1;
  for (int iterate = 0; iterate < nvars; iterate++) {
    if (ddTotalNumberSwapping >= dd->siftMaxSwap || bdxReorderInterrupted(dd)) break;
    int x, y;
    if (method == BDX_REORDER_RANDOM_PIVOT) {
      int pivot = lower;
      for (int i = lower + 1; i <= upper; i++) {
        if (dd->subtables[i].keys > dd->subtables[pivot].keys) pivot = i;
      }
      // The pair is drawn from either side of the fullest level. With range 0 to 9 and pivot 4, y
      // falls in 5 to 9 and x in 0 to 2; a pivot at an end of the range serves as one of the pair
      // itself.
      long modulo = upper - pivot;
      y = modulo == 0 ? pivot : pivot + 1 + static_cast<int>(Bdx_Random() % modulo);
      modulo = pivot - lower - 1;
      x = modulo < 1 ? lower : lower + static_cast<int>(Bdx_Random() % modulo);
    } else {
      x = lower + static_cast<int>(Bdx_Random() % nvars);
      do {
        y = lower + static_cast<int>(Bdx_Random() % nvars);
      } while (x == y);
    }
    int previousSize = bdxReorderSize(dd);
    ReorderMove* moves = ddSwapAny(dd, std::min(x, y), std::max(x, y));
    if (moves == BDX_MOVE_OOM) return 0;
    // An exchange that brought no gain is rolled back completely, and a useful one is kept up to
    // its smallest point.
    int ok = ddSiftingBackward(dd, previousSize, moves);
    bdxFreeMoves(dd, moves);
    if (!ok) return 0;
  }
  return 1;
}
