// The property rewriter: which properties it rewrites and into what, the
// monitor layer with its class and encodings, the product machines, the
// verdict copied back, the layers given back on every path (an error
// included), and the rewritten invariants checked on the product machine
// against explicit enumeration of the runs of random models.
#include <unistd.h>

#include <random>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/dd/dd.h"
#include "checker/core/prob/prob_fixture.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"

namespace {

const char* const kRewriterModel =
    "MODULE main\n"
    "VAR a : boolean; b : boolean; x : 0..3;\n"
    "IVAR i : boolean;\n"
    "ASSIGN init(a) := TRUE; next(a) := i; next(b) := a; next(x) := {0, 2};\n";

// The symbol table's layers and each encoding's committed layers.
struct RewriterLayers {
  std::vector<std::string> table, boolean, bdd, be;
  bool operator==(const RewriterLayers&) const = default;
};

class PropRewriterTest : public ProbTest {
 protected:
  void SetUp() override {
    ProbTest::SetUp();
    build_model(kRewriterModel);
    bool_enc = BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER));
    bdd_enc = BDD_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
  }
  void TearDown() override {
    if (BeFsm_ptr global = BE_FSM(MarvoEnv_remove_value(env, ENV_BE_FSM))) BeFsm_destroy(global);
    ProbTest::TearDown();
  }

  RewriterLayers layers() {
    RewriterLayers l;
    NodeList_ptr list = SymbTable_get_layers(st);
    for (ListIter it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      l.table.push_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(list, it))));
    }
    l.boolean = *BaseEnc_get_committed_layer_names(bool_enc);
    l.bdd = *BaseEnc_get_committed_layer_names(BASE_ENC(bdd_enc));
    if (be_enc != nullptr) l.be = *BaseEnc_get_committed_layer_names(BASE_ENC(be_enc));
    return l;
  }

  // The global BE encoding and BE machine.
  void with_be() {
    be_enc = encode_be();
    auto builder = FSM_BUILDER(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    BoolSexpFsm_ptr bool_fsm =
        FsmBuilder_create_boolean_sexp_fsm(builder, flat(), FlatHierarchy_get_vars(flat()), bdd_enc, nullptr);
    MarvoEnv_set_value(env, ENV_BE_FSM, BeFsm_create_from_sexp_fsm(be_enc, bool_fsm));
    BoolSexpFsm_destroy(bool_fsm);
  }

  Prop_Rewriter_ptr bdd_rewriter(Prop_ptr p, WffRewriteMethod method, WffRewriterExpectedProperty kind) {
    return Prop_Rewriter_create(env, p, method, kind, PROP_REWRITER_BDD_FSM, BOOL_ENC_CLIENT(bdd_enc));
  }
  void finish(Prop_Rewriter_ptr rw) {
    Prop_Rewriter_update_original_property(rw);
    Prop_Rewriter_destroy(rw);
  }

  BaseEnc_ptr bool_enc = nullptr;
  BddEnc_ptr bdd_enc = nullptr;
  BeEnc_ptr be_enc = nullptr;
};

TEST_F(PropRewriterTest, CtlIsNeverRewritten) {
  const RewriterLayers before = layers();
  Prop_ptr ctl = parsed("AG (a | b)", Prop_Ctl);
  ASSERT_NE(ctl, nullptr);
  Prop_set_index(ctl, 4);
  for (auto kind : {WFF_REWRITER_REWRITE_INPUT_NEXT, WFF_REWRITER_LTL_2_INVAR}) {
    Prop_Rewriter_ptr rw = bdd_rewriter(ctl, WFF_REWRITE_METHOD_DIRECT, kind);
    Prop_ptr out = Prop_Rewriter_rewrite(rw);
    EXPECT_NE(out, ctl);
    EXPECT_EQ(Prop_get_index(out), -1);
    EXPECT_EQ(Prop_get_type(out), Prop_Ctl);
    EXPECT_EQ(Prop_get_expr(out), Prop_get_expr(ctl));
    EXPECT_EQ(Prop_Rewriter_get_flat_hierarchy(rw), nullptr);
    EXPECT_EQ(layers(), before);
    finish(rw);
    EXPECT_EQ(layers(), before);
  }
  EXPECT_EQ(Prop_get_index(ctl), 4);
}

TEST_F(PropRewriterTest, LtlWithoutInputsIsCopiedUnlessTurnedIntoAnInvariant) {
  const RewriterLayers before = layers();
  Prop_ptr ltl = parsed("G (a | b)", Prop_Ltl);
  ASSERT_NE(ltl, nullptr);
  ASSERT_FALSE(Prop_needs_rewriting(st, ltl));

  Prop_Rewriter_ptr rw = bdd_rewriter(ltl, WFF_REWRITE_METHOD_DIRECT, WFF_REWRITER_REWRITE_INPUT_NEXT);
  Prop_ptr copy = Prop_Rewriter_rewrite(rw);
  EXPECT_EQ(Prop_get_type(copy), Prop_Ltl);
  EXPECT_EQ(Prop_get_index(copy), -1);
  EXPECT_EQ(layers(), before);
  finish(rw);

  // Rewriting kind 1: an invariant, in a layer of its own, with a BDD
  // machine over it; negated on request.
  for (bool negate : {false, true}) {
    rw = bdd_rewriter(ltl, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_LTL_2_INVAR);
    if (negate) Prop_Rewriter_ltl2invar_negate_property_to_true(rw);
    Prop_ptr inv = Prop_Rewriter_rewrite(rw);
    EXPECT_EQ(Prop_get_type(inv), Prop_Invar);
    EXPECT_EQ(text_of(Prop_get_expr(inv)), negate ? "!(a | b)" : "(a | b)");
    EXPECT_NE(Prop_get_bdd_fsm(inv), nullptr);
    EXPECT_EQ(Prop_get_bool_sexp_fsm(inv), nullptr);
    const RewriterLayers during = layers();
    ASSERT_EQ(during.table.size(), before.table.size() + 2);  // the layer and its "_bool" companion
    const std::string name = during.table.back().find("_bool") == std::string::npos
                                 ? during.table.back()
                                 : during.table[during.table.size() - 2];
    EXPECT_EQ(name.rfind("__TempLayer_", 0), 0u) << name;
    EXPECT_TRUE(SymbTable_is_layer_in_class(st, name.c_str(), "Artifacts Class"));
    EXPECT_TRUE(BaseEnc_layer_occurs(bool_enc, name.c_str()));
    EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(bdd_enc), name.c_str()));
    finish(rw);
    EXPECT_EQ(layers(), before);
    EXPECT_FALSE(SymbTable_is_layer_in_class(st, name.c_str(), "Artifacts Class"));
  }
}

TEST_F(PropRewriterTest, InvariantOverAnInputGetsAMonitor) {
  const RewriterLayers before = layers();
  Prop_ptr inv = parsed("a | !i", Prop_Invar);
  ASSERT_NE(inv, nullptr);
  ASSERT_TRUE(Prop_needs_rewriting(st, inv));

  struct Case {
    bool visible;
    bool start_true;
    const char* cls;
    const char* init;
  };
  for (const Case& c : {Case{false, true, "Artifacts Class", "INIT __WFF_MONITOR_"},
                        Case{true, false, "Model Class", "INIT !__WFF_MONITOR_"}}) {
    Prop_Rewriter_ptr rw = bdd_rewriter(inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT);
    if (c.visible) Prop_Rewriter_make_monitor_vars_visible(rw);
    if (!c.start_true) Prop_Rewriter_initialize_monitor_vars_to_false(rw);
    Prop_ptr out = Prop_Rewriter_rewrite(rw);
    EXPECT_EQ(Prop_get_type(out), Prop_Invar);
    const std::string monitor = text_of(Prop_get_expr(out));
    EXPECT_EQ(monitor.rfind("__WFF_MONITOR_", 0), 0u) << monitor;
    EXPECT_TRUE(SymbTable_is_symbol_state_var(st, Prop_get_expr(out)));
    FlatHierarchy_ptr fh = Prop_Rewriter_get_flat_hierarchy(rw);
    ASSERT_NE(fh, nullptr);
    const std::string text = sections(fh);
    EXPECT_TRUE(has(text, c.init)) << text;
    EXPECT_TRUE(has(text, "next(" + monitor + ") <-> (a | !i)")) << text;

    const std::string layer = layers().table.back().find("_bool") == std::string::npos
                                  ? layers().table.back()
                                  : layers().table[layers().table.size() - 2];
    EXPECT_TRUE(SymbTable_is_layer_in_class(st, layer.c_str(), c.cls));
    EXPECT_EQ(SymbTable_get_class_of_layer(st, layer.c_str()), std::string(c.cls));
    EXPECT_TRUE(SymbLayer_is_symbol_in_layer(SymbTable_get_layer(st, layer.c_str()), Prop_get_expr(out)));

    // The machine is the product: the model's variables and the monitor.
    BddFsm_ptr fsm = Prop_get_bdd_fsm(out);
    ASSERT_NE(fsm, nullptr);
    SexpFsm_ptr scalar = Prop_get_scalar_sexp_fsm(out);
    ASSERT_NE(scalar, nullptr);
    EXPECT_EQ(sorted_names(SexpFsm_get_vars(scalar)), (std::vector<std::string>{monitor, "a", "b", "i", "x"}));
    finish(rw);
    EXPECT_EQ(layers(), before);
  }
}

// The BDD LTL checker's use (method 0) and bounded model checking's
// (method 1): the input part of an LTL formula becomes a monitor, read now
// or one step later, and the property stays LTL.
TEST_F(PropRewriterTest, LtlOverAnInputKeepsItsKind) {
  struct Case {
    WffRewriteMethod method;
    const char* formula;  // with @ for the monitor
    const char* trans;
  };
  for (const Case& c : {Case{WFF_REWRITE_METHOD_DIRECT, " G (@ ->  X a)", "TRANS (@ <-> i)"},
                        Case{WFF_REWRITE_METHOD_DELAYED, " G ( X @ ->  X a)", "TRANS (next(@) <-> i)"}}) {
    const RewriterLayers before = layers();
    Prop_ptr ltl = parsed("G (i -> X a)", Prop_Ltl);
    ASSERT_NE(ltl, nullptr);
    ASSERT_TRUE(Prop_needs_rewriting(st, ltl));
    Prop_Rewriter_ptr rw = bdd_rewriter(ltl, c.method, WFF_REWRITER_REWRITE_INPUT_NEXT);
    Prop_ptr out = Prop_Rewriter_rewrite(rw);
    EXPECT_EQ(Prop_get_type(out), Prop_Ltl);
    FlatHierarchy_ptr fh = Prop_Rewriter_get_flat_hierarchy(rw);
    ASSERT_NE(fh, nullptr);
    ASSERT_EQ(Set_GiveCardinality(FlatHierarchy_get_vars(fh)), 1);
    const std::string monitor = names(FlatHierarchy_get_vars(fh))[0];
    auto with_monitor = [&](std::string text) {
      const size_t at = text.find('@');
      if (at != std::string::npos) text.replace(at, 1, monitor);
      return text;
    };
    EXPECT_EQ(text_of(Prop_get_expr(out)), with_monitor(c.formula));
    EXPECT_TRUE(has(sections(fh), with_monitor(c.trans))) << sections(fh);
    EXPECT_NE(Prop_get_bdd_fsm(out), nullptr);
    finish(rw);
    EXPECT_EQ(layers(), before);
  }
}

TEST_F(PropRewriterTest, VerdictAndTraceGoBackToTheOriginal) {
  Prop_ptr inv = parsed("next(b) = a", Prop_Invar);
  ASSERT_NE(inv, nullptr);
  Prop_set_status(inv, Prop_Unchecked);
  Prop_Rewriter_ptr rw = bdd_rewriter(inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT);
  EXPECT_EQ(Prop_Rewriter_get_original_property(rw), inv);
  Prop_ptr out = Prop_Rewriter_rewrite(rw);
  Prop_set_status(out, Prop_False);
  Prop_set_trace(out, 3);
  Prop_Rewriter_update_original_property(rw);
  EXPECT_EQ(Prop_get_status(inv), Prop_False);
  EXPECT_EQ(Prop_get_trace(inv), 3);
  Prop_Rewriter_destroy(rw);

  // A rewrite that never ran (memory ran out on its way, and the search's
  // guards give everything back) leaves the property's own verdict.
  rw = bdd_rewriter(inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT);
  finish(rw);
  EXPECT_EQ(Prop_get_status(inv), Prop_False);
  EXPECT_EQ(Prop_get_trace(inv), 3);
}

TEST_F(PropRewriterTest, ConeOfTheRewrittenPropertyIsTheMonitorsHierarchy) {
  set_cone_of_influence(opts);
  Prop_ptr inv = parsed("a | !i", Prop_Invar);
  ASSERT_NE(inv, nullptr);
  Prop_Rewriter_ptr rw = bdd_rewriter(inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT);
  // The property's own machines were built on its cone.
  ASSERT_FALSE(Set_IsEmpty(Prop_get_cone(inv)));
  EXPECT_EQ(sorted_names(SexpFsm_get_vars(Prop_get_scalar_sexp_fsm(inv))), (std::vector<std::string>{"a", "i"}));
  Prop_ptr out = Prop_Rewriter_rewrite(rw);
  EXPECT_EQ(names(Prop_get_cone(out)), (std::vector<std::string>{text_of(Prop_get_expr(out))}));
  finish(rw);
}

TEST_F(PropRewriterTest, PslIsNeverSaidToNeedRewriting) {
  for (const char* text : {"always (a -> next b)", "always (i -> a)", "never (a & i)", "eventually! b"}) {
    Prop_ptr psl = parsed(text, Prop_Psl);
    ASSERT_NE(psl, nullptr) << text;
    EXPECT_FALSE(Prop_needs_rewriting(st, psl)) << text;
  }
  // The same shapes in LTL and as invariants do need it.
  EXPECT_TRUE(Prop_needs_rewriting(st, parsed("G (i -> a)", Prop_Ltl)));
  EXPECT_TRUE(Prop_needs_rewriting(st, parsed("next(a) | b", Prop_Invar)));
  EXPECT_FALSE(Prop_needs_rewriting(st, parsed("a | b", Prop_Invar)));
}

// Both programming errors end the process with their message.
TEST_F(PropRewriterTest, ProgrammingErrorsEndTheProcess) {
  Prop_ptr inv = parsed("a | !i", Prop_Invar);
  ASSERT_NE(inv, nullptr);
  // The messages go to standard output: the death test reads the error stream.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Prop_Rewriter_ptr rw = bdd_rewriter(inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT);
        // A verdict that would be lost.
        Prop_set_status(Prop_Rewriter_rewrite(rw), Prop_True);
        Prop_Rewriter_destroy(rw);
      },
      testing::ExitedWithCode(4),
      "Error: You have to call Prop_Rewriter_update_original_property before destroying the Property "
      "Rewriter\n.*reached invalid code");
  // Without any machine asked for, the property has none.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Prop_Rewriter_create(env, inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT, 0,
                             BOOL_ENC_CLIENT(bdd_enc));
      },
      testing::ExitedWithCode(4), "At least one FSM built is assumed\n.*reached invalid code");
}

// A check that ends in an error releases the rewriter through its guard:
// no update is asked for and no monitor layer stays anywhere, whether the
// error unwinds or is returned.
TEST_F(PropRewriterTest, AnErrorInTheCheckGivesEverythingBack) {
  with_be();
  const RewriterLayers before = layers();
  Prop_ptr inv = parsed("a | !i", Prop_Invar);
  ASSERT_NE(inv, nullptr);
  struct Setup {
    int fsm_kinds;
    bool be;
  };
  for (const Setup& s : {Setup{PROP_REWRITER_BDD_FSM, false}, Setup{PROP_REWRITER_BE_FSM, true},
                         Setup{PROP_REWRITER_BOOL_FSM | PROP_REWRITER_BE_FSM, false}}) {
    bool layer_was_committed = false;
    const bool ended = ErrorMgr_protect(errmgr, [&] {
      Prop_Rewriter_ptr rw = Prop_Rewriter_create(env, inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                                  s.fsm_kinds, BOOL_ENC_CLIENT(s.be ? (void*)be_enc : (void*)bdd_enc));
      Prop_RewriterGuard guard(rw);
      Prop_Rewriter_rewrite(rw);
      layer_was_committed = layers().boolean.size() > before.boolean.size();
      ErrorMgr_rpterr(errmgr, "the engine gave up");
    });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(layer_was_committed) << s.fsm_kinds;
    EXPECT_EQ(layers(), before) << s.fsm_kinds;
    EXPECT_TRUE(has(err_text(), "the engine gave up"));
    // A check that returns with an error of its own before any verdict
    // (no solver, say) lets its guard go the same way, with the process
    // alive and the original as it was.
    const Prop_Status status = Prop_get_status(inv);
    {
      Prop_Rewriter_ptr rw = Prop_Rewriter_create(env, inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                                  s.fsm_kinds, BOOL_ENC_CLIENT(s.be ? (void*)be_enc : (void*)bdd_enc));
      Prop_RewriterGuard guard(rw);
      Prop_Rewriter_rewrite(rw);
    }
    EXPECT_EQ(layers(), before) << s.fsm_kinds;
    EXPECT_EQ(Prop_get_status(inv), status) << s.fsm_kinds;
  }
}

// Bounded model checking's use: the BE machine is the monitors' times the
// original's, the boolean machine that of the whole product (the one made
// of the monitors alone is freed: the leak checker sees it otherwise).
TEST_F(PropRewriterTest, BeMachineIsTheProductWithTheOriginals) {
  with_be();
  const RewriterLayers before = layers();
  Prop_ptr inv = parsed("next(x) = 2 | i", Prop_Invar);
  ASSERT_NE(inv, nullptr);
  Prop_Rewriter_ptr rw = Prop_Rewriter_create(env, inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                              PROP_REWRITER_BE_FSM, BOOL_ENC_CLIENT(be_enc));
  Prop_ptr out = Prop_Rewriter_rewrite(rw);
  const std::string monitor = text_of(Prop_get_expr(out));
  BeFsm_ptr be = Prop_get_be_fsm(out);
  ASSERT_NE(be, nullptr);
  EXPECT_EQ(BeFsm_get_be_encoding(be), be_enc);
  BeFsm_ptr original = Prop_get_be_fsm(inv);
  ASSERT_NE(original, nullptr);
  EXPECT_NE(BeFsm_get_trans(be), BeFsm_get_trans(original));
  EXPECT_NE(BeFsm_get_init(be), BeFsm_get_init(original));
  ASSERT_NE(Prop_get_bool_sexp_fsm(out), nullptr);
  EXPECT_EQ(sorted_names(SexpFsm_get_vars(SEXP_FSM(Prop_get_bool_sexp_fsm(out)))),
            (std::vector<std::string>{monitor, "a", "b", "i", "x"}));
  ASSERT_NE(Prop_get_scalar_sexp_fsm(out), nullptr);
  EXPECT_EQ(Prop_get_bdd_fsm(out), nullptr);

  const RewriterLayers during = layers();
  EXPECT_EQ(during.be.size(), before.be.size() + 2);
  EXPECT_EQ(during.boolean.size(), before.boolean.size() + 2);
  // Booleanising the product commits the layer to the BDD encoding too.
  EXPECT_EQ(during.bdd.size(), before.bdd.size() + 2);
  finish(rw);
  EXPECT_EQ(layers(), before);
}

// A layer of the caller's is used, and stays with its commitments when the
// rewriter goes (no update is demanded then).
TEST_F(PropRewriterTest, GivenLayerStaysWithTheCaller) {
  SymbLayer_ptr mine = SymbTable_create_layer(st, "monitors", SYMB_LAYER_POS_BOTTOM);
  Prop_ptr inv = parsed("a | !i", Prop_Invar);
  ASSERT_NE(inv, nullptr);
  Prop_Rewriter_ptr rw =
      Prop_Rewriter_create_extended(env, inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                    PROP_REWRITER_BDD_FSM, BOOL_ENC_CLIENT(bdd_enc), mine);
  Prop_ptr out = Prop_Rewriter_rewrite(rw);
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(mine, Prop_get_expr(out)));
  const RewriterLayers during = layers();
  Prop_Rewriter_destroy(rw);
  EXPECT_EQ(layers(), during);
  EXPECT_EQ(SymbTable_get_layer(st, "monitors"), mine);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(bdd_enc), "monitors"));
  BaseEnc_remove_layer(BASE_ENC(bdd_enc), "monitors");
  BaseEnc_remove_layer(bool_enc, "monitors");
  SymbTable_remove_layer(st, mine);
}

// At verbosity 3 the input and output formulas, from 5 the monitors' model.
TEST_F(PropRewriterTest, VerboseRewriteShowsTheFormulasAndTheMonitors) {
  Prop_ptr inv = parsed("a | !i", Prop_Invar);
  ASSERT_NE(inv, nullptr);
  for (int level : {3, 5}) {
    const std::string log = teld_logged(env, [&] {
      set_verbose_level(opts, level);
      Prop_Rewriter_ptr rw = bdd_rewriter(inv, WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT);
      Prop_Rewriter_rewrite(rw);
      set_verbose_level(opts, 0);
      finish(rw);
    });
    EXPECT_TRUE(has(log, "prop_rewriter_rewrite: Input property\n(a | !i)\n")) << log;
    EXPECT_TRUE(has(log, "prop_rewriter_rewrite: Output property\n__WFF_MONITOR_")) << log;
    EXPECT_EQ(has(log, "MODULE main"), level == 5) << log;
  }
}

}  // namespace
