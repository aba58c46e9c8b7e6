// The parameter-synthesis resolver and the decision-diagram simplification
// of regions.
#include "extension/core/psynth/PSynthResolver.h"

#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/wff.h"

namespace {

bool is_smt_engine(int engine) {
  return engine == PSYNTH_ENGINE_IC3_SMT || engine == PSYNTH_ENGINE_BMC_SMT || engine == PSYNTH_ENGINE_BMC_SMT_KLIVE;
}

}  // namespace

node_ptr bdd_simplification(MarvoEnv_ptr env, node_ptr expression, Olist_ptr params) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  bdd_handle b = BddEnc_expr_to_bdd(enc, expression, Nil);
  NodeList_ptr vars = NodeList_create();
  for (node_ptr p : Olist_range<node_ptr>(params)) NodeList_append(vars, p);
  node_ptr wff = BddEnc_bdd_to_wff(enc, b, vars);
  NodeList_destroy(vars);
  bdd_free(BddEnc_get_dd_manager(enc), b);
  return Wff2Nnf(env, wff);
}

int PSynth_resolve_problem(PSynthProblem_ptr problem, const PSynthOptions* options) {
  return PSynth_resolve_problem_w_callbacks(problem, options, nullptr);
}

int PSynth_resolve_problem_w_callbacks(PSynthProblem_ptr problem, const PSynthOptions* options,
                                       const PSynthCallbacks* callbacks) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(problem));
  Logger_ptr logger = MarvoEnv_get_logger(env);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  const bool verbose = get_verbose_level(opts) > 0;
  Prop_ptr property = PSynthProblem_get_property(problem);
  Olist_ptr params = PSynthProblem_get_params(problem);
  node_ptr name = PSynthProblem_get_name(problem);
  PSynthOptions defaults;
  PSynth_init_options(&defaults);
  if (options == nullptr) options = &defaults;

  if (PSynthProblem_get_region(problem) != Nil) {
    if (verbose) Logger_nlog(logger, wff, "Parameter Synthesis: Problem named %N already solved\n", name);
    return 0;
  }

  bool some_enum = false, some_real = false, all_bool = true, all_bool_or_enum = true;
  for (node_ptr p : Olist_range<node_ptr>(params)) {
    SymbType_ptr type = SymbTable_get_var_type(st, p);
    const bool is_bool = type != nullptr && SymbType_is_boolean(type);
    const bool is_enum = type != nullptr && !is_bool && SymbType_is_enum(type);
    some_enum = some_enum || is_enum;
    some_real = some_real || (type != nullptr && SymbType_is_real(type));
    all_bool = all_bool && is_bool;
    all_bool_or_enum = all_bool_or_enum && (is_bool || is_enum);
  }
  if (some_enum && some_real) {
    Logger_nlog(logger, wff, "Parameter Synthesis: Problem %N contains enumerative and real parameters\n", name);
    Logger_log(logger, "Parameter Synthesis: Mixed enumerative and real parameters are not supported\n");
    return 1;
  }
  node_ptr function = Nil;
  int opt_kind = PSYNTH_OPT_NONE;
  PSynthProblem_get_opt_function(problem, &function, &opt_kind);
  if (opt_kind != PSYNTH_OPT_NONE && function != Nil) {
    Logger_nlog(logger, wff, "Parameter Synthesis: Problem named %N contains optimization function ", name);
    Logger_nlog(logger, wff, "%s(%N)\n", opt_kind == PSYNTH_OPT_MIN ? "MIN" : "MAX", function);
    Logger_log(logger, "Parameter Synthesis: Feature not yet supported\n");
    return 1;
  }

  ParamConfig config;
  Param_init_config(&config);
  config.engine = options->engine;
  config.complete = options->complete;
  config.atmost = options->atmost;
  config.layer_check = options->layer_check;
  config.layering = options->layering;
  if (PSynthProblem_is_quantifier_universal(problem)) {
    config.universal = true;
  } else if (PSynthProblem_is_quantifier_existential(problem)) {
    config.universal = false;
  } else {
    error_unreachable_code();
  }
  const int monotonicity = PSynthProblem_get_monotonicity(problem);
  if (monotonicity < PSYNTH_MONO_NONE || monotonicity > PSYNTH_MONO_NEG) error_unreachable_code();
  config.monotonicity = monotonicity;
  if (monotonicity == PSYNTH_MONO_NONE) config.layering = false;
  if (callbacks != nullptr) {
    config.region_cb = callbacks->region_cb;
    config.layer_cb = callbacks->layer_cb;
    config.user_data = callbacks->user_data;
  }

  // The rewriter is released, and its verdict copied back, on every way
  // out, the long jump of a fatal report included.
  struct RewriterHeld {
    Prop_Rewriter_ptr rewriter = nullptr;
    ~RewriterHeld() {
      if (rewriter == nullptr) return;
      Prop_Rewriter_update_original_property(rewriter);
      Prop_Rewriter_destroy(rewriter);
    }
  } held;
  Prop_ptr solved = property;
  if (options->rewrite) {
    if (is_smt_engine(config.engine)) {
      // The SMT rewriter comes with the SMT searches; those engines answer
      // no region for now, so the property goes to them unchanged.
    } else {
      int mask = PROP_REWRITER_SEXP_FSM;
      if (MarvoEnv_has_value(env, ENV_BOOL_FSM)) mask |= PROP_REWRITER_BOOL_FSM;
      if (MarvoEnv_has_value(env, ENV_BDD_FSM)) mask |= PROP_REWRITER_BDD_FSM;
      if (MarvoEnv_has_value(env, ENV_BE_FSM)) mask |= PROP_REWRITER_BE_FSM;
      held.rewriter = Prop_Rewriter_create(env, property, static_cast<WffRewriteMethod>(1),
                                           static_cast<WffRewriterExpectedProperty>(1), mask,
                                           BOOL_ENC_CLIENT(MarvoEnv_get_bdd_enc(env)));
      Prop_Rewriter_make_monitor_vars_visible(held.rewriter);
      Prop_Rewriter_initialize_monitor_vars_to_true(held.rewriter);
      solved = Prop_Rewriter_rewrite(held.rewriter);
    }
    const bool invariant = Prop_get_type(solved) == Prop_Invar;
    const int engine = config.engine;
    int corrected = engine;
    if (invariant && (engine == PSYNTH_ENGINE_BMC || engine == PSYNTH_ENGINE_BMC_KLIVE)) corrected = PSYNTH_ENGINE_IC3;
    if (invariant && (engine == PSYNTH_ENGINE_BMC_SMT || engine == PSYNTH_ENGINE_BMC_SMT_KLIVE)) {
      corrected = PSYNTH_ENGINE_IC3_SMT;
    }
    if (!invariant && engine == PSYNTH_ENGINE_IC3) corrected = PSYNTH_ENGINE_BMC_KLIVE;
    if (!invariant && engine == PSYNTH_ENGINE_IC3_SMT) corrected = PSYNTH_ENGINE_BMC_SMT_KLIVE;
    if (corrected != engine && verbose) {
      Logger_nlog(logger, wff, "Parameter Synthesis: Problem named %N\n", name);
      if (invariant) {
        Logger_log(logger, "Parameter Synthesis: Property can be converted into a pure invariant property\n");
        Logger_log(logger, "Parameter Synthesis: Forced engine to be IC3\n");
      } else {
        Logger_log(logger, "Parameter Synthesis: Property cannot be converted into a pure invariant property\n");
        Logger_log(logger, "Parameter Synthesis: Forced engine to be BMC with IC3 and k-liveness\n");
      }
    }
    config.engine = corrected;
  }

  if (!all_bool && config.monotonicity != PSYNTH_MONO_NONE) {
    config.monotonicity = PSYNTH_MONO_NONE;
    Logger_log(logger, "Switching to a not monotonic problem since the parameters are NOT pure boolean\n");
  }

  const bool ic3 = config.engine == PSYNTH_ENGINE_IC3 || config.engine == PSYNTH_ENGINE_IC3_SMT;
  if (!all_bool_or_enum && !(ic3 && Prop_get_type(solved) == Prop_Invar)) {
    if (verbose) {
      Logger_nlog(logger, wff, "Parameter Synthesis: Problem named %N\n", name);
      Logger_log(logger,
                 "Parameter Synthesis: The property cannot be converted into a pure\n"
                 "Parameter Synthesis: invariant property, and some of the parameter\n"
                 "Parameter Synthesis: variables are not pure boolean variables\n"
                 "Parameter Synthesis: Feature not yet supported\n");
    }
    return 1;
  }

  // The BMC searches stop the program on an existential request or one
  // without `complete`: a problem or options that ask for that are refused
  // here instead.
  const bool bmc = config.engine >= PSYNTH_ENGINE_BMC && config.engine <= PSYNTH_ENGINE_BMC_SMT_KLIVE;
  if (bmc && (!config.universal || !config.complete)) {
    Logger_nlog(logger, wff, "Parameter Synthesis: Problem named %N\n", name);
    Logger_log(logger, "Parameter Synthesis: The BMC searches need a universal problem and a complete region\n");
    return 1;
  }

  // A fatal report inside the search ends it with no region; the bound
  // option goes back to what it was (a search that ends normally leaves
  // the bound it reached there).
  const int saved_length = get_bmc_pb_length(opts);
  node_ptr region = Nil;
  bool complete = false;
  Olist_ptr bits = nullptr;
  const bool ok = ErrorMgr_protect(errors, [&] {
    if (all_bool_or_enum && ic3 && !all_bool) {
      bits = Olist_create();
      BoolEnc_ptr bool_enc = MarvoEnv_get_as<BoolEnc_ptr>(env, ENV_BOOL_ENCODER);
      for (node_ptr p : Olist_range<node_ptr>(params)) {
        if (SymbType_is_boolean(SymbTable_get_var_type(st, p))) {
          Olist_append(bits, p);
          continue;
        }
        NodeList_ptr var_bits = BoolEnc_get_var_bits(bool_enc, p);
        for (ListIter it = NodeList_get_first_iter(var_bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
          Olist_append(bits, NodeList_get_elem_at(var_bits, it));
        }
        NodeList_destroy(var_bits);
      }
      region = Param_compute_region_marked(env, solved, bits, config, &complete);
      if (region != Nil) region = bdd_simplification(env, region, params);
    } else {
      region = Param_compute_region_marked(env, solved, params, config, &complete);
    }
    if (region != Nil && options->bdd_simplify && all_bool_or_enum) {
      region = bdd_simplification(env, region, params);
    }
  });
  if (bits != nullptr) Olist_destroy(bits);
  if (!ok) {
    set_bmc_pb_length(opts, saved_length);
    return 1;
  }
  if (region == Nil) return 1;
  PSynthProblem_set_region(problem, region);
  PSynthProblem_set_region_complete(problem, complete);
  return 0;
}
