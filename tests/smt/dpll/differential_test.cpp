// The engine's answers checked against independent ones: brute force on
// small random CNFs (with duplicates, tautologies and units), the project's
// SAT solver on random 3-SAT near the threshold and on pigeonhole problems,
// every model checked against the clauses and every final conflict under
// assumptions solved again, over the engine's main setting combinations.
#include "dpll_test_util.h"

#include <string>

namespace {

using namespace dpll_test;
using zolt::Configuration;
using zolt::lbool;

struct Setting {
  const char* name;
  std::function<void(Configuration::Dpll&)> tune;
};

const std::vector<Setting>& settings() {
  static const std::vector<Setting> all = {
      {"default", nullptr},
      {"luby",
       [](Configuration::Dpll& d) {
         d.restart_strategy = 1;
         d.restart_initial = 5;
       }},
      {"agility",
       [](Configuration::Dpll& d) {
         d.restart_strategy = 2;
         d.restart_initial = 3;
       }},
      {"glucose",
       [](Configuration::Dpll& d) {
         d.restart_strategy = 3;
         d.glucose_var_activity = true;
         d.glucose_learnt_minimization = true;
       }},
      {"local-min-random",
       [](Configuration::Dpll& d) {
         d.conflict_analysis_flag = false;
         d.branching_random_frequency = 0.3;
         d.branching_random_invalidate_phase_cache = true;
         d.branching_cache_phase = 1;
         d.restart_initial = 2;
       }},
      {"no-cache-positive",
       [](Configuration::Dpll& d) {
         d.branching_cache_phase = 0;
         d.branching_initial_phase = 1;
         d.engine_flag = false;
         d.store_tlemmas = true;
       }},
  };
  return all;
}

// Solves, checks the model or the final conflict, and returns the answer.
bool check_one(Engine& e, const Cnf& cnf, int nvars, const std::vector<int>& assumps, const std::string& what) {
  std::vector<Lit> a = Engine::lits(assumps);
  const bool sat = e->solve(a);
  if (sat) {
    EXPECT_TRUE(satisfies(cnf, e->get_model())) << what;
    for (int x : assumps) {
      EXPECT_EQ(e->get_model_value(std::abs(x) - 1), x > 0 ? zolt::l_True : zolt::l_False) << what;
    }
  } else if (e->get_conflict_depth() < 0) {
    // Unsatisfiable under the assumptions only: the final conflict names
    // assumptions that are already contradictory with the clauses.
    std::vector<int> core;
    for (Lit p : e->get_final_conflict()) {
      const int x = zolt::dpll::var(p) + 1;
      const int neg = zolt::dpll::sign(p) ? x : -x;
      bool is_assumption = false;
      for (int y : assumps) {
        is_assumption = is_assumption || y == neg;
      }
      EXPECT_TRUE(is_assumption) << what << ": final conflict literal " << p;
      core.push_back(neg);
    }
    EXPECT_FALSE(brute_force(cnf, nvars, core)) << what << ": final conflict is satisfiable";
  }
  return sat;
}

TEST(DpllDifferential, SmallRandomCnfAgreeWithBruteForce) {
  for (const Setting& st : settings()) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 150; ++round) {
      const int nvars = 3 + static_cast<int>(rng() % 8);
      const int ncl = static_cast<int>(rng() % (5 * nvars));
      Cnf cnf = random_kcnf(rng, nvars, ncl, 4, false);
      Engine e(st.tune);
      e.vars(nvars);
      e.add(cnf);
      const std::string what = std::string(st.name) + " round " + std::to_string(round);
      const bool expect = brute_force(cnf, nvars);
      ASSERT_EQ(check_one(e, cnf, nvars, {}, what), expect) << what;
      // Incremental use: several solves under random assumptions on
      // the same engine, learnt clauses carried over.
      for (int k = 0; k < 4; ++k) {
        std::vector<int> assumps;
        for (int v = 1; v <= nvars; ++v) {
          if (rng() % 3 == 0) {
            assumps.push_back((rng() & 1) ? v : -v);
          }
        }
        ASSERT_EQ(check_one(e, cnf, nvars, assumps, what + " assumptions"), brute_force(cnf, nvars, assumps)) << what;
      }
    }
  }
}

TEST(DpllDifferential, Random3SatNearThresholdAgreesWithTinSat) {
  int sat_seen = 0, unsat_seen = 0;
  for (const Setting& st : settings()) {
    std::mt19937 rng(99);
    for (int round = 0; round < 8; ++round) {
      const int nvars = 50;
      Cnf cnf = random_kcnf(rng, nvars, 213, 3, true);  // ratio 4.26
      Engine e(st.tune);
      e.vars(nvars);
      e.add(cnf);
      const bool expect = tinsat(cnf, nvars);
      const std::string what = std::string(st.name) + " round " + std::to_string(round);
      ASSERT_EQ(check_one(e, cnf, nvars, {}, what), expect) << what;
      (expect ? sat_seen : unsat_seen)++;
      std::vector<int> assumps = {1, -2, 3, -4, 5};
      const bool expect_a = tinsat(cnf, nvars, assumps);
      std::vector<Lit> a = Engine::lits(assumps);
      const bool got = e->solve(a);
      ASSERT_EQ(got, expect_a) << what;
      if (got) {
        EXPECT_TRUE(satisfies(cnf, e->get_model())) << what;
      } else if (e->get_conflict_depth() < 0) {
        std::vector<int> core;
        for (Lit p : e->get_final_conflict()) {
          const int x = zolt::dpll::var(p) + 1;
          core.push_back(zolt::dpll::sign(p) ? x : -x);
        }
        EXPECT_FALSE(tinsat(cnf, nvars, core)) << what << ": final conflict satisfiable";
      }
    }
  }
  // The seeds give both answers, so both paths were compared.
  EXPECT_GT(sat_seen, 0);
  EXPECT_GT(unsat_seen, 0);
}

TEST(DpllDifferential, PigeonholeIsUnsatisfiableAndOneHoleMoreIsNot) {
  for (const Setting& st : settings()) {
    Engine unsat(st.tune);
    unsat.add(pigeonhole(6, 5));
    EXPECT_FALSE(unsat->solve()) << st.name;
    EXPECT_EQ(unsat->get_conflict_depth(), 0) << st.name;

    Engine sat(st.tune);
    const Cnf cnf = pigeonhole(6, 6);
    sat.add(cnf);
    EXPECT_TRUE(sat->solve()) << st.name;
    EXPECT_TRUE(satisfies(cnf, sat->get_model())) << st.name;
  }
}

}  // namespace
