// Timed symbol tables: until the timed layer's types and operators exist,
// the extension layer's symbol table.
#include "extension/core/time/TimedSymbTable.h"

#include "extension/core/compile/TavoxSymbTable.h"

SymbTable_ptr TimedSymbTable_create(MarvoEnv_ptr env) { return TavoxSymbTable_create(env); }
