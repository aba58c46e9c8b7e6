// The instantiator of parametric architectures.
#include "tool/core/param/TeldInstantiator.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "kit/Owned.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/ParamTeldConnection.h"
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
  // Type name -> its pristine copy, for a type that may be instantiated
  // again (parameters of its own or below).
  hash_ptr visited;
  // Every type name met as a sub-instance type so far, visited or not: a
  // type instantiated once keeps no pristine copy.
  std::unordered_set<node_ptr> seen;
  hash_ptr counters;
  // Type name -> the concrete components made so far for a type without
  // architecture parameters of its own but with parametric types below,
  // which each of its instances may need in a variant of its own.
  std::map<node_ptr, std::vector<TeldComponent_ptr>> variants;
  // Type name -> whether a type with architecture parameters lies below it
  // (it included).
  std::map<node_ptr, bool> reaches_params;
  // Type name -> the contracts (or families of contracts) refined in the
  // specification as it was before the last whole instantiation, each
  // with the line of a member of its refinement.
  std::map<node_ptr, std::vector<TeldInstantiatorClaim>> claims;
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
                                             int depth, bool once);

// The type as first written: its pristine copy once visited.
TeldComponent_ptr inst_written_type(TeldInstantiator_ptr self, node_ptr t) {
  auto* pristine = static_cast<TeldComponent_ptr>(find_assoc(self->visited, t));
  return pristine != nullptr ? pristine : TeldSpec_get_component(self->spec, t);
}

bool inst_reaches_params(TeldInstantiator_ptr self, node_ptr t) {
  if (auto found = self->reaches_params.find(t); found != self->reaches_params.end()) return found->second;
  // Provisionally false, so that a cycle of types (the tree checks report
  // it) ends the walk.
  self->reaches_params[t] = false;
  TeldComponent_ptr type = inst_written_type(self, t);
  if (type == nullptr) return false;
  bool reaches = TeldArchParamHandler_is_component_parametric(self, type);
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(type))) {
    if (reaches) break;
    reaches = inst_reaches_params(self, inst_normal(self, cdr(sub)));
  }
  self->reaches_params[t] = reaches;
  return reaches;
}

// Whether two concrete components of one type have the same concrete type
// for every sub-instance.
bool inst_same_subtypes(TeldInstantiator_ptr self, TeldComponent_ptr a, TeldComponent_ptr b) {
  std::vector<std::pair<node_ptr, node_ptr>> left;
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(a))) {
    left.emplace_back(inst_normal(self, car(sub)), inst_normal(self, cdr(sub)));
  }
  std::size_t k = 0;
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(b))) {
    if (k == left.size() || left[k] != std::make_pair(inst_normal(self, car(sub)), inst_normal(self, cdr(sub)))) {
      return false;
    }
    ++k;
  }
  return k == left.size();
}

// A further instance of type t without architecture parameters of its own:
// what lies below it reads values at this instance's path, so it gets a
// variant of its own (T_1, ...) unless that variant equals one made before.
TeldComponent_ptr inst_instantiate_variant(TeldInstantiator_ptr self, node_ptr t, TeldComponent_ptr pristine,
                                           node_ptr list, int depth) {
  std::vector<TeldComponent_ptr>& made = self->variants[t];
  if (made.empty()) made.push_back(TeldSpec_get_component(self->spec, t));
  const long before = reinterpret_cast<long>(find_assoc(self->counters, t));
  insert_assoc(self->counters, t, reinterpret_cast<void*>(before + 1));
  TeldComponent_ptr variant = inst_instantiate_component(self, pristine, list, depth - 1, false);
  for (TeldComponent_ptr other : made) {
    if (other == variant || !inst_same_subtypes(self, other, variant)) continue;
    // Nothing new below: the variant goes and its name is free again.
    TeldSpec_remove_component(self->spec, variant);
    TeldComponent_destroy(variant);
    insert_assoc(self->counters, t, reinterpret_cast<void*>(before));
    return other;
  }
  made.push_back(variant);
  return variant;
}

// R of a sub-instance of type name t with assignment list.
TeldComponent_ptr inst_instantiate_sub(TeldInstantiator_ptr self, node_ptr t, node_ptr list, int depth) {
  TeldComponent_ptr type = TeldSpec_get_component(self->spec, t);
  if (type == nullptr) return nullptr;
  Set_t params = TeldArchParamHandler_get_component_arch_parameters(self, type);
  const bool parametric = params != nullptr && !Set_IsEmpty(params);
  if (self->seen.insert(t).second) {
    // Only a type with parameters of its own or below is instantiated
    // again, from its pristine copy; any other is defined once, and its
    // walk for parameters below is done now, while it is as written.
    const bool again = parametric || inst_reaches_params(self, t);
    if (again) insert_assoc(self->visited, t, TeldComponent_copy(type));
    return inst_instantiate_component(self, type, list, depth - 1, !again);
  }
  auto* pristine = static_cast<TeldComponent_ptr>(find_assoc(self->visited, t));
  if (pristine == nullptr) return type;
  if (!parametric) {
    if (depth == 1 || !inst_reaches_params(self, t)) return type;
    return inst_instantiate_variant(self, t, pristine, list, depth);
  }
  node_ptr unique = TeldParamUtil_get_unique_assignment(self, pristine, inst_normal(self, list));
  auto* inner = static_cast<hash_ptr>(find_assoc(self->complete_cache, TeldComponent_get_name(pristine)));
  if (inner != nullptr) {
    if (auto* cached = static_cast<TeldComponent_ptr>(find_assoc(inner, unique)); cached != nullptr) return cached;
  }
  const long count = reinterpret_cast<long>(find_assoc(self->counters, t)) + 1;
  insert_assoc(self->counters, t, reinterpret_cast<void*>(count));
  return inst_instantiate_component(self, pristine, list, depth - 1, false);
}

// The concrete component of comp for assignment, in the specification.
// once: comp's type is defined for no other instance, so the definer's
// component becomes the concrete one (not a copy of a cached one).
TeldComponent_ptr inst_instantiate_component(TeldInstantiator_ptr self, TeldComponent_ptr comp, node_ptr assignment,
                                             int depth, bool once) {
  if (depth == 0) return comp;
  TeldSpec_ptr spec = self->spec;
  teld::Owned<TeldComponent_destroy> held(once ? TeldParamCompDefiner_define_new_component(self, comp, assignment)
                                               : nullptr);
  TeldComponent_ptr defined = once ? held.get() : TeldParamCompDefiner_define_component(self, comp, assignment);
  InstHeldTable from_connections(TeldInstantiator_get_params_value_from_connections(self, defined), free_assoc);
  TeldComponent_ptr concrete = once ? held.release() : TeldComponent_copy(defined);
  node_ptr comp_name = inst_normal(self, TeldComponent_get_name(comp));
  const bool additional = find_assoc(self->counters, comp_name) != nullptr;
  if (additional) {
    // A further concrete component of the type: T_1, T_2, ...
    // A further concrete component of the type: T_1, T_2, ..., passing over
    // the names the specification holds already (a declared T_1).
    node_ptr counter_key = inst_normal(self, inst_type_name(concrete));
    long count = reinterpret_cast<long>(find_assoc(self->counters, counter_key));
    char* base = TeldComponent_get_name_as_string(comp);
    const std::string prefix = std::string(base).append("_");
    MMfree(base);
    node_ptr name = sym_intern(self->env, (prefix + std::to_string(count)).c_str());
    while (TeldSpec_get_component(spec, name) != nullptr || self->seen.count(inst_normal(self, name)) != 0) {
      name = sym_intern(self->env, (prefix + std::to_string(++count)).c_str());
    }
    insert_assoc(self->counters, counter_key, reinterpret_cast<void*>(count));
    TeldComponent_set_name(concrete, name);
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
    // Only looked up, and most types have one assignment: small at first.
    inner = new_assoc_with_size(7);
    insert_assoc(self->complete_cache, type_name, inner);
  }
  // The first component made for an assignment stays its cached one (a
  // variant of a type without parameters shares the empty assignment).
  node_ptr unique = TeldParamUtil_get_unique_assignment(self, concrete, inst_normal(self, assignment));
  if (find_assoc(inner, unique) == nullptr) insert_assoc(inner, unique, concrete);

  std::vector<node_ptr> subs;
  for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_sub_list(concrete))) {
    subs.push_back(element);
  }
  // The types made are set in one pass at the end: one search of the
  // instance list per instance is quadratic in a SUB array.
  std::unique_ptr<Olist_TAG, void (*)(Olist_ptr)> updates(Olist_create(), Olist_destroy);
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
    if (made != nullptr) {
      Olist_append(updates.get(),
                   NodeMgr_find_node(MarvoEnv_get_node_mgr(self->env), CONS, car(sub), TeldComponent_get_name(made)));
    }
  }
  TeldComponent_update_sub_instance_comptypes(concrete, updates.get());
  return concrete;
}

}  // namespace

TeldInstantiator_ptr TeldInstantiator_create(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler) {
  return new TeldInstantiator_TAG{TeldSpec_get_environment(spec),
                                  spec,
                                  handler,
                                  new_assoc(),
                                  new_assoc(),
                                  new_assoc(),
                                  new_assoc(),
                                  {},
                                  new_assoc(),
                                  {},
                                  {},
                                  {}};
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
    node_ptr value = TeldParamExprResolver_eval_sub_param_value(self, comp, sub, cdr(conn));
    if (TeldParamExprResolver_is_sub_param_value(sub, value)) {
      node_ptr instance = inst_normal(self, car(name));
      auto* list = static_cast<node_ptr>(find_assoc(table.get(), instance));
      node_ptr entry = NodeMgr_find_node(nodes, EQDEF, inst_normal(self, cdr(name)), value);
      insert_assoc(table.get(), instance, NodeMgr_find_node(nodes, CONS, entry, list));
    } else {
      TeldParamFileHandler_add_not_required_parameter(self->handler, inst_normal(self, name));
    }
  }
  // A parametric connection still open (its bounds or guard wait for a
  // parameter of comp) sets the parameter of the instances it reaches once
  // that value is known: they need no entry in the text. An index that is
  // not a number yet stands for every element of the array.
  for (ParamTeldConnection_ptr pc : Olist_range<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(comp))) {
    if (TeldComponent_is_param_connection_instantiated(comp, pc)) continue;
    node_ptr left = inst_normal(self, ParamTeldConnection_get_left_side(pc));
    if (left == Nil || node_get_type(left) != DOT) continue;
    node_ptr target = car(left);
    const bool any_element =
        target != Nil && node_get_type(target) == ARRAY && cdr(target) != Nil && node_get_type(cdr(target)) != NUMBER;
    for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
      node_ptr instance = inst_normal(self, car(sub));
      const bool reached = any_element ? node_get_type(instance) == ARRAY &&
                                             inst_normal(self, car(instance)) == inst_normal(self, car(target))
                                       : instance == target;
      if (!reached) continue;
      TeldComponent_ptr type = TeldSpec_get_component(self->spec, inst_normal(self, cdr(sub)));
      if (type == nullptr || !TeldArchParamHandler_is_an_arch_parameter(self, type, cdr(left))) continue;
      TeldParamFileHandler_add_not_required_parameter(
          self->handler, inst_normal(self, NodeMgr_find_node(nodes, DOT, instance, cdr(left))));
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
  TeldComponent_ptr made = inst_instantiate_component(self, comp, assignment, depth, true);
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
      if (!TeldParamUtil_is_subcomp_parameter(spec, c, name)) continue;
      TeldComponent_ptr sub = TeldParamUtil_get_param_subcomp(spec, c, car(name));
      if (sub == nullptr || !TeldParamExprResolver_is_sub_param_value(sub, cdr(conn))) continue;
      if (TeldArchParamHandler_is_an_arch_parameter(self, sub, cdr(name))) drop.push_back(conn);
    }
    for (node_ptr conn : drop) TeldComponent_remove_connection(c, conn);
  }
  return made;
}

namespace {

// The line of some member of a refinement set (0 for none).
int inst_set_line(Set_t set) {
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    const int line = node_get_lineno(static_cast<node_ptr>(Set_GetMember(set, it)));
    if (line > 0) return line;
  }
  return 0;
}

// What each component type of spec claims to refine.
std::map<node_ptr, std::vector<TeldInstantiatorClaim>> inst_claims(TeldSpec_ptr spec) {
  std::map<node_ptr, std::vector<TeldInstantiatorClaim>> claims;
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) {
    TeldComponent_ptr c = TeldSpecIter_get_element(it);
    std::vector<TeldInstantiatorClaim>& of = claims[inst_type_name(c)];
    for (auto [id, set] : assoc_entries<node_ptr, Set_t>(TeldComponent_get_refine_assoc(c))) {
      if (!Set_IsEmpty(set)) of.push_back({id, false, inst_set_line(set)});
    }
    for (auto [header, set] : assoc_entries<node_ptr, Set_t>(TeldComponent_get_param_refine_assoc(c))) {
      if (!Set_IsEmpty(set)) of.push_back({car(header), true, inst_set_line(set)});
    }
  }
  TeldSpecIter_destroy(it);
  return claims;
}

}  // namespace

TeldComponent_ptr TeldInstantiator_instantiate(TeldInstantiator_ptr self) {
  // Without a system there is no tree to walk: the tree checks report it.
  if (TeldSpec_get_system(self->spec) == nullptr) return nullptr;
  self->claims = inst_claims(self->spec);
  return TeldInstantiator_instantiate_component_levels(self, self->spec, TeldSpec_get_system(self->spec), -1);
}

std::vector<TeldInstantiatorClaim> TeldInstantiator_get_dropped_claims(TeldInstantiator_ptr self) {
  std::vector<TeldInstantiatorClaim> dropped;
  if (self->spec == nullptr) return dropped;
  TeldSpecIter_ptr it = TeldSpecIter_create(self->spec, 1);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) {
    TeldComponent_ptr c = TeldSpecIter_get_element(it);
    auto found = self->claims.find(inst_type_name(c));
    if (found == self->claims.end()) continue;
    for (const TeldInstantiatorClaim& claim : found->second) {
      for (TeldContract_ptr k : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(c))) {
        node_ptr id = TeldContract_get_id(k);
        const bool of_claim =
            claim.family ? (node_get_type(id) == ARRAY && car(id) == claim.contract) : id == claim.contract;
        if (of_claim && !TeldComponent_is_contract_refined(c, k)) {
          dropped.push_back({NodeMgr_find_node(MarvoEnv_get_node_mgr(self->env), DOT, TeldComponent_get_name(c), id),
                             claim.family, claim.line});
        }
      }
    }
  }
  TeldSpecIter_destroy(it);
  return dropped;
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
