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
// none. Only the solver's choice is built: mode 2 (interactive) is
// refused with a message and leaves the working trace unchanged.
void TimedTraceSimulate_init_trace_from_constr(TimedTraceSimulate_ptr self, node_ptr constraint, int mode,
                                               bool all_values);
// Extends the working trace by up to steps transitions that satisfy the
// constraint (a state expression for the next state when next_state is
// set), one at a time or all at once (look_ahead), and reports whether it
// can be extended. Mode 2 (interactive) is refused with a message.
void TimedTraceSimulate_simulate(TimedTraceSimulate_ptr self, node_ptr constraint, bool next_state, int steps,
                                 bool look_ahead, int mode, bool all_values);

#endif
