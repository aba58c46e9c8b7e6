// BDD model checking of CTL, COMPUTE and AG-only formulas on a BDD machine:
// the fair fixpoints of the CTL operators, their bounded forms and the
// MIN/MAX path lengths, the explanation of a formula as a path of states
// and inputs, and the traces made of such paths.
//
// Sets are BDDs over current-state and frozen variables (with inputs for the
// _si functions). Every function returns a BDD referenced for the caller and
// consumes none of its arguments. Paths are cons lists of referenced BDDs,
// newest first: state, input, state, ..., start state.
#ifndef TELD_CHECKER_CORE_MC_MC_H
#define TELD_CHECKER_CORE_MC_MC_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/OStream.h"

// ---- Evaluation ------------------------------------------------------------------
bdd_handle eval_ctl_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr formula, node_ptr context);
// A path length, -1 for infinity, -2 for undefined.
int eval_compute(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr formula, node_ptr context);

bdd_handle ex(BddFsm_ptr fsm, bdd_handle g);
bdd_handle ef(BddFsm_ptr fsm, bdd_handle g);
bdd_handle eg(BddFsm_ptr fsm, bdd_handle g);
bdd_handle eu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g);
bdd_handle au(BddFsm_ptr fsm, bdd_handle f, bdd_handle g);
bdd_handle ebf(BddFsm_ptr fsm, bdd_handle g, int inf, int sup);
bdd_handle ebg(BddFsm_ptr fsm, bdd_handle g, int inf, int sup);
bdd_handle ebu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g, int inf, int sup);
bdd_handle abu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g, int inf, int sup);
bdd_handle ex_si(BddFsm_ptr fsm, bdd_handle si);
bdd_handle eu_si(BddFsm_ptr fsm, bdd_handle f, bdd_handle g);
bdd_handle eg_si(BddFsm_ptr fsm, bdd_handle g_si);
int minu(BddFsm_ptr fsm, bdd_handle start, bdd_handle final_states);
int maxu(BddFsm_ptr fsm, bdd_handle start, bdd_handle final_states);

// Nothing in the system calls these two: the BDDs of a cons list of
// formulas, and their release.
node_ptr eval_formula_list(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr list, node_ptr context);
void free_formula_list(DDMgr_ptr dd, node_ptr list);

// ---- Explanation -----------------------------------------------------------------
// Each extends path (new cells in front) or gives null, leaving path as it
// was.
node_ptr explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula, node_ptr context);
node_ptr ex_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle target);
node_ptr eu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, bdd_handle g);
node_ptr eu_si_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, bdd_handle g_si,
                       bdd_handle allowed);
node_ptr eg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle g);
node_ptr ebu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, bdd_handle g, int inf, int sup);
node_ptr ebg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle g, int inf, int sup);
void mc_explain_debug_check_not_empty_state(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_handle state, const char* name);

// ---- Traces from paths -------------------------------------------------------------
// list: oldest first, state, input, state, ..., state. Null for an empty
// list.
Trace_ptr Mc_create_trace_from_bdd_state_input_list(BddEnc_ptr enc, NodeList_ptr symbols, const char* desc,
                                                    TraceType type, node_ptr list);
void Mc_fill_trace_from_bdd_state_input_list(BddEnc_ptr enc, Trace_ptr trace, node_ptr list);
void Mc_trace_step_put_state_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr enc, bdd_handle bdd);
void Mc_trace_step_put_input_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr enc, bdd_handle bdd);

// Frees the BDDs and the cells of a path.
void mc_free_path(DDMgr_ptr dd, node_ptr path);

// ---- AG-only --------------------------------------------------------------------
bool is_AG_only_formula_recur(MarvoEnv_ptr env, node_ptr formula, int* ag_count);
bool is_AG_only_formula(MarvoEnv_ptr env, node_ptr formula);
// A path oldest first from an initial state to a bad state, or null.
node_ptr make_AG_counterexample(BddFsm_ptr fsm, bdd_handle bad);

// ---- Verifiers over a machine ------------------------------------------------------
// What the verifiers need of a property: its formula, how to print it
// after "specification " (and the like), its kind as text, and where its
// verdict goes. The property verifiers fill one from a property; tests and
// other callers may fill one directly.
struct McSpec {
  node_ptr formula;  // the core formula
  const char* kind;  // "CTL", "LTL", ... for the trace description
  void (*print)(OStream_ptr out, void* arg);
  void* print_arg;
  // Set by the verifiers:
  int status;    // 2 true, 3 false, 4 number
  int number;    // COMPUTE: the value, -1 infinity, -3 undefined
  int trace;     // id of the counterexample, 0 for none
  bool checked;  // false when no verdict was given
};

// "specification ", the property, " "; "invariant ", the property; "the
// result of ", the property.
void mc_print_spec(OStream_ptr out, const McSpec* spec);
void mc_print_invar(OStream_ptr out, const McSpec* spec);
void mc_print_compute(OStream_ptr out, const McSpec* spec);

// The checks of the CTL, COMPUTE and AG-only verifiers on fsm, with the
// trace symbols given.
void Mc_check_ctl_spec_on(MarvoEnv_ptr env, BddFsm_ptr fsm, NodeList_ptr symbols, McSpec* spec);
void Mc_check_compute_on(MarvoEnv_ptr env, BddFsm_ptr fsm, McSpec* spec);
void Mc_check_ag_only_spec_on(MarvoEnv_ptr env, BddFsm_ptr fsm, NodeList_ptr symbols, McSpec* spec);
// true if the formula holds; on a violation with counterexamples on, the
// trace (unregistered) goes to *trace.
bool check_AG_only(BddFsm_ptr fsm, BddEnc_ptr enc, const McSpec* spec, node_ptr formula, node_ptr context,
                   NodeList_ptr symbols, Trace_ptr* trace);

// The warning of a formula that is not AG-only.
void Mc_warning_non_ag_only_spec(MarvoEnv_ptr env, const McSpec* spec);

// ---- Verifiers of properties -------------------------------------------------------
// On the property's ground BDD machine, with the symbols of its scalar
// machine (or the environment's) in the traces; the verdict, number and
// trace id go to the property.
typedef struct Prop_TAG* Prop_ptr;
void Mc_CheckCTLSpec(MarvoEnv_ptr env, Prop_ptr prop);
void Mc_CheckCompute(MarvoEnv_ptr env, Prop_ptr prop);
void Mc_CheckAGOnlySpec(MarvoEnv_ptr env, Prop_ptr prop);
// PSL entry points (nothing in the system calls them): 0 after a
// verification, 1 when the model is not built, an error stopped it, or
// index names no PSL property; index -1 checks every PSL property of the
// LTL subset, up to the first failure.
int Mc_check_psl_property(MarvoEnv_ptr env, Prop_ptr prop);
int Mc_check_psl_spec(MarvoEnv_ptr env, int index);
// "specification ", the property, " "; "invariant ", the property; "the
// result of ", the property.
void print_spec(OStream_ptr out, Prop_ptr prop, int method);
void print_invar(OStream_ptr out, Prop_ptr prop, int method);
void print_compute(OStream_ptr out, Prop_ptr prop, int method);
// The McSpec of a property (its printing with the given method).
struct McPropPrint {
  Prop_ptr prop;
  int method;
};
McSpec Mc_spec_of_prop(Prop_ptr prop, McPropPrint* printing);
// Copies a verdict record's results to the property.
void Mc_spec_to_prop(const McSpec* spec, Prop_ptr prop);

#endif
