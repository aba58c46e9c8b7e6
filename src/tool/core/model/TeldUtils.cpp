// The time domain, the warning and error routine and the implementation
// instance name of the contract checks.
#include "tool/core/model/TeldUtils.h"

#include <cstdarg>

#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/utils/TeldNode.h"

namespace {

bool option(MarvoEnv_ptr env, const char* name) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  return OptsHandler_is_option_registered(opts, name) && OptsHandler_get_bool_option_value(opts, name);
}

}  // namespace

TeldTimeDomain TeldTimeDomain_get_time_domain(MarvoEnv_ptr env) {
  if (option(env, TELD_OPT_DISCRETE_TIME)) return TELD_TIME_DISCRETE;
  if (option(env, TELD_OPT_TIMED)) return TELD_TIME_TIMED;
  return TELD_TIME_HYBRID;
}

void Teld_warning_or_error_message(MarvoEnv_ptr env, bool is_warning, const char* fmt, ...) {
  const bool make_errors = option(env, TELD_OPT_MAKE_WARNINGS_ERRORS);
  const bool ignore = option(env, TELD_OPT_IGNORE_WARNINGS);
  if (!(is_warning && ignore && !make_errors)) {
    auto* streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    OStream_ptr err = StreamMgr_get_error_ostream(streams);
    OStream_reset_indent_size(err);
    va_list args;
    va_start(args, fmt);
    OStream_nvprintf(err, MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), fmt, args);
    va_end(args);
    OStream_flush(err);
  }
  if (!is_warning || make_errors) ErrorMgr_marvo_exit(ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
}

node_ptr TeldImplementation_get_module_instance_name(TeldSpec_ptr, TeldComponent_ptr component) {
  return TeldComponent_get_name(component);
}

Set_t TeldUtils_get_traversed_comptypes(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr path, Set_t set) {
  set = Set_AddMember(set, TeldComponent_get_name(component));
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  for (node_ptr p = path; p != Nil; p = TeldNode_pop_context(env, p)) {
    TeldComponent_ptr reached = TeldSpec_get_subsubcomponent_by_symbol(spec, component, p);
    if (reached != nullptr) set = Set_AddMember(set, TeldComponent_get_name(reached));
  }
  return set;
}
