// Bounds of parameter expressions over parameter ranges, checked against
// brute force over the box of ranges (seeded linear expressions of up to 4
// parameters, and products), and the finite forms of iterated formulas and
// parametric indexes, checked by evaluating them for every parameter value
// and every value of the ports they read. TELD_TOOL_SEEDS widens the sweep.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/param/param_inst_fixture.h"
#include "tool/core/param/param_refinement/TeldParamBounds.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/tool_seeds.h"

namespace {

const char* const kBoundsSpec =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  PARAMETER N : integer;\n"
    "  PARAMETER M : integer;\n"
    "  PARAMETER K : integer;\n"
    "  PARAMETER L : integer;\n"
    "  INPUT PORT x : array 0..3 of boolean;\n"
    "  DEFINE D := N + 1;\n"
    "REFINEMENT\n"
    "  SUB sub : array (3) of leaf;\n"
    "COMPONENT leaf\n"
    "INTERFACE\n"
    "  INPUT PORT p : boolean;\n";

class ParamBoundsTest : public ParamInstTest {
 protected:
  void SetUp() override {
    ParamInstTest::SetUp();
    load(kBoundsSpec);
    ranges = new_assoc();
  }
  void TearDown() override {
    free_assoc(ranges);
    ParamInstTest::TearDown();
  }
  void range(const char* p, int lo, int hi) { insert_assoc(ranges, w->atom(p), w->op(CONS, w->num(lo), w->num(hi))); }
  node_ptr bound(node_ptr e, bool upper) {
    node_ptr out = Nil;
    EXPECT_TRUE(w->guarded([&] { out = TeldParamRefinement_resolve_bounds_with_assoc(top(), ranges, e, upper); }))
        << w->errors();
    return out;
  }
  TeldComponent_ptr top() { return comp("top"); }
  // The constant an expression simplifies to with some symbols put in.
  node_ptr value_with(node_ptr e, const std::vector<std::pair<node_ptr, node_ptr>>& put) {
    for (const auto& [s, v] : put) e = TeldNode_substitute(w->nodes, e, s, v);
    return ExprMgr_simplify(MarvoEnv_get_expr_mgr(w->env), TeldComponent_get_symb_table(top()), e);
  }
  node_ptr x(int k) { return w->normal(w->op(ARRAY, w->atom("x"), w->num(k))); }

  hash_ptr ranges = nullptr;
};

TEST_F(ParamBoundsTest, LinearExpressionsAndProductsEqualBruteForceOverTheBox) {
  const char* const names[] = {"N", "M", "K", "L"};
  int cases = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    clear_assoc(ranges);
    std::vector<int> lo(4), hi(4);
    for (int p = 0; p < 4; ++p) {
      lo[p] = pick(-3, 3);
      hi[p] = lo[p] + pick(0, 3);
      range(names[p], lo[p], hi[p]);
    }
    // c0 + c1 * N - c2 * M ... over 1 to 4 parameters, or with a product.
    const int used = pick(1, 4);
    const bool product = pick(0, 2) == 0;
    std::vector<int> coef(4, 0);
    std::string text = std::to_string(pick(0, 5));
    for (int p = 0; p < used; ++p) {
      coef[p] = pick(-3, 3);
      text += (coef[p] < 0 ? " - " : " + ") + std::to_string(std::abs(coef[p])) + " * " + names[p];
    }
    if (product) text += " + N * M";
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + text);
    node_ptr e = w->formula(text);
    long long best_lo = 0, best_hi = 0;
    bool first = true;
    for (int n = lo[0]; n <= hi[0]; ++n) {
      for (int m = lo[1]; m <= hi[1]; ++m) {
        for (int k = lo[2]; k <= hi[2]; ++k) {
          for (int l = lo[3]; l <= hi[3]; ++l) {
            node_ptr v = value_with(e, {{w->atom("N"), w->num(n)},
                                        {w->atom("M"), w->num(m)},
                                        {w->atom("K"), w->num(k)},
                                        {w->atom("L"), w->num(l)}});
            ASSERT_EQ(node_get_type(v), NUMBER);
            const long long got = node_get_int(v);
            best_lo = first ? got : std::min(best_lo, got);
            best_hi = first ? got : std::max(best_hi, got);
            first = false;
          }
        }
      }
    }
    EXPECT_EQ(bound(e, false), w->num(static_cast<int>(best_lo)));
    EXPECT_EQ(bound(e, true), w->num(static_cast<int>(best_hi)));
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

TEST_F(ParamBoundsTest, SmallCasesDefinesAndLogging) {
  range("N", 2, 5);
  EXPECT_EQ(bound(w->formula("N - 1"), false), w->num(1));
  EXPECT_EQ(bound(w->formula("N - 1"), true), w->num(4));
  // A DEFINE counts with its body.
  EXPECT_EQ(bound(w->formula("D"), true), w->num(6));
  // N - N is 0 whatever N is: linear forms are exact where intervals are not.
  EXPECT_EQ(bound(w->formula("N - N"), true), w->num(0));

  // At verbosity 3 the logger tells the combinations tried.
  const std::string text = logged_at(3, [&] { EXPECT_EQ(bound(w->formula("3 + 4"), true), w->num(7)); });
  EXPECT_NE(text.find("Found 1 combinations\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Found numerical upper  bound for '3 + 4': 7\n"), std::string::npos) << text;
}

TEST_F(ParamBoundsTest, WhatHasNoBoundIsRefusedWithAReport) {
  range("N", 0, 2);
  // A symbol without a range: no number at the corner.
  EXPECT_FALSE(
      w->guarded([&] { TeldParamRefinement_resolve_bounds_with_assoc(top(), ranges, w->formula("N * L"), true); }));
  EXPECT_NE(w->errors().find("is no number where its parameters take the values of"), std::string::npos);
  // Not linear with more parameters than the corners are tried for: the
  // parameters of the table are counted, so the table gets 17 of them.
  std::string text = "N * N";
  for (int k = 0; k < TeldParamBounds_kMaxCornerParams; ++k) {
    const std::string p = "q" + std::to_string(k);
    insert_assoc(ranges, w->atom(p.c_str()), w->op(CONS, w->num(0), w->num(1)));
    text += " + " + p;
  }
  EXPECT_FALSE(
      w->guarded([&] { TeldParamRefinement_resolve_bounds_with_assoc(top(), ranges, w->formula(text), true); }));
  EXPECT_NE(w->errors().find("is not linear in its parameters and has 17 of them, more than the 16"),
            std::string::npos);
}

TEST_F(ParamBoundsTest, IteratedFormulasBecomeFiniteAndKeepTheirMeaning) {
  range("N", 1, 3);
  // Both written kinds of upper relation: i <= N - 1 must reach i = 2.
  for (const char* text : {"big_and(for 0 <= i < N, x[i])", "big_and(for 0 <= i <= N - 1, x[i])",
                           "big_or(for 0 < i <= N, x[i])", "count(for 0 <= i < N, x[i]) = 2"}) {
    SCOPED_TRACE(text);
    node_ptr f = w->formula(text);
    node_ptr finite = Nil;
    ASSERT_TRUE(w->guarded([&] { finite = remove_quantifiers_using_bounds(inst, top(), ranges, f); })) << w->errors();
    EXPECT_FALSE(TeldNode_contains_iteratives_nodes(finite)) << w->show(finite);
    for (int n = 1; n <= 3; ++n) {
      for (int bits = 0; bits < 16; ++bits) {
        std::vector<std::pair<node_ptr, node_ptr>> put{{w->atom("N"), w->num(n)}};
        for (int k = 0; k < 4; ++k) put.emplace_back(x(k), (bits >> k) & 1 ? w->op(TRUE, Nil) : w->op(FALSE, Nil));
        // The written formula, its bound a number, expanded by hand.
        int count = 0;
        bool all = true, any = false;
        const std::string t(text);
        const int first = t.find("0 < i") != std::string::npos ? 1 : 0;
        const int last = t.find("0 < i") != std::string::npos ? n : n - 1;
        for (int k = first; k <= last; ++k) {
          const bool b = (bits >> k) & 1;
          count += b;
          all = all && b;
          any = any || b;
        }
        const bool expected = t.rfind("big_and", 0) == 0 ? all : t.rfind("big_or", 0) == 0 ? any : count == 2;
        node_ptr got = value_with(finite, put);
        // The simplifier leaves count over constants: its arguments are
        // counted here.
        if (got != Nil && node_get_type(got) == EQUAL && node_get_type(car(got)) == COUNT) {
          int trues = 0;
          for (node_ptr l = car(car(got)); l != Nil; l = cdr(l)) trues += node_get_type(car(l)) == TRUE;
          got = trues == node_get_int(cdr(got)) ? w->op(TRUE, Nil) : w->op(FALSE, Nil);
        }
        EXPECT_EQ(got, expected ? w->op(TRUE, Nil) : w->op(FALSE, Nil))
            << "N = " << n << " x = " << bits << " " << w->show(got);
      }
    }
  }
}

TEST_F(ParamBoundsTest, ParametricIndexesAreSpeltOut) {
  range("K", 0, 2);
  node_ptr element = w->normal(w->op(ARRAY, w->atom("sub"), w->atom("K")));
  node_ptr q = w->normal(w->op(DOT, element, w->atom("p")));
  node_ptr out = Nil;
  ASSERT_TRUE(w->guarded([&] { out = remove_params_from_index_var(inst, top(), ranges, element, q, false); }))
      << w->errors();
  // if 2 = K then sub[2].p else (if 1 = K then sub[1].p else sub[0].p)
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(w->env);
  SymbTable_ptr st = TeldComponent_get_symb_table(top());
  auto p_of = [&](int k) { return w->normal(w->op(DOT, w->op(ARRAY, w->atom("sub"), w->num(k)), w->atom("p"))); };
  node_ptr expected = p_of(0);
  for (int v = 1; v <= 2; ++v) {
    expected = ExprMgr_ite(exprs, ExprMgr_equal(exprs, w->num(v), w->atom("K"), st), p_of(v), expected, st);
  }
  EXPECT_EQ(out, expected) << w->show(out);
  // Over a whole formula, with a numeric index left alone.
  node_ptr f = w->normal(w->op(AND, q, p_of(1)));
  node_ptr all = Nil;
  ASSERT_TRUE(w->guarded([&] { all = remove_parameters_from_index_variables(inst, top(), ranges, f, false); }))
      << w->errors();
  for (int k = 0; k <= 2; ++k) {
    EXPECT_EQ(value_with(all, {{w->atom("K"), w->num(k)}}), value_with(w->normal(w->op(AND, p_of(k), p_of(1))), {}));
  }
  EXPECT_EQ(remove_params_from_index_var(inst, top(), ranges, w->normal(w->op(ARRAY, w->atom("sub"), w->num(1))),
                                         p_of(1), false),
            p_of(1));
  // Kept to the elements of its SUB array, an index is spelt out over them
  // only (sub[K - 1] at K = 0 is met where a condition leaves it out): no
  // element beyond them is named. Otherwise every value is.
  clear_assoc(ranges);
  range("K", 0, 4);
  node_ptr shifted = w->normal(w->op(ARRAY, w->atom("sub"), w->op(MINUS, w->atom("K"), w->num(1))));
  node_ptr shifted_p = w->normal(w->op(DOT, shifted, w->atom("p")));
  node_ptr below = Nil;
  ASSERT_TRUE(w->guarded([&] { below = remove_params_from_index_var(inst, top(), ranges, shifted, shifted_p, true); }))
      << w->errors();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(value_with(below, {{w->atom("K"), w->num(k)}}), p_of(k - 1)) << k;
  EXPECT_EQ(w->show(below).find("sub[-1]"), std::string::npos) << w->show(below);
  EXPECT_EQ(w->show(below).find("sub[3]"), std::string::npos) << w->show(below);
  ASSERT_TRUE(w->guarded([&] { below = remove_params_from_index_var(inst, top(), ranges, shifted, shifted_p, false); }))
      << w->errors();
  EXPECT_NE(w->show(below).find("sub[-1]"), std::string::npos) << w->show(below);
  EXPECT_NE(w->show(below).find("sub[3]"), std::string::npos) << w->show(below);
  // An empty index range and one of millions of values (of a port array,
  // which has no elements to keep to) are refused.
  clear_assoc(ranges);
  range("K", 2, 1);
  EXPECT_FALSE(w->guarded([&] { remove_params_from_index_var(inst, top(), ranges, element, q, false); }));
  EXPECT_NE(w->errors().find("is out of range: it takes no value"), std::string::npos);
  clear_assoc(ranges);
  range("K", 0, 5000000);
  node_ptr port = w->normal(w->op(ARRAY, w->atom("x"), w->atom("K")));
  EXPECT_FALSE(w->guarded([&] { remove_params_from_index_var(inst, top(), ranges, port, port, true); }));
  EXPECT_NE(w->errors().find("takes 5000001 values, more than the 1048576 allowed"), std::string::npos);
}

}  // namespace
