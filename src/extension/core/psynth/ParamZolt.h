// Parameter cubes by SMT bounded model checking: the enumerator of the
// cubes violating an invariant by incremental BMC, the one violating an
// LTL property by incremental SBMC, and the map of the solver's last model.
#ifndef TELD_EXTENSION_CORE_PSYNTH_PARAMZOLT_H
#define TELD_EXTENSION_CORE_PSYNTH_PARAMZOLT_H

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// The disjunction of the cubes under which the invariant (with its scalar
// machine set) is violated at the bounds first_bound..last_bound, FALSE
// when there is none. Every formula of blocking must hold; the negation of
// each cube found is appended to it. With stop_at_first the first bound
// with a counterexample ends the enumeration and its one cube is the
// result. Null (no answer) when the solver answered unknown.
node_ptr param_zolt_bmc_invar(MarvoEnv_ptr env, ZoltEnc_ptr enc, Olist_ptr blocking, Prop_ptr property,
                              int monotonicity, int first_bound, int last_bound, Olist_ptr params, bool stop_at_first);

// The same for an LTL property by incremental SBMC, the unrolling always
// starting at bound 0 (first_bound is not read) and running up to
// *bound_in_out. A collecting run (collect, stop_at_first off) ends ten
// bounds after its last new cube; stop_at_first ends it at the bound of
// the first cube. An early end writes its bound (never above the one
// asked) through bound_in_out. FALSE for a property that is not unchecked;
// null (no answer) when the solver answered unknown.
node_ptr param_zolt_sbmc_zigzag_incr(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr property, int monotonicity,
                                     int first_bound, int* bound_in_out, Olist_ptr blocking, bool stop_at_first,
                                     bool collect, Olist_ptr params);

// The encoder's last model as a new association from untimed expressions
// (the variables) to their untimed values; printed between dashed lines at
// verbose level above 1. The caller frees it (free_assoc).
hash_ptr ZoltEnc_model_get_map(MarvoEnv_ptr env, ZoltEnc_ptr enc);

#endif
