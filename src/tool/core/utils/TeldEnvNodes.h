// The node manager of an environment and the normal form of a node in it,
// for the files that build and compare the nodes of parametric constructs.
#ifndef TELD_TOOL_CORE_UTILS_TELDENVNODES_H
#define TELD_TOOL_CORE_UTILS_TELDENVNODES_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/node.h"

inline node_ptr teld_param_normal(MarvoEnv_ptr env, node_ptr n) {
  if (n == Nil) return Nil;
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

#endif
