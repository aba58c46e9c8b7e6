// Cardinality constraints over parameters by Batcher's odd-even merge
// sort: the outputs y1..yn of the network over n boolean formulas, where
// yj holds exactly when at least j inputs hold, and the small machine
// whose invariant bounds how many parameters are counted.
#ifndef TELD_EXTENSION_CORE_PSYNTH_SORTINGNETWORK_H
#define TELD_EXTENSION_CORE_PSYNTH_SORTINGNETWORK_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Vector.h"

// The outputs over the list of formulas, as a new list (y1 first).
Olist_ptr sorting_network(MarvoEnv_ptr env, Olist_ptr params);
// The sorted vector of a vector of formulas; a new vector.
Vector_ptr sorting_network_int(MarvoEnv_ptr env, const Vector* inputs);
// The merge of two sorted vectors; a new vector of |a| + |b| formulas.
Vector_ptr merge(MarvoEnv_ptr env, const Vector* a, const Vector* b);

// A new machine over no variables with INIT and TRANS TRUE whose
// invariant bounds the counted parameters by c: true parameters under
// monotonicity 1, false ones under 2, no invariant under 0. upper asks
// for "at most c", otherwise "at least c". outputs are the network's over
// params. The caller composes it with its model and destroys it.
SexpFsm_ptr get_cardinality_sexp(MarvoEnv_ptr env, int c, bool upper, int monotonicity, Olist_ptr params,
                                 Olist_ptr outputs);
// That machine's invariant: null for none (monotonicity 0).
node_ptr cardinality_bound(MarvoEnv_ptr env, int c, bool upper, int monotonicity, Olist_ptr params, Olist_ptr outputs);

#endif
