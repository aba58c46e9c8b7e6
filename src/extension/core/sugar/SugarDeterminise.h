// Sugar automata by sets of nodes: the subset construction for finite
// words, and the determinisation of the expanded automaton.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARDETERMINISE_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARDETERMINISE_H

struct SugarAutomaton;

// A new automaton without alternation and with the same language on finite
// words: a state is a set of nodes that must all accept. The automaton is
// otherwise unchanged, but each of its initial terms is sorted in place.
SugarAutomaton* Sugar_AutomatonSubsetConstruction(SugarAutomaton* automaton);
// The breakpoint expansion of the automaton made deterministic by the
// powerset construction: labels are split so that every letter leads to
// one set of nodes, accepting when one of them is. The automaton is not
// changed.
SugarAutomaton* Sugar_AutomatonDeterministic(SugarAutomaton* automaton);
// A new deterministic automaton with the same language on finite words:
// the subset construction, then the powerset with labels split. Sequence
// automata take this one: the breakpoint expansion keeps only the language
// on infinite words (a node visited once is released at once, so the start
// of {a ; b} would accept the empty word). The automaton is not changed.
SugarAutomaton* sugar_deterministic_finite(SugarAutomaton* automaton);

#endif
