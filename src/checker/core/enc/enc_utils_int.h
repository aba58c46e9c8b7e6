// The static order heuristic over any source of predicate clusters.
#ifndef TELD_CHECKER_CORE_ENC_ENC_UTILS_INT_H
#define TELD_CHECKER_CORE_ENC_ENC_UTILS_INT_H

#include <functional>

#include "checker/core/enc/enc_utils.h"

// The set of variables sharing predicates with a variable, or null; the
// set stays owned by the source.
typedef std::function<Set_t(node_ptr var)> EncVarClusterFn;

// Groups of the heuristic for the given "vars_order_type" code.
void enc_utils_static_order_groups_from_clusters(BoolEnc_ptr bool_enc, int vars_order_type,
                                                 const EncVarClusterFn& cluster_of, OrdGroups_ptr groups);

#endif
