// The timed pattern checks: each pattern instance becomes one LTL property
// over the model and a fresh real clock, checked by K-Zeno so that only
// time-divergent runs count; and the clock-divergence check, a plain SMT
// IC3 invariant check of clock <= bound.
#include <memory>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/kervil/kervilLayer.h"
#include "kit/Owned.h"

namespace {

const char* const kPatternLayer = "_layer_kervil_patterns";

// The operands a pattern formula is built from.
struct PatternTerms {
  ExprMgr_ptr em;
  NodeMgr_ptr nodes;
  SymbTable_ptr st;
  node_ptr clock;  // the pattern clock c
  node_ptr sync;   // next(c) - c = next(t) - t
  node_ptr op(int kind, node_ptr a, node_ptr b = Nil) const { return NodeMgr_find_node(nodes, kind, a, b); }
};

using PatternBuilder = node_ptr (*)(const PatternTerms& x, node_ptr p, node_ptr q, node_ptr bound);

// The steps every pattern shares: the clock's layer, the monitor, the
// property over the product and its K-Zeno check. The layer is declared
// first so that it goes last, after the property and the machine that
// speak of it.
KervilPatternResult* check_pattern(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr q, node_ptr bound,
                                   KervilZenoOpts opts, bool two_formulas, PatternBuilder build) {
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env);
  if (enc == nullptr) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "the SMT encoding of the model is not built");
  }
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  KervilArtifactLayer layer(env, enc, kPatternLayer);
  node_ptr clock = layer.declare_real("kervil_pattern_clock_");
  std::vector<node_ptr> vars{clock};
  // The two-formula patterns keep a second clock, which no constraint
  // reads yet.
  if (two_formulas) vars.push_back(layer.declare_real("kervil_pattern_t_"));
  layer.commit();

  // The monitor has no constraint of its own: the clock's behaviour is
  // in the formula, and the product only brings its variables in.
  teld::Owned<FlatHierarchy_destroy> fh(FlatHierarchy_create(st));
  for (node_ptr v : vars) FlatHierarchy_add_var(fh.get(), v);
  teld::Owned<SexpFsm_destroy> monitor(SexpFsm_create(fh.get(), FlatHierarchy_get_vars(fh.get())));
  teld::Owned<SexpFsm_destroy> product(SexpFsm_copy(fsm));
  SexpFsm_apply_synchronous_product(product.get(), monitor.get());

  node_ptr time = opts.param.time_var;
  PatternTerms x{em, MarvoEnv_get_node_mgr(env), st, clock, Nil};
  x.sync = ExprMgr_equal(em, ExprMgr_minus(em, ExprMgr_next(em, clock, st), clock),
                         ExprMgr_minus(em, ExprMgr_next(em, time, st), time), st);
  node_ptr formula = build(x, p, q, bound);
  teld::Owned<Prop_destroy> prop(Prop_create_partial(env, formula, Prop_Ltl));
  Prop_set_scalar_sexp_fsm(prop.get(), product.get());
  if (opts.verbosity >= 2) {
    StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "LTL for the pattern: %N\n",
                            formula);
  }
  opts.compute_cex = true;
  opts.param.bmc_lockstep = true;
  if (kervil_check_ltl_property_kzeno_any_lasso(env, prop.get(), opts) != 0) return nullptr;
  auto result = std::make_unique<KervilPatternResult>(KervilPatternResult{1, -1});
  result->status = Prop_get_status(prop.get()) == Prop_True ? 2 : Prop_get_status(prop.get()) == Prop_False ? 3 : 1;
  if (Prop_get_trace(prop.get()) > 0) result->trace = Prop_get_trace(prop.get()) - 1;
  return result.release();
}

node_ptr zero_of(const PatternTerms& x) { return ExprMgr_number(x.em, 0); }

// (c = 0) -> !((Sync & !P) U (c > T))
node_ptr existence(const PatternTerms& x, node_ptr p, node_ptr, node_ptr bound) {
  ExprMgr_ptr em = x.em;
  node_ptr until = x.op(UNTIL, ExprMgr_and(em, x.sync, ExprMgr_not(em, p)), ExprMgr_gt(em, x.clock, bound));
  return ExprMgr_implies(em, ExprMgr_equal(em, x.clock, zero_of(x), x.st), ExprMgr_not(em, until));
}

// (c = 0) -> !(Sync U ((c <= T) & !P))
node_ptr universality(const PatternTerms& x, node_ptr p, node_ptr, node_ptr bound) {
  ExprMgr_ptr em = x.em;
  node_ptr until = x.op(UNTIL, x.sync, ExprMgr_and(em, ExprMgr_le(em, x.clock, bound, x.st), ExprMgr_not(em, p)));
  return ExprMgr_implies(em, ExprMgr_equal(em, x.clock, zero_of(x), x.st), ExprMgr_not(em, until));
}

// !F (((0 = c) & P) & (((Y Sync) & !Q) S (c < -T)))
node_ptr precedence(const PatternTerms& x, node_ptr p, node_ptr q, node_ptr bound) {
  ExprMgr_ptr em = x.em;
  node_ptr since = x.op(SINCE, ExprMgr_and(em, x.op(OP_PREC, x.sync), ExprMgr_not(em, q)),
                        ExprMgr_lt(em, x.clock, ExprMgr_unary_minus(em, bound)));
  node_ptr at = ExprMgr_and(em, ExprMgr_and(em, ExprMgr_equal(em, zero_of(x), x.clock, x.st), p), since);
  return ExprMgr_not(em, x.op(OP_FUTURE, at));
}

// !F (((c = 0) & P) & ((Sync & !Q) U (c > T)))
node_ptr response_global(const PatternTerms& x, node_ptr p, node_ptr q, node_ptr bound) {
  ExprMgr_ptr em = x.em;
  node_ptr until = x.op(UNTIL, ExprMgr_and(em, x.sync, ExprMgr_not(em, q)), ExprMgr_gt(em, x.clock, bound));
  node_ptr at = ExprMgr_and(em, ExprMgr_and(em, ExprMgr_equal(em, x.clock, zero_of(x), x.st), p), until);
  return ExprMgr_not(em, x.op(OP_FUTURE, at));
}

}  // namespace

void KervilPatternResult_destroy(KervilPatternResult* self) { delete self; }
void KervilClockDivergenceResult_destroy(KervilClockDivergenceResult* self) { delete self; }

KervilPatternResult* kervilPatterns_check_existence(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr bound,
                                                    KervilZenoOpts opts) {
  return check_pattern(env, fsm, p, Nil, bound, opts, false, existence);
}

KervilPatternResult* kervilPatterns_check_universality(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr bound,
                                                       KervilZenoOpts opts) {
  return check_pattern(env, fsm, p, Nil, bound, opts, false, universality);
}

KervilPatternResult* kervilPatterns_check_absence(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr bound,
                                                  KervilZenoOpts opts) {
  return kervilPatterns_check_universality(env, fsm, ExprMgr_not(MarvoEnv_get_expr_mgr(env), p), bound, opts);
}

KervilPatternResult* kervilPatterns_check_precedence(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr q,
                                                     node_ptr bound, KervilZenoOpts opts) {
  return check_pattern(env, fsm, p, q, bound, opts, true, precedence);
}

KervilPatternResult* kervilPatterns_check_response_global(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr p, node_ptr q,
                                                          node_ptr bound, KervilZenoOpts opts) {
  return check_pattern(env, fsm, p, q, bound, opts, true, response_global);
}

KervilClockDivergenceResult* kervil_check_clock_divergence(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr clock,
                                                           node_ptr bound, bool synthesise, int max_k, int verbosity) {
  auto result = std::make_unique<KervilClockDivergenceResult>(KervilClockDivergenceResult{false, false, Nil, -1});
  if (synthesise) {
    // No bound is synthesised: the answer is unknown, never a verdict
    // about a bound nobody gave.
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Synthesis is not implemented yet.\n");
    return result.release();
  }
  if (clock == Nil || bound == Nil) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "a clock and its bound are needed");
  }
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  teld::Owned<Prop_destroy> invar(
      Prop_create_partial(env, ExprMgr_le(em, clock, bound, SexpFsm_get_symb_table(fsm)), Prop_Invar));
  Prop_set_scalar_sexp_fsm(invar.get(), fsm);
  Ic3ZoltIc3Opts o;
  Ic3_zoltic3_opts_init_invar(&o, env);
  o.cex = true;
  o.verbosity = verbosity;
  o.max_frames = max_k > 0 ? max_k : 0;
  if (Ic3_smt_check_invar_property(env, invar.get(), &o, nullptr, nullptr) != 0) {
    if (verbosity > 1) StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Failure calling IC3.\n");
    return nullptr;
  }
  switch (Prop_get_status(invar.get())) {
    case Prop_True:
      result->completed = true;
      result->bounded = true;
      result->bound = bound;
      break;
    case Prop_False:
      result->completed = true;
      if (Prop_get_trace(invar.get()) > 0) result->trace = Prop_get_trace(invar.get()) - 1;
      break;
    case Prop_Unchecked:
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "reached invalid code");
  }
  return result.release();
}
