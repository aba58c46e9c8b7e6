// The incremental SBMC encoding and its unrolling, piece by piece, on a
// model with two state variables and an input: past depths and shared
// auxiliary variables, state vectors (inputs at the last state), InLoop and
// simple paths, the base, k-invariant and k-dependent constraints compared
// with the BEs they must be, and out-of-range reads reported as internal
// errors instead of aborting.
#include "checker/core/bmc/sbmc/sbmcTableauInc.h"
#include "checker/core/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "checker/core/bmc/sbmc/sbmc_fixture.h"

namespace {

class SbmcIncEncodingTest : public ExecTest {
 protected:
  static constexpr const char* kIncModel =
      "MODULE main\nVAR p : boolean; q : boolean;\nIVAR i : boolean;\nASSIGN init(p) := FALSE;\n";

  void TearDown() override {
    drop_layer();
    ExecTest::TearDown();
  }
  void start() {
    ASSERT_TRUE(setup(kIncModel)) << problems;
    be = BeEnc_get_be_manager(be_enc);
  }
  // The check's layer, the map and the records for formula f.
  void encode(node_ptr f, int use_past_depth) {
    vars = sbmc_state_vars_create(env);
    ASSERT_TRUE(guarded([&] { map = sbmc_bmc_inc_setup_layer(env, be_fsm, enc, vars, f, use_past_depth, &sp); }));
    ASSERT_TRUE(guarded([&] { sbmc_find_relevant_vars(vars, be_fsm, f); }));
    loop_exists = BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_LoopExists_var(vars), 0);
    inloop = array_alloc(be_ptr, 1);
  }
  void vectors(node_ptr f, int up_to) {
    ASSERT_TRUE(guarded([&] {
      for (int t = 0; t <= sbmc_real_k(up_to); ++t) {
        sbmc_init_state_vector(be_enc, f, map, t, sbmc_state_vars_get_LastState_var(vars), loop_exists);
      }
    }));
  }
  void drop_layer() {
    if (map != nullptr) sbmc_node_info_assoc_free(&map);
    if (inloop != nullptr) array_free(inloop);
    inloop = nullptr;
    if (vars != nullptr) {
      auto st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
      BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
      for (BaseEnc_ptr e : {BASE_ENC(enc), BASE_ENC(be_enc), BASE_ENC(bool_enc)}) {
        if (BaseEnc_layer_occurs(e, SBMC_INC_LAYER_NAME)) BaseEnc_remove_layer(e, SBMC_INC_LAYER_NAME);
      }
      SymbLayer_ptr l = SymbTable_get_layer(st, SBMC_INC_LAYER_NAME);
      if (l != nullptr) SymbTable_remove_layer(st, l);
      sbmc_state_vars_destroy(vars);
      vars = nullptr;
    }
  }
  SbmcNodeInfo info(node_ptr f) { return sbmc_node_info_assoc_find(map, f); }
  // [[f]] at SBMC index t and depth d.
  be_ptr tb(node_ptr f, int t, int d) {
    return array_fetch(be_ptr, array_fetch(array_t*, sbmc_node_info_get_trans_bes(info(f)), t), d);
  }
  be_ptr at(node_ptr name, int t) { return BeEnc_name_to_timed(be_enc, name, t); }
  be_ptr l(int i) { return at(sbmc_state_vars_get_l_var(vars), sbmc_real_k(i)); }
  std::vector<be_ptr> items(lsList list) {
    std::vector<be_ptr> out;
    lsGen gen;
    lsGeneric data;
    lsForEachItem(list, gen, data) out.push_back(static_cast<be_ptr>(data));
    lsDestroy(list, nullptr);
    return out;
  }
  bool same(be_ptr a, be_ptr b) { return sbmctest::equivalent(env, be_enc, a, b); }
  // Whether every expected constraint is equivalent to one of got and the
  // sizes agree.
  testing::AssertionResult same_set(const std::vector<be_ptr>& got, const std::vector<be_ptr>& expected) {
    if (got.size() != expected.size()) {
      return testing::AssertionFailure() << got.size() << " constraints, " << expected.size() << " expected";
    }
    for (size_t n = 0; n < expected.size(); ++n) {
      bool found = false;
      for (be_ptr g : got) found = found || same(g, expected[n]);
      if (!found) return testing::AssertionFailure() << "expected constraint " << n << " missing";
    }
    return testing::AssertionSuccess();
  }

  node_ptr p() { return qualified("p"); }
  node_ptr q() { return qualified("q"); }
  node_ptr in() { return qualified("i"); }

  Be_Manager_ptr be = nullptr;
  SbmcStateVars vars = nullptr;
  SbmcNodeInfoMap map = nullptr;
  array_t* inloop = nullptr;
  be_ptr loop_exists = nullptr;
  node_ptr sp = Nil;
};

TEST_F(SbmcIncEncodingTest, PastDepthsVariablesAndStateVectors) {
  start();
  // G p and q V p share the one <<G p>>; every temporal node has a single
  // translation variable with past depths off.
  node_ptr gp = op(OP_GLOBAL, p());
  node_ptr qvp = op(RELEASES, q(), p());
  node_ptr yp = op(OP_PREC, p());
  node_ptr xpq = op(OP_NEXT, op(AND, p(), q()));
  node_ptr f = op(AND, op(AND, gp, qvp), op(OR, yp, xpq));
  encode(f, 0);
  EXPECT_EQ(lsLength(sbmc_state_vars_get_translation_vars_aux(vars)), 1);
  EXPECT_EQ(sbmc_node_info_get_aux_G_node(info(p())), static_cast<node_ptr>([&] {
              lsGeneric d;
              lsFirstItem(sbmc_state_vars_get_translation_vars_aux(vars), &d, nullptr);
              return d;
            }()));
  for (node_ptr n : {gp, qvp, yp, xpq}) {
    EXPECT_EQ(sbmc_node_info_get_past_depth(info(n)), 0U);
    EXPECT_EQ(array_n(sbmc_node_info_get_trans_vars(info(n))), 1);
  }
  // The operands of X and Y have variables of their own; other leaves and
  // connectives do not.
  EXPECT_NE(sbmc_node_info_get_trans_vars(info(op(AND, p(), q()))), nullptr);
  EXPECT_NE(sbmc_node_info_get_trans_vars(info(p())), nullptr);
  EXPECT_EQ(sbmc_node_info_get_trans_vars(info(q())), nullptr);
  EXPECT_EQ(sbmc_node_info_get_trans_vars(info(f)), nullptr);
  EXPECT_EQ(lsLength(sbmc_state_vars_get_translation_vars_pdx(vars)), 0);
  // Names carry the check's id.
  const std::string id = std::to_string(sbmc_get_unique_id(env));
  EXPECT_EQ(text_of(sbmc_state_vars_get_l_var(vars)), id + "_#LTL_l");
  EXPECT_EQ(text_of(sp), id + "_#LTL_ass_SimplePath");
  EXPECT_EQ(text_of(sbmc_node_info_get_aux_G_node(info(p()))).rfind(id + "_#LTL_t", 0), 0U);

  // State vectors: variables for nodes with translation variables, the
  // expressions of the operands otherwise.
  vectors(f, 1);
  EXPECT_EQ(tb(xpq, 2, 0), at(array_fetch(node_ptr, sbmc_node_info_get_trans_vars(info(xpq)), 0), 2));
  EXPECT_EQ(tb(q(), 3, 0), at(q(), 3));
  EXPECT_TRUE(same(tb(op(AND, gp, qvp), sbmc_E_state(), 0), Be_And(be, tb(gp, 1, 0), tb(qvp, 1, 0))));
  drop_layer();

  // With past depths: Y p has depth 1 and two entries per index; p, its
  // operand, gets a variable.
  encode(yp, 1);
  EXPECT_EQ(sbmc_node_info_get_past_depth(info(yp)), 1U);
  EXPECT_EQ(lsLength(sbmc_state_vars_get_translation_vars_pdx(vars)), 1);
  vectors(yp, 2);
  for (int t = 0; t <= sbmc_real_k(2); ++t) {
    EXPECT_EQ(array_n(array_fetch(array_t*, sbmc_node_info_get_trans_bes(info(yp)), t)), 2);
  }
  drop_layer();

  // An input is false at the last state of a path without loop, and so is
  // its negation.
  node_ptr f_in = op(AND, in(), op(OP_GLOBAL, op(NOT, in())));
  encode(f_in, 0);
  vectors(f_in, 0);
  be_ptr last_l = at(sbmc_state_vars_get_LastState_var(vars), 0);
  be_ptr guard = Be_Or(be, Be_Not(be, last_l), loop_exists);
  EXPECT_TRUE(same(tb(in(), 0, 0), Be_And(be, at(in(), 0), guard)));
  EXPECT_TRUE(same(tb(op(NOT, in()), 0, 0), Be_And(be, Be_Not(be, tb(in(), 0, 0)), guard)));
  drop_layer();

  // An implication passes the LTL information and stops the state vector.
  node_ptr imp = op(IMPLIES, p(), q());
  encode(imp, 1);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
    sbmc_init_state_vector(be_enc, imp, map, 0, sbmc_state_vars_get_LastState_var(vars), loop_exists);
  }));
  EXPECT_NE(err_text().find("Formula not in NNF"), std::string::npos);
}

TEST_F(SbmcIncEncodingTest, InLoopSimplePathsAndOutOfRangeReads) {
  start();
  node_ptr f = op(OP_GLOBAL, p());
  encode(f, 0);
  vectors(f, 4);
  EXPECT_EQ(sbmc_build_InLoop_i(be_enc, vars, inloop, 0), nullptr);
  EXPECT_TRUE(Be_IsFalse(be, array_fetch(be_ptr, inloop, 0)));
  be_ptr c1 = sbmc_build_InLoop_i(be_enc, vars, inloop, 1);
  EXPECT_TRUE(same(c1, Be_Implies(be, Be_Falsity(be), Be_Not(be, l(1)))));
  be_ptr in1 = array_fetch(be_ptr, inloop, 1);
  EXPECT_TRUE(same(in1, l(1)));
  EXPECT_EQ(sbmc_build_InLoop_i(be_enc, vars, inloop, 1), c1);
  EXPECT_EQ(array_fetch(be_ptr, inloop, 1), in1);
  // InLoop_3 needs InLoop_2: reported, not read out of range.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { sbmc_build_InLoop_i(be_enc, vars, inloop, 3); }));
  EXPECT_NE(err_text().find("Should not happen"), std::string::npos);
  for (int i = 2; i <= 3; ++i) sbmc_build_InLoop_i(be_enc, vars, inloop, i);

  EXPECT_TRUE(items(sbmc_SimplePaths(be_enc, vars, inloop, 0)).empty());
  const std::vector<be_ptr> paths = items(sbmc_SimplePaths(be_enc, vars, inloop, 3));
  ASSERT_EQ(paths.size(), 3U);
  auto eq = [&](lsList l, int i, int j) {
    return sbmc_equal_vectors_formula(be_enc, l, sbmc_real_k(i), sbmc_real_k(j));
  };
  for (int i = 0; i < 3; ++i) {
    be_ptr in_i = array_fetch(be_ptr, inloop, i);
    be_ptr in_3 = array_fetch(be_ptr, inloop, 3);
    be_ptr expected = Be_Or(be,
                            Be_Or(be,
                                  Be_Or(be, Be_Not(be, eq(sbmc_state_vars_get_simple_path_system_vars(vars), i, 3)),
                                        Be_Not(be, Be_Iff(be, in_i, in_3))),
                                  Be_Not(be, eq(sbmc_state_vars_get_translation_vars_pd0(vars), i, 3))),
                            Be_And(be, Be_And(be, in_i, in_3),
                                   Be_Or(be, Be_Not(be, eq(sbmc_state_vars_get_translation_vars_pdx(vars), i, 3)),
                                         Be_Not(be, eq(sbmc_state_vars_get_translation_vars_aux(vars), i, 3)))));
    EXPECT_TRUE(same(paths[static_cast<size_t>(i)], expected)) << "SimplePath_{" << i << ",3}";
  }
  // The simple-path variables: the transition's (none given here), then p
  // of the formula.
  EXPECT_EQ(lsLength(sbmc_state_vars_get_simple_path_system_vars(vars)), 1);

  // k-dependent constraints for k = 2, in order.
  const std::vector<be_ptr> dep = items(sbmc_dependent(be_enc, f, 2, vars, inloop, loop_exists, map));
  ASSERT_GE(dep.size(), 3U);
  EXPECT_TRUE(same(dep[0], Be_Iff(be, l(3), Be_Falsity(be))));
  EXPECT_TRUE(same(dep[1], sbmc_equal_vectors_formula(be_enc, sbmc_state_vars_get_simple_path_system_vars(vars),
                                                      sbmc_E_state(), sbmc_real_k(2))));
  EXPECT_TRUE(same(dep[2], Be_Iff(be, loop_exists, array_fetch(be_ptr, inloop, 2))));
  const std::vector<be_ptr> formula_dep = items(sbmc_formula_dependent(be_enc, f, 2, map));
  EXPECT_EQ(dep.size(), 3 + formula_dep.size());
  node_ptr gvar = sbmc_node_info_get_aux_G_node(info(p()));
  EXPECT_TRUE(same_set(formula_dep, {Be_Iff(be, tb(f, 1, 0), tb(f, 4, 0)), Be_Iff(be, tb(f, 5, 0), tb(f, 0, 0)),
                                     Be_Iff(be, at(gvar, 1), at(gvar, 4))}));
  // Closing the path at 4 reads state 5, whose vector is not built:
  // reported.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { lsDestroy(sbmc_formula_dependent(be_enc, f, 4, map), nullptr); }));
  EXPECT_NE(err_text().find("Should not happen"), std::string::npos);

  // The base constraints of G p with depth 0.
  node_ptr pvar = p();
  be_ptr g_e = tb(f, 1, 0);
  EXPECT_TRUE(same_set(items(sbmc_unroll_base(be_enc, f, map, loop_exists, 1)),
                       {Be_Implies(be, loop_exists, Be_Implies(be, at(gvar, 1), g_e)),
                        Be_Iff(be, g_e, Be_And(be, at(pvar, 1), tb(f, 0, 0))), Be_Implies(be, g_e, at(gvar, 1)),
                        Be_Implies(be, Be_Not(be, loop_exists), Be_Not(be, tb(f, 0, 0)))}));
  // The k-invariant states: 0 alone, 3 alone, none.
  auto count = [&](int prev, int k) {
    return items(sbmc_unroll_invariant(be_enc, f, prev, k, vars, inloop, map, loop_exists, 1)).size();
  };
  auto future = [&](int i) {
    return items(sbmc_unroll_invariant_f(be_enc, f, static_cast<unsigned>(i), map, array_fetch(be_ptr, inloop, i), l(i),
                                         at(sbmc_state_vars_get_LastState_var(vars), sbmc_real_k(i)), loop_exists, 1));
  };
  EXPECT_EQ(count(-1000, 0), future(0).size());
  EXPECT_EQ(count(2, 3), future(3).size());
  EXPECT_EQ(count(3, 3), 0U);
  // <<G p>> at states 0 and 1.
  const std::vector<be_ptr> s0 = future(0);
  bool g0 = false;
  for (be_ptr c : s0) g0 = g0 || same(c, Be_Iff(be, at(gvar, 2), Be_Truth(be)));
  EXPECT_TRUE(g0);
  const std::vector<be_ptr> s1 = future(1);
  bool g1 = false;
  for (be_ptr c : s1) {
    g1 = g1 ||
         same(c, Be_Iff(be, at(gvar, 3),
                        Be_And(be, at(gvar, 2), Be_Or(be, Be_Not(be, array_fetch(be_ptr, inloop, 1)), at(pvar, 3)))));
  }
  EXPECT_TRUE(g1);
  // A pure-future formula has no past constraints.
  EXPECT_TRUE(items(sbmc_unroll_invariant_p(be_enc, f, 2, map, array_fetch(be_ptr, inloop, 2), l(2), 1)).empty());
}

TEST_F(SbmcIncEncodingTest, PastUnrolling) {
  start();
  // Y p with depth 0: FALSE at state 0; at state 3 the previous state and
  // the same through the loop.
  node_ptr yp = op(OP_PREC, p());
  encode(yp, 0);
  vectors(yp, 4);
  for (int i = 0; i <= 4; ++i) sbmc_build_InLoop_i(be_enc, vars, inloop, i);
  auto past = [&](unsigned i) {
    return items(sbmc_unroll_invariant_p(be_enc, yp, i, map, array_fetch(be_ptr, inloop, static_cast<int>(i)),
                                         l(static_cast<int>(i)), 1));
  };
  std::vector<be_ptr> s0 = past(0);
  ASSERT_EQ(s0.size(), 1U);
  EXPECT_TRUE(same(s0[0], Be_Iff(be, tb(yp, 2, 0), Be_Falsity(be))));
  std::vector<be_ptr> s3 = past(3);
  ASSERT_EQ(s3.size(), 2U);
  // New constraints go to the front: the extra one comes first.
  EXPECT_TRUE(same(s3[1], Be_Iff(be, tb(yp, 5, 0), tb(p(), 4, 0))));
  EXPECT_TRUE(same(s3[0], Be_Iff(be, tb(yp, 5, 0), Be_Ite(be, l(3), tb(p(), 1, 0), tb(p(), 4, 0)))));
  drop_layer();

  // Y p with depth 1 at state 2: the table's two and the extra one, which
  // is the second again.
  encode(yp, 1);
  vectors(yp, 3);
  for (int i = 0; i <= 3; ++i) sbmc_build_InLoop_i(be_enc, vars, inloop, i);
  std::vector<be_ptr> s2 = past(2);
  ASSERT_EQ(s2.size(), 3U);
  EXPECT_TRUE(same(s2[2], Be_Iff(be, tb(yp, 4, 0), tb(p(), 3, 0))));
  be_ptr second = Be_Iff(be, tb(yp, 4, 1), Be_Ite(be, l(2), tb(p(), 1, 0), tb(p(), 3, 0)));
  EXPECT_TRUE(same(s2[1], second));
  EXPECT_TRUE(same(s2[0], second));
  drop_layer();

  // p S q at state 0: [[q]]_0^0 at every depth.
  node_ptr since = op(SINCE, p(), op(OP_PREC, q()));
  encode(since, 1);
  vectors(since, 1);
  for (int i = 0; i <= 1; ++i) sbmc_build_InLoop_i(be_enc, vars, inloop, i);
  const std::vector<be_ptr> since0 =
      items(sbmc_unroll_invariant_p(be_enc, since, 0, map, array_fetch(be_ptr, inloop, 0), l(0), 1));
  const unsigned pd = sbmc_node_info_get_past_depth(info(since));
  EXPECT_EQ(pd, 2U);
  for (unsigned d = 0; d <= pd; ++d) {
    bool found = false;
    for (be_ptr c : since0)
      found = found || same(c, Be_Iff(be, tb(since, 2, static_cast<int>(d)), tb(op(OP_PREC, q()), 2, 0)));
    EXPECT_TRUE(found) << d;
  }
  drop_layer();

  // H p with depth 2: four InLoop constraints per state beside the three
  // tables' and the extra one.
  node_ptr hp = op(OP_HISTORICAL, op(OP_PREC, p()));
  encode(hp, 1);
  EXPECT_EQ(sbmc_node_info_get_past_depth(info(hp)), 2U);
  vectors(hp, 2);
  for (int i = 0; i <= 2; ++i) sbmc_build_InLoop_i(be_enc, vars, inloop, i);
  const size_t full =
      items(sbmc_unroll_invariant_p(be_enc, hp, 1, map, array_fetch(be_ptr, inloop, 1), l(1), 1)).size();
  const size_t bare =
      items(sbmc_unroll_invariant_p(be_enc, hp, 1, map, array_fetch(be_ptr, inloop, 1), l(1), 0)).size();
  EXPECT_EQ(full - bare, 4U);
}

TEST_F(SbmcIncEncodingTest, EachEnvironmentCountsItsOwnIds) {
  start();
  MarvoEnv_ptr other = MarvoEnv_create();
  sbmc_reset_unique_id(env);
  sbmc_reset_unique_id(other);
  SbmcStateVars a = sbmc_state_vars_create(env);
  SbmcStateVars b = sbmc_state_vars_create(env);
  SbmcStateVars c = sbmc_state_vars_create(other);
  EXPECT_EQ(sbmc_get_unique_id(env), 1);
  EXPECT_EQ(sbmc_get_unique_id(other), 0);
  sbmc_state_vars_destroy(a);
  sbmc_state_vars_destroy(b);
  sbmc_state_vars_destroy(c);
  MarvoEnv_destroy(other);
}

}  // namespace
