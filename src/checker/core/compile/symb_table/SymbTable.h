// The symbol table of a model: ordered layers of symbols over one symbol
// cache, a type checker, a name resolver and named hash tables that other
// packages hang on the table.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_H

#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"

typedef struct TypeChecker_TAG* TypeChecker_ptr;

SymbTable_ptr SymbTable_create(MarvoEnv_ptr env);
void SymbTable_destroy(SymbTable_ptr self);
MarvoEnv_ptr SymbTable_get_environment(SymbTable_ptr self);
TypeChecker_ptr SymbTable_get_type_checker(SymbTable_ptr self);

// Layers. A null name becomes "__TempLayer_%d".
SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char* name,
                                     LayerInsertPolicy policy);
SymbLayer_ptr SymbTable_get_layer(SymbTable_ptr self, const char* name);
bool SymbTable_has_layer(SymbTable_ptr self, const char* name);
// Destroys the layer and removes its symbols (remove triggers run).
void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer);
// The ordered list of layers (owned by the table).
NodeList_ptr SymbTable_get_layers(SymbTable_ptr self);

int SymbTable_get_vars_num(SymbTable_ptr self);
int SymbTable_get_state_vars_num(SymbTable_ptr self);
int SymbTable_get_frozen_vars_num(SymbTable_ptr self);
int SymbTable_get_input_vars_num(SymbTable_ptr self);
int SymbTable_get_constants_num(SymbTable_ptr self);
int SymbTable_get_defines_num(SymbTable_ptr self);
int SymbTable_get_parameters_num(SymbTable_ptr self);
int SymbTable_get_symbols_num(SymbTable_ptr self);

SymbType_ptr SymbTable_get_var_type(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_define_body(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_define_context(SymbTable_ptr self, node_ptr name);
// The body with its names qualified and the defines in it expanded;
// computed on first request and kept.
node_ptr SymbTable_get_define_flatten_body(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_actual_parameter(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_actual_parameter_context(SymbTable_ptr self, node_ptr name);
// CONTEXT(context, actual), hash-consed.
node_ptr SymbTable_get_flatten_actual_parameter(SymbTable_ptr self, node_ptr name);

bool SymbTable_is_symbol_state_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_frozen_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_state_frozen_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_input_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_declared(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_define(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_function(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_parameter(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_array_define(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_variable_array(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_constant(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_bool_var(SymbTable_ptr self, node_ptr name);
// The first layer, in layer order, that holds the name; null when the name
// is not declared.
SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr name);

// DOT(null, ATOM(text)).
node_ptr SymbTable_get_symbol_from_str(SymbTable_ptr self, const char* text);
// prefix (or "__fresh_var_") and a process-wide counter, the first such
// name not declared in this table.
node_ptr SymbTable_get_fresh_symbol_name(SymbTable_ptr self, const char* prefix);
// Resolves with the table's own resolver, which the next resolution
// overwrites.
ResolveSymbol_ptr SymbTable_resolve_symbol(SymbTable_ptr self, node_ptr name, node_ptr context);

void SymbTable_gen_iter(SymbTable_ptr self, SymbTableIter* iter, unsigned int mask);
void SymbTable_iter_next(SymbTable_ptr self, SymbTableIter* iter);
bool SymbTable_iter_is_end(SymbTable_ptr self, const SymbTableIter* iter);
node_ptr SymbTable_iter_get_symbol(SymbTable_ptr self, const SymbTableIter* iter);
void SymbTable_iter_set_filter(SymbTable_ptr self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg);

void SymbTable_add_trigger(SymbTable_ptr self, SymbTableTriggerFun trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg);
void SymbTable_remove_trigger(SymbTable_ptr self, SymbTableTriggerFun trigger,
                              SymbTableTriggerAction action);

// Entry free function of handled hash tables: (key, value, argument).
typedef assoc_foreach_fn SymbTableHashFree;
// The hash table kept under key, created on the first request with the
// given functions (pointer identity when both are null); the triggers given
// are registered on creation only. The table owns and frees it.
hash_ptr SymbTable_get_handled_hash_ptr(SymbTable_ptr self, const char* key,
                                        st_compare_func compare, st_hash_func hash,
                                        SymbTableHashFree destroy, SymbTableTriggerFun add_action,
                                        SymbTableTriggerFun remove_action,
                                        SymbTableTriggerFun redeclare_action);
// The stock remove action: empties the hash table of its (table, free
// function) argument.
void SymbTable_clear_handled_remove_action_hash(SymbTable_ptr self, node_ptr symbol,
                                                SymbTableTriggerAction action, void* arg);

#endif
