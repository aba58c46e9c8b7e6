// Chained hash table mapping one machine word to one machine word, with
// caller-supplied hash and comparison, optional move-to-front on access and
// growth by density. Keys and records are never owned by the table.
#ifndef TELD_BDD_ST_H
#define TELD_BDD_ST_H

#include <cstdint>

// Result of an insertion that could not allocate; the table is unchanged.
#define ST_OUT_OF_MEM -10000

#define ST_DEFAULT_INIT_TABLE_SIZE 11
#define ST_DEFAULT_MAX_DENSITY 5
#define ST_DEFAULT_GROW_FACTOR 2.0
#define ST_DEFAULT_REORDER_FLAG 0

// 0 when the keys are equal.
typedef int (*st_compare_func)(const void* key1, const void* key2);
// A bin index in 0 .. modulus - 1.
typedef int (*st_hash_func)(const void* key, int modulus);

// What a st_foreach callback asks for.
enum st_retval { ST_CONTINUE = 0, ST_STOP = 1, ST_DELETE = 2 };
typedef st_retval (*st_foreach_func)(void* key, void* record, void* arg);

struct StEntry {
  void* key;
  void* record;
  StEntry* next;
};

struct StHashTable {
  st_compare_func compare;
  st_hash_func hash;
  int numBins;
  int numEntries;
  int maxDensity;
  int reorderFlag;
  double growFactor;
  StEntry** bins;  // numBins chains; null until the first insertion
  // The entries are carved from blocks of the table's own (each twice the
  // last, up to a bound), so that an entry costs no allocation of its own
  // and the table goes in one pass over its blocks: `blocks` chains them,
  // `spare` holds entries given back, `room` counts the entries of the
  // newest block not handed out, `block_entries` its size.
  void* blocks;
  StEntry* spare;
  int room;
  int block_entries;
  // The entries the last st_reserve announced: a table announced large
  // takes its entries from huge pages from the first on.
  int reserved;
};

struct StGenerator {
  StHashTable* table;
  StEntry* nextEntry;
  int index;
};

StHashTable* st_init_table_with_params(st_compare_func compare, st_hash_func hash, int size, int density,
                                       double growFactor, int reorderFlag);
StHashTable* st_init_table(st_compare_func compare, st_hash_func hash);
void st_free_table(StHashTable* table);
// Grows the table at once to the bins its insertions would reach by the
// time it holds `entries`, so that a table filled by a known number of
// insertions is re-linked once, not at every step of its growth: 1, or
// ST_OUT_OF_MEM (table unchanged).
int st_reserve(StHashTable* table, int entries);

int st_lookup(StHashTable* table, const void* key, void** record);
int st_lookup_int(StHashTable* table, const void* key, int* value);
int st_insert(StHashTable* table, void* key, void* record);
int st_add_direct(StHashTable* table, void* key, void* record);
int st_find_or_add(StHashTable* table, void* key, void*** slot);
int st_find(StHashTable* table, const void* key, void*** slot);
int st_delete(StHashTable* table, void** key, void** record);
int st_delete_int(StHashTable* table, void** key, int* value);
StHashTable* st_copy(StHashTable* table);
int st_foreach(StHashTable* table, st_foreach_func func, void* arg);

StGenerator* st_init_gen(StHashTable* table);
int st_gen(StGenerator* gen, void** key, void** record);
int st_gen_int(StGenerator* gen, void** key, int* value);
void st_free_gen(StGenerator* gen);

int st_strhash(const void* string, int modulus);
int st_ptrhash(const void* key, int modulus);
int st_numhash(const void* key, int modulus);
int st_ptrcmp(const void* key1, const void* key2);
int st_numcmp(const void* key1, const void* key2);

// String keys compare with strcmp: st_init_table(st_strcmp, st_strhash).
int st_strcmp(const void* key1, const void* key2);

inline int st_count(const StHashTable* table) { return table->numEntries; }
inline int st_is_member(StHashTable* table, const void* key) { return st_lookup(table, key, nullptr); }

// Walks every entry; the generator is freed when the walk ends. Leaving the
// loop early (break/return) leaves it to the caller to free the generator.
#define st_foreach_item(table, gen, key, record) \
  for ((gen) = st_init_gen(table); st_gen((gen), (key), (record)) || (st_free_gen(gen), 0);)

#define st_foreach_item_int(table, gen, key, value) \
  for ((gen) = st_init_gen(table); st_gen_int((gen), (key), (value)) || (st_free_gen(gen), 0);)

#endif
