// Fault trees: the node type shared by gates and basic events, the chunked
// list of a gate's inputs, and the operations on both (construction, access,
// search, canonical order, copy, release, latent marks, debugging printers
// and the drawing support of points and pages).
#ifndef TELD_SAFETY_CORE_SA_FT_FT_H
#define TELD_SAFETY_CORE_SA_FT_FT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"

// Node types.
enum : std::uint32_t {
  FT_TYPE_NONE = 0,
  FT_TYPE_BASIC = 1,
  FT_TYPE_AND = 2,
  FT_TYPE_PAND = 3,  // priority AND: the order of the inputs matters
  FT_TYPE_OR = 4,
  FT_TYPE_NULL = 5,  // passes its single input through
};

// Page marks.
enum : std::int16_t {
  FT_PAGE_NONE = 0,   // made by ft_init or ft_copy
  FT_PAGE_BUILT = 1,  // made by ft_make_leaf and the gate constructors
  FT_PAGE_OWN = 2,    // starts a page of its own
};

// A drawing position.
struct ft_point {
  std::int32_t x;
  std::int32_t y;
};

#define FT_COORD_SLOTS 200

// The drawing positions of a node: a point with x or y equal to 0 ends the
// list. The zeroed tail lets a scan read one slot past the last.
struct ft_coord_area {
  ft_point slots[FT_COORD_SLOTS];
  ft_point tail_point;
  std::int32_t tail_word;
};

#define FT_LIST_CHUNK 20

// The inputs of a gate: a chain of chunks of 20 pointers. `count` is the
// index of the last used slot of the chunk (-1 when empty); only the last
// chunk of a chain is partly filled. The list does not own its nodes.
struct ft_list {
  struct FaultTree* slots[FT_LIST_CHUNK];
  std::int32_t count;
  ft_list* next;
};
typedef ft_list* ft_list_ptr;

// A gate or a basic event. The texts are kept whole, whatever their length.
struct FaultTree {
  MarvoEnv_ptr env;
  std::string name;
  std::string desc;
  std::string expr;   // basic events: the model expression of the event
  std::string value;  // basic events: the value the expression takes
  std::uint32_t type;
  double prob;  // -1.0: unknown
  std::int16_t page;
  ft_coord_area* coords;  // only nodes made by ft_init have one
  ft_list* children;      // null for basic events
  bool latent;
  double latent_prob;  // -1.0 exactly when the node is not latent
};
typedef FaultTree* FaultTree_ptr;

// Construction.
FaultTree_ptr ft_init(MarvoEnv_ptr env);
FaultTree_ptr ft_make_leaf(MarvoEnv_ptr env, const char* name, const char* desc, const char* expr, const char* value);
FaultTree_ptr ft_make_and(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children);
FaultTree_ptr ft_make_pand(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children);
FaultTree_ptr ft_make_or(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children);
FaultTree_ptr ft_make_ng(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children);
FaultTree_ptr ft_make_true_leaf(MarvoEnv_ptr env);
FaultTree_ptr ft_make_false_leaf(MarvoEnv_ptr env);

// Access; setters return the node. Texts are copied; a null text is empty.
FaultTree_ptr ft_set_name(FaultTree_ptr node, const char* name);
FaultTree_ptr ft_set_desc(FaultTree_ptr node, const char* desc);
FaultTree_ptr ft_set_marvo_node(FaultTree_ptr node, const char* expr);
FaultTree_ptr ft_set_marvo_value(FaultTree_ptr node, const char* value);
FaultTree_ptr ft_set_type(FaultTree_ptr node, std::uint32_t type);
FaultTree_ptr ft_set_prob(FaultTree_ptr node, double prob);
FaultTree_ptr ft_set_page(FaultTree_ptr node, std::int16_t page);
// Replaces the list pointer; the previous list is not released.
FaultTree_ptr ft_set_children(FaultTree_ptr node, ft_list_ptr children);
const char* ft_get_name(FaultTree_ptr node);
const char* ft_get_desc(FaultTree_ptr node);
const char* ft_get_marvo_node(FaultTree_ptr node);
const char* ft_get_marvo_value(FaultTree_ptr node);
std::uint32_t ft_get_type(FaultTree_ptr node);
double ft_get_prob(FaultTree_ptr node);
std::int16_t ft_get_page(FaultTree_ptr node);
ft_list_ptr ft_get_children(FaultTree_ptr node);
MarvoEnv_ptr ft_get_env(FaultTree_ptr node);
bool ft_is_latent(FaultTree_ptr node);
double ft_get_latent_prob(FaultTree_ptr node);
// Stores p; the node is latent unless p is -1.0.
FaultTree_ptr ft_set_latent_prob(FaultTree_ptr node, double p);

// Predicates.
bool ft_is_leaf(FaultTree_ptr node);
bool ft_is_true_leaf(FaultTree_ptr node);
bool ft_is_false_leaf(FaultTree_ptr node);
// A NULL gate over a single true (false) leaf.
bool ft_is_true(FaultTree_ptr node);
bool ft_is_false(FaultTree_ptr node);
bool ft_is_terminal(FaultTree_ptr node);
bool ft_has_children(FaultTree_ptr node);

// "BASIC", "AND", "PAND", "OR", "NULL"; any other type is invalid code.
const char* ft_type2string(MarvoEnv_ptr env, std::uint32_t type);

// Child lists. An index outside 0 <= i < size is invalid code.
ft_list_ptr ft_list_init();
// Appends node at the end of the list.
ft_list_ptr ft_list_cons(FaultTree_ptr node, ft_list_ptr list);
// Appends node to the gate's inputs (making the list when it has none).
FaultTree_ptr ft_add_child(FaultTree_ptr gate, FaultTree_ptr node);
FaultTree_ptr ft_list_get(ft_list_ptr list, int i);
void ft_list_set_child(ft_list_ptr list, int i, FaultTree_ptr node);
int ft_list_get_size(ft_list_ptr list);
bool ft_list_is_empty(ft_list_ptr list);
// Appends source's elements to target; returns the size of source.
int ft_list_concat(ft_list_ptr source, ft_list_ptr target);
// Position of the first element named as node, or -1.
int ft_list_find(ft_list_ptr list, FaultTree_ptr node);
// Releases the chunks (not the nodes).
void ft_list_destroy(ft_list_ptr list);

// Search and collection, depth first, parent before children.
FaultTree_ptr ft_search_by_name(FaultTree_ptr root, const char* name);
// A new list of the basic events, each name once, in walk order.
ft_list_ptr ft_get_leaves(FaultTree_ptr root);
void ft_make_list_of_pages(FaultTree_ptr root, ft_list_ptr list);

// Canonical order.
int ft_cmp(FaultTree_ptr a, FaultTree_ptr b);
int ft_vector_cmp(void* a, void* b, void* arg);
// Sorts every gate's inputs by ft_cmp, bottom up; PAND inputs keep their order.
void ft_order(FaultTree_ptr root);

// A deep copy (page 0, a fresh coordinate area).
FaultTree_ptr ft_copy(MarvoEnv_ptr env, FaultTree_ptr node);
// Releases the chunks after the first of a gate's inputs and sets *node to
// null; the node and what it holds stay.
void ft_free(FaultTree_ptr* node);
// Releases a whole tree: every node reachable from root once, with its lists
// and coordinate area. Nodes shared by several gates are released once.
void ft_destroy_tree(FaultTree_ptr root);

// Debugging printers, on the output stream of the node's environment.
void ft_print_node(FaultTree_ptr node);
void ft_print_tree_preorder(FaultTree_ptr root);
void ft_print_list(std::FILE* stream, ft_list_ptr list);

// Drawing support, for nodes that have a coordinate area.
bool check_neighbour(ft_point p, ft_point c);
bool check_neigh_box(ft_point p, FaultTree_ptr node);
ft_point ft_search_point_leaf(FaultTree_ptr node, ft_point p);
// Adding to a full area is invalid code.
FaultTree_ptr ft_add_point_coordarr(FaultTree_ptr node, ft_point p);
FaultTree_ptr ft_delete_point_coordarr(FaultTree_ptr node, ft_point p);
void ft_set_coordarr(FaultTree_ptr node);
FaultTree_ptr ft_search_by_point(FaultTree_ptr root, ft_point p);
FaultTree_ptr ft_delete(FaultTree_ptr parent, FaultTree_ptr node, ft_point p);

// Latent-fault expansion: a new tree in which every AND gate over latent
// inputs is an OR over its cases. An AND gate with more than
// FT_LATENT_MAX_INPUTS latent inputs is refused with an error report before
// anything is built.
#define FT_LATENT_MAX_INPUTS 12
FaultTree_ptr ft_mk_latent(MarvoEnv_ptr env, FaultTree_ptr tree);
void ft_mk_latent_aux(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children, int pos, int count,
                      bool all_latent, ft_list_ptr* out);
void make_leaves_not_latent(FaultTree_ptr* node);

#endif
