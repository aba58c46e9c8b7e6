// Node walkers that visit a tree without recursion: an explicit stack, a
// pre-visit and a post-visit hook, and a table of the children each kind
// has. The untiming walkers and the timed rewriters derive from it.
#ifndef TELD_EXTENSION_CORE_TIME_WALKER_BASENODEWALKER_H
#define TELD_EXTENSION_CORE_TIME_WALKER_BASENODEWALKER_H

#include "checker/core/node/NodeWalker.h"

typedef struct BaseNodeWalker_TAG* BaseNodeWalker_ptr;
#define BASE_NODE_WALKER(x) (reinterpret_cast<BaseNodeWalker_ptr>(x))

// Children codes: which children of a node a walk visits.
enum {
  BASE_NODE_WALKER_NO_CHILD = 0,    // a leaf
  BASE_NODE_WALKER_LEFT = 1,        // car only
  BASE_NODE_WALKER_RIGHT = 2,       // cdr only
  BASE_NODE_WALKER_BOTH = 3,        // car, then cdr
  BASE_NODE_WALKER_UNHANDLED = -1,  // a kind outside the table
};

// Visit phases and results.
enum {
  BASE_NODE_WALKER_PRE_VISIT = 0,
  BASE_NODE_WALKER_POST_VISIT = 1,
};
enum {
  BASE_NODE_WALKER_CONTINUE = 0,  // go on
  BASE_NODE_WALKER_SKIP = 1,      // (pre-visit) leave the children and the post-visit out
  BASE_NODE_WALKER_STOP = 2,      // end the whole walk
};

typedef int (*BaseNodeWalker_children_fun)(node_ptr node);
typedef int (*BaseNodeWalker_visit_fun)(BaseNodeWalker_ptr walker, node_ptr node, int phase);

// A walker over kinds 100 to 272 whose visit slot is null: only subtypes
// that set it can walk.
BaseNodeWalker_ptr BaseNodeWalker_create(MarvoEnv_ptr env, const char* name);
void BaseNodeWalker_destroy(BaseNodeWalker_ptr self);

// The children code of node by the shared table (0 for null); a kind the
// table does not know gives BASE_NODE_WALKER_UNHANDLED.
int base_node_walker_get_children_code(node_ptr node);

// Walks the tree of node (nothing for null). A kind without children code
// is an error report of the call: "unhandled node type: %d".
void BaseNodeWalker_walk(BaseNodeWalker_ptr walker, node_ptr node);

#endif
