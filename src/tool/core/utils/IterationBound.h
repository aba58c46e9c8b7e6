// An iteration bound of a parametric construct: lo <= i < hi and its three
// siblings, with the range its index variable takes once the bounds are
// known. Formulas are expanded over the range, lower bound inclusive,
// upper bound exclusive.
#ifndef TELD_TOOL_CORE_UTILS_ITERATIONBOUND_H
#define TELD_TOOL_CORE_UTILS_ITERATIONBOUND_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"

typedef struct IterationBound_TAG* IterationBound_ptr;

// bound is CONS(lower comparison, upper comparison): the lower comparison
// has the lower bound on its left and the index variable on its right, the
// upper one the index variable on its left and the upper bound on its
// right. Both integer bounds are -1 until set.
IterationBound_ptr IterationBound_create(MarvoEnv_ptr env, node_ptr bound);
void IterationBound_destroy(IterationBound_ptr self);
IterationBound_ptr IterationBound_copy(IterationBound_ptr self);
// Both relations replaced by their normalised forms.
void IterationBound_normalize(IterationBound_ptr self);
// The bound as written, for example 0 <= i < n.
void IterationBound_print(IterationBound_ptr self, MasterPrinter_ptr printer, std::FILE* file);

// The hash-consed index variable (right operand of the lower comparison).
node_ptr IterationBound_get_index_var(IterationBound_ptr self);
// Normalises both relations and replaces the index variable in them.
void IterationBound_set_index_var(IterationBound_ptr self, node_ptr index);
node_ptr IterationBound_get_left_side(IterationBound_ptr self);
void IterationBound_set_left_side(IterationBound_ptr self, node_ptr relation);
node_ptr IterationBound_get_right_side(IterationBound_ptr self);
void IterationBound_set_right_side(IterationBound_ptr self, node_ptr relation);
// The written bound expressions: left operand of the lower comparison,
// right operand of the upper one.
node_ptr IterationBound_get_lower_bound_node(IterationBound_ptr self);
node_ptr IterationBound_get_upper_bound_node(IterationBound_ptr self);
// The inclusive lower and the exclusive upper bound, -1 until set.
int IterationBound_get_lower_bound(IterationBound_ptr self);
int IterationBound_get_upper_bound(IterationBound_ptr self);
void IterationBound_set_lower_bound(IterationBound_ptr self, int value);
void IterationBound_set_upper_bound(IterationBound_ptr self, int value);
// The most values an iteration may take, and the most copies any one
// expansion of the parametric constructs makes (text values could ask for
// billions).
constexpr long long IterationBound_kMaxValues = 1LL << 20;
// Both integer bounds from the written numbers: a strict lower comparison
// adds one to lower, a non-strict upper one adds one to upper. A range of
// more than IterationBound_kMaxValues values, or a bound that leaves the
// integers once adjusted, is an error naming the index variable.
void IterationBound_set_bounds_from_written(IterationBound_ptr self, int lower, int upper);
// The hash-consed CONS of the two comparisons.
node_ptr IterationBound_get_self_as_node(IterationBound_ptr self);
// Both bound expressions are numbers and the two integers agree with them
// (a strict lower comparison adds one to the lower, a non-strict upper one
// adds one to the upper).
bool IterationBound_is_instantiated(IterationBound_ptr self);
// Once evaluated: an inverted range is an error, an empty one a warning
// when tell_empty is set (a range that a parameter's value makes empty,
// as 1 <= i < n for n = 1, is what the text asks for).
void IterationBound_check_instantiation(IterationBound_ptr self, bool tell_empty);
// A single formula (not a CONS list): the cons list of its instances, the
// last index value first, or the formula itself when it does not mention
// the index. A cons list of formulas: the instances of each in ascending
// index order, the groups of later formulas first; a formula without the
// index contributes itself once. Both integer bounds must be set.
node_ptr IterationBound_expand_formula(IterationBound_ptr self, node_ptr formulas);

#endif
