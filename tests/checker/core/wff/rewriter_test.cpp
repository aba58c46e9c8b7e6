#include <gtest/gtest.h>

#include <string>

#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "symb_fixture.h"

namespace {

class RewriterTest : public SymbEnvTest {
 protected:
  void SetUp() override {
    SymbEnvTest::SetUp();
    monitors = SymbTable_create_layer(st, "monitors", SYMB_LAYER_POS_BOTTOM);
    fh = FlatHierarchy_create(st);
    master = MasterWffRewriter_create(env);
  }
  void TearDown() override {
    MasterWffRewriter_destroy(master);
    FlatHierarchy_destroy(fh);
    SymbEnvTest::TearDown();
  }

  // Rewrites f and keeps the resulting formula and kind.
  void rewrite(node_ptr f, short kind, WffRewriteMethod method = WFF_REWRITE_METHOD_DIRECT,
               WffRewriterExpectedProperty expected = WFF_REWRITER_REWRITE_INPUT_NEXT, bool negate = false) {
    Pair_ptr p = MasterWffRewriter_rewrite_formula(master, method, expected, monitors, fh, f, kind, true, negate);
    ASSERT_NE(p, nullptr);
    result = (node_ptr)Pair_get_first(p);
    result_kind = (short)(intptr_t)Pair_get_second(p);
    Pair_destroy(p);
  }
  // The monitors declared so far, in order.
  std::vector<node_ptr> declared() {
    std::vector<node_ptr> out;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(monitors, &it, STT_ALL); !SymbLayer_iter_is_end(monitors, &it);
         SymbLayer_iter_next(monitors, &it)) {
      out.push_back(SymbLayer_iter_get_symbol(monitors, &it));
    }
    return out;
  }
  // Whether leaf occurs in f.
  static bool reads(node_ptr f, node_ptr leaf) {
    if (f == leaf) return true;
    if (f == Nil || node_is_leaf(f) || node_get_type(f) == ATOM || node_get_type(f) == DOT) return false;
    return reads(car(f), leaf) || reads(cdr(f), leaf);
  }
  static bool is_monitor_name(const std::string& text) { return text.rfind("__WFF_MONITOR_", 0) == 0; }

  SymbLayer_ptr monitors = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  MasterWffRewriter_ptr master = nullptr;
  node_ptr result = Nil;
  short result_kind = 0;
};

TEST_F(RewriterTest, DirectMonitorOfAnInputUnderG) {
  node_ptr i = var("i");
  rewrite(op(OP_GLOBAL, i), LTLSPEC);
  auto ms = declared();
  ASSERT_EQ(ms.size(), 1u);
  node_ptr m = ms[0];
  EXPECT_TRUE(is_monitor_name(wff_text(m))) << wff_text(m);
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, m));
  EXPECT_TRUE(SymbTable_is_symbol_bool_var(st, m));
  EXPECT_EQ(result, op(OP_GLOBAL, m));
  EXPECT_EQ(result_kind, LTLSPEC);
  EXPECT_EQ(FlatHierarchy_get_trans(fh), op(IFF, m, i));
  EXPECT_EQ(FlatHierarchy_get_init(fh), Nil);
  EXPECT_TRUE(Set_IsMember(FlatHierarchy_get_vars(fh), m));
}

TEST_F(RewriterTest, DelayedMonitorOfAnInputUnderG) {
  node_ptr i = var("i");
  rewrite(op(OP_GLOBAL, i), LTLSPEC, WFF_REWRITE_METHOD_DELAYED);
  auto ms = declared();
  ASSERT_EQ(ms.size(), 1u);
  node_ptr m = ms[0];
  EXPECT_EQ(result, op(OP_GLOBAL, op(OP_NEXT, m)));
  EXPECT_EQ(FlatHierarchy_get_init(fh), m);
  EXPECT_EQ(FlatHierarchy_get_trans(fh), op(IFF, op(NEXT, m), i));
}

TEST_F(RewriterTest, WhereMonitorsAreAndAreNotPlaced) {
  node_ptr s = var("s"), t = var("t"), i = var("i"), j = var("j");
  // nothing to do: the property comes back as it is
  rewrite(op(OP_FUTURE, s), LTLSPEC);
  EXPECT_EQ(result, op(OP_FUTURE, s));
  EXPECT_TRUE(declared().empty());
  EXPECT_EQ(FlatHierarchy_get_trans(fh), Nil);

  // an input beside a temporal sibling
  rewrite(op(AND, i, op(OP_GLOBAL, s)), LTLSPEC);
  auto ms = declared();
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(result, op(AND, ms[0], op(OP_GLOBAL, s)));

  // a propositional combination of inputs gets one monitor as a whole
  rewrite(op(OP_GLOBAL, op(AND, i, j)), LTLSPEC);
  ms = declared();
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(result, op(OP_GLOBAL, ms[1]));
  EXPECT_EQ(FlatHierarchy_get_trans(fh), op(AND, op(IFF, ms[0], i), op(IFF, ms[1], op(AND, i, j))));

  // still dependent at the top: the whole formula is one monitor
  node_ptr f = op(IMPLIES, i, op(NEXT, t));
  rewrite(f, LTLSPEC);
  ms = declared();
  ASSERT_EQ(ms.size(), 3u);
  EXPECT_EQ(result, ms[2]);

  // defines are expanded first
  rewrite(op(OP_FUTURE, var("d")), LTLSPEC);
  ms = declared();
  ASSERT_EQ(ms.size(), 4u);
  EXPECT_EQ(result, op(OP_FUTURE, ms[3]));
}

// Equal subformulas share one monitor and one constraint, in both methods;
// different ones (a subformula and its negation among them) get their own.
TEST_F(RewriterTest, EqualSubformulasShareAMonitor) {
  node_ptr i = var("i"), j = var("j"), s = var("s");
  node_ptr ij = op(AND, i, j);
  struct Case {
    node_ptr formula;
    size_t monitors;
  };
  const Case cases[] = {
      {op(AND, op(OP_GLOBAL, i), op(OP_FUTURE, i)), 1},
      {op(OR, op(UNTIL, i, s), op(OP_GLOBAL, op(OR, i, op(OP_NEXT, i)))), 1},
      {op(AND, op(OP_GLOBAL, ij), op(UNTIL, ij, op(OP_FUTURE, ij))), 1},
      {op(AND, op(OP_GLOBAL, i), op(OP_GLOBAL, op(NOT, i))), 2},
      {op(UNTIL, i, j), 2},
  };
  for (WffRewriteMethod method : {WFF_REWRITE_METHOD_DIRECT, WFF_REWRITE_METHOD_DELAYED}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(wff_text(c.formula) + (method == WFF_REWRITE_METHOD_DIRECT ? " direct" : " delayed"));
      const size_t before = declared().size();
      FlatHierarchy_set_trans(fh, Nil);
      rewrite(c.formula, LTLSPEC, method);
      ASSERT_EQ(declared().size() - before, c.monitors);
      // Each monitor's constraint is there once: a conjunction of as many.
      size_t constraints = 0;
      for (node_ptr t = FlatHierarchy_get_trans(fh); t != Nil; t = node_get_type(t) == AND ? car(t) : Nil)
        ++constraints;
      EXPECT_EQ(constraints, c.monitors);
      // What is left of the formula reads no input.
      EXPECT_FALSE(reads(result, i) || reads(result, j)) << wff_text(result);
    }
  }
}

TEST_F(RewriterTest, InvariantPropertyOverInputs) {
  node_ptr i = var("i"), s = var("s");
  rewrite(op(AND, i, s), INVARSPEC, WFF_REWRITE_METHOD_DELAYED);
  auto ms = declared();
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(result, ms[0]);  // no X even in the delayed method
  EXPECT_EQ(result_kind, INVARSPEC);
  EXPECT_EQ(FlatHierarchy_get_trans(fh), op(IFF, op(NEXT, ms[0]), op(AND, i, s)));
}

TEST_F(RewriterTest, BoundedOperatorsKeepTheirRange) {
  node_ptr i = var("i"), s = var("s");
  node_ptr range = op(TWODOTS, num(1), num(3));
  rewrite(op(OP_GLOBAL, op(BOUNDED_U, op(UNTIL, i, s), range)), LTLSPEC);
  auto ms = declared();
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(result, op(OP_GLOBAL, op(BOUNDED_U, op(UNTIL, ms[0], s), range)));

  rewrite(op(OP_FUTURE, i, range), LTLSPEC);
  ms = declared();
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(result, op(OP_FUTURE, ms[1], range));
}

TEST_F(RewriterTest, InvariantExtraction) {
  node_ptr p = var("s"), q = var("t"), i = var("i");
  const auto extract = [&](node_ptr f, bool negate = false) {
    FlatHierarchy_destroy(fh);
    fh = FlatHierarchy_create(st);
    rewrite(f, LTLSPEC, WFF_REWRITE_METHOD_DIRECT, WFF_REWRITER_LTL_2_INVAR, negate);
  };

  extract(op(IMPLIES, p, op(OP_GLOBAL, q)));
  EXPECT_EQ(result, q);
  EXPECT_EQ(result_kind, INVARSPEC);
  EXPECT_EQ(FlatHierarchy_get_init(fh), p);
  EXPECT_EQ(FlatHierarchy_get_invar(fh), T());  // merged empty sections read TRUE

  extract(op(IMPLIES, op(OP_GLOBAL, p), op(OP_GLOBAL, q)), true);
  EXPECT_EQ(result, op(NOT, q));
  EXPECT_EQ(FlatHierarchy_get_invar(fh), p);
  EXPECT_EQ(FlatHierarchy_get_init(fh), T());

  // an antecedent over inputs is a transition constraint
  extract(op(IMPLIES, op(OP_GLOBAL, i), op(OP_GLOBAL, q)));
  EXPECT_EQ(FlatHierarchy_get_trans(fh), i);
  EXPECT_EQ(result, q);

  // the disjunctive forms: the antecedent is the negated disjunct, in
  // either place
  extract(op(OR, op(NOT, p), op(OP_GLOBAL, q)));
  EXPECT_EQ(FlatHierarchy_get_init(fh), p);
  EXPECT_EQ(result, q);
  extract(op(OR, op(OP_GLOBAL, q), op(NOT, p)));
  EXPECT_EQ(FlatHierarchy_get_init(fh), p);
  EXPECT_EQ(result, q);

  // conjunctions and nestings of G: the conjunction of their invariants
  extract(op(AND, op(OP_GLOBAL, p), op(OP_GLOBAL, q)));
  EXPECT_EQ(result, op(AND, p, q));
  EXPECT_EQ(result_kind, INVARSPEC);
  extract(op(OP_GLOBAL, op(AND, p, op(OP_GLOBAL, q))));
  EXPECT_EQ(result, op(AND, p, q));
  extract(op(IMPLIES, op(AND, p, op(OP_GLOBAL, i)), op(OP_GLOBAL, op(OP_GLOBAL, q))));
  EXPECT_EQ(FlatHierarchy_get_init(fh), p);
  EXPECT_EQ(FlatHierarchy_get_trans(fh), i);
  EXPECT_EQ(result, q);

  // G of an input: the invariant is rewritten over a monitor
  extract(op(OP_GLOBAL, i));
  auto ms = declared();
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(result, ms[0]);
  EXPECT_EQ(result_kind, INVARSPEC);

  // no invariant shape: the property is left an LTL property, not an error
  node_ptr mixed = op(AND, p, op(OP_GLOBAL, q));
  extract(mixed);
  EXPECT_EQ(result, mixed);
  EXPECT_EQ(result_kind, LTLSPEC);
  node_ptr until = op(UNTIL, p, q);
  extract(until);
  EXPECT_EQ(result, until);
  EXPECT_EQ(result_kind, LTLSPEC);
}

TEST_F(RewriterTest, BadFormulasAbortTheOperation) {
  EXPECT_TRUE(reports([&] { rewrite(op(OP_GLOBAL, op(AND, var("i"), var("ghost"))), LTLSPEC); }));
  EXPECT_TRUE(reports([&] { rewrite(op(OP_GLOBAL, op(EQUAL, op(LROTATE, var("x"), num(1)), var("i"))), LTLSPEC); }));
  EXPECT_NE(error_text().find("unexpected operator of type 229"), std::string::npos) << error_text();
  EXPECT_TRUE(declared().empty());
}

}  // namespace
