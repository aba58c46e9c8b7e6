// Variable interaction matrix: one bit per unordered pair of variables that
// occur together in the support of some node of the unique tables.
#include <algorithm>
#include <cstring>
#include <utility>

#include "bdd/bdxInt.h"

namespace {

inline std::uintptr_t bit0(const void* p) { return bdxWord(p) & 1; }
inline DiagramNode* setBit0(DiagramNode* p) { return bdxNode(bdxWord(p) | 1); }
inline DiagramNode* clearBit0(DiagramNode* p) { return bdxNode(bdxWord(p) & ~std::uintptr_t(1)); }

// The support of one root is kept as a list threaded through the one
// integer per variable: support[v] is kNotInSupport when v is not in it,
// otherwise the next variable of the list (kEndOfList after the last), and
// `head` is the first. Adding and clearing then cost the support's size,
// not the number of variables, so a build is linear in nodes x support.
constexpr int kNotInSupport = -1;
constexpr int kEndOfList = -2;

// Marks the support of f; visited nodes carry a mark on their then-child
// pointer (this traversal) and on their chain link (visited from some root).
void ddSuppInteract(DiagramNode* f, int* support, int& head) {
  if (bdxIsConstant(f) || bit0(f->T)) return;
  int v = static_cast<int>(f->index);
  if (support[v] == kNotInSupport) {
    support[v] = head;
    head = v;
  }
  ddSuppInteract(f->T, support, head);
  ddSuppInteract(Bdx_Regular(f->E), support, head);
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

// The 64 bits of words from bit p on (the array has a word to spare after
// its last bit).
inline std::uint64_t load64(const std::uint64_t* words, std::uint64_t p) {
  const std::uint64_t w = p >> 6;
  const unsigned s = static_cast<unsigned>(p & 63);
  const std::uint64_t low = words[w] >> s;
  return s == 0 ? low : low | (words[w + 1] << (64 - s));
}

// ORs count bits of src from bit from into dst from bit to; no bit past
// to + count is written.
void orBits(std::uint64_t* dst, std::uint64_t to, const std::uint64_t* src, std::uint64_t from, std::uint64_t count) {
  while (count > 0) {
    const unsigned m = count >= 64 ? 64 : static_cast<unsigned>(count);
    std::uint64_t bits = load64(src, from);
    if (m < 64) bits &= (std::uint64_t(1) << m) - 1;
    if (bits != 0) {
      const std::uint64_t w = to >> 6;
      const unsigned s = static_cast<unsigned>(to & 63);
      dst[w] |= bits << s;
      if (s != 0 && (bits >> (64 - s)) != 0) dst[w + 1] |= bits >> (64 - s);
    }
    from += m;
    to += m;
    count -= m;
  }
}

// A support list at least this long sets its pairs row by row from a
// bitmap of the support (the pairs of a variable with the later ones are
// consecutive bits of the matrix), 64 pairs a word: a cube over all the
// state variables, whose pairs are all of them, took n * n / 2 single bits.
constexpr int kRowsFromBitmap = 128;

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
  // The bitmap of a long support, a word to spare (see load64).
  const std::size_t bitmapWords = static_cast<std::size_t>(n) / 64 + 2;
  auto* bitmap = static_cast<std::uint64_t*>(MMalloc(sizeof(std::uint64_t) * bitmapWords));
  if (support == nullptr || bitmap == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    MMfree(support);
    MMfree(bitmap);
    MMfree(dd->interact);
    dd->interact = nullptr;
    return 0;
  }
  std::memset(bitmap, 0, sizeof(std::uint64_t) * bitmapWords);
  for (int k = 0; k < n; k++) support[k] = kNotInSupport;
  auto* matrix = reinterpret_cast<std::uint64_t*>(dd->interact);
  DiagramNode* sentinel = &dd->sentinel;
  for (int i = 0; i < n; i++) {
    UniqueSubtable* st = &dd->subtables[i];
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* f = st->nodeList[j]; f != sentinel; f = clearBit0(f->next)) {
        if (bit0(f->next)) continue;
        int head = kEndOfList;
        ddSuppInteract(f, support, head);
        ddClearLocal(f);
        int length = 0;
        int highest = -1;
        for (int a = head; a != kEndOfList; a = support[a]) {
          ++length;
          highest = std::max(highest, a);
        }
        if (length >= kRowsFromBitmap) {
          for (int a = head; a != kEndOfList; a = support[a]) bitmap[a >> 6] |= std::uint64_t(1) << (a & 63);
          // Row a: the support's variables after a, at the bits of the
          // pairs (a, a + 1) .. (a, highest).
          for (int a = head; a != kEndOfList; a = support[a]) {
            if (a >= highest) continue;
            orBits(matrix, pairPosition(n, a, a + 1), bitmap, static_cast<std::uint64_t>(a) + 1,
                   static_cast<std::uint64_t>(highest - a));
          }
          for (int a = head; a != kEndOfList; a = support[a]) bitmap[a >> 6] = 0;
        } else {
          // Every unordered pair of the list once; the bit is set with the
          // smaller index first, as the matrix is indexed.
          for (int a = head; a != kEndOfList; a = support[a]) {
            for (int b = support[a]; b != kEndOfList; b = support[b]) {
              if (a < b) {
                bdxSetInteract(dd, a, b);
              } else {
                bdxSetInteract(dd, b, a);
              }
            }
          }
        }
        // Empty the list again, touching only the variables it held.
        while (head != kEndOfList) {
          int next = support[head];
          support[head] = kNotInSupport;
          head = next;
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
  MMfree(bitmap);
  return 1;
}
