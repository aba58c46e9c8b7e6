#include <gtest/gtest.h>

#include <functional>

#include "checker/core/wff/SexpInliner.h"
#include "symb_fixture.h"

namespace {

class InlinerTest : public SymbEnvTest {
 protected:
  void SetUp() override {
    SymbEnvTest::SetUp();
    inliner = SexpInliner_create(st, 0);
    x = var("x");
    y = var("y");
    z = var("z");
  }
  void TearDown() override {
    if (res != nullptr) InlineRes_destroy(res);
    SexpInliner_destroy(inliner);
    SymbEnvTest::TearDown();
  }
  // Inlines e and keeps the result.
  node_ptr inline_expr(node_ptr e) {
    if (res != nullptr) InlineRes_destroy(res);
    changed = false;
    res = SexpInliner_inline(inliner, e, &changed);
    return InlineRes_get_inlined_expr(res);
  }
  std::vector<node_ptr> members(Set_t set) {
    std::vector<node_ptr> out;
    Set_Iterator_t it;
    SET_FOREACH(set, it) out.push_back((node_ptr)Set_GetMember(set, it));
    return out;
  }
  std::vector<node_ptr> equivalences() { return members(InlineRes_get_equivalences(res)); }
  node_ptr eq(node_ptr a, node_ptr b) { return op(EQUAL, a, b); }
  node_ptr plus(node_ptr a, node_ptr b) { return op(PLUS, a, b); }
  node_ptr at(node_ptr a, int t) { return ExprMgr_attime(em, a, t, st); }

  SexpInliner_ptr inliner = nullptr;
  InlineRes_ptr res = nullptr;
  bool changed = false;
  node_ptr x = Nil, y = Nil, z = Nil;
};

TEST_F(InlinerTest, InlinesAChainOfDefinitions) {
  node_ptr y1 = plus(y, num(1));
  node_ptr e = op(AND, op(AND, eq(x, y1), eq(z, op(TIMES, x, num(2)))), op(GT, plus(x, z), num(3)));
  EXPECT_EQ(inline_expr(e), op(GT, plus(y1, op(TIMES, y1, num(2))), num(3)))
      << wff_text(InlineRes_get_inlined_expr(res));
  EXPECT_TRUE(changed);
  ASSERT_EQ(equivalences().size(), 2u);
  EXPECT_TRUE(Set_IsMember(InlineRes_get_equivalences(res), eq(x, y1)));
  EXPECT_TRUE(Set_IsMember(InlineRes_get_equivalences(res), eq(z, op(TIMES, y1, num(2)))));
  EXPECT_EQ(InlineRes_get_original_expr(res), e);
  // the result with its equalities conjoined back
  EXPECT_EQ(InlineRes_get_result(res), ExprMgr_and(em, InlineRes_get_inlined_expr(res),
                                                   ExprMgr_and(em, InlineRes_get_equivalences_expr(res), T())));
  node_ptr unique = InlineRes_get_result_unique(res);
  EXPECT_EQ(car(unique), InlineRes_get_inlined_expr(res));
}

TEST_F(InlinerTest, LoopsAndCompetingEqualities) {
  // x = x + 1 is kept where it is
  node_ptr self_loop = eq(x, plus(x, num(1)));
  EXPECT_EQ(inline_expr(self_loop), self_loop);
  EXPECT_TRUE(equivalences().empty());

  // the equality with the fewer variables wins; the other is re-introduced
  node_ptr yz = plus(y, z);
  EXPECT_EQ(inline_expr(op(AND, eq(x, y), eq(x, yz))), eq(y, yz));
  EXPECT_EQ(equivalences(), std::vector<node_ptr>{eq(x, y)});

  // x = y & y = x: one chosen, the other removed as a loop
  EXPECT_EQ(inline_expr(op(AND, eq(x, y), eq(y, x))), T());
  EXPECT_EQ(equivalences().size(), 1u);

  // x = 2 wins over x = y + z (met by an inlining before: learnt afresh),
  // which every pass re-introduces as the same 2 = y + z: kept once, the
  // passes come to an end
  node_ptr competing = op(AND, op(AND, eq(x, yz), eq(x, num(2))), op(GT, z, num(0)));
  EXPECT_EQ(inline_expr(competing), op(AND, op(GT, z, num(0)), eq(num(2), yz)))
      << wff_text(InlineRes_get_inlined_expr(res));
  EXPECT_EQ(equivalences(), std::vector<node_ptr>{eq(x, num(2))});
  // x = 2 held in the inlining before, not in this one
  node_ptr either = op(OR, eq(x, yz), op(GT, z, num(0)));
  EXPECT_EQ(inline_expr(either), either) << wff_text(InlineRes_get_inlined_expr(res));
}

TEST_F(InlinerTest, WhatIsLearnt) {
  // under a negation
  EXPECT_EQ(inline_expr(op(AND, op(NOT, op(NOTEQUAL, x, num(5))), op(GT, plus(x, y), num(0)))),
            op(GT, plus(num(5), y), num(0)));
  EXPECT_EQ(equivalences(), std::vector<node_ptr>{eq(x, num(5))});

  // boolean variables asserted or denied
  node_ptr s = var("s"), t = var("t");
  EXPECT_EQ(inline_expr(op(AND, s, op(NOT, t))), T());
  EXPECT_TRUE(Set_IsMember(InlineRes_get_equivalences(res), op(IFF, s, T())));
  EXPECT_TRUE(Set_IsMember(InlineRes_get_equivalences(res), op(IFF, t, F())));

  // ranges and unions are not deterministic
  node_ptr range = op(TWODOTS, num(1), num(3));
  node_ptr e = op(AND, op(SETIN, x, range), op(EQUAL, z, op(UNION, num(1), num(2))));
  EXPECT_EQ(inline_expr(e), e);
  EXPECT_TRUE(equivalences().empty());
}

TEST_F(InlinerTest, AssignmentsAndBlacklist) {
  // x := y + 1 is a definition, reported among the invariants
  node_ptr def = op(EQDEF, x, plus(y, num(1)));
  EXPECT_EQ(inline_expr(op(AND, def, op(GT, x, num(0)))), op(GT, plus(y, num(1)), num(0)));
  EXPECT_TRUE(Set_IsMember(InlineRes_get_invariants(res), def));

  // a non-deterministic assignment becomes a membership
  node_ptr choice = op(UNION, num(1), num(2));
  EXPECT_EQ(inline_expr(op(EQDEF, z, choice)), ExprMgr_setin(em, z, choice, st));

  // a blacklisted variable is never substituted
  SexpInliner_blacklist_name(inliner, x);
  node_ptr e = op(AND, eq(x, y), op(GT, x, num(0)));
  EXPECT_EQ(inline_expr(e), e);
  // nor is a blacklisted boolean, denied or asserted
  node_ptr s = var("s");
  SexpInliner_blacklist_name(inliner, s);
  EXPECT_EQ(inline_expr(op(NOT, s)), ExprMgr_not(em, s)) << wff_text(InlineRes_get_inlined_expr(res));
  EXPECT_EQ(inline_expr(op(AND, s, op(GT, y, num(0)))), op(AND, s, op(GT, y, num(0))));
}

// A definition learnt after a right side was first substituted still
// reaches it: y = z + 1 with z = x and x = 0 gives y = 1, and no learnt
// variable is left in the inlined expression (a caller that drops the
// equalities of quantified variables would lose what they said).
TEST_F(InlinerTest, LaterDefinitionsReachEarlierRightSides) {
  node_ptr s = var("s");
  node_ptr defs = op(AND, eq(x, num(0)), eq(y, plus(z, num(1))));
  struct Case {
    node_ptr rest;
    node_ptr inlined;
  };
  const Case cases[] = {
      {op(GT, y, num(5)), F()},
      {op(OR, s, op(GT, y, num(5))), Nil},
      {op(OR, s, op(GT, plus(y, z), num(0))), Nil},
  };
  std::function<bool(node_ptr, node_ptr)> mentions = [&](node_ptr e, node_ptr v) {
    if (e == Nil) return false;
    if (e == v) return true;
    const int k = node_get_type(e);
    if (k == ATOM || k == NUMBER || k == DOT) return false;
    return mentions(car(e), v) || mentions(cdr(e), v);
  };
  for (const Case& c : cases) {
    node_ptr got = inline_expr(op(AND, defs, op(AND, eq(z, x), c.rest)));
    if (c.inlined != Nil) {
      EXPECT_EQ(got, c.inlined) << wff_text(got);
    }
    for (node_ptr v : {x, y, z}) EXPECT_FALSE(mentions(got, v)) << wff_text(got) << " mentions " << wff_text(v);
    EXPECT_TRUE(Set_IsMember(InlineRes_get_equivalences(res), eq(y, num(1))))
        << wff_text(InlineRes_get_equivalences_expr(res));
  }
}

TEST_F(InlinerTest, ForcedEquivalencesAndInvariants) {
  EXPECT_FALSE(SexpInliner_force_equivalence(inliner, x, plus(x, num(1))));
  EXPECT_FALSE(SexpInliner_force_equivalence(inliner, x, op(TWODOTS, num(0), num(2))));
  ASSERT_TRUE(SexpInliner_force_equivalence(inliner, x, plus(y, num(1))));
  bool ch = false;
  EXPECT_EQ(SexpInliner_inline_no_learning(inliner, op(GT, x, num(0)), &ch), op(GT, plus(y, num(1)), num(0)));
  EXPECT_TRUE(ch);
  EXPECT_EQ(SexpInliner_inline_no_learning(inliner, op(GT, z, num(0)), &ch), op(GT, z, num(0)));
  EXPECT_FALSE(ch);

  // a variable with a definition read at a time: the definition holds at
  // that time
  ASSERT_TRUE(SexpInliner_force_invariant(inliner, z, plus(y, num(2))));
  EXPECT_EQ(SexpInliner_inline_no_learning(inliner, op(GT, at(z, 3), num(0)), &ch),
            op(GT, plus(at(y, 3), num(2)), num(0)));
  EXPECT_TRUE(ch);
  EXPECT_EQ(SexpInliner_inline_no_learning(inliner, op(GT, op(NEXT, z), num(0)), &ch),
            op(GT, plus(op(NEXT, y), num(2)), num(0)));

  // the copy carries the forced data
  SexpInliner_ptr copy = SexpInliner_copy(inliner);
  EXPECT_EQ(SexpInliner_inline_no_learning(copy, op(GT, x, num(0)), &ch), op(GT, plus(y, num(1)), num(0)));
  SexpInliner_destroy(copy);

  // a learnt definition read at a time no longer ends the process
  SexpInliner_clear_invariants(inliner);
  node_ptr def = op(EQDEF, z, plus(y, num(1)));
  EXPECT_EQ(inline_expr(op(AND, def, op(GT, at(z, 2), num(0)))), op(GT, plus(at(y, 2), num(1)), num(0)));

  EXPECT_EQ(inline_expr(Nil), T());
}

}  // namespace
