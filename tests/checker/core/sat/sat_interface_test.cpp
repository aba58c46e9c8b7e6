// The SAT interface: solver names and the factory, constant problems,
// caching of models and conflicts, and the defined answers where a model
// or an interpolant does not exist.
#include <algorithm>
#include <new>

#include "sat_fixture.h"
#include "teld_test_alloc_limit.h"

using namespace sattest2;

namespace {

// Matching ignores case but covers the whole name, and a match yields the one canonical spelling.
// A trailing blank, a bare prefix, an unknown name and a null pointer all come back as null rather
// than as an error.
TEST(SatNames, NormalizeListAndString) {
  for (const char* name : {"TinSat", "tinsat", "TINSAT", "tInSaT"}) {
    EXPECT_STREQ(Sat_NormalizeSatSolverName(name), "TinSat") << name;
  }
  for (const char* name : {"ZChaff", "", "TinSat ", "Tin"}) {
    EXPECT_EQ(Sat_NormalizeSatSolverName(name), nullptr) << name;
  }
  EXPECT_EQ(Sat_NormalizeSatSolverName(nullptr), nullptr);
  // The string is allocated for the caller, who must release it with MMfree. A blank follows each
  // name, the last one included, so both expected texts have a blank after TinSat.
  char* s = Sat_GetAvailableSolversString();
  EXPECT_STREQ(s, "TinSat ");
  MMfree(s);
  EXPECT_EQ(teld_written_text([](std::FILE* f) { Sat_PrintAvailableSolvers(f); }),
            "The available SAT solvers are: TinSat \n");
}

class SatInterfaceTest : public SatTest {};

// The built-in solver that cannot be made for lack of memory (its clause
// arena takes four mebibytes) is out of memory, not a missing solver: a
// check would otherwise go on without it. Nothing stays allocated, and an
// unknown name is still just missing.
TEST_F(SatInterfaceTest, ASolverWithoutMemoryIsOutOfMemory) {
  // The cap lies below what the arena alone needs, so each of the four factory calls for the
  // built-in solver has to fail, with or without proofs.
  AllocationLimit limit(kMiB);
  EXPECT_THROW(Sat_CreateNonIncSolver(env, "TinSat"), std::bad_alloc);
  EXPECT_THROW(Sat_CreateIncSolver(env, "tinsat"), std::bad_alloc);
  EXPECT_THROW(Sat_CreateNonIncProofSolver(env, "TinSat"), std::bad_alloc);
  EXPECT_THROW(Sat_CreateIncProofSolver(env, "TinSat"), std::bad_alloc);
  EXPECT_EQ(Sat_CreateIncSolver(env, "zchaff"), nullptr);
}

TEST_F(SatInterfaceTest, FactoryNamesAndLogs) {
  EXPECT_EQ(Sat_CreateIncSolver(env, "zchaff"), nullptr);
  EXPECT_EQ(Sat_CreateNonIncSolver(env, "minisat"), nullptr);
  // Verbosity is raised only after the two lookups above, so their failures leave no trace in the
  // text compared at the end.
  set_verbose_level(opts, 1);
  SatIncSolver_ptr s = Sat_CreateIncSolver(env, "tinsat");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(SatSolver_get_name(SAT_SOLVER(s)), "TinSat");
  // Creation messages quote the name as the caller typed it, while the destruction message uses
  // the solver's own name: hence 'tinsat' and 'ZCHAFF', but 'TinSat' in the log.
  EXPECT_EQ(Sat_CreateNonIncSolver(env, "ZCHAFF"), nullptr);
  SatIncSolver_destroy(s);
  EXPECT_EQ(log_text(),
            "Creating an incremental SAT solver instance 'tinsat'...\n"
            "Created an incremental SAT solver instance 'tinsat'\n"
            "Creating a SAT solver instance 'ZCHAFF' ...\n"
            "Failed: 'ZCHAFF' is not available\n"
            "Destroying a SAT solver instance 'TinSat'\n"
            "Done\n");
}

TEST_F(SatInterfaceTest, FreshSolver) {
  SatSolver_ptr s = Sat_CreateNonIncSolver(env, "TinSat");
  EXPECT_EQ(Olist_get_size(s->groups), 1);
  EXPECT_EQ(SatSolver_get_permanent_group(s), -1);
  EXPECT_EQ(SatSolver_curr_itp_group(s), 0);
  EXPECT_EQ(SatSolver_get_polarity_mode(s), SAT_POLARITY_FALSE);
  // A factor of zero does not bring back the initial SAT_POLARITY_FALSE: it selects the phase
  // mode, and a nonzero factor selects the random one. An explicit mode set afterwards replaces
  // either.
  SatSolver_set_random_mode(s, 0.0);
  EXPECT_EQ(SatSolver_get_polarity_mode(s), SAT_POLARITY_PHASE);
  SatSolver_set_random_mode(s, 3.5);
  EXPECT_EQ(SatSolver_get_polarity_mode(s), SAT_POLARITY_RANDOM);
  SatSolver_set_polarity_mode(s, SAT_POLARITY_TRUE);
  EXPECT_EQ(SatSolver_get_polarity_mode(s), SAT_POLARITY_TRUE);
  // No model before any solve.
  EXPECT_EQ(SatSolver_get_model(s), nullptr);
  SatSolver_destroy(s);
}

TEST_F(SatInterfaceTest, ConstantProblems) {
  SatSolver_ptr s = Sat_CreateNonIncSolver(env, "TinSat");
  TinSat_ptr h = sat_tinsat_get_handle(SAT_TINSAT(s));
  // INT_MAX as the formula literal marks a constant, and the clause list tells which: no clauses
  // is true, a single empty clause is false.
  Be_Cnf_ptr truth = make_cnf({}, INT_MAX);
  Be_Cnf_ptr falsity = make_cnf({{}}, INT_MAX);
  SatSolver_add(s, falsity, -1);  // adds nothing
  // True forced true and false forced false ask for nothing new, so no clause appears and the
  // problem stays satisfiable.
  SatSolver_set_polarity(s, truth, 1, -1);
  SatSolver_set_polarity(s, falsity, -1, -1);
  EXPECT_EQ(TinSat_Nof_Clauses(h), 0u);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SAT);
  SatSolver_set_polarity(s, falsity, 1, -1);
  EXPECT_EQ(TinSat_Nof_Clauses(h), 0u);
  // Unsatisfiable at once, with no solver run and no variable made.
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSAT);
  // The contradiction sits in the permanent group, so asking again gives the same answer.
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSAT);
  EXPECT_GE(SatSolver_get_last_solving_time(s), 0);
  EXPECT_EQ(TinSat_Nof_Variables(h), 0);
  EXPECT_EQ(SatSolver_get_model(s), nullptr);
  SatSolver_destroy(s);

  // A new solver is needed because the first is unsatisfiable for good and could not show that
  // this call alone causes the result.
  SatSolver_ptr t = Sat_CreateNonIncSolver(env, "TinSat");
  SatSolver_set_polarity(t, truth, -1, -1);  // true forced false
  EXPECT_EQ(SatSolver_solve_all_groups(t), SAT_RESULT_UNSAT);
  SatSolver_destroy(t);
  Be_Cnf_Delete(truth);
  Be_Cnf_Delete(falsity);
}

TEST_F(SatInterfaceTest, ModelsAreCachedPerSolveAndOnlyAfterSat) {
  SatSolver_ptr s = Sat_CreateNonIncSolver(env, "TinSat");
  // The first two clauses together force 2: if 1 is true the second needs it, if 1 is false the
  // first does. The model can therefore be checked for 2, while the values of 1, 3 and 4 are left
  // open.
  add(s, {{1, 2}, {-1, 2}, {3, -4}});
  ASSERT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SAT);
  Slist_ptr model = SatSolver_get_model(s);
  // The same pointer comes back until the next solve. The list belongs to the solver, so the test
  // never destroys it.
  EXPECT_EQ(SatSolver_get_model(s), model);
  std::vector<int> lits = to_vector(model);
  EXPECT_EQ(lits.size(), 4u);
  EXPECT_NE(std::find(lits.begin(), lits.end(), 2), lits.end());
  ASSERT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SAT);
  Slist_ptr second = SatSolver_get_model(s);
  EXPECT_EQ(to_vector(second).size(), 4u);
  // After an unsatisfiable solve the model is absent, never stale values.
  add(s, {{-2}});
  // Each model had 2 true, so the added unit clause leaves none.
  ASSERT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSAT);
  EXPECT_EQ(SatSolver_get_model(s), nullptr);
  SatSolver_destroy(s);
}

TEST_F(SatInterfaceTest, ConflictsBelongToTheirSolve) {
  SatSolver_ptr s = Sat_CreateNonIncSolver(env, "TinSat");
  add(s, {{-1, -2}, {-3, 4}});
  Slist_ptr assume = Slist_create();
  // Assuming 1 and 2 together violates the first clause. The conflict lists the assumptions with
  // the sign they were given, not negated, and is sorted before comparing so that its order does
  // not matter.
  Slist_push(assume, cell(2));
  Slist_push(assume, cell(1));
  EXPECT_EQ(SatSolver_solve_all_groups_assume(s, assume), SAT_RESULT_UNSAT);
  std::vector<int> first = to_vector(SatSolver_get_conflicts(s));
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<int>{1, 2}));
  EXPECT_EQ(SatSolver_get_conflicts(s), SatSolver_get_conflicts(s));
  Slist_clear(assume);
  // Assuming 3 forces 4 through the second clause, against the assumed -4. The result must hold
  // these two and nothing of the earlier 1 and 2.
  Slist_push(assume, cell(-4));
  Slist_push(assume, cell(3));
  EXPECT_EQ(SatSolver_solve_all_groups_assume(s, assume), SAT_RESULT_UNSAT);
  std::vector<int> second = to_vector(SatSolver_get_conflicts(s));
  std::sort(second.begin(), second.end());
  EXPECT_EQ(second, (std::vector<int>{-4, 3}));
  // The false constant answers without a solver run: no stale conflicts.
  Be_Cnf_ptr falsity = make_cnf({{}}, INT_MAX);
  SatSolver_set_polarity(s, falsity, 1, -1);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_UNSAT);
  // With no conflict to report the answer is an empty list, unlike the model, which is null when
  // absent.
  EXPECT_TRUE(Slist_is_empty(SatSolver_get_conflicts(s)));
  Be_Cnf_Delete(falsity);
  Slist_destroy(assume);
  SatSolver_destroy(s);
}

TEST_F(SatInterfaceTest, PreferredVariablesOnlyOfKnownVariables) {
  SatSolver_ptr s = Sat_CreateNonIncSolver(env, "TinSat");
  add(s, {{1, 2}});
  Slist_ptr vars = Slist_create();
  Slist_push(vars, cell(7));  // unknown: skipped, not created
  Slist_push(vars, cell(2));
  SatSolver_set_preferred_variables(s, vars);
  // The clause brought in variables 1 and 2; creating one for 7 would raise the count.
  EXPECT_EQ(TinSat_Nof_Variables(sat_tinsat_get_handle(SAT_TINSAT(s))), 2);
  EXPECT_EQ(SatSolver_solve_all_groups(s), SAT_RESULT_SAT);
  SatSolver_clear_preferred_variables(s);
  Slist_destroy(vars);
  SatSolver_destroy(s);
}

TEST_F(SatInterfaceTest, AbstractSolversCannotBeUsedOrDestroyed) {
  // The death test runs its block in a child process, so the exit with status 4 does not end the
  // test run. Only the base initialiser has been applied, so no concrete solver stands behind the
  // solve call.
  EXPECT_EXIT(
      {
        SatSolver_TAG abstract;
        sat_solver_init(&abstract, env, nullptr);
        SatSolver_solve_all_groups(&abstract);
      },
      testing::ExitedWithCode(4), "");
  // Destroying needs a concrete type just as solving does: the base incremental initialiser alone
  // leaves an object whose destruction ends the process.
  EXPECT_EXIT(
      {
        auto abstract = static_cast<SatIncSolver_ptr>(MMalloc(sizeof(SatIncSolver_TAG)));
        sat_inc_solver_init(abstract, env, "x");
        SatIncSolver_destroy(abstract);
      },
      testing::ExitedWithCode(4), "");
}

}  // namespace
