// What the IC3 drivers share inside the package: the loading of an engine
// handle with a property's IC3 problem and the counterexample trace built
// from an SMT witness.
#ifndef TELD_EXTENSION_CORE_IC3_IC3SMTINT_H
#define TELD_EXTENSION_CORE_IC3_IC3SMTINT_H

#include "checker/core/trace/Trace.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/ic3/Ic3Smt.h"

// A new engine handle over the encoder's solver holding the property's
// problem as a property of the kind (1 invariant, 2 live); *prop_idx gets
// its index. The caller destroys the handle with the engine's destroy.
zolt_ic3 ic3_smt_setup_solver(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int kind, int* prop_idx);

// The live property of a tableau hierarchy over fsm (the product of both)
// and the removal of a tableau layer from the encoder, its encodings and
// the table.
Prop_ptr ic3_smt_livesignal2prop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, FlatHierarchy_ptr hierarchy);
void ic3_smt_remove_tableau_layer(ZoltEnc_ptr enc, SymbTable_ptr st, SymbLayer_ptr layer);

// The trace of an SMT witness (per state its literals and a null term, one
// more null at the end) over the encoder's symbol table, "IC3 smt
// counterexample"; loopback is the state the last one returns to,
// negative for none. Not registered.
Trace_ptr ic3_smt_create_trace(const zolt_term* witness, ZoltEnc_ptr enc, int loopback, ExprMgr_ptr em);

#endif
