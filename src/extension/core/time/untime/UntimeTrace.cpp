// Traces across the untiming: lasso counterexamples of the untimed model
// turned into infinite traces whose loop lets the diverging variables grow,
// infinite traces turned into timed traces of the source model, and timed
// traces turned back into traces of the discretised environment.
#include <string>
#include <vector>

#include "bdd/util.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "extension/core/time/untime/TranslateUntime_private.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"

namespace {

MarvoEnv_ptr src_env(TranslateUntime_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// The sections of a step that hold inputs: the input variables and the
// defines over inputs.
constexpr unsigned kInputSections = TRACE_SECTION_MASK(SECT_INPUT_VARS) | TRACE_SECTION_MASK(SECT_INPUT_DEFINES) |
                                    TRACE_SECTION_MASK(SECT_STATE_INPUT_DEFINES) |
                                    TRACE_SECTION_MASK(SECT_INPUT_NEXT_DEFINES) |
                                    TRACE_SECTION_MASK(SECT_STATE_INPUT_NEXT_DEFINES);
constexpr unsigned kStateDefineSections = TRACE_SECTION_MASK(SECT_STATE_DEFINES) |
                                          TRACE_SECTION_MASK(SECT_NEXT_DEFINES) |
                                          TRACE_SECTION_MASK(SECT_STATE_NEXT_DEFINES);
constexpr unsigned kAllSections = (1u << SECT_END) - 2u;

// The step of the trace marked as loop target (the end iterator when none).
TraceIter loop_target(Trace_ptr trace) {
  for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    if (Trace_step_is_loopback(trace, s)) return s;
  }
  return TRACE_END_ITER;
}

// Copies the rigid-function values of from into to, both sides ported.
void copy_rigid_functions(MarvoEnv_ptr from_env, MarvoEnv_ptr to_env, Trace_ptr from, Trace_ptr to) {
  NodeList_ptr values = Trace_rigidfunctions_get_values(from);
  ListIter it;
  NODE_LIST_FOREACH(values, it) {
    node_ptr eq = static_cast<node_ptr>(NodeList_get_elem_at(values, it));
    Trace_rigidfunctions_put_value(to, E2E_port_node(from_env, to_env, car(eq)),
                                   E2E_port_node(from_env, to_env, cdr(eq)));
  }
  NodeList_destroy(values);
}

// The value put under symbol when the trace has it in its language.
void put(Trace_ptr trace, TraceIter step, node_ptr symbol, node_ptr value) {
  if (value != Nil && Trace_symbol_in_language(trace, symbol)) Trace_step_put_value(trace, step, symbol, value);
}

// Evaluates the step's missing defines, reporting nothing when the trace's
// evaluator cannot: the values that are there are enough to be copied.
void evaluate_defines(MarvoEnv_ptr env, Trace_ptr trace, TraceIter step) {
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { trace_step_evaluate_defines(trace, step); });
}

// A time value of the untimed model written with the source's `time`: a
// sum as the loop builds it (time + d) becomes d + `time`; a difference
// keeps its order; any other value is only ported.
node_ptr time_value_to_source(TranslateUntime_ptr self, node_ptr value) {
  MarvoEnv_ptr disc = self->disc_env;
  MarvoEnv_ptr src = src_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(src);
  if (value == Nil) return Nil;
  auto operand = [&](node_ptr n) {
    return n == self->time_var ? NodeMgr_find_node(nodes, TIME, Nil, Nil) : E2E_port_node(disc, src, n);
  };
  if (node_get_type(value) == PLUS) return NodeMgr_find_node(nodes, PLUS, operand(cdr(value)), operand(car(value)));
  if (node_get_type(value) == MINUS) return NodeMgr_find_node(nodes, MINUS, operand(car(value)), operand(cdr(value)));
  return E2E_port_node(disc, src, value);
}

// A time value of a timed trace written with the time variable of the
// untimed model in place of every `time` at its top.
node_ptr time_value_to_disc(TranslateUntime_ptr self, node_ptr value) {
  MarvoEnv_ptr disc = self->disc_env;
  MarvoEnv_ptr src = src_env(self);
  if (value == Nil) return Nil;
  if (node_get_type(value) == TIME) return self->time_var;
  const bool binary = car(value) != Nil || cdr(value) != Nil;
  if (!binary || node_get_type(value) == NUMBER || node_get_type(value) == NUMBER_REAL ||
      node_get_type(value) == NUMBER_FRAC || node_get_type(value) == ATOM || node_get_type(value) == DOT) {
    return E2E_port_node(src, disc, value);
  }
  auto operand = [&](node_ptr n) {
    if (n == Nil) return Nil;
    return node_get_type(n) == TIME ? self->time_var : E2E_port_node(src, disc, n);
  };
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(disc), node_get_type(value), operand(car(value)), operand(cdr(value)));
}

// Values for the inputs of the discretised trace that a timed step leaves
// open: any assignment the solver accepts, none of the untiming's own.
std::vector<std::pair<node_ptr, node_ptr>> arbitrary_inputs(TranslateUntime_ptr self, Trace_ptr trace) {
  MarvoEnv_ptr disc = self->disc_env;
  std::vector<std::pair<node_ptr, node_ptr>> values;
  NodeList_ptr inputs = Trace_get_i_vars(trace);
  if (inputs == nullptr || NodeList_get_length(inputs) == 0) return values;
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(disc);
  Trace_ptr pick =
      Trace_create(MarvoEnv_get_symb_table(disc), "Random assignment", TRACE_TYPE_UNSPECIFIED, inputs, true);
  struct Drop {
    Trace_ptr t;
    ~Drop() { Trace_destroy(t); }
  } drop{pick};
  ZoltEnc_reset_assertions(enc);
  zolt_result answer = ZOLT_UNKNOWN;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(disc), [&] { answer = ZoltEnc_solve(enc); }) || answer != ZOLT_SAT) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(src_env(self)), "Unable to pick an assignment\n");
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(src_env(self)), "%s:%d:%s: reached invalid code", __FILE__, __LINE__,
                            __func__);
  }
  Zolt_fill_trace_from_zolt_model(enc, 1, pick);
  ZoltEnc_reset_assertions(enc);
  TraceIter second = TraceIter_get_next(Trace_first_iter(pick));
  if (TraceIter_is_end(second)) return values;
  ListIter it;
  NODE_LIST_FOREACH(inputs, it) {
    node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(inputs, it));
    if (translate_untime_is_untiming_symbol(self, v)) continue;
    node_ptr value = Trace_step_get_value(pick, second, v);
    if (value != Nil) values.emplace_back(v, value);
  }
  return values;
}

// Reports a diverging symbol that a trace cannot carry, in the source
// environment.
[[noreturn]] void diverging_not_expressible(TranslateUntime_ptr self, MarvoEnv_ptr owner, node_ptr symbol,
                                            const char* why) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(owner), symbol);
  const std::string name = text != nullptr ? text : "";
  MMfree(text);
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(src_env(self)), "The diverging variable %s %s\n", name.c_str(), why);
}

}  // namespace

namespace {

// The elapse of the step; none when the trace does not speak of it (a
// counterexample over the property's cone only).
node_ptr elapse_of(Trace_ptr trace, TraceIter step, node_ptr delta_var) {
  return Trace_symbol_in_language(trace, delta_var) ? Trace_step_get_value(trace, step, delta_var) : Nil;
}

}  // namespace

Trace_ptr tavox_translate_untime_build_infinite_trace(TranslateUntime_ptr self, Trace_ptr trace,
                                                      NodeList_ptr diverging) {
  SymbTable_ptr st = Trace_get_symb_table(trace);
  NodeList_ptr language = NodeList_copy(Trace_get_symbols(trace));
  SymbTableIter sit;
  for (SymbTable_gen_iter(st, &sit, STT_DEFINE); !SymbTable_iter_is_end(st, &sit); SymbTable_iter_next(st, &sit)) {
    node_ptr d = SymbTable_iter_get_symbol(st, &sit);
    if (!NodeList_belongs_to(language, d)) NodeList_append(language, d);
  }
  const TraceIter target = loop_target(trace);
  // Growth along the loop is written with the elapse of each loop step: a
  // loop step without one cannot express it. A loop back to the first
  // step is reached by no transition there: its values stand as they are.
  for (TraceIter s = target; !TraceIter_is_end(s) && NodeList_get_length(diverging) > 0; s = TraceIter_get_next(s)) {
    if (s == Trace_first_iter(trace)) continue;
    if (elapse_of(trace, s, self->delta_var) == Nil) {
      NodeList_destroy(language);
      diverging_not_expressible(
          self, self->disc_env,
          static_cast<node_ptr>(NodeList_get_elem_at(diverging, NodeList_get_first_iter(diverging))),
          "cannot grow along a loop step without an elapse");
    }
  }
  if (!TraceIter_is_end(target) && !NodeList_belongs_to(diverging, self->time_var)) {
    NodeList_append(diverging, self->time_var);
  }
  Trace_ptr result =
      InfiniteTrace_create(st, Trace_get_desc(trace), Trace_get_type(trace), language, diverging, true, false);
  NodeList_destroy(language);
  copy_rigid_functions(self->disc_env, self->disc_env, trace, result);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->disc_env);
  bool in_loop = false;
  TraceIter into = TRACE_END_ITER;
  TraceIter before = TRACE_END_ITER;
  for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s); before = s, s = TraceIter_get_next(s)) {
    in_loop = in_loop || s == target;
    TraceIter step = s == Trace_first_iter(trace) ? Trace_first_iter(result) : Trace_append_step(result);
    if (s == target) into = step;
    evaluate_defines(self->disc_env, trace, s);
    const node_ptr delta = elapse_of(trace, s, self->delta_var);
    // A step at which time stands still (a discrete transition) moves a
    // variable only by an assignment: one it changes there (a reset) keeps
    // the value it gets, the growth is written where there is growth.
    const bool standing = !TraceIter_is_end(before) && Trace_step_get_value(trace, before, self->time_var) ==
                                                           Trace_step_get_value(trace, s, self->time_var);
    TraceStepIter it;
    node_ptr symbol;
    node_ptr value;
    Trace_step_iter(&it, trace, s, kAllSections);
    while (Trace_step_iter_fetch(&it, &symbol, &value)) {
      // Along the loop a diverging variable is its previous value grown by
      // the elapse that led into the step.
      if (in_loop && delta != Nil && NodeList_belongs_to(diverging, symbol) &&
          !(standing && Trace_step_get_value(trace, before, symbol) != value)) {
        value = NodeMgr_find_node(nodes, PLUS, symbol, delta);
      }
      put(result, step, symbol, value);
    }
  }
  Trace_freeze(result);
  // The loop is symbolic: its last step equals its target only once the
  // diverging variables have grown, so the values cannot confirm it and
  // the core's check would only warn.
  if (into != TRACE_END_ITER) into->loopback = true;
  return result;
}

namespace {

// Marks the loop's target in a translated trace. Where variables diverge
// the loop is symbolic: its last step equals the target only once they
// have grown, so the values cannot confirm it and the core's check would
// warn of a loop that is sound. Without diverging variables the check
// still guards the translation.
void mark_loop_target(Trace_ptr trace, TraceIter target) {
  NodeList_ptr diverging = InfiniteTrace_get_diverging_symbs(trace);
  if (diverging != nullptr && NodeList_get_length(diverging) > 0) {
    target->loopback = true;
  } else {
    Trace_step_force_loopback(trace, target);
  }
}

}  // namespace

Trace_ptr tavox_translate_untime_trace(TranslateBase_ptr base, Trace_ptr infinite) {
  TranslateUntime_ptr self = TRANSLATE_UNTIME(base);
  MarvoEnv_ptr src = src_env(self);
  MarvoEnv_ptr disc = self->disc_env;
  SymbTable_ptr sst = MarvoEnv_get_symb_table(src);
  UntimeCmpsScope scope(cmps);
  auto chosen = [&](NodeList_ptr from) {
    NodeList_ptr r = NodeList_create();
    ListIter it;
    NODE_LIST_FOREACH(from, it) {
      node_ptr s = static_cast<node_ptr>(NodeList_get_elem_at(from, it));
      if (translate_untime_is_untiming_symbol(self, s)) continue;
      node_ptr ported = E2E_port_node(disc, src, s);
      if (SymbTable_is_symbol_declared(sst, ported) && !NodeList_belongs_to(r, ported)) NodeList_append(r, ported);
    }
    return r;
  };
  NodeList_ptr diverging = InfiniteTrace_get_diverging_symbs(infinite);
  ListIter dit;
  NODE_LIST_FOREACH(diverging, dit) {
    node_ptr s = static_cast<node_ptr>(NodeList_get_elem_at(diverging, dit));
    if (!translate_untime_is_untiming_symbol(self, s) &&
        !SymbTable_is_symbol_declared(sst, E2E_port_node(disc, src, s))) {
      diverging_not_expressible(self, disc, s, "is not a symbol of the timed model");
    }
  }
  NodeList_ptr language = chosen(Trace_get_symbols(infinite));
  NodeList_ptr div = chosen(diverging);
  Trace_ptr timed = TimedTrace_create(sst, Trace_get_desc(infinite), Trace_get_type(infinite), language, div, true,
                                      infinite->allow_bits);
  NodeList_destroy(language);
  NodeList_destroy(div);
  Trace_freeze(timed);
  copy_rigid_functions(disc, src, infinite, timed);
  const int domain = timed_trace_time_domain(src);
  auto put_ported = [&](TraceIter step, node_ptr symbol, node_ptr value) {
    put(timed, step, E2E_port_node(disc, src, symbol), E2E_port_node(disc, src, value));
  };
  TraceIter target = TRACE_END_ITER;
  TraceIter timed_target = TRACE_END_ITER;
  bool timed_into = false;
  for (TraceIter s = Trace_first_iter(infinite); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    TraceIter step = s == Trace_first_iter(infinite) ? Trace_first_iter(timed) : Trace_append_step(timed);
    evaluate_defines(disc, infinite, s);
    if (Trace_step_is_loopback(infinite, s)) {
      target = s;
      timed_target = step;
    }
    TraceStepIter it;
    node_ptr symbol;
    node_ptr value;
    Trace_step_iter(&it, infinite, s, SECTS_FROZEN_STATE);
    while (Trace_step_iter_fetch(&it, &symbol, &value)) {
      if (symbol == self->time_var) {
        TimedTrace_set_time(timed, step, time_value_to_source(self, value));
      } else if (symbol == self->iota_var) {
        TimedTrace_set_iota(timed, step, E2E_port_node(disc, src, value));
      } else {
        put_ported(step, symbol, value);
      }
    }
    Trace_step_iter(&it, infinite, s, kStateDefineSections);
    while (Trace_step_iter_fetch(&it, &symbol, &value)) {
      if (symbol != self->is_timed_var) put_ported(step, symbol, value);
    }
    // A time elapse reads no input: its step shows none.
    if (!timed_into) {
      Trace_step_iter(&it, infinite, s, kInputSections);
      while (Trace_step_iter_fetch(&it, &symbol, &value)) {
        if (symbol != self->delta_var) put_ported(step, symbol, value);
      }
    }
    TraceIter next = TraceIter_get_next(s);
    TraceIter delta_of = !TraceIter_is_end(next) ? next : target;
    node_ptr delta = TraceIter_is_end(delta_of) ? Nil : Trace_step_get_value(infinite, delta_of, self->delta_var);
    if (delta != Nil) TimedTrace_set_delta(timed, step, E2E_port_node(disc, src, delta));
    node_ptr into_next = TraceIter_is_end(next) ? Nil : Trace_step_get_value(infinite, next, self->delta_var);
    timed_into = into_next != Nil && !timed_trace_util_is_zero(src, domain, E2E_port_node(disc, src, into_next));
  }
  if (timed_target != TRACE_END_ITER) mark_loop_target(timed, timed_target);
  return timed;
}

Trace_ptr TranslateUntime_discretize_trace(TranslateUntime_ptr self, Trace_ptr timed, NodeList_ptr symbols) {
  MarvoEnv_ptr src = src_env(self);
  MarvoEnv_ptr disc = self->disc_env;
  NodeList_ptr language = NodeList_create();
  for (node_ptr n : {self->time_var, self->iota_var, self->delta_var}) NodeList_append(language, n);
  NodeList_ptr given = symbols != nullptr ? symbols : Trace_get_symbols(timed);
  ListIter it;
  NODE_LIST_FOREACH(given, it) {
    node_ptr ported = E2E_port_node(src, disc, static_cast<node_ptr>(NodeList_get_elem_at(given, it)));
    if (!NodeList_belongs_to(language, ported)) NodeList_append(language, ported);
  }
  NodeList_ptr div = NodeList_create();
  NodeList_append(div, self->time_var);
  NodeList_ptr own = InfiniteTrace_get_diverging_symbs(timed);
  NODE_LIST_FOREACH(own, it) {
    node_ptr ported = E2E_port_node(src, disc, static_cast<node_ptr>(NodeList_get_elem_at(own, it)));
    if (!NodeList_belongs_to(div, ported)) NodeList_append(div, ported);
  }
  Trace_ptr result = InfiniteTrace_create(MarvoEnv_get_symb_table(disc), Trace_get_desc(timed), Trace_get_type(timed),
                                          language, div, true, false);
  NodeList_destroy(language);
  NodeList_destroy(div);
  struct Drop {
    Trace_ptr t;
    ~Drop() {
      if (t != nullptr) Trace_destroy(t);
    }
  } drop{result};
  const std::vector<std::pair<node_ptr, node_ptr>> inputs = arbitrary_inputs(self, result);
  Trace_freeze(result);
  copy_rigid_functions(src, disc, timed, result);
  const int domain = timed_trace_time_domain(src);
  node_ptr previous_delta = Nil;
  TraceIter target = TRACE_END_ITER;
  for (TraceIter s = Trace_first_iter(timed); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    TraceIter step = s == Trace_first_iter(timed) ? Trace_first_iter(result) : Trace_append_step(result);
    evaluate_defines(src, timed, s);
    if (Trace_step_is_loopback(timed, s)) target = step;
    put(result, step, self->iota_var, E2E_port_node(src, disc, TimedTrace_get_iota(timed, s)));
    put(result, step, self->time_var, time_value_to_disc(self, TimedTrace_get_time(timed, s)));
    if (previous_delta != Nil) {
      // A time elapse leaves the inputs open; any values the model accepts
      // serve.
      if (!timed_trace_util_is_zero(src, domain, previous_delta)) {
        for (const auto& [v, value] : inputs) put(result, step, v, value);
      }
      put(result, step, self->delta_var, E2E_port_node(src, disc, previous_delta));
    }
    TraceStepIter sit;
    node_ptr symbol;
    node_ptr value;
    Trace_step_iter(&sit, timed, s, kAllSections);
    while (Trace_step_iter_fetch(&sit, &symbol, &value)) {
      put(result, step, E2E_port_node(src, disc, symbol), E2E_port_node(src, disc, value));
    }
    evaluate_defines(disc, result, step);
    previous_delta = TimedTrace_get_delta(timed, s);
  }
  if (target != TRACE_END_ITER) mark_loop_target(result, target);
  drop.t = nullptr;
  return result;
}
