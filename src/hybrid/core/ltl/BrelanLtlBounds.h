// Candidate time constants of a discretised hybrid network: the constants
// its automata mention and, per mode of every automaton with continuous
// variables, the elapse after which a comparison over them would reach its
// threshold at the extreme rates; and the package's LTL and command hooks.
#ifndef TELD_HYBRID_CORE_LTL_BRELANLTLBOUNDS_H
#define TELD_HYBRID_CORE_LTL_BRELANLTLBOUNDS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Olist.h"
#include "hybrid/core/translate/BrelanHyb2Disc.h"

#define ENV_BRELAN_IS_LTL_INIT "env_brelan_is_ltl_init"

typedef struct BrelanLtlBounds_TAG* BrelanLtlBounds_ptr;

// A calculator over the translation (borrowed) and its source environment.
BrelanLtlBounds_ptr BrelanLtlBounds_create(BrelanHyb2Disc_ptr hyb2disc);
void BrelanLtlBounds_destroy(BrelanLtlBounds_ptr self);

// New lists of expressions (numbers, parameters, bounds over variables),
// the caller destroys them. Mode 0: [1]; 1: the weak bounds, then 1; 2:
// the weak bounds, 1, then the bounds of the model.
Olist_ptr BrelanLtlBounds_compute_bound(BrelanLtlBounds_ptr self, int mode);
// The non-integer constants and parameters of the automata in the order
// found, then the largest integer.
Olist_ptr BrelanLtlBounds_compute_weak_bound(BrelanLtlBounds_ptr self);
// The threshold elapses of the comparisons of every mode, each once. A
// rate with a non-constant division is an error report.
Olist_ptr BrelanLtlBounds_compute_bound_model(BrelanLtlBounds_ptr self);

// Mode 2 of env's stored discretisation, printed on stream; 0, or 1 with a
// message when the model is not discretised.
int BrelanLtl_get_bounds(MarvoEnv_ptr env, OStream_ptr stream);

void BrelanLtl_init(MarvoEnv_ptr env);
void BrelanLtl_quit(MarvoEnv_ptr env);
// The hybrid package registers no shell command of its own.
void BrelanCmd_init(MarvoEnv_ptr env);
void BrelanCmd_quit(MarvoEnv_ptr env);

#endif
