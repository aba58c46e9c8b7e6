// PSL formulas, given as PSL nodes, to Sugar automata.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARMARVOTRANSLATE_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARMARVOTRANSLATE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/parser/psl/pslNode.h"

struct SugarAutomaton;

// The automaton of a SERE over [*] (counts too), [+], [->, [=, ;, :, &&, &
// and |, on finite words; its letters are the SERE's propositional leaves
// printed as PSL text. Unknown kinds, counts that are not numbers of 0 or
// more and repetitions beyond 1024 copies are reported through the error
// manager.
SugarAutomaton* SugarMarvoAutomatonSere(MarvoEnv_ptr env, PslNode_ptr sere);

#endif
