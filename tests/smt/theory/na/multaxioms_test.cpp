// The product lemmas on hand-made models: which lemmas each family builds
// and when, the exact clauses of the tangent and bound families, the veto
// hook, and the statistics.

#include "na_test_util.h"

namespace na_test {
namespace {

using zolt::mk_tlit;
using zolt::tlit_neg;
using zolt::na::MultAxioms;

class Mult : public NaTest {
 protected:
  MultAxioms ax{&m, &model};
  const Term_* xy = mul(x, y);
  const Term_* xx = mul(x, x);

  void set(const Term_* t, long n, long d = 1) { model.set(t, QNumber(n, d)); }
  TheoryLit leq(const Term_* a, const Term_* b) { return mk_tlit(m.make_leq(a, b)); }
  TheoryLit eq(const Term_* a, const Term_* b) { return mk_tlit(m.make_equal(a, b)); }
  TheoryLit lt(const Term_* a, const Term_* b) { return tlit_neg(leq(b, a)); }
  std::string stat(const char* name) const {
    for (const auto& [n, v] : ax.get_stats()) {
      if (n == name) {
        return v;
      }
    }
    return "<none>";
  }
  std::vector<std::string> rules() const {
    std::vector<std::string> r;
    for (const zolt::na::NaProof* p : proofs) {
      r.push_back(p->get_external_name());
    }
    return r;
  }
  // Every proof holds its clause, in clause order.
  void expect_proofs_match() const {
    ASSERT_EQ(proofs.size(), lemmas.size());
    for (std::size_t n = 0; n < lemmas.size(); ++n) {
      EXPECT_EQ(proofs[n]->clause, lemmas[n]);
    }
  }
};

TEST_F(Mult, TangentLemmasWithoutTheModelTestAreSixOnAProductAndThreeOnASquareAtItsDiagonal) {
  EXPECT_EQ(ax.make_tangent_lemma(xy, QNumber(2), QNumber(3), false, lemmas, &proofs), 6u);
  EXPECT_EQ(rules(), std::vector<std::string>(6, "na-mul-tangent"));
  const Term_* T = ax.make_tangent_plane(xy, QNumber(2), QNumber(3));
  const Term_* two = num(2);
  const Term_* three = num(3);
  EXPECT_EQ(lemmas, (LemmaList{
                        {tlit_neg(eq(x, two)), eq(xy, m.make_times(two, y))},
                        {tlit_neg(eq(y, three)), eq(xy, m.make_times(three, x))},
                        {leq(two, x), leq(y, three), lt(xy, T)},  // x < 2, y > 3 => m < T
                        {leq(x, two), leq(three, y), lt(xy, T)},
                        {leq(two, x), leq(three, y), lt(T, xy)},
                        {leq(x, two), leq(y, three), lt(T, xy)},
                    }))
      << text(lemmas[2]);
  expect_proofs_match();
  EXPECT_EQ(stat("num_tangent_lemmas"), "6");

  lemmas.clear();
  EXPECT_EQ(ax.make_tangent_lemma(xx, QNumber(1, 2), QNumber(1, 2), false, lemmas, nullptr), 3u);
  const Term_* half = num(1, 2);
  const Term_* Tq = ax.make_tangent_plane(xx, QNumber(1, 2), QNumber(1, 2));
  EXPECT_EQ(lemmas, (LemmaList{
                        {tlit_neg(eq(x, half)), eq(xx, m.make_times(half, x))},
                        {leq(half, x), lt(Tq, xx)},
                        {leq(x, half), lt(Tq, xx)},
                    }));
}

TEST_F(Mult, TheTangentPlaneTouchesTheProductAtItsPoint) {
  const Term_* T = ax.make_tangent_plane(xy, QNumber(2), QNumber(3));
  QNumber v;
  set(x, 2), set(y, 3);
  ASSERT_TRUE(model.get_model(T, v));
  EXPECT_EQ(v, QNumber(6));
  set(x, 3), set(y, 4);
  ASSERT_TRUE(model.get_model(T, v));
  EXPECT_EQ(v, QNumber(11));  // below x·y = 12: both differences are positive
}

TEST_F(Mult, TangentTriggersAskTheModelWhenChecked) {
  // At the model's own point with a wrong product the line lemmas refute
  // it (on x = a the product is a·y); the planes below it, G1 and G2, come
  // along: their triggers are non-strict.
  set(x, 2), set(y, 3), set(xy, 7);
  EXPECT_EQ(ax.make_tangent_lemma(xy, QNumber(2), QNumber(3), true, lemmas, nullptr), 4u);
  EXPECT_EQ(lemmas[0], (Clause{tlit_neg(eq(x, num(2))), eq(xy, m.make_times(num(2), y))}));
  // Away from it, only the quadrant of the point: x < 1, y > 2 gives m < T.
  lemmas.clear();
  set(x, 0), set(y, 5), set(xy, 5);
  EXPECT_EQ(ax.make_tangent_lemma(xy, QNumber(1), QNumber(2), true, lemmas, nullptr), 1u);
  const Term_* T = ax.make_tangent_plane(xy, QNumber(1), QNumber(2));
  EXPECT_EQ(lemmas, (LemmaList{{leq(num(1), x), leq(y, num(2)), lt(xy, T)}}));
  // A correct product needs nothing.
  lemmas.clear();
  set(xy, 0);
  EXPECT_EQ(ax.make_tangent_lemma(xy, QNumber(1), QNumber(2), true, lemmas, nullptr), 0u);
}

TEST_F(Mult, BoundLemmasMultiplyBothSidesByTheFactorsSign) {
  const Term_* cy = mul(z, y);
  const Term_* cx = mul(z, x);
  const TheoryLit y_le_x = leq(y, x);
  set(y, 1), set(x, 2), set(cy, 5), set(cx, 0);
  auto bound = [&](const Term_* c, zolt::na::Relation rel) {
    return ax.make_bound_lemma(c, y, x, y_le_x, rel, c == z ? cy : mul(c, y), c == z ? cx : mul(c, x), lemmas, &proofs);
  };
  // Nothing for a factor worth 0, without a value, or a numeral, nor for
  // the not-equal relation.
  set(z, 0);
  EXPECT_EQ(bound(z, LT::LE), 0u);
  model.unset(z);
  EXPECT_EQ(bound(z, LT::LE), 0u);
  EXPECT_EQ(bound(num(-2), LT::LE), 0u);
  set(z, 3);
  EXPECT_EQ(bound(z, LT::NEQ), 0u);
  EXPECT_TRUE(lemmas.empty());

  // c > 0: y <= x and c > 0 give c·y <= c·x, which the model breaks.
  EXPECT_EQ(bound(z, LT::LE), 1u);
  EXPECT_EQ(lemmas.back(), (Clause{leq(z, num(0)), tlit_neg(y_le_x), leq(cy, cx)}));
  // c < 0 flips the relation: c·y >= c·x.
  set(z, -3), set(cx, 9);
  EXPECT_EQ(bound(z, LT::LE), 1u);
  EXPECT_EQ(lemmas.back(), (Clause{leq(num(0), z), tlit_neg(y_le_x), leq(cx, cy)}));
  // The other way round: the products are ordered and the factors are not.
  set(y, 3), set(cy, 20), set(cx, 10);
  EXPECT_EQ(bound(z, LT::LE), 1u);
  EXPECT_EQ(lemmas.back(), (Clause{tlit_neg(leq(cx, cy)), y_le_x, leq(num(0), z)}));
  EXPECT_EQ(rules(), std::vector<std::string>(3, "na-mul-bound"));
  EXPECT_EQ(stat("num_bound_lemmas"), "3");
}

TEST_F(Mult, MonotonicityThroughASharedFactorIsCountedAsMonotonicity) {
  const Term_* zx = mul(z, x);
  const Term_* zy = mul(y, z);
  // |z| is the smaller factor of both: B1 = B2 = z, and x < y.
  set(x, 3), set(y, 4), set(z, 2), set(zx, 9), set(zy, 8);
  EXPECT_EQ(ax.make_monotonicity_lemma(zx, zy, lemmas, &proofs), 1u);
  EXPECT_EQ(lemmas.back(), (Clause{leq(z, num(0)), leq(y, x), lt(zx, zy)}));
  EXPECT_EQ(rules(), std::vector<std::string>{"na-mul-bound"});
  EXPECT_EQ(stat("num_bound_lemmas"), "0");
  EXPECT_EQ(stat("num_monotonicity_lemmas"), "1");

  // Without a shared factor, the absolute values order the products.
  const Term_* xy2 = mul(x, y);
  const Term_* w = var("w", m.get_real_type());
  const Term_* zw = mul(z, w);
  lemmas.clear();
  // |w| < |x| and |z| < |y|, but |z·w| = 20 is above |x·y| = 12: all three
  // orders are broken.
  set(w, -1), set(zw, -20), set(xy2, 12);
  EXPECT_EQ(ax.make_monotonicity_lemma(zw, xy2, lemmas, nullptr), 3u);
  const Term_* M1 = m.make_times(num(-1), zw);
  const Term_* abs_w = m.make_times(num(-1), w);
  // Signs B1 = w < 0, A1 = z, B2 = x, A2 = y; then |w| <= |x|, |z| <= |y|.
  EXPECT_EQ(lemmas[0], (Clause{leq(num(0), w), lt(z, num(0)), lt(x, num(0)), lt(y, num(0)), tlit_neg(leq(abs_w, x)),
                               tlit_neg(leq(z, y)), leq(M1, xy2)}))
      << text(lemmas[0]);
  // The strict orders need the factors of the other pair non-zero.
  EXPECT_EQ(lemmas[1], (Clause{leq(num(0), w), leq(z, num(0)), lt(x, num(0)), leq(y, num(0)), leq(x, abs_w),
                               tlit_neg(leq(z, y)), lt(M1, xy2)}))
      << text(lemmas[1]);
  EXPECT_EQ(stat("num_monotonicity_lemmas"), "4");
}

TEST_F(Mult, InitialAxiomsStopAfterTheFirstFamilyUnlessAllAreAsked) {
  // x = 1 and a product of the wrong sign: sign, zero and neutral lemmas
  // all apply; the sign family needs the other product terms' values.
  const Term_* o1 = mul(m.make_times(num(-1), x), m.make_times(num(-1), y));
  set(x, 1), set(y, 2), set(xy, -2), set(o1, 2);
  EXPECT_EQ(ax.make_initial_axioms(false, xy, lemmas, &proofs), 1u);
  EXPECT_EQ(lemmas, LemmaList{{eq(xy, o1)}});
  EXPECT_EQ(rules(), std::vector<std::string>{"na-mul-sign"});
  lemmas.clear();
  unsigned n = ax.make_initial_axioms(true, xy, lemmas, &proofs);
  EXPECT_GT(n, 3u);
  EXPECT_EQ(lemmas.size(), n);
  std::vector<std::string> r = rules();
  EXPECT_EQ(std::set<std::string>(r.begin(), r.end()),
            (std::set<std::string>{"na-mul-sign", "na-mul-zero", "na-mul-neutral", "na-mul-proportionality"}));
  EXPECT_EQ(stat("num_sign_lemmas"), "2");
}

TEST_F(Mult, ZeroLemmasFireWithOneUndecidedConditionAndSquaresHaveTheirOwnSet) {
  // x = 0 undecided, m = 0 false: Z1 forces x != 0 (and Z2 y != 0).
  set(xy, 4);
  EXPECT_EQ(ax.make_zero_lemma(xy, lemmas, nullptr), 2u);
  EXPECT_EQ(lemmas.front(), (Clause{tlit_neg(eq(x, num(0))), eq(xy, num(0))}));
  // m = 0 with both factors undecided: Z3 would have two open atoms.
  lemmas.clear();
  set(xy, 0);
  EXPECT_EQ(ax.make_zero_lemma(xy, lemmas, nullptr), 0u);
  // A square of a negative number that is not positive: Z1 does not apply,
  // S2 does (x < 0 => x·x > 0), and no two-factor sign lemma is tried.
  lemmas.clear();
  set(x, -2), set(xx, -1);
  EXPECT_EQ(ax.make_zero_lemma(xx, lemmas, nullptr), 1u);
  EXPECT_EQ(lemmas, (LemmaList{{leq(num(0), x), lt(num(0), xx)}}));
  lemmas.clear();
  set(xx, 0);
  EXPECT_EQ(ax.make_zero_lemma(xx, lemmas, nullptr), 2u);
  EXPECT_EQ(lemmas.front(), (Clause{tlit_neg(eq(xx, num(0))), eq(x, num(0))}));
}

TEST_F(Mult, TheFilterVetoesTheGroupsItNames) {
  struct Veto : zolt::na::AxiomsFilter {
    bool operator()(const Term_*) override { return true; }
    bool operator()(const Term_*, const Term_*) override { return true; }
    bool operator()(const Term_*, const Term_*, const Term_*) override { return true; }
  } veto;
  ax.set_axioms_filter(&veto);
  set(x, 1), set(y, 2), set(z, 3), set(xy, 5);
  const Term_* zy = mul(z, y);
  EXPECT_EQ(ax.make_initial_axioms(true, xy, lemmas, nullptr), 0u);
  EXPECT_EQ(ax.make_tangent_lemma(xy, QNumber(1), QNumber(2), false, lemmas, nullptr), 0u);
  EXPECT_EQ(ax.make_monotonicity_lemma(xy, zy, lemmas, nullptr), 0u);
  EXPECT_EQ(ax.make_bound_lemma(z, x, y, leq(x, y), LT::LE, mul(z, x), zy, lemmas, nullptr), 0u);
  EXPECT_TRUE(lemmas.empty());
  // The families the non-linear solver calls one by one do not ask it.
  EXPECT_GT(ax.make_neutral_lemma(xy, lemmas, nullptr), 0u);
}

TEST_F(Mult, ALemmaFoldedToNoLiteralIsAnInternalErrorNotAnEmptyClause) {
  // A simplifier that folds every equality to false: the sign lemma m = o
  // would be left empty and refute the whole problem.
  struct FalseEqualities : zolt::TermSimplifier {
    TermManager* m;
    explicit FalseEqualities(TermManager* mgr) : m(mgr) {}
    const Term_* operator()(const zolt::Symbol* s, const std::vector<const Term_*>&) override {
      return m->get_tag(s) == zolt::SymbolTag::EQ ? m->get_false_term() : nullptr;
    }
  } folding(&m);
  const Term_* o1 = mul(m.make_times(num(-1), x), m.make_times(num(-1), y));
  set(x, 1), set(y, 2), set(xy, -2), set(o1, 2);
  TermManager::SimplifierSwitch swap(m, &folding);
  EXPECT_THROW(ax.make_sign_lemma(xy, lemmas, &proofs), zolt::na::AxiomsProvider::error);
  EXPECT_TRUE(lemmas.empty());
  EXPECT_TRUE(proofs.empty());
  EXPECT_EQ(stat("num_sign_lemmas"), "0");
}

TEST_F(Mult, StatisticsComeInTheirOwnOrder) {
  std::vector<std::string> names;
  for (const auto& [n, v] : ax.get_stats()) {
    names.push_back(n);
    EXPECT_EQ(v, "0");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"num_zero_lemmas", "num_sign_lemmas", "num_neutral_lemmas",
                                             "num_proportionality_lemmas", "num_bound_lemmas", "num_tangent_lemmas",
                                             "num_monotonicity_lemmas"}));
}

}  // namespace
}  // namespace na_test
