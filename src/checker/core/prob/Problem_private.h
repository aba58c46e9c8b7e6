// Record and helpers of Problem for derived types.
#ifndef TELD_CHECKER_CORE_PROB_PROBLEM_PRIVATE_H
#define TELD_CHECKER_CORE_PROB_PROBLEM_PRIVATE_H

#include "checker/core/prob/Problem.h"
#include "checker/core/utils/EnvObject_private.h"

struct Problem_TAG {
  EnvObject_TAG parent;
  int owner_count;
};

// The owner count starts at 0; destruction is refused while it is not 0.
void problem_init(Problem_ptr self, MarvoEnv_ptr env);
void problem_deinit(Problem_ptr self);
void problem_owner_inc(Problem_ptr self);
void problem_owner_dec(Problem_ptr self);

#endif
