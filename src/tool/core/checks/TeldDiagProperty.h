// Property debugging on stored traces: one formula of the contract
// language evaluated on one trace, the sub-formulas worth reporting, the
// debugging walks over failed obligations and entailments and over
// validation properties, assumptions and guarantees, and the checking of
// stored properties on traces (results remembered per property).
#ifndef TELD_TOOL_CORE_CHECKS_TELDDIAGPROPERTY_H
#define TELD_TOOL_CORE_CHECKS_TELDDIAGPROPERTY_H

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/Olist.h"
#include "tool/core/model/TeldSpec.h"

// Whether every state and input variable of the trace is a variable of st.
bool teld_diag_prop_trace_fits(SymbTable_ptr st, Trace_ptr trace);
// Whether the trace numbered number is a lasso, the only kind a formula is
// evaluated on; a finite one is told on the error stream.
bool teld_diag_prop_trace_has_loop(TeldSpec_ptr spec, Trace_ptr trace, int number);

// Evaluates the property's expression, read in comp's instance (in the
// implementation's main module for a run of an implementation), on the
// trace with the loopback: 0 satisfied, 1 not satisfied, other values
// errors; also prints the verdict line, which names the formula as read in
// comp. The model it is evaluated on is installed for the evaluation only:
// the environment is restored on every path, and a failure then goes on to
// the caller's protected region. A trace whose variables the component's
// problem does not declare is the error "The language of the trace %d and
// the property '%N' are different. \n".
int teld_diag_prop_check_formula_on_trace(TeldSpec_ptr spec, TeldComponent_ptr comp, Prop_ptr property, Trace_ptr trace,
                                          int loopback, bool use_smt);

// The sub-formulas of formula worth evaluating, in order, each once (up to
// normalisation); a new list.
Olist_ptr teld_diag_prop_collect_sub_formulas(MarvoEnv_ptr env, node_ptr formula);

// The debugging walk of the database entry at index (-1: every NOT OK
// proof obligation and entailment); the last result.
int teldDiagProperty_debug_prop(TeldSpec_ptr spec, int index, bool quiet);
// Checks the stored property on trace n, remembering the answer in the
// entry: 0 done, 1 evaluation error.
int teldDiagProperty_check_formula_on_trace(TeldSpec_ptr spec, Prop_ptr property, Trace_ptr trace, int loopback,
                                            bool use_smt);
// Every assumption and guarantee of the database on the trace.
int teldDiagProperty_check_spec_on_trace(TeldSpec_ptr spec, Trace_ptr trace, int loopback, bool use_smt);
// The database index of the property printed as name (a validation
// property's name becomes its global id), or -1.
int teld_cmd_get_prop_index(MarvoEnv_ptr env, TeldSpec_ptr spec, const char* name);

#endif
