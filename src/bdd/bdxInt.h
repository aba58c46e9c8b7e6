// Internals of the decision-diagram package: the node and manager records,
// the unique tables, the computed table and the helpers shared by the
// recursive operations. Only code of the package includes this header.
#ifndef TELD_BDD_BDXINT_H
#define TELD_BDD_BDXINT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bdd/bdx.h"
#include "bdd/mtr.h"
#include "bdd/util.h"
#include "kit/Assert.h"

// One node: 32 bytes, aligned so that bit 0 of its address is free for the
// complement flag (and bits 1..4 for the computed table's tags).
struct alignas(32) DiagramNode {
  std::uint32_t index;  // BDX_CONST_INDEX for a leaf
  std::uint32_t ref;    // plain unsigned count
  DiagramNode* next;    // bucket chain or free list
  union {
    DiagramNode* T;  // then-child (always regular in a BDD)
    BdxValue value;  // leaf value
  };
  DiagramNode* E;  // else-child
};
static_assert(sizeof(DiagramNode) == 32, "node records are 32 bytes");

struct UniqueSubtable {
  DiagramNode** nodeList;
  int shift;
  unsigned int slots;
  unsigned int keys;
  unsigned int maxKeys;
  unsigned int dead;
  unsigned int next;
  int bindVar;
  int varType;  // 0 primary input, 1 present state, 2 next state
  int pairIndex;
  int varHandled;
  int varToBeGrouped;     // 0 none, 1 soft, 2 hard, 3 ungroup
  unsigned int zeroRefs;  // nodes without references in nodeList, while the manager's zeroRefsKnown holds
};

struct HookEntry {
  BdxHookFn f;
  HookEntry* next;
};

struct CacheEntry {
  std::uintptr_t f;
  std::uintptr_t g;
  std::uintptr_t h;
  DiagramNode* data;  // null: empty
};
static_assert(sizeof(CacheEntry) == 32, "cache entries are 32 bytes");

struct LocalCache;

// The manager: every table, counter and setting of one package instance.
struct BdxManager {
  DiagramNode sentinel;              // end of every BDD/ADD chain; its T and E sort below all nodes
  DiagramNode* one;                  // ADD constant 1
  DiagramNode* zero;                 // ADD constant 0
  DiagramNode* trueLeaf;             // BDD constant true (false is its complement)
  DiagramNode* falseLeaf;            // leaf of the value false
  void* env;                         // the environment owning the manager, for the callbacks
  BdxPrintLeafFn printLeaf;          // prints a leaf value
  BdxSprintLeafFn sprintLeaf;        // prints a leaf value to a string
  BdxLeafTypeErrorFn leafTypeError;  // reports leaves of the wrong type
  BdxFatalErrorFn fatalError;        // reports an unrecoverable error
  DiagramNode* plusInfinity;         // ADD constant +infinity
  DiagramNode* minusInfinity;        // ADD constant -infinity
  DiagramNode* background;           // ADD background value
  CacheEntry* cacheMemory;           // allocation holding the computed table
  bool cacheMapped;                  // cacheMemory is a mapping of its own (else from calloc)
  CacheEntry* cache;                 // computed table, 32-byte aligned in cacheMemory
  unsigned int cacheSlots;           // entries of the computed table (a power of two)
  int cacheShift;                    // 32 minus log2 of cacheSlots: hash to slot
  // The slots stored since the table was last emptied, while they are few:
  // emptying the table or sweeping it for dead entries then visits these
  // instead of the whole table (a small model's table is mostly empty, and
  // every commit of a layer that moves variables empties it). A count above
  // the capacity means the list is incomplete and the whole table is swept.
  unsigned int* cacheTouched;
  unsigned int cacheTouchedCap;
  unsigned int cacheTouchedCount;
  double cacheMisses;              // misses since the last resize
  double cacheHits;                // hits since the last resize
  double minHit;                   // hit/miss ratio above which the table grows
  int cacheSlack;                  // room left for the table to grow; negative stops growth
  unsigned int maxCacheHard;       // hard bound on the computed table entries
  int size;                        // BDD/ADD variables (and levels)
  int zddSize;                     // ZDD variables
  int maxSize;                     // room of the BDD/ADD per-level arrays
  int zddMaxSize;                  // room of the ZDD per-level arrays
  UniqueSubtable* subtables;       // unique table of each BDD/ADD level
  UniqueSubtable* zddSubtables;    // unique table of each ZDD level
  UniqueSubtable constants;        // unique table of the leaves
  unsigned int slots;              // buckets of all unique tables
  unsigned int keys;               // BDD/ADD nodes and leaves in the unique tables, dead ones included
  unsigned int zddKeys;            // ZDD nodes in the unique tables, dead ones included
  unsigned int dead;               // BDD/ADD nodes and leaves with reference count 0
  unsigned int zddDead;            // ZDD nodes with reference count 0
  unsigned int maxLive;            // most live nodes allowed; node creation fails beyond
  unsigned int minDead;            // dead nodes worth a collection rather than a table growth
  double gcFraction;               // minDead as a share of slots
  int gcEnabled;                   // garbage collection allowed
  unsigned int looseUpTo;          // slots below which tables grow freely (gcFraction 4)
  unsigned int initSlots;          // buckets of a new subtable
  DiagramNode** stack;             // work stack of the iterative dereference and revival
  double allocated;                // nodes ever allocated
  double reclaimed;                // dead nodes revived
  int isolated;                    // projection functions with no other reference (for reordering)
  int* perm;                       // level of each BDD/ADD variable
  int* zddPerm;                    // level of each ZDD variable
  int* invPerm;                    // BDD/ADD variable at each level
  int* zddInvPerm;                 // ZDD variable at each level
  DiagramNode** vars;              // projection function of each BDD/ADD variable
  int* map;                        // variable map of the substitutions, or null
  DiagramNode** zddUniverse;       // ZDD of the universe, per level
  int linearSize;                  // variables covered by the linear transform matrix
  long* interact;                  // variable interaction matrix of reordering, one bit per pair
  long* linear;                    // linear transform matrix of linear sifting
  DiagramNode** blockList;         // node blocks allocated, linked through their first word
  DiagramNode* freeList;           // free node records, linked through next
  unsigned long freeKnown;         // records known on freeList (reordering's count, 0 when unsure)
  bool zeroRefsKnown;              // each subtable's zeroRefs is exact (during the swaps of a reordering)
  DiagramNode* freeKnownHead;      // freeList when freeKnown was counted; another head voids it
  char* memoryReserve;             // memory freed when the first allocation fails
  DiagramNode** deathRow;          // nodes whose last dereference is delayed (ring buffer)
  int deathRowDepth;               // entries of deathRow (a power of two)
  int nextDead;                    // next slot of deathRow
  unsigned int deadMask;           // deathRowDepth - 1
  std::uint64_t epsilon;           // tolerance of ADD value comparison
  int reordered;                   // 1 when a reordering interrupted an operation, 2 when it failed
  int reorderings;                 // reorderings done
  std::uint64_t orderChanges;      // changes of the BDD levels of existing indices
  int siftMaxVar;                  // most variables sifted in one reordering
  int siftMaxSwap;                 // most swaps of one reordering
  double maxGrowth;                // size growth at which sifting a variable stops
  double maxGrowthAlternate;       // maxGrowth of every reorderingCycle-th reordering
  int reorderingCycle;             // period of maxGrowthAlternate, 0 for never
  int autoReorder;                 // BDD/ADD reordering on growth
  int zddAutoReorder;              // ZDD reordering on growth
  int autoMethod;                  // BDD/ADD reordering method
  int zddAutoMethod;               // ZDD reordering method
  int zddRealign;                  // ZDD order follows BDD reorderings
  int bddRealign;                  // BDD order follows ZDD reorderings
  unsigned int nextReordering;     // keys at which the next automatic reordering runs
  unsigned int countDead;          // mask of dead in the reordering threshold: 0 counts dead nodes, ~0 not
  MtrNode* tree;                   // BDD variable group tree, or null
  MtrNode* zddTree;                // ZDD variable group tree, or null
  int groupcheck;                  // check of group sifting for aggregation
  int recomb;                      // recombination parameter of group sifting
  int symmviolation;               // allowed symmetry violation of group sifting
  int arcviolation;                // allowed arc violation of group sifting
  int populationSize;              // population of genetic reordering, 0 for default
  int numberXovers;                // crossovers of genetic reordering, 0 for default
  LocalCache* localCaches;         // local caches, cleared at collection and reordering
  HookEntry* preGCHooks;           // hooks run before a collection
  HookEntry* postGCHooks;          // hooks run after a collection
  HookEntry* preReorderingHooks;   // hooks run before a reordering
  HookEntry* postReorderingHooks;  // hooks run after a reordering
  std::FILE* out;                  // standard output of the package
  std::FILE* err;                  // error output of the package
  int errorCode;                   // error of the last failed operation
  // See Bdx_SetInterruptFlag; polled when interruptCountdown runs out.
  const volatile std::sig_atomic_t* interruptFlag;
  unsigned int interruptCountdown;
  // Set while a conjunction, an abstraction or an if-then-else called by
  // the user runs: only their recursions stop at the flag, as every caller
  // of theirs inside the package may not take a null result yet.
  bool interruptArmed;
  std::uint64_t memUsed;             // bytes the manager holds
  std::uint64_t maxMemory;           // soft memory target: tables grow until it
  std::uint64_t maxMemoryHard;       // hard memory limit: allocation fails beyond
  int garbageCollections;            // collections done
  std::int64_t gcTime;               // CPU time spent collecting
  std::int64_t reorderingTime;       // CPU time spent reordering
  double totalCacheHits;             // hits over the life of the table
  double totalCacheMisses;           // misses over the life of the table
  double cacheCollisions;            // inserts that replaced an entry
  double cacheInserts;               // inserts
  double cacheLastInserts;           // inserts at the last resize
  double cacheDeletions;             // entries dropped by collections
  unsigned int peakLiveNodes;        // most live nodes seen
  void* memoryBlock;                 // the allocation holding this (aligned) record
  BdxLeafIsFailureFn leafIsFailure;  // tells a failure leaf of a leaf operation
  BdxLeafOpKeyFn leafOpKey;          // computed-table key of a leaf operation
  struct BdxLeafOpTags* leafOpTags;  // computed-table tags of leaf operations
  // Node blocks are cut from slabs of BDX_SLAB_BLOCKS blocks (see
  // bdxNewNodeBlock): the slabs in a list through their first word, the
  // next block of the newest slab and how many it still has.
  void* nodeSlabs;
  char* slabNext;
  int slabBlocksLeft;
};

// Private memo table of an operation: direct mapped, any number of keys.
struct LocalCache {
  DiagramNode** item;  // each item: result, then keySize key nodes
  unsigned int itemsize;
  unsigned int keysize;
  unsigned int slots;
  int shift;
  double lookUps;
  double minHit;
  double hits;
  unsigned int maxslots;
  BdxManager* manager;
  LocalCache* next;
};

struct NodeHashItem {
  NodeHashItem* next;
  std::int64_t count;
  DiagramNode* value;
  DiagramNode* key[1];  // keySize keys
};

// Chained table whose entries die after their last expected lookup.
struct NodeHashTable {
  unsigned int keysize;
  unsigned int itemsize;
  NodeHashItem** bucket;
  NodeHashItem* nextFree;
  NodeHashItem** memoryList;
  unsigned int numBuckets;
  int shift;
  unsigned int size;
  unsigned int maxsize;
  BdxManager* manager;
};

// Constants of the tables.
#define BDX_P1 12582917u
#define BDX_P2 4256249u
#define BDX_MEM_CHUNK 1022                     // nodes per block
#define BDX_BLOCK_BYTES 32736u                 // 1023 node records
#define BDX_SLAB_BYTES (std::size_t(1) << 21)  // one huge page
#define BDX_SLAB_BLOCKS 64                     // blocks per slab, after a 64-byte header
// Nodes per bucket before a subtable doubles. Every lookup walks a sorted
// chain, one cache miss per node, so short chains pay for the 8 bytes a
// bucket costs.
#define BDX_MAX_SUBTABLE_DENSITY 2
#define BDX_MIN_HIT 30
#define BDX_NON_CONSTANT (reinterpret_cast<DiagramNode*>(std::uintptr_t(1)))
#define BDX_PLUS_INFINITY (reinterpret_cast<DiagramNode*>(~std::uintptr_t(0)))

// Three-operand computed-table tags (bit 1 set).
#define BDX_BDD_AND_ABSTRACT_TAG 0x06
#define BDX_BDD_ITE_TAG 0x0e
#define BDX_ADD_ITE_TAG 0x02

// Node accessors.
inline bool bdxIsConstant(const DiagramNode* n) { return n->index == BDX_CONST_INDEX; }
inline DiagramNode* bdxT(const DiagramNode* n) { return n->T; }
inline DiagramNode* bdxE(const DiagramNode* n) { return n->E; }
inline BdxValue bdxV(const DiagramNode* n) { return n->value; }
inline void bdxRef(DiagramNode* n) { Bdx_Regular(n)->ref++; }
// Most entries the computed table may grow to by its hit rate: half the
// buckets of the unique tables. A larger table mostly holds results about
// nodes long dead, and every entry costs a cache miss in the walk of each
// garbage collection.
inline std::int64_t bdxCacheBound(const BdxManager* dd) { return static_cast<std::int64_t>(dd->slots / 2); }
inline void bdxDeref(DiagramNode* n) { Bdx_Regular(n)->ref--; }
inline std::uintptr_t bdxWord(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline DiagramNode* bdxNode(std::uintptr_t w) { return reinterpret_cast<DiagramNode*>(w); }
// Asks the memory for the computed-table entry that a two-operand lookup of
// (op, f, g) will read, and for the two operand nodes. The recursive
// operations call it for the else branch before they work out the then
// branch, so that those misses overlap that work instead of stalling it.
inline void bdxPrefetch2(const BdxManager* dd, std::uintptr_t op, const DiagramNode* f, const DiagramNode* g) {
  std::uint32_t h = ((static_cast<std::uint32_t>(bdxWord(f)) + static_cast<std::uint32_t>(op)) * BDX_P1 +
                     static_cast<std::uint32_t>(bdxWord(g))) *
                    BDX_P2;
  __builtin_prefetch(&dd->cache[static_cast<std::uint64_t>(h) >> dd->cacheShift]);
  __builtin_prefetch(Bdx_Regular(const_cast<DiagramNode*>(f)));
  __builtin_prefetch(Bdx_Regular(const_cast<DiagramNode*>(g)));
}

// Level of a node of a BDD/ADD (the constant index lies below every level).
inline unsigned int bdxI(const BdxManager* dd, unsigned int index) {
  return index == BDX_CONST_INDEX ? BDX_CONST_INDEX : static_cast<unsigned int>(dd->perm[index]);
}
inline unsigned int bdxIZ(const BdxManager* dd, unsigned int index) {
  return index == BDX_CONST_INDEX ? BDX_CONST_INDEX : static_cast<unsigned int>(dd->zddPerm[index]);
}

// Bucket of a node with children t and e (or a leaf's two value halves).
inline unsigned int bdxHash(std::uintptr_t t, std::uintptr_t e, int shift) {
  std::uint32_t h = (static_cast<std::uint32_t>(t) * BDX_P1 + static_cast<std::uint32_t>(e)) * BDX_P2;
  return static_cast<unsigned int>(static_cast<std::uint64_t>(h) >> shift);
}
inline unsigned int bdxHashValue(BdxValue v, int shift) {
  return bdxHash(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32), shift);
}

// Runs an allocation with the quiet out-of-memory hook installed, restoring
// the previous hook on every path.
class BdxQuietAlloc {
 public:
  BdxQuietAlloc() : saved_(MMoutOfMemory) { MMoutOfMemory = Bdx_OutOfMem; }
  ~BdxQuietAlloc() { MMoutOfMemory = saved_; }
  BdxQuietAlloc(const BdxQuietAlloc&) = delete;
  BdxQuietAlloc& operator=(const BdxQuietAlloc&) = delete;
  MMOutOfMemoryHook saved() const { return saved_; }

 private:
  MMOutOfMemoryHook saved_;
};

// Node store.
BdxManager* bdxInitTable(unsigned int numVars, unsigned int numVarsZ, unsigned int numSlots, unsigned int looseUpTo);
void bdxFreeTable(BdxManager* dd);
DiagramNode* bdxUniqueInter(BdxManager* dd, int index, DiagramNode* T, DiagramNode* E);
DiagramNode* bdxUniqueInterIVO(BdxManager* dd, int index, DiagramNode* T, DiagramNode* E);
// ADD node (index, T, E) from referenced T and E, which it releases: the
// common child when they are equal, null (both released) on failure.
DiagramNode* bdxAddMakeNode(BdxManager* dd, int index, DiagramNode* T, DiagramNode* E);
// The cofactors of f, a node of the upper of two adjacent levels, over the
// variable yindex of the lower one: f11 and f10 under f's then edge, f01 and
// f00 under its else edge, with that edge's complement pushed down.
inline void bdxSwapCofactors(DiagramNode* f, int yindex, DiagramNode** f11, DiagramNode** f10, DiagramNode** f01,
                             DiagramNode** f00) {
  DiagramNode* f1 = f->T;
  if (static_cast<int>(f1->index) == yindex) {
    *f11 = f1->T;
    *f10 = f1->E;
  } else {
    *f11 = *f10 = f1;
  }
  DiagramNode* F0 = Bdx_Regular(f->E);
  if (static_cast<int>(F0->index) == yindex) {
    *f01 = F0->T;
    *f00 = F0->E;
  } else {
    *f01 = *f00 = F0;
  }
  if (Bdx_IsComplement(f->E)) {
    *f01 = Bdx_Not(*f01);
    *f00 = Bdx_Not(*f00);
  }
}
DiagramNode* bdxUniqueConst(BdxManager* dd, BdxValue value);
DiagramNode* bdxAllocNode(BdxManager* dd);
void bdxRehash(BdxManager* dd, int level);
int bdxShrinkSubtable(BdxManager* dd, int level);
void bdxSlowTableGrowth(BdxManager* dd);
// The free list rebuilt from every node record with ref 0, in address order.
DiagramNode* bdxRebuildFreeList(BdxManager* dd);
DiagramNode** bdxNewNodeBlock(BdxManager* dd);
void bdxAdviseHugePages(void* p, std::size_t bytes);
// A fresh mapping of `bytes` (a multiple of the huge-page size) aligned to
// `align` (a power of two, at least a huge page), advised to use huge pages:
// zero until written. Null when the system gives none; freed by munmap.
void* bdxMapAligned(std::size_t bytes, std::size_t align);
long bdxCountBlocks(const BdxManager* dd);
// Recomputes minDead and cacheSlack after slots changed; may grow the cache.
void bdxFixLimits(BdxManager* dd);
// Grows the per-level arrays of BDDs/ADDs (subtables, variables,
// permutations, map and the shared stack) to maxsize entries, the current
// levels copied; 0, with nothing changed, when memory runs out.
int bdxGrowLevels(BdxManager* dd, int maxsize);
// Creates the BDD/ADD variables up to index (arrays, subtables, projections).
int bdxResizeTableBdd(BdxManager* dd, int index);
// Canonical BDD node: t when t == e, complement handling on a complemented t.
DiagramNode* bdxBddMakeNode(BdxManager* dd, int index, DiagramNode* t, DiagramNode* e);
// Fresh bucket array of n entries filled with fill; null on failure (quiet).
DiagramNode** bdxAllocBuckets(unsigned int n, DiagramNode* fill);

// References and garbage collection.
void bdxReclaim(BdxManager* dd, DiagramNode* n);
void bdxReclaimZdd(BdxManager* dd, DiagramNode* n);
void bdxClearDeathRow(BdxManager* dd);
void bdxShrinkDeathRow(BdxManager* dd);
int bdxIsInDeathRow(BdxManager* dd, DiagramNode* f);
int bdxTimesInDeathRow(BdxManager* dd, DiagramNode* f);
int bdxGarbageCollect(BdxManager* dd, int clearCache);

// Computed table.
int bdxInitCache(BdxManager* dd, unsigned int cacheSize, unsigned int maxCacheSize);
void bdxCacheInsert(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* h,
                    DiagramNode* data);
void bdxCacheInsert2(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* data);
void bdxCacheInsert1(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* data);
DiagramNode* bdxCacheLookup(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* h);
DiagramNode* bdxCacheLookupZdd(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* h);
DiagramNode* bdxCacheLookup2(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g);
DiagramNode* bdxCacheLookup2Zdd(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g);
DiagramNode* bdxCacheLookup1(BdxManager* dd, std::uintptr_t op, DiagramNode* f);
DiagramNode* bdxCacheLookup1Zdd(BdxManager* dd, std::uintptr_t op, DiagramNode* f);
DiagramNode* bdxConstantLookup(BdxManager* dd, std::uintptr_t op, DiagramNode* f, DiagramNode* g, DiagramNode* h);
void bdxCacheResize(BdxManager* dd);
// Releases the memory of the computed table.
void bdxFreeCacheMemory(BdxManager* dd);
void bdxCacheFlush(BdxManager* dd);
int bdxCacheProfile(BdxManager* dd, std::FILE* fp);
int bdxComputeFloorLog2(unsigned int value);
// Dead-node count past which a full BDD/ADD subtable is collected rather
// than grown. A collection walks the whole computed table, so while that
// table dwarfs the unique tables (a small model under the default cache)
// the tables grow until the dead nodes a collection frees pay for the walk;
// without that a long fixpoint collected every few thousand nodes and spent
// half its time scanning the cache.
inline unsigned int bdxCollectThreshold(const BdxManager* dd) {
  unsigned int cacheWalk = dd->cacheSlots / 4;
  return dd->minDead > cacheWalk ? dd->minDead : cacheWalk;
}
// Tag of a one- or two-operand operation: the address of its entry function.
template <typename F>
inline std::uintptr_t bdxTag(F* f) {
  return reinterpret_cast<std::uintptr_t>(f);
}

// Local caches and node hash tables.
LocalCache* bdxLocalCacheInit(BdxManager* dd, unsigned int keySize, unsigned int cacheSize, unsigned int maxCacheSize);
void bdxLocalCacheQuit(LocalCache* cache);
void bdxLocalCacheInsert(LocalCache* cache, DiagramNode** key, DiagramNode* value);
DiagramNode* bdxLocalCacheLookup(LocalCache* cache, DiagramNode** key);
void bdxLocalCacheClearDead(BdxManager* dd);
void bdxLocalCacheClearAll(BdxManager* dd);
NodeHashTable* bdxHashTableInit(BdxManager* dd, unsigned int keySize, unsigned int initSize);
void bdxHashTableQuit(NodeHashTable* hash);
int bdxHashTableInsert(NodeHashTable* hash, DiagramNode** key, DiagramNode* value, std::int64_t count);
int bdxHashTableInsert1(NodeHashTable* hash, DiagramNode* f, DiagramNode* value, std::int64_t count);
int bdxHashTableInsert2(NodeHashTable* hash, DiagramNode* f, DiagramNode* g, DiagramNode* value, std::int64_t count);
int bdxHashTableInsert3(NodeHashTable* hash, DiagramNode* f, DiagramNode* g, DiagramNode* h, DiagramNode* value,
                        std::int64_t count);
DiagramNode* bdxHashTableLookup(NodeHashTable* hash, DiagramNode** key);
DiagramNode* bdxHashTableLookup1(NodeHashTable* hash, DiagramNode* f);
DiagramNode* bdxHashTableLookup2(NodeHashTable* hash, DiagramNode* f, DiagramNode* g);
DiagramNode* bdxHashTableLookup3(NodeHashTable* hash, DiagramNode* f, DiagramNode* g, DiagramNode* h);

// Variables, insertion, removal, ZDD unique table.
DiagramNode* bdxUniqueInterZdd(BdxManager* dd, int index, DiagramNode* T, DiagramNode* E);
int bdxInsertSubtables(BdxManager* dd, int n, int level);
int bdxDestroySubtables(BdxManager* dd, int n);
int bdxZddInitUniv(BdxManager* dd);
void bdxZddFreeUniv(BdxManager* dd);
void ddPatchTree(BdxManager* dd, MtrNode* treenode);

// Reordering.
// One step of a reordering pass; the steps of a pass are linked newest first.
// Records come from the node free list (same size as a node).
struct ReorderMove {
  std::int32_t x;
  std::int32_t y;
  std::uint32_t flags;
  std::int32_t size;
  ReorderMove* next;
};
static_assert(sizeof(ReorderMove) <= sizeof(DiagramNode), "move records reuse node records");
// Marker of a pass that ran out of memory (distinct from null and records).
#define BDX_MOVE_OOM (reinterpret_cast<ReorderMove*>(~std::uintptr_t(0)))
// Swaps made since the current reordering started (process-wide).
extern int ddTotalNumberSwapping;
// Allocator of the node blocks taken during a reordering; tests replace it
// to simulate exhausted memory.
extern void* (*bdxReorderBlockAlloc)(std::size_t size);
int bdxSwapInPlace(BdxManager* dd, int x, int y);
// Takes back the swap of x and y made just before (nothing allocated in
// between); it needs no memory beyond the records that swap gave back.
int bdxUndoSwap(BdxManager* dd, int x, int y);
inline int bdxNextHigh(BdxManager*, int x) { return x + 1; }
inline int bdxNextLow(BdxManager*, int x) { return x - 1; }
DiagramNode* bdxDynamicAllocNode(BdxManager* dd);
void bdxFreeMoves(BdxManager* dd, ReorderMove* moves);
// Pieces of the swap shared by the in-place transformations: reserving
// node records ahead, finding or creating a node in a level's chains (the
// free list must hold a record), sorted insertion, giving a record back.
bool bdxReserveNodes(BdxManager* dd, unsigned long n);
DiagramNode* bdxLevelFindOrCreate(BdxManager* dd, DiagramNode** list, int shift, int index, DiagramNode* T,
                                  DiagramNode* E, unsigned int* newKeys);
void bdxLevelInsert(DiagramNode** list, int shift, DiagramNode* f);
void bdxFreeRecord(BdxManager* dd, DiagramNode* f);
// Counts the nodes without references of every level and lets the swaps
// purge by the nodes they release, until bdxZeroRefsForget.
void bdxZeroRefsCount(BdxManager* dd);
void bdxZeroRefsForget(BdxManager* dd);
void bdxRecountIsolated(BdxManager* dd);
// Pushes a step in front of moves; null when no record is available.
inline ReorderMove* bdxPushMove(BdxManager* dd, ReorderMove* moves, int x, int y, unsigned int flags, int size) {
  auto* move = reinterpret_cast<ReorderMove*>(bdxDynamicAllocNode(dd));
  if (move == nullptr) return nullptr;
  move->x = x;
  move->y = y;
  move->flags = flags;
  move->size = size;
  move->next = moves;
  return move;
}
// Whether the projection of the variable at a level is referenced only by
// the manager.
inline int bdxIsolatedAt(const BdxManager* dd, int level) {
  return Bdx_Regular(dd->vars[dd->invPerm[level]])->ref == 1;
}
int bdxBddAlignToZdd(BdxManager* dd);
void bddFixTree(BdxManager* dd, MtrNode* treenode);
int bdxTreeSifting(BdxManager* dd, int method);
// The size reordering minimises: keys minus isolated projections.
inline int bdxReorderSize(const BdxManager* dd) { return static_cast<int>(dd->keys) - dd->isolated; }
// Interaction matrix.
int bdxInitInteract(BdxManager* dd);
void bdxSetInteract(BdxManager* dd, int x, int y);
int bdxTestInteract(BdxManager* dd, int x, int y);
// Sifting and random swapping.
int bdxSifting(BdxManager* dd, int lower, int upper);
int bdxSwapping(BdxManager* dd, int lower, int upper, int method);
// Simulated annealing, genetic and exact reordering of a level range.
int bdxAnnealing(BdxManager* dd, int lower, int upper);
int bdxGa(BdxManager* dd, int lower, int upper);
int bdxGaPopulationSize(const BdxManager* dd, int nvars);
int bdxGaCrossovers(const BdxManager* dd, int nvars);
int bdxExact(BdxManager* dd, int lower, int upper);
// Largest binomial coefficient of n (the subset table's rows); -1 above 33.
int bdxExactMaxBinomial(int n);
// ZDD reordering. The size is zddKeys; the group rings live in the next
// fields of the ZDD subtables (next of a group's bottom is its top).
extern int zddTotalNumberSwapping;
// Node count of each ZDD variable's level while a sifting sorts them.
extern int* zdd_entry;
bool bdxZddUniqueLess(int a, int b);
// A move record in front of next; null when no record is available.
ReorderMove* bdxNewMove(BdxManager* dd, int x, int y, int size, unsigned int flags, ReorderMove* next);
// Makes sure n node records can be taken without allocating.
bool bdxReserveRecords(BdxManager* dd, unsigned long n);
int bdxZddSwapInPlace(BdxManager* dd, int x, int y);
int bdxZddUndoSwap(BdxManager* dd, int x, int y);
inline int bdxZddNextHigh(BdxManager*, int x) { return x + 1; }
inline int bdxZddNextLow(BdxManager*, int x) { return x - 1; }
int bdxZddTreeSifting(BdxManager* dd, int method);
int bdxZddSifting(BdxManager* dd, int lower, int upper);
int bdxZddSwapping(BdxManager* dd, int lower, int upper, int method);
int bdxZddAlignToBdd(BdxManager* dd);
void zddFixTree(BdxManager* dd, MtrNode* treenode);
int zddGroupSifting(BdxManager* dd, int lower, int upper);
// Bottom level of the ZDD group that contains the level (its ring goes
// down from there back to the top).
int bdxZddGroupBottom(BdxManager* dd, int level);
// Moves the ZDD group starting at y = x + 1 up through the group ending at
// x and rebuilds both rings; the levels of the last swap go to *swapx and
// *swapy. False when a swap failed.
bool bdxZddMoveGroupUp(BdxManager* dd, int x, int y, int* swapx, int* swapy);
// Exchanges the ZDD group ending at x with the group starting at y = x + 1
// and records one move; the new size, or 0 after freeing the moves.
int bdxZddGroupMove(BdxManager* dd, int x, int y, ReorderMove** moves);
// A swap of two single ZDD levels or a group exchange, recorded as above.
int bdxZddGroupStep(BdxManager* dd, int x, int y, ReorderMove** moves);
// The ZDD variables ordered by decreasing level size for sifting, with
// zdd_entry holding each variable's size; null (errorCode set) when memory
// runs out. bdxZddSiftOrderFree releases both.
int* bdxZddSiftOrder(BdxManager* dd);
// The BDD variables ordered by decreasing level size (ties by index) for
// sifting, in a block the caller frees; null (errorCode set) when memory
// runs out.
int* bdxSiftOrder(BdxManager* dd);
void bdxZddSiftOrderFree(int* order);
int bdxZddLinearSifting(BdxManager* dd, int lower, int upper);
int bdxZddLinearInPlace(BdxManager* dd, int x, int y);
int bdxZddSymmCheck(BdxManager* dd, int x, int y);
int bdxZddSymmSifting(BdxManager* dd, int lower, int upper);
int bdxZddSymmSiftingConv(BdxManager* dd, int lower, int upper);
// Linear sifting.
int bdxLinearInPlace(BdxManager* dd, int x, int y);
int bdxLinearAndSifting(BdxManager* dd, int lower, int upper);
int bdxInitLinear(BdxManager* dd);
int bdxResizeLinear(BdxManager* dd);
void bdxUpdateInteractionMatrix(BdxManager* dd, int a, int b);
// Symmetric sifting.
int bdxSymmCheck(BdxManager* dd, int x, int y);
int bdxSymmSifting(BdxManager* dd, int lower, int upper);
int bdxSymmSiftingConv(BdxManager* dd, int lower, int upper);
// Group sifting: a check tells whether two adjacent groups are merged.
using BdxGroupCheck = int (*)(BdxManager* dd, int x, int y);
int ddNoCheck(BdxManager* dd, int x, int y);
int ddSecDiffCheck(BdxManager* dd, int x, int y);
int ddExtSymmCheck(BdxManager* dd, int x, int y);
int ddVarGroupCheck(BdxManager* dd, int x, int y);
int ddGroupSifting(BdxManager* dd, int lower, int upper, BdxGroupCheck check, int lazy);
// Window permutation.
int bdxWindowReorder(BdxManager* dd, int low, int high, int method);
int ddPermuteWindow4(BdxManager* dd, int w);

// Checks.
int bdxHeapProfile(BdxManager* dd);
void bdxPrintNode(DiagramNode* f, std::FILE* fp);
void bdxPrintVarGroups(BdxManager* dd, MtrNode* root, int zdd, int silent);

// Recursive steps of the boolean operations and quantification (no retry).
DiagramNode* bdxBddAndRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g);
DiagramNode* bdxBddXorRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g);
DiagramNode* bdxBddIteRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode* h);
DiagramNode* bdxBddExistAbstractRecur(BdxManager* dd, DiagramNode* f, DiagramNode* cube);
DiagramNode* bdxBddAndAbstractRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode* cube);
DiagramNode* bdxBddBooleanDiffRecur(BdxManager* dd, DiagramNode* f, DiagramNode* var);

// ADD operations over expression leaves (no retry). The tag of a leaf
// operation stands for the operation, its use (apply or abstraction) and the
// leaf-operation key of env; 0 when it cannot be recorded (out of memory).
std::uintptr_t bdxLeafOpTag(BdxManager* dd, BdxLeafOp op, int abstraction, void* env);
void bdxLeafOpTagsFree(BdxManager* dd);
DiagramNode* bdx_addApplyRecur(BdxManager* dd, BdxLeafOp op, DiagramNode* f, DiagramNode* g, void* env,
                               std::uintptr_t tag);
DiagramNode* bdx_addOrRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g);
DiagramNode* bdxAddIteRecur(BdxManager* dd, DiagramNode* c, DiagramNode* g, DiagramNode* h);
DiagramNode* bdxAddCmplRecur(BdxManager* dd, DiagramNode* f);

// Whether the user's interrupt flag ends the running operation (the flag
// is read every 1024 steps): the error code is set then, and the
// caller fails as for exhausted resources.
inline bool bdxInterrupted(BdxManager* dd) {
  if (!dd->interruptArmed || dd->interruptFlag == nullptr || --dd->interruptCountdown != 0) return false;
  dd->interruptCountdown = 1024;
  if (*dd->interruptFlag == 0) return false;
  dd->errorCode = BDX_INTERRUPTED;
  return true;
}

// Whether a reordering run stops at the next variable once the user's
// interrupt flag is up: sifting the rest could take minutes, and the order
// reached so far is as sound as the full one. This holds inside every
// operation, also those that cannot fail on an interrupt (conversions,
// permutations): they finish under the order reached, and the next
// interruptible operation or the command's own poll ends the work.
inline bool bdxReorderInterrupted(const BdxManager* dd) {
  return dd->interruptFlag != nullptr && *dd->interruptFlag != 0;
}

// Lets the interrupt flag end the operation while it lives (see
// bdxInterrupted).
class BdxInterruptible {
 public:
  explicit BdxInterruptible(BdxManager* dd) : dd_(dd), was_(dd->interruptArmed) { dd->interruptArmed = true; }
  ~BdxInterruptible() { dd_->interruptArmed = was_; }
  BdxInterruptible(const BdxInterruptible&) = delete;
  BdxInterruptible& operator=(const BdxInterruptible&) = delete;

 private:
  BdxManager* dd_;
  bool was_;
};

// Retry driver: runs step until no reordering interrupted it.
template <typename Step>
inline DiagramNode* bdxRetry(BdxManager* dd, Step step) {
  DiagramNode* res;
  do {
    dd->reordered = 0;
    res = step();
  } while (dd->reordered == 1);
  return res;
}

// Cofactors of f with respect to a variable at level top.
inline void bdxCofactors(const BdxManager* dd, DiagramNode* f, unsigned int top, DiagramNode** ft, DiagramNode** fe) {
  DiagramNode* F = Bdx_Regular(f);
  // The variable split on is the top one of the operands: never below f's.
  TELD_ASSERT(bdxI(dd, F->index) >= top);
  if (bdxI(dd, F->index) == top) {
    *ft = Bdx_NotCond(F->T, F != f);
    *fe = Bdx_NotCond(F->E, F != f);
  } else {
    *ft = *fe = f;
  }
}

#endif
