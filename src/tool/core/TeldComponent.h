// TeldComponent: a component of a contract specification. What stands of
// it today is its name and its symbol table, which the contract checks'
// helpers read.
#ifndef TELD_TOOL_CORE_TELDCOMPONENT_H
#define TELD_TOOL_CORE_TELDCOMPONENT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef struct TeldComponent_TAG* TeldComponent_ptr;
typedef struct TeldSpec_TAG* TeldSpec_ptr;
typedef struct SymbTable_TAG* SymbTable_ptr;

// The component keeps name (an atom) and the table (not owned).
TeldComponent_ptr TeldComponent_create(MarvoEnv_ptr env, node_ptr name, SymbTable_ptr table);
void TeldComponent_destroy(TeldComponent_ptr self);
node_ptr TeldComponent_get_name(const TeldComponent_ptr self);
SymbTable_ptr TeldComponent_get_symb_table(const TeldComponent_ptr self);

#endif
