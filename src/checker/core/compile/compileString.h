// Expressions, next expressions and properties read from text and
// type-checked against a symbol table.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILESTRING_H
#define TELD_CHECKER_CORE_COMPILE_COMPILESTRING_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"

// Property kinds of the text of a property.
enum {
  COMPILE_PROP_CTL = 102,
  COMPILE_PROP_LTL = 103,
  COMPILE_PROP_PSL = 104,
  COMPILE_PROP_INVAR = 105,
  COMPILE_PROP_QUANTITATIVE = 106
};

// The parsed expression (names as written), TRUE for a null text, or null
// after a message on the error stream. The text must be one expression:
// a context ("IN") or anything after it is refused.
node_ptr Compile_compile_simpwff_from_string(MarvoEnv_ptr env, SymbTable_ptr st, const char* text);
node_ptr Compile_compile_nextwff_from_string(MarvoEnv_ptr env, SymbTable_ptr st, const char* text);
node_ptr Compile_compile_spec_from_string(MarvoEnv_ptr env, SymbTable_ptr st, const char* text, int kind);

#endif
