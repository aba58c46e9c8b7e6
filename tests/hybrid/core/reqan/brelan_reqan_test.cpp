// The hybrid requirements analysis on the clock model translated in the
// environment: consistency, possibility and assertion answered by K-Zeno,
// the requirement sets left as they were, the result printers, and the
// BDD engine refused on that chain; on models without continuous
// variables, BDD over booleans and over integer and real relations,
// against K-Zeno, the valuations of generated sets and their witnesses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <random>

#include <string>
#include <vector>

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterPrinter.h"
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "hybrid/core/hreltl/BrelanHreltl2Ltl.h"
#include "hybrid/core/hreltl/BrelanHreltlWrap.h"
#include "hybrid/core/ltl/BrelanMcWrapper.h"
#include "hybrid/core/translate/BrelanTranslatePkg.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/reqan/BrelanReqan.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "kit/Owned.h"
#include "hybrid/core/translate/translate_chain_fixture.h"

namespace {

// The problem of a check as a proxy makes it: the option's bound.
ReqanProblem problem_of(MarvoEnv_ptr env) {
  ReqanProblem problem{};
  problem.bound = get_bmc_pb_length(MarvoEnv_get_opts_handler(env));
  return problem;
}

const char* const kClock =
    "MODULE P(EVENT)\nVAR\n  x : continuous;\nEVENT reset;\nINIT x = 0\nINVAR x <= 4\nFLOW der(x) = 1;\n"
    "TRANS EVENT = reset -> (x >= 4 & next(x) = 0)\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\n";

class BrelanReqanTest : public TranslateChainTest {
 protected:
  void SetUp() override {
    TranslateChainTest::SetUp();
    ASSERT_EQ(compile(kClock, false), 0) << errors();
    ASSERT_EQ(BrelanTranslate_discretize(env, 1, false, true, true, false, false, 0, 0, 0, true), 0) << errors();
    ASSERT_EQ(BrelanTranslate_async2sync(env, false, true), 0) << errors();
    ASSERT_EQ(BrelanTranslate_net2mono(env, false), 0) << errors();
    reqan = BrelanReqan_create(env, nullptr, 3);
  }
  void TearDown() override {
    for (Prop_ptr p : owned_) BrelanProp_destroy(BRELAN_PROP(p));
    owned_.clear();
    if (reqan != nullptr) BrelanReqan_destroy(reqan);
    TranslateChainTest::TearDown();
  }
  Prop_ptr hybrid(const char* text) {
    BrelanProp_ptr p = BrelanProp_create_from_string(env, text, Prop_HybridLtl);
    EXPECT_NE(p, nullptr) << errors();
    owned_.push_back(PROP(p));
    return PROP(p);
  }
  Set_t set_of(std::vector<Prop_ptr> props) {
    Set_t s = Set_MakeEmpty();
    for (Prop_ptr p : props) s = Set_AddMember(s, p);
    return s;
  }
  Prop_ptr kept(Prop_ptr p) {
    owned_.push_back(p);
    return p;
  }
  BrelanReqan_ptr reqan = nullptr;

 private:
  std::vector<Prop_ptr> owned_;
};

TEST_F(BrelanReqanTest, KZenoAnswersTheThreeQuestions) {
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  Prop_ptr bounded = hybrid("G (p.x <= 4)");
  Prop_ptr low = hybrid("G (p.x < 3)");
  struct Case {
    const char* what;
    std::vector<Prop_ptr> requirements;
    int question;  // 0 consistency, 1 possibility, 2 assertion
    Prop_ptr other;
    Prop_Status status;
    const char* said;
  } cases[] = {
      {"x stays within 4", {bounded}, 0, nullptr, Prop_False, "Brelan ReqAn: given requisites are consistent\n"},
      {"x stays under 3 while time diverges",
       {low},
       0,
       nullptr,
       Prop_True,
       "Brelan ReqAn: given requisites are NOT consistent\n"},
      {"x reaches 4", {bounded}, 1, hybrid("F (p.x >= 4)"), Prop_False, "Brelan ReqAn: possibility exists"},
      {"x beyond 4", {}, 1, hybrid("F (p.x > 4)"), Prop_True, "Brelan ReqAn: possibility does not exist\n"},
      {"the clock's bound", {}, 2, bounded, Prop_True, "Brelan ReqAn: assertion holds\n"},
      {"the bound does not give 3", {bounded}, 2, low, Prop_False, "Brelan ReqAn: assertion does not hold"},
  };
  for (const Case& c : cases) {
    Set_t reqs = set_of(c.requirements);
    const int size = Set_GiveCardinality(reqs);
    Prop_ptr r = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(
        MarvoEnv_get_error_mgr(env),
        [&] {
          switch (c.question) {
            case 0:
              r = BrelanReqan_check_consistency(reqan, reqs, ReqanProxyAlg_row(ReqanProxyAlg::Kzeno), problem_of(env));
              break;
            case 1:
              r = BrelanReqan_check_possibility(reqan, reqs, c.other, ReqanProxyAlg_row(ReqanProxyAlg::Default),
                                                problem_of(env));
              break;
            default:
              r = BrelanReqan_check_assertion(reqan, reqs, c.other, ReqanProxyAlg_row(ReqanProxyAlg::Kzeno),
                                              problem_of(env));
          }
        }))
        << c.what << errors();
    kept(r);
    EXPECT_EQ(Set_GiveCardinality(reqs), size) << c.what;
    EXPECT_EQ(Prop_get_status(r), c.status) << c.what;
    out.take();
    const int rc = c.question == 0   ? BrelanReqan_show_consistency_result(reqan, r)
                   : c.question == 1 ? BrelanReqan_show_possibility_result(reqan, r)
                                     : BrelanReqan_show_assertion_result(reqan, r);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.take().rfind(c.said, 0), 0u) << c.what;
    Set_ReleaseSet(reqs);
  }
  errors();
}

// The proxy of a hybrid model hands its checks to the analysis, with the
// algorithm codes mapped (6 K-Zeno, 9 BDD).
TEST_F(BrelanReqanTest, TheHybridProxyDispatchesToTheAnalysis) {
  ReqanProxy_ptr proxy = ReqanProxy_create(env, nullptr, REQAN_PROXY_HYBRID, REQAN_PROXY_LANG_HRELTL, false, false);
  Set_t reqs = set_of({hybrid("G (p.x <= 4)")});
  Prop_ptr r = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    r = ReqanProxy_check_consistency(proxy, reqs, ReqanProxyAlg::Kzeno, nullptr);
  })) << errors();
  kept(r);
  EXPECT_EQ(Prop_get_status(r), Prop_False) << "consistent";
  // The chain is kept for later checks; BDD cannot check on it: the check
  // fails, with no answer that could read as a verdict.
  EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                                [&] { kept(ReqanProxy_check_consistency(proxy, reqs, ReqanProxyAlg::Bdd, nullptr)); }));
  EXPECT_NE(errors().find("the BDD engine cannot check on it"), std::string::npos);
  errors();
  Set_ReleaseSet(reqs);
  ReqanProxy_destroy(proxy);
}

// The dump of a hybrid proxy appends to "teld.log" in the current
// directory, never through a symbolic link planted there.
TEST_F(BrelanReqanTest, TheHybridDumpDoesNotFollowALinkedLog) {
  char dir[] = "/tmp/brelan_reqan_log_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string target = std::string(dir) + "/target";
  std::FILE* t = std::fopen(target.c_str(), "w");
  ASSERT_NE(t, nullptr);
  std::fclose(t);
  const std::string link = std::string(dir) + "/teld.log";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  ReqanProxy_ptr proxy = ReqanProxy_create(env, nullptr, REQAN_PROXY_HYBRID, REQAN_PROXY_LANG_HRELTL, false, false);
  std::FILE* dump = std::tmpfile();
  ReqanProxy_print(proxy, dump);
  std::fclose(dump);
  ReqanProxy_destroy(proxy);
  EXPECT_EQ(chdir(here), 0);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0) << "nothing written through the link";
  std::remove(link.c_str());
  std::remove(target.c_str());
  rmdir(dir);
  errors();
}

}  // namespace

namespace {

// An analysis over a model node translates the model itself, once: the
// first check decides the chain (with the global clock for K-Zeno), later
// ones reuse it.
class BrelanReqanModelTest : public TranslateChainTest {
 protected:
  void TearDown() override {
    for (Prop_ptr p : owned_) BrelanProp_destroy(BRELAN_PROP(p));
    owned_.clear();
    if (reqan != nullptr) BrelanReqan_destroy(reqan);
    if (node != nullptr) BrelanHrcNode_destroy_recur(node);
    TranslateChainTest::TearDown();
  }
  // The hierarchy of the text, read but not compiled.
  void read(const char* text) {
    char name[] = "/tmp/brelan_reqan_model_XXXXXX";
    close(mkstemp(name));
    {
      std::FILE* f = std::fopen(name, "w");
      std::fputs(text, f);
      std::fclose(f);
    }
    ASSERT_EQ(BrelanParseFile(env, BrelanCompile_get_status(env), name), 0) << errors();
    std::remove(name);
    auto* tree = static_cast<node_ptr>(MarvoEnv_get_value(env, ENV_BRELAN_PARSE_TREE));
    teld::Owned<BrelanCompiler_destroy> compiler(BrelanCompiler_create(env, false, tree));
    BrelanCompiler_construct_hierarchy(compiler.get());
    node = BRELAN_HRC_NODE(HrcNode_recursive_copy(HRC_NODE(BrelanCompiler_get_hrc_node(compiler.get()))));
  }
  Prop_ptr keep(Prop_ptr p) {
    owned_.push_back(p);
    return p;
  }
  BrelanHrcNode_ptr node = nullptr;
  BrelanReqan_ptr reqan = nullptr;

 private:
  std::vector<Prop_ptr> owned_;
};

TEST_F(BrelanReqanModelTest, TheModelIsTranslatedOnceOnTheFirstCheck) {
  read(kClock);
  reqan = BrelanReqan_create(env, node, 3);
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  for (ReqanProxyAlg engine : {ReqanProxyAlg::Kzeno, ReqanProxyAlg::Default, ReqanProxyAlg::SmtBmc}) {
    Prop_ptr r = nullptr;
    const bool ran = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      BrelanProp_ptr req = BrelanProp_create_partial(
          env,
          NodeMgr_find_node(
              MarvoEnv_get_node_mgr(env), OP_GLOBAL,
              NodeMgr_find_node(MarvoEnv_get_node_mgr(env), LE, name(env, "p", "x"),
                                NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NUMBER, NODE_FROM_INT(4), Nil)),
              Nil),
          Prop_HybridLtl);
      keep(PROP(req));
      Set_t reqs = Set_MakeSingleton(req);
      struct Release {
        Set_t s;
        ~Release() { Set_ReleaseSet(s); }
      } release{reqs};
      r = keep(BrelanReqan_check_consistency(reqan, reqs, ReqanProxyAlg_row(engine), problem_of(env)));
    });
    // Consistent: K-Zeno finds the witness, by either code. The chain
    // has the global clock, which SMT BMC refuses: the check fails.
    if (engine == ReqanProxyAlg::SmtBmc) {
      EXPECT_FALSE(ran);
      EXPECT_NE(errors().find("Error: the hybrid engine could not check the property"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(ran) << errors();
    EXPECT_EQ(Prop_get_status(r), Prop_False) << static_cast<int>(engine);
  }
  errors();
}

}  // namespace

namespace {

// Without continuous variables the BDD engine checks the requirements on
// their own discretised problem; its verdicts are those of plain LTL over
// the boolean b.
const char* const kSwitch =
    "MODULE P(EVENT)\nVAR\n  b : boolean;\nEVENT flip;\nINIT !b\nTRANS EVENT = flip -> next(b) = !b\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\n";

TEST_F(BrelanReqanModelTest, BddChecksTheRequirementsWithoutContinuousVariables) {
  read(kSwitch);
  reqan = BrelanReqan_create(env, node, 3);
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr b = name(env, "p", "b");
  auto hybrid = [&](node_ptr f) { return keep(PROP(BrelanProp_create_partial(env, f, Prop_HybridLtl))); };
  auto op = [&](int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); };
  struct Case {
    const char* what;
    std::vector<node_ptr> requirements;
    Prop_Status status;  // of consistency
  } cases[] = {
      {"G !b", {op(OP_GLOBAL, op(NOT, b))}, Prop_False},
      {"G b and F !b", {op(OP_GLOBAL, b), op(OP_FUTURE, op(NOT, b))}, Prop_True},
      {"F b and F !b", {op(OP_FUTURE, b), op(OP_FUTURE, op(NOT, b))}, Prop_False},
  };
  for (const Case& c : cases) {
    Prop_ptr r = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                                 [&] {
                                   Set_t reqs = Set_MakeEmpty();
                                   for (node_ptr f : c.requirements) reqs = Set_AddMember(reqs, hybrid(f));
                                   r = keep(BrelanReqan_check_consistency(
                                       reqan, reqs, ReqanProxyAlg_row(ReqanProxyAlg::Bdd), problem_of(env)));
                                   Set_ReleaseSet(reqs);
                                 }))
        << c.what << errors();
    EXPECT_EQ(Prop_get_status(r), c.status) << c.what << out.take();
  }
  // The translation is the BDD one from now on: SMT BMC cannot check on
  // it, and the check fails.
  Set_t reqs = Set_MakeSingleton(hybrid(op(OP_GLOBAL, b)));
  EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    keep(BrelanReqan_check_consistency(reqan, reqs, ReqanProxyAlg_row(ReqanProxyAlg::SmtBmc), problem_of(env)));
  }));
  Set_ReleaseSet(reqs);
  EXPECT_NE(errors().find("the SMT engine cannot check on it"), std::string::npos);
}

}  // namespace

namespace {

// A hybrid proxy's dump appends its model in the Pexa language to the
// log of the current directory.
TEST_F(BrelanReqanModelTest, TheHybridDumpAppendsTheModelToTheLog) {
  read(kClock);
  char dir[] = "/tmp/brelan_reqan_dump_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  {
    std::FILE* before = std::fopen("teld.log", "w");
    std::fputs("earlier\n", before);
    std::fclose(before);
  }
  ReqanProxy_ptr proxy = ReqanProxy_create(env, node, REQAN_PROXY_HYBRID, REQAN_PROXY_LANG_HRELTL, false, false);
  std::FILE* dump = std::tmpfile();
  ReqanProxy_print(proxy, dump);
  std::fclose(dump);
  ReqanProxy_destroy(proxy);
  std::string log;
  {
    std::FILE* f = std::fopen("teld.log", "r");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) log.append(buf, n);
    std::fclose(f);
  }
  std::remove("teld.log");
  EXPECT_EQ(chdir(here), 0);
  rmdir(dir);
  EXPECT_EQ(log.rfind("earlier\n", 0), 0u) << log;
  EXPECT_NE(log.find("MODULE"), std::string::npos) << log;
  EXPECT_NE(log.find("MODULE main"), std::string::npos) << log;
  errors();
}

}  // namespace

namespace {

// A model that does not type-check is a fatal report; a later check says
// there is nothing to check on (its symbols stay declared) rather than
// declaring them again.
TEST_F(BrelanReqanModelTest, ATypeErrorIsReportedOnEachCheck) {
  read(
      "MODULE P(EVENT)\nVAR\n  x : continuous;\nEVENT reset;\nINIT x = TRUE\nFLOW der(x) = 1;\n\n"
      "MODULE main\nVAR\n  p : process P(EVENT);\n");
  reqan = BrelanReqan_create(env, node, 3);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      Set_t reqs = Set_MakeEmpty();
      keep(BrelanReqan_check_consistency(reqan, reqs, ReqanProxyAlg_row(ReqanProxyAlg::Kzeno), problem_of(env)));
    }));
    const std::string said = errors();
    EXPECT_NE(said.find(i == 0 ? "Type System Violation detected"
                               : "The hybrid model could not be translated: nothing to check on."),
              std::string::npos)
        << i << said;
  }
}

}  // namespace

namespace {

// Requirements over integer and real variables that change freely at
// the model's events, checked by BDD through the boolean abstraction of their
// relations and by K-Zeno on the discretised hybrid model: both give each
// set the consistency status of the table (true: inconsistent, false:
// consistent).
const char* const kCounters =
    "MODULE P(EVENT)\nVAR\n  x : integer;\n  y : integer;\n  r : real;\n  b : boolean;\nEVENT go;\n"
    "\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\n";

struct IntegerCase {
  std::vector<const char*> requirements;
  Prop_Status status;  // of consistency
};

const IntegerCase kIntegerCases[] = {
    {{"G (p.x > 0)", "F (p.x < 0)"}, Prop_True},
    {{"G F (p.x < 1)", "G F (p.x > 2)"}, Prop_False},
    {{"F (p.x < 1 & p.x > 2)"}, Prop_True},
    {{"G (p.x = p.y)", "F (p.x > p.y)"}, Prop_True},
    {{"G (p.x > 3 -> p.y < 0)", "F (p.x > 5 & p.y > 1)"}, Prop_True},
    {{"G (p.x + p.y > 10)", "F (p.x < 2 & p.y < 2)"}, Prop_True},
    {{"F G (p.x > p.y)", "G F (p.y > p.x + 1)"}, Prop_True},
    {{"G (p.x > 0 | p.y > 0)", "G F (p.x < 0)"}, Prop_False},
    {{"G (p.b -> p.x > 0)", "F (p.b & p.x < 0)"}, Prop_True},
    {{"G (p.b -> p.x > 0)", "G F p.b", "G F (p.x < 0)"}, Prop_False},
    {{"G p.b", "G (p.x = (p.b ? 1 : 2))", "F (p.x = 2)"}, Prop_True},
    // Between two integers one apart there is no integer, but a real.
    {{"G (p.y > p.x)", "G (p.y < p.x + 1)"}, Prop_True},
    {{"G (p.r > p.x)", "G (p.r < p.x + 1)"}, Prop_False},
};

class BrelanReqanIntegerTest : public BrelanReqanModelTest {
 protected:
  // The status of each case's consistency by engine, in table order.
  void check_all(ReqanProxyAlg engine) {
    read(kCounters);
    reqan = BrelanReqan_create(env, node, 3);
    TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
    int i = 0;
    for (const IntegerCase& c : kIntegerCases) {
      Prop_ptr r = nullptr;
      ASSERT_TRUE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                                   [&] {
                                     Set_t reqs = Set_MakeEmpty();
                                     for (const char* text : c.requirements) {
                                       BrelanProp_ptr p = BrelanProp_create_from_string(env, text, Prop_HybridLtl);
                                       ASSERT_NE(p, nullptr) << text;
                                       reqs = Set_AddMember(reqs, keep(PROP(p)));
                                     }
                                     r = keep(BrelanReqan_check_consistency(reqan, reqs, ReqanProxyAlg_row(engine),
                                                                            problem_of(env)));
                                     Set_ReleaseSet(reqs);
                                   }))
          << i << errors();
      EXPECT_EQ(Prop_get_status(r), c.status) << "case " << i << " engine " << static_cast<int>(engine) << out.take();
      ++i;
    }
    const std::string said = errors();
    EXPECT_EQ(said.find("initial states set"), std::string::npos) << said;
  }
};

TEST_F(BrelanReqanIntegerTest, BddAnswersAsTheTable) { check_all(ReqanProxyAlg::Bdd); }

TEST_F(BrelanReqanIntegerTest, KZenoAnswersAsTheTable) { check_all(ReqanProxyAlg::Kzeno); }

}  // namespace

namespace {

// The destination of an integer property holds boolean variables only:
// each relation is a variable of the kind of what it reads (an input when
// it reads an input, frozen when it reads only frozen variables), and the
// working layers are gone. A property that ties two instants is refused,
// and leaves no layer behind either.
const char* const kKinds =
    "MODULE P(EVENT)\nVAR\n  x : integer;\nIVAR\n  i : integer;\nFROZENVAR\n  f : integer;\nEVENT go;\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\n";

TEST_F(BrelanReqanModelTest, IntegerRelationsBecomeBooleanVariablesOfTheirKind) {
  read(kKinds);
  teld::Owned<BrelanHreltlNoContinuous2Ltl_destroy> t(BrelanHreltlNoContinuous2Ltl_create(env, node));
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(t.get());
  auto hybrid = [&](const char* text) {
    BrelanProp_ptr p = BrelanProp_create_from_string(env, text, Prop_HybridLtl);
    EXPECT_NE(p, nullptr) << text;
    return keep(PROP(p));
  };
  MarvoEnv_ptr dst = BrelanTranslateBase_get_dst_env(base);
  SymbTable_ptr dst_st = MarvoEnv_get_symb_table(dst);
  auto no_work_layers = [&](const char* when) {
    for (const char* name : {"__HRELTL_SMT_TRANSLATE__", "___HRELTL__VARS__LAYER___"}) {
      EXPECT_EQ(SymbTable_get_layer(dst_st, name), nullptr) << name << " " << when;
      EXPECT_EQ(SymbTable_get_layer(MarvoEnv_get_symb_table(env), name), nullptr) << name << " " << when;
    }
  };
  for (const char* tied : {"G (p.x < 1) & X (p.x > 2)", "G (next(p.x) = p.x)", "F (p.x > p.f)"}) {
    EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      BrelanTranslateBase_trans_prop(base, hybrid(tied));
    })) << tied;
    EXPECT_NE(errors().find("relate two instants"), std::string::npos) << tied;
    no_work_layers(tied);
  }
  // A relation that does not type-check stops the translation once its
  // layers are made.
  EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                                [&] { BrelanTranslateBase_trans_prop(base, hybrid("G (p.x + TRUE > 1)")); }));
  no_work_layers("after a failed translation");
  ASSERT_TRUE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    BrelanTranslateBase_trans_prop(base, hybrid("G (p.x < 1 | p.f > 2) & F (p.i = 3) & G F (p.x > p.i) & F (1 > 2)"));
  })) << errors();
  no_work_layers("after a translation");
  SymbLayer_ptr layer = SymbTable_get_layer(dst_st, HRELTL_LAYER_PROBLEM);
  ASSERT_NE(layer, nullptr);
  auto text_of = [&](node_ptr n) {
    char* printed = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string out = printed;
    MMfree(printed);
    return out;
  };
  std::vector<std::pair<std::string, char>> kinds;
  SymbLayerIter it;
  for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
    EXPECT_TRUE(SymbType_is_boolean(SymbTable_get_var_type(dst_st, v))) << text_of(v);
    const char kind = SymbTable_is_symbol_input_var(dst_st, v)    ? 'i'
                      : SymbTable_is_symbol_frozen_var(dst_st, v) ? 'f'
                                                                  : 's';
    kinds.emplace_back(text_of(v), kind);
  }
  auto kind_of_relation = [&](const char* text) {
    for (const auto& [name, kind] : kinds) {
      if (name.find(text) != std::string::npos) return kind;
    }
    return '-';
  };
  EXPECT_EQ(kind_of_relation("p.x < 1"), 's');
  EXPECT_EQ(kind_of_relation("p.f > 2"), 'f');
  EXPECT_EQ(kind_of_relation("p.i = 3"), 'i');
  EXPECT_EQ(kind_of_relation("p.x > p.i"), 'i');
  // A relation between constants reads no variable: frozen.
  EXPECT_EQ(kind_of_relation("1 > 2"), 'f');
  EXPECT_EQ(kinds.size(), 5u);
  errors();
}

}  // namespace

namespace {

// Generated requirement sets of G, F, G F and F G over one or two
// relations of the integers x, y and the boolean b, checked by BDD and
// compared with the answer over the valuations that a box of integer
// values realises: the set is consistent exactly when some valuation
// keeps every G and F G part, the F parts can each be met under the G
// parts, and the G F parts each under the G and F G parts together.
// Every witness is replayed: the requirements hold on the lasso of the
// integer values it shows.
struct Atom {
  const char* text;
  bool (*holds)(int x, int y, bool b);
};

const Atom kAtoms[] = {
    {"p.x < 2", [](int x, int, bool) { return x < 2; }},
    {"p.x > 5", [](int x, int, bool) { return x > 5; }},
    {"p.x = p.y", [](int x, int y, bool) { return x == y; }},
    {"p.x > p.y", [](int x, int y, bool) { return x > y; }},
    {"p.x + p.y > 9", [](int x, int y, bool) { return x + y > 9; }},
    {"p.b", [](int, int, bool b) { return b; }},
    {"(p.b ? p.x : p.y) > 3", [](int x, int y, bool b) { return (b ? x : y) > 3; }},
};
constexpr int kAtomCount = sizeof kAtoms / sizeof kAtoms[0];

// A valuation: bit i tells whether atom i holds.
using Valuation = unsigned;

// An atom, its negation, or a conjunction or disjunction of two.
struct Phi {
  int shape;  // 0 atom, 1 not atom, 2 and, 3 or
  int a, b;
  bool holds(Valuation v) const {
    const bool l = (v >> a) & 1U;
    const bool r = (v >> b) & 1U;
    switch (shape) {
      case 0:
        return l;
      case 1:
        return !l;
      case 2:
        return l && r;
      default:
        return l || r;
    }
  }
  std::string text() const {
    const std::string l = std::string("(") + kAtoms[a].text + ")";
    const std::string r = std::string("(") + kAtoms[b].text + ")";
    switch (shape) {
      case 0:
        return l;
      case 1:
        return "!" + l;
      case 2:
        return "(" + l + " & " + r + ")";
      default:
        return "(" + l + " | " + r + ")";
    }
  }
};

enum Template { kG, kF, kGF, kFG };

struct Requirement {
  Template kind;
  Phi phi;
  std::string text() const {
    static const char* const prefix[] = {"G ", "F ", "G F ", "F G "};
    return prefix[kind] + phi.text();
  }
};

std::vector<Valuation> realisable() {
  std::vector<Valuation> out;
  for (int x = -3; x <= 15; ++x) {
    for (int y = -3; y <= 15; ++y) {
      for (bool b : {false, true}) {
        Valuation v = 0;
        for (int i = 0; i < kAtomCount; ++i) v |= kAtoms[i].holds(x, y, b) ? 1U << i : 0U;
        if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
      }
    }
  }
  return out;
}

bool consistent(const std::vector<Requirement>& reqs, const std::vector<Valuation>& vals) {
  auto keeps = [&](Valuation v, std::initializer_list<Template> kinds) {
    for (const Requirement& r : reqs) {
      for (Template k : kinds) {
        if (r.kind == k && !r.phi.holds(v)) return false;
      }
    }
    return true;
  };
  bool loop = false;
  for (Valuation v : vals) loop = loop || keeps(v, {kG, kFG});
  if (!loop) return false;
  for (const Requirement& r : reqs) {
    if (r.kind != kF && r.kind != kGF) continue;
    bool met = false;
    for (Valuation v : vals) {
      met = met || (r.phi.holds(v) && (r.kind == kF ? keeps(v, {kG}) : keeps(v, {kG, kFG})));
    }
    if (!met) return false;
  }
  return true;
}

// The requirements on a lasso of valuations whose loop starts at loop.
bool hold_on(const std::vector<Requirement>& reqs, const std::vector<Valuation>& lasso, std::size_t loop) {
  for (const Requirement& r : reqs) {
    bool all = true, some = false, all_loop = true, some_loop = false;
    for (std::size_t i = 0; i < lasso.size(); ++i) {
      const bool h = r.phi.holds(lasso[i]);
      all = all && h;
      some = some || h;
      if (i >= loop) {
        all_loop = all_loop && h;
        some_loop = some_loop || h;
      }
    }
    const bool ok = r.kind == kG ? all : r.kind == kF ? some : r.kind == kGF ? some_loop : all_loop;
    if (!ok) return false;
  }
  return true;
}

TEST_F(BrelanReqanModelTest, GeneratedIntegerRequirementsAgreeWithTheValuationsAndTheirWitnessesReplay) {
  read(kCounters);
  teld::Owned<BrelanHreltlNoContinuous2Ltl_destroy> t(BrelanHreltlNoContinuous2Ltl_create(env, node));
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(t.get());
  MarvoEnv_ptr dst = BrelanTranslateBase_get_dst_env(base);
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  const std::vector<Valuation> vals = realisable();
  std::mt19937 rng(2568);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto text_of = [&](node_ptr n) {
    char* printed = sprint_node(MarvoEnv_get_wff_printer(dst), n);
    std::string s = printed;
    MMfree(printed);
    return s;
  };
  int consistent_sets = 0;
  for (int k = 0; k < 30; ++k) {
    std::vector<Requirement> reqs;
    const int n = 3 + pick(2);
    for (int j = 0; j < n; ++j) {
      Requirement r{};
      r.kind = static_cast<Template>(pick(4));
      r.phi.shape = pick(4);
      r.phi.a = pick(kAtomCount);
      r.phi.b = pick(kAtomCount);
      reqs.push_back(r);
    }
    std::string what;
    for (const Requirement& r : reqs) what += r.text() + "; ";
    const bool expected = consistent(reqs, vals);
    consistent_sets += expected ? 1 : 0;
    Prop_ptr prop = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(
        MarvoEnv_get_error_mgr(env),
        [&] {
          node_ptr c = nullptr;
          for (const Requirement& r : reqs) {
            BrelanProp_ptr p = BrelanProp_create_from_string(env, r.text().c_str(), Prop_HybridLtl);
            ASSERT_NE(p, nullptr) << r.text();
            keep(PROP(p));
            node_ptr e = Prop_get_expr(PROP(p));
            c = c == nullptr ? e : NodeMgr_find_node(MarvoEnv_get_node_mgr(env), AND, c, e);
          }
          prop = keep(PROP(BrelanProp_create_partial(env, NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NOT, c, Nil),
                                                     Prop_HybridLtl)));
          if (k == 0) {
            BrelanTranslateBase_trans_prop(base, prop);
            ASSERT_EQ(BrelanTranslate_go_zolt(dst, BrelanTranslateBase_get_dst_cmps(base),
                                              static_cast<SexpFsm_ptr>(BrelanTranslateBase_get_dst_model(base))),
                      0);
          }
          teld::Owned<BrelanHreltlWrap_destroy> wrap(BrelanHreltlWrap_create(base, 1, BRELAN_HRELTL_WRAP_BDD, nullptr));
          BrelanMcWrapper_call_mc(BRELAN_MC_WRAPPER(wrap.get()), prop);
        }))
        << what << errors();
    ASSERT_EQ(Prop_get_status(prop), expected ? Prop_False : Prop_True) << what << out.take();
    if (!expected) continue;

    // The witness, in the source, with the numbers the BDD check gave
    // its integer variables.
    ASSERT_GT(Prop_get_trace(prop), 0) << what;
    Trace_ptr trace = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(prop) - 1);
    auto value_of = [&](TraceIter step, node_ptr sym, bool* known) {
      node_ptr v = Trace_step_get_value(trace, step, sym);
      *known = v != Nil;
      if (v == Nil) return 0;
      if (node_get_type(v) == TRUE || node_get_type(v) == FALSE) return node_get_type(v) == TRUE ? 1 : 0;
      if (node_get_type(v) == UMINUS) return -NODE_TO_INT(car(car(v)));
      EXPECT_EQ(node_get_type(v), NUMBER) << text_of(v);
      return NODE_TO_INT(car(v));
    };
    node_ptr px = name(env, "p", "x");
    node_ptr py = name(env, "p", "y");
    node_ptr pb = name(env, "p", "b");
    std::vector<Valuation> lasso;
    std::size_t loop = SIZE_MAX;
    int numbered = 0;
    for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
      if (loop == SIZE_MAX && Trace_step_is_loopback(trace, step)) loop = lasso.size();
      bool kx = false, ky = false, kb = false;
      const int x = value_of(step, px, &kx);
      const int y = value_of(step, py, &ky);
      const bool b = value_of(step, pb, &kb) != 0;
      numbered += kx || ky ? 1 : 0;
      Valuation v = 0;
      for (int i = 0; i < kAtomCount; ++i) v |= kAtoms[i].holds(x, y, b) ? 1U << i : 0U;
      lasso.push_back(v);
    }
    if (what.find("p.x") != std::string::npos || what.find("p.y") != std::string::npos) {
      EXPECT_GT(numbered, 0) << what;
    }
    ASSERT_NE(loop, SIZE_MAX) << what;
    EXPECT_TRUE(hold_on(reqs, lasso, loop)) << what;
  }
  // Both answers are well represented.
  EXPECT_GT(consistent_sets, 7);
  EXPECT_LT(consistent_sets, 23) << "of 30";
  errors();
}

}  // namespace
