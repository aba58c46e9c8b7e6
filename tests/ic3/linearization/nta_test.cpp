// The transcendental abstraction of IC3's linearisation (names of nested
// arguments, rewrite axioms of cosines, pi and the shift variables, the
// way back, the refusal of a clashing name) and the lemma builders of the
// exponential, pi and the sine: their exact terms and refusals, the period
// count of the sine, and every lemma, instantiated at rational points with
// the series enclosures of the engine's approximators, found true by MPFR
// interval evaluation with the abstract applications read as exp, sin and
// pi.
#include "ic3/linearization/axioms.h"
#include "ic3/front/environment.h"
#include "ic3/provers/ic3smtabsaxioms.h"
#include "ic3/linearization/linearization.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/transitionsystem.h"
#include "smt/theory/na/approximators.h"

#include "ic3/arith_systems.h"
#include "ic3/engine_fixture.h"
#include "ic3/nl_systems.h"
#include "smt/theory/na/mpfr_interval.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <tuple>
#include <map>

using zolt::QNumber;
using zolt::Term_;
using zolt::ic3::ExpAxioms;
using zolt::ic3::ModelManager;
using zolt::ic3::PiAxioms;
using zolt::ic3::Property;
using zolt::ic3::SinAxioms;
using zolt::ic3::TransitionSystem;

namespace {

// Runs f and hands back the text of the zolt::Exception it throws, so a test can compare a refusal
// word for word. The marker "<no error>" stands for a normal return; an exception of another type
// passes through to the test.
std::string nta_error(const std::function<void()>& f) {
  try {
    f();
  } catch (const zolt::Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

// Drives the lemma builders directly, with hand-made abstract symbols and no model or prover
// around them. A lemma goes through real(), which puts the true functions back, then truth(),
// which evaluates it over intervals, and judge() counts the outcome.
class NtaAxiomsFixture : public ic3_test::EngineFixture {
 protected:
  // fexp and fsin are plain uninterpreted symbols from Real to Real, and pi is a constant over
  // pi_sym. The builders get the symbols while real() recognises the terms, so both must come from
  // this one set.
  NtaAxiomsFixture() {
    const zolt::Type* R = m.get_real_type();
    x = var("x", R);
    y = var("y", R);
    fexp = m.make_symbol("fexp", m.get_function_type({R}, R));
    fsin = m.make_symbol("fsin", m.get_function_type({R}, R));
    pi_sym = m.make_symbol("pi", R);
    pi = m.make_constant(pi_sym);
  }
  const Term_* num(long n, long d = 1) { return m.make_number(QNumber(n, d)); }
  const Term_* e(const Term_* a) { return m.make_term(fexp, {a}); }
  const Term_* s(const Term_* a) { return m.make_term(fsin, {a}); }
  // Sets the six axiom switches to one value. With false a test can turn on a single group
  // afterwards and see exactly what that group adds.
  SinAxioms sin_axioms(bool all) {
    SinAxioms a(&logger, &m, fsin, pi_sym);
    a.bound_axioms = a.zero_axioms = a.symmetry_axioms = a.phase_axioms = a.pi_axioms_flag =
        a.significant_value_axioms = all;
    return a;
  }

  // The lemma with the abstract symbols read as the real functions.
  const Term_* real(const Term_* t) {
    // Terms are compared and cached by pointer, which works because the manager returns the same
    // pointer for the same term, as the EXPECT_EQ checks on terms rely on. The cache keeps a
    // shared subterm from being translated twice.
    auto it = real_.find(t);
    if (it != real_.end()) return it->second;
    std::vector<const Term_*> args;
    // Children are translated first, so nested applications such as fsin(fexp(x)) come out fully
    // real.
    for (const Term_* c : *t) args.push_back(real(c));
    const Term_* r = t;
    if (t->get_symbol() == fexp) {
      r = m.make_exp(args[0]);
    } else if (t->get_symbol() == fsin) {
      r = m.make_sin(args[0]);
    } else if (t == pi) {
      r = m.make_pi();
    } else if (!args.empty()) {
      // Other applications are rebuilt over the translated children. Leaves other than pi have no
      // arguments and stay as they are, so the evaluator still finds x and y under their own
      // pointers.
      r = m.make_term(t->get_symbol(), args);
    }
    real_[t] = r;
    return r;
  }

  // Three-valued truth of a formula at the leaves given to ev.
  na_mpfr::Truth truth(na_mpfr::Evaluator& ev, const Term_* f) {
    using na_mpfr::Truth;
    const zolt::Symbol* sym = f->get_symbol();
    if (sym == m.get_not_symbol()) {
      const Truth t = truth(ev, f->get_child(0));
      // Negation swaps True and False but keeps Open, since an undecided formula has an undecided
      // negation.
      return t == Truth::Open ? t : t == Truth::True ? Truth::False : Truth::True;
    }
    if (sym == m.get_and_symbol() || sym == m.get_or_symbol()) {
      const bool conj = sym == m.get_and_symbol();
      bool open = false;
      for (const Term_* k : *f) {
        const Truth t = truth(ev, k);
        // One deciding child settles the connective even after an open one: or(Open, True) is True
        // and and(Open, False) is False. That is why an open child is just remembered and the loop
        // goes on.
        if (t == (conj ? Truth::False : Truth::True)) return t;
        open = open || t == Truth::Open;
      }
      // Reached when no child decided. One open child then leaves the whole open; otherwise a
      // conjunction is True and a disjunction is False.
      return open ? Truth::Open : conj ? Truth::True : Truth::False;
    }
    if (sym == m.get_iff_symbol()) {
      const Truth a = truth(ev, f->get_child(0));
      const Truth b = truth(ev, f->get_child(1));
      // An equivalence needs both sides decided, because either value of an open side could still
      // make it true or false.
      if (a == Truth::Open || b == Truth::Open) return Truth::Open;
      return a == b ? Truth::True : Truth::False;
    }
    // Whatever is not one of these connectives is taken as an atom, so a lemma using another
    // Boolean connective would need a case of its own above.
    return ev.atom(f);
  }

  // Counts a lemma at one point: false is a wrong lemma.
  void judge(na_mpfr::Evaluator& ev, const Term_* lemma, const std::string& where) {
    const na_mpfr::Truth t = truth(ev, real(lemma));
    EXPECT_NE(t, na_mpfr::Truth::False) << where << ": " << lemma->to_str();
    // The conditional picks which of the two counters is incremented.
    ++(t == na_mpfr::Truth::True ? proved : open);
  }

  const Term_* x = nullptr;
  const Term_* y = nullptr;
  const zolt::Symbol* fexp = nullptr;
  const zolt::Symbol* fsin = nullptr;
  const zolt::Symbol* pi_sym = nullptr;
  const Term_* pi = nullptr;
  // Running totals of judge(). The test framework makes a new fixture object per test, so they
  // start at zero each time.
  int proved = 0;
  int open = 0;

 private:
  // Translation cache of real(), from the abstract term to the real one.
  std::map<const Term_*, const Term_*> real_;
};

TEST_F(NtaAxiomsFixture, ExponentialAndPiLemmasAreTheExpectedTerms) {
  ExpAxioms a(&logger, &m, fexp);
  // With no switch set the builder yields nothing, so the counts below come from the switches
  // turned on here.
  EXPECT_TRUE(a.make_initial_axioms(e(x)).empty());
  a.zero_axioms = true;
  const auto zero = a.make_initial_axioms(e(x));
  ASSERT_EQ(zero.size(), 4u);
  // The first zero axiom fixes fexp(0) = 1 and does not depend on the argument x of the
  // application passed in.
  EXPECT_EQ(zero[0], m.make_equal(e(num(0)), num(1)));
  a.zero_axioms = false;
  a.lower_bound_axiom = true;
  // Strict comparisons are built as a negated "less or equal": fexp(x) > 0 is not(fexp(x) <= 0).
  // The expected terms must have this very shape, as the check compares pointers and not meanings.
  EXPECT_EQ(a.make_initial_axioms(e(x)), std::vector<const Term_*>{m.make_not(m.make_leq(e(x), num(0)))});
  // The exact tangent at 0 touches: not strict; elsewhere strict.
  const QNumber one(1L), zero_q(0L);
  EXPECT_EQ(a.make_tangent_lemma(e(x), zero_q, {one, one}, {one, one})[0],
            m.make_leq(m.make_plus(m.make_times(num(1), x), num(1)), e(x)));
  const QNumber b(27, 10);
  EXPECT_EQ(a.make_tangent_lemma(e(x), one, {b, b}, {b, b})[0],
            m.make_not(m.make_leq(e(x), m.make_plus(m.make_times(num(27, 10), x), num(0)))));
  // Secant guards: strict at 0, the same from either end.
  const auto s01 = a.make_secant_lemma(e(x), zero_q, {one, one}, one, {b, QNumber(28, 10)});
  const auto s10 = a.make_secant_lemma(e(x), one, {b, QNumber(28, 10)}, zero_q, {one, one});
  EXPECT_EQ(s01, s10);
  // At x = 0 the chord and the exponential both equal 1, so the strict lemma would be false there;
  // the guard 0 < x <= 1 leaves that point out. At x = 1 it holds, since e is below 28/10.
  const Term_* guard = m.make_and(m.make_not(m.make_leq(x, num(0))), m.make_leq(x, num(1)));
  const Term_* line = m.make_plus(m.make_times(num(18, 10), x), num(1));
  EXPECT_EQ(s01[0], m.make_or(m.make_not(guard), m.make_not(m.make_leq(line, e(x)))));
  // With equal points the slope would have a zero denominator, so the builder must refuse.
  EXPECT_EQ(nta_error([&] {
              a.make_secant_lemma(e(x), one, {b, b}, one, {b, b});
            }),
            "Linearization refinement failure: secant through equal points");
  PiAxioms p(&logger, &m, pi_sym);
  // The two starting bounds say 333/106 < pi < 355/113, about 3.14151 and 3.14159, both strict
  // because pi is not rational.
  EXPECT_EQ(p.make_initial_axioms(pi), (std::vector<const Term_*>{m.make_not(m.make_leq(num(355, 113), pi)),
                                                                  m.make_not(m.make_leq(pi, num(333, 106)))}));
  // Both sides of an enclosure come back joined in one term, which is why later tests take element
  // [0].
  EXPECT_EQ(p.make_bounds(pi, {QNumber(3L), QNumber(4L)}).size(), 1u);
}

TEST_F(NtaAxiomsFixture, SineLemmasShapesAndRefusals) {
  SinAxioms none = sin_axioms(false);
  EXPECT_TRUE(none.make_initial_axioms(s(x)).empty());
  EXPECT_TRUE(none.make_shift_initial_axioms(s(x)).empty());
  // Turning on the bounds alone must give -1 <= fsin(x) <= 1 as two separate lemmas, in this
  // order.
  none.bound_axioms = true;
  EXPECT_EQ(none.make_initial_axioms(s(x)),
            (std::vector<const Term_*>{m.make_leq(s(x), num(1)), m.make_leq(num(-1), s(x))}));
  SinAxioms a = sin_axioms(true);
  // These two counts pin the number of shift axioms and shift invariants, so adding or dropping
  // one shows up here. Their truth is judged in the MPFR test.
  EXPECT_EQ(a.make_shift_initial_axioms(s(x)).size(), 12u);
  EXPECT_EQ(a.make_shift_invariant(s(x), s(y)).size(), 4u);
  const QNumber half(1, 2), one(1L), zero(0L);
  EXPECT_EQ(a.make_tangent_lemma(s(x), zero, {one, one}, {one, one}).size(), 3u);
  // Away from 0 the tangent comes as a disjunction whose other side is a guard: sine changes its
  // curvature, so a tangent line bounds it on part of the range and not everywhere.
  const Term_* guarded = a.make_tangent_lemma(s(x), one, {half, one}, {zero, zero})[0];
  EXPECT_EQ(guarded->get_symbol(), m.get_or_symbol());
  EXPECT_EQ(a.make_secant_lemma(s(x), zero, {zero, zero}, QNumber(2L), {half, one}).size(), 1u);
  // The mirror image of the case above. Negating the value also swaps its bounds, so [1/2, 1]
  // becomes [-1, -1/2] with the lower one still first.
  EXPECT_EQ(a.make_secant_lemma(s(x), zero, {zero, zero}, QNumber(-2L), {-one, -half}).size(), 1u);
  // Between -1 and 1 the sine goes from convex to concave at 0, so one chord bounds it from
  // neither side, and the builder returns an empty list. Callers must therefore loop over the
  // result instead of taking element [0].
  EXPECT_TRUE(a.make_secant_lemma(s(x), QNumber(-1L), {-one, -half}, one, {half, one}).empty());
  EXPECT_EQ(nta_error([&] {
              a.make_secant_lemma(s(x), one, {half, one}, one, {half, one});
            }),
            "Linearization refinement failure: secant through equal points");
  // The zones -1, 0 and 1 are the valid ones and give one lemma each; another number is an error
  // and not an empty result.
  for (int zone : {-1, 0, 1}) EXPECT_EQ(a.make_monotone_lemma(s(x), s(y), zone).size(), 1u);
  EXPECT_EQ(nta_error([&] { a.make_monotone_lemma(s(x), s(y), 2); }),
            "Sin Axioms: invalid zone selected for monotonicity lemma");
  // The period count: p = 3.
  const struct { long x, n; } shifts[] = {{0, 0}, {3, 1}, {-3, 0}, {-4, -1}, {-9, -1}, {-10, -2}};
  // The expected counts follow floor((x + p) / (2p)), which moves x into [-p, p). For x = 3 it is
  // 6/6 = 1 and 3 - 6 = -3; for x = -3 it is 0, so the lower end stays; for x = -10 it is
  // floor(-7/6) = -2 and -10 + 12 = 2.
  for (const auto& [xv, n] : shifts) EXPECT_EQ(zolt::ic3::sin_shift(QNumber(xv), QNumber(3L)), QNumber(n)) << xv;
  EXPECT_EQ(nta_error([&] { zolt::ic3::sin_shift(QNumber(1L), QNumber(0L)); }),
            "Linearization refinement failure: sin_shift needs a positive pi, got 0");
  // A negative value is refused as well as zero; here just the refusal matters, not its wording.
  EXPECT_NE(nta_error([&] { zolt::ic3::sin_shift(QNumber(1L), QNumber(-3L)); }), "<no error>");
}

// Every lemma of the three builders at a grid of rational points, with
// the bounds the engine's series give, is never false under MPFR.
TEST_F(NtaAxiomsFixture, EveryTranscendentalLemmaHoldsUnderMpfr) {
  zolt::na::RationalApproximator ra;
  zolt::na::PowerSeriesApproximator ps(ra);
  na_mpfr::Evaluator ev(&m);
  std::vector<QNumber> points;
  // Halves from -3 to 3, thirteen points with 0 among them. The later additions sit just inside
  // the two ends of the period and very close to 0, where guards and touching points are most
  // delicate.
  for (long n = -6; n <= 6; ++n) points.emplace_back(n, 2);
  points.emplace_back(333, 106);
  points.emplace_back(-333, 106);
  points.emplace_back(1, 1000);
  // Clears the evaluator before setting x, so a value for y must be set after this call or it is
  // lost.
  auto at = [&](const QNumber& v) {
    ev.clear();
    ev.set(x, na_mpfr::of(v.to_mpq()));
  };

  ExpAxioms ea(&logger, &m, fexp);
  ea.lower_bound_axiom = ea.zero_axioms = true;
  for (const QNumber& a : points) {
    // A coarse and a finer enclosure: a lemma has to be true with loose bounds too, not just when
    // the series is nearly exact.
    for (uint32_t prec : {1u, 3u}) {
      // Both are pairs of a lower and an upper bound, of the value and of the slope at a.
      const auto v = ps.maclaurin_exp_bounds(a, prec);
      const auto d = ps.maclaurin_exp_der_bounds(a, prec);
      const Term_* tangent = ea.make_tangent_lemma(e(x), a, v, d)[0];
      for (const QNumber& b : points) {
        // The tangent at a is tried at the whole grid, including a itself, where line and curve
        // come closest.
        at(b);
        judge(ev, tangent, "exp tangent at " + a.to_str() + " in " + b.to_str());
        // The secant builder refuses equal points, so that pair is skipped. Both orders of a and b
        // are tried, and each chord is also judged outside its interval, where the guard must make
        // it true.
        if (b != a) {
          const Term_* secant = ea.make_secant_lemma(e(x), a, v, b, ps.maclaurin_exp_bounds(b, prec))[0];
          for (const QNumber& c : points) {
            at(c);
            judge(ev, secant, "exp secant " + a.to_str() + ", " + b.to_str() + " in " + c.to_str());
          }
        }
      }
    }
    // The loops above left x at another grid point, so it is set back to a first.
    at(a);
    for (const Term_* l : ea.make_initial_axioms(e(x))) judge(ev, l, "exp initial at " + a.to_str());
    // y is a + 1/3, strictly above x, so the order that the monotonicity lemma speaks about really
    // occurs.
    ev.set(y, na_mpfr::of((a + QNumber(1, 3)).to_mpq()));
    judge(ev, ea.make_monotone_lemma(e(x), e(y))[0], "exp monotone at " + a.to_str());
  }

  PiAxioms pa(&logger, &m, pi_sym);
  // These lemmas contain neither x nor y, so the leaves left in the evaluator do not matter.
  for (const Term_* l : pa.make_initial_axioms(pi)) judge(ev, l, "pi initial");
  for (uint32_t n : {1u, 2u, 5u, 10u}) judge(ev, pa.make_bounds(pi, ps.machin_pi_bounds(n))[0], "pi bounds");

  // The sine lemmas over a shift variable: arguments in [-pi, pi).
  SinAxioms sa = sin_axioms(true);
  std::vector<QNumber> inside;
  for (const QNumber& p : points) {
    // The strict comparison also drops the two grid points at 333/106 and -333/106 themselves,
    // leaving fourteen. All of them lie within (-pi, pi).
    if (abs(p) < QNumber(333, 106)) inside.push_back(p);
  }
  for (const QNumber& a : inside) {
    at(a);
    for (const Term_* l : sa.make_initial_axioms(s(x))) judge(ev, l, "sin initial at " + a.to_str());
    for (const Term_* l : sa.make_shift_initial_axioms(s(x))) judge(ev, l, "sin shift initial at " + a.to_str());
    for (uint32_t prec : {1u, 3u}) {
      const auto v = ps.maclaurin_sin_bounds(a, prec);
      const auto d = ps.maclaurin_sin_der_bounds(a, prec);
      // The number of tangent lemmas depends on the point, three at 0 for instance, so the whole
      // list is judged.
      for (const Term_* tangent : sa.make_tangent_lemma(s(x), a, v, d)) {
        for (const QNumber& b : inside) {
          at(b);
          judge(ev, tangent, "sin tangent at " + a.to_str() + " in " + b.to_str());
        }
      }
      for (const QNumber& b : inside) {
        if (b == a) continue;
        // For points on opposite sides of 0 the list is empty and nothing is judged.
        for (const Term_* secant : sa.make_secant_lemma(s(x), a, v, b, ps.maclaurin_sin_bounds(b, prec))) {
          for (const QNumber& c : inside) {
            at(c);
            judge(ev, secant, "sin secant " + a.to_str() + ", " + b.to_str() + " in " + c.to_str());
          }
        }
      }
    }
    // Ordered, reversed and equal pairs are all tried in every zone, so most instances test that
    // the guard of the lemma excludes what it should.
    for (const QNumber& b : inside) {
      at(a);
      ev.set(y, na_mpfr::of(b.to_mpq()));
      for (int zone : {-1, 0, 1})
        judge(ev, sa.make_monotone_lemma(s(x), s(y), zone)[0], "sin monotone " + a.to_str() + ", " + b.to_str());
    }
  }
  // The shift invariant and lemma: y is x moved into [-pi, pi) by its
  // period count, taken at a value of pi that no point is near.
  for (long k = -40; k <= 40; k += 3) {
    const QNumber xv(k, 4);
    // The count uses the rational 355/113, while y below uses an interval around the true pi. For
    // x = -10 the count is -2 and y = -10 + 4 pi, about 2.57. Near an odd multiple of pi the two
    // could disagree on the count, which is why the grid keeps away from them.
    const QNumber n = zolt::ic3::sin_shift(xv, QNumber(355, 113));
    na_mpfr::Iv two_n_pi = na_mpfr::mul(na_mpfr::of((QNumber(2L) * n).to_mpq()), na_mpfr::pi_iv());
    at(xv);
    ev.set(y, na_mpfr::sub(na_mpfr::of(xv.to_mpq()), two_n_pi));
    for (const Term_* l : sa.make_shift_invariant(s(x), s(y))) judge(ev, l, "sin shift invariant at " + xv.to_str());
    // The lemma is built for counts from -3 to 3 and not just for the right one: it must also be
    // true where p is not the count of this x.
    for (long p = -3; p <= 3; ++p)
      judge(ev, sa.make_shift_lemma(s(x), s(y), QNumber(p))[0], "sin shift lemma at " + xv.to_str());
  }
  RecordProperty("mpfr_true", proved);
  RecordProperty("mpfr_open", open);
  std::printf("transcendental lemma instances: %d true under MPFR, %d undecided\n", proved, open);
  // judge() accepts undecided instances, so without this bound the test would pass even if MPFR
  // decided nothing. With no open instance at least 11 proved ones are needed, with 5 open ones at
  // least 61.
  EXPECT_GT(proved, 10 * (open + 1));
}

// ---------------------------------------------------------------------------
// The abstraction

class NtaAbstractionFixture : public ic3_test::EngineFixture {
 protected:
  // x, y real state variables; init and trans as given, property y <= 9.
  void build(const Term_* init, const Term_* trans) {
    TransitionSystem ts(&m);
    ts.add_state_var(x, xn);
    ts.add_state_var(y, yn);
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(m.make_leq(y, m.make_number(9)), zolt::ic3::Property::KIND_INVAR);
    // The manager must hold the system before the abstractor is made over it. The abstractor then
    // gets the property formula as the manager stores it, not the term built above.
    mm.init(ts);
    abstractor = std::make_unique<zolt::ic3::LinearizationAbstractor>(&logger, &mm, &opts);
    abstractor->init(mm.properties()[0].formula);
  }
  // Whether c is a conjunct of f.
  bool conjunct(const Term_* f, const Term_* c) {
    // Compares by pointer and descends through conjunctions only, so a term that sits under a
    // disjunction or a negation does not count as asserted.
    if (f == c) return true;
    if (f->get_symbol() != m.get_and_symbol()) return false;
    for (const Term_* k : *f) {
      if (conjunct(k, c)) return true;
    }
    return false;
  }
  bool has_state_var(const Term_* v) {
    // Looks at the current-state half of the pairs; a next-state variable is not found.
    for (const auto& [c, n] : abstractor->abstract_ts()->statevars()) {
      if (c == v) return true;
    }
    return false;
  }
  std::size_t shift_vars() {
    std::size_t n = 0;
    for (const auto& [c, next] : abstractor->abstract_ts()->statevars()) {
      // rfind with start position 0 matches only at the beginning of the name, so this is a prefix
      // test, and its result adds 0 or 1.
      n += std::string(c->get_symbol()->get_name()).rfind(".sin_shift_v_", 0) == 0;
    }
    return n;
  }

  const Term_* x = var("x", m.get_real_type());
  const Term_* y = var("y", m.get_real_type());
  const Term_* xn = var("x.next", m.get_real_type());
  const Term_* yn = var("y.next", m.get_real_type());
  // Empty until build() runs, so a test must call build() before it touches the abstraction.
  std::unique_ptr<zolt::ic3::LinearizationAbstractor> abstractor;
};

TEST_F(NtaAbstractionFixture, NestedArgumentsGetNamesAndTheWayBackKeepsThem) {
  build(m.make_equal(x, m.make_exp(m.make_sin(y))),
        m.make_and(m.make_equal(xn, m.make_exp(m.make_plus(y, m.make_number(1)))), m.make_equal(yn, y)));
  ASSERT_TRUE(mm.features() & ModelManager::FEAT_TRAN);
  zolt::ic3::NtaAbstractor& nta = abstractor->nta();
  // The same term occurs in the initial states, so this asks for the name given during build() and
  // should not need a new one.
  const Term_* nested = nta.abstract(m.make_exp(m.make_sin(y)));
  ASSERT_EQ(nested->get_symbol(), nta.fexp_symbol());
  const Term_* arg = nested->get_child(0);
  EXPECT_EQ(std::string(arg->get_symbol()->get_name()).rfind("tran_fun_arg", 0), 0u);
  // A state variable defined as the abstract sine, in the initial states
  // and both states of a step.
  EXPECT_TRUE(has_state_var(arg));
  // The name stands for fsin(y). Without this equation the inner sine would be unconstrained and
  // the abstraction too weak to relate the name to y.
  const Term_* def = m.make_equal(arg, m.make_term(nta.fsin_symbol(), {y}));
  EXPECT_TRUE(conjunct(abstractor->abstract_ts()->init(), def));
  EXPECT_TRUE(conjunct(abstractor->abstract_ts()->trans(), def));
  // y + 1 contains no transcendental function, so it stays in place as the argument and gets no
  // name.
  const Term_* plain = nta.abstract(m.make_exp(m.make_plus(y, m.make_number(1))));
  EXPECT_EQ(plain, m.make_term(nta.fexp_symbol(), {m.make_plus(y, m.make_number(1))}));
  const Term_* f = m.make_leq(m.make_exp(m.make_plus(y, m.make_number(1))), m.make_sin(x));
  // Without names the way back restores the very same term. With a name it turns fexp into exp but
  // leaves the name as the argument instead of expanding it to sin(y).
  EXPECT_EQ(nta.conc(nta.abstract(f)), f);
  EXPECT_EQ(nta.conc(nested), m.make_exp(arg));
  // A sine makes pi a constant state variable with its bounds, and the
  // sine a shift variable.
  EXPECT_TRUE(has_state_var(nta.pi_var()));
  // The one sine of the model is sin(y). Abstracting sin(x) a few lines above did not add a shift
  // variable to the system.
  EXPECT_EQ(shift_vars(), 1u);
}

TEST_F(NtaAbstractionFixture, CosineAxiomAndPiOnlyWhereTrigonometryIs) {
  const zolt::Symbol* cos = mm.get_cos_symbol();
  // The cosine is an application of the manager's own symbol. It stays in the abstract formulas,
  // and the axiom cos(x) = fsin(x + pi * 1/2) ties it to the sine.
  const Term_* cx = m.make_term(cos, {x});
  build(m.make_and(m.make_equal(y, cx), m.make_equal(x, m.make_number(0))),
        m.make_and(m.make_equal(xn, x), m.make_equal(yn, y)));
  zolt::ic3::NtaAbstractor& nta = abstractor->nta();
  const Term_* axiom = m.make_equal(
      cx, m.make_term(nta.fsin_symbol(), {m.make_plus(x, m.make_times(nta.pi_var(), m.make_number(QNumber(1, 2))))}));
  // The axioms are conjoined onto true, and the pointer comparison expects that leading true as
  // well.
  EXPECT_EQ(nta.get_rewrite_axioms(cx), m.make_and(m.get_true_term(), axiom));
  const TransitionSystem& abs = *abstractor->abstract_ts();
  EXPECT_TRUE(zolt::ic3::contains_fun(&m, abs.init(), cos));
  EXPECT_TRUE(has_state_var(nta.pi_var()));
  // The next-state partner of pi is looked up so that the transition can be checked for pi =
  // pi.next. Without that equation pi could change its value from step to step.
  const Term_* pi_next = nullptr;
  for (const auto& [c, n] : abs.statevars()) {
    if (c == nta.pi_var()) pi_next = n;
  }
  ASSERT_NE(pi_next, nullptr);
  EXPECT_TRUE(conjunct(abs.trans(), m.make_equal(nta.pi_var(), pi_next)));
  EXPECT_TRUE(conjunct(abs.init(), axiom));
}

// Two models are built over one term manager here, each with its own ModelManager in a separate
// scope.
TEST(NtaAbstraction, ExponentialOnlyAndClashingNames) {
  zolt::Configuration config;
  zolt::Environment owner(&config, false);
  zolt::TermManager& m = *owner.get_term_manager();
  zolt::ic3::OptionsManager opts;
  zolt::Logger logger;
  const Term_* x = m.make_constant(m.make_symbol("x", m.get_real_type()));
  const Term_* xn = m.make_constant(m.make_symbol("x.next", m.get_real_type()));
  {
    TransitionSystem ts(&m);
    ts.add_state_var(x, xn);
    ts.set_init(m.make_equal(x, m.make_number(0)));
    ts.set_trans(m.make_equal(xn, m.make_exp(x)));
    ts.add_property(m.make_leq(m.make_number(0), x), zolt::ic3::Property::KIND_INVAR);
    ModelManager mm(&m);
    mm.init(ts);
    zolt::ic3::LinearizationAbstractor a(&logger, &mm, &opts);
    a.init(mm.properties()[0].formula);
    // With an exponential of a plain variable there is neither pi nor a shift variable nor a named
    // argument, so x remains the sole state variable.
    EXPECT_EQ(a.abstract_ts()->statevars().size(), 1u);
    EXPECT_EQ(a.get_fexps(a.abstract_ts()->trans()).size(), 1u);
    EXPECT_TRUE(a.get_fsins(a.abstract_ts()->trans()).empty());
  }
  {
    // A model variable named like the abstraction's pi.
    const Term_* clash = m.make_constant(m.make_symbol(".{pi}", m.get_real_type()));
    TransitionSystem ts(&m);
    ts.add_state_var(x, xn);
    ts.add_state_var(clash, m.make_constant(m.make_symbol(".{pi}.next", m.get_real_type())));
    ts.set_init(m.make_equal(x, clash));
    ts.set_trans(m.make_equal(xn, m.make_sin(x)));
    ts.add_property(m.make_leq(x, m.make_number(1)), zolt::ic3::Property::KIND_INVAR);
    ModelManager mm(&m);
    mm.init(ts);
    // The refusal comes from the constructor, before init() is called. Sharing the variable would
    // mix the model's values with the constraints on pi.
    EXPECT_EQ(nta_error([&] { zolt::ic3::LinearizationAbstractor a(&logger, &mm, &opts); }),
              "aux var clashing with model var");
  }
}

// ---------------------------------------------------------------------------
// The refiner on a pinned model

// One refinement of a counterexample of one state whose initial states
// pin the abstract values: the abstract system gets its initial formula
// replaced, so that the refinement check sees the model values of the
// case.
class NtaRefinerFixture : public ic3_test::EngineFixture {
 protected:
  const zolt::Type* R = m.get_real_type();
  const Term_* x = var("x", R);
  const Term_* y = var("y", R);
  // The two overloads let the cases write small fractions directly and also pass a computed
  // rational.
  const Term_* num(long n, long d = 1) { return m.make_number(QNumber(n, d)); }
  const Term_* num(const QNumber& q) { return m.make_number(q); }

  // init, x' = x, y' = y, property prop; then the abstract initial
  // formula is pin(abstract init).
  void build(const Term_* init, const Term_* prop, const std::function<const Term_*(const Term_*)>& pin) {
    TransitionSystem ts(&m);
    ts.add_state_var(x, var("x.next", R));
    ts.add_state_var(y, var("y.next", R));
    ts.set_init(init);
    // The next-state variables were made in place above, so they are read back from the system.
    ts.set_trans(m.make_and(m.make_equal(ts.statevars()[0].second, x), m.make_equal(ts.statevars()[1].second, y)));
    ts.add_property(prop, Property::KIND_INVAR);
    mm.init(ts);
    opts.update_options(mm.features());
    abstractor = std::make_unique<zolt::ic3::LinearizationAbstractor>(&logger, &mm, &opts);
    abstractor->init(mm.properties()[0].formula);
    // The refinement unrolls the abstractor's own system.
    auto* abs = const_cast<TransitionSystem*>(abstractor->abstract_ts());
    // pin may extend the abstract initial formula or discard it. It runs after the abstraction
    // exists, because the symbols it needs are created there.
    abs->set_init(pin(abs->init()));
    // The working manager is filled from the altered system, so this must come after set_init;
    // otherwise the refiner would not see the pinned values.
    working = std::make_unique<ModelManager>(&m);
    working->init(*abs);
    refiner = std::make_unique<zolt::ic3::LinearizationRefiner>(&logger, abstractor.get(), working.get(), &opts);
    refiner->init();
  }
  // The refinement of the one-state path to the negated property.
  std::string refine() {
    // A path of one state with one literal, the property formula negated by the second argument of
    // mk_tlit.
    zolt::ic3::CubeList cex(1);
    cex[0].push_back(zolt::mk_tlit(mm.properties()[0].formula, true));
    try {
      // True means the path was spurious and is now excluded, false that it stands. An exception
      // becomes its message, so the case table can hold the three outcomes as one string.
      return refiner->refine(cex) ? "refuted" : "confirmed";
    } catch (const zolt::Exception& e) {
      return e.get_msg();
    }
  }
  // Finds the exact term by pointer, so a check has to rebuild the expected lemma with the same
  // builder, symbol and bounds.
  bool asserted(const Term_* l) {
    const auto& all = refiner->asserted_lemmas();
    return std::find(all.begin(), all.end(), l) != all.end();
  }

  std::unique_ptr<zolt::ic3::LinearizationAbstractor> abstractor;
  std::unique_ptr<ModelManager> working;
  std::unique_ptr<zolt::ic3::LinearizationRefiner> refiner;
};

TEST_F(NtaRefinerFixture, PinnedModelsGetTheirLemmasOrNone) {
  zolt::na::RationalApproximator ra;
  zolt::na::PowerSeriesApproximator ps(ra);
  const auto e1 = ps.maclaurin_exp_bounds(QNumber(1L), 1);
  const auto e2 = ps.maclaurin_exp_bounds(QNumber(1L), 2);
  // Within the enclosure of exp(1) at precision 1, below that at 2.
  ASSERT_LT(e1.first, e2.first);
  const QNumber inside = (e1.first + e2.first) * QNumber(1, 2);
  // init and prop are concrete formulas. pin runs inside build(), and check runs after the
  // refinement.
  struct Case {
    const char* name;
    const Term_* init;
    const Term_* prop;
    std::function<const Term_*(const Term_*)> pin;
    const char* initial_axioms;
    std::string outcome;
    std::function<void()> check;
  };
  // Filled in by the pin functions and read by the checks. They live outside the table because the
  // abstract terms exist only after build().
  const Term_* pi = nullptr;
  const Term_* fexp_y = nullptr;
  const Term_* fsin_x = nullptr;
  // A function and not a stored pointer, since build() replaces the abstractor in every case.
  auto nta = [&] { return &abstractor->nta(); };
  const Case cases[] = {
      // pi is 3: bounds of Machin's formula with n = 5 lie above it.
      {"pi of 3", m.make_equal(x, m.make_pi()), m.make_leq(x, num(2)),
       [&](const Term_*) {
         // The abstract initial formula is dropped here, so no bound on pi in it can conflict with
         // pi = 3. The state then has x = 3 and violates x <= 2.
         pi = nta()->pi_var();
         return m.make_and(m.make_equal(x, pi), m.make_equal(pi, num(3)));
       },
       "8191", "refuted",
       [&] {
         zolt::ic3::PiAxioms pa(&logger, &m, nta()->pi_symbol());
         EXPECT_TRUE(asserted(pa.make_bounds(pi, ps.machin_pi_bounds(5))[0]));
       }},
      // exp(1) within its enclosure at precision 1: no lemma, the next pass
      // at precision 2 excludes it by the tangent at 1.
      {"exp inside its enclosure", m.make_and(m.make_equal(x, m.make_exp(y)), m.make_equal(y, num(1))),
       m.make_leq(x, num(2)),
       [&](const Term_* init) {
         fexp_y = m.make_term(nta()->fexp_symbol(), {y});
         return m.make_and(init, m.make_equal(x, num(inside)));
       },
       "8191", "refuted",
       [&] {
         // The tangent from precision 1 allows the pinned value, as it lies above e1.first; the
         // one from precision 2 excludes it, as it lies below e2.first. So the first must be
         // missing, the second present, and the count exactly one.
         EXPECT_EQ(refiner->nta().exp_precision(), 2);
         zolt::ic3::ExpAxioms ea(&logger, &m, nta()->fexp_symbol());
         const QNumber one(1L);
         EXPECT_FALSE(asserted(ea.make_tangent_lemma(fexp_y, one, e1, ps.maclaurin_exp_der_bounds(one, 1))[0]));
         EXPECT_TRUE(asserted(ea.make_tangent_lemma(fexp_y, one, e2, ps.maclaurin_exp_der_bounds(one, 2))[0]));
         EXPECT_EQ(refiner->nta().exp_tangent_lemmas(), 1u);
       }},
      // sin(0) taken as 1/2 without the zero axioms: no tangent or secant
      // is due at 0, only the precision rises until the refinement gives up.
      {"sine at 0", m.make_and(m.make_equal(x, num(0)), m.make_equal(y, m.make_sin(x))), m.make_leq(y, num(1, 4)),
       [&](const Term_* init) {
         // The pin gives y = 1/2, which violates y <= 1/4. Initial axioms fixing fsin(0) = 0 would
         // contradict it at once, so this case must run without them.
         fsin_x = m.make_term(nta()->fsin_symbol(), {x});
         return m.make_and(init, m.make_equal(fsin_x, num(1, 2)));
       },
       "0", "Linearization refinement failure: counterexample neither refuted nor confirmed at precision 16",
       [&] {
         EXPECT_TRUE(refiner->asserted_lemmas().empty());
         EXPECT_EQ(refiner->nta().trig_precision(), 16);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before build(), which constructs the abstractor and the refiner over these options.
    opts.set_option("linearization", "refine_add_initial_axioms", c.initial_axioms);
    std::ostringstream log;
    logger.set_stream(log);
    logger.enable_section("IC3");
    logger.set_verbosity(5);
    build(c.init, c.prop, c.pin);
    EXPECT_EQ(refine(), c.outcome);
    c.check();
    // pi keeps its value after the first case, so the name decides which case this is.
    if (pi != nullptr && std::string(c.name) == "pi of 3") {
      EXPECT_NE(log.str().find("Calculated Pi LB = "), std::string::npos);
      EXPECT_NE(log.str().find("increasing pi precision to 5"), std::string::npos);
    }
    // The log stream ends with this iteration, so the verbosity goes back to 0 first.
    logger.set_verbosity(0);
  }
}

// ---------------------------------------------------------------------------
// Systems

// cvc5 on the unrolling of s to depth k, with the real functions.
std::string nta_cvc5_unrolling(zolt::TermManager& m, const ic3_nl::NSystem& s, int k) {
  // The answer is cvc5's verdict as text; "sat" means that a violating path of depth k exists. A
  // run over the limit of 20 seconds gives neither "sat" nor "unsat".
  return ic3_arith::answer("cvc5 --lang smt2 --tlimit=20000", ic3_nl::unrolling(m, s, k));
}

// Judges a refutation at depth k: this tool's BMC on the concrete model at
// that depth where it decides, else cvc5 on the unrolling. Empty when no
// oracle contradicts it; counts the BMC verdicts and cvc5's unknowns.
std::string nta_judge_refutation(zolt::TermManager& m, const ic3_nl::NSystem& s, int k, int* bmc, int* unknown) {
  const zolt::lbool b = ic3_nl::bmc_verdict(m, s, k);
  // True means the property holds up to depth k, which contradicts the refutation. False means BMC
  // found a violation too, and cvc5 is then not asked.
  if (b == zolt::l_True) return "bmc finds no violation within " + std::to_string(k) + " steps";
  if (b == zolt::l_False) {
    ++*bmc;
    return "";
  }
  const std::string a = nta_cvc5_unrolling(m, s, k);
  // Only "unsat" contradicts the refutation. "sat" confirms it, and any other answer is added to
  // the unknowns without failing.
  if (a == "unsat") return "cvc5 finds no path of " + std::to_string(k) + " steps";
  *unknown += a != "sat";
  return "";
}

// x' = exp(x) from x = 0: x >= 0 holds; x < 2 fails at the second step
// (0, 1, e): a value that no rational is, confirmed with exp(1) left as
// its enclosure and reported as the term itself.
TEST(NtaSystems, ExponentialGrowthProvesAndRefutes) {
  zolt::Configuration config;
  zolt::Environment owner(&config, false);
  zolt::TermManager& m = *owner.get_term_manager();
  using ic3_nl::ncmp;
  using ic3_nl::NExpr;
  using ic3_nl::NForm;
  using ic3_nl::nnum;
  using ic3_nl::nv;
  ic3_nl::NSystem s;
  s.cur.push_back(m.make_constant(m.make_symbol("x", m.get_real_type())));
  s.next.push_back(m.make_constant(m.make_symbol("x.next", m.get_real_type())));
  s.init = ncmp(NForm::EQ, nv(0), nnum(0));
  s.trans = ncmp(NForm::EQ, nv(0, true), ic3_nl::nfun(NExpr::EXP, nv(0)));
  int bmc = 0, unknown = 0;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    // The property is replaced in each round, so after the loop s.prop is still x < 2; the engine
    // check at the end relies on that.
    s.prop = k == 0 ? ncmp(NForm::LEQ, nnum(0), nv(0)) : ncmp(NForm::LT, nv(0), nnum(2));
    TransitionSystem ts(&m);
    s.build(m, ts);
    ModelManager mm(&m);
    mm.init(ts);
    zolt::ic3::OptionsManager opts;
    opts.update_options(mm.features());
    zolt::Logger logger;
    zolt::ic3::IC3SmtAbsAxioms p(logger, &mm, &opts);
    if (k == 0) {
      EXPECT_EQ(p.prove(0), zolt::l_True);
      continue;
    }
    ASSERT_EQ(p.prove(0), zolt::l_False);
    std::vector<std::vector<zolt::TheoryLit>> trace;
    ASSERT_EQ(p.get_counterexample_trace(&trace), -1);
    // Three states are two steps, which is the depth 2 given to the oracles below.
    ASSERT_EQ(trace.size(), 3u);
    const Term_* e = m.make_exp(m.make_number(1));
    bool last = false;
    for (zolt::TheoryLit l : trace[2]) {
      // The last state must contain the equation x = exp(1) with the term itself, so a trace that
      // reports a rational near e fails here.
      last = last || zolt::tlit_atom(l) == m.make_equal(s.cur[0], e);
    }
    EXPECT_TRUE(last) << "x = exp(1) at the last step";
    EXPECT_EQ(nta_judge_refutation(m, s, 2, &bmc, &unknown), "");
    // No path of one step violates it.
    EXPECT_EQ(nta_cvc5_unrolling(m, s, 1), "unsat");
  }
  EXPECT_EQ(unknown, 0);
  // The engine's mode 1 with its witness checker on: the invariant and the
  // trace pass.
  zolt::ic3::Environment engine(&owner);
  engine.add_state_var(s.cur[0], s.next[0]);
  engine.set_init(s.term(m, s.init));
  engine.set_trans(s.term(m, s.trans));
  engine.add_property(m.make_leq(m.make_number(0), s.cur[0]), zolt::ic3::Environment::PROP_INVAR);
  // Property 0 is x >= 0 and holds; property 1 is x < 2 and fails. The loop below compares the
  // verdict with prop == 0.
  engine.add_property(s.term(m, s.prop), zolt::ic3::Environment::PROP_INVAR);
  // Set before initialize(), like the system and the properties.
  engine.set_option("ic3core.debug_check_witness", "true");
  engine.initialize(zolt::ic3::Environment::MODE_IC3_ABSTRACT);
  for (uint64_t prop : {0, 1}) {
    SCOPED_TRACE(prop);
    EXPECT_EQ(engine.prove(prop), prop == 0);
    // A witness is expected for either verdict.
    EXPECT_FALSE(engine.witness().empty());
  }
}

// The replay of traces with transcendental values: only a path whose
// values the enclosures settle is one; a rational in place of exp(1), a
// state that does not violate the property and a missing value are not.
TEST(NtaSystems, TranscendentalTracesReplayOnlyWhenSettled) {
  zolt::Configuration config;
  zolt::Environment owner(&config, false);
  zolt::TermManager& m = *owner.get_term_manager();
  const Term_* x = m.make_constant(m.make_symbol("x", m.get_real_type()));
  const Term_* xn = m.make_constant(m.make_symbol("x.next", m.get_real_type()));
  auto n = [&](long a, long b = 1) { return m.make_number(QNumber(a, b)); };
  const Term_* e = m.make_exp(n(1));
  // values gives x state by state, and a null entry stands for a state that says nothing about x.
  // The rational 2718/1000 does violate x < 2 but is not exp(1), so the transition must fail;
  // sin(1/2) is about 0.479, above 2/5 and below 1/2.
  const struct Case {
    const char* name;
    bool sine;
    const Term_* prop;
    std::vector<const Term_*> values;
    bool replays;
  } cases[] = {
      {"0, 1, e", false, m.make_not(m.make_leq(n(2), x)), {n(0), n(1), e}, true},
      {"nested terms",
       false,
       m.make_not(m.make_leq(n(2), x)),
       {n(0), m.make_exp(n(0)), m.make_exp(m.make_exp(n(0)))},
       true},
      {"a rational for e", false, m.make_not(m.make_leq(n(2), x)), {n(0), n(1), n(2718, 1000)}, false},
      {"no violation", false, m.make_not(m.make_leq(n(3), x)), {n(0), n(1), e}, false},
      {"a missing value", false, m.make_not(m.make_leq(n(2), x)), {n(0), n(1), nullptr}, false},
      {"sin(1/2) > 2/5", true, m.make_leq(x, n(2, 5)), {n(1, 2), m.make_sin(n(1, 2))}, true},
      {"sin(1/2) > 1/2", true, m.make_leq(x, n(1, 2)), {n(1, 2), m.make_sin(n(1, 2))}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransitionSystem ts(&m);
    ts.add_state_var(x, xn);
    // The initial formula is taken from the first value, so a replay can fail in the transition or
    // at the property, not at the start.
    ts.set_init(m.make_equal(x, c.values[0]));
    ts.set_trans(m.make_equal(xn, c.sine ? m.make_sin(x) : m.make_exp(x)));
    ts.add_property(c.prop, zolt::ic3::Property::KIND_INVAR);
    ModelManager mm(&m);
    mm.init(ts);
    zolt::ic3::CubeList trace;
    for (const Term_* v : c.values) {
      // The state is added even without a value, so the trace keeps its length and the gap stays
      // visible as an empty cube.
      trace.emplace_back();
      if (v != nullptr) trace.back().push_back(zolt::mk_tlit(m.make_equal(x, v)));
    }
    EXPECT_EQ(zolt::ic3::transcendental_trace_replays(&mm, trace, mm.properties()[0].formula), c.replays);
  }
}

// x' = sin(x) from any x in [-10, 10]: after the first step |x| <= 1.
TEST(NtaSystems, SineKeepsItsValueWithinOne) {
  zolt::Configuration config;
  zolt::Environment owner(&config, false);
  zolt::TermManager& m = *owner.get_term_manager();
  const Term_* x = m.make_constant(m.make_symbol("x", m.get_real_type()));
  const Term_* xn = m.make_constant(m.make_symbol("x.next", m.get_real_type()));
  // b is false at the start and true from the first step on. The property "not b or within"
  // therefore allows a start like x = 10 and demands |x| <= 1 only after a sine has been taken.
  const Term_* b = m.make_constant(m.make_symbol("b", m.get_bool_type()));
  const Term_* bn = m.make_constant(m.make_symbol("b.next", m.get_bool_type()));
  TransitionSystem ts(&m);
  ts.add_state_var(x, xn);
  ts.add_state_var(b, bn);
  ts.set_init(
      m.make_and(m.make_not(b), m.make_and(m.make_leq(m.make_number(-10), x), m.make_leq(x, m.make_number(10)))));
  ts.set_trans(m.make_and(m.make_equal(xn, m.make_sin(x)), bn));
  const Term_* within = m.make_and(m.make_leq(x, m.make_number(1)), m.make_leq(m.make_number(-1), x));
  ts.add_property(m.make_or(m.make_not(b), within), zolt::ic3::Property::KIND_INVAR);
  // Eventually always within: k-liveness over the linearised model, whose
  // counter the refinement must see, and no lasso of the model exists.
  ts.add_property(within, zolt::ic3::Property::KIND_LIVE);
  ModelManager mm(&m);
  mm.init(ts);
  zolt::ic3::OptionsManager opts;
  opts.update_options(mm.features());
  zolt::Logger logger;
  {
    // A counter that spurious paths raise for ever never proves it: 20 s.
    ic3_arith::Deadline deadline(20);
    mm.set_termination_test(&deadline);
    zolt::ic3::IC3SmtAbsAxioms live(logger, &mm, &opts);
    zolt::lbool r = zolt::l_Undef;
    // Running out of time arrives as an exception and leaves r undefined, so the expectation below
    // fails instead of the test hanging.
    try {
      r = live.prove(1);
    } catch (const zolt::TerminationTest::terminated&) {
    }
    // The deadline is local to this block, so the manager must let go of it before the block ends
    // and the next prover uses the same manager.
    mm.set_termination_test(nullptr);
    EXPECT_EQ(r, zolt::l_True);
  }
  zolt::ic3::IC3SmtAbsAxioms p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  std::vector<std::vector<zolt::TheoryLit>> inv;
  ASSERT_TRUE(p.get_final_invariant(&inv));
  // cvc5 on the three obligations of the invariant, with the real sine.
  ic3_nl::Printer p0(m, nullptr, nullptr), p1(m, nullptr, nullptr);
  for (const auto& [v, n, k] : {std::tuple{x, xn, 0}, std::tuple{b, bn, 0}}) {
    (void)k;
    p0.rename[v] = std::string(v->get_symbol()->get_name()) + "@0";
    p0.rename[n] = std::string(v->get_symbol()->get_name()) + "@1";
    p1.rename[v] = std::string(v->get_symbol()->get_name()) + "@1";
  }
  const std::string I = p0(ts.init()), R = p0(ts.trans()), P = p0(ts.properties()[0].formula);
  const std::string inv0 = ic3_nl::clauses_text(p0, inv), inv1 = ic3_nl::clauses_text(p1, inv);
  // p1 may have met variables that p0 did not, and the declarations are printed from p0 alone.
  p0.vars.insert(p1.vars.begin(), p1.vars.end());
  int decided = 0;
  // In order: the initial states satisfy the invariant, a step keeps it, and it implies the
  // property. Each is asked negated, so "unsat" proves it.
  for (const std::string& body : {"(assert " + I + ")(assert (not " + inv0 + "))",
                                  "(assert " + inv0 + ")(assert " + R + ")(assert (not " + inv1 + "))",
                                  "(assert " + inv0 + ")(assert (not " + P + "))"}) {
    const std::string a =
        ic3_arith::answer("cvc5 --lang smt2 --tlimit=20000", p0.declarations() + body + "\n(check-sat)\n");
    // Only a counterexample fails the test. An unknown from cvc5 is tolerated and shows in the
    // printed count.
    EXPECT_NE(a, "sat") << body;
    decided += a == "unsat";
  }
  std::printf("cvc5 proved %d of 3 obligations\n", decided);
}

// Generated systems with sines and exponentials: every proof's invariant
// goes to cvc5 on its three obligations, every violation's depth to cvc5
// on the unrolling (unknowns counted apart). TELD_NTA_SEEDS sets the
// number of systems.
TEST(NtaSystems, GeneratedProofsHoldForCvc5) {
  const char* env = std::getenv("TELD_NTA_SEEDS");
  // Three systems run by default. Text that is not a number makes atoi return 0, and then no
  // system runs.
  const int seeds = env != nullptr ? std::atoi(env) : 3;
  int proved = 0, violated = 0, obligations = 0, unknown = 0, bmc = 0;
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    zolt::Configuration config;
    zolt::Environment owner(&config, false);
    zolt::TermManager& m = *owner.get_term_manager();
    const ic3_nl::NSystem s = ic3_nl::generate_transcendental(m, static_cast<uint32_t>(seed));
    TransitionSystem ts(&m);
    s.build(m, ts);
    ModelManager mm(&m);
    mm.init(ts);
    // Two seconds per system keep a hard one from stalling the run; it then stays undecided and is
    // not judged.
    ic3_arith::Deadline deadline(2);
    mm.set_termination_test(&deadline);
    zolt::ic3::OptionsManager opts;
    opts.update_options(mm.features());
    zolt::Logger logger;
    zolt::lbool r = zolt::l_Undef;
    // Declared outside the try block because the prover that fills them ends with it.
    std::vector<std::vector<zolt::TheoryLit>> inv, trace;
    try {
      zolt::ic3::IC3SmtAbsAxioms p(logger, &mm, &opts);
      r = p.prove(0);
      if (r == zolt::l_True) {
        EXPECT_TRUE(p.get_final_invariant(&inv));
      } else if (r == zolt::l_False) {
        EXPECT_EQ(p.get_counterexample_trace(&trace), -1);
      }
    } catch (const zolt::TerminationTest::terminated&) {
    } catch (const zolt::Exception&) {
    }
    // Taken back before the deadline goes out of scope, whichever way the try block ended.
    mm.set_termination_test(nullptr);
    if (env != nullptr) {
      std::printf("seed %d: %s\n", seed, r == zolt::l_True ? "safe" : r == zolt::l_False ? "violated" : "undecided");
      std::fflush(stdout);
    }
    if (r == zolt::l_False) {
      ++violated;
      // The trace lists states, so its depth in steps is one less: three states are checked at
      // depth 2.
      EXPECT_EQ(nta_judge_refutation(m, s, static_cast<int>(trace.size()) - 1, &bmc, &unknown), "");
      continue;
    }
    if (r != zolt::l_True) continue;
    ++proved;
    for (const std::string& script : ic3_nl::invariant_obligations(m, s, inv)) {
      const std::string a = ic3_arith::answer("cvc5 --lang smt2 --tlimit=20000", script);
      EXPECT_NE(a, "sat") << script;
      ++obligations;
      // "sat" has already failed above, so in a passing run this counts obligations that cvc5
      // could not decide.
      unknown += a != "unsat";
    }
  }
  // violated - bmc is the number of paths that BMC did not decide and that went to cvc5. The
  // totals are printed for the reader and are not checked.
  std::printf(
      "transcendental systems: %d proved, %d violated of %d; cvc5 on %d obligations and %d paths (bmc decided %d), "
      "%d unknown\n",
      proved, violated, seeds, obligations, violated - bmc, bmc, unknown);
}

}  // namespace
