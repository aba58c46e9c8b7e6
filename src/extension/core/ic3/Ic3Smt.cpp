// The language check of the SMT version of IC3.
#include "extension/core/ic3/Ic3Smt.h"

bool Ic3_smt_check_theory_language(MarvoEnv_ptr, SymbTable_ptr table, bool force) {
  if (force) return true;
  // Functions are tested on their own, since the loop below visits only variables.
  if (SymbTable_contains_functions(table)) return false;
  SymbTableIter iter;
  for (SymbTable_gen_iter(table, &iter, STT_VAR); !SymbTable_iter_is_end(table, &iter);
       SymbTable_iter_next(table, &iter)) {
    SymbType_ptr type = SymbTable_get_var_type(table, SymbTable_iter_get_symbol(table, &iter));
    // The first such variable settles the answer; a table with only Boolean and real variables, or
    // with none, reaches the end.
    if (SymbType_is_integer(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type)) return false;
  }
  return true;
}
