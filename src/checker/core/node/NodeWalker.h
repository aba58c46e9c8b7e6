// Node walkers: a walker handles one contiguous range of node kinds (and
// optionally the null node); a master hands each node to the walker whose
// range holds its kind. Printers and normalisers derive from these.
#ifndef TELD_CHECKER_CORE_NODE_NODEWALKER_H
#define TELD_CHECKER_CORE_NODE_NODEWALKER_H

#include <cstddef>

#include "checker/core/node/node.h"
#include "checker/core/utils/EnvObject.h"

typedef struct NodeWalker_TAG* NodeWalker_ptr;
typedef struct MasterNodeWalker_TAG* MasterNodeWalker_ptr;

#define NODE_WALKER(x) (reinterpret_cast<NodeWalker_ptr>(x))
#define MASTER_NODE_WALKER(x) (reinterpret_cast<MasterNodeWalker_ptr>(x))

// A node transformation applied before the walker's operation:
// fn(walker, node, arg) returns the node to work on.
typedef node_ptr (*NodeTransformationFun)(NodeWalker_ptr walker, node_ptr node, void* arg);
struct NodeTransformation {
  NodeTransformationFun fn;
  void* arg;
};

// Walker of kinds low .. low + num - 1.
NodeWalker_ptr NodeWalker_create(MarvoEnv_ptr env, const char* name, int low, size_t num, bool can_handle_null);
void NodeWalker_destroy(NodeWalker_ptr self);
const char* NodeWalker_get_name(const NodeWalker_ptr self);
bool NodeWalker_can_handle(const NodeWalker_ptr self, node_ptr n);
bool NodeWalker_collides(const NodeWalker_ptr self, const NodeWalker_ptr other);
// Appends a transformation to the chain; returns its index.
int NodeWalker_add_node_transformation(NodeWalker_ptr self, const NodeTransformation* t);
// Removes the transformation at index (the chain must exist).
void NodeWalker_remove_node_transformation(NodeWalker_ptr self, int index);

MasterNodeWalker_ptr MasterNodeWalker_create(MarvoEnv_ptr env);
void MasterNodeWalker_destroy(MasterNodeWalker_ptr self);
// Registers a walker; false when it is registered already. A range that
// meets a registered walker's range is a fatal error.
bool MasterNodeWalker_register_walker(MasterNodeWalker_ptr self, NodeWalker_ptr walker);
// Removes the first walker named name and returns it (the caller owns it);
// null when none has that name.
NodeWalker_ptr MasterNodeWalker_unregister_walker(MasterNodeWalker_ptr self, const char* name);
NodeWalker_ptr MasterNodeWalker_get_walker(MasterNodeWalker_ptr self, const char* name);
// Registers a walker the master then owns. With no master, or a refused
// registration (also one ended by a report), the walker is destroyed
// instead.
void MasterNodeWalker_install(MasterNodeWalker_ptr self, NodeWalker_ptr walker);
// Unregisters and destroys the walker named name, if any (nothing with no
// master).
void MasterNodeWalker_uninstall(MasterNodeWalker_ptr self, const char* name);
// The master walker the environment keeps under key (a printer, the
// normalizer, the flattener, ...), null when it keeps none.
MasterNodeWalker_ptr MasterNodeWalker_of_env(MarvoEnv_ptr env, const char* key);

#endif
