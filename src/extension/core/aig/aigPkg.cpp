// The AIGER package: start-up and shutdown, an AIGER file read as the
// current model, and the current machine's properties written as AIGER.
#include "extension/core/aig/aig.h"

#include <string>

#include "aig/graph/aiger.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/aig/Aig2Duz.h"
#include "extension/core/aig/Duz2Aig.h"
#include "kit/Owned.h"

// Calling this again is harmless: an option that is already registered is left alone and keeps its
// value.
void Aig_init(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!OptsHandler_is_option_registered(opts, AIG_NEW_ENCODING_OPTION)) {
    OptsHandler_register_bool_option(opts, AIG_NEW_ENCODING_OPTION, false, true);
  }
}

void Aig_quit(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (OptsHandler_is_option_registered(opts, AIG_NEW_ENCODING_OPTION)) {
    OptsHandler_unregister_option(opts, AIG_NEW_ENCODING_OPTION);
  }
  // The entry leaves the environment in the same step that destroys the translator, so no later
  // lookup can find a dead pointer.
  if (MarvoEnv_has_value(env, ENV_AIG2DUZ)) Aig2Duz_destroy(AIG2DUZ(MarvoEnv_remove_value(env, ENV_AIG2DUZ)));
}

int Aig_read_aig(MarvoEnv_ptr env, std::FILE* file, const char* file_name, bool relational, bool recognition) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  aiger* circuit = aiger_init();
  // Null means the read succeeded. The message belongs to the circuit, so it has to be printed
  // before aiger_reset frees it.
  if (const char* message = aiger_read_from_file(circuit, file)) {
    StreamMgr_print_error(streams, "ERROR: %s\n", message);
    aiger_reset(circuit);
    return 1;
  }
  // The names are the file's: two elements named alike, or named as the
  // translation names another, would be one symbol.
  std::string refused = Aig2Duz_check_names(circuit);
  // Tested before the environment is touched, so a refusal has only the circuit to release. A
  // complaint about names takes precedence over this one.
  if (refused.empty() && (MarvoEnv_has_value(env, ENV_AIG2DUZ) || SymbTable_has_layer(st, "model"))) {
    refused = "a model is loaded already";
  }
  if (!refused.empty()) {
    StreamMgr_print_error(streams, "ERROR: %s\n", refused.c_str());
    aiger_reset(circuit);
    return 1;
  }

  // Remembered so that a failed read shuts the flattener down only if this call started it.
  const bool flattener_was_up =
      MarvoEnv_has_flag(env, ENV_FLATTENER_INITIALIZED) && MarvoEnv_get_flag(env, ENV_FLATTENER_INITIALIZED);
  Aig2Duz_ptr translator = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  bool filled = false;
  // The pointers live outside the protected block because an error can leave it at any step; what
  // is still null afterwards tells the cleanup how far the read came.
  const bool read = ErrorMgr_protect(errors, [&] {
    CompileFlatten_init_flattener(env);
    translator = Aig2Duz_create(st, circuit);
    // The translator owns the circuit from here on. If its creation fails, the pointer is still
    // set and the cleanup resets the circuit itself; otherwise clearing it prevents a second
    // release.
    circuit = nullptr;
    // Both choices must be made before the hierarchy is built below.
    Aig2Duz_use_monitor_vars_recognition(translator, recognition);
    Aig2Duz_use_relational_representation(translator, relational);
    cmp_struct_set_read_model(cmps);
    fh = Aig2Duz_build_flat_hierarchy(translator);
    MarvoEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
    cmp_struct_set_flatten_hrc(cmps);
    filled = PropDbAccessor_fill(MarvoEnv_get_prop_db(env), st, FlatHierarchy_get_spec(fh),
                                 FlatHierarchy_get_compute(fh), FlatHierarchy_get_ltlspec(fh),
                                 FlatHierarchy_get_pslspec(fh), FlatHierarchy_get_invarspec(fh)) == 0;
  });
  // An error and a refused property both end here. For example, an error while building the
  // hierarchy leaves fh and circuit null but translator set, so the hierarchy and circuit steps
  // are skipped and the translator is destroyed.
  if (!read || !filled) {
    // Nothing of the model stays: its hierarchy, properties, layer and
    // translator go.
    if (fh != nullptr) {
      // An error may come between building the hierarchy and storing it, so the entry is removed
      // only if it is this one.
      if (MarvoEnv_get_flat_hierarchy(env) == fh) MarvoEnv_remove_value(env, ENV_FLAT_HIERARCHY);
      FlatHierarchy_destroy(fh);
    }
    if (MarvoEnv_has_value(env, ENV_PROBLEM_DB)) {
      ProblemDb_remove_problems(MarvoEnv_get_problem_db(env), -1);
    }
    if (SymbLayer_ptr layer = SymbTable_get_layer(st, "model")) SymbTable_remove_layer(st, layer);
    if (translator != nullptr) Aig2Duz_destroy(translator);
    if (circuit != nullptr) aiger_reset(circuit);
    if (!flattener_was_up) CompileFlatten_quit_flattener(env);
    cmp_struct_unset_read_model(cmps);
    return 1;
  }
  TraceMgr_register_layer(MarvoEnv_get_trace_mgr(env), "model");
  // The environment keeps the translator until Aig_quit. Its presence also makes a second read
  // refuse.
  MarvoEnv_set_value(env, ENV_AIG2DUZ, translator);
  set_input_file(MarvoEnv_get_opts_handler(env), file_name);
  return 0;
}

Olist_ptr Aig_write_aig(MarvoEnv_ptr env, bool binary, const char* name, const char* dir, const char* prefix,
                        Olist_ptr props) {
  // The translator lives for this call only and is destroyed on return, while the list of names
  // passes to the caller.
  teld::Owned<Duz2Aig_destroy> translator(Duz2Aig_create(MarvoEnv_get_bdd_enc(env), MarvoEnv_get_bool_fsm(env)));
  return Duz2Aig_write_aig(translator.get(), binary, name, dir, prefix, props);
}
