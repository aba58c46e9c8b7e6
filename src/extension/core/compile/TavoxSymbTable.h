// Symbol tables of the extension layer: core symbol tables whose type
// checker has the extended expression and statement checkers and the
// extended finder of typed sub-expressions in place of the core's.
#ifndef TELD_EXTENSION_CORE_COMPILE_TAVOXSYMBTABLE_H
#define TELD_EXTENSION_CORE_COMPILE_TAVOXSYMBTABLE_H

#include "checker/core/compile/symb_table/SymbTable.h"

SymbTable_ptr TavoxSymbTable_create(MarvoEnv_ptr env);
void TavoxSymbTable_destroy(SymbTable_ptr self);
// Puts the extended walkers in the type checker of a new table.
void tavox_symb_table_init(SymbTable_ptr self);

#endif
