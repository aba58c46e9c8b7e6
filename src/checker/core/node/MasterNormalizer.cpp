// The master normaliser, the normaliser base and the core and PSL
// normalisers.
#include <cstddef>

#include "bdd/util.h"
#include "checker/core/node/MasterNormalizer_private.h"
#include "checker/core/node/node_env.h"
#include "kit/Assert.h"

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

// Entries of a call beyond which its storage is not kept for the next.
constexpr std::size_t kKeptEntries = 1024;

}  // namespace

node_ptr NormalizerMemo::find(node_ptr node) const {
  if (node == Nil) return Nil;
  const node_ptr* value = table.find(node);
  return value == nullptr ? Nil : *value;
}

void NormalizerMemo::insert(node_ptr node, node_ptr value) {
  if (node == Nil) return;
  // One probe finds the entry or makes it; a new one grows the table.
  const std::size_t before = table.size();
  table[node] = value;
  if (table.size() != before) written.push_back(node);
}

void NormalizerMemo::forget() {
  if (written.size() > kKeptEntries) {
    table = NodeSlotMap<node_ptr>();
    std::vector<node_ptr>().swap(written);
    return;
  }
  for (node_ptr node : written) table.erase(node);
  written.clear();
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
  // A normal form made before is taken as it is: without this, every name
  // of a hierarchy (a chain of DOT nodes as deep as the hierarchy) would be
  // walked whole at each look-up, concatenation and port.
  NodeMgr_ptr nodes = node_env_node_mgr(EnvObject_get_environment(ENV_OBJECT(self)));
  if (node != Nil && node != NODE_NO_VALUE && node_has_normal_mark(node) && NodeMgr_holds(nodes, node)) return node;
  MasterNormalizer_ptr master = MASTER_NORMALIZER(NODE_WALKER(self)->master);
  if (master != nullptr) {
    node_ptr memo = MasterNormalizer_lookup_cache(master, node);
    if (memo != Nil) return memo;
  }
  node_ptr result = self->normalize_node(self, node);
  if (master != nullptr) MasterNormalizer_insert_cache(master, node, result);
  // Every normaliser rebuilds the node through the manager's hash-consing
  // from normalised children (or keeps words that are no nodes), so the
  // found node it returns is its own normal form.
  if (result != Nil && result != NODE_NO_VALUE && node_is_found(result)) {
    TELD_ASSERT(NodeMgr_holds(nodes, result));
    node_mark_normal(result);
  }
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
