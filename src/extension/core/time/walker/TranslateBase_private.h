// Record and helpers of model translations for derived translations.
#ifndef TELD_EXTENSION_CORE_TIME_WALKER_TRANSLATEBASE_PRIVATE_H
#define TELD_EXTENSION_CORE_TIME_WALKER_TRANSLATEBASE_PRIVATE_H

#include "checker/core/utils/EnvObject_private.h"
#include "extension/core/time/walker/TranslateBase.h"

struct TranslateBase_TAG {
  EnvObject_TAG parent;
  void* src_model;  // the model translated; not owned
  bool translated;  // whether translate has run
  void* dst_model;  // the translated model, set by the subtype's translate; not owned here
  void (*translate)(TranslateBase_ptr self);
  node_ptr (*trans_property)(TranslateBase_ptr self, node_ptr property, SymbLayer_ptr layer);
  Trace_ptr (*trans_trace)(TranslateBase_ptr self, Trace_ptr trace);
  void* (*get_dst_model)(TranslateBase_ptr self);
  void* (*get_src_model)(TranslateBase_ptr self);
};

void tavox_translate_base_init(TranslateBase_ptr self, MarvoEnv_ptr env, void* src_model);
void tavox_translate_base_deinit(TranslateBase_ptr self);

#endif
