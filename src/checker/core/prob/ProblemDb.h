// The problem database of an environment: problems in index slots (a
// removed problem leaves its slot empty, so other indices never move),
// each bound to a mask of tag bits; tag names registered to masks; and
// accessors, views of the database filtered by a tag mask. A problem
// matches a mask when it is untagged or shares a bit with it; emptied
// slots match nothing.
#ifndef TELD_CHECKER_CORE_PROB_PROBLEMDB_H
#define TELD_CHECKER_CORE_PROB_PROBLEMDB_H

#include <cstdint>

#include "checker/core/prob/Problem.h"
#include "checker/core/utils/Vector.h"

typedef struct ProblemDb_TAG* ProblemDb_ptr;
typedef struct ProblemDbAccessor_TAG* ProblemDbAccessor_ptr;
#define PROBLEM_DB(x) (reinterpret_cast<ProblemDb_ptr>(x))
#define PROBLEM_DB_ACCESSOR(x) (reinterpret_cast<ProblemDbAccessor_ptr>(x))

// Where an iteration over the matching problems stands: index -1 is the end.
struct ProblemDbIter {
  int index;
  int64_t mask;
};

ProblemDb_ptr ProblemDb_create(MarvoEnv_ptr env);
// Releases and destroys every remaining problem.
void ProblemDb_destroy(ProblemDb_ptr self);
// The number of slots, emptied ones included.
int ProblemDb_get_size(ProblemDb_ptr self);
// Takes an owner reference; the new index. The tags are not touched.
int ProblemDb_add_problem(ProblemDb_ptr self, Problem_ptr problem);
// The last slot's content (null when emptied), null for an empty database.
Problem_ptr ProblemDb_get_last_problem(ProblemDb_ptr self);
bool ProblemDb_is_index_valid(ProblemDb_ptr self, int index);
// The slot's problem, null for an emptied slot; an invalid index is an
// error of the error manager.
Problem_ptr ProblemDb_get_problem_at(ProblemDb_ptr self, int index);
int ProblemDb_find_problem(ProblemDb_ptr self, Problem_ptr problem);
// Empties the problem's slot, forgets its tags, drops the owner reference
// and destroys it; the index, or -1 when absent.
int ProblemDb_remove_problem(ProblemDb_ptr self, Problem_ptr problem);
// The same for the problem in the slot at index (none for an invalid index
// or an emptied slot), without a search.
void ProblemDb_remove_problem_at(ProblemDb_ptr self, int index);
// Mask -1 removes every problem, any other mask the tagged problems that
// share a bit with it; the number removed.
int ProblemDb_remove_problems(ProblemDb_ptr self, int64_t mask);
// Forgets the emptied slots at the end, so that the next problems added
// take their indexes again (for a set of problems replaced by its copy).
void ProblemDb_forget_emptied_tail(ProblemDb_ptr self);
// The problems of an index list ("0,2-3", tokens split at ',' and ':',
// ranges low-high) whose slots are not empty and match the mask (every
// one for mask -1), in token order; a new Vector. A token that is no
// number, a reversed range or an invalid index is an error of the error
// manager.
Vector_ptr ProblemDb_get_problems_at_indices(ProblemDb_ptr self, const char* indices, int64_t mask);

int64_t ProblemDb_get_problem_tags(ProblemDb_ptr self, Problem_ptr problem);
// Equal masks share one entry of the mask table.
void ProblemDb_set_problem_tags(ProblemDb_ptr self, Problem_ptr problem, int64_t mask);
void ProblemDb_add_problem_tags(ProblemDb_ptr self, Problem_ptr problem, int64_t mask);
void ProblemDb_remove_problem_tags(ProblemDb_ptr self, Problem_ptr problem, int64_t mask);
// The next fresh tag bit: 1, 2, 4, ... up to 2^30; past that an internal
// error.
int64_t ProblemDb_new_tag(ProblemDb_ptr self);
// The mask bound to name; a new name gets a fresh tag bit.
int64_t ProblemDb_get_tags(ProblemDb_ptr self, const char* name);
bool ProblemDb_tag_name_exists(ProblemDb_ptr self, const char* name);
// Binds name to mask; the previous mask of the name, 0 for a new name.
int64_t ProblemDb_set_tags(ProblemDb_ptr self, const char* name, int64_t mask);
// The name of the first mask-table entry equal to mask; null when there is
// none or it has no name.
const char* ProblemDb_tags_to_name(ProblemDb_ptr self, int64_t mask);

void ProblemDb_iter_begin_at(ProblemDb_ptr self, int index, int64_t mask, ProblemDbIter* iter);
void ProblemDb_iter_begin(ProblemDb_ptr self, int64_t mask, ProblemDbIter* iter);
void ProblemDb_iter_next(ProblemDb_ptr self, ProblemDbIter* iter);
bool ProblemDb_iter_is_end(ProblemDb_ptr self, const ProblemDbIter* iter);
Problem_ptr ProblemDb_iter_get_problem(ProblemDb_ptr self, const ProblemDbIter* iter);
int ProblemDb_count_problems(ProblemDb_ptr self, int64_t mask);

ProblemDbAccessor_ptr ProblemDbAccessor_create(ProblemDb_ptr db, int64_t mask);
// The problems are not touched.
void ProblemDbAccessor_destroy(ProblemDbAccessor_ptr self);
ProblemDb_ptr ProblemDbAccessor_get_db(ProblemDbAccessor_ptr self);
int64_t ProblemDbAccessor_get_tags_mask(ProblemDbAccessor_ptr self);
// Sets no tags; the new index.
int ProblemDbAccessor_add(ProblemDbAccessor_ptr self, Problem_ptr problem);
// Removes and destroys every problem the accessor's mask selects; the count.
int ProblemDbAccessor_clean(ProblemDbAccessor_ptr self);
int ProblemDbAccessor_count_problems(ProblemDbAccessor_ptr self);
// A new IntVector of the visible indices, increasing.
IntVector_ptr ProblemDbAccessor_get_problem_indices(ProblemDbAccessor_ptr self);
// Null when the index is invalid, the slot empty or the problem unseen.
Problem_ptr ProblemDbAccessor_get_problem_at_index(ProblemDbAccessor_ptr self, int index);
bool ProblemDbAccessor_is_index_valid(ProblemDbAccessor_ptr self, int index);
bool ProblemDbAccessor_is_iter_valid(ProblemDbAccessor_ptr self, const ProblemDbIter* iter);
Problem_ptr ProblemDbAccessor_get_problem_at_iter(ProblemDbAccessor_ptr self, const ProblemDbIter* iter);
// The visible problem with the lowest (highest) index and that index; null
// and -1 when there is none.
Problem_ptr ProblemDbAccessor_get_first_problem(ProblemDbAccessor_ptr self, int* index);
Problem_ptr ProblemDbAccessor_get_last_problem(ProblemDbAccessor_ptr self, int* index);
void ProblemDbAccessor_get_indices_range(ProblemDbAccessor_ptr self, int* first, int* last);
// Dispatches to the print operation; the base prints "%03d: ", the
// problem and "\n" for every problem matching mask and the accessor's.
void ProblemDbAccessor_print(ProblemDbAccessor_ptr self, OStream_ptr stream, int64_t mask);

#endif
