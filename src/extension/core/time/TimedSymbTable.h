// The symbol table of timed models. Until the timed layer's types and
// operators exist, it is the extension layer's symbol table.
#ifndef TELD_EXTENSION_CORE_TIME_TIMEDSYMBTABLE_H
#define TELD_EXTENSION_CORE_TIME_TIMEDSYMBTABLE_H

#include "checker/core/compile/symb_table/SymbTable.h"

SymbTable_ptr TimedSymbTable_create(MarvoEnv_ptr env);

#endif
