// Linear sifting: sifting in which, after each swap, the upper of the two
// variables may be replaced by its XNOR with the lower one when that makes
// the diagrams smaller. The linear-transform matrix records which original
// variables each level's variable combines.
#include <algorithm>

#include "bdd/bdxInt.h"

namespace {

// Moves one variable at a time through a range of levels, tries the linear transformation after
// each swap, and settles at the smallest size met. bdxLinearAndSifting prepares the matrix and
// picks the variables, while the upward and downward passes record their steps as ReorderMove
// lists, most recent first. The backward pass then undoes moves until the best size is reached.
// bdxLinearInPlace rewrites the nodes and keeps the key counts, the isolated count and the matrix
// in step. A size of 0 or the BDX_MOVE_OOM marker carries failure up the call chain.
constexpr int kWordBits = 64;

// Rounds up to whole words: 64 variables give 63 / 64 + 1 = 1 word, 65 give 2.
inline int rowWords(int n) { return (n - 1) / kWordBits + 1; }

inline int levelWeightLinear(const BdxManager* dd, int level) {
  return static_cast<int>(dd->subtables[level].keys) - bdxIsolatedAt(dd, level);
}

// Undoes the transformation of a move whose flags are 1 or 2 together with
// its swap; `transformFirst` tells the order of the two steps.
int undoStep(BdxManager* dd, int x, int y, bool transformFirst, bool transform) {
  int size;
  // A swap followed by a transformation must be undone in reverse, transformation first, because
  // the transformation is only meaningful in the variable order in which it was applied.
  if (transform && transformFirst) {
    if (bdxLinearInPlace(dd, x, y) == 0) return 0;
  }
  size = bdxSwapInPlace(dd, x, y);
  if (size == 0) return 0;
  if (transform && !transformFirst) {
    size = bdxLinearInPlace(dd, x, y);
  }
  return size;
}

// Takes over prevMoves: new moves are pushed in front of it, and on failure the whole list is
// freed, so the caller must not touch the old pointer again.
ReorderMove* ddLinearAndSiftingUp(BdxManager* dd, int y, int xLow, ReorderMove* prevMoves) {
  ReorderMove* moves = prevMoves;
  auto outOfMemory = [&]() {
    bdxFreeMoves(dd, moves);
    return BDX_MOVE_OOM;
  };
  int yindex = dd->invPerm[y];
  int limitSize = bdxReorderSize(dd);
  // L is a lower bound on the size reachable by moving up. With a size of 100, 20 nodes at level y
  // and 25 in interacting levels strictly between, L is 55, and the pass goes on only while that
  // does not exceed the best size so far.
  int L = limitSize;
  for (int x = xLow + 1; x < y; x++) {
    if (bdxTestInteract(dd, dd->invPerm[x], yindex)) L -= levelWeightLinear(dd, x);
  }
  L -= levelWeightLinear(dd, y);
  int x = y - 1;
  while (x >= xLow && L <= limitSize) {
    // Read before the swap, since afterwards invPerm[x] names the moving variable and this one
    // sits at level y.
    int xindex = dd->invPerm[x];
    int size = bdxSwapInPlace(dd, x, y);
    if (size == 0) return outOfMemory();
    int newsize = bdxLinearInPlace(dd, x, y);
    if (newsize == 0) return outOfMemory();
    ReorderMove* move = bdxPushMove(dd, moves, x, y, 0, 0);
    if (move == nullptr) return outOfMemory();
    moves = move;
    // The transformation is its own inverse, because (x XNOR y) XNOR y is x, so applying it again
    // restores the diagrams and the matrix row. Equal sizes count as no gain.
    if (newsize >= size) {
      if (bdxLinearInPlace(dd, x, y) == 0) return outOfMemory();
    } else if (bdxTestInteract(dd, xindex, yindex)) {
      move->flags = 1;
      bdxUpdateInteractionMatrix(dd, xindex, yindex);
      size = newsize;
    }
    move->size = size;
    // Level y is now settled below the moving variable, so its nodes go back into the bound.
    if (bdxTestInteract(dd, xindex, yindex)) L += levelWeightLinear(dd, y);
    // With a best size of 100 and a maxGrowth of 1.2, a size of 121 ends the pass. The move is
    // already recorded, so the backward pass can still undo it.
    if (static_cast<double>(size) > static_cast<double>(limitSize) * dd->maxGrowth) return moves;
    limitSize = std::min(limitSize, size);
    y = x;
    x = y - 1;
  }
  return moves;
}

ReorderMove* ddLinearAndSiftingDown(BdxManager* dd, int x, int xHigh, ReorderMove* prevMoves) {
  ReorderMove* moves = prevMoves;
  int xindex = dd->invPerm[x];
  int size = bdxReorderSize(dd);
  int limitSize = size;
  // R bounds from above the nodes that moving down could save: the sum over interacting levels
  // below. The loop stops once even saving all of them could not beat limitSize.
  int R = 0;
  for (int y = x + 1; y <= xHigh; y++) {
    if (bdxTestInteract(dd, xindex, dd->invPerm[y])) R += levelWeightLinear(dd, y);
  }
  int y = x + 1;
  while (y <= xHigh && size - R < limitSize) {
    int yindex = dd->invPerm[y];
    // Must precede the swap, while level y still holds the nodes that were added to R for it.
    if (bdxTestInteract(dd, xindex, yindex)) R -= levelWeightLinear(dd, y);
    size = bdxSwapInPlace(dd, x, y);
    if (size == 0) {
      bdxFreeMoves(dd, moves);
      return BDX_MOVE_OOM;
    }
    int newsize = bdxLinearInPlace(dd, x, y);
    ReorderMove* move = newsize == 0 ? nullptr : bdxPushMove(dd, moves, x, y, 0, 0);
    if (move == nullptr) {
      bdxFreeMoves(dd, moves);
      return BDX_MOVE_OOM;
    }
    moves = move;
    if (newsize >= size) {
      newsize = bdxLinearInPlace(dd, x, y);
      if (newsize == 0) {
        bdxFreeMoves(dd, moves);
        return BDX_MOVE_OOM;
      }
      if (newsize != size) {
        std::fprintf(dd->out, "Change in size after identity transformation! From %d to %d\n", size, newsize);
      }
    } else if (bdxTestInteract(dd, xindex, yindex)) {
      move->flags = 1;
      bdxUpdateInteractionMatrix(dd, xindex, yindex);
      size = newsize;
    }
    move->size = size;
    if (static_cast<double>(size) > static_cast<double>(limitSize) * dd->maxGrowth) break;
    limitSize = std::min(limitSize, size);
    x = y;
    y = x + 1;
  }
  return moves;
}

// Undoes moves from the most recent; the inverse moves, most recent first.
ReorderMove* ddUndoMoves(BdxManager* dd, ReorderMove* moves) {
  ReorderMove* inverse = nullptr;
  for (ReorderMove* move = moves; move != nullptr; move = move->next) {
    // Undoing a move is itself recorded as a move, so a pass in the other direction can extend
    // this list and the backward pass can later return through it.
    ReorderMove* invmove = bdxPushMove(dd, inverse, move->x, move->y, 0, 0);
    if (invmove == nullptr) {
      bdxFreeMoves(dd, inverse);
      return BDX_MOVE_OOM;
    }
    inverse = invmove;
    int size;
    if (move->flags == 0) {
      size = bdxSwapInPlace(dd, move->x, move->y);
    } else if (move->flags == 1) {
      // Flag 1 means swap then transform, flag 2 transform then swap. Reversing one kind performs
      // the other, so the inverse move carries the opposite flag.
      invmove->flags = 2;
      size = undoStep(dd, move->x, move->y, true, true);
    } else {
      invmove->flags = 1;
      size = undoStep(dd, move->x, move->y, false, true);
    }
    if (size == 0) {
      bdxFreeMoves(dd, inverse);
      return BDX_MOVE_OOM;
    }
    invmove->size = size;
  }
  return inverse;
}

// The size passed in stands for the starting position. If no move matches the minimum, all moves
// are undone and the starting order is restored.
int ddLinearAndSiftingBackward(BdxManager* dd, int size, ReorderMove* moves) {
  for (ReorderMove* move = moves; move != nullptr; move = move->next) size = std::min(size, move->size);
  for (ReorderMove* move = moves; move != nullptr; move = move->next) {
    // The test comes before undoing, because move->size is the size after that move. For sizes 90,
    // 80, 95 from the most recent, one move is undone and the walk stops at 80.
    if (move->size == size) return 1;
    if (undoStep(dd, move->x, move->y, move->flags == 1, move->flags != 0) == 0) return 0;
  }
  return 1;
}

int ddLinearAndSiftingAux(BdxManager* dd, int x, int xLow, int xHigh) {
  int initialSize = bdxReorderSize(dd);
  ReorderMove* first = nullptr;
  ReorderMove* second = nullptr;
  auto done = [&](int result) {
    bdxFreeMoves(dd, first);
    bdxFreeMoves(dd, second);
    return result;
  };
  // The marker is not a list and the failing pass has already freed its moves, so the pointer is
  // cleared before done() frees both lists.
  auto oom = [](ReorderMove*& m) {
    if (m != BDX_MOVE_OOM) return false;
    m = nullptr;
    return true;
  };
  if (x == xLow) {
    first = ddLinearAndSiftingDown(dd, x, xHigh, nullptr);
    if (oom(first)) return done(0);
    return done(ddLinearAndSiftingBackward(dd, initialSize, first));
  }
  if (x == xHigh) {
    first = ddLinearAndSiftingUp(dd, x, xLow, nullptr);
    if (oom(first)) return done(0);
    return done(ddLinearAndSiftingBackward(dd, initialSize, first));
  }
  // The shorter side goes first because it is travelled twice. At level 3 in a range of 0 to 4,
  // the way down is 1 level against 3, so down is first.
  bool downFirst = x - xLow > xHigh - x;
  first = downFirst ? ddLinearAndSiftingDown(dd, x, xHigh, nullptr) : ddLinearAndSiftingUp(dd, x, xLow, nullptr);
  if (oom(first)) return done(0);
  // Brings the variable back to level x, from which the second pass starts.
  second = ddUndoMoves(dd, first);
  if (oom(second)) return done(0);
  second = downFirst ? ddLinearAndSiftingUp(dd, x, xLow, second) : ddLinearAndSiftingDown(dd, x, xHigh, second);
  if (oom(second)) return done(0);
  return done(ddLinearAndSiftingBackward(dd, initialSize, second));
}

}  // namespace

// Rewrites each node of level x for the new variable x XNOR y, keeping the node's address so that
// pointers from above stay valid. Variables that do not interact are left alone and the current
// size is returned. Returns 0 only when the reservation fails.
int bdxLinearInPlace(BdxManager* dd, int x, int y) {
  int xindex = dd->invPerm[x];
  int yindex = dd->invPerm[y];
  if (!bdxTestInteract(dd, xindex, yindex)) return bdxReorderSize(dd);
  UniqueSubtable* stx = &dd->subtables[x];
  UniqueSubtable* sty = &dd->subtables[y];
  // Every node of level x may need two new children: take the records
  // before anything changes, so that lack of memory leaves all as it was.
  if (!bdxReserveNodes(dd, 2ul * stx->keys)) {
    std::fprintf(dd->err, "Error: bdxLinearInPlace out of memory\n");
    return 0;
  }
  bool xIsolated = Bdx_Regular(dd->vars[xindex])->ref == 1;
  bool yIsolated = Bdx_Regular(dd->vars[yindex])->ref == 1;
  DiagramNode* sentinel = &dd->sentinel;
  DiagramNode* work = nullptr;
  // All nodes of level x are unhashed first, since their children, and so their buckets, are about
  // to change.
  for (unsigned int j = 0; j < stx->slots; j++) {
    DiagramNode* f = stx->nodeList[j];
    while (f != sentinel) {
      DiagramNode* next = f->next;
      f->next = work;
      work = f;
      f = next;
    }
    stx->nodeList[j] = sentinel;
  }
  unsigned int keysY = sty->keys;
  unsigned int newKeysY = keysY;
  while (work != nullptr) {
    DiagramNode* f = work;
    work = f->next;
    DiagramNode* f1 = f->T;
    DiagramNode* f0 = f->E;
    DiagramNode *f11, *f10, *f01, *f00;
    bdxSwapCofactors(f, yindex, &f11, &f10, &f01, &f00);
    DiagramNode* F0 = Bdx_Regular(f0);
    // A count that drops to zero here frees nothing yet. The node stays in its subtable, where a
    // later lookup may find it again, until the purge below.
    bdxDeref(f1);
    DiagramNode* newf1;
    // With the new variable true, x equals y, leaving f11 for y true and f00 for y false. With it
    // false, the pair is f01 and f10. Equal cofactors need no node of the lower variable.
    if (f11 == f00) {
      newf1 = f11;
      bdxRef(newf1);
    } else {
      newf1 = bdxLevelFindOrCreate(dd, sty->nodeList, sty->shift, yindex, f11, f00, &newKeysY);
    }
    bdxDeref(F0);
    DiagramNode* newf0;
    if (f01 == f10) {
      newf0 = f01;
      bdxRef(Bdx_Regular(newf0));
    } else {
      // A then child must not be complemented, so the complement moves from both children to the
      // edge leading to the node.
      bool complement = Bdx_IsComplement(f01);
      if (complement) {
        f01 = Bdx_Not(f01);
        f10 = Bdx_Not(f10);
      }
      newf0 = Bdx_NotCond(bdxLevelFindOrCreate(dd, sty->nodeList, sty->shift, yindex, f01, f10, &newKeysY), complement);
    }
    f->T = newf1;
    f->E = newf0;
    bdxLevelInsert(stx->nodeList, stx->shift, f);
  }
  // Purge the nodes of the lower variable that lost their last parent.
  for (unsigned int j = 0; j < sty->slots; j++) {
    DiagramNode** previousP = &sty->nodeList[j];
    DiagramNode* f = *previousP;
    while (f != sentinel) {
      DiagramNode* next = f->next;
      if (f->ref == 0) {
        bdxDeref(f->T);
        bdxDeref(Bdx_Regular(f->E));
        bdxFreeRecord(dd, f);
        newKeysY--;
      } else {
        *previousP = f;
        previousP = &f->next;
      }
      f = next;
    }
    *previousP = sentinel;
  }
  sty->keys = newKeysY;
  dd->keys += newKeysY - keysY;
  // A projection node with a single reference counts as isolated. Only the change is added: if x
  // was isolated before and neither is now, the count falls by 1.
  dd->isolated +=
      (Bdx_Regular(dd->vars[xindex])->ref == 1) + (Bdx_Regular(dd->vars[yindex])->ref == 1) - xIsolated - yIsolated;
  if (dd->linear != nullptr && xindex < dd->linearSize && yindex < dd->linearSize) {
    int words = rowWords(dd->linearSize);
    long* rx = dd->linear + static_cast<std::ptrdiff_t>(xindex) * words;
    const long* ry = dd->linear + static_cast<std::ptrdiff_t>(yindex) * words;
    // XOR adds the lower variable's combination to the upper one's. A second application cancels
    // the first, which keeps the matrix right when a transformation is undone.
    for (int w = 0; w < words; w++) rx[w] ^= ry[w];
  }
  return bdxReorderSize(dd);
}

// Makes a interact with everything b interacts with, because functions of b may depend on a after
// the transformation. Pairs are set with the smaller index first.
void bdxUpdateInteractionMatrix(BdxManager* dd, int a, int b) {
  for (int i = 0; i < dd->size; i++) {
    if (i == a || i == b) continue;
    if (bdxTestInteract(dd, i, b)) {
      if (i < a) {
        bdxSetInteract(dd, i, a);
      } else {
        bdxSetInteract(dd, a, i);
      }
    }
  }
}

int bdxInitLinear(BdxManager* dd) {
  int n = dd->size;
  int words = rowWords(n > 0 ? n : 1);
  std::size_t count = static_cast<std::size_t>(words) * static_cast<std::size_t>(n > 0 ? n : 1);
  auto* linear = static_cast<long*>(MMalloc(sizeof(long) * count));
  if (linear == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  std::fill(linear, linear + count, 0L);
  // Starts as the identity, each variable standing for itself. Variable 70 sets bit 6 of word 1 in
  // its row.
  for (int i = 0; i < n; i++) linear[static_cast<std::size_t>(i) * words + i / kWordBits] |= 1L << (i % kWordBits);
  dd->linear = linear;
  dd->linearSize = n;
  dd->memUsed += sizeof(long) * count;
  return 1;
}

int bdxResizeLinear(BdxManager* dd) {
  int oldN = dd->linearSize;
  int oldWords = rowWords(oldN > 0 ? oldN : 1);
  long* old = dd->linear;
  std::size_t oldCount = static_cast<std::size_t>(oldWords) * static_cast<std::size_t>(oldN > 0 ? oldN : 1);
  // Detached so that bdxInitLinear can install a new matrix. On failure the old pointer goes back,
  // and linearSize has not changed.
  dd->linear = nullptr;
  if (!bdxInitLinear(dd)) {
    dd->linear = old;
    return 0;
  }
  int words = rowWords(dd->size);
  // Rows are copied word by word because their length may have grown. Rows of added variables keep
  // the identity.
  for (int i = 0; i < oldN && i < dd->size; i++) {
    for (int w = 0; w < oldWords; w++)
      dd->linear[static_cast<std::size_t>(i) * words + w] = old[static_cast<std::size_t>(i) * oldWords + w];
  }
  MMfree(old);
  dd->memUsed -= sizeof(long) * oldCount;
  return 1;
}

int bdxLinearAndSifting(BdxManager* dd, int lower, int upper) {
  if (dd->linear == nullptr) {
    if (!bdxInitLinear(dd)) return 0;
  } else if (dd->linearSize != dd->size) {
    if (!bdxResizeLinear(dd)) return 0;
  }
  int* order = bdxSiftOrder(dd);
  if (order == nullptr) return 0;
  int result = 1;
  for (int i = 0; i < std::min(dd->siftMaxVar, dd->size); i++) {
    // Looked up afresh each time, since sifting earlier variables changes the levels.
    int x = dd->perm[order[i]];
    if (x < lower || x > upper) continue;
    if (!ddLinearAndSiftingAux(dd, x, lower, upper)) {
      result = 0;
      break;
    }
  }
  MMfree(order);
  return result;
}

int Bdx_ReadLinear(BdxManager* dd, int x, int y) {
  // Without a matrix each variable stands only for itself.
  if (dd->linear == nullptr) return x == y;
  int words = rowWords(dd->size);
  long word = dd->linear[static_cast<std::size_t>(x) * words + y / kWordBits];
  return static_cast<int>((word >> (y % kWordBits)) & 1L);
}

int Bdx_PrintLinear(BdxManager* dd) {
  int words = rowWords(dd->linearSize > 0 ? dd->linearSize : 1);
  for (int i = 0; i < dd->linearSize; i++) {
    for (int w = 0; w < words; w++) {
      unsigned long word = static_cast<unsigned long>(dd->linear[static_cast<std::size_t>(i) * words + w]);
      // Prints whole words, lowest bit first, so a matrix of 3 variables gives 64 digits per row,
      // the last 61 of them zero.
      for (int j = 0; j < kWordBits; j++) {
        if (std::fprintf(dd->out, "%ld", static_cast<long>(word & 1UL)) == EOF) return 0;
        word >>= 1;
      }
    }
    if (std::fprintf(dd->out, "\n") == EOF) return 0;
  }
  return 1;
}
