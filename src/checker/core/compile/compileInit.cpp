// The compiler package: bring-up and tear-down with the environment, and
// the checks that tell whether a model-construction step has already run
// (with a hint naming the command that would run it).
#include <cstdio>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/pne/pne.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/assoc.h"

namespace {

bool coi_on(MarvoEnv_ptr env) { return opt_cone_of_influence(MarvoEnv_get_opts_handler(env)); }

void hint(std::FILE* err, const char* text) {
  // A null stream silences the text only; the checks below still return their result.
  if (err != nullptr) std::fputs(text, err);
}

}  // namespace

// Sets up the global cmps, which the checks below consult, then the environment's entries and the
// four packages. Compile_quit shuts the packages down in the opposite order.
void Compile_init(MarvoEnv_ptr env) {
  cmps = cmp_struct_init();
  MarvoEnv_set_value(env, ENV_FSM_BUILDER, FsmBuilder_create(env));
  MarvoEnv_set_value(env, ENV_BOOLEANIZE_HASH, new_assoc());
  SymbTablePkg_init(env);
  FlatteningPkg_init(env);
  DependencyPkg_init(env);
  PnePkg_init(env);
}

// Works however far the model got: each entry is looked for before it is taken out, and opts may
// be null. Entries are removed from the environment before they are destroyed, so the environment
// never holds a pointer to a destroyed object. The state machines and the flat hierarchy go before
// the packages are shut down.
void Compile_quit(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opts != nullptr && opt_verbose_level_gt(opts, 2))
    Logger_log(MarvoEnv_get_logger(env), "Shutting down the compiler...\n");
  if (MarvoEnv_has_value(env, ENV_BOOLEANIZE_HASH)) {
    hash_ptr kinds = static_cast<hash_ptr>(MarvoEnv_remove_value(env, ENV_BOOLEANIZE_HASH));
    if (kinds != nullptr) free_assoc(kinds);
  }
  if (MarvoEnv_has_value(env, ENV_BDD_FSM)) {
    if (opts != nullptr && opt_verbose_level_gt(opts, 1)) {
      Logger_log(MarvoEnv_get_logger(env), "Forcing destruction of previoulsy created BDD FSM...\n");
    }
    BddFsm_ptr fsm = static_cast<BddFsm_ptr>(MarvoEnv_remove_value(env, ENV_BDD_FSM));
    if (fsm != nullptr) BddFsm_destroy(fsm);
  }
  if (MarvoEnv_has_value(env, ENV_BOOL_FSM)) {
    if (opts != nullptr && opt_verbose_level_gt(opts, 1)) {
      Logger_log(MarvoEnv_get_logger(env), "Forcing destruction of previoulsy created BOOL FSM...\n");
    }
    SexpFsm_ptr fsm = static_cast<SexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM));
    if (fsm != nullptr) SexpFsm_destroy(fsm);
  }
  if (MarvoEnv_has_value(env, ENV_SEXP_FSM)) {
    if (opts != nullptr && opt_verbose_level_gt(opts, 1)) {
      Logger_log(MarvoEnv_get_logger(env), "Forcing destruction of previoulsy created SEXP FSM...\n");
    }
    SexpFsm_ptr fsm = static_cast<SexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_SEXP_FSM));
    if (fsm != nullptr) SexpFsm_destroy(fsm);
  }
  if (MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY)) {
    FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_remove_value(env, ENV_FLAT_HIERARCHY));
    if (fh != nullptr) FlatHierarchy_destroy(fh);
  }
  if (MarvoEnv_has_value(env, ENV_FSM_BUILDER)) {
    FsmBuilder_ptr builder = static_cast<FsmBuilder_ptr>(MarvoEnv_remove_value(env, ENV_FSM_BUILDER));
    if (builder != nullptr) FsmBuilder_destroy(builder);
  }
  PnePkg_quit(env);
  DependencyPkg_quit(env);
  FlatteningPkg_quit(env);
  SymbTablePkg_quit(env);
  // Returns at once when the flattener was never initialized, so no test is needed here.
  CompileFlatten_quit_flattener(env);
  cmp_struct_quit(cmps);
  // The checks below hand cmps on as it is, so they belong between Compile_init and Compile_quit.
  cmps = nullptr;
}

// Like the other checks, returns 0 when the step may be taken as done and 1 after a hint. The
// state is read from cmps alone, and the hint names the earliest step still to run: reading the
// model, or else flattening it.
int Compile_check_if_flattening_was_built(MarvoEnv_ptr, std::FILE* err) {
  if (cmp_struct_get_flatten_hrc(cmps)) return 0;
  if (cmp_struct_get_read_model(cmps)) {
    hint(err, "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  } else {
    hint(err, "A model must be read before. Use the \"read_model\" command.\n");
  }
  return 1;
}

int Compile_check_if_encoding_was_built(MarvoEnv_ptr env, std::FILE* err) {
  if (cmp_struct_get_encode_variables(cmps)) return 0;
  // The flattening check prints its own hint when it fails, so the hint here is given only when it
  // passes. With no model read, the user sees just the \"read_model\" hint, and the result is
  // still 1.
  if (Compile_check_if_flattening_was_built(env, err) == 0) {
    hint(err, "The variables must be built before. Use the \"encode_variables\" command.\n");
  }
  return 1;
}

int Compile_check_if_flat_model_was_built(MarvoEnv_ptr env, std::FILE* err, bool forced) {
  if (cmp_struct_get_build_flat_model(cmps)) return 0;
  // With cone of influence on, a missing flat model is accepted unless the caller forces the
  // check. A result of 0 therefore doesn't prove that the flat model exists.
  if (coi_on(env) && !forced) return 0;
  if (Compile_check_if_flattening_was_built(env, err) == 0) {
    hint(err, "The flat model must be built before (Use the command \"build_flat_model\")\n");
  }
  return 1;
}

int Compile_check_if_model_was_built(MarvoEnv_ptr env, std::FILE* err, bool forced) {
  if (cmp_struct_get_build_model(cmps)) return 0;
  // Comes before the cone of influence is considered: a delayed model is acceptable, but the
  // variables must be encoded in any case.
  if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  const bool coi = coi_on(env);
  if (coi && !forced) return 0;
  // Cone of influence reaches this point only when the check is forced, so the delay explains why
  // the model is missing and the -f option is what builds it.
  if (coi) {
    hint(err,
         "Model construction was delayed due to the use of Cone Of Influence.\n"
         "Use the command \"build_model -f\" to force the model construction.\n");
  } else {
    hint(err, "A model must be built before. Use the \"build_model\" command.\n");
  }
  return 1;
}

int Compile_check_if_bool_model_was_built(MarvoEnv_ptr env, std::FILE* err, bool forced) {
  if (cmp_struct_get_build_bool_model(cmps)) return 0;
  const bool coi = coi_on(env);
  // The exemption for cone of influence holds only once the variables are encoded. Otherwise
  // control falls through to the encoding check, which prints its hint, and the result is 1.
  if (cmp_struct_get_encode_variables(cmps) && coi && !forced) return 0;
  if (Compile_check_if_encoding_was_built(env, err) == 0) {
    hint(err, "The boolean model must be built before.\n");
    hint(err, coi && forced ? "(Use the command \"build_boolean_model -f\" as Cone Of Influence is enabled.)\n"
                            : "(Use the command \"build_boolean_model\")\n");
  }
  return 1;
}

int Compile_check_if_model_layer_is_in_bddenc(MarvoEnv_ptr env, std::FILE* err) {
  if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  // An environment without a BDD encoder is treated like an encoder that lacks the \"model\"
  // layer: both get the hint and 1. The encoding check above passes even so, because it looks only
  // at the flag in cmps.
  BaseEnc_ptr enc = MarvoEnv_has_value(env, ENV_BDD_ENCODER) ? BASE_ENC(MarvoEnv_get_bdd_enc(env)) : nullptr;
  if (enc != nullptr && BaseEnc_layer_occurs(enc, "model")) return 0;
  hint(err, "The \"encode_variable\" must be called without the \"-n\" option to construct the BDD variables.\n");
  return 1;
}
