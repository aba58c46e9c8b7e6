// The symbol table of a model: ordered layers of symbols grouped into
// named layer classes, over one symbol cache; a type checker, a name
// resolver, named hash tables that other packages hang on the table and
// empty through its triggers, the variables marked non-continuous, and
// generators of fresh names.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBTABLE_H

#include <string>
#include <vector>

#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"

typedef struct TypeChecker_TAG* TypeChecker_ptr;

SymbTable_ptr SymbTable_create(MarvoEnv_ptr env);
void SymbTable_destroy(SymbTable_ptr self);
// An independent table with the same layers, classes and symbols, less the
// symbols of skip. It keeps the source's name counters and default class
// and a copy of its type checker; marks of non-continuous variables carry
// over, triggers and handled hash tables do not. The flattener forgets
// what it keeps about every copied define.
SymbTable_ptr SymbTable_copy(SymbTable_ptr self, Set_t skip);
MarvoEnv_ptr SymbTable_get_environment(SymbTable_ptr self);
TypeChecker_ptr SymbTable_get_type_checker(SymbTable_ptr self);

// Layers. A null name becomes "__TempLayer_%d" of the table's layer-name
// counter. The layer goes before the first layer it must precede.
SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char* name, LayerInsertPolicy policy);
// With a name and add_counter, the layer is named after the name followed
// by the layer-name counter.
SymbLayer_ptr SymbTable_create_layer_extended(SymbTable_ptr self, const char* name, LayerInsertPolicy policy,
                                              bool add_counter);
// The old name must name a layer; its class entries follow the new name.
void SymbTable_rename_layer(SymbTable_ptr self, const char* old_name, const char* new_name);
SymbLayer_ptr SymbTable_get_layer(SymbTable_ptr self, const char* name);
bool SymbTable_has_layer(SymbTable_ptr self, const char* name);
// Takes the layer's name out of every class, destroys the layer and removes
// its symbols (remove triggers run). A layer not in the table is left.
void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer);

// Layer classes: named lists of layer names. A null class name means the
// default class, which must then be set.
void SymbTable_set_default_layers_class_name(SymbTable_ptr self, const char* class_name);
const char* SymbTable_get_default_layers_class_name(SymbTable_ptr self);
void SymbTable_create_layer_class(SymbTable_ptr self, const char* class_name);
bool SymbTable_layer_class_exists(SymbTable_ptr self, const char* class_name);
void SymbTable_layer_add_to_class(SymbTable_ptr self, const char* layer_name, const char* class_name);
void SymbTable_layer_remove_from_class(SymbTable_ptr self, const char* layer_name, const char* class_name);
bool SymbTable_is_layer_in_class(SymbTable_ptr self, const char* layer_name, const char* class_name);
// The layer names of a class in insertion order (owned by the table), or
// null when the class does not exist.
const std::vector<std::string>* SymbTable_get_class_layer_names(SymbTable_ptr self, const char* class_name);
// The first class, in creation order, that holds the layer; null if none.
const char* SymbTable_get_class_of_layer(SymbTable_ptr self, const char* layer_name);
// The ordered list of layers (owned by the table).
NodeList_ptr SymbTable_get_layers(SymbTable_ptr self);

int SymbTable_get_vars_num(SymbTable_ptr self);
int SymbTable_get_state_vars_num(SymbTable_ptr self);
int SymbTable_get_frozen_vars_num(SymbTable_ptr self);
int SymbTable_get_input_vars_num(SymbTable_ptr self);
int SymbTable_get_constants_num(SymbTable_ptr self);
int SymbTable_get_defines_num(SymbTable_ptr self);
int SymbTable_get_parameters_num(SymbTable_ptr self);
int SymbTable_get_array_defines_num(SymbTable_ptr self);
int SymbTable_get_functions_num(SymbTable_ptr self);
int SymbTable_get_variable_arrays_num(SymbTable_ptr self);
int SymbTable_get_symbols_num(SymbTable_ptr self);

SymbType_ptr SymbTable_get_var_type(SymbTable_ptr self, node_ptr name);
SymbType_ptr SymbTable_get_variable_array_type(SymbTable_ptr self, node_ptr name);
SymbType_ptr SymbTable_get_function_type(SymbTable_ptr self, node_ptr name);
// The signature held by the function's type.
NFunction_ptr SymbTable_get_function(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_function_context(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_array_define_body(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_array_define_context(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_define_body(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_define_context(SymbTable_ptr self, node_ptr name);
// The body with its names qualified and the defines in it expanded;
// computed on first request and kept.
node_ptr SymbTable_get_define_flatten_body(SymbTable_ptr self, node_ptr name);
// Keeps flat as the flattened body of the define `name`. The flattener's
// own cache is not told: Compile_KeepFlattenedDefineBody keeps both.
void SymbTable_set_define_flatten_body(SymbTable_ptr self, node_ptr name, node_ptr flat);
// The maker of the define `name` (a circuit's gate) says that neither its
// body nor its flattened body holds a next operator: the checks of next and
// of inputs under next stop at the name. The mark goes with the define.
void SymbTable_mark_define_no_next(SymbTable_ptr self, node_ptr name);
bool SymbTable_define_holds_no_next(SymbTable_ptr self, node_ptr name);
// Keeps flat as the flattened body of the define `name`, made by its maker
// (a circuit's gates): the flattener takes it as its own expansion of the
// name, instead of an entry per define in its cache, for as long as that
// cache would have held it (Compile_KeepFlattenedDefineBody).
void SymbTable_keep_define_flatten_body(SymbTable_ptr self, node_ptr name, node_ptr flat);
// The body kept so while it is the flattener's, else null.
node_ptr SymbTable_get_kept_define_flatten_body(SymbTable_ptr self, node_ptr name);
// The flattener drops its expansion of name, or of every name.
void SymbTable_forget_kept_define_flatten_body(SymbTable_ptr self, node_ptr name);
// The removal trigger of the flattener's cache of definitions: empties it
// as SymbTable_clear_handled_remove_action_hash does, and the kept bodies
// stop being the flattener's with it.
void SymbTable_clear_flatten_cache_remove_action(SymbTable_ptr self, node_ptr symbol, SymbTableTriggerAction action,
                                                 void* arg);
node_ptr SymbTable_get_actual_parameter(SymbTable_ptr self, node_ptr name);
node_ptr SymbTable_get_actual_parameter_context(SymbTable_ptr self, node_ptr name);
// CONTEXT(context, actual), hash-consed.
node_ptr SymbTable_get_flatten_actual_parameter(SymbTable_ptr self, node_ptr name);

bool SymbTable_is_symbol_state_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_frozen_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_state_frozen_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_input_var(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_var(SymbTable_ptr self, node_ptr name);
// The kind of the name (STT_NONE when it is not declared), in one lookup.
SymbTableType SymbTable_get_symbol_kind(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_declared(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_define(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_function(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_parameter(SymbTable_ptr self, node_ptr name);
// See SymbCache_is_self_resolved.
bool SymbTable_is_self_resolved(SymbTable_ptr self, node_ptr name);
void SymbTable_note_self_resolved(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_array_define(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_variable_array(SymbTable_ptr self, node_ptr name);
// Folded variable arrays: see SymbCache_fold_variable_array.
void SymbTable_fold_variable_array(SymbTable_ptr self, node_ptr name, SymbTableType element_kind);
SymbTableType SymbTable_get_folded_element_kind(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_constant(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_bool_var(SymbTable_ptr self, node_ptr name);
// A variable whose type is neither infinite-precision nor an integer or
// word array.
bool SymbTable_is_var_finite(SymbTable_ptr self, node_ptr name);
bool SymbTable_list_contains_input_var(SymbTable_ptr self, NodeList_ptr names);
bool SymbTable_list_contains_state_frozen_var(SymbTable_ptr self, NodeList_ptr names);
bool SymbTable_list_contains_undef_var(SymbTable_ptr self, NodeList_ptr names);
// The first layer, in layer order, that holds the name; null when the name
// is not declared.
SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_variable_get_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_define_get_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_function_get_layer(SymbTable_ptr self, node_ptr name);

// DOT(null, ATOM(text)).
node_ptr SymbTable_get_symbol_from_str(SymbTable_ptr self, const char* text);
// prefix (or "__fresh_var_") and a process-wide counter, the first such
// name not declared in this table.
node_ptr SymbTable_get_fresh_symbol_name(SymbTable_ptr self, const char* prefix);
// "__det_" and the table's own counter, the first such name not declared.
node_ptr SymbTable_get_determinization_var_name(SymbTable_ptr self);
// Resolves with the table's own resolver, which the next resolution
// overwrites.
ResolveSymbol_ptr SymbTable_resolve_symbol(SymbTable_ptr self, node_ptr name, node_ptr context);

void SymbTable_gen_iter(SymbTable_ptr self, SymbTableIter* iter, unsigned int mask);
void SymbTable_iter_next(SymbTable_ptr self, SymbTableIter* iter);
bool SymbTable_iter_is_end(SymbTable_ptr self, const SymbTableIter* iter);
node_ptr SymbTable_iter_get_symbol(SymbTable_ptr self, const SymbTableIter* iter);
void SymbTable_iter_set_filter(SymbTable_ptr self, SymbTableIter* iter, SymbTableIterFilterFun filter, void* arg);
// From the iterator's position to the end; the caller's iterator stays.
NodeList_ptr SymbTable_iter_to_list(SymbTable_ptr self, SymbTableIter iter);
Set_t SymbTable_iter_to_set(SymbTable_ptr self, SymbTableIter iter);
unsigned int SymbTable_iter_count(SymbTable_ptr self, SymbTableIter iter);
typedef void (*SymbTableForeachFun)(SymbTable_ptr table, node_ptr symbol, void* arg);
void SymbTable_foreach(SymbTable_ptr self, unsigned int mask, SymbTableForeachFun fun, void* arg);
// The symbols of the mask held by any of the named layers (missing layers
// are skipped), once each, in table order; a new list.
NodeList_ptr SymbTable_get_layers_sf_vars(SymbTable_ptr self, const std::vector<std::string>& layers);
NodeList_ptr SymbTable_get_layers_i_vars(SymbTable_ptr self, const std::vector<std::string>& layers);
NodeList_ptr SymbTable_get_layers_sf_i_vars(SymbTable_ptr self, const std::vector<std::string>& layers);

NodeList_ptr SymbTable_get_layers_sf_symbols(SymbTable_ptr self, const std::vector<std::string>& layers);
NodeList_ptr SymbTable_get_layers_i_symbols(SymbTable_ptr self, const std::vector<std::string>& layers);
NodeList_ptr SymbTable_get_layers_sf_i_symbols(SymbTable_ptr self, const std::vector<std::string>& layers);

// Contents.
bool SymbTable_contains_infinite_precision_variables(SymbTable_ptr self);
bool SymbTable_contains_continuous_variables(SymbTable_ptr self);
bool SymbTable_contains_enum_variables(SymbTable_ptr self);
bool SymbTable_contains_array_variables(SymbTable_ptr self);
bool SymbTable_contains_functions(SymbTable_ptr self);
bool SymbTable_contains_clock_variables(SymbTable_ptr self);
bool SymbTable_contains_word_variables(SymbTable_ptr self);

// Variables marked non-continuous; a removed variable loses its mark.
void SymbTable_mark_var_as_non_continuous(SymbTable_ptr self, node_ptr var);
void SymbTable_unmark_non_continuous_var(SymbTable_ptr self, node_ptr var);
void SymbTable_unmark_all_non_continuous_vars(SymbTable_ptr self);
bool SymbTable_is_var_non_continuous(SymbTable_ptr self, node_ptr var);

void SymbTable_add_trigger(SymbTable_ptr self, SymbTableTriggerFun trigger, SymbTableTriggerAction action, void* arg,
                           bool must_free_arg);
void SymbTable_remove_trigger(SymbTable_ptr self, SymbTableTriggerFun trigger, SymbTableTriggerAction action);

// Entry free function of handled hash tables: (key, value, argument).
typedef assoc_foreach_fn SymbTableHashFree;
// The hash table kept under key, created on the first request with the
// given functions (pointer identity when both are null); the triggers given
// are registered on creation only. The table owns and frees it.
// A table made by this call (none under key yet) with a comparison or a
// hash has room for about initial_bins entries (0: the usual start)
// before it grows.
hash_ptr SymbTable_get_handled_hash_ptr(SymbTable_ptr self, const char* key, st_compare_func compare, st_hash_func hash,
                                        SymbTableHashFree destroy, SymbTableTriggerFun add_action,
                                        SymbTableTriggerFun remove_action, SymbTableTriggerFun redeclare_action,
                                        int initial_bins = 0);
// The stock remove action: empties the hash table of its (table, free
// function) argument.
void SymbTable_clear_handled_remove_action_hash(SymbTable_ptr self, node_ptr symbol, SymbTableTriggerAction action,
                                                void* arg);

// ---- Categories, symbol types and array elements ------------------------------

// What a symbol is; for a define, what its flattened body depends on: state
// or frozen variables (S), input variables (I) and next (N).
enum SymbolCategory {
  SYMBOL_CATEGORY_INVALID = 0,
  SYMBOL_CATEGORY_CONSTANT = 1,
  SYMBOL_CATEGORY_FROZEN_VAR = 2,
  SYMBOL_CATEGORY_STATE_VAR = 3,
  SYMBOL_CATEGORY_INPUT_VAR = 4,
  SYMBOL_CATEGORY_STATE_DEFINE = 5,
  SYMBOL_CATEGORY_INPUT_DEFINE = 6,
  SYMBOL_CATEGORY_STATE_INPUT_DEFINE = 7,
  SYMBOL_CATEGORY_NEXT_DEFINE = 8,
  SYMBOL_CATEGORY_STATE_NEXT_DEFINE = 9,
  SYMBOL_CATEGORY_INPUT_NEXT_DEFINE = 10,
  SYMBOL_CATEGORY_STATE_INPUT_NEXT_DEFINE = 11,
  SYMBOL_CATEGORY_DEFINE = 12,  // printable only
  SYMBOL_CATEGORY_FUNCTION = 13,
  SYMBOL_CATEGORY_PARAMETER = 14,
  SYMBOL_CATEGORY_ARRAY_DEFINE = 15,  // printable only
  SYMBOL_CATEGORY_VARIABLE_ARRAY = 16,
};

// Kept per table; an undeclared element a[i] of a variable array a is a
// variable array.
int SymbTable_get_symbol_category(SymbTable_ptr self, node_ptr symbol);
// "state input define" and the like (a constant string).
const char* SymbTable_sprint_category(SymbTable_ptr self, node_ptr symbol);
// The type of any symbol (a define's is its body's); not a copy; null for
// names that are not symbols.
SymbType_ptr SymbTable_get_symbol_type(SymbTable_ptr self, node_ptr name);
// The tags of the types of all variables and functions, as integers in
// NODE_FROM_INT form; the caller releases the set.
Set_t SymbTable_get_type_tags(SymbTable_ptr self);
// Computed at each call.
node_ptr SymbTable_get_array_define_flatten_body(SymbTable_ptr self, node_ptr name);
// An in-bounds element (a number index) or a word-indexed element of the
// right width of a declared variable array.
bool SymbTable_is_symbol_array_var_element(SymbTable_ptr self, node_ptr name);
// The outermost variable array of an element.
node_ptr SymbTable_get_var_array_from_element(SymbTable_ptr self, node_ptr element);
// The first (last) scalar element of a variable array.
node_ptr SymbTable_get_array_lower_bound_variable(SymbTable_ptr self, node_ptr array);
node_ptr SymbTable_get_array_upper_bound_variable(SymbTable_ptr self, node_ptr array);
bool SymbTable_is_symbol_state_var_array(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_frozen_var_array(SymbTable_ptr self, node_ptr name);
bool SymbTable_is_symbol_input_var_array(SymbTable_ptr self, node_ptr name);
// Every symbol of self is declared in other with the same category and an
// equal type.
bool SymbTable_is_included(SymbTable_ptr self, SymbTable_ptr other);

// Stock iterator filters (the argument is not used): state and frozen
// symbols (and defines over them or constants), input symbols, symbols over
// both; all but array elements; boolean variables.
bool SymbTableIterFilterFun_take_sf_symbols(SymbTable_ptr self, node_ptr symbol, void* arg);
bool SymbTableIterFilterFun_take_i_symbols(SymbTable_ptr self, node_ptr symbol, void* arg);
bool SymbTableIterFilterFun_take_sf_i_symbols(SymbTable_ptr self, node_ptr symbol, void* arg);
bool SymbTableIterFilterFun_skip_var_array_elems(SymbTable_ptr self, node_ptr symbol, void* arg);
bool SymbTableIterFilterFun_take_bool_vars(SymbTable_ptr self, node_ptr symbol, void* arg);

#endif
