// Unique strings: one record per distinct text, so that equal texts give
// the same string_ptr and texts compare by pointer.
#ifndef TELD_CHECKER_CORE_UTILS_USTRING_H
#define TELD_CHECKER_CORE_UTILS_USTRING_H

#include <cstdint>

#include "checker/core/cinit/MarvoEnv.h"

typedef struct string_TAG* string_ptr;
typedef struct UStringMgr_TAG* UStringMgr_ptr;

#define USTRING_MGR(x) (reinterpret_cast<UStringMgr_ptr>(x))

struct string_TAG {
  string_ptr link;  // next record of the bucket (while free: of the free list)
  char* text;       // the manager's own copy
};

UStringMgr_ptr UStringMgr_create();
// Frees every text, the buckets, the chunks and the manager; every
// string_ptr of the manager is invalid afterwards.
void UStringMgr_destroy(UStringMgr_ptr self);

// The record of text, created on first use.
string_ptr UStringMgr_find_string(UStringMgr_ptr self, const char* text);
// Makes room for `count` more texts at once, so that a reader about to
// intern as many names does not rehash the table as it grows with them.
void UStringMgr_reserve(UStringMgr_ptr self, std::int64_t count);
// The record's text, owned by the manager.
const char* UStringMgr_get_string_text(string_ptr str);
// The record of text with the double quotes strictly inside its outer pair
// escaped by a backslash (those not escaped yet).
string_ptr UStringMgr_escape_string_for_atom(UStringMgr_ptr self, const char* text);

// Number of records created and bytes of record chunks allocated.
std::int64_t UStringMgr_get_string_count(UStringMgr_ptr self);
std::int64_t UStringMgr_get_memory_in_use(UStringMgr_ptr self);

// Creates the environment's manager under ENV_STRING_MGR / removes and
// destroys it.
void init_string(MarvoEnv_ptr env);
void quit_string(MarvoEnv_ptr env);

#endif
