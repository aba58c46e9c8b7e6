// The theory atom classifier's statuses by added terms and symbols, and
// interpolation by equality substitution over them.
#include "smt/dpll/theory_test_util.h"

#include "smt/itp/eqsubstinterpolator.h"
#include "smt/itp/theoryatomclassifier.h"

using namespace theory_test;
using zolt::mk_tlit;
namespace itp = zolt::itp;

namespace {

TEST(TheoryAtomClassifier, StatusesBySidesOfTermsAndSymbols) {
  Terms t;
  TermManager& m = t.m;
  itp::TheoryAtomClassifier c(&m);
  const Term_* x = t.cnst("x", t.R);
  const Term_* y = t.cnst("y", t.R);
  EXPECT_EQ(c.classify_atom(m.get_true_term()), itp::AB_COMMON);
  EXPECT_EQ(c.classify_atom(x), itp::UNKNOWN);
  EXPECT_EQ(c.classify(m.make_number(3), false), itp::AB_COMMON);
  EXPECT_EQ(c.classify(x, false), itp::UNKNOWN);
  c.add_A_atom(m.make_leq(x, y));
  const Term_* x1 = m.make_plus(x, m.make_number(1));
  EXPECT_EQ(c.classify(x1, false), itp::A_LOCAL);
  EXPECT_EQ(c.classify(x1, true), itp::UNKNOWN);
  EXPECT_EQ(c.classify_atom(m.make_leq(x, y)), itp::A_LOCAL);

  const Term_* a = t.cnst("a", t.U);
  const Term_* b = t.cnst("b", t.U);
  const Term_* d = t.cnst("d", t.U);
  const zolt::Symbol* f = m.make_symbol("f", t.fn({t.U, t.U}, t.U));
  c.add_A_atom(m.make_equal(a, b));
  c.add_B_atom(m.make_equal(b, d));
  EXPECT_EQ(c.classify(b, false), itp::AB_COMMON);
  EXPECT_EQ(c.classify_atom(b), itp::AB_COMMON);
  EXPECT_EQ(c.classify_atom(m.make_equal(b, d)), itp::B_LOCAL);
  const Term_* fad = m.make_term(f, {a, d});
  EXPECT_EQ(c.classify(fad, false), itp::UNKNOWN);
  const Term_* fbb = m.make_term(f, {b, b});
  c.add_A_atom(fbb);
  c.add_B_atom(fbb);
  EXPECT_EQ(c.classify(fad, false), itp::AB_MIXED);
  // A term if-then-else counts as a whole, by the terms added.
  const Term_* ite = m.make_term_ite(t.cnst("p", t.B), a, d);
  EXPECT_EQ(c.classify(ite, false), itp::UNKNOWN);
  c.add_B_atom(m.make_equal(ite, b));
  EXPECT_EQ(c.classify(m.make_term(f, {ite, b}), false), itp::B_LOCAL);
  EXPECT_EQ(c.to_str(7), "UNKNOWN");
  EXPECT_EQ(c.to_str(itp::AB_MIXED), "AB_MIXED");
}

TEST(TheoryAtomClassifier, CommonStatus) {
  using C = itp::TheoryAtomClassifier;
  const int rows[][3] = {
      {itp::A_LOCAL, itp::B_LOCAL, itp::UNKNOWN},       {itp::AB_COMMON, itp::B_LOCAL, itp::B_LOCAL},
      {itp::UNKNOWN, itp::AB_MIXED, itp::AB_MIXED},     {itp::A_LOCAL, itp::AB_COMMON, itp::A_LOCAL},
      {itp::A_LOCAL, itp::A_LOCAL, itp::A_LOCAL},       {itp::UNKNOWN, itp::AB_COMMON, itp::UNKNOWN},
      {itp::AB_COMMON, itp::AB_COMMON, itp::AB_COMMON},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(C::get_common_status(r[0], r[1]), r[2]) << r[0] << " " << r[1];
  }
}

// Whether sub occurs in t.
bool esi_contains(const Term_* t, const Term_* sub) {
  if (t == sub) {
    return true;
  }
  for (const Term_* c : *t) {
    if (esi_contains(c, sub)) {
      return true;
    }
  }
  return false;
}

struct EqSubstTest : ::testing::Test {
  Terms t;
  TermManager& m = t.m;
  itp::TheoryAtomClassifier c{&m};
  const Term_* s1 = t.cnst("s1", t.U);
  const Term_* s2 = t.cnst("s2", t.U);
  const Term_* a1 = t.cnst("a1", t.U);
  const Term_* a2 = t.cnst("a2", t.U);
  const Term_* b1 = t.cnst("b1", t.U);
  const zolt::Symbol* f = m.make_symbol("f", t.fn({t.U}, t.U));
  itp::EqSubstInterpolator esi{&m, &c};

  void SetUp() override {
    // s1, s2 and f are shared; a1, a2 belong to A, b1 to B.
    for (const Term_* x : {s1, s2, m.make_term(f, {s1})}) {
      c.add_A_atom(x);
      c.add_B_atom(x);
    }
    c.add_A_atom(m.make_equal(a1, a2));
    c.add_B_atom(b1);
  }
  const Term_* eq(const Term_* p, const Term_* q) { return m.make_equal(p, q); }
  const Term_* fa(const Term_* x) { return m.make_term(f, {x}); }
};

TEST_F(EqSubstTest, SharedLiteralsAreTheirConjunction) {
  const Term_* neg = m.make_not(eq(fa(s1), s2));
  const Term_* itp = esi.inline_equalities({mk_tlit(eq(s1, s2)), mk_tlit(eq(fa(s1), s2), true)});
  ASSERT_NE(itp, nullptr);
  EXPECT_EQ(c.classify(itp, false), itp::AB_COMMON);
  EXPECT_TRUE(esi_contains(itp, neg));
  EXPECT_TRUE(esi_contains(itp, eq(s1, s2)));
}

TEST_F(EqSubstTest, LocalConstantsAreReplacedBySharedTerms) {
  // a1 = s1 and not f(a1) = s2: the A side says not f(s1) = s2.
  const Term_* itp = esi.get_interpolant({mk_tlit(eq(a1, s1)), mk_tlit(eq(fa(a1), s2), true)},
                                         {mk_tlit(eq(fa(s1), b1)), mk_tlit(eq(b1, s2))});
  ASSERT_NE(itp, nullptr);
  EXPECT_EQ(c.classify(itp, false), itp::AB_COMMON);
  EXPECT_TRUE(esi_contains(itp, m.make_not(eq(fa(s1), s2))));
  // A constant inside the term it equals is not replaced: a1 = f(a1)
  // leaves f(a1) local, so A gives nothing and B is used, negated; there
  // the substituted equality f(s1) = s2 is shared.
  c.add_A_atom(eq(a1, fa(a1)));
  const Term_* by_b = esi.get_interpolant({mk_tlit(eq(a1, fa(a1))), mk_tlit(eq(fa(a1), s2), true)},
                                          {mk_tlit(eq(b1, s1)), mk_tlit(eq(fa(b1), s2))});
  ASSERT_NE(by_b, nullptr);
  EXPECT_EQ(by_b->get_symbol(), m.get_not_symbol());
  EXPECT_TRUE(esi_contains(by_b, eq(fa(s1), s2)));
  EXPECT_EQ(c.classify(by_b, false), itp::AB_COMMON);
  // Neither side: null.
  EXPECT_EQ(esi.get_interpolant({mk_tlit(eq(a1, a2))}, {mk_tlit(eq(b1, s1), true)}), nullptr);
}

TEST_F(EqSubstTest, ContradictoryEqualitiesGiveFalse) {
  const Term_* one = m.make_number(1);
  const Term_* two = m.make_number(2);
  const Term_* x = t.cnst("xr", t.R);
  c.add_A_atom(x);
  EXPECT_EQ(esi.get_interpolant({mk_tlit(eq(x, one)), mk_tlit(eq(x, two))}, {}), m.get_false_term());
}

}  // namespace
