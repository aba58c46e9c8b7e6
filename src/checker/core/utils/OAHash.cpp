/*
 * Hashes a key, walks a perturbed probe sequence through a power-of-two slot array, and stores,
 * finds or removes entries there. Insertion, lookup, membership and removal share one search. A
 * removed slot keeps a mark so that longer probe paths stay connected; insertion drops these marks
 * by rebuilding the array once live and marked slots reach two thirds. Small tables use the array
 * inside the record, so code that frees or copies the array must first tell it from an allocated
 * one.
 */
#include "checker/core/utils/OAHash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"

namespace {

void* const kDeleted = reinterpret_cast<void*>(~std::uintptr_t(0));

bool is_live(const OAHashSlot& s) { return s.key != nullptr && s.key != kDeleted; }

// The slot of an equal key, or (found false) the slot where it would go:
// the first deleted slot met, else the empty slot that ended the search.
OAHashSlot* probe(OAHash_ptr self, const void* key, std::uint64_t h, bool* found) {
  OAHashSlot* table = self->table;
  const std::uint64_t mask = self->mask;
  OAHashSlot* free_slot = nullptr;
  std::uint64_t i = h & mask;
  // The full hash feeds the steps, so keys that share a first slot can part later. Once perturb
  // reaches zero, i = 5i + 1 visits every slot of a power-of-two table: with mask 7 and hash 0 the
  // order is 0, 1, 6, 7, 4, 5, 2, 3.
  std::uint64_t perturb = h;
  while (true) {
    OAHashSlot* s = &table[i & mask];
    if (s->key == key) {
      *found = true;
      return s;
    }
    if (s->key == nullptr) {
      *found = false;
      return free_slot != nullptr ? free_slot : s;
    }
    if (s->key == kDeleted) {
      // The search goes on past a reusable slot, since an equal key may still lie further along;
      // stopping here would let an insertion store it twice.
      if (free_slot == nullptr) free_slot = s;
    } else if (s->hash == h && self->eq(s->key, key, self->arg)) {
      *found = true;
      return s;
    }
    i = 5 * i + perturb + 1;
    perturb >>= 5;
  }
}

// Places a slot of a rebuilt table at the first empty slot of its probe sequence.
void place(OAHash_ptr self, const OAHashSlot& from) {
  // No equality test is needed: the live keys are already distinct and the new array holds no
  // deleted marks. The saved hash spares a call to the hash function.
  std::uint64_t i = from.hash & self->mask;
  std::uint64_t perturb = from.hash;
  while (self->table[i & self->mask].key != nullptr) {
    i = 5 * i + perturb + 1;
    perturb >>= 5;
  }
  self->table[i & self->mask] = from;
  self->fill++;
  self->used++;
}

// Sizes the new array from the live entries only, so it may grow, shrink or just shed deleted
// marks. Six live entries in the inline table give minused 24 and 32 slots; one live entry among
// six filled slots gives 4, and the table stays inline.
void rebuild(OAHash_ptr self) {
  std::uint64_t minused = self->used > 50000 ? self->used * 2 : self->used * 4;
  OAHashSlot* old_table = self->table;
  const std::uint64_t old_size = self->mask + 1;
  OAHashSlot aside[OA_HASH_INLINE_SLOTS];
  OAHashSlot* new_table;
  std::uint64_t new_size;
  if (minused <= 7) {
    if (old_table == self->small_table && self->fill == self->used) return;
    new_table = self->small_table;
    new_size = OA_HASH_INLINE_SLOTS;
    // Source and target are the same memory here, so the entries are set aside before the clearing
    // below wipes them.
    if (old_table == self->small_table) {
      std::memcpy(aside, self->small_table, sizeof aside);
      old_table = aside;
    }
  } else {
    new_size = 16;
    while (new_size <= minused) new_size <<= 1;
    new_table = static_cast<OAHashSlot*>(MMalloc(sizeof(OAHashSlot) * new_size));
    if (new_table == nullptr) return;  // keep the old table (still usable)
  }
  std::memset(static_cast<void*>(new_table), 0, sizeof(OAHashSlot) * new_size);
  self->table = new_table;
  self->mask = new_size - 1;
  self->fill = 0;
  self->used = 0;
  for (std::uint64_t i = 0; i < old_size; ++i) {
    if (is_live(old_table[i])) place(self, old_table[i]);
  }
  if (old_table != aside && old_table != self->small_table) std::free(old_table);
}

void free_live_entries(OAHash_ptr self) {
  if (self->free == nullptr) return;
  for (std::uint64_t i = 0; i <= self->mask; ++i) {
    OAHashSlot& s = self->table[i];
    if (is_live(s)) self->free(s.key, s.value, self->free_arg);
  }
}

void reset_to_inline(OAHash_ptr self) {
  std::memset(static_cast<void*>(self->small_table), 0, sizeof self->small_table);
  self->table = self->small_table;
  self->mask = OA_HASH_INLINE_SLOTS - 1;
  self->fill = 0;
  self->used = 0;
}

bool oa_hash_insert(OAHash_ptr self, void* key, void* value) {
  if (key == kDeleted) {
    std::printf("Inserting key that conflicts with dummy value");
    error_unreachable_code();
  }
  const std::uint64_t h = self->hash(key, self->arg);
  bool found;
  OAHashSlot* s = probe(self, key, h, &found);
  if (found) {
    void* old_key = s->key;
    void* old_value = s->value;
    // The new key replaces the old one too, and the free function runs last, when the slot already
    // holds the new pair.
    s->key = key;
    s->hash = h;
    s->value = value;
    if (self->free != nullptr) self->free(old_key, old_value, self->free_arg);
    return true;
  }
  if (s->key == nullptr) self->fill++;
  s->key = key;
  s->hash = h;
  s->value = value;
  self->used++;
  // Keeps empty slots available to end searches: with 8 slots the sixth filled one triggers a
  // rebuild (18 >= 16), the fifth does not (15 < 16).
  if (self->fill * 3 >= (self->mask + 1) * 2) rebuild(self);
  return false;
}

}  // namespace

OAHash_ptr OAHash_create(OAHashEqFun eq, OAHashHashFun hash, OAHashFreeFun free, void* arg) {
  auto self = static_cast<OAHash_ptr>(MMalloc(sizeof(OAHash)));
  oa_hash_init(self, eq, hash, free, arg);
  return self;
}

void oa_hash_init(OAHash_ptr self, OAHashEqFun eq, OAHashHashFun hash, OAHashFreeFun free, void* arg) {
  reset_to_inline(self);
  self->arg = arg;
  self->free_arg = arg;
  self->eq = eq;
  self->hash = hash;
  self->free = free;
}

// The record itself is not freed. Mask and counts stay as they were, so oa_hash_init must run
// before the table is used again.
void oa_hash_deinit(OAHash_ptr self) {
  free_live_entries(self);
  if (self->table != self->small_table) std::free(self->table);
  self->table = self->small_table;
}

void OAHash_destroy(OAHash_ptr self) {
  oa_hash_deinit(self);
  std::free(self);
}

OAHash_ptr OAHash_copy(const OAHash_ptr self) {
  auto copy = static_cast<OAHash_ptr>(MMalloc(sizeof(OAHash)));
  std::memcpy(static_cast<void*>(copy), self, sizeof(OAHash));
  // The byte copy left table pointing at the source's inline slots, which the two tables would
  // then share.
  if (self->table == self->small_table) {
    copy->table = copy->small_table;
  } else {
    const std::size_t bytes = sizeof(OAHashSlot) * (self->mask + 1);
    copy->table = static_cast<OAHashSlot*>(MMalloc(bytes));
    std::memcpy(static_cast<void*>(copy->table), self->table, bytes);
  }
  return copy;
}

bool OAHash_insert(OAHash_ptr self, void* key, void* value) { return oa_hash_insert(self, key, value); }

void* OAHash_lookup(OAHash_ptr self, const void* key) {
  bool found;
  OAHashSlot* s = probe(self, key, self->hash(key, self->arg), &found);
  return found ? s->value : nullptr;
}

bool OAHash_has_key(OAHash_ptr self, const void* key) {
  bool found;
  probe(self, key, self->hash(key, self->arg), &found);
  return found;
}

bool OAHash_remove(OAHash_ptr self, const void* key) {
  bool found;
  OAHashSlot* s = probe(self, key, self->hash(key, self->arg), &found);
  if (!found) return false;
  void* old_key = s->key;
  void* old_value = s->value;
  // fill stays unchanged, because the mark still lengthens searches until a rebuild. No other
  // entry moves, so a walk can go on after removing its current one.
  s->key = kDeleted;
  s->hash = 0;
  s->value = nullptr;
  self->used--;
  if (self->free != nullptr) self->free(old_key, old_value, self->free_arg);
  return true;
}

std::uint64_t OAHash_get_size(const OAHash_ptr self) { return self->used; }

void OAHash_clear(OAHash_ptr self) {
  free_live_entries(self);
  if (self->table != self->small_table) std::free(self->table);
  reset_to_inline(self);
}

std::uint64_t OAHash_get_first_iter(const OAHash_ptr self) {
  return OAHash_iter_next(self, ~std::uint64_t(0));  // wraps to slot 0
}

std::uint64_t OAHash_iter_next(const OAHash_ptr self, std::uint64_t iter) {
  std::uint64_t i = iter + 1;
  while (i <= self->mask && !is_live(self->table[i])) ++i;
  return i;
}

bool OAHash_iter_is_end(const OAHash_ptr self, std::uint64_t iter) { return iter > self->mask; }

void OAHash_iter_values(const OAHash_ptr self, std::uint64_t iter, void** key, void** value) {
  const OAHashSlot& s = self->table[iter];
  if (key != nullptr) *key = s.key;
  if (value != nullptr) *value = s.value;
}

bool OAHash_pointer_eq_fun(const void* k1, const void* k2, void*) { return k1 == k2; }

// Addresses 16 and 32 both start at slot 0 of 8 and meet again at slot 1; the perturbation parts
// them at the third probe, into slots 6 and 7.
std::uint64_t OAHash_pointer_hash_fun(const void* key, void*) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
}

bool OAHash_string_eq_fun(const void* k1, const void* k2, void*) {
  return k1 == k2 || std::strcmp(static_cast<const char*>(k1), static_cast<const char*>(k2)) == 0;
}

std::uint64_t OAHash_string_hash_fun(const void* key, void*) {
  std::uint64_t h = 0;
  // Reading bytes as signed gives the same hash whether plain char is signed or not; a byte of
  // 0xE9 adds -23, modulo 2^64.
  for (const auto* p = static_cast<const signed char*>(key); *p != 0; ++p) {
    h += static_cast<std::uint64_t>(static_cast<std::int64_t>(*p));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}
