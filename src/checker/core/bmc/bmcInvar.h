// SAT-based invariant checking: one-step (classic) and temporal
// (Een-Sorensson) induction over fresh solvers, and the incremental ZigZag,
// dual and falsification algorithms over one or two incremental solvers.
#ifndef TELD_CHECKER_CORE_BMC_BMCINVAR_H
#define TELD_CHECKER_CORE_BMC_BMCINVAR_H

#include "checker/core/be/be.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"

// Results of the temporal induction.
enum BmcInvarResult { BMC_INVAR_TRUE = 0, BMC_INVAR_FALSE = 1, BMC_INVAR_UNKNOWN = 2, BMC_INVAR_ERROR = 3 };

// wff is a booleanised invariant in negation normal form.
// (init AND invar) at 0 IMPLIES wff at 0.
be_ptr Bmc_Gen_InvarBaseStep(BeFsm_ptr fsm, node_ptr wff);
// (path of one transition AND wff at 0) IMPLIES wff at 1.
be_ptr Bmc_Gen_InvarInductStep(BeFsm_ptr fsm, node_ptr wff);
// NOT (base AND induction step): satisfiable when one-step induction fails.
be_ptr Bmc_Gen_InvarProblem(BeFsm_ptr fsm, node_ptr wff);

// Classic induction: 0 proved, 2 the induction fails (with counter_examples
// the two-state trace goes to *trace_out), 1 no SAT solver.
int Bmc_induction_algorithm(MarvoEnv_ptr env, BeFsm_ptr fsm, node_ptr wff, Trace_ptr* trace_out, NodeList_ptr symbols);
// The classic check of a property, verdict printed; always 0.
int Bmc_GenSolveInvar(MarvoEnv_ptr env, Prop_ptr prop, bool must_solve, int dump_type, const char* dump_template);

// Temporal induction up to max_k (a BmcInvarResult); a counterexample goes
// to *trace_out when counter_examples is on. dump_prop names the property
// in dumps and progress lines (may be null); other_prop is not read.
int Bmc_een_sorensson_algorithm(MarvoEnv_ptr env, BeFsm_ptr fsm, BoolSexpFsm_ptr bool_fsm, node_ptr wff, int max_k,
                                int dump_type, const char* dump_template, Prop_ptr dump_prop, Prop_ptr other_prop,
                                bool print_steps, bool use_extra_step, Trace_ptr* trace_out);
int Bmc_een_sorensson_algorithm_without_dump(MarvoEnv_ptr env, BeFsm_ptr fsm, BoolSexpFsm_ptr bool_fsm, node_ptr wff,
                                             int max_k, bool use_extra_step, Trace_ptr* trace_out);
// The temporal-induction check of a property, verdict printed; always 0.
int Bmc_GenSolveInvar_EenSorensson(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int dump_type, const char* dump_template,
                                   bool use_extra_step);

// The incremental algorithms: 1 when no incremental solver exists (or, for
// the backward dual strategy, the model has inputs), otherwise 0; a
// property that is not Unchecked is left alone. closure: 1 forward, 0
// backward. step: the width (at least 1) of a window of bounds.
int Bmc_GenSolveInvarZigzag(MarvoEnv_ptr env, Prop_ptr prop, int max_k);
int Bmc_GenSolveInvarDual(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int closure);
int Bmc_GenSolveInvarFalsification(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int step);

// The conjunction of differ(i, to) for i = from .. to-1 (TRUE when from >=
// to): state i and state to differ in one of vars (untimed BE variables).
be_ptr bmc_build_uniqueness(BeFsm_ptr fsm, NodeList_ptr vars, int from, int to);

#endif
