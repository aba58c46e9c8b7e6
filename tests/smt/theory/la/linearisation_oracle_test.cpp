// Linearisation against independent answers: random arithmetic terms and
// atoms are evaluated at random rational points (integers for integer
// leaves) beside their linear forms, and z3 confirms on SMT-LIB 2 text that
// no point tells a term from its linear form: (distinct t l) is unsat.

#include "smt/solver_process.h"
#include "smt/theory/la/termmapper.h"
#include "smt/terms/smtlibtermprinter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace zolt::la {
namespace {

// Terms and atoms come from one seeded engine, so what a run builds depends only on the seed and
// the order of draws. Operands that both consume random numbers are drawn in separate statements,
// because C++ leaves the evaluation order of call arguments open.
class ArithGen {
 public:
  ArithGen(TermManager& m, unsigned seed) : m(m), rng(seed) {
    const Type* I = m.get_int_type();
    const Type* R = m.get_real_type();
    for (const char* n : {"x0", "x1", "x2"}) {
      ints.push_back(m.make_constant(m.make_symbol(n, I)));
    }
    for (const char* n : {"y0", "y1", "y2"}) {
      reals.push_back(m.make_constant(m.make_symbol(n, R)));
    }
    f = m.make_symbol("f", m.get_function_type({R}, R));
    g = m.make_symbol("g", m.get_function_type({I}, I));
  }

  // Both bounds are inclusive, so n must be at least 1: for 0 the unsigned n - 1 would wrap round
  // to the largest value.
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

  // The result is never zero, as no numerator is zero and the divisor lies between 2 and 6:
  // numerator 3 over divisor 6 gives 1/2. With integral set the division is skipped and the large
  // factor is whole, so the value stays an integer.
  QNumber coefficient(bool integral) {
    static const long nums[] = {-3, -2, -1, 1, 2, 3, 5, 7};
    QNumber q(nums[pick(8)]);
    if (!integral && pick(2)) {
      q /= QNumber(static_cast<long>(2 + pick(5)));
    }
    if (pick(12) == 0) {
      q *= QNumber(mpz_class("1000000000000000000000"), mpz_class(1));  // beyond machine words
    }
    return q;
  }

  // Zero comes up one time in four, which brings zero factors and zero divisors into the terms.
  const Term_* numeral(bool integral) { return m.make_number(pick(4) ? coefficient(integral) : QNumber(0)); }

  // Recursion ends only at a depth of exactly 0, so a caller must not pass a negative one. With
  // integral set, leaves come from ints and numerals are whole.
  const Term_* arith(int depth, bool integral) {
    if (depth == 0) {
      if (pick(4) == 0) {
        return numeral(integral);
      }
      return integral || int_leaves || pick(2) ? ints[pick(3)] : reals[pick(3)];
    }
    // Cases 7 to 9 bring in f, division and real constants, so the smaller range keeps them away
    // from integral terms and from terms limited to integer leaves.
    switch (pick(integral || int_leaves ? 7 : 10)) {
      case 0:
      case 1: {
        const auto draw1 = arith(depth - 1, integral);
        const auto draw2 = arith(depth - 1, integral);
        return m.make_plus(draw1, draw2);
      }
      case 2: {
        const auto draw1 = numeral(integral);
        const auto draw2 = arith(depth - 1, integral);
        return m.make_times(draw1, draw2);
      }
      case 3: {
        const auto draw1 = arith(depth - 1, integral);
        const auto draw2 = numeral(integral);
        return m.make_times(draw1, draw2);
      }
      case 4:
        return m.make_uninterpreted_function(g, {arith(depth - 1, true)});
      case 5: {
        // Two times in three this is a plain leaf; otherwise two integer constants, possibly the
        // same one, are multiplied into a nonlinear term.
        if (pick(3)) return arith(0, integral);
        const auto draw1 = ints[pick(3)];  // drawn before the second factor
        return m.make_times(draw1, ints[pick(3)]);
      }
      case 6:
        return m.make_floor(arith(depth - 1, false));
      case 7:
        return m.make_uninterpreted_function(f, {arith(depth - 1, false)});
      case 8: {
        const auto draw1 = arith(depth - 1, false);
        const auto draw2 = numeral(false);
        return m.make_divide(draw1, draw2);
      }
      default: {
        const auto draw1 = reals[pick(3)];
        const auto draw2 = arith(0, false);
        return m.make_times(draw1, draw2);
      }
    }
  }

  // Integer atoms, rational ones, and integer leaves under fractional
  // coefficients, whose bounds are rounded in the scale of integral
  // coefficients.
  const Term_* atom() {
    unsigned kind = pick(3);
    bool integral = kind == 0;
    // Being a member, the flag reaches each nested arith call without a parameter. It is cleared
    // once both sides are drawn, so that direct calls to arith can use real constants again.
    int_leaves = kind == 2;
    const Term_* a = arith(1 + pick(2), integral);
    const Term_* b = arith(pick(2), integral);
    int_leaves = false;
    // An atom over two identical sides would be trivial. If both draws give x0, the right side
    // becomes x0 + 1.
    if (a == b) {
      b = m.make_plus(b, m.make_number(1));
    }
    return pick(3) ? m.make_leq(a, b) : m.make_equal(a, b);
  }

  TermManager& m;
  std::mt19937 rng;
  std::vector<const Term_*> ints, reals;
  bool int_leaves = false;
  const Symbol* f;
  const Symbol* g;
};

// Values of terms at one point: leaves, and applications the mapper does
// not take apart, get random values (integers when of integer sort);
// sums, products, floor and division by non-zero values are computed.
class PointEval {
 public:
  PointEval(TermManager& m, std::mt19937& rng) : m(m), rng(rng) {}

  QNumber value(const Term_* t) {
    // The memo makes this one point: a term keeps its first value wherever it recurs. Without it,
    // x0 in a term and x0 in its linear form would get different random values.
    auto it = memo.find(t);
    if (it != memo.end()) {
      return it->second;
    }
    const Symbol* s = t->get_symbol();
    QNumber v;
    QNumber n;
    if (m.is_number(s, &n)) {
      v = n;
    } else if (s == m.get_rat_plus_symbol() || s == m.get_int_plus_symbol()) {
      // The leaves draw their values one per statement, in the order of
      // the children, whatever order the compiler evaluates operands in.
      const QNumber a = value(t->get_child(0));
      v = a + value(t->get_child(1));
    } else if (s == m.get_rat_times_symbol() || s == m.get_int_times_symbol()) {
      const QNumber a = value(t->get_child(0));
      v = a * value(t->get_child(1));
    } else if (s == m.get_floor_symbol()) {
      v = value(t->get_child(0)).floor();
    } else if (s == m.get_rat_divide_symbol() && !value(t->get_child(1)).is_zero()) {
      // The condition has already memoised the divisor, so reading it again draws nothing. A zero
      // divisor falls through to the random branches, and the quotient is then valued like a leaf.
      v = value(t->get_child(0)) / value(t->get_child(1));
    } else if (s->get_output_type() == m.get_int_type()) {
      // Small integers, so that integer bounds are met exactly.
      v = QNumber(static_cast<long>(rng() % 9) - 4);
    } else {
      // Numerators run from -20 to 20 and denominators from 1 to 6; remainders 10 and 3 give
      // -10/4. The cast comes before the subtraction, which would otherwise wrap in unsigned
      // arithmetic.
      const long num = static_cast<long>(rng() % 41) - 20;
      v = QNumber(num, 1 + static_cast<long>(rng() % 6));
    }
    memo[t] = v;
    return v;
  }

  // Anything but an equality is read as child 0 <= child 1, which suits the two kinds of atom the
  // generator asks for.
  bool holds(const Term_* atom, bool negated) {
    QNumber a = value(atom->get_child(0));
    QNumber b = value(atom->get_child(1));
    bool r = m.is_equality(atom->get_symbol()) ? a == b : a <= b;
    return r != negated;
  }

  TermManager& m;
  std::mt19937& rng;
  hsh::HashMap<const Term_*, QNumber> memo;
};

// Sums the left side only; the caller brings in rhs. Variables are turned back into terms and
// valued through the same PointEval, so they share the values of the original term.
QNumber linear_value(LinearTermMapper& mapper, PointEval& at, const LinearTerm& lt) {
  QNumber sum;
  for (const Equation::VarCoeff& e : lt.lhs) {
    sum += e.coeff * at.value(mapper.term(e.var));
  }
  return sum;
}

bool linear_holds(const LinearTerm& lt, const QNumber& lhs) {
  switch (lt.relation) {
    case LinearTerm::LT:
      return lhs < lt.rhs;
    case LinearTerm::LE:
      return lhs <= lt.rhs;
    case LinearTerm::EQ:
      return lhs == lt.rhs;
    case LinearTerm::NEQ:
      return lhs != lt.rhs;
    case LinearTerm::GE:
      return lhs >= lt.rhs;
    case LinearTerm::GT:
      return lhs > lt.rhs;
    default:
      ADD_FAILURE() << "not a relation: " << lt;
      return false;
  }
}

TEST(Linearisation, AgreesWithEvaluationAtRandomPoints) {
  TermManager m;
  ArithGen gen(m, 2026);
  LinearTermMapper mapper(&m);
  // Points have their own engine, so changing how many are tried leaves the sequence of generated
  // terms as it was.
  std::mt19937 rng(84);
  for (int i = 0; i < 400; ++i) {
    const Term_* t = gen.arith(3, gen.pick(2));
    const Term_* a = gen.atom();
    bool neg = gen.pick(2);
    LinearTerm lt = mapper.make_linear(t, false);
    LinearTerm la = mapper.make_linear(a, neg);
    ASSERT_EQ(lt.relation, LinearTerm::NONE);
    for (int point = 0; point < 8; ++point) {
      // A new evaluator means an empty memo, hence a new point; the shared engine moves on, so
      // values differ between points.
      PointEval at(m, rng);
      // The point draws the values of leaves as they are first asked for:
      // one evaluation per statement.
      const QNumber direct = at.value(t);
      // A term's constant sits in rhs with its sign turned: x0 + 3 is 1*x0 with rhs -3, and at x0
      // = 2 both sides give 2 - (-3) = 5.
      ASSERT_EQ(direct, linear_value(mapper, at, lt) - lt.rhs) << t->to_str() << "\n  " << lt;
      const bool holds = at.holds(a, neg);
      ASSERT_EQ(holds, linear_holds(la, linear_value(mapper, at, la)))
          << (neg ? "not " : "") << a->to_str() << "\n  " << la;
    }
  }
}

// The solver takes an atom's negated form from its positive one: over
// random atoms (integer, real and mixed leaves, fractional coefficients,
// equalities) it is the form a walk of the negation gives.
TEST(Linearisation, NegationFromThePositiveFormIsTheNegatedWalk) {
  TermManager m;
  ArithGen gen(m, 2027);
  LinearTermMapper mapper(&m);
  for (int i = 0; i < 600; ++i) {
    const Term_* a = gen.atom();
    bool integral = false;
    const LinearTerm pos = mapper.make_linear(a, false, &integral);
    // The integral flag matters because the negation of x0 <= 3 over integers is also x0 >= 4,
    // while over the reals it is only y0 > 3.
    const LinearTerm derived = LinearTermMapper::negation_of(pos, integral);
    const LinearTerm walked = mapper.make_linear(a, true);
    ASSERT_EQ(derived.to_str(), walked.to_str()) << a->to_str();
    ASSERT_EQ(derived.relation, walked.relation) << a->to_str();
    ASSERT_TRUE(derived.negated && derived.term == a);
  }
}

// The limit of 60 seconds covers the whole script, not each query.
std::string la_z3(const std::string& script) { return smt_test::run_solver_text("/usr/bin/z3 -T:60", script); }

// SMT-LIB numerals carry no sign, so the magnitude is written first and wrapped afterwards: -3/2
// becomes (- (/ 3 2)).
std::string rational_text(const QNumber& q) {
  mpq_class v = q.to_mpq();
  std::string n = mpz_class(abs(v.get_num())).get_str();
  std::string text = v.get_den() == 1 ? n : "(/ " + n + " " + v.get_den().get_str() + ")";
  return sgn(v) < 0 ? "(- " + text + ")" : text;
}

TEST(Linearisation, Z3FindsNoPointWhereTermAndLinearFormDiffer) {
  if (access("/usr/bin/z3", X_OK) != 0) {
    GTEST_SKIP() << "z3 not installed";
  }
  TermManager m;
  ArithGen gen(m, 84);
  LinearTermMapper mapper(&m);
  SmtLib2TermPrinter printer(&m, nullptr);
  auto text = [&](const Term_* t) {
    std::ostringstream out;
    printer.print_atom(out, t, false);
    return out.str();
  };
  // Names and sorts here must match the symbols ArithGen makes, or z3 rejects the assertions.
  std::string script =
      "(set-logic ALL)\n(declare-fun x0 () Int)\n(declare-fun x1 () Int)\n(declare-fun x2 () Int)\n"
      "(declare-fun y0 () Real)\n(declare-fun y1 () Real)\n(declare-fun y2 () Real)\n"
      "(declare-fun f (Real) Real)\n(declare-fun g (Int) Int)\n";
  std::vector<std::string> shown;
  for (int i = 0; i < 160; ++i) {
    bool is_atom = i % 2;
    bool neg = gen.pick(2);
    const Term_* t = is_atom ? gen.atom() : gen.arith(3, gen.pick(2));
    LinearTerm lt = mapper.make_linear(t, is_atom && neg);
    // The leading 0 keeps the sum well formed when the linear form has no variables.
    std::string sum = "(+ 0";
    for (const Equation::VarCoeff& e : lt.lhs) {
      sum += " (* " + rational_text(e.coeff) + " " + text(mapper.term(e.var)) + ")";
    }
    sum += ")";
    std::string lhs = text(t), rhs;
    if (!is_atom) {
      rhs = "(- " + sum + " " + rational_text(lt.rhs) + ")";
    } else {
      // Indexed by the relation's enum value, so the order must follow the enum. NEQ shares "="
      // and gets its "not" below.
      static const char* ops[] = {"<", "<=", "=", "=", ">=", ">"};
      rhs = std::string("(").append(ops[lt.relation]) + " " + sum + " " + rational_text(lt.rhs) + ")";
      if (lt.relation == LinearTerm::NEQ) {
        rhs = "(not " + rhs + ")";
      }
      if (neg) {
        lhs = "(not " + lhs + ")";
      }
    }
    // Push and pop keep the queries apart, and each check-sat yields one answer, which pairs the
    // output lines with the entries of shown. For atoms, distinct compares truth values.
    script += "(push 1)\n(assert (distinct " + lhs + " " + rhs + "))\n(check-sat)\n(pop 1)\n";
    shown.push_back(lhs + "\n  " + lt.to_str());
  }
  std::istringstream answers(la_z3(script));
  std::string line;
  for (const std::string& s : shown) {
    // A missing line ends the test, since no later answer can follow, whereas a wrong answer is
    // recorded and the remaining ones are still checked.
    ASSERT_TRUE(std::getline(answers, line)) << "z3 stopped before: " << s;
    EXPECT_EQ(line, "unsat") << s;
  }
}

}  // namespace
}  // namespace zolt::la
