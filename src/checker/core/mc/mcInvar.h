// Invariant checking with BDDs: forward, backward or alternating
// reachability from the initial and the bad states, optionally handing
// the gap between the two frontiers to a SAT-based induction, with the
// shortest counterexample the explored layers allow.
#ifndef TELD_CHECKER_CORE_MC_MCINVAR_H
#define TELD_CHECKER_CORE_MC_MCINVAR_H

#include <cstdint>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"

// The values of check_invar_strategy.
enum { MC_INVAR_FORWARD = 0, MC_INVAR_BACKWARD = 1, MC_INVAR_FORWARD_BACKWARD = 2, MC_INVAR_BDD_BMC = 3 };
// check_invar_forward_backward_heuristic and check_invar_bddbmc_heuristic.
enum { MC_INVAR_ZIGZAG = 0, MC_INVAR_SMALLEST = 1 };
enum { MC_INVAR_STEPS = 0, MC_INVAR_SIZE = 1 };

// The settings of one check; -1 in a field means invalid.
struct McCheckInvarOpts {
  std::int32_t strategy;
  std::int32_t fb_heuristic;
  std::int32_t bddbmc_heuristic;
  std::int32_t threshold;
  std::int32_t bmc_length;
};
void McCheckInvarOpts_init(McCheckInvarOpts* self, MarvoEnv_ptr env);
void McCheckInvarOpts_init_invalid(McCheckInvarOpts* self);
bool McCheckInvarOpts_is_valid(const McCheckInvarOpts* self);

// Heuristics get the manager, the backward and forward frontiers, the
// forward and backward reached sets and the turn (from 0). A direction
// heuristic answers true for a backward step; a stopping heuristic true to
// go on with BDDs.
typedef bool (*McInvarHeuristic)(DDMgr_ptr dd, bdd_handle fb, bdd_handle ff, bdd_handle fwd, bdd_handle bwd, int turn);
bool forward_heuristic(DDMgr_ptr dd, bdd_handle fb, bdd_handle ff, bdd_handle fwd, bdd_handle bwd, int turn);
bool backward_heuristic(DDMgr_ptr dd, bdd_handle fb, bdd_handle ff, bdd_handle fwd, bdd_handle bwd, int turn);
bool forward_backward_heuristic(DDMgr_ptr dd, bdd_handle fb, bdd_handle ff, bdd_handle fwd, bdd_handle bwd, int turn);
bool never_stopping_heuristic(DDMgr_ptr dd, bdd_handle fb, bdd_handle ff, bdd_handle fwd, bdd_handle bwd, int turn);
bool stopping_heuristic(DDMgr_ptr dd, bdd_handle fb, bdd_handle ff, bdd_handle fwd, bdd_handle bwd, int turn);

// Checks with the strategy option and prints the verdict.
void Mc_CheckInvar(MarvoEnv_ptr env, Prop_ptr prop);
// Without printing: with trace_out the counterexample goes there,
// otherwise counterexamples are off for the check.
void Mc_CheckInvarSilently(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr* trace_out);
void Mc_CheckInvar_With_Strategy(MarvoEnv_ptr env, Prop_ptr prop, int strategy, Trace_ptr* trace_out, bool silent);
int Mc_CheckInvar_With_Strategy_And_Symbols(MarvoEnv_ptr env, Prop_ptr prop, int strategy, Trace_ptr* trace_out,
                                            bool silent, NodeList_ptr symbols);
// 0 false, 1 true, 2 unknown; a counterexample (with counter_examples on)
// goes to *trace_out, unregistered.
int check_invariant_forward_backward_with_break(MarvoEnv_ptr env, BddFsm_ptr fsm, Prop_ptr prop,
                                                McInvarHeuristic direction, McInvarHeuristic stopping,
                                                NodeList_ptr symbols, Trace_ptr* trace_out);
// The counterexample through a (in the newest forward layer) and b (in the
// newest backward layer), with bmc_trace (consumed) between them when
// given. Layers are cumulative and listed oldest first.
Trace_ptr compute_and_complete_path(BddFsm_ptr fsm, bdd_handle a, bdd_handle b, const bdd_handle* forward,
                                    int n_forward, const bdd_handle* backward, int n_backward, NodeList_ptr symbols,
                                    Trace_ptr bmc_trace);
void print_result(MarvoEnv_ptr env, Prop_ptr prop);
// Runs Prop_verify on prop, or on every invariant of the property database
// when prop is null, with the record's settings; the options are restored
// on every exit. 0, or 1 after an error.
int Mc_check_invar(MarvoEnv_ptr env, Prop_ptr prop, const McCheckInvarOpts* options);

#endif
