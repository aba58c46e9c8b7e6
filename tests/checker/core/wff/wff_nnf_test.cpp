/*
 * Checks the formula builders, the negation normal form and the temporal depth. The normal form
 * pushes negations inwards and rewrites IMPLIES, IFF, XOR and CASE into AND and OR; the depth
 * function counts on that having been done and rejects IMPLIES and XOR. Normal forms are memoised
 * in the environment until the formula package quits, so calls within one test share them.
 */
#include <gtest/gtest.h>

#include "checker/core/utils/assoc.h"
#include "wff_fixture.h"

namespace {

class WffTest : public WffEnvTest {
 protected:
  node_ptr nnf(node_ptr f) { return Wff2Nnf(env, f); }
};

TEST_F(WffTest, BuildersFoldOnlyHashConsedConstants) {
  node_ptr x = var("x"), y = var("y");
  EXPECT_EQ(Wff_make_and(nodes, T(), x), x);
  EXPECT_EQ(Wff_make_and(nodes, x, F()), F());
  EXPECT_EQ(Wff_make_or(nodes, F(), x), x);
  EXPECT_EQ(Wff_make_or(nodes, x, T()), T());
  EXPECT_EQ(Wff_make_and(nodes, x, y), op(AND, x, y));
  // This node has type TRUE but is not the shared node T() returns, so the builder does not
  // recognise it and keeps the conjunction.
  node_ptr other_true = fresh(TRUE, Nil);
  EXPECT_EQ(Wff_make_and(nodes, other_true, x), op(AND, other_true, x));
  // nothing else simplifies
  EXPECT_EQ(Wff_make_not(nodes, no(x)), op(NOT, no(x)));
  EXPECT_EQ(Wff_make_implies(nodes, T(), x), op(IMPLIES, T(), x));
  EXPECT_EQ(Wff_make_opnext_times(nodes, x, 0), x);
  EXPECT_EQ(Wff_make_opnext_times(nodes, x, 2), op(OP_NEXT, op(OP_NEXT, x)));
  EXPECT_EQ(Wff_make_triggered(nodes, x, y), op(TRIGGERED, x, y));
  EXPECT_EQ(Wff_make_once(nodes, x), op(OP_ONCE, x));
}

// Each temporal operator turns into its dual under negation. OP_NEXT is its own dual, but OP_PREC
// needs OP_NOTPRECNOT, because the first state has no predecessor: there one is false and the
// other true.
TEST_F(WffTest, NegationNormalForm) {
  node_ptr a = var("a"), b = var("b"), p = var("p"), q = var("q"), c = var("c");
  // Constants vanish on the way: !(p & TRUE) becomes !p | FALSE, then !p. In the CASE row the
  // inner TRUE branch reduces to b, which the outer condition guards with !c.
  struct {
    node_ptr in, out;
  } cases[] = {
      {no(op(IMPLIES, a, op(OP_GLOBAL, b))), op(AND, a, op(OP_FUTURE, no(b)))},
      {no(op(IFF, a, b)), op(OR, op(AND, a, no(b)), op(AND, no(a), b))},
      {op(XOR, a, b), op(OR, op(AND, a, no(b)), op(AND, no(a), b))},
      {op(IFF, a, b), op(AND, op(OR, no(a), b), op(OR, a, no(b)))},
      {no(op(OP_NEXT, a)), op(OP_NEXT, no(a))},
      {no(op(NEXT, a)), op(NEXT, no(a))},
      {no(op(SINCE, p, q)), op(TRIGGERED, no(p), no(q))},
      {no(op(TRIGGERED, p, q)), op(SINCE, no(p), no(q))},
      {no(op(UNTIL, p, q)), op(RELEASES, no(p), no(q))},
      {no(op(RELEASES, p, q)), op(UNTIL, no(p), no(q))},
      {no(op(OP_HISTORICAL, p)), op(OP_ONCE, no(p))},
      {no(op(OP_PREC, p)), op(OP_NOTPRECNOT, no(p))},
      {no(op(OP_NOTPRECNOT, no(p))), op(OP_PREC, p)},
      {no(op(AND, p, T())), no(p)},
      {no(op(OR, F(), op(EQUAL, p, num(1)))), no(op(EQUAL, p, num(1)))},
      // case c : a; TRUE : b; esac
      {op(CASE, op(COLON, c, a), op(CASE, op(COLON, T(), b), F())), op(OR, op(AND, c, a), op(AND, no(c), b))},
      {no(op(IFTHENELSE, op(COLON, F(), a), b)), no(b)},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(nnf(k.in), k.out) << wff_text(k.in) << " gave " << wff_text(nnf(k.in));
  }
  EXPECT_EQ(nnf(Nil), Nil);
}

TEST_F(WffTest, NormalFormIsMemoisedUntilThePackageRestarts) {
  node_ptr f = no(op(UNTIL, var("p"), op(OP_GLOBAL, var("q"))));
  hash_ptr memo = MarvoEnv_get_handled_hash_ptr(env, ENV_WFF_NNF_HASH);
  node_ptr first = nnf(f);
  // Counted before the second call, so that an unchanged count proves the answer came from the
  // memo.
  const int entries = st_count(memo);
  EXPECT_GT(entries, 0);
  // The key is not the formula alone but a CONS of it with a number, which is 1 for a formula
  // passed in from outside.
  EXPECT_EQ(find_assoc(memo, op(CONS, f, NODE_FROM_INT(1))), first);
  EXPECT_EQ(nnf(f), first);
  EXPECT_EQ(st_count(memo), entries);  // no second walk
  // Quitting empties the memo but leaves the table itself usable. After the restart the result is
  // computed again and is still the same pointer, since equal nodes are shared. The restart is
  // also needed for TearDown, which quits the package once more.
  WffPkg_quit(env);
  EXPECT_EQ(st_count(memo), 0);
  WffPkg_init(env);
  EXPECT_EQ(nnf(f), first);
}

TEST_F(WffTest, CaseChainEndingInFailure) {
  node_ptr c = var("c"), x = var("x");
  node_ptr missing =
      ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 12);
  // A non-exhaustive failure at the end of the chain counts as TRUE, with a warning: (c & x) | (!c
  // & TRUE) shortens to (c & x) | !c.
  EXPECT_EQ(nnf(op(CASE, op(COLON, c, x), missing)), op(OR, op(AND, c, x), no(c)));
  EXPECT_NE(error_text().find("CASE expression might contain not exhaustive conditions"), std::string::npos)
      << error_text();

  // With an unspecified failure in the same place the operation is aborted instead.
  node_ptr other = ErrorMgr_failure_make(errmgr, "something else", FAILURE_UNSPECIFIED, 13);
  EXPECT_TRUE(reports([&] { nnf(op(CASE, op(COLON, c, x), other)); }));
}

TEST_F(WffTest, NormalFormRejectsWhatIsNotFlatPropositionalOrLtl) {
  node_ptr p = var("p");
  // The messages contain numeric node types, so renumbering those breaks these strings. A variable
  // must be a DOT name as var() builds it; a bare atom is refused, and so is bounded until,
  // although it is an LTL operator.
  struct {
    node_ptr in;
    const char* message;
  } cases[] = {
      {op(AND, p, atom("bare")), "w2w_wff_mk_nnf: unexpected leaf 165"},
      {op(NOT, num(3)), "w2w_wff_mk_nnf: unexpected leaf 166"},
      {op(MOD, p, p), "w2w_wff_mk_nnf: unexpected mod operator"},
      {op(AG, p), "w2w_wff_mk_nnf: unexpected TOKEN 180"},
      {op(BOUNDED_U, op(UNTIL, p, p), op(TWODOTS, num(1), num(2))), "w2w_wff_mk_nnf: unexpected TOKEN 184"},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(reports([&] { nnf(k.in); })) << k.message;
    EXPECT_NE(error_text().find(k.message), std::string::npos) << k.message;
  }
}

TEST_F(WffTest, TemporalDepth) {
  node_ptr a = var("a"), b = var("b");
  // Nested operators add up: G, U and X give 1 + 1 + 1 = 3.
  EXPECT_EQ(Wff_get_depth(env, op(OP_GLOBAL, op(UNTIL, a, op(OP_NEXT, b)))), 3);
  EXPECT_EQ(Wff_get_depth(env, op(AND, a, b)), 0);
  // Siblings take the maximum, and OR and NOT add nothing: max(1 for O a, 2 for T over Y) = 2.
  EXPECT_EQ(Wff_get_depth(env, op(OR, op(OP_ONCE, a), no(op(TRIGGERED, a, op(OP_PREC, b))))), 2);

  // The EF row shows that the walk goes on below F. NEXT is refused, unlike the temporal OP_NEXT,
  // which counts as one level.
  struct {
    node_ptr in;
    const char* message;
  } errors[] = {
      {op(IMPLIES, a, b), "implies should have been nnf-ef away!"},
      {op(AND, a, atom("bare")), "Unexpected leaf, node type 165"},
      {op(OP_FUTURE, op(EF, a)), "Unexpected CTL operator, node type 177"},
      {op(XOR, a, b), "Unexpected node, node type 171"},
      {op(NEXT, a), "Unexpected node, node type 212"},
  };
  for (const auto& k : errors) {
    EXPECT_TRUE(reports([&] { Wff_get_depth(env, k.in); })) << k.message;
    EXPECT_NE(error_text().find(k.message), std::string::npos) << k.message;
  }
}

}  // namespace
