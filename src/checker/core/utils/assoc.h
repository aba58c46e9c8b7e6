// hash_ptr: the everyday map of the structure-based layers, a chained hash
// table keyed by pointer identity (new_assoc) or by C-string content
// (new_assoc_string_key). A fresh table has 127 bins and grows to twice as
// many (made odd) when a new key arrives at a density of 5 entries per bin.
// The table owns neither keys nor values. A null value cannot be told from
// a missing key by find_assoc.
#ifndef TELD_CHECKER_CORE_UTILS_ASSOC_H
#define TELD_CHECKER_CORE_UTILS_ASSOC_H

#include <utility>
#include <vector>

#include "bdd/st.h"

typedef StHashTable* hash_ptr;
typedef struct node* node_ptr;
typedef struct NodeMgr_TAG* NodeMgr_ptr;

// Callback of the walks: (key, value, argument) returning ASSOC_CONTINUE,
// ASSOC_STOP or ASSOC_DELETE (drop the entry just visited and go on).
typedef st_retval assoc_retval;
typedef st_foreach_func assoc_foreach_fn;
#define ASSOC_CONTINUE ST_CONTINUE
#define ASSOC_STOP ST_STOP
#define ASSOC_DELETE ST_DELETE

#define ASSOC_HASH_SIZE 127
#define ASSOC_MAX_DENSITY 5
#define ASSOC_GROW_FACTOR 2.0

hash_ptr new_assoc();
hash_ptr new_assoc_with_size(int initial_bins);
hash_ptr new_assoc_with_params(st_compare_func compare, st_hash_func hash);
// Tables that grow at one entry per bin on average (not five), keyed by
// address in 8-byte units (nearby nodes, nearby bins): for caches asked for
// every node of large models, never walked in an order that matters.
hash_ptr new_assoc_sparse();
hash_ptr new_assoc_sparse_with_size(int initial_bins);
hash_ptr new_assoc_sparse_with_params(st_compare_func compare, st_hash_func hash);
// The same with room for about initial_bins entries before it grows (an
// odd number of bins, as growth keeps it).
hash_ptr new_assoc_sparse_with_params_and_size(st_compare_func compare, st_hash_func hash, int initial_bins);
hash_ptr new_assoc_string_key();
hash_ptr copy_assoc(hash_ptr table);
// A table with the parameters and current number of bins of `table`, filled
// by fn(key, value, new table) called on every entry of `table`.
hash_ptr assoc_deep_copy(hash_ptr table, assoc_foreach_fn fn);
void* find_assoc(hash_ptr table, const void* key);
// 1 when the key was present (its value replaced), 0 when it was added.
int insert_assoc(hash_ptr table, void* key, void* value);
// The removed value, null when the key was absent.
void* remove_assoc(hash_ptr table, void* key);
void free_assoc(hash_ptr table);
void clear_assoc(hash_ptr table);
void clear_assoc_and_free_entries(hash_ptr table, assoc_foreach_fn fn);
void clear_assoc_and_free_entries_arg(hash_ptr table, assoc_foreach_fn fn, void* arg);
void assoc_foreach(hash_ptr table, assoc_foreach_fn fn, void* arg);
// A new cons list of the keys (only those with a non-null value when
// ignore_nils is true), each put in front, so the list runs opposite to
// the walk order.
node_ptr assoc_get_keys(hash_ptr table, NodeMgr_ptr nodemgr, bool ignore_nils);

int assoc_hash_fun(const void* key, int size);
int assoc_neq_fun(const void* k1, const void* k2);
int assoc_string_key_hash_fun(const void* key, int size);
int assoc_string_key_neq_fun(const void* k1, const void* k2);
assoc_retval delete_entry(void* key, void* value, void* arg);

// The entries of table in walk order, as keys K and values V: a snapshot
// that stays valid while the table is rewritten.
template <typename K, typename V>
std::vector<std::pair<K, V>> assoc_entries(hash_ptr table) {
  std::vector<std::pair<K, V>> out;
  assoc_foreach(
      table,
      [](void* key, void* value, void* arg) -> assoc_retval {
        static_cast<std::vector<std::pair<K, V>>*>(arg)->emplace_back(static_cast<K>(key), static_cast<V>(value));
        return ASSOC_CONTINUE;
      },
      &out);
  return out;
}

#endif
