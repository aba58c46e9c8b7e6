// Public interface of the decision-diagram package: managers, nodes with
// complement edges, reference counting, parameters, boolean operations and
// quantification. Every operation returns its result unreferenced; the
// caller references what it keeps (Bdx_Ref) and releases it later
// (Bdx_RecursiveDeref / Bdx_IterDerefBdd). A null result means exhausted
// resources (see Bdx_ReadErrorCode) or a failed reordering.
#ifndef TELD_BDD_BDX_H
#define TELD_BDD_BDX_H

#include <csignal>

#include <cstdint>
#include <cstdio>

#include "bdd/mtr.h"

struct DiagramNode;
struct BdxManager;

// A leaf value: an opaque pointer-sized word, compared by exact equality.
typedef std::uintptr_t BdxValue;

// Callbacks through which the manager shows leaves and reports errors.
typedef void (*BdxPrintLeafFn)(BdxManager* manager, std::FILE* stream, BdxValue value, void* env);
typedef char* (*BdxSprintLeafFn)(BdxManager* manager, BdxValue value, void* env);
typedef void (*BdxLeafTypeErrorFn)(BdxManager* manager, std::FILE* stream, BdxValue value, void* env);
typedef void (*BdxFatalErrorFn)(BdxManager* manager, std::FILE* stream, const char* message, void* env);
// Nonzero when a leaf value is a failure (an expression whose evaluation
// failed); such leaves pass through the ADD connectives unchanged.
typedef int (*BdxLeafIsFailureFn)(BdxManager* manager, BdxValue value, void* env);
// A word standing for every setting a leaf operation reads besides its two
// leaves (an option's value, the line stamped on the failures it makes):
// leaf-operation results are memoised under the operation and this word.
typedef BdxValue (*BdxLeafOpKeyFn)(BdxManager* manager, void* env);

// Hook run around garbage collection and reordering; nonzero for success.
typedef int (*BdxHookFn)(BdxManager* manager, const char* text, void* data);

enum BdxHookType {
  BDX_PRE_GC_HOOK = 0,
  BDX_POST_GC_HOOK = 1,
  BDX_PRE_REORDERING_HOOK = 2,
  BDX_POST_REORDERING_HOOK = 3
};

enum BdxReorderingType {
  BDX_REORDER_SAME = 0,
  BDX_REORDER_NONE = 1,
  BDX_REORDER_RANDOM = 2,
  BDX_REORDER_RANDOM_PIVOT = 3,
  BDX_REORDER_SIFT = 4,
  BDX_REORDER_SIFT_CONVERGE = 5,
  BDX_REORDER_SYMM_SIFT = 6,
  BDX_REORDER_SYMM_SIFT_CONV = 7,
  BDX_REORDER_WINDOW2 = 8,
  BDX_REORDER_WINDOW3 = 9,
  BDX_REORDER_WINDOW4 = 10,
  BDX_REORDER_WINDOW2_CONV = 11,
  BDX_REORDER_WINDOW3_CONV = 12,
  BDX_REORDER_WINDOW4_CONV = 13,
  BDX_REORDER_GROUP_SIFT = 14,
  BDX_REORDER_GROUP_SIFT_CONV = 15,
  BDX_REORDER_ANNEALING = 16,
  BDX_REORDER_GENETIC = 17,
  BDX_REORDER_LINEAR = 18,
  BDX_REORDER_LINEAR_CONVERGE = 19,
  BDX_REORDER_LAZY_SIFT = 20,
  BDX_REORDER_EXACT = 21
};

enum BdxErrorType {
  BDX_NO_ERROR = 0,
  BDX_MEMORY_OUT = 1,
  BDX_TOO_MANY_NODES = 2,
  BDX_MAX_MEM_EXCEEDED = 3,
  BDX_INVALID_ARG = 4,
  BDX_INTERNAL_ERROR = 5,
  BDX_INTERRUPTED = 6
};

// The variable index of every leaf.
#define BDX_CONST_INDEX 2147483647u
// Largest variable index that can be created, plus one.
#define BDX_MAXINDEX 2147483646

// Complement edges: bit 0 of a node address.
inline DiagramNode* Bdx_Regular(DiagramNode* n) {
  return reinterpret_cast<DiagramNode*>(reinterpret_cast<std::uintptr_t>(n) & ~std::uintptr_t(1));
}
inline DiagramNode* Bdx_Not(DiagramNode* n) {
  return reinterpret_cast<DiagramNode*>(reinterpret_cast<std::uintptr_t>(n) ^ std::uintptr_t(1));
}
inline DiagramNode* Bdx_NotCond(DiagramNode* n, bool c) {
  return reinterpret_cast<DiagramNode*>(reinterpret_cast<std::uintptr_t>(n) ^ std::uintptr_t(c ? 1 : 0));
}
inline bool Bdx_IsComplement(const DiagramNode* n) { return (reinterpret_cast<std::uintptr_t>(n) & 1) != 0; }

// Manager and leaves.
BdxManager* Bdx_Init(unsigned int numVars, unsigned int numVarsZ, unsigned int numSlots, unsigned int cacheSize,
                     std::uint64_t maxMemory, BdxValue zeroValue, BdxValue oneValue, BdxValue falseValue,
                     BdxValue trueValue, BdxPrintLeafFn printLeaf, BdxSprintLeafFn sprintLeaf,
                     BdxLeafTypeErrorFn leafTypeError, BdxFatalErrorFn fatalError, void* env,
                     BdxLeafIsFailureFn leafIsFailure = nullptr, BdxLeafOpKeyFn leafOpKey = nullptr);
void Bdx_Quit(BdxManager* manager);
unsigned int Bdx_Prime(unsigned int p);
// The quiet out-of-memory hook swapped in around allocations whose failure
// the package survives.
void Bdx_OutOfMem(std::size_t size);

DiagramNode* Bdx_ReadOne(BdxManager* manager);
DiagramNode* Bdx_ReadZero(BdxManager* manager);
DiagramNode* Bdx_ReadTrue(BdxManager* manager);
DiagramNode* Bdx_ReadFalse(BdxManager* manager);
DiagramNode* Bdx_ReadLogicFalse(BdxManager* manager);
DiagramNode* Bdx_ReadLogicZero(BdxManager* manager);
DiagramNode* Bdx_ReadZddTrue(BdxManager* manager, int i);
DiagramNode* Bdx_ReadPlusInfinity(BdxManager* manager);
DiagramNode* Bdx_ReadMinusInfinity(BdxManager* manager);
DiagramNode* Bdx_ReadBackground(BdxManager* manager);
void Bdx_SetBackground(BdxManager* manager, DiagramNode* background);
DiagramNode* Bdx_addConst(BdxManager* manager, BdxValue value);

// Node inspection.
int Bdx_IsConstant(const DiagramNode* node);
BdxValue Bdx_V(const DiagramNode* node);
DiagramNode* Bdx_T(DiagramNode* node);
DiagramNode* Bdx_E(DiagramNode* node);
unsigned int Bdx_NodeReadIndex(DiagramNode* node);
// The reference count of the regular node.
unsigned int Bdx_NodeReadRef(DiagramNode* node);

// References.
void Bdx_Ref(DiagramNode* node);
void Bdx_Deref(DiagramNode* node);
void Bdx_RecursiveDeref(BdxManager* manager, DiagramNode* node);
void Bdx_IterDerefBdd(BdxManager* manager, DiagramNode* node);
void Bdx_DelayedDerefBdd(BdxManager* manager, DiagramNode* node);
void Bdx_RecursiveDerefZdd(BdxManager* manager, DiagramNode* node);
int Bdx_CheckZeroRef(BdxManager* manager);

// Variables.
DiagramNode* Bdx_bddNewVar(BdxManager* manager);
DiagramNode* Bdx_bddIthVar(BdxManager* manager, int i);
DiagramNode* Bdx_addIthVar(BdxManager* manager, int i);
DiagramNode* Bdx_addNewVarAtLevel(BdxManager* manager, int level);
DiagramNode* Bdx_bddNewVarAtLevel(BdxManager* manager, int level);

// Parameters and statistics.
unsigned int Bdx_ReadCacheSlots(BdxManager* manager);
double Bdx_ReadCacheUsedSlots(BdxManager* manager);
double Bdx_ReadCacheLookUps(BdxManager* manager);
double Bdx_ReadCacheHits(BdxManager* manager);
unsigned int Bdx_ReadMinHit(BdxManager* manager);
void Bdx_SetMinHit(BdxManager* manager, unsigned int hr);
unsigned int Bdx_ReadLooseUpTo(BdxManager* manager);
void Bdx_SetLooseUpTo(BdxManager* manager, unsigned int lut);
unsigned int Bdx_ReadMaxCache(BdxManager* manager);
unsigned int Bdx_ReadMaxCacheHard(BdxManager* manager);
void Bdx_SetMaxCacheHard(BdxManager* manager, unsigned int mc);
int Bdx_ReadSize(BdxManager* manager);
int Bdx_ReadZddSize(BdxManager* manager);
unsigned int Bdx_ReadSlots(BdxManager* manager);
double Bdx_ReadUsedSlots(BdxManager* manager);
double Bdx_ExpectedUsedSlots(BdxManager* manager);
unsigned int Bdx_ReadKeys(BdxManager* manager);
unsigned int Bdx_ReadDead(BdxManager* manager);
unsigned int Bdx_ReadMinDead(BdxManager* manager);
int Bdx_ReadReorderings(BdxManager* manager);
// A count that grows whenever an existing BDD variable changes level (a
// swap, an insertion or removal of levels); new variables at the end leave
// it as it is.
std::uint64_t Bdx_ReadOrderChanges(BdxManager* manager);
long Bdx_ReadReorderingTime(BdxManager* manager);
int Bdx_ReadGarbageCollections(BdxManager* manager);
long Bdx_ReadGarbageCollectionTime(BdxManager* manager);
double Bdx_ReadRecursiveCalls(BdxManager* manager);
double Bdx_ReadNodesFreed(BdxManager* manager);
double Bdx_ReadNodesDropped(BdxManager* manager);
double Bdx_ReadUniqueLookUps(BdxManager* manager);
double Bdx_ReadUniqueLinks(BdxManager* manager);
double Bdx_ReadSwapSteps(BdxManager* manager);
int Bdx_ReadSiftMaxVar(BdxManager* manager);
void Bdx_SetSiftMaxVar(BdxManager* manager, int smv);
int Bdx_ReadSiftMaxSwap(BdxManager* manager);
void Bdx_SetSiftMaxSwap(BdxManager* manager, int sms);
double Bdx_ReadMaxGrowth(BdxManager* manager);
void Bdx_SetMaxGrowth(BdxManager* manager, double mg);
double Bdx_ReadMaxGrowthAlternate(BdxManager* manager);
void Bdx_SetMaxGrowthAlternate(BdxManager* manager, double mg);
int Bdx_ReadReorderingCycle(BdxManager* manager);
void Bdx_SetReorderingCycle(BdxManager* manager, int cycle);
int Bdx_ReadPerm(BdxManager* manager, int i);
int Bdx_ReadPermZdd(BdxManager* manager, int i);
int Bdx_ReadInvPerm(BdxManager* manager, int l);
int Bdx_ReadInvPermZdd(BdxManager* manager, int l);
DiagramNode* Bdx_ReadVars(BdxManager* manager, int i);
std::uint64_t Bdx_ReadEpsilon(BdxManager* manager);
void Bdx_SetEpsilon(BdxManager* manager, std::uint64_t epsilon);
int Bdx_ReadGroupcheck(BdxManager* manager);
void Bdx_SetGroupcheck(BdxManager* manager, int gc);
int Bdx_GarbageCollectionEnabled(BdxManager* manager);
void Bdx_EnableGarbageCollection(BdxManager* manager);
void Bdx_DisableGarbageCollection(BdxManager* manager);
int Bdx_DeadAreCounted(BdxManager* manager);
void Bdx_TurnOnCountDead(BdxManager* manager);
void Bdx_TurnOffCountDead(BdxManager* manager);
int Bdx_ReadRecomb(BdxManager* manager);
void Bdx_SetRecomb(BdxManager* manager, int recomb);
int Bdx_ReadSymmviolation(BdxManager* manager);
void Bdx_SetSymmviolation(BdxManager* manager, int symmviolation);
int Bdx_ReadArcviolation(BdxManager* manager);
void Bdx_SetArcviolation(BdxManager* manager, int arcviolation);
int Bdx_ReadPopulationSize(BdxManager* manager);
void Bdx_SetPopulationSize(BdxManager* manager, int populationSize);
int Bdx_ReadNumberXovers(BdxManager* manager);
void Bdx_SetNumberXovers(BdxManager* manager, int numberXovers);
std::uint64_t Bdx_ReadMemoryInUse(BdxManager* manager);
long Bdx_ReadPeakNodeCount(BdxManager* manager);
int Bdx_ReadPeakLiveNodeCount(BdxManager* manager);
long Bdx_ReadNodeCount(BdxManager* manager);
long Bdx_zddReadNodeCount(BdxManager* manager);
int Bdx_ReadErrorCode(BdxManager* manager);
void Bdx_ClearErrorCode(BdxManager* manager);
// The flag the long operations (conjunction, existential and
// and-abstraction, if-then-else: the steps of images and fixpoints, with
// the reorderings they start) poll every thousand recursive steps or so:
// once it is nonzero they fail (null result, error code BDX_INTERRUPTED),
// releasing what they hold. Null (the default) for none.
void Bdx_SetInterruptFlag(BdxManager* manager, const volatile std::sig_atomic_t* flag);
std::FILE* Bdx_ReadStdout(BdxManager* manager);
void Bdx_SetStdout(BdxManager* manager, std::FILE* fp);
std::FILE* Bdx_ReadStderr(BdxManager* manager);
void Bdx_SetStderr(BdxManager* manager, std::FILE* fp);
unsigned int Bdx_ReadNextReordering(BdxManager* manager);
void Bdx_SetNextReordering(BdxManager* manager, unsigned int next);
unsigned int Bdx_ReadMaxLive(BdxManager* manager);
void Bdx_SetMaxLive(BdxManager* manager, unsigned int maxLive);
std::uint64_t Bdx_ReadMaxMemory(BdxManager* manager);
void Bdx_SetMaxMemory(BdxManager* manager, std::uint64_t maxMemory);
int Bdx_PrintInfo(BdxManager* manager, std::FILE* fp);

// Hooks.
int Bdx_AddHook(BdxManager* manager, BdxHookFn f, int where);
int Bdx_RemoveHook(BdxManager* manager, BdxHookFn f, int where);
int Bdx_IsInHook(BdxManager* manager, BdxHookFn f, int where);
int Bdx_StdPreReordHook(BdxManager* manager, const char* str, void* data);
int Bdx_StdPostReordHook(BdxManager* manager, const char* str, void* data);
int Bdx_EnableReorderingReporting(BdxManager* manager);
int Bdx_DisableReorderingReporting(BdxManager* manager);
int Bdx_ReorderingReporting(BdxManager* manager);

// Automatic reordering.
void Bdx_AutodynEnable(BdxManager* manager, int method);
void Bdx_AutodynDisable(BdxManager* manager);
int Bdx_ReorderingStatus(BdxManager* manager, int* method);
void Bdx_AutodynEnableZdd(BdxManager* manager, int method);
void Bdx_AutodynDisableZdd(BdxManager* manager);
int Bdx_ReorderingStatusZdd(BdxManager* manager, int* method);
void Bdx_zddRealignEnable(BdxManager* manager);
void Bdx_zddRealignDisable(BdxManager* manager);
int Bdx_zddRealignmentEnabled(BdxManager* manager);
void Bdx_bddRealignEnable(BdxManager* manager);
void Bdx_bddRealignDisable(BdxManager* manager);
int Bdx_bddRealignmentEnabled(BdxManager* manager);
// Reorders the variables; 1 on success or when nothing had to be done.
int Bdx_ReduceHeap(BdxManager* manager, int method, int minsize);
// Reorders the ZDD variables; 1 on success or when nothing had to be done.
int Bdx_zddReduceHeap(BdxManager* manager, int method, int minsize);
// Imposes an order: permutation[level] is the variable wanted there.
int Bdx_ShuffleHeap(BdxManager* manager, int* permutation);
// Bit y of row x of the linear-transform matrix that linear sifting keeps.
int Bdx_ReadLinear(BdxManager* manager, int x, int y);
// Prints the linear-transform matrix; 1, or 0 when a write fails.
int Bdx_PrintLinear(BdxManager* manager);
// Prints the symmetry groups of the levels lower..upper.
void Bdx_SymmProfile(BdxManager* manager, int lower, int upper);

// Group trees.
void Bdx_SetTree(BdxManager* manager, MtrNode* tree);
void Bdx_FreeTree(BdxManager* manager);
MtrNode* Bdx_ReadTree(BdxManager* manager);
void Bdx_SetZddTree(BdxManager* manager, MtrNode* tree);
void Bdx_FreeZddTree(BdxManager* manager);
MtrNode* Bdx_ReadZddTree(BdxManager* manager);
MtrNode* Bdx_MakeTreeNode(BdxManager* manager, unsigned int low, unsigned int size, unsigned int type);
// A group of size ZDD variables starting at the variable index.
MtrNode* Bdx_MakeZddTreeNode(BdxManager* manager, unsigned int index, unsigned int size, unsigned int type);
// Prints the ZDD symmetry groups of the levels lower..upper.
void Bdx_zddSymmProfile(BdxManager* manager, int lower, int upper);

// Variable attributes.
int Bdx_bddBindVar(BdxManager* manager, int index);
int Bdx_bddUnbindVar(BdxManager* manager, int index);
int Bdx_bddVarIsBound(BdxManager* manager, int index);
int Bdx_bddSetPiVar(BdxManager* manager, int index);
int Bdx_bddSetPsVar(BdxManager* manager, int index);
int Bdx_bddSetNsVar(BdxManager* manager, int index);
int Bdx_bddIsPiVar(BdxManager* manager, int index);
int Bdx_bddIsPsVar(BdxManager* manager, int index);
int Bdx_bddIsNsVar(BdxManager* manager, int index);
int Bdx_bddSetPairIndex(BdxManager* manager, int index, int pairIndex);
int Bdx_bddReadPairIndex(BdxManager* manager, int index);
int Bdx_bddSetVarToBeGrouped(BdxManager* manager, int index);
int Bdx_bddSetVarHardGroup(BdxManager* manager, int index);
int Bdx_bddResetVarToBeGrouped(BdxManager* manager, int index);
int Bdx_bddIsVarToBeGrouped(BdxManager* manager, int index);
int Bdx_bddSetVarToBeUngrouped(BdxManager* manager, int index);
int Bdx_bddIsVarToBeUngrouped(BdxManager* manager, int index);
int Bdx_bddIsVarHardGroup(BdxManager* manager, int index);

// Consistency checks.
int Bdx_DebugCheck(BdxManager* manager);
int Bdx_CheckKeys(BdxManager* manager);

// Boolean operations.
DiagramNode* Bdx_bddAnd(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_bddAndLimit(BdxManager* manager, DiagramNode* f, DiagramNode* g, unsigned int limit);
DiagramNode* Bdx_bddOr(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_bddNand(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_bddNor(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_bddXor(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_bddXnor(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_bddIte(BdxManager* manager, DiagramNode* f, DiagramNode* g, DiagramNode* h);
int Bdx_bddLeq(BdxManager* manager, DiagramNode* f, DiagramNode* g);

// Quantification.
DiagramNode* Bdx_bddExistAbstract(BdxManager* manager, DiagramNode* f, DiagramNode* cube);
DiagramNode* Bdx_bddUnivAbstract(BdxManager* manager, DiagramNode* f, DiagramNode* cube);
DiagramNode* Bdx_bddAndAbstract(BdxManager* manager, DiagramNode* f, DiagramNode* g, DiagramNode* cube);
DiagramNode* Bdx_bddAndAbstractLimit(BdxManager* manager, DiagramNode* f, DiagramNode* g, DiagramNode* cube,
                                     unsigned int limit);
DiagramNode* Bdx_bddBooleanDiff(BdxManager* manager, DiagramNode* f, int x);

// Operations built on the core.
#include "bdd/bdxOps.h"
#include "bdd/bdxAdd.h"
#include "bdd/bdxExport.h"

#endif
