// The model-construction steps: the encodings of layer "model", the scalar
// machine, the boolean machine (with layer "determ" for its determinisation
// variables) and the BDD machine, each stored under its environment key
// with its build flag set.
#include "checker/core/compile/compileModel.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceExec.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "kit/Owned.h"

namespace {

void cm_log(MarvoEnv_ptr env, int above, const char* text) {
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), above)) Logger_log(MarvoEnv_get_logger(env), "%s", text);
}

const char* const kDetermLayer = "determ";

}  // namespace

int Compile_encode_variables(MarvoEnv_ptr env, const char* input_order_file, bool bdd_enc_enum_only) {
  Enc_init_bool_encoding(env);
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(env)), "model");
  Enc_init_bdd_encoding(env, input_order_file);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  SymbLayer_ptr model = SymbTable_get_layer(st, "model");
  // A model of booleans and words without constants needs no ADD of an
  // enumeration: with enum_only it stays out of the BDD encoding.
  const bool bool_only = bdd_enc_enum_only && !SymbTable_contains_enum_variables(st) &&
                         (model == nullptr || SymbLayer_get_constants_num(model) == 0);
  if (!bool_only) BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bdd_enc(env)), "model");
  cmp_struct_set_encode_variables(cmps);
  return 0;
}

int Compile_create_flat_model(MarvoEnv_ptr env) {
  cm_log(env, 1, "\nCreating the scalar FSM...\n");
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  SymbLayer_ptr model = SymbTable_get_layer(st, "model");
  SymbLayerIter it;
  SymbLayer_gen_iter(model, &it, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR);
  Set_t vars = SymbLayer_iter_to_set(model, it);
  FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(env);
  FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
  SexpFsm_ptr fsm = nullptr;
  {
    // The set is released also when the builder reports.
    teld::Owned<Set_ReleaseSet> release(vars);
    fsm = FsmBuilder_create_scalar_sexp_fsm(builder, fh, vars);
  }
  // The machine's sections conjoin the hierarchy's conjuncts and the
  // equalities of its assignments: a boolean-only hierarchy gives a
  // boolean-only machine, unless inlining rewrote them. The boolean machine
  // made from it booleanises without types.
  if (FlatHierarchy_is_boolean_only(fh) && !opt_symb_inlining(MarvoEnv_get_opts_handler(env))) {
    FlatHierarchy_mark_boolean_only(SexpFsm_get_hierarchy(fsm));
  }
  MarvoEnv_set_value(env, ENV_SEXP_FSM, fsm);
  cm_log(env, 1, "Successfully created the scalar FSM\n");
  cmp_struct_set_build_flat_model(cmps);
  return 0;
}

int Compile_create_boolean_model(MarvoEnv_ptr env) {
  cm_log(env, 1, "\nCreating the boolean FSM...\n");
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  // Reordering comes back on every way out, the failing one included.
  DdReorderingOff reorder(dd);

  SymbLayer_ptr det = SymbTable_create_layer(st, kDetermLayer, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, kDetermLayer, nullptr);
  SymbTable_layer_add_to_class(st, kDetermLayer, "Artifacts Class");
  SexpFsm_ptr scalar = MarvoEnv_get_sexp_fsm(env);
  BoolSexpFsm_ptr bool_fsm = nullptr;
  try {
    bool_fsm = BoolSexpFsm_create_from_scalar_fsm(scalar, bdd_enc, det);
  } catch (...) {
    // A failed booleanisation leaves no trace of its layer; the report goes
    // on to the caller's region unchanged.
    SymbTable_remove_layer(st, det);
    throw;
  }
  MarvoEnv_set_value(env, ENV_BOOL_FSM, bool_fsm);
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(env)), kDetermLayer);
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), kDetermLayer);
  cmp_struct_set_build_bool_model(cmps);
  cm_log(env, 1, "Successfully created the boolean FSM\n");
  return 0;
}

int Compile_build_model(MarvoEnv_ptr env, int partition_method) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (partition_method != -1) set_partition_method(opts, partition_method);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  const bool ok = ErrorMgr_protect(errmgr, [&] {
    // The machine is built over the encodings; a caller that skipped the
    // earlier steps gets a report, not a machine over missing layers.
    if (!cmp_struct_get_encode_variables(cmps) || !MarvoEnv_has_value(env, ENV_BDD_ENCODER)) {
      ErrorMgr_rpterr(errmgr, "The variables must be encoded before the model is built.\n");
    }
    if (!MarvoEnv_has_value(env, ENV_SEXP_FSM) || MarvoEnv_get_sexp_fsm(env) == nullptr) {
      Compile_create_flat_model(env);
    }
    cm_log(env, 1, "\nCreating the BDD FSM...\n");
    BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
    FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(env);
    SexpFsm_ptr scalar = MarvoEnv_get_sexp_fsm(env);
    BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(builder, enc, scalar, get_partition_method(opts));
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    cm_log(env, 1, "Successfully created the BDD FSM\n");
    TracePkg_register_bdd_trace_executors(MarvoEnv_get_trace_mgr(env), fsm, enc);
    cmp_struct_set_build_model(cmps);
  });
  if (opt_verbose_level_gt(opts, 0)) {
    const char* input = get_input_file(opts);
    Logger_log(MarvoEnv_get_logger(env),
               ok ? "\nThe model has been built from file %s.\n"
                  : "\nSomething went wrong while building the model from file %s.\n",
               input != nullptr ? input : "(null)");
  }
  return ok ? 0 : 1;
}
