// Property debugging on stored traces.
#include "kit/Assert.h"
#include "kit/Owned.h"
#include "tool/core/checks/TeldDiagProperty.h"

#include <set>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/opt/OptScope.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/ltlmc/ltlmc.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/checks/TeldCheckValidationProp.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/model/TeldValidationProp.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/checks/TeldValidationPropResolve.h"

namespace {

// Replays formulas on recorded traces to show which of their parts fail, and checks stored
// properties against a chosen trace. Debugging starts from a database entry, takes the trace its
// check recorded, breaks the entry's formulas into sub-formulas and evaluates them one by one.
// Both debugging and checking end in teld_diag_prop_check_formula_on_trace, which builds a
// temporary problem around the component, flattens the formula into it and asks the LTL engine for
// a verdict: 0 for satisfied, 1 for not satisfied. A trace needs a loopback before debugging
// evaluates anything on it, and trace numbers count from one while the lookups by position count
// from zero. Verdicts of whole entries are remembered in the entry, so a repeated check on the
// same trace is answered without the engine.
constexpr const char* kModelClass = "Model Class";

// The slots of the database, in index order (the accessor sees the tool's).
int dp_slots(TeldPropDbAccessor_ptr dba) {
  // This is an upper bound for indices, not a count of usable entries: the loops over it still
  // skip an index whose lookup gives null.
  return ProblemDb_get_size(ProblemDbAccessor_get_db(PROBLEM_DB_ACCESSOR(dba)));
}

// The output stream is detached while a sub-formula is evaluated, so that
// the evaluation's own verdict line is not shown.
StreamMgr_ptr flushed_streams(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Text already pending goes out before the stream is swapped; otherwise it could end up on the
  // detached side and be lost.
  StreamMgr_flush_streams(streams);
  return streams;
}

// The trace's number, its component and the first loopback.
struct TraceInfo {
  // Null when the number names no stored trace; dp_debug_entry tests this and the component before
  // anything is evaluated.
  Trace_ptr trace;
  // Counts from one, as shown to the user; lookups in the trace manager and in the spec take
  // number - 1.
  int number;
  TeldComponent_ptr comp;
  // Stays -1 until a trace is found; dp_evaluate asserts that it is not negative.
  int loopback;
  bool use_smt;
};

TraceInfo dp_trace_info(TeldSpec_ptr spec, int number) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // These are the values an unknown number returns with. With three traces stored, number 3 reads
  // position 2, while 0 and 4 leave here with a null trace and a null component.
  TraceInfo info{nullptr, number, nullptr, -1, TeldSpec_is_zoltrix_required(spec)};
  if (number < 1 || number > TraceMgr_get_size(traces)) return info;
  info.trace = TraceMgr_get_trace_at_index(traces, number - 1);
  info.comp = TeldSpec_get_comp_info_from_trace(spec, number - 1);
  info.loopback = Trace_get_first_loopback_from(info.trace, nullptr);
  return info;
}

// Evaluates formula on the trace quietly: 0 satisfied, 1 not satisfied. A
// formula the evaluation could not decide is an error that ends the
// command: no verdict is printed for it.
int dp_evaluate(TeldSpec_ptr spec, node_ptr formula, const TraceInfo& info) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // Callers must come through dp_debug_entry, which turns away a missing trace, a missing
  // component and a trace without a loop before any formula gets here.
  TELD_ASSERT(info.trace != nullptr && info.comp != nullptr && info.loopback >= 0);
  int result = -1;
  // A Nil formula is not handed to the engine: result keeps its -1 and the error below is raised
  // for it.
  if (formula != Nil) {
    // The redirection lasts for this block only. It also hides the verdict line that
    // teld_diag_prop_check_formula_on_trace prints itself, so the callers here word their own.
    StreamRedirect quiet(flushed_streams(env), StreamSide::Output, nullptr);
    Prop_ptr p = Prop_create_partial(env, formula, Prop_Ltl);
    teld::Owned<Prop_destroy> release(p);
    result = teld_diag_prop_check_formula_on_trace(spec, info.comp, p, info.trace, info.loopback, info.use_smt);
  }
  if (result != 0 && result != 1) {
    Teld_warning_or_error_message(env, false, "Error: \"%N\" could not be evaluated on trace \"%d\".\n", formula,
                                  info.number);
  }
  return result;
}

// Splits a formula into the parts worth evaluating separately. walk goes down through the boolean
// connectives and hands over to temporal at the first temporal operator; both record through add,
// so a part reached twice is listed once.
struct Collector {
  MarvoEnv_ptr env;
  Olist_ptr list;
  // Holds normal forms and compares them by pointer, so two spellings of one formula count as the
  // same only when the normalizer returns the same node for both.
  std::set<node_ptr> seen;

  node_ptr normal(node_ptr f) { return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), f); }
  // Appends f unless it was seen; false when it was.
  bool add(node_ptr f) {
    if (!seen.insert(normal(f)).second) return false;
    // The formula is listed as it was written, not in its normal form, because the list is what
    // gets printed.
    Olist_append(list, f);
    return true;
  }
  // Takes a formula headed by a temporal operator and distributes that operator over its body
  // where a case below allows it. For G (a & (b & c)) the list receives the whole formula, then G
  // a, G (b & c), G b and G c. With any other operator or body, only the formula itself is added.
  void temporal(node_ptr p) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    while (p != Nil) {
      if (!add(p)) return;
      const int op = node_get_type(p);
      node_ptr body = car(p);
      // G (a <-> b) is equivalent to G (a -> b) together with G (b -> a), so evaluating the two
      // apart shows which direction fails. They are added directly and not split further.
      if (op == OP_GLOBAL && body != Nil && node_get_type(body) == IFF) {
        add(NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, IMPLIES, car(body), cdr(body)), Nil));
        add(NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, IMPLIES, cdr(body), car(body)), Nil));
        return;
      }
      if (op == OP_GLOBAL && body != Nil && node_get_type(body) == AND) {
        // The left conjunct is handled by recursion and the right one by the loop, so a long
        // right-nested conjunction does not deepen the stack.
        temporal(NodeMgr_find_node(nodes, OP_GLOBAL, car(body), Nil));
        p = NodeMgr_find_node(nodes, OP_GLOBAL, cdr(body), Nil);
        continue;
      }
      if (op == OP_FUTURE && body != Nil && (node_get_type(body) == IMPLIES || node_get_type(body) == OR)) {
        temporal(NodeMgr_find_node(nodes, OP_FUTURE, car(body), Nil));
        p = NodeMgr_find_node(nodes, OP_FUTURE, cdr(body), Nil);
        continue;
      }
      return;
    }
  }
  // For p -> G q the list becomes the implication, then p, then G q. Descent stops at anything
  // other than the four binary connectives below, so a negation or a comparison is listed whole
  // and its operands are not visited.
  void walk(node_ptr q) {
    while (q != Nil) {
      // A part met before had its operands collected at that time, so the whole branch can be
      // dropped.
      if (seen.count(normal(q)) != 0) return;
      if (Node_is_temporal_op(q)) {
        temporal(q);
        return;
      }
      add(q);
      const int op = node_get_type(q);
      if (op != IMPLIES && op != IFF && op != OR && op != AND) return;
      walk(car(q));
      q = cdr(q);
    }
  }
};

// Evaluates the collected parts one at a time, each with a complete engine run of its own. The
// first part is the formula itself, so its verdict appears here even if the caller has already
// printed one.
void dp_check_subformulas(TeldSpec_ptr spec, node_ptr formula, const TraceInfo& info, bool quiet) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Olist_ptr subs = teld_diag_prop_collect_sub_formulas(env, formula);
  teld::Owned<Olist_destroy> release(subs);
  // Only a Nil formula gives an empty list, since the collector records any other formula before
  // it looks inside.
  if (Olist_is_empty(subs)) {
    StreamMgr_print_output(streams, "   No subformulas\n");
    return;
  }
  // Quiet, the heading comes with the first sub-formula not satisfied, if
  // any: nothing else is shown.
  bool headed = false;
  auto heading = [&] {
    if (!headed) StreamMgr_print_output(streams, "   Debugging subformulas... \n");
    headed = true;
  };
  if (!quiet) heading();
  for (node_ptr f : Olist_range<node_ptr>(subs)) {
    const int r = dp_evaluate(spec, f, info);
    if (r != 0) {
      heading();
      StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                              "     Subformula \"%N\" is not satisfied on trace \"%d\" \n", f, info.number);
    } else if (!quiet) {
      StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                              "     Subformula \"%N\" is satisfied on trace \"%d\" \n", f, info.number);
    }
  }
}

// Prints the verdict of one side of a contract. A satisfied part is left out in quiet mode, and a
// result other than 0 or 1 prints nothing here because dp_evaluate has already reported it.
void dp_part_line(MarvoEnv_ptr env, bool assumption, node_ptr f, int result, int number, bool quiet) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (result == 1) {
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                            assumption ? "   Assumption:  \"%N\" is not satisfied on trace \"%d\"\n"
                                       : "   Guarantee:   \"%N\" is not satisfied on trace \"%d\"\n",
                            f, number);
  } else if (result == 0 && !quiet) {
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                            assumption ? "   Assumption:  \"%N\" is satisfied on trace \"%d\"\n"
                                       : "   Guarantee:   \"%N\" is satisfied on trace \"%d\"\n",
                            f, number);
  }
}

// The validation property an entry stands for: the property-id part of
// its name in the entry's component.
TeldValidationProp_ptr dp_validation_prop(MarvoEnv_ptr env, TeldProp_ptr entry) {
  node_ptr name = Prop_get_name(TeldProp_get_prop(entry));
  // A qualified name DOT(c, p1) is reduced to p1, because the component looks its properties up by
  // the unqualified id; a name without a dot is used whole.
  node_ptr id = name != Nil && node_get_type(name) == DOT ? cdr(name) : name;
  TeldComponent_ptr comp = TeldProp_get_component(entry);
  // Null tells the callers that there is nothing to resolve; debugging then skips the entry, while
  // checking it on a trace counts as a failure.
  if (comp == nullptr || id == Nil) return nullptr;
  return TeldComponent_get_validation_prop(comp, TeldNode_sprint(env, id).c_str());
}

int dp_entry_trace(TeldProp_ptr entry) { return Prop_get_trace(TeldProp_get_prop(entry)); }

// The resolved formulas of a validation property, each evaluated and
// reported with its sub-formulas.
void dp_debug_formulas(TeldSpec_ptr spec, TeldValidationProp_ptr vp, const TraceInfo& info, bool quiet) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_output(streams, "   Debugging properties... \n");
  Olist_ptr pairs = TeldValidationProp_get_resolved_fid(env, vp);
  teld::Owned<Olist_destroy> release(pairs);
  // Each pair holds the property's id in its car, used only for display, and the resolved formula
  // in its cdr, which is what gets evaluated.
  for (node_ptr pair : Olist_range<node_ptr>(pairs)) {
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), "   Debugging property \"%N\" \n", car(pair));
    const int r = dp_evaluate(spec, cdr(pair), info);
    if (r != 0) {
      StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                              "      \"%N\" is not satisfied on trace \"%d\" \n", cdr(pair), info.number);
    } else if (!quiet) {
      StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), "      \"%N\" is satisfied on trace \"%d\" \n",
                              cdr(pair), info.number);
    }
    dp_check_subformulas(spec, cdr(pair), info, quiet);
  }
}

// Debugs the formulas the property rests on and then its assertion. The consistency case in
// dp_debug_entry shares the first half but has no assertion step. An entry without a validation
// property is passed over with 0, which the command does not count as a failure.
int dp_debug_entailment_or_possibility(TeldSpec_ptr spec, TeldProp_ptr entry, const TraceInfo& info, bool quiet) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldValidationProp_ptr vp = dp_validation_prop(env, entry);
  if (vp == nullptr) return 0;
  StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                          TeldProp_get_category_prop(entry) == TELD_PROP_ENTAILMENT
                              ? "\n Debugging entailment \"%N\" in component \"%N\" with index \"%d\"... \n"
                              : "\n Debugging possibility \"%N\" in component \"%N\" with index \"%d\"... \n",
                          TeldValidationProp_get_prop_id(vp), TeldValidationProp_get_comp_id(vp),
                          static_cast<int>(TeldProp_get_prop_id(entry)));
  dp_debug_formulas(spec, vp, info, quiet);
  StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                          "   Debugging assertion \"%N\" \n", TeldValidationProp_get_assertion(vp));
  // The assertion is shown as written but evaluated in its resolved form. It gets no verdict line
  // of its own: the collector lists the whole formula first, so its verdict opens the sub-formula
  // output.
  dp_check_subformulas(spec, TeldValidationProp_get_assertion_resolved(env, vp), info, quiet);
  return 0;
}

// Evaluates the assumption and guarantee of the subcontracts that refine the entry's contract, all
// on the trace of the enclosing component. A contract without a refinement has nothing to show and
// returns at once.
void dp_check_subcontracts(TeldSpec_ptr spec, TeldProp_ptr entry, const TraceInfo& info, bool quiet) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldComponent_ptr comp = TeldProp_get_component(entry);
  TeldContract_ptr contract = TeldProp_get_contract(entry);
  if (comp == nullptr || contract == nullptr || !TeldComponent_is_contract_refined(comp, contract)) return;
  TeldContract_ptr sub = TeldProp_get_subcontract(entry);
  Set_t members = TeldComponent_get_contract_refinement(comp, contract);
  Set_Iterator_t it;
  SET_FOREACH(members, it) {
    node_ptr member = TeldNode_remove_nil_context_from_expr(env, static_cast<node_ptr>(Set_GetMember(members, it)));
    // A refinement member has the form instance.contract; anything else names no subcontract and
    // is skipped.
    if (node_get_type(member) != DOT) continue;
    node_ptr instance = car(member);
    node_ptr cname = cdr(member);
    // The instance name is resolved to its component first, because the contract is looked up
    // there and not in the enclosing component. If either lookup fails, the member is skipped
    // without a message.
    TeldComponent_ptr type = TeldSpec_get_subsubcomponent_by_symbol(spec, comp, instance);
    TeldContract_ptr sc = type != nullptr ? TeldComponent_get_contract(type, cname) : nullptr;
    if (sc == nullptr) continue;
    if (sub != nullptr && TeldContract_get_id(sub) == cname) continue;
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    // A subcontract is written over its own component's variables. They are first placed under the
    // instance, so that x of instance s is read as s.x, and then passed through the connections of
    // the enclosing component, whose trace supplies the values. The order matters: the connections
    // belong to comp, so they apply to names already seen from it.
    node_ptr a = TeldComponent_apply_connection(
        comp, TeldComponent_prefix_comp_vars(TeldContract_get_assumption(sc), comp, instance, st));
    node_ptr g = TeldComponent_apply_connection(
        comp, TeldComponent_prefix_comp_vars(TeldContract_get_guarantee(sc), comp, instance, st));
    StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                            "  Debugging subcontract \"%N\" \n", member);
    dp_part_line(env, true, a, dp_evaluate(spec, a, info), info.number, quiet);
    dp_check_subformulas(spec, a, info, quiet);
    dp_part_line(env, false, g, dp_evaluate(spec, g, info), info.number, quiet);
    dp_check_subformulas(spec, g, info, quiet);
  }
}

// An entry with a subcontract is an environment obligation, where the contract's assumption is
// followed by the subcontract's assumption. One without a subcontract is an implementation
// obligation, where it is followed by the contract's own guarantee. Either way the second formula
// is left in q, and the shared tail splits it before turning to the refining subcontracts.
void dp_debug_proof_oblig(TeldSpec_ptr spec, TeldProp_ptr entry, const TraceInfo& info, bool quiet) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TeldComponent_ptr comp = TeldProp_get_component(entry);
  TeldContract_ptr contract = TeldProp_get_contract(entry);
  if (comp == nullptr || contract == nullptr) return;
  TeldContract_ptr sub = TeldProp_get_subcontract(entry);
  node_ptr a = TeldComponent_apply_connection(comp, TeldContract_get_assumption(contract));
  node_ptr q = Nil;
  if (sub != nullptr) {
    StreamMgr_reset_indent_size(streams);
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                            "\n Debugging environment of subcontract \"%N\" in contract \"%N\" on component \"%N\": \n",
                            TeldContract_get_id(sub), TeldContract_get_id(contract), TeldComponent_get_name(comp));
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), "  Debugging assumption of contract \"%N\" \n",
                            TeldContract_get_id(contract));
    dp_part_line(env, true, a, dp_evaluate(spec, a, info), info.number, quiet);
    dp_check_subformulas(spec, a, info, quiet);
    q = TeldComponent_apply_connection(comp, TeldContract_get_assumption(sub));
    StreamMgr_reset_indent_size(streams);
    StreamMgr_print_output(streams, "  Debugging assumption of subcontract \"%s\" \n",
                           TeldNode_sprint(env, TeldContract_get_id(sub)).c_str());
    dp_part_line(env, true, q, dp_evaluate(spec, q, info), info.number, quiet);
  } else {
    q = TeldComponent_apply_connection(comp, TeldContract_get_guarantee(contract));
    StreamMgr_reset_indent_size(streams);
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                            "\n Debugging implementation of contract \"%N\" in component \"%N\": \n",
                            TeldContract_get_id(contract), TeldComponent_get_name(comp));
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), "  Debugging contract \"%N\" \n",
                            TeldContract_get_id(contract));
    dp_part_line(env, true, a, dp_evaluate(spec, a, info), info.number, quiet);
    dp_check_subformulas(spec, a, info, quiet);
    dp_part_line(env, false, q, dp_evaluate(spec, q, info), info.number, quiet);
  }
  dp_check_subformulas(spec, q, info, quiet);
  dp_check_subcontracts(spec, entry, info, quiet);
}

void dp_obligation_line(MarvoEnv_ptr env, TeldProp_ptr entry) {
  StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                          "\nDebugging proof obligation \"%N\" with index \"%d\"...",
                          Prop_get_name(TeldProp_get_prop(entry)), static_cast<int>(TeldProp_get_prop_id(entry)));
}

// Debugs the entry on the trace its check left: 0, or 1 when there is no
// trace to evaluate on (told on the error stream).
int dp_debug_entry(TeldSpec_ptr spec, TeldProp_ptr entry, bool quiet) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const int index = static_cast<int>(TeldProp_get_prop_id(entry));
  // The trace number comes from the property itself, so an entry whose check left no trace fails
  // the range test in dp_trace_info and is reported below.
  const TraceInfo info = dp_trace_info(spec, dp_entry_trace(entry));
  if (info.trace == nullptr || info.comp == nullptr) {
    StreamMgr_print_error(streams, "Error: no trace of property \"%d\" is stored: it cannot be debugged.\n", index);
    return 1;
  }
  // A finite trace is refused before any heading is printed; the callee has already written the
  // error, so only the result is passed on.
  if (!teld_diag_prop_trace_has_loop(spec, info.trace, info.number)) return 1;
  switch (TeldProp_get_category_prop(entry)) {
    case TELD_PROP_PROOF_OBLIG:
      StreamMgr_reset_indent_size(streams);
      dp_obligation_line(env, entry);
      dp_debug_proof_oblig(spec, entry, info, quiet);
      return 0;
    case TELD_PROP_POSSIBILITY:
    case TELD_PROP_ENTAILMENT:
      return dp_debug_entailment_or_possibility(spec, entry, info, quiet);
    case TELD_PROP_CONSISTENCY: {
      TeldValidationProp_ptr vp = dp_validation_prop(env, entry);
      if (vp == nullptr) return 0;
      StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                              "\n Debugging consistency \"%N\" in component \"%N\" with index \"%d\"... \n",
                              TeldValidationProp_get_prop_id(vp), TeldValidationProp_get_comp_id(vp), index);
      dp_debug_formulas(spec, vp, info, quiet);
      return 0;
    }
    case TELD_PROP_ASSUMPTION:
    case TELD_PROP_GUARANTEE: {
      TeldComponent_ptr comp = TeldProp_get_component(entry);
      TeldContract_ptr contract = TeldProp_get_contract(entry);
      if (comp == nullptr || contract == nullptr) return 0;
      // The stored expression is rewritten through the component's connections, as the contract
      // formulas of an obligation are, before it is split.
      node_ptr f = TeldComponent_apply_connection(comp, Prop_get_expr_core(TeldProp_get_prop(entry)));
      const bool assumption = TeldProp_get_category_prop(entry) == TELD_PROP_ASSUMPTION;
      StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                              assumption ? "\n Debugging assumption of contract \"%N\" in component \"%N\" with index "
                                           "\"%d\"... \n Assumption: %N \n"
                                         : "\n Debugging guarantee of contract \"%N\" in component \"%N\" with index "
                                           "\"%d\"... \n Guarantee: %N \n",
                              TeldContract_get_id(contract), TeldComponent_get_name(comp), index, f);
      // No separate verdict line is needed: the heading shows the formula, and the sub-formula
      // list begins with that same formula.
      dp_check_subformulas(spec, f, info, quiet);
      return 0;
    }
    default:
      return 0;
  }
}

// A hierarchy without constraints over a copy of the trace's own table,
// its variables those of the trace; the caller destroys the hierarchy and
// then its table.
FlatHierarchy_ptr dp_trace_hierarchy(MarvoEnv_ptr env, Trace_ptr trace) {
  SymbTable_ptr st = TeldSymbTable_create(env);
  // Fills the new table from the trace's table; the set the copy returns is not needed here and is
  // released at once.
  Set_ReleaseSet(E2E_copy_table(Trace_get_symb_table(trace), st, Set_MakeEmpty(), Set_MakeEmpty()));
  // Every copied layer is committed to the encodings (the default class),
  // as the trace may hold a variable of any of them; a boolean encoder's
  // layer is the encodings' own.
  SymbTable_set_default_layers_class_name(st, kModelClass);
  NodeList_ptr layers = SymbTable_get_layers(st);
  ListIter lit;
  NODE_LIST_FOREACH(layers, lit) {
    const char* name = SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, lit)));
    if (!BoolEnc_is_bool_layer(name)) SymbTable_layer_add_to_class(st, name, kModelClass);
  }
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  // Only the variables the trace records are entered in the hierarchy, states and frozen ones
  // first and then inputs, even if the copied table declares more symbols.
  for (NodeList_ptr vars : {Trace_get_sf_vars(trace), Trace_get_i_vars(trace)}) {
    ListIter it;
    NODE_LIST_FOREACH(vars, it) { FlatHierarchy_add_var(fh, static_cast<node_ptr>(NodeList_get_elem_at(vars, it))); }
  }
  return fh;
}

// How the check of a stored property on a trace ended: its verdict printed
// (and remembered), the property is of another component than the trace,
// or the evaluation failed.
enum class EntryCheck { Done, OtherComponent, Failed };

// Tries the cheap answers first: a verdict remembered for this trace, then a mismatch of
// components, and only then an evaluation. Done means that a verdict exists, whether satisfied or
// not; Failed means that none could be reached.
EntryCheck dp_check_entry(TeldSpec_ptr spec, Prop_ptr property, Trace_ptr trace, int loopback, bool use_smt) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
  TeldProp_ptr entry = dba != nullptr ? TeldPropDbAccessor_get_prop_at_index(dba, Prop_get_index(property)) : nullptr;
  if (entry == nullptr) return EntryCheck::Failed;
  const int n = Trace_get_id(trace);
  const int index = static_cast<int>(TeldProp_get_prop_id(entry));
  // A remembered verdict is printed by property index. A fresh one is printed by the evaluation
  // below, which names the formula instead.
  if (TeldProp_is_member_on_trace_ok(entry, n)) {
    StreamMgr_print_output(streams, "The property \"%d\" is satisfied on trace \"%d\".\n", index, n);
    return EntryCheck::Done;
  }
  if (TeldProp_is_member_on_trace_not_ok(entry, n)) {
    StreamMgr_print_output(streams, "The property \"%d\" is not satisfied on trace \"%d\".\n", index, n);
    return EntryCheck::Done;
  }
  TeldComponent_ptr comp = TeldProp_get_component(entry);
  // An entry that carries no component is taken to belong to the system component, both for the
  // comparison with the trace and for the evaluation.
  if (comp == nullptr) comp = TeldSpec_get_system_component(spec);
  if (comp != TeldSpec_get_comp_info_from_trace(spec, n - 1)) {
    StreamMgr_print_error(streams, "The language of the trace %d and the property %d are different. \n", n, index);
    return EntryCheck::OtherComponent;
  }
  Prop_ptr formula = nullptr;
  if (TeldProp_is_validation_prop(entry)) {
    TeldValidationProp_ptr vp = dp_validation_prop(env, entry);
    if (vp == nullptr) return EntryCheck::Failed;
    formula = TeldValidationProp_resolve_formula(env, vp);
  } else {
    node_ptr f = TeldComponent_apply_connection(comp, Prop_get_expr_core(TeldProp_get_prop(entry)));
    // An obligation's formula is a violation of its step (its
    // counterexample satisfies it): the property that holds or fails on a
    // trace, as its counterexample fails it, is the step, its negation.
    if (TeldProp_get_category_prop(entry) == TELD_PROP_PROOF_OBLIG) f = ExprMgr_not(MarvoEnv_get_expr_mgr(env), f);
    formula = Prop_create_partial(env, f, Prop_Ltl);
  }
  // Both branches above leave a property that this function owns, so one release covers them,
  // including the return on a failed evaluation.
  teld::Owned<Prop_destroy> release(formula);
  const int r = teld_diag_prop_check_formula_on_trace(spec, comp, formula, trace, loopback, use_smt);
  if (r == 0) {
    // Only decided results are remembered; after a failed evaluation the next call starts again
    // from the beginning.
    TeldProp_add_trace_ok(entry, n);
  } else if (r == 1) {
    TeldProp_add_trace_not_ok(entry, n);
  } else {
    return EntryCheck::Failed;
  }
  return EntryCheck::Done;
}

}  // namespace

// Prints its own error when the loop is missing, so callers need only stop.
bool teld_diag_prop_trace_has_loop(TeldSpec_ptr spec, Trace_ptr trace, int number) {
  if (Trace_has_loopback(trace)) return true;
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(TeldSpec_get_environment(spec)),
                        "Error: The trace \"%d\" is finite: only a trace with a loop (a lasso) is evaluated.\n",
                        number);
  return false;
}

// The test runs one way: each state, frozen or input variable of the trace must be declared in the
// table, which may declare more. A trace over x and y fits a table with x, y and z, but not one
// with x alone.
bool teld_diag_prop_trace_fits(SymbTable_ptr st, Trace_ptr trace) {
  for (NodeList_ptr vars : {Trace_get_sf_vars(trace), Trace_get_i_vars(trace)}) {
    ListIter it;
    NODE_LIST_FOREACH(vars, it) {
      auto var = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
      if (!SymbTable_is_symbol_state_var(st, var) && !SymbTable_is_symbol_frozen_var(st, var) &&
          !SymbTable_is_symbol_input_var(st, var)) {
        return false;
      }
    }
  }
  return true;
}

// Gives 0 for satisfied and 1 for not satisfied; any other value means the engine reached no
// verdict, and nothing is printed for it. The work goes in a fixed order: choose a hierarchy that
// declares the trace's variables, flatten the formula against its table, set up the proxy over it,
// then evaluate.
int teld_diag_prop_check_formula_on_trace(TeldSpec_ptr spec, TeldComponent_ptr comp, Prop_ptr property, Trace_ptr trace,
                                          int loopback, bool use_smt) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  DynamicReorderScope reorder(MarvoEnv_get_opts_handler(env));
  // The component's problem: the hierarchy is the proxy's once made, the
  // table goes after the proxy, on every way out.
  struct Parts {
    FlatHierarchy_ptr fh = nullptr;
    SymbTable_ptr st = nullptr;
    ReqanProxy_ptr proxy = nullptr;
    Prop_ptr prop = nullptr;
    // Null members mark what has not been made yet, so leaving halfway frees just what exists. The
    // table goes last because the hierarchy and the proxy are built over it.
    ~Parts() {
      if (prop != nullptr) Prop_destroy(prop);
      if (proxy != nullptr) {
        ReqanProxy_destroy(proxy);
      } else if (fh != nullptr) {
        // Reached only when no proxy was created; once there is one, freeing the hierarchy here as
        // well would free it twice.
        FlatHierarchy_destroy(fh);
      }
      if (st != nullptr) TeldSymbTable_destroy(st);
    }
  } parts;
  node_ptr core = TeldNode_remove_nil_context_from_expr(env, Prop_get_expr_core(property));
  node_ptr context = Teld2Hrc_component_context(spec, comp);
  const int number = Trace_get_id(trace);
  // The lower bound guards the lookup at number - 1, which would be negative for a trace numbered
  // 0.
  if (number >= 1 && TeldSpec_get_categ_check_from_trace(spec, number - 1) == TELD_TRACE_CHECK_IMPLEMENTATION) {
    // A run of an implementation is over the implementation's own
    // variables, which no problem of the contracts declares: the formula is
    // read where its check read it, in the implementation's main module.
    parts.fh = dp_trace_hierarchy(env, trace);
    parts.st = FlatHierarchy_get_symb_table(parts.fh);
    context = Nil;
  } else {
    // The smallest problem that declares what the formula reads and every
    // variable of the trace: the component's interface (a consistency
    // witness holds only its ports), its refinement (a refinement's
    // counterexample also holds the sub-components' ports), or the
    // hierarchy of every instance below it (a formula that reaches below
    // the sub-components, a trace of a check over the whole architecture).
    std::vector<Teld2HrcProblemBuilder> builders;
    // The candidates are listed from smallest to largest. A formula over the component's own ports
    // tries interface, refinement and full hierarchy; one that names a sub-component's symbol
    // starts at the refinement; one that reaches deeper has only the full hierarchy.
    if (!TeldSyntacticCheck_contains_subsubcomponent_symbols(comp, core)) {
      if (!TeldSyntacticCheck_contains_subcomponent_symbols(comp, core)) {
        builders.push_back(Teld2Hrc_build_interface_problem_hrc);
      }
      builders.push_back(Teld2Hrc_build_refinement_problem_hrc);
    }
    builders.push_back(Teld2Hrc_get_hrc_node);
    for (std::size_t i = 0; i < builders.size(); ++i) {
      parts.fh = Teld2Hrc_flatten_problem(spec, comp, builders[i]);
      parts.st = FlatHierarchy_get_symb_table(parts.fh);
      // The last candidate is kept without a test here, so a hierarchy is in place after the loop
      // whatever happens; the check that follows the loop reports it if the trace still does not
      // fit.
      if (i + 1 == builders.size() || teld_diag_prop_trace_fits(parts.st, trace)) break;
      FlatHierarchy_destroy(parts.fh);
      TeldSymbTable_destroy(parts.st);
      // The pointers are cleared so that the destructor of parts does not free the rejected
      // hierarchy and table again if the next build leaves early.
      parts.fh = nullptr;
      parts.st = nullptr;
    }
  }
  if (!teld_diag_prop_trace_fits(parts.st, trace)) {
    Teld_warning_or_error_message(env, false, "The language of the trace %d and the property '%N' are different. \n",
                                  number, Prop_get_expr(property));
  }
  // The formula is resolved against the chosen problem's own table and context, so it can only be
  // flattened after the hierarchy has been settled.
  node_ptr flat = Compile_FlattenSexp(parts.st, core, context);
  parts.prop = Prop_create_partial(env, flat, Prop_Ltl);
  // A machine without constraints: the trace's values stand for the model.
  parts.proxy = ReqanProxy_create(env, parts.fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT, true, false);
  // The proxy is set up before the evaluation and stays alive until parts is destroyed, after the
  // result has been read.
  ReqanProxy_set_up(parts.proxy, REQAN_PROXY_BE, nullptr);
  int result = -1;
  {
    // The verdict names the formula as it was written, in the component:
    // the flattened names are not what the formula's reader takes.
    StreamRedirect quiet(flushed_streams(env), StreamSide::Output, nullptr);
    result = Ltlmc_check_ltlspec_on_trace(env, parts.prop, trace, loopback, use_smt);
  }
  // Printed after the redirected block has ended, so a direct check shows this line, while
  // dp_evaluate, which wraps the whole call in its own redirection, hides it.
  if (result == 0 || result == 1) {
    StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                            result == 0 ? "The property %N is satisfied on trace \"%d\".\n"
                                        : "The property %N is not satisfied on trace \"%d\".\n",
                            core, number);
  }
  return result;
}

// The caller owns the returned list and destroys it. The whole formula comes first and no part is
// listed twice; Nil gives an empty list.
Olist_ptr teld_diag_prop_collect_sub_formulas(MarvoEnv_ptr env, node_ptr formula) {
  Collector c{env, Olist_create(), {}};
  c.walk(formula);
  return c.list;
}

int teldDiagProperty_debug_prop(TeldSpec_ptr spec, int index, bool quiet) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
  if (dba == nullptr) return 0;
  // Index -1 stands for all entries. Any other index debugs that one entry whatever its verdict,
  // and an index without an entry returns 0.
  if (index != -1) {
    TeldProp_ptr entry = TeldPropDbAccessor_get_prop_at_index(dba, index);
    return entry != nullptr ? dp_debug_entry(spec, entry, quiet) : 0;
  }
  // An entry that cannot be debugged is told and the others still are;
  // the command then fails.
  int result = 0;
  const int slots = dp_slots(dba);
  for (int i = 0; i < slots; ++i) {
    TeldProp_ptr entry = TeldPropDbAccessor_get_prop_at_index(dba, i);
    if (entry == nullptr) continue;
    // The sweep takes only failed proof obligations and failed entailments; entries of other
    // categories are debugged only when asked for by index.
    if (TeldProp_is_not_ok_proof_oblig(entry) || TeldProp_is_not_ok_entailment(entry)) {
      if (dp_debug_entry(spec, entry, quiet) != 0) result = 1;
    }
  }
  return result;
}

// Returns 0 once a verdict was printed, even if it is "not satisfied". A property of another
// component gives 1 here, whereas the check of a whole specification tolerates it.
int teldDiagProperty_check_formula_on_trace(TeldSpec_ptr spec, Prop_ptr property, Trace_ptr trace, int loopback,
                                            bool use_smt) {
  return dp_check_entry(spec, property, trace, loopback, use_smt) == EntryCheck::Done ? 0 : 1;
}

int teldDiagProperty_check_spec_on_trace(TeldSpec_ptr spec, Trace_ptr trace, int loopback, bool use_smt) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
  if (dba == nullptr) return 0;
  // The contracts of other components are told and left: they are no
  // failure of this check.
  int result = 0;
  const int slots = dp_slots(dba);
  for (int i = 0; i < slots; ++i) {
    TeldProp_ptr entry = TeldPropDbAccessor_get_prop_at_index(dba, i);
    // Only contract assumptions and guarantees are checked against the trace; obligations and
    // validation properties are passed over.
    if (entry == nullptr || !TeldProp_is_assumption_or_guarantee(entry)) continue;
    const EntryCheck r = dp_check_entry(spec, TeldProp_get_prop(entry), trace, loopback, use_smt);
    if (r != EntryCheck::OtherComponent) result = r == EntryCheck::Done ? 0 : 1;
  }
  return result;
}

// Finds a database index by name, comparing printed names and taking the first match. The result
// is -1 when nothing matches, which teldDiagProperty_debug_prop reads as all entries, so a caller
// has to test for it before passing it on.
int teld_cmd_get_prop_index(MarvoEnv_ptr env, TeldSpec_ptr spec, const char* name) {
  // A null name is replaced first, since a std::string must not be constructed from a null
  // pointer.
  std::string wanted = name != nullptr ? name : "";
  TeldValidationProp_ptr vp = TeldSpec_get_first_validation_prop(spec, wanted.c_str());
  // A validation property may be given by the name the specification knows; it is swapped for the
  // printed global id, which is what gets compared with the entry names. Other names are compared
  // as given.
  if (vp != nullptr) wanted = TeldNode_sprint(env, TeldValidationProp_get_global_id(vp, env));
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
  if (dba == nullptr) return -1;
  const int slots = dp_slots(dba);
  for (int i = 0; i < slots; ++i) {
    TeldProp_ptr entry = TeldPropDbAccessor_get_prop_at_index(dba, i);
    if (entry != nullptr && TeldNode_sprint(env, Prop_get_name(TeldProp_get_prop(entry))) == wanted) {
      return static_cast<int>(TeldProp_get_prop_id(entry));
    }
  }
  return -1;
}
