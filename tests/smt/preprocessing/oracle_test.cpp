// Random small formulas over Bool, Int and bit-vectors propagated in
// sessions of two, checked by z3 on SMT-LIB 2 text: the input is equivalent
// to the result conjoined with the recorded definitions, and satisfiable
// exactly when the result is.

#include "preprocessing_test_util.h"
#include "smt/solver_process.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/terms/smtlibtermprinter.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace zolt {
namespace {

// The option -T:60 stops z3 after 60 seconds. A run cut short gives too few answer lines, which
// the count check in the test catches.
std::string run_z3(const std::string& script) { return smt_test::run_solver_text("/usr/bin/z3 -T:60", script); }

// Draws random terms from a small fixed pool of symbols, so that the atoms of a session often
// share variables and a definition found in one can act on another. It borrows the term manager
// and must not outlive it.
class Gen {
 public:
  Gen(TermManager& m, unsigned seed) : m(m), rng(seed) {
    const Type* I = m.get_int_type();
    for (const char* n : {"x0", "x1", "x2", "x3"}) {
      ints.push_back(m.make_constant(m.make_symbol(n, I)));
    }
    for (const char* n : {"p0", "p1", "p2"}) {
      bools.push_back(m.make_constant(m.make_symbol(n, m.get_bool_type())));
    }
    u0 = m.make_constant(m.make_symbol("u0", m.get_bv_type(8)));
    u1 = m.make_constant(m.make_symbol("u1", m.get_bv_type(8)));
    w0 = m.make_constant(m.make_symbol("w0", m.get_bv_type(4)));
    b0 = m.make_constant(m.make_symbol("b0", m.get_bv_type(1)));
    f = m.make_symbol("f", m.get_function_type({I}, I));
  }

  // Gives a number from 0 to n - 1; n must be at least 1, because n - 1 wraps around for 0.
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }
  const Term_* ivar() { return ints[pick(ints.size())]; }
  const Term_* bvar() { return bools[pick(bools.size())]; }
  const Term_* num(int n) { return m.make_number(n); }

  const Term_* integer(int d) {
    if (d == 0) {
      // Two draws in three give a variable, the rest a number from -2 to 3. The cast comes before
      // the subtraction because 0 - 2 would wrap in unsigned arithmetic.
      return pick(3) ? ivar() : num(static_cast<int>(pick(6)) - 2);
    }
    switch (pick(4)) {
      case 0: {
        // Named locals fix the order of the two draws. C++ leaves the evaluation order of call
        // arguments open, so nested calls could build another term from the same seed.
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_plus(draw1, draw2);
      }
      case 1:
        return m.make_uninterpreted_function(f, {integer(d - 1)});
      case 2:
        return m.make_times(num(2), integer(d - 1));
      default:
        return integer(0);
    }
  }

  const Term_* atom(int d) {
    // Index 10, the disjunction, can come up only while d > 0, which ends the recursion.
    switch (pick(d > 0 ? 11 : 10)) {
      // The right side may contain the variable itself, as in x0 = f(x0), which cannot serve as a
      // definition of x0.
      case 0: {
        const auto draw1 = ivar();
        const auto draw2 = integer(1);
        return m.make_equal(draw1, draw2);
      }
      case 1: {
        const auto draw1 = integer(2);
        const auto draw2 = ivar();
        return m.make_equal(draw1, draw2);
      }
      case 2: {
        // Coefficients 1 and -1 let a variable be isolated, while 2 and 3 also give equations with
        // no integer solution, such as 2*x0 + 2*x1 = 1.
        const int k[] = {-1, 1, 2, 3};
        const auto draw1 = num(k[pick(4)]);
        const auto draw2 = ivar();
        const auto draw3 = m.make_times(draw1, draw2);
        const auto draw4 = num(k[pick(4)]);
        const auto draw5 = ivar();
        const auto draw6 = m.make_times(draw4, draw5);
        const Term_* lhs = m.make_plus(draw3, draw6);
        return m.make_equal(lhs, integer(0));
      }
      case 3:
        return pick(2) ? bvar() : m.make_not(bvar());
      case 4: {
        const bool plain = pick(2);
        const auto draw1 = bvar();
        if (!plain) return m.make_not(m.make_iff(draw1, bvar()));
        if (pick(2)) return m.make_iff(draw1, bvar());
        const auto draw2 = integer(1);
        const auto draw3 = m.make_leq(draw2, integer(0));
        return m.make_iff(draw1, draw3);
      }
      case 5: {
        const auto draw1 = integer(1);
        const auto draw2 = integer(1);
        return m.make_leq(draw1, draw2);
      }
      case 6: {
        const Term_* c4 = m.make_bv_number(static_cast<int>(pick(16)), 4);
        return pick(2) ? m.make_equal(m.make_bv_extract(7, 4, u0), c4) : m.make_equal(c4, m.make_bv_extract(5, 2, u1));
      }
      case 7: {
        // The constant is 0, 120 or 240. Zero extension of 4 bits reaches 0 to 15, sign extension
        // 0 to 7 and 248 to 255, so only 0 can be met and the other two make the atom false.
        const Term_* c8 = m.make_bv_number(static_cast<int>(pick(3)) * 120, 8);
        return pick(2) ? m.make_equal(m.make_bv_zero_extend(4, w0), c8)
                       : m.make_equal(m.make_bv_sign_extend(4, w0), c8);
      }
      case 8:
        switch (pick(3)) {
          case 0:
            return m.make_not(m.make_equal(b0, m.make_bv_number(static_cast<int>(pick(2)), 1)));
          case 1:
            return m.make_equal(u0, m.make_bv_add(u1, m.make_bv_number(3, 8)));
          default:
            return m.make_bv_ult(u0, u1);
        }
      case 9:
        return m.make_equal(m.make_uninterpreted_function(f, {ivar()}), ivar());
      default: {
        const auto draw1 = atom(d - 1);
        const auto draw2 = atom(d - 1);
        return m.make_or(draw1, draw2);
      }
    }
  }

  const Term_* formula() {
    const Term_* t = atom(1);
    // Adds one to four atoms to the first, so a formula has two to five conjuncts at top level,
    // where the propagator looks for definitions.
    for (unsigned n = 1 + pick(4); n > 0; --n) {
      t = m.make_and(t, atom(1));
    }
    return t;
  }

  TermManager& m;
  std::mt19937 rng;
  std::vector<const Term_*> ints, bools;
  const Term_* u0;
  const Term_* u1;
  const Term_* w0;
  const Term_* b0;
  const Symbol* f;
};

// The fresh parts of extractions in t, each with the bits of the variable
// it stands for: a part named ".ruw<id>_<hi>_<lo>" stands for bits hi..lo of
// the argument of the extraction term <id>.
void fresh_parts(TermManager& m, const Term_* t, std::vector<const Term_*>& parts, std::vector<const Term_*>& bits) {
  std::vector<const Term_*> todo{t};
  hsh::HashSet<const Term_*> seen;
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    todo.insert(todo.end(), u->begin(), u->end());
    std::string name = u->get_symbol()->get_name();
    unsigned long id = 0, hi = 0, lo = 0;
    if (u->get_arity() == 0 && std::sscanf(name.c_str(), ".ruw%lu_%lu_%lu", &id, &hi, &lo) == 3) {
      const Term_* e = m.debug_get_term(id);
      ASSERT_NE(e, nullptr) << name;
      parts.push_back(u);
      // For example, ".ruw12_7_4" stands for bits 7 to 4 of the first child of term 12. The two
      // vectors grow in step, as the substitution pairs them by index.
      bits.push_back(m.make_bv_extract(hi, lo, e->get_child(0)));
    }
  }
}

class ToplevelOracle : public testutil::PropagatorTest {
 protected:
  void SetUp() override {
    if (access("/usr/bin/z3", X_OK) != 0) {
      GTEST_SKIP() << "z3 not installed";
    }
  }
  void add_query(std::string& script, const Term_* q) {
    SmtLib2TermPrinter printer(&m, nullptr);
    std::ostringstream out;
    printer.print_formula(out, q);
    // The pop drops the declarations and assertions made since the push, so each query must bring
    // its own; a printer made anew per query remembers none from earlier ones.
    script += "(push 1)\n" + out.str() + "(check-sat)\n(pop 1)\n";
  }
};

TEST_F(ToplevelOracle, ResultWithDefinitionsIsEquivalentToInput) {
  Gen gen(m, 20261217);
  std::string script;
  std::vector<std::string> shown;
  const int sessions = 40;
  for (int k = 0; k < sessions; ++k) {
    // The stack and propagator last for one session, so the second formula is simplified with what
    // the first recorded, and nothing carries over to the next session.
    RewriteStack stack;
    ToplevelPropagator tp(&m, &stack, false, true, true);
    const Term_* in = m.get_true_term();
    const Term_* out = m.get_true_term();
    std::ostringstream text;
    for (int i = 0; i < 2; ++i) {
      const Term_* f = gen.formula();
      const Term_* g = tp(f, 0);
      text << f->to_str() << "\n  ==> " << g->to_str() << "\n";
      in = m.make_and(in, f);
      out = m.make_and(out, g);
    }
    const Term_* defs = m.get_true_term();
    for (RewriteStep* s : stack) {
      defs = m.make_and(defs, s->src()->get_symbol()->get_output_type() == m.get_bool_type()
                                  ? m.make_iff(s->src(), s->dst())
                                  : m.make_equal(s->src(), s->dst()));
      text << "  def " << s->src()->to_str() << " := " << s->dst()->to_str() << "\n";
    }
    const Term_* both = m.make_and(out, defs);
    std::vector<const Term_*> parts, bits;
    fresh_parts(m, both, parts, bits);
    // The fresh parts do not occur in the input, so a model of it could give them unrelated bits
    // and falsify the result. Replacing them by the extractions they stand for makes the second
    // implication a fair question.
    const Term_* pinned = parts.empty() ? both : m.substitute(both, parts, bits);
    // Four queries per session, in the order the checks below rely on: two implications, each
    // expected "unsat" when negated, then the satisfiability of input and result.
    add_query(script, m.make_and(both, m.make_not(in)));
    add_query(script, m.make_and(in, m.make_not(pinned)));
    add_query(script, in);
    add_query(script, out);
    shown.push_back(text.str());
  }
  std::string answer = run_z3(script);
  std::istringstream lines(answer);
  std::vector<std::string> answers;
  for (std::string line; std::getline(lines, line);) {
    answers.push_back(line);
  }
  ASSERT_EQ(answers.size(), 4u * sessions) << answer;
  for (int k = 0; k < sessions; ++k) {
    EXPECT_EQ(answers[4 * k], "unsat") << "result and definitions do not imply the input:\n" << shown[k];
    EXPECT_EQ(answers[4 * k + 1], "unsat") << "input does not imply result and definitions:\n" << shown[k];
    EXPECT_EQ(answers[4 * k + 2], answers[4 * k + 3]) << "satisfiability differs:\n" << shown[k];
  }
}

}  // namespace
}  // namespace zolt
