// Porting between environments: nodes, symbol types, declarations, whole
// symbol tables and traces of a source environment rebuilt with the
// managers of a destination environment. Every result belongs to the
// destination.
#ifndef TELD_EXTENSION_CORE_ABSTRACTION_UTILS_E2E_H
#define TELD_EXTENSION_CORE_ABSTRACTION_UTILS_E2E_H

#include <unordered_map>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/dd/dd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"

// The layer that every environment with the SMT package declares pi in;
// never copied, the destination has its own.
#define E2E_PI_LAYER_NAME "____PI___LAYER___"

// The node rebuilt in dst (hash-consed there); null for null.
node_ptr E2E_port_node(MarvoEnv_ptr src, MarvoEnv_ptr dst, node_ptr node);
// A new set of the ported members, in the source set's order.
Set_t E2E_port_node_set(MarvoEnv_ptr src, MarvoEnv_ptr dst, Set_t set);

// E2E_port_node over many calls that keeps, from one call to the next, what
// it built for the source's found nodes: the names of a hierarchy share
// their prefixes, so that porting n names of depth up to n rebuilds each
// prefix once instead of once per name. A fresh node is kept only for the
// call (its record may be released and made again). A porter lives no
// longer than either environment.
class E2EPorter {
 public:
  E2EPorter(MarvoEnv_ptr src, MarvoEnv_ptr dst) : src_(src), dst_(dst) {}
  // E2E_port_node(src, dst, node).
  node_ptr port(node_ptr node);

 private:
  MarvoEnv_ptr src_;
  MarvoEnv_ptr dst_;
  std::unordered_map<node_ptr, node_ptr> kept_;
};
// A new private type of dst (shared enumeration sorts give dst's shared
// instance). A tag without a port is an internal error (a fatal report).
SymbType_ptr E2E_port_type(MarvoEnv_ptr src, MarvoEnv_ptr dst, SymbType_ptr type);
// A new uninterpreted signature of dst with the ported types.
NFunction_ptr E2E_port_nfunction(MarvoEnv_ptr src, MarvoEnv_ptr dst, NFunction_ptr function);

// Declares the source symbol in dst_layer unless dst_table already has it.
void E2E_declare_from_symbol(SymbTable_ptr src_table, node_ptr symbol, SymbTable_ptr dst_table,
                             SymbLayer_ptr dst_layer);
// Every symbol of src_layer that is not in excluded (source nodes; null for
// none), in the layer's order. Returns 0.
int E2E_declare_from_layer_filtering(SymbTable_ptr src_table, SymbLayer_ptr src_layer, SymbTable_ptr dst_table,
                                     SymbLayer_ptr dst_layer, Set_t excluded);
// The same with nothing excluded. Returns 0.
int E2E_declare_from_layer(SymbTable_ptr src_table, SymbLayer_ptr src_layer, SymbTable_ptr dst_table,
                           SymbLayer_ptr dst_layer);
// Every layer of the source class (none for a class the source lacks) into
// the one destination layer.
void E2E_declare_from_layer_class(SymbTable_ptr src_table, const char* class_name, SymbTable_ptr dst_table,
                                  SymbLayer_ptr dst_layer);
// Every symbol of the source table, of every kind.
void E2E_declare_from_table(SymbTable_ptr src_table, SymbTable_ptr dst_table, SymbLayer_ptr dst_layer);
// Copies src_table into dst_table layer by layer: a layer whose name (a
// unique string of the source) is in excluded_layers is left out, and so
// is the PI layer; a missing destination layer is created with the same
// insertion policy and class. Symbols of excluded_symbols are left out.
// Returns excluded_layers (the PI layer's name is not left in it).
Set_t E2E_copy_table(SymbTable_ptr src_table, SymbTable_ptr dst_table, Set_t excluded_layers, Set_t excluded_symbols);
// The BDD of dst's BDD encoding for a BDD of src's (through the expression
// of its states); referenced, for the caller to free.
bdd_handle E2E_port_bdd(MarvoEnv_ptr src, MarvoEnv_ptr dst, bdd_handle bdd);
// A new trace over dst_table (of which it takes its own copy) with the
// source trace's description, type and values: variables of every step and
// the rigid-function values whose function dst_table declares. The defines
// of the source trace are evaluated on the way; their values are not
// copied.
Trace_ptr E2E_port_trace(MarvoEnv_ptr src, MarvoEnv_ptr dst, SymbTable_ptr dst_table, Trace_ptr trace);

#endif
