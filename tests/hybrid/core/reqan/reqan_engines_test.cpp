// The three questions through the proxy with the BDD engine, with SAT
// SBMC and with SMT SBMC on the same cases: the engines agree (true for
// BDD exactly when SBMC finds no witness up to a bound past the BDD
// lasso, invariants proved by both zigzags, both SBMC engines at the same
// bound), and every
// witness is an execution of the model, replayed by the BDD complete trace
// executor, on whose lasso the checked property fails.
#include "reqan_fixture.h"

#include "checker/core/bmc/bmcUtils.h"

namespace {

struct EngineCase {
  const char* what;
  const char* model;
  bool empty;
  int question;  // 0 consistency, 1 possibility, 2 assertion
  std::vector<const char*> requirements;
  const char* other;         // scenario or assertion
  Prop_Status bdd;           // the BDD verdict; SBMC gives it or unchecked for true
  PropType kind = Prop_Ltl;  // of the requirements and the other property
};

const char* const kFree = "MODULE main\nVAR a : boolean; b : boolean;\n";
const char* const kToggle = "MODULE main\nVAR a : boolean; b : boolean;\nASSIGN init(a) := TRUE; next(a) := !a;\n";

class ReqanEnginesTest : public ReqanTest {
 protected:
  // The verdict of one case with one algorithm, with its witness checked.
  Prop_Status run(const EngineCase& c, ReqanProxyAlg algorithm, int* witness_length) {
    EXPECT_TRUE(make_proxy(c.model, c.empty));
    const auto before = slots();
    Prop_Status status = Prop_NoStatus;
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      ReqanProxySetUp up(proxy, ReqanProxyAlg_get_request(algorithm));
      Set_t rs = Set_MakeEmpty();
      for (const char* r : c.requirements) rs = Set_AddMember(rs, req(r, c.kind));
      sets.push_back(rs);
      Prop_ptr other = c.other != nullptr ? req(c.other, c.kind) : nullptr;
      Prop_ptr p = nullptr;
      switch (c.question) {
        case 0:
          p = keep(ReqanProxy_check_consistency(proxy, rs, algorithm, nullptr));
          break;
        case 1:
          p = keep(ReqanProxy_check_possibility(proxy, rs, other, algorithm, nullptr));
          break;
        default:
          p = keep(ReqanProxy_check_assertion(proxy, rs, other, algorithm, nullptr));
          break;
      }
      status = Prop_get_status(p);
      EXPECT_EQ(Prop_get_bdd_fsm(p), nullptr) << "no machine of the proxy stays with the result";
      EXPECT_EQ(Prop_get_be_fsm(p), nullptr);
      if (status == Prop_False) {
        Trace_ptr t = trace_of(p);
        EXPECT_NE(t, nullptr) << c.what << ": a witness";
        if (t != nullptr) {
          *witness_length = Trace_get_length(t);
          EXPECT_TRUE(replays(t, c.empty)) << c.what << ": the witness is an execution";
          if (c.kind == Prop_Invar) {
            // The invariant fails in the last state reached.
            Lasso l = lasso_of(t, {"a", "b"});
            EXPECT_FALSE(ltl_at(l, Prop_get_expr(p), static_cast<int>(l.states.size()) - 1)) << c.what;
            return;
          }
          EXPECT_TRUE(holds_on_lasso(
              t, ExprMgr_not(static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER)), Prop_get_expr(p)),
              {"a", "b"}))
              << c.what << ": the property fails on the witness";
        }
      }
    });
    EXPECT_TRUE(ok) << c.what << ": " << err_text();
    EXPECT_EQ(slots(), before) << c.what << ": the environment is as it was";
    return status;
  }
};

TEST_F(ReqanEnginesTest, BddAndSbmcAgreeAndEveryWitnessReplays) {
  const std::vector<EngineCase> cases = {
      {"{G a, G !a} is inconsistent", kFree, false, 0, {"G a", "G !a"}, nullptr, Prop_True},
      {"{G a, F b} is consistent", kFree, false, 0, {"G a", "F b"}, nullptr, Prop_False},
      {"G a fails on a toggling a", kToggle, false, 0, {"G a"}, nullptr, Prop_True},
      {"without the model's constraints G a is consistent", kToggle, true, 0, {"G a"}, nullptr, Prop_False},
      {"a toggling a meets F !a & F a", kToggle, false, 0, {"F !a", "X G (a <-> X !a)"}, nullptr, Prop_False},
      {"F !a is not possible under G a", kFree, false, 1, {"G a"}, "F !a", Prop_True},
      {"F b is possible under G a", kFree, false, 1, {"G a"}, "F b", Prop_False},
      {"a U b is possible on the toggle", kToggle, false, 1, {"G F b"}, "a U b", Prop_False},
      {"G a entails F a", kFree, false, 2, {"G a"}, "F a", Prop_True},
      {"G a does not entail G b", kFree, false, 2, {"G a"}, "G b", Prop_False},
      {"the toggle entails G F !a", kToggle, false, 2, {}, "G F !a", Prop_True},
      {"the toggle does not entail F G a", kToggle, false, 2, {"F b"}, "F G a", Prop_False},
      {"invariants a and b meet in a state", kFree, false, 0, {"a", "b"}, nullptr, Prop_False, Prop_Invar},
      {"invariants a and !a never meet", kToggle, false, 0, {"a", "!a"}, nullptr, Prop_True, Prop_Invar},
      {"invariant b is possible with invariant a", kFree, false, 1, {"a"}, "b", Prop_False, Prop_Invar},
      {"invariant a entails a | b", kFree, false, 2, {"a"}, "a | b", Prop_True, Prop_Invar},
      {"the toggle does not keep a", kToggle, false, 2, {}, "a", Prop_False, Prop_Invar},
      {"without the model the toggle's a may stay", kToggle, true, 2, {"b"}, "a", Prop_False, Prop_Invar},
  };
  for (const EngineCase& c : cases) {
    int bdd_length = 0;
    const Prop_Status bdd = run(c, ReqanProxyAlg::Bdd, &bdd_length);
    EXPECT_EQ(bdd, c.bdd) << c.what;
    ReqanTest::TearDown();
    ReqanTest::SetUp();
    int sbmc_length = 0;
    const Prop_Status sbmc = run(c, ReqanProxyAlg::SatBmc, &sbmc_length);
    // The default bound (10) is past the BDD lasso of every case.
    EXPECT_LT(bdd_length, get_bmc_pb_length(opts)) << c.what;
    // SBMC cannot prove LTL; ZigZag proves invariants by induction.
    const Prop_Status unproved = c.kind == Prop_Invar ? Prop_True : Prop_Unchecked;
    EXPECT_EQ(sbmc, bdd == Prop_True ? unproved : Prop_False) << c.what;
    ReqanTest::TearDown();
    ReqanTest::SetUp();
    // SMT SBMC, by either algorithm code (invariants by SMT zigzag): the
    // same verdict and the same witness length as SAT SBMC.
    for (ReqanProxyAlg smt_algorithm : {ReqanProxyAlg::SmtBmc, ReqanProxyAlg::SmtSbmc}) {
      int smt_length = 0;
      const Prop_Status smt = run(c, smt_algorithm, &smt_length);
      EXPECT_EQ(smt, bdd == Prop_True ? unproved : Prop_False) << c.what;
      EXPECT_EQ(smt_length, sbmc_length) << c.what;
      ReqanTest::TearDown();
      ReqanTest::SetUp();
    }
  }
}

// The cases the issue names, with the bound 10 set explicitly for SBMC.
TEST_F(ReqanEnginesTest, ConsistencyOfTheTwoNamedSets) {
  ASSERT_TRUE(make_proxy(kFree));
  set_bmc_pb_length(opts, 10);
  {
    ReqanProxySetUp up(proxy, REQAN_PROXY_BDD);
    // The engine's own properties keep the machines they were checked on,
    // over the proxy's diagrams: they go before the proxy does.
    Prop_ptr no = Reqan_check_consistency_bdd(env, reqs({"G a", "G !a"}), false);
    EXPECT_EQ(Prop_get_status(no), Prop_True);
    Prop_destroy(no);
    Prop_ptr yes = Reqan_check_consistency_bdd(env, reqs({"G a", "F b"}), false);
    EXPECT_EQ(Prop_get_status(yes), Prop_False);
    EXPECT_NE(trace_of(yes), nullptr);
    out_text();
    Reqan_show_consistency_result(env, yes);
    EXPECT_EQ(out_text(), "ReqAn: given requisites are consistent\n");
    Prop_destroy(yes);
  }
  ReqanTest::TearDown();
  ReqanTest::SetUp();
  ASSERT_TRUE(make_proxy(kFree));
  {
    ReqanProxySetUp up(proxy, REQAN_PROXY_BE);
    const int all_loops = Bmc_Utils_ConvertLoopFromString("*", nullptr);
    Prop_ptr no = Reqan_check_consistency_sbmc(env, reqs({"G a", "G !a"}), 10, all_loops, false);
    EXPECT_EQ(Prop_get_status(no), Prop_Unchecked) << "no witness up to 10";
    Prop_destroy(no);
    Prop_ptr yes = Reqan_check_consistency_sbmc(env, reqs({"G a", "F b"}), 10, all_loops, false);
    EXPECT_EQ(Prop_get_status(yes), Prop_False);
    ASSERT_NE(trace_of(yes), nullptr);
    EXPECT_TRUE(replays(trace_of(yes)));
    Prop_destroy(yes);
  }
  // SMT SBMC without an encoder of the caller's makes its own over the BDD
  // encoding; the record takes the bound from the length option.
  ReqanTest::TearDown();
  ReqanTest::SetUp();
  ASSERT_TRUE(make_proxy(kFree));
  set_bmc_pb_length(opts, 7);
  {
    ReqanProxySetUp up(proxy, REQAN_PROXY_BDD);
    ReqanOptZolt options;
    ReqanOptZolt_init(&options, env);
    EXPECT_EQ(options.bound, 7);
    Prop_ptr no = Reqan_check_consistency_zolt(env, nullptr, reqs({"G a", "G !a"}), &options, false);
    EXPECT_EQ(Prop_get_status(no), Prop_Unchecked);
    EXPECT_NE(out_text().find("-- terminating with bound 7."), std::string::npos);
    Prop_destroy(no);
    Prop_ptr yes = Reqan_check_consistency_zolt(env, nullptr, reqs({"G a", "F b"}), &options, false);
    EXPECT_EQ(Prop_get_status(yes), Prop_False);
    ASSERT_NE(trace_of(yes), nullptr);
    EXPECT_TRUE(replays(trace_of(yes)));
    Prop_destroy(yes);
  }
}

TEST_F(ReqanEnginesTest, AnEmptyRequirementSetIsReportedToTheUser) {
  for (ReqanProxyAlg alg : {ReqanProxyAlg::Bdd, ReqanProxyAlg::SatBmc}) {
    ASSERT_TRUE(make_proxy(kFree));
    const auto before = slots();
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
      ReqanProxySetUp up(proxy, alg == ReqanProxyAlg::Bdd ? REQAN_PROXY_BDD : REQAN_PROXY_BE);
      keep(ReqanProxy_check_consistency(proxy, set_of({}), alg, nullptr));
    }));
    EXPECT_EQ(err_text(), "no requirements to check\n") << static_cast<int>(alg);
    EXPECT_EQ(slots(), before);
    ReqanTest::TearDown();
    ReqanTest::SetUp();
  }
}

}  // namespace
