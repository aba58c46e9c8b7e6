// The records of an incremental SMT SBMC check: the state-variable record
// (the model's state variables, the translation and auxiliary variables of
// the encoding, the loop and last-state selectors, the variables the
// simple-path constraints compare) and the node-info record of one
// subformula (past depth, translation variables, state vector, auxiliary
// <<F f>> and <<G f>> variables).
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCSTRUCTS_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCSTRUCTS_H

#include "checker/core/bmc/sbmc/sbmcStructs.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/assoc.h"

// ---- The state-variable record ----------------------------------------------------------
// One per check. It owns its seven lists (not the variables in them).
typedef struct zolt_sbmc_state_vars_TAG* zolt_sbmc_state_vars;

// Seven empty lists and no l, LoopExists or LastState variable; advances
// the environment's SBMC unique identifier, so that the check's variables
// get names of their own.
zolt_sbmc_state_vars zolt_sbmc_state_vars_create(MarvoEnv_ptr env);
// Releases the record and its lists; a null record is ignored.
void zolt_sbmc_state_vars_destroy(zolt_sbmc_state_vars self);

MarvoEnv_ptr zolt_sbmc_state_vars_get_env(zolt_sbmc_state_vars self);
NodeList_ptr zolt_sbmc_state_vars_get_trans_state_vars(zolt_sbmc_state_vars self);
NodeList_ptr zolt_sbmc_state_vars_get_translation_vars_pd0(zolt_sbmc_state_vars self);
NodeList_ptr zolt_sbmc_state_vars_get_translation_vars_pdx(zolt_sbmc_state_vars self);
NodeList_ptr zolt_sbmc_state_vars_get_translation_vars_aux(zolt_sbmc_state_vars self);
node_ptr zolt_sbmc_state_vars_get_l_var(zolt_sbmc_state_vars self);
node_ptr zolt_sbmc_state_vars_get_LoopExists_var(zolt_sbmc_state_vars self);
node_ptr zolt_sbmc_state_vars_get_LastState_var(zolt_sbmc_state_vars self);
NodeList_ptr zolt_sbmc_state_vars_get_formula_state_vars(zolt_sbmc_state_vars self);
NodeList_ptr zolt_sbmc_state_vars_get_formula_input_vars(zolt_sbmc_state_vars self);
NodeList_ptr zolt_sbmc_state_vars_get_simple_path_system_vars(zolt_sbmc_state_vars self);

// A setter stores what it is given; the list it replaces is not released.
void zolt_sbmc_state_vars_set_trans_state_vars(zolt_sbmc_state_vars self, NodeList_ptr list);
void zolt_sbmc_state_vars_set_translation_vars_pd0(zolt_sbmc_state_vars self, NodeList_ptr list);
void zolt_sbmc_state_vars_set_translation_vars_pdx(zolt_sbmc_state_vars self, NodeList_ptr list);
void zolt_sbmc_state_vars_set_translation_vars_aux(zolt_sbmc_state_vars self, NodeList_ptr list);
void zolt_sbmc_state_vars_set_l_var(zolt_sbmc_state_vars self, node_ptr var);
void zolt_sbmc_state_vars_set_LoopExists_var(zolt_sbmc_state_vars self, node_ptr var);
void zolt_sbmc_state_vars_set_LastState_var(zolt_sbmc_state_vars self, node_ptr var);
void zolt_sbmc_state_vars_set_formula_state_vars(zolt_sbmc_state_vars self, NodeList_ptr list);
void zolt_sbmc_state_vars_set_formula_input_vars(zolt_sbmc_state_vars self, NodeList_ptr list);
void zolt_sbmc_state_vars_set_simple_path_system_vars(zolt_sbmc_state_vars self, NodeList_ptr list);

// ---- The node-info record -----------------------------------------------------------------
// The bounded model checker's own (SbmcNodeInfo), one per subformula in the
// LTL-information map (a hash_ptr from the hash-consed subformula to its
// record); here its state vectors hold timed expressions where the SAT
// checker's hold BEs.

#endif
