// The incremental SBMC encoding's building blocks: the layer of a check's
// translation variables, the past depths and variables of every
// subformula, the state vectors [[f]]_i^d of the subformulas at one state
// index (0 the loop state L, 1 the end state E, model state i at i + 2),
// the InLoop expressions and the simple-path constraints; and the walk and
// the checked accessors the unrolling shares with them.
#ifndef TELD_CHECKER_CORE_BMC_SBMC_SBMCTABLEAUINC_H
#define TELD_CHECKER_CORE_BMC_SBMC_SBMCTABLEAUINC_H

#include <cstdint>
#include <cstdio>
#include <functional>

#include "checker/core/be/be.h"
#include "checker/core/bmc/sbmc/sbmcStructs.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/list.h"

// The layer of a check's own variables and the class it goes into.
#define SBMC_INC_LAYER_NAME "LTL translation vars"
#define SBMC_INC_ARTIFACTS_CLASS "Artifacts Class"

// Creates the layer with "#LTL_l", "#LTL_LoopExists", "#LTL_ass_SimplePath"
// (its name goes to *simple_path_var) and "#LTL_LastState", the LTL
// information of formula, and commits the layer to the boolean, BE and BDD
// encodings. The map is the caller's.
SbmcNodeInfoMap sbmc_bmc_inc_setup_layer(MarvoEnv_ptr env, BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc,
                                         SbmcStateVars state_vars, node_ptr formula, int use_past_depth,
                                         node_ptr* simple_path_var);
// A new map with a record for every subformula: past depths (all 0 without
// use_past_depth), translation and auxiliary variables declared in layer,
// their names put at the front of the three lists.
SbmcNodeInfoMap sbmc_init_LTL_info(MarvoEnv_ptr env, SymbLayer_ptr layer, node_ptr formula, lsList pd0_vars,
                                   lsList pdx_vars, lsList aux_vars, int vars_for_all_nodes, int use_past_depth);
// Fills the state vector of every subformula at state index; LastState_var
// may be null (inputs are then read as they are).
void sbmc_init_state_vector(BeEnc_ptr be_enc, node_ptr formula, SbmcNodeInfoMap map, int state_index,
                            node_ptr LastState_var, be_ptr LoopExists);
// Defines InLoop_i in the array (grown as needed) and returns the
// constraint InLoop_(i-1) => NOT l_i, or null for i = 0.
be_ptr sbmc_build_InLoop_i(BeEnc_ptr be_enc, SbmcStateVars state_vars, array_t* InLoop_array, int i);
// A new list of the simple-path constraints between state k and each of
// the states 0..k-1, in that order.
lsList sbmc_SimplePaths(BeEnc_ptr be_enc, SbmcStateVars state_vars, array_t* InLoop_array, int k);
void sbmc_state_vars_print(SbmcStateVars state_vars, std::FILE* out);

// ---- Shared by the unrolling, the SMT one's included ------------------------------------

// The connectives with two operands (car and cdr) and with one (car).
bool sbmc_inc_is_binary_kind(int kind);
bool sbmc_inc_is_unary_kind(int kind);
// The bottom-up walk over the subformulas with an explicit stack: a node
// is treated once, after its operands (the right one first); leaves and
// unknown kinds have no operands. A null node is an internal error
// reported against file.
void sbmc_inc_walk(MarvoEnv_ptr env, node_ptr formula, const char* file, const std::function<void(node_ptr)>& treat);
// The record of n; a missing one is an internal error against file.
SbmcNodeInfo sbmc_inc_info(MarvoEnv_ptr env, SbmcNodeInfoMap map, node_ptr n, const char* file);
// Entry depth of the state vector at state_index (the trans_bes of a
// record), and entry i of an InLoop array, of what the unrolling's encoder
// put there: BEs here, timed expressions in the SMT unrolling. Read only
// inside the built vectors: an index, depth or entry that is not there is
// an internal error against file.
template <class E>
E sbmc_inc_array_entry(MarvoEnv_ptr env, array_t* entries, int i, const char* file) {
  E r = nullptr;
  if (entries != nullptr && i >= 0 && i < array_n(entries)) r = array_fetch(E, entries, i);
  if (r == nullptr) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Should not happen", file, __LINE__);
  return r;
}
template <class E>
E sbmc_inc_vector_entry(MarvoEnv_ptr env, SbmcNodeInfo info, int state_index, unsigned depth, const char* file) {
  array_t* vectors = sbmc_node_info_get_trans_bes(info);
  array_t* at = nullptr;
  if (vectors != nullptr && state_index >= 0 && state_index < array_n(vectors)) {
    at = array_fetch(array_t*, vectors, state_index);
  }
  return sbmc_inc_array_entry<E>(env, at, depth <= static_cast<unsigned>(INT32_MAX) ? static_cast<int>(depth) : -1,
                                 file);
}
// [[n]] at state index and depth, and entry i of the InLoop array.
inline be_ptr sbmc_inc_tb(MarvoEnv_ptr env, SbmcNodeInfo info, int state_index, unsigned depth, const char* file) {
  return sbmc_inc_vector_entry<be_ptr>(env, info, state_index, depth, file);
}
inline be_ptr sbmc_inc_inloop(MarvoEnv_ptr env, array_t* InLoop_array, int i, const char* file) {
  return sbmc_inc_array_entry<be_ptr>(env, InLoop_array, i, file);
}
bool sbmc_inc_is_var_kind(int kind);
// Logs at verbose level >= level: the message, the dump of be on the error
// stream and a new line.
void sbmc_inc_log_be(BeEnc_ptr be_enc, int level, be_ptr be, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

#endif
