// The flattened model: the INIT, INVAR, TRANS and URGENT constraints, the
// assignments, the fairness constraints, the property lists and the set of
// variables, bound to one symbol table.
//
// What stands today: the sections, the variable set, the property names and
// the merge of sections, lists, variables and names. The per-variable
// assignment and constraint tables are not there yet.
#ifndef TELD_CHECKER_CORE_COMPILE_FLATHIERARCHY_H
#define TELD_CHECKER_CORE_COMPILE_FLATHIERARCHY_H

#include "checker/core/node/node.h"
#include "checker/core/set/set.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;

FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st);
void FlatHierarchy_destroy(FlatHierarchy_ptr self);
MarvoEnv_ptr FlatHierarchy_get_environment(FlatHierarchy_ptr self);
SymbTable_ptr FlatHierarchy_get_symb_table(FlatHierarchy_ptr self);
void FlatHierarchy_set_symb_table(FlatHierarchy_ptr self, SymbTable_ptr st);

node_ptr FlatHierarchy_get_init(FlatHierarchy_ptr self);
void FlatHierarchy_set_init(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_invar(FlatHierarchy_ptr self);
void FlatHierarchy_set_invar(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_trans(FlatHierarchy_ptr self);
void FlatHierarchy_set_trans(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_input(FlatHierarchy_ptr self);
void FlatHierarchy_set_input(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_urgent(FlatHierarchy_ptr self);
void FlatHierarchy_set_urgent(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_assign(FlatHierarchy_ptr self);
void FlatHierarchy_set_assign(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_justice(FlatHierarchy_ptr self);
void FlatHierarchy_set_justice(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_compassion(FlatHierarchy_ptr self);
void FlatHierarchy_set_compassion(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_spec(FlatHierarchy_ptr self);
void FlatHierarchy_set_spec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_ltlspec(FlatHierarchy_ptr self);
void FlatHierarchy_set_ltlspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_invarspec(FlatHierarchy_ptr self);
void FlatHierarchy_set_invarspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_pslspec(FlatHierarchy_ptr self);
void FlatHierarchy_set_pslspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_compute(FlatHierarchy_ptr self);
void FlatHierarchy_set_compute(FlatHierarchy_ptr self, node_ptr n);

// Conjoin expr to the section with ExprMgr_and_nil (an empty section is
// null).
void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr expr);
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr expr);
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr expr);

// The variable set, in insertion order (owned by the hierarchy).
void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr var);
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr var);
Set_t FlatHierarchy_get_vars(FlatHierarchy_ptr self);

// False when the name was recorded already.
bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name);

// Conjoins other's INIT, INVAR, TRANS and input to self's (URGENT by
// disjunction), appends its lists, unites the variable sets and records its
// property names; other is left unchanged.
void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, FlatHierarchy_ptr other);

#endif
