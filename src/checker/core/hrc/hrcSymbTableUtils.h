// Declaring the symbols of one instance of the module-instance tree in a
// symbol-table layer, each under the instance's path; and the record of
// what an instance's formulas use.
#ifndef TELD_CHECKER_CORE_HRC_HRCSYMBTABLEUTILS_H
#define TELD_CHECKER_CORE_HRC_HRCSYMBTABLEUTILS_H

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"

typedef struct SymbLayer_TAG* SymbLayer_ptr;

// Parameters, variables, functions, DEFINEs, array DEFINEs and constants
// of node, whose path is context. With allow_update, what the table
// already holds is skipped.
void hrc_symb_table_utils_populate_symb_table(SymbTable_ptr st, SymbLayer_ptr layer, HrcNode_ptr node, node_ptr context,
                                              bool allow_update);
// Each (name . type) from iter; kind 0 state, 1 frozen, 2 input.
void hrc_symb_table_utils_declare_variables(SymbTable_ptr st, SymbLayer_ptr layer, Oiter iter, node_ptr context,
                                            int kind, bool allow_update);
// An array DEFINE and, recursively, its elements name[0], name[1], ...
void hrc_symb_table_utils_instantiate_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                                   node_ptr context, node_ptr body);

typedef struct HrcVarDependencies_TAG* HrcVarDependencies_ptr;

HrcVarDependencies_ptr HrcVarDependencies_create(NodeMgr_ptr nodes);
void HrcVarDependencies_destroy(HrcVarDependencies_ptr self);
NodeMgr_ptr HrcVarDependencies_get_node_manager(HrcVarDependencies_ptr self);
void HrcVarDependencies_add_variable(HrcVarDependencies_ptr self, node_ptr variable);
void HrcVarDependencies_add_define(HrcVarDependencies_ptr self, node_ptr define);
// The formal's atom goes to the formal set, the actual to the actual set.
void HrcVarDependencies_add_parameter(HrcVarDependencies_ptr self, node_ptr formal, node_ptr actual);
// The sets themselves, owned by the record.
Set_t HrcVarDependencies_get_variables_set(HrcVarDependencies_ptr self);
Set_t HrcVarDependencies_get_defines_set(HrcVarDependencies_ptr self);
Set_t HrcVarDependencies_get_formal_par_set(HrcVarDependencies_ptr self);
Set_t HrcVarDependencies_get_actual_par_set(HrcVarDependencies_ptr self);
bool HrcVarDependencies_has_formal_parameter(HrcVarDependencies_ptr self, node_ptr name);

#endif
