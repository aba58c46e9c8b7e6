/*
 * Searches descend from the root through compare. An insertion hangs a new leaf where the descent
 * ends and retrace_insert repairs the balances upwards; a deletion unlinks its node and
 * retrace_delete does the same for the side that got shorter. Both use rotations that go through
 * replace_child, which keeps the root pointer and the parent links in step. Rebalancing relinks
 * nodes but never moves a key or element to another node, so an iterator stays usable until its
 * own node is deleted or the set is destroyed.
 */
#include "checker/core/utils/Sset.h"

#include <cstdlib>

#include "bdd/util.h"

struct Sset_TAG {
  Ssnode_TAG* root;
  std::uint64_t size;
  Sset_compare_fn cmp;  // null for integer keys
};

namespace {

typedef Ssnode_TAG Node;

// Relies on node addresses being multiples of four, which leaves the two low bits free for the
// balance.
Node* parent(const Node* n) { return reinterpret_cast<Node*>(n->parent_link & ~std::uintptr_t{3}); }
int balance(const Node* n) { return static_cast<int>(n->parent_link & 3); }
void set_parent(Node* n, Node* p) { n->parent_link = reinterpret_cast<std::uintptr_t>(p) | (n->parent_link & 3); }
// Masking makes the balance count modulo 4, so callers can add or subtract 1: 0 - 1 is stored as 3
// (left heavy), and 3 + 1 as 0.
void set_balance(Node* n, int b) {
  n->parent_link = (n->parent_link & ~std::uintptr_t{3}) | static_cast<std::uintptr_t>(b & 3);
}
// Writes both parts without reading the old link, as a freshly allocated node needs.
void set_link(Node* n, Node* p, int b) {
  n->parent_link = reinterpret_cast<std::uintptr_t>(p) | static_cast<std::uintptr_t>(b & 3);
}

// Integer keys differing only above bit 31 are equal, and a low word of 0xFFFFFFFF sorts as -1,
// before 0. Comparing instead of subtracting avoids signed overflow.
int compare(const Sset_TAG* set, Sset_key probe, Sset_key key) {
  if (set->cmp != nullptr) return set->cmp(probe, key);
  auto a = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(probe));
  auto b = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(key));
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Makes `to` take the place of `from` under from's parent (or as the root).
void replace_child(Sset_TAG* set, Node* p, Node* from, Node* to) {
  if (p == nullptr) {
    set->root = to;
  } else if (p->left == from) {
    p->left = to;
  } else {
    p->right = to;
  }
  // Keeps the balance of `to`. The links of `from` are left as they were, for the caller to reset
  // or free.
  if (to != nullptr) set_parent(to, p);
}

// Lifts n's right child r above n; returns r. Balances are left to the caller.
Node* rotate_left(Sset_TAG* set, Node* n) {
  Node* r = n->right;
  Node* p = parent(n);
  // The keys in r's left subtree lie between n and r, so it can hang on n's right without breaking
  // the order.
  n->right = r->left;
  if (r->left != nullptr) set_parent(r->left, n);
  r->left = n;
  replace_child(set, p, n, r);
  set_parent(n, r);
  return r;
}

// Mirror of rotate_left: the left child l rises, and l's right subtree, with keys between l and n,
// moves under n.
Node* rotate_right(Sset_TAG* set, Node* n) {
  Node* l = n->left;
  Node* p = parent(n);
  n->left = l->right;
  if (l->right != nullptr) set_parent(l->right, n);
  l->right = n;
  replace_child(set, p, n, l);
  set_parent(n, l);
  return l;
}

// Lifts g, the child of s towards n, above both; sets the three balances.
// `s_right` tells whether s is n's right child.
Node* rotate_double(Sset_TAG* set, Node* n, Node* s, bool s_right) {
  Node* g = s_right ? s->left : s->right;
  int bg = balance(g);
  if (s_right) {
    rotate_right(set, s);
    rotate_left(set, n);
    // Here n receives g's left subtree and s the right one. If g was right heavy, its left subtree
    // is a level shorter, so n ends up left heavy and s balanced.
    set_balance(n, bg == SSET_RIGHT_HEAVY ? SSET_LEFT_HEAVY : SSET_BALANCED);
    set_balance(s, bg == SSET_LEFT_HEAVY ? SSET_RIGHT_HEAVY : SSET_BALANCED);
  } else {
    rotate_left(set, s);
    rotate_right(set, n);
    set_balance(s, bg == SSET_RIGHT_HEAVY ? SSET_LEFT_HEAVY : SSET_BALANCED);
    set_balance(n, bg == SSET_LEFT_HEAVY ? SSET_RIGHT_HEAVY : SSET_BALANCED);
  }
  set_balance(g, SSET_BALANCED);
  return g;
}

// Walks up from n, whose balance just changed because its subtree grew.
void retrace_insert(Sset_TAG* set, Node* n) {
  // A balanced n means the new leaf filled its shorter side: its height did not grow and nothing
  // above is affected.
  while (balance(n) != SSET_BALANCED && parent(n) != nullptr) {
    Node* p = parent(n);
    if (n == p->left) {
      if (balance(p) == SSET_LEFT_HEAVY) {
        if (balance(n) == SSET_LEFT_HEAVY) {
          rotate_right(set, p);
          set_balance(p, SSET_BALANCED);
          set_balance(n, SSET_BALANCED);
        } else {
          rotate_double(set, p, n, false);
        }
        // The rotation brought this subtree back to its height before the insertion, so the
        // ancestors keep their balances.
        return;
      }
      set_balance(p, balance(p) - 1);
    } else {
      if (balance(p) == SSET_RIGHT_HEAVY) {
        if (balance(n) == SSET_RIGHT_HEAVY) {
          rotate_left(set, p);
          set_balance(p, SSET_BALANCED);
          set_balance(n, SSET_BALANCED);
        } else {
          rotate_double(set, p, n, true);
        }
        return;
      }
      set_balance(p, balance(p) + 1);
    }
    // p's shorter side has caught up, so p is no taller than before.
    if (balance(p) == SSET_BALANCED) return;
    n = p;
  }
}

// Walks up from n, whose left (left_shrank) or right subtree lost a level.
void retrace_delete(Sset_TAG* set, Node* n, bool left_shrank) {
  while (n != nullptr) {
    // `toward` is the heaviness on the side that lost a level, `away` the opposite one.
    int toward = left_shrank ? SSET_LEFT_HEAVY : SSET_RIGHT_HEAVY;
    int away = left_shrank ? SSET_RIGHT_HEAVY : SSET_LEFT_HEAVY;
    int b = balance(n);
    Node* top;
    if (b == SSET_BALANCED) {
      // The other side still sets the height, so the walk can end here.
      set_balance(n, away);
      return;
    } else if (b == toward) {
      // The taller side shrank: n is now even but a level shorter, which its parent must learn.
      set_balance(n, SSET_BALANCED);
      top = n;
    } else {
      // n already leaned away and is now two levels out, so the sibling subtree s cannot be empty.
      Node* s = left_shrank ? n->right : n->left;
      int bs = balance(s);
      if (bs == toward) {
        top = rotate_double(set, n, s, left_shrank);
      } else {
        if (left_shrank) {
          rotate_left(set, n);
        } else {
          rotate_right(set, n);
        }
        // With s balanced, the rotation leaves the subtree as high as before the deletion. s then
        // leans toward the shrunken side, n still leans away, and the walk ends.
        if (bs == SSET_BALANCED) {
          set_balance(s, toward);
          set_balance(n, away);
          return;
        }
        set_balance(s, SSET_BALANCED);
        set_balance(n, SSET_BALANCED);
        top = s;
      }
    }
    // The subtree under top is a level shorter. The parent is looked up from top, since a rotation
    // may have put it in n's place.
    Node* p = parent(top);
    if (p == nullptr) return;
    left_shrank = p->left == top;
    n = p;
  }
}

Node* new_node(Sset_key key, Node* p) {
  Node* n = static_cast<Node*>(MMalloc(sizeof(Node)));
  n->key = key;
  n->left = nullptr;
  n->right = nullptr;
  set_link(n, p, SSET_BALANCED);
  n->element = nullptr;
  return n;
}

// Copies the balances along with the shape, so no rotations are needed. Recursion is only as deep
// as the tree is high.
Node* copy_subtree(const Node* n, Node* p, Sset_copy_fn fn, void* arg) {
  if (n == nullptr) return nullptr;
  Node* c = new_node(n->key, p);
  set_balance(c, balance(n));
  // Without fn both sets share the same element pointers.
  c->element = fn != nullptr ? fn(n->element, arg) : n->element;
  c->left = copy_subtree(n->left, c, fn, arg);
  c->right = copy_subtree(n->right, c, fn, arg);
  return c;
}

// Recurses to the left and loops to the right, reading the right link before the node is freed.
// Elements are not released.
void free_subtree(Node* n) {
  while (n != nullptr) {
    free_subtree(n->left);
    Node* right = n->right;
    std::free(n);
    n = right;
  }
}

Node* leftmost(Node* n) {
  while (n->left != nullptr) n = n->left;
  return n;
}

Node* rightmost(Node* n) {
  while (n->right != nullptr) n = n->right;
  return n;
}

}  // namespace

Sset_ptr Sset_create() { return Sset_create_with_param(nullptr); }

Sset_ptr Sset_create_with_param(Sset_compare_fn cmp) {
  Sset_ptr set = static_cast<Sset_ptr>(MMalloc(sizeof(Sset_TAG)));
  set->root = nullptr;
  set->size = 0;
  set->cmp = cmp;
  return set;
}

void Sset_destroy(Sset_ptr set) {
  free_subtree(set->root);
  std::free(set);
}

Sset_ptr Sset_copy(Sset_ptr set) { return Sset_copy_func(set, nullptr, nullptr); }

Sset_ptr Sset_copy_func(Sset_ptr set, Sset_copy_fn fn, void* arg) {
  Sset_ptr copy = Sset_create_with_param(set->cmp);
  copy->root = copy_subtree(set->root, nullptr, fn, arg);
  copy->size = set->size;
  return copy;
}

Ssiter Sset_find_insert(Sset_ptr set, Sset_key key, bool* found) {
  if (found != nullptr) *found = false;
  if (set->root == nullptr) {
    set->root = new_node(key, nullptr);
    set->size = 1;
    return set->root;
  }
  Node* n = set->root;
  int c;
  for (;;) {
    // c outlives the loop: its last sign tells on which side of n the new node belongs.
    c = compare(set, key, n->key);
    if (c == 0) {
      if (found != nullptr) *found = true;
      return n;
    }
    Node* next = c < 0 ? n->left : n->right;
    if (next == nullptr) break;
    n = next;
  }
  Node* added = new_node(key, n);
  if (c < 0) {
    n->left = added;
    // That side was empty, so n was balanced or right heavy, and becomes left heavy or balanced.
    set_balance(n, balance(n) - 1);
  } else {
    n->right = added;
    set_balance(n, balance(n) + 1);
  }
  ++set->size;
  retrace_insert(set, n);
  return added;
}

bool Sset_insert(Sset_ptr set, Sset_key key, void* element) {
  bool found;
  Ssiter it = Sset_find_insert(set, key, &found);
  if (found) return false;
  it->element = element;
  return true;
}

Ssiter Sset_find(Sset_ptr set, Sset_key key) {
  Node* n = set->root;
  while (n != nullptr) {
    int c = compare(set, key, n->key);
    if (c == 0) return n;
    n = c < 0 ? n->left : n->right;
  }
  return nullptr;
}

// best is the closest smaller key so far, and each step to the right can only bring a closer one.
// With 20 over 10 and 30, probing 25 records 20, turns left at 30 and returns 20; probing 5
// returns null.
Ssiter Sset_find_le(Sset_ptr set, Sset_key key) {
  Node* best = nullptr;
  Node* n = set->root;
  while (n != nullptr) {
    int c = compare(set, key, n->key);
    if (c == 0) return n;
    if (c > 0) {
      best = n;
      n = n->right;
    } else {
      n = n->left;
    }
  }
  return best;
}

// Mirror of Sset_find_le: in the same tree, probing 25 returns 30 and probing 35 returns null.
Ssiter Sset_find_ge(Sset_ptr set, Sset_key key) {
  Node* best = nullptr;
  Node* n = set->root;
  while (n != nullptr) {
    int c = compare(set, key, n->key);
    if (c == 0) return n;
    if (c < 0) {
      best = n;
      n = n->left;
    } else {
      n = n->right;
    }
  }
  return best;
}

void Sset_delete_iter(Sset_ptr set, Ssiter d) {
  Node* p = parent(d);
  Node* r = d->right;
  if (r != nullptr) {
    if (r->left == nullptr) {
      // r has no left child, so it can take over d's left subtree and d's place. Its right side is
      // then a level shorter than the one d had, hence the retrace from r.
      r->left = d->left;
      if (r->left != nullptr) set_parent(r->left, r);
      set_balance(r, balance(d));
      replace_child(set, p, d, r);
      retrace_delete(set, r, false);
    } else {
      // m holds the next key after d and has no left child. It is unhooked from mp and takes d's
      // place, links and balance; the height was lost on mp's left, so the repair starts there.
      Node* m = leftmost(r);
      Node* mp = parent(m);
      mp->left = m->right;
      if (m->right != nullptr) set_parent(m->right, mp);
      m->left = d->left;
      m->right = d->right;
      if (m->left != nullptr) set_parent(m->left, m);
      set_parent(m->right, m);
      set_balance(m, balance(d));
      replace_child(set, p, d, m);
      retrace_delete(set, mp, true);
    }
  } else {
    // Read before the replacement, after which p no longer points to d.
    bool was_left = p != nullptr && p->left == d;
    replace_child(set, p, d, d->left);
    if (p != nullptr) retrace_delete(set, p, was_left);
  }
  std::free(d);
  --set->size;
}

// A null result can also be a stored null element; found tells the two apart.
void* Sset_delete(Sset_ptr set, Sset_key key, bool* found) {
  Ssiter it = Sset_find(set, key);
  if (found != nullptr) *found = it != nullptr;
  if (it == nullptr) return nullptr;
  void* element = it->element;
  Sset_delete_iter(set, it);
  return element;
}

std::uint64_t Sset_get_size(Sset_ptr set) { return set->size; }

bool Sset_is_empty(Sset_ptr set) { return set->root == nullptr; }

Ssiter Sset_first(Sset_ptr set) { return set->root != nullptr ? leftmost(set->root) : nullptr; }

Ssiter Sset_last(Sset_ptr set) { return set->root != nullptr ? rightmost(set->root) : nullptr; }

// The next key is the leftmost in the right subtree or, failing that, the first ancestor reached
// from its left side. After the last key the climb runs off the root and gives null.
Ssiter Ssiter_next(Ssiter it) {
  if (it->right != nullptr) return leftmost(it->right);
  Node* p = parent(it);
  while (p != nullptr && it == p->right) {
    it = p;
    p = parent(p);
  }
  return p;
}

Ssiter Ssiter_prev(Ssiter it) {
  if (it->left != nullptr) return rightmost(it->left);
  Node* p = parent(it);
  while (p != nullptr && it == p->left) {
    it = p;
    p = parent(p);
  }
  return p;
}

bool Ssiter_is_valid(Ssiter it) { return it != nullptr; }

Sset_key Ssiter_key(Ssiter it) { return it->key; }

void* Ssiter_element(Ssiter it) { return it->element; }

void Ssiter_set_element(Ssiter it, void* element) { it->element = element; }
