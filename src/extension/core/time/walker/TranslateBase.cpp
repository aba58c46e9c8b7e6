// Model translations: the base record, its getters and the abstract slots.
#include "extension/core/time/walker/TranslateBase.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "bdd/util.h"
#include "extension/core/time/walker/TranslateBase_private.h"

namespace {

// Declared as not returning, so the abstract slots below that have a result type need no return
// value.
[[noreturn]] void pure_virtual(TranslateBase_ptr self) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(self))),
                          "TranslateBase: Pure virtual method not implemented\n");
}

void abstract_translate(TranslateBase_ptr self) { pure_virtual(self); }
node_ptr abstract_trans_property(TranslateBase_ptr self, node_ptr, SymbLayer_ptr) { pure_virtual(self); }
Trace_ptr abstract_trans_trace(TranslateBase_ptr self, Trace_ptr) { pure_virtual(self); }

// Goes through TranslateBase_translate, so the model is there on the first request and later
// requests reuse it. On a base record without its own translate this ends in the internal error.
void* base_get_dst_model(TranslateBase_ptr self) {
  TranslateBase_translate(self);
  return self->dst_model;
}

void* base_get_src_model(TranslateBase_ptr self) { return self->src_model; }

// Releases the record alone; both models belong to others and are left untouched.
void translate_base_finalize(Object_ptr object, void*) {
  TranslateBase_ptr self = TRANSLATE_BASE(object);
  tavox_translate_base_deinit(self);
  MMfree(self);
}

}  // namespace

void tavox_translate_base_init(TranslateBase_ptr self, MarvoEnv_ptr env, void* src_model) {
  env_object_init(ENV_OBJECT(self), env);
  // Set after env_object_init, so that this finalizer is the one in place. A subtype calls this
  // init first and then puts its own functions into the slots.
  OBJECT(self)->finalize = translate_base_finalize;
  self->src_model = src_model;
  self->translated = false;
  self->dst_model = nullptr;
  // These three slots have to be replaced by a subtype, while the two getters below work as they
  // are.
  self->translate = abstract_translate;
  self->trans_property = abstract_trans_property;
  self->trans_trace = abstract_trans_trace;
  self->get_dst_model = base_get_dst_model;
  self->get_src_model = base_get_src_model;
}

void tavox_translate_base_deinit(TranslateBase_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

TranslateBase_ptr TranslateBase_create(MarvoEnv_ptr env, void* src_model) {
  TranslateBase_ptr self = static_cast<TranslateBase_ptr>(MMalloc(sizeof(TranslateBase_TAG)));
  tavox_translate_base_init(self, env, src_model);
  return self;
}

void TranslateBase_destroy(TranslateBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The flag is set only after the slot returns, so a translation that is left early by an error is
// run again on the next request. For the same reason a translate slot must not ask for its own
// destination model through TranslateBase_get_dst_model: the flag is still false and the call
// would recurse.
void TranslateBase_translate(TranslateBase_ptr self) {
  if (self->translated) return;
  self->translate(self);
  self->translated = true;
}

// Does not run the translation first, unlike the destination getter; a slot that needs the
// destination model has to ask for it.
node_ptr TranslateBase_trans_property(TranslateBase_ptr self, node_ptr property, SymbLayer_ptr layer) {
  return self->trans_property(self, property, layer);
}

Trace_ptr TranslateBase_trans_trace(TranslateBase_ptr self, Trace_ptr trace) { return self->trans_trace(self, trace); }

void* TranslateBase_get_dst_model(TranslateBase_ptr self) { return self->get_dst_model(self); }
void* TranslateBase_get_src_model(TranslateBase_ptr self) { return self->get_src_model(self); }
