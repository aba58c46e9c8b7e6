// Record and helpers of the stack-based node walker for derived walkers.
#ifndef TELD_EXTENSION_CORE_TIME_WALKER_BASENODEWALKER_PRIVATE_H
#define TELD_EXTENSION_CORE_TIME_WALKER_BASENODEWALKER_PRIVATE_H

#include "checker/core/node/NodeWalker_private.h"
#include "extension/core/time/walker/BaseNodeWalker.h"

struct BaseNodeWalker_TAG {
  NodeWalker_TAG parent;
  BaseNodeWalker_children_fun get_children_code;  // which children a node has
  BaseNodeWalker_visit_fun visit;                 // the hook of both phases; set by every subtype
};

void base_node_walker_init(BaseNodeWalker_ptr self, MarvoEnv_ptr env, const char* name);
void base_node_walker_deinit(BaseNodeWalker_ptr self);

#endif
