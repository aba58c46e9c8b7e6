// Sugar automata in the text formats of outside automata tools: a compact
// listing (initial terms, labelled edges, accepting states), the
// dictionary input of a tool for alternating Büchi automata, and the block
// format of weak alternating Büchi automata ("aba"). States are named by
// their node identifiers.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARTEXTFORMATS_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARTEXTFORMATS_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/parser/psl/pslNode.h"

struct SugarAutomaton;

// Nothing for a null automaton.
void Sugar_AutomatonMarvoPrint(std::FILE* file, SugarAutomaton* automaton);
// Location numbers are the identifiers plus an offset that grows after
// every automaton written, so that the automata of one run get disjoint
// numbers. Returns 0.
int Sugar_AutomatonAlaskaPrint(MarvoEnv_ptr env, std::FILE* file, SugarAutomaton* automaton);
int Sugar_AutomatonMarvoPrintWABA(MarvoEnv_ptr env, std::FILE* file, SugarAutomaton* automaton);

// Translates the formula (forall replicators expanded) and writes its
// automaton in the compact listing: determinised (after the expansion)
// with determinise, expanded with expand, otherwise as translated.
void PSLToAut(MarvoEnv_ptr env, std::FILE* file, PslNode_ptr formula, int expand, int determinise);
// Translates the formula and writes its automaton in the compact listing
// on the environment's output stream and in the aba format on file.
void PSLToWABA(MarvoEnv_ptr env, std::FILE* file, PslNode_ptr formula);

#endif
