// The records of an SBMC check and their accessors.
#include "checker/core/bmc/sbmc/sbmcStructs.h"

#include "bdd/util.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"

// Keeps what the LTL passes learn about each subformula, along with the check's special variables
// and small node sets. sbmc_ltl_info allocates a record per formula node, sets its depth and
// variables and puts it in the map; sbmc_state_vector then fills trans_bes one state index at a
// time, and the constraint passes read it back. The getters hand out the record's own arrays, so
// callers grow them in place. Freeing the map ends the life of the records in it and of their
// arrays.
struct SbmcNodeInfo_TAG {
  uint32_t past_depth;
  array_t* trans_vars;
  array_t* trans_bes;
  node_ptr aux_F_node;
  array_t* aux_F_trans;
  node_ptr aux_G_node;
  array_t* aux_G_trans;
};

// ---- SbmcStateVars ------------------------------------------------------------------

SbmcStateVars sbmc_state_vars_create(MarvoEnv_ptr env) {
  auto self = new SbmcStateVars_TAG(env);
  sbmc_increment_unique_id(env);
  return self;
}

void sbmc_state_vars_destroy(SbmcStateVars self) { delete self; }

// Expands to a getter and a setter per field, so the type given must match the field's own. The
// setter only overwrites the pointer.
#define SBMC_STATE_VARS_FIELD(type, field)                                     \
  type sbmc_state_vars_get_##field(SbmcStateVars self) { return self->field; } \
  void sbmc_state_vars_set_##field(SbmcStateVars self, type value) { self->field = value; }

SBMC_STATE_VARS_FIELD(MarvoEnv_ptr, env)
SBMC_STATE_VARS_FIELD(lsList, trans_state_vars)
SBMC_STATE_VARS_FIELD(lsList, translation_vars_pd0)
SBMC_STATE_VARS_FIELD(lsList, translation_vars_pdx)
SBMC_STATE_VARS_FIELD(lsList, translation_vars_aux)
SBMC_STATE_VARS_FIELD(node_ptr, l_var)
SBMC_STATE_VARS_FIELD(node_ptr, LoopExists_var)
SBMC_STATE_VARS_FIELD(node_ptr, LastState_var)
SBMC_STATE_VARS_FIELD(lsList, formula_state_vars)
SBMC_STATE_VARS_FIELD(lsList, formula_input_vars)
SBMC_STATE_VARS_FIELD(lsList, simple_path_system_vars)

#undef SBMC_STATE_VARS_FIELD

// ---- SbmcSet ----------------------------------------------------------------------------

SbmcSet sbmc_set_create() { return new_assoc(); }

// The stored 1 is just a non-null mark: lookup reports an absent node as null, so a null value
// would make a member look missing.
void sbmc_set_insert(SbmcSet set, node_ptr node) { insert_assoc(set, node, NODE_FROM_INT(1)); }

int sbmc_set_is_in(SbmcSet set, node_ptr node) { return find_assoc(set, node) != nullptr ? 1 : 0; }

void sbmc_set_destroy(SbmcSet set) {
  if (set != nullptr) free_assoc(set);
}

// ---- SbmcNodeInfo ---------------------------------------------------------------------

SbmcNodeInfo sbmc_alloc_node_info() {
  // MMalloc runs no constructor, so each field has to be set here before the record is used.
  auto info = static_cast<SbmcNodeInfo>(MMalloc(sizeof(SbmcNodeInfo_TAG)));
  info->past_depth = 0;
  info->trans_vars = nullptr;
  info->trans_bes = array_alloc(array_t*, 1);
  // The null entry means that state index 0 is not built yet. sbmc_state_vector adds more nulls up
  // to the index it needs: for index 2 the array grows from one entry to three.
  array_insert(array_t*, info->trans_bes, 0, static_cast<array_t*>(nullptr));
  // Nil marks that no variable exists yet; sbmc_ltl_info creates one only then, so operators over
  // the same operand share it.
  info->aux_F_node = Nil;
  info->aux_F_trans = nullptr;
  info->aux_G_node = Nil;
  info->aux_G_trans = nullptr;
  return info;
}

void sbmc_node_info_free(SbmcNodeInfo info) {
  if (info->trans_vars != nullptr) array_free(info->trans_vars);
  if (info->trans_bes != nullptr) {
    for (int i = 0; i < array_n(info->trans_bes); ++i) {
      array_t* per_index = array_fetch(array_t*, info->trans_bes, i);
      // State indices that were grown over but not built are still null.
      if (per_index != nullptr) array_free(per_index);
    }
    array_free(info->trans_bes);
  }
  if (info->aux_F_trans != nullptr) array_free(info->aux_F_trans);
  if (info->aux_G_trans != nullptr) array_free(info->aux_G_trans);
  MMfree(info);
}

uint32_t sbmc_node_info_get_past_depth(SbmcNodeInfo info) { return info->past_depth; }
array_t* sbmc_node_info_get_trans_vars(SbmcNodeInfo info) { return info->trans_vars; }
array_t* sbmc_node_info_get_trans_bes(SbmcNodeInfo info) { return info->trans_bes; }
node_ptr sbmc_node_info_get_aux_F_node(SbmcNodeInfo info) { return info->aux_F_node; }
array_t* sbmc_node_info_get_aux_F_trans(SbmcNodeInfo info) { return info->aux_F_trans; }
node_ptr sbmc_node_info_get_aux_G_node(SbmcNodeInfo info) { return info->aux_G_node; }
array_t* sbmc_node_info_get_aux_G_trans(SbmcNodeInfo info) { return info->aux_G_trans; }

// Set this before any state vector is built: each entry is allocated with depth + 1 slots, three
// for depth 2, and is not resized later.
void sbmc_node_info_set_past_depth(SbmcNodeInfo info, uint32_t depth) { info->past_depth = depth; }
void sbmc_node_info_set_past_trans_vars(SbmcNodeInfo info, array_t* vars) { info->trans_vars = vars; }
// The array held before is not freed here, while the new one goes with the record.
void sbmc_node_info_set_trans_bes(SbmcNodeInfo info, array_t* bes) { info->trans_bes = bes; }
void sbmc_node_info_set_aux_F_node(SbmcNodeInfo info, node_ptr name) { info->aux_F_node = name; }
void sbmc_node_info_set_aux_F_trans(SbmcNodeInfo info, array_t* trans) { info->aux_F_trans = trans; }
void sbmc_node_info_set_aux_G_node(SbmcNodeInfo info, node_ptr name) { info->aux_G_node = name; }
void sbmc_node_info_set_aux_G_trans(SbmcNodeInfo info, array_t* trans) { info->aux_G_trans = trans; }

// ---- SbmcNodeInfoMap --------------------------------------------------------------------

SbmcNodeInfoMap sbmc_node_info_assoc_create() { return new_assoc(); }

// The map's free releases the record, so it must not be freed separately while it is in the map.
// SbmcInfoMemo also keeps found pointers, so leave a node's record in place while passes read it.
void sbmc_node_info_assoc_insert(SbmcNodeInfoMap map, node_ptr node, SbmcNodeInfo info) {
  insert_assoc(map, node, info);
}

SbmcNodeInfo sbmc_node_info_assoc_find(SbmcNodeInfoMap map, node_ptr node) {
  return static_cast<SbmcNodeInfo>(find_assoc(map, node));
}

assoc_retval sbmc_node_info_free_func(void* /*key*/, void* data, void* /*arg*/) {
  if (data != nullptr) sbmc_node_info_free(static_cast<SbmcNodeInfo>(data));
  return ASSOC_DELETE;
}

void sbmc_node_info_assoc_free(SbmcNodeInfoMap* map) {
  if (*map == nullptr) return;
  // The records go first, as the table holds the pointers needed to reach them.
  clear_assoc_and_free_entries(*map, sbmc_node_info_free_func);
  free_assoc(*map);
  *map = nullptr;
}
