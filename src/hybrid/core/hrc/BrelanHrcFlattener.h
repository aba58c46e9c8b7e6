// BrelanHrcFlattener: turns a tree of BrelanHrcNode module instances into
// declarations in one symbol layer (after the checks against the names the
// hybrid layer reserves, every process with its event variable), a network
// of processes (the main module's own content first, then one process per
// instance of main, each holding everything below it) and the list of the
// properties of all instances in their contexts.
//
// A failed population or build undoes what it made: the layer loses the
// symbols it declared and the network is destroyed, so the next command
// sees no half model.
#ifndef TELD_HYBRID_CORE_HRC_BRELANHRCFLATTENER_H
#define TELD_HYBRID_CORE_HRC_BRELANHRCFLATTENER_H

#include <unordered_set>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/Olist.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"
#include "hybrid/core/network/BrelanNetwork.h"

typedef struct BrelanHrcFlattener_TAG* BrelanHrcFlattener_ptr;
typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct SymbLayer_TAG* SymbLayer_ptr;

// discrete: discrete processes with scalar machines in a discrete
// asynchronous network; otherwise hybrid processes with symbolic automata.
BrelanHrcFlattener_ptr BrelanHrcFlattener_create(MarvoEnv_ptr env, bool discrete, BrelanHrcNode_ptr root,
                                                 SymbTable_ptr table, SymbLayer_ptr layer);
// The network, the tree, the table and the layer survive.
void BrelanHrcFlattener_destroy(BrelanHrcFlattener_ptr self);
void BrelanHrcFlattener_populate_symbol_table(BrelanHrcFlattener_ptr self);
// After population and type checking: the network and the property list.
void BrelanHrcFlattener_build_network(BrelanHrcFlattener_ptr self);
// None before the build; owned by the caller.
BrelanNetworkAsync_ptr BrelanHrcFlattener_get_network(BrelanHrcFlattener_ptr self);
// A new list of the property nodes (empty before the build).
Olist_ptr BrelanHrcFlattener_get_prop_list(BrelanHrcFlattener_ptr self);
SymbTable_ptr BrelanHrcFlattener_get_symbol_table(BrelanHrcFlattener_ptr self);
SymbLayer_ptr BrelanHrcFlattener_get_symbol_layer(BrelanHrcFlattener_ptr self);

// ---- Declarations of one node (the flattener's step per instance) ------------------
// The node's symbols in the layer after the reserved-name checks, and the
// event variable of a process instance.
void brelan_hrc_symb_table_utils_populate_symb_table(SymbTable_ptr table, SymbLayer_ptr layer, BrelanHrcNode_ptr node,
                                                     node_ptr context);
// The input variable context.EVENT over the events of the declaration.
void brelan_hrc_symb_table_declare_evt(MarvoEnv_ptr env, SymbTable_ptr table, SymbLayer_ptr layer, node_ptr context,
                                       node_ptr event_declaration, int line);
// What a layer holds, and taking back from it every symbol it did not hold
// then: the undo of a failed declaration step.
std::unordered_set<node_ptr> brelan_hrc_layer_symbols(SymbLayer_ptr layer);
void brelan_hrc_restore_layer(SymbLayer_ptr layer, const std::unordered_set<node_ptr>& before);
// A flow with its case expressions turned into implications under context.
node_ptr brelan_hrc_flattener_no_case(MarvoEnv_ptr env, node_ptr expression, node_ptr context);

#endif
