// Printed SMT-LIB 2 text read back by z3 and cvc5: random terms of each
// theory must parse, and the let form and the define-fun form of one term
// must be equivalent.

#include "smt/solver_process.h"
#include "smt/terms/smtlibtermprinter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace zolt {
namespace {

// The command line may carry options besides the path, so the solver is told apart by searching it
// for "z3". The two limits are the same length: z3 reads -T in seconds, cvc5 reads --tlimit in
// milliseconds, so both stop after 20 seconds.
std::string run_solver(const char* solver, const std::string& script) {
  const bool z3 = std::string(solver).find("z3") != std::string::npos;
  return smt_test::run_solver_text(std::string(solver) + (z3 ? " -T:20" : " --tlimit=20000"), script);
}

// Random formulas over integers with an uninterpreted function and arrays,
// bit-vectors, floating point and a quantifier.
class Gen {
 public:
  Gen(TermManager& m, unsigned seed) : m(m), rng(seed) {
    const Type* I = m.get_int_type();
    // A name that starts with a digit or holds a space is not a simple symbol in SMT-LIB, so "2y"
    // here and "a b" and "w 1" below make the printer quote names.
    ints = {m.make_constant(m.make_symbol("x", I)), m.make_constant(m.make_symbol("2y", I)), m.make_number(-3)};
    f = m.make_symbol("f", m.get_function_type({I}, I));
    arr = m.make_constant(m.make_symbol("a b", m.get_array_type(I, I)));
    const Type* bv = m.get_bv_type(8);
    bvs = {m.make_constant(m.make_symbol("u", bv)), m.make_constant(m.make_symbol("w 1", bv)), m.make_bv_number(5, 8)};
    const Type* fp = m.get_fp_type(8, 23);
    fps = {m.make_constant(m.make_symbol("fa", fp)), m.make_fp_bits_number(QNumber(1065353216), 8, 23)};
    r = m.make_constant(m.make_symbol("r", m.get_real_type()));
  }

  // Uniform over 0 to n - 1. n must be at least 1, because 0 - 1 wraps around to the largest
  // unsigned value.
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

  // The depth d drops by one at each call and a leaf is taken at 0, which ends the mutual
  // recursion with boolean. Operands are drawn into locals first because C++ leaves the evaluation
  // order of function arguments open; drawn inside the call, the same seed could give other
  // formulas under another compiler.
  const Term_* integer(int d) {
    if (d == 0) {
      return ints[pick(ints.size())];
    }
    switch (pick(5)) {
      case 0: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_plus(draw1, draw2);
      }
      case 1:
        return m.make_uninterpreted_function(f, {integer(d - 1)});
      case 2: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = integer(d - 1);
        const auto draw3 = integer(d - 1);
        return m.make_term_ite(draw1, draw2, draw3);
      }
      case 3: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        const auto draw3 = m.make_array_write(arr, draw1, draw2);
        const auto draw4 = integer(d - 1);
        return m.make_array_read(draw3, draw4);
      }
      default:
        return m.make_times(m.make_number(2), integer(d - 1));
    }
  }

  const Term_* bitvector(int d) {
    if (d == 0) {
      return bvs[pick(bvs.size())];
    }
    switch (pick(4)) {
      case 0: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        return m.make_bv_add(draw1, draw2);
      }
      case 1: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        return m.make_bv_and(draw1, draw2);
      }
      case 2: {
        // Bits 7..4 of one term and 3..0 of another give 4 + 4 = 8 bits, so the result keeps the
        // width that the other operators need for their operands.
        const auto draw1 = m.make_bv_extract(7, 4, bitvector(d - 1));
        const auto draw2 = m.make_bv_extract(3, 0, bitvector(d - 1));
        return m.make_bv_concat(draw1, draw2);
      }
      default:
        return m.make_bv_rotate_left(3, bitvector(d - 1));
    }
  }

  const Term_* floating(int d) {
    if (d == 0) {
      return fps[pick(fps.size())];
    }
    if (!pick(2)) return m.make_fp_neg(floating(d - 1));
    const auto draw1 = floating(d - 1);  // drawn before the second operand
    return m.make_fp_add(m.make_fprounding_even(), draw1, floating(d - 1));
  }

  // A formula of depth 0 compares two integer leaves. Since integer can call back here for an
  // if-then-else condition, a quantifier may also end up deep inside an integer term.
  const Term_* boolean(int d) {
    if (d == 0) {
      const auto draw1 = integer(0);
      const auto draw2 = integer(0);
      return m.make_leq(draw1, draw2);
    }
    switch (pick(7)) {
      case 0: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = boolean(d - 1);
        return m.make_and(draw1, draw2);
      }
      case 1:
        return m.make_not(boolean(d - 1));
      case 2: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_equal(draw1, draw2);
      }
      case 3: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        return m.make_bv_ult(draw1, draw2);
      }
      case 4: {
        const auto draw1 = floating(d - 1);
        const auto draw2 = floating(d - 1);
        return m.make_fp_lt(draw1, draw2);
      }
      case 5:
        // Compares a real with an integer term, so a formula can mix both sorts.
        return m.make_leq(r, integer(d - 1));
      default: {
        const Term_* v = m.make_named_variable("v", m.get_int_type());
        // f(v) is built once and used on both sides of the disjunction, which gives the printer a
        // shared subterm with a bound variable in it. The drawn integers do not contain this v, as
        // their leaves come from ints.
        const Term_* fv = m.make_uninterpreted_function(f, {v});
        const auto draw3 = m.make_leq(fv, integer(d - 1));
        const auto draw4 = m.make_leq(integer(d - 1), fv);
        return m.make_forall(v, m.make_or(draw3, draw4));
      }
    }
  }

  TermManager& m;
  std::mt19937 rng;
  std::vector<const Term_*> ints, bvs, fps;
  const Symbol* f;
  const Term_* arr;
  const Term_* r;
};

// Searches the whole term with an explicit stack and stops at the first quantifier. Visited terms
// are not remembered, so a shared subterm is walked once for each path to it; that is affordable
// at depth 3.
bool has_quantifier(TermManager& m, const Term_* t) {
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (m.is_quantifier(u->get_symbol())) {
      return true;
    }
    todo.insert(todo.end(), u->begin(), u->end());
  }
  return false;
}

class Oracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/z3", X_OK) != 0) {
      GTEST_SKIP() << "z3 not installed";
    }
  }
};

TEST_F(Oracle, RandomFormulasParseAndBothFormsAgree) {
  TermManager m;
  Gen gen(m, 7);
  std::string script;
  std::string cvc5_script;
  Configuration::Printer cfg(nullptr);
  cfg.defines_prefix = "def_";
  // Kept for reading the answers later: a quantified formula yields two z3 answers, a
  // quantifier-free one three.
  std::vector<bool> quantified;
  for (int k = 0; k < 12; ++k) {
    const Term_* t = gen.boolean(3);
    quantified.push_back(has_quantifier(m, t));
    // One script per formula, each between push and pop.
    SmtLib2TermPrinter defines(&m, nullptr);
    std::ostringstream d;
    defines.print_formula(d, t);
    std::string text = d.str();
    std::size_t last = text.rfind("(assert ");
    ASSERT_NE(last, std::string::npos);
    // Cuts the label out of the final assertion: "(assert " is 8 characters and the closing
    // parenthesis with its newline 2. For "(assert .def_7)" plus newline, 16 characters, 16 - 10 =
    // 6 leaves ".def_7".
    std::string label = text.substr(last + 8, text.size() - last - 10);
    std::ostringstream atom;
    defines.print_atom(atom, t, true);
    std::ostringstream full;
    defines.print_atom(full, t, false);
    // The definitions stay, but the assertion is replaced by the claim that the label and the let
    // text differ. Equivalent forms make that unsatisfiable.
    script +=
        "(push 1)\n" + text.substr(0, last) + "(assert (distinct " + label + " " + atom.str() + "))\n(check-sat)\n";
    script += "(assert (distinct " + atom.str() + " " + full.str() + "))\n(check-sat)\n(pop 1)\n";

    // The let form is refused for quantified formulas with an exception, so they get no such
    // block.
    if (!quantified.back()) {
      SmtLib2TermPrinter lets(&m, nullptr, "", "", false);
      std::ostringstream l;
      lets.print_formula(l, t);
      script += "(push 1)\n" + l.str() + "(check-sat)\n(pop 1)\n";
    }
    SmtLib2TermPrinter terms(&m, &cfg);
    std::ostringstream ts;
    // This draw advances the same generator, so dropping or moving it changes the formulas that
    // follow.
    terms.print_terms(ts, {t, gen.integer(2)});
    std::ostringstream c;
    SmtLib2TermPrinter(&m, &cfg).print_formula(c, t);
    cvc5_script += "(push 1)\n" + ts.str() + "(check-sat)\n(pop 1)\n(push 1)\n" + c.str() + "(check-sat)\n(pop 1)\n";
  }
  std::string answer = run_solver("/usr/bin/z3", script);
  EXPECT_EQ(answer.find("error"), std::string::npos) << answer << script;
  std::istringstream lines(answer);
  std::string line;
  std::vector<std::string> answers;
  while (std::getline(lines, line)) {
    answers.push_back(line);
  }
  // The answers come in groups: two distinct checks and, for quantifier-free
  // formulas, the let script's own check.
  std::size_t i = 0;
  // Twelve formulas with at least two answers each.
  ASSERT_GE(answers.size(), 24u);
  for (int k = 0; k < 12 && i + 1 < answers.size(); ++k) {
    // Just "sat" counts as a difference. An "unknown" passes, since quantified formulas may be
    // left undecided.
    EXPECT_NE(answers[i], "sat") << "define form and let form differ, formula " << k;
    EXPECT_NE(answers[i + 1], "sat") << "shared and unshared text differ, formula " << k;
    i += 2;
    if (!quantified[k]) {
      // Steps over the let script's answer, which may be either verdict. A quantifier-free formula
      // starting at answer 0 puts the next one at 3, a quantified one at 2.
      ++i;
    }
  }
  // cvc5 is optional. Its verdicts are not compared; the output is searched for errors alone.
  if (access("/usr/bin/cvc5", X_OK) == 0) {
    std::string cvc5 = run_solver("/usr/bin/cvc5 --incremental --lang smt2", cvc5_script);
    EXPECT_EQ(cvc5.find("error"), std::string::npos) << cvc5;
  }
}

}  // namespace
}  // namespace zolt
