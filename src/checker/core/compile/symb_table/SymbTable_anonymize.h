// A copy of a symbol table in which every name is replaced by its image
// under an anonymizer, so that the model can be written without its names.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_ANONYMIZE_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_ANONYMIZE_H
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeAnonymizer.h"

// A fresh table (SymbTable_create) with the source's layers in order, their
// classes and default class, and each symbol not in skip (null: none)
// declared under its image; define contexts and bodies and enumeration
// values are anonymised too, no non-continuity marks are carried over.
SymbTable_ptr SymbTable_anonymize(SymbTable_ptr self, Set_t skip, NodeAnonymizerBase_ptr anonymizer);

#endif
