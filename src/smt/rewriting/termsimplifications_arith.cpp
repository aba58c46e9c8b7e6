// Arithmetic simplifications: constant folding of sums, products, quotients,
// floors, powers and integer congruences, and the linear normal form that
// the arithmetic atoms share.

#include "smt/rewriting/termsimplifications.h"
#include "smt/terms/utils/sort.h"

#include <utility>

namespace zolt {
namespace termsimpl {

namespace {

// Simplifies arithmetic applications by folding numerals, dropping neutral elements and putting
// operands in a fixed order, so that equal expressions tend to become the same term. The sum,
// product, quotient, floor and power handlers work on the root of their arguments, with floor also
// walking through nested sums. For whole linear expressions, poly_norm flattens a difference into
// coefficients and sorted atoms, and poly_to_term builds a sum from them again; the congruence
// handler runs one after the other. Handlers may overwrite the argument list they are given, and
// finish with do_make_term when the plain term is wanted.
bool numeral(const TermManager* m, const Term_* t, QNumber* v = nullptr) { return m->is_number(t->get_symbol(), v); }

// Sorts are compared by pointer, and only the output type of the root symbol counts: a Real sum of
// Int terms is not Int.
bool is_int(const TermManager* m, const Term_* t) { return t->get_symbol()->get_output_type() == m->get_int_type(); }

bool is_sum(const TermManager* m, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return s == m->get_int_plus_symbol() || s == m->get_rat_plus_symbol();
}

bool is_product(const TermManager* m, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return s == m->get_int_times_symbol() || s == m->get_rat_times_symbol();
}

// One Real operand is enough to select the Real symbol.
const Symbol* plus_for(const TermManager* m, const Term_* a, const Term_* b) {
  return is_int(m, a) && is_int(m, b) ? m->get_int_plus_symbol() : m->get_rat_plus_symbol();
}

const Symbol* times_for(const TermManager* m, const Term_* a, const Term_* b) {
  return is_int(m, a) && is_int(m, b) ? m->get_int_times_symbol() : m->get_rat_times_symbol();
}

}  // namespace

const Term_* PlusSimpl::operator()(TermManager* m, const Symbol*, TermList& args) {
  QNumber a, b;
  bool an = numeral(m, args[0], &a);
  bool bn = numeral(m, args[1], &b);
  if (an && bn) {
    return m->make_number(a + b);
  }
  if (an && a.is_zero()) {
    return args[1];
  }
  if (bn && b.is_zero()) {
    return args[0];
  }
  // Addition commutes, so ordering by id makes x + y and y + x the same term.
  if (args[0]->get_id() > args[1]->get_id()) {
    std::swap(args[0], args[1]);
  }
  return m->do_make_term(plus_for(m, args[0], args[1]), args);
}

const Term_* TimesSimpl::operator()(TermManager* m, const Symbol*, TermList& args) {
  QNumber a, b;
  bool an = numeral(m, args[0], &a);
  bool bn = numeral(m, args[1], &b);
  if (an && bn) {
    return m->make_number(a * b);
  }
  if (an) {
    if (a.is_zero()) {
      return m->make_number(0);
    }
    if (a == 1) {
      return args[1];
    }
  } else if (bn) {
    if (b.is_zero()) {
      return m->make_number(0);
    }
    if (b == 1) {
      return args[0];
    }
    // A numeral factor always ends up first, whatever the ids: x * 3 becomes 3 * x.
    std::swap(args[0], args[1]);
  } else if (args[0]->get_id() > args[1]->get_id()) {
    std::swap(args[0], args[1]);
  }
  return m->do_make_term(times_for(m, args[0], args[1]), args);
}

const Term_* DivideSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  QNumber d;
  // A zero divisor skips this branch, and the quotient stays as it was given.
  if (numeral(m, args[1], &d) && !d.is_zero()) {
    QNumber c;
    if (numeral(m, args[0], &c)) {
      return m->make_number(c / d);
    }
    if (d == 1) {
      return args[0];
    }
    // Dividing by a numeral becomes multiplying by its inverse, x / 4 giving 1/4 * x, which
    // poly_norm can read as a monomial.
    return m->make_times(m->make_number(d.inv()), args[0]);
  }
  return m->do_make_term(s, args);
}

const Term_* FloorSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  const Term_* x = args[0];
  if (is_int(m, x)) {
    return x;
  }
  QNumber v;
  if (numeral(m, x, &v)) {
    return m->make_number(v.floor());
  }
  if (!is_sum(m, x)) {
    return m->do_make_term(s, args);
  }
  // floor(I + R) = I + floor(R) when I is integral: the Int summands are
  // gathered into I, everything else into R.
  const Term_* I = nullptr;
  const Term_* R = nullptr;
  TermList todo{x->get_child(0), x->get_child(1)};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (is_int(m, u)) {
      I = I ? m->make_plus(I, u) : u;
    } else if (is_sum(m, u)) {
      todo.push_back(u->get_child(0));
      todo.push_back(u->get_child(1));
    } else {
      R = R ? m->make_plus(R, u) : u;
    }
  }
  if (!I) {
    return m->do_make_term(s, args);
  }
  if (!R) {
    // A Real sum of Int summands only (made with the Real plus): its
    // integer part is its own floor.
    return I;
  }
  const Term_* F;
  if (numeral(m, R, &v)) {
    F = m->make_number(v.floor());
  } else {
    args[0] = R;
    F = m->do_make_term(s, args);
  }
  return m->make_plus(I, F);
}

const Term_* PowSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  QNumber y;
  if (!numeral(m, args[1], &y) || !y.is_integer() || y < QNumber(-EXPANSION_LIMIT) || QNumber(EXPANSION_LIMIT) < y) {
    return m->do_make_term(s, args);
  }
  const Term_* x = args[0];
  // Only the sign is kept here. With exponent 0 both loops are skipped and the result is 1 for any
  // base, 0 included.
  long e = y.is_zero() ? 0 : (y.sign() < 0 ? -1 : 1);
  long k = 0;
  while (QNumber(k) < abs(y)) {
    ++k;
  }
  // Square and multiply: the factors are shared terms, so x^k takes about
  // 2 log k products however large k is.
  const Term_* result = m->make_number(1);
  const Term_* base = x;
  while (k) {
    // For x^5, k is 5, 2, 1: the result takes x, skips x^2, then takes x^4.
    if (k & 1) {
      result = m->make_times(result, base);
    }
    k >>= 1;
    // The last squaring is skipped, as no factor would use it.
    if (k) {
      base = m->make_times(base, base);
    }
  }
  if (e < 0) {
    return m->make_divide(m->make_number(1), result);
  }
  return result;
}

void poly_norm(TermManager* m, const Term_* t1, const Term_* t2, bool integral_scaling, TermList& atoms,
               CoeffMap& coeffs, QNumber& constant, bool& all_int) {
  PolyStack todo;
  poly_norm(m, t1, t2, integral_scaling, atoms, coeffs, constant, all_int, todo);
}

void poly_norm(TermManager* m, const Term_* t1, const Term_* t2, bool integral_scaling, TermList& atoms,
               CoeffMap& coeffs, QNumber& constant, bool& all_int, PolyStack& todo) {
  all_int = true;
  todo.clear();
  todo.emplace_back(t1, QNumber(1));
  if (t2) {
    todo.emplace_back(t2, QNumber(-1));
  }
  while (!todo.empty()) {
    const Term_* t = todo.back().first;
    // The coefficient is moved out before the pop, which destroys the entry.
    QNumber c = std::move(todo.back().second);
    todo.pop_back();
    QNumber n;
    if (numeral(m, t, &n)) {
      constant.self_addmul(n, c);
    } else if (is_sum(m, t)) {
      todo.emplace_back(t->get_child(0), c);
      todo.emplace_back(t->get_child(1), c);
    } else if (is_product(m, t) && (numeral(m, t->get_child(0)) || numeral(m, t->get_child(1)))) {
      QNumber f, g;
      bool fn = numeral(m, t->get_child(0), &f);
      bool gn = numeral(m, t->get_child(1), &g);
      if (fn && gn) {
        constant.self_addmul(f * g, c);
      } else if (gn) {
        todo.emplace_back(t->get_child(0), c * g);
      } else {
        todo.emplace_back(t->get_child(1), c * f);
      }
    } else {
      coeffs[t] += c;
      if (!is_int(m, t)) {
        all_int = false;
      }
    }
  }
  atoms.reserve(atoms.size() + coeffs.size());
  QNumber L(1);
  for (const auto& entry : coeffs) {
    // Atoms that cancelled out remain in coeffs with 0 but are not listed.
    if (!entry.second.is_zero()) {
      atoms.push_back(entry.first);
      if (integral_scaling) {
        L = lcm(L, entry.second.get_den());
      }
    }
  }
  // The map's iteration order is not meaningful; sorting by id gives equal polynomials the same
  // atom list.
  zolt::sortimpl::sort(atoms.data(), atoms.size(),
                       [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  if (!integral_scaling) {
    return;
  }
  // With 2/3 x + 4/3 y + 1, L is 3 and gives 2x + 4y + 3; G is then 2 and gives x + 2y + 3/2. The
  // constant has no say in L or G and may stay fractional.
  QNumber G(0);
  for (const Term_* a : atoms) {
    QNumber& c = coeffs[a];
    c *= L;
    G = abs(gcd(G, c));
  }
  constant *= L;
  // G is zero only when no atom is listed; the check avoids a division by zero.
  if (!G.is_zero()) {
    for (const Term_* a : atoms) {
      coeffs[a] /= G;
    }
    constant /= G;
  }
}

const Term_* poly_to_term(TermManager* m, const TermList& atoms, CoeffMap& coeffs, TermList& scratch) {
  const Term_* sum = nullptr;
  // Going backwards puts the lowest id outermost: a + (b + c).
  for (std::size_t i = atoms.size(); i-- > 0;) {
    const Term_* t = atoms[i];
    const QNumber& c = coeffs[t];
    const Term_* mono = t;
    if (c != 1) {
      scratch[0] = m->make_number(c);
      scratch[1] = t;
      scratch.resize(2);
      mono = m->do_make_term(times_for(m, scratch[0], t), scratch);
    }
    if (!sum) {
      sum = mono;
    } else {
      scratch.resize(2);
      scratch[0] = mono;
      scratch[1] = sum;
      sum = m->do_make_term(plus_for(m, mono, sum), scratch);
    }
  }
  return sum;
}

const Term_* IntModCongrSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  QNumber mod;
  m->is_int_modular_congruence(s, &mod);
  // All integers are congruent modulo 1.
  if (mod == 1) {
    return m->get_true_term();
  }
  QNumber a, b, q, r;
  if (numeral(m, args[0], &a) && numeral(m, args[1], &b)) {
    (a - b).divmod(mod, q, r);
    return r.is_zero() ? m->get_true_term() : m->get_false_term();
  }
  TermList atoms;
  CoeffMap coeffs;
  QNumber k;
  bool all_int = false;
  // Scaling must stay off: 2x = 0 (mod 4) does not imply x = 0 (mod 4).
  poly_norm(m, args[0], args[1], false, atoms, coeffs, k, all_int);
  // All atoms cancelled, as in x + 7 = x + 1 (mod 3), where k is 6 and the congruence holds.
  if (atoms.empty()) {
    k.divmod(mod, q, r);
    return r.is_zero() ? m->get_true_term() : m->get_false_term();
  }
  // Sum + k = 0 (mod m): with a positive leading coefficient the sum is
  // congruent to -k; a negative one is turned round, leaving k.
  if (coeffs[atoms[0]].sign() < 0) {
    for (const Term_* t : atoms) {
      coeffs[t].self_neg();
    }
  } else {
    k.self_neg();
  }
  // With x the lower id, both x = y + 5 (mod 3) and y + 5 = x (mod 3) arrive here with sum x - y
  // and k = 5, so r is 2.
  k.divmod(mod, q, r);
  // The old arguments are no longer needed, so args serves as scratch; its two elements must be
  // set after this call.
  const Term_* sum = poly_to_term(m, atoms, coeffs, args);
  args[0] = sum;
  args[1] = m->make_number(r);
  return m->do_make_term(s, args);
}

}  // namespace termsimpl
}  // namespace zolt
