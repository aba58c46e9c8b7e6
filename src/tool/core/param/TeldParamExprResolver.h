// Evaluation of the structural expressions of a component under the values
// of its architecture parameters: bounds, guards, sizes, port ranges, and
// the expansion of iterative formulas (big_or, big_and, count).
#ifndef TELD_TOOL_CORE_PARAM_TELDPARAMEXPRRESOLVER_H
#define TELD_TOOL_CORE_PARAM_TELDPARAMEXPRRESOLVER_H

#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/param/TeldInstantiator.h"

// allowed: set of index names that may stay symbolic, or null for the index
// variables of the iterative formulas inside expr.
node_ptr TeldParamExprResolver_eval_param_expr(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr expr,
                                               Set_t allowed);
// The value a connection of comp gives an architecture parameter of its
// sub-instance of type sub: expr evaluated in comp, or, when it names a
// value of an enumeration of sub (u.mode := fast), that value.
node_ptr TeldParamExprResolver_eval_sub_param_value(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                    TeldComponent_ptr sub, node_ptr expr);
// Whether value is a constant an architecture parameter of sub can take:
// a number, a truth value or a value of one of sub's enumerations.
bool TeldParamExprResolver_is_sub_param_value(TeldComponent_ptr sub, node_ptr value);
node_ptr TeldParamExprResolver_simplify_expression(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr expr);
node_ptr TeldParamExprResolver_resolve_only_arch_params(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                        node_ptr expr);
// expr with the indexes of its array accesses evaluated; line is that of
// the declaration expr is written in, which the errors of the evaluation
// name (0: the lines of expr's nodes).
node_ptr TeldParamExprResolver_eval_array_indexes_in_expr(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                          node_ptr expr, int line);
node_ptr TeldParamExprResolver_resolve_param_type(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr type);
node_ptr TeldParamExprResolver_resolve_param_port(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr port);
node_ptr TeldParamExprResolver_resolve_param_sub(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr sub);
void TeldParamExprResolver_resolve_iteration_bound(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                   IterationBound_ptr bound);
void TeldParamExprResolver_resolve_param_connection(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                    ParamTeldConnection_ptr pc);
void TeldParamExprResolver_resolve_param_contract(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                  ParamTeldContract_ptr pc);
node_ptr TeldParamExprResolver_resolve_it_bound_node(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr body,
                                                     bool* instantiated);
node_ptr TeldParamExprResolver_resolve_iterative_nodes(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                       node_ptr formula);
node_ptr TeldParamExprResolver_resolve_iterative_node(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                      node_ptr formula);
node_ptr TeldParamExprResolver_rename_iterative_nodes(TeldComponent_ptr comp, node_ptr formula, const char* prefix,
                                                      Olist_ptr fresh_names);
// The behaviour callback of the component definer (arg is the instantiator).
node_ptr resolve_iter_fml(TeldComponent_ptr comp, node_ptr formula, void* arg);  // a TeldBehaviourFn
bool TeldParamExprResolved_param_values_are_equal(node_ptr a, node_ptr b);

#endif
