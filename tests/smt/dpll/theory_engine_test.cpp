// The engine's theory hooks over a scripted solver: proxies, conflict and
// reason clauses, the literal order of theory clauses, lemmas and their
// backjumps, and the engine's state after a theory or a termination test
// throws.
#include "theory_test_util.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"

#include <memory>
#include <random>
#include <sstream>

using namespace theory_test;
using zolt::DpllSolver;
using zolt::mk_tlit;
using zolt::TheoryManager;
using zolt::dpll::Clause;
using zolt::dpll::Lit;
using zolt::dpll::mk_lit;
using zolt::dpll::neg;

namespace {

struct Probe : DpllSolver {
  using DpllSolver::DpllSolver;
  using DpllSolver::max_learnts;
  using DpllSolver::sort_theory_clause;
};

struct LemmaSolver : ScriptedSolver {
  using ScriptedSolver::ScriptedSolver;
  std::vector<std::pair<std::vector<TheoryLit>, unsigned>> lemmas;
  int retracted = 0;
  bool decline = false;
  int explained_required = 0;
  bool throw_when_required = false;
  // Once trigger is assumed, consequence is implied (until backtracking).
  TheoryLit trigger = zolt::tlit_Undef, consequence = zolt::tlit_Undef;
  bool assume(TheoryLit l) override {
    if (l == trigger) {
      implied.push_back(consequence);
    }
    return ScriptedSolver::assume(l);
  }
  void cancel_until(int level) override {
    if (trigger != zolt::tlit_Undef) {
      implied.clear();
    }
    ScriptedSolver::cancel_until(level);
  }
  bool has_lemmas() override { return !lemmas.empty(); }
  zolt::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    out = lemmas.front().first;
    zolt::TheoryLemmaInfo info;
    info.flags = lemmas.front().second;
    lemmas.erase(lemmas.begin());
    return info;
  }
  void retract_lemma(void*) override { ++retracted; }
  bool get_explanation(TheoryLit l, bool required, std::vector<TheoryLit>& out) override {
    if (!required && decline) {
      return false;
    }
    explained_required += required;
    if (required && throw_when_required) {
      throw zolt::Exception("explanation failed");
    }
    return ScriptedSolver::get_explanation(l, required, out);
  }
};

struct EngineTest : ::testing::Test {
  Terms t;
  zolt::Configuration cfg;
  std::unique_ptr<Probe> e;
  std::unique_ptr<TheoryManager> tm;
  LemmaSolver* th = nullptr;
  std::vector<const Term_*> atom;
  std::vector<int> v;

  // An engine whose EUF slot holds the scripted solver, with n atoms.
  void make(int n) {
    e = std::make_unique<Probe>(&cfg.dpll, &t.m);
    auto factory = [&](int i, zolt::Configuration::Theory* c, TermManager* m, DpllSolver* d,
                       const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
      if (i == 0) {
        return {th = new LemmaSolver(m, "euf"), true};
      }
      return zolt::default_theory_solver_factory(i, c, m, d, made);
    };
    tm = std::make_unique<TheoryManager>(&cfg.theory, &t.m, e.get(), factory);
    e->set_theory_manager(tm.get());
    for (int i = 0; i < n; ++i) {
      atom.push_back(t.pred("p" + std::to_string(i), t.cnst("c", t.U)));
      v.push_back(-1);
      e->make_proxy(atom.back(), &v.back());
    }
  }
  // Decides literal l on a new level.
  void decide(Lit l) {
    e->new_decision_level();
    e->unchecked_enqueue(l);
  }
  TheoryLit tl(int i, bool negated = false) { return mk_tlit(atom[i], negated); }
  std::vector<Lit> lits_of(const Clause* c) { return std::vector<Lit>(c->begin(), c->end()); }
};

TEST_F(EngineTest, ProxyOfATermIsMadeOnceAndLoggedOnce) {
  make(0);
  std::ostringstream text;
  zolt::Logger logger;
  logger.set_stream(text);
  logger.set_verbosity(4);
  logger.enable_section("DPLL");
  e->set_logger(&logger, "DPLL", "");
  const Term_* a = t.pred("q", t.cnst("d", t.U));
  int x = -1, y = -1;
  EXPECT_TRUE(e->make_proxy(a, &x));
  EXPECT_FALSE(e->make_proxy(a, &y));
  EXPECT_EQ(x, y);
  EXPECT_EQ(e->proxy_for_term(a), x);
  EXPECT_EQ(e->term_of_var(x), a);
  EXPECT_EQ(text.str(), "proxied term: (q _), with var: 0\n");
  e->unproxy(x);
  EXPECT_EQ(e->proxy_for_term(a), -1);
  EXPECT_EQ(e->term_of_var(x), nullptr);
  e->unproxy(77);  // out of range: nothing
}

TEST_F(EngineTest, TheoryClauseOrderLeavesTrueAndFalseUnorderedAndStaysInBounds) {
  make(0);
  for (int i = 0; i < 40; ++i) {
    e->new_var();
  }
  // Odd variables true, even false, each on its own level; 30 and up free.
  for (int x = 0; x < 30; ++x) {
    decide(mk_lit(x, x % 2 == 0));
  }
  const DpllSolver::TheoryClauseLitLess less{*e};
  const Lit t1 = mk_lit(1), f2 = mk_lit(2), t3 = mk_lit(3), u31 = mk_lit(31), u32 = mk_lit(32);
  EXPECT_FALSE(less(t1, f2));
  EXPECT_FALSE(less(f2, t1));
  EXPECT_TRUE(less(t3, t1));  // later on the trail first
  EXPECT_TRUE(less(u31, t1));
  EXPECT_TRUE(less(u31, u32));  // both free: by code
  EXPECT_FALSE(less(t1, t1));
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<Lit> lits;
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) {
      lits.push_back(mk_lit(static_cast<int>(rng() % 40), false));
    }
    std::vector<Lit> sorted = lits;
    e->sort_theory_clause(sorted);
    std::vector<Lit> a = lits, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a, b);  // a permutation
    // Unassigned literals lead, in order; a run of literals of one
    // value (a conflict set) comes out fully ordered.
    std::size_t free_end = 0;
    while (free_end < sorted.size() && zolt::is_undef(e->value_lit(sorted[free_end]))) {
      ++free_end;
    }
    for (std::size_t i = free_end; i < sorted.size(); ++i) {
      ASSERT_FALSE(zolt::is_undef(e->value_lit(sorted[i])));
    }
    for (std::size_t i = 1; i < free_end; ++i) {
      ASSERT_FALSE(less(sorted[i], sorted[i - 1]));
    }
    std::vector<Lit> trues;
    for (Lit l : lits) {
      if (e->value_lit(l) == zolt::l_True) {
        trues.push_back(l);
      }
    }
    e->sort_theory_clause(trues);
    for (std::size_t i = 1; i < trues.size(); ++i) {
      ASSERT_TRUE(less(trues[i - 1], trues[i]) || trues[i - 1] == trues[i]);
    }
  }
  // Long clauses of one value (with or without free literals) take a
  // sort by key: the result must be the insertion sort's to the literal,
  // duplicates included; mixed ones must keep the insertion sort's.
  auto insertion = [&](std::vector<Lit> v) {
    for (std::size_t i = 1; i < v.size(); ++i) {
      const Lit x = v[i];
      std::size_t k = i;
      while (k > 0 && less(x, v[k - 1])) {
        v[k] = v[k - 1];
        --k;
      }
      v[k] = x;
    }
    return v;
  };
  for (int round = 0; round < 300; ++round) {
    const int kind = round % 4;  // 0 true, 1 false, 2 true and free, 3 mixed
    std::vector<Lit> lits;
    const int n = 1 + static_cast<int>(rng() % 30);
    while (static_cast<int>(lits.size()) < n) {
      const int x = static_cast<int>(rng() % 40);
      const Lit p = mk_lit(x, rng() % 2 == 0);
      const zolt::lbool val = e->value_lit(p);
      const bool ok = kind == 3 || (kind == 0 && val == zolt::l_True) || (kind == 1 && val == zolt::l_False) ||
                      (kind == 2 && val != zolt::l_False);
      if (ok) {
        lits.push_back(p);
      }
    }
    std::vector<Lit> sorted = lits;
    e->sort_theory_clause(sorted);
    ASSERT_EQ(sorted, insertion(lits)) << "round " << round;
  }
  // Clauses of one value read off the trail when it is short against
  // them, sorted by key otherwise: both must give the insertion sort's
  // order. The old literals below lie far back on a long trail.
  for (int x = 40; x < 400; ++x) {
    e->new_var();
  }
  for (int x = 40; x < 400; ++x) {
    decide(mk_lit(x, x % 3 == 0));
  }
  for (int round = 0; round < 100; ++round) {
    const bool far = round % 2 == 0;
    const zolt::lbool want = round % 4 < 2 ? zolt::l_True : zolt::l_False;
    std::vector<Lit> lits;
    const int n = 9 + static_cast<int>(rng() % 20);
    while (static_cast<int>(lits.size()) < n) {
      const int x = far && lits.size() < 2 ? static_cast<int>(rng() % 30) : 360 + static_cast<int>(rng() % 40);
      const Lit p = mk_lit(x, rng() % 2 == 0);
      if (e->value_lit(p) == want) {
        lits.push_back(p);
      }
    }
    std::vector<Lit> sorted = lits;
    e->sort_theory_clause(sorted);
    ASSERT_EQ(sorted, insertion(lits)) << "round " << round;
  }
}

TEST_F(EngineTest, TheoryConflictBecomesALearntClauseWithDuplicatesDropped) {
  make(3);
  decide(mk_lit(v[0]));
  decide(mk_lit(v[1], true));
  decide(mk_lit(v[2]));
  th->check_result = false;
  th->conflict = {tl(0), tl(2), tl(1, true), tl(2)};
  EXPECT_FALSE(e->check_theory(true));
  ASSERT_TRUE(tm->conflict());
  Clause* c = e->get_theory_conflict();
  // Negated, the last assigned first and the one before it second.
  EXPECT_EQ(lits_of(c), (std::vector<Lit>{mk_lit(v[2], true), mk_lit(v[1]), mk_lit(v[0], true)}));
  EXPECT_TRUE(c->learnt());
  EXPECT_TRUE(c->theory());
  EXPECT_EQ(c->lbd(), 3u);
  EXPECT_EQ(e->get_learnts().back(), c);
  EXPECT_EQ(c->ref_count(), 2u);  // the list's and the caller's
  EXPECT_EQ(e->get_stats().theory_conflicts, 1u);
  zolt::dpll::Clause_release(c);

  // One literal: not attached, not listed, still counted.
  th->conflict = {tl(0)};
  Clause* u = e->get_theory_conflict();
  EXPECT_EQ(u->size(), 1u);
  EXPECT_EQ(u->ref_count(), 1u);
  EXPECT_EQ(e->get_learnts().size(), 1u);
  EXPECT_EQ(e->get_stats().theory_conflicts, 2u);
  zolt::dpll::Clause_release(u);
}

TEST_F(EngineTest, ImpliedLiteralsGetEagerOrLazyReasons) {
  make(3);
  decide(mk_lit(v[0]));
  th->implied = {tl(1, true)};
  th->explanation = {tl(0)};
  EXPECT_TRUE(e->check_theory(true));
  EXPECT_TRUE(e->enqueue_theory_implications());
  const Clause* r = e->get_reason(v[1]);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, e->get_theory_reason_placeholder());
  EXPECT_EQ(lits_of(r), (std::vector<Lit>{mk_lit(v[1], true), mk_lit(v[0], true)}));
  EXPECT_EQ(r->lbd(), 1u);  // the implied literal counts at the current level
  EXPECT_EQ(e->get_stats().theory_propagations, 1u);

  // A theory that declines now leaves the placeholder as the reason.
  th->decline = true;
  th->implied = {tl(2)};
  EXPECT_TRUE(e->check_theory(true));
  EXPECT_TRUE(e->enqueue_theory_implications());
  EXPECT_EQ(e->get_reason(v[2]), e->get_theory_reason_placeholder());
  EXPECT_EQ(th->explained_required, 0);  // both asked with required false
  // Nothing new implied: nothing enqueued.
  EXPECT_FALSE(e->enqueue_theory_implications());
}

// p0 is assumed; the theory implies p1 from it without a reason clause;
// (~p0 v ~p1 v p2) and (~p1 v ~p2) then conflict, and the analysis must
// resolve through p1's reason, which it asks for then.
void lazy_setup(EngineTest& f) {
  f.make(3);
  std::vector<Lit> c1{mk_lit(f.v[0], true), mk_lit(f.v[1], true), mk_lit(f.v[2])};
  std::vector<Lit> c2{mk_lit(f.v[1], true), mk_lit(f.v[2], true)};
  f.e->add_clause_inplace(c1);
  f.e->add_clause_inplace(c2);
  f.th->decline = true;
  f.th->trigger = f.tl(0);
  f.th->consequence = f.tl(1);
  f.th->explanation = {f.tl(0)};
}

TEST_F(EngineTest, ALazyReasonIsBuiltWhenConflictAnalysisNeedsIt) {
  lazy_setup(*this);
  EXPECT_FALSE(e->solve(std::vector<Lit>{mk_lit(v[0])}));
  EXPECT_EQ(th->explained_required, 1);
  EXPECT_EQ(e->get_final_conflict(), (std::vector<Lit>{mk_lit(v[0], true)}));
  // The learnt unit ~p0 stays: without the assumption p0 is false.
  EXPECT_TRUE(e->solve());
  EXPECT_EQ(e->get_model_value(v[0]), zolt::l_False);
}

TEST_F(EngineTest, ATheoryThrowingDuringConflictAnalysisLeavesTheEngineUsable) {
  lazy_setup(*this);
  th->throw_when_required = true;
  EXPECT_THROW(e->solve(std::vector<Lit>{mk_lit(v[0])}), zolt::Exception);
  th->throw_when_required = false;
  EXPECT_FALSE(e->solve(std::vector<Lit>{mk_lit(v[0])}));
  EXPECT_EQ(e->get_final_conflict(), (std::vector<Lit>{mk_lit(v[0], true)}));
  EXPECT_TRUE(e->solve());
  EXPECT_EQ(e->get_model_value(v[0]), zolt::l_False);
}

TEST_F(EngineTest, AUnitLemmaReachesTheTrailOnlyThroughPendingClausesAtLevelZero) {
  make(2);
  decide(mk_lit(v[0]));
  decide(mk_lit(v[1]));
  th->lemmas.push_back({{tl(1, true)}, zolt::TLEMMA_PROBLEM});
  EXPECT_EQ(e->add_theory_lemmas(), zolt::l_True);
  ASSERT_EQ(e->get_pending_clauses().size(), 1u);
  const Clause* c = e->get_pending_clauses()[0];
  EXPECT_EQ(c->size(), 1u);
  EXPECT_EQ(e->get_clauses().back(), c);  // permanent
  EXPECT_TRUE(e->get_watches(mk_lit(v[1])).size() == 0);
  EXPECT_EQ(e->decision_level(), 2u);
  // The search asserts it at level 0 and the model keeps it.
  EXPECT_TRUE(e->solve());
  EXPECT_EQ(e->get_level(v[1]), 0);
  EXPECT_EQ(e->get_model_value(v[1]), zolt::l_False);
}

TEST_F(EngineTest, LemmaBackjumpsFollowItsLiterals) {
  make(6);
  for (int i = 0; i < 5; ++i) {
    decide(mk_lit(v[i], i != 2));  // p2 true on level 3, others false
  }
  ASSERT_EQ(e->decision_level(), 5u);
  // A satisfied lemma: back to just below its true literal's level.
  th->lemmas.push_back({{tl(0), tl(2), tl(4)}, zolt::TLEMMA_PROBLEM | zolt::TLEMMA_TEMPORARY});
  EXPECT_EQ(e->add_theory_lemmas(), zolt::l_True);
  EXPECT_EQ(e->decision_level(), 2u);
  const Clause* c = e->get_learnts().back();
  EXPECT_TRUE(c->learnt());  // temporary
  EXPECT_NE(e->lemma_id_of(c), 0u);

  // A lemma false everywhere: the engine leaves the level of its last
  // literal and makes it unit where the next one lies.
  th->lemmas.push_back({{tl(0), tl(1)}, zolt::TLEMMA_PROBLEM});
  EXPECT_EQ(e->add_theory_lemmas(), zolt::l_True);
  EXPECT_EQ(e->decision_level(), 1u);
  EXPECT_EQ(e->value_lit(mk_lit(v[1])), zolt::l_True);
  EXPECT_EQ(e->get_reason(v[1]), e->get_clauses().back());

  // False at level 0: unsatisfiable for good.
  e->cancel_until(0);
  e->unchecked_enqueue(mk_lit(v[5], true));
  e->unchecked_enqueue(mk_lit(v[3], true));
  th->lemmas.push_back({{tl(5)}, zolt::TLEMMA_PROBLEM});
  th->lemmas.push_back({{tl(5), tl(3)}, zolt::TLEMMA_PROBLEM});
  EXPECT_EQ(e->add_theory_lemmas(), zolt::l_False);
  EXPECT_EQ(e->get_conflict_depth(), 0);
  EXPECT_FALSE(e->solve());
}

TEST_F(EngineTest, RepeatedLemmaLiteralsAreKeptOnce) {
  make(3);
  // Watched twice, the repeated literal would leave the clause without a
  // watch on p2 once p0 and p1 are false.
  th->lemmas.push_back({{tl(0), tl(1), tl(0), tl(1), tl(2)}, zolt::TLEMMA_PROBLEM});
  e->add_theory_lemmas();
  ASSERT_FALSE(e->get_clauses().empty());
  EXPECT_EQ(e->get_clauses().back()->size(), 3u);
  decide(mk_lit(v[0], true));
  decide(mk_lit(v[1], true));
  EXPECT_EQ(e->propagate(), nullptr);
  EXPECT_EQ(e->value_lit(mk_lit(v[2])), zolt::l_True);
}

TEST_F(EngineTest, NoLemmaStillRaisesTheLearntLimit) {
  make(0);
  e->max_learnts = 10;
  EXPECT_EQ(e->add_theory_lemmas(), zolt::l_Undef);
  EXPECT_EQ(e->get_max_learnts(), 50000u);
}

TEST_F(EngineTest, TemporaryLemmasAreRetractedWhenTheDatabaseDropsThem) {
  make(4);
  decide(mk_lit(v[0], true));
  th->lemmas.push_back({{tl(1), tl(2), tl(3)}, 0});
  EXPECT_EQ(e->add_theory_lemmas(), zolt::l_True);
  EXPECT_EQ(e->get_learnts().size(), 1u);
  e->cancel_until(0);
  e->reduce_db();
  EXPECT_TRUE(e->get_learnts().empty());
  EXPECT_EQ(th->retracted, 1);
}

TEST_F(EngineTest, ThrowingTheoriesAndTerminationLeaveTheEngineUsable) {
  make(3);
  std::vector<Lit> c{mk_lit(v[0]), mk_lit(v[1])};
  e->add_clause_inplace(c);
  th->throw_on_assume = true;
  EXPECT_THROW(e->solve(), zolt::Exception);
  th->throw_on_assume = false;
  EXPECT_TRUE(e->solve());

  struct Stop : zolt::TerminationTest {
    mutable bool armed = true;
    bool operator()() const override {
      if (armed) {
        armed = false;
        throw zolt::TerminationTest::terminated();
      }
      return false;
    }
  } stop;
  tm->set_termination_test(&stop);
  EXPECT_THROW(e->solve(), zolt::TerminationTest::terminated);
  EXPECT_TRUE(e->solve());

  EXPECT_TRUE(e->model_is_good(false));
}

}  // namespace
