// The symbol table.
#include "checker/core/compile/symb_table/SymbTable.h"

#include <cstdio>
#include <map>
#include <string>

#include "bdd/util.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/utils/ustring.h"

namespace {
struct HandledHash {
  hash_ptr table;
  SymbTableHashFree destroy;
};
}  // namespace

struct SymbTable_TAG {
  MarvoEnv_ptr env;
  SymbCache_ptr cache;
  NodeList_ptr layers;
  std::map<std::string, SymbLayer_ptr> layer_map;
  int layer_counter = 0;
  TypeChecker_ptr checker;
  ResolveSymbol_ptr resolver;
  std::map<std::string, HandledHash*> handled;
};

// One counter for the whole process: fresh names never repeat.
static int fresh_symbol_counter = 0;

SymbTable_ptr SymbTable_create(MarvoEnv_ptr env) {
  SymbTable_ptr self = new SymbTable_TAG();
  self->env = env;
  self->cache = SymbCache_create(self, env);
  self->layers = NodeList_create();
  self->resolver = ResolveSymbol_create();
  self->checker = TypeChecker_create_with_default_checkers(self);
  return self;
}

void SymbTable_destroy(SymbTable_ptr self) {
  TypeChecker_destroy(self->checker);
  for (ListIter it = NodeList_get_first_iter(self->layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_destroy_raw((SymbLayer_ptr)NodeList_get_elem_at(self->layers, it));
  }
  NodeList_destroy(self->layers);
  SymbCache_destroy(self->cache);
  ResolveSymbol_destroy(self->resolver);
  for (auto& entry : self->handled) {
    free_assoc(entry.second->table);
    MMfree(entry.second);
  }
  delete self;
}

MarvoEnv_ptr SymbTable_get_environment(SymbTable_ptr self) { return self->env; }
TypeChecker_ptr SymbTable_get_type_checker(SymbTable_ptr self) { return self->checker; }

SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char* name,
                                     LayerInsertPolicy policy) {
  std::string layer_name;
  if (name == nullptr) {
    layer_name = "__TempLayer_" + std::to_string(self->layer_counter++);
  } else {
    layer_name = name;
  }
  SymbLayer_ptr layer = SymbLayer_create(layer_name.c_str(), policy, self->cache);
  ListIter it = NodeList_get_first_iter(self->layers);
  for (; !ListIter_is_end(it); it = ListIter_get_next(it)) {
    if (SymbLayer_must_insert_before(layer, (SymbLayer_ptr)NodeList_get_elem_at(self->layers, it))) {
      break;
    }
  }
  if (ListIter_is_end(it)) {
    NodeList_append(self->layers, layer);
  } else {
    NodeList_insert_before(self->layers, it, layer);
  }
  self->layer_map[layer_name] = layer;
  return layer;
}

SymbLayer_ptr SymbTable_get_layer(SymbTable_ptr self, const char* name) {
  if (name == nullptr) return nullptr;
  auto it = self->layer_map.find(name);
  return it == self->layer_map.end() ? nullptr : it->second;
}

bool SymbTable_has_layer(SymbTable_ptr self, const char* name) {
  return SymbTable_get_layer(self, name) != nullptr;
}

void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer) {
  ListIter it = NodeList_get_first_iter(self->layers);
  for (; !ListIter_is_end(it); it = ListIter_get_next(it)) {
    if (NodeList_get_elem_at(self->layers, it) == layer) break;
  }
  if (ListIter_is_end(it)) return;
  NodeList_remove_elem_at(self->layers, it);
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
node_ptr SymbTable_get_actual_parameter(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_actual_parameter(self->cache, name);
}
node_ptr SymbTable_get_actual_parameter_context(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_actual_parameter_context(self->cache, name);
}
node_ptr SymbTable_get_flatten_actual_parameter(SymbTable_ptr self, node_ptr name) {
  return SymbCache_get_flatten_actual_parameter(self->cache, name);
}

bool SymbTable_is_symbol_state_var(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_state_var(self->cache, n); }
bool SymbTable_is_symbol_frozen_var(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_frozen_var(self->cache, n); }
bool SymbTable_is_symbol_state_frozen_var(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_state_frozen_var(self->cache, n);
}
bool SymbTable_is_symbol_input_var(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_input_var(self->cache, n); }
bool SymbTable_is_symbol_var(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_var(self->cache, n); }
bool SymbTable_is_symbol_declared(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_declared(self->cache, n); }
bool SymbTable_is_symbol_define(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_define(self->cache, n); }
bool SymbTable_is_symbol_function(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_function(self->cache, n); }
bool SymbTable_is_symbol_parameter(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_parameter(self->cache, n); }
bool SymbTable_is_symbol_array_define(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_array_define(self->cache, n);
}
bool SymbTable_is_symbol_variable_array(SymbTable_ptr self, node_ptr n) {
  return SymbCache_is_symbol_variable_array(self->cache, n);
}
bool SymbTable_is_symbol_constant(SymbTable_ptr self, node_ptr n) { return SymbCache_is_symbol_constant(self->cache, n); }
bool SymbTable_is_symbol_bool_var(SymbTable_ptr self, node_ptr n) {
  return SymbTable_is_symbol_var(self, n) && SymbType_is_boolean(SymbTable_get_var_type(self, n));
}

SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr name) {
  if (!SymbTable_is_symbol_declared(self, name)) return nullptr;
  for (ListIter it = NodeList_get_first_iter(self->layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = (SymbLayer_ptr)NodeList_get_elem_at(self->layers, it);
    if (SymbLayer_is_symbol_in_layer(layer, name)) return layer;
  }
  return nullptr;
}

node_ptr SymbTable_get_symbol_from_str(SymbTable_ptr self, const char* text) {
  NodeMgr_ptr nodes = (NodeMgr_ptr)MarvoEnv_get_value(self->env, ENV_NODE_MGR);
  UStringMgr_ptr strings = (UStringMgr_ptr)MarvoEnv_get_value(self->env, ENV_STRING_MGR);
  node_ptr atom = NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, text), Nil);
  return NodeMgr_find_node(nodes, DOT, Nil, atom);
}

node_ptr SymbTable_get_fresh_symbol_name(SymbTable_ptr self, const char* prefix) {
  const std::string base = prefix != nullptr ? prefix : "__fresh_var_";
  while (true) {
    const std::string text = base + std::to_string(fresh_symbol_counter++);
    node_ptr name = SymbTable_get_symbol_from_str(self, text.c_str());
    if (!SymbTable_is_symbol_declared(self, name)) return name;
  }
}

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
void SymbTable_iter_set_filter(SymbTable_ptr self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg) {
  iter->st = self;
  SymbCache_iter_set_filter(self->cache, iter, filter, arg);
}

void SymbTable_add_trigger(SymbTable_ptr self, SymbTableTriggerFun trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg) {
  SymbCache_add_trigger(self->cache, trigger, action, arg, must_free_arg);
}
void SymbTable_remove_trigger(SymbTable_ptr self, SymbTableTriggerFun trigger,
                              SymbTableTriggerAction action) {
  SymbCache_remove_trigger(self->cache, trigger, action);
}

hash_ptr SymbTable_get_handled_hash_ptr(SymbTable_ptr self, const char* key,
                                        st_compare_func compare, st_hash_func hash,
                                        SymbTableHashFree destroy, SymbTableTriggerFun add_action,
                                        SymbTableTriggerFun remove_action,
                                        SymbTableTriggerFun redeclare_action) {
  auto it = self->handled.find(key);
  if (it != self->handled.end()) return it->second->table;
  HandledHash* entry = (HandledHash*)MMalloc(sizeof(HandledHash));
  entry->table = compare != nullptr || hash != nullptr ? new_assoc_with_params(compare, hash)
                                                       : new_assoc();
  entry->destroy = destroy;
  self->handled[key] = entry;
  if (add_action != nullptr) {
    SymbTable_add_trigger(self, add_action, ST_TRIGGER_SYMBOL_ADD, entry->table, false);
  }
  if (remove_action != nullptr) {
    HandledHash* pair = (HandledHash*)MMalloc(sizeof(HandledHash));
    *pair = *entry;
    SymbTable_add_trigger(self, remove_action, ST_TRIGGER_SYMBOL_REMOVE, pair, true);
  }
  if (redeclare_action != nullptr) {
    SymbTable_add_trigger(self, redeclare_action, ST_TRIGGER_SYMBOL_REDECLARE, entry->table, false);
  }
  return entry->table;
}

void SymbTable_clear_handled_remove_action_hash(SymbTable_ptr, node_ptr, SymbTableTriggerAction,
                                                void* arg) {
  HandledHash* pair = (HandledHash*)arg;
  if (st_count(pair->table) == 0) return;
  if (pair->destroy != nullptr) {
    clear_assoc_and_free_entries(pair->table, pair->destroy);
  } else {
    clear_assoc(pair->table);
  }
}
