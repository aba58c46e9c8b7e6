// The trie of strings and the interval tree of integers behind the
// generated trace-executor programs.
#include "extension/core/trace_executor/Trie.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "checker/core/node/kinds.h"
#include "checker/core/utils/assoc.h"
#include "kit/Assert.h"

namespace {

// One node stands for one prefix, the characters met on the way from the root, so strings with a
// common start share their first nodes. A null data marks a prefix that was not itself inserted.
struct TrieNode {
  hash_ptr children;  // character code -> child node
  char* data;         // the string ending here, or null
};

TrieNode* trie_node_new() { return new TrieNode{new_assoc(), nullptr}; }

// Going through unsigned char keeps the key in 0 to 255 even where char is signed: byte 0xE9
// becomes 233, not a sign-extended pointer value. Lookups and inserts must both build keys here to
// meet the same child.
void* key_of(char c) { return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<unsigned char>(c))); }

void free_trie(TrieNode* node, bool free_strings) {
  for (auto& [key, child] : assoc_entries<void*, TrieNode*>(node->children)) {
    (void)key;
    free_trie(child, free_strings);
  }
  free_assoc(node->children);
  // With free_strings set, the inserted strings must come from malloc or a relative of it, and no
  // one else may free them.
  if (free_strings) std::free(node->data);
  delete node;
}

// A negative depth reports nothing for this node (the root).
void trie_iterate(TrieNode* node, char c, int depth, TrieCallback enter, TrieCallback leave, void* arg) {
  if (depth >= 0 && enter != nullptr) enter(c, depth, node->data != nullptr, node->data, arg);
  for (auto& [key, child] : assoc_entries<void*, TrieNode*>(node->children)) {
    // The key is turned back into the character key_of made it from. With "ab" and "ac" held, a is
    // entered at depth 0 with ends false, b and c are each entered and left at depth 1, then a is
    // left.
    trie_iterate(child, static_cast<char>(reinterpret_cast<uintptr_t>(key)), depth + 1, enter, leave, arg);
  }
  if (depth >= 0 && leave != nullptr) leave(c, depth, node->data != nullptr, node->data, arg);
}

}  // namespace

struct Trie_TAG {
  TrieNode* root;  // null while empty
};

Trie_ptr Trie_create() { return new Trie_TAG{nullptr}; }

void Trie_insert(Trie_ptr self, char* string) {
  if (self->root == nullptr) self->root = trie_node_new();
  TrieNode* node = self->root;
  const size_t n = std::strlen(string);
  for (size_t i = 0; i < n; ++i) {
    TELD_ASSERT(string[i] != '\0');
    TrieNode* child = static_cast<TrieNode*>(find_assoc(node->children, key_of(string[i])));
    if (child == nullptr) {
      child = trie_node_new();
      insert_assoc(node->children, key_of(string[i]), child);
    }
    node = child;
  }
  // An equal string inserted again lands on the same node, and the later pointer replaces the
  // earlier one.
  node->data = string;
}

bool Trie_contains(Trie_ptr self, const char* string) {
  TrieNode* node = self->root;
  for (const char* p = string; node != nullptr && *p != '\0'; ++p) {
    node = static_cast<TrieNode*>(find_assoc(node->children, key_of(*p)));
  }
  // Reaching a node is not enough: after inserting "abc" alone, "ab" has a node but null data, so
  // the answer is false.
  return node != nullptr && node->data != nullptr;
}

void Trie_callback_iterate(Trie_ptr self, TrieCallback enter, TrieCallback leave, void* arg) {
  // Starting at depth -1 keeps the root silent, so an inserted empty string, whose data sits on
  // the root, is not reported.
  if (self->root != nullptr) trie_iterate(self->root, '\0', -1, enter, leave, arg);
}

void Trie_destroy(Trie_ptr self, bool free_strings) {
  if (self->root != nullptr) free_trie(self->root, free_strings);
  delete self;
}

// ---- Interval tree ----------------------------------------------------------------------

namespace {

// Stored intervals are disjoint and never touch; at least one missing integer lies between
// neighbours. The search for the next free number relies on this.
struct Interval {
  int low;          // the interval's first integer
  int high;         // its last (low <= high)
  Interval* left;   // intervals below low - 1
  Interval* right;  // intervals above high + 1
};

void interval_tree_deinit(Interval* n) {
  if (n == nullptr) return;
  interval_tree_deinit(n->left);
  interval_tree_deinit(n->right);
  delete n;
}

// The list is not sorted: a root 0..0 with -5..-5 on its left and 5..5 on its right yields 0, -5,
// 5.
void interval_tree_get_intervals(Interval* n, NodeMgr_ptr nodes, NodeList_ptr out) {
  if (n == nullptr) return;
  NodeList_append(out, NodeMgr_find_node(nodes, TWODOTS, NODE_FROM_INT(n->low), NODE_FROM_INT(n->high)));
  interval_tree_get_intervals(n->left, nodes, out);
  interval_tree_get_intervals(n->right, nodes, out);
}

}  // namespace

struct IntervalTree_TAG {
  Interval* root;  // never null: 0 is always held
};

IntervalTree_ptr IntervalTree_create() { return new IntervalTree_TAG{new Interval{0, 0, nullptr, nullptr}}; }

// Descends as in a binary search tree, and either finds n held, grows an interval by one, or adds
// a leaf n..n. Of two neighbouring intervals one is an ancestor of the other, so a number that
// joins them meets the upper one first, and the other is then found in its subtree.
void IntervalTree_insert(IntervalTree_ptr self, int n) {
  Interval* node = self->root;
  while (true) {
    if (n >= node->low && n <= node->high) return;
    // The comparison is made in long long because low - 1 would overflow int when low is the
    // smallest int.
    if (static_cast<long long>(n) == static_cast<long long>(node->low) - 1) {
      node->low = n;
      // The highest interval below may now touch: it is absorbed.
      Interval** link = &node->left;
      while (*link != nullptr && (*link)->right != nullptr) link = &(*link)->right;
      Interval* below = *link;
      // The node found has no right child, so its left subtree can take its place in the link
      // without breaking the order.
      if (below != nullptr && static_cast<long long>(below->high) + 1 >= node->low) {
        node->low = below->low;
        *link = below->left;
        delete below;
      }
      return;
    }
    if (static_cast<long long>(n) == static_cast<long long>(node->high) + 1) {
      node->high = n;
      Interval** link = &node->right;
      while (*link != nullptr && (*link)->left != nullptr) link = &(*link)->left;
      Interval* above = *link;
      // The mirror case: with 0..0 and 2..2 held, inserting 1 makes the root 0..1, then 2..2
      // touches it and is absorbed, leaving 0..2.
      if (above != nullptr && static_cast<long long>(above->low) - 1 <= node->high) {
        node->high = above->high;
        *link = above->right;
        delete above;
      }
      return;
    }
    Interval** next = n < node->low ? &node->left : &node->right;
    // Nothing rebalances the tree, so inserting 2, 4, 6 and so on builds a chain to the right.
    if (*next == nullptr) {
      *next = new Interval{n, n, nullptr, nullptr};
      return;
    }
    node = *next;
  }
}

int IntervalTree_get_next_not_included_number(IntervalTree_ptr self, int n) {
  Interval* node = self->root;
  while (node != nullptr) {
    if (n < node->low) {
      node = node->left;
    } else if (n > node->high) {
      node = node->right;
    } else {
      // One step past high is enough, since no other interval starts there. With 0..2 and 5..5
      // held, 1 gives 3, while 3 itself falls in the gap and is returned unchanged.
      return node->high + 1;
    }
  }
  return n;
}

NodeList_ptr IntervalTree_get_intervals(IntervalTree_ptr self, NodeMgr_ptr nodes) {
  NodeList_ptr out = NodeList_create();
  interval_tree_get_intervals(self->root, nodes, out);
  return out;
}

void IntervalTree_destroy(IntervalTree_ptr self) {
  interval_tree_deinit(self->root);
  delete self;
}
