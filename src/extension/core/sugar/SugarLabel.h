// The label algebra of Sugar automata: the orders on literals, nodes and
// edges used to sort and de-duplicate arrays and lists, the contradiction
// test of two labels and their simplified conjunction.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARLABEL_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARLABEL_H

#include "checker/core/utils/array.h"

// Array comparators: each receives the addresses of two array elements
// (SugarLiteral*, SugarNode* or SugarEdge*).
// Constants first (FALSE before TRUE), then names in string order, the
// negated literal of a name before the plain one.
int compareLabelNew(const void* ra, const void* rb);
// As compareLabelNew, but a name and its negation compare equal.
int compareLabel(const void* ra, const void* rb);
int SugarCompareNodeID(const void* ra, const void* rb);
// By the records' addresses: equal only for the same edge.
int compareEdge(const void* ra, const void* rb);

// 1 when the conjunction of the two labels is contradictory, else 0. With
// out given, copies of the literals of the conjunction are appended to it
// (those found before a contradiction, when there is one).
int conflictc(array_t* first, array_t* second, array_t* out);
// A new label: the conjunction of the two, second's literals first, then
// first's new ones; [FALSE] when contradictory. The caller owns the result.
array_t* SugarAutomatonMergeLabelArray(array_t* first, array_t* second);

#endif
