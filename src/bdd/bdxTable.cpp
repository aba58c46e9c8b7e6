// Manager creation, node allocation and the BDD/ADD and leaf unique tables.
#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include <sys/mman.h>

#include <set>

#include "bdd/bdxInt.h"

namespace {

// The first word of a block links the block list, so records start at the first 32-byte boundary
// after it. For a block at address 64, the start is 72, which rounds up to 96 and gives offset 32.
// The result depends on the block's own address, so it is worked out again for each block.
unsigned int alignedNodeOffset(DiagramNode** block) {
  std::uintptr_t start = bdxWord(block + 1);
  std::uintptr_t aligned = (start + 31) & ~std::uintptr_t(31);
  return static_cast<unsigned int>(aligned - bdxWord(block));
}

// Comparing the addresses as integers orders nodes from unrelated blocks, which the built-in
// pointer comparison does not promise.
bool less(const void* a, const void* b) { return bdxWord(a) < bdxWord(b); }

// Finds the sorted insertion point of (T, E) in a BDD/ADD chain.
DiagramNode** findInsertionPoint(DiagramNode** nodelist, unsigned int pos, DiagramNode* T, DiagramNode* E) {
  // Returns the link to patch rather than a node, so a caller can test for a match and insert
  // through the same pointer. With chain (96,80), (64,80), (64,32) and key (64,48), the first loop
  // passes 96, the second passes (64,80), and the link to (64,32) comes back. No end test is
  // needed: the sentinel was cleared with the manager, so its null T compares below a real child
  // and stops both loops.
  DiagramNode** previousP = &nodelist[pos];
  DiagramNode* looking = *previousP;
  while (less(T, looking->T)) {
    previousP = &looking->next;
    looking = *previousP;
  }
  while (looking->T == T && less(E, looking->E)) {
    previousP = &looking->next;
    looking = *previousP;
  }
  return previousP;
}

bool initBddSubtable(BdxManager* dd, UniqueSubtable* st) {
  // Clearing the entry first sets its key and dead counts to zero and leaves nodeList null if the
  // allocation below fails.
  std::memset(st, 0, sizeof(*st));
  st->nodeList = bdxAllocBuckets(dd->initSlots, &dd->sentinel);
  if (st->nodeList == nullptr) return false;
  st->slots = dd->initSlots;
  // The shift leaves as many hash bits as the bucket index needs: 256 slots give 32 - 8 = 24.
  // Slots and shift have to change together, as they do when a subtable is resized.
  st->shift = 32 - bdxComputeFloorLog2(dd->initSlots);
  st->maxKeys = dd->initSlots * BDX_MAX_SUBTABLE_DENSITY;
  return true;
}

}  // namespace

void* bdxMapAligned(std::size_t bytes, std::size_t align) {
  // Maps align bytes too many, so that an aligned start must lie inside, then gives back what
  // sticks out at both ends. If raw lies a quarter of align past a boundary, three quarters are
  // unmapped in front and one quarter behind. The rounding needs align to be a power of two, and
  // unmapping needs it to be a multiple of the page size.
  void* raw = mmap(nullptr, bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  std::uintptr_t start = (bdxWord(raw) + align - 1) & ~(align - 1);
  std::uintptr_t end = start + bytes;
  if (start > bdxWord(raw)) munmap(raw, start - bdxWord(raw));
  if (bdxWord(raw) + bytes + align > end) munmap(reinterpret_cast<void*>(end), bdxWord(raw) + bytes + align - end);
  (void)madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

// Reports and returns, so the failed allocation still has to be handled by whoever asked for it.
// Standard output is flushed first to keep the message after what was already printed.
void Bdx_OutOfMem(std::size_t size) {
  std::fflush(stdout);
  std::fprintf(stderr, "\nunable to allocate %lu bytes\n", static_cast<unsigned long>(size));
}

// The fill value is the end mark of an empty chain: the manager's sentinel for BDD subtables, null
// for the ZDD and leaf tables. A walk has to test for the same mark its table was filled with. The
// caller owns the list.
DiagramNode** bdxAllocBuckets(unsigned int n, DiagramNode* fill) {
  auto** list = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * static_cast<std::size_t>(n)));
  if (list == nullptr) return nullptr;
  for (unsigned int i = 0; i < n; i++) list[i] = fill;
  return list;
}

// Tries p itself first, then each number above it, dividing the odd ones by odd numbers up to the
// root. From 90 it passes 91 (7 * 13), 93 (3 * 31) and 95 (5 * 19) and returns 97. The 64-bit
// divisor keeps i * i from overflowing for large p.
unsigned int Bdx_Prime(unsigned int p) {
  p--;
  for (;;) {
    p++;
    if (p & 1) {
      bool isPrime = true;
      for (std::uint64_t i = 3; i * i <= p; i += 2) {
        if (p % i == 0) {
          isPrime = false;
          break;
        }
      }
      if (isPrime) return p;
    }
  }
}

BdxManager* bdxInitTable(unsigned int numVars, unsigned int numVarsZ, unsigned int numSlots, unsigned int looseUpTo) {
  // The 32 spare bytes allow the manager to be moved up to a 32-byte boundary. The raw pointer is
  // kept in memoryBlock because that address, not dd, is the one to free.
  void* raw = MMalloc(sizeof(BdxManager) + 32);
  if (raw == nullptr) return nullptr;
  auto* dd = reinterpret_cast<BdxManager*>((bdxWord(raw) + 31) & ~std::uintptr_t(31));
  std::memset(static_cast<void*>(dd), 0, sizeof(BdxManager));
  dd->memoryBlock = raw;

  // Slot counts are powers of two, at least 8, so that a shift can pick the bucket: a request for
  // 300 becomes 512, with shift 23.
  unsigned int initSlots = 8;
  while (initSlots < numSlots) initSlots <<= 1;
  int shift = 32 - bdxComputeFloorLog2(initSlots);
  dd->initSlots = initSlots;
  dd->looseUpTo = looseUpTo;
  // Collect once the dead nodes reach a fifth of the bucket count, from the
  // start: dead nodes left in the chains lengthen every lookup and hold
  // memory that a collection hands back to the free list.
  dd->gcFraction = 0.2;
  dd->gcEnabled = 1;
  dd->maxLive = ~0u;
  dd->size = static_cast<int>(numVars);
  dd->zddSize = static_cast<int>(numVarsZ);
  // Room for at least ten levels is set aside even when fewer variables are asked for, so the
  // first few added later need no array growth. The arrays are sized by maxSize, while size counts
  // the levels in use.
  dd->maxSize = std::max(static_cast<int>(numVars), 10);
  dd->zddMaxSize = std::max(static_cast<int>(numVarsZ), 10);
  dd->out = stdout;
  dd->err = stderr;
  dd->epsilon = ~std::uint64_t(0);
  dd->siftMaxVar = 1000;
  dd->siftMaxSwap = 2000000;
  dd->maxGrowth = 1.2;
  dd->maxGrowthAlternate = 2.4;
  dd->autoMethod = BDX_REORDER_SIFT;
  dd->zddAutoMethod = BDX_REORDER_SIFT;
  dd->nextReordering = 4004;
  // Used as a mask on the dead count in the reordering test: all ones subtracts dead nodes from
  // the keys, zero would count them as live.
  dd->countDead = ~0u;
  dd->groupcheck = 7;
  dd->maxMemoryHard = 9223372036854775807ull;

  // Works at any point below because the manager and the subtable arrays are zeroed before use:
  // whatever has not been allocated yet is a null pointer to bdxFreeTable.
  auto fail = [&]() -> BdxManager* {
    dd->errorCode = BDX_MEMORY_OUT;
    bdxFreeTable(dd);
    return nullptr;
  };

  dd->subtables = static_cast<UniqueSubtable*>(MMalloc(sizeof(UniqueSubtable) * dd->maxSize));
  if (dd->subtables == nullptr) return fail();
  std::memset(dd->subtables, 0, sizeof(UniqueSubtable) * dd->maxSize);
  dd->zddSubtables = static_cast<UniqueSubtable*>(MMalloc(sizeof(UniqueSubtable) * dd->zddMaxSize));
  if (dd->zddSubtables == nullptr) return fail();
  std::memset(dd->zddSubtables, 0, sizeof(UniqueSubtable) * dd->zddMaxSize);
  dd->perm = static_cast<int*>(MMalloc(sizeof(int) * dd->maxSize));
  // Each allocation runs only if the one before it succeeded, so testing the last pointer covers
  // all four.
  dd->invPerm = dd->perm ? static_cast<int*>(MMalloc(sizeof(int) * dd->maxSize)) : nullptr;
  dd->zddPerm = dd->invPerm ? static_cast<int*>(MMalloc(sizeof(int) * dd->zddMaxSize)) : nullptr;
  dd->zddInvPerm = dd->zddPerm ? static_cast<int*>(MMalloc(sizeof(int) * dd->zddMaxSize)) : nullptr;
  if (dd->zddInvPerm == nullptr) return fail();
  // One entry more than the larger of the two level counts, because slot 0 holds a null bottom
  // mark.
  int stackSize = std::max(dd->maxSize, dd->zddMaxSize) + 1;
  dd->stack = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * stackSize));
  if (dd->stack == nullptr) return fail();
  dd->stack[0] = nullptr;
  // A power of two, so that deadMask can wrap an index without a division. With looseUpTo at
  // 1000000, a quarter is 250000, which rounds down to 131072 slots and a mask of 131071.
  unsigned int depth = 1u << bdxComputeFloorLog2(looseUpTo / 4);
  dd->deathRowDepth = static_cast<int>(depth);
  dd->deadMask = depth - 1;
  // Zeroed pages: a deep row (a large budget gives millions of slots) takes
  // memory only as far as delayed releases reach into it.
  dd->deathRow = static_cast<DiagramNode**>(MMcalloc(depth, sizeof(DiagramNode*)));
  if (dd->deathRow == nullptr) return fail();

  for (int i = 0; i < dd->size; i++) {
    if (!initBddSubtable(dd, &dd->subtables[i])) return fail();
    // A subtable whose next is its own index forms a group by itself.
    dd->subtables[i].next = static_cast<unsigned int>(i);  // a group of its own
    dd->perm[i] = i;
    dd->invPerm[i] = i;
  }
  for (int i = 0; i < dd->zddSize; i++) {
    UniqueSubtable* st = &dd->zddSubtables[i];
    st->nodeList = bdxAllocBuckets(initSlots, nullptr);
    if (st->nodeList == nullptr) return fail();
    st->slots = initSlots;
    st->shift = shift;
    st->maxKeys = initSlots * BDX_MAX_SUBTABLE_DENSITY;
    dd->zddPerm[i] = i;
    dd->zddInvPerm[i] = i;
  }
  dd->constants.nodeList = bdxAllocBuckets(initSlots, nullptr);
  if (dd->constants.nodeList == nullptr) return fail();
  dd->constants.slots = initSlots;
  dd->constants.shift = shift;
  dd->constants.maxKeys = initSlots * BDX_MAX_SUBTABLE_DENSITY;

  // Counts the buckets of the BDD, ZDD and leaf tables together. Ten BDD variables, no ZDD
  // variables and 256 slots give 11 * 256 = 2816, and so a minDead of 563.
  dd->slots = (numVars + numVarsZ + 1) * initSlots;
  dd->minDead = static_cast<unsigned int>(dd->gcFraction * static_cast<double>(dd->slots));
  dd->memUsed = sizeof(BdxManager) +
                static_cast<std::uint64_t>(dd->maxSize + dd->zddMaxSize) * (sizeof(UniqueSubtable) + 2 * sizeof(int)) +
                static_cast<std::uint64_t>(numVars + 1) * initSlots * sizeof(DiagramNode*) +
                static_cast<std::uint64_t>(stackSize) * sizeof(DiagramNode*) +
                static_cast<std::uint64_t>(depth) * sizeof(DiagramNode*);
  return dd;
}

void bdxFreeTable(BdxManager* dd) {
  if (dd->zddUniverse != nullptr) bdxZddFreeUniv(dd);
  // Blocks cut from a slab go with their slab; the others were allocated
  // one by one.
  std::set<std::uintptr_t> slabs;
  // The first word of each slab points to the next one. The addresses are collected while the
  // slabs are still mapped, since the block walk below needs them to tell the two kinds of block
  // apart.
  for (void* slab = dd->nodeSlabs; slab != nullptr; slab = *static_cast<void**>(slab)) slabs.insert(bdxWord(slab));
  DiagramNode** block = dd->blockList;
  while (block != nullptr) {
    // The link lies inside the block, so it is read before the block may be freed. Masking a
    // block's address down to a slab boundary gives its slab's base if it was cut from one.
    auto** next = reinterpret_cast<DiagramNode**>(block[0]);
    if (slabs.count(bdxWord(block) & ~(BDX_SLAB_BYTES - 1)) == 0) MMfree(block);
    block = next;
  }
  while (dd->nodeSlabs != nullptr) {
    // The link to the next slab is in the memory about to be unmapped, so it is fetched first. By
    // now the block list has been walked to its end and no longer needs these pages.
    void* next = *static_cast<void**>(dd->nodeSlabs);
    munmap(dd->nodeSlabs, BDX_SLAB_BYTES);
    dd->nodeSlabs = next;
  }
  if (dd->subtables != nullptr) {
    // Only the first size entries have bucket lists; those up to maxSize are spare.
    for (int i = 0; i < dd->size; i++) MMfree(dd->subtables[i].nodeList);
  }
  if (dd->zddSubtables != nullptr) {
    for (int i = 0; i < dd->zddSize; i++) MMfree(dd->zddSubtables[i].nodeList);
  }
  MMfree(dd->constants.nodeList);
  MMfree(dd->subtables);
  MMfree(dd->zddSubtables);
  while (dd->localCaches != nullptr) bdxLocalCacheQuit(dd->localCaches);
  bdxFreeCacheMemory(dd);
  MMfree(dd->cacheTouched);
  MMfree(dd->perm);
  MMfree(dd->zddPerm);
  MMfree(dd->invPerm);
  MMfree(dd->zddInvPerm);
  MMfree(dd->vars);
  MMfree(dd->map);
  MMfree(dd->stack);
  MMfree(dd->deathRow);
  if (dd->tree != nullptr) Mtr_FreeTree(dd->tree);
  if (dd->zddTree != nullptr) Mtr_FreeTree(dd->zddTree);
  MMfree(dd->linear);
  MMfree(dd->interact);
  for (HookEntry** list : {&dd->preGCHooks, &dd->postGCHooks, &dd->preReorderingHooks, &dd->postReorderingHooks}) {
    HookEntry* h = *list;
    while (h != nullptr) {
      HookEntry* next = h->next;
      MMfree(h);
      h = next;
    }
    *list = nullptr;
  }
  MMfree(dd->memoryReserve);
  bdxLeafOpTagsFree(dd);
  // Comes last, because dd itself lies inside this block and cannot be read afterwards.
  MMfree(dd->memoryBlock);
}

BdxManager* Bdx_Init(unsigned int numVars, unsigned int numVarsZ, unsigned int numSlots, unsigned int cacheSize,
                     std::uint64_t maxMemory, BdxValue zeroValue, BdxValue oneValue, BdxValue falseValue,
                     BdxValue trueValue, BdxPrintLeafFn printLeaf, BdxSprintLeafFn sprintLeaf,
                     BdxLeafTypeErrorFn leafTypeError, BdxFatalErrorFn fatalError, void* env,
                     BdxLeafIsFailureFn leafIsFailure, BdxLeafOpKeyFn leafOpKey) {
  // One budget sets the other sizes. With 1600000000 bytes, looseUpTo is 10000000, maxMemory is
  // 1440000000 and the reserve is 25000004 bytes. Dividing by 10 before multiplying by 9 keeps a
  // very large budget from overflowing.
  std::uint64_t budget = maxMemory != 0 ? maxMemory : getSoftDataLimit();
  BdxManager* dd = bdxInitTable(numVars, numVarsZ, numSlots, static_cast<unsigned int>(budget / 160));
  if (dd == nullptr) return nullptr;
  dd->maxMemory = (budget / 10) * 9;
  if (!bdxInitCache(dd, cacheSize, static_cast<unsigned int>(budget / 96))) {
    bdxFreeTable(dd);
    return nullptr;
  }
  {
    BdxQuietAlloc quiet;
    // Held back so that it can be released when an allocation fails later, giving the running
    // operation room to go on. Going without it is not fatal, but bdxAllocNode then collects
    // garbage each time the free list runs dry before it asks for a new block.
    dd->memoryReserve = static_cast<char*>(MMalloc(budget / 64 + 4));
  }
  if (dd->memoryReserve == nullptr) std::fprintf(dd->err, "Unable to set aside memory\n");

  auto leaf = [&](BdxValue v) -> DiagramNode* {
    // The reference keeps the leaf from being collected for as long as the manager lives. Equal
    // values share one node: if oneValue equals trueValue, one and trueLeaf are the same leaf
    // holding two references.
    DiagramNode* n = bdxUniqueConst(dd, v);
    if (n != nullptr) bdxRef(n);
    return n;
  };
  dd->trueLeaf = leaf(trueValue);
  dd->falseLeaf = dd->trueLeaf ? leaf(falseValue) : nullptr;
  dd->env = env;
  dd->printLeaf = printLeaf;
  dd->sprintLeaf = sprintLeaf;
  dd->leafTypeError = leafTypeError;
  dd->fatalError = fatalError;
  dd->leafIsFailure = leafIsFailure;
  dd->leafOpKey = leafOpKey;
  dd->one = dd->falseLeaf ? leaf(oneValue) : nullptr;
  dd->zero = dd->one ? leaf(zeroValue) : nullptr;
  if (dd->zero == nullptr) {
    bdxFreeTable(dd);
    return nullptr;
  }
  dd->plusInfinity = BDX_PLUS_INFINITY;
  dd->minusInfinity = BDX_PLUS_INFINITY;
  // Takes no reference of its own; the one held for falseLeaf keeps it alive.
  dd->background = dd->falseLeaf;

  // Sized by maxSize, not size, so that bdxResizeTableBdd can fill further entries in place.
  dd->vars = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * dd->maxSize));
  if (dd->vars == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    bdxFreeTable(dd);
    return nullptr;
  }
  for (int i = 0; i < dd->size; i++) {
    // The function of a single variable: then edge to the true leaf, else edge to its complement.
    // The reference taken below keeps it through collections.
    dd->vars[i] = bdxUniqueInter(dd, i, dd->trueLeaf, Bdx_Not(dd->trueLeaf));
    if (dd->vars[i] == nullptr) {
      bdxFreeTable(dd);
      return nullptr;
    }
    bdxRef(dd->vars[i]);
  }
  if (dd->zddSize > 0 && !bdxZddInitUniv(dd)) {
    bdxFreeTable(dd);
    return nullptr;
  }
  dd->memUsed += sizeof(DiagramNode*) * static_cast<std::uint64_t>(dd->maxSize);
  return dd;
}

void Bdx_Quit(BdxManager* dd) {
  if (dd == nullptr) return;
  // Freed and set to null here, so that bdxFreeTable does not free it a second time.
  MMfree(dd->memoryReserve);
  dd->memoryReserve = nullptr;
  bdxFreeTable(dd);
}

// To be called after dd->slots or the cache size limit changes, since both results are derived
// from them.
void bdxFixLimits(BdxManager* dd) {
  dd->minDead = static_cast<unsigned int>(dd->gcFraction * static_cast<double>(dd->slots));
  std::int64_t limit = std::min<std::int64_t>(dd->maxCacheHard, bdxCacheBound(dd));
  // Tells how far the limit lies above twice the present cache size. With a limit of 100000 and
  // 32768 slots the slack is 34464; with 65536 slots it is -31072, which means that doubling would
  // pass the limit.
  dd->cacheSlack = static_cast<int>(limit - 2 * static_cast<std::int64_t>(dd->cacheSlots));
}

DiagramNode* bdxAllocNode(BdxManager* dd) {
  // The live-node limit holds for every new node, so that the *Limit
  // operations stop as soon as they would pass it.
  std::uint64_t live = static_cast<std::uint64_t>(dd->keys) - dd->dead + dd->zddKeys - dd->zddDead;
  // Dead nodes are left out of the count, so they alone cannot trigger this error. The starting
  // maxLive of all ones amounts to no practical limit.
  if (live >= dd->maxLive) {
    dd->errorCode = BDX_TOO_MANY_NODES;
    return nullptr;
  }
  if (dd->freeList == nullptr) {
    // Without a reserve, or past the hard memory limit, collecting comes before asking for more
    // memory. The free list is tested again afterwards because the collection may have refilled
    // it.
    if (dd->memoryReserve == nullptr || dd->memUsed > dd->maxMemoryHard) (void)bdxGarbageCollect(dd, 1);
    if (dd->freeList == nullptr && dd->memUsed > dd->maxMemoryHard) {
      dd->errorCode = BDX_MAX_MEM_EXCEEDED;
      return nullptr;
    }
    if (dd->freeList == nullptr) {
      DiagramNode** mem;
      {
        // The first attempt is quiet because a failure here can still be recovered from. The
        // second attempt below is made without this guard, since nothing is left to fall back on.
        BdxQuietAlloc quiet;
        mem = bdxNewNodeBlock(dd);
      }
      if (mem == nullptr) {
        // If the collection freed something, mem stays null and the node is taken from the
        // refilled free list. If it freed nothing, the reserve is released, growth is slowed and
        // the block is asked for once more.
        if (bdxGarbageCollect(dd, 1) == 0) {
          if (dd->memoryReserve != nullptr) {
            MMfree(dd->memoryReserve);
            dd->memoryReserve = nullptr;
          }
          bdxSlowTableGrowth(dd);
          mem = bdxNewNodeBlock(dd);
          if (mem == nullptr) {
            dd->errorCode = BDX_MEMORY_OUT;
            return nullptr;
          }
        }
      }
      if (mem != nullptr) {
        dd->memUsed += BDX_BLOCK_BYTES;
        // The new block goes to the head of the block list, and its records are then chained in
        // address order to become the free list. Zero references mark them as unused for
        // bdxRebuildFreeList as well.
        mem[0] = reinterpret_cast<DiagramNode*>(dd->blockList);
        dd->blockList = mem;
        auto* list = reinterpret_cast<DiagramNode*>(reinterpret_cast<char*>(mem) + alignedNodeOffset(mem));
        for (int i = 0; i < BDX_MEM_CHUNK; i++) {
          list[i].ref = 0;
          list[i].next = i + 1 < BDX_MEM_CHUNK ? &list[i + 1] : nullptr;
        }
        dd->freeList = list;
      }
    }
  }
  DiagramNode* node = dd->freeList;
  // Records on the free list are dead: nothing refers to them.
  TELD_ASSERT(node->ref == 0);
  // The record leaves with no references and is not yet counted in keys: the caller fills it in,
  // links it into a chain and counts it. As the call may have collected, the caller's saved chain
  // positions may be stale.
  dd->freeList = node->next;
  dd->freeKnown = 0;
  dd->allocated++;
  return node;
}

// Node blocks come from slabs of one huge page each, so that the random
// walks over nodes (chains, references, collection) miss the TLB far less
// often than over blocks scattered through the heap. A block still holds
// 1023 records, links the block list through its first word and counts
// BDX_BLOCK_BYTES in memUsed. A slab that cannot be had gives a block of
// its own through MMalloc, with the out-of-memory hook in force.
DiagramNode** bdxNewNodeBlock(BdxManager* dd) {
  if (dd->slabBlocksLeft == 0) {
    void* slab = bdxMapAligned(BDX_SLAB_BYTES, BDX_SLAB_BYTES);
    // Such a block lies in no slab, so bdxFreeTable releases it by itself.
    if (slab == nullptr) return static_cast<DiagramNode**>(MMalloc(BDX_BLOCK_BYTES));
    *static_cast<void**>(slab) = dd->nodeSlabs;
    dd->nodeSlabs = slab;
    // The first block starts 64 bytes in, which keeps the slab's link word clear of block data.
    dd->slabNext = static_cast<char*>(slab) + 64;
    dd->slabBlocksLeft = BDX_SLAB_BLOCKS;
  }
  auto** block = reinterpret_cast<DiagramNode**>(dd->slabNext);
  dd->slabNext += BDX_BLOCK_BYTES;
  dd->slabBlocksLeft--;
  return block;
}

void bdxAdviseHugePages(void* p, std::size_t bytes) {
  // Rounds the start up and the end down, so that advice covers whole slab-sized pages inside the
  // range and touches no neighbouring memory. A range from 0.5 to 3.5 pages is advised from 1 to
  // 3; one that holds no whole page is skipped.
  std::uintptr_t start = (bdxWord(p) + BDX_SLAB_BYTES - 1) & ~(BDX_SLAB_BYTES - 1);
  std::uintptr_t end = (bdxWord(p) + bytes) & ~(BDX_SLAB_BYTES - 1);
  // Only advice: where huge pages are not to be had the memory works as it is.
  if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Walks the blocks in address order; used by garbage collection.
DiagramNode* bdxRebuildFreeList(BdxManager* dd) {
  DiagramNode* head = nullptr;
  // Appending at the tail keeps records in ascending order within a block, while the blocks follow
  // the block list, newest first. Neighbouring allocations thus tend to get neighbouring records.
  DiagramNode** tailP = &head;
  for (DiagramNode** block = dd->blockList; block != nullptr; block = reinterpret_cast<DiagramNode**>(block[0])) {
    auto* list = reinterpret_cast<DiagramNode*>(reinterpret_cast<char*>(block) + alignedNodeOffset(block));
    for (int i = 0; i < BDX_MEM_CHUNK; i++) {
      // Any record without references is taken and its next link overwritten, so dead nodes must
      // already be out of their unique-table chains. When none qualifies the result is null.
      if (list[i].ref == 0) {
        *tailP = &list[i];
        tailP = &list[i].next;
      }
    }
  }
  *tailP = nullptr;
  return head;
}

long bdxCountBlocks(const BdxManager* dd) {
  long n = 0;
  for (DiagramNode** block = dd->blockList; block != nullptr; block = reinterpret_cast<DiagramNode**>(block[0])) n++;
  return n;
}

// Returns the one node for (index, T, E), found or made. A new node carries no reference, so the
// caller must take one before anything that may collect. T and E must be referenced on entry,
// because a collection in here frees unreferenced nodes. A null result means either a failure or a
// reordering after which the operation has to be restarted.
DiagramNode* bdxUniqueInter(BdxManager* dd, int index, DiagramNode* T, DiagramNode* E) {
  // Canonical nodes only: distinct children, the then edge regular.
  TELD_ASSERT(T != E && !Bdx_IsComplement(T));
  TELD_ASSERT(index >= 0);
  if (index >= dd->size) {
    if (!bdxResizeTableBdd(dd, index)) return nullptr;
  }
  int level = dd->perm[index];
  // Taken after the resize above, which may move the subtable array and leave an older pointer
  // dangling.
  UniqueSubtable* st = &dd->subtables[level];
  // Ordered: both children lie below the node's level.
  TELD_ASSERT(static_cast<unsigned int>(level) < bdxI(dd, T->index));
  TELD_ASSERT(static_cast<unsigned int>(level) < bdxI(dd, Bdx_Regular(E)->index));
  unsigned int pos = bdxHash(bdxWord(T), bdxWord(E), st->shift);
  // Chains are sorted by (T, E) descending, so a lookup stops at the first
  // node not above the key instead of walking to the end.
  DiagramNode** previousP = findInsertionPoint(st->nodeList, pos, T, E);
  DiagramNode* looking = *previousP;
  if (looking->T == T && looking->E == E) {
    TELD_ASSERT(looking->index == static_cast<std::uint32_t>(index));
    // A dead node found again is revived with its children, which saves
    // building it anew before the collection would have freed it.
    if (looking->ref == 0) bdxReclaim(dd, looking);
    return looking;
  }

  // Reached only when the node does not exist yet, so a plain lookup never sets off a reordering.
  if (dd->autoReorder && dd->keys - (dd->dead & dd->countDead) >= dd->nextReordering) {
    int before = dd->reorderings;
    int retval = Bdx_ReduceHeap(dd, dd->autoMethod, 10);
    if (retval == 0) {
      dd->reordered = 2;
      return nullptr;
    }
    // Restart the caller only when the order may have changed; a call that
    // had nothing to do lets the node be created as usual.
    if (dd->reorderings != before) return nullptr;
  }

  if (st->keys > st->maxKeys) {
    unsigned int collectAt = bdxCollectThreshold(dd);
    // Collects rather than grows when enough nodes are dead overall, or when half that many are
    // and this subtable is nearly all dead. With a threshold of 4000 and 2500 dead in total, a
    // subtable of 1000 keys with 960 dead leads to a collection, one with 900 dead to a doubling.
    if (dd->gcEnabled && ((dd->dead > collectAt) || ((dd->dead > collectAt / 2) && (st->dead > st->keys * 0.95)))) {
      (void)bdxGarbageCollect(dd, 1);
    } else {
      bdxRehash(dd, level);
    }
    // Both ways out make the earlier position stale: a rehash changes the bucket, and a collection
    // may free the node whose link was to be patched.
    pos = bdxHash(bdxWord(T), bdxWord(E), st->shift);
    previousP = findInsertionPoint(st->nodeList, pos, T, E);
  }

  // The counter shows whether the allocation ran a collection, so the chain is searched again only
  // when it did.
  int gcNumber = dd->garbageCollections;
  looking = bdxAllocNode(dd);
  if (looking == nullptr) return nullptr;
  dd->keys++;
  st->keys++;
  if (gcNumber != dd->garbageCollections) {
    pos = bdxHash(bdxWord(T), bdxWord(E), st->shift);
    previousP = findInsertionPoint(st->nodeList, pos, T, E);
  }
  looking->index = static_cast<std::uint32_t>(index);
  looking->T = T;
  looking->E = E;
  looking->next = *previousP;
  *previousP = looking;
  // The chain stays sorted: the successor is below the new node.
  TELD_ASSERT(looking->next == &dd->sentinel || less(looking->next->T, T) ||
              (looking->next->T == T && less(looking->next->E, E)));
  TELD_ASSERT(looking->ref == 0 && st->keys <= dd->keys);
  // The node holds one reference on each child, which keeps them alive while it is alive itself.
  bdxRef(T);
  bdxRef(E);
  return looking;
}

// For children whose top variables may lie above index, where bdxUniqueInter would break the
// order. The node is built as if-then-else on the variable instead. The variable is referenced
// across the recursion and released even when that fails; the result gets no reference here.
DiagramNode* bdxUniqueInterIVO(BdxManager* dd, int index, DiagramNode* T, DiagramNode* E) {
  DiagramNode* v = bdxUniqueInter(dd, index, dd->trueLeaf, Bdx_Not(dd->trueLeaf));
  if (v == nullptr) return nullptr;
  bdxRef(v);
  DiagramNode* result = bdxBddIteRecur(dd, v, T, E);
  Bdx_RecursiveDeref(dd, v);
  return result;
}

DiagramNode* bdxUniqueConst(BdxManager* dd, BdxValue value) {
  UniqueSubtable* st = &dd->constants;
  // Done before the hash is computed, so the position below already fits a doubled table. A call
  // for a leaf that exists can therefore collect too.
  if (st->keys > st->maxKeys) {
    if (dd->gcEnabled && ((dd->dead > dd->minDead) ||
                          (10 * static_cast<std::uint64_t>(st->dead) > 9 * static_cast<std::uint64_t>(st->keys)))) {
      (void)bdxGarbageCollect(dd, 1);
    } else {
      bdxRehash(dd, static_cast<int>(BDX_CONST_INDEX));
    }
  }
  unsigned int pos = bdxHashValue(value, st->shift);
  for (DiagramNode* looking = st->nodeList[pos]; looking != nullptr; looking = looking->next) {
    if (looking->value == value) {
      if (looking->ref == 0) bdxReclaim(dd, looking);
      return looking;
    }
  }
  DiagramNode* looking = bdxAllocNode(dd);
  if (looking == nullptr) return nullptr;
  TELD_ASSERT(looking->ref == 0);
  dd->keys++;
  st->keys++;
  looking->index = BDX_CONST_INDEX;
  looking->value = value;
  looking->E = nullptr;
  // Leaf chains are unsorted, so a new leaf goes in front. The head is read after bdxAllocNode,
  // which may have collected and changed the chain.
  looking->next = st->nodeList[pos];
  st->nodeList[pos] = looking;
  return looking;
}

DiagramNode* bdxBddMakeNode(BdxManager* dd, int index, DiagramNode* t, DiagramNode* e) {
  TELD_ASSERT(t != nullptr && e != nullptr);
  // Equal children make the variable irrelevant, so the child itself is the answer.
  if (t == e) return t;
  // A then edge must be regular, so both children are complemented and the result is complemented
  // back. For t = not true and e = true this finds the variable's own node and returns its
  // complement.
  if (Bdx_IsComplement(t)) {
    DiagramNode* r = bdxUniqueInter(dd, index, Bdx_Not(t), Bdx_Not(e));
    return r == nullptr ? nullptr : Bdx_Not(r);
  }
  return bdxUniqueInter(dd, index, t, e);
}

void bdxRehash(BdxManager* dd, int i) {
  // A fraction of 4.0 lasts only until the slots pass looseUpTo; from then on as many dead nodes
  // as there are buckets are enough to collect.
  if (dd->gcFraction == 4.0 && dd->slots > dd->looseUpTo) {
    dd->gcFraction = 1.0;
    dd->minDead = dd->slots;
  }
  if (dd->gcFraction != 0.2 && dd->memUsed > dd->maxMemory) {
    dd->gcFraction = 0.2;
    dd->minDead = static_cast<unsigned int>(0.2 * dd->slots);
    bdxShrinkDeathRow(dd);
    // If anything was freed the table is left at its size. Should the subtable still be over
    // maxKeys, the next insertion comes back here and, with the fraction now at 0.2, skips this
    // branch.
    if (bdxGarbageCollect(dd, 1) > 0) return;
  }
  unsigned int oldslots;
  unsigned int slots;
  if (static_cast<unsigned int>(i) != BDX_CONST_INDEX) {
    UniqueSubtable* st = &dd->subtables[i];
    oldslots = st->slots;
    slots = oldslots << 1;
    // One less shift keeps one more hash bit, so bucket j splits into 2j and 2j + 1: nodes of
    // bucket 5 go to 10 or 11.
    int shift = st->shift - 1;
    DiagramNode** nodelist;
    {
      BdxQuietAlloc quiet;
      nodelist = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * static_cast<std::size_t>(slots)));
    }
    if (nodelist == nullptr) {
      std::fprintf(dd->err, "Unable to resize subtable %d for lack of memory\n", i);
      (void)bdxGarbageCollect(dd, 1);
      if (dd->memoryReserve != nullptr) {
        MMfree(dd->memoryReserve);
        dd->memoryReserve = nullptr;
        bdxSlowTableGrowth(dd);
      }
      // The old buckets are still in place and valid, so the insertion goes on with longer chains.
      return;
    }
    DiagramNode* sentinel = &dd->sentinel;
    DiagramNode** oldnodelist = st->nodeList;
    for (unsigned int j = 0; j < oldslots; j++) {
      DiagramNode** evenP = &nodelist[j << 1];
      DiagramNode** oddP = &nodelist[(j << 1) + 1];
      DiagramNode* node = oldnodelist[j];
      while (node != sentinel) {
        // Saved first, because linking the node into its new chain overwrites next.
        DiagramNode* next = node->next;
        unsigned int pos = bdxHash(bdxWord(node->T), bdxWord(node->E), shift);
        // The lowest bit picks the even or odd chain. Nodes are appended in the order they are
        // met, so both chains stay sorted without a search.
        if (pos & 1) {
          *oddP = node;
          oddP = &node->next;
        } else {
          *evenP = node;
          evenP = &node->next;
        }
        node = next;
      }
      *evenP = *oddP = sentinel;
    }
    MMfree(oldnodelist);
    st->nodeList = nodelist;
    st->slots = slots;
    st->shift = shift;
    st->maxKeys = slots * BDX_MAX_SUBTABLE_DENSITY;
  } else {
    UniqueSubtable* st = &dd->constants;
    oldslots = st->slots;
    slots = oldslots << 1;
    int shift = st->shift - 1;
    DiagramNode** nodelist;
    {
      BdxQuietAlloc quiet;
      nodelist = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * static_cast<std::size_t>(slots)));
    }
    if (nodelist == nullptr) {
      std::fprintf(dd->err, "Unable to resize constant subtable for lack of memory\n");
      (void)bdxGarbageCollect(dd, 1);
      // Raising the key limits keeps later insertions from trying the same failing allocation each
      // time.
      for (int j = 0; j < dd->size; j++) dd->subtables[j].maxKeys <<= 1;
      dd->constants.maxKeys <<= 1;
      return;
    }
    for (unsigned int j = 0; j < slots; j++) nodelist[j] = nullptr;
    for (unsigned int j = 0; j < oldslots; j++) {
      DiagramNode* node = st->nodeList[j];
      while (node != nullptr) {
        DiagramNode* next = node->next;
        unsigned int pos = bdxHashValue(node->value, shift);
        // Order does not matter among leaves, so each is pushed at the head of its new bucket.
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
  }
  dd->memUsed += static_cast<std::uint64_t>(slots - oldslots) * sizeof(DiagramNode*);
  // The limits below are computed from dd->slots, so it has to be updated first.
  dd->slots += slots - oldslots;
  bdxFixLimits(dd);
}

// Returns 0 with the subtable untouched if it has a single bucket or the smaller list cannot be
// allocated. Otherwise it halves the buckets: 10 and 11 both fold into 5.
int bdxShrinkSubtable(BdxManager* dd, int i) {
  UniqueSubtable* st = &dd->subtables[i];
  unsigned int oldslots = st->slots;
  if (oldslots < 2) return 0;
  unsigned int slots = oldslots >> 1;
  int shift = st->shift + 1;
  DiagramNode** nodelist;
  {
    BdxQuietAlloc quiet;
    nodelist = bdxAllocBuckets(slots, &dd->sentinel);
  }
  if (nodelist == nullptr) return 0;
  DiagramNode** oldnodelist = st->nodeList;
  for (unsigned int j = 0; j < oldslots; j++) {
    DiagramNode* node = oldnodelist[j];
    while (node != &dd->sentinel) {
      DiagramNode* next = node->next;
      unsigned int pos = bdxHash(bdxWord(node->T), bdxWord(node->E), shift);
      // Two sorted chains merge into one here, so appending would break the order and each node
      // needs its place searched for. That is why the new buckets start out filled with the
      // sentinel.
      DiagramNode** previousP = findInsertionPoint(nodelist, pos, node->T, node->E);
      node->next = *previousP;
      *previousP = node;
      node = next;
    }
  }
  MMfree(oldnodelist);
  st->nodeList = nodelist;
  st->slots = slots;
  st->shift = shift;
  st->maxKeys = slots * BDX_MAX_SUBTABLE_DENSITY;
  dd->memUsed -= static_cast<std::uint64_t>(oldslots - slots) * sizeof(DiagramNode*);
  dd->slots -= oldslots - slots;
  dd->minDead = static_cast<unsigned int>(dd->gcFraction * static_cast<double>(dd->slots));
  std::int64_t limit = std::min<std::int64_t>(dd->maxCacheHard, bdxCacheBound(dd));
  dd->cacheSlack = static_cast<int>(limit - 2 * static_cast<std::int64_t>(dd->cacheSlots));
  return 1;
}

void bdxSlowTableGrowth(BdxManager* dd) {
  // Equals the slack bdxFixLimits would derive from the cap on the next line: for 1024 cache
  // slots, 1023 - 2048 = -1025. With the cap below the present size, later recalculations stay
  // negative as well.
  dd->cacheSlack = -static_cast<int>(dd->cacheSlots + 1);
  dd->maxCacheHard = dd->cacheSlots - 1;
  // Subtables now take four times the keys before they ask to grow. Resizing a subtable sets its
  // limit back to the usual density.
  for (int i = 0; i < dd->size; i++) dd->subtables[i].maxKeys <<= 2;
  dd->gcFraction = 0.2;
  dd->minDead = static_cast<unsigned int>(0.2 * dd->slots);
  bdxShrinkDeathRow(dd);
  std::fprintf(dd->err, "Slowing down table growth: ");
  std::fprintf(dd->err, "GC fraction = %.2f\t", dd->gcFraction);
  std::fprintf(dd->err, "minDead = %d\n", static_cast<int>(dd->minDead));
}

namespace {

int growLevelsTo(BdxManager* dd, int maxsize) {
  int oldsize = dd->size;
  // The per-level arrays grow by a few entries for every few variables
  // made: each is resized where it lies when the allocator can (the large
  // ones are remapped, not copied), so that making thousands of variables
  // one by one does not copy all the arrays each time. A failure leaves
  // every array with its entries so far and the levels as they were.
  auto resize = [maxsize](auto*& array) {
    using Entry = std::remove_reference_t<decltype(*array)>;
    void* grown = MMrealloc(array, sizeof(Entry) * static_cast<std::size_t>(maxsize));
    if (grown == nullptr) return false;
    array = static_cast<Entry*>(grown);
    return true;
  };
  // The manager's stack serves BDDs and ZDDs alike: it grows with the larger.
  bool needStack = maxsize > dd->zddMaxSize;
  // Allocated before any array is resized, and afresh rather than extended: the old contents are
  // not carried over, only the null bottom mark is set again.
  DiagramNode** stack = needStack ? static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * (maxsize + 1))) : nullptr;
  if ((needStack && stack == nullptr) || !resize(dd->subtables) || !resize(dd->vars) || !resize(dd->perm) ||
      !resize(dd->invPerm) || (dd->map != nullptr && !resize(dd->map))) {
    MMfree(stack);
    return 0;
  }
  // Resizing leaves the new entries undefined, so everything past the levels in use is cleared.
  std::memset(dd->subtables + oldsize, 0, sizeof(UniqueSubtable) * (maxsize - oldsize));
  std::uint64_t added = static_cast<std::uint64_t>(maxsize - dd->maxSize) *
                        (sizeof(UniqueSubtable) + 2 * sizeof(int) + sizeof(DiagramNode*));
  if (needStack) {
    stack[0] = nullptr;
    MMfree(dd->stack);
    dd->stack = stack;
    added += static_cast<std::uint64_t>(maxsize - std::max(dd->maxSize, dd->zddMaxSize)) * sizeof(DiagramNode*);
  }
  dd->maxSize = maxsize;
  dd->memUsed += added;
  return 1;
}

}  // namespace

int bdxGrowLevels(BdxManager* dd, int maxsize) {
  TELD_ASSERT(maxsize > dd->maxSize && maxsize > dd->size);
  // Half as many entries again at the least: grown by a few entries each
  // time, arrays that the allocator could not extend where they lay were
  // copied whole for every few variables made (n * n for n variables made
  // one by one). Should the larger size not be had, the asked one is tried.
  const long long ample = std::min<long long>(INT_MAX - 1, static_cast<long long>(dd->maxSize) * 3 / 2);
  if (ample > maxsize) {
    BdxQuietAlloc quiet;
    if (growLevelsTo(dd, static_cast<int>(ample))) return 1;
  }
  return growLevelsTo(dd, maxsize);
}

// Makes all variables from the present size up to index, not just the one asked for, and places
// each new one at the bottom level with the same number. Returns 1 on success, 0 with size
// restored on failure.
int bdxResizeTableBdd(BdxManager* dd, int index) {
  int oldsize = dd->size;
  unsigned int oldslots = dd->slots;
  if (index < dd->maxSize) {
    for (int i = oldsize; i <= index; i++) {
      if (!initBddSubtable(dd, &dd->subtables[i])) {
        // Frees just the bucket lists made by this call. The totals and dd->size have not been
        // changed yet, so nothing else has to be undone.
        for (int j = oldsize; j < i; j++) MMfree(dd->subtables[j].nodeList);
        dd->errorCode = BDX_MEMORY_OUT;
        return 0;
      }
      dd->subtables[i].next = static_cast<unsigned int>(i);
      dd->perm[i] = i;
      dd->invPerm[i] = i;
      if (dd->map != nullptr) dd->map[i] = i;
    }
  } else {
    // Ten spare entries, as far as an int counts: the stack below takes one
    // more, and the largest index would otherwise overflow.
    int maxsize = index < INT_MAX - 11 ? index + 10 : INT_MAX - 1;
    // A failure here is survived: the call fails with the levels unchanged.
    bool grown;
    {
      BdxQuietAlloc quiet;
      grown = bdxGrowLevels(dd, maxsize);
    }
    if (!grown) {
      dd->errorCode = BDX_MEMORY_OUT;
      return 0;
    }
    for (int i = oldsize; i <= index; i++) {
      if (!initBddSubtable(dd, &dd->subtables[i])) {
        for (int j = oldsize; j < i; j++) MMfree(dd->subtables[j].nodeList);
        dd->errorCode = BDX_MEMORY_OUT;
        return 0;
      }
      dd->subtables[i].next = static_cast<unsigned int>(i);
      dd->perm[i] = i;
      dd->invPerm[i] = i;
      if (dd->map != nullptr) dd->map[i] = i;
    }
  }
  dd->memUsed += static_cast<std::uint64_t>(index + 1 - oldsize) * dd->initSlots * sizeof(DiagramNode*);
  dd->slots += static_cast<unsigned int>(index + 1 - oldsize) * dd->initSlots;
  bdxFixLimits(dd);
  // Must be set before the variables are made, or bdxUniqueInter would see the index as out of
  // range and resize again.
  dd->size = index + 1;

  int reorderSave = dd->autoReorder;
  // A reordering in the middle of this loop could make bdxUniqueInter return null and would move
  // levels whose variables are not made yet.
  dd->autoReorder = 0;
  for (int i = oldsize; i <= index; i++) {
    dd->vars[i] = bdxUniqueInter(dd, i, dd->trueLeaf, Bdx_Not(dd->trueLeaf));
    if (dd->vars[i] == nullptr) {
      for (int j = oldsize; j < i; j++) {
        // Gives up the variables made so far, so that the collection can take their nodes out of
        // the chains. Both steps come before the bucket lists are freed and while dd->size still
        // covers the new levels.
        Bdx_IterDerefBdd(dd, dd->vars[j]);
      }
      (void)bdxGarbageCollect(dd, 1);
      for (int j = oldsize; j <= index; j++) {
        MMfree(dd->subtables[j].nodeList);
        dd->subtables[j].nodeList = nullptr;
      }
      // Takes back the totals added above, with the limits recomputed once slots has its old
      // value.
      dd->memUsed -= static_cast<std::uint64_t>(index + 1 - oldsize) * dd->initSlots * sizeof(DiagramNode*);
      dd->size = oldsize;
      dd->slots = oldslots;
      bdxFixLimits(dd);
      dd->autoReorder = reorderSave;
      return 0;
    }
    bdxRef(dd->vars[i]);
  }
  dd->autoReorder = reorderSave;
  return 1;
}

DiagramNode* Bdx_ReadOne(BdxManager* dd) { return dd->one; }
DiagramNode* Bdx_ReadZero(BdxManager* dd) { return dd->zero; }
DiagramNode* Bdx_ReadTrue(BdxManager* dd) { return dd->trueLeaf; }
DiagramNode* Bdx_ReadFalse(BdxManager* dd) { return dd->falseLeaf; }
// The complement of the true leaf, which is a different pointer from falseLeaf, a leaf with a
// value of its own.
DiagramNode* Bdx_ReadLogicFalse(BdxManager* dd) { return Bdx_Not(dd->trueLeaf); }
DiagramNode* Bdx_ReadLogicZero(BdxManager* dd) { return Bdx_Not(dd->one); }
DiagramNode* Bdx_ReadZddTrue(BdxManager* dd, int i) {
  if (i < 0) return nullptr;
  // Indices past the last ZDD variable give the true leaf, negative ones null.
  return i < dd->zddSize ? dd->zddUniverse[i] : dd->trueLeaf;
}
DiagramNode* Bdx_ReadPlusInfinity(BdxManager* dd) { return dd->plusInfinity; }
DiagramNode* Bdx_ReadMinusInfinity(BdxManager* dd) { return dd->minusInfinity; }
DiagramNode* Bdx_ReadBackground(BdxManager* dd) { return dd->background; }
// No reference is taken or released, so the caller must keep the node alive while it serves as
// background.
void Bdx_SetBackground(BdxManager* dd, DiagramNode* bck) { dd->background = bck; }
// A newly made leaf has no reference yet; the caller must take one to keep it.
DiagramNode* Bdx_addConst(BdxManager* dd, BdxValue value) { return bdxUniqueConst(dd, value); }

int Bdx_IsConstant(const DiagramNode* node) { return bdxIsConstant(Bdx_Regular(const_cast<DiagramNode*>(node))); }
// Meaningful for leaves only. The complement mark is dropped, so a leaf and its complement give
// the same value.
BdxValue Bdx_V(const DiagramNode* node) { return Bdx_Regular(const_cast<DiagramNode*>(node))->value; }
// The complement mark on node is dropped and not passed on to the child. For a complemented node,
// a caller who wants the true cofactor has to complement the result; the same goes for Bdx_E.
DiagramNode* Bdx_T(DiagramNode* node) { return Bdx_Regular(node)->T; }
DiagramNode* Bdx_E(DiagramNode* node) { return Bdx_Regular(node)->E; }
unsigned int Bdx_NodeReadIndex(DiagramNode* node) { return Bdx_Regular(node)->index; }
unsigned int Bdx_NodeReadRef(DiagramNode* node) { return Bdx_Regular(node)->ref; }
