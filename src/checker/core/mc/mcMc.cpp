// The verifiers of CTL, COMPUTE and AG-only properties on a BDD machine:
// the verdict line, the property's status and, for a violation, a
// counterexample trace registered with the trace manager and printed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/trace/TraceMgr.h"

using mc::Held;

namespace {

// The property as its printer writes it, without the blanks the printers
// put around some formulas (the verdict lines put exactly one on each
// side).
std::string spec_text(const McSpec* spec) {
  char* buffer = nullptr;
  std::size_t size = 0;
  // The printer can only write to a stream, so its text is caught in memory. The buffer and size
  // are sure to be current only once the stream is flushed or closed, which is why the string is
  // built after fclose; the buffer was allocated by open_memstream and is freed here.
  std::FILE* mem = open_memstream(&buffer, &size);
  OStream_ptr stream = OStream_create(mem);
  spec->print(stream, spec->print_arg);
  OStream_destroy_safe(stream);
  std::fclose(mem);
  std::string text(buffer, size);
  std::free(buffer);
  const size_t first = text.find_first_not_of(' ');
  // Text made of blanks alone has no first character to cut from, and substr would throw on npos.
  // Otherwise " AG p " has first = 1 and last = 4, so 4 - 1 + 1 = 4 characters remain: "AG p".
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void mc_print_spec(OStream_ptr out, const McSpec* spec) {
  OStream_printf(out, "specification %s ", spec_text(spec).c_str());
}

// Unlike the other two printers this one passes the formula through untrimmed and adds no blank
// after it, so the caller gets whatever spacing the printer itself produces.
void mc_print_invar(OStream_ptr out, const McSpec* spec) {
  OStream_printf(out, "invariant ");
  spec->print(out, spec->print_arg);
}

void mc_print_compute(OStream_ptr out, const McSpec* spec) {
  OStream_printf(out, "the result of %s ", spec_text(spec).c_str());
}

void Mc_warning_non_ag_only_spec(MarvoEnv_ptr env, const McSpec* spec) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Flushed first so that output already pending comes before the warning, which goes to the error
  // stream.
  StreamMgr_flush_streams(streams);
  OStream_ptr err = StreamMgr_get_error_ostream(streams);
  OStream_printf(err, "\n********   WARNING   ********\nThe ");
  mc_print_spec(err, spec);
  OStream_printf(err, "\nis not an AG-only formula: Skipped\n");
  OStream_printf(err, "******** END WARNING ********\n");
}

namespace {

void log_evaluating(MarvoEnv_ptr env, const McSpec* spec) {
  if (!opt_verbose_level_gt(OptsHandler_get_instance(env), 0)) return;
  OStream_ptr err = StreamMgr_get_error_ostream(MarvoEnv_get_stream_mgr(env));
  OStream_printf(err, "evaluating ");
  mc_print_spec(err, spec);
  OStream_printf(err, "\n");
}

void print_verdict(MarvoEnv_ptr env, const McSpec* spec, bool holds) {
  OStream_ptr out = StreamMgr_get_output_ostream(MarvoEnv_get_stream_mgr(env));
  OStream_printf(out, "-- ");
  mc_print_spec(out, spec);
  OStream_printf(out, holds ? "is true\n" : "is false\n");
}

// Registers and prints a counterexample; its id is recorded with the checked property.
void show_trace(MarvoEnv_ptr env, McSpec* spec, Trace_ptr trace) {
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
  spec->trace = Trace_get_id(trace);
}

// Whether check_AG_only can give a verdict: conjunctions (and contexts) of
// AG formulas only.
bool ag_only_checkable(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
    case CONTEXT:
      return ag_only_checkable(cdr(n));
    case AND:
      return ag_only_checkable(car(n)) && ag_only_checkable(cdr(n));
    case AG:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Works by emptiness: the states that violate the formula are cut down to those that meet the
// state constraints, are fair and are initial. The property holds exactly when none is left, and
// any state left can start a counterexample.
void Mc_check_ctl_spec_on(MarvoEnv_ptr env, BddFsm_ptr fsm, NodeList_ptr symbols, McSpec* spec) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  log_evaluating(env, spec);
  Held sat(dd, eval_ctl_spec(fsm, enc, spec->formula, Nil));
  Held bad(dd, bdd_not(dd, sat.get()));
  Held invar(dd, BddFsm_get_state_constraints(fsm));
  bdd_and_accumulate(dd, bad.ptr(), invar.get());
  Held fair(dd, BddFsm_get_fair_states(fsm));
  // With no fair state the next conjunction empties the violating set, so the property comes out
  // true whatever it says; the warning tells the user so.
  if (bdd_is_false(dd, fair.get())) ErrorMgr_warning_fsm_fairness_empty(MarvoEnv_get_error_mgr(env));
  bdd_and_accumulate(dd, bad.ptr(), fair.get());
  Held init(dd, BddFsm_get_init(fsm));
  bdd_and_accumulate(dd, bad.ptr(), init.get());
  const bool holds = bdd_is_false(dd, bad.get());
  print_verdict(env, spec, holds);
  // Mc_spec_to_prop casts this number to Prop_Status, so 2 for true and 3 for false must stay in
  // step with that enum.
  spec->status = holds ? 2 : 3;
  spec->checked = true;
  // The verdict is already printed and recorded, so leaving here loses only the trace.
  if (holds || !opt_counter_examples(OptsHandler_get_instance(env))) return;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // Paths are node lists whose elements are BDD handles cast to nodes: a state, then input and
  // state in turn. This one starts as a single violating initial state.
  node_ptr start = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(BddEnc_pick_one_state(enc, bad.get())), Nil);
  node_ptr path = explain(fsm, enc, start, spec->formula, Nil);
  // When explain has nothing to add, the initial state alone is the counterexample. Otherwise its
  // list runs from the last state back to the first, and the trace builder needs the first state
  // at the head, hence the reverse.
  if (path == Nil) path = start;
  path = reverse(path);
  const std::string desc = std::string(spec->kind).append(" Counterexample");
  Trace_ptr trace = Mc_create_trace_from_bdd_state_input_list(enc, symbols, desc.c_str(), TRACE_TYPE_CNTEXAMPLE, path);
  // The trace holds values read out of the BDDs, not the BDDs themselves, so the path can go once
  // the trace is built.
  mc_free_path(dd, path);
  show_trace(env, spec, trace);
}

void Mc_check_compute_on(MarvoEnv_ptr env, BddFsm_ptr fsm, McSpec* spec) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  log_evaluating(env, spec);
  // The set is not used here, so the returned reference is released at once.
  bdd_free(dd, BddFsm_get_reachable_states(fsm));
  const int v = eval_compute(fsm, enc, spec->formula, Nil);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "-- ");
  mc_print_compute(out, spec);
  // Two codings meet here. eval_compute reports infinity as -1 and undefined as -2, while the spec
  // stores them as -1 and -3, the values Mc_spec_to_prop tests for. Other results are stored as
  // they are.
  if (v == -1) {
    OStream_printf(out, "is infinity\n");
    spec->number = -1;
  } else if (v == -2) {
    OStream_printf(out, "is undefined\n");
    spec->number = -3;
  } else {
    OStream_printf(out, "is %d\n", v);
    spec->number = v;
  }
  spec->status = 4;
  spec->checked = true;
  StreamMgr_flush_streams(streams);
}

// Refuses the other temporal operators and a second AG. The counter is shared by the whole walk,
// so AG (p -> AG q) fails at the inner AG, when the count reaches 2.
bool is_AG_only_formula_recur(MarvoEnv_ptr env, node_ptr n, int* ag_count) {
  if (n == Nil) return true;
  switch (node_get_type(n)) {
    case CONTEXT:
      return is_AG_only_formula_recur(env, cdr(n), ag_count);
    case EU:
    case AU:
    case EBU:
    case ABU:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
      return false;
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      return is_AG_only_formula_recur(env, car(n), ag_count) && is_AG_only_formula_recur(env, cdr(n), ag_count);
    case AG:
      if (++*ag_count > 1) return false;
      return is_AG_only_formula_recur(env, car(n), ag_count);
    case NOT:
      return is_AG_only_formula_recur(env, car(n), ag_count);
    // Anything else counts as propositional and its operands are not visited. A formula with no AG
    // at all is therefore accepted too, and Mc_check_ag_only_spec_on passes it to the CTL check.
    default:
      return true;
  }
}

bool is_AG_only_formula(MarvoEnv_ptr env, node_ptr n) {
  int count = 0;
  return is_AG_only_formula_recur(env, n, &count);
}

// Builds a shortest path to a bad state by walking the distance layers backwards. Since each step
// is put in front, the list already runs from initial to bad state and needs no reverse. For d = 2
// it grows from s2 to s1, input, s2 and then to s0, input, s1, input, s2.
node_ptr make_AG_counterexample(BddFsm_ptr fsm, bdd_handle bad) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(mc::env_of(fsm));
  const int d = BddFsm_get_minimum_distance_of_states(fsm, bad);
  if (d == -1) return Nil;
  Held layer(dd, BddFsm_get_reachable_states_at_distance(fsm, d));
  // Distance d is the smallest at which a bad state occurs, so this layer shares at least one
  // state with bad.
  bdd_and_accumulate(dd, layer.ptr(), bad);
  bdd_handle s = BddEnc_pick_one_state(enc, layer.get());
  node_ptr path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(s), Nil);
  for (int i = d - 1; i >= 0; --i) {
    Held pred(dd, BddFsm_get_backward_image(fsm, s));
    Held at(dd, BddFsm_get_reachable_states_at_distance(fsm, i));
    // A state first reached at distance i + 1 has a predecessor at distance i, so keeping to that
    // layer moves one step nearer the initial states each time and ends in one at i = 0.
    bdd_and_accumulate(dd, pred.ptr(), at.get());
    // The predecessor first, then an input of a transition from it to s,
    // so that the step exists.
    bdd_handle prev = BddEnc_pick_one_state(enc, pred.get());
    Held inputs(dd, BddFsm_states_to_states_get_inputs(fsm, prev, s));
    bdd_handle input = BddEnc_pick_one_input(enc, inputs.get());
    // The picked states and inputs are not wrapped in Held because the path takes them over; the
    // caller releases them with mc_free_path.
    path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(prev),
                        NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(input), path));
    s = prev;
  }
  return path;
}

bool check_AG_only(BddFsm_ptr fsm, BddEnc_ptr enc, const McSpec* spec, node_ptr n, node_ptr context,
                   NodeList_ptr symbols, Trace_ptr* trace) {
  if (n == Nil) return false;
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  switch (node_get_type(n)) {
    case CONTEXT:
      // Contexts gather on the way down, so the operand of AG is evaluated in all those that
      // enclose it.
      return check_AG_only(fsm, enc, spec, cdr(n), CompileFlatten_concat_contexts(env, context, car(n)), symbols,
                           trace);
    case AND:
      // Stops at the first conjunct that fails, so a later one cannot overwrite the trace of the
      // first violation.
      return check_AG_only(fsm, enc, spec, car(n), context, symbols, trace) &&
             check_AG_only(fsm, enc, spec, cdr(n), context, symbols, trace);
    case AG: {
      Held p(dd, eval_ctl_spec(fsm, enc, car(n), context));
      Held bad(dd, BddFsm_get_reachable_states(fsm));
      Held invar(dd, BddFsm_get_state_constraints(fsm));
      bdd_and_accumulate(dd, bad.ptr(), invar.get());
      Held not_p(dd, bdd_not(dd, p.get()));
      bdd_and_accumulate(dd, bad.ptr(), not_p.get());
      // AG p holds when no reachable state within the constraints violates p; p is evaluated once
      // and no fixpoint for AG itself is needed.
      if (bdd_is_false(dd, bad.get())) return true;
      if (opt_counter_examples(OptsHandler_get_instance(env))) {
        node_ptr path = make_AG_counterexample(fsm, bad.get());
        if (path != Nil) {
          *trace = Mc_create_trace_from_bdd_state_input_list(enc, symbols, "AG Only counterexample",
                                                             TRACE_TYPE_CNTEXAMPLE, path);
          mc_free_path(dd, path);
        }
      }
      return false;
    }
    // False here means undecided rather than violated. Mc_check_ag_only_spec_on screens formulas
    // with ag_only_checkable first, and another caller must do the same.
    default:
      if (opt_verbose_level_gt(OptsHandler_get_instance(env), 0)) {
        OStream_ptr err = StreamMgr_get_error_ostream(MarvoEnv_get_stream_mgr(env));
        OStream_printf(err, "*** WARNING - ");
        mc_print_spec(err, spec);
        OStream_printf(err, "skipped: it is not an AG-only formula\n");
      }
      return false;
  }
}

void Mc_check_ag_only_spec_on(MarvoEnv_ptr env, BddFsm_ptr fsm, NodeList_ptr symbols, McSpec* spec) {
  log_evaluating(env, spec);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  if (!is_AG_only_formula(env, spec->formula)) {
    Mc_warning_non_ag_only_spec(env, spec);
    // Leaves the property untouched, since Mc_spec_to_prop copies nothing back from an unchecked
    // spec.
    spec->checked = false;
    return;
  }
  // A formula the AG-only check cannot decide (a propositional, negated or
  // disjunctive top level) gets the full CTL verdict instead of a false
  // one.
  if (!ag_only_checkable(spec->formula)) {
    Mc_check_ctl_spec_on(env, fsm, symbols, spec);
    return;
  }
  OStream_ptr out = StreamMgr_get_output_ostream(MarvoEnv_get_stream_mgr(env));
  OStream_printf(out, "-- ");
  mc_print_spec(out, spec);
  Trace_ptr trace = nullptr;
  const bool holds = check_AG_only(fsm, enc, spec, spec->formula, Nil, symbols, &trace);
  OStream_printf(out, holds ? "is true\n" : "is false\n");
  spec->status = holds ? 2 : 3;
  spec->checked = true;
  // The trace stays null when the property holds, when counterexamples are switched off or when no
  // path was found.
  if (trace != nullptr) show_trace(env, spec, trace);
}
