// The symbol table: layers, layer classes, symbol queries forwarded to the
// cache, generated names, handled hash tables and non-continuous marks.
#include "checker/core/compile/symb_table/SymbTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <new>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/ustring.h"
#include "kit/Owned.h"

namespace {
// One table handed out by SymbTable_get_handled_hash_ptr, with the function that frees its
// entries, or null when the table has no entries to free. It must stay a plain pair of pointers:
// records come raw from MMalloc, so no constructor would run.
struct HandledHash {
  hash_ptr table;
  SymbTableHashFree destroy;
};

// A table found lately, with the address of the key text it was asked
// with: the caches are asked for with the same literal once or more per
// node compiled (a circuit's read asks 400,000 times), and a hit compares
// addresses and one text instead of walking the map.
struct HandledHit {
  // The address the key text lay at when the table was found (it may
  // hold another text since: a caller's buffer), null for a free slot.
  const char* key = nullptr;
  // Points into a node of the map. A std::map never moves its nodes on insertion, so the address
  // holds as long as the entry does, which is until the symbol table is destroyed.
  const std::string* name = nullptr;  // the table's key in `handled`
  hash_ptr table = nullptr;           // the table kept under that key
};
// Slots are refilled in turn: after slot 7 the next table found goes to slot 0, whatever that slot
// held.
constexpr std::size_t kHandledHits = 8;
}  // namespace

// The state behind a SymbTable_ptr. The cache answers what a symbol is, the layers say who
// declared it, and the maps here hold what is derived from both. The table owns its checker,
// cache, resolver, layer list and handled tables and frees them in SymbTable_destroy; the
// environment is borrowed.
struct SymbTable_TAG {
  MarvoEnv_ptr env;
  SymbCache_ptr cache;
  NodeList_ptr layers;
  // A null value marks a name whose layer was removed or renamed away. Entries are not erased, so
  // finding a key does not prove that the layer exists; the value has to be tested too.
  std::map<std::string, SymbLayer_ptr, std::less<>> layer_map;  // looked up without a string made
  // Shared by temporary layers and by SymbTable_create_layer_extended, so the numbers in either
  // kind of name can have gaps.
  int layer_counter = 0;
  // classes in creation order, each with its layer names in insertion order
  std::vector<std::pair<std::string, std::vector<std::string>>> classes;
  std::string default_class;
  bool has_default_class = false;
  uint64_t det_counter = 0;
  TypeChecker_ptr checker;
  ResolveSymbol_ptr resolver;
  std::map<std::string, HandledHash*, std::less<>> handled;  // asked by key text, no copy
  // Entries of `handled` (never removed before it), the oldest replaced.
  HandledHit handled_hits[kHandledHits];
  std::size_t handled_next = 0;  // the slot the next table found goes to
  std::unordered_set<node_ptr> non_continuous;
  // Holds categories of symbols and of subexpressions under the same kind of key. A stored 0, the
  // invalid category, is treated by the readers as not yet known and is worked out again.
  std::unordered_map<node_ptr, int> categories;  // never emptied while the table lives
};

namespace {

// Logs strictly above the given level: with level 3 the message appears from verbosity 4 on. A
// format with a single %s leaves b unused.
void log_above(SymbTable_ptr self, int level, const char* fmt, const char* a, const char* b = nullptr) {
  if (node_env_verbose_level(self->env) <= level) return;
  Logger_log(MarvoEnv_get_logger(self->env), fmt, a, b);
}

// A null class_name stands for the default class. The result points into the classes vector, so
// creating another class may move what it points to: create first, then find, as
// SymbTable_layer_add_to_class does.
std::vector<std::string>* find_class(SymbTable_ptr self, const char* class_name) {
  if (class_name == nullptr) class_name = self->default_class.c_str();
  for (auto& c : self->classes) {
    if (c.first == class_name) return &c.second;
  }
  return nullptr;
}

void erase_first(std::vector<std::string>& names, const char* name) {
  auto it = std::find(names.begin(), names.end(), name);
  if (it != names.end()) names.erase(it);
}

// Removal trigger set by SymbTable_mark_var_as_non_continuous. Marks are kept by node address and
// equal names share one node, so without it a symbol declared later under the same name would
// inherit the mark of the removed one.
void unmark_removed(SymbTable_ptr table, node_ptr symbol, SymbTableTriggerAction, void*) {
  SymbTable_unmark_non_continuous_var(table, symbol);
}

}  // namespace

// One counter for the whole process: fresh names never repeat.
static int fresh_symbol_counter = 0;

// The checker is made last because it is given the table itself, which by then has its
// environment, cache, layer list and resolver in place.
SymbTable_ptr SymbTable_create(MarvoEnv_ptr env) {
  SymbTable_ptr self = new SymbTable_TAG();
  self->env = env;
  self->cache = SymbCache_create(self, env);
  self->layers = NodeList_create();
  self->resolver = ResolveSymbol_create();
  self->checker = TypeChecker_create_with_default_checkers(self);
  return self;
}

namespace {

// The destroy function over every entry of table, in the table's order,
// as clear_assoc_and_free_entries calls it; the entries themselves go with
// the table. A large model's cache holds tens of thousands, each key and
// value a record of its own at a random place of the heap: both are asked
// for some entries ahead, rather than waited on in turn.
void destroy_entries(hash_ptr table, SymbTableHashFree destroy) {
  // For a small table the list of entries would cost more than the waiting it spares.
  if (st_count(table) < 64) {
    clear_assoc_and_free_entries(table, destroy);
    return;
  }
  std::vector<std::pair<void*, void*>> entries;
  // The table also goes where memory has run out (a command abandoned for
  // lack of it): the walk in order then does without the list.
  try {
    // Reserving the full count here keeps the allocation inside this try block. The emplace_back
    // calls in the walk below then fit in what is reserved, and no exception has to pass through
    // assoc_foreach.
    entries.reserve(static_cast<std::size_t>(st_count(table)));
  } catch (const std::bad_alloc&) {
    clear_assoc_and_free_entries(table, destroy);
    return;
  }
  assoc_foreach(
      table,
      [](void* key, void* value, void* arg) -> assoc_retval {
        static_cast<std::vector<std::pair<void*, void*>>*>(arg)->emplace_back(key, value);
        return ASSOC_CONTINUE;
      },
      &entries);
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // While entry 0 is destroyed, entry 8 is being fetched. The last eight entries have nothing
    // ahead of them to ask for.
    if (i + kAhead < entries.size()) {
      // A key's record may reach into the next cache line (the dependency
      // cache's keys are 56 bytes).
      __builtin_prefetch(entries[i + kAhead].first);
      // A 56-byte key that starts 16 bytes into a 64-byte line ends 8 bytes into the next one, and
      // offset 48 is where that second line begins. For a shorter record the hint is merely
      // wasted, as a prefetch does not fault.
      __builtin_prefetch(static_cast<char*>(entries[i + kAhead].first) + 48);
      __builtin_prefetch(entries[i + kAhead].second);
    }
    // ST_STOP from the callback ends the walk at once, and the entries after it are not destroyed.
    // Otherwise the table still holds the addresses of freed records when this returns, so the
    // caller must free or empty it without looking anything up.
    if (destroy(entries[i].first, entries[i].second, nullptr) == ST_STOP) return;
  }
}

}  // namespace

// Takes the table apart from its users down to what they use. The checker goes first, then the
// layers, which were created on the cache, then the cache, and the handled tables after it, since
// triggers registered in the cache were given pointers to them.
void SymbTable_destroy(SymbTable_ptr self) {
  TypeChecker_destroy(self->checker);
  for (ListIter it = NodeList_get_first_iter(self->layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // The walk frees the layers but leaves the list as it is; the list's own nodes go just after.
    SymbLayer_destroy_raw((SymbLayer_ptr)NodeList_get_elem_at(self->layers, it));
  }
  NodeList_destroy(self->layers);
  SymbCache_destroy(self->cache);
  ResolveSymbol_destroy(self->resolver);
  // A table that came with a destroy function owns its entries (the
  // dependency cache's keys and sets): they go with it.
  for (auto& entry : self->handled) {
    // Entries go before their table, because the walk over them needs it. A null destroy means
    // that the entries belong to someone else, or need no freeing, and only the table goes.
    if (entry.second->destroy != nullptr) destroy_entries(entry.second->table, entry.second->destroy);
    free_assoc(entry.second->table);
    // The record came from MMalloc, so it goes back through MMfree and not through delete.
    MMfree(entry.second);
  }
  delete self;
}

MarvoEnv_ptr SymbTable_get_environment(SymbTable_ptr self) { return self->env; }
TypeChecker_ptr SymbTable_get_type_checker(SymbTable_ptr self) { return self->checker; }

// Creates a layer, places it in the list according to its policy and makes it known by name. With
// a null name it gets a generated one: if the counter stands at 2 the layer is "__TempLayer_2" and
// the counter moves to 3.
SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char* name, LayerInsertPolicy policy) {
  std::string layer_name;
  if (name == nullptr) {
    layer_name = "__TempLayer_" + std::to_string(self->layer_counter++);
  } else {
    layer_name = name;
  }
  SymbLayer_ptr layer = SymbLayer_create(layer_name.c_str(), policy, self->cache);
  // An unplaceable policy leaves through the error manager: the new layer
  // goes with it.
  teld::Owned<SymbLayer_destroy_raw> guard(layer);
  ListIter it = NodeList_get_first_iter(self->layers);
  for (; !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // The new layer goes in front of the first layer it must precede. If there is none, the
    // iterator stops at the end of the list.
    if (SymbLayer_must_insert_before(layer, (SymbLayer_ptr)NodeList_get_elem_at(self->layers, it))) {
      break;
    }
  }
  // From here on the list is the owner, and SymbTable_destroy or SymbTable_remove_layer frees the
  // layer. Were the guard still armed at the return, it would destroy a layer that the list holds.
  guard.release();
  NodeList_insert_before(self->layers, it, layer);  // appends at the end
  self->layer_map[layer_name] = layer;
  log_above(self, 3, "SymbTable: created new layer '%s'\n", layer_name.c_str());
  return layer;
}

// Makes a layer name distinct by adding the shared counter: "tmp" with the counter at 5 gives
// "tmp5". Without add_counter, or without a name to extend, the plain creation does the work.
SymbLayer_ptr SymbTable_create_layer_extended(SymbTable_ptr self, const char* name, LayerInsertPolicy policy,
                                              bool add_counter) {
  if (name == nullptr || !add_counter) return SymbTable_create_layer(self, name, policy);
  // sized to fit: a long name never overflows a fixed buffer
  const std::string counted = name + std::to_string(self->layer_counter++);
  return SymbTable_create_layer(self, counted.c_str(), policy);
}

// The name is kept in three places that have to agree: the class lists, the layer itself and
// layer_map. Each is updated here, and the layer keeps its position both in the layer list and in
// its classes.
void SymbTable_rename_layer(SymbTable_ptr self, const char* old_name, const char* new_name) {
  SymbLayer_ptr layer = SymbTable_get_layer(self, old_name);
  const std::string old_text = old_name;  // old_name may be the layer's own copy
  for (auto& c : self->classes) {
    auto it = std::find(c.second.begin(), c.second.end(), old_text);
    if (it != c.second.end()) *it = new_name;
  }
  SymbLayer_set_name(layer, new_name);
  // The old key is cleared before the new one is set. If both names are equal, the second
  // assignment puts the layer back; in the reverse order the layer would be lost to lookups by
  // name.
  self->layer_map[old_text] = nullptr;
  self->layer_map[new_name] = layer;
  log_above(self, 3, "SymbTable: renamed layer '%s' to '%s'\n", old_text.c_str(), new_name);
}

void SymbTable_set_default_layers_class_name(SymbTable_ptr self, const char* class_name) {
  // The flag, not the text, tells whether a default is set: the getter returns null by it alone.
  self->has_default_class = class_name != nullptr;
  self->default_class = class_name != nullptr ? class_name : "";
  if (class_name != nullptr) {
    log_above(self, 3, "SymbTable: default layers class set to '%s'\n", class_name);
  }
}

// The pointer is into the table's own string and lasts until the default class is next set.
const char* SymbTable_get_default_layers_class_name(SymbTable_ptr self) {
  return self->has_default_class ? self->default_class.c_str() : nullptr;
}

// Creating a class that is already there changes nothing, so callers need not ask first. A null
// name creates the class named by the default.
void SymbTable_create_layer_class(SymbTable_ptr self, const char* class_name) {
  if (find_class(self, class_name) != nullptr) return;
  self->classes.emplace_back(class_name != nullptr ? class_name : self->default_class, std::vector<std::string>());
}

bool SymbTable_layer_class_exists(SymbTable_ptr self, const char* class_name) {
  return find_class(self, class_name) != nullptr;
}

// Creates the class when needed, which also guarantees that the search on the next line finds it.
// A layer already in the class is not added a second time and keeps its place in the order.
void SymbTable_layer_add_to_class(SymbTable_ptr self, const char* layer_name, const char* class_name) {
  SymbTable_create_layer_class(self, class_name);
  std::vector<std::string>* names = find_class(self, class_name);
  if (std::find(names->begin(), names->end(), layer_name) != names->end()) return;
  names->push_back(layer_name);
  if (node_env_verbose_level(self->env) > 3) {
    Logger_ptr logger = MarvoEnv_get_logger(self->env);
    Logger_log(logger, "SymbTable: Added layer '%s' to class ", layer_name);
    Logger_log(logger, "'%s'\n", class_name != nullptr ? class_name : self->default_class.c_str());
  }
}

// The class must exist, since the search result is used without a test. A layer that is not in the
// class is no error: nothing is erased.
void SymbTable_layer_remove_from_class(SymbTable_ptr self, const char* layer_name, const char* class_name) {
  erase_first(*find_class(self, class_name), layer_name);
}

// Expects an existing class; SymbTable_layer_class_exists answers for one that may not be there.
bool SymbTable_is_layer_in_class(SymbTable_ptr self, const char* layer_name, const char* class_name) {
  const std::vector<std::string>* names = find_class(self, class_name);
  return std::find(names->begin(), names->end(), layer_name) != names->end();
}

// Null if there is no such class. The list is the table's own, not a copy, so it follows later
// changes and must not be held across the creation of another class, which may move it.
const std::vector<std::string>* SymbTable_get_class_layer_names(SymbTable_ptr self, const char* class_name) {
  return find_class(self, class_name);
}

// Searches the classes in the order of their creation and returns the first that lists the layer,
// or null if none does.
const char* SymbTable_get_class_of_layer(SymbTable_ptr self, const char* layer_name) {
  for (auto& c : self->classes) {
    if (std::find(c.second.begin(), c.second.end(), layer_name) != c.second.end()) {
      return c.first.c_str();
    }
  }
  return nullptr;
}

// Null for a null name, for a name never used and for one whose layer was removed or renamed, as
// layer_map keeps a null under such names.
SymbLayer_ptr SymbTable_get_layer(SymbTable_ptr self, const char* name) {
  if (name == nullptr) return nullptr;
  auto it = self->layer_map.find(name);
  return it == self->layer_map.end() ? nullptr : it->second;
}

bool SymbTable_has_layer(SymbTable_ptr self, const char* name) { return SymbTable_get_layer(self, name) != nullptr; }

// Takes the layer out of the classes, the list and the name map before destroying it, so that no
// lookup can still reach it.
void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer) {
  const char* layer_name = SymbLayer_get_name(layer);
  log_above(self, 3, "SymbTable: destroying layer '%s'\n", layer_name != nullptr ? layer_name : "");
  if (layer_name != nullptr) {
    for (auto& c : self->classes) erase_first(c.second, layer_name);
  }
  ListIter it = NodeList_get_first_iter(self->layers);
  for (; !ListIter_is_end(it); it = ListIter_get_next(it)) {
    if (NodeList_get_elem_at(self->layers, it) == layer) break;
  }
  // A layer that is not in this table's list is not destroyed here.
  if (ListIter_is_end(it)) return;
  NodeList_remove_elem_at(self->layers, it);
  // The name is the layer's own text, so the map entry has to be cleared while the layer still
  // lives.
  const char* name = SymbLayer_get_name(layer);
  if (name != nullptr) self->layer_map[name] = nullptr;
  SymbLayer_destroy(layer);
}

NodeList_ptr SymbTable_get_layers(SymbTable_ptr self) { return self->layers; }

int SymbTable_get_vars_num(SymbTable_ptr self) {
  return SymbCache_get_state_vars_num(self->cache) + SymbCache_get_input_vars_num(self->cache) +
         SymbCache_get_frozen_vars_num(self->cache);
}
int SymbTable_get_state_vars_num(SymbTable_ptr self) { return SymbCache_get_state_vars_num(self->cache); }
int SymbTable_get_frozen_vars_num(SymbTable_ptr self) { return SymbCache_get_frozen_vars_num(self->cache); }
int SymbTable_get_input_vars_num(SymbTable_ptr self) { return SymbCache_get_input_vars_num(self->cache); }
int SymbTable_get_constants_num(SymbTable_ptr self) { return SymbCache_get_constants_num(self->cache); }
int SymbTable_get_defines_num(SymbTable_ptr self) { return SymbCache_get_defines_num(self->cache); }
int SymbTable_get_parameters_num(SymbTable_ptr self) { return SymbCache_get_parameters_num(self->cache); }
int SymbTable_get_symbols_num(SymbTable_ptr self) { return SymbCache_get_symbols_num(self->cache); }
int SymbTable_get_array_defines_num(SymbTable_ptr self) { return SymbCache_get_array_defines_num(self->cache); }
int SymbTable_get_functions_num(SymbTable_ptr self) { return SymbCache_get_functions_num(self->cache); }
int SymbTable_get_variable_arrays_num(SymbTable_ptr self) { return SymbCache_get_variable_arrays_num(self->cache); }

SymbType_ptr SymbTable_get_variable_array_type(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_variable_array_type(self->cache, name);
}
SymbType_ptr SymbTable_get_function_type(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_function_type(self->cache, name);
}
// The function record is carried inside the symbol's type, so the type is fetched first and then
// unwrapped.
NFunction_ptr SymbTable_get_function(SymbTable_ptr self, node_ptr name) {
  return SymbType_get_nfunction_type(SymbCache_get_function_type(self->cache, name));
}
node_ptr SymbTable_get_function_context(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_function_context(self->cache, name);
}
node_ptr SymbTable_get_array_define_body(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_array_define_body(self->cache, name);
}
node_ptr SymbTable_get_array_define_context(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_array_define_context(self->cache, name);
}

SymbType_ptr SymbTable_get_var_type(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_var_type(self->cache, name);
}
node_ptr SymbTable_get_define_body(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_define_body(self->cache, name);
}
node_ptr SymbTable_get_define_context(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_define_context(self->cache, name);
}
node_ptr SymbTable_get_define_flatten_body(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_define_flatten_body(self->cache, name);
}

void SymbTable_set_define_flatten_body(SymbTable_ptr self, node_ptr name, node_ptr flat) {
  SymbCache_set_define_flatten_body(self->cache, name, flat);
}
void SymbTable_mark_define_no_next(SymbTable_ptr self, node_ptr name) {
  SymbCache_mark_define_no_next(self->cache, name);
}
bool SymbTable_define_holds_no_next(SymbTable_ptr self, node_ptr name) {
  return SymbCache_define_holds_no_next(self->cache, name);
}
void SymbTable_keep_define_flatten_body(SymbTable_ptr self, node_ptr name, node_ptr flat) {
  SymbCache_keep_define_flatten_body(self->cache, name, flat);
}
node_ptr SymbTable_get_kept_define_flatten_body(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_kept_define_flatten_body(self->cache, name);
}
void SymbTable_forget_kept_define_flatten_body(SymbTable_ptr self, node_ptr name) {
  SymbCache_forget_kept_define_flatten_body(self->cache, name);
}
node_ptr SymbTable_get_actual_parameter(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_actual_parameter(self->cache, name);
}
node_ptr SymbTable_get_actual_parameter_context(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_actual_parameter_context(self->cache, name);
}
node_ptr SymbTable_get_flatten_actual_parameter(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_flatten_actual_parameter(self->cache, name);
}

bool SymbTable_is_symbol_state_var(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_state_var(self->cache, n);
}
bool SymbTable_is_symbol_frozen_var(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_frozen_var(self->cache, n);
}
bool SymbTable_is_symbol_state_frozen_var(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_state_frozen_var(self->cache, n);
}
bool SymbTable_is_symbol_input_var(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_input_var(self->cache, n);
}
bool SymbTable_is_symbol_var(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_var(self->cache, n); }
SymbTableType SymbTable_get_symbol_kind(SymbTable_ptr self, node_ptr n) {
  return SymbCache_get_symbol_type(self->cache, n);
}
bool SymbTable_is_symbol_declared(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_declared(self->cache, n);
}
bool SymbTable_is_symbol_define(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_define(self->cache, n); }
bool SymbTable_is_symbol_function(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_function(self->cache, n);
}
bool SymbTable_is_symbol_parameter(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_parameter(self->cache, n);
}
bool SymbTable_is_self_resolved(SymbTable_ptr self, node_ptr n) { return SymbCache_is_self_resolved(self->cache, n); }
void SymbTable_note_self_resolved(SymbTable_ptr self, node_ptr n) { SymbCache_note_self_resolved(self->cache, n); }
bool SymbTable_is_symbol_array_define(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_array_define(self->cache, n);
}
bool SymbTable_is_symbol_variable_array(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_variable_array(self->cache, n);
}
void SymbTable_fold_variable_array(SymbTable_ptr self, node_ptr name, SymbTableType element_kind) {
  SymbCache_fold_variable_array(self->cache, name, element_kind);
}
SymbTableType SymbTable_get_folded_element_kind(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_folded_element_kind(self->cache, name);
}
bool SymbTable_is_symbol_constant(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_constant(self->cache, n);
}
// The kind is tested first, so that a variable's type is asked for only when the name is a
// variable.
bool SymbTable_is_symbol_bool_var(SymbTable_ptr self, node_ptr n) {
  return SymbTable_is_symbol_var(self, n) && SymbType_is_boolean(SymbTable_get_var_type(self, n));
}

// False for a name that is not a variable at all, not just for variables with infinitely many
// values. Integer and word arrays count as not finite here, whatever their elements are.
bool SymbTable_is_var_finite(SymbTable_ptr self, node_ptr name) {
  if (!SymbTable_is_symbol_var(self, name)) return false;
  SymbType_ptr type = SymbTable_get_var_type(self, name);
  return !SymbType_is_infinite_precision(type) && !SymbType_is_intarray(type) && !SymbType_is_wordarray(type);
}
bool SymbTable_list_contains_input_var(SymbTable_ptr self, NodeList_ptr names) {
  return SymbCache_list_contains_input_var(self->cache, names);
}
bool SymbTable_list_contains_state_frozen_var(SymbTable_ptr self, NodeList_ptr names) {
  return SymbCache_list_contains_state_frozen_var(self->cache, names);
}
bool SymbTable_list_contains_undef_var(SymbTable_ptr self, NodeList_ptr names) {
  return SymbCache_list_contains_undef_var(self->cache, names);
}

// Finds the layer that declares a symbol, provided the symbol's kind is in mask; otherwise the
// answer is null without looking at the layers. The kinds are single bits, so one test covers a
// whole group such as STT_VAR. The cache does not tell the layer, hence the walk through them.
static SymbLayer_ptr layer_of(SymbTable_ptr self, node_ptr name, unsigned mask) {
  if ((SymbCache_get_symbol_type(self->cache, name) & mask) == 0) return nullptr;
  for (ListIter it = NodeList_get_first_iter(self->layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = (SymbLayer_ptr)NodeList_get_elem_at(self->layers, it);
    if (SymbLayer_is_symbol_in_layer(layer, name)) return layer;
  }
  // An element of a folded array lies in the layer of the array.
  if (node_get_type(name) == ARRAY && SymbCache_get_folded_element_kind(self->cache, car(name)) != STT_NONE) {
    // The array is a different kind of symbol from its element, so the caller's mask no longer
    // applies: STT_VAR was already met by the element a[3], while it is a that has to be found in
    // a layer.
    return layer_of(self, car(name), STT_ALL);
  }
  return nullptr;
}

SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr name) { return layer_of(self, name, STT_ALL); }
SymbLayer_ptr SymbTable_variable_get_layer(SymbTable_ptr self, node_ptr name) { return layer_of(self, name, STT_VAR); }
SymbLayer_ptr SymbTable_define_get_layer(SymbTable_ptr self, node_ptr name) { return layer_of(self, name, STT_DEFINE); }
SymbLayer_ptr SymbTable_function_get_layer(SymbTable_ptr self, node_ptr name) {
  return layer_of(self, name, STT_FUNCTION);
}

// Builds the node of a top-level name: "x" becomes DOT(Nil, ATOM x). The whole text makes one
// atom, so a dot inside it is not split into a path. Strings and nodes are looked up in their
// managers, so equal texts give the same node and names can be compared by address.
node_ptr SymbTable_get_symbol_from_str(SymbTable_ptr self, const char* text) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(self->env);
  node_ptr atom = NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, text), Nil);
  return NodeMgr_find_node(nodes, DOT, Nil, atom);
}

// Tries numbers until the name is not declared in this table: if the counter is at 4 and "p4" is
// declared, the result is "p5". The name is not declared here, but the counter has moved past it,
// so the next call with the same prefix gives another one even if the caller has declared nothing
// yet.
node_ptr SymbTable_get_fresh_symbol_name(SymbTable_ptr self, const char* prefix) {
  const std::string base = prefix != nullptr ? prefix : "__fresh_var_";
  while (true) {
    const std::string text = base + std::to_string(fresh_symbol_counter++);
    node_ptr name = SymbTable_get_symbol_from_str(self, text.c_str());
    if (!SymbTable_is_symbol_declared(self, name)) return name;
  }
}

// Works as SymbTable_get_fresh_symbol_name does, but counts within the table, so two tables may
// generate the same names. SymbTable_copy carries the counter over.
node_ptr SymbTable_get_determinization_var_name(SymbTable_ptr self) {
  while (true) {
    // sized to fit: a 64-bit counter never overflows a fixed buffer
    const std::string text = "__det_" + std::to_string(self->det_counter++);
    node_ptr name = SymbTable_get_symbol_from_str(self, text.c_str());
    if (!SymbTable_is_symbol_declared(self, name)) return name;
  }
}

// The table has one resolver, and each call overwrites its result. Callers must read what they
// need before resolving another name, and they do not own the object returned.
ResolveSymbol_ptr SymbTable_resolve_symbol(SymbTable_ptr self, node_ptr name, node_ptr context) {
  ResolveSymbol_resolve(self->resolver, self, name, context);
  return self->resolver;
}

void SymbTable_gen_iter(SymbTable_ptr self, SymbTableIter* iter, unsigned int mask) {
  SymbCache_gen_iter(self->cache, iter, mask);
}
void SymbTable_iter_next(SymbTable_ptr self, SymbTableIter* iter) { SymbCache_next_iter(self->cache, iter); }
bool SymbTable_iter_is_end(SymbTable_ptr self, const SymbTableIter* iter) {
  return SymbCache_is_iter_end(self->cache, iter);
}
node_ptr SymbTable_iter_get_symbol(SymbTable_ptr self, const SymbTableIter* iter) {
  return SymbCache_iter_get_symbol(self->cache, iter);
}
void SymbTable_iter_set_filter(SymbTable_ptr self, SymbTableIter* iter, SymbTableIterFilterFun filter, void* arg) {
  // The cache drives the iteration, but a filter takes the symbol table as its first argument, so
  // the table is noted in the iterator.
  iter->st = self;
  SymbCache_iter_set_filter(self->cache, iter, filter, arg);
}

// The iterator is taken by value, so the caller's own one does not advance. The new list is the
// caller's to destroy.
NodeList_ptr SymbTable_iter_to_list(SymbTable_ptr self, SymbTableIter iter) {
  NodeList_ptr list = NodeList_create();
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    NodeList_append(list, SymbTable_iter_get_symbol(self, &iter));
  }
  return list;
}

Set_t SymbTable_iter_to_set(SymbTable_ptr self, SymbTableIter iter) {
  Set_t set = Set_MakeEmpty();
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    // The set returned by Set_AddMember has to replace the old value, which need not stay the
    // current set.
    set = Set_AddMember(set, SymbTable_iter_get_symbol(self, &iter));
  }
  return set;
}

// Collects the kinds of type in use among variables and functions. The tags are stored as integers
// disguised as nodes, and the set keeps one of each: three boolean variables and a word variable
// give two members.
Set_t SymbTable_get_type_tags(SymbTable_ptr self) {
  Set_t tags = Set_MakeEmpty();
  SymbTableIter iter;
  SymbTable_gen_iter(self, &iter, STT_VAR | STT_FUNCTION);
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    SymbType_ptr type = SymbTable_get_symbol_type(self, SymbTable_iter_get_symbol(self, &iter));
    if (type != nullptr) tags = Set_AddMember(tags, NODE_FROM_INT(SymbType_get_tag(type)));
  }
  return tags;
}

// Counts by walking a copy of the iterator, so the cost grows with the number of symbols and the
// caller can still use its iterator from where it stands.
unsigned int SymbTable_iter_count(SymbTable_ptr self, SymbTableIter iter) {
  unsigned int n = 0;
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) ++n;
  return n;
}

void SymbTable_foreach(SymbTable_ptr self, unsigned int mask, SymbTableForeachFun fun, void* arg) {
  SymbTableIter iter;
  for (SymbTable_gen_iter(self, &iter, mask); !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    fun(self, SymbTable_iter_get_symbol(self, &iter), arg);
  }
}

// Lists the symbols of the named layers that match mask and, if given, filter. It walks the
// symbols of the whole table and keeps those found in one of the layers, so the result follows the
// order of the cache, not that of names. The caller owns the list, which is empty if nothing
// matches.
static NodeList_ptr layers_symbols(SymbTable_ptr self, const std::vector<std::string>& names, unsigned mask,
                                   SymbTableIterFilterFun filter = nullptr) {
  std::vector<SymbLayer_ptr> layers;
  for (const std::string& n : names) {
    SymbLayer_ptr layer = SymbTable_get_layer(self, n.c_str());
    // Names of unknown or removed layers are passed over without an error.
    if (layer != nullptr) layers.push_back(layer);
  }
  NodeList_ptr list = NodeList_create();
  SymbTableIter iter;
  SymbTable_gen_iter(self, &iter, mask);
  if (filter != nullptr) SymbTable_iter_set_filter(self, &iter, filter, nullptr);
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    node_ptr symbol = SymbTable_iter_get_symbol(self, &iter);
    for (SymbLayer_ptr layer : layers) {
      if (SymbLayer_is_symbol_in_layer(layer, symbol)) {
        NodeList_append(list, symbol);
        // One match is enough. This also keeps a symbol from being listed twice when the same
        // layer is named twice.
        break;
      }
    }
  }
  return list;
}

NodeList_ptr SymbTable_get_layers_sf_vars(SymbTable_ptr self, const std::vector<std::string>& layers) {
  return layers_symbols(self, layers, STT_STATE_FROZEN_VAR);
}
NodeList_ptr SymbTable_get_layers_i_vars(SymbTable_ptr self, const std::vector<std::string>& layers) {
  return layers_symbols(self, layers, STT_INPUT_VAR);
}
NodeList_ptr SymbTable_get_layers_sf_i_vars(SymbTable_ptr self, const std::vector<std::string>& layers) {
  return layers_symbols(self, layers, STT_VAR);
}

// Starts from all kinds of symbol and leaves the choice to the filter, because whether a define
// belongs here depends on its body and cannot be told by a mask.
NodeList_ptr SymbTable_get_layers_sf_symbols(SymbTable_ptr self, const std::vector<std::string>& layers) {
  return layers_symbols(self, layers, STT_ALL, SymbTableIterFilterFun_take_sf_symbols);
}
NodeList_ptr SymbTable_get_layers_i_symbols(SymbTable_ptr self, const std::vector<std::string>& layers) {
  return layers_symbols(self, layers, STT_ALL, SymbTableIterFilterFun_take_i_symbols);
}
NodeList_ptr SymbTable_get_layers_sf_i_symbols(SymbTable_ptr self, const std::vector<std::string>& layers) {
  return layers_symbols(self, layers, STT_ALL, SymbTableIterFilterFun_take_sf_i_symbols);
}

// A table with any function at all counts as having infinite precision, even if each of its
// variables is finite.
bool SymbTable_contains_infinite_precision_variables(SymbTable_ptr self) {
  return SymbCache_get_functions_num(self->cache) > 0 || SymbCache_get_infinite_precision_vars_num(self->cache) > 0;
}
bool SymbTable_contains_continuous_variables(SymbTable_ptr self) {
  return SymbCache_get_continuous_vars_num(self->cache) > 0;
}
bool SymbTable_contains_enum_variables(SymbTable_ptr self) { return SymbCache_get_enum_vars_num(self->cache) > 0; }
bool SymbTable_contains_array_variables(SymbTable_ptr self) {
  return SymbCache_get_variable_arrays_num(self->cache) > 0;
}
bool SymbTable_contains_functions(SymbTable_ptr self) { return SymbCache_get_functions_num(self->cache) > 0; }

// The cache is not asked for a count here, so the variables are walked until one has a type that
// satisfies pred. In the worst case, when none does, each of them is visited.
static bool some_variable(SymbTable_ptr self, bool (*pred)(const SymbType_ptr)) {
  SymbTableIter iter;
  for (SymbTable_gen_iter(self, &iter, STT_VAR); !SymbTable_iter_is_end(self, &iter);
       SymbTable_iter_next(self, &iter)) {
    if (pred(SymbTable_get_var_type(self, SymbTable_iter_get_symbol(self, &iter)))) return true;
  }
  return false;
}
bool SymbTable_contains_clock_variables(SymbTable_ptr self) { return some_variable(self, SymbType_is_clock); }
bool SymbTable_contains_word_variables(SymbTable_ptr self) { return some_variable(self, SymbType_is_word); }

void SymbTable_mark_var_as_non_continuous(SymbTable_ptr self, node_ptr var) {
  // Ties the mark to the life of the symbol: once the symbol is removed, unmark_removed drops it.
  SymbTable_add_trigger(self, unmark_removed, ST_TRIGGER_SYMBOL_REMOVE, nullptr, false);
  self->non_continuous.insert(var);
}
void SymbTable_unmark_non_continuous_var(SymbTable_ptr self, node_ptr var) { self->non_continuous.erase(var); }
void SymbTable_unmark_all_non_continuous_vars(SymbTable_ptr self) { self->non_continuous.clear(); }
bool SymbTable_is_var_non_continuous(SymbTable_ptr self, node_ptr var) { return self->non_continuous.count(var) != 0; }

void SymbTable_add_trigger(SymbTable_ptr self, SymbTableTriggerFun trigger, SymbTableTriggerAction action, void* arg,
                           bool must_free_arg) {
  SymbCache_add_trigger(self->cache, trigger, action, arg, must_free_arg);
}
void SymbTable_remove_trigger(SymbTable_ptr self, SymbTableTriggerFun trigger, SymbTableTriggerAction action) {
  SymbCache_remove_trigger(self->cache, trigger, action);
}

// Returns the table kept under key, creating it on the first call. The functions, triggers and
// size count only on that first call; later ones get the existing table whatever they pass, so
// users of one key must agree on them. The symbol table owns the result, and its address never
// changes, even when it is emptied.
hash_ptr SymbTable_get_handled_hash_ptr(SymbTable_ptr self, const char* key, st_compare_func compare, st_hash_func hash,
                                        SymbTableHashFree destroy, SymbTableTriggerFun add_action,
                                        SymbTableTriggerFun remove_action, SymbTableTriggerFun redeclare_action,
                                        int initial_bins) {
  for (const HandledHit& hit : self->handled_hits) {
    // The address is compared first because it is cheap; the text is compared too because a caller
    // may have reused its buffer for another key. In that case the search goes on to the map.
    if (hit.key == key && std::strcmp(hit.name->c_str(), key) == 0) return hit.table;
  }
  auto it = self->handled.find(std::string_view(key));
  if (it != self->handled.end()) {
    // The same key text at another address takes a slot of its own. Both slots lead to the same
    // table, so that costs space and nothing else.
    self->handled_hits[self->handled_next] = HandledHit{key, &it->first, it->second->table};
    self->handled_next = (self->handled_next + 1) % kHandledHits;
    return it->second->table;
  }
  HandledHash* entry = (HandledHash*)MMalloc(sizeof(HandledHash));
  // Caches, asked once or more per node of every expression compiled.
  if (compare == nullptr && hash == nullptr) {
    // With neither function given, the table uses its default comparison and hash. The value of
    // initial_bins matters only in the other branch.
    entry->table = new_assoc_sparse();
  } else {
    entry->table = initial_bins > 0 ? new_assoc_sparse_with_params_and_size(compare, hash, initial_bins)
                                    : new_assoc_sparse_with_params(compare, hash);
  }
  entry->destroy = destroy;
  self->handled[key] = entry;
  if (add_action != nullptr) {
    // The add and redeclare actions receive the bare table as their argument, whereas the remove
    // action below receives a HandledHash record.
    SymbTable_add_trigger(self, add_action, ST_TRIGGER_SYMBOL_ADD, entry->table, false);
  }
  if (remove_action != nullptr) {
    // The remove action needs the destroy function as well as the table. It gets a copy of the
    // record because the trigger frees its argument, while SymbTable_destroy frees the entry
    // itself; one shared record would be freed twice. The copy stays valid since the table is
    // emptied but never replaced.
    HandledHash* pair = (HandledHash*)MMalloc(sizeof(HandledHash));
    *pair = *entry;
    SymbTable_add_trigger(self, remove_action, ST_TRIGGER_SYMBOL_REMOVE, pair, true);
  }
  if (redeclare_action != nullptr) {
    SymbTable_add_trigger(self, redeclare_action, ST_TRIGGER_SYMBOL_REDECLARE, entry->table, false);
  }
  return entry->table;
}

void SymbTable_clear_flatten_cache_remove_action(SymbTable_ptr self, node_ptr symbol, SymbTableTriggerAction action,
                                                 void* arg) {
  // Whether or not the cache holds entries: the kept bodies stood for
  // entries of it.
  SymbCache_forget_kept_flatten_bodies(self->cache);
  SymbTable_clear_handled_remove_action_hash(self, symbol, action, arg);
}

// Empties the whole table whichever symbol was removed, as cached results may depend on it in ways
// not recorded here. The argument must be the record that SymbTable_get_handled_hash_ptr passes to
// a remove action; as an add or redeclare action this function would take a bare table for that
// record.
void SymbTable_clear_handled_remove_action_hash(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  HandledHash* pair = (HandledHash*)arg;
  // Removing many symbols in a row calls this each time, and after the first call there is usually
  // nothing left to clear.
  if (st_count(pair->table) == 0) return;
  if (pair->destroy != nullptr) {
    clear_assoc_and_free_entries(pair->table, pair->destroy);
  } else {
    clear_assoc(pair->table);
  }
}

// ---- Categories, symbol types and array elements ------------------------------------

namespace {

// The flags of a category: S state or frozen, I input, N next; categories 5
// to 11 are 4 plus their flags.
enum : int { FLAG_S = 1, FLAG_I = 2, FLAG_N = 4 };

// Category 7, a state input define, gives 3, which is S and I. Categories outside 5 to 11, such as
// constant or function, give 0 and so add nothing when the flags of two operands are joined.
int flags_of(int category) { return category >= 5 && category <= 11 ? category - 4 : 0; }

// Kinds that count as constants and end the descent. It must stop here, as the words of such a
// node can hold a value instead of children: in a NUMBER there is an integer where car would
// expect a node.
bool is_leaf_kind(int kind) {
  switch (kind) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TIME:
      return true;
    default:
      return false;
  }
}

int expression_category(SymbTable_ptr self, node_ptr e);

// A name met inside an expression, classified without the map.
int name_category(SymbTable_ptr self, node_ptr name, node_ptr* continue_with) {
  *continue_with = Nil;
  // Variables are reported as the define category that has their flag, so that operands can be
  // joined bit by bit. For a define the answer is -1 and continue_with receives its flattened
  // body, which lets the caller loop instead of recursing along a chain of defines.
  switch (SymbCache_get_symbol_type(self->cache, name)) {
    case STT_CONSTANT:
      return SYMBOL_CATEGORY_CONSTANT;
    case STT_STATE_VAR:
    case STT_FROZEN_VAR:
      return SYMBOL_CATEGORY_STATE_DEFINE;
    case STT_INPUT_VAR:
      return SYMBOL_CATEGORY_INPUT_DEFINE;
    case STT_FUNCTION:
      return SYMBOL_CATEGORY_FUNCTION;
    case STT_VARIABLE_ARRAY:
      // An array has one category for all its elements, so the element at the lower bounds is
      // asked on behalf of the rest.
      return SymbTable_is_symbol_state_frozen_var(self, SymbTable_get_array_lower_bound_variable(self, name))
                 ? SYMBOL_CATEGORY_STATE_DEFINE
                 : SYMBOL_CATEGORY_INPUT_DEFINE;
    case STT_ARRAY_DEFINE:
      *continue_with = SymbTable_get_array_define_flatten_body(self, name);
      return -1;
    case STT_DEFINE:
      *continue_with = SymbTable_get_define_flatten_body(self, name);
      return -1;
    default:
      return SYMBOL_CATEGORY_INVALID;
  }
}

// Finds which sorts of variable an expression reads, by joining the flags of its operands. With x
// a state variable and i an input, x + i joins 1 and 2 to 3, which gives category 4 + 3 = 7, state
// input define; x + 1 stays at 5, state define. Results for compound nodes are remembered, so
// shared subexpressions are walked once.
int expression_category(SymbTable_ptr self, node_ptr e) {
  while (true) {
    if (e == Nil) return SYMBOL_CATEGORY_INVALID;
    const int kind = node_get_type(e);
    // What stands under NEXT is not examined: the whole term counts as a next define, flag N
    // alone.
    if (kind == NEXT) return SYMBOL_CATEGORY_NEXT_DEFINE;
    if (is_leaf_kind(kind)) return SYMBOL_CATEGORY_CONSTANT;
    // Names must not be answered from the map. SymbTable_get_symbol_category may have stored 3
    // there for a state variable, a category without flags, and the variable would then vanish
    // from the result.
    if (kind == DOT || kind == ATOM || kind == ARRAY) {
      node_ptr next = Nil;
      const int c = name_category(self, e, &next);
      if (c >= 0) return c;
      e = next;
      continue;
    }
    if (SymbTable_is_symbol_constant(self, e)) return SYMBOL_CATEGORY_CONSTANT;
    auto known = self->categories.find(e);
    if (known != self->categories.end() && known->second != 0) return known->second;
    const int left = expression_category(self, car(e));
    // the right word of a BIT node is a bit number, not a node
    const int right = kind == BIT ? SYMBOL_CATEGORY_INVALID : expression_category(self, cdr(e));
    int result;
    if (left == SYMBOL_CATEGORY_STATE_INPUT_NEXT_DEFINE || right == SYMBOL_CATEGORY_STATE_INPUT_NEXT_DEFINE) {
      result = SYMBOL_CATEGORY_STATE_INPUT_NEXT_DEFINE;
    } else {
      const int flags = flags_of(left) | flags_of(right);
      if (flags != 0) {
        result = 4 + flags;
      } else {
        // No operand reads a variable. One constant operand is enough for a constant, because an
        // absent operand is Nil and counts as invalid: a unary operator on a number has just its
        // left side.
        result = left == SYMBOL_CATEGORY_CONSTANT || right == SYMBOL_CATEGORY_CONSTANT ? SYMBOL_CATEGORY_CONSTANT
                                                                                       : SYMBOL_CATEGORY_INVALID;
      }
    }
    // Stored through a fresh lookup. The recursive calls above may have inserted entries and
    // rehashed the map, after which the iterator found earlier no longer holds.
    self->categories[e] = result;
    return result;
  }
}

// Flattens an array define element by element: the CONS and ARRAY_DEF nodes are rebuilt as they
// are and only what hangs below them is flattened. CONS(a, CONS(b, Nil)) becomes CONS(a', CONS(b',
// Nil)), where a' and b' are the flattened elements.
node_ptr array_define_flatten(SymbTable_ptr self, node_ptr body, node_ptr context) {
  if (body == Nil) return Nil;
  if (node_get_type(body) == CONS || node_get_type(body) == ARRAY_DEF) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
    return NodeMgr_find_node(nodes, node_get_type(body), array_define_flatten(self, car(body), context),
                             array_define_flatten(self, cdr(body), context));
  }
  return Compile_FlattenSexpExpandDefine(self, body, context);
}

// Names the first or last element of an array by indexing until the name is no longer an array.
// For a declared as array 0..3 of array 1..2 the lower one is a[0][1] and the upper one is
// a[3][2]. The name given must be a variable array, as its type is read before any test.
node_ptr bound_variable(SymbTable_ptr self, node_ptr array, bool lower) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(self->env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  node_ptr n = array;
  do {
    SymbType_ptr type = SymbTable_get_variable_array_type(self, n);
    const int bound = lower ? SymbType_get_array_lower_bound(type) : SymbType_get_array_upper_bound(type);
    n = NodeMgr_find_node(nodes, ARRAY, n, ExprMgr_number(exprs, bound));
  } while (SymbTable_is_symbol_variable_array(self, n));
  return n;
}

}  // namespace

// Gives the category of a symbol seen as a declaration: a state variable is a state variable here,
// while a define takes the category of what its flattened body reads. So with x a state variable,
// x gives 3 and a define whose body is x gives 5.
int SymbTable_get_symbol_category(SymbTable_ptr self, node_ptr symbol) {
  auto known = self->categories.find(symbol);
  // A stored 0 is not taken as an answer: a name that was unknown at an earlier call may have been
  // declared since.
  if (known != self->categories.end() && known->second != 0) return known->second;
  int result;
  switch (SymbCache_get_symbol_type(self->cache, symbol)) {
    case STT_CONSTANT:
      result = SYMBOL_CATEGORY_CONSTANT;
      break;
    case STT_FROZEN_VAR:
      result = SYMBOL_CATEGORY_FROZEN_VAR;
      break;
    case STT_STATE_VAR:
      result = SYMBOL_CATEGORY_STATE_VAR;
      break;
    case STT_INPUT_VAR:
      result = SYMBOL_CATEGORY_INPUT_VAR;
      break;
    case STT_DEFINE:
      result = expression_category(self, SymbTable_get_define_flatten_body(self, symbol));
      break;
    case STT_FUNCTION:
      result = SYMBOL_CATEGORY_FUNCTION;
      break;
    case STT_PARAMETER:
      result = SYMBOL_CATEGORY_PARAMETER;
      break;
    case STT_VARIABLE_ARRAY:
      result = SYMBOL_CATEGORY_VARIABLE_ARRAY;
      break;
    case STT_ARRAY_DEFINE:
      result = expression_category(self, SymbTable_get_array_define_flatten_body(self, symbol));
      break;
    default:
      // An element that is not a symbol of its own gets the category of its array, one index at a
      // time: a[1][2] asks for a[1], and if that is no symbol either, for a.
      result = symbol != Nil && node_get_type(symbol) == ARRAY ? SymbTable_get_symbol_category(self, car(symbol))
                                                               : SYMBOL_CATEGORY_INVALID;
  }
  self->categories[symbol] = result;
  return result;
}

// The texts are indexed by the category's value, so their order has to follow the enumeration, and
// a new category needs a text in its place and a higher limit in the check. The result is a static
// string that the caller must not free.
const char* SymbTable_sprint_category(SymbTable_ptr self, node_ptr symbol) {
  static const char* const texts[] = {
      "invalid",        "constant",          "frozen variable",   "state variable",
      "input variable", "state define",      "input define",      "state input define",
      "next define",    "state next define", "input next define", "state input next define",
      "define",         "function",          "parameter",         "array define",
      "variable array"};
  const int category = SymbTable_get_symbol_category(self, symbol);
  if (category < 0 || category > 16) error_unreachable_code();
  return texts[category];
}

// Follows a symbol to something that has a type. Variables, arrays and functions have one
// recorded; defines, parameters and constants are flattened first. If the result is again a
// declared symbol, as for a define whose body is just x, the loop goes round and reads the type of
// x. An undeclared name gives null.
SymbType_ptr SymbTable_get_symbol_type(SymbTable_ptr self, node_ptr name) {
  node_ptr n = name;
  while (true) {
    switch (SymbCache_get_symbol_type(self->cache, n)) {
      case STT_STATE_VAR:
      case STT_INPUT_VAR:
      case STT_FROZEN_VAR:
      case STT_VARIABLE_ARRAY:
      case STT_FUNCTION:
        return SymbCache_get_var_type(self->cache, n);
      case STT_DEFINE:
      case STT_PARAMETER:
      case STT_CONSTANT:
        n = Compile_FlattenSexpExpandDefine(self, n, Nil);
        break;
      case STT_ARRAY_DEFINE:
        n = SymbTable_get_array_define_flatten_body(self, n);
        break;
      default:
        return nullptr;
    }
    // Constants have to leave here although they are declared: a constant that flattens to itself
    // would otherwise go round the loop without end. Other expressions have no entry in the cache,
    // so the checker works out their type.
    if (!SymbTable_is_symbol_declared(self, n) || SymbTable_is_symbol_constant(self, n)) {
      return TypeChecker_get_expression_type(self->checker, n, Nil);
    }
  }
}

// Flattened again on each call, as this function keeps no result; callers that need the body
// repeatedly should hold on to it.
node_ptr SymbTable_get_array_define_flatten_body(SymbTable_ptr self, node_ptr name) {
  return array_define_flatten(self, SymbTable_get_array_define_body(self, name),
                              SymbTable_get_array_define_context(self, name));
}

// Tells whether a name is an array element with constant indexes that fit the array's type. The
// name a[1][2] is ARRAY(ARRAY(a, 1), 2), so the outermost index is looked at first, and the
// nearest prefix that is a variable array decides.
bool SymbTable_is_symbol_array_var_element(SymbTable_ptr self, node_ptr name) {
  while (name != Nil && node_get_type(name) == ARRAY) {
    node_ptr array = car(name), index = cdr(name);
    const int kind = index != Nil ? node_get_type(index) : 0;
    if (kind == NUMBER && SymbTable_is_symbol_variable_array(self, array)) {
      SymbType_ptr type = SymbTable_get_variable_array_type(self, array);
      const int i = node_get_int(index);
      // Both bounds are included: for an array 0..3, a[3] is an element and a[4] is not.
      return i >= SymbType_get_array_lower_bound(type) && i <= SymbType_get_array_upper_bound(type);
    }
    if (kind == NUMBER_UNSIGNED_WORD && SymbTable_is_symbol_variable_array(self, array)) {
      // For a word array only the width of the index is compared with the address width, since any
      // value of that width is an address within the array.
      return WordNumber_get_width(reinterpret_cast<WordNumber_ptr>(car(index))) ==
             SymbType_get_wordarray_awidth(SymbTable_get_variable_array_type(self, array));
    }
    // An index that is not a constant, as in a[i], names no particular element.
    if (kind != NUMBER && kind != NUMBER_UNSIGNED_WORD) return false;
    // The prefix is not a variable array itself, so this index is dropped and the next one inwards
    // is tried.
    name = array;
  }
  return false;
}

// Strips indexes down to the outermost array: from a[1][2] the first step gives a[1], which is
// itself an element, and the loop goes on to a. The argument must be an ARRAY node, since one
// index is taken off without a test.
node_ptr SymbTable_get_var_array_from_element(SymbTable_ptr self, node_ptr element) {
  node_ptr array = car(element);
  while (SymbTable_is_symbol_array_var_element(self, array)) array = car(array);
  return array;
}

node_ptr SymbTable_get_array_lower_bound_variable(SymbTable_ptr self, node_ptr array) {
  return bound_variable(self, array, true);
}
node_ptr SymbTable_get_array_upper_bound_variable(SymbTable_ptr self, node_ptr array) {
  return bound_variable(self, array, false);
}

// The array's kind is that of its element at the lower bounds. The test for a variable array has
// to come first, because building that element's name reads the array type.
bool SymbTable_is_symbol_state_var_array(SymbTable_ptr self, node_ptr name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_state_var(self, SymbTable_get_array_lower_bound_variable(self, name));
}
bool SymbTable_is_symbol_frozen_var_array(SymbTable_ptr self, node_ptr name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_frozen_var(self, SymbTable_get_array_lower_bound_variable(self, name));
}
bool SymbTable_is_symbol_input_var_array(SymbTable_ptr self, node_ptr name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_input_var(self, SymbTable_get_array_lower_bound_variable(self, name));
}

// Tests one direction only: each symbol of self must be declared in other with the same category
// and an equal type, while other may hold more. Bodies of defines are not compared. The same nodes
// are looked up in both tables, so both must take their names from one node manager.
bool SymbTable_is_included(SymbTable_ptr self, SymbTable_ptr other) {
  SymbTableIter iter;
  for (SymbTable_gen_iter(self, &iter, STT_ALL); !SymbTable_iter_is_end(self, &iter);
       SymbTable_iter_next(self, &iter)) {
    node_ptr symbol = SymbTable_iter_get_symbol(self, &iter);
    if (!SymbTable_is_symbol_declared(other, symbol)) return false;
    if (SymbTable_get_symbol_category(self, symbol) != SymbTable_get_symbol_category(other, symbol)) {
      return false;
    }
    SymbType_ptr mine = SymbTable_get_symbol_type(self, symbol);
    SymbType_ptr theirs = SymbTable_get_symbol_type(other, symbol);
    // A symbol without a type matches only another without one. SymbType_equals is called only
    // when both types are there.
    if (mine == nullptr || theirs == nullptr ? mine != theirs : !SymbType_equals(mine, theirs)) {
      return false;
    }
  }
  return true;
}

// Defines are judged by the category of their body and other symbols by their kind. A define that
// reads no variable, being constant, is taken along with the state ones.
bool SymbTableIterFilterFun_take_sf_symbols(SymbTable_ptr self, node_ptr symbol, void*) {
  if (SymbTable_is_symbol_define(self, symbol)) {
    const int c = SymbTable_get_symbol_category(self, symbol);
    return c == SYMBOL_CATEGORY_CONSTANT || c == SYMBOL_CATEGORY_STATE_DEFINE || c == SYMBOL_CATEGORY_STATE_NEXT_DEFINE;
  }
  return SymbTable_is_symbol_state_frozen_var(self, symbol);
}
// Constant defines are not taken here; they go with the state symbols, so a constant define is not
// listed by both filters.
bool SymbTableIterFilterFun_take_i_symbols(SymbTable_ptr self, node_ptr symbol, void*) {
  if (SymbTable_is_symbol_define(self, symbol)) {
    const int c = SymbTable_get_symbol_category(self, symbol);
    return c == SYMBOL_CATEGORY_INPUT_DEFINE || c == SYMBOL_CATEGORY_INPUT_NEXT_DEFINE;
  }
  return SymbTable_is_symbol_input_var(self, symbol);
}
bool SymbTableIterFilterFun_take_sf_i_symbols(SymbTable_ptr self, node_ptr symbol, void*) {
  if (SymbTable_is_symbol_define(self, symbol)) {
    const int c = SymbTable_get_symbol_category(self, symbol);
    return c == SYMBOL_CATEGORY_STATE_INPUT_DEFINE || c == SYMBOL_CATEGORY_STATE_INPUT_NEXT_DEFINE;
  }
  return SymbTable_is_symbol_var(self, symbol);
}
// Drops the elements but keeps the array: of a, a[0] and a[1], only a passes.
bool SymbTableIterFilterFun_skip_var_array_elems(SymbTable_ptr self, node_ptr symbol, void*) {
  return !SymbTable_is_symbol_array_var_element(self, symbol);
}
bool SymbTableIterFilterFun_take_bool_vars(SymbTable_ptr self, node_ptr symbol, void*) {
  return SymbTable_is_symbol_bool_var(self, symbol);
}

// ---- Copy -------------------------------------------------------------------

namespace {

// Declares one symbol of the source in the copy's layer. Enumeration values
// go in as constants first, so that the variable's type names declared
// constants in the copy as it did in the source. A large range declared
// none: its values are not made here.
void copy_symbol(SymbTable_ptr source, SymbTable_ptr copy, SymbLayer_ptr target, node_ptr sym) {
  MarvoEnv_ptr env = source->env;
  if (SymbTable_is_symbol_var(source, sym)) {
    SymbType_ptr type = SymbTable_get_var_type(source, sym);
    // The type check comes before the walk over the values, because a large range would have them
    // created just for being asked.
    if (SymbType_is_enum(type) && !SymbType_is_large_range(type)) {
      NodeMgr_ptr nodes = node_env_node_mgr(env);
      for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
        node_ptr value = car(l);
        // A value that is already a name in DOT form is resolved in the source, and its result is
        // read before the resolver is used again. Other values are turned into the shared atom
        // node.
        value = node_get_type(value) == DOT
                    ? ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(source, value, Nil))
                    : NodeMgr_find_atom(nodes, value);
        // Several variables may have the same enumeration value, and the values may also come up
        // later as symbols of their own. The test lets the first one declare it and the others
        // pass.
        if (SymbLayer_can_declare_constant(target, value)) SymbLayer_declare_constant(target, value);
        if (SymbTable_is_var_non_continuous(source, value)) SymbTable_mark_var_as_non_continuous(copy, value);
      }
    }
    // The copy gets a type object of its own, so that neither table depends on the life of the
    // other's types.
    SymbType_ptr copied = SymbType_copy(type);
    if (SymbTable_is_symbol_state_var(source, sym)) {
      SymbLayer_declare_state_var(target, sym, copied);
    } else if (SymbTable_is_symbol_frozen_var(source, sym)) {
      SymbLayer_declare_frozen_var(target, sym, copied);
    } else {
      SymbLayer_declare_input_var(target, sym, copied);
    }
    if (SymbTable_is_var_non_continuous(source, sym)) SymbTable_mark_var_as_non_continuous(copy, sym);
  } else if (SymbTable_is_symbol_constant(source, sym)) {
    if (SymbLayer_can_declare_constant(target, sym)) SymbLayer_declare_constant(target, sym);
  } else if (SymbTable_is_symbol_variable_array(source, sym)) {
    SymbLayer_declare_variable_array(target, sym, SymbType_copy(SymbTable_get_variable_array_type(source, sym)));
    const SymbTableType folded = SymbTable_get_folded_element_kind(source, sym);
    // The fold is recorded after the declaration, since it is a property of an array the copy must
    // already know.
    if (folded != STT_NONE) SymbTable_fold_variable_array(copy, sym, folded);
    if (SymbTable_is_var_non_continuous(source, sym)) SymbTable_mark_var_as_non_continuous(copy, sym);
  } else if (SymbTable_is_symbol_array_define(source, sym)) {
    Flatten_remove_symbol_info(env, sym);
    // The body is flattened in the source, with its names already resolved in their context, so it
    // is declared with Nil as context. A plain define, below, keeps its body and context as they
    // were written.
    SymbLayer_declare_array_define(target, sym, Nil, SymbTable_get_array_define_flatten_body(source, sym));
  } else if (SymbTable_is_symbol_define(source, sym)) {
    Flatten_remove_symbol_info(env, sym);
    SymbLayer_declare_define(target, sym, SymbTable_get_define_context(source, sym),
                             SymbTable_get_define_body(source, sym));
  } else if (SymbTable_is_symbol_parameter(source, sym)) {
    SymbLayer_declare_parameter(target, sym, SymbTable_get_actual_parameter_context(source, sym),
                                SymbTable_get_actual_parameter(source, sym));
  } else if (SymbTable_is_symbol_function(source, sym)) {
    SymbLayer_declare_function(target, sym, SymbTable_get_function_context(source, sym),
                               SymbType_copy(SymbTable_get_function_type(source, sym)));
  }
}

}  // namespace

// Builds a second table over the same environment, layer by layer, leaving out the symbols in
// skip; a null skip leaves out nothing. Handled tables, their triggers and the remembered
// categories are not carried over and fill again on use. Marks for non-continuous variables are
// set again while the symbols are copied. The caller destroys the result.
SymbTable_ptr SymbTable_copy(SymbTable_ptr self, Set_t skip) {
  SymbTable_ptr copy = new SymbTable_TAG();
  copy->env = self->env;
  copy->cache = SymbCache_create(copy, self->env);
  copy->layers = NodeList_create();
  copy->resolver = ResolveSymbol_create();
  // Carrying the counters over lets generated names go on from where the source stood: if its next
  // temporary layer would be "__TempLayer_3", so is the copy's, and the names of layers copied
  // below are not generated again.
  copy->layer_counter = self->layer_counter;
  copy->det_counter = self->det_counter;
  copy->default_class = self->default_class;
  copy->has_default_class = self->has_default_class;
  copy->checker = TypeChecker_copy(self->checker, copy);

  for (ListIter it = NodeList_get_first_iter(self->layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(self->layers, it));
    const char* name = SymbLayer_get_name(layer);
    SymbLayer_ptr target = SymbTable_create_layer(copy, name, SymbLayer_get_insert_policy(layer));
    const char* class_name = SymbTable_get_class_of_layer(self, name);
    if (class_name != nullptr) SymbTable_layer_add_to_class(copy, name, class_name);
    // The symbols are gathered before any is copied, so the iteration over the source layer is
    // finished when resolving and flattening begin to work on the source table.
    std::vector<node_ptr> symbols;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_ALL); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      symbols.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
    for (node_ptr sym : symbols) {
      // A skipped symbol is left out by its own name only; an enumeration value in skip may still
      // be declared through a variable whose type lists it.
      if (skip != nullptr && Set_IsMember(skip, sym)) continue;
      copy_symbol(self, copy, target, sym);
    }
  }
  return copy;
}
