// The parameter-assignment handler and the instantiator, for architectures
// without parametric parts.
#include "tool/core/param/TeldInstantiator.h"

#include <memory>

#include "bdd/st.h"

#include "tool/core/TeldUtils.h"

struct TeldParamFileHandler_TAG {
  MarvoEnv_ptr env;
  Olist_ptr assignments;
};

struct TeldInstantiator_TAG {
  TeldSpec_ptr spec;
  TeldParamFileHandler_ptr handler;
};

TeldParamFileHandler_ptr TeldParamFileHandler_create(MarvoEnv_ptr env, Olist_ptr assignments) {
  return new TeldParamFileHandler_TAG{env, assignments};
}

void TeldParamFileHandler_destroy(TeldParamFileHandler_ptr self) {
  if (self == nullptr) return;
  if (self->assignments != nullptr) Olist_destroy(self->assignments);
  delete self;
}

Olist_ptr TeldParamFileHandler_get_assignments(TeldParamFileHandler_ptr self) { return self->assignments; }

TeldInstantiator_ptr TeldInstantiator_create(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler) {
  return new TeldInstantiator_TAG{spec, handler};
}

void TeldInstantiator_destroy(TeldInstantiator_ptr self) {
  if (self == nullptr) return;
  TeldParamFileHandler_destroy(self->handler);
  delete self;
}

TeldSpec_ptr TeldInstantiator_get_teld_spec(TeldInstantiator_ptr self) { return self->spec; }
void TeldInstantiator_set_teld_spec(TeldInstantiator_ptr self, TeldSpec_ptr spec) { self->spec = spec; }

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
