// The store behind one symbol table: every symbol of every layer with its
// kind and data, in declaration order, and the symbol triggers.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBCACHE_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBCACHE_H

#include "checker/core/compile/symb_table/SymbType.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct SymbCache_TAG* SymbCache_ptr;

// Symbol kind mask: one bit per kind.
enum SymbTableType {
  STT_NONE = 0,
  STT_CONSTANT = 1,
  STT_STATE_VAR = 2,
  STT_INPUT_VAR = 4,
  STT_FROZEN_VAR = 8,
  STT_DEFINE = 16,
  STT_ARRAY_DEFINE = 32,
  STT_PARAMETER = 64,
  STT_FUNCTION = 128,
  STT_VARIABLE_ARRAY = 256,
  STT_VAR = STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR,
  STT_ALL = 511,
};

// Trigger actions.
enum SymbTableTriggerAction { ST_TRIGGER_SYMBOL_ADD = 0, ST_TRIGGER_SYMBOL_REMOVE = 1,
                              ST_TRIGGER_SYMBOL_REDECLARE = 2 };
typedef void (*SymbTableTriggerFun)(SymbTable_ptr table, node_ptr symbol,
                                    SymbTableTriggerAction action, void* arg);
typedef bool (*SymbTableIterFilterFun)(SymbTable_ptr table, node_ptr symbol, void* arg);

struct SymbTableIter {
  unsigned int index;
  unsigned int mask;
  SymbTableIterFilterFun filter;
  SymbTable_ptr st;
  void* arg;
};

SymbCache_ptr SymbCache_create(SymbTable_ptr table, MarvoEnv_ptr env);
void SymbCache_destroy(SymbCache_ptr self);
MarvoEnv_ptr SymbCache_get_environment(SymbCache_ptr self);

// Declarations (the name must not be declared); types become the cache's.
void SymbCache_new_state_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_input_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body);
void SymbCache_new_parameter(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr actual);
// A constant declared again gains a reference.
void SymbCache_new_constant(SymbCache_ptr self, node_ptr name);

// Removes one declared name (a constant only when its last reference goes);
// remove triggers run first.
void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr* names, unsigned int count);

SymbType_ptr SymbCache_get_var_type(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_body(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_context(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_flatten_body(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_actual_parameter(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_actual_parameter_context(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_flatten_actual_parameter(SymbCache_ptr self, node_ptr name);
SymbTableType SymbCache_get_symbol_type(SymbCache_ptr self, node_ptr name);

bool SymbCache_is_symbol_state_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_frozen_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_state_frozen_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_input_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_var(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_constant(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_define(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_array_define(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_parameter(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_function(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_variable_array(SymbCache_ptr self, node_ptr name);
bool SymbCache_is_symbol_declared(SymbCache_ptr self, node_ptr name);

int SymbCache_get_state_vars_num(SymbCache_ptr self);
int SymbCache_get_input_vars_num(SymbCache_ptr self);
int SymbCache_get_frozen_vars_num(SymbCache_ptr self);
int SymbCache_get_defines_num(SymbCache_ptr self);
int SymbCache_get_constants_num(SymbCache_ptr self);
int SymbCache_get_parameters_num(SymbCache_ptr self);
int SymbCache_get_symbols_num(SymbCache_ptr self);

// Iteration in declaration order over the kinds of mask.
void SymbCache_gen_iter(SymbCache_ptr self, SymbTableIter* iter, unsigned int mask);
void SymbCache_next_iter(SymbCache_ptr self, SymbTableIter* iter);
bool SymbCache_is_iter_end(SymbCache_ptr self, const SymbTableIter* iter);
node_ptr SymbCache_iter_get_symbol(SymbCache_ptr self, const SymbTableIter* iter);
void SymbCache_iter_set_filter(SymbCache_ptr self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg);

void SymbCache_add_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg);
void SymbCache_remove_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger,
                              SymbTableTriggerAction action);

#endif
