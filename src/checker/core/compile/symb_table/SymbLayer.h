// A named group of symbols inside a symbol table: the model's variables in
// one layer, monitors, tableaux and other derived variables in layers of
// their own. The symbols live in the table's cache; the layer keeps its own
// declaration order.
#ifndef TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBLAYER_H
#define TELD_CHECKER_CORE_COMPILE_SYMB_TABLE_SYMBLAYER_H

#include "checker/core/compile/symb_table/SymbCache.h"

typedef struct SymbLayer_TAG* SymbLayer_ptr;

// Layer insert policies.
enum LayerInsertPolicy {
  SYMB_LAYER_POS_DEFAULT = 0,  // read as bottom
  SYMB_LAYER_POS_FORCE_TOP = 1,
  SYMB_LAYER_POS_TOP = 2,
  SYMB_LAYER_POS_BOTTOM = 3,
  SYMB_LAYER_POS_FORCE_BOTTOM = 4,
};

struct SymbLayerIter {
  unsigned int index;
  unsigned int mask;
};

SymbLayer_ptr SymbLayer_create(const char* name, LayerInsertPolicy policy, SymbCache_ptr cache);
// Removes the layer's symbols from the cache (remove triggers run).
void SymbLayer_destroy(SymbLayer_ptr self);
// Frees the layer without touching the cache.
void SymbLayer_destroy_raw(SymbLayer_ptr self);
MarvoEnv_ptr SymbLayer_get_environment(SymbLayer_ptr self);
const char* SymbLayer_get_name(SymbLayer_ptr self);
LayerInsertPolicy SymbLayer_get_insert_policy(SymbLayer_ptr self);
bool SymbLayer_must_insert_before(SymbLayer_ptr self, SymbLayer_ptr other);

bool SymbLayer_can_declare_constant(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_var(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_define(SymbLayer_ptr self, node_ptr name);
bool SymbLayer_can_declare_parameter(SymbLayer_ptr self, node_ptr name);

// Declarations. A name that cannot be declared prints the error line and
// raises the internal error "Symbol already declared" (variables) or the
// define's or parameter's own.
void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr body);
void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr name, node_ptr context,
                                 node_ptr actual);
void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name);

bool SymbLayer_is_symbol_in_layer(SymbLayer_ptr self, node_ptr name);
int SymbLayer_get_symbols_num(SymbLayer_ptr self);
int SymbLayer_get_vars_num(SymbLayer_ptr self);

void SymbLayer_gen_iter(SymbLayer_ptr self, SymbLayerIter* iter, unsigned int mask);
void SymbLayer_iter_next(SymbLayer_ptr self, SymbLayerIter* iter);
bool SymbLayer_iter_is_end(SymbLayer_ptr self, const SymbLayerIter* iter);
node_ptr SymbLayer_iter_get_symbol(SymbLayer_ptr self, const SymbLayerIter* iter);

#endif
