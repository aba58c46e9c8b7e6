// The node table (linear probing, grown before it is half full, so every
// probe meets an empty slot) and the node stack of bounded model checking.
#include "checker/core/bmc/bmcHash.h"

#include <cstdint>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"

// Maps node addresses to ints by open addressing and keeps nodes on a growable array stack, both
// starting with 127 places. Lookup and insertion share one probe, which stops at the key or at the
// first empty slot. Insertion moves the slots to an array of double size before the table would
// pass half full, and that free space is what ends the probe for an absent key. Deleting a
// container frees its arrays, not the nodes they point to.
struct Bmc_HashSlot {
  node_ptr key;
  int value;
};

struct Bmc_HashTable_TAG {
  int size;
  int count;
  Bmc_HashSlot* slots;
};

struct Bmc_Stack_TAG {
  int capacity;
  int size;
  node_ptr* items;
};

namespace {

constexpr int kInitialSize = 127;

Bmc_HashSlot* bmc_hash_alloc_slots(int size) {
  auto slots = static_cast<Bmc_HashSlot*>(MMalloc(sizeof(Bmc_HashSlot) * static_cast<size_t>(size)));
  // A null key marks a free slot, so the zeroed array is an empty table.
  if (slots != nullptr) std::memset(slots, 0, sizeof(Bmc_HashSlot) * static_cast<size_t>(size));
  return slots;
}

// The slot holding key, or the empty slot where it would go.
int bmc_hash_probe(const Bmc_HashSlot* slots, int size, node_ptr key) {
  // With 127 slots, a node at address 1280 starts at slot 10 (10 * 127 + 10); after slot 126 the
  // probe wraps to slot 0.
  int i = static_cast<int>(reinterpret_cast<std::uintptr_t>(key) % static_cast<std::uintptr_t>(size));
  while (slots[i].key != nullptr && slots[i].key != key) i = (i + 1) % size;
  return i;
}

}  // namespace

Bmc_Hash Bmc_Hash_new_htable(MarvoEnv_ptr env) {
  auto table = static_cast<Bmc_Hash>(MMalloc(sizeof(Bmc_HashTable_TAG)));
  table->size = kInitialSize;
  table->count = 0;
  table->slots = bmc_hash_alloc_slots(kInitialSize);
  if (table->slots == nullptr) {
    MMfree(table);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Bmc_Hash_new_htable: Out of Memory\n");
  }
  return table;
}

int Bmc_Hash_find(Bmc_Hash table, node_ptr key) {
  const Bmc_HashSlot& slot = table->slots[bmc_hash_probe(table->slots, table->size, key)];
  // A null key matches the empty slot where its probe stops, hence the second test. A stored -1
  // could not be told from an absent key.
  return slot.key == key && key != nullptr ? slot.value : -1;
}

void Bmc_Hash_insert(Bmc_Hash table, node_ptr key, int value) {
  int i = bmc_hash_probe(table->slots, table->size, key);
  // Also leaves for a null key, which equals the key of the empty slot found.
  if (table->slots[i].key == key) return;
  // The 63rd key still fits into 127 slots (63 / 127 < 0.5); the 64th doubles them to 254.
  if (static_cast<double>(table->count + 1) / table->size > 0.5) {
    const int size = table->size * 2;
    Bmc_HashSlot* slots = bmc_hash_alloc_slots(size);
    for (int j = table->size - 1; j >= 0; --j) {
      if (table->slots[j].key == nullptr) continue;
      // A start slot depends on the table size, so every key is probed anew; the index of the new
      // key is recomputed below for the same reason.
      slots[bmc_hash_probe(slots, size, table->slots[j].key)] = table->slots[j];
    }
    MMfree(table->slots);
    table->slots = slots;
    table->size = size;
    i = bmc_hash_probe(slots, size, key);
  }
  table->slots[i].key = key;
  table->slots[i].value = value;
  ++table->count;
}

int Bmc_Hash_size(Bmc_Hash table) { return table->count; }
int Bmc_Hash_capacity(Bmc_Hash table) { return table->size; }

void Bmc_Hash_delete_table(Bmc_Hash table) {
  MMfree(table->slots);
  MMfree(table);
}

Bmc_Stack Bmc_Stack_new_stack(MarvoEnv_ptr env) {
  auto stack = static_cast<Bmc_Stack>(MMalloc(sizeof(Bmc_Stack_TAG)));
  stack->capacity = kInitialSize;
  stack->size = 0;
  stack->items = static_cast<node_ptr*>(MMalloc(sizeof(node_ptr) * kInitialSize));
  if (stack->items == nullptr) {
    MMfree(stack);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Bmc_Stack_new_stack: Out of Memory");
  }
  std::memset(stack->items, 0, sizeof(node_ptr) * kInitialSize);
  return stack;
}

void Bmc_Stack_push(Bmc_Stack stack, node_ptr node) {
  // The 128th push is the first to move the items, to an array of 254.
  if (stack->size == stack->capacity) {
    const int capacity = stack->capacity * 2;
    auto items = static_cast<node_ptr*>(MMalloc(sizeof(node_ptr) * static_cast<size_t>(capacity)));
    std::memcpy(items, stack->items, sizeof(node_ptr) * static_cast<size_t>(stack->size));
    MMfree(stack->items);
    stack->items = items;
    stack->capacity = capacity;
  }
  stack->items[stack->size++] = node;
}

node_ptr Bmc_Stack_pop(Bmc_Stack stack) { return stack->items[--stack->size]; }
node_ptr Bmc_Stack_top(Bmc_Stack stack) { return stack->items[stack->size - 1]; }
int Bmc_Stack_size(Bmc_Stack stack) { return stack->size; }
int Bmc_Stack_capacity(Bmc_Stack stack) { return stack->capacity; }

void Bmc_Stack_delete(Bmc_Stack stack) {
  MMfree(stack->items);
  MMfree(stack);
}
