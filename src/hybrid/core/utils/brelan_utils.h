// Reserved names of the hybrid layer: the time, delta, event and global
// time symbols of its processes, read from the layer's options at every
// use; its exact rational constants and their comparison with zero.
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_UTILS_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_UTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

#define BRELAN_OPT_TIME_SYMBOL "brelan_time_symbol"
#define BRELAN_OPT_DELTA_SYMBOL "brelan_delta_symbol"
#define BRELAN_OPT_EVENT_SYMBOL "brelan_event_symbol"
#define BRELAN_OPT_GLOBAL_TIME "brelan_global_time"

// The interned ATOM of option "brelan_time_symbol" ("time" while the
// option is not registered).
node_ptr brelan_utils_get_time_symbol(MarvoEnv_ptr env);
// The interned ATOM of option "brelan_delta_symbol" ("delta" while the
// option is not registered).
node_ptr brelan_utils_get_delta_symbol(MarvoEnv_ptr env);
// The interned ATOM of option "brelan_event_symbol", Nil while the option
// is not registered (no hybrid model has an event symbol yet).
node_ptr brelan_utils_get_event_symbol(MarvoEnv_ptr env);
// The interned ATOM of option "brelan_global_time" ("global_time_event"
// while the option is not registered).
node_ptr brelan_utils_get_global_time_symbol(MarvoEnv_ptr env);

// The rational constant numerator/denominator as a fraction node "f'n/d",
// never reduced: a numerator text starting with "0" gives f'0/1; otherwise
// the sign of each text is taken off and the fraction is negated when
// exactly one of them was negative.
node_ptr brelan_utils_num_frac(ExprMgr_ptr exprs, const char* numerator, const char* denominator);

// The sign of a constant expression as the encoder decides it: 0 when it
// normalises e = 0/1 to TRUE, -1 when it normalises e < 0/1 to TRUE, else 1
// (so an expression the encoder cannot decide counts as non-zero).
int brelan_utils_compare_node_num_zero(ZoltEnc_ptr enc, node_ptr e);

#endif
