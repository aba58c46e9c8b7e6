// Simulation of a timed model with the SMT solver over its untimed model:
// a working timed trace extended step by step with the solver's model, or
// a bounded path at once (look-ahead).
#ifndef TELD_EXTENSION_CORE_TIME_SIMULATE_TIMEDTRACESIMULATE_H
#define TELD_EXTENSION_CORE_TIME_SIMULATE_TIMEDTRACESIMULATE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/trace/Trace.h"

typedef struct TimedTraceSimulate_TAG* TimedTraceSimulate_ptr;

// env is the timed model's; the machine and the three variables are the
// untimed model's.
TimedTraceSimulate_ptr TimedTraceSimulate_create(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr time_var,
                                                 node_ptr iota_var, node_ptr delta_var);
void TimedTraceSimulate_destroy(TimedTraceSimulate_ptr self);
// The working trace stays the caller's.
void TimedTraceSimulate_set_working_trace(TimedTraceSimulate_ptr self, Trace_ptr trace);
Trace_ptr TimedTraceSimulate_get_timed_trace(TimedTraceSimulate_ptr self);

// A new working trace of one step from INIT, INVAR, iota and the
// constraint (of the timed model); null as working trace when there is
// none. Mode 2 lets the user choose the state among those the solver
// offers (up to the option of shown states), on the environment's input;
// the end of the input chooses the first.
void TimedTraceSimulate_init_trace_from_constr(TimedTraceSimulate_ptr self, node_ptr constraint, int mode,
                                               bool all_values);
// Extends the working trace by up to steps transitions that satisfy the
// constraint (an expression of the untimed model, as the untiming gives
// it; a state expression for the next state when next_state is set), one at a time or all at once (look_ahead), and
// reports whether it can be extended. In mode 2 the user chooses, step by step, a discrete transition or a time elapse
// and then the state reached (the end of the input: a discrete transition to the first state).
void TimedTraceSimulate_simulate(TimedTraceSimulate_ptr self, node_ptr constraint, bool next_state, int steps,
                                 bool look_ahead, int mode, bool all_values);

#endif
