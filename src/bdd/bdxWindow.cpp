// Window permutation: every arrangement of a window of two, three or four
// adjacent levels is tried and the smallest kept, window after window.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/bdxInt.h"

namespace {

// Arrangement codes, indexed from 1: the letters name the variables that
// started at the window's levels, top first. The four-level codes after
// ABCD are ordered by the number of swaps that lead back from ACBD, where
// the exploration ends.
const char* const kCodes3[] = {nullptr, "ABC", "BAC", "BCA", "CBA", "CAB", "ACB"};
const char* const kCodes4[] = {nullptr, "ABCD", "ACBD", "CABD", "ACDB", "CBAD", "CADB", "BACD", "ABDC",
                               "ADCB",  "BCAD", "CBDA", "CDAB", "BADC", "ADBC", "DACB", "BCDA", "CDBA",
                               "DCAB",  "BDAC", "DABC", "BDCA", "DCBA", "DBAC", "DBCA"};

int codeOf(const char* const* codes, int count, const std::string& arrangement) {
  for (int c = 1; c <= count; c++) {
    if (arrangement == codes[c]) return c;
  }
  return 0;
}

// Shortest sequence of adjacent swaps (offsets within the window) that
// turns one arrangement into another.
std::vector<int> shortestSwaps(const std::string& from, const std::string& to) {
  std::vector<std::string> states{from};
  std::vector<int> parent{-1}, offset{-1};
  for (std::size_t i = 0; i < states.size(); i++) {
    if (states[i] == to) {
      std::vector<int> path;
      for (int k = static_cast<int>(i); parent[k] >= 0; k = parent[k]) path.push_back(offset[k]);
      std::reverse(path.begin(), path.end());
      return path;
    }
    for (std::size_t p = 0; p + 1 < from.size(); p++) {
      std::string next = states[i];
      std::swap(next[p], next[p + 1]);
      if (std::find(states.begin(), states.end(), next) != states.end()) continue;
      states.push_back(next);
      parent.push_back(static_cast<int>(i));
      offset.push_back(static_cast<int>(p));
    }
  }
  return {};
}

// Explores a window at level w with the given swap offsets, keeping the
// best arrangement (ties go to the smaller code when `preferSmallCode`),
// then restores it; the best code, or 0 when a swap fails.
int permuteWindow(BdxManager* dd, int w, const char* const* codes, int count, const int* sequence, int steps,
                  bool preferSmallCode) {
  std::string arrangement = codes[1];
  int bestSize = bdxReorderSize(dd);
  int best = 1;
  for (int s = 0; s < steps; s++) {
    int p = sequence[s];
    int size = bdxSwapInPlace(dd, w + p, w + p + 1);
    if (size == 0) return 0;
    std::swap(arrangement[p], arrangement[p + 1]);
    int code = codeOf(codes, count, arrangement);
    if (size < bestSize || (preferSmallCode && size == bestSize && code < best)) {
      bestSize = size;
      best = code;
    }
  }
  for (int p : shortestSwaps(arrangement, codes[best])) {
    if (bdxSwapInPlace(dd, w + p, w + p + 1) == 0) return 0;
  }
  return best;
}

int ddPermuteWindow3(BdxManager* dd, int x) {
  static const int sequence[] = {0, 1, 0, 1, 0};
  return permuteWindow(dd, x, kCodes3, 6, sequence, 5, false);
}

}  // namespace

int ddPermuteWindow4(BdxManager* dd, int w) {
  // a = 0, b = 1, c = 2: a c a b c a c b a c a b c a c b a c a b c a c
  static const int sequence[] = {0, 2, 0, 1, 2, 0, 2, 1, 0, 2, 0, 1, 2, 0, 2, 1, 0, 2, 0, 1, 2, 0, 2};
  return permuteWindow(dd, w, kCodes4, 24, sequence, 23, true);
}

namespace {

int ddWindow2(BdxManager* dd, int low, int high) {
  if (high - low < 1) return 0;
  int res = bdxReorderSize(dd);
  for (int x = low; x < high; x++) {
    int size = res;
    res = bdxSwapInPlace(dd, x, x + 1);
    if (res == 0) return 0;
    if (res >= size) {
      res = bdxSwapInPlace(dd, x, x + 1);
      if (res == 0) return 0;
    }
  }
  return 1;
}

int ddWindow3(BdxManager* dd, int low, int high) {
  if (high - low < 2) return ddWindow2(dd, low, high);
  for (int x = low; x + 1 < high; x++) {
    if (ddPermuteWindow3(dd, x) == 0) return 0;
  }
  return 1;
}

int ddWindow4(BdxManager* dd, int low, int high) {
  if (high - low == 2) return ddWindow3(dd, low, high);
  if (high - low < 2) return ddWindow2(dd, low, high);
  for (int w = low; w + 2 < high; w++) {
    if (ddPermuteWindow4(dd, w) == 0) return 0;
  }
  return 1;
}

// Event flags of the converging forms, one per window position.
struct Events {
  BdxManager* dd;
  int* flags = nullptr;
  int count;
  Events(BdxManager* manager, int n) : dd(manager), count(n) {
    flags = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(n)));
    if (flags == nullptr) {
      dd->errorCode = BDX_MEMORY_OUT;
    } else {
      for (int i = 0; i < n; i++) flags[i] = 1;
    }
  }
  ~Events() { MMfree(flags); }
  void raise(int x) {
    if (x >= 0 && x < count) flags[x] = 1;
  }
};

int ddWindowConv2(BdxManager* dd, int low, int high) {
  if (high - low < 1) return 0;
  Events events(dd, high - low);
  if (events.flags == nullptr) return 0;
  int res = bdxReorderSize(dd);
  bool changed;
  do {
    changed = false;
    for (int x = 0; x < events.count; x++) {
      if (!events.flags[x]) continue;
      int size = res;
      res = bdxSwapInPlace(dd, low + x, low + x + 1);
      if (res == 0) return 0;
      if (res >= size) {
        res = bdxSwapInPlace(dd, low + x, low + x + 1);
        if (res == 0) return 0;
      }
      if (res < size) {
        events.raise(x + 1);
        events.raise(x - 1);
        changed = true;
      }
      events.flags[x] = 0;
    }
  } while (changed);
  return 1;
}

// The converging windows of three and four levels: after a window changed,
// the windows that now hold a different set of variables are flagged.
template <std::size_t Codes>
int windowConv(BdxManager* dd, int low, int windows, int (*permute)(BdxManager*, int),
               const std::array<std::vector<int>, Codes>& flagged) {
  Events events(dd, windows);
  if (events.flags == nullptr) return 0;
  bool changed;
  do {
    changed = false;
    for (int x = 0; x < events.count; x++) {
      if (!events.flags[x]) continue;
      int res = permute(dd, low + x);
      if (res <= 0 || res >= static_cast<int>(Codes)) return 0;
      if (res != 1) changed = true;
      for (int d : flagged[static_cast<std::size_t>(res)]) events.raise(x + d);
      events.flags[x] = 0;
    }
  } while (changed);
  return 1;
}

int ddWindowConv3(BdxManager* dd, int low, int high) {
  if (high - low < 2) return ddWindowConv2(dd, low, high);
  static const std::array<std::vector<int>, 7> flagged = {{
      {},
      {},
      {1, -2},
      {2, 1, -1, -2},
      {2, 1, -1, -2},
      {2, 1, -1, -2},
      {2, -1},
  }};
  return windowConv(dd, low, high - low - 1, ddPermuteWindow3, flagged);
}

int ddWindowConv4(BdxManager* dd, int low, int high) {
  if (high - low < 3) return ddWindowConv3(dd, low, high);
  const std::vector<int> all = {3, 2, 1, -1, -2, -3};
  const std::array<std::vector<int>, 25> flagged = {{
      {},              // unused
      {},              // ABCD
      {2, -2},         // ACBD
      {2, 1, -2, -3},  // CABD
      {3, 2, -1, -2},  // ACDB
      {2, 1, -2, -3},  // CBAD
      all,             // CADB
      {1, -3},         // BACD
      {3, -1},         // ABDC
      {3, 2, -1, -2},  // ADCB
      {2, 1, -2, -3},  // BCAD
      all,             // CBDA
      all,             // CDAB
      {3, 1, -1, -3},  // BADC
      {3, 2, -1, -2},  // ADBC
      all,
      all,
      all,
      all,
      all,
      all,
      all,
      all,
      all,
      all,
  }};
  return windowConv(dd, low, high - low - 2, ddPermuteWindow4, flagged);
}

}  // namespace

int bdxWindowReorder(BdxManager* dd, int low, int high, int method) {
  switch (method) {
    case BDX_REORDER_WINDOW2:
      return ddWindow2(dd, low, high);
    case BDX_REORDER_WINDOW3:
      return ddWindow3(dd, low, high);
    case BDX_REORDER_WINDOW4:
      return ddWindow4(dd, low, high);
    case BDX_REORDER_WINDOW2_CONV:
      return ddWindowConv2(dd, low, high);
    case BDX_REORDER_WINDOW3_CONV:
      return ddWindowConv3(dd, low, high);
    case BDX_REORDER_WINDOW4_CONV:
      return ddWindowConv4(dd, low, high);
    default:
      return 0;
  }
}
