// Group operations on variable group trees: making, dissolving, finding,
// swapping, printing and reading groups.
#include <cstring>

#include "bdd/mtr.h"
#include "bdd/util.h"

namespace {

// First level after the group: low 4, size 3 gives 7. The sum is taken in 64 bits so that it
// cannot wrap.
std::uint64_t endOf(const MtrNode* n) { return static_cast<std::uint64_t>(n->low) + n->size; }

// Sets only the upward link; the caller still has to hook the node into the parent's child list.
MtrNode* newGroup(unsigned int low, unsigned int size, unsigned int flags, MtrNode* parent) {
  MtrNode* node = Mtr_AllocNode();
  if (node == nullptr) return nullptr;
  node->low = low;
  node->size = size;
  node->flags = flags;
  node->parent = parent;
  node->child = node->elder = node->younger = nullptr;
  return node;
}

// The first child of cur whose range ends past low, or null; *previous is
// the child before it (the last child when there is none). The children
// are ordered and disjoint, so each one before the last ends by the last
// one's first level: when that is at or below low the search starts at the
// last child instead of walking the list (groups are mostly added at the
// end of the order, one after another).
MtrNode* firstEndingPast(MtrNode* cur, unsigned int low, MtrNode** previous) {
  MtrNode* before = nullptr;
  MtrNode* c = cur->child;
  MtrNode* tail = cur->last;
  if (tail != nullptr && tail->parent == cur && tail->younger == nullptr && tail->low <= low) {
    before = tail->elder;
    c = tail;
  }
  // With children covering 0-1, 2-4 and 7-8 and low 5, the walk stops at 7-8 and the previous
  // child is 2-4.
  while (c != nullptr && endOf(c) <= low) {
    before = c;
    c = c->younger;
  }
  // The walk ran off the end, so before is the real last child (null without children) and last is
  // brought up to date, even during a mere lookup.
  if (c == nullptr) cur->last = before;
  *previous = before;
  return c;
}

// Whether shifting the levels of node's subtree by delta keeps them >= 0.
bool canShift(const MtrNode* node, std::int64_t delta) {
  if (static_cast<std::int64_t>(node->low) + delta < 0) return false;
  // Stops where shift stops, so exactly the levels that shift would change are checked.
  if (Mtr_Test(node, MTR_TERMINAL)) return true;
  for (const MtrNode* c = node->child; c != nullptr; c = c->younger) {
    if (!canShift(c, delta)) return false;
  }
  return true;
}

// Moves low only; sizes stay as they are. A delta that canShift refuses would wrap the unsigned
// level.
void shift(MtrNode* node, std::int64_t delta) {
  node->low = static_cast<std::uint32_t>(static_cast<std::int64_t>(node->low) + delta);
  if (Mtr_Test(node, MTR_TERMINAL)) return;
  for (MtrNode* c = node->child; c != nullptr; c = c->younger) shift(c, delta);
}

}  // namespace

MtrNode* Mtr_InitGroupTree(int lower, int size) {
  MtrNode* root = Mtr_InitTree();
  if (root == nullptr) return nullptr;
  root->flags = MTR_DEFAULT;
  root->low = static_cast<std::uint32_t>(lower);
  root->size = static_cast<std::uint32_t>(size);
  return root;
}

// Descends from root to the innermost group containing the range and puts the new group there. An
// exact match is returned with its flags replaced. Null means an empty range, one outside root,
// one that partly overlaps an existing group, or a failed allocation; the groups are then
// unchanged.
MtrNode* Mtr_MakeGroup(MtrNode* root, unsigned int low, unsigned int size, unsigned int flags) {
  std::uint64_t high = static_cast<std::uint64_t>(low) + size;
  if (size == 0 || low < root->low || high > endOf(root)) return nullptr;
  if (low == root->low && size == root->size) {
    root->flags = flags;
    return root;
  }
  MtrNode* cur = root;
  for (;;) {
    if (cur->child == nullptr) {
      MtrNode* node = newGroup(low, size, flags, cur);
      if (node == nullptr) return nullptr;
      cur->child = node;
      cur->last = node;
      return node;
    }
    MtrNode* previous = nullptr;
    MtrNode* c = firstEndingPast(cur, low, &previous);
    if (c == nullptr) {
      MtrNode* node = newGroup(low, size, flags, cur);
      if (node == nullptr) return nullptr;
      // previous is not null: cur has a child, and the search passed it.
      previous->younger = node;
      node->elder = previous;
      cur->last = node;
      return node;
    }
    if (c->low > low) {
      // The range falls in the gap before c: between children 0-1 and 6-7, a group at 3 of size 2
      // goes in without touching either.
      if (c->low >= high) {
        MtrNode* node = newGroup(low, size, flags, cur);
        if (node == nullptr) return nullptr;
        node->elder = previous;
        node->younger = c;
        c->elder = node;
        if (previous != nullptr)
          previous->younger = node;
        else
          cur->child = node;
        return node;
      }
      // c starts inside the range but ends beyond it, as 4-7 does against 2-5.
      if (endOf(c) > high) return nullptr;
    } else if (endOf(c) >= high) {
      if (c->low == low && c->size == size) {
        c->flags = flags;
        return c;
      }
      // c strictly contains the range, so the place is somewhere below it.
      cur = c;
      continue;
    } else if (c->low < low) {
      // c starts before the range and ends inside it, as 0-3 does against 2-5.
      return nullptr;
    }
    // Enclose c and the following siblings that lie inside the new range.
    MtrNode* last = c->younger;
    while (last != nullptr && endOf(last) < high) last = last->younger;
    MtrNode* lastEnclosed;
    // last is the first sibling ending at or past high. With children 0-1, 2-3, 4-5, 6-7 and a
    // group at 2 of size 4, c is 2-3 and last is 4-5, which ends exactly at high and is enclosed
    // too.
    if (last == nullptr) {
      lastEnclosed = c;
      while (lastEnclosed->younger != nullptr) lastEnclosed = lastEnclosed->younger;
    } else if (last->low < high && endOf(last) > high) {
      return nullptr;
    } else if (endOf(last) == high) {
      lastEnclosed = last;
    } else {
      // last starts at or past high, so the run ends just before it, at c or later.
      lastEnclosed = last->elder;
    }
    // Allocated before any link changes, so a failure leaves the list intact.
    MtrNode* node = newGroup(low, size, flags, cur);
    if (node == nullptr) return nullptr;
    if (lastEnclosed->younger == nullptr) cur->last = node;
    node->last = lastEnclosed;
    node->child = c;
    node->elder = c->elder;
    node->younger = lastEnclosed->younger;
    if (c->elder != nullptr)
      c->elder->younger = node;
    else
      cur->child = node;
    if (lastEnclosed->younger != nullptr) lastEnclosed->younger->elder = node;
    c->elder = nullptr;
    // Cutting the run here is what ends the loop below at lastEnclosed; otherwise the siblings
    // after it would get the wrong parent.
    lastEnclosed->younger = nullptr;
    for (MtrNode* n = c; n != nullptr; n = n->younger) n->parent = node;
    return node;
  }
}

// Removes one level of grouping: the children take the group's place in the parent's list, in the
// same order. Returns the parent, or null for a root, which cannot be dissolved. The group pointer
// is invalid afterwards.
MtrNode* Mtr_DissolveGroup(MtrNode* group) {
  MtrNode* parent = group->parent;
  if (parent == nullptr) return nullptr;
  if (Mtr_Test(group, MTR_TERMINAL) || group->child == nullptr) {
    // Without an elder sibling this leaves last null, as fits an empty list.
    if (group->younger == nullptr) parent->last = group->elder;
    if (group->younger != nullptr) group->younger->elder = group->elder;
    if (parent->child == group) {
      if (group->elder != nullptr) {
        std::fprintf(stderr, "FAILING GROUP: low=%d, idx=%d, size=%d\n", static_cast<int>(group->low),
                     static_cast<int>(group->index), static_cast<int>(group->size));
        std::fprintf(stderr, "Elder that should be null: low=%d, idx=%d, size=%d\n",
                     static_cast<int>(group->elder->low), static_cast<int>(group->elder->index),
                     static_cast<int>(group->elder->size));
      }
      parent->child = group->younger;
    } else if (group->elder != nullptr) {
      group->elder->younger = group->younger;
    }
  } else {
    MtrNode* first = group->child;
    MtrNode* last = first;
    for (;;) {
      // One walk both hands the children to the parent and finds the last of them, needed for the
      // splice.
      last->parent = parent;
      if (last->younger == nullptr) break;
      last = last->younger;
    }
    if (group->younger == nullptr) parent->last = last;
    last->younger = group->younger;
    if (group->younger != nullptr) group->younger->elder = last;
    first->elder = group->elder;
    if (parent->child == group)
      parent->child = first;
    else if (group->elder != nullptr)
      group->elder->younger = first;
  }
  Mtr_DeallocNode(group);
  return parent;
}

// Finds only an exact match. At each step the range must lie wholly inside one child; a gap, a
// partial overlap or a childless group ends the search with null.
MtrNode* Mtr_FindGroup(MtrNode* root, unsigned int low, unsigned int size) {
  std::uint64_t high = static_cast<std::uint64_t>(low) + size;
  if (size == 0 || low < root->low || high > endOf(root)) return nullptr;
  if (root->low == low && root->size == size) return root;
  MtrNode* cur = root;
  while (cur->child != nullptr) {
    MtrNode* previous;
    MtrNode* node = firstEndingPast(cur, low, &previous);
    if (node == nullptr || high > endOf(node) || low < node->low) return nullptr;
    if (node->low == low && node->size == size) return node;
    cur = node;
  }
  return nullptr;
}

// Takes two adjacent siblings in either order; returns 1 when swapped, 0 when refused. Each moves
// by the other's size: 2-4 followed by 5-6 becomes 2-3 for the former younger and 4-6 for the
// former elder.
int Mtr_SwapGroups(MtrNode* first, MtrNode* second) {
  MtrNode* elder;
  MtrNode* younger;
  if (first->younger == second) {
    elder = first;
    younger = second;
  } else if (second->younger == first) {
    elder = second;
    younger = first;
  } else {
    return 0;
  }
  MtrNode* parent = elder->parent;
  if (parent == nullptr || parent != younger->parent) return 0;
  // Check the renumbering before touching any link, so that a refusal
  // leaves the tree as it was.
  if (!canShift(elder, younger->size) || !canShift(younger, -static_cast<std::int64_t>(elder->size))) return 0;

  if (parent->child == elder) parent->child = younger;
  if (parent->last == younger) parent->last = elder;
  // The order matters: each outer link is copied before the lines below overwrite it with the link
  // between the two.
  younger->elder = elder->elder;
  if (younger->elder != nullptr) younger->elder->younger = younger;
  elder->younger = younger->younger;
  if (elder->younger != nullptr) elder->younger->elder = elder;
  younger->younger = elder;
  elder->elder = younger;

  shift(elder, younger->size);
  // Widened before negating, as an unsigned size would wrap. The elder's size is still valid,
  // since shift changes only low.
  shift(younger, -static_cast<std::int64_t>(elder->size));
  return 1;
}

// Writes nested groups as nested parentheses: levels 0 to 5 holding a fixed group 0-2 and a plain
// group 3-5 print as (0(0,2|F)(3,5)5).
void Mtr_PrintGroups(const MtrNode* root, int silent) {
  if (silent) return;
  std::printf("(%d", static_cast<int>(root->low));
  if (Mtr_Test(root, MTR_TERMINAL) || root->child == nullptr) {
    std::printf(",");
  } else {
    for (const MtrNode* node = root->child; node != nullptr; node = node->younger) Mtr_PrintGroups(node, silent);
  }
  std::printf("%d", static_cast<int>(root->low + root->size - 1));
  if (root->flags != MTR_DEFAULT) {
    std::printf("|");
    if (Mtr_Test(root, MTR_FIXED)) std::printf("F");
    if (Mtr_Test(root, MTR_NEWNODE)) std::printf("N");
    if (Mtr_Test(root, MTR_SOFT)) std::printf("S");
  }
  std::printf(")");
  // Only a root ends the line, so nested calls stay on it.
  if (root->parent == nullptr) std::printf("\n");
}

// Reads triples of first level, size and attribute letters until the input ends. Groups may come
// in any nesting order, as Mtr_MakeGroup either descends or encloses. One bad triple discards the
// whole tree and gives null.
MtrNode* Mtr_ReadGroups(std::FILE* fp, int nleaves) {
  MtrNode* root = Mtr_InitGroupTree(0, nleaves);
  if (root == nullptr) return nullptr;
  auto fail = [&]() -> MtrNode* {
    Mtr_FreeTree(root);
    return nullptr;
  };
  for (;;) {
    int low;
    int size;
    char attrib[34];
    int got = std::fscanf(fp, "%d", &low);
    // The input may end only here, between triples; ending inside one is a failure.
    if (got == EOF) break;
    if (got != 1) return fail();
    if (std::fscanf(fp, "%d", &size) != 1) return fail();
    if (std::fscanf(fp, "%33s", attrib) != 1) return fail();
    // Added in 64 bits, since two large ints could overflow.
    if (low < 0 || size < 1 || static_cast<std::int64_t>(low) + size > nleaves) return fail();
    // The scan stores up to 33 characters, one over the limit, so that a word too long is noticed
    // rather than silently split.
    if (std::strlen(attrib) > 32) return fail();
    // Letters combine: FS gives 4 | 2 = 6, while D adds nothing.
    unsigned int flags = MTR_DEFAULT;
    for (const char* c = attrib; *c != '\0'; c++) {
      switch (*c) {
        case 'D':
          break;
        case 'F':
          flags |= MTR_FIXED;
          break;
        case 'N':
          flags |= MTR_NEWNODE;
          break;
        case 'S':
          flags |= MTR_SOFT;
          break;
        case 'T':
          flags |= MTR_TERMINAL;
          break;
        default:
          return fail();
      }
    }
    if (Mtr_MakeGroup(root, static_cast<unsigned int>(low), static_cast<unsigned int>(size), flags) == nullptr)
      return fail();
  }
  return root;
}
