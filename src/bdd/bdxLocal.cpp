// Private memo tables of operations: local caches (direct mapped, several
// key nodes) and node hash tables (chained, entries die after their last
// expected lookup).
#include <algorithm>
#include <cstring>

#include "bdd/bdxInt.h"

namespace {

// Provides two memo tables keyed by arrays of node pointers. A local cache keeps one entry per
// slot, overwrites on collision and holds no references, so entries with dead nodes must be
// cleared before their records are reused. A node hash table chains its items, holds a reference
// to each value and drops an item once its expected lookups are used up. Both take the top bits of
// a 32-bit hash as position, so doubling a table means lowering its shift by one and placing the
// entries again.
inline unsigned int keysHash(DiagramNode** key, unsigned int keysize, int shift) {
  std::uint32_t val = static_cast<std::uint32_t>(bdxWord(key[0])) * BDX_P2;
  for (unsigned int i = 1; i < keysize; i++) val = val * BDX_P1 + static_cast<std::uint32_t>(bdxWord(key[i]));
  return static_cast<unsigned int>(static_cast<std::uint64_t>(val) >> shift);
}

// An entry is keysize + 1 pointers, the value first and the keys after it. A null value marks an
// empty slot.
inline DiagramNode** itemAt(LocalCache* cache, unsigned int pos) {
  return cache->item + static_cast<std::size_t>(pos) * (cache->keysize + 1);
}

inline bool keysEqual(DiagramNode* const* a, DiagramNode* const* b, unsigned int n) {
  for (unsigned int i = 0; i < n; i++) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void localCacheResize(LocalCache* cache) {
  BdxManager* dd = cache->manager;
  DiagramNode** olditem = cache->item;
  unsigned int oldslots = cache->slots;
  unsigned int slots = oldslots << 1;
  std::size_t bytes = static_cast<std::size_t>(slots) * cache->itemsize;
  DiagramNode** item;
  {
    // Failure here is tolerable because the old table still works, so the allocation is tried
    // quietly.
    BdxQuietAlloc quiet;
    item = static_cast<DiagramNode**>(MMalloc(bytes));
  }
  if (item == nullptr) {
    // With maxslots below slots, the test in bdxLocalCacheLookup never asks for growth again.
    cache->maxslots = cache->slots - 1;
    return;
  }
  cache->item = item;
  cache->slots = slots;
  // Has to change before the entries are placed, as keysHash uses it.
  cache->shift--;
  dd->memUsed += static_cast<std::uint64_t>(slots - oldslots) * cache->itemsize;
  std::memset(item, 0, bytes);
  for (unsigned int i = 0; i < oldslots; i++) {
    DiagramNode** old = olditem + static_cast<std::size_t>(i) * (cache->keysize + 1);
    if (old[0] == nullptr) continue;
    DiagramNode** en = itemAt(cache, keysHash(old + 1, cache->keysize, cache->shift));
    // No entry is lost: the new position has one more low bit, so old slot 5 goes to 10 or 11 and
    // no two old slots meet.
    std::memcpy(en, old, cache->itemsize);
  }
  MMfree(olditem);
  // Starting lookUps above zero keeps a few early hits from triggering growth. With 2048 slots and
  // a minHit of 0.5 it starts at 1025.
  cache->lookUps = static_cast<double>(static_cast<int>(cache->slots * cache->minHit + 1));
  cache->hits = 0;
}

// Items of a node hash table.
inline NodeHashItem* hashItemAt(void* base, unsigned int itemsize, unsigned int i) {
  return reinterpret_cast<NodeHashItem*>(static_cast<char*>(base) + static_cast<std::size_t>(i) * itemsize);
}

// Takes an item from the free list, allocating a block of 1023 when the list is empty. The fields
// of the returned item, next included, are stale and the caller must fill them.
NodeHashItem* getHashItem(NodeHashTable* hash) {
  if (hash->nextFree == nullptr) {
    BdxManager* dd = hash->manager;
    std::size_t bytes = static_cast<std::size_t>(1023) * hash->itemsize;
    void* mem;
    {
      BdxQuietAlloc quiet;
      mem = MMalloc(bytes);
    }
    // The reserve is given up only once, and the cache and collection limits are changed along
    // with it. If the second attempt fails too, the error is recorded and null is returned.
    if (mem == nullptr && dd->memoryReserve != nullptr) {
      MMfree(dd->memoryReserve);
      dd->memoryReserve = nullptr;
      dd->maxCacheHard = dd->cacheSlots - 1;
      dd->cacheSlack = -static_cast<int>(dd->cacheSlots + 1);
      for (int i = 0; i < dd->size; i++) dd->subtables[i].maxKeys <<= 2;
      dd->gcFraction = 0.2;
      dd->minDead = static_cast<unsigned int>(0.2 * dd->slots);
      mem = MMalloc(bytes);
    }
    if (mem == nullptr) {
      dd->errorCode = BDX_MEMORY_OUT;
      return nullptr;
    }
    auto* first = static_cast<NodeHashItem*>(mem);
    // The first item of a block serves only to link the blocks for bdxHashTableQuit, which leaves
    // 1022 items for use.
    first->next = reinterpret_cast<NodeHashItem*>(hash->memoryList);
    hash->memoryList = reinterpret_cast<NodeHashItem**>(mem);
    for (unsigned int i = 1; i < 1023; i++) {
      hashItemAt(mem, hash->itemsize, i)->next = i + 1 < 1023 ? hashItemAt(mem, hash->itemsize, i + 1) : nullptr;
    }
    hash->nextFree = hashItemAt(mem, hash->itemsize, 1);
  }
  NodeHashItem* item = hash->nextFree;
  hash->nextFree = item->next;
  return item;
}

// Insertion, lookup and resizing must all use this function, or items would be sought in the wrong
// bucket. Short keys have formulas of their own and longer ones use keysHash.
unsigned int nodeHashPos(const NodeHashTable* hash, DiagramNode** key) {
  std::uint32_t f = static_cast<std::uint32_t>(bdxWord(key[0]));
  std::uint32_t h;
  switch (hash->keysize) {
    case 1:
      h = (f * BDX_P1 + f) * BDX_P2;
      break;
    case 2:
      h = (f * BDX_P1 + static_cast<std::uint32_t>(bdxWord(key[1]))) * BDX_P2;
      break;
    case 3:
      h = ((f + static_cast<std::uint32_t>(bdxWord(key[1]))) * BDX_P1 + static_cast<std::uint32_t>(bdxWord(key[2]))) *
          BDX_P2;
      break;
    default:
      return keysHash(key, hash->keysize, hash->shift);
  }
  return static_cast<unsigned int>(static_cast<std::uint64_t>(h) >> hash->shift);
}

int nodeHashResize(NodeHashTable* hash) {
  unsigned int oldBuckets = hash->numBuckets;
  unsigned int numBuckets = oldBuckets << 1;
  NodeHashItem** buckets;
  {
    BdxQuietAlloc quiet;
    buckets = static_cast<NodeHashItem**>(MMalloc(sizeof(NodeHashItem*) * static_cast<std::size_t>(numBuckets)));
  }
  if (buckets == nullptr) {
    // Failure only means longer chains. Doubling the limit puts off the next attempt, and the
    // result is 1 either way.
    hash->maxsize <<= 1;
    return 1;
  }
  NodeHashItem** old = hash->bucket;
  hash->bucket = buckets;
  hash->numBuckets = numBuckets;
  hash->shift--;
  hash->maxsize <<= 1;
  for (unsigned int j = 0; j < numBuckets; j++) buckets[j] = nullptr;
  for (unsigned int j = 0; j < oldBuckets; j++) {
    NodeHashItem* item = old[j];
    while (item != nullptr) {
      // Saved first, because item->next is overwritten when the item joins its new chain.
      NodeHashItem* next = item->next;
      unsigned int pos = nodeHashPos(hash, item->key);
      item->next = buckets[pos];
      buckets[pos] = item;
      item = next;
    }
  }
  MMfree(old);
  return 1;
}

}  // namespace

// Returns null with errorCode set when memory runs out, leaving nothing allocated. The cache is
// linked into dd->localCaches, which is how the two clearing functions reach it, so it must be
// released with bdxLocalCacheQuit.
LocalCache* bdxLocalCacheInit(BdxManager* dd, unsigned int keySize, unsigned int cacheSize, unsigned int maxCacheSize) {
  auto* cache = static_cast<LocalCache*>(MMalloc(sizeof(LocalCache)));
  if (cache == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  cache->manager = dd;
  cache->keysize = keySize;
  cache->itemsize = (keySize + 1) * sizeof(DiagramNode*);
  // Rounds down to a power of two: a request of 3000 with dd->slots / 2 at 2048 gives a logSize of
  // 11, so 2048 slots and a shift of 21.
  int logSize = bdxComputeFloorLog2(std::max(cacheSize, dd->slots / 2));
  cache->slots = 1u << logSize;
  cache->shift = 32 - logSize;
  std::size_t bytes = static_cast<std::size_t>(cache->slots) * cache->itemsize;
  cache->item = static_cast<DiagramNode**>(MMalloc(bytes));
  if (cache->item == nullptr) {
    MMfree(cache);
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  // May be smaller than slots, in which case the cache simply never grows.
  cache->maxslots = std::min(maxCacheSize, dd->slots);
  cache->minHit = dd->minHit;
  cache->lookUps = static_cast<double>(static_cast<int>(cache->slots * cache->minHit + 1));
  cache->hits = 0;
  std::memset(cache->item, 0, bytes);
  dd->memUsed += bytes + sizeof(LocalCache);
  cache->next = dd->localCaches;
  dd->localCaches = cache;
  return cache;
}

void bdxLocalCacheQuit(LocalCache* cache) {
  BdxManager* dd = cache->manager;
  // Mirrors what creation and each resize added, so it needs the current slots value and must run
  // before the cache is freed.
  dd->memUsed -= static_cast<std::uint64_t>(cache->slots) * cache->itemsize + sizeof(LocalCache);
  LocalCache** link = &dd->localCaches;
  while (*link != nullptr && *link != cache) link = &(*link)->next;
  if (*link == cache) *link = cache->next;
  MMfree(cache->item);
  MMfree(cache);
}

// Overwrites whatever occupies the slot, even an entry for other keys. No reference is taken on
// the value or the keys.
void bdxLocalCacheInsert(LocalCache* cache, DiagramNode** key, DiagramNode* value) {
  DiagramNode** en = itemAt(cache, keysHash(key, cache->keysize, cache->shift));
  std::memcpy(en + 1, key, cache->keysize * sizeof(DiagramNode*));
  en[0] = value;
}

DiagramNode* bdxLocalCacheLookup(LocalCache* cache, DiagramNode** key) {
  cache->lookUps++;
  DiagramNode** en = itemAt(cache, keysHash(key, cache->keysize, cache->shift));
  if (en[0] != nullptr && keysEqual(en + 1, key, cache->keysize)) {
    cache->hits++;
    DiagramNode* value = en[0];
    // The cached node may have died since it was stored, as the cache does not keep it alive. It
    // is reclaimed before being handed out.
    if (Bdx_Regular(value)->ref == 0) bdxReclaim(cache->manager, value);
    return value;
  }
  // Growth is considered only on a miss, and only while hits are a large enough share of lookups.
  // The entry pointer is not used afterwards, since resizing replaces the array.
  if (cache->slots < cache->maxslots && cache->hits > cache->lookUps * cache->minHit) localCacheResize(cache);
  return nullptr;
}

void bdxLocalCacheClearDead(BdxManager* dd) {
  for (LocalCache* cache = dd->localCaches; cache != nullptr; cache = cache->next) {
    for (unsigned int i = 0; i < cache->slots; i++) {
      DiagramNode** en = itemAt(cache, i);
      if (en[0] == nullptr) continue;
      // An entry dies with its value or any one of its keys, because a freed record could be
      // reused at the same address and match falsely. BDX_NON_CONSTANT skips the value test, so
      // its keys alone decide.
      bool dead = en[0] != BDX_NON_CONSTANT && Bdx_Regular(en[0])->ref == 0;
      for (unsigned int k = 0; !dead && k < cache->keysize; k++) dead = Bdx_Regular(en[k + 1])->ref == 0;
      if (dead) en[0] = nullptr;
    }
  }
}

void bdxLocalCacheClearAll(BdxManager* dd) {
  for (LocalCache* cache = dd->localCaches; cache != nullptr; cache = cache->next) {
    // Empties the slots but keeps the array, its size and the hit statistics.
    std::memset(cache->item, 0, static_cast<std::size_t>(cache->slots) * cache->itemsize);
  }
}

NodeHashTable* bdxHashTableInit(BdxManager* dd, unsigned int keySize, unsigned int initSize) {
  auto* hash = static_cast<NodeHashTable*>(MMalloc(sizeof(NodeHashTable)));
  if (hash == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  hash->keysize = keySize;
  hash->itemsize = keySize * sizeof(DiagramNode*) + 24;
  hash->manager = dd;
  hash->nextFree = nullptr;
  hash->memoryList = nullptr;
  hash->size = 0;
  // At least 2 buckets, which keeps the shift at 31 or below. A request of 100 gives 64 buckets
  // and a shift of 26.
  int logSize = bdxComputeFloorLog2(std::max(initSize, 2u));
  hash->numBuckets = 1u << logSize;
  hash->shift = 32 - logSize;
  // Allows two items per bucket on average before bdxHashTableInsert doubles the table.
  hash->maxsize = hash->numBuckets * 2;
  hash->bucket = static_cast<NodeHashItem**>(MMalloc(sizeof(NodeHashItem*) * hash->numBuckets));
  if (hash->bucket == nullptr) {
    MMfree(hash);
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  for (unsigned int i = 0; i < hash->numBuckets; i++) hash->bucket[i] = nullptr;
  return hash;
}

void bdxHashTableQuit(NodeHashTable* hash) {
  BdxManager* dd = hash->manager;
  for (unsigned int i = 0; i < hash->numBuckets; i++) {
    // Values still stored here were not used up by lookups, so their references are dropped now.
    // This has to come before the blocks are freed, because the items live inside them.
    for (NodeHashItem* item = hash->bucket[i]; item != nullptr; item = item->next) {
      Bdx_RecursiveDeref(dd, item->value);
    }
  }
  auto* block = reinterpret_cast<NodeHashItem*>(hash->memoryList);
  while (block != nullptr) {
    NodeHashItem* next = block->next;
    MMfree(block);
    block = next;
  }
  MMfree(hash->bucket);
  MMfree(hash);
}

// Does not look for an equal key: a duplicate goes to the front of the chain and hides the older
// item. Returns 0 when no item can be had, with size and references untouched.
int bdxHashTableInsert(NodeHashTable* hash, DiagramNode** key, DiagramNode* value, std::int64_t count) {
  // Checked before adding: with 4 buckets and a limit of 8, the table doubles on the insertion
  // that finds 9 items. A failed resize does not stop the insertion.
  if (hash->size > hash->maxsize) (void)nodeHashResize(hash);
  NodeHashItem* item = getHashItem(hash);
  if (item == nullptr) return 0;
  hash->size++;
  item->value = value;
  bdxRef(value);
  item->count = count;
  for (unsigned int i = 0; i < hash->keysize; i++) item->key[i] = key[i];
  // Computed after any resize, since the shift may have changed.
  unsigned int pos = nodeHashPos(hash, key);
  item->next = hash->bucket[pos];
  hash->bucket[pos] = item;
  return 1;
}

int bdxHashTableInsert1(NodeHashTable* hash, DiagramNode* f, DiagramNode* value, std::int64_t count) {
  DiagramNode* key[1] = {f};
  return bdxHashTableInsert(hash, key, value, count);
}
int bdxHashTableInsert2(NodeHashTable* hash, DiagramNode* f, DiagramNode* g, DiagramNode* value, std::int64_t count) {
  DiagramNode* key[2] = {f, g};
  return bdxHashTableInsert(hash, key, value, count);
}
int bdxHashTableInsert3(NodeHashTable* hash, DiagramNode* f, DiagramNode* g, DiagramNode* h, DiagramNode* value,
                        std::int64_t count) {
  DiagramNode* key[3] = {f, g, h};
  return bdxHashTableInsert(hash, key, value, count);
}

// Each hit uses up one expected lookup. An item inserted with a count of 2 answers twice and is
// gone at the third call, which returns null.
DiagramNode* bdxHashTableLookup(NodeHashTable* hash, DiagramNode** key) {
  unsigned int pos = nodeHashPos(hash, key);
  NodeHashItem** prev = &hash->bucket[pos];
  for (NodeHashItem* item = *prev; item != nullptr; prev = &item->next, item = item->next) {
    if (!keysEqual(item->key, key, hash->keysize)) continue;
    DiagramNode* value = item->value;
    item->count--;
    if (item->count == 0) {
      // The table's reference is dropped without freeing the node, as it is still to be returned.
      // The caller must reference the value before doing anything that could collect it.
      bdxDeref(value);
      *prev = item->next;
      // The item can be recycled only after the chain has been relinked past it, because both
      // lists use the same next field.
      item->next = hash->nextFree;
      hash->nextFree = item;
      hash->size--;
    }
    return value;
  }
  return nullptr;
}

DiagramNode* bdxHashTableLookup1(NodeHashTable* hash, DiagramNode* f) {
  DiagramNode* key[1] = {f};
  return bdxHashTableLookup(hash, key);
}
DiagramNode* bdxHashTableLookup2(NodeHashTable* hash, DiagramNode* f, DiagramNode* g) {
  DiagramNode* key[2] = {f, g};
  return bdxHashTableLookup(hash, key);
}
DiagramNode* bdxHashTableLookup3(NodeHashTable* hash, DiagramNode* f, DiagramNode* g, DiagramNode* h) {
  DiagramNode* key[3] = {f, g, h};
  return bdxHashTableLookup(hash, key);
}
