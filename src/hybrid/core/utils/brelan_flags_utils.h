// Fresh boolean flag variables of the hybrid layer, declared in a layer of
// a symbol table and named after a base name, one per flow condition or
// conjunct that a translation needs to name.
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_FLAGS_UTILS_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_FLAGS_UTILS_H

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"

// A boolean symbol named base_name, base_name1, ... that neither the table
// nor the layer holds, declared in the layer as a state (VAR), frozen
// (FROZENVAR) or input (IVAR) variable. Any other kind is an internal
// error.
node_ptr brelan_flags_utils_declare_flag_with_name(SymbTable_ptr table, SymbLayer_ptr layer, const char* base_name,
                                                   int kind);
// One fresh flag per conjunct of expr (the leaves of its AND tree), entered
// in map as conjunct -> flag; a conjunct met twice keeps its last flag.
void brelan_flags_utils_declare_flag_for_conjunction(SymbTable_ptr table, SymbLayer_ptr layer, node_ptr expr,
                                                     hash_ptr map, const char* base_name, int kind);
// The same over the init, transition and invariant expressions of fsm, in
// that order.
void brelan_flags_utils_declare_flag_for_fsm(SymbTable_ptr table, SymbLayer_ptr layer, SexpFsm_ptr fsm, hash_ptr map,
                                             const char* base_name, int kind);

#endif
