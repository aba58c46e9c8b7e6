// Group sifting and symmetric sifting: sifting in which whole groups of
// adjacent levels move as blocks, with a check that may merge two adjacent
// groups on the way (symmetric sifting merges symmetric variables).
// The groups are rings through the level subtables' `next` fields: a group
// t..b has next[t] = t + 1, ..., next[b] = t; a single level points to itself.
#include <algorithm>
#include <cstdlib>

#include "bdd/bdxInt.h"

namespace {

// Node count of each representative's level when the call started; read
// by the sort comparator.
int* entry = nullptr;
// Size when the current group's sifting started; read by the lazy check.
unsigned int originalSize = 0;

// Larger counts sort first. Equal counts compare false both ways, so the stable sorts keep such
// variables in the order they were listed. The caller must point entry at its counts before
// sorting.
bool ddUniqueCompareGroup(int a, int b) { return entry[b] < entry[a]; }

inline unsigned int& ring(BdxManager* dd, int level) { return dd->subtables[level].next; }
inline bool single(BdxManager* dd, int level) { return ring(dd, level) == static_cast<unsigned int>(level); }

// Bottom level of the group that holds level x.
int bottomOf(BdxManager* dd, int x) {
  while (static_cast<unsigned int>(x) < ring(dd, x)) x = static_cast<int>(ring(dd, x));
  // The walk ends where the link stops increasing. That level links back to the top of its group,
  // so ring(dd, bottomOf(dd, x)) yields the top from any member.
  return x;
}

inline int levelWeight(const BdxManager* dd, int level) {
  return static_cast<int>(dd->subtables[level].keys) - bdxIsolatedAt(dd, level);
}

// The moving variable v counts as related to itself, so the bounds built from this test include
// its own level as well as those it interacts with.
inline bool related(BdxManager* dd, int v, int level) {
  int w = dd->invPerm[level];
  return w == v || bdxTestInteract(dd, v, w);
}

// Exchanges the group ending at level x with the group starting at level
// y = x + 1 and rebuilds both rings; the size after the last swap, or 0.
// The exchange is whole or not at all: when a swap fails, the swaps made
// so far are taken back, so that no group is left split.
int exchangeGroups(BdxManager* dd, int x, int y, int* newBottom, int* newTop) {
  // x has to be the bottom of its group, because its link is read as the top. Likewise y has to be
  // a top, or the sizes come out wrong.
  int xbot = x;
  int xtop = static_cast<int>(ring(dd, x));
  int xsize = xbot - xtop + 1;
  int ybot = bottomOf(dd, y);
  int ytop = y;
  int ysize = ybot - ytop + 1;
  int size = 0;
  // Swap k (from 0) carries the variable i = k / xsize + 1 of the lower
  // group past the level xbot + i - 1 - k % xsize.
  auto levelOf = [&](int k) { return xbot + k / xsize - k % xsize; };
  // With the upper group at 3..4 and the lower at 5..6, the swaps start at levels 4, 3, 5, 4:
  // level 5 climbs to 3, then level 6 climbs to 4. The links are not rewritten here, so a failure
  // returns with both rings as they were.
  for (int k = 0; k < xsize * ysize; k++) {
    size = bdxSwapInPlace(dd, levelOf(k), levelOf(k) + 1);
    if (size == 0) {
      // Swap k is the one that failed, so undoing starts at k - 1 and runs backwards. Each undo
      // then meets the layout its swap left behind.
      for (k--; k >= 0; k--) (void)bdxUndoSwap(dd, levelOf(k), levelOf(k) + 1);
      return 0;
    }
  }
  // The former lower group now starts at xtop and takes ysize levels; the former upper group
  // follows directly. Both keep their inner order, so consecutive links and one link back to the
  // top describe each.
  int level = xtop;
  for (int i = 0; i < ysize - 1; i++, level++) ring(dd, level) = static_cast<unsigned int>(level + 1);
  ring(dd, level) = static_cast<unsigned int>(xtop);
  *newBottom = level;
  int top = level + 1;
  level = top;
  for (int i = 0; i < xsize - 1; i++, level++) ring(dd, level) = static_cast<unsigned int>(level + 1);
  ring(dd, level) = static_cast<unsigned int>(top);
  *newTop = top;
  return size;
}

// ddGroupMove: the exchange, recorded. A failure releases every move.
int ddGroupMove(BdxManager* dd, int x, int y, ReorderMove** moves) {
  // The move stores the new boundary, the bottom of the upper group and the top of the lower one.
  // Calling exchangeGroups on that same pair therefore reverses it.
  int bottom, top;
  int size = exchangeGroups(dd, x, y, &bottom, &top);
  ReorderMove* move = size == 0 ? nullptr : bdxPushMove(dd, *moves, bottom, top, 0, size);
  if (move == nullptr) {
    bdxFreeMoves(dd, *moves);
    *moves = nullptr;
    return 0;
  }
  *moves = move;
  return size;
}

int failPass(BdxManager* dd, ReorderMove** moves) {
  bdxFreeMoves(dd, *moves);
  *moves = nullptr;
  return 0;
}

// Symmetric sifting uses the same passes with the symmetry check; its merges
// are final and not recorded as moves.
int ddGroupSiftingUp(BdxManager* dd, int y, int xLow, BdxGroupCheck check, ReorderMove** moves, bool symm = false) {
  // L estimates the smallest size the climb could still reach: the current size less the weight of
  // the related levels from xLow + 1 down to the group's bottom. The climb ends once L exceeds the
  // smallest size seen.
  int yindex = dd->invPerm[y];
  int limitSize = bdxReorderSize(dd);
  int L = limitSize;
  int gybot = bottomOf(dd, y);
  for (int z = xLow + 1; z <= gybot; z++) {
    if (related(dd, yindex, z)) L -= levelWeight(dd, z);
  }
  int x = y - 1;
  while (x >= xLow && L <= limitSize) {
    // Saved before anything changes, since a merge or an exchange rewrites the links. In all three
    // branches the moving group's top ends up at this level, which is why y takes it at the end of
    // the loop.
    int gxtop = static_cast<int>(ring(dd, x));
    if (check(dd, x, y)) {
      ring(dd, bottomOf(dd, y)) = static_cast<unsigned int>(gxtop);
      ring(dd, x) = static_cast<unsigned int>(y);
      if (!symm) {
        // A merge swaps nothing, so it is recorded with the unchanged size. The flag 8 tells the
        // backward pass to split the ring at x and y instead of exchanging levels.
        ReorderMove* move = bdxPushMove(dd, *moves, x, y, 8, bdxReorderSize(dd));
        if (move == nullptr) return failPass(dd, moves);
        *moves = move;
      }
    } else if (single(dd, x) && single(dd, y)) {
      int xindex = dd->invPerm[x];
      int size = bdxSwapInPlace(dd, x, y);
      if (size == 0) return failPass(dd, moves);
      // The swap has put the passed variable at level y, below the moving one, so its weight can
      // no longer be saved and goes back into the bound. Read before the swap, level y would still
      // hold the moving variable.
      if (bdxTestInteract(dd, xindex, yindex)) L += levelWeight(dd, y);
      ReorderMove* move = bdxPushMove(dd, *moves, x, y, 0, size);
      if (move == nullptr) return failPass(dd, moves);
      *moves = move;
      // Excessive growth ends the pass but is no failure. The recorded moves stay in the list, and
      // the backward pass takes the order back to a better position.
      if (static_cast<double>(size) > static_cast<double>(limitSize) * dd->maxGrowth) return 1;
      limitSize = std::min(limitSize, size);
    } else {
      int size = ddGroupMove(dd, x, y, moves);
      if (size == 0) return 0;
      // After the exchange the newest move's y is the top of the group just passed. Going once
      // round its ring returns the weight of each interacting member to L.
      int z = (*moves)->y;
      do {
        if (bdxTestInteract(dd, dd->invPerm[z], yindex)) L += levelWeight(dd, z);
        z = static_cast<int>(ring(dd, z));
      } while (z != (*moves)->y);
      if (static_cast<double>(size) > static_cast<double>(limitSize) * dd->maxGrowth) return 1;
      limitSize = std::min(limitSize, size);
    }
    y = gxtop;
    x = y - 1;
  }
  return 1;
}

int ddGroupSiftingDown(BdxManager* dd, int x, int xHigh, BdxGroupCheck check, ReorderMove** moves, bool symm = false) {
  int xindex = dd->invPerm[x];
  int gxtop = static_cast<int>(ring(dd, x));
  // Outside symmetric sifting, a group whose levels all hold exactly one node is not moved down at
  // all. With symm set the flag starts false, so the pass runs and can still find merges.
  bool allSingleNode = !symm;
  for (int z = gxtop; z <= x && allSingleNode; z++) allSingleNode = dd->subtables[z].keys == 1;
  if (allSingleNode) return 1;
  int size = bdxReorderSize(dd);
  int limitSize = size;
  // R estimates how much the related levels below the group's top could still save. The loop runs
  // while size - R is under the smallest size seen: with size 120, R 20 and a limit of 100 it
  // stops, as 100 is no improvement.
  int R = 0;
  for (int z = gxtop + 1; z <= xHigh; z++) {
    if (related(dd, xindex, z)) R += levelWeight(dd, z);
  }
  int y = x + 1;
  while (y <= xHigh && size - R < limitSize) {
    int gybot = bottomOf(dd, y);
    if (check(dd, x, y)) {
      ring(dd, x) = static_cast<unsigned int>(y);
      ring(dd, gybot) = static_cast<unsigned int>(gxtop);
      if (!symm) {
        ReorderMove* move = bdxPushMove(dd, *moves, x, y, 8, bdxReorderSize(dd));
        if (move == nullptr) return failPass(dd, moves);
        *moves = move;
      }
    } else if (single(dd, x) && single(dd, y)) {
      // Here the weight is taken before the swap, while level y still holds the variable about to
      // be passed. Afterwards that level belongs to the moving variable.
      if (bdxTestInteract(dd, xindex, dd->invPerm[y])) R -= levelWeight(dd, y);
      size = bdxSwapInPlace(dd, x, y);
      if (size == 0) return failPass(dd, moves);
      ReorderMove* move = bdxPushMove(dd, *moves, x, y, 0, size);
      if (move == nullptr) return failPass(dd, moves);
      *moves = move;
      if (static_cast<double>(size) > static_cast<double>(limitSize) * dd->maxGrowth) return 1;
      limitSize = std::min(limitSize, size);
    } else {
      // The levels of both groups leave R before the exchange, and those of the moving group
      // return after it, since their counts may have changed. With groups 3..4 and 5..6, levels
      // 4..6 are subtracted and level 6 alone is added back.
      for (int z = gxtop + 1; z <= gybot; z++) {
        if (related(dd, xindex, z)) R -= levelWeight(dd, z);
      }
      size = ddGroupMove(dd, x, y, moves);
      if (size == 0) return 0;
      if (static_cast<double>(size) > static_cast<double>(limitSize) * dd->maxGrowth) return 1;
      limitSize = std::min(limitSize, size);
      // The moving group now ends at gybot, so the link there gives its new top. The old gxtop
      // belongs to the group that was passed.
      gxtop = static_cast<int>(ring(dd, gybot));
      for (int z = gxtop + 1; z <= gybot; z++) {
        if (related(dd, xindex, z)) R += levelWeight(dd, z);
      }
    }
    x = gybot;
    y = x + 1;
  }
  return 1;
}

// The list runs from the newest move to the oldest, and each move holds the size reached after it.
// Moves are undone from the front until the chosen one is reached, which itself stays in effect.
int ddGroupSiftingBackward(BdxManager* dd, ReorderMove* moves, int size, bool upward, bool lazy) {
  int best = size;
  for (ReorderMove* move = moves; move != nullptr; move = move->next) best = std::min(best, move->size);
  // A null stop means that no move reached the best size, so all of them are undone and the
  // starting order returns. If a move ties with the starting size, its position is kept instead.
  ReorderMove* stop = nullptr;
  if (!lazy) {
    for (ReorderMove* move = moves; move != nullptr && stop == nullptr; move = move->next) {
      if (move->size == best) stop = move;
    }
  } else if (moves != nullptr) {
    // In lazy mode, ties for the best size go to the position closest to the paired variable's
    // level. When the pair index is out of range, the distance is measured from the latest
    // position. The strict comparison below keeps the newer move when distances are equal.
    int pair = Bdx_bddReadPairIndex(dd, dd->invPerm[upward ? moves->x : moves->y]);
    int pairLevel = pair >= 0 && pair < dd->size ? dd->perm[pair] : (upward ? moves->x : moves->y);
    int distance = 0;
    for (ReorderMove* move = moves; move != nullptr; move = move->next) {
      if (move->size != best) continue;
      int d = std::abs((upward ? move->x : move->y) - pairLevel);
      if (stop == nullptr || d < distance) {
        stop = move;
        distance = d;
      }
    }
  }
  for (ReorderMove* move = moves; move != stop; move = move->next) {
    // This test can come before the flag: the levels of a merge move share one ring, so neither is
    // single.
    if (single(dd, move->x) && single(dd, move->y)) {
      if (bdxSwapInPlace(dd, move->x, move->y) == 0) return 0;
    } else if (move->flags == 8) {
      // Splits the merged ring: the bottom link holds the common top, which goes to x, while the
      // lower part closes on its own top y. With 2..5 merged at 3 and 4, this gives back 2..3 and
      // 4..5.
      int boty = bottomOf(dd, move->y);
      unsigned int topx = ring(dd, boty);
      ring(dd, boty) = static_cast<unsigned int>(move->y);
      ring(dd, move->x) = topx;
    } else {
      int bottom, top;
      if (exchangeGroups(dd, move->x, move->y, &bottom, &top) == 0) return 0;
    }
  }
  return 1;
}

// Sifts the group that holds level x within xLow..xHigh.
int ddGroupSiftingAux(BdxManager* dd, int x, int xLow, int xHigh, BdxGroupCheck check, bool lazy) {
  int initialSize = bdxReorderSize(dd);
  // ddVarGroupCheck compares against this value, so it has to be set before the first check call
  // below.
  originalSize = static_cast<unsigned int>(initialSize);
  ReorderMove* moves = nullptr;
  // A lone level first joins neighbours that pass the check, upwards and then downwards. These
  // joins are not recorded as moves, so the backward pass leaves them in place. In the upward loop
  // y is the top of the growing group while x stays its bottom.
  if (single(dd, x)) {
    int y = x;
    while (y > xLow && check(dd, y - 1, y)) {
      unsigned int top = ring(dd, y - 1);
      ring(dd, y - 1) = static_cast<unsigned int>(y);
      ring(dd, x) = top;
      y = static_cast<int>(top);
    }
    y = x;
    while (y < xHigh && check(dd, y, y + 1)) {
      int bottom = bottomOf(dd, y + 1);
      // The new bottom takes over the link to the top before level y is redirected downwards; the
      // other order would lose the top.
      ring(dd, bottom) = ring(dd, y);
      ring(dd, y) = static_cast<unsigned int>(y + 1);
      y = bottom;
    }
  }
  x = bottomOf(dd, x);
  int result = 1;
  if (x == xLow) {
    if (x != xHigh) {
      result = ddGroupSiftingDown(dd, x, xHigh, check, &moves);
      if (result) result = ddGroupSiftingBackward(dd, moves, initialSize, false, lazy);
    }
  } else if (x + 1 > xHigh) {
    result = ddGroupSiftingUp(dd, static_cast<int>(ring(dd, x)), xLow, check, &moves);
    if (result) result = ddGroupSiftingBackward(dd, moves, initialSize, true, lazy);
  } else if (x - xLow > xHigh - x) {
    result = ddGroupSiftingDown(dd, x, xHigh, check, &moves);
    if (result) {
      // After a downward pass the newest move's y lies in the moving group, whether that move was
      // a merge or an exchange. From there the bottom's link gives the top, which the upward pass
      // needs. Both passes add to one list, so the backward pass can pick the best position of
      // either.
      if (moves != nullptr) x = moves->y;
      x = static_cast<int>(ring(dd, bottomOf(dd, x)));
      result = ddGroupSiftingUp(dd, x, xLow, check, &moves);
    }
    if (result) result = ddGroupSiftingBackward(dd, moves, initialSize, true, lazy);
  } else {
    x = static_cast<int>(ring(dd, x));
    result = ddGroupSiftingUp(dd, x, xLow, check, &moves);
    if (result) {
      // After an upward pass it is the newest move's x that lies in the moving group; the downward
      // pass has to start from the bottom.
      if (moves != nullptr) x = moves->x;
      x = bottomOf(dd, x);
      result = ddGroupSiftingDown(dd, x, xHigh, check, &moves);
    }
    if (result) result = ddGroupSiftingBackward(dd, moves, initialSize, false, lazy);
  }
  // A pass that failed has already released its moves and cleared the pointer. When the backward
  // pass fails, the list is still whole and is released here.
  bdxFreeMoves(dd, moves);
  return result;
}

// Joins the group ending at level xbot with the group starting at xbot + 1.
void joinGroups(BdxManager* dd, int xbot) {
  // The top has to be read first, as the link at xbot is then redirected to the level below.
  unsigned int xtop = ring(dd, xbot);
  int ybot = bottomOf(dd, xbot + 1);
  ring(dd, xbot) = static_cast<unsigned int>(xbot + 1);
  ring(dd, ybot) = xtop;
}

}  // namespace

// Lets existing groups move as blocks without ever growing, as no pair passes.
int ddNoCheck(BdxManager*, int, int) { return 0; }

// Compares the growth from x to y with the growth from x - 1 to x. Counts of 10, 20, 10 give 0.5 -
// 2 = -1.5, which is under a threshold of 0, so the levels merge if their variables interact; 10,
// 20, 60 give 3 - 2 = 1 and do not. Level 0 has no level above it to compare with and is refused.
int ddSecDiffCheck(BdxManager* dd, int x, int y) {
  if (x == 0) return 0;
  double Nx = dd->subtables[x].keys;
  double Nx_1 = dd->subtables[x - 1].keys;
  double Ny = dd->subtables[y].keys;
  double Sx = Ny / Nx - Nx / Nx_1;
  double threshold = dd->recomb / 100.0;
  if (threshold > Sx) return bdxTestInteract(dd, dd->invPerm[x], dd->invPerm[y]);
  return 0;
}

// Two adjacent single levels are merged when their variables are symmetric
// in every diagram: the merge then costs nothing and symmetric variables
// belong next to each other. Larger groups are never merged.
int ddExtSymmCheck(BdxManager* dd, int x, int y) {
  if (!single(dd, x) || !single(dd, y)) return 0;
  return bdxSymmCheck(dd, x, y);
}

// Merges x with y when y is the pair of x, x is not marked for ungrouping and at least one of them
// is marked for grouping. One of the two must also have been sifted already, and the current size
// may not exceed the size at which the current group's sifting started.
int ddVarGroupCheck(BdxManager* dd, int x, int y) {
  int xindex = dd->invPerm[x];
  int yindex = dd->invPerm[y];
  if (Bdx_bddIsVarToBeUngrouped(dd, xindex)) return 0;
  if (Bdx_bddReadPairIndex(dd, xindex) != yindex) return 0;
  auto handled = [&](int index) { return index >= dd->size || dd->subtables[dd->perm[index]].varHandled != 0; };
  if (!handled(xindex) && !handled(yindex)) return 0;
  if (Bdx_bddIsVarToBeGrouped(dd, xindex) || Bdx_bddIsVarToBeGrouped(dd, yindex)) {
    return static_cast<unsigned int>(bdxReorderSize(dd)) <= originalSize;
  }
  return 0;
}

int ddGroupSifting(BdxManager* dd, int lower, int upper, BdxGroupCheck check, int lazy) {
  int size = dd->size;
  std::size_t n = static_cast<std::size_t>(size > 0 ? size : 1);
  int* var = static_cast<int*>(MMalloc(sizeof(int) * n));
  // Each allocation is tried only if the one before it succeeded, so testing the last pointer
  // covers all three.
  int* keysOf = var ? static_cast<int*>(MMalloc(sizeof(int) * n)) : nullptr;
  int* sifted = keysOf ? static_cast<int*>(MMalloc(sizeof(int) * n)) : nullptr;
  auto release = [&]() {
    MMfree(var);
    MMfree(keysOf);
    MMfree(sifted);
  };
  if (sifted == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    release();
    return 0;
  }
  int nvars = 0;
  for (int i = 0; i < size; i++) {
    sifted[i] = 0;
    int x = dd->perm[i];
    // A link that does not point further down marks a group's bottom or a single level, so each
    // group enters the list once, through its bottom variable.
    if (ring(dd, x) <= static_cast<unsigned int>(x)) {
      keysOf[i] = static_cast<int>(dd->subtables[x].keys);
      var[nvars++] = i;
    }
  }
  entry = keysOf;
  std::stable_sort(var, var + nvars, ddUniqueCompareGroup);
  entry = nullptr;
  if (lazy) {
    for (int i = 0; i < size; i++) dd->subtables[i].varHandled = 0;
  }
  for (int i = 0; i < std::min(dd->siftMaxVar, nvars); i++) {
    // Running out of the swap budget or being interrupted is not an error: the order reached so
    // far stands and the call returns 1.
    if (ddTotalNumberSwapping >= dd->siftMaxSwap || bdxReorderInterrupted(dd)) break;
    int xindex = var[i];
    // The variable was already moved as a member of a group formed around an earlier one.
    if (sifted[xindex] == 1) continue;
    int x = dd->perm[xindex];
    if (x < lower || x > upper || dd->subtables[x].bindVar == 1) continue;
    // Noted before sifting, which may merge the level with others. A group that already existed
    // moves without checks and is kept, while one formed around a single level is taken apart
    // again below unless lazy is set.
    bool dissolve = single(dd, x);
    if (!ddGroupSiftingAux(dd, x, lower, upper, dissolve ? check : ddNoCheck, lazy != 0)) {
      release();
      return 0;
    }
    if (!lazy && dd->groupcheck == 7) {
      // Sifting has moved the variable, so its level is looked up again. If it found no partner,
      // each neighbour that is single and not yet sifted gets a second chance through the size
      // comparison.
      x = dd->perm[xindex];
      bool merged = false;
      if (single(dd, x)) {
        if (x != upper && sifted[dd->invPerm[x + 1]] == 0 && single(dd, x + 1) && ddSecDiffCheck(dd, x, x + 1)) {
          joinGroups(dd, x);
          merged = true;
        }
        // This also works after the join below: with x = 4 already joined to 5, joining at 3 gives
        // the ring 3..5.
        if (x != lower && sifted[dd->invPerm[x - 1]] == 0 && single(dd, x - 1) && ddSecDiffCheck(dd, x - 1, x)) {
          joinGroups(dd, x - 1);
          merged = true;
        }
      }
      if (merged && !ddGroupSiftingAux(dd, bottomOf(dd, x), lower, upper, ddNoCheck, false)) {
        release();
        return 0;
      }
    }
    x = dd->perm[xindex];
    if (!single(dd, x)) {
      int y = x;
      // Marks the whole group as sifted, and leaves y at x again, where the dissolving loop
      // starts.
      do {
        sifted[dd->invPerm[y]] = 1;
        y = static_cast<int>(ring(dd, y));
      } while (y != x);
      if (!lazy && dissolve) {
        do {
          // The link is read before the level is made to point at itself, or the rest of the ring
          // would be lost.
          int next = static_cast<int>(ring(dd, y));
          ring(dd, y) = static_cast<unsigned int>(y);
          y = next;
        } while (y != x);
      }
    }
    // Set on the level where the variable came to rest. ddVarGroupCheck looks the mark up through
    // perm in the same way.
    if (lazy) dd->subtables[dd->perm[xindex]].varHandled = 1;
  }
  release();
  return 1;
}

// Symmetric sifting.

int bdxSymmCheck(BdxManager* dd, int x, int y) {
  // Level y must be directly below x. In f11, f10, f01 and f00 the first digit is the value of x
  // and the second that of y. Equal f01 and f10 mean that exchanging the two variables changes
  // nothing; equal f11 and f00 mean the same with one of them negated. One of the two relations
  // has to hold across all tested nodes.
  int yindex = dd->invPerm[y];
  if (dd->subtables[x].keys == 1) return 0;
  if (dd->subtables[y].keys == 1 && Bdx_Regular(dd->vars[yindex])->ref == 1) return 0;
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* sentinel = &dd->sentinel;
  bool positive = true;
  bool negative = true;
  int arcs = 0;
  UniqueSubtable* st = &dd->subtables[x];
  for (unsigned int j = 0; j < st->slots; j++) {
    for (DiagramNode* f = st->nodeList[j]; f != sentinel; f = f->next) {
      DiagramNode* f1 = f->T;
      DiagramNode* f0 = Bdx_Regular(f->E);
      bool complement = Bdx_IsComplement(f->E);
      // The bare function of x, with no other reference to it, says nothing about symmetry and is
      // left out of the tests. Its arcs could not match for any y.
      bool notProjection = f1 != one || f0 != one || f->ref != 1;
      DiagramNode *f11, *f10, *f01, *f00;
      if (static_cast<int>(f1->index) == yindex) {
        arcs++;
        f11 = f1->T;
        f10 = f1->E;
      } else {
        // Neither branch reaches y, so this function depends on x and not on y, which rules
        // symmetry out.
        if (static_cast<int>(f0->index) != yindex && notProjection) return 0;
        f11 = f10 = f1;
      }
      if (static_cast<int>(f0->index) == yindex) {
        arcs++;
        f01 = f0->T;
        f00 = f0->E;
      } else {
        f01 = f00 = f0;
      }
      // The else arc was complemented, so its cofactors are too. For x AND y, f01 becomes the
      // complement of one and equals f10, so the first relation holds.
      if (complement) {
        f01 = Bdx_Not(f01);
        f00 = Bdx_Not(f00);
      }
      if (notProjection) {
        positive = positive && f01 == f10;
        negative = negative && f11 == f00;
        if (!positive && !negative) return 0;
      }
    }
  }
  long references = -1;  // the projection function's own reference
  UniqueSubtable* sy = &dd->subtables[y];
  for (unsigned int j = 0; j < sy->slots; j++) {
    for (DiagramNode* f = sy->nodeList[j]; f != sentinel; f = f->next) references += f->ref;
  }
  // Each reference to a node of y must come from level x. If the y nodes have 5 references in all,
  // one is the projection's own and 4 arcs must have been counted; with fewer, some function
  // reaches y without passing x.
  return arcs == references;
}

namespace {

inline int topOf(BdxManager* dd, int x) { return static_cast<int>(ring(dd, bottomOf(dd, x))); }

// Passes of symmetric sifting: the moves made, or the out-of-memory marker.
ReorderMove* ddSymmSiftingUp(BdxManager* dd, int y, int xLow) {
  ReorderMove* moves = nullptr;
  // A null result means that nothing was exchanged, so failure needs a marker of its own. Each
  // symmetric pass also starts a fresh list, unlike the passes in ddGroupSiftingAux.
  if (!ddGroupSiftingUp(dd, y, xLow, bdxSymmCheck, &moves, true)) return BDX_MOVE_OOM;
  return moves;
}

ReorderMove* ddSymmSiftingDown(BdxManager* dd, int x, int xHigh) {
  ReorderMove* moves = nullptr;
  if (!ddGroupSiftingDown(dd, x, xHigh, bdxSymmCheck, &moves, true)) return BDX_MOVE_OOM;
  return moves;
}

int ddSymmSiftingBackward(BdxManager* dd, ReorderMove* moves, int size) {
  return ddGroupSiftingBackward(dd, moves, size, false, false);
}

// Sifts the group whose bottom is x (steps after the symmetry search).
int ddSymmSiftingGroup(BdxManager* dd, int x, int xLow, int xHigh, int initialSize) {
  ReorderMove* moveUp = nullptr;
  ReorderMove* moveDown = nullptr;
  int result = 1;
  // The marker is no real list, so it is turned into null before the lists are released.
  auto finish = [&](int r) {
    if (moveUp == BDX_MOVE_OOM) moveUp = nullptr;
    if (moveDown == BDX_MOVE_OOM) moveDown = nullptr;
    bdxFreeMoves(dd, moveUp);
    bdxFreeMoves(dd, moveDown);
    return r;
  };
  x = bottomOf(dd, x);
  // Comparing this size with the one after a pass shows whether symmetric variables joined on the
  // way. Moves recorded for a smaller group cannot be reversed once it has grown, because the
  // exchanges would involve different blocks.
  int initGroupSize = x - static_cast<int>(ring(dd, x)) + 1;
  if (x == xLow) {
    if (x == xHigh) return 1;
    moveDown = ddSymmSiftingDown(dd, x, xHigh);
    if (moveDown == BDX_MOVE_OOM) return finish(0);
    if (moveDown == nullptr) return 1;
    int top = moveDown->y;
    int bottom = bottomOf(dd, top);
    if (initGroupSize == bottom - top + 1) {
      result = ddSymmSiftingBackward(dd, moveDown, initialSize);
    } else {
      // The group grew, so its present position becomes the new starting point. It is sifted the
      // other way, and the backward pass works from the size measured here.
      int size = bdxReorderSize(dd);
      moveUp = ddSymmSiftingUp(dd, top, xLow);
      if (moveUp == BDX_MOVE_OOM) return finish(0);
      result = ddSymmSiftingBackward(dd, moveUp, size);
    }
  } else if (x + 1 > xHigh) {
    int top = static_cast<int>(ring(dd, x));
    if (top == xLow) return 1;
    moveUp = ddSymmSiftingUp(dd, top, xLow);
    if (moveUp == BDX_MOVE_OOM) return finish(0);
    if (moveUp == nullptr) return 1;
    int bottom = moveUp->x;
    top = static_cast<int>(ring(dd, bottom));
    if (initGroupSize == bottom - top + 1) {
      result = ddSymmSiftingBackward(dd, moveUp, initialSize);
    } else {
      int size = bdxReorderSize(dd);
      moveDown = ddSymmSiftingDown(dd, bottom, xHigh);
      if (moveDown == BDX_MOVE_OOM) return finish(0);
      result = ddSymmSiftingBackward(dd, moveDown, size);
    }
  } else if (x - xLow > xHigh - x) {
    moveDown = ddSymmSiftingDown(dd, x, xHigh);
    if (moveDown == BDX_MOVE_OOM) return finish(0);
    int top = moveDown != nullptr ? moveDown->y : topOf(dd, x);
    int bottom = bottomOf(dd, top);
    // Measured again, so joins made on the way down do not count. What matters for reversing the
    // upward list is whether the group grew during that pass.
    initGroupSize = bottom - top + 1;
    moveUp = ddSymmSiftingUp(dd, top, xLow);
    if (moveUp == BDX_MOVE_OOM) return finish(0);
    bottom = moveUp != nullptr ? moveUp->x : bottomOf(dd, top);
    top = static_cast<int>(ring(dd, bottom));
    if (initGroupSize == bottom - top + 1) {
      result = ddSymmSiftingBackward(dd, moveUp, initialSize);
    } else {
      // The group has grown, so the earlier downward moves no longer fit it. They are released
      // before the variable takes the list of a new pass.
      bdxFreeMoves(dd, moveDown);
      moveDown = nullptr;
      int size = bdxReorderSize(dd);
      moveDown = ddSymmSiftingDown(dd, bottom, xHigh);
      if (moveDown == BDX_MOVE_OOM) return finish(0);
      result = ddSymmSiftingBackward(dd, moveDown, size);
    }
  } else {
    moveUp = ddSymmSiftingUp(dd, static_cast<int>(ring(dd, x)), xLow);
    if (moveUp == BDX_MOVE_OOM) return finish(0);
    int bottom = moveUp != nullptr ? moveUp->x : x;
    int top = static_cast<int>(ring(dd, bottom));
    initGroupSize = bottom - top + 1;
    moveDown = ddSymmSiftingDown(dd, bottom, xHigh);
    if (moveDown == BDX_MOVE_OOM) return finish(0);
    top = moveDown != nullptr ? moveDown->y : top;
    bottom = bottomOf(dd, top);
    if (initGroupSize == bottom - top + 1) {
      result = ddSymmSiftingBackward(dd, moveDown, initialSize);
    } else {
      bdxFreeMoves(dd, moveUp);
      moveUp = nullptr;
      int size = bdxReorderSize(dd);
      moveUp = ddSymmSiftingUp(dd, top, xLow);
      if (moveUp == BDX_MOVE_OOM) return finish(0);
      result = ddSymmSiftingBackward(dd, moveUp, size);
    }
  }
  return finish(result);
}

// Sifts the variable at level x after joining it with the symmetric
// neighbours found on its nearer side.
int ddSymmSiftingAux(BdxManager* dd, int x, int xLow, int xHigh) {
  int initialSize = bdxReorderSize(dd);
  // For x = 7 in 0..9 the search climbs from 6 towards 0. x stays the bottom of the group, so
  // ddSymmSiftingGroup then goes down first, and that pass checks the levels below for symmetry
  // itself.
  if (x - xLow > xHigh - x) {
    int i = x;
    while (i > xLow && bdxSymmCheck(dd, i - 1, i)) {
      unsigned int top = ring(dd, i - 1);
      ring(dd, i - 1) = static_cast<unsigned int>(i);
      ring(dd, x) = top;
      i = static_cast<int>(top);
    }
  } else {
    int i = x;
    while (i < xHigh && bdxSymmCheck(dd, i, i + 1)) {
      int bottom = bottomOf(dd, i + 1);
      ring(dd, bottom) = ring(dd, i);
      ring(dd, i) = static_cast<unsigned int>(i + 1);
      i = bottom;
    }
  }
  return ddSymmSiftingGroup(dd, x, xLow, xHigh, initialSize);
}

int countSymmetric(BdxManager* dd, int lower, int upper) {
  int count = 0;
  for (int i = lower; i <= upper; i++) count += !single(dd, i);
  return count;
}

// Steps shared by both forms: sort the variables by level size, make every
// level single and sift each variable that is still a group of its own.
int symmPass(BdxManager* dd, int lower, int upper, int* keysOf, int* var) {
  int size = dd->size;
  for (int i = 0; i < size; i++) {
    keysOf[i] = static_cast<int>(dd->subtables[dd->perm[i]].keys);
    var[i] = i;
  }
  entry = keysOf;
  std::stable_sort(var, var + size, ddUniqueCompareGroup);
  entry = nullptr;
  // Groups left in this range by earlier calls are dropped, so the symmetric groups are found
  // afresh.
  for (int i = lower; i <= upper; i++) ring(dd, i) = static_cast<unsigned int>(i);
  for (int i = 0; i < std::min(dd->siftMaxVar, dd->size); i++) {
    if (ddTotalNumberSwapping >= dd->siftMaxSwap || bdxReorderInterrupted(dd)) break;
    int x = dd->perm[var[i]];
    // A level that is no longer single joined the group of a variable sifted earlier and has
    // already moved with it.
    if (x < lower || x > upper || !single(dd, x)) continue;
    if (!ddSymmSiftingAux(dd, x, lower, upper)) return 0;
  }
  return 1;
}

// Runs body only when both arrays exist and releases them whatever it returns, so its early
// returns need no cleanup.
template <typename Body>
int withArrays(BdxManager* dd, Body body) {
  std::size_t n = static_cast<std::size_t>(dd->size > 0 ? dd->size : 1);
  int* keysOf = static_cast<int*>(MMalloc(sizeof(int) * n));
  int* var = keysOf ? static_cast<int*>(MMalloc(sizeof(int) * n)) : nullptr;
  if (var == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    MMfree(keysOf);
    return 0;
  }
  int result = body(keysOf, var);
  MMfree(keysOf);
  MMfree(var);
  return result;
}

}  // namespace

int bdxSymmSifting(BdxManager* dd, int lower, int upper) {
  return withArrays(dd, [&](int* keysOf, int* var) {
    if (!symmPass(dd, lower, upper, keysOf, var)) return 0;
    // The added 1 keeps success apart from the failure value 0: groups of 2 and 3 levels give 6,
    // and no groups give 1.
    return 1 + countSymmetric(dd, lower, upper);
  });
}

int bdxSymmSiftingConv(BdxManager* dd, int lower, int upper) {
  return withArrays(dd, [&](int* keysOf, int* var) {
    unsigned int initialSize = static_cast<unsigned int>(bdxReorderSize(dd));
    if (!symmPass(dd, lower, upper, keysOf, var)) return 0;
    // Another round follows only while the last one made the diagrams strictly smaller, so the
    // loop cannot go on forever.
    while (static_cast<unsigned int>(bdxReorderSize(dd)) < initialSize) {
      initialSize = static_cast<unsigned int>(bdxReorderSize(dd));
      int classes = 0;
      for (int x = lower; x <= upper; x++, classes++) {
        // Jumps to the group's bottom, so each group is listed once. With groups 0..1, 2 and 3..4,
        // the variables at levels 1, 2 and 4 are listed and classes is 3.
        x = bottomOf(dd, x);
        int i = dd->invPerm[x];
        keysOf[i] = static_cast<int>(dd->subtables[x].keys);
        var[classes] = i;
      }
      entry = keysOf;
      std::stable_sort(var, var + classes, ddUniqueCompareGroup);
      entry = nullptr;
      for (int i = 0; i < std::min(dd->siftMaxVar, classes); i++) {
        if (ddTotalNumberSwapping >= dd->siftMaxSwap || bdxReorderInterrupted(dd)) break;
        int x = dd->perm[var[i]];
        // A variable listed as a bottom may since have been joined to a group below it. That group
        // is reached through its own bottom, so it is not sifted twice.
        if (ring(dd, x) > static_cast<unsigned int>(x)) continue;
        if (!ddSymmSiftingGroup(dd, x, lower, upper, bdxReorderSize(dd))) return 0;
      }
    }
    return 1 + countSymmetric(dd, lower, upper);
  });
}

void Bdx_SymmProfile(BdxManager* dd, int lower, int upper) {
  int symmetric = 0;
  int groups = 0;
  for (int i = lower; i <= upper; i++) {
    if (single(dd, i)) continue;
    int bottom = bottomOf(dd, i);
    std::fprintf(dd->out, "Group:");
    for (int level = i; level <= bottom; level++) {
      // Prints variable indices rather than levels, from the top of the group to its bottom.
      std::fprintf(dd->out, "  %d", dd->invPerm[level]);
      symmetric++;
    }
    std::fprintf(dd->out, "\n");
    groups++;
    // Continues below the group, so its levels are not reported again.
    i = bottom;
  }
  std::fprintf(dd->out, "Total Symmetric = %d\n", symmetric);
  std::fprintf(dd->out, "Total Groups = %d\n", groups);
}
