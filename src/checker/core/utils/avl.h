// The AVL table: a balanced search tree without parent links that allows
// duplicate keys (an equal key goes to the right) and visits its entries in
// order through callbacks or through generators holding a snapshot of the
// order. Keys are compared with a caller's function; avl_numcmp compares
// integer keys.
#ifndef TELD_CHECKER_CORE_UTILS_AVL_H
#define TELD_CHECKER_CORE_UTILS_AVL_H

#define AVL_FORWARD 0
#define AVL_BACKWARD 1

typedef int (*avl_compare_fn)(const char* probe, const char* key);
typedef void (*avl_free_fn)(void* p);
typedef void (*avl_visit_fn)(char* key, void* value);

struct avl_node {
  avl_node* left;
  avl_node* right;
  char* key;
  void* value;
  int height;  // 0 for a leaf; an empty subtree counts as -1
};

struct avl_tree {
  avl_node* root;
  avl_compare_fn compar;
  int num_entries;
  int modified;  // 1 after an insertion or deletion, 0 after avl_init_gen
};

struct avl_generator {
  avl_tree* tree;
  avl_node** nodes;  // one per entry, in the order chosen at creation
  int count;         // number of nodes in the snapshot
  int count_index;   // next node to hand out
};

avl_tree* avl_init_table(avl_compare_fn compar);
void avl_free_table(avl_tree* tree, avl_free_fn key_free, avl_free_fn value_free);
int avl_insert(avl_tree* tree, char* key, void* value);
int avl_find_or_add(avl_tree* tree, char* key, void*** slot);
int avl_lookup(avl_tree* tree, const char* key, void** value);
int avl_delete(avl_tree* tree, char** key, void** value);
int avl_first(avl_tree* tree, char** key, void** value);
int avl_last(avl_tree* tree, char** key, void** value);
int avl_count(avl_tree* tree);
void avl_foreach(avl_tree* tree, avl_visit_fn fn, int backward);
avl_generator* avl_init_gen(avl_tree* tree, int backward);
int avl_gen(avl_generator* gen, char** key, void** value);
void avl_free_gen(avl_generator* gen);
// The difference a - b of two integer keys, as an int.
int avl_numcmp(const char* a, const char* b);

// for (...) loop over every entry; the generator is freed at the end.
#define avl_foreach_item(table, gen, dir, key_p, value_p) \
  for ((gen) = avl_init_gen((table), (dir)); avl_gen((gen), (key_p), (value_p)) || (avl_free_gen(gen), false);)

#endif
