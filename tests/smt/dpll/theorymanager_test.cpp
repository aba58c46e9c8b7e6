// The theory manager's set-up and dispatch over scripted solvers: atom
// classification and owners, assignments, the check order, conflicts,
// implied literals, equality delivery around backtracking, lemma
// identifiers and the state left behind by a solver that throws.
#include "theory_test_util.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/theory/fp/fpbvcombination.h"
#include "smt/terms/polaritychecker.h"

#include <limits>
#include <memory>
#include <sstream>

using namespace theory_test;
using zolt::mk_tlit;
using zolt::TheoryManager;
using zolt::dpll::Lit;
using zolt::dpll::mk_lit;

namespace {

// Drives the theory manager directly over six scripted solvers and checks which of them were
// called, and in what order, through one shared journal. make builds the engine, then the manager
// with a factory that fills each slot, then links the two; proxy gives a term an engine variable,
// which also tells the manager about the atom. Tests then script answers through s and call the
// manager's own methods. Some tests skip make and build a local manager with solvers of their own.
// Members are destroyed in reverse order, so the fixture's manager goes before the engine,
// settings and terms it was given.
struct TheoryManagerTest : ::testing::Test {
  Terms t;
  zolt::Configuration cfg;
  std::vector<std::string> journal;
  std::vector<ScriptedSolver*> s;  // by index
  std::unique_ptr<zolt::DpllSolver> engine;
  std::unique_ptr<TheoryManager> tm;
  const Term_* ca = t.cnst("ca", t.U);
  const Term_* cb = t.cnst("cb", t.U);

  // Every slot holds a working scripted solver named like the theory.
  void make(bool all_available = true) {
    static const char* names[] = {"euf", "la", "bv", "fp", "arr", "na"};
    // The engine has to exist first, since the manager is constructed with a pointer to it.
    engine = std::make_unique<zolt::DpllSolver>(&cfg.dpll, &t.m);
    auto factory = [&](int i, zolt::Configuration::Theory*, TermManager* m, zolt::DpllSolver*,
                       const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
      // The factory is called in index order and sees the solvers made so far: for index 2 the
      // list holds two. The same order makes s[i] the solver of slot i.
      EXPECT_EQ(made.size(), static_cast<std::size_t>(i));
      auto* x = new ScriptedSolver(m, names[i], &journal);
      s.push_back(x);
      return {x, all_available};
    };
    tm = std::make_unique<TheoryManager>(&cfg.theory, &t.m, engine.get(), factory);
    // Without this link the engine could not pass new atoms on to the manager, and proxy would
    // leave the journal empty.
    engine->set_theory_manager(tm.get());
  }
  // Returns the variable that the engine stores for the term.
  int proxy(const Term_* term) {
    int v = -1;
    engine->make_proxy(term, &v);
    return v;
  }
};

TEST_F(TheoryManagerTest, DefaultFactoryBuildsTheSolversOfTheSettings) {
  // EUF, LA, arrays, both bit-vector solvers, floating point in modes 0
  // and 1 and non-linear arithmetic (over the LA solver) are built and take
  // part unless their options turn them off; the other theories and
  // floating-point mode 2 stand in, disabled whatever the options say. The
  // FP/BV broker exists with both theories on, and shares bits only between
  // the two eager solvers; the lazy floating-point solver refuses it.
  {
    // Each block builds its own engine and manager, because the settings in cfg change between
    // them. A block that changes a setting puts it back or sets it for the blocks that follow.
    zolt::DpllSolver e(&cfg.dpll, &t.m);
    TheoryManager built(&cfg.theory, &t.m, &e);
    EXPECT_TRUE(built.enabled(TheoryManager::EUF));
    EXPECT_EQ(built.get_tsolver("euf"), built.solver(TheoryManager::EUF));
    EXPECT_TRUE(built.enabled(TheoryManager::LA));
    EXPECT_EQ(built.get_tsolver("la"), built.solver(TheoryManager::LA));
    EXPECT_TRUE(built.enabled(TheoryManager::ARR));
    EXPECT_EQ(built.get_tsolver("arr"), built.solver(TheoryManager::ARR));
    EXPECT_TRUE(built.enabled(TheoryManager::BV));
    EXPECT_EQ(built.get_tsolver("bv"), built.solver(TheoryManager::BV));
    EXPECT_TRUE(built.enabled(TheoryManager::NA));
    EXPECT_EQ(built.get_tsolver("na"), built.solver(TheoryManager::NA));
    EXPECT_TRUE(built.enabled(TheoryManager::FP));
    ASSERT_NE(built.fp_bv_combination(), nullptr);
    EXPECT_TRUE(built.fp_bv_combination()->is_supported());
  }
  {
    cfg.theory.bv.eager = false;
    zolt::DpllSolver e(&cfg.dpll, &t.m);
    TheoryManager lazy(&cfg.theory, &t.m, &e);
    EXPECT_TRUE(lazy.enabled(TheoryManager::BV));
    ASSERT_NE(lazy.fp_bv_combination(), nullptr);
    // The broker still exists when the bit-vector solver is lazy, but reports that it cannot share
    // bits. Callers have to ask is_supported and not just test the pointer for null.
    EXPECT_FALSE(lazy.fp_bv_combination()->is_supported());
    cfg.theory.bv.eager = true;
  }
  {
    cfg.theory.fp.mode = 2;
    zolt::DpllSolver e(&cfg.dpll, &t.m);
    TheoryManager other(&cfg.theory, &t.m, &e);
    // The interval search takes mode 2, without the FP/BV combination.
    EXPECT_TRUE(other.enabled(TheoryManager::FP));
    EXPECT_FALSE(other.fp_bv_combination()->is_supported());
    cfg.theory.fp.mode = 0;
    zolt::DpllSolver e0(&cfg.dpll, &t.m);
    // Mode 0 with the combination switched on is refused in the constructor. The engine e0 is used
    // again right after this, so the failed construction must not make it unusable for a second
    // manager.
    try {
      TheoryManager refused(&cfg.theory, &t.m, &e0);
      ADD_FAILURE() << "mode 0 took the combination";
    } catch (const zolt::Exception& err) {
      EXPECT_STREQ(err.what(), "Lazy FPBV solver doesn't support FP<->BV combination");
    }
    cfg.theory.fp.bv_combination_enabled = false;
    TheoryManager lazy(&cfg.theory, &t.m, &e0);
    EXPECT_TRUE(lazy.enabled(TheoryManager::FP));
    cfg.theory.fp.bv_combination_enabled = true;
    // Mode 1 is in force from here on, so the next block changes only the combination switch.
    cfg.theory.fp.mode = 1;
  }
  {
    cfg.theory.fp.bv_combination_enabled = false;
    zolt::DpllSolver e(&cfg.dpll, &t.m);
    TheoryManager apart(&cfg.theory, &t.m, &e);
    EXPECT_EQ(apart.fp_bv_combination(), nullptr);
    cfg.theory.fp.bv_combination_enabled = true;
  }
  // With all six theories off, solver(i) still returns an object with the right name, while
  // get_tsolver gives null for that name. Code that needs a working solver has to go through
  // get_tsolver or check enabled.
  cfg.theory.euf.enabled = false;
  cfg.theory.la.enabled = false;
  cfg.theory.arr.enabled = false;
  cfg.theory.bv.enabled = false;
  cfg.theory.na.enabled = false;
  cfg.theory.fp.enabled = false;
  engine = std::make_unique<zolt::DpllSolver>(&cfg.dpll, &t.m);
  TheoryManager m(&cfg.theory, &t.m, engine.get());
  engine->set_theory_manager(&m);
  const char* names[] = {"euf", "la", "bv", "fp", "arr", "na"};
  for (int i = 0; i < TheoryManager::NUM_SOLVERS; ++i) {
    EXPECT_STREQ(m.solver(i)->get_name(), names[i]);
    EXPECT_FALSE(m.enabled(i));
    EXPECT_EQ(m.get_tsolver(names[i]), nullptr);
  }
  int v = -1;
  engine->make_proxy(t.pred("p", ca), &v);
  EXPECT_TRUE(m.is_theory_var(v));
  // The atom counts as a theory atom by its form alone, yet no solver owns it, so the owner mask
  // is empty and assuming it calls nobody.
  EXPECT_EQ(m.atom_owners(v), 0u);
  m.do_assume(mk_lit(v), true);
  EXPECT_TRUE(m.check_approx());
  EXPECT_TRUE(m.check_complete());
  EXPECT_EQ(m.get_next_implied(), zolt::dpll::lit_Undef);
  EXPECT_EQ(m.boolean_model_found(), -1);
  EXPECT_FALSE(m.has_lemmas());
  // Without theories the engine still solves the Boolean skeleton.
  std::vector<Lit> unit{mk_lit(v, true)};
  // The unit clause says that v is false, which is the value expected in the model below.
  engine->add_clause_inplace(unit);
  EXPECT_TRUE(engine->solve());
  EXPECT_EQ(engine->get_model_value(v), zolt::l_False);
}

TEST_F(TheoryManagerTest, AtomsAreClassifiedBeforeAnySolverIsAsked) {
  make();
  const Term_* x = t.cnst("x", t.R);
  const Term_* p = t.cnst("p", t.B);
  const Term_* q = t.cnst("q", t.B);
  // Each case pairs a term with whether it should count as a theory atom. Boolean structure and
  // terms that are not Boolean must be turned away without a call to a solver.
  const struct {
    const Term_* term;
    bool theory;
  } cases[] = {
      {p, false},                   // Boolean variable
      {t.m.make_and(p, q), false},  // connectives
      {t.m.make_not(p), false},
      {t.m.make_iff(p, q), false},
      {t.m.make_or(p, q), false},
      {t.m.get_true_term(), false},
      {x, false},  // not Boolean
      {t.m.make_equal(ca, cb), true},
      {t.pred("pu", ca), true},  // uninterpreted predicate
      {t.m.make_leq(x, t.m.make_number(1)), true},
  };
  for (const auto& c : cases) {
    journal.clear();
    const int v = proxy(c.term);
    EXPECT_EQ(tm->is_theory_var(v), c.theory) << c.term->to_str();
    // A theory atom is told to all six solvers and each one accepts it, so the mask has its six
    // low bits set: 0x3f. For the other terms both numbers are zero.
    EXPECT_EQ(journal.size(), c.theory ? 6u : 0u) << c.term->to_str();
    EXPECT_EQ(tm->atom_owners(v), c.theory ? 0x3fu : 0u);
  }
  // A null atom is accepted and marks its variable as non-theory. Index 40 lies well past the
  // variables used so far, which forces the tables to grow.
  tm->tell_atom(nullptr, 40);
  EXPECT_FALSE(tm->is_theory_var(40));
  // Tables grew to fit variable 40 and keep every new entry non-theory.
  EXPECT_GE(tm->non_theory_vars().size(), 41u);
  EXPECT_FALSE(tm->is_theory_var(39));
}

TEST_F(TheoryManagerTest, SolversAreQueriedFromTheFirstTheoryAtomOn) {
  // Over Boolean variables alone the approximate checks skip the
  // solvers and leave nothing to collect; the first theory atom, told
  // mid-search as an incremental problem does, brings every solver in
  // for good.
  make();
  const Term_* p = t.cnst("p", t.B);
  proxy(t.m.make_and(p, t.cnst("q", t.B)));
  // The literal a solver implies stands for a variable of the engine.
  const int pv = proxy(p);
  // These two answers are traps. If the approximate check did consult the solvers, LA would make
  // it fail and EUF's literal would come back from get_next_implied.
  s[TheoryManager::EUF]->implied = {mk_tlit(p)};
  s[TheoryManager::LA]->check_result = false;
  journal.clear();
  EXPECT_FALSE(tm->atoms_told());
  EXPECT_TRUE(tm->check_approx());
  EXPECT_EQ(tm->get_next_implied(), zolt::dpll::lit_Undef);
  EXPECT_TRUE(journal.empty());
  // The complete check asks them all the same.
  EXPECT_FALSE(tm->check_complete());
  // LA refuses, so the check ends there and the four solvers after it are not asked.
  EXPECT_EQ(journal, (std::vector<std::string>{"euf: check complete", "la: check complete"}));
  // Clears the failure that LA left behind; while it stands, later checks would answer false
  // without asking a solver.
  tm->cancel_until(0);
  tm->new_decision_level();
  const Term_* atom = t.pred("a", ca);
  const int a = proxy(atom);
  EXPECT_TRUE(tm->atoms_told());
  // LA's script has not changed since the first approximate check, which passed. The atom told in
  // between is what makes the difference.
  EXPECT_FALSE(tm->check_approx());
  EXPECT_EQ(tm->failed_solver(), TheoryManager::LA);
  // Retracting the only atom leaves the solvers in.
  tm->cancel_until(0);
  tm->retract_atom(atom, a);
  s[TheoryManager::LA]->check_result = true;
  s[TheoryManager::EUF]->implied = {mk_tlit(p)};
  journal.clear();
  EXPECT_TRUE(tm->check_approx());
  EXPECT_EQ(journal.size(), 6u);
  // The literal that was held back at the start now arrives, translated to the engine variable of
  // p.
  EXPECT_EQ(tm->get_next_implied(), mk_lit(pv));
}

TEST_F(TheoryManagerTest, OwnersAloneSeeAssignmentsAndEufSeesEveryRetraction) {
  make();
  // All solvers are first made to refuse atoms, then LA alone is made to accept them, so the owner
  // mask has a single bit, 1 << 1 = 2.
  for (ScriptedSolver* x : s) {
    x->owns = [](const Term_*) { return false; };
  }
  s[TheoryManager::LA]->owns = [](const Term_*) { return true; };
  const Term_* atom = t.pred("p", ca);
  const int v = proxy(atom);
  EXPECT_EQ(tm->atom_owners(v), 1u << TheoryManager::LA);
  journal.clear();
  tm->do_assume(mk_lit(v, true), true);
  EXPECT_EQ(journal, (std::vector<std::string>{"la: assume ~(p ca)"}));
  journal.clear();
  tm->retract_atom(atom, v);
  // EUF does not own the atom and saw no assignment of it, but still hears of the retraction. LA
  // hears of it as the owner.
  EXPECT_EQ(journal, (std::vector<std::string>{"euf: retract (p ca)", "la: retract (p ca)"}));
  // v is the newest variable, so retracting it cuts the table back to v entries.
  EXPECT_EQ(tm->non_theory_vars().size(), static_cast<std::size_t>(v));
}

TEST_F(TheoryManagerTest, LowPriorityEufChecksTheOthersTwiceAndImpliesLast) {
  cfg.theory.euf.low_priority = true;
  make();
  const int a = proxy(t.pred("a", ca));
  const int b = proxy(t.pred("b", ca));
  // pred is called again for a term that already has a variable. This works only because the term
  // manager returns the same term for the same application, as the check on b's literal below
  // relies on.
  s[TheoryManager::EUF]->implied = {mk_tlit(t.pred("a", ca))};
  s[TheoryManager::LA]->implied = {mk_tlit(t.pred("b", ca), true)};
  journal.clear();
  EXPECT_TRUE(tm->check_approx());
  int la = 0, euf = 0;
  for (const std::string& j : journal) {
    // Each comparison adds 1 or 0. Other journal entries, such as those of the remaining solvers,
    // add nothing.
    la += j == "la: check approx";
    euf += j == "euf: check approx";
  }
  EXPECT_EQ(la, 2);
  EXPECT_EQ(euf, 1);
  EXPECT_EQ(tm->stats(TheoryManager::LA).total_calls, 2u);
  // Implied literals are collected from LA on: EUF's is never asked for.
  EXPECT_EQ(tm->get_next_implied(), mk_lit(b, true));
  EXPECT_EQ(tm->get_next_implied(), zolt::dpll::lit_Undef);
  // EUF's literal is still in its script, which shows that it was not asked and that the literal
  // was not merely dropped.
  EXPECT_EQ(s[TheoryManager::EUF]->implied.size(), 1u);
  (void)a;
  // The complete check keeps the index order.
  journal.clear();
  tm->check_complete();
  EXPECT_EQ(journal.front(), "euf: check complete");
  EXPECT_EQ(tm->stats(TheoryManager::EUF).complete_calls, 1u);
}

TEST_F(TheoryManagerTest, AFailedAssumptionSilencesTheSolversUntilBacktracking) {
  make();
  const int a = proxy(t.pred("a", ca));
  const int b = proxy(t.pred("b", ca));
  s[TheoryManager::LA]->assume_result = false;
  journal.clear();
  // LA refuses the literal, so the solvers after it are not told of it. The manager now records a
  // conflict and remembers LA as its source.
  tm->do_assume(mk_lit(a), true);
  EXPECT_TRUE(tm->conflict());
  EXPECT_EQ(tm->failed_solver(), TheoryManager::LA);
  EXPECT_EQ(journal, (std::vector<std::string>{"euf: assume (a ca)", "la: assume (a ca)"}));
  journal.clear();
  tm->do_assume(mk_lit(b), true);
  // While the conflict stands, both checks answer false at once and no solver is called.
  EXPECT_FALSE(tm->check_approx());
  EXPECT_FALSE(tm->check_complete());
  EXPECT_TRUE(journal.empty());
  // The assumption and the two checks made after the refusal do not count as further conflicts.
  EXPECT_EQ(tm->stats(TheoryManager::LA).conflicts, 1u);
  tm->cancel_until(0);
  EXPECT_FALSE(tm->conflict());
  s[TheoryManager::LA]->assume_result = true;
  journal.clear();
  tm->do_assume(mk_lit(b), true);
  // After backtracking has cleared the conflict, all six solvers receive b again.
  EXPECT_EQ(journal.size(), 6u);
}

TEST_F(TheoryManagerTest, ConflictsTranslateToEngineLiteralsAndAreLogged) {
  make();
  std::ostringstream text;
  zolt::Logger logger;
  logger.set_stream(text);
  logger.set_verbosity(1);
  logger.enable_section("TMANAGER");
  tm->set_logger(&logger);
  std::vector<const Term_*> atoms;
  for (int i = 0; i < 8; ++i) {
    atoms.push_back(t.pred("p" + std::to_string(i), ca));
    // The expected literals and the log text below use the numbers 3 and 7, so atom i must have
    // received variable i. The test stops here if it did not.
    ASSERT_EQ(proxy(atoms.back()), i);
  }
  s[TheoryManager::FP]->check_result = false;
  s[TheoryManager::FP]->conflict = {mk_tlit(atoms[3], true), mk_tlit(atoms[7])};
  EXPECT_FALSE(tm->check_approx());
  // The leftover entry must be gone afterwards: get_conflict replaces the contents of the vector
  // and does not append to them.
  std::vector<Lit> out{99};
  tm->get_conflict(out);
  EXPECT_EQ(out, (std::vector<Lit>{mk_lit(3, true), mk_lit(7)}));
  EXPECT_EQ(text.str(), "TMANAGER - T-Conflict: ~3 7 ..\n");
  // The approximate check visits BV, then FP, which fails. ARR comes after FP, so its last call is
  // not a check.
  EXPECT_EQ(s[TheoryManager::BV]->calls.back(), "check approx");  // before FP
  EXPECT_TRUE(s[TheoryManager::ARR]->calls.empty() || s[TheoryManager::ARR]->calls.back() != "check approx");
}

TEST_F(TheoryManagerTest, AssignedImpliedLiteralsAreSkippedAndTheRestExplained) {
  make();
  const Term_* pa = t.pred("a", ca);
  const Term_* pb = t.pred("b", ca);
  const Term_* pc = t.pred("c", ca);
  const int a = proxy(pa), b = proxy(pb), c = proxy(pc);
  engine->new_decision_level();
  engine->unchecked_enqueue(mk_lit(a));
  // a is true on the trail, so ~a and a are both already assigned and get skipped, although the
  // first contradicts the trail. Only ~b and c are handed on.
  s[TheoryManager::BV]->implied = {mk_tlit(pa, true), mk_tlit(pa), mk_tlit(pb, true), mk_tlit(pc)};
  s[TheoryManager::BV]->explanation = {mk_tlit(pa)};
  EXPECT_TRUE(tm->check_approx());
  EXPECT_EQ(tm->get_next_implied(), mk_lit(b, true));
  EXPECT_EQ(tm->get_next_implied(), mk_lit(c));
  EXPECT_EQ(tm->get_next_implied(), zolt::dpll::lit_Undef);
  // Counts the two literals that were returned and not the four that the solver offered.
  EXPECT_EQ(tm->stats(TheoryManager::BV).implications, 2u);
  std::vector<Lit> why;
  // BV alone has a scripted explanation. A filled answer therefore shows that the request went to
  // the solver that implied c.
  EXPECT_TRUE(tm->get_explanation(mk_lit(c), true, why));
  EXPECT_EQ(why, (std::vector<Lit>{mk_lit(a)}));
  EXPECT_EQ(tm->stats(TheoryManager::BV).explanations, 1u);
}

TEST_F(TheoryManagerTest, PureLiteralFilteringWithholdsTheUnusedPolarityAboveLevelZero) {
  // Set before make, which builds the manager from these settings.
  cfg.theory.pure_literal_filtering = true;
  make();
  std::ostringstream text;
  zolt::Logger logger;
  logger.set_stream(text);
  logger.set_verbosity(2);
  logger.enable_section("TMANAGER");
  tm->set_logger(&logger);
  zolt::PolarityChecker pc(&t.m);
  tm->set_polarity_checker(&pc);
  const Term_* pa = t.pred("a", ca);
  const Term_* pb = t.pred("b", ca);
  const int a = proxy(pa), b = proxy(pb);
  pc.add_literal(pa, false);  // a occurs only positively
  pc.add_literal(pb, true);   // b only negatively
  // The withheld polarity is only held back above level 0, so both literals are put on the trail
  // at level 1.
  engine->new_decision_level();
  engine->unchecked_enqueue(mk_lit(a, true));
  engine->unchecked_enqueue(mk_lit(b, true));
  journal.clear();
  // a was registered with its positive polarity only, so ~a is the unused one. It reaches no
  // solver and leaves one line in the log.
  tm->do_assume(mk_lit(a, true), true);  // withheld
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(text.str(), "TMANAGER - filtering out (not (a ca))\n");
  // The same literal passes when the second argument is false, so the caller decides whether the
  // filter applies.
  tm->do_assume(mk_lit(a, true), false);  // unfiltered on request
  EXPECT_EQ(journal.size(), 6u);
  journal.clear();
  tm->do_assume(mk_lit(b, true), true);  // the polarity that occurs
  EXPECT_EQ(journal.size(), 6u);
  // At level 0 nothing is filtered. (Each literal is assigned once: the
  // engine's trail holds a variable at most once.)
  engine->cancel_until(0);
  engine->unchecked_enqueue(mk_lit(a, true));
  journal.clear();
  tm->do_assume(mk_lit(a, true), true);
  EXPECT_EQ(journal.size(), 6u);
  // The text is unchanged since the first call, so neither the unfiltered call nor the one at
  // level 0 was reported as filtered.
  EXPECT_EQ(text.str(), "TMANAGER - filtering out (not (a ca))\n");
}

TEST_F(TheoryManagerTest, BatchSizeZeroMeansNoLimit) {
  // Each pair holds a setting and the limit expected from it. Zero becomes the largest 64-bit
  // value, while 100 and 1 are taken as they are.
  const std::pair<int, uint64_t> cases[] = {{0, std::numeric_limits<uint64_t>::max()}, {100, 100}, {1, 1}};
  for (const auto& c : cases) {
    cfg.theory.interface_eq_batch_size = c.first;
    engine = std::make_unique<zolt::DpllSolver>(&cfg.dpll, &t.m);
    TheoryManager m(&cfg.theory, &t.m, engine.get());
    EXPECT_EQ(m.interface_eq_batch_limit(), c.second);
  }
}

// A solver that propagates an equality while it backtracks.
struct Backtracker : ScriptedSolver {
  using ScriptedSolver::ScriptedSolver;
  zolt::TheoryEqPropagator* p = nullptr;
  const Term_* x = nullptr;
  // Keeps the propagator that the manager hands out. cancel_until uses it without a null check, so
  // this must have been called before the first backtrack.
  void set_eq_propagator(zolt::TheoryEqPropagator* q) override { p = q; }
  void cancel_until(int level) override {
    ScriptedSolver::cancel_until(level);
    // The equality lives on the stack, so a propagator that holds it past this call needs a copy.
    // Equating x with itself is enough, since only the delivery matters here.
    zolt::TheoryEq e(x, x);
    p->propagate(this, &e);
  }
};

TEST_F(TheoryManagerTest, EqualitiesPropagatedWhileBacktrackingWaitForAllSolvers) {
  // The factory below still reports the LA solver as available. The setting alone keeps it out,
  // which leaves five subscribers and no journal entry for la.
  cfg.theory.la.enabled = false;
  static const char* names[] = {"euf", "la", "bv", "fp", "arr", "na"};
  engine = std::make_unique<zolt::DpllSolver>(&cfg.dpll, &t.m);
  auto factory = [&](int i, zolt::Configuration::Theory*, TermManager* m, zolt::DpllSolver*,
                     const std::vector<zolt::TheorySolver*>&) -> zolt::TheorySolverSlot {
    if (i == 0) {
      auto* b = new Backtracker(m, names[i], &journal);
      b->x = ca;
      return {b, true};
    }
    return {new ScriptedSolver(m, names[i], &journal), true};
  };
  TheoryManager m(&cfg.theory, &t.m, engine.get(), factory);
  // Enabled solvers only, in index order.
  ASSERT_NE(m.eq_propagator(), nullptr);
  EXPECT_EQ(m.eq_propagator()->subscribers().size(), 5u);
  m.cancel_until(0);
  // All five solvers backtrack before the first equality arrives. If it were delivered at once, bv
  // would receive it ahead of its own cancel, on a state about to be undone. The sender euf does
  // not get its equality back.
  EXPECT_EQ(journal, (std::vector<std::string>{"euf: cancel 0", "bv: cancel 0", "fp: cancel 0", "arr: cancel 0",
                                               "na: cancel 0", "bv: eq Teq(= ca ca)", "fp: eq Teq(= ca ca)",
                                               "arr: eq Teq(= ca ca)", "na: eq Teq(= ca ca)"}));
  // The hold ends with the backtrack; left in place, it would keep later equalities queued.
  EXPECT_FALSE(m.eq_propagator()->held());

  cfg.theory.eq_propagation = false;
  TheoryManager none(&cfg.theory, &t.m, engine.get());
  EXPECT_EQ(none.eq_propagator(), nullptr);
}

// Lemmas: the solver hands out one clause per request.
struct ManagerLemmaSolver : ScriptedSolver {
  using ScriptedSolver::ScriptedSolver;
  std::vector<std::vector<TheoryLit>> lemmas;
  unsigned flags = zolt::TLEMMA_PROBLEM;
  std::vector<void*> retracted;
  int next = 0;
  bool has_lemmas() override { return !lemmas.empty(); }
  // Takes the first lemma without checking that there is one, so has_lemmas must have answered
  // true before.
  zolt::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    out = lemmas.front();
    lemmas.erase(lemmas.begin());
    zolt::TheoryLemmaInfo info;
    // A running number dressed up as a pointer: 1, 2, 3 and so on. It only serves to be compared
    // and is not to be dereferenced.
    info.lemma = reinterpret_cast<void*>(uintptr_t(++next));
    info.flags = flags;
    return info;
  }
  void retract_lemma(void* l) override { retracted.push_back(l); }
};

TEST_F(TheoryManagerTest, LemmaIdentifiersAreReusedNewestFirst) {
  static const char* names[] = {"euf", "la", "bv", "fp", "arr", "na"};
  ManagerLemmaSolver* ls = nullptr;
  engine = std::make_unique<zolt::DpllSolver>(&cfg.dpll, &t.m);
  auto factory = [&](int i, zolt::Configuration::Theory*, TermManager* m, zolt::DpllSolver*,
                     const std::vector<zolt::TheorySolver*>&) -> zolt::TheorySolverSlot {
    if (i == 2) {
      // The assignment inside the return value keeps a pointer for the test while the same object
      // fills the slot.
      return {ls = new ManagerLemmaSolver(m, names[i]), true};
    }
    return {new ScriptedSolver(m, names[i]), true};
  };
  TheoryManager m(&cfg.theory, &t.m, engine.get(), factory);
  engine->set_theory_manager(&m);
  const Term_* pa = t.pred("a", ca);
  const Term_* pb = t.pred("b", ca);
  // Four copies of one lemma are enough, as the test is about the identifiers they receive.
  for (int i = 0; i < 4; ++i) {
    ls->lemmas.push_back({mk_tlit(pa), mk_tlit(pb, true)});
  }
  std::vector<Lit> out;
  bool problem = false, permanent = false;
  ASSERT_TRUE(m.has_lemmas());
  EXPECT_EQ(m.get_lemma(out, &problem, &permanent), 1u);
  // The atoms got variables on the way, through the engine.
  EXPECT_EQ(out, (std::vector<Lit>{mk_lit(engine->proxy_for_term(pa)), mk_lit(engine->proxy_for_term(pb), true)}));
  EXPECT_TRUE(problem);
  EXPECT_TRUE(permanent);
  ASSERT_TRUE(m.has_lemmas());
  ls->flags = zolt::TLEMMA_PROBLEM | zolt::TLEMMA_TEMPORARY;
  // The flags now carry both bits: the lemma is still a problem lemma, but no longer a permanent
  // one.
  EXPECT_EQ(m.get_lemma(out, &problem, &permanent), 2u);
  EXPECT_TRUE(problem);
  EXPECT_FALSE(permanent);
  m.retract_lemma(1);
  // The solver gets back its own handle for the lemma, which is 1 for the first one handed out.
  EXPECT_EQ(ls->retracted, (std::vector<void*>{reinterpret_cast<void*>(uintptr_t(1))}));
  ASSERT_TRUE(m.has_lemmas());
  // Identifier 1 is free again and is used before a new one. The solver's handle for this lemma is
  // 3, so the two numberings drift apart from here on. The next lemma finds no free identifier and
  // gets 3.
  EXPECT_EQ(m.get_lemma(out, &problem, &permanent), 1u);
  ASSERT_TRUE(m.has_lemmas());
  EXPECT_EQ(m.get_lemma(out, &problem, &permanent), 3u);
  EXPECT_FALSE(m.has_lemmas());
}

TEST_F(TheoryManagerTest, LemmaLiteralsFalseByTheirConstantAtomAreLeftOut) {
  ManagerLemmaSolver* ls = nullptr;
  engine = std::make_unique<zolt::DpllSolver>(&cfg.dpll, &t.m);
  auto factory = [&](int i, zolt::Configuration::Theory*, TermManager* m, zolt::DpllSolver*,
                     const std::vector<zolt::TheorySolver*>&) -> zolt::TheorySolverSlot {
    if (i == 4) {
      return {ls = new ManagerLemmaSolver(m, "arr"), true};
    }
    return {new ScriptedSolver(m, "s"), true};
  };
  TheoryManager m(&cfg.theory, &t.m, engine.get(), factory);
  engine->set_theory_manager(&m);
  const Term_* pa = t.pred("a", ca);
  const Term_* tt = t.m.get_true_term();
  const Term_* ff = t.m.get_false_term();
  // A free variable for false (or for not true) would let the search
  // satisfy the clause through it; a true literal is harmless.
  ls->lemmas = {
      {mk_tlit(ff), mk_tlit(pa)}, {mk_tlit(tt, true), mk_tlit(pa, true)}, {mk_tlit(tt), mk_tlit(pa)}, {mk_tlit(ff)}};
  std::vector<Lit> out;
  bool problem = false, permanent = false;
  int va = -1;
  // Gives the atom its variable up front, so the expected literals can be written down before the
  // first lemma is fetched.
  engine->make_proxy(pa, &va);
  const Lit a = mk_lit(va);
  ASSERT_TRUE(m.has_lemmas());
  m.get_lemma(out, &problem, &permanent);
  EXPECT_EQ(out, (std::vector<Lit>{a}));
  ASSERT_TRUE(m.has_lemmas());
  m.get_lemma(out, &problem, &permanent);
  // Not true is as false as the false term, so only ~a is left of the second lemma.
  EXPECT_EQ(out, (std::vector<Lit>{zolt::dpll::neg(a)}));
  // The dropped literal was left out before it could be given a variable.
  EXPECT_EQ(engine->proxy_for_term(ff), -1);
  ASSERT_TRUE(m.has_lemmas());
  m.get_lemma(out, &problem, &permanent);
  // The true term stays in the clause and does get a variable, in its original place ahead of a.
  EXPECT_EQ(out, (std::vector<Lit>{mk_lit(engine->proxy_for_term(tt)), a}));
  // Nothing but false: the clause stays, the engine takes no empty lemma.
  ASSERT_TRUE(m.has_lemmas());
  m.get_lemma(out, &problem, &permanent);
  EXPECT_EQ(out, (std::vector<Lit>{mk_lit(engine->proxy_for_term(ff))}));
}

TEST_F(TheoryManagerTest, ASolverThatThrowsLeavesTheManagerUsable) {
  make();
  const int a = proxy(t.pred("a", ca));
  s[TheoryManager::BV]->throw_on_assume = true;
  EXPECT_EQ(error_of<zolt::Exception>([&] { tm->do_assume(mk_lit(a), true); }), "assume failed");
  // An exception is not a refusal: no conflict is recorded, so the manager does not fall silent
  // afterwards.
  EXPECT_FALSE(tm->conflict());
  s[TheoryManager::BV]->throw_on_assume = false;
  // Some solvers took the literal before BV threw. Backtracking brings all of them to the same
  // level before the literal is assumed again.
  tm->cancel_until(0);
  journal.clear();
  tm->do_assume(mk_lit(a), true);
  EXPECT_EQ(journal.size(), 6u);
  // A termination test that fires passes out of boolean_model_found.
  struct Stop : zolt::TerminationTest {
    bool operator()() const override { throw zolt::TerminationTest::terminated(); }
  } stop;
  tm->set_termination_test(&stop);
  EXPECT_THROW(tm->boolean_model_found(), zolt::TerminationTest::terminated);
  // Setting the test on the manager also passes it to the solvers, here checked on the last one.
  EXPECT_EQ(s[TheoryManager::NA]->get_termination_test(), &stop);
}

}  // namespace
