// The built-in SMT-LIB symbols: one table row per registered name, giving
// its vocabulary, the name its messages use, its argument and index checks
// and the builder of its term. Two handler templates, a plain and an
// indexed one, run the checks of a row and call its builder.

#include "smt/smtlib/smtlibtermparser.h"

#include <climits>
#include <sstream>

namespace zolt {

// ------------------------------------------------------------ handler base

SmtLibTermParser::SymbolHandler::~SymbolHandler() = default;

// Null means that the handler has no term for this form of call. A handler overrides the forms it
// supports and inherits this answer for the rest.
const Term_* SmtLibTermParser::SymbolHandler::operator()(TermManager*, const std::string&, const Type*,
                                                         const TermList&) const {
  return nullptr;
}

const Term_* SmtLibTermParser::SymbolHandler::operator()(TermManager*, const std::string&, const Type*,
                                                         const IndexList&, const TermList&) const {
  return nullptr;
}

// With exact unset, n is a lower bound: one argument to + gives "ERROR: + takes at least 2
// arguments (1 given)". The builders read their arguments by position without testing again, so
// this has to run before them.
void SmtLibTermParser::SymbolHandler::check_arity(const char* name, std::size_t n, const TermList& args,
                                                  bool exact) const {
  if (exact ? args.size() != n : args.size() < n) {
    std::ostringstream msg;
    msg << "ERROR: " << name << " takes " << (exact ? "exactly " : "at least ") << n << " arguments (" << args.size()
        << " given)";
    throw ParserInterface::error(msg.str());
  }
}

// Has to come before check_idx_int, which reads the index at its position without looking at the
// size.
void SmtLibTermParser::SymbolHandler::check_idx_arity(const char* name, std::size_t n, const IndexList& indices) const {
  if (indices.size() != n) {
    std::ostringstream msg;
    msg << "ERROR: " << name << " takes exactly " << n << " index arguments (" << indices.size() << " given)";
    throw ParserInterface::error(msg.str());
  }
}

// The range is tested on the exact number before it is converted, so neither stol nor the cast can
// overflow. Negative integers pass, and a builder has to reckon with them.
int SmtLibTermParser::SymbolHandler::check_idx_int(const char* name, const IndexList& indices, std::size_t i) const {
  const QNumber& q = indices[i];
  if (!q.is_integer() || q < QNumber(static_cast<long>(INT_MIN)) || q > QNumber(static_cast<long>(INT_MAX))) {
    std::ostringstream msg;
    msg << "ERROR: " << i << "-th index value of " << name << " must be a native integer (" << q << " given)";
    throw ParserInterface::error(msg.str());
  }
  return static_cast<int>(std::stol(q.to_str()));
}

namespace {

using TermList = SmtLibTermParser::TermList;
using IndexList = SmtLibTermParser::IndexList;

// What a builder gets: the manager, the requested sort, the arguments, the
// raw indices and the indices that passed the native-integer check.
struct Call {
  TermManager* m;
  // Null when the script gave no sort qualifier; array_const depends on that to refuse a bare
  // const.
  const Type* sort;
  const TermList& a;
  // Null for a plain symbol. Like the argument list, it refers to the caller's data, so a Call is
  // good only while the build runs.
  const IndexList* idx;
  const char* msg;
  // Stays zero unless the row asks for native integers. There are two slots because no row takes
  // more than two indices; a row with three would need a larger array.
  int i[2];
};

using Build = const Term_* (*)(const Call&);

// The values are bits, so that registration can test a row with a single mask: BOTH is V1 and V2
// together.
enum Mode : unsigned char { V1 = 1, V2 = 2, BOTH = 3 };
enum class Count : unsigned char { exact, at_least, unchecked };

struct Row {
  const char* name;  // registered name
  Mode mode;         // vocabularies that have it
  // Can differ from the registered name: the row for implies reports itself as =>, and the one for
  // IsInt as is_int.
  const char* msg;   // name printed by the check messages
  Count count;       // argument-count rule
  unsigned nargs;
  int nidx;        // -1: a plain symbol; otherwise its number of indices
  bool native;     // the indices must be native integers
  // Decides which error is reported when both the indices and the arguments are wrong.
  bool idx_first;  // indices are checked before the arguments
  Build build;
};

[[noreturn]] void fail(const std::string& message) { throw ParserInterface::error(message); }

const Type* sort_of(const Term_* t) { return t->get_symbol()->get_output_type(); }

bool is_bool(const TermManager* m, const Term_* t) { return sort_of(t) == m->get_bool_type(); }

const Term_* num(TermManager* m, long v) { return m->make_number(QNumber(v)); }

// Doubles as a sort check: the width comes back only for a bit-vector, and any other term raises
// the term manager's error.
unsigned long bv_width(const TermManager* m, const Term_* t) {
  unsigned long w = 0;
  if (!m->is_bv_type(sort_of(t), &w)) {
    throw TermManager::error("type error. term " + t->to_shallow_str() + " is not a bit-vector");
  }
  return w;
}

// ------------------------------------------------------------- patterns

using Bin = const Term_* (*)(TermManager*, const Term_*, const Term_*);
using MemBin = const Term_* (TermManager::*)(const Term_*, const Term_*);
using MemUn = const Term_* (TermManager::*)(const Term_*);
using MemTer = const Term_* (TermManager::*)(const Term_*, const Term_*, const Term_*);

// Turns a member function of the manager into a plain function of type Bin, the shape that
// left_fold, chain and binary accept. The three variants below derive further relations from the
// same members.
template <MemBin F>
const Term_* op(TermManager* m, const Term_* x, const Term_* y) {
  return (m->*F)(x, y);
}

// Gives x >= y as y <= x. The floating-point rows for fp.gt and fp.geq need this form rather than
// a negation: with a NaN operand the comparison is false, so its negation would wrongly hold.
template <MemBin F>
const Term_* flipped(TermManager* m, const Term_* x, const Term_* y) {
  return (m->*F)(y, x);
}

// Gives x > y as not (x <= y), which is sound for a total order such as the one on numbers.
template <MemBin F>
const Term_* negated(TermManager* m, const Term_* x, const Term_* y) {
  return m->make_not((m->*F)(x, y));
}

// Gives x < y as not (y <= x), so the four arithmetic comparisons rest on make_leq alone.
template <MemBin F>
const Term_* negated_flipped(TermManager* m, const Term_* x, const Term_* y) {
  return m->make_not((m->*F)(y, x));
}

// r = a1, then r = f(r, ai).
template <Bin F>
const Term_* left_fold(const Call& c) {
  // Needs one argument at least. With exactly one, F does not run and the argument itself is the
  // result, which is how (and p) yields p.
  const Term_* r = c.a[0];
  for (std::size_t i = 1; i < c.a.size(); ++i) {
    r = F(c.m, r, c.a[i]);
  }
  return r;
}

// rel(a1, a2) and rel(a2, a3) and ..., conjoined from the left.
template <Bin Rel>
const Term_* chain(const Call& c) {
  // Needs two arguments. (<= a b c) becomes (a <= b) and (b <= c); comparing neighbours is enough
  // because the chained relations are meant pairwise along the list, unlike distinct.
  const Term_* r = Rel(c.m, c.a[0], c.a[1]);
  for (std::size_t i = 2; i < c.a.size(); ++i) {
    r = c.m->make_and(r, Rel(c.m, c.a[i - 1], c.a[i]));
  }
  return r;
}

// This template and the two after it read fixed positions and rely on their rows demanding exactly
// one, two or three arguments.
template <MemUn F>
const Term_* unary(const Call& c) {
  return (c.m->*F)(c.a[0]);
}

template <Bin F>
const Term_* binary(const Call& c) {
  return F(c.m, c.a[0], c.a[1]);
}

template <MemTer F>
const Term_* ternary(const Call& c) {
  return (c.m->*F)(c.a[0], c.a[1], c.a[2]);
}

// ------------------------------------------------------- Boolean builders

const Term_* implies(const Call& c) {
  // Implication groups to the right, so the fold starts from the last argument: (=> a b c) becomes
  // (not a) or ((not b) or c).
  const Term_* r = c.a.back();
  for (std::size_t i = c.a.size() - 1; i-- > 0;) {
    r = c.m->make_or(c.m->make_not(c.a[i]), r);
  }
  return r;
}

// Builds (not a or b) and (a or c). When a holds, the second half is true and the first reduces to
// b; when it fails, c is left in the same way.
const Term_* bool_ite(const Call& c) {
  TermManager* m = c.m;
  // C++ leaves open in which order the arguments of a call are evaluated. Building this part in
  // its own statement fixes the order in which the manager creates the terms. The builders below
  // do likewise, so avoid putting two term-building calls side by side in one argument list.
  const Term_* either_a = m->make_or(m->make_not(c.a[0]), c.a[1]);
  return m->make_and(either_a, m->make_or(c.a[0], c.a[2]));
}

const Term_* term_ite(const Call& c) { return c.m->make_term_ite(c.a[0], c.a[1], c.a[2]); }

// The sort of the second argument alone picks the form. The V1 rows need no such choice, since
// there if_then_else is for formulas and ite for terms.
const Term_* ite(const Call& c) { return is_bool(c.m, c.a[1]) ? bool_ite(c) : term_ite(c); }

// Looks at the first argument only: a Boolean one makes the whole chain equivalences, anything
// else makes it equalities.
const Term_* eq_iff(const Call& c) {
  return is_bool(c.m, c.a[0]) ? chain<op<&TermManager::make_iff>>(c) : chain<op<&TermManager::make_equal>>(c);
}

const Term_* distinct(const Call& c) {
  // The row leaves the count unchecked, so a short list ends here with a null result instead of an
  // argument-count message.
  if (c.a.size() < 2) {
    return nullptr;
  }
  MemBin eq = is_bool(c.m, c.a[0]) ? &TermManager::make_iff : &TermManager::make_equal;
  const Term_* r = nullptr;
  // Inequality is not transitive, so each pair needs its own literal: three arguments give a-b,
  // a-c and b-c, and n arguments give n(n-1)/2.
  for (std::size_t i = 0; i + 1 < c.a.size(); ++i) {
    for (std::size_t j = i + 1; j < c.a.size(); ++j) {
      const Term_* lit = c.m->make_not((c.m->*eq)(c.a[i], c.a[j]));
      r = r ? c.m->make_and(r, lit) : lit;
    }
  }
  return r;
}

// Exclusive or is the negated equivalence. Folded from the left, the result holds when an odd
// number of the arguments hold.
const Term_* xor_step(TermManager* m, const Term_* r, const Term_* x) { return m->make_not(m->make_iff(r, x)); }

// ---------------------------------------------------- arithmetic builders

const Term_* negate(TermManager* m, const Term_* x) {
  QNumber v;
  // Only arithmetic numerals fold: a bit-vector constant keeps its sort
  // and meets the sort check of times.
  if (m->is_number(x->get_symbol(), &v) && m->is_subtype(sort_of(x), m->get_real_type())) {
    // (- 5) thus becomes the numeral -5 rather than the product of -1 and 5. Code that looks for
    // literals, such as to_fp, depends on this to see a negative value as a number.
    return m->make_number(v.neg());
  }
  return m->make_times(num(m, -1), x);
}

const Term_* negate_call(const Call& c) { return negate(c.m, c.a[0]); }

// Subtraction is expressed as a sum: (- a b c) becomes (a + -1 * b) + -1 * c.
const Term_* minus_step(TermManager* m, const Term_* r, const Term_* x) {
  return m->make_plus(r, m->make_times(num(m, -1), x));
}

// The same sign means negation with one argument and subtraction with more, which is why the V2
// row cannot state a single count.
const Term_* minus_or_negate(const Call& c) { return c.a.size() == 1 ? negate(c.m, c.a[0]) : left_fold<minus_step>(c); }

// Returns the argument itself, so an Int term keeps its sort Int after the conversion.
const Term_* to_real(const Call& c) { return c.a[0]; }

// A number is integral when rounding it down changes nothing: 2.5 has floor 2 and fails.
const Term_* is_int(const Call& c) { return c.m->make_equal(c.a[0], c.m->make_floor(c.a[0])); }

const Term_* abs_value(const Call& c) {
  TermManager* m = c.m;
  const Term_* le_a = m->make_leq(num(m, 0), c.a[0]);
  return m->make_term_ite(le_a, c.a[0], m->make_times(num(m, -1), c.a[0]));
}

// Integer division as SMT-LIB defines it: floor(x / y) for a non-negative
// divisor, -floor(x / -y) for a negative one.
const Term_* int_div(TermManager* m, const Term_* x, const Term_* y) {
  // For x = -7 the divisor 2 gives floor(-3.5) = -4, and the divisor -2 gives -floor(-7 / 2) = 4.
  // The sign of y may be unknown here, so both branches are built and the condition chooses
  // between them.
  const Term_* minus_one = num(m, -1);
  const Term_* le_y = m->make_leq(num(m, 0), y);
  const Term_* floor_x = m->make_floor(m->make_divide(x, y));
  return m->make_term_ite(le_y, floor_x,
                          m->make_times(minus_one, m->make_floor(m->make_divide(x, m->make_times(minus_one, y)))));
}

// Computes x - y * (x div y), which must use int_div so that quotient and remainder agree. For x =
// -7, y = 2 that is -7 + 8 = 1, and for y = -2 it is again 1: with a non-zero divisor the
// remainder is not negative.
const Term_* int_mod(const Call& c) {
  TermManager* m = c.m;
  const Term_* x = c.a[0];
  const Term_* y = c.a[1];
  const Term_* num2 = num(m, -1);
  return m->make_plus(x, m->make_times(num2, m->make_times(y, int_div(m, x, y))));
}

const Term_* divisible(const Call& c) {
  // Read from the raw indices because the row does not ask for a native integer: the modulus may
  // be larger than an int, and the converted slots hold zeros.
  const QNumber& n = (*c.idx)[0];
  // A congruence modulo 0 or a negative or fractional modulus has no
  // meaning: the index is refused before it reaches the term manager.
  if (!n.is_integer() || n.sign() <= 0) {
    std::ostringstream msg;
    msg << "ERROR: 0-th index value of divisible must be a positive integer (" << n << " given)";
    fail(msg.str());
  }
  // Divisibility by n is congruence to 0 modulo n.
  return c.m->make_int_modular_congruence(n, c.a[0], num(c.m, 0));
}

const Term_* array_const(const Call& c) {
  if (!c.sort) {
    fail("unqualified const identifier, please use (as const sort)");
  }
  const auto& comps = c.sort->get_components();
  // The size is tested first so that the marker is read only from a list that has one. The marker
  // then tells an array apart from other sorts with three components.
  if (comps.size() != 3 || comps[0] != c.m->get_array_marker_type()) {
    fail("qualifier for const identifier must be an Array sort");
  }
  return c.m->make_array_const(c.sort, c.a[0]);
}

// ---------------------------------------------------- bit-vector builders

const Term_* extract(const Call& c) {
  // The indices keep the script's order, high bit first: (_ extract 7 4) yields four bits. bv_smod
  // uses the same order to take a sign bit.
  return c.m->make_bv_extract(static_cast<unsigned long>(c.i[0]), static_cast<unsigned long>(c.i[1]), c.a[0]);
}

// Complements cancel in pairs when this is folded: with three operands the result equals the plain
// exclusive or of all three, with two it is the complement.
const Term_* xnor_step(TermManager* m, const Term_* r, const Term_* x) { return m->make_bv_not(m->make_bv_xor(r, x)); }

// Restricted to two operands by its row, because the operation is not associative and a longer
// list would depend on the grouping.
const Term_* bv_nand(const Call& c) { return c.m->make_bv_not(c.m->make_bv_and(c.a[0], c.a[1])); }

const Term_* bv_nor(const Call& c) { return c.m->make_bv_not(c.m->make_bv_or(c.a[0], c.a[1])); }

// bvsmod as the SMT-LIB bit-vector theory defines it, over the unsigned
// remainder of the magnitudes.
const Term_* bv_smod(const Call& c) {
  // Example in four bits, s = -7 and t = 3: the magnitudes 7 and 3 leave u = 1, s is negative and
  // t is not, so the result is -1 + 3 = 2. It takes the sign of the divisor.
  TermManager* m = c.m;
  const Term_* s = c.a[0];
  const Term_* t = c.a[1];
  unsigned long w = bv_width(m, s);
  // Called for its sort check alone; the width used below is that of s.
  bv_width(m, t);
  const Term_* z1 = m->make_bv_number(0, 1);
  // ps and pt hold when the sign bit is 0, that is, when the operand is not negative.
  const Term_* ps = m->make_equal(m->make_bv_extract(w - 1, w - 1, s), z1);
  const Term_* pt = m->make_equal(m->make_bv_extract(w - 1, w - 1, t), z1);
  // Takes the magnitude. The least value negates to itself, but the remainder is unsigned and
  // reads it correctly: 1000 in four bits counts as 8.
  const Term_* ite_ps = m->make_term_ite(ps, s, m->make_bv_neg(s));
  const Term_* u = m->make_bv_urem(ite_ps, m->make_term_ite(pt, t, m->make_bv_neg(t)));
  const Term_* nu = m->make_bv_neg(u);
  const Term_* both_ps = m->make_and(m->make_not(ps), pt);
  const Term_* bv_add_nu = m->make_bv_add(nu, t);
  const Term_* both_ps2 = m->make_and(ps, m->make_not(pt));
  // Mixed signs need the divisor added: 7 and -3 give 1 + -3 = -2. If both are negative, the
  // negated remainder is already right: -7 and -3 give -1.
  const Term_* inner = m->make_term_ite(both_ps, bv_add_nu, m->make_term_ite(both_ps2, m->make_bv_add(u, t), nu));
  // A zero remainder has to be caught first. For -6 and 3 the mixed-sign case would otherwise
  // answer 0 + 3 = 3 instead of 0.
  const Term_* eq_u = m->make_equal(u, m->make_bv_number(0, w));
  return m->make_term_ite(m->make_or(eq_u, m->make_and(ps, pt)), u, inner);
}

// Compares with all ones, made as the complement of zero, and gives a one-bit vector rather than a
// Boolean.
const Term_* red_and(const Call& c) {
  TermManager* m = c.m;
  unsigned long w = bv_width(m, c.a[0]);
  return m->make_bv_comp(c.a[0], m->make_bv_not(m->make_bv_number(0, w)));
}

// The comparison with zero yields 1 for a zero vector, so its complement is 1 as soon as one bit
// is set.
const Term_* red_or(const Call& c) {
  TermManager* m = c.m;
  unsigned long w = bv_width(m, c.a[0]);
  return m->make_bv_not(m->make_bv_comp(c.a[0], m->make_bv_number(0, w)));
}

// Whether negating a overflows: a is the least signed value, 1 followed by
// zeros.
const Term_* neg_overflow(const Call& c) {
  TermManager* m = c.m;
  unsigned long w = bv_width(m, c.a[0]);
  // In four bits the constant is 2^3 = 8, the pattern 1000 for -8, whose negation 8 does not fit.
  return m->make_equal(c.a[0], m->make_bv_number(BVNumber::pow2(w - 1), w));
}

// A width made by an index must stay a native integer, checked before any
// term of that width is built.
void check_result_width(const Call& c, unsigned long width, unsigned long amount, bool times) {
  // Both tests are rearranged so that they cannot overflow themselves. For width 8, repeat may go
  // up to 268435455 and an extension up to 2147483639. A width of 0 comes from callers whose term
  // is not a bit-vector; it skips the division, and the sort is left to the term manager.
  unsigned long limit = static_cast<unsigned long>(INT_MAX);
  bool over = times ? (width != 0 && amount > limit / width) : amount > limit - std::min(width, limit);
  if (over) {
    std::ostringstream msg;
    msg << "ERROR: 0-th index value of " << c.msg << " makes a width that is not a native integer (" << (*c.idx)[0]
        << " given)";
    fail(msg.str());
  }
}

// n copies of a1. Doubling the copies made so far keeps the number of terms
// logarithmic in n; for n up to 3 this is the plain left fold.
const Term_* repeat(const Call& c) {
  int n = c.i[0];
  if (n <= 1) {
    return c.a[0];
  }
  unsigned long w = 0;
  c.m->is_bv_type(sort_of(c.a[0]), &w);
  check_result_width(c, w, static_cast<unsigned long>(n), true);
  // Bit 30 is the highest value bit of a positive int. As n is at least 2 here, the search for its
  // leading bit is sure to end.
  int top = 30;
  while (!((n >> top) & 1)) {
    --top;
  }
  const Term_* r = c.a[0];
  // Reads the bits of n below the leading one. For n = 6, binary 110, r grows from one copy to 2,
  // then 3 for the set bit, then 6: three concatenations instead of five.
  for (int b = top - 1; b >= 0; --b) {
    r = c.m->make_bv_concat(r, r);
    if ((n >> b) & 1) {
      r = c.m->make_bv_concat(r, c.a[0]);
    }
  }
  return r;
}

template <const Term_* (TermManager::*F)(unsigned long, const Term_*), bool Widens>
const Term_* by_amount(const Call& c) {
  // Rotation keeps the width, so only the extending rows need the check, and only when bits are
  // really added.
  if (Widens && c.i[0] > 0) {
    unsigned long w = 0;
    c.m->is_bv_type(sort_of(c.a[0]), &w);
    check_result_width(c, w, static_cast<unsigned long>(c.i[0]), false);
  }
  return (c.m->*F)(static_cast<unsigned long>(c.i[0]), c.a[0]);
}

// -------------------------------------------------- floating-point builders

// SMT-LIB counts the hidden bit in the significand width; the term manager
// does not. A width below what the format needs becomes 0 so that the term
// manager refuses it instead of wrapping around.
std::size_t fp_width(int index, int hidden) {
  // The pair 8 and 24 from a script becomes 8 and 23: callers pass hidden as 0 for an exponent or
  // a plain width and as 1 for a significand.
  return index - hidden > 0 ? static_cast<std::size_t>(index - hidden) : 0;
}

template <const Term_* (TermManager::*F)(std::size_t, std::size_t)>
const Term_* fp_special(const Call& c) {
  return (c.m->*F)(fp_width(c.i[0], 0), fp_width(c.i[1], 1));
}

template <bool Negative>
const Term_* fp_zero(const Call& c) {
  std::size_t e = fp_width(c.i[0], 0);
  std::size_t m = fp_width(c.i[1], 1);
  // The result is dropped: the call lets the term manager refuse a bad width before an IEEEFloat
  // is built from it.
  c.m->get_fp_type(e, m);
  IEEEFloat v(IEEEFloat::format(e, m), IEEEFloat::ROUND_EVEN);
  v.self_zero(false);
  if (Negative) {
    v.set_sign(true);
  }
  return c.m->make_fp_bits_number(v.get_bits(), e, m);
}

// The third argument already lacks the hidden bit, so its width goes to the manager as it is,
// without the subtraction that fp_width makes for indexed symbols.
const Term_* fp_value(const Call& c) {
  TermManager* m = c.m;
  unsigned long w[3];
  for (int i = 0; i < 3; ++i) {
    if (!m->is_bv_type(sort_of(c.a[i]), &w[i])) {
      fail("ERROR: fp argument " + std::to_string(i + 1) + " must be a bit-vector term (" + c.a[i]->to_shallow_str() +
           " given)");
    }
  }
  if (w[0] != 1) {
    fail("ERROR: fp argument 1 must have width 1");
  }
  const auto& numerals = m->get_numerals();
  auto s = numerals.find(c.a[0]->get_symbol());
  auto e = numerals.find(c.a[1]->get_symbol());
  auto f = numerals.find(c.a[2]->get_symbol());
  // Three literals fold into one constant laid out as sign, exponent, fraction. With an exponent
  // of 3 bits and a fraction of 2, the values 1, 4 and 1 pack to 32 + 16 + 1 = 49, binary 110001.
  if (s != numerals.end() && e != numerals.end() && f != numerals.end()) {
    QNumber sign = BVNumber::test_bit(s->second, 0) ? QNumber(1) : QNumber(0);
    QNumber bits = sign * BVNumber::pow2(w[1] + w[2]) + e->second * BVNumber::pow2(w[2]) + f->second;
    return m->make_fp_bits_number(bits, w[1], w[2]);
  }
  // Concatenation puts its first operand on top, giving the same layout as the packed number
  // above.
  return m->make_fp_from_ieeebv(w[1], w[2], m->make_bv_concat(c.a[0], m->make_bv_concat(c.a[1], c.a[2])));
}

const Term_* to_fp(const Call& c) {
  TermManager* m = c.m;
  std::size_t e = fp_width(c.i[0], 0);
  std::size_t sig = fp_width(c.i[1], 1);
  // The symbol is overloaded, and the number and sorts of the arguments select the conversion,
  // which is why its row checks no count. A lone bit-vector is reinterpreted bit by bit, without
  // rounding.
  if (c.a.size() == 1 && m->is_bv_type(sort_of(c.a[0]))) {
    return m->make_fp_from_ieeebv(e, sig, c.a[0]);
  }
  if (c.a.size() == 2 && sort_of(c.a[0]) == m->get_fprounding_type()) {
    const Term_* rm = c.a[0];
    const Term_* x = c.a[1];
    const Type* xs = sort_of(x);
    if (m->is_fp_type(xs)) {
      return m->make_fp_cast(e, sig, rm, x);
    }
    // The subtype test admits Int terms as well as Real ones.
    if (m->is_subtype(xs, m->get_real_type())) {
      QNumber v;
      if (!m->is_number(x->get_symbol(), &v)) {
        fail("ERROR: fprat argument 2 must be a positive rational literal (" + x->to_shallow_str() + " given)");
      }
      // With a constant rounding mode the literal can be converted right away into a single value.
      const Symbol* r = rm->get_symbol();
      if (r == m->get_fprounding_even_symbol() || r == m->get_fprounding_zero_symbol() ||
          r == m->get_fprounding_plus_inf_symbol() || r == m->get_fprounding_minus_inf_symbol()) {
        return m->make_fp_rat_number(v, e, sig, rm);
      }
      // A rounding mode known only at solving time: one value per mode.
      const Term_* even = m->make_fprounding_even();
      const Term_* zero = m->make_fprounding_zero();
      const Term_* plus = m->make_fprounding_plus_inf();
      const Term_* minus = m->make_fprounding_minus_inf();
      const Term_* eq_rm = m->make_equal(rm, even);
      const Term_* fp_rat_number_v = m->make_fp_rat_number(v, e, sig, even);
      const Term_* eq_rm2 = m->make_equal(rm, zero);
      const Term_* fp_rat_number_v2 = m->make_fp_rat_number(v, e, sig, zero);
      const Term_* eq_rm3 = m->make_equal(rm, plus);
      const Term_* fp_rat_number_v3 = m->make_fp_rat_number(v, e, sig, plus);
      // The last branch has no test of its own, so it serves whatever mode is not one of the first
      // three. A further rounding mode would need its own comparison here.
      return m->make_term_ite(
          eq_rm, fp_rat_number_v,
          m->make_term_ite(eq_rm2, fp_rat_number_v2,
                           m->make_term_ite(eq_rm3, fp_rat_number_v3, m->make_fp_rat_number(v, e, sig, minus))));
    }
    // Here the bit-vector is read as a signed integer; the unsigned reading has its own symbol,
    // to_fp_unsigned.
    if (m->is_bv_type(xs)) {
      return m->make_fp_from_sbv(e, sig, rm, x);
    }
  }
  fail("wrong arguments for to_fp");
}

const Term_* to_fp_unsigned(const Call& c) {
  return c.m->make_fp_from_ubv(fp_width(c.i[0], 0), fp_width(c.i[1], 1), c.a[0], c.a[1]);
}

template <const Term_* (TermManager::*F)(std::size_t, const Term_*, const Term_*)>
const Term_* fp_to_bv(const Call& c) {
  // Here the index is the width of the resulting bit-vector and has no hidden bit; fp_width serves
  // to turn a negative one into 0.
  return (c.m->*F)(fp_width(c.i[0], 0), c.a[0], c.a[1]);
}

const Term_* int_to_bv(const Call& c) { return c.m->make_int_to_bv(fp_width(c.i[0], 0), c.a[0]); }

// ------------------------------------------------------------------ table

using M = TermManager;
constexpr Count EX = Count::exact;
constexpr Count GE = Count::at_least;
constexpr Count ANY = Count::unchecked;

// The index count of -1 is what makes registration choose the plain handler.
#define PLAIN(name, mode, msg, count, n, build) \
  { name, mode, msg, count, n, -1, false, false, build }
// The registered name is also the one used in messages. A builder with a comma between its
// template arguments must stand in parentheses, as in the zero_extend row, or the preprocessor
// would split it into two macro arguments.
#define INDEXED(name, mode, count, n, nidx, native, idx_first, build) \
  { name, mode, name, count, n, nidx, native, idx_first, build }

// The handlers keep references into this table, so it has to live as long as they do. A name may
// appear twice if the modes differ, as = and ite do; within one vocabulary a later duplicate would
// replace the earlier entry.
const Row rows[] = {
    // Boolean and equality
    PLAIN("and", BOTH, "and", GE, 1, left_fold<op<&M::make_and>>),
    PLAIN("or", BOTH, "or", GE, 1, left_fold<op<&M::make_or>>),
    PLAIN("not", BOTH, "not", EX, 1, unary<&M::make_not>),
    PLAIN("implies", V1, "=>", GE, 2, implies),
    PLAIN("=>", V2, "=>", GE, 2, implies),
    PLAIN("iff", V1, "iff", EX, 2, binary<op<&M::make_iff>>),
    PLAIN("if_then_else", V1, "if_then_else", EX, 3, bool_ite),
    PLAIN("ite", V1, "ite", EX, 3, term_ite),
    PLAIN("ite", V2, "ite", EX, 3, ite),
    PLAIN("=", V1, "=", GE, 2, chain<op<&M::make_equal>>),
    PLAIN("=", V2, "=", GE, 2, eq_iff),
    PLAIN("distinct", BOTH, "distinct", ANY, 0, distinct),
    PLAIN("xor", BOTH, "xor", GE, 2, left_fold<xor_step>),
    PLAIN("nand", BOTH, "nand", EX, 2, binary<negated<&M::make_and>>),
    // arithmetic
    PLAIN("+", BOTH, "+", GE, 2, left_fold<op<&M::make_plus>>),
    PLAIN("*", BOTH, "*", GE, 2, left_fold<op<&M::make_times>>),
    PLAIN("/", BOTH, "/", GE, 2, left_fold<op<&M::make_divide>>),
    PLAIN("-", V1, "-", GE, 2, left_fold<minus_step>),
    PLAIN("-", V2, "-", ANY, 0, minus_or_negate),
    PLAIN("~", BOTH, "~", EX, 1, negate_call),
    PLAIN("<=", BOTH, "<=", GE, 2, chain<op<&M::make_leq>>),
    PLAIN("<", BOTH, "<", GE, 2, chain<negated_flipped<&M::make_leq>>),
    PLAIN(">=", BOTH, ">=", GE, 2, chain<flipped<&M::make_leq>>),
    PLAIN(">", BOTH, ">", GE, 2, chain<negated<&M::make_leq>>),
    PLAIN("to_int", BOTH, "to_int", EX, 1, unary<&M::make_floor>),
    PLAIN("to_real", BOTH, "to_real", EX, 1, to_real),
    PLAIN("is_int", BOTH, "is_int", EX, 1, is_int),
    PLAIN("IsInt", V1, "is_int", EX, 1, is_int),
    INDEXED("divisible", BOTH, EX, 1, 1, false, false, divisible),
    PLAIN("abs", V2, "abs", EX, 1, abs_value),
    PLAIN("div", V2, "div", GE, 2, left_fold<int_div>),
    PLAIN("mod", V2, "mod", EX, 2, int_mod),
    // arrays, transcendental functions, quantifiers
    PLAIN("select", BOTH, "select", EX, 2, binary<op<&M::make_array_read>>),
    PLAIN("store", BOTH, "store", EX, 3, ternary<&M::make_array_write>),
    PLAIN("const", V2, "const", EX, 1, array_const),
    PLAIN("exp", BOTH, "exp", EX, 1, unary<&M::make_exp>),
    PLAIN("sin", BOTH, "sin", EX, 1, unary<&M::make_sin>),
    PLAIN("log", BOTH, "log", EX, 1, unary<&M::make_log>),
    PLAIN("asin", BOTH, "asin", EX, 1, unary<&M::make_asin>),
    PLAIN("pow", BOTH, "pow", EX, 2, binary<op<&M::make_pow>>),
    PLAIN("forall", BOTH, "forall", EX, 2, binary<op<&M::make_forall>>),
    PLAIN("exists", BOTH, "exists", EX, 2, binary<op<&M::make_exists>>),
    // bit-vectors
    INDEXED("extract", BOTH, EX, 1, 2, true, false, extract),
    PLAIN("concat", BOTH, "concat", GE, 2, left_fold<op<&M::make_bv_concat>>),
    PLAIN("bvnot", BOTH, "bvnot", EX, 1, unary<&M::make_bv_not>),
    PLAIN("bvand", BOTH, "bvand", GE, 1, left_fold<op<&M::make_bv_and>>),
    PLAIN("bvor", BOTH, "bvor", GE, 1, left_fold<op<&M::make_bv_or>>),
    PLAIN("bvnand", BOTH, "bvnand", EX, 2, bv_nand),
    PLAIN("bvnor", BOTH, "bvnor", EX, 2, bv_nor),
    PLAIN("bvxor", BOTH, "bvxor", GE, 2, left_fold<op<&M::make_bv_xor>>),
    PLAIN("bvxnor", BOTH, "bvxnor", GE, 2, left_fold<xnor_step>),
    PLAIN("bvneg", BOTH, "bvneg", EX, 1, unary<&M::make_bv_neg>),
    PLAIN("bvnego", V2, "bvnego", EX, 1, neg_overflow),
    PLAIN("bvadd", BOTH, "bvadd", GE, 2, left_fold<op<&M::make_bv_add>>),
    PLAIN("bvsub", BOTH, "bvsub", EX, 2, binary<op<&M::make_bv_sub>>),
    PLAIN("bvmul", BOTH, "bvmul", GE, 2, left_fold<op<&M::make_bv_mul>>),
    PLAIN("bvudiv", BOTH, "bvudiv", GE, 2, left_fold<op<&M::make_bv_udiv>>),
    PLAIN("bvsdiv", BOTH, "bvsdiv", EX, 2, binary<op<&M::make_bv_sdiv>>),
    PLAIN("bvurem", BOTH, "bvurem", GE, 2, left_fold<op<&M::make_bv_urem>>),
    PLAIN("bvsrem", BOTH, "bvsrem", EX, 2, binary<op<&M::make_bv_srem>>),
    PLAIN("bvsmod", BOTH, "bvsmod", EX, 2, bv_smod),
    PLAIN("bvshl", BOTH, "bvshl", GE, 2, left_fold<op<&M::make_bv_lshl>>),
    PLAIN("bvlshr", BOTH, "bvlshr", GE, 2, left_fold<op<&M::make_bv_lshr>>),
    PLAIN("bvashr", BOTH, "bvashr", EX, 2, binary<op<&M::make_bv_ashr>>),
    PLAIN("bvult", BOTH, "bvult", EX, 2, binary<op<&M::make_bv_ult>>),
    PLAIN("bvule", BOTH, "bvule", EX, 2, binary<op<&M::make_bv_ule>>),
    PLAIN("bvslt", BOTH, "bvslt", EX, 2, binary<op<&M::make_bv_slt>>),
    PLAIN("bvsle", BOTH, "bvsle", EX, 2, binary<op<&M::make_bv_sle>>),
    PLAIN("bvugt", BOTH, "bvugt", EX, 2, binary<flipped<&M::make_bv_ult>>),
    PLAIN("bvuge", BOTH, "bvuge", EX, 2, binary<flipped<&M::make_bv_ule>>),
    PLAIN("bvsgt", BOTH, "bvsgt", EX, 2, binary<flipped<&M::make_bv_slt>>),
    PLAIN("bvsge", BOTH, "bvsge", EX, 2, binary<flipped<&M::make_bv_sle>>),
    PLAIN("bvcomp", BOTH, "bvcomp", EX, 2, binary<op<&M::make_bv_comp>>),
    PLAIN("bvredand", BOTH, "bvredand", EX, 1, red_and),
    PLAIN("bvredor", BOTH, "bvredor", EX, 1, red_or),
    INDEXED("repeat", BOTH, EX, 1, 1, true, false, repeat),
    INDEXED("zero_extend", BOTH, EX, 1, 1, true, false, (by_amount<&M::make_bv_zero_extend, true>)),
    INDEXED("sign_extend", BOTH, EX, 1, 1, true, false, (by_amount<&M::make_bv_sign_extend, true>)),
    INDEXED("rotate_left", BOTH, EX, 1, 1, true, false, (by_amount<&M::make_bv_rotate_left, false>)),
    INDEXED("rotate_right", BOTH, EX, 1, 1, true, false, (by_amount<&M::make_bv_rotate_right, false>)),
    // integers and bit-vectors
    INDEXED("to_bv", V2, EX, 1, 1, true, false, int_to_bv),
    PLAIN("ubv_to_int", V2, "ubv_to_int", EX, 1, unary<&M::make_int_from_ubv>),
    PLAIN("sbv_to_int", V2, "sbv_to_int", EX, 1, unary<&M::make_int_from_sbv>),
    // floating point
    PLAIN("fp.add", V2, "fp.add", EX, 3, ternary<&M::make_fp_add>),
    PLAIN("fp.sub", V2, "fp.sub", EX, 3, ternary<&M::make_fp_sub>),
    PLAIN("fp.mul", V2, "fp.mul", EX, 3, ternary<&M::make_fp_mul>),
    PLAIN("fp.div", V2, "fp.div", EX, 3, ternary<&M::make_fp_div>),
    PLAIN("fp.sqrt", V2, "fp.sqrt", EX, 2, binary<op<&M::make_fp_sqrt>>),
    PLAIN("fp.roundToIntegral", V2, "fp.roundToIntegral", EX, 2, binary<op<&M::make_fp_round_to_int>>),
    PLAIN("fp.neg", V2, "fp.neg", EX, 1, unary<&M::make_fp_neg>),
    PLAIN("fp.abs", V2, "fp.abs", EX, 1, unary<&M::make_fp_abs>),
    PLAIN("fp.min", V2, "fp.min", EX, 2, binary<op<&M::make_fp_min>>),
    PLAIN("fp.max", V2, "fp.max", EX, 2, binary<op<&M::make_fp_max>>),
    PLAIN("fp.eq", V2, "fp.eq", GE, 2, chain<op<&M::make_fp_equal>>),
    PLAIN("fp.lt", V2, "fp.lt", GE, 2, chain<op<&M::make_fp_lt>>),
    PLAIN("fp.leq", V2, "fp.leq", GE, 2, chain<op<&M::make_fp_le>>),
    PLAIN("fp.gt", V2, "fp.gt", GE, 2, chain<flipped<&M::make_fp_lt>>),
    PLAIN("fp.geq", V2, "fp.geq", GE, 2, chain<flipped<&M::make_fp_le>>),
    PLAIN("fp.isNaN", V2, "fp.isNaN", EX, 1, unary<&M::make_fp_isnan>),
    PLAIN("fp.isInfinite", V2, "fp.isInfinite", EX, 1, unary<&M::make_fp_isinf>),
    PLAIN("fp.isZero", V2, "fp.isZero", EX, 1, unary<&M::make_fp_iszero>),
    PLAIN("fp.isSubnormal", V2, "fp.isSubnormal", EX, 1, unary<&M::make_fp_issubnormal>),
    PLAIN("fp.isNormal", V2, "fp.isNormal", EX, 1, unary<&M::make_fp_isnormal>),
    PLAIN("fp.isPositive", V2, "fp.isPositive", EX, 1, unary<&M::make_fp_ispos>),
    PLAIN("fp.isNegative", V2, "fp.isNegative", EX, 1, unary<&M::make_fp_isneg>),
    PLAIN("fp.as_ieee_bv", V2, "fp.as_ieee_bv", EX, 1, unary<&M::make_fp_as_ieeebv>),
    PLAIN("fp", V2, "fp", EX, 3, fp_value),
    INDEXED("NaN", V2, EX, 0, 2, true, false, fp_special<&M::make_fp_nan>),
    INDEXED("+oo", V2, EX, 0, 2, true, false, fp_special<&M::make_fp_plus_inf>),
    INDEXED("-oo", V2, EX, 0, 2, true, false, fp_special<&M::make_fp_minus_inf>),
    INDEXED("+zero", V2, EX, 0, 2, true, false, fp_zero<false>),
    INDEXED("-zero", V2, EX, 0, 2, true, false, fp_zero<true>),
    INDEXED("to_fp", V2, ANY, 0, 2, true, true, to_fp),
    INDEXED("to_fp_unsigned", V2, EX, 2, 2, true, true, to_fp_unsigned),
    INDEXED("fp.to_sbv", V2, EX, 2, 1, true, false, fp_to_bv<&M::make_fp_to_sbv>),
    INDEXED("fp.to_ubv", V2, EX, 2, 1, true, false, fp_to_bv<&M::make_fp_to_ubv>),
};

#undef PLAIN
#undef INDEXED

// The two handler forms; each registration owns one object over its row.
template <bool Indexed>
class TableHandler : public SmtLibTermParser::SymbolHandler {
 public:
  explicit TableHandler(const Row& row) : row_(row) {}

  using SymbolHandler::operator();

  const Term_* operator()(TermManager* mgr, const std::string&, const Type* sort, const TermList& args) const override {
    // An indexed symbol used without indices gets null rather than an error, and the overload
    // below treats a plain symbol given indices the same way.
    if (Indexed) {
      return nullptr;
    }
    check_args(args);
    return row_.build(Call{mgr, sort, args, nullptr, row_.msg, {0, 0}});
  }

  const Term_* operator()(TermManager* mgr, const std::string&, const Type* sort, const IndexList& indices,
                          const TermList& args) const override {
    if (!Indexed) {
      return nullptr;
    }
    Call c{mgr, sort, args, &indices, row_.msg, {0, 0}};
    if (!row_.idx_first) {
      check_args(args);
    }
    // Must precede the loop, which reads as many indices as the row names and relies on their
    // being there.
    check_idx_arity(row_.msg, static_cast<std::size_t>(row_.nidx), indices);
    if (row_.native) {
      for (int i = 0; i < row_.nidx; ++i) {
        c.i[i] = check_idx_int(row_.msg, indices, static_cast<std::size_t>(i));
      }
    }
    if (row_.idx_first) {
      check_args(args);
    }
    // By now the checks the row asks for have passed; what remains, such as the sorts of the
    // arguments, is up to the builder and the term manager.
    return row_.build(c);
  }

 private:
  void check_args(const TermList& args) const {
    if (row_.count != Count::unchecked) {
      check_arity(row_.msg, row_.nargs, args, row_.count == Count::exact);
    }
  }

  const Row& row_;
};

}  // namespace

void SmtLibTermParser::init_symbol_handlers(bool smtlib1) {
  const Mode mode = smtlib1 ? V1 : V2;
  for (const Row& row : rows) {
    if (row.mode & mode) {
      // The casts give both branches of the conditional a common type, since the two handler
      // classes are unrelated to each other except through their base.
      SymbolHandler* h = row.nidx < 0 ? static_cast<SymbolHandler*>(new TableHandler<false>(row))
                                      : static_cast<SymbolHandler*>(new TableHandler<true>(row));
      handlers_[row.name] = h;
    }
  }
}

}  // namespace zolt
