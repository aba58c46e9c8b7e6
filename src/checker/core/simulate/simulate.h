// BDD simulation: picking a start state and walking the model's BDD
// machine step by step (deterministically, at random or by asking the
// user) into the current simulation trace.
#ifndef TELD_CHECKER_CORE_SIMULATE_SIMULATE_H
#define TELD_CHECKER_CORE_SIMULATE_SIMULATE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"

#define ENV_SIMULATE_STATE "esimulatestate"

enum { SIMULATE_DETERMINISTIC = 0, SIMULATE_RANDOM = 1, SIMULATE_INTERACTIVE = 2 };

// ---- Simulation state ------------------------------------------------------------
typedef struct SimulateState_TAG* SimulateState_ptr;

SimulateState_ptr SimulateState_create(DDMgr_ptr dd, bdd_handle state, TraceLabel label);
void SimulateState_destroy(SimulateState_ptr self);
// A new reference, or null when the state or the label is missing.
bdd_handle SimulateState_get_bdd(SimulateState_ptr self);
TraceLabel SimulateState_get_trace_label(SimulateState_ptr self);
void SimulateState_set_all(SimulateState_ptr self, bdd_handle state, TraceLabel label);
void SimulateState_set_in_env(MarvoEnv_ptr env, bdd_handle state, TraceLabel label);

// ---- Choices of one interactive step -----------------------------------------------
typedef struct SimulateTransSet_TAG* SimulateTransSet_ptr;

SimulateTransSet_ptr SimulateTransSet_create(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_handle from_state,
                                             bdd_handle next_states, double count);
void SimulateTransSet_destroy(SimulateTransSet_ptr self);
bdd_handle SimulateTransSet_get_from_state(SimulateTransSet_ptr self);
int SimulateTransSet_get_next_state_num(SimulateTransSet_ptr self);
bdd_handle SimulateTransSet_get_next_state(SimulateTransSet_ptr self, int i);
int SimulateTransSet_get_inputs_num_at_state(SimulateTransSet_ptr self, int i);
bdd_handle SimulateTransSet_get_input_at_state(SimulateTransSet_ptr self, int i, int j);
void SimulateTransSet_get_state_input_at(SimulateTransSet_ptr self, int n, bdd_handle* state, bdd_handle* input);
void SimulateTransSet_get_state_input_det(SimulateTransSet_ptr self, bdd_handle* state, bdd_handle* input);
void SimulateTransSet_get_state_input_rand(SimulateTransSet_ptr self, bdd_handle* state, bdd_handle* input);
// The highest choice number printed (-1 for an empty set).
int SimulateTransSet_print(SimulateTransSet_ptr self, bool changes_only, std::FILE* out);

// ---- Simulation ---------------------------------------------------------------------
void Simulate_Pkg_init(MarvoEnv_ptr env);
void Simulate_Pkg_quit(MarvoEnv_ptr env);

int Simulate_CmdPickOneState(MarvoEnv_ptr env, BddFsm_ptr fsm, int mode, bool display_all, bdd_handle constraint);
int Simulate_pick_state(MarvoEnv_ptr env, TraceLabel label, int mode, bool display_all, bool print_trace,
                        bdd_handle constraint);
TraceLabel Simulate_get_new_trace_no_from_label(MarvoEnv_ptr env, TraceMgr_ptr traces, const char* text, int* trace_no);
int Simulate_goto_state(MarvoEnv_ptr env, TraceLabel label);
int Simulate_print_current_state(MarvoEnv_ptr env, bool label_only);
bdd_handle Simulate_ChooseOneState(MarvoEnv_ptr env, BddFsm_ptr fsm, bdd_handle states, int mode, bool display_all);
void Simulate_ChooseOneStateInput(MarvoEnv_ptr env, BddFsm_ptr fsm, bdd_handle from_state, bdd_handle next_states,
                                  int mode, bool display_all, bdd_handle* input, bdd_handle* state);
// s0, i1, s1, ... (referenced BDDs; mc_free_path releases them).
node_ptr Simulate_MultipleSteps(MarvoEnv_ptr env, BddFsm_ptr fsm, bdd_handle constraint, bool on_next, int mode,
                                int steps, bool display_all);
int Simulate_simulate(MarvoEnv_ptr env, bool on_next, int mode, int steps, bool display_all, bool print_trace,
                      bool only_changes, bdd_handle constraint);
// The constraint a text stands for, or null (with the reason printed).
bdd_handle simulate_get_constraint_from_string(MarvoEnv_ptr env, const char* text, BddEnc_ptr enc, bool allow_inputs,
                                               bool allow_next);

#endif
