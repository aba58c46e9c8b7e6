// The normaliser of the HRELTL kinds: the node rebuilt, through the node
// manager's hash-consing, from its normalised children.
#include "bdd/util.h"
#include "checker/core/node/MasterNormalizer_private.h"
#include "checker/core/node/node_env.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"

namespace {

node_ptr normalizer_hreltl_normalize_node(NormalizerBase_ptr self, node_ptr node) {
  NodeMgr_ptr nodes = node_env_node_mgr(EnvObject_get_environment(ENV_OBJECT(self)));
  // The second child first, as the core normaliser goes.
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(node));
  node_ptr left = normalizer_base_throw_normalize_node(self, car(node));
  return NodeMgr_find_node(nodes, node_get_type(node), left, right);
}

}  // namespace

NormalizerBase_ptr NormalizerHreltl_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<NormalizerBase_ptr>(MMalloc(sizeof(NormalizerBase_TAG)));
  normalizer_base_init(self, env, name, NODE_HRELTL_KIND_FIRST, NODE_HRELTL_KIND_LAST - NODE_HRELTL_KIND_FIRST + 1,
                       false);
  self->normalize_node = normalizer_hreltl_normalize_node;
  return self;
}
