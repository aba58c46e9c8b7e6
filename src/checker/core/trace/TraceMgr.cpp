// The trace manager: registered traces, plugins, layers, executors and the
// evaluator of defines.
#include "checker/core/trace/TraceMgr.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/ustring.h"
#include "kit/Assert.h"

namespace {

// Keeps registered traces, plugins, layer names, trace executors and one evaluator in a single
// environment object, which destroys what it still holds when it is finalized. Traces are numbered
// in order of registration: ids are 1-based, indices 0-based, and both are shifted by the count of
// numbers that come before the manager's own, a count that has to be set before the first trace
// arrives. Complete and partial executors live in two maps of the same shape, so the public
// functions for either kind are thin wrappers over shared helpers that take the map.
struct ExecutorEntry {
  string_ptr desc;
  BaseTraceExecutor_ptr executor;
};

// Keyed by the name's text, so that the first entry is the one whose name
// sorts first by strcmp.
typedef std::map<std::string, std::pair<string_ptr, ExecutorEntry>> ExecutorMap;

}  // namespace

// Allocated as raw memory, so no constructor runs: the containers are held by pointer, and each
// field has to be set by hand in TraceMgr_create and released in the finalizer.
struct TraceMgr_TAG {
  EnvObject_TAG parent;
  // The traces this manager owns, in the order of their numbers.
  std::vector<Trace_ptr>* traces;
  // How many numbers come before the first of traces: they name traces
  // another environment holds, which this manager's traces join in order.
  int numbered_after;
  std::vector<TracePlugin_ptr>* plugins;
  array_t* layer_names;  // owned strings, null for a freed slot
  ExecutorMap* complete_executors;
  ExecutorMap* partial_executors;
  BaseEvaluator_ptr evaluator;
  // Compared with trace indices, so 0-based; -1 stands for no current trace.
  int current_trace_number;
  int default_plugin;
  // Plugins at indices below this count are the internal ones, so they have to be registered ahead
  // of the others.
  int internal_plugin_count;
};

namespace {

MarvoEnv_ptr mgr_env(TraceMgr_ptr self) { return ENV_OBJ_GET_ENV(self); }

// Each trace is unregistered before it is destroyed, as in TraceMgr_withdraw_last_trace. The
// environment part is taken down after the members, and the raw block is freed last.
void trace_manager_finalize(Object_ptr object, void*) {
  TraceMgr_ptr self = TRACE_MGR(object);
  for (Trace_ptr t : *self->traces) {
    Trace_unregister(t);
    Trace_destroy(t);
  }
  delete self->traces;
  for (TracePlugin_ptr p : *self->plugins) TracePlugin_destroy(p);
  delete self->plugins;
  for (int i = 0; i < array_n(self->layer_names); ++i) MMfree(array_fetch(char*, self->layer_names, i));
  array_free(self->layer_names);
  for (ExecutorMap* map : {self->complete_executors, self->partial_executors}) {
    for (auto& entry : *map) BaseTraceExecutor_destroy(entry.second.second.executor);
    delete map;
  }
  if (self->evaluator != nullptr) BaseEvaluator_destroy(self->evaluator);
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

// Takes ownership of the executor. A name already in the map keeps its entry and gets the new
// description and executor; kind serves only the log text.
void register_executor(TraceMgr_ptr self, ExecutorMap* map, const char* name, const char* desc,
                       BaseTraceExecutor_ptr executor, const char* kind) {
  auto strings = MarvoEnv_get_string_mgr(mgr_env(self));
  const bool verbose = opt_verbose_level_ge(MarvoEnv_get_opts_handler(mgr_env(self)), 4);
  auto found = map->find(name);
  ExecutorEntry entry{UStringMgr_find_string(strings, desc), executor};
  if (found == map->end()) {
    if (verbose) Logger_log(MarvoEnv_get_logger(mgr_env(self)), "Registering %s trace executor '%s'\n", kind, name);
    (*map)[name] = {UStringMgr_find_string(strings, name), entry};
  } else {
    if (verbose) Logger_log(MarvoEnv_get_logger(mgr_env(self)), "Replacing %s trace executor '%s'\n", kind, name);
    // Registering the same object again only refreshes its description; destroying it here would
    // leave the map pointing at freed memory.
    if (found->second.second.executor != executor) BaseTraceExecutor_destroy(found->second.second.executor);
    found->second.second = entry;
  }
}

// Builds a new array on each call, in the order of the names; an empty map gives an empty array.
array_t* executor_ids(const ExecutorMap* map) {
  array_t* ids = array_alloc(string_ptr, 0);
  for (auto& entry : *map) array_insert_last(string_ptr, ids, entry.second.first);
  return ids;
}

// The default depends on the names and not on the order of registration: with "sat" registered
// before "bdd", "bdd" is still chosen. An empty map gives null.
BaseTraceExecutor_ptr default_executor(const ExecutorMap* map) {
  return map->empty() ? nullptr : map->begin()->second.second.executor;
}

// An unknown name gives null. The name itself must not be null, since the lookup builds a
// std::string from it.
BaseTraceExecutor_ptr named_executor(const ExecutorMap* map, const char* name) {
  auto found = map->find(name);
  return found == map->end() ? nullptr : found->second.second.executor;
}

// Unlike named_executor, this needs a registered name: at() throws std::out_of_range for an
// unknown one.
const char* executor_desc(const ExecutorMap* map, const char* name) {
  return UStringMgr_get_string_text(map->at(name).second.desc);
}

}  // namespace

TraceMgr_ptr TraceMgr_create(MarvoEnv_ptr env) {
  auto self = static_cast<TraceMgr_ptr>(MMalloc(sizeof(TraceMgr_TAG)));
  // Has to precede the uses of mgr_env below, which read the environment from this part of the
  // object.
  env_object_init(ENV_OBJECT(self), env);
  self->traces = new std::vector<Trace_ptr>();
  self->numbered_after = 0;
  self->plugins = new std::vector<TracePlugin_ptr>();
  self->layer_names = array_alloc(char*, 0);
  self->complete_executors = new ExecutorMap();
  self->partial_executors = new ExecutorMap();
  self->evaluator = nullptr;
  self->current_trace_number = -1;
  // The option is read once, at creation; afterwards the field changes only through
  // TraceMgr_set_default_plugin.
  self->default_plugin = get_default_trace_plugin(MarvoEnv_get_opts_handler(mgr_env(self)));
  self->internal_plugin_count = 0;
  OBJECT(self)->finalize = trace_manager_finalize;
  return self;
}

void TraceMgr_destroy(TraceMgr_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The manager owns the trace from here on. The trace is pushed first, so that the size already
// equals its number: with 4 numbers before the manager's own, the first trace gets id 5 and the
// call returns index 4.
int TraceMgr_register_trace(TraceMgr_ptr self, Trace_ptr trace) {
  self->traces->push_back(trace);
  const int id = TraceMgr_get_size(self);
  Trace_register(trace, id);
  return id - 1;
}

// Allowed only while there are no traces, because a later shift would make the ids already given
// disagree with the index arithmetic.
void TraceMgr_continue_numbering(TraceMgr_ptr self, int count) {
  TELD_ASSERT(self->traces->empty() && count >= 0);
  self->numbered_after = count;
}

int TraceMgr_get_first_own_index(TraceMgr_ptr self) { return self->numbered_after; }

Trace_ptr TraceMgr_get_trace_at_index(TraceMgr_ptr self, int index) {
  // A number before this manager's own names no trace of it.
  TELD_ASSERT(index >= self->numbered_after);
  if (index < self->numbered_after) return nullptr;
  // With 4 numbers before its own, index 5 reads slot 1. An index past the last trace makes at()
  // throw.
  return self->traces->at(static_cast<std::size_t>(index - self->numbered_after));
}

// Counts the numbers before the manager's own too, so this is the highest number in use: 4 before
// and 2 owned give 6.
int TraceMgr_get_size(TraceMgr_ptr self) { return self->numbered_after + static_cast<int>(self->traces->size()); }

// Only the last trace can go, which keeps the numbers free of gaps. At size 6 only index 5 is
// accepted; any other index, or a manager with no traces of its own, returns false and changes
// nothing.
bool TraceMgr_withdraw_last_trace(TraceMgr_ptr self, int index) {
  if (self->traces->empty() || index + 1 != TraceMgr_get_size(self)) return false;
  Trace_ptr trace = self->traces->back();
  self->traces->pop_back();
  // Otherwise the current number would name a trace that is gone, and then silently the next one
  // registered, which gets the same index.
  if (self->current_trace_number == index) self->current_trace_number = -1;
  Trace_unregister(trace);
  Trace_destroy(trace);
  return true;
}

int TraceMgr_register_plugin(TraceMgr_ptr self, TracePlugin_ptr plugin) {
  self->plugins->push_back(plugin);
  return static_cast<int>(self->plugins->size()) - 1;
}

TracePlugin_ptr TraceMgr_get_plugin_at_index(TraceMgr_ptr self, int index) {
  return self->plugins->at(static_cast<std::size_t>(index));
}

void TraceMgr_set_plugin_at_index(TraceMgr_ptr self, int index, TracePlugin_ptr plugin) {
  // The slot must already exist. Its former plugin is dropped from the list without being
  // destroyed, so the manager no longer looks after it.
  self->plugins->at(static_cast<std::size_t>(index)) = plugin;
}

int TraceMgr_get_plugin_size(TraceMgr_ptr self) { return static_cast<int>(self->plugins->size()); }
int TraceMgr_get_internal_plugin_size(TraceMgr_ptr self) { return self->internal_plugin_count; }
void TraceMgr_set_internal_plugin_size(TraceMgr_ptr self, int count) { self->internal_plugin_count = count; }
bool TraceMgr_is_plugin_internal(TraceMgr_ptr self, int index) {
  return index >= 0 && index < self->internal_plugin_count;
}
void TraceMgr_set_default_plugin(TraceMgr_ptr self, int index) { self->default_plugin = index; }
int TraceMgr_get_default_plugin(TraceMgr_ptr self) { return self->default_plugin; }
void TraceMgr_set_current_trace_number(TraceMgr_ptr self, int number) { self->current_trace_number = number; }
int TraceMgr_get_current_trace_number(TraceMgr_ptr self) { return self->current_trace_number; }

// Takes ownership of the evaluator and destroys the one it replaces, unless both are the same
// object.
void TraceMgr_register_evaluator(TraceMgr_ptr self, BaseEvaluator_ptr evaluator) {
  if (self->evaluator != nullptr && self->evaluator != evaluator) BaseEvaluator_destroy(self->evaluator);
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(mgr_env(self)), 4))
    Logger_log(MarvoEnv_get_logger(mgr_env(self)), "Registering evaluator\n");
  self->evaluator = evaluator;
}

void TraceMgr_unregister_evaluator(TraceMgr_ptr self) {
  if (self->evaluator != nullptr) BaseEvaluator_destroy(self->evaluator);
  // Cleared so that neither the finalizer nor a later registration destroys the evaluator a second
  // time.
  self->evaluator = nullptr;
}

BaseEvaluator_ptr TraceMgr_get_evaluator(TraceMgr_ptr self) { return self->evaluator; }

void TraceMgr_register_complete_trace_executor(TraceMgr_ptr self, const char* name, const char* desc,
                                               CompleteTraceExecutor_ptr executor) {
  register_executor(self, self->complete_executors, name, desc, BASE_TRACE_EXECUTOR(executor), "complete");
}

void TraceMgr_register_partial_trace_executor(TraceMgr_ptr self, const char* name, const char* desc,
                                              PartialTraceExecutor_ptr executor) {
  register_executor(self, self->partial_executors, name, desc, BASE_TRACE_EXECUTOR(executor), "partial");
}

array_t* TraceMgr_get_complete_trace_executor_ids(TraceMgr_ptr self) { return executor_ids(self->complete_executors); }
array_t* TraceMgr_get_partial_trace_executor_ids(TraceMgr_ptr self) { return executor_ids(self->partial_executors); }

CompleteTraceExecutor_ptr TraceMgr_get_default_complete_trace_executor(TraceMgr_ptr self) {
  return COMPLETE_TRACE_EXECUTOR(default_executor(self->complete_executors));
}
PartialTraceExecutor_ptr TraceMgr_get_default_partial_trace_executor(TraceMgr_ptr self) {
  return PARTIAL_TRACE_EXECUTOR(default_executor(self->partial_executors));
}
CompleteTraceExecutor_ptr TraceMgr_get_complete_trace_executor(TraceMgr_ptr self, const char* name) {
  return COMPLETE_TRACE_EXECUTOR(named_executor(self->complete_executors, name));
}
PartialTraceExecutor_ptr TraceMgr_get_partial_trace_executor(TraceMgr_ptr self, const char* name) {
  return PARTIAL_TRACE_EXECUTOR(named_executor(self->partial_executors, name));
}
namespace {

// The executor is destroyed while the iterator is still valid, before the erase. If the removed
// name sorted first, the next name in order becomes the default.
bool unregister_executor(ExecutorMap* map, const char* name) {
  auto found = map->find(name);
  if (found == map->end()) return false;
  BaseTraceExecutor_destroy(found->second.second.executor);
  map->erase(found);
  return true;
}

}  // namespace

bool TraceMgr_unregister_complete_trace_executor(TraceMgr_ptr self, const char* name) {
  return unregister_executor(self->complete_executors, name);
}
bool TraceMgr_unregister_partial_trace_executor(TraceMgr_ptr self, const char* name) {
  return unregister_executor(self->partial_executors, name);
}

const char* TraceMgr_get_complete_trace_executor_desc(TraceMgr_ptr self, const char* name) {
  return executor_desc(self->complete_executors, name);
}
const char* TraceMgr_get_partial_trace_executor_desc(TraceMgr_ptr self, const char* name) {
  return executor_desc(self->partial_executors, name);
}

// Names stay unique, as registering a known one does nothing. The manager keeps its own copy of
// the text, freed on unregistering or by the finalizer.
void TraceMgr_register_layer(TraceMgr_ptr self, const char* name) {
  if (TraceMgr_is_layer_registered(self, name)) return;
  char* copy = util_strsav(name);
  bool placed = false;
  for (int i = 0; i < array_n(self->layer_names) && !placed; ++i) {
    // Reuses the first slot that unregistering emptied, so the array grows only when none is free:
    // adding d to a, null, c gives a, d, c.
    if (array_fetch(char*, self->layer_names, i) == nullptr) {
      array_insert(char*, self->layer_names, i, copy);
      placed = true;
    }
  }
  if (!placed) array_insert_last(char*, self->layer_names, copy);
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(mgr_env(self)), 1)) {
    Logger_log(MarvoEnv_get_logger(mgr_env(self)), "TraceMgr: registered layer '%s'\n", name);
  }
}

void TraceMgr_unregister_layer(TraceMgr_ptr self, const char* name) {
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(mgr_env(self)), 1)) {
    Logger_log(MarvoEnv_get_logger(mgr_env(self)), "TraceMgr: unregistering layer '%s'...\n", name);
  }
  for (int i = 0; i < array_n(self->layer_names); ++i) {
    char* slot = array_fetch(char*, self->layer_names, i);
    if (slot != nullptr && std::strcmp(slot, name) == 0) {
      MMfree(slot);
      // The slot is nulled, not removed, so the other names keep their positions. A pointer left
      // here would be read by the next lookup and freed again by the finalizer.
      array_insert(char*, self->layer_names, i, static_cast<char*>(nullptr));
      return;
    }
  }
  // Reached only when no slot held the name: unregistering an unknown layer is an internal error,
  // not a silent no-op.
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(mgr_env(self)),
                          "TraceMgr_unregister_layer: given layer had not been registered\n");
}

bool TraceMgr_is_layer_registered(TraceMgr_ptr self, const char* name) {
  for (int i = 0; i < array_n(self->layer_names); ++i) {
    char* slot = array_fetch(char*, self->layer_names, i);
    if (slot != nullptr && std::strcmp(slot, name) == 0) return true;
  }
  return false;
}

// Hands out the manager's own array, not a copy: the caller must not free it, has to skip null
// slots, and sees later changes to the layers.
array_t* TraceMgr_get_registered_layers(TraceMgr_ptr self) { return self->layer_names; }
