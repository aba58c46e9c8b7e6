// Divisions of two integer constants that meet a real value: their value is
// the integer quotient, which a reader who wrote a fraction did not mean.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILEFRACTIONS_H
#define TELD_CHECKER_CORE_COMPILE_COMPILEFRACTIONS_H

#include <functional>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef struct SymbTable_TAG* SymbTable_ptr;

// Calls found(division, dividend, divisor) once for each division of two integer
// constants with a remainder (1 / 2, -7 / 2, through DEFINEs of constants)
// that stands in a relation (=, !=, <, <=, >, >=; a flow, a reset and an
// assignment are equalities) one of whose sides reads a real, clock or
// continuous variable, in expr or in the DEFINE bodies it reads, in the
// context ctx of st.
void Compile_find_integer_fractions(SymbTable_ptr st, node_ptr expr, node_ptr ctx,
                                    const std::function<void(node_ptr, long long, long long)>& found);

// The warning on such a division, after its place ("file F: line N: ") and
// ending in a newline.
std::string Compile_integer_fraction_warning(MarvoEnv_ptr env, node_ptr division, long long dividend,
                                             long long divisor);

#endif
