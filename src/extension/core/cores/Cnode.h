// Mutable formula trees for core extraction: every node knows its parent,
// its polarity and the size of its subtree, so that a sub-formula can be
// cut out, replaced by a constant and put back.
#ifndef TELD_EXTENSION_CORE_CORES_CNODE_H
#define TELD_EXTENSION_CORE_CORES_CNODE_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/ustring.h"

typedef struct Cnode_TAG* Cnode_ptr;
#define CNODE(x) (reinterpret_cast<Cnode_ptr>(x))

enum {
  CNODE_POLARITY_NEGATIVE = 0,
  CNODE_POLARITY_POSITIVE = 1,
  CNODE_POLARITY_BOTH = 2,
};

// Sides of Cnode_update_polarity.
enum { CNODE_SIDE_ROOT = 0, CNODE_SIDE_LEFT = 1, CNODE_SIDE_RIGHT = 2 };

Cnode_ptr Cnode_create(MarvoEnv_ptr env);
void Cnode_destroy(Cnode_ptr self);

Cnode_ptr Cnode_get_parent(const Cnode_ptr self);
void Cnode_set_parent(Cnode_ptr self, Cnode_ptr parent);
Cnode_ptr Cnode_get_left(const Cnode_ptr self);
void Cnode_set_left(Cnode_ptr self, Cnode_ptr left);
Cnode_ptr Cnode_get_right(const Cnode_ptr self);
void Cnode_set_right(Cnode_ptr self, Cnode_ptr right);
string_ptr Cnode_get_value(const Cnode_ptr self);
// Interns text.
void Cnode_set_value(Cnode_ptr self, const char* text);
void Cnode_set_string_value(Cnode_ptr self, string_ptr value);
int Cnode_get_size(const Cnode_ptr self);
void Cnode_set_size(Cnode_ptr self, int size);
int Cnode_get_type(const Cnode_ptr self);
void Cnode_set_type(Cnode_ptr self, int type);
int Cnode_get_negations(const Cnode_ptr self);
void Cnode_set_negations(Cnode_ptr self, int negations);
node_ptr Cnode_get_original(const Cnode_ptr self);
void Cnode_set_original(Cnode_ptr self, node_ptr original);
int Cnode_get_polarity(const Cnode_ptr self);
void Cnode_set_polarity(Cnode_ptr self, int polarity);

// The polarity and negation count of node below parent (none for the
// root) on side.
void Cnode_update_polarity(Cnode_ptr parent, Cnode_ptr node, int side);
// Atoms and dotted names.
bool Cnode_is_literal(const Cnode_ptr self);
// Kinds whose subtrees the walks never enter (names, constants,
// comparisons, case, if-then-else, shifts, array access).
bool Cnode_is_atomic(const Cnode_ptr self);
// TRUE, FALSE, or a number "0" or "1".
bool Cnode_is_boolean(const Cnode_ptr self);
// TRUE for TRUE and for every number but "0".
bool Cnode_get_boolean_value(const Cnode_ptr self);
// A new string (free with MMfree).
char* Cnode_sprint(const Cnode_ptr self);
void Cnode_print(const Cnode_ptr self, std::FILE* out);

// ---- Trees ---------------------------------------------------------------------------
// Puts new_node in old_node's place; the root of the tree (new_node when
// old_node was the root). old_node is not destroyed.
Cnode_ptr Cores_Cnode_replace(Cnode_ptr root, Cnode_ptr old_node, Cnode_ptr new_node);
int Cores_Cnode_compute_tree_size(Cnode_ptr node);
void Cores_Cnode_compute_polarity(Cnode_ptr node);
void Cores_Cnode_destroy_tree(Cnode_ptr node);
Cnode_ptr Cores_Cnode_create_boolean_node(MarvoEnv_ptr env, bool value);

// Counts over a tree.
typedef struct Cnode_Cdata_TAG {
  int leafs;
  int length;
  int booleans;
  int literals;
  int min_depth;
  int max_depth;
  int ors, ands, nots, nexts, untils, futures, globals, releases, implies, iffs;
} Cnode_Cdata;

Cnode_Cdata Cores_Cnode_get_tree_data(const Cnode_ptr node);
int Cnode_Cdata_get_length(const Cnode_Cdata* self);
int Cnode_Cdata_get_literals(const Cnode_Cdata* self);
int Cnode_Cdata_get_leafs(const Cnode_Cdata* self);
int Cnode_Cdata_get_booleans(const Cnode_Cdata* self);
int Cnode_Cdata_get_min_depth(const Cnode_Cdata* self);
int Cnode_Cdata_get_max_depth(const Cnode_Cdata* self);
// The counter of an operator kind (OR, AND, NOT, OP_NEXT, UNTIL,
// OP_FUTURE, OP_GLOBAL, RELEASES, IMPLIES, IFF); 0 for other kinds.
int Cnode_Cdata_get_operator_count(const Cnode_Cdata* self, int kind);
void Cores_Cnode_print_tree_data(std::FILE* out, const Cnode_Cdata* self, const char* label);

#endif
