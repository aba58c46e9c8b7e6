// Removal of alternation from Sugar automata by the breakpoint construction.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGAREXPAND_H
#define TELD_EXTENSION_CORE_SUGAR_SUGAREXPAND_H

struct SugarAutomaton;

// A new automaton, owned by the caller, with the same language on infinite
// words, whose initial terms each hold one node and whose edges each have
// one destination; automaton is not changed.
SugarAutomaton* Sugar_AutomatonExpand(SugarAutomaton* automaton);

#endif
