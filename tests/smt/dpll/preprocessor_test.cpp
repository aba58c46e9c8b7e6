// The SAT-level preprocessor: elimination bounds, clause states under
// backtrack points, re-elimination, model extension, and differential runs
// of the preprocessing modes against brute force and TinSat.
#include "dpll_test_util.h"
#include "smt/dpll/dpllpreprocessor.h"
#include "smt/terms/utils/logger.h"

#include <sstream>

using namespace dpll_test;
using zolt::DpllPreprocessor;
using zolt::dpll::Clause;

namespace {

Engine prep_engine(int mode, const std::function<void(zolt::Configuration::Dpll&)>& more = nullptr) {
  return Engine([mode, more](zolt::Configuration::Dpll& d) {
    d.preprocessor.mode = mode;
    if (more) {
      more(d);
    }
  });
}

// Adds the clauses and returns the preprocessor.
DpllPreprocessor* prep_with(Engine& e, const Cnf& cnf) {
  e.add(cnf);
  return e->get_preprocessor();
}

int prep_var(int x) { return std::abs(x) - 1; }

}  // namespace

TEST(DpllPreprocessor, OccurrenceBoundTriesTwentyAndRefusesMoreOfEachSign) {
  // x = 1, c = 2: every resolvent is a tautology on c, so only the bound on
  // occurrences can stop the elimination.
  for (int negs : {21, 20}) {
    for (int pos : {20, 21}) {
      Engine e = prep_engine(1);
      Cnf cnf;
      int next = 3;
      for (int i = 0; i < pos; ++i) {
        cnf.push_back({1, 2, next++});
      }
      for (int i = 0; i < negs; ++i) {
        cnf.push_back({-1, -2, next++});
      }
      DpllPreprocessor* p = prep_with(e, cnf);
      ASSERT_TRUE(p->eliminate(0));
      const bool refused = pos > 20 && negs > 20;
      EXPECT_EQ(p->has_been_eliminated(0), !refused) << pos << "/" << negs;
      EXPECT_EQ(p->is_blocked(0), refused) << pos << "/" << negs;
    }
  }
}

TEST(DpllPreprocessor, GrowLimitZeroAllowsAsManyResolventsAsRemovedClauses) {
  struct Case {
    Cnf cnf;
    bool eliminated;
  };
  const Case cases[] = {
      // 2 x 2 clauses, 4 resolvents: as many as removed.
      {{{1, 2}, {1, 3}, {-1, 4}, {-1, 5}}, true},
      // 3 x 2 clauses, 6 resolvents: one more than removed.
      {{{1, 2}, {1, 3}, {1, 6}, {-1, 4}, {-1, 5}}, false},
  };
  for (const Case& c : cases) {
    Engine e = prep_engine(1);
    DpllPreprocessor* p = prep_with(e, c.cnf);
    ASSERT_TRUE(p->eliminate(0));
    EXPECT_EQ(p->has_been_eliminated(0), c.eliminated);
    EXPECT_EQ(p->is_blocked(0), !c.eliminated);
    if (c.eliminated) {
      // The parents are saved by sign and no longer counted.
      EXPECT_EQ(p->get_saved(0, true).size(), 2u);
      EXPECT_EQ(p->get_saved(0, false).size(), 2u);
      EXPECT_EQ(p->get_n_occ(zolt::dpll::mk_lit(0)), 0);
      EXPECT_FALSE(e->is_decision_var(0));
    }
  }
}

TEST(DpllPreprocessor, LearntClauseIsNotTakenIntoOccurrences) {
  Engine e = prep_engine(1);
  DpllPreprocessor* p = prep_with(e, {{1, 2}});
  Clause* c = zolt::dpll::Clause_new(true, 99, Engine::lits({1, -2}), true, false);
  p->tell_clause(c);
  EXPECT_EQ(p->get_n_occ(to_lit(1)), 1);
  EXPECT_EQ(p->get_n_occ(to_lit(-2)), 0);
  zolt::dpll::Clause_release(c);
}

TEST(DpllPreprocessor, PreprocessingAboveTheBaseLevelChangesNothing) {
  Engine e = prep_engine(1);
  DpllPreprocessor* p = prep_with(e, {{1, 2}, {-1, 3}, {2, 3}});
  const std::size_t heap = p->get_elim_heap().size();
  e->new_decision_level();
  EXPECT_TRUE(p->boolean_preprocessing());
  EXPECT_EQ(p->get_elim_heap().size(), heap);
  EXPECT_EQ(e->get_clauses().size(), 3u);
  EXPECT_EQ(p->stats().elimination_calls, 0u);
  EXPECT_EQ(p->get_vars_at_last_preprocessing(), -1);
}

TEST(DpllPreprocessor, ClauseOfALaterPointHidesAnOlderOneUntilPopped) {
  for (bool complementary : {false, true}) {
    Engine e = prep_engine(1);
    e.vars(5);
    for (int v = 0; v < 5; ++v) {
      e->set_frozen(v, true);
    }
    e.add({{1, 2, 3}});
    const Clause* older = e->get_clauses()[0];
    e->push_backtrack_point();
    // The two further clauses make the point's variable the most
    // frequent one of the newer clause, so that 1 picks the candidates.
    e.add({{complementary ? -1 : 1, 2}, {4, 5}, {-4, -5}});
    DpllPreprocessor* p = e->get_preprocessor();
    ASSERT_TRUE(p->boolean_preprocessing());
    // Never shortened; hidden only when the newer clause fits into it.
    EXPECT_EQ(older->size(), 3u);
    EXPECT_EQ(older->prep_state(), complementary ? zolt::dpll::PREP_ACTIVE : zolt::dpll::PREP_IGNORED);
    e->pop_backtrack_point();
    EXPECT_EQ(older->prep_state(), zolt::dpll::PREP_ACTIVE);
    const auto& cs = e->get_clauses();
    EXPECT_NE(std::find(cs.begin(), cs.end(), older), cs.end());
    EXPECT_EQ(p->get_n_occ(to_lit(3)), 1);
  }
}

TEST(DpllPreprocessor, UntouchedStepBetweenTouchedOnesStaysEliminated) {
  std::ostringstream out;
  zolt::Logger logger;
  logger.set_stream(out);
  logger.set_verbosity(2);
  logger.enable_all_sections(true);
  for (bool reelim : {true, false}) {
    out.str("");
    Engine e = prep_engine(1, [reelim](zolt::Configuration::Dpll& d) { d.preprocessor.try_reelimination = reelim; });
    e->set_logger(&logger, "DPLL", "");
    // Three variables eliminated in order 1, 2, 3 over the frozen 4..9.
    DpllPreprocessor* p = prep_with(e, {{1, 4}, {-1, 5}, {2, 6}, {-2, 7}, {3, 8}, {-3, 9}});
    for (int v = 4; v <= 9; ++v) {
      e->set_frozen(prep_var(v), true);
    }
    for (int x : {1, 2, 3}) {
      ASSERT_TRUE(p->eliminate(prep_var(x)));
    }
    p->clean_solver_database();
    e.add({{1, 3, 5}});
    ASSERT_TRUE(p->perform_reelimination());
    p->clean_solver_database();
    EXPECT_EQ(p->has_been_eliminated(prep_var(2)), reelim);
    if (reelim) {
      EXPECT_EQ(p->stats().did_not_reappear, 1u);
      EXPECT_NE(out.str().find("did not reappear: 1"), std::string::npos) << out.str();
    } else {
      // Restored variables are decided again.
      for (int x : {1, 2, 3}) {
        EXPECT_FALSE(p->has_been_eliminated(prep_var(x)));
        EXPECT_TRUE(e->is_decision_var(prep_var(x)));
      }
    }
    ASSERT_TRUE(e->solve());
    EXPECT_TRUE(satisfies({{1, 4}, {-1, 5}, {2, 6}, {-2, 7}, {3, 8}, {-3, 9}, {1, 3, 5}}, e->get_model()));
  }
}

TEST(DpllPreprocessor, ModelExtensionFollowsTheSavedPositiveClauses) {
  // Both saved lists hold one clause: saved_pos is the one examined.
  for (int a : {1, -1}) {
    Engine e = prep_engine(1);
    DpllPreprocessor* p = prep_with(e, {{1, 2}, {-1, 3}});
    e->set_frozen(prep_var(2), true);
    e->set_frozen(prep_var(3), true);
    ASSERT_TRUE(p->eliminate(0));
    p->clean_solver_database();
    ASSERT_TRUE(e->solve(Engine::lits({a * 2})));
    // x2 true satisfies (x1 x2): x1 is made false; otherwise true.
    EXPECT_EQ(e->get_model()[0], a > 0 ? zolt::l_False : zolt::l_True);
    EXPECT_TRUE(satisfies({{1, 2}, {-1, 3}}, e->get_model()));
  }
}

TEST(DpllPreprocessor, AssumptionOnAnEliminatedVariableBringsItBack) {
  // x1 has no negative occurrence: eliminating it leaves no clause, yet
  // assuming it false leaves (x2) and (~x2).
  Engine e = prep_engine(1);
  DpllPreprocessor* p = prep_with(e, {{1, 2}, {1, -2}});
  ASSERT_TRUE(p->eliminate(0));
  p->clean_solver_database();
  ASSERT_TRUE(p->has_been_eliminated(0));
  EXPECT_FALSE(e->solve(Engine::lits({-1})));
  EXPECT_FALSE(p->has_been_eliminated(0));
  ASSERT_TRUE(e->solve(Engine::lits({1})));
  EXPECT_EQ(e->get_model()[0], zolt::l_True);
}

namespace zolt {
struct DpllPreprocessorProbe {
  static void lock(DpllPreprocessor& p, Clause* c, int level) { p.make_active_clause_locked(c, level, false); }
  static void after_pop(DpllPreprocessor& p, int b) { p.update_ignored_clauses_following_a_pop(b); }
};
}  // namespace zolt

TEST(DpllPreprocessor, LockedClauseThatIsOnlySatisfiedAfterAPopIsKept) {
  // A clause of no point, locked at level 2, is after the pop of the
  // second point satisfied at level 1 without being a reason: it stays
  // hidden one level lower instead of vanishing from every list.
  Engine e = prep_engine(1);
  DpllPreprocessor* p = prep_with(e, {{1, 2}});
  Clause* c = e->get_clauses()[0];
  e->push_backtrack_point();
  const int b2 = e->push_backtrack_point();
  zolt::DpllPreprocessorProbe::lock(*p, c, 2);
  p->clean_solver_database();
  e->cancel_until(1);
  e->unchecked_enqueue(to_lit(1), nullptr);
  zolt::DpllPreprocessorProbe::after_pop(*p, b2);
  ASSERT_EQ(p->get_level_clauses().size(), 2u);
  const auto& l1 = p->get_level_clauses()[1];
  EXPECT_NE(std::find(l1.begin(), l1.end(), c), l1.end());
  EXPECT_EQ(c->prep_state(), zolt::dpll::PREP_LOCKED);
}

TEST(DpllPreprocessor, ProofGenerationIsRefused) {
  zolt::Configuration cfg;
  cfg.proof_generation = true;
  cfg.dpll.preprocessor.mode = 1;
  try {
    Probe s(&cfg.dpll, nullptr);
    FAIL() << "no exception";
  } catch (const zolt::Exception& ex) {
    EXPECT_STREQ(ex.what(), "proof generation is not compatible with SAT-level preprocessing");
  }
}

TEST(DpllPreprocessor, ClassificationDropsOnlyComplementaryRepeats) {
  Engine e = prep_engine(1);
  e.vars(2);
  DpllPreprocessor* p = e->get_preprocessor();
  struct Case {
    std::vector<int> lits;
    int expect;
  };
  const Case cases[] = {{{1, 1, 2}, 0}, {{1, -1, 2}, 4}, {{2, 1, 2}, 0}};
  for (const Case& c : cases) {
    Clause* cl = zolt::dpll::Clause_new(true, 1, Engine::lits(c.lits), false, false);
    int level;
    zolt::dpll::Lit unit;
    EXPECT_EQ(p->check_satsified(cl, level, unit), c.expect);
    zolt::dpll::Clause_release(cl);
  }
}

TEST(DpllPreprocessor, EliminationCostDoesNotOverflow) {
  std::vector<int> n_occ{50000, 50000, 1, 1};
  DpllPreprocessor::ElimLt lt(n_occ);
  EXPECT_TRUE(lt(1, 0));
  EXPECT_FALSE(lt(0, 1));
}

// Random incremental runs: clauses added between solve calls, some under
// backtrack points (popped again when with_pops); every answer of modes 1
// and 2 is compared with brute force, and every model checked against the
// clauses.
static void random_incremental_runs(bool with_pops, unsigned seed) {
  std::mt19937 rng(seed);
  for (int round = 0; round < 150; ++round) {
    const int mode = 1 + round % 2;
    const int nvars = 6 + static_cast<int>(rng() % 7);
    Engine e = prep_engine(mode, [&rng](zolt::Configuration::Dpll& d) {
      d.preprocessor.elimination_grow_limit = static_cast<int>(rng() % 3);
      d.preprocessor.try_reelimination = (rng() & 1) != 0;
      d.preprocessor.elimination_phase = 1 + static_cast<int>(rng() % 2);
      d.preprocessor.elimination_recent_vars_only = rng() % 4 == 0;
      const int size_limits[] = {0, 3, 20};
      d.preprocessor.clause_size_limit = size_limits[rng() % 3];
      d.preprocessor.subsumption_size_limit = rng() % 2 ? 3 : 1000;
    });
    e.vars(nvars);
    std::vector<Cnf> frames{Cnf()};
    for (int step = 0; step < 8; ++step) {
      const int action = static_cast<int>(rng() % 4);
      if (action == 0 && frames.size() < 4) {
        e->push_backtrack_point();
        frames.emplace_back();
      } else if (action == 1 && frames.size() > 1 && with_pops) {
        e->pop_backtrack_point();
        frames.pop_back();
      } else {
        const Cnf add = random_kcnf(rng, nvars, 2 + static_cast<int>(rng() % (2 * nvars)), 3, false);
        e.add(add);
        frames.back().insert(frames.back().end(), add.begin(), add.end());
      }
      Cnf all;
      for (const Cnf& f : frames) {
        all.insert(all.end(), f.begin(), f.end());
      }
      const bool expect = brute_force(all, nvars);
      const bool got = e->solve();
      ASSERT_EQ(got, expect) << "round " << round << " step " << step << " mode " << mode;
      ASSERT_TRUE(e->get_preprocessor()->watches_correct()) << "round " << round << " step " << step;
      if (got) {
        ASSERT_TRUE(satisfies(all, e->get_model())) << "round " << round << " step " << step;
      }
      if (step % 3 == 2) {
        // Assumptions may name eliminated variables.
        // One draw per statement: the operands of a product are evaluated
        // in an order the compiler chooses.
        std::vector<int> as;
        for (int k = 0; k < 2; ++k) {
          const int sign = rng() & 1 ? 1 : -1;
          as.push_back(sign * (1 + static_cast<int>(rng() % nvars)));
        }
        const bool got_a = e->solve(Engine::lits(as));
        ASSERT_EQ(got_a, brute_force(all, nvars, as)) << "round " << round << " step " << step;
        if (got_a) {
          Cnf with = all;
          with.push_back({as[0]});
          with.push_back({as[1]});
          ASSERT_TRUE(satisfies(with, e->get_model())) << "round " << round << " step " << step;
        }
      }
    }
  }
}

TEST(DpllPreprocessor, RandomIncrementalRunsAgreeWithBruteForce) { random_incremental_runs(false, 4711); }

TEST(DpllPreprocessor, RandomRunsWithPushesAndPopsAgreeWithBruteForce) {
  random_incremental_runs(true, 4711);
  random_incremental_runs(true, 1234);
}

TEST(DpllPreprocessor, Random3SatWithAndWithoutPreprocessingAgreesWithTinSat) {
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    const int nvars = 40;
    const Cnf cnf = random_kcnf(rng, nvars, 170, 3, true);
    const bool expect = tinsat(cnf, nvars);
    for (int mode : {0, 1, 2}) {
      Engine e = prep_engine(mode);
      e.add(cnf);
      const bool got = e->solve();
      ASSERT_EQ(got, expect) << "round " << round << " mode " << mode;
      if (got) {
        ASSERT_TRUE(satisfies(cnf, e->get_model())) << "round " << round << " mode " << mode;
      }
      // A second call with assumptions reuses the simplified database.
      const std::vector<int> as{1, -2, 3};
      ASSERT_EQ(e->solve(Engine::lits(as)), tinsat(cnf, nvars, as)) << "round " << round;
    }
  }
}

// Clauses unsatisfiable at level 0 without a unit among them, found so only
// by elimination while a backtrack point is open: the conflict holds for
// good, and popping the point must not make the problem satisfiable.
TEST(DpllPreprocessor, ConflictOfLevelZeroClausesOutlivesThePoint) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Engine e = prep_engine(mode);
    e.add({{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {3, 4}});
    e->push_backtrack_point();
    e.add({{-3, 4}});
    EXPECT_FALSE(e->solve());
    e->pop_backtrack_point();
    EXPECT_FALSE(e->solve());
    EXPECT_EQ(e->get_conflict_depth(), 0);
    e.add({{3}});
    EXPECT_FALSE(e->solve());
  }
}
