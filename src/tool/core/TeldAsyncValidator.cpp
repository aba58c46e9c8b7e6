// The trace pieces of the asynchronous validation: stutter steps taken out
// of a run, and put into a synchronous one.
#include "tool/core/TeldAsyncValidator.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"

namespace {

// The last atom of a name: b of a.b, a of a.
node_ptr av_base_atom(node_ptr name) {
  // Walks down from the outermost node: in a.b[3], an ARRAY over a DOT, car drops the index, cdr
  // drops the prefix a, and b is left. Nil or a name of another shape gives Nil.
  while (name != Nil && node_get_type(name) != ATOM) {
    if (node_get_type(name) == DOT) {
      name = cdr(name);
    } else if (node_get_type(name) == ARRAY) {
      name = car(name);
    } else {
      return Nil;
    }
  }
  return name;
}

// Compares last atoms only, so the marker stutter matches c.stutter, and the first match in the
// symbol list wins. On Nil, filter_trace drops no step and TeldAsyncValidator_stutter_trace writes
// no marker.
node_ptr av_marker_symbol(Trace_ptr trace, node_ptr marker) {
  node_ptr base = av_base_atom(marker);
  NodeList_ptr symbols = Trace_get_symbols(trace);
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    auto sym = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
    node_ptr atom = av_base_atom(sym);
    // Atoms are shared: equal names are the same node.
    if (atom != Nil && base != Nil && car(atom) == car(base)) return sym;
  }
  return Nil;
}

// Copies the values of the source step's symbols of the sections in mask
// that the destination declares (defines left out).
void combine_trace_input_state(Trace_ptr dst, TraceIter dst_step, Trace_ptr src, TraceIter src_step, unsigned mask) {
  SymbTable_ptr st = Trace_get_symb_table(dst);
  TraceStepIter it;
  node_ptr symbol = Nil;
  node_ptr value = Nil;
  Trace_step_iter(&it, src, src_step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    if (value == Nil || !SymbTable_is_symbol_declared(st, symbol) || SymbTable_is_symbol_define(st, symbol)) continue;
    // filter_trace takes the marker out of the new trace's symbols while the symbol table still
    // declares it, so this test keeps its values from being copied.
    if (!Trace_symbol_in_language(dst, symbol)) continue;
    Trace_step_put_value(dst, dst_step, symbol, value);
  }
}

// Two masks, because a step may take its states from one source step and its inputs from another,
// or no inputs at all.
constexpr unsigned kStates = SECTS_FROZEN_STATE;
constexpr unsigned kInputs = TRACE_SECTION_MASK(SECT_INPUT_VARS);

// The rigid-function values of src whose functions dst still declares.
void av_copy_rigid(Trace_ptr dst, Trace_ptr src) {
  SymbTable_ptr st = Trace_get_symb_table(dst);
  NodeList_ptr values = Trace_rigidfunctions_get_values(src);
  ListIter it;
  NODE_LIST_FOREACH(values, it) {
    auto eq = static_cast<node_ptr>(NodeList_get_elem_at(values, it));
    node_ptr application = car(eq);
    node_ptr function = application != Nil ? car(application) : Nil;
    if (function != Nil && SymbTable_is_symbol_declared(st, function)) {
      Trace_rigidfunctions_put_value(dst, application, cdr(eq));
    }
  }
  NodeList_destroy(values);
}

// The marker of a step describes the move into that step. A missing value is an error like any
// other non-boolean one, and ErrorMgr_marvo_exit does not return.
bool av_marker_value(MarvoEnv_ptr env, Trace_ptr trace, TraceIter step, node_ptr marker) {
  node_ptr value = Trace_step_get_value(trace, step, marker);
  if (value != Nil && node_get_type(value) == TRUE) return true;
  if (value != Nil && node_get_type(value) == FALSE) return false;
  std::printf("Error: stutter val must be either TRUE or FALSE!");
  std::fflush(stdout);
  ErrorMgr_marvo_exit(ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)), 4);
}

// The new trace's steps in order (the first one exists from the start).
TraceIter av_next_step(Trace_ptr trace, bool& first) {
  if (first) {
    first = false;
    return Trace_first_iter(trace);
  }
  return Trace_append_step(trace);
}

}  // namespace

// Of the steps joined by stutter moves only the last is kept. With the marker FALSE at s1, TRUE at
// s2 and FALSE at s3, the result is s0, s2, s3: s1 goes because the move out of it stutters. The
// caller owns the result.
Trace_ptr filter_trace(TeldComponent_ptr component, Trace_ptr trace, node_ptr marker) {
  MarvoEnv_ptr env = TeldComponent_get_environment(component);
  node_ptr m = av_marker_symbol(trace, marker);
  NodeList_ptr symbols = NodeList_copy(Trace_get_symbols(trace));
  if (m != Nil) {
    ListIter it;
    NODE_LIST_FOREACH(symbols, it) {
      if (static_cast<node_ptr>(NodeList_get_elem_at(symbols, it)) == m) {
        NodeList_remove_elem_at(symbols, it);
        break;
      }
    }
  }
  // Held until complete: a marker without a truth value unwinds past it.
  std::unique_ptr<Trace_TAG, void (*)(Trace_ptr)> held(
      Trace_create(Trace_get_symb_table(trace), Trace_get_desc(trace), Trace_get_type(trace), symbols, false),
      Trace_destroy);
  NodeList_destroy(symbols);
  Trace_ptr result = held.get();
  av_copy_rigid(result, trace);

  bool first = true;
  bool loop_pending = false;
  std::vector<TraceIter> loops;
  // The step after the step kept last: its inputs are the move's.
  TraceIter move = TRACE_END_ITER;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    const TraceIter next = TraceIter_get_next(step);
    const bool loop = Trace_step_is_loopback(trace, step);
    // The decision reads the next step's marker, so the first step's marker is never looked at and
    // the last step is always kept.
    if (m != Nil && !TraceIter_is_end(next) && av_marker_value(env, trace, next, m)) {
      // The loopback of a dropped step passes to the next kept one.
      loop_pending = loop_pending || loop;
      continue;
    }
    TraceIter kept = av_next_step(result, first);
    combine_trace_input_state(result, kept, trace, step, kStates);
    // In the example above, s2 takes its inputs from s1, where the real move out of s0 arrived,
    // and not from the stutter move. The first kept step has no move into it and gets no inputs.
    if (move != TRACE_END_ITER) combine_trace_input_state(result, kept, trace, move, kInputs);
    if (loop || loop_pending) loops.push_back(kept);
    loop_pending = false;
    move = next;
  }
  // Only what still loops by its states stays a loopback.
  std::vector<TraceIter> kept_loops;
  for (TraceIter l : loops) {
    // Tested on the result before Trace_freeze; the steps that pass are forced after it.
    if (Trace_step_is_loopback(result, l)) kept_loops.push_back(l);
  }
  Trace_freeze(result);
  for (TraceIter l : kept_loops) Trace_step_force_loopback(result, l);
  return held.release();
}

// Works against filter_trace: if run is s0, s1 and stutters returns 1, then 0, the result is s0,
// s0 marked TRUE, s1 marked FALSE. stutters is called once for each step of run, the last
// included, and zero or less adds nothing. The caller owns the result.
Trace_ptr TeldAsyncValidator_stutter_trace(Trace_ptr shape, Trace_ptr run, node_ptr marker,
                                           const std::function<int()>& stutters) {
  node_ptr m = av_marker_symbol(shape, marker);
  Trace_ptr result = Trace_create(Trace_get_symb_table(shape), Trace_get_desc(run), Trace_get_type(run),
                                  Trace_get_symbols(shape), false);
  av_copy_rigid(result, run);
  SymbTable_ptr st = Trace_get_symb_table(result);
  node_ptr true_value = Nil;
  node_ptr false_value = Nil;
  {
    NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(SymbTable_get_environment(st), ENV_NODE_MGR));
    true_value = NodeMgr_find_node(nodes, TRUE, Nil, Nil);
    false_value = NodeMgr_find_node(nodes, FALSE, Nil, Nil);
  }
  bool first = true;
  std::vector<TraceIter> loops;
  for (TraceIter step = Trace_first_iter(run); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    const bool initial = first;
    TraceIter made = av_next_step(result, first);
    combine_trace_input_state(result, made, run, step, kInputs | kStates);
    // Written after the copy, so it replaces a marker value taken from run. filter_trace needs a
    // truth value on the steps after the first.
    if (!initial && m != Nil) Trace_step_put_value(result, made, m, false_value);
    for (int r = stutters(); r > 0; --r) {
      made = Trace_append_step(result);
      combine_trace_input_state(result, made, run, step, kStates);
      if (m != Nil) Trace_step_put_value(result, made, m, true_value);
    }
    // made is now the last copy of the step, so the loop re-enters behind the added stutter steps.
    if (Trace_step_is_loopback(run, step)) loops.push_back(made);
  }
  Trace_freeze(result);
  for (TraceIter l : loops) Trace_step_force_loopback(result, l);
  return result;
}
