#ifndef ZOLT_IC3_AXIOMS_H
#define ZOLT_IC3_AXIOMS_H

// Builders of the lemmas that the linearisation of the IC3 engine gives
// about its abstract function applications: the base with the small term
// constructors, tangent and secant lines, the builder of products (initial
// axioms, tangent planes and monotonicity between two products) and those
// of the exponential, of pi and of the sine.

#include "smt/terms/termmanager.h"
#include "smt/terms/utils/numbers.h"

#include <utility>
#include <vector>

namespace zolt {
class Logger;
}

namespace zolt::ic3 {

class FunctionAxioms {
 public:
  using Lemmas = std::vector<const Term_*>;

  FunctionAxioms(Logger* logger, TermManager* tm, const Symbol* f) : logger(logger), term_manager(tm), fun_symbol(f) {}
  virtual ~FunctionAxioms() = default;

  // What holds of the application t before any refinement.
  virtual Lemmas make_initial_axioms(const Term_* t) = 0;

  // Every comparison is made of <= and negation, so that the same one built
  // twice is the same term.
  const Term_* make_leq(const Term_* a, const Term_* b) { return term_manager->make_leq(a, b); }
  const Term_* make_geq(const Term_* a, const Term_* b) { return make_leq(b, a); }
  const Term_* make_gt(const Term_* a, const Term_* b) { return term_manager->make_not(make_leq(a, b)); }
  const Term_* make_lt(const Term_* a, const Term_* b) { return make_gt(b, a); }
  const Term_* make_num(const QNumber& q) { return term_manager->make_number(q); }
  const Term_* make_eq(const Term_* a, const Term_* b);
  const Term_* make_impl(const Term_* a, const Term_* b) { return term_manager->make_or(term_manager->make_not(a), b); }
  const Term_* make_abs(const Term_* t);
  // m*x + q.
  const Term_* slope_line_formula(const Term_* x, const QNumber& m, const QNumber& q);
  // The line through (a, fa) of slope s, over the argument of fx.
  const Term_* make_tangent(const Term_* fx, const QNumber& a, const QNumber& fa, const QNumber& s);
  // The line through (a, fa) and (b, fb), over the argument of fx; equal
  // abscissae are refused.
  const Term_* make_secant(const Term_* fx, const QNumber& a, const QNumber& fa, const QNumber& b, const QNumber& fb);
  const Term_* fun_app(const Term_* t) { return term_manager->make_term(fun_symbol, {t}); }
  const Term_* fun_app(const Term_* t1, const Term_* t2) { return term_manager->make_term(fun_symbol, {t1, t2}); }

  Logger* logger;
  TermManager* term_manager;
  const Symbol* fun_symbol;
};

// Lemmas of the abstract product f(x, y) = x * y.
class MultAxioms : public FunctionAxioms {
 public:
  MultAxioms(Logger* logger, TermManager* tm, const Symbol* f) : FunctionAxioms(logger, tm, f) {}

  // A square is never negative: its own absolute value.
  const Term_* make_abs(const Term_* u);
  // b*x + a*y - a*b for t = f(x, y).
  const Term_* make_tangent_plane(const Term_* t, const QNumber& a, const QNumber& b);
  Lemmas make_tangent_lemma(const Term_* t, const QNumber& a, const QNumber& b);
  Lemmas make_monotone_lemma(const Term_* t1, const Term_* t2);
  Lemmas make_initial_axioms(const Term_* t) override;
  Lemmas make_commutative_lemma(const Term_* t);
  Lemmas make_sign_lemma(const Term_* t);
  Lemmas make_zero_lemma(const Term_* t);
  Lemmas make_neutral_lemma(const Term_* t);
  Lemmas make_propotionality_lemma(const Term_* t);

  bool commutative = false;
  bool sign = false;
  bool zero = false;
  bool neutral = false;
  bool proportionality = false;

 private:
  bool is_square(const Term_* t) const { return t->get_child(0) == t->get_child(1); }
  const Term_* neg(const Term_* t) { return term_manager->make_times(make_num(QNumber(-1L)), t); }
  const Term_* neq0(const Term_* t) { return term_manager->make_not(make_eq(t, make_num(QNumber(0L)))); }
  // The four lemmas of a common factor c with the others u1, u2 (of t1, t2).
  void common_factor(Lemmas& out, const Term_* t1, const Term_* t2, const Term_* c, const Term_* u1, const Term_* u2);
  // The three lemmas of the absolute values, factors paired (a1, a2), (b1, b2).
  void abs_pairs(Lemmas& out, const Term_* t1, const Term_* t2, const Term_* a1, const Term_* a2, const Term_* b1,
                 const Term_* b2);
};

// Lemmas of the abstract exponential f(x) = e^x.
class ExpAxioms : public FunctionAxioms {
 public:
  using Bounds = std::pair<QNumber, QNumber>;

  ExpAxioms(Logger* logger, TermManager* tm, const Symbol* fexp) : FunctionAxioms(logger, tm, fexp) {}

  Lemmas make_initial_axioms(const Term_* t) override;
  Lemmas make_monotone_lemma(const Term_* t1, const Term_* t2);
  // Below the curve: the line through a's lower value bound with the lower
  // derivative bound.
  Lemmas make_tangent_lemma(const Term_* t, const QNumber& a, const Bounds& value, const Bounds& slope);
  // Above the curve between a and b: the line through the upper bounds.
  Lemmas make_secant_lemma(const Term_* t, const QNumber& a, const Bounds& value_a, const QNumber& b,
                           const Bounds& value_b);

  bool lower_bound_axiom = false;
  bool zero_axioms = false;
};

// Bounds of the abstract constant pi.
class PiAxioms : public FunctionAxioms {
 public:
  using Bounds = std::pair<QNumber, QNumber>;

  PiAxioms(Logger* logger, TermManager* tm, const Symbol* pi) : FunctionAxioms(logger, tm, pi) {}

  // 333/106 < p < 355/113.
  Lemmas make_initial_axioms(const Term_* p) override;
  Lemmas make_bounds(const Term_* p, const Bounds& bounds);
};

// Lemmas of the abstract sine, pi being the abstract constant, never a
// number.
class SinAxioms : public FunctionAxioms {
 public:
  using Bounds = std::pair<QNumber, QNumber>;

  SinAxioms(Logger* logger, TermManager* tm, const Symbol* fsin, const Symbol* pi)
      : FunctionAxioms(logger, tm, fsin), pi_symbol_ref(pi) {}

  Lemmas make_initial_axioms(const Term_* t) override;
  // Of an application whose argument is a shift variable in [-pi, pi).
  Lemmas make_shift_initial_axioms(const Term_* t);
  // s = f(x), s2 = f(v): v is x moved into [-pi, pi) with the same sine.
  Lemmas make_shift_invariant(const Term_* s, const Term_* s2);
  // v = x - 2n pi while x lies in [(2n - 1) pi, (2n + 1) pi).
  Lemmas make_shift_lemma(const Term_* s, const Term_* s2, const QNumber& n);
  Lemmas make_tangent_lemma(const Term_* t, const QNumber& c, const Bounds& value, const Bounds& slope);
  Lemmas make_secant_lemma(const Term_* t, const QNumber& c, const Bounds& value_c, const QNumber& d,
                           const Bounds& value_d);
  // Zone -1: decreasing on [-pi, -pi/2]; 0: increasing on [-pi/2, pi/2];
  // 1: decreasing from pi/2.
  Lemmas make_monotone_lemma(const Term_* t1, const Term_* t2, int zone);

  const Symbol* pi_symbol_ref;
  bool bound_axioms = false;
  bool zero_axioms = false;
  bool symmetry_axioms = false;
  bool phase_axioms = false;
  bool pi_axioms_flag = false;
  bool significant_value_axioms = false;

 private:
  const Term_* pi() { return term_manager->make_constant(pi_symbol_ref); }
  const Term_* times(const QNumber& c, const Term_* t) { return term_manager->make_times(make_num(c), t); }
};

// The number of periods 2p that x lies away from [-p, p): floor((x + p) /
// 2p). A half period that is not positive is refused.
QNumber sin_shift(const QNumber& x, const QNumber& p);

}  // namespace zolt::ic3

#endif
