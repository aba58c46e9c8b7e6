// The theory atom classifier over the atom classifier's groups: statuses by
// added terms and symbols against a naive evaluation, the sides of lemma
// atoms, temporary atoms, the flipped view; the equality interpolation
// map's replay; and interpolation by equality substitution.
#include "smt/dpll/theory_test_util.h"

#include "smt/dpll/dpllclause.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/classifier.h"
#include "smt/itp/eqsubstinterpolator.h"
#include "smt/itp/theoryatomclassifier.h"

#include <random>
#include <set>
#include <sstream>
#include <tuple>

using namespace theory_test;
using zolt::mk_tlit;
namespace itp = zolt::itp;

namespace {

TEST(TheoryAtomClassifier, StatusesBySidesOfTermsAndSymbols) {
  Terms t;
  TermManager& m = t.m;
  itp::AtomClassifier c_groups(&m);
  itp::TheoryAtomClassifier c(&c_groups);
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

// An engine with two groups, A = {0}: a and p are of A only, b of B only,
// s, f and q of both.
struct TacGroups : ::testing::Test {
  Terms t;
  TermManager& m = t.m;
  zolt::Configuration cfg;
  zolt::DpllSolver engine{&cfg.dpll, &m};
  itp::AtomClassifier groups{&m};
  const Term_* a = t.cnst("a", t.U);
  const Term_* b = t.cnst("b", t.U);
  const Term_* s = t.cnst("s", t.U);
  const zolt::Symbol* f = m.make_symbol("f", t.fn({t.U}, t.U));
  const Term_* fs = m.make_term(f, {s});

  int var(const Term_* atom) {
    int v = -1;
    engine.make_proxy(atom, &v);
    return v;
  }
  void SetUp() override {
    groups.set_dpll(&engine);
    groups.new_group_index();
    groups.new_group_index();
    groups.add_atom(var(t.pred("p", a)), 0);
    groups.add_atom(var(m.make_equal(fs, s)), 0);
    groups.add_atom(var(t.pred("q", s)), 0);
    groups.add_atom(var(t.pred("q", b)), 1);
    groups.add_atom(var(m.make_equal(fs, s)), 1);
    groups.set_A_groups({0});
  }
  zolt::dpll::Clause* clause(std::vector<zolt::dpll::Lit> lits) {
    return zolt::dpll::Clause_new(false, 0, lits, false, false);
  }
};

TEST_F(TacGroups, AtomsTakeTheSideOfTheirGroupsElseOfTheirSymbols) {
  itp::TheoryAtomClassifier c(&groups);
  const Term_* pa = t.pred("p", a);
  const Term_* shared_eq = m.make_equal(fs, s);
  const Term_* qs_only = t.pred("q", m.make_term(f, {s}));  // unregistered, symbols of both sides
  const Term_* pfa = t.pred("p", m.make_term(f, {a}));      // unregistered, A symbols only
  const Term_* mixed = m.make_equal(a, m.make_term(f, {b}));
  const Term_* bt = t.pred("q", a);
  for (const Term_* x : {qs_only, pfa, mixed, bt}) {
    var(x);
  }
  groups.add_btpoint_atom(var(bt));
  groups.set_A_groups({0});
  zolt::dpll::Clause* lemma =
      clause({zolt::dpll::mk_lit(var(pa)), zolt::dpll::mk_lit(var(shared_eq), true), zolt::dpll::mk_lit(var(qs_only)),
              zolt::dpll::mk_lit(var(pfa)), zolt::dpll::mk_lit(var(mixed)), zolt::dpll::mk_lit(var(bt))});
  c.add_clause(*lemma, false);
  EXPECT_EQ(c.classify_atom(pa), itp::A_LOCAL);
  EXPECT_EQ(c.classify_atom(shared_eq), itp::B_LOCAL) << "of both groups: B wins";
  EXPECT_EQ(c.classify_atom(qs_only), itp::B_LOCAL) << "pure on both sides: B";
  EXPECT_EQ(c.classify_atom(pfa), itp::A_LOCAL);
  EXPECT_EQ(c.classify_atom(mixed), itp::UNKNOWN) << "a mixed atom goes nowhere";
  EXPECT_EQ(c.classify_atom(bt), itp::UNKNOWN) << "backtrack-point atoms are skipped";
  // b reached no side: the mixed atom is unknown to the theory.
  EXPECT_EQ(c.classify(mixed, false), itp::UNKNOWN);
  EXPECT_EQ(c.to_str(c.classify(m.make_term(f, {a}), false)), "A_LOCAL");
  EXPECT_FALSE(c.add_mixed_interface_equality(var(pa))) << "an atom of A";
  EXPECT_FALSE(c.add_mixed_interface_equality(var(pfa))) << "not an equality";
  EXPECT_FALSE(c.add_mixed_interface_equality(var(shared_eq))) << "an atom of both";
  EXPECT_EQ(c.classify_atom(a), itp::A_LOCAL) << "nothing added to B by the refusals";
  EXPECT_EQ(c.classify_atom(m.make_term(f, {b})), itp::UNKNOWN);

  // The same lemma inside an ie-local proof: its positive mixed equality is
  // split, its A-pure side to A and the other to B.
  itp::TheoryAtomClassifier ie(&groups);
  ie.add_clause(*lemma, true);
  EXPECT_EQ(ie.classify_atom(a), itp::A_LOCAL);
  EXPECT_EQ(ie.classify_atom(m.make_term(f, {b})), itp::B_LOCAL);
  EXPECT_EQ(ie.classify(mixed, false), itp::AB_MIXED);
  zolt::dpll::Clause_release(lemma);
}

TEST_F(TacGroups, MixedSubtermsPureOnBothSidesBecomeCommon) {
  // r(a, b, s): a is of A only, b of B only, s of both.
  const zolt::Symbol* r = m.make_symbol("r", t.fn({t.U, t.U, t.U}, t.B));
  const Term_* mixed = m.make_term(r, {a, b, s});
  const Term_* qs = t.pred("q", s);
  zolt::dpll::Clause* alone = clause({zolt::dpll::mk_lit(var(mixed))});
  zolt::dpll::Clause* after_qs = clause({zolt::dpll::mk_lit(var(qs)), zolt::dpll::mk_lit(var(mixed), true)});
  groups.set_A_groups({0});
  itp::TheoryAtomClassifier c(&groups);
  c.add_clause(*alone, false);
  EXPECT_EQ(c.classify_atom(mixed), itp::UNKNOWN);
  EXPECT_EQ(c.classify(s, false), itp::AB_COMMON) << "pure on both sides: made common";
  EXPECT_EQ(c.classify_atom(a), itp::UNKNOWN);
  EXPECT_EQ(c.classify_atom(b), itp::UNKNOWN);
  // q(s) is of A and puts s there first: s is then known and stays A-local.
  itp::TheoryAtomClassifier c2(&groups);
  c2.add_clause(*after_qs, false);
  EXPECT_EQ(c2.classify(s, false), itp::A_LOCAL);
  zolt::dpll::Clause_release(alone);
  zolt::dpll::Clause_release(after_qs);
}

TEST_F(TacGroups, TemporaryAtomsLastOneQuery) {
  const Term_* qb = t.pred("q", b);
  const Term_* fresh = t.pred("p", s);
  const int vf = var(fresh);
  itp::TheoryAtomClassifier c(&groups);
  c.add_B_atom(fresh);
  EXPECT_TRUE(groups.atom_is_of_B(vf)) << "the Boolean side sees the theory's B atom";
  EXPECT_FALSE(groups.atom_is_of_A(vf));
  c.add_A_atom(qb);
  EXPECT_TRUE(groups.atom_is_of_A(var(qb)));
  groups.clear_temporary_atoms();
  EXPECT_FALSE(groups.atom_is_of_B(vf));
  EXPECT_FALSE(groups.atom_is_of_A(var(qb)));
  c.add_B_atom(fresh);
  groups.set_A_groups({0});
  EXPECT_FALSE(groups.atom_is_of_B(vf)) << "a new query forgets them";
  // A term without a variable only joins the theory side.
  const Term_* novar = t.pred("r", s);
  c.add_A_atom(novar);
  EXPECT_EQ(c.classify_atom(novar), itp::A_LOCAL);
  EXPECT_EQ(engine.proxy_for_term(novar), -1);
}

// Terms over constants k0..k3, a unary g and a binary h of U, with term
// if-then-elses and numerals of R.
struct TacRandom {
  Terms t;
  TermManager& m = t.m;
  std::vector<const Term_*> leaves;
  const zolt::Symbol* g = m.make_symbol("g", t.fn({t.U}, t.U));
  const zolt::Symbol* h = m.make_symbol("h", t.fn({t.U, t.U}, t.U));
  const Term_* cond = t.cnst("cond", t.B);
  std::mt19937 rng;

  explicit TacRandom(unsigned seed) : rng(seed) {
    for (int i = 0; i < 4; ++i) {
      leaves.push_back(t.cnst(("k" + std::to_string(i)).c_str(), t.U));
    }
  }
  // Operands are drawn one per statement, so that a seed makes the same
  // term whatever order the compiler evaluates arguments in.
  const Term_* term(int depth) {
    const unsigned r = rng() % 6;
    if (depth == 0 || r < 2) {
      return leaves[rng() % leaves.size()];
    }
    if (r == 2) {
      return m.make_term(g, {term(depth - 1)});
    }
    if (r == 3) {
      const Term_* a = term(depth - 1);
      return m.make_term_ite(cond, a, term(depth - 1));
    }
    return m.make_term(h, {term(depth - 1), term(depth - 1)});
  }
  const Term_* atom(int depth) {
    if (rng() % 2 == 0) {
      return term(depth);
    }
    const Term_* a = term(depth);
    return m.make_equal(a, term(depth));
  }
};

// The status of a term by explicit sides: the side sets are computed from
// the added terms here, walking every path.
struct TacNaive {
  TermManager& m;
  std::set<const Term_*> terms[2];
  std::set<const zolt::Symbol*> symbols[2];
  void add(const Term_* t, int side) {
    terms[side].insert(t);
    if (m.is_term_ite(t->get_symbol())) {
      return;
    }
    symbols[side].insert(t->get_symbol());
    for (const Term_* c : *t) {
      add(c, side);
    }
  }
  // Pairs of (in A, in B) for every unit of the term.
  void units(const Term_* t, bool strict, std::vector<std::pair<bool, bool>>& out) {
    if (m.is_term_ite(t->get_symbol())) {
      out.push_back({terms[0].count(t) != 0, terms[1].count(t) != 0});
      return;
    }
    if (strict || !m.is_interpreted(t->get_symbol())) {
      out.push_back({symbols[0].count(t->get_symbol()) != 0, symbols[1].count(t->get_symbol()) != 0});
    }
    for (const Term_* c : *t) {
      units(c, strict, out);
    }
  }
  int classify(const Term_* t, bool strict) {
    std::vector<std::pair<bool, bool>> u;
    units(t, strict, u);
    bool all_a = true, all_b = true;
    for (auto [in_a, in_b] : u) {
      if (!in_a && !in_b) {
        return itp::UNKNOWN;
      }
      all_a &= in_a;
      all_b &= in_b;
    }
    return all_a && all_b ? itp::AB_COMMON : all_a ? itp::A_LOCAL : all_b ? itp::B_LOCAL : itp::AB_MIXED;
  }
};

TEST(TheoryAtomClassifier, ClassifyMatchesANaiveEvaluationAndFlipMirrorsIt) {
  auto swap = [](int s) { return s == itp::A_LOCAL ? itp::B_LOCAL : s == itp::B_LOCAL ? itp::A_LOCAL : s; };
  for (unsigned seed = 1; seed <= 20; ++seed) {
    TacRandom r(seed);
    itp::AtomClassifier groups(&r.m);
    itp::TheoryAtomClassifier c(&groups);
    TacNaive naive{r.m, {}, {}};
    naive.add(r.m.get_true_term(), 0);
    naive.add(r.m.get_true_term(), 1);
    for (int i = 0; i < 4; ++i) {
      const Term_* x = r.atom(3);
      const int side = static_cast<int>(r.rng() % 2);
      side == 0 ? c.add_A_atom(x) : c.add_B_atom(x);
      naive.add(x, side);
    }
    const itp::TheoryAtomClassifier flipped = c.flip();
    for (int i = 0; i < 30; ++i) {
      const Term_* x = r.atom(4);
      for (bool strict : {false, true}) {
        ASSERT_EQ(c.classify(x, strict), naive.classify(x, strict)) << seed << " " << x->to_str() << " " << strict;
        EXPECT_EQ(flipped.classify(x, strict), swap(c.classify(x, strict)));
      }
      const int st = c.classify_atom(x);
      EXPECT_EQ(st, naive.terms[0].count(x) && naive.terms[1].count(x) ? itp::AB_COMMON
                    : naive.terms[0].count(x)                          ? itp::A_LOCAL
                    : naive.terms[1].count(x)                          ? itp::B_LOCAL
                                                                       : itp::UNKNOWN);
      EXPECT_EQ(flipped.classify_atom(x) == itp::B_LOCAL, st == itp::A_LOCAL);
      EXPECT_EQ(flipped.classify_atom(x), swap(st));
      EXPECT_EQ(flipped.classify_symbol(x->get_symbol()), swap(c.classify_symbol(x->get_symbol())));
    }
    EXPECT_EQ(flipped.get_classifier(), &groups);
  }
}

// Counts what reaches each side.
struct TacCounting : itp::TheoryAtomClassifier {
  using TheoryAtomClassifier::TheoryAtomClassifier;
  int a_calls = 0, b_calls = 0;
  void add_A_atom(const Term_* t) override {
    ++a_calls;
    TheoryAtomClassifier::add_A_atom(t);
  }
  void add_B_atom(const Term_* t) override {
    ++b_calls;
    TheoryAtomClassifier::add_B_atom(t);
  }
};

TEST(EqItpMap, ReplaysEveryEntryIntoANewlyAttachedClassifier) {
  Terms t;
  TermManager& m = t.m;
  itp::AtomClassifier groups(&m);
  const Term_* x = t.cnst("x", t.U);
  const Term_* y = t.cnst("y", t.U);
  const Term_* z = t.cnst("z", t.U);
  const Term_* w = t.cnst("w", t.U);
  const Term_* c1 = t.cnst("c1", t.U);
  const Term_* c2 = t.cnst("c2", t.U);
  itp::EqItpMap map(&m);
  map.insert(m.make_equal(x, y), {x, y, c1});
  map.insert(m.make_equal(z, w), {z, w, c2});
  TacCounting c(&groups);
  const int base_a = c.a_calls, base_b = c.b_calls;
  map.set_classifier(&c);
  EXPECT_EQ(c.a_calls - base_a, 2);
  EXPECT_EQ(c.b_calls - base_b, 2);
  for (auto [p, q, mid] : {std::tuple{x, y, c1}, std::tuple{z, w, c2}}) {
    EXPECT_EQ(c.classify_atom(zolt::make_interface_equality(&m, p, mid)), itp::A_LOCAL);
    EXPECT_EQ(c.classify_atom(zolt::make_interface_equality(&m, q, mid)), itp::B_LOCAL);
  }
  map.set_classifier(&c);
  EXPECT_EQ(c.a_calls - base_a, 2) << "the attached classifier gets nothing again";
  // The same key twice: one entry, the second value, both told.
  map.insert(m.make_equal(x, y), {x, y, c2});
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.find(m.make_equal(x, y))->C_term, c2);
  EXPECT_EQ(c.a_calls - base_a, 3);
  map.set_classifier(nullptr);
  const Term_* d1 = t.cnst("d1", t.U);
  map.insert(m.make_equal(x, z), {z, x, d1});
  EXPECT_EQ(c.a_calls - base_a, 3) << "detached";
  EXPECT_EQ(c.classify_atom(zolt::make_interface_equality(&m, z, d1)), itp::UNKNOWN);

  std::ostringstream out;
  map.debug_dump(out);
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("BEGING EQ ITP MAP\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n    A: z\n    B: x\n    C: d1\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 15), "END EQ ITP MAP\n");
  EXPECT_NE(map.get_simplifier(), nullptr);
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
  itp::AtomClassifier c_groups{&m};
  itp::TheoryAtomClassifier c{&c_groups};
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

TEST_F(EqSubstTest, PassesFollowAChainOfSubstitutionsWithinTheBound) {
  // k0 = s1, k1 = f(k0), ..., k4 = f(k3): each pass replaces one more
  // constant, and the last pass of the longest such chain still fits in
  // the bound of one pass per literal and one more.
  std::vector<const Term_*> k;
  std::vector<zolt::TheoryLit> lits;
  for (int i = 0; i < 5; ++i) {
    k.push_back(t.cnst(("k" + std::to_string(i)).c_str(), t.U));
    c.add_A_atom(k.back());
    lits.push_back(mk_tlit(eq(k[i], i == 0 ? s1 : fa(k[i - 1]))));
  }
  const Term_* itp = esi.inline_equalities(lits);
  ASSERT_NE(itp, nullptr);
  EXPECT_EQ(c.classify(itp, false), itp::AB_COMMON);
  // A literal that never becomes shared makes the search stop with
  // nothing once the substitutions settle.
  const zolt::Symbol* g = m.make_symbol("g", t.fn({t.U}, t.U));
  c.add_A_atom(m.make_term(g, {a1}));
  lits.push_back(mk_tlit(eq(m.make_term(g, {k[4]}), s1), true));
  EXPECT_EQ(esi.inline_equalities(lits), nullptr);
}

}  // namespace
