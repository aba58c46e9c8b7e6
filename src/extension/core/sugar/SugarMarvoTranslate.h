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
// The alternating Büchi automaton of a formula, and of its negation, over
// the formula's identifiers printed as PSL text; null for null. A SERE
// operand of a property operator reads strongly (a match starts there); a
// SERE given as the formula itself gives its sequence automaton, and its
// negation the complement of that on finite words. What has no translation
// (forall, within, whilenot, next_event, next_a, next_e, unknown kinds) is
// reported through the error manager.
SugarAutomaton* Sugar_MarvoAutomatonGenerate(MarvoEnv_ptr env, PslNode_ptr formula);
SugarAutomaton* SugarMarvoAutomatonNot(MarvoEnv_ptr env, PslNode_ptr formula);

#endif
