// BddEncCache: what the BDD encoding has evaluated so far: the ADD leaves
// of the encoded constants, the ADD variables of the encoded boolean
// variables, and the AddArray of every expression (under CONTEXT(c, e))
// and symbol (under its name) evaluated, forgotten again when the layers
// they depend on leave the encoding.
#ifndef TELD_CHECKER_CORE_ENC_BDD_BDDENCCACHE_H
#define TELD_CHECKER_CORE_ENC_BDD_BDDENCCACHE_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/AddArray.h"
#include "checker/core/utils/NodeList.h"

typedef struct BddEncCache_TAG* BddEncCache_ptr;

// The value stored under a symbol while it is being evaluated.
#define BDD_ENC_CACHE_EVALUATING (reinterpret_cast<AddArray_ptr>(static_cast<intptr_t>(-1)))

BddEncCache_ptr BddEncCache_create(SymbTable_ptr symb_table, DDMgr_ptr dd);
void BddEncCache_destroy(BddEncCache_ptr self);

// Constants are counted: one encoding per committed layer declaring them.
void BddEncCache_new_constant(BddEncCache_ptr self, node_ptr name, add_handle leaf);
void BddEncCache_remove_constant(BddEncCache_ptr self, node_ptr name);
bool BddEncCache_is_constant_encoded(BddEncCache_ptr self, node_ptr name);
// The leaf with a new reference, or null.
add_handle BddEncCache_lookup_constant(BddEncCache_ptr self, node_ptr name);

// name: a declared variable, or NEXT of one (else an internal error).
void BddEncCache_new_boolean_var(BddEncCache_ptr self, node_ptr name, add_handle var);
void BddEncCache_remove_boolean_var(BddEncCache_ptr self, node_ptr name);
bool BddEncCache_is_boolean_var_encoded(BddEncCache_ptr self, node_ptr name);
// The ADD with a new reference, or null.
add_handle BddEncCache_lookup_boolean_var(BddEncCache_ptr self, node_ptr name);

// Takes over the array (or stores the marker). With "enable_sexp2bdd_caching"
// off an array is destroyed at once and a marker under the key removed;
// markers are kept all the same, so that circular definitions are found.
void BddEncCache_set_evaluation(BddEncCache_ptr self, node_ptr key, AddArray_ptr value);
// Null when absent, the marker as it is, else a duplicate the caller owns.
AddArray_ptr BddEncCache_get_evaluation(BddEncCache_ptr self, node_ptr key);
// Whether the marker stands under the key.
bool BddEncCache_is_evaluation_marked(BddEncCache_ptr self, node_ptr key);
// Removes the entry (array or marker) if any.
void BddEncCache_remove_evaluation(BddEncCache_ptr self, node_ptr key);
// Forgets every evaluation that depends on one of the symbols.
void BddEncCache_clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols);
void BddEncCache_clean_evaluation(BddEncCache_ptr self);

#endif
