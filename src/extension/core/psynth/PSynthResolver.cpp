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
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/ic3/Ic3Aiger.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "kit/Owned.h"

namespace {

// Computes the parameter region under which a property holds, stores it in the problem, and can
// check a stored region afterwards. Resolving first turns away unsupported problems, then fills a
// search configuration, rewrites the property if asked, and adjusts the engine to the kind of
// property that results. The search itself runs under the error manager's protection, and the
// problem is changed only after a region has been found. Regions found over the encoding bits of
// enumerative parameters are turned back into formulas over the parameters through a decision
// diagram. Validation needs a stored region, builds a temporary property saying that the region
// implies the original property, and prints the verdict of a model-checking run on it.
bool is_smt_engine(int engine) {
  return engine == PSYNTH_ENGINE_IC3_SMT || engine == PSYNTH_ENGINE_BMC_SMT || engine == PSYNTH_ENGINE_BMC_SMT_KLIVE;
}

}  // namespace

// Rebuilds a region as a formula over the given parameters: the expression becomes a decision
// diagram, the diagram is written back as a formula over params, and that is put in negation
// normal form. Since equivalent expressions share one diagram, redundant structure in the input
// disappears. The parameters must be ones the BDD encoding can represent, so unbounded ones do not
// belong here.
node_ptr bdd_simplification(MarvoEnv_ptr env, node_ptr expression, Olist_ptr params) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  bdd_handle b = BddEnc_expr_to_bdd(enc, expression, Nil);
  NodeList_ptr vars = NodeList_create();
  for (node_ptr p : Olist_range<node_ptr>(params)) NodeList_append(vars, p);
  node_ptr wff = BddEnc_bdd_to_wff(enc, b, vars);
  NodeList_destroy(vars);
  // The diagram handle belongs to this function and is released once the formula has been built
  // from it.
  bdd_free(BddEnc_get_dd_manager(enc), b);
  return Wff2Nnf(env, wff);
}

int PSynth_resolve_problem(PSynthProblem_ptr problem, const PSynthOptions* options) {
  return PSynth_resolve_problem_w_callbacks(problem, options, nullptr);
}

// Returns 0 when the problem has a region on return, whether found now or earlier, and 1 when it
// is refused, the search fails or no region results. After a 1 the problem is still unsolved and
// may be tried again, for example with other options.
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
  // Must come before the first use of the options, because a null pointer is a valid argument
  // meaning the defaults.
  if (options == nullptr) options = &defaults;

  // A stored region is kept even if the options now differ from those it was found with; reset it
  // to Nil to force a new search.
  if (PSynthProblem_get_region(problem) != Nil) {
    if (verbose) Logger_nlog(logger, wff, "Parameter Synthesis: Problem named %N already solved\n", name);
    return 0;
  }

  // The two all_ flags start as true, so an empty parameter list counts as purely boolean. For a
  // boolean a and an enumerative e the loop ends with some_enum true, all_bool false and
  // all_bool_or_enum true.
  bool some_enum = false, some_real = false, all_bool = true, all_bool_or_enum = true;
  for (node_ptr p : Olist_range<node_ptr>(params)) {
    SymbType_ptr type = SymbTable_get_var_type(st, p);
    // A parameter without a type is neither boolean nor enumerative, so it clears both all_ flags.
    const bool is_bool = type != nullptr && SymbType_is_boolean(type);
    // Booleans are excluded first so that they cannot set some_enum, whatever SymbType_is_enum
    // says of them.
    const bool is_enum = type != nullptr && !is_bool && SymbType_is_enum(type);
    some_enum = some_enum || is_enum;
    some_real = some_real || (type != nullptr && SymbType_is_real(type));
    all_bool = all_bool && is_bool;
    all_bool_or_enum = all_bool_or_enum && (is_bool || is_enum);
  }
  // Only this mixture is refused outright; real parameters on their own go on to the engine test
  // further down.
  if (some_enum && some_real) {
    Logger_nlog(logger, wff, "Parameter Synthesis: Problem %N contains enumerative and real parameters\n", name);
    Logger_log(logger, "Parameter Synthesis: Mixed enumerative and real parameters are not supported\n");
    return 1;
  }
  node_ptr function = Nil;
  int opt_kind = PSYNTH_OPT_NONE;
  PSynthProblem_get_opt_function(problem, &function, &opt_kind);
  // Refused before any search starts, so an optimisation request is reported and not silently
  // dropped.
  if (opt_kind != PSYNTH_OPT_NONE && function != Nil) {
    Logger_nlog(logger, wff, "Parameter Synthesis: Problem named %N contains optimization function ", name);
    Logger_nlog(logger, wff, "%s(%N)\n", opt_kind == PSYNTH_OPT_MIN ? "MIN" : "MAX", function);
    Logger_log(logger, "Parameter Synthesis: Feature not yet supported\n");
    return 1;
  }

  ParamConfig config;
  // Gives defined values to the fields not assigned below; the callbacks in particular are
  // overwritten only when the caller supplies some.
  Param_init_config(&config);
  config.engine = options->engine;
  config.complete = options->complete;
  config.atmost = options->atmost;
  config.layer_check = options->layer_check;
  config.layering = options->layering;
  config.bound = options->bound;
  if (PSynthProblem_is_quantifier_universal(problem)) {
    config.universal = true;
  } else if (PSynthProblem_is_quantifier_existential(problem)) {
    config.universal = false;
  } else {
    error_unreachable_code();
  }
  const int monotonicity = PSynthProblem_get_monotonicity(problem);
  // The range test relies on the monotonicity codes being the consecutive numbers 0 to 2.
  if (monotonicity < PSYNTH_MONO_NONE || monotonicity > PSYNTH_MONO_NEG) error_unreachable_code();
  config.monotonicity = monotonicity;
  // Going layer by layer only makes sense if growing the parameter set changes the verdict in one
  // direction, so it is switched off without monotonicity.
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
      // Stays null when rewriting is off or an SMT engine is chosen. Otherwise the verdict is
      // copied back before the rewriter is destroyed, as the copy needs it alive.
      if (rewriter == nullptr) return;
      Prop_Rewriter_update_original_property(rewriter);
      Prop_Rewriter_destroy(rewriter);
    }
  } held;
  Prop_ptr solved = property;
  // The engine correction at the end of this block belongs to rewriting as well: without the
  // option, the requested engine is used as it is.
  if (options->rewrite) {
    if (is_smt_engine(config.engine)) {
      // The SMT searches rewrite the property for their encoder
      // themselves: it goes to them unchanged.
    } else {
      // The symbolic machine is always requested; the other forms are added only if the
      // environment already has them.
      int mask = PROP_REWRITER_SEXP_FSM;
      if (MarvoEnv_has_value(env, ENV_BOOL_FSM)) mask |= PROP_REWRITER_BOOL_FSM;
      if (MarvoEnv_has_value(env, ENV_BDD_FSM)) mask |= PROP_REWRITER_BDD_FSM;
      if (MarvoEnv_has_value(env, ENV_BE_FSM)) mask |= PROP_REWRITER_BE_FSM;
      held.rewriter = Prop_Rewriter_create(env, property, static_cast<WffRewriteMethod>(1),
                                           static_cast<WffRewriterExpectedProperty>(1), mask,
                                           BOOL_ENC_CLIENT(MarvoEnv_get_bdd_enc(env)));
      Prop_Rewriter_make_monitor_vars_visible(held.rewriter);
      Prop_Rewriter_initialize_monitor_vars_to_true(held.rewriter);
      // From here on the search works on the rewritten property, while the caller's property
      // receives the result through the held rewriter.
      solved = Prop_Rewriter_rewrite(held.rewriter);
    }
    // The type is read after rewriting, since a property that was not an invariant may have become
    // one.
    const bool invariant = Prop_get_type(solved) == Prop_Invar;
    const int engine = config.engine;
    // The correction stays within the solver family. An invariant moves engines 2 and 3 to 0, and
    // 4 and 5 to 1; any other property moves 0 to 3 and 1 to 5. For example, a non-invariant with
    // engine 2 keeps it.
    int corrected = engine;
    if (invariant && (engine == PSYNTH_ENGINE_BMC || engine == PSYNTH_ENGINE_BMC_KLIVE)) corrected = PSYNTH_ENGINE_IC3;
    if (invariant && (engine == PSYNTH_ENGINE_BMC_SMT || engine == PSYNTH_ENGINE_BMC_SMT_KLIVE)) {
      corrected = PSYNTH_ENGINE_IC3_SMT;
    }
    if (!invariant && engine == PSYNTH_ENGINE_IC3) corrected = PSYNTH_ENGINE_BMC_KLIVE;
    if (!invariant && engine == PSYNTH_ENGINE_IC3_SMT) corrected = PSYNTH_ENGINE_BMC_SMT_KLIVE;
    // Only the message depends on verbosity; the corrected engine is used either way.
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

  // Monotonicity is used for boolean parameters only. A boolean a with an enumerative e and
  // PSYNTH_MONO_POS is therefore searched as a problem with no monotonicity, and this is logged at
  // every verbosity.
  if (!all_bool && config.monotonicity != PSYNTH_MONO_NONE) {
    config.monotonicity = PSYNTH_MONO_NONE;
    Logger_log(logger, "Switching to a not monotonic problem since the parameters are NOT pure boolean\n");
  }

  // Uses the corrected engine, so it has to follow the block above.
  const bool ic3 = config.engine == PSYNTH_ENGINE_IC3 || config.engine == PSYNTH_ENGINE_IC3_SMT;
  // Parameters that are neither boolean nor enumerative, such as reals, are accepted only by an
  // IC3 search on an invariant. With a real parameter and engine 2 without rewriting, the function
  // returns 1 here.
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
  // Declared outside the protected block so that the list can still be released when a fatal
  // report leaves that block early.
  Olist_ptr bits = nullptr;
  // False means that a fatal report ended the block. The lambda captures by reference so that its
  // results reach the code after it.
  const bool ok = ErrorMgr_protect(errors, [&] {
    // With enumerative parameters, the IC3 engines search over boolean variables, so each such
    // parameter is replaced by the bits that encode it. Purely boolean lists need no replacement
    // and take the other branch.
    if (all_bool_or_enum && ic3 && !all_bool) {
      bits = Olist_create();
      BoolEnc_ptr bool_enc = MarvoEnv_get_as<BoolEnc_ptr>(env, ENV_BOOL_ENCODER);
      for (node_ptr p : Olist_range<node_ptr>(params)) {
        if (SymbType_is_boolean(SymbTable_get_var_type(st, p))) {
          // A boolean is its own bit. With a boolean a and an enumerative e encoded in two bits,
          // the list holds three entries: a, then the two bits of e.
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
      // The region speaks of bits at this point; this turns it into one over the original
      // parameters, which is what callers and validation expect.
      if (region != Nil) region = bdd_simplification(env, region, params);
    } else {
      region = Param_compute_region_marked(env, solved, params, config, &complete);
    }
    // The optional simplification is skipped for other parameter types, which a decision diagram
    // over a finite encoding cannot represent.
    if (region != Nil && options->bdd_simplify && all_bool_or_enum) {
      region = bdd_simplification(env, region, params);
    }
  });
  // Runs on success and failure alike, before either return.
  if (bits != nullptr) Olist_destroy(bits);
  if (!ok) {
    set_bmc_pb_length(opts, saved_length);
    return 1;
  }
  // The search may also end normally without a region; that counts as a failure, and the problem
  // is left untouched.
  if (region == Nil) return 1;
  // Region and completeness are stored together, so the flag always describes the region just
  // found.
  PSynthProblem_set_region(problem, region);
  PSynthProblem_set_region_complete(problem, complete);
  return 0;
}

// Returns -1 without a region and 0 in all other cases, including a region found WRONG: the
// verdict is only printed, so callers cannot read it from the result.
int PSynth_validate_result(PSynthProblem_ptr problem, const PSynthOptions* options) {
  node_ptr region = PSynthProblem_get_region(problem);
  if (region == Nil) return -1;
  Prop_ptr property = PSynthProblem_get_property(problem);
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(problem));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr name = PSynthProblem_get_name(problem);
  // A false region makes the implication true for any property, so checking it would prove
  // nothing.
  if (ExprMgr_is_false(exprs, region)) {
    StreamMgr_nprint_output(streams, wff, "The region for \"%N\" is FALSE, I cannot prove if it is CORRECT or WRONG\n",
                            name);
    return 0;
  }
  // The check below asks whether all paths satisfy the implication, which is not what an
  // existential region claims.
  if (PSynthProblem_is_quantifier_existential(problem)) {
    StreamMgr_nprint_output(streams, wff, "The quantifier for \"%N\" is existential, skipping check\n", name);
    return 0;
  }
  PSynthOptions defaults;
  PSynth_init_options(&defaults);
  if (options == nullptr) options = &defaults;
  // For a region a and a property p this is a -> p: valuations outside the region satisfy it
  // trivially, so only those inside are really tested.
  node_ptr implication = ExprMgr_implies(exprs, region, Prop_get_expr(property));
  StreamMgr_nprint_output(streams, wff, "Validating region with property: %N\n", implication);
  // The implication is checked as LTL whatever the kind of the property: an
  // invariant's expression holds in every state, which G of it says.
  Prop_ptr check = Prop_create_partial(
      env,
      Prop_get_type(property) == Prop_Invar ? Wff_make_globally(MarvoEnv_get_node_mgr(env), implication) : implication,
      Prop_Ltl);
  // The check is a temporary property released on return, so the verdict of the validation is
  // recorded there and not on the problem's own property.
  teld::Owned<Prop_destroy> check_held(check);
  // The check is made on the same machines as the original property; any of them may be null.
  Prop_set_scalar_sexp_fsm(check, Prop_get_scalar_sexp_fsm(property));
  Prop_set_bool_sexp_fsm(check, Prop_get_bool_sexp_fsm(property));
  Prop_set_bdd_fsm(check, Prop_get_bdd_fsm(property));
  Prop_set_be_fsm(check, Prop_get_be_fsm(property));
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // A search that ended normally leaves the bound it reached in this option, so a bounded
  // validation that follows goes to that depth unless the option is changed in between.
  const int k = get_bmc_pb_length(opts);
  const int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  // The engine comes from the options and not from the correction made while resolving, so
  // validation may use another engine than the search did.
  switch (options->engine) {
    case PSYNTH_ENGINE_IC3:
    case PSYNTH_ENGINE_BMC_KLIVE: {
      Ic3BrenloxOpts o;
      Ic3_brenlox_opts_init_ltl(&o, env);
      Trace_ptr trace = Ic3_aiger_check_ltl_property_lib(env, check, &o, MarvoEnv_get_bdd_enc(env));
      if (trace != nullptr) {
        TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
        // The property numbers its trace from 1 while the manager's index starts at 0, so trace 3
        // is shown with index 2.
        TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), Prop_get_trace(check) - 1);
      }
      break;
    }
    case PSYNTH_ENGINE_IC3_SMT:
    case PSYNTH_ENGINE_BMC_SMT_KLIVE: {
      Ic3ZoltIc3Opts o;
      Ic3_zoltic3_opts_init_ltl(&o, env);
      Ic3_smt_check_ltl_property(env, check, &o, nullptr, nullptr);
      break;
    }
    case PSYNTH_ENGINE_BMC: {
      // Bounded model checking reads the BE machine; one made from the
      // scalar machine when the property has none.
      if (Prop_get_be_fsm(check) == nullptr) {
        SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(check);
        // The property's own scalar machine is preferred; the environment's is the fallback.
        if (scalar == nullptr) scalar = MarvoEnv_get_sexp_fsm(env);
        teld::Owned<BoolSexpFsm_destroy> bool_fsm(BoolSexpFsm_create_from_scalar_fsm(
            scalar, MarvoEnv_get_bdd_enc(env), SymbTable_get_layer(MarvoEnv_get_symb_table(env), "model")));
        teld::Owned<BeFsm_destroy> be_fsm(BeFsm_create_from_sexp_fsm(MarvoEnv_get_be_enc(env), bool_fsm.get()));
        Prop_set_be_fsm(check, be_fsm.get());
      }
      Bmc_GenSolveLtl(env, check, k, loop, true, true, BMC_DUMP_NONE, nullptr);
      break;
    }
    case PSYNTH_ENGINE_BMC_SMT:
      Zoltrix_bmc_check_ltl(env, check, k, loop, 0, false, BMC_DUMP_NONE, nullptr);
      break;
    default:
      error_unreachable_code();
  }
  // A bounded run that meets no counterexample within k steps says nothing about longer paths, so
  // any status other than true or false is reported as no proof, not as a correct region.
  switch (Prop_get_status(check)) {
    case Prop_True:
      StreamMgr_nprint_output(streams, wff, "The region for \"%N\" is CORRECT\n", name);
      break;
    case Prop_False:
      StreamMgr_nprint_output(streams, wff, "The region for \"%N\" is WRONG\n", name);
      break;
    default:
      StreamMgr_nprint_output(streams, wff, "There is NO proof that the region for \"%N\" is CORRECT\n", name);
      break;
  }
  return 0;
}
