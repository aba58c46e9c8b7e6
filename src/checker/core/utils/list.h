// The generic list: a doubly linked list of items addressed through item
// handles and walked by generators, allocated records that sit between two
// items and can step, insert and delete on either side. Empty lists, ends
// and missing neighbours are reported through status codes.
#ifndef TELD_CHECKER_CORE_UTILS_LIST_H
#define TELD_CHECKER_CORE_UTILS_LIST_H

typedef void* lsGeneric;
typedef struct lsList_TAG* lsList;
typedef struct lsItem_TAG* lsHandle;
typedef struct lsGen_TAG* lsGen;
typedef int lsStatus;

// Status codes.
#define LS_OK 0
#define LS_NOMORE (-1)
#define LS_BADSTATE (-2)
#define LS_NOITEM (-3)

// Codes returned by the callbacks of lsForeach and lsBackeach.
#define LS_STOP 3
#define LS_DELETE 4

// Positions of lsGenHandle.
#define LS_BEFORE 1
#define LS_AFTER 2

typedef void (*lsFreeFn)(lsGeneric);
typedef lsGeneric (*lsCopyFn)(lsGeneric);
typedef int (*lsCompareFn)(lsGeneric, lsGeneric);
typedef lsStatus (*lsWalkFn)(lsGeneric data, lsGeneric arg);

// Passed as the copy function of lsAppend: the items are generic lists,
// each copied as a new list holding the same data.
#define LS_COPY_LIST_LIST (reinterpret_cast<lsCopyFn>(-1))

lsList lsCreate();
lsList lsSingleton(lsGeneric data, lsHandle* handle);
lsStatus lsDestroy(lsList list, lsFreeFn fn);
lsStatus lsDestroyListList(lsList list);
lsList lsCopy(lsList list, lsCopyFn fn);
lsList lsCopyListList(lsList list);
lsList lsAppend(lsList a, lsList b, lsCopyFn fn);
lsStatus lsJoin(lsList a, lsList b, lsCopyFn fn);

lsStatus lsNewBegin(lsList list, lsGeneric data, lsHandle* handle);
lsStatus lsNewEnd(lsList list, lsGeneric data, lsHandle* handle);
lsStatus lsFirstItem(lsList list, lsGeneric* data, lsHandle* handle);
lsStatus lsLastItem(lsList list, lsGeneric* data, lsHandle* handle);
lsStatus lsDelBegin(lsList list, lsGeneric* data);
lsStatus lsDelEnd(lsList list, lsGeneric* data);
int lsLength(lsList list);

lsGen lsStart(lsList list);
lsGen lsEnd(lsList list);
lsGen lsGenHandle(lsHandle handle, lsGeneric* data, int position);
lsStatus lsNext(lsGen gen, lsGeneric* data, lsHandle* handle);
lsStatus lsPrev(lsGen gen, lsGeneric* data, lsHandle* handle);
lsStatus lsInBefore(lsGen gen, lsGeneric data, lsHandle* handle);
lsStatus lsInAfter(lsGen gen, lsGeneric data, lsHandle* handle);
lsStatus lsDelBefore(lsGen gen, lsGeneric* data);
lsStatus lsDelAfter(lsGen gen, lsGeneric* data);
lsStatus lsFinish(lsGen gen);

lsStatus lsForeach(lsList list, lsWalkFn fn, lsGeneric arg);
lsStatus lsBackeach(lsList list, lsWalkFn fn, lsGeneric arg);

lsList lsQueryHandle(lsHandle handle);
lsGeneric lsFetchHandle(lsHandle handle);
lsStatus lsRemoveItem(lsHandle handle, lsGeneric* data);

lsStatus lsSort(lsList list, lsCompareFn cmp);
lsStatus lsUniq(lsList list, lsCompareFn cmp, lsFreeFn fn);

// Walks every item of list from the first: for (gen = ...; ...) loops.
#define lsForEachItem(list, gen, data) \
  for ((gen) = lsStart(list); lsNext((gen), &(data), nullptr) == LS_OK || ((void)lsFinish(gen), false);)

#endif
