// Deciding one temporal formula in a component's problem model: the model
// is built (the refinement problem, the interface problem or the whole
// system), wrapped in a requirements-analysis problem and handed to the
// engine of a row of the engine table; the engine's answer becomes a verdict.
#ifndef TELD_TOOL_CORE_CHECKS_TELDSAT_H
#define TELD_TOOL_CORE_CHECKS_TELDSAT_H

#include <string>

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/checks/TeldReqan.h"
#include "tool/core/model/TeldSpec.h"

// The models a formula is decided in.
enum TeldSatProblemKind {
  TELD_SAT_REFINEMENT_PROBLEM = 11,
  TELD_SAT_SYSTEM_PROBLEM = 12,
  TELD_SAT_INTERFACE_PROBLEM = 13,
};

// The note that follows a bounded or unknown verdict whose searches looked
// for runs that return to a state only (lasso_only of TeldSat_check_satisfiability), a line of its
// own; nullptr for any other verdict.
const char* TeldSat_lasso_note(CrrVerdict verdict);

// The note that follows a bounded or unknown verdict: how far the engine
// looked (bound, the option "bmc_length" when 0 or less: the length of its
// bounded searches and, for K-Zeno, its IC3 frames) and what looks further
// (further, the option that sets the bound: "-k N"). run names the runs
// looked for ("that violates it"). Empty for any other verdict. After a
// search the engine could not finish (Ic3_smt_was_undecided), an unknown
// verdict's note says that instead of a bound. With continuous (a
// bounded search in hybrid time over continuous variables) the note of a
// search for lassos says that a larger bound looks further for lassos
// only, and that K-Zeno searches the runs along which such a variable
// grows or falls for ever.
std::string TeldSat_bound_note(MarvoEnv_ptr env, CrrVerdict verdict, bool kzeno, int bound, const char* run,
                               const char* further, bool continuous = false);
// The notes that follow a refinement obligation's verdict in the text
// report, each "  (...)" on a line of its own: after a bounded verdict (an
// unknown one in hybrid time) how far the engine looked, after a search in
// discrete or timed time that ended undecided why, and after a bounded or unknown
// verdict of searches for lasso-shaped runs only (lasso_only) that a run
// that never returns is not looked for. Empty for any other verdict. Read
// right after the check: the reasons are the environment's of that check.
std::string TeldSat_refinement_notes(TeldSpec_ptr spec, CrrVerdict verdict, bool kzeno, int bound, bool lasso_only);
// Whether a run of spec may have a number that grows or falls for ever, as
// a continuous port does and the clock of an event after its last
// occurrence: what continuous asks of TeldSat_bound_note.
bool TeldSat_may_grow_for_ever(TeldSpec_ptr spec);
// The note of a search that ended undecided: a run found that the engine
// could neither confirm nor refute, or the reason recorded in env
// (Ic3_smt_undecided_reason).
std::string TeldSat_undecided_note(MarvoEnv_ptr env, bool kzeno, const char* run);

// Environment flag: while it is set and true, a discrete check reads the
// formula's atoms over a single frozen integer variable through thresholds
// of it (TeldThresholds_rewrite), placed for LTL_PLACED_ORDER_FLAG. A run
// such a check finds is shown without the thresholds, the variable at the
// value they tell (TeldThresholds_trace).
#define TELD_SAT_THRESHOLDS_FLAG "teld_sat_thresholds"

// OK (the formula is unsatisfiable), NOT OK (the last trace of the trace
// manager satisfies it), BOUND OK (no trace up to the bound) or, when BDDs
// could not decide, UNKNOWN; an engine error fails the running command. With flag 1 the no-stutter
// fairness of asynchronous components is left out and a discrete problem
// checks safety requirements as invariants. The shell's output stream is
// detached and the error tag "fsm_init_empty" disabled while it runs; both
// come back on every path, and so does the dynamic reordering the check
// turns on. A bound above 0 is the bounded engines' path length for this
// check (the problem's, never the option "bmc_length"). With
// finite_prefixes a discrete problem whose formula is satisfied by a finite
// prefix of a run (once its step constraints restrict the machine) is
// decided by the reachability of such a prefix, and one of whose parts
// is, refuted by a prefix that satisfies that part; *lasso_only (when not
// null) tells that the verdict rests on a search for lasso-shaped runs of
// a model that needs SMT, whose runs may never return to a state.
CrrVerdict TeldSat_check_satisfiability(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr formula,
                                        const TeldEngineRow& engine, int flag, TeldSatProblemKind kind, int bound = 0,
                                        bool finite_prefixes = false, bool* lasso_only = nullptr);

// Runs the consistency check of the properties on the proxy's model: 0
// with the verdict written, or 1 when the engine failed or answered
// something else than true, false or unchecked ("Error in teld_sat_check").
// The K-Zeno engine measures time by time_var, a variable of the proxy's
// model.
int teld_sat_check(TeldSpec_ptr spec, TeldComponent_ptr component, ReqanProxy_ptr proxy, Set_t properties,
                   const TeldEngineRow& engine, CrrVerdict* verdict, node_ptr time_var = Nil);

// A look at every decided formula while its proxy still holds the model
// (the counterexample of a NOT OK verdict is the last trace): the record
// stays the caller's; null removes it. For tests that replay traces.
struct TeldSatCheckHook {
  void (*fn)(MarvoEnv_ptr env, ReqanProxy_ptr proxy, Set_t properties, Prop_ptr result, CrrVerdict verdict, void* arg);
  void* arg;
};
void TeldSat_set_check_hook(MarvoEnv_ptr env, TeldSatCheckHook* hook);

#endif
