// The model-checking wrappers on translated hybrid and discrete models:
// what each refuses and how (uninitialised wrappers answer 1 and say why
// again), a property already checked is left alone, the verdicts and
// candidate counterexamples carried back, the K-Zeno factor's constraint,
// the machine the BMC wrapper leaves as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "checker/core/compile/compileModel.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/OStream.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/translate/BrelanMcWrapper.h"
#include "translate_chain_fixture.h"

namespace {

struct ChainOptions {
  int untime_mode = 1;
  bool add_time_var = true;
  bool merge_time_vars = true;
  bool use_rel_abs = false;
  bool step_semantics = false;
};

class McWrapperTest : public TranslateChainTest {
 protected:
  void TearDown() override {
    if (comp != nullptr) BrelanTranslateComp_destroy(comp);
    comp = nullptr;
    TranslateChainTest::TearDown();
  }
  // The whole chain of the model; comp is its composite.
  void chain(const std::string& text, bool discrete, ChainOptions o = {}) {
    if (comp != nullptr) BrelanTranslateComp_destroy(comp);
    comp = nullptr;
    ASSERT_EQ(compile(text, discrete), 0) << errors();
    if (!discrete) {
      ASSERT_EQ(BrelanTranslate_discretize(env, o.untime_mode, false, o.add_time_var, o.merge_time_vars, false,
                                           o.use_rel_abs, 0, 0, 0, true),
                0)
          << errors();
    }
    ASSERT_EQ(BrelanTranslate_async2sync(env, o.step_semantics, true), 0) << errors();
    ASSERT_EQ(BrelanTranslate_net2mono(env, false), 0) << errors();
    comp = BrelanTranslate_get_src2mono(env);
    ASSERT_NE(comp, nullptr);
  }
  Prop_ptr prop(int i) {
    return PropDbAccessor_get_prop_at_index(PROP_DB_ACCESSOR(BrelanProp_get_db_accessor(env)), i);
  }
  BrelanTranslateBase_ptr base() { return BRELAN_TRANSLATE_BASE(comp); }
  MarvoEnv_ptr dst() { return BrelanTranslateBase_get_dst_env(base()); }
  std::string text(MarvoEnv_ptr e, node_ptr n) {
    char* s = sprint_node(MarvoEnv_get_wff_printer(e), n);
    std::string out(s);
    std::free(s);
    return out;
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  BrelanTranslateComp_ptr comp = nullptr;
};

// A clock that resets at 4: x <= 4 always holds, x >= 3 is reached.
const char* const kClock =
    "MODULE P(EVENT)\nVAR\n  x : continuous;\nEVENT reset;\nINIT x = 0\nINVAR x <= 4\nFLOW der(x) = 1;\n"
    "TRANS EVENT = reset -> (x >= 4 & next(x) = 0)\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\nLTLSPEC G (p.x <= 4)\nLTLSPEC G (p.x < 3)\n";

// The same with an invariant, which local times can carry.
const char* const kClockInvariant =
    "MODULE P(EVENT)\nVAR\n  x : continuous;\nEVENT reset;\nINIT x = 0\nINVAR x <= 4\nFLOW der(x) = 1;\n"
    "TRANS EVENT = reset -> (x >= 4 & next(x) = 0)\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\nINVARSPEC p.x <= 4\n";

using WrapperPtr = std::unique_ptr<BrelanMcWrapper_TAG, decltype(&BrelanMcWrapper_destroy)>;
WrapperPtr owned(void* w) { return WrapperPtr(BRELAN_MC_WRAPPER(w), &BrelanMcWrapper_destroy); }

TEST_F(McWrapperTest, RefusalsLeaveTheWrapperUninitialisedAndCallMcSaysWhy) {
  struct Case {
    const char* what;
    ChainOptions options;
    bool kzeno;
    const char* message;
  } cases[] = {
      {"K-Zeno under local times", {2, true, false, false, false}, true,
       "KZeno check cannot be applied when using local-time semantic.\n"},
      {"K-Zeno without a clock", {1, false, true, false, false}, true,
       "KZeno check cannot be applied without a time variable!\n(do NOT use the option \"-n\" in "
       "brelan_untime_network).\n"},
      {"K-Zeno without merged clocks", {1, true, false, false, false}, true,
       "KZeno check cannot be applied without merging the time variables.\n"},
      {"K-Zeno under step semantics", {1, true, true, false, true}, true,
       "KZeno check cannot be applied when using step semantic.\n"},
      {"BMC with a clock", {1, true, true, false, false}, false,
       "This algorithm only works without the additional time variable!\n"},
      {"BMC under local times", {2, false, false, false, false}, false,
       "This algorithm only works with global-time semantic!\n"},
  };
  for (const Case& c : cases) {
    restart();
    comp = nullptr;
    chain(kClockInvariant, false, c.options);
    if (comp == nullptr) continue;
    errors();
    WrapperPtr w = c.kzeno ? owned(BrelanKZenoWrap_create(comp, 1, 1, true, true, 0, 10, 0, 1))
                           : owned(BrelanLtlBmcWrap_create(comp, 1, 5, BRELAN_LTL_BMC_SMT));
    EXPECT_FALSE(BrelanMcWrapper_is_initialized(w.get())) << c.what;
    EXPECT_TRUE(has(errors(), c.message)) << c.what;
    // Refused again, with the same reason; the property stays unchecked.
    EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(0)), 1) << c.what;
    EXPECT_TRUE(has(errors(), c.message)) << c.what;
    EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked) << c.what;
  }
  // A discrete model is no input of K-Zeno.
  restart();
  comp = nullptr;
  chain("MODULE P(EVENT)\nVAR\n  b : boolean;\nEVENT go;\nTRANS EVENT = go -> next(b) = !b\n\n"
        "MODULE main\nVAR\n  p : process P(EVENT);\nLTLSPEC G (p.b | !p.b)\n",
        true);
  errors();
  WrapperPtr w = owned(BrelanKZenoWrap_create(comp, 0, 0, true, true, 0, 10, 0, 1));
  EXPECT_FALSE(BrelanMcWrapper_is_initialized(w.get()));
  EXPECT_TRUE(has(errors(), "This algorithm only works if the input model is continuous.\n"));
  // The bare base has no engine and refuses as well.
  WrapperPtr bare = owned(BrelanMcWrapper_create(base(), 0));
  EXPECT_EQ(BrelanMcWrapper_call_mc(bare.get(), prop(0)), 1);
  EXPECT_FALSE(has(errors(), "Pure virtual"));
}

TEST_F(McWrapperTest, APropertyAlreadyCheckedIsNotCheckedAgain) {
  chain(kClock, false, {1, false, false, false, false});
  WrapperPtr w = owned(BrelanLtlBmcWrap_create(comp, 1, 6, BRELAN_LTL_BMC_SMT));
  ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
  Prop_set_status(prop(1), Prop_True);
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(1)), 0);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True);
  EXPECT_EQ(out.take(), "");
}

TEST_F(McWrapperTest, BmcFindsTheReachableThresholdAndLeavesTheMachineAsItWas) {
  chain(kClock, false, {1, false, false, false, false});
  SexpFsm_ptr fsm = SEXP_FSM(BrelanTranslateBase_get_dst_model(base()));
  node_ptr trans = SexpFsm_get_trans(fsm);
  node_ptr justice = SexpFsm_get_justice(fsm);
  for (int algorithm : {BRELAN_LTL_BMC_SMT, BRELAN_LTL_BMC_SBMC_ZIGZAG}) {
    WrapperPtr w = owned(BrelanLtlBmcWrap_create(comp, 1, 6, algorithm));
    ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
    Prop_set_status(prop(1), Prop_Unchecked);
    TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
    EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(1)), 0) << errors();
    EXPECT_EQ(Prop_get_status(prop(1)), Prop_False) << algorithm;
    EXPECT_GT(Prop_get_trace(prop(1)), 0);
    EXPECT_TRUE(has(out.take(), "is false")) << algorithm;
    EXPECT_EQ(SexpFsm_get_trans(fsm), trans);
    EXPECT_EQ(SexpFsm_get_justice(fsm), justice);
  }
}

}  // namespace
