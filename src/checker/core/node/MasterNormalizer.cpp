// The master normaliser, the normaliser base and the core and PSL
// normalisers.
#include <cstddef>

#include "bdd/util.h"
#include "checker/core/node/MasterNormalizer_private.h"
#include "checker/core/node/node_env.h"

// ---------------------------------------------------------------- master

static void master_normalizer_finalize(Object_ptr object, void*) {
  MasterNormalizer_ptr self = MASTER_NORMALIZER(object);
  master_normalizer_deinit(self);
  MMfree(self);
}

MasterNormalizer_ptr MasterNormalizer_create(MarvoEnv_ptr env) {
  MasterNormalizer_ptr self = (MasterNormalizer_ptr)MMalloc(sizeof(MasterNormalizer_TAG));
  master_normalizer_init(self, env);
  return self;
}

void MasterNormalizer_destroy(MasterNormalizer_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void master_normalizer_init(MasterNormalizer_ptr self, MarvoEnv_ptr env) {
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  self->cache = new NormalizerMemo();
  OBJECT(self)->finalize = master_normalizer_finalize;
  // Copying a master normaliser would need walker copies it cannot make.
  OBJECT(self)->copy = node_walker_copy;
}

void master_normalizer_deinit(MasterNormalizer_ptr self) {
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  delete self->cache;
  self->cache = nullptr;
}

// ---------------------------------------------------------------- memo

namespace {

// Slots of the memo at the start and kept from one call to the next.
constexpr std::size_t kMemoSlots = 64;
constexpr std::size_t kKeptSlots = 2048;

}  // namespace

NormalizerMemo::NormalizerMemo() : slots(kMemoSlots, Slot{Nil, Nil, 0}) {}

std::size_t NormalizerMemo::home(node_ptr node) const {
  // Fibonacci hashing of the record address: records lie 40 bytes apart.
  const auto word = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node) >> 3);
  return static_cast<std::size_t>((word * UINT64_C(0x9E3779B97F4A7C15)) >> 32) & (slots.size() - 1);
}

node_ptr NormalizerMemo::find(node_ptr node) const {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = home(node);; i = (i + 1) & mask) {
    const Slot& slot = slots[i];
    if (slot.stamp != stamp) return Nil;
    if (slot.key == node) return slot.value;
  }
}

void NormalizerMemo::insert(node_ptr node, node_ptr value) {
  // At most half full, so that a probe ends soon at a free slot.
  if (2 * (used + 1) > slots.size()) grow();
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = home(node);; i = (i + 1) & mask) {
    Slot& slot = slots[i];
    if (slot.stamp != stamp) {
      slot = Slot{node, value, stamp};
      ++used;
      return;
    }
    if (slot.key == node) {
      slot.value = value;
      return;
    }
  }
}

void NormalizerMemo::grow() {
  std::vector<Slot> old(2 * slots.size(), Slot{Nil, Nil, 0});
  old.swap(slots);
  used = 0;
  for (const Slot& slot : old) {
    if (slot.stamp == stamp) insert(slot.key, slot.value);
  }
}

void NormalizerMemo::forget() {
  used = 0;
  if (slots.size() > kKeptSlots) {
    std::vector<Slot>(kMemoSlots, Slot{Nil, Nil, 0}).swap(slots);
  } else if (++stamp == 0) {
    // The stamps wrapped: the old ones must not pass for the new calls'.
    for (Slot& slot : slots) slot.stamp = 0;
    stamp = 1;
  }
}

// ---------------------------------------------------------------- master

node_ptr MasterNormalizer_normalize_node(MasterNormalizer_ptr self, node_ptr node) {
  // The memo lives for one top-level call, also when a report leaves it.
  struct CallMemo {
    NormalizerMemo* memo;
    ~CallMemo() { memo->forget(); }
  } call{self->cache};
  return master_normalizer_normalize_node(self, node);
}

node_ptr master_normalizer_normalize_node(MasterNormalizer_ptr self, node_ptr node) {
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
    if (NodeWalker_can_handle(w, node)) {
      return NormalizerBase_normalize_node(NORMALIZER_BASE(w), node);
    }
  }
  // A kind that nobody handles must not silently vanish from the tree.
  if (node != Nil && node != NODE_NO_VALUE) {
    node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(self)),
                            "MasterNormalizer: no normalizer handles nodes of kind %d\n", node_get_type(node));
  }
  return Nil;
}

node_ptr MasterNormalizer_lookup_cache(MasterNormalizer_ptr self, node_ptr node) { return self->cache->find(node); }

void MasterNormalizer_insert_cache(MasterNormalizer_ptr self, node_ptr node, node_ptr result) {
  self->cache->insert(node, result);
}

// ---------------------------------------------------------------- base

static void normalizer_base_finalize(Object_ptr object, void*) {
  NormalizerBase_ptr self = NORMALIZER_BASE(object);
  normalizer_base_deinit(self);
  MMfree(self);
}

NormalizerBase_ptr NormalizerBase_create(MarvoEnv_ptr env, const char* name, int low, size_t num) {
  NormalizerBase_ptr self = (NormalizerBase_ptr)MMalloc(sizeof(NormalizerBase_TAG));
  normalizer_base_init(self, env, name, low, num, true);
  return self;
}

void normalizer_base_init(NormalizerBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                          bool can_handle_null) {
  node_walker_init(NODE_WALKER(self), env, name, low, num, can_handle_null);
  OBJECT(self)->finalize = normalizer_base_finalize;
  self->normalize_node = normalizer_base_normalize_node;
}

void normalizer_base_deinit(NormalizerBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

node_ptr NormalizerBase_normalize_node(NormalizerBase_ptr self, node_ptr node) {
  MasterNormalizer_ptr master = MASTER_NORMALIZER(NODE_WALKER(self)->master);
  if (master != nullptr) {
    node_ptr memo = MasterNormalizer_lookup_cache(master, node);
    if (memo != Nil) return memo;
  }
  node_ptr result = self->normalize_node(self, node);
  if (master != nullptr) MasterNormalizer_insert_cache(master, node, result);
  return result;
}

node_ptr normalizer_base_throw_normalize_node(NormalizerBase_ptr self, node_ptr node) {
  if (NodeWalker_can_handle(NODE_WALKER(self), node)) {
    return NormalizerBase_normalize_node(self, node);
  }
  MasterNormalizer_ptr master = MASTER_NORMALIZER(NODE_WALKER(self)->master);
  if (master == nullptr) {
    node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(self)),
                            "Normalizer '%s' meets a node of kind %d outside its range and has "
                            "no master\n",
                            NodeWalker_get_name(NODE_WALKER(self)), node_get_type(node));
  }
  return master_normalizer_normalize_node(master, node);
}

node_ptr normalizer_base_normalize_node(NormalizerBase_ptr self, node_ptr) {
  node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(self)),
                          "NormalizerBase: Pure virtual method normalize_node not implemented\n");
}

// ---------------------------------------------------------------- core

NormalizerBase_ptr NormalizerCore_create(MarvoEnv_ptr env, const char* name) {
  NormalizerBase_ptr self = (NormalizerBase_ptr)MMalloc(sizeof(NormalizerBase_TAG));
  normalizer_base_init(self, env, name, NODE_CORE_KIND_FIRST, NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1, true);
  self->normalize_node = normalizer_core_normalize_node;
  return self;
}

node_ptr normalizer_core_normalize_node(NormalizerBase_ptr self, node_ptr node) {
  if (node == Nil || node == NODE_NO_VALUE) return node;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = node_env_node_mgr(env);

  switch (node_get_type(node)) {
    case FAILURE:
    case BOOLEAN:
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
    case BIT:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      // Leaves: children taken as they are.
      return NodeMgr_find_atom(nodes, node);

    case BDD:
    case INTERNAL_ARRAY_STRUCT:
    case SYNTAX_ERROR:
      // Their words are a decision diagram, array data, or file and line
      // texts and numbers, not trees of nodes: taken as they are.
      return NodeMgr_find_atom(nodes, node);

    case GOTO:
      // The right word is an integer.
      return NodeMgr_find_node(nodes, GOTO, normalizer_base_throw_normalize_node(self, car(node)), cdr(node));

    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return NodeMgr_find_node(nodes, node_get_type(node), node_env_unique_word_number(env, car(node)), Nil);

    default: {
      node_ptr right = normalizer_base_throw_normalize_node(self, cdr(node));
      node_ptr left = normalizer_base_throw_normalize_node(self, car(node));
      return NodeMgr_find_node(nodes, node_get_type(node), left, right);
    }
  }
}

// ---------------------------------------------------------------- PSL

NormalizerBase_ptr NormalizerPsl_create(MarvoEnv_ptr env, const char* name) {
  NormalizerBase_ptr self = (NormalizerBase_ptr)MMalloc(sizeof(NormalizerBase_TAG));
  normalizer_base_init(self, env, name, NODE_PSL_KIND_FIRST, NODE_PSL_KIND_LAST - NODE_PSL_KIND_FIRST + 1, true);
  self->normalize_node = normalizer_psl_normalize_node;
  return self;
}

node_ptr normalizer_psl_normalize_node(NormalizerBase_ptr self, node_ptr node) {
  if (node == Nil || node == NODE_NO_VALUE) return node;
  NodeMgr_ptr nodes = node_env_node_mgr(EnvObject_get_environment(ENV_OBJECT(self)));
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(node));
  node_ptr left = normalizer_base_throw_normalize_node(self, car(node));
  return NodeMgr_find_node(nodes, node_get_type(node), left, right);
}
