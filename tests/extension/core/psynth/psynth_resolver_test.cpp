// The resolver: regions of problems solved by SAT BMC against brute force,
// the engine corrections, the refusals and their messages, and a fatal
// report inside the search that leaves the problem unsolved and the bound
// option as it was.
#include <string>
#include <vector>

#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "extension/core/psynth/psynth_bmc_fixture.h"
#include "teld_test_logged.h"

namespace {

class PSynthResolverTest : public ParamBmcTest {
 protected:
  void TearDown() override {
    for (PSynthProblem_ptr p : problems_made) PSynthProblem_destroy(p);
    problems_made.clear();
    ParamBmcTest::TearDown();
  }
  PSynthProblem_ptr problem(Prop_ptr prop, const std::vector<node_ptr>& params, int monotonicity = 0) {
    PSynthProblem_ptr p =
        PSynthProblem_create(env, atom_named("s"), Nil, list(params), 0, monotonicity, prop, PSYNTH_OPT_NONE, Nil);
    problems_made.push_back(p);
    return p;
  }
  PSynthOptions bmc_options(bool rewrite) {
    PSynthOptions o;
    PSynth_init_options(&o);
    o.engine = PSYNTH_ENGINE_BMC;
    o.rewrite = rewrite;
    return o;
  }
  // What the logger wrote while body ran.
  template <typename Body>
  std::string logged(Body&& body) {
    return teld_logged(env, std::forward<Body>(body));
  }
  int resolve(PSynthProblem_ptr p, const PSynthOptions* o) {
    int status = -1;
    if (!guarded([&] { status = PSynth_resolve_problem(p, o); })) return -1;
    out_text();
    return status;
  }

  std::vector<PSynthProblem_ptr> problems_made;
};

TEST_F(PSynthResolverTest, RegionsOfBmcProblemsAgreeWithBruteForce) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  set_bmc_pb_length(opts, 8);
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  const std::vector<node_ptr> formulas = {
      op(OP_FUTURE, v("y")),
      op(OP_GLOBAL, op(IMPLIES, v("x"), op(OP_FUTURE, v("y")))),
      op(OP_GLOBAL, op(NOT, op(AND, v("x"), v("y")))),
  };
  for (bool rewrite : {false, true}) {
    for (node_ptr formula : formulas) {
      PSynthProblem_ptr p = problem(property(formula, Prop_Ltl), params);
      const PSynthOptions o = bmc_options(rewrite);
      // With rewriting, a property of invariant shape goes to IC3, whose
      // region holds on every path.
      ASSERT_EQ(resolve(p, &o), 0) << text_of(formula);
      node_ptr r = PSynthProblem_get_region(p);
      ASSERT_NE(r, Nil);
      if (!rewrite) {
        EXPECT_FALSE(PSynthProblem_is_region_complete(p));
      }
      for (unsigned bits = 0; bits < 8; ++bits) {
        EXPECT_EQ(eval(r, params, bits), holds_under(formula, params, bits)) << text_of(formula) << " " << bits;
      }
    }
  }
}

TEST_F(PSynthResolverTest, SolvedProblemsAndRefusals) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  set_verbose_level(opts, 1);
  PSynthProblem_ptr solved = problem(property(op(OP_FUTURE, v("y")), Prop_Ltl), {v("p")});
  PSynthProblem_set_region(solved, v("p"));
  const PSynthOptions o = bmc_options(false);
  std::string log = logged([&] { EXPECT_EQ(resolve(solved, &o), 0); });
  EXPECT_EQ(log, "Parameter Synthesis: Problem named s already solved\n");
  EXPECT_EQ(PSynthProblem_get_region(solved), v("p"));

  // An invariant under engine 2 is sent to IC3 when rewriting.
  PSynthProblem_ptr inv = problem(property(op(NOT, v("x")), Prop_Invar), {v("p")});
  const PSynthOptions rw = bmc_options(true);
  log = logged([&] { EXPECT_EQ(resolve(inv, &rw), 0); });
  EXPECT_TRUE(has(log, "Parameter Synthesis: Forced engine to be IC3\n")) << log;
  // x becomes true exactly when p holds.
  ASSERT_NE(PSynthProblem_get_region(inv), Nil);
  for (unsigned bits = 0; bits < 2; ++bits) {
    EXPECT_EQ(eval(PSynthProblem_get_region(inv), {v("p")}, bits), bits == 0);
  }
  EXPECT_TRUE(PSynthProblem_is_region_complete(inv));
  // Under engine 4 (SMT BMC) the same invariant goes to the SMT IC3 engine.
  PSynthProblem_ptr inv_smt = problem(property(op(NOT, v("x")), Prop_Invar), {v("p")});
  PSynthOptions rw_smt = bmc_options(true);
  rw_smt.engine = PSYNTH_ENGINE_BMC_SMT;
  log = logged([&] { EXPECT_EQ(resolve(inv_smt, &rw_smt), 0); });
  EXPECT_TRUE(has(log, "Parameter Synthesis: Forced engine to be IC3\n")) << log;
  ASSERT_NE(PSynthProblem_get_region(inv_smt), Nil);
  for (unsigned bits = 0; bits < 2; ++bits) {
    EXPECT_EQ(eval(PSynthProblem_get_region(inv_smt), {v("p")}, bits), bits == 0);
  }

  // The BMC search takes universal problems with complete regions only.
  PSynthProblem_ptr existential = PSynthProblem_create(env, atom_named("e"), Nil, list({v("p")}), 1, 0,
                                                       property(op(OP_FUTURE, v("y")), Prop_Ltl), PSYNTH_OPT_NONE, Nil);
  problems_made.push_back(existential);
  log = logged([&] { EXPECT_EQ(resolve(existential, &o), 1); });
  EXPECT_TRUE(has(log, "need a universal problem and a complete region")) << log;
  PSynthOptions incomplete = bmc_options(false);
  incomplete.complete = false;
  PSynthProblem_ptr partial = problem(property(op(OP_FUTURE, v("y")), Prop_Ltl), {v("p")});
  log = logged([&] { EXPECT_EQ(resolve(partial, &incomplete), 1); });
  EXPECT_TRUE(has(log, "need a universal problem and a complete region")) << log;
  set_verbose_level(opts, 0);
}

TEST_F(PSynthResolverTest, NonBooleanParameters) {
  // An integer parameter: refused before anything is built.
  ASSERT_EQ(flatten("MODULE main\nFROZENVAR i : integer;\nVAR x : boolean;\n"), 0) << err_text();
  set_verbose_level(opts, 1);
  const PSynthOptions o = bmc_options(false);
  Prop_ptr ltl = Prop_create_partial(env, op(OP_FUTURE, v("x")), Prop_Ltl);
  PSynthProblem_ptr integer = problem(ltl, {v("i")});
  std::string log = logged([&] { EXPECT_EQ(resolve(integer, &o), 1); });
  EXPECT_EQ(log,
            "Parameter Synthesis: Problem named s\n"
            "Parameter Synthesis: The property cannot be converted into a pure\n"
            "Parameter Synthesis: invariant property, and some of the parameter\n"
            "Parameter Synthesis: variables are not pure boolean variables\n"
            "Parameter Synthesis: Feature not yet supported\n");
  set_verbose_level(opts, 0);
  PSynthProblem_destroy(integer);
  problems_made.clear();
  Prop_destroy(ltl);
}

TEST_F(PSynthResolverTest, EnumerativeParameters) {
  ASSERT_TRUE(
      load_be("MODULE main\nFROZENVAR k : 0..3; e : {lo, hi}; p : boolean;\nVAR x : 0..3;\n"
              "ASSIGN init(x) := k; next(x) := x;\n"))
      << problems;
  const PSynthOptions o = bmc_options(false);
  set_bmc_pb_length(opts, 3);
  // Enumerative values go into the cubes as equalities: the region is k = 0.
  PSynthProblem_ptr range = problem(property(op(OP_FUTURE, op(EQUAL, v("x"), num(0))), Prop_Ltl), {v("k")});
  EXPECT_EQ(resolve(range, &o), 0);
  node_ptr r = PSynthProblem_get_region(range);
  ASSERT_NE(r, Nil);
  EXPECT_EQ(text_of(bdd_simplification(env, r, PSynthProblem_get_params(range))), "k = 0");

  set_verbose_level(opts, 1);
  PSynthProblem_ptr enumerative =
      problem(property(op(OP_FUTURE, op(EQUAL, v("x"), num(0))), Prop_Ltl), {v("e"), v("p")}, PSYNTH_MONO_NEG);
  const std::string log = logged([&] { resolve(enumerative, &o); });
  set_verbose_level(opts, 0);
  EXPECT_TRUE(has(log, "Switching to a not monotonic problem since the parameters are NOT pure boolean\n")) << log;
}

// A fatal report inside the search: no region, the problem unsolved, the
// bound option back to its value and every copy released (the sanitizers
// see no leak and no use after free).
TEST_F(PSynthResolverTest, FatalReportInsideTheSearch) {
  ASSERT_TRUE(load_be(kParamModel)) << problems;
  set_bmc_pb_length(opts, 7);
  // A formula over a name the model does not declare fails in the search.
  Prop_ptr bad = property(op(OP_FUTURE, v("nowhere")), Prop_Ltl);
  PSynthProblem_ptr p = problem(bad, {v("p")});
  const PSynthOptions o = bmc_options(false);
  EXPECT_EQ(resolve(p, &o), 1);
  EXPECT_EQ(PSynthProblem_get_region(p), Nil);
  EXPECT_EQ(get_bmc_pb_length(opts), 7);
  EXPECT_NE(err_text(), "");
}

}  // namespace
