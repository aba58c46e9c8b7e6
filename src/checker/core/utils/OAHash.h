// Open-addressing hash table with caller-given equality, hash and free
// functions. Small tables live in eight slots inside the record. Keys must
// be neither null nor the all-ones pointer (the mark of a deleted slot).
// The table owns nothing: the free function (when set) receives every key
// and value that leaves it.
#ifndef TELD_CHECKER_CORE_UTILS_OAHASH_H
#define TELD_CHECKER_CORE_UTILS_OAHASH_H

#include <cstdint>

typedef bool (*OAHashEqFun)(const void* stored_key, const void* key, void* arg);
typedef std::uint64_t (*OAHashHashFun)(const void* key, void* arg);
typedef void (*OAHashFreeFun)(void* key, void* value, void* arg);

struct OAHashSlot {
  std::uint64_t hash;
  void* key;
  void* value;
};

#define OA_HASH_INLINE_SLOTS 8

typedef struct OAHash_TAG {
  std::uint64_t fill;  // live or deleted slots
  std::uint64_t used;  // live slots
  std::uint64_t mask;  // slots - 1
  OAHashSlot* table;   // small_table or an allocated array
  OAHashSlot small_table[OA_HASH_INLINE_SLOTS];
  void* arg;       // given to eq and hash
  void* free_arg;  // given to free
  OAHashEqFun eq;
  OAHashHashFun hash;
  OAHashFreeFun free;
} OAHash;
typedef OAHash* OAHash_ptr;

#define OA_HASH(x) (reinterpret_cast<OAHash_ptr>(x))

// arg becomes both the callback and the free argument; free may be null.
OAHash_ptr OAHash_create(OAHashEqFun eq, OAHashHashFun hash, OAHashFreeFun free, void* arg);
void oa_hash_init(OAHash_ptr self, OAHashEqFun eq, OAHashHashFun hash, OAHashFreeFun free, void* arg);
void oa_hash_deinit(OAHash_ptr self);
void OAHash_destroy(OAHash_ptr self);
// A table with the same slots and callbacks; keys and values are shared.
OAHash_ptr OAHash_copy(const OAHash_ptr self);

// True when an equal key was present (the old key and value went to free).
bool OAHash_insert(OAHash_ptr self, void* key, void* value);
void* OAHash_lookup(OAHash_ptr self, const void* key);
bool OAHash_has_key(OAHash_ptr self, const void* key);
bool OAHash_remove(OAHash_ptr self, const void* key);
std::uint64_t OAHash_get_size(const OAHash_ptr self);
void OAHash_clear(OAHash_ptr self);

// Iteration over the live slots in index order:
//   for (auto i = OAHash_get_first_iter(h); !OAHash_iter_is_end(h, i);
//        i = OAHash_iter_next(h, i)) OAHash_iter_values(h, i, &k, &v);
// An insertion of a new key may rebuild the table and end the walk.
std::uint64_t OAHash_get_first_iter(const OAHash_ptr self);
std::uint64_t OAHash_iter_next(const OAHash_ptr self, std::uint64_t iter);
bool OAHash_iter_is_end(const OAHash_ptr self, std::uint64_t iter);
void OAHash_iter_values(const OAHash_ptr self, std::uint64_t iter, void** key, void** value);

bool OAHash_pointer_eq_fun(const void* k1, const void* k2, void* arg);
std::uint64_t OAHash_pointer_hash_fun(const void* key, void* arg);
bool OAHash_string_eq_fun(const void* k1, const void* k2, void* arg);
std::uint64_t OAHash_string_hash_fun(const void* key, void* arg);

#endif
