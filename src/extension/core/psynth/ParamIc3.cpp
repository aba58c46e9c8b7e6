// Parameter regions by parametric IC3 over the AIG collection and the SMT
// engine, with the callbacks that hand the engines the parameters and
// relay their regions; the IC3 completeness check of a found region.
#include "extension/core/psynth/ParamIc3.h"

#include <cstdio>
#include <string>
#include <vector>

#include "aig/graph/aiger_c.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "extension/core/aig/Duz2Aig.h"
#include "extension/core/ic3/Ic3Aiger.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/psynth/PSynthProblem.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Owned.h"

namespace {

ExprMgr_ptr exprs(MarvoEnv_ptr env) { return MarvoEnv_get_expr_mgr(env); }

bool verbose_above(MarvoEnv_ptr env, int level) { return opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), level); }

// Nil means that the engine gave no region. It passes through unnegated, so a failed search can't
// come back as a formula.
node_ptr negation_of(MarvoEnv_ptr env, node_ptr region) {
  return region == Nil ? Nil : ExprMgr_not(exprs(env), region);
}

// The model variable of an AIGER literal, negated when the literal is.
node_ptr aig_literal(MarvoEnv_ptr env, Duz2Aig_ptr translator, unsigned lit) {
  // The lowest bit of an AIGER literal is its sign. Literal 7 is looked up as 6 and the variable
  // found is negated, while literal 6 gives the variable itself. A literal without a model
  // variable gives Nil, which each caller has to handle.
  aiger* model = Duz2Aig_get_aiger_manager(translator);
  node_ptr var = Duz2Aig_lit_to_var(translator, lit & ~1U, aiger_is_reencoded(model) != 0);
  if (var == Nil) return Nil;
  return (lit & 1U) != 0 ? ExprMgr_not(exprs(env), var) : var;
}

// ---- AIG engines ----

}  // namespace

// Runs before the search and fills the engine handle and translator into the shared context. The
// relays registered below receive only that context and need the translator to turn literals back
// into model variables.
void param_ic3_setup_fun(Duz2Aig_ptr translator, brenlox_prover** handle, int, void* data) {
  auto* ctx = static_cast<ParamIc3Context*>(data);
  ctx->handle = *handle;
  ctx->translator = translator;
  brenlox_prover* h = *handle;
  // The engine names parameters by their AIGER variable index.
  std::string list;
  for (node_ptr p : Olist_range<node_ptr>(ctx->params)) {
    // Halving a literal drops its sign bit and leaves the variable index, so parameters at
    // literals 6 and 10 give the list "3 5 ".
    list += std::to_string(Duz2Aig_var_to_lit(translator, p) / 2);
    list += ' ';
  }
  brenlox_setopt(h, "-paramic3-params-list", list.c_str());
  if (ctx->config.monotonicity == PSYNTH_MONO_NEG) {
    brenlox_setopt(h, "-paramic3-monotonic", "1");
    brenlox_setopt(h, "-paramic3-monotonic-layering", "1");
    // The engine reads an unsigned count: -1 (no bound) is its largest.
    brenlox_setopt(h, "-paramic3-monotonic-atmost", std::to_string(static_cast<unsigned>(ctx->config.atmost)).c_str());
  }
  // A bound of 0 or more is taken as asked. A negative one falls back to the BMC length among the
  // environment's options.
  const int depth = ctx->config.bound >= 0 ? ctx->config.bound : get_bmc_pb_length(MarvoEnv_get_opts_handler(ctx->env));
  brenlox_setopt(h, "-parambmc-maxdepth", std::to_string(depth).c_str());
  brenlox_setopt(h, "-bmc-incr-unroll", "0");
  if (ctx->config.region_cb != nullptr || ctx->config.layer_cb != nullptr) {
    // Both relays are registered as soon as one callback is set, so each checks its own for null.
    // A missing callback answers 1, the same as a callback that returned true.
    brenlox_set_param_region_callbacks(
        h,
        [](const int* literals, void* user) -> int {
          auto* c = static_cast<ParamIc3Context*>(user);
          if (c->config.region_cb == nullptr) return 1;
          // The relay owns this list and destroys it on return, so a region callback that wants to
          // keep the cube must copy it.
          teld::Owned<Olist_destroy> cube(Olist_create());
          // The literals end at the first 0. One without a model variable is left out of the cube,
          // whereas the witness callback gives up the whole region in that case.
          for (const int* l = literals; *l != 0; ++l) {
            node_ptr lit = aig_literal(c->env, static_cast<Duz2Aig_ptr>(c->translator), static_cast<unsigned>(*l));
            if (lit != Nil) Olist_append(cube.get(), lit);
          }
          return c->config.region_cb(cube.get(), c->config.user_data) ? 1 : 0;
        },
        [](int layer, void* user) -> int {
          auto* c = static_cast<ParamIc3Context*>(user);
          if (c->config.layer_cb == nullptr) return 1;
          return c->config.layer_cb(layer, c->config.user_data) ? 1 : 0;
        },
        ctx);
  }
  brenlox_setopt(h, "-u", "1");
}

// Turns the engine's outcome into ctx->region. Status 1 gives FALSE and status 0 the translated
// proof. With any other status, or without a witness, the region stays Nil, which callers read as
// no answer.
void param_ic3_witness_fun(Duz2Aig_ptr translator, brenlox_prover** handle, int status, void* data) {
  auto* ctx = static_cast<ParamIc3Context*>(data);
  MarvoEnv_ptr env = ctx->env;
  if (status == 1) {
    ctx->region = ExprMgr_false(exprs(env));
    return;
  }
  if (status != 0) return;
  int* witness = brenlox_witness(*handle);
  if (witness == nullptr) return;
  // The engine allocated the witness, so it has to go back through brenlox_free. The guard does
  // this on the early return inside the loop as well.
  struct Free {
    int* w;
    ~Free() { brenlox_free(w); }
  } held{witness};
  // Clauses, each ended by 0, the whole by one more 0.
  node_ptr region = ExprMgr_true(exprs(env));
  // The inner loop stops on the 0 that closes a clause and the outer step moves past it, so a
  // second 0 there ends the walk. The witness 2 5 0 7 0 0 reads as (a | !b) & !c, with a, b and c
  // the variables of literals 2, 4 and 6. A witness that starts with 0 leaves the region TRUE.
  for (const int* c = witness; *c != 0; ++c) {
    node_ptr clause = ExprMgr_false(exprs(env));
    for (; *c != 0; ++c) {
      node_ptr lit = aig_literal(env, translator, static_cast<unsigned>(*c));
      if (lit == Nil) return;  // a literal of no model variable: no region
      clause = ExprMgr_or(exprs(env), clause, lit);
    }
    region = ExprMgr_and(exprs(env), region, clause);
  }
  // Stored only after every clause has been translated, so a half-built conjunction is not taken
  // for a region.
  ctx->region = region;
}

namespace {

// Shared by both AIG entry points, which differ only in the engine name. The result arrives
// through the witness callback in ctx, not as a return value of the check.
node_ptr aig_compute_region(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, const ParamConfig& config,
                            const char* engine) {
  Ic3BrenloxOpts options;
  Ic3_brenlox_opts_init_invar(&options, env);
  options.cex = false;
  options.simplify = 0;
  options.mic_tuning = false;
  options.max_solvers = 1;
  options.unroll = 1;
  options.abstraction = false;
  options.engine = engine;
  if (verbose_above(env, 1)) options.verbosity = 1;
  Prop_ptr checked = get_prop_tocheck(env, property, config.universal);
  // Only the negated copy made for an existential request is owned here. For a universal one,
  // checked is the caller's own property and must not be destroyed.
  teld::Owned<Prop_destroy> held(checked != property ? checked : nullptr);
  // Both callbacks and the relays hold a pointer to this local, so it has to outlive the check
  // below.
  ParamIc3Context ctx;
  ctx.env = env;
  ctx.property = checked;
  ctx.params = params;
  ctx.config = config;
  Ic3_aiger_check_invar_property_lib_extended(env, checked, &options, MarvoEnv_get_bdd_enc(env), param_ic3_setup_fun,
                                              &ctx, param_ic3_witness_fun, &ctx);
  // For an existential request the engine proved the negated property, so the answer is the
  // complement. A proved region FALSE becomes TRUE, and Nil stays Nil.
  return config.universal ? ctx.region : negation_of(env, ctx.region);
}

// ---- SMT engine ----

int param_ic3_smt_setup_fun(zolt_ic3* handle, ZoltEnc_ptr enc, int, void* data) {
  auto* ctx = static_cast<ParamIc3Context*>(data);
  ctx->handle = *handle;
  ctx->translator = enc;
  zolt_ic3 h = *handle;
  zolt_env e = ZoltEnc_get_environment(enc);
  // Stays true only while every parameter is boolean, and is true for an empty list. It picks the
  // engine mode at the end of the set-up.
  bool all_bool = true;
  for (node_ptr p : Olist_range<node_ptr>(ctx->params)) {
    zolt_term term = ZoltEnc_expr_to_term(enc, p);
    if (ZOLT_ERROR_TERM(term)) return -1;
    all_bool = all_bool && zolt_is_bool_type(e, zolt_term_get_type(term)) != 0;
    if (zolt_ic3_add_param(h, term) != 0) return -1;
  }
  const ParamConfig& c = ctx->config;
  if (zolt_ic3_setopt(h, "ic3param.param_blk_ptrace", "false") != 0) return -1;
  if (zolt_ic3_setopt(h, "ic3param.param_minreg", "false") != 0) return -1;
  if (zolt_ic3_setopt(h, "ic3param.param_monotonic", c.monotonicity == PSYNTH_MONO_NEG ? "true" : "false") != 0) {
    return -1;
  }
  // A negative count means no limit, and the option is then not set at all. The AIG set-up passes
  // the largest unsigned value instead.
  if (c.atmost >= 0 && zolt_ic3_setopt(h, "ic3param.param_monotonic_atmost", std::to_string(c.atmost).c_str()) != 0) {
    return -1;
  }
  // Layering needs both the configuration flag and some monotonicity, in either direction. The
  // monotonic option above is switched on for PSYNTH_MONO_NEG alone.
  const bool layering = c.monotonicity != PSYNTH_MONO_NONE && c.layering;
  if (zolt_ic3_setopt(h, "ic3param.param_monotonic_layering", layering ? "true" : "false") != 0) return -1;
  if (verbose_above(ctx->env, 1) && zolt_ic3_set_verbosity(h, 1) != 0) return -1;
  if (c.region_cb != nullptr || c.layer_cb != nullptr) {
    const int rc = zolt_ic3_set_param_region_callbacks(
        h,
        [](zolt_term region, void* user) -> int {
          auto* x = static_cast<ParamIc3Context*>(user);
          if (x->config.region_cb == nullptr) return 1;
          auto* encoder = static_cast<ZoltEnc_ptr>(x->translator);
          node_ptr expr = ZoltEnc_term_to_untimed_expr(encoder, region);
          // Negation normal form pushes negations down to the leaves and so brings hidden
          // conjunctions to the top. !(a | b) becomes !a & !b and is split into two cube members.
          node_ptr nnf = zolt_bmc_make_nnf(BaseEnc_get_symb_table(BASE_ENC(ZoltEnc_get_bdd_enc(encoder))), expr);
          // The top-level conjuncts, nested conjunctions opened, left to
          // right.
          teld::Owned<Olist_destroy> cube(Olist_create());
          std::vector<node_ptr> stack{nnf};
          while (!stack.empty()) {
            node_ptr f = stack.back();
            stack.pop_back();
            if (f != Nil && node_get_type(f) == AND) {
              // The right side is pushed first so that the left one is popped first. (a & b) & c
              // pushes c, then a & b, which opens into b and a, and the cube receives a, b, c.
              stack.push_back(cdr(f));
              stack.push_back(car(f));
            } else {
              Olist_append(cube.get(), f);
            }
          }
          return x->config.region_cb(cube.get(), x->config.user_data) ? 1 : 0;
        },
        [](int layer, void* user) -> int {
          auto* x = static_cast<ParamIc3Context*>(user);
          if (x->config.layer_cb == nullptr) return 1;
          return x->config.layer_cb(layer, x->config.user_data) ? 1 : 0;
        },
        ctx);
    if (rc != 0) return -1;
  }
  // Mode 3 (parameter synthesis with implicit abstraction) serves boolean
  // parameters only.
  if (zolt_ic3_init(h, all_bool ? 3 : 2) != 0) return -1;
  // Returned only after zolt_ic3_init has succeeded, as this set-up does the initialisation
  // itself.
  return IC3_SMT_SETUP_INITIALISED;
}

int param_ic3_smt_witness_fun(zolt_ic3* handle, ZoltEnc_ptr enc, int status, void* data) {
  auto* ctx = static_cast<ParamIc3Context*>(data);
  MarvoEnv_ptr env = ctx->env;
  if (status == 1) {
    ctx->region = ExprMgr_false(exprs(env));
    return 0;
  }
  if (status == 0) {
    zolt_term* witness = zolt_ic3_witness(*handle);
    if (witness == nullptr) return 0;
    // Only the first term of the witness is read. An error term leaves the region Nil.
    if (!ZOLT_ERROR_TERM(witness[0])) ctx->region = ZoltEnc_term_to_untimed_expr(enc, witness[0]);
    // The array is released only after its first term has been translated.
    zolt_free(witness);
    return 0;
  }
  // Any status other than 0 and 1 is a failure. The region stays Nil, the engine's message is
  // printed, or an empty text if it has none, and the status is handed back.
  const char* why = zolt_ic3_last_error_message(*handle);
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parameter syntesis failure: %s\n", why != nullptr ? why : "");
  return status;
}

// ---- The restricted model of the completeness check ----

// The environment's stream manager replaced by one writing to "/dev/null"
// (or "nul") while the engine runs below verbose level 1; the user's comes
// back on every way out.
class SilentStreams {
 public:
  explicit SilentStreams(MarvoEnv_ptr env) : env_(env) {
    // Above verbose level 0 the user's streams stay in place. silent_ then remains null, which
    // tells the destructor that there is nothing to restore.
    if (verbose_above(env, 0)) return;
    std::FILE* out = open_sink();
    if (out == nullptr) return;
    std::FILE* err = open_sink();
    // Either both sinks open or neither is used. The first is closed here because no stream
    // manager has taken it over yet.
    if (err == nullptr) {
      std::fclose(out);
      return;
    }
    silent_ = StreamMgr_create();
    StreamMgr_set_output_stream(silent_, out);
    StreamMgr_set_error_stream(silent_, err);
    // The user's manager is taken out of the environment and kept in saved_ without being
    // destroyed, as the destructor puts the same one back.
    saved_ = MarvoEnv_remove_value(env, ENV_STREAM_MANAGER);
    MarvoEnv_set_value(env, ENV_STREAM_MANAGER, silent_);
  }
  ~SilentStreams() {
    if (silent_ == nullptr) return;
    // The silent manager leaves the environment before it is destroyed, so the environment does
    // not point at a dead manager.
    MarvoEnv_remove_value(env_, ENV_STREAM_MANAGER);
    MarvoEnv_set_value(env_, ENV_STREAM_MANAGER, saved_);
    StreamMgr_destroy(silent_);
  }
  // A copy would restore the saved manager and destroy the silent one a second time.
  SilentStreams(const SilentStreams&) = delete;
  SilentStreams& operator=(const SilentStreams&) = delete;

 private:
  static std::FILE* open_sink() {
    // Without /dev/null a private temporary takes the text, never a file
    // of the working directory.
    std::FILE* f = std::fopen("/dev/null", "w");
    // tmpfile can fail as well. The null is passed on and the constructor then leaves the user's
    // streams alone.
    return f != nullptr ? f : std::tmpfile();
  }
  MarvoEnv_ptr env_;
  StreamMgr_ptr silent_ = nullptr;
  void* saved_ = nullptr;
};

// A new property of the property's expression and kind over the model
// restricted to the valuations outside found: INIT and INVAR NOT found
// composed with the property's machine. The boolean machine comes along
// over the SAT solver.
Prop_ptr restricted_property(MarvoEnv_ptr env, node_ptr found, Prop_ptr property, bool with_bool) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  node_ptr outside = ExprMgr_not(exprs(env), found);
  teld::Owned<FlatHierarchy_destroy> fh(FlatHierarchy_create(st));
  FlatHierarchy_set_init(fh.get(), outside);
  FlatHierarchy_set_invar(fh.get(), outside);
  FlatHierarchy_set_trans(fh.get(), ExprMgr_true(exprs(env)));
  // The machine is built over the variables that found depends on, so each of them has to be added
  // to the hierarchy first.
  Set_t vars = Formula_GetDependencies(st, found, Nil);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(fh.get(), static_cast<node_ptr>(Set_GetMember(vars, it)));
  }
  teld::Owned<SexpFsm_destroy> restriction(
      FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(env), fh.get(), FlatHierarchy_get_vars(fh.get())));
  // The set is released only after the hierarchy has been filled from it.
  Set_ReleaseSet(vars);
  SexpFsm_ptr model = Prop_get_scalar_sexp_fsm(property);
  // A property without a machine of its own is checked on the environment's machine.
  if (model == nullptr) model = MarvoEnv_get_sexp_fsm(env);
  teld::Owned<SexpFsm_destroy> restricted(SexpFsm_copy(restriction.get()));
  SexpFsm_apply_synchronous_product(restricted.get(), model);
  Prop_ptr result = Prop_create_partial(env, Prop_get_expr(property), Prop_get_type(property));
  // The completeness check skips the boolean machine for the SMT engine and builds it for the AIG
  // one. get_region_with_ic3 always asks for it, since it runs the AIG engine.
  if (with_bool) {
    teld::Owned<BoolSexpFsm_destroy> bool_fsm(BoolSexpFsm_create_from_scalar_fsm(
        restricted.get(), MarvoEnv_get_bdd_enc(env), SymbTable_get_layer(st, "model")));
    Prop_set_bool_sexp_fsm(result, bool_fsm.get());
  }
  Prop_set_scalar_sexp_fsm(result, restricted.get());
  return result;
}

// A trace state's assignments of boolean variables as literals (v = TRUE
// as v, v = FALSE as !v), so that the parameters true in it are found by
// name; other conjuncts stay.
node_ptr as_literals(MarvoEnv_ptr env, node_ptr e) {
  if (e == Nil) return Nil;
  ExprMgr_ptr em = exprs(env);
  switch (node_get_type(e)) {
    case AND:
      return ExprMgr_and(em, as_literals(env, car(e)), as_literals(env, cdr(e)));
    case EQUAL:
      // (p = TRUE & q = FALSE) & n = 3 becomes (p & !q) & n = 3. An equality with a value other
      // than TRUE or FALSE is returned as it is.
      if (ExprMgr_is_true(em, cdr(e))) return car(e);
      if (ExprMgr_is_false(em, cdr(e))) return ExprMgr_not(em, car(e));
      return e;
    default:
      return e;
  }
}

}  // namespace

// Callers find out whether they own the result by comparing it with the property they passed in,
// so the universal case must return that same pointer.
Prop_ptr get_prop_tocheck(MarvoEnv_ptr env, Prop_ptr property, bool universal) {
  if (universal) return property;
  Prop_ptr negated =
      Prop_create_partial(env, ExprMgr_not(exprs(env), Prop_get_expr(property)), Prop_get_type(property));
  Prop_set_scalar_sexp_fsm(negated, Prop_get_scalar_sexp_fsm(property));
  Prop_set_bool_sexp_fsm(negated, Prop_get_bool_sexp_fsm(property));
  Prop_set_bdd_fsm(negated, Prop_get_bdd_fsm(property));
  Prop_set_be_fsm(negated, Prop_get_be_fsm(property));
  return negated;
}

node_ptr param_ic3_compute_region(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config) {
  return aig_compute_region(env, property, params, config, "paramic3");
}

node_ptr param_bmc_ic3_compute_region(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config) {
  return aig_compute_region(env, property, params, config, "parambmcic3");
}

// Follows the same path as the AIG version, with the SMT driver and its callbacks. ctx must live
// through the check, and the region is complemented for an existential request.
node_ptr param_ic3_smt_compute_region(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config) {
  Ic3ZoltIc3Opts options;
  Ic3_zoltic3_opts_init_invar(&options, env);
  options.cex = false;
  Prop_ptr checked = get_prop_tocheck(env, property, config.universal);
  teld::Owned<Prop_destroy> held(checked != property ? checked : nullptr);
  ParamIc3Context ctx;
  ctx.env = env;
  ctx.property = checked;
  ctx.params = params;
  ctx.config = config;
  Ic3_smt_check_invar_property_extended(env, checked, &options, param_ic3_smt_setup_fun, &ctx,
                                        param_ic3_smt_witness_fun, &ctx);
  return config.universal ? ctx.region : negation_of(env, ctx.region);
}

node_ptr check_compleness_with_ic3(MarvoEnv_ptr env, node_ptr found, Prop_ptr property, Olist_ptr params, int bound,
                                   bool smt) {
  (void)bound;
  Prop_ptr work = restricted_property(env, found, property, !smt);
  teld::Owned<Prop_destroy> work_held(work);
  // Records the type before any check runs. The type is read again after the LTL check, because
  // that check may have turned the property into an invariant.
  const bool invariant = Prop_get_type(work) == Prop_Invar;
  Ic3BrenloxOpts aig;
  Ic3ZoltIc3Opts zolt;
  if (invariant) {
    Ic3_brenlox_opts_init_invar(&aig, env);
    Ic3_zoltic3_opts_init_invar(&zolt, env);
  } else {
    Ic3_brenlox_opts_init_ltl(&aig, env);
    Ic3_zoltic3_opts_init_ltl(&zolt, env);
  }
  aig.verbosity = verbose_above(env, 0) ? 1 : 0;
  // The AIG engine's counterexample is built (and printed only above
  // verbose level 0): its last state names the parameters of the
  // violation that remains.
  aig.cex = true;
  aig.simplify = 1;
  aig.mic_tuning = false;
  aig.abstraction = false;
  aig.live_extract_max = 1;
  zolt.cex = false;
  // Switches off the liveness settings of both engines, whichever one runs. It is called just
  // before the invariant check, for a property that began as an invariant as well as for one that
  // became one.
  auto liveness_off = [&] {
    aig.live = false;
    aig.klive_bmc = false;
    aig.live_extract = false;
    zolt.live = false;
  };
  Trace_ptr trace = nullptr;
  {
    // The silence lasts for this block only, so the user's streams are back before anything after
    // it is reported.
    SilentStreams silent(env);
    BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
    if (!invariant) {
      if (smt) {
        Ic3_smt_check_ltl_property(env, work, &zolt, nullptr, nullptr);
      } else {
        trace = Ic3_aiger_check_ltl_property_lib(env, work, &aig, enc);
      }
    }
    // A property the check found to be an invariant is checked once more as
    // one, without the liveness settings.
    if (Prop_get_type(work) == Prop_Invar) {
      liveness_off();
      if (smt) {
        Ic3_smt_check_invar_property(env, work, &zolt, nullptr, nullptr);
      } else {
        // For a property that became an invariant, this trace replaces the one from the LTL check.
        trace = Ic3_aiger_check_invar_property_lib(env, work, &aig, enc);
      }
    }
  }
  // work is destroyed on return, so its outcome has to be copied to the caller's property.
  Prop_set_status(property, Prop_get_status(work));
  // The SMT branch does not set a trace, so it always returns Nil here and the caller learns the
  // outcome from the property's status.
  if (trace == nullptr) return Nil;
  if (verbose_above(env, 0)) {
    TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
    // The property numbers its trace from 1 and the plugin takes an index from 0, so trace 1 is
    // passed as 0.
    TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), Prop_get_trace(work) - 1);
  }
  // Frozen variables keep one value along the whole trace, so the last state speaks for every
  // state.
  node_ptr frozen = TraceUtils_fetch_as_sexp(trace, Trace_last_iter(trace), TRACE_SECTION_MASK(SECT_FROZEN_VARS));
  // The steps build on each other: p = TRUE & q = FALSE becomes p & !q, and the filter then keeps
  // p if it is a parameter and replaces !q by TRUE.
  return get_param_solution_int(env, as_literals(env, Wff2Nnf(env, frozen)), params);
}

// Builds the restricted model and runs the parametric engine on it, then hands the check's status
// to the caller's property before the temporary one is destroyed. Nil means that no region was
// found.
node_ptr get_region_with_ic3(MarvoEnv_ptr env, node_ptr found, Prop_ptr property, Olist_ptr params,
                             ParamConfig config) {
  Prop_ptr work = restricted_property(env, found, property, true);
  teld::Owned<Prop_destroy> work_held(work);
  node_ptr region = Nil;
  {
    SilentStreams silent(env);
    region = param_ic3_compute_region(env, work, params, config);
  }
  Prop_set_status(property, Prop_get_status(work));
  return region;
}

node_ptr get_param_solution_int(MarvoEnv_ptr env, node_ptr e, Olist_ptr params) {
  if (e == Nil) return Nil;
  switch (node_get_type(e)) {
    case AND:
      return ExprMgr_and(exprs(env), get_param_solution_int(env, car(e), params),
                         get_param_solution_int(env, cdr(e), params));
    // TRUE is neutral in a conjunction, so a dropped literal disappears without changing the rest:
    // p & !q gives p & TRUE.
    case NOT:
      return ExprMgr_true(exprs(env));
    case DOT:
      for (node_ptr p : Olist_range<node_ptr>(params)) {
        // Compares node pointers, not names, so the parameter list must hold the very nodes that
        // the expression uses.
        if (p == e) return e;
      }
      return ExprMgr_true(exprs(env));
    // Any other kind is returned whole and not searched, so a disjunction keeps the negations
    // inside it.
    default:
      return e;
  }
}

NodeList_ptr get_sub_formulas(MarvoEnv_ptr env, node_ptr e, NodeList_ptr list, int kind) {
  // A leaf returns the list as it came, so a caller that passes null gets null back and has to
  // check for it.
  if (e == Nil || node_is_leaf(e)) return list;
  const int type = node_get_type(e);
  if (type == ATOM || type == NUMBER || type == DOT) return list;
  // Created at the first compound node, before any match is known, so the result can also be an
  // empty list.
  if (list == nullptr) list = NodeList_create();
  if (type == kind) {
    NodeList_append(list, e);
    // A match is not opened any further. For the kind AND, (a & b) | (c & d) gives two entries,
    // while (a & b) & c gives one, the whole formula.
    return list;
  }
  list = get_sub_formulas(env, car(e), list, kind);
  return get_sub_formulas(env, cdr(e), list, kind);
}
