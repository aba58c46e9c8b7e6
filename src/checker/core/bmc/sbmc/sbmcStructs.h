// The records of an SBMC check: the check's special variables, small sets
// of nodes, what is known of each subformula (past depth, translation
// variables, the BEs of its translation per state and past copy, the
// auxiliary eventuality variables) and the map from subformula to it.
#ifndef TELD_CHECKER_CORE_BMC_SBMC_SBMCSTRUCTS_H
#define TELD_CHECKER_CORE_BMC_SBMC_SBMCSTRUCTS_H

#include <cstdint>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/list.h"

// ---- SbmcStateVars ------------------------------------------------------------------
// The record owns its seven lists (generic lists of variable names), not
// the names in them.
typedef struct SbmcStateVars_TAG* SbmcStateVars;

// Empty lists, no special variables; advances the environment's SBMC
// unique id, so that this check's variables get names of their own.
SbmcStateVars sbmc_state_vars_create(MarvoEnv_ptr env);
void sbmc_state_vars_destroy(SbmcStateVars self);

MarvoEnv_ptr sbmc_state_vars_get_env(SbmcStateVars self);
lsList sbmc_state_vars_get_trans_state_vars(SbmcStateVars self);
lsList sbmc_state_vars_get_translation_vars_pd0(SbmcStateVars self);
lsList sbmc_state_vars_get_translation_vars_pdx(SbmcStateVars self);
lsList sbmc_state_vars_get_translation_vars_aux(SbmcStateVars self);
node_ptr sbmc_state_vars_get_l_var(SbmcStateVars self);
node_ptr sbmc_state_vars_get_LoopExists_var(SbmcStateVars self);
node_ptr sbmc_state_vars_get_LastState_var(SbmcStateVars self);
lsList sbmc_state_vars_get_formula_state_vars(SbmcStateVars self);
lsList sbmc_state_vars_get_formula_input_vars(SbmcStateVars self);
lsList sbmc_state_vars_get_simple_path_system_vars(SbmcStateVars self);

// A setter replaces the field; an old list is not freed.
void sbmc_state_vars_set_env(SbmcStateVars self, MarvoEnv_ptr env);
void sbmc_state_vars_set_trans_state_vars(SbmcStateVars self, lsList list);
void sbmc_state_vars_set_translation_vars_pd0(SbmcStateVars self, lsList list);
void sbmc_state_vars_set_translation_vars_pdx(SbmcStateVars self, lsList list);
void sbmc_state_vars_set_translation_vars_aux(SbmcStateVars self, lsList list);
void sbmc_state_vars_set_l_var(SbmcStateVars self, node_ptr var);
void sbmc_state_vars_set_LoopExists_var(SbmcStateVars self, node_ptr var);
void sbmc_state_vars_set_LastState_var(SbmcStateVars self, node_ptr var);
void sbmc_state_vars_set_formula_state_vars(SbmcStateVars self, lsList list);
void sbmc_state_vars_set_formula_input_vars(SbmcStateVars self, lsList list);
void sbmc_state_vars_set_simple_path_system_vars(SbmcStateVars self, lsList list);

// ---- SbmcSet ----------------------------------------------------------------------------
typedef hash_ptr SbmcSet;

SbmcSet sbmc_set_create();
void sbmc_set_insert(SbmcSet set, node_ptr node);
// 1 when the node was inserted, 0 otherwise.
int sbmc_set_is_in(SbmcSet set, node_ptr node);
// Accepts null.
void sbmc_set_destroy(SbmcSet set);

// ---- SbmcNodeInfo ---------------------------------------------------------------------
// The record of one subformula, shared by the SAT and the SMT incremental
// SBMC: its state vectors (trans_bes, aux_F_trans, aux_G_trans) hold what
// the unrolling's encoder makes, BEs here and timed expressions in the SMT
// one; the record never releases them.
typedef struct SbmcNodeInfo_TAG* SbmcNodeInfo;

// Past depth 0, no translation variables, a trans_bes array of one empty
// entry, no auxiliary variables.
SbmcNodeInfo sbmc_alloc_node_info();
// Frees the arrays and the record; names and BEs belong to their managers.
void sbmc_node_info_free(SbmcNodeInfo info);

uint32_t sbmc_node_info_get_past_depth(SbmcNodeInfo info);
// Entry d: the translation variable of depth d (null without variables).
array_t* sbmc_node_info_get_trans_vars(SbmcNodeInfo info);
// Indexed by state index (0 L, 1 E, i + 2 state i); an entry is null or an
// array of past depth + 1 BEs, one per depth.
array_t* sbmc_node_info_get_trans_bes(SbmcNodeInfo info);
node_ptr sbmc_node_info_get_aux_F_node(SbmcNodeInfo info);
array_t* sbmc_node_info_get_aux_F_trans(SbmcNodeInfo info);
node_ptr sbmc_node_info_get_aux_G_node(SbmcNodeInfo info);
array_t* sbmc_node_info_get_aux_G_trans(SbmcNodeInfo info);

void sbmc_node_info_set_past_depth(SbmcNodeInfo info, uint32_t depth);
void sbmc_node_info_set_past_trans_vars(SbmcNodeInfo info, array_t* vars);
void sbmc_node_info_set_trans_bes(SbmcNodeInfo info, array_t* bes);
void sbmc_node_info_set_aux_F_node(SbmcNodeInfo info, node_ptr name);
void sbmc_node_info_set_aux_F_trans(SbmcNodeInfo info, array_t* trans);
void sbmc_node_info_set_aux_G_node(SbmcNodeInfo info, node_ptr name);
void sbmc_node_info_set_aux_G_trans(SbmcNodeInfo info, array_t* trans);

// ---- SbmcNodeInfoMap --------------------------------------------------------------------
// Formula nodes are hash-consed: equal subformulas share one record.
typedef hash_ptr SbmcNodeInfoMap;

SbmcNodeInfoMap sbmc_node_info_assoc_create();
void sbmc_node_info_assoc_insert(SbmcNodeInfoMap map, node_ptr node, SbmcNodeInfo info);
// Null when absent.
SbmcNodeInfo sbmc_node_info_assoc_find(SbmcNodeInfoMap map, node_ptr node);
// Frees every record, then the table, and sets *map to null.
void sbmc_node_info_assoc_free(SbmcNodeInfoMap* map);
// The walk's callback of the free: frees the record (if any) and deletes
// the entry.
assoc_retval sbmc_node_info_free_func(void* key, void* data, void* arg);

#endif
