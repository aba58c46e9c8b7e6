// Which variables of a model stand for failures: name predicates (on the
// variable printed to text), the collectors of the variables a predicate
// accepts (in a formula, in the symbol table, with their BDD cubes), and
// what is built on them: the cube of nothing failed, the failure
// variables as preferred SAT literals and SMT terms at a step, and fault
// configurations moved from history to fault-mode variables.
#ifndef TELD_SAFETY_CORE_SA_SAFAILUREVARS_H
#define TELD_SAFETY_CORE_SA_SAFAILUREVARS_H

#include "checker/core/be/be.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Slist.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// A name predicate: whether the variable printed as name (at most 1023
// characters, a longer one cut there) is accepted.
typedef bool (*SaNamePredicate)(MarvoEnv_ptr env, const char* name);

// A history variable of the environment's task whose fault mode has a
// nominal value; false while no task is read.
bool is_failure_var(MarvoEnv_ptr env, const char* name);
// A fault-mode variable of the environment's task; false while no task is
// read.
bool is_fault_var(MarvoEnv_ptr env, const char* name);
// The name holds "_def_failure".
bool is_future_failure_var(MarvoEnv_ptr env, const char* name);
// The name holds "_def_future".
bool is_define_future_failure_var(MarvoEnv_ptr env, const char* name);

// Appends to list (a new one when null) every qualified identifier of the
// expression that pred accepts, left operand first, once per occurrence.
// Bare atoms and numbers are not offered.
Olist_ptr ComputeVariableListExpr(MarvoEnv_ptr env, node_ptr expr, SaNamePredicate pred, Olist_ptr list);
// The walk of both collectors: with with_atoms bare atoms are offered
// too, and a null pred accepts every identifier.
Olist_ptr sa_collect_variables(MarvoEnv_ptr env, node_ptr expr, SaNamePredicate pred, Olist_ptr list, bool with_atoms);
// ComputeVariableListExpr over the state, frozen and input symbols of
// the model's layers (the default class of the BDD encoding's table), in
// the reverse of that order.
Olist_ptr ComputeVariableListEnv(MarvoEnv_ptr env, SaNamePredicate pred, Olist_ptr list);
// The number of accepted symbols; *vars their cons list (in the reverse of
// the visiting order). With with_cubes, *cube is the cube of their bits and
// *rest that of every other model bit (both the caller's); else both null.
int ComputeVariableListBdd(BddEnc_ptr enc, SaNamePredicate pred, node_ptr* vars, bdd_handle* cube, bdd_handle* rest,
                           bool with_cubes);

// Every variable of the cube FALSE.
bdd_handle get_bdd_not_failed_from_cube(BddEnc_ptr enc, bdd_handle cube);

// The CNF literals of the failure variables at step k (with sbmc, steps
// as the SBMC encoding numbers them); variables without a positive
// literal are left out. The list is the caller's.
Slist_ptr get_preferred_variables_at_time(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, Be_Cnf_ptr cnf, int k, bool sbmc);
// Cells (one zolt_term each, the caller's, released with MMfree) of the SMT terms of the failure
// variables at step k; empty when the encoder has no step k.
Slist_ptr zolt_get_preferred_variables_at_time(BddEnc_ptr bdd_enc, ZoltEnc_ptr zolt_enc, int k);

// A conjunction of history = value literals (or TRUE) rewritten over the
// fault-mode variables of the environment's task.
node_ptr fault_config_map_history(MarvoEnv_ptr env, node_ptr config);

#endif
