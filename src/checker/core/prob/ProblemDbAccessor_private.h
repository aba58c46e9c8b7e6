// Record and helpers of ProblemDbAccessor for derived views (see
// object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_PROB_PROBLEMDBACCESSOR_PRIVATE_H
#define TELD_CHECKER_CORE_PROB_PROBLEMDBACCESSOR_PRIVATE_H

#include "checker/core/prob/ProblemDb.h"
#include "checker/core/utils/EnvObject_private.h"

typedef void (*ProblemDbAccessor_print_fun)(ProblemDbAccessor_ptr self, OStream_ptr stream, int64_t mask);

struct ProblemDbAccessor_TAG {
  EnvObject_TAG parent;
  ProblemDb_ptr db;  // not owned
  int64_t mask;
  ProblemDbAccessor_print_fun print;
};

void problem_db_accessor_init(ProblemDbAccessor_ptr self, ProblemDb_ptr db, int64_t mask);
void problem_db_accessor_deinit(ProblemDbAccessor_ptr self);
void problem_db_accessor_print(ProblemDbAccessor_ptr self, OStream_ptr stream, int64_t mask);

#endif
