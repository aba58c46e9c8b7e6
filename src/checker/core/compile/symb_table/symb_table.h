// The symbol-table package of an environment: its symbol table and the
// shared type instances, one per type without parameters and one per word
// width, word-array shape, array shape and integer-array element, handed
// out by identity (two shared types are equal exactly when they are the
// same instance). Shared types live until SymbTablePkg_quit; nobody else
// destroys them. Every environment, also the sub-environments of contract
// checks, has its own.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMB_TABLE_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMB_TABLE_H

#include <cstdint>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodeWalker.h"

// Where the timed-model package keeps the model's time domain: 1 untimed,
// 2 discrete time, 3 continuous time.
#define ENV_TIME_DOMAIN_TYPE "env_time_domain_type"

// The time domain's code as stored there (0 while none is set).
inline int MarvoEnv_get_time_domain_code(MarvoEnv_ptr env) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_as<void*>(env, ENV_TIME_DOMAIN_TYPE)));
}

// Creates the symbol table ("+-_symb_table"), the fixed shared types and
// the empty registries.
void SymbTablePkg_init(MarvoEnv_ptr env);
// Destroys the symbol table, then every shared type: the registries'
// arrays before their element types, the fixed instances last.
void SymbTablePkg_quit(MarvoEnv_ptr env);

// The type checker of the environment's symbol table as a master walker,
// null while the environment has no table.
MasterNodeWalker_ptr SymbTablePkg_type_checker_master(MarvoEnv_ptr env);

// The fixed instances (borrowed).
SymbType_ptr SymbTablePkg_no_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_statement_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_boolean_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_pure_symbolic_enum_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_int_symbolic_enum_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_pure_int_enum_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_integer_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_real_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_clock_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_continuous_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_boolean_set_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_integer_set_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_real_set_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_symbolic_set_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_integer_symbolic_set_type(MarvoEnv_ptr env);
SymbType_ptr SymbTablePkg_error_type(MarvoEnv_ptr env);

// The registries, each creating its instance on first request. Element
// types must be shared.
SymbType_ptr SymbTablePkg_unsigned_word_type(MarvoEnv_ptr env, unsigned width);
SymbType_ptr SymbTablePkg_signed_word_type(MarvoEnv_ptr env, unsigned width);
SymbType_ptr SymbTablePkg_wordarray_type(MarvoEnv_ptr env, int address_width, SymbType_ptr element);
// The environment is the element's.
SymbType_ptr SymbTablePkg_array_type(SymbType_ptr element, int lower, int upper);
SymbType_ptr SymbTablePkg_intarray_type(MarvoEnv_ptr env, SymbType_ptr element);

// The type of clock values in the current time domain: integer in discrete
// time, real in continuous time; any other domain is a fault of the caller.
SymbType_ptr SymbTablePkg_clock_inner_type(MarvoEnv_ptr env);

// The shared counterpart of a type. Enumeration values are dropped and
// only the sort is kept; an integer enumeration becomes the integer type.
SymbType_ptr SymbType_make_memory_shared(const SymbType_ptr type);
// The shared type of a type-declaration node (as the grammar builds it,
// with constant widths and bounds). Non-constant word widths, enumerations
// as elements of integer-indexed arrays and expanded word arrays of more
// than 31 address bits are reported through the error manager.
SymbType_ptr SymbType_from_node(MarvoEnv_ptr env, node_ptr node);

// Destroys a shared type; only this package calls it.
void SymbType_destroy_memory_sharing_type(SymbType_ptr self);
// Per-entry function of a registry's clearing: destroys the value and
// deletes the entry.
st_retval symb_table_types_hash_cleaner(void* key, void* value, void* arg);

// ---- Conversion rules (on shared types; results are shared or null) --------

// The type a value of type right takes when assigned to left: left itself
// or an array over left's bounds; null when right does not convert.
SymbType_ptr SymbType_convert_right_to_left(SymbType_ptr left, SymbType_ptr right);
// The one of a and b that the other converts into, or null.
SymbType_ptr SymbType_get_greater(SymbType_ptr a, SymbType_ptr b);
// The least type both convert into, or null.
SymbType_ptr SymbType_get_minimal_common(SymbType_ptr a, SymbType_ptr b);
// The set type over t (a set type gives itself), or null.
SymbType_ptr SymbType_make_set_type(SymbType_ptr t);
// The element type of a set type; any other type is returned unchanged.
SymbType_ptr SymbType_make_from_set_type(SymbType_ptr t);

#endif
