// Symbol tables of the extension layer: tables whose type checker is meant
// to know the extended language. Until the extended checkers stand, such a
// table is the core's symbol table.
#ifndef TELD_EXTENSION_CORE_COMPILE_TAVOXSYMBTABLE_H
#define TELD_EXTENSION_CORE_COMPILE_TAVOXSYMBTABLE_H

#include "checker/core/compile/symb_table/SymbTable.h"

SymbTable_ptr TavoxSymbTable_create(MarvoEnv_ptr env);
void TavoxSymbTable_destroy(SymbTable_ptr self);

#endif
