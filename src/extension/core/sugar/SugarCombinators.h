// Sugar automata of the PSL operators: the elementary automata (one
// literal, the empty word, a literal repeated, the goto sequence) and the
// in-place combinators of the SERE and temporal operators. Each combinator
// changes its first automaton and consumes the second.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARCOMBINATORS_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARCOMBINATORS_H

struct SugarAutomaton;

// One letter satisfying the literal (name, negated); a null name is TRUE
// (negated 0) or FALSE (negated 1). With open, anything may follow.
SugarAutomaton* SugarAutomatonIdentifier(const char* name, int negated, int open);
// The empty word.
SugarAutomaton* SugarAutomatonEpsilon();
// The literal zero or more times.
SugarAutomaton* SugarAutomatonSelfLoopIdentifier(const char* name, int negated);
// Letters where the literal is false, then one where it is true.
SugarAutomaton* SugarAutomatonGoto(const char* name);

// Mode 0 concatenation, mode 1 fusion, modes 2 and 4 fusion that keeps
// a's run going, mode 3 as mode 2 with a's accepting nodes kept.
void SugarAutomatonConcat(SugarAutomaton* a, SugarAutomaton* b, int mode);
void SugarAutomatonOr(SugarAutomaton* a, SugarAutomaton* b);
void SugarAutomatonAndEq(SugarAutomaton* a, SugarAutomaton* b);
void SugarAutomatonPlus(SugarAutomaton* a);
void SugarAutomatonStar(SugarAutomaton* a);
SugarAutomaton* SugarAutomatonAlways(SugarAutomaton* a);
SugarAutomaton* SugarAutomatonEventually(SugarAutomaton* a);
// a until b, strong or weak; a new automaton holding both (consumed).
SugarAutomaton* SugarAutomatonUntil(SugarAutomaton* a, SugarAutomaton* b, int strong);

#endif
