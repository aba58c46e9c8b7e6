// Timed symbol tables: for now the core's symbol table.
#include "extension/core/time/TimedSymbTable.h"

SymbTable_ptr TimedSymbTable_create(MarvoEnv_ptr env) { return SymbTable_create(env); }
