// The translation framework of the hybrid layer: the option base, the
// bijection map between the objects (symbols, properties, traces) of a
// source and a destination model, its composite form over a chain of
// maps, the translation base every translation derives from, and the
// composite translation of a chain of translations.
//
// Ownership: a translation keeps a copy of its options, its map, its
// destination model and its destination environment, and destroys them
// with itself; the destination properties it made are destroyed with it
// unless the destination's property database has adopted them. Maps own
// their tables, not the objects in them; composites own their lists, not
// the steps.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANTRANSLATE_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANTRANSLATE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Vector.h"
#include "checker/core/utils/object.h"

enum BrelanTranslateObjKind { BRELAN_TRANSLATE_SYMBOL = 0, BRELAN_TRANSLATE_PROP = 1, BRELAN_TRANSLATE_TRACE = 2 };

// ---- Options --------------------------------------------------------------------------
typedef struct BrelanTranslateOpt_TAG* BrelanTranslateOpt_ptr;
#define BRELAN_TRANSLATE_OPT(x) (reinterpret_cast<BrelanTranslateOpt_ptr>(x))
BrelanTranslateOpt_ptr BrelanTranslateOpt_create();
void BrelanTranslateOpt_destroy(BrelanTranslateOpt_ptr self);

// ---- Maps ------------------------------------------------------------------------------
typedef struct BrelanTranslateMap_TAG* BrelanTranslateMap_ptr;
typedef struct BrelanTranslateCompMap_TAG* BrelanTranslateCompMap_ptr;
#define BRELAN_TRANSLATE_MAP(x) (reinterpret_cast<BrelanTranslateMap_ptr>(x))

BrelanTranslateMap_ptr BrelanTranslateMap_create();
// Any kind of map.
void BrelanTranslateMap_destroy(BrelanTranslateMap_ptr self);
// A second pair for the same key replaces the first.
void BrelanTranslateMap_add_symb_bijection(BrelanTranslateMap_ptr self, node_ptr src, node_ptr dst);
void BrelanTranslateMap_add_prop_bijection(BrelanTranslateMap_ptr self, Prop_ptr src, Prop_ptr dst);
void BrelanTranslateMap_add_trace_bijection(BrelanTranslateMap_ptr self, void* src, void* dst);
void BrelanTranslateMap_remove_symb_bijection(BrelanTranslateMap_ptr self, node_ptr src, node_ptr dst);
// The counterpart, null without one.
node_ptr BrelanTranslateMap_get_dst_symbol(BrelanTranslateMap_ptr self, node_ptr src);
Prop_ptr BrelanTranslateMap_get_dst_prop(BrelanTranslateMap_ptr self, Prop_ptr src);
void* BrelanTranslateMap_get_dst_trace(BrelanTranslateMap_ptr self, void* src);
node_ptr BrelanTranslateMap_get_src_symbol(BrelanTranslateMap_ptr self, node_ptr dst);
Prop_ptr BrelanTranslateMap_get_src_prop(BrelanTranslateMap_ptr self, Prop_ptr dst);
void* BrelanTranslateMap_get_src_trace(BrelanTranslateMap_ptr self, void* dst);
// The same for a kind given as a number (0 symbol, 1 property, 2 trace).
void* BrelanTranslateMap_get_dst(BrelanTranslateMap_ptr self, void* src, int kind);
void* BrelanTranslateMap_get_src(BrelanTranslateMap_ptr self, void* dst, int kind);
// expr with every mapped symbol replaced, ported into dst_env.
node_ptr BrelanTranslateMap_trans_expr(BrelanTranslateMap_ptr self, MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env,
                                       node_ptr expr);
// A new vector of the destination (values) or source objects of a kind.
Vector_ptr BrelanTranslateMap_get_obj_vec(BrelanTranslateMap_ptr self, int kind, bool values);
void BrelanTranslateMap_print_symbol_map(BrelanTranslateMap_ptr self, MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env);
// A new plain map of every pair the map resolves from its source keys.
BrelanTranslateMap_ptr BrelanTranslateMap_copy_assoc(BrelanTranslateMap_ptr self);

// maps: an Olist of the step maps in chain order (not owned).
BrelanTranslateCompMap_ptr BrelanTranslateCompMap_create(Olist_ptr maps);
void BrelanTranslateCompMap_destroy(BrelanTranslateCompMap_ptr self);
// Forgets the caches and resolves every source object of the first step.
void BrelanTranslateCompMap_update(BrelanTranslateCompMap_ptr self);

// ---- Translations ------------------------------------------------------------------------
typedef struct BrelanTranslateBase_TAG* BrelanTranslateBase_ptr;
typedef struct BrelanTranslateComp_TAG* BrelanTranslateComp_ptr;
#define BRELAN_TRANSLATE_BASE(x) (reinterpret_cast<BrelanTranslateBase_ptr>(x))

// A bare translation with a fresh destination environment; every
// operation of a concrete translation is still abstract.
BrelanTranslateBase_ptr BrelanTranslateBase_create(MarvoEnv_ptr src_env, void* src_model,
                                                   BrelanTranslateOpt_ptr options);
void BrelanTranslateBase_destroy(BrelanTranslateBase_ptr self);
void BrelanTranslateBase_translate(BrelanTranslateBase_ptr self);
Prop_ptr BrelanTranslateBase_trans_prop(BrelanTranslateBase_ptr self, Prop_ptr prop);
void BrelanTranslateBase_trans_trace(BrelanTranslateBase_ptr self);
// Translates first when that has not happened.
void* BrelanTranslateBase_get_dst_model(BrelanTranslateBase_ptr self);
MarvoEnv_ptr BrelanTranslateBase_get_src_env(BrelanTranslateBase_ptr self);
void* BrelanTranslateBase_get_src_model(BrelanTranslateBase_ptr self);
MarvoEnv_ptr BrelanTranslateBase_get_dst_env(BrelanTranslateBase_ptr self);
cmp_struct_ptr BrelanTranslateBase_get_dst_cmps(BrelanTranslateBase_ptr self);
BrelanTranslateOpt_ptr BrelanTranslateBase_get_opt(BrelanTranslateBase_ptr self);
BrelanTranslateMap_ptr BrelanTranslateBase_get_map(BrelanTranslateBase_ptr self);
bool BrelanTranslateBase_is_dst_abstract(BrelanTranslateBase_ptr self);

// steps: an Olist of translated translations in chain order (not owned).
BrelanTranslateComp_ptr BrelanTranslateComp_create(Olist_ptr steps);
void BrelanTranslateComp_destroy(BrelanTranslateComp_ptr self);
Oiter BrelanTranslateComp_get_trans_list_iter(BrelanTranslateComp_ptr self);

#endif
