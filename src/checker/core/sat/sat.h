// The solver factory and the table of SAT solver names.
#ifndef TELD_CHECKER_CORE_SAT_SAT_H
#define TELD_CHECKER_CORE_SAT_SAT_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/sat/SatSolver.h"

// The solver of the given name (compared ignoring case), or null when no
// solver of that name is available. A solver that is available but cannot
// be made for lack of memory throws std::bad_alloc, as any allocation of a
// command does: a check without its solver has nothing to answer with.
SatSolver_ptr Sat_CreateNonIncSolver(MarvoEnv_ptr env, const char* name);
SatIncSolver_ptr Sat_CreateIncSolver(MarvoEnv_ptr env, const char* name);
SatSolver_ptr Sat_CreateNonIncProofSolver(MarvoEnv_ptr env, const char* name);
SatIncSolver_ptr Sat_CreateIncProofSolver(MarvoEnv_ptr env, const char* name);

// "TinSat" for any mix of cases of that name, else null.
const char* Sat_NormalizeSatSolverName(const char* name);
void Sat_PrintAvailableSolvers(std::FILE* file);
// Each available name followed by a blank; the caller frees it (MMfree).
char* Sat_GetAvailableSolversString();

#endif
