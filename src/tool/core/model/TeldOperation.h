// TeldOperation: an operation a component provides or requires, with its
// typed parameters, its return type, the symbols generated for it and
// those its callee controls.
#ifndef TELD_TOOL_CORE_MODEL_TELDOPERATION_H
#define TELD_TOOL_CORE_MODEL_TELDOPERATION_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"

typedef struct TeldOperation_TAG* TeldOperation_ptr;

// node is a TELD_PROVIDED or TELD_REQUIRED declaration; it is normalised.
TeldOperation_ptr TeldOperation_create(MarvoEnv_ptr env, node_ptr node);
// Own lists and set; their elements are shared.
TeldOperation_ptr TeldOperation_copy(TeldOperation_ptr self);
void TeldOperation_destroy(TeldOperation_ptr self);

node_ptr TeldOperation_get_name(TeldOperation_ptr self);
void TeldOperation_set_name(TeldOperation_ptr self, node_ptr name);
// The parameter declarations (TELD_IO_PORT nodes), in order.
Olist_ptr TeldOperation_get_parameters(TeldOperation_ptr self);
Olist_ptr TeldOperation_get_generated_symbols(TeldOperation_ptr self);
void TeldOperation_add_generated_symbol(TeldOperation_ptr self, node_ptr symbol);
void TeldOperation_add_callee_controlled(TeldOperation_ptr self, node_ptr symbol);
bool TeldOperation_is_callee_controlled(TeldOperation_ptr self, node_ptr symbol);
int TeldOperation_get_type(TeldOperation_ptr self);
void TeldOperation_set_type(TeldOperation_ptr self, int kind);
bool TeldOperation_type_is(TeldOperation_ptr self, int kind);
node_ptr TeldOperation_get_return_type(TeldOperation_ptr self);
void TeldOperation_set_return_type(TeldOperation_ptr self, node_ptr type);
bool TeldOperation_ret_type_is(TeldOperation_ptr self, int kind);
void TeldOperation_normalize(TeldOperation_ptr self);
// The symbols name_call, name_ret and name_ret_value.
node_ptr TeldOperation_get_call_port(TeldOperation_ptr self, SymbTable_ptr st);
node_ptr TeldOperation_get_ret_port(TeldOperation_ptr self, SymbTable_ptr st);
node_ptr TeldOperation_get_ret_value_port(TeldOperation_ptr self, SymbTable_ptr st);
// Same return type and same parameter types in order; names and the
// provided/required kind are not compared.
bool TeldOperation_is_equal_to(TeldOperation_ptr a, TeldOperation_ptr b);

#endif
