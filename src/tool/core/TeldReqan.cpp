// Requirements checks of the contract tool: engine choice by algorithm and
// time domain, the proxy set up for it, the check logged and run.
#include "tool/core/TeldReqan.h"

#include <cstdio>

#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/TeldUtils.h"

namespace {

// Runs one requirements check through a proxy: the three entry functions differ only in the kind
// and property they hand to teld_reqan_check. That function refuses time domains it does not
// handle, turns the algorithm code into a set-up request and an engine, prepares the proxy, logs
// the check at higher verbosity and calls the proxy function for the kind. The property that call
// returns goes straight back to the caller. The language fragment query stands apart and only asks
// the specification.
enum TeldReqanKind { TELD_REQAN_CONSISTENCY = 0, TELD_REQAN_ASSERTION = 1, TELD_REQAN_POSSIBILITY = 2 };

const char* reqan_kind_name(TeldReqanKind kind) {
  switch (kind) {
    case TELD_REQAN_CONSISTENCY: return "consistency";
    case TELD_REQAN_ASSERTION: return "assertion";
    case TELD_REQAN_POSSIBILITY: return "possibility";
  }
  return "";
}

[[noreturn]] void reqan_not_available(MarvoEnv_ptr env, const char* what) {
  Teld_warning_or_error_message(env, false, "Error: %s is not available yet\n", what);
  ErrorMgr_marvo_exit(ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
}

Prop_ptr teld_reqan_check(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property, int algorithm,
                          const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component,
                          TeldReqanKind kind) {
  (void)component;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  auto opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(env);
  // The hybrid and timed analyses rewrite the requirements over their own
  // models; they come with those models.
  if (domain == TELD_TIME_HYBRID) reqan_not_available(env, "hybrid time");
  if (domain == TELD_TIME_TIMED) reqan_not_available(env, "timed time");
  // request tells ReqanProxy_set_up what to prepare, and engine tells the later check which
  // algorithm to run on it, so each case has to set the two as a matching pair.
  int request = 0;
  int engine = 0;
  switch (algorithm) {
    case TELD_ALGO_BDD:
      request = REQAN_PROXY_BDD;
      engine = REQAN_PROXY_ALG_BDD;
      break;
    case TELD_ALGO_BMC:
      // Bounded model checking has two back ends. A specification that needs zoltrix goes to SMT;
      // one that does not ends with REQAN_PROXY_BE and REQAN_PROXY_ALG_SAT_BMC.
      if (TeldSpec_is_zoltrix_required(spec)) {
        request = REQAN_PROXY_SMT;
        engine = REQAN_PROXY_ALG_SMT_SBMC;
      } else {
        request = REQAN_PROXY_BE;
        engine = REQAN_PROXY_ALG_SAT_BMC;
      }
      break;
    case TELD_ALGO_IC3:
      request = REQAN_PROXY_SMT;
      engine = REQAN_PROXY_ALG_SMT_IC3;
      break;
    // No break is needed, because reqan_not_available does not return.
    case TELD_ALGO_KZENO: reqan_not_available(env, "the kzeno engine");
    default:
      ErrorMgr_internal_error(ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)), "unknown algorithm %d",
                              algorithm);
  }
  // Set-up comes only after domain and algorithm were accepted, so a refused check leaves the
  // proxy as it was.
  ReqanProxy_set_up(proxy, request, nullptr);
  if (opt_verbose_level_ge(opts, 2)) {
    // At this verbosity a logger must already be registered under TELD_LOGGER_KEY, as TeldPkg_Init
    // does.
    auto logger = static_cast<Logger_ptr>(MarvoEnv_get_value(env, TELD_LOGGER_KEY));
    auto printer = MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
    ReqanProxy_print(proxy, Logger_get_stream(logger));
    Logger_log(logger, "Begin performing reqan %s check\n", reqan_kind_name(kind));
    Logger_log(logger, "Requirements:\n");
    Set_Iterator_t it;
    SET_FOREACH(requirements, it) {
      Logger_nlog(logger, printer, "%N\n", Prop_get_expr(static_cast<Prop_ptr>(Set_GetMember(requirements, it))));
    }
    // A consistency check has no property; its entry function passes null.
    if (kind != TELD_REQAN_CONSISTENCY && property != nullptr) {
      Logger_log(logger, kind == TELD_REQAN_ASSERTION ? "Assertion:\n" : "Possibility:\n");
      Logger_nlog(logger, printer, "%N\n", Prop_get_expr(property));
    }
    Logger_log(logger, "\nAlgorithm: %s\n", ReqanProxyAlg_to_string(engine));
    Logger_log(logger, "End performing reqan %s check\n", reqan_kind_name(kind));
  }
  switch (kind) {
    case TELD_REQAN_ASSERTION: return ReqanProxy_check_assertion(proxy, requirements, property, engine, options);
    case TELD_REQAN_POSSIBILITY: return ReqanProxy_check_possibility(proxy, requirements, property, engine, options);
    // Consistency leaves the switch for the return at the end, which gives the function a result
    // on every path.
    case TELD_REQAN_CONSISTENCY: break;
  }
  return ReqanProxy_check_consistency(proxy, requirements, engine, options);
}

}  // namespace

Prop_ptr TeldReqan_check_consistency(ReqanProxy_ptr proxy, Set_t requirements, int algorithm,
                                     const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component) {
  return teld_reqan_check(proxy, requirements, nullptr, algorithm, options, spec, component, TELD_REQAN_CONSISTENCY);
}

Prop_ptr TeldReqan_check_assertion(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property, int algorithm,
                                   const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component) {
  return teld_reqan_check(proxy, requirements, property, algorithm, options, spec, component, TELD_REQAN_ASSERTION);
}

Prop_ptr TeldReqan_check_possibility(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property, int algorithm,
                                     const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component) {
  return teld_reqan_check(proxy, requirements, property, algorithm, options, spec, component,
                          TELD_REQAN_POSSIBILITY);
}

int TeldReqan_get_language_fragment(TeldSpec_ptr spec) {
  // The order of the tests decides: lacking BDD support wins even when the specification also
  // requires zoltrix.
  if (!TeldSpec_is_bdd_algo_supported(spec)) return REQAN_PROXY_LANG_HRELTL;
  if (TeldSpec_is_zoltrix_required(spec)) return REQAN_PROXY_LANG_SMT_LTL;
  return REQAN_PROXY_LANG_LTL;
}
