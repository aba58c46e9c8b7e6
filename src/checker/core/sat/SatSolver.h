// The SAT interface of the SAT-based engines: solvers over CNF problems
// (Be_Cnf) with clause groups, models and conflicts in CNF literals, and
// interpolants built through the caller's term constructors.
#ifndef TELD_CHECKER_CORE_SAT_SATSOLVER_H
#define TELD_CHECKER_CORE_SAT_SATSOLVER_H

#include <cstdint>

#include "checker/core/be/be.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Slist.h"

typedef struct SatSolver_TAG* SatSolver_ptr;
typedef struct SatIncSolver_TAG* SatIncSolver_ptr;
#define SAT_SOLVER(x) (reinterpret_cast<SatSolver_ptr>(x))
#define SAT_INC_SOLVER(x) (reinterpret_cast<SatIncSolver_ptr>(x))

// A clause group; -1 is the permanent group.
typedef std::intptr_t SatGroup;

enum SatSolveResult {
  SAT_RESULT_ERROR = -1,
  SAT_RESULT_TIMEOUT = 0,
  SAT_RESULT_MEMOUT = 1,
  SAT_RESULT_SAT = 2,
  SAT_RESULT_UNSAT = 3
};

enum SatPolarityMode { SAT_POLARITY_TRUE = 0, SAT_POLARITY_FALSE = 1, SAT_POLARITY_PHASE = 2, SAT_POLARITY_RANDOM = 3 };

// Term constructors of interpolants; each gets the caller's datum last.
typedef void* SatItpTerm;
struct SatItpCallbacks {
  SatItpTerm (*make_false)(void* user_data);
  SatItpTerm (*make_true)(void* user_data);
  SatItpTerm (*make_and)(SatItpTerm a, SatItpTerm b, void* user_data);
  SatItpTerm (*make_or)(SatItpTerm a, SatItpTerm b, void* user_data);
  SatItpTerm (*make_not)(SatItpTerm a, void* user_data);
  SatItpTerm (*make_var)(int var, void* user_data);
};

SatGroup SatSolver_get_permanent_group(SatSolver_ptr self);
void SatSolver_add(SatSolver_ptr self, Be_Cnf_ptr cnf, SatGroup group);
void SatSolver_set_polarity(SatSolver_ptr self, Be_Cnf_ptr cnf, int polarity, SatGroup group);
void SatSolver_set_preferred_variables(SatSolver_ptr self, Slist_ptr vars);
void SatSolver_clear_preferred_variables(SatSolver_ptr self);
SatSolveResult SatSolver_solve_all_groups(SatSolver_ptr self);
SatSolveResult SatSolver_solve_all_groups_assume(SatSolver_ptr self, Slist_ptr assumptions);
// The model of the last solve (owned by the solver); null unless that solve
// answered SAT_RESULT_SAT.
Slist_ptr SatSolver_get_model(SatSolver_ptr self);
// The value of a CNF variable in the model of the last satisfiable solve,
// read without building the model's list: 1 true, 0 false, -1 when the
// model holds no value for it (or there is no model).
int SatSolver_get_cnf_value(SatSolver_ptr self, int cnf_var);
Slist_ptr SatSolver_get_conflicts(SatSolver_ptr self);
int SatSolver_get_cnf_var(SatSolver_ptr self, int var);
std::int64_t SatSolver_get_last_solving_time(SatSolver_ptr self);
void SatSolver_set_random_mode(SatSolver_ptr self, double seed);
void SatSolver_set_polarity_mode(SatSolver_ptr self, SatPolarityMode mode);
SatPolarityMode SatSolver_get_polarity_mode(SatSolver_ptr self);
SatGroup SatSolver_curr_itp_group(SatSolver_ptr self);
SatGroup SatSolver_new_itp_group(SatSolver_ptr self);
// The interpolant of the groups itp_groups (A) against the other
// interpolation groups (B); null unless the solver logs proofs and its last
// solve found the problem unsatisfiable with a refutation.
SatItpTerm SatSolver_extract_interpolant(SatSolver_ptr self, int count, SatGroup* itp_groups,
                                         const SatItpCallbacks* callbacks, void* user_data);
const char* SatSolver_get_name(SatSolver_ptr self);
void SatSolver_destroy(SatSolver_ptr self);

SatGroup SatIncSolver_create_group(SatIncSolver_ptr self);
void SatIncSolver_destroy_group(SatIncSolver_ptr self, SatGroup group);
void SatIncSolver_move_to_permanent_and_destroy_group(SatIncSolver_ptr self, SatGroup group);
SatSolveResult SatIncSolver_solve_groups(SatIncSolver_ptr self, Olist_ptr groups);
SatSolveResult SatIncSolver_solve_without_groups(SatIncSolver_ptr self, Olist_ptr groups);
// Starts, before any clause reaches the solver, the bookkeeping of which
// variables the clauses of each group hold. False, and nothing changes,
// when the solver cannot keep it (clauses already added, a proof or an
// interpolant asked for, another solver).
bool SatIncSolver_track_groups(SatIncSolver_ptr self);
// With the bookkeeping, whether the next solves of some groups leave out
// of their decisions the variables that only clauses of the other groups
// hold (off at first). The answers are the same; a model then holds no
// value for those variables.
void SatIncSolver_set_decide_asked_groups_only(SatIncSolver_ptr self, bool on);
void SatIncSolver_destroy(SatIncSolver_ptr self);

#endif
