// The symbol table of timed models: the extension layer's symbol table
// whose type checker holds the timed expression and statement checkers and
// the timed finder of typed sub-expressions.
#ifndef TELD_EXTENSION_CORE_TIME_TIMEDSYMBTABLE_H
#define TELD_EXTENSION_CORE_TIME_TIMEDSYMBTABLE_H

#include "checker/core/compile/symb_table/SymbTable.h"

SymbTable_ptr TimedSymbTable_create(MarvoEnv_ptr env);
void TimedSymbTable_destroy(SymbTable_ptr self);
// Puts the extension layer's walkers, then the timed ones, in the type
// checker of a new table.
void timed_symb_table_init(SymbTable_ptr self);

#endif
