// BrelanDynHandler: the continuous part of one hybrid automaton. It guesses
// the kinds of dynamics its flows describe and splits the flows into modes,
// each a condition with the dynamical system (BrelanDynSys) that holds
// while the condition is true: directly for linear hybrid automata, else
// as the satisfiable combinations of the flow conditions, enumerated by
// all-SMT over one fresh boolean flag per condition.
#ifndef TELD_HYBRID_CORE_DYNAMICS_BRELANDYNHANDLER_H
#define TELD_HYBRID_CORE_DYNAMICS_BRELANDYNHANDLER_H

#include <cstddef>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/dynamics/BrelanDynSys.h"

typedef struct BrelanDynHandler_TAG* BrelanDynHandler_ptr;

// The flows are flattened with their defines expanded; the encoder and
// the invariant are borrowed, the set is copied.
BrelanDynHandler_ptr BrelanDynHandler_create(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr flow,
                                             node_ptr explicit_flow, node_ptr invariant, Set_t continuous_vars,
                                             node_ptr independent_var);
// Destroys every mode's system.
void BrelanDynHandler_destroy(BrelanDynHandler_ptr self);
// The process named in the errors of the modes' systems.
void BrelanDynHandler_set_process(BrelanDynHandler_ptr self, node_ptr process);

// The kinds (BrelanDynKind values as elements) of the flows, guessed on
// every call; the handler owns the set.
Set_t BrelanDynHandler_get_dynamics(BrelanDynHandler_ptr self);
bool BrelanDynHandler_is_dynamic_accurate(BrelanDynHandler_ptr self);
// Accurate, and the kinds are {1}, {2} or {1, 2}.
bool BrelanDynHandler_is_dynamic_lha(BrelanDynHandler_ptr self);

// The modes by all-SMT over the flow conditions. A failed enumeration is
// an error; the flags are taken out of the table and the encodings on
// every way out.
void BrelanDynHandler_enumerate_modes(BrelanDynHandler_ptr self);
// The modes: one per conditional flow for a linear hybrid automaton, else
// enumerated.
void BrelanDynHandler_build_flow_expr(BrelanDynHandler_ptr self);

struct BrelanDynHandlerIter {
  BrelanDynHandler_ptr handler;
  std::size_t index;
};
BrelanDynHandlerIter BrelanDynHandlerIter_get_first(BrelanDynHandler_ptr self);
bool BrelanDynHandlerIter_is_end(BrelanDynHandlerIter iter);
void BrelanDynHandlerIter_get_next(BrelanDynHandlerIter* iter);
node_ptr BrelanDynHandlerIter_get_disc_expr(BrelanDynHandlerIter iter);
BrelanDynSys_ptr BrelanDynHandlerIter_get_dyn_sys(BrelanDynHandlerIter iter);

#endif
