// Range extraction: for every variable of a flat model, an
// over-approximation of the values it takes in reachable states (from the
// declared types, the top-level relations of INVAR and TRANS, the init and
// invariant assignments and a bounded fixpoint over the next-state
// assignments, widened to the invariant range where none is found), and
// the domain of any expression by interval arithmetic over the variables'.
#ifndef TELD_EXTENSION_CORE_SIMP_RANGE_RED_RANGEEXTRACT_H
#define TELD_EXTENSION_CORE_SIMP_RANGE_RED_RANGEEXTRACT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/simp/range_red/VarDomain.h"

// The range table: a variable to the domain it owns (next(v) stands for v).
// A fixpoint bound of 0 means no bound. Errors (circular assignments, an
// expression that names nothing) are fatal reports of the caller's region;
// the table is released on that path.
hash_ptr Simp_RangeRed_extract_var_ranges(MarvoEnv_ptr env, SexpFsm_ptr fsm, int fixpoint_bound);
// The table keeps the domain; null when there is none.
VarDomain_ptr Simp_RangeRed_get_var_range(hash_ptr table, node_ptr var);
// Replaces (without destroying) the domain stored under var.
void Simp_range_set_var_range(hash_ptr table, node_ptr var, VarDomain_ptr domain);
// A new domain of the values of expr (the caller owns it).
VarDomain_ptr Simp_range_compute_range(MarvoEnv_ptr env, SymbTable_ptr st, hash_ptr table, node_ptr expr);
// For each (variable . bound) of the set, the values from the smallest of
// the variable's type up to the bound; a new table.
hash_ptr Simp_RangeRed_extract_var_ranges_from_preds(MarvoEnv_ptr env, SymbTable_ptr st, Set_t pairs);
void Simp_RangeRed_free_var_ranges(hash_ptr table);

#endif
