// Rewriters of a flat model's expressions: stack-based walkers that may
// declare monitor state variables, typed by the value ranges of the
// expressions they watch, in a symbol layer.
#ifndef TELD_EXTENSION_CORE_TIME_WFF_REWRITE_BASEREWRITER_H
#define TELD_EXTENSION_CORE_TIME_WFF_REWRITE_BASEREWRITER_H

#include "extension/core/time/walker/BaseNodeWalker.h"

typedef struct BaseRewriter_TAG* BaseRewriter_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;
typedef struct SymbLayer_TAG* SymbLayer_ptr;
typedef struct SymbTable_TAG* SymbTable_ptr;
#define BASE_REWRITER(x) (reinterpret_cast<BaseRewriter_ptr>(x))

// A rewriter whose visit is abstract (an internal error of the call).
BaseRewriter_ptr BaseRewriter_create(MarvoEnv_ptr env, const char* name);
void BaseRewriter_destroy(BaseRewriter_ptr self);

FlatHierarchy_ptr base_rewriter_get_flat_hierarchy(BaseRewriter_ptr self);
SymbTable_ptr base_rewriter_get_symb_table(BaseRewriter_ptr self);
SymbLayer_ptr base_rewriter_get_symb_layer(BaseRewriter_ptr self);
// Both return the previous value; a change rebuilds the variable ranges
// from the hierarchy (none without one).
FlatHierarchy_ptr base_rewriter_set_flat_hierarchy(BaseRewriter_ptr self, FlatHierarchy_ptr hierarchy);
SymbLayer_ptr base_rewriter_set_symb_layer(BaseRewriter_ptr self, SymbLayer_ptr layer);

// Declares var as a state variable of the layer, typed by the values expr
// takes, and adds it to the hierarchy; false when a symbol of that name is
// declared already. A type that cannot be computed is a fatal report of
// the call ("ERROR: failed to compute monitor type for: ...").
bool base_rewriter_declare_state_var_monitor_for_expr(BaseRewriter_ptr self, node_ptr var, node_ptr expr);

#endif
