#ifndef ZOLT_UTILS_MEMORY_H
#define ZOLT_UTILS_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace zolt {

// Allocation with malloc/realloc that throws std::bad_alloc when the heap is
// exhausted. Blocks are released with free().
template <class T>
T* xmalloc(std::size_t n) {
  std::size_t bytes = n * sizeof(T);
  if (sizeof(T) != 0 && n > SIZE_MAX / sizeof(T)) {
    throw std::bad_alloc();
  }
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) {
    throw std::bad_alloc();
  }
  return static_cast<T*>(p);
}

template <class T>
T* xrealloc(T* p, std::size_t n) {
  std::size_t bytes = n * sizeof(T);
  if (sizeof(T) != 0 && n > SIZE_MAX / sizeof(T)) {
    throw std::bad_alloc();
  }
  void* q = std::realloc(p, bytes ? bytes : 1);
  if (!q) {
    throw std::bad_alloc();
  }
  return static_cast<T*>(q);
}

// A pool of raw cells of N bytes, threaded on a free list and released only
// when the pool is destroyed. Chunks grow geometrically up to an optional cap.
// The pool neither constructs nor destroys anything in its cells.
template <std::size_t N, bool Unused = false>
class MemoryPool {
  static_assert(N >= sizeof(void*), "a pool cell must hold a pointer");

 public:
  explicit MemoryPool(uint64_t chunk_size = 16, float growth = 2.0f, uint64_t cap = 8192)
      : next_chunk_size_(chunk_size ? chunk_size : 1), growth_(growth), cap_(cap), chunks_(nullptr), free_(nullptr) {}

  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;

  ~MemoryPool() {
    while (chunks_) {
      void* prev = *static_cast<void**>(chunks_);
      std::free(chunks_);
      chunks_ = prev;
    }
  }

  // Takes a cell; throws std::bad_alloc (pool unchanged) when out of memory.
  void* allocate() {
    if (!free_) {
      void* cell = grow_pool();
      free_ = *static_cast<void**>(cell);
      return cell;
    }
    void* cell = free_;
    free_ = *static_cast<void**>(cell);
    return cell;
  }

  // Gives a cell back; it is the next one handed out.
  void deallocate(void* cell) {
    *static_cast<void**>(cell) = free_;
    free_ = cell;
  }

  // Number of cells the next chunk will hold.
  uint64_t next_chunk_size() const { return next_chunk_size_; }

  void* grow_pool() {
    uint64_t c = next_chunk_size_;
    char* chunk = xmalloc<char>(c * N + sizeof(void*));
    *reinterpret_cast<void**>(chunk) = chunks_;
    chunks_ = chunk;

    uint64_t next = static_cast<uint64_t>(static_cast<float>(c) * growth_);
    if (cap_ != 0 && next > cap_) {
      next = cap_;
    }
    next_chunk_size_ = next ? next : 1;

    char* cells = chunk + sizeof(void*);
    for (uint64_t i = 0; i + 1 < c; ++i) {
      *reinterpret_cast<void**>(cells + i * N) = cells + (i + 1) * N;
    }
    *reinterpret_cast<void**>(cells + (c - 1) * N) = nullptr;
    return cells;
  }

 private:
  uint64_t next_chunk_size_;
  float growth_;
  uint64_t cap_;
  void* chunks_;
  void* free_;
};

// A typed pool of T-sized slots on a free list. alloc() hands out raw
// storage (the caller constructs in place) and release() takes a slot back
// (the caller destroys first); a slot is never returned to the system before
// the pool itself goes. The first chunk holds chunk_size slots, each later
// one growth times the previous, capped by max_chunk when that is not 0.
template <class T, bool Unused = false>
class ObjectPool {
  // Slots hold a free-list link while free; every slot is pointer-aligned.
  static constexpr std::size_t slot_size =
      ((sizeof(T) < sizeof(void*) ? sizeof(void*) : sizeof(T)) + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
  static_assert(alignof(T) <= alignof(void*), "a pool slot is aligned like a pointer at most");

 public:
  explicit ObjectPool(std::size_t chunk = 16, float growth_factor = 2.0f, std::size_t max = 0)
      : chunk_size(chunk ? chunk : 1), growth(growth_factor), max_chunk(max), chunks(nullptr), free_slots(nullptr) {}

  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  ~ObjectPool() {
    while (chunks) {
      void* prev = *static_cast<void**>(chunks);
      std::free(chunks);
      chunks = prev;
    }
  }

  // Raw storage for one T; throws std::bad_alloc (pool unchanged) when out
  // of memory.
  T* alloc() {
    if (!free_slots) {
      grow_pool();
    }
    void* slot = free_slots;
    free_slots = *static_cast<void**>(slot);
    return static_cast<T*>(slot);
  }

  // Takes back a slot whose object was destroyed; it is the next handed out.
  void release(T* p) {
    *reinterpret_cast<void**>(p) = free_slots;
    free_slots = p;
  }

  std::size_t next_chunk_size() const { return chunk_size; }

  void grow_pool() {
    std::size_t c = chunk_size;
    char* chunk = xmalloc<char>(c * slot_size + sizeof(void*));
    *reinterpret_cast<void**>(chunk) = chunks;
    chunks = chunk;
    char* slots = chunk + sizeof(void*);
    for (std::size_t i = 0; i + 1 < c; ++i) {
      *reinterpret_cast<void**>(slots + i * slot_size) = slots + (i + 1) * slot_size;
    }
    *reinterpret_cast<void**>(slots + (c - 1) * slot_size) = free_slots;
    free_slots = slots;
    std::size_t next = static_cast<std::size_t>(static_cast<float>(c) * growth);
    if (max_chunk != 0 && next > max_chunk) {
      next = max_chunk;
    }
    chunk_size = next ? next : 1;
  }

 private:
  std::size_t chunk_size;
  float growth;
  std::size_t max_chunk;
  void* chunks;
  void* free_slots;
};

}  // namespace zolt

#endif
