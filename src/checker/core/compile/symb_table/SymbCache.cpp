// The symbol cache.
#include "checker/core/compile/symb_table/SymbCache.h"

#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/compile.h"

namespace {

struct Record {
  SymbTableType kind = STT_NONE;
  SymbType_ptr type = nullptr;  // variables
  node_ptr context = Nil;       // defines, parameters
  node_ptr body = Nil;          // define body, actual parameter
  node_ptr flatten_body = Nil;
  bool flatten_known = false;
  int refs = 0;                 // constants
  size_t slot = 0;
};

struct Trigger {
  SymbTableTriggerFun fun;
  void* arg;
  bool must_free;
};

}  // namespace

struct SymbCache_TAG {
  MarvoEnv_ptr env;
  SymbTable_ptr table;
  // A removed name keeps a record of kind STT_NONE so that declaring it
  // again is seen as a redeclaration.
  std::unordered_map<node_ptr, Record> symbols;
  std::vector<node_ptr> order;  // declaration order, null for removed names
  std::vector<Trigger> triggers[3];
  int counters[9] = {0};
};

static int kind_index(SymbTableType kind) {
  int i = 0;
  for (unsigned k = (unsigned)kind; k > 1; k >>= 1) ++i;
  return i;
}

SymbCache_ptr SymbCache_create(SymbTable_ptr table, MarvoEnv_ptr env) {
  SymbCache_ptr self = new SymbCache_TAG();
  self->env = env;
  self->table = table;
  return self;
}

void SymbCache_destroy(SymbCache_ptr self) {
  for (auto& entry : self->symbols) {
    if (entry.second.type != nullptr) SymbType_destroy(entry.second.type);
  }
  for (auto& list : self->triggers) {
    for (Trigger& t : list) {
      if (t.must_free) MMfree(t.arg);
    }
  }
  delete self;
}

MarvoEnv_ptr SymbCache_get_environment(SymbCache_ptr self) { return self->env; }

static void run_triggers(SymbCache_ptr self, SymbTableTriggerAction action, node_ptr name) {
  // A copy: a trigger may register or remove triggers.
  const std::vector<Trigger> list = self->triggers[action];
  for (const Trigger& t : list) t.fun(self->table, name, action, t.arg);
}

static Record& declare(SymbCache_ptr self, node_ptr name, SymbTableType kind) {
  Record& r = self->symbols[name];
  r = Record();
  r.kind = kind;
  r.slot = self->order.size();
  self->order.push_back(name);
  self->counters[kind_index(kind)]++;
  return r;
}

static void after_declare(SymbCache_ptr self, node_ptr name, bool redeclared) {
  run_triggers(self, ST_TRIGGER_SYMBOL_ADD, name);
  if (redeclared) run_triggers(self, ST_TRIGGER_SYMBOL_REDECLARE, name);
}

static void new_symbol(SymbCache_ptr self, node_ptr name, SymbTableType kind, SymbType_ptr type,
                       node_ptr context, node_ptr body) {
  const bool redeclared = self->symbols.count(name) != 0;
  Record& r = declare(self, name, kind);
  r.type = type;
  r.context = context;
  r.body = body;
  if (kind == STT_CONSTANT) r.refs = 1;
  after_declare(self, name, redeclared);
}

void SymbCache_new_state_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  new_symbol(self, name, STT_STATE_VAR, type, Nil, Nil);
}
void SymbCache_new_input_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  new_symbol(self, name, STT_INPUT_VAR, type, Nil, Nil);
}
void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr name, SymbType_ptr type) {
  new_symbol(self, name, STT_FROZEN_VAR, type, Nil, Nil);
}
void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr context, node_ptr body) {
  new_symbol(self, name, STT_DEFINE, nullptr, context, body);
}
void SymbCache_new_parameter(SymbCache_ptr self, node_ptr name, node_ptr context,
                             node_ptr actual) {
  new_symbol(self, name, STT_PARAMETER, nullptr, context, actual);
}
void SymbCache_new_constant(SymbCache_ptr self, node_ptr name) {
  auto it = self->symbols.find(name);
  if (it != self->symbols.end() && it->second.kind == STT_CONSTANT) {
    it->second.refs++;
    return;
  }
  new_symbol(self, name, STT_CONSTANT, nullptr, Nil, Nil);
}

void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr* names, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    node_ptr name = names[i];
    if (name == Nil) continue;
    auto it = self->symbols.find(name);
    if (it == self->symbols.end() || it->second.kind == STT_NONE) continue;
    run_triggers(self, ST_TRIGGER_SYMBOL_REMOVE, name);
    Record& r = it->second;
    if (r.kind == STT_CONSTANT && --r.refs > 0) continue;
    self->counters[kind_index(r.kind)]--;
    if (r.type != nullptr) SymbType_destroy(r.type);
    self->order[r.slot] = Nil;
    r = Record();
  }
}

static const Record* lookup(SymbCache_ptr self, node_ptr name) {
  auto it = self->symbols.find(name);
  if (it == self->symbols.end() || it->second.kind == STT_NONE) return nullptr;
  return &it->second;
}

static bool is_kind(SymbCache_ptr self, node_ptr name, unsigned mask) {
  const Record* r = lookup(self, name);
  return r != nullptr && (r->kind & mask) != 0;
}

SymbType_ptr SymbCache_get_var_type(SymbCache_ptr self, node_ptr name) {
  return lookup(self, name)->type;
}
node_ptr SymbCache_get_define_body(SymbCache_ptr self, node_ptr name) {
  return lookup(self, name)->body;
}
node_ptr SymbCache_get_define_context(SymbCache_ptr self, node_ptr name) {
  return lookup(self, name)->context;
}
node_ptr SymbCache_get_actual_parameter(SymbCache_ptr self, node_ptr name) {
  return lookup(self, name)->body;
}
node_ptr SymbCache_get_actual_parameter_context(SymbCache_ptr self, node_ptr name) {
  return lookup(self, name)->context;
}

node_ptr SymbCache_get_define_flatten_body(SymbCache_ptr self, node_ptr name) {
  Record& r = self->symbols.at(name);
  if (!r.flatten_known) {
    node_ptr body = r.body, context = r.context;
    node_ptr flat = Compile_FlattenSexpExpandDefine(self->table, body, context);
    Record& again = self->symbols.at(name);  // the map may have grown meanwhile
    again.flatten_body = flat;
    again.flatten_known = true;
    return flat;
  }
  return r.flatten_body;
}

node_ptr SymbCache_get_flatten_actual_parameter(SymbCache_ptr self, node_ptr name) {
  Record& r = self->symbols.at(name);
  if (!r.flatten_known) {
    NodeMgr_ptr nodes = (NodeMgr_ptr)MarvoEnv_get_value(self->env, ENV_NODE_MGR);
    r.flatten_body = NodeMgr_find_node(nodes, CONTEXT, r.context, r.body);
    r.flatten_known = true;
  }
  return r.flatten_body;
}

SymbTableType SymbCache_get_symbol_type(SymbCache_ptr self, node_ptr name) {
  const Record* r = lookup(self, name);
  return r == nullptr ? STT_NONE : r->kind;
}

bool SymbCache_is_symbol_state_var(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_STATE_VAR); }
bool SymbCache_is_symbol_frozen_var(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_FROZEN_VAR); }
bool SymbCache_is_symbol_state_frozen_var(SymbCache_ptr self, node_ptr n) {
  return is_kind(self, n, STT_STATE_VAR | STT_FROZEN_VAR);
}
bool SymbCache_is_symbol_input_var(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_INPUT_VAR); }
bool SymbCache_is_symbol_var(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_VAR); }
bool SymbCache_is_symbol_constant(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_CONSTANT); }
bool SymbCache_is_symbol_define(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_DEFINE); }
bool SymbCache_is_symbol_array_define(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_ARRAY_DEFINE); }
bool SymbCache_is_symbol_parameter(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_PARAMETER); }
bool SymbCache_is_symbol_function(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_FUNCTION); }
bool SymbCache_is_symbol_variable_array(SymbCache_ptr self, node_ptr n) {
  return is_kind(self, n, STT_VARIABLE_ARRAY);
}
bool SymbCache_is_symbol_declared(SymbCache_ptr self, node_ptr n) { return is_kind(self, n, STT_ALL); }

int SymbCache_get_constants_num(SymbCache_ptr self) { return self->counters[kind_index(STT_CONSTANT)]; }
int SymbCache_get_state_vars_num(SymbCache_ptr self) { return self->counters[kind_index(STT_STATE_VAR)]; }
int SymbCache_get_input_vars_num(SymbCache_ptr self) { return self->counters[kind_index(STT_INPUT_VAR)]; }
int SymbCache_get_frozen_vars_num(SymbCache_ptr self) { return self->counters[kind_index(STT_FROZEN_VAR)]; }
int SymbCache_get_defines_num(SymbCache_ptr self) { return self->counters[kind_index(STT_DEFINE)]; }
int SymbCache_get_parameters_num(SymbCache_ptr self) { return self->counters[kind_index(STT_PARAMETER)]; }
int SymbCache_get_symbols_num(SymbCache_ptr self) {
  int n = 0;
  for (int c : self->counters) n += c;
  return n;
}

static bool iter_accepts(SymbCache_ptr self, const SymbTableIter* iter, node_ptr name) {
  if (name == Nil) return false;
  if (iter->filter != nullptr && !iter->filter(iter->st, name, iter->arg)) return false;
  return (SymbCache_get_symbol_type(self, name) & iter->mask) != 0;
}

void SymbCache_gen_iter(SymbCache_ptr self, SymbTableIter* iter, unsigned int mask) {
  iter->mask = mask;
  iter->filter = nullptr;
  iter->st = nullptr;
  iter->arg = nullptr;
  iter->index = 0;
  while (iter->index < self->order.size() && !iter_accepts(self, iter, self->order[iter->index])) {
    iter->index++;
  }
}

void SymbCache_next_iter(SymbCache_ptr self, SymbTableIter* iter) {
  if (iter->index >= self->order.size()) return;
  do {
    iter->index++;
  } while (iter->index < self->order.size() && !iter_accepts(self, iter, self->order[iter->index]));
}

bool SymbCache_is_iter_end(SymbCache_ptr self, const SymbTableIter* iter) {
  return iter->index >= self->order.size();
}

node_ptr SymbCache_iter_get_symbol(SymbCache_ptr self, const SymbTableIter* iter) {
  return self->order[iter->index];
}

void SymbCache_iter_set_filter(SymbCache_ptr self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg) {
  iter->filter = filter;
  iter->arg = arg;
  while (iter->index < self->order.size() && !iter_accepts(self, iter, self->order[iter->index])) {
    iter->index++;
  }
}

void SymbCache_add_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg) {
  self->triggers[action].push_back(Trigger{trigger, arg, must_free_arg});
}

void SymbCache_remove_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger,
                              SymbTableTriggerAction action) {
  auto& list = self->triggers[action];
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->fun == trigger) {
      if (it->must_free) MMfree(it->arg);
      list.erase(it);
      return;
    }
  }
}
