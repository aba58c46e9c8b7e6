// The LA theory solver driven directly: atoms and their constraints,
// interface equalities, checks, conflicts and explanations, split lemmas
// and polarity filtering, decision levels, retraction, the EUF fragment,
// model values and model comparison.
#include "smt/itp/classifier.h"
#include "smt/dpll/theory_test_util.h"

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/theorycombinationproof.h"
#include "smt/theory/la/lasolverinterface.h"
#include "smt/terms/polaritychecker.h"

#include <algorithm>
#include <memory>

using namespace theory_test;
using zolt::LaSolverInterface;
using zolt::mk_tlit;
using zolt::QNumber;

namespace {

class LaIfaceTest : public ::testing::Test {
 protected:
  Terms t;
  zolt::Configuration cfg;
  std::unique_ptr<LaSolverInterface> la;
  const Term_* x = t.cnst("x", t.R);
  const Term_* y = t.cnst("y", t.R);

  void make() { la = std::make_unique<LaSolverInterface>(&cfg.theory.la, &t.m); }
  const Term_* num(long n) { return t.m.make_number(n); }
  const Term_* leq(const Term_* a, const Term_* b) { return t.m.make_leq(a, b); }
  const Term_* eq(const Term_* a, const Term_* b) { return t.m.make_equal(a, b); }
  const Term_* plus(const Term_* a, const Term_* b) { return t.m.make_plus(a, b); }
  const Term_* times(long k, const Term_* a) { return t.m.make_times(num(k), a); }
  void tell(const Term_* a) { ASSERT_EQ(la->tell_atom(a), std::make_pair(true, true)) << a->to_str(); }
  // The constraints the simplex holds pushed, in push order.
  std::vector<int> stack() const {
    std::vector<int> s;
    // An equality bound is pushed as two entries of one constraint.
    for (auto it = la->la_solver->constraint_stack_begin(); it != la->la_solver->constraint_stack_end(); ++it) {
      if (s.empty() || s.back() != it->first) {
        s.push_back(it->first);
      }
    }
    return s;
  }
  int constraint(const Term_* atom, bool neg = false) { return la->mapper.lit_to_constraint(mk_tlit(atom, neg)); }
  // The next implied literal of atom, tlit_Undef when none comes; the
  // reading stops there, so that the literal is the last one reported.
  zolt::TheoryLit next_implied_of(const Term_* atom) {
    for (zolt::TheoryLit l = la->get_next_implied(); l != zolt::tlit_Undef; l = la->get_next_implied()) {
      if (zolt::tlit_atom(l) == atom) {
        return l;
      }
    }
    return zolt::tlit_Undef;
  }
};

TEST_F(LaIfaceTest, AtomsWithoutVariablesGiveUnitLemmasAndForeignAtomsAreRefused) {
  make();
  const Term_* p = t.cnst("p", t.B);
  EXPECT_EQ(la->tell_atom(p), std::make_pair(false, false));
  EXPECT_EQ(la->tell_atom(t.pred("q", t.cnst("u", t.U))), std::make_pair(false, false));
  EXPECT_TRUE(la->told_atoms.empty());
  const Term_* yes;
  const Term_* no;
  {
    zolt::TermManager::SimplifySwitch off(t.m, false);
    yes = leq(num(3), num(5));
    no = leq(num(5), num(3));
  }
  tell(yes);
  tell(no);
  ASSERT_TRUE(la->has_lemmas());
  std::vector<zolt::TheoryLit> lits;
  // Newest first: the negated 5 <= 3, then the positive 3 <= 5.
  zolt::TheoryLemmaInfo info = la->get_lemma(lits);
  EXPECT_EQ(lits, std::vector<zolt::TheoryLit>{mk_tlit(no, true)});
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(info.source_term, nullptr);
  la->get_lemma(lits);
  EXPECT_EQ(lits, std::vector<zolt::TheoryLit>{mk_tlit(yes)});
  EXPECT_FALSE(la->has_lemmas());
}

TEST_F(LaIfaceTest, EqualitiesAreSplitOrKeepTheirDisequality) {
  // Defaults: even a rational equality is split and owns one constraint.
  make();
  const Term_* e = eq(x, y);
  tell(e);
  EXPECT_EQ(la->split_info.find(e)->second, 1u);
  EXPECT_NE(constraint(e), 0);
  EXPECT_EQ(constraint(e, true), 0);
  // Without split_rat_eq the negation is a disequality constraint.
  cfg.theory.la.split_rat_eq = false;
  make();
  tell(e);
  EXPECT_EQ(la->split_info.count(e), 0u);
  EXPECT_NE(constraint(e, true), 0);
  EXPECT_TRUE(la->eqs_to_split.empty());
}

TEST_F(LaIfaceTest, ANegativeEqualityGetsItsSplitLemmaAfterAConsistentCheck) {
  make();
  const Term_* e = eq(x, y);
  const Term_* xy = leq(x, y);
  tell(xy);
  tell(e);
  EXPECT_TRUE(la->assume(mk_tlit(e, true)));
  EXPECT_TRUE(stack().empty()) << "the negation of a split equality never reaches the simplex";
  ASSERT_TRUE(la->check(false));
  ASSERT_TRUE(la->has_lemmas());
  std::vector<zolt::TheoryLit> lits;
  zolt::TheoryLemmaInfo info = la->get_lemma(lits);
  const Term_* yx = leq(y, x);
  EXPECT_EQ(lits, (std::vector<zolt::TheoryLit>{mk_tlit(e), mk_tlit(xy, true), mk_tlit(yx, true)}));
  EXPECT_EQ(info.lemma, e);
  EXPECT_EQ(info.flags, 15u);
  EXPECT_EQ(info.source_term, e);
  // x <= y was told before: only y <= x is a child of the equality.
  EXPECT_EQ(la->split_atoms.count(mk_tlit(xy)), 0u);
  EXPECT_EQ(la->split_atoms.count(mk_tlit(yx)), 1u);
  EXPECT_EQ(la->split_info.find(yx)->second, reinterpret_cast<uintptr_t>(e));
  EXPECT_EQ(la->get_stats()[0], std::make_pair(std::string("num equalities split"), std::string("1")));
  // Dropped lemmas come back, once however often they are dropped.
  la->retract_lemma(const_cast<Term_*>(e));
  la->retract_lemma(const_cast<Term_*>(e));
  EXPECT_EQ(la->eqs_to_split.atoms, std::vector<const Term_*>{e});
  // After a failed check no split lemma is offered.
  tell(leq(x, num(0)));
  tell(leq(num(1), x));
  EXPECT_TRUE(la->assume(mk_tlit(leq(x, num(0)))));
  la->assume(mk_tlit(leq(num(1), x)));
  EXPECT_FALSE(la->check(true));
  EXPECT_FALSE(la->has_lemmas());
}

TEST_F(LaIfaceTest, APositiveOnlyEqualityIsNeverSplit) {
  zolt::PolarityChecker pc(&t.m);
  const Term_* e = eq(x, y);
  pc.add_formula(e);
  make();
  la->set_polarity_checker(&pc);
  tell(e);
  EXPECT_EQ(la->split_info.find(e)->second, 3u);
  EXPECT_TRUE(la->assume(mk_tlit(e, true)));
  EXPECT_TRUE(la->check(false));
  EXPECT_FALSE(la->has_lemmas());
  // Without filtering it is split at once.
  cfg.theory.la.pure_equality_filtering = false;
  make();
  la->set_polarity_checker(&pc);
  tell(e);
  EXPECT_TRUE(la->has_lemmas());
}

TEST_F(LaIfaceTest, ConflictsAndLongExplanations) {
  make();
  // x1..x11 <= 0 imply x1 + ... + x11 <= 0 with an 11-literal reason.
  std::vector<const Term_*> bounds;
  const Term_* sum = nullptr;
  for (int i = 1; i <= 11; ++i) {
    const Term_* xi = t.cnst(std::string("x").append(std::to_string(i)).c_str(), t.R);
    bounds.push_back(leq(xi, num(-1)));
    sum = sum ? plus(sum, xi) : xi;
  }
  const Term_* big = leq(sum, num(0));
  for (const Term_* b : bounds) {
    tell(b);
  }
  tell(big);
  for (const Term_* b : bounds) {
    ASSERT_TRUE(la->assume(mk_tlit(b)));
  }
  ASSERT_TRUE(la->check(true));
  const zolt::TheoryLit implied = next_implied_of(big);
  ASSERT_EQ(implied, mk_tlit(big));
  // Refused, then given from the cached reason (a second look once
  // swapped the emptied simplex entry back and explained by nothing).
  std::vector<zolt::TheoryLit> out;
  EXPECT_FALSE(la->get_explanation(implied, false, out));
  ASSERT_TRUE(la->get_explanation(implied, true, out));
  std::vector<zolt::TheoryLit> want;
  for (const Term_* b : bounds) {
    want.push_back(mk_tlit(b));
  }
  std::sort(out.begin(), out.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(out, want);
  // A plain conflict comes back as the literals of its row.
  make();
  const Term_* a1 = leq(plus(x, y), num(0));
  const Term_* a2 = leq(num(1), x);
  const Term_* a3 = leq(num(1), y);
  for (const Term_* a : {a1, a2, a3}) {
    tell(a);
    ASSERT_TRUE(la->assume(mk_tlit(a)));
  }
  ASSERT_FALSE(la->check(false));
  la->get_conflict(out);
  std::sort(out.begin(), out.end());
  want = {mk_tlit(a1), mk_tlit(a2), mk_tlit(a3)};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(out, want);
}

TEST_F(LaIfaceTest, InterfaceEqualitiesWaitForSharedTermsAndFalseOnesConflict) {
  make();
  tell(leq(x, num(0)));
  zolt::TheoryEq teq(num(1), num(2));
  EXPECT_TRUE(la->assume(&teq));
  EXPECT_TRUE(la->teq_info.empty());
  EXPECT_FALSE(la->eq_conflicts.failed());
  // f(x) is a term another theory may equate.
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({t.R}, t.R));
  const Term_* fx = t.m.make_term(f, {x});
  const Term_* shared = leq(fx, num(3));
  tell(shared);
  EXPECT_TRUE(la->uses_shared_terms);
  EXPECT_FALSE(la->assume(&teq));
  EXPECT_FALSE(la->check(true));
  EXPECT_FALSE(la->check(false));
  la->cancel_until(0);
  EXPECT_TRUE(la->check(false));
  // A real one gets an internal constraint, pushed at once.
  zolt::TheoryEq fxy(fx, y);
  EXPECT_TRUE(la->assume(&fxy));
  EXPECT_EQ(la->teq_info.size(), 1u);
  EXPECT_EQ(stack().size(), 1u);
  EXPECT_TRUE(la->check(false));
  // Retracting the atom that made terms shared silences them again (the
  // interface equality made after it goes with it).
  la->cancel_until(0);
  la->retract_atom(shared);
  EXPECT_FALSE(la->uses_shared_terms);
  EXPECT_TRUE(la->teq_info.empty());
  EXPECT_TRUE(la->assume(&fxy));
  EXPECT_TRUE(la->teq_info.empty());
}

// An equality another theory derived from two literals, with a proof.
class LaIfaceDerivedEq : public zolt::TheoryEq {
 public:
  LaIfaceDerivedEq(const Term_* a, const Term_* b, std::vector<zolt::TheoryLit> why)
      : TheoryEq(a->get_id() <= b->get_id() ? a : b, a->get_id() <= b->get_id() ? b : a), why_(std::move(why)) {}
  bool explain(std::vector<zolt::TheoryLit>& out, zolt::dpll::proof::TheoryProof** proof) override {
    out.insert(out.end(), why_.begin(), why_.end());
    if (proof) {
      *proof = new zolt::dpll::proof::TheoryProof(nullptr, nullptr);
    }
    return true;
  }
  TheoryEq* new_copy() const override { return new LaIfaceDerivedEq(lhs_, rhs_, why_); }
  void destroy() override { delete this; }

 private:
  std::vector<zolt::TheoryLit> why_;
};

TEST_F(LaIfaceTest, AConflictThroughAnInterfaceEqualityNamesItsReasons) {
  cfg.proof_generation = true;
  make();
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({t.R}, t.R));
  const Term_* fx = t.m.make_term(f, {x});
  const Term_* b1 = leq(fx, num(0));
  const Term_* b2 = leq(num(1), y);
  for (const Term_* b : {b1, b2}) {
    tell(b);
    ASSERT_TRUE(la->assume(mk_tlit(b)));
  }
  const Term_* p = t.cnst("p", t.B);
  const Term_* q = t.cnst("q", t.B);
  LaIfaceDerivedEq deq(fx, y, {mk_tlit(p), mk_tlit(q, true)});
  const bool pushed = la->assume(&deq);
  EXPECT_FALSE(pushed && la->check(false));
  std::vector<zolt::TheoryLit> out;
  la->get_conflict(out);
  std::vector<zolt::TheoryLit> want{mk_tlit(b1), mk_tlit(b2), mk_tlit(p), mk_tlit(q, true)};
  std::sort(out.begin(), out.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(out, want);
  zolt::proof::Proof* pr = la->get_conflict_proof();
  EXPECT_NE(dynamic_cast<zolt::proof::TheoryCombinationChain*>(pr), nullptr);
  zolt::proof::release(pr);
  // Backtracking keeps the internal constraint for the same equality.
  la->cancel_until(0);
  const std::size_t constraints = la->teq_of_constraint.size();
  EXPECT_FALSE(la->assume(&deq) && la->check(false));
  EXPECT_EQ(la->teq_of_constraint.size(), constraints);
}

TEST_F(LaIfaceTest, AnImplicationThroughAnInterfaceEqualityNamesItsReasons) {
  cfg.proof_generation = true;
  make();
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({t.R}, t.R));
  const Term_* fx = t.m.make_term(f, {x});
  // y - f(x) <= 1 holds once f(x) = y does.
  const Term_* a = leq(y, plus(fx, num(1)));
  tell(a);
  const Term_* p = t.cnst("p", t.B);
  const Term_* q = t.cnst("q", t.B);
  LaIfaceDerivedEq deq(fx, y, {mk_tlit(p), mk_tlit(q, true)});
  ASSERT_TRUE(la->assume(&deq));
  ASSERT_TRUE(la->check(true));
  const zolt::TheoryLit implied = next_implied_of(a);
  ASSERT_EQ(implied, mk_tlit(a));
  std::vector<zolt::TheoryLit> want{mk_tlit(p), mk_tlit(q, true)};
  std::sort(want.begin(), want.end());
  // The second explanation reads the cached reason and its chain.
  for (int round = 0; round < 2; ++round) {
    std::vector<zolt::TheoryLit> out;
    ASSERT_TRUE(la->get_explanation(implied, true, out));
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, want) << round;
    zolt::proof::Proof* pr = la->get_implied_proof(implied);
    EXPECT_NE(dynamic_cast<zolt::proof::TheoryCombinationChain*>(pr), nullptr) << round;
    zolt::proof::release(pr);
  }
}

TEST_F(LaIfaceTest, CancelPopsExactlyTheConstraintsOfTheDroppedLevels) {
  make();
  const Term_* a0 = leq(x, num(5));
  const Term_* a1 = leq(x, num(3));
  const Term_* a2 = leq(y, num(1));
  for (const Term_* a : {a0, a1, a2}) {
    tell(a);
  }
  ASSERT_TRUE(la->assume(mk_tlit(a0)));
  la->new_decision_level();
  ASSERT_TRUE(la->assume(mk_tlit(a1)));
  la->new_decision_level();
  ASSERT_TRUE(la->assume(mk_tlit(a2, true)));
  ASSERT_TRUE(la->check(false));
  la->cancel_until(1);
  EXPECT_EQ(stack(), (std::vector<int>{constraint(a0), constraint(a1)}));
  EXPECT_EQ(la->num_pushed, 1);
  EXPECT_EQ(la->level_marks, std::vector<int>{1});
  la->cancel_until(0);
  EXPECT_EQ(stack(), std::vector<int>{constraint(a0)});
  EXPECT_TRUE(la->level_marks.empty());
}

TEST_F(LaIfaceTest, DelayedEqualitiesJoinOnlyCompleteChecksAndLeaveWithTheirLevel) {
  cfg.theory.la.delay_alien = true;
  cfg.theory.la.split_rat_eq = false;
  make();
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({t.R}, t.R));
  const Term_* fx = t.m.make_term(f, {x});
  const Term_* fy = t.m.make_term(f, {y});
  const Term_* e1 = eq(fx, y);   // foreign side and a constant: delayed
  const Term_* e2 = eq(fx, fy);  // both sides foreign: delayed
  const Term_* b = leq(fx, num(0));
  for (const Term_* a : {e1, e2, b}) {
    tell(a);
  }
  ASSERT_TRUE(la->assume(mk_tlit(b)));
  la->new_decision_level();
  ASSERT_TRUE(la->assume(mk_tlit(e1)));
  la->new_decision_level();
  ASSERT_TRUE(la->assume(mk_tlit(e2)));
  EXPECT_EQ(stack(), std::vector<int>{constraint(b)});
  ASSERT_TRUE(la->check(true));
  ASSERT_TRUE(la->check(false));
  EXPECT_EQ(stack(), std::vector<int>{constraint(b)}) << "temporary pushes are popped";
  la->cancel_until(1);
  EXPECT_EQ(std::count(la->delayed.begin(), la->delayed.end(), constraint(e1)), 1);
  EXPECT_EQ(std::count(la->delayed.begin(), la->delayed.end(), constraint(e2)), 0);
  // The delayed constraint decides a complete check: y = f(x) <= 0.
  const Term_* c = leq(num(1), y);
  tell(c);
  ASSERT_TRUE(la->assume(mk_tlit(c)));
  EXPECT_TRUE(la->check(true));
  EXPECT_FALSE(la->check(false));
  std::vector<zolt::TheoryLit> out;
  la->get_conflict(out);
  EXPECT_NE(std::find(out.begin(), out.end(), mk_tlit(e1)), out.end());
  EXPECT_EQ(stack().size(), 2u);
}

TEST_F(LaIfaceTest, TheModelKeepsADelayedDisequality) {
  // Fault: the model was built without the delayed constraints that the
  // complete check had accepted, so f(x) != y could get equal values.
  cfg.theory.la.delay_alien = true;
  cfg.theory.la.split_rat_eq = false;
  make();
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({t.R}, t.R));
  const Term_* fx = t.m.make_term(f, {x});
  const Term_* e = eq(fx, y);
  const Term_* bounds[] = {leq(fx, num(0)), leq(num(0), fx), leq(y, num(1)), leq(num(0), y)};
  tell(e);
  for (const Term_* b : bounds) {
    tell(b);
    ASSERT_TRUE(la->assume(mk_tlit(b)));
  }
  ASSERT_TRUE(la->assume(mk_tlit(e, true)));
  ASSERT_TRUE(la->check(false));
  const std::vector<int> before = stack();
  la->build_model();
  EXPECT_EQ(stack(), before);
  const Term_* vf = la->get_model_value(fx);
  const Term_* vy = la->get_model_value(y);
  EXPECT_EQ(vf, num(0));
  EXPECT_NE(vy, vf);
  QNumber q;
  ASSERT_TRUE(t.m.is_number(vy->get_symbol(), &q));
  EXPECT_TRUE(QNumber(0) < q && q <= QNumber(1));
}

// Stops the computation at its n-th poll.
class LaIfaceStopAt : public zolt::TerminationTest {
 public:
  explicit LaIfaceStopAt(int n) : left_(n) {}
  bool operator()() const override {
    if (--left_ == 0) {
      throw terminated();
    }
    return false;
  }

 private:
  mutable int left_;
};

TEST_F(LaIfaceTest, AnInterruptedCompleteCheckPopsItsTemporaryPushes) {
  cfg.theory.la.delay_alien = true;
  cfg.theory.la.split_rat_eq = false;
  make();
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({t.R}, t.R));
  const Term_* e = eq(t.m.make_term(f, {x}), y);
  const Term_* b = leq(y, num(3));
  tell(e);
  tell(b);
  ASSERT_TRUE(la->assume(mk_tlit(b)));
  ASSERT_TRUE(la->assume(mk_tlit(e)));
  // The first poll passes, the one after the delayed push stops.
  LaIfaceStopAt stop(2);
  la->set_termination_test(&stop);
  EXPECT_THROW(la->check(false), zolt::TerminationTest::terminated);
  EXPECT_EQ(stack(), std::vector<int>{constraint(b)});
  la->set_termination_test(nullptr);
  EXPECT_TRUE(la->check(false));
  EXPECT_EQ(stack(), std::vector<int>{constraint(b)});
}

TEST_F(LaIfaceTest, SplitChoicesOverIntegersAndRationals) {
  // (split_rat_eq, laz_enabled) both off: once an integer atom was told,
  // an integer equality is undecided and a rational one keeps its
  // disequality; with laz_enabled every equality is split.
  const Term_* n = t.cnst("n", t.I);
  const Term_* m2 = t.cnst("m", t.I);
  const zolt::Symbol* c = t.m.make_symbol("c", t.B);
  const Term_* ite_nums = t.m.make_term_ite(t.m.make_constant(c), num(1), num(2));
  for (bool laz : {false, true}) {
    cfg.theory.la.split_rat_eq = false;
    cfg.theory.la.laz_enabled = laz;
    make();
    tell(leq(x, y));
    EXPECT_FALSE(la->has_int);
    // An if-then-else between two numbers is no integer variable.
    if (ite_nums->get_symbol() == t.m.make_term_ite_symbol(t.I)) {
      tell(leq(ite_nums, x));
      EXPECT_FALSE(la->has_int);
    }
    tell(leq(n, num(3)));
    EXPECT_TRUE(la->has_int);
    const Term_* ieq = eq(n, m2);
    const Term_* req = eq(x, y);
    tell(ieq);
    tell(req);
    if (laz) {
      EXPECT_EQ(la->split_info.count(ieq), 1u);
      EXPECT_EQ(la->split_info.count(req), 1u);
      EXPECT_TRUE(la->undecided_eqs.empty());
    } else {
      EXPECT_EQ(la->split_info.count(ieq), 0u);
      EXPECT_EQ(la->split_info.count(req), 0u);
      EXPECT_EQ(la->undecided_eqs, std::vector<const Term_*>{ieq});
      EXPECT_NE(constraint(req, true), 0);
    }
  }
}

TEST_F(LaIfaceTest, RetractionUndoesSplitsAndTheEqualitysQueueEntry) {
  make();
  const Term_* e = eq(x, y);
  tell(e);
  EXPECT_TRUE(la->assume(mk_tlit(e, true)));
  std::vector<zolt::TheoryLit> lits;
  ASSERT_TRUE(la->check(false));
  la->get_lemma(lits);
  const Term_* xy = leq(x, y);
  tell(xy);
  EXPECT_EQ(la->split_info.find(e)->second, 1u);
  la->retract_atom(xy);
  EXPECT_EQ(la->split_info.find(e)->second, 3u);
  EXPECT_EQ(la->split_atoms.count(mk_tlit(xy)), 0u);
  la->retract_lemma(const_cast<Term_*>(e));
  EXPECT_TRUE(la->eqs_to_split.contains(e));
  la->retract_atom(e);
  EXPECT_TRUE(la->eqs_to_split.empty());
  EXPECT_EQ(la->split_info.count(e), 0u);
  EXPECT_TRUE(la->told_atoms.empty());
  EXPECT_EQ(la->mapper.next_constraint, 1);
  EXPECT_EQ(la->mapper.next_var, 1);
  // The same atoms can be told again from scratch.
  tell(e);
  tell(xy);
  ASSERT_TRUE(la->assume(mk_tlit(e)));
  EXPECT_TRUE(la->check(false));
}

TEST_F(LaIfaceTest, TheEufFragmentHoldsEveryConstraintBackAcrossBacktracks) {
  // Fault: a constraint assumed inside the fragment went to the simplex
  // at once, and a backtrack inside the fragment did not pop it.
  cfg.theory.la.detect_euf_fragment = true;
  make();
  const Term_* e = eq(x, y);
  const Term_* e1 = eq(x, num(1));
  tell(e);
  tell(e1);
  EXPECT_TRUE(la->euf_fragment);
  EXPECT_TRUE(la->eqs_to_split.empty()) << "no split lemma inside the fragment";
  la->new_decision_level();
  ASSERT_TRUE(la->assume(mk_tlit(e1)));
  la->new_decision_level();
  ASSERT_TRUE(la->assume(mk_tlit(e)));
  EXPECT_TRUE(stack().empty());
  EXPECT_EQ(la->get_model_value(x), nullptr);
  EXPECT_EQ(la->equal_in_model(x, y), zolt::l_Undef);
  la->cancel_until(1);
  // The first inequality ends the fragment: the level-1 constraint is
  // replayed at its level, the dropped one is gone, the split is queued.
  const Term_* b = leq(y, num(0));
  tell(b);
  EXPECT_FALSE(la->euf_fragment);
  EXPECT_EQ(stack(), std::vector<int>{constraint(e1)});
  EXPECT_EQ(la->level_marks.size(), 1u);
  EXPECT_TRUE(la->eqs_to_split.contains(e));
  la->cancel_until(0);
  EXPECT_TRUE(stack().empty());
  // Retracting the atom that ended the fragment restores it.
  la->retract_atom(b);
  EXPECT_TRUE(la->euf_fragment);
}

TEST_F(LaIfaceTest, ModelValuesAndModelComparison) {
  make();
  const Term_* e = eq(x, num(1));
  const Term_* b = leq(y, num(2));
  const Term_* c = leq(num(2), y);
  for (const Term_* a : {e, b, c}) {
    tell(a);
    ASSERT_TRUE(la->assume(mk_tlit(a)));
  }
  ASSERT_TRUE(la->check(false));
  la->build_model();
  EXPECT_EQ(la->get_model_value(plus(times(2, x), num(3))), num(5));
  EXPECT_EQ(la->get_model_value(x), num(1));
  EXPECT_EQ(la->get_model_value(t.cnst("p", t.B)), nullptr);
  // Unmapped terms: x + y (3) against 2x (2) differ; x + 1 and y agree.
  la->build_abstract_model();
  EXPECT_EQ(la->equal_in_model(plus(x, y), times(2, x)), zolt::l_False);
  ASSERT_EQ(la->model_eqs.size(), 1u);
  EXPECT_EQ(la->equal_in_model(plus(x, num(1)), y), zolt::l_True);
  EXPECT_EQ(la->model_eqs.size(), 1u);
  EXPECT_EQ(la->equal_in_model(x, y), zolt::l_False);
  EXPECT_EQ(la->equal_in_model(t.cnst("u", t.U), t.cnst("v", t.U)), zolt::l_Undef);
  EXPECT_EQ(la->model_eqs.size(), 1u);
  la->build_abstract_model();
  EXPECT_TRUE(la->model_eqs.empty());
}

TEST_F(LaIfaceTest, NonLinearTermsAreCheckedAgainstTheirOperandsValues) {
  make();
  const Term_* bx = leq(x, num(2));
  tell(bx);
  ASSERT_TRUE(la->assume(mk_tlit(bx)));
  ASSERT_TRUE(la->check(false));
  EXPECT_FALSE(la->has_nonlinear_constraints());
  EXPECT_TRUE(la->check_nonlinear_model());
  // x * y is one LA variable: nothing ties its value to x = y = 2.
  const Term_* xy = t.m.make_times(x, y);
  const Term_* atoms[] = {eq(x, num(2)), eq(y, num(2)), leq(num(1), xy)};
  for (const Term_* a : atoms) {
    tell(a);
    ASSERT_TRUE(la->assume(mk_tlit(a)));
  }
  ASSERT_TRUE(la->check(false));
  EXPECT_TRUE(la->has_nonlinear_constraints());
  la->build_model();
  EXPECT_EQ(la->get_model_value(xy), num(1));
  EXPECT_FALSE(la->check_nonlinear_model());
}

TEST_F(LaIfaceTest, ForeignTermsAndInterestingInterfaceEqualities) {
  make();
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({t.R}, t.R));
  const zolt::Symbol* g = t.m.make_symbol("g", t.fn({t.R, t.R}, t.R));
  const Term_* fx = t.m.make_term(f, {x});
  const Term_* gxy = t.m.make_term(g, {x, y});
  EXPECT_TRUE(la->is_alien(fx));
  EXPECT_FALSE(la->is_alien(x));
  EXPECT_FALSE(la->is_alien(plus(x, y)));
  EXPECT_TRUE(la->is_alien(eq(fx, x)));
  EXPECT_FALSE(la->is_alien(leq(fx, x)));
  EXPECT_TRUE(la->is_alien(t.cnst("u", t.U)));
  EXPECT_TRUE(la->is_interesting_interface_equality(fx, num(1)));
  EXPECT_TRUE(la->is_interesting_interface_equality(num(1), fx));
  EXPECT_FALSE(la->is_interesting_interface_equality(gxy, num(1)));
  EXPECT_FALSE(la->is_interesting_interface_equality(num(1), num(2)));
  // A number joins the interface terms but marks no variable.
  la->notify_interface_term(num(4));
  EXPECT_EQ(la->interface_terms.size(), 1u);
  EXPECT_TRUE(la->la_solver->interface_vars_.empty());
  la->notify_interface_term(fx);
  EXPECT_TRUE(la->la_solver->interface_vars_.contains(la->mapper.variable(fx, true)));
}

TEST_F(LaIfaceTest, IntegerAtomsBringTheIntegerSolverUnlessItIsDisabled) {
  for (bool enabled : {true, false}) {
    cfg.theory.la.laz_enabled = enabled;
    make();
    const Term_* n = t.cnst("n", t.I);
    const Term_* m = t.cnst("m", t.I);
    // 2n + 2m = 1 holds over the rationals only.
    const Term_* a = leq(plus(times(2, n), times(2, m)), num(1));
    const Term_* b = leq(num(1), plus(times(2, n), times(2, m)));
    tell(a);
    tell(b);
    EXPECT_TRUE(la->has_int);
    ASSERT_TRUE(la->assume(mk_tlit(a)));
    ASSERT_TRUE(la->assume(mk_tlit(b)));
    EXPECT_EQ(la->laz_solver, nullptr);
    if (!enabled) {
      // The rational relaxation answers, as asked.
      EXPECT_TRUE(la->check(false));
      EXPECT_EQ(la->laz_solver, nullptr);
      continue;
    }
    const bool ok = la->check(false);
    ASSERT_NE(la->laz_solver, nullptr);
    if (ok) {
      // No integer conflict found by elimination: a lemma must wait.
      EXPECT_TRUE(la->has_lemmas());
    } else {
      std::vector<zolt::TheoryLit> conflict;
      la->get_conflict(conflict);
      EXPECT_EQ(conflict.size(), 2u);
    }
  }
}

}  // namespace

namespace {

// The interpolation hooks make one interpolator on first use, in mode 0 for
// every configured value other than 1 and 2, and forward splits to it.
TEST_F(LaIfaceTest, InterpolationHooksReachTheInterpolator) {
  for (int mode : {0, 1, 2, 3}) {
    cfg.proof_generation = true;
    cfg.theory.la.interpolation_mode = mode;
    make();
    const Term_* a = leq(x, num(0));
    const Term_* b = leq(num(1), x);
    bool ok = true;
    for (const Term_* l : {a, b}) {
      tell(l);
      ok = ok && la->assume(mk_tlit(l));
    }
    ASSERT_FALSE(ok && la->check(false));
    std::vector<zolt::TheoryLit> out;
    la->get_conflict(out);
    zolt::proof::Proof* pr = la->get_conflict_proof();
    zolt::itp::AtomClassifier c_groups(&t.m);
    zolt::itp::TheoryAtomClassifier c(&c_groups);
    c.add_A_atom(a);
    c.add_B_atom(b);
    const Term_* i = la->get_theory_interpolant(&c, pr);
    ASSERT_NE(i, nullptr);
    const zolt::la::Interpolator* first = la->interpolator.get();
    EXPECT_EQ(first->get_mode(), mode == 3 ? 0 : mode);
    zolt::itp::EqItpMap map(&t.m);
    auto parts = la->split_mixed_proof(&c, pr, map);
    EXPECT_EQ(parts.first, pr);
    EXPECT_EQ(parts.second, nullptr);
    EXPECT_EQ(la->interpolator.get(), first);
    zolt::proof::release(parts.first);
    zolt::proof::release(pr);
  }
}

}  // namespace
