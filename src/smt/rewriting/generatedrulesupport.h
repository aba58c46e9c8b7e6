#ifndef ZOLT_REWRITING_GENERATEDRULESUPPORT_H
#define ZOLT_REWRITING_GENERATEDRULESUPPORT_H

// Tests and builders shared by the generated rewrite rules. Values are
// compared exactly, whatever the width.

#include "smt/terms/termmanager.h"

#include <climits>
#include <string>

namespace zolt {
namespace genrule {

// The width of a bit-vector term (0 for any other term).
inline unsigned long width_of(const TermManager* m, const Term_* t) {
  unsigned long w = 0;
  m->is_bv_type(t->get_symbol()->get_output_type(), &w);
  return w;
}

inline QNumber qn(unsigned long v) {
  if (v <= static_cast<unsigned long>(LONG_MAX)) {
    return QNumber(static_cast<long>(v));
  }
  return QNumber::from_str(std::to_string(v));
}

inline QNumber all_ones(unsigned long w) { return BVNumber::pow2(w) - 1; }

inline bool is_numeral(const TermManager* m, const Term_* t) { return m->is_number(t->get_symbol()); }

inline bool value(const TermManager* m, const Term_* t, QNumber& v) { return m->is_number(t->get_symbol(), &v); }

inline bool has_value(const TermManager* m, const Term_* t, long k) {
  QNumber v;
  return m->is_number(t->get_symbol(), &v) && v == QNumber(k);
}

inline bool is_all_ones(const TermManager* m, const Term_* t) {
  QNumber v;
  return m->is_number(t->get_symbol(), &v) && v == all_ones(width_of(m, t));
}

// t is a numeral 2^n, n >= 0.
inline bool pow2_index(const TermManager* m, const Term_* t, unsigned long& n) {
  QNumber v;
  if (!m->is_number(t->get_symbol(), &v) || v.sign() <= 0 || !v.is_integer()) {
    return false;
  }
  mpz_class z = v.to_mpq().get_num();
  if (mpz_popcount(z.get_mpz_t()) != 1) {
    return false;
  }
  n = mpz_scan1(z.get_mpz_t(), 0);
  return true;
}

// 0 <= e < 2^w.
inline bool fits(const QNumber& e, const QNumber& w) {
  if (e.sign() < 0 || w.sign() < 0 || !w.is_integer()) {
    return false;
  }
  return e.is_zero() || e.fits(static_cast<std::size_t>(mpz_get_ui(w.to_mpq().get_num_mpz_t())));
}

// A bound integer as a width or index; false when it is out of range.
inline bool to_width(const QNumber& v, unsigned long& out) {
  if (!v.is_integer() || v.sign() < 0 || !v.fits(sizeof(unsigned long) * CHAR_BIT)) {
    return false;
  }
  out = mpz_get_ui(v.to_mpq().get_num_mpz_t());
  return true;
}

// The numeral of value v (negative values in two's complement) and width w.
inline const Term_* numeral(TermManager* m, const QNumber& v, unsigned long w) {
  return m->make_bv_number(BVNumber::twos_complement(v, w), w);
}

}  // namespace genrule
}  // namespace zolt

#endif
