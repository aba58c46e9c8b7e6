// Requirements analysis on one engine: the properties whose check answers
// whether a set of requirements is consistent, admits a scenario or
// entails an assertion, their runs through the BDD, SAT (SBMC) and SMT
// (incremental SBMC), SMT IC3 and K-Zeno engines, the unconstrained machines of "empty FSM" checks, and the
// package's helpers (engine names, common pre-checks, result printers).
//
// Every check returns the property it built and checked; the caller owns
// it. Its status is the answer: true (2) means inconsistent, not possible
// or the assertion holds; false (3) consistent, possible or the assertion
// fails, with the trace as witness; unchecked (1) undecided.
#ifndef TELD_EXTENSION_CORE_REQAN_REQAN_H
#define TELD_EXTENSION_CORE_REQAN_REQAN_H

#include <cstdint>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// What the SMT bounded engine runs with: the loop-back (converted from the
// option's text, not read by incremental SBMC), the bound (the length
// option), and the two flags handed to incremental SBMC as they come:
// past depths on, no completeness check.
struct ReqanOptZolt {
  int32_t loopback;
  int32_t bound;
  bool virtual_unrolling;
  bool completeness_check;
  bool finite_prefixes;  // LTL: Zolt_Sbmc_zigzag_incr_prefixes
};
// Fills the record from the environment's BMC options.
void ReqanOptZolt_init(ReqanOptZolt* self, MarvoEnv_ptr env);

// Engine codes of Reqan_engine_from_string and Reqan_common_checks.
enum ReqanEngine {
  REQAN_ENGINE_NONE = 0,
  REQAN_ENGINE_BDD = 1,
  REQAN_ENGINE_SAT = 2,
  REQAN_ENGINE_IC3 = 3,
  REQAN_ENGINE_ZOLT = 4,
  REQAN_ENGINE_KZENO = 5,
};

// Package start and stop (the extension layer's); nothing to do.
void Reqan_init(MarvoEnv_ptr env);
void Reqan_quit(MarvoEnv_ptr env);

// ---- Properties ------------------------------------------------------------------------
// The least kind every property of the set converts to: 101 for an empty
// set, CTL (102), LTL (103, PSL of the LTL subset included) or invariant
// (105). CTL mixed with LTL or PSL, and PSL outside the LTL subset, are
// fatal errors; a property of another kind an internal one.
PropType Reqan_get_least_common_type(MarvoEnv_ptr env, Set_t props);
// The formula of prop as a formula of the kind type (an invariant p is
// G p in LTL and AG p in CTL; PSL gives its core formula).
node_ptr Reqan_convert_formula(MarvoEnv_ptr env, Prop_ptr prop, PropType type);

// New partial properties (no index, unchecked) the caller owns:
// not (r1 & ... & rn); not (scenario & r1 & ... & rn);
// (r1 & ... & rn) -> assertion, or the assertion alone without
// requirements.
Prop_ptr Reqan_get_conjunction(MarvoEnv_ptr env, Set_t requirements);
Prop_ptr Reqan_get_possibility(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario);
Prop_ptr Reqan_get_assertion(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion);

// ---- Checks -------------------------------------------------------------------------------
// empty: the requirements are checked on machines without the model's
// constraints. A property of no kind (an empty requirement set) is the
// user error "no requirements to check". The BDD consistency check of a
// conjunction of many groups of parts over disjoint variables checks each
// group alone (reqanSplit.h).
Prop_ptr Reqan_check_consistency_bdd(MarvoEnv_ptr env, Set_t requirements, bool empty);
Prop_ptr Reqan_check_possibility_bdd(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario, bool empty);
Prop_ptr Reqan_check_assertion_bdd(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion, bool empty);
// LTL by SBMC for the bounds up to length with the loopback (with
// finite_prefixes, Bmc_SBMCGenSolveLtl_prefixes); invariants by the ZigZag
// invariant checker up to length.
Prop_ptr Reqan_check_consistency_sbmc(MarvoEnv_ptr env, Set_t requirements, int length, int loopback, bool empty,
                                      bool finite_prefixes = false);
Prop_ptr Reqan_check_possibility_sbmc(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario, int length, int loopback,
                                      bool empty, bool finite_prefixes = false);
Prop_ptr Reqan_check_assertion_sbmc(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion, int length, int loopback,
                                    bool empty, bool finite_prefixes = false);

// LTL by incremental SMT SBMC (Zolt_Sbmc_zigzag_incr, or with the record's
// finite_prefixes Zolt_Sbmc_zigzag_incr_prefixes) with the bound and flags
// of the record, on encoder or, when it is null, on an encoder made
// over the environment's BDD encoding for the check; invariants by the
// SMT ZigZag invariant checker.
Prop_ptr Reqan_check_consistency_zolt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements,
                                      const ReqanOptZolt* options, bool empty);
Prop_ptr Reqan_check_possibility_zolt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, Prop_ptr scenario,
                                      const ReqanOptZolt* options, bool empty);
Prop_ptr Reqan_check_assertion_zolt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, Prop_ptr assertion,
                                    const ReqanOptZolt* options, bool empty);

// LTL and invariants by the SMT IC3 drivers over the environment's global
// SMT encoder (the encoder given only marks the SMT model), the verdict
// printed after the check. With safety_as_invar the LTL property is
// checked as an invariant when the rewriter can make one of it; otherwise,
// with the options' finite_prefixes, a property whose counterexamples show
// in finite prefixes is decided by their reachability
// (Ic3_smt_check_ltl_safety). A check the drivers could not run is a fatal
// report: no verdict is made up.
Prop_ptr Reqan_check_consistency_ic3_smt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, bool empty,
                                         bool safety_as_invar, const Ic3ZoltIc3Opts* options);
Prop_ptr Reqan_check_possibility_ic3_smt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, Prop_ptr scenario,
                                         bool empty, const Ic3ZoltIc3Opts* options);
Prop_ptr Reqan_check_assertion_ic3_smt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, Prop_ptr assertion,
                                       bool empty, const Ic3ZoltIc3Opts* options);

// LTL by the K-Zeno check over the environment's global SMT encoder (with
// the table of diverging variables when it is not null): only runs along
// which the options' time variable diverges count. With finite_prefixes
// (and no table) a property whose counterexamples show in finite prefixes
// is decided by their reachability first, when every step of the machine
// moves time on (Ic3_smt_check_ltl_safety). An invariant is the user error
// "Invar property not supported by kzeno algorithm"; a check the engine
// could not run a fatal report.
Prop_ptr Reqan_check_consistency_kzeno(MarvoEnv_ptr env, Set_t requirements, bool empty, hash_ptr diverging,
                                       KervilZenoOpts options, bool finite_prefixes = false);
Prop_ptr Reqan_check_possibility_kzeno(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario, bool empty,
                                       hash_ptr diverging, KervilZenoOpts options, bool finite_prefixes = false);
Prop_ptr Reqan_check_assertion_kzeno(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion, bool empty,
                                     hash_ptr diverging, KervilZenoOpts options, bool finite_prefixes = false);

// ---- Empty machines ----------------------------------------------------------------------
// Machines over the variables of the environment's flat hierarchy with no
// constraint at all, attached to prop (which keeps copies): the scalar and
// BDD machines; the boolean and BE machines.
void reqan_prop_set_empty_fsm_bdd(Prop_ptr prop, MarvoEnv_ptr env);
// The scalar machine only, for the SMT engines (the encoder is not read).
void reqan_prop_set_empty_fsm_zolt(Prop_ptr prop, MarvoEnv_ptr env, ZoltEnc_ptr encoder);
void reqan_prop_set_empty_fsm_ic3_smt(Prop_ptr prop, MarvoEnv_ptr env, ZoltEnc_ptr encoder);
void reqan_prop_set_empty_fsm_kzeno(Prop_ptr prop, MarvoEnv_ptr env, ZoltEnc_ptr encoder);
// ---- Parameter regions ---------------------------------------------------------------
// The region of the parameters (a set of frozen variable names) under
// which the conjunction of the requirements holds on every path, by the
// layered BMC region search (MONONEG, property rewriting off) over the SAT
// solver or, with smt, the environment's SMT encoder; the k-liveness
// search also proves the region complete by IC3. Null when no region could
// be computed. The searches start from bound, whatever the option
// "bmc_length" says, and leave the option as it is. *complete (when
// given) is true only for a region proved for every path, false for one
// that holds up to the bound the search reached (at least bound) and for
// none.
node_ptr Reqan_get_param_region_bmc(MarvoEnv_ptr env, Set_t requirements, Set_t parameters, bool empty, bool smt,
                                    int bound, bool* complete = nullptr);
node_ptr Reqan_get_param_region_klive(MarvoEnv_ptr env, Set_t requirements, Set_t parameters, bool empty, bool smt,
                                      int bound, bool* complete = nullptr);

void reqan_prop_set_empty_fsm_sbmc(Prop_ptr prop, MarvoEnv_ptr env);

// ---- Helpers no command calls ---------------------------------------------------------------
// "bdd" 1, "sat" 2, "ic3" 3, "zolt" 4, "kzeno" 5, anything else 0.
int Reqan_engine_from_string(const char* text);
// 0 when the properties may be checked with the engine on the model the
// environment holds; 1 with a message on the error stream otherwise.
int Reqan_common_checks(MarvoEnv_ptr env, int engine, Set_t properties);
// One line on the output stream for the property's status; 0 (the
// consistency printer gives 1 for status 5, an error).
int Reqan_show_consistency_result(MarvoEnv_ptr env, Prop_ptr prop);
int Reqan_show_possibility_result(MarvoEnv_ptr env, Prop_ptr prop);
int Reqan_show_assertion_result(MarvoEnv_ptr env, Prop_ptr prop);

#endif
