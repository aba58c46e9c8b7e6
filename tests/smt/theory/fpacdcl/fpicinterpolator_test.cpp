// The interpolator of interval proofs: the labelled systems on hand-made
// proofs (one table of hypotheses, pivots, errors and rounding rules), the
// interpolants of the solver's own conflicts checked by z3 (A implies I,
// I and B unsatisfiable), the rounding-mode rules over a shared mode, and
// the two debug dumps (files made new in the caller's directory, replayed
// by z3).

#include "smt/terms/utils/configuration.h"
#include "smt/itp/classifier.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/ieeefloat.h"
#include "smt/theory/fpacdcl/fpicacdclsolver.h"
#include "smt/theory/fpacdcl/fpicinterpolator.h"

#include "fpic_test_model.h"
#include "smt/theory/itp_checks.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fpicinterpolator_test {

using namespace zolt;
using namespace zolt::fp;
using fpic_test::Fmt;
using fpic_test::from_pattern;
using Alg = itp::Interpolator::Algorithm;

constexpr Alg kAlgs[] = {itp::Interpolator::MCMILLAN, itp::Interpolator::SYMMETRIC, itp::Interpolator::MCMILLAN_PRIME};

struct ProofDrop {
  void operator()(FpIntervalProof* p) const { proof::release(p); }
};
using Held = std::unique_ptr<FpIntervalProof, ProofDrop>;

std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no error>";
}

class ItpTest : public ::testing::Test {
 protected:
  const Term_* var(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_fp_type(8, 23))); }
  const Term_* rm(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_fprounding_type())); }
  const Term_* num(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return m.make_fp_bits_number(from_pattern(b, Fmt(8, 23)).get_bits(), 8, 23);
  }
  // v >= f (negated: v < f) as a bound literal.
  FpBoundLit bound(const Term_* v, float f, bool negated = false) {
    return FpBoundLit{v, reinterpret_cast<uintptr_t>(num(f)) | (negated ? 1u : 0u)};
  }
  const Term_* term_of(FpBoundLit b) {
    const TheoryLit l = b.to_lit(&m);
    return tlit_negated(l) ? m.make_not(tlit_atom(l)) : tlit_atom(l);
  }
  const Term_* neg(const Term_* t) { return m.make_not(t); }

  // Whether z3 finds the conjunction unsatisfiable.
  bool z3_unsat(const Term_* f) {
    std::ostringstream text;
    SmtLib2TermPrinter printer(&m, nullptr, std::string(), std::string(), true, nullptr);
    printer.print_formula(text, f);
    text << "(check-sat)\n";
    const std::string out = smt_test::run_solver_text("z3 -smt2 -t:10000", text.str());
    EXPECT_EQ(out.find("(error"), std::string::npos) << out << text.str();
    return out.compare(0, 5, "unsat") == 0;
  }

  TermManager m;
  itp::AtomClassifier groups{&m};
  itp::TheoryAtomClassifier tc{&groups};
  const Term_* a = var("a");  // A-local
  const Term_* b = var("b");  // B-local
  const Term_* c = var("c");  // shared
  const Term_* d = var("d");  // A-local
  const Term_* e = var("e");  // B-local
};

// One table: each row builds a proof (and classifies its atoms) and names,
// per algorithm, the interpolant or the error, with equality substitution
// off (the odd modes) unless the row says otherwise.
TEST_F(ItpTest, LabelledSystemsOnHandMadeProofs) {
  const Term_* one = num(1.0f);
  const Term_* a_loc = m.make_fp_le(one, a);         // A-local atom
  const Term_* b_loc = m.make_fp_le(b, one);         // B-local atom
  const Term_* shared = m.make_fp_lt(c, num(2.0f));  // over c only
  tc.add_A_atom(m.make_fp_le(a, c));                 // c becomes shared
  tc.add_B_atom(m.make_fp_le(c, b));
  tc.add_A_atom(a_loc);
  tc.add_B_atom(b_loc);
  tc.add_A_atom(m.make_fp_le(d, one));
  tc.add_B_atom(m.make_fp_le(e, one));
  const Term_* shared_a = shared;                         // an A hypothesis
  const Term_* shared_b = m.make_fp_lt(num(-2.0f), c);    // a B hypothesis
  const Term_* shared_both = m.make_fp_le(c, num(5.0f));  // in both
  tc.add_A_atom(shared_a);
  tc.add_B_atom(shared_b);
  tc.add_A_atom(shared_both);
  tc.add_B_atom(shared_both);

  // Pivot joins: LB = (e >= 2) or not(c >= 1), a B lemma; LA = (d >= 1) or
  // (c >= 1), an A lemma; the root resolves LB with LA on c >= 1.
  const FpBoundLit p = bound(c, 1.0f);
  auto pivot_root = [&]() {
    auto* la = new FpIntervalLemma({bound(d, 1.0f), p});
    auto* lb = new FpIntervalLemma({bound(e, 2.0f), p.negation()});
    return Held(new FpIntervalRes(lb, {{p, la}}));
  };
  const Term_* F = m.get_false_term();
  const Term_* T = m.get_true_term();
  // The manager folds nothing: each expected term is built as the rules
  // build it. An A lemma gives the disjunction of its shared bounds under
  // McMillan and symmetric (false under McMillan-prime), a B lemma the
  // negated one under symmetric and McMillan-prime (true under McMillan).
  const Term_* P = term_of(p);
  const Term_* la_itp = m.make_or(F, P);
  const Term_* lb_itp = m.make_not(m.make_or(F, neg(P)));
  const Term_* mcmillan_join = m.make_and(m.make_not(F), la_itp);
  const Term_* prime_join = m.make_or(lb_itp, F);
  const Term_* sym_join = m.make_and(m.make_or(neg(P), lb_itp), m.make_or(neg(neg(P)), la_itp));
  struct Row {
    const char* what;
    std::function<Held()> proof;
    bool eq_first;
    // McMillan, symmetric, McMillan-prime: a term, or null and an error.
    const Term_* want[3];
    const char* error[3];
  };
  auto hyp = [](const Term_* atom, bool negated = false) {
    return [=]() { return Held(new FpIntervalHyp(mk_tlit(atom, negated))); };
  };
  const std::vector<Row> rows = {
      {"A hyp, A-local atom", hyp(a_loc), false, {F, F, F}, {}},
      {"B hyp, B-local atom", hyp(b_loc), false, {T, T, T}, {}},
      {"A hyp, common atom", hyp(shared_a), false, {shared_a, shared_a, F}, {}},
      {"A hyp, negated common atom", hyp(shared_a, true), false, {neg(shared_a), neg(shared_a), F}, {}},
      {"B hyp, common atom", hyp(shared_b), false, {T, neg(shared_b), neg(shared_b)}, {}},
      {"hyp in both, common atom", hyp(shared_both), false, {T, neg(shared_both), F}, {}},
      {"hyp in both, even mode", hyp(shared_both), true, {}, {"bad status hyp", "bad status hyp", "bad status hyp"}},
      {"hyp in neither",
       hyp(m.make_fp_lt(c, num(7.0f))),
       false,
       {},
       {"unclassifiable hyp", "unclassifiable hyp", "unclassifiable hyp"}},
      {"null proof",
       [] { return Held(); },
       false,
       {},
       {"unknown proof step", "unknown proof step", "unknown proof step"}},
      // Substitution over no hypotheses would answer a formula all the same.
      {"null proof, even mode",
       [] { return Held(); },
       true,
       {},
       {"unknown proof step", "unknown proof step", "unknown proof step"}},
      {"shared pivot", pivot_root, false, {mcmillan_join, sym_join, prime_join}, {}},
      {"empty chain",
       [&] {
         return Held(new FpIntervalRes(new FpIntervalLemma({bound(d, 1.0f), p}), {}));
       },
       false,
       {la_itp, la_itp, F},
       {}},
      {"mixed lemma",
       [&] {
         return Held(new FpIntervalLemma({bound(d, 1.0f), bound(e, 1.0f)}));
       },
       false,
       {},
       {"mixed lemma", "mixed lemma", "mixed lemma"}},
  };
  for (const Row& row : rows) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(std::string(row.what) + ", algorithm " + std::to_string(k));
      FpIntervalInterpolator ip(&m, row.eq_first, kAlgs[k]);
      Held pr = row.proof();
      const Term_* got = nullptr;
      const std::string err = error_of([&] { got = ip.get_interpolant(&tc, pr.get()); });
      if (row.want[k]) {
        EXPECT_EQ(err, "<no error>");
        EXPECT_EQ(got, row.want[k]) << (got ? got->to_str() : "null") << " want " << row.want[k]->to_str();
      } else {
        EXPECT_EQ(err, row.error[k]);
      }
    }
  }
}

TEST_F(ItpTest, SharedSubproofsAreInterpolatedOnceAndCallsAreIndependent) {
  const Term_* shared_a = m.make_fp_lt(c, num(2.0f));
  tc.add_A_atom(m.make_fp_le(a, c));
  tc.add_B_atom(m.make_fp_le(c, b));
  tc.add_A_atom(shared_a);
  tc.add_A_atom(m.make_fp_le(d, num(1.0f)));
  tc.add_B_atom(m.make_fp_le(e, num(1.0f)));
  // A lemma reached from two chain steps and as the first premise.
  const FpBoundLit p = bound(c, 1.0f);
  auto* la = new FpIntervalLemma({bound(d, 1.0f), p});
  proof::incref(la);
  proof::incref(la);
  Held root(new FpIntervalRes(la, {{p, la}, {p, la}}));
  FpIntervalInterpolator ip(&m, false, itp::Interpolator::MCMILLAN);
  const Term_* first = ip.get_interpolant(&tc, root.get());
  const Term_* once = m.make_or(m.get_false_term(), term_of(p));
  EXPECT_EQ(first, m.make_and(m.make_and(once, once), once));
  // A second call on another proof answers as a fresh interpolator would.
  Held h(new FpIntervalHyp(mk_tlit(shared_a)));
  EXPECT_EQ(ip.get_interpolant(&tc, h.get()), shared_a);
  FpIntervalInterpolator fresh(&m, false, itp::Interpolator::MCMILLAN);
  EXPECT_EQ(fresh.get_interpolant(&tc, root.get()), ip.get_interpolant(&tc, root.get()));
}

TEST_F(ItpTest, EqualitySubstitutionFirstAnswersWithoutColouring) {
  // A: 1 <= a, a = c; B: c < 1. Substituting c for a makes A's literals
  // shared: their conjunction interpolates. The mixed lemma below would
  // stop the colouring, which an even mode never reaches.
  const Term_* one = num(1.0f);
  const Term_* eq_ac = m.make_equal(a, c);
  const Term_* a_ge = m.make_fp_le(one, a);
  const Term_* c_lt = m.make_fp_lt(c, one);
  tc.add_A_atom(eq_ac);
  tc.add_A_atom(a_ge);
  tc.add_B_atom(c_lt);
  tc.add_B_atom(m.make_fp_le(c, b));
  tc.add_A_atom(m.make_fp_le(d, one));
  tc.add_B_atom(m.make_fp_le(e, one));
  auto make = [&]() {
    auto* mixed = new FpIntervalLemma({bound(d, 1.0f), bound(e, 1.0f)});
    return Held(new FpIntervalRes(mixed, {{bound(d, 1.0f), new FpIntervalHyp(mk_tlit(a_ge))},
                                          {bound(d, 1.0f), new FpIntervalHyp(mk_tlit(eq_ac))},
                                          {bound(d, 1.0f), new FpIntervalHyp(mk_tlit(c_lt))}}));
  };
  Held root = make();
  FpIntervalInterpolator even(&m, true, itp::Interpolator::MCMILLAN);
  const Term_* got = even.get_interpolant(&tc, root.get());
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(z3_unsat(m.make_and(m.make_and(eq_ac, a_ge), neg(got)))) << got->to_str();
  EXPECT_TRUE(z3_unsat(m.make_and(c_lt, got))) << got->to_str();
  EXPECT_EQ(tc.classify(got, false), itp::AB_COMMON) << got->to_str();
  FpIntervalInterpolator odd(&m, false, itp::Interpolator::MCMILLAN);
  EXPECT_EQ(error_of([&] { odd.get_interpolant(&tc, root.get()); }), "mixed lemma");
}

TEST_F(ItpTest, RoundingLemmasBySideOfTheirTerm) {
  const Term_* modes[4] = {m.make_fprounding_even(), m.make_fprounding_zero(), m.make_fprounding_plus_inf(),
                           m.make_fprounding_minus_inf()};
  const Term_* ra = rm("ra");
  const Term_* rb = rm("rb");
  const Term_* rc = rm("rc");
  const Term_* rd = rm("rd");
  const Type* fp32 = m.get_fp_type(8, 23);
  const Term_* mixed =
      m.make_term(m.make_symbol("rf", m.get_function_type({fp32, fp32}, m.get_fprounding_type())), {a, b});
  tc.add_A_atom(m.make_fp_le(a, c));
  tc.add_B_atom(m.make_fp_le(c, b));
  // The four atoms of each lemma, on the sides the lemma's clause gives:
  // rc's in both; rd's "rd = RTZ" in A only, the others in B.
  for (int k = 0; k < 4; ++k) {
    tc.add_A_atom(m.make_equal(ra, modes[k]));
    tc.add_B_atom(m.make_equal(rb, modes[k]));
    tc.add_B_atom(m.make_equal(rc, modes[k]));
    tc.add_A_atom(m.make_equal(rc, modes[k]));
    if (k == 1) {
      tc.add_A_atom(m.make_equal(rd, modes[k]));
    } else {
      tc.add_B_atom(m.make_equal(rd, modes[k]));
    }
  }
  // rf is known to both sides, its arguments a and b to one each.
  tc.add_A_atom(m.make_equal(m.make_term(mixed->get_symbol(), {a, a}), modes[0]));
  tc.add_B_atom(m.make_equal(m.make_term(mixed->get_symbol(), {b, b}), modes[0]));
  const Term_* rd_rtz = m.make_equal(rd, modes[1]);
  const std::pair<const Term_*, const Term_*> rows[] = {
      {ra, m.get_false_term()},
      {rb, m.get_true_term()},
      {rc, m.get_true_term()},
      // The conflict "rd is no mode" has rd != RTZ on A's side: true would
      // leave B's three literals satisfiable with rd = RTZ.
      {rd, m.make_and(m.get_true_term(), m.make_not(rd_rtz))},
      {mixed, nullptr},
      {rm("r_unknown"), nullptr},
  };
  for (Alg alg : kAlgs) {
    for (bool eq_first : {false, true}) {
      FpIntervalInterpolator ip(&m, eq_first, alg);
      for (const auto& [term, want] : rows) {
        SCOPED_TRACE(term->to_str());
        Held lemma(new FpRoundingLemma(term));
        if (want) {
          EXPECT_EQ(ip.get_interpolant(&tc, lemma.get()), want);
        } else {
          EXPECT_EQ(error_of([&] { ip.get_interpolant(&tc, lemma.get()); }), "uncolorable rounding variable");
        }
      }
    }
  }
}

// The solver's own conflicts: interpolants under the three algorithms and
// both flags, each checked by z3.
class SolverItpTest : public ItpTest {
 protected:
  SolverItpTest() { cfg.proof_generation = true; }
  // Assumes the literals (A's then B's) and answers the conflict proof.
  Held refute(FpAcdclSolver& s, const std::vector<const Term_*>& as, const std::vector<const Term_*>& bs) {
    s.new_decision_level();
    for (const auto* side : {&as, &bs}) {
      for (const Term_* t : *side) {
        s.tell_atom(t);
        s.assume(mk_tlit(t));
      }
    }
    EXPECT_FALSE(s.check(false));
    for (const Term_* t : as) {
      tc.add_A_atom(t);
    }
    for (const Term_* t : bs) {
      tc.add_B_atom(t);
    }
    return Held(static_cast<FpIntervalProof*>(s.get_conflict_proof()));
  }
  void check_interpolant(const Term_* itp, const std::vector<const Term_*>& as, const std::vector<const Term_*>& bs,
                         const itp::TheoryAtomClassifier& cl) {
    checks.add(itp, as, bs, where);
    if (itp) {
      const int s = cl.classify(itp, false);
      EXPECT_TRUE(s == itp::AB_COMMON) << itp->to_str() << ": " << cl.to_str(s);
    }
  }
  void run_queries() { checks.run(); }
  Configuration cfg;
  ItpChecks checks{&m};
  std::string where;
};

TEST_F(SolverItpTest, InterpolantsOfIntervalConflictsHoldForZ3) {
  const Term_* rne = m.make_fprounding_even();
  // A: c = a + a, a >= 1; B: c < b, b <= 1.5.
  const std::vector<const Term_*> as = {m.make_fp_equal(c, m.make_fp_add(rne, a, a)), m.make_fp_le(num(1.0f), a)};
  const std::vector<const Term_*> bs = {m.make_fp_lt(c, b), m.make_fp_le(b, num(1.5f))};
  for (int gen : {1, 2, 3}) {
    cfg.theory.fp.acdcl_conflict_generalization = gen;
    FpAcdclSolver s(&cfg.theory.fp, &m);
    Held pr = refute(s, as, bs);
    ASSERT_NE(pr, nullptr);
    for (int mode = 0; mode < 6; ++mode) {
      where = "generalisation " + std::to_string(gen) + ", mode " + std::to_string(mode);
      cfg.theory.fp.interpolation_mode = mode;
      FpAcdclSolver fresh(&cfg.theory.fp, &m);
      check_interpolant(fresh.get_theory_interpolant(&tc, pr.get()), as, bs, tc);
      // Sides exchanged: B's literals as A.
      itp::TheoryAtomClassifier flipped = tc.flip();
      FpIntervalInterpolator ip(&m, mode % 2 == 0, kAlgs[mode / 2]);
      check_interpolant(ip.get_interpolant(&flipped, pr.get()), bs, as, flipped);
    }
  }
  run_queries();
}

// Modes fixed by rounding-mode equalities: the interval proof holds only
// under them. x = 1 + 2^-24 lies halfway between 1 and its successor: RNE
// rounds it to 1, RTP up.
TEST_F(SolverItpTest, SymbolicRoundingUnderLocalAndSharedModes) {
  const Term_* r = rm("r");
  const Term_* one = num(1.0f);
  const Term_* half_ulp = num(std::ldexp(1.0f, -24));
  const Term_* sum = m.make_fp_add(r, a, b);
  struct Case {
    const char* what;
    std::vector<const Term_*> as, bs;
    bool congruence = false;
  };
  const Case cases[] = {
      // r is A's alone: B sees only the sum c.
      {"local mode",
       {m.make_equal(r, m.make_fprounding_plus_inf()), m.make_fp_equal(a, one), m.make_fp_equal(b, half_ulp),
        m.make_fp_equal(c, sum)},
       {m.make_fp_le(c, one)}},
      // r is shared and fixed by A: B is satisfiable alone (with r = RTP),
      // so the interpolant must carry r = RNE.
      {"shared mode fixed by A",
       {m.make_equal(r, m.make_fprounding_even()), m.make_fp_le(a, c)},
       {m.make_fp_equal(a, one), m.make_fp_equal(b, half_ulp), m.make_fp_equal(c, sum), m.make_fp_lt(one, c)}},
      // The same fixed by B.
      {"shared mode fixed by B",
       {m.make_fp_equal(a, one), m.make_fp_equal(b, half_ulp), m.make_fp_equal(c, sum), m.make_fp_le(a, c)},
       {m.make_equal(r, m.make_fprounding_even()), m.make_fp_lt(one, c)}},
      // Two modes for one term: the rounding solver's congruence conflict.
      {"rounding equalities",
       {m.make_equal(r, m.make_fprounding_even()), m.make_fp_equal(c, sum)},
       {m.make_equal(r, rm("q")), m.make_equal(rm("q"), m.make_fprounding_zero()), m.make_fp_lt(one, c)},
       true},
  };
  for (const Case& k : cases) {
    FpAcdclSolver s(&cfg.theory.fp, &m);
    itp::AtomClassifier g2{&m};
    itp::TheoryAtomClassifier cl{&g2};
    s.new_decision_level();
    for (const auto* side : {&k.as, &k.bs}) {
      for (const Term_* t : *side) {
        s.tell_atom(t);
        s.assume(mk_tlit(t));
      }
    }
    ASSERT_FALSE(s.check(false)) << k.what;
    for (const Term_* t : k.as) {
      cl.add_A_atom(t);
    }
    for (const Term_* t : k.bs) {
      cl.add_B_atom(t);
    }
    Held pr(static_cast<FpIntervalProof*>(s.get_conflict_proof()));
    if (k.congruence) {
      ASSERT_NE(dynamic_cast<FpRoundingEqProof*>(pr.get()), nullptr) << k.what;
    } else {
      ASSERT_NE(dynamic_cast<FpIntervalSymbolicRounding*>(pr.get()), nullptr) << k.what;
    }
    for (int mode = 0; mode < 6; ++mode) {
      where = std::string(k.what) + ", mode " + std::to_string(mode);
      FpIntervalInterpolator ip(&m, mode % 2 == 0, kAlgs[mode / 2]);
      check_interpolant(ip.get_interpolant(&cl, pr.get()), k.as, k.bs, cl);
      if (k.congruence) {
        // The constants' six disequalities, made once, joined both sides.
        ASSERT_EQ(ip.rounding_equalities().size(), 6u);
        for (const Term_* eq : ip.rounding_equalities()) {
          EXPECT_EQ(cl.classify_atom(eq), itp::AB_COMMON) << eq->to_str();
        }
      }
    }
  }
  run_queries();
}

}  // namespace fpicinterpolator_test

namespace fpicinterpolator_test {

// The files of a directory, by name.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(SolverItpTest, CheckDumpsAreNumberedNewFilesThatZ3Refutes) {
  const Term_* rne = m.make_fprounding_even();
  const std::vector<const Term_*> as = {m.make_fp_equal(c, m.make_fp_add(rne, a, a)), m.make_fp_le(num(1.0f), a)};
  const std::vector<const Term_*> bs = {m.make_fp_lt(c, b), m.make_fp_le(b, num(1.5f))};
  FpAcdclSolver s(&cfg.theory.fp, &m);
  Held pr = refute(s, as, bs);
  ASSERT_NE(pr, nullptr);
  TeldTempDir dir("fpitp_dump");
  ASSERT_TRUE(dir.made());
  FpIntervalInterpolator ip(&m, false, itp::Interpolator::MCMILLAN);
  const Term_* itp = ip.get_interpolant(&tc, pr.get());
  ip.debug_dump_interpolation_check(pr.get(), itp, dir.str());
  ip.debug_dump_interpolation_check(pr.get(), itp, dir.str());
  const std::vector<std::string> names = files_in(dir.str());
  ASSERT_EQ(names.size(), 4u);
  // Two pairs, numbered n and n + 1 (n is 1 in a process of its own).
  const int n = std::stoi(names[0].substr(std::strlen("a_impl_itp_")));
  if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
    EXPECT_EQ(n, 1);  // the first dumps of this process
  }
  const std::vector<std::string> want = {
      "a_impl_itp_" + std::to_string(n) + ".smt2", "a_impl_itp_" + std::to_string(n + 1) + ".smt2",
      "b_and__itp_" + std::to_string(n) + ".smt2", "b_and__itp_" + std::to_string(n + 1) + ".smt2"};
  EXPECT_EQ(names, want);
  for (const std::string& f : names) {
    EXPECT_EQ(smt_test::run_solver_text("z3 -smt2 -t:10000", read_file(dir.file(f))), "unsat\n") << f;
  }
  // A planted link or an existing file is refused, never written through;
  // so is a directory that is not there.
  const std::string target = dir.file("target");
  { std::ofstream(target) << "keep\n"; }
  const std::string next = "a_impl_itp_" + std::to_string(n + 2) + ".smt2";
  ASSERT_EQ(::symlink(target.c_str(), dir.file(next).c_str()), 0);
  EXPECT_NE(error_of([&] { ip.debug_dump_interpolation_check(pr.get(), itp, dir.str()); }).find("cannot create"),
            std::string::npos);
  EXPECT_EQ(read_file(target), "keep\n");
  EXPECT_NE(
      error_of([&] { ip.debug_dump_interpolation_check(pr.get(), itp, dir.file("missing")); }).find("cannot create"),
      std::string::npos);
  // Nothing goes to the working directory unasked.
  EXPECT_EQ(error_of([&] { ip.debug_dump_interpolation_check(pr.get(), itp, ""); }),
            "no directory named for the interpolation check dump");
  // The check reads the colours of the proof's last interpolation.
  FpIntervalInterpolator fresh(&m, false, itp::Interpolator::MCMILLAN);
  EXPECT_EQ(error_of([&] { fresh.debug_dump_interpolation_check(pr.get(), itp, dir.str()); }), "uncolored proof");
}

TEST_F(SolverItpTest, QueryDumpsListEveryHypothesisAfterAnInterpolation) {
  const Term_* rne = m.make_fprounding_even();
  const Term_* both = m.make_fp_le(num(-8.0f), c);
  const std::vector<const Term_*> as = {m.make_fp_equal(c, m.make_fp_add(rne, a, a)), m.make_fp_le(num(1.0f), a)};
  const std::vector<const Term_*> bs = {m.make_fp_lt(c, b), m.make_fp_le(b, num(1.5f))};
  FpAcdclSolver s(&cfg.theory.fp, &m);
  Held pr = refute(s, as, bs);
  ASSERT_NE(pr, nullptr);
  // One more hypothesis, in both atom sets, joins the proof's leaves.
  tc.add_A_atom(both);
  tc.add_B_atom(both);
  proof::incref(pr.get());
  Held root(new FpIntervalRes(pr.get(), {{FpBoundLit{nullptr, mk_tlit(both)}, new FpIntervalHyp(mk_tlit(both))}}));
  TeldTempDir dir("fpitp_query");
  ASSERT_TRUE(dir.made());
  FpIntervalInterpolator ip(&m, false, itp::Interpolator::SYMMETRIC);
  ip.get_interpolant(&tc, root.get());
  const std::string path = dir.file("query.smt2");
  ip.debug_dump_interpolation_query(root.get(), path);
  const std::string text = read_file(path);
  // Group 1 holds A's hypotheses and the shared one, group 2 B's and the
  // shared one (the tracer closes group 1 with an assertion of true); then
  // the check and the query of group 1.
  std::size_t asserts = 0;
  for (std::size_t at = text.find("(assert"); at != std::string::npos; at = text.find("(assert", at + 1)) {
    ++asserts;
  }
  EXPECT_EQ(asserts, as.size() + bs.size() + 2 + 1) << text;
  const std::size_t g2 = text.find(".g2");
  ASSERT_NE(g2, std::string::npos) << text;
  EXPECT_NE(text.find("(check-sat)", g2), std::string::npos) << text;
  EXPECT_NE(text.find("(get-interpolant (.g1))"), std::string::npos) << text;
  // The file is made new: a second dump to the same name is refused.
  EXPECT_NE(error_of([&] { ip.debug_dump_interpolation_query(root.get(), path); }).find("cannot create"),
            std::string::npos);
  EXPECT_EQ(read_file(path), text);
}

}  // namespace fpicinterpolator_test

namespace fpicinterpolator_test {

TEST_F(SolverItpTest, AnEqualityOfTwoModeConstantsIsItsOwnProof) {
  // The literal alone is false: before, its conflict carried no proof and
  // every interpolation request over it failed.
  const Term_* bad = m.make_equal(m.make_fprounding_zero(), m.make_fprounding_plus_inf());
  const Term_* other = m.make_fp_le(a, c);
  for (bool bad_in_a : {true, false}) {
    FpAcdclSolver s(&cfg.theory.fp, &m);
    itp::AtomClassifier g2{&m};
    itp::TheoryAtomClassifier cl{&g2};
    const std::vector<const Term_*> as = bad_in_a ? std::vector<const Term_*>{bad, other} : std::vector{other};
    const std::vector<const Term_*> bs =
        bad_in_a ? std::vector<const Term_*>{m.make_fp_le(c, b)} : std::vector<const Term_*>{bad, m.make_fp_le(c, b)};
    s.new_decision_level();
    for (const auto* side : {&as, &bs}) {
      for (const Term_* t : *side) {
        s.tell_atom(t);
        s.assume(mk_tlit(t));
        if (side == &as) {
          cl.add_A_atom(t);
        } else {
          cl.add_B_atom(t);
        }
      }
    }
    ASSERT_FALSE(s.check(false));
    Held pr(static_cast<FpIntervalProof*>(s.get_conflict_proof()));
    ASSERT_NE(pr, nullptr);
    for (int mode = 0; mode < 6; ++mode) {
      where = std::string(bad_in_a ? "in A" : "in B") + ", mode " + std::to_string(mode);
      FpIntervalInterpolator ip(&m, mode % 2 == 0, kAlgs[mode / 2]);
      check_interpolant(ip.get_interpolant(&cl, pr.get()), as, bs, cl);
    }
  }
  run_queries();
}

}  // namespace fpicinterpolator_test
