// The SAT interface's one solver: the built-in solver driven through its
// flat wrapper, with CNF variables mapped to solver variables and clause
// groups and interpolation groups realised as activation variables.
#ifndef TELD_CHECKER_CORE_SAT_SOLVERS_SATTINSAT_H
#define TELD_CHECKER_CORE_SAT_SOLVERS_SATTINSAT_H

#include "checker/core/sat/SatSolver.h"

typedef struct SatTinsat_TAG* SatTinsat_ptr;
#define SAT_TINSAT(x) (reinterpret_cast<SatTinsat_ptr>(x))

// Null when the solver cannot be allocated.
SatTinsat_ptr SatTinsat_create(MarvoEnv_ptr env, const char* name, bool proof);
void SatTinsat_destroy(SatTinsat_ptr self);

int sat_tinsat_cnfLiteral2tinsatLiteral(SatTinsat_ptr self, int lit);
int sat_tinsat_tinsatLiteral2cnfLiteral(SatTinsat_ptr self, int lit);
int* sat_tinsat_get_tinsatClause(SatTinsat_ptr self);
int sat_tinsat_get_tinsatClauseSize(SatTinsat_ptr self);
// Grows the buffer to hold at least n integers (twice the capacity plus one
// at a time).
void sat_tinsat_enlarge_tinsatClause(SatTinsat_ptr self, long long n);
// The capacity that growth from `capacity` reaches for n integers; -1 when
// n integers cannot be held in a buffer of at most INT_MAX.
int sat_tinsat_clause_capacity_for(int capacity, long long n);

// The flat solver handle (for inspection).
void* sat_tinsat_get_handle(SatTinsat_ptr self);

#endif
