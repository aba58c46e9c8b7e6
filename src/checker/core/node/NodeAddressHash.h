// The slot of a node in an open-addressing table keyed by node address,
// chosen so that nodes made one after the other land in nearby slots.
#ifndef TELD_CHECKER_CORE_NODE_NODEADDRESSHASH_H
#define TELD_CHECKER_CORE_NODE_NODEADDRESSHASH_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "checker/core/node/node.h"
#include "kit/HugePages.h"

// Nodes are made in order and asked for in about the same order (a
// circuit's gates, a model's declarations): a fully mixed hash would turn
// every question on a table of millions into a cache and TLB miss, while
// this one keeps the nodes of each 64 KB of records together (their order
// kept, 8 bytes to a slot unit) and scatters only those windows. A window
// goes to a block of slots of its own length, aligned: windows placed at
// any slot overlap in part, and the keys of a large expression (records
// of every other slot unit) then pile up where several overlap into runs
// of thousands of slots that each question walks.
inline std::size_t node_address_slot(const void* node, std::size_t mask) {
  constexpr unsigned kWindowBits = 13;
  const auto units = reinterpret_cast<std::uintptr_t>(node) >> 3;
  const std::uint64_t window = units >> kWindowBits;
  const std::uint64_t block = (window * UINT64_C(0x9E3779B97F4A7C15)) >> 20;
  return static_cast<std::size_t>((block << kWindowBits) | (units & ((1u << kWindowBits) - 1))) & mask;
}

// A map from non-null nodes to values of V, by open addressing over
// node_address_slot: one probe of adjacent slots per question, no
// allocation per entry. Removal shifts the following entries back, so
// there are no tombstones.
template <typename V>
class NodeSlotMap {
 public:
  // The value of key, or null.
  V* find(node_ptr key) {
    if (count_ == 0) return nullptr;
    Slot& slot = slots_[place(slots_, key)];
    return slot.key == nullptr ? nullptr : &slot.value;
  }
  const V* find(node_ptr key) const { return const_cast<NodeSlotMap*>(this)->find(key); }
  bool contains(node_ptr key) const { return find(key) != nullptr; }
  // The value of key, made from V() when the key is new.
  V& operator[](node_ptr key) {
    if (2 * (count_ + 1) > slots_.size()) grow(slots_.empty() ? 16 : 2 * slots_.size());
    Slot& slot = slots_[place(slots_, key)];
    if (slot.key == nullptr) {
      slot.key = key;
      slot.value = V();
      ++count_;
    }
    return slot.value;
  }
  // Whether key was there.
  bool erase(node_ptr key) {
    if (count_ == 0) return false;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = place(slots_, key);
    if (slots_[hole].key == nullptr) return false;
    slots_[hole].key = nullptr;
    --count_;
    // Each entry of the run after the hole moves into it when the hole lies
    // between the entry's home slot and the entry (cyclically).
    for (std::size_t i = (hole + 1) & mask; slots_[i].key != nullptr; i = (i + 1) & mask) {
      const std::size_t home = node_address_slot(slots_[i].key, mask);
      if (((i - home) & mask) >= ((i - hole) & mask)) {
        slots_[hole] = std::move(slots_[i]);
        slots_[i].key = nullptr;
        hole = i;
      }
    }
    return true;
  }
  // Starts loading the slot where a question on key starts.
  void prefetch(node_ptr key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[node_address_slot(key, slots_.size() - 1)]);
  }
  std::size_t size() const { return count_; }
  // fn(key, value) for every entry, in slot order.
  template <typename Fn>
  void for_each(Fn fn) {
    for (Slot& slot : slots_) {
      if (slot.key != nullptr) fn(slot.key, slot.value);
    }
  }
  void reserve(std::size_t n) {
    std::size_t size = slots_.empty() ? 16 : slots_.size();
    while (2 * n > size) size *= 2;
    if (size > slots_.size()) grow(size);
  }

 private:
  struct Slot {
    node_ptr key = nullptr;
    V value{};
  };
  // The slot of key, or the free slot where it goes.
  // Tables of millions of slots are read at random: huge pages over all of
  // the storage.
  using Slots = std::vector<Slot, teld::LargeAllocator<Slot>>;
  static std::size_t place(const Slots& slots, node_ptr key) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = node_address_slot(key, mask);
    while (slots[i].key != nullptr && slots[i].key != key) i = (i + 1) & mask;
    return i;
  }
  void grow(std::size_t size) {
    Slots bigger(size);
    for (Slot& slot : slots_) {
      if (slot.key != nullptr) bigger[place(bigger, slot.key)] = std::move(slot);
    }
    slots_.swap(bigger);
  }
  Slots slots_;  // a power of two of slots, at most half full
  std::size_t count_ = 0;
};

#endif
