// Clean-up of Sugar automata: minimal initial terms, no FALSE edges and no
// node that the initial terms do not reach.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUGARFLUSH_H
#define TELD_EXTENSION_CORE_SUGAR_SUGARFLUSH_H

#include "checker/core/utils/array.h"

struct SugarAutomaton;

// A new term array (array of arrays of nodes, read as a disjunction of
// conjunctions) without the terms that hold a smaller one; the input array
// and its inner arrays are freed.
array_t* SugarAutomatonMinimizeTermArray(array_t* terms);
void SugarAutomatonFlush(SugarAutomaton* automaton);

#endif
