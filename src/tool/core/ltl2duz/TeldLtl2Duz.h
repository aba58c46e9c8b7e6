// The tableau of an LTL formula over a contract component's symbols: a
// flat hierarchy whose fair runs are those on which the formula holds,
// observed through fresh "__TELD_" variables declared in a layer of the
// given symbol table.
#ifndef TELD_TOOL_CORE_LTL2DUZ_TELDLTL2DUZ_H
#define TELD_TOOL_CORE_LTL2DUZ_TELDLTL2DUZ_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"

// The tableau variables' prefix.
#define TELD_LTL2DUZ_VAR_PREFIX "__TELD_"

// Builds the tableau of formula, read in context, into the layer
// layer_name of st (made when missing, and put in the "Artifacts Class").
// The new hierarchy (over st) belongs to the caller. While it runs, st is
// the environment's symbol table; the previous one is back on every exit.
FlatHierarchy_ptr TeldLtl2Duz_ltl2duz(MarvoEnv_ptr env, SymbTable_ptr st, const char* layer_name, node_ptr formula,
                                      node_ptr context);

#endif
