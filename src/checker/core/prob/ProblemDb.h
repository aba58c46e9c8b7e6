// The problem database of an environment: problems in index slots (a
// removed problem leaves its slot empty, so other indexes never move),
// each with a mask of tag bits; and accessors, views of the database
// filtered by a tag mask. An untagged problem matches every mask.
#ifndef TELD_CHECKER_CORE_PROB_PROBLEMDB_H
#define TELD_CHECKER_CORE_PROB_PROBLEMDB_H

#include <cstdint>

#include "checker/core/prob/Problem.h"

typedef struct ProblemDb_TAG* ProblemDb_ptr;
typedef struct ProblemDbAccessor_TAG* ProblemDbAccessor_ptr;

ProblemDb_ptr ProblemDb_create(MarvoEnv_ptr env);
// Releases and destroys every remaining problem.
void ProblemDb_destroy(ProblemDb_ptr self);
// The number of slots, emptied ones included.
int ProblemDb_get_size(ProblemDb_ptr self);
// Takes an owner reference; the new index.
int ProblemDb_add_problem(ProblemDb_ptr self, Problem_ptr problem);
bool ProblemDb_is_index_valid(ProblemDb_ptr self, int index);
// The slot's problem, null for an emptied slot; an invalid index is an
// error of the error manager.
Problem_ptr ProblemDb_get_problem_at(ProblemDb_ptr self, int index);
int ProblemDb_find_problem(ProblemDb_ptr self, Problem_ptr problem);
// Empties the problem's slot, forgets its tags, drops the owner reference
// and destroys it; the index, or -1 when absent.
int ProblemDb_remove_problem(ProblemDb_ptr self, Problem_ptr problem);
// Mask -1 removes every problem, any other mask the tagged problems that
// share a bit with it; the number removed.
int ProblemDb_remove_problems(ProblemDb_ptr self, int64_t mask);
int64_t ProblemDb_get_problem_tags(ProblemDb_ptr self, Problem_ptr problem);
void ProblemDb_set_problem_tags(ProblemDb_ptr self, Problem_ptr problem, int64_t mask);
int ProblemDb_count_problems(ProblemDb_ptr self, int64_t mask);

ProblemDbAccessor_ptr ProblemDbAccessor_create(ProblemDb_ptr db, int64_t mask);
// The problems are not touched.
void ProblemDbAccessor_destroy(ProblemDbAccessor_ptr self);
ProblemDb_ptr ProblemDbAccessor_get_db(ProblemDbAccessor_ptr self);
int64_t ProblemDbAccessor_get_tags_mask(ProblemDbAccessor_ptr self);
// Sets no tags; the new index.
int ProblemDbAccessor_add(ProblemDbAccessor_ptr self, Problem_ptr problem);
// Removes and destroys every problem the accessor sees; the count.
int ProblemDbAccessor_clean(ProblemDbAccessor_ptr self);
int ProblemDbAccessor_count_problems(ProblemDbAccessor_ptr self);
// Null when the index is invalid, the slot empty or the problem unseen.
Problem_ptr ProblemDbAccessor_get_problem_at_index(ProblemDbAccessor_ptr self, int index);
bool ProblemDbAccessor_is_index_valid(ProblemDbAccessor_ptr self, int index);

#endif
