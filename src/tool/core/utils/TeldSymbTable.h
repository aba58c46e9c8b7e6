// The symbol tables of contract components and proof-obligation models: a
// timed symbol table whose type checker also knows the contract language,
// HRELTL and the transcendental functions. Also the merge of a table's
// layers into another table under an instance context, the export of a
// layer into a module-hierarchy node and the flat hierarchy of a table's
// variables.
#ifndef TELD_TOOL_CORE_UTILS_TELDSYMBTABLE_H
#define TELD_TOOL_CORE_UTILS_TELDSYMBTABLE_H

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"

SymbTable_ptr TeldSymbTable_create(MarvoEnv_ptr env);
void TeldSymbTable_destroy(SymbTable_ptr self);
// The resolved name of name in context.
node_ptr TeldSymbTable_resolve_symbol(SymbTable_ptr self, node_ptr name, node_ptr context);
// Declares every variable, define and constant of the layer in node under
// its final atom; any other kind of symbol is an internal error.
void TeldSymbTable_add_symbols_to_hrc(SymbTable_ptr self, const char* layer_name, HrcNode_ptr node);
// Copies the symbols of the layers (SymbLayer_ptr of source, in list
// order) into destination, each under context.symbol, into the given
// layer or, when it is null, into a new layer of the source layer's name.
// Symbols of excluded (may be null) are left out; with only_if_free,
// names the target layer cannot declare are skipped silently. A symbol of
// an unsupported kind aborts through the error manager (status 1).
int Teld_merge_symb_tables(SymbTable_ptr destination, SymbTable_ptr source, Olist_ptr layers,
                           SymbLayer_ptr destination_layer, node_ptr context, Set_t excluded, bool only_if_free);
// A new hierarchy of the table holding every state, input and frozen
// variable of it.
FlatHierarchy_ptr qct_create_flat_hierarchy_with_language(MarvoEnv_ptr env, SymbTable_ptr table);

#endif
