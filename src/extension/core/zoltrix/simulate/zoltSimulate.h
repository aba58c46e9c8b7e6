// Simulation of a model with the SMT solver, for infinite-state models: a
// current simulation trace per environment, started from an initial state
// under a constraint and extended step by step or by a bounded look-ahead,
// under a next-state constraint and a temporal formula whose tableau lives
// in a layer of its own; the interactive choice among successors read from
// the input stream; distinct traces from the initial states; and the
// feasibility of constraints from a state.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_SIMULATE_ZOLTSIMULATE_H
#define TELD_EXTENSION_CORE_ZOLTRIX_SIMULATE_ZOLTSIMULATE_H

#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/Olist.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// The modes of picking and extending: the solver's first answer, or the
// user's choice (the first answer also stands for a random pick).
enum { ZOLT_SIM_DETERMINISTIC = 0, ZOLT_SIM_RANDOM = 1, ZOLT_SIM_INTERACTIVE = 2 };

// The simulation state of env: no trace, formula, monitor or layer.
// zolt_simulate_quit takes down the formula's layer (from the
// environment's SMT encoder and encodings) and frees the state.
void zolt_simulate_init(MarvoEnv_ptr env);
void zolt_simulate_quit(MarvoEnv_ptr env);

// The current simulation trace (registered with the trace manager, not
// owned here), or null.
void zolt_simulate_set_curr_sim_trace(MarvoEnv_ptr env, Trace_ptr trace);
Trace_ptr zolt_simulate_get_curr_sim_trace(MarvoEnv_ptr env);
// The end-of-SERE monitor of the last formula, or null.
node_ptr zolt_simulate_get_monitor_var(MarvoEnv_ptr env);

// An initial state under constraint, registered as the current trace: its
// number; -1 when no initial state satisfies the constraint, -2 when the
// input ended before an interactive choice.
int zolt_pick_state_from_constr(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr constraint, int mode, bool show_all);

// Extends the current trace by up to steps steps, one solver call a step
// (zolt_simulate) or all at once (zolt_simulate_look_ahead). constraint
// restricts every transition (with shift, it is a current-state expression
// for the next state); formula, when given, is a partial LTL or PSL
// property whose tableau is built in a new layer. 0 when the simulation
// ran (a deadlock is reported on the error stream), 1 when there is no
// current trace or the input ended before an interactive choice.
int zolt_simulate(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr constraint, bool shift, Prop_ptr formula, int steps,
                  int mode, bool show_all);
int zolt_simulate_look_ahead(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr constraint, bool shift, Prop_ptr formula,
                             int steps);

// Up to count distinct traces of count steps from the initial states of
// the environment's model, over its global SMT encoder, under the LTL
// formula (unless no_formula) and the constraint (simple: a current-state
// expression for the next state); with print the current trace is shown.
// 0, or 1 when a text does not parse or the model is not built.
int Zoltrix_generate_traces(MarvoEnv_ptr env, const char* formula_text, const char* constraint_text, int count,
                            bool no_formula, bool simple, bool print);

// For each constraint of the list, 1 when it is satisfiable in a step from
// init (null: the initial states) and 0 otherwise: a new list.
Olist_ptr zolt_simulate_check_feasible_constraints(SexpFsm_ptr fsm, ZoltEnc_ptr enc, Olist_ptr constraints,
                                                   node_ptr init);

// The current-state expression read in the next state: its state variables
// under next.
node_ptr zolt_simulate_shift_state_to_next(ZoltEnc_ptr enc, node_ptr expr);

// The successor (from_current) or initial state the user picks among up
// to "shown_states" candidates; null when the input ends first.
Trace_ptr zolt_simulate_interactive_step(SexpFsm_ptr fsm, ZoltEnc_ptr enc, bool from_current, bool show_all);

#endif
