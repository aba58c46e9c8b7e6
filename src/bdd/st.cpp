#include "bdd/st.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bdd/util.h"
#include "kit/HugePages.h"

namespace {

unsigned ptr_bin(const void* key, int modulus) {
  auto word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key) >> 3);
  return word % static_cast<std::uint32_t>(modulus);
}

int num_bin(const void* key, int modulus) {
  auto value = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(key));
  // |value| computed unsigned so that the most negative word is defined.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return static_cast<int>(magnitude % static_cast<std::uint64_t>(modulus));
}

int bin_of(const StHashTable* table, const void* key) {
  if (table->hash == st_ptrhash) return static_cast<int>(ptr_bin(key, table->numBins));
  if (table->hash == st_numhash) return num_bin(key, table->numBins);
  return table->hash(key, table->numBins);
}

bool keys_equal(const StHashTable* table, const void* a, const void* b) {
  if (table->compare == st_ptrcmp || table->compare == st_numcmp) return a == b;
  return table->compare(a, b) == 0;
}

// Finds the entry of key in its bin; *link is the pointer that refers to it
// (after moving it to the front when the table reorders). Null when absent.
StEntry* find_entry(StHashTable* table, const void* key, int bin) {
  if (table->bins == nullptr) return nullptr;
  StEntry** link = &table->bins[bin];
  StEntry* e = *link;
  while (e != nullptr && !keys_equal(table, key, e->key)) {
    link = &e->next;
    e = *link;
  }
  if (e != nullptr && table->reorderFlag && link != &table->bins[bin]) {
    *link = e->next;
    e->next = table->bins[bin];
    table->bins[bin] = e;
  }
  return e;
}

constexpr std::size_t kClearedBinsFrom = std::size_t(64) << 10;

// Memory for n bins (not cleared): a table of millions of entries, read at
// random, takes huge pages.
void* alloc_bins(std::size_t n) {
  const std::size_t bytes = sizeof(StEntry*) * n;
  if (bytes < teld::kHugePageBytes) return MMalloc(bytes);
  void* bins = teld::alloc_large(bytes);
  // Without huge pages, an ordinary block (whose failure is reported as
  // every other).
  return bins != nullptr ? bins : MMalloc(bytes);
}

// The bin count of one growth from `bins`.
int grown_bins(const StHashTable* table, int bins) {
  double wanted = table->growFactor * bins;
  int grown = wanted >= INT_MAX ? INT_MAX : static_cast<int>(wanted);
  if (grown % 2 == 0) grown += 1;
  if (grown < 1) grown = 1;
  return grown;
}

// Re-links every entry into new_num_bins bins; false (table unchanged) when
// the bins cannot be allocated.
bool relink(StHashTable* table, int new_num_bins) {
  int old_num_bins = table->numBins;
  StEntry** old_bins = table->bins;
  auto** new_bins = static_cast<StEntry**>(alloc_bins(static_cast<std::size_t>(new_num_bins)));
  if (new_bins == nullptr) return false;
  for (int i = 0; i < new_num_bins; ++i) new_bins[i] = nullptr;
  table->numBins = new_num_bins;
  table->bins = new_bins;
  for (int i = 0; i < old_num_bins; ++i) {
    StEntry* e = old_bins[i];
    while (e != nullptr) {
      StEntry* next = e->next;
      int b = bin_of(table, e->key);
      e->next = new_bins[b];
      new_bins[b] = e;
      e = next;
    }
  }
  MMfree(old_bins);
  return true;
}

// Grows the table once; false (table unchanged) when the bins cannot be
// allocated.
bool rehash(StHashTable* table) { return relink(table, grown_bins(table, table->numBins)); }

// The bins of a table that has never held an entry, made at its first
// insertion: a program keeps many tables that stay empty (one set per
// feature of each component), and their bins would be most of its memory.
//
// Every insertion reads its bin before it writes it: in fresh pages from
// calloc the read maps the zero page and the write then copies it, two
// faults a page. Bins from 64 KB on are cleared at once instead (a table
// that large is there for entries enough to reach most of its pages).
bool make_bins(StHashTable* table) {
  const auto n = static_cast<std::size_t>(table->numBins);
  const bool clear = sizeof(StEntry*) * n >= kClearedBinsFrom;
  table->bins = static_cast<StEntry**>(clear ? alloc_bins(n) : MMcalloc(n, sizeof(StEntry*)));
  if (table->bins == nullptr) return false;
  if (clear) std::memset(table->bins, 0, sizeof(StEntry*) * n);
  return true;
}

constexpr int kFirstBlockEntries = 2;
constexpr int kMostBlockEntries = 1024;
// Entries then come in blocks of a huge page (the link included).
constexpr int kLargeBlocksFrom = 65536;
constexpr int kLargeBlockEntries = int(teld::kHugePageBytes / sizeof(StEntry)) - 1;

// A block starts with the link to the block made before it.
StEntry* block_entries(void* block) { return reinterpret_cast<StEntry*>(static_cast<char*>(block) + sizeof(StEntry)); }

void init_entries(StHashTable* table) {
  table->blocks = nullptr;
  table->spare = nullptr;
  table->room = 0;
  table->block_entries = 0;
  table->reserved = 0;
}

// An entry for the table, null when no block can be allocated.
StEntry* take_entry(StHashTable* table) {
  if (table->spare != nullptr) {
    StEntry* e = table->spare;
    table->spare = e->next;
    return e;
  }
  if (table->room == 0) {
    int entries =
        table->block_entries == 0 ? kFirstBlockEntries : std::min(2 * table->block_entries, kMostBlockEntries);
    // A table of a large model takes its entries from huge pages.
    if (table->numEntries >= kLargeBlocksFrom || table->reserved >= kLargeBlocksFrom) entries = kLargeBlockEntries;
    // One entry's room more, for the link. A huge page's block holds the
    // whole entries that fit in it, a few bytes short of the page: it is
    // asked for as the page itself.
    const std::size_t bytes = sizeof(StEntry) * static_cast<std::size_t>(entries + 1);
    void* block = entries == kLargeBlockEntries ? teld::alloc_large(teld::kHugePageBytes) : nullptr;
    if (block == nullptr) block = MMalloc(bytes);
    if (block == nullptr) return nullptr;
    *static_cast<void**>(block) = table->blocks;
    table->blocks = block;
    table->block_entries = entries;
    table->room = entries;
  }
  return &block_entries(table->blocks)[table->block_entries - table->room--];
}

void give_entry(StHashTable* table, StEntry* e) {
  e->next = table->spare;
  table->spare = e;
}

void free_entries(StHashTable* table) {
  for (void* block = table->blocks; block != nullptr;) {
    void* next = *static_cast<void**>(block);
    MMfree(block);
    block = next;
  }
  init_entries(table);
}

// Adds a new entry at the head of its bin, growing first when dense.
StEntry* add_entry(StHashTable* table, void* key, void* record) {
  if (table->bins == nullptr && !make_bins(table)) return nullptr;
  if (table->numEntries / table->numBins >= table->maxDensity) {
    if (!rehash(table)) return nullptr;
  }
  StEntry* e = take_entry(table);
  if (e == nullptr) return nullptr;
  int b = bin_of(table, key);
  e->key = key;
  e->record = record;
  e->next = table->bins[b];
  table->bins[b] = e;
  table->numEntries++;
  return e;
}

}  // namespace

StHashTable* st_init_table_with_params(st_compare_func compare, st_hash_func hash, int size, int density,
                                       double growFactor, int reorderFlag) {
  auto* table = static_cast<StHashTable*>(MMalloc(sizeof(StHashTable)));
  if (table == nullptr) return nullptr;
  if (size < 1) size = 1;
  table->compare = compare;
  table->hash = hash;
  table->numEntries = 0;
  table->maxDensity = density;
  table->growFactor = growFactor;
  table->reorderFlag = reorderFlag;
  table->numBins = size;
  init_entries(table);
  table->bins = nullptr;  // made by the first insertion
  return table;
}

StHashTable* st_init_table(st_compare_func compare, st_hash_func hash) {
  return st_init_table_with_params(compare, hash, ST_DEFAULT_INIT_TABLE_SIZE, ST_DEFAULT_MAX_DENSITY,
                                   ST_DEFAULT_GROW_FACTOR, ST_DEFAULT_REORDER_FLAG);
}

void st_free_table(StHashTable* table) {
  if (table == nullptr) return;
  free_entries(table);
  MMfree(table->bins);
  MMfree(table);
}

int st_reserve(StHashTable* table, int entries) {
  table->reserved = entries;
  // Below a density of 1 every insertion grows the table whatever its
  // bins: room made now would only add to that growth.
  if (table->maxDensity <= 0) return 1;
  // The insertion of the last entry grows the table while the entries
  // before it, divided by the bins, reach the density.
  int bins = table->numBins;
  while (entries > 0 && (entries - 1) / bins >= table->maxDensity) {
    const int grown = grown_bins(table, bins);
    if (grown <= bins) break;
    bins = grown;
  }
  if (bins == table->numBins) return 1;
  if (table->bins == nullptr) {
    table->numBins = bins;  // made at the first insertion
    return 1;
  }
  return relink(table, bins) ? 1 : ST_OUT_OF_MEM;
}

int st_lookup(StHashTable* table, const void* key, void** record) {
  StEntry* e = find_entry(table, key, bin_of(table, key));
  if (e == nullptr) return 0;
  if (record != nullptr) *record = e->record;
  return 1;
}

int st_lookup_int(StHashTable* table, const void* key, int* value) {
  StEntry* e = find_entry(table, key, bin_of(table, key));
  if (e == nullptr) return 0;
  if (value != nullptr) *value = static_cast<int>(reinterpret_cast<std::intptr_t>(e->record));
  return 1;
}

int st_insert(StHashTable* table, void* key, void* record) {
  StEntry* e = find_entry(table, key, bin_of(table, key));
  if (e != nullptr) {
    e->record = record;
    return 1;
  }
  return add_entry(table, key, record) == nullptr ? ST_OUT_OF_MEM : 0;
}

int st_add_direct(StHashTable* table, void* key, void* record) {
  return add_entry(table, key, record) == nullptr ? ST_OUT_OF_MEM : 1;
}

int st_find_or_add(StHashTable* table, void* key, void*** slot) {
  StEntry* e = find_entry(table, key, bin_of(table, key));
  int result = 1;
  if (e == nullptr) {
    e = add_entry(table, key, nullptr);
    if (e == nullptr) return ST_OUT_OF_MEM;
    result = 0;
  }
  if (slot != nullptr) *slot = &e->record;
  return result;
}

int st_find(StHashTable* table, const void* key, void*** slot) {
  StEntry* e = find_entry(table, key, bin_of(table, key));
  if (e == nullptr) return 0;
  if (slot != nullptr) *slot = &e->record;
  return 1;
}

int st_delete(StHashTable* table, void** key, void** record) {
  if (table->bins == nullptr) return 0;
  int b = bin_of(table, *key);
  StEntry** link = &table->bins[b];
  StEntry* e = *link;
  while (e != nullptr && !keys_equal(table, *key, e->key)) {
    link = &e->next;
    e = *link;
  }
  if (e == nullptr) return 0;
  *link = e->next;
  *key = e->key;
  if (record != nullptr) *record = e->record;
  give_entry(table, e);
  table->numEntries--;
  return 1;
}

int st_delete_int(StHashTable* table, void** key, int* value) {
  void* record = nullptr;
  if (!st_delete(table, key, &record)) return 0;
  if (value != nullptr) *value = static_cast<int>(reinterpret_cast<std::intptr_t>(record));
  return 1;
}

StHashTable* st_copy(StHashTable* old) {
  auto* table = static_cast<StHashTable*>(MMalloc(sizeof(StHashTable)));
  if (table == nullptr) return nullptr;
  *table = *old;
  init_entries(table);
  // An empty table's copy has the same bin count, its bins made when used.
  table->bins = nullptr;
  if (old->numEntries == 0) return table;
  if (!make_bins(table)) {
    MMfree(table);
    return nullptr;
  }
  for (int i = 0; i < old->numBins; ++i) {
    for (StEntry* e = old->bins[i]; e != nullptr; e = e->next) {
      StEntry* copy = take_entry(table);
      if (copy == nullptr) {
        st_free_table(table);
        return nullptr;
      }
      copy->key = e->key;
      copy->record = e->record;
      copy->next = table->bins[i];
      table->bins[i] = copy;
    }
  }
  return table;
}

int st_foreach(StHashTable* table, st_foreach_func func, void* arg) {
  for (int i = 0; table->bins != nullptr && i < table->numBins; ++i) {
    StEntry** link = &table->bins[i];
    StEntry* e = *link;
    while (e != nullptr) {
      switch (func(e->key, e->record, arg)) {
        case ST_STOP:
          return 0;
        case ST_DELETE:
          *link = e->next;
          give_entry(table, e);
          table->numEntries--;
          e = *link;
          break;
        default:  // ST_CONTINUE; any other answer also moves on, so a walk always ends
          link = &e->next;
          e = *link;
          break;
      }
    }
  }
  return 1;
}

StGenerator* st_init_gen(StHashTable* table) {
  auto* gen = static_cast<StGenerator*>(MMalloc(sizeof(StGenerator)));
  if (gen == nullptr) return nullptr;
  gen->table = table;
  gen->nextEntry = nullptr;
  gen->index = 0;
  return gen;
}

namespace {
StEntry* next_of(StGenerator* gen) {
  if (gen->nextEntry == nullptr) {
    StHashTable* table = gen->table;
    if (table->bins == nullptr) return nullptr;
    while (gen->index < table->numBins && table->bins[gen->index] == nullptr) gen->index++;
    if (gen->index >= table->numBins) return nullptr;
    gen->nextEntry = table->bins[gen->index++];
  }
  StEntry* e = gen->nextEntry;
  gen->nextEntry = e->next;
  return e;
}
}  // namespace

int st_gen(StGenerator* gen, void** key, void** record) {
  StEntry* e = next_of(gen);
  if (e == nullptr) return 0;
  if (key != nullptr) *key = e->key;
  if (record != nullptr) *record = e->record;
  return 1;
}

int st_gen_int(StGenerator* gen, void** key, int* value) {
  StEntry* e = next_of(gen);
  if (e == nullptr) return 0;
  if (key != nullptr) *key = e->key;
  if (value != nullptr) *value = static_cast<int>(reinterpret_cast<std::intptr_t>(e->record));
  return 1;
}

void st_free_gen(StGenerator* gen) { MMfree(gen); }

int st_strhash(const void* string, int modulus) {
  std::uint32_t h = 0;  // wraps like signed 32-bit arithmetic
  for (const auto* s = static_cast<const signed char*>(string); *s != 0; ++s) {
    h = h * 997u + static_cast<std::uint32_t>(static_cast<std::int32_t>(*s));
  }
  auto sh = static_cast<std::int64_t>(static_cast<std::int32_t>(h));
  if (sh < 0) sh = -sh;
  return static_cast<int>(sh % modulus);
}

int st_ptrhash(const void* key, int modulus) { return static_cast<int>(ptr_bin(key, modulus)); }

int st_numhash(const void* key, int modulus) { return num_bin(key, modulus); }

int st_ptrcmp(const void* key1, const void* key2) { return key1 != key2; }

int st_numcmp(const void* key1, const void* key2) { return key1 != key2; }

int st_strcmp(const void* key1, const void* key2) {
  return std::strcmp(static_cast<const char*>(key1), static_cast<const char*>(key2));
}
