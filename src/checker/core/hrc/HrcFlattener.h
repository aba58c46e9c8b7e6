// Flattening a module-instance tree: the symbols of every instance are
// declared in a symbol-table layer under the instance's path, and its
// constraints, assignments and properties gathered in that path's context
// into a new flat hierarchy, which the compiler then post-processes.
#ifndef TELD_CHECKER_CORE_HRC_HRCFLATTENER_H
#define TELD_CHECKER_CORE_HRC_HRCFLATTENER_H

#include <cstdio>

#include "checker/core/hrc/HrcNode.h"

typedef struct SymbLayer_TAG* SymbLayer_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;
typedef struct HrcFlattener_TAG* HrcFlattener_ptr;
typedef struct SexpFsm_TAG* SexpFsm_ptr;

// A null layer creates layer "model" in class "Model Class", made the
// table's default class.
HrcFlattener_ptr HrcFlattener_create(MarvoEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st, SymbLayer_ptr layer);
// Leaves the flat hierarchy, table, layer and tree alone.
void HrcFlattener_destroy(HrcFlattener_ptr self);
// Declares the symbols of the tree, nothing else.
void HrcFlattener_populate_symbol_table(HrcFlattener_ptr self);
// Declares the symbols and builds a new post-processed flat hierarchy.
void HrcFlattener_flatten_hierarchy(HrcFlattener_ptr self);
// The hierarchy of the last flattening (the caller owns it).
FlatHierarchy_ptr HrcFlattener_get_flat_hierarchy(HrcFlattener_ptr self);
SymbTable_ptr HrcFlattener_get_symbol_table(HrcFlattener_ptr self);
SymbLayer_ptr HrcFlattener_get_symbol_layer(HrcFlattener_ptr self);
// Later walks skip the symbols that the table already holds.
void HrcFlattener_allow_symb_table_update(HrcFlattener_ptr self);
// The flattened model as text: every layer of the default class.
void HrcFlattener_write_flatten_model(HrcFlattener_ptr self, std::FILE* out);

// A flattener's flat hierarchy of the tree (the caller owns it).
FlatHierarchy_ptr HrcToFlatHierarchy(MarvoEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st, SymbLayer_ptr layer);
// The scalar machine of the tree over the variables of its flat hierarchy
// (the caller owns it); the flat hierarchy itself is not kept.
SexpFsm_ptr HrcToSexpFsm(MarvoEnv_ptr env, HrcNode_ptr root, SymbTable_ptr st, SymbLayer_ptr layer);

#endif
