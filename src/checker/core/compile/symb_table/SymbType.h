// Symbol types: the type of a declared symbol or of an expression.
//
// A type is private (made by SymbType_create and its siblings, owned and
// destroyed by its maker; a symbol table owns the types of its symbols) or
// shared (one of the instances the symbol-table package keeps per
// environment, see symb_table.h). SymbType_destroy leaves a shared type
// alone, and shared types are compared by identity.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTYPE_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTYPE_H

#include <cstdio>

#include "checker/core/node/node.h"
#include "checker/core/utils/fwd.h"

typedef struct SymbType_TAG* SymbType_ptr;
typedef struct NFunction_TAG* NFunction_ptr;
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

// ---- Creation and destruction ------------------------------------------------

// A new private type. For TAG_ENUM body is the list of values (a cons list
// of NUMBER, ATOM, DOT, ARRAY or BIT nodes that the type does not own; may
// be null); for word types the hash-consed NUMBER node of the width; for a
// word array the hash-consed CONS(NUMBER address width, shared element);
// for an integer array the hash-consed CONS(shared element, null); other
// tags store it as given.
SymbType_ptr SymbType_create(MarvoEnv_ptr env, SymbTypeTagCode tag, node_ptr body);
// A new private array lower..upper of element, which the array owns (a
// shared element stays alive). The environment is the element's.
SymbType_ptr SymbType_create_array(SymbType_ptr element, int lower, int upper);
// A new private integer enumeration of the values lower..upper (lower <=
// upper). It holds the bounds only; its value list is made on the first
// SymbType_get_enum_type_values, so that consumers that need the bounds
// alone (SymbType_is_range and the range accessors) never enumerate.
SymbType_ptr SymbType_create_range(MarvoEnv_ptr env, int lower, int upper);
// A new private function type owning signature.
SymbType_ptr SymbType_create_nfunction(MarvoEnv_ptr env, NFunction_ptr signature);
// The same with the memory-shared flag set: only the symbol-table package
// makes its shared instances this way.
SymbType_ptr SymbType_create_memory_sharing_type(MarvoEnv_ptr env, SymbTypeTagCode tag, node_ptr body);
SymbType_ptr SymbType_create_memory_sharing_array_type(SymbType_ptr element, int lower, int upper);
// Does nothing on a shared type.
void SymbType_destroy(SymbType_ptr self);
// A new private type equal to self (also for a shared self).
SymbType_ptr SymbType_copy(const SymbType_ptr self);

// ---- Queries ---------------------------------------------------------------------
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
// An unsigned word of width 1 (a signed one is not).
bool SymbType_is_word_1(const SymbType_ptr self);
bool SymbType_is_wordarray(const SymbType_ptr self);
bool SymbType_is_array(const SymbType_ptr self);
bool SymbType_is_set(const SymbType_ptr self);
bool SymbType_is_intarray(const SymbType_ptr self);
bool SymbType_is_error(const SymbType_ptr self);
bool SymbType_is_statement(const SymbType_ptr self);
// Integer, real, continuous or clock.
bool SymbType_is_infinite_precision(const SymbType_ptr self);
// Boolean, enumeration or integer.
bool SymbType_is_back_comp(const SymbType_ptr self);
bool SymbType_is_pure_int_enum(const SymbType_ptr self);
bool SymbType_is_pure_symbolic_enum(const SymbType_ptr self);
bool SymbType_is_int_symbolic_enum(const SymbType_ptr self);
bool SymbType_is_single_value_enum(const SymbType_ptr self);
// An enumeration made by SymbType_create_range.
bool SymbType_is_range(const SymbType_ptr self);
// A range of at least 4096 values: its declaration declares none of them as
// constants (a smaller one declares them all, as a listed enumeration).
bool SymbType_is_large_range(const SymbType_ptr self);
bool SymbType_is_memory_shared(const SymbType_ptr self);

// ---- Accessors (the caller passes a type of the right tag; results are
// borrowed) ---------------------------------------------------------------------------
int SymbType_get_word_width(const SymbType_ptr self);
int SymbType_get_word_line_number(const SymbType_ptr self);
// The values of an enumeration; those of a range are made here on the first
// call (every value a hash-consed NUMBER, lower first) and kept by the type.
node_ptr SymbType_get_enum_type_values(const SymbType_ptr self);
int SymbType_get_range_lower_bound(const SymbType_ptr self);
int SymbType_get_range_upper_bound(const SymbType_ptr self);
NFunction_ptr SymbType_get_nfunction_type(const SymbType_ptr self);
SymbType_ptr SymbType_get_array_subtype(const SymbType_ptr self);
int SymbType_get_array_lower_bound(const SymbType_ptr self);
int SymbType_get_array_upper_bound(const SymbType_ptr self);
int SymbType_get_wordarray_awidth(const SymbType_ptr self);
SymbType_ptr SymbType_get_wordarray_subtype(const SymbType_ptr self);
SymbType_ptr SymbType_get_intarray_subtype(const SymbType_ptr self);

// ---- Other operations --------------------------------------------------------------
// Same instance, or same tag and equal content: enumerations as sets of
// values (order and repetitions do not matter), words by width, arrays by
// bounds and element, functions by signature.
bool SymbType_equals(const SymbType_ptr a, const SymbType_ptr b);
// The hash-consed type-declaration node of the type; null for the none and
// error types.
node_ptr SymbType_to_node(const SymbType_ptr self, NodeMgr_ptr nodes);
// The type in model syntax; the printer renders the values of private
// enumerations. SymbType_sprint returns a new string freed with MMfree.
void SymbType_print(const SymbType_ptr self, MasterPrinter_ptr printer, std::FILE* out);
char* SymbType_sprint(const SymbType_ptr self, MasterPrinter_ptr printer);
// Bits that encode a value: boolean 1, an enumeration of n values the bits
// of n - 1 (at least 1; 0 for an enumeration without values), a word its
// width.
int SymbType_calculate_type_size(const SymbType_ptr self);
// Every value of a word type as unsigned word constants, 0 first, in a
// fresh cons list that belongs to the caller.
node_ptr SymbType_generate_all_word_values(const SymbType_ptr self);

#endif
