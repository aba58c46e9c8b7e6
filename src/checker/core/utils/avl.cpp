/*
 * Stores entries in a height-balanced binary search tree whose nodes have no parent links. An
 * insertion or deletion therefore records the address of each link it follows on the way down, and
 * rebalance climbs back along that record, rewriting links in place. Ordered visits go through one
 * recursive walk, which either calls the visitor directly or fills a generator's array of node
 * pointers. Keys and values stay the caller's; they are released only through the functions passed
 * when the table is freed.
 */
#include "checker/core/utils/avl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "bdd/util.h"

namespace {

// Longest search path recorded; an AVL tree of fewer than 2^31 entries is
// far less deep.
constexpr int kMaxDepth = 50;

// Tables created with avl_numcmp are recognised by the function's address and compared here
// without the indirect call. Only the low 32 bits of each key count, and the subtraction is
// unsigned so that it wraps: probe 3 against key 5 gives -2, so the search goes left.
int compare(const avl_tree* tree, const char* probe, const char* key) {
  if (tree->compar == avl_numcmp) {
    auto a = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(probe));
    auto b = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
    return static_cast<std::int32_t>(a - b);
  }
  return tree->compar(probe, key);
}

// Counting an empty subtree as -1 makes a leaf come out as 1 + max(-1, -1) = 0.
int height(const avl_node* n) { return n != nullptr ? n->height : -1; }

void fix_height(avl_node* n) { n->height = 1 + std::max(height(n->left), height(n->right)); }

// Lifts the left child, which must exist, above n and returns it. The caller has to store the
// result in the link that pointed to n.
avl_node* rotate_right(avl_node* n) {
  avl_node* l = n->left;
  n->left = l->right;
  l->right = n;
  // n is now below l, so its height must be right before l's is computed from it.
  fix_height(n);
  fix_height(l);
  return l;
}

avl_node* rotate_left(avl_node* n) {
  avl_node* r = n->right;
  n->right = r->left;
  r->left = n;
  fix_height(n);
  fix_height(r);
  return r;
}

// Rebalances the subtrees at the recorded links, from the deepest up;
// stops where a height did not change.
void rebalance(avl_node*** path, int depth) {
  // Each recorded link lives in the root pointer or in a node higher up, so a rotation at a deeper
  // link leaves the remaining ones valid.
  for (int i = depth - 1; i >= 0; --i) {
    avl_node** link = path[i];
    avl_node* n = *link;
    int hl = height(n->left);
    int hr = height(n->right);
    // Inserting 3, 2, 1 leaves node 3 with heights 1 and -1, a difference of -2; one right
    // rotation puts 2 on top.
    if (hr - hl < -1) {
      avl_node* l = n->left;
      // Equal heights, which a deletion on the other side can produce, must take the single
      // rotation; the double one could leave l two levels out of balance.
      if (height(l->left) >= height(l->right)) {
        *link = rotate_right(n);
      } else {
        n->left = rotate_left(l);
        *link = rotate_right(n);
      }
    } else if (hr - hl > 1) {
      avl_node* r = n->right;
      if (height(r->right) >= height(r->left)) {
        *link = rotate_left(n);
      } else {
        n->right = rotate_right(r);
        *link = rotate_left(n);
      }
    } else {
      int h = 1 + std::max(hl, hr);
      // An unchanged height means the ancestors see the same subtree height as before, so nothing
      // above needs work.
      if (h == n->height) break;
      n->height = h;
    }
  }
}

avl_node* new_node(char* key, void* value) {
  avl_node* n = static_cast<avl_node*>(MMalloc(sizeof(avl_node)));
  n->left = nullptr;
  n->right = nullptr;
  n->key = key;
  n->value = value;
  n->height = 0;
  return n;
}

// Adds a node after every equal key met on the way; returns it and whether
// an equal key was met.
avl_node* insert_node(avl_tree* tree, char* key, void* value, bool* met_equal) {
  avl_node** path[kMaxDepth];
  int depth = 0;
  avl_node** link = &tree->root;
  *met_equal = false;
  while (*link != nullptr) {
    path[depth++] = link;
    int c = compare(tree, key, (*link)->key);
    // The descent goes on past an equal key, to the right, so the new entry comes after its
    // duplicates in order.
    if (c == 0) *met_equal = true;
    link = c < 0 ? &(*link)->left : &(*link)->right;
  }
  avl_node* n = new_node(key, value);
  *link = n;
  rebalance(path, depth);
  ++tree->num_entries;
  tree->modified = 1;
  return n;
}

// Frees children before their parent, since the links are read from the parent. Either function
// may be null to leave keys or values alone.
void free_subtree(avl_node* n, avl_free_fn key_free, avl_free_fn value_free) {
  if (n == nullptr) return;
  free_subtree(n->left, key_free, value_free);
  free_subtree(n->right, key_free, value_free);
  if (key_free != nullptr) key_free(n->key);
  if (value_free != nullptr) value_free(n->value);
  std::free(n);
}

// In-order recursion; backward swaps the two sides. The second child link is read after fn
// returns, so fn must not restructure the tree.
template <typename Fn>
void walk(avl_node* n, bool backward, Fn& fn) {
  if (n == nullptr) return;
  walk(backward ? n->right : n->left, backward, fn);
  fn(n);
  walk(backward ? n->left : n->right, backward, fn);
}

}  // namespace

avl_tree* avl_init_table(avl_compare_fn compar) {
  avl_tree* tree = static_cast<avl_tree*>(MMalloc(sizeof(avl_tree)));
  tree->root = nullptr;
  tree->compar = compar;
  tree->num_entries = 0;
  tree->modified = 0;
  return tree;
}

void avl_free_table(avl_tree* tree, avl_free_fn key_free, avl_free_fn value_free) {
  free_subtree(tree->root, key_free, value_free);
  std::free(tree);
}

// The entry is added in either case; a result of 1 only tells that an equal key was already there.
int avl_insert(avl_tree* tree, char* key, void* value) {
  bool met_equal;
  insert_node(tree, key, value, &met_equal);
  return met_equal ? 1 : 0;
}

// On a miss the key is added with a null value for the caller to fill through the slot. The slot
// points into the node and outlives later insertions and rebalancing, which relink nodes without
// copying them; it ends when that entry is deleted.
int avl_find_or_add(avl_tree* tree, char* key, void*** slot) {
  for (avl_node* n = tree->root; n != nullptr;) {
    int c = compare(tree, key, n->key);
    if (c == 0) {
      if (slot != nullptr) *slot = &n->value;
      return 1;
    }
    n = c < 0 ? n->left : n->right;
  }
  bool met_equal;
  avl_node* n = insert_node(tree, key, nullptr, &met_equal);
  if (slot != nullptr) *slot = &n->value;
  return 0;
}

// Among duplicates this returns the one met first on the way down, which need not be the oldest.
int avl_lookup(avl_tree* tree, const char* key, void** value) {
  for (avl_node* n = tree->root; n != nullptr;) {
    int c = compare(tree, key, n->key);
    if (c == 0) {
      if (value != nullptr) *value = n->value;
      return 1;
    }
    n = c < 0 ? n->left : n->right;
  }
  return 0;
}

// *key is the probe on entry and the stored key on success, so the caller can release what the
// table held. When nothing matches, 0 is returned and both outputs stay untouched.
int avl_delete(avl_tree* tree, char** key, void** value) {
  avl_node** path[kMaxDepth];
  int depth = 0;
  avl_node** link = &tree->root;
  while (*link != nullptr) {
    int c = compare(tree, *key, (*link)->key);
    if (c == 0) break;
    path[depth++] = link;
    link = c < 0 ? &(*link)->left : &(*link)->right;
  }
  avl_node* node = *link;
  if (node == nullptr) return 0;

  if (node->left != nullptr) {
    // Replace the node by its in-order predecessor p, the rightmost node of
    // its left subtree.
    avl_node** path2[kMaxDepth];
    int depth2 = 0;
    avl_node** plink = &node->left;
    while ((*plink)->right != nullptr) {
      path2[depth2++] = plink;
      plink = &(*plink)->right;
    }
    avl_node* p = *plink;
    *plink = p->left;
    // Done while the subtree still hangs from node, because the first link in path2 is node's own
    // left field.
    rebalance(path2, depth2);
    p->left = node->left;
    p->right = node->right;
    p->height = -2;  // forces the rebalancing below to recompute it
    *link = p;
    // Adds p's new position as the deepest link to check. Deleting 2 from a tree with children 1
    // and 3 puts 1 on top with 3 at its right, and its height becomes 1.
    path[depth++] = link;
  } else {
    *link = node->right;
  }
  *key = node->key;
  if (value != nullptr) *value = node->value;
  std::free(node);
  rebalance(path, depth);
  --tree->num_entries;
  tree->modified = 1;
  return 1;
}

// The smallest key is at the end of the left links. An empty table returns 0 and leaves the
// outputs unwritten.
int avl_first(avl_tree* tree, char** key, void** value) {
  avl_node* n = tree->root;
  if (n == nullptr) return 0;
  while (n->left != nullptr) n = n->left;
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
  return 1;
}

int avl_last(avl_tree* tree, char** key, void** value) {
  avl_node* n = tree->root;
  if (n == nullptr) return 0;
  while (n->right != nullptr) n = n->right;
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
  return 1;
}

int avl_count(avl_tree* tree) { return tree->num_entries; }

void avl_foreach(avl_tree* tree, avl_visit_fn fn, int backward) {
  auto visit = [fn](avl_node* n) { fn(n->key, n->value); };
  walk(tree->root, backward != 0, visit);
}

// Records node addresses, not copies, so an entry must not be deleted while the generator may
// still hand it out.
avl_generator* avl_init_gen(avl_tree* tree, int backward) {
  avl_generator* gen = static_cast<avl_generator*>(MMalloc(sizeof(avl_generator)));
  gen->tree = tree;
  gen->nodes = static_cast<avl_node**>(MMalloc(sizeof(avl_node*) * tree->num_entries));
  gen->count = 0;
  gen->count_index = 0;
  auto record = [gen](avl_node* n) { gen->nodes[gen->count++] = n; };
  walk(tree->root, backward != 0, record);
  tree->modified = 0;
  return gen;
}

int avl_gen(avl_generator* gen, char** key, void** value) {
  // The snapshot bounds the walk too, so a table that grew since cannot
  // make the generator read past its array.
  if (gen->count_index >= gen->tree->num_entries || gen->count_index >= gen->count) return 0;
  avl_node* n = gen->nodes[gen->count_index++];
  if (key != nullptr) *key = n->key;
  if (value != nullptr) *value = n->value;
  return 1;
}

void avl_free_gen(avl_generator* gen) {
  std::free(gen->nodes);
  std::free(gen);
}

// Tables created with this function do not call it: compare does the subtraction itself.
int avl_numcmp(const char* a, const char* b) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(a) - reinterpret_cast<std::intptr_t>(b));
}
