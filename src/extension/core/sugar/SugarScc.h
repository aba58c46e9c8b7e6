// Strongly connected components of Sugar automata and the small helpers
// the automaton algorithms share: acceptance and class lookups, node
// comparators, the odometer over an array of counters, label release.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARSCC_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARSCC_H

#include "checker/core/utils/array.h"
#include "checker/core/utils/list.h"

struct SugarAutomaton;
struct SugarNode;

// The classification of the nodes by component, every node in one list:
// self_loops (class 1) non-accepting single-node components with a
// self-loop; singles (class 2) other single-node components; cycles
// (class 3) the members of components of two or more nodes.
struct SugarSccClasses {
  lsList self_loops;
  lsList singles;
  lsList cycles;
};

// A new classification; the caller frees it with SugarAutomatonFreeSCCs.
SugarSccClasses* SugarAutomatonFindSCCs(SugarAutomaton* automaton);
void SugarAutomatonFreeSCCs(SugarSccClasses* classes);

int SugarAutomatonLocIsAccepting(SugarAutomaton* automaton, SugarNode* node);
// 1, 2 or 3 for the class holding the node (by pointer), 0 for none.
int SugarAutomatonDetermineVertexSCCMode(SugarSccClasses* classes, SugarNode* node);
// The same, by node identifier.
int SugarAutomatonDetermineVertexSCCModeByID(SugarSccClasses* classes, int id);

// Node comparators by identifier, 0 when a node is null: lsCompareVertex on
// list items, compareVertex on the addresses of array elements.
int lsCompareVertex(lsGeneric a, lsGeneric b);
int compareVertex(const void* ra, const void* rb);

// Adds one to an array of int counters, position 0 fastest, each position
// wrapping at its bound in bounds; 1 when the carry left the last position
// (or the array is empty), else 0.
int counter_array_incr(array_t* counters, array_t* bounds);

// Frees a label: its literal records and the array.
void SugarLabel_free(array_t* label);

#endif
