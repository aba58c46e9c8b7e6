// All-SAT enumeration against brute-force projected model counting on
// random small clause sets, with and without model minimisation, and the
// enumeration's callback, reset and backtrack-point behaviour.
#include "dpll_test_util.h"
#include "smt/dpll/ghostfilter.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using dpll_test::Cnf;
using dpll_test::Engine;
using dpll_test::to_lit;
using zolt::TheoryLit;

// Boolean constants x1..xn proxied by the engine's variables 0..n-1.
struct AllSatFixture {
  zolt::TermManager m;
  Engine e;
  std::vector<const zolt::Term_*> x;
  std::map<const zolt::Term_*, int> index;  // term -> signed-literal variable (from 1)

  AllSatFixture(int n, const std::function<void(zolt::Configuration::Dpll&)>& tune = nullptr) : e(tune) {
    for (int i = 0; i < n; ++i) {
      const auto* t = m.make_constant(m.make_symbol("x" + std::to_string(i + 1), m.get_bool_type()));
      int v = -1;
      e->make_proxy(t, &v);
      EXPECT_EQ(v, i);
      x.push_back(t);
      index[t] = i + 1;
    }
  }
  // A reported model as signed integers, sorted by variable.
  std::vector<int> ints(const std::vector<TheoryLit>& model) const {
    std::vector<int> out;
    for (TheoryLit l : model) {
      const int v = index.at(zolt::tlit_atom(l));
      out.push_back(zolt::tlit_negated(l) ? -v : v);
    }
    std::sort(out.begin(), out.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
    return out;
  }
};

struct Collect : zolt::AllSatModelFoundHook {
  std::vector<std::vector<TheoryLit>>* models;
  bool answer = true;
  const zolt::DpllSolver* engine = nullptr;
  mutable int count_seen = -1;
  explicit Collect(std::vector<std::vector<TheoryLit>>* m) : models(m) {}
  bool operator()(const std::vector<TheoryLit>& model) const override {
    models->push_back(model);
    if (engine) {
      count_seen = engine->get_allsat_count();
    }
    return answer;
  }
};

// The distinct projections on `vars` (from 1) of the models of cnf.
std::set<std::vector<int>> projected_models(const Cnf& cnf, int n, const std::vector<int>& vars) {
  std::set<std::vector<int>> out;
  for (uint32_t m = 0; m < (1u << n); ++m) {
    std::vector<zolt::lbool> val(n);
    for (int v = 0; v < n; ++v) {
      val[v] = ((m >> v) & 1u) ? zolt::l_True : zolt::l_False;
    }
    if (!dpll_test::satisfies(cnf, val)) {
      continue;
    }
    std::vector<int> p;
    for (int v : vars) {
      p.push_back(val[v - 1] == zolt::l_True ? v : -v);
    }
    out.insert(p);
  }
  return out;
}

TEST(AllSat, ProjectedModelsMatchBruteForce) {
  std::mt19937 rng(101);
  for (int round = 0; round < 60; ++round) {
    const int n = 3 + static_cast<int>(rng() % 6);
    const Cnf cnf = dpll_test::random_kcnf(rng, n, 1 + static_cast<int>(rng() % (2 * n)), 3, false);
    std::vector<int> important;  // from 1; empty for every variable
    for (int v = 1; v <= n; ++v) {
      if (round % 3 != 0 && (rng() & 1)) {
        important.push_back(v);
      }
    }
    // Every other round with the SAT preprocessor, which must not
    // eliminate what is projected on.
    const int prep = round % 2;
    AllSatFixture f(n, [prep](zolt::Configuration::Dpll& d) { d.preprocessor.mode = prep; });
    f.e.add(cnf);
    std::vector<std::vector<TheoryLit>> models;
    Collect hook(&models);
    std::vector<int> engine_vars;
    for (int v : important) {
      engine_vars.push_back(v - 1);
    }
    const int count = f.e->allsat(&hook, engine_vars);

    std::vector<int> proj = important;
    if (proj.empty()) {
      for (int v = 1; v <= n; ++v) {
        proj.push_back(v);
      }
    }
    const auto expected = projected_models(cnf, n, proj);
    ASSERT_EQ(count, static_cast<int>(models.size())) << "round " << round;
    std::set<std::vector<int>> got;
    for (const auto& m : models) {
      const auto p = f.ints(m);
      EXPECT_TRUE(expected.count(p)) << "round " << round << ": not a projected model";
      EXPECT_TRUE(got.insert(p).second) << "round " << round << ": reported twice";
    }
    EXPECT_EQ(got.size(), expected.size()) << "round " << round;
    EXPECT_FALSE(f.e->is_allsat_active());
  }
}

TEST(AllSat, MinimisedModelsSatisfyEveryClauseAndCoverEveryModel) {
  std::mt19937 rng(202);
  for (int round = 0; round < 60; ++round) {
    const int n = 3 + static_cast<int>(rng() % 6);
    const Cnf cnf = dpll_test::random_kcnf(rng, n, 1 + static_cast<int>(rng() % (2 * n)), 3, false);
    const int prep = round % 2;
    AllSatFixture f(n, [prep](zolt::Configuration::Dpll& d) {
      d.allsat_minimize_model = true;
      d.preprocessor.mode = prep;
    });
    f.e.add(cnf);
    // A tautology holds in every total model but not in a partial one;
    // the engine never keeps one.
    Cnf proper;
    for (const auto& c : cnf) {
      bool taut = false;
      for (int a : c) {
        taut = taut || std::find(c.begin(), c.end(), -a) != c.end();
      }
      if (!taut) {
        proper.push_back(c);
      }
    }
    std::vector<std::vector<TheoryLit>> models;
    Collect hook(&models);
    const int count = f.e->allsat(&hook, {});
    ASSERT_EQ(count, static_cast<int>(models.size()));
    std::vector<std::vector<int>> cubes;
    for (const auto& m : models) {
      std::vector<zolt::lbool> partial(n, zolt::l_Undef);
      for (int x : f.ints(m)) {
        partial[std::abs(x) - 1] = x > 0 ? zolt::l_True : zolt::l_False;
      }
      EXPECT_TRUE(dpll_test::satisfies(proper, partial)) << "round " << round;
      cubes.push_back(f.ints(m));
    }
    // Every total model lies in some reported cube.
    std::vector<int> all;
    for (int v = 1; v <= n; ++v) {
      all.push_back(v);
    }
    for (const auto& total : projected_models(cnf, n, all)) {
      bool covered = false;
      for (const auto& cube : cubes) {
        bool in = true;
        for (int x : cube) {
          in = in && total[std::abs(x) - 1] == x;
        }
        covered = covered || in;
      }
      EXPECT_TRUE(covered) << "round " << round;
    }
  }
}

TEST(AllSat, WithDuplicatesAllowedEveryModelIsStillFoundAndNoneIsWrong) {
  std::mt19937 rng(303);
  for (int round = 0; round < 30; ++round) {
    const int n = 3 + static_cast<int>(rng() % 4);
    const Cnf cnf = dpll_test::random_kcnf(rng, n, 1 + static_cast<int>(rng() % n), 3, false);
    AllSatFixture f(n, [](zolt::Configuration::Dpll& d) { d.allsat_allow_duplicates = true; });
    f.e.add(cnf);
    std::vector<std::vector<TheoryLit>> models;
    Collect hook(&models);
    const int count = f.e->allsat(&hook, {});
    std::vector<int> all;
    for (int v = 1; v <= n; ++v) {
      all.push_back(v);
    }
    const auto expected = projected_models(cnf, n, all);
    std::set<std::vector<int>> got;
    for (const auto& m : models) {
      EXPECT_TRUE(expected.count(f.ints(m))) << "round " << round;
      got.insert(f.ints(m));
    }
    EXPECT_EQ(count, static_cast<int>(models.size()));
    EXPECT_EQ(got, expected) << "round " << round;
    // Blocking clauses are not kept as problem clauses.
    for (const auto* c : f.e->get_clauses()) {
      EXPECT_FALSE(c->learnt());
    }
  }
}

TEST(AllSat, EdgeCasesOfTheEnumeration) {
  {
    // No variable at all.
    Engine e;
    Collect hook(nullptr);
    EXPECT_EQ(e->allsat(&hook, {}), -2);
  }
  {
    // Two models differing only on a non-important variable: once.
    AllSatFixture f(2);
    f.e.add({{1, 2}, {1, -2}});
    std::vector<std::vector<TheoryLit>> models;
    Collect hook(&models);
    EXPECT_EQ(f.e->allsat(&hook, {0}), 1);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(f.ints(models[0]), std::vector<int>{1});
  }
  {
    // A variable without a term is never projected on.
    AllSatFixture f(1);
    f.e.vars(2);
    f.e.add({{1, 2}});
    std::vector<std::vector<TheoryLit>> models;
    Collect hook(&models);
    EXPECT_EQ(f.e->allsat(&hook, {}), 2);
    for (const auto& m : models) {
      EXPECT_EQ(m.size(), 1u);
    }
  }
}

TEST(AllSat, CallbackStopsTheEnumerationAndALaterCallStartsAfresh) {
  AllSatFixture f(3);
  std::vector<std::vector<TheoryLit>> models;
  Collect stop(&models);
  stop.answer = false;
  stop.engine = f.e.s.get();
  try {
    f.e->allsat(&stop, {});
    FAIL() << "no exception";
  } catch (const zolt::DpllSolver::interrupted& ex) {
    EXPECT_STREQ(ex.what(), "AllSat hook returned false, aborting");
  }
  EXPECT_EQ(stop.count_seen, 1);
  EXPECT_EQ(f.e->get_allsat_count(), 0);
  EXPECT_FALSE(f.e->is_allsat_active());
  models.clear();
  Collect go(&models);
  go.engine = f.e.s.get();
  // The stopped model was never blocked: all eight are reported, counted
  // from 1 again.
  EXPECT_EQ(f.e->allsat(&go, {}), 8);
  EXPECT_EQ(go.count_seen, 8);
  EXPECT_EQ(std::set<std::vector<TheoryLit>>(models.begin(), models.end()).size(), 8u);
}

TEST(AllSat, MinimisationKeepsValuesFixedAtLevelZero) {
  // x1 is fixed by a unit the filter never heard of: no told clause
  // needs it, yet a level-0 value is part of the problem and stays.
  AllSatFixture f(2, [](zolt::Configuration::Dpll& d) { d.allsat_minimize_model = true; });
  std::vector<zolt::dpll::Lit> unit{to_lit(1)};
  f.e->add_clause_inplace(unit, false, false);
  f.e.add({{-2, 1}});
  std::vector<std::vector<TheoryLit>> models;
  Collect hook(&models);
  const int count = f.e->allsat(&hook, {});
  ASSERT_GE(count, 1);
  for (const auto& m : models) {
    const auto ints = f.ints(m);
    EXPECT_NE(std::find(ints.begin(), ints.end(), 1), ints.end());
    // x2 is needed by no clause once x1 holds: dropped.
    EXPECT_EQ(ints.size(), 1u);
  }
}

TEST(AllSat, UnderABacktrackPointTheBlockingClausesGoWithThePoint) {
  AllSatFixture f(3);
  f.e.add({{1, 2, 3}});
  f.e->push_backtrack_point();
  std::vector<std::vector<TheoryLit>> models;
  Collect hook(&models);
  EXPECT_EQ(f.e->allsat(&hook, {0, 1}), 4);
  EXPECT_FALSE(f.e->solve());
  f.e->pop_backtrack_point();
  EXPECT_TRUE(f.e->solve());
  models.clear();
  EXPECT_EQ(f.e->allsat(&hook, {0, 1}), 4);
}

// New clauses from the callback: after the first model it forbids x1.
struct Forbid : zolt::AllSatModelFoundHook {
  const zolt::Term_* atom;
  mutable bool pending = false;
  mutable int reported = 0;
  explicit Forbid(const zolt::Term_* a) : atom(a) {}
  bool operator()(const std::vector<TheoryLit>&) const override {
    pending = ++reported == 1;
    return true;
  }
  bool has_new_clauses() const override { return pending; }
  void get_new_clause(std::vector<TheoryLit>& clause) const override {
    clause.push_back(zolt::mk_tlit(atom, true));
    pending = false;
  }
};

TEST(AllSat, CallbackClausesEnterThroughTheLemmaPath) {
  AllSatFixture f(2);
  Forbid hook(f.x[0]);
  // Models of the empty problem: 4; the first one reported, then x1 is
  // forbidden: at most one further model with ~x1 per x2 value.
  const int count = f.e->allsat(&hook, {});
  EXPECT_GE(count, 2);
  EXPECT_LE(count, 3);
}

}  // namespace
