// Cone of influence of variables over a flat hierarchy, and the constants
// an expression uses.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILECONE_H
#define TELD_CHECKER_CORE_COMPILE_COMPILECONE_H

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/set/set.h"

// vars followed by the full cones of its members (a new set). The cones
// are kept per table; they are rebuilt when a symbol is added, removed or
// redeclared, when the build state's coi flag is clear, or when another or
// a changed hierarchy is given.
Set_t ComputeCOI(SymbTable_ptr st, FlatHierarchy_ptr fh, Set_t vars);
// The variables of expr and what their direct cones reach in at most
// steps rounds (-1: unbounded); reached (may be null) tells whether the
// walk stopped because nothing new was found.
Set_t ComputeCOIFixpoint(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr expr, int steps, bool* reached);
// The direct cone of var (a new set); *non_assign_flag becomes true when a
// constraint mentions var.
Set_t _coi_get_var_coi0(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr var, bool* non_assign_flag, bool use_cache,
                        hash_ptr cache);
// The constants used by expr read in context (a set the caller releases).
Set_t Formula_GetConstants(SymbTable_ptr st, node_ptr expr, node_ptr context);

#endif
