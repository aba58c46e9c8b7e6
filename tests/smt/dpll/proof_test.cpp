// Resolution proofs of the CDCL engine: every unsatisfiable answer of
// random sessions (points, assumptions, pops) is replayed by the checker
// down to input clauses, point and assumption units; the proof map's
// lifetimes and the printing stub.
#include "dpll_test_util.h"
#include "proof_checker.h"

#include <sstream>

using namespace dpll_test;
using proof_check::LitSet;
using proof_check::Replay;
using zolt::dpll::Clause;
using zolt::dpll::mk_lit;
using zolt::dpll::neg;
using zolt::dpll::var;

namespace {

Engine proof_engine() {
  // The proof flag sits in the configuration that owns the engine's section, hence the step
  // through owner.
  return Engine([](zolt::Configuration::Dpll& d) { d.owner->proof_generation = true; });
}

// A set forgets order and repeated literals, so an input clause compares equal to a replayed one
// however its literals were arranged.
LitSet pf_set(const std::vector<Lit>& c) { return LitSet(c.begin(), c.end()); }

}  // namespace

TEST(DpllProofs, UnsatProofsOfFixedProblemsReplayToTheEmptyClause) {
  struct Case {
    const char* name;
    Cnf cnf;
  };
  // Draws until TinSat finds an instance unsatisfiable, so the expected answer does not come from
  // the engine under test.
  std::mt19937 rng(17);
  Cnf hard;
  do {
    hard = random_kcnf(rng, 30, 140, 3, true);
  } while (tinsat(hard, 30));
  const std::vector<Case> cases = {
      {"pigeonhole 5 in 4", pigeonhole(5, 4)},
      {"random 3-SAT", hard},
      {"unit conflict at level 0", {{1}, {-1, 2}, {-2}}},
      {"empty clause", {{1, 2}, {}}},
      {"all four binaries", {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e = proof_engine();
    ASSERT_TRUE(e->get_proof_logging());
    e.vars(num_vars(c.cnf));
    std::ostringstream before;
    e->print_proof(before);
    EXPECT_EQ(before.str(), "ERROR, NO UNSAT PROOF!\n");
    e.add(c.cnf);
    EXPECT_FALSE(e->solve());
    ASSERT_NE(e->get_unsat_proof(), nullptr);
    Replay r;
    // derive also returns an empty set when a step fails, so the empty result proves something
    // only together with the empty error below. For the unit conflict, (~x2) resolved with (~x1
    // x2) on x2 leaves (~x1), and (x1) on x1 then leaves nothing.
    EXPECT_TRUE(r.derive(e->get_unsat_proof()).empty());
    EXPECT_EQ(r.error, "");
    std::set<LitSet> input;
    for (const auto& cl : c.cnf) {
      input.insert(pf_set(Engine::lits(cl)));
    }
    for (const LitSet& h : r.hyps) {
      // One direction only: a proof may leave input clauses unused, but may not rest on a clause
      // that was never added.
      EXPECT_TRUE(input.count(h));
    }
    EXPECT_TRUE(r.assumptions.empty());
    std::ostringstream after;
    e->print_proof(after);
    EXPECT_EQ(after.str(), "TODO\n");
  }
}

TEST(DpllProofs, PointHypothesesAreTakenBackAfterTheTopLevelProof) {
  Engine e = proof_engine();
  e.vars(2);
  const int p = e->push_backtrack_point();
  // Adds (x0 x1) and (~x0 x1), which resolve to x1; the unit (~x1) below contradicts that. All
  // three belong to the point, so the refutation needs the point's literal as its one assumption.
  for (int s0 = 0; s0 < 2; ++s0) {
    std::vector<Lit> c{mk_lit(0, s0 != 0), mk_lit(1)};
    e->add_clause_inplace(c);
  }
  std::vector<Lit> c{mk_lit(1, true)};
  e->add_clause_inplace(c);
  // Counted before the solve, so that the last check can tell that taking back the point's unit
  // did not cost any of the earlier entries their place.
  const std::size_t kept = e->get_proof_clauses().size();
  EXPECT_FALSE(e->solve());
  Replay r;
  EXPECT_TRUE(r.derive(e->get_unsat_proof()).empty());
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.assumptions.size(), 1u);
  EXPECT_EQ(*r.assumptions[0].begin(), mk_lit(p));
  EXPECT_EQ(e->get_reason(p), nullptr);
  // Learnt units stay for their proofs; the point's unit is gone.
  for (const Clause* u : e->get_proof_clauses()) {
    EXPECT_NE(var((*u)[0]), p);
  }
  EXPECT_GE(e->get_proof_clauses().size(), kept);

  // Simplification on: the proof is simplified once and stays usable.
  Engine g([](zolt::Configuration::Dpll& d) {
    d.owner->proof_generation = true;
    d.proof_simplification = true;
  });
  g.add(pigeonhole(3, 2));
  EXPECT_FALSE(g->solve());
  zolt::proof::Proof* first = g->get_unsat_proof();
  // The count is read after the first call, so an equal count shows that asking again hands out
  // the same proof without adding a reference.
  const int32_t refs = first->refcount;
  EXPECT_EQ(g->get_unsat_proof(), first);
  EXPECT_EQ(first->refcount, refs);
}

TEST(DpllProofs, ARemovedClauseLivesOnInTheProofThatUsesIt) {
  Engine e = proof_engine();
  e.vars(3);
  e.add({{1, 2}, {1, -2}});
  e->push_backtrack_point();
  e.add({{-1, 3}, {-1, -3}});
  EXPECT_FALSE(e->solve());
  // The pop below may drop the engine's hold on the proof, so the test takes its own reference and
  // releases it at the end.
  zolt::proof::Proof* pf = zolt::proof::incref(e->get_unsat_proof());
  e->pop_backtrack_point();
  EXPECT_TRUE(e->solve());
  // The tagged clauses left the engine; the proof still reads them.
  Replay r;
  EXPECT_TRUE(r.derive(pf).empty());
  EXPECT_EQ(r.error, "");
  // The first pair gives x1, the second ~x1, and without any one of the four the rest is
  // satisfiable. The proof must therefore reach all of them, and the replay's memo records each
  // leaf node once.
  EXPECT_EQ(r.hyps.size(), 4u);
  zolt::proof::release(pf);
}

// Random sessions under proof logging: every unsatisfiable answer has a
// proof that replays to the empty clause from clauses in force (each less
// its point tag), open point literals and the assumptions of that solve.
TEST(DpllProofs, RandomSessionProofsReplayDownToTheirLeaves) {
  const int base = 9;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed * 7919);
    Engine e = proof_engine();
    e.vars(base);
    std::vector<std::vector<Lit>> in_force;
    // Holds the length of in_force at each push. With a mark of 5 and 8 clauses in force, a pop
    // cuts the list back to the first 5.
    std::vector<std::size_t> marks;
    // The assumptions the current proof may rest on, which need not be those of the latest solve:
    // while a conflict stands, later solves leave this list alone.
    std::vector<Lit> proof_assumps;
    int proofs_checked = 0;
    for (int step = 0; step < 70; ++step) {
      // With three points open, a draw of 0 or 1 falls through to the pop; with none open, a 2
      // adds a clause.
      const unsigned op = rng() % 10;
      if (op < 2 && marks.size() < 3) {
        e->push_backtrack_point();
        marks.push_back(in_force.size());
      } else if (op < 3 && !marks.empty()) {
        e->pop_backtrack_point();
        in_force.resize(marks.back());
        marks.pop_back();
      } else {
        std::vector<Lit> c;
        const int k = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < k; ++i) {
          const int var = static_cast<int>(rng() % base);  // drawn before the sign
          c.push_back(mk_lit(var, (rng() & 1) != 0));
        }
        in_force.push_back(c);
        const bool was_ok = e->get_conflict_depth() == -1;
        // The engine works on a copy, so the clause recorded in in_force stays as drawn.
        std::vector<Lit> copy = c;
        e->add_clause_inplace(copy);
        // The conflict came from adding the clause, outside any solve, so its proof may not use an
        // assumption.
        if (was_ok && e->get_conflict_depth() != -1) {
          proof_assumps.clear();
        }
      }
      std::vector<Lit> assumps;
      if (rng() % 3 == 0) {
        const int var = static_cast<int>(rng() % base);  // drawn before the sign
        assumps.push_back(mk_lit(var, (rng() & 1) != 0));
      }
      // Asked before the solve, since an unsatisfiable answer may itself set the conflict depth.
      if (e->get_conflict_depth() == -1) {
        proof_assumps = assumps;
      }
      if (e->solve(assumps)) {
        continue;
      }
      std::vector<int> pts;
      e->get_backtrack_points(pts);
      std::set<LitSet> input;
      for (const auto& c : in_force) {
        input.insert(pf_set(c));
      }
      Replay r;
      ASSERT_NE(e->get_unsat_proof(), nullptr) << "step " << step;
      EXPECT_TRUE(r.derive(e->get_unsat_proof()).empty()) << "step " << step;
      ASSERT_EQ(r.error, "") << "step " << step;
      // Taken by value because the tags are erased from it. A clause (x1) added under point p is
      // held as (x1 ~p), while in_force records it without ~p.
      for (LitSet h : r.hyps) {
        for (int p : pts) {
          h.erase(mk_lit(p, true));
        }
        EXPECT_TRUE(input.count(h)) << "step " << step;
      }
      for (const LitSet& a : r.assumptions) {
        ASSERT_EQ(a.size(), 1u);
        const Lit l = *a.begin();
        // A point counts only by its positive literal and only while it is open; a leaf from a
        // popped point fails here unless it was assumed.
        const bool point = std::find(pts.begin(), pts.end(), var(l)) != pts.end() && !zolt::dpll::sign(l);
        const bool assumed = std::find(proof_assumps.begin(), proof_assumps.end(), l) != proof_assumps.end();
        EXPECT_TRUE(point || assumed) << "step " << step;
      }
      ++proofs_checked;
    }
    // Guards against a session that never turns unsatisfiable and so would pass without replaying
    // a proof.
    EXPECT_GT(proofs_checked, 0);
  }
}
