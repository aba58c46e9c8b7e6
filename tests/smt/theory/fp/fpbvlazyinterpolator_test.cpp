// Interpolants of the lazy floating-point solver's conflicts: equality
// substitution first in even modes, else the conflict re-proved by a
// temporary interval search; every interpolant checked by z3 (A implies I,
// I and B unsatisfiable, I over shared symbols); the three failures, after
// which nothing of the query is left (the sanitizer build reports a
// temporary solver or configuration that outlives its query).

#include "smt/terms/utils/configuration.h"
#include "smt/itp/classifier.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fp/fpbvlazyinterpolator.h"
#include "smt/theory/fp/fpbvlazysolver.h"
#include "smt/theory/itp_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zolt::fp {
namespace {

std::string lazy_error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no error>";
}

class LazyItpTest : public ::testing::Test {
 protected:
  LazyItpTest() { cfg.proof_generation = true; }
  const Term_* fp16(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_fp_type(5, 10))); }
  const Term_* half(uint32_t bits) { return m.make_fp_bits_number(QNumber(long(bits)), 5, 10); }

  // The lazy solver's conflict proof of A's and B's literals, their atoms
  // classified on their sides.
  std::unique_ptr<FpBvProof> refute(FpBvLazySolver& s, const std::vector<const Term_*>& as,
                                    const std::vector<const Term_*>& bs) {
    for (const auto* side : {&as, &bs}) {
      for (const Term_* t : *side) {
        s.tell_atom(t);
        s.assume(mk_tlit(t));
      }
    }
    EXPECT_FALSE(s.check(false));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    for (const Term_* t : as) {
      tc.add_A_atom(t);
    }
    for (const Term_* t : bs) {
      tc.add_B_atom(t);
    }
    return std::unique_ptr<FpBvProof>(dynamic_cast<FpBvProof*>(s.get_conflict_proof()));
  }
  void check(const Term_* itp, const std::vector<const Term_*>& as, const std::vector<const Term_*>& bs,
             const std::string& where) {
    checks.add(itp, as, bs, where);
    if (itp) {
      EXPECT_EQ(tc.classify(itp, false), itp::AB_COMMON) << where << ": " << itp->to_str();
    }
  }
  void run_queries() { checks.run(); }

  Configuration cfg;
  TermManager m;
  itp::AtomClassifier groups{&m};
  itp::TheoryAtomClassifier tc{&groups};
  ItpChecks checks{&m};
  const Term_* a = fp16("a");
  const Term_* b = fp16("b");
  const Term_* c = fp16("c");
  const Term_* one = half(0x3c00);
};

TEST_F(LazyItpTest, ConflictsReprovedByTheIntervalSearchInEveryMode) {
  // A: c = a + a, a >= 1; B: c < b, b <= 1.5.
  const std::vector<const Term_*> as = {m.make_fp_equal(c, m.make_fp_add(m.make_fprounding_even(), a, a)),
                                        m.make_fp_le(one, a)};
  const std::vector<const Term_*> bs = {m.make_fp_lt(c, b), m.make_fp_le(b, half(0x3e00))};
  for (int mode = 0; mode < 6; ++mode) {
    cfg.theory.fp.interpolation_mode = mode;
    FpBvLazySolver s(&cfg.theory.fp, &m);
    std::unique_ptr<FpBvProof> p = refute(s, as, bs);
    ASSERT_NE(p, nullptr);
    check(s.get_theory_interpolant(&tc, p.get()), as, bs, "mode " + std::to_string(mode));
    // A second query of the same solver builds its own interval solver.
    check(s.get_theory_interpolant(&tc, p.get()), as, bs, "again, mode " + std::to_string(mode));
  }
  run_queries();
}

TEST_F(LazyItpTest, EvenModesTryEqualitySubstitutionFirst) {
  // A: 1 <= a, a = c; B: c < 1. Substitution gives 1 <= c at once; the
  // odd mode reaches the same through the interval proof.
  const Term_* eq = m.make_equal(a, c);
  const std::vector<const Term_*> as = {m.make_fp_le(one, a), eq};
  const std::vector<const Term_*> bs = {m.make_fp_lt(c, one)};
  FpBvLazySolver s(&cfg.theory.fp, &m);
  std::unique_ptr<FpBvProof> p = refute(s, as, bs);
  ASSERT_NE(p, nullptr);
  for (bool eq_first : {true, false}) {
    FpLazyBvInterpolator ip(&m, eq_first, itp::Interpolator::MCMILLAN);
    const Term_* got = ip.get_interpolant(&tc, p.get());
    check(got, as, bs, eq_first ? "even" : "odd");
    if (eq_first) {
      EXPECT_EQ(got, ip.get_eq_interpolant(p.get()));
    }
  }
  run_queries();
}

TEST_F(LazyItpTest, FailuresLeaveNothingBehind) {
  // A literal the classifier does not know stops equality substitution;
  // no interval attempt is made then.
  const Term_* lt = m.make_fp_lt(a, one);
  FpBvProof unknown;
  unknown.lits = {mk_tlit(lt)};
  FpLazyBvInterpolator even(&m, true, itp::Interpolator::MCMILLAN);
  EXPECT_EQ(lazy_error_of([&] { even.get_interpolant(&tc, &unknown); }), "bad status hyp");
  // A "conflict" that holds at a = 0: the interval search finds it
  // satisfiable.
  tc.add_A_atom(lt);
  FpLazyBvInterpolator odd(&m, false, itp::Interpolator::SYMMETRIC);
  EXPECT_EQ(lazy_error_of([&] { odd.get_interpolant(&tc, &unknown); }), "Impossible to get an unsat proof with ACDCL");
  // The interval solver's own errors pass through: an operation it does
  // not cover.
  FpBvProof unsupported;
  const Term_* isneg = m.make_fp_isneg(a);
  tc.add_A_atom(isneg);
  unsupported.lits = {mk_tlit(isneg), mk_tlit(m.make_fp_le(one, a))};
  tc.add_B_atom(m.make_fp_le(one, a));
  EXPECT_NE(lazy_error_of([&] { odd.get_interpolant(&tc, &unsupported); }), "<no error>");
  // After the failures the same interpolator answers a real conflict.
  FpBvProof plain;
  const Term_* ge = m.make_fp_le(one, a);
  plain.lits = {mk_tlit(lt), mk_tlit(ge)};
  check(odd.get_interpolant(&tc, &plain), {lt}, {ge}, "after the failures");
  run_queries();
}

}  // namespace
}  // namespace zolt::fp
