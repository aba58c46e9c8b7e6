// Memory for the large tables of a model read at random (node records,
// symbol records, hash slots): huge pages where the system gives them on
// request, so that a page fault and a TLB entry cover 2 MB rather than 4 KB.
#ifndef TELD_KIT_HUGEPAGES_H
#define TELD_KIT_HUGEPAGES_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace teld {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Asks for huge pages over the whole 2 MB pages inside [p, p + bytes);
// nothing for a smaller range. Advice only: the memory stays as it is.
inline void advise_huge_pages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHugePageBytes - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// `bytes` of memory, released with std::free (or MMfree): from 2 MB on,
// aligned to and advised as huge pages. Null when there is none.
inline void* alloc_large(std::size_t bytes) {
  if (bytes < kHugePageBytes) return std::malloc(bytes);
  void* p = std::aligned_alloc(kHugePageBytes, (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1));
  if (p != nullptr) advise_huge_pages(p, bytes);
  return p;
}

// An allocator for the containers of such tables: from 2 MB on, their
// storage is aligned to and advised as huge pages as a whole (a container's
// own storage, from the heap, would take 4 KB pages at either end).
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = alloc_large(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

}  // namespace teld

#endif
