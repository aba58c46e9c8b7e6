// Fourier-Motzkin projection of cubes: the pieces (coefficients, union-find,
// orders, ownership, equality pivots), the projections of small cubes, and
// random satisfiable LRA cubes whose projections z3 checks against the cube
// with its variables existentially quantified.
#include "smt/api/existelim/qe_oracle.h"
#include "smt/dpll/theory_test_util.h"

#include "smt/api/existelim/fmelim.h"

#include <algorithm>
#include <random>
#include <sstream>

using namespace theory_test;
using zolt::QNumber;
using zolt::existelim::FMElim;
using zolt::la::LinearTerm;

namespace {

struct FmFixture {
  Terms t;
  zolt::Logger log;
  const Term_* x = t.cnst("x", t.R);
  const Term_* y = t.cnst("y", t.R);
  const Term_* z = t.cnst("z", t.R);
  const Term_* w = t.cnst("w", t.R);
  const Term_* n(long k) { return t.m.make_number(QNumber(k)); }
  const Term_* le(const Term_* a, const Term_* b) { return t.m.make_leq(a, b); }
  const Term_* add(const Term_* a, const Term_* b) { return t.m.make_plus(a, b); }
  const Term_* mul(long k, const Term_* a) { return t.m.make_times(n(k), a); }
  // a < b as the negated atom b <= a.
  TheoryLit lt_lit(const Term_* a, const Term_* b) { return zolt::mk_tlit(le(b, a), true); }
  TheoryLit pos(const Term_* a) { return zolt::mk_tlit(a, false); }
  const Term_* conj(const std::vector<TheoryLit>& lits) {
    const Term_* f = t.m.get_true_term();
    for (TheoryLit l : lits) {
      const Term_* a = zolt::tlit_negated(l) ? t.m.make_not(zolt::tlit_atom(l)) : zolt::tlit_atom(l);
      f = t.m.make_and(f, a);
    }
    return f;
  }
};

std::vector<TheoryLit> fm_project(FmFixture& f, const std::vector<const Term_*>& vars,
                                  const std::vector<TheoryLit>& cube, bool split = true) {
  FMElim fm(&f.t.m, &f.log, f.t.m.get_true_term(), vars, false, split);
  std::vector<TheoryLit> out;
  fm(cube, out);
  return out;
}

TEST(FMElimPieces, CoefficientsTermsAndUnionFind) {
  FmFixture f;
  FMElim fm(&f.t.m, &f.log, f.t.m.get_true_term(), {f.x}, false, true);
  const int ix = fm.get_mapper().variable(f.x, true);
  const int iy = fm.get_mapper().variable(f.y, false);
  LinearTerm ge;
  ge.relation = LinearTerm::GE;
  ge.lhs.add_var(QNumber(2L), ix);
  ge.rhs = QNumber(1L);
  EXPECT_EQ(FMElim::get_coeff(ix, &ge), QNumber(-2L));
  EXPECT_TRUE(FMElim::get_coeff(iy, &ge).is_zero());
  ge.relation = LinearTerm::NEQ;
  EXPECT_EQ(fm.get_term(&ge, false), nullptr);
  LinearTerm konst;
  konst.relation = LinearTerm::LE;
  konst.rhs = QNumber(3L);
  EXPECT_EQ(fm.get_term(&konst, false), f.t.m.make_leq(f.n(0), f.n(3)));

  EXPECT_EQ(fm.uf_find(42), 42);
  fm.uf_union(7, 3);
  EXPECT_EQ(fm.uf_find(7), 3);
  EXPECT_EQ(fm.uf_find(3), 3);
}

TEST(FMElimPieces, BooleanVariablesAndOwnership) {
  FmFixture f;
  const Term_* b = f.t.cnst("b", f.t.B);
  FMElim fm(&f.t.m, &f.log, f.t.m.get_true_term(), {b, f.x}, false, true);
  EXPECT_EQ(fm.get_mapper().variable(b, true), 0);
  EXPECT_TRUE(fm.all_vars_to_eliminate(zolt::mk_tlit(b, false)));
  EXPECT_TRUE(fm.all_vars_to_eliminate(zolt::mk_tlit(b, true)));
  EXPECT_FALSE(fm.all_vars_to_eliminate(f.pos(f.le(f.x, f.y))));
  EXPECT_TRUE(fm.has_vars_to_eliminate(f.pos(f.le(f.add(f.x, f.y), f.n(1)))));
  EXPECT_FALSE(fm.has_vars_to_eliminate(f.pos(f.le(f.z, f.y))));

  // A cube literal's term stays cached; a term of the projector is freed
  // (the sanitizer sees a double free otherwise); a foreign one is left.
  const int c = fm.get_mapper().map_term(f.le(f.x, f.y), false, nullptr, true);
  LinearTerm* cached = fm.get_linear(c);
  fm.delete_linear(cached);
  EXPECT_EQ(fm.get_linear(c), cached);
  LinearTerm foreign;
  fm.delete_linear(&foreign);
  LinearTerm lower;
  lower.relation = LinearTerm::LE;
  lower.lhs.add_var(QNumber(-1L), fm.get_mapper().variable(f.x, true));
  lower.lhs.add_var(QNumber(1L), fm.get_mapper().variable(f.y, false));
  // y <= x against x <= y: the resolvent 0 <= 0 has no variables left.
  LinearTerm* r = fm.elim_var(fm.get_mapper().variable(f.x, true), &lower, cached);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->lhs.empty());
  EXPECT_EQ(r->relation, LinearTerm::LE);
  EXPECT_TRUE(r->rhs.is_zero());
  fm.delete_linear(r);
  // Two upper bounds of x give no resolvent.
  EXPECT_EQ(fm.elim_var(fm.get_mapper().variable(f.x, true), cached, cached), nullptr);
}

TEST(FMElimPieces, VariableAndEqualityOrders) {
  FMElim::Occurrences occ;
  FMElim::Retired retired;
  LinearTerm a, b, c;
  occ[5] = {&a};
  occ[2] = {&a, &b};
  occ[9] = {&c};
  FMElim::VarPriority prio{occ, retired};
  std::vector<int> heap{2, 5, 9};
  std::make_heap(heap.begin(), heap.end(), prio);
  std::vector<int> order;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), prio);
    order.push_back(heap.back());
    heap.pop_back();
  }
  EXPECT_EQ(order, (std::vector<int>{5, 9, 2}));
  retired.insert(&b);
  EXPECT_TRUE(prio(5, 2));  // both have one live constraint now: 2 first

  FmFixture f;
  FMElim fm(&f.t.m, &f.log, f.t.m.get_true_term(), {f.x, f.y}, false, true);
  const int ix = fm.get_mapper().variable(f.x, true);
  const int iy = fm.get_mapper().variable(f.y, true);
  ASSERT_LT(ix, iy);
  // 2x + 3y = 6: no unit coefficient, so the last candidate, y, is the pivot.
  LinearTerm e;
  e.relation = LinearTerm::EQ;
  e.lhs.add_var(QNumber(2L), ix);
  e.lhs.add_var(QNumber(3L), iy);
  e.rhs = QNumber(6L);
  std::vector<LinearTerm*> eqs{&e};
  zolt::hsh::HashMap<int, LinearTerm> defs;
  EXPECT_TRUE(fm.get_eq_subst(eqs, defs));
  ASSERT_EQ(defs.size(), 1u);
  ASSERT_TRUE(defs.count(iy));
  const LinearTerm& d = defs.find(iy)->second;
  EXPECT_EQ(d.lhs.get_coefficient(ix), QNumber(-2L, 3L));
  EXPECT_EQ(d.lhs.get_coefficient(iy), QNumber(-1L));
  EXPECT_EQ(d.rhs, QNumber(-2L));
  // x + 3y = 6: x has coefficient 1 and is the pivot.
  LinearTerm e2 = e;
  e2.lhs = zolt::la::Equation();
  e2.lhs.add_var(QNumber(1L), ix);
  e2.lhs.add_var(QNumber(3L), iy);
  std::vector<LinearTerm*> eqs2{&e2};
  defs.clear();
  fm.get_eq_subst(eqs2, defs);
  EXPECT_TRUE(defs.count(ix));
}

TEST(FMElimPieces, SharedTermsAreWalkedOnce) {
  // A chain of 80 doubly shared levels: a walk without marks would take
  // 2^80 steps.
  FmFixture f;
  const zolt::Symbol* g = f.t.m.make_symbol("g", f.t.fn({f.t.R, f.t.R}, f.t.R));
  const Term_* s = f.y;
  for (int i = 0; i < 80; ++i) {
    s = f.t.m.make_term(g, {s, s});
  }
  FMElim fm(&f.t.m, &f.log, f.t.m.get_true_term(), {f.x}, false, true);
  EXPECT_FALSE(fm.has_vars_to_eliminate(f.pos(f.le(s, f.n(0)))));
  EXPECT_TRUE(fm.has_vars_to_eliminate(f.pos(f.le(f.add(s, f.x), f.n(0)))));
}

TEST(FMElimProjection, SmallCubes) {
  FmFixture f;
  const Term_* b = f.t.cnst("b", f.t.B);
  const Term_* c = f.t.cnst("c", f.t.B);
  qe_oracle::Questions q(f.t.m);
  struct Case {
    std::vector<const Term_*> vars;
    std::vector<TheoryLit> cube;
    const Term_* expected;
    int size;  // expected number of literals, -1 when not fixed
  };
  const Term_* T = f.t.m.get_true_term();
  std::vector<Case> cases = {
      {{f.x}, {f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(3)))}, f.le(f.y, f.n(3)), 1},
      {{f.x}, {f.lt_lit(f.y, f.x), f.pos(f.le(f.x, f.n(3)))}, f.t.m.make_not(f.le(f.n(3), f.y)), 1},
      {{f.x}, {f.pos(f.t.m.make_equal(f.x, f.add(f.y, f.n(1)))), f.pos(f.le(f.x, f.n(3)))}, f.le(f.y, f.n(2)), 1},
      {{f.x}, {f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(3))), f.pos(f.le(f.y, f.n(2)))}, f.le(f.y, f.n(2)), 1},
      // Two lower bounds only: nothing about y survives.
      {{f.x}, {f.pos(f.le(f.y, f.x)), f.pos(f.le(f.z, f.x)), f.pos(f.le(f.z, f.n(1)))}, f.le(f.z, f.n(1)), 1},
      // The z, w component is not connected to y and is dropped.
      {{f.x, f.z, f.w},
       {f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(3))), f.pos(f.le(f.z, f.w)), f.pos(f.le(f.w, f.n(5)))},
       f.le(f.y, f.n(3)),
       1},
      // A Boolean variable to eliminate goes; a kept one stays.
      {{b, f.x},
       {f.pos(b), zolt::mk_tlit(c, true), f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(3)))},
       f.t.m.make_and(f.t.m.make_not(c), f.le(f.y, f.n(3))),
       2},
      // Disequalities are dropped.
      {{f.x}, {zolt::mk_tlit(f.t.m.make_equal(f.x, f.y), true), f.pos(f.le(f.z, f.n(0)))}, f.le(f.z, f.n(0)), 1},
      // Kept equality y + z = 4 with y the pivot: split into two <=.
      {{f.x},
       {f.pos(f.t.m.make_equal(f.add(f.y, f.z), f.n(4))), f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(1)))},
       f.t.m.make_and(f.t.m.make_equal(f.add(f.y, f.z), f.n(4)), f.le(f.y, f.n(1))),
       -1},
      // No variable to eliminate: the cube comes back.
      {{},
       {f.pos(f.le(f.y, f.z)), f.lt_lit(f.z, f.n(2))},
       f.t.m.make_and(f.le(f.y, f.z), f.t.m.make_not(f.le(f.n(2), f.z))),
       2},
      {{f.x}, {}, T, 0},
      // All variables eliminated: the resolvents without variables drop out.
      {{f.x, f.y}, {f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(3)))}, T, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<TheoryLit> out = fm_project(f, cases[i].vars, cases[i].cube);
    if (cases[i].size >= 0) {
      EXPECT_EQ(out.size(), static_cast<std::size_t>(cases[i].size)) << "case " << i;
    }
    for (TheoryLit l : out) {
      for (const Term_* v : cases[i].vars) {
        FMElim probe(&f.t.m, &f.log, T, {v}, false, true);
        EXPECT_FALSE(probe.has_vars_to_eliminate(l)) << "case " << i;
      }
    }
    q.add_equiv(f.conj(out), cases[i].expected);
  }
  std::vector<std::string> answers = q.run();
  ASSERT_EQ(answers.size(), q.size()) << q.script();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << "case " << i;
  }
}

TEST(FMElimProjection, UnsatisfiableCubesProjectToFalse) {
  FmFixture f;
  const Term_* F = f.t.m.get_false_term();
  // Two resolvents of x contradict each other: y <= 0 and y >= 1.
  std::vector<TheoryLit> out = fm_project(
      f, {f.x}, {f.pos(f.le(f.y, f.x)), f.pos(f.le(f.add(f.n(1), f.mul(-1, f.y)), f.x)), f.pos(f.le(f.x, f.n(0)))});
  EXPECT_EQ(out, (std::vector<TheoryLit>{zolt::mk_tlit(F, false)}));
  // The resolvent y <= z contradicts the kept literal z < y.
  out = fm_project(f, {f.x}, {f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.z)), f.lt_lit(f.z, f.y)});
  EXPECT_EQ(out, (std::vector<TheoryLit>{zolt::mk_tlit(F, false)}));
  // A resolvent without variables that is false.
  out = fm_project(f, {f.x}, {f.pos(f.le(f.n(1), f.x)), f.pos(f.le(f.x, f.n(0)))});
  EXPECT_EQ(out, (std::vector<TheoryLit>{zolt::mk_tlit(F, false)}));
}

TEST(FMElimProjection, OneProjectorForManyCubes) {
  FmFixture f;
  FMElim fm(&f.t.m, &f.log, f.t.m.get_true_term(), {f.x}, false, true);
  const int before = fm.get_mapper().next_constraint;
  std::vector<TheoryLit> out;
  fm({f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(3)))}, out);
  const int after_first = fm.get_mapper().next_constraint;
  fm({f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.z))}, out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_GT(after_first, before);
  EXPECT_EQ(fm.current_solver, nullptr);
}

TEST(FMElimProjection, DisequalitiesKeptOnRequestAndTheFinalOrder) {
  FmFixture f;
  const TheoryLit kept = zolt::mk_tlit(f.t.m.make_equal(f.y, f.z), true);
  const TheoryLit gone = zolt::mk_tlit(f.t.m.make_equal(f.x, f.z), true);
  FMElim fm(&f.t.m, &f.log, f.t.m.get_true_term(), {f.x}, true, true);
  std::vector<TheoryLit> out;
  fm({kept, gone, f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(3)))}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], kept);

  // Ascending: relation, then fewer variables, then indices and
  // coefficients, then the constant.
  LinearTerm a, b, c, d;
  a.relation = LinearTerm::LT;
  a.lhs.add_var(QNumber(1L), 1);
  a.lhs.add_var(QNumber(1L), 2);
  b.relation = LinearTerm::LE;
  b.lhs.add_var(QNumber(1L), 1);
  c.relation = LinearTerm::LE;
  c.lhs.add_var(QNumber(2L), 1);
  d.relation = LinearTerm::LE;
  d.lhs.add_var(QNumber(2L), 1);
  d.rhs = QNumber(5L);
  std::vector<LinearTerm*> list{&d, &c, &b, &a};
  std::sort(list.begin(), list.end(), FMElim::LinearTerm_lt());
  EXPECT_EQ(list, (std::vector<LinearTerm*>{&a, &b, &c, &d}));
}

TEST(FMElimProjection, TheTerminationTestStopsAProjection) {
  struct Stop : zolt::TerminationTest {
    bool operator()() const override { throw zolt::TerminationTest::terminated{}; }
  };
  FmFixture f;
  Stop stop;
  FMElim fm(&f.t.m, &f.log, f.t.m.get_true_term(), {f.x}, false, true);
  fm.set_termination_test(&stop);
  std::vector<TheoryLit> out;
  EXPECT_THROW(fm({f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(3)))}, out), zolt::TerminationTest::terminated);
  // The same cube without a test is projected and the solver released.
  FMElim quiet(&f.t.m, &f.log, f.t.m.get_true_term(), {f.x}, false, true);
  quiet({f.pos(f.le(f.y, f.x)), f.pos(f.le(f.x, f.n(3)))}, out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(quiet.current_solver, nullptr);
}

// Random satisfiable cubes: atoms over four reals with small coefficients,
// each taken in the polarity that holds in a random integer model, some as
// equalities that the model meets.
TEST(FMElimOracle, RandomCubesMatchTheExistentialProjection) {
  FmFixture f;
  std::mt19937 rng(109);
  std::vector<const Term_*> vs{f.x, f.y, f.z, f.w};
  qe_oracle::Questions q(f.t.m);
  for (int round = 0; round < 60; ++round) {
    std::vector<long> val;
    for (std::size_t i = 0; i < vs.size(); ++i) {
      val.push_back(static_cast<long>(rng() % 9) - 4);
    }
    std::vector<TheoryLit> cube;
    const int natoms = 2 + static_cast<int>(rng() % 5);
    for (int a = 0; a < natoms; ++a) {
      const Term_* sum = nullptr;
      long at = 0;
      for (std::size_t i = 0; i < vs.size(); ++i) {
        long c = rng() % 2 ? static_cast<long>(rng() % 7) - 3 : 0;
        if (c == 0) {
          continue;
        }
        at += c * val[i];
        const Term_* m = f.mul(c, vs[i]);
        sum = sum ? f.add(sum, m) : m;
      }
      if (!sum) {
        continue;
      }
      const int kind = static_cast<int>(rng() % 5);
      if (kind == 0) {
        cube.push_back(f.pos(f.t.m.make_equal(sum, f.n(at))));
        continue;
      }
      const long k = at + static_cast<long>(rng() % 5) - 2;
      const Term_* atom = f.le(sum, f.n(k));
      if (atom == f.t.m.get_true_term() || atom == f.t.m.get_false_term()) {
        continue;
      }
      cube.push_back(zolt::mk_tlit(atom, !(at <= k)));
    }
    std::vector<const Term_*> elim;
    for (const Term_* v : vs) {
      if (rng() % 2) {
        elim.push_back(v);
      }
    }
    std::vector<TheoryLit> out = fm_project(f, elim, cube, rng() % 2 != 0);
    q.add_projection(f.conj(cube), elim, f.conj(out));
  }
  std::vector<std::string> answers = q.run();
  ASSERT_EQ(answers.size(), q.size()) << q.script();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << "round " << i;
  }
}

}  // namespace
