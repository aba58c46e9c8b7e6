// Contract consistency checks: every formula handed to the satisfiability
// front end on the component's interface or refinement problem.
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/checks/TeldConsistency.h"

#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Witness traces are stored but not printed: the empty plugin is the
// default while a component is checked, the previous one on every way out.
struct EmptyPluginScope {
  // The members are initialized in the order they are declared, and the initializer of held reads
  // traces, so traces has to stay first.
  TraceMgr_ptr traces;
  int held;
  explicit EmptyPluginScope(MarvoEnv_ptr env)
      : traces(MarvoEnv_get_trace_mgr(env)), held(TraceMgr_get_default_plugin(traces)) {
    // A negative index means no such plugin is known; the default then stays as it was, and the
    // destructor merely sets the same value again.
    const int empty = TraceTeld_get_plugin_index(env, "etraceemptyindex");
    if (empty >= 0) TraceMgr_set_default_plugin(traces, empty);
  }
  ~EmptyPluginScope() { TraceMgr_set_default_plugin(traces, held); }
  // A copy would carry the same held value and set it a second time when it goes out of scope,
  // possibly in the middle of another check, so copying is ruled out.
  EmptyPluginScope(const EmptyPluginScope&) = delete;
  EmptyPluginScope& operator=(const EmptyPluginScope&) = delete;
};

// The number of the witness just found (the last trace of the manager).
int cons_last_trace(MarvoEnv_ptr env) { return TraceMgr_get_size(MarvoEnv_get_trace_mgr(env)); }

// The engine finds the witness as the counterexample of the negated
// formula; it is stored as what it is to the user, a run of the formula.
void cons_record_witness(TeldSpec_ptr spec, TeldComponent_ptr comp, bool witness) {
  // Without a new trace the last one in the manager belongs to another check, and relabelling it
  // would attach a foreign run to this component.
  if (!witness) return;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // The number counts from one while the index counts from zero: with 5 traces stored, n is 5 and
  // the witness sits at index 4.
  const int n = cons_last_trace(env);
  TeldSpec_add_rel_trace_comp(spec, n - 1, comp, TELD_TRACE_CHECK_CONSISTENCY);
  Trace_ptr trace = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), n - 1);
  Trace_set_desc(trace, "Consistency Witness");
  Trace_set_type(trace, TRACE_TYPE_EXECUTION);
}

// What a check answered: unsatisfiable (a proof), satisfiable (a witness
// was found), or neither, which is no consistency: a bounded search that
// found no witness, or K-Zeno ending without a time-divergent run or a
// proof that none exists.
enum class ConsAnswer { Unsatisfiable, Satisfiable, Undecided };

struct ConsResult {
  ConsAnswer answer;
  // Whether the engine left a new trace (not with "counter_examples" off:
  // the last trace is then another check's).
  bool witness;
  // The line that says how far an undecided search looked, empty when
  // there is none to say.
  std::string note;
};

// Runs one satisfiability check of f and turns the engine's verdict into a ConsAnswer. The caller
// picks the problem kind: the interface problem for a contract's own formulas, the refinement
// problem for composites and constraints, whose connections it has already applied.
ConsResult cons_check(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f, TeldSatProblemKind kind) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // The count is taken before the check so that a new trace can be told from an old one: 3 before
  // and 4 after means a witness, 3 and 3 means none, whatever the verdict says.
  const int before = cons_last_trace(env);
  const TeldEngineRow& engine = *TeldEngine_decide(env, spec, nullptr, {}).row;
  const CrrVerdict verdict = TeldSat_check_satisfiability(spec, comp, f, engine, 0, kind);
  // The result starts as undecided, so a verdict that is neither OK nor NOT_OK can never pass for
  // consistency.
  ConsResult result{ConsAnswer::Undecided, cons_last_trace(env) > before, {}};
  // The verdict is about the negated formula: OK means the negation holds on every run, so no run
  // satisfies f.
  if (verdict == CRR_VERDICT_OK) {
    result.answer = ConsAnswer::Unsatisfiable;
  } else if (verdict == CRR_VERDICT_NOT_OK) {
    // A counterexample to the negation is a run of f, hence satisfiable, even when no trace was
    // kept.
    result.answer = ConsAnswer::Satisfiable;
  } else if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) {
    // The hybrid engines look as far as the option "bmc_length" says.
    result.note = TeldSat_bound_note(env, verdict, engine.hybrid == ReqanProxyAlg::Kzeno, 0, "that satisfies it",
                                     "set bmc_length N");
  } else if (verdict == CRR_VERDICT_UNKNOWN && Ic3_smt_was_undecided(env)) {
    // An undecided search in another time model says why.
    result.note = TeldSat_undecided_note(env, false, "that satisfies it");
  }
  return result;
}

// The note of an undecided check on the stream of its message.
void cons_print_note(StreamMgr_ptr streams, const ConsResult& result, bool error_stream) {
  if (result.note.empty()) return;
  // The flag has to match the stream the caller used for its message, otherwise the note is
  // separated from the assertion it explains.
  if (error_stream) {
    StreamMgr_print_error(streams, "(%s)\n", result.note.c_str());
  } else {
    StreamMgr_print_output(streams, "(%s)\n", result.note.c_str());
  }
}

// The composite assertion of refined contract k: its assumption, the
// component's constraint, and what the members of its refinement assume
// and guarantee, in the component's context.
node_ptr cons_composite_assertion(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr k) {
  // Walks the refinement set, lifts each member's assumption and guarantee into the context of
  // comp, and conjoins them in sa and sg before joining them to the assumption of k. The guarantee
  // of k is not part of the result.
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  const bool async = TeldComponent_is_async(comp);
  node_ptr sa = Nil;
  node_ptr sg = Nil;
  Set_t set = TeldComponent_get_contract_refinement(comp, k);
  Set_Iterator_t it;
  SET_FOREACH(set, it) {
    // The nil context is stripped first so that a DOT at the top really separates an instance from
    // a contract name; with it left on, the test below would take the wrong part for the instance.
    node_ptr member = TeldNode_remove_nil_context_from_expr(env, static_cast<node_ptr>(Set_GetMember(set, it)));
    // For a member i.c the instance is i and the name is c. A member without a DOT has no
    // instance, so it finds no subcomponent and ends in the error message below.
    node_ptr instance = node_get_type(member) == DOT ? car(member) : Nil;
    node_ptr name = node_get_type(member) == DOT ? cdr(member) : member;
    TeldComponent_ptr sub = instance == Nil ? nullptr : TeldSpec_get_subsubcomponent_by_symbol(spec, comp, instance);
    TeldContract_ptr sc = sub == nullptr ? nullptr : TeldComponent_get_contract(sub, name);
    if (sc == nullptr) {
      Teld_warning_or_error_message(env, false, "Error: sub contract not defined: %N\n", member);
      return Nil;
    }
    node_ptr a = TeldContract_get_assumption(sc);
    node_ptr g = TeldContract_get_guarantee(sc);
    // The stuttering rewrite is given the subcomponent and works on the contract's own names, so
    // it comes before the prefixing, which moves the formula into the names of comp.
    if (async) {
      a = TeldAsync_rewrite_with_stuttering(sub, a);
      g = TeldAsync_rewrite_with_stuttering(sub, g);
    }
    a = TeldComponent_prefix_comp_vars(a, comp, instance, st);
    g = TeldComponent_prefix_comp_vars(g, comp, instance, st);
    // The first formula is taken as it is, later ones are conjoined: members with assumptions a1
    // and a2 give a1, then a1 AND a2. No Nil operand gets into the conjunction from the start
    // value.
    sa = sa == Nil ? a : NodeMgr_find_node(nodes, AND, sa, a);
    sg = sg == Nil ? g : NodeMgr_find_node(nodes, AND, sg, g);
  }
  node_ptr f = NodeMgr_find_node(nodes, AND, TeldContract_get_assumption(k), TeldComponent_get_constraint(comp));
  // Both stay Nil when the refinement set is empty, and f is then just the assumption of k and the
  // constraint.
  if (sa != Nil) f = NodeMgr_find_node(nodes, AND, f, sa);
  if (sg != Nil) f = NodeMgr_find_node(nodes, AND, f, sg);
  // The members were rewritten one by one for their own components; this step treats the joined
  // formula once, at the level of comp.
  if (async) f = TeldAsync_apply_stuttering(spec, comp, f);
  return f;
}

}  // namespace

// Checks the components one after another and returns true only if each check found its formula
// satisfiable. An undecided check counts as a failure. A failure does not stop the loop, so one
// run reports the problems of all components.
bool TeldConsistency_validate_contracts(TeldSpec_ptr spec, TeldConsistencyMode mode) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  // Each assumption and guarantee alone, or conjoined, and the composites.
  TeldEngine_check_steps(
      spec, *TeldEngine_decide(env, spec, nullptr, {}).row,
      {mode == TELD_CONSISTENCY_CONJUNCTIONS ? TELD_STEPS_CONTRACTS | TELD_STEPS_COMPOSITES : TELD_STEPS_FORMULAS});
  bool failed = false;
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(spec))) {
    node_ptr name = TeldComponent_get_name(comp);
    {
      // This block ends before the constraint is checked, which gives the previous plugin back;
      // the constraint check therefore opens a scope of its own.
      EmptyPluginScope plugin(env);
      // Formulas are collected first and checked afterwards. A component with two contracts gives
      // four entries here in separate mode, or two conjunctions in the other mode.
      std::vector<std::pair<node_ptr, node_ptr>> separate;  // (property name, formula)
      std::vector<node_ptr> conjunctions;
      std::vector<node_ptr> composites;
      Olist_ptr contracts = TeldComponent_get_contract_list(comp);
      for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(contracts)) {
        if (mode == TELD_CONSISTENCY_SEPARATE) {
          // The last argument selects the half of the contract: true names the assumption's
          // property, false the guarantee's. It must agree with the formula stored beside it, or
          // the verdict lands on the wrong property.
          separate.emplace_back(TeldSpec_construct_contract_name_prop(spec, comp, c, true),
                                TeldContract_get_assumption(c));
          separate.emplace_back(TeldSpec_construct_contract_name_prop(spec, comp, c, false),
                                TeldContract_get_guarantee(c));
        } else {
          conjunctions.push_back(
              NodeMgr_find_node(nodes, AND, TeldContract_get_assumption(c), TeldContract_get_guarantee(c)));
        }
      }
      if (mode == TELD_CONSISTENCY_CONJUNCTIONS && TeldComponent_has_contract_refinement(comp)) {
        for (TeldContract_ptr k : Olist_range<TeldContract_ptr>(contracts)) {
          // Contracts that are not refined have no members to compose, so they take part only
          // through their own conjunction.
          if (TeldComponent_is_contract_refined(comp, k)) composites.push_back(cons_composite_assertion(spec, comp, k));
        }
        for (node_ptr assertion : composites) {
          // The connections are applied only to the formula that is checked; the messages print
          // the assertion as it was composed.
          const ConsResult r =
              cons_check(spec, comp, TeldComponent_apply_connection(comp, assertion), TELD_SAT_REFINEMENT_PROBLEM);
          if (r.answer == ConsAnswer::Unsatisfiable) {
            StreamMgr_nprint_output(streams, printer,
                                    "\nAssertion \n%N\nbelonging to the assumptions of the composite component %N \n"
                                    " and the assumptions and guarantees of all subcomponents is not satisfiable!\n",
                                    assertion, name);
            failed = true;
          } else if (r.answer == ConsAnswer::Undecided) {
            StreamMgr_nprint_output(streams, printer,
                                    "\nAssertion \n%N\nbelonging to the assumption of the composite component %N \n"
                                    " and the assumptions and guarantees of all subcomponents is unsatisfiable up "
                                    "to the bound!\n",
                                    assertion, name);
            cons_print_note(streams, r, false);
            failed = true;
          }
        }
      }
      for (auto& entry : separate) {
        const ConsResult r = cons_check(spec, comp, entry.second, TELD_SAT_INTERFACE_PROBLEM);
        if (r.answer == ConsAnswer::Unsatisfiable) {
          StreamMgr_nprint_output(streams, printer, "\nAssertion\n%N\nbelonging to component %N is not satisfiable!\n",
                                  entry.second, name);
          // The -1 stands for no trace: an unsatisfiable formula has no run to show.
          TeldSpec_update_property(spec, entry.first, TELD_PROP_STATUS_NOT_OK, -1, false);
          failed = true;
        } else if (r.answer == ConsAnswer::Undecided) {
          StreamMgr_nprint_error(streams, printer,
                                 "Assertion\n%N\nbelonging to component %N                                is "
                                 "unsatisfiable up to the bound!\n",
                                 entry.second, name);
          cons_print_note(streams, r, true);
          // An undecided formula is stored as unknown rather than not OK, although it makes the
          // whole validation fail in the same way.
          TeldSpec_update_property(spec, entry.first, TELD_PROP_STATUS_UNKNOWN, -1, false);
          failed = true;
        } else {
          cons_record_witness(spec, comp, r.witness);
          // The property keeps the trace number, counted from one, not the index: with 7 traces it
          // stores 7, while the witness was labelled at index 6. Without a new trace it stores -1,
          // and the status is still OK.
          TeldSpec_update_property(spec, entry.first, TELD_PROP_STATUS_OK, r.witness ? cons_last_trace(env) : -1,
                                   false);
        }
      }
      // Conjunctions carry no property name, so their outcome shows only in the messages, the
      // recorded witness and the return value.
      for (node_ptr f : conjunctions) {
        const ConsResult r = cons_check(spec, comp, f, TELD_SAT_INTERFACE_PROBLEM);
        if (r.answer == ConsAnswer::Unsatisfiable) {
          StreamMgr_nprint_output(streams, printer,
                                  "\nAssertion \n%N\nbelonging to the conjunction of the assumption and guarantee of "
                                  "component %N is not satisfiable!\n",
                                  f, name);
          failed = true;
        } else if (r.answer == ConsAnswer::Undecided) {
          StreamMgr_nprint_output(streams, printer,
                                  "\nAssertion \n%N\nbelonging to the conjunction of the assumption and guarantee of "
                                  "component %N is unsatisfiable up to the bound!\n",
                                  f, name);
          cons_print_note(streams, r, false);
          failed = true;
        } else {
          cons_record_witness(spec, comp, r.witness);
        }
      }
    }
    node_ptr constraint = TeldComponent_get_constraint(comp);
    // A missing or trivially true constraint has nothing to check. This part runs in both modes,
    // so a bad constraint also suppresses the success message of the separate mode.
    if (constraint != Nil && !ExprMgr_is_true(MarvoEnv_get_expr_mgr(env), constraint)) {
      EmptyPluginScope plugin(env);
      const ConsResult r =
          cons_check(spec, comp, TeldComponent_apply_connection(comp, constraint), TELD_SAT_REFINEMENT_PROBLEM);
      if (r.answer == ConsAnswer::Unsatisfiable) {
        StreamMgr_nprint_error(streams, printer, "Constraint\n%N\nbelonging to component %N is not satisfiable!\n",
                               constraint, name);
        failed = true;
      } else if (r.answer == ConsAnswer::Undecided) {
        StreamMgr_nprint_error(streams, printer,
                               "Constraint\n%N\nbelonging to component %N                              is "
                               "unsatisfiable up to the bound!\n",
                               constraint, name);
        cons_print_note(streams, r, true);
        failed = true;
      } else {
        cons_record_witness(spec, comp, r.witness);
      }
    }
  }
  if (!failed) {
    if (mode == TELD_CONSISTENCY_SEPARATE) {
      StreamMgr_print_output(streams, "Success: all the contracts are consistent\n");
    } else {
      StreamMgr_print_output(streams, "Complete Success: \n");
      StreamMgr_print_output(streams,
                             " - All the conjunctions of the assumption and guarantee \n"
                             "   of each contract are consistent\n");
      StreamMgr_print_output(streams,
                             " - For all composite component, its assumption and assumptions \n"
                             "   of all subcomponents and guarantees of all subcomponents are consistent \n");
    }
  }
  // With no components the loop never runs, and the result is true.
  return !failed;
}
