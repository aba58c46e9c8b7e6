// Diagnosability conditions as verification problems of the twin plant:
// monitors of the path restrictions, the top-level event of each
// condition, a delay counter for the invariant encoding, and the LTL or
// invariant property whose violation is a critical pair.
#ifndef TELD_SAFETY_CORE_DIAG_DIAGPROBLEM_H
#define TELD_SAFETY_CORE_DIAG_DIAGPROBLEM_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/trace/Trace.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagCondition.h"

// The largest fixed delay: the counter of the invariant encoding takes
// every integer from -1 to the delay, and the LTL encoding nests as many
// next operators.
#define DIAG_MAX_DELAY 4096
#define DIAG_DELAY_COUNTER "diag_delay_counter"
#define DIAG_DELAY_COUNTER_RND "diag_delay_counter_rnd"

// True when conditions may be loaded now with the options; else false
// after the reason (and the file at path must open).
bool preconditions_for_LDC_are_met(MarvoEnv_ptr env, const char* path, const Diag_LoadOptions_ptr options);
// Turns every condition under "ediagcond" into a property, stopping at the
// first that fails; marks the conditions loaded whatever the outcome. 0,
// or the failure.
int Diag_load_conditions(MarvoEnv_ptr env, const Diag_LoadOptions_ptr options);
// 0, or 1 when the property cannot be registered.
int Diag_Condition_process(Diag_Condition_ptr condition, MarvoEnv_ptr env, bool synchronised, bool invariant,
                           double delay);
// Declares and constrains the delay counter over the top-level event;
// delta_t is the left copy's delta_t name or Nil.
void setup_delay_counter(MarvoEnv_ptr env, node_ptr tle, node_ptr delta_t, double delay);
// The one-component name have_monitor_<number>_<index>_<side>.
node_ptr get_monitor_name(MarvoEnv_ptr env, int number, int index, char side);
// A real constant whose text reads back as value exactly (the shortest
// such decimal).
node_ptr double_to_real_node(MarvoEnv_ptr env, double value);
// H -> counter < bound (counter < bound without H).
node_ptr create_invar_verification_formula(MarvoEnv_ptr env, node_ptr counter, node_ptr obs_eq, double delay);
// G !(T & P) with P the observations' equality (TRUE without history)
// under G for an unbounded delay, or under as many X as the fixed delay.
node_ptr create_ltl_verification_formula(MarvoEnv_ptr env, node_ptr tle, node_ptr obs_eq, double delay);
// With check_history, false once h_obs_eq is FALSE at a step; then whether
// some step is a loop-back one.
bool trace_has_loopback(MarvoEnv_ptr env, Trace_ptr trace, bool check_history);

#endif
