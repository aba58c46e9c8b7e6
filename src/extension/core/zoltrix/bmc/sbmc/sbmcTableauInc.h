// The incremental SMT SBMC encoding's foundations: the LTL information of
// the checked formula (past depth, translation and auxiliary variables of
// every subformula), its state vectors [[f]](t, d) at a time index t (0 the
// loop state L, 1 the end state E, step i at i + 2) and past depth d, the
// equality of two time indices on a list of variables, the InLoop chain
// and the simple-path constraints; and the formula walk and the checked
// accessors the unrolling shares with them. Every constraint is a
// model-language expression over timed variables; lists returned are new
// and the caller's.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCTABLEAUINC_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCTABLEAUINC_H

#include <functional>

#include "checker/core/bmc/sbmc/sbmcTableauInc.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcStructs.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// A new map from every subformula of formula to its record: past depths
// (all 0 without use_past_depth), translation variables (for every node
// with all_trans_vars, else for the temporal operators and the operands of
// X, Y and Z) and the auxiliary variables of the operands of F and G and
// the right operands of U and V, declared in layer and put at the front of
// the three lists. The map is the caller's (sbmc_node_info_free_func
// clears it).
hash_ptr zolt_sbmc_init_LTL_info(MarvoEnv_ptr env, SymbLayer_ptr layer, node_ptr formula, NodeList_ptr pd0,
                                 NodeList_ptr pdx, NodeList_ptr aux, bool all_trans_vars, bool use_past_depth);
// Fills entry t of the state vector of every subformula. With LastState_var
// (untimed), an input variable read at time t also needs
// !LastState(t) | LoopExists; LoopExists is given timed.
void zolt_sbmc_init_state_vector(ZoltEnc_ptr enc, node_ptr formula, hash_ptr info_map, int t, node_ptr LastState_var,
                                 node_ptr LoopExists);
// The conjunction over vars of v(a) <-> v(b), or v(a) = v(b) for a variable
// that is not boolean; TRUE for an empty list.
node_ptr zolt_sbmc_equal_vectors_formula(ZoltEnc_ptr enc, NodeList_ptr vars, int a, int b);
// Sets InLoop(i) (FALSE for step 0, InLoop(i - 1) | l(i) after) unless it is
// set, and returns the constraint InLoop(i - 1) -> !l(i) that lets at most
// one loop selector hold; null for step 0. InLoop(i - 1) must be built.
node_ptr zolt_sbmc_build_InLoop_i(ZoltEnc_ptr enc, zolt_sbmc_state_vars vars, array_t* InLoop, int i);
// A new list of the constraints SimplePath(j, k), j = 0 .. k - 1: steps j
// and k differ as states of the encoded path.
NodeList_ptr zolt_sbmc_SimplePaths(ZoltEnc_ptr enc, zolt_sbmc_state_vars vars, array_t* InLoop, int k);

// ---- Shared with the unrolling ------------------------------------------------------------

// The subformulas are walked by the SAT unrolling's own walk
// (sbmc_inc_walk): the same order gives the same variable numbering.
// The record of n, [[n]](t, d) and InLoop(i), read as the SAT unrolling
// reads its own (sbmc_inc_info, sbmc_inc_vector_entry): a missing one is an
// internal error against file.
inline SbmcNodeInfo zolt_sbmc_inc_info(MarvoEnv_ptr env, hash_ptr info_map, node_ptr n, const char* file) {
  return sbmc_inc_info(env, info_map, n, file);
}
inline node_ptr zolt_sbmc_inc_tb(MarvoEnv_ptr env, SbmcNodeInfo info, int t, unsigned d, const char* file) {
  return sbmc_inc_vector_entry<node_ptr>(env, info, t, d, file);
}
inline node_ptr zolt_sbmc_inc_inloop(MarvoEnv_ptr env, array_t* InLoop, int i, const char* file) {
  return sbmc_inc_array_entry<node_ptr>(env, InLoop, i, file);
}
// The atoms the encoding translates as a whole (MOD by 2 aside).
bool zolt_sbmc_inc_is_atom_kind(int kind);
// Kinds a formula in negation normal form does not have.
bool zolt_sbmc_inc_is_non_nnf_kind(int kind);
// MOD by the number 2, an atom; a MOD by anything else is the internal
// error "unexpected non-boolean mod" naming operation.
bool zolt_sbmc_inc_is_boolean_mod(MarvoEnv_ptr env, node_ptr n, const char* file, const char* operation);

// Logs through the environment's logger ("%N" prints a node) at verbosity
// level and more.
template <typename... Args>
void zolt_sbmc_inc_log(MarvoEnv_ptr env, int level, const char* fmt, Args... args) {
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), level)) {
    Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), fmt, args...);
  }
}

#endif
