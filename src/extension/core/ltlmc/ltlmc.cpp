// LTL checking on a trace by the SAT solver.
#include "extension/core/ltlmc/ltlmc.h"

#include <unordered_set>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"

namespace {

// A machine over the model's variables with no constraints at all: the
// trace's values stand for the model's transitions, and the tableau only
// needs the machine for the encoding and its (empty) fairness.
struct FreeMachine {
  FlatHierarchy_ptr empty = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
  BeFsm_ptr be_fsm = nullptr;
  FreeMachine(MarvoEnv_ptr env, BeEnc_ptr be_enc) {
    auto st = MarvoEnv_get_symb_table(env);
    auto fh = MarvoEnv_get_flat_hierarchy(env);
    auto builder = MarvoEnv_get_fsm_builder(env);
    auto bdd_enc = MarvoEnv_get_bdd_enc(env);
    empty = FlatHierarchy_create(st);
    bool_fsm = FsmBuilder_create_boolean_sexp_fsm(builder, empty, FlatHierarchy_get_vars(fh), bdd_enc, nullptr);
    be_fsm = BeFsm_create_from_sexp_fsm(be_enc, bool_fsm);
  }
  ~FreeMachine() {
    if (be_fsm != nullptr) BeFsm_destroy(be_fsm);
    if (bool_fsm != nullptr) BoolSexpFsm_destroy(bool_fsm);
    if (empty != nullptr) FlatHierarchy_destroy(empty);
  }
  FreeMachine(const FreeMachine&) = delete;
  FreeMachine& operator=(const FreeMachine&) = delete;
};

// The trace's values as constraints on the timed variables: at step i
// (from 1) state and frozen variables sit at time i-1, inputs at time i-2
// (they drive the transition into step i; those of step 1 drive nothing).
be_ptr ltlmc_trace_constraint(MarvoEnv_ptr env, BeEnc_ptr be_enc, SymbTable_ptr st, Trace_ptr trace) {
  auto bdd_enc = MarvoEnv_get_bdd_enc(env);
  auto exprs = MarvoEnv_get_expr_mgr(env);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  be_ptr result = Be_Truth(be);
  int i = 1;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++i) {
    TraceStepIter it;
    node_ptr symbol = Nil;
    node_ptr value = Nil;
    Trace_step_iter(&it, trace, step,
                    TRACE_SECTION_MASK(SECT_FROZEN_VARS) | TRACE_SECTION_MASK(SECT_STATE_VARS) |
                        TRACE_SECTION_MASK(SECT_INPUT_VARS));
    while (Trace_step_iter_fetch(&it, &symbol, &value)) {
      // Symbols the property's model does not declare constrain nothing.
      const bool input = SymbTable_is_symbol_input_var(st, symbol);
      if (!input && !SymbTable_is_symbol_state_var(st, symbol) && !SymbTable_is_symbol_frozen_var(st, symbol)) {
        continue;
      }
      if (input && i == 1) continue;
      if (value == Nil) continue;
      const int time = input ? i - 2 : i - 1;
      node_ptr bexp = Compile_detexpr2bexpr(bdd_enc, ExprMgr_equal(exprs, symbol, value, st));
      be_ptr unit = BeEnc_untimed_expr_to_timed(be_enc, Bmc_Conv_Bexp2Be(be_enc, bexp), time);
      result = Be_And(be, result, unit);
    }
  }
  return result;
}

// The first variable the formula reads that the trace's language lacks;
// Nil when there is none.
node_ptr ltlmc_foreign_variable(SymbTable_ptr st, node_ptr expr, Trace_ptr trace) {
  Set_t deps = Formula_GetDependencies(st, expr, Nil);
  node_ptr missing = Nil;
  Set_Iterator_t iter;
  SET_FOREACH(deps, iter) {
    auto var = static_cast<node_ptr>(Set_GetMember(deps, iter));
    if (!Trace_symbol_in_language(trace, var)) {
      missing = var;
      break;
    }
  }
  Set_ReleaseSet(deps);
  return missing;
}

// Whether the formula reads a next-state value: such a property needs the
// monitor of a property rewriting, which this check does not build, and
// the tableau cannot encode next() itself.
bool ltlmc_reads_next(node_ptr expr) {
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || !seen.insert(n).second) continue;
    switch (node_get_type(n)) {
      case NEXT:
        return true;
      // Leaves, some with other data than nodes below them.
      case ATOM:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case FAILURE:
      case TRUE:
      case FALSE:
      case BIT:
      case DOT:
      case ARRAY:
        continue;
      default:
        todo.push_back(car(n));
        todo.push_back(cdr(n));
    }
  }
  return false;
}

}  // namespace

void Ltlmc_init() {}
void Ltlmc_quit() {}

int ltlmc_check_ltlspec_on_trace(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback, bool use_smt,
                                 int cnf_algorithm) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (use_smt) {
    ErrorMgr_print_not_available(MarvoEnv_get_error_mgr(env), "the SMT check of a formula on a trace");
    return -1;
  }
  auto st = MarvoEnv_get_symb_table(env);
  auto be_enc = BE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER));
  auto bdd_enc = MarvoEnv_get_bdd_enc(env);
  if (st == nullptr || be_enc == nullptr || bdd_enc == nullptr) return -1;
  node_ptr expr = Prop_get_expr_core(prop);
  if (ltlmc_foreign_variable(st, expr, trace) != Nil) {
    StreamMgr_print_error(streams, "%s: the language of the property is not a subset of the language of the trace\n",
                          "ltlmc_create_filtered_trace");
    return -1;
  }
  const int k = Trace_get_length(trace);
  if (Bmc_Utils_IsSingleLoopback(loopback) && (loopback < 0 || loopback >= k)) {
    // The last step loops back to an earlier one: a loop at the last step
    // itself (or beyond it) closes no lasso.
    return -1;
  }
  int result = -1;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    FreeMachine machine(env, be_enc);
    Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
    node_ptr wff = Wff2Nnf(env, Compile_detexpr2bexpr(bdd_enc, expr));
    if (ltlmc_reads_next(wff)) {
      ErrorMgr_print_not_available(MarvoEnv_get_error_mgr(env),
                                   "the check on a trace of a formula reading next-state values");
      return;
    }
    // The formula is not negated: a satisfiable problem is a path that is
    // the trace and satisfies the formula.
    be_ptr problem = Be_And(be, Bmc_Tableau_GetLtlTableau(machine.be_fsm, wff, k, loopback),
                            ltlmc_trace_constraint(env, be_enc, st, trace));
    auto opts = MarvoEnv_get_opts_handler(env);
    SatSolver_ptr solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts));
    if (solver == nullptr) {
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Solver '%s' is not available.", get_sat_solver(opts));
    }
    Be_Cnf_ptr cnf = Be_ConvertToCnf(be, problem, 1, cnf_algorithm);
    struct Release {
      SatSolver_ptr solver;
      Be_Cnf_ptr cnf;
      ~Release() {
        Be_Cnf_Delete(cnf);
        SatSolver_destroy(solver);
      }
    } release{solver, cnf};
    SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
    SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
    switch (SatSolver_solve_all_groups(solver)) {
      case SAT_RESULT_SAT:
        result = 0;
        break;
      case SAT_RESULT_UNSAT:
        result = 1;
        break;
      default:
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Sat solver failed");
    }
  });
  return result;
}

int Ltlmc_check_ltlspec_on_trace(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback, bool use_smt) {
  auto opts = MarvoEnv_get_opts_handler(env);
  const int result = ltlmc_check_ltlspec_on_trace(env, prop, trace, loopback, use_smt, get_rbc2cnf_algorithm(opts));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  auto printer = MarvoEnv_get_wff_printer(env);
  if (result == 0) {
    StreamMgr_nprint_output(streams, printer, "The property %N is satisfied on trace \"%d\".\n", Prop_get_expr(prop),
                            Trace_get_id(trace));
  } else if (result == 1) {
    StreamMgr_nprint_output(streams, printer, "The property %N is not satisfied on trace \"%d\".\n",
                            Prop_get_expr(prop), Trace_get_id(trace));
  }
  return result;
}
