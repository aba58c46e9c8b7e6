// Dynamic reordering: the entry points, the adjacent-level swap every
// algorithm is built from, imposed orders and the upkeep of the group tree.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bdd/bdxInt.h"
#include "kit/Assert.h"

int ddTotalNumberSwapping = 0;
void* (*bdxReorderBlockAlloc)(std::size_t size) = MMalloc;

namespace {

inline bool lessAddr(const void* a, const void* b) { return bdxWord(a) < bdxWord(b); }

// Sorted insertion point of (T, E) in a chain: decreasing then-child
// address, then decreasing else-child address.
DiagramNode** insertionPoint(DiagramNode** list, unsigned int pos, DiagramNode* T, DiagramNode* E) {
  DiagramNode** previousP = &list[pos];
  DiagramNode* looking = *previousP;
  while (lessAddr(T, looking->T)) {
    previousP = &looking->next;
    looking = *previousP;
  }
  while (looking->T == T && lessAddr(E, looking->E)) {
    previousP = &looking->next;
    looking = *previousP;
  }
  return previousP;
}

// The records known to be on the free list (0 once the list has changed
// behind reordering's back).
unsigned long knownFree(const BdxManager* dd) { return dd->freeList == dd->freeKnownHead ? dd->freeKnown : 0; }

bool enoughKnownFree(const BdxManager* dd, unsigned long n) {
  if constexpr (teld::kInvariantChecks) {
    // The head of the list (a bounded walk, so that debug builds stay fast)
    // holds the records the count promises.
    const unsigned long checked = std::min(knownFree(dd), 256ul);
    unsigned long have = 0;
    for (DiagramNode* p = dd->freeList; p != nullptr && have < checked; p = p->next) have++;
    TELD_ASSERT(have == checked);
  }
  return knownFree(dd) >= n;
}

// Adds a fresh block of node records to the free list; false when memory
// is exhausted (the failure has then been reported to the hook).
bool growFreeList(BdxManager* dd) {
  DiagramNode** mem;
  MMOutOfMemoryHook saved;
  {
    BdxQuietAlloc quiet;
    saved = quiet.saved();
    mem = static_cast<DiagramNode**>(bdxReorderBlockAlloc(BDX_BLOCK_BYTES));
  }
  if (mem == nullptr && dd->memoryReserve != nullptr) {
    MMfree(dd->memoryReserve);
    dd->memoryReserve = nullptr;
    dd->cacheSlack = -static_cast<int>(dd->cacheSlots) - 1;
    dd->maxCacheHard = dd->cacheSlots - 1;
    for (int i = 0; i < dd->size; i++) dd->subtables[i].maxKeys <<= 2;
    mem = static_cast<DiagramNode**>(bdxReorderBlockAlloc(BDX_BLOCK_BYTES));
  }
  if (mem == nullptr) {
    if (saved != nullptr) (*saved)(BDX_BLOCK_BYTES);
    dd->errorCode = BDX_MEMORY_OUT;
    return false;
  }
  dd->memUsed += BDX_BLOCK_BYTES;
  mem[0] = reinterpret_cast<DiagramNode*>(dd->blockList);
  dd->blockList = mem;
  std::uintptr_t start = (bdxWord(mem + 1) + 31) & ~std::uintptr_t(31);
  auto* list = bdxNode(start);
  for (int i = 0; i < BDX_MEM_CHUNK; i++) {
    list[i].ref = 0;
    list[i].next = i + 1 < BDX_MEM_CHUNK ? &list[i + 1] : dd->freeList;
  }
  dd->freeKnown = knownFree(dd) + BDX_MEM_CHUNK;
  dd->freeList = list;
  dd->freeKnownHead = list;
  return true;
}

// Makes sure the free list holds at least n records.
// The count the walk finds is kept, so that the swaps that follow walk the
// list only when they need more than it holds.
bool reserveNodes(BdxManager* dd, unsigned long n) {
  if (enoughKnownFree(dd, n)) return true;
  unsigned long have = 0;
  for (DiagramNode* p = dd->freeList; p != nullptr && have < n; p = p->next) have++;
  dd->freeKnown = have;
  dd->freeKnownHead = dd->freeList;
  while (have < n) {
    if (!growFreeList(dd)) return false;
    have += BDX_MEM_CHUNK;
  }
  return true;
}

inline void freeRecord(BdxManager* dd, DiagramNode* n) {
  n->ref = 0;
  n->next = dd->freeList;
  dd->freeKnown = knownFree(dd) + 1;
  dd->freeList = n;
  dd->freeKnownHead = n;
}

void recountIsolated(BdxManager* dd) {
  dd->isolated = 0;
  for (int i = 0; i < dd->size; i++) {
    if (Bdx_Regular(dd->vars[i])->ref == 1) dd->isolated++;
  }
}

}  // namespace

// The nodes without references of each level, counted so that a swap can
// purge the lower level by the nodes it knows to have lost their last
// reference instead of walking all its buckets. Only the swaps keep the
// counts up to date, so the counting is done after the collection that
// starts an order change made of swaps alone; the change ends with
// bdxZeroRefsForget.
void bdxZeroRefsCount(BdxManager* dd) {
  DiagramNode* sentinel = &dd->sentinel;
  for (int i = 0; i < dd->size; i++) {
    UniqueSubtable* st = &dd->subtables[i];
    unsigned int zero = 0, seen = 0;
    for (unsigned int j = 0; j < st->slots && seen < st->keys; j++) {
      for (DiagramNode* f = st->nodeList[j]; f != sentinel; f = f->next) {
        seen++;
        zero += f->ref == 0;
      }
    }
    st->zeroRefs = zero;
  }
  dd->zeroRefsKnown = true;
}

void bdxZeroRefsForget(BdxManager* dd) { dd->zeroRefsKnown = false; }

namespace {

// The counts hold from the counting to the end of the scope, on every path;
// a nested order change ends them early, which only sends the swaps after
// it back to walking the buckets.
struct ZeroRefsScope {
  BdxManager* dd;
  ZeroRefsScope(BdxManager* manager, bool count) : dd(manager) {
    if (count) {
      bdxZeroRefsCount(dd);
    } else {
      bdxZeroRefsForget(dd);
    }
  }
  ~ZeroRefsScope() { bdxZeroRefsForget(dd); }
  ZeroRefsScope(const ZeroRefsScope&) = delete;
  ZeroRefsScope& operator=(const ZeroRefsScope&) = delete;
};

// Node (index, T, E) of the chain array list, found or created; T regular.
// The free list has been reserved, so creation cannot fail.
// A found node that had no reference is counted in *revived (when given).
DiagramNode* findOrCreate(BdxManager* dd, DiagramNode** list, int shift, int index, DiagramNode* T, DiagramNode* E,
                          unsigned int* newKeys, unsigned int* revived = nullptr) {
  unsigned int pos = bdxHash(bdxWord(T), bdxWord(E), shift);
  DiagramNode** previousP = insertionPoint(list, pos, T, E);
  DiagramNode* looking = *previousP;
  if (looking->T == T && looking->E == E) {
    if (revived != nullptr && looking->ref == 0) (*revived)++;
    looking->ref++;
    return looking;
  }
  DiagramNode* n = bdxDynamicAllocNode(dd);
  n->index = static_cast<std::uint32_t>(index);
  n->T = T;
  n->E = E;
  n->ref = 1;
  n->next = *previousP;
  *previousP = n;
  (*newKeys)++;
  bdxRef(T);
  bdxRef(E);
  return n;
}

// Imposes the order whose requested level of each variable is in perm;
// the interaction matrix must exist.
int imposeOrder(BdxManager* dd, const int* permutation) {
  for (int i = 0; i < dd->size; i++) {
    int level = dd->perm[permutation[i]];
    while (level > i) {
      if (bdxSwapInPlace(dd, level - 1, level) == 0) return 0;
      level--;
    }
  }
  return 1;
}

void releaseInteract(BdxManager* dd) {
  MMfree(dd->interact);
  dd->interact = nullptr;
}

// Number of levels of a group that exist.
std::int64_t createdLevels(const BdxManager* dd, const MtrNode* node) {
  std::int64_t n = static_cast<std::int64_t>(dd->size) - node->low;
  return std::max<std::int64_t>(0, std::min<std::int64_t>(n, node->size));
}

// Only the created levels of a group are checked: a group reaching beyond
// the last level must have its created part contiguous in the new order.
int ddCheckPermuation(BdxManager* dd, MtrNode* treenode, const int* perm) {
  for (MtrNode* node = treenode; node != nullptr; node = node->younger) {
    if (node->child != nullptr && !ddCheckPermuation(dd, node->child, perm)) return 0;
    std::int64_t n = createdLevels(dd, node);
    if (n == 0) continue;
    int minLevel = dd->size, maxLevel = 0;
    for (std::int64_t i = node->low; i < node->low + n; i++) {
      int wanted = perm[dd->invPerm[i]];
      minLevel = std::min(minLevel, wanted);
      maxLevel = std::max(maxLevel, wanted);
    }
    if (maxLevel - minLevel + 1 != n) return 0;
  }
  return 1;
}

int ddUpdateMtrTree(BdxManager* dd, MtrNode* treenode, const int* perm, const int* permutation) {
  for (MtrNode* node = treenode; node != nullptr; node = node->younger) {
    std::int64_t n = createdLevels(dd, node);
    if (n > 0) {
      int minLevel = 2147483647, maxLevel = 0;
      for (std::int64_t i = node->low; i < node->low + n; i++) {
        int wanted = perm[dd->invPerm[i]];
        minLevel = std::min(minLevel, wanted);
        maxLevel = std::max(maxLevel, wanted);
      }
      if (maxLevel - minLevel + 1 != n) return 0;
      node->low = static_cast<std::uint32_t>(minLevel);
      node->index = static_cast<std::uint32_t>(permutation[minLevel]);
    }
    if (node->child != nullptr && !ddUpdateMtrTree(dd, node->child, perm, permutation)) return 0;
  }
  return 1;
}

// An imposed order can move sibling groups past each other; the lookup of
// groups and group sifting walk siblings from the top level down, so the
// sibling lists are relinked in the order of their new levels.
void sortSiblingsByLevel(MtrNode* parent) {
  if (parent->child == nullptr) return;
  std::vector<MtrNode*> kids;
  for (MtrNode* node = parent->child; node != nullptr; node = node->younger) kids.push_back(node);
  std::stable_sort(kids.begin(), kids.end(), [](const MtrNode* a, const MtrNode* b) { return a->low < b->low; });
  for (std::size_t i = 0; i < kids.size(); i++) {
    kids[i]->elder = i == 0 ? nullptr : kids[i - 1];
    kids[i]->younger = i + 1 == kids.size() ? nullptr : kids[i + 1];
    sortSiblingsByLevel(kids[i]);
  }
  parent->child = kids.front();
  parent->last = kids.back();
}

}  // namespace

bool bdxReserveNodes(BdxManager* dd, unsigned long n) { return reserveNodes(dd, n); }

DiagramNode* bdxLevelFindOrCreate(BdxManager* dd, DiagramNode** list, int shift, int index, DiagramNode* T,
                                  DiagramNode* E, unsigned int* newKeys) {
  return findOrCreate(dd, list, shift, index, T, E, newKeys);
}

void bdxLevelInsert(DiagramNode** list, int shift, DiagramNode* f) {
  DiagramNode** previousP = insertionPoint(list, bdxHash(bdxWord(f->T), bdxWord(f->E), shift), f->T, f->E);
  f->next = *previousP;
  *previousP = f;
}

void bdxFreeRecord(BdxManager* dd, DiagramNode* f) { freeRecord(dd, f); }

void bdxRecountIsolated(BdxManager* dd) { recountIsolated(dd); }

DiagramNode* bdxDynamicAllocNode(BdxManager* dd) {
  if (dd->freeList == nullptr && !growFreeList(dd)) return nullptr;
  DiagramNode* node = dd->freeList;
  const unsigned long known = knownFree(dd);
  dd->freeKnown = known > 0 ? known - 1 : 0;
  dd->freeList = node->next;
  dd->freeKnownHead = node->next;
  return node;
}

void bdxFreeMoves(BdxManager* dd, ReorderMove* moves) {
  while (moves != nullptr && moves != BDX_MOVE_OOM) {
    ReorderMove* next = moves->next;
    freeRecord(dd, reinterpret_cast<DiagramNode*>(moves));
    moves = next;
  }
}

namespace {

// The swap proper. With reserve false no records are taken ahead: that is
// only sound when the swap undoes the swap of the same two levels made
// just before, whose purge has put back on the free list at least as many
// records as rebuilding the old lower level takes.
int swapLevels(BdxManager* dd, int x, int y, bool reserve) {
  ddTotalNumberSwapping++;
  int xindex = dd->invPerm[x];
  int yindex = dd->invPerm[y];
  UniqueSubtable* stx = &dd->subtables[x];
  UniqueSubtable* sty = &dd->subtables[y];
  DiagramNode** xlist = stx->nodeList;
  int xshift = stx->shift;
  unsigned int xslots = stx->slots;
  unsigned int keysX = stx->keys;
  unsigned int keysY = sty->keys;
  unsigned int newKeysX = keysX;
  unsigned int newKeysY = keysY;
  DiagramNode* sentinel = &dd->sentinel;
  auto hasYChild = [&](const DiagramNode* f) {
    return static_cast<int>(f->T->index) == yindex || static_cast<int>(Bdx_Regular(f->E)->index) == yindex;
  };
  // Nodes without references of the upper level's array (the one that
  // becomes the lower level), kept while the counts are known.
  const bool known = dd->zeroRefsKnown;
  unsigned int zeroX = stx->zeroRefs;
  unsigned int zeroY = sty->zeroRefs;

  if (bdxTestInteract(dd, xindex, yindex)) {
    bool xIsolated = Bdx_Regular(dd->vars[xindex])->ref == 1;
    bool yIsolated = Bdx_Regular(dd->vars[yindex])->ref == 1;

    // Split level x in one walk: the nodes with a child at level y leave
    // their chains for the work list, the others keep their places (the
    // chains stay sorted, as unlinking keeps the order of what is left).
    // The walk ends at the last of the level's keysX nodes: the buckets
    // after it are empty, and most levels hold few nodes in many buckets.
    DiagramNode* work = nullptr;
    unsigned long moving = 0;
    newKeysX = 0;
    for (unsigned int j = 0; j < xslots && newKeysX + moving < keysX; j++) {
      DiagramNode** previousP = &xlist[j];
      DiagramNode* f = *previousP;
      while (f != sentinel) {
        DiagramNode* next = f->next;
        if (hasYChild(f)) {
          f->next = work;
          work = f;
          moving++;
          if (f->ref == 0) zeroX--;
        } else {
          newKeysX++;
          *previousP = f;
          previousP = &f->next;
        }
        f = next;
      }
      *previousP = sentinel;
    }
    if constexpr (teld::kInvariantChecks) {
      unsigned int left = 0;
      for (unsigned int j = 0; j < xslots; j++) {
        for (DiagramNode* f = xlist[j]; f != sentinel; f = f->next) left++;
      }
      TELD_ASSERT(left + moving == keysX);
    }
    // Every record the swap may need is taken before anything is rebuilt;
    // when memory runs out the moving nodes go back to their sorted places
    // and both levels are as they were.
    if (reserve && !reserveNodes(dd, 2 * moving)) {
      while (work != nullptr) {
        DiagramNode* f = work;
        work = f->next;
        DiagramNode** previousP = insertionPoint(xlist, bdxHash(bdxWord(f->T), bdxWord(f->E), xshift), f->T, f->E);
        f->next = *previousP;
        *previousP = f;
      }
      std::fprintf(dd->err, "Error: bdxSwapInPlace out of memory\n");
      ddTotalNumberSwapping--;
      return 0;
    }
    for (DiagramNode* f = work; f != nullptr; f = f->next) f->index = static_cast<std::uint32_t>(yindex);
    if ((keysX < xslots && xslots != dd->initSlots) || keysX > BDX_MAX_SUBTABLE_DENSITY * xslots) {
      unsigned int slots = xslots;
      int shift = xshift;
      while (keysX > BDX_MAX_SUBTABLE_DENSITY * slots) {
        slots <<= 1;
        shift--;
      }
      if (keysX < slots) {
        while (keysX < slots && slots > dd->initSlots) {
          slots >>= 1;
          shift++;
        }
      }
      DiagramNode** list;
      {
        BdxQuietAlloc quiet;
        list = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * static_cast<std::size_t>(slots)));
      }
      if (list != nullptr) {
        // The staying nodes move to the new array, each at its sorted place.
        for (unsigned int j = 0; j < slots; j++) list[j] = sentinel;
        for (unsigned int j = 0; j < xslots; j++) {
          DiagramNode* f = xlist[j];
          while (f != sentinel) {
            DiagramNode* next = f->next;
            DiagramNode** previousP = insertionPoint(list, bdxHash(bdxWord(f->T), bdxWord(f->E), shift), f->T, f->E);
            f->next = *previousP;
            *previousP = f;
            f = next;
          }
        }
        dd->slots += slots - xslots;
        dd->minDead = static_cast<unsigned int>(dd->gcFraction * static_cast<double>(dd->slots));
        std::int64_t limit = std::min<std::int64_t>(bdxCacheBound(dd), dd->maxCacheHard);
        dd->cacheSlack = static_cast<int>(limit - 2 * static_cast<std::int64_t>(dd->cacheSlots));
        dd->memUsed += (static_cast<std::int64_t>(slots) - static_cast<std::int64_t>(xslots)) *
                       static_cast<std::int64_t>(sizeof(DiagramNode*));
        MMfree(xlist);
        xlist = list;
        xslots = slots;
        xshift = shift;
      } else {
        std::fprintf(dd->err, "Unable to resize subtable %d for lack of memory\n", x);
      }
    }

    // Rebuild each moving node over the new lower level. The nodes of the
    // lower variable that lose their last reference here, and the moving
    // nodes that had none, are the ones the purge below has to remove when
    // the lower level held no such node before (a node of the lower
    // variable only loses references in this loop, and the nodes below it
    // that it makes or finds are held by others throughout).
    DiagramNode** ylist = sty->nodeList;
    int yshift = sty->shift;
    // More nodes than the list holds send the purge back to the walk.
    constexpr int kLostRoom = 64;
    DiagramNode* lost[kLostRoom];
    int lostCount = 0;
    bool byList = known && zeroY == 0;
    auto noteLost = [&](DiagramNode* n) {
      if (!byList) return;
      if (lostCount == kLostRoom) {
        byList = false;
        return;
      }
      lost[lostCount++] = n;
    };
    auto release = [&](DiagramNode* n) {
      bdxDeref(n);
      if (n->ref == 0 && static_cast<int>(n->index) == yindex) noteLost(n);
    };
    while (work != nullptr) {
      DiagramNode* f = work;
      work = f->next;
      DiagramNode* f1 = f->T;
      DiagramNode* f0 = f->E;
      DiagramNode *f11, *f10, *f01, *f00;
      bdxSwapCofactors(f, yindex, &f11, &f10, &f01, &f00);
      DiagramNode* F0 = Bdx_Regular(f0);
      if (f->ref == 0) noteLost(f);
      release(f1);
      DiagramNode* newf1;
      unsigned int revived = 0;
      if (f11 == f01) {
        newf1 = f11;
        bdxRef(newf1);
      } else {
        newf1 = findOrCreate(dd, xlist, xshift, xindex, f11, f01, &newKeysX, &revived);
      }
      release(F0);
      DiagramNode* newf0;
      if (f10 == f00) {
        newf0 = f00;
        bdxRef(newf0);
      } else {
        bool complement = Bdx_IsComplement(f10);
        if (complement) {
          f10 = Bdx_Not(f10);
          f00 = Bdx_Not(f00);
        }
        newf0 = Bdx_NotCond(findOrCreate(dd, xlist, xshift, xindex, f10, f00, &newKeysX, &revived), complement);
      }
      zeroX -= revived;
      f->T = newf1;
      f->E = newf0;
      DiagramNode** previousP = insertionPoint(ylist, bdxHash(bdxWord(newf1), bdxWord(newf0), yshift), newf1, newf0);
      f->next = *previousP;
      *previousP = f;
      newKeysY++;
    }

    // Purge the nodes of the lower variable that lost their last parent.
    // A child left without references stays in its table and is counted
    // there (a moving node's new child sits in the upper level's array).
    auto dropChild = [&](DiagramNode* c) {
      DiagramNode* r = Bdx_Regular(c);
      r->ref--;
      if (r->ref != 0 || bdxIsConstant(r)) return;
      if (static_cast<int>(r->index) == xindex) {
        zeroX++;
      } else {
        dd->subtables[dd->perm[r->index]].zeroRefs++;
      }
    };
    if (byList) {
      for (int k = 0; k < lostCount; k++) {
        DiagramNode* f = lost[k];
        TELD_ASSERT(f->ref == 0 && static_cast<int>(f->index) == yindex);
        DiagramNode** previousP = &ylist[bdxHash(bdxWord(f->T), bdxWord(f->E), yshift)];
        while (*previousP != f) {
          TELD_ASSERT(*previousP != sentinel);
          previousP = &(*previousP)->next;
        }
        *previousP = f->next;
        dropChild(f->T);
        dropChild(f->E);
        freeRecord(dd, f);
        newKeysY--;
      }
    } else {
      // The walk ends once all newKeysY nodes of the level have been seen.
      const unsigned int inY = newKeysY;
      unsigned int seenY = 0;
      for (unsigned int j = 0; j < sty->slots && seenY < inY; j++) {
        DiagramNode** previousP = &ylist[j];
        DiagramNode* f = *previousP;
        while (f != sentinel) {
          DiagramNode* next = f->next;
          seenY++;
          if (f->ref == 0) {
            dropChild(f->T);
            dropChild(f->E);
            freeRecord(dd, f);
            newKeysY--;
          } else {
            *previousP = f;
            previousP = &f->next;
          }
          f = next;
        }
        *previousP = sentinel;
      }
      if constexpr (teld::kInvariantChecks) {
        for (unsigned int j = 0; j < sty->slots; j++) TELD_ASSERT(seenY == inY || ylist[j] == sentinel);
      }
    }
    zeroY = 0;
    dd->isolated +=
        (Bdx_Regular(dd->vars[xindex])->ref == 1) + (Bdx_Regular(dd->vars[yindex])->ref == 1) - xIsolated - yIsolated;
  }

  // Exchange the levels; dead counts and group rings stay with the levels.
  DiagramNode** ylist = sty->nodeList;
  int yshift = sty->shift;
  unsigned int yslots = sty->slots;
  stx->nodeList = ylist;
  stx->shift = yshift;
  stx->slots = yslots;
  stx->keys = newKeysY;
  stx->maxKeys = BDX_MAX_SUBTABLE_DENSITY * yslots;
  sty->nodeList = xlist;
  sty->shift = xshift;
  sty->slots = xslots;
  sty->keys = newKeysX;
  sty->maxKeys = BDX_MAX_SUBTABLE_DENSITY * xslots;
  stx->zeroRefs = zeroY;
  sty->zeroRefs = zeroX;
  if constexpr (teld::kInvariantChecks) {
    if (known) {
      for (int level : {x, y}) {
        const UniqueSubtable* st = &dd->subtables[level];
        unsigned int zero = 0;
        for (unsigned int j = 0; j < st->slots; j++) {
          for (DiagramNode* f = st->nodeList[j]; f != sentinel; f = f->next) zero += f->ref == 0;
        }
        TELD_ASSERT(zero == st->zeroRefs);
      }
    }
  }
  std::swap(stx->bindVar, sty->bindVar);
  std::swap(stx->varType, sty->varType);
  std::swap(stx->pairIndex, sty->pairIndex);
  std::swap(stx->varHandled, sty->varHandled);
  std::swap(stx->varToBeGrouped, sty->varToBeGrouped);
  dd->perm[xindex] = y;
  dd->perm[yindex] = x;
  dd->orderChanges++;
  dd->invPerm[x] = yindex;
  dd->invPerm[y] = xindex;
  dd->keys += newKeysX + newKeysY - keysX - keysY;
  return bdxReorderSize(dd);
}

}  // namespace

int bdxSwapInPlace(BdxManager* dd, int x, int y) { return swapLevels(dd, x, y, true); }

int bdxUndoSwap(BdxManager* dd, int x, int y) { return swapLevels(dd, x, y, false); }

void bddFixTree(BdxManager* dd, MtrNode* treenode) {
  for (MtrNode* node = treenode; node != nullptr; node = node->younger) {
    node->low = node->index < static_cast<std::uint32_t>(dd->size) ? static_cast<std::uint32_t>(dd->perm[node->index])
                                                                   : node->index;
    if (node->child != nullptr) bddFixTree(dd, node->child);
    if (node->parent != nullptr && node->parent->low > node->low) {
      node->parent->low = node->low;
      node->parent->index = node->index;
    }
  }
}

int Bdx_ReduceHeap(BdxManager* dd, int method, int minsize) {
  if (dd->keys - dd->dead < static_cast<unsigned int>(minsize)) return 1;
  if (method == BDX_REORDER_SAME) method = dd->autoMethod;
  if (method == BDX_REORDER_NONE) return 1;
  dd->reorderings++;
  std::int64_t start = util_cpu_time();
  for (HookEntry* hook = dd->preReorderingHooks; hook != nullptr; hook = hook->next) {
    if ((*hook->f)(dd, "BDD", reinterpret_cast<void*>(static_cast<std::intptr_t>(method))) == 0) return 0;
  }
  bdxCacheFlush(dd);
  bdxLocalCacheClearAll(dd);
  (void)bdxGarbageCollect(dd, 0);
  recountIsolated(dd);
  // Linear sifting changes references outside the swaps.
  ZeroRefsScope zeroRefs(dd, method != BDX_REORDER_LINEAR && method != BDX_REORDER_LINEAR_CONVERGE);
  if (!bdxInitInteract(dd)) return 0;
  ddTotalNumberSwapping = 0;
  if (dd->keys > dd->peakLiveNodes) dd->peakLiveNodes = dd->keys;
  int result;
  if (dd->reorderingCycle != 0 && dd->reorderings % dd->reorderingCycle == 0) {
    double saved = dd->maxGrowth;
    dd->maxGrowth = dd->maxGrowthAlternate;
    result = bdxTreeSifting(dd, method);
    dd->maxGrowth = saved;
  } else {
    result = bdxTreeSifting(dd, method);
  }
  // The group tree follows the order reached, even after a failure, so
  // that later checks of an order against the groups read the right levels.
  bddFixTree(dd, dd->tree);
  if (result == 0) {
    releaseInteract(dd);
    return 0;
  }
  releaseInteract(dd);
  if (dd->zddRealign && !bdxZddAlignToBdd(dd)) return 0;
  unsigned int next = 2 * (dd->keys - dd->constants.keys + 1) + dd->constants.keys;
  if (dd->reorderings < 20 || next > dd->nextReordering) {
    dd->nextReordering = next;
  } else {
    dd->nextReordering += 20;
  }
  dd->reordered = 1;
  for (HookEntry* hook = dd->postReorderingHooks; hook != nullptr; hook = hook->next) {
    if ((*hook->f)(dd, "BDD", reinterpret_cast<void*>(static_cast<std::intptr_t>(start))) == 0) {
      result = 0;
      break;
    }
  }
  dd->reorderingTime += util_cpu_time() - start;
  return result;
}

namespace {

// Imposes an order whole or not at all: the levels of the swaps made are
// kept in trail, and when a swap fails they are taken back in reverse, so
// that the order (and the groups) are as before. trail must have room for
// every swap, one per inversion of the requested order.
int imposeOrTakeBack(BdxManager* dd, const int* permutation, int* trail) {
  long made = 0;
  for (int i = 0; i < dd->size; i++) {
    int level = dd->perm[permutation[i]];
    while (level > i) {
      if (bdxSwapInPlace(dd, level - 1, level) == 0) {
        while (made > 0) {
          made--;
          (void)bdxUndoSwap(dd, trail[made], trail[made] + 1);
        }
        return 0;
      }
      trail[made++] = level - 1;
      level--;
    }
  }
  return 1;
}

// Number of adjacent swaps that lead from the current order to the one
// whose requested level of each variable is in perm: the pairs of levels
// whose variables are asked the other way round. A count over a binary
// indexed tree of the requested levels seen so far (from the bottom level
// up), as a comparison of every pair cost n * n for n variables at every
// reshuffle. Returns -1 when the tree cannot be had.
long inversions(const BdxManager* dd, const int* perm) {
  const int n = dd->size;
  std::vector<int> seen;
  try {
    seen.assign(static_cast<std::size_t>(n) + 1, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  long count = 0;
  for (int a = n - 1; a >= 0; a--) {
    const int wa = perm[dd->invPerm[a]];
    TELD_ASSERT(wa >= 0 && wa < n);
    // The variables below level a asked above wa.
    for (int k = wa; k > 0; k -= k & -k) count += seen[static_cast<std::size_t>(k)];
    for (int k = wa + 1; k <= n; k += k & -k) seen[static_cast<std::size_t>(k)] += 1;
  }
  return count;
}

}  // namespace

int Bdx_ShuffleHeap(BdxManager* dd, int* permutation) {
  if (dd->size == 0) return 1;
  bool same = true;
  for (int i = 0; i < dd->size && same; i++) same = permutation[i] == dd->invPerm[i];
  if (same) return 1;
  bdxCacheFlush(dd);
  bdxLocalCacheClearAll(dd);
  (void)bdxGarbageCollect(dd, 0);
  recountIsolated(dd);
  ZeroRefsScope zeroRefs(dd, true);
  if (!bdxInitInteract(dd)) return 0;
  if (dd->keys > dd->peakLiveNodes) dd->peakLiveNodes = dd->keys;
  int* perm = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(dd->size)));
  if (perm == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    releaseInteract(dd);
    return 0;
  }
  for (int i = 0; i < dd->size; i++) perm[permutation[i]] = i;
  // Room to take the swaps back, should memory run out part way.
  const long swaps = inversions(dd, perm);
  int* trail =
      swaps < 0 ? nullptr : static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(std::max(1L, swaps))));
  if (trail == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    MMfree(perm);
    releaseInteract(dd);
    return 0;
  }
  if (dd->tree != nullptr) {
    if (!ddCheckPermuation(dd, dd->tree, perm) || !ddUpdateMtrTree(dd, dd->tree, perm, permutation)) {
      MMfree(trail);
      MMfree(perm);
      releaseInteract(dd);
      return 0;
    }
  }
  ddTotalNumberSwapping = 0;
  int result = imposeOrTakeBack(dd, permutation, trail);
  if (result == 0 && dd->tree != nullptr) {
    // The order is back as it was; the tree, already moved to the requested
    // order, is moved back by the same walk read the other way round: the
    // requested order as the one in place and the current levels as wanted.
    int* current = dd->invPerm;
    dd->invPerm = permutation;
    (void)ddUpdateMtrTree(dd, dd->tree, dd->perm, current);
    dd->invPerm = current;
  }
  MMfree(trail);
  MMfree(perm);
  releaseInteract(dd);
  if (result == 0) return 0;
  bddFixTree(dd, dd->tree);
  if (dd->tree != nullptr) sortSiblingsByLevel(dd->tree);
  return 1;
}

int bdxBddAlignToZdd(BdxManager* dd) {
  if (dd->size == 0) return 1;
  if (dd->zddSize % dd->size != 0) return 0;
  int m = dd->zddSize / dd->size;
  int* invperm = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(dd->size)));
  if (invperm == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  for (int i = 0; i < dd->zddSize; i += m) invperm[i / m] = dd->zddInvPerm[i] / m;
  (void)bdxGarbageCollect(dd, 0);
  recountIsolated(dd);
  ZeroRefsScope zeroRefs(dd, true);
  if (!bdxInitInteract(dd)) {
    MMfree(invperm);
    return 0;
  }
  ddTotalNumberSwapping = 0;
  int result = imposeOrder(dd, invperm);
  MMfree(invperm);
  releaseInteract(dd);
  bddFixTree(dd, dd->tree);
  if (dd->tree != nullptr) sortSiblingsByLevel(dd->tree);
  return result;
}
