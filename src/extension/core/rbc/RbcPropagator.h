// A cheap refutation of a conjunction of circuits: the values and
// equivalences its conjuncts force are propagated through the circuits
// without rebuilding them, until a conjunct comes out false (the
// conjunction is unsatisfiable) or nothing new follows. It never proves
// satisfiability. A checkpoint lets conjuncts be added for one question and
// taken away again.
#ifndef TELD_EXTENSION_CORE_RBC_RBCPROPAGATOR_H
#define TELD_EXTENSION_CORE_RBC_RBCPROPAGATOR_H

#include "extension/core/rbc/rbc.h"

typedef struct RbcPropagator_TAG* RbcPropagator_ptr;

RbcPropagator_ptr RbcPropagator_create(RbcManager_ptr m);
void RbcPropagator_destroy(RbcPropagator_ptr p);

// Adds f to the conjunction; nothing is propagated yet.
void RbcPropagator_add(RbcPropagator_ptr p, RbcEdge f);
// Propagates to a fixpoint; false when the conjunction is refuted (then
// for good, until a restore takes back the conjuncts that refuted it).
bool RbcPropagator_propagate(RbcPropagator_ptr p);

// One checkpoint: restore takes back every conjunct added and every
// consequence found since the save. A second save replaces the first.
void RbcPropagator_save(RbcPropagator_ptr p);
void RbcPropagator_restore(RbcPropagator_ptr p);

#endif
