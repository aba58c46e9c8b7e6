// Records and helpers of walkers and masters for derived walker families.
#ifndef TELD_CHECKER_CORE_NODE_NODEWALKER_PRIVATE_H
#define TELD_CHECKER_CORE_NODE_NODEWALKER_PRIVATE_H

#include <vector>

#include "checker/core/node/NodeWalker.h"
#include "checker/core/utils/EnvObject_private.h"

struct NodeWalker_TAG {
  EnvObject_TAG parent;
  char* name;  // owned copy, may be null
  int low;
  size_t num;
  bool can_handle_null;
  MasterNodeWalker_ptr master;
  std::vector<NodeTransformation>* chain;  // null when empty
};

struct MasterNodeWalker_TAG {
  EnvObject_TAG parent;
  std::vector<NodeWalker_ptr>* walkers;  // registration order
};

void node_walker_init(NodeWalker_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                      bool can_handle_null);
void node_walker_deinit(NodeWalker_ptr self);
void node_walker_finalize(Object_ptr self, void* arg);
// The base copy: walkers without a copy of their own cannot be copied.
Object_ptr node_walker_copy(const Object_ptr self);
void node_walker_copy_aux(const NodeWalker_ptr self, NodeWalker_ptr copy);
void node_walker_set_master(NodeWalker_ptr self, MasterNodeWalker_ptr master);
node_ptr node_walker_run_transformation_chain(const NodeWalker_ptr self, node_ptr node);

void master_node_walker_init(MasterNodeWalker_ptr self, MarvoEnv_ptr env);
void master_node_walker_deinit(MasterNodeWalker_ptr self);
void master_node_walker_finalize(Object_ptr self, void* arg);
Object_ptr master_node_walker_copy(const Object_ptr self);
void master_node_walker_copy_aux(const MasterNodeWalker_ptr self, MasterNodeWalker_ptr copy);
// Takes walker out of the list (by identity) and clears its master link.
void master_node_walker_remove(MasterNodeWalker_ptr self, NodeWalker_ptr walker);

// The registered walkers in registration order.
inline const std::vector<NodeWalker_ptr>& master_node_walker_walkers(MasterNodeWalker_ptr m) { return *m->walkers; }

#endif
