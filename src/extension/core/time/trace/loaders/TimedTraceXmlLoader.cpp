// The XML loader of timed traces: the infinite-trace loader with hooks for
// the transition elements, from which the steps get their times, deltas
// and iotas back.
#include <cstdlib>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/time/trace/TimedTrace_private.h"

namespace {

// Reads timed traces by putting its own load function and three hooks on the infinite-trace XML
// loader: one creates the timed trace, the other two handle the transition elements and pass the
// rest on. The loader record carries the stored time, the open transition's id and the time domain
// from one element to the next, and the load resets them before parsing. Each transition element
// fills in the step it leaves; the last step has no such element, so the load completes it after
// parsing.
TimedTraceXmlLoader_TAG* timed_loader(TraceXmlLoader_ptr self) {
  return reinterpret_cast<TimedTraceXmlLoader_TAG*>(self);
}

Trace_ptr timed_trace_xml_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                                 bool is_volatile) {
  return TimedTrace_create(st, desc, type, symbols, nullptr, is_volatile, false);
}

// The attribute's value as a time: parsed, flattened in the trace's table
// and normalised; null when it is no number and not the TIME node.
node_ptr timed_xml_read_time(TraceXmlLoader_ptr self, const char* text) {
  MarvoEnv_ptr env = self->env;
  node_ptr tree = Nil;
  if (Parser_ReadSimpExprFromString(env, text, &tree) != 0 || tree == Nil) return Nil;
  // The parsed expression may come wrapped, with a CONTEXT inside a SIMPWFF. The wrappers are
  // taken off in this order so that the tests below see the expression itself.
  if (node_get_type(tree) == SIMPWFF) tree = car(tree);
  if (tree != Nil && node_get_type(tree) == CONTEXT) tree = cdr(tree);
  if (tree == Nil) return Nil;
  // The dumper writes the TIME node of a step inside the loop as "time",
  // which reads back as that node (or as a name, in a grammar without it).
  if (node_get_type(tree) == TIME ||
      (node_get_type(tree) == ATOM &&
       std::strcmp(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(tree))), "time") == 0)) {
    // The shared node is looked up here, so that callers can recognise TIME by comparing pointers.
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), TIME, Nil, Nil);
  }
  node_ptr flat = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env),
                                                  Compile_FlattenSexp(Trace_get_symb_table(self->trace), tree, Nil));
  if (flat == Nil) return Nil;
  const int kind = node_get_type(flat);
  // The kind is tested after flattening because a name may stand for a number. Anything that does
  // not come down to a constant or to TIME is refused.
  if (kind == NUMBER || kind == NUMBER_FRAC || kind == NUMBER_REAL || kind == TIME) return flat;
  return Nil;
}

// Gives step id - 1 its time, delta and a first iota, and returns false to refuse the element.
// Example: starting from zero, id 2 with from 0, to 3, delta 3 gives step 1 time 0 and delta 3 and
// stores 3. A discrete id 3 then gives step 2 time 3 and delta zero, and 3 stays stored.
bool timed_xml_open_transition(TraceXmlLoader_ptr self, const char** attributes) {
  TimedTraceXmlLoader_TAG* loader = timed_loader(self);
  MarvoEnv_ptr env = self->env;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr time_node = NodeMgr_find_node(nodes, TIME, Nil, Nil);
  // Taken before the loop, because "to" replaces the stored time. These defaults are what a
  // discrete transition gets, as the dumper writes only its id and type.
  node_ptr source = loader->stored_time;
  node_ptr delta = get_clock_zero(env);
  int id = -1;
  // The list is flat, a key followed by its value, and ends with a null key.
  for (int a = 0; attributes != nullptr && attributes[a] != nullptr; a += 2) {
    const char* key = attributes[a];
    const char* value = attributes[a + 1] != nullptr ? attributes[a + 1] : "";
    if (std::strncmp(key, "id", 2) == 0) {
      char* end = nullptr;
      const long n = std::strtol(value, &end, 10);
      // The whole value must be a number. The smallest id is 2, since no step comes before step 1;
      // the upper bound keeps the cast to int lossless and also stops values for which strtol
      // overflows.
      if (end == value || *end != '\0' || n < 2 || n > 1L << 30) return false;
      id = static_cast<int>(n);
    } else if (std::strncmp(key, "type", 4) == 0) {
      // A discrete transition lets no time pass: the stored time stays the
      // time of its step.
      if (std::strncmp(value, "discrete", 8) != 0 && std::strncmp(value, "timed", 5) != 0) return false;
    } else if (std::strncmp(key, "from", 4) == 0) {
      node_ptr t = timed_xml_read_time(self, value);
      if (t == Nil) return false;
      // For a step in the loop the dumper writes "time" here, which is no value; the time stored
      // by the transition before then remains the source.
      if (t != time_node) source = t;
    } else if (std::strncmp(key, "to", 2) == 0) {
      node_ptr t = timed_xml_read_time(self, value);
      if (t == Nil) return false;
      loader->stored_time = t;
    } else if (std::strncmp(key, "delta", 5) == 0) {
      node_ptr t = timed_xml_read_time(self, value);
      // A delta has to be a number; TIME is accepted for "from" but not here.
      if (t == Nil || t == time_node) return false;
      delta = t;
    } else {
      return false;
    }
  }
  // The element stands between the steps id - 1 and id.
  if (id < 2 || id > Trace_get_length(self->trace) + 2) return false;
  TraceIter step = Trace_ith_iter(self->trace, id - 1);
  if (step == nullptr) return false;
  // The trace is written only now, because the attributes may come in any order and the step is
  // not known before the id.
  TimedTrace_set_time(self->trace, step, source);
  TimedTrace_set_delta(self->trace, step, delta);
  // TRUE is provisional: a noncontinuous_variables element inside this transition may still turn
  // it to FALSE.
  TimedTrace_set_iota(self->trace, step, NodeMgr_find_node(nodes, TRUE, Nil, Nil));
  loader->transition = id;
  return true;
}

bool timed_trace_xml_open(TraceXmlLoader_ptr self, const char* name, const char** attributes) {
  TimedTraceXmlLoader_TAG* loader = timed_loader(self);
  // The domain is NONE from creation until the load sets it, so the hooks refuse to work outside a
  // load.
  if (loader->domain == TIME_DOMAIN_NONE) return false;
  if (std::strcmp(name, "transition") == 0) return timed_xml_open_transition(self, attributes);
  if (std::strcmp(name, "noncontinuous_variables") == 0) {
    // Refused outside a transition element, where the id is -1.
    if (loader->transition < 2) return false;
    MarvoEnv_ptr env = self->env;
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    TraceIter step = Trace_ith_iter(self->trace, loader->transition - 1);
    TraceIter before = step != nullptr ? TraceIter_get_prev(step) : nullptr;
    if (before != nullptr) {
      node_ptr d = TimedTrace_get_delta(self->trace, before);
      // The iota becomes FALSE only when the step before has iota TRUE and let time pass. With
      // three elapses in a row, each holding this element, steps 1, 2 and 3 get TRUE, FALSE and
      // TRUE: step 1 has no step before it, and step 3 follows one that is FALSE.
      if (d != Nil && d != get_clock_zero(env) &&
          TimedTrace_get_iota(self->trace, before) == NodeMgr_find_node(nodes, TRUE, Nil, Nil)) {
        TimedTrace_set_iota(self->trace, step, NodeMgr_find_node(nodes, FALSE, Nil, Nil));
      }
    }
    return true;
  }
  if (std::strcmp(name, "noncontinuous") == 0) {
    // Closing the element just clears this flag, so these hooks assign none of the values listed
    // in it.
    self->collect = true;
    return true;
  }
  return infinite_trace_xml_loader_open(self, name, attributes);
}

bool timed_trace_xml_close(TraceXmlLoader_ptr self, const char* name) {
  TimedTraceXmlLoader_TAG* loader = timed_loader(self);
  if (loader->domain == TIME_DOMAIN_NONE) return false;
  if (std::strcmp(name, "transition") == 0) {
    loader->transition = -1;
    return true;
  }
  if (std::strcmp(name, "noncontinuous_variables") == 0) return true;
  if (std::strcmp(name, "noncontinuous") == 0) {
    self->collect = false;
    return true;
  }
  return infinite_trace_xml_loader_close(self, name);
}

Trace_ptr timed_trace_xml_load(TraceLoader_ptr base, SymbTable_ptr st, NodeList_ptr symbols) {
  TraceXmlLoader_ptr self = TRACE_XML_LOADER(base);
  TimedTraceXmlLoader_TAG* loader = timed_loader(self);
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  // Set before parsing starts, since the hooks test it at each element.
  loader->domain = timed_trace_time_domain(env);
  // A timed trace means nothing in a model without time: the load fails.
  const char* refusal = loader->domain == TIME_DOMAIN_NONE    ? "untimed time domain error\n"
                        : loader->domain == TIME_DOMAIN_ERROR ? "time domain error\n"
                        : loader->domain != TIME_DOMAIN_DISCRETE && loader->domain != TIME_DOMAIN_CONTINUOUS
                            ? "unknown time domain\n"
                            : nullptr;
  if (refusal != nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s", refusal);
    return nullptr;
  }
  // Reset for each load, so that a loader used again does not start from the times of its last
  // trace.
  loader->stored_time = get_clock_zero(env);
  loader->transition = -1;
  Trace_ptr trace = trace_xml_loader_load(base, st, symbols);
  // Without steps there is nothing to complete; a failed load passes its null on.
  if (trace == nullptr || Trace_is_empty(trace)) return trace;
  // The last step: reached at the stored time, and without a transition
  // element of its own.
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TraceIter last = Trace_last_iter(trace);
  TimedTrace_set_time(trace, last, loader->stored_time);
  TraceIter loop = Trace_first_iter(trace);
  if (Trace_get_first_loopback_from(trace, &loop) == -1) {
    TraceIter before = TraceIter_get_prev(last);
    const bool open =
        before != nullptr && TimedTrace_get_iota(trace, before) == NodeMgr_find_node(nodes, TRUE, Nil, Nil) &&
        TimedTrace_get_delta(trace, before) != Nil && TimedTrace_get_delta(trace, before) != get_clock_zero(env);
    // Without a loop the last step follows the same rule as the steps read from elements: after a
    // step with iota TRUE and delta 3 it gets FALSE, after a discrete transition TRUE. No delta is
    // set, since no transition leaves the step.
    TimedTrace_set_iota(trace, last, NodeMgr_find_node(nodes, open ? FALSE : TRUE, Nil, Nil));
  } else {
    // The last step of a lasso stands for the loop's start, so it takes over the iota and delta
    // from there. Its time is not copied, because it is reached later than the loop's start.
    TimedTrace_set_iota(trace, last, TimedTrace_get_iota(trace, loop));
    TimedTrace_set_delta(trace, last, TimedTrace_get_delta(trace, loop));
  }
  return trace;
}

void timed_trace_xml_loader_finalize(Object_ptr object, void*) {
  infinite_trace_xml_loader_deinit(TRACE_XML_LOADER(object));
  MMfree(object);
}

}  // namespace

TraceXmlLoader_ptr TimedTraceXmlLoader_create(const char* path, bool halt_on_undefined, bool halt_on_wrong_section) {
  auto loader = static_cast<TimedTraceXmlLoader_TAG*>(MMalloc(sizeof(TimedTraceXmlLoader_TAG)));
  TraceXmlLoader_ptr self = TRACE_XML_LOADER(loader);
  infinite_trace_xml_loader_init(self, path, halt_on_undefined, halt_on_wrong_section);
  OBJECT(self)->finalize = timed_trace_xml_loader_finalize;
  TRACE_LOADER(self)->load = timed_trace_xml_load;
  // The hooks go in after the infinite-trace init, so that it cannot put its own in their place.
  trace_xml_loader_set_hooks(self, timed_trace_xml_open, timed_trace_xml_close, timed_trace_xml_create);
  loader->stored_time = Nil;
  loader->transition = -1;
  loader->domain = TIME_DOMAIN_NONE;
  return self;
}

void TimedTraceXmlLoader_destroy(TraceXmlLoader_ptr self) { Object_destroy(OBJECT(self), nullptr); }
