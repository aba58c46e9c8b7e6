// The lazy floating-point solver against its inner bit-vector solver: atoms
// queued until a complete check, conflicts mapped back to the main atoms,
// the inner solver back at level 0 after every check (a terminated one
// included), theory equalities and their conflicts, model values, levels,
// proofs and their export, statistics and the refusals.

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/proofmanager.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/theory/fp/fpbvlazysolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zolt::fp {
namespace {

// Each test drives an FpBvLazySolver through tell_atom, assume, check and get_conflict, using
// small half-precision facts whose answers can be worked out by hand. The fixture holds the
// configuration, term manager and simplifier that the solver works with, and make() replaces the
// solver when another bit-blast mode is wanted. LazyWhyEq supplies equalities with a known reason,
// and StopTest interrupts a check on demand. Most tests alternate satisfiable and conflicting
// checks on one solver, so state left over from one check shows up as a wrong answer in the next.
class LazyWhyEq : public TheoryEq {
 public:
  LazyWhyEq(const Term_* a, const Term_* b, TheoryLit why) : TheoryEq(a, b), why_(why) {}
  // The explanation is the single literal given at construction, so a conflict that uses this
  // equality must name that literal in its place. The proof argument is left untouched.
  bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof**) override {
    out.push_back(why_);
    return true;
  }
  // The copy carries the reason too, so it can still explain itself after the stack-allocated
  // original is gone.
  TheoryEq* new_copy() const override { return new LazyWhyEq(lhs_, rhs_, why_); }

 private:
  TheoryLit why_;
};

// Stops every computation that polls it while armed.
class StopTest : public TerminationTest {
 public:
  bool operator()() const override {
    if (armed) {
      // The stop leaves by exception, not by returning true, so check() is abandoned midway and
      // gives no answer.
      throw terminated();
    }
    return false;
  }
  bool armed = false;
};

class FpLazyTest : public ::testing::Test {
 protected:
  FpLazyTest() {
    m.set_simplifier(&simp);
    make(1);
  }
  // The solver goes first, while the manager and configuration it was given are still alive. simp
  // is destroyed before m, so m must drop its pointer to it here.
  ~FpLazyTest() override {
    solver.reset();
    m.set_simplifier(nullptr);
  }

  // The old solver is destroyed before the settings change, and the mode is written before the new
  // solver is built from them.
  void make(int mode) {
    solver.reset();
    cfg.theory.fp.mode = 0;
    cfg.theory.fp.bv.bit_blast_mode = mode;
    solver = std::make_unique<FpBvLazySolver>(&cfg.theory.fp, &m);
  }
  const Term_* fp16(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_fp_type(5, 10))); }
  // The pattern has 1 sign, 5 exponent and 10 fraction bits, with exponent bias 15. 0x3c00 has
  // exponent field 15 and fraction 0, giving 1.0; 0x4000 has field 16, giving 2.0.
  const Term_* half(uint32_t bits) { return m.make_fp_bits_number(QNumber(long(bits)), 5, 10); }
  const Term_* rne() { return m.make_fprounding_even(); }
  const Term_* boolean(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_bool_type())); }
  // A failed ASSERT returns from this helper only; the calling test goes on.
  void tell(std::initializer_list<const Term_*> atoms) {
    for (const Term_* a : atoms) {
      ASSERT_EQ(solver->tell_atom(a), std::make_pair(true, true));
    }
  }
  std::string calls() const {
    for (const auto& s : solver->get_stats()) {
      if (s.first == "fpbv calls") {
        return s.second;
      }
    }
    // Differs from "0", so a missing statistic cannot pass for a count of zero.
    return "none";
  }

  Configuration cfg;
  TermManager m;
  StdTermSimplifier simp{&m};
  std::unique_ptr<FpBvLazySolver> solver;
};

TEST_F(FpLazyTest, CompleteChecksSolveTheAssumedAtomsInEveryMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    make(mode);
    const Term_* x = fp16("x");
    const Term_* y = fp16("y");
    const Term_* two = half(0x4000);
    // Doubling is exact here unless it overflows, so x = 1.0 is the only solution and the model
    // value below can be checked exactly.
    const Term_* doubled = m.make_fp_equal(m.make_fp_add(rne(), x, x), two);
    const Term_* lt = m.make_fp_lt(x, y);
    const Term_* gt = m.make_fp_lt(y, x);
    tell({doubled, lt, gt});
    // has_atom reports encoded atoms, not merely told ones.
    EXPECT_FALSE(solver->has_atom(doubled));
    solver->assume(mk_tlit(doubled));
    solver->assume(mk_tlit(lt));
    // An approximate check encodes nothing and counts no call.
    EXPECT_TRUE(solver->check(true));
    EXPECT_FALSE(solver->has_atom(doubled));
    EXPECT_EQ(calls(), "0");
    ASSERT_TRUE(solver->check(false));
    EXPECT_EQ(calls(), "1");
    EXPECT_TRUE(solver->has_atom(doubled));
    EXPECT_TRUE(solver->has_constraint(lt));
    EXPECT_EQ(solver->get_model_value(x), half(0x3c00));  // 1.0
    EXPECT_EQ(solver->get_model_value(two), two);
    // gt gets a level of its own, so it can be withdrawn later while doubled and lt stay assumed
    // at level 0.
    solver->new_decision_level();
    solver->assume(mk_tlit(gt));
    ASSERT_FALSE(solver->check(false));
    std::vector<TheoryLit> conflict;
    solver->get_conflict(conflict);
    // Main atoms, as assumed, the contradictory pair among them.
    const std::vector<TheoryLit> assumed{mk_tlit(doubled), mk_tlit(lt), mk_tlit(gt)};
    // The conflict need not be minimal: doubled may appear in it, but nothing that was not
    // assumed.
    for (TheoryLit l : conflict) {
      EXPECT_NE(std::find(assumed.begin(), assumed.end(), l), assumed.end());
    }
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), mk_tlit(lt)), conflict.end());
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), mk_tlit(gt)), conflict.end());
    // Backtracking to the current level or above removes nothing.
    solver->cancel_until(1);
    EXPECT_TRUE(solver->has_constraint(gt));
    solver->cancel_until(0);
    EXPECT_FALSE(solver->has_constraint(gt));
    EXPECT_TRUE(solver->check(false));
    // Three complete checks since make(): satisfiable, conflicting, satisfiable. The approximate
    // one is not counted.
    EXPECT_EQ(calls(), "3");
  }
}

TEST_F(FpLazyTest, EveryCheckLeavesTheInnerSolverAtLevelZero) {
  const Term_* x = fp16("x");
  // x < 1.0 and 2.0 < x exclude each other, but each is satisfiable alone. A literal left over
  // from an earlier check therefore turns a later answer false.
  const Term_* lt = m.make_fp_lt(x, half(0x3c00));
  const Term_* gt = m.make_fp_lt(half(0x4000), x);
  tell({lt, gt});
  solver->new_decision_level();
  solver->assume(mk_tlit(lt));
  solver->assume(mk_tlit(gt));
  StopTest stop;
  solver->set_termination_test(&stop);
  stop.armed = true;
  EXPECT_THROW(solver->check(false), TerminationTest::terminated);
  stop.armed = false;
  // Left at the check's level, the inner solver would still assume both.
  solver->cancel_until(0);
  solver->new_decision_level();
  solver->assume(mk_tlit(gt));
  EXPECT_TRUE(solver->check(false));
  solver->assume(mk_tlit(lt));
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  // Neither literal is contradictory alone, so a correct conflict needs both.
  EXPECT_EQ(conflict.size(), 2u);
  solver->cancel_until(0);
  solver->assume(mk_tlit(lt));
  // The same test after an ordinary conflict: a leftover gt would make this fail.
  EXPECT_TRUE(solver->check(false));
}

TEST_F(FpLazyTest, TheoryEqualitiesAndTheirConflicts) {
  const Term_* x = fp16("x");
  const Term_* y = fp16("y");
  const Term_* lt = m.make_fp_lt(x, y);
  const TheoryLit why = mk_tlit(boolean("why"));
  tell({lt});
  LazyWhyEq early(x, y, why);
  EXPECT_TRUE(solver->assume(&early));
  // Neither side has been announced as an interface term yet, so the equality is accepted but not
  // kept as a constraint.
  EXPECT_FALSE(solver->has_constraint(make_interface_equality(&m, x, y)));
  solver->notify_interface_term(x);
  solver->notify_interface_term(y);
  EXPECT_TRUE(solver->has_alien_terms());
  solver->new_decision_level();
  solver->assume(mk_tlit(lt));
  LazyWhyEq eq(x, y, why);
  EXPECT_TRUE(solver->assume(&eq));
  ASSERT_FALSE(solver->check(false));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  std::sort(conflict.begin(), conflict.end());
  // x < y contradicts x = y, and the equality is reported through its reason, not as an atom of
  // its own. Both vectors are sorted because the order of literals is not fixed.
  std::vector<TheoryLit> expected{mk_tlit(lt), why};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(conflict, expected);
  solver->cancel_until(0);
  EXPECT_TRUE(solver->check(false));
  // Equal only if 1.0 = 2.0: answered by assume itself.
  LazyWhyEq wrong(half(0x3c00), half(0x4000), why);
  EXPECT_FALSE(solver->assume(&wrong));
  // The refused assume leaves its conflict pending, and the next check reports it.
  EXPECT_FALSE(solver->check(false));
  conflict.clear();
  solver->get_conflict(conflict);
  EXPECT_EQ(conflict, std::vector<TheoryLit>{why});
  // Reading the conflict used it up, and the refused equality was not kept, so no backtracking is
  // needed.
  EXPECT_TRUE(solver->check(false));
}

TEST_F(FpLazyTest, ProofsAreExportedAsOneStepAndSplittingIsRefused) {
  const Term_* x = fp16("x");
  const Term_* a = m.make_fp_isnan(x);
  // A NaN is unordered, so x < 1.0 is false whenever isNaN(x) holds.
  const Term_* b = m.make_fp_lt(x, half(0x3c00));
  tell({a, b});
  solver->assume(mk_tlit(a));
  solver->assume(mk_tlit(b));
  ASSERT_FALSE(solver->check(false));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  EXPECT_EQ(solver->get_conflict_proof(), nullptr);
  cfg.proof_generation = true;
  // Both literals were assumed at level 0 and survive this call, so the next check finds the
  // conflict again, now with proof generation on.
  solver->cancel_until(0);
  ASSERT_FALSE(solver->check(false));
  conflict.clear();
  solver->get_conflict(conflict);
  proof::Proof* p = solver->get_conflict_proof();
  ASSERT_NE(dynamic_cast<FpBvProof*>(p), nullptr);
  // The first call handed the proof over, so a second gets null and the test must release p
  // itself.
  EXPECT_EQ(solver->get_conflict_proof(), nullptr);
  {
    ProofManager pm(&m, nullptr, nullptr, nullptr);
    ExternalProof* x1 = solver->get_external_proof(&pm, p);
    EXPECT_STREQ(x1->get_name(), "fp-conflict");
    EXPECT_EQ(x1->get_arity(), 2u);
    // Exporting the same proof again gives the same object, not a second copy.
    EXPECT_EQ(solver->get_external_proof(&pm, p), x1);
    itp::EqItpMap eqs(&m);
    try {
      solver->split_mixed_proof(nullptr, p, eqs);
      ADD_FAILURE() << "no error";
    } catch (const TheorySolver::error& e) {
      EXPECT_STREQ(e.what(), "FpBvLazySolver::split_mixed_proof unimplemented");
    }
    // A plain Proof is not an FpBvProof, so both export and interpolation must refuse it.
    proof::Held<> other(new proof::Proof());
    EXPECT_THROW(solver->get_external_proof(&pm, other.get()), TheorySolver::error);
    EXPECT_THROW(solver->get_theory_interpolant(nullptr, other.get()), TheorySolver::error);
  }
  proof::release(p);
}

TEST_F(FpLazyTest, StatisticsRetractionAndRefusals) {
  const Term_* x = fp16("x");
  const Term_* a = m.make_fp_isinf(x);
  const Term_* b = m.make_fp_isneg(x);
  tell({a, b});
  solver->assume(mk_tlit(a));
  ASSERT_TRUE(solver->check(false));
  std::vector<std::string> names;
  for (const auto& s : solver->get_stats()) {
    names.push_back(s.first);
  }
  // Comparing whole vectors fixes the order of the statistics as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"fpbv num sat vars", "fpbv num sat clauses", "fpbv dpll restarts",
                                             "fpbv dpll decisions", "fpbv dpll propagations", "fpbv dpll conflicts",
                                             "fpbv calls"}));
  solver->cancel_until(0);
  // b is still queued, a encoded: both go.
  solver->retract_atom(b);
  solver->retract_atom(a);
  EXPECT_FALSE(solver->has_atom(a));
  EXPECT_TRUE(solver->check(false));
  const Term_* i = m.make_constant(m.make_symbol("i", m.get_int_type()));
  // An integer atom is turned down with both flags false, where tell() expects both true.
  EXPECT_EQ(solver->tell_atom(m.make_leq(i, m.make_number(0))), std::make_pair(false, false));
  // The combination hooks are called through the listener interface; this solver refuses the three
  // calls below by throwing.
  FpBvCombListener& listener = *solver;
  EXPECT_THROW(listener.set_fp_bv_combination(nullptr), Exception);
  std::vector<bv::BvLit> bits;
  EXPECT_THROW(listener.fp_bv_comb_get_bits(x, bits), Exception);
  EXPECT_THROW(listener.fp_bv_comb_notify_tell(x), Exception);
}

}  // namespace
}  // namespace zolt::fp
