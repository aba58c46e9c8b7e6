// Reference counting, the death row of delayed dereferences, revival of dead
// nodes and garbage collection.
#include <cstdlib>

#include "bdd/bdxInt.h"

namespace {

void updatePeak(BdxManager* dd) {
  unsigned int live = dd->keys - dd->dead;
  if (live > dd->peakLiveNodes) dd->peakLiveNodes = live;
}

[[noreturn]] void reportDeadCountError(BdxManager* dd, const char* where, int level) {
  if (where != nullptr && level >= 0) {
    std::fprintf(dd->err, "%s: problem in table %d\n", where, level);
  } else if (where != nullptr) {
    std::fprintf(dd->err, "%s: problem in constants\n", where);
  }
  std::fprintf(dd->err, "  dead count != deleted\n");
  std::fprintf(dd->err,
               "  This problem is often due to a missing call to Bdx_Ref\n"
               "  or to an extra call to Bdx_RecursiveDeref.\n"
               "  See the ZELK Programmer's Guide for additional details.");
  std::fflush(dd->err);
  std::abort();
}

bool runHooks(BdxManager* dd, HookEntry* hook) {
  for (; hook != nullptr; hook = hook->next) {
    if ((*hook->f)(dd, "DD", nullptr) == 0) return false;
  }
  return true;
}

// Unlinks the ref-0 nodes of a sentinel-terminated (sorted) table.
constexpr unsigned int kPurgeAhead = 8;

unsigned int purgeSorted(UniqueSubtable* st, DiagramNode* sentinel) {
  unsigned int deleted = 0;
  for (unsigned int j = 0; j < st->slots; j++) {
    // The chains lie scattered in memory: fetching the head of a bucket a
    // few ahead overlaps its miss with the walk of this one.
    if (j + kPurgeAhead < st->slots) __builtin_prefetch(st->nodeList[j + kPurgeAhead]);
    DiagramNode** previousP = &st->nodeList[j];
    DiagramNode* node = *previousP;
    while (node != sentinel) {
      DiagramNode* next = node->next;
      // Only a removal writes: the links of live nodes stay as they are.
      if (node->ref == 0) {
        *previousP = next;
        deleted++;
      } else {
        previousP = &node->next;
      }
      node = next;
    }
  }
  return deleted;
}

// The same for null-terminated chains (leaves and ZDD levels).
unsigned int purgeUnsorted(UniqueSubtable* st) { return purgeSorted(st, nullptr); }

}  // namespace

void Bdx_Ref(DiagramNode* n) { bdxRef(n); }

void Bdx_Deref(DiagramNode* n) { bdxDeref(n); }

void Bdx_RecursiveDeref(BdxManager* dd, DiagramNode* n) {
  DiagramNode** stack = dd->stack;
  int SP = 1;
  updatePeak(dd);
  DiagramNode* N = Bdx_Regular(n);
  // Iterative, with the manager's stack: a node's children lose a reference
  // only when the node itself dies. A release too many of n itself is the
  // caller's error, reported by the next collection; below it every node
  // reached still holds the reference of its dying parent.
  do {
    TELD_ASSERT(N->ref != 0 || N == Bdx_Regular(n));
    if (N->ref == 1) {
      N->ref = 0;
      dd->dead++;
      if (bdxIsConstant(N)) {
        dd->constants.dead++;
        N = stack[--SP];
      } else {
        dd->subtables[dd->perm[N->index]].dead++;
        stack[SP++] = Bdx_Regular(N->E);
        N = N->T;
      }
    } else {
      N->ref--;
      N = stack[--SP];
    }
  } while (SP != 0);
}

void Bdx_IterDerefBdd(BdxManager* dd, DiagramNode* n) {
  DiagramNode** stack = dd->stack;
  int SP = 1;
  updatePeak(dd);
  DiagramNode* N = Bdx_Regular(n);
  do {
    TELD_ASSERT(N->ref != 0 || N == Bdx_Regular(n));
    if (N->ref == 1) {
      TELD_ASSERT(!bdxIsConstant(N));  // constants of a BDD keep a reference of the manager
      N->ref = 0;
      dd->dead++;
      dd->subtables[dd->perm[N->index]].dead++;
      stack[SP++] = Bdx_Regular(N->E);
      N = N->T;
    } else {
      N->ref--;
      N = stack[--SP];
    }
  } while (SP != 0);
}

void Bdx_DelayedDerefBdd(BdxManager* dd, DiagramNode* n) {
  updatePeak(dd);
  DiagramNode* N = Bdx_Regular(n);
  if (bdxIsConstant(N) || N->ref > 1) {
    N->ref--;
    return;
  }
  // The last reference is kept for a while on the death row: a node that
  // dies and is wanted again soon is not pushed through dead and revived.
  // The ring's index wraps with deadMask: its depth is a power of two.
  TELD_ASSERT((dd->deathRowDepth & (dd->deathRowDepth - 1)) == 0 && dd->nextDead < dd->deathRowDepth);
  DiagramNode* old = dd->deathRow[dd->nextDead];
  if (old != nullptr) Bdx_IterDerefBdd(dd, old);
  dd->deathRow[dd->nextDead] = N;
  dd->nextDead = static_cast<int>((dd->nextDead + 1) & dd->deadMask);
}

void Bdx_RecursiveDerefZdd(BdxManager* dd, DiagramNode* n) {
  DiagramNode** stack = dd->stack;
  int SP = 1;
  DiagramNode* N = n;
  do {
    TELD_ASSERT(N->ref != 0 || N == n);
    N->ref--;
    if (N->ref == 0) {
      dd->zddDead++;
      dd->zddSubtables[dd->zddPerm[N->index]].dead++;
      stack[SP++] = N->E;
      N = N->T;
    } else {
      N = stack[--SP];
    }
  } while (SP != 0);
}

void bdxReclaim(BdxManager* dd, DiagramNode* n) {
  TELD_ASSERT(Bdx_Regular(n)->ref == 0);
  DiagramNode** stack = dd->stack;
  int SP = 1;
  double initialDead = dd->dead;
  DiagramNode* N = Bdx_Regular(n);
  // Revives n and, through the nodes that die with it, its dead descendants;
  // n itself ends with the reference count it had (the caller adds its own).
  do {
    if (N->ref == 0) {
      TELD_ASSERT(dd->dead != 0);
      N->ref = 1;
      dd->dead--;
      if (bdxIsConstant(N)) {
        dd->constants.dead--;
        N = stack[--SP];
      } else {
        dd->subtables[dd->perm[N->index]].dead--;
        stack[SP++] = Bdx_Regular(N->E);
        N = N->T;
      }
    } else {
      N->ref++;
      N = stack[--SP];
    }
  } while (SP != 0);
  Bdx_Regular(n)->ref--;
  dd->reclaimed += initialDead - dd->dead;
}

void bdxReclaimZdd(BdxManager* dd, DiagramNode* n) {
  TELD_ASSERT(n->ref == 0 && !Bdx_IsComplement(n));
  DiagramNode** stack = dd->stack;
  int SP = 1;
  DiagramNode* N = n;
  do {
    N->ref++;
    if (N->ref == 1) {
      TELD_ASSERT(dd->zddDead != 0);
      dd->zddDead--;
      dd->zddSubtables[dd->zddPerm[N->index]].dead--;
      dd->reclaimed++;
      stack[SP++] = N->E;
      N = N->T;
    } else {
      N = stack[--SP];
    }
  } while (SP != 0);
  n->ref--;
}

void bdxClearDeathRow(BdxManager* dd) {
  for (int i = 0; i < dd->deathRowDepth; i++) {
    if (dd->deathRow[i] == nullptr) break;
    Bdx_IterDerefBdd(dd, dd->deathRow[i]);
    dd->deathRow[i] = nullptr;
  }
  dd->nextDead = 0;
}

void bdxShrinkDeathRow(BdxManager* dd) {
  if (dd->deathRowDepth <= 3) return;
  for (int i = dd->deathRowDepth / 4; i < dd->deathRowDepth; i++) {
    if (dd->deathRow[i] == nullptr) break;
    Bdx_IterDerefBdd(dd, dd->deathRow[i]);
    dd->deathRow[i] = nullptr;
  }
  dd->deathRowDepth /= 4;
  dd->deadMask = static_cast<unsigned int>(dd->deathRowDepth - 1);
  if (static_cast<unsigned int>(dd->nextDead) > dd->deadMask) dd->nextDead = 0;
  auto** row = static_cast<DiagramNode**>(
      MMrealloc(dd->deathRow, sizeof(DiagramNode*) * static_cast<std::size_t>(dd->deathRowDepth)));
  if (row != nullptr) dd->deathRow = row;
}

int bdxIsInDeathRow(BdxManager* dd, DiagramNode* f) {
  for (int i = 0; i < dd->deathRowDepth; i++) {
    if (f == dd->deathRow[i]) return i;
  }
  return -1;
}

int bdxTimesInDeathRow(BdxManager* dd, DiagramNode* f) {
  int count = 0;
  for (int i = 0; i < dd->deathRowDepth; i++) count += f == dd->deathRow[i];
  return count;
}

int bdxGarbageCollect(BdxManager* dd, int clearCache) {
  bdxClearDeathRow(dd);
  for (HookEntry* hook = dd->preGCHooks; hook != nullptr; hook = hook->next) {
    if ((*hook->f)(dd, "DD", nullptr) == 0) return 0;
  }
  if (dd->dead + dd->zddDead == 0) {
    (void)runHooks(dd, dd->postGCHooks);
    return 0;
  }
  if (clearCache && dd->gcFraction == 1.0 && dd->slots <= dd->looseUpTo && dd->memoryReserve != nullptr) {
    dd->gcFraction = 4.0;
    dd->minDead = static_cast<unsigned int>(4.0 * dd->slots);
    return 0;
  }
  TELD_ASSERT(dd->dead <= dd->keys && dd->zddDead <= dd->zddKeys);
  std::int64_t start = util_cpu_time();
  dd->garbageCollections++;

  if (clearCache) {
    auto isDead = [](std::uintptr_t w) { return bdxNode(w & ~std::uintptr_t(15))->ref == 0; };
    // Each entry sends the walk to up to four nodes anywhere in memory;
    // fetching those of an entry a few ahead overlaps the misses.
    // While the list of stored slots is complete, only its slots can be
    // full: the sweep visits them alone.
    constexpr unsigned int kAhead = 8;
    const bool listed = dd->cacheTouchedCount <= dd->cacheTouchedCap;
    const unsigned int count = listed ? dd->cacheTouchedCount : dd->cacheSlots;
    auto slotAt = [dd, listed](unsigned int k) { return listed ? dd->cacheTouched[k] : k; };
    for (unsigned int k = 0; k < count; k++) {
      if (k + kAhead < count) {
        const CacheEntry* a = &dd->cache[slotAt(k + kAhead)];
        if (a->data != nullptr) {
          __builtin_prefetch(bdxNode(a->f & ~std::uintptr_t(15)));
          __builtin_prefetch(bdxNode(a->g & ~std::uintptr_t(15)));
          __builtin_prefetch(Bdx_Regular(a->data));
        }
      }
      CacheEntry* c = &dd->cache[slotAt(k)];
      if (c->data == nullptr) continue;
      bool threeOperands = (c->f & 2) != 0;
      if (isDead(c->f) || isDead(c->g) || (threeOperands && isDead(c->h)) ||
          (c->data != BDX_NON_CONSTANT && Bdx_Regular(c->data)->ref == 0)) {
        c->data = nullptr;
        dd->cacheDeletions++;
      }
    }
    bdxLocalCacheClearDead(dd);
  }

  unsigned int totalDeleted = 0;
  for (int i = 0; i < dd->size; i++) {
    UniqueSubtable* st = &dd->subtables[i];
    if (st->dead == 0) continue;
    unsigned int deleted = purgeSorted(st, &dd->sentinel);
    if (deleted != st->dead) reportDeadCountError(dd, "bdxGarbageCollect", i);
    st->keys -= deleted;
    st->dead = 0;
    totalDeleted += deleted;
  }
  if (dd->constants.dead != 0) {
    unsigned int deleted = purgeUnsorted(&dd->constants);
    if (deleted != dd->constants.dead) reportDeadCountError(dd, "bdxGarbageCollect", -1);
    dd->constants.keys -= deleted;
    dd->constants.dead = 0;
    totalDeleted += deleted;
  }
  if (totalDeleted != dd->dead) reportDeadCountError(dd, nullptr, -1);
  dd->keys -= totalDeleted;
  dd->dead = 0;

  unsigned int totalDeletedZ = 0;
  for (int i = 0; i < dd->zddSize; i++) {
    UniqueSubtable* st = &dd->zddSubtables[i];
    if (st->dead == 0) continue;
    unsigned int deleted = purgeUnsorted(st);
    if (deleted != st->dead) reportDeadCountError(dd, "bdxGarbageCollect", i);
    st->keys -= deleted;
    st->dead = 0;
    totalDeletedZ += deleted;
  }
  if (totalDeletedZ != dd->zddDead) reportDeadCountError(dd, nullptr, -1);
  dd->zddKeys -= totalDeletedZ;
  dd->zddDead = 0;

  dd->freeList = bdxRebuildFreeList(dd);
  dd->freeKnown = 0;
  TELD_ASSERT(dd->dead == 0 && dd->zddDead == 0 && dd->constants.dead == 0);
  dd->gcTime += util_cpu_time() - start;
  if (!runHooks(dd, dd->postGCHooks)) return 0;
  return static_cast<int>(totalDeleted + totalDeletedZ);
}

int Bdx_CheckZeroRef(BdxManager* dd) {
  bdxClearDeathRow(dd);
  int count = 0;
  auto counted = [](const DiagramNode* n) { return n->ref >= 1 && n->ref <= 4294967294u; };
  for (int i = 0; i < dd->size; i++) {
    UniqueSubtable* st = &dd->subtables[i];
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* node = st->nodeList[j]; node != &dd->sentinel; node = node->next) {
        if (!counted(node)) continue;
        if (node == dd->vars[node->index] && node->ref == 1) continue;
        count++;
      }
    }
  }
  for (int i = 0; i < dd->zddSize; i++) {
    UniqueSubtable* st = &dd->zddSubtables[i];
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* node = st->nodeList[j]; node != nullptr; node = node->next) {
        if (!counted(node)) continue;
        if (node == dd->zddUniverse[dd->zddPerm[node->index]] && node->ref <= 2) continue;
        count++;
      }
    }
  }
  unsigned int trueRefs = 2u * static_cast<unsigned int>(dd->size) + (dd->zddSize > 0 ? 3u : 1u);
  UniqueSubtable* st = &dd->constants;
  for (unsigned int j = 0; j < st->slots; j++) {
    for (DiagramNode* node = st->nodeList[j]; node != nullptr; node = node->next) {
      if (!counted(node)) continue;
      if (node == dd->trueLeaf) {
        if (node->ref != trueRefs) count++;
      } else if (node == dd->falseLeaf || node == dd->one || node == dd->zero) {
        if (node->ref != 1) count++;
      } else {
        count++;
      }
    }
  }
  return count;
}
