// The normaliser of the contract kinds: each node rebuilt hash-consed from
// its normalised children; a port header keeps its direction word.
#include "bdd/util.h"
#include "checker/core/node/MasterNormalizer_private.h"
#include "checker/core/node/node_env.h"
#include "tool/core/walkers/TeldWalkers.h"

namespace {

node_ptr normalizer_teld_normalize_node(NormalizerBase_ptr self, node_ptr node) {
  NodeMgr_ptr nodes = node_env_node_mgr(EnvObject_get_environment(ENV_OBJECT(self)));
  const int kind = node_get_type(node);
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(node));
  // The first word of a port header is the direction number, not a node.
  node_ptr left = kind == TELD_IO_PORT ? car(node) : normalizer_base_throw_normalize_node(self, car(node));
  return NodeMgr_find_node(nodes, kind, left, right);
}

}  // namespace

NormalizerBase_ptr NormalizerTeld_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<NormalizerBase_ptr>(MMalloc(sizeof(NormalizerBase_TAG)));
  normalizer_base_init(self, env, name, TELD_KIND_FIRST, TELD_KIND_LAST - TELD_KIND_FIRST + 1, false);
  self->normalize_node = normalizer_teld_normalize_node;
  return self;
}
