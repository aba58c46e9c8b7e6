// The hybrid layer's reserved time, delta and event symbols.
#include "hybrid/core/utils/brelan_utils.h"

#include "checker/core/compile/compileUtil.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"

namespace {

node_ptr brelan_utils_option_atom(MarvoEnv_ptr env, const char* option, const char* fallback) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const char* text = fallback;
  if (OptsHandler_is_option_registered(opts, option)) {
    const char* value = OptsHandler_get_string_option_value(opts, option);
    if (value != nullptr) text = value;
  }
  return sym_intern(env, text);
}

}  // namespace

node_ptr brelan_utils_get_time_symbol(MarvoEnv_ptr env) {
  return brelan_utils_option_atom(env, BRELAN_OPT_TIME_SYMBOL, "time");
}

node_ptr brelan_utils_get_delta_symbol(MarvoEnv_ptr env) {
  return brelan_utils_option_atom(env, BRELAN_OPT_DELTA_SYMBOL, "delta");
}

node_ptr brelan_utils_get_event_symbol(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!OptsHandler_is_option_registered(opts, BRELAN_OPT_EVENT_SYMBOL)) return Nil;
  return brelan_utils_option_atom(env, BRELAN_OPT_EVENT_SYMBOL, "");
}

node_ptr brelan_utils_get_global_time_symbol(MarvoEnv_ptr env) {
  return brelan_utils_option_atom(env, BRELAN_OPT_GLOBAL_TIME, "global_time_event");
}
