// BDD LTL checking: verdict lines, frozen lasso counterexamples with their
// loopbacks, the tableau layer taken away on every exit, the options of
// forward Emerson-Lei put back, compassion through feasible/witness, and
// the tableau placed beside the model for cut-set checks and, with the
// frozen variables first, for parametric ones.
#include <algorithm>

#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/bdd.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/mc/ltlCheck.h"
#include "kit/Owned.h"
#include "mc_fixture.h"

namespace {

const char* kToggle =
    "MODULE main\n"
    "VAR b : boolean; c : 0..2;\n"
    "ASSIGN init(b) := FALSE; next(b) := !b; init(c) := 0; next(c) := c < 2 ? c + 1 : 2;\n"
    "LTLSPEC G (c <= 2)\n"
    "LTLSPEC G b\n"
    "LTLSPEC F G !b\n"
    "LTLSPEC G (c = 2 -> O c = 1)\n";

class McLtlTest : public McTest {
 protected:
  bool layers_named(const char* prefix) {
    NodeList_ptr layers = SymbTable_get_layers(st);
    ListIter it;
    bool found = false;
    NODE_LIST_FOREACH(layers, it) {
      const std::string name = SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it)));
      found = found || name.rfind(prefix, 0) == 0;
    }
    return found;
  }
  size_t layer_count() { return static_cast<size_t>(NodeList_get_length(SymbTable_get_layers(st))); }
  // A chain of n guarantees, each `G f | G (i -> X o)` over its own ports,
  // under `G (req -> X^n o_n)`, with every failure blocked as a cut-set
  // check asks: the property holds.
  std::string guarantee_chain(int n) {
    std::string vars = "VAR req : boolean;";
    std::string chain;
    std::string xs;
    std::string failures;
    for (int k = 1; k <= n; ++k) {
      const std::string o = "o" + std::to_string(k);
      const std::string f = "f" + std::to_string(k);
      const std::string i = k == 1 ? "req" : "o" + std::to_string(k - 1);
      vars += " " + o + " : boolean; " + f + " : boolean;";
      chain += (k > 1 ? " & " : "") + std::string("(G ") + f + " | G (" + i + " -> X " + o + "))";
      xs += "X ";
      failures += (k > 1 ? " | " : "") + std::string("F ") + f;
    }
    const std::string formula =
        "!(" + chain + " & !G (req -> " + xs + "o" + std::to_string(n) + ") & !(" + failures + "))";
    return "MODULE main\n" + vars + "\nLTLSPEC " + formula + "\n";
  }
  // The chain's cut-set check placed as asked, built and (when check) run;
  // the peak of live nodes (the fixture keeps reordering off unless the
  // test turns it on) and the verdict.
  int chain_peak(int n, bool place, bool check = false, int* status = nullptr) {
    EXPECT_TRUE(load(guarantee_chain(n))) << problems;
    McSpec s = spec(ltl_props()[0], "LTL");
    int peak = -1;
    EXPECT_TRUE(guarded([&] {
      teld::Owned<Ltl_StructCheckLtlSpec_destroy> made(Ltl_StructCheckLtlSpec_create_on(env, fsm, sexp, &s));
      Ltl_StructCheckLtlSpec_set_place_tableau(made.get(), place);
      Ltl_StructCheckLtlSpec_build(made.get(), false);
      if (check) Ltl_StructCheckLtlSpec_check(made.get());
      peak = Bdx_ReadPeakLiveNodeCount(DDMgr_get_dd_manager(dd));
    }));
    if (status != nullptr) *status = s.status;
    return peak;
  }
  int chain_build_peak(int n, bool place) { return chain_peak(n, place); }
};

TEST_F(McLtlTest, AHoldingPropertyPrintsItsVerdictOnly) {
  ASSERT_TRUE(load(kToggle)) << problems;
  Prop_ptr p = property(ltl_props()[0], Prop_Ltl);
  const size_t layers = layer_count();
  ASSERT_TRUE(guarded([&] { Prop_verify(p); }));
  EXPECT_EQ(out_text(), "-- specification G c <= 2 is true\n");
  EXPECT_EQ(Prop_get_status(p), Prop_True);
  EXPECT_EQ(Prop_get_trace(p), 0);
  EXPECT_EQ(layer_count(), layers) << "the tableau layer is gone";
}

TEST_F(McLtlTest, AViolationIsAFrozenLassoWithItsLoopStart) {
  ASSERT_TRUE(load(kToggle)) << problems;
  Prop_ptr p = property(ltl_props()[2], Prop_Ltl);
  ASSERT_TRUE(guarded([&] { Prop_verify(p); }));
  const std::string text = out_text();
  EXPECT_TRUE(
      has(text, "-- specification F ( G !b) is false\n-- as demonstrated by the following execution sequence\n"))
      << text;
  EXPECT_TRUE(has(text, "-- Loop starts here")) << text;
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_GT(Prop_get_trace(p), 0);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
  EXPECT_TRUE(Trace_is_frozen(t));
  EXPECT_STREQ(Trace_get_desc(t), "LTL Counterexample");
  EXPECT_TRUE(Trace_has_loopback(t));
  // The last state repeats the loop start.
  TraceIter loop = Trace_first_iter(t);
  while (!TraceIter_is_end(loop) && !Trace_step_is_loopback(t, loop)) loop = TraceIter_get_next(loop);
  ASSERT_FALSE(TraceIter_is_end(loop));
  for (const char* v : {"b", "c"}) {
    EXPECT_EQ(Trace_step_get_value(t, loop, qualified(v)), Trace_step_get_value(t, Trace_last_iter(t), qualified(v)));
  }
  // No tableau variable in the trace.
  EXPECT_FALSE(has(text, "LTL_"));
}

TEST_F(McLtlTest, TwoChecksMakeTwoTableauModulesAndLeaveNoLayer) {
  ASSERT_TRUE(load(kToggle)) << problems;
  const size_t layers = layer_count();
  std::vector<node_ptr> f = ltl_props();
  McSpec first = spec(f[0], "LTL");
  ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &first); }));
  McSpec second = spec(f[1], "LTL");
  ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &second); }));
  out_text();
  EXPECT_EQ(first.status, 2);
  EXPECT_EQ(second.status, 3);
  EXPECT_NE(lookup_module_hash(env, atom_named("ltl_spec_0")), Nil);
  EXPECT_NE(lookup_module_hash(env, atom_named("ltl_spec_1")), Nil);
  EXPECT_EQ(layer_count(), layers);
}

// The obligation of a chain of n relays whose length is the frozen
// parameter k, checked on an empty model: each stage's guarantee holds when
// the stage exists (i < k), and the chain's end s[k - 1] is selected by k.
// The parameter is declared last, so its bits start below every stage.
std::string parametric_chain(int n) {
  std::string vars = "VAR hot : boolean;";
  std::string stages;
  std::string select = "case\n";
  for (int i = 0; i < n; ++i) {
    const std::string s = "s" + std::to_string(i);
    const std::string x = i == 0 ? "hot" : "s" + std::to_string(i - 1);
    vars += " " + s + " : boolean;";
    stages += (i > 0 ? " & " : "") + std::string("(!(") + std::to_string(i) + " < k) | G (" + x + " -> " + s + "))";
  }
  for (int i = n - 1; i > 0; --i) select += std::to_string(i) + " = k - 1 : s" + std::to_string(i) + ";\n";
  select += "TRUE : s0;\nesac";
  return "MODULE main\n" + vars + "\nFROZENVAR k : 1.." + std::to_string(n) + ";\nLTLSPEC !(" + stages +
         " & !G (hot -> " + select + "))\nLTLSPEC !(" + stages + " & !G (hot -> s1))\n";
}

// With the frozen variables first, the parameter's bits go on top and each
// tableau variable below its stage: the build is small without reordering,
// where the placement alone (the parameter left at the bottom, under the
// stages it selects) is not (ten stages: 2,500 live nodes at the peak
// against 27,000; twelve: 3,400 against 106,000); the verdicts are those of
// the unplaced check.
TEST_F(McLtlTest, APlacedOrderWithTheFrozenVariablesFirstKeepsAParametricChainSmall) {
  const int n = 10;
  // The deepest level of k's bits, and their number.
  auto k_bits = [&](int* count) {
    BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
    teld::Owned<NodeList_destroy> bits(BoolEnc_get_var_bits(bool_enc, qualified("k")));
    int deepest = -1;
    ListIter it;
    NODE_LIST_FOREACH(bits.get(), it) {
      node_ptr bit = static_cast<node_ptr>(NodeList_get_elem_at(bits.get(), it));
      deepest = std::max(deepest, dd_get_level_at_index(dd, BddEnc_get_var_index_from_name(enc, bit)));
    }
    *count = NodeList_get_length(bits.get());
    return deepest;
  };
  int peak[2] = {0, 0};
  for (const bool first : {false, true}) {
    ASSERT_TRUE(load(parametric_chain(n))) << problems;
    McSpec s = spec(ltl_props()[0], "LTL");
    ASSERT_TRUE(guarded([&] {
      teld::Owned<Ltl_StructCheckLtlSpec_destroy> check(Ltl_StructCheckLtlSpec_create_on(env, fsm, sexp, &s));
      Ltl_StructCheckLtlSpec_set_place_tableau(check.get(), true);
      Ltl_StructCheckLtlSpec_set_place_frozen_first(check.get(), first);
      Ltl_StructCheckLtlSpec_build(check.get(), false);
      peak[first] = Bdx_ReadPeakLiveNodeCount(DDMgr_get_dd_manager(dd));
      int count = 0;
      const int deepest = k_bits(&count);
      if (first) {
        EXPECT_EQ(deepest, count - 1) << "the bits of k sit on the top levels";
      }
    }));
    TearDown();
    SetUp();
  }
  EXPECT_LT(peak[true], 6000) << peak[false];
  EXPECT_GT(peak[false], 4 * peak[true]);
  // Through the flag that the parametric checks set: the order is placed
  // (and stays so after the check), and the verdicts are those of the
  // unplaced check: the chain's end is G (hot -> s[k - 1]) whatever k is,
  // s1 is not.
  for (const bool flag : {false, true}) {
    ASSERT_TRUE(load(parametric_chain(n))) << problems;
    if (flag) MarvoEnv_set_flag(env, LTL_PLACED_ORDER_FLAG, true);
    std::vector<node_ptr> f = ltl_props();
    McSpec holds = spec(f[0], "LTL");
    McSpec fails = spec(f[1], "LTL");
    ASSERT_TRUE(guarded([&] {
      Ltl_check_ltl_spec_on(env, fsm, sexp, &holds);
      Ltl_check_ltl_spec_on(env, fsm, sexp, &fails);
    }));
    out_text();
    EXPECT_EQ(holds.status, 2) << "flag " << flag;
    EXPECT_EQ(fails.status, 3) << "flag " << flag;
    int count = 0;
    const int deepest = k_bits(&count);
    EXPECT_EQ(deepest == count - 1, flag) << "k's deepest bit at level " << deepest;
    if (flag) MarvoEnv_remove_flag(env, LTL_PLACED_ORDER_FLAG);
    TearDown();
    SetUp();
  }
}

// The same chain with k read through thresholds: t_i (k > i, stage i is
// there) frozen booleans declared after the stages, a threshold implying
// the one below it. Stage i is guarded by t_i, and the end is the last
// stage whose threshold holds.
std::string threshold_chain(int n) {
  std::string vars = "VAR hot : boolean;";
  std::string frozen = "FROZENVAR";
  std::string order = "INVAR TRUE";
  std::string stages;
  std::string select = "case\n";
  for (int i = 0; i < n; ++i) {
    const std::string s = "s" + std::to_string(i);
    const std::string t = "t" + std::to_string(i);
    const std::string x = i == 0 ? "hot" : "s" + std::to_string(i - 1);
    vars += " " + s + " : boolean;";
    if (i > 0) frozen += " " + t + " : boolean;";
    if (i > 1) order += " & (" + t + " -> t" + std::to_string(i - 1) + ")";
    stages += (i > 0 ? " & (!" + t + " | G (" : std::string("(G (")) + x + " -> " + s + "))";
  }
  for (int i = n - 1; i > 0; --i) select += "t" + std::to_string(i) + " : s" + std::to_string(i) + ";\n";
  select += "TRUE : s0;\nesac";
  return "MODULE main\n" + vars + "\n" + frozen + "\n" + order + "\nLTLSPEC !(" + stages + " & !G (hot -> " + select +
         "))\nLTLSPEC !(" + stages + " & !G (hot -> s1))\n";
}

// Frozen booleans given companions go right above the deepest of them, the
// rest of the frozen variables still first: each threshold lands on its
// stage, where on top it would select among the stages as the bits of k
// do (twelve stages: 3,000 live nodes at the peak of the holding check
// against 118,000). The verdicts are those of the thresholds first.
TEST_F(McLtlTest, PlacedFrozenBooleansGoAboveTheirCompanions) {
  const int n = 12;
  int peak[2] = {0, 0};
  for (const bool placed : {false, true}) {
    ASSERT_TRUE(load(threshold_chain(n))) << problems;
    LtlPlacedCompanions companions;
    for (int i = 1; i < n; ++i) {
      companions.of.push_back(
          {qualified(("t" + std::to_string(i)).c_str()),
           {qualified(("s" + std::to_string(i - 1)).c_str()), qualified(("s" + std::to_string(i)).c_str())}});
    }
    MarvoEnv_set_flag(env, LTL_PLACED_ORDER_FLAG, true);
    if (placed) MarvoEnv_set_value(env, LTL_PLACED_COMPANIONS_KEY, &companions);
    std::vector<node_ptr> f = ltl_props();
    McSpec holds = spec(f[0], "LTL");
    McSpec fails = spec(f[1], "LTL");
    ASSERT_TRUE(guarded([&] {
      Ltl_check_ltl_spec_on(env, fsm, sexp, &holds);
      peak[placed] = Bdx_ReadPeakLiveNodeCount(DDMgr_get_dd_manager(dd));
      Ltl_check_ltl_spec_on(env, fsm, sexp, &fails);
    }));
    out_text();
    EXPECT_EQ(holds.status, 2) << "placed " << placed;
    EXPECT_EQ(fails.status, 3) << "placed " << placed;
    auto level = [&](const std::string& name) {
      return dd_get_level_at_index(dd, BddEnc_get_var_index_from_name(enc, qualified(name.c_str())));
    };
    for (int i = 1; i < n; ++i) {
      const std::string t = "t" + std::to_string(i);
      const std::string s = "s" + std::to_string(i);
      if (placed) {
        EXPECT_EQ(level(t) + 1, level(s)) << t << " right above " << s;
      } else {
        EXPECT_LT(level(t), level("hot")) << t << " first";
      }
    }
    if (placed) MarvoEnv_remove_value(env, LTL_PLACED_COMPANIONS_KEY);
    MarvoEnv_remove_flag(env, LTL_PLACED_ORDER_FLAG);
    TearDown();
    SetUp();
  }
  EXPECT_LT(10 * peak[true], peak[false]) << peak[true];
  // A scalar companion: above the whole of it, its bits kept together (an
  // order that split them would not be taken, and nothing would be placed).
  ASSERT_TRUE(
      load("MODULE main\nVAR hot : boolean; w : 0..3; late : boolean;\nFROZENVAR t : boolean;\n"
           "LTLSPEC !((!t | G (hot -> w = 2)) & G (late -> w = 1) & F hot)\n"))
      << problems;
  LtlPlacedCompanions companions;
  companions.of.push_back({qualified("t"), {qualified("w")}});
  MarvoEnv_set_flag(env, LTL_PLACED_ORDER_FLAG, true);
  MarvoEnv_set_value(env, LTL_PLACED_COMPANIONS_KEY, &companions);
  McSpec s = spec(ltl_props()[0], "LTL");
  ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); }));
  out_text();
  MarvoEnv_remove_value(env, LTL_PLACED_COMPANIONS_KEY);
  MarvoEnv_remove_flag(env, LTL_PLACED_ORDER_FLAG);
  EXPECT_EQ(s.status, 3);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  teld::Owned<NodeList_destroy> bits(BoolEnc_get_var_bits(bool_enc, qualified("w")));
  int shallowest = dd_get_size(dd);
  ListIter it;
  NODE_LIST_FOREACH(bits.get(), it) {
    node_ptr bit = static_cast<node_ptr>(NodeList_get_elem_at(bits.get(), it));
    shallowest = std::min(shallowest, dd_get_level_at_index(dd, BddEnc_get_var_index_from_name(enc, bit)));
  }
  EXPECT_EQ(dd_get_level_at_index(dd, BddEnc_get_var_index_from_name(enc, qualified("t"))) + 1, shallowest);
}

// Six stages: placed, the build peaks near 2,000 live nodes; left after the
// model it peaks at 440,000 (and at 9,000,000 for eight stages).
TEST_F(McLtlTest, APlacedTableauBuildsAChainOfGuaranteesInLinearSpace) { EXPECT_LT(chain_build_peak(6, true), 10000); }

// The link of X^n o_n that says "o_n in j steps" goes with stage n - j in
// the reachable states: each link placed below that stage, the check of
// the chain grows gently without reordering (ten stages peak near 6,000
// live nodes, twelve near 8,300; with the links in a row below o_n, 40,000
// and 121,000), and it holds.
TEST_F(McLtlTest, APlacedChainOfGuaranteesIsCheckedInLittleSpace) {
  int peak[2] = {0, 0};
  for (const int n : {10, 12}) {
    int status = -1;
    peak[n / 12] = chain_peak(n, true, true, &status);
    EXPECT_EQ(status, 2) << n << " stages";
    TearDown();
    SetUp();
  }
  EXPECT_LT(peak[0], 12000);
  EXPECT_LT(peak[1], 2 * peak[0]) << peak[0] << " then " << peak[1];
}

// A placed machine is built beyond the threshold of a manager that has not
// reordered yet; the first reordering waits until the diagrams outgrow the
// machine, which the placed chain's check never does.
TEST_F(McLtlTest, APlacedChainIsCheckedWithoutReordering) {
  int status = -1;
  ASSERT_TRUE(load(guarantee_chain(24))) << problems;
  dd_autodyn_enable(dd, BDX_REORDER_SIFT);
  const int before = dd_get_reorderings(dd);
  const int threshold = static_cast<int>(dd_get_next_reordering(dd));
  McSpec s = spec(ltl_props()[0], "LTL");
  ASSERT_TRUE(guarded([&] {
    teld::Owned<Ltl_StructCheckLtlSpec_destroy> made(Ltl_StructCheckLtlSpec_create_on(env, fsm, sexp, &s));
    Ltl_StructCheckLtlSpec_set_place_tableau(made.get(), true);
    Ltl_StructCheckLtlSpec_build(made.get(), false);
    EXPECT_GT(get_dd_nodes_allocated(dd), threshold) << "the machine outgrows the first threshold";
    Ltl_StructCheckLtlSpec_check(made.get());
    status = s.status;
  }));
  dd_autodyn_disable(dd);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(dd_get_reorderings(dd), before);
}

TEST_F(McLtlTest, PastOperatorsAreChecked) {
  ASSERT_TRUE(load(kToggle)) << problems;
  McSpec s = spec(ltl_props()[3], "LTL");
  ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); }));
  out_text();
  EXPECT_EQ(s.status, 2);
}

// Forward Emerson-Lei runs with counterexamples off and puts the options
// back, also when the check ends with a fatal report.
TEST_F(McLtlTest, ForwardEmersonLeiRestoresItsOptions) {
  ASSERT_TRUE(load(kToggle)) << problems;
  set_oreg_justice_emptiness_bdd_algorithm(opts, BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD);
  unset_forward_search(opts);
  set_counter_examples(opts);
  McSpec s = spec(ltl_props()[1], "LTL");
  ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); }));
  EXPECT_EQ(out_text(), "-- specification G b is false\n");
  EXPECT_EQ(s.trace, 0);
  EXPECT_FALSE(opt_forward_search(opts));
  EXPECT_TRUE(opt_counter_examples(opts));
  // An operator the tableau refuses: the report leaves the check, and the
  // options and the layers are as before.
  const size_t layers = layer_count();
  McSpec bad = spec(op(RELEASES, qualified("b"), qualified("b")), "LTL");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bad); }));
  EXPECT_TRUE(has(err_text(), "An error occured during tableau construction.\n"));
  EXPECT_FALSE(opt_forward_search(opts));
  EXPECT_TRUE(opt_counter_examples(opts));
  EXPECT_EQ(layer_count(), layers);
}

TEST_F(McLtlTest, CompassionGoesThroughFeasibleAndWitness) {
  // b may stay FALSE forever unless compassion forces it to follow a.
  ASSERT_TRUE(
      load("MODULE main\nVAR a : boolean; b : boolean;\n"
           "ASSIGN init(a) := FALSE; init(b) := FALSE; next(a) := !a;\n"
           "COMPASSION (a, b)\n"
           "LTLSPEC F b\nLTLSPEC G !b\n"))
      << problems;
  std::vector<node_ptr> f = ltl_props();
  McSpec holds = spec(f[0], "LTL");
  ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &holds); }));
  McSpec fails = spec(f[1], "LTL");
  ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &fails); }));
  const std::string text = out_text();
  EXPECT_EQ(holds.status, 2) << text;
  EXPECT_EQ(fails.status, 3) << text;
  Trace_ptr t = trace_of(fails);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Trace_has_loopback(t));
  EXPECT_TRUE(has(text, "-- Loop starts here"));
}

// The steps one by one: s0 over the product, its clean form without the
// tableau's variables, and a structure destroyed unchecked.
TEST_F(McLtlTest, TheCheckingStructureStepByStep) {
  ASSERT_TRUE(load(kToggle)) << problems;
  const size_t layers = layer_count();
  McSpec s = spec(ltl_props()[1], "LTL");
  Ltl_StructCheckLtlSpec_ptr check = Ltl_StructCheckLtlSpec_create_on(env, fsm, sexp, &s);
  ASSERT_NE(Ltl_StructCheckLtlSpec_get_layer_name(check), nullptr);
  EXPECT_EQ(layer_count(), layers + 1);
  ASSERT_TRUE(guarded([&] {
    Ltl_StructCheckLtlSpec_build(check, false);
    Ltl_StructCheckLtlSpec_check(check);
  }));
  EXPECT_EQ(s.status, 3);
  EXPECT_NE(Ltl_StructCheckLtlSpec_get_fsm(check), nullptr);
  EXPECT_NE(Ltl_StructCheckLtlSpec_get_sexp_fsm(check), nullptr);
  EXPECT_EQ(text_of(Ltl_StructCheckLtlSpec_get_outspec(check)), "!(EG TRUE)");
  bdd_handle s0 = Ltl_StructCheckLtlSpec_get_s0(check);
  EXPECT_FALSE(bdd_is_false(dd, s0));
  bdd_handle clean = Ltl_StructCheckLtlSpec_get_clean_s0(check);
  bdd_handle init = BddFsm_get_init(fsm);
  EXPECT_TRUE(bdd_entailed(dd, clean, init)) << "the violating states are initial model states";
  bdd_free(dd, init);
  bdd_free(dd, clean);
  Ltl_StructCheckLtlSpec_destroy(check);
  EXPECT_EQ(layer_count(), layers);

  Ltl_StructCheckLtlSpec_ptr unchecked = Ltl_StructCheckLtlSpec_create_on(env, fsm, sexp, &s);
  Ltl_StructCheckLtlSpec_destroy(unchecked);
  EXPECT_EQ(layer_count(), layers);
}

// Formulas over inputs and next go through the property rewriter; its
// monitor layer goes too.
TEST_F(McLtlTest, FormulasOverInputsAreRewritten) {
  ASSERT_TRUE(
      load("MODULE main\nVAR b : boolean;\nIVAR i : boolean;\nASSIGN init(b) := FALSE; next(b) := i;\n"
           "LTLSPEC G (i -> X b)\nLTLSPEC G (!i -> X b)\n"))
      << problems;
  const size_t layers = layer_count();
  std::vector<node_ptr> f = ltl_props();
  Prop_ptr holds = property(f[0], Prop_Ltl);
  Prop_ptr fails = property(f[1], Prop_Ltl);
  ASSERT_TRUE(guarded([&] { Prop_verify(holds); }));
  ASSERT_TRUE(guarded([&] { Prop_verify(fails); }));
  const std::string text = out_text();
  EXPECT_EQ(Prop_get_status(holds), Prop_True) << text;
  EXPECT_EQ(Prop_get_status(fails), Prop_False) << text;
  ASSERT_GT(Prop_get_trace(fails), 0);
  EXPECT_TRUE(has(text, "-- Loop starts here"));
  EXPECT_EQ(layer_count(), layers);
}

// A rewriting that fails part-way (here the monitors' machine cannot be
// built) fails the build with its report; the structure is then destroyed
// by its caller without stopping the tool, and its layers go.
TEST_F(McLtlTest, AFailedRewritingLeavesAStructureThatIsDestroyedQuietly) {
  ASSERT_TRUE(
      load("MODULE main\nVAR b : boolean;\nIVAR i : boolean;\nASSIGN init(b) := FALSE; next(b) := i;\n"
           "LTLSPEC G (i -> X b)\n"))
      << problems;
  const size_t layers = layer_count();
  Prop_ptr p = property(ltl_props()[0], Prop_Ltl);
  auto opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
  Ltl_StructCheckLtlSpec_ptr check = nullptr;
  ASSERT_TRUE(guarded([&] { check = Ltl_StructCheckLtlSpec_create(env, p); }));
  set_trans_order_file(opts, "/nonexistent/teld-trans-order");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Ltl_StructCheckLtlSpec_build(check, false); }));
  reset_trans_order_file(opts);
  EXPECT_TRUE(has(err_text(), "/nonexistent/teld-trans-order"));
  Ltl_StructCheckLtlSpec_destroy(check);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_EQ(layer_count(), layers);
}

// The BDD check reads monitors as they stand (m <-> subformula on each
// step): G i becomes G m, whose negation needs the until's one variable in
// the tableau; a delayed monitor would read X m and add a second.
TEST_F(McLtlTest, MonitorsOfTheBddCheckAreDirect) {
  ASSERT_TRUE(
      load("MODULE main\nVAR b : boolean;\nIVAR i : boolean;\nASSIGN init(b) := FALSE; next(b) := i;\n"
           "LTLSPEC G i\n"))
      << problems;
  Prop_ptr p = property(ltl_props()[0], Prop_Ltl);
  Ltl_StructCheckLtlSpec_ptr check = Ltl_StructCheckLtlSpec_create(env, p);
  ASSERT_TRUE(guarded([&] {
    Ltl_StructCheckLtlSpec_build(check, false);
    Ltl_StructCheckLtlSpec_check(check);
  }));
  SymbLayer_ptr tableau = SymbTable_get_layer(st, Ltl_StructCheckLtlSpec_get_layer_name(check));
  ASSERT_NE(tableau, nullptr);
  EXPECT_EQ(SymbLayer_get_state_vars_num(tableau), 1);
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  Ltl_StructCheckLtlSpec_destroy(check);
}

// Verdicts over inputs, worked out by hand on b, which copies the previous
// input: inputs under future, past and nested temporal operators.
TEST_F(McLtlTest, VerdictsOverInputs) {
  struct Case {
    const char* formula;
    Prop_Status expected;
  };
  const Case cases[] = {
      {"G (i -> X b)", Prop_True},    {"G (!i -> X b)", Prop_False},
      {"G ((X b) <-> i)", Prop_True}, {"F i", Prop_False},
      {"G F i -> G F b", Prop_True},  {"i U b", Prop_False},
      {"G (b -> Y i)", Prop_True},    {"G (i -> F b)", Prop_True},
      {"F G i -> F G b", Prop_True},  {"G (b -> (i | !i) U b)", Prop_True},
      {"G F (i & X !i)", Prop_False},
  };
  std::string text = "MODULE main\nVAR b : boolean;\nIVAR i : boolean;\nASSIGN init(b) := FALSE; next(b) := i;\n";
  for (const Case& c : cases) text.append("LTLSPEC ").append(c.formula).append("\n");
  ASSERT_TRUE(load(text)) << problems;
  std::vector<node_ptr> f = ltl_props();
  ASSERT_EQ(f.size(), std::size(cases));
  for (size_t k = 0; k < f.size(); ++k) {
    Prop_ptr p = property(f[k], Prop_Ltl);
    ASSERT_TRUE(guarded([&] { Prop_verify(p); })) << cases[k].formula;
    EXPECT_EQ(Prop_get_status(p), cases[k].expected) << cases[k].formula;
  }
  out_text();
}

// After a million checks the tableau module is ltl_spec_1000000: no name
// buffer ends the program.
TEST_F(McLtlTest, AMillionChecksLaterTheModuleNameStillFits) {
  ASSERT_TRUE(load(kToggle)) << problems;
  MarvoEnv_set_value(env, "ltl_spec_counter", reinterpret_cast<void*>(static_cast<long>(1000000 + 2)));
  McSpec s = spec(ltl_props()[0], "LTL");
  ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); }));
  out_text();
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(lookup_module_hash(env, atom_named("ltl_spec_1000000")), Nil);
}

// Long tableau names are kept whole: cut at a fixed length, the names of
// two subformulas would be one.
TEST_F(McLtlTest, LongTableauNamesStayDistinct) {
  ASSERT_TRUE(load(kToggle)) << problems;
  const std::string prefix(120, 'v');
  TableauNamePrefixes names{prefix.c_str(), nullptr, nullptr};
  node_ptr module = Nil;
  node_ptr f = op(OP_FUTURE, op(OP_NEXT, qualified("b")));
  ASSERT_TRUE(guarded([&] { module = ltl2duz_core_extended(st, 0, f, &names, 0x04, nullptr, nullptr); }));
  std::vector<std::string> declared;
  for (node_ptr sections = cdr(module); sections != Nil; sections = cdr(sections)) {
    node_ptr section = car(sections);
    if (node_get_type(section) != VAR && node_get_type(section) != DEFINE) continue;
    for (node_ptr l = car(section); l != Nil; l = cdr(l)) declared.push_back(text_of(car(car(l))));
  }
  ASSERT_GE(declared.size(), 2U);
  for (size_t i = 0; i < declared.size(); ++i) {
    EXPECT_EQ(declared[i].rfind(prefix, 0), 0U) << declared[i];
    for (size_t j = i + 1; j < declared.size(); ++j) EXPECT_NE(declared[i], declared[j]);
  }
}

// A property given only its scalar machine gets the BDD machine from the
// environment, which also replaces that scalar machine: the check reads
// the trace symbols from the machine the property holds afterwards.
TEST_F(McLtlTest, APropertyWithOnlyAScalarMachineGetsItsCounterexample) {
  ASSERT_TRUE(load(kToggle)) << problems;
  Prop_ptr p = property(ltl_props()[2], Prop_Ltl);
  Prop_set_scalar_sexp_fsm(p, sexp);
  ASSERT_EQ(Prop_get_bdd_fsm(p), nullptr);
  ASSERT_TRUE(guarded([&] { Ltl_CheckLtlSpec(env, p); }));
  const std::string text = out_text();
  EXPECT_TRUE(has(text, "-- specification F ( G !b) is false\n")) << text;
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  ASSERT_GT(Prop_get_trace(p), 0);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
  EXPECT_TRUE(Trace_has_loopback(t));
  EXPECT_NE(Trace_step_get_value(t, Trace_first_iter(t), qualified("b")), Nil);
}

}  // namespace
