// The discretisation of networks of hybrid processes: the discrete
// relations of the flows evaluated exactly, the time semantics and their
// variables, urgency, polynomial flows at random rational deltas, and the
// sections and dynamics it refuses before building anything.
#include <gtest/gtest.h>

#include <random>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/translate/hyb2disc_fixture.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

using disc_eval::bv;
using disc_eval::qv;
using disc_eval::sv;
using disc_eval::Values;

std::string one_process(const std::string& body, const std::string& vars = "  x : continuous;\n") {
  return "MODULE proc(EVENT)\nVAR\n" + vars + "EVENT go;\n" + body + "\nMODULE main\nVAR\n  p : process proc(EVENT);\n";
}

// A timed step of p from x to next(x) lasting delta (the global delta of
// merged time variables).
Values timed_step(const mpq_class& x, const mpq_class& next_x, const mpq_class& delta) {
  return {{"p.x", qv(x)}, {"next(p.x)", qv(next_x)}, {"p.EVENT", sv("timed")}, {"delta", qv(delta)}};
}

TEST_F(Hyb2DiscTest, ConstantRateAndRateIntervalBecomeStepsOfDelta) {
  std::string report;
  ASSERT_TRUE(compile(one_process("FLOW der(x) = 2;"), &report)) << report;
  ASSERT_TRUE(discretize(options(), &report)) << report;
  EXPECT_TRUE(has(trans_of("p"), "next(p.x) - p.x = p.delta * ")) << trans_of("p");
  EXPECT_FALSE(BrelanHyb2Disc_has_polynomial_flows(translation));
  for (const mpq_class& d : {mpq_class(0), mpq_class(1, 3), mpq_class(2)}) {
    EXPECT_TRUE(trans_holds("p", timed_step(5, 5 + 2 * d, d))) << d;
    EXPECT_FALSE(trans_holds("p", timed_step(5, 5 + 2 * d + mpq_class(1, 7), d))) << d;
  }
  // delta = 0: next(x) = x and nothing else.
  EXPECT_FALSE(trans_holds("p", timed_step(5, 6, 0)));
  EXPECT_FALSE(trans_holds("p", timed_step(5, 5 - 1, -mpq_class(1, 2))));  // never backwards in time
  BrelanHyb2Disc_destroy(translation);
  translation = nullptr;

  // At verbosity 2 the steps are told on the error stream.
  Hyb2DiscTest::TearDown();
  Hyb2DiscTest::SetUp();
  ASSERT_TRUE(compile(one_process("FLOW der(x) = 2;"), &report)) << report;
  set_verbose_level(opts, 2);
  ASSERT_TRUE(discretize(options(), &report)) << report;
  set_verbose_level(opts, 0);
  EXPECT_TRUE(has(report, "BrelanHyb2Disc: starting translation\n")) << report;
  EXPECT_TRUE(has(report, "BrelanHyb2Disc: translate process p\n")) << report;
  BrelanHyb2Disc_destroy(translation);
  translation = nullptr;

  // 1 <= der(x) <= 3 as two relations: delta * 1 <= next(x) - x <= delta * 3.
  Hyb2DiscTest::TearDown();
  Hyb2DiscTest::SetUp();
  ASSERT_TRUE(compile(one_process("FLOW 1 <= der(x) & der(x) <= 3;"), &report)) << report;
  ASSERT_TRUE(discretize(options(), &report)) << report;
  const mpq_class d(2);
  for (const mpq_class& step : {mpq_class(2), mpq_class(9, 2), mpq_class(6)}) {
    EXPECT_TRUE(trans_holds("p", timed_step(1, 1 + step, d))) << step;
  }
  for (const mpq_class& step : {mpq_class(19, 10), mpq_class(61, 10)}) {
    EXPECT_FALSE(trans_holds("p", timed_step(1, 1 + step, d))) << step;
  }
}

TEST_F(Hyb2DiscTest, ZeroFlowHoldsOutsideEveryMode) {
  // In mode off no flow is given: a timed step of duration 0 still keeps x,
  // a longer one lets it move.
  std::string report;
  ASSERT_TRUE(compile(one_process("FLOW m -> der(x) = 1;", "  x : continuous;\n  m : boolean;\n"), &report)) << report;
  ASSERT_TRUE(discretize(options(), &report)) << report;
  Values at = timed_step(1, 4, 0);
  at["p.m"] = bv(false);
  at["next(p.m)"] = bv(false);
  EXPECT_FALSE(trans_holds("p", at));
  at["delta"] = qv(1);
  EXPECT_TRUE(trans_holds("p", at));
  at["p.m"] = at["next(p.m)"] = bv(true);
  EXPECT_FALSE(trans_holds("p", at));  // in mode on, x moves at rate 1
  at["next(p.x)"] = qv(2);
  EXPECT_TRUE(trans_holds("p", at));
  at["next(p.m)"] = bv(false);
  EXPECT_FALSE(trans_holds("p", at));  // a timed step keeps the discrete variables
}

TEST_F(Hyb2DiscTest, UrgencyForcesDeltaZero) {
  std::string report;
  ASSERT_TRUE(compile(one_process("FLOW der(x) = 1;\nURGENT m;", "  x : continuous;\n  m : boolean;\n"), &report))
      << report;
  ASSERT_TRUE(discretize(options(), &report)) << report;
  auto step = [&](bool urgent, const mpq_class& x, const mpq_class& next_x, const mpq_class& delta) {
    Values at = timed_step(x, next_x, delta);
    at["p.m"] = at["next(p.m)"] = bv(urgent);
    return at;
  };
  EXPECT_FALSE(trans_holds("p", step(true, 3, 4, 1)));  // urgent: no time passes
  EXPECT_TRUE(trans_holds("p", step(true, 3, 3, 0)));
  EXPECT_TRUE(trans_holds("p", step(false, 3, 4, 1)));
  // A jump takes no time.
  Values jump = step(true, 3, 7, 0);
  jump["p.EVENT"] = sv("go");
  EXPECT_TRUE(trans_holds("p", jump));
  jump["delta"] = qv(1);
  EXPECT_FALSE(trans_holds("p", jump));
}

// The state relation is the exact solution; the invariant is kept along
// the elapse by an encoding that proves it (so it may refuse elapses along
// which the derivative changes sign, never accept one that leaves it).
TEST_F(Hyb2DiscTest, PolynomialFlowsHoldExactlyAtRandomRationalDeltas) {
  std::string report;
  ASSERT_TRUE(compile(
      one_process("FLOW der(x) = y & der(y) = 1;\nINVAR x <= 10;", "  x : continuous;\n  y : continuous;\n"), &report))
      << report;
  ASSERT_TRUE(discretize(options(), &report)) << report;
  // What the engines' limits over products of variables go by.
  EXPECT_TRUE(BrelanHyb2Disc_has_polynomial_flows(translation));
  std::mt19937 rng(252);
  int exact = 0, refused = 0;
  for (int i = 0; i < 60; ++i) {
    // Canonical, as GMP's arithmetic and comparisons expect (12/3 is 4).
    mpq_class x(std::uniform_int_distribution<int>(-20, 20)(rng), 3);
    mpq_class y(std::uniform_int_distribution<int>(-9, 9)(rng), 2);
    x.canonicalize();
    y.canonicalize();
    mpq_class d(std::uniform_int_distribution<int>(0, 12)(rng), std::uniform_int_distribution<int>(1, 5)(rng));
    d.canonicalize();
    if (x > 10) continue;
    // The exact solution: x + y t + t^2 / 2, y + t; its largest value on
    // [0, d] is at an end (the curve turns at a minimum).
    const mpq_class nx = x + y * d + d * d / 2, ny = y + d;
    const bool inside = nx <= 10;
    Values at = {{"p.x", qv(x)},        {"next(p.x)", qv(nx)},    {"p.y", qv(y)},
                 {"next(p.y)", qv(ny)}, {"p.EVENT", sv("timed")}, {"delta", qv(d)}};
    const bool accepted = trans_holds("p", at);
    if (accepted) {
      EXPECT_TRUE(inside) << x << " " << y << " " << d;
    }
    // Monotone: exact.
    if (y >= 0 && inside) {
      EXPECT_TRUE(accepted) << x << " " << y << " " << d;
    }
    exact += accepted;
    refused += !accepted;
    at["next(p.x)"] = qv(nx + mpq_class(1, 11));
    EXPECT_FALSE(trans_holds("p", at)) << x << " " << y << " " << d;
  }
  EXPECT_GT(exact, 5);
  EXPECT_GT(refused, 5);
}

TEST_F(Hyb2DiscTest, TimeSemanticsDeclareTheirVariables) {
  const std::string two =
      "MODULE proc(EVENT)\nVAR\n  x : continuous;\nEVENT go;\nFLOW der(x) = 1;\n"
      "MODULE main\nVAR\n  p : process proc(EVENT);\n  q : process proc(EVENT);\n"
      "SYNC p, q EVENTS go, go;\n";
  struct Case {
    int mode;
    bool time_var;
    bool merge;
    // Kinds (v: state, i: input, d: define, -: undeclared) of time,
    // p.time, delta, p.delta, _sync_state_.
    const char* kinds;
    int syncs;  // in the destination network
  };
  const Case cases[] = {
      {1, false, true, "--id-", 2}, {1, true, true, "vddd-", 2},   {1, false, false, "---i-", 2},
      {1, true, false, "-v-d-", 2}, {2, false, false, "-v-dd", 1},
  };
  for (const Case& c : cases) {
    std::string report;
    ASSERT_TRUE(compile(two, &report)) << report;
    ASSERT_TRUE(discretize(options(c.mode, c.time_var, c.merge), &report)) << report;
    SymbTable_ptr st = MarvoEnv_get_symb_table(dst());
    NodeMgr_ptr dn = MarvoEnv_get_node_mgr(dst());
    UStringMgr_ptr ds = MarvoEnv_get_string_mgr(dst());
    auto name = [&](const char* context, const char* n) {
      node_ptr a = NodeMgr_find_node(dn, ATOM, (node_ptr)UStringMgr_find_string(ds, n), Nil);
      node_ptr ctx =
          context == nullptr
              ? Nil
              : NodeMgr_find_node(dn, DOT, Nil,
                                  NodeMgr_find_node(dn, ATOM, (node_ptr)UStringMgr_find_string(ds, context), Nil));
      return NodeMgr_find_node(dn, DOT, ctx, a);
    };
    auto kind = [&](node_ptr n) {
      if (SymbTable_is_symbol_state_var(st, n)) return 'v';
      if (SymbTable_is_symbol_input_var(st, n)) return 'i';
      if (SymbTable_is_symbol_define(st, n)) return 'd';
      return '-';
    };
    node_ptr sync_state = name(nullptr, "_sync_state_");
    const std::string kinds = {kind(name(nullptr, "time")), kind(name("p", "time")), kind(name(nullptr, "delta")),
                               kind(name("p", "delta")), kind(sync_state)};
    EXPECT_EQ(kinds, c.kinds) << c.mode << c.time_var << c.merge;
    EXPECT_EQ(kind(name("p", "x")), 'v');
    int syncs = 0;
    for (BrelanSyncIter it = BrelanSyncIter_get_first(result(), 1); !BrelanSyncIter_is_end(it);
         it = BrelanSyncIter_get_next(it)) {
      ++syncs;
    }
    // Global time: one more strong synchronisation, of the timed events.
    EXPECT_EQ(syncs, c.syncs) << c.mode << c.time_var << c.merge;
    if (c.mode == 1) {
      BrelanSyncIter it = BrelanSyncIter_get_first(result(), 1);
      it = BrelanSyncIter_get_next(it);
      EXPECT_EQ(print_dst(brelan_expr_strong_sync_get_p1_event(BrelanSyncIter_get_sync(it))), "timed");
    } else {
      // Local times: a synchronised jump needs equal clocks.
      EXPECT_TRUE(
          has(print_dst(brelan_expr_sync_get_condition(BrelanSyncIter_get_sync(BrelanSyncIter_get_first(result(), 1)))),
              "p.time = q.time"));
    }
    if (c.time_var && c.merge) {
      // The global clock stays on untimed steps.
      EXPECT_TRUE(has(trans_of(""), "next(time) = time")) << trans_of("");
    }
    if (c.time_var || c.mode == 2) {
      EXPECT_TRUE(has(init_of("p"), "p.time = 0")) << init_of("p");
    }
    BrelanHyb2Disc_destroy(translation);
    translation = nullptr;
    Hyb2DiscTest::TearDown();
    Hyb2DiscTest::SetUp();
  }
}

// Timed and untimed steps alternate: one global flag under global time
// (kept by the main process), one per process under local times.
TEST_F(Hyb2DiscTest, AvoidingConsecutiveTimedStepsAlternates) {
  std::string report;
  ASSERT_TRUE(compile(one_process("FLOW der(x) = 1;"), &report)) << report;
  ASSERT_TRUE(discretize(options(1, false, true, true), &report)) << report;
  SymbTable_ptr st = MarvoEnv_get_symb_table(dst());
  EXPECT_TRUE(SymbTable_is_symbol_state_var(
      st, NodeMgr_find_node(MarvoEnv_get_node_mgr(dst()), DOT, Nil, dst_atom("event_is_timed"))));
  EXPECT_TRUE(has(trans_of(""), "event_is_timed")) << trans_of("");
  EXPECT_FALSE(has(trans_of("p"), "event_is_timed")) << trans_of("p");
  BrelanHyb2Disc_destroy(translation);
  translation = nullptr;
  Hyb2DiscTest::TearDown();
  Hyb2DiscTest::SetUp();

  ASSERT_TRUE(compile(one_process("FLOW der(x) = 1;"), &report)) << report;
  ASSERT_TRUE(discretize(options(2, false, false, true), &report)) << report;
  // Local times have clocks: the delta is the clock's move.
  Values at = {
      {"p.x", qv(1)}, {"next(p.x)", qv(2)}, {"p.EVENT", sv("timed")}, {"p.time", qv(0)}, {"next(p.time)", qv(1)}};
  auto with = [&](bool now, bool next) {
    Values v = at;
    v["p.event_is_timed"] = bv(now);
    v["next(p.event_is_timed)"] = bv(next);
    return v;
  };
  EXPECT_TRUE(trans_holds("p", with(true, false)));
  EXPECT_FALSE(trans_holds("p", with(false, true)));  // the flag says the step is timed
  EXPECT_FALSE(trans_holds("p", with(true, true)));   // and flips
}

// Next assignments of a hybrid process become part of its jumps; those of
// the main process stay assignments.
TEST_F(Hyb2DiscTest, NextAssignmentsOfProcessesJoinTheirJumps) {
  std::string report;
  ASSERT_TRUE(compile(one_process("FLOW der(x) = 1;", "  x : continuous;\n  m : boolean;\n") + "VAR\n  c : boolean;\n",
                      &report))
      << report;
  node_ptr pm = op(DOT, op(DOT, Nil, atom("p")), atom("m"));
  node_ptr c = op(DOT, Nil, atom("c"));
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(source()), BRELAN_NETWORK_ITER_ALL);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    BrelanNetworkProcess_ptr proc = BrelanNetworkIter_get_proc(it);
    BrelanSymbolicHA_ptr ha = BrelanNetworkProcHybrid_get_symbolic_ha(BRELAN_NETWORK_PROC_HYBRID(proc));
    if (BrelanNetworkProcess_get_name(proc) == Nil) {
      BrelanSymbolicHA_add_next_assign(ha, c, op(NOT, c));
    } else {
      BrelanSymbolicHA_add_next_assign(ha, pm, op(NOT, pm));
    }
  }
  ASSERT_TRUE(discretize(options(), &report)) << report;
  auto assigns = [&](const std::string& name) {
    return print_dst(FlatHierarchy_get_assign(SexpFsm_get_hierarchy(BrelanNetworkProcDisc_get_fsm(process(name)))));
  };
  EXPECT_FALSE(has(assigns("p"), "next(")) << assigns("p");
  EXPECT_TRUE(has(assigns(""), "next(c) := !c")) << assigns("");
  Values jump = {{"p.x", qv(1)},           {"next(p.x)", qv(1)},  {"p.m", bv(true)},
                 {"next(p.m)", bv(false)}, {"p.EVENT", sv("go")}, {"delta", qv(0)}};
  EXPECT_TRUE(trans_holds("p", jump));
  jump["next(p.m)"] = bv(true);
  EXPECT_FALSE(trans_holds("p", jump));
}

// An array of continuous variables becomes an array of reals whose
// elements follow their flows.
TEST_F(Hyb2DiscTest, ContinuousArraysBecomeRealArrays) {
  std::string report;
  ASSERT_TRUE(compile(one_process("FLOW der(a[0]) = 1 & der(a[1]) = 2;", "  a : array 0..1 of continuous;\n"), &report))
      << report;
  ASSERT_TRUE(discretize(options(), &report)) << report;
  SymbTable_ptr st = MarvoEnv_get_symb_table(dst());
  NodeMgr_ptr dn = MarvoEnv_get_node_mgr(dst());
  node_ptr a = NodeMgr_find_node(dn, DOT, NodeMgr_find_node(dn, DOT, Nil, dst_atom("p")), dst_atom("a"));
  ASSERT_TRUE(SymbTable_is_symbol_variable_array(st, a));
  SymbType_ptr type = SymbTable_get_variable_array_type(st, a);
  EXPECT_TRUE(SymbType_is_real(SymbType_get_array_subtype(type)));
  node_ptr a1 = NodeMgr_find_node(dn, ARRAY, a, NodeMgr_find_node(dn, NUMBER, NODE_FROM_INT(1), Nil));
  EXPECT_TRUE(SymbType_is_real(SymbTable_get_var_type(st, a1)));
  Values at = {{"p.a[0]", qv(0)},       {"next(p.a[0])", qv(3)},  {"p.a[1]", qv(0)},
               {"next(p.a[1])", qv(6)}, {"p.EVENT", sv("timed")}, {"delta", qv(3)}};
  EXPECT_TRUE(trans_holds("p", at));
  at["next(p.a[1])"] = qv(3);
  EXPECT_FALSE(trans_holds("p", at));
}

// The refusals: a user error naming the process, reported before the
// destination holds anything, and no environment left once the failed
// translation is destroyed.
TEST_F(Hyb2DiscTest, RefusedSectionsAndDynamicsNameTheProcess) {
  struct Case {
    const char* model;
    const char* section;  // added to the automaton after compiling: "pred", "mirror", "main flow", "main urgent"
    const char* expected;
  };
  const Case cases[] = {
      {"FLOW der(x) = 1;\nJUSTICE x >= 1;", nullptr,
       "In process p: Justice constraints are not handled in the discretization!"},
      {"FLOW der(x) = x * x;", nullptr,
       "The system dynamic is non-linear or the explicit solution contains transcendental functions.\n"
       "We cannot handle this kind of dynamics.\n"},
      {"FLOW der(x) = 1;", "compassion", "In process p: Compassion constraints are not handled in the discretization!"},
      {"FLOW der(x) = 1;", "pred", "In process p: Predicates are not handled in the discretization!"},
      {"FLOW der(x) = 1;", "mirror", "In process p: Mirrors are not handled in the discretization!"},
      {"FLOW der(x) = 1;", "main flow", "In the main process: FLOW expression are not allowed in the main node!"},
      {"FLOW der(x) = 1;", "main urgent", "In the main process: URGENT expr are not allowed in main!"},
  };
  for (const Case& c : cases) {
    std::string report;
    ASSERT_TRUE(compile(one_process(c.model), &report)) << report;
    if (c.section != nullptr) {
      BrelanNetworkProcess_ptr proc = nullptr;
      for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(source()), BRELAN_NETWORK_ITER_ALL);
           !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
        const bool main = BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(it)) == Nil;
        if (main == (std::string(c.section).rfind("main", 0) == 0)) proc = BrelanNetworkIter_get_proc(it);
      }
      ASSERT_NE(proc, nullptr);
      BrelanSymbolicHA_ptr ha = BrelanNetworkProcHybrid_get_symbolic_ha(BRELAN_NETWORK_PROC_HYBRID(proc));
      node_ptr e = op(GE, op(DOT, op(DOT, Nil, atom("p")), atom("x")), num(1));
      const std::string s = c.section;
      if (s == "compassion") BrelanSymbolicHA_add_compassion_expr(ha, e);
      if (s == "pred") BrelanSymbolicHA_add_pred(ha, e);
      if (s == "mirror") BrelanSymbolicHA_add_mirror(ha, e);
      if (s == "main flow") BrelanSymbolicHA_add_flow_expr(ha, e);
      if (s == "main urgent") BrelanSymbolicHA_add_urgent_expr(ha, e);
    }
    const cmp_struct_ptr before = cmps;
    EXPECT_FALSE(discretize(options(), &report)) << c.model;
    EXPECT_TRUE(has(report, c.expected)) << report;
    EXPECT_FALSE(has(report, ".cpp:")) << report;  // a user error, not an internal one
    SymbTable_ptr st = MarvoEnv_get_symb_table(dst());
    SymbTableIter it;
    SymbTable_gen_iter(st, &it, STT_VAR);
    EXPECT_TRUE(SymbTable_iter_is_end(st, &it)) << "the destination holds variables";
    BrelanHyb2Disc_destroy(translation);
    translation = nullptr;
    EXPECT_EQ(cmps, before);
    Hyb2DiscTest::TearDown();
    Hyb2DiscTest::SetUp();
  }
}

// A declaration that fails in the destination (here the delta symbol is
// made the name of a process variable) is reported in the caller's region
// instead of ending the program.
TEST_F(Hyb2DiscTest, DestinationFailureReachesTheCaller) {
  std::string report;
  ASSERT_TRUE(compile(one_process("FLOW der(x) = 1;", "  x : continuous;\n  y : real;\n"), &report)) << report;
  brelan_utils_set_delta_symbol(env, "y");
  EXPECT_FALSE(discretize(options(1, false, false), &report));
  EXPECT_TRUE(has(report, "The discretisation failed in its destination environment.")) << report;
}

// An LTL property under local times stops the translation of the
// properties; the translation then goes with its environment, and the
// process-wide build state is the caller's again.
TEST_F(Hyb2DiscTest, UnsupportedPropertyLeavesNoEnvironment) {
  std::string report;
  ASSERT_TRUE(compile(one_process("FLOW der(x) = 1;") + "LTLSPEC G p.x >= 0\n", &report)) << report;
  const cmp_struct_ptr before = cmps;
  ASSERT_TRUE(discretize(options(2, false, false), &report)) << report;
  // An invariant holds where the clocks agree: the define is the
  // destination's.
  Prop_ptr invar = Prop_create_partial(env, op(GE, op(DOT, op(DOT, Nil, atom("p")), atom("x")), num(0)), Prop_Invar);
  Prop_ptr translated = BrelanTranslateBase_trans_prop(base(), invar);
  EXPECT_EQ(print_dst(Prop_get_expr(translated)), "(_sync_state_ -> p.x >= 0)");
  EXPECT_TRUE(brelan_utils_type_check(MarvoEnv_get_symb_table(dst()), Prop_get_expr(translated), Nil, INVARSPEC));
  Prop_ptr ltl = Prop_create_partial(env, op(GE, op(DOT, op(DOT, Nil, atom("p")), atom("x")), num(0)), Prop_Ltl);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { BrelanTranslateBase_trans_prop(base(), ltl); }));
  report = errors();
  EXPECT_TRUE(has(report,
                  "\nLTL properties are not supported when using the local-time semantic.\n"
                  "The property that cannot be translated is:\n"))
      << report;
  BrelanHyb2Disc_destroy(translation);
  translation = nullptr;
  EXPECT_EQ(cmps, before);
  Prop_destroy(ltl);
  Prop_destroy(invar);
}

}  // namespace
