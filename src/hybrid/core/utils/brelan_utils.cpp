// The hybrid layer's reserved time, delta and event symbols, its exact
// rational constants and their comparison with zero.
#include "hybrid/core/utils/brelan_utils.h"

#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/ustring.h"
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

node_ptr brelan_utils_num_frac(ExprMgr_ptr exprs, const char* numerator, const char* denominator) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(exprs);
  std::string num = numerator != nullptr ? numerator : "0";
  std::string den = denominator != nullptr ? denominator : "1";
  bool negative = false;
  if (num.empty() || num[0] == '0') {
    num = "0";
    den = "1";
  } else {
    if (num[0] == '-') {
      num.erase(0, 1);
      negative = !negative;
    }
    if (!den.empty() && den[0] == '-') {
      den.erase(0, 1);
      negative = !negative;
    }
  }
  const std::string text = "f'" + num + "/" + den;
  string_ptr s = UStringMgr_find_string(MarvoEnv_get_string_mgr(env), text.c_str());
  node_ptr frac = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NUMBER_FRAC, reinterpret_cast<node_ptr>(s), Nil);
  return negative ? ExprMgr_unary_minus(exprs, frac) : frac;
}

int brelan_utils_compare_node_num_zero(ZoltEnc_ptr enc, node_ptr e) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr zero = brelan_utils_num_frac(exprs, "0", "1");
  // Built without the simplifying builders: the encoder alone decides.
  node_ptr eq = NodeMgr_find_node(nodes, EQUAL, e, zero);
  if (ExprMgr_is_true(exprs, ZoltEnc_normalize_expr(enc, eq))) return 0;
  node_ptr lt = NodeMgr_find_node(nodes, LT, e, zero);
  if (ExprMgr_is_true(exprs, ZoltEnc_normalize_expr(enc, lt))) return -1;
  return 1;
}
