/*
 * Maps string keys to untyped pointers and boolean flags for one environment. A value key goes
 * first to direct_slot, which picks an array cell for "+" keys; other keys are interned and looked
 * up in a hash table that compares addresses. Flags take the interned path too, but in a separate
 * table, so a flag and a value may share a name. Stored values stay the caller's to free, except
 * the tables made by MarvoEnv_get_handled_hash_ptr, which are also linked into a list that
 * MarvoEnv_destroy walks.
 */
#include "checker/core/cinit/MarvoEnv.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/utils/OAHash.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/fatal.h"

namespace {

// Flag values in the flag table (a missing entry reads as null).
void* const kFlagTrue = reinterpret_cast<void*>(std::intptr_t(2));
// Stored false must be non-null too, or MarvoEnv_has_flag could not tell it from a flag that was
// never set.
void* const kFlagFalse = reinterpret_cast<void*>(std::intptr_t(1));

// Kinds of the tables handed out by MarvoEnv_get_handled_hash_ptr.
constexpr int kOwnedHashPtr = 0;

// List record that lets MarvoEnv_destroy find a handed-out table without knowing its key.
struct OwnedTable {
  int kind;
  void* table;
  OwnedTable* next;
};

}  // namespace

struct MarvoEnv_TAG {
  OAHash_ptr hashed_values;  // created on first use
  hash_ptr flag_table;       // created on first use
  UStringMgr_ptr key_strings;
  void* direct_slots[MARVO_ENV_DIRECT_SLOTS];
  OwnedTable* owned_tables;  // created on first use
};

namespace {

// The direct slot of a "+" key, or null for any other key.
void** direct_slot(MarvoEnv_ptr self, const char* key) {
  if (key[0] != '+') return nullptr;
  // The cast keeps characters above 127 from turning negative where char is signed. Selectors 33
  // to 255 thus map to slots 0 to 222: "+2_dd_manager" has '2', code 50, and lands in slot 17.
  unsigned selector = static_cast<unsigned char>(key[1]);
  // No key of the system has a selector below "!"; such a key is a bug.
  if (selector < 33) error_unreachable_code();
  return &self->direct_slots[selector - 33];
}

// Equal texts must give the same pointer here, since the tables compare keys by address and not by
// content.
void* intern(MarvoEnv_ptr self, const char* key) { return UStringMgr_find_string(self->key_strings, key); }

}  // namespace

MarvoEnv_ptr MarvoEnv_create() {
  // MMalloc runs no constructor, so every field, including a newly added one, needs its starting
  // value set below.
  auto self = static_cast<MarvoEnv_ptr>(MMalloc(sizeof(MarvoEnv_TAG)));
  self->hashed_values = nullptr;
  self->flag_table = nullptr;
  self->key_strings = UStringMgr_create();
  for (void*& slot : self->direct_slots) slot = nullptr;
  self->owned_tables = nullptr;
  return self;
}

void MarvoEnv_destroy(MarvoEnv_ptr self) {
  if (self->hashed_values != nullptr) OAHash_destroy(self->hashed_values);
  if (self->flag_table != nullptr) free_assoc(self->flag_table);
  for (OwnedTable* t = self->owned_tables; t != nullptr;) {
    // Read before the record is freed, as t is gone by the end of the pass.
    OwnedTable* next = t->next;
    if (t->kind != kOwnedHashPtr) {
      std::printf("Unhandled structure type");
      error_unreachable_code();
    }
    free_assoc(static_cast<hash_ptr>(t->table));
    std::free(t);
    t = next;
  }
  UStringMgr_destroy(self->key_strings);
  std::free(self);
}

void* MarvoEnv_get_value(MarvoEnv_ptr self, const char* key) {
  if (void** slot = direct_slot(self, key)) return *slot;
  void* k = intern(self, key);
  if (self->hashed_values == nullptr) return nullptr;
  return OAHash_lookup(self->hashed_values, k);
}

bool MarvoEnv_has_value(MarvoEnv_ptr self, const char* key) { return MarvoEnv_get_value(self, key) != nullptr; }

void MarvoEnv_set_value(MarvoEnv_ptr self, const char* key, void* value) {
  if (void** slot = direct_slot(self, key)) {
    *slot = value;
    return;
  }
  if (self->hashed_values == nullptr) {
    self->hashed_values = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  }
  OAHash_insert(self->hashed_values, intern(self, key), value);
}

void* MarvoEnv_set_or_replace_value(MarvoEnv_ptr self, const char* key, void* value) {
  // Fetched first because the store overwrites it; the caller then decides what becomes of the old
  // value.
  void* previous = MarvoEnv_get_value(self, key);
  MarvoEnv_set_value(self, key, value);
  return previous;
}

void* MarvoEnv_remove_value(MarvoEnv_ptr self, const char* key) {
  if (void** slot = direct_slot(self, key)) {
    void* previous = *slot;
    *slot = nullptr;
    return previous;
  }
  void* k = intern(self, key);
  if (self->hashed_values == nullptr) return nullptr;
  void* previous = OAHash_lookup(self->hashed_values, k);
  OAHash_remove(self->hashed_values, k);
  return previous;
}

void MarvoEnv_set_flag(MarvoEnv_ptr self, const char* name, bool value) {
  if (self->flag_table == nullptr) self->flag_table = new_assoc();
  insert_assoc(self->flag_table, intern(self, name), value ? kFlagTrue : kFlagFalse);
}

bool MarvoEnv_get_flag(MarvoEnv_ptr self, const char* name) {
  if (self->flag_table == nullptr) return false;
  // Absent (null) and stored false both compare unequal, so both read as false.
  return find_assoc(self->flag_table, intern(self, name)) == kFlagTrue;
}

bool MarvoEnv_has_flag(MarvoEnv_ptr self, const char* name) {
  if (self->flag_table == nullptr) return false;
  return find_assoc(self->flag_table, intern(self, name)) != nullptr;
}

bool MarvoEnv_remove_flag(MarvoEnv_ptr self, const char* name) {
  if (self->flag_table == nullptr) return false;
  return remove_assoc(self->flag_table, intern(self, name)) == kFlagTrue;
}

StHashTable* MarvoEnv_get_handled_hash_ptr(MarvoEnv_ptr self, const char* key) {
  // The cast is unchecked, so the key must hold nothing but a table made here.
  auto table = static_cast<StHashTable*>(MarvoEnv_get_value(self, key));
  if (table != nullptr) return table;
  table = new_assoc();
  MarvoEnv_set_value(self, key, table);
  auto record = static_cast<OwnedTable*>(MMalloc(sizeof(OwnedTable)));
  record->kind = kOwnedHashPtr;
  record->table = table;
  record->next = self->owned_tables;
  self->owned_tables = record;
  return table;
}
