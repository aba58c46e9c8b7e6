// Unbounded SMT proofs of invariants by Craig interpolation: McMillan's
// method (interpolants of a one-step prefix against a bounded suffix
// widen the initial states until they cover their own image) and
// interpolation sequences (one interpolant per frame of a growing
// unrolling, conjoined frame by frame until a frame is covered by the
// earlier ones). Both accept models of booleans, words and integers or
// reals (not both); others are refused.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCITP_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCITP_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// The option capping the widening of one McMillan run (default 1000): a
// bound whose run reaches it is undecided, with a warning.
#define ZOLT_ITP_MAX_ITERATIONS_OPTION "zolt_itp_max_iterations"

// Verdicts of one McMillan run.
#define ZOLT_ITP_UNDECIDED 0
#define ZOLT_ITP_COUNTEREXAMPLE 1
#define ZOLT_ITP_PROVED 2

// McMillan's method on enc (made with interpolation on) for the bounds
// 0 .. max_k - 1 (at least 0): 0, or 1 when the model is refused.
int ZoltBmc_SolveInvar_interpolants(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k);
// The same; *fixpoint (when not null) receives the inductive invariant of
// a proof, untimed, or null. init_check first looks for a violation in an
// initial state.
int ZoltBmc_SolveInvar_interpolants_proof(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k,
                                          node_ptr* fixpoint, bool init_check);
// One run for paths of k + 1 steps: ZOLT_ITP_*; a counterexample trace
// (not registered) in *trace when trace is not null, the inductive
// invariant R (Init0 | I1 | ... , untimed) in *fixpoint on a proof. The
// encoder's assertions are reset.
int zolt_bmc_solve_interpolants_finite_run(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k, Trace_ptr* trace,
                                           node_ptr* fixpoint, bool init_check);
// Interpolation sequences on enc (plain) up to bound max_k: 0, or 1 when
// the model is refused.
int ZoltBmc_SolveInvar_interpolation_sequence(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k);

// ---- For tests: every interpolant the engines use -----------------------------------
// Called with the solver instance, the A and B parts (terms of that
// instance) and the interpolant, before the interpolant is used.
typedef void (*ZoltBmcItpObserver)(void* data, zolt_env instance, const zolt_term* a, size_t a_size, const zolt_term* b,
                                   size_t b_size, zolt_term interpolant);
// Installs the observer for the environment (a null function removes it).
void zolt_bmc_itp_set_observer(MarvoEnv_ptr env, ZoltBmcItpObserver observer, void* data);

#endif
