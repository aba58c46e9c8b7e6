// Backtrack points of the CDCL engine: exact restoration by pop, point
// levels, the conflict depth, final conflicts, the level-0 repair, clause
// removal, and random push/add/solve/pop sessions checked at every step
// against brute force, a fresh engine and TinSat.
#include "dpll_test_util.h"

#include <algorithm>
#include <map>

using namespace dpll_test;
using zolt::l_False;
using zolt::l_True;
using zolt::dpll::Clause;
using zolt::dpll::mk_lit;
using zolt::dpll::neg;
using zolt::dpll::var;

namespace {

std::vector<Lit> bt_lits(std::initializer_list<Lit> l) { return std::vector<Lit>(l); }

void bt_add(Engine& e, std::vector<Lit> lits) { e->add_clause_inplace(lits); }

// Every clause and trail literal names an existing variable.
void expect_no_dangling_vars(Engine& e) {
  const int n = e->next_var();
  for (const auto* list : {&e->get_clauses(), &e->get_learnts()}) {
    for (const Clause* c : *list) {
      for (Lit p : *c) {
        EXPECT_LT(var(p), n);
      }
    }
  }
  for (Lit p : e->get_trail()) {
    EXPECT_LT(var(p), n);
  }
}

// Point i is the decision of level i + 1, with no reason.
void expect_point_levels(Engine& e) {
  std::vector<int> pts;
  e->get_backtrack_points(pts);
  ASSERT_EQ(e->decision_level(), pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(e->value(pts[i]), l_True);
    EXPECT_EQ(e->get_level(pts[i]), static_cast<int>(i) + 1);
    EXPECT_EQ(e->get_reason(pts[i]), nullptr);
  }
}

// Makes the newest point's literal false at level 0 by a solve: the four
// clauses over a and c under the point are contradictory.
void bt_contradiction(Engine& e, int a, int c) {
  for (int sa = 0; sa < 2; ++sa) {
    for (int sc = 0; sc < 2; ++sc) {
      bt_add(e, bt_lits({mk_lit(a, sa), mk_lit(c, sc)}));
    }
  }
}

}  // namespace

TEST(DpllBtpoints, PushThenPopRestoresVariablesListsAndLevels) {
  for (int before = 0; before <= 3; ++before) {
    for (bool kept : {false, true}) {
      SCOPED_TRACE(std::to_string(before) + (kept ? " kept trail" : ""));
      Engine e;
      e.vars(4);
      bt_add(e, bt_lits({mk_lit(0), mk_lit(1)}));
      for (int i = 0; i < before; ++i) {
        e->push_backtrack_point();
        bt_add(e, bt_lits({mk_lit(i % 4, true), mk_lit(2)}));
      }
      if (kept) {
        // Search assignments stay above the point levels.
        ASSERT_TRUE(e->solve(true));
        ASSERT_GT(e->decision_level(), static_cast<uint64_t>(before));
      }
      const int vars = e->next_var();
      const std::size_t nclauses = e->get_clauses().size();
      const std::size_t nlearnts = e->get_learnts().size();
      std::vector<int> pts;
      e->get_backtrack_points(pts);

      const int p = e->push_backtrack_point();
      EXPECT_EQ(p, vars);
      expect_point_levels(e);
      e->pop_backtrack_point();

      EXPECT_EQ(e->next_var(), vars);
      EXPECT_EQ(e->get_clauses().size(), nclauses);
      EXPECT_EQ(e->get_learnts().size(), nlearnts);
      std::vector<int> after;
      e->get_backtrack_points(after);
      EXPECT_EQ(after, pts);
      expect_point_levels(e);
      EXPECT_TRUE(e->solve());
    }
  }
}

TEST(DpllBtpoints, PopDeletesTheClausesAndVariablesMadeUnderThePoint) {
  Engine e;
  e.vars(2);
  bt_add(e, bt_lits({mk_lit(0), mk_lit(1)}));
  e->push_backtrack_point();
  const int fresh = e->new_var();
  bt_add(e, bt_lits({mk_lit(fresh)}));
  bt_add(e, bt_lits({mk_lit(fresh, true), mk_lit(0, true)}));
  bt_add(e, bt_lits({mk_lit(fresh, true), mk_lit(1, true)}));
  EXPECT_FALSE(e->solve());
  e->pop_backtrack_point();
  EXPECT_EQ(e->next_var(), 2);
  EXPECT_EQ(e->get_clauses().size(), 1u);
  expect_no_dangling_vars(e);
  EXPECT_EQ(e->get_conflict_depth(), -1);
  EXPECT_TRUE(e->solve());
}

TEST(DpllBtpoints, AFalsePointSetsTheConflictDepthUntilItIsPopped) {
  Engine e;
  e.vars(4);
  e->push_backtrack_point();
  bt_contradiction(e, 0, 1);
  e->push_backtrack_point();
  EXPECT_FALSE(e->solve());
  EXPECT_EQ(e->get_conflict_depth(), 1);
  // Newer points leave it; clauses added meanwhile are ignored.
  e->push_backtrack_point();
  bt_add(e, bt_lits({mk_lit(2)}));
  e->pop_backtrack_point();
  e->pop_backtrack_point();
  EXPECT_EQ(e->get_conflict_depth(), 1);
  EXPECT_FALSE(e->solve());
  e->pop_backtrack_point();
  EXPECT_EQ(e->get_conflict_depth(), -1);
  expect_point_levels(e);
  EXPECT_TRUE(e->solve());
  expect_no_dangling_vars(e);

  // Unsatisfiable at level 0 stays so through any pop.
  Engine h;
  h.vars(1);
  bt_add(h, bt_lits({mk_lit(0)}));
  bt_add(h, bt_lits({mk_lit(0, true)}));
  h->push_backtrack_point();
  h->pop_backtrack_point();
  EXPECT_EQ(h->get_conflict_depth(), 0);
  EXPECT_FALSE(h->solve());
}

TEST(DpllBtpoints, FinalConflictNeverHoldsAPointLiteral) {
  Engine e;
  e.vars(3);
  const int p = e->push_backtrack_point();
  bt_add(e, bt_lits({mk_lit(0, true), mk_lit(1)}));
  EXPECT_FALSE(e->solve(bt_lits({mk_lit(0), mk_lit(1, true)})));
  std::vector<Lit> fc = e->get_final_conflict();
  std::sort(fc.begin(), fc.end());
  EXPECT_EQ(fc, bt_lits({mk_lit(0, true), mk_lit(1)}));

  // At level 0 the conflict is the given literal, or nothing for a point.
  Engine g;
  g.vars(1);
  const int q = g->push_backtrack_point();
  g->cancel_until(0);
  std::vector<Lit> out{mk_lit(0)};
  g->analyze_final(mk_lit(q), out);
  EXPECT_TRUE(out.empty());
  g->analyze_final(mk_lit(0, true), out);
  EXPECT_EQ(out, bt_lits({mk_lit(0, true)}));
  (void)p;

  // Unsatisfiable whatever is assumed: the assumptions that failed an
  // earlier solve are not this one's.
  Engine f;
  f.vars(2);
  bt_add(f, bt_lits({mk_lit(0, true), mk_lit(1)}));
  EXPECT_FALSE(f->solve(bt_lits({mk_lit(0), mk_lit(1, true)})));
  EXPECT_FALSE(f->get_final_conflict().empty());
  bt_add(f, bt_lits({mk_lit(1)}));
  bt_add(f, bt_lits({mk_lit(1, true)}));
  EXPECT_EQ(f->get_conflict_depth(), 0);
  EXPECT_FALSE(f->solve(bt_lits({mk_lit(0), mk_lit(1, true)})));
  EXPECT_TRUE(f->get_final_conflict().empty());
}

// The level-0 repair of a pop must not read a reason clause the same pop
// removed: that literal stays off the trail, the others are put back.
TEST(DpllBtpoints, LevelZeroRepairSkipsReasonsRemovedByThePop) {
  Engine e;
  e.vars(4);
  const int p = e->push_backtrack_point();
  bt_contradiction(e, 0, 1);
  EXPECT_FALSE(e->solve());
  ASSERT_EQ(e->get_level(p), 0);
  ASSERT_EQ(e->value(p), l_False);
  // A literal above the point's on the trail whose reason mentions the
  // point, and one that is a plain unit.
  Clause* tagged = nullptr;
  for (Clause* c : e->get_clauses()) {
    tagged = c;
  }
  ASSERT_NE(tagged, nullptr);
  e->cancel_until(0);
  e->unchecked_enqueue(mk_lit(2), tagged);
  e->unchecked_enqueue(mk_lit(3, true));
  e->pop_backtrack_point();
  EXPECT_EQ(e->value(2), zolt::l_Undef);
  EXPECT_EQ(e->value(3), l_False);
  EXPECT_EQ(e->get_level(3), 0);
  EXPECT_EQ(e->get_conflict_depth(), -1);
  EXPECT_TRUE(e->get_clauses().empty());
  expect_no_dangling_vars(e);
  EXPECT_TRUE(e->solve());
}

TEST(DpllBtpoints, ClauseSetsAndLearntClausesAreRemovedExceptLevelZeroReasons) {
  Engine e;
  e.vars(3);
  bt_add(e, bt_lits({mk_lit(0), mk_lit(1)}));
  bt_add(e, bt_lits({mk_lit(0, true), mk_lit(1)}));
  bt_add(e, bt_lits({mk_lit(1, true), mk_lit(2)}));
  ASSERT_TRUE(e->solve());
  zolt::hsh::HashSet<Clause*> set;
  for (Clause* c : e->get_clauses()) {
    set.insert(c);
  }
  // Nothing is implied at level 0 by these clauses, so all go.
  EXPECT_EQ(e->remove_clauses(set), 3u);
  EXPECT_TRUE(e->get_clauses().empty());
  EXPECT_TRUE(e->solve(bt_lits({mk_lit(1, true), mk_lit(2, true)})));

  // A clause that forced a literal at a point level goes, and the literal
  // with it; one that forced a literal at level 0 stays.
  Engine g;
  g.vars(3);
  bt_add(g, bt_lits({mk_lit(2, true), mk_lit(1)}));
  bt_add(g, bt_lits({mk_lit(2)}));
  g->push_backtrack_point();
  bt_add(g, bt_lits({mk_lit(0)}));
  ASSERT_EQ(g->value(0), l_True);
  ASSERT_EQ(g->value(1), l_True);
  zolt::hsh::HashSet<Clause*> all;
  for (Clause* c : g->get_clauses()) {
    all.insert(c);
  }
  EXPECT_EQ(g->remove_clauses(all), all.size() - 1);
  ASSERT_EQ(g->get_clauses().size(), 1u);
  EXPECT_EQ(g->get_reason(1), g->get_clauses()[0]);
  EXPECT_EQ(g->value(0), zolt::l_Undef);
  EXPECT_TRUE(g->solve(bt_lits({mk_lit(0, true)})));
  EXPECT_EQ(g->remove_learnt_clauses(), 0u);

  Engine h;
  h.vars(20);
  for (const auto& c : pigeonhole(5, 4)) {
    bt_add(h, Engine::lits(c));
  }
  h->push_backtrack_point();
  EXPECT_FALSE(h->solve());
  h->pop_backtrack_point();
  const std::size_t learnt = h->get_learnts().size();
  ASSERT_GT(learnt, 0u);
  EXPECT_EQ(h->remove_learnt_clauses() + h->get_learnts().size(), learnt);
  for (const Clause* c : h->get_learnts()) {
    EXPECT_TRUE(h->get_reason(var((*c)[0])) == c || h->get_reason(var((*c)[1])) == c);
  }
  EXPECT_FALSE(h->solve());
}

TEST(DpllBtpoints, DecisionDependenciesAreUndoneByPop) {
  Engine e;
  e.vars(3);
  e->set_decision_var(0, false);
  e->push_backtrack_point();
  e->set_decision_var_dep(1, 0);
  EXPECT_FALSE(e->is_decision_var(1));
  e->set_decision_var(0, true);
  EXPECT_TRUE(e->is_decision_var(1));
  e->pop_backtrack_point();
  e->set_decision_var(0, false);
  EXPECT_TRUE(e->is_decision_var(1));  // no longer follows 0
}

// Random sessions of push, add, solve (with assumptions) and pop over a few
// global variables and one fresh variable per point. After every step the
// engine's answer is checked against brute force of the clauses in force,
// a fresh engine on them and TinSat; models must satisfy them and final
// conflicts must be unsatisfiable assumption subsets.
TEST(DpllBtpoints, RandomSessionsAgreeWithAFreshSolveAtEveryStep) {
  const int base = 6;
  for (unsigned seed = 1; seed <= 15; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Engine e;
    e.vars(base);
    struct Frame {
      int vars_before;
      std::size_t clauses_before;
      int fresh;
    };
    std::vector<Frame> frames;
    std::vector<std::vector<Lit>> in_force;
    std::vector<std::size_t> frame_start;
    std::vector<int> problem_vars;
    for (int v = 0; v < base; ++v) {
      problem_vars.push_back(v);
    }
    auto random_lit = [&]() {
      const int v = problem_vars[rng() % problem_vars.size()];
      return mk_lit(v, (rng() & 1) != 0);
    };
    for (int step = 0; step < 60; ++step) {
      const unsigned op = rng() % 10;
      if (op < 2 && frames.size() < 4) {
        const int before = e->next_var();
        e->push_backtrack_point();
        const int fresh = e->new_var();
        frames.push_back({before, in_force.size(), fresh});
        problem_vars.push_back(fresh);
      } else if (op < 4 && !frames.empty()) {
        const Frame f = frames.back();
        frames.pop_back();
        e->pop_backtrack_point();
        EXPECT_EQ(e->next_var(), f.vars_before);
        in_force.resize(f.clauses_before);
        problem_vars.pop_back();
        expect_no_dangling_vars(e);
        if (e->get_conflict_depth() == -1) {
          expect_point_levels(e);
        }
      } else if (op < 8) {
        std::vector<Lit> c;
        const int k = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < k; ++i) {
          c.push_back(random_lit());
        }
        in_force.push_back(c);
        bt_add(e, c);
      }
      // Brute force over the problem variables in force.
      std::map<int, int> index;
      for (int v : problem_vars) {
        const int n = static_cast<int>(index.size()) + 1;
        index[v] = n;
      }
      auto to_int = [&index](Lit p) { return zolt::dpll::sign(p) ? -index[var(p)] : index[var(p)]; };
      Cnf cnf;
      for (const auto& c : in_force) {
        std::vector<int> ic;
        for (Lit p : c) {
          ic.push_back(to_int(p));
        }
        cnf.push_back(ic);
      }
      std::vector<Lit> assumps;
      if (rng() % 3 == 0) {
        assumps.push_back(random_lit());
        assumps.push_back(random_lit());
      }
      std::vector<int> iassumps;
      for (Lit p : assumps) {
        iassumps.push_back(to_int(p));
      }
      const int n = static_cast<int>(index.size());
      const bool expected = brute_force(cnf, n, iassumps);
      ASSERT_EQ(tinsat(cnf, n, iassumps), expected) << "step " << step;
      Engine fresh;
      fresh.vars(n);
      bool fresh_ok = true;
      for (const auto& c : cnf) {
        fresh_ok = fresh.add({c}) && fresh_ok;
      }
      std::vector<Lit> fa;
      for (int x : iassumps) {
        fa.push_back(to_lit(x));
      }
      ASSERT_EQ(fresh_ok && fresh->solve(fa), expected) << "step " << step;

      const bool got = e->solve(assumps);
      ASSERT_EQ(got, expected) << "step " << step << " op " << op;
      if (got) {
        for (const auto& c : in_force) {
          bool sat = false;
          for (Lit p : c) {
            sat = sat || e->get_model_value(var(p)) == (zolt::dpll::sign(p) ? l_False : l_True);
          }
          EXPECT_TRUE(sat) << "step " << step;
        }
      } else if (brute_force(cnf, n)) {
        // Unsatisfiable through the assumptions: the negated final
        // conflict is a failing subset of them.
        std::vector<int> failing;
        for (Lit p : e->get_final_conflict()) {
          EXPECT_FALSE(e->is_btpoint_var(var(p)));
          EXPECT_NE(std::find(assumps.begin(), assumps.end(), neg(p)), assumps.end());
          failing.push_back(-to_int(p));
        }
        EXPECT_FALSE(brute_force(cnf, n, failing)) << "step " << step;
      }
    }
  }
}
