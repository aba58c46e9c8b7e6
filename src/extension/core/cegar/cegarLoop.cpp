// The CEGAR loop: abstract the property, check it on the abstraction with
// the BDD engine, hand each abstract counterexample to the SMT refiner and
// add what it proposes, until a verdict or a stop.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptScope.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/cegar/cegar.h"
#include "extension/core/cegar/refzolt/Refzolt.h"
#include "extension/core/zoltrix/TavoxTheory.h"

namespace {

// The theories interpolation refinement handles: pure Boolean, mixed
// integer and real arithmetic, bit-vectors.
constexpr int kItpTheories = 1 | 8 | 16;

// Everything a loop owns, released on every way out (a report unwinds
// through here to the caller's region).
struct LoopScope {
  CegarCtx* ctx = nullptr;
  Refzolt_ptr refiner = nullptr;
  ~LoopScope() {
    // The refiner goes first, because unmaking it takes its fairness layer out of the concrete
    // environment's encodings.
    if (refiner != nullptr) {
      if (Refzolt_is_made(refiner)) Refzolt_unmake(refiner);
      Refzolt_destroy(refiner);
    }
    // The machines come from the abstract environment, so the property lets go of them and is
    // destroyed before the manager drops the abstraction.
    if (ctx->abstract_prop != nullptr) {
      take_machines(ctx->abstract_prop);
      Prop_destroy(ctx->abstract_prop);
    }
    // Needed when a report unwinds between AbstractionMgr_make and its matching unmake; the loop's
    // own exits have already unmade the abstraction.
    if (AbstractionMgr_has_been_made(ctx->mgr)) AbstractionMgr_unmake(ctx->mgr);
    if (ctx->pn != nullptr) MasterCompilePredicateNormaliser_destroy(ctx->pn);
  }
  static void take_machines(Prop_ptr p) {
    Prop_set_scalar_sexp_fsm(p, nullptr);
    Prop_set_bool_sexp_fsm(p, nullptr);
    Prop_set_bdd_fsm(p, nullptr);
  }
};

// Installs the abstract property as the abstract hierarchy's only one of
// its kind.
void make_abstract_problem(CegarCtx* ctx) {
  MarvoEnv_ptr a = ctx->abstract;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(a);
  FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(a);
  node_ptr body = NodeMgr_find_node(nodes, CONTEXT, Nil, Prop_get_expr(ctx->abstract_prop));
  // A list with one entry, the entry being the property body paired with Nil.
  node_ptr list = NodeMgr_cons(nodes, NodeMgr_cons(nodes, body, Nil), Nil);
  switch (Prop_get_type(ctx->concrete_prop)) {
    case Prop_Ctl:
      FlatHierarchy_set_spec(fh, list);
      break;
    case Prop_Ltl:
      FlatHierarchy_set_ltlspec(fh, list);
      break;
    case Prop_Invar:
      FlatHierarchy_set_invarspec(fh, list);
      break;
    default:
      // Cegar_loop lets only CTL, LTL and invariant properties through, so this catches a type
      // accepted there but not handled here.
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(ctx->concrete), "make_abstract_problem: unsupported property type\n");
  }
}

// Adds the refinement's variables as mirrors and its other expressions as
// predicates; whether anything was new.
bool add_refinement(CegarCtx* ctx, NodeList_ptr list) {
  MarvoEnv_ptr c = ctx->concrete;
  SymbTable_ptr st = MarvoEnv_get_symb_table(c);
  bool added = false;
  for (ListIter it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto e = static_cast<node_ptr>(NodeList_get_elem_at(list, it));
    if (e == Nil || node_get_type(e) == TRUE || node_get_type(e) == FALSE) continue;
    if (SymbTable_is_symbol_var(st, e)) {
      // Asking the manager also covers repeats within the list: the second occurrence finds the
      // mirror and does not count as new.
      if (!AbstractionMgr_has_mirror(ctx->mgr, e)) {
        AbstractionMgr_add_mirror(ctx->mgr, e);
        added = true;
      }
      continue;
    }
    // Flattening, define expansion and normalisation bring different spellings of a predicate
    // towards one node, which is what lets the lookup below spot repeats.
    node_ptr flat = Compile_FlattenSexpExpandDefine(st, e, Nil);
    flat = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(c), flat);
    node_ptr pred = MasterCompilePredicateNormaliser_normalise_expr(ctx->pn, flat, true);
    // Normalising can reduce an expression to a constant, which would tell no states apart.
    if (node_get_type(pred) == TRUE || node_get_type(pred) == FALSE) continue;
    if (!AbstractionMgr_has_predicate(ctx->mgr, pred)) {
      AbstractionMgr_add_predicate(ctx->mgr, pred);
      added = true;
    }
  }
  return added;
}

}  // namespace

// Returns 1 only when interpolation is chosen and the theory check rejects the model. It returns 0
// otherwise, even without a verdict, so callers must read the outcome from the property's status.
int Cegar_loop(AbstractionMgr_ptr mgr, int prop_index, unsigned max_iterations, CegarOpts opts) {
  CegarCtx ctx{};
  ctx.mgr = mgr;
  ctx.concrete = AbstractionMgr_get_concrete_environment(mgr);
  ctx.abstract = AbstractionMgr_get_abstract_environment(mgr);
  MarvoEnv_ptr c = ctx.concrete;
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(c);
  SymbTable_ptr st = MarvoEnv_get_symb_table(c);
  // Callers' mistakes are refused before anything changes.
  if (opts.refinement > CEGAR_REFINEMENT_UC) {
    ErrorMgr_rpterr(errmgr, "Unknown CEGAR refinement method %u\n", opts.refinement);
  }
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(c), prop_index);
  if (prop == nullptr) ErrorMgr_rpterr(errmgr, "No property with index %d\n", prop_index);
  const PropType type = Prop_get_type(prop);
  if (type != Prop_Ctl && type != Prop_Ltl && type != Prop_Invar) {
    ErrorMgr_rpterr(errmgr, "CEGAR checks CTL, LTL and invariant properties only\n");
  }
  if (opts.refinement == CEGAR_REFINEMENT_ITP &&
      Tavox_compile_check_theory_fsm_constraints_report(c, MarvoEnv_get_sexp_fsm(c), kItpTheories) != 0) {
    return 1;
  }
  ctx.concrete_prop = prop;
  ctx.pn = MasterCompilePredicateNormaliser_create(st);
  // Declared after ctx so that it is destroyed while ctx still exists. Its destructor reads ctx
  // without a null test, hence the assignment straight after.
  LoopScope scope;
  scope.ctx = &ctx;

  node_ptr flat = Compile_FlattenSexpExpandDefine(st, Prop_get_expr(prop), Nil);
  flat = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(c), flat);
  node_ptr abstract_expr = abstract_property(&ctx, flat);
  ctx.abstract_prop = Prop_create_partial(ctx.abstract, abstract_expr, type);

  RefzoltCfg cfg;
  Refzolt_cfg_init(&cfg);
  cfg.method = static_cast<int>(opts.refinement);
  scope.refiner = Refzolt_create(&cfg, mgr, prop_index);
  Refzolt_ptr refiner = scope.refiner;

  MarvoEnv_ptr a = ctx.abstract;
  Prop_ptr aprop = ctx.abstract_prop;
  for (unsigned iteration = 1;; ++iteration) {
    AbstractionMgr_make(mgr, opts.abstraction);
    make_abstract_problem(&ctx);
    Prop_set_scalar_sexp_fsm(aprop, MarvoEnv_get_sexp_fsm(a));
    Prop_set_bool_sexp_fsm(aprop, MarvoEnv_get_bool_fsm(a));
    Prop_set_bdd_fsm(aprop, MarvoEnv_get_bdd_fsm(a));
    {
      // The refiner learns from a trace, so counterexamples are switched on in the abstract
      // environment for this check, whatever its setting.
      BoolOptionScope traces(MarvoEnv_get_opts_handler(a), OPT_COUNTER_EXAMPLES, true);
      Prop_verify(aprop);
    }
    const Prop_Status verdict = Prop_get_status(aprop);
    const int trace = Prop_get_trace(aprop);
    // The machines belong to this pass's abstraction, and the status goes back to unchecked
    // because the same property object is verified again on the next one.
    LoopScope::take_machines(aprop);
    Prop_set_status(aprop, Prop_Unchecked);
    // A proof on the abstraction settles the concrete property, while a false verdict must first
    // be confirmed by the refiner.
    if (verdict == Prop_True) {
      Prop_set_status(prop, Prop_True);
      AbstractionMgr_unmake(mgr);
      break;
    }
    if (verdict != Prop_False || trace <= 0) {
      // No verdict and no counterexample to learn from.
      AbstractionMgr_unmake(mgr);
      break;
    }
    // A property numbers its traces from 1 and the manager from 0, so trace 1 is index 0. The
    // refiner translates the abstract steps here, before the abstraction is unmade.
    Refzolt_make(refiner, trace - 1);
    AbstractionMgr_unmake(mgr);
    if (Refzolt_genuine(refiner)) {
      Prop_set_status(prop, Prop_False);
      Refzolt_unmake(refiner);
      break;
    }
    // With max_iterations 3, the third spurious counterexample stops the loop after two
    // refinements. A limit of 0 acts like 1, since the test comes after a full pass.
    if (Refzolt_undecided(refiner) || max_iterations <= iteration) {
      Refzolt_unmake(refiner);
      break;
    }
    // The refinement is read out of the solver, which the unmake below destroys.
    NodeList_ptr list = Refzolt_refinement(refiner);
    Refzolt_unmake(refiner);
    // Null means the solver gave no interpolant or core; the property is left without a new
    // verdict.
    if (list == nullptr) break;
    struct Owned {
      NodeList_ptr list;
      ~Owned() { NodeList_destroy(list); }
    } owned{list};
    // With nothing new, the next abstraction would be the same and yield no progress.
    if (!add_refinement(&ctx, list)) break;
  }

  if (Prop_get_status(prop) == Prop_False && opt_counter_examples(MarvoEnv_get_opts_handler(c))) {
    // Refzolt_genuine registers the concrete trace last, under this same option, so the manager's
    // size is its number counted from 1: with four traces held, it is number 4.
    Prop_set_trace(prop, TraceMgr_get_size(MarvoEnv_get_trace_mgr(c)));
  }
  return 0;
}
