// Floating-point constant folding: arithmetic, comparisons, classification,
// casts and the conversions between floats and bit-vectors on constants,
// computed with the IEEE floats of the solver.

#include "smt/rewriting/termsimplifications.h"

#include <utility>

namespace zolt {
namespace termsimpl {

namespace {

using FpRecognizer = bool (TermManager::*)(const Symbol*, std::size_t*, std::size_t*) const;

// The rounding mode a constant stands for; false for any other term.
bool rounding_of(const TermManager* m, const Term_* t, IEEEFloat::rounding_mode& rm) {
  const Symbol* s = t->get_symbol();
  if (m->is_fprounding_even(s)) {
    rm = IEEEFloat::ROUND_EVEN;
  } else if (m->is_fprounding_zero(s)) {
    rm = IEEEFloat::ROUND_ZERO;
  } else if (m->is_fprounding_plus_inf(s)) {
    rm = IEEEFloat::ROUND_PLUS_INF;
  } else if (m->is_fprounding_minus_inf(s)) {
    rm = IEEEFloat::ROUND_MINUS_INF;
  } else {
    return false;
  }
  return true;
}

const Term_* constant_of(TermManager* m, const IEEEFloat& x) {
  IEEEFloat::format f = x.get_format();
  return m->make_fp_bits_number(x.get_bits(), f.exp_width, f.mant_width);
}

const Term_* boolean(TermManager* m, bool b) { return b ? m->get_true_term() : m->get_false_term(); }

// Puts args[i] and args[j] in ascending id order.
void order_by_id(TermList& args, std::size_t i, std::size_t j) {
  if (args[j]->get_id() < args[i]->get_id()) {
    std::swap(args[i], args[j]);
  }
}

const Term_* arith(SymbolTag::tag op, FpRecognizer is_op, TermManager* m, const Symbol* s, TermList& args,
                   bool commutative) {
  std::size_t e, w;
  if (!(m->*is_op)(s, &e, &w)) {
    return m->do_make_term(s, args);
  }
  const Term_* r = fp_eval_bin_op(op, m, e, w, args[0], args[1], args.size() > 2 ? args[2] : nullptr);
  if (r) {
    return r;
  }
  if (commutative) {
    order_by_id(args, 1, 2);
  }
  return m->do_make_term(s, args);
}

// The value of a one-operand application's numeral argument.
bool unary_value(TermManager* m, FpRecognizer is_op, const Symbol* s, const TermList& args, IEEEFloat& x) {
  std::size_t e, w;
  return (m->*is_op)(s, &e, &w) && fp_get_number(m, args.back(), IEEEFloat::format(e, w), x);
}

const Term_* classify(TermManager* m, FpRecognizer is_op, const Symbol* s, TermList& args,
                      bool (*test)(const IEEEFloat&)) {
  IEEEFloat x;
  if (!unary_value(m, is_op, s, args, x)) {
    return m->do_make_term(s, args);
  }
  return boolean(m, test(x));
}

// The values of a comparison's two numeral arguments, in the format of the
// first one's sort.
bool fp_two_values(TermManager* m, const TermList& args, IEEEFloat& a, IEEEFloat& b) {
  std::size_t e, w;
  if (!m->is_fp_type(args[0]->get_symbol()->get_output_type(), &e, &w)) {
    return false;
  }
  IEEEFloat::format f(e, w);
  return fp_get_number(m, args[0], f, a) && fp_get_number(m, args[1], f, b);
}

// The integer an argument of a conversion to a bit-vector folds to, or false
// when it does not fold: out-of-range values give the low bits of the
// rounded integer, NaN and infinities 0. The range is tested on the value
// rounded by the conversion's own rounding mode: 127.5 rounds to 128 under nearest-even and
// is out of range for 8 signed bits, although 127.5 itself is below 128.
bool to_bv_value(TermManager* m, const Symbol* s, TermList& args, bool is_signed, bool in_range_only, std::size_t& w,
                 QNumber& v) {
  std::size_t e = 0, sw = 0;
  bool ok = is_signed ? m->is_fp_to_sbv(s, &e, &sw, &w) : m->is_fp_to_ubv(s, &e, &sw, &w);
  IEEEFloat::rounding_mode rm;
  IEEEFloat f;
  IEEEFloat::format fmt(e, sw);
  if (!ok || !rounding_of(m, args[0], rm) || !fp_get_number(m, args[1], fmt, f)) {
    return false;
  }
  f.set_rounding_mode(rm);
  if (in_range_only) {
    if (f.is_nan() || f.is_inf()) {
      return false;
    }
    QNumber lo = is_signed ? -BVNumber::pow2(w - 1) : QNumber();
    QNumber hi = is_signed ? BVNumber::pow2(w - 1) : BVNumber::pow2(w) - 1;
    IEEEFloat flo = IEEEFloat::from_number(lo, fmt, IEEEFloat::ROUND_EVEN);
    IEEEFloat fhi = IEEEFloat::from_number(hi, fmt, IEEEFloat::ROUND_EVEN);
    IEEEFloat r = round(f);
    if (!(flo <= r) || !(r < fhi)) {
      return false;
    }
  }
  // The integer is the exact rounding of the value: the float's own
  // fixed-width conversion misreads small magnitudes of narrow formats (it
  // turns -0.000177 of Float16 into -104960), and the rounded float can
  // overflow where the format's largest value is not integral.
  std::size_t bits = is_signed ? w : w + 1;
  if (f.is_nan() || f.is_inf()) {
    // Left open by SMT-LIB: NaN and the infinities convert to 0, the value
    // the bit-vector circuits of the solvers give them too.
    v = QNumber(0);
  } else {
    QNumber n = f.to_integer(0), q, mag;
    abs(n).divmod(BVNumber::pow2(bits), q, mag);
    v = n.sign() < 0 ? -mag : mag;
  }
  // Negative values in two's complement; an unsigned result keeps w bits
  // (only the model store's objects meet negative values there).
  v = BVNumber::twos_complement(v, bits);
  if (!is_signed) {
    BVNumber::set_bit(v, w, false);
  }
  return true;
}

const Term_* from_bv(TermManager* m, const Symbol* s, TermList& args, bool is_signed) {
  std::size_t w, e, sw;
  bool ok = is_signed ? m->is_fp_from_sbv(s, &w, &e, &sw) : m->is_fp_from_ubv(s, &w, &e, &sw);
  IEEEFloat::rounding_mode rm;
  QNumber v;
  if (!ok || !rounding_of(m, args[0], rm) || !m->is_number(args[1]->get_symbol(), &v)) {
    return m->do_make_term(s, args);
  }
  if (is_signed && BVNumber::test_bit(v, w - 1)) {
    v -= BVNumber::pow2(w);
  }
  return constant_of(m, IEEEFloat::from_number(v, IEEEFloat::format(e, sw), rm));
}

}  // namespace

bool fp_get_number(TermManager* m, const Term_* t, IEEEFloat::format f, IEEEFloat& out) {
  QNumber bits;
  if (!m->is_number(t->get_symbol(), &bits)) {
    return false;
  }
  out = IEEEFloat::from_bits(bits, f);
  return true;
}

const Term_* fp_eval_bin_op(SymbolTag::tag op, TermManager* m, std::size_t e, std::size_t s, const Term_* rm,
                            const Term_* a, const Term_* b) {
  IEEEFloat::rounding_mode mode;
  IEEEFloat::format f(e, s);
  IEEEFloat x, y;
  bool binary =
      op == SymbolTag::FP_ADD || op == SymbolTag::FP_SUB || op == SymbolTag::FP_MUL || op == SymbolTag::FP_DIV;
  if (binary != (b != nullptr) || !rounding_of(m, rm, mode) || !fp_get_number(m, a, f, x) ||
      (b && !fp_get_number(m, b, f, y))) {
    return nullptr;
  }
  x.set_rounding_mode(mode);
  switch (op) {
    case SymbolTag::FP_ADD:
      x += y;
      break;
    case SymbolTag::FP_SUB:
      x -= y;
      break;
    case SymbolTag::FP_MUL:
      x *= y;
      break;
    case SymbolTag::FP_DIV:
      x /= y;
      break;
    case SymbolTag::FP_SQRT:
      x.sqrt();
      break;
    case SymbolTag::FP_ROUND_TO_INT:
      x = round(x);
      break;
    default:
      return nullptr;
  }
  return constant_of(m, x);
}

const Term_* FpAddSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return arith(SymbolTag::FP_ADD, &TermManager::is_fp_add, m, s, args, true);
}

const Term_* FpSubSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return arith(SymbolTag::FP_SUB, &TermManager::is_fp_sub, m, s, args, false);
}

const Term_* FpMulSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return arith(SymbolTag::FP_MUL, &TermManager::is_fp_mul, m, s, args, true);
}

const Term_* FpDivSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return arith(SymbolTag::FP_DIV, &TermManager::is_fp_div, m, s, args, false);
}

const Term_* FpSqrtSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return arith(SymbolTag::FP_SQRT, &TermManager::is_fp_sqrt, m, s, args, false);
}

const Term_* FpRoundToIntSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return arith(SymbolTag::FP_ROUND_TO_INT, &TermManager::is_fp_round_to_int, m, s, args, false);
}

const Term_* FpNegSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  IEEEFloat x;
  if (!unary_value(m, &TermManager::is_fp_neg, s, args, x)) {
    return m->do_make_term(s, args);
  }
  if (!x.is_nan()) {
    x.self_neg();
  }
  return constant_of(m, x);
}

const Term_* FpAbsSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  IEEEFloat x;
  if (!unary_value(m, &TermManager::is_fp_abs, s, args, x)) {
    return m->do_make_term(s, args);
  }
  if (!x.is_nan()) {
    x.set_sign(false);
  }
  return constant_of(m, x);
}

const Term_* FpMinSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  IEEEFloat a, b;
  if (!m->is_fp_min(s) || !fp_two_values(m, args, a, b)) {
    return m->do_make_term(s, args);
  }
  // A NaN loses against any number; +0 against -0 is left open, as the
  // standard lets either be the minimum.
  if (a.get_bits() == b.get_bits() || a < b || b.is_nan()) {
    return constant_of(m, a);
  }
  if (b < a || a.is_nan()) {
    return constant_of(m, b);
  }
  return m->do_make_term(s, args);
}

const Term_* FpMaxSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  IEEEFloat a, b;
  if (!m->is_fp_max(s) || !fp_two_values(m, args, a, b)) {
    return m->do_make_term(s, args);
  }
  if (a.get_bits() == b.get_bits() || b < a || b.is_nan()) {
    return constant_of(m, a);
  }
  if (a < b || a.is_nan()) {
    return constant_of(m, b);
  }
  return m->do_make_term(s, args);
}

const Term_* FpEqSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  IEEEFloat a, b;
  if (fp_two_values(m, args, a, b)) {
    return boolean(m, a == b);
  }
  order_by_id(args, 0, 1);
  return m->do_make_term(s, args);
}

const Term_* FpLtSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  IEEEFloat a, b;
  if (!fp_two_values(m, args, a, b)) {
    return m->do_make_term(s, args);
  }
  return boolean(m, a < b);
}

const Term_* FpLeSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  IEEEFloat a, b;
  if (!fp_two_values(m, args, a, b)) {
    return m->do_make_term(s, args);
  }
  return boolean(m, a <= b);
}

const Term_* FpCastSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  std::size_t e1, s1, e2, s2;
  if (!m->is_fp_cast(s, &e1, &s1, &e2, &s2)) {
    return m->do_make_term(s, args);
  }
  if (e1 == e2 && s1 == s2) {
    return args[1];
  }
  IEEEFloat::rounding_mode rm;
  IEEEFloat x;
  if (!rounding_of(m, args[0], rm) || !fp_get_number(m, args[1], IEEEFloat::format(e1, s1), x)) {
    return m->do_make_term(s, args);
  }
  x.set_rounding_mode(rm);
  x.set_format(IEEEFloat::format(e2, s2));
  return constant_of(m, x);
}

const Term_* FpToSBvSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  std::size_t w;
  QNumber v;
  if (!to_bv_value(m, s, args, true, in_range_only, w, v)) {
    return m->do_make_term(s, args);
  }
  return m->make_bv_number(v, w);
}

const Term_* FpToUBvSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  std::size_t w;
  QNumber v;
  if (!to_bv_value(m, s, args, false, in_range_only, w, v)) {
    return m->do_make_term(s, args);
  }
  return m->make_bv_number(v, w);
}

const Term_* FpFromSBvSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return from_bv(m, s, args, true);
}

const Term_* FpFromUBvSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return from_bv(m, s, args, false);
}

const Term_* FpAsIEEEBvSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  std::size_t e, w;
  QNumber bits;
  if (!m->is_fp_as_ieeebv(s, &e, &w) || !m->is_number(args[0]->get_symbol(), &bits)) {
    return m->do_make_term(s, args);
  }
  return m->make_bv_number(bits, 1 + e + w);
}

const Term_* FpFromIEEEBvSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  std::size_t e, w;
  QNumber bits;
  if (!m->is_fp_from_ieeebv(s, &e, &w) || !m->is_number(args[0]->get_symbol(), &bits)) {
    return m->do_make_term(s, args);
  }
  // The pattern is kept as it is, NaN payloads included; the checked
  // constructor would make every NaN the canonical one.
  TermManager::TypecheckSwitch keep(*m, false);
  return m->make_fp_bits_number(bits, e, w);
}

const Term_* FpIsNaNSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return classify(m, &TermManager::is_fp_isnan, s, args, [](const IEEEFloat& x) { return x.is_nan(); });
}

const Term_* FpIsInfSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return classify(m, &TermManager::is_fp_isinf, s, args, [](const IEEEFloat& x) { return x.is_inf(); });
}

const Term_* FpIsZeroSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return classify(m, &TermManager::is_fp_iszero, s, args, [](const IEEEFloat& x) { return x.is_zero(); });
}

const Term_* FpIsSubnormalSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return classify(m, &TermManager::is_fp_issubnormal, s, args, [](const IEEEFloat& x) { return x.is_subnormal(); });
}

const Term_* FpIsNormalSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return classify(m, &TermManager::is_fp_isnormal, s, args, [](const IEEEFloat& x) { return x.is_normal(); });
}

const Term_* FpIsNegSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return classify(m, &TermManager::is_fp_isneg, s, args,
                  [](const IEEEFloat& x) { return !x.is_nan() && x.get_sign(); });
}

const Term_* FpIsPosSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return classify(m, &TermManager::is_fp_ispos, s, args,
                  [](const IEEEFloat& x) { return !x.is_nan() && !x.get_sign(); });
}

}  // namespace termsimpl
}  // namespace zolt
