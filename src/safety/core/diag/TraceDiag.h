// The twin-plant trace plugin: prints a trace of a twin plant step by step
// with its symbols sorted by name and the two copies of each symbol side
// by side, the left one first; and the order it sorts them by.
#ifndef TELD_SAFETY_CORE_DIAG_TRACEDIAG_H
#define TELD_SAFETY_CORE_DIAG_TRACEDIAG_H

#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/NodeList.h"

// A trace plugin with no fields of its own.
typedef struct TraceDiag_TAG {
  TracePlugin_TAG parent;
} * TraceDiag_ptr;

#define TRACE_DIAG_DESCRIPTION "DIAG TRACE - prints twin plant traces"

TraceDiag_ptr TraceDiag_create();
void trace_diag_init(TraceDiag_ptr self);
void trace_diag_deinit(TraceDiag_ptr self);
// Prints the plugin's current trace with its options; 0.
int trace_diag_action(TracePlugin_ptr self);

// a before b (or in the same place): the same name or twins; otherwise the
// printed names, without their tags when both carry one, compared as C
// strings. Not a strict order: twins come before each other.
bool qs_less_equal(MarvoEnv_ptr env, node_ptr a, node_ptr b);
// Sorts names[low..high] (both included) by qs_less_equal: quicksort with
// the last element as pivot; the stack grows with the logarithm of the
// range only, sorted input included.
void qs_sort(MarvoEnv_ptr env, node_ptr* names, int low, int high);
// A new list of the names sorted, with each pair of twins left copy first.
NodeList_ptr sort_symblist(MarvoEnv_ptr env, NodeList_ptr list);

#endif
