// The anonymizer machinery (map, memo caches, default names, the map file)
// and the ATOM and DOT anonymizers built on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/NodeAnonymizer_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ustring.h"

namespace {

bool anon_ptr_eq(const void* a, const void* b, void*) { return a == b; }
std::uint64_t anon_ptr_hash(const void* key, void*) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key) >> 3);
}

MarvoEnv_ptr anon_env(NodeAnonymizerBase_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// Originals are normalized both on entering the map and when looked up, so that one identifier
// reached through different nodes finds the same entry.
node_ptr anon_normalize(NodeAnonymizerBase_ptr self, node_ptr id) {
  auto normalizer = MarvoEnv_get_normalizer(anon_env(self));
  return MasterNormalizer_normalize_node(normalizer, id);
}

// Stands in until a subclass sets its own is_id. It ends in an internal error because the walk and
// is_leaf both depend on the answer.
bool anon_abstract_is_id(NodeAnonymizerBase_ptr self, node_ptr) {
  std::FILE* out = node_env_output_file(node_env_stream_mgr(anon_env(self)));
  std::fprintf(out,
               "Error: NodeAnonymizerBase is an abstract class and method is_id has to be "
               "implemented by the subclasses\n");
  node_env_internal_error(anon_env(self), "%s", "invalid code");
}

bool anon_atom_is_id(NodeAnonymizerBase_ptr, node_ptr node) { return node != Nil && node_get_type(node) == ATOM; }

// A DOT is one identifier here, so a.b gets a single anonymous name; with the ATOM test the walk
// enters the DOT and names b and a separately.
bool anon_dot_is_id(NodeAnonymizerBase_ptr, node_ptr node) {
  return node != Nil && (node_get_type(node) == ATOM || node_get_type(node) == DOT);
}

// Shared walk of map_expr and map_back. translate gives the image of an
// identifier, null when it has none; a null image makes the whole result
// null, so no expression is built with a hole.
template <typename Translate>
node_ptr anon_rewrite(NodeAnonymizerBase_ptr self, LRUCache_ptr cache, node_ptr expr, const Translate& translate) {
  if (expr == Nil) return Nil;
  if (self->is_id(self, expr)) return translate(expr);
  // This has to follow the is_id test: is_leaf also holds for identifiers, which would then come
  // back untranslated.
  if (self->is_leaf(self, expr)) return expr;
  if (void* hit = LRUCache_lookup(cache, expr)) return static_cast<node_ptr>(hit);
  node_ptr right = Nil;
  // A null child is simply absent and stays null; a null image of a non-null child means failure.
  // The right child goes first, which fixes the numbering: in a fresh ATOM anonymizer with prefix
  // "x", a.b turns b into x1 and a into x2.
  if (cdr(expr) != Nil) {
    right = anon_rewrite(self, cache, cdr(expr), translate);
    if (right == Nil) return Nil;
  }
  node_ptr left = Nil;
  if (car(expr) != Nil) {
    left = anon_rewrite(self, cache, car(expr), translate);
    if (left == Nil) return Nil;
  }
  node_ptr result = NodeMgr_find_node(node_env_node_mgr(anon_env(self)), node_get_type(expr), left, right);
  // Only complete results are stored, so an expression that failed in map_back is walked again and
  // can succeed once the map holds the missing name.
  LRUCache_insert(cache, expr, result);
  return result;
}

}  // namespace

void node_anonymizer_base_init(NodeAnonymizerBase_ptr self, MarvoEnv_ptr env, const char* default_prefix,
                               std::uint64_t memoization_size) {
  env_object_init(ENV_OBJECT(self), env);
  self->map = BiMap_create();
  // The memoization size is split between the two directions, 1000 giving two caches of 500. They
  // are separate because one node can have a different image in each direction.
  self->expr_cache = LRUCache_create(memoization_size / 2, anon_ptr_eq, anon_ptr_hash, nullptr, nullptr);
  self->back_cache = LRUCache_create(memoization_size / 2, anon_ptr_eq, anon_ptr_hash, nullptr, nullptr);
  self->memoization_size = memoization_size;
  self->counter = 1;
  // The pointer itself is kept and read again when a name is built, so the caller's string must
  // outlive the anonymizer.
  self->default_prefix = (default_prefix != nullptr && default_prefix[0] != '\0') ? default_prefix : "x";
  OBJECT(self)->finalize = node_anonymizer_base_finalize;
  self->translate = node_anonymizer_base_translate;
  self->build_anonymous = node_anonymizer_base_build_anonymous;
  self->is_leaf = node_anonymizer_base_is_leaf;
  self->is_id = anon_abstract_is_id;
}

void node_anonymizer_base_deinit(NodeAnonymizerBase_ptr self) {
  BiMap_destroy(self->map);
  LRUCache_destroy(self->expr_cache);
  LRUCache_destroy(self->back_cache);
  env_object_deinit(ENV_OBJECT(self));
}

// Also serves the symbol-table anonymizer, which installs no finalize of its own; a subclass that
// owns more memory needs one that releases it before self is freed.
void node_anonymizer_base_finalize(Object_ptr self, void*) {
  node_anonymizer_base_deinit(NODE_ANONYMIZER_BASE(self));
  MMfree(self);
}

node_ptr node_anonymizer_base_translate(NodeAnonymizerBase_ptr self, node_ptr id, const char* prefix) {
  node_ptr original = anon_normalize(self, id);
  if (BiMap_domain_contains(self->map, original)) return static_cast<node_ptr>(BiMap_get(self->map, original));
  node_ptr anonymous;
  // A candidate may already be taken by a pair that was read from a file or forced in: with x1 in
  // the map and the counter at 1, x1 is rejected and x2 used. The loop ends only because
  // build_anonymous gives a new text on each call, which an override must keep up. The text is
  // freed here, so it must be allocated as util_strsav does.
  do {
    char* text = self->build_anonymous(self, original, prefix);
    anonymous = sym_intern(anon_env(self), text);
    MMfree(text);
  } while (BiMap_codomain_contains(self->map, anonymous));
  BiMap_put(self->map, original, anonymous);
  return anonymous;
}

// One counter serves all prefixes, so prefix "p" followed by the default gives p1 and then x2.
// Rejected candidates use up numbers too.
char* node_anonymizer_base_build_anonymous(NodeAnonymizerBase_ptr self, node_ptr, const char* prefix) {
  std::string name((prefix != nullptr && prefix[0] != '\0') ? prefix : self->default_prefix);
  name.append(std::to_string(self->counter));
  ++self->counter;
  return util_strsav(name.c_str());
}

bool node_anonymizer_base_is_leaf(NodeAnonymizerBase_ptr self, node_ptr node) {
  return node_is_leaf(node) || self->is_id(self, node);
}

void node_anonymizer_dot_init(NodeAnonymizerBase_ptr self, MarvoEnv_ptr env, const char* default_prefix,
                              std::uint64_t memoization_size) {
  node_anonymizer_base_init(self, env, default_prefix, memoization_size);
  self->is_id = anon_dot_is_id;
}

NodeAnonymizerAtom_ptr NodeAnonymizerAtom_create(MarvoEnv_ptr env, const char* default_prefix,
                                                 std::uint64_t memoization_size) {
  auto self = static_cast<NodeAnonymizerBase_ptr>(MMalloc(sizeof(NodeAnonymizerBase_TAG)));
  node_anonymizer_base_init(self, env, default_prefix, memoization_size);
  self->is_id = anon_atom_is_id;
  return self;
}

NodeAnonymizerDot_ptr NodeAnonymizerDot_create(MarvoEnv_ptr env, const char* default_prefix,
                                               std::uint64_t memoization_size) {
  auto self = static_cast<NodeAnonymizerBase_ptr>(MMalloc(sizeof(NodeAnonymizerBase_TAG)));
  node_anonymizer_dot_init(self, env, default_prefix, memoization_size);
  return self;
}

void NodeAnonymizerBase_destroy(NodeAnonymizerBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }
void NodeAnonymizerAtom_destroy(NodeAnonymizerAtom_ptr self) { NodeAnonymizerBase_destroy(self); }
void NodeAnonymizerDot_destroy(NodeAnonymizerDot_ptr self) { NodeAnonymizerBase_destroy(self); }

void NodeAnonymizerBase_map(NodeAnonymizerBase_ptr self, node_ptr id, const char* prefix) {
  self->translate(self, id, prefix);
}

node_ptr NodeAnonymizerBase_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr) {
  // The empty prefix leaves the choice to build_anonymous: the default prefix here, a name telling
  // kind and type in the symbol-table anonymizer.
  return anon_rewrite(self, self->expr_cache, expr, [self](node_ptr id) { return self->translate(self, id, ""); });
}

node_ptr NodeAnonymizerBase_map_back(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return anon_rewrite(self, self->back_cache, expr, [self](node_ptr id) {
    node_ptr anonymous = anon_normalize(self, id);
    if (!BiMap_codomain_contains(self->map, anonymous)) return Nil;
    return static_cast<node_ptr>(BiMap_inverse_get(self->map, anonymous));
  });
}

// The lookups by anonymous name use the normalized node, so anonymous has to be passed in that
// form already.
void NodeAnonymizerBase_force_map(NodeAnonymizerBase_ptr self, node_ptr original, node_ptr anonymous) {
  BiMap_put(self->map, anon_normalize(self, original), anonymous);
}

bool NodeAnonymizerBase_is_id_original(NodeAnonymizerBase_ptr self, node_ptr id) {
  return BiMap_domain_contains(self->map, anon_normalize(self, id));
}

bool NodeAnonymizerBase_is_id_anonymous(NodeAnonymizerBase_ptr self, node_ptr id) {
  return BiMap_codomain_contains(self->map, anon_normalize(self, id));
}

std::uint64_t NodeAnonymizerBase_get_map_size(NodeAnonymizerBase_ptr self) { return BiMap_size(self->map); }

bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase_ptr self) { return BiMap_is_empty(self->map); }

int NodeAnonymizer_read_map_from_bimap(NodeAnonymizerBase_ptr self, BiMap_ptr bimap) {
  BiMapIter iter;
  BIMAP_FOREACH(bimap, iter) {
    node_ptr original = anon_normalize(self, static_cast<node_ptr>(BiMap_iter_get_domain_element(bimap, &iter)));
    auto anonymous = static_cast<node_ptr>(BiMap_iter_get_codomain_element(bimap, &iter));
    // With a:x1 in the map, a second a:x1 is skipped, while a:x2 and b:x1 both return 1. The
    // counter is not advanced for merged names; the loop in translate steps over them later.
    if (BiMap_domain_contains(self->map, original)) {
      if (BiMap_get(self->map, original) != anonymous) return 1;
      continue;
    }
    if (BiMap_codomain_contains(self->map, anonymous)) return 1;
    BiMap_put(self->map, original, anonymous);
  }
  return 0;
}
