// The computed table: a direct-mapped, lossy memo of operation results that
// grows while its hit rate stays high.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/mman.h>

#include "bdd/bdxInt.h"

namespace {

// A table of a huge page or more is a fresh mapping, aligned to and advised
// as huge pages: zero already (a zero entry is empty) and faulted in only
// where entries are stored, so that a manager that computes little never
// touches most of it. A smaller one, or one the system will not map, comes
// from calloc.
constexpr std::size_t kMappedFrom = BDX_SLAB_BYTES;

std::size_t cacheBytes(unsigned int slots) { return sizeof(CacheEntry) * (static_cast<std::size_t>(slots) + 1); }

std::size_t mappedBytes(unsigned int slots) { return (cacheBytes(slots) + kMappedFrom - 1) & ~(kMappedFrom - 1); }

// Zeroed memory for a table of `slots` entries (and the one more that
// alignEntries may use); null when there is none. *mapped tells which kind.
CacheEntry* allocCacheMemory(unsigned int slots, bool* mapped) {
  *mapped = false;
  if (cacheBytes(slots) >= kMappedFrom) {
    if (void* mem = bdxMapAligned(mappedBytes(slots), kMappedFrom)) {
      *mapped = true;
      return static_cast<CacheEntry*>(mem);
    }
  }
  auto* mem = static_cast<CacheEntry*>(MMcalloc(static_cast<std::size_t>(slots) + 1, sizeof(CacheEntry)));
  if (mem != nullptr) bdxAdviseHugePages(mem, cacheBytes(slots));
  return mem;
}

void freeCacheMemory(CacheEntry* mem, bool mapped, unsigned int slots) {
  if (mapped) {
    munmap(mem, mappedBytes(slots));
  } else {
    MMfree(mem);
  }
}

// A three-operand key folds the tag into the operands' free low bits (nodes
// are 32-byte aligned; bit 0 is the complement), keeping entries at four
// words; bit 1 set marks the entry as three-operand for the collection.
inline bool tagFits(std::uintptr_t op, const DiagramNode* f, const DiagramNode* g) {
  return (bdxWord(f) & 0xe) == 0 && (bdxWord(g) & 0xe) == 0 && (op & 2) != 0;
}

inline unsigned int cacheHash(std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, int shift) {
  std::uint32_t h =
      ((static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)) * BDX_P1 + static_cast<std::uint32_t>(c)) *
      BDX_P2;
  return static_cast<unsigned int>(static_cast<std::uint64_t>(h) >> shift);
}

CacheEntry* alignEntries(CacheEntry* mem) {
  return reinterpret_cast<CacheEntry*>((bdxWord(mem) + 31) & ~std::uintptr_t(31));
}

// Capacity of the list of stored slots for a table of this size: beyond a
// sixteenth of the table, visiting the listed slots one by one costs about
// what sweeping the whole table in order does.
unsigned int touchedCapFor(unsigned int slots) { return std::max(16u, slots / 16); }

// A fresh, empty list for a table of this many slots; without memory for it
// the list stays incomplete and every sweep visits the whole table.
void resetTouched(BdxManager* dd, unsigned int slots) {
  MMfree(dd->cacheTouched);
  unsigned int cap = touchedCapFor(slots);
  {
    BdxQuietAlloc quiet;
    dd->cacheTouched = static_cast<unsigned int*>(MMalloc(sizeof(unsigned int) * cap));
  }
  dd->cacheTouchedCap = dd->cacheTouched == nullptr ? 0 : cap;
  dd->cacheTouchedCount = dd->cacheTouched == nullptr ? 1 : 0;
}

// Records a slot that goes from empty to full. While the count stays within
// the capacity every full slot is in the list.
inline void noteTouched(BdxManager* dd, unsigned int slot) {
  unsigned int n = dd->cacheTouchedCount;
  if (n > dd->cacheTouchedCap) return;
  if (n < dd->cacheTouchedCap) dd->cacheTouched[n] = slot;
  dd->cacheTouchedCount = n + 1;
}

void storeEntry(BdxManager* dd, std::uintptr_t f, std::uintptr_t g, std::uintptr_t h, DiagramNode* data) {
  // A null result marks an empty entry: a failed operation is never stored.
  TELD_ASSERT(data != nullptr);
  // Direct mapped: the new result simply replaces whatever the slot held.
  const unsigned int slot = cacheHash(f, h, g, dd->cacheShift);
  CacheEntry* entry = &dd->cache[slot];
  if (entry->data != nullptr) {
    dd->cacheCollisions++;
  } else {
    noteTouched(dd, slot);
  }
  dd->cacheInserts++;
  entry->f = f;
  entry->g = g;
  entry->h = h;
  entry->data = data;
}

void cacheMiss(BdxManager* dd) {
  dd->cacheMisses++;
  if (dd->cacheSlack >= 0 && dd->cacheHits > dd->cacheMisses * dd->minHit) bdxCacheResize(dd);
}

DiagramNode* cacheHit(BdxManager* dd, CacheEntry* en, bool zdd) {
  DiagramNode* data = en->data;
  TELD_ASSERT(data != nullptr);
  dd->cacheHits++;
  TELD_ASSERT(!zdd || !Bdx_IsComplement(data));  // ZDD edges are never complemented
  // Entries may name dead nodes until the next collection: a hit revives the
  // result, which the caller is about to reference.
  if (Bdx_Regular(data)->ref == 0) {
    if (zdd)
      bdxReclaimZdd(dd, data);
    else
      bdxReclaim(dd, data);
  }
  return data;
}

DiagramNode* lookup3(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* h, bool zdd) {
  TELD_ASSERT(tagFits(op, f, g));
  std::uintptr_t uf = bdxWord(f) | (op & 0xe);
  std::uintptr_t ug = bdxWord(g) | (op >> 4);
  std::uintptr_t uh = bdxWord(h);
  CacheEntry* en = &dd->cache[cacheHash(uf, uh, ug, dd->cacheShift)];
  if (en->data != nullptr && en->f == uf && en->g == ug && en->h == uh) return cacheHit(dd, en, zdd);
  cacheMiss(dd);
  return nullptr;
}

DiagramNode* lookup2(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, bool zdd) {
  CacheEntry* en = &dd->cache[cacheHash(bdxWord(f), op, bdxWord(g), dd->cacheShift)];
  if (en->data != nullptr && en->f == bdxWord(f) && en->g == bdxWord(g) && en->h == op) return cacheHit(dd, en, zdd);
  cacheMiss(dd);
  return nullptr;
}

DiagramNode* lookup1(BdxManager* dd, std::uintptr_t op, DiagramNode* f, bool zdd) {
  CacheEntry* en = &dd->cache[cacheHash(bdxWord(f), op, bdxWord(f), dd->cacheShift)];
  if (en->data != nullptr && en->f == bdxWord(f) && en->h == op) return cacheHit(dd, en, zdd);
  cacheMiss(dd);
  return nullptr;
}

}  // namespace

int bdxComputeFloorLog2(unsigned int value) {
  int floorLog = 0;
  while (value > 1) {
    floorLog++;
    value >>= 1;
  }
  return floorLog;
}

int bdxInitCache(BdxManager* dd, unsigned int cacheSize, unsigned int maxCacheSize) {
  int logSize = bdxComputeFloorLog2(std::max(cacheSize, dd->slots / 2));
  unsigned int slots = 1u << logSize;
  std::size_t bytes = cacheBytes(slots);
  // The memory comes zeroed, not cleared here: clearing would fault in the
  // whole table at the start of every manager, whether it computes or not.
  bool mapped = false;
  CacheEntry* mem = allocCacheMemory(slots, &mapped);
  if (mem == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  dd->memUsed += bytes;
  dd->cacheMemory = mem;
  dd->cacheMapped = mapped;
  dd->cache = alignEntries(mem);
  dd->cacheSlots = slots;
  dd->cacheShift = 32 - logSize;
  dd->maxCacheHard = maxCacheSize;
  std::int64_t limit = std::min<std::int64_t>(maxCacheSize, bdxCacheBound(dd));
  dd->cacheSlack = static_cast<int>(limit - 2 * static_cast<std::int64_t>(slots));
  dd->minHit = BDX_MIN_HIT / (100.0 - BDX_MIN_HIT);
  dd->cacheHits = 0;
  dd->totalCacheHits = 0;
  dd->cacheCollisions = 0;
  dd->cacheInserts = 0;
  dd->cacheLastInserts = 0;
  dd->cacheDeletions = 0;
  dd->cacheMisses = static_cast<double>(static_cast<int>(slots * dd->minHit + 1));
  dd->totalCacheMisses = -dd->cacheMisses;
  resetTouched(dd, slots);
  return 1;
}

void bdxCacheInsert(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* h,
                    DiagramNode* data) {
  TELD_ASSERT(tagFits(op, f, g));
  storeEntry(dd, bdxWord(f) | (op & 0xe), bdxWord(g) | (op >> 4), bdxWord(h), data);
}

void bdxCacheInsert2(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* data) {
  // Bit 1 of f clear: the collection reads the entry as two-operand.
  TELD_ASSERT((bdxWord(f) & 2) == 0);
  storeEntry(dd, bdxWord(f), bdxWord(g), op, data);
}

void bdxCacheInsert1(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* data) {
  TELD_ASSERT((bdxWord(f) & 2) == 0);
  storeEntry(dd, bdxWord(f), bdxWord(f), op, data);
}

DiagramNode* bdxCacheLookup(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* h) {
  return lookup3(dd, op, f, g, h, false);
}
DiagramNode* bdxCacheLookupZdd(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* h) {
  return lookup3(dd, op, f, g, h, true);
}
DiagramNode* bdxCacheLookup2(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g) {
  return lookup2(dd, op, f, g, false);
}
DiagramNode* bdxCacheLookup2Zdd(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g) {
  return lookup2(dd, op, f, g, true);
}
DiagramNode* bdxCacheLookup1(BdxManager* dd, std::uintptr_t op, DiagramNode* f) { return lookup1(dd, op, f, false); }
DiagramNode* bdxCacheLookup1Zdd(BdxManager* dd, std::uintptr_t op, DiagramNode* f) { return lookup1(dd, op, f, true); }

DiagramNode* bdxConstantLookup(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* h) {
  TELD_ASSERT(tagFits(op, f, g));
  std::uintptr_t uf = bdxWord(f) | (op & 0xe);
  std::uintptr_t ug = bdxWord(g) | (op >> 4);
  std::uintptr_t uh = bdxWord(h);
  CacheEntry* en = &dd->cache[cacheHash(uf, uh, ug, dd->cacheShift)];
  if (en->data != nullptr && en->f == uf && en->g == ug && en->h == uh) {
    dd->cacheHits++;
    return en->data;
  }
  cacheMiss(dd);
  return nullptr;
}

void bdxCacheResize(BdxManager* dd) {
  CacheEntry* oldcache = dd->cache;
  CacheEntry* oldmem = dd->cacheMemory;
  unsigned int oldslots = dd->cacheSlots;
  const bool oldmapped = dd->cacheMapped;
  unsigned int slots = oldslots << 1;
  CacheEntry* mem;
  bool mapped = false;
  {
    BdxQuietAlloc quiet;
    mem = allocCacheMemory(slots, &mapped);
  }
  if (mem == nullptr) {
    dd->maxCacheHard = oldslots - 1;
    dd->cacheSlack = -static_cast<int>(oldslots + 1);
    return;
  }
  dd->cacheSlack -= static_cast<int>(slots);
  dd->cacheShift--;
  dd->memUsed += static_cast<std::uint64_t>(slots - oldslots) * sizeof(CacheEntry);
  CacheEntry* cache = alignEntries(mem);
  resetTouched(dd, slots);
  double moved = 0;
  for (unsigned int i = 0; i < oldslots; i++) {
    CacheEntry* old = &oldcache[i];
    if (old->data == nullptr) continue;
    const unsigned int slot = cacheHash(old->f, old->h, old->g, dd->cacheShift);
    if (cache[slot].data == nullptr) noteTouched(dd, slot);
    cache[slot] = *old;
    moved++;
  }
  freeCacheMemory(oldmem, oldmapped, oldslots);
  dd->cacheMemory = mem;
  dd->cacheMapped = mapped;
  dd->cache = cache;
  dd->cacheSlots = slots;
  // The hash takes the top bits: the table's size is a power of two.
  TELD_ASSERT((slots & (slots - 1)) == 0);
  double offset = static_cast<double>(static_cast<int>(slots * dd->minHit + 1));
  dd->totalCacheMisses += dd->cacheMisses - offset;
  dd->cacheMisses = offset;
  dd->totalCacheHits += dd->cacheHits;
  dd->cacheHits = 0;
  dd->cacheLastInserts = dd->cacheInserts - moved;
}

void bdxCacheFlush(BdxManager* dd) {
  auto drop = [dd](unsigned int i) {
    if (dd->cache[i].data != nullptr) {
      dd->cache[i].data = nullptr;
      dd->cacheDeletions++;
    }
  };
  if (dd->cacheTouchedCount <= dd->cacheTouchedCap) {
    for (unsigned int k = 0; k < dd->cacheTouchedCount; k++) drop(dd->cacheTouched[k]);
  } else {
    for (unsigned int i = 0; i < dd->cacheSlots; i++) drop(i);
  }
  dd->cacheTouchedCount = 0;
  dd->cacheLastInserts = dd->cacheInserts;
}

int bdxCacheProfile(BdxManager* dd, std::FILE* fp) {
  double empty = 0;
  for (unsigned int i = 0; i < dd->cacheSlots; i++) {
    if (dd->cache[i].h == 0) empty++;
  }
  double slots = dd->cacheSlots;
  double used = 100.0 - 100.0 * empty / slots;
  double expected = 100.0 * (1.0 - std::exp(-(dd->cacheInserts - dd->cacheLastInserts) / slots));
  return std::fprintf(fp, "Cache used slots = %.2f%% (expected %.2f%%)\n", used, expected) == EOF ? 0 : 1;
}

void bdxFreeCacheMemory(BdxManager* dd) {
  if (dd->cacheMemory != nullptr) freeCacheMemory(dd->cacheMemory, dd->cacheMapped, dd->cacheSlots);
  dd->cacheMemory = nullptr;
}
