// Negation and implication of Sugar automata: the dual of a sequence
// automaton as a universal one, the suffix implication of a sequence and a
// property, and the complement through determinisation and completion.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARNEGATE_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARNEGATE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/list.h"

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
// Completes a with an abort node (a TRUE self-loop) that takes the letters
// no edge takes. Without b, a itself is completed, abort made accepting,
// and returned. With b (consumed), a is read as a sequence: a's
// deterministic form for finite words replaces a (freed), and whenever a
// match of a ends, the expansion of b starts on that letter while a's run
// goes on; loopB lets anything follow a match of b; keepAll makes every
// node of a and abort accepting beside b's accepting nodes, otherwise
// every node is completed and accepting.
SugarAutomaton* SugarAutomatonImply(SugarAutomaton* a, SugarAutomaton* b, int loopB, int keepAll);
// A new automaton accepting the finite words the sequence automaton a
// rejects: complete and deterministic, a not changed.
SugarAutomaton* SugarAutomatonNegate(SugarAutomaton* a);
// A new array of copies of the label's literals (names shared), and a new
// list of the counterparts of the nodes of a list.
array_t* labelDup(array_t* label);
lsList destinationDup(lsList nodes);

#endif
