// Fault trees as regions of fault-disabling parameters over the SMT
// searches, each result checked failure set by failure set against a BDD
// LTL check, and the rewriting of regions over the failure variables.
#include <functional>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Owned.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/sa_cutset_names.h"
#include "safety/core/sa/sa_model_fixture.h"
#include "smt/solver_process.h"

namespace {

// Failures fa, fb, fc that may happen at any step and then stay; x counts
// up to 2 and stays, y never leaves 0.
std::string region_model(const std::string& spec) {
  return "MODULE main\n"
         "VAR fa : boolean; fb : boolean; fc : boolean; x : 0..3; y : 0..1;\n"
         "ASSIGN init(fa) := FALSE; init(fb) := FALSE; init(fc) := FALSE;\n"
         "  next(fa) := fa ? TRUE : {TRUE, FALSE}; next(fb) := fb ? TRUE : {TRUE, FALSE};\n"
         "  next(fc) := fc ? TRUE : {TRUE, FALSE};\n"
         "  init(x) := 0; next(x) := x < 2 ? x + 1 : x; init(y) := 0; next(y) := y;\n" +
         spec + "\n";
}

// The failures of the model.
bool failure_or_nothing(MarvoEnv_ptr, const char* name) { return name[0] == 'f'; }

class SaFaultTreeRegionTest : public SaModelTest {
 protected:
  void TearDown() override {
    if (MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) Zolt_quit_encodings(env);
    SaModelTest::TearDown();
  }
  // The model with the SMT encoder beside the fixture's encodings.
  bool load_model(const std::string& spec) {
    if (!load(region_model(spec))) return false;
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    Zolt_init_zolt_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(Zolt_get_zolt_encoding(env)), "model");
    vars = Olist_create();
    for (const char* v : {"fa", "fb", "fc"}) Olist_append(vars, atom(v));
    return true;
  }
  node_ptr atom(const char* name) { return Compile_FlattenSexp(st, find_atom_node(name), Nil); }
  node_ptr find_atom_node(const char* name) {
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                             reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), name)),
                             Nil);
  }

  node_ptr region_of(node_ptr event, PropType type, int bound = 10) {
    Prop_ptr prop = property(event, type);
    node_ptr r = Nil;
    guarded([&] { r = ComputeFaultTreeAsRegion(env, prop, vars, false, false, -1, bound); });
    EXPECT_FALSE(SymbTable_has_layer(st, SA_PARAM_LAYER_NAME));
    return r;
  }

  // Whether the event can happen with no failure outside mask, by the BDD
  // LTL check of (the others never happen) -> !event.
  bool possible(node_ptr event, unsigned mask, PropType type) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
    node_ptr never = ExprMgr_true(em);
    int i = 0;
    for (Oiter it = Olist_first(vars); !Oiter_is_end(it); it = Oiter_next(it), ++i) {
      if ((mask >> i & 1) != 0) continue;
      node_ptr v = static_cast<node_ptr>(Oiter_element(it));
      never = ExprMgr_and(em, never, NodeMgr_find_node(nm, OP_GLOBAL, ExprMgr_not(em, v), Nil));
    }
    node_ptr ev = type == Prop_Invar ? NodeMgr_find_node(nm, OP_FUTURE, event, Nil) : event;
    Prop_ptr check = property(ExprMgr_implies(em, never, ExprMgr_not(em, ev)), Prop_Ltl);
    guarded([&] { Ltl_CheckLtlSpec(env, check); });
    EXPECT_TRUE(Prop_get_status(check) == Prop_True || Prop_get_status(check) == Prop_False);
    return Prop_get_status(check) == Prop_False;
  }

  // Every failure set: the region holds for it exactly when the event is
  // possible with those failures (the region is monotone, so it is that
  // set's cut sets or a superset of one).
  void expect_agrees(node_ptr event, node_ptr region, PropType type, const std::string& what) {
    ASSERT_NE(region, Nil) << what;
    for (unsigned mask = 0; mask < 8; ++mask) {
      ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
      node_ptr cube = ExprMgr_true(em);
      int i = 0;
      for (Oiter it = Olist_first(vars); !Oiter_is_end(it); it = Oiter_next(it), ++i) {
        node_ptr v = static_cast<node_ptr>(Oiter_element(it));
        cube = ExprMgr_and(em, cube, (mask >> i & 1) != 0 ? v : ExprMgr_not(em, v));
      }
      bdd_handle b = nullptr;
      guarded([&] { b = BddEnc_expr_to_bdd(enc, ExprMgr_and(em, cube, region), Nil); });
      const bool holds = !bdd_is_false(dd, b);
      bdd_free(dd, b);
      EXPECT_EQ(holds, possible(event, mask, type)) << what << " failures " << mask << ": " << text_of(region);
    }
  }

  Olist_ptr vars = nullptr;
};

TEST_F(SaFaultTreeRegionTest, RegionsAgreeWithTheBddCheckOfEveryFailureSet) {
  const std::vector<const char*> events = {
      "F (fa & fb)", "F (fa | fb)",    "F (x = 2 & (fa | (fb & fc)))", "F (y = 1 & fa)", "F (x = 2)",
      "F fb",        "G F (fa & !fc)",
  };
  for (const char* text : events) {
    ASSERT_TRUE(load_model(std::string("LTLSPEC ") + text)) << problems;
    node_ptr event = ltl_props().at(0);
    expect_agrees(event, region_of(event, Prop_Ltl), Prop_Ltl, text);
    Olist_destroy(vars);
    TearDown();
    SetUp();
  }
}

// The search starts from the bound it is handed, whatever the option
// "bmc_length" says, raises it while its proof fails (x reaches 2 only at
// step 2, beyond a bound of 1) and leaves the option as it was.
TEST_F(SaFaultTreeRegionTest, TheSearchStartsFromTheBoundHandedAndLeavesTheOption) {
  const char* text = "F (x = 2 & (fa | (fb & fc)))";
  ASSERT_TRUE(load_model(std::string("LTLSPEC ") + text)) << problems;
  set_bmc_pb_length(opts, 7);
  node_ptr event = ltl_props().at(0);
  expect_agrees(event, region_of(event, Prop_Ltl, 1), Prop_Ltl, text);
  EXPECT_EQ(get_bmc_pb_length(opts), 7);
  Olist_destroy(vars);
}

TEST_F(SaFaultTreeRegionTest, ConstantsAndOneFailure) {
  ASSERT_TRUE(load_model("LTLSPEC F (y = 1 & fa)")) << problems;
  // Whatever faults are enabled the event cannot happen: FALSE.
  EXPECT_EQ(node_get_type(region_of(ltl_props().at(0), Prop_Ltl)), FALSE);
  // With no fault at all it happens: TRUE.
  EXPECT_EQ(node_get_type(region_of(ExprMgr_true(MarvoEnv_get_expr_mgr(env)), Prop_Ltl)), TRUE);
  // One failure alone: the variable itself.
  node_ptr fb = atom("fb");
  node_ptr once = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), OP_FUTURE, fb, Nil);
  EXPECT_EQ(region_of(once, Prop_Ltl), fb) << text_of(region_of(once, Prop_Ltl));
  Olist_destroy(vars);
}

TEST_F(SaFaultTreeRegionTest, InvariantsGoToIc3) {
  ASSERT_TRUE(load_model("INVARSPEC fa & fb")) << problems;
  node_ptr event = props(FlatHierarchy_get_invarspec(flat())).at(0);
  expect_agrees(event, region_of(event, Prop_Invar), Prop_Invar, "invariant fa & fb");
  // The constraints of the parameters stay state formulas for an
  // invariant, and hold at all times for an LTL property.
  Olist_ptr params = Olist_create();
  for (const char* d : {"da", "db", "dc"}) Olist_append(params, find_atom_node(d));
  std::function<bool(node_ptr)> has_globally = [&](node_ptr n) {
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == ATOM || node_get_type(n) == DOT) return false;
    return node_get_type(n) == OP_GLOBAL || has_globally(car(n)) || has_globally(cdr(n));
  };
  for (PropType type : {Prop_Invar, Prop_Ltl}) {
    teld::Owned<Prop_destroy> tle(create_tle_property(env, property(event, type), true, false, vars, params));
    EXPECT_EQ(Prop_get_type(tle.get()), type);
    EXPECT_EQ(has_globally(Prop_get_expr(tle.get())), type == Prop_Ltl) << text_of(Prop_get_expr(tle.get()));
  }
  Olist_destroy(params);
  Olist_destroy(vars);
}

TEST_F(SaFaultTreeRegionTest, RewritingNormalisesEveryConnective) {
  ASSERT_TRUE(load_model("")) << problems;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  node_ptr da = find_atom_node("da"), db = find_atom_node("db");
  hash_ptr map = new_assoc();
  insert_assoc(map, da, ExprMgr_not(em, atom("fa")));
  insert_assoc(map, db, ExprMgr_not(em, atom("fb")));
  node_ptr fa = atom("fa"), fb = atom("fb");
  struct Case {
    node_ptr region;
    node_ptr expected;  // over fa, fb
  };
  const std::vector<Case> cases = {
      {ExprMgr_true(em), ExprMgr_false(em)},
      {ExprMgr_false(em), ExprMgr_true(em)},
      {da, fa},
      {NodeMgr_find_node(nm, AND, da, db), ExprMgr_or(em, fa, fb)},
      {NodeMgr_find_node(nm, IFF, da, db), NodeMgr_find_node(nm, XOR, fa, fb)},
      {NodeMgr_find_node(nm, XOR, da, NodeMgr_find_node(nm, NOT, db, Nil)), NodeMgr_find_node(nm, XOR, fa, fb)},
      {NodeMgr_find_node(nm, IMPLIES, da, db), ExprMgr_and(em, ExprMgr_not(em, fa), fb)},
      {NodeMgr_find_node(nm, IFTHENELSE, NodeMgr_find_node(nm, COLON, da, db), ExprMgr_true(em)),
       ExprMgr_and(em, ExprMgr_not(em, fa), fb)},
  };
  for (const Case& c : cases) {
    node_ptr got = Nil;
    ASSERT_TRUE(guarded([&] { got = translate_param_to_hvar_region(env, c.region, map); }));
    bdd_handle equal = nullptr;
    guarded([&] { equal = BddEnc_expr_to_bdd(enc, NodeMgr_find_node(nm, IFF, got, c.expected), Nil); });
    EXPECT_TRUE(bdd_is_true(dd, equal)) << text_of(c.region) << " gave " << text_of(got);
    bdd_free(dd, equal);
  }
  free_assoc(map);
  Olist_destroy(vars);
}

}  // namespace

namespace {

// The cut sets of the SMT bounded search: each failure set has a cut set
// below it exactly when the BDD check finds the event possible with it.
TEST_F(SaFaultTreeRegionTest, SmtBoundedCutSetsAgreeWithTheBddCheck) {
  const std::vector<const char*> events = {
      "F (fa & fb)", "F (fa | fb)", "F (x = 2 & (fa | (fb & fc)))", "F (y = 1 & fa)", "F (x = 2)",
  };
  for (const char* text : events) {
    ASSERT_TRUE(load_model(std::string("LTLSPEC ") + text)) << problems;
    node_ptr event = ltl_props().at(0);
    node_ptr cutsets = Nil;
    guarded([&] { cutsets = ComputeFaultsDeps_DBMC(env, event, 6, failure_or_nothing, false); });
    ASSERT_NE(cutsets, Nil) << text;
    // The literals TRUE = v read as v.
    expect_agrees(event, cutsets, Prop_Ltl, text);
    Olist_destroy(vars);
    TearDown();
    SetUp();
  }
}

// The model unrolled for z3 over states 0 to K; $ in a state formula
// stands for the step.
std::string unrolled_model(int k) {
  std::string s;
  auto at = [](const char* v, int i) { return std::string(v) + std::to_string(i); };
  for (int i = 0; i <= k; ++i) {
    for (const char* v : {"fa", "fb", "fc"}) s += "(declare-const " + at(v, i) + " Bool)\n";
    s += "(declare-const " + at("x", i) + " Int)\n(declare-const " + at("y", i) + " Int)\n";
  }
  s += "(assert (and (not fa0) (not fb0) (not fc0) (= x0 0) (= y0 0)))\n";
  for (int i = 0; i < k; ++i) {
    const std::string n = std::to_string(i + 1);
    const std::string c = std::to_string(i);
    for (const char* v : {"fa", "fb", "fc"}) s += "(assert (=> " + at(v, i) + " " + at(v, i + 1) + "))\n";
    s += "(assert (= x" + n + " (ite (< x" + c + " 2) (+ x" + c + " 1) x" + c + ")))\n";
    s += "(assert (= y" + n + " y" + c + "))\n";
  }
  return s;
}
std::string at_step(const std::string& formula, int i) {
  std::string s;
  for (char ch : formula) s += ch == '$' ? std::to_string(i) : std::string(1, ch);
  return s;
}

// z3 on the unrolled model: each cut set of the SMT bounded search
// reaches the event with its failures alone, and with every cut set
// excluded at every step the event cannot be reached within the bound.
TEST_F(SaFaultTreeRegionTest, SmtBoundedCutSetsAreConfirmedByZ3) {
  constexpr int kBound = 6;
  struct Case {
    const char* ltl;
    const char* state;  // the event's state formula for z3
  };
  const std::vector<Case> cases = {
      {"F (fa & fb)", "(and fa$ fb$)"},
      {"F (fa | fb)", "(or fa$ fb$)"},
      {"F (x = 2 & (fa | (fb & fc)))", "(and (= x$ 2) (or fa$ (and fb$ fc$)))"},
      {"F (y = 1 & fa)", "(and (= y$ 1) fa$)"},
      {"F (x = 2)", "(= x$ 2)"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load_model(std::string("LTLSPEC ") + c.ltl)) << problems;
    node_ptr cutsets = Nil;
    guarded([&] { cutsets = ComputeFaultsDeps_DBMC(env, ltl_props().at(0), kBound, failure_or_nothing, false); });
    ASSERT_NE(cutsets, Nil) << c.ltl;
    const SaCutSets sets = sa_cutsets_of(cutsets, [this](node_ptr n) { return text_of(n); });
    std::string reach = "(assert (or";
    for (int i = 0; i <= kBound; ++i) reach += " " + at_step(c.state, i);
    reach += "))\n";
    std::string script = unrolled_model(kBound);
    for (const std::set<std::string>& set : sets) {
      script += "(push)\n" + reach;
      for (const char* v : {"fa", "fb", "fc"}) {
        if (set.count(v) != 0) continue;
        for (int i = 0; i <= kBound; ++i) script += "(assert (not " + std::string(v) + std::to_string(i) + "))\n";
      }
      script += "(check-sat)\n(pop)\n";
    }
    script += "(push)\n" + reach;
    for (const std::set<std::string>& set : sets) {
      for (int i = 0; i <= kBound; ++i) {
        std::string all = "(and true";
        for (const std::string& v : set) all += " " + v + std::to_string(i);
        script += "(assert (not " + all + ")))\n";
      }
    }
    script += "(check-sat)\n(pop)\n";
    const std::vector<std::string> answers = smt_test::split_lines(smt_test::run_solver_text("z3", script));
    std::vector<std::string> expected(sets.size(), "sat");
    expected.push_back("unsat");
    EXPECT_EQ(answers, expected) << c.ltl << ": " << sa_show_cutsets(sets) << "\n" << script;
    Olist_destroy(vars);
    TearDown();
    SetUp();
  }
}

TEST_F(SaFaultTreeRegionTest, SmtBoundedSearchEdgeCases) {
  ASSERT_TRUE(load_model("LTLSPEC F (y = 1 & fa)")) << problems;
  node_ptr event = ltl_props().at(0);
  node_ptr none = Nil;
  guarded([&] { none = ComputeFaultsDeps_DBMC(env, event, 4, failure_or_nothing, false); });
  ASSERT_NE(none, Nil);
  EXPECT_EQ(node_get_type(none), FALSE);
  // No bound, no claim.
  node_ptr unchecked = ExprMgr_true(MarvoEnv_get_expr_mgr(env));
  guarded([&] { unchecked = ComputeFaultsDeps_DBMC(env, event, -1, failure_or_nothing, false); });
  EXPECT_EQ(unchecked, Nil);
  EXPECT_NE(err_text().find("negative bound"), std::string::npos);
  // One line per cut set at verbose level 1, each counterexample its own
  // even without counterexamples asked for.
  unset_counter_examples(opts);
  set_verbose_level(opts, 1);
  node_ptr two = atom("fa");
  node_ptr either = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), OP_FUTURE,
                                      NodeMgr_find_node(MarvoEnv_get_node_mgr(env), OR, two, atom("fb")), Nil);
  out_text();
  node_ptr both = Nil;
  guarded([&] { both = ComputeFaultsDeps_DBMC(env, either, 4, failure_or_nothing, false); });
  const std::string text = out_text() + err_text();
  std::size_t lines = 0;
  for (std::size_t at = text.find("Cut Set: "); at != std::string::npos; at = text.find("Cut Set: ", at + 1)) ++lines;
  EXPECT_GE(lines, 2u) << text << text_of(both);
  EXPECT_NE(text.find("Adding preferred variable fa at k=0\n"), std::string::npos) << text;
  EXPECT_FALSE(opt_counter_examples(opts));
  set_verbose_level(opts, 0);
  Olist_destroy(vars);
}

}  // namespace

namespace {

struct LayerCalls {
  std::vector<std::pair<int, bool>> calls;  // layer, final flag at the call
  SaRegionCallbacks* ctx = nullptr;
};
bool note_layer_call(int layer, void* data) {
  LayerCalls* seen = static_cast<LayerCalls*>(data);
  seen->calls.emplace_back(layer, seen->ctx->final_layer);
  return true;
}

// With the replay flag and one per-layer count, the layer callback runs
// once, for layer 0, as the final layer.
TEST_F(SaFaultTreeRegionTest, ReplayHandsOnTheOneLayer) {
  ASSERT_TRUE(load_model("INVARSPEC fa & fb")) << problems;
  node_ptr event = props(FlatHierarchy_get_invarspec(flat())).at(0);
  Prop_ptr prop = property(event, Prop_Invar);
  LayerCalls seen;
  SaRegionCallbacks ctx{nullptr, note_layer_call, &seen, nullptr, 1, false, false, false};
  seen.ctx = &ctx;
  node_ptr region = Nil;
  guarded([&] { region = compute_param_region(env, prop, vars, false, -1, true, true, false, &ctx); });
  EXPECT_NE(region, Nil);
  // The engine called it for each of its layers, or it is called once
  // afterwards for the one layer counted.
  ASSERT_FALSE(seen.calls.empty());
  if (!ctx.layer_called) {
    EXPECT_EQ(seen.calls, (std::vector<std::pair<int, bool>>{{0, true}}));
  }
  EXPECT_EQ(ctx.param_map, nullptr);
  EXPECT_FALSE(SymbTable_has_layer(st, SA_PARAM_LAYER_NAME));
  Olist_destroy(vars);
}

}  // namespace
