// A cache of at most `capacity` entries: an OAHash from keys to entries of
// a recency list. Inserting a new key into a full cache evicts the least
// recently used entry. value_free (when set) receives every key and value
// that leaves the cache. The OAHash iterator functions apply to the cache
// through OA_HASH(cache); LRUCache_iter_values gives the cached values.
#ifndef TELD_CHECKER_CORE_UTILS_LRUCACHE_H
#define TELD_CHECKER_CORE_UTILS_LRUCACHE_H

#include <cstdint>

#include "checker/core/utils/OAHash.h"

struct LRUCacheEntry {
  LRUCacheEntry* next;  // more recent
  LRUCacheEntry* prev;  // less recent
  void* key;
  void* value;
};

typedef struct LRUCache_TAG {
  OAHash table;  // key -> entry; must stay first
  LRUCacheEntry* least_recent;
  LRUCacheEntry* most_recent;
  std::uint64_t capacity;
  int removal_mode;  // 0 keep the entry, 1 unlink and free it, 2 free it
  OAHashFreeFun value_free;
  void* value_free_arg;
} LRUCache;
typedef LRUCache* LRUCache_ptr;

#define LRU_CACHE(x) (reinterpret_cast<LRUCache_ptr>(x))

// capacity 0 is taken as 1; arg goes to eq, hash and value_free.
LRUCache_ptr LRUCache_create(std::uint64_t capacity, OAHashEqFun eq, OAHashHashFun hash, OAHashFreeFun value_free,
                             void* arg);
void LRUCache_destroy(LRUCache_ptr self);
// True when the key was present. The entry becomes the most recent.
bool LRUCache_insert(LRUCache_ptr self, void* key, void* value);
// The value (the entry becomes the most recent), or null.
void* LRUCache_lookup(LRUCache_ptr self, const void* key);
bool LRUCache_remove(LRUCache_ptr self, const void* key);
void LRUCache_clear(LRUCache_ptr self);
void LRUCache_iter_values(LRUCache_ptr self, std::uint64_t iter, void** key, void** value);

#endif
