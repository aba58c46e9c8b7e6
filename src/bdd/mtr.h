// Variable group trees: each node is a group of consecutive levels that the
// reordering algorithms keep together, possibly split into subgroups.
#ifndef TELD_BDD_MTR_H
#define TELD_BDD_MTR_H

#include <cstdint>
#include <cstdio>

// Group attributes.
#define MTR_DEFAULT 0u
#define MTR_TERMINAL 1u  // walkers do not descend into the children
#define MTR_SOFT 2u
#define MTR_FIXED 4u  // reordering keeps the order inside the group
#define MTR_NEWNODE 8u

struct MtrNode {
  std::uint32_t flags;
  std::uint32_t low;    // first level covered
  std::uint32_t size;   // number of levels covered
  std::uint32_t index;  // variable standing at level low
  MtrNode* parent;
  MtrNode* child;    // first (lowest) subgroup
  MtrNode* elder;    // previous sibling
  MtrNode* younger;  // next sibling
  // Where the search for a place among the children may start: the last
  // child, when it still is one (its parent is this node and it has no
  // younger sibling); any other value is ignored. The group operations keep
  // it, and releasing a node clears its parent's, so that appending to a
  // long list of children does not walk the list.
  MtrNode* last;
};

inline bool Mtr_Test(const MtrNode* node, std::uint32_t flag) { return (node->flags & flag) != 0; }

// Tree library.
MtrNode* Mtr_AllocNode();
void Mtr_DeallocNode(MtrNode* node);
MtrNode* Mtr_InitTree();
void Mtr_FreeTree(MtrNode* node);
MtrNode* Mtr_CopyTree(const MtrNode* node, int expansion);
void Mtr_MakeFirstChild(MtrNode* parent, MtrNode* child);
void Mtr_MakeLastChild(MtrNode* parent, MtrNode* child);
MtrNode* Mtr_CreateFirstChild(MtrNode* parent);
MtrNode* Mtr_CreateLastChild(MtrNode* parent);
void Mtr_MakeNextSibling(MtrNode* first, MtrNode* second);
void Mtr_PrintTree(const MtrNode* node);

// Group operations.
MtrNode* Mtr_InitGroupTree(int lower, int size);
MtrNode* Mtr_MakeGroup(MtrNode* root, unsigned int low, unsigned int size, unsigned int flags);
MtrNode* Mtr_DissolveGroup(MtrNode* group);
MtrNode* Mtr_FindGroup(MtrNode* root, unsigned int low, unsigned int size);
int Mtr_SwapGroups(MtrNode* first, MtrNode* second);
void Mtr_PrintGroups(const MtrNode* root, int silent);
MtrNode* Mtr_ReadGroups(std::FILE* fp, int nleaves);

#endif
