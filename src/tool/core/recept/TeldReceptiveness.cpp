// The receptiveness check of a leaf's contracts on its implementation.
#include "kit/Owned.h"
#include "tool/core/recept/TeldReceptiveness.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileCone.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/recept/Recept.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// While a test runs (or its total machine is built) its witness is
// stored, not printed, and the engine's own lines do not reach the output
// stream; both come back on every way out.
class QuietTest {
 public:
  explicit QuietTest(MarvoEnv_ptr env)
      : streams_(MarvoEnv_get_stream_mgr(env)),
        traces_(MarvoEnv_get_trace_mgr(env)),
        held_plugin_(TraceMgr_get_default_plugin(traces_)),
        held_out_(StreamMgr_reset_output_stream(streams_)) {
    StreamMgr_set_output_stream(streams_, nullptr);
    const int empty = TraceTeld_get_plugin_index(env, "etraceemptyindex");
    if (empty >= 0) TraceMgr_set_default_plugin(traces_, empty);
  }
  ~QuietTest() {
    TraceMgr_set_default_plugin(traces_, held_plugin_);
    StreamMgr_reset_output_stream(streams_);
    StreamMgr_set_output_stream(streams_, held_out_);
  }
  QuietTest(const QuietTest&) = delete;
  QuietTest& operator=(const QuietTest&) = delete;

 private:
  StreamMgr_ptr streams_;
  TraceMgr_ptr traces_;
  int held_plugin_;
  std::FILE* held_out_;
};

// The inputs of the component among the implementation's own symbols.
NodeList_ptr tr_uncontrollables(TeldComponent_ptr comp, SymbTable_ptr impl) {
  NodeList_ptr result = NodeList_create();
  SymbLayer_ptr model = SymbTable_get_layer(impl, "model");
  if (model == nullptr) return result;
  SymbTable_ptr comp_table = TeldComponent_get_symb_table(comp);
  SymbLayerIter iter;
  const unsigned kinds = STT_VAR | STT_ARRAY_DEFINE | STT_PARAMETER | STT_FUNCTION;
  for (SymbLayer_gen_iter(model, &iter, kinds); !SymbLayer_iter_is_end(model, &iter);
       SymbLayer_iter_next(model, &iter)) {
    node_ptr sym = SymbLayer_iter_get_symbol(model, &iter);
    if (!SymbTable_is_symbol_declared(comp_table, sym)) continue;
    if (TeldComponent_is_subcomponent_symbol(comp, sym)) continue;
    if (!TeldComponent_is_input_symbol(comp, sym)) continue;
    NodeList_append(result, sym);
  }
  return result;
}

// The interface ports of the component of the given kinds, named as the
// implementation names them.
std::vector<node_ptr> tr_ports(TeldComponent_ptr comp, unsigned kinds) {
  std::vector<node_ptr> ports;
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(comp, TELD_ITER_INTERFACE, kinds);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) ports.push_back(TeldCompSymbIter_element(it));
  TeldCompSymbIter_destroy(it);
  return ports;
}

void tr_print_values(MarvoEnv_ptr env, Trace_ptr trace, TraceIter step, const std::vector<node_ptr>& ports) {
  for (node_ptr port : ports) {
    if (!Trace_symbol_in_language(trace, port)) continue;
    node_ptr value = Trace_step_get_value(trace, step, port);
    if (value == Nil) continue;
    StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "  %N = %N\n",
                            TeldNode_remove_nil_context_from_expr(env, port), value);
  }
}

// The implementation's own state variables in the trace, the ports and the
// sink left out: what the state that lacks a move holds beyond the ports.
std::vector<node_ptr> tr_internal_state(Trace_ptr trace, const std::vector<node_ptr>& ports, node_ptr sink) {
  std::vector<node_ptr> internal;
  MarvoEnv_ptr env = SymbTable_get_environment(Trace_get_symb_table(trace));
  NodeList_ptr vars = Trace_get_s_vars(trace);
  for (ListIter it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto var = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
    if (var == sink) continue;
    bool port = false;
    for (node_ptr p : ports) port = port || TeldNode_remove_nil_context_from_expr(env, p) == var || p == var;
    if (!port) internal.push_back(var);
  }
  return internal;
}

// The witness of a failed test, in the contract's port names: the sink is
// entered at the first step where the implementation has no initial state
// or no move for the values the environment gives to the inputs.
void tr_print_witness(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr sink, Trace_ptr trace) {
  if (!Trace_symbol_in_language(trace, sink)) return;
  auto* exprs = MarvoEnv_get_expr_mgr(env);
  TraceIter previous = TRACE_END_ITER;
  for (TraceIter step = Trace_first_iter(trace); step != TRACE_END_ITER; step = TraceIter_get_next(step)) {
    if (!ExprMgr_is_true(exprs, Trace_step_get_value(trace, step, sink))) {
      previous = step;
      continue;
    }
    const std::vector<node_ptr> inputs = tr_ports(comp, TELD_ITER_INPUTS);
    if (previous == TRACE_END_ITER) {
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "The implementation has no initial state for the inputs\n");
      tr_print_values(env, trace, step, inputs);
      return;
    }
    trace_step_evaluate_defines(trace, previous);
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "In the state\n");
    const std::vector<node_ptr> ports = tr_ports(comp, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS);
    tr_print_values(env, trace, previous, ports);
    tr_print_values(env, trace, previous, tr_internal_state(trace, ports, sink));
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "the implementation has no move for the inputs\n");
    tr_print_values(env, trace, step, inputs);
    return;
  }
}

}  // namespace

void TeldReceptiveness_check_contract(TeldComponent_ptr comp, TeldContract_ptr only,
                                      CheckImplementationDumper_ptr report) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  // The system implementation of an asynchronous composite (-M) guesses, in
  // state variables, which sub-components move at each step; a guess the
  // step then contradicts leaves a state without any move, which the test
  // would take for a refused input.
  if (TeldComponent_is_async(comp) && !TeldComponent_is_leaf(comp)) {
    Teld_warning_or_error_message(env, false,
                                  "Error: the receptiveness of the asynchronous component %N is not checked on its "
                                  "system implementation, whose interleaving leaves states without moves: check the "
                                  "receptiveness of its leaves (teld_check_composite_impl -S receptiveness without "
                                  "-M)\n",
                                  TeldComponent_get_name(comp));
  }
  TeldComponent_check_implementation_compatibility(comp, MarvoEnv_get_hrc_hierarchy(env));
  auto* st = MarvoEnv_get_symb_table(env);
  NodeList_ptr unc = tr_uncontrollables(comp, st);
  teld::Owned<NodeList_destroy> unc_held(unc);

  Set_t missing = Set_MakeEmpty();
  {
    TeldCompSymbIter_ptr it = TeldCompSymbIter_create(comp, TELD_ITER_INTERFACE, TELD_ITER_INPUTS);
    for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
      node_ptr sym = TeldCompSymbIter_element(it);
      // The stuttering bookkeeping of an asynchronous parent is the
      // composition's: an implementation may leave it out.
      if (TeldComponent_is_async_symbol(comp, sym)) continue;
      if (!SymbTable_is_symbol_declared(st, sym)) missing = Set_AddMember(missing, sym);
    }
    TeldCompSymbIter_destroy(it);
  }
  if (!Set_IsEmpty(missing)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Error: some input symbols of qct component are missing from the duz model:\n");
    Set_PrintSet(MarvoEnv_get_wff_printer(env), StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)), missing,
                 nullptr, nullptr);
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "\n");
    Set_ReleaseSet(missing);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  Set_ReleaseSet(missing);
  if (NodeList_is_empty(unc)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: there are no input symbols\n");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }

  ReceptProblem_ptr problem =
      Recept_problem_create(env, TeldEngine::Auto, TeldImplementation_get_sexp_fsm(env), Nil, unc);
  struct ProblemHeld {
    MarvoEnv_ptr env;
    ReceptProblem_ptr problem;
    SexpFsm_ptr total = nullptr;
    ~ProblemHeld() {
      if (total != nullptr) SexpFsm_destroy(total);
      Recept_problem_destroy(env, problem);
    }
  } held{env, problem};
  {
    // The eliminations that find the blocking inputs are the engine's work:
    // their lines are no part of the report.
    QuietTest quiet(env);
    held.total = Recept_build_total_fsm(env, problem);
  }

  auto check = [&](TeldContract_ptr contract) {
    StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                            "Checking receptiveness wrt to contract %N ... ", TeldContract_get_id(contract));
    int status = 0;
    auto traces = MarvoEnv_get_trace_mgr(env);
    const int traces_before = TraceMgr_get_size(traces);
    {
      QuietTest quiet(env);
      node_ptr assumption = TeldNode_remove_nil_context_from_expr(env, TeldContract_get_assumption(contract));
      status = Recept_test_receptiveness(env, problem, held.total, assumption);
    }
    switch (status) {
      case Prop_Unchecked:
        StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "[BOUND OK]\n");
        StreamMgr_print_output(MarvoEnv_get_stream_mgr(env),
                               "-- no input leaves the implementation without a move within 10 steps: the model's "
                               "theories are outside those IC3 takes, and bounded model checking searched no "
                               "further\n");
        break;
      case Prop_True:
        StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "[OK]\n");
        break;
      case Prop_False:
        StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "[NOT OK]\n");
        if (TraceMgr_get_size(traces) > traces_before) {
          tr_print_witness(env, comp, Recept_problem_get_sink(problem),
                           TraceMgr_get_trace_at_index(traces, TraceMgr_get_size(traces) - 1));
        }
        break;
      default:
        // Reported as an error of the command, not a stop of the tool.
        StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "\n");
        Teld_warning_or_error_message(env, false, "Error: Unexpected property status\n");
    }
    if (report != nullptr) CheckImplementationDumper_print_receptiveness(report, contract, status);
  };
  if (only != nullptr) {
    check(only);
    return;
  }
  Olist_ptr contracts = TeldComponent_get_contract_list(comp);
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(contracts)) {
    check(element);
  }
}

void TeldReceptiveness_check(TeldComponent_ptr comp) { TeldReceptiveness_check_contract(comp, nullptr); }

void TeldReceptiveness_warn_fairness(TeldComponent_ptr comp) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  SexpFsm_ptr fsm = TeldImplementation_get_sexp_fsm(env);
  if (fsm == nullptr) return;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  NodeList_ptr inputs = tr_uncontrollables(comp, st);
  teld::Owned<NodeList_destroy> inputs_held(inputs);
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
  // A constraint constrains an input when the input is in its cone: what
  // it reads, and whatever the model makes that from, step by step.
  node_ptr stutter = TeldComponent_get_stutter_var(comp);
  auto warn = [&](const std::string& constraint, node_ptr expr) {
    // The fairness an asynchronous composite gives its sub-components
    // (each moves infinitely often) reads their stutter inputs alone: it
    // is the composition's assumption, which the documentation states.
    Set_t deps = Formula_GetDependencies(st, expr, Nil);
    bool scheduling = !Set_IsEmpty(deps);
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      scheduling = scheduling && Teld_get_atom_from_symbol(static_cast<node_ptr>(Set_GetMember(deps, it))) == stutter;
    }
    Set_ReleaseSet(deps);
    if (scheduling) return;
    Set_t cone = ComputeCOIFixpoint(st, fh, expr, -1, nullptr);
    teld::Owned<Set_ReleaseSet> cone_held(cone);
    std::string names;
    int count = 0;
    for (ListIter it = NodeList_get_first_iter(inputs); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      auto input = static_cast<node_ptr>(NodeList_get_elem_at(inputs, it));
      if (!Set_IsMember(cone, input)) continue;
      names += (names.empty() ? "" : ", ") + TeldNode_sprint(env, input);
      ++count;
    }
    if (count == 0) return;
    Teld_warning_or_error_message(env, true,
                                  "Warning: the fairness constraint %s of the implementation of component %N "
                                  "constrains its input%s %s: the verdicts on %N count only the runs it keeps, not "
                                  "the input sequences it excludes\n",
                                  constraint.c_str(), TeldComponent_get_name(comp), count > 1 ? "s" : "", names.c_str(),
                                  TeldComponent_get_name(comp));
  };
  auto text = [&](node_ptr e) { return TeldNode_sprint(env, e); };
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  // A JUSTICE that is never met (a parameter or a connection bound to a
  // constant, as a system implementation gives them) leaves no fair run.
  bool never_met = false;
  for (node_ptr l = SexpFsm_get_justice(fsm); l != Nil; l = cdr(l)) {
    warn("JUSTICE " + text(car(l)), car(l));
    never_met = never_met || ExprMgr_is_false(exprs, ExprMgr_simplify(exprs, st, car(l)));
  }
  for (node_ptr l = SexpFsm_get_compassion(fsm); l != Nil; l = cdr(l)) {
    node_ptr pair = car(l);
    warn("COMPASSION (" + text(car(pair)) + ", " + text(cdr(pair)) + ")", ExprMgr_and(exprs, car(pair), cdr(pair)));
  }
  if (SexpFsm_get_justice(fsm) == Nil && SexpFsm_get_compassion(fsm) == Nil) return;
  // On a finite model built for decision diagrams, whether some fair run
  // starts at all.
  if (!never_met && MarvoEnv_has_value(env, ENV_BDD_FSM)) {
    BddFsm_ptr bdd = MarvoEnv_get_bdd_fsm(env);
    DDMgr_ptr dd = BddEnc_get_dd_manager(MarvoEnv_get_bdd_enc(env));
    bdd_handle fair = BddFsm_get_fair_states(bdd);
    bdd_handle init = BddFsm_get_init(bdd);
    bdd_handle start = bdd_and(dd, fair, init);
    never_met = bdd_is_false(dd, start);
    for (bdd_handle b : {start, init, fair}) bdd_free(dd, b);
  }
  if (never_met) {
    Teld_warning_or_error_message(env, true,
                                  "Warning: the implementation of component %N has no run that meets its fairness "
                                  "constraints: every contract holds on it, vacuously\n",
                                  TeldComponent_get_name(comp));
  }
}
