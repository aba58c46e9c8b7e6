// The model-checking wrappers on translated hybrid and discrete models:
// what each refuses and how (uninitialised wrappers answer 1 and say why
// again), a property already checked is left alone, the verdicts and
// candidate counterexamples carried back, the K-Zeno factor's constraint,
// the machine the BMC wrapper leaves as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>
#include <memory>
#include <string>

#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/parser/parser.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/kervil/kervil_replay.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/ltl/BrelanMcWrapper.h"
#include "hybrid/core/translate/BrelanTranslate_private.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "hybrid/core/translate/hybrid_replay.h"
#include "ic3/front/zoltic3.h"
#include <algorithm>
#include <random>
#include "smt/solver_process.h"
#include "translate_chain_fixture.h"

namespace {

// Options of one chain, given by position in the tests: {1, false, false, false, false} means
// global time with no clock, no merged time variables, no relational abstraction and no step
// semantics. The defaults are a setting the K-Zeno wrapper accepts.
struct ChainOptions {
  int untime_mode = 1;
  bool add_time_var = true;
  bool merge_time_vars = true;
  bool use_rel_abs = false;
  bool step_semantics = false;
};

// Runs a model text through compilation, discretisation, synchronisation and flattening into one
// module, and keeps the composite translation that spans these stages. Wrappers are built on comp,
// properties are read from the source environment with prop(), and dst() is the environment in
// which the engines work.
class McWrapperTest : public TranslateChainTest {
 protected:
  // The composite goes first, while the environments it links still exist.
  void TearDown() override {
    if (comp != nullptr) BrelanTranslateComp_destroy(comp);
    comp = nullptr;
    TranslateChainTest::TearDown();
  }
  // The whole chain of the model; comp is its composite.
  void chain(const std::string& text, bool discrete, ChainOptions o = {}) {
    // comp stays null until the last stage has succeeded. A failing ASSERT leaves only this helper
    // and not the test that called it, so callers check comp before they use it.
    if (comp != nullptr) BrelanTranslateComp_destroy(comp);
    comp = nullptr;
    ASSERT_EQ(compile(text, discrete), 0) << errors();
    // A hybrid model without continuous variables compiles into a
    // discrete network already.
    if (!discrete && (status_bits() & BRELAN_STATUS_DISC_ASYNC_NETWORK) == 0) {
      // The options are passed by position. The first false keeps consecutive timed steps allowed,
      // the second leaves out the invariant lemmas, and the zeros are the parameters of the
      // relational abstraction.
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
  // Source properties are numbered from 0 in the order of the model text: in kClock, prop(0) is G
  // (p.x <= 4) and prop(1) is G (p.x < 3).
  Prop_ptr prop(int i) {
    return PropDbAccessor_get_prop_at_index(PROP_DB_ACCESSOR(BrelanProp_get_db_accessor(env)), i);
  }
  BrelanTranslateBase_ptr base() { return BRELAN_TRANSLATE_BASE(comp); }
  MarvoEnv_ptr dst() { return BrelanTranslateBase_get_dst_env(base()); }
  // sprint_node hands over a C string that the caller must free, so it is copied before it is
  // released.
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
// Takes void* because the create functions return different pointer types. The wrapper is then
// released through the common destroy function when the pointer leaves its scope, also when an
// ASSERT returns early.
WrapperPtr owned(void* w) { return WrapperPtr(BRELAN_MC_WRAPPER(w), &BrelanMcWrapper_destroy); }

TEST_F(McWrapperTest, RefusalsLeaveTheWrapperUninitialisedAndCallMcSaysWhy) {
  struct Case {
    const char* what;
    ChainOptions options;
    // Chooses the wrapper under test: K-Zeno when true, LTL BMC otherwise.
    bool kzeno;
    const char* message;
  } cases[] = {
      {"K-Zeno under local times",
       {2, true, false, false, false},
       true,
       "KZeno check cannot be applied when using local-time semantic.\n"},
      {"K-Zeno without a clock",
       {1, false, true, false, false},
       true,
       "KZeno check cannot be applied without a time variable!\n(do NOT use the option \"-n\" in "
       "brelan_untime_network).\n"},
      {"K-Zeno without merged clocks",
       {1, true, false, false, false},
       true,
       "KZeno check cannot be applied without merging the time variables.\n"},
      {"K-Zeno under step semantics",
       {1, true, true, false, true},
       true,
       "KZeno check cannot be applied when using step semantic.\n"},
      {"BMC with a clock",
       {1, true, true, false, false},
       false,
       "This algorithm only works without the additional time variable!\n"},
      {"BMC under local times",
       {2, false, false, false, false},
       false,
       "This algorithm only works with global-time semantic!\n"},
  };
  // K-Zeno needs global time with one merged clock and no step semantics; BMC needs global time
  // without that clock. The rows break these conditions, and the message tells which one was
  // noticed.
  for (const Case& c : cases) {
    restart();
    comp = nullptr;
    chain(kClockInvariant, false, c.options);
    // A chain that failed has already recorded its failure, so the remaining rows can still run.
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
  // Compiling with discrete set to true skips the discretisation, so the composite has no
  // continuous source. That is what K-Zeno must refuse, whatever its other arguments are.
  chain(
      "MODULE P(EVENT)\nVAR\n  b : boolean;\nEVENT go;\nTRANS EVENT = go -> next(b) = !b\n\n"
      "MODULE main\nVAR\n  p : process P(EVENT);\nLTLSPEC G (p.b | !p.b)\n",
      true);
  errors();
  WrapperPtr w = owned(BrelanKZenoWrap_create(comp, 0, 0, true, true, 0, 10, 0, 1));
  EXPECT_FALSE(BrelanMcWrapper_is_initialized(w.get()));
  EXPECT_TRUE(has(errors(), "This algorithm only works if the input model is continuous.\n"));
  // The bare base has no engine and refuses as well.
  WrapperPtr bare = owned(BrelanMcWrapper_create(base(), 0));
  EXPECT_EQ(BrelanMcWrapper_call_mc(bare.get(), prop(0)), 1);
  // The refusal has to be an ordinary answer and not the message of an unimplemented method.
  EXPECT_FALSE(has(errors(), "Pure virtual"));
}

// prop(1) is really violated, as the BMC test below shows, and is marked true by hand. A new run
// would turn it false and print a verdict, so the unchanged status together with the empty output
// proves that no engine ran.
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

// x starts at 0 and grows at rate 1 up to 4, so one timed step of length 3 already violates G (x <
// 3), well within the bound of 6.
TEST_F(McWrapperTest, BmcFindsTheReachableThresholdAndLeavesTheMachineAsItWas) {
  chain(kClock, false, {1, false, false, false, false});
  SexpFsm_ptr fsm = SEXP_FSM(BrelanTranslateBase_get_dst_model(base()));
  // The relation and the justice list are remembered as node pointers. After each run the machine
  // must hold these same nodes, otherwise the second algorithm would work on a machine changed by
  // the first.
  node_ptr trans = SexpFsm_get_trans(fsm);
  node_ptr justice = SexpFsm_get_justice(fsm);
  for (int algorithm : {BRELAN_LTL_BMC_SMT, BRELAN_LTL_BMC_SBMC_ZIGZAG}) {
    WrapperPtr w = owned(BrelanLtlBmcWrap_create(comp, 1, 6, algorithm));
    ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
    // Puts back the status left by the previous algorithm; a property that has a verdict would be
    // skipped, and the second algorithm would not be tested.
    Prop_set_status(prop(1), Prop_Unchecked);
    TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
    EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(1)), 0) << errors();
    EXPECT_EQ(Prop_get_status(prop(1)), Prop_False) << algorithm;
    // Trace numbers start at 1, with the manager's index one lower, so a positive number means
    // that a trace was stored.
    EXPECT_GT(Prop_get_trace(prop(1)), 0);
    EXPECT_TRUE(has(out.take(), "is false")) << algorithm;
    EXPECT_EQ(SexpFsm_get_trans(fsm), trans);
    EXPECT_EQ(SexpFsm_get_justice(fsm), justice);
  }
}

// A chain whose destination over-approximates the source (as a relational
// abstraction does): a counterexample there is only a candidate, the
// property stays unchecked and is printed unknown with it.
TEST_F(McWrapperTest, AFalseVerdictOfAnAbstractionStaysACandidate) {
  chain(kClock, false, {1, false, false, false, false});
  // Replaces the method pointer of this one composite, before the wrapper is created. Model,
  // options and property are those of the previous test, where the verdict is false, so any
  // difference below comes from this answer alone.
  base()->is_dst_abstract = [](BrelanTranslateBase_ptr) { return true; };
  WrapperPtr w = owned(BrelanLtlBmcWrap_create(comp, 1, 6, BRELAN_LTL_BMC_SMT));
  ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(1)), 0) << errors();
  // The status must stay open, yet the trace is still attached so that the user can examine the
  // candidate.
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
  EXPECT_GT(Prop_get_trace(prop(1)), 0);
  const std::string said = out.take();
  EXPECT_TRUE(has(said, "is unknown, but a CANDIDATE counter-example")) << said;
  EXPECT_FALSE(has(said, "is false")) << said;
}

// What the K-Zeno wrapper swaps in and adds comes back out: the parse
// tree while it starts the destination's flattener, the flattener it
// started, the factor's layer; at verbosity 2 it names the candidates.
TEST_F(McWrapperTest, KZenoWrapperRestoresWhatItSwapsAndRemovesWhatItAdds) {
  chain(kClock, false);
  MarvoEnv_ptr d = dst();
  SymbTable_ptr st = MarvoEnv_get_symb_table(d);
  // With the flag cleared the wrapper has to start the flattener itself, and must therefore also
  // shut it down again. The flag is the evidence for both.
  MarvoEnv_set_flag(d, ENV_FLATTENER_INITIALIZED, false);
  // Kept as a pointer, since the wrapper has to put back this very tree and not an equal one.
  node_ptr tree = Parser_get_parsed_tree();
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  {
    // The 2 near the end is the verbosity, which is 0 in the other tests. The inner block makes
    // the wrapper's lifetime end before the checks that follow it.
    WrapperPtr w = owned(BrelanKZenoWrap_create(comp, 1, 1, true, true, 0, 10, 2, 1));
    ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
    EXPECT_EQ(Parser_get_parsed_tree(), tree);
    EXPECT_TRUE(MarvoEnv_get_flag(d, ENV_FLATTENER_INITIALIZED));
    // The layer lives as long as the wrapper; the last check finds it gone.
    EXPECT_NE(SymbTable_get_layer(st, "kzeno_layer"), nullptr);
  }
  EXPECT_EQ(out.take(), "Possible value for factor = 4\nPossible value for factor = 1\n");
  // False is the state from before the wrapper was created, so the flattener it started has been
  // stopped.
  EXPECT_FALSE(MarvoEnv_get_flag(d, ENV_FLATTENER_INITIALIZED));
  EXPECT_EQ(SymbTable_get_layer(st, "kzeno_layer"), nullptr);
}

// A rate the bounds cannot read is the user's model's fault: reported as
// such, and the K-Zeno wrapper stays without an engine.
TEST_F(McWrapperTest, KZenoWrapperOverARateWithANonConstantDivision) {
  // k is frozen but ranges over 1..4, so k / 2 has no single constant value that could serve as
  // the rate when the bounds are extracted.
  chain(
      "MODULE P(EVENT)\nVAR\n  x : continuous;\nFROZENVAR\n  k : 1..4;\nEVENT go;\nINIT x = 0\nINVAR x <= 10\n"
      "FLOW der(x) = k / 2;\n\nMODULE main\nVAR\n  p : process P(EVENT);\nLTLSPEC G (p.x <= 10)\n",
      false);
  errors();
  // The argument 2 after the first 1 is the bound kind. This kind reads the rates of the flow,
  // which is where the division is met.
  WrapperPtr w = owned(BrelanKZenoWrap_create(comp, 1, 2, true, true, 0, 10, 0, 1));
  EXPECT_FALSE(BrelanMcWrapper_is_initialized(w.get()));
  const std::string said = errors();
  EXPECT_TRUE(has(said, "Found non-constant division while extracting bounds.\n")) << said;
  // The reason is kept from creation and reported again, and the property must not receive a
  // verdict.
  EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(0)), 1);
  EXPECT_TRUE(has(errors(), "Found non-constant division while extracting bounds.\n"));
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  // Bound kind 1 reads no rate.
  WrapperPtr weak = owned(BrelanKZenoWrap_create(comp, 1, 1, true, true, 0, 10, 0, 1));
  EXPECT_TRUE(BrelanMcWrapper_is_initialized(weak.get())) << errors();
}

// The IC3 verdict of a VMT text read into a fresh handle, with the
// K-Zeno wrapper's engine settings: 1 holds, 0 violated, -1 no answer.
int vmt_verdict(const std::string& path) {
  // The verdict starts as no answer and stays so if the file cannot be opened or parsed, holds no
  // property of the kind looked for, or the engine fails to start or to decide. The handles are
  // released on all these paths, in the reverse order of their creation.
  zolt_config cfg = zolt_create_default_config("QF_LRA");
  zolt_env zenv = zolt_create_env(cfg);
  zolt_ic3 h = zolt_create_ic3(zenv);
  int verdict = -1;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f != nullptr && zolt_ic3_from_vmtlib_file(h, f) == 0) {
    int live = -1;
    // If several properties match, the last one is proved; live stays -1 if none does, and then
    // the engine is not started.
    for (int i = 0; i < zolt_ic3_num_properties(h); ++i) {
      if (zolt_ic3_get_property_kind(h, i) == 2) live = i;
    }
    // The engine options are set before zolt_ic3_init, with the same limit of 10 that the tests
    // give the wrapper. With other settings a different answer would say nothing about the written
    // text.
    zolt_ic3_setopt(h, "live.klive_max_k", "10");
    zolt_ic3_setopt(h, "live.klive_use_bmc", "true");
    if (live >= 0 && zolt_ic3_init(h, 1) == 0) {
      const int r = zolt_ic3_prove(h, live);
      verdict = r == ZOLT_IC3_HOLDS ? 1 : r == ZOLT_IC3_VIOLATED ? 0 : -1;
    }
  }
  if (f != nullptr) std::fclose(f);
  zolt_destroy_ic3(h);
  zolt_destroy_env(zenv);
  zolt_destroy_config(cfg);
  return verdict;
}

// Each key ends in a blank and a closing parenthesis, which are cut off and replaced: ":init )"
// becomes ":init true)". The replacement no longer contains the key, so searching again from the
// same position moves on and the loop ends.
std::string valued(std::string text) {
  for (const char* key : {":init )", ":trans )", ":kzeno-time-var )"}) {
    const std::string k(key);
    const std::string with = k.substr(0, k.size() - 2) + " true)";
    for (std::size_t at = text.find(k); at != std::string::npos; at = text.find(k, at))
      text.replace(at, k.size(), with);
  }
  return text;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each property is written as VMT before it is checked, so the text cannot profit from a verdict.
// The file then goes to z3 for its syntax and to a fresh IC3 handle for its verdict, and that
// verdict is compared with the wrapper's own.
TEST_F(McWrapperTest, KZenoVerdictsAndTheirVmtRoundTrip) {
  chain(kClock, false);
  WrapperPtr w = owned(BrelanKZenoWrap_create(comp, 1, 2, true, true, 0, 10, 0, 1));
  ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
  // The counterexample replays on the discretised model, time advancing
  // by the factor over its loop.
  KervilReplays replays;
  // The destination environment now refers to this local observer, so it has to be cleared again
  // before replays goes out of scope.
  kervil_kzeno_set_observer(dst(), &replays.observer);
  int agreements = 0;
  for (int i = 0; i < 2; ++i) {
    char name[] = "/tmp/brelan_kzeno_vmt_XXXXXX";
    // mkstemp creates the file and fills in the name. The descriptor is not needed, since the
    // writer and the readers open the file by name.
    close(mkstemp(name));
    OStream_ptr stream = OStream_create_file(name, false);
    ASSERT_EQ(BrelanKZenoWrap_write_vmt(reinterpret_cast<BrelanKZenoWrap_ptr>(w.get()), prop(i), stream), 0)
        << errors();
    // Destroying the stream completes the file; it has to happen before the text is read back.
    OStream_destroy(stream);
    const std::string vmt = slurp(name);
    EXPECT_TRUE(has(vmt, "kzeno-time-var")) << vmt;
    EXPECT_TRUE(has(vmt, "kzeno-bound")) << vmt;
    // z3 reads the text as SMT-LIB once the annotations the writer leaves
    // without a value (":init", ":trans", ":kzeno-time-var") get "true",
    // which z3 wants and the reader takes alike.
    const std::string z3 = smt_test::run_solver_text("z3", valued(vmt) + "\n(check-sat)\n");
    EXPECT_FALSE(has(z3, "error")) << z3;
    const int read_back = vmt_verdict(name);
    // The file can go only now, since vmt_verdict opens it again by name.
    std::remove(name);

    TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
    EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(i)), 0) << errors();
    const std::string said = out.take();
    // The first property, x <= 4, is the process invariant and holds. The second, x < 3, fails
    // when the clock passes 3.
    EXPECT_EQ(Prop_get_status(prop(i)), i == 0 ? Prop_True : Prop_False) << said;
    EXPECT_EQ(read_back, i == 0 ? 1 : 0);
    agreements += read_back == (Prop_get_status(prop(i)) == Prop_True ? 1 : 0);
  }
  kervil_kzeno_set_observer(dst(), nullptr);
  // One of the two properties has a counterexample, so exactly one replay is expected. Without
  // this count an observer that is not called would go unnoticed.
  EXPECT_EQ(replays.replayed, 1);
  for (const std::string& failure : replays.failures) ADD_FAILURE() << failure;
  std::printf("K-Zeno VMT round trip: %d of 2 verdicts agree\n", agreements);
}

// The factor takes the largest candidate, wherever it stands in the list: {5, 2, 3} and {2, 5}
// both give 5. With no candidate it falls back to 1.
TEST_F(McWrapperTest, KZenoFactorConstraint) {
  chain(kClock, false);
  MarvoEnv_ptr d = dst();
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(d);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(d);
  struct Case {
    std::vector<int> candidates;
    const char* expected;  // the factor's value
  } cases[] = {{{}, "1"}, {{1}, "1"}, {{2, 5}, "5"}, {{5, 2, 3}, "5"}};
  for (const Case& c : cases) {
    Olist_ptr list = Olist_create();
    for (int v : c.candidates) Olist_append(list, ExprMgr_number(em, v));
    BrelanKZeno_ptr checker = BrelanKZeno_create(enc, brelan_utils_get_time_var(d, Nil), list);
    // The list is destroyed before the checker is used, so the checker must have taken what it
    // needs during creation.
    Olist_destroy(list);
    const std::string factor = text(d, BrelanKZeno_get_factor(checker));
    // The factor is a symbol of the destination, so its printed name is read from the checker; for
    // {2, 5} the constraint must print as that name followed by " = 5".
    EXPECT_EQ(text(d, BrelanKZeno_get_bound_constraint(checker)), factor + " = " + c.expected);
    BrelanKZeno_destroy(checker);
  }
}

// A model without continuous variables read in discrete time and checked
// by BDDs, against its hybrid reading checked by SMT BMC (the discretised
// chain always has a real delta, which BDDs cannot encode): a violated
// invariant is found by both, a holding one by neither.
TEST_F(McWrapperTest, BddOnTheDiscreteReadingAgreesWithBmcOnTheHybridOne) {
  // In the first model go flips b and counts n, so n = 3 is reached after three steps with b true,
  // and n = 2 comes with b false. The first three properties hold and the last one fails. In the
  // second model x and y flip independently: y alone breaks the second property after one step,
  // both together break the first after two, and the third is a tautology. The violations lie
  // within the BMC bound of 8.
  const char* const models[] = {
      "MODULE P(EVENT)\nVAR\n  b : boolean;\n  n : 0..3;\nEVENT go, stay;\nINIT !b & n = 0\n"
      "TRANS EVENT = go -> (next(b) = !b & next(n) = (n + 1) mod 4)\nTRANS EVENT = stay -> (next(b) = b & next(n) = "
      "n)\n\n"
      "MODULE main\nVAR\n  p : process P(EVENT);\n"
      "LTLSPEC G (p.n < 4)\nLTLSPEC G (p.n = 3 -> p.b)\nLTLSPEC G !(p.n = 2 & p.b)\nLTLSPEC G !(p.n = 3)\n",
      "MODULE P(EVENT)\nVAR\n  x : boolean;\nEVENT a, s;\nINIT !x\nTRANS EVENT = a -> next(x) = !x\n"
      "TRANS EVENT = s -> next(x) = x\n\n"
      "MODULE Q(EVENT)\nVAR\n  y : boolean;\nEVENT b, s;\nINIT !y\nTRANS EVENT = b -> next(y) = !y\n"
      "TRANS EVENT = s -> next(y) = y\n\n"
      "MODULE main\nVAR\n  p : process P(EVENT);\n  q : process Q(EVENT);\nSYNC p, q EVENTS s, s;\n"
      "LTLSPEC G !(p.x & q.y)\nLTLSPEC G (p.x | !q.y)\nLTLSPEC G (p.x | !p.x)\n",
  };
  int compared = 0;
  for (const char* model : models) {
    std::vector<Prop_Status> bdd, bmc;
    restart();
    comp = nullptr;
    chain(model, true);
    ASSERT_NE(comp, nullptr);
    {
      // Created before the BDD machine exists, to show that the wrapper can be initialised without
      // it and that a failing engine leaves no verdict behind. The same wrapper works once the
      // machine is built.
      WrapperPtr w = owned(BrelanLtlBddWrap_create(base(), 0));
      ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
      // Without its BDD machine the engine fails: the property is left
      // as it was.
      EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(0)), 1);
      EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
      {
        // The build needs the compile state of the final, monolithic destination, so it is
        // selected for this block and given up before the properties are checked.
        CompileStatus status(
            BrelanTranslateBase_get_dst_cmps(BRELAN_TRANSLATE_BASE(BrelanTranslate_get_net2mono(env))));
        ASSERT_EQ(Compile_build_model(dst(), -1), 0) << errors();
      }
      const int count = ProblemDbAccessor_count_problems(PROBLEM_DB_ACCESSOR(BrelanProp_get_db_accessor(env)));
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(i)), 0) << errors();
        bdd.push_back(Prop_get_status(prop(i)));
      }
    }
    restart();
    comp = nullptr;
    // The same text is now compiled as a hybrid model, without the clock, which the BMC wrapper
    // would refuse. The verdicts of the first reading survive the restart because they were copied
    // into bdd.
    chain(model, false, {1, false, false, false, false});
    ASSERT_NE(comp, nullptr);
    WrapperPtr w = owned(BrelanLtlBmcWrap_create(comp, 1, 8, BRELAN_LTL_BMC_SMT));
    ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
    for (std::size_t i = 0; i < bdd.size(); ++i) {
      EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(static_cast<int>(i))), 0) << errors();
      bmc.push_back(Prop_get_status(prop(static_cast<int>(i))));
    }
    // The BDD engine must decide, while BMC explores runs up to its bound and can refute but not
    // prove. Verdicts are therefore compared on violation alone: true from BDDs matches unchecked
    // from BMC.
    for (std::size_t i = 0; i < bdd.size(); ++i) {
      EXPECT_TRUE(bdd[i] == Prop_True || bdd[i] == Prop_False) << model << i;
      EXPECT_EQ(bdd[i] == Prop_False, bmc[i] == Prop_False) << model << i;
      EXPECT_NE(bmc[i], Prop_True);
      ++compared;
    }
  }
  std::printf("BDD (discrete reading) against BMC (hybrid reading): %d verdicts compared\n", compared);
}

namespace hr = hybrid_replay;

// Generated linear hybrid networks with the property that the target is
// never reached: K-Zeno's proof means BMC (runs where time progresses)
// finds no counterexample up to its bound, BMC's counterexample means no
// proof; every counterexample, mapped back to the hybrid model, replays
// in the hybrid semantics up to its first target state.
class McAgreeTest : public McWrapperTest {
 protected:
  // The property stands in the main module, so the variables of the target condition are prefixed
  // with the process name. For a process p and target location 2 it reads G !(p.loc = 2 & ...),
  // whose violation is a run that reaches the target.
  std::string model_of(const hr::Network& net) {
    const hr::Proc& p = net.procs[static_cast<std::size_t>(net.target_proc)];
    const std::string atom = hr::pexa_atom(net.target, [&](const std::string& v) { return p.name + "." + v; });
    return hr::to_pexa(net) + "LTLSPEC G !(" + p.name + ".loc = " + std::to_string(net.target_loc) + " & " + atom +
           ")\n";
  }
  // The run of the trace of the source property (one process), cut after
  // its first target state. The trace holds no delta: a timed step gets
  // the least duration its changes allow.
  bool replay(const hr::Network& net, Prop_ptr prop, std::string* why) {
    // Zero or less means that no trace was stored. Otherwise the number is one above the manager's
    // index, hence the subtraction below.
    if (Prop_get_trace(prop) <= 0) {
      *why = "no trace";
      return false;
    }
    Trace_ptr trace = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(prop) - 1);
    const hr::Proc& p = net.procs[0];
    hr::Run run;
    bool first = true;
    for (TraceIter it = Trace_first_iter(trace); !TraceIter_is_end(it); it = TraceIter_get_next(it)) {
      hr::State s;
      s.loc.push_back(static_cast<int>(
          hr::trace_rational(text(env, Trace_step_get_value(trace, it, name(env, p.name.c_str(), "loc"))))
              .get_num()
              .get_si()));
      s.x.emplace_back();
      for (const std::string& v : p.vars) {
        s.x[0][v] =
            hr::trace_rational(text(env, Trace_step_get_value(trace, it, name(env, p.name.c_str(), v.c_str()))));
      }
      // The first state has no step before it, so the run ends up with one step fewer than states.
      if (!first) {
        hr::Step step;
        // The event read at a state is the one that led to it, so it labels the step from the
        // previous state. A missing value becomes an empty label.
        node_ptr event = Trace_step_get_value(trace, it, name(env, p.name.c_str(), "EVENT"));
        const std::string label = event == Nil ? "" : text(env, event);
        step.label.push_back(label);
        step.delta = 0;
        if (label == "timed") {
          // s has not been added yet, so the last state of the run is still the one the step
          // leaves. Its location supplies the flow that governs the elapse, and the duration is
          // computed from its values to those of s.
          const hr::Location& loc = p.locations[static_cast<std::size_t>(run.states.back().loc[0])];
          step.delta = hr::least_delta(loc, run.states.back().x[0], s.x[0]);
        }
        run.steps.push_back(step);
      }
      first = false;
      run.states.push_back(s);
      // The test comes after the state is added, so the target state belongs to the replayed run,
      // and an initial state that is already a target gives a run without steps. What follows in
      // the trace, such as its loop, is not replayed.
      if (s.loc[0] == net.target_loc && hr::holds(net.target, s.x[0])) return hr::replay(net, run, why);
    }
    *why = "the trace reaches no target";
    return false;
  }
};

// The fixed seed makes the four networks the same in each run. Each is checked twice from a fresh
// start, first by K-Zeno on the chain with a clock and then by BMC on the chain without one, since
// neither wrapper accepts the other's chain.
TEST_F(McAgreeTest, KZenoAndBmcOnGeneratedNetworks) {
  std::mt19937 rng(254);
  int cases = 0, proved = 0, refuted = 0, replayed = 0, agree = 0;
  for (int n = 0; n < 4; ++n) {
    const hr::Network net = hr::generate(rng, 1, 1);
    const std::string model = model_of(net);
    restart();
    comp = nullptr;
    chain(model, false);
    ASSERT_NE(comp, nullptr) << model;
    // Declared outside the block because the verdict is needed after the restart, while the
    // wrapper and the observer must be gone before it.
    Prop_Status kzeno;
    {
      WrapperPtr w = owned(BrelanKZenoWrap_create(comp, 1, 2, true, true, 40, 10, 0, 1));
      ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
      KervilReplays replays;
      kervil_kzeno_set_observer(dst(), &replays.observer);
      ASSERT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(0)), 0) << errors();
      // Cleared right after the check, while replays is still alive; the failures it gathered are
      // reported next.
      kervil_kzeno_set_observer(dst(), nullptr);
      for (const std::string& failure : replays.failures) ADD_FAILURE() << failure << "\n" << model;
      kzeno = Prop_get_status(prop(0));
      if (kzeno == Prop_False) {
        std::string why;
        EXPECT_TRUE(replay(net, prop(0), &why)) << why << "\n" << model;
        ++replayed;
      }
    }
    restart();
    comp = nullptr;
    chain(model, false, {1, false, false, false, false});
    ASSERT_NE(comp, nullptr) << model;
    WrapperPtr w = owned(BrelanLtlBmcWrap_create(comp, 1, 6, BRELAN_LTL_BMC_SMT));
    ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
    ASSERT_EQ(BrelanMcWrapper_call_mc(w.get(), prop(0)), 0) << errors();
    const Prop_Status bmc = Prop_get_status(prop(0));
    ++cases;
    proved += kzeno == Prop_True;
    refuted += bmc == Prop_False;
    // This is the one real contradiction: a proof that the target is not reached against a run
    // that reaches it.
    EXPECT_FALSE(kzeno == Prop_True && bmc == Prop_False) << model;
    // A K-Zeno counterexample with no BMC verdict still counts as agreement, since the run may be
    // longer than the bound of 6. An undecided K-Zeno result agrees with anything.
    agree += kzeno == Prop_True ? bmc != Prop_False : kzeno == Prop_False ? bmc != Prop_True : true;
    if (bmc == Prop_False) {
      std::string why;
      EXPECT_TRUE(replay(net, prop(0), &why)) << why << "\n" << model;
      ++replayed;
    }
  }
  std::printf(
      "K-Zeno against BMC: %d of %d networks agree (%d proved, %d refuted by BMC), %d counterexamples "
      "replayed\n",
      agree, cases, proved, refuted, replayed);
}

}  // namespace
