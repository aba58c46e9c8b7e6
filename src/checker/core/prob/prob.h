// The problem package: the environment's problem database ("+@_problem_db")
// and, over it, the property database ("+/_prop_dba").
#ifndef TELD_CHECKER_CORE_PROB_PROB_H
#define TELD_CHECKER_CORE_PROB_PROB_H

#include "checker/core/cinit/MarvoEnv.h"

void ProbPkg_init(MarvoEnv_ptr env);
// The property database goes first: the problem database outlives its views.
void ProbPkg_quit(MarvoEnv_ptr env);

#endif
