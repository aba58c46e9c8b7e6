// The instantiator of parametric architectures.
#include "tool/core/param/TeldInstantiator.h"

#include <memory>

#include "bdd/st.h"

#include "tool/core/TeldUtils.h"

struct TeldInstantiator_TAG {
  TeldSpec_ptr spec;
  TeldParamFileHandler_ptr handler;
  hash_ptr arch_params;
  hash_ptr partial_cache;
  hash_ptr complete_cache;
  hash_ptr visited;
  hash_ptr counters;
};

TeldInstantiator_ptr TeldInstantiator_create(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler) {
  return new TeldInstantiator_TAG{spec, handler, new_assoc(), new_assoc(), new_assoc(), new_assoc(), new_assoc()};
}

void TeldInstantiator_destroy(TeldInstantiator_ptr self) {
  if (self == nullptr) return;
  TeldParamFileHandler_destroy(self->handler);
  free_assoc(self->arch_params);
  free_assoc(self->partial_cache);
  free_assoc(self->complete_cache);
  free_assoc(self->visited);
  free_assoc(self->counters);
  delete self;
}

TeldSpec_ptr TeldInstantiator_get_teld_spec(TeldInstantiator_ptr self) { return self->spec; }
void TeldInstantiator_set_teld_spec(TeldInstantiator_ptr self, TeldSpec_ptr spec) { self->spec = spec; }
MarvoEnv_ptr TeldInstantiator_get_environment(TeldInstantiator_ptr self) {
  return TeldSpec_get_environment(self->spec);
}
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

namespace {

bool instantiator_has_parametric_parts(TeldComponent_ptr comp) {
  return Olist_get_size(TeldComponent_get_param_ports(comp)) > 0 ||
         Olist_get_size(TeldComponent_get_param_sub_list(comp)) > 0 ||
         Olist_get_size(TeldComponent_get_param_connections(comp)) > 0 ||
         Olist_get_size(TeldComponent_get_param_contracts(comp)) > 0 ||
         st_count(TeldComponent_get_param_refine_assoc(comp)) > 0;
}

}  // namespace

TeldInstantiator_ptr Teld_Instantiate(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler) {
  // Held until the check is through: a refusal unwinds past this frame.
  std::unique_ptr<TeldInstantiator_TAG, void (*)(TeldInstantiator_ptr)> inst(TeldInstantiator_create(spec, handler),
                                                                            TeldInstantiator_destroy);
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  TeldComponent_ptr parametric = nullptr;
  for (; !TeldSpecIter_is_end(it) && parametric == nullptr; TeldSpecIter_next(it)) {
    if (instantiator_has_parametric_parts(TeldSpecIter_get_element(it))) parametric = TeldSpecIter_get_element(it);
  }
  TeldSpecIter_destroy(it);
  if (parametric != nullptr) {
    Teld_warning_or_error_message(TeldSpec_get_environment(spec), false,
                                  "Error: component %N has parametric declarations, and parametric architectures "
                                  "cannot be instantiated yet\n",
                                  TeldComponent_get_name(parametric));
  }
  return inst.release();
}
