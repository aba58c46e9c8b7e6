// The continuous type in the type nodes of hybrid declarations, as the
// compiler and the HRELTL translations read them: whether a type holds it,
// the type with it turned real, and whether a type is boolean.
#ifndef TELD_HYBRID_CORE_COMPILE_BRELAN_TYPE_NODES_H
#define TELD_HYBRID_CORE_COMPILE_BRELAN_TYPE_NODES_H

#include "checker/core/node/node.h"

node_ptr HreltlNodeSymbType_continuous2real(NodeMgr_ptr nodes, node_ptr type);
bool HreltlNodeSymbType_contains_continuous(NodeMgr_ptr nodes, node_ptr type);
bool HreltlNodeSymbType_is_boolean(NodeMgr_ptr nodes, node_ptr type);

#endif
