// Random small formulas with the encoded constructs (term if-then-else,
// floor, congruences, division, products of if-then-else, integer and
// bit-vector conversions, bit-vector division) encoded, checked by z3 on
// SMT-LIB 2 text: the input and its encoding are equisatisfiable and every
// model of the encoding satisfies the input. A second script checks the
// range test of the floating-point to bit-vector conversion against z3's
// own conversion.

#include "smt/solver_process.h"
#include "preprocessing_test_util.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/terms/smtlibtermprinter.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace zolt {
namespace {

// z3's answers to a script, one line each.
std::vector<std::string> encoder_z3_answers(const std::string& script) {
  return smt_test::run_solver_lines("/usr/bin/z3 -T:60", script);
}

// Our printer's names for the conversions, in the words of this z3.
std::string for_z3(std::string text) {
  auto replace_all = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  };
  replace_all("(_ to_bv ", "(_ int2bv ");
  replace_all("(ubv_to_int ", "(bv2nat ");
  replace_all("(_ divisible 2)", "divisible_2");
  replace_all("(_ divisible 3)", "divisible_3");
  return text;
}

class EncoderGen {
 public:
  EncoderGen(TermManager& m, unsigned seed) : m(m), rng(seed) {
    const Type* I = m.get_int_type();
    const Type* R = m.get_real_type();
    for (const char* n : {"x0", "x1", "x2"}) {
      ints.push_back(m.make_constant(m.make_symbol(n, I)));
    }
    for (const char* n : {"r0", "r1"}) {
      reals.push_back(m.make_constant(m.make_symbol(n, R)));
    }
    for (const char* n : {"c0", "c1"}) {
      bools.push_back(m.make_constant(m.make_symbol(n, m.get_bool_type())));
    }
    for (const char* n : {"u0", "u1"}) {
      bvs.push_back(m.make_constant(m.make_symbol(n, m.get_bv_type(4))));
    }
  }

  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }
  template <class V>
  const Term_* any(const V& v) {
    return v[pick(static_cast<unsigned>(v.size()))];
  }
  const Term_* num(int n) { return m.make_number(n); }

  const Term_* integer(int d) {
    if (d <= 0) {
      return pick(3) ? any(ints) : num(static_cast<int>(pick(7)) - 3);
    }
    switch (pick(8)) {
      case 0: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_plus(draw1, draw2);
      }
      case 1: {
        const auto draw1 = atom(d - 1);
        const auto draw2 = integer(d - 1);
        const auto draw3 = integer(d - 1);
        return m.make_term_ite(draw1, draw2, draw3);
      }
      case 2:
        return m.make_floor(real(d - 1));
      case 3: {
        const auto draw1 = any(bools);
        const auto draw2 = num(static_cast<int>(pick(5)) - 2);
        const auto draw3 = m.make_term_ite(any(bools), num(3), num(-1));
        const auto draw4 = m.make_term_ite(draw1, draw2, draw3);
        const auto draw5 = any(ints);
        return m.make_times(draw4, draw5);
      }
      case 4:
        return m.make_int_from_ubv(bitvec(d - 1));
      case 5:
        return m.make_int_from_sbv(bitvec(d - 1));
      default:
        return integer(0);
    }
  }

  // Linear real terms; divisions by a variable stand only in atoms of
  // their own (below), which keeps z3 within decidable, fast fragments.
  const Term_* real(int d) {
    switch (pick(d > 0 ? 3 : 2)) {
      case 0:
        return any(reals);
      case 1: {
        const auto draw1 = any(reals);
        const auto draw2 = m.make_number(QNumber(static_cast<long>(pick(3)) + 2));
        return m.make_divide(draw1, draw2);
      }
      default: {
        const auto draw1 = any(reals);
        const auto draw2 = integer(d - 1);
        return m.make_plus(draw1, draw2);
      }
    }
  }

  const Term_* bitvec(int d) {
    switch (pick(d > 0 ? 5 : 2)) {
      case 0:
        return any(bvs);
      case 1: {
        const auto draw1 = any(bvs);
        const auto draw2 = m.make_bv_number(static_cast<int>(pick(16)), 4);
        return m.make_bv_add(draw1, draw2);
      }
      case 2:
        return m.make_int_to_bv(4, integer(0));
      case 3: {
        const auto draw1 = bitvec(d - 1);
        const auto draw2 = any(bvs);
        return m.make_bv_udiv(draw1, draw2);
      }
      default: {
        const auto draw1 = any(bvs);
        const auto draw2 = bitvec(d - 1);
        return m.make_bv_urem(draw1, draw2);
      }
    }
  }

  const Term_* atom(int d) {
    switch (pick(d > 0 ? 9 : 8)) {
      case 0: {
        const auto draw1 = integer(d);
        const auto draw2 = integer(d);
        return m.make_leq(draw1, draw2);
      }
      case 1: {
        const auto draw1 = integer(d);
        const auto draw2 = integer(d);
        return m.make_equal(draw1, draw2);
      }
      case 2: {
        const auto draw1 = QNumber(static_cast<long>(pick(2)) + 2);
        const auto draw2 = integer(d);
        const auto draw3 = integer(d);
        return m.make_int_modular_congruence(draw1, draw2, draw3);
      }
      case 3: {
        const auto draw1 = bitvec(d);
        const auto draw2 = bitvec(d);
        return m.make_bv_ult(draw1, draw2);
      }
      case 4: {
        const auto draw1 = bitvec(d);
        const auto draw2 = bitvec(d);
        return m.make_equal(draw1, draw2);
      }
      case 5: {
        if (pick(3)) {
          const auto draw1 = real(d);
          return m.make_leq(draw1, real(d));
        }
        const auto draw1 = any(reals);
        const auto draw2 = any(reals);
        const auto draw3 = m.make_divide(draw1, draw2);
        return m.make_leq(draw3, any(reals));
      }
      case 6:
        return any(bools);
      case 7:
        return m.make_not(atom(d));
      default: {
        const auto draw1 = atom(d - 1);
        const auto draw2 = atom(d - 1);
        return m.make_or(draw1, draw2);
      }
    }
  }

  const Term_* formula() {
    const Term_* t = atom(2);
    for (unsigned n = pick(3); n > 0; --n) {
      t = m.make_and(t, atom(2));
    }
    return t;
  }

  TermManager& m;
  std::mt19937 rng;
  std::vector<const Term_*> ints, reals, bools, bvs;
};

class EncoderOracle : public testutil::PropagatorTest {
 protected:
  void SetUp() override {
    if (access("/usr/bin/z3", X_OK) != 0) {
      GTEST_SKIP() << "z3 not installed";
    }
  }
  void query(std::string& script, const Term_* q) {
    SmtLib2TermPrinter printer(&m, nullptr);
    std::ostringstream out;
    printer.print_formula(out, q);
    script += "(push 1)\n" + for_z3(out.str()) + "(check-sat)\n(pop 1)\n";
  }
};

TEST_F(EncoderOracle, EncodingIsEquisatisfiableAndItsModelsSatisfyTheInput) {
  EncoderGen gen(m, 1217);
  // sbv_to_int and the indexed divisible have no word in this z3: their
  // meaning at the width and moduli used.
  // Products with an eliminated factor are non-linear integer terms, on
  // which z3 may give up: a short limit per query keeps the test fast, and
  // an unknown answer is no verdict.
  std::string script =
      "(set-option :timeout 300)\n"
      "(define-fun sbv_to_int ((v (_ BitVec 4))) Int "
      "(ite (bvslt v #x0) (- (bv2nat v) 16) (bv2nat v)))\n"
      "(define-fun divisible_2 ((v Int)) Bool (= (mod v 2) 0))\n"
      "(define-fun divisible_3 ((v Int)) Bool (= (mod v 3) 0))\n";
  std::vector<std::string> shown;
  const int formulas = 60;
  for (int k = 0; k < formulas; ++k) {
    ConstraintEncoder::config cfg;
    cfg.eliminate_encoded = k % 2 == 0;
    cfg.bv_div_by_zero_uf = k % 3 != 0;
    cfg.times_zero_line = k % 4 == 1;
    ConstraintEncoder enc(&m, cfg, nullptr);
    const Term_* in = gen.formula();
    const Term_* out = enc(in);
    shown.push_back(in->to_str() + "\n  ==> " + out->to_str() + "\n");
    query(script, in);
    query(script, out);
    query(script, m.make_and(out, m.make_not(in)));
  }
  std::vector<std::string> answers = encoder_z3_answers(script);
  ASSERT_EQ(answers.size(), 3u * formulas) << testing::PrintToString(answers);
  int decided = 0;
  for (int k = 0; k < formulas; ++k) {
    const std::string& in = answers[3 * k];
    const std::string& out = answers[3 * k + 1];
    if (in != "unknown" && out != "unknown") {
      ++decided;
      EXPECT_EQ(in, out) << "satisfiability differs:\n" << shown[k];
    }
    EXPECT_NE(answers[3 * k + 2], "sat") << "a model of the encoding violates the input:\n" << shown[k];
  }
  // Non-linear divisions may leave a few undecided, not most.
  EXPECT_GT(decided, formulas * 3 / 4);
}

TEST_F(EncoderOracle, FloatingPointRangeIsTestedAfterRounding) {
  // Wherever the encoding keeps the exact conversion, z3's conversion is
  // the rounded argument (255.7 rounds out of the range of 8 bits); and
  // wherever the encoding leaves it unspecified, no value of the width is
  // the rounded argument (-0.3 rounds into it).
  const Type* F16 = m.get_fp_type(5, 10);
  const Term_* a = cnst("a", F16);
  struct Case {
    bool is_signed;
    std::size_t width;
    const Term_* rm;
  } cases[] = {
      {false, 8, m.make_fprounding_even()},
      {true, 8, m.make_fprounding_minus_inf()},
      {false, 4, m.make_fprounding_zero()},
  };
  std::string script;
  for (const Case& c : cases) {
    ConstraintEncoder enc(&m, ConstraintEncoder::config(), nullptr);
    const Term_* t = c.is_signed ? m.make_fp_to_sbv(c.width, c.rm, a) : m.make_fp_to_ubv(c.width, c.rm, a);
    std::vector<const Term_*> side;
    enc.encode(m.make_equal(t, m.make_bv_number(1, c.width)), &side);
    ASSERT_EQ(side.size(), 1u);
    // The clause is (not in-range) or (u = t): its first disjunct, negated.
    const Term_* clause = side[0];
    const Term_* in_range = nullptr;
    for (const Term_* d : *clause) {
      if (d->get_symbol() == m.get_not_symbol()) {
        in_range = d->get_child(0);
      }
    }
    ASSERT_NE(in_range, nullptr) << clause->to_str();
    SmtLib2TermPrinter printer(&m, nullptr);
    std::ostringstream range_text;
    printer.print_formula(range_text, in_range);
    // The assertion the printer writes, and the exact condition in z3's
    // words over the same declarations.
    std::string decls = range_text.str();
    std::size_t assert_at = decls.find("(assert ");
    ASSERT_NE(assert_at, std::string::npos);
    std::string range = decls.substr(assert_at + 8);
    range = range.substr(0, range.rfind(')'));
    decls = decls.substr(0, assert_at);
    const char* rm_text = c.rm == m.make_fprounding_even()       ? "RNE"
                          : c.rm == m.make_fprounding_zero()     ? "RTZ"
                          : c.rm == m.make_fprounding_plus_inf() ? "RTP"
                                                                 : "RTN";
    std::string w = std::to_string(c.width);
    std::string rounded = "(fp.roundToIntegral " + std::string(rm_text) + " a)";
    auto back = [&](const std::string& v) {
      return "((_ " + std::string(c.is_signed ? "to_fp" : "to_fp_unsigned") + " 5 11) RNE " + v + ")";
    };
    std::string conv = "((_ " + std::string(c.is_signed ? "fp.to_sbv " : "fp.to_ubv ") + w + ") " + rm_text + " a)";
    // In range: z3's conversion is the rounded argument, not an
    // unspecified value.
    script += "(push 1)\n" + decls + "(assert " + range + ")\n(assert (not (fp.eq " + back(conv) + " " + rounded +
              ")))\n(check-sat)\n(pop 1)\n";
    // Out of range: no bit-vector of the width is the rounded argument.
    // v is the rounded argument exactly when it converts to it rounded
    // either way.
    auto exactly = [&](const std::string& v) {
      std::string kind = c.is_signed ? "to_fp" : "to_fp_unsigned";
      return "(and (fp.eq ((_ " + kind + " 5 11) RTN " + v + ") " + rounded + ") (fp.eq ((_ " + kind + " 5 11) RTP " +
             v + ") " + rounded + "))";
    };
    script += "(push 1)\n" + decls + "(declare-fun v () (_ BitVec " + w + "))\n(assert (not " + range +
              "))\n(assert (not (fp.isNaN a)))\n(assert (not (fp.isInfinite a)))\n(assert " + exactly("v") +
              ")\n(check-sat)\n(pop 1)\n";
  }
  std::vector<std::string> answers = encoder_z3_answers(script);
  ASSERT_EQ(answers.size(), 2 * std::size(cases)) << testing::PrintToString(answers);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << "case " << i / 2 << (i % 2 ? ", out of range" : ", in range");
  }
}

}  // namespace
}  // namespace zolt
