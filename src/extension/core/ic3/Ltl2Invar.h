// Safety LTL as invariants: whether an LTL property is a safety property by
// the syntax of its formula, the invariant over the monitor of its safety
// tableau that the AIG engines can check instead, and the safety formula of
// a formula in truncated negation normal form.
#ifndef TELD_EXTENSION_CORE_IC3_LTL2INVAR_H
#define TELD_EXTENSION_CORE_IC3_LTL2INVAR_H

#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/prob/prop/Prop.h"

// True when the core formula has no F or U in positive polarity and no G
// or V in negative polarity (a property without a formula is safety).
bool Ltl2Invar_is_safety_prop(MarvoEnv_ptr env, Prop_ptr prop);

// For a safety LTL property, a new invariant over the monitor of its safety
// tableau, with the tableau's BDD and boolean machines; any other property
// is handed back as it is (the caller tells by the kind). The tableau's
// layer lives as long as the invariant: Ltl2Invar_release destroys both.
Prop_ptr Ltl2Invar_safetyltl2invar(MarvoEnv_ptr env, Prop_ptr prop, BddEnc_ptr enc);
// Destroys an invariant made by Ltl2Invar_safetyltl2invar and its tableau;
// any other property is left alone.
void Ltl2Invar_release(MarvoEnv_ptr env, Prop_ptr invariant);
// Releases every invariant still held (the package's quit).
void Ltl2Invar_release_all(MarvoEnv_ptr env);

// The safety formula of what truncate makes of formula: U becomes V over
// (left | right) with its children kept, F becomes TRUE, the rest is kept.
typedef node_ptr (*Ltl2InvarTruncate)(MarvoEnv_ptr env, node_ptr formula);
node_ptr Ltl2Invar_truncated2safety(MarvoEnv_ptr env, node_ptr formula, Ltl2InvarTruncate truncate);

#endif
