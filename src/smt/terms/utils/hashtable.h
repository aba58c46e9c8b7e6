#ifndef ZOLT_UTILS_HASHTABLE_H
#define ZOLT_UTILS_HASHTABLE_H

// The solver's chained hash table with prime bucket counts and pooled nodes,
// and its two faces HashMap and HashSet.

#include "kit/Assert.h"
#include "smt/terms/utils/memory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zolt {

class Term_;

// Hash functor for key types that hash themselves.
template <class T>
struct Hasher {
  uint64_t operator()(const T& t) const { return t.hash(); }
};

namespace hsh {

inline constexpr uint64_t primes[28] = {
    31ULL,       73ULL,        151ULL,       313ULL,       643ULL,        1291ULL,       2593ULL,
    5233ULL,     10501ULL,     21013ULL,     42073ULL,     84181ULL,      168451ULL,     337219ULL,
    674701ULL,   1349473ULL,   2699299ULL,   5398891ULL,   10798093ULL,   21596719ULL,   43193641ULL,
    86387383ULL, 172775299ULL, 345550609ULL, 691101253ULL, 1382202559ULL, 2764405229ULL, 4294867387ULL,
};

inline uint64_t hash_text(const char* s) {
  uint64_t h = 0;
  for (; *s; ++s) {
    h = h * 5 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(*s)));
  }
  return h;
}

// h modulo primes[i]: a division by a constant for each prime, so that no
// bucket index pays a hardware division.
inline uint64_t mod_prime(uint64_t h, unsigned i) {
  switch (i) {
#define ZOLT_HSH_MOD_CASE(k) \
  case k:                    \
    return h % primes[k];
    ZOLT_HSH_MOD_CASE(0)
    ZOLT_HSH_MOD_CASE(1)
    ZOLT_HSH_MOD_CASE(2)
    ZOLT_HSH_MOD_CASE(3)
    ZOLT_HSH_MOD_CASE(4)
    ZOLT_HSH_MOD_CASE(5)
    ZOLT_HSH_MOD_CASE(6)
    ZOLT_HSH_MOD_CASE(7)
    ZOLT_HSH_MOD_CASE(8)
    ZOLT_HSH_MOD_CASE(9)
    ZOLT_HSH_MOD_CASE(10)
    ZOLT_HSH_MOD_CASE(11)
    ZOLT_HSH_MOD_CASE(12)
    ZOLT_HSH_MOD_CASE(13)
    ZOLT_HSH_MOD_CASE(14)
    ZOLT_HSH_MOD_CASE(15)
    ZOLT_HSH_MOD_CASE(16)
    ZOLT_HSH_MOD_CASE(17)
    ZOLT_HSH_MOD_CASE(18)
    ZOLT_HSH_MOD_CASE(19)
    ZOLT_HSH_MOD_CASE(20)
    ZOLT_HSH_MOD_CASE(21)
    ZOLT_HSH_MOD_CASE(22)
    ZOLT_HSH_MOD_CASE(23)
    ZOLT_HSH_MOD_CASE(24)
    ZOLT_HSH_MOD_CASE(25)
    ZOLT_HSH_MOD_CASE(26)
    ZOLT_HSH_MOD_CASE(27)
#undef ZOLT_HSH_MOD_CASE
    default:
      return h;
  }
}

// The index of n in primes; bucket counts are always one of them.
inline unsigned prime_index(uint64_t n) {
  unsigned i = 0;
  while (i < 27 && primes[i] < n) {
    ++i;
  }
  return i;
}

template <class K>
struct hash;

// Pointers hash by address.
template <class K>
struct hash<K*> {
  uint64_t operator()(K* p) const { return reinterpret_cast<uintptr_t>(p); }
};

// Terms hash by their id; the term class provides get_id().
template <>
struct hash<const Term_*> {
  template <class T = Term_>
  uint64_t operator()(const T* t) const {
    return t->get_id();
  }
};

template <>
struct hash<unsigned long> {
  uint64_t operator()(unsigned long v) const { return v; }
};

template <>
struct hash<long> {
  uint64_t operator()(long v) const { return static_cast<uint64_t>(v); }
};

template <>
struct hash<int> {
  uint64_t operator()(int v) const { return static_cast<uint64_t>(static_cast<int64_t>(v)); }
};

template <>
struct hash<char*> {
  uint64_t operator()(const char* s) const { return hash_text(s); }
};

template <>
struct hash<const char*> {
  uint64_t operator()(const char* s) const { return hash_text(s); }
};

template <>
struct hash<std::string> {
  uint64_t operator()(const std::string& s) const { return hash_text(s.c_str()); }
};

template <class K>
struct GetKey_identity {
  const K& operator()(const K& v) const { return v; }
};

template <class K, class T>
struct GetKey_pair {
  const K& operator()(const std::pair<K, T>& v) const { return v.first; }
};

template <class V, class G, class K, class H, class E>
class Hashtable {
 public:
  struct Bucket {
    Bucket* next;
    V value;
  };

  static_assert(alignof(Bucket) <= alignof(void*), "hash table values must not need more than pointer alignment");

 private:
  using Pool = MemoryPool<sizeof(Bucket)>;
  using BucketVec = std::vector<Bucket*>;

 public:
  template <bool Const>
  class IterT {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = V;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const V*, V*>;
    using reference = std::conditional_t<Const, const V&, V&>;

    IterT() : buckets_(nullptr), nbuckets_(0), index_(0), node_(nullptr) {}
    IterT(const BucketVec* b, std::size_t nb, std::size_t idx, Bucket* node)
        : buckets_(b), nbuckets_(nb), index_(idx), node_(node) {}
    // An iterator converts to a const one.
    template <bool C = Const, class = std::enable_if_t<C>>
    IterT(const IterT<false>& o) : buckets_(o.buckets_), nbuckets_(o.nbuckets_), index_(o.index_), node_(o.node_) {}

    reference operator*() const { return node_->value; }
    pointer operator->() const { return &node_->value; }

    IterT& operator++() {
      node_ = node_->next;
      if (!node_) {
        ++index_;
        skip_empty();
      }
      return *this;
    }
    IterT operator++(int) {
      IterT old = *this;
      ++*this;
      return old;
    }

    friend bool operator==(const IterT& a, const IterT& b) { return a.node_ == b.node_; }
    friend bool operator!=(const IterT& a, const IterT& b) { return a.node_ != b.node_; }

   private:
    friend class Hashtable;
    friend class IterT<!Const>;

    void skip_empty() {
      while (index_ < nbuckets_ && !(*buckets_)[index_]) {
        ++index_;
      }
      node_ = index_ < nbuckets_ ? (*buckets_)[index_] : nullptr;
    }

    const BucketVec* buckets_;
    std::size_t nbuckets_;
    std::size_t index_;
    Bucket* node_;
  };

  using Iter = IterT<false>;
  using iterator = IterT<false>;
  using const_iterator = IterT<true>;
  using value_type = V;
  using key_type = K;

  explicit Hashtable(const H& h = H(), const E& e = E())
      : buckets_(primes[0], nullptr), prime_(0), count_(0), hash_(h), eq_(e) {}

  Hashtable(const Hashtable& other)
      : buckets_(other.buckets_.size(), nullptr), prime_(other.prime_), count_(0), hash_(other.hash_), eq_(other.eq_) {
    try {
      copy_chains(other);
    } catch (...) {
      destroy_values();
      throw;
    }
  }

  Hashtable& operator=(const Hashtable& other) {
    if (this == &other) {
      return *this;
    }
    destroy_values();
    buckets_.assign(other.buckets_.size(), nullptr);
    prime_ = other.prime_;
    hash_ = other.hash_;
    eq_ = other.eq_;
    try {
      copy_chains(other);
    } catch (...) {
      destroy_values();
      throw;
    }
    return *this;
  }

  ~Hashtable() {
    // Entries with nothing to destroy need no walk over the chains: the
    // pool gives its chunks back whole.
    if constexpr (!std::is_trivially_destructible_v<Bucket>) {
      destroy_values();
    }
  }

  std::pair<iterator, bool> insert(const V& value) {
    std::size_t idx;
    Bucket* node;
    bool added = do_insert(value, idx, node);
    return {make_iter(idx, node), added};
  }

  bool do_insert(const V& value, std::size_t& idx, Bucket*& node) {
    maybe_grow();
    const K& key = getkey_(value);
    idx = bucket_of(key);
    node = find_in_bucket(idx, key);
    if (node) {
      return false;
    }
    node = link_new(idx, value);
    return true;
  }

  Bucket* new_Bucket(const V& value) {
    void* cell = pool_.allocate();
    try {
      return ::new (cell) Bucket{nullptr, value};
    } catch (...) {
      pool_.deallocate(cell);
      throw;
    }
  }

  iterator find(const K& key) {
    if (count_ == 0) {
      return end();
    }
    std::size_t idx = bucket_of(key);
    Bucket* node = find_in_bucket(idx, key);
    return node ? make_iter(idx, node) : end();
  }

  const_iterator find(const K& key) const { return const_cast<Hashtable*>(this)->find(key); }

  // The entry of value's key, or value added when the key has none (second
  // true). The table grows only when it adds, as after a find that fails
  // and an insert, and the key is hashed once.
  std::pair<iterator, bool> find_or_insert(const V& value) {
    const K& key = getkey_(value);
    const uint64_t h = hash_(key);
    if (count_ != 0) {
      const std::size_t idx = static_cast<std::size_t>(mod_prime(h, prime_));
      if (Bucket* node = find_in_bucket(idx, key)) {
        return {make_iter(idx, node), false};
      }
    }
    maybe_grow();
    const std::size_t idx = static_cast<std::size_t>(mod_prime(h, prime_));
    return {make_iter(idx, link_new(idx, value)), true};
  }

  // Removes the entry an iterator of this table points at (not end()).
  void erase(iterator it) {
    Bucket** link = &buckets_[it.index_];
    while (*link != it.node_) {
      link = &(*link)->next;
    }
    *link = it.node_->next;
    it.node_->~Bucket();
    pool_.deallocate(it.node_);
    --count_;
  }

  std::size_t count(const K& key) const { return find(key) != end() ? 1 : 0; }

  bool erase(const K& key) {
    if (count_ == 0) {
      return false;
    }
    std::size_t idx = bucket_of(key);
    Bucket** link = &buckets_[idx];
    while (*link && !eq_(getkey_((*link)->value), key)) {
      link = &(*link)->next;
    }
    Bucket* node = *link;
    if (!node) {
      return false;
    }
    *link = node->next;
    node->~Bucket();
    pool_.deallocate(node);
    --count_;
    return true;
  }

  // A table that grew large once and now holds few values (a memo emptied
  // per query) goes back to the size those values need: emptying walks
  // every bucket, so each later clear stays proportional to its values.
  void clear(bool release = false) {
    const uint64_t held = count_;
    destroy_values();
    if (release) {
      BucketVec(buckets_.size(), nullptr).swap(buckets_);
    } else if (held != 0 && held * 8 < buckets_.size()) {
      try {
        rebuild(next_prime(held * 2));
      } catch (const std::bad_alloc&) {
        // The table stays empty and valid at its size.
      }
    }
  }

  iterator begin() {
    iterator it(&buckets_, buckets_.size(), 0, nullptr);
    it.skip_empty();
    return it;
  }
  iterator end() { return iterator(&buckets_, buckets_.size(), buckets_.size(), nullptr); }
  const_iterator begin() const { return const_cast<Hashtable*>(this)->begin(); }
  const_iterator end() const { return const_cast<Hashtable*>(this)->end(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::size_t bucket_count() const { return buckets_.size(); }

 protected:
  // Applies the growth rule that precedes every operation that may add.
  void maybe_grow() {
    std::size_t n = buckets_.size();
    if (static_cast<float>(count_) / static_cast<float>(n) > 0.7f) {
      rebuild(next_prime(n + 1));
    }
  }

  std::size_t bucket_of(const K& key) const { return static_cast<std::size_t>(mod_prime(hash_(key), prime_)); }

  Bucket* find_in_bucket(std::size_t idx, const K& key) const {
    for (Bucket* b = buckets_[idx]; b; b = b->next) {
      if (eq_(getkey_(b->value), key)) {
        return b;
      }
    }
    return nullptr;
  }

  // Makes a node for value and puts it at the front of bucket idx.
  Bucket* link_new(std::size_t idx, const V& value) {
    Bucket* node = new_Bucket(value);
    node->next = buckets_[idx];
    buckets_[idx] = node;
    ++count_;
    return node;
  }

  iterator make_iter(std::size_t idx, Bucket* node) { return iterator(&buckets_, buckets_.size(), idx, node); }

 private:
  static std::size_t next_prime(uint64_t atleast) {
    for (uint64_t p : primes) {
      if (p >= atleast) {
        return static_cast<std::size_t>(p);
      }
    }
    return static_cast<std::size_t>(primes[27]);
  }

  void rebuild(std::size_t n) {
    if (n == buckets_.size()) {
      return;
    }
    BucketVec fresh(n, nullptr);  // may throw; the table is left as it was
    const unsigned prime = prime_index(n);
    for (Bucket* b : buckets_) {
      while (b) {
        Bucket* next = b->next;
        std::size_t idx = static_cast<std::size_t>(mod_prime(hash_(getkey_(b->value)), prime));
        b->next = fresh[idx];
        fresh[idx] = b;
        b = next;
      }
    }
    buckets_.swap(fresh);
    prime_ = prime;
  }

  void copy_chains(const Hashtable& other) {
    for (std::size_t i = 0; i < other.buckets_.size(); ++i) {
      Bucket** tail = &buckets_[i];
      for (Bucket* b = other.buckets_[i]; b; b = b->next) {
        Bucket* node = new_Bucket(b->value);
        *tail = node;
        tail = &node->next;
        ++count_;
      }
    }
  }

  // Walks the buckets only as far as the last value: tables emptied
  // often (per query) stay cheap to empty however many buckets they grew.
  void destroy_values() {
    for (std::size_t i = 0; count_ != 0 && i < buckets_.size(); ++i) {
      Bucket* b = buckets_[i];
      while (b) {
        Bucket* next = b->next;
        b->~Bucket();
        pool_.deallocate(b);
        --count_;
        b = next;
      }
      buckets_[i] = nullptr;
    }
    count_ = 0;
  }

  Pool pool_;
  BucketVec buckets_;
  unsigned prime_;  // buckets_.size() is primes[prime_]
  uint64_t count_;
  [[no_unique_address]] H hash_;
  [[no_unique_address]] E eq_;
  [[no_unique_address]] G getkey_;
};

template <class K, class H = hash<K>, class E = std::equal_to<K>>
class HashSet : public Hashtable<K, GetKey_identity<K>, K, H, E> {
  using Base = Hashtable<K, GetKey_identity<K>, K, H, E>;

 public:
  using Base::Base;
};

template <class K, class T, class H = hash<K>, class E = std::equal_to<K>>
class HashMap : public Hashtable<std::pair<K, T>, GetKey_pair<K, T>, K, H, E> {
  using Base = Hashtable<std::pair<K, T>, GetKey_pair<K, T>, K, H, E>;

 public:
  using Base::Base;
  using mapped_type = T;

  T& operator[](const K& key) {
    this->maybe_grow();
    std::size_t idx = this->bucket_of(key);
    typename Base::Bucket* node = this->find_in_bucket(idx, key);
    if (!node) {
      node = this->link_new(idx, std::pair<K, T>(key, T()));
    }
    return node->value.second;
  }
};

}  // namespace hsh
}  // namespace zolt

#endif
