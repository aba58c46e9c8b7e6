// Simulated annealing: after a first sifting, random exchanges and jumps of
// variables are tried; a move that does not help may still be kept with a
// probability that falls with the temperature. The best order seen wins.
#include <algorithm>
#include <cmath>
#include <utility>

#include "bdd/bdxInt.h"

namespace {

constexpr double kBeta = 0.6;          // initial temperature per node
constexpr double kAlpha = 0.9;         // cooling factor
constexpr double kExchangeProb = 0.4;  // below: exchange
constexpr double kJumpUpProb = 0.76;   // below (and not exchange): jump up
constexpr double kMaxGenFactor = 15.0;
constexpr double kStopTemp = 1.0;
constexpr double kExchangeGrowth = 1.2;
constexpr double kRandMax = 2147483561.0;

inline double coin() { return static_cast<double>(Bdx_Random()) / kRandMax; }

inline int randomPosition(int nvars) { return static_cast<int>(static_cast<std::int32_t>(Bdx_Random())) % nvars; }

// Swaps x and y and records the step in front of *moves; false on failure
// (the moves are then left to the caller).
bool swapAndRecord(BdxManager* dd, int x, int y, ReorderMove** moves, int* size) {
  *size = bdxSwapInPlace(dd, x, y);
  if (*size == 0) return false;
  auto* move = reinterpret_cast<ReorderMove*>(bdxDynamicAllocNode(dd));
  if (move == nullptr) return false;
  move->x = x;
  move->y = y;
  move->flags = 0;
  move->size = *size;
  move->next = *moves;
  *moves = move;
  return true;
}

// Keeps the order reached by a move, or goes back towards the best size of
// the move, as the temperature allows.
int acceptOrUndo(BdxManager* dd, ReorderMove* moves, int s0, double temperature) {
  int best = s0;
  for (ReorderMove* m = moves; m != nullptr; m = m->next) best = std::min(best, m->size);
  int size = bdxReorderSize(dd);
  if (best == s0 && coin() < std::exp(-static_cast<double>(size - s0) / temperature)) return 1;
  for (ReorderMove* m = moves; m != nullptr; m = m->next) {
    if (bdxReorderSize(dd) == best) return 1;
    if (bdxSwapInPlace(dd, m->x, m->y) == 0) return 0;
  }
  return 1;
}

// The variables at x < y exchange levels; those between keep their order.
int ddExchange(BdxManager* dd, int x, int y, double temperature) {
  int s0 = bdxReorderSize(dd);
  int limit = s0;
  int size = s0;
  int xRef = x, yRef = y;
  int xNext = x + 1, yNext = y - 1;
  ReorderMove* moves = nullptr;
  auto fail = [&]() {
    bdxFreeMoves(dd, moves);
    return 0;
  };
  for (;;) {
    if (xNext == yNext) {
      if (!swapAndRecord(dd, x, xNext, &moves, &size) || !swapAndRecord(dd, yNext, y, &moves, &size) ||
          !swapAndRecord(dd, x, xNext, &moves, &size))
        return fail();
      std::swap(x, y);
    } else if (x == yNext) {
      if (!swapAndRecord(dd, x, xNext, &moves, &size)) return fail();
      std::swap(x, y);
    } else {
      if (!swapAndRecord(dd, x, xNext, &moves, &size) || !swapAndRecord(dd, yNext, y, &moves, &size)) return fail();
      x = xNext;
      y = yNext;
    }
    xNext = x + 1;
    yNext = y - 1;
    if (xNext > yRef) break;
    if (static_cast<double>(size) > kExchangeGrowth * limit) break;
    if (size < limit) limit = size;
  }
  if (yNext >= xRef && !swapAndRecord(dd, yNext, y, &moves, &size)) return fail();
  int result = acceptOrUndo(dd, moves, s0, temperature);
  bdxFreeMoves(dd, moves);
  return result;
}

// Moves the variable at x to the other end of xLow..xHigh.
int ddJumpingAux(BdxManager* dd, int x, int xLow, int xHigh, double temperature) {
  int s0 = bdxReorderSize(dd);
  int step;
  if (x - 1 < xLow) {
    if (x + 1 > xHigh) return 1;
    step = 1;
  } else if (x + 1 > xHigh) {
    step = -1;
  } else {
    std::fprintf(dd->err, "Unexpected condition in ddJumping\n");
    return 0;
  }
  ReorderMove* moves = nullptr;
  int limit = s0;
  int size = s0;
  for (int y = x + step; step > 0 ? y <= xHigh : y >= xLow; x = y, y += step) {
    bool ok = step > 0 ? swapAndRecord(dd, x, y, &moves, &size) : swapAndRecord(dd, y, x, &moves, &size);
    if (!ok) {
      bdxFreeMoves(dd, moves);
      return 0;
    }
    if (static_cast<double>(size) > dd->maxGrowth * limit) break;
    if (size < limit) limit = size;
  }
  int result = acceptOrUndo(dd, moves, s0, temperature);
  bdxFreeMoves(dd, moves);
  return result;
}

void copyOrder(const BdxManager* dd, int* array, int lower, int upper) {
  for (int i = lower; i <= upper; i++) array[i - lower] = dd->invPerm[i];
}

// Brings the recorded order back into lower..upper.
int restoreOrder(BdxManager* dd, const int* array, int lower, int upper) {
  for (int i = 0; i <= upper - lower; i++) {
    for (int level = dd->perm[array[i]]; level > lower + i; level--) {
      if (bdxSwapInPlace(dd, level - 1, level) == 0) return 0;
    }
  }
  return 1;
}

}  // namespace

int bdxAnnealing(BdxManager* dd, int lower, int upper) {
  int nvars = upper - lower + 1;
  int result = bdxSifting(dd, lower, upper);
  if (result == 0) return 0;
  // A single level has no second position to draw.
  if (nvars < 2) return result;
  int size = bdxReorderSize(dd);
  int* bestOrder = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(nvars)));
  if (bestOrder == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  copyOrder(dd, bestOrder, lower, upper);
  int bestSize = size;
  double temperature = kBeta * size;
  int maxGen = static_cast<int>(kMaxGenFactor * nvars);
  int c1 = size + 10, c2 = size + 20, c3 = size, c4 = size + 30;
  while (temperature > kStopTemp || c1 != c2 || c1 != c3 || c1 != c4) {
    for (int innerIter = 0; innerIter < maxGen; innerIter++) {
      int x = randomPosition(nvars);
      int y;
      do {
        y = randomPosition(nvars);
      } while (x == y);
      x += lower;
      y += lower;
      if (x > y) std::swap(x, y);
      double r = coin();
      if (r < kExchangeProb) {
        result = ddExchange(dd, x, y, temperature);
      } else if (r < kJumpUpProb) {
        result = ddJumpingAux(dd, y, x, y, temperature);
      } else {
        result = ddJumpingAux(dd, x, x, y, temperature);
      }
      if (result == 0) {
        MMfree(bestOrder);
        return 0;
      }
      size = bdxReorderSize(dd);
      if (size < bestSize) {
        copyOrder(dd, bestOrder, lower, upper);
        bestSize = size;
      }
    }
    c1 = c2;
    c2 = c3;
    c3 = c4;
    c4 = size;
    double newTemperature = kAlpha * temperature;
    if (newTemperature >= kStopTemp) {
      maxGen = static_cast<int>(std::log(newTemperature) / std::log(temperature) * maxGen);
    }
    temperature = newTemperature;
  }
  result = restoreOrder(dd, bestOrder, lower, upper);
  MMfree(bestOrder);
  return result;
}
