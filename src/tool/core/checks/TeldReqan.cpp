// Requirements checks of the contract tool: the proxy set up for the
// engine of a row, the check logged and run.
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

// The word only goes into the log lines of teld_reqan_check; the empty string covers a value
// outside the three kinds listed.
const char* reqan_kind_name(TeldEngineCheck kind) {
  switch (kind) {
    case TELD_ENGINE_CONSISTENCY:
      return "consistency";
    case TELD_ENGINE_ASSERTION:
      return "assertion";
    case TELD_ENGINE_POSSIBILITY:
      return "possibility";
  }
  return "";
}

// Shared body of the three public checks, which differ only in the kind they pass and in whether
// there is a property. The engine row drives it twice: first it selects the algorithm the proxy is
// set up for, then its run function does the search and gives the result.
Prop_ptr teld_reqan_check(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property, const TeldEngineRow& engine,
                          const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component,
                          TeldEngineCheck kind) {
  (void)component;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  auto opts = MarvoEnv_get_opts_handler(env);
  // Comes before the proxy is set up, so a refused engine leaves the proxy as the caller passed
  // it. The last argument is true for timed and hybrid proxies alike, since only the discrete type
  // is excluded.
  TeldEngine_require(env, engine, ReqanProxy_get_type(proxy) != REQAN_PROXY_DISCRETE);
  const ReqanProxyAlg alg = TeldEngine_proxy_alg(engine, proxy);
  // A row may map to no proxy algorithm; the proxy then keeps its present setup, and the log below
  // names the engine by the row's own word.
  if (alg != ReqanProxyAlg::None) ReqanProxy_set_up(proxy, ReqanProxyAlg_get_request(alg), nullptr);
  if (opt_verbose_level_ge(opts, 2)) {
    auto logger = TeldEnv_get_logger(env);
    auto printer = MarvoEnv_get_wff_printer(env);
    ReqanProxy_print(proxy, Logger_get_stream(logger));
    Logger_log(logger, "Begin performing reqan %s check\n", reqan_kind_name(kind));
    Logger_log(logger, "Requirements:\n");
    Set_Iterator_t it;
    // The cast is unchecked: the members of requirements must be Prop_ptr, as in the singleton
    // sets teld_sat_check is given.
    SET_FOREACH(requirements, it) {
      Logger_nlog(logger, printer, "%N\n", Prop_get_expr(static_cast<Prop_ptr>(Set_GetMember(requirements, it))));
    }
    // A consistency check carries no property, and the null test keeps Prop_get_expr from being
    // called on a missing one for the other kinds.
    if (kind != TELD_ENGINE_CONSISTENCY && property != nullptr) {
      Logger_log(logger, kind == TELD_ENGINE_ASSERTION ? "Assertion:\n" : "Possibility:\n");
      Logger_nlog(logger, printer, "%N\n", Prop_get_expr(property));
    }
    Logger_log(logger, "\nAlgorithm: %s\n", alg != ReqanProxyAlg::None ? ReqanProxyAlg_to_string(alg) : engine.word);
    Logger_log(logger, "End performing reqan %s check\n", reqan_kind_name(kind));
  }
  // The result is handed on untouched and becomes the caller's to destroy, as teld_sat_check does
  // once it has read status and trace.
  return engine.run(env, engine, proxy, requirements, property, kind, options);
}

}  // namespace

Prop_ptr TeldReqan_check_consistency(ReqanProxy_ptr proxy, Set_t requirements, const TeldEngineRow& engine,
                                     const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component) {
  return teld_reqan_check(proxy, requirements, nullptr, engine, options, spec, component, TELD_ENGINE_CONSISTENCY);
}

Prop_ptr TeldReqan_check_assertion(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property,
                                   const TeldEngineRow& engine, const KervilZenoOpts* options, TeldSpec_ptr spec,
                                   TeldComponent_ptr component) {
  return teld_reqan_check(proxy, requirements, property, engine, options, spec, component, TELD_ENGINE_ASSERTION);
}

Prop_ptr TeldReqan_check_possibility(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property,
                                     const TeldEngineRow& engine, const KervilZenoOpts* options, TeldSpec_ptr spec,
                                     TeldComponent_ptr component) {
  return teld_reqan_check(proxy, requirements, property, engine, options, spec, component, TELD_ENGINE_POSSIBILITY);
}

// The order of the tests matters: a specification that BDDs cannot handle and that also needs the
// SMT solver gets HRELTL, because the first test returns before the second is asked.
int TeldReqan_get_language_fragment(TeldSpec_ptr spec) {
  if (!TeldSpec_is_bdd_algo_supported(spec)) return REQAN_PROXY_LANG_HRELTL;
  if (TeldSpec_is_zoltrix_required(spec)) return REQAN_PROXY_LANG_SMT_LTL;
  return REQAN_PROXY_LANG_LTL;
}
