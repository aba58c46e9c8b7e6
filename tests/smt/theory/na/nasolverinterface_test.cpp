// The non-linear solver driven directly over a real LA solver: product
// registration and its undoing, the term operations, the proxies of the
// nested check and the constraints it asserts, lemma hand-out with its
// flags and proofs, and the check's protocol.

#include "smt/itp/classifier.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/dpll/theory_test_util.h"
#include "smt/theory/nested_solvers.h"
#include "smt/theory/la/lasolverinterface.h"
#include "smt/terms/polaritychecker.h"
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
using LT_ = zolt::la::LinearTerm;

namespace {

// Records what the nested check asserts, and passes every call on.
class RecordingSub : public zolt::SubSolver {
 public:
  RecordingSub(std::unique_ptr<zolt::SubSolver> inner, std::vector<const Term_*>* log)
      : inner_(std::move(inner)), log_(log) {}
  void assert_formula(const Term_* t) override {
    log_->push_back(t);
    inner_->assert_formula(t);
  }
  int check() override { return inner_->check(); }
  void reset_assertions() override { inner_->reset_assertions(); }
  void set_termination_test(const zolt::TerminationTest* test) override { inner_->set_termination_test(test); }
  const Term_* get_model_value(const Term_* t) override { return inner_->get_model_value(t); }
  int new_interpolation_group() override { return inner_->new_interpolation_group(); }
  void set_interpolation_group(int g) override { inner_->set_interpolation_group(g); }
  const Term_* get_interpolant(const std::vector<int>& A) override { return inner_->get_interpolant(A); }
  const zolt::DpllSolver* get_dpll() const override { return inner_->get_dpll(); }

 private:
  std::unique_ptr<zolt::SubSolver> inner_;
  std::vector<const Term_*>* log_;
};

class RecordingNa : public NaSolverInterface {
 public:
  using NaSolverInterface::NaSolverInterface;
  std::unique_ptr<zolt::SubSolver> create_sub_solver(zolt::Configuration* c, zolt::TermManager* m) override {
    return std::make_unique<RecordingSub>(NaSolverInterface::create_sub_solver(c, m), &asserted);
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
  NestedConfiguration cfg;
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
  EXPECT_TRUE(
      std::is_sorted(s.begin(), s.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); }));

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

// An equality that occurs only positively and is assigned false binds
// nothing: the linear solver ignores the negation (and never splits it),
// so the nested check must not assert it either. Read there, x·y = 6
// false against x = 2 and y = 3 made every nested check fail, and the
// refinement could only run on (a run of a polynomial flow whose states
// compare unequal under an equality of the loop).
TEST_F(NaSolverTest, TheNestedCheckLeavesOutANegationTheLinearSolverIgnores) {
  const Term_* xy = mul(x, y);
  const Term_* six = eq(xy, num(6));
  const Term_* ex = eq(x, num(2));
  const Term_* ey = eq(y, num(3));
  zolt::PolarityChecker pc(&t.m);
  pc.add_formula(t.m.make_and(t.m.make_and(ex, ey), six));
  la->set_polarity_checker(&pc);
  for (const Term_* a : {six, ex, ey}) {
    tell(a);
  }
  assume(ex);
  assume(ey);
  assume(six, true);
  ASSERT_TRUE(la->ignores(mk_tlit(six, true)));
  EXPECT_FALSE(la->ignores(mk_tlit(six)));
  ASSERT_TRUE(la->check(false));
  EXPECT_FALSE(la->has_lemmas());
  la->build_model();
  EXPECT_TRUE(na->check_sat()) << log_text.str();
  const Term_* p = na->make_proxy(xy, "{na-fmul}");
  const auto& a = na->asserted;
  EXPECT_EQ(std::find(a.begin(), a.end(), t.m.make_not(eq(p, num(6)))), a.end());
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

namespace {

// ---- bounds and tangent points ----

class NaTangentTest : public NaSolverTest {
 protected:
  // A model of the linear abstraction with x, y and the product x·y at
  // the given values.
  const Term_* model(const QNumber& a, const QNumber& b, const QNumber& v) {
    const Term_* xy = mul(x, y);
    for (const auto& kv : {std::make_pair(x, a), std::make_pair(y, b), std::make_pair(xy, v)}) {
      const Term_* e = eq(kv.first, t.m.make_number(kv.second));
      tell(e);
      assume(e);
    }
    EXPECT_TRUE(la->check(false));
    na->refresh_model();
    return xy;
  }
};

TEST_F(NaTangentTest, TrailLiteralsGiveOneFactPerFactor) {
  const Term_* xy = mul(x, y);
  const Term_* three_z = mul(num(3), z);
  const Term_* atom;
  {
    zolt::TermManager::SimplifySwitch off(t.m, false);
    atom = leq(t.m.make_plus(xy, three_z), num(5));
  }
  na->extract_bounds(mk_tlit(atom));
  const auto& b = na->get_bounds();
  auto only = [&](const Term_* f) -> NaSolverInterface::BoundInfo {
    auto it = b.find(f);
    EXPECT_TRUE(it != b.end() && it->second.size() == 1) << f->to_str();
    return it == b.end() ? NaSolverInterface::BoundInfo{} : *it->second.begin();
  };
  // The rest of the left side moves to the right as the term manager
  // builds it; the numeral 5 on the right gives nothing.
  const Term_* rhs_xy = t.m.make_plus(num(5), t.m.make_times(num(-1), t.m.make_plus(num(0), three_z)));
  const Term_* rhs_z = t.m.make_plus(num(5), t.m.make_times(num(-1), t.m.make_plus(num(0), xy)));
  NaSolverInterface::BoundInfo fx = only(x);
  EXPECT_EQ(fx.coeff, y);
  EXPECT_EQ(fx.op, LT_::LE);
  EXPECT_EQ(fx.rhs, rhs_xy);
  EXPECT_EQ(fx.lit, mk_tlit(atom));
  EXPECT_EQ(only(y).coeff, x);
  NaSolverInterface::BoundInfo fz = only(z);
  EXPECT_EQ(fz.coeff, num(3));
  EXPECT_EQ(fz.rhs, rhs_z);
  EXPECT_EQ(b.size(), 3u);
  // The negated literal gives GT; the right side's summands flip it.
  na->extract_bounds(mk_tlit(leq(x, y), true));
  bool gt = false, lt = false;
  for (const auto& f : b.find(x)->second) {
    gt = gt || f.op == LT_::GT;
  }
  for (const auto& f : b.find(y)->second) {
    lt = lt || f.op == LT_::LT;
  }
  EXPECT_TRUE(gt && lt);
}

TEST_F(NaTangentTest, ADisequalityCitesTheStrictSideTheModelTakes) {
  model(QNumber(3), QNumber(1), QNumber(0));
  const Term_* ne = eq(x, y);
  na->extract_bounds(mk_tlit(ne, true));
  auto it = na->get_bounds().find(x);
  ASSERT_NE(it, na->get_bounds().end());
  const NaSolverInterface::BoundInfo& f = *it->second.begin();
  EXPECT_EQ(f.op, LT_::GT);
  EXPECT_EQ(f.lit, mk_tlit(leq(x, y), true));
}

TEST_F(NaTangentTest, FrontierGrowsToHoldItsPoints) {
  const Term_* xy = mul(x, y);
  na->update_tangent_frontier(xy, QNumber(2), QNumber(-3));
  auto f = na->get_tangent_frontiers().find(xy)->second;
  EXPECT_TRUE(f.min_x == 2 && f.max_x == 2 && f.min_y == -3 && f.max_y == -3);
  na->update_tangent_frontier(xy, QNumber(1), QNumber(5));
  f = na->get_tangent_frontiers().find(xy)->second;
  EXPECT_TRUE(f.min_x == 1 && f.max_x == 2 && f.min_y == -3 && f.max_y == 5);
}

TEST_F(NaTangentTest, APointOutsideTheBoxIsPushedOutwards) {
  const Term_* xy = model(QNumber(3), QNumber(2), QNumber(0));
  na->update_tangent_frontier(xy, QNumber(-1), QNumber(-1));
  na->update_tangent_frontier(xy, QNumber(1), QNumber(1));
  QNumber a(3), b(2);
  ASSERT_TRUE(na->adjust_frontier(xy, a, b));
  // (7, 5) and (6, 4) are rejected, (5, 4) adopted; no doubling of it
  // is accepted after.
  EXPECT_TRUE(a == 5 && b == 4) << a.to_str() << " " << b.to_str();
  EXPECT_NE(log_text.str().find("NA - pushed frontier of quadrant 1 from (3, 2) to (5, 4)\n"), std::string::npos)
      << log_text.str();
}

TEST_F(NaTangentTest, AnExactModelMovesNoPointAndTheFallbackUsesIntegers) {
  // vm = a·b: no tangent plane cuts the model off.
  const Term_* xy = model(QNumber(3, 2), QNumber(7, 3), QNumber(7, 2));
  na->update_tangent_frontier(xy, QNumber(-1), QNumber(-1));
  na->update_tangent_frontier(xy, QNumber(1), QNumber(1));
  QNumber a(3, 2), b(7, 3);
  EXPECT_FALSE(na->adjust_frontier(xy, a, b));
  EXPECT_TRUE(a == QNumber(3, 2) && b == QNumber(7, 3));
}

TEST_F(NaTangentTest, WithoutFrontierTheLargerDenominatorGoesToItsIntegers) {
  cfg.theory.na.enable_tangent_lemmas_frontier = false;
  const Term_* xy = model(QNumber(3, 2), QNumber(7, 3), QNumber(0));
  const std::size_t before = na->get_queued_lemmas().size();
  EXPECT_GT(na->add_tangent_mul_lemmas(xy), 0u);
  // Every lemma is at (3/2, 2) or (3/2, 3): its planes mention those.
  std::set<std::string> planes;
  for (std::size_t i = before; i < na->get_queued_lemmas().size(); ++i) {
    for (TheoryLit l : na->get_queued_lemmas()[i].clause) {
      planes.insert(zolt::tlit_atom(l)->to_str());
    }
  }
  const std::string all = [&] {
    std::string s;
    for (const std::string& p : planes) {
      s += p + "\n";
    }
    return s;
  }();
  EXPECT_NE(all.find("3/2"), std::string::npos) << all;
  EXPECT_EQ(all.find("7/3"), std::string::npos) << all;
  EXPECT_TRUE(na->get_tangent_frontiers().size() == 0);
}

TEST_F(NaTangentTest, TheLimitStopsAfterTheFirstProductWithTangents) {
  const Term_* w = t.cnst("w", t.R);
  const Term_* xy = mul(x, y);
  const Term_* zw = mul(z, w);
  // Factor orders that no monotonicity lemma follows: x < z but y > w.
  for (const auto& kv : {std::make_pair(x, 1L), std::make_pair(y, 4L), std::make_pair(z, 2L), std::make_pair(w, 3L),
                         std::make_pair(xy, 0L), std::make_pair(zw, 0L)}) {
    const Term_* e = eq(kv.first, num(kv.second));
    tell(e);
    assume(e);
  }
  tell(leq(xy, num(0)));
  tell(leq(zw, num(0)));
  ASSERT_TRUE(la->check(false));
  na->refresh_model();
  cfg.theory.na.bound_lemmas_enabled = false;
  cfg.theory.na.tangent_lemmas_limit = 1;
  zolt::hsh::HashSet<const Term_*> conflicts;
  conflicts.insert(xy);
  conflicts.insert(zw);
  ASSERT_TRUE(na->add_lemmas(1, conflicts));
  bool about_xy = false, about_zw = false;
  for (const auto& l : na->get_queued_lemmas()) {
    for (TheoryLit lit : l.clause) {
      const std::string s = zolt::tlit_atom(lit)->to_str();
      about_xy = about_xy || s.find(xy->to_str()) != std::string::npos;
      about_zw = about_zw || s.find(zw->to_str()) != std::string::npos;
    }
  }
  EXPECT_NE(about_xy, about_zw);
  EXPECT_EQ(na->get_stats()[0], std::make_pair(std::string("num_nonlinear_multiplications"), std::string("2")));
}

}  // namespace

namespace {

// ---- interpolants of lemmas ----

TEST_F(NaSolverTest, LemmaInterpolantsFollowTheSideOfTheirAtoms) {
  zolt::itp::AtomClassifier groups(&t.m);
  zolt::itp::TheoryAtomClassifier c(&groups);
  const Term_* a_atom = leq(x, num(1));
  const Term_* b_atom = leq(y, num(2));
  const Term_* shared = leq(z, num(3));
  c.add_A_atom(a_atom);
  c.add_B_atom(b_atom);
  c.add_A_atom(shared);
  c.add_B_atom(shared);
  const Term_* F = t.m.get_false_term();
  const Term_* T = t.m.get_true_term();
  struct Case {
    zolt::na::Clause clause;
    const Term_* want;  // null: refused
  };
  const Case cases[] = {
      {{mk_tlit(a_atom)}, F},
      {{mk_tlit(b_atom, true)}, T},
      {{mk_tlit(shared)}, F},
      {{mk_tlit(a_atom), mk_tlit(shared, true)}, F},
      {{mk_tlit(shared), mk_tlit(b_atom)}, T},
      {{mk_tlit(a_atom), mk_tlit(b_atom, true)}, nullptr},
      {{mk_tlit(b_atom), mk_tlit(a_atom)}, nullptr},
      {{mk_tlit(leq(x, y))}, nullptr},
      {{}, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(text(k.clause));
    zolt::na::MulTangentLemma proof(k.clause);
    if (k.want) {
      EXPECT_EQ(na->get_theory_interpolant(&c, &proof), k.want);
      continue;
    }
    try {
      na->get_theory_interpolant(&c, &proof);
      ADD_FAILURE() << "no error";
    } catch (const zolt::Exception& e) {
      std::string printed = "[ ";
      for (TheoryLit l : k.clause) {
        printed +=
            zolt::tlit_negated(l) ? "(not " + zolt::tlit_atom(l)->to_str() + ") " : zolt::tlit_atom(l)->to_str() + " ";
      }
      EXPECT_EQ(e.get_msg(), "uncolorable NA lemma: " + printed + "]");
    }
  }
}

}  // namespace
