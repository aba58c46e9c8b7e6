// The K-Zeno package: LTL properties checked under time divergence (only
// runs along which the time variable keeps growing count) by the K-Zeno
// mode of the SMT IC3 engine, the classification of states as Zeno or not,
// the time-variable checks of the commands, and the package's start-up.
#ifndef TELD_EXTENSION_CORE_KERVIL_KERVIL_H
#define TELD_EXTENSION_CORE_KERVIL_KERVIL_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/ic3/Ic3Smt.h"

// What the engine's set-up callback installs.
struct KervilZenoCallbackParam {
  node_ptr time_var;           // the time variable, a numeric state variable of the model
  node_ptr k_zeno_factor_var;  // the real variable given to the engine as the K-Zeno bound
  node_ptr kzeno_bound;        // the constraint making the factor the largest constant
  bool bmc_lockstep;           // "live.klive_use_bmc"
  int k_zeno_max_k;            // "live.klive_max_k", set when >= 0
  bool use_bmc;                // initialise the engine in mode 4 (bounded) instead of 1
  int bmc_max_k;               // "bmc.max_k", set when > 0
  // A constraint of the caller's property moved into the model, Nil when
  // none: it holds on every step (at times 0 and 1). The engine checks the
  // infinite runs of the model that satisfy it.
  node_ptr step_trans;
};

// The options of one K-Zeno check, passed by value. Callers fill time_var,
// bmc_lockstep and k_zeno_max_k of param; the checks compute the factor and
// the bound themselves.
struct KervilZenoOpts {
  bool compute_cex;  // the engine builds a counterexample trace
  int verbosity;     // verbosity of the engine
  int bmc_max_k;     // "bmc.max_k", used when > 0
  bool use_bmc;      // bounded model checking (mode 4) instead of mode 1
  KervilZenoCallbackParam param;
};

// Verdicts of kervil_check_zeno_state.
enum KervilZenoVerdict {
  KERVIL_ZENO_UNREACHABLE = 1,
  KERVIL_ZENO_ZENO = 2,      // every run reaching the state is Zeno
  KERVIL_ZENO_NON_ZENO = 3,  // a time-divergent run reaches the state
  KERVIL_ZENO_UNKNOWN = 4,
  KERVIL_ZENO_BOUND = 5,  // the K-Zeno bound was reached
};

// Made by kervil_check_zeno_state, freed by its caller with
// KervilZenoStateResult_destroy.
struct KervilZenoStateResult {
  int verdict;     // a KervilZenoVerdict
  node_ptr bound;  // the bound reached, null unless KERVIL_ZENO_BOUND
  int trace;       // index in the trace manager of the witness, -1 for none
};
void KervilZenoStateResult_destroy(KervilZenoStateResult* self);

// Made by the pattern checks, freed by their caller with
// KervilPatternResult_destroy.
struct KervilPatternResult {
  int status;  // the property's status after the check: 1 unchecked, 2 true, 3 false
  int trace;   // index in the trace manager of the counterexample, -1 for none
};
void KervilPatternResult_destroy(KervilPatternResult* self);

// Made by kervil_check_clock_divergence, freed by its caller with
// KervilClockDivergenceResult_destroy.
struct KervilClockDivergenceResult {
  bool completed;  // the engine gave a verdict
  bool bounded;    // the clock stays within the bound on every reachable state
  node_ptr bound;  // the bound, null unless bounded
  int trace;       // index in the trace manager of a state beyond it, -1 for none
};
void KervilClockDivergenceResult_destroy(KervilClockDivergenceResult* self);

// ---- Package ----
void Kervil_init(MarvoEnv_ptr env);
void Kervil_quit(MarvoEnv_ptr env);
void Kervil_reset(MarvoEnv_ptr env);

// ---- Options ----
void KervilZenoOpts_init(KervilZenoOpts* opts);
void KervilZenoOpts_print(std::FILE* file, MasterPrinter_ptr printer, KervilZenoOpts opts);

// ---- Time variables ----
// The identifier the text names, or null after "Error parsing the time
// variable name %s" on the error stream.
node_ptr KervilCmd_parse_time_var(MarvoEnv_ptr env, const char* name);
// True when var is a declared numeric (integer or real) state variable;
// otherwise false after a message on the error stream.
bool kervil_check_time_var(MarvoEnv_ptr env, SymbTable_ptr symb_table, node_ptr var);

// ---- Checks ----
// The LTL property prop (its scalar FSM is the model) checked on the
// time-divergent runs; its status and trace are set by the IC3 driver, and
// a counterexample that is no time-divergent run is dropped (see
// kervil_kzeno_drop_zeno_counterexample).
// 0 when the engine ran, non-zero otherwise. out_bound (when not null)
// gets the bound constant.
int kervil_check_ltl_property_kzeno(MarvoEnv_ptr env, Prop_ptr prop, node_ptr* out_bound, KervilZenoOpts opts);
// The same with diverging variables: each variable of the table maps to
// the node list of its values; out_vars (when not null) gets the
// variables that diverge in the counterexample. The counterexample is kept
// as the engine gives it: the untimed model's monitors, which its property
// reads, are left out of traces.
int kervil_check_ltl_property_kzeno_diverging_vars(MarvoEnv_ptr env, Prop_ptr prop, node_ptr* out_bound,
                                                   hash_ptr diverging, NodeList_ptr out_vars, KervilZenoOpts opts);
// The plain check keeping whatever lasso the engine gives, for checks whose
// traces cannot hold what the property reads (the pattern clock lives in
// an artifact layer, which traces leave out).
int kervil_check_ltl_property_kzeno_any_lasso(MarvoEnv_ptr env, Prop_ptr prop, KervilZenoOpts opts);
// Whether the state (an expression over the FSM's variables) is
// unreachable, reached only by Zeno runs, or by a non-Zeno one; null on a
// malformed state, a bad time variable or a failed engine call.
KervilZenoStateResult* kervil_check_zeno_state(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr state, KervilZenoOpts opts);

// ---- Counterexamples ----
// Whether the counterexample of prop, a lasso of its scalar FSM that
// closes on every variable but those that grow along its loop, is a
// time-divergent violation of prop: time_var grows over the loop by a
// positive amount, every pass of the loop with the growing variables moved
// on by what one pass adds replays on the model, and the property, with
// the model's fairness as premises, fails on that run. When it is, and
// factor (the K-Zeno bound constant, Nil for none) is a number, the trace's
// loop is given as many passes as time needs to advance by factor over it.
// With settle_defines (a trace shown as it is, its model's defines among
// its values) the loop is first shown from the pass after which every
// visible define of the trace that does not move on with time keeps its
// value from pass to pass.
bool kervil_kzeno_counterexample_diverges(MarvoEnv_ptr env, Prop_ptr prop, node_ptr time_var, node_ptr factor,
                                          bool settle_defines);
// After a K-Zeno run: a false prop whose counterexample does not diverge
// is left unchecked and its trace withdrawn. True when it was.
bool kervil_kzeno_drop_zeno_counterexample(MarvoEnv_ptr env, Prop_ptr prop, node_ptr time_var, node_ptr factor,
                                           bool settle_defines);
// Told every K-Zeno counterexample that is kept, in the environment of the
// check, with the time variable and the bound constant: the tests replay
// them.
typedef void (*KervilKzenoObserverFn)(MarvoEnv_ptr env, Prop_ptr prop, node_ptr time_var, node_ptr factor, void* arg);
struct KervilKzenoObserver {
  KervilKzenoObserverFn fn;  // called after the counterexample is kept
  void* arg;                 // handed to fn
};
// Sets the environment's observer (null: none); the caller keeps it.
void kervil_kzeno_set_observer(MarvoEnv_ptr env, KervilKzenoObserver* observer);
// The observer of from, if any, becomes that of to: an environment a check
// builds for a sub-problem reports to its caller's.
void kervil_kzeno_inherit_observer(MarvoEnv_ptr from, MarvoEnv_ptr to);
// The bound constant of a K-Zeno bound constraint over factor: the other
// side of factor = c (either way round), else the constraint's left side.
node_ptr kervil_kzeno_bound_constant(node_ptr bound, node_ptr factor);

// ---- Timed patterns ----
// Each pattern over flattened state formulas with time bound T, checked
// by K-Zeno on the model and a fresh pattern clock (opts.param.time_var is
// the time variable); null when the K-Zeno check failed.
KervilPatternResult* kervilPatterns_check_existence(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr bound,
                                                    KervilZenoOpts opts);
KervilPatternResult* kervilPatterns_check_universality(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr bound,
                                                       KervilZenoOpts opts);
// The universality of !p.
KervilPatternResult* kervilPatterns_check_absence(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr bound,
                                                  KervilZenoOpts opts);
KervilPatternResult* kervilPatterns_check_precedence(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr q,
                                                     node_ptr bound, KervilZenoOpts opts);
KervilPatternResult* kervilPatterns_check_response_global(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr q,
                                                          node_ptr bound, KervilZenoOpts opts);
// Whether clock <= bound on every reachable state, Zeno runs included (a
// plain SMT IC3 invariant check of at most max_k frames); with synthesise
// the answer is not completed. Null when the engine failed.
KervilClockDivergenceResult* kervil_check_clock_divergence(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr clock,
                                                           node_ptr bound, bool synthesise, int max_k, int verbosity);

// The bounded lockstep's second search for a counterexample, after a
// first one found none or only lassos that are no time-divergent run: the
// same check (the caller's options and set-up), with time and every other
// unbounded number of fsm declared diverging past each constant of the
// model and the property, parameters included. Inside a loop time then
// stays past them all, so that each comparison of it with one keeps its
// value from pass to pass, and a clock that grows with time may move on
// over the loop instead of recurring. 0: a search the engine could not
// run leaves the property unchecked.
int kervil_kzeno_check_past_constants(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, SexpFsm_ptr fsm,
                                      node_ptr time_var, Ic3SmtSetupCallback setup, void* setup_data);
// The depth of that second search, run as bounded model checking alone
// (the first run had its chance to prove the property): twice the
// check's bound (10 when it has none), as a lasso there needs its prefix
// to carry time past the constants first.
int kervil_kzeno_search_depth(int bound);

// ---- Pieces ----
// The constants of expr added to the ordered set (no duplicates): numbers,
// and with numbers_only false also the frozen variables.
void kervil_bounds_get_consts(SymbTable_ptr symb_table, node_ptr expr, NodeList_ptr set, bool numbers_only);
// The constraint making factor equal to the largest of the constants and 1.
node_ptr kervil_check_zeno_get_max_bounds(MarvoEnv_ptr env, ZoltEnc_ptr encoder, SymbTable_ptr symb_table,
                                          NodeList_ptr constants, node_ptr factor);
// The engine set-up callbacks: data is a KervilZenoCallbackParam, or for
// the second a KervilDivergingData.
struct KervilDivergingData {
  KervilZenoCallbackParam* param;
  hash_ptr diverging;
};
// The K-Zeno time variable of the engine (time_var at 0) and, when the
// engine takes it, the property's K-Zeno bound (factor at 0) with bound
// (an untimed constraint on factor) added to init and to both sides of
// trans. 0, or the status of the first engine call that failed; a time
// variable the engine refuses adds nothing.
int kervil_kzeno_constrain_engine(zolt_ic3 engine, ZoltEnc_ptr encoder, int prop_index, node_ptr time_var,
                                  node_ptr factor, node_ptr bound);
int kervil_kzeno_init_callback(zolt_ic3* engine, ZoltEnc_ptr encoder, int prop_index, void* param);
int kervil_kzeno_diverging_vars_init_callback(zolt_ic3* engine, ZoltEnc_ptr encoder, int prop_index, void* data);

#endif
