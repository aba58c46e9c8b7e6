// The architecture parameters an instantiated architecture still needs.
#include "tool/core/param/TeldGetRequiredArchParams.h"

#include <set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldParamFileHandler.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldEnvNodes.h"

namespace {

// The handler's context names an instance (or a range of array elements)
// for as long as the scope lasts; the context before comes back on every
// path.
class RequiredContextScope {
 public:
  RequiredContextScope(TeldParamFileHandler_ptr handler, node_ptr instance)
      : handler_(handler), saved_(TeldParamFileHandler_get_context(handler)) {
    TeldParamFileHandler_add_instance_to_context(handler_, instance);
  }
  ~RequiredContextScope() { TeldParamFileHandler_set_context(handler_, saved_); }
  RequiredContextScope(const RequiredContextScope&) = delete;
  RequiredContextScope& operator=(const RequiredContextScope&) = delete;

 private:
  TeldParamFileHandler_ptr handler_;
  node_ptr saved_;
};

// The types on the walk's path: a type that holds itself (the tree checks
// report it) ends the walk instead of running it forever.
using RequiredPath = std::set<TeldComponent_ptr>;

struct RequiredWalk {
  TeldInstantiator_ptr inst;
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  TeldParamFileHandler_ptr handler;
  TeldSpec_ptr spec;
  RequiredPath path;
};

RequiredWalk required_walk(TeldInstantiator_ptr inst) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  return RequiredWalk{inst,
                      env,
                      MarvoEnv_get_node_mgr(env),
                      TeldInstantiator_get_param_file_handler(inst),
                      TeldInstantiator_get_teld_spec(inst),
                      {}};
}

// name in the handler's current context, normalised.
node_ptr required_in_context(const RequiredWalk& w, node_ptr name) {
  node_ptr context = TeldParamFileHandler_get_context(w.handler);
  node_ptr full = context == Nil ? name : NodeMgr_find_node(w.nodes, DOT, context, name);
  return teld_param_normal(w.env, full);
}

node_ptr required_number(const RequiredWalk& w, int value) {
  return NodeMgr_find_node(w.nodes, NUMBER, NODE_FROM_INT(value), Nil);
}

// An array element instance: its array and its constant index.
bool required_element(node_ptr instance, node_ptr* array, int* index) {
  if (instance == Nil || node_get_type(instance) != ARRAY) return false;
  node_ptr k = cdr(instance);
  if (k == Nil || node_get_type(k) != NUMBER) return false;
  *array = car(instance);
  *index = node_get_int(k);
  return true;
}

void required_of(RequiredWalk& w, TeldComponent_ptr comp, Set_t* set);

// One instance name (or range) pushed as context while its type is walked.
void required_below(RequiredWalk& w, node_ptr context, node_ptr type_name, Set_t* set) {
  TeldComponent_ptr type = TeldSpec_get_component(w.spec, type_name);
  if (type == nullptr) return;
  RequiredContextScope scope(w.handler, context);
  required_of(w, type, set);
}

void required_of(RequiredWalk& w, TeldComponent_ptr comp, Set_t* set) {
  if (!w.path.insert(comp).second) return;
  Set_t params = TeldArchParamHandler_get_component_arch_parameters(w.inst, comp);
  if (params != nullptr) {
    for (Set_Iterator_t it = Set_GetFirstIter(params); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      *set = Set_AddMember(*set, required_in_context(w, static_cast<node_ptr>(Set_GetMember(params, it))));
    }
  }
  // A run of elements of one array with one type is open from first to
  // last; it closes when an element does not continue it, when a plain
  // subcomponent comes, and at the end.
  struct Group {
    node_ptr array = Nil;
    node_ptr type = Nil;
    int first = 0;
    int last = 0;
  } group;
  auto close = [&]() {
    if (group.array == Nil) return;
    node_ptr index = group.first == group.last ? required_number(w, group.first)
                                               : NodeMgr_find_node(w.nodes, TWODOTS, required_number(w, group.first),
                                                                   required_number(w, group.last));
    const Group closed = group;
    group = Group{};
    required_below(w, NodeMgr_find_node(w.nodes, ARRAY, closed.array, index), closed.type, set);
  };
  std::vector<node_ptr> subs;
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) subs.push_back(sub);
  for (node_ptr sub : subs) {
    node_ptr instance = teld_param_normal(w.env, car(sub));
    node_ptr type = teld_param_normal(w.env, cdr(sub));
    node_ptr array = Nil;
    int index = 0;
    if (!required_element(instance, &array, &index)) {
      close();
      required_below(w, instance, type, set);
      continue;
    }
    if (group.array == array && group.type == type && index == group.last + 1) {
      group.last = index;
      continue;
    }
    close();
    group = Group{array, type, index, index};
  }
  close();
  w.path.erase(comp);
}

void resolved_of(RequiredWalk& w, TeldComponent_ptr comp) {
  if (!w.path.insert(comp).second) return;
  for (const auto& [name, value] : assoc_entries<node_ptr, node_ptr>(TeldComponent_get_arch_parameter_assoc(comp))) {
    if (value != Nil) TeldParamFileHandler_remove_from_not_founds(w.handler, required_in_context(w, name));
  }
  std::vector<node_ptr> subs;
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) subs.push_back(sub);
  for (node_ptr sub : subs) {
    TeldComponent_ptr type = TeldSpec_get_component(w.spec, teld_param_normal(w.env, cdr(sub)));
    if (type == nullptr) continue;
    RequiredContextScope scope(w.handler, teld_param_normal(w.env, car(sub)));
    resolved_of(w, type);
  }
  w.path.erase(comp);
}

}  // namespace

void get_required_parameters(TeldInstantiator_ptr self, TeldComponent_ptr comp, Set_t* set) {
  RequiredWalk w = required_walk(self);
  required_of(w, comp, set);
}

void resolve_not_found_parameters(TeldInstantiator_ptr self, TeldComponent_ptr comp) {
  RequiredWalk w = required_walk(self);
  resolved_of(w, comp);
}

void TeldGetRequiredArchParams_print_not_found_parameters(TeldInstantiator_ptr self, std::FILE* file, bool compact) {
  TeldParamFileHandler_ptr handler = TeldInstantiator_get_param_file_handler(self);
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(self);
  TeldComponent_ptr system = spec != nullptr ? TeldSpec_get_system(spec) : nullptr;
  if (system == nullptr) {
    TeldParamFileHandler_set_not_found_parameters(handler, Set_MakeEmpty());
    return;
  }
  // The walks start at the system level whatever context the handler was
  // left in, and leave it as they found it.
  const node_ptr saved = TeldParamFileHandler_get_context(handler);
  struct Restore {
    TeldParamFileHandler_ptr handler;
    node_ptr context;
    ~Restore() { TeldParamFileHandler_set_context(handler, context); }
  } restore{handler, saved};
  TeldParamFileHandler_set_context(handler, Nil);
  TeldParamHeldSet required;
  get_required_parameters(self, system, &required.set);
  TeldParamFileHandler_set_not_found_parameters(handler, required.release());
  // Taken out one by one: a parameter a connection sets may be one element
  // of a range, which then splits.
  Set_t not_required = TeldParamFileHandler_get_not_required_parameters(handler);
  for (Set_Iterator_t it = Set_GetFirstIter(not_required); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    TeldParamFileHandler_remove_from_not_founds(handler, static_cast<node_ptr>(Set_GetMember(not_required, it)));
  }
  resolve_not_found_parameters(self, system);
  TeldParamFileHandler_print_not_found_parameters(handler, file, compact);
}
