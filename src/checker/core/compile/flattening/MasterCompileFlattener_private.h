// Records and helpers of the flattener walkers for derived walkers.
#ifndef TELD_CHECKER_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_PRIVATE_H
#define TELD_CHECKER_CORE_COMPILE_FLATTENING_MASTERCOMPILEFLATTENER_PRIVATE_H

#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/node/NodeWalker_private.h"

typedef node_ptr (*FlattenerBase_flatten_fun)(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr,
                                              node_ptr ctx, MasterCompileFlattener_def_mode mode);

struct FlattenerBase_TAG {
  NodeWalker_TAG parent;
  FlattenerBase_flatten_fun flatten;
};

struct FlattenerSharedResults;

struct MasterCompileFlattener_TAG {
  MasterNodeWalker_TAG parent;
  // The flattenings of found nodes made by the outermost flattening under
  // way, by node, context, define cache and mode.
  FlattenerSharedResults* shared;
  int depth;  // the flattenings under way, nested in one another
};

void flattener_base_init(FlattenerBase_ptr self, MarvoEnv_ptr env, const char* name, int first_kind,
                         size_t number_of_kinds, bool can_handle_null);
void flattener_base_deinit(FlattenerBase_ptr self);
// The recursion of every rule: self flattens what it handles, the master
// the rest.
node_ptr flattener_base_throw_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr,
                                      node_ptr ctx, MasterCompileFlattener_def_mode mode);

void flattener_core_init(FlattenerBase_ptr self, MarvoEnv_ptr env, const char* name);
void flattener_core_deinit(FlattenerBase_ptr self);
node_ptr flattener_core_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr ctx,
                                MasterCompileFlattener_def_mode mode);

void master_compile_flattener_init(MasterCompileFlattener_ptr self, MarvoEnv_ptr env);
void master_compile_flattener_deinit(MasterCompileFlattener_ptr self);
// The dispatch by kind range; no walker for the node ends the command.
node_ptr master_compile_flattener_flatten(MasterCompileFlattener_ptr self, SymbTable_ptr st, hash_ptr cache,
                                          node_ptr expr, node_ptr ctx, MasterCompileFlattener_def_mode mode);
node_ptr master_compile_flattener_get_definition(MasterCompileFlattener_ptr self, SymbTable_ptr st, hash_ptr cache,
                                                 node_ptr name, MasterCompileFlattener_def_mode mode);

#endif
