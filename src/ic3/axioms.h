#ifndef ZOLT_IC3_AXIOMS_H
#define ZOLT_IC3_AXIOMS_H

// Builders of the lemmas that the linearisation of the IC3 engine gives
// about its abstract function applications: the base with the small term
// constructors, tangent and secant lines, and the builder of products
// (initial axioms, tangent planes and monotonicity between two products).

#include "smt/terms/termmanager.h"
#include "smt/terms/utils/numbers.h"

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

}  // namespace zolt::ic3

#endif
