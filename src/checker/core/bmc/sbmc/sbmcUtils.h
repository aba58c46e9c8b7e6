// Services shared by the SBMC engines: the per-environment counter that
// keeps fresh variable names unique, the loop variable and other fresh
// boolean state variables in layers of their own, the formula a check
// searches a witness for, the variables of a formula, SBMC state indices
// (0 the loop state L, 1 the end state E, model state i at i + 2), a
// wrapper of an incremental SAT solver with a permanent and a volatile
// group, counterexamples read from that wrapper, and debugging printers.
#ifndef TELD_CHECKER_CORE_BMC_SBMC_SBMCUTILS_H
#define TELD_CHECKER_CORE_BMC_SBMC_SBMCUTILS_H

#include <cstdio>
#include <string>

#include "checker/core/be/be.h"
#include "checker/core/bmc/sbmc/sbmcStructs.h"
#include "checker/core/bmc/sbmc/sbmcUtilsCore.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/list.h"

// Environment keys: the unique id (stored as id + 2), the loop variable's
// name, and the flags "a name is held" and "the variable is added".
#define SBMC_UNIQUE_ID_KEY "esbmcuid"
#define SBMC_LOOP_VAR_KEY "esbmclv"
#define SBMC_HAS_LOOP_VAR_FLAG "esbmchlv"
#define SBMC_LOOP_VAR_ADDED_FLAG "esbmclovaad"
// The layer of the loop variable and the variable's base name.
#define SBMC_LOOP_VAR_LAYER "SBMC LOOP var"
#define SBMC_LOOP_VAR_BASE "#SBMC_LTL_l"

// The keys above, as the shared services take them.
inline constexpr SbmcEnvKeys kSbmcKeys{SBMC_UNIQUE_ID_KEY, SBMC_LOOP_VAR_KEY, SBMC_HAS_LOOP_VAR_FLAG,
                                       SBMC_LOOP_VAR_ADDED_FLAG};

// The record behind SbmcStateVars (sbmcStructs.h).
struct SbmcStateVars_TAG : SbmcStateVarsOf<lsList> {
  using SbmcStateVarsOf<lsList>::SbmcStateVarsOf;
};

// ---- Unique ids and fresh names ---------------------------------------------------------
// The current id, -1 when none has been handed out.
int sbmc_get_unique_id(MarvoEnv_ptr env);
void sbmc_reset_unique_id(MarvoEnv_ptr env);
void sbmc_increment_unique_id(MarvoEnv_ptr env);

// Declares the boolean state variable "<id>_<base>" in layer and returns
// its name; a name that cannot be declared is reported as a redefinition.
node_ptr sbmc_add_new_state_variable(MarvoEnv_ptr env, SymbLayer_ptr layer, const char* base);
// A translation variable "#LTL_t<*counter>" (the counter advances).
node_ptr sbmc_1_fresh_state_var(MarvoEnv_ptr env, SymbLayer_ptr layer, unsigned* counter);
// A new array of n such variables in creation order.
array_t* sbmc_n_fresh_state_vars(MarvoEnv_ptr env, SymbLayer_ptr layer, int n, unsigned* counter);
// past depth + 1 translation variables for a subformula: the array goes
// into info, variable 0 to the front of pd0_vars, the others each to the
// front of pdx_vars.
void sbmc_allocate_trans_vars(MarvoEnv_ptr env, SbmcNodeInfo info, SymbLayer_ptr layer, lsList pd0_vars,
                              lsList pdx_vars, unsigned* counter);

// ---- The loop variable ------------------------------------------------------------------
// Declares a fresh loop variable in the layer "SBMC LOOP var" and commits
// the layer to the boolean, BE and BDD encodings (replacing a loop
// variable added before).
void sbmc_add_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr fsm);
// Takes the layer out of the encodings and the symbol table again; does
// nothing when no loop variable is added.
void sbmc_remove_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr fsm);
// Null clears.
void sbmc_loop_var_name_set(MarvoEnv_ptr env, node_ptr name);
// Null when no name is held.
node_ptr sbmc_loop_var_name_get(MarvoEnv_ptr env);

// Removes the loop variable on every way out of a scope, a report that
// unwinds included.
class SbmcLoopVarGuard {
 public:
  SbmcLoopVarGuard(BddEnc_ptr bdd_enc, BeFsm_ptr fsm) : bdd_enc_(bdd_enc), fsm_(fsm) {
    sbmc_add_loop_variable(bdd_enc, fsm);
  }
  ~SbmcLoopVarGuard() { sbmc_remove_loop_variable(bdd_enc_, fsm_); }
  SbmcLoopVarGuard(const SbmcLoopVarGuard&) = delete;
  SbmcLoopVarGuard& operator=(const SbmcLoopVarGuard&) = delete;

 private:
  BddEnc_ptr bdd_enc_;
  BeFsm_ptr fsm_;
};

// ---- Formulas and their variables ---------------------------------------------------------
// NOT property AND G F j for each propositional justice constraint j of the
// property's boolean machine, booleanised, in negation normal form. A
// machine with compassion constraints is refused with a report.
node_ptr sbmc_make_boolean_formula(BddEnc_ptr bdd_enc, Prop_ptr prop);
// A new list of the variables of formula, each once.
lsList sbmc_find_formula_vars(MarvoEnv_ptr env, node_ptr formula);
// Fills the formula state and input variables of vars and the variables
// the simple-path constraints compare (translation state variables, then
// formula state variables, then formula input variables).
void sbmc_find_relevant_vars(SbmcStateVars vars, BeFsm_ptr fsm, node_ptr formula);

// ---- State indices -----------------------------------------------------------------------
int sbmc_L_state();
int sbmc_E_state();
int sbmc_real_k(int k);
int sbmc_model_k(int t);
// "L", "E" or the model index: a new string the caller frees (MMfree).
char* sbmc_real_k_string(int t);

// ---- The solver wrapper ------------------------------------------------------------------
typedef struct SbmcMS_TAG* SbmcMS;

// Null (after a message on the error stream) when the solver named by
// "sat_solver" is not available.
SbmcMS sbmc_MS_create(BeEnc_ptr enc);
void sbmc_MS_destroy(SbmcMS ms);
SatGroup sbmc_MS_create_volatile_group(SbmcMS ms);
void sbmc_MS_destroy_volatile_group(SbmcMS ms);
void sbmc_MS_switch_to_permanent_group(SbmcMS ms);
void sbmc_MS_switch_to_volatile_group(SbmcMS ms);
void sbmc_MS_goto_permanent_group(SbmcMS ms);
void sbmc_MS_goto_volatile_group(SbmcMS ms);
// f must hold: in the volatile group while switched to it, else in the
// permanent group.
void sbmc_MS_force_true(SbmcMS ms, be_ptr f, int cnf_alg);
// As sbmc_MS_force_true for a formula the caller has inlined already.
void sbmc_MS_force_true_inlined(SbmcMS ms, be_ptr f, int cnf_alg);
void sbmc_MS_force_constraint_list(SbmcMS ms, lsList bes, int cnf_alg);
SatSolveResult sbmc_MS_solve(SbmcMS ms);
SatSolveResult sbmc_MS_solve_assume(SbmcMS ms, Slist_ptr assumptions);
SatIncSolver_ptr sbmc_MS_get_solver(SbmcMS ms);
Slist_ptr sbmc_MS_get_conflicts(SbmcMS ms);
Slist_ptr sbmc_MS_get_model(SbmcMS ms);

// ---- Counterexamples from the wrapper's model ------------------------------------------------
Trace_ptr Sbmc_Utils_fill_cntexample(BeEnc_ptr enc, SbmcMS ms, node_ptr l_var, int k, Trace_ptr trace);
Trace_ptr Sbmc_Utils_generate_cntexample(BeEnc_ptr enc, SbmcMS ms, node_ptr l_var, int k, const char* name,
                                         NodeList_ptr symbols);
Trace_ptr Sbmc_Utils_generate_and_print_cntexample(BeEnc_ptr enc, TraceMgr_ptr mgr, SbmcMS ms, node_ptr l_var, int k,
                                                   const char* name, NodeList_ptr symbols);

// ---- Debugging printers ------------------------------------------------------------------
void sbmc_print_node(MarvoEnv_ptr env, std::FILE* out, const char* prefix, node_ptr n, const char* suffix);
void sbmc_print_node_list(MarvoEnv_ptr env, std::FILE* out, lsList nodes);
void sbmc_print_varmap(MarvoEnv_ptr env, node_ptr formula, SbmcNodeInfo info);
void sbmc_print_Gvarmap(MarvoEnv_ptr env, node_ptr var, node_ptr formula);
void sbmc_print_Fvarmap(MarvoEnv_ptr env, node_ptr var, node_ptr formula);

#endif
