// Equality and inequality simplification: atoms over Int and Real decided or
// brought to their normal form through the linear form, equalities of the
// other sorts decided on values, and the arithmetic arguments of
// uninterpreted functions normalised.

#include "smt/rewriting/termsimplifications.h"

#include <utility>

namespace zolt {
namespace termsimpl {

namespace {

bool numeral(const TermManager* m, const Term_* t, QNumber* v = nullptr) { return m->is_number(t->get_symbol(), v); }

const Type* sort_of(const Term_* t) { return t->get_symbol()->get_output_type(); }

// The components are the marker, the index sort and the element sort. The size is tested first so
// that c[0] is not read from an empty list.
bool is_array_sort(const TermManager* m, const Type* t) {
  const std::vector<const Type*>& c = t->get_components();
  return c.size() == 3 && c[0] == m->get_array_marker_type();
}

// Distinct floating-point numerals are distinct values except for NaNs,
// which are one value whatever their bit patterns: 1 equal, -1 different,
// 0 when the format cannot be read.
int fp_numerals_equal(TermManager* m, const Term_* a, const Term_* b) {
  std::size_t e = 0, w = 0;
  if (!m->is_fp_type(sort_of(a), &e, &w)) {
    // Outside floating point no values are read: the caller has already dealt with a == b, and two
    // distinct numerals of such a sort are different numbers.
    return -1;
  }
  QNumber x, y;
  numeral(m, a, &x);
  numeral(m, b, &y);
  try {
    IEEEFloat fx = IEEEFloat::from_bits(x, IEEEFloat::format(e, w));
    IEEEFloat fy = IEEEFloat::from_bits(y, IEEEFloat::format(e, w));
    // NaNs have to be caught before the bits are compared, as their patterns may differ.
    if (fx.is_nan() && fy.is_nan()) {
      return 1;
    }
    return fx.get_bits() == fy.get_bits() ? 1 : -1;
  } catch (const Exception&) {
    return 0;
  }
}

}  // namespace

const Term_* GenericEqSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b) {
    return m->get_true_term();
  }
  bool an = numeral(m, a);
  bool bn = numeral(m, b);
  if (an && bn) {
    // An undecided 0 falls through, and the equality is kept as a term.
    int v = fp_numerals_equal(m, a, b);
    if (v != 0) {
      return v == 1 ? m->get_true_term() : m->get_false_term();
    }
  }
  if (is_array_sort(m, sort_of(a))) {
    const Symbol* sa = a->get_symbol();
    const Symbol* sb = b->get_symbol();
    if (m->is_array_const(sa) && m->is_array_const(sb)) {
      return m->make_equal(a->get_child(0), b->get_child(0));
    }
    // eval_array_values walks down the writes and takes the end of the chain for a constant array,
    // so both sides must be checked as values first. Its answer 0 leaves the equality standing.
    if (is_value(m, a, true) && is_value(m, b, true)) {
      int v = eval_array_values(m, a, b);
      if (v == -1) {
        return m->get_false_term();
      }
      if (v == 1) {
        return m->get_true_term();
      }
    }
  }
  // A numeral on the left moves to the right; without numerals the ids decide the order, so that a
  // = b and b = a become one term.
  if (an) {
    std::swap(args[0], args[1]);
  } else if (!bn) {
    // Equal terms have returned above, so these are two different enumeration values.
    if (m->is_enum_value(a->get_symbol()) && m->is_enum_value(b->get_symbol())) {
      return m->get_false_term();
    }
    if (a->get_id() > b->get_id()) {
      std::swap(args[0], args[1]);
    }
  }
  return m->do_make_term(s, args);
}

const Term_* EqLeqSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b) {
    return m->get_true_term();
  }
  const Type* ta = sort_of(a);
  if (ta != int_ && ta != real_) {
    return generic_(m, s, args);
  }
  bool eq = m->get_tag(s) == SymbolTag::EQ;
  QNumber n, k;
  bool an = numeral(m, a, &n);
  bool bn = numeral(m, b, &k);
  if (an && bn) {
    if (n < k) {
      return eq ? m->get_false_term() : m->get_true_term();
    }
    // Here n is at least k, so equality and less-or-equal both hold exactly when the two are the
    // same.
    return n == k ? m->get_true_term() : m->get_false_term();
  }
  // The symbol of a rebuilt atom follows the sorts of its new arguments.
  auto rebuild = [&]() {
    // args is captured by reference, so the sorts are read at the call, after the arguments have
    // been replaced.
    bool both_int = sort_of(args[0]) == int_ && sort_of(args[1]) == int_;
    const Symbol* r = eq ? (both_int ? m->get_int_equal_symbol() : m->get_rat_equal_symbol())
                         : (both_int ? m->get_int_leq_symbol() : m->get_rat_leq_symbol());
    return m->do_make_term(r, args);
  };
  if (eq) {
    bool au = !an && !m->is_interpreted(a->get_symbol());
    bool bu = !bn && !m->is_interpreted(b->get_symbol());
    // Uninterpreted terms and numerals are already linear atoms or constants, so such an equality
    // only needs ordering and skips the linear form. Two numerals were decided above, so in the
    // mixed case exactly one side is a numeral.
    if ((au || an) && (bu || bn)) {
      if (au && bu) {
        if (a->get_id() > b->get_id()) {
          std::swap(args[0], args[1]);
        }
      } else {
        if (an) {
          std::swap(args[0], args[1]);
        }
        QNumber c;
        numeral(m, args[1], &c);
        // An integer term cannot equal a fraction such as 1/2.
        if (sort_of(args[0]) == int_ && !c.is_integer()) {
          return m->get_false_term();
        }
      }
      return rebuild();
    }
  }

  TermList& atoms = atoms_;
  CoeffMap& coeffs = coeffs_;
  // The containers are members reused between calls, so the previous atom's contents must go
  // before poly_norm fills them.
  atoms.clear();
  coeffs.clear();
  QNumber k0;
  bool all_int = false;
  poly_norm(m, a, b, true, atoms, coeffs, k0, all_int, todo_);
  // Everything cancelled, leaving k0 = 0 or k0 <= 0 to be decided: x + 1 <= x leaves a positive
  // constant and is false.
  if (atoms.empty()) {
    if (eq) {
      return k0.is_zero() ? m->get_true_term() : m->get_false_term();
    }
    return k0.sign() <= 0 ? m->get_true_term() : m->get_false_term();
  }
  // sum + k0 op 0 becomes sum op K with a positive leading coefficient;
  // turning the sum round turns a less-or-equal round too.
  bool flipped = false;
  QNumber K;
  if (coeffs[atoms[0]].sign() < 0) {
    for (const Term_* t : atoms) {
      coeffs[t].self_neg();
    }
    K = k0;
    flipped = true;
  } else {
    K = -k0;
  }
  // An integer sum cannot meet a fractional bound, so an equality fails and an inequality
  // tightens: sum <= 3/2 becomes sum <= 1, while the turned sum >= 3/2 becomes sum >= 2, which is
  // floor + 1.
  if (all_int && !K.is_integer()) {
    if (eq) {
      return m->get_false_term();
    }
    K = flipped ? K.floor() + 1 : K.floor();
  }
  bool flip_sides = flipped && !eq;
  if (atoms.size() == 1) {
    // The leading coefficient is positive by now, so dividing by it keeps the direction.
    K /= coeffs[atoms[0]];
    args[0] = atoms[0];
    args[1] = m->make_number(K);
  } else if (atoms.size() == 2 && K.is_zero() && coeffs[atoms[1]] == -coeffs[atoms[0]]) {
    // c*x - c*y compared with 0 is x compared with y, so no sum has to be built.
    args[0] = atoms[0];
    args[1] = atoms[1];
  } else {
    args[0] = poly_to_term(m, atoms, coeffs, scratch_);
    args[1] = m->make_number(K);
  }
  // There is no greater-or-equal symbol here: sum >= K is written as K <= sum. An equality needs
  // no exchange.
  if (flip_sides) {
    std::swap(args[0], args[1]);
  }
  return rebuild();
}

UfArgArithSimpl::UfArgArithSimpl(TermManager* m) : real_(m->get_real_type()), int_(m->get_int_type()), scratch_(2) {}

const Term_* UfArgArithSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Term_* t = args[i];
    const Type* ts = sort_of(t);
    if (ts != int_ && ts != real_) {
      continue;
    }
    // The scratch members carry over from the previous argument and call, so each is reset before
    // the next linear form.
    coeffs_.clear();
    atoms_.clear();
    constant_ = 0;
    bool all_int = false;
    poly_norm(m, t, nullptr, false, atoms_, coeffs_, constant_, all_int, todo_);
    scratch_.assign(2, nullptr);
    const Term_* p = poly_to_term(m, atoms_, coeffs_, scratch_);
    const Term_* nt;
    // A null p means that no atom was left and the argument is just its constant.
    if (!p) {
      nt = m->make_number(constant_);
    } else if (constant_.is_zero()) {
      nt = p;
    } else {
      scratch_[0] = p;
      scratch_[1] = m->make_number(constant_);
      // The plus follows the sort of the original argument, so the function still receives the
      // sort it expects.
      nt = m->do_make_term(ts == int_ ? m->get_int_plus_symbol() : m->get_rat_plus_symbol(), scratch_);
    }
    args[i] = nt;
  }
  return m->do_make_term(s, args);
}

}  // namespace termsimpl
}  // namespace zolt
