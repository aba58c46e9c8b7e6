// The instantiator of parametric architectures.
#include "tool/core/param/TeldInstantiator.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldParamCompDefiner.h"
#include "tool/core/param/TeldParamExprResolver.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/param/TeldParamUtilAssign.h"
#include "tool/core/param/TeldParam_private.h"

struct TeldInstantiator_TAG {
  MarvoEnv_ptr env;
  TeldSpec_ptr spec;
  TeldParamFileHandler_ptr handler;
  hash_ptr arch_params;
  hash_ptr partial_cache;
  hash_ptr complete_cache;
  hash_ptr visited;
  hash_ptr counters;
};

namespace {

assoc_retval inst_release_set(void*, void* value, void*) {
  Set_ReleaseSet(static_cast<Set_t>(value));
  return ASSOC_DELETE;
}

assoc_retval inst_destroy_component(void*, void* value, void*) {
  TeldComponent_destroy(static_cast<TeldComponent_ptr>(value));
  return ASSOC_DELETE;
}

assoc_retval inst_free_table(void*, void* value, void*) {
  free_assoc(static_cast<hash_ptr>(value));
  return ASSOC_DELETE;
}

node_ptr inst_normal(TeldInstantiator_ptr self, node_ptr n) { return teld_param_normal(self->env, n); }

// The handler's context names an instance for as long as the scope lasts.
class InstContextScope {
 public:
  InstContextScope(TeldParamFileHandler_ptr handler, node_ptr instance) : handler_(handler) {
    TeldParamFileHandler_add_instance_to_context(handler_, instance);
  }
  ~InstContextScope() { TeldParamFileHandler_pop_context(handler_); }
  InstContextScope(const InstContextScope&) = delete;
  InstContextScope& operator=(const InstContextScope&) = delete;

 private:
  TeldParamFileHandler_ptr handler_;
};

using InstHeldTable = std::unique_ptr<StHashTable, void (*)(hash_ptr)>;

// The type name the tables know a component by.
node_ptr inst_type_name(TeldComponent_ptr comp) {
  node_ptr original = TeldComponent_get_original_name(comp);
  return original != Nil ? original : TeldComponent_get_name(comp);
}

// The text's values for the parameters of instance (null: the top
// level), as EQDEF nodes put in front of list.
node_ptr inst_text_values(TeldInstantiator_ptr self, TeldComponent_ptr type, node_ptr instance, node_ptr list,
                          bool check_against_list) {
  Set_t params = TeldArchParamHandler_get_component_arch_parameters(self, type);
  InstHeldTable values(TeldParamFileHandler_get_subinst_parameters(self->handler, params, instance), free_assoc);
  const auto entries = assoc_entries<node_ptr, node_ptr>(values.get());
  if (check_against_list) {
    // The context names the instance while the conflict is reported.
    InstContextScope scope(self->handler, instance);
    TeldParamFileHandler_check_subinst_assignments(self->handler, values.get(), list);
  }
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  for (const auto& [name, value] : entries) {
    list = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, EQDEF, name, value), list);
  }
  return list;
}

TeldComponent_ptr inst_instantiate_component(TeldInstantiator_ptr self, TeldComponent_ptr comp, node_ptr assignment,
                                             int depth);

// R of a sub-instance of type name t with assignment list.
TeldComponent_ptr inst_instantiate_sub(TeldInstantiator_ptr self, node_ptr t, node_ptr list, int depth) {
  TeldComponent_ptr type = TeldSpec_get_component(self->spec, t);
  if (type == nullptr) return nullptr;
  auto* pristine = static_cast<TeldComponent_ptr>(find_assoc(self->visited, t));
  if (pristine == nullptr) {
    insert_assoc(self->visited, t, TeldComponent_copy(type));
    return inst_instantiate_component(self, type, list, depth - 1);
  }
  Set_t params = TeldArchParamHandler_get_component_arch_parameters(self, type);
  if (params == nullptr || Set_IsEmpty(params)) return type;
  node_ptr unique = TeldParamUtil_get_unique_assignment(self, pristine, inst_normal(self, list));
  auto* inner = static_cast<hash_ptr>(find_assoc(self->complete_cache, TeldComponent_get_name(pristine)));
  if (inner != nullptr) {
    if (auto* cached = static_cast<TeldComponent_ptr>(find_assoc(inner, unique)); cached != nullptr) return cached;
  }
  const long count = reinterpret_cast<long>(find_assoc(self->counters, t)) + 1;
  insert_assoc(self->counters, t, reinterpret_cast<void*>(count));
  return inst_instantiate_component(self, pristine, list, depth - 1);
}

TeldComponent_ptr inst_instantiate_component(TeldInstantiator_ptr self, TeldComponent_ptr comp, node_ptr assignment,
                                             int depth) {
  if (depth == 0) return comp;
  TeldSpec_ptr spec = self->spec;
  TeldComponent_ptr defined = TeldParamCompDefiner_define_component(self, comp, assignment);
  InstHeldTable from_connections(TeldInstantiator_get_params_value_from_connections(self, defined), free_assoc);
  TeldComponent_ptr concrete = TeldComponent_copy(defined);
  node_ptr comp_name = inst_normal(self, TeldComponent_get_name(comp));
  const bool additional = find_assoc(self->counters, comp_name) != nullptr;
  if (additional) {
    // A further concrete component of the type: T_1, T_2, ...
    const long count = reinterpret_cast<long>(find_assoc(self->counters, inst_normal(self, inst_type_name(concrete))));
    char* base = TeldComponent_get_name_as_string(comp);
    std::string name = std::string(base).append("_").append(std::to_string(count));
    MMfree(base);
    TeldComponent_set_name(concrete, sym_intern(self->env, name.c_str()));
    TeldSpec_add_component(spec, concrete);
  } else {
    const bool system = TeldSpec_get_system(spec) == comp;
    TeldSpec_remove_component(spec, comp);
    TeldSpec_add_component(spec, concrete);
    if (system) TeldSpec_set_system(spec, concrete);
    TeldComponent_destroy(comp);
  }

  node_ptr type_name = inst_normal(self, inst_type_name(concrete));
  auto* inner = static_cast<hash_ptr>(find_assoc(self->complete_cache, type_name));
  if (inner == nullptr) {
    inner = new_assoc();
    insert_assoc(self->complete_cache, type_name, inner);
  }
  insert_assoc(inner, TeldParamUtil_get_unique_assignment(self, concrete, inst_normal(self, assignment)), concrete);

  std::vector<node_ptr> subs;
  for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_sub_list(concrete))) {
    subs.push_back(element);
  }
  for (node_ptr sub : subs) {
    node_ptr instance = inst_normal(self, car(sub));
    node_ptr t = inst_normal(self, cdr(sub));
    TeldComponent_ptr type = TeldSpec_get_component(spec, t);
    if (type == nullptr) continue;
    node_ptr list = static_cast<node_ptr>(find_assoc(from_connections.get(), instance));
    list = inst_text_values(self, type, instance, list, true);
    TeldComponent_ptr made;
    {
      InstContextScope scope(self->handler, instance);
      made = inst_instantiate_sub(self, t, list, depth);
    }
    if (made != nullptr) TeldComponent_update_sub_instance_comptype(concrete, car(sub), TeldComponent_get_name(made));
  }
  return concrete;
}

}  // namespace

TeldInstantiator_ptr TeldInstantiator_create(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler) {
  return new TeldInstantiator_TAG{
      TeldSpec_get_environment(spec), spec, handler, new_assoc(), new_assoc(), new_assoc(), new_assoc(), new_assoc()};
}

void TeldInstantiator_destroy(TeldInstantiator_ptr self) {
  if (self == nullptr) return;
  TeldSpec_destroy(self->spec);
  TeldParamFileHandler_destroy(self->handler);
  clear_assoc_and_free_entries(self->arch_params, inst_release_set);
  clear_assoc_and_free_entries(self->partial_cache, inst_destroy_component);
  clear_assoc_and_free_entries(self->complete_cache, inst_free_table);
  clear_assoc_and_free_entries(self->visited, inst_destroy_component);
  for (hash_ptr h : {self->arch_params, self->partial_cache, self->complete_cache, self->visited, self->counters}) {
    free_assoc(h);
  }
  delete self;
}

TeldSpec_ptr TeldInstantiator_get_teld_spec(TeldInstantiator_ptr self) { return self->spec; }
void TeldInstantiator_set_teld_spec(TeldInstantiator_ptr self, TeldSpec_ptr spec) { self->spec = spec; }
MarvoEnv_ptr TeldInstantiator_get_environment(TeldInstantiator_ptr self) { return self->env; }
TeldParamFileHandler_ptr TeldInstantiator_get_param_file_handler(TeldInstantiator_ptr self) { return self->handler; }
void TeldInstantiator_set_param_file_handler(TeldInstantiator_ptr self, TeldParamFileHandler_ptr handler) {
  if (self->handler != handler) TeldParamFileHandler_destroy(self->handler);
  self->handler = handler;
}
hash_ptr TeldInstantiator_get_arch_param_assoc(TeldInstantiator_ptr self) { return self->arch_params; }
hash_ptr TeldInstantiator_get_partial_comp_cache(TeldInstantiator_ptr self) { return self->partial_cache; }
hash_ptr TeldInstantiator_get_complete_comp_cache(TeldInstantiator_ptr self) { return self->complete_cache; }
hash_ptr TeldInstantiator_get_visited_types(TeldInstantiator_ptr self) { return self->visited; }
hash_ptr TeldInstantiator_get_instance_counters(TeldInstantiator_ptr self) { return self->counters; }

void TeldInstantiator_preprocess_arch_parameters(TeldInstantiator_ptr self) {
  Set_t collected = ArchParameterCollector_collect(self->spec);
  TeldArchParamHandler_add_arch_parameters_from_collector(self, collected);
  Set_ReleaseSet(collected);
  TeldArchParamHandler_recognize_arch_parameters(self);
}

hash_ptr TeldInstantiator_get_params_value_from_connections(TeldInstantiator_ptr self, TeldComponent_ptr comp) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  InstHeldTable table(new_assoc(), free_assoc);
  std::vector<node_ptr> connections;
  for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_connection_list(comp))) {
    connections.push_back(element);
  }
  for (node_ptr conn : connections) {
    node_ptr name = car(conn);
    if (!TeldParamUtil_is_subcomp_parameter(self->spec, comp, name)) continue;
    TeldComponent_ptr sub = TeldParamUtil_get_param_subcomp(self->spec, comp, car(name));
    if (sub == nullptr || !TeldArchParamHandler_is_an_arch_parameter(self, sub, cdr(name))) continue;
    node_ptr value = TeldParamExprResolver_eval_param_expr(self, comp, cdr(conn), nullptr);
    if (teld_param_is_constant(value)) {
      node_ptr instance = inst_normal(self, car(name));
      auto* list = static_cast<node_ptr>(find_assoc(table.get(), instance));
      node_ptr entry = NodeMgr_find_node(nodes, EQDEF, inst_normal(self, cdr(name)), value);
      insert_assoc(table.get(), instance, NodeMgr_find_node(nodes, CONS, entry, list));
    } else {
      TeldParamFileHandler_add_not_required_parameter(self->handler, inst_normal(self, name));
    }
  }
  return table.release();
}

TeldComponent_ptr TeldInstantiator_instantiate_component_levels(TeldInstantiator_ptr self, TeldSpec_ptr spec,
                                                                TeldComponent_ptr comp, int depth) {
  // The instantiator works on spec for the duration, on every path.
  struct SpecSwap {
    TeldInstantiator_ptr self;
    TeldSpec_ptr previous;
    ~SpecSwap() { self->spec = previous; }
  } swap{self, self->spec};
  self->spec = spec;
  node_ptr assignment = inst_text_values(self, comp, Nil, Nil, false);
  TeldComponent_ptr made = inst_instantiate_component(self, comp, assignment, depth);
  TeldSyntacticCheck_check_param_declarations(spec);
  // Constant values given to a sub-instance's architecture parameters now
  // live in the concrete components: their connections go.
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  std::vector<TeldComponent_ptr> comps;
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) comps.push_back(TeldSpecIter_get_element(it));
  TeldSpecIter_destroy(it);
  for (TeldComponent_ptr c : comps) {
    std::vector<node_ptr> drop;
    for (node_ptr conn : Olist_range<node_ptr>(TeldComponent_get_connection_list(c))) {
      node_ptr name = car(conn);
      if (!teld_param_is_constant(cdr(conn)) || !TeldParamUtil_is_subcomp_parameter(spec, c, name)) continue;
      TeldComponent_ptr sub = TeldParamUtil_get_param_subcomp(spec, c, car(name));
      if (sub != nullptr && TeldArchParamHandler_is_an_arch_parameter(self, sub, cdr(name))) drop.push_back(conn);
    }
    for (node_ptr conn : drop) TeldComponent_remove_connection(c, conn);
  }
  return made;
}

TeldComponent_ptr TeldInstantiator_instantiate(TeldInstantiator_ptr self) {
  // Without a system there is no tree to walk: the tree checks report it.
  if (TeldSpec_get_system(self->spec) == nullptr) return nullptr;
  return TeldInstantiator_instantiate_component_levels(self, self->spec, TeldSpec_get_system(self->spec), -1);
}

TeldInstantiator_ptr Teld_Instantiate(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler) {
  TeldInstantiator_ptr inst = TeldInstantiator_create(spec, handler);
  try {
    TeldInstantiator_preprocess_arch_parameters(inst);
    TeldInstantiator_instantiate(inst);
  } catch (...) {
    // The caller still owns the specification and cleans it up itself.
    TeldInstantiator_set_teld_spec(inst, nullptr);
    TeldInstantiator_destroy(inst);
    throw;
  }
  return inst;
}
