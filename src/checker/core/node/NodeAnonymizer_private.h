// Records and slots of the anonymizers, for the types derived from them.
#ifndef TELD_CHECKER_CORE_NODE_NODEANONYMIZER_PRIVATE_H
#define TELD_CHECKER_CORE_NODE_NODEANONYMIZER_PRIVATE_H
#include <cstdint>
#include "checker/core/node/NodeAnonymizer.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/LRUCache.h"

// The slots below take the anonymizer itself as first argument, so one function can serve both
// record types through their shared base part.
typedef node_ptr (*NodeAnonymizer_translate_fun)(NodeAnonymizerBase_ptr self, node_ptr id, const char* prefix);
// A new text the caller frees with MMfree.
typedef char* (*NodeAnonymizer_build_anonymous_fun)(NodeAnonymizerBase_ptr self, node_ptr id, const char* prefix);
// One signature for both node tests, is_leaf and is_id.
typedef bool (*NodeAnonymizer_node_test_fun)(NodeAnonymizerBase_ptr self, node_ptr node);

// The parent record comes first, so a pointer to this struct converts to one to its EnvObject
// part. Moving it would break the casts between the types.
struct NodeAnonymizerBase_TAG {
  EnvObject_TAG parent;
  BiMap_ptr map;            // normalised original -> anonymous ATOM
  LRUCache_ptr expr_cache;  // original expression -> anonymised one
  // The reverse direction of expr_cache, kept as a separate cache so that either side can be
  // looked up by key.
  LRUCache_ptr back_cache;  // anonymised expression -> original one
  std::uint64_t memoization_size;
  std::int64_t counter;  // of the default names; starts at 1
  const char* default_prefix;

  // Calls go through these slots, so a derived type changes behaviour by storing its own function
  // after the base init has run.
  NodeAnonymizer_translate_fun translate;
  NodeAnonymizer_build_anonymous_fun build_anonymous;
  NodeAnonymizer_node_test_fun is_leaf;
  NodeAnonymizer_node_test_fun is_id;
};

// Embeds the base record first, for the same reason the base embeds its own parent first.
struct NodeAnonymizerST_TAG {
  NodeAnonymizerBase_TAG parent;
  SymbTable_ptr symbol_table;  // not owned
  // From here on come separate 32-bit numbers, beside the 64-bit counter of the base. None has an
  // initialiser, so they hold garbage in raw memory until an init function sets them.
  std::int32_t word_vars;
  std::int32_t infinite_precision_vars;
  std::int32_t enum_vars;
  std::int32_t bool_vars;
  std::int32_t constants;
  std::int32_t defines;
  std::int32_t variable_arrays;
  std::int32_t array_defines;
  std::int32_t word_array_vars;
  std::int32_t functions;
  std::int32_t int_array_vars;
};

// Fills a record that already exists, so a derived init can pass the base part embedded in its own
// record.
void node_anonymizer_base_init(NodeAnonymizerBase_ptr self, MarvoEnv_ptr env, const char* default_prefix,
                               std::uint64_t memoization_size);
void node_anonymizer_base_deinit(NodeAnonymizerBase_ptr self);
// Has the signature of an Object's finalize slot, hence the generic pointer instead of the
// anonymizer's own type.
void node_anonymizer_base_finalize(Object_ptr self, void* arg);
// This and the two functions after it match the slot types, so an override can still call them
// directly for the base behaviour.
node_ptr node_anonymizer_base_translate(NodeAnonymizerBase_ptr self, node_ptr id, const char* prefix);
char* node_anonymizer_base_build_anonymous(NodeAnonymizerBase_ptr self, node_ptr id, const char* prefix);
bool node_anonymizer_base_is_leaf(NodeAnonymizerBase_ptr self, node_ptr node);
// Takes the base pointer: this variant adds no fields and has no record type of its own.
void node_anonymizer_dot_init(NodeAnonymizerBase_ptr self, MarvoEnv_ptr env, const char* default_prefix,
                              std::uint64_t memoization_size);
// The table is only borrowed, so it has to stay alive for as long as the anonymizer reads it.
void node_anonymizer_st_init(NodeAnonymizerST_ptr self, MarvoEnv_ptr env, const char* default_prefix,
                             std::uint64_t memoization_size, SymbTable_ptr symbol_table);

#endif
