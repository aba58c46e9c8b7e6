// Intervals of MPFR numbers at 512 bits that hold a real value, with the
// operations the transcendental tests need (sums, products, exp, sin, pi),
// and the truth of atoms and clauses over such values: true or false only
// when every value the intervals allow agrees.
#ifndef TELD_TESTS_SMT_THEORY_NA_MPFR_INTERVAL_H
#define TELD_TESTS_SMT_THEORY_NA_MPFR_INTERVAL_H

#include "smt/terms/termmanager.h"
#include "smt/theory/na/axioms.h"

#include <gmpxx.h>
#include <mpfr.h>

#include <map>

namespace na_mpfr {

constexpr mpfr_prec_t kBits = 512;

struct Iv {
  Iv() { mpfr_inits2(kBits, lo, hi, static_cast<mpfr_ptr>(nullptr)); }
  Iv(const Iv& o) : Iv() {
    mpfr_set(lo, o.lo, MPFR_RNDD);
    mpfr_set(hi, o.hi, MPFR_RNDU);
  }
  Iv& operator=(const Iv& o) {
    mpfr_set(lo, o.lo, MPFR_RNDD);
    mpfr_set(hi, o.hi, MPFR_RNDU);
    return *this;
  }
  ~Iv() { mpfr_clears(lo, hi, static_cast<mpfr_ptr>(nullptr)); }
  mpfr_t lo, hi;
};

inline Iv of(const mpq_class& q) {
  Iv r;
  mpfr_set_q(r.lo, q.get_mpq_t(), MPFR_RNDD);
  mpfr_set_q(r.hi, q.get_mpq_t(), MPFR_RNDU);
  return r;
}

inline Iv add(const Iv& a, const Iv& b) {
  Iv r;
  mpfr_add(r.lo, a.lo, b.lo, MPFR_RNDD);
  mpfr_add(r.hi, a.hi, b.hi, MPFR_RNDU);
  return r;
}

inline Iv sub(const Iv& a, const Iv& b) {
  Iv r;
  mpfr_sub(r.lo, a.lo, b.hi, MPFR_RNDD);
  mpfr_sub(r.hi, a.hi, b.lo, MPFR_RNDU);
  return r;
}

inline Iv mul(const Iv& a, const Iv& b) {
  Iv r;
  mpfr_t p;
  mpfr_init2(p, kBits);
  bool first = true;
  for (mpfr_srcptr x : {a.lo, a.hi}) {
    for (mpfr_srcptr y : {b.lo, b.hi}) {
      mpfr_mul(p, x, y, MPFR_RNDD);
      if (first || mpfr_cmp(p, r.lo) < 0) {
        mpfr_set(r.lo, p, MPFR_RNDD);
      }
      mpfr_mul(p, x, y, MPFR_RNDU);
      if (first || mpfr_cmp(p, r.hi) > 0) {
        mpfr_set(r.hi, p, MPFR_RNDU);
      }
      first = false;
    }
  }
  mpfr_clear(p);
  return r;
}

inline Iv exp_of(const Iv& a) {
  Iv r;
  mpfr_exp(r.lo, a.lo, MPFR_RNDD);
  mpfr_exp(r.hi, a.hi, MPFR_RNDU);
  return r;
}

// sin moves by at most the width of its argument: sin(lo) widened by it.
inline Iv sin_of(const Iv& a) {
  Iv r;
  mpfr_t w;
  mpfr_init2(w, kBits);
  mpfr_sub(w, a.hi, a.lo, MPFR_RNDU);
  const bool point = mpfr_zero_p(w);
  mpfr_sin(r.lo, a.lo, MPFR_RNDD);
  mpfr_sin(r.hi, a.lo, MPFR_RNDU);
  if (!point) {
    mpfr_sub(r.lo, r.lo, w, MPFR_RNDD);
    mpfr_add(r.hi, r.hi, w, MPFR_RNDU);
  }
  mpfr_clear(w);
  return r;
}

inline Iv pi_iv() {
  Iv r;
  mpfr_const_pi(r.lo, MPFR_RNDD);
  mpfr_const_pi(r.hi, MPFR_RNDU);
  return r;
}

enum class Truth { True, False, Open };

// The values of terms at one point: the leaves given, exp, sin and pi
// applications computed, sums and products through the intervals.
class Evaluator {
 public:
  explicit Evaluator(zolt::TermManager* m) : m_(m) {}
  void set(const zolt::Term_* t, const Iv& v) { leaves_[t] = v; }
  void clear() { leaves_.clear(); }

  // False when some leaf has no value.
  bool eval(const zolt::Term_* t, Iv& out) {
    auto it = leaves_.find(t);
    if (it != leaves_.end()) {
      out = it->second;
      return true;
    }
    zolt::QNumber q;
    if (m_->is_number(t->get_symbol(), &q)) {
      out = of(q.to_mpq());
      return true;
    }
    if (t->get_symbol() == m_->get_pi_symbol()) {
      out = pi_iv();
      return true;
    }
    const zolt::SymbolTag::tag tag = m_->get_tag(t->get_symbol());
    Iv a, b;
    if ((tag == zolt::SymbolTag::PLUS || tag == zolt::SymbolTag::TIMES) && t->get_arity() == 2) {
      if (!eval((*t)[0], a) || !eval((*t)[1], b)) {
        return false;
      }
      out = tag == zolt::SymbolTag::PLUS ? add(a, b) : mul(a, b);
      return true;
    }
    if ((t->get_symbol() == m_->get_exp_symbol() || t->get_symbol() == m_->get_sin_symbol()) && t->get_arity() == 1) {
      if (!eval((*t)[0], a)) {
        return false;
      }
      out = t->get_symbol() == m_->get_exp_symbol() ? exp_of(a) : sin_of(a);
      return true;
    }
    return false;
  }

  Truth atom(const zolt::Term_* a) {
    const zolt::SymbolTag::tag tag = m_->get_tag(a->get_symbol());
    Iv l, r;
    if (a == m_->get_true_term()) {
      return Truth::True;
    }
    if (a == m_->get_false_term()) {
      return Truth::False;
    }
    if ((tag != zolt::SymbolTag::LEQ && tag != zolt::SymbolTag::EQ) || !eval((*a)[0], l) || !eval((*a)[1], r)) {
      return Truth::Open;
    }
    const Iv d = sub(l, r);
    if (tag == zolt::SymbolTag::LEQ) {
      return mpfr_sgn(d.hi) <= 0 ? Truth::True : mpfr_sgn(d.lo) > 0 ? Truth::False : Truth::Open;
    }
    // Identities such as sin x = sin(x - 2k pi) hold exactly but intervals
    // cannot show it: a difference within 2^-400 of 0 counts as equal.
    if ((mpfr_zero_p(d.lo) || mpfr_get_exp(d.lo) < -400) && (mpfr_zero_p(d.hi) || mpfr_get_exp(d.hi) < -400)) {
      return Truth::True;
    }
    return mpfr_sgn(d.lo) > 0 || mpfr_sgn(d.hi) < 0 ? Truth::False : Truth::Open;
  }

  Truth literal(zolt::TheoryLit l) {
    const Truth t = atom(zolt::tlit_atom(l));
    if (!zolt::tlit_negated(l) || t == Truth::Open) {
      return t;
    }
    return t == Truth::True ? Truth::False : Truth::True;
  }

  // True when some literal surely holds, False when every one surely fails.
  Truth clause(const zolt::na::Clause& c) {
    bool open = false;
    for (zolt::TheoryLit l : c) {
      const Truth t = literal(l);
      if (t == Truth::True) {
        return Truth::True;
      }
      open = open || t == Truth::Open;
    }
    return open ? Truth::Open : Truth::False;
  }

 private:
  zolt::TermManager* m_;
  std::map<const zolt::Term_*, Iv> leaves_;
};

}  // namespace na_mpfr

#endif
