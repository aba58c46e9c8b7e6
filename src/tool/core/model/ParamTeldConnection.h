// ParamTeldConnection: a connection of a component's refinement that holds
// under a guard or is iterated over index ranges, kept as written until the
// parametric architecture is instantiated.
#ifndef TELD_TOOL_CORE_MODEL_PARAMTELDCONNECTION_H
#define TELD_TOOL_CORE_MODEL_PARAMTELDCONNECTION_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/utils/IterationBound.h"

typedef struct ParamTeldConnection_TAG* ParamTeldConnection_ptr;

// bounds (may be null) is a list of iteration-bound nodes: each becomes an
// IterationBound, in order, and the list is destroyed. guard may be null.
ParamTeldConnection_ptr ParamTeldConnection_create(MarvoEnv_ptr env, node_ptr left, node_ptr right, node_ptr guard,
                                                   Olist_ptr bounds);
ParamTeldConnection_ptr ParamTeldConnection_copy(ParamTeldConnection_ptr self);
void ParamTeldConnection_destroy(ParamTeldConnection_ptr self);

// The setters neither free nor copy.
node_ptr ParamTeldConnection_get_left_side(ParamTeldConnection_ptr self);
void ParamTeldConnection_set_left_side(ParamTeldConnection_ptr self, node_ptr left);
node_ptr ParamTeldConnection_get_right_side(ParamTeldConnection_ptr self);
void ParamTeldConnection_set_right_side(ParamTeldConnection_ptr self, node_ptr right);
node_ptr ParamTeldConnection_get_guard(ParamTeldConnection_ptr self);
void ParamTeldConnection_set_guard(ParamTeldConnection_ptr self, node_ptr guard);
// The IterationBound objects, owned by the connection; never null.
Olist_ptr ParamTeldConnection_get_iteration_bounds(ParamTeldConnection_ptr self);
void ParamTeldConnection_set_iteration_bounds(ParamTeldConnection_ptr self, Olist_ptr bounds);
bool ParamTeldConnection_contains_big_or(ParamTeldConnection_ptr self);
bool ParamTeldConnection_contains_big_and(ParamTeldConnection_ptr self);
bool ParamTeldConnection_is_guard_true(ParamTeldConnection_ptr self);
bool ParamTeldConnection_is_guard_false(ParamTeldConnection_ptr self);
bool ParamTeldConnection_has_iterators(ParamTeldConnection_ptr self);
// Whether node is an atom named as the index variable of one of the bounds.
bool ParamTeldConnection_has_index_var(ParamTeldConnection_ptr self, node_ptr node);

// The bound of a node: the one whose index variable is the node itself (an
// atom), the index of its array prefix (x[i].p) or its own index (x[i]);
// null when there is none.
IterationBound_ptr ParamTeldConnection_get_it_bound_from_left_side(ParamTeldConnection_ptr self);
IterationBound_ptr ParamTeldConnection_get_it_bound_from_right_side(ParamTeldConnection_ptr self);
// The bound of index is taken off the list; the caller gets it.
void ParamTeldConnection_remove_iteration_bound(ParamTeldConnection_ptr self, node_ptr index);
// New lists (the bounds stay the connection's): the bounds whose index
// variable occurs in the side, in list order.
Olist_ptr ParamTeldConnection_get_it_bounds_from_left_side(ParamTeldConnection_ptr self);
Olist_ptr ParamTeldConnection_get_it_bounds_from_right_side(ParamTeldConnection_ptr self);
// New lists of the bounds that are instantiated, or are not.
Olist_ptr ParamTeldConnection_get_instantiable_iter_bounds(ParamTeldConnection_ptr self);
Olist_ptr ParamTeldConnection_get_non_instantiable_iter_bounds(ParamTeldConnection_ptr self);

// Sides and guard normalised, each given the line of the left side.
void ParamTeldConnection_normalize(ParamTeldConnection_ptr self);
// One index variable renamed in its bound, the guard and both sides.
void ParamTeldConnection_rename_index_var(ParamTeldConnection_ptr self, node_ptr old_index, node_ptr new_index);
// params: parameter -> value; each replaced everywhere in the connection.
void ParamTeldConnection_assign_parameters(ParamTeldConnection_ptr self, hash_ptr params);
// For a connection whose left side is an element s[i].p of a sub-instance
// array of the given size: a new list of connections, one per element the
// bound of i admits, without that bound, i replaced by the element's
// number and what the bound leaves undecided added to the guard. The
// connection keeps its sides and bound, normalised.
Olist_ptr ParamTeldConnection_expand_for_to_if(ParamTeldConnection_ptr self, int size);
// "CONNECTION l := r ", "if (g)" when guarded, " ", "for " and the bounds
// when iterated, ";\n".
void ParamTeldConnection_print(ParamTeldConnection_ptr self, std::FILE* file);

#endif
