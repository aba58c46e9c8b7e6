// Simulation of the BE machine by SAT: picking an initial state (first
// model, at random or by the user's choice), extending the current BMC
// simulation trace by a path under constraints, one step at a time with one
// incremental solver, and the check of which constraints a next step can
// satisfy.
#ifndef TELD_CHECKER_CORE_BMC_BMCSIMULATE_H
#define TELD_CHECKER_CORE_BMC_BMCSIMULATE_H

#include "checker/core/be/be.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"

// Simulation modes.
enum { BMC_SIM_DETERMINISTIC = 0, BMC_SIM_RANDOM = 1, BMC_SIM_INTERACTIVE = 2 };

// Extends the current simulation trace by k steps; 0, or 1 when no SAT
// solver can be created.
int Bmc_Simulate(MarvoEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr constraints, bool time_shift, int k,
                 bool print_trace, bool changes_only, int mode);
// A new simulation trace from an initial state satisfying constraint,
// registered and made current; its index, or -1 when there is none.
int Bmc_pick_state_from_constr(MarvoEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr constraint, int mode,
                               bool display_all);
// Starts a simulation from the labelled step of a trace (label not null)
// or from a picked initial state; 0, or 1 when there is no state.
int Bmc_Simulate_bmc_pick_state(MarvoEnv_ptr env, node_ptr label, be_ptr constraint, node_ptr constraint_expr, int mode,
                                bool display_all, bool print);
// For each constraint BE, whether a step from `from` (the initial states
// when null) can satisfy it: a new list of booleans (as pointers).
Olist_ptr Bmc_simulate_check_feasible_constraints(MarvoEnv_ptr env, BeFsm_ptr fsm, Olist_ptr constraints, be_ptr from);
// Parses the strings (consumed from the front), checks them from the last
// state of the current simulation trace and prints the answers; 0, or 1 on
// a parse error.
int Bmc_Simulate_bmc_simulate_check_feasible_constraints(MarvoEnv_ptr env, Olist_ptr strings, Olist_ptr be_out,
                                                         Olist_ptr expr_out, bool human_readable);
// Lists the states the solver's constraints admit (after a satisfiable
// answer) and returns the one the user picks.
Trace_ptr bmc_simulate_interactive_step(SatSolver_ptr solver, BeEnc_ptr enc, BddEnc_ptr bdd_enc, NodeList_ptr symbols,
                                        bool in_simulation, bool display_all);
void bmc_simulate_trace_step_print(MarvoEnv_ptr env, Trace_ptr trace, TraceIter step, int mask, hash_ptr shown);

void bmc_simulate_set_curr_sim_trace(MarvoEnv_ptr env, Trace_ptr trace, int index);
Trace_ptr bmc_simulate_get_curr_sim_trace(MarvoEnv_ptr env);
int bmc_simulate_get_curr_sim_trace_index(MarvoEnv_ptr env);

// One incremental solver for a whole simulation: returns -1 when steps <=
// 0 or there is no solver, else the number of the last step attempted.
int Bmc_StepWiseSimulation(MarvoEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, TraceMgr_ptr trace_mgr, int steps,
                           be_ptr constraints, bool time_shift, bool print_trace, bool changes_only, int mode,
                           bool display_all);

#endif
