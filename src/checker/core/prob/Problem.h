// Problem: the base of every entry of the problem database. A problem knows
// how many databases hold it and cannot be destroyed while one does.
#ifndef TELD_CHECKER_CORE_PROB_PROBLEM_H
#define TELD_CHECKER_CORE_PROB_PROBLEM_H

#include "checker/core/utils/EnvObject.h"

typedef struct Problem_TAG* Problem_ptr;
#define PROBLEM(x) (reinterpret_cast<Problem_ptr>(x))

Problem_ptr Problem_create(MarvoEnv_ptr env);
// Nothing happens while a database owns the problem.
void Problem_destroy(Problem_ptr self);
int Problem_get_owner_count(Problem_ptr self);

#endif
