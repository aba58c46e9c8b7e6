// The walkers of the parameter-synthesis declarations and the package that
// registers them: printing in both modes, flattening inside an instance,
// one walker per master through resets and second start-ups, and the
// dispatch of region searches.
#include <string>

#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/node/NodeWalker_private.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/psynth/PSynthWalkers.h"
#include "extension/core/psynth/psynth_fixture.h"

namespace {

const char* kSynthModel =
    "MODULE sub\n"
    "FROZENVAR p : boolean; q : boolean;\n"
    "VAR x : boolean;\n"
    "PARSYNTH s := { p, q | VALID G (p -> x), MONOPOS }\n"
    "MODULE main\n"
    "VAR m : sub;\n";

const char* kSynthSexp =
    "(PSYNTH_PROB_BODY \n(COLON \n (PSYNTH_PROB_VALID \n(CONS (ATOM q)\n(CONS (ATOM p) Nil ))\n(G \n(IMPLIES "
    "(ATOM p)(ATOM x))))\n\n(CONS MONOPOS Nil ))(ATOM s))\n";

class PSynthWalkersTest : public PSynthTest {
 protected:
  static int count_named(MarvoEnv_ptr e, const char* key, const char* name) {
    int count = 0;
    for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(MarvoEnv_get_value(e, key)))) {
      if (std::string(NodeWalker_get_name(w)) == name) ++count;
    }
    return count;
  }
  void expect_one_walker_per_master(MarvoEnv_ptr e) {
    EXPECT_EQ(count_named(e, ENV_WFF_PRINTER, PSYNTH_PRINTER_NAME), 1);
    EXPECT_EQ(count_named(e, ENV_SEXP_PRINTER, PSYNTH_PRINTER_NAME), 1);
    EXPECT_EQ(count_named(e, ENV_FLATTENER, PSYNTH_FLATTENER_NAME), 1);
  }
  // The declaration of the model, flattened in its instance.
  node_ptr flat_declaration() {
    node_ptr decl = first_synth_declaration();
    EXPECT_EQ(node_get_type(decl), CONTEXT);
    node_ptr flat = Nil;
    if (!ErrorMgr_protect(errmgr, [&] {
          flat = MasterCompileFlattener_flatten(MASTER_COMPILE_FLATTENER(MarvoEnv_get_value(env, ENV_FLATTENER)), st,
                                                cdr(decl), car(decl));
        })) {
      ADD_FAILURE() << err_text();
    }
    return flat;
  }
};

TEST_F(PSynthWalkersTest, DeclarationsPrintAndFlatten) {
  ASSERT_EQ(flatten(kSynthModel), 0) << err_text();
  node_ptr decl = first_synth_declaration();
  ASSERT_NE(decl, Nil);
  // The grammar lists the parameters last to first.
  EXPECT_EQ(text_of(cdr(decl)), "s := { q, p | VALID G (p -> x)MONOPOS }");
  EXPECT_EQ(sexp_of(cdr(decl)), kSynthSexp);

  node_ptr flat = flat_declaration();
  ASSERT_NE(flat, Nil);
  EXPECT_EQ(node_get_type(flat), PSYNTH_PROBLEM);
  EXPECT_EQ(cdr(flat), qualified("m.s"));
  EXPECT_EQ(node_get_type(car(car(flat))), PSYNTH_VALID);
  EXPECT_EQ(text_of(flat), "m.s := { m.q, m.p | VALID G (m.p -> m.x)MONOPOS }");
  // Flattening again gives the same body (the options are fresh nodes).
  EXPECT_EQ(text_of(flat_declaration()), text_of(flat));
}

TEST_F(PSynthWalkersTest, MonotonicityOptionsAndUnknownKinds) {
  for (int kind : {PSYNTH_MONONONE, int(PSYNTH_MONOPOS), int(PSYNTH_MONONEG)}) {
    node_ptr option = NodeMgr_find_node(nodes, kind, Nil, Nil);
    const std::string name = kind == PSYNTH_MONONONE ? "MONONONE" : kind == PSYNTH_MONOPOS ? "MONOPOS" : "MONONEG";
    EXPECT_EQ(text_of(option), name);
    EXPECT_EQ(sexp_of(option), name);
  }
  node_ptr reserved = NodeMgr_find_node(nodes, PSYNTH_RESERVED, Nil, Nil);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { text_of(reserved); }));
  EXPECT_NE(err_text().find("printer_psynth_print_node: not supported type = 3600"), std::string::npos);
  // A kind the flattener does not rewrite gives nothing.
  FlattenerBase_ptr flattener = FlattenerPSynth_create(env, "probe");
  EXPECT_EQ(FlattenerBase_flatten(flattener, st, nullptr, reserved, Nil, Flattener_Get_Def_Mode), Nil);
  NodeWalker_destroy(NODE_WALKER(flattener));
}

TEST_F(PSynthWalkersTest, ResetAndSecondStartUpKeepOneWalkerPerMaster) {
  expect_one_walker_per_master(env);
  set_verbose_level(opts, 1);
  const std::string log = logged([&] { Param_reset(env); });
  set_verbose_level(opts, 0);
  EXPECT_EQ(log, "Quitting the param addon... \nInitializing the param package... \n");
  expect_one_walker_per_master(env);
  EXPECT_EQ(err_text(), "");

  // A second start-up of the same environment is reported, not registered.
  Param_init(env);
  EXPECT_NE(err_text().find("'PSynth Printer' partition collides with the registered walker 'PSynth Printer'"),
            std::string::npos);
  expect_one_walker_per_master(env);

  // A second environment has walkers of its own. (The compiler's record
  // of the model is the process's: it is put back afterwards.)
  cmp_struct_ptr saved = cmps;
  MarvoEnv_ptr other = MarvoEnv_create();
  CInit_init(other);
  Param_init(other);
  expect_one_walker_per_master(other);
  Param_quit(other);
  EXPECT_EQ(count_named(other, ENV_SEXP_PRINTER, PSYNTH_PRINTER_NAME), 0);
  CInit_end(other);
  MarvoEnv_destroy(other);
  cmps = saved;
  expect_one_walker_per_master(env);

  // After the reset the s-expression master prints bodies.
  ASSERT_EQ(flatten(kSynthModel), 0) << err_text();
  EXPECT_EQ(sexp_of(cdr(first_synth_declaration())), kSynthSexp);
}

TEST_F(PSynthWalkersTest, DispatchRefusesEnginesOutsideZeroToFive) {
  Prop_ptr property = Prop_create_partial(env, ExprMgr_true(MarvoEnv_get_expr_mgr(env)), Prop_Invar);
  Olist_ptr params = Olist_create();
  for (int engine : {-1, 6}) {
    ParamConfig config;
    Param_init_config(&config);
    config.engine = engine;
    EXPECT_EXIT(Param_compute_region(env, property, params, config), testing::ExitedWithCode(4),
                "reached invalid code");
  }
  Olist_destroy(params);
  Prop_destroy(property);
}

}  // namespace
