// Hybrid LTL properties checked on a translated hybrid model: the
// translation of one property to LTL over the end of the chain (its
// automata, its single use, what it declares), and the wrapper's verdicts
// against the same properties written as LTL of the chain, which the
// chain's own LTL translation checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/hreltl/BrelanHreltl2Ltl.h"
#include "hybrid/core/hreltl/BrelanHreltlWrap.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/ltl/BrelanMcWrapper.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "hybrid/core/translate/translate_chain_fixture.h"

namespace {

// A clock that resets at 4: x <= 4 always holds, x >= 3 is reached.
const char* const kClock =
    "MODULE P(EVENT)\nVAR\n  x : continuous;\nEVENT reset;\nINIT x = 0\nINVAR x <= 4\nFLOW der(x) = 1;\n"
    "TRANS EVENT = reset -> (x >= 4 & next(x) = 0)\n\n"
    "MODULE main\nVAR\n  p : process P(EVENT);\nLTLSPEC G (p.x <= 4)\nLTLSPEC G (p.x < 3)\n";

class HreltlWrapTest : public TranslateChainTest {
 protected:
  void TearDown() override {
    for (BrelanProp_ptr p : props_) BrelanProp_destroy(p);
    props_.clear();
    if (comp != nullptr) BrelanTranslateComp_destroy(comp);
    comp = nullptr;
    TranslateChainTest::TearDown();
  }
  // With the global clock (K-Zeno needs it) or without (SMT BMC).
  void chain(const char* text, bool clock = false) {
    ASSERT_EQ(compile(text, false), 0) << errors();
    ASSERT_EQ(BrelanTranslate_discretize(env, 1, false, clock, clock, false, false, 0, 0, 0, true), 0) << errors();
    ASSERT_EQ(BrelanTranslate_async2sync(env, false, true), 0) << errors();
    ASSERT_EQ(BrelanTranslate_net2mono(env, false), 0) << errors();
    comp = BrelanTranslate_get_src2mono(env);
    ASSERT_NE(comp, nullptr);
  }
  Prop_ptr ltl(int i) { return PropDbAccessor_get_prop_at_index(PROP_DB_ACCESSOR(BrelanProp_get_db_accessor(env)), i); }
  Prop_ptr hybrid(const char* text) {
    BrelanProp_ptr p = BrelanProp_create_from_string(env, text, Prop_HybridLtl);
    EXPECT_NE(p, nullptr) << errors();
    props_.push_back(p);
    if (p != nullptr) Prop_set_status(PROP(p), Prop_Unchecked);
    return PROP(p);
  }
  std::string show(MarvoEnv_ptr e, node_ptr n) {
    char* s = sprint_node(MarvoEnv_get_wff_printer(e), n);
    std::string out(s);
    std::free(s);
    return out;
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  // A printed rational ("3.0", "f'11/4", "-2") as a double.
  static double number(const std::string& t) {
    std::string s = t.rfind("f'", 0) == 0 ? t.substr(2) : t;
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) return std::stod(s);
    return std::stod(s.substr(0, slash)) / std::stod(s.substr(slash + 1));
  }
  // The counterexample of G (p.x < 3), mapped back to the hybrid model,
  // replayed on the clock's semantics: a timed step lets x grow within
  // x <= 4, a reset needs x >= 4 and sets x to 0; it reaches x >= 3.
  void replay_clock(int index) {
    Trace_ptr t = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), index);
    ASSERT_NE(t, nullptr);
    node_ptr x = name(env, "p", "x");
    node_ptr event = brelan_utils_get_event_var(env, name(env, "p", nullptr));
    TraceIter step = Trace_first_iter(t);
    ASSERT_TRUE(Trace_symbol_is_assigned(t, step, x));
    double now = number(show(env, Trace_step_get_value(t, step, x)));
    EXPECT_EQ(now, 0.0);
    bool reached = now >= 3;
    std::string last_event;
    int steps = 0;
    for (step = TraceIter_get_next(step); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++steps) {
      if (Trace_symbol_is_assigned(t, step, event)) last_event = show(env, Trace_step_get_value(t, step, event));
      const double next =
          Trace_symbol_is_assigned(t, step, x) ? number(show(env, Trace_step_get_value(t, step, x))) : now;
      if (last_event == "reset") {
        EXPECT_GE(now, 4.0) << "step " << steps;
        EXPECT_EQ(next, 0.0) << "step " << steps;
      } else {
        EXPECT_EQ(last_event, "timed") << "step " << steps;
        EXPECT_GE(next, now) << "step " << steps;
        EXPECT_LE(next, 4.0) << "step " << steps;
      }
      now = next;
      reached = reached || now >= 3;
    }
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(reached);
  }

  BrelanTranslateComp_ptr comp = nullptr;
  std::vector<BrelanProp_ptr> props_;
};

TEST_F(HreltlWrapTest, OneTranslationOneProperty) {
  chain(kClock);
  Prop_ptr p = hybrid("G (p.x <= 4)");
  Prop_ptr q = hybrid("G (p.x < 3)");
  teld::Owned<BrelanHreltl2Ltl_destroy> t(BrelanHreltl2Ltl_create(comp));
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(t.get());
  EXPECT_EQ(BrelanHreltl2Ltl_get_trans_comp(t.get()), comp);
  Prop_ptr r = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { r = BrelanTranslateBase_trans_prop(base, p); }))
      << errors();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Prop_get_type(r), Prop_Ltl);
  EXPECT_EQ(BrelanTranslateBase_trans_prop(base, p), r) << "the same property again";

  // The discretisation's symbols sit in the destination under their layer.
  MarvoEnv_ptr dst = BrelanTranslateBase_get_dst_env(base);
  SymbTable_ptr st = MarvoEnv_get_symb_table(dst);
  SymbLayer_ptr layer = SymbTable_get_layer(st, HRELTL_LAYER_PROBLEM);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(layer, SymbTable_get_symbol_from_str(st, "time_point")) ||
              SymbLayer_is_symbol_in_layer(layer, atom(dst, "time_point")));
  EXPECT_TRUE(has(show(dst, SexpFsm_get_init(SEXP_FSM(BrelanTranslateBase_get_dst_model(base)))), "time_point"));

  // The translated property is well typed in the destination, and its
  // text reads back as the same formula.
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), Prop_get_expr(r), Nil);
  ASSERT_NE(type, nullptr) << errors();
  EXPECT_TRUE(SymbType_is_boolean(type));
  const std::string printed = show(dst, Prop_get_expr(r));
  BrelanProp_ptr reread = BrelanProp_create_from_string(dst, printed.c_str(), Prop_Ltl);
  ASSERT_NE(reread, nullptr) << printed << errors();
  EXPECT_EQ(show(dst, Prop_get_expr(PROP(reread))), printed);
  BrelanProp_destroy(reread);

  EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { BrelanTranslateBase_trans_prop(base, q); }));
  EXPECT_TRUE(has(errors(),
                  "A single instance of BrelanHreltl2Ltl cannot be used to translate more than one hreltl "
                  "property!"));
}

// A property whose negation keeps nothing but TRUE (FALSE, here) leaves
// TRUE as the LTL part: the destination property is NOT TRUE, which every
// run of the model refutes, and BMC's refutation replays on the clock.
TEST_F(HreltlWrapTest, APropertyWhoseNegationIsTrueBecomesNotTrue) {
  chain(kClock);
  Prop_ptr f = hybrid("FALSE");
  {
    teld::Owned<BrelanHreltl2Ltl_destroy> t(BrelanHreltl2Ltl_create(comp));
    BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(t.get());
    Prop_ptr r = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { r = BrelanTranslateBase_trans_prop(base, f); }))
        << errors();
    node_ptr e = Prop_get_expr(r);
    EXPECT_TRUE(node_get_type(e) == FALSE || (node_get_type(e) == NOT && node_get_type(car(e)) == TRUE))
        << show(BrelanTranslateBase_get_dst_env(base), e);
  }
  BrelanHreltlWrapAlgOpts o;
  BrelanHreltlWrapAlgOpts_init(&o);
  o.bound = 4;
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  std::unique_ptr<BrelanMcWrapper_TAG, decltype(&BrelanMcWrapper_destroy)> w(
      BRELAN_MC_WRAPPER(BrelanHreltlWrap_create(BRELAN_TRANSLATE_BASE(comp), 1, BRELAN_HRELTL_WRAP_BMC, &o)),
      &BrelanMcWrapper_destroy);
  EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), f), 0) << errors();
  EXPECT_EQ(Prop_get_status(f), Prop_False);
  ASSERT_GT(Prop_get_trace(f), 0);
  replay_clock(Prop_get_trace(f) - 1);
  errors();
}

// The hybrid property and its LTL twin get the same verdict from BMC;
// each check builds and drops its own translation.
TEST_F(HreltlWrapTest, BmcVerdictsAgreeWithTheChainsLtl) {
  chain(kClock);
  const char* texts[] = {"G (p.x <= 4)", "G (p.x < 3)"};
  BrelanHreltlWrapAlgOpts o;
  BrelanHreltlWrapAlgOpts_init(&o);
  EXPECT_EQ(o.factor + o.bound + o.second_bound, 0);
  o.bound = 8;
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  for (int algorithm : {BRELAN_HRELTL_WRAP_BMC, BRELAN_HRELTL_WRAP_BMC_ZIGZAG}) {
    for (int i = 0; i < 2; ++i) {
      Prop_ptr h = hybrid(texts[i]);
      Prop_set_status(ltl(i), Prop_Unchecked);
      {
        std::unique_ptr<BrelanMcWrapper_TAG, decltype(&BrelanMcWrapper_destroy)> w(
            BRELAN_MC_WRAPPER(BrelanHreltlWrap_create(BRELAN_TRANSLATE_BASE(comp), 1, algorithm, &o)),
            &BrelanMcWrapper_destroy);
        ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
        EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), h), 0) << errors();
      }
      std::unique_ptr<BrelanMcWrapper_TAG, decltype(&BrelanMcWrapper_destroy)> twin(
          BRELAN_MC_WRAPPER(BrelanLtlBmcWrap_create(comp, 1, 8, BRELAN_LTL_BMC_SMT)), &BrelanMcWrapper_destroy);
      EXPECT_EQ(BrelanMcWrapper_call_mc(twin.get(), ltl(i)), 0) << errors();
      EXPECT_EQ(Prop_get_status(h) == Prop_False, Prop_get_status(ltl(i)) == Prop_False) << texts[i];
      EXPECT_EQ(Prop_get_status(h) == Prop_False, i == 1) << texts[i] << " " << algorithm;
      if (Prop_get_status(h) == Prop_False) {
        ASSERT_GT(Prop_get_trace(h), 0);
        replay_clock(Prop_get_trace(h) - 1);
      }
    }
  }
  EXPECT_TRUE(has(out.take(), "-- HRELTL specification  G p.x < 3  is false"));
  errors();
}

// K-Zeno proves the bound on the clock and refutes the threshold; the
// refutation replays on the hybrid model.
TEST_F(HreltlWrapTest, KZenoProvesAndRefutes) {
  chain(kClock, true);
  BrelanHreltlWrapAlgOpts o;
  BrelanHreltlWrapAlgOpts_init(&o);
  o.factor = 1;
  o.second_bound = 10;
  std::unique_ptr<BrelanMcWrapper_TAG, decltype(&BrelanMcWrapper_destroy)> w(
      BRELAN_MC_WRAPPER(BrelanHreltlWrap_create(BRELAN_TRANSLATE_BASE(comp), 1, BRELAN_HRELTL_WRAP_KZENO, &o)),
      &BrelanMcWrapper_destroy);
  ASSERT_TRUE(BrelanMcWrapper_is_initialized(w.get())) << errors();
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  Prop_ptr holds = hybrid("G (p.x <= 4)");
  Prop_ptr fails = hybrid("G (p.x < 3)");
  EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), holds), 0) << errors();
  EXPECT_EQ(BrelanMcWrapper_call_mc(w.get(), fails), 0) << errors();
  EXPECT_EQ(Prop_get_status(holds), Prop_True) << out.take();
  EXPECT_EQ(Prop_get_status(fails), Prop_False);
  if (Prop_get_status(fails) == Prop_False && Prop_get_trace(fails) > 0) replay_clock(Prop_get_trace(fails) - 1);
  // The check is over: the problem layer left the destination's encodings
  // with the translation.
  SymbTable_ptr st = MarvoEnv_get_symb_table(BrelanTranslateBase_get_dst_env(BRELAN_TRANSLATE_BASE(comp)));
  EXPECT_EQ(SymbTable_get_layer(st, HRELTL_LAYER_PROBLEM), nullptr);
  errors();
}

}  // namespace
