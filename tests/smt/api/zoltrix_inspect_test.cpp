// Flat interface: term and declaration inspection, numbers read back and
// the walk with a visitor.

#include "smt/api/zoltrix.h"
#include "zoltrix_test_util.h"

#include <gmpxx.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

using namespace zolt::testutil;

using ZoltrixInspect = ZoltEnvTest;

// Where a bare number is expected, the test fixes the numeric value of the tag itself, so
// renumbering the tags fails here even if every name still compiles.
TEST_F(ZoltrixInspect, DeclarationTags) {
  zolt_type i = zolt_get_integer_type(env);
  zolt_type r = zolt_get_rational_type(env);
  zolt_term p = constant("p", zolt_get_bool_type(env));
  zolt_term q = constant("q", zolt_get_bool_type(env));
  zolt_term x = constant("x", i);
  zolt_term y = constant("y", i);
  zolt_term a = constant("a", r);
  zolt_term b = constant("b", r);
  zolt_term u = constant("u", zolt_get_bv_type(env, 4));
  zolt_term w = constant("w", zolt_get_bv_type(env, 4));
  zolt_term v = zolt_make_variable(env, "v", i);
  auto tag = [&](zolt_term t) { return zolt_decl_get_tag(env, zolt_term_get_decl(t)); };
  EXPECT_EQ(tag(zolt_make_and(env, p, q)), 3);
  // Integer and rational sums share one tag; the tag alone doesn't tell the sorts apart.
  EXPECT_EQ(tag(zolt_make_plus(env, x, y)), 7);
  EXPECT_EQ(tag(zolt_make_plus(env, a, b)), 7);
  EXPECT_EQ(tag(zolt_make_leq(env, a, b)), ZOLT_TAG_LEQ);
  EXPECT_EQ(tag(zolt_make_equal(env, u, w)), 12);
  EXPECT_EQ(tag(zolt_make_forall(env, v, zolt_make_leq(env, v, x))), 80);
  EXPECT_EQ(tag(zolt_make_exists(env, v, zolt_make_leq(env, v, x))), ZOLT_TAG_EXISTS);
  // Tag 0 is shared by a declared constant, a numeral and a rounding mode, so a caller that meets
  // it needs the term predicates to tell them apart.
  EXPECT_EQ(tag(x), 0);
  EXPECT_EQ(tag(num("3/7")), 0);
  EXPECT_EQ(tag(zolt_make_fp_roundingmode_zero(env)), 0);
  EXPECT_EQ(tag(zolt_make_bv_ult(env, u, w)), ZOLT_TAG_BV_ULT);
  EXPECT_EQ(tag(zolt_make_asin(env, a)), ZOLT_TAG_ASIN);
  EXPECT_EQ(tag(zolt_make_true(env)), ZOLT_TAG_TRUE);
}

// Each predicate is tried on a term it accepts and on a near neighbour it must refuse, except the
// equality one, which is tried only on its neighbour.
TEST_F(ZoltrixInspect, PredicatesThatLookAlike) {
  zolt_term p = constant("p", zolt_get_bool_type(env));
  zolt_term q = constant("q", zolt_get_bool_type(env));
  zolt_term x = constant("x", zolt_get_integer_type(env));
  zolt_term y = constant("y", zolt_get_integer_type(env));
  zolt_term a = constant("a", zolt_get_rational_type(env));
  zolt_term b = constant("b", zolt_get_rational_type(env));

  EXPECT_EQ(zolt_term_is_atom(env, zolt_make_equal(env, x, y)), 1);
  EXPECT_EQ(zolt_term_is_atom(env, p), 1);
  EXPECT_EQ(zolt_term_is_atom(env, zolt_make_and(env, p, q)), 0);
  EXPECT_EQ(zolt_term_is_atom(env, zolt_make_true(env)), 0);
  // An iff between Booleans means equality but isn't reported as one; callers have to ask about it
  // separately.
  EXPECT_EQ(zolt_term_is_equal(env, zolt_make_iff(env, p, q)), 0);
  EXPECT_EQ(zolt_term_is_leq(env, zolt_make_leq(env, x, y)), 1);
  EXPECT_EQ(zolt_term_is_leq(env, zolt_make_leq(env, a, b)), 1);
  EXPECT_EQ(zolt_term_is_divide(env, zolt_make_divide(env, a, b)), 1);
  EXPECT_EQ(zolt_term_is_divide(env, zolt_make_times(env, a, b)), 0);
  EXPECT_EQ(zolt_term_is_boolean_constant(env, p), 1);
  EXPECT_EQ(zolt_term_is_boolean_constant(env, x), 0);
  EXPECT_EQ(zolt_term_is_constant(env, x), 1);
  // A numeral isn't a constant in this sense, and neither is a variable made for binding: the
  // predicate accepts declared symbols such as x.
  EXPECT_EQ(zolt_term_is_constant(env, num("2")), 0);
  EXPECT_EQ(zolt_term_is_constant(env, zolt_make_variable(env, "v", zolt_get_integer_type(env))), 0);
  EXPECT_EQ(zolt_term_is_number(env, num("2")), 1);
  EXPECT_EQ(zolt_term_is_number(env, x), 0);
}

TEST_F(ZoltrixInspect, StructureAndDeclarations) {
  zolt_type i = zolt_get_integer_type(env);
  zolt_type bv = zolt_get_bv_type(env, 8);
  zolt_type params[] = {i, bv};
  zolt_decl f = zolt_declare_function(env, "f", zolt_get_function_type(env, params, 2, i));
  zolt_term x = constant("x", i);
  zolt_term c = zolt_make_bv_int_number(env, 3, 8);
  zolt_term args[] = {x, c};
  // No length is passed with the arguments, so the array must hold as many entries as f takes,
  // here two, in the order of its parameter types.
  zolt_term app = zolt_make_uf(env, f, args);
  ASSERT_FALSE(ZOLT_ERROR_TERM(app));
  EXPECT_EQ(zolt_term_is_uf(env, app), 1);
  EXPECT_EQ(zolt_term_arity(app), 2u);
  EXPECT_TRUE(same(zolt_term_get_arg(app, 0), x));
  EXPECT_TRUE(same(zolt_term_get_arg(app, 1), c));
  // Arguments count from 0, so index 2 is one past the end; it yields an error term. The parameter
  // types of the declaration follow the same rule below.
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_term_get_arg(app, 2)));
  // Comparing the handles shows that the term leads back to the very declaration it was built
  // from, not to an equal copy.
  EXPECT_EQ(zolt_term_get_decl(app).impl, f.impl);
  EXPECT_TRUE(zolt_type_equals(zolt_term_get_type(app), i));
  EXPECT_TRUE(same(zolt_make_term(env, f, args), app));

  EXPECT_EQ(zolt_decl_get_arity(f), 2u);
  EXPECT_TRUE(zolt_type_equals(zolt_decl_get_arg_type(f, 1), bv));
  EXPECT_TRUE(ZOLT_ERROR_TYPE(zolt_decl_get_arg_type(f, 2)));
  EXPECT_TRUE(zolt_type_equals(zolt_decl_get_return_type(f), i));
  EXPECT_EQ(take_text(zolt_decl_get_name(f)), "f");
  EXPECT_EQ(take_text(zolt_decl_repr(zolt_find_decl(env, "x"))), "x:Int");
  EXPECT_EQ(zolt_find_decl(env, "f").impl, f.impl);
  EXPECT_EQ(zolt_decl_id(f), zolt_decl_id(zolt_find_decl(env, "f")));

  // A failed lookup, by unknown name or by null, is told only by the error declaration: the last
  // error message stays empty, so callers must test the result itself.
  EXPECT_TRUE(ZOLT_ERROR_DECL(zolt_find_decl(env, "nowhere")));
  EXPECT_TRUE(ZOLT_ERROR_DECL(zolt_find_decl(env, nullptr)));
  EXPECT_EQ(last_error(), "");
}

TEST_F(ZoltrixInspect, NumbersAndCongruencesReadBack) {
  // Starts at a value that no call here should produce. 3/6 must then be read back in lowest terms
  // as 1/2, and the failing call on x must leave that 1/2 in place.
  mpq_class out(5, 7);
  EXPECT_EQ(zolt_term_to_number(env, num("3/6"), out.get_mpq_t()), 0);
  EXPECT_EQ(out, mpq_class(1, 2));
  EXPECT_EQ(zolt_term_to_number(env, constant("x", zolt_get_integer_type(env)), out.get_mpq_t()), -1);
  EXPECT_EQ(out, mpq_class(1, 2));

  mpz_class m(12);
  zolt_term x = constant("y", zolt_get_integer_type(env));
  zolt_term z = constant("z", zolt_get_integer_type(env));
  zolt_term congr = zolt_make_int_modular_congruence(env, m.get_mpz_t(), x, z);
  ASSERT_FALSE(ZOLT_ERROR_TERM(congr)) << last_error();
  mpz_class got(0);
  // On a match the predicate also writes the modulus, 12. On a term that is no congruence it
  // answers 0 and leaves the output alone, which the 99 below shows.
  EXPECT_EQ(zolt_term_is_int_modular_congruence(env, congr, got.get_mpz_t()), 1);
  EXPECT_EQ(got, 12);
  EXPECT_EQ(zolt_decl_get_tag(env, zolt_term_get_decl(congr)), ZOLT_TAG_INT_MOD_CONGR);
  mpz_class untouched(99);
  EXPECT_EQ(zolt_term_is_int_modular_congruence(env, x, untouched.get_mpz_t()), 0);
  EXPECT_EQ(untouched, 99);
}

namespace {

// Records every call of the visitor as (term id, preorder) and answers
// with a fixed status for the root's first call.
struct VisitLog {
  std::vector<std::pair<size_t, int>> calls;
  // An int rather than the enum, so that a test can also script a number such as 7.
  int root_status = ZOLT_VISIT_PROCESS;
  size_t root_id = 0;
};

zolt_visit_status log_visit(zolt_env, zolt_term t, int preorder, void* data) {
  auto* log = static_cast<VisitLog*>(data);
  log->calls.emplace_back(zolt_term_id(t), preorder);
  // Only the call before the root's arguments gets the scripted status; the call after them, and
  // those for other terms, answer with process.
  if (preorder && zolt_term_id(t) == log->root_id) {
    return static_cast<zolt_visit_status>(log->root_status);
  }
  return ZOLT_VISIT_PROCESS;
}

// When the outer walk pre-visits the trigger term (the root and its
// ancestors are in progress then), walks the whole root again from inside
// the visitor; the inner walk's calls go to its own log.
struct NestedWalk {
  VisitLog outer;
  VisitLog inner;
  zolt_term root{};
  size_t trigger_id = 0;
  // Starts at a value other than the 0 expected of a finished walk, so a trigger that never fires
  // is noticed.
  int inner_result = 99;
};

// Logs the outer call before starting the inner walk. The inner walk uses log_visit, which starts
// no walk, so the nesting stops at two levels.
zolt_visit_status nested_visit(zolt_env e, zolt_term t, int preorder, void* data) {
  auto* w = static_cast<NestedWalk*>(data);
  w->outer.calls.emplace_back(zolt_term_id(t), preorder);
  if (preorder && zolt_term_id(t) == w->trigger_id) {
    w->inner_result = zolt_visit_term(e, w->root, log_visit, &w->inner);
  }
  return ZOLT_VISIT_PROCESS;
}

}  // namespace

TEST_F(ZoltrixInspect, WalkVisitsEachSubtermOnceBeforeAndAfter) {
  zolt_type i = zolt_get_integer_type(env);
  zolt_type ii[] = {i, i};
  zolt_decl g = zolt_declare_function(env, "g", zolt_get_function_type(env, ii, 2, i));
  zolt_term x = constant("x", i);
  zolt_term y = constant("y", i);
  zolt_term xy[] = {x, y};
  // s is shared: with s = g(x, y), h = g(s, s) and root = g(s, h), it is an argument three times,
  // yet must be visited as one term.
  zolt_term s = zolt_make_uf(env, g, xy);
  zolt_term ss[] = {s, s};
  zolt_term h = zolt_make_uf(env, g, ss);
  zolt_term sh[] = {s, h};
  zolt_term root = zolt_make_uf(env, g, sh);
  VisitLog log;
  log.root_id = zolt_term_id(root);
  ASSERT_EQ(zolt_visit_term(env, root, log_visit, &log), 0);
  // root, h, s, x, y: five distinct terms, two calls each, and
  // every post-visit follows those of the term's arguments.
  ASSERT_EQ(log.calls.size(), 10u);
  EXPECT_EQ(log.calls.front(), std::make_pair(zolt_term_id(root), 1));
  EXPECT_EQ(log.calls.back(), std::make_pair(zolt_term_id(root), 0));
  std::vector<size_t> post;
  for (auto& c : log.calls) {
    if (!c.second) {
      post.push_back(c.first);
    }
  }
  // Gives the place of a term among the post-visits, or the length of the list if the term is
  // absent.
  auto pos = [&](zolt_term t) { return std::find(post.begin(), post.end(), zolt_term_id(t)) - post.begin(); };
  EXPECT_LT(pos(x), pos(s));
  EXPECT_LT(pos(y), pos(s));
  EXPECT_EQ(post.size(), 5u);

  // The marks were cleared: the same walk again sees the same calls.
  VisitLog again;
  again.root_id = log.root_id;
  ASSERT_EQ(zolt_visit_term(env, root, log_visit, &again), 0);
  // Compares ids, phases and order together, so a walk that reached the same terms in another
  // order would fail too.
  EXPECT_EQ(again.calls, log.calls);
}

TEST_F(ZoltrixInspect, WalkSkipAndAbortOnTheRoot) {
  zolt_term root = zolt_make_plus(env, constant("x", zolt_get_integer_type(env)), num("1"));
  VisitLog skip;
  skip.root_id = zolt_term_id(root);
  skip.root_status = ZOLT_VISIT_SKIP;
  EXPECT_EQ(zolt_visit_term(env, root, log_visit, &skip), 0);
  // Skipping leaves out the arguments x and 1, but the root still gets its second call.
  EXPECT_EQ(skip.calls, (std::vector<std::pair<size_t, int>>{{skip.root_id, 1}, {skip.root_id, 0}}));

  // 7 has to act like an abort: the walk ends after the root's first call, with no second call.
  // The walk still returns 0 in both cases, so its result doesn't tell an aborted walk from a full
  // one.
  for (int status : {static_cast<int>(ZOLT_VISIT_ABORT), 7}) {
    VisitLog stop;
    stop.root_id = zolt_term_id(root);
    stop.root_status = status;
    EXPECT_EQ(zolt_visit_term(env, root, log_visit, &stop), 0);
    EXPECT_EQ(stop.calls.size(), 1u);
  }
  // An aborted walk leaves no marks behind.
  VisitLog full;
  full.root_id = zolt_term_id(root);
  EXPECT_EQ(zolt_visit_term(env, root, log_visit, &full), 0);
  // Three distinct terms, the sum, x and 1, with two calls each.
  EXPECT_EQ(full.calls.size(), 6u);
}

TEST_F(ZoltrixInspect, WalkStartedInsideAVisitorHasMarksOfItsOwn) {
  zolt_term x = constant("x", zolt_get_integer_type(env));
  zolt_term s = zolt_make_plus(env, x, constant("y", zolt_get_integer_type(env)));
  zolt_term root = zolt_make_leq(env, s, zolt_make_times(env, s, x));
  NestedWalk w;
  w.outer.root_id = w.inner.root_id = zolt_term_id(root);
  w.root = root;
  // x lies below the root, so the root is still in progress when the inner walk starts on it. x is
  // also used twice, but is pre-visited once, so the inner walk runs once.
  w.trigger_id = zolt_term_id(x);
  ASSERT_EQ(zolt_visit_term(env, root, nested_visit, &w), 0);
  EXPECT_EQ(w.inner_result, 0);
  // Sharing the outer walk's vector would show the inner walk the root
  // in progress: it would see only part of the term, and its clearing
  // would make the outer walk visit terms twice.
  VisitLog alone;
  // A plain walk without nesting serves as the reference: both the inner and the outer log must
  // equal it, call for call.
  alone.root_id = w.outer.root_id;
  ASSERT_EQ(zolt_visit_term(env, root, log_visit, &alone), 0);
  EXPECT_EQ(w.inner.calls, alone.calls);
  EXPECT_EQ(w.outer.calls, alone.calls);
}
