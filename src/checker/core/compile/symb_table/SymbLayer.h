// A named group of symbols inside a symbol table: the model's variables in
// one layer, monitors, tableaux and other derived variables in layers of
// their own. The symbols live in the table's cache; the layer keeps its own
// declaration order.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBLAYER_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBLAYER_H

#include <cstddef>
#include <utility>

#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/set/set.h"

typedef struct SymbLayer_TAG* SymbLayer_ptr;

// Layer insert policies.
enum LayerInsertPolicy {
  SYMB_LAYER_POS_DEFAULT = 0,  // read as bottom
  SYMB_LAYER_POS_FORCE_TOP = 1,
  SYMB_LAYER_POS_TOP = 2,
  SYMB_LAYER_POS_BOTTOM = 3,
  SYMB_LAYER_POS_FORCE_BOTTOM = 4,
};

typedef bool (*SymbLayerIterFilterFun)(SymbLayer_ptr layer, node_ptr symbol, void* arg);

struct SymbLayerIter {
  unsigned int index;
  unsigned int mask;
  SymbLayerIterFilterFun filter;
  void* arg;
};

// The name is copied (a null name stays none).
SymbLayer_ptr SymbLayer_create(const char* name, LayerInsertPolicy policy, SymbCache_ptr cache);
// Removes the layer's symbols from the cache (remove triggers run; shared
// constants lose one reference).
void SymbLayer_destroy(SymbLayer_ptr self);
// Frees the layer without touching the cache.
void SymbLayer_destroy_raw(SymbLayer_ptr self);
MarvoEnv_ptr SymbLayer_get_environment(SymbLayer_ptr self);
const char* SymbLayer_get_name(SymbLayer_ptr self);
void SymbLayer_set_name(SymbLayer_ptr self, const char* name);
// The default policy reads as bottom.
LayerInsertPolicy SymbLayer_get_insert_policy(SymbLayer_ptr self);
// Whether a new layer goes before an existing one: force top before all,
// top before all but force top, bottom only before force bottom. Asking
// for a new force-bottom layer is the internal error "Unexpected layer
// insertion policy": such a layer can only be the first of its table.
bool SymbLayer_must_insert_before(SymbLayer_ptr self, SymbLayer_ptr other);
// The number of encodings the layer is committed to.
void SymbLayer_committed_to_enc(SymbLayer_ptr self);
void SymbLayer_removed_from_enc(SymbLayer_ptr self);
int SymbLayer_get_committed_encodings_num(SymbLayer_ptr self);

// Whether a name may be declared: a constant when this layer does not hold
// it yet, anything else when the table does not declare it.
bool SymbLayer_can_declare_constant(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_var(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_define(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_array_define(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_parameter(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_variable_array(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_function(SymbLayer_ptr self, node_ptr name);

// Declarations. A name that cannot be declared prints the error line
// ("Error: Cannot declare state variable '<name>'" and the like) and raises
// the internal error "Symbol already declared" (variables) or the define's
// or parameter's own. Functions and constants are not checked here.
void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_variable_array(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr body);
// SymbLayer_declare_define of each (name, body) in turn, without a context.
void SymbLayer_declare_defines(SymbLayer_ptr self, const std::pair<node_ptr, node_ptr>* defines, std::size_t count);
// Makes room for `count` more symbols in the layer and its table at once
// (a reader about to declare a circuit's gates); the tables end as large
// as declaring them one by one would make them.
void SymbLayer_reserve(SymbLayer_ptr self, unsigned count);
void SymbLayer_declare_array_define(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr body);
void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr actual);
void SymbLayer_declare_function(SymbLayer_ptr self, node_ptr name, node_ptr context, SymbType_ptr type);
void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name);
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer_ptr self, node_ptr name);

// Removals of symbols of this layer.
void SymbLayer_remove_var(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_define(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_function(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_variable_array(SymbLayer_ptr self, node_ptr name);
// By kind; constants, parameters and array defines leave only with the
// whole layer.
void SymbLayer_remove_symbol(SymbLayer_ptr self, node_ptr name);

int SymbLayer_get_constants_num(SymbLayer_ptr self);
int SymbLayer_get_state_vars_num(SymbLayer_ptr self);
int SymbLayer_get_input_vars_num(SymbLayer_ptr self);
int SymbLayer_get_frozen_vars_num(SymbLayer_ptr self);
int SymbLayer_get_bool_state_vars_num(SymbLayer_ptr self);
int SymbLayer_get_bool_input_vars_num(SymbLayer_ptr self);
int SymbLayer_get_bool_frozen_vars_num(SymbLayer_ptr self);
int SymbLayer_get_defines_num(SymbLayer_ptr self);
int SymbLayer_get_functions_num(SymbLayer_ptr self);
int SymbLayer_get_array_defines_num(SymbLayer_ptr self);
int SymbLayer_get_variable_arrays_num(SymbLayer_ptr self);
int SymbLayer_get_parameters_num(SymbLayer_ptr self);
int SymbLayer_get_vars_num(SymbLayer_ptr self);
int SymbLayer_get_symbols_num(SymbLayer_ptr self);

bool SymbLayer_is_symbol_in_layer(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_is_variable_in_layer(SymbLayer_ptr self, node_ptr name);

// Iteration over the layer's symbols in declaration order (see SymbCache).
void SymbLayer_gen_iter(SymbLayer_ptr self, SymbLayerIter* iter, unsigned int mask);
void SymbLayer_iter_next(SymbLayer_ptr self, SymbLayerIter* iter);
bool SymbLayer_iter_is_end(SymbLayer_ptr self, const SymbLayerIter* iter);
node_ptr SymbLayer_iter_get_symbol(SymbLayer_ptr self, const SymbLayerIter* iter);
void SymbLayer_iter_set_filter(SymbLayer_ptr self, SymbLayerIter* iter, SymbLayerIterFilterFun filter, void* arg);
// From the iterator's position to the end; the caller's iterator stays.
NodeList_ptr SymbLayer_iter_to_list(SymbLayer_ptr self, SymbLayerIter iter);
Set_t SymbLayer_iter_to_set(SymbLayer_ptr self, SymbLayerIter iter);
unsigned int SymbLayer_iter_count(SymbLayer_ptr self, SymbLayerIter iter);
// Stock filter: drops in-bounds elements of variable arrays.
bool SymbLayer_iter_filter_out_var_array_elems(SymbLayer_ptr self, node_ptr symbol, void* arg);
// The table's filters of the same names; the argument must be the table.
bool SymbLayerIterFilterFun_skip_var_array_elems(SymbLayer_ptr self, node_ptr symbol, void* table);
bool SymbLayerIterFilterFun_take_bool_vars(SymbLayer_ptr self, node_ptr symbol, void* table);

#endif
