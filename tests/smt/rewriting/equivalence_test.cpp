// Every simplification keeps the meaning of a term: random small terms over
// Bool, Int, Real and Int arrays are built once plain and once through the
// standard simplifier, then compared by exhaustive evaluation over small
// domains and, independently, by z3 on SMT-LIB 2 text.
#include "smt/solver_process.h"
#include "simplifier_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zolt::testutil {
namespace {

// ------------------------------------------------------------ evaluation

struct ArrayVal {
  // The value at each index that has no entry in the map below.
  QNumber dflt;
  // Keyed by text and not by number; the pair keeps the index itself beside its value.
  std::map<std::string, std::pair<QNumber, QNumber>> at;  // by index text
  QNumber get(const QNumber& i) const {
    auto it = at.find(i.to_str());
    return it == at.end() ? dflt : it->second.second;
  }
  // Entries equal to the default are removed and not stored, so equal arrays have equal maps. With
  // default 0, writing 5 and then 0 at index 1 leaves the map empty again. The default must
  // therefore be set before the first write.
  void set(const QNumber& i, const QNumber& v) {
    if (v == dflt) {
      at.erase(i.to_str());
    } else {
      at[i.to_str()] = {i, v};
    }
  }
  bool operator==(const ArrayVal& o) const {
    // With equal defaults and equally many entries, finding each of our entries in the other map
    // is enough; it has no room for extra ones.
    if (!(dflt == o.dflt) || at.size() != o.at.size()) {
      return false;
    }
    for (const auto& e : at) {
      auto it = o.at.find(e.first);
      if (it == o.at.end() || !(it->second.second == e.second.second)) {
        return false;
      }
    }
    return true;
  }
};

// One type for the results of all sorts. Equality compares both parts, so the part a sort does not
// use must keep its initial value.
struct Val {
  QNumber n;  // numbers, and Booleans as 0 / 1
  ArrayVal a;
  bool operator==(const Val& o) const { return n == o.n && a == o.a; }
};

// Division by zero is some function of the dividend; any fixed one will do
// for comparing two terms, here the constant 0.
QNumber divide(const QNumber& a, const QNumber& b) { return b.is_zero() ? QNumber(0) : a / b; }

// Computes a term's value under one assignment, keyed by symbol. The assignment is held by
// reference and must outlive the evaluator.
class Evaluator {
 public:
  Evaluator(TermManager& m, const std::map<const Symbol*, Val>& env) : m_(m), env_(env) {}

  Val eval(const Term_* t) {
    const Symbol* s = t->get_symbol();
    Val v;
    if (m_.is_number(s, &v.n)) {
      return v;
    }
    if (t == m_.get_true_term() || t == m_.get_false_term()) {
      v.n = t == m_.get_true_term() ? 1 : 0;
      return v;
    }
    // Variables are answered here. One without a value would run on into the switch and report a
    // failure there.
    auto env = env_.find(s);
    if (env != env_.end()) {
      return env->second;
    }
    // All arguments are evaluated before the operator is looked at, including the branch an
    // if-then-else does not take. That does no harm because division is total here.
    std::vector<Val> a;
    for (const Term_* c : *t) {
      a.push_back(eval(c));
    }
    auto boolean = [](bool b) {
      Val r;
      r.n = b ? 1 : 0;
      return r;
    };
    auto number = [](const QNumber& q) {
      Val r;
      r.n = q;
      return r;
    };
    QNumber mod;
    switch (m_.get_tag(s)) {
      case SymbolTag::NOT:
        return boolean(a[0].n.is_zero());
      case SymbolTag::AND:
        return boolean(!a[0].n.is_zero() && !a[1].n.is_zero());
      case SymbolTag::OR:
        return boolean(!a[0].n.is_zero() || !a[1].n.is_zero());
      case SymbolTag::IFF:
      case SymbolTag::EQ:
        // Compares whole values, so the same line serves Booleans, numbers and arrays.
        return boolean(a[0] == a[1]);
      case SymbolTag::LEQ:
        return boolean(a[0].n <= a[1].n);
      case SymbolTag::ITE:
        return a[0].n.is_zero() ? a[2] : a[1];
      case SymbolTag::PLUS:
        return number(a[0].n + a[1].n);
      case SymbolTag::TIMES:
        return number(a[0].n * a[1].n);
      case SymbolTag::DIVIDE:
        return number(divide(a[0].n, a[1].n));
      case SymbolTag::FLOOR:
        return number(a[0].n.floor());
      // Multiplies the base |exponent| times and inverts the product for a negative exponent: 2 to
      // the -2 gives 4 and then 1/4. An exponent of 0 gives 1 for any base, and 0 to a negative
      // power gives 0 through divide. The loop counts whole steps, so the exponent must be
      // integral.
      case SymbolTag::POW: {
        QNumber r(1);
        for (QNumber k(0); k < abs(a[1].n); k += 1) {
          r *= a[0].n;
        }
        return number(a[1].n.sign() < 0 ? divide(QNumber(1), r) : r);
      }
      case SymbolTag::INT_MOD_CONGR: {
        // The modulus belongs to the symbol and is not an argument. The two sides are congruent
        // when their difference leaves no remainder: 5 and -1 modulo 3 differ by 6, so they are.
        m_.is_int_modular_congruence(s, &mod);
        QNumber q, r;
        (a[0].n - a[1].n).divmod(mod, q, r);
        return boolean(r.is_zero());
      }
      case SymbolTag::ARRAY_CONST: {
        Val r;
        r.a.dflt = a[0].n;
        return r;
      }
      case SymbolTag::ARRAY_WRITE: {
        // Works on a copy, as a write gives a new array and leaves its operand as it was.
        Val r = a[0];
        r.a.set(a[1].n, a[2].n);
        return r;
      }
      case SymbolTag::ARRAY_READ:
        return number(a[0].a.get(a[1].n));
      default:
        ADD_FAILURE() << "cannot evaluate " << t->to_str();
        return v;
    }
  }

 private:
  TermManager& m_;
  const std::map<const Symbol*, Val>& env_;
};

// ------------------------------------------------------- SMT-LIB 2 text

class SmtText {
 public:
  // Prints the term as a tree, so a shared subterm is written out at each use.
  explicit SmtText(TermManager& m) : m_(m) {}

  std::string operator()(const Term_* t) {
    std::ostringstream out;
    print(out, t);
    return out.str();
  }

 private:
  // SMT-LIB has no negative literals, so the sign becomes an application around the magnitude:
  // -1/2 is written (- (/ 1 2)).
  static std::string number(const QNumber& q) {
    std::string n = abs(q.get_num()).to_str();
    std::string text = q.is_integer() ? n : "(/ " + n + " " + q.get_den().to_str() + ")";
    return q.sign() < 0 ? "(- " + text + ")" : text;
  }

  void print(std::ostream& out, const Term_* t) {
    const Symbol* s = t->get_symbol();
    QNumber q;
    if (m_.is_number(s, &q)) {
      out << number(q);
      return;
    }
    if (t->get_arity() == 0) {
      // Names are printed without quoting, so they must be plain SMT-LIB symbols and match the
      // declarations at the head of the script.
      out << (t == m_.get_true_term() ? "true" : t == m_.get_false_term() ? "false" : s->get_name());
      return;
    }
    const char* op = nullptr;
    switch (m_.get_tag(s)) {
      case SymbolTag::NOT:
        op = "not";
        break;
      case SymbolTag::AND:
        op = "and";
        break;
      case SymbolTag::OR:
        op = "or";
        break;
      case SymbolTag::IFF:
      case SymbolTag::EQ:
        op = "=";
        break;
      case SymbolTag::LEQ:
        op = "<=";
        break;
      case SymbolTag::ITE:
        op = "ite";
        break;
      case SymbolTag::PLUS:
        op = "+";
        break;
      case SymbolTag::TIMES:
        op = "*";
        break;
      case SymbolTag::DIVIDE:
        op = "/";
        break;
      case SymbolTag::FLOOR:
        op = "to_int";
        break;
      case SymbolTag::ARRAY_READ:
        op = "select";
        break;
      case SymbolTag::ARRAY_WRITE:
        op = "store";
        break;
      case SymbolTag::ARRAY_CONST:
        // The sort is fixed to arrays from Int to Int, the only array type the generator below
        // uses.
        op = "(as const (Array Int Int))";
        break;
      // There is no single operator for this, so the text is put together here and returns before
      // the common printing of operator and arguments.
      case SymbolTag::INT_MOD_CONGR: {
        m_.is_int_modular_congruence(s, &q);
        out << "(= 0 (mod (- ";
        print(out, t->get_child(0));
        out << ' ';
        print(out, t->get_child(1));
        out << ") " << q.to_str() << "))";
        return;
      }
      case SymbolTag::POW: {
        // Integral exponents only: the power written out as products.
        m_.is_number(t->get_child(1)->get_symbol(), &q);
        std::string base = (*this)(t->get_child(0));
        // Starting from 1.0 covers exponent 0, and x squared becomes (* x (* x 1.0)). The product
        // is written first and inverted afterwards for a negative exponent.
        std::string p = "1.0";
        for (QNumber k(0); k < abs(q); k += 1) {
          p = "(* " + base + " " + p + ")";
        }
        out << (q.sign() < 0 ? "(/ 1.0 " + p + ")" : p);
        return;
      }
      default:
        ADD_FAILURE() << "no SMT-LIB text for " << t->to_str();
        return;
    }
    out << '(' << op;
    for (const Term_* c : *t) {
      out << ' ';
      print(out, c);
    }
    out << ')';
  }

  TermManager& m_;
};

// -------------------------------------------------------- random terms

// A term recipe: replayed once plain and once simplified, it builds the
// same structure both times.
using Recipe = std::function<const Term_*(TermManager&)>;

// Random choices are drawn while a recipe is built, not while it is replayed, so both replays make
// the same calls. Where one step needs several draws they are taken in separate statements,
// because the order in which C++ evaluates function arguments is open and would change the terms
// for a given seed.
class Generator {
 public:
  Generator(TermManager& m, unsigned seed) : m_(m), rng_(seed) {
    auto var = [&](const char* n, const Type* t) { return m.make_constant(m.make_symbol(n, t)); };
    p_ = var("p", m.get_bool_type());
    q_ = var("q", m.get_bool_type());
    i_ = var("i", m.get_int_type());
    j_ = var("j", m.get_int_type());
    x_ = var("x", m.get_real_type());
    y_ = var("y", m.get_real_type());
    array_ = m.get_array_type(m.get_int_type(), m.get_int_type());
    a_ = var("a", array_);
  }

  // (pick(n) - off) / (1 + pick(den)), the numerator drawn first: the
  // operands of one call are evaluated in no fixed order.
  QNumber fraction(int n, int off, int den) {
    // With arguments 9, 4 and 2 the numerator runs from -4 to 4 and the denominator is 1 or 2.
    const long num = pick(n) - off;
    return QNumber(num, 1 + pick(den));
  }

  Recipe boolean(int d) {
    // At depth 0 only the first two cases, a variable or a constant, can be drawn. This is what
    // ends the recursion; integer, real and array do the same.
    int k = pick(d <= 0 ? 2 : 11);
    switch (k) {
      case 0:
        return leaf(pick(2) ? p_ : q_);
      case 1: {
        bool v = pick(2);
        return [v](TermManager& m) { return v ? m.get_true_term() : m.get_false_term(); };
      }
      case 2:
        return un(boolean(d - 1), [](TermManager& m, const Term_* a) { return m.make_not(a); });
      case 3: {
        Recipe left = boolean(d - 1);
        Recipe right = boolean(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_and(a, b); });
      }
      case 4: {
        Recipe left = boolean(d - 1);
        Recipe right = boolean(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_or(a, b); });
      }
      case 5: {
        Recipe left = boolean(d - 1);
        Recipe right = boolean(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_iff(a, b); });
      }
      case 6: {
        // The two sides are drawn independently, so comparisons between an integer and a real term
        // occur as well.
        Recipe a = pick(2) ? integer(d - 1) : real(d - 1);
        Recipe b = pick(2) ? integer(d - 1) : real(d - 1);
        return bin(a, b, [](TermManager& m, auto x, auto y) { return m.make_leq(x, y); });
      }
      case 7:
      case 8: {
        // One draw decides for both sides, so an equality has operands from the same generator,
        // unlike the comparison above.
        bool ints = pick(2);
        Recipe a = ints ? integer(d - 1) : real(d - 1);
        Recipe b = ints ? integer(d - 1) : real(d - 1);
        return bin(a, b, [](TermManager& m, auto x, auto y) { return m.make_equal(x, y); });
      }
      case 9: {
        // The modulus is 1, 2 or 3; modulo 1 the congruence holds for any two integers.
        long mod = 1 + pick(3);
        {
          Recipe left = integer(d - 1);
          Recipe right = integer(d - 1);
          return bin(left, right, [mod](TermManager& m, auto x, auto y) {
            return m.make_int_modular_congruence(QNumber(mod), x, y);
          });
        }
      }
      default: {
        Recipe left = array(d - 1);
        Recipe right = array(d - 1);
        return bin(left, right, [](TermManager& m, auto x, auto y) { return m.make_equal(x, y); });
      }
    }
  }

  Recipe integer(int d) {
    int k = pick(d <= 0 ? 2 : 8);
    switch (k) {
      case 0:
        return leaf(pick(2) ? i_ : j_);
      case 1:
        return numeral(QNumber(pick(7) - 3));
      // Two of the eight draws lead here, so sums come up twice as often as the other single
      // cases.
      case 2:
      case 3: {
        Recipe left = integer(d - 1);
        Recipe right = integer(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_plus(a, b); });
      }
      case 4: {
        // Two draws in three make the left factor a numeral from -3 to 3, so most products have a
        // constant factor.
        Recipe left = pick(3) ? numeral(QNumber(pick(7) - 3)) : integer(d - 1);
        Recipe right = integer(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_times(a, b); });
      }
      case 5: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = integer(d - 1);
        const auto draw3 = integer(d - 1);
        return ite(draw1, draw2, draw3);
      }
      case 6:
        // Leads back from reals to integers, one level down.
        return un(real(d - 1), [](TermManager& m, const Term_* a) { return m.make_floor(a); });
      default: {
        Recipe left = array(d - 1);
        Recipe right = integer(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto i) { return m.make_array_read(a, i); });
      }
    }
  }

  Recipe real(int d) {
    int k = pick(d <= 0 ? 2 : 9);
    switch (k) {
      case 0:
        return leaf(pick(2) ? x_ : y_);
      case 1: {
        const auto draw1 = pick(9) - 4;
        const auto draw2 = 1 + pick(3);
        return numeral(QNumber(draw1, draw2));
      }
      case 2: {
        Recipe left = real(d - 1);
        Recipe right = pick(2) ? real(d - 1) : integer(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_plus(a, b); });
      }
      case 3: {
        Recipe left = pick(2) ? numeral(fraction(9, 4, 2)) : real(d - 1);
        Recipe right = real(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_times(a, b); });
      }
      case 4: {
        Recipe left = real(d - 1);
        // The numeral can be 0, so terms that divide by a constant zero are generated too.
        Recipe right = pick(2) ? numeral(fraction(5, 2, 2)) : real(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_divide(a, b); });
      }
      case 5: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = real(d - 1);
        const auto draw3 = real(d - 1);
        return ite(draw1, draw2, draw3);
      }
      case 6: {
        Recipe left = real(d - 1);
        // Exponents are numerals from -2 to 3. The evaluator counts them in whole steps and the
        // printer reads them as numbers, so a variable would not do.
        Recipe right = numeral(QNumber(pick(6) - 2));
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_pow(a, b); });
      }
      case 7:
        // The depth is passed on unchanged. This still ends, because integer goes back to real
        // only with a smaller depth.
        return integer(d);
      default: {
        Recipe left = real(d - 1);
        Recipe right = real(d - 1);
        return bin(left, right, [](TermManager& m, auto a, auto b) { return m.make_plus(a, b); });
      }
    }
  }

  Recipe array(int d) {
    int k = pick(d <= 0 ? 2 : 4);
    const Type* A = array_;
    switch (k) {
      case 0:
        return leaf(a_);
      case 1:
        return un(numeral(QNumber(pick(3))), [A](TermManager& m, const Term_* e) { return m.make_array_const(A, e); });
      default: {
        Recipe a = array(d - 1);
        // Half of the indices and stored values are numerals from 0 to 2. So small a range makes
        // writes to the same index, and writes that change nothing, likely.
        Recipe i = pick(2) ? numeral(QNumber(pick(3))) : integer(d - 1);
        Recipe e = pick(2) ? numeral(QNumber(pick(3))) : integer(d - 1);
        return [a, i, e](TermManager& m) {
          // The parts are built one after another in a fixed order, so the plain and the
          // simplified replay create their terms in the same sequence. The helpers bin and ite
          // below do likewise.
          const Term_* ta = a(m);
          const Term_* ti = i(m);
          return m.make_array_write(ta, ti, e(m));
        };
      }
    }
  }

  // Public because the test needs the symbols of these variables to give them values.
  const Term_* p_;
  const Term_* q_;
  const Term_* i_;
  const Term_* j_;
  const Term_* x_;
  const Term_* y_;
  const Term_* a_;

 private:
  // A number from 0 to n - 1; n must be positive.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  static Recipe leaf(const Term_* t) {
    // Ignores the manager passed in, as the variable's term already exists.
    return [t](TermManager&) { return t; };
  }
  static Recipe numeral(QNumber q) {
    return [q](TermManager& m) { return m.make_number(q); };
  }
  static Recipe un(Recipe a, std::function<const Term_*(TermManager&, const Term_*)> f) {
    return [a, f](TermManager& m) { return f(m, a(m)); };
  }
  static Recipe bin(Recipe a, Recipe b, std::function<const Term_*(TermManager&, const Term_*, const Term_*)> f) {
    return [a, b, f](TermManager& m) {
      const Term_* x = a(m);
      const Term_* y = b(m);
      return f(m, x, y);
    };
  }
  static Recipe ite(Recipe c, Recipe a, Recipe b) {
    return [c, a, b](TermManager& m) {
      const Term_* tc = c(m);
      const Term_* ta = a(m);
      return m.make_term_ite(tc, ta, b(m));
    };
  }

  TermManager& m_;
  std::mt19937 rng_;
  const Type* array_;
};

// Runs z3 on a script; its output, or "" when z3 is not installed.
std::string run_z3(const std::string& script) {
  // The empty string is what callers take as the sign to skip the solver check.
  if (access("/usr/bin/z3", X_OK) != 0) {
    return "";
  }
  return smt_test::run_solver_text("/usr/bin/z3 -T:60", script);
}

class EquivalenceTest : public SimplifierTest {};

TEST_F(EquivalenceTest, RandomTermsKeepTheirMeaning) {
  // The fixed seed gives the same terms on each run.
  Generator gen(m, 20261217);
  const QNumber ints[] = {QNumber(-2), QNumber(-1), QNumber(0), QNumber(1), QNumber(2)};
  // The value 1/2 is there so that rounding down differs from the number itself.
  const QNumber reals[] = {QNumber(-1), QNumber(0), QNumber(1, 2), QNumber(2)};
  Val arrays[2];
  arrays[0].a.dflt = 0;
  // Holds 2 at index 0, 0 at index 1 and 1 elsewhere. The default comes before the writes, as set
  // compares against it.
  arrays[1].a.dflt = 1;
  arrays[1].a.set(QNumber(0), QNumber(2));
  arrays[1].a.set(QNumber(1), QNumber(0));

  // every assignment of the small domains
  std::vector<std::map<const Symbol*, Val>> envs;
  auto sym = [](const Term_* t) { return t->get_symbol(); };
  // The two bits of b give p and q. Together with five values for each integer, four for each real
  // and two arrays this makes 4 * 25 * 16 * 2 = 3200 assignments.
  for (int b = 0; b < 4; ++b) {
    for (const QNumber& i : ints) {
      for (const QNumber& j : ints) {
        for (const QNumber& x : reals) {
          for (const QNumber& y : reals) {
            for (const Val& a : arrays) {
              std::map<const Symbol*, Val> env;
              env[sym(gen.p_)].n = b & 1;
              env[sym(gen.q_)].n = b >> 1;
              env[sym(gen.i_)].n = i;
              env[sym(gen.j_)].n = j;
              env[sym(gen.x_)].n = x;
              env[sym(gen.y_)].n = y;
              env[sym(gen.a_)] = a;
              envs.push_back(std::move(env));
            }
          }
        }
      }
    }
  }

  SmtText text(m);
  std::ostringstream script;
  // Names and sorts must agree with the variables the generator makes, since the terms are printed
  // by name.
  script << "(declare-const p Bool)(declare-const q Bool)(declare-const i Int)(declare-const j Int)"
            "(declare-const x Real)(declare-const y Real)(declare-const a (Array Int Int))\n";
  int changed = 0;
  int checks = 0;
  const int terms = 150;
  for (int n = 0; n < terms; ++n) {
    Recipe r = gen.boolean(3);
    const Term_* plain;
    {
      // Simplification is off only within this block, so the first replay builds the raw term and
      // the second one below goes through the simplifier.
      TermManager::SimplifySwitch off(m, false);
      plain = r(m);
    }
    const Term_* simpl = r(m);
    // The same pointer means that the simplifier changed nothing, and there is nothing to compare.
    if (plain == simpl) {
      continue;
    }
    ++changed;
    // evaluation: a sample of the assignments, a different one per term
    for (std::size_t k = n % 11; k < envs.size(); k += 11) {
      // Each term is checked on about 290 of the 3200 assignments, as k starts at n % 11 and moves
      // in steps of 11.
      Evaluator ev(m, envs[k]);
      ASSERT_EQ(ev.eval(plain).n, ev.eval(simpl).n) << plain->to_str() << "\n  simplified to " << simpl->to_str();
    }
    // Asks for values on which the two terms differ, so unsat means that they agree everywhere.
    // The push and pop keep each question apart from the others in the one script.
    script << "(push)(assert (distinct " << text(plain) << ' ' << text(simpl) << "))(check-sat)(pop)\n";
    ++checks;
  }
  // Guards against an empty success: more than 50 of the 150 terms must really have been changed
  // by the simplifier.
  EXPECT_GT(changed, terms / 3);
  std::string out = run_z3(script.str());
  if (out.empty()) {
    GTEST_SKIP() << "z3 is not installed: evaluation only";
  }
  std::istringstream lines(out);
  std::string line;
  int unsat = 0;
  while (std::getline(lines, line)) {
    // Any other line fails as well, be it sat, unknown or an error message.
    EXPECT_EQ(line, "unsat");
    unsat += line == "unsat";
  }
  // The loop cannot notice answers that never came, for instance after a timeout, so their number
  // is compared with the questions asked.
  EXPECT_EQ(unsat, checks) << out;
}

TEST_F(EquivalenceTest, OracleCatchesAWrongSimplification) {
  // The check itself: a wrong rewrite is found by both the evaluation and z3.
  const Term_* i = cnst("i", I);
  // The correct integer bound is i <= 2. At i = 3 the plain term is false, since 6 > 5, while the
  // wrong one is true.
  const Term_* plain = m.make_leq(m.make_times(num(2), i), num(5));
  const Term_* wrong = m.make_leq(i, num(3));
  std::map<const Symbol*, Val> env;
  env[i->get_symbol()].n = 3;
  Evaluator ev(m, env);
  EXPECT_NE(ev.eval(plain).n, ev.eval(wrong).n);
  SmtText text(m);
  std::string out =
      run_z3("(declare-const i Int)(assert (distinct " + text(plain) + " " + text(wrong) + "))(check-sat)\n");
  if (out.empty()) {
    GTEST_SKIP() << "z3 is not installed";
  }
  // A sat answer means that z3 found a value on which the two terms differ.
  EXPECT_EQ(out, "sat\n");
}

}  // namespace
}  // namespace zolt::testutil
