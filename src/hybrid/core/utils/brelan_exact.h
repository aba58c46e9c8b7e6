// Arithmetic builders of the hybrid layer that never lose a value: the
// expression manager folds integer constants in 32 bits with wrap-around,
// so a fold that would overflow is left as an unevaluated node instead.
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_EXACT_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_EXACT_H

#include "checker/core/node/node.h"
#include "checker/core/wff/ExprMgr.h"

node_ptr brelan_exact_plus(ExprMgr_ptr exprs, NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr brelan_exact_minus(ExprMgr_ptr exprs, NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr brelan_exact_times(ExprMgr_ptr exprs, NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr brelan_exact_unary_minus(ExprMgr_ptr exprs, NodeMgr_ptr nodes, node_ptr a);

#endif
