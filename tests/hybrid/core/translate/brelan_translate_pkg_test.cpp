// The translation steps of the hybrid layer on compiled Pexa models: the
// compile-status discipline and its messages, what a failing step leaves
// (nothing), the composites of the stored steps, the sections the copies
// refuse, the interleaving and stutter rules seen on the monolithic
// machine, and the partitioned machine's stutter move.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "translate_chain_fixture.h"

namespace {

// Two processes over one boolean each, each toggling it on its own event;
// q has a second event that p's "s" is bound to.
const char* const kTwoToggles =
    "MODULE P(EVENT)\nVAR\n  x : boolean;\nEVENT a, s;\nINIT !x\nTRANS EVENT = a -> next(x) = !x\n"
    "TRANS EVENT = s -> next(x) = x\n\n"
    "MODULE Q(EVENT)\nVAR\n  y : boolean;\nEVENT b, s;\nINIT !y\nTRANS EVENT = b -> next(y) = !y\n"
    "TRANS EVENT = s -> next(y) = y\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\n  q : process Q(EVENT);\n"
    "SYNC p, q EVENTS s, s;\nINVARSPEC p.x | !p.x\nLTLSPEC G (p.x -> F !p.x)\n";

const char* const kHybrid =
    "MODULE P(EVENT)\nVAR\n  x : continuous;\nEVENT go;\nFLOW der(x) = 1;\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\nLTLSPEC G p.x >= 0\n";

class TranslatePkgTest : public TranslateChainTest {
 protected:
  void TearDown() override {
    status_.reset();
    TranslateChainTest::TearDown();
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  // The BDD machine of the stored monolithic model.
  BddFsm_ptr machine() {
    BrelanTranslateBase_ptr n2m = BRELAN_TRANSLATE_BASE(BrelanTranslate_get_net2mono(env));
    mono = BrelanTranslateBase_get_dst_env(n2m);
    status_.emplace(BrelanTranslateBase_get_dst_cmps(n2m));
    EXPECT_EQ(Compile_build_model(mono, -1), 0);
    return MarvoEnv_get_bdd_fsm(mono);
  }
  // p.x = x and q.y = y in the monolithic model.
  bdd_handle state(bool x, bool y) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(mono);
    auto literal = [&](node_ptr v, bool value) { return value ? v : ExprMgr_not(em, v); };
    node_ptr e = ExprMgr_and(em, literal(name(mono, "p", "x"), x), literal(name(mono, "q", "y"), y));
    return BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(mono), e, Nil);
  }
  // The successors of (false, false), as the set of (x, y) codes x + 2y.
  std::set<int> successors_of_start() {
    BddFsm_ptr fsm = machine();
    DDMgr_ptr dd = BddEnc_get_dd_manager(MarvoEnv_get_bdd_enc(mono));
    bdd_handle start = state(false, false);
    bdd_handle image = BddFsm_get_forward_image(fsm, start);
    std::set<int> result;
    for (int code = 0; code < 4; ++code) {
      bdd_handle s = state((code & 1) != 0, (code & 2) != 0);
      if (bdd_entailed(dd, s, image)) result.insert(code);
      bdd_free(dd, s);
    }
    bdd_free(dd, image);
    bdd_free(dd, start);
    return result;
  }

  MarvoEnv_ptr mono = nullptr;

 private:
  std::optional<CompileStatus> status_;
};

TEST_F(TranslatePkgTest, StepsOfADiscreteModelAndTheirComposites) {
  ASSERT_EQ(compile(kTwoToggles, true), 0) << errors();
  EXPECT_EQ(status_bits(), BRELAN_STATUS_READ | BRELAN_STATUS_DISC_ASYNC_NETWORK);
  EXPECT_EQ(BrelanTranslate_get_src2mono(env), nullptr);
  EXPECT_EQ(BrelanTranslate_net2mono(env, false), 1);
  EXPECT_TRUE(has(errors(), "The network of (sync) discrete processes must be built before!\n"));

  ASSERT_EQ(BrelanTranslate_async2sync(env, false, true), 0) << errors();
  EXPECT_TRUE(BrelanTranslate_has_async2sync(env));
  EXPECT_EQ(BrelanTranslate_get_src2mono(env), nullptr);
  EXPECT_EQ(BrelanTranslate_async2sync(env, false, true), 1);
  EXPECT_TRUE(has(errors(), "The (synchronous) network of discrete processes has already been built!\n"));

  ASSERT_EQ(BrelanTranslate_net2mono(env, false), 0) << errors();
  EXPECT_EQ(status_bits(), BRELAN_STATUS_READ | BRELAN_STATUS_DISC_ASYNC_NETWORK | BRELAN_STATUS_DISC_SYNC_NETWORK |
                               BRELAN_STATUS_MONOLITHIC);
  EXPECT_EQ(BrelanTranslate_net2mono(env, false), 1);
  EXPECT_TRUE(has(errors(), "The discrete state machine has already been built!\n"));
  // The destination holds the monolithic machine as its scalar machine,
  // with its SMT model.
  BrelanTranslateBase_ptr n2m = BRELAN_TRANSLATE_BASE(BrelanTranslate_get_net2mono(env));
  MarvoEnv_ptr dst = BrelanTranslateBase_get_dst_env(n2m);
  EXPECT_EQ(MarvoEnv_get_value(dst, ENV_SEXP_FSM), BrelanTranslateBase_get_dst_model(n2m));
  EXPECT_TRUE(MarvoEnv_get_flag(dst, "env_zolt_is_built"));
  // Both properties came down the chain.
  EXPECT_EQ(ProblemDbAccessor_count_problems(PROBLEM_DB_ACCESSOR(MarvoEnv_get_prop_db(dst))), 2);

  BrelanTranslateComp_ptr comp = BrelanTranslate_get_src2mono(env);
  ASSERT_NE(comp, nullptr);
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(comp);
  EXPECT_EQ(BrelanTranslateBase_get_src_env(base), env);
  EXPECT_EQ(BrelanTranslateBase_get_dst_model(base), BrelanTranslateBase_get_dst_model(n2m));
  // A symbol of the source is found at the end of the chain.
  EXPECT_EQ(BrelanTranslateMap_get_dst_symbol(BrelanTranslateBase_get_map(base), name(env, "p", "x")),
            name(dst, "p", "x"));
  BrelanTranslateComp_destroy(comp);

  // The stutter step is built on first use: a composite of one step whose
  // network keeps the synchronisation.
  EXPECT_FALSE(BrelanTranslate_has_async2stutter(env));
  BrelanTranslateComp_ptr stutter = BrelanTranslate_get_src2stutter(env);
  ASSERT_NE(stutter, nullptr) << errors();
  EXPECT_TRUE(BrelanTranslate_has_async2stutter(env));
  auto* net = static_cast<BrelanNetworkAsync_ptr>(BrelanTranslateBase_get_dst_model(BRELAN_TRANSLATE_BASE(stutter)));
  MarvoEnv_ptr sdst = BrelanTranslateBase_get_dst_env(BRELAN_TRANSLATE_BASE(stutter));
  EXPECT_EQ(
      BrelanNetworkAsync_lookup_shared_event(net, name(sdst, "p", nullptr), atom(sdst, "s"), name(sdst, "q", nullptr)),
      atom(sdst, "s"));
  BrelanTranslateComp_destroy(stutter);

  // Quitting takes every step down, each destination machine freed once.
  BrelanTranslate_quit(env);
  EXPECT_FALSE(BrelanTranslate_has_net2mono(env));
  EXPECT_FALSE(BrelanTranslate_has_async2sync(env));
  EXPECT_FALSE(BrelanTranslate_has_async2stutter(env));
}

TEST_F(TranslatePkgTest, TheChainOfAHybridModel) {
  ASSERT_EQ(compile(kHybrid, false), 0) << errors();
  ASSERT_EQ(BrelanTranslate_discretize(env, 1, false, true, true, false, false, 0, 0, 0, true), 0) << errors();
  EXPECT_TRUE(BrelanTranslate_has_hyb2disc(env));
  EXPECT_EQ(BrelanTranslate_discretize(env, 1, false, true, true, false, false, 0, 0, 0, true), 1);
  EXPECT_TRUE(has(errors(), "The (asynchronous) network of discrete processes has already been built!\n"));
  EXPECT_EQ(BrelanTranslate_get_src2mono(env), nullptr);
  ASSERT_EQ(BrelanTranslate_async2sync(env, false, true), 0) << errors();
  ASSERT_EQ(BrelanTranslate_net2mono(env, false), 0) << errors();
  BrelanTranslateComp_ptr comp = BrelanTranslate_get_src2mono(env);
  ASSERT_NE(comp, nullptr);
  Oiter first = BrelanTranslateComp_get_trans_list_iter(comp);
  EXPECT_EQ(Oiter_element(first), BrelanTranslate_get_hyb2disc(env));
  // The property went through the three steps, as did the variable.
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(comp);
  MarvoEnv_ptr dst = BrelanTranslateBase_get_dst_env(base);
  EXPECT_EQ(BrelanTranslateMap_get_dst_symbol(BrelanTranslateBase_get_map(base), name(env, "p", "x")),
            name(dst, "p", "x"));
  EXPECT_EQ(ProblemDbAccessor_count_problems(PROBLEM_DB_ACCESSOR(MarvoEnv_get_prop_db(dst))), 1);
  BrelanTranslateComp_destroy(comp);
  // The stutter composite starts from the discretised network.
  BrelanTranslateComp_ptr stutter = BrelanTranslate_get_src2stutter(env);
  ASSERT_NE(stutter, nullptr) << errors();
  BrelanTranslateComp_destroy(stutter);
}

TEST_F(TranslatePkgTest, MissingStepsAreReported) {
  EXPECT_EQ(BrelanTranslate_async2sync(env, false, true), 1);
  EXPECT_TRUE(has(errors(), "The network of (async) discrete processes must be built before!\n"));
  ASSERT_EQ(compile(kHybrid, false), 0) << errors();
  // A hybrid model is discretised first.
  EXPECT_EQ(BrelanTranslate_async2sync(env, false, true), 1);
  EXPECT_TRUE(has(errors(), "The network of (async) discrete processes must be built before!\n"));
  EXPECT_EQ(BrelanTranslate_async2stutter(env), 1);
  EXPECT_TRUE(has(errors(), "The network of (async) discrete processes must be built before!\n"));
  EXPECT_EQ(BrelanTranslate_get_src2mono(env), nullptr);
  EXPECT_EQ(BrelanTranslate_get_src2stutter(env), nullptr);
  restart();
  ASSERT_EQ(compile(kTwoToggles, true), 0) << errors();
  // A discrete model has no hybrid network to discretise.
  EXPECT_EQ(BrelanTranslate_discretize(env, 1, false, false, true, false, false, 0, 0, 0, true), 1);
  EXPECT_TRUE(has(errors(), "The network of hybrid processes must be built before!\n"));
  ASSERT_EQ(BrelanTranslate_async2sync(env, false, true), 0) << errors();
  ASSERT_EQ(BrelanTranslate_net2mono(env, false), 0) << errors();
}

TEST_F(TranslatePkgTest, AFailingStepLeavesNothing) {
  // A property kind the translation refuses, after the model was built.
  ASSERT_EQ(compile(kTwoToggles, true), 0) << errors();
  auto* db = PROP_DB_ACCESSOR(BrelanProp_get_db_accessor(env));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr ctl = NodeMgr_find_node(nodes, AG, name(env, "p", "x"), Nil);
  ASSERT_GE(PropDbAccessor_add(db, Prop_create_partial(env, ctl, Prop_Ctl)), 0);
  EXPECT_EQ(BrelanTranslate_async2sync(env, false, true), 1);
  const std::string report = errors();
  EXPECT_TRUE(has(report, "The following property is not currently supported by the async2sync process: \n")) << report;
  EXPECT_TRUE(has(report, "Recall that the tool currently handles INVARPSEC and LTLSPEC properties\n")) << report;
  EXPECT_FALSE(BrelanTranslate_has_async2sync(env));
  EXPECT_EQ(status_bits() & BRELAN_STATUS_DISC_SYNC_NETWORK, 0);
  // The stutter step carries no properties.
  EXPECT_EQ(BrelanTranslate_async2stutter(env), 0) << errors();

  // A hybrid model whose discretisation or whose LTL property under local
  // times fails: no entry, no bit.
  restart();
  ASSERT_EQ(compile(kHybrid, false), 0) << errors();
  EXPECT_EQ(BrelanTranslate_discretize(env, 2, false, false, false, false, false, 0, 0, 0, true), 1);
  errors();
  EXPECT_FALSE(BrelanTranslate_has_hyb2disc(env));
  EXPECT_EQ(status_bits() & BRELAN_STATUS_DISC_ASYNC_NETWORK, 0);
}

TEST_F(TranslatePkgTest, CompassionIsRefusedByEveryCopy) {
  // Pexa has no compassion section: p's machine gets one by hand.
  ASSERT_EQ(compile(kTwoToggles, true), 0) << errors();
  auto* net = static_cast<BrelanNetwork_ptr>(BrelanGetModel(env));
  auto* p = BRELAN_NETWORK_PROC_DISC(BrelanNetwork_find_process_by_name(net, name(env, "p", nullptr)));
  FlatHierarchy_ptr fh = FlatHierarchy_copy(SexpFsm_get_hierarchy(BrelanNetworkProcDisc_get_fsm(p)));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr x = name(env, "p", "x");
  FlatHierarchy_set_compassion(
      fh, NodeMgr_cons(nodes, NodeMgr_cons(nodes, x, ExprMgr_not(MarvoEnv_get_expr_mgr(env), x)), Nil));
  BrelanNetworkProcDisc_create_fsm(p, fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
  EXPECT_EQ(BrelanTranslate_async2sync(env, false, true), 1);
  EXPECT_TRUE(has(errors(), "Compassion constraints are not handled in the ASYNC2SYNC translation!\n"));
  EXPECT_FALSE(BrelanTranslate_has_async2sync(env));
  // The stutter step is guarded too: the report ends the step, not the
  // caller.
  EXPECT_EQ(BrelanTranslate_async2stutter(env), 1);
  EXPECT_TRUE(has(errors(), "Compassion constraints are not handled in the ASYNC2SYNC translation!\n"));
  EXPECT_FALSE(BrelanTranslate_has_async2stutter(env));
  EXPECT_EQ(BrelanTranslate_get_src2stutter(env), nullptr);
  errors();
  // The monolithic translation refuses it on its own.
  BrelanNet2MonoOpt_ptr options = BrelanNet2MonoOpt_create(false);
  BrelanNet2Mono_ptr n2m = BrelanNet2Mono_create(env, net, options, nullptr);
  BrelanNet2MonoOpt_destroy(options);
  EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                                [&] { BrelanTranslateBase_translate(BRELAN_TRANSLATE_BASE(n2m)); }));
  EXPECT_TRUE(has(errors(), "Compassion constraints are not handled in the NET2MONO translation!\n"));
  BrelanNet2Mono_destroy(n2m);
}

TEST_F(TranslatePkgTest, InterleavingAndStutteringOnTheMonolithicMachine) {
  // Unsynchronised: p's a and q's b.
  const std::string model =
      "MODULE P(EVENT)\nVAR\n  x : boolean;\nEVENT a;\nINIT !x\nTRANS EVENT = a -> next(x) = !x\n\n"
      "MODULE Q(EVENT)\nVAR\n  y : boolean;\nEVENT b;\nINIT !y\nTRANS EVENT = b -> next(y) = !y\n\n"
      "MODULE main\nVAR\n  p : process P(EVENT);\n  q : process Q(EVENT);\n";
  struct Case {
    bool step;
    bool avoid;
    bool disjunctive;
    std::set<int> successors;  // codes x + 2y from (false, false)
  };
  const Case cases[] = {
      // With interleaving an unshared event of p makes q stutter.
      {false, true, false, {1, 2}},
      {false, false, false, {0, 1, 2}},
      {true, true, false, {1, 2, 3}},
      {true, false, false, {0, 1, 2, 3}},
      // The partitioned machine keeps the all-stutter move when it is
      // allowed.
      {false, true, true, {1, 2}},
      {false, false, true, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + std::to_string(c.avoid) + std::to_string(c.disjunctive));
    restart();
    ASSERT_EQ(compile(model, true), 0) << errors();
    ASSERT_EQ(BrelanTranslate_async2sync(env, c.step, c.avoid), 0) << errors();
    ASSERT_EQ(BrelanTranslate_net2mono(env, c.disjunctive), 0) << errors();
    EXPECT_EQ(successors_of_start(), c.successors);
  }
  // The partitioned machine has no INVAR and no assignments.
  SexpFsm_ptr fsm = static_cast<SexpFsm_ptr>(
      BrelanTranslateBase_get_dst_model(BRELAN_TRANSLATE_BASE(BrelanTranslate_get_net2mono(env))));
  node_ptr invar = FlatHierarchy_get_invar(SexpFsm_get_hierarchy(fsm));
  EXPECT_TRUE(invar == Nil || ExprMgr_is_true(MarvoEnv_get_expr_mgr(mono), invar));
  node_ptr assign = FlatHierarchy_get_assign(SexpFsm_get_hierarchy(fsm));
  EXPECT_TRUE(assign == Nil || (car(assign) != Nil && cdr(car(assign)) == Nil));
}

}  // namespace
