/*
 * Pairs a hash table for finding entries with a doubly linked list for their order of use; the
 * same entry struct sits in both. Inserts and successful lookups move an entry to the most recent
 * end, and evictions take from the other end. When the table drops an entry it calls back into the
 * free function here, which reads removal_mode to learn what to do with the struct. The mode
 * therefore has to be set before a table call that can drop entries.
 */
#include "checker/core/utils/LRUCache.h"

#include <cstdio>
#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"

namespace {

void unlink_entry(LRUCache_ptr self, LRUCacheEntry* e) {
  if (e->prev != nullptr) {
    e->prev->next = e->next;
  } else {
    self->least_recent = e->next;
  }
  if (e->next != nullptr) {
    e->next->prev = e->prev;
  } else {
    self->most_recent = e->prev;
  }
  e->next = nullptr;
  e->prev = nullptr;
}

void link_most_recent(LRUCache_ptr self, LRUCacheEntry* e) {
  e->next = nullptr;
  e->prev = self->most_recent;
  if (self->most_recent != nullptr) {
    self->most_recent->next = e;
  } else {
    self->least_recent = e;
  }
  self->most_recent = e;
}

// Free function of the cache's table: hands key and value on, then deals
// with the entry by the removal mode.
void lru_cache_free_entry_fun(void* key, void* value, void* arg) {
  auto self = static_cast<LRUCache_ptr>(arg);
  auto e = static_cast<LRUCacheEntry*>(value);
  if (self->value_free != nullptr) self->value_free(e->key, e->value, self->value_free_arg);
  (void)key;
  // Mode 0 serves LRUCache_insert, which unlinks the entry itself and uses it again. Mode 2 leaves
  // the neighbours' links alone because the whole list is being dropped with it.
  switch (self->removal_mode) {
    case 0:
      return;
    case 1:
      unlink_entry(self, e);
      std::free(e);
      return;
    case 2:
      std::free(e);
      return;
    default:
      error_unreachable_code();
  }
}

}  // namespace

LRUCache_ptr LRUCache_create(std::uint64_t capacity, OAHashEqFun eq, OAHashHashFun hash, OAHashFreeFun value_free,
                             void* arg) {
  auto self = static_cast<LRUCache_ptr>(MMalloc(sizeof(LRUCache)));
  oa_hash_init(&self->table, eq, hash, lru_cache_free_entry_fun, arg);
  // eq and hash keep the caller's arg, but the free function needs the cache itself to reach the
  // list, the mode and value_free.
  self->table.free_arg = self;
  self->least_recent = nullptr;
  self->most_recent = nullptr;
  // With a capacity of 0 the first insert would go to the eviction branch and read the key of a
  // null least_recent.
  self->capacity = capacity == 0 ? 1 : capacity;
  self->removal_mode = 0;
  self->value_free = value_free;
  self->value_free_arg = arg;
  return self;
}

void LRUCache_destroy(LRUCache_ptr self) {
  self->removal_mode = 2;
  oa_hash_deinit(&self->table);
  std::free(self);
}

bool LRUCache_insert(LRUCache_ptr self, void* key, void* value) {
  bool present = false;
  auto e = static_cast<LRUCacheEntry*>(OAHash_lookup(&self->table, key));
  if (e != nullptr) {
    present = true;
    self->removal_mode = 0;
    OAHash_remove(&self->table, key);
    unlink_entry(self, e);
  } else if (OAHash_get_size(&self->table) < self->capacity) {
    e = static_cast<LRUCacheEntry*>(MMalloc(sizeof(LRUCacheEntry)));
  } else {
    // With capacity 2, inserting A and B, looking up A and then inserting C evicts B; its struct
    // is reused for C, and the list runs A, C.
    e = self->least_recent;
    self->removal_mode = 0;
    OAHash_remove(&self->table, e->key);
    unlink_entry(self, e);
  }
  OAHash_insert(&self->table, key, e);
  link_most_recent(self, e);
  e->key = key;
  e->value = value;
  return present;
}

void* LRUCache_lookup(LRUCache_ptr self, const void* key) {
  auto e = static_cast<LRUCacheEntry*>(OAHash_lookup(&self->table, key));
  if (e == nullptr) return nullptr;
  // This also holds for a lone entry: unlinking sets both list ends to null, and linking points
  // both at it again.
  unlink_entry(self, e);
  link_most_recent(self, e);
  return e->value;
}

bool LRUCache_remove(LRUCache_ptr self, const void* key) {
  self->removal_mode = 1;
  bool removed = OAHash_remove(&self->table, key);
  self->removal_mode = 0;
  return removed;
}

void LRUCache_clear(LRUCache_ptr self) {
  self->removal_mode = 2;
  OAHash_clear(&self->table);
  self->removal_mode = 0;
  self->least_recent = nullptr;
  self->most_recent = nullptr;
}

void LRUCache_iter_values(LRUCache_ptr self, std::uint64_t iter, void** key, void** value) {
  void* entry = nullptr;
  OAHash_iter_values(&self->table, iter, key, &entry);
  if (value != nullptr) *value = static_cast<LRUCacheEntry*>(entry)->value;
}
