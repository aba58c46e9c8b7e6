// Model translations: a source model, a destination model made by a
// translation run once on demand, and the translation of properties and
// traces into the destination. The untiming translation derives from it.
#ifndef TELD_EXTENSION_CORE_TIME_WALKER_TRANSLATEBASE_H
#define TELD_EXTENSION_CORE_TIME_WALKER_TRANSLATEBASE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef struct TranslateBase_TAG* TranslateBase_ptr;
typedef struct SymbLayer_TAG* SymbLayer_ptr;
typedef struct Trace_TAG* Trace_ptr;
#define TRANSLATE_BASE(x) (reinterpret_cast<TranslateBase_ptr>(x))

// A translation whose translate, trans_property and trans_trace are
// abstract: calling them is an internal error of the call.
TranslateBase_ptr TranslateBase_create(MarvoEnv_ptr env, void* src_model);
void TranslateBase_destroy(TranslateBase_ptr self);

// Runs the translation the first time only.
void TranslateBase_translate(TranslateBase_ptr self);
node_ptr TranslateBase_trans_property(TranslateBase_ptr self, node_ptr property, SymbLayer_ptr layer);
Trace_ptr TranslateBase_trans_trace(TranslateBase_ptr self, Trace_ptr trace);
// The destination model, translating first if need be.
void* TranslateBase_get_dst_model(TranslateBase_ptr self);
void* TranslateBase_get_src_model(TranslateBase_ptr self);

#endif
