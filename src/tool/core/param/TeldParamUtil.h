// Parametric port types and the index variables of parametric
// constructs: declared for a while as DEFINEs in a symbol table so that
// formulas that mention them type-check, and removed again.
#ifndef TELD_TOOL_CORE_PARAM_TELDPARAMUTIL_H
#define TELD_TOOL_CORE_PARAM_TELDPARAMUTIL_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/model/ParamTeldConnection.h"

// The range of the port's type, below its array wrappers, when it holds a
// name (0..n); else null.
node_ptr TeldParamUtil_get_param_port_type(TeldComponent_ptr comp, node_ptr port);
bool TeldParamUtil_is_port_type_parametric(TeldComponent_ptr comp, node_ptr port);
// The declaration of a parametric port (decl if (g)) made concrete: an
// array port whose size is now the number s gets the range lo..s-1; size 0
// drops the port (null), a negative size is an error. Null as well while
// the type is still parametric.
node_ptr TeldParamUtil_parse_param_port(TeldComponent_ptr comp, node_ptr param_port);
// The shared index variable of a bound.
node_ptr TeldParamUtil_parse_iter_bound(node_ptr bound);

// index is declared as DEFINE index := 1 in the named layer (nothing when
// the name is taken), and removed from it.
void TeldParamUtil_add_index_var_to_symbtable(SymbTable_ptr st, const char* layer_name, node_ptr index);
void TeldParamUtil_remove_index_var_from_symbtable(SymbTable_ptr st, const char* layer_name, node_ptr index);
// The same for the bounds of the connection and the iterative formulas of
// its right side.
void TeldParamUtil_add_param_connection_indexes_to_symbtable(SymbTable_ptr st, const char* layer_name,
                                                             ParamTeldConnection_ptr pc);
void TeldParamUtil_remove_param_connection_indexes_from_symbtable(SymbTable_ptr st, const char* layer_name,
                                                                  ParamTeldConnection_ptr pc);
// A new set of every index variable of the component's parametric
// connections, contracts and refinements.
Set_t TeldParamUtil_get_all_indexes_from_component(TeldComponent_ptr comp);
// All of them, in the component's internal layer.
void TeldParamUtil_add_all_indexes_to_component_symbtable(TeldComponent_ptr comp);
void TeldParamUtil_remove_all_indexes_to_component_symbtable(TeldComponent_ptr comp);

// The component type of a sub-instance of comp, plain or parametric; null
// when comp has no such instance or its type does not exist.
TeldComponent_ptr TeldParamUtil_get_param_subcomp(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr instance);
// Whether name is inst.p with p a parameter of the type of inst.
bool TeldParamUtil_is_subcomp_parameter(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr name);

#endif
