// Formula translation: without rewriting walkers a formula comes back as it
// was, repeated subformulas are served from the master's cache, and a test
// walker's constraints land where they belong.
#include <string>

#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "tool/core/translate/MasterTransWff.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// Sends formulas through a translation master built over a small compiled contract and compares
// each result with the expected node by pointer, so the shape must match and not just the meaning.
// The walker's callback reaches the running test's probe through a file-level pointer, set before
// each test and cleared after it. A test may fill in the probe's constraints after registering the
// walker, because the callback reads them when it is called.
struct TransWffProbe {
  int calls = 0;
  node_ptr local = Nil;
  node_ptr global = Nil;
};
TransWffProbe* trans_wff_probe = nullptr;

// Leaves the node as it is, adding the probe's constraints.
TransWffMap_ptr trans_wff_probe_map(TransWffBase_ptr, node_ptr node) {
  // The count is what tells a fresh translation from a cached one, since the rewritten formula is
  // the same either way.
  ++trans_wff_probe->calls;
  TransWffMap_ptr map = TransWffMap_create();
  TransWffMap_set_rewriting(map, node);
  if (trans_wff_probe->local != Nil) TransWffMap_set_local_constraint(map, trans_wff_probe->local);
  if (trans_wff_probe->global != Nil) TransWffMap_add_global_constraint(map, trans_wff_probe->global);
  return map;
}

class TeldTransWffTest : public ::testing::Test {
 protected:
  TeldWorld w;
  TransWffProbe probe;
  TeldSpec_ptr spec = nullptr;
  SymbTable_ptr st = nullptr;

  void SetUp() override {
    trans_wff_probe = &probe;
    spec = w.compile(
        "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n  INPUT PORT b : boolean;\n"
        "  INPUT PORT c : boolean;\n  OUTPUT PORT n : 0..3;\n"
        "  CONTRACT k assume : TRUE; guarantee : G (a -> n = 2);\n");
    ASSERT_NE(spec, nullptr) << w.errors();
    st = TeldComponent_get_symb_table(TeldSpec_get_system(spec));
  }
  void TearDown() override {
    TeldSpec_destroy(spec);
    trans_wff_probe = nullptr;
  }
  // The walker is registered for a single node kind, so the other operators of a formula pass
  // without touching the probe. The caller owns the master and destroys it.
  MasterTransWff_ptr master_with_probe(int kind) {
    MasterTransWff_ptr m = MasterTransWff_create(w.env, nullptr, st, false);
    TransWffBase_ptr walker = TransWffBase_create(w.env, "probe", kind, 1);
    TransWffBase_set_compute_map(walker, trans_wff_probe_map);
    EXPECT_TRUE(MasterTransWff_register_walker(m, walker));
    return m;
  }
};

TEST_F(TeldTransWffTest, WithoutWalkersAFormulaComesBackAsItWas) {
  MasterTransWff_ptr m = MasterTransWff_create(w.env, nullptr, st, false);
  node_ptr ab = w.op(AND, w.top("a"), w.top("b"));
  node_ptr f = w.op(OR, ab, w.op(IMPLIES, ab, w.op(EQUAL, w.top("n"), w.num(2))));
  EXPECT_EQ(MasterTransWff_translate(m, f), f);
  EXPECT_EQ(MasterTransWff_translate(m, f), f);
  EXPECT_EQ(Set_GiveCardinality(MasterTransWff_get_new_symbols(m)), 0);
  MasterTransWff_destroy(m);
}

TEST_F(TeldTransWffTest, ARepeatedSubformulaIsTranslatedOnce) {
  MasterTransWff_ptr m = master_with_probe(AND);
  node_ptr ab = w.op(AND, w.top("a"), w.top("b"));
  node_ptr f = w.op(OR, ab, w.op(IMPLIES, w.top("c"), ab));
  EXPECT_EQ(MasterTransWff_translate(m, f), f);
  // The formula holds ab under the OR and again under the IMPLIES, yet the callback runs for the
  // first meeting only.
  EXPECT_EQ(probe.calls, 1);
  // The cache lasts as long as the master.
  EXPECT_EQ(MasterTransWff_translate(m, w.op(NOT, ab)), w.op(NOT, ab));
  EXPECT_EQ(probe.calls, 1);
  MasterTransWff_destroy(m);
}

TEST_F(TeldTransWffTest, ALocalConstraintBelowANonBooleanNodeJoinsTheNearestBooleanAncestor) {
  MasterTransWff_ptr m = master_with_probe(PLUS);
  probe.local = w.top("c");
  node_ptr sum = w.op(PLUS, w.top("n"), w.num(1));
  node_ptr eq = w.op(EQUAL, sum, w.num(2));
  node_ptr f = w.op(IMPLIES, w.top("a"), eq);
  auto* exprs = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(w.env, ENV_EXPR_MANAGER));
  // The constraint arises at the PLUS, which is no place for a conjunction. It climbs to the EQUAL
  // and stops there, giving a -> (n + 1 = 2 & (TRUE & c)), not a conjunct around the whole
  // implication.
  node_ptr expected =
      w.op(IMPLIES, w.top("a"), ExprMgr_and(exprs, eq, ExprMgr_and(exprs, ExprMgr_true(exprs), w.top("c"))));
  EXPECT_EQ(MasterTransWff_translate(m, f), expected) << w.show(MasterTransWff_translate(m, f));
  EXPECT_EQ(probe.calls, 1);
  MasterTransWff_destroy(m);
}

TEST_F(TeldTransWffTest, GlobalConstraintsBecomeThePremiseInSymbolTableMode) {
  MasterTransWff_ptr m = master_with_probe(AND);
  probe.global = w.top("c");
  node_ptr ab = w.op(AND, w.top("a"), w.top("b"));
  auto* exprs = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(w.env, ENV_EXPR_MANAGER));
  // The premise starts from TRUE and takes in G c, so a & b comes back as (TRUE & G c) -> (a & b).
  node_ptr premise = ExprMgr_and(exprs, ExprMgr_true(exprs), Wff_make_globally(w.nodes, w.top("c")));
  EXPECT_EQ(MasterTransWff_translate(m, ab), ExprMgr_implies(exprs, premise, ab));
  // Spent: the next formula gets no premise of its own.
  EXPECT_EQ(MasterTransWff_translate(m, w.top("a")), w.top("a"));
  MasterTransWff_destroy(m);
}

}  // namespace
