// The symbol-table package: the environment's symbol table and the shared
// type instances, compared by identity everywhere.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMB_TABLE_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMB_TABLE_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"

// Creates the symbol table ("+-_symb_table") and the shared types.
void SymbTablePkg_init(MarvoEnv_ptr env);
// Destroys the symbol table, then the shared types.
void SymbTablePkg_quit(MarvoEnv_ptr env);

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
// The shared word types of a width, made on first request.
SymbType_ptr SymbTablePkg_unsigned_word_type(MarvoEnv_ptr env, int width);
SymbType_ptr SymbTablePkg_signed_word_type(MarvoEnv_ptr env, int width);

// The shared counterpart of a type (enumeration values are dropped, only
// the sort is kept; an integer enumeration becomes the integer type).
// Supported here: boolean, enumerations, integer, real, continuous, clock
// and words.
SymbType_ptr SymbType_make_memory_shared(const SymbType_ptr type);

#endif
