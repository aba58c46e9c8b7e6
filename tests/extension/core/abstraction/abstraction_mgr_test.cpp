// The abstraction manager and package: a new manager, layers across make
// and unmake, the installed machines, mirrors and predicates and their
// refusals, options, configuration and the package's start-up.
#include <gtest/gtest.h>

#include <string>

#include "abstraction_fixture.h"
#include "checker/core/opt/opt.h"
#include "teld_test_logged.h"

namespace {

// Drives abstraction managers over one small model whose symbols cover the cases: x is a scalar
// with bits, b and c are boolean state variables, i is an input and d is a define. Predicates and
// mirrors go into an unmade manager, a make installs machines in the manager's own abstract
// environment, and an unmake removes them and opens a new layer. That order is binding: a made
// manager refuses additions and an unmade one refuses an unmake. Calls that may fail run through
// report_of, where "" means accepted. The later tests cover options, configuration, start-up and
// the helpers, where the environment's state matters more than a machine.
constexpr const char* kModel =
    "MODULE main\nVAR x : 0..3; b : boolean; c : boolean;\nIVAR i : boolean;\nDEFINE d := x = 1;\n"
    "INIT x = 0 & !b\nTRANS next(x) = (x + 1) mod 4 & next(b) = i\n";

SymbTable_ptr abs_table(AbstractionMgr_ptr m) {
  return MarvoEnv_get_symb_table(AbstractionMgr_get_abstract_environment(m));
}

// The masks are sets of bits. Input 2 means the scalar machine, where 1 would mean the BDD
// machine. Output 7 is 1 + 2 + 4, so a new manager installs the BDD, scalar and boolean machines
// unless told otherwise.
TEST_F(AbstractionTest, NewManagerHasDefaultsAndFirstLayer) {
  model(kModel);
  AbstractionMgr_ptr m = manager();
  EXPECT_EQ(AbstractionMgr_get_input_mask(m), 2);
  EXPECT_EQ(AbstractionMgr_get_output_mask(m), 7);
  EXPECT_EQ(NodeList_get_length(abstractionmgr_get_predicates(m)), 0);
  EXPECT_EQ(NodeList_get_length(abstractionmgr_get_mirrors(m)), 0);
  EXPECT_STREQ(abstractionmgr_get_current_layer_name(m), "model00");
  EXPECT_FALSE(AbstractionMgr_has_been_made(m));
  EXPECT_EQ(AbstractionMgr_get_concrete_environment(m), env);
  MarvoEnv_ptr a = AbstractionMgr_get_abstract_environment(m);
  EXPECT_NE(a, env);
  // The abstract environment reports through the concrete one's managers.
  EXPECT_EQ(MarvoEnv_get_value(a, ENV_ERROR_MANAGER), MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
  EXPECT_EQ(MarvoEnv_get_value(a, ENV_STREAM_MANAGER), MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
  EXPECT_EQ(MarvoEnv_get_value(a, ENV_LOGGER), MarvoEnv_get_value(env, ENV_LOGGER));
  // Options are the exception to the sharing above: the abstract environment has its own handler,
  // so the two environments are not one place to set an option.
  EXPECT_NE(MarvoEnv_get_value(a, ENV_OPTS_HANDLER), MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
}

// The layer name follows the cycle: "model00" on creation, null while made, "model01" after the
// first unmake, "model02" after the second. Older layers stay in the abstract table, and
// predicates pile up across the rounds, so the second make works with both x = 1 and x < 2.
TEST_F(AbstractionTest, MakeUnmakeMakeNumbersTheLayers) {
  model(kModel);
  AbstractionMgr_ptr m = manager();
  AbstractionMgr_add_predicate(m, expr("x = 1"));
  ASSERT_TRUE(make(m, with_method(QE_ZOLT_ALLSMT)));
  EXPECT_TRUE(AbstractionMgr_has_been_made(m));
  EXPECT_EQ(abstractionmgr_get_current_layer_name(m), nullptr);
  AbstractionMgr_unmake(m);
  EXPECT_STREQ(abstractionmgr_get_current_layer_name(m), "model01");
  AbstractionMgr_add_predicate(m, expr("x < 2"));
  ASSERT_TRUE(make(m, with_method(QE_ZOLT_ALLSMT)));
  AbstractionMgr_unmake(m);
  EXPECT_STREQ(abstractionmgr_get_current_layer_name(m), "model02");
  SymbTable_ptr ast = abs_table(m);
  for (const char* layer : {"model00", "model01", "model02"}) EXPECT_NE(SymbTable_get_layer(ast, layer), nullptr);
  EXPECT_EQ(NodeList_get_length(abstractionmgr_get_predicates(m)), 2);
  // Making from the environment's machines: none installed is refused.
  EXPECT_NE(report_of([&] { AbstractionMgr_make(m, with_method(QE_ZOLT_ALLSMT)); }), "");
  EXPECT_FALSE(AbstractionMgr_has_been_made(m));
  // model() keeps the scalar machine in the fixture without installing it, which is why the call
  // above was refused. Here the environment merely borrows the pointer: TearDown still destroys
  // sexp, so the entry is taken out again right after the make, whether or not that succeeded.
  MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  EXPECT_EQ(report_of([&] { AbstractionMgr_make(m, with_method(QE_ZOLT_ALLSMT)); }), "");
  MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  EXPECT_TRUE(AbstractionMgr_has_been_made(m));
  EXPECT_TRUE(MarvoEnv_has_value(abs_env(m), ENV_BDD_FSM));
}

// Each mask bit stands for one machine: 1 for BDD, 2 for scalar, 4 for boolean. The flat hierarchy
// has no bit of its own; it comes with the scalar or the boolean machine, so mask 1 leaves it out
// and masks 2, 4 and 7 bring it.
TEST_F(AbstractionTest, OutputMaskSelectsTheInstalledMachines) {
  model(kModel);
  struct Case {
    int mask;
    bool bdd, sexp_fsm, bool_fsm, hierarchy;
  };
  for (Case c : {Case{1, true, false, false, false}, Case{2, false, true, false, true},
                 Case{4, false, false, true, true}, Case{7, true, true, true, true}}) {
    AbstractionMgr_ptr m = manager();
    AbstractionMgr_add_predicate(m, expr("x = 2"));
    AbstractionMgr_add_mirror(m, name("b"));
    AbstractionMgr_set_output_mask(m, c.mask);
    ASSERT_TRUE(make(m, with_method(QE_ZOLT_ALLSMT)));
    MarvoEnv_ptr a = abs_env(m);
    EXPECT_EQ(MarvoEnv_has_value(a, ENV_BDD_FSM), c.bdd) << c.mask;
    EXPECT_EQ(MarvoEnv_has_value(a, ENV_SEXP_FSM), c.sexp_fsm) << c.mask;
    EXPECT_EQ(MarvoEnv_has_value(a, ENV_BOOL_FSM), c.bool_fsm) << c.mask;
    EXPECT_EQ(MarvoEnv_has_value(a, ENV_FLAT_HIERARCHY), c.hierarchy) << c.mask;
    AbstractionMgr_unmake(m);
    // All four keys are checked whatever the mask was, so an unmake must leave the environment
    // free of machines even for those this round never installed.
    for (const char* key : {ENV_BDD_FSM, ENV_SEXP_FSM, ENV_BOOL_FSM, ENV_FLAT_HIERARCHY}) {
      EXPECT_FALSE(MarvoEnv_has_value(a, key)) << c.mask << " " << key;
    }
  }
}

TEST_F(AbstractionTest, MakeAndUnmakeReleaseEverything) {
  model(kModel);
  AbstractionMgr_ptr m = manager();
  AbstractionMgr_add_predicate(m, expr("x = 2"));
  AbstractionMgr_add_mirror(m, name("b"));
  DDMgr_ptr dd = abs_dd(m);
  DDMgr_ptr concrete_dd = BddEnc_get_dd_manager(enc);
  // The mask alternates with period 2 and the method with period 3, so six rounds make a full
  // cycle that meets all four pairs: round 0 is mask 7 with FM, round 1 is mask 1 with ALLSMT,
  // round 2 is mask 7 with ALLSMT and round 3 is mask 1 with FM.
  auto rounds = [&](int count) {
    for (int round = 0; round < count; ++round) {
      AbstractionMgr_set_output_mask(m, round % 2 == 0 ? 7 : 1);
      ASSERT_TRUE(make(m, with_method(round % 3 == 0 ? QE_ZOLT_FM : QE_ZOLT_ALLSMT)));
      AbstractionMgr_unmake(m);
    }
  };
  // The first rounds fill the encodings' caches; after them every round
  // gives back what it takes.
  rounds(6);
  // The baselines are taken after one full cycle and compared for equality, not with zero, because
  // the encodings keep diagrams of their own. The 60 rounds that follow are ten cycles, so even
  // one reference kept per cycle would shift the count.
  const int held = dd_checkzeroref(dd);
  const int concrete_held = dd_checkzeroref(concrete_dd);
  rounds(60);
  EXPECT_EQ(dd_checkzeroref(dd), held) << "abstract diagrams left referenced";
  EXPECT_EQ(dd_checkzeroref(concrete_dd), concrete_held) << "concrete diagrams left referenced";
  EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_ZOLT_LAYER), nullptr);
}

TEST_F(AbstractionTest, ManagersComeAndGoOnOneEnvironment) {
  model(kModel);
  for (int round = 0; round < 20; ++round) {
    // This manager is created directly and not through manager(), because it is destroyed inside
    // the loop; registering it in mgrs would make TearDown destroy it a second time. Even rounds
    // destroy a manager that is still made, with no unmake before it, and odd rounds one that
    // holds a predicate but was never made.
    AbstractionMgr_ptr m = AbstractionMgr_create(env);
    AbstractionMgr_add_predicate(m, expr("x = 3"));
    if (round % 2 == 0) {
      const std::string r = report_of([&] { AbstractionMgr_make_from_fsm(m, sexp, nullptr, with_method(2)); });
      EXPECT_EQ(r, "");
    }
    AbstractionMgr_destroy(m);
  }
}

TEST_F(AbstractionTest, MirrorsAndPredicates) {
  model(kModel);
  AbstractionMgr_ptr m = manager();
  AbstractionMgr_ptr other = manager();
  node_ptr p = expr("x = 1");
  AbstractionMgr_add_predicate(m, p);
  AbstractionMgr_add_predicate(other, p);
  EXPECT_TRUE(AbstractionMgr_has_predicate(m, p));
  node_ptr a = AbstractionMgr_get_abstract_variable(m, p);
  ASSERT_NE(a, Nil);
  // The mapping runs both ways: the predicate leads to its abstract variable, and that variable
  // leads back to the very same predicate node.
  EXPECT_EQ(AbstractionMgr_get_predicate(m, a), p);
  // Fresh names come from the concrete table: two managers never share one.
  EXPECT_NE(text_of(a), text_of(AbstractionMgr_get_abstract_variable(other, p)));
  // rfind with position 0 can match only at the start of the string, so this is a prefix test. The
  // digits after the prefix are left open, since they depend on which names are already taken.
  EXPECT_EQ(text_of(a).rfind("_____a_p_", 0), 0U) << text_of(a);
  AbstractionMgr_add_mirror(m, name("b"));
  node_ptr ab = AbstractionMgr_get_abstract_variable(m, name("b"));
  ASSERT_NE(ab, Nil);
  EXPECT_TRUE(AbstractionMgr_has_mirror(m, name("b")));
  // A mirror is recognised by its concrete name or by its abstract counterpart. The counterpart
  // keeps the kind of the original: b becomes a state variable, and i below becomes an input
  // variable.
  EXPECT_TRUE(AbstractionMgr_has_mirror(m, ab));
  EXPECT_FALSE(AbstractionMgr_has_mirror(m, name("c")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(abs_table(m), ab));
  AbstractionMgr_add_mirror(m, name("i"));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(abs_table(m), AbstractionMgr_get_abstract_variable(m, name("i"))));

  // Two bits of one scalar: the scalar is declared once, the counterparts
  // are two bits of it.
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, name("x"));
  ASSERT_GE(NodeList_get_length(bits), 2);
  node_ptr bit0 = static_cast<node_ptr>(NodeList_get_elem_at(bits, NodeList_get_first_iter(bits)));
  node_ptr bit1 = static_cast<node_ptr>(NodeList_get_elem_at(bits, ListIter_get_next(NodeList_get_first_iter(bits))));
  // The caller owns the list of bits but not the nodes in it, so bit0 and bit1 stay usable once
  // the list is gone.
  NodeList_destroy(bits);
  AbstractionMgr_add_mirror(m, bit0);
  AbstractionMgr_add_mirror(m, bit1);
  node_ptr a0 = AbstractionMgr_get_abstract_variable(m, bit0);
  node_ptr a1 = AbstractionMgr_get_abstract_variable(m, bit1);
  ASSERT_NE(a0, Nil);
  ASSERT_NE(a1, Nil);
  EXPECT_NE(a0, a1);
  EXPECT_EQ(node_get_type(a0), BIT);
  // Both counterparts are BIT nodes over one parent. Comparing the parents as pointers shows that
  // the second mirror reused the abstract scalar the first one declared.
  EXPECT_EQ(car(a0), car(a1));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(abs_table(m), car(a0)));
  // The four are b, i and the two bits of x. The predicate x = 1 is kept in its own list and does
  // not count here.
  EXPECT_EQ(NodeList_get_length(abstractionmgr_get_mirrors(m)), 4);
}

TEST_F(AbstractionTest, RefusesWhatCannotBeDeclared) {
  model(kModel);
  AbstractionMgr_ptr m = manager();
  // A define, a number and an integer variable have no boolean copy.
  EXPECT_NE(report_of([&] { AbstractionMgr_add_mirror(m, name("d")); }), "");
  EXPECT_NE(report_of([&] { AbstractionMgr_add_mirror(m, name("x")); }), "");
  EXPECT_NE(report_of([&] { AbstractionMgr_add_mirror(m, number(3)); }), "");
  // A refused mirror must leave no trace: the three attempts above fail before anything enters the
  // list. The count of 1 after the repeated name "p1" checks the same for predicates.
  EXPECT_EQ(NodeList_get_length(abstractionmgr_get_mirrors(m)), 0);
  // A name given twice is refused, not declared again.
  AbstractionMgr_add_predicate_with_name(m, expr("x = 1"), "p1");
  EXPECT_NE(report_of([&] { AbstractionMgr_add_predicate_with_name(m, expr("x = 2"), "p1"); }), "");
  EXPECT_EQ(NodeList_get_length(abstractionmgr_get_predicates(m)), 1);
  // Neither is a name of the concrete model, which the engine declares
  // the predicate variables beside.
  EXPECT_NE(report_of([&] { AbstractionMgr_add_predicate_with_name(m, expr("x = 3"), "b"); }), "");
  // An input mask other than 1 or 2.
  AbstractionMgr_set_input_mask(m, 3);
  EXPECT_NE(report_of([&] { AbstractionMgr_make_from_fsm(m, sexp, nullptr, with_method(2)); }), "");
  EXPECT_FALSE(AbstractionMgr_has_been_made(m));
  AbstractionMgr_set_input_mask(m, 2);
  // An engine that does not abstract a scalar machine refuses.
  for (uint32_t engine : {1u, 9u}) {
    AbstractionOpts o = Abstraction_get_default();
    o.engine = engine;
    AbstractionMgr_ptr n = manager();
    EXPECT_NE(report_of([&] { AbstractionMgr_make_from_fsm(n, sexp, nullptr, o); }), "") << engine;
    EXPECT_FALSE(MarvoEnv_has_value(abs_env(n), ENV_BDD_FSM));
    EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_ZOLT_LAYER), nullptr);
  }
  // A failure inside the engine, after its layer is declared: the layer
  // still goes.
  {
    AbstractionMgr_ptr n = manager();
    // The sum x + 1 is a number, not a truth value. Adding it is accepted, since nothing checks
    // the type at that point, so the error comes up only during the make. The node is built by
    // hand for this purpose.
    AbstractionMgr_add_predicate(n, NodeMgr_find_node(nodes, PLUS, name("x"), number(1)));
    // One manager serves both methods in turn. That tests recovery too: the second make starts
    // from whatever the first failure left behind, which has to be an unmade manager with a
    // current layer.
    for (int method : {QE_ZOLT_ALLSMT, QE_ZOLT_FM}) {
      EXPECT_NE(report_of([&] { AbstractionMgr_make_from_fsm(n, sexp, nullptr, with_method(method)); }), "");
      EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_ZOLT_LAYER), nullptr);
      // The failed make leaves the manager unmade, with a new layer.
      EXPECT_FALSE(AbstractionMgr_has_been_made(n));
      EXPECT_NE(abstractionmgr_get_current_layer_name(n), nullptr);
    }
  }
  // Unmaking what is not made, and adding while made.
  EXPECT_NE(report_of([&] { AbstractionMgr_unmake(m); }), "");
  // m can still be made here although an earlier make was refused for its mask; it holds the
  // single predicate p1. Once it is made, both kinds of addition are refused until the unmake
  // below.
  ASSERT_TRUE(make(m, with_method(QE_ZOLT_ALLSMT)));
  EXPECT_NE(report_of([&] { AbstractionMgr_add_predicate(m, expr("x = 2")); }), "");
  EXPECT_NE(report_of([&] { AbstractionMgr_add_mirror(m, name("c")); }), "");
  AbstractionMgr_unmake(m);
}

TEST_F(AbstractionTest, CopyHasThePredicatesUnderNewNames) {
  model(kModel);
  AbstractionMgr_ptr m = manager();
  node_ptr p = expr("x = 1");
  node_ptr q = expr("x < 3");
  AbstractionMgr_add_predicate(m, p);
  AbstractionMgr_add_predicate(m, q);
  AbstractionMgr_add_mirror(m, name("b"));
  AbstractionMgr_set_output_mask(m, 1);
  AbstractionMgr_ptr copy = abstractionmgr_copy(m);
  // The copy is a manager in its own right, so it is handed to the fixture's list for TearDown to
  // destroy.
  mgrs.push_back(copy);
  NodeList_ptr preds = abstractionmgr_get_predicates(copy);
  ASSERT_EQ(NodeList_get_length(preds), 2);
  // The copy keeps the order of the predicates and shares their nodes: its first one is p itself,
  // the node that m gives back for its own variable.
  EXPECT_EQ(NodeList_get_elem_at(preds, NodeList_get_first_iter(preds)),
            AbstractionMgr_get_predicate(m, AbstractionMgr_get_abstract_variable(m, p)));
  EXPECT_NE(text_of(AbstractionMgr_get_abstract_variable(copy, p)),
            text_of(AbstractionMgr_get_abstract_variable(m, p)));
  EXPECT_TRUE(AbstractionMgr_has_mirror(copy, name("b")));
  // The output mask is not carried over. m was set to 1, yet the copy starts from the default 7,
  // so a caller who wants the same outputs has to set the mask again.
  EXPECT_EQ(AbstractionMgr_get_output_mask(copy), 7);
}

// The cache is keyed on the expression and ignores the options. It must be dropped when a
// predicate arrives, because the answer then changes: with x = 1 alone, x = 0 and x = 2 look the
// same although e holds only for the second, while adding x = 2 tells them apart.
TEST_F(AbstractionTest, AbstractExpressionIsCachedUntilAPredicateIsAdded) {
  model(kModel);
  AbstractionMgr_ptr m = manager();
  node_ptr p = expr("x = 1");
  AbstractionMgr_add_predicate(m, p);
  AbstractionOpts o = with_method(QE_ZOLT_ALLSMT);
  node_ptr e = expr("x = 1 | x = 2");
  node_ptr first = AbstractionMgr_get_abstract_expression(m, e, o);
  // Another method would give another expression: the cache answers.
  EXPECT_EQ(AbstractionMgr_get_abstract_expression(m, e, with_method(QE_ZOLT_FM)), first);
  AbstractionMgr_add_predicate(m, expr("x = 2"));
  node_ptr second = AbstractionMgr_get_abstract_expression(m, e, o);
  EXPECT_NE(second, first);
  // Computing a single expression also declares the engine's layer in the concrete table for a
  // while, and it has to be gone afterwards, just as after a make.
  EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_ZOLT_LAYER), nullptr);
}

TEST_F(AbstractionTest, OptionsDefaultsAndRegistry) {
  model(kModel);
  const AbstractionOpts d = Abstraction_get_default();
  EXPECT_EQ(d.engine, 0u);
  // The two sources of defaults differ in the method: the built-in struct gives FM, while the
  // registered options read below give ALLSMT. A caller's method therefore depends on which of the
  // two it starts from.
  EXPECT_EQ(d.zolt.engine, QE_ZOLT_FM);
  EXPECT_FALSE(d.hybrid.partitioning);
  EXPECT_EQ(d.hybrid.threshold_value, 300);
  const AbstractionOpts r = Abstraction_get_opts(opts);
  EXPECT_EQ(r.engine, 0u);
  EXPECT_EQ(r.zolt.engine, QE_ZOLT_ALLSMT);
  EXPECT_TRUE(OptsHandler_is_option_registered(opts, ABSTRACTION_USE_EXPR_AS_PRED_NAME));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, ABSTRACTION_USE_EXPR_AS_PRED_NAME));
  EXPECT_TRUE(OptsHandler_set_option_value(opts, ABSTRACTION_ENGINE, "structural"));
  EXPECT_EQ(Abstraction_get_opts(opts).engine, 3u);
  // Option values are matched with their case, so "Zolt" is refused.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, ABSTRACTION_ENGINE, "Zolt"));

  AbstractionOpts o = Abstraction_get_default();
  // The same struct goes through all four calls, so what one call leaves alone shows in the next.
  // bddarray switches the hybrid flags on and stores 12. bdd then clears every flag even though
  // true is passed, and ignores the 40, so 12 remains.
  Abstraction_read_opts(&o, ABS_TYPE_BDDARRAY, true, true, 12, true);
  EXPECT_EQ(o.engine, 2u);
  EXPECT_TRUE(o.hybrid.partitioning && o.hybrid.dagostino && o.hybrid.threshold && o.hybrid.backjumping);
  EXPECT_EQ(o.hybrid.threshold_value, 12);
  Abstraction_read_opts(&o, ABS_TYPE_BDD, true, true, 40, true);
  EXPECT_FALSE(o.hybrid.partitioning || o.hybrid.dagostino || o.hybrid.threshold || o.hybrid.backjumping);
  EXPECT_EQ(o.hybrid.threshold_value, 12);
  Abstraction_read_opts(&o, ABS_TYPE_BOOL, false, false, 0, false);
  EXPECT_EQ(o.engine, 1u);
  Abstraction_read_opts(&o, ABS_TYPE_STRUCTURAL, false, false, 0, false);
  EXPECT_EQ(o.engine, 3u);
}

// Type numbers start at 0 with -1 for an unknown name; output numbers start at 1 with 0 for
// unknown. Neither can stand in for the related codes: bddarray is type 3 but engine 2, and the
// bdd output is number 3 but mask bit 1.
TEST_F(AbstractionTest, TypeAndOutputNames) {
  EXPECT_EQ(AbsType_str_to_enum("zolt"), 0);
  EXPECT_EQ(AbsType_str_to_enum("bool"), 1);
  EXPECT_EQ(AbsType_str_to_enum("bddarray"), 3);
  EXPECT_EQ(AbsType_str_to_enum("structural"), 4);
  EXPECT_EQ(AbsType_str_to_enum("Bool"), -1);
  EXPECT_EQ(AbsType_str_to_enum(""), -1);
  EXPECT_STREQ(AbsType_enum_to_str(2), "bdd");
  EXPECT_EQ(AbsType_enum_to_str(5), nullptr);
  EXPECT_EQ(AbsOutput_str_to_enum("sexp"), 1);
  EXPECT_EQ(AbsOutput_str_to_enum("boolsexp"), 2);
  EXPECT_EQ(AbsOutput_str_to_enum("bdd"), 3);
  EXPECT_EQ(AbsOutput_str_to_enum("BDD"), 0);
  EXPECT_STREQ(AbsOutput_enum_to_str(3), "bdd");
  EXPECT_EQ(AbsOutput_enum_to_str(0), nullptr);
}

TEST_F(AbstractionTest, ConfigureAndPrint) {
  model(kModel);
  // This is the manager registered in the environment, which the configuration calls act on. The
  // package owns it, so it does not go into mgrs.
  auto mgr = static_cast<AbstractionMgr_ptr>(MarvoEnv_get_value(env, ABSTRACTION_MGR));
  ASSERT_NE(mgr, nullptr);
  AbsConfigOpts req;
  // Invalidating sets the fields to -1, which means "leave as it is"; 0 and 1 are real requests
  // for off and on. Configuring with such a request therefore prints the start-up settings
  // unchanged.
  AbsConfigOpts_invalidate(&req);
  EXPECT_EQ(req.type, -1);
  EXPECT_EQ(req.bool_output, -1);
  // Reading the output also empties it, so this call discards earlier text and each comparison
  // below sees only what was printed since the last read.
  out_text();
  Abstraction_configure(env, &req);
  Abstraction_print_config(env);
  EXPECT_EQ(out_text(),
            "Type: zolt\nInput: sexp\nOutput:\n  bdd : on \n  sexp : on\n  boolsexp : on\n"
            "D'Agostino optimization: off\nThreshold: off\nBackjumping: off\n");

  // Choosing the type also moves the input mask: the bool engine reads the BDD machine, so the
  // mask becomes 1 without being asked for.
  req.type = ABS_TYPE_BOOL;
  Abstraction_configure(env, &req);
  EXPECT_EQ(AbstractionMgr_get_input_mask(mgr), 1);
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, ABSTRACTION_ENGINE), 1);
  Abstraction_print_config(env);
  EXPECT_TRUE(has(out_text(), "Type: bool\nInput: bdd\n"));

  AbsConfigOpts_invalidate(&req);
  req.type = ABS_TYPE_BDDARRAY;
  req.dagostino = 1;
  // A positive threshold does two things at once: it turns the limit on and stores its value. The
  // BDD output is not mentioned in this request and keeps its bit, so clearing sexp and boolsexp
  // takes the mask from 7 to 1.
  req.threshold = 25;
  req.backjumping = 0;
  req.sexp_output = 0;
  req.bool_output = 0;
  Abstraction_configure(env, &req);
  EXPECT_EQ(AbstractionMgr_get_output_mask(mgr), 1);
  Abstraction_print_config(env);
  EXPECT_EQ(out_text(),
            "Type: bddarray\nInput: sexp\nOutput:\n  bdd : on \n  sexp : off\n  boolsexp : off\n"
            "D'Agostino optimization: on\nThreshold: on (limit = 25)\nBackjumping: off\n");
  // A threshold of 0 turns it off and keeps the value.
  AbsConfigOpts_invalidate(&req);
  req.type = ABS_TYPE_BDD;
  req.threshold = 0;
  Abstraction_configure(env, &req);
  EXPECT_EQ(OptsHandler_get_int_option_value(opts, "qe.hybrid.threshold_value"), 25);
  Abstraction_print_config(env);
  const std::string text = out_text();
  EXPECT_TRUE(has(text, "Type: bdd\n")) << text;
  EXPECT_TRUE(has(text, "Threshold: off\n")) << text;
  // An unknown type changes neither the engine nor the input mask.
  AbsConfigOpts_invalidate(&req);
  req.type = 7;
  Abstraction_configure(env, &req);
  // Engine 2 is what the previous request for bdd set, and bddarray maps to the same number. The
  // two types differ in the hybrid options, which is how the printed type can still be told apart.
  EXPECT_EQ(OptsHandler_get_enum_option_value(opts, ABSTRACTION_ENGINE), 2);
  EXPECT_EQ(AbstractionMgr_get_input_mask(mgr), 2);
}

// SetUp has already started the package, so the test begins by quitting it and then starts it
// again. The messages appear at verbosity 1 and vanish at 0, and quitting must remove the manager,
// the options and the timers alike.
TEST_F(AbstractionTest, PackageStartUpLogsAndRegisters) {
  set_verbose_level(opts, 1);
  EXPECT_EQ(teld_logged(env, [&] { Abstraction_quit(env); }), "Quitting the Abstraction package...\n");
  EXPECT_FALSE(MarvoEnv_has_value(env, ABSTRACTION_MGR));
  EXPECT_FALSE(OptsHandler_is_option_registered(opts, ABSTRACTION_ENGINE));
  EXPECT_FALSE(MarvoEnv_has_value(env, ABSTRACTION_TIMER_MAKE));
  EXPECT_FALSE(MarvoEnv_has_value(env, ABSTRACTION_ZOLT_MTIMER_INIT_CUBES));
  EXPECT_EQ(teld_logged(env, [&] { Abstraction_init(env); }), "Initializing the Abstraction package...\n");
  EXPECT_TRUE(MarvoEnv_has_value(env, ABSTRACTION_MGR));
  EXPECT_TRUE(MarvoEnv_has_value(env, ABSTRACTION_TIMER_MAKE));
  EXPECT_TRUE(MarvoEnv_has_value(env, ABSTRACTION_ZOLT_MTIMER_INIT_CUBES));
  EXPECT_TRUE(MarvoEnv_has_value(env, ABSTRACTION_ZOLT_MTIMER_TRANS_CUBES));
  EXPECT_EQ(teld_logged(env, [&] { AbsBmc_init(env); }), "Initializing the AbsBmc package... \n");
  EXPECT_EQ(teld_logged(env, [&] { AbsBmc_quit(env); }), "Quitting the AbsBmc package... \n");
  set_verbose_level(opts, 0);
  EXPECT_EQ(teld_logged(env, [&] { AbsBmc_init(env); }), "");
  // Without the package there is no configuration to print or change.
  Abstraction_quit(env);
  AbsConfigOpts req;
  AbsConfigOpts_invalidate(&req);
  // The request holds no change at all, yet it is refused: the check for the package comes before
  // any field is looked at.
  EXPECT_NE(report_of([&] { Abstraction_configure(env, &req); }), "");
  EXPECT_NE(report_of([&] { Abstraction_print_config(env); }), "");
  // The package is started again because TearDown shuts down the whole extension layer and should
  // find it as SetUp left it.
  Abstraction_init(env);
}

TEST_F(AbstractionTest, HelpersOnSymbolsAndExpressions) {
  model(kModel);
  EXPECT_EQ(text_of(abstraction_make_fresh_indexed_symbol(st, "a_", 0)), "a_0");
  EXPECT_EQ(text_of(abstraction_make_fresh_indexed_symbol(st, "a_", 10)), "a_10");
  EXPECT_EQ(abstraction_make_fresh_symbol(st, "x"), name("x"));
  node_ptr e = expr("x = 1 & b");
  // The next operator is pushed down to the variables: x = 1 & b becomes next(x) = 1 & next(b),
  // and the constant stays bare.
  EXPECT_EQ(text_of(abstraction_make_next(env, e)), text_of(expr("next(x) = 1 & next(b)")));
  Set_t vars = abstraction_get_vars_of_expr(env, expr("x = 1 & (b | c)"));
  // The variables are x, b and c. A scalar counts once, not once per bit, and the set belongs to
  // the caller, who releases it.
  EXPECT_EQ(Set_GiveCardinality(vars), 3);
  EXPECT_TRUE(Set_IsMember(vars, name("c")));
  Set_ReleaseSet(vars);
  node_ptr init_x = NodeMgr_find_node(nodes, SMALLINIT, name("x"), Nil);
  // Removing the wrapper turns init(x) = 1 into x = 1. Comparing pointers is enough, because the
  // node manager returns the same node for the same type and children.
  EXPECT_EQ(abstraction_remove_smallinit(env, NodeMgr_find_node(nodes, EQUAL, init_x, number(1))),
            NodeMgr_find_node(nodes, EQUAL, name("x"), number(1)));
  NodeList_ptr names = abstraction_get_vars_of_bddenc(enc);
  // i, then x's bits and b and c.
  EXPECT_GE(NodeList_get_length(names), 4);
  // The input comes first in the list, ahead of the state variables, and the caller destroys the
  // list.
  EXPECT_EQ(NodeList_get_elem_at(names, NodeList_get_first_iter(names)), name("i"));
  NodeList_destroy(names);
}

}  // namespace
