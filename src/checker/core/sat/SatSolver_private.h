// Records of the abstract solver types, for the concrete solvers.
#ifndef TELD_CHECKER_CORE_SAT_SATSOLVER_PRIVATE_H
#define TELD_CHECKER_CORE_SAT_SATSOLVER_PRIVATE_H

#include "checker/core/sat/SatSolver.h"
#include "checker/core/utils/EnvObject_private.h"

// Gives the C-style interface its dynamic dispatch: state shared by the solvers, followed by slots
// for their operations. A concrete solver embeds the incremental record as its first member, runs
// the init function, then stores its own functions in the slots. Each parent must stay the first
// member, because one pointer is cast between object, solver and incremental solver.
typedef void (*SatSolver_add_fn)(const SatSolver_ptr, const Be_Cnf_ptr, SatGroup);
typedef void (*SatSolver_set_polarity_fn)(const SatSolver_ptr, const Be_Cnf_ptr, int, SatGroup);
typedef void (*SatSolver_set_preferred_variables_fn)(const SatSolver_ptr, const Slist_ptr);
typedef void (*SatSolver_clear_preferred_variables_fn)(const SatSolver_ptr);
typedef SatSolveResult (*SatSolver_solve_all_groups_fn)(const SatSolver_ptr);
typedef SatSolveResult (*SatSolver_solve_all_groups_assume_fn)(const SatSolver_ptr, Slist_ptr);
typedef Slist_ptr (*SatSolver_make_model_fn)(const SatSolver_ptr);
typedef int (*SatSolver_get_cnf_var_fn)(const SatSolver_ptr, int);
typedef int (*SatSolver_get_cnf_value_fn)(const SatSolver_ptr, int);
typedef Slist_ptr (*SatSolver_get_conflicts_fn)(const SatSolver_ptr);
typedef void (*SatSolver_set_random_mode_fn)(SatSolver_ptr, double);
typedef void (*SatSolver_set_polarity_mode_fn)(SatSolver_ptr, SatPolarityMode);
typedef SatPolarityMode (*SatSolver_get_polarity_mode_fn)(const SatSolver_ptr);
typedef SatGroup (*SatSolver_curr_itp_group_fn)(const SatSolver_ptr);
typedef SatGroup (*SatSolver_new_itp_group_fn)(const SatSolver_ptr);
typedef SatItpTerm (*SatSolver_extract_interpolant_fn)(const SatSolver_ptr, int, SatGroup*, const SatItpCallbacks*,
                                                       void*);

struct SatSolver_TAG {
  EnvObject_TAG parent;
  char* name;
  std::int64_t solving_time;
  Slist_ptr model;
  Slist_ptr conflicts;
  // With TinSat, a group created as variable 7 adds literal 7 to its clauses, and a solve that
  // asks for the group assumes -7, which puts those clauses in force.
  Olist_ptr groups;        // the permanent group first, then by creation
  // In TinSat, a solve that asks for one of these groups, or any solve while the permanent group
  // is listed, answers unsatisfiable without running the solver.
  Olist_ptr unsat_groups;  // groups known to hold the constant false
  bool interpolation;

  SatSolver_add_fn add;
  SatSolver_set_polarity_fn set_polarity;
  SatSolver_set_preferred_variables_fn set_preferred_variables;
  SatSolver_clear_preferred_variables_fn clear_preferred_variables;
  SatSolver_solve_all_groups_fn solve_all_groups;
  // TinSat assumes only the listed CNF literals here and no group literals, so clauses of the
  // other groups do not constrain this solve.
  SatSolver_solve_all_groups_assume_fn solve_all_groups_assume;
  SatSolver_make_model_fn make_model;
  SatSolver_get_cnf_var_fn get_cnf_var;
  SatSolver_get_cnf_value_fn get_cnf_value;  // one value of the last model; null: read from the model list
  SatSolver_get_conflicts_fn get_conflicts;
  SatSolver_set_random_mode_fn set_random_mode;
  SatSolver_set_polarity_mode_fn set_polarity_mode;
  SatSolver_get_polarity_mode_fn get_polarity_mode;
  SatSolver_curr_itp_group_fn curr_itp_group;
  SatSolver_new_itp_group_fn new_itp_group;
  SatSolver_extract_interpolant_fn extract_interpolant;

  // The answer of the last solve (SAT_RESULT_ERROR before any), whether the
  // solver ran for it, and whether that run left a refutation: the model,
  // the conflicts and the interpolant are read only when these allow it.
  SatSolveResult last_result;
  bool solver_ran;
  // TinSat sets this on an unsatisfiable run only if it logs proofs and no empty clause was added,
  // as an empty clause leaves no refutation to interpolate from.
  bool refutation_ready;
};

typedef SatSolveResult (*SatIncSolver_solve_groups_fn)(const SatIncSolver_ptr, const Olist_ptr);
typedef SatGroup (*SatIncSolver_create_group_fn)(const SatIncSolver_ptr);
typedef void (*SatIncSolver_destroy_group_fn)(const SatIncSolver_ptr, SatGroup);
typedef bool (*SatIncSolver_request_fn)(const SatIncSolver_ptr);
typedef void (*SatIncSolver_set_flag_fn)(const SatIncSolver_ptr, bool);

struct SatIncSolver_TAG {
  SatSolver_TAG parent;
  SatIncSolver_create_group_fn create_group;
  // For group 7, TinSat destroys by adding the unit clause 7, which satisfies the group's clauses
  // for good; moving to permanent adds -7 instead, so they hold unconditionally.
  SatIncSolver_destroy_group_fn destroy_group;
  SatIncSolver_destroy_group_fn move_to_permanent_and_destroy_group;
  SatIncSolver_solve_groups_fn solve_groups;
  SatIncSolver_solve_groups_fn solve_without_groups;
  SatIncSolver_request_fn track_groups;
  SatIncSolver_set_flag_fn set_decide_asked_groups_only;
};

void sat_solver_init(SatSolver_ptr self, MarvoEnv_ptr env, const char* name);
void sat_solver_deinit(SatSolver_ptr self);
void sat_inc_solver_init(SatIncSolver_ptr self, MarvoEnv_ptr env, const char* name);
void sat_inc_solver_deinit(SatIncSolver_ptr self);

// List cells carry the group number itself in the pointer, so a cell must never be dereferenced;
// the signed, pointer-wide SatGroup lets -1 survive the round trip.
inline void* sat_group_cell(SatGroup g) { return reinterpret_cast<void*>(g); }
inline SatGroup sat_cell_group(void* p) { return reinterpret_cast<SatGroup>(p); }

#endif
