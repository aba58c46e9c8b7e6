// Record and helpers of Problem for derived types (see object_private.h for
// the convention).
#ifndef TELD_CHECKER_CORE_PROB_PROBLEM_PRIVATE_H
#define TELD_CHECKER_CORE_PROB_PROBLEM_PRIVATE_H

#include "checker/core/prob/Problem.h"
#include "checker/core/utils/EnvObject_private.h"

typedef void (*Problem_print_fun)(const Problem_ptr self, OStream_ptr stream);

struct Problem_TAG {
  EnvObject_TAG parent;
  int owner_count;  // databases holding the problem
  Problem_print_fun print;
};

// Owner count 0, the veto that refuses destruction while it is not 0,
// finalize, copy and the abstract print.
void problem_init(Problem_ptr self, MarvoEnv_ptr env);
void problem_deinit(Problem_ptr self);
// The Problem part of copy; its owner count is 0.
void problem_copy_aux(const Problem_ptr self, Problem_ptr copy);
void problem_owner_inc(Problem_ptr self);
void problem_owner_dec(Problem_ptr self);

#endif
