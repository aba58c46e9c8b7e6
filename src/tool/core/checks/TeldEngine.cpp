// The engine table of the contract checks, the decision of a command's
// engine and the gate a row passes before it runs.
#include "tool/core/checks/TeldEngine.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/zoltrix/TavoxTheory.h"
#include "kit/Assert.h"
#include "safety/core/sa/saCutSets.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldDomain.h"

namespace {

// The proxy's engines answer each question with their own entry.
Prop_ptr run_on_proxy(MarvoEnv_ptr, const TeldEngineRow& row, ReqanProxy_ptr proxy, Set_t requirements,
                      Prop_ptr property, TeldEngineCheck check, const KervilZenoOpts* options) {
  switch (check) {
    case TELD_ENGINE_ASSERTION:
      return ReqanProxy_check_assertion(proxy, requirements, property, TeldEngine_proxy_alg(row, proxy), options);
    case TELD_ENGINE_POSSIBILITY:
      return ReqanProxy_check_possibility(proxy, requirements, property, TeldEngine_proxy_alg(row, proxy), options);
    case TELD_ENGINE_CONSISTENCY:
      break;
  }
  return ReqanProxy_check_consistency(proxy, requirements, TeldEngine_proxy_alg(row, proxy), options);
}

// Bounded model checking's region search, over SMT or the boolean model.
node_ptr region_bmc(MarvoEnv_ptr env, const TeldEngineRegion& r) {
  return ComputeFaultsDeps_DPARAM(env, r.obligation, r.bound, r.failure, r.proxy,
                                  r.smt ? ReqanProxyAlg::SmtBmc : ReqanProxyAlg::SatBmc);
}

// The k-liveness search, over SMT or the boolean model.
node_ptr region_klive(MarvoEnv_ptr env, const TeldEngineRegion& r) {
  return ComputeFaultsDeps_DPARAM(env, r.obligation, r.bound, r.failure, r.proxy,
                                  r.smt ? ReqanProxyAlg::SmtIc3 : ReqanProxyAlg::SatKlive);
}

// The BDD loop on the environment's model, which the second proxy
// installs, seeded by a bounded search on the first.
node_ptr region_bdd(MarvoEnv_ptr env, const TeldEngineRegion& r) {
  TELD_ASSERT(r.model_proxy != nullptr && r.model_table != nullptr);
  ReqanProxySetUp installed(r.model_proxy, REQAN_PROXY_BDD);
  return ComputeFaultsDeps_DBMC_BDD(env, r.obligation, r.bound, r.model_table, r.failure, r.proxy);
}

#ifdef TELD_TEST_ENGINE_ROW
// The test-only engine: a number of its own and a run that decides
// nothing, every check left unchecked.
constexpr TeldEngine kTeldEngineDummy = static_cast<TeldEngine>(9);

Prop_ptr run_dummy(MarvoEnv_ptr env, const TeldEngineRow&, ReqanProxy_ptr, Set_t, Prop_ptr, TeldEngineCheck,
                   const KervilZenoOpts*) {
  return Prop_create_partial(env, Nil, Prop_Ltl);
}

// Leaves the implementation's property unchecked, with no bound behind it.
bool run_dummy_impl(MarvoEnv_ptr, const TeldEngineImpl&) { return false; }
#endif

// Whether the proxy (with the algorithm), or the tool itself, runs the
// row's engine.
bool is_built(const TeldEngineRow& row, ReqanProxyAlg alg) {
  return row.run != nullptr && (alg == ReqanProxyAlg::None || ReqanProxyAlg_is_built(alg));
}

using A = ReqanProxyAlg;

// One row per engine and model; the first row that fits is taken. In
// hybrid time the word "ic3" selects the K-Zeno engine, which auto runs
// on a hybrid model read from a file. The fault tree's auto searches as
// ic3 does, its kzeno as bdd does. Of the implementation checks only the
// BDD one needs a model without theories.
constexpr TeldEngineRow kTeldEngines[] = {
    {"auto", "auto", TeldEngine::Auto, TELD_ENGINE_ANY_MODEL, A::None, A::None, A::Kzeno, false, nullptr, nullptr,
     false, region_klive, false, nullptr, false},
    {"bdd", "bdd", TeldEngine::Bdd, TELD_ENGINE_ANY_MODEL, A::Bdd, A::Bdd, A::None, true, run_on_proxy,
     TeldImplementation_run_bdd, false, region_bdd, true, "the bdd engine", true},
    {"bmc", "bmc", TeldEngine::Bmc, TELD_ENGINE_FINITE_MODEL, A::SatBmc, A::SmtSbmc, A::SmtBmc, false, run_on_proxy,
     TeldImplementation_run_bmc, true, region_bmc, false, "SAT bounded model checking", false},
    {nullptr, nullptr, TeldEngine::Bmc, TELD_ENGINE_SMT_MODEL, A::SmtSbmc, A::SmtSbmc, A::SmtBmc, false, run_on_proxy,
     TeldImplementation_run_bmc, true, region_bmc, false, "SMT bounded model checking", false},
    {"ic3", nullptr, TeldEngine::Ic3, TELD_ENGINE_ANY_MODEL, A::SmtIc3, A::None, A::None, false, run_on_proxy,
     TeldImplementation_run_ic3, true, region_klive, false, "the ic3 engine", true},
    {"kzeno", "ic3", TeldEngine::Kzeno, TELD_ENGINE_ANY_MODEL, A::Kzeno, A::Kzeno, A::Kzeno, true, run_on_proxy,
     TeldImplementation_run_kzeno, true, region_bdd, true, "the kzeno engine", true},
#ifdef TELD_TEST_ENGINE_ROW
    {"dummy", "dummy", kTeldEngineDummy, TELD_ENGINE_ANY_MODEL, A::None, A::None, A::None, true, run_dummy,
     run_dummy_impl, true, nullptr, false, "the dummy engine", false},
#endif
};

// The implementation's own auto: its model decides, not the specification.
TeldEngine settle_for_model(MarvoEnv_ptr env, SexpFsm_ptr fsm) {
  if (Tavox_compile_check_theory_fsm_language(env, fsm, 17) == 0) return TeldEngine::Bdd;
  Ic3ZoltIc3Opts fits;
  Ic3_zoltic3_opts_init_ltl(&fits, env);
  return Ic3_smt_check_theory_fsm_constraints(env, fsm, &fits, false) ? TeldEngine::Ic3 : TeldEngine::Bmc;
}

// The word's engine after the time domain and the language have had their say.
TeldEngine correct(MarvoEnv_ptr env, TeldSpec_ptr spec, const TeldEngineRequest& request) {
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(env);
  TeldEngine engine = request.asked;
  if (domain == TELD_TIME_TIMED) {
    if (engine == TeldEngine::Auto || engine == TeldEngine::Bmc) return engine;
    if (engine == TeldEngine::Ic3 || engine == TeldEngine::Kzeno) return TeldEngine::Ic3;
    Teld_warning_or_error_message(env, false, "Error: choosed algorithm not supported in timed domain.\n");
  }
  switch (engine) {
    case TeldEngine::Ic3:
      if (spec != nullptr && !TeldSpec_is_language_supported_by_ic3_smt(spec)) {
        Teld_warning_or_error_message(env, false,
                                      "Error: impossible to use the ic3 engine since the teld specification "
                                      "contains\n unsupported types\n");
      }
      break;
    case TeldEngine::Kzeno:
      if (request.region) {
        if (spec != nullptr && TeldSpec_does_language_require_zoltrix(spec)) engine = TeldEngine::Auto;
        break;
      }
      if (domain == TELD_TIME_DISCRETE && (!request.takes_time_port || !request.time_port_given)) {
        Teld_warning_or_error_message(env, false,
                                      "Error: option -t is mandatory with kzeno algorithm in discrete time\n");
      }
      break;
    case TeldEngine::Bdd:
      if (spec != nullptr && !TeldSpec_is_bdd_algo_supported(spec)) {
        Teld_warning_or_error_message(
            env, true,
            "Warning: infinite precision and BDD algorithm are not compatible, switching to default algorithm.\n");
        engine = TeldEngine::Auto;
      }
      break;
    default:
      break;
  }
  if (request.takes_time_port && request.time_port_given) {
    if (engine != TeldEngine::Kzeno) {
      Teld_warning_or_error_message(env, true, "Warning: t option ignored with any algorithm other than kzeno\n");
    }
    if (domain == TELD_TIME_HYBRID)
      Teld_warning_or_error_message(env, true, "Warning: t option ignored with hybrid time\n");
  }
  return engine;
}

}  // namespace

std::span<const TeldEngineRow> TeldEngine_rows() { return kTeldEngines; }

const TeldEngineRow& TeldEngine_row(MarvoEnv_ptr env, TeldEngine engine) {
  for (const TeldEngineRow& row : kTeldEngines) {
    if (row.engine == engine) return row;
  }
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "unknown algorithm %d", static_cast<int>(engine));
}

ReqanProxyAlg TeldEngine_proxy_alg(const TeldEngineRow& row, ReqanProxy_ptr proxy) {
  return ReqanProxy_get_type(proxy) == REQAN_PROXY_HYBRID ? row.hybrid : row.proxy;
}

void TeldEngine_check_steps(TeldSpec_ptr spec, const TeldEngineRow& row, const TeldStepsChecks& checks) {
  if (!row.tableau) return;
  // The refusal names the line of the specification's file, which the
  // shell's environment holds (a leaf's own environment reads it still).
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  TeldSourceNameScope source(opts, state != nullptr ? TeldCmdState_get_qct_model(state) : get_input_file(opts));
  TeldSyntacticCheck_check_tableau_steps(spec, checks, row.missing);
}

bool TeldEngine_bound_matters(MarvoEnv_ptr env, const std::optional<TeldEngine>& engine) {
  return !engine.has_value() || !TeldEngine_row(env, *engine).complete;
}

TeldEngineChoice TeldEngine_decide(MarvoEnv_ptr env, TeldSpec_ptr spec, SexpFsm_ptr fsm,
                                   const TeldEngineRequest& request) {
  const TeldEngine asked = correct(env, spec, request);
  TeldEngine engine = asked;
  if (engine == TeldEngine::Auto && request.settle) {
    if (fsm != nullptr) {
      engine = settle_for_model(env, fsm);
    } else if (spec != nullptr) {
      engine = TeldSpec_get_default_algorithm(spec);
    }
  }
  const TeldEngineModel model =
      spec != nullptr && TeldSpec_is_zoltrix_required(spec) ? TELD_ENGINE_SMT_MODEL : TELD_ENGINE_FINITE_MODEL;
  for (const TeldEngineRow& row : kTeldEngines) {
    if (row.engine != engine || (row.model != TELD_ENGINE_ANY_MODEL && row.model != model)) continue;
    return {asked, &row};
  }
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "unknown algorithm %d", static_cast<int>(engine));
}

const TeldEngineRow& TeldEngine_require(MarvoEnv_ptr env, const TeldEngineRow& row, bool domain_model) {
  // The hybrid and timed analyses rewrite the requirements over their own
  // models; they come with those models. The hybrid analysis runs the SMT
  // engines, K-Zeno and BDD only.
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(env);
  if (domain == TELD_TIME_HYBRID && (!domain_model || row.hybrid == ReqanProxyAlg::None))
    ErrorMgr_time_model_not_available(MarvoEnv_get_error_mgr(env), "hybrid time");
  if (domain == TELD_TIME_TIMED && !domain_model)
    ErrorMgr_time_model_not_available(MarvoEnv_get_error_mgr(env), "timed time");
  if (row.engine == TeldEngine::Auto) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "unsettled algorithm");
  if (!is_built(row, domain == TELD_TIME_HYBRID ? row.hybrid : row.proxy))
    ErrorMgr_not_available(MarvoEnv_get_error_mgr(env), row.missing);
  return row;
}
