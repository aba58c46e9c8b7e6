// Sset: a sorted set mapping keys to elements, stored as an AVL tree whose
// nodes carry parent links with the balance packed into the two low bits,
// so it iterates in both directions without a stack. Keys are signed 32-bit
// integers (the low 32 bits of the key word) unless a comparison is given.
#ifndef TELD_CHECKER_CORE_UTILS_SSET_H
#define TELD_CHECKER_CORE_UTILS_SSET_H

#include <cstdint>

typedef void* Sset_key;
// cmp(probed key, node key): negative goes left, 0 equal, positive right.
typedef int (*Sset_compare_fn)(Sset_key probe, Sset_key key);
typedef void* (*Sset_copy_fn)(void* element, void* arg);

// Balance stored in the low bits of the parent link.
#define SSET_BALANCED 0
#define SSET_RIGHT_HEAVY 1
#define SSET_LEFT_HEAVY 3

struct Ssnode_TAG {
  Sset_key key;
  Ssnode_TAG* left;
  Ssnode_TAG* right;
  std::uintptr_t parent_link;  // parent address | balance
  void* element;
};
// A node; null is the invalid iterator.
typedef Ssnode_TAG* Ssiter;

typedef struct Sset_TAG* Sset_ptr;

Sset_ptr Sset_create();
Sset_ptr Sset_create_with_param(Sset_compare_fn cmp);
void Sset_destroy(Sset_ptr set);
Sset_ptr Sset_copy(Sset_ptr set);
Sset_ptr Sset_copy_func(Sset_ptr set, Sset_copy_fn fn, void* arg);
// False, changing nothing, when the key is present.
bool Sset_insert(Sset_ptr set, Sset_key key, void* element);
// The key's node, added with a null element when absent.
Ssiter Sset_find_insert(Sset_ptr set, Sset_key key, bool* found);
Ssiter Sset_find(Sset_ptr set, Sset_key key);
// Greatest key not above / smallest key not below `key`.
Ssiter Sset_find_le(Sset_ptr set, Sset_key key);
Ssiter Sset_find_ge(Sset_ptr set, Sset_key key);
void* Sset_delete(Sset_ptr set, Sset_key key, bool* found);
void Sset_delete_iter(Sset_ptr set, Ssiter it);
std::uint64_t Sset_get_size(Sset_ptr set);
bool Sset_is_empty(Sset_ptr set);
Ssiter Sset_first(Sset_ptr set);
Ssiter Sset_last(Sset_ptr set);

Ssiter Ssiter_next(Ssiter it);
Ssiter Ssiter_prev(Ssiter it);
bool Ssiter_is_valid(Ssiter it);
Sset_key Ssiter_key(Ssiter it);
void* Ssiter_element(Ssiter it);
void Ssiter_set_element(Ssiter it, void* element);

#define SSET_FOREACH(set, iter) for ((iter) = Sset_first(set); Ssiter_is_valid(iter); (iter) = Ssiter_next(iter))

#endif
