// The requirement properties: their kinds, their formulas, the mixing of
// CTL with LTL, the engine names, the pre-checks and the result printers.
#include "reqan_fixture.h"

#include "checker/core/compile/cmp_struct.h"

namespace {

// Checks how requirement properties are built, named, screened and reported, without running an
// engine. Each test starts with a proxy over two free booleans, parses requirements with req,
// groups them with set_of and passes them to the Reqan functions. Built properties go through
// keep, so TearDown destroys them before the proxy and the sets. Calls expected to raise an error
// run under ErrorMgr_protect. Reading err_text or out_text also empties it, so each comparison
// sees only what was written since the last read.
class ReqanPropsTest : public ReqanTest {
 protected:
  void SetUp() override {
    ReqanTest::SetUp();
    ASSERT_TRUE(make_proxy("MODULE main\nVAR a : boolean; b : boolean;\n"));
  }
  std::string formula(Prop_ptr p) { return text_of(Prop_get_expr(p)); }
};

// The consistency and possibility formulas are negated, so a counterexample is the witness sought:
// for {G a, F b} the property is !(G a & F b), and a trace that breaks it satisfies both
// requirements. An assertion becomes an implication written as !requirements | assertion.
TEST_F(ReqanPropsTest, KindsAndFormulasOfTheThreeQuestions) {
  struct Case {
    const char* what;
    std::function<Prop_ptr()> build;
    PropType kind;
    const char* text;
  };
  Prop_ptr ga = req("G a");
  Prop_ptr fb = req("F b");
  Prop_ptr inv_a = req("a", Prop_Invar);
  Prop_ptr inv_b = req("b", Prop_Invar);
  Prop_ptr ctl = req("AF b", Prop_Ctl);
  // The builders are wrapped in lambdas so that each one runs inside ErrorMgr_protect in the loop
  // below, not while this table is being filled.
  const std::vector<Case> cases = {
      {"consistency of LTL",
       [&] {
         return Reqan_get_conjunction(env, set_of({ga, fb}));
       },
       Prop_Ltl, "!(G a & F b)"},
      {"invariants alone stay invariants",
       [&] {
         return Reqan_get_conjunction(env, set_of({inv_a, inv_b}));
       },
       Prop_Invar, "!(a & b)"},
      {"one LTL among invariants makes each a G formula",
       [&] {
         // The single LTL member lifts the kind of the whole set: a and b become G a and G b. The
         // conjunction nests to the left in the order in which the members were added.
         return Reqan_get_conjunction(env, set_of({inv_a, fb, inv_b}));
       },
       Prop_Ltl, "!((G a & F b) & G b)"},
      {"an empty set has no kind", [&] { return Reqan_get_conjunction(env, set_of({})); }, Prop_NoType, "FALSE"},
      {"possibility", [&] { return Reqan_get_possibility(env, set_of({ga}), fb); }, Prop_Ltl, "!(F b & G a)"},
      {"possibility without requirements", [&] { return Reqan_get_possibility(env, set_of({}), fb); }, Prop_Ltl,
       "!(F b)"},
      {"an invariant scenario with CTL requirements is AG",
       [&] { return Reqan_get_possibility(env, set_of({ctl}), inv_a); }, Prop_Ctl, "!(AG a & AF b)"},
      {"assertion", [&] { return Reqan_get_assertion(env, set_of({ga}), fb); }, Prop_Ltl, "!(G a) | F b"},
      {"assertion without requirements is the assertion", [&] { return Reqan_get_assertion(env, set_of({}), fb); },
       Prop_Ltl, "F b"},
      {"an invariant assertion under LTL requirements", [&] { return Reqan_get_assertion(env, set_of({fb}), inv_a); },
       Prop_Ltl, "!(F b) | G a"},
  };
  for (const Case& c : cases) {
    Prop_ptr p = nullptr;
    // A failed build leaves p null, so the test must stop here, before the getters below read it.
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { p = keep(c.build()); })) << c.what << ": " << err_text();
    EXPECT_EQ(Prop_get_type(p), c.kind) << c.what;
    // Building does not check anything: the status is still unchecked and the index is -1.
    EXPECT_EQ(Prop_get_status(p), Prop_Unchecked) << c.what;
    EXPECT_EQ(Prop_get_index(p), -1) << c.what;
    // Printing parenthesises differently from the way the cases are
    // written: compare without blanks and parentheses.
    auto bare = [](std::string t) {
      // For example, "!(G a & F b)" becomes "!Ga&Fb". The comparison thus covers operators,
      // operands and their order, but not grouping; the failure message prints the full formula.
      std::string o;
      for (char ch : t) {
        if (ch != ' ' && ch != '(' && ch != ')') o += ch;
      }
      return o;
    };
    EXPECT_EQ(bare(formula(p)), bare(c.text)) << c.what << ": " << formula(p);
  }
}

// The message names the kind that arrives second, so the order of the members matters: {ctl, ltl}
// complains about LTL and {ltl, ctl} about CTL. A possibility visits its scenario first, so there
// the CTL requirement is the late one.
TEST_F(ReqanPropsTest, MixingCtlWithLtlIsAFatalError) {
  Prop_ptr ctl = req("AG a", Prop_Ctl);
  Prop_ptr ltl = req("F b");
  struct Case {
    const char* what;
    std::function<void()> build;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"an LTL scenario is visited before CTL requirements",
       [&] { keep(Reqan_get_possibility(env, set_of({ctl}), ltl)); },
       "CTL can occur only with other CTL or INVAR properties"},
      {"LTL after CTL",
       [&] {
         keep(Reqan_get_conjunction(env, set_of({ctl, ltl})));
       },
       "LTL/PSL can occur only with other LTL/PSL/INVAR properties"},
      {"CTL after LTL",
       [&] {
         keep(Reqan_get_conjunction(env, set_of({ltl, ctl})));
       },
       "CTL can occur only with other CTL or INVAR properties"},
  };
  for (const Case& c : cases) {
    // Only req and keep add to made. The sets built by the lambdas go to sets, so an unchanged
    // size shows that the error came before keep was reached.
    const size_t before = made.size();
    EXPECT_FALSE(ErrorMgr_protect(errmgr, c.build)) << c.what;
    EXPECT_NE(err_text().find(c.message), std::string::npos) << c.what;
    EXPECT_EQ(made.size(), before) << c.what << ": nothing built";
  }
}

TEST_F(ReqanPropsTest, EngineNames) {
  // Names match exactly: another case, a trailing blank, an empty text and null all give 0, the
  // code for no engine.
  const std::vector<std::pair<const char*, int>> cases = {{"bdd", 1},   {"sat", 2}, {"ic3", 3},  {"zolt", 4},
                                                          {"kzeno", 5}, {"BDD", 0}, {"bdd ", 0}, {"", 0}};
  for (const auto& [text, code] : cases) EXPECT_EQ(Reqan_engine_from_string(text), code) << text;
  EXPECT_EQ(Reqan_engine_from_string(nullptr), 0);
}

TEST_F(ReqanPropsTest, ResultPrinters) {
  Prop_ptr p = keep(Prop_create_partial(env, T(), Prop_Ltl));
  // No check runs here; the trace number and the statuses are set by hand, and the number appears
  // in the possibility and assertion lines.
  Prop_set_trace(p, 1);
  struct Case {
    int (*show)(MarvoEnv_ptr, Prop_ptr);
    Prop_Status status;
    const char* line;
  };
  const std::vector<Case> cases = {
      {Reqan_show_consistency_result, Prop_Unchecked, "ReqAn: could not find if requisites are consistent or not\n"},
      {Reqan_show_consistency_result, Prop_True, "ReqAn: given requisites are NOT consistent\n"},
      {Reqan_show_consistency_result, Prop_False, "ReqAn: given requisites are consistent\n"},
      {Reqan_show_possibility_result, Prop_Unchecked, "ReqAn: cannot say if possibility exists\n"},
      {Reqan_show_possibility_result, Prop_True, "ReqAn: possibility does not exist\n"},
      {Reqan_show_possibility_result, Prop_False, "ReqAn: possibility exists, and trace 1 is a witness\n"},
      {Reqan_show_assertion_result, Prop_Unchecked, "ReqAn: cannot say if assertion holds\n"},
      {Reqan_show_assertion_result, Prop_True, "ReqAn: assertion holds\n"},
      {Reqan_show_assertion_result, Prop_False, "ReqAn: assertion does not hold, and trace 1 is a ctx\n"},
  };
  // Drops earlier output, so that the first case compares its own line alone.
  out_text();
  for (const Case& c : cases) {
    Prop_set_status(p, c.status);
    EXPECT_EQ(c.show(env, p), 0);
    EXPECT_EQ(out_text(), c.line);
  }
  // For a status outside the three above the printers differ: consistency prints an error and
  // returns 1, while assertion prints nothing and returns 0.
  Prop_set_status(p, static_cast<Prop_Status>(5));
  EXPECT_EQ(Reqan_show_consistency_result(env, p), 1);
  EXPECT_EQ(out_text(), "ReqAn: an error occurred\n");
  EXPECT_EQ(Reqan_show_assertion_result(env, p), 0);
  EXPECT_EQ(out_text(), "");
}

// Reqan_common_checks returns 0 to let a check go ahead and 1 to refuse it.
TEST_F(ReqanPropsTest, CommonChecks) {
  Prop_ptr ctl = req("AG a", Prop_Ctl);
  Prop_ptr inv = req("a", Prop_Invar);
  {
    ReqanProxySetUp up(proxy, REQAN_PROXY_BDD);
    // The core's own build steps never ran here: its check says so.
    EXPECT_EQ(Reqan_common_checks(env, REQAN_ENGINE_BDD, set_of({inv})), 1);
    // An unknown engine code is a raised error, not a return of 1.
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Reqan_common_checks(env, 9, set_of({inv})); }));
    EXPECT_NE(err_text().find("Invalid engine"), std::string::npos);
    // No SMT model: the SMT engines are refused before the kinds.
    EXPECT_EQ(Reqan_common_checks(env, REQAN_ENGINE_IC3, set_of({ctl})), 1);
    // With the core's build steps recorded as done, the kinds decide.
    cmp_struct_ptr held = cmps;
    // cmps is global, so the record in use is put aside and restored below. Use only EXPECT_
    // checks in between: a failing ASSERT_ would leave the test with the temporary record still
    // installed.
    cmps = cmp_struct_init();
    cmp_struct_set_build_model(cmps);
    cmp_struct_set_bmc_setup(cmps);
    // Discards the messages of the refusals above; the empty comparison below depends on it.
    err_text();
    EXPECT_EQ(Reqan_common_checks(env, REQAN_ENGINE_BDD, set_of({ctl, inv})), 0);
    EXPECT_EQ(Reqan_common_checks(env, REQAN_ENGINE_SAT, set_of({inv, req("F a")})), 0);
    EXPECT_EQ(Reqan_common_checks(env, REQAN_ENGINE_SAT, set_of({})), 0);
    EXPECT_EQ(err_text(), "");
    // One CTL member is enough for SAT to refuse the set, though BDD accepted the same pair of
    // kinds.
    EXPECT_EQ(Reqan_common_checks(env, REQAN_ENGINE_SAT, set_of({inv, ctl})), 1);
    EXPECT_EQ(err_text(), "CTL properties can be checked only with BDD engine\n");
    cmp_struct_quit(cmps);
    cmps = held;
  }
}

TEST_F(ReqanPropsTest, InfiniteDomainsAreRefusedToSatAndBdd) {
  // The base class versions are called so that the boolean model of this fixture's SetUp is not
  // loaded again; make_proxy needs a fresh environment for the integer model.
  ReqanTest::TearDown();
  ReqanTest::SetUp();
  ASSERT_TRUE(make_proxy("MODULE main\nVAR n : integer; a : boolean;\nASSIGN init(n) := 0;\n"));
  MarvoEnv_ptr e = env;
  {
    // The model's table is the environment's while the proxy is set up;
    // an integer cannot be encoded, so the table goes in without set-up.
    SymbTable_ptr outer = static_cast<SymbTable_ptr>(MarvoEnv_remove_value(e, ENV_SYMB_TABLE));
    MarvoEnv_set_value(e, ENV_SYMB_TABLE, model_st);
    err_text();
    // The requirement set is empty, so the refusal comes from the integer n in the table.
    EXPECT_EQ(Reqan_common_checks(e, REQAN_ENGINE_SAT, set_of({})), 1);
    EXPECT_EQ(err_text(), "Infinite domain cannot be dealt by sat or bdd engine.\n");
    EXPECT_EQ(Reqan_common_checks(e, REQAN_ENGINE_BDD, set_of({})), 1);
    EXPECT_EQ(err_text(), "Infinite domain cannot be dealt by sat or bdd engine.\n");
    // The outer table must be back before TearDown, which destroys the environment's table and
    // then installs model_st. Left in place, the model's table would be destroyed and then handed
    // back.
    MarvoEnv_remove_value(e, ENV_SYMB_TABLE);
    MarvoEnv_set_value(e, ENV_SYMB_TABLE, outer);
  }
}

}  // namespace
