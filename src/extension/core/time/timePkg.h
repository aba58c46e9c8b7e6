// The timed-model package: start-up and shutdown of the timed walkers,
// printers, dumpers and traces, the time domain and the installed untiming
// of the environment's model; the checks of timed properties and
// requirements on that untiming; and the at-time formula rewriter's
// package.
#ifndef TELD_EXTENSION_CORE_TIME_TIMEPKG_H
#define TELD_EXTENSION_CORE_TIME_TIMEPKG_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeList.h"

typedef struct Prop_TAG* Prop_ptr;

// The time domain of the model: 1 untimed, 2 discrete, 3 continuous time.
#define ENV_TIME_DOMAIN_TYPE "env_time_domain_type"
// The installed untiming translation of the environment's model.
#define ENV_TRANSLATE_UNTIME "env_translate_untime"

// The names of the package's commands and of the commands allowed on a
// timed model, each list ending with a null entry (no command is
// registered under them).
extern const char* const timed_commands[];
extern const char* const timed_whitelist_commands[];

// Sets the time domain to untimed and puts the timed walkers, printers,
// dumpers and trace plugins in place; the quit takes them out, destroys the
// installed translation and drops the time domain.
void TimePkg_init(MarvoEnv_ptr env);
void TimePkg_quit(MarvoEnv_ptr env);

// Untimes the environment's flat model, installs the translation and
// registers the timed trace executors over it: 0, or 1 when the model
// could not be untimed (nothing is installed then; an untimed model is
// one).
int TimePkg_setup_time(MarvoEnv_ptr env);
// Takes the installed translation out with its executors (nothing when
// none is installed).
void TimePkg_drop_time(MarvoEnv_ptr env);

// The invariant (LTL) properties of the list (a NodeList of Prop_ptr)
// checked on the installed untiming: IC3 with bound frames and implicit
// abstraction, or SMT BMC up to bound when bmc is set (K-Zeno with the
// bounds for LTL). Each property's status, number and counterexample (a
// timed trace of the model) are written back. 0 when every check ran; an
// engine's failure stops the list there.
int TimePkg_check_invar_properties(MarvoEnv_ptr env, NodeList_ptr properties, int bound, bool abstraction, bool bmc);
int TimePkg_check_ltl_properties(MarvoEnv_ptr env, NodeList_ptr properties, int bound, bool bmc);

// The requirements checks of a timed model: the property built from the
// requirements (a Set of Prop_ptr) checked as above; the caller owns it and
// reads its status. A CTL property is refused as the command's error.
Prop_ptr TimedReqan_check_consistency(MarvoEnv_ptr env, Set_t requirements, bool empty_fsm, bool abstraction, bool bmc,
                                      int bound);
Prop_ptr TimedReqan_check_assertion(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion, bool empty_fsm,
                                    bool abstraction, bool bmc, int bound);
Prop_ptr TimedReqan_check_possibility(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario, bool empty_fsm,
                                      bool abstraction, bool bmc, int bound);

// ---- Back ends of the package's commands (no command is registered).
typedef struct TraceMgr_TAG* TraceMgr_ptr;
// Reads, flattens and builds the model as far as not done yet, then sets
// the untiming up; the first non-zero result of a step.
int TimePkg_go(MarvoEnv_ptr env);
// Read, flattened and built, variables not encoded, untiming installed.
bool TimePkg_is_ready(MarvoEnv_ptr env);
// The untimed model as one module "MODULE main", with the untimed
// properties of the model's property database when asked; 0, or 1 when
// an error ended the writing.
int TimePkg_write_untimed_model(MarvoEnv_ptr env, std::FILE* file, bool with_properties);
// Starts a timed simulation: from the trace prefix up to label, or from
// an initial state satisfying constraint (a simple expression; mode 2
// interactive); the new trace is registered and made current, printed
// when print is set. 0, or 1 on a failure.
int TimePkg_pick_state(MarvoEnv_ptr env, TraceMgr_ptr traces, const char* label, const char* constraint, int mode,
                       bool all_values, bool print);
bool TimePkg_can_simulate(MarvoEnv_ptr env);
// Extends the simulation by steps under constraint (a simple expression
// for the next state when simple, else a next-state expression).
int TimePkg_simulate(MarvoEnv_ptr env, const char* constraint, int mode, int steps, bool look_ahead, bool simple,
                     bool all_values, bool print);

void WffAtExprRewriterPkg_init(MarvoEnv_ptr env);
void WffAtExprRewriterPkg_quit(MarvoEnv_ptr env);

#endif
