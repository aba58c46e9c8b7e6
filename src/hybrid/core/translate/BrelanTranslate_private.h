// The records and operation slots of the translation framework, for the
// concrete translations that derive from it.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANTRANSLATE_PRIVATE_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANTRANSLATE_PRIVATE_H

#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object_private.h"
#include "hybrid/core/translate/BrelanTranslate.h"

struct BrelanTranslateOpt_TAG {
  Object_TAG parent;
};

typedef void* (*BrelanTranslateMap_lookup_fun)(BrelanTranslateMap_ptr self, void* object, int kind);

struct BrelanTranslateMap_TAG {
  Object_TAG parent;
  // Source to destination and back, one pair of tables per kind (symbol,
  // property, trace); pointer keys, not owned.
  hash_ptr src2dst[3];
  hash_ptr dst2src[3];
  BrelanTranslateMap_lookup_fun get_dst;
  BrelanTranslateMap_lookup_fun get_src;
};

struct BrelanTranslateCompMap_TAG {
  BrelanTranslateMap_TAG parent;  // its tables are the caches of the chain
  BrelanTranslateMap_ptr* maps;   // the step maps in chain order (not owned)
  int count;                      // the number of step maps
};

struct BrelanTranslateBase_TAG {
  Object_TAG parent;
  MarvoEnv_ptr src_env;            // the environment of the source model
  void* src_model;                 // the model translated (its type is the translation's)
  BrelanTranslateOpt_ptr options;  // private copy of the options, or null
  BrelanTranslateMap_ptr map;      // the bijections (a composite map in a composite)
  void* dst_model;                 // null until translated; an Object, owned
  MarvoEnv_ptr dst_env;            // the fresh destination environment, or null
  cmp_struct_ptr dst_cmps;         // the compile status of dst_env
  void (*translate)(BrelanTranslateBase_ptr self);
  Prop_ptr (*trans_prop)(BrelanTranslateBase_ptr self, Prop_ptr prop);
  void (*trans_trace)(BrelanTranslateBase_ptr self);
  void* (*get_dst_model)(BrelanTranslateBase_ptr self);
  MarvoEnv_ptr (*get_src_env)(BrelanTranslateBase_ptr self);
  void* (*get_src_model)(BrelanTranslateBase_ptr self);
  MarvoEnv_ptr (*get_dst_env)(BrelanTranslateBase_ptr self);
  cmp_struct_ptr (*get_dst_cmps)(BrelanTranslateBase_ptr self);
  BrelanTranslateOpt_ptr (*get_opt)(BrelanTranslateBase_ptr self);
  BrelanTranslateMap_ptr (*get_map)(BrelanTranslateBase_ptr self);
  bool (*is_dst_abstract)(BrelanTranslateBase_ptr self);
};

struct BrelanTranslateComp_TAG {
  BrelanTranslateBase_TAG parent;
  Olist_ptr steps;  // the step translations in chain order (the list owned)
};

void brelan_translate_opt_init(BrelanTranslateOpt_ptr self);
void brelan_translate_opt_deinit(BrelanTranslateOpt_ptr self);
void brelan_translate_map_init(BrelanTranslateMap_ptr self);
void brelan_translate_map_deinit(BrelanTranslateMap_ptr self);
void brelan_translate_base_init(BrelanTranslateBase_ptr self, MarvoEnv_ptr src_env, void* src_model,
                                BrelanTranslateOpt_ptr options, bool with_dst_env);
void brelan_translate_base_deinit(BrelanTranslateBase_ptr self);

#endif
