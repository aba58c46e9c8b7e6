// Variables inserted at a level and removed from the end, the group tree
// kept in step, and the ZDD unique table with its universe.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bdd/bdxInt.h"

namespace {

// Resets one level's record around a bucket array the caller has already allocated. The record
// owns that array from here on, so an array it held before must have been moved or freed first.
void freshSubtable(BdxManager* dd, UniqueSubtable* st, DiagramNode** buckets) {
  std::memset(st, 0, sizeof(*st));
  st->nodeList = buckets;
  st->slots = dd->initSlots;
  // bdxHash shifts a 32-bit hash right by this amount, so slots and shift must always change
  // together. With 256 buckets the shift is 24 and positions run from 0 to 255.
  st->shift = 32 - bdxComputeFloorLog2(dd->initSlots);
  st->maxKeys = dd->initSlots * BDX_MAX_SUBTABLE_DENSITY;
}

// Grows the ZDD arrays so that index is a ZDD variable.
int resizeTableZdd(BdxManager* dd, int index) {
  int oldsize = dd->zddSize;
  int added = index + 1 - oldsize;
  // All bucket arrays are obtained before the manager is touched, so running out of memory here or
  // in the array growth below leaves the old tables usable.
  std::vector<DiagramNode**> buckets;
  for (int i = 0; i < added; i++) {
    DiagramNode** b = bdxAllocBuckets(dd->initSlots, nullptr);
    if (b == nullptr) {
      for (DiagramNode** x : buckets) MMfree(x);
      dd->errorCode = BDX_MEMORY_OUT;
      return 0;
    }
    buckets.push_back(b);
  }
  if (index >= dd->zddMaxSize) {
    // Leaves spare room so that the next few variables need no reallocation: index 12 gives 22
    // entries, enough for nine more.
    int maxsize = index + 10;
    auto* subtables = static_cast<UniqueSubtable*>(MMalloc(sizeof(UniqueSubtable) * maxsize));
    auto* perm = static_cast<int*>(MMalloc(sizeof(int) * maxsize));
    auto* invperm = static_cast<int*>(MMalloc(sizeof(int) * maxsize));
    DiagramNode** stack = nullptr;
    // The work stack is shared with the BDD side, so it is replaced only when the ZDD levels
    // outgrow the room that maxSize already guarantees.
    bool needStack = maxsize > dd->maxSize;
    if (needStack) stack = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * (maxsize + 1)));
    if (subtables == nullptr || perm == nullptr || invperm == nullptr || (needStack && stack == nullptr)) {
      MMfree(subtables);
      MMfree(perm);
      MMfree(invperm);
      MMfree(stack);
      for (DiagramNode** x : buckets) MMfree(x);
      dd->errorCode = BDX_MEMORY_OUT;
      return 0;
    }
    std::memset(subtables, 0, sizeof(UniqueSubtable) * maxsize);
    std::memcpy(subtables, dd->zddSubtables, sizeof(UniqueSubtable) * oldsize);
    std::memcpy(perm, dd->zddPerm, sizeof(int) * oldsize);
    std::memcpy(invperm, dd->zddInvPerm, sizeof(int) * oldsize);
    MMfree(dd->zddSubtables);
    MMfree(dd->zddPerm);
    MMfree(dd->zddInvPerm);
    dd->zddSubtables = subtables;
    dd->zddPerm = perm;
    dd->zddInvPerm = invperm;
    if (needStack) {
      stack[0] = nullptr;
      MMfree(dd->stack);
      dd->stack = stack;
    }
    dd->memUsed += static_cast<std::uint64_t>(maxsize - dd->zddMaxSize) * (sizeof(UniqueSubtable) + 2 * sizeof(int));
    dd->zddMaxSize = maxsize;
  }
  for (int i = oldsize; i <= index; i++) {
    freshSubtable(dd, &dd->zddSubtables[i], buckets[i - oldsize]);
    // A level whose next is itself forms a group of one.
    dd->zddSubtables[i].next = static_cast<unsigned int>(i);
    dd->zddPerm[i] = i;
    dd->zddInvPerm[i] = i;
  }
  dd->slots += static_cast<unsigned int>(added) * dd->initSlots;
  dd->memUsed += static_cast<std::uint64_t>(added) * dd->initSlots * sizeof(DiagramNode*);
  bdxFixLimits(dd);
  // New variables go below all old levels, so every universe changes and the set is rebuilt. This
  // must run while zddSize is still the old count: with no variables before, entry 0 was never
  // written and must not be dereferenced.
  if (dd->zddUniverse != nullptr) bdxZddFreeUniv(dd);
  // Set before the rebuild, because bdxUniqueInterZdd would otherwise see the new indices as out
  // of range and call this function again.
  dd->zddSize = index + 1;
  int saveReorder = dd->zddAutoReorder;
  // A reordering would make bdxUniqueInterZdd return null halfway, which bdxZddInitUniv treats as
  // failure.
  dd->zddAutoReorder = 0;
  int ok = bdxZddInitUniv(dd);
  dd->zddAutoReorder = saveReorder;
  return ok;
}

// Grows a ZDD level until it holds at most four keys per bucket.
void growZddSubtable(BdxManager* dd, int level) {
  UniqueSubtable* st = &dd->zddSubtables[level];
  if (dd->slots > dd->looseUpTo) {
    dd->gcFraction = 1.0;
    dd->minDead = dd->slots;
  }
  unsigned int oldslots = st->slots;
  unsigned int slots = oldslots;
  int shift = st->shift;
  // Doubles at least once. From 256 slots, 513 keys stop at 512, while 5000 keys go on to 2048,
  // the first size where four per slot covers them.
  do {
    slots <<= 1;
    shift--;
  } while (static_cast<std::uint64_t>(slots) * 4 < st->keys);
  DiagramNode** nodelist;
  {
    BdxQuietAlloc quiet;
    nodelist = bdxAllocBuckets(slots, nullptr);
  }
  if (nodelist == nullptr) {
    std::fprintf(dd->err, "Unable to resize ZDD subtable %d for lack of memory.\n", level);
    (void)bdxGarbageCollect(dd, 1);
    // The old buckets stay in use. Doubling every level's limit lets chains grow longer instead of
    // retrying the failed allocation at each insertion.
    for (int j = 0; j < dd->zddSize; j++) dd->zddSubtables[j].maxKeys <<= 1;
    return;
  }
  // Nodes are relinked, not copied, so pointers to them stay valid. ZDD chains are unsorted and
  // end in null, so pushing at the head is enough.
  for (unsigned int j = 0; j < oldslots; j++) {
    DiagramNode* node = st->nodeList[j];
    while (node != nullptr) {
      DiagramNode* next = node->next;
      unsigned int pos = bdxHash(bdxWord(node->T), bdxWord(node->E), shift);
      node->next = nodelist[pos];
      nodelist[pos] = node;
      node = next;
    }
  }
  MMfree(st->nodeList);
  st->nodeList = nodelist;
  st->slots = slots;
  st->shift = shift;
  st->maxKeys = slots * BDX_MAX_SUBTABLE_DENSITY;
  dd->memUsed += static_cast<std::uint64_t>(slots - oldslots) * sizeof(DiagramNode*);
  dd->slots += slots - oldslots;
  bdxFixLimits(dd);
}

// Moves the n subtables below level back up after a failed insertion.
void moveLevelsBack(BdxManager* dd, int n, int level, int oldsize) {
  dd->orderChanges++;
  // Runs upwards because source and target ranges can overlap; each entry is read before it is
  // overwritten.
  for (int i = level; i < oldsize; i++) {
    dd->subtables[i] = dd->subtables[i + n];
    dd->invPerm[i] = dd->invPerm[i + n];
    dd->perm[dd->invPerm[i]] = i;
  }
}

}  // namespace

// Sets each group's low to the present level of the variable named by its index, through siblings
// and children. Nodes whose index is no existing variable keep their low.
void ddPatchTree(BdxManager* dd, MtrNode* treenode) {
  for (MtrNode* node = treenode; node != nullptr; node = node->younger) {
    if (node->index < static_cast<unsigned int>(dd->size))
      node->low = static_cast<std::uint32_t>(dd->perm[node->index]);
    if (node->child != nullptr) ddPatchTree(dd, node->child);
  }
}

// Gives n new variables the indices from the old size up and places them at consecutive levels
// starting at level. With three variables in index order, inserting two at level 1 turns invPerm
// 0,1,2 into 0,3,4,1,2. Existing indices keep their nodes and only change level. Returns 0 for a
// bad argument or lack of memory.
int bdxInsertSubtables(BdxManager* dd, int n, int level) {
  int oldsize = dd->size;
  unsigned int oldslots = dd->slots;
  if (n <= 0 || level < 0 || level > oldsize) return 0;
  std::vector<DiagramNode**> buckets;
  for (int k = 0; k < n; k++) {
    DiagramNode** b = bdxAllocBuckets(dd->initSlots, &dd->sentinel);
    if (b == nullptr) {
      for (DiagramNode** x : buckets) MMfree(x);
      dd->errorCode = BDX_MEMORY_OUT;
      return 0;
    }
    buckets.push_back(b);
  }
  if (oldsize + n > dd->maxSize && !bdxGrowLevels(dd, oldsize + n + 10)) {
    for (DiagramNode** x : buckets) MMfree(x);
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  dd->orderChanges++;
  // Runs from the bottom up so that no level is overwritten before it has moved.
  for (int i = oldsize - 1; i >= level; i--) {
    dd->subtables[i + n] = dd->subtables[i];
    dd->subtables[i + n].next = static_cast<unsigned int>(i + n);
    dd->invPerm[i + n] = dd->invPerm[i];
    dd->perm[dd->invPerm[i + n]] = i + n;
  }
  for (int k = 0; k < n; k++) {
    freshSubtable(dd, &dd->subtables[level + k], buckets[k]);
    dd->subtables[level + k].next = static_cast<unsigned int>(level + k);
    dd->perm[oldsize + k] = level + k;
    dd->invPerm[level + k] = oldsize + k;
    if (dd->map != nullptr) dd->map[oldsize + k] = oldsize + k;
  }
  dd->slots += static_cast<unsigned int>(n) * dd->initSlots;
  dd->memUsed += static_cast<std::uint64_t>(n) * dd->initSlots * sizeof(DiagramNode*);
  bdxFixLimits(dd);
  dd->size += n;

  int reorderSave = dd->autoReorder;
  // Kept off until every new level has its projection, since reordering code reads vars for the
  // levels it handles.
  dd->autoReorder = 0;
  for (int k = 0; k < n; k++) {
    int index = oldsize + k;
    dd->vars[index] = bdxUniqueInter(dd, index, dd->trueLeaf, Bdx_Not(dd->trueLeaf));
    if (dd->vars[index] == nullptr) {
      for (int j = oldsize; j < index; j++) Bdx_IterDerefBdd(dd, dd->vars[j]);
      (void)bdxGarbageCollect(dd, 1);
      for (int j = 0; j < n; j++) MMfree(dd->subtables[level + j].nodeList);
      moveLevelsBack(dd, n, level, oldsize);
      dd->size = oldsize;
      dd->slots = oldslots;
      dd->memUsed -= static_cast<std::uint64_t>(n) * dd->initSlots * sizeof(DiagramNode*);
      bdxFixLimits(dd);
      dd->autoReorder = reorderSave;
      (void)Bdx_DebugCheck(dd);
      return 0;
    }
    // This is the manager's own reference; bdxDestroySubtables expects to find it and gives it
    // back.
    bdxRef(dd->vars[index]);
  }
  dd->autoReorder = reorderSave;
  if (dd->tree != nullptr) {
    dd->tree->size += static_cast<std::uint32_t>(n);
    // After an insertion at level 0 the root's old variable is no longer on top. Naming the
    // variable now at level 0 makes ddPatchTree give the root low 0.
    dd->tree->index = static_cast<std::uint32_t>(dd->invPerm[0]);
    ddPatchTree(dd, dd->tree);
  }
  return 1;
}

// Removes the n variables with the highest indices, wherever their levels are. The first loop only
// checks, so a return of 0 leaves the manager unchanged.
int bdxDestroySubtables(BdxManager* dd, int n) {
  if (n > dd->size) n = dd->size;
  if (n <= 0) return 1;
  int firstIndex = dd->size - n;
  for (int index = firstIndex; index < dd->size; index++) {
    UniqueSubtable* st = &dd->subtables[dd->perm[index]];
    // The projection must be the only live node of its level; any other means the variable is
    // still in use.
    if (st->keys - st->dead != 1) return 0;
    DiagramNode* var = dd->vars[index];
    if (var->ref == 1) continue;
    if (var->ref != 4294967295u) return 0;
    // A saturated projection may still be removed when nothing points to it.
    for (int level = 0; level < dd->perm[index]; level++) {
      UniqueSubtable* up = &dd->subtables[level];
      for (unsigned int j = 0; j < up->slots; j++) {
        for (DiagramNode* node = up->nodeList[j]; node != &dd->sentinel; node = node->next) {
          if (node->T == var || Bdx_Regular(node->E) == var) return 0;
        }
      }
    }
  }
  for (int index = firstIndex; index < dd->size; index++) {
    DiagramNode* var = dd->vars[index];
    // Lowered to one so that the dereference below brings the count to zero.
    if (var->ref == 4294967295u) var->ref = 1;
    Bdx_RecursiveDeref(dd, var);
  }
  (void)bdxGarbageCollect(dd, 1);
  // Whatever a deferred collection left in the removed levels is dead.
  for (int index = firstIndex; index < dd->size; index++) {
    UniqueSubtable* st = &dd->subtables[dd->perm[index]];
    for (unsigned int j = 0; j < st->slots; j++) {
      DiagramNode* node = st->nodeList[j];
      while (node != &dd->sentinel) {
        DiagramNode* next = node->next;
        // The records go back to the free list by hand, so the key and dead counts have to follow
        // each one.
        node->next = dd->freeList;
        dd->freeList = node;
        dd->keys--;
        dd->dead--;
        node = next;
      }
    }
    MMfree(st->nodeList);
    st->nodeList = nullptr;
    dd->slots -= st->slots;
    dd->memUsed -= static_cast<std::uint64_t>(st->slots) * sizeof(DiagramNode*);
  }
  dd->orderChanges++;
  int newLevel = 0;
  // Closes the gaps while keeping the survivors' relative order. newLevel never passes level, so
  // invPerm is read before it is overwritten: 0,3,4,1,2 with firstIndex 3 becomes 0,1,2.
  for (int level = 0; level < dd->size; level++) {
    int index = dd->invPerm[level];
    if (index >= firstIndex) continue;
    if (newLevel != level) dd->subtables[newLevel] = dd->subtables[level];
    dd->invPerm[newLevel] = index;
    dd->perm[index] = newLevel;
    newLevel++;
  }
  // Cached results could still point to the records freed above.
  bdxCacheFlush(dd);
  if (dd->map != nullptr) {
    MMfree(dd->map);
    dd->map = nullptr;
  }
  dd->minDead = static_cast<unsigned int>(dd->gcFraction * static_cast<double>(dd->slots));
  dd->size -= n;
  return 1;
}

// Finds or creates the node (index, T, E). T and E must be referenced by the caller, as a
// collection may run before they are linked. No reduction is applied, so equal children are kept,
// which the universe relies on. The result carries no reference for the caller. Null means no
// memory or a reordering.
DiagramNode* bdxUniqueInterZdd(BdxManager* dd, int index, DiagramNode* T, DiagramNode* E) {
  if (index >= dd->zddSize) {
    if (!resizeTableZdd(dd, index)) return nullptr;
  }
  int level = dd->zddPerm[index];
  UniqueSubtable* st = &dd->zddSubtables[level];
  if (st->keys > st->maxKeys) {
    if (dd->gcEnabled && ((dd->zddDead > dd->minDead) ||
                          (10 * static_cast<std::uint64_t>(st->dead) > 9 * static_cast<std::uint64_t>(st->keys)))) {
      (void)bdxGarbageCollect(dd, 1);
    } else {
      growZddSubtable(dd, level);
    }
  }
  // Computed only now, because growing the level changes its shift.
  unsigned int pos = bdxHash(bdxWord(T), bdxWord(E), st->shift);
  for (DiagramNode* looking = st->nodeList[pos]; looking != nullptr; looking = looking->next) {
    if (looking->T == T && looking->E == E) {
      // A dead node is still in its chain until collected, so it is revived rather than
      // duplicated.
      if (looking->ref == 0) bdxReclaimZdd(dd, looking);
      return looking;
    }
  }
  if (dd->zddAutoReorder && dd->zddKeys - (dd->zddDead & dd->countDead) >= dd->nextReordering) {
    int before = dd->reorderings;
    if (Bdx_zddReduceHeap(dd, dd->zddAutoMethod, 10) == 0) {
      // The value 2 ends the loop in bdxRetry, which repeats only on 1.
      dd->reordered = 2;
      return nullptr;
    }
    // Level and bucket position may be stale after a reordering, so the operation has to start
    // over.
    if (dd->reorderings != before) return nullptr;
  }
  DiagramNode* node = bdxAllocNode(dd);
  if (node == nullptr) return nullptr;
  dd->zddKeys++;
  st->keys++;
  node->index = static_cast<std::uint32_t>(index);
  node->T = T;
  node->E = E;
  node->next = st->nodeList[pos];
  st->nodeList[pos] = node;
  bdxRef(T);
  bdxRef(E);
  return node;
}

// Builds from the bottom level up, so entry i is the family of all subsets of the variables at
// level i and below.
int bdxZddInitUniv(BdxManager* dd) {
  dd->zddUniverse = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * static_cast<std::size_t>(dd->zddSize)));
  if (dd->zddUniverse == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  DiagramNode* res = dd->trueLeaf;
  bdxRef(res);
  for (int i = dd->zddSize - 1; i >= 0; i--) {
    int index = dd->zddInvPerm[i];
    DiagramNode* u = bdxUniqueInterZdd(dd, index, res, res);
    if (u == nullptr) {
      Bdx_RecursiveDerefZdd(dd, res);
      MMfree(dd->zddUniverse);
      dd->zddUniverse = nullptr;
      return 0;
    }
    bdxRef(u);
    // A plain decrement suffices: u references res through both children, so the count cannot
    // reach zero.
    bdxDeref(res);
    dd->zddUniverse[i] = res = u;
  }
  return 1;
}

void bdxZddFreeUniv(BdxManager* dd) {
  if (dd->zddUniverse == nullptr) return;
  // Only the top entry holds a reference of the manager; the lower ones live through their
  // parents, so releasing it releases the chain.
  if (dd->zddSize > 0) Bdx_RecursiveDerefZdd(dd, dd->zddUniverse[0]);
  MMfree(dd->zddUniverse);
  dd->zddUniverse = nullptr;
}
