// SFTS model files of Sugar automata: the breakpoint
// construction written as model-language text state by state, specialised
// by the automaton's strongly connected components.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARSFTS_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARSFTS_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"

struct SugarAutomaton;
struct SugarNode;

// The L (letter 'L') or R (letter 'R') variable qL_g_n / qR_g_n of the
// state, wrapped in next( ) when next is non-zero; a fresh string the
// caller frees with std::free.
char* SugarCreateSTFSStateVariableString(SugarNode* state, char letter, int g, int next);

// Writes automaton number g as SFTS text: mode 1 to 5 the classification
// (any other mode writes nothing), initial style 1 strict, 2 loose, other
// none; fairness style 0 FAIRNESS lines, else an LTLSPEC negating them;
// header 1 the header and the symbol declarations. The automaton's initial
// terms are sorted, cleared of repeats and of subsumed terms.
void CreateSFTSSMVFile(SugarAutomaton* automaton, int g, int mode, int initial_style, int fairness_style, int header,
                       std::FILE* stream);

// The same text in a new file at path: created exclusively (an existing
// file or link is never overwritten, a link is not followed). 0 on success;
// otherwise 1 with the reason on the environment's error stream.
int CreateSFTSSMVFileAt(MarvoEnv_ptr env, const char* path, SugarAutomaton* automaton, int g, int mode,
                        int initial_style, int fairness_style, int header);

#endif
