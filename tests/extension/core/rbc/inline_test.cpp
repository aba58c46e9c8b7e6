// Inlining: the definitions collected from the top-level conjunction, the
// formulas of a result, the cache and its references, and random formulas
// whose inlining must stay equivalent.
#include "extension/core/rbc/ConjSet.h"
#include "extension/core/rbc/InlineResult.h"

#include "rbc_fixture.h"

using namespace rbctest;

namespace {

class InlineTest : public RbcTest {
 protected:
  // Variables in index order: an equivalence keeps the lower index left.
  void SetUp() override {
    RbcTest::SetUp();
    for (int i = 0; i < 10; i++) x(i);
  }
};

TEST_F(InlineTest, DefinitionsOfTheTopLevelConjunction) {
  RbcEdge X = x(1), y = x(2), z = x(3), w = x(4), v = x(5), u = x(6);
  RbcEdge f = AND(AND(X, IFF(y, OR(z, w))), OR(v, u));
  InlineResult_ptr r = RbcInline_apply_inlining(m, f);
  ConjSet_ptr cs = InlineResult_get_conj_set(r);
  EXPECT_EQ(ConjSet_get_definition(cs, rbc_vertex(X)), Rbc_GetOne(m));
  EXPECT_EQ(ConjSet_get_definition(cs, rbc_vertex(y)), OR(z, w));
  EXPECT_EQ(InlineResult_get_original_f(r), f);
  EXPECT_EQ(InlineResult_get_inlined_f(r), OR(v, u));
  EXPECT_EQ(InlineResult_get_c(r), AND(X, IFF(y, OR(z, w))));
  EXPECT_EQ(InlineResult_get_inlined_f_and_c(r), AND(AND(X, IFF(y, OR(z, w))), OR(v, u)));
  const std::string printed = teld_written_text([&](std::FILE* file) { ConjSet_print(cs, file); });
  EXPECT_EQ(printed,
            "ConjSet:\nX1 := TRUE\n(flat) := TRUE\n"
            "X2 := (NOT (AND (NOT X3) (NOT X4)))\n(flat) := (NOT (AND (NOT X3) (NOT X4)))\n");
  InlineResult_destroy(r);
}

TEST_F(InlineTest, NegatedVariablesDisjunctionsAndIfThenElse) {
  InlineResult_ptr r = RbcInline_apply_inlining(m, NOT(x(1)));
  EXPECT_EQ(ConjSet_get_definition(InlineResult_get_conj_set(r), rbc_vertex(x(1))), Rbc_GetZero(m));
  EXPECT_EQ(InlineResult_get_inlined_f(r), Rbc_GetOne(m));
  InlineResult_destroy(r);
  for (RbcEdge f : {OR(AND(x(1), x(2)), x(3)), ITE(x(1), AND(x(2), x(3)), x(4))}) {
    InlineResult_ptr s = RbcInline_apply_inlining(m, f);
    EXPECT_EQ(ConjSet_get_definition(InlineResult_get_conj_set(s), rbc_vertex(x(2))), nullptr);
    EXPECT_EQ(InlineResult_get_inlined_f(s), f);
    EXPECT_EQ(InlineResult_get_c(s), Rbc_GetOne(m));
    InlineResult_destroy(s);
  }
}

TEST_F(InlineTest, TheDefinitionWithFewerDependenciesWins) {
  ConjSet_ptr cs = ConjSet_create(m);
  Rbc_t v = rbc_vertex(x(1));
  ConjSet_add_var_assign(cs, v, AND(x(2), x(3)));
  ConjSet_add_var_assign(cs, v, AND(AND(x(2), x(3)), x(4)));
  EXPECT_EQ(ConjSet_get_definition(cs, v), AND(x(2), x(3)));
  ConjSet_add_var_assign(cs, v, OR(x(5), x(6)));  // a tie: the later one
  EXPECT_EQ(ConjSet_get_definition(cs, v), OR(x(5), x(6)));
  ConjSet_ptr other = ConjSet_create(m);
  ConjSet_add_var_assign(other, v, x(7));
  ConjSet_inherit_from(cs, other);
  EXPECT_EQ(ConjSet_get_definition(cs, v), x(7));
  ConjSet_ptr copy = ConjSet_copy(cs);
  ConjSet_destroy(cs);
  ConjSet_destroy(other);
  EXPECT_EQ(ConjSet_get_definition(copy, v), x(7));
  ConjSet_destroy(copy);
}

// The substitution array covers the variables that existed when it was
// built; a later variable maps to itself instead of being read past it.
TEST_F(InlineTest, SubstitutionOfVariablesMadeAfterFlattening) {
  ConjSet_ptr cs = ConjSet_create(m);
  ConjSet_add_var_assign(cs, rbc_vertex(x(1)), OR(x(2), x(3)));
  ConjSet_flattenize(cs);
  RbcEdge late = x(5000);
  EXPECT_EQ(ConjSet_substitute(cs, AND(late, x(1))), AND(late, OR(x(2), x(3))));
  ConjSet_destroy(cs);
}

// Each flattening reaches every definition again: a definition replaced
// or added after the first one, and one met first as a dependency of an
// earlier root, are all resolved through the chain.
TEST_F(InlineTest, FlatteningAgainAfterNewDefinitions) {
  ConjSet_ptr cs = ConjSet_create(m);
  ConjSet_add_var_assign(cs, rbc_vertex(x(1)), AND(x(2), x(3)));
  ConjSet_add_var_assign(cs, rbc_vertex(x(2)), OR(x(4), x(5)));
  ConjSet_flattenize(cs);
  EXPECT_EQ(ConjSet_substitute(cs, x(1)), AND(OR(x(4), x(5)), x(3)));
  ConjSet_add_var_assign(cs, rbc_vertex(x(4)), x(6));
  ConjSet_add_var_assign(cs, rbc_vertex(x(2)), x(4));  // fewer dependencies: replaces x4 | x5
  ConjSet_flattenize(cs);
  EXPECT_EQ(ConjSet_substitute(cs, x(1)), AND(x(6), x(3)));
  EXPECT_EQ(ConjSet_substitute(cs, OR(x(2), x(7))), OR(x(6), x(7)));
  ConjSet_flattenize(cs);
  EXPECT_EQ(ConjSet_substitute(cs, x(1)), AND(x(6), x(3)));
  ConjSet_destroy(cs);
}

TEST_F(InlineTest, ConstantDefinitionsCarriedFromOneInliningToTheNext) {
  // Two inlinings made apart, x3 then x1 (below it) found constant: both
  // are substituted later on, the definition of x2 by an expression is not.
  ConjSet_ptr known = ConjSet_create(m);
  InlineResult_ptr r = RbcInline_apply_inlining(m, AND(x(3), IFF(x(2), OR(x(4), x(5)))));
  ConjSet_add_constant_definitions(known, InlineResult_get_conj_set(r));
  InlineResult_destroy(r);
  r = RbcInline_apply_inlining(m, Rbc_MakeNot(m, x(1)));
  ConjSet_add_constant_definitions(known, InlineResult_get_conj_set(r));
  InlineResult_destroy(r);
  EXPECT_EQ(ConjSet_substitute(known, OR(AND(x(3), x(2)), x(1))), x(2));
  EXPECT_EQ(ConjSet_substitute(known, AND(x(1), x(6))), Rbc_GetZero(m));
  EXPECT_EQ(ConjSet_substitute(known, OR(x(6), x(7))), OR(x(6), x(7)));
  ConjSet_destroy(known);
}

TEST_F(InlineTest, CycleOfDefinitionsKeepsItsEquivalences) {
  // x1 := x2 & x3 and x2 := x1 | x4: the cycle is broken, c keeps both.
  RbcEdge f = AND(IFF(x(1), AND(x(2), x(3))), IFF(x(2), OR(x(1), x(4))));
  InlineResult_ptr r = RbcInline_apply_inlining(m, f);
  RbcEdge back = InlineResult_get_inlined_f_and_c(r);
  for (unsigned a = 0; a < 32; a++) EXPECT_EQ(eval_rbc(back, a), eval_rbc(f, a)) << a;
  InlineResult_destroy(r);
}

TEST_F(InlineTest, CachedResultsAreSharedAndReferenced) {
  RbcEdge f = AND(x(1), IFF(x(2), x(3)));
  InlineResult_ptr r = RbcInline_apply_inlining(m, f);
  EXPECT_EQ(InlineResult_get_ref_count(r), 2);  // the caller's and the cache's
  InlineResult_ptr again = RbcInline_apply_inlining(m, f);
  EXPECT_EQ(again, r);
  EXPECT_EQ(InlineResult_get_ref_count(r), 3);
  InlineResult_destroy(again);
  // A formula holding a cached one takes over its definitions.
  InlineResult_ptr outer = RbcInline_apply_inlining(m, AND(f, OR(x(4), x(5))));
  EXPECT_EQ(ConjSet_get_definition(InlineResult_get_conj_set(outer), rbc_vertex(x(2))), x(3));
  InlineResult_destroy(outer);
  InlineResult_ptr copy = InlineResult_copy(r);
  EXPECT_EQ(InlineResult_get_ref_count(copy), 1);
  EXPECT_EQ(InlineResult_get_inlined_f(copy), InlineResult_get_inlined_f(r));
  InlineResult_destroy(copy);
  InlineResult_destroy(r);
}

// An evicted entry gives its reference back: the result held by a caller
// drops to the caller's one reference, and nothing leaks (the sanitizer
// build checks the rest).
TEST_F(InlineTest, EvictionReleasesTheCachedReference) {
  InlineResult_ptr held = RbcInline_apply_inlining(m, AND(x(1), x(2)));
  EXPECT_EQ(InlineResult_get_ref_count(held), 2);
  for (int i = 0; i < RBC_INLINE_CACHE_SIZE; i++) {
    InlineResult_destroy(RbcInline_apply_inlining(m, AND(x(3 + i), NOT(x(4 + i)))));
  }
  EXPECT_EQ(InlineResult_get_ref_count(held), 1);
  EXPECT_EQ(rbc_inlining_cache_lookup_result(m, AND(x(1), x(2))), nullptr);
  InlineResult_destroy(held);
}

TEST_F(InlineTest, ConstantsStopAsUnreachable) {
  EXPECT_EXIT(RbcInline_apply_inlining(m, Rbc_GetOne(m)), testing::ExitedWithCode(4), "");
}

TEST_F(InlineTest, RandomInliningsAreEquivalent) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; round++) {
    const int nvars = 2 + round % 9;
    TreeP t = random_conjunction(rng, nvars, 1 + static_cast<int>(rng() % 6));
    RbcEdge f = build(m, t);
    if (Rbc_IsConstant(m, f)) continue;
    InlineResult_ptr r = RbcInline_apply_inlining(m, f);
    RbcEdge inlined = InlineResult_get_inlined_f(r);
    RbcEdge with_c = InlineResult_get_inlined_f_and_c(r);
    RbcEdge c = InlineResult_get_c(r);
    for (unsigned a = 0; a < (1u << nvars); a++) {
      const bool want = eval_tree(t, a);
      ASSERT_EQ(eval_rbc(with_c, a), want) << "round " << round;
      // Where the definitions hold, the inlined formula alone decides.
      if (eval_rbc(c, a)) {
        ASSERT_EQ(eval_rbc(inlined, a), want) << "round " << round;
      }
    }
    InlineResult_destroy(r);
  }
}

}  // namespace
