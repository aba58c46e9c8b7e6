// Containers of the SAT solver family: growable vector, heap, occurrence
// lists with lazy deletion, sorting, a chained hash map and a region
// allocator of 32-bit words. Their growth rules and orders are part of the
// solver's observable behaviour, so they are kept here instead of using the
// standard library.
#ifndef TELD_SAT_CONTAINERS_H
#define TELD_SAT_CONTAINERS_H

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace Tinsat {

// Thrown when an allocation fails and also when a capacity computation would overflow its integer
// type.
class OutOfMemoryException : public std::exception {
 public:
  const char* what() const noexcept override { return "TinSat: out of memory"; }
};

// Reallocates raw storage; throws when the system has no memory left.
inline void* xrealloc(void* ptr, size_t size) {
  errno = 0;
  void* mem = std::realloc(ptr, size);
  // A null result for size 0 is not a failure. On a real failure realloc keeps the old block, and
  // since this throws before the caller assigns its pointer, the caller still owns valid storage.
  if (mem == nullptr && size != 0) throw OutOfMemoryException();
  return mem;
}

// Growable vector of plain records, moved by raw reallocation.
template <class T>
class vec {
  // Slots from 0 to sz_ - 1 hold constructed elements; those up to cap_ are raw memory. Growth
  // moves elements bytewise without their constructors, so T must not hold pointers into itself.
  T* data_ = nullptr;
  int sz_ = 0;
  int cap_ = 0;

 public:
  vec() = default;
  explicit vec(int n) { growTo(n); }
  vec(int n, const T& pad) { growTo(n, pad); }
  ~vec() { clear(true); }
  vec(const vec&) = delete;
  vec& operator=(const vec&) = delete;
  // Leaves the source empty with a null pointer, so its destructor does not free the block a
  // second time.
  vec(vec&& other) noexcept : data_(other.data_), sz_(other.sz_), cap_(other.cap_) {
    other.data_ = nullptr;
    other.sz_ = other.cap_ = 0;
  }
  vec& operator=(vec&& other) noexcept {
    if (this != &other) {
      clear(true);
      data_ = other.data_;
      sz_ = other.sz_;
      cap_ = other.cap_;
      other.data_ = nullptr;
      other.sz_ = other.cap_ = 0;
    }
    return *this;
  }

  int size() const { return sz_; }
  int capacityNow() const { return cap_; }
  T* data() { return data_; }
  const T* data() const { return data_; }

  // Destroys the last n elements and keeps the capacity; n must not exceed the size.
  void shrink(int n) {
    for (int i = 0; i < n; i++) data_[--sz_].~T();
  }
  // Skips the destructors, so it suits only element types that have nothing to release.
  void shrink_(int n) { sz_ -= n; }

  // Adds the larger of the shortfall and about half the current capacity, both made even. Pushing
  // one element at a time gives capacities 2, 4, 8, 14; asking for 100 at capacity 8 adds max(92,
  // 6) and gives exactly 100.
  void capacity(int min_cap) {
    if (cap_ >= min_cap) return;
    // The 64-bit arithmetic keeps the sum from overflowing before the limit is tested below.
    int64_t a = ((int64_t)min_cap - cap_ + 1) & ~(int64_t)1;
    int64_t b = ((cap_ >> 1) + 2) & ~1;
    int64_t add = a > b ? a : b;
    if (add > (int64_t)INT_MAX - cap_) throw OutOfMemoryException();
    int new_cap = cap_ + (int)add;
    data_ = static_cast<T*>(xrealloc(static_cast<void*>(data_), sizeof(T) * (size_t)new_cap));
    cap_ = new_cap;
  }

  // Never shrinks: a smaller n leaves the vector as it is. New slots are built by placement new
  // because the memory behind them is raw.
  void growTo(int n) {
    if (sz_ >= n) return;
    capacity(n);
    for (int i = sz_; i < n; i++) new (&data_[i]) T();
    sz_ = n;
  }
  void growTo(int n, const T& pad) {
    if (sz_ >= n) return;
    capacity(n);
    for (int i = sz_; i < n; i++) new (&data_[i]) T(pad);
    sz_ = n;
  }

  // Without dealloc the block and its capacity stay for reuse.
  void clear(bool dealloc = false) {
    if (data_ != nullptr) {
      for (int i = 0; i < sz_; i++) data_[i].~T();
      sz_ = 0;
      if (dealloc) {
        std::free(static_cast<void*>(data_));
        data_ = nullptr;
        cap_ = 0;
      }
    }
  }

  void push() {
    if (sz_ == cap_) capacity(sz_ + 1);
    new (&data_[sz_]) T();
    sz_++;
  }
  void push(const T& elem) {
    if (sz_ == cap_) {
      T copy(elem);  // elem may live inside this vector
      capacity(sz_ + 1);
      new (&data_[sz_++]) T(copy);
      return;
    }
    new (&data_[sz_++]) T(elem);
  }
  // Assigns with neither a capacity check nor construction: the caller must have reserved the
  // room, and T must accept assignment into raw memory.
  void push_(const T& elem) { data_[sz_++] = elem; }
  void pop() { data_[--sz_].~T(); }

  const T& last() const { return data_[sz_ - 1]; }
  T& last() { return data_[sz_ - 1]; }
  const T& operator[](int i) const { return data_[i]; }
  T& operator[](int i) { return data_[i]; }

  // Copies element by element and leaves the source alone, whereas moveTo hands over the block and
  // empties the source.
  void copyTo(vec<T>& copy) const {
    copy.clear();
    copy.growTo(sz_);
    for (int i = 0; i < sz_; i++) copy[i] = data_[i];
  }
  void moveTo(vec<T>& dest) {
    dest.clear(true);
    dest.data_ = data_;
    dest.sz_ = sz_;
    dest.cap_ = cap_;
    data_ = nullptr;
    sz_ = cap_ = 0;
  }
};

// Sorting: selection sort for short arrays, quicksort otherwise (not stable).
template <class T>
struct LessThanDefault {
  bool operator()(const T& x, const T& y) const { return x < y; }
};

// The inner loop takes a later element only if it goes strictly before the best so far. Sizes 0
// and 1 make no pass.
template <class T, class LessThan>
void selectionSort(T* array, int size, LessThan lt) {
  for (int i = 0; i < size - 1; i++) {
    int best = i;
    for (int j = i + 1; j < size; j++)
      if (lt(array[j], array[best])) best = j;
    T tmp = array[i];
    array[i] = array[best];
    array[best] = tmp;
  }
}

// lt must be a strict order. The scans have no bounds check and rely on stopping at the pivot or
// at elements already swapped; an lt that is true for equal elements could run them off the array.
template <class T, class LessThan>
void sort(T* array, int size, LessThan lt) {
  if (size <= 15) {
    selectionSort(array, size, lt);
    return;
  }
  // A copy, since the swaps may move the element out of the middle.
  T pivot = array[size / 2];
  int i = -1;
  int j = size;
  for (;;) {
    do i++;
    while (lt(array[i], pivot));
    do j--;
    while (lt(pivot, array[j]));
    if (i >= j) break;
    T tmp = array[i];
    array[i] = array[j];
    array[j] = tmp;
  }
  // Nothing before i goes after the pivot and nothing from i on goes before it. Both parts are
  // non-empty, so the recursion ends.
  sort(array, i, lt);
  sort(&array[i], size - i, lt);
}

template <class T>
void sort(T* array, int size) {
  sort(array, size, LessThanDefault<T>());
}
template <class T, class LessThan>
void sort(vec<T>& v, LessThan lt) {
  sort(v.data(), v.size(), lt);
}
template <class T>
void sort(vec<T>& v) {
  sort(v, LessThanDefault<T>());
}

// Binary heap of non-negative integers (variables) ordered by a comparator;
// lt(x, y) tells that x goes before y.
template <class Comp>
class Heap {
  Comp lt;
  vec<int> heap;     // heap of elements
  // Kept in step with heap: for each x in the heap, heap[indices[x]] == x. This lets an element be
  // found and moved without a search.
  vec<int> indices;  // position of each element in the heap, -1 when absent

  // The children of position 0 are 1 and 2, and parent maps both back to 0.
  static int left(int i) { return i * 2 + 1; }
  static int right(int i) { return (i + 1) * 2; }
  static int parent(int i) { return (i - 1) >> 1; }

  void percolateUp(int i) {
    int x = heap[i];
    int p = parent(i);
    // The test for i != 0 comes first because the root has no parent position to read. Elements on
    // the way move down one place, and x is written once at the end.
    while (i != 0 && lt(x, heap[p])) {
      heap[i] = heap[p];
      indices[heap[p]] = i;
      i = p;
      p = parent(p);
    }
    heap[i] = x;
    indices[x] = i;
  }

  void percolateDown(int i) {
    int x = heap[i];
    while (left(i) < heap.size()) {
      // Picks the child that goes first; on a tie, or without a right child, the left one.
      int child = right(i) < heap.size() && lt(heap[right(i)], heap[left(i)]) ? right(i) : left(i);
      if (!lt(heap[child], x)) break;
      heap[i] = heap[child];
      indices[heap[i]] = i;
      i = child;
    }
    heap[i] = x;
    indices[x] = i;
  }

 public:
  explicit Heap(const Comp& c) : lt(c) {}

  int size() const { return heap.size(); }
  bool empty() const { return heap.size() == 0; }
  // n must not be negative; a number beyond the table simply counts as absent.
  bool inHeap(int n) const { return n < indices.size() && indices[n] >= 0; }
  int operator[](int index) const { return heap[index]; }

  // Call after the order of n has changed: decrease when it now goes earlier, increase when it
  // goes later. The element must be in the heap; update handles either direction and absence.
  void decrease(int n) { percolateUp(indices[n]); }
  void increase(int n) { percolateDown(indices[n]); }
  void update(int n) {
    if (!inHeap(n))
      insert(n);
    else {
      percolateUp(indices[n]);
      // The position is read again because the step up may have moved n.
      percolateDown(indices[n]);
    }
  }

  // n must not be in the heap yet, or it would be there twice with one position recorded.
  void insert(int n) {
    indices.growTo(n + 1, -1);
    indices[n] = heap.size();
    heap.push(n);
    percolateUp(indices[n]);
  }

  // Needs a non-empty heap. With a single element, x and heap[0] are the same, so the -1 has to be
  // written after the 0 or x would still seem present.
  int removeMin() {
    int x = heap[0];
    heap[0] = heap.last();
    indices[heap[0]] = 0;
    indices[x] = -1;
    heap.pop();
    if (heap.size() > 1) percolateDown(0);
    return x;
  }

  // Replaces the contents with ns, which must hold no duplicates.
  void build(const vec<int>& ns) {
    for (int i = 0; i < heap.size(); i++) indices[heap[i]] = -1;
    heap.clear();
    for (int i = 0; i < ns.size(); i++) {
      indices.growTo(ns[i] + 1, -1);
      indices[ns[i]] = i;
      heap.push(ns[i]);
    }
    // Positions from size / 2 on are leaves, so the sift begins at the last parent: with 5
    // elements at 1, then 0.
    for (int i = heap.size() / 2 - 1; i >= 0; i--) percolateDown(i);
  }

  void clear(bool dealloc = false) {
    // Positions are reset while the heap still lists its elements; after the clear they could no
    // longer be found.
    for (int i = 0; i < heap.size(); i++) indices[heap[i]] = -1;
    heap.clear(dealloc);
    if (dealloc) indices.clear(true);
  }
};

// Per-index lists with lazy deletion: a list is marked dirty and cleaned of
// deleted elements when it is next looked up.
template <class Idx, class Elem, class Deleted, class ToInt>
class OccLists {
  vec<vec<Elem>> occs;
  vec<char> dirty;
  // May name an index twice, when it was cleaned by a lookup and then marked again; cleanAll tests
  // the flag to skip such leftovers.
  vec<Idx> dirties;
  Deleted deleted;
  ToInt toInt;

 public:
  explicit OccLists(const Deleted& d) : deleted(d) {}

  // Must run for an index before its list is used, since the lookups do not grow the tables.
  void init(const Idx& idx) {
    int i = toInt(idx);
    occs.growTo(i + 1);
    dirty.growTo(i + 1, 0);
    occs[i].clear();
  }
  // Gives the list as it is, possibly with deleted elements; lookup cleans it first.
  vec<Elem>& operator[](const Idx& idx) { return occs[toInt(idx)]; }
  vec<Elem>& lookup(const Idx& idx) {
    if (dirty[toInt(idx)]) clean(idx);
    return occs[toInt(idx)];
  }
  bool isDirty(const Idx& idx) const { return dirty[toInt(idx)] != 0; }
  int indices() const { return occs.size(); }

  void cleanAll() {
    for (int i = 0; i < dirties.size(); i++)
      if (dirty[toInt(dirties[i])]) clean(dirties[i]);
    dirties.clear();
  }
  void clean(const Idx& idx) {
    vec<Elem>& v = occs[toInt(idx)];
    int i, j;
    // Moves the kept elements forward in their order: a, x, b with x deleted becomes a, b, and the
    // one spare slot at the end is shrunk away.
    for (i = j = 0; i < v.size(); i++)
      if (!deleted(v[i])) v[j++] = v[i];
    v.shrink(i - j);
    dirty[toInt(idx)] = 0;
  }
  void smudge(const Idx& idx) {
    if (dirty[toInt(idx)] == 0) {
      dirty[toInt(idx)] = 1;
      dirties.push(idx);
    }
  }
  // Frees the memory by default, unlike the clear of vec and Heap.
  void clear(bool dealloc = true) {
    occs.clear(dealloc);
    dirty.clear(dealloc);
    dirties.clear(dealloc);
  }
};

// Chained hash map with prime capacities.
extern const int primes[];
extern const int nprimes;

template <class K, class D>
class Map {
 public:
  struct Pair {
    K key;
    D data;
  };

 private:
  vec<Pair>* table = nullptr;
  int cap = 0;
  int size_ = 0;

  // The key must convert to uint32_t, and cap must not be 0, as it is the divisor.
  uint32_t index(const K& k) const { return (uint32_t)k % (uint32_t)cap; }

  void rehash() {
    vec<Pair>* old = table;
    int old_cap = cap;
    int newsize = primes[0];
    // Picks the first prime above the current capacity: 0 gives 31, and 31 gives 73.
    for (int i = 1; newsize <= cap && i < nprimes; i++) newsize = primes[i];
    vec<Pair>* fresh = new (std::nothrow) vec<Pair>[newsize];
    if (fresh == nullptr) throw OutOfMemoryException();
    table = fresh;
    cap = newsize;
    for (int i = 0; i < old_cap; i++)
      for (int j = 0; j < old[i].size(); j++) table[index(old[i][j].key)].push(old[i][j]);
    delete[] old;
  }

 public:
  Map() = default;
  ~Map() { delete[] table; }
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  int size() const { return size_; }
  int bucket_count() const { return cap; }

  // Does not look for an existing key, so a repeated insert adds a second pair. The table grows
  // before the pair count would pass the bucket count: the 32nd insert goes from 31 to 73 buckets.
  void insert(const K& k, const D& d) {
    if (size_ + 1 > cap) rehash();
    Pair p;
    p.key = k;
    p.data = d;
    table[index(k)].push(p);
    size_++;
  }
  bool has(const K& k) const {
    // Also guards a map that has no table yet, where index would divide by zero.
    if (size_ == 0) return false;
    const vec<Pair>& ps = table[index(k)];
    for (int i = 0; i < ps.size(); i++)
      if (ps[i].key == k) return true;
    return false;
  }
  bool peek(const K& k, D& d) const {
    if (size_ == 0) return false;
    const vec<Pair>& ps = table[index(k)];
    bool found = false;
    for (int i = 0; i < ps.size(); i++)
      if (ps[i].key == k) {
        // The search goes on after a match, so among pairs with equal keys the last in the bucket
        // wins.
        d = ps[i].data;
        found = true;
      }
    return found;
  }
  // The key must be present; there is no result to refer to otherwise. The reference lasts until
  // the map is changed.
  const D& operator[](const K& k) const {
    const vec<Pair>& ps = table[index(k)];
    const D* res = nullptr;
    for (int i = 0; i < ps.size(); i++)
      if (ps[i].key == k) res = &ps[i].data;
    return *res;
  }
  // The key must be present. Its first pair is overwritten by the bucket's last, so the order
  // forEach sees can change.
  void remove(const K& k) {
    vec<Pair>& ps = table[index(k)];
    int j = 0;
    for (; j < ps.size() && !(ps[j].key == k); j++) {
    }
    ps[j] = ps.last();
    ps.shrink(1);
    size_--;
  }
  void clear() {
    cap = size_ = 0;
    delete[] table;
    table = nullptr;
  }
  // Visits every pair in bucket order.
  template <class F>
  void forEach(F f) const {
    for (int i = 0; i < cap; i++)
      for (int j = 0; j < table[i].size(); j++) f(table[i][j]);
  }
};

// Region allocator of 32-bit words addressed by offsets.
class RegionAllocator {
  // Growth may move this block, so pointers from lea and references from operator[] do not outlast
  // an alloc, while Ref offsets do.
  uint32_t* memory = nullptr;
  uint32_t sz = 0;
  uint32_t cap = 0;
  uint32_t wasted_ = 0;

 public:
  typedef uint32_t Ref;
  static const Ref Ref_Undef = UINT32_MAX;

  explicit RegionAllocator(uint32_t start_cap = 1024 * 1024) { capacity(start_cap); }
  ~RegionAllocator() { std::free(memory); }
  RegionAllocator(const RegionAllocator&) = delete;
  RegionAllocator& operator=(const RegionAllocator&) = delete;

  uint32_t size() const { return sz; }
  uint32_t cap_() const { return cap; }
  uint32_t wasted() const { return wasted_; }

  void capacity(uint32_t min_cap) {
    if (cap >= min_cap) return;
    uint32_t new_cap = cap;
    while (new_cap < min_cap) {
      // Grows by about five eighths, rounded to even: from 0 the capacities are 2, 4, 8, 14. The +
      // 2 gets it started from zero.
      uint32_t delta = ((new_cap >> 1) + (new_cap >> 3) + 2) & ~1u;
      uint32_t next = new_cap + delta;
      // Unsigned arithmetic wraps around past 32 bits, which shows as a value that did not
      // increase.
      if (next <= new_cap) throw OutOfMemoryException();
      new_cap = next;
    }
    memory = static_cast<uint32_t*>(xrealloc(memory, sizeof(uint32_t) * (size_t)new_cap));
    cap = new_cap;
    return;
  }

  // Returns the offset of the first new word. The words are not initialised.
  Ref alloc(int size) {
    uint32_t prev_sz = sz;
    uint32_t new_sz = sz + (uint32_t)size;
    if (new_sz < prev_sz) throw OutOfMemoryException();
    capacity(new_sz);
    sz = new_sz;
    return prev_sz;
  }
  // Only counts the words as wasted; they are not reused, and size() stays the same.
  void free(int size) { wasted_ += (uint32_t)size; }

  uint32_t& operator[](Ref r) { return memory[r]; }
  const uint32_t& operator[](Ref r) const { return memory[r]; }
  uint32_t* lea(Ref r) { return &memory[r]; }
  const uint32_t* lea(Ref r) const { return &memory[r]; }
  // The inverse of lea; t must point into this region's current block.
  Ref ael(const uint32_t* t) const { return (Ref)(t - memory); }

  // The target's old block is freed and this region is left empty, so its destructor has nothing
  // to release.
  void moveTo(RegionAllocator& to) {
    std::free(to.memory);
    to.memory = memory;
    to.sz = sz;
    to.cap = cap;
    to.wasted_ = wasted_;
    memory = nullptr;
    sz = cap = wasted_ = 0;
  }
};

}  // namespace Tinsat

#endif
