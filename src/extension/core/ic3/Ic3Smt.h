// The IC3 drivers' question about a model's language: whether the SMT
// version of IC3 can take the symbols of a table.
#ifndef TELD_EXTENSION_CORE_IC3_IC3SMT_H
#define TELD_EXTENSION_CORE_IC3_IC3SMT_H

#include "checker/core/compile/symb_table/SymbTable.h"

// With force set, true at once; otherwise false when the table has a
// function or a variable of integer, integer-array or word-array type.
bool Ic3_smt_check_theory_language(MarvoEnv_ptr env, SymbTable_ptr table, bool force);

#endif
