// teld_check_receptiveness: the receptiveness of a leaf's implementation
// with respect to the leaf's contracts, checked in the leaf's own
// environment.
#include "tool/shell/teldCmdRecept.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/shell/TeldCmdOpts.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdImpl.h"

namespace {

// Checks the receptiveness of one leaf component's implementation, for a single named contract or
// with none named. The command refuses continuous time and an already read DUZ model, builds the
// specification, resolves the leaf and the optional contract, and hands them to
// teld_cmd_check_leaf with the automatic engine and -1 for both bounds. It shares the process-wide
// cmps record with other commands: the record is tested before the build and replaced once the run
// is over.
node_ptr recept_atom(MarvoEnv_ptr env, const char* text) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
}

// Runs after the specification is built. The test at the start of the command covers only the
// hybrid domain, so a timed specification is stopped here.
void recept_time_domain(MarvoEnv_ptr env) {
  switch (TeldTimeDomain_get_time_domain(env)) {
    case TELD_TIME_HYBRID:
      Teld_time_domain_refused(env, "ERROR: continuous time is not supported yet.\n");
      break;
    case TELD_TIME_TIMED:
      Teld_time_domain_refused(env, "ERROR: timed time is not supported yet.\n");
      break;
    default:
      break;
  }
}

}  // namespace

int teld_cmd_teld_check_receptiveness(MarvoEnv_ptr env, int argc, const char** argv) {
  const int status = TeldCmd_run(env, kTeldCmdCheckReceptiveness, argc, argv, [&](TeldCmdOpts_ptr opts) {
    if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) {
      Teld_time_domain_refused(env, "ERROR: continuous time is not supported yet.\n");
    }
    if (cmp_struct_get_read_model(cmps)) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "Error: an DUZ model has been read.\nIssue reset in order to use the teld features\n");
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    }
    OptsHandler_ptr h = TeldCmdOpts_get_handler(opts);
    TeldCmdOpts_precondition_impl_file(opts);
    // Has to be read before the default component is applied: once "c" may hold a default, a name
    // given by the user can no longer be told from it.
    const bool named = OptsHandler_get_string_option_value(h, "c") != nullptr;
    TeldCmdOpts_default_component(opts);
    const char* impl_file = OptsHandler_get_string_option_value(h, "I");
    const char* comp_name = nullptr;
    const char* contract_name = OptsHandler_get_string_option_value(h, "C");

    TeldSpec_ptr spec = teld_cmd_build_teld(opts);
    recept_time_domain(env);
    TeldComponent_ptr comp = teld_cmd_leaf_component(opts, spec, named, &comp_name);
    if (comp == nullptr) return 1;
    if (contract_name != nullptr && TeldComponent_get_contract(comp, recept_atom(env, contract_name)) == nullptr) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "Error: the specified contract %s does not belong to component %s\n", contract_name,
                            comp_name);
      return 1;
    }
    static const Opts_EnumRec automatic[] = {{"auto", static_cast<int>(TeldEngine::Auto)}};
    // The table is static, so a handler that keeps the pointer still finds it after the lambda
    // returns. An "a" option that is already registered is left alone.
    if (!OptsHandler_is_option_registered(h, "a")) OptsHandler_register_enum_option(h, "a", "auto", automatic, 1, true);
    teld_cmd_check_leaf(spec, comp_name, contract_name, TeldEngine::Auto, -1, -1, TELD_CMD_LEAVES_RECEPTIVENESS,
                        nullptr, opts, impl_file);
    return 0;
  });
  // Reading the implementation marked the process-wide record.
  cmp_struct_quit(cmps);
  // A fresh record keeps the read-model test above from refusing the next run.
  cmps = cmp_struct_init();
  return status;
}
