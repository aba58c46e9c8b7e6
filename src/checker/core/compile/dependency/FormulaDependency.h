// The symbols an expression depends on, DEFINEs expanded, parameters
// followed to their actuals, filtered by kind.
//
// What stands today: the dependencies of the core expression kinds,
// computed afresh at every query (no per-table cache, no walker master).
#ifndef TELD_CHECKER_CORE_COMPILE_DEPENDENCY_FORMULADEPENDENCY_H
#define TELD_CHECKER_CORE_COMPILE_DEPENDENCY_FORMULADEPENDENCY_H

#include "checker/core/node/node.h"
#include "checker/core/set/set.h"

typedef struct SymbTable_TAG* SymbTable_ptr;

// Dependency filter bits.
enum {
  DEPENDENCY_FILTER_CURRENT = 1,   // state variables read in the current state
  DEPENDENCY_FILTER_NEXT = 2,      // state variables read under NEXT
  DEPENDENCY_FILTER_INPUT = 4,
  DEPENDENCY_FILTER_FROZEN = 8,
  DEPENDENCY_FILTER_DEFINE = 16,
  DEPENDENCY_FILTER_FUNCTION = 32,
  DEPENDENCY_FILTER_CONSTANT = 64,
  DEPENDENCY_FILTER_ALL_VARS = 15,
};

// A new set the caller releases; the empty set (null) for a null expr.
// With preserve_time, variables under NEXT come back as next(v) (inputs
// as they are) and variables at a time as v at that time.
Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr expr, node_ptr context,
                                    unsigned int filter, bool preserve_time);
// Every kind of variable, times dropped.
Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr expr, node_ptr context);

#endif
