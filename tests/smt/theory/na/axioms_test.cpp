// The lemma provider: the model test of a lemma, constant literals, the
// refused empty lemma and undefined literal, comparison literals, negation,
// products built as written, proof nodes, and the evaluator over the
// linear solver's model with its cache.

#include "na_test_util.h"

#include "smt/terms/utils/configuration.h"
#include "smt/theory/la/lasolverinterface.h"

#include <memory>

namespace na_test {
namespace {

using zolt::l_False;
using zolt::l_True;
using zolt::l_Undef;
using zolt::mk_tlit;
using zolt::na::AxiomsProvider;

TEST(MayConflict, IsTrueWhenTheLemmaIsViolatedOrForcesItsOneUndecidedAtom) {
  // Implications A => B: polarities (true, false).
  struct Row {
    lbool a, b;
    bool expected;
  } rows[] = {
      {l_True, l_False, true},
      {l_True, l_Undef, true},
      {l_Undef, l_False, true},
      {l_True, l_True, false},
      {l_False, l_False, false},
      {l_False, l_True, false},
      {l_False, l_Undef, false},
      {l_Undef, l_True, false},
      {l_Undef, l_Undef, false},
      // Every value with bit 1 set reads as undefined.
      {l_True, lbool(3), true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(AxiomsProvider::may_conflict(r.a, r.b, true, false), r.expected) << int(r.a) << " " << int(r.b);
  }
  EXPECT_FALSE(AxiomsProvider::may_conflict(l_Undef, l_Undef, l_Undef, true, true, true));
  EXPECT_TRUE(AxiomsProvider::may_conflict(l_True, l_Undef, l_False, true, false, false));
  EXPECT_FALSE(AxiomsProvider::may_conflict(l_True, l_Undef, l_Undef, true, false, false));
  EXPECT_FALSE(AxiomsProvider::may_conflict(l_False, l_True, l_True, true, true, true));
  EXPECT_TRUE(AxiomsProvider::may_conflict(l_True, l_False, l_Undef, l_False, true, false, false, false));
  EXPECT_FALSE(AxiomsProvider::may_conflict(l_True, l_False, l_True, l_False, true, false, false, false));
  EXPECT_FALSE(AxiomsProvider::check_pos(l_Undef, true));
  EXPECT_FALSE(AxiomsProvider::check_pos(l_Undef, false));
  EXPECT_TRUE(AxiomsProvider::check_pos(l_False, false));
}

class Provider : public NaTest {
 protected:
  AxiomsProvider p{&m, &model};
  uint64_t count = 0;
  const TheoryLit x_le_1 = mk_tlit(m.make_leq(x, num(1)));
  const TheoryLit truth = mk_tlit(m.get_true_term());
  const TheoryLit falsity = mk_tlit(m.get_false_term());
};

TEST_F(Provider, ConstantLiteralsAreDroppedWhenFalseAndDiscardTheLemmaWhenTrue) {
  struct Row {
    const char* what;
    TheoryLit constant;
    bool discards;
  } rows[] = {
      {"true", truth, true},
      {"not true", zolt::tlit_neg(truth), false},
      {"false", falsity, false},
      {"not false", zolt::tlit_neg(falsity), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    lemmas.assign(1, Clause{x_le_1});  // a lemma kept before stays as it was
    for (zolt::na::NaProof* q : proofs) {
      zolt::proof::release(q);
    }
    proofs.clear();
    count = 0;
    p.begin_lemma(lemmas);
    p.lemma_add_lit(r.constant);
    p.lemma_add_lit(zolt::tlit_neg(x_le_1));
    p.end_lemma<zolt::na::ExpLemma>(count, &proofs);
    if (r.discards) {
      EXPECT_EQ(lemmas, LemmaList{Clause{x_le_1}});
      EXPECT_EQ(count, 0u);
      EXPECT_TRUE(proofs.empty());
    } else {
      EXPECT_EQ(lemmas, (LemmaList{Clause{x_le_1}, Clause{zolt::tlit_neg(x_le_1)}}));
      EXPECT_EQ(count, 1u);
      ASSERT_EQ(proofs.size(), 1u);
      EXPECT_EQ(proofs[0]->clause, Clause{zolt::tlit_neg(x_le_1)});
      EXPECT_STREQ(proofs[0]->get_external_name(), "na-exp");
    }
  }
  // Without a proof list the lemma is still counted.
  p.begin_lemma(lemmas);
  p.lemma_add_lit(x_le_1);
  p.end_lemma<zolt::na::SinLemma>(count, nullptr);
  EXPECT_EQ(lemmas.back(), Clause{x_le_1});
}

TEST_F(Provider, ALemmaWhoseLiteralsWereAllFalseIsAnInternalErrorAndNeverQueued) {
  p.begin_lemma(lemmas);
  p.lemma_add_lit(falsity);
  p.lemma_add_lit(zolt::tlit_neg(truth));
  EXPECT_THROW(p.end_lemma<zolt::na::PiBoundsLemma>(count, &proofs), AxiomsProvider::error);
  // The empty clause would refute the whole problem.
  EXPECT_TRUE(lemmas.empty());
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(proofs.empty());
  // The provider is idle again: a literal without an open lemma goes nowhere.
  p.lemma_add_lit(x_le_1);
  EXPECT_TRUE(lemmas.empty());
}

TEST_F(Provider, ComparisonsAreBuiltOnLessOrEqualAndEqualityAndNotEqualHasNoLiteral) {
  struct Row {
    zolt::na::Relation rel;
    TheoryLit expected;
  } rows[] = {
      {LT::LT, mk_tlit(m.make_leq(y, x), true)}, {LT::LE, mk_tlit(m.make_leq(x, y))},
      {LT::EQ, mk_tlit(m.make_equal(x, y))},     {LT::GE, mk_tlit(m.make_leq(y, x))},
      {LT::GT, mk_tlit(m.make_leq(x, y), true)}, {LT::NEQ, zolt::tlit_Undef},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(p.make_op(r.rel, x, y), r.expected) << r.rel;
  }
  // That undefined literal is refused, not dropped: the lemma would say more
  // than was meant.
  p.begin_lemma(lemmas);
  EXPECT_THROW(p.lemma_add_lit(p.make_op(LT::NEQ, x, y)), AxiomsProvider::error);
  lemmas.clear();
  p.lemma_add_lit(x_le_1);
  EXPECT_TRUE(lemmas.empty());
}

TEST_F(Provider, NegationGoesThroughSumsAndIntoANumeralFirstFactor) {
  const Term_* neg_x = m.make_times(num(-1), x);
  EXPECT_EQ(p.make_neg(x), neg_x);
  EXPECT_EQ(p.make_neg(num(3, 2)), num(-3, 2));
  const Term_* sum = m.make_plus(x, mul(num(2), y));
  EXPECT_EQ(p.make_neg(sum), m.make_plus(neg_x, mul(num(-2), y)));
  // The product is built as written, not folded into -2·y by the simplifier.
  const Term_* neg = p.make_neg(mul(num(2), mul(x, y)));
  EXPECT_EQ(neg, mul(num(-2), mul(x, y)));
}

TEST_F(Provider, ProductsAreBuiltAsWrittenAndTheSimplificationSwitchComesBack) {
  const Term_* six = p.make_mul(num(2), num(3));
  EXPECT_NE(six, num(6));
  EXPECT_EQ(m.get_tag(six->get_symbol()), zolt::SymbolTag::TIMES);
  EXPECT_TRUE(m.simplify_enabled());
  // Also when building the product fails.
  const Term_* b = var("b", m.get_bool_type());
  EXPECT_THROW(p.make_mul(b, x), zolt::Exception);
  EXPECT_TRUE(m.simplify_enabled());
  m.set_simplify_enabled(false);
  p.make_mul(x, y);
  EXPECT_FALSE(m.simplify_enabled());
}

TEST(NaProofs, EachFamilyNamesItsRuleAndOwnsACopyOfItsClause) {
  Clause c{2, 4};
  auto name = [&](auto* proof) {
    std::unique_ptr<zolt::na::NaProof> owned(proof);
    EXPECT_EQ(owned->clause, c);
    EXPECT_EQ(owned->refcount, 1);
    return std::string(owned->get_external_name());
  };
  using namespace zolt::na;
  EXPECT_EQ(name(new MulSignLemma(c)), "na-mul-sign");
  EXPECT_EQ(name(new MulZeroLemma(c)), "na-mul-zero");
  EXPECT_EQ(name(new MulNeutralLemma(c)), "na-mul-neutral");
  EXPECT_EQ(name(new MulProportionalityLemma(c)), "na-mul-proportionality");
  EXPECT_EQ(name(new MulBoundLemma(c)), "na-mul-bound");
  EXPECT_EQ(name(new MulTangentLemma(c)), "na-mul-tangent");
  EXPECT_EQ(name(new MulMonotonicityLemma(c)), "na-mul-monotonicity");
  EXPECT_EQ(name(new ExpLemma(c)), "na-exp");
  EXPECT_EQ(name(new SinLemma(c)), "na-sin");
  EXPECT_EQ(name(new PiBoundsLemma(c)), "na-pi-bound");
}

// A linear solver whose model values are given by the test, counting how
// often each term is asked for.
class GivenModelLa : public zolt::LaSolverInterface {
 public:
  GivenModelLa(zolt::Configuration& cfg, TermManager* m) : LaSolverInterface(&cfg.theory.la, m) {}
  const Term_* get_model_value(const Term_* t) override {
    ++asked[t];
    auto it = answers.find(t);
    return it == answers.end() ? nullptr : it->second;
  }
  std::map<const Term_*, const Term_*> answers;
  std::map<const Term_*, int> asked;
};

TEST_F(NaTest, TheLinearEvaluatorCachesValuesAndMissesUntilReset) {
  zolt::Configuration cfg;
  GivenModelLa la(cfg, &m);
  zolt::na::LinearModelEvaluator eval(&m, &la);
  const Term_* w = var("w", m.get_real_type());
  la.answers[x] = num(-3);
  la.answers[y] = num(2);
  la.answers[w] = x;  // not a numeral: no value
  QNumber v;
  ASSERT_TRUE(eval.get_model(x, v));
  EXPECT_EQ(v, QNumber(-3));
  EXPECT_FALSE(eval.get_model(w, v));
  EXPECT_FALSE(eval.get_model(z, v));
  EXPECT_FALSE(eval.get_model(w, v));
  EXPECT_FALSE(eval.get_model(z, v));
  ASSERT_TRUE(eval.get_model(x, v));
  EXPECT_EQ(la.asked, (std::map<const Term_*, int>{{x, 1}, {w, 1}, {z, 1}}));
  ASSERT_TRUE(eval.get_model(num(7, 3), v));
  EXPECT_EQ(v, QNumber(7, 3));
  EXPECT_EQ(la.asked.count(num(7, 3)), 0u);

  // Comparisons, also of absolute values; no value on a side is undefined,
  // and the right side is not asked for when the left has none.
  EXPECT_EQ(eval.cmp_model(x, y, LT::LT, false), l_True);
  EXPECT_EQ(eval.cmp_model(x, y, LT::GT, true), l_True);
  EXPECT_EQ(eval.cmp_model(x, num(3), LT::EQ, true), l_True);
  EXPECT_EQ(eval.cmp_model(x, num(3), LT::NEQ, false), l_True);
  EXPECT_EQ(eval.cmp_model(y, num(2), LT::GE, false), l_True);
  EXPECT_EQ(eval.cmp_model(y, num(2), LT::LE, false), l_True);
  EXPECT_EQ(eval.cmp_model(y, num(2), LT::GT, false), l_False);
  EXPECT_EQ(eval.cmp_model(y, w, LT::EQ, false), l_Undef);
  const Term_* fresh = var("fresh", m.get_real_type());
  EXPECT_EQ(eval.cmp_model(z, fresh, LT::EQ, false), l_Undef);
  EXPECT_EQ(la.asked.count(fresh), 0u);
  EXPECT_EQ(eval.cmp_model(x, y, LT::NONE, false), l_Undef);

  // A new model: everything is asked again.
  la.answers[z] = num(5);
  eval.reset();
  ASSERT_TRUE(eval.get_model(z, v));
  EXPECT_EQ(v, QNumber(5));
  EXPECT_TRUE(eval.get_model(x, v));
  EXPECT_EQ(la.asked[x], 2);
  EXPECT_EQ(la.asked[z], 2);
}

}  // namespace
}  // namespace na_test
