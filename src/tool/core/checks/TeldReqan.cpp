// Requirements checks of the contract tool: the engine table and the one
// choice of an engine by algorithm, model and time domain; the proxy set
// up for the engine, the check logged and run.
#include "tool/core/checks/TeldReqan.h"

#include <cstdio>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NotAvailable.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/model/TeldUtils.h"

namespace {

enum TeldReqanKind { TELD_REQAN_CONSISTENCY = 0, TELD_REQAN_ASSERTION = 1, TELD_REQAN_POSSIBILITY = 2 };

const char* reqan_kind_name(TeldReqanKind kind) {
  switch (kind) {
    case TELD_REQAN_CONSISTENCY:
      return "consistency";
    case TELD_REQAN_ASSERTION:
      return "assertion";
    case TELD_REQAN_POSSIBILITY:
      return "possibility";
  }
  return "";
}

// The engines, one row per -a value and model; the first row that fits is
// taken. Whether the engine is built is the proxy's to say: a row whose
// engine is not refuses the check with its own words.
constexpr TeldReqanEngine kTeldReqanEngines[] = {
    {TELD_ALGO_BDD, TELD_REQAN_ANY_MODEL, REQAN_PROXY_ALG_BDD, true, "the bdd engine"},
    {TELD_ALGO_BMC, TELD_REQAN_FINITE_MODEL, REQAN_PROXY_ALG_SAT_BMC, false, "SAT bounded model checking"},
    {TELD_ALGO_BMC, TELD_REQAN_SMT_MODEL, REQAN_PROXY_ALG_SMT_SBMC, false, "SMT bounded model checking"},
    {TELD_ALGO_IC3, TELD_REQAN_ANY_MODEL, REQAN_PROXY_ALG_SMT_IC3, false, "the ic3 engine"},
    // K-Zeno proves or refutes; a search it gives up is no bounded answer.
    {TELD_ALGO_KZENO, TELD_REQAN_ANY_MODEL, REQAN_PROXY_ALG_KZENO, true, "the kzeno engine"},
};

ErrorMgr_ptr reqan_errors(MarvoEnv_ptr env) { return ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)); }

Prop_ptr teld_reqan_check(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property, const TeldReqanEngine* engine,
                          const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component,
                          TeldReqanKind kind) {
  (void)component;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  auto opts = MarvoEnv_get_opts_handler(env);
  ReqanProxy_set_up(proxy, ReqanProxyAlg_get_request(engine->engine), nullptr);
  if (opt_verbose_level_ge(opts, 2)) {
    auto logger = TeldEnv_get_logger(env);
    auto printer = MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
    ReqanProxy_print(proxy, Logger_get_stream(logger));
    Logger_log(logger, "Begin performing reqan %s check\n", reqan_kind_name(kind));
    Logger_log(logger, "Requirements:\n");
    Set_Iterator_t it;
    SET_FOREACH(requirements, it) {
      Logger_nlog(logger, printer, "%N\n", Prop_get_expr(static_cast<Prop_ptr>(Set_GetMember(requirements, it))));
    }
    if (kind != TELD_REQAN_CONSISTENCY && property != nullptr) {
      Logger_log(logger, kind == TELD_REQAN_ASSERTION ? "Assertion:\n" : "Possibility:\n");
      Logger_nlog(logger, printer, "%N\n", Prop_get_expr(property));
    }
    Logger_log(logger, "\nAlgorithm: %s\n", ReqanProxyAlg_to_string(engine->engine));
    Logger_log(logger, "End performing reqan %s check\n", reqan_kind_name(kind));
  }
  switch (kind) {
    case TELD_REQAN_ASSERTION:
      return ReqanProxy_check_assertion(proxy, requirements, property, engine->engine, options);
    case TELD_REQAN_POSSIBILITY:
      return ReqanProxy_check_possibility(proxy, requirements, property, engine->engine, options);
    case TELD_REQAN_CONSISTENCY:
      break;
  }
  return ReqanProxy_check_consistency(proxy, requirements, engine->engine, options);
}

}  // namespace

const TeldReqanEngine* TeldReqan_select_engine(TeldSpec_ptr spec, int algorithm) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  if (algorithm == TELD_ALGO_AUTO) algorithm = TeldSpec_get_default_algorithm(spec);
  // The hybrid and timed analyses rewrite the requirements over their own
  // models; they come with those models.
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(env);
  if (domain == TELD_TIME_HYBRID) ErrorMgr_time_model_not_available(reqan_errors(env), "hybrid time");
  if (domain == TELD_TIME_TIMED) ErrorMgr_time_model_not_available(reqan_errors(env), "timed time");
  const TeldReqanModel model = TeldSpec_is_zoltrix_required(spec) ? TELD_REQAN_SMT_MODEL : TELD_REQAN_FINITE_MODEL;
  for (const TeldReqanEngine& row : kTeldReqanEngines) {
    if (row.algorithm != algorithm || (row.model != TELD_REQAN_ANY_MODEL && row.model != model)) continue;
    if (!ReqanProxyAlg_is_built(row.engine)) ErrorMgr_not_available(reqan_errors(env), row.missing);
    return &row;
  }
  ErrorMgr_internal_error(reqan_errors(env), "unknown algorithm %d", algorithm);
}

bool TeldReqan_is_complete(int algorithm) {
  for (const TeldReqanEngine& row : kTeldReqanEngines) {
    if (row.algorithm == algorithm) return row.complete;
  }
  return false;
}

Prop_ptr TeldReqan_check_consistency(ReqanProxy_ptr proxy, Set_t requirements, const TeldReqanEngine* engine,
                                     const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component) {
  return teld_reqan_check(proxy, requirements, nullptr, engine, options, spec, component, TELD_REQAN_CONSISTENCY);
}

Prop_ptr TeldReqan_check_assertion(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property,
                                   const TeldReqanEngine* engine, const KervilZenoOpts* options, TeldSpec_ptr spec,
                                   TeldComponent_ptr component) {
  return teld_reqan_check(proxy, requirements, property, engine, options, spec, component, TELD_REQAN_ASSERTION);
}

Prop_ptr TeldReqan_check_possibility(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property,
                                     const TeldReqanEngine* engine, const KervilZenoOpts* options, TeldSpec_ptr spec,
                                     TeldComponent_ptr component) {
  return teld_reqan_check(proxy, requirements, property, engine, options, spec, component, TELD_REQAN_POSSIBILITY);
}

int TeldReqan_get_language_fragment(TeldSpec_ptr spec) {
  if (!TeldSpec_is_bdd_algo_supported(spec)) return REQAN_PROXY_LANG_HRELTL;
  if (TeldSpec_is_zoltrix_required(spec)) return REQAN_PROXY_LANG_SMT_LTL;
  return REQAN_PROXY_LANG_LTL;
}
