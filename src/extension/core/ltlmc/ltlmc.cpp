// LTL checking on a trace: the one bounded problem of a property on a
// trace, and its solution by the SMT solver or by the SAT solver.
#include "extension/core/ltlmc/ltlmc.h"

#include <string>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcTableau.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Owned.h"

namespace {

// Whether the formula reads only symbols of the trace's language: the
// trace then gives a value, at every step, to everything the property can
// tell apart.
bool ltlmc_language_fits(SymbTable_ptr st, node_ptr expr, Trace_ptr trace) {
  Set_t deps = Formula_GetDependencies(st, expr, Nil);
  bool fits = true;
  Set_Iterator_t iter;
  SET_FOREACH(deps, iter) {
    auto var = static_cast<node_ptr>(Set_GetMember(deps, iter));
    if (!Trace_symbol_in_language(trace, var)) {
      fits = false;
      break;
    }
  }
  Set_ReleaseSet(deps);
  return fits;
}

// The trace's values at their times: at step i (from 1) frozen and state
// variables sit at time i-1, inputs at time i-2 (they drive the transition
// into step i; those of step 1 drive nothing). A variable without a value
// is left free at that time.
node_ptr ltlmc_trace_constraint(MarvoEnv_ptr env, Trace_ptr filtered) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = Trace_get_symb_table(filtered);
  node_ptr constraint = ExprMgr_true(em);
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(filtered);
  ListIter it;
  NODE_LIST_FOREACH(rigid, it) {
    constraint = ExprMgr_and(em, constraint, static_cast<node_ptr>(NodeList_get_elem_at(rigid, it)));
  }
  NodeList_destroy(rigid);
  const unsigned mask =
      TRACE_SECTION_MASK(SECT_FROZEN_VARS) | TRACE_SECTION_MASK(SECT_STATE_VARS) | TRACE_SECTION_MASK(SECT_INPUT_VARS);
  int i = 1;
  for (TraceIter step = Trace_first_iter(filtered); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++i) {
    TraceSymbolsIter sit;
    Trace_symbols_iter(&sit, filtered, mask);
    node_ptr symbol = Nil;
    while (Trace_symbols_iter_fetch(&sit, &symbol)) {
      const bool input = SymbTable_is_symbol_input_var(st, symbol);
      if (input && i == 1) continue;
      node_ptr value = Trace_step_get_value(filtered, step, symbol);
      if (value == Nil) continue;
      const int t = input ? i - 2 : i - 1;
      node_ptr unit = Nil;
      if (SymbType_is_boolean(SymbTable_get_var_type(st, symbol))) {
        unit = ExprMgr_iff(em, ZoltBmc_untimed_expr_to_time(em, symbol, t), value);
      } else {
        unit = ZoltBmc_untimed_expr_to_time(em, ExprMgr_equal(em, symbol, value, st), t);
      }
      constraint = ExprMgr_and(em, constraint, unit);
    }
  }
  return constraint;
}

// The variables of a machine that constrains nothing: those of the
// environment's hierarchy, else every variable of the table's scalar
// layers.
Set_t ltlmc_free_machine_vars(MarvoEnv_ptr env, SymbTable_ptr st) {
  if (MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY)) {
    return Set_Copy(FlatHierarchy_get_vars(MarvoEnv_get_flat_hierarchy(env)));
  }
  Set_t vars = Set_MakeEmpty();
  NodeList_ptr layers = SymbTable_get_layers(st);
  ListIter it;
  NODE_LIST_FOREACH(layers, it) {
    auto layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    if (BoolEnc_is_bool_layer(SymbLayer_get_name(layer))) continue;
    SymbLayerIter lit;
    SymbLayer_gen_iter(layer, &lit, STT_VAR);
    for (; !SymbLayer_iter_is_end(layer, &lit); SymbLayer_iter_next(layer, &lit)) {
      vars = Set_AddMember(vars, SymbLayer_iter_get_symbol(layer, &lit));
    }
  }
  return vars;
}

void ltlmc_destroy_bool_enc(BoolEnc_ptr enc) { BoolEnc_destroy(enc); }
void ltlmc_destroy_be_enc(BeEnc_ptr enc) { BeEnc_destroy(enc); }
void ltlmc_destroy_solver(SatSolver_ptr solver) { SatSolver_destroy(solver); }

// The SAT engine on the problem: 0 satisfiable, 1 unsatisfiable; a failure
// is an internal error of the caller's region. Its encodings are its own,
// over the BDD encoding's table.
int ltlmc_solve_sat(MarvoEnv_ptr env, BddEnc_ptr bdd_enc, node_ptr problem, int cnf_algorithm) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  // Declared in the reverse order of their release: the CNF, the solver,
  // the BE encoding and the boolean encoding.
  teld::Owned<ltlmc_destroy_bool_enc> bool_enc(BoolEnc_create(st));
  Enc_commit_table_layers(st, BASE_ENC(bool_enc.get()));
  teld::Owned<ltlmc_destroy_be_enc> be_enc(BeEnc_create(st, bool_enc.get()));
  Enc_commit_table_layers(st, BASE_ENC(be_enc.get()));
  const char* name = get_sat_solver(MarvoEnv_get_opts_handler(env));
  teld::Owned<ltlmc_destroy_solver> solver(Sat_CreateNonIncSolver(env, name));
  if (solver.get() == nullptr) ErrorMgr_internal_error(errors, "Solver '%s' is not available.", name);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc.get());
  be_ptr formula = Bmc_Conv_Bexp2Be(be_enc.get(), Compile_detexpr2bexpr(bdd_enc, problem));
  teld::Owned<Be_Cnf_Delete> cnf(Be_ConvertToCnf(be, formula, 1, cnf_algorithm));
  SatSolver_add(solver.get(), cnf.get(), SatSolver_get_permanent_group(solver.get()));
  SatSolver_set_polarity(solver.get(), cnf.get(), 1, SatSolver_get_permanent_group(solver.get()));
  switch (SatSolver_solve_all_groups(solver.get())) {
    case SAT_RESULT_SAT:
      return 0;
    case SAT_RESULT_UNSAT:
      return 1;
    default:
      ErrorMgr_internal_error(errors, "Sat solver failed");
  }
}

// The SMT engine on the problem, inside a backtrack point popped on every
// path: 0 satisfiable, 1 unsatisfiable. An unknown answer is the encoder's
// fatal report and never comes back here.
int ltlmc_solve_smt(MarvoEnv_ptr env, ZoltEnc_ptr enc, node_ptr problem) {
  struct Backtrack {
    ZoltEnc_ptr enc;
    ~Backtrack() { ZoltEnc_pop_backtrack_point(enc); }
  };
  ZoltEnc_push_backtrack_point(enc);
  Backtrack pop{enc};
  ZoltEnc_assert_expr(enc, problem);
  const zolt_result answer = ZoltEnc_solve(enc);
  if (answer == ZOLT_UNSAT) return 1;
  if (answer == ZOLT_SAT) return 0;
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Unexpected result from Zoltrix (%d)", static_cast<int>(answer));
}

// The formula with the temporal next of a term (X c = c, as callers write
// next-state values for the tableau) as the next-state value it stands
// for: the tableau reads predicates as atoms of one time step, the
// rewriting moves next-state values into monitors. in_term: below a
// predicate.
node_ptr ltlmc_term_next(NodeMgr_ptr nodes, node_ptr e, bool in_term) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  switch (kind) {
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
    case FAILURE:
      return e;
    default:
      break;
  }
  const bool term = in_term || kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE ||
                    kind == GE || kind == SETIN;
  node_ptr left = ltlmc_term_next(nodes, car(e), term);
  node_ptr right = ltlmc_term_next(nodes, cdr(e), term);
  if (in_term && kind == OP_NEXT) return NodeMgr_find_node(nodes, NEXT, left, right);
  if (left == car(e) && right == cdr(e)) return e;
  return NodeMgr_find_node(nodes, kind, left, right);
}

void ltlmc_destroy_fsm(SexpFsm_ptr fsm) { SexpFsm_destroy(fsm); }
void ltlmc_destroy_trace(Trace_ptr trace) { Trace_destroy(trace); }

}  // namespace

void Ltlmc_init() {}
void Ltlmc_quit() {}

node_ptr ltlmc_generate_problem(MarvoEnv_ptr env, ZoltEnc_ptr encoder, ZoltPropRewriter_ptr rewriter, Prop_ptr prop,
                                Trace_ptr trace, int loopback) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(encoder));
  const int k = Trace_get_length(trace);
  Prop_compute_ground_sexp_fsm(env, prop);
  SymbTable_ptr prop_st = Prop_get_symb_table(prop);
  if (prop_st == nullptr) prop_st = st;

  // The trace's values, over the property's table. A failure leaves the
  // constraint TRUE and is raised again once the encoder is clean.
  node_ptr constraint = ExprMgr_true(em);
  teld::Owned<ltlmc_destroy_trace> filtered;
  const bool built = ErrorMgr_protect(errors, [&] {
    if (!ltlmc_language_fits(prop_st, Prop_get_expr_core(prop), trace)) {
      StreamMgr_print_error(streams, "%s: the language of the property is not a subset of the language of the trace\n",
                            "ltlmc_create_filtered_trace");
      ErrorMgr_marvo_exit(errors, 1);
    }
    filtered.reset(E2E_port_trace(env, env, prop_st, trace));
    constraint = ltlmc_trace_constraint(env, filtered.get());
  });

  Prop_ptr rewritten = Prop_Rewriter_rewrite(PROP_REWRITER(rewriter));
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(rewritten);
  if (fsm == nullptr) ErrorMgr_internal_error(errors, "the property to check has no scalar FSM");
  node_ptr formula = zolt_bmc_make_nnf(st, Prop_get_flattened_expr(rewritten, st));
  ZoltEnc_reset_assertions(encoder);
  // Not negated: a model of the problem is the trace satisfying the formula.
  node_ptr tableau = ZoltBmc_Tableau_GetLtlTableau(fsm, encoder, formula, k, loopback);
  Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter));

  // The monitors of a rewritten property must start and move as their
  // definitions say; the model's own transitions are never part of the
  // problem, since the trace's values stand for them.
  node_ptr path = ExprMgr_true(em);
  if (Prop_needs_rewriting(prop_st, prop)) {
    FlatHierarchy_ptr monitors = Prop_Rewriter_get_flat_hierarchy(PROP_REWRITER(rewriter));
    teld::Owned<ltlmc_destroy_fsm> monitor_fsm(SexpFsm_create(monitors, FlatHierarchy_get_vars(monitors)));
    path = ZoltBmc_Model_GetPathWithInit(encoder, monitor_fsm.get(), k);
  }
  filtered.reset();
  if (!built) ErrorMgr_marvo_exit(errors, 1);
  return ExprMgr_and(em, tableau, ExprMgr_and(em, constraint, path));
}

int ltlmc_check_ltlspec_on_trace(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback, bool use_smt,
                                 int cnf_algorithm, LtlmcWay way) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  if (bdd_enc == nullptr) return -1;
  const int k = Trace_get_length(trace);
  // The last step loops back to an earlier one: a loop at the last step
  // itself (or beyond it) closes no lasso.
  if (Bmc_Utils_IsSingleLoopback(loopback) && (loopback < 0 || loopback >= k)) return -1;

  int result = -1;
  // A property whose terms read the temporal next is checked as the
  // property over next-state values it means.
  teld::Owned<Prop_destroy> meant;
  node_ptr core = Prop_get_expr_core(prop);
  node_ptr plain = ltlmc_term_next(MarvoEnv_get_node_mgr(env), core, false);
  if (plain != core) {
    meant.reset(Prop_create_partial(env, plain, Prop_Ltl));
    prop = meant.get();
  }
  teld::Owned<ZoltEnc_destroy> encoder;
  ZoltPropRewriterGuard rewriter;
  // A machine that constrains nothing stands for the model when the
  // environment has none: the tableau reads only its variables and its
  // (empty) fairness.
  teld::Owned<ltlmc_destroy_fsm> free_fsm;
  const bool finished = ErrorMgr_protect(errors, [&] {
    encoder.reset(zolt_bmc_new_encoder(bdd_enc));
    if (Prop_get_scalar_sexp_fsm(prop) == nullptr && !MarvoEnv_has_value(env, ENV_SEXP_FSM) &&
        !opt_cone_of_influence(MarvoEnv_get_opts_handler(env))) {
      SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
      FlatHierarchy_ptr empty = FlatHierarchy_create(st);
      Set_t vars = ltlmc_free_machine_vars(env, st);
      free_fsm.reset(SexpFsm_create(empty, vars));
      Set_ReleaseSet(vars);
      FlatHierarchy_destroy(empty);
      Prop_set_scalar_sexp_fsm(prop, free_fsm.get());
    }
    // A lasso that fixes what the formula reads is one run: evaluating it
    // costs a pass per sub-formula, where the problem costs a tableau of
    // the formula at every step and a solver call.
    if (!use_smt && way != LtlmcWay::Solver) {
      result = ltlmc_lasso_verdict(env, prop, trace, loopback);
      if (result != -1 || way == LtlmcWay::Evaluation) return;
    }
    rewriter.reset(ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DIRECT, false, encoder.get(), nullptr));
    node_ptr problem = ltlmc_generate_problem(env, encoder.get(), rewriter.get(), prop, trace, loopback);
    result =
        use_smt ? ltlmc_solve_smt(env, encoder.get(), problem) : ltlmc_solve_sat(env, bdd_enc, problem, cnf_algorithm);
  });
  if (!finished) result = -1;
  rewriter.reset();
  encoder.reset();
  return result;
}

int Ltlmc_check_ltlspec_on_trace(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback, bool use_smt) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  auto printer = MarvoEnv_get_wff_printer(env);
  const int cnf_algorithm = get_rbc2cnf_algorithm(MarvoEnv_get_opts_handler(env));
  int result = -1;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
        result = ltlmc_check_ltlspec_on_trace(env, prop, trace, loopback, use_smt, cnf_algorithm);
        if (result == 0) {
          StreamMgr_nprint_output(streams, printer, "The property %N is satisfied on trace \"%d\".\n",
                                  Prop_get_expr(prop), Trace_get_id(trace));
        } else if (result == 1) {
          StreamMgr_nprint_output(streams, printer, "The property %N is not satisfied on trace \"%d\".\n",
                                  Prop_get_expr(prop), Trace_get_id(trace));
        }
      })) {
    return -1;
  }
  return result;
}
