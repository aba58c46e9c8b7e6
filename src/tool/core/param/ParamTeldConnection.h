// ParamTeldConnection: a connection of a component's refinement that holds
// under a guard or is iterated over index ranges, kept as written until the
// parametric architecture is instantiated.
#ifndef TELD_TOOL_CORE_PARAM_PARAMTELDCONNECTION_H
#define TELD_TOOL_CORE_PARAM_PARAMTELDCONNECTION_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"

typedef struct ParamTeldConnection_TAG* ParamTeldConnection_ptr;

// bounds (may be null) is a list of iteration-bound nodes: each becomes an
// IterationBound, in order, and the list is destroyed. guard may be null.
ParamTeldConnection_ptr ParamTeldConnection_create(MarvoEnv_ptr env, node_ptr left, node_ptr right, node_ptr guard,
                                                   Olist_ptr bounds);
ParamTeldConnection_ptr ParamTeldConnection_copy(ParamTeldConnection_ptr self);
void ParamTeldConnection_destroy(ParamTeldConnection_ptr self);

node_ptr ParamTeldConnection_get_left_side(ParamTeldConnection_ptr self);
node_ptr ParamTeldConnection_get_right_side(ParamTeldConnection_ptr self);
node_ptr ParamTeldConnection_get_guard(ParamTeldConnection_ptr self);
// The IterationBound objects, owned by the connection; never null.
Olist_ptr ParamTeldConnection_get_iteration_bounds(ParamTeldConnection_ptr self);
bool ParamTeldConnection_contains_big_or(ParamTeldConnection_ptr self);
bool ParamTeldConnection_contains_big_and(ParamTeldConnection_ptr self);
bool ParamTeldConnection_is_guard_true(ParamTeldConnection_ptr self);
bool ParamTeldConnection_is_guard_false(ParamTeldConnection_ptr self);
bool ParamTeldConnection_has_iterators(ParamTeldConnection_ptr self);
// "CONNECTION l := r ", "if (g)" when guarded, " ", "for " and the bounds
// when iterated, ";\n".
void ParamTeldConnection_print(ParamTeldConnection_ptr self, std::FILE* file);

#endif
