// Creation and destruction of the extension layer's symbol tables.
#include "extension/core/compile/TavoxSymbTable.h"

SymbTable_ptr TavoxSymbTable_create(MarvoEnv_ptr env) { return SymbTable_create(env); }

void TavoxSymbTable_destroy(SymbTable_ptr self) { SymbTable_destroy(self); }
