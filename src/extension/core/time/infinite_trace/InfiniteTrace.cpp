// Infinite traces: the core's trace with the list of its diverging
// symbols, and its step frames.
#include <cstdio>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/time/infinite_trace/InfiniteTrace_private.h"

namespace {

// Builds, copies, compares and joins traces that carry a list of diverging symbols beside the core
// trace record. infinite_trace_init runs the core's init, fills the list and then sets the
// equality, frame-creation and finalize hooks, through which the object leads back to the
// functions here. The first frame is made in a separate step after init, because it goes through
// the create_frame hook. The finalizers run the matching deinit before they free the memory. The
// list is kept without repetitions, and equality relies on that.
void infinite_trace_finalize(Object_ptr object, void*) {
  infinite_trace_deinit(TRACE(object));
  MMfree(object);
}

void infinite_trace_var_frame_finalize(Object_ptr object, void*) {
  infinite_trace_var_frame_deinit(reinterpret_cast<TraceVarFrame_ptr>(object));
  MMfree(object);
}

}  // namespace

// The hooks are set last, so that nothing trace_init stores can replace them. No frame is made
// here: InfiniteTrace_create adds the first one itself, while InfiniteTrace_copy leaves the frames
// to trace_copy.
void infinite_trace_init(Trace_ptr self, SymbTable_ptr st, short kind, const char* desc, TraceType type,
                         NodeList_ptr symbols, NodeList_ptr diverging, bool is_volatile, bool with_bits) {
  trace_init(self, st, kind, desc, type, symbols, is_volatile, with_bits);
  InfiniteTrace_ptr infinite = INFINITE_TRACE(self);
  infinite->diverging = NodeList_create();
  if (diverging != nullptr) {
    ListIter it;
    NODE_LIST_FOREACH(diverging, it) {
      // Goes through the helper so that repetitions are dropped: a, b, a is stored as a, b.
      infinite_trace_add_diverging_symbol(self, static_cast<node_ptr>(NodeList_get_elem_at(diverging, it)));
    }
  }
  self->equals = infinite_trace_equals;
  self->create_frame = InfiniteTraceVarFrame_create;
  OBJECT(self)->finalize = infinite_trace_finalize;
}

void infinite_trace_init_initial_frame(Trace_ptr self) { trace_init_initial_frame(self, self->create_frame(self)); }

void infinite_trace_copy(Trace_ptr src, Trace_ptr dst, TraceIter until, bool is_volatile) {
  trace_copy(src, dst, until, is_volatile);
}

void infinite_trace_deinit(Trace_ptr self) {
  NodeList_destroy(INFINITE_TRACE(self)->diverging);
  INFINITE_TRACE(self)->diverging = nullptr;
  trace_deinit(self);
}

bool infinite_trace_equals(Trace_ptr self, Trace_ptr other) {
  if (!trace_equals(self, other)) return false;
  // Equal kinds: both are infinite traces at least.
  NodeList_ptr mine = INFINITE_TRACE(self)->diverging;
  NodeList_ptr theirs = INFINITE_TRACE(other)->diverging;
  // Order does not matter: a, b equals b, a. Equal lengths and membership in one direction are
  // enough because neither list repeats a symbol; with repetitions, a, a would pass against a, b.
  if (NodeList_get_length(mine) != NodeList_get_length(theirs)) return false;
  ListIter it;
  NODE_LIST_FOREACH(mine, it) {
    if (!NodeList_belongs_to(theirs, NodeList_get_elem_at(mine, it))) return false;
  }
  return true;
}

Trace_ptr InfiniteTrace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                               NodeList_ptr diverging, bool is_volatile, bool with_bits) {
  auto self = static_cast<Trace_ptr>(MMalloc(sizeof(InfiniteTrace_TAG)));
  infinite_trace_init(self, st, TRACE_KIND_INFINITE, desc, type, symbols, diverging, is_volatile, with_bits);
  infinite_trace_init_initial_frame(self);
  return self;
}

void InfiniteTrace_destroy(Trace_ptr self) { Trace_destroy(self); }

Trace_ptr InfiniteTrace_copy(Trace_ptr self, TraceIter until, bool is_volatile) {
  auto copy = static_cast<Trace_ptr>(MMalloc(sizeof(InfiniteTrace_TAG)));
  // Init fills a new list from the source's, so each trace owns and destroys its own.
  infinite_trace_init(copy, self->st, self->kind, self->desc, self->type, self->symbols,
                      INFINITE_TRACE(self)->diverging, is_volatile, self->allow_bits);
  infinite_trace_copy(self, copy, until, is_volatile);
  return copy;
}

NodeList_ptr InfiniteTrace_get_diverging_symbs(Trace_ptr self) { return INFINITE_TRACE(self)->diverging; }

void infinite_trace_add_diverging_symbol(Trace_ptr self, node_ptr symbol) {
  NodeList_ptr list = INFINITE_TRACE(self)->diverging;
  if (!NodeList_belongs_to(list, symbol)) NodeList_append(list, symbol);
}

Trace_ptr InfiniteTrace_concat(Trace_ptr self, Trace_ptr* other) {
  TraceIter from = Trace_first_iter(self);
  if (Trace_get_first_loopback_from(self, &from) != -1) {
    std::printf("can not append steps to an InfiniteTrace with a loop");
    error_unreachable_code();
  }
  if (other != nullptr && *other != nullptr) {
    NodeList_ptr theirs = INFINITE_TRACE(*other)->diverging;
    ListIter it;
    NODE_LIST_FOREACH(theirs, it) {
      // The other's symbols must be a subset: a trace diverging in x and y takes steps from one
      // diverging in x, but not from one diverging in z.
      if (!NodeList_belongs_to(INFINITE_TRACE(self)->diverging, NodeList_get_elem_at(theirs, it))) {
        error_unreachable_code();
      }
    }
  }
  Trace_ptr result = Trace_concat(self, other);
  Trace_freeze(result);
  return result;
}

void infinite_trace_var_frame_init(TraceVarFrame_ptr frame, Trace_ptr trace) {
  trace_var_frame_init(frame, trace);
  OBJECT(frame)->finalize = infinite_trace_var_frame_finalize;
}

void infinite_trace_var_frame_deinit(TraceVarFrame_ptr frame) { trace_var_frame_deinit(frame); }

TraceVarFrame_ptr InfiniteTraceVarFrame_create(Trace_ptr self) {
  auto frame = static_cast<TraceVarFrame_ptr>(MMalloc(sizeof(TraceVarFrame_TAG)));
  infinite_trace_var_frame_init(frame, self);
  return frame;
}

void InfiniteTraceVarFrame_destroy(TraceVarFrame_ptr frame) { Object_destroy(OBJECT(frame), nullptr); }
