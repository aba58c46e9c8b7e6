// Whether a leaf's implementation fits the component it implements: read
// where an implementation is loaded into a module hierarchy and by the
// implementation checks.
#ifndef TELD_TOOL_CORE_TRANSLATE_TELDIMPLCOMPATIBILITY_H
#define TELD_TOOL_CORE_TRANSLATE_TELDIMPLCOMPATIBILITY_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "tool/core/model/TeldComponent.h"

// 0 when the interface symbol fits the implementation's symbol of the same
// name (under context, null for main itself); 1 after printing why not.
int TeldImplementation_is_teld_var_compatible_with_impl_var(TeldComponent_ptr component, node_ptr symbol,
                                                            SymbTable_ptr impl_table, node_ptr context);
// Returns when the implementation whose module "main" is main fits the
// component; otherwise prints the findings and fails the running command.
void TeldComponent_check_implementation_compatibility(TeldComponent_ptr component, HrcNode_ptr main);

#endif
