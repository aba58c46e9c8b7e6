// The abstract solver types: their fields, the operations every solver
// shares (timing, caching of models and conflicts, constant problems) and
// the defaults of the operation slots.
#include <climits>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatSolver_private.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"

namespace {

MarvoEnv_ptr env_of(SatSolver_ptr self) { return ENV_OBJ_GET_ENV(self); }

// An environment without an options handler counts as silent, so the solver can run there without
// logging.
bool verbose(SatSolver_ptr self) {
  auto opts = MarvoEnv_get_opts_handler(env_of(self));
  return opts != nullptr && opt_verbose_level_gt(opts, 0);
}

// Defaults of the slots: only a concrete solver provides them.
void no_add(const SatSolver_ptr, const Be_Cnf_ptr, SatGroup) { error_unreachable_code(); }
void no_set_polarity(const SatSolver_ptr, const Be_Cnf_ptr, int, SatGroup) { error_unreachable_code(); }
SatSolveResult no_solve(const SatSolver_ptr) { error_unreachable_code(); }
SatSolveResult no_solve_assume(const SatSolver_ptr, Slist_ptr) { error_unreachable_code(); }
Slist_ptr no_list(const SatSolver_ptr) { error_unreachable_code(); }
int no_cnf_var(const SatSolver_ptr, int) { error_unreachable_code(); }
void no_random(SatSolver_ptr, double) { error_unreachable_code(); }
void no_set_mode(SatSolver_ptr, SatPolarityMode) { error_unreachable_code(); }
SatPolarityMode no_get_mode(const SatSolver_ptr) { error_unreachable_code(); }
SatGroup no_group(const SatSolver_ptr) { error_unreachable_code(); }
SatItpTerm no_itp(const SatSolver_ptr, int, SatGroup*, const SatItpCallbacks*, void*) { error_unreachable_code(); }
SatGroup no_inc_group(const SatIncSolver_ptr) { error_unreachable_code(); }
void no_inc_destroy(const SatIncSolver_ptr, SatGroup) { error_unreachable_code(); }
SatSolveResult no_inc_solve(const SatIncSolver_ptr, const Olist_ptr) { error_unreachable_code(); }
// Unlike the defaults above, this one answers instead of raising an error: a caller may ask any
// incremental solver to track groups and learns from false that it does not. The flag setter below
// is likewise ignored without complaint.
bool no_inc_request(const SatIncSolver_ptr) { return false; }
void no_inc_flag(const SatIncSolver_ptr, bool) {}

// Only a concrete type may be destroyed.
void sat_solver_finalize(Object_ptr object, void*) {
  sat_solver_deinit(SAT_SOLVER(object));
  error_unreachable_code();
}
void sat_inc_solver_finalize(Object_ptr object, void*) {
  sat_inc_solver_deinit(SAT_INC_SOLVER(object));
  error_unreachable_code();
}

// Clearing the pointers after freeing is what makes the getters build a fresh list on the next
// request. Lists handed out by SatSolver_get_model and SatSolver_get_conflicts are the solver's
// own, so they are dangling after the next solve or after destruction.
void drop_caches(SatSolver_ptr self) {
  if (self->model != nullptr) Slist_destroy(self->model);
  self->model = nullptr;
  if (self->conflicts != nullptr) Slist_destroy(self->conflicts);
  self->conflicts = nullptr;
}

// The common frame of every solve: caches dropped, the call timed and logged.
template <typename Call>
SatSolveResult timed_solve(SatSolver_ptr self, Call&& call) {
  drop_caches(self);
  // Both flags start false for each solve. An answer reached without entering the solver leaves
  // them so, and then SatSolver_get_conflicts gives an empty list and
  // SatSolver_extract_interpolant gives null.
  self->solver_ran = false;
  self->refutation_ready = false;
  if (verbose(self)) Logger_log(MarvoEnv_get_logger(env_of(self)), "Invoking solver '%s'...\n", self->name);
  // The field holds the start stamp while the call runs and the elapsed time afterwards. With a
  // start of 1200 ms and an end of 3700 ms it ends as 2500, logged as 2.5 secs.
  self->solving_time = util_cpu_time();
  const SatSolveResult result = call();
  self->solving_time = util_cpu_time() - self->solving_time;
  if (verbose(self)) {
    Logger_log(MarvoEnv_get_logger(env_of(self)), "Solver '%s' returned after %f secs \n", self->name,
               static_cast<double>(self->solving_time) / 1000.0);
  }
  // Stored only once the call has returned; during the call the field still shows the previous
  // solve's result. The getters for model, values and interpolant decide by it whether they have
  // anything to give.
  self->last_result = result;
  return result;
}

}  // namespace

// Sets every field to a usable state, with slots that a concrete solver then overwrites. A derived
// init must therefore call this first and install its own finalize and operations afterwards, or
// they would be replaced by the defaults.
void sat_solver_init(SatSolver_ptr self, MarvoEnv_ptr env, const char* name) {
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = sat_solver_finalize;
  // A private copy, released in sat_solver_deinit, so the caller's string need not outlive the
  // solver.
  self->name = util_strsav(name != nullptr ? name : "Unknown");
  self->solving_time = 0;
  self->model = nullptr;
  self->conflicts = nullptr;
  self->groups = Olist_create();
  // Group -1 is the permanent group and must stay the first element, because
  // SatSolver_get_permanent_group reads the head of this list.
  Olist_append(self->groups, sat_group_cell(-1));
  self->unsat_groups = Olist_create();
  self->interpolation = false;
  self->add = no_add;
  self->set_polarity = no_set_polarity;
  // Null marks an operation as not provided. The public functions test for it: the two for
  // preferred variables raise an error, while a null get_cnf_value makes SatSolver_get_cnf_value
  // search the model instead.
  self->set_preferred_variables = nullptr;
  self->clear_preferred_variables = nullptr;
  self->solve_all_groups = no_solve;
  self->solve_all_groups_assume = no_solve_assume;
  self->make_model = no_list;
  self->get_cnf_var = no_cnf_var;
  self->get_cnf_value = nullptr;
  self->get_conflicts = no_list;
  self->set_random_mode = no_random;
  self->set_polarity_mode = no_set_mode;
  self->get_polarity_mode = no_get_mode;
  self->curr_itp_group = no_group;
  self->new_itp_group = no_group;
  self->extract_interpolant = no_itp;
  // Before the first solve this keeps the model and the interpolant null and each CNF value at -1.
  self->last_result = SAT_RESULT_ERROR;
  self->solver_ran = false;
  self->refutation_ready = false;
}

// The solver's own data goes first and the environment part last. The fields are reset to null as
// they are freed.
void sat_solver_deinit(SatSolver_ptr self) {
  MMfree(self->name);
  self->name = nullptr;
  drop_caches(self);
  Olist_destroy(self->groups);
  Olist_destroy(self->unsat_groups);
  self->groups = nullptr;
  self->unsat_groups = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

void sat_inc_solver_init(SatIncSolver_ptr self, MarvoEnv_ptr env, const char* name) {
  sat_solver_init(SAT_SOLVER(self), env, name);
  // Must follow the base init, which has just installed the finalizer of the plain solver.
  OBJECT(self)->finalize = sat_inc_solver_finalize;
  self->create_group = no_inc_group;
  self->destroy_group = no_inc_destroy;
  self->move_to_permanent_and_destroy_group = no_inc_destroy;
  self->solve_groups = no_inc_solve;
  self->solve_without_groups = no_inc_solve;
  self->track_groups = no_inc_request;
  self->set_decide_asked_groups_only = no_inc_flag;
}

void sat_inc_solver_deinit(SatIncSolver_ptr self) { sat_solver_deinit(SAT_SOLVER(self)); }

// ---- SatSolver ------------------------------------------------------------------

SatGroup SatSolver_get_permanent_group(SatSolver_ptr self) {
  return sat_cell_group(Oiter_element(Olist_first(self->groups)));
}

void SatSolver_add(SatSolver_ptr self, Be_Cnf_ptr cnf, SatGroup group) {
  // INT_MAX as the formula literal marks a constant. It is not passed to the solver here; it takes
  // effect when SatSolver_set_polarity is called for it.
  if (Be_Cnf_GetFormulaLiteral(cnf) == INT_MAX) return;
  self->add(self, cnf, group);
}

void SatSolver_set_polarity(SatSolver_ptr self, Be_Cnf_ptr cnf, int polarity, SatGroup group) {
  if (polarity != 1 && polarity != -1) error_unreachable_code();
  if (Be_Cnf_GetFormulaLiteral(cnf) != INT_MAX) {
    self->set_polarity(self, cnf, polarity, group);
    return;
  }
  // A constant: true without clauses, false as the single empty clause.
  const int effective = Slist_is_empty(Be_Cnf_GetClausesList(cnf)) ? polarity : -polarity;
  // The polarity flips the constant. False (one empty clause) with polarity -1 gives 1, which
  // constrains nothing; false with polarity 1, or true with polarity -1, gives -1 and makes the
  // group unsatisfiable.
  if (effective == 1) {
    if (verbose(self)) Logger_log(MarvoEnv_get_logger(env_of(self)), "The true constant has been added to a solver\n");
    return;
  }
  if (verbose(self)) Logger_log(MarvoEnv_get_logger(env_of(self)), "The false constant has been added to a solver\n");
  // With interpolation on, the contradiction has to reach the solver itself: an answer taken from
  // unsat_groups runs no solver and so leaves no refutation to interpolate from.
  if (self->interpolation) {
    self->set_polarity(self, cnf, polarity, group);
  } else if (!Olist_contains(self->unsat_groups, sat_group_cell(group))) {
    // A group is entered once however many false constants it receives.
    Olist_prepend(self->unsat_groups, sat_group_cell(group));
  }
}

void SatSolver_set_preferred_variables(SatSolver_ptr self, Slist_ptr vars) {
  if (self->set_preferred_variables == nullptr) error_unreachable_code();
  self->set_preferred_variables(self, vars);
}

void SatSolver_clear_preferred_variables(SatSolver_ptr self) {
  if (self->clear_preferred_variables == nullptr) error_unreachable_code();
  self->clear_preferred_variables(self);
}

SatSolveResult SatSolver_solve_all_groups(SatSolver_ptr self) {
  return timed_solve(self, [&]() {
    // All groups are asked for together, so one group known to be false settles the answer without
    // running the solver. The result is still recorded by timed_solve like any other.
    if (!Olist_is_empty(self->unsat_groups)) return SAT_RESULT_UNSAT;
    return self->solve_all_groups(self);
  });
}

SatSolveResult SatSolver_solve_all_groups_assume(SatSolver_ptr self, Slist_ptr assumptions) {
  return timed_solve(self, [&]() { return self->solve_all_groups_assume(self, assumptions); });
}

// The model is built on the first request after a satisfiable solve and then reused. The caller
// must not destroy the list.
Slist_ptr SatSolver_get_model(SatSolver_ptr self) {
  if (self->last_result != SAT_RESULT_SAT) return nullptr;
  if (self->model == nullptr) self->model = self->make_model(self);
  return self->model;
}

// Returns 1 for true, 0 for false and -1 when there is no satisfiable result or the variable is
// not in the model.
int SatSolver_get_cnf_value(SatSolver_ptr self, int cnf_var) {
  if (self->last_result != SAT_RESULT_SAT) return -1;
  if (self->get_cnf_value != nullptr) return self->get_cnf_value(self, cnf_var);
  Siter it;
  SLIST_FOREACH(SatSolver_get_model(self), it) {
    const int lit = static_cast<int>(reinterpret_cast<std::intptr_t>(Siter_element(it)));
    // The model lists signed literals. For cnf_var 7, an element 7 yields 1 and an element -7
    // yields 0.
    if (lit == cnf_var || lit == -cnf_var) return lit > 0 ? 1 : 0;
  }
  return -1;
}

Slist_ptr SatSolver_get_conflicts(SatSolver_ptr self) {
  // An answer given without running the solver has no conflict of its own:
  // what the solver holds belongs to an earlier solve.
  if (self->conflicts == nullptr) {
    // Either list becomes the solver's property and is freed by drop_caches, so the slot has to
    // return one that may be destroyed. An empty list is cached too.
    self->conflicts = self->solver_ran ? self->get_conflicts(self) : Slist_create();
  }
  return self->conflicts;
}

int SatSolver_get_cnf_var(SatSolver_ptr self, int var) { return self->get_cnf_var(self, var); }
std::int64_t SatSolver_get_last_solving_time(SatSolver_ptr self) { return self->solving_time; }
void SatSolver_set_random_mode(SatSolver_ptr self, double seed) { self->set_random_mode(self, seed); }
void SatSolver_set_polarity_mode(SatSolver_ptr self, SatPolarityMode mode) { self->set_polarity_mode(self, mode); }
SatPolarityMode SatSolver_get_polarity_mode(SatSolver_ptr self) { return self->get_polarity_mode(self); }
SatGroup SatSolver_curr_itp_group(SatSolver_ptr self) { return self->curr_itp_group(self); }

SatGroup SatSolver_new_itp_group(SatSolver_ptr self) {
  // Set before the first interpolation group exists and not reset by later solves; from then on
  // SatSolver_set_polarity sends false constants to the solver.
  self->interpolation = true;
  return self->new_itp_group(self);
}

SatItpTerm SatSolver_extract_interpolant(SatSolver_ptr self, int count, SatGroup* itp_groups,
                                         const SatItpCallbacks* callbacks, void* user_data) {
  // An unsatisfiable answer alone is not enough: the last solve must also have left a refutation,
  // which a shortcut through unsat_groups does not.
  if (self->last_result != SAT_RESULT_UNSAT || !self->refutation_ready) return nullptr;
  return self->extract_interpolant(self, count, itp_groups, callbacks, user_data);
}

const char* SatSolver_get_name(SatSolver_ptr self) { return self->name; }

void SatSolver_destroy(SatSolver_ptr self) {
  // Environment, verbosity and logger are fetched up front because the closing message is written
  // when self no longer exists.
  MarvoEnv_ptr env = env_of(self);
  auto opts = MarvoEnv_get_opts_handler(env);
  const bool talk = opts != nullptr && opt_verbose_level_gt(opts, 0);
  auto log = MarvoEnv_get_logger(env);
  if (talk) Logger_log(log, "Destroying a SAT solver instance '%s'\n", self->name);
  Object_destroy(OBJECT(self), nullptr);
  if (talk) Logger_log(log, "Done\n");
}

// ---- SatIncSolver -------------------------------------------------------------------

SatGroup SatIncSolver_create_group(SatIncSolver_ptr self) { return self->create_group(self); }

void SatIncSolver_destroy_group(SatIncSolver_ptr self, SatGroup group) {
  // The permanent group lives as long as the solver, so asking to destroy it is a caller's error.
  if (group == -1) error_unreachable_code();
  self->destroy_group(self, group);
}

void SatIncSolver_move_to_permanent_and_destroy_group(SatIncSolver_ptr self, SatGroup group) {
  if (group == -1) error_unreachable_code();
  self->move_to_permanent_and_destroy_group(self, group);
}

SatSolveResult SatIncSolver_solve_groups(SatIncSolver_ptr self, Olist_ptr groups) {
  return timed_solve(SAT_SOLVER(self), [&]() { return self->solve_groups(self, groups); });
}

SatSolveResult SatIncSolver_solve_without_groups(SatIncSolver_ptr self, Olist_ptr groups) {
  return timed_solve(SAT_SOLVER(self), [&]() { return self->solve_without_groups(self, groups); });
}

bool SatIncSolver_track_groups(SatIncSolver_ptr self) { return self->track_groups(self); }
void SatIncSolver_set_decide_asked_groups_only(SatIncSolver_ptr self, bool on) {
  self->set_decide_asked_groups_only(self, on);
}

// The plain destroy suffices, since Object_destroy goes through the finalize slot that the
// concrete type installed.
void SatIncSolver_destroy(SatIncSolver_ptr self) { SatSolver_destroy(SAT_SOLVER(self)); }
