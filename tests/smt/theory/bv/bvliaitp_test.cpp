// The bit-vector to LIA encoder and the LIA-based interpolator: the
// encodings of the operators (the values they admit, checked by z3 on
// QF_LIA for random terms), the translation back, the trivial conflicts and
// the errors.

#include "smt/itp/classifier.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/solver_process.h"
#include "smt/theory/bv/bitblast_test_util.h"
#include "smt/theory/bv/bvinterpolator.h"
#include "smt/theory/bv/bvlazyinterface.h"
#include "smt/theory/bv/bvliaitp.h"
#include "smt/theory/nested_solvers.h"

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <regex>
#include <sstream>

namespace zolt::bvtest {
namespace {

using bv::lazy::BvLiaEncoder;
using bv::lazy::BvProof;
using bv::lazy::LiaInterpolator;

class BvLiaTest : public ::testing::Test {
 protected:
  BvLiaTest() {
    m.set_simplifier(&simp);
    lia.set_simplifier(&lsimp);
  }
  ~BvLiaTest() override {
    m.set_simplifier(nullptr);
    lia.set_simplifier(nullptr);
  }

  const Term_* bv(const std::string& name, unsigned w) {
    return m.make_constant(m.make_symbol(name, m.get_bv_type(w)));
  }
  const Term_* num(uint64_t v, unsigned w) { return m.make_bv_number(QNumber(mpz_class(v), mpz_class(1)), w); }
  const Term_* inum(long v) { return lia.make_number(QNumber(v)); }
  std::string smt(TermManager* tm, const Term_* f) {
    std::ostringstream out;
    SmtLib2TermPrinter printer(tm, &cfg.printer);
    printer.print_formula(out, f);
    return out.str();
  }
  // The constant terms of f, each once.
  static void constants(TermManager* tm, const Term_* f, std::vector<const Term_*>& out) {
    hsh::HashSet<const Term_*> seen;
    std::vector<const Term_*> todo{f};
    while (!todo.empty()) {
      const Term_* u = todo.back();
      todo.pop_back();
      if (!seen.insert(u).second) {
        continue;
      }
      if (u->get_arity() == 0 && tm->is_constant(u->get_symbol()) && !tm->is_number(u->get_symbol())) {
        out.push_back(u);
      }
      for (const Term_* c : *u) {
        todo.push_back(c);
      }
    }
  }

  theory_test::NestedConfiguration cfg;
  TermManager m;
  StdTermSimplifier simp{&m};
  TermManager lia;
  StdTermSimplifier lsimp{&lia};
  itp::AtomClassifier ac{&m};
  itp::TheoryAtomClassifier tc{&ac};
};

TEST_F(BvLiaTest, EncodingsOfTheEdgeCases) {
  BvLiaEncoder enc(&m, &lia);
  EXPECT_EQ(enc(m.get_true_term()), std::make_pair(lia.get_true_term(), lia.get_true_term()));
  const Term_* x = bv("x", 4);
  const Term_* y = bv("y", 4);
  const Term_* z = bv("z", 4);
  // Multiplication by 1 is the other operand, by 0 the number 0.
  const Term_* one = m.make_bv_mul(x, num(1, 4));
  const Term_* zero = m.make_bv_mul(num(0, 4), y);
  if (one != x) {
    enc(m.make_equal(one, z));
    EXPECT_EQ(enc.get(one), enc.get(x));
  }
  if (zero != num(0, 4)) {
    enc(m.make_equal(zero, z));
    EXPECT_EQ(enc.get(zero), inum(0));
  }
  // Division by the constant 0 is a free word within its range.
  const Term_* d0 = m.make_bv_udiv(x, num(0, 4));
  if (!m.is_number(d0->get_symbol())) {
    enc(m.make_equal(d0, z));
    const Term_* e = enc.get(d0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->get_arity() == 0 && lia.is_constant(e->get_symbol()) && !lia.is_number(e->get_symbol()));
    EXPECT_EQ(enc.make_bv(lia.make_leq(e, inum(3)), true), m.make_bv_ule(d0, num(3, 4)));
  }
  // x - y: its multiple of 16 lies in [0, 1]; x + y + z in [0, 2].
  for (const auto& [t, n] : {std::make_pair(m.make_bv_sub(x, y), 1L), {m.make_bv_add(m.make_bv_add(x, y), z), 2L}}) {
    const Term_* f = m.make_equal(t, bv("r" + std::to_string(n), 4));
    const auto [e, side] = enc(f);
    EXPECT_EQ(side, lia.get_true_term());
    const std::string text = smt(&lia, e);
    EXPECT_TRUE(std::regex_search(text, std::regex("<= \\.sigma(_[0-9]+)? " + std::to_string(n) + "\\)"))) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("<= \\(- 1\\) \\.sigma"))) << text;
    // A second encoding is the cached one, with no constraints.
    EXPECT_EQ(enc(f), std::make_pair(enc.get(f), lia.get_true_term()));
  }
}

TEST_F(BvLiaTest, OperatorsOfTwoFreeOperandsAreDefinedOnTheSide) {
  BvLiaEncoder enc(&m, &lia);
  const Term_* x = bv("x", 4);
  const Term_* y = bv("y", 4);
  for (const Term_* t :
       {m.make_bv_mul(x, y), m.make_bv_udiv(x, y), m.make_bv_srem(x, y), m.make_bv_xor(x, y), m.make_bv_ashr(x, y)}) {
    const Term_* f = m.make_bv_ult(t, num(3, 4));
    const auto [e, side] = enc(f);
    EXPECT_NE(side, lia.get_true_term()) << smt(&m, f);
    // The main part is the comparison over t's word with its range.
    const std::string text = smt(&lia, e);
    EXPECT_EQ(text.find(".B"), std::string::npos) << text;
    EXPECT_EQ(enc(f), std::make_pair(enc.get(f), lia.get_true_term()));
  }
  // By constants, signed division and remainder stay in the main part.
  const auto [e, side] = enc(m.make_equal(m.make_bv_sdiv(x, num(13, 4)), m.make_bv_srem(y, num(3, 4))));
  EXPECT_EQ(side, lia.get_true_term());
}

TEST_F(BvLiaTest, SideDefinitionsRefuteWhatFreeWordsCannot) {
  // A: y = 3 and x y = 6, so x = 2; B: z = 5 and x = z. Read as a free
  // word the product refutes nothing; with its definition it does.
  const Term_* x = bv("x", 4);
  const Term_* y = bv("y", 4);
  const Term_* z = bv("z", 4);
  const Term_* a1 = m.make_equal(y, num(3, 4));
  const Term_* a2 = m.make_equal(m.make_bv_mul(x, y), num(6, 4));
  const Term_* b1 = m.make_equal(z, num(5, 4));
  const Term_* b2 = m.make_equal(x, z);
  tc.add_A_atom(a1);
  tc.add_A_atom(a2);
  tc.add_B_atom(b1);
  tc.add_B_atom(b2);
  BvProof p(std::vector<TheoryLit>{mk_tlit(a1), mk_tlit(a2), mk_tlit(b1), mk_tlit(b2)});
  LiaInterpolator li(&m, cfg.sub_solvers);
  li.init(&tc, &p);
  EXPECT_EQ(li.get_interpolant(false), nullptr);
  EXPECT_EQ(li.stats().refuted, 0u);
  li.init(&tc, &p);
  const Term_* I = li.get_interpolant(true);
  EXPECT_EQ(li.stats().refuted, 1u);
  // The side definitions are asserted after B: an instance that
  // propagated B's x = 5 into them refuted A alone and gave false, which
  // the bit-level check then refused.
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(li.stats().confirmed, 1u);
  EXPECT_EQ(li.stats().rejected, 0u);
  std::vector<const Term_*> cs;
  constants(&m, I, cs);
  EXPECT_EQ(cs, std::vector<const Term_*>{x}) << smt(&m, I);
  if (access("/usr/bin/z3", X_OK) == 0) {
    const Term_* A = m.make_and(a1, a2);
    const Term_* B = m.make_and(b1, b2);
    std::string script = "(push 1)\n" + smt(&m, m.make_and(A, m.make_not(I))) + "(check-sat)\n(pop 1)\n";
    script += "(push 1)\n" + smt(&m, m.make_and(B, I)) + "(check-sat)\n(pop 1)\n";
    std::vector<std::string> answers;
    for (const std::string& l : smt_test::run_solver_lines("z3 -smt2", script)) {
      if (l == "sat" || l == "unsat" || l == "unknown") {
        answers.push_back(l);
      }
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"unsat", "unsat"})) << smt(&m, I);
  }
}

TEST_F(BvLiaTest, OneManagerEncodingKeepsTheSeededConstants) {
  const Term_* x = bv("x", 4);
  const Term_* y = bv("y", 4);
  const Term_* xi = m.make_constant(m.make_symbol("xi", m.get_int_type()));
  const Term_* sum = m.make_bv_add(x, y);
  hsh::HashMap<const Term_*, const Term_*> map;
  map[x] = xi;
  // Only constants are seeded: a compound term's entry is dropped.
  map[sum] = m.make_number(QNumber(7));
  std::vector<const Term_*> constraints{m.get_false_term()};
  const Term_* prod = m.make_bv_mul(x, y);
  const Term_* e = LiaInterpolator::get_lia_encoding(&m, m.make_bv_ult(prod, num(3, 4)), map, constraints);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(map[x], xi);
  EXPECT_TRUE(map.count(y));
  EXPECT_TRUE(map.count(prod));
  EXPECT_FALSE(map.count(sum));
  // The old content is gone; the product's definitions on the side use
  // x's seeded variable.
  ASSERT_FALSE(constraints.empty());
  std::string text;
  for (const Term_* c : constraints) {
    EXPECT_NE(c, m.get_false_term());
    text += smt(&m, c);
  }
  EXPECT_NE(text.find("xi"), std::string::npos) << text;
}

TEST_F(BvLiaTest, TranslationBackReadsNumbersAtTheirNeighboursWidth) {
  BvLiaEncoder enc(&m, &lia);
  const Term_* t = bv("t", 8);
  enc(m.make_bv_ult(t, num(7, 8)));
  const Term_* v = enc.get(t);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(enc.make_bv(lia.make_leq(inum(5), v), true), m.make_bv_ule(num(5, 8), t));
  EXPECT_EQ(enc.make_bv(lia.make_leq(inum(5), v), false), m.make_bv_sle(num(5, 8), t));
  EXPECT_EQ(enc.make_bv(lia.make_leq(v, inum(-259)), true), m.make_bv_ule(t, m.make_bv_sub(num(0, 8), num(3, 8))));
  EXPECT_EQ(enc.make_bv(lia.make_not(lia.make_equal(v, inum(300))), true), m.make_not(m.make_equal(t, num(44, 8))));
  // No translation: a variable the encoder did not make, a fraction
  // outside a floor.
  const Term_* stranger = lia.make_constant(lia.make_symbol("stranger", lia.get_int_type()));
  EXPECT_EQ(enc.make_bv(lia.make_and(lia.make_leq(inum(1), v), lia.make_leq(stranger, v)), true), nullptr);
  const Term_* half = lia.make_times(lia.make_number(QNumber(1, 2)), v);
  EXPECT_EQ(enc.make_bv(lia.make_leq(half, inum(3)), true), nullptr);
  // A floor divides by the denominator of its fraction; a congruence
  // compares remainders.
  const Term_* fl = enc.make_bv(lia.make_leq(lia.make_floor(half), inum(3)), true);
  ASSERT_NE(fl, nullptr);
  EXPECT_NE(smt(&m, fl).find("(bvudiv "), std::string::npos) << smt(&m, fl);
  const Term_* congr = enc.make_bv(lia.make_int_modular_congruence(QNumber(3), v, inum(1)), true);
  ASSERT_NE(congr, nullptr);
  EXPECT_NE(smt(&m, congr).find("(bvurem "), std::string::npos) << smt(&m, congr);
}

TEST_F(BvLiaTest, InterpolatorSettlesTrivialConflictsAndChecksTheRest) {
  const Term_* x = bv("x", 4);
  const Term_* y = bv("y", 4);
  LiaInterpolator li(&m, cfg.sub_solvers);
  // Every literal common: all go to B, and the interpolant is true.
  {
    itp::AtomClassifier ac2{&m};
    itp::TheoryAtomClassifier both{&ac2};
    const std::vector<TheoryLit> lits{mk_tlit(m.make_bv_ult(x, num(2, 4))), mk_tlit(m.make_bv_ult(num(3, 4), x))};
    for (TheoryLit l : lits) {
      both.add_A_atom(tlit_atom(l));
      both.add_B_atom(tlit_atom(l));
    }
    BvProof p(lits);
    li.init(&both, &p);
    EXPECT_EQ(li.get_interpolant(), m.get_true_term());
  }
  // An A over shared symbols is its own interpolant.
  const Term_* a_lit = m.make_bv_ult(x, num(3, 4));
  const Term_* b_lit = m.make_bv_ult(m.make_bv_add(x, y), num(3, 4));
  const Term_* b_lit2 = m.make_bv_ult(num(3, 4), x);
  tc.add_A_atom(a_lit);
  tc.add_B_atom(b_lit);
  tc.add_B_atom(b_lit2);
  {
    BvProof p(std::vector<TheoryLit>{mk_tlit(a_lit), mk_tlit(b_lit2)});
    li.init(&tc, &p);
    EXPECT_EQ(li.get_interpolant(), a_lit);
  }
  // A real query: y + 1 = x and y < 2 (A, y local) against 4 < x (B).
  const Term_* a1 = m.make_equal(m.make_bv_add(y, num(1, 4)), x);
  const Term_* a2 = m.make_bv_ult(y, num(2, 4));
  const Term_* b1 = m.make_bv_ult(num(4, 4), x);
  itp::AtomClassifier ac3{&m};
  itp::TheoryAtomClassifier sides{&ac3};
  sides.add_A_atom(a1);
  sides.add_A_atom(a2);
  sides.add_B_atom(b1);
  BvProof p(std::vector<TheoryLit>{mk_tlit(a1), mk_tlit(a2), mk_tlit(b1)});
  li.init(&sides, &p);
  const Term_* I = li.get_interpolant();
  ASSERT_NE(I, nullptr);
  std::vector<const Term_*> cs;
  constants(&m, I, cs);
  for (const Term_* c : cs) {
    EXPECT_EQ(c, x) << smt(&m, I);
  }
  EXPECT_TRUE(li.check_bv_interpolant(I));
  // Candidates that are not interpolants fail the bit-level check.
  EXPECT_FALSE(li.check_bv_interpolant(m.get_true_term()));
  EXPECT_FALSE(li.check_bv_interpolant(m.get_false_term()));
  EXPECT_FALSE(li.check_bv_interpolant(m.make_bv_ult(x, num(2, 4))));
  // A literal of neither side.
  const Term_* stray = m.make_bv_ult(y, x);
  BvProof bad(std::vector<TheoryLit>{mk_tlit(a1), mk_tlit(stray)});
  try {
    li.init(&sides, &bad);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Bad classification for lit ", 0), 0u) << e.what();
  }
}

// For random terms of widths 1 to 6 whose leaves are fixed, the encoding
// admits exactly the term's value: r = t with the leaves fixed has one
// model for r's variable, and it is the value z3 gives t in QF_BV.
TEST_F(BvLiaTest, EncodingsAdmitExactlyTheTermsValueForZ3) {
  if (access("/usr/bin/z3", X_OK) != 0) {
    GTEST_SKIP() << "z3 is not installed";
  }
  const char* env = std::getenv("TELD_BV_LIA_CASES");
  const int cases = env ? std::atoi(env) : 40;
  std::mt19937 rng(11);
  std::vector<std::pair<const Term_*, const Term_*>> encoded;  // (formula, r's variable)
  std::string bv_script = "(set-logic QF_BV)\n";
  int made = 0;
  int sided = 0;
  for (int c = 0; c < cases; ++c) {
    const unsigned w = 1 + rng() % 6;
    const std::string tag = std::to_string(c);
    const Term_* x = bv("x" + tag, w);
    const Term_* y = bv("y" + tag, w);
    std::function<const Term_*(unsigned, int)> term = [&](unsigned width, int depth) -> const Term_* {
      if (depth == 0 || rng() % 4 == 0) {
        if (width == w) {
          return rng() % 2 ? x : y;
        }
        return m.make_bv_extract(width - 1, 0, rng() % 2 ? x : y);
      }
      // Term-level if-then-else and rotations are free words of the
      // encoding, not exact: not generated here.
      switch (rng() % 13) {
        case 0:
          return m.make_bv_add(term(width, depth - 1), term(width, depth - 1));
        case 1:
          return m.make_bv_sub(term(width, depth - 1), term(width, depth - 1));
        case 2:
          return m.make_bv_neg(term(width, depth - 1));
        case 3:
          return m.make_bv_mul(term(width, depth - 1), num(rng() % (1u << width), width));
        case 4:
          return m.make_bv_not(term(width, depth - 1));
        case 8: {
          const Term_* c = num(rng() % (1u << width), width);
          const Term_* u = term(width, depth - 1);
          const unsigned op = rng() % 3;
          return op == 0 ? m.make_bv_and(u, c) : op == 1 ? m.make_bv_or(c, u) : m.make_bv_xor(u, c);
        }
        case 5: {
          if (width < 2) {
            return term(width, depth - 1);
          }
          const unsigned lo = 1 + rng() % (width - 1);
          return m.make_bv_concat(term(width - lo, depth - 1), term(lo, depth - 1));
        }
        case 6: {
          const Term_* u = m.make_bv_concat(term(width, depth - 1), num(rng() % 4, 2));
          const unsigned lo = rng() % 3;
          return m.make_bv_extract(lo + width - 1, lo, u);
        }
        case 7:
          return width < 2 ? term(width, depth - 1)
                           : (rng() % 2 ? m.make_bv_zero_extend(1, term(width - 1, depth - 1))
                                        : m.make_bv_sign_extend(1, term(width - 1, depth - 1)));
        case 9: {
          // By constants: divisors not 0 (a free word there), shifts
          // from 0 to beyond the width.
          const Term_* c = num(rng() % (width + 2) % (1u << width), width);
          const Term_* d = num(1 + rng() % ((1u << width) - 1 ? (1u << width) - 1 : 1), width);
          const Term_* u = term(width, depth - 1);
          switch (rng() % 4) {
            case 0:
              return m.make_bv_udiv(u, d);
            case 1:
              return m.make_bv_urem(u, d);
            case 2:
              return m.make_bv_lshl(u, c);
            default:
              return m.make_bv_lshr(u, c);
          }
        }
        case 10:
        case 11: {
          // Both operands free: the definitions on the side, divisors
          // and shift amounts of 0 included.
          const Term_* u = term(width, depth - 1);
          const Term_* v = term(width, depth - 1);
          switch (rng() % 11) {
            case 0:
              return m.make_bv_mul(u, v);
            case 1:
              return m.make_bv_udiv(u, v);
            case 2:
              return m.make_bv_urem(u, v);
            case 3:
              return m.make_bv_sdiv(u, v);
            case 4:
              return m.make_bv_srem(u, v);
            case 5:
              return m.make_bv_and(u, v);
            case 6:
              return m.make_bv_or(u, v);
            case 7:
              return m.make_bv_xor(u, v);
            case 8:
              return m.make_bv_lshl(u, v);
            case 9:
              return m.make_bv_lshr(u, v);
            default:
              return m.make_bv_ashr(u, v);
          }
        }
        case 12: {
          // Signed division and remainder by constants other than 0, and
          // arithmetic shifts by constants up to beyond the width.
          const Term_* d = num(1 + rng() % ((1u << width) - 1 ? (1u << width) - 1 : 1), width);
          const Term_* u = term(width, depth - 1);
          switch (rng() % 3) {
            case 0:
              return m.make_bv_sdiv(u, d);
            case 1:
              return m.make_bv_srem(u, d);
            default:
              return m.make_bv_ashr(u, num(rng() % (width + 2) % (1u << width), width));
          }
        }
        default:
          return term(width, depth - 1);
      }
    };
    const Term_* t = term(w, 3);
    const Term_* r = bv("r" + tag, w);
    const uint64_t vx = rng() % (1u << w);
    const uint64_t vy = rng() % (1u << w);
    const Term_* fixed = m.make_and(m.make_equal(x, num(vx, w)), m.make_equal(y, num(vy, w)));
    const Term_* f = m.make_and(fixed, m.make_equal(r, t));
    BvLiaEncoder enc(&m, &lia);
    const auto [e, side] = enc(f);
    ASSERT_NE(e, nullptr);
    const Term_* rv = enc.get(r);
    ASSERT_NE(rv, nullptr);
    ++made;
    // The value of t in bit-vector logic, and whether the encoding admits
    // another value of r (it must not) or none at all (it must admit one).
    std::ostringstream bvq;
    bvq << "(push 1)\n" << smt(&m, f) << "(check-sat)\n(get-value (" << r->get_symbol()->get_name() << "))\n(pop 1)\n";
    bv_script += bvq.str();
    encoded.emplace_back(lia.make_and(e, side), rv);
    sided += side != lia.get_true_term();
  }
  ASSERT_GT(made, 0);
  // Products, quotients, bitwise operators and shifts of two free
  // operands are defined on the side.
  EXPECT_GT(sided, 0);
  std::printf("%d terms encoded, %d with side constraints\n", made, sided);
  const std::vector<std::string> bv_lines = smt_test::run_solver_lines("z3 -smt2", bv_script);
  std::vector<uint64_t> values;
  for (const std::string& l : bv_lines) {
    const std::size_t p = l.find("#b");
    const std::size_t q = l.find("#x");
    if (p != std::string::npos) {
      values.push_back(std::stoull(l.substr(p + 2, l.find_first_not_of("01", p + 2) - p - 2), nullptr, 2));
    } else if (q != std::string::npos) {
      values.push_back(
          std::stoull(l.substr(q + 2, l.find_first_not_of("0123456789abcdef", q + 2) - q - 2), nullptr, 16));
    }
  }
  ASSERT_EQ(values.size(), static_cast<std::size_t>(made));
  // With r's variable at t's value the encoding is satisfiable; with any
  // other value it is not.
  std::string lia_script = "(set-logic QF_LIA)\n";
  for (std::size_t k = 0; k < encoded.size(); ++k) {
    const auto [g, rv] = encoded[k];
    const Term_* at = lia.make_equal(rv, inum(static_cast<long>(values[k])));
    lia_script += "(push 1)\n" + smt(&lia, lia.make_and(g, at)) + "(check-sat)\n(pop 1)\n";
    lia_script += "(push 1)\n" + smt(&lia, lia.make_and(g, lia.make_not(at))) + "(check-sat)\n(pop 1)\n";
  }
  std::size_t k = 0;
  for (const std::string& l : smt_test::run_solver_lines("z3 -smt2", lia_script)) {
    if (l == "sat" || l == "unsat" || l == "unknown") {
      EXPECT_EQ(l, k % 2 == 0 ? "sat" : "unsat")
          << "case " << k / 2 << ": " << smt(&lia, encoded[k / 2].first) << "\nVAL " << values[k / 2];
      ++k;
    }
  }
  EXPECT_EQ(k, 2 * encoded.size());
}

// make_bv of random LIA formulas over the .bv variables of words of two
// widths (comparisons and equalities of variables, floors of quotients and
// numbers in range, Boolean connectives): z3 finds each translation equivalent, in QF_BV
// with bv2nat, to the formula read over the words' unsigned values.
TEST_F(BvLiaTest, TranslationBackKeepsTheMeaningForZ3) {
  if (access("/usr/bin/z3", X_OK) != 0) {
    GTEST_SKIP() << "z3 is not installed";
  }
  BvLiaEncoder enc(&m, &lia);
  const Term_* words[] = {bv("p", 8), bv("q", 8), bv("s", 4)};
  for (const Term_* t : words) {
    enc(m.make_bv_ule(t, t == words[2] ? num(9, 4) : num(200, 8)));
  }
  std::vector<const Term_*> vars;
  std::string defs;
  for (const Term_* t : words) {
    vars.push_back(enc.get(t));
    ASSERT_NE(vars.back(), nullptr);
    defs += "(define-fun " + std::string(vars.back()->get_symbol()->get_name()) + " () Int (bv2nat " +
            t->get_symbol()->get_name() + "))\n";
  }
  std::mt19937 rng(23);
  auto operand = [&](unsigned& width) -> const Term_* {
    const unsigned k = rng() % 3;
    width = k == 2 ? 4 : 8;
    return vars[k];
  };
  std::function<const Term_*(int)> formula = [&](int depth) -> const Term_* {
    if (depth == 0 || rng() % 3 == 0) {
      unsigned w = 0;
      const Term_* a = operand(w);
      if (rng() % 4 == 0) {
        // floor(a / d), as the interpolants of the integer solver write it.
        const Term_* q = lia.make_floor(lia.make_times(lia.make_number(QNumber(1, 2 + rng() % 3)), a));
        return lia.make_leq(q, inum(static_cast<long>(rng() % (1u << w))));
      }
      const Term_* b = rng() % 2 ? inum(static_cast<long>(rng() % (1u << w))) : operand(w);
      switch (rng() % 3) {
        case 0:
          return lia.make_leq(a, b);
        case 1:
          return lia.make_leq(b, a);
        default:
          return lia.make_equal(a, b);
      }
    }
    switch (rng() % 3) {
      case 0:
        return lia.make_and(formula(depth - 1), formula(depth - 1));
      case 1:
        return lia.make_or(formula(depth - 1), formula(depth - 1));
      default:
        return lia.make_not(formula(depth - 1));
    }
  };
  std::string script =
      "(set-logic ALL)\n(declare-fun p () (_ BitVec 8))\n(declare-fun q () (_ BitVec 8))\n"
      "(declare-fun s () (_ BitVec 4))\n" +
      defs;
  int checks = 0;
  for (int c = 0; c < 40; ++c) {
    const Term_* g = formula(3);
    if (g->get_arity() == 0) {
      continue;
    }
    const Term_* f = enc.make_bv(g, true);
    ASSERT_NE(f, nullptr) << smt(&lia, g);
    SmtLib2TermPrinter bvp(&m, &cfg.printer);
    SmtLib2TermPrinter liap(&lia, &cfg.printer);
    std::ostringstream bv_text;
    std::ostringstream lia_text;
    bvp.print_atom(bv_text, f, false);
    liap.print_atom(lia_text, g, false);
    script += "(push 1)\n(assert (not (= " + bv_text.str() + " " + lia_text.str() + ")))\n(check-sat)\n(pop 1)\n";
    ++checks;
  }
  ASSERT_GT(checks, 20);
  int answered = 0;
  for (const std::string& l : smt_test::run_solver_lines("z3 -smt2", script)) {
    if (l == "sat" || l == "unsat" || l == "unknown") {
      EXPECT_EQ(l, "unsat") << "formula " << answered;
      ++answered;
    }
  }
  EXPECT_EQ(answered, checks);
}

// Conflicts of the lazy solver between an A over x and its own y and a B
// over x and its own z: every interpolant of the modes that try LA(Z)
// holds for z3 and speaks of x alone, and LA(Z) answers some of them.
TEST_F(BvLiaTest, FrontInterpolantsOfLocalConflictsHoldForZ3) {
  if (access("/usr/bin/z3", X_OK) != 0) {
    GTEST_SKIP() << "z3 is not installed";
  }
  const char* env = std::getenv("TELD_BV_LIA_ITP_CASES");
  const int cases = env ? std::atoi(env) : 15;
  std::mt19937 rng(5);
  const unsigned w = 4;
  const Term_* x = bv("x", w);
  const Term_* y = bv("y", w);
  const Term_* z = bv("z", w);
  auto term = [&](const Term_* local) -> const Term_* {
    const Term_* v = rng() % 2 ? x : local;
    switch (rng() % 5) {
      case 0:
        return m.make_bv_add(v, rng() % 2 ? x : local);
      case 1:
        return m.make_bv_sub(v, num(rng() % 16, w));
      case 2:
        return m.make_bv_mul(v, num(rng() % 16, w));
      case 3:
        return m.make_bv_and(v, num(rng() % 16, w));
      default:
        return v;
    }
  };
  auto atom = [&](const Term_* local) -> const Term_* {
    const Term_* a = term(local);
    const Term_* b = rng() % 2 ? num(rng() % 16, w) : term(local);
    switch (rng() % 3) {
      case 0:
        return m.make_bv_ult(a, b);
      case 1:
        return m.make_bv_sle(a, b);
      default:
        return m.make_equal(a, b);
    }
  };
  std::string script = "(set-logic QF_BV)\n";
  std::vector<std::string> what;
  int found = 0;
  unsigned long confirmed = 0;
  LiaInterpolator::Stats laz;
  for (int attempt = 0; found < cases && attempt < 100 * cases; ++attempt) {
    cfg.theory.bv.eager = false;
    bv::lazy::LazyBVSolverInterface solver(&cfg.theory.bv, &m);
    std::vector<TheoryLit> lits;
    std::vector<bool> on_a;
    for (int i = 0; i < 6; ++i) {
      const bool side_a = i % 2 == 0;
      const Term_* a = atom(side_a ? y : z);
      if (a == m.get_true_term() || a == m.get_false_term() || !solver.tell_atom(a).first) {
        continue;
      }
      lits.push_back(mk_tlit(a, rng() % 2));
      on_a.push_back(side_a);
      solver.assume(lits.back());
    }
    if (solver.check(false)) {
      continue;
    }
    const std::vector<TheoryLit> conflict = solver.get_check_conflict();
    itp::AtomClassifier classifier{&m};
    itp::TheoryAtomClassifier sides{&classifier};
    const Term_* A = m.get_true_term();
    const Term_* B = m.get_true_term();
    bool has_a = false;
    bool has_b = false;
    for (TheoryLit l : conflict) {
      const Term_* f = tlit_negated(l) ? m.make_not(tlit_atom(l)) : tlit_atom(l);
      std::size_t k = 0;
      while (k < lits.size() && tlit_atom(lits[k]) != tlit_atom(l)) {
        ++k;
      }
      ASSERT_LT(k, lits.size());
      if (on_a[k]) {
        sides.add_A_atom(tlit_atom(l));
        A = m.make_and(A, f);
        has_a = true;
      } else {
        sides.add_B_atom(tlit_atom(l));
        B = m.make_and(B, f);
        has_b = true;
      }
    }
    if (!has_a || !has_b) {
      continue;
    }
    ++found;
    BvProof p(conflict);
    for (int key : {0, 1, 3}) {
      bv::lazy::Interpolator front(&m, bv::lazy::Interpolator::mode_of_key(key), false, &cfg.theory.bv);
      const Term_* itp = front.get_interpolant(&sides, &p);
      ASSERT_NE(itp, nullptr);
      if (key == 1) {
        const LiaInterpolator::Stats* st = front.laz_stats();
        confirmed += st->confirmed;
        laz.ready += st->ready;
        laz.queries += st->queries;
        laz.refuted += st->refuted;
        laz.untranslated += st->untranslated;
        laz.rejected += st->rejected;
      }
      std::vector<const Term_*> cs;
      constants(&m, itp, cs);
      for (const Term_* c : cs) {
        EXPECT_EQ(c, x) << "case " << found << " key " << key << ": " << smt(&m, itp);
      }
      const std::string id = "case " + std::to_string(found) + " key " + std::to_string(key);
      script += "(push 1)\n" + smt(&m, m.make_and(A, m.make_not(itp))) + "(check-sat)\n(pop 1)\n";
      what.push_back(id + ": A and not I");
      script += "(push 1)\n" + smt(&m, m.make_and(B, itp)) + "(check-sat)\n(pop 1)\n";
      what.push_back(id + ": B and I");
    }
  }
  ASSERT_GE(found, cases / 2) << "too few conflicts generated";
  EXPECT_GT(confirmed, 0u);
  std::printf(
      "conflicts %d in mode 1: trivial %lu, queries %lu, refuted %lu, untranslated %lu, rejected %lu, "
      "confirmed %lu\n",
      found, laz.ready, laz.queries, laz.refuted, laz.untranslated, laz.rejected, confirmed);
  std::size_t k = 0;
  for (const std::string& line : smt_test::run_solver_lines("z3 -smt2", script)) {
    if (line == "sat" || line == "unsat" || line == "unknown") {
      ASSERT_LT(k, what.size());
      EXPECT_EQ(line, "unsat") << what[k];
      ++k;
    }
  }
  EXPECT_EQ(k, what.size());
}

}  // namespace
}  // namespace zolt::bvtest
