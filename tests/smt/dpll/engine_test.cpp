// Variables, clause addition at the base level and during search, watches,
// propagation, locking, backtracking with the phase cache, and branching.
#include "dpll_test_util.h"

#include <algorithm>

namespace {

using namespace dpll_test;
using namespace zolt::dpll;
using zolt::l_False;
using zolt::l_True;
using zolt::l_Undef;

TEST(DpllEngine, NewAndPopVariables) {
  Engine e;
  EXPECT_EQ(e->new_var(), 0);
  EXPECT_EQ(e->next_var(), 1);
  e->set_problem_var(0, true);
  EXPECT_TRUE(e->is_problem_var(0));
  EXPECT_EQ(e->pop_var(), 0);
  EXPECT_EQ(e->next_var(), 0);
  EXPECT_EQ(e->new_var(), 0);
  EXPECT_FALSE(e->is_problem_var(0));
  EXPECT_EQ(e->value(0), l_Undef);
  EXPECT_EQ(e->get_saved_phase(0), l_False);
  EXPECT_EQ(e->get_level(0), -1);
  EXPECT_EQ(e->get_model_value(0), l_Undef);
  // A popped variable left in the order heap is dropped, never decided.
  e.vars(3);
  e->pop_var();
  e->pop_var();
  EXPECT_EQ(e->pick_branch_lit(), mk_lit(0, true));
  EXPECT_EQ(e->pick_branch_lit(), lit_Undef);
}

TEST(DpllEngine, BaseLevelAdditionSortsDropsDuplicatesAndTautologies) {
  Engine e;
  e.vars(4);
  Clause* out = nullptr;
  std::vector<Lit> dup = {6, 4, 6};
  EXPECT_TRUE(e->do_add_clause(dup, out, true));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::vector<Lit>(out->begin(), out->end()), (std::vector<Lit>{4, 6}));
  EXPECT_EQ(e->get_clauses().size(), 1u);

  std::vector<Lit> taut = {4, 5};
  EXPECT_TRUE(e->do_add_clause(taut, out, true));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(e->get_clauses().size(), 1u);

  std::vector<Lit> unit = {1};
  EXPECT_TRUE(e->do_add_clause(unit));
  EXPECT_EQ(e->value_lit(1), l_True);
  EXPECT_EQ(e->get_clauses().size(), 1u);  // a unit is assigned, not stored

  std::vector<Lit> sat = {1, 2, 7};
  EXPECT_TRUE(e->do_add_clause(sat, out, true));
  EXPECT_EQ(out, nullptr);  // already true at level 0

  std::vector<Lit> shrinks = {0, 2};  // literal 0 is false: the unit 2 remains
  EXPECT_TRUE(e->do_add_clause(shrinks, out, true));
  EXPECT_EQ(e->value_lit(2), l_True);
  EXPECT_EQ(e->get_reason(1), nullptr);
}

TEST(DpllEngine, TheoryLemmaKeepsFalseLiteralsAndPropagates) {
  Engine e;
  e.vars(3);
  std::vector<Lit> unit = {1};  // var 0 false
  e->do_add_clause(unit);
  std::vector<Lit> lemma = {0, 2};  // 0 is false: 2 is implied by the lemma
  Clause* c = e->add_clause_inplace(lemma, true);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->theory());
  EXPECT_EQ(std::vector<Lit>(c->begin(), c->end()), (std::vector<Lit>{2, 0}));
  EXPECT_EQ(e->value_lit(2), l_True);
  EXPECT_EQ(e->get_reason(1), c);
  EXPECT_TRUE(e->locked(c));
}

TEST(DpllEngine, EmptyClauseMakesTheEngineInconsistentForGood) {
  Engine e;
  e.vars(2);
  std::vector<Lit> empty;
  EXPECT_FALSE(e->do_add_clause(empty));
  EXPECT_EQ(e->get_conflict_depth(), 0);
  std::vector<Lit> more = {0, 2};
  EXPECT_FALSE(e->do_add_clause(more));
  EXPECT_TRUE(e->get_clauses().empty());
  EXPECT_EQ(e->solve_limited({}, 0, 0, 0), l_False);
  EXPECT_FALSE(e->solve());
  EXPECT_EQ(e->get_stats().checks, 0u);  // answered without a check

  // A unit whose propagation conflicts, and a unit already false.
  for (const Cnf& cnf : {Cnf{{-1, 2}, {-1, -2}, {1}}, Cnf{{1}, {-1, 2}, {-2, 3}, {-3}}}) {
    Engine f;
    EXPECT_FALSE(f.add(cnf));
    EXPECT_EQ(f->get_conflict_depth(), 0);
    EXPECT_FALSE(f->solve());
  }
}

TEST(DpllEngine, BinaryPropagationConflictAndLocking) {
  Engine e;
  e.vars(3);
  std::vector<Lit> ab = {0, 2};  // a | b
  Clause* c = nullptr;
  e->do_add_clause(ab, c, true);
  std::vector<Lit> nb = {3, 4};  // ~b | c
  Clause* d = nullptr;
  e->do_add_clause(nb, d, true);

  e->new_decision_level();
  e->unchecked_enqueue(1);  // ~a
  EXPECT_EQ(e->propagate(), nullptr);
  EXPECT_EQ(e->value_lit(2), l_True);
  EXPECT_EQ(e->get_reason(1), c);
  EXPECT_EQ((*c)[0], 0);  // binary clauses keep their order
  EXPECT_TRUE(e->locked(c));
  EXPECT_EQ(e->value_lit(4), l_True);
  EXPECT_EQ(e->get_stats().binary_watched_clauses_visited, 2u);
  e->cancel_until(0);
  EXPECT_FALSE(e->locked(c));

  e->new_decision_level();
  e->unchecked_enqueue(5);  // ~c: implies ~b, then a | b forces a
  e->unchecked_enqueue(1);  // ~a given directly: conflict on a | b
  Clause* confl = e->propagate();
  ASSERT_NE(confl, nullptr);
  EXPECT_EQ(confl->ref_count(), 2u);
  const Lit falsified = (*confl)[1];
  EXPECT_TRUE(falsified == 0 || falsified == 2);
  EXPECT_EQ(e->value_lit(falsified), l_False);
  Clause_release(confl);
  e->cancel_until(0);
}

TEST(DpllEngine, LongClauseWatchesMoveAndBlockersSkip) {
  Engine e;
  e.vars(4);
  std::vector<Lit> c4 = {0, 2, 4, 6};
  Clause* c = nullptr;
  e->do_add_clause(c4, c, true);
  EXPECT_EQ(e->get_watches(1).size(), 1u);  // watched: 0 and 2
  EXPECT_EQ(e->get_watches(3).size(), 1u);
  e->new_decision_level();
  e->unchecked_enqueue(1);
  EXPECT_EQ(e->propagate(), nullptr);
  EXPECT_EQ(e->get_watches(1).size(), 0u);  // moved to literal 4
  EXPECT_EQ(e->get_watches(5).size(), 1u);
  e->new_decision_level();
  e->unchecked_enqueue(3);
  e->unchecked_enqueue(5);
  EXPECT_EQ(e->propagate(), nullptr);
  EXPECT_EQ(e->value_lit(6), l_True);
  EXPECT_EQ(e->get_reason(3), c);
  EXPECT_TRUE(e->locked(c));
  e->cancel_until(0);
  EXPECT_EQ(e->get_trail().size(), 0u);
  EXPECT_EQ(e->get_clause_literals(), 4u);
}

TEST(DpllEngine, CancelUntilCachesPhasesByMode) {
  // a | b; deciding ~a (level 1) implies b; deciding ~c at level 2.
  for (int mode : {0, 1, 2}) {
    Engine e([mode](zolt::Configuration::Dpll& d) { d.branching_cache_phase = mode; });
    e.vars(3);
    std::vector<Lit> ab = {0, 2};
    e->do_add_clause(ab);
    e->new_decision_level();
    e->unchecked_enqueue(1);
    ASSERT_EQ(e->propagate(), nullptr);
    e->new_decision_level();
    e->unchecked_enqueue(5);
    ASSERT_EQ(e->propagate(), nullptr);
    e->cancel_until(5);  // at or above the level: nothing undone
    EXPECT_EQ(e->get_trail().size(), 3u);
    e->cancel_until(0);
    // Initial phase false everywhere; b was true, a and c false.
    EXPECT_EQ(e->get_saved_phase(1), mode == 2 ? l_True : l_False) << mode;
    EXPECT_EQ(e->get_saved_phase(0), l_False) << mode;
    EXPECT_EQ(e->get_saved_phase(2), l_False) << mode;
  }
  // Mode 1 caches the implications of the highest level only: c, not the
  // decision ~d nor anything of level 1.
  for (int initial : {0, 1}) {
    Engine e([initial](zolt::Configuration::Dpll& d) {
      d.branching_cache_phase = 1;
      d.branching_initial_phase = initial;
    });
    e.vars(4);
    std::vector<Lit> ab = {0, 2}, cd = {4, 6};
    e->do_add_clause(ab);
    e->do_add_clause(cd);
    e->new_decision_level();
    e->unchecked_enqueue(1);  // ~a, implies b
    ASSERT_EQ(e->propagate(), nullptr);
    e->new_decision_level();
    e->unchecked_enqueue(7);  // ~d, implies c
    ASSERT_EQ(e->propagate(), nullptr);
    e->cancel_until(0);
    const zolt::lbool init = initial == 1 ? l_True : l_False;
    EXPECT_EQ(e->get_saved_phase(0), init);
    EXPECT_EQ(e->get_saved_phase(1), init);
    EXPECT_EQ(e->get_saved_phase(3), init);
    EXPECT_EQ(e->get_saved_phase(2), l_True);
  }
}

TEST(DpllEngine, ClauseAddedDuringSearchIsAttachedAndPending) {
  Engine e;
  e.vars(4);
  e->new_decision_level();
  e->unchecked_enqueue(1);         // ~a
  e->unchecked_enqueue(3);         // ~b
  std::vector<Lit> c = {0, 2, 4};  // unit under the assignment: c
  Clause* rec = e->add_clause_inplace(c);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ((*rec)[0], 4);              // unassigned first
  EXPECT_EQ(e->value_lit(4), l_Undef);  // not propagated at once
  EXPECT_EQ(e->get_watches(5).size(), 1u);
  // The search handles the pending clause first: at level 0, c is not
  // forced, and the answer is still right.
  EXPECT_TRUE(e->solve());
}

// The theory clause order is no strict weak order (a true and a false
// literal are unordered); a long clause mixing values is still ordered
// without leaving its bounds, unassigned literals first.
TEST(DpllEngine, TheoryOrderOnMixedLongClauseStaysInBounds) {
  Engine e;
  e.vars(60);
  e->new_decision_level();
  for (int v = 0; v < 40; ++v) {
    e->unchecked_enqueue(mk_lit(v, v % 3 == 0));
  }
  std::vector<Lit> lits;
  for (int v = 59; v >= 0; --v) {
    lits.push_back(mk_lit(v, v % 2 == 0));
  }
  std::vector<Lit> sorted_in = lits;
  std::sort(sorted_in.begin(), sorted_in.end());
  Clause* c = e->add_clause_inplace(lits);
  ASSERT_NE(c, nullptr);
  std::vector<Lit> got(c->begin(), c->end());
  std::vector<Lit> got_sorted = got;
  std::sort(got_sorted.begin(), got_sorted.end());
  EXPECT_EQ(got_sorted, sorted_in);  // a permutation
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(zolt::is_undef(e->value_lit(got[i]))) << i;
  }
  EXPECT_EQ(got[0], mk_lit(40, true));  // unassigned, ties by code
}

TEST(DpllEngine, InvalidLiteralsAndUnimplementedOperationsThrow) {
  Engine e;
  e.vars(2);
  std::vector<Lit> bad = {0, 4};
  EXPECT_THROW(e->do_add_clause(bad), zolt::Exception);
  std::vector<Lit> neg_code = {-2};
  EXPECT_THROW(e->add_clause_inplace(neg_code), zolt::Exception);
  EXPECT_THROW(e->solve(std::vector<Lit>{9}), zolt::Exception);
  std::vector<std::vector<Lit>> out;
  std::vector<zolt::opt::OptSearch*> searches;
  for (auto op : std::vector<std::function<void()>>{[&] { e->optimization_set(searches.begin(), searches.end()); },
                                                    [&] { e->optimization_unset(); }, [&] { e->learnt_clauses(out); },
                                                    [&] { e->get_conflicts(out); }}) {
    try {
      op();
      ADD_FAILURE() << "no exception";
    } catch (const zolt::Exception& ex) {
      EXPECT_STREQ(ex.what(), "unimplemented");
    }
  }
}

TEST(DpllBranching, FreshVariablesInIndexOrderWithInitialPhase) {
  for (int phase : {0, 1}) {
    Engine e([phase](zolt::Configuration::Dpll& d) {
      d.branching_random_frequency = 0;
      d.branching_initial_phase = phase;
    });
    e.vars(3);
    EXPECT_TRUE(e->solve(true));  // keep the trail
    EXPECT_EQ(e->get_trail(), (std::vector<Lit>{mk_lit(0, phase == 0), mk_lit(1, phase == 0), mk_lit(2, phase == 0)}));
    EXPECT_EQ(e->get_stats().random_decisions, 0u);
  }
}

TEST(DpllBranching, PreferredVariablesPhasesAndDecisionFlags) {
  Engine e([](zolt::Configuration::Dpll& d) { d.branching_random_frequency = 0; });
  e.vars(4);
  e->add_preferred_for_branching(2);
  e->add_preferred_for_branching(3);
  e->set_preferred_phase(2, l_True);
  e->set_decision_var(3, false);
  EXPECT_EQ(e->pick_branch_lit(), mk_lit(2));  // preferred phase over the cache
  e->new_decision_level();
  e->unchecked_enqueue(mk_lit(2));
  EXPECT_EQ(e->pick_branch_lit(), mk_lit(3, true));  // preferred, whatever its flag
  e->clear_preferred_for_branching();
  e->set_decision_var(1, false);  // left in the heap, dropped at the top
  EXPECT_EQ(e->pick_branch_lit(), mk_lit(0, true));
  EXPECT_EQ(e->pick_branch_lit(), lit_Undef);  // 1 and 3 not decision vars, 2 assigned
  e->cancel_until(0);
  e->reset_var_order();  // every variable back, activities cleared
  EXPECT_EQ(e->get_order_heap().size(), 4u);
  EXPECT_EQ(e->get_activity(0), 0.0);
}

TEST(DpllBranching, RandomDecisionsAreCountedAndStayCorrect) {
  Engine e([](zolt::Configuration::Dpll& d) {
    d.branching_random_frequency = 1.0;
    d.branching_random_invalidate_phase_cache = true;
  });
  const Cnf cnf = pigeonhole(4, 4);
  e.add(cnf);
  EXPECT_TRUE(e->solve());
  EXPECT_TRUE(satisfies(cnf, e->get_model()));
  EXPECT_GT(e->get_stats().random_decisions, 0u);
}

}  // namespace
