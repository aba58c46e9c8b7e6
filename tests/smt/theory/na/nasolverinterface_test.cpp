// The non-linear solver driven directly over a real LA solver: product
// registration and its undoing, the term operations, the proxies of the
// nested check and the constraints it asserts, lemma hand-out with its
// flags and proofs, and the check's protocol.

#include "smt/api/environment.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/dpll/theory_test_util.h"
#include "smt/theory/la/lasolverinterface.h"
#include "smt/theory/na/nasolverinterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

using namespace theory_test;
using zolt::mk_tlit;
using zolt::NaSolverInterface;
using zolt::QNumber;
using zolt::TheoryLit;

namespace {

// Records what the nested check asserts.
class RecordingEnv : public zolt::Environment {
 public:
  RecordingEnv(zolt::Configuration* c, zolt::TermManager* m, std::vector<const Term_*>* log)
      : Environment(c, m, true), log_(log) {}
  void assert_formula(const Term_* t) override {
    log_->push_back(t);
    Environment::assert_formula(t);
  }

 private:
  std::vector<const Term_*>* log_;
};

class RecordingNa : public NaSolverInterface {
 public:
  using NaSolverInterface::NaSolverInterface;
  zolt::Environment* create_environment(zolt::Configuration* c, zolt::TermManager* m) override {
    return new RecordingEnv(c, m, &asserted);
  }
  std::vector<const Term_*> asserted;
};

class NaSolverTest : public ::testing::Test {
 protected:
  NaSolverTest() {
    // As in a solver instance: the simplifier folds 1·x to x.
    t.m.set_simplifier(&simp);
    t.m.set_simplify_enabled(true);
    logger.set_verbosity(2);
    logger.enable_section("NA");
    la = std::make_unique<zolt::LaSolverInterface>(&cfg.theory.la, &t.m);
    na = std::make_unique<RecordingNa>(&cfg.theory.na, &t.m, la.get());
    na->set_logger(&logger);
    logger.set_stream(log_text);
  }

  const Term_* num(long n, long d = 1) { return t.m.make_number(QNumber(n, d)); }
  const Term_* mul(const Term_* a, const Term_* b) { return t.m.make_times(a, b); }
  const Term_* leq(const Term_* a, const Term_* b) { return t.m.make_leq(a, b); }
  const Term_* eq(const Term_* a, const Term_* b) { return t.m.make_equal(a, b); }

  void tell(const Term_* a) {
    la->tell_atom(a);
    na->tell_atom(a);
  }
  // Both solvers take the literal at a new level; the LA check makes
  // the linear model.
  void assume(const Term_* a, bool neg = false) {
    la->new_decision_level();
    na->new_decision_level();
    ASSERT_TRUE(la->assume(mk_tlit(a, neg)));
    na->assume(mk_tlit(a, neg));
  }
  // The count of the monomial of product m in the entry of v.
  std::size_t monomial_count(const Term_* v, const Term_* m) {
    m = NaSolverInterface::MulVisitor(na.get(), true, nullptr).remove_constant_factors(m);
    auto it = na->get_var2monomial().find(v);
    return it == na->get_var2monomial().end() ? 0 : it->second.count(m);
  }
  std::string text(const zolt::na::Clause& c) {
    std::string s = "[";
    for (TheoryLit l : c) {
      s += zolt::tlit_negated(l) ? " (not " + zolt::tlit_atom(l)->to_str() + ")" : " " + zolt::tlit_atom(l)->to_str();
    }
    return s + " ]";
  }

  ~NaSolverTest() override {
    na.reset();
    t.m.set_simplifier(nullptr);
  }

  Terms t;
  zolt::StdTermSimplifier simp{&t.m};
  zolt::Configuration cfg;
  std::unique_ptr<zolt::LaSolverInterface> la;
  std::unique_ptr<RecordingNa> na;
  zolt::Logger logger;
  std::ostringstream log_text;
  const Term_* x = t.cnst("x", t.R);
  const Term_* y = t.cnst("y", t.R);
  const Term_* z = t.cnst("z", t.R);
};

TEST_F(NaSolverTest, RegistrationCountsProductsMonomialsAndDivisions) {
  EXPECT_STREQ(na->get_name(), "na");
  // A product with a numeral is no tracked product, but its monomial is
  // registered for its factor.
  const Term_* lin;
  {
    zolt::TermManager::SimplifySwitch off(t.m, false);
    lin = leq(mul(num(2), x), num(5));
  }
  EXPECT_EQ(na->tell_atom(lin), std::make_pair(false, true));
  EXPECT_EQ(na->get_multiplications().size(), 0u);
  EXPECT_EQ(monomial_count(x, mul(num(2), x)), 1u);

  const Term_* xx = mul(x, x);
  const Term_* sq = leq(num(4), xx);
  na->tell_atom(sq);
  ASSERT_EQ(na->get_multiplications().size(), 1u);
  EXPECT_EQ(monomial_count(x, xx), 2u);

  // The same product in two atoms, and an atom told twice.
  const Term_* sq2 = leq(xx, num(9));
  na->tell_atom(sq2);
  na->tell_atom(sq2);
  na->retract_atom(sq);
  EXPECT_EQ(na->get_multiplications().size(), 1u);
  na->retract_atom(sq2);
  EXPECT_EQ(na->get_multiplications().size(), 1u);
  na->retract_atom(sq2);
  EXPECT_EQ(na->get_multiplications().size(), 0u);
  EXPECT_EQ(monomial_count(x, xx), 0u);
  EXPECT_EQ(monomial_count(x, mul(num(2), x)), 1u);

  // Retracting an atom never told (or once more than told) changes
  // nothing: the monomial count of x stays.
  na->retract_atom(sq2);
  na->retract_atom(leq(mul(num(3), x), num(1)));
  EXPECT_EQ(monomial_count(x, mul(num(2), x)), 1u);
  na->retract_atom(lin);
  EXPECT_EQ(na->get_var2monomial().size(), 0u);

  // (x·y)·z: both products tracked, the inner one not top-level; the outer
  // monomial is built from x, y and z.
  const Term_* xy = mul(x, y);
  const Term_* xyz = mul(xy, z);
  na->tell_atom(leq(num(1), xyz));
  ASSERT_EQ(na->get_multiplications().size(), 2u);
  EXPECT_FALSE(na->get_multiplications().find(xy)->second.toplevel);
  EXPECT_TRUE(na->get_multiplications().find(xyz)->second.toplevel);
  EXPECT_EQ(monomial_count(z, xyz), 1u);
  EXPECT_EQ(monomial_count(x, xyz), 1u);
  na->tell_atom(leq(xy, z));
  EXPECT_TRUE(na->get_multiplications().find(xy)->second.toplevel);

  // A division is counted; x·(x/y) is a product of x and the division.
  const Term_* d = t.m.make_term(t.m.get_rat_divide_symbol(), {x, y});
  const Term_* xd = mul(x, d);
  na->tell_atom(leq(xd, num(1)));
  EXPECT_EQ(na->get_divisions().count(d), 1u);
  EXPECT_EQ(na->get_multiplications().count(xd), 1u);
}

TEST_F(NaSolverTest, TermOperations) {
  const Term_* xy = mul(x, y);
  const Term_* xyx = mul(xy, x);
  std::vector<const Term_*> e = na->get_elements(xyx, true);
  std::vector<const Term_*> want{x, x, y};
  std::sort(want.begin(), want.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  EXPECT_EQ(e, want);
  std::vector<const Term_*> s = na->get_elements(t.m.make_plus(x, t.m.make_plus(y, num(2))), false);
  EXPECT_EQ(s.size(), 3u);
  EXPECT_TRUE(std::is_sorted(s.begin(), s.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); }));

  EXPECT_EQ(na->get_coeff(x, x), num(1));
  EXPECT_EQ(na->get_coeff(xyx, x), na->norm(mul(x, y)));

  const Term_* poly = t.m.make_plus(mul(num(3), xy), z);
  EXPECT_TRUE(na->is_poly_relevant(t.m.make_plus(x, num(1))));
  EXPECT_FALSE(na->is_poly_relevant(poly));
  na->tell_atom(leq(xy, num(1)));
  EXPECT_TRUE(na->is_poly_relevant(poly));
}

TEST_F(NaSolverTest, ProxiesNeverTakeAUserSymbol) {
  const Term_* xy = mul(x, y);
  const std::string name = ".{na-fmul}" + std::to_string(xy->get_id());
  // A user constant of the proxy's name and sort, declared first.
  const Term_* user = t.cnst(name.c_str(), t.R);
  const Term_* p = na->make_proxy(xy, "{na-fmul}");
  EXPECT_NE(p, user);
  EXPECT_EQ(na->make_proxy(xy, "{na-fmul}"), p);
  EXPECT_NE(na->make_proxy(xy, "{na-fdiv}"), p);
}

TEST_F(NaSolverTest, NestedCheckFixesOneFactorOfEveryProduct) {
  const Term_* xy = mul(x, y);
  const Term_* atom = leq(xy, num(5));
  const Term_* ex = eq(x, num(2));
  const Term_* ey = eq(y, num(3));
  for (const Term_* a : {atom, ex, ey}) {
    tell(a);
  }
  assume(ex);
  assume(ey);
  assume(atom, true);
  ASSERT_TRUE(la->check(false));
  na->build_abstract_model();
  // 6 <= 5 is false, so 2·3 = 6 against x·y > 5 is no conflict; only the
  // nested check can show it, and here it may not: the check is asked
  // directly.
  la->build_model();
  ASSERT_TRUE(na->check_sat()) << log_text.str();
  const Term_* p = na->make_proxy(xy, "{na-fmul}");
  auto implies = [&](const Term_* a, const Term_* b) { return t.m.make_or(t.m.make_not(a), b); };
  auto e = [&](const Term_* a, const Term_* b) { return eq(a, b); };
  std::vector<const Term_*> want{
      ex,
      ey,
      t.m.make_not(leq(p, num(5))),
      implies(ex, e(p, mul(num(2), y))),
      implies(ey, e(p, mul(num(3), x))),
      implies(e(x, num(0)), e(p, num(0))),
      implies(e(x, num(1)), e(p, y)),
      implies(e(x, num(-1)), e(p, mul(num(-1), y))),
      implies(e(y, num(0)), e(p, num(0))),
      implies(e(y, num(1)), e(p, x)),
      implies(e(y, num(-1)), e(p, mul(num(-1), x))),
  };
  const Term_* split = t.m.make_or(t.m.make_or(t.m.make_or(e(x, num(0)), e(x, num(1))), e(x, num(-1))), ex);
  split = t.m.make_or(t.m.make_or(t.m.make_or(t.m.make_or(split, e(y, num(0))), e(y, num(1))), e(y, num(-1))), ey);
  want.push_back(split);
  EXPECT_EQ(na->asserted, want);
  // The nested model gives exact products.
  const Term_* vx = na->get_sat_env()->get_model_value(x);
  const Term_* vy = na->get_sat_env()->get_model_value(y);
  QNumber a, b;
  ASSERT_TRUE(t.m.is_number(vx->get_symbol(), &a) && t.m.is_number(vy->get_symbol(), &b));
  EXPECT_TRUE(a == 2 && b == 3) << vx->to_str() << " " << vy->to_str();
  EXPECT_NE(log_text.str().find("NA - check_sat: ok!\n"), std::string::npos) << log_text.str();
  // The complete check waits for the linear solver's lemmas (here its
  // splits of the equalities), then says what it works on.
  na->build_abstract_model();
  EXPECT_TRUE(la->has_lemmas());
  EXPECT_TRUE(na->check(false));
  EXPECT_NE(log_text.str().find("NA - linear lemmas pending, skipping non-linear check\n"), std::string::npos);
  std::vector<TheoryLit> drop;
  while (la->has_lemmas()) {
    la->get_lemma(drop);
  }
  EXPECT_TRUE(na->check(false));
  EXPECT_NE(log_text.str().find("NA - checking 1 non-linear multiplications\n"), std::string::npos) << log_text.str();
}

TEST_F(NaSolverTest, SquaresAndZeroFactorsGetFewerConstraints) {
  const Term_* xx = mul(x, x);
  const Term_* xy = mul(x, y);
  const Term_* e4 = eq(x, num(4));
  const Term_* e0 = eq(y, num(0));
  for (const Term_* a : {leq(xx, num(100)), leq(xy, num(100)), e4, e0}) {
    tell(a);
  }
  assume(e4);
  assume(e0);
  ASSERT_TRUE(la->check(false));
  la->build_model();
  ASSERT_TRUE(na->check_sat()) << log_text.str();
  const Term_* pxx = na->make_proxy(xx, "{na-fmul}");
  auto implies = [&](const Term_* a, const Term_* b) { return t.m.make_or(t.m.make_not(a), b); };
  // The square: (x = 4) -> (p = 4·x) and x's special values, no y side.
  const Term_* sq_split = t.m.make_or(t.m.make_or(t.m.make_or(eq(x, num(0)), eq(x, num(1))), eq(x, num(-1))), e4);
  const auto& a = na->asserted;
  EXPECT_NE(std::find(a.begin(), a.end(), implies(e4, eq(pxx, mul(num(4), x)))), a.end());
  EXPECT_NE(std::find(a.begin(), a.end(), sq_split), a.end());
  // y = 0: no value implication beyond the special one, and y = 0 once
  // in the split.
  const Term_* pxy = na->make_proxy(xy, "{na-fmul}");
  EXPECT_EQ(std::find(a.begin(), a.end(), implies(e0, eq(pxy, mul(num(0), x)))) - a.begin(),
            std::find(a.begin(), a.end(), implies(e0, eq(pxy, num(0)))) - a.begin());
}

class NaLemmaFlagsTest : public NaSolverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NaLemmaFlagsTest, LemmasLeaveLastFirstWithTheirFlagsAndProofs) {
  cfg.proof_generation = true;
  cfg.theory.na.permanent_lemmas = GetParam();
  na = std::make_unique<RecordingNa>(&cfg.theory.na, &t.m, la.get());
  const Term_* xy = mul(x, y);
  const Term_* ex = leq(num(1), x);
  const Term_* ey = leq(num(1), y);
  const Term_* atom = leq(xy, num(0));
  for (const Term_* a : {ex, ey, atom}) {
    tell(a);
  }
  // x >= 1, y >= 1 and x·y <= 0: the sign lemma fires.
  assume(ex);
  assume(ey);
  assume(atom);
  ASSERT_TRUE(la->check(false));
  EXPECT_TRUE(na->check(false));
  EXPECT_FALSE(na->has_lemmas()) << "a check before the abstract model does nothing";
  na->build_abstract_model();
  cfg.theory.na.sat_check_enabled = false;
  ASSERT_TRUE(na->check(false));
  ASSERT_TRUE(na->has_lemmas());
  std::vector<zolt::na::Clause> queued;
  for (const auto& l : na->get_queued_lemmas()) {
    queued.push_back(l.clause);
  }
  ASSERT_FALSE(queued.empty());
  while (na->has_lemmas()) {
    std::vector<TheoryLit> out;
    zolt::TheoryLemmaInfo info = na->get_lemma(out);
    EXPECT_EQ(info.flags, GetParam() ? 3u : 19u);
    EXPECT_EQ(out, queued.back()) << text(out);
    auto* p = dynamic_cast<zolt::na::NaProof*>(na->get_lemma_proof(info.lemma));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->clause, queued.back());
    zolt::proof::release(p);
    queued.pop_back();
  }
}

INSTANTIATE_TEST_SUITE_P(Permanent, NaLemmaFlagsTest, ::testing::Bool());

}  // namespace
