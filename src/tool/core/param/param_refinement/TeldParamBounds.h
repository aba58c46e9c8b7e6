// Bounds of parameter expressions over the ranges the candidate
// assignments give the parameters, and the finite forms of parametric
// constructs: iterated formulas expanded over numeric bounds and guarded
// by their range condition as written, array elements whose index mentions
// parameters spelt out as if-then-else over the index values.
//
// ranges: parameter name (hash-consed atom) -> CONS(NUMBER least, NUMBER
// greatest), the caller's.
#ifndef TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDPARAMBOUNDS_H
#define TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDPARAMBOUNDS_H

#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/param/TeldInstantiator.h"

// An expression that is not linear in its parameters is bounded by trying
// the corners of their ranges; with more parameters than this it is
// refused.
constexpr int TeldParamBounds_kMaxCornerParams = 16;

// The greatest (upper) or least value of expr over the ranges, a NUMBER. A
// linear expression is bounded exactly from its coefficients; another one
// by its value at every corner of the box. A corner where it is no number,
// or too many parameters for the corners, is an error.
node_ptr TeldParamRefinement_resolve_bounds_with_assoc(TeldComponent_ptr comp, hash_ptr ranges, node_ptr expr,
                                                       bool upper);

// formula with every iterated formula (big_and, big_or, count) expanded
// over the least lower and the greatest upper bound its range takes, each
// instance guarded by the range condition as written.
node_ptr remove_quantifiers_using_bounds(TeldInstantiator_ptr inst, TeldComponent_ptr comp, hash_ptr ranges,
                                         node_ptr formula);

// symbol, which holds the array element name[x] with x mentioning
// parameters, as if v = x then (symbol with name[v]) else ... over the
// values x takes; symbol itself when x is a number. An index whose range
// is empty, or has more than 1048576 values, is an error. With
// to_elements, the index of a SUB array takes the values of its elements
// only: for a formula whose every element the values reach is known to
// exist (the definer refuses the others at their lines), in which an
// index beyond them stands where a condition leaves its term out.
node_ptr remove_params_from_index_var(TeldInstantiator_ptr inst, TeldComponent_ptr comp, hash_ptr ranges,
                                      node_ptr element, node_ptr symbol, bool to_elements);
// The same for every symbol of formula (its context's index, then its own).
node_ptr remove_parameters_from_index_variables(TeldInstantiator_ptr inst, TeldComponent_ptr comp, hash_ptr ranges,
                                                node_ptr formula, bool to_elements);

#endif
