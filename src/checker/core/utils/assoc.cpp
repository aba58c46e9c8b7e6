#include "checker/core/utils/assoc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/fatal.h"

namespace {

hash_ptr make_table(st_compare_func compare, st_hash_func hash, int bins, const char* who,
                    int density = ASSOC_MAX_DENSITY) {
  hash_ptr table = st_init_table_with_params(compare, hash, bins, density, ASSOC_GROW_FACTOR, 0);
  if (table == nullptr) fatal_unreachable_code_msg(__FILE__, __LINE__, who, "%s: Out of Memory", who);
  return table;
}

}  // namespace

int assoc_hash_fun(const void* key, int size) {
  return static_cast<int>(reinterpret_cast<std::uint64_t>(key) % static_cast<std::uint64_t>(size));
}

int assoc_neq_fun(const void* k1, const void* k2) { return k1 != k2 ? 1 : 0; }

// Jenkins' one-at-a-time hash in 32-bit signed wrapping arithmetic, every
// byte taken as a signed char; the absolute value picks the bin.
int assoc_string_key_hash_fun(const void* key, int size) {
  auto add = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  auto shl = [](std::int32_t a, int n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << n); };
  std::int32_t h = 0;
  for (const signed char* p = static_cast<const signed char*>(key); *p != 0; ++p) {
    h = add(h, *p);
    h = add(h, shl(h, 10));
    h ^= h >> 6;
  }
  h = add(h, shl(h, 3));
  h ^= h >> 11;
  h = add(h, shl(h, 15));
  // Widened first so that the most negative value has an absolute value too.
  std::int64_t magnitude = h < 0 ? -static_cast<std::int64_t>(h) : h;
  return static_cast<int>(magnitude % size);
}

int assoc_string_key_neq_fun(const void* k1, const void* k2) {
  if (k1 == k2) return 0;
  return std::strcmp(static_cast<const char*>(k1), static_cast<const char*>(k2)) != 0 ? 1 : 0;
}

assoc_retval delete_entry(void*, void*, void*) { return ASSOC_DELETE; }

hash_ptr new_assoc() { return make_table(assoc_neq_fun, assoc_hash_fun, ASSOC_HASH_SIZE, "new_assoc"); }

hash_ptr new_assoc_with_size(int initial_bins) {
  return make_table(assoc_neq_fun, assoc_hash_fun, initial_bins < 1 ? 1 : initial_bins, "new_assoc_with_size");
}

hash_ptr new_assoc_with_params(st_compare_func compare, st_hash_func hash) {
  return make_table(compare, hash, ASSOC_HASH_SIZE, "new_assoc_with_params");
}

// The caches take the table's own pointer hash (the address in 8-byte
// units, modulo the bins) with no call through the table: nodes made one
// after the other then have their entries in nearby bins, and a cache
// asked for the nodes of a large model in about the order they were made
// reads its bins nearly in sequence.
hash_ptr new_assoc_sparse() { return new_assoc_sparse_with_params(st_ptrcmp, st_ptrhash); }

hash_ptr new_assoc_sparse_with_size(int initial_bins) {
  return make_table(st_ptrcmp, st_ptrhash, initial_bins < 1 ? 1 : initial_bins, "new_assoc_sparse_with_size", 1);
}

hash_ptr new_assoc_sparse_with_params(st_compare_func compare, st_hash_func hash) {
  return make_table(compare, hash, ASSOC_HASH_SIZE, "new_assoc_sparse", 1);
}

hash_ptr new_assoc_sparse_with_params_and_size(st_compare_func compare, st_hash_func hash, int initial_bins) {
  // Keys that are addresses (multiples of 8) would fill one bin in 8 of an
  // even number of bins.
  const int bins = initial_bins < ASSOC_HASH_SIZE ? ASSOC_HASH_SIZE : initial_bins | 1;
  return make_table(compare, hash, bins, "new_assoc_sparse_with_params_and_size", 1);
}

hash_ptr new_assoc_string_key() {
  return make_table(assoc_string_key_neq_fun, assoc_string_key_hash_fun, ASSOC_HASH_SIZE, "new_assoc_string_key");
}

hash_ptr copy_assoc(hash_ptr table) { return st_copy(table); }

hash_ptr assoc_deep_copy(hash_ptr table, assoc_foreach_fn fn) {
  hash_ptr copy = st_init_table_with_params(table->compare, table->hash, table->numBins, table->maxDensity,
                                            table->growFactor, table->reorderFlag);
  st_foreach(table, fn, copy);
  return copy;
}

void* find_assoc(hash_ptr table, const void* key) {
  void* value = nullptr;
  if (st_lookup(table, key, &value)) return value;
  return nullptr;
}

int insert_assoc(hash_ptr table, void* key, void* value) { return st_insert(table, key, value); }

void* remove_assoc(hash_ptr table, void* key) {
  void* value = nullptr;
  if (st_delete(table, &key, &value)) return value;
  return nullptr;
}

void free_assoc(hash_ptr table) { st_free_table(table); }

void clear_assoc(hash_ptr table) { st_foreach(table, delete_entry, nullptr); }

void clear_assoc_and_free_entries(hash_ptr table, assoc_foreach_fn fn) { st_foreach(table, fn, nullptr); }

void clear_assoc_and_free_entries_arg(hash_ptr table, assoc_foreach_fn fn, void* arg) { st_foreach(table, fn, arg); }

void assoc_foreach(hash_ptr table, assoc_foreach_fn fn, void* arg) { st_foreach(table, fn, arg); }

node_ptr assoc_get_keys(hash_ptr table, NodeMgr_ptr nodemgr, bool ignore_nils) {
  node_ptr keys = Nil;
  for (int i = 0; table->bins != nullptr && i < table->numBins; ++i) {
    for (StEntry* e = table->bins[i]; e != nullptr; e = e->next) {
      if (ignore_nils && e->record == nullptr) continue;
      keys = NodeMgr_cons(nodemgr, static_cast<node_ptr>(e->key), keys);
    }
  }
  return keys;
}
