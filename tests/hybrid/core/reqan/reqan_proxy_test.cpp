// The proxy: what set-up installs per request, what reset puts back on
// every way out (a normal end, an engine's error, a failed set-up), the
// engines not built yet, algorithms that are none, and the dump.
#include <functional>

#include "checker/core/bmc/bmc.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"
#include "reqan_fixture.h"
#include "teld_test_capture.h"

namespace {

const char* const kProxyModel = "MODULE main\nVAR a : boolean; b : boolean;\nASSIGN init(a) := TRUE; next(a) := !a;\n";

class ReqanProxyTest : public ReqanTest {};

TEST_F(ReqanProxyTest, SetUpInstallsPerRequestAndResetPutsTheEnvironmentBack) {
  struct Case {
    int request;
    bool empty;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  const std::vector<Case> cases = {
      {REQAN_PROXY_BDD,
       false,
       {ENV_SEXP_FSM, ENV_BDD_FSM, ENV_BOOL_ENCODER, ENV_BDD_ENCODER},
       {ENV_BE_FSM, ENV_BOOL_FSM, ENV_BE_ENCODER}},
      {REQAN_PROXY_BE, false, {ENV_SEXP_FSM, ENV_BOOL_FSM, ENV_BE_FSM, ENV_BE_ENCODER, ENV_BDD_ENCODER}, {ENV_BDD_FSM}},
      {REQAN_PROXY_BDD, true, {ENV_BOOL_ENCODER, ENV_BDD_ENCODER}, {ENV_SEXP_FSM, ENV_BDD_FSM}},
      {REQAN_PROXY_BE, true, {ENV_BE_ENCODER}, {ENV_SEXP_FSM, ENV_BOOL_FSM, ENV_BE_FSM}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(make_proxy(kProxyModel, c.empty));
    const auto before = slots();
    SymbTable_ptr outer = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    void* dd = MarvoEnv_get_value(env, ENV_DD_MGR);
    FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(ReqanProxy_get_language(proxy));
    {
      ReqanProxySetUp up(proxy, c.request);
      EXPECT_EQ(MarvoEnv_get_value(env, ENV_SYMB_TABLE), model_st);
      EXPECT_EQ(ReqanProxy_get_symb_table(proxy), model_st);
      EXPECT_EQ(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY), fh);
      EXPECT_NE(MarvoEnv_get_value(env, ENV_DD_MGR), dd) << "the proxy's diagrams have a manager of their own";
      for (const char* key : c.present) EXPECT_TRUE(MarvoEnv_has_value(env, key)) << key;
      for (const char* key : c.absent) EXPECT_FALSE(MarvoEnv_has_value(env, key)) << key;
      EXPECT_EQ(ReqanProxy_get_flags(proxy),
                static_cast<unsigned>(REQAN_PROXY_CREATED | REQAN_PROXY_MODEL | REQAN_PROXY_BDD | c.request));
      // The same request again does nothing.
      ReqanProxy_set_up(proxy, c.request, nullptr);
      for (const char* key : c.absent) EXPECT_FALSE(MarvoEnv_has_value(env, key)) << key;
    }
    EXPECT_EQ(slots(), before);
    EXPECT_EQ(MarvoEnv_get_value(env, ENV_SYMB_TABLE), outer);
    // A second reset does nothing either.
    ReqanProxy_reset(proxy);
    EXPECT_EQ(slots(), before);
    ReqanTest::TearDown();
    ReqanTest::SetUp();
  }
}

TEST_F(ReqanProxyTest, ABddRequestAfterABeRequestBuildsNoBddMachine) {
  ASSERT_TRUE(make_proxy(kProxyModel));
  ReqanProxySetUp up(proxy, REQAN_PROXY_BE);
  ReqanProxy_set_up(proxy, REQAN_PROXY_BDD, nullptr);
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_BDD_FSM));
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_BE_FSM));
}

TEST_F(ReqanProxyTest, EnginesNotBuiltYetFailAndLeaveTheEnvironmentAsItWas) {
  const std::vector<std::pair<ReqanProxyAlg, const char*>> cases = {
      {ReqanProxyAlg::Kzeno, "Error: the kzeno engine needs the time variable of the check\n"},
      // A key without a check's row: a user error, not a stop.
      {ReqanProxyAlg::SatKlive, "Error: algorithm 8 is not a requirements-analysis engine\n"},
      {ReqanProxyAlg::None, "Error: algorithm 0 is not a requirements-analysis engine\n"},
  };
  for (const auto& [alg, message] : cases) {
    ASSERT_TRUE(make_proxy(kProxyModel));
    const auto before = slots();
    Set_t rs = reqs({"G a"});
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&, &alg = alg] {
      ReqanProxySetUp up(proxy, REQAN_PROXY_BDD);
      keep(ReqanProxy_check_consistency(proxy, rs, alg, nullptr));
    }));
    EXPECT_EQ(err_text(), message);
    EXPECT_EQ(slots(), before) << static_cast<int>(alg);
    ReqanTest::TearDown();
    ReqanTest::SetUp();
  }
}

TEST_F(ReqanProxyTest, AnEngineErrorAndAFailedSetUpAreUndone) {
  ASSERT_TRUE(make_proxy(kProxyModel));
  const auto before = slots();
  // SBMC takes no CTL: its internal error unwinds through the guard.
  Set_t ctl = set_of({req("AG a", Prop_Ctl)});
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
    ReqanProxySetUp up(proxy, REQAN_PROXY_BE);
    keep(ReqanProxy_check_consistency(proxy, ctl, ReqanProxyAlg::SatBmc, nullptr));
  }));
  EXPECT_NE(err_text().find("Invalid property type"), std::string::npos);
  EXPECT_EQ(slots(), before);
  ReqanTest::TearDown();
  ReqanTest::SetUp();

  // An interrupt jumps to the command's region the same way.
  ASSERT_TRUE(make_proxy(kProxyModel));
  const auto interrupted = slots();
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
    ReqanProxySetUp up(proxy, REQAN_PROXY_BDD);
    ErrorMgr_long_jmp(errmgr);
  }));
  EXPECT_EQ(slots(), interrupted);
  ReqanTest::TearDown();
  ReqanTest::SetUp();

  // The SMT IC3 engine, the default one included, runs on the SMT
  // encoding and decides as the BDD engine does; reset takes the encoding
  // out again.
  for (ReqanProxyAlg alg : {ReqanProxyAlg::SmtIc3, ReqanProxyAlg::Default}) {
    for (const char* formula : {"G a", "F a & G !a"}) {
      Prop_Status status[2] = {Prop_NoStatus, Prop_NoStatus};
      for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(make_proxy(kProxyModel));
        const auto again = slots();
        Set_t rs = reqs({formula});
        EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
          ReqanProxySetUp up(proxy, run == 0 ? REQAN_PROXY_BDD : REQAN_PROXY_SMT);
          Prop_ptr p = keep(ReqanProxy_check_consistency(proxy, rs, run == 0 ? ReqanProxyAlg::Bdd : alg, nullptr));
          status[run] = Prop_get_status(p);
        })) << err_text();
        EXPECT_EQ(slots(), again);
        EXPECT_EQ(ReqanProxy_get_flags(proxy) & REQAN_PROXY_SMT, 0u);
        ReqanTest::TearDown();
        ReqanTest::SetUp();
      }
      EXPECT_EQ(status[1], status[0]) << formula;
      EXPECT_NE(status[1], Prop_Unchecked) << formula;
    }
  }
}

TEST_F(ReqanProxyTest, TheSmtRequestBuildsTheGlobalEncoderAndResetRemovesIt) {
  ASSERT_TRUE(make_proxy(kProxyModel));
  const auto before = slots();
  TraceMgr_ptr mgr = traces();
  {
    ReqanProxySetUp up(proxy, REQAN_PROXY_SMT);
    ZoltEnc_ptr zenc = Zolt_get_zolt_encoding(env);
    ASSERT_NE(zenc, nullptr);
    EXPECT_EQ(ReqanProxy_get_flags(proxy),
              static_cast<unsigned>(REQAN_PROXY_CREATED | REQAN_PROXY_MODEL | REQAN_PROXY_BDD | REQAN_PROXY_SMT));
    EXPECT_EQ(ZoltEvaluator_get_encoder(ZOLT_EVALUATOR(TraceMgr_get_evaluator(mgr))), zenc);
    const char* cls = SymbTable_get_default_layers_class_name(model_st);
    for (const std::string& layer : *SymbTable_get_class_layer_names(model_st, cls)) {
      for (void* e : {MarvoEnv_get_value(env, ENV_BOOL_ENCODER), MarvoEnv_get_value(env, ENV_BDD_ENCODER),
                      static_cast<void*>(zenc)}) {
        EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(e), layer.c_str())) << layer;
      }
    }
    // The model's formulas reach the solver.
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      ZoltEnc_assert_expr(zenc, Compile_compile_nextwff_from_string(env, model_st, "a & next(!a)"));
      EXPECT_EQ(ZoltEnc_solve(zenc), ZOLT_SAT);
    })) << err_text();
    // Asked again, the set-up keeps what it built.
    ReqanProxy_set_up(proxy, REQAN_PROXY_SMT, nullptr);
    EXPECT_EQ(Zolt_get_zolt_encoding(env), zenc);
  }
  EXPECT_EQ(slots(), before);
  EXPECT_EQ(Zolt_get_zolt_encoding(env), nullptr);
  EXPECT_EQ(TraceMgr_get_evaluator(mgr), nullptr);
}

TEST_F(ReqanProxyTest, TimedProxiesAreMade) {
  // A timed proxy is made; its checks untime the model.
  ReqanProxy_ptr timed = nullptr;
  EXPECT_TRUE(
      ErrorMgr_protect(errmgr, [&] { timed = ReqanProxy_create(env, nullptr, REQAN_PROXY_TIMED, 2, false, false); }));
  ASSERT_NE(timed, nullptr);
  EXPECT_EQ(ReqanProxy_get_type(timed), REQAN_PROXY_TIMED);
  ReqanProxy_destroy(timed);
}

// Algorithms 7 and 3 (BMC over SAT and SMT) and 8 and 5 (k-liveness over
// SAT and SMT): the region compared with the valuations under which the
// requirements hold (a starts as p and stays once q or a holds). The
// search counts false parameters: violations grow as parameters turn
// false, as in each case here.
TEST_F(ReqanProxyTest, ParameterRegionsByEveryAlgorithm) {
  const char* model =
      "MODULE main\nFROZENVAR p : boolean; q : boolean;\nVAR a : boolean;\n"
      "ASSIGN init(a) := p; next(a) := a | q;\n";
  struct RegionCase {
    const char* requirement;
    bool (*holds)(bool p, bool q);
  };
  const std::vector<RegionCase> cases = {
      {"G a", [](bool p, bool) { return p; }},
      {"F a", [](bool p, bool q) { return p || q; }},
      {"G (a -> X a)", [](bool, bool) { return true; }},
  };
  for (ReqanProxyAlg alg :
       {ReqanProxyAlg::SatBmc, ReqanProxyAlg::SmtBmc, ReqanProxyAlg::SmtIc3, ReqanProxyAlg::SatKlive})
    for (const RegionCase& c : cases) {
      ASSERT_TRUE(make_proxy(model));
      const auto before = slots();
      node_ptr region = Nil;
      node_ptr p = NodeMgr_find_node(nodes, DOT, Nil, atom_named("p"));
      node_ptr q = NodeMgr_find_node(nodes, DOT, Nil, atom_named("q"));
      ASSERT_TRUE(ErrorMgr_protect(errmgr,
                                   [&] {
                                     ReqanProxySetUp up(proxy, ReqanProxyAlg_get_region_request(alg));
                                     Set_t params = Set_AddMember(Set_AddMember(Set_MakeEmpty(), p), q);
                                     sets.push_back(params);
                                     region = ReqanProxy_get_param_region(proxy, reqs({c.requirement}), params, alg,
                                                                          nullptr);
                                   }))
          << err_text() << " algorithm " << static_cast<int>(alg);
      EXPECT_EQ(slots(), before);
      ASSERT_NE(region, Nil) << c.requirement << " algorithm " << static_cast<int>(alg) << " " << err_text();
      for (int bits = 0; bits < 4; ++bits) {
        const bool pv = (bits & 1) != 0, qv = (bits & 2) != 0;
        std::function<bool(node_ptr)> eval = [&](node_ptr f) -> bool {
          switch (node_get_type(f)) {
            case TRUE:
              return true;
            case FALSE:
              return false;
            case NOT:
              return !eval(car(f));
            case AND:
              return eval(car(f)) && eval(cdr(f));
            case OR:
              return eval(car(f)) || eval(cdr(f));
            default:
              return f == p ? pv : qv;
          }
        };
        EXPECT_EQ(eval(region), c.holds(pv, qv))
            << static_cast<int>(alg) << " " << c.requirement << " p=" << pv << " q=" << qv;
      }
      out_text();
      ReqanTest::TearDown();
      ReqanTest::SetUp();
    }
}

// The region searches run up to the bound of the proxy's problem, whatever
// the option "bmc_length" says, and leave the option as it was: p false
// violates the requirement once c reaches 4, where the counter stays (a
// lasso the SAT searches need as well), which a search of length 2 does
// not reach and one of 6 does. The option says the opposite each time.
TEST_F(ReqanProxyTest, ParameterRegionsRunUpToTheProblemsBoundAndLeaveTheOption) {
  const char* model =
      "MODULE main\nFROZENVAR p : boolean;\nVAR c : 0..4;\n"
      "ASSIGN init(c) := 0; next(c) := c < 4 ? c + 1 : c;\n";
  struct Case {
    ReqanProxyAlg alg;
    int bound;
    int option;
    bool p_false_safe;  // the region holds with p false
  };
  std::vector<Case> cases;
  for (ReqanProxyAlg alg :
       {ReqanProxyAlg::SatBmc, ReqanProxyAlg::SmtBmc, ReqanProxyAlg::SmtIc3, ReqanProxyAlg::SatKlive}) {
    cases.push_back({alg, 2, 20, true});
    cases.push_back({alg, 6, 1, false});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.alg)) + " bound " + std::to_string(c.bound));
    ASSERT_TRUE(make_proxy(model));
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    ReqanProxy_set_bound(proxy, c.bound);
    set_bmc_pb_length(opts, c.option);
    node_ptr p = NodeMgr_find_node(nodes, DOT, Nil, atom_named("p"));
    node_ptr region = Nil;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
      ReqanProxySetUp up(proxy, ReqanProxyAlg_get_region_request(c.alg));
      Set_t params = Set_AddMember(Set_MakeEmpty(), p);
      sets.push_back(params);
      region = ReqanProxy_get_param_region(proxy, reqs({"G (c = 4 -> p)"}), params, c.alg, nullptr);
    })) << err_text();
    EXPECT_EQ(get_bmc_pb_length(opts), c.option);
    ASSERT_NE(region, Nil) << err_text();
    // The region over p alone holds with p true; with p false only where
    // the violation lies beyond the search.
    std::function<bool(node_ptr, bool)> holds = [&](node_ptr f, bool pv) -> bool {
      switch (node_get_type(f)) {
        case TRUE:
          return true;
        case FALSE:
          return false;
        case NOT:
          return !holds(car(f), pv);
        case AND:
          return holds(car(f), pv) && holds(cdr(f), pv);
        case OR:
          return holds(car(f), pv) || holds(cdr(f), pv);
        default:
          EXPECT_EQ(f, p);
          return pv;
      }
    };
    EXPECT_TRUE(holds(region, true));
    EXPECT_EQ(holds(region, false), c.p_false_safe);
    out_text();
    ReqanTest::TearDown();
    ReqanTest::SetUp();
  }
}

TEST_F(ReqanProxyTest, AlgorithmNames) {
  const std::vector<std::pair<int, const char*>> names = {
      {2, "default"}, {3, "SMT BMC"}, {4, "SMT SBMC"}, {5, "SMT IC3"}, {6, "KZeno"}, {7, "SAT BMC"}, {9, "BDD"}};
  for (const auto& [alg, name] : names) EXPECT_STREQ(ReqanProxyAlg_to_string(static_cast<ReqanProxyAlg>(alg)), name);
}

TEST_F(ReqanProxyTest, PrintShowsTheKindsAndTheFlatModel) {
  ASSERT_TRUE(make_proxy(kProxyModel));
  opt_enable_daggifier(opts);
  const std::string text = teld_written_text([&](std::FILE* f) {
    ReqanProxySetUp up(proxy, REQAN_PROXY_BDD);
    ReqanProxy_print(proxy, f);
  });
  for (const char* line : {"\nBegin printing ReqanProxy instance ", "Type             : discrete\n",
                           "Language fragment: LTL\n", "Empty FSM        : false\n", "Begin printing FSM:\n\n",
                           "MODULE main", "next(a) := !a;", "End printing FSM\nEnd printing ReqanProxy\n\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  EXPECT_TRUE(opt_is_daggifier_enabled(opts)) << "the daggifier comes back on";
  EXPECT_FALSE(ReqanProxy_is_empty_fsm(proxy));
  EXPECT_FALSE(ReqanProxy_is_safety_as_invar(proxy));
}

// A result outlives its proxy: it holds no diagram of the proxy's manager
// (the sanitizers would see one used after the manager's end).
TEST_F(ReqanProxyTest, ResultsOutliveTheProxy) {
  ASSERT_TRUE(make_proxy(kProxyModel, true));
  Prop_ptr p = nullptr;
  Set_t rs = reqs({"G a"});
  {
    ReqanProxySetUp up(proxy, REQAN_PROXY_BDD);
    p = ReqanProxy_check_consistency(proxy, rs, ReqanProxyAlg::Bdd, nullptr);
  }
  ReqanProxy_destroy(proxy);
  proxy = nullptr;
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  Prop_destroy(p);
}

}  // namespace
