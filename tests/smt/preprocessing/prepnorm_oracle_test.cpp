// The whole preprocessing normaliser (every group, division-by-zero mode 0)
// on random small formulas over integers, products, 0/1 sums, arrays and
// bit-vectors: z3 (or cvc5) proves each result equivalent to its input, all
// checks in one solver run.

#include "preprocessing_test_util.h"

#include "../rewriting/bv_test_util.h"

#include "smt/preprocessing/prepnormalizations.h"
#include "smt/terms/smtlibtermprinter.h"

#include <random>
#include <sstream>

namespace zolt::testutil {
namespace {

// Builds random formulas from a small fixed pool of constants and checks the whole normaliser on
// them with an external solver. Integer and bit-vector terms feed atoms, and atoms are conjoined
// into a formula; the shapes are chosen so that the rule groups find something to rewrite. The
// test normalises 60 formulas, appends the negated equivalence of input and output to one script,
// and expects "unsat" for each. Draws that share a call are stored in named locals first, because
// C++ leaves the order of argument evaluation open and the seed would otherwise not fix the
// formulas.
class PrepFormulaGen {
 public:
  PrepFormulaGen(TermManager& m, unsigned seed) : m(m), rng(seed) {
    const Type* I = m.get_int_type();
    for (const char* n : {"i0", "i1", "i2"}) {
      ints.push_back(m.make_constant(m.make_symbol(n, I)));
    }
    for (const char* n : {"q0", "q1", "q2"}) {
      bools.push_back(m.make_constant(m.make_symbol(n, m.get_bool_type())));
    }
    arr = m.make_constant(m.make_symbol("arr", m.get_array_type(I, I)));
    for (const char* n : {"bv0", "bv1"}) {
      bvs.push_back(m.make_constant(m.make_symbol(n, m.get_bv_type(4))));
    }
  }

  // Uniform over 0 to n - 1. n must be at least 1, since n - 1 wraps around for 0.
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }
  const Term_* num(int n) { return m.make_number(n); }
  const Term_* bnum(int v) { return m.make_bv_number(v, 4); }
  const Term_* ivar() { return ints[pick(ints.size())]; }
  const Term_* bvar() { return bools[pick(bools.size())]; }
  const Term_* ite01(const Term_* c) { return m.make_term_ite(c, num(1), num(0)); }

  // d bounds the nesting: compound cases recurse with d - 1 or draw leaves, so d = 0 ends the
  // recursion.
  const Term_* integer(int d) {
    if (d == 0) {
      // A variable two times in three, else a numeral from -2 to 3. The cast comes before the
      // subtraction, which would wrap in unsigned arithmetic.
      return pick(3) ? ivar() : num(static_cast<int>(pick(6)) - 2);
    }
    switch (pick(7)) {
      case 0: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_plus(draw1, draw2);
      }
      case 1: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_times(draw1, draw2);
      }
      // A numeral from 2 to 4 outside a nested product, so the multiplication chain has a
      // coefficient to gather.
      case 2: {
        const auto draw1 = num(static_cast<int>(pick(3)) + 2);
        const auto draw2 = integer(d - 1);
        const auto draw3 = ivar();
        const auto draw4 = m.make_times(draw2, draw3);
        return m.make_times(draw1, draw4);
      }
      case 3:
        return ite01(bvar());
      case 4:
        return m.make_array_read(arr, integer(d - 1));
      // Two stacked writes, the outer at a numeral from 0 to 2 and the inner at such a numeral or
      // a variable. Equal indices hide the inner write; a variable index may or may not coincide.
      case 5: {
        const Term_* k = pick(2) ? num(static_cast<int>(pick(3))) : ivar();
        const auto draw1 = m.make_array_write(arr, k, integer(0));
        const auto draw2 = num(static_cast<int>(pick(3)));
        const auto draw3 = integer(0);
        const Term_* w = m.make_array_write(draw1, draw2, draw3);
        return m.make_array_read(w, integer(0));
      }
      default:
        return integer(0);
    }
  }

  const Term_* bitvector() {
    const auto draw4 = bvar();
    const auto draw5 = bnum(static_cast<int>(pick(16)));
    const auto draw6 = bnum(static_cast<int>(pick(16)));
    const Term_* c = m.make_term_ite(draw4, draw5, draw6);
    const Term_* x = bvs[pick(2)];
    switch (pick(6)) {
      case 0:
        return m.make_bv_add(bnum(static_cast<int>(pick(16))), c);
      // The divisor is 0 or 1, so about half of these divide by zero and exercise the mode 0
      // rules.
      case 1:
        return m.make_bv_udiv(x, bnum(static_cast<int>(pick(2))));
      case 2:
        return m.make_bv_urem(c, bnum(static_cast<int>(pick(3))));
      case 3:
        return m.make_bv_srem(x, x);
      case 4:
        return m.make_bv_neg(c);
      default:
        return m.make_bv_mul(bnum(static_cast<int>(pick(16))), c);
    }
  }

  // The last case calls atom() twice but is drawn once in eight, so a call makes 1/4 further calls
  // on average and the recursion dies out.
  const Term_* atom() {
    switch (pick(8)) {
      case 0: {
        const auto draw1 = integer(2);
        const auto draw2 = integer(2);
        return m.make_leq(draw1, draw2);
      }
      case 1: {
        const auto draw1 = integer(2);
        const auto draw2 = integer(1);
        return m.make_equal(draw1, draw2);
      }
      case 2: {
        const auto draw7 = ite01(bvar());
        const auto draw8 = ite01(bvar());
        const auto draw9 = ite01(bvar());
        const auto draw10 = m.make_plus(draw8, draw9);
        const Term_* sum = m.make_plus(draw7, draw10);
        // The sum lies between 0 and 3 and the bound between -1 and 3, so trivially true and
        // trivially false comparisons occur beside real cardinality constraints.
        return pick(2) ? m.make_leq(sum, num(static_cast<int>(pick(5)) - 1))
                       : m.make_leq(num(static_cast<int>(pick(5)) - 1), sum);
      }
      case 3:
        return pick(2) ? bvar() : m.make_not(bvar());
      case 4: {
        const auto draw1 = bitvector();
        const auto draw2 = bvs[pick(2)];
        return m.make_equal(draw1, draw2);
      }
      case 5:
        return m.make_equal(m.make_bv_concat(bvs[0], bvs[1]), m.make_bv_number(static_cast<int>(pick(256)), 8));
      case 6: {
        const Term_* a = integer(1);
        const Term_* b = integer(1);
        // Both directions of one inequality, the pair that the global rule turns into an equality.
        return m.make_and(m.make_leq(a, b), m.make_leq(b, a));
      }
      default: {
        const auto draw1 = atom();
        const auto draw2 = atom();
        return m.make_or(draw1, draw2);
      }
    }
  }

  const Term_* formula() {
    const Term_* t = atom();
    for (unsigned n = 1 + pick(3); n > 0; --n) {
      // One time in eight the new conjunct negates everything built so far, which makes the
      // formula contradictory.
      t = m.make_and(t, pick(8) ? atom() : m.make_not(t));
    }
    return t;
  }

  TermManager& m;
  std::mt19937 rng;
  std::vector<const Term_*> ints, bools, bvs;
  const Term_* arr;
};

class PrepNormOracle : public PropagatorTest {};

TEST_F(PrepNormOracle, NormalisedFormulasAreEquivalent) {
  std::string solver = oracle_solver();
  if (solver.empty()) {
    GTEST_SKIP() << "neither z3 nor cvc5 installed";
  }
  Configuration config;
  config.preprocessor.simplification = 63;
  config.theory.bv.div_by_zero_mode = 0;
  // Declared before norm, so it is destroyed after the rules that hold its address.
  RewriteStack stack;
  TermNormalizer norm(&m);
  register_preprocessing_normalizations(&config, &norm, &stack);
  PrepFormulaGen gen(m, 16130);
  std::string script = "(set-option :produce-models false)\n";
  std::vector<std::string> shown;
  int changed = 0;
  for (int k = 0; k < 60; ++k) {
    const Term_* in = gen.formula();
    const Term_* out = norm(in);
    changed += out != in;
    SmtLib2TermPrinter printer(&m, nullptr);
    std::ostringstream text;
    // The negation is asserted: "unsat" means that no assignment tells input and output apart.
    printer.print_formula(text, m.make_not(m.make_iff(in, out)));
    script += "(push 1)\n" + text.str() + "(check-sat)\n(pop 1)\n";
    shown.push_back(in->to_str() + "\n  ==> " + out->to_str());
  }
  // Guards against an empty success: if the rules hardly fired, the equivalences would hold
  // trivially.
  EXPECT_GT(changed, 30);
  std::vector<std::string> answers = run_oracle(solver, script);
  // Answers are matched to formulas by position, so a count mismatch has to stop the test before
  // the loop.
  ASSERT_EQ(answers.size(), shown.size()) << (answers.empty() ? "" : answers[0]);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // An "unknown" fails as well, since it proves nothing.
    EXPECT_EQ(answers[i], "unsat") << shown[i];
  }
}

}  // namespace
}  // namespace zolt::testutil
