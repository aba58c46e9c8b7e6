// Services shared by incremental SMT SBMC and its encoding passes: the time
// indices (0 the loop state L, 1 the end state E, model step i at i + 2),
// the per-environment counter that keeps the names of every check's
// variables apart, fresh boolean state variables, the loop-variable layer,
// the formula a check looks for a witness of and its variables, debugging
// printers, and the counterexample trace read from the solver's model.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCUTILS_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCUTILS_H

#include <cstdio>

#include "checker/core/bmc/sbmc/sbmcUtilsCore.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/array.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcStructs.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// The layer of a check's bookkeeping variables, the class its layers join,
// and the layer and base name of the loop-variable utility.
#define ZOLT_SBMC_LAYER_NAME "LTL translation vars"
#define ZOLT_SBMC_ARTIFACTS_CLASS "Artifacts Class"
#define ZOLT_SBMC_LOOP_VAR_LAYER "ZOLT SBMC LOOP var"
#define ZOLT_SBMC_LOOP_VAR_BASE "#ZOLT_SBMC_LTL_l"

// The environment keys of the SMT check's own ids and loop variable, apart
// from the SAT check's.
inline constexpr SbmcEnvKeys kZoltSbmcKeys{"ezoltsbmcuid", "ezoltsbmclv", "ezoltsbmchlv", "ezoltsbmclvadded"};

// The record behind zolt_sbmc_state_vars (sbmcStructs.h).
struct zolt_sbmc_state_vars_TAG : SbmcStateVarsOf<NodeList_ptr> {
  using SbmcStateVarsOf<NodeList_ptr>::SbmcStateVarsOf;
};

// ---- Time indices ---------------------------------------------------------------------------
int zolt_sbmc_L_state();
int zolt_sbmc_E_state();
// The time index of model step i, and back.
int zolt_sbmc_real_k(int i);
int zolt_sbmc_model_k(int t);
// "L", "E" or the model step of time index t: a new string the caller frees
// (MMfree).
char* zolt_sbmc_real_k_string(unsigned t);

// ---- Unique identifiers -------------------------------------------------------------------
// Kept per environment: variables are nodes of one environment, and a
// check in another environment must not take up a count it never saw. The
// current identifier is -1 until the first check.
int zolt_sbmc_get_unique_id(MarvoEnv_ptr env);
void zolt_sbmc_increment_unique_id(MarvoEnv_ptr env);
void zolt_sbmc_reset_unique_id(MarvoEnv_ptr env);

// ---- Fresh variables --------------------------------------------------------------------------
// Declares the boolean state variable "<id>_<name>" in layer; a name that
// layer cannot declare is the redefinition report.
node_ptr zolt_sbmc_add_new_state_variable(MarvoEnv_ptr env, SymbLayer_ptr layer, const char* name);
// "#LTL_t<counter>" through zolt_sbmc_add_new_state_variable; the counter
// advances by one.
node_ptr zolt_sbmc_1_fresh_state_var(MarvoEnv_ptr env, SymbLayer_ptr layer, unsigned* counter);
// A new array of n fresh variables in the order made.
array_t* zolt_sbmc_n_fresh_state_vars(MarvoEnv_ptr env, SymbLayer_ptr layer, int n, unsigned* counter);
// Past depth + 1 fresh variables become the record's translation variables;
// variable 0 goes to the front of pd0, variables 1 .. past depth each to
// the front of pdx, in that order.
void zolt_sbmc_allocate_trans_vars(MarvoEnv_ptr env, SbmcNodeInfo info, SymbLayer_ptr layer, NodeList_ptr pd0,
                                   NodeList_ptr pdx, unsigned* counter);

// ---- The loop variable -------------------------------------------------------------------------
// Creates the layer ZOLT_SBMC_LOOP_VAR_LAYER in fsm's symbol table with a
// fresh "#ZOLT_SBMC_LTL_l" (replacing one added before), adds it to the
// artifacts class and commits it to enc's boolean encoding and to enc.
void zolt_sbmc_add_loop_variable(SexpFsm_ptr fsm, ZoltEnc_ptr enc);
// Takes the layer out of enc, its boolean encoding and the symbol table.
void zolt_sbmc_remove_loop_variable(SexpFsm_ptr fsm, ZoltEnc_ptr enc);
void zolt_sbmc_loop_var_name_set(MarvoEnv_ptr env, node_ptr var);
// Null when no loop variable is held.
node_ptr zolt_sbmc_loop_var_name_get(MarvoEnv_ptr env);

// ---- The formula and its variables ---------------------------------------------------------------
// NOT prop AND G F j for every propositional justice constraint j of the
// property's scalar machine, in negation normal form over normalised
// predicates. A machine with compassion constraints is an internal error.
node_ptr zolt_sbmc_make_boolean_formula(MarvoEnv_ptr env, Prop_ptr prop);
// The set of variables formula depends on (the caller releases it).
Set_t zolt_sbmc_find_formula_vars(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula);
// Fills the formula's state and input variables and the simple-path
// system variables (trans_state_vars, then the formula's state variables,
// then its input variables, each once) of the record.
void zolt_sbmc_find_relevant_vars(MarvoEnv_ptr env, zolt_sbmc_state_vars vars, SexpFsm_ptr fsm, node_ptr formula);

// ---- Printers ------------------------------------------------------------------------------------
void zolt_sbmc_print_node(MarvoEnv_ptr env, std::FILE* out, const char* prefix, node_ptr node, const char* suffix);
// The nodes separated by ",".
void zolt_sbmc_print_node_list(MarvoEnv_ptr env, std::FILE* out, NodeList_ptr list);
// The ten lines of the record's fields.
void zolt_sbmc_state_vars_print(zolt_sbmc_state_vars vars, std::FILE* out);

// ---- Counterexamples ----------------------------------------------------------------------------
// Fills steps 0 .. k of the (empty) trace from the solver's current model:
// state and frozen values of step i from time index i + 2, inputs read at
// step i on step i + 1, rigid-function values, and the loop-back at the
// trace step that l_var selects. The trace is frozen and returned.
Trace_ptr Zolt_Sbmc_Utils_fill_cntexample(ZoltEnc_ptr enc, node_ptr l_var, int k, Trace_ptr trace);
// A trace "ZOLT SBMC Counterexample" over the symbols (description is not
// read), filled, registered with the trace manager and printed with its
// default plugin.
Trace_ptr Zolt_Sbmc_Utils_generate_and_print_cntexample(ZoltEnc_ptr enc, NodeList_ptr symbols, node_ptr l_var, int k,
                                                        const char* description);

#endif
