// Manager parameters, statistics, hooks, variable creation, automatic
// reordering switches, group trees and per-variable attributes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bdd/bdxInt.h"

// ---------------------------------------------------------------- variables

DiagramNode* Bdx_bddNewVar(BdxManager* dd) {
  // Indices stay below BDX_MAXINDEX, so a full manager yields null. The new variable takes the
  // current size as its index.
  if (dd->size >= BDX_MAXINDEX) return nullptr;
  return bdxUniqueInter(dd, dd->size, dd->trueLeaf, Bdx_Not(dd->trueLeaf));
}

// An index below the current size returns the stored projection; a larger one has its variable
// created on demand. Compare Bdx_ReadVars, which returns null in that case.
DiagramNode* Bdx_bddIthVar(BdxManager* dd, int i) {
  if (i < 0 || i >= BDX_MAXINDEX) return nullptr;
  if (i < dd->size) return dd->vars[i];
  return bdxUniqueInter(dd, i, dd->trueLeaf, Bdx_Not(dd->trueLeaf));
}

// The vars array holds BDD projections, whose else branch is the complement of TRUE. The ADD form
// has the FALSE leaf there, so it is looked up in the unique table even for an existing variable.
DiagramNode* Bdx_addIthVar(BdxManager* dd, int i) {
  if (i < 0 || i >= BDX_MAXINDEX) return nullptr;
  DiagramNode* res;
  // A reordering during the lookup sets the flag and the lookup is repeated, so the flag has to be
  // cleared at the start of each round.
  do {
    dd->reordered = 0;
    res = bdxUniqueInter(dd, i, dd->trueLeaf, dd->falseLeaf);
  } while (dd->reordered == 1);
  return res;
}

DiagramNode* Bdx_addNewVarAtLevel(BdxManager* dd, int level) {
  if (dd->size >= BDX_MAXINDEX || level < 0) return nullptr;
  // Nothing needs to be shifted at or past the end, so the level serves directly as the index.
  if (level >= dd->size) return Bdx_addIthVar(dd, level);
  if (!bdxInsertSubtables(dd, 1, level)) return nullptr;
  DiagramNode* res;
  do {
    dd->reordered = 0;
    // Insertion gives the new variable the highest index, whatever its level. With 4 variables and
    // level 1, size becomes 5 and the variable returned has index 4 at level 1.
    res = bdxUniqueInter(dd, dd->size - 1, dd->trueLeaf, dd->falseLeaf);
  } while (dd->reordered == 1);
  return res;
}

DiagramNode* Bdx_bddNewVarAtLevel(BdxManager* dd, int level) {
  if (dd->size >= BDX_MAXINDEX || level < 0) return nullptr;
  if (level >= dd->size) return Bdx_bddIthVar(dd, level);
  if (!bdxInsertSubtables(dd, 1, level)) return nullptr;
  // The projection is taken from vars, which bdxInsertSubtables must therefore have filled for the
  // new index.
  return dd->vars[dd->size - 1];
}

// --------------------------------------------------- parameters, statistics

unsigned int Bdx_ReadCacheSlots(BdxManager* dd) { return dd->cacheSlots; }

double Bdx_ReadCacheUsedSlots(BdxManager* dd) {
  double used = 0;
  // An entry with a zero h counts as empty. The whole cache is scanned, so the cost grows with its
  // size.
  for (unsigned int i = 0; i < dd->cacheSlots; i++) used += dd->cache[i].h != 0;
  return used / static_cast<double>(dd->cacheSlots);
}

double Bdx_ReadCacheLookUps(BdxManager* dd) {
  // The figure covers the current counters and the accumulated totals, hits and misses alike.
  return dd->cacheHits + dd->cacheMisses + dd->totalCacheHits + dd->totalCacheMisses;
}
double Bdx_ReadCacheHits(BdxManager* dd) { return dd->cacheHits + dd->totalCacheHits; }
unsigned int Bdx_ReadMinHit(BdxManager* dd) {
  // minHit is stored as the ratio of hits to misses and converted back to a rounded percentage. A
  // setting of 30 is held as 30/70, about 0.4286, and 100 * 0.4286 / 1.4286 + 0.5 truncates to 30.
  return static_cast<unsigned int>(0.5 + 100 * dd->minHit / (1 + dd->minHit));
}
void Bdx_SetMinHit(BdxManager* dd, unsigned int hr) {
  // Turns a percentage below 100 into hits per miss: 50 becomes 1 and 75 becomes 3.
  dd->minHit = static_cast<double>(hr) / (100.0 - static_cast<double>(hr));
}
unsigned int Bdx_ReadLooseUpTo(BdxManager* dd) { return dd->looseUpTo; }
void Bdx_SetLooseUpTo(BdxManager* dd, unsigned int lut) {
  // Zero asks for a default taken from the soft data limit, so Bdx_ReadLooseUpTo afterwards
  // reports the derived number and not 0. A limit of 16000000 gives 100000.
  if (lut == 0) lut = static_cast<unsigned int>(getSoftDataLimit() / 160);
  dd->looseUpTo = lut;
}
unsigned int Bdx_ReadMaxCache(BdxManager* dd) {
  // The soft limit is derived from the slack and the present cache size, not stored. The sum is
  // formed in signed arithmetic, so a negative slack lowers it: 1024 slots with a slack of -48
  // give 2000.
  return static_cast<unsigned int>(dd->cacheSlack + 2 * static_cast<int>(dd->cacheSlots));
}
unsigned int Bdx_ReadMaxCacheHard(BdxManager* dd) { return dd->maxCacheHard; }
void Bdx_SetMaxCacheHard(BdxManager* dd, unsigned int mc) {
  // Zero selects a default here as well, with a divisor of its own.
  if (mc == 0) mc = static_cast<unsigned int>(getSoftDataLimit() / 96);
  dd->maxCacheHard = mc;
}
int Bdx_ReadSize(BdxManager* dd) { return dd->size; }
int Bdx_ReadZddSize(BdxManager* dd) { return dd->zddSize; }
unsigned int Bdx_ReadSlots(BdxManager* dd) { return dd->slots; }

double Bdx_ReadUsedSlots(BdxManager* dd) {
  double used = 0;
  for (int i = 0; i < dd->size; i++) {
    UniqueSubtable* st = &dd->subtables[i];
    // Collision chains of BDD and ADD subtables end in the manager's sentinel, while those of the
    // ZDD subtables and the constants end in null. The test for an empty bucket has to match the
    // table it scans.
    for (unsigned int j = 0; j < st->slots; j++) used += st->nodeList[j] != &dd->sentinel;
  }
  for (int i = 0; i < dd->zddSize; i++) {
    UniqueSubtable* st = &dd->zddSubtables[i];
    for (unsigned int j = 0; j < st->slots; j++) used += st->nodeList[j] != nullptr;
  }
  for (unsigned int j = 0; j < dd->constants.slots; j++) used += dd->constants.nodeList[j] != nullptr;
  return used / static_cast<double>(dd->slots);
}

double Bdx_ExpectedUsedSlots(BdxManager* dd) {
  double empty = 0;
  auto add = [&](const UniqueSubtable* st) {
    // If keys spread at random, a table with k keys in s slots leaves about s * exp(-k/s) buckets
    // empty. For 256 keys in 256 slots that is about 94, so roughly 63% are expected to be in use.
    // A measured share in Bdx_ReadUsedSlots well below the estimate points to uneven hashing.
    empty += st->slots * std::exp(-static_cast<double>(st->keys) / st->slots);
  };
  for (int i = 0; i < dd->size; i++) add(&dd->subtables[i]);
  for (int i = 0; i < dd->zddSize; i++) add(&dd->zddSubtables[i]);
  add(&dd->constants);
  return 1 - empty / static_cast<double>(dd->slots);
}

unsigned int Bdx_ReadKeys(BdxManager* dd) { return dd->keys; }
unsigned int Bdx_ReadDead(BdxManager* dd) { return dd->dead; }
unsigned int Bdx_ReadMinDead(BdxManager* dd) { return dd->minDead; }
int Bdx_ReadReorderings(BdxManager* dd) { return dd->reorderings; }
std::uint64_t Bdx_ReadOrderChanges(BdxManager* dd) { return dd->orderChanges; }
long Bdx_ReadReorderingTime(BdxManager* dd) { return static_cast<long>(dd->reorderingTime); }
int Bdx_ReadGarbageCollections(BdxManager* dd) { return dd->garbageCollections; }
long Bdx_ReadGarbageCollectionTime(BdxManager* dd) { return static_cast<long>(dd->gcTime); }
// This and the following five readers ignore the manager and return -1, which no real count can
// be, to tell that the figure is not available.
double Bdx_ReadRecursiveCalls(BdxManager*) { return -1.0; }
double Bdx_ReadNodesFreed(BdxManager*) { return -1.0; }
double Bdx_ReadNodesDropped(BdxManager*) { return -1.0; }
double Bdx_ReadUniqueLookUps(BdxManager*) { return -1.0; }
double Bdx_ReadUniqueLinks(BdxManager*) { return -1.0; }
double Bdx_ReadSwapSteps(BdxManager*) { return -1.0; }
int Bdx_ReadSiftMaxVar(BdxManager* dd) { return dd->siftMaxVar; }
void Bdx_SetSiftMaxVar(BdxManager* dd, int smv) { dd->siftMaxVar = smv; }
int Bdx_ReadSiftMaxSwap(BdxManager* dd) { return dd->siftMaxSwap; }
void Bdx_SetSiftMaxSwap(BdxManager* dd, int sms) { dd->siftMaxSwap = sms; }
double Bdx_ReadMaxGrowth(BdxManager* dd) { return dd->maxGrowth; }
// The factor is relative to the smallest size seen during a move. With 1.2 and a smallest size of
// 1000, a jump in the annealing code stops once the size passes 1200.
void Bdx_SetMaxGrowth(BdxManager* dd, double mg) { dd->maxGrowth = mg; }
double Bdx_ReadMaxGrowthAlternate(BdxManager* dd) { return dd->maxGrowthAlternate; }
void Bdx_SetMaxGrowthAlternate(BdxManager* dd, double mg) { dd->maxGrowthAlternate = mg; }
int Bdx_ReadReorderingCycle(BdxManager* dd) { return dd->reorderingCycle; }
void Bdx_SetReorderingCycle(BdxManager* dd, int cycle) { dd->reorderingCycle = cycle; }

// Maps a variable index to its level. The constant index maps to itself, so callers can pass the
// index of a leaf, and an unknown index gives -1.
int Bdx_ReadPerm(BdxManager* dd, int i) {
  if (i == static_cast<int>(BDX_CONST_INDEX)) return static_cast<int>(BDX_CONST_INDEX);
  if (i < 0 || i >= dd->size) return -1;
  return dd->perm[i];
}
int Bdx_ReadPermZdd(BdxManager* dd, int i) {
  if (i == static_cast<int>(BDX_CONST_INDEX)) return static_cast<int>(BDX_CONST_INDEX);
  if (i < 0 || i >= dd->zddSize) return -1;
  return dd->zddPerm[i];
}
// The inverse of Bdx_ReadPerm: for a known variable i, reading the level of i and then the index
// at that level gives i again.
int Bdx_ReadInvPerm(BdxManager* dd, int l) {
  if (l == static_cast<int>(BDX_CONST_INDEX)) return static_cast<int>(BDX_CONST_INDEX);
  if (l < 0 || l >= dd->size) return -1;
  return dd->invPerm[l];
}
int Bdx_ReadInvPermZdd(BdxManager* dd, int l) {
  if (l == static_cast<int>(BDX_CONST_INDEX)) return static_cast<int>(BDX_CONST_INDEX);
  if (l < 0 || l >= dd->zddSize) return -1;
  return dd->zddInvPerm[l];
}
// Never creates a variable; an index outside the present range gives null.
DiagramNode* Bdx_ReadVars(BdxManager* dd, int i) {
  if (i < 0 || i >= dd->size) return nullptr;
  return dd->vars[i];
}
std::uint64_t Bdx_ReadEpsilon(BdxManager* dd) { return dd->epsilon; }
void Bdx_SetEpsilon(BdxManager* dd, std::uint64_t epsilon) { dd->epsilon = epsilon; }
int Bdx_ReadGroupcheck(BdxManager* dd) { return dd->groupcheck; }
void Bdx_SetGroupcheck(BdxManager* dd, int gc) { dd->groupcheck = gc; }
int Bdx_GarbageCollectionEnabled(BdxManager* dd) { return dd->gcEnabled; }
void Bdx_EnableGarbageCollection(BdxManager* dd) { dd->gcEnabled = 1; }
void Bdx_DisableGarbageCollection(BdxManager* dd) { dd->gcEnabled = 0; }
// countDead has inverted sense: 0 means dead nodes are counted, all bits set means they are not.
// Go through these three functions instead of testing the field as a flag.
int Bdx_DeadAreCounted(BdxManager* dd) { return dd->countDead == 0 ? 1 : 0; }
void Bdx_TurnOnCountDead(BdxManager* dd) { dd->countDead = 0; }
void Bdx_TurnOffCountDead(BdxManager* dd) { dd->countDead = ~0u; }
int Bdx_ReadRecomb(BdxManager* dd) { return dd->recomb; }
void Bdx_SetRecomb(BdxManager* dd, int recomb) { dd->recomb = recomb; }
int Bdx_ReadSymmviolation(BdxManager* dd) { return dd->symmviolation; }
void Bdx_SetSymmviolation(BdxManager* dd, int v) { dd->symmviolation = v; }
int Bdx_ReadArcviolation(BdxManager* dd) { return dd->arcviolation; }
void Bdx_SetArcviolation(BdxManager* dd, int v) { dd->arcviolation = v; }
int Bdx_ReadPopulationSize(BdxManager* dd) { return dd->populationSize; }
void Bdx_SetPopulationSize(BdxManager* dd, int v) { dd->populationSize = v; }
int Bdx_ReadNumberXovers(BdxManager* dd) { return dd->numberXovers; }
void Bdx_SetNumberXovers(BdxManager* dd, int v) { dd->numberXovers = v; }
std::uint64_t Bdx_ReadMemoryInUse(BdxManager* dd) { return dd->memUsed; }
// Counts the capacity of the allocated blocks, so the result is a multiple of BDX_MEM_CHUNK and
// includes slots that hold no node.
long Bdx_ReadPeakNodeCount(BdxManager* dd) { return bdxCountBlocks(dd) * BDX_MEM_CHUNK; }
int Bdx_ReadPeakLiveNodeCount(BdxManager* dd) {
  // keys includes dead nodes, so they are subtracted. The recorded peak is raised first if the
  // present count exceeds it, which means that this read can change the manager.
  unsigned int live = dd->keys - dd->dead;
  if (live > dd->peakLiveNodes) dd->peakLiveNodes = live;
  return static_cast<int>(dd->peakLiveNodes);
}

long Bdx_ReadNodeCount(BdxManager* dd) {
  // Nodes waiting in the death row still hold a reference and would count as live, so they are
  // released first.
  bdxClearDeathRow(dd);
  long count = static_cast<long>(dd->keys) - static_cast<long>(dd->dead);
  for (int i = 0; i < dd->size; i++) {
    // A projection with a single reference is held by the manager alone and is left out, as is an
    // unused FALSE leaf below. With 50 keys, 5 dead, 2 unused variables and an unused FALSE leaf
    // the result is 42.
    if (dd->vars[i]->ref == 1) count--;
  }
  if (dd->falseLeaf->ref == 1) count--;
  return count;
}

long Bdx_zddReadNodeCount(BdxManager* dd) {
  // The two terminals are added because zddKeys does not include them.
  return static_cast<long>(dd->zddKeys) + 2 - static_cast<long>(dd->zddDead);
}

int Bdx_ReadErrorCode(BdxManager* dd) { return dd->errorCode; }
void Bdx_ClearErrorCode(BdxManager* dd) { dd->errorCode = BDX_NO_ERROR; }
void Bdx_SetInterruptFlag(BdxManager* dd, const volatile std::sig_atomic_t* flag) {
  // The address is kept, not the value, so the flag must outlive its use by the manager. Its type
  // lets a signal handler set it while an operation runs.
  dd->interruptFlag = flag;
  // Setting a flag restarts the countdown, so a new flag does not inherit a partly spent one.
  dd->interruptCountdown = 1024;
}
std::FILE* Bdx_ReadStdout(BdxManager* dd) { return dd->out; }
void Bdx_SetStdout(BdxManager* dd, std::FILE* fp) { dd->out = fp; }
std::FILE* Bdx_ReadStderr(BdxManager* dd) { return dd->err; }
void Bdx_SetStderr(BdxManager* dd, std::FILE* fp) { dd->err = fp; }
unsigned int Bdx_ReadNextReordering(BdxManager* dd) { return dd->nextReordering; }
void Bdx_SetNextReordering(BdxManager* dd, unsigned int next) { dd->nextReordering = next; }
unsigned int Bdx_ReadMaxLive(BdxManager* dd) { return dd->maxLive; }
void Bdx_SetMaxLive(BdxManager* dd, unsigned int maxLive) { dd->maxLive = maxLive; }
std::uint64_t Bdx_ReadMaxMemory(BdxManager* dd) { return dd->maxMemoryHard; }
void Bdx_SetMaxMemory(BdxManager* dd, std::uint64_t maxMemory) { dd->maxMemoryHard = maxMemory; }

// -------------------------------------------------------------------- hooks

namespace {

// Returns the address of the list head, so that callers can also change an empty list or its first
// entry; null for an unknown position.
HookEntry** hookList(BdxManager* dd, int where) {
  switch (where) {
    case BDX_PRE_GC_HOOK:
      return &dd->preGCHooks;
    case BDX_POST_GC_HOOK:
      return &dd->postGCHooks;
    case BDX_PRE_REORDERING_HOOK:
      return &dd->preReorderingHooks;
    case BDX_POST_REORDERING_HOOK:
      return &dd->postReorderingHooks;
    default:
      return nullptr;
  }
}

// Converging variants share the name of their base method, since Bdx_StdPreReordHook prints the
// word for convergence itself. Null marks a number without a name, and the hook then reports
// failure.
const char* methodName(int method) {
  switch (method) {
    case BDX_REORDER_RANDOM:
    case BDX_REORDER_RANDOM_PIVOT:
      return "random";
    case BDX_REORDER_SIFT:
    case BDX_REORDER_SIFT_CONVERGE:
      return "sifting";
    case BDX_REORDER_SYMM_SIFT:
    case BDX_REORDER_SYMM_SIFT_CONV:
      return "symmetric sifting";
    case BDX_REORDER_LAZY_SIFT:
      return "lazy sifting";
    case BDX_REORDER_GROUP_SIFT:
    case BDX_REORDER_GROUP_SIFT_CONV:
      return "group sifting";
    case BDX_REORDER_WINDOW2:
    case BDX_REORDER_WINDOW3:
    case BDX_REORDER_WINDOW4:
    case BDX_REORDER_WINDOW2_CONV:
    case BDX_REORDER_WINDOW3_CONV:
    case BDX_REORDER_WINDOW4_CONV:
      return "window";
    case BDX_REORDER_ANNEALING:
      return "annealing";
    case BDX_REORDER_GENETIC:
      return "genetic";
    case BDX_REORDER_LINEAR:
    case BDX_REORDER_LINEAR_CONVERGE:
      return "linear sifting";
    case BDX_REORDER_EXACT:
      return "exact";
    default:
      return nullptr;
  }
}

long hookNodeCount(BdxManager* dd, const char* str) {
  // Any string other than "BDD" selects the ZDD count.
  return std::strcmp(str, "BDD") == 0 ? Bdx_ReadNodeCount(dd) : Bdx_zddReadNodeCount(dd);
}

}  // namespace

// Returns 1 when the hook is added, 2 when it is already in that list and 0 on failure. Both
// successes are nonzero, so test against 0 and not for 1.
int Bdx_AddHook(BdxManager* dd, BdxHookFn f, int where) {
  HookEntry** hook = hookList(dd, where);
  if (hook == nullptr) return 0;
  HookEntry** link = hook;
  for (HookEntry* h = *hook; h != nullptr; h = h->next) {
    if (h->f == f) return 2;
    // After the loop link addresses the last null pointer, or the head of an empty list, so the
    // new hook goes to the end and registration order is kept.
    link = &h->next;
  }
  auto* entry = static_cast<HookEntry*>(MMalloc(sizeof(HookEntry)));
  if (entry == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  entry->f = f;
  entry->next = nullptr;
  *link = entry;
  return 1;
}

int Bdx_RemoveHook(BdxManager* dd, BdxHookFn f, int where) {
  HookEntry** link = hookList(dd, where);
  if (link == nullptr) return 0;
  // link addresses the pointer that leads to the current entry, so removing the first entry needs
  // no special case.
  for (; *link != nullptr; link = &(*link)->next) {
    if ((*link)->f == f) {
      HookEntry* entry = *link;
      *link = entry->next;
      MMfree(entry);
      return 1;
    }
  }
  return 0;
}

int Bdx_IsInHook(BdxManager* dd, BdxHookFn f, int where) {
  HookEntry** hook = hookList(dd, where);
  if (hook == nullptr) return 0;
  for (HookEntry* h = *hook; h != nullptr; h = h->next) {
    if (h->f == f) return 1;
  }
  return 0;
}

int Bdx_StdPreReordHook(BdxManager* dd, const char* str, void* data) {
  // The method number travels in the pointer value itself; data is not an address and must not be
  // dereferenced.
  int method = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
  if (std::fprintf(dd->out, "%s reordering with ", str) == EOF) return 0;
  switch (method) {
    case BDX_REORDER_SIFT_CONVERGE:
    case BDX_REORDER_SYMM_SIFT_CONV:
    case BDX_REORDER_WINDOW2_CONV:
    case BDX_REORDER_WINDOW3_CONV:
    case BDX_REORDER_WINDOW4_CONV:
    case BDX_REORDER_GROUP_SIFT_CONV:
    case BDX_REORDER_LINEAR_CONVERGE:
      if (std::fprintf(dd->out, "converging ") == EOF) return 0;
      break;
    default:
      break;
  }
  const char* name = methodName(method);
  if (name == nullptr) return 0;
  if (std::fprintf(dd->out, "%s", name) == EOF) return 0;
  // The line is left open on purpose: Bdx_StdPostReordHook completes it with the new count and the
  // time.
  if (std::fprintf(dd->out, ": from %ld to ... ", hookNodeCount(dd, str)) == EOF) return 0;
  // Without the flush the text could stay in the buffer until the reordering has finished.
  std::fflush(dd->out);
  return 1;
}

int Bdx_StdPostReordHook(BdxManager* dd, const char* str, void* data) {
  // The pointer value carries the start time in milliseconds, on the same clock as util_cpu_time.
  // A start of 2000 and an end of 3500 print as 1.5 sec.
  auto initialTime = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(data));
  std::int64_t finalTime = util_cpu_time();
  double totalTimeSec = static_cast<double>(finalTime - initialTime) / 1000.0;
  if (std::fprintf(dd->out, "%ld nodes in %g sec\n", hookNodeCount(dd, str), totalTimeSec) == EOF) return 0;
  return std::fflush(dd->out) == EOF ? 0 : 1;
}

int Bdx_EnableReorderingReporting(BdxManager* dd) {
  // Calling this twice is harmless, because a hook already present yields 2 from Bdx_AddHook,
  // which counts as success.
  if (!Bdx_AddHook(dd, Bdx_StdPreReordHook, BDX_PRE_REORDERING_HOOK)) return 0;
  if (!Bdx_AddHook(dd, Bdx_StdPostReordHook, BDX_POST_REORDERING_HOOK)) return 0;
  return 1;
}

int Bdx_DisableReorderingReporting(BdxManager* dd) {
  // Unlike enabling, a second call fails, because Bdx_RemoveHook returns 0 for a hook that is not
  // in the list.
  if (!Bdx_RemoveHook(dd, Bdx_StdPreReordHook, BDX_PRE_REORDERING_HOOK)) return 0;
  if (!Bdx_RemoveHook(dd, Bdx_StdPostReordHook, BDX_POST_REORDERING_HOOK)) return 0;
  return 1;
}

// The pre-reordering hook alone decides the answer.
int Bdx_ReorderingReporting(BdxManager* dd) { return Bdx_IsInHook(dd, Bdx_StdPreReordHook, BDX_PRE_REORDERING_HOOK); }

// ----------------------------------------------------- automatic reordering

void Bdx_AutodynEnable(BdxManager* dd, int method) {
  dd->autoReorder = 1;
  // BDX_REORDER_SAME keeps the method chosen earlier.
  if (method != BDX_REORDER_SAME) dd->autoMethod = method;
  // The row must be emptied before it shrinks, or the releases still pending in the dropped slots
  // would be lost.
  bdxClearDeathRow(dd);
  auto** row = static_cast<DiagramNode**>(MMrealloc(dd->deathRow, sizeof(DiagramNode*)));
  // If the reallocation fails, the old block is still valid and larger than needed, so the depth
  // of one set below holds either way.
  if (row != nullptr) dd->deathRow = row;
  dd->deathRowDepth = 1;
  // With a mask of 0 every position maps to slot 0, which matches the depth of one.
  dd->deadMask = 0;
  dd->nextDead = 0;
  dd->deathRow[0] = nullptr;
}

// Clears the switch only; the death row keeps the single slot it was given by Bdx_AutodynEnable.
void Bdx_AutodynDisable(BdxManager* dd) { dd->autoReorder = 0; }

// method may be null when only the switch is of interest.
int Bdx_ReorderingStatus(BdxManager* dd, int* method) {
  if (method != nullptr) *method = dd->autoMethod;
  return dd->autoReorder;
}

void Bdx_AutodynEnableZdd(BdxManager* dd, int method) {
  // The ZDD switch and method are separate from the BDD ones, and the death row is left alone
  // here.
  dd->zddAutoReorder = 1;
  if (method != BDX_REORDER_SAME) dd->zddAutoMethod = method;
}
void Bdx_AutodynDisableZdd(BdxManager* dd) { dd->zddAutoReorder = 0; }
int Bdx_ReorderingStatusZdd(BdxManager* dd, int* method) {
  if (method != nullptr) *method = dd->zddAutoMethod;
  return dd->zddAutoReorder;
}
// zddRealign stands for ZDDs following the BDD order and bddRealign for the reverse; the two are
// switched independently.
void Bdx_zddRealignEnable(BdxManager* dd) { dd->zddRealign = 1; }
void Bdx_zddRealignDisable(BdxManager* dd) { dd->zddRealign = 0; }
int Bdx_zddRealignmentEnabled(BdxManager* dd) { return dd->zddRealign; }
void Bdx_bddRealignEnable(BdxManager* dd) { dd->bddRealign = 1; }
void Bdx_bddRealignDisable(BdxManager* dd) { dd->bddRealign = 0; }
int Bdx_bddRealignmentEnabled(BdxManager* dd) { return dd->bddRealign; }

// -------------------------------------------------------------- group trees

namespace {

// Converts a tree given by variable indices into one given by levels.
void fixTreeToLevels(MtrNode* node, const int* perm, int size) {
  // Siblings are handled by the loop and children by recursion, so the depth of the stack follows
  // the nesting of the groups and not their number.
  for (; node != nullptr; node = node->younger) {
    // index keeps the variable index before low is overwritten by its level. With perm {2, 0, 1},
    // a node with low 0 ends up with index 0 and low 2.
    node->index = node->low;
    // A low at or past size names a variable that does not exist yet, so it has no level to look
    // up and stays as it is.
    if (node->low < static_cast<unsigned int>(size)) node->low = static_cast<std::uint32_t>(perm[node->index]);
    if (node->child != nullptr) fixTreeToLevels(node->child, perm, size);
  }
}

}  // namespace

void Bdx_SetTree(BdxManager* dd, MtrNode* tree) {
  // The manager owns its tree: the old one is freed, so pointers to it become invalid, and the
  // tree passed in must not be the one already installed. Null simply removes the tree.
  if (dd->tree != nullptr) Mtr_FreeTree(dd->tree);
  dd->tree = tree;
  // The caller's tree is converted in place and must come with variable indices in low; a tree
  // already given by levels would be mapped a second time.
  if (tree != nullptr) fixTreeToLevels(tree, dd->perm, dd->size);
}

void Bdx_FreeTree(BdxManager* dd) {
  if (dd->tree != nullptr) {
    Mtr_FreeTree(dd->tree);
    dd->tree = nullptr;
  }
}

// The tree stays owned by the manager, and its low fields hold levels, with the variable index in
// index.
MtrNode* Bdx_ReadTree(BdxManager* dd) { return dd->tree; }

void Bdx_SetZddTree(BdxManager* dd, MtrNode* tree) {
  if (dd->zddTree != nullptr) Mtr_FreeTree(dd->zddTree);
  dd->zddTree = tree;
  // The same conversion as in Bdx_SetTree, but by the ZDD order, which can differ from the BDD
  // order.
  if (tree != nullptr) fixTreeToLevels(tree, dd->zddPerm, dd->zddSize);
}

void Bdx_FreeZddTree(BdxManager* dd) {
  if (dd->zddTree != nullptr) {
    Mtr_FreeTree(dd->zddTree);
    dd->zddTree = nullptr;
  }
}

MtrNode* Bdx_ReadZddTree(BdxManager* dd) { return dd->zddTree; }

MtrNode* Bdx_MakeTreeNode(BdxManager* dd, unsigned int low, unsigned int size, unsigned int type) {
  // low is a variable index; the group starts at the present level of that variable. An index
  // without a variable is used as the level itself.
  unsigned int level = low < static_cast<unsigned int>(dd->size) ? static_cast<unsigned int>(dd->perm[low]) : low;
  // Rejects an empty group at level 0 and any group whose last level does not fit a signed int.
  if (static_cast<int>(level + size - 1) < 0) return nullptr;
  MtrNode* tree = dd->tree;
  if (tree == nullptr) {
    // The first group also creates the root, which spans all present levels and is named after the
    // variable at level 0.
    dd->tree = tree = Mtr_InitGroupTree(0, dd->size);
    if (tree == nullptr) return nullptr;
    tree->index = dd->size == 0 ? 0 : static_cast<std::uint32_t>(dd->invPerm[0]);
  }
  // The root must cover the new group before it is inserted. With 4 variables, low 6 and size 2,
  // the root grows to 8. The sum is taken in 64 bits so that it cannot wrap.
  std::uint64_t wanted = std::max<std::uint64_t>(tree->size, static_cast<std::uint64_t>(level) + size);
  // Also takes in variables created after the root was made.
  wanted = std::max<std::uint64_t>(wanted, static_cast<std::uint64_t>(dd->size));
  tree->size = static_cast<std::uint32_t>(wanted);
  MtrNode* group = Mtr_MakeGroup(tree, level, size, type);
  if (group == nullptr) return nullptr;
  // Records the variable as the caller named it, in line with the nodes converted by
  // fixTreeToLevels.
  group->index = low;
  return group;
}

// ------------------------------------------------------ variable attributes

namespace {

// Attributes are stored in the subtable at the variable's level, so the index goes through perm.
// Look the table up again after any change of order instead of keeping the pointer.
UniqueSubtable* attrTable(BdxManager* dd, int index) {
  if (index < 0 || index >= dd->size) return nullptr;
  return &dd->subtables[dd->perm[index]];
}

}  // namespace

int Bdx_bddBindVar(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return 0;
  st->bindVar = 1;
  return 1;
}
int Bdx_bddUnbindVar(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return 0;
  st->bindVar = 0;
  return 1;
}
int Bdx_bddVarIsBound(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  // An unknown index reads as not bound, whereas the type and grouping queries below answer -1 for
  // it.
  return st == nullptr ? 0 : st->bindVar;
}
static int setVarType(BdxManager* dd, int index, int type) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return 0;
  // One field holds the type, so setting a new one replaces the old: a variable has exactly one of
  // the three types.
  st->varType = type;
  return 1;
}
static int isVarType(BdxManager* dd, int index, int type) {
  UniqueSubtable* st = attrTable(dd, index);
  // The result has three values, so a plain truth test would take -1 for yes.
  if (st == nullptr) return -1;
  return st->varType == type ? 1 : 0;
}
int Bdx_bddSetPiVar(BdxManager* dd, int index) { return setVarType(dd, index, 0); }
int Bdx_bddSetPsVar(BdxManager* dd, int index) { return setVarType(dd, index, 1); }
int Bdx_bddSetNsVar(BdxManager* dd, int index) { return setVarType(dd, index, 2); }
int Bdx_bddIsPiVar(BdxManager* dd, int index) { return isVarType(dd, index, 0); }
int Bdx_bddIsPsVar(BdxManager* dd, int index) { return isVarType(dd, index, 1); }
int Bdx_bddIsNsVar(BdxManager* dd, int index) { return isVarType(dd, index, 2); }
int Bdx_bddSetPairIndex(BdxManager* dd, int index, int pairIndex) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return 0;
  // The pair is recorded on this variable only; the partner needs a call of its own if it is to
  // point back.
  st->pairIndex = pairIndex;
  return 1;
}
int Bdx_bddReadPairIndex(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  return st == nullptr ? -1 : st->pairIndex;
}
int Bdx_bddSetVarToBeGrouped(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return 0;
  // varToBeGrouped holds 0 for no request, 1 for grouped, 2 for hard group and 3 for ungrouped. A
  // request to group only acts on 0 or 1, so it neither weakens a hard group nor cancels an
  // ungroup request, yet it still returns 1.
  if (st->varToBeGrouped <= 1) st->varToBeGrouped = 1;
  return 1;
}
int Bdx_bddSetVarHardGroup(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return 0;
  // Overrides every earlier state, including a request to ungroup.
  st->varToBeGrouped = 2;
  return 1;
}
int Bdx_bddResetVarToBeGrouped(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return 0;
  // Withdraws a plain request only; states 2 and 3 survive the reset.
  if (st->varToBeGrouped <= 1) st->varToBeGrouped = 0;
  return 1;
}
int Bdx_bddIsVarToBeGrouped(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return -1;
  // State 3 is reported as 0, while a hard group is returned as 2, so the answer is not limited to
  // 0 and 1.
  return st->varToBeGrouped == 3 ? 0 : st->varToBeGrouped;
}
int Bdx_bddSetVarToBeUngrouped(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return 0;
  // Replaces even a hard group; afterwards only Bdx_bddSetVarHardGroup can move the variable out
  // of this state.
  st->varToBeGrouped = 3;
  return 1;
}
int Bdx_bddIsVarToBeUngrouped(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return -1;
  return st->varToBeGrouped == 3 ? 1 : 0;
}
int Bdx_bddIsVarHardGroup(BdxManager* dd, int index) {
  UniqueSubtable* st = attrTable(dd, index);
  if (st == nullptr) return -1;
  return st->varToBeGrouped == 2 ? 1 : 0;
}

// ------------------------------------------------------------ info report

int Bdx_PrintInfo(BdxManager* dd, std::FILE* fp) {
  auto yn = [](int v) { return v ? "yes" : "no"; };
// Leaves Bdx_PrintInfo with 0 at the first failed write. The do/while wrapper makes each use a
// single statement.
#define BDX_PRINT(...)                                  \
  do {                                                  \
    if (std::fprintf(fp, __VA_ARGS__) == EOF) return 0; \
  } while (0)
  BDX_PRINT("**** ZELK modifiable parameters ****\n");
  BDX_PRINT("Hard limit for cache size: %u\n", Bdx_ReadMaxCacheHard(dd));
  BDX_PRINT("Cache hit threshold for resizing: %u%%\n", Bdx_ReadMinHit(dd));
  BDX_PRINT("Garbage collection enabled: %s\n", yn(dd->gcEnabled));
  BDX_PRINT("Limit for fast unique table growth: %u\n", dd->looseUpTo);
  BDX_PRINT("Maximum number of variables sifted per reordering: %d\n", dd->siftMaxVar);
  BDX_PRINT("Maximum number of variable swaps per reordering: %d\n", dd->siftMaxSwap);
  BDX_PRINT("Maximum growth while sifting a variable: %g\n", dd->maxGrowth);
  BDX_PRINT("Dynamic reordering of BDDs enabled: %s\n", yn(dd->autoReorder));
  BDX_PRINT("Default BDD reordering method: %d\n", dd->autoMethod);
  BDX_PRINT("Dynamic reordering of ZDDs enabled: %s\n", yn(dd->zddAutoReorder));
  BDX_PRINT("Default ZDD reordering method: %d\n", dd->zddAutoMethod);
  BDX_PRINT("Realignment of ZDDs to BDDs enabled: %s\n", yn(dd->zddRealign));
  BDX_PRINT("Realignment of BDDs to ZDDs enabled: %s\n", yn(dd->bddRealign));
  // Uses the accessor because the countDead field has the opposite sense of the printed answer.
  BDX_PRINT("Dead nodes counted in triggering reordering: %s\n", yn(Bdx_DeadAreCounted(dd)));
  BDX_PRINT("Group checking criterion: %d\n", dd->groupcheck);
  BDX_PRINT("Recombination threshold: %d\n", dd->recomb);
  BDX_PRINT("Symmetry violation threshold: %d\n", dd->symmviolation);
  BDX_PRINT("Arc violation threshold: %d\n", dd->arcviolation);
  BDX_PRINT("GA population size: %d\n", dd->populationSize);
  BDX_PRINT("Number of crossovers for GA: %d\n", dd->numberXovers);
  BDX_PRINT("Next reordering threshold: %u\n", dd->nextReordering);
  BDX_PRINT("**** ZELK non-modifiable parameters ****\n");
  BDX_PRINT("Memory in use: %lu\n", static_cast<unsigned long>(dd->memUsed));
  BDX_PRINT("Peak number of nodes: %ld\n", Bdx_ReadPeakNodeCount(dd));
  // This call may raise the stored peak to the present count before printing it.
  BDX_PRINT("Peak number of live nodes: %d\n", Bdx_ReadPeakLiveNodeCount(dd));
  BDX_PRINT("Number of BDD variables: %d\n", dd->size);
  BDX_PRINT("Number of ZDD variables: %d\n", dd->zddSize);
  BDX_PRINT("Number of cache entries: %u\n", dd->cacheSlots);
  BDX_PRINT("Number of cache look-ups: %.0f\n", Bdx_ReadCacheLookUps(dd));
  BDX_PRINT("Number of cache hits: %.0f\n", Bdx_ReadCacheHits(dd));
  BDX_PRINT("Number of cache insertions: %.0f\n", dd->cacheInserts);
  BDX_PRINT("Number of cache collisions: %.0f\n", dd->cacheCollisions);
  BDX_PRINT("Number of cache deletions: %.0f\n", dd->cacheDeletions);
  // The cache profile writes lines of its own to fp, and its failure ends the report like a failed
  // print.
  if (!bdxCacheProfile(dd, fp)) return 0;
  BDX_PRINT("Soft limit for cache size: %u\n", Bdx_ReadMaxCache(dd));
  BDX_PRINT("Number of buckets in unique table: %u\n", dd->slots);
  // Both functions return a fraction between 0 and 1, so they are scaled to percent here.
  BDX_PRINT("Used buckets in unique table: %.2f%% (expected %.2f%%)\n", 100.0 * Bdx_ReadUsedSlots(dd),
            100.0 * Bdx_ExpectedUsedSlots(dd));
  BDX_PRINT("Number of BDD and ADD nodes: %u\n", dd->keys);
  BDX_PRINT("Number of ZDD nodes: %u\n", dd->zddKeys);
  BDX_PRINT("Number of dead BDD and ADD nodes: %u\n", dd->dead);
  BDX_PRINT("Number of dead ZDD nodes: %u\n", dd->zddDead);
  BDX_PRINT("Number of LIVE BDD and ADD nodes: %u\n", dd->keys - dd->dead);
  BDX_PRINT("Number of LIVE ZDD nodes: %u\n", dd->zddKeys - dd->zddDead);
  BDX_PRINT("Total number of nodes allocated: %.0f\n", dd->allocated);
  BDX_PRINT("Total number of nodes reclaimed: %.0f\n", dd->reclaimed);
  BDX_PRINT("Garbage collections so far: %d\n", dd->garbageCollections);
  // gcTime and reorderingTime are kept in milliseconds.
  BDX_PRINT("Time for garbage collection: %.2f sec\n", static_cast<double>(dd->gcTime) / 1000.0);
  BDX_PRINT("Reorderings so far: %d\n", dd->reorderings);
  BDX_PRINT("Time for reordering: %.2f sec\n", static_cast<double>(dd->reorderingTime) / 1000.0);
#undef BDX_PRINT
  return 1;
}
