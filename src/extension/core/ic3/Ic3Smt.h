// The drivers of the SMT-based IC3 engine: an invariant or an LTL property
// of the current model turned into an IC3 problem (state variables, init,
// trans and one property term over a private SMT encoder), proved by a
// fresh engine handle, and its answer turned into the property's status and
// a counterexample trace; the list drivers, the VMT dumps, the theory
// checks and the verdict printer used after IC3 checks.
//
// Every driver returns 0 when the check ran, whatever the verdict (the
// property's status: true, false, or unchecked when the engine gave up),
// and non-zero when it did not run.
#ifndef TELD_EXTENSION_CORE_IC3_IC3SMT_H
#define TELD_EXTENSION_CORE_IC3_IC3SMT_H

#include <cstdint>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Olist.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "ic3/front/zoltic3.h"

// The options of one check, filled by one of the two default fillers and
// adjusted by the caller.
struct Ic3ZoltIc3Opts {
  bool cex;                   // build and register a counterexample trace
  int32_t verbosity;          // > 0: the engine gets verbosity - 1, statistics are printed
  int32_t max_frames;         // "ic3core.max_frames"
  int32_t klive_max_k;        // "live.klive_max_k" (LTL)
  int32_t bmc_max_k;          // "bmc.max_k" (LTL)
  bool use_bmc;               // LTL: operating mode 4 instead of mode
  uint8_t mode;               // operating mode of zolt_ic3_init; 0 also checks the theories
  bool live;                  // the record was filled for an LTL check (callers' flag)
  bool klive_use_bmc;         // "live.klive_use_bmc" (LTL)
  bool portfolio;             // the list drivers use the external portfolio
  bool abstract_bool_vars;    // "varnic.abstract_bool_vars"
  bool add_initial_reset;     // "varnic.add_initial_reset"
  bool make_simple_property;  // "varnic.make_simple_property"
  bool l2s;                   // LTL: "live.mode" 1 (liveness to safety) instead of 2
  bool finite_prefixes;       // LTL (callers' flag): try Ic3_smt_check_ltl_safety before the lasso road
};

void Ic3_zoltic3_opts_init_invar(Ic3ZoltIc3Opts* self, MarvoEnv_ptr env);
void Ic3_zoltic3_opts_init_ltl(Ic3ZoltIc3Opts* self, MarvoEnv_ptr env);

// Told the handle variable, the check's encoder and the property index
// after the options are set; 255 means the callback initialised the engine
// itself.
typedef int (*Ic3SmtSetupCallback)(zolt_ic3* handle, ZoltEnc_ptr enc, int prop_idx, void* data);
// Told the prove's answer; its value becomes the driver's, which then sets
// no status and builds no trace.
typedef int (*Ic3SmtResultCallback)(zolt_ic3* handle, ZoltEnc_ptr enc, int result, void* data);

#define IC3_SMT_SETUP_INITIALISED 255

// ---- Invariants ----
int Ic3_smt_check_invar_property_extended(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts,
                                          Ic3SmtSetupCallback setup, void* setup_data, Ic3SmtResultCallback result,
                                          void* result_data);
int Ic3_smt_check_invar_property(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, Ic3SmtSetupCallback setup,
                                 void* setup_data);

// ---- LTL ----
// The negated formula's tableau is added in a temporary layer, and the
// negation of its justice (the live signal) is proved to fail only finitely
// often. The diverging variables of a counterexample are appended to the
// list (when not null) unless it holds them.
int Ic3_smt_check_ltl_property_diverging_vars(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts,
                                              Ic3SmtSetupCallback setup, void* setup_data, NodeList_ptr diverging);
int Ic3_smt_check_ltl_property(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, Ic3SmtSetupCallback setup,
                               void* setup_data);
// The three steps of one LTL check, for callers that need the engine in
// between. Set-up: 0, 1 (theory check failed) or 2 (failure while
// building, nothing left behind). With reuse, *enc is the caller's encoder
// (its assertions reset) already holding the layer of the caller's tableau
// hierarchy; the set-up neither creates nor removes a layer then.
int Ic3_smt_check_ltl_property_setup(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, BddEnc_ptr bdd_enc,
                                     Ic3SmtSetupCallback setup, void* setup_data, Prop_ptr* live, ZoltEnc_ptr* enc,
                                     zolt_ic3* handle, int* prop_idx, bool reuse, FlatHierarchy_ptr hierarchy,
                                     SymbLayer_ptr* layer);
int Ic3_smt_check_ltl_property_do(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, NodeList_ptr diverging,
                                  ZoltEnc_ptr enc, zolt_ic3 handle, int prop_idx);
void Ic3_smt_check_ltl_property_done(MarvoEnv_ptr env, Prop_ptr prop, Prop_ptr live, bool reuse, SymbLayer_ptr layer,
                                     ZoltEnc_ptr enc, zolt_ic3 handle);

// An LTL property whose counterexamples all show in a finite prefix,
// decided by reachability: the step constraints of the negated formula
// restrict the machine (LtlSafety_take_step_constraints), and the
// invariant checked on the product with the rest's monitor says that no
// step follows a witnessed prefix. *decided is false (and nothing is
// checked) for a property of another shape, a machine with fairness or a
// formula read in a context, and when diverging (a numeric state variable,
// or Nil) is given and some step of the restricted machine does not move
// it forward by at least 1; otherwise the property has its status (a
// counterexample is the prefix, without the step that follows it) and the
// result is that of the invariant driver.
int Ic3_smt_check_ltl_safety(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, node_ptr diverging,
                             bool* decided);

// A counterexample of an LTL property whose negation a finite prefix
// witnesses whole, searched by bounded model checking up to bound steps
// where only some continuations of a prefix count (the fair runs of the
// caller's model, say): the prefix must reach, at or after its witness, a
// state that meets goes_on (a condition over the model's state from which
// the caller knows such a continuation). The machine's fairness is not
// read: goes_on speaks for it. *found tells that a prefix was found; the
// property is then false, with the prefix (its last state meeting goes_on)
// as its trace. None found leaves the property as it was; *undecided
// (when not null) then tells that the search ended before the bound, on a
// step the solver could not decide. 0 after the search, 1 when the engine
// failed, 2 when the problem could not be built.
int Ic3_smt_find_ltl_prefix_to(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, node_ptr goes_on, int bound,
                               bool* found, bool* undecided = nullptr);

// ---- Undecided answers ----
// A check whose abstraction refinement found nothing leaves its property
// unchecked, as one that reached its bound does, although it searched less
// than the bound: the environment records that such an answer was given
// since the last clear, so that a caller can tell an undecided search from
// a bounded one.
void Ic3_smt_clear_undecided(MarvoEnv_ptr env);
bool Ic3_smt_was_undecided(MarvoEnv_ptr env);
// Records an undecided answer given for another reason (a static text that
// completes "... could not decide: "), in env and the environments it
// inherits for; Ic3_smt_undecided_reason gives it back, null for an
// answer without one or after a clear.
void Ic3_smt_mark_undecided(MarvoEnv_ptr env, const char* reason);
const char* Ic3_smt_undecided_reason(MarvoEnv_ptr env);
// Undecided answers of checks on to (an environment made for a check of
// from, which outlives it) are recorded in from as well.
void Ic3_smt_inherit_undecided(MarvoEnv_ptr from, MarvoEnv_ptr to);

// ---- Effort ----
// The work of the SMT IC3 engine, counted in the polls of its termination
// test (each a step of one of its solvers), summed over the proves run on
// env (and the environments that inherit for it) since the last start, and
// the processor time of the process since then. A limit above 0 stops a
// prove once the count passes it: the prove ends unchecked, as an
// interrupted one, and Ic3_smt_effort_exhausted tells it. Nothing is
// counted while no count was started.
void Ic3_smt_effort_start(MarvoEnv_ptr env, long long limit);
long long Ic3_smt_effort_spent(MarvoEnv_ptr env);
double Ic3_smt_effort_seconds(MarvoEnv_ptr env);
bool Ic3_smt_effort_exhausted(MarvoEnv_ptr env);
void Ic3_smt_effort_stop(MarvoEnv_ptr env);

// ---- Deadline ----
// A limit of processor time on the proves run on env and on the
// environments of its chain (those it inherits for, and those that inherit
// for them): a prove still running once the processor time of the process
// passes the deadline stops, unchecked as an interrupted one, and is
// counted. Ic3_smt_deadline_start sets the deadline seconds (above 0) from
// now, or keeps the one in force where that is earlier, and returns the
// one it replaces (0 for none), which Ic3_smt_deadline_restore puts back
// once the limited work is done. Ic3_smt_deadline_stops counts the proves
// stopped since the chain had no deadline.
double Ic3_smt_deadline_start(MarvoEnv_ptr env, double seconds);
void Ic3_smt_deadline_restore(MarvoEnv_ptr env, double previous);
long long Ic3_smt_deadline_stops(MarvoEnv_ptr env);
// Whether the limit of the count or the deadline in force for env is
// passed: a prove started now would stop at once, after its set-up.
bool Ic3_smt_limits_reached(MarvoEnv_ptr env);

// A deadline over the proves run while it lives, put back at its end:
// stopped() tells whether a deadline stopped one of them.
class Ic3SmtDeadline {
 public:
  Ic3SmtDeadline(MarvoEnv_ptr env, double seconds)
      : env_(env), stops_(Ic3_smt_deadline_stops(env)), previous_(Ic3_smt_deadline_start(env, seconds)) {}
  ~Ic3SmtDeadline() { Ic3_smt_deadline_restore(env_, previous_); }
  Ic3SmtDeadline(const Ic3SmtDeadline&) = delete;
  Ic3SmtDeadline& operator=(const Ic3SmtDeadline&) = delete;
  bool stopped() const { return Ic3_smt_deadline_stops(env_) > stops_; }

 private:
  MarvoEnv_ptr env_;
  long long stops_;  // the stops counted before the deadline was set
  double previous_;  // the deadline it replaced
};

// ---- Lists (of Prop_ptr) ----
// Every unchecked property in order; the first non-zero result stops and
// is returned.
int Ic3_smt_check_invar_properties(MarvoEnv_ptr env, Olist_ptr props, const Ic3ZoltIc3Opts* opts);
int Ic3_smt_check_ltl_properties(MarvoEnv_ptr env, Olist_ptr props, const Ic3ZoltIc3Opts* opts);
// Invariants, and LTL properties the rewriter turns into invariants; the
// others are skipped with a message on the error stream.
int Ic3_smt_check_properties_as_invar(MarvoEnv_ptr env, Olist_ptr props, const Ic3ZoltIc3Opts* opts);

// ---- Pieces ----
// The tableau of the property's negated formula in a fresh layer of the
// symbol table of its scalar FSM (committed to the encoder and its
// encodings); the caller destroys the hierarchy and removes the layer.
// *window (when not null) is the deepest depth the tableau reads bounded
// windows behind at (LtlSafety_take_step_constraints), 0 for none.
void Ic3_smt_ltl2livesignal(ZoltEnc_ptr enc, Prop_ptr prop, FlatHierarchy_ptr* hierarchy, SymbLayer_ptr* layer,
                            int* window = nullptr);
// A new encoder for one check, over bdd_enc or, when null, over the BDD
// encoding of the environment's global SMT encoder, with the layers
// committed to those.
ZoltEnc_ptr Ic3_smt_create_mencoder_extended(MarvoEnv_ptr env, BddEnc_ptr bdd_enc);

// With force set, true at once; otherwise false when the table has a
// function or a variable of integer, integer-array or word-array type.
bool Ic3_smt_check_theory_language(MarvoEnv_ptr env, SymbTable_ptr table, bool force);
// True unless mode is 0 and the FSM needs a theory beyond Booleans and
// linear real arithmetic (with report, the first such theory is printed).
bool Ic3_smt_check_theory_fsm_constraints(MarvoEnv_ptr env, SexpFsm_ptr fsm, const Ic3ZoltIc3Opts* opts, bool report);

// ---- The external portfolio ----
// The property's IC3 problem (the live signal of an LTL property) sent as
// VMT to the program of "ic3.portfolio_exe" started with "--smt -c live"
// or "--smt -c single"; its verdict and counterexample set the status and
// the trace as the library's drivers do. A missing program, a child that
// breaks the protocol or answers with an error are fatal reports. 0.
int Ic3_smt_check_property_portfolio(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts);

// ---- Dumps ----
// The IC3 problem of the property (null: the invariant TRUE) in the VMT
// format; the setup callback sees the loaded handle (its answer ignored).
int Ic3_smt_dump_model(MarvoEnv_ptr env, Prop_ptr prop, OStream_ptr out, Ic3SmtSetupCallback setup, void* setup_data);
// The problem of an invariant as named SMT-LIB2 formulas: "init", "trans",
// "property" and "param1", "param2", ... for the frozen variables.
int Ic3_smt_dump_model_deprecated(MarvoEnv_ptr env, Prop_ptr prop, OStream_ptr out);

// "-- ", the property and its verdict, with the trace when false; 1 for a
// property neither LTL nor invariant.
int Ic3_print_verification_result(MarvoEnv_ptr env, Prop_ptr prop);

// ---- Engine seam ----
// The engine operations the drivers call, so that a test can record them.
struct Ic3SmtEngine {
  zolt_ic3 (*create)(zolt_env e);
  void (*destroy)(zolt_ic3 h);
  int (*add_state_var)(zolt_ic3 h, zolt_term cur, zolt_term next);
  int (*set_init)(zolt_ic3 h, zolt_term f);
  int (*set_trans)(zolt_ic3 h, zolt_term f);
  int (*add_property)(zolt_ic3 h, zolt_term f, int kind);
  int (*set_search_bound_callback)(zolt_ic3 h, zolt_ic3_search_bound_callback cb, void* data);
  int (*set_verbosity)(zolt_ic3 h, int level);
  int (*setopt)(zolt_ic3 h, const char* name, const char* value);
  int (*init)(zolt_ic3 h, int mode);
  int (*prove)(zolt_ic3 h, int prop_idx);
  const char* (*last_error_message)(zolt_ic3 h);
  zolt_term* (*witness)(zolt_ic3 h);
  int (*witness_loopback)(zolt_ic3 h);
  zolt_term* (*witness_diverging_vars)(zolt_ic3 h);
  char** (*stats)(zolt_ic3 h);
  int (*to_vmtlib_file)(zolt_ic3 h, FILE* f);
};
// The engine of the environment's checks: the library's unless a test
// installed its own (null puts the library's back). The record is the
// caller's and must outlive its use.
void Ic3_smt_set_engine(MarvoEnv_ptr env, const Ic3SmtEngine* engine);
const Ic3SmtEngine* Ic3_smt_get_engine(MarvoEnv_ptr env);

#endif
