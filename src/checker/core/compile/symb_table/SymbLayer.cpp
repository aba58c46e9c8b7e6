// Symbol layers.
#include "checker/core/compile/symb_table/SymbLayer.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

struct SymbLayer_TAG {
  std::string name;
  bool has_name;
  LayerInsertPolicy policy;
  SymbCache_ptr cache;
  std::vector<node_ptr> order;
  std::unordered_map<node_ptr, size_t> slots;
  int symbols = 0;
  int vars = 0;
};

SymbLayer_ptr SymbLayer_create(const char* name, LayerInsertPolicy policy, SymbCache_ptr cache) {
  SymbLayer_ptr self = new SymbLayer_TAG();
  self->has_name = name != nullptr;
  if (name != nullptr) self->name = name;
  self->policy = policy;
  self->cache = cache;
  return self;
}

void SymbLayer_destroy(SymbLayer_ptr self) {
  SymbCache_remove_symbols(self->cache, self->order.data(), (unsigned)self->order.size());
  delete self;
}

void SymbLayer_destroy_raw(SymbLayer_ptr self) { delete self; }

MarvoEnv_ptr SymbLayer_get_environment(SymbLayer_ptr self) {
  return SymbCache_get_environment(self->cache);
}

const char* SymbLayer_get_name(SymbLayer_ptr self) {
  return self->has_name ? self->name.c_str() : nullptr;
}

LayerInsertPolicy SymbLayer_get_insert_policy(SymbLayer_ptr self) {
  return self->policy == SYMB_LAYER_POS_DEFAULT ? SYMB_LAYER_POS_BOTTOM : self->policy;
}

bool SymbLayer_must_insert_before(SymbLayer_ptr self, SymbLayer_ptr other) {
  const LayerInsertPolicy mine = SymbLayer_get_insert_policy(self);
  const LayerInsertPolicy theirs = SymbLayer_get_insert_policy(other);
  switch (mine) {
    case SYMB_LAYER_POS_FORCE_TOP: return true;
    case SYMB_LAYER_POS_TOP: return theirs != SYMB_LAYER_POS_FORCE_TOP;
    case SYMB_LAYER_POS_BOTTOM: return theirs == SYMB_LAYER_POS_FORCE_BOTTOM;
    default:
      ErrorMgr_internal_error(
          ERROR_MGR(MarvoEnv_get_value(SymbLayer_get_environment(self), ENV_ERROR_MANAGER)),
          "Unexpected layer insertion policy");
  }
}

bool SymbLayer_can_declare_constant(SymbLayer_ptr self, node_ptr name) {
  return self->slots.count(name) == 0;
}
bool SymbLayer_can_declare_var(SymbLayer_ptr self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbLayer_can_declare_define(SymbLayer_ptr self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}
bool SymbLayer_can_declare_parameter(SymbLayer_ptr self, node_ptr name) {
  return !SymbCache_is_symbol_declared(self->cache, name);
}

[[noreturn]] static void cannot_declare(SymbLayer_ptr self, const char* line, node_ptr name,
                                        const char* internal) {
  MarvoEnv_ptr env = SymbLayer_get_environment(self);
  StreamMgr_nprint_error((StreamMgr_ptr)MarvoEnv_get_value(env, ENV_STREAM_MANAGER),
                         MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), line, name);
  ErrorMgr_internal_error(ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)), "%s", internal);
}

static void add_to_layer(SymbLayer_ptr self, node_ptr name, bool is_var) {
  self->slots[name] = self->order.size();
  self->order.push_back(name);
  self->symbols++;
  if (is_var) self->vars++;
}

void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  if (!SymbLayer_can_declare_var(self, name)) {
    cannot_declare(self, "Error: Cannot declare state variable '%N'\n", name, "Symbol already declared");
  }
  SymbCache_new_state_var(self->cache, name, type);
  add_to_layer(self, name, true);
}

void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  if (!SymbLayer_can_declare_var(self, name)) {
    cannot_declare(self, "Error: Cannot declare input variable '%N'\n", name, "Symbol already declared");
  }
  SymbCache_new_input_var(self->cache, name, type);
  add_to_layer(self, name, true);
}

void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr name, SymbType_ptr type) {
  if (!SymbLayer_can_declare_var(self, name)) {
    cannot_declare(self, "Error: Cannot declare frozen variable '%N'\n", name, "Symbol already declared");
  }
  SymbCache_new_frozen_var(self->cache, name, type);
  add_to_layer(self, name, true);
}

void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr context, node_ptr body) {
  if (!SymbLayer_can_declare_define(self, name)) {
    cannot_declare(self, "Error: Cannot declare DEFINE '%N'\n", name,
                   "SymbLayer_declare_define: name already declared\n");
  }
  SymbCache_new_define(self->cache, name, context, body);
  add_to_layer(self, name, false);
}

void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr name, node_ptr context,
                                 node_ptr actual) {
  if (!SymbLayer_can_declare_parameter(self, name)) {
    cannot_declare(self, "Error: Cannot declare parameter '%N'\n", name,
                   "SymbLayer_declare_parameter: formal param already declared\n");
  }
  SymbCache_new_parameter(self->cache, name, context, actual);
  add_to_layer(self, name, false);
}

void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name) {
  SymbCache_new_constant(self->cache, name);
  add_to_layer(self, name, false);
}

bool SymbLayer_is_symbol_in_layer(SymbLayer_ptr self, node_ptr name) {
  return self->slots.count(name) != 0;
}
int SymbLayer_get_symbols_num(SymbLayer_ptr self) { return self->symbols; }
int SymbLayer_get_vars_num(SymbLayer_ptr self) { return self->vars; }

static bool layer_accepts(SymbLayer_ptr self, const SymbLayerIter* iter, node_ptr name) {
  return name != Nil && (SymbCache_get_symbol_type(self->cache, name) & iter->mask) != 0;
}

void SymbLayer_gen_iter(SymbLayer_ptr self, SymbLayerIter* iter, unsigned int mask) {
  iter->mask = mask;
  iter->index = 0;
  while (iter->index < self->order.size() && !layer_accepts(self, iter, self->order[iter->index])) {
    iter->index++;
  }
}

void SymbLayer_iter_next(SymbLayer_ptr self, SymbLayerIter* iter) {
  if (iter->index >= self->order.size()) return;
  do {
    iter->index++;
  } while (iter->index < self->order.size() && !layer_accepts(self, iter, self->order[iter->index]));
}

bool SymbLayer_iter_is_end(SymbLayer_ptr self, const SymbLayerIter* iter) {
  return iter->index >= self->order.size();
}

node_ptr SymbLayer_iter_get_symbol(SymbLayer_ptr self, const SymbLayerIter* iter) {
  return self->order[iter->index];
}
