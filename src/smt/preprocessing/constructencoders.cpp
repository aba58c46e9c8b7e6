// The construct encoders: side constraints that define floor, congruences,
// products with if-then-else factors, division, transcendental functions,
// powers, integer/bit-vector conversions and the configured bit-vector and
// floating-point constructs.

#include "smt/preprocessing/constructencoders.h"

#include "smt/preprocessing/termiteencoder.h"
#include "smt/terms/utils/ieeefloat.h"

#include <climits>
#include <string>

namespace zolt {

namespace {

// Defines one application of an operator at a time by appending constraints to side, mostly as
// implications guarded by the case they cover. Cases an operator leaves open, such as a zero
// divisor, go to uninterpreted functions, so that equal arguments still give equal results. The
// constraints are not walked again by the constraint encoder, so a helper construct built here has
// to be defined on the spot: mksum runs an if-then-else encoder for its bits, and the power
// encoder calls the logarithm and congruence definitions itself. Guards that the term manager
// folds to true or false are compared with its constant terms to skip needless constraints.
const Term_* implies(TermManager* m, const Term_* g, const Term_* h) { return m->make_or(m->make_not(g), h); }

const Term_* num(TermManager* m, const QNumber& q) { return m->make_number(q); }

bool is_int_typed(TermManager* m, const Term_* t) { return t->get_symbol()->get_output_type() == m->get_int_type(); }

// The product of n copies of x, multiplied left to right.
const Term_* power(TermManager* m, const Term_* x, long n) {
  const Term_* p = x;
  for (long i = 1; i < n; ++i) {
    p = m->make_times(p, x);
  }
  return p;
}

// The unsigned value of the bit-vector x of width w as an integer term: a sum
// of one if-then-else per bit, each defined at once by its two clauses, so
// that the definitions precede every constraint that uses the sum.
const Term_* mksum(TermManager* m, const Term_* x, unsigned long w, EncSide& side, EncAdded& added) {
  TermIteEncoder ite(m, false, 0, false);
  const Term_* one = m->make_bv_number(1, 1);
  const Term_* zero = m->make_number(0);
  const Term_* sum = zero;
  // Bit i contributes 2^i when set and 0 otherwise, so 101 gives 1 + 0 + 4 = 5.
  for (unsigned long i = 0; i < w; ++i) {
    const Term_* bit = m->make_equal(m->make_bv_extract(i, i, x), one);
    const Term_* b = m->make_term_ite(bit, num(m, BVNumber::pow2(i)), zero);
    // A bit known at build time may fold to a plain number, which needs no definition.
    if (m->is_term_ite(b->get_symbol())) {
      const Term_* out = nullptr;
      ite(m, b, out, side, added);
    }
    sum = m->make_plus(sum, b);
  }
  return sum;
}

// Yields 0 for a term that is not a bit-vector, so callers must pass one: a width of 0 makes mksum
// return 0 and w - 1 wrap around.
unsigned long bv_width(TermManager* m, const Term_* t) {
  unsigned long w = 0;
  return m->is_bv_type(t->get_symbol()->get_output_type(), &w) ? w : 0;
}

}  // namespace

// ------------------------------------------------------------------ floor

bool FloorEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded&) {
  // The two bounds t <= x < t + 1 leave exactly one integer: for x = 2.5 only 2 fits, and for x =
  // -2.5 only -3. The strict bound is written as a negated <=.
  const Term_* x = t->get_child(0);
  side.push_back(m->make_leq(t, x));
  side.push_back(m->make_not(m->make_leq(m->make_plus(t, m->make_number(1)), x)));
  return true;
}

// ------------------------------------------------------------- congruence

bool IntModCongrEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded& added) {
  m->is_int_modular_congruence(t->get_symbol(), &modulus_);
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  const std::string id = std::to_string(t->get_id());
  const Term_* x = fresh_.get_constant(m, ".int_mod_x_" + id, m->get_int_type());
  const Term_* y = fresh_.get_constant(m, ".int_mod_y_" + id, m->get_int_type());
  added.insert(x);
  added.insert(y);
  const Term_* k = num(m, modulus_);
  const Term_* bkx = m->make_plus(b, m->make_times(k, x));
  // If t holds, a and b differ by a multiple x of the modulus k. If not, y is the remainder left
  // over: with k = 3, a = 7 and b = 2, the difference 5 is 3*1 + 2, so x = 1 and y = 2.
  const Term_* neg_t = m->make_not(t);
  side.push_back(m->make_or(neg_t, m->make_equal(a, bkx)));
  side.push_back(m->make_or(t, m->make_equal(a, m->make_plus(y, bkx))));
  side.push_back(m->make_leq(m->make_number(1), y));
  QNumber k1 = modulus_;
  k1 -= 1;
  // Keeping y strictly between 0 and k is what makes the negative case mean anything: with y = 0
  // or y = k, a congruent pair could satisfy it as well.
  side.push_back(m->make_leq(y, num(m, k1)));
  return true;
}

// --------------------------------------------------------------- products

bool TimesIteEncoder::collect_terminals(TermManager* m, const Term_* ite, std::vector<const Term_*>& conditions,
                                        std::vector<const Term_*>& leaves) {
  // Depth-first walk over nested if-then-elses that pairs each numeric leaf with the conjunction
  // of conditions leading to it. The paths exclude each other and together cover all cases. On
  // false the output vectors may be partly filled and must not be used.
  hsh::HashSet<const Term_*> seen{};
  seen.insert(ite);
  const Term_* c = ite->get_child(0);
  // The else-branch goes below the then-branch, so the then-branch's
  // leaves come first.
  std::vector<std::pair<const Term_*, const Term_*>> todo{{ite->get_child(2), m->make_not(c)}, {ite->get_child(1), c}};
  while (!todo.empty()) {
    auto [u, path] = todo.back();
    todo.pop_back();
    if (m->is_term_ite(u->get_symbol())) {
      // An if-then-else reached by a second path makes the collection fail instead of being
      // expanded again, so there is at most one leaf more than there are distinct if-then-elses.
      if (!seen.insert(u).second) {
        return false;
      }
      const Term_* d = u->get_child(0);
      todo.emplace_back(u->get_child(2), m->make_and(path, m->make_not(d)));
      todo.emplace_back(u->get_child(1), m->make_and(path, d));
      continue;
    }
    if (!m->is_number(u->get_symbol())) {
      return false;
    }
    conditions.push_back(path);
    leaves.push_back(u);
  }
  return true;
}

void TimesIteEncoder::add_axioms(TermManager* m, const Term_* t, const Term_* other,
                                 const std::vector<const Term_*>& conditions, const std::vector<const Term_*>& leaves,
                                 EncSide& side) {
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    // For ite(c, 2, 5) * y this gives c -> t = 2*y and not c -> t = 5*y, which are linear in y
    // although the original product is not.
    side.push_back(implies(m, conditions[i], m->make_equal(t, m->make_times(leaves[i], other))));
  }
}

bool TimesIteEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded&) {
  const Term_* p = t->get_child(0);
  const Term_* q = t->get_child(1);
  // After this choice a is an if-then-else whenever either factor is one. b can be one only if
  // both are, and then the product is split a second time with the roles exchanged.
  const Term_* a = q;
  const Term_* b = p;
  if (m->is_term_ite(p->get_symbol())) {
    a = p;
    b = q;
  }
  if (!m->is_term_ite(a->get_symbol())) {
    return false;
  }
  std::vector<const Term_*> conditions, leaves;
  if (collect_terminals(m, a, conditions, leaves)) {
    add_axioms(m, t, b, conditions, leaves, side);
  }
  if (m->is_term_ite(b->get_symbol())) {
    conditions.clear();
    leaves.clear();
    if (collect_terminals(m, b, conditions, leaves)) {
      add_axioms(m, t, a, conditions, leaves, side);
    }
  }
  return false;
}

bool TimesZeroLineEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded&) {
  const Term_* p = t->get_child(0);
  const Term_* q = t->get_child(1);
  // A product with a constant factor is linear already and gains nothing from sign lemmas.
  if (m->is_number(p->get_symbol()) || m->is_number(q->get_symbol())) {
    return false;
  }
  const Term_* z = m->make_number(0);
  auto pos = [&](const Term_* u) { return m->make_not(m->make_leq(u, z)); };
  auto neg = [&](const Term_* u) { return m->make_not(m->make_leq(z, u)); };
  // Sign lemmas for the product: it is zero exactly when a factor is, positive when the factors
  // have the same strict sign, and negative when their signs differ.
  const Term_* eq_p = m->make_equal(p, z);
  const Term_* either_p = m->make_or(eq_p, m->make_equal(q, z));
  side.push_back(m->make_iff(either_p, m->make_equal(t, z)));
  const Term_* pos_t = pos(t);
  const Term_* pos_p = pos(p);
  const Term_* both_pos = m->make_and(pos_p, pos(q));
  const Term_* neg_p = neg(p);
  side.push_back(m->make_iff(pos_t, m->make_or(both_pos, m->make_and(neg_p, neg(q)))));
  // For a square the negative case needs no lemma: the two above already make t zero for p = 0 and
  // positive for any other p.
  if (p != q) {
    const Term_* neg_t = neg(t);
    const Term_* pos_p2 = pos(p);
    const Term_* both_p = m->make_and(pos_p2, neg(q));
    const Term_* neg_p2 = neg(p);
    side.push_back(m->make_iff(neg_t, m->make_or(both_p, m->make_and(neg_p2, pos(q)))));
  }
  return true;
}

// --------------------------------------------------------------- division

bool DivideEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded&) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  const Term_* zero = m->make_number(0);
  const Term_* b0 = m->make_equal(b, zero);
  // Division is stated as a product, b * t = a, guarded against b = 0, where it would force a = 0
  // and say nothing about t.
  side.push_back(m->make_or(b0, m->make_equal(m->make_times(b, t), a)));
  if (uf_) {
    // A divisor known to be nonzero makes the guard false, and the function symbol is then not
    // even created. Otherwise one symbol serves all divisions of this encoder, so two divisions of
    // the same dividend by zero agree.
    if (b0 != m->get_false_term()) {
      if (!div_) {
        const Type* R = m->get_real_type();
        div_ = fresh_.get(m, ".uf." + SymbolTag::to_str(SymbolTag::DIVIDE), m->get_function_type({R}, R));
      }
      side.push_back(implies(m, b0, m->make_equal(t, m->make_uninterpreted_function(div_, {a}))));
    }
  } else {
    side.push_back(implies(m, b0, m->make_equal(t, zero)));
  }
  return false;
}

// ---------------------------------------------------- transcendental functions

const Term_* LogEncoder::constraint(TermManager* m, const Term_* t) {
  // The logarithm is defined through its inverse. For x <= 0 the first disjunct holds and t stays
  // unconstrained.
  const Term_* x = t->get_child(0);
  const Term_* le_x = m->make_leq(x, m->make_number(0));
  return m->make_or(le_x, m->make_equal(m->make_exp(t), x));
}

bool LogEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded&) {
  side.push_back(constraint(m, t));
  return true;
}

bool ASinEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded&) {
  const Term_* x = t->get_child(0);
  const Term_* le_x = m->make_leq(m->make_number(-1), x);
  // Outside [-1, 1] no real t has sin(t) = x, so an unguarded equation would make the whole
  // formula unsatisfiable.
  const Term_* in_domain = m->make_and(le_x, m->make_leq(x, m->make_number(1)));
  const Term_* neg_in_domain = m->make_not(in_domain);
  side.push_back(m->make_or(neg_in_domain, m->make_equal(m->make_sin(t), x)));
  // sin is not injective: without the range of the principal branch any
  // x + 2k*pi would do for asin.
  const Term_* num2 = num(m, QNumber(1, 2));
  const Term_* half_pi = m->make_times(num2, m->make_pi());
  const Term_* num3 = num(m, QNumber(-1, 2));
  const Term_* minus_half_pi = m->make_times(num3, m->make_pi());
  const Term_* le_minus_half_pi = m->make_leq(minus_half_pi, t);
  side.push_back(implies(m, in_domain, m->make_and(le_minus_half_pi, m->make_leq(t, half_pi))));
  return true;
}

// ------------------------------------------------------------------ power

bool PowEncoder::operator()(TermManager* m, const Term_* t, const Term_*& out, EncSide& side, EncAdded& added) {
  const Term_* b = t->get_child(0);
  const Term_* e = t->get_child(1);
  const Term_* p = t;
  const Term_* zero = m->make_number(0);
  QNumber ev;
  // Handles exponents 1/a with a up to max_root_degree, a = 1 included. The bound also keeps the
  // stol below in range and the product power() builds short.
  if (m->is_number(e->get_symbol(), &ev) && ev.sign() > 0 && ev.get_num() == QNumber(1) &&
      ev.get_den() < QNumber(max_root_degree + 1)) {
    // The a-th root of b: b = p^a. An even root is the non-negative one
    // and exists only for a non-negative b.
    const long a = std::stol(ev.get_den().to_str());
    const Term_* P = power(m, p, a);
    if (a % 2 == 0) {
      const Term_* nonneg = m->make_leq(zero, b);
      // With b = 9 and a = 2 both 3 and -3 satisfy p*p = b, and the sign constraint selects 3.
      // Without the guard a negative b would have no solution at all. Odd roots need neither: b =
      // -8 and a = 3 give p = -2.
      side.push_back(implies(m, nonneg, m->make_equal(b, P)));
      side.push_back(implies(m, nonneg, m->make_leq(zero, p)));
    } else {
      side.push_back(m->make_equal(b, P));
    }
    return true;
  }
  // From here on the cases are split by the sign of the base. 0 to the power 0 matches none of the
  // guards below, so its value is left open.
  const Term_* b0 = m->make_equal(b, zero);
  const Term_* e0 = m->make_equal(e, zero);
  const Term_* both_b0 = m->make_and(b0, m->make_not(e0));
  side.push_back(implies(m, both_b0, m->make_equal(p, zero)));
  const Term_* log_b = m->make_log(b);
  side.push_back(LogEncoder::constraint(m, log_b));
  const Term_* neg_b = m->make_not(m->make_leq(b, zero));
  // For a positive base the power is exp(e * log(b)), which relies on the definition of log_b just
  // added to side.
  side.push_back(implies(m, neg_b, m->make_equal(p, m->make_exp(m->make_times(log_b, e)))));
  // A negative base needs the parity of the exponent, which only an integer
  // exponent has: a congruence over a real term does not type-check.
  if (is_int_typed(m, e)) {
    const Term_* even = m->make_int_modular_congruence(QNumber(2), e, zero);
    // The manager may fold the parity test when e is a known number; only a congruence that
    // remains gets its defining constraints.
    if (m->get_tag(even->get_symbol()) == SymbolTag::INT_MOD_CONGR) {
      const Term_* none = nullptr;
      congruence_(m, even, none, side, added);
    }
    const Term_* minus_b = m->make_times(m->make_number(-1), b);
    const Term_* log_mb = m->make_log(minus_b);
    // The magnitude is computed from -b, which is positive here, and the parity then sets the
    // sign: (-2)^3 has magnitude exp(3 * log 2) = 8 and an odd exponent, so p = -8.
    const Term_* mag = m->make_exp(m->make_times(log_mb, e));
    const Term_* negative = m->make_not(m->make_leq(zero, b));
    side.push_back(LogEncoder::constraint(m, log_mb));
    const Term_* both_negative = m->make_and(negative, even);
    side.push_back(implies(m, both_negative, m->make_equal(p, mag)));
    const Term_* both_negative2 = m->make_and(negative, m->make_not(even));
    side.push_back(implies(m, both_negative2, m->make_equal(p, m->make_times(m->make_number(-1), mag))));
  }
  const Term_* both_e0 = m->make_and(e0, m->make_not(b0));
  side.push_back(implies(m, both_e0, m->make_equal(p, m->make_number(1))));
  // For the exponents 1 to 5 the power is also given as a plain product, so e = 3 yields p = b*b*b
  // without going through exp and log.
  for (int i = 1; i <= 5; ++i) {
    const Term_* eq_i = m->make_equal(e, m->make_number(i));
    side.push_back(implies(m, eq_i, m->make_equal(p, power(m, b, i))));
  }
  (void)out;
  return true;
}

// ----------------------------------------------- integer/bit-vector conversions

bool IntToBvEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded& added) {
  const Term_* n = t->get_child(0);
  unsigned long w = bv_width(m, t);
  const Term_* y = fresh_.get_constant(m, ".int2bv_y_" + std::to_string(t->get_id()), m->get_int_type());
  added.insert(y);
  const Term_* zero = m->make_number(0);
  side.push_back(m->make_leq(zero, y));
  // S is the unsigned value of the result and Sneg that of its two's complement negation. With 4
  // bits, n = 19 gives S = 3 and y = 1, as 19 = 3 + 16*1.
  const Term_* S = mksum(m, t, w, side, added);
  const Term_* Sneg = mksum(m, m->make_bv_neg(t), w, side, added);
  const Term_* Ky = m->make_times(num(m, BVNumber::pow2(w)), y);
  const Term_* nonneg = m->make_leq(zero, n);
  if (nonneg != m->get_false_term()) {
    side.push_back(implies(m, nonneg, m->make_equal(n, m->make_plus(S, Ky))));
  }
  if (nonneg != m->get_true_term()) {
    // A negative n is matched through its magnitude so that y can stay non-negative: n = -3 gives
    // t = 1101, whose negation 0011 is 3, so -n = 3 + 16*0.
    const Term_* prod_n = m->make_times(m->make_number(-1), n);
    side.push_back(m->make_or(nonneg, m->make_equal(prod_n, m->make_plus(Sneg, Ky))));
  }
  return true;
}

bool IntFromBvEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded& added) {
  const Term_* x = t->get_child(0);
  unsigned long w = bv_width(m, x);
  if (tag_ == SymbolTag::INT_FROM_UBV) {
    side.push_back(m->make_equal(t, mksum(m, x, w, side, added)));
    // Both bounds follow from the sum already; they state the range 0 to 2^w - 1 directly, without
    // reasoning over the bits.
    side.push_back(m->make_leq(m->make_number(0), t));
    QNumber hi = BVNumber::pow2(w);
    hi -= 1;
    side.push_back(m->make_leq(t, num(m, hi)));
    return true;
  }
  const Term_* bv_extract_w = m->make_bv_extract(w - 1, w - 1, x);
  const Term_* s = m->make_equal(bv_extract_w, m->make_bv_number(1, 1));
  const Term_* S = mksum(m, x, w, side, added);
  const Term_* num2 = m->make_number(-1);
  // With the sign bit set the value is minus the unsigned value of the negated vector: 1101
  // negates to 0011, giving -3. The smallest value works too, as 1000 is its own negation and
  // gives -8.
  const Term_* N = m->make_times(num2, mksum(m, m->make_bv_neg(x), w, side, added));
  if (s != m->get_true_term()) {
    side.push_back(m->make_or(s, m->make_equal(t, S)));
  }
  if (s != m->get_false_term()) {
    side.push_back(implies(m, s, m->make_equal(t, N)));
  }
  QNumber half = BVNumber::pow2(w - 1);
  // The lower bound must be built before half is decremented: for w = 4 the range is -8 to 7.
  side.push_back(m->make_leq(num(m, half.neg()), t));
  half -= 1;
  side.push_back(m->make_leq(t, num(m, half)));
  return true;
}

// ------------------------------------------------------ bit-vector division

const Symbol* BvDivEncoder::get_uf_div(TermManager* m, unsigned long width) {
  // One function per width, with the operator in its name, so that division and remainder by zero
  // stay independent of each other.
  auto it = ufs_.find(width);
  if (it != ufs_.end()) {
    return it->second;
  }
  const Type* bv = m->get_bv_type(width);
  const Symbol* f =
      fresh_.get(m, ".uf." + SymbolTag::to_str(tag_) + "." + std::to_string(width), m->get_function_type({bv}, bv));
  ufs_[width] = f;
  return f;
}

bool BvDivEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded&) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  unsigned long w = bv_width(m, a);
  const Term_* b0 = m->make_equal(b, m->make_bv_number(0, w));
  // Only a zero divisor is constrained, and the result then depends on the dividend alone. A
  // divisor known to be nonzero adds nothing.
  if (b0 != m->get_false_term()) {
    side.push_back(implies(m, b0, m->make_equal(t, m->make_uninterpreted_function(get_uf_div(m, w), {a}))));
  }
  return false;
}

// ------------------------------------------------------------ floating point

const Symbol* FpMinMaxEncoder::get_uf_minmax(TermManager* m, std::size_t e, std::size_t mw) {
  // The exponent width fills the upper 32 bits and mw the lower ones, so two formats get different
  // keys as long as mw fits in 32 bits.
  uint64_t key = (uint64_t(e) << 32) + mw;
  auto it = ufs_.find(key);
  if (it != ufs_.end()) {
    return it->second;
  }
  const Type* fp = m->get_fp_type(e, mw);
  const Symbol* f = fresh_.get(m, ".uf." + SymbolTag::to_str(tag_) + "." + std::to_string(e) + "_" + std::to_string(mw),
                               m->get_function_type({fp, fp}, fp));
  ufs_[key] = f;
  return f;
}

bool FpMinMaxEncoder::operator()(TermManager* m, const Term_* t, const Term_*&, EncSide& side, EncAdded&) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  std::size_t e = 0, mw = 0;
  m->is_fp_type(a->get_symbol()->get_output_type(), &e, &mw);
  // Two zeros of different signs: the operator may answer either.
  const Term_* neg_a = m->make_not(m->make_equal(a, b));
  const Term_* fp_iszero_a = m->make_fp_iszero(a);
  const Term_* z = m->make_and(neg_a, m->make_and(fp_iszero_a, m->make_fp_iszero(b)));
  if (z == m->get_false_term()) {
    return false;
  }
  const Term_* fab = m->make_uninterpreted_function(get_uf_minmax(m, e, mw), {a, b});
  side.push_back(implies(m, z, m->make_equal(t, fab)));
  // Stated without the guard z: when z is false, the implication above does not tie fab to t, so
  // requiring fab to be a zero does not restrict t.
  side.push_back(m->make_fp_iszero(fab));
  return true;
}

bool FpToBvEncoder::operator()(TermManager* m, const Term_* t, const Term_*& out, EncSide& side, EncAdded&) {
  const Term_* r = t->get_child(0);
  const Term_* x = t->get_child(1);
  std::size_t e = 0, mw = 0, w = 0;
  bool is_signed = m->is_fp_to_sbv(t->get_symbol(), &e, &mw, &w);
  // The first query fills in the sizes for a signed conversion only; an unsigned one needs its own
  // query before e, mw and w can be used.
  if (!is_signed) {
    m->is_fp_to_ubv(t->get_symbol(), &e, &mw, &w);
  }
  // The function takes the rounding mode as well as the operand, so an out-of-range result may
  // differ between modes but is the same for equal arguments.
  const Symbol* f = fresh_.get(
      m,
      ".uf." + SymbolTag::to_str(tag_) + "." + std::to_string(e) + "_" + std::to_string(mw) + "_" + std::to_string(w),
      m->get_function_type({r->get_symbol()->get_output_type(), x->get_symbol()->get_output_type()},
                           t->get_symbol()->get_output_type()));
  const Term_* u = m->make_uninterpreted_function(f, {r, x});
  out = u;
  QNumber lo = is_signed ? BVNumber::pow2(w - 1).neg() : QNumber(0);
  // An exclusive upper bound, as a power of two is exact within the format's exponent range while
  // 2^w - 1 may not be: 2^32 - 1 does not fit a 24-bit significand. For 8 bits the test is 0 <= xr
  // < 256 unsigned and -128 <= xr < 128 signed.
  QNumber hi = is_signed ? BVNumber::pow2(w - 1) : BVNumber::pow2(w);
  IEEEFloat::format fmt(e, mw);
  auto as_fp = [&](const QNumber& v) {
    return m->make_fp_bits_number(IEEEFloat::from_number(v, fmt, IEEEFloat::ROUND_EVEN).get_bits(), e, mw);
  };
  // The conversion rounds first and then tests the range: 255.7 rounds to
  // 256, out of range for 8 bits, while -0.3 rounds to 0, in range.
  const Term_* xr = m->make_fp_round_to_int(r, x);
  const Term_* fp_le_lo = m->make_fp_le(as_fp(lo), xr);
  const Term_* both_lo2 = m->make_and(fp_le_lo, m->make_fp_lt(xr, as_fp(hi)));
  const Term_* both_lo = m->make_and(both_lo2, m->make_not(m->make_fp_isnan(x)));
  const Term_* in_range = m->make_and(both_lo, m->make_not(m->make_fp_isinf(x)));
  // Within the range the function agrees with the real conversion; outside it, and for NaN and
  // infinities, u is unconstrained. The constraint has to keep t itself, since this is what gives
  // u its meaning.
  side.push_back(implies(m, in_range, m->make_equal(u, t)));
  return false;
}

}  // namespace zolt
