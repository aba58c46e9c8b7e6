// Traces from the models a SAT solver finds for BMC problems: timed BE
// variables mapped to trace steps and scalar values decoded from their
// bits, plus the counterexample helpers the BMC engines share.
#ifndef TELD_CHECKER_CORE_BMC_BMCTRACE_H
#define TELD_CHECKER_CORE_BMC_BMCTRACE_H

#include "checker/core/be/be.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Slist.h"

// A new trace of k+1 steps over symbols, filled from the CNF model and
// completed.
Trace_ptr Bmc_create_trace_from_cnf_model(BeEnc_ptr be_enc, NodeList_ptr symbols, const char* desc, TraceType type,
                                          Slist_ptr model, int k);
Trace_ptr Bmc_fill_trace_from_cnf_model(BeEnc_ptr be_enc, Slist_ptr model, int k, Trace_ptr trace);
// Step t holds the state at time t and the inputs at time t-1; untimed
// values go to the first step; nothing beyond step k is kept.
Trace_ptr Bmc_fill_trace_from_partial_cnf_model(BeEnc_ptr be_enc, Slist_ptr model, int k, Trace_ptr trace,
                                                bool complete);
// Every unassigned frozen, state and input variable of every step (the
// inputs of the first step excepted) gets a value: FALSE for booleans,
// the all-bits-undetermined value for scalars.
void bmc_trace_utils_complete_trace(Trace_ptr trace, BoolEnc_ptr bool_enc);
// Appends the step a one-transition model reaches (inputs at time 0,
// everything else at time 1).
void bmc_trace_utils_append_input_state(Trace_ptr trace, BeEnc_ptr be_enc, Slist_ptr model);

Trace_ptr Bmc_Utils_generate_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, be_ptr problem, int k, const char* name,
                                        NodeList_ptr symbols);
Trace_ptr Bmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr mgr, SatSolver_ptr solver,
                                                  be_ptr problem, int k, const char* name, NodeList_ptr symbols);
Trace_ptr Bmc_Utils_fill_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, int k, Trace_ptr trace);

// f after RBC inlining as the options ask (the incremental form always
// keeps the equivalences inlining removed).
be_ptr Bmc_Utils_apply_inlining(Be_Manager_ptr mgr, be_ptr f);
be_ptr Bmc_Utils_apply_inlining4inc(Be_Manager_ptr mgr, be_ptr f);
// Makes f a constraint that must hold: the permanent group, or group.
void Bmc_Utils_add_be_into_non_inc_solver_positively(SatSolver_ptr solver, be_ptr f, BeEnc_ptr be_enc, int cnf_alg);
void Bmc_Utils_add_be_into_inc_solver_positively(SatIncSolver_ptr solver, SatGroup group, be_ptr f, BeEnc_ptr be_enc,
                                                 int cnf_alg);

#endif
