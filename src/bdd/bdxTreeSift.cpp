// Tree sifting: applies a reordering method group by group over the
// variable group tree, children before their parents.
#include <algorithm>

#include "bdd/bdxInt.h"

namespace {

// A pass repeated while it keeps shrinking the diagrams.
template <typename Pass>
int converge(BdxManager* dd, Pass pass) {
  int result;
  do {
    int initial = bdxReorderSize(dd);
    result = pass();
    if (initial <= bdxReorderSize(dd)) break;
  } while (result != 0);
  return result;
}

// The merge check of group sifting chosen by `groupcheck`; null for an
// unknown value, which is reported.
BdxGroupCheck groupCheck(BdxManager* dd) {
  switch (dd->groupcheck) {
    case 0:
      return ddNoCheck;
    case 5:
    case 7:
      return ddExtSymmCheck;
    default:
      std::fprintf(dd->err, "Unknown group ckecking method\n");
      return nullptr;
  }
}

// Applies a method to the levels lower..upper; 0 on failure.
int reorderLevels(BdxManager* dd, int lower, int upper, int method) {
  switch (method) {
    case BDX_REORDER_RANDOM:
    case BDX_REORDER_RANDOM_PIVOT:
      return bdxSwapping(dd, lower, upper, method);
    case BDX_REORDER_SIFT:
      return bdxSifting(dd, lower, upper);
    case BDX_REORDER_SIFT_CONVERGE:
      return converge(dd, [&] { return bdxSifting(dd, lower, upper); });
    case BDX_REORDER_ANNEALING:
      return bdxAnnealing(dd, lower, upper);
    case BDX_REORDER_GENETIC:
      return bdxGa(dd, lower, upper);
    case BDX_REORDER_SYMM_SIFT:
      return bdxSymmSifting(dd, lower, upper);
    case BDX_REORDER_SYMM_SIFT_CONV:
      return bdxSymmSiftingConv(dd, lower, upper);
    case BDX_REORDER_WINDOW2:
    case BDX_REORDER_WINDOW3:
    case BDX_REORDER_WINDOW4:
    case BDX_REORDER_WINDOW2_CONV:
    case BDX_REORDER_WINDOW3_CONV:
    case BDX_REORDER_WINDOW4_CONV:
      return bdxWindowReorder(dd, lower, upper, method);
    case BDX_REORDER_GROUP_SIFT: {
      BdxGroupCheck check = groupCheck(dd);
      return check == nullptr ? 0 : ddGroupSifting(dd, lower, upper, check, 0);
    }
    case BDX_REORDER_GROUP_SIFT_CONV:
      return converge(dd, [&] {
        BdxGroupCheck check = groupCheck(dd);
        if (check != nullptr) (void)ddGroupSifting(dd, lower, upper, check, 0);
        return bdxWindowReorder(dd, lower, upper, BDX_REORDER_WINDOW4);
      });
    case BDX_REORDER_LINEAR:
      return bdxLinearAndSifting(dd, lower, upper);
    case BDX_REORDER_LINEAR_CONVERGE:
      return converge(dd, [&] { return bdxLinearAndSifting(dd, lower, upper); });
    case BDX_REORDER_LAZY_SIFT:
      return ddGroupSifting(dd, lower, upper, ddVarGroupCheck, 1);
    case BDX_REORDER_EXACT:
      return bdxExact(dd, lower, upper);
    default:
      return 0;
  }
}

// Joins the levels lower..upper into one group ring.
void joinRing(BdxManager* dd, int lower, int upper) {
  for (int i = lower; i < upper; i++) dd->subtables[i].next = static_cast<unsigned int>(i + 1);
  dd->subtables[upper].next = static_cast<unsigned int>(lower);
}

// The node and its ancestors that named the old first variable take the new one.
void updateIndex(BdxManager* dd, MtrNode* node, int lower) {
  std::uint32_t old = node->index;
  std::uint32_t now = static_cast<std::uint32_t>(dd->invPerm[lower]);
  node->index = now;
  for (MtrNode* a = node->parent; a != nullptr && a->index == old; a = a->parent) a->index = now;
}

int ddTreeSiftingAux(BdxManager* dd, MtrNode* treenode, int method) {
  int nvars = dd->size;
  for (MtrNode* node = treenode; node != nullptr; node = node->younger) {
    if (node->child != nullptr) {
      if (!ddTreeSiftingAux(dd, node->child, method)) return 0;
      if (node->low >= static_cast<std::uint32_t>(nvars)) continue;
      int lower = dd->perm[node->index];
      int upper = lower + static_cast<int>(node->size) - 1;
      if (upper >= nvars) {
        // Only part of the group exists: stop above the child that
        // straddles the last level, or at the last level when none does.
        upper = nvars - 1;
        for (MtrNode* c = node->child; c != nullptr; c = c->younger) {
          if (c->index >= static_cast<std::uint32_t>(nvars)) continue;
          int first = dd->perm[c->index];
          if (first < nvars && first + static_cast<int>(c->size) - 1 >= nvars) {
            upper = first - 1;
            break;
          }
        }
        if (upper < lower) continue;
      }
      // The children move among themselves as blocks.
      int saved = dd->groupcheck;
      dd->groupcheck = 0;
      int result = 1;
      if (node->flags != MTR_FIXED) {
        bool lazy = method == BDX_REORDER_LAZY_SIFT;
        result = ddGroupSifting(dd, lower, upper, lazy ? ddVarGroupCheck : ddNoCheck, lazy ? 1 : 0);
      }
      if (node->parent != nullptr) joinRing(dd, lower, upper);
      updateIndex(dd, node, lower);
      dd->groupcheck = saved;
      if (result == 0) return 0;
    } else {
      if (node->size <= 1 || node->low >= static_cast<std::uint32_t>(nvars)) continue;
      int lower = dd->perm[node->index];
      int upper = std::min(lower + static_cast<int>(node->size) - 1, nvars - 1);
      int result = 1;
      if (method <= BDX_REORDER_NONE || method > BDX_REORDER_EXACT) return 0;
      if (node->flags != MTR_FIXED) result = reorderLevels(dd, lower, upper, method);
      if (node->parent != nullptr) joinRing(dd, lower, upper);
      updateIndex(dd, node, lower);
      if (result == 0) return 0;
    }
  }
  return 1;
}

}  // namespace

int bdxTreeSifting(BdxManager* dd, int method) {
  bool temporary = dd->tree == nullptr;
  if (temporary) {
    dd->tree = Mtr_InitGroupTree(0, dd->size);
    if (dd->tree == nullptr) {
      dd->errorCode = BDX_MEMORY_OUT;
      return 0;
    }
    dd->tree->index = dd->size > 0 ? static_cast<std::uint32_t>(dd->invPerm[0]) : 0;
  }
  for (int i = 0; i < dd->size; i++) dd->subtables[i].next = static_cast<unsigned int>(i);
  int result = ddTreeSiftingAux(dd, dd->tree, method);
  if (temporary) Bdx_FreeTree(dd);
  return result;
}
