// Negation and implication of Sugar automata: the dual of a sequence
// automaton as a universal one, the suffix implication of a sequence and a
// property, and the complement through determinisation and completion.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARNEGATE_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARNEGATE_H

#include "checker/core/cinit/MarvoEnv.h"

struct SugarAutomaton;
struct SugarNode;

// A new universal automaton accepting the words a rejects, read as a
// nondeterministic automaton; a is not changed. The result owns copies of
// a's proposition names.
SugarAutomaton* SugarAutomatonNegateNFA(MarvoEnv_ptr env, SugarAutomaton* a);
// Whenever a prefix matched by the sequence a ends, b holds from that
// letter on; mode 0 a formula consequent, 1 strong, 2 strong with loops
// only at dead ends, 3 weak. Neither a nor b is changed.
SugarAutomaton* SugarAutomatonImplyNFA(MarvoEnv_ptr env, SugarAutomaton* a, SugarAutomaton* b, int mode);
// Edges from node to abort for the letters none of node's edges takes.
void SugarAutomatonAddAbortEdge(SugarAutomaton* a, SugarNode* node, SugarNode* abort);

#endif
