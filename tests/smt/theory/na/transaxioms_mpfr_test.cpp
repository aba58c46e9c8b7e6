// Every exp, sin and pi lemma kept on random models of the linear
// abstraction holds at a thousand rational points, evaluated with MPFR
// intervals at 512 bits: exp, sin and pi at their true values, a shift
// application at the argument reduced into [-pi, pi). And the small cases
// of the makers: which lemma a model gets, and which gets none.

#include "mpfr_interval.h"
#include "na_test_util.h"

#include <cstdlib>
#include <random>

namespace na_test {
namespace {

using na_mpfr::Iv;
using na_mpfr::Truth;
using zolt::na::ExpAxioms;
using zolt::na::PiAxioms;
using zolt::na::PowerSeriesApproximator;
using zolt::na::RationalApproximator;
using zolt::na::SinAxioms;

class TransTest : public NaTest {
 protected:
  const zolt::Symbol* shift = m.make_symbol(".shift", m.get_function_type({m.get_real_type()}, m.get_real_type()));
  const Term_* app(const zolt::Symbol* s, const Term_* a) {
    zolt::TermManager::SimplifySwitch off(m, false);
    return m.make_term(s, {a});
  }
  const Term_* ex = app(m.get_exp_symbol(), x);
  const Term_* ey = app(m.get_exp_symbol(), y);
  const Term_* sx = app(m.get_sin_symbol(), x);
  const Term_* s = app(shift, x);
  const Term_* ss = app(m.get_sin_symbol(), s);
  const Term_* sy = app(shift, y);
  const Term_* ssy = app(m.get_sin_symbol(), sy);
  const Term_* pi = m.make_pi();
  RationalApproximator ra;
  PowerSeriesApproximator ps{ra};
};

TEST_F(TransTest, MakersPickTheLemmaTheModelViolates) {
  ExpAxioms e(&m, &model, &ra);
  // exp(x) <= 0 in the model: positivity; undefined: nothing.
  model.set(x, QNumber(1));
  model.set(ex, QNumber(0));
  e.make_initial_lemma(ex, lemmas, nullptr);
  ASSERT_FALSE(lemmas.empty());
  EXPECT_EQ(text(lemmas[0]), "[ (not (`<=_rat` " + ex->to_str() + " 0)) ]");
  lemmas.clear();
  model.unset(ex);
  e.make_initial_lemma(ex, lemmas, nullptr);
  for (const Clause& c : lemmas) {
    EXPECT_NE(text(c), "[ (not (`<=_rat` " + ex->to_str() + " 0)) ]");
  }
  lemmas.clear();
  // A secant between 0 and 1 holds for 0 < x <= 1 (strict at 0, where
  // e^0 = 1 is exact).
  model.set(x, QNumber(1, 2));
  model.set(ex, QNumber(3));
  ASSERT_EQ(e.make_secant_lemma(ex, QNumber(0), ps.maclaurin_exp_bounds(QNumber(0), 2), QNumber(1),
                                ps.maclaurin_exp_bounds(QNumber(1), 2), 0, lemmas, nullptr),
            1u);
  const std::string secant = text(lemmas[0]);
  EXPECT_NE(secant.find("(`<=_rat` x 0)"), std::string::npos) << secant;
  EXPECT_NE(secant.find("(not (`<=_rat` x 1))"), std::string::npos) << secant;
  lemmas.clear();
  // A sine secant across 0 and one between equal points make nothing.
  SinAxioms sn(&m, &model, &ra, shift, pi->get_symbol());
  model.set(s, QNumber(1, 2));
  model.set(ss, QNumber(-1));
  EXPECT_EQ(sn.make_secant_lemma(ss, QNumber(-1), ps.maclaurin_sin_bounds(QNumber(-1), 2), QNumber(1),
                                 ps.maclaurin_sin_bounds(QNumber(1), 2), 0, lemmas, nullptr),
            0u);
  EXPECT_EQ(sn.make_secant_lemma(ss, QNumber(1), ps.maclaurin_sin_bounds(QNumber(1), 2), QNumber(1),
                                 ps.maclaurin_sin_bounds(QNumber(1), 2), 0, lemmas, nullptr),
            0u);
  EXPECT_TRUE(lemmas.empty());
  // pi at its lower bound: [not (pi <= lo)].
  PiAxioms p(&m, &model);
  const auto b = ps.machin_pi_bounds(1);
  model.set(pi, b.first);
  ASSERT_EQ(p.make_bounds(pi, b, lemmas, nullptr), 1u);
  EXPECT_EQ(text(lemmas[0]), "[ (not (`<=_rat` " + pi->to_str() + " " + m.make_number(b.first)->to_str() + ")) ]");
  model.set(pi, (b.first + b.second) / QNumber(2));
  EXPECT_EQ(p.make_bounds(pi, b, lemmas, nullptr), 0u);
  // A fresh sine maker counts nothing yet.
  const auto stats = sn.get_stats();
  ASSERT_EQ(stats.size(), 7u);
  EXPECT_EQ(stats[0], std::make_pair(std::string("trans_sin_num_initial_lemmas"), std::string("0")));
}

// The sweep of points goes out in four parts, one test case each.
constexpr std::size_t kTransOracleParts = 4;

class TransOracle : public TransTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  std::mt19937 rng{31415};
  long draw(long lo, long hi) { return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1)); }
  QNumber rat(long lo, long hi, long den) { return QNumber(draw(lo * den, hi * den), den); }

  // The value of exp or sin at v, off by a random amount (or none).
  QNumber near(bool is_exp, const QNumber& v) {
    const auto b = is_exp ? ps.maclaurin_exp_bounds(v, 3) : ps.maclaurin_sin_bounds(v, 3);
    const QNumber off(draw(-30, 30), 10);
    return draw(0, 3) == 0 ? b.first : b.first + off;
  }

  // Leaves at (px, py): the true values of the applications, the shift
  // applications reduced into [-pi, pi).
  bool point(na_mpfr::Evaluator& ev, const mpq_class& px, const mpq_class& py) {
    ev.clear();
    const Iv p = na_mpfr::pi_iv();
    for (int k = 0; k < 2; ++k) {
      const Term_* v = k == 0 ? x : y;
      const Iv iv = na_mpfr::of(k == 0 ? px : py);
      ev.set(v, iv);
      // k = floor((v + pi) / (2 pi)), the same from both ends of pi.
      mpfr_t q1, q2;
      mpfr_inits2(na_mpfr::kBits, q1, q2, static_cast<mpfr_ptr>(nullptr));
      const Iv num = na_mpfr::add(iv, p);
      const Iv two_pi = na_mpfr::add(p, p);
      mpfr_div(q1, num.lo, two_pi.hi, MPFR_RNDD);
      mpfr_div(q2, num.hi, two_pi.lo, MPFR_RNDU);
      mpfr_floor(q1, q1);
      mpfr_floor(q2, q2);
      const bool same = mpfr_equal_p(q1, q2);
      mpq_class kq;
      mpfr_get_q(kq.get_mpq_t(), q1);
      mpfr_clears(q1, q2, static_cast<mpfr_ptr>(nullptr));
      if (!same) {
        return false;
      }
      const Iv red = na_mpfr::sub(iv, na_mpfr::mul(na_mpfr::of(2 * kq), p));
      ev.set(k == 0 ? s : sy, red);
    }
    return true;
  }
};

TEST_P(TransOracle, EveryKeptLemmaHoldsAtAThousandPoints) {
  ExpAxioms e(&m, &model, &ra);
  SinAxioms sn(&m, &model, &ra, shift, pi->get_symbol());
  PiAxioms pa(&m, &model);
  std::vector<std::pair<std::string, QNumber>> made;  // rule and the model's x
  auto keep = [&](std::size_t before, const std::string& what) {
    for (std::size_t i = before; i < lemmas.size(); ++i) {
      made.emplace_back(what, model.values[x]);
    }
  };
  // TELD_NA_LEMMA_ROUNDS widens the sweep (models made; about eight
  // lemmas each).
  const char* wide = std::getenv("TELD_NA_LEMMA_ROUNDS");
  const int rounds = wide ? std::atoi(wide) : 25;
  for (int round = 0; round < rounds; ++round) {
    const QNumber vx = rat(-3, 3, 7), vy = rat(-3, 3, 5);
    const QNumber vs = rat(-3, 3, 9), vsy = rat(-3, 3, 4);
    model.set(x, vx);
    model.set(y, vy);
    model.set(s, vs);
    model.set(sy, vsy);
    model.set(ex, near(true, vx));
    model.set(ey, near(true, vy));
    // One draw per statement: the same model whatever order the compiler
    // evaluates operands in.
    const QNumber sine_of_s = near(false, vs);
    model.set(sx, sine_of_s + QNumber(draw(-2, 2), 3));
    model.set(ss, near(false, vs));
    model.set(ssy, near(false, vsy));
    model.set(pi, QNumber(draw(310, 318), 100));
    const int depth = static_cast<int>(draw(0, 2)) * 3;
    const uint32_t prec = static_cast<uint32_t>(draw(1, 4));
    std::size_t before = lemmas.size();
    e.make_initial_lemma(ex, lemmas, nullptr);
    e.make_monotonicity_lemma(ex, ey, lemmas, nullptr);
    const QNumber c = depth ? ra.approx(vx, static_cast<uint32_t>(depth), 0) : vx;
    e.make_tangent_lemma(ex, c, ps.maclaurin_exp_bounds(c, prec), ps.maclaurin_exp_der_bounds(c, prec), depth, lemmas,
                         nullptr);
    const QNumber a = rat(-3, 3, 3);
    e.make_secant_lemma(ex, a, ps.maclaurin_exp_bounds(a, prec), vx, ps.maclaurin_exp_bounds(vx, prec), depth, lemmas,
                        nullptr);
    keep(before, "exp");
    before = lemmas.size();
    sn.make_initial_lemma(sx, lemmas, nullptr);
    sn.make_shift_initial_lemma(ss, lemmas, nullptr);
    sn.make_shift_invariant_lemma(sx, ss, lemmas, nullptr);
    sn.make_shift_lemma(sx, ss, QNumber(draw(-1, 1)), lemmas, nullptr);
    sn.make_monotonicity_lemma(ss, ssy, lemmas, nullptr);
    const QNumber cs = depth ? ra.approx(vs, static_cast<uint32_t>(depth), 0) : vs;
    sn.make_tangent_lemma(ss, cs, ps.maclaurin_sin_bounds(cs, prec), ps.maclaurin_sin_der_bounds(cs, prec), depth,
                          lemmas, nullptr);
    const QNumber b2 = vs.sign() >= 0 ? rat(0, 3, 4) : rat(-3, 0, 4);
    sn.make_secant_lemma(ss, b2, ps.maclaurin_sin_bounds(b2, prec), vs, ps.maclaurin_sin_bounds(vs, prec), depth,
                         lemmas, nullptr);
    pa.make_bounds(pi, ps.machin_pi_bounds(prec), lemmas, nullptr);
    keep(before, "sin");
  }
  ASSERT_GT(lemmas.size(), 100u);
  na_mpfr::Evaluator ev(&m);
  int checked = 0, open = 0;
  std::vector<std::pair<mpq_class, mpq_class>> points;
  while (points.size() < 1000) {
    // Half anywhere in [-10, 10], half close to the lemmas' points.
    const bool wide = points.size() % 2 == 0;
    const mpq_class px = wide ? mpq_class(draw(-10000, 10000), 1000) : mpq_class(draw(-3000, 3000), 997);
    const mpq_class py = mpq_class(draw(-10000, 10000), 1003);
    points.emplace_back(px, py);
  }
  // The points of this part; all are drawn, so that every part sees the
  // very points of the whole sweep.
  const std::size_t from = points.size() * GetParam() / kTransOracleParts;
  const std::size_t to = points.size() * (GetParam() + 1) / kTransOracleParts;
  for (std::size_t at = from; at < to; ++at) {
    const auto& pt = points[at];
    if (!point(ev, pt.first, pt.second)) {
      continue;
    }
    for (std::size_t i = 0; i < lemmas.size(); ++i) {
      const Truth t = ev.clause(lemmas[i]);
      ++checked;
      open += t == Truth::Open;
      ASSERT_NE(t, Truth::False) << made[i].first << " lemma " << text(lemmas[i]) << " (model x "
                                 << made[i].second.to_str() << ") fails at x = " << pt.first.get_str()
                                 << ", y = " << pt.second.get_str();
    }
  }
  std::printf("%zu lemmas at %zu points: %d checks, %d open\n", lemmas.size(), to - from, checked, open);
  EXPECT_LT(open, checked / 100);
}

INSTANTIATE_TEST_SUITE_P(Parts, TransOracle, ::testing::Range<std::size_t>(0, kTransOracleParts));

}  // namespace
}  // namespace na_test
