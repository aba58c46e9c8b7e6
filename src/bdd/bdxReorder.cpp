// Entry point of dynamic reordering. Until the reordering algorithms exist
// it runs the surrounding protocol (hooks, cache flush, collection, next
// threshold) and keeps the current order, so that operations interrupted
// by an automatic reordering restart exactly as they will with a real one.
#include "bdd/bdxInt.h"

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
  if (dd->keys > dd->peakLiveNodes) dd->peakLiveNodes = dd->keys;
  unsigned int next = 2 * (dd->keys - dd->constants.keys + 1) + dd->constants.keys;
  if (dd->reorderings < 20 || next > dd->nextReordering) {
    dd->nextReordering = next;
  } else {
    dd->nextReordering += 20;
  }
  dd->reordered = 1;
  int result = 1;
  for (HookEntry* hook = dd->postReorderingHooks; hook != nullptr; hook = hook->next) {
    if ((*hook->f)(dd, "BDD", reinterpret_cast<void*>(static_cast<std::intptr_t>(start))) == 0) {
      result = 0;
      break;
    }
  }
  dd->reorderingTime += util_cpu_time() - start;
  return result;
}

// ZDD reordering is not available yet: nothing is done and the ZDD unique
// table goes on creating the node it was asked for.
int Bdx_zddReduceHeap(BdxManager*, int, int) { return 1; }
