// Symbol types: the type of a declared symbol or of an expression.
//
// A type is private (made by SymbType_create, owned and destroyed by its
// maker) or shared (one of the instances the symbol-table package keeps per
// environment, see symb_table.h); SymbType_destroy leaves a shared type
// alone, and shared types are compared by identity.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTYPE_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTYPE_H

#include "checker/core/node/node.h"

typedef struct SymbType_TAG* SymbType_ptr;
#define SYMB_TYPE(x) (reinterpret_cast<SymbType_ptr>(x))

enum SymbTypeTagCode {
  TAG_NONE = 0,
  TAG_STATEMENT = 1,
  TAG_BOOLEAN = 2,
  TAG_ENUM = 3,
  TAG_INTEGER = 4,
  TAG_REAL = 5,
  TAG_FUNCTION = 6,
  TAG_CONTINUOUS = 7,
  TAG_CLOCK = 8,
  TAG_SIGNED_WORD = 9,
  TAG_UNSIGNED_WORD = 10,
  TAG_WORDARRAY = 11,
  TAG_ARRAY = 12,
  TAG_BOOLEAN_SET = 13,
  TAG_INTEGER_SET = 14,
  TAG_REAL_SET = 15,
  TAG_SYMBOLIC_SET = 16,
  TAG_INTEGER_SYMBOLIC_SET = 17,
  TAG_INTARRAY = 18,
  TAG_ERROR = 19,
};

// Sorts of enumerations.
enum EnumSort {
  ENUM_SORT_INTEGER = 0,
  ENUM_SORT_SYMBOLIC = 1,
  ENUM_SORT_INTEGER_AND_SYMBOLIC = 2,
};

// A new private type. For TAG_ENUM body is the list of values (a cons list
// the type does not own); for word types the hash-consed NUMBER node of the
// width; for other tags it is stored as given.
SymbType_ptr SymbType_create(MarvoEnv_ptr env, SymbTypeTagCode tag, node_ptr body);
// The same with the memory-shared flag set (only the package's shared
// instances are made this way).
SymbType_ptr SymbType_create_memory_sharing_type(MarvoEnv_ptr env, SymbTypeTagCode tag,
                                                 node_ptr body);
// Destroys a shared type (only the symbol-table package does).
void SymbType_destroy_memory_sharing_type(SymbType_ptr self);
// Does nothing on a shared type.
void SymbType_destroy(SymbType_ptr self);
// A new private type equal to self.
SymbType_ptr SymbType_copy(const SymbType_ptr self);

SymbTypeTagCode SymbType_get_tag(const SymbType_ptr self);
bool SymbType_is_enum(const SymbType_ptr self);
bool SymbType_is_boolean(const SymbType_ptr self);
bool SymbType_is_integer(const SymbType_ptr self);
bool SymbType_is_real(const SymbType_ptr self);
bool SymbType_is_function(const SymbType_ptr self);
bool SymbType_is_continuous(const SymbType_ptr self);
bool SymbType_is_clock(const SymbType_ptr self);
bool SymbType_is_signed_word(const SymbType_ptr self);
bool SymbType_is_unsigned_word(const SymbType_ptr self);
bool SymbType_is_word(const SymbType_ptr self);
bool SymbType_is_word_1(const SymbType_ptr self);
bool SymbType_is_wordarray(const SymbType_ptr self);
bool SymbType_is_array(const SymbType_ptr self);
bool SymbType_is_set(const SymbType_ptr self);
bool SymbType_is_intarray(const SymbType_ptr self);
bool SymbType_is_error(const SymbType_ptr self);
bool SymbType_is_statement(const SymbType_ptr self);
bool SymbType_is_infinite_precision(const SymbType_ptr self);
bool SymbType_is_back_comp(const SymbType_ptr self);
bool SymbType_is_pure_int_enum(const SymbType_ptr self);
bool SymbType_is_pure_symbolic_enum(const SymbType_ptr self);
bool SymbType_is_int_symbolic_enum(const SymbType_ptr self);
bool SymbType_is_single_value_enum(const SymbType_ptr self);
bool SymbType_is_memory_shared(const SymbType_ptr self);

// Accessors (the caller passes a type of the right tag).
int SymbType_get_word_width(const SymbType_ptr self);
node_ptr SymbType_get_enum_type_values(const SymbType_ptr self);

#endif
