// ZDD symmetric sifting: while ZDD variables are sifted, symmetric
// neighbours are detected and joined into groups (rings through the next
// fields of the subtables), which move as blocks from then on.
#include <algorithm>

#include "bdd/bdxInt.h"

namespace {

// Within a group, next names the level below, and at the bottom it names the top: levels 3..5 hold
// 4, 5, 3. An ungrouped level names itself.
inline unsigned int& ring(BdxManager* dd, int level) { return dd->zddSubtables[level].next; }
inline bool single(BdxManager* dd, int level) { return ring(dd, level) == static_cast<unsigned int>(level); }
inline int bottomOf(BdxManager* dd, int level) { return bdxZddGroupBottom(dd, level); }
inline int topOf(BdxManager* dd, int level) { return static_cast<int>(ring(dd, bottomOf(dd, level))); }

// Pass down of the group whose bottom is x.
ReorderMove* symmSiftingDown(BdxManager* dd, int x, int xHigh, int limit) {
  ReorderMove* moves = nullptr;
  for (int y = x + 1; y <= xHigh; y = x + 1) {
    // x's group is either joined with y's group or moved past it; both ways its bottom ends at
    // gybot. Group 2..3 passing 4..6 lies at 5..6 afterwards, and joined with it covers 2..6.
    int gybot = bottomOf(dd, y);
    if (bdxZddSymmCheck(dd, x, y)) {
      // Joining only splices the two rings, so no move is recorded and backtracking does not undo
      // it. gxtop has to be read before the ring entry of x is overwritten.
      unsigned int gxtop = ring(dd, x);
      ring(dd, x) = static_cast<unsigned int>(y);
      ring(dd, gybot) = gxtop;
    } else {
      int size = bdxZddGroupStep(dd, x, y, &moves);
      if (size == 0) return BDX_MOVE_OOM;
      if (static_cast<double>(size) > dd->maxGrowth * static_cast<double>(limit)) return moves;
      limit = std::min(limit, size);
    }
    x = gybot;
  }
  return moves;
}

// Pass up of the group whose top is x.
ReorderMove* symmSiftingUp(BdxManager* dd, int x, int xLow, int limit) {
  ReorderMove* moves = nullptr;
  for (int y = x - 1; y >= xLow; y = x - 1) {
    // y is the bottom of the group above x, so its ring entry is that group's top, where x's group
    // starts after a join or a move.
    int gytop = static_cast<int>(ring(dd, y));
    if (bdxZddSymmCheck(dd, y, x)) {
      int xbot = bottomOf(dd, x);
      ring(dd, y) = static_cast<unsigned int>(x);
      ring(dd, xbot) = static_cast<unsigned int>(gytop);
    } else {
      int size = bdxZddGroupStep(dd, y, x, &moves);
      if (size == 0) return BDX_MOVE_OOM;
      if (static_cast<double>(size) > dd->maxGrowth * static_cast<double>(limit)) return moves;
      limit = std::min(limit, size);
    }
    x = gytop;
  }
  return moves;
}

// Returns to the smallest recorded size, as zddSiftingBackward does, but moves whole blocks.
// bestSize is separate so that size still holds the start value for the last test in the loop.
int symmSiftingBackward(BdxManager* dd, ReorderMove* moves, int size) {
  int best = -1;
  int i = 0;
  int bestSize = size;
  for (ReorderMove* m = moves; m != nullptr; m = m->next, i++) {
    if (m->size < bestSize) {
      best = i;
      bestSize = m->size;
    }
  }
  i = 0;
  for (ReorderMove* m = moves; m != nullptr; m = m->next, i++) {
    if (i == best) break;
    int res;
    // Joins made after a record can have put its levels into groups, so the rings are looked at
    // now, not when the move was made.
    if (single(dd, m->x) && single(dd, m->y)) {
      res = bdxZddSwapInPlace(dd, m->x, m->y);
    } else {
      int sx, sy;
      res = bdxZddMoveGroupUp(dd, m->x, m->y, &sx, &sy) ? static_cast<int>(dd->zddKeys) : 0;
    }
    if (res == 0) return 0;
    if (best == -1 && res == size) break;
  }
  return 1;
}

// A pass found new symmetry when it made no move or when the level named
// by its newest move (y going down, x going up) lies in a larger group.
inline bool foundDown(BdxManager* dd, ReorderMove* moves) { return moves == nullptr || !single(dd, moves->y); }
inline bool foundUp(BdxManager* dd, ReorderMove* moves) { return moves == nullptr || !single(dd, moves->x); }

// Levels from z down to the bottom of z's group, and from the top of z's
// group down to z.
inline int partBelow(BdxManager* dd, int z) { return bottomOf(dd, z) - z + 1; }
inline int partAbove(BdxManager* dd, int z) { return z - topOf(dd, z) + 1; }

// Sifts the group that contains level x within xLow..xHigh.
int siftGroup(BdxManager* dd, int x, int xLow, int xHigh) {
  // At an end of the range one pass is made, from an inner level two, nearer end first. If the
  // last of them joined new members, one more pass runs the other way with the grown group,
  // starting from size s1, and backtracking uses that pass's list.
  int s0 = static_cast<int>(dd->zddKeys);
  ReorderMove* down = nullptr;
  ReorderMove* up = nullptr;
  int result;
  auto done = [&](int r) {
    if (down != BDX_MOVE_OOM) bdxFreeMoves(dd, down);
    if (up != BDX_MOVE_OOM) bdxFreeMoves(dd, up);
    return r;
  };
  if (x == xLow) {
    int b = bottomOf(dd, x);
    int g0 = partAbove(dd, b);
    down = symmSiftingDown(dd, b, xHigh, s0);
    if (down == BDX_MOVE_OOM) return done(0);
    if (foundDown(dd, down)) {
      // The top of the group after the pass. If the group still has g0 levels, no member was added
      // and the pass can be undone by its own list.
      int z = down != nullptr ? down->y : topOf(dd, b);
      if (partBelow(dd, z) == g0) {
        result = symmSiftingBackward(dd, down, s0);
      } else {
        int s1 = static_cast<int>(dd->zddKeys);
        up = symmSiftingUp(dd, z, xLow, s1);
        if (up == BDX_MOVE_OOM) return done(0);
        result = symmSiftingBackward(dd, up, s1);
      }
    } else {
      result = symmSiftingBackward(dd, down, s0);
    }
  } else if (x == xHigh) {
    int t = topOf(dd, x);
    int g0 = partBelow(dd, t);
    up = symmSiftingUp(dd, t, xLow, s0);
    if (up == BDX_MOVE_OOM) return done(0);
    if (foundUp(dd, up)) {
      int z = up != nullptr ? up->x : bottomOf(dd, t);
      if (partAbove(dd, z) == g0) {
        result = symmSiftingBackward(dd, up, s0);
      } else {
        int s1 = static_cast<int>(dd->zddKeys);
        down = symmSiftingDown(dd, z, xHigh, s1);
        if (down == BDX_MOVE_OOM) return done(0);
        result = symmSiftingBackward(dd, down, s1);
      }
    } else {
      result = symmSiftingBackward(dd, up, s0);
    }
  } else if (x - xLow > xHigh - x) {
    int b = bottomOf(dd, x);
    down = symmSiftingDown(dd, b, xHigh, s0);
    if (down == BDX_MOVE_OOM) return done(0);
    int z = down != nullptr ? down->y : topOf(dd, b);
    // Measured after the first pass, so members joined there are not new; it takes a join in the
    // up pass to cause a third pass.
    int g0 = partBelow(dd, z);
    up = symmSiftingUp(dd, z, xLow, s0);
    if (up == BDX_MOVE_OOM) return done(0);
    if (foundUp(dd, up)) {
      int z2 = up != nullptr ? up->x : bottomOf(dd, z);
      if (partAbove(dd, z2) == g0) {
        result = symmSiftingBackward(dd, up, s0);
      } else {
        bdxFreeMoves(dd, down);
        int s1 = static_cast<int>(dd->zddKeys);
        down = symmSiftingDown(dd, z2, xHigh, s1);
        if (down == BDX_MOVE_OOM) return done(0);
        result = symmSiftingBackward(dd, down, s1);
      }
    } else {
      result = symmSiftingBackward(dd, up, s0);
    }
  } else {
    int t = topOf(dd, x);
    up = symmSiftingUp(dd, t, xLow, s0);
    if (up == BDX_MOVE_OOM) return done(0);
    int z = up != nullptr ? up->x : bottomOf(dd, t);
    int g0 = partAbove(dd, z);
    down = symmSiftingDown(dd, z, xHigh, s0);
    if (down == BDX_MOVE_OOM) return done(0);
    if (foundDown(dd, down)) {
      int z2 = down != nullptr ? down->y : topOf(dd, z);
      if (partBelow(dd, z2) == g0) {
        result = symmSiftingBackward(dd, down, s0);
      } else {
        bdxFreeMoves(dd, up);
        int s1 = static_cast<int>(dd->zddKeys);
        up = symmSiftingUp(dd, z2, xLow, s1);
        if (up == BDX_MOVE_OOM) return done(0);
        result = symmSiftingBackward(dd, up, s1);
      }
    } else {
      result = symmSiftingBackward(dd, down, s0);
    }
  }
  return done(result);
}

// Joins the symmetric neighbours of x into its group, then sifts the group.
int symmSiftingAux(BdxManager* dd, int x, int xLow, int xHigh) {
  // x must be the bottom of its group, which symmSiftingPass ensures by passing single levels.
  // With x = 5 below group 3..4, t is 3, ring(4) becomes 5, ring(5) becomes 3, and the search goes
  // on above level 3.
  for (int i = x; i > xLow && bdxZddSymmCheck(dd, i - 1, i);) {
    int t = static_cast<int>(ring(dd, i - 1));
    ring(dd, i - 1) = static_cast<unsigned int>(i);
    ring(dd, x) = static_cast<unsigned int>(t);
    i = t;
  }
  // Here i is the bottom of the group, so its ring entry is the top. Continuing the example with
  // group 6..7 below, ring(7) becomes 3 and ring(5) becomes 6.
  for (int i = x; i < xHigh && bdxZddSymmCheck(dd, i, i + 1);) {
    int b = bottomOf(dd, i + 1);
    ring(dd, b) = ring(dd, i);
    ring(dd, i) = static_cast<unsigned int>(i + 1);
    i = b;
  }
  return siftGroup(dd, x, xLow, xHigh);
}

// Number of variables of lower..upper in groups of two or more levels.
int symmetricVariables(BdxManager* dd, int lower, int upper) {
  int count = 0;
  for (int i = lower; i <= upper; i++) count += !single(dd, i);
  return count;
}

// Steps 1 to 3 of a symmetric sifting; 0 on failure.
int symmSiftingPass(BdxManager* dd, int lower, int upper) {
  int nvars = dd->zddSize;
  int* var = bdxZddSiftOrder(dd);
  if (var == nullptr) return 0;
  // Earlier groups in the range are dissolved, so symmetry is detected afresh.
  for (int i = lower; i <= upper; i++) ring(dd, i) = static_cast<unsigned int>(i);
  int result = 1;
  for (int i = 0; i < std::min(dd->siftMaxVar, nvars); i++) {
    if (zddTotalNumberSwapping >= dd->siftMaxSwap) break;
    int x = dd->zddPerm[var[i]];
    // A level that is in a group by now was joined during this pass and has been sifted with that
    // group.
    if (x < lower || x > upper || !single(dd, x)) continue;
    if (!symmSiftingAux(dd, x, lower, upper)) {
      result = 0;
      break;
    }
  }
  bdxZddSiftOrderFree(var);
  return result;
}

}  // namespace

// Tests adjacent levels, x above y. Either f01 == f10 or f11 == f00 must hold at each node of
// level x; one flag has to survive the entire level, so a mix of both kinds gives 0.
int bdxZddSymmCheck(BdxManager* dd, int x, int y) {
  DiagramNode* empty = dd->falseLeaf;
  int yindex = dd->zddInvPerm[y];
  bool xsymmy = true, xsymmyp = true;
  long arccount = 0;
  UniqueSubtable* stx = &dd->zddSubtables[x];
  for (int i = static_cast<int>(stx->slots) - 1; i >= 0; i--) {
    for (DiagramNode* f = stx->nodeList[i]; f != nullptr; f = f->next) {
      DiagramNode* f1 = f->T;
      DiagramNode* f0 = f->E;
      DiagramNode *f11, *f10, *f01, *f00;
      if (static_cast<int>(f1->index) == yindex) {
        f11 = f1->T;
        f10 = f1->E;
        if (f10 != empty) arccount++;
      } else {
        if (static_cast<int>(f0->index) != yindex) return 0;  // f bypasses level y
        f11 = empty;
        f10 = f1;
      }
      if (static_cast<int>(f0->index) == yindex) {
        f01 = f0->T;
        f00 = f0->E;
        if (f00 != empty) arccount++;
      } else {
        f01 = empty;
        f00 = f0;
      }
      if (f01 != f10) xsymmy = false;
      if (f11 != f00) xsymmyp = false;
      if (!xsymmy && !xsymmyp) return 0;
    }
  }
  // The y nodes with a nonempty E child may be referenced from level x alone. If their counts add
  // up to 3 but level x supplied 2 arcs, something else points at one of them and the result is 0.
  // Nodes with an empty E child are left out on both sides.
  long total = 0;
  UniqueSubtable* sty = &dd->zddSubtables[y];
  for (int i = static_cast<int>(sty->slots) - 1; i >= 0; i--) {
    for (DiagramNode* f = sty->nodeList[i]; f != nullptr; f = f->next) {
      if (f->E != empty) total += f->ref;
    }
  }
  return arccount == total;
}

int bdxZddSymmSifting(BdxManager* dd, int lower, int upper) {
  if (!symmSiftingPass(dd, lower, upper)) return 0;
  // The added 1 keeps success apart from 0: no symmetric variables gives 1, one group of four
  // gives 5.
  return 1 + symmetricVariables(dd, lower, upper);
}

int bdxZddSymmSiftingConv(BdxManager* dd, int lower, int upper) {
  unsigned int s = dd->zddKeys;
  if (!symmSiftingPass(dd, lower, upper)) return 0;
  int nvars = dd->zddSize;
  std::size_t n = static_cast<std::size_t>(nvars > 0 ? nvars : 1);
  // Further rounds go on while the table shrinks. The rings of the first pass are kept, so these
  // rounds sift whole groups.
  while (dd->zddKeys < s) {
    s = dd->zddKeys;
    zdd_entry = static_cast<int*>(MMalloc(sizeof(int) * n));
    int* var = zdd_entry != nullptr ? static_cast<int*>(MMalloc(sizeof(int) * n)) : nullptr;
    if (var == nullptr) {
      dd->errorCode = BDX_MEMORY_OUT;
      MMfree(zdd_entry);
      zdd_entry = nullptr;
      return 0;
    }
    int classes = 0;
    // Takes one variable per group, the one at its bottom. The other entries of zdd_entry stay
    // unset, which does no harm as the sort compares just the variables in var.
    for (int x = lower; x <= upper; x = bottomOf(dd, x) + 1) {
      int bottom = bottomOf(dd, x);
      int index = dd->zddInvPerm[bottom];
      zdd_entry[index] = static_cast<int>(dd->zddSubtables[bottom].keys);
      var[classes++] = index;
    }
    std::sort(var, var + classes, bdxZddUniqueLess);
    int result = 1;
    for (int i = 0; i < std::min(dd->siftMaxVar, classes); i++) {
      if (zddTotalNumberSwapping >= dd->siftMaxSwap) break;
      int x = dd->zddPerm[var[i]];
      if (ring(dd, x) > static_cast<unsigned int>(x)) continue;  // no longer the bottom of its group
      if (!siftGroup(dd, x, lower, upper)) {
        result = 0;
        break;
      }
    }
    MMfree(var);
    MMfree(zdd_entry);
    zdd_entry = nullptr;
    if (result == 0) return 0;
  }
  return 1 + symmetricVariables(dd, lower, upper);
}

void Bdx_zddSymmProfile(BdxManager* dd, int lower, int upper) {
  int totalSymm = 0;
  int totalGroups = 0;
  // A group is printed when its top is met, and i then jumps to its bottom so that it is not
  // counted again: after group 1..3 the loop goes on at level 4. Stopping before upper loses
  // nothing, since a group has at least two levels.
  for (int i = lower; i < upper; i++) {
    if (single(dd, i)) continue;
    std::fprintf(dd->out, "Group:");
    int x = i;
    int last = i;
    do {
      std::fprintf(dd->out, "  %d", dd->zddInvPerm[x]);
      totalSymm++;
      last = x;
      x = static_cast<int>(ring(dd, x));
    } while (x != i);
    std::fprintf(dd->out, "\n");
    totalGroups++;
    i = last;
  }
  std::fprintf(dd->out, "Total Symmetric = %d\n", totalSymm);
  std::fprintf(dd->out, "Total Groups = %d\n", totalGroups);
}
