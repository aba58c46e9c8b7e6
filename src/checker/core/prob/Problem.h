// Problem: the base of every entry of the problem database. A problem knows
// how many databases hold it and cannot be destroyed while one does; its
// print operation is left to the derived kinds.
#ifndef TELD_CHECKER_CORE_PROB_PROBLEM_H
#define TELD_CHECKER_CORE_PROB_PROBLEM_H

#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/OStream.h"

typedef struct Problem_TAG* Problem_ptr;
#define PROBLEM(x) (reinterpret_cast<Problem_ptr>(x))

// A bare problem (its print operation is abstract).
Problem_ptr Problem_create(MarvoEnv_ptr env);
// Nothing happens while a database owns the problem.
void Problem_destroy(Problem_ptr self);
Problem_ptr Problem_copy(const Problem_ptr self);
int Problem_get_owner_count(Problem_ptr self);
// Dispatches to the print operation; the base one is an internal error.
void Problem_print(const Problem_ptr self, OStream_ptr stream);

#endif
