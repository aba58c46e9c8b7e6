// Timed traces: the infinite trace with time, delta and iota per step, its
// frames, the zero of the time domains and the completeness of a trace.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "kit/Owned.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/time/trace/TimedTrace_private.h"

namespace {

// Finalizer of a timed trace: releases the contents through the deinit chain, then the block
// itself, which TimedTrace_create and TimedTrace_copy got from MMalloc.
void timed_trace_finalize(Object_ptr object, void*) {
  timed_trace_deinit(TRACE(object));
  MMfree(object);
}

// The frame's counterpart of the trace finalizer, for blocks allocated by
// TimedTraceVarFrame_create. Time, delta and iota need no release, as the frame does not own those
// nodes.
void timed_trace_var_frame_finalize(Object_ptr object, void*) {
  timed_trace_var_frame_deinit(reinterpret_cast<TraceVarFrame_ptr>(object));
  MMfree(object);
}

// An unchecked cast: the step has to come from a timed trace, whose frames are allocated with the
// size of TimedTraceVarFrame_TAG.
TimedTraceVarFrame_ptr timed_frame(TraceIter step) { return TIMED_TRACE_VAR_FRAME(step); }

}  // namespace

// ---- Traces ---------------------------------------------------------------------------

void timed_trace_init(Trace_ptr self, SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                      NodeList_ptr diverging, bool is_volatile, bool with_bits) {
  // The base initialisation runs first and the timed hooks are then put over its own, so this
  // order has to be kept.
  infinite_trace_init(self, st, TRACE_KIND_TIMED, desc, type, symbols, diverging, is_volatile, with_bits);
  self->equals = timed_trace_equals;
  // This hook gives the trace's steps room for time, delta and iota; with a smaller frame the cast
  // in timed_frame would reach past the block.
  self->create_frame = TimedTraceVarFrame_create;
  self->is_complete = timed_trace_is_complete_vars;
  OBJECT(self)->finalize = timed_trace_finalize;
}

void timed_trace_deinit(Trace_ptr self) { infinite_trace_deinit(self); }

void timed_trace_init_initial_frame(Trace_ptr self) { infinite_trace_init_initial_frame(self); }

void timed_trace_copy(Trace_ptr src, Trace_ptr dst, TraceIter until, bool is_volatile) {
  // The base copy handles the steps and symbol values but knows nothing of the timed fields, so
  // the loop below walks both traces in step and adds them. It stops at the shorter trace, which
  // covers a copy cut off at until.
  infinite_trace_copy(src, dst, until, is_volatile);
  for (TraceIter from = Trace_first_iter(src), to = Trace_first_iter(dst); from != nullptr && to != nullptr;
       from = TraceIter_get_next(from), to = TraceIter_get_next(to)) {
    timed_frame(to)->time = timed_frame(from)->time;
    timed_frame(to)->delta = timed_frame(from)->delta;
    timed_frame(to)->iota = timed_frame(from)->iota;
  }
}

bool timed_trace_equals(Trace_ptr self, Trace_ptr other) {
  // Symbols, values and the rest are left to the base comparison; the loop adds only the timed
  // fields and ends with the shorter trace, so it does not itself detect a difference in length.
  if (!infinite_trace_equals(self, other)) return false;
  for (TraceIter a = Trace_first_iter(self), b = Trace_first_iter(other); a != nullptr && b != nullptr;
       a = TraceIter_get_next(a), b = TraceIter_get_next(b)) {
    // Values are hash-consed, so comparing pointers compares the values, and two absent ones count
    // as equal.
    if (timed_frame(a)->time != timed_frame(b)->time || timed_frame(a)->iota != timed_frame(b)->iota ||
        timed_frame(a)->delta != timed_frame(b)->delta) {
      return false;
    }
  }
  return true;
}

Trace_ptr TimedTrace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                            NodeList_ptr diverging, bool is_volatile, bool with_bits) {
  // The size of an infinite trace is enough, because the extra data of a timed trace sits in its
  // frames and not in the trace.
  auto self = static_cast<Trace_ptr>(MMalloc(sizeof(InfiniteTrace_TAG)));
  timed_trace_init(self, st, desc, type, symbols, diverging, is_volatile, with_bits);
  // Has to follow timed_trace_init, which installs the frame constructor that the first step
  // depends on.
  timed_trace_init_initial_frame(self);
  return self;
}

void TimedTrace_destroy(Trace_ptr self) { Trace_destroy(self); }

Trace_ptr TimedTrace_copy(Trace_ptr self, TraceIter until, bool is_volatile) {
  auto copy = static_cast<Trace_ptr>(MMalloc(sizeof(InfiniteTrace_TAG)));
  // Unlike TimedTrace_create, no initial frame is made here; the steps are left to
  // timed_trace_copy.
  timed_trace_init(copy, self->st, self->desc, self->type, self->symbols, INFINITE_TRACE(self)->diverging, is_volatile,
                   self->allow_bits);
  timed_trace_copy(self, copy, until, is_volatile);
  return copy;
}

Trace_ptr TimedTrace_concat(Trace_ptr self, Trace_ptr* other) {
  // With nothing to append the junction test is skipped and the base function gets the argument as
  // it is.
  if (other != nullptr && *other != nullptr) {
    TimedTraceVarFrame_ptr last = timed_frame(Trace_last_iter(self));
    TimedTraceVarFrame_ptr first = timed_frame(Trace_first_iter(*other));
    // The last step of self and the first of the other stand for the same moment, so they must
    // hold the same nodes. A last step without delta, which the completeness check accepts in a
    // loop-free trace, is refused here: delta has to be set before joining.
    if (last->time == Nil || last->delta == Nil || last->iota == Nil || last->time != first->time ||
        last->delta != first->delta || last->iota != first->iota) {
      error_unreachable_code();
    }
  }
  return InfiniteTrace_concat(self, other);
}

// The trace argument is not used in these accessors, as the value lives in the frame; the step
// must be a non-null step of a timed trace.
void TimedTrace_set_time(Trace_ptr, TraceIter step, node_ptr value) { timed_frame(step)->time = value; }
node_ptr TimedTrace_get_time(Trace_ptr, TraceIter step) { return timed_frame(step)->time; }
void TimedTrace_set_delta(Trace_ptr, TraceIter step, node_ptr value) { timed_frame(step)->delta = value; }
node_ptr TimedTrace_get_delta(Trace_ptr, TraceIter step) { return timed_frame(step)->delta; }
void TimedTrace_set_iota(Trace_ptr, TraceIter step, node_ptr value) { timed_frame(step)->iota = value; }
node_ptr TimedTrace_get_iota(Trace_ptr, TraceIter step) { return timed_frame(step)->iota; }

bool TimedTrace_is_timed(Trace_ptr trace) { return trace != nullptr && trace->kind == TRACE_KIND_TIMED; }

// Works in two stages: E2E_port_trace carries the symbol values over into a plain trace, and a
// timed trace is then built from that one, with the timed fields taken from the source. The trace
// passed in must be timed, since its diverging symbols and timed frames are read without a test of
// its kind. The caller gets the new trace; the plain one and the local symbol list are released on
// return.
Trace_ptr TimedTrace_port(MarvoEnv_ptr src, MarvoEnv_ptr dst, SymbTable_ptr dst_table, Trace_ptr trace) {
  teld::Owned<Trace_destroy> plain(E2E_port_trace(src, dst, dst_table, trace));
  teld::Owned<NodeList_destroy> diverging(NodeList_create());
  NodeList_ptr from_diverging = InfiniteTrace_get_diverging_symbs(trace);
  ListIter it;
  NODE_LIST_FOREACH(from_diverging, it) {
    NodeList_append(diverging.get(),
                    E2E_port_node(src, dst, static_cast<node_ptr>(NodeList_get_elem_at(from_diverging, it))));
  }
  Trace_ptr result = TimedTrace_create(dst_table, Trace_get_desc(trace), Trace_get_type(trace),
                                       Trace_get_symbols(plain.get()), diverging.get(), false, false);
  TraceIter from = Trace_first_iter(trace);
  TraceIter to = Trace_first_iter(result);
  // The plain trace supplies the symbol values and the source trace the timed fields, so both are
  // walked together, one step of each per round.
  for (TraceIter values = Trace_first_iter(plain.get()); values != TRACE_END_ITER && from != TRACE_END_ITER;
       values = TraceIter_get_next(values), from = TraceIter_get_next(from)) {
    // TimedTrace_create already made the first step, so only later ones are appended: a source of
    // three steps leads to two appends.
    if (values != Trace_first_iter(plain.get())) to = Trace_append_step(result);
    TraceStepIter step;
    node_ptr symbol = Nil;
    node_ptr value = Nil;
    // The mask sets the bits 1 to SECT_END - 1 and leaves bit 0 out. Were SECT_END 5, for example,
    // it would be 32 - 2 = 30, that is bits 1 to 4.
    Trace_step_iter(&step, plain.get(), values, (1u << SECT_END) - 2u);
    while (Trace_step_iter_fetch(&step, &symbol, &value)) Trace_step_put_value(result, to, symbol, value);
    // Nodes belong to their environment, so even these values have to be ported; copying the
    // pointers would mix nodes of two managers.
    timed_frame(to)->time = E2E_port_node(src, dst, timed_frame(from)->time);
    timed_frame(to)->delta = E2E_port_node(src, dst, timed_frame(from)->delta);
    timed_frame(to)->iota = E2E_port_node(src, dst, timed_frame(from)->iota);
  }
  // The loop is symbolic (its diverging symbols grow along it): its mark is
  // copied, not tested on the values as the core's loopbacks are.
  if (Trace_is_frozen(trace)) {
    // Freezing waits until all steps and values are in place, and the loop marks are written after
    // it.
    Trace_freeze(result);
    for (TraceIter s = Trace_first_iter(trace), d = Trace_first_iter(result);
         s != TRACE_END_ITER && d != TRACE_END_ITER; s = TraceIter_get_next(s), d = TraceIter_get_next(d)) {
      d->loopback = Trace_step_is_loopback(trace, s);
    }
  }
  return result;
}

// ---- Frames ---------------------------------------------------------------------------

void timed_trace_var_frame_init(TraceVarFrame_ptr frame, Trace_ptr trace) {
  // The timed fields start as absent after the base part is set up, so a value never set can be
  // told from a zero one; the completeness check relies on that.
  infinite_trace_var_frame_init(frame, trace);
  TIMED_TRACE_VAR_FRAME(frame)->time = Nil;
  TIMED_TRACE_VAR_FRAME(frame)->delta = Nil;
  TIMED_TRACE_VAR_FRAME(frame)->iota = Nil;
  OBJECT(frame)->finalize = timed_trace_var_frame_finalize;
}

void timed_trace_var_frame_deinit(TraceVarFrame_ptr frame) { infinite_trace_var_frame_deinit(frame); }

TraceVarFrame_ptr TimedTraceVarFrame_create(Trace_ptr self) {
  auto frame = static_cast<TraceVarFrame_ptr>(MMalloc(sizeof(TimedTraceVarFrame_TAG)));
  timed_trace_var_frame_init(frame, self);
  return frame;
}

void TimedTraceVarFrame_destroy(TraceVarFrame_ptr frame) { Object_destroy(OBJECT(frame), nullptr); }
void TimedTraceVarFrame_set_time(TraceVarFrame_ptr frame, node_ptr value) { timed_frame(frame)->time = value; }
node_ptr TimedTraceVarFrame_get_time(TraceVarFrame_ptr frame) { return timed_frame(frame)->time; }
void TimedTraceVarFrame_set_delta(TraceVarFrame_ptr frame, node_ptr value) { timed_frame(frame)->delta = value; }
node_ptr TimedTraceVarFrame_get_delta(TraceVarFrame_ptr frame) { return timed_frame(frame)->delta; }
void TimedTraceVarFrame_set_iota(TraceVarFrame_ptr frame, node_ptr value) { timed_frame(frame)->iota = value; }
node_ptr TimedTraceVarFrame_get_iota(TraceVarFrame_ptr frame) { return timed_frame(frame)->iota; }

// ---- Time values ----------------------------------------------------------------------

int timed_trace_time_domain(MarvoEnv_ptr env) {
  // An environment without the entry counts as untimed, the same as one holding the value 1.
  if (!MarvoEnv_has_value(env, ENV_TIME_DOMAIN_TYPE)) return TIME_DOMAIN_NONE;
  return MarvoEnv_get_time_domain_code(env);
}

// Nodes and strings are looked up through their managers, so repeated calls in one environment
// give the same node and callers may compare by pointer. The faulting cases return no value.
node_ptr get_clock_zero(MarvoEnv_ptr env) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  switch (timed_trace_time_domain(env)) {
    case TIME_DOMAIN_DISCRETE:
      return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(0), Nil);
    case TIME_DOMAIN_CONTINUOUS:
      return NodeMgr_find_node(nodes, NUMBER_REAL,
                               reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), "0.0")),
                               Nil);
    case TIME_DOMAIN_NONE:
      std::printf("untimed time domain error");
      error_unreachable_code();
    case TIME_DOMAIN_ERROR:
      std::printf("time domain error");
      error_unreachable_code();
    default:
      std::printf("unknown time domain");
      error_unreachable_code();
  }
}

// The domain is passed in so that a caller looping over steps, such as the completeness check,
// reads it once. An absent value is not zero in either timed domain.
bool timed_trace_util_is_zero(MarvoEnv_ptr env, int domain, node_ptr value) {
  switch (domain) {
    case TIME_DOMAIN_DISCRETE:
      return value == NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NUMBER, NODE_FROM_INT(0), Nil);
    case TIME_DOMAIN_CONTINUOUS: {
      if (value == Nil) return false;
      // A real counts as zero when it is the very node that get_clock_zero gives in continuous
      // time.
      if (node_get_type(value) == NUMBER_REAL) return value == get_clock_zero(env);
      if (node_get_type(value) != NUMBER_FRAC) return false;
      // A zero numerator after the two-character prefix of fractions.
      const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(value)));
      // The length test comes first so that positions 2 and 3 exist. With the prefix followed by
      // 0/1, position 2 is the digit 0 and position 3 the slash, so it is zero; with 10/3 position
      // 2 is 1, so it is not.
      return text != nullptr && std::strlen(text) >= 4 && text[2] == '0' && text[3] == '/';
    }
    case TIME_DOMAIN_NONE:
    case TIME_DOMAIN_ERROR:
      error_unreachable_code();
    default:
      std::printf("unknown time domain");
      error_unreachable_code();
  }
}

// ---- Completeness ---------------------------------------------------------------------

bool timed_trace_is_complete_vars(Trace_ptr self, NodeList_ptr vars, std::FILE* report) {
  // Checks the steps in order and stops at the first gap, so at most one gap is reported; with a
  // null report it only returns the answer. For each step the timed fields are tested before the
  // variables.
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const int domain = timed_trace_time_domain(env);
  TraceIter from = Trace_first_iter(self);
  // The loop test decides whether the last step may lack a delta: in a looping trace the last step
  // still has a transition leaving it, back into the loop.
  const bool has_loop = Trace_get_first_loopback_from(self, &from) != -1;
  // The first step has no transition into it: as after a time elapse, its
  // inputs need no value.
  bool previous_nonzero = true;
  int i = 1;
  for (TraceIter step = Trace_first_iter(self); step != nullptr; step = TraceIter_get_next(step), ++i) {
    TimedTraceVarFrame_ptr frame = timed_frame(step);
    // Stays false when delta is absent, which gets past the test below only on the last step, so
    // that value is never carried to another step.
    bool nonzero = false;
    const bool last = TraceIter_get_next(step) == nullptr;
    // Delta may be missing only on the last step of a trace without a loop; time and iota are
    // required on that step too. Any other step without delta falls to the else branch.
    if (frame->delta != Nil || (last && !has_loop)) {
      if (frame->delta != Nil) nonzero = !timed_trace_util_is_zero(env, domain, frame->delta);
      // When both are missing, time is the one reported.
      const char* missing = frame->time == Nil ? "time" : frame->iota == Nil ? "iota" : nullptr;
      if (missing != nullptr) {
        if (report != nullptr) std::fprintf(report, "Trace is missing a value for %s at step %d\n", missing, i);
        return false;
      }
    } else {
      if (report != nullptr) std::fprintf(report, "Trace is missing a value for delta at step %d\n", i);
      return false;
    }
    ListIter it;
    NODE_LIST_FOREACH(vars, it) {
      node_ptr var = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
      // Function symbols are passed over before any test, so they need neither a value nor a place
      // in the trace's language.
      if (SymbTable_is_symbol_function(self->st, var)) continue;
      const bool input = SymbTable_is_symbol_input_var(self->st, var);
      if (Trace_symbol_in_language(self, var)) {
        // An unassigned input is accepted when the transition into this step let time pass; state
        // variables need a value at every step.
        if (Trace_symbol_is_assigned(self, step, var) || (input && previous_nonzero)) continue;
        if (report != nullptr) {
          std::fprintf(report, "Trace is missing a value for variable at step %d : ", i);
          print_node(printer, report, var);
          std::fprintf(report, "\n");
        }
        return false;
      }
      // In a trace of length 0 an input may even be outside the language, as there is no
      // transition to use it; any other variable outside the language makes the trace incomplete.
      if (input && Trace_get_length(self) == 0) continue;
      if (report != nullptr) {
        std::fprintf(report, "Variable does not belong to trace language : ");
        print_node(printer, report, var);
        std::fprintf(report, "\n");
      }
      return false;
    }
    // A delta describes the transition leaving its step, so it decides about the inputs of the
    // next one. With deltas 0, 2, 0 the inputs are needed at step 2 (delta 0 before it), but not
    // at step 3 (delta 2 before it), nor at step 1.
    previous_nonzero = nonzero;
  }
  return true;
}
