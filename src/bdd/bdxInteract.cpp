// Variable interaction matrix: one bit per unordered pair of variables that
// occur together in the support of some node of the unique tables.
#include <cstring>
#include <utility>

#include "bdd/bdxInt.h"

namespace {

inline std::uintptr_t bit0(const void* p) { return bdxWord(p) & 1; }
inline DiagramNode* setBit0(DiagramNode* p) { return bdxNode(bdxWord(p) | 1); }
inline DiagramNode* clearBit0(DiagramNode* p) { return bdxNode(bdxWord(p) & ~std::uintptr_t(1)); }

// Marks the support of f; visited nodes carry a mark on their then-child
// pointer (this traversal) and on their chain link (visited from some root).
void ddSuppInteract(DiagramNode* f, int* support) {
  if (bdxIsConstant(f) || bit0(f->T)) return;
  support[f->index] = 1;
  ddSuppInteract(f->T, support);
  ddSuppInteract(Bdx_Regular(f->E), support);
  f->T = setBit0(f->T);
  f->next = setBit0(f->next);
}

void ddClearLocal(DiagramNode* f) {
  if (bdxIsConstant(f) || !bit0(f->T)) return;
  f->T = clearBit0(f->T);
  ddClearLocal(f->T);
  ddClearLocal(Bdx_Regular(f->E));
}

inline std::uint64_t pairPosition(int n, int x, int y) {
  return static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(2 * n - x - 3) / 2 + static_cast<std::uint64_t>(y) -
         1;
}

}  // namespace

void bdxSetInteract(BdxManager* dd, int x, int y) {
  std::uint64_t p = pairPosition(dd->size, x, y);
  auto* words = reinterpret_cast<std::uint64_t*>(dd->interact);
  words[p >> 6] |= std::uint64_t(1) << (p & 63);
}

int bdxTestInteract(BdxManager* dd, int x, int y) {
  if (x > y) std::swap(x, y);
  if (x == y) return 0;
  std::uint64_t p = pairPosition(dd->size, x, y);
  auto* words = reinterpret_cast<const std::uint64_t*>(dd->interact);
  return static_cast<int>((words[p >> 6] >> (p & 63)) & 1);
}

int bdxInitInteract(BdxManager* dd) {
  int n = dd->size;
  std::size_t words = static_cast<std::size_t>(static_cast<std::uint64_t>(n) * (n > 0 ? n - 1 : 0) / 128 + 1);
  static_assert(sizeof(long) == sizeof(std::uint64_t), "the matrix words are 64 bits");
  MMfree(dd->interact);
  dd->interact = static_cast<long*>(MMalloc(words * sizeof(std::uint64_t)));
  if (dd->interact == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  std::memset(dd->interact, 0, words * sizeof(std::uint64_t));
  int* support = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(n > 0 ? n : 1)));
  if (support == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    MMfree(dd->interact);
    dd->interact = nullptr;
    return 0;
  }
  DiagramNode* sentinel = &dd->sentinel;
  for (int i = 0; i < n; i++) {
    UniqueSubtable* st = &dd->subtables[i];
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* f = st->nodeList[j]; f != sentinel; f = clearBit0(f->next)) {
        if (bit0(f->next)) continue;
        for (int k = 0; k < n; k++) support[k] = 0;
        ddSuppInteract(f, support);
        ddClearLocal(f);
        for (int a = 0; a < n - 1; a++) {
          if (support[a] != 1) continue;
          for (int b = a + 1; b < n; b++) {
            if (support[b] == 1) bdxSetInteract(dd, a, b);
          }
        }
      }
    }
  }
  for (int i = 0; i < n; i++) {
    UniqueSubtable* st = &dd->subtables[i];
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* f = st->nodeList[j]; f != sentinel; f = f->next) f->next = clearBit0(f->next);
    }
  }
  MMfree(support);
  return 1;
}
