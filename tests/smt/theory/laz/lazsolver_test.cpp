// The integer solver under the LA theory solver: its random generator,
// statistics, conflicts and fresh variables, the integrality test,
// equality elimination with tightening and its conflicts, branch-and-bound
// lemmas of every kind, and the rewriting of tightening proofs.
#include "smt/theory/laz/laz_fixture.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/itp/classifier.h"

using namespace theory_test;
using zolt::LaSolverInterface;
using zolt::mk_tlit;
using zolt::QNumber;

namespace {

class LazTest : public LazFixture {
 protected:
  const Term_* r = t.cnst("r", t.R);
};

TEST_F(LazTest, RandomGeneratorStatisticsAndConflictHandOver) {
  make();
  assert_atom(leq(x, num(3)));
  zolt::laz::Solver& s = laz();
  EXPECT_EQ(s.random_state, 91648253u);
  EXPECT_EQ(s.random_below(10), 7u);
  EXPECT_EQ(s.random_state, 2310901893555907012u);
  EXPECT_EQ(s.random_below(10), 4u);
  EXPECT_EQ(s.random_state, 3535399330557730943u);
  s.random_state = 91648253;
  EXPECT_TRUE(s.random_coin());
  EXPECT_FALSE(s.random_coin());

  std::vector<std::pair<std::string, std::string>> stats;
  s.get_stats(stats);
  ASSERT_EQ(stats.size(), 8u);
  EXPECT_EQ(stats.front().first, "num equational conflicts");
  EXPECT_EQ(stats[1].first, "num equality elimination + tightening conflicts");
  EXPECT_EQ(stats.back().first, "num extended branch and bound lemmas");
  // The LA solver's statistics end with them.
  EXPECT_EQ(la->get_stats().back().first, "num extended branch and bound lemmas");

  std::vector<int> out{42};
  EXPECT_FALSE(s.get_conflict(&out));
  EXPECT_EQ(out, std::vector<int>{42});
  s.conflict_constraints = {3, 4};
  EXPECT_TRUE(s.get_conflict(&out));
  EXPECT_EQ(out, (std::vector<int>{3, 4}));
  EXPECT_TRUE(s.conflict_constraints.empty());
  EXPECT_EQ(s.get_conflict_proof(), nullptr);
  // With proofs, an unclaimed conflict proof is replaced.
  s.proofs_enabled = true;
  s.conflict_constraints = {5};
  EXPECT_TRUE(s.get_conflict(&out));
  zolt::proof::Proof* first = s.conflict_proof;
  ASSERT_NE(dynamic_cast<zolt::laz::LaZConflict*>(first), nullptr);
  s.conflict_constraints = {6};
  EXPECT_TRUE(s.get_conflict(&out));
  zolt::proof::Proof* p = s.get_conflict_proof();
  auto* c = dynamic_cast<zolt::laz::LaZConflict*>(p);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->constraints, std::vector<int>{6});
  zolt::proof::release(p);
  s.proofs_enabled = false;
}

TEST_F(LazTest, FreshVariablesAreReusedNewestFirstAndReleasedOnRetraction) {
  make();
  assert_atom(leq(x, num(3)));
  zolt::laz::Solver& s = laz();
  zolt::laz::TermMapperFreshVarProvider& p = *s.fresh_var_provider;
  la->mapper.next_var = 20;
  p.free_var(7);
  p.free_var(9);
  EXPECT_EQ(p.new_var(), 9);
  EXPECT_EQ(p.new_var(), 7);
  EXPECT_EQ(p.new_var(), 20);
  EXPECT_EQ(la->mapper.next_var, 21);
  // A variable taken back by an equation in use is skipped.
  p.free_var(11);
  p.released_set.erase(11);
  EXPECT_EQ(p.new_var(), 21);
  for (int v : {5, 9, 7}) {
    p.free_var(v);
  }
  s.retract_vars_upto(8);
  EXPECT_EQ(p.released, (std::vector<int>{5, 7}));
  EXPECT_FALSE(p.released_set.count(9));
  la->mapper.next_var = 3;
}

// An equality asserted first keeps the fresh variable it splits off at
// the check, taken from the counter above an atom told after it; when that
// atom goes, the counter goes back below the variable, and the next slack
// would be that index again (a row told for a variable the tableau still
// reads). The system gives the variable up and builds itself anew.
TEST_F(LazTest, AFreshVariableTheCounterTakesBackIsGivenUp) {
  make();
  // 3x + 5y = 7 has no unit coefficient: the elimination splits one off.
  const Term_* e = eq(plus(times(3, x), times(5, y)), num(7));
  ASSERT_TRUE(assert_atom(e));
  const Term_* later = leq(plus(x, y), num(40));
  ASSERT_EQ(la->tell_atom(later), std::make_pair(true, true));
  const int below = la->mapper.next_var - 1;
  ASSERT_TRUE(complete_check());
  zolt::laz::Solver& s = *la->laz_solver;
  ASSERT_TRUE(s.dioph_system.holds_fresh_var_from(below + 1));
  la->retract_atom(later);
  EXPECT_LE(la->mapper.next_var, below + 1);
  EXPECT_FALSE(s.dioph_system.holds_fresh_var_from(la->mapper.next_var));
  // New slacks take the indices back; the equality comes back over a
  // fresh variable above them. With x = 4 - 5k and y = 3k - 1, x - y is
  // 5 - 8k: at most -4 leaves k >= 2, at least -10 then leaves no k.
  const Term_* a = leq(plus(x, times(-1, y)), num(-4));
  ASSERT_TRUE(assert_atom(a));
  EXPECT_TRUE(complete_check());
  EXPECT_FALSE(s.dioph_system.holds_fresh_var_from(la->mapper.next_var));
  EXPECT_TRUE(s.dioph_system.has_equation(constraint(e)));
  ASSERT_TRUE(assert_atom(leq(num(-10), plus(x, times(-1, y)))));
  EXPECT_FALSE(complete_check());
}

TEST_F(LazTest, IntegerConstraintsAndTheIntegralityTest) {
  make();
  // A problem with rational variables only is integral whatever values.
  const Term_* a = leq(times(2, r), num(1));
  assert_atom(a);
  ASSERT_TRUE(la->check(false));
  EXPECT_EQ(la->laz_solver, nullptr);
  la->has_int = true;
  zolt::laz::Solver& s = laz();
  EXPECT_TRUE(s.model_is_integral(true));
  EXPECT_EQ(s.integral_state, 2);
  // The shortcut answers from the state without looking.
  s.integral_state = 1;
  EXPECT_TRUE(s.model_is_integral(false));

  zolt::la::LinearTerm half;
  half.relation = zolt::la::LinearTerm::LE;
  half.lhs.add_var(QNumber(1, 2), la->mapper.variable(x, false));
  half.rhs = QNumber(1);
  s.set_linear_term(900, half);
  EXPECT_FALSE(s.constr_is_int(900));
  half.lhs = zolt::la::Equation();
  half.lhs.add_var(QNumber(1), la->mapper.variable(x, false));
  half.rhs = QNumber(3, 2);
  s.set_linear_term(901, half);
  EXPECT_FALSE(s.constr_is_int(901));
  half.rhs = QNumber(3);
  s.set_linear_term(902, half);
  EXPECT_TRUE(s.constr_is_int(902));
  EXPECT_FALSE(s.constr_is_int(constraint(a)));
  EXPECT_NE(s.get_equation(902), nullptr);
  // A form over a rational variable has no integer equation.
  EXPECT_EQ(s.get_equation(constraint(a)), nullptr);
}

TEST_F(LazTest, EliminationTightensRewrittenBoundsAndExplainsTheConflict) {
  make();
  // x - 2y = 1, x <= 6 and 6 <= x: over the rationals y = 5/2; the
  // rewritten bounds are y <= 2 and y >= 3.
  const Term_* e = eq(plus(x, times(-2, y)), num(1));
  const Term_* up = leq(x, num(6));
  const Term_* down = leq(num(6), x);
  ASSERT_TRUE(assert_atom(e));
  ASSERT_TRUE(assert_atom(up));
  ASSERT_TRUE(assert_atom(down));
  EXPECT_FALSE(complete_check());
  zolt::laz::Solver& s = *la->laz_solver;
  EXPECT_EQ(s.num_eq_elim_conflicts, 1u);
  const int vy = la->mapper.variable(y, true);
  const int nu = s.find_in_tightening_cache(constraint(up));
  const int nd = s.find_in_tightening_cache(constraint(down));
  ASSERT_GT(nu, 0);
  ASSERT_GT(nd, 0);
  const zolt::la::LinearTerm& tu = *s.get_linear_term(nu);
  const zolt::la::LinearTerm& td = *s.get_linear_term(nd);
  ASSERT_EQ(tu.lhs.size(), 1u);
  ASSERT_EQ(td.lhs.size(), 1u);
  EXPECT_EQ(tu.lhs.begin()->var, vy);
  EXPECT_EQ(td.lhs.begin()->var, vy);
  // y <= 2 and y >= 3, in whatever orientation the relation is read.
  auto bound_of = [](const zolt::la::LinearTerm& lt) { return lt.rhs / lt.lhs.begin()->coeff; };
  EXPECT_EQ(bound_of(tu), QNumber(2));
  EXPECT_EQ(bound_of(td), QNumber(3));
  EXPECT_EQ(s.tightened_sources[nu], (std::vector<int>{constraint(e), constraint(up)}));
  // The conflict is given in the source constraints.
  std::vector<zolt::TheoryLit> conflict;
  la->get_conflict(conflict);
  EXPECT_FALSE(conflict.empty());
  for (zolt::TheoryLit l : conflict) {
    const Term_* atom = zolt::tlit_atom(l);
    EXPECT_TRUE(atom == e || atom == up || atom == down) << atom->to_str();
  }
  EXPECT_NE(log_text.str().find("LA - get_conflict(Z): "), std::string::npos);
}

TEST_F(LazTest, ARewritingWithoutVariablesThatFailsIsAConflictOfTheWalk) {
  make();
  // x = 3 and x <= 2 pushed without a rational check between them.
  const Term_* e = eq(x, num(3));
  const Term_* a = leq(x, num(2));
  assert_atom(e);
  la->tell_atom(a);
  zolt::laz::Solver& s = laz();
  la->la_solver->push_constraint(constraint(a));
  ASSERT_TRUE(s.check_equalities());
  EXPECT_EQ(s.check_substitute_equalities(la->split_atoms, false), zolt::l_False);
  EXPECT_NE(log_text.str().find("LAZ - conflict found while substituting equalities"), std::string::npos);
  EXPECT_EQ(s.num_eq_elim_conflicts, 1u);
  std::vector<int> out;
  ASSERT_TRUE(s.get_conflict(&out));
  EXPECT_EQ(out, (std::vector<int>{constraint(e), constraint(a)}));
  // The cache remembers the false rewriting for the next call.
  EXPECT_EQ(s.find_in_tightening_cache(constraint(a)), 0);
  EXPECT_EQ(s.check_substitute_equalities(la->split_atoms, false), zolt::l_False);
  ASSERT_TRUE(s.get_conflict(&out));
  EXPECT_EQ(out, (std::vector<int>{constraint(e), constraint(a)}));
  // With the state known integral both steps answer at once.
  s.integral_state = 2;
  EXPECT_TRUE(s.check_equalities());
  EXPECT_EQ(s.check_substitute_equalities(la->split_atoms, false), zolt::l_True);
}

TEST_F(LazTest, EqualitiesWithoutIntegerSolutionGiveTheirProof) {
  cfg.proof_generation = true;
  make();
  // 2x + 2y = 1 has no integer solution.
  const Term_* e = eq(plus(times(2, x), times(2, y)), num(1));
  assert_atom(e);
  EXPECT_FALSE(complete_check());
  zolt::laz::Solver& s = *la->laz_solver;
  EXPECT_EQ(s.num_eq_conflicts, 1u);
  std::vector<zolt::TheoryLit> conflict;
  la->get_conflict(conflict);
  EXPECT_EQ(conflict, std::vector<zolt::TheoryLit>{mk_tlit(e)});
  zolt::proof::Proof* p = la->get_conflict_proof();
  auto* sub = dynamic_cast<zolt::laz::LaZEqSubProof*>(p);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->ids, std::vector<int>{constraint(e)});
  EXPECT_EQ(sub->coeffs, std::vector<QNumber>{QNumber(1)});
  zolt::proof::release(p);
}

// The counters that let early checks run the integer steps: an integral
// model found by those steps counts no integer check, a conflict counts a
// check and a conflict.
TEST_F(LazTest, OnlyUndecidedOrRefutedIntegerStepsCountAsIntegerChecks) {
  make();
  // x = 1/2 rationally; the unit cube test finds x = 1.
  assert_atom(leq(num(1), times(2, x)));
  assert_atom(leq(x, num(5)));
  EXPECT_TRUE(complete_check());
  EXPECT_EQ(la->int_checks, 0u);
  EXPECT_EQ(la->int_conflicts, 0u);
  // 2x + 2y = 1 has no integer solution.
  assert_atom(eq(plus(times(2, x), times(2, y)), num(1)));
  EXPECT_FALSE(complete_check());
  EXPECT_EQ(la->int_checks, 1u);
  EXPECT_EQ(la->int_conflicts, 1u);
}

TEST_F(LazTest, ANonIntegralVariableIsSplitAroundItsValue) {
  cfg.theory.la.laz_cuts_from_proofs_mode = 0;
  // The internal search would refute x = 7/2 by itself.
  cfg.theory.la.laz_internal_branch_and_bound = false;
  make();
  // x = r with r = 7/2 gives x the value 7/2.
  assert_atom(eq(x, r));
  assert_atom(leq(times(2, r), num(7)));
  assert_atom(leq(num(7), times(2, r)));
  ASSERT_TRUE(complete_check());
  zolt::laz::Solver& s = *la->laz_solver;
  ASSERT_TRUE(la->has_lemmas());
  EXPECT_EQ(s.num_bb_lemmas, 1u);
  // The lemma went to the LA solver; it is handed out as theory literals.
  std::vector<const Term_*> clause = la->bb_clause;
  ASSERT_EQ(clause.size(), 2u);
  const Term_* lo = leq(x, num(3));
  const Term_* hi = leq(num(4), x);
  EXPECT_TRUE((clause[0] == lo && clause[1] == hi) || (clause[0] == hi && clause[1] == lo));
  std::vector<zolt::TheoryLit> lemma;
  const zolt::TheoryLemmaInfo info = la->get_lemma(lemma);
  EXPECT_EQ(info.flags, 11u);
  EXPECT_EQ(lemma.size(), 2u);
  EXPECT_TRUE(la->bb_clause.empty());
  EXPECT_EQ(la->num_bb_lemmas, 1u);
  EXPECT_EQ(la->num_extended_bb_lemmas, 0u);
}

TEST_F(LazTest, BranchAndBoundClauseFromTheSolverDirectly) {
  cfg.theory.la.laz_cuts_from_proofs_mode = 0;
  make();
  assert_atom(eq(x, r));
  assert_atom(leq(times(2, r), num(7)));
  assert_atom(leq(num(7), times(2, r)));
  ASSERT_TRUE(la->la_solver->check(false));
  zolt::laz::Solver& s = laz();
  zolt::hsh::HashSet<zolt::TheoryLit> none;
  std::vector<const Term_*> out;
  bool extended = true;
  EXPECT_FALSE(s.get_branch_and_bound_clause(&out, &extended));
  EXPECT_TRUE(s.branch_and_bound(none, nullptr));
  ASSERT_TRUE(s.get_branch_and_bound_clause(&out, &extended));
  EXPECT_FALSE(extended);
  ASSERT_EQ(out.size(), 2u);
  // The default seed's first step picks the variable, the second is the
  // coin, which is clear: the clause keeps its order.
  EXPECT_EQ(out[0], leq(x, num(3)));
  EXPECT_EQ(out[1], leq(num(4), x));
  EXPECT_EQ(s.random_state, 3535399330557730943u);
  EXPECT_FALSE(s.get_branch_and_bound_clause(&out, &extended));
  // The atoms take their constraint indices when they are told, in the
  // order the solver tells them, both polarities marked as splits; a pop
  // gives them back newest first.
  EXPECT_FALSE(la->mapper.is_mapped(out[0]));
  EXPECT_FALSE(la->mapper.is_mapped(out[1]));
  EXPECT_TRUE(s.bb_split_constraints.empty());
  const int next = la->mapper.next_constraint;
  la->tell_atom(out[1]);
  la->tell_atom(out[0]);
  EXPECT_EQ(s.bb_split_constraints.size(), 4u);
  EXPECT_TRUE(s.bb_split_constraints.count(constraint(out[0])));
  EXPECT_TRUE(s.bb_split_constraints.count(la->mapper.lit_to_constraint(zolt::mk_tlit(out[1], true))));
  la->retract_atom(out[0]);
  la->retract_atom(out[1]);
  EXPECT_TRUE(s.bb_split_constraints.empty());
  EXPECT_EQ(la->mapper.next_constraint, next);
}

TEST_F(LazTest, DefiningConstraintsGiveThreeWaySplitsOrFallBackToThePlainLemma) {
  make();
  // 2x + 3y <= 7 and 2x + 3y >= 7 with x = 2y: over the rationals
  // x = 2, y = 1 would do; the simplex answers from a vertex.
  const Term_* t23 = plus(times(2, x), times(3, y));
  const Term_* a = leq(t23, num(7));
  const Term_* b = leq(num(1), plus(times(2, y), times(-1, x)));
  const Term_* c = leq(plus(times(2, y), times(-1, x)), num(1));
  const Term_* d = leq(num(7), t23);
  for (const Term_* atom : {a, b, c, d}) {
    assert_atom(atom);
  }
  // 2x + 3y = 7 and 2y - x = 1 give y = 9/7.
  ASSERT_TRUE(la->la_solver->check(false));
  zolt::laz::Solver& s = laz();
  ASSERT_FALSE(s.model_is_integral(false));
  s.identify_defining_constraints(la->la_solver);
  EXPECT_EQ(s.defining_constraints.size(), 4u);
  EXPECT_EQ(s.cut_alpha, QNumber(100 * 4 * 3));
  ASSERT_TRUE(s.build_branch_and_bound_clause_from_defining_constraint());
  ASSERT_EQ(s.bb_clause.size(), 3u);
  // not c | t = k | t strictly inside c's bound.
  const Term_* first = s.bb_clause[0];
  ASSERT_EQ(first->get_symbol(), t.m.get_not_symbol());
  const Term_* picked = first->get_child(0);
  EXPECT_TRUE(picked == a || picked == b || picked == c || picked == d);
  EXPECT_TRUE(t.m.is_equality(s.bb_clause[1]->get_symbol()));
  EXPECT_EQ(s.bb_clause[2]->get_symbol(), t.m.get_int_leq_symbol());
  EXPECT_TRUE(s.bb_clause_extended);
  EXPECT_TRUE(s.nonint_vars.empty());
  // Its two new atoms are marked extended once told, with the
  // polarities they are told with (the equality is split, its negation
  // gets no index).
  EXPECT_TRUE(s.extended_bb_constraints.empty());
  la->tell_atom(s.bb_clause[2]);
  la->tell_atom(s.bb_clause[1]);
  EXPECT_EQ(s.extended_bb_constraints.size(), 3u);
  EXPECT_TRUE(s.extended_bb_constraints.count(constraint(s.bb_clause[1])));
  EXPECT_TRUE(s.extended_bb_constraints.count(la->mapper.lit_to_constraint(zolt::mk_tlit(s.bb_clause[2], true))));

  // Defining constraints that are all equalities give no three-way
  // split: the plain lemma is made, and counted as one.
  s.defining_constraints.clear();
  const int ve = constraint(a);
  s.set_linear_term(ve, *s.get_linear_term(ve));
  s.get_linear_term(ve)->relation = zolt::la::LinearTerm::EQ;
  s.defining_constraints[ve] = s.get_equation(ve);
  EXPECT_FALSE(s.build_branch_and_bound_clause_from_defining_constraint());
}

TEST_F(LazTest, ACutWhoseDefiningConstraintsAreAllEqualitiesFallsBackToThePlainLemma) {
  cfg.theory.la.laz_equality_elimination = false;
  make();
  // 2x + 2y = 1: the only defining constraint is an equality, refuted by
  // itself; mode 3 has no bound to split and makes the plain lemma.
  assert_atom(eq(plus(times(2, x), times(2, y)), num(1)));
  ASSERT_TRUE(la->la_solver->check(false));
  zolt::laz::Solver& s = laz();
  zolt::hsh::HashSet<zolt::TheoryLit> none;
  EXPECT_TRUE(s.branch_and_bound(none, nullptr));
  EXPECT_EQ(s.defining_constraints.size(), 1u);
  EXPECT_EQ(s.num_extended_bb_lemmas, 0u);
  EXPECT_EQ(s.num_bb_lemmas, 1u);
  EXPECT_EQ(s.bb_clause.size(), 2u);
  EXPECT_FALSE(s.bb_clause_extended);
}

TEST_F(LazTest, LongWalksPollTheTerminationTest) {
  make();
  assert_atom(eq(plus(times(2, x), times(3, y)), num(1)));
  assert_atom(leq(x, num(5)));
  ASSERT_TRUE(la->la_solver->check(false));
  zolt::laz::Solver& s = laz();
  struct Stop : zolt::TerminationTest {
    bool operator()() const override { throw terminated(); }
  } stop;
  la->set_termination_test(&stop);
  EXPECT_THROW(s.model_is_integral(true), zolt::TerminationTest::terminated);
  EXPECT_THROW(s.check_equalities(), zolt::TerminationTest::terminated);
  EXPECT_THROW(s.identify_defining_constraints(la->la_solver), zolt::TerminationTest::terminated);
  la->set_termination_test(nullptr);
}

TEST_F(LazTest, CutsAreTriedEveryOtherCallAndModeZeroNeverTries) {
  for (int mode : {0, 3}) {
    cfg.theory.la.laz_cuts_from_proofs_mode = mode;
    make();
    // 1 <= 3x - 3y <= 2 has no integer point; every lemma is a cut
    // attempt in mode 3 at the first call.
    const Term_* f = plus(times(3, x), times(-3, y));
    assert_atom(leq(num(1), f));
    assert_atom(leq(f, num(2)));
    ASSERT_TRUE(la->la_solver->check(false));
    zolt::laz::Solver& s = laz();
    zolt::hsh::HashSet<zolt::TheoryLit> none;
    s.branch_and_bound(none, nullptr);
    EXPECT_EQ(s.num_extended_bb_lemmas, mode == 0 ? 0u : 1u) << mode;
    EXPECT_EQ(s.num_bb_lemmas, mode == 0 ? 1u : 0u) << mode;
    EXPECT_EQ(s.cuts_countdown, mode == 0 ? 1 : 2) << mode;
    s.integral_state = 0;
    s.branch_and_bound(none, nullptr);
    // The second call makes no attempt: a plain lemma.
    EXPECT_EQ(s.num_bb_lemmas, mode == 0 ? 2u : 1u) << mode;
    EXPECT_EQ(s.cuts_countdown, mode == 0 ? 1 : 1) << mode;
  }
}

TEST_F(LazTest, CutsFromProofsSplitTheCutUnlessItsTermMixesGroups) {
  cfg.theory.la.laz_cuts_from_proofs_mode = 1;
  const Term_* f = plus(times(3, x), times(-3, y));
  const Term_* lo = leq(num(1), f);
  const Term_* hi = leq(f, num(2));
  zolt::hsh::HashSet<zolt::TheoryLit> none;
  for (bool same_group : {true, false, true}) {
    make();
    assert_atom(lo);
    assert_atom(hi);
    ASSERT_TRUE(la->la_solver->check(false));
    zolt::DpllSolver engine(&cfg.dpll, &t.m);
    zolt::itp::AtomClassifier groups(&t.m);
    groups.set_dpll(&engine);
    int vx = -1, vy = -1;
    engine.make_proxy(leq(x, num(0)), &vx);
    engine.make_proxy(leq(y, num(0)), &vy);
    groups.add_atom(vx, 0);
    groups.add_atom(vy, same_group ? 0 : 1);
    zolt::laz::Solver& s = laz();
    s.branch_and_bound(none, &groups);
    EXPECT_EQ(s.num_extended_bb_lemmas, 1u);
    ASSERT_TRUE(s.bb_clause_extended);
    if (same_group) {
      // The cut t <= k | k + 1 <= t, t being x - y or y - x.
      ASSERT_EQ(s.bb_clause.size(), 2u);
      EXPECT_EQ(s.cut_gcd, QNumber(3));
      QNumber k, k1;
      ASSERT_TRUE(t.m.is_number(s.bb_clause[0]->get_child(1)->get_symbol(), &k));
      ASSERT_TRUE(t.m.is_number(s.bb_clause[1]->get_child(0)->get_symbol(), &k1));
      EXPECT_EQ(k + 1L, k1);
      EXPECT_EQ(s.bb_clause[0]->get_child(0), s.bb_clause[1]->get_child(1));
    } else {
      // x - y mixes the groups: the defining constraint is split.
      EXPECT_EQ(s.bb_clause.size(), 3u);
    }
  }
  zolt::DpllSolver engine(&cfg.dpll, &t.m);
  zolt::itp::AtomClassifier empty(&t.m);
  empty.set_dpll(&engine);
  EXPECT_TRUE(empty.get_compatible_groups(x, false).empty());
  EXPECT_EQ(empty.new_group_index(), 0);
  int vx = -1;
  engine.make_proxy(leq(x, num(0)), &vx);
  empty.add_atom(vx, 0);
  EXPECT_EQ(empty.get_compatible_groups(plus(x, num(5)), false), std::vector<int>{0});
  EXPECT_TRUE(empty.get_compatible_groups(plus(x, num(5)), true).empty());
}

TEST_F(LazTest, TighteningProofsReplaceHypothesesOfDerivedConstraints) {
  make();
  assert_atom(leq(x, num(3)));
  zolt::laz::Solver& s = laz();
  s.tightened_sources[50] = {7, 8};
  s.tightening_data[50] = {QNumber(2), {QNumber(1), QNumber(-1)}};
  auto* h1 = new zolt::la::LaHyp(50, 0);
  auto* h2 = new zolt::la::LaHyp(9, 0);
  auto* comb = new zolt::la::LaComb(nullptr, h1, new QNumber(3), h2, 1, 1, 1);
  const int before = la->mapper.next_var;
  zolt::proof::Proof* out = s.get_tightening_proof(comb);
  EXPECT_EQ(la->mapper.next_var, before);
  auto* c = dynamic_cast<zolt::la::LaComb*>(out);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->coeff1, nullptr);
  EXPECT_EQ(*c->coeff2, QNumber(3));
  auto* tp = dynamic_cast<zolt::laz::LaZTighteningProof*>(c->premise1);
  ASSERT_NE(tp, nullptr);
  EXPECT_EQ(tp->sources, (std::vector<int>{7, 8}));
  EXPECT_EQ(tp->divisor, QNumber(2));
  EXPECT_EQ(tp->tight_var, before);
  // The hypothesis of a constraint that is not derived is shared.
  EXPECT_EQ(c->premise2, h2);
  EXPECT_EQ(h2->refcount, 1);
  zolt::proof::release(out);

  auto* odd = new zolt::la::LaUnitLemma();
  EXPECT_THROW(
      {
        try {
          s.get_tightening_proof(odd);
        } catch (const zolt::Exception& ex) {
          EXPECT_EQ(std::string(ex.what()), "Unrecognized proof rule: PN4zolt5proof5ProofE");
          throw;
        }
      },
      zolt::Exception);
  // The caller's reference was taken over there too, on the way out.
}

}  // namespace
