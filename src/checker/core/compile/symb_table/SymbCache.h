// The store behind one symbol table: every symbol of every layer with its
// kind and data, in declaration order, and the symbol triggers.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBCACHE_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBCACHE_H

#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/utils/NodeList.h"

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
enum SymbTableTriggerAction {
  ST_TRIGGER_SYMBOL_ADD = 0,
  ST_TRIGGER_SYMBOL_REMOVE = 1,
  ST_TRIGGER_SYMBOL_REDECLARE = 2
};
typedef void (*SymbTableTriggerFun)(SymbTable_ptr table, node_ptr symbol, SymbTableTriggerAction action, void* arg);
typedef bool (*SymbTableIterFilterFun)(SymbTable_ptr table, node_ptr symbol, void* arg);

struct SymbTableIter {
  unsigned int index;
  unsigned int mask;
  SymbTableIterFilterFun filter;
  SymbTable_ptr st;
  void* arg;
};

// Kinds that group several bits.
#define STT_STATE_FROZEN_VAR (STT_STATE_VAR | STT_FROZEN_VAR)
#define STT_VARS_AND_FUNCTIONS (STT_VAR | STT_FUNCTION)

SymbCache_ptr SymbCache_create(SymbTable_ptr table, MarvoEnv_ptr env);
// Destroys the types the cache still owns; no trigger runs.
void SymbCache_destroy(SymbCache_ptr self);
MarvoEnv_ptr SymbCache_get_environment(SymbCache_ptr self);

// Declarations (the name must not be declared; layers check it). Types
// become the cache's; bodies, contexts and actuals stay the node manager's.
void SymbCache_new_state_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_input_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
void SymbCache_new_variable_array(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
// Marks the declared variable array name as folded: its elements are not
// declared, and the queries answer for each element within the bounds as a
// variable of element_kind (or a folded array, for arrays of arrays).
void SymbCache_fold_variable_array(SymbCache_ptr self, node_ptr name, SymbTableType element_kind);
// The kind the elements of a folded array stand for, STT_NONE otherwise.
SymbTableType SymbCache_get_folded_element_kind(SymbCache_ptr self, node_ptr name);
void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body);
// Room for `count` more symbols, as declaring them would grow the tables
// (and their records at once, for many).
void SymbCache_reserve(SymbCache_ptr self, unsigned count);
// SymbCache_new_define, and whether a symbol trigger ran (code of its own,
// which may have changed anything).
bool SymbCache_new_define_ran_triggers(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body);
// A declaration-order array (of the cache or of a layer) with `used`
// entries made room for `count` more: its capacity doubled as often as
// declaring them one by one would double it.
void SymbCache_reserve_order(node_ptr** order, unsigned* capacity, unsigned used, unsigned count);
void SymbCache_new_array_define(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body);
void SymbCache_new_parameter(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr actual);
void SymbCache_new_function(SymbCache_ptr self, node_ptr name, node_ptr context, SymbType_ptr type);
// A constant declared again (by another layer) gains a reference.
void SymbCache_new_constant(SymbCache_ptr self, node_ptr name);
// Keeps the slot and the type counters; no trigger runs.
void SymbCache_redeclare_state_as_frozen_var(SymbCache_ptr self, node_ptr name);

// Found DOT names from the top level (the bottom of the chain is a DOT
// with no prefix) that name resolution found to resolve to themselves in
// every context: no prefix of one is a parameter. Each prefix of a name of
// the set is in the set, so a parameter declared with a name outside it
// leaves every member as it was; one declared with a member's name empties
// the set. Resolving a name of depth d is then one question instead of d.
bool SymbCache_is_self_resolved(SymbCache_ptr self, node_ptr name);
void SymbCache_note_self_resolved(SymbCache_ptr self, node_ptr name);

// Removal of a declared name: the remove triggers run first, while the
// symbol can still be queried; a constant goes with its last reference.
void SymbCache_remove_var(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_define(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_function(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_parameter(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_variable_array(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_constant(SymbCache_ptr self, node_ptr name);
// Each non-null name of the array; the order array is compacted at most
// once, at the end.
void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr* names, unsigned int count);

// Getters (the name must be declared with the matching kind).
SymbType_ptr SymbCache_get_var_type(SymbCache_ptr self, node_ptr name);
SymbType_ptr SymbCache_get_variable_array_type(SymbCache_ptr self, node_ptr name);
SymbType_ptr SymbCache_get_function_type(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_body(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_array_define_body(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_define_context(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_array_define_context(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_function_context(SymbCache_ptr self, node_ptr name);
// Computed on first request and kept.
node_ptr SymbCache_get_define_flatten_body(SymbCache_ptr self, node_ptr name);
// Keeps flat as the define's flattened body, as the first request would.
void SymbCache_set_define_flatten_body(SymbCache_ptr self, node_ptr name, node_ptr flat);
// The maker of a define says that neither its body nor its flattened body
// holds a next operator; false for any other name.
void SymbCache_mark_define_no_next(SymbCache_ptr self, node_ptr name);
bool SymbCache_define_holds_no_next(SymbCache_ptr self, node_ptr name);
// A define's flattened body kept by its maker, which the flattener takes as
// its own expansion of the name until its cache is emptied
// (SymbCache_forget_kept_flatten_bodies) or the name's entry dropped.
void SymbCache_keep_define_flatten_body(SymbCache_ptr self, node_ptr name, node_ptr flat);
// The kept body of name, or null (none, or no longer the flattener's).
node_ptr SymbCache_get_kept_define_flatten_body(SymbCache_ptr self, node_ptr name);
void SymbCache_forget_kept_define_flatten_body(SymbCache_ptr self, node_ptr name);
void SymbCache_forget_kept_flatten_bodies(SymbCache_ptr self);
node_ptr SymbCache_get_actual_parameter(SymbCache_ptr self, node_ptr name);
node_ptr SymbCache_get_actual_parameter_context(SymbCache_ptr self, node_ptr name);
// CONTEXT(context, actual), hash-consed; computed on first request and kept.
node_ptr SymbCache_get_flatten_actual_parameter(SymbCache_ptr self, node_ptr name);
// The kind bit of a declared name, STT_NONE for any other.
SymbTableType SymbCache_get_symbol_type(SymbCache_ptr self, node_ptr name);

// Predicates: false for names not declared (never or no longer).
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
// Over a NodeList of names.
bool SymbCache_list_contains_input_var(SymbCache_ptr self, NodeList_ptr names);
bool SymbCache_list_contains_state_frozen_var(SymbCache_ptr self, NodeList_ptr names);
bool SymbCache_list_contains_undef_var(SymbCache_ptr self, NodeList_ptr names);
// An element a[i] (i a number, a possibly itself an element) of a declared
// variable array, within its bounds.
bool SymbCache_is_symbol_array_var_element(SymbCache_ptr self, node_ptr name);

int SymbCache_get_constants_num(SymbCache_ptr self);
int SymbCache_get_state_vars_num(SymbCache_ptr self);
int SymbCache_get_input_vars_num(SymbCache_ptr self);
int SymbCache_get_frozen_vars_num(SymbCache_ptr self);
int SymbCache_get_defines_num(SymbCache_ptr self);
int SymbCache_get_array_defines_num(SymbCache_ptr self);
int SymbCache_get_parameters_num(SymbCache_ptr self);
int SymbCache_get_functions_num(SymbCache_ptr self);
int SymbCache_get_variable_arrays_num(SymbCache_ptr self);
int SymbCache_get_symbols_num(SymbCache_ptr self);
// Over variables and variable arrays, by type: enumerations; integer, real,
// continuous and clock; continuous alone.
int SymbCache_get_enum_vars_num(SymbCache_ptr self);
int SymbCache_get_infinite_precision_vars_num(SymbCache_ptr self);
int SymbCache_get_continuous_vars_num(SymbCache_ptr self);

// Iteration in declaration order over the kinds of mask; a filter, when
// set, is asked before the mask. Removals may compact the order, after
// which an open iterator must be restarted.
void SymbCache_gen_iter(SymbCache_ptr self, SymbTableIter* iter, unsigned int mask);
void SymbCache_next_iter(SymbCache_ptr self, SymbTableIter* iter);
bool SymbCache_is_iter_end(SymbCache_ptr self, const SymbTableIter* iter);
node_ptr SymbCache_iter_get_symbol(SymbCache_ptr self, const SymbTableIter* iter);
void SymbCache_iter_set_filter(SymbCache_ptr self, SymbTableIter* iter, SymbTableIterFilterFun filter, void* arg);

// Each call appends one more entry, called in registration order; removal
// drops the first entry of the function. With must_free_arg the argument
// is freed (MMfree) with its entry.
void SymbCache_add_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger, SymbTableTriggerAction action, void* arg,
                           bool must_free_arg);
void SymbCache_remove_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger, SymbTableTriggerAction action);

#endif
