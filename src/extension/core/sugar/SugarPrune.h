// Simplification of Sugar automata in place: the simulation relation
// between nodes, removal of unreachable and dead nodes, merging of edges
// that leave a node for one destination set, and the whole simplifier.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARPRUNE_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARPRUNE_H

#include "checker/core/utils/list.h"

struct SugarAutomaton;
struct SugarNode;

// One pair of the simulation relation: p simulates q (whatever q can still
// accept, p accepts too), so in a conjunction that holds q, p is redundant.
struct SugarSimPair {
  SugarNode* p;
  SugarNode* q;
  lsHandle handle;  // the pair's entry in the relation's list
};

// The relation as a list of SugarSimPair, in the order the pairs were found;
// never a pair (p, p). The caller frees the records and the list
// (lsDestroy(relation, free)).
lsList SugarAutomatonComputeSimRel(SugarAutomaton* automaton);
// True when (p, q) is in the relation.
bool SugarSimRelHolds(lsList relation, const SugarNode* p, const SugarNode* q);

// Removes every node that no path from an initial term reaches.
void SugarAutomatonPruneLocsOptMethod4(SugarAutomaton* automaton);
// Merges and removes edges leaving one node for the same destination set;
// expects labels sorted with compareLabelNew.
void SugarAutomatonPruneLocsOptMethod5(SugarAutomaton* automaton);
// The whole simplification, in place.
void SugarAutomatonPruneLocs(SugarAutomaton* automaton);

#endif
