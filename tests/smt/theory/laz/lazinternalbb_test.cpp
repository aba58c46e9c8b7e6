// The internal branch and bound of the integer solver and its integer
// models: the unit cube bounds, the indices given back, the inner solver
// kept between searches, the branch limit, a root refuted on both sides,
// score samples by the branch taken, the unit cube test on and off,
// rounding of unit-cube values, values through substitutions and of
// redundant variables, and the faults of the model state and the cube test.
#include "smt/theory/laz/laz_fixture.h"

#include "smt/terms/utils/exception.h"

#include <algorithm>

using namespace theory_test;
using zolt::LaSolverInterface;
using zolt::mk_tlit;
using zolt::QNumber;

namespace {

class LazBBTest : public LazFixture {
 protected:
  const Term_* z = t.cnst("z", t.I);

  // The value of a variable in the built model.
  QNumber value(const Term_* v) {
    QNumber q(0);
    la->model_value_of(var(v), &q);
    return q;
  }
  // 0 <= v <= hi for each of the variables.
  void box(std::initializer_list<const Term_*> vs, long hi) {
    for (const Term_* v : vs) {
      assert_atom(leq(num(0), v));
      assert_atom(leq(v, num(hi)));
    }
  }
};

TEST_F(LazBBTest, CubeBoundsShiftEachConstraintByHalfItsNorm) {
  make();
  assert_atom(leq(x, num(3)));
  zolt::laz::Solver& s = laz();
  ASSERT_TRUE(la->check(true));
  zolt::hsh::HashSet<zolt::TheoryLit> none;
  s.internal_bb_init(none);
  s.internal_bb_deinit();
  const int before = la->mapper.next_constraint;

  zolt::la::LinearTerm le;
  le.relation = zolt::la::LinearTerm::LE;
  // Two variables far above the mapper's counter.
  le.lhs.add_var(QNumber(1L), 900);
  le.lhs.add_var(QNumber(1L), 901);
  le.rhs = QNumber(4L);
  zolt::la::LinearTerm ge;
  ge.relation = zolt::la::LinearTerm::GE;
  ge.lhs.add_var(QNumber(2L), 900);
  ge.lhs.add_var(QNumber(-3L), 901);
  ge.rhs = QNumber(1L);
  const std::string le_text = le.to_str();
  s.internal_bb_push_cube_constraints(7, le, true);
  s.internal_bb_push_cube_constraints(8, ge, false);
  ASSERT_EQ(s.cube_constraints.size(), 2u);
  EXPECT_EQ(s.linear_terms[s.cube_constraints[0]].rhs, QNumber(3L));
  EXPECT_EQ(s.linear_terms[s.cube_constraints[0]].relation, zolt::la::LinearTerm::LE);
  EXPECT_EQ(s.linear_terms[s.cube_constraints[1]].rhs, QNumber(7L) / QNumber(2L));
  EXPECT_EQ(s.linear_terms[s.cube_constraints[1]].relation, zolt::la::LinearTerm::GE);
  // The constraint itself is left as it was.
  EXPECT_EQ(le.to_str(), le_text);
  EXPECT_EQ(ge.rhs, QNumber(1L));

  // Equalities and disequalities get no shifted bounds (those of an
  // equality would contradict each other): the rounded point is tested
  // exactly instead.
  zolt::la::LinearTerm e = le;
  e.relation = zolt::la::LinearTerm::EQ;
  s.internal_bb_push_cube_constraints(9, e, true);
  e.relation = zolt::la::LinearTerm::NEQ;
  s.internal_bb_push_cube_constraints(9, e, true);
  EXPECT_EQ(s.cube_constraints.size(), 2u);
  s.internal_bb_deinit();
  EXPECT_EQ(la->mapper.next_constraint, before);

  cfg.theory.la.laz_unit_cube_test = false;
  s.internal_bb_push_cube_constraints(7, le, true);
  EXPECT_TRUE(s.bb_constraints.empty());
}

TEST_F(LazBBTest, SetUpAndSearchGiveBackEveryBorrowedIndex) {
  cfg.theory.la.laz_unit_cube_test = false;
  make();
  box({x, y}, 9);
  assert_atom(leq(num(7), plus(times(2, x), times(3, y))));
  zolt::laz::Solver& s = laz();
  ASSERT_TRUE(la->check(true));
  const int next = la->mapper.next_constraint;
  const int next_var = la->mapper.next_var;
  zolt::hsh::HashSet<zolt::TheoryLit> none;
  EXPECT_EQ(s.internal_bb_init(none), zolt::l_Undef);
  EXPECT_GT(la->mapper.next_constraint, next - 1);
  const zolt::la::Solver* inner = s.bb_solver;
  s.internal_bb_deinit();
  EXPECT_EQ(la->mapper.next_constraint, next);
  // The inner solver's slack variables stay taken for the next search.
  EXPECT_GE(la->mapper.next_var, next_var);
  EXPECT_TRUE(s.bb_constraints.empty());

  // A search that branches gives them back too, on the kept inner solver,
  // and so does one stopped by the termination test, which retires it.
  const int r = s.internal_bb(none, 0);
  EXPECT_GE(r, 0);
  EXPECT_EQ(s.bb_solver, inner);
  EXPECT_EQ(s.num_internal_bb_rebuilds, 0u);
  EXPECT_EQ(la->mapper.next_constraint, next);
  struct Stop : zolt::TerminationTest {
    mutable int calls = 0;
    bool operator()() const override {
      if (++calls > 3) {
        throw zolt::TerminationTest::terminated{};
      }
      return false;
    }
  } stop;
  s.set_termination_test(&stop);
  EXPECT_THROW(s.internal_bb(none, 0), zolt::TerminationTest::terminated);
  EXPECT_EQ(la->mapper.next_constraint, next);
  EXPECT_TRUE(s.bb_frames.empty());
  EXPECT_EQ(s.bb_solver, nullptr);
  s.set_termination_test(nullptr);
}

TEST_F(LazBBTest, TheInnerSolverIsKeptUntilVariablesBelowItsOwnAreReleased) {
  cfg.theory.la.laz_unit_cube_test = false;
  make();
  box({x, y}, 9);
  assert_atom(leq(num(7), plus(times(2, x), times(3, y))));
  assert_atom(leq(plus(times(3, x), times(-2, y)), num(4)));
  zolt::laz::Solver& s = laz();
  ASSERT_TRUE(la->check(true));
  zolt::hsh::HashSet<zolt::TheoryLit> none;
  const int before = la->mapper.next_var;
  ASSERT_GE(s.internal_bb(none, 0), 0);
  const int top = la->mapper.next_var;
  // Two more searches on the same problem: the same answer, no rebuild,
  // no further slack variables.
  const int first = s.internal_bb(none, 0);
  EXPECT_EQ(s.internal_bb(none, 0), first);
  EXPECT_EQ(s.num_internal_bb_rebuilds, 0u);
  EXPECT_EQ(la->mapper.next_var, top);
  // Variables released above the inner ones leave it alone; below them,
  // they may come back with another meaning, and it is set up anew.
  la->mapper.free_vars_upto(top);
  EXPECT_EQ(s.internal_bb(none, 0), first);
  EXPECT_EQ(s.num_internal_bb_rebuilds, 0u);
  if (top > before) {
    la->mapper.free_vars_upto(top - 1);
    EXPECT_EQ(s.internal_bb(none, 0), first);
    EXPECT_EQ(s.num_internal_bb_rebuilds, 1u);
  }
}

// An outer index given back and taken again stands for another term: the
// kept inner solver must search the new one and explain in outer indices.
TEST_F(LazBBTest, AnOuterIndexStandingForAnotherTermKeepsTheInnerSolver) {
  cfg.theory.la.laz_unit_cube_test = false;
  make();
  box({x, y}, 9);
  const Term_* a = leq(num(7), plus(times(2, x), times(3, y)));
  const Term_* b = leq(plus(times(3, x), times(-2, y)), num(4));
  assert_atom(a);
  assert_atom(b);
  zolt::laz::Solver& s = laz();
  ASSERT_TRUE(la->check(true));
  zolt::hsh::HashSet<zolt::TheoryLit> none;
  ASSERT_GE(s.internal_bb(none, 0), 0);
  // 2x >= 1 and 2x <= 1 under the indices of a and b: x = 1/2, no integer.
  const int ca = constraint(a);
  const int cb = constraint(b);
  zolt::la::LinearTerm half;
  half.lhs.add_var(QNumber(2L), var(x));
  half.rhs = QNumber(1L);
  half.relation = zolt::la::LinearTerm::GE;
  s.linear_terms[ca] = half;
  half.relation = zolt::la::LinearTerm::LE;
  s.linear_terms[cb] = half;
  EXPECT_EQ(s.internal_bb(none, 0), -1);
  EXPECT_EQ(s.num_internal_bb_rebuilds, 0u);
  std::vector<int> conflict = s.conflict_constraints;
  std::sort(conflict.begin(), conflict.end());
  EXPECT_EQ(conflict, (std::vector<int>{std::min(ca, cb), std::max(ca, cb)}));
  // The terms back as they were: the inner solver holds them still.
  s.linear_terms.erase(ca);
  s.linear_terms.erase(cb);
  EXPECT_GE(s.internal_bb(none, 0), 0);
  EXPECT_EQ(s.num_internal_bb_rebuilds, 0u);
}

// The kept solver still holds a variable that has left the copy, at a
// value the copy does not bound: it is no candidate of the integrality
// test (a branch on it would split nothing of the problem).
TEST_F(LazBBTest, AVariableOfAnEarlierCopyGivesNoBranchingCandidate) {
  cfg.theory.la.laz_unit_cube_test = false;
  make();
  box({x}, 9);
  const Term_* a = leq(num(7), times(2, z));
  const Term_* b = leq(z, num(9));
  assert_atom(a);
  assert_atom(b);
  zolt::laz::Solver& s = laz();
  ASSERT_TRUE(la->check(true));
  zolt::hsh::HashSet<zolt::TheoryLit> none;
  ASSERT_EQ(s.internal_bb_init(none), zolt::l_Undef);
  s.internal_bb_deinit();
  // 2x >= 5 and 2x <= 18 in the places of 2z >= 7 and z <= 9: z keeps its
  // value 7/2 in the kept solver but is no longer in the copy.
  zolt::la::LinearTerm half;
  half.lhs.add_var(QNumber(2L), var(x));
  half.rhs = QNumber(5L);
  half.relation = zolt::la::LinearTerm::GE;
  s.linear_terms[constraint(a)] = half;
  half.rhs = QNumber(18L);
  half.relation = zolt::la::LinearTerm::LE;
  s.linear_terms[constraint(b)] = half;
  ASSERT_EQ(s.internal_bb_init(none), zolt::l_Undef);
  zolt::la::DNumber value;
  ASSERT_TRUE(s.bb_solver->get_abstract_value(var(z), &value));
  EXPECT_EQ(value.to_str(), "<7/2,0>");
  EXPECT_FALSE(s.internal_bb_model_is_integral());
  EXPECT_EQ(s.nonint_vars, std::vector<int>{var(x)});
  s.internal_bb_deinit();
}

TEST_F(LazBBTest, TheLimitKeyOneScalesWithTheProblemVariables) {
  make();
  assert_atom(leq(x, num(3)));
  zolt::laz::Solver& s = laz();
  for (int v = 100; v < 149; ++v) {
    la->cmapper.insert_var(v);
  }
  ASSERT_EQ(la->cmapper.get_all_vars().size(), 50u);
  EXPECT_EQ(s.internal_bb_limit(), 100u);
  for (int v = 200; v < 5150; ++v) {
    la->cmapper.insert_var(v);
  }
  ASSERT_EQ(la->cmapper.get_all_vars().size(), 5000u);
  EXPECT_EQ(s.internal_bb_limit(), 1000u);
  cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
  EXPECT_EQ(s.internal_bb_limit(), 0u);
  cfg.theory.la.laz_internal_branch_and_bound_limit = 7;
  EXPECT_EQ(s.internal_bb_limit(), 7u);
}

TEST_F(LazBBTest, ARootRefutedOnBothSidesExplainsWithoutItsBranchBounds) {
  cfg.theory.la.laz_unit_cube_test = false;
  cfg.theory.la.laz_equality_elimination = false;
  cfg.theory.la.laz_cuts_from_proofs_mode = 0;
  make();
  // x + y = 1 and x = y: x = y = 1/2, and neither x <= 0 nor x >= 1 fits.
  const Term_* a = eq(plus(x, y), num(1));
  const Term_* b = leq(x, y);
  const Term_* c = leq(y, x);
  assert_atom(a);
  assert_atom(b);
  assert_atom(c);
  EXPECT_FALSE(complete_check());
  zolt::laz::Solver& s = *la->laz_solver;
  EXPECT_EQ(s.num_internal_bb_calls, 1u);
  EXPECT_EQ(s.num_internal_bb_conflicts, 1u);
  EXPECT_EQ(s.num_internal_bb_branches, 2u);
  std::vector<zolt::TheoryLit> conflict;
  la->get_conflict(conflict);
  std::sort(conflict.begin(), conflict.end());
  std::vector<zolt::TheoryLit> expected{mk_tlit(a), mk_tlit(b), mk_tlit(c)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(conflict, expected);
  EXPECT_NE(log_text.str().find("internal BB: final conflict!"), std::string::npos);
}

// A branch entered after its sibling was refuted is sampled on the second
// side of its variable's score, the first branch's samples on the first:
// 2x - 2y = 1 within 0..3 has no integer point, and every split leaves one
// side infeasible at once and the other fractional.
TEST_F(LazBBTest, ScoreSamplesAreFiledUnderTheBranchTaken) {
  cfg.theory.la.laz_unit_cube_test = false;
  cfg.theory.la.laz_equality_elimination = false;
  cfg.theory.la.laz_cuts_from_proofs_mode = 0;
  bool second_side = false;
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    cfg.random_seed = seed;
    make();
    box({x, y}, 3);
    const Term_* d = plus(times(2, x), times(-2, y));
    assert_atom(leq(d, num(1)));
    assert_atom(leq(num(1), d));
    EXPECT_FALSE(complete_check());
    zolt::laz::Solver& s = *la->laz_solver;
    EXPECT_EQ(s.num_internal_bb_conflicts, 1u);
    uint64_t first = 0;
    uint64_t second = 0;
    for (const auto& e : s.bb_var_scores) {
      first += e.second.left_count;
      second += e.second.right_count;
    }
    // One sample per successful branch check below the root's refutation.
    const std::string text = log_text.str();
    auto count = [&text](const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
      }
      return n;
    };
    const std::size_t branches = count("internal BB: going left") + count("internal BB: going right");
    const std::size_t refuted = count("internal BB: conflict left!") + count("internal BB: conflict right!");
    EXPECT_EQ(first + second, branches - refuted);
    second_side = second_side || second > 0;
    la.reset();
    log_text.str("");
  }
  EXPECT_TRUE(second_side);
}

TEST_F(LazBBTest, TheUnitCubeTestDecidesOnlyWhenItIsOn) {
  for (bool cube : {true, false}) {
    SCOPED_TRACE(cube);
    cfg.theory.la.laz_unit_cube_test = cube;
    make();
    box({x, y}, 9);
    assert_atom(leq(num(7), plus(times(2, x), times(3, y))));
    ASSERT_TRUE(complete_check());
    zolt::laz::Solver& s = *la->laz_solver;
    ASSERT_EQ(s.num_internal_bb_calls, 1u);
    EXPECT_EQ(s.integral_state, cube ? 4 : 3);
    la->build_model();
    const QNumber vx = value(x);
    const QNumber vy = value(y);
    EXPECT_TRUE(vx.is_integer() && vy.is_integer());
    EXPECT_GE(QNumber(2L) * vx + QNumber(3L) * vy, QNumber(7L));
    EXPECT_TRUE(vx >= QNumber(0L) && vx <= QNumber(9L) && vy >= QNumber(0L) && vy <= QNumber(9L));
    la.reset();
  }
}

// The rounded unit cube point and the real values at the model's delta
// together satisfy the constraints: 0 < r, 20 r <= x took delta 1 once,
// which gave r = 3/2 against the rounded x = 21.
TEST_F(LazBBTest, UnitCubeModelKeepsTheRealsWithinTheRoundedPoint) {
  make();
  const Term_* r = t.cnst("r", t.R);
  const Term_* r_positive = leq(r, t.m.make_number(0));
  ASSERT_EQ(la->tell_atom(r_positive), std::make_pair(true, true));
  ASSERT_TRUE(la->assume(mk_tlit(r_positive, true)));
  assert_atom(leq(t.m.make_number(0), plus(x, t.m.make_times(t.m.make_number(-20), r))));
  ASSERT_TRUE(complete_check());
  ASSERT_EQ(la->laz_solver->integral_state, 4);
  la->build_model();
  const QNumber vx = value(x);
  const QNumber vr = value(r);
  EXPECT_TRUE(vx.is_integer());
  EXPECT_GT(vr, QNumber(0L));
  EXPECT_LE(QNumber(20L) * vr, vx);
}

TEST_F(LazBBTest, TheUnitCubeTestSucceedsWithAnEqualityInTheCopy) {
  // Without equality elimination x = z stays in the copy: shifted both
  // ways its bounds would contradict each other, and the test could never
  // succeed.
  cfg.theory.la.laz_equality_elimination = false;
  make();
  box({x, y, z}, 9);
  assert_atom(leq(num(7), plus(times(2, x), times(3, y))));
  assert_atom(eq(x, z));
  ASSERT_TRUE(complete_check());
  zolt::laz::Solver& s = *la->laz_solver;
  ASSERT_EQ(s.num_internal_bb_calls, 1u);
  EXPECT_EQ(s.integral_state, 4);
  la->build_model();
  EXPECT_EQ(value(x), value(z));
  EXPECT_TRUE(value(x).is_integer() && value(y).is_integer());
  EXPECT_GE(QNumber(2L) * value(x) + QNumber(3L) * value(y), QNumber(7L));
}

TEST_F(LazBBTest, UnitCubeValuesRoundToTheNearestIntegerHalvesDown) {
  make();
  assert_atom(leq(x, num(3)));
  assert_atom(leq(y, num(3)));
  zolt::laz::Solver& s = laz();
  s.bb_solver = s.create_bb_solver();
  const int vx = var(x);
  const int vy = var(y);
  s.bb_solver->tell_equal_bound(1, vx, zolt::la::DNumber(QNumber(5L) / QNumber(2L)));
  s.bb_solver->tell_equal_bound(2, vy, zolt::la::DNumber(QNumber(251L) / QNumber(100L)));
  ASSERT_TRUE(s.bb_solver->push_constraint(1));
  ASSERT_TRUE(s.bb_solver->push_constraint(2));
  ASSERT_TRUE(s.bb_solver->check(false));
  s.bb_solver->build_model({});
  s.integral_state = 4;
  QNumber q;
  ASSERT_TRUE(s.internal_bb_get_value(vx, &q));
  EXPECT_EQ(q, QNumber(2L));
  ASSERT_TRUE(s.internal_bb_get_value(vy, &q));
  EXPECT_EQ(q, QNumber(3L));
  zolt::la::DNumber d;
  ASSERT_TRUE(s.internal_bb_get_abstract_value(vy, &d));
  EXPECT_EQ(d.get_c(), QNumber(3L));
  // In state 3 values are taken as they are: a fractional one for an
  // integer variable is refused by the model.
  s.integral_state = 3;
  ASSERT_TRUE(s.internal_bb_get_value(vx, &q));
  EXPECT_EQ(q, QNumber(5L) / QNumber(2L));
  try {
    s.get_model_value(vx, &q);
    ADD_FAILURE() << "no exception";
  } catch (const zolt::Exception& e) {
    EXPECT_EQ(e.get_msg(), "non-integer model value");
  }
  // A constraint whose value throws is simply not true in the model.
  EXPECT_FALSE(s.is_true_in_model(constraint(leq(x, num(3)))));
}

TEST_F(LazBBTest, ModelValuesFollowTheStateAndTheSubstitutions) {
  make();
  assert_atom(leq(x, num(3)));
  assert_atom(leq(y, num(3)));
  zolt::laz::Solver& s = laz();
  QNumber q(99L);
  try {
    s.get_model_value(var(x), &q);
    ADD_FAILURE() << "no exception";
  } catch (const zolt::Exception& e) {
    EXPECT_EQ(e.get_msg(), "unexpected call to laz::Solver::get_model_value()");
  }
  EXPECT_THROW(s.build_model({}), zolt::Exception);
  const zolt::hsh::HashSet<const Term_*> no_terms;
  EXPECT_THROW(s.build_abstract_model(no_terms), zolt::Exception);

  // x = 2y through the Diophantine system.
  zolt::laz::Equation e;
  e.add_var(QNumber(1L), var(x));
  e.add_var(QNumber(-2L), var(y));
  ASSERT_TRUE(s.dioph_system.add_equation(constraint(leq(x, num(3))), e));
  ASSERT_TRUE(s.dioph_system.has_substitution(var(x)));
  s.dioph_system.build_model();
  s.integral_state = 3;
  s.redundant_values[var(y)] = QNumber(4L);
  q = QNumber(99L);
  ASSERT_TRUE(s.get_model_value(var(x), &q));
  EXPECT_EQ(q, QNumber(8L));
  EXPECT_TRUE(s.is_true_in_model(constraint(leq(y, num(3)))) == false);
  s.redundant_values[var(y)] = QNumber(1L);
  EXPECT_TRUE(s.is_true_in_model(constraint(leq(y, num(3)))));
  // A variable without any value anywhere has none.
  EXPECT_FALSE(s.get_model_value(var(z) ? var(z) : 999, &q));
}

TEST_F(LazBBTest, ASubstitutionModelThatBreaksAConstraintIsNotTaken) {
  for (long yv : {2L, 1L}) {
    SCOPED_TRACE(yv);
    make();
    assert_atom(leq(x, num(3)));
    assert_atom(leq(y, num(yv)));
    assert_atom(leq(num(yv), y));
    ASSERT_TRUE(la->check(true));
    zolt::laz::Solver& s = laz();
    // x = 2y through the Diophantine system alone: with y = 2 the
    // substitution gives x = 4, beyond x <= 3.
    zolt::laz::Equation e;
    e.add_var(QNumber(1L), var(x));
    e.add_var(QNumber(-2L), var(y));
    ASSERT_TRUE(s.dioph_system.add_equation(1000, e));
    ASSERT_TRUE(s.model_is_integral(false));
    EXPECT_EQ(s.integral_state, yv == 2 ? 2 : 1);
    la.reset();
  }
}

TEST_F(LazBBTest, RedundantVariablesTakeTheValueTheirConstraintsNeed) {
  make();
  const Term_* w = t.cnst("w", t.I);
  const Term_* v = t.cnst("v", t.I);
  assert_atom(leq(v, num(100)));
  assert_atom(leq(w, num(100)));
  zolt::laz::Solver& s = laz();
  // 2v >= 3 and v + w <= 5, as the set-up would have kept them.
  zolt::la::LinearTerm c1;
  c1.relation = zolt::la::LinearTerm::GE;
  c1.lhs.add_var(QNumber(2L), var(v));
  c1.rhs = QNumber(3L);
  zolt::la::LinearTerm c2;
  c2.relation = zolt::la::LinearTerm::LE;
  c2.lhs.add_var(QNumber(1L), std::min(var(v), var(w)));
  c2.lhs.add_var(QNumber(1L), std::max(var(v), var(w)));
  c2.rhs = QNumber(5L);
  s.set_linear_term(5001, c1);
  s.set_linear_term(5002, c2);
  s.bb_solver = s.create_bb_solver();
  s.bb_solver->tell_equal_bound(1, var(w), zolt::la::DNumber(QNumber(1L)));
  ASSERT_TRUE(s.bb_solver->push_constraint(1));
  ASSERT_TRUE(s.bb_solver->check(false));
  s.integral_state = 3;
  // v free upwards: floor(3/2) + 1.
  s.redundant_constraints = {{-var(v), {5001}}};
  s.build_model({});
  EXPECT_EQ(s.redundant_values[var(v)], QNumber(2L));
  // v free downwards with w = 1: floor(4/1).
  s.redundant_constraints = {{var(v), {5002}}};
  s.build_model({});
  EXPECT_EQ(s.redundant_values[var(v)], QNumber(4L));
  QNumber q;
  ASSERT_TRUE(s.get_model_value(var(v), &q));
  EXPECT_EQ(q, QNumber(4L));
  // A listed constraint that no longer mentions v says nothing about it.
  s.redundant_constraints = {{var(w), {5001}}};
  s.build_model({});
  EXPECT_EQ(s.redundant_values[var(w)], QNumber(0L));
}

TEST_F(LazBBTest, APushedConstraintGivesUpAKnownIntegerModel) {
  cfg.theory.la.laz_unit_cube_test = false;
  make();
  box({x, y}, 9);
  assert_atom(leq(num(7), plus(times(2, x), times(3, y))));
  ASSERT_TRUE(complete_check());
  zolt::laz::Solver& s = *la->laz_solver;
  ASSERT_EQ(s.integral_state, 3);
  // Neither model has been built yet: the values read now are not those
  // handed out later, so even a constraint they satisfy starts over.
  const Term_* more = leq(x, num(9));
  la->tell_atom(more);
  s.notify_pushed_constraint(constraint(more));
  EXPECT_EQ(s.integral_state, 0);
}

TEST_F(LazBBTest, ARecheckKeepsTheInnerModelThatCombinationSaw) {
  cfg.theory.la.laz_unit_cube_test = false;
  make();
  box({x, y}, 9);
  assert_atom(leq(num(7), plus(times(2, x), times(3, y))));
  la->notify_interface_term(x);
  la->notify_interface_term(z);
  ASSERT_TRUE(complete_check());
  zolt::laz::Solver& s = *la->laz_solver;
  ASSERT_EQ(s.integral_state, 3);
  la->build_abstract_model();
  zolt::la::DNumber ax;
  zolt::la::DNumber az;
  ASSERT_TRUE(s.get_abstract_model_value(var(x), &ax));
  // z has no constraint at all: its abstract value exists and is the
  // value the model gives it.
  ASSERT_TRUE(s.get_abstract_model_value(var(z), &az));
  // A check without new constraints neither searches again nor moves
  // the values the comparison was made on.
  ASSERT_TRUE(complete_check());
  EXPECT_EQ(s.num_internal_bb_calls, 1u);
  EXPECT_EQ(s.integral_state, 3);
  la->build_model();
  EXPECT_EQ(value(x), ax.get_c());
  EXPECT_EQ(value(z), az.get_c());
}

TEST_F(LazBBTest, AMutationKeepsEveryBoundAndEveryIntegerIntegral) {
  make();
  const Term_* u = t.cnst("u", t.I);
  box({x, y, z, u}, 4);
  assert_atom(leq(plus(x, y), num(6)));
  assert_atom(leq(num(2), plus(z, times(2, u))));
  for (const Term_* v : {x, y, z, u}) {
    la->notify_interface_term(v);
  }
  ASSERT_TRUE(complete_check());
  la->build_abstract_model();
  la->build_model();
  const QNumber vx = value(x), vy = value(y), vz = value(z), vu = value(u);
  for (const QNumber& q : {vx, vy, vz, vu}) {
    EXPECT_TRUE(q.is_integer());
    EXPECT_TRUE(q >= QNumber(0L) && q <= QNumber(4L));
  }
  EXPECT_LE(vx + vy, QNumber(6L));
  EXPECT_GE(vz + QNumber(2L) * vu, QNumber(2L));
}

}  // namespace
