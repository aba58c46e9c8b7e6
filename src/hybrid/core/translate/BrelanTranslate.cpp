// The translation framework: options, bijection maps and their chains,
// the translation base and the composite translation.
#include <unordered_set>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "hybrid/core/translate/BrelanTranslate_private.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// Provides the maps, options and function-pointer dispatch that concrete translations build on.
// Public functions call through slots stored in each record; init fills the slots with defaults,
// and a derived record overwrites them afterwards. A map keeps two association tables per kind,
// one for each direction, and a chain map answers by walking the maps of its steps and caching the
// result. A composition owns no environment or model: it forwards to its first step for the source
// side and to its last for the destination side. The destination model is built when first asked
// for.
int checked_kind(int kind) {
  if (kind < 0 || kind > 2) error_unreachable_code();
  return kind;
}

// ---- Options ------------------------------------------------------------------------

void opt_finalize(Object_ptr object, void*) {
  // Deinit releases what the record holds, then the record itself goes. MMfree fits only records
  // made by BrelanTranslateOpt_create; types allocated otherwise install their own finalizer.
  brelan_translate_opt_deinit(BRELAN_TRANSLATE_OPT(object));
  MMfree(object);
}

// Plain options carry no values, so a fresh object is a full copy. Derived options with fields
// need their own copy slot.
Object_ptr opt_copy(const Object_ptr) { return OBJECT(BrelanTranslateOpt_create()); }

// ---- Maps ----------------------------------------------------------------------------

void* map_get_dst(BrelanTranslateMap_ptr self, void* object, int kind) {
  return find_assoc(self->src2dst[checked_kind(kind)], object);
}

void* map_get_src(BrelanTranslateMap_ptr self, void* object, int kind) {
  return find_assoc(self->dst2src[checked_kind(kind)], object);
}

void map_finalize(Object_ptr object, void*) {
  brelan_translate_map_deinit(BRELAN_TRANSLATE_MAP(object));
  MMfree(object);
}

// Writes both directions together so that lookups from either side agree. The kind is not checked
// here: callers pass a constant or a loop index from 0 to 2.
void add_pair(BrelanTranslateMap_ptr self, int kind, void* src, void* dst) {
  insert_assoc(self->src2dst[kind], src, dst);
  insert_assoc(self->dst2src[kind], dst, src);
}

// A chain answers only when every step does; only complete answers are
// cached, so a step that learns a pair later is asked again.
void* comp_get_dst(BrelanTranslateMap_ptr map, void* object, int kind) {
  auto* self = reinterpret_cast<BrelanTranslateCompMap_ptr>(map);
  void* cached = find_assoc(map->src2dst[checked_kind(kind)], object);
  if (cached != nullptr) return cached;
  void* x = object;
  // Walks from the first step to the last. If the first map has a -> b and the second b -> c,
  // asking for a gives b, then c, and a -> c is cached in the chain's own table. With no maps the
  // object itself comes back.
  for (int i = 0; i < self->count && x != nullptr; ++i) x = self->maps[i]->get_dst(self->maps[i], x, kind);
  if (x != nullptr) insert_assoc(map->src2dst[kind], object, x);
  return x;
}

void* comp_get_src(BrelanTranslateMap_ptr map, void* object, int kind) {
  auto* self = reinterpret_cast<BrelanTranslateCompMap_ptr>(map);
  void* cached = find_assoc(map->dst2src[checked_kind(kind)], object);
  if (cached != nullptr) return cached;
  void* x = object;
  // The reverse walk starts at the last step: with a -> b and b -> c, asking for the source of c
  // gives b, then a. This answer is cached only in dst2src, so the two directions fill
  // independently.
  for (int i = self->count - 1; i >= 0 && x != nullptr; --i) x = self->maps[i]->get_src(self->maps[i], x, kind);
  if (x != nullptr) insert_assoc(map->dst2src[kind], object, x);
  return x;
}

void comp_map_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanTranslateCompMap_ptr>(object);
  // Only the array is freed. The maps in it belong to the steps and may already be gone, so they
  // are not touched here.
  MMfree(self->maps);
  brelan_translate_map_deinit(BRELAN_TRANSLATE_MAP(self));
  MMfree(self);
}

// ---- Translations ---------------------------------------------------------------------

[[noreturn]] void pure_virtual(BrelanTranslateBase_ptr self) {
  // Does not return, which is why the defaults below can declare a result and yet have no return
  // statement.
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(self->src_env),
                          "BrelanTranslateBase: Pure virtual method not implemented\n");
}

void base_translate(BrelanTranslateBase_ptr self) { pure_virtual(self); }
Prop_ptr base_trans_prop(BrelanTranslateBase_ptr self, Prop_ptr) { pure_virtual(self); }
void base_trans_trace(BrelanTranslateBase_ptr self) { pure_virtual(self); }
bool base_is_dst_abstract(BrelanTranslateBase_ptr self) { pure_virtual(self); }
void* base_get_dst_model(BrelanTranslateBase_ptr self) {
  // Translates on first demand. The translate slot is expected to leave its result in dst_model;
  // once that is set, later calls return it without translating again.
  if (self->dst_model == nullptr) self->translate(self);
  return self->dst_model;
}
MarvoEnv_ptr base_get_src_env(BrelanTranslateBase_ptr self) { return self->src_env; }
void* base_get_src_model(BrelanTranslateBase_ptr self) { return self->src_model; }
MarvoEnv_ptr base_get_dst_env(BrelanTranslateBase_ptr self) { return self->dst_env; }
cmp_struct_ptr base_get_dst_cmps(BrelanTranslateBase_ptr self) { return self->dst_cmps; }
BrelanTranslateOpt_ptr base_get_opt(BrelanTranslateBase_ptr self) { return self->options; }
BrelanTranslateMap_ptr base_get_map(BrelanTranslateBase_ptr self) { return self->map; }

void base_finalize(Object_ptr object, void*) {
  brelan_translate_base_deinit(BRELAN_TRANSLATE_BASE(object));
  MMfree(object);
}

// The list must not be empty, as there is no fallback element. The order of the steps matters: the
// first one holds the source side and the last one the destination side.
BrelanTranslateBase_ptr step_at(BrelanTranslateComp_ptr self, bool last) {
  return static_cast<BrelanTranslateBase_ptr>(Oiter_element(last ? Olist_last(self->steps) : Olist_first(self->steps)));
}
// Valid because the base record sits at the start of the composition, the same layout that the
// object casts depend on.
BrelanTranslateComp_ptr comp_of(BrelanTranslateBase_ptr self) {
  return reinterpret_cast<BrelanTranslateComp_ptr>(self);
}

MarvoEnv_ptr comp_get_src_env(BrelanTranslateBase_ptr self) {
  return BrelanTranslateBase_get_src_env(step_at(comp_of(self), false));
}
void* comp_get_src_model(BrelanTranslateBase_ptr self) {
  return BrelanTranslateBase_get_src_model(step_at(comp_of(self), false));
}
// Asks through the last step's slot, so that step may translate now. The composition's own
// dst_model stays null, and its destruction therefore does not free a model that belongs to the
// step.
void* comp_get_dst_model(BrelanTranslateBase_ptr self) {
  return BrelanTranslateBase_get_dst_model(step_at(comp_of(self), true));
}
MarvoEnv_ptr comp_get_dst_env(BrelanTranslateBase_ptr self) {
  return BrelanTranslateBase_get_dst_env(step_at(comp_of(self), true));
}
cmp_struct_ptr comp_get_dst_cmps(BrelanTranslateBase_ptr self) {
  return BrelanTranslateBase_get_dst_cmps(step_at(comp_of(self), true));
}
// One abstract step is enough to make the whole composition abstract; it is exact only when each
// step is.
bool comp_is_dst_abstract(BrelanTranslateBase_ptr self) {
  for (auto* step : Olist_range<BrelanTranslateBase_ptr>(comp_of(self)->steps)) {
    if (BrelanTranslateBase_is_dst_abstract(step)) return true;
  }
  return false;
}
Prop_ptr comp_trans_prop(BrelanTranslateBase_ptr self, Prop_ptr prop) {
  // The chain map is asked first, so a property that every step has already translated is found
  // without calling the steps.
  auto* known = static_cast<Prop_ptr>(BrelanTranslateMap_get_dst(self->map, prop, BRELAN_TRANSLATE_PROP));
  if (known != nullptr) return known;
  Prop_ptr p = prop;
  for (auto* step : Olist_range<BrelanTranslateBase_ptr>(comp_of(self)->steps)) {
    // Each step receives the property produced by the step before it, so the order of the list is
    // essential. No pair is added here: the next lookup succeeds through the chain if the steps
    // recorded their own pairs, as n2m_trans_prop does.
    p = BrelanTranslateBase_trans_prop(step, p);
  }
  return p;
}

void comp_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanTranslateComp_ptr>(object);
  // Destroys the composition's own list, not the translations in it, which stay with their owner.
  Olist_destroy(self->steps);
  brelan_translate_base_deinit(BRELAN_TRANSLATE_BASE(self));
  MMfree(self);
}

}  // namespace

// ---- Options ------------------------------------------------------------------------------

void brelan_translate_opt_init(BrelanTranslateOpt_ptr self) {
  // object_init must come first, because the lines after it replace slots of the object header.
  // Derived options do the same again after calling this function.
  object_init(OBJECT(self));
  OBJECT(self)->finalize = opt_finalize;
  OBJECT(self)->copy = opt_copy;
}
void brelan_translate_opt_deinit(BrelanTranslateOpt_ptr self) { object_deinit(OBJECT(self)); }
BrelanTranslateOpt_ptr BrelanTranslateOpt_create() {
  auto* self = static_cast<BrelanTranslateOpt_ptr>(MMalloc(sizeof(BrelanTranslateOpt_TAG)));
  brelan_translate_opt_init(self);
  return self;
}
void BrelanTranslateOpt_destroy(BrelanTranslateOpt_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- Maps ---------------------------------------------------------------------------------

void brelan_translate_map_init(BrelanTranslateMap_ptr self) {
  // Prepares a plain map with six empty tables: three kinds, two directions. A chain map uses the
  // same tables as its cache and only swaps the two lookup slots.
  object_init(OBJECT(self));
  OBJECT(self)->finalize = map_finalize;
  for (int k = 0; k < 3; ++k) {
    self->src2dst[k] = new_assoc();
    self->dst2src[k] = new_assoc();
  }
  self->get_dst = map_get_dst;
  self->get_src = map_get_src;
}

void brelan_translate_map_deinit(BrelanTranslateMap_ptr self) {
  for (int k = 0; k < 3; ++k) {
    // Frees the tables but not the objects in them; mapped properties are destroyed earlier, in
    // brelan_translate_base_deinit.
    free_assoc(self->src2dst[k]);
    free_assoc(self->dst2src[k]);
  }
  object_deinit(OBJECT(self));
}

BrelanTranslateMap_ptr BrelanTranslateMap_create() {
  auto* self = static_cast<BrelanTranslateMap_ptr>(MMalloc(sizeof(BrelanTranslateMap_TAG)));
  brelan_translate_map_init(self);
  return self;
}
void BrelanTranslateMap_destroy(BrelanTranslateMap_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void BrelanTranslateMap_add_symb_bijection(BrelanTranslateMap_ptr self, node_ptr src, node_ptr dst) {
  add_pair(self, BRELAN_TRANSLATE_SYMBOL, src, dst);
}
void BrelanTranslateMap_add_prop_bijection(BrelanTranslateMap_ptr self, Prop_ptr src, Prop_ptr dst) {
  add_pair(self, BRELAN_TRANSLATE_PROP, src, dst);
}
void BrelanTranslateMap_add_trace_bijection(BrelanTranslateMap_ptr self, void* src, void* dst) {
  add_pair(self, BRELAN_TRANSLATE_TRACE, src, dst);
}
// The arguments must form a stored pair. Each table is cleared by its own key, so a mismatched
// pair would leave one half of two different entries behind.
void BrelanTranslateMap_remove_symb_bijection(BrelanTranslateMap_ptr self, node_ptr src, node_ptr dst) {
  remove_assoc(self->src2dst[BRELAN_TRANSLATE_SYMBOL], src);
  remove_assoc(self->dst2src[BRELAN_TRANSLATE_SYMBOL], dst);
}

// Goes through the slot, so callers need not know whether they hold a plain map or a chain.
void* BrelanTranslateMap_get_dst(BrelanTranslateMap_ptr self, void* src, int kind) {
  return self->get_dst(self, src, kind);
}
void* BrelanTranslateMap_get_src(BrelanTranslateMap_ptr self, void* dst, int kind) {
  return self->get_src(self, dst, kind);
}
node_ptr BrelanTranslateMap_get_dst_symbol(BrelanTranslateMap_ptr self, node_ptr src) {
  return static_cast<node_ptr>(BrelanTranslateMap_get_dst(self, src, BRELAN_TRANSLATE_SYMBOL));
}
Prop_ptr BrelanTranslateMap_get_dst_prop(BrelanTranslateMap_ptr self, Prop_ptr src) {
  return static_cast<Prop_ptr>(BrelanTranslateMap_get_dst(self, src, BRELAN_TRANSLATE_PROP));
}
void* BrelanTranslateMap_get_dst_trace(BrelanTranslateMap_ptr self, void* src) {
  return BrelanTranslateMap_get_dst(self, src, BRELAN_TRANSLATE_TRACE);
}
node_ptr BrelanTranslateMap_get_src_symbol(BrelanTranslateMap_ptr self, node_ptr dst) {
  return static_cast<node_ptr>(BrelanTranslateMap_get_src(self, dst, BRELAN_TRANSLATE_SYMBOL));
}
Prop_ptr BrelanTranslateMap_get_src_prop(BrelanTranslateMap_ptr self, Prop_ptr dst) {
  return static_cast<Prop_ptr>(BrelanTranslateMap_get_src(self, dst, BRELAN_TRANSLATE_PROP));
}
void* BrelanTranslateMap_get_src_trace(BrelanTranslateMap_ptr self, void* dst) {
  return BrelanTranslateMap_get_src(self, dst, BRELAN_TRANSLATE_TRACE);
}

node_ptr BrelanTranslateMap_trans_expr(BrelanTranslateMap_ptr self, MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env,
                                       node_ptr expr) {
  // Symbols are replaced first, while the expression still belongs to the source environment and
  // matches the table's keys; only then is it moved. The table is read directly, not through
  // get_dst, so a chain contributes only pairs already cached, for instance by
  // BrelanTranslateCompMap_update.
  node_ptr replaced = brelan_utils_replace_expr(src_env, expr, self->src2dst[BRELAN_TRANSLATE_SYMBOL]);
  return E2E_port_node(src_env, dst_env, replaced);
}

// Returns the destinations if values is true, otherwise the sources. A destination shared by two
// sources appears twice, so a caller that frees the entries must remove duplicates. The caller
// destroys the vector.
Vector_ptr BrelanTranslateMap_get_obj_vec(BrelanTranslateMap_ptr self, int kind, bool values) {
  Vector_ptr result = Vector_create();
  for (const auto& [src, dst] : assoc_entries<void*, void*>(self->src2dst[checked_kind(kind)])) {
    Vector_push(result, values ? dst : src);
  }
  return result;
}

void BrelanTranslateMap_print_symbol_map(BrelanTranslateMap_ptr self, MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env) {
  for (const auto& [src, dst] : assoc_entries<node_ptr, node_ptr>(self->src2dst[BRELAN_TRANSLATE_SYMBOL])) {
    // Each side is printed with the stream and printer of its own environment, since the two
    // symbols belong to different ones.
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(src_env), MarvoEnv_get_wff_printer(src_env), "%N\t\t", src);
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(dst_env), MarvoEnv_get_wff_printer(dst_env), "%N\n", dst);
  }
}

// Gives a plain map that no longer depends on the steps of a chain. For a chain, the keys are
// those cached so far.
BrelanTranslateMap_ptr BrelanTranslateMap_copy_assoc(BrelanTranslateMap_ptr self) {
  BrelanTranslateMap_ptr copy = BrelanTranslateMap_create();
  for (int k = 0; k < 3; ++k) {
    for (const auto& [src, dst] : assoc_entries<void*, void*>(self->src2dst[k])) {
      // Asks the map again instead of taking the stored value, and skips keys without an answer,
      // so no null enters the copy.
      void* target = BrelanTranslateMap_get_dst(self, src, k);
      if (target != nullptr) add_pair(copy, k, src, target);
    }
  }
  return copy;
}

BrelanTranslateCompMap_ptr BrelanTranslateCompMap_create(Olist_ptr maps) {
  auto* self = static_cast<BrelanTranslateCompMap_ptr>(MMalloc(sizeof(BrelanTranslateCompMap_TAG)));
  BrelanTranslateMap_ptr base = BRELAN_TRANSLATE_MAP(self);
  brelan_translate_map_init(base);
  OBJECT(self)->finalize = comp_map_finalize;
  // Set after the init, which installed the plain lookups. Without this the chain would see only
  // its own cache and never ask the steps.
  base->get_dst = comp_get_dst;
  base->get_src = comp_get_src;
  self->count = Olist_get_size(maps);
  // The extra slot keeps the request above zero bytes when the list is empty.
  self->maps = static_cast<BrelanTranslateMap_ptr*>(MMalloc(sizeof(BrelanTranslateMap_ptr) * (self->count + 1)));
  int i = 0;
  for (auto* m : Olist_range<BrelanTranslateMap_ptr>(maps)) self->maps[i++] = m;
  return self;
}

void BrelanTranslateCompMap_destroy(BrelanTranslateCompMap_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Needed after pairs were removed from or changed in a step: a cached answer is returned without
// asking the steps, so it would otherwise stay stale.
void BrelanTranslateCompMap_update(BrelanTranslateCompMap_ptr self) {
  BrelanTranslateMap_ptr base = BRELAN_TRANSLATE_MAP(self);
  for (int k = 0; k < 3; ++k) {
    clear_assoc(base->src2dst[k]);
    clear_assoc(base->dst2src[k]);
  }
  if (self->count == 0) return;
  for (int k = 0; k < 3; ++k) {
    // Refills the forward tables from the first map's stored sources; those that a later step
    // cannot carry on are left out. With a -> b and c -> d in the first map and only b -> e in the
    // second, just a -> e is cached. The backward tables stay empty until comp_get_src is called.
    for (const auto& [src, dst] : assoc_entries<void*, void*>(self->maps[0]->src2dst[k])) {
      comp_get_dst(base, src, k);
    }
  }
}

// ---- Translations -------------------------------------------------------------------------

void brelan_translate_base_init(BrelanTranslateBase_ptr self, MarvoEnv_ptr src_env, void* src_model,
                                BrelanTranslateOpt_ptr options, bool with_dst_env) {
  // Called by derived translations before they set their own slots, since everything below
  // overwrites what was there. The source environment and model are kept as plain pointers and are
  // not released by the deinit, so they must outlive the translation.
  object_init(OBJECT(self));
  OBJECT(self)->finalize = base_finalize;
  self->src_env = src_env;
  self->src_model = src_model;
  // Copied through the object's own copy slot, so derived options keep their type and fields. Null
  // is allowed and stays null.
  self->options = options != nullptr ? BRELAN_TRANSLATE_OPT(Object_copy(OBJECT(options))) : nullptr;
  self->map = BrelanTranslateMap_create();
  self->dst_model = nullptr;
  self->dst_cmps = nullptr;
  // The call also fills dst_cmps, which is why that field is cleared beforehand. Without a
  // destination environment both remain null and the deinit skips them.
  self->dst_env = with_dst_env ? brelan_env_utils_create(src_env, &self->dst_cmps) : nullptr;
  // The slots for translate, properties, traces and abstraction only report an error, so a derived
  // type must replace those it wants to offer; the plain getters work as they are.
  self->translate = base_translate;
  self->trans_prop = base_trans_prop;
  self->trans_trace = base_trans_trace;
  self->get_dst_model = base_get_dst_model;
  self->get_src_env = base_get_src_env;
  self->get_src_model = base_get_src_model;
  self->get_dst_env = base_get_dst_env;
  self->get_dst_cmps = base_get_dst_cmps;
  self->get_opt = base_get_opt;
  self->get_map = base_get_map;
  self->is_dst_abstract = base_is_dst_abstract;
}

void brelan_translate_base_deinit(BrelanTranslateBase_ptr self) {
  // A composition has no destination environment and skips this block, so properties cached in its
  // chain map are left to the step that made them.
  if (self->dst_env != nullptr) {
    // The destination properties are the translation's unless the
    // destination's database adopted them; each is destroyed once, also
    // when two source properties map to it.
    Vector_ptr props = BrelanTranslateMap_get_obj_vec(self->map, BRELAN_TRANSLATE_PROP, true);
    const bool has_db = MarvoEnv_has_value(self->dst_env, ENV_PROP_DB);
    std::unordered_set<Prop_ptr> done;
    for (std::uint64_t i = 0; i < Vector_size(props); ++i) {
      auto* p = static_cast<Prop_ptr>(Vector_get(props, i));
      // A property already in the set was handled in an earlier round; insert reports this and
      // prevents a second destruction.
      if (p == nullptr || !done.insert(p).second) continue;
      if (has_db && PropDbAccessor_is_prop_registered(MarvoEnv_get_prop_db(self->dst_env), p)) continue;
      Prop_destroy(p);
    }
    Vector_destroy(props);
  }
  BrelanTranslateMap_destroy(self->map);
  if (self->options != nullptr) BrelanTranslateOpt_destroy(self->options);
  // The model goes before the environment it was built in. It is destroyed through its object
  // header, so whatever a translation stores in dst_model must begin with one.
  if (self->dst_model != nullptr) Object_destroy(static_cast<Object_ptr>(self->dst_model), nullptr);
  if (self->dst_env != nullptr) brelan_env_utils_destroy(self->dst_env, self->dst_cmps);
  object_deinit(OBJECT(self));
}

// Gives a bare translation with a destination environment. Its translate slot still ends in an
// internal error until the caller replaces it.
BrelanTranslateBase_ptr BrelanTranslateBase_create(MarvoEnv_ptr src_env, void* src_model,
                                                   BrelanTranslateOpt_ptr options) {
  auto* self = static_cast<BrelanTranslateBase_ptr>(MMalloc(sizeof(BrelanTranslateBase_TAG)));
  brelan_translate_base_init(self, src_env, src_model, options, true);
  return self;
}

void BrelanTranslateBase_destroy(BrelanTranslateBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }
// Runs the slot unconditionally. BrelanTranslateBase_get_dst_model is the way to obtain the model
// without risking a second run.
void BrelanTranslateBase_translate(BrelanTranslateBase_ptr self) { self->translate(self); }
Prop_ptr BrelanTranslateBase_trans_prop(BrelanTranslateBase_ptr self, Prop_ptr prop) {
  return self->trans_prop(self, prop);
}
void BrelanTranslateBase_trans_trace(BrelanTranslateBase_ptr self) { self->trans_trace(self); }
void* BrelanTranslateBase_get_dst_model(BrelanTranslateBase_ptr self) { return self->get_dst_model(self); }
MarvoEnv_ptr BrelanTranslateBase_get_src_env(BrelanTranslateBase_ptr self) { return self->get_src_env(self); }
void* BrelanTranslateBase_get_src_model(BrelanTranslateBase_ptr self) { return self->get_src_model(self); }
MarvoEnv_ptr BrelanTranslateBase_get_dst_env(BrelanTranslateBase_ptr self) { return self->get_dst_env(self); }
cmp_struct_ptr BrelanTranslateBase_get_dst_cmps(BrelanTranslateBase_ptr self) { return self->get_dst_cmps(self); }
BrelanTranslateOpt_ptr BrelanTranslateBase_get_opt(BrelanTranslateBase_ptr self) { return self->get_opt(self); }
BrelanTranslateMap_ptr BrelanTranslateBase_get_map(BrelanTranslateBase_ptr self) { return self->get_map(self); }
bool BrelanTranslateBase_is_dst_abstract(BrelanTranslateBase_ptr self) { return self->is_dst_abstract(self); }

// The list must hold at least one step, since the first is read at once. The list is copied, but
// the steps are not, so they have to live as long as the composition is used.
BrelanTranslateComp_ptr BrelanTranslateComp_create(Olist_ptr steps) {
  auto* self = static_cast<BrelanTranslateComp_ptr>(MMalloc(sizeof(BrelanTranslateComp_TAG)));
  auto* first = static_cast<BrelanTranslateBase_ptr>(Oiter_element(Olist_first(steps)));
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  // No options and no destination environment: the base part then owns nothing of the steps, and
  // its deinit releases only the map.
  brelan_translate_base_init(base, BrelanTranslateBase_get_src_env(first), BrelanTranslateBase_get_src_model(first),
                             nullptr, false);
  OBJECT(self)->finalize = comp_finalize;
  self->steps = Olist_copy(steps);
  Olist_ptr maps = Olist_create();
  for (auto* step : Olist_range<BrelanTranslateBase_ptr>(steps)) Olist_append(maps, BrelanTranslateBase_get_map(step));
  // The init made a plain map, which is released before the chain takes its place. The chain keeps
  // the steps' map pointers in list order, so the temporary list can go afterwards.
  BrelanTranslateMap_destroy(base->map);
  base->map = BRELAN_TRANSLATE_MAP(BrelanTranslateCompMap_create(maps));
  Olist_destroy(maps);
  // The translate and trans_trace slots are not replaced and still report an error: a composition
  // is not run itself, its model comes from the last step through get_dst_model.
  base->trans_prop = comp_trans_prop;
  base->get_src_env = comp_get_src_env;
  base->get_src_model = comp_get_src_model;
  base->get_dst_model = comp_get_dst_model;
  base->get_dst_env = comp_get_dst_env;
  base->get_dst_cmps = comp_get_dst_cmps;
  base->is_dst_abstract = comp_is_dst_abstract;
  return self;
}

void BrelanTranslateComp_destroy(BrelanTranslateComp_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Iterates over the composition's own list in order of application; the iterator must not be used
// after the composition is destroyed.
Oiter BrelanTranslateComp_get_trans_list_iter(BrelanTranslateComp_ptr self) { return Olist_first(self->steps); }
