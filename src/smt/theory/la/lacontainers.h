#ifndef ZOLT_LA_LACONTAINERS_H
#define ZOLT_LA_LACONTAINERS_H

// Containers over LA variable indices: a sorted set with lazy deletion, a
// plain sorted set, a dense map from variable to value, and the bound stack
// of one variable.

#include "kit/Assert.h"
#include "smt/theory/la/deltanumber.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zolt::la {

// Sorted variables; an erased entry stays in place as a tombstone until
// fewer than a quarter of the entries are live, so a column that shrinks and
// grows again during pivoting seldom moves.
class VarSet {
 public:
  // (variable << 1) | erased
  using VarFlag = int32_t;

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = const int*;
    using reference = int;

    iterator() = default;
    iterator(const VarFlag* pos, const VarFlag* end) : pos_(pos), end_(end) { skip(); }
    int operator*() const { return *pos_ >> 1; }
    iterator& operator++() {
      ++pos_;
      skip();
      return *this;
    }
    iterator operator++(int) {
      iterator r = *this;
      ++*this;
      return r;
    }
    bool operator==(const iterator& o) const { return pos_ == o.pos_; }
    bool operator!=(const iterator& o) const { return pos_ != o.pos_; }

   private:
    void skip() {
      while (pos_ != end_ && (*pos_ & 1)) {
        ++pos_;
      }
    }
    const VarFlag* pos_ = nullptr;
    const VarFlag* end_ = nullptr;
  };

  std::pair<iterator, bool> insert(int v) {
    auto it = lower_bound(v);
    if (it != entries.end() && (*it >> 1) == v) {
      if ((*it & 1) == 0) {
        return {at(it), false};
      }
      *it &= ~1;
      ++count;
      return {at(it), true};
    }
    it = entries.insert(it, static_cast<VarFlag>(v) << 1);
    ++count;
    return {at(it), true};
  }

  bool erase(int v) {
    auto it = lower_bound(v);
    if (it == entries.end() || (*it >> 1) != v || (*it & 1)) {
      return false;
    }
    *it |= 1;
    --count;
    if (4 * count < entries.size()) {
      // Compacted in place: the list keeps its capacity for the
      // entries that pivoting brings back.
      entries.erase(std::remove_if(entries.begin(), entries.end(), [](VarFlag f) { return (f & 1) != 0; }),
                    entries.end());
    }
    return true;
  }

  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) {
      insert(*first);
    }
  }

  bool contains(int v) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), v, [](VarFlag f, int x) { return (f >> 1) < x; });
    return it != entries.end() && (*it >> 1) == v && (*it & 1) == 0;
  }

  iterator begin() const { return iterator(entries.data(), entries.data() + entries.size()); }
  iterator end() const {
    const VarFlag* e = entries.data() + entries.size();
    return iterator(e, e);
  }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  void clear() {
    entries.clear();
    count = 0;
  }
  void reserve(std::size_t n) { entries.reserve(n); }
  // this := this | o over the live entries of both: a few entries into
  // a long list go to their places, otherwise a fresh merged list without
  // tombstones.
  void unite(const VarSet& o) {
    std::vector<VarFlag> merged;
    unite(o, merged);
  }
  // The same, merging through the caller's buffer, so that a set whose
  // own list is large enough allocates nothing.
  void unite(const VarSet& o, std::vector<VarFlag>& merged) {
    // Pivots unite the few rows of the entering column into every column
    // of the pivot row, long ones included: most entries are there
    // already, and a copy of the whole list for each made every pivot
    // cost the sum of those columns' lengths.
    if (8 * o.count < count) {
      for (int v : o) {
        insert(v);
      }
      return;
    }
    merged.clear();
    merged.reserve(count + o.count);
    auto a = begin();
    auto b = o.begin();
    while (a != end() || b != o.end()) {
      int v;
      if (b == o.end() || (a != end() && *a < *b)) {
        v = *a++;
      } else if (a == end() || *b < *a) {
        v = *b++;
      } else {
        v = *a++;
        ++b;
      }
      merged.push_back(static_cast<VarFlag>(v) << 1);
    }
    entries.assign(merged.begin(), merged.end());
    count = entries.size();
  }

  // Slots held, erased ones included.
  std::size_t slots() const { return entries.size(); }
  const VarFlag* data() const { return entries.data(); }

 private:
  std::vector<VarFlag>::iterator lower_bound(int v) {
    // Erased entries keep their place in the order.
    return std::lower_bound(entries.begin(), entries.end(), v, [](VarFlag f, int x) { return (f >> 1) < x; });
  }
  iterator at(std::vector<VarFlag>::iterator it) {
    return iterator(entries.data() + (it - entries.begin()), entries.data() + entries.size());
  }

  std::vector<VarFlag> entries;
  std::size_t count = 0;
};

// Variables gathered in any order, each once, at a constant cost per
// insertion (a sorted list moves its tail at each one), and read in
// increasing order once sorted.
class VarGatherSet {
 public:
  void insert(int v) {
    TELD_ASSERT(v >= 0);
    const auto i = static_cast<std::size_t>(v);
    if (i >= present.size()) {
      present.resize(std::max(i + 1, 2 * present.size()), false);
    }
    if (!present[i]) {
      present[i] = true;
      vars.push_back(v);
    }
  }
  // The variables in increasing order.
  const std::vector<int>& sorted() {
    std::sort(vars.begin(), vars.end());
    return vars;
  }
  void clear() {
    for (int v : vars) {
      present[static_cast<std::size_t>(v)] = false;
    }
    vars.clear();
  }

 private:
  std::vector<int> vars;      // each gathered variable once, in the order gathered
  std::vector<bool> present;  // by variable: gathered
};

// Variables in strictly increasing order, without tombstones.
class VarSparseSet {
 public:
  using const_iterator = std::vector<int>::const_iterator;

  std::pair<const_iterator, bool> insert(int v) {
    auto it = std::lower_bound(vars.begin(), vars.end(), v);
    if (it != vars.end() && *it == v) {
      return {it, false};
    }
    it = vars.insert(it, v);
    return {it, true};
  }

  bool erase(int v) {
    auto it = std::lower_bound(vars.begin(), vars.end(), v);
    if (it == vars.end() || *it != v) {
      return false;
    }
    vars.erase(it);
    return true;
  }

  // Erases every variable of sorted (ascending) in one pass over the set:
  // erasing many one at a time moves the rest of the set each time.
  void erase_sorted(const std::vector<int>& sorted) {
    TELD_ASSERT(std::is_sorted(sorted.begin(), sorted.end()));
    std::size_t j = 0;
    auto gone = sorted.begin();
    for (int v : vars) {
      while (gone != sorted.end() && *gone < v) ++gone;
      if (gone != sorted.end() && *gone == v) continue;
      vars[j++] = v;
    }
    vars.resize(j);
  }

  bool contains(int v) const { return std::binary_search(vars.begin(), vars.end(), v); }
  bool empty() const { return vars.empty(); }
  std::size_t size() const { return vars.size(); }
  const_iterator begin() const { return vars.begin(); }
  const_iterator end() const { return vars.end(); }

 private:
  std::vector<int> vars;
};

// The bound stack of one variable: every element holds both bounds after one
// change; the bottom sentinel {-1, false, -inf, +inf} is never popped.
class VariableBounds {
 public:
  struct BoundElement {
    int32_t constraint;
    bool is_upper;
    DNumber lower;
    DNumber upper;
  };

  VariableBounds() { stack.push_back(BoundElement{-1, false, DNumber::minus_inf(), DNumber::plus_inf()}); }

  const BoundElement& top() const { return stack.back(); }
  void push(const BoundElement& e) { stack.push_back(e); }
  void pop() { stack.pop_back(); }
  std::size_t size() const { return stack.size(); }
  const BoundElement& operator[](std::size_t i) const { return stack[i]; }

  // "{ <constraint,is_upper,lower,upper> ; ... } ", top of the stack first.
  std::string to_str() const {
    std::string s = "{ ";
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      s.append("<").append(std::to_string(it->constraint)).append(it->is_upper ? ",1," : ",0,");
      s.append(it->lower.to_str()).append(",").append(it->upper.to_str()).append("> ; ");
    }
    // The closing brace takes the place of the last separator.
    s.replace(s.size() - 2, 1, "}");
    return s;
  }

 private:
  std::vector<BoundElement> stack;
};

// Dense map from variable to T, grown on access to max(2 * size, v + 1).
// With Tracked, access marks the key present and the present keys can be
// iterated in increasing order.
template <class T, bool Grow, bool Tracked>
class VarMap {
  static_assert(Grow, "every map over variables grows on access");

 public:
  T& operator[](int v) {
    std::size_t i = static_cast<std::size_t>(v);
    if (i >= values.size()) {
      grow(i);
    }
    if constexpr (Tracked) {
      if (!present[i]) {
        present[i] = 1;
        ++count;
      }
    }
    return values[i];
  }

  std::size_t size() const { return values.size(); }
  // The growth on access, kept out of line so that the access itself
  // (every value read of the simplex) stays small enough to inline.
  [[gnu::noinline]] void grow(std::size_t i) {
    std::size_t n = std::max(2 * values.size(), i + 1);
    values.resize(n);
    if constexpr (Tracked) {
      present.resize(n, 0);
    }
  }
  // Makes room for keys below n without marking any present.
  void reserve(std::size_t n) {
    if (n > values.size()) {
      values.resize(n);
      if constexpr (Tracked) {
        present.resize(n, 0);
      }
    }
  }
  // Drops a key: its slot goes back to T's default and stops counting.
  void remove(int v) {
    static_assert(Tracked, "only tracked maps know their keys");
    std::size_t i = static_cast<std::size_t>(v);
    if (i < present.size() && present[i]) {
      values[i] = T();
      present[i] = 0;
      --count;
    }
  }
  // The value of a present key, null otherwise; never creates an entry.
  const T* find(int v) const {
    static_assert(Tracked, "only tracked maps know their keys");
    return has_key(v) ? &values[static_cast<std::size_t>(v)] : nullptr;
  }
  // Number of present keys (tracked maps).
  std::size_t num_keys() const { return count; }
  bool has_key(int v) const {
    static_assert(Tracked, "only tracked maps know their keys");
    return static_cast<std::size_t>(v) < present.size() && present[v];
  }

  // Iteration over present keys: the skipping is done in the comparison,
  // so the increment costs nothing.
  class KeyIterator {
   public:
    KeyIterator(const std::vector<char>* p, std::size_t pos) : present_(p), pos_(pos) {}
    bool operator!=(const KeyIterator& o) {
      advance();
      const_cast<KeyIterator&>(o).advance();
      return pos_ != o.pos_;
    }
    KeyIterator& operator++() {
      ++pos_;
      return *this;
    }
    int operator*() {
      advance();
      return static_cast<int>(pos_);
    }

   private:
    void advance() {
      while (pos_ < present_->size() && !(*present_)[pos_]) {
        ++pos_;
      }
    }
    const std::vector<char>* present_;
    std::size_t pos_;
  };

  KeyIterator keys_begin() const { return KeyIterator(&present, 0); }
  KeyIterator keys_end() const { return KeyIterator(&present, present.size()); }

  // (key, value) pairs of the present keys.
  class VarMapIterator {
   public:
    VarMapIterator(std::vector<T>* v, const std::vector<char>* p, std::size_t pos)
        : values_(v), present_(p), pos_(pos) {
      skip();
    }
    std::pair<int, T&> operator*() const { return {static_cast<int>(pos_), (*values_)[pos_]}; }
    VarMapIterator& operator++() {
      ++pos_;
      skip();
      return *this;
    }
    bool operator!=(const VarMapIterator& o) const { return pos_ != o.pos_; }
    bool operator==(const VarMapIterator& o) const { return pos_ == o.pos_; }

   private:
    void skip() {
      while (pos_ < present_->size() && !(*present_)[pos_]) {
        ++pos_;
      }
    }
    std::vector<T>* values_;
    const std::vector<char>* present_;
    std::size_t pos_;
  };

  VarMapIterator begin() { return VarMapIterator(&values, &present, 0); }
  VarMapIterator end() { return VarMapIterator(&values, &present, present.size()); }

 private:
  std::vector<T> values;
  std::vector<char> present;
  std::size_t count = 0;
};

}  // namespace zolt::la

#endif
