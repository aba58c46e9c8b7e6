// The bit-vector to LIA encoder, its translation back, and the LIA-based
// interpolator of the lazy bit-vector solver's conflicts.

#include "smt/theory/bv/bvliaitp.h"

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/rewriting/termaig.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/utils/termination.h"
#include "smt/theory/bv/bvinterpolator.h"
#include "smt/theory/bv/clausesink.h"
#include "smt/theory/bv/wordclausifier.h"

#include <tuple>
#include <utility>

namespace zolt::bv::lazy {

namespace {

QNumber pow2(unsigned long w) { return BVNumber::pow2(w); }

// The budget of the query with the side definitions, set once the search
// makes its first decision or conflict, that is once the definitions are
// converted: V variables then, decisions and conflicts up to the conflicts
// so far plus 100 V, variables up to 1.5 V.
class LiaTerminationTest : public TerminationTest {
 public:
  // Records the engine's decision and conflict counts as a baseline; the call operator compares
  // against them to see when the search has really begun. get_interpolant builds the test before
  // it asserts the side definitions.
  explicit LiaTerminationTest(const DpllSolver* engine)
      : engine_(engine), decisions0_(engine->get_stats().decisions), conflicts0_(engine->get_stats().conflicts) {}
  bool operator()() const override {
    const DpllSolver::Stats s = engine_->get_stats();
    const auto vars = static_cast<uint64_t>(engine_->next_var());
    if (!set_) {
      // While both counters stand at the baseline no limit applies, so a long conversion of the
      // definitions cannot end the query by itself.
      if (s.decisions == decisions0_ && s.conflicts == conflicts0_) {
        return false;
      }
      set_ = true;
      // With 200 variables and 3 conflicts at this moment, decisions and conflicts may each reach
      // 3 + 20000 = 20003 and the variables 300. The limits are absolute totals, latched once by
      // set_, so later growth in variables does not raise them.
      decision_limit_ = conflict_limit_ = s.conflicts + 100 * vars;
      var_limit_ = vars + vars / 2;
    }
    // A limit of 0 means no limit. The stop is reported by an exception rather than by a true
    // result, and get_interpolant catches exactly this type.
    if ((var_limit_ && vars >= var_limit_) || (decision_limit_ && s.decisions >= decision_limit_) ||
        (conflict_limit_ && s.conflicts >= conflict_limit_)) {
      throw terminated();
    }
    return false;
  }

 private:
  const DpllSolver* engine_;
  uint64_t decisions0_;
  uint64_t conflicts0_;
  mutable bool set_ = false;
  mutable uint64_t decision_limit_ = 0;
  mutable uint64_t conflict_limit_ = 0;
  mutable uint64_t var_limit_ = 0;
};

}  // namespace

const Symbol* BvLiaEncoder::fresh(const char* kind, const Type* type) {
  return lia_->make_unique_symbol(std::string(".") + kind, type);
}

// A width of 0 means "not a word"; callers use it to tell Booleans and foreign sorts from
// bit-vectors.
unsigned long BvLiaEncoder::get_width(const Term_* t) const {
  unsigned long w = 0;
  return bv_->is_bv_type(t->get_symbol()->get_output_type(), &w) ? w : 0;
}

// Gives null for a term without an encoding; encode relies on that as its "not visited yet" test.
const Term_* BvLiaEncoder::get(const Term_* t) const {
  auto it = cache_.find(t);
  return it == cache_.end() ? nullptr : it->second;
}

const Term_* BvLiaEncoder::in_range(const Term_* e, const QNumber& lo, const QNumber& hi) {
  // Both ends are inclusive, and the formula is only built here: it has no effect until the caller
  // emits it or conjoins it. The lower bound gets its own statement because C++ leaves the order
  // of argument evaluation open.
  const Term_* le_lo = lia_->make_leq(num(lo), e);
  return lia_->make_and(le_lo, lia_->make_leq(e, num(hi)));
}

// The variable has no entry in reverse_, so a formula that still mentions it cannot be turned back
// into bit-vectors by make_bv.
const Term_* BvLiaEncoder::range_var(const QNumber& lo, const QNumber& hi) {
  const Term_* v = lia_->make_term(fresh("sigma", lia_->get_int_type()), {});
  emit(in_range(v, lo, hi));
  return v;
}

// Words are encoded by their unsigned value, so the sign bit is set exactly when the value is at
// least 2^(w-1). At width 8 the atom is 128 <= e: 200, which reads as -56, satisfies it and 127
// does not. The width must be at least 1.
const Term_* BvLiaEncoder::sign_atom(const Term_* e, unsigned long w) { return lia_->make_leq(num(pow2(w - 1)), e); }

// Ties a word to its bits by t = sum of 2^i bit_i, each bit being the one-bit slice variable with
// range [0, 1]. The equation is emitted once per term; clear_nonconst_cache forgets this, so that
// the next half gets an equation of its own.
void BvLiaEncoder::bitblast(const Term_* t) {
  if (!bitblasted_.insert(t).second) {
    return;
  }
  const unsigned long w = get_width(t);
  const Term_* sum = num(QNumber(0));
  for (unsigned long i = 0; i < w; ++i) {
    sum = lia_->make_plus(sum, lin(pow2(i), lia_variable(t, i, i)));
  }
  // For a term already encoded this yields its cached expression, so the bits are bound to that
  // value and not to an unrelated fresh word.
  emit(lia_->make_equal(lia_variable(t, w - 1, 0), sum));
}

// Returns a Boolean atom, not the integer bit. Blasting first guarantees that the slice variable
// is linked to the word; without the equation the bit would be free.
const Term_* BvLiaEncoder::get_bit(const Term_* t, unsigned long i) {
  bitblast(t);
  const Term_* num2 = num(QNumber(1));
  return lia_->make_equal(num2, lia_variable(t, i, i));
}

// States r = -p modulo 2^w for r and p both in [0, 2^w). At width 8, p = 56 leaves only r = 200.
// For p = 0 the sum 256 would need r = 256, outside the range, so r = 0 remains.
const Term_* BvLiaEncoder::neg_equal(const Term_* r, const Term_* p, unsigned long w) {
  const Term_* sum = lia_->make_plus(r, p);
  const Term_* eq_sum = lia_->make_equal(sum, num(QNumber(0)));
  return lia_->make_or(eq_sum, lia_->make_equal(sum, num(pow2(w))));
}

// Linear arithmetic has no product of two variables, so the quotient is split into bits and q y is
// summed from the partial products. For x = 13, y = 3 at width 4: q = 4 has bit 2 set, the product
// is 4 * 3 = 12 and r = 1.
std::pair<const Term_*, const Term_*> BvLiaEncoder::udiv_rem(const Term_* x, const Term_* y, unsigned long w) {
  const QNumber top = pow2(w) - 1;
  const Term_* q = range_var(QNumber(0), top);
  const Term_* r = range_var(QNumber(0), top);
  // The product q y through the bits of q: each partial product is y or 0.
  const Term_* product = num(QNumber(0));
  const Term_* qbits = num(QNumber(0));
  for (unsigned long i = 0; i < w; ++i) {
    const Term_* b = range_var(QNumber(0), QNumber(1));
    qbits = lia_->make_plus(qbits, lin(pow2(i), b));
    // This partial product needs no range: the two clauses below make it y when the bit is 1 and 0
    // when the bit is 0.
    const Term_* p = lia_->make_term(fresh("sigma", lia_->get_int_type()), {});
    const Term_* set = lia_->make_equal(b, num(QNumber(1)));
    const Term_* neg_set = lia_->make_not(set);
    emit(lia_->make_or(neg_set, lia_->make_equal(p, y)));
    emit(lia_->make_or(set, lia_->make_equal(p, num(QNumber(0)))));
    product = lia_->make_plus(product, lin(pow2(i), p));
  }
  emit(lia_->make_equal(q, qbits));
  const Term_* zero = lia_->make_equal(y, num(QNumber(0)));
  // A divisor of 0 has no x = q y + r with r < y: bvudiv then gives all
  // ones and bvurem the dividend.
  const Term_* neg_zero = lia_->make_not(zero);
  const Term_* eq_q = lia_->make_equal(q, num(top));
  emit(lia_->make_or(neg_zero, lia_->make_and(eq_q, lia_->make_equal(r, x))));
  // The sum is over unbounded integers, so a quotient whose product exceeds x cannot wrap round to
  // fit. The strict bound r < y is written r + 1 <= y, and together they leave a single q and r.
  const Term_* eq_x = lia_->make_equal(x, lia_->make_plus(product, r));
  emit(lia_->make_or(zero, lia_->make_and(eq_x, lia_->make_leq(lia_->make_plus(r, num(QNumber(1))), y))));
  return {q, r};
}

// Four clauses that state b = (c ? p : q): the first two cover c true, the last two c false. With
// c true and p false, the second clause is the one that forces b to be false.
void BvLiaEncoder::ite_constr(const Term_* b, const Term_* c, const Term_* p, const Term_* q) {
  auto nt = [this](const Term_* f) { return lia_->make_not(f); };
  auto any = [this](const Term_* a, const Term_* b2, const Term_* c2) {
    return lia_->make_or(lia_->make_or(a, b2), c2);
  };
  const Term_* nt_c = nt(c);
  emit(any(nt_c, nt(p), b));
  const Term_* nt_c2 = nt(c);
  emit(any(nt_c2, p, nt(b)));
  emit(any(c, nt(q), b));
  emit(any(c, q, nt(b)));
}

// Both operands must be in the cache already, as encode ensures by visiting arguments first. The
// result word is created up front and the clauses then pin it down.
const Term_* BvLiaEncoder::encode_signed_div(const Term_* t, SymbolTag::tag tag, unsigned long w) {
  const bool div = tag == SymbolTag::BV_SDIV;
  const Term_* x = t->get_child(0);
  const Term_* r = lia_variable(t, w - 1, 0);
  const Term_* xe = get(x);
  const Term_* ye = get(t->get_child(1));
  const QNumber top = pow2(w) - 1;
  auto implies = [this](const Term_* a, const Term_* b) { return lia_->make_or(lia_->make_not(a), b); };
  // Magnitudes of both operands, then the unsigned quotient or remainder,
  // signed back: a quotient is negative when the signs differ, a
  // remainder takes the dividend's sign.
  const Term_* Sx = sign_atom(xe, w);
  QNumber c;
  if (bv_->is_number(t->get_child(1)->get_symbol(), &c)) {
    // With a divisor of 0 the result keeps its range but gets no definition. That only weakens the
    // formula, so a refutation found with it still holds.
    if (c.is_zero()) {
      return r;
    }
    // The constant's magnitude and sign are settled here, so no sign atom is needed for it. At
    // width 8, c = 253 is negative with C = 3, and c = 128 gives C = 128.
    const bool neg = !(c < pow2(w - 1));
    const QNumber C = neg ? pow2(w) - c : c;
    const Term_* a = range_var(QNumber(0), top);
    emit(implies(Sx, neg_equal(a, xe, w)));
    emit(lia_->make_or(Sx, lia_->make_equal(a, xe)));
    const Term_* q = range_var(QNumber(0), top);
    const Term_* m = range_var(QNumber(0), C - 1);
    // C is a number, so C q is linear and the definition can stay in the main list. With m in [0,
    // C - 1] the split of a is unique.
    emit(lia_->make_equal(a, lia_->make_plus(lin(C, q), m)));
    const Term_* P = div ? q : m;
    // Only the dividend's sign is open: a negative constant swaps the case in which the quotient
    // is negated. At width 8, x = 249 (-7) and c = 2 give a = 7, q = 3, m = 1; the quotient
    // becomes 253 (-3) and the remainder 255 (-1).
    const Term_* flips = div ? (neg ? lia_->make_not(Sx) : Sx) : Sx;
    emit(implies(flips, neg_equal(r, P, w)));
    emit(lia_->make_or(flips, lia_->make_equal(r, P)));
    return r;
  }
  // From here on constraints belong to the side definitions. The result variable was created
  // before the switch, so its range stays among the main constraints and a query without the side
  // still sees a bounded word.
  OnSide side{on_side_, std::exchange(on_side_, true)};
  const Term_* ax = range_var(QNumber(0), top);
  const Term_* ay = range_var(QNumber(0), top);
  const Term_* Sy = sign_atom(ye, w);
  emit(implies(Sx, neg_equal(ax, xe, w)));
  emit(lia_->make_or(Sx, lia_->make_equal(ax, xe)));
  emit(implies(Sy, neg_equal(ay, ye, w)));
  emit(lia_->make_or(Sy, lia_->make_equal(ay, ye)));
  // A zero divisor needs no case of its own. At width 8, x = 249 and y = 0 give ax = 7, q = 255
  // and m = 7; the signs differ, so the quotient is negated to 1, and the remainder is negated
  // back to 249.
  const auto [q, m] = udiv_rem(ax, ay, w);
  const Term_* P = div ? q : m;
  const Term_* flips = div ? lia_->make_not(lia_->make_iff(Sx, Sy)) : Sx;
  emit(implies(flips, neg_equal(r, P, w)));
  emit(lia_->make_or(flips, lia_->make_equal(r, P)));
  return r;
}

// With two variable operands there are no constant runs to cut slices by, so the operation is
// stated bit by bit through the bit atoms of both operands and the result.
const Term_* BvLiaEncoder::encode_general_bitwise(const Term_* t, SymbolTag::tag tag, unsigned long w) {
  const Term_* r = lia_variable(t, w - 1, 0);
  OnSide side{on_side_, std::exchange(on_side_, true)};
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  bitblast(x);
  bitblast(y);
  bitblast(t);
  for (unsigned long i = 0; i < w; ++i) {
    const Term_* gx = get_bit(x, i);
    const Term_* gy = get_bit(y, i);
    const Term_* g = tag == SymbolTag::BV_AND  ? lia_->make_and(gx, gy)
                     : tag == SymbolTag::BV_OR ? lia_->make_or(gx, gy)
                                               : lia_->make_not(lia_->make_iff(gx, gy));
    emit(lia_->make_iff(g, get_bit(t, i)));
  }
  return r;
}

const Term_* BvLiaEncoder::encode_shift(const Term_* t, SymbolTag::tag tag, unsigned long w) {
  const Term_* x = t->get_child(0);
  const Term_* xe = get(x);
  QNumber c;
  if (bv_->is_number(t->get_child(1)->get_symbol(), &c)) {
    // Only the arithmetic shift comes here with a constant amount.
    const Term_* r = lia_variable(t, w - 1, 0);
    const Term_* S = sign_atom(xe, w);
    // An amount of at least the width leaves only copies of the sign bit: all ones for a negative
    // word, 0 otherwise. This test also has to precede the conversion of c to a machine integer
    // below.
    if (!(c < QNumber(static_cast<long>(w)))) {
      const Term_* neg_S = lia_->make_not(S);
      emit(lia_->make_or(neg_S, lia_->make_equal(r, num(pow2(w) - 1))));
      emit(lia_->make_or(S, lia_->make_equal(r, num(QNumber(0)))));
      return r;
    }
    const unsigned long f = c.to_mpq().get_num().get_ui();
    if (f == 0) {
      return xe;
    }
    // The word is cut as xe = 2^f q + low, so q is the logical shift. At width 8, x = 200 and f =
    // 3 give q = 25 and low = 0.
    const Term_* q = range_var(QNumber(0), pow2(w - f) - 1);
    const Term_* low = range_var(QNumber(0), pow2(f) - 1);
    emit(lia_->make_equal(xe, lia_->make_plus(lin(pow2(f), q), low)));
    // K holds the f top bits as ones, to be added when the sign is set. For x = 200, f = 3 at
    // width 8, K = 256 - 32 = 224 and the result is 224 + 25 = 249, that is -56 / 8 = -7.
    const QNumber K = pow2(w) - pow2(w - f);
    const Term_* neg_S2 = lia_->make_not(S);
    emit(lia_->make_or(neg_S2, lia_->make_equal(r, lia_->make_plus(num(K), q))));
    emit(lia_->make_or(S, lia_->make_equal(r, q)));
    return r;
  }
  const Term_* r = lia_variable(t, w - 1, 0);
  OnSide side{on_side_, std::exchange(on_side_, true)};
  const Term_* y = t->get_child(1);
  // A barrel shifter: stage p shifts by 2^p when bit p of the amount is
  // set; from the first stage whose shift reaches the width on, a set bit
  // fills the whole word.
  std::vector<const Term_*> cur(w);
  for (unsigned long j = 0; j < w; ++j) {
    cur[j] = get_bit(x, j);
  }
  const bool right = tag != SymbolTag::BV_LSHL;
  for (unsigned long p = 0; p < w; ++p) {
    const Term_* a = get_bit(y, p);
    // An arithmetic shift leaves the top bit unchanged at each stage, so the current top bit is
    // still the original sign.
    const Term_* fill = tag == SymbolTag::BV_ASHR ? cur[w - 1] : lia_->get_false_term();
    // The test p >= 63 comes first so that 1UL << p is not evaluated for an amount beyond a 64-bit
    // word. At width 8, stages 0 to 2 move by 1, 2 and 4, and stages 3 to 7 replace the word by
    // the fill.
    const bool saturating = p >= 63 || (1UL << p) >= w;
    const unsigned long k = saturating ? w : 1UL << p;
    std::vector<const Term_*> next(w);
    for (unsigned long j = 0; j < w; ++j) {
      // A right shift takes bit j from j + k and a left shift from j - k; positions outside the
      // word take the fill. The guard j >= k matters because the indices are unsigned.
      const Term_* moved = saturating ? fill : right ? (j + k < w ? cur[j + k] : fill) : (j >= k ? cur[j - k] : fill);
      const Term_* b = lia_->make_term(fresh("B", lia_->get_bool_type()), {});
      // Each stage output gets its own Boolean, so the next stage refers to a name and not to a
      // nested formula that would double at each stage.
      ite_constr(b, a, moved, cur[j]);
      next[j] = b;
    }
    cur = std::move(next);
  }
  bitblast(t);
  for (unsigned long j = 0; j < w; ++j) {
    emit(lia_->make_iff(get_bit(t, j), cur[j]));
  }
  return r;
}

// Returns the integer that stands for the slice [hi:lo], creating it on first use. The result may
// be a number or a compound expression when the slice already has such an encoding, so callers
// must not assume a plain variable.
const Term_* BvLiaEncoder::lia_variable(const Term_* t, unsigned long hi, unsigned long lo) {
  const unsigned long w = get_width(t);
  // The full slice is keyed by the word itself; otherwise the word and its [w-1:0] extract would
  // get two unconnected names.
  const Term_* s = lo == 0 && hi + 1 >= w ? t : bv_->make_bv_extract(hi, lo, t);
  if (const Term_* e = get(s)) {
    return e;
  }
  QNumber value;
  if (bv_->is_number(s->get_symbol(), &value)) {
    return num(value);
  }
  const Term_* v = lia_->make_term(fresh("bv", lia_->get_int_type()), {});
  // A slice entered here counts as encoded when encode later meets the same extract term. Code
  // that asks for proper slices therefore has to emit the equation that joins them to the word, as
  // bitblast, the extract case and the constant bitwise case do.
  cache_[s] = v;
  emit(in_range(v, QNumber(0), pow2(get_width(s)) - 1));
  // The way back for make_bv: an integer variable without an entry here makes the translation of a
  // formula containing it fail.
  reverse_[v] = s;
  return v;
}

// Decides whether encode goes into the arguments and calls encode_op, or hands the term to
// encode_leaf. The two functions have to agree on the set of operators.
bool BvLiaEncoder::descends(const Term_* t) const {
  const SymbolTag::tag tag = bv_->get_tag(t->get_symbol());
  switch (tag) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
      return true;
    case SymbolTag::EQ: {
      // Equalities of words or of Booleans; others stay leaves.
      const Type* ty = t->get_child(0)->get_symbol()->get_output_type();
      return ty == bv_->get_bool_type() || get_width(t->get_child(0)) > 0;
    }
    default:
      // The bit-vector operators but bvcomp and the rotations, which have
      // no encoding of their own.
      return tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT && tag != SymbolTag::BV_COMP &&
             tag != SymbolTag::BV_ROL && tag != SymbolTag::BV_ROR;
  }
}

// Caches an encoding for a term whose arguments are not looked at. Numbers and truth values map to
// their counterparts, and the remaining words to ranged variables.
const Term_* BvLiaEncoder::encode_leaf(const Term_* t) {
  QNumber value;
  if (get_width(t) > 0 && bv_->is_number(t->get_symbol(), &value)) {
    return cache_[t] = num(value);
  }
  if (t == bv_->get_true_term()) {
    return cache_[t] = lia_->get_true_term();
  }
  if (t == bv_->get_false_term()) {
    return cache_[t] = lia_->get_false_term();
  }
  if (get_width(t) == 0) {
    // A Boolean leaf has no entry in reverse_, so an interpolant that mentions it is given up by
    // make_bv.
    return cache_[t] = lia_->make_term(fresh("B", lia_->get_bool_type()), {});
  }
  // Operators without an encoding of their own (term-level if-then-else,
  // bvcomp, rotations, foreign terms) are free words within their range.
  return lia_variable(t, get_width(t) - 1, 0);
}

// A post-order walk on an explicit stack, so deep terms do not use up the call stack. A term is
// pushed once to expand its arguments and once more, marked done, to be encoded from their cached
// results.
void BvLiaEncoder::encode(const Term_* root) {
  std::vector<std::pair<const Term_*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [t, done] = stack.back();
    stack.pop_back();
    // A shared subterm can be on the stack several times; later copies end here, and its
    // definitions are emitted once.
    if (get(t)) {
      continue;
    }
    if (!descends(t)) {
      encode_leaf(t);
      continue;
    }
    if (!done) {
      stack.push_back({t, true});
      for (const Term_* a : *t) {
        if (!get(a)) {
          stack.push_back({a, false});
        }
      }
      continue;
    }
    cache_[t] = encode_op(t);
  }
}

// Expects the arguments in the cache and returns the term's encoding. A word result denotes its
// unsigned value in [0, 2^w), and the other cases depend on that range; a Boolean result is a
// formula.
const Term_* BvLiaEncoder::encode_op(const Term_* t) {
  const SymbolTag::tag tag = bv_->get_tag(t->get_symbol());
  auto arg = [&](std::size_t i) { return get(t->get_child(i)); };
  const unsigned long w = get_width(t);
  switch (tag) {
    case SymbolTag::AND:
      return lia_->make_and(arg(0), arg(1));
    case SymbolTag::OR:
      return lia_->make_or(arg(0), arg(1));
    case SymbolTag::NOT:
      return lia_->make_not(arg(0));
    case SymbolTag::IFF:
      return lia_->make_iff(arg(0), arg(1));
    case SymbolTag::EQ:
      if (get_width(t->get_child(0)) == 0) {
        return lia_->make_iff(arg(0), arg(1));
      }
      return lia_->make_equal(arg(0), arg(1));
    case SymbolTag::BV_CONCAT:
      // The high part is moved up by the width of the low part. With two 4-bit words 10 and 3 the
      // value is 10 * 16 + 3 = 163, in range without any constraint.
      return lia_->make_plus(lin(pow2(get_width(t->get_child(1))), arg(0)), arg(1));
    case SymbolTag::BV_EXTRACT: {
      unsigned long hi = 0;
      unsigned long lo = 0;
      bv_->is_bv_extract(t->get_symbol(), &hi, &lo);
      const Term_* x = t->get_child(0);
      const unsigned long wx = get_width(x);
      if (lo == 0 && hi + 1 == wx) {
        return arg(0);
      }
      // The word is cut into up to three slices whose weighted sum must equal it. For bits 5 to 2
      // of the 8-bit 180 the slices are 0 below, 13 in the middle and 2 above: 0 + 4 * 13 + 64 * 2
      // = 180, and 13 is returned.
      const Term_* B = lia_variable(x, hi, lo);
      const Term_* sum = lin(pow2(lo), B);
      if (lo > 0) {
        sum = lia_->make_plus(lia_variable(x, lo - 1, 0), sum);
      }
      if (hi + 1 < wx) {
        sum = lia_->make_plus(sum, lin(pow2(hi + 1), lia_variable(x, wx - 1, hi + 1)));
      }
      emit(lia_->make_equal(arg(0), sum));
      return B;
    }
    case SymbolTag::BV_NOT: {
      const Term_* num_w = num(pow2(w) - 1);
      return lia_->make_plus(num_w, lin(QNumber(-1), arg(0)));
    }
    case SymbolTag::BV_ULE:
      return lia_->make_leq(arg(0), arg(1));
    case SymbolTag::BV_ULT:
      // On integers x < y is x + 1 <= y, and the addition cannot wrap here, even for a word of all
      // ones.
      return lia_->make_leq(lia_->make_plus(arg(0), num(QNumber(1))), arg(1));
    case SymbolTag::BV_SLE:
    case SymbolTag::BV_SLT: {
      const unsigned long wx = get_width(t->get_child(0));
      const Term_* x = arg(0);
      const Term_* y = arg(1);
      const QNumber M = pow2(wx - 1) - 1;
      const Term_* N = sign_atom(x, wx);
      const Term_* both_N = lia_->make_and(N, sign_atom(y, wx));
      const Term_* le_x = lia_->make_leq(x, num(M));
      const Term_* same = lia_->make_or(both_N, lia_->make_and(le_x, lia_->make_leq(y, num(M))));
      const Term_* cmp =
          tag == SymbolTag::BV_SLE ? lia_->make_leq(x, y) : lia_->make_leq(lia_->make_plus(x, num(QNumber(1))), y);
      const Term_* either_same = lia_->make_or(lia_->make_not(same), cmp);
      // With equal signs the unsigned order is also the signed order; with different signs the
      // comparison holds exactly when x is the negative one. At width 8, 200 (-56) against 5 has
      // different signs and N true, so it holds; 5 against 200 does not.
      return lia_->make_and(either_same, lia_->make_or(same, N));
    }
    case SymbolTag::BV_NEG:
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB: {
      // The flattened sum; a subtracted leaf counts as its negation 2^w - x,
      // so the sum lies in [0, n 2^w) and one multiple in [0, n - 1] of 2^w
      // brings it back into range.
      std::vector<std::pair<const Term_*, bool>> todo{{t, false}};
      const Term_* sum = num(QNumber(0));
      std::size_t n = 0;
      while (!todo.empty()) {
        auto [u, neg] = todo.back();
        todo.pop_back();
        const SymbolTag::tag ut = bv_->get_tag(u->get_symbol());
        if (ut == SymbolTag::BV_ADD || ut == SymbolTag::BV_SUB) {
          // Subtraction flips the sign of its whole right subtree, so in a - (b - c) the leaf c is
          // added again.
          todo.push_back({u->get_child(1), ut == SymbolTag::BV_SUB ? !neg : neg});
          todo.push_back({u->get_child(0), neg});
          continue;
        }
        if (ut == SymbolTag::BV_NEG) {
          todo.push_back({u->get_child(0), !neg});
          // Without this extra count -x at x = 0 would have the sum 256 at width 8 and no multiple
          // to remove. Now n = 2 allows s = 1 and the result is 0.
          ++n;  // the implicit leaf 0
          continue;
        }
        // Usually a cache hit, since encode has visited the arguments first. The call covers a
        // leaf below an inner sum that had an entry already and so was not expanded.
        encode(u);
        const Term_* e = get(u);
        if (neg) {
          const Term_* num_w = num(pow2(w));
          sum = lia_->make_plus(sum, lia_->make_plus(num_w, lin(QNumber(-1), e)));
        } else {
          sum = lia_->make_plus(sum, e);
        }
        ++n;
      }
      // One quotient serves the whole flattened sum. At width 8, 200 - 100 gives 200 + 156 = 356
      // with n = 2, so s = 1 and r = 100; 3 - 5 gives 254 with s = 0.
      const Term_* s = range_var(QNumber(0), QNumber(static_cast<long>(n > 0 ? n - 1 : 0)));
      const Term_* r = lia_->make_plus(sum, lin(-pow2(w), s));
      emit(in_range(r, QNumber(0), pow2(w) - 1));
      return r;
    }
    case SymbolTag::BV_MUL: {
      QNumber c;
      const Term_* other = nullptr;
      // The test looks at the encodings and not at the bit-vector terms, so an operand whose
      // encoding has become a number counts as a constant too.
      if (lia_->is_number(arg(0)->get_symbol(), &c)) {
        other = arg(1);
      } else if (lia_->is_number(arg(1)->get_symbol(), &c)) {
        other = arg(0);
      }
      if (!other) {
        // r = sum of 2^i y over the set bits i of x, less a multiple of
        // 2^w; the sum reaches (2^w - 1)^2, so the multiple is below 2^w.
        const Term_* r = lia_variable(t, w - 1, 0);
        OnSide side{on_side_, std::exchange(on_side_, true)};
        const Term_* sum = num(QNumber(0));
        for (unsigned long i = 0; i < w; ++i) {
          // The first operand is split into bits and the second stays whole, as a multiplicand
          // chosen or dropped by each bit.
          const Term_* g = get_bit(t->get_child(0), i);
          const Term_* p = lia_->make_term(fresh("sigma", lia_->get_int_type()), {});
          const Term_* neg_g = lia_->make_not(g);
          emit(lia_->make_or(neg_g, lia_->make_equal(p, arg(1))));
          emit(lia_->make_or(g, lia_->make_equal(p, num(QNumber(0)))));
          sum = lia_->make_plus(sum, lin(pow2(i), p));
        }
        const Term_* s = range_var(QNumber(0), pow2(w) - 1);
        emit(lia_->make_equal(r, lia_->make_plus(sum, lin(-pow2(w), s))));
        return r;
      }
      if (c.is_zero()) {
        return num(QNumber(0));
      }
      if (c == QNumber(1)) {
        return other;
      }
      // c times a word is below c 2^w, so fewer than c multiples of 2^w need to be removed. At
      // width 8, 3 * 100 = 300 gives s = 1 and r = 44.
      const Term_* s = range_var(QNumber(0), c - 1);
      const Term_* lin_c = lin(c, other);
      const Term_* r = lia_->make_plus(lin_c, lin(-pow2(w), s));
      emit(in_range(r, QNumber(0), pow2(w) - 1));
      return r;
    }
    case SymbolTag::BV_AND:
    case SymbolTag::BV_OR:
    case SymbolTag::BV_XOR: {
      // With a constant operand each run of equal bits of the constant
      // keeps, clears, sets or flips one slice of the other operand.
      QNumber c;
      const Term_* v = nullptr;
      if (bv_->is_number(t->get_child(0)->get_symbol(), &c)) {
        v = t->get_child(1);
      } else if (bv_->is_number(t->get_child(1)->get_symbol(), &c)) {
        v = t->get_child(0);
      }
      if (!v) {
        return encode_general_bitwise(t, tag, w);
      }
      const mpz_class bits = c.to_mpq().get_num();
      const Term_* result = num(QNumber(0));
      const Term_* whole = num(QNumber(0));
      for (unsigned long lo = 0; lo < w;) {
        const bool b = mpz_tstbit(bits.get_mpz_t(), lo) != 0;
        unsigned long hi = lo;
        while (hi + 1 < w && (mpz_tstbit(bits.get_mpz_t(), hi + 1) != 0) == b) {
          ++hi;
        }
        // One integer per run. At width 8 with the constant 15 and v = 165, the slices are 5 (low)
        // and 10 (high): and gives 5, or gives 15 + 160 = 175, xor gives (15 - 5) + 160 = 170.
        const Term_* p = lia_variable(v, hi, lo);
        const Term_* T = lin(pow2(lo), p);
        const QNumber ones = pow2(hi - lo + 1) - 1;
        whole = lia_->make_plus(whole, T);
        const Term_* part = nullptr;
        if (tag == SymbolTag::BV_AND) {
          part = b ? T : nullptr;
        } else if (tag == SymbolTag::BV_OR) {
          part = b ? num(pow2(lo) * ones) : T;
        } else {
          if (b) {
            const Term_* num_ones = num(ones);
            part = lin(pow2(lo), lia_->make_plus(num_ones, lin(QNumber(-1), p)));
          } else {
            part = T;
          }
        }
        if (part) {
          result = lia_->make_plus(result, part);
        }
        lo = hi + 1;
      }
      // Joins the slices to the operand. Without it they would be free words and the result would
      // say nothing about v.
      emit(lia_->make_equal(get(v), whole));
      return result;
    }
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_UREM:
    case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR: {
      // By a constant: x = d q + r with 0 <= r < d, exact and linear; a
      // division by the constant 0 leaves a free word. A variable operand
      // is defined on the side.
      QNumber c;
      const bool shift = tag == SymbolTag::BV_LSHL || tag == SymbolTag::BV_LSHR;
      if (!bv_->is_number(t->get_child(1)->get_symbol(), &c)) {
        if (shift) {
          return encode_shift(t, tag, w);
        }
        const Term_* r = lia_variable(t, w - 1, 0);
        OnSide side{on_side_, std::exchange(on_side_, true)};
        const auto [q, m] = udiv_rem(arg(0), arg(1), w);
        emit(lia_->make_equal(r, tag == SymbolTag::BV_UDIV ? q : m));
        return r;
      }
      if (shift) {
        if (!(c < QNumber(static_cast<long>(w)))) {
          return num(QNumber(0));
        }
        const unsigned long f = c.to_mpq().get_num().get_ui();
        if (tag == SymbolTag::BV_LSHL) {
          if (f == 0) {
            return arg(0);
          }
          // The bits shifted out form the multiple of 2^w to remove, and there are f of them. At
          // width 8, 200 shifted by 1 is 400, so s = 1 and r = 144.
          const Term_* s = range_var(QNumber(0), pow2(f) - 1);
          const Term_* lin_f = lin(pow2(f), arg(0));
          const Term_* r = lia_->make_plus(lin_f, lin(-pow2(w), s));
          emit(in_range(r, QNumber(0), pow2(w) - 1));
          return r;
        }
        // A logical right shift by f is the quotient by 2^f, so the division below serves it and
        // returns q. The new divisor is at least 1 and does not meet the zero case.
        c = pow2(f);
      }
      if (c.is_zero()) {
        return lia_variable(t, w - 1, 0);
      }
      const Term_* q = range_var(QNumber(0), pow2(w) - 1);
      const Term_* r = range_var(QNumber(0), c - 1);
      emit(lia_->make_equal(arg(0), lia_->make_plus(lin(c, q), r)));
      return tag == SymbolTag::BV_UREM ? r : q;
    }
    case SymbolTag::BV_ASHR:
      return encode_shift(t, tag, w);
    case SymbolTag::BV_SDIV:
    case SymbolTag::BV_SREM:
      return encode_signed_div(t, tag, w);
    case SymbolTag::BV_ZEXT:
      return arg(0);
    case SymbolTag::BV_SEXT: {
      const unsigned long wx = get_width(t->get_child(0));
      const Term_* r = lia_variable(t, w - 1, 0);
      // A negative word is extended by adding the new high bits as ones. From width 4 to 8, 12
      // (-4) becomes 12 + 256 - 16 = 252; a non-negative word keeps its value.
      const Term_* S = sign_atom(arg(0), wx);
      const Term_* neg_S = lia_->make_not(S);
      emit(lia_->make_or(neg_S, lia_->make_equal(r, lia_->make_plus(arg(0), num(pow2(w) - pow2(wx))))));
      emit(lia_->make_or(S, lia_->make_equal(r, arg(0))));
      return r;
    }
    default:
      return lia_variable(t, w - 1, 0);
  }
}

// Returns the formula joined with its main constraints and, apart from it, the side definitions.
// Both lists are drained but the cache stays, so a second call emits definitions only for terms it
// meets for the first time.
std::pair<const Term_*, const Term_*> BvLiaEncoder::operator()(const Term_* f) {
  if (f == bv_->get_true_term()) {
    return {lia_->get_true_term(), lia_->get_true_term()};
  }
  encode(f);
  const Term_* e = get(f);
  for (const Term_* c : main_) {
    e = lia_->make_and(e, c);
  }
  const Term_* side = lia_->get_true_term();
  for (const Term_* c : side_) {
    side = lia_->make_and(side, c);
  }
  main_.clear();
  side_.clear();
  return {e, side};
}

// Leaves the constraints pending; the caller collects them with take_constraints.
const Term_* BvLiaEncoder::encode_term(const Term_* t) {
  encode(t);
  return get(t);
}

std::vector<const Term_*> BvLiaEncoder::take_constraints() {
  std::vector<const Term_*> all = std::move(main_);
  all.insert(all.end(), side_.begin(), side_.end());
  main_.clear();
  side_.clear();
  return all;
}

// Numbers and constants keep their integer names, so the A and B encodings speak of the same
// variables. Compound terms are dropped to make the second half emit its own definitions. reverse_
// is left alone, so names from the first half can still be translated.
void BvLiaEncoder::clear_nonconst_cache() {
  hsh::HashMap<const Term_*, const Term_*> keep;
  for (const auto& [k, v] : cache_) {
    if (bv_->is_constant(k->get_symbol()) || bv_->is_number(k->get_symbol())) {
      keep[k] = v;
    }
  }
  cache_ = std::move(keep);
  bitblasted_.clear();
}

// Rebuilds an integer formula over words, bottom-up on an explicit stack, and returns null as soon
// as some part has no counterpart. Sums and products become modular, so the result need not mean
// the same as f; get_interpolant checks it before use.
const Term_* BvLiaEncoder::make_bv(const Term_* f, bool unsigned_reading) {
  hsh::HashMap<const Term_*, const Term_*> done;
  // The floors whose arguments are being translated, innermost last, and
  // the divisor each took from the first fraction met under it.
  std::vector<const Term_*> open_floors;
  hsh::HashMap<const Term_*, QNumber> divisors;
  auto reduce = [](QNumber mag, unsigned long w) {
    if (!mag.fits(w)) {
      QNumber q;
      QNumber r;
      mag.divmod(pow2(w), q, r);
      mag = r;
    }
    return mag;
  };
  // A number takes the width of a translated word among its siblings; a
  // fraction n/d is n, its d the divisor of the innermost floor.
  auto number = [&](const Term_* n, unsigned long w) -> const Term_* {
    QNumber v;
    lia_->is_number(n->get_symbol(), &v);
    // A number has no width of its own; without a word beside it there is nothing to choose one
    // from, and the translation fails.
    if (w == 0) {
      return nullptr;
    }
    // In floor(1/4 x + 3/4) the fractions leave the numerators 1 and 3 and record the divisor 4,
    // so the floor becomes (x + 3) divided by 4. A fraction outside a floor has no such reading.
    if (!v.is_integer()) {
      if (open_floors.empty()) {
        return nullptr;
      }
      const mpq_class q = v.to_mpq();
      QNumber& d = divisors[open_floors.back()];
      if (d.is_zero()) {
        d = QNumber(mpz_class(q.get_den()), mpz_class(1));
      }
      v = QNumber(mpz_class(q.get_num()), mpz_class(1));
    }
    const bool neg = v.sign() < 0;
    QNumber mag = neg ? -v : v;
    mag = reduce(mag, w);
    const Term_* b = bv_->make_bv_number(mag, w);
    // A negative number is built as 0 minus its magnitude: -5 at width 8 is 0 - 5, the word 251.
    return neg ? bv_->make_bv_sub(bv_->make_bv_number(0, w), b) : b;
  };
  auto extend = [&](const Term_* t, unsigned long w) {
    const unsigned long tw = get_width(t);
    if (tw >= w) {
      return t;
    }
    return unsigned_reading ? bv_->make_bv_zero_extend(w - tw, t) : bv_->make_bv_sign_extend(w - tw, t);
  };
  std::vector<std::pair<const Term_*, bool>> stack{{f, false}};
  while (!stack.empty()) {
    auto [t, ready] = stack.back();
    stack.pop_back();
    const Symbol* s = t->get_symbol();
    const bool floor = lia_->get_tag(s) == SymbolTag::FLOOR;
    // When the floor comes back ready its argument is finished. Closing it makes the enclosing
    // floor the innermost again, and later fractions go to that one.
    if (floor && ready && !open_floors.empty() && open_floors.back() == t) {
      open_floors.pop_back();
    }
    if (done.count(t)) {
      continue;
    }
    if (lia_->is_number(s)) {
      continue;  // translated with its parent
    }
    if (t->get_arity() == 0) {
      const Term_* r = nullptr;
      if (t == lia_->get_true_term()) {
        r = bv_->get_true_term();
      } else if (t == lia_->get_false_term()) {
        r = bv_->get_false_term();
      } else if (auto it = reverse_.find(t); it != reverse_.end()) {
        // Word variables return to the slice or term they were made for, and the shared names to
        // their common term.
        r = it->second;
      }
      if (!r) {
        return nullptr;
      }
      done[t] = r;
      continue;
    }
    if (!ready) {
      stack.push_back({t, true});
      if (floor) {
        open_floors.push_back(t);
      }
      for (const Term_* a : *t) {
        stack.push_back({a, false});
      }
      continue;
    }
    const SymbolTag::tag tag = lia_->get_tag(s);
    std::vector<const Term_*> args;
    unsigned long w = 0;
    for (const Term_* a : *t) {
      auto it = done.find(a);
      const Term_* r = it == done.end() ? nullptr : it->second;
      args.push_back(r);
      if (r && w == 0) {
        w = get_width(r);
      }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
      // Numbers were skipped on the way down and are built only here, where the width of the first
      // translated word among the arguments is known.
      if (!args[i] && lia_->is_number(t->get_child(i)->get_symbol())) {
        args[i] = number(t->get_child(i), w);
      }
      if (!args[i]) {
        return nullptr;
      }
    }
    const Term_* r = nullptr;
    // Both operands words, extended to the wider of the two; false when
    // either is no word.
    auto widen = [&]() {
      if (get_width(args[0]) == 0 || get_width(args[1]) == 0) {
        return false;
      }
      const unsigned long m = std::max(get_width(args[0]), get_width(args[1]));
      args[0] = extend(args[0], m);
      args[1] = extend(args[1], m);
      return true;
    };
    switch (tag) {
      case SymbolTag::AND:
        r = bv_->make_and(args[0], args[1]);
        break;
      case SymbolTag::OR:
        r = bv_->make_or(args[0], args[1]);
        break;
      case SymbolTag::NOT:
        r = bv_->make_not(args[0]);
        break;
      case SymbolTag::IFF:
        r = bv_->make_iff(args[0], args[1]);
        break;
      case SymbolTag::PLUS:
      case SymbolTag::TIMES:
      case SymbolTag::LEQ:
      case SymbolTag::EQ:
        // Equality between truth values has no words to widen and is read as equivalence.
        if (tag == SymbolTag::EQ && get_width(args[0]) == 0) {
          r = bv_->make_iff(args[0], args[1]);
          break;
        }
        if (!widen()) {
          return nullptr;
        }
        r = tag == SymbolTag::PLUS    ? bv_->make_bv_add(args[0], args[1])
            : tag == SymbolTag::TIMES ? bv_->make_bv_mul(args[0], args[1])
            : tag == SymbolTag::EQ    ? bv_->make_equal(args[0], args[1])
            : unsigned_reading        ? bv_->make_bv_ule(args[0], args[1])
                                      : bv_->make_bv_sle(args[0], args[1]);
        break;
      case SymbolTag::ITE:
        if (get_width(args[1]) != get_width(args[2])) {
          return nullptr;
        }
        r = bv_->make_term_ite(args[0], args[1], args[2]);
        break;
      case SymbolTag::FLOOR: {
        // floor(e / d), read as the division of the words; a floor over
        // integers alone is its argument.
        const unsigned long fw = get_width(args[0]);
        auto it = divisors.find(t);
        if (fw == 0) {
          return nullptr;
        }
        if (it == divisors.end() || it->second.is_zero()) {
          r = args[0];
          break;
        }
        const Term_* d = bv_->make_bv_number(reduce(it->second, fw), fw);
        r = unsigned_reading ? bv_->make_bv_udiv(args[0], d) : bv_->make_bv_sdiv(args[0], d);
        break;
      }
      case SymbolTag::INT_MOD_CONGR: {
        if (!widen()) {
          return nullptr;
        }
        QNumber mod;
        lia_->is_int_modular_congruence(s, &mod);
        const unsigned long cw = get_width(args[0]);
        // The modulus cannot be written at this width, so remainders by it cannot be formed.
        if (!mod.fits(cw)) {
          // Both sides lie below the modulus: congruent means equal.
          r = bv_->make_equal(args[0], args[1]);
          break;
        }
        const Term_* m = bv_->make_bv_number(mod, cw);
        if (unsigned_reading) {
          const Term_* bv_urem_args = bv_->make_bv_urem(args[0], m);
          r = bv_->make_equal(bv_urem_args, bv_->make_bv_urem(args[1], m));
        } else {
          const Term_* bv_srem_args = bv_->make_bv_srem(args[0], m);
          r = bv_->make_equal(bv_srem_args, bv_->make_bv_srem(args[1], m));
        }
        break;
      }
      default:
        // Anything else: no translation.
        return nullptr;
    }
    done[t] = r;
  }
  auto it = done.find(f);
  return it == done.end() ? nullptr : it->second;
}

// ---- The interpolator ----

LiaInterpolator::LiaInterpolator(TermManager* bv, const SubSolverFactory* nested) : bv_(bv), nested_(nested) {}

LiaInterpolator::~LiaInterpolator() { release_manager(); }

// The order matters: the encoder works on the manager, and the manager must let go of the
// simplifier before that is destroyed. The manager itself goes last.
void LiaInterpolator::release_manager() {
  encoder_.reset();
  if (lia_) {
    lia_->set_simplifier(nullptr);
  }
  simplifier_.reset();
  lia_.reset();
}

// Prepares one conflict: a new integer manager, the literals split into A and B, and either a
// direct answer in ready_ or both encodings. It has to run before get_interpolant.
void LiaInterpolator::init(itp::TheoryAtomClassifier* classifier, BvProof* proof) {
  release_manager();
  lia_ = std::make_unique<TermManager>();
  simplifier_ = std::make_unique<StdTermSimplifier>(lia_.get());
  lia_->set_simplifier(simplifier_.get());
  lia_->set_simplify_enabled(true);
  classifier_ = classifier;
  ready_ = nullptr;
  A_lia_ = B_lia_ = A_side_ = B_side_ = nullptr;

  std::vector<TheoryLit> a;
  std::vector<TheoryLit> b;
  partition_conflict(classifier, proof->lits, a, b, logger_);
  auto conj = [this](const std::vector<TheoryLit>& lits) {
    const Term_* f = nullptr;
    for (TheoryLit l : lits) {
      const Term_* g = tlit_negated(l) ? bv_->make_not(tlit_atom(l)) : tlit_atom(l);
      f = f ? bv_->make_and(f, g) : g;
    }
    // An empty side becomes true, which the tests below recognise by pointer.
    return f ? f : bv_->get_true_term();
  };
  A_ = conj(a);
  B_ = conj(b);
  if (A_ == bv_->get_true_term()) {
    // Nothing on the A side means that B alone is contradictory, so true is an interpolant; with
    // an empty B side it is false.
    ready_ = bv_->get_true_term();
  } else if (B_ == bv_->get_true_term()) {
    ready_ = bv_->get_false_term();
  } else if (classifier->is_B_colorable(classifier->classify(A_, false))) {
    // A follows from itself and contradicts B, so it serves directly once B may speak of all its
    // symbols. The negation of B is the mirror case.
    ready_ = A_;
  } else if (classifier->is_A_colorable(classifier->classify(B_, false))) {
    ready_ = bv_->make_not(B_);
  }
  // No encoder exists in this case, so get_interpolant has to look at ready_ first.
  if (ready_) {
    return;
  }
  encoder_ = std::make_unique<BvLiaEncoder>(bv_, lia_.get());
  encode_into_lia();
}

void LiaInterpolator::encode_into_lia() {
  std::tie(A_lia_, A_side_) = (*encoder_)(A_);
  // Compound words common to both sides get one name, seen by both
  // encodings, so the interpolant may speak of them.
  hsh::HashMap<const Term_*, const Term_*> shared;
  std::vector<std::pair<const Term_*, const Term_*>> entries(encoder_->cache().begin(), encoder_->cache().end());
  for (const auto& [t, e] : entries) {
    if (t->get_arity() > 0 && encoder_->get_width(t) > 0 &&
        classifier_->classify(t, false) == itp::TheoryAtomClassifier::AB_COMMON) {
      const Term_* s = lia_->make_term(encoder_->fresh("shared", lia_->get_int_type()), {});
      shared[t] = s;
      // The A half defines the shared name here and the B half does so below, if it contains the
      // same word. For a common x + y both then mention one variable in place of two separate
      // encodings.
      A_lia_ = lia_->make_and(A_lia_, lia_->make_equal(s, e));
    }
  }
  // Must come after the cache has been read for common words and before B is encoded; otherwise B
  // would reuse A's entries and lack the definitions behind them.
  encoder_->clear_nonconst_cache();
  std::tie(B_lia_, B_side_) = (*encoder_)(B_);
  for (const auto& [t, s] : shared) {
    if (const Term_* e = encoder_->get(t)) {
      B_lia_ = lia_->make_and(B_lia_, lia_->make_equal(s, e));
    }
    // Lets make_bv turn the shared name back into the compound word.
    encoder_->add_reverse(s, t);
  }
}

// Returns the direct answer if there is one. Otherwise it refutes the two encodings in a nested
// solver, translates the interpolant back and hands it out only after a bit-level check; null
// means that no interpolant was obtained.
const Term_* LiaInterpolator::get_interpolant(bool use_side) {
  if (ready_) {
    ++stats_.ready;
    return ready_;
  }
  if (!encoder_) {
    return nullptr;
  }
  ++stats_.queries;
  Configuration config;
  config.proof_generation = true;
  config.interpolation = true;
  config.theory.bv.enabled = false;
  config.theory.arr.enabled = false;
  config.theory.la.interpolation_laz_use_floor = true;
  // One query without the side definitions; with use_side, when that one
  // is satisfiable, a second one in a fresh instance with them, within the
  // budget.
  const Term_* lia_itp = nullptr;
  // Leaving the definitions out only weakens the formulas, so a refutation in the first pass is
  // already enough and avoids the costly part.
  for (const bool with_side : {false, true}) {
    if (with_side && !use_side) {
      return nullptr;
    }
    if (!nested_) {
      throw Exception("no nested solver instances for the LIA interpolation");
    }
    std::unique_ptr<SubSolver> made = nested_->make(&config, lia_.get(), false, false);
    SubSolver& env = *made;
    const int gA = env.new_interpolation_group();
    const int gA2 = env.new_interpolation_group();
    const int gB = env.new_interpolation_group();
    const int gB2 = env.new_interpolation_group();
    // The group has to be set before each assertion, since it decides the side to which the
    // formula is counted.
    env.set_interpolation_group(gA);
    env.assert_formula(A_lia_);
    env.set_interpolation_group(gB);
    env.assert_formula(B_lia_);
    LiaTerminationTest budget(env.get_dpll());
    if (with_side) {
      env.set_interpolation_group(gA2);
      env.assert_formula(A_side_);
      env.set_interpolation_group(gB2);
      env.assert_formula(B_side_);
      env.set_termination_test(&budget);
    }
    int answer = -1;
    try {
      answer = env.check();
    } catch (const TerminationTest::terminated&) {
      // Only the budget's stop means "no interpolant"; anything else
      // passes.
      return nullptr;
    }
    // The budget is local to this pass and covers the search only, so it is detached before the
    // interpolant is computed.
    env.set_termination_test(nullptr);
    if (answer == 0) {
      // An answer of 0 is the unsatisfiable one. Both A groups are named; in the first pass the
      // second of them is simply empty.
      lia_itp = env.get_interpolant({gA, gA2});
      break;
    }
    if (answer != 1) {
      return nullptr;
    }
  }
  ++stats_.refuted;
  // The unsigned reading matches the encoder, where an integer stands for the word's value in [0,
  // 2^w).
  const Term_* I = encoder_->make_bv(lia_itp, true);
  if (!I) {
    ++stats_.untranslated;
    return nullptr;
  }
  TermAigSimplifier simplifier(bv_, nullptr);
  // Simplified before the check, so the term that is confirmed is the very one that is returned.
  I = simplifier(I);
  if (!check_bv_interpolant(I)) {
    ++stats_.rejected;
    return nullptr;
  }
  ++stats_.confirmed;
  return I;
}

// Encodes a single term with one manager in both roles. The map is input and output: its entries
// for constants seed the encoder, and afterwards it holds the whole cache. Main and side
// constraints come back in one list.
const Term_* LiaInterpolator::get_lia_encoding(TermManager* mgr, const Term_* t,
                                               hsh::HashMap<const Term_*, const Term_*>& map,
                                               std::vector<const Term_*>& constraints) {
  BvLiaEncoder enc(mgr, mgr);
  for (const auto& [k, v] : map) {
    if (mgr->is_constant(k->get_symbol())) {
      enc.seed(k, v);
    }
  }
  const Term_* e = enc.encode_term(t);
  constraints = enc.take_constraints();
  map = enc.cache();
  return e;
}

// Tests the two conditions on an interpolant, that A and not I, and B and I, have no model. This
// catches translations that lost their meaning when integers became modular words.
bool LiaInterpolator::check_bv_interpolant(const Term_* I) {
  // Each half bit-blasted into an engine of its own: both must be
  // unsatisfiable within the propagation budget.
  const std::pair<const Term_*, const Term_*> halves[] = {{A_, bv_->make_not(I)}, {B_, I}};
  for (const auto& h : halves) {
    Configuration config;
    DpllSolver engine(&config.dpll, bv_);
    LazyClauseSink sink(&engine);
    WordClausifier clausifier(bv_, &config.theory.bv);
    for (const Term_* f : {h.first, h.second}) {
      sink.add(clausifier.bit_blast(f, &sink));
    }
    // Running out of budget counts like a model: only a definite refutation of both halves
    // confirms I.
    if (engine.solve_limited({}, 0, 10000000, 0) != l_False) {
      return false;
    }
  }
  return true;
}

}  // namespace zolt::bv::lazy
