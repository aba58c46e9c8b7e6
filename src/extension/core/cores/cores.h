// The core-extraction package: start-up and shutdown, and the formula
// trees it builds from LTL expressions and rebuilds into expressions.
#ifndef TELD_EXTENSION_CORE_CORES_CORES_H
#define TELD_EXTENSION_CORE_CORES_CORES_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "extension/core/cores/Cnode.h"
#include "extension/core/cores/PolarityMap.h"

#define ENV_FLAG_CORES_INITIALIZED "cores_initialized"

void Cores_Init(MarvoEnv_ptr env);
void Cores_Quit(MarvoEnv_ptr env);

// The tree of an LTL expression (a context node is unwrapped; none without
// an inner formula), with polarities and sizes; literals go to map when
// one is given. Past operators ("Past operators not handled") and kinds
// without a tree form ("Unhandled operator: %d") are reported through the
// error manager; nothing built is left behind then.
Cnode_ptr property_utils_build_cformula(MarvoEnv_ptr env, node_ptr expr, PolarityMap_ptr map, bool expand_equivalences,
                                        bool expand_implications);
Cnode_ptr property_utils_process_rec(MarvoEnv_ptr env, node_ptr expr, Cnode_ptr parent, int side, PolarityMap_ptr map,
                                     bool expand_equivalences, bool expand_implications);
// a -> b as !a | b.
Cnode_ptr property_utils_process_implies(MarvoEnv_ptr env, node_ptr expr, Cnode_ptr parent, int side,
                                         PolarityMap_ptr map, bool expand_equivalences, bool expand_implications);
// The expression of a tree, through the expression manager's simplifying
// builders where there are some.
node_ptr property_utils_build_sexpr(Cnode_ptr node);

#endif
