// Group tree nodes: allocation, linking, copying, freeing and the debugging
// dump.
#include "bdd/mtr.h"
#include "bdd/util.h"

// Builds and takes apart trees whose siblings form a doubly linked list under a shared parent. The
// linking functions splice a node into such a list without detaching it from an earlier place, so
// they expect a node that is not linked elsewhere. Freeing, copying and printing loop or recurse
// over the younger siblings of the node they are given as well as over children. Only
// Mtr_MakeLastChild points a parent's last at a node; the other linking functions leave it alone,
// because it is tested before use.
MtrNode* Mtr_AllocNode() {
  auto* node = static_cast<MtrNode*>(MMalloc(sizeof(MtrNode)));
  // The links start null: releasing the node reads its parent.
  if (node != nullptr) node->parent = node->child = node->elder = node->younger = node->last = nullptr;
  return node;
}

void Mtr_DeallocNode(MtrNode* node) {
  // A parent outlives its children (a subtree is released from the leaves
  // up): its hint must not name a released node.
  if (node != nullptr && node->parent != nullptr && node->parent->last == node) node->parent->last = nullptr;
  MMfree(node);
}

// Gives a lone node with default flags; low, size and index are left for the caller to set.
MtrNode* Mtr_InitTree() {
  MtrNode* node = Mtr_AllocNode();
  if (node == nullptr) return nullptr;
  node->flags = MTR_DEFAULT;
  node->parent = node->child = node->elder = node->younger = nullptr;
  return node;
}

// The recursion is as deep as the nesting, since siblings are handled by the loop. A link to node
// held by its parent's child or by an elder sibling is not reset.
void Mtr_FreeTree(MtrNode* node) {
  while (node != nullptr) {
    if (!Mtr_Test(node, MTR_TERMINAL) && node->child != nullptr) Mtr_FreeTree(node->child);
    // Has to be read before the node is released.
    MtrNode* next = node->younger;
    Mtr_DeallocNode(node);
    node = next;
  }
}

MtrNode* Mtr_CopyTree(const MtrNode* node, int expansion) {
  if (node == nullptr || expansion < 1) return nullptr;
  MtrNode* copy = Mtr_AllocNode();
  if (copy == nullptr) return nullptr;
  copy->parent = copy->elder = copy->child = copy->younger = nullptr;
  if (node->child != nullptr) {
    copy->child = Mtr_CopyTree(node->child, expansion);
    // The source child exists and expansion is at least 1, so null here can only mean that an
    // allocation failed.
    if (copy->child == nullptr) {
      Mtr_DeallocNode(copy);
      return nullptr;
    }
  }
  if (node->younger != nullptr) {
    copy->younger = Mtr_CopyTree(node->younger, expansion);
    if (copy->younger == nullptr) {
      // The copied children are complete and can be freed as a tree; copy itself has no flags yet,
      // which Mtr_FreeTree would read, so it is released alone.
      Mtr_FreeTree(copy->child);
      Mtr_DeallocNode(copy);
      return nullptr;
    }
  }
  copy->flags = node->flags;
  // With expansion 2, a group at low 3 of size 2 (levels 3 to 4) becomes low 6, size 4 (levels 6
  // to 9).
  copy->low = node->low * static_cast<std::uint32_t>(expansion);
  copy->size = node->size * static_cast<std::uint32_t>(expansion);
  copy->index = node->index * static_cast<std::uint32_t>(expansion);
  if (copy->younger != nullptr) copy->younger->elder = copy;
  for (MtrNode* aux = copy->child; aux != nullptr; aux = aux->younger) aux->parent = copy;
  return copy;
}

void Mtr_MakeFirstChild(MtrNode* parent, MtrNode* child) {
  child->parent = parent;
  child->younger = parent->child;
  child->elder = nullptr;
  if (parent->child != nullptr) parent->child->elder = child;
  parent->child = child;
}

void Mtr_MakeLastChild(MtrNode* parent, MtrNode* child) {
  child->parent = parent;
  child->younger = nullptr;
  if (parent->child == nullptr) {
    parent->child = child;
    child->elder = nullptr;
    return;
  }
  MtrNode* node = parent->child;
  MtrNode* tail = parent->last;
  // A last that fails these tests costs only a walk from the first child.
  if (tail != nullptr && tail->parent == parent && tail->younger == nullptr) node = tail;
  while (node->younger != nullptr) node = node->younger;
  node->younger = child;
  child->elder = node;
  parent->last = child;
}

MtrNode* Mtr_CreateFirstChild(MtrNode* parent) {
  MtrNode* child = Mtr_InitTree();
  if (child == nullptr) return nullptr;
  Mtr_MakeFirstChild(parent, child);
  return child;
}

MtrNode* Mtr_CreateLastChild(MtrNode* parent) {
  MtrNode* child = Mtr_InitTree();
  if (child == nullptr) return nullptr;
  Mtr_MakeLastChild(parent, child);
  return child;
}

// When first was the parent's last child, the parent's last now has a younger sibling, so the next
// append ignores it and walks.
void Mtr_MakeNextSibling(MtrNode* first, MtrNode* second) {
  second->parent = first->parent;
  second->elder = first;
  second->younger = first->younger;
  if (first->younger != nullptr) first->younger->elder = second;
  first->younger = second;
}

void Mtr_PrintTree(const MtrNode* node) {
  for (; node != nullptr; node = node->younger) {
    std::printf("N=0x%-8lx C=0x%-8lx Y=0x%-8lx E=0x%-8lx P=0x%-8lx F=%x L=%d S=%d\n",
                reinterpret_cast<unsigned long>(node), reinterpret_cast<unsigned long>(node->child),
                reinterpret_cast<unsigned long>(node->younger), reinterpret_cast<unsigned long>(node->elder),
                reinterpret_cast<unsigned long>(node->parent), node->flags, static_cast<int>(node->low),
                static_cast<int>(node->size));
    if (!Mtr_Test(node, MTR_TERMINAL)) Mtr_PrintTree(node->child);
  }
}
