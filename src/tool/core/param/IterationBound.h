// An iteration bound of a parametric construct: lo <= i < hi and its three
// siblings, with the range its index variable takes once the bounds are
// known. Formulas are expanded over the range, lower bound inclusive,
// upper bound exclusive.
#ifndef TELD_TOOL_CORE_PARAM_ITERATIONBOUND_H
#define TELD_TOOL_CORE_PARAM_ITERATIONBOUND_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"

typedef struct IterationBound_TAG* IterationBound_ptr;

// bound is CONS(lower comparison, upper comparison): the lower comparison
// has the lower bound on its left and the index variable on its right, the
// upper one the index variable on its left and the upper bound on its
// right. Until set, the bounds are the written bound expressions.
IterationBound_ptr IterationBound_create(MarvoEnv_ptr env, node_ptr bound);
void IterationBound_destroy(IterationBound_ptr self);
IterationBound_ptr IterationBound_copy(IterationBound_ptr self);
// Both relations replaced by their normalised forms.
void IterationBound_normalize(IterationBound_ptr self);
// The bound as written, for example 0 <= i < n.
void IterationBound_print(IterationBound_ptr self, MasterPrinter_ptr printer, std::FILE* file);

node_ptr IterationBound_get_index_var(IterationBound_ptr self);
node_ptr IterationBound_get_left_side(IterationBound_ptr self);
node_ptr IterationBound_get_right_side(IterationBound_ptr self);
node_ptr IterationBound_get_lower_bound_node(IterationBound_ptr self);
node_ptr IterationBound_get_upper_bound_node(IterationBound_ptr self);
void IterationBound_set_lower_bound(IterationBound_ptr self, int value);
void IterationBound_set_upper_bound(IterationBound_ptr self, int value);
// The hash-consed CONS of the two comparisons.
node_ptr IterationBound_get_self_as_node(IterationBound_ptr self);
// A new cons list: for each formula of the list in turn, its instances
// for each index value from the lower bound up to the upper bound
// excluded, the index variable replaced by the value. Both bounds must be
// numbers; an empty range gives no instance.
node_ptr IterationBound_expand_formula(IterationBound_ptr self, node_ptr formulas);

#endif
