// Hints to the node manager from readers that know their questions some
// steps ahead (the reader of a large circuit, whose questions land all
// over the hash-consing table): the memory a question reads starts loading
// while earlier work goes on. Hints change nothing but timing.
#ifndef TELD_CHECKER_CORE_NODE_NODEPREFETCH_H
#define TELD_CHECKER_CORE_NODE_NODEPREFETCH_H

#include "checker/core/node/node.h"

// Starts loading the bucket where NodeMgr_find_node(self, kind, left,
// right) looks.
void NodeMgr_prefetch_find(NodeMgr_ptr self, int kind, node_ptr left, node_ptr right);

#endif
