// Parameter regions by SAT bounded model checking: the enumerator of the
// parameter cubes under which a property can be violated within a bound,
// and the layered search that drives it and returns the complement of
// the cubes found.
#ifndef TELD_EXTENSION_CORE_PSYNTH_PARAMBMC_H
#define TELD_EXTENSION_CORE_PSYNTH_PARAMBMC_H

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Olist.h"
#include "extension/core/psynth/param.h"

// The disjunction of the cubes violating the property (with its scalar,
// boolean and BE machines set) at the bounds first_bound..last_bound,
// FALSE when there is none. Every formula of blocking must hold; the
// negation of each disjunction found is appended to it. With stop_at_first
// the first counterexample ends the enumeration. Null (no answer, never
// "nothing found") when the solver cannot be created or the property is
// not unchecked; the reason is on the error stream.
node_ptr param_bmc_incr(MarvoEnv_ptr env, Prop_ptr property, int monotonicity, int first_bound, int last_bound,
                        Olist_ptr blocking, Olist_ptr params, bool stop_at_first);

// The layered search over the SAT solver without k-liveness. Null when no
// region could be computed; *complete (when given) tells a region proved
// for every path from one that holds only up to the bound reached.
node_ptr param_compute_region_bmc_ltl(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, int bound, bool smt,
                                      ParamConfig config, bool* complete);

#endif
