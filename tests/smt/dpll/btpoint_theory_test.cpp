// Backtrack points, lemma removal, theory proofs and lemma dumps of the
// engine over a theory manager with a scripted solver: proxies made under a
// point, lemmas kept or retracted, stored lemmas across pops, resolution
// proofs with theory-lemma leaves, and the dump files.
#include "proof_checker.h"
#include "teld_test_tmpdir.h"
#include "theory_test_util.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/terms/smtlibtermprinter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include "teld_test_files.h"

using namespace theory_test;
using zolt::DpllSolver;
using zolt::TheoryManager;
using zolt::dpll::Clause;
using zolt::dpll::Lit;
using zolt::dpll::mk_lit;
using zolt::dpll::neg;

namespace btpoint_theory {

// A leaf of a theory's own reasoning, for the checker to find.
struct ScriptProofNode : zolt::proof::Proof {};

// Conflicts when every literal of `conflict` has been assumed, forgetting
// assumptions on backtracking; gives lemmas and proofs on request.
struct PointSolver : ScriptedSolver {
  using ScriptedSolver::ScriptedSolver;
  std::vector<TheoryLit> assumed;
  std::vector<std::size_t> marks;
  std::vector<std::vector<TheoryLit>> lemmas;
  int retracted = 0;
  int proofs_made = 0;
  bool throw_on_retract = false;
  bool with_proofs = true;
  // Assuming trigger implies the consequences, explained only on demand.
  TheoryLit trigger = zolt::tlit_Undef;
  std::vector<TheoryLit> consequences;
  std::vector<TheoryLit> explained;
  bool assume(TheoryLit l) override {
    assumed.push_back(l);
    if (l == trigger) {
      implied = consequences;
    }
    return true;
  }
  bool get_explanation(TheoryLit l, bool required, std::vector<TheoryLit>& out) override {
    if (!required) {
      return false;
    }
    explained.push_back(l);
    out.push_back(trigger);
    return true;
  }
  void new_decision_level() override { marks.push_back(assumed.size()); }
  void cancel_until(int level) override {
    if (static_cast<std::size_t>(level) < marks.size()) {
      assumed.resize(marks[level]);
      marks.resize(level);
    }
  }
  bool check(bool) override {
    if (conflict.empty()) {
      return true;
    }
    for (TheoryLit l : conflict) {
      if (std::find(assumed.begin(), assumed.end(), l) == assumed.end()) {
        return true;
      }
    }
    return false;
  }
  bool has_lemmas() override { return !lemmas.empty(); }
  zolt::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    out = lemmas.front();
    lemmas.erase(lemmas.begin());
    zolt::TheoryLemmaInfo info;
    info.flags = zolt::TLEMMA_PROBLEM;
    return info;
  }
  void retract_lemma(void*) override {
    ++retracted;
    if (throw_on_retract) {
      throw zolt::Exception("retract failed");
    }
  }
  zolt::proof::Proof* get_conflict_proof() override {
    if (!with_proofs) {
      return ScriptedSolver::get_conflict_proof();
    }
    ++proofs_made;
    return new ScriptProofNode;
  }
  zolt::proof::Proof* get_lemma_proof(void* l) override {
    if (!with_proofs) {
      return ScriptedSolver::get_lemma_proof(l);
    }
    ++proofs_made;
    return new ScriptProofNode;
  }
};

struct PointEngineTest : ::testing::Test {
  Terms t;
  zolt::Configuration cfg;
  std::unique_ptr<DpllSolver> e;
  std::unique_ptr<TheoryManager> tm;
  PointSolver* th = nullptr;
  std::vector<const Term_*> atom;

  void make() {
    e = std::make_unique<DpllSolver>(&cfg.dpll, &t.m);
    auto factory = [&](int i, zolt::Configuration::Theory* c, TermManager* m, DpllSolver* d,
                       const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
      if (i == 0) {
        return {th = new PointSolver(m, "euf"), true};
      }
      return zolt::default_theory_solver_factory(i, c, m, d, made);
    };
    tm = std::make_unique<TheoryManager>(&cfg.theory, &t.m, e.get(), factory);
    e->set_theory_manager(tm.get());
  }
  const Term_* a(int i) {
    while (static_cast<int>(atom.size()) <= i) {
      atom.push_back(t.pred("p" + std::to_string(atom.size()), t.cnst("c", t.U)));
    }
    return atom[i];
  }
  int var_of(int i) {
    int v = -1;
    e->make_proxy(a(i), &v);
    return v;
  }
  void add(std::vector<Lit> lits) { e->add_clause_inplace(lits); }
};

}  // namespace btpoint_theory

using btpoint_theory::PointEngineTest;

TEST_F(PointEngineTest, PopDeletesProxiesMadeUnderThePointAndTheirTermsGetNewVariables) {
  make();
  const int p0 = var_of(0);
  const int point = e->push_backtrack_point();
  const int p1 = var_of(1);
  add({mk_lit(p1), mk_lit(p0)});
  EXPECT_TRUE(e->solve());
  th->calls.clear();
  e->pop_backtrack_point();
  EXPECT_EQ(e->next_var(), point);
  EXPECT_EQ(e->proxy_for_term(a(1)), -1);
  EXPECT_EQ(e->term_of_var(p0), a(0));
  EXPECT_NE(std::find(th->calls.begin(), th->calls.end(), "retract " + a(1)->to_str()), th->calls.end());
  int again = -1;
  EXPECT_TRUE(e->make_proxy(a(1), &again));
  EXPECT_EQ(again, point);
  EXPECT_TRUE(e->solve());
}

TEST_F(PointEngineTest, ALemmaWithAnIdentifierIsKeptAboveLevelZeroUnlessRetracted) {
  make();
  const int p0 = var_of(0), p1 = var_of(1);
  e->push_backtrack_point();
  th->lemmas.push_back({mk_tlit(a(0)), mk_tlit(a(1))});
  ASSERT_EQ(e->add_theory_lemmas(), zolt::l_True);
  Clause* lemma = e->get_clauses().back();
  ASSERT_NE(e->lemma_id_of(lemma), 0u);
  ASSERT_GT(e->decision_level(), 0u);
  EXPECT_FALSE(e->remove_clause(lemma, false));
  EXPECT_NE(e->lemma_id_of(lemma), 0u);
  EXPECT_EQ(th->retracted, 0);
  // Still attached and still working.
  EXPECT_FALSE(e->solve({mk_lit(p0, true), mk_lit(p1, true)}));

  // Removal by set retracts it, and its identifier is taken again.
  zolt::hsh::HashSet<Clause*> set;
  set.insert(lemma);
  EXPECT_EQ(e->remove_clauses(set), 1u);
  EXPECT_EQ(th->retracted, 1);
  EXPECT_TRUE(e->solve({mk_lit(p0, true), mk_lit(p1, true)}));
  th->lemmas.push_back({mk_tlit(a(0)), mk_tlit(a(1), true)});
  ASSERT_EQ(e->add_theory_lemmas(), zolt::l_True);
  EXPECT_EQ(e->lemma_id_of(e->get_clauses().back()), 1u);
}

TEST_F(PointEngineTest, StoredLemmasSurviveAPopUnlessTheyCarryItsPoint) {
  cfg.dpll.store_tlemmas = true;
  make();
  var_of(0);
  var_of(1);
  th->lemmas.push_back({mk_tlit(a(0)), mk_tlit(a(1))});
  e->add_theory_lemmas();
  e->push_backtrack_point();
  th->lemmas.push_back({mk_tlit(a(0), true), mk_tlit(a(1))});  // older variables only
  e->add_theory_lemmas();
  var_of(2);
  th->lemmas.push_back({mk_tlit(a(2)), mk_tlit(a(1))});  // tagged with the point
  e->add_theory_lemmas();
  ASSERT_EQ(e->get_stored_tlemmas().size(), 3u);
  e->pop_backtrack_point();
  ASSERT_EQ(e->get_stored_tlemmas().size(), 2u);
  EXPECT_EQ(e->get_stored_tlemmas()[1]->size(), 2u);
}

// The unsat proof over theory conflicts replays to the empty clause, with
// the conflicts as theory-lemma leaves carrying the solver's own proofs.
TEST_F(PointEngineTest, UnsatProofsHaveTheoryLemmaLeaves) {
  cfg.proof_generation = true;
  make();
  const int p0 = var_of(0), p1 = var_of(1), p2 = var_of(2);
  th->conflict = {mk_tlit(a(0)), mk_tlit(a(1))};
  th->lemmas.push_back({mk_tlit(a(0)), mk_tlit(a(2))});
  const int point = e->push_backtrack_point();
  add({mk_lit(p0), mk_lit(p2, true)});
  add({mk_lit(p1), mk_lit(p2, true)});
  add({mk_lit(p0, true), mk_lit(p2)});
  add({mk_lit(p0), mk_lit(p1)});
  add({mk_lit(p1, true), mk_lit(p0)});
  EXPECT_FALSE(e->solve());
  proof_check::Replay r;
  ASSERT_NE(e->get_unsat_proof(), nullptr);
  EXPECT_TRUE(r.derive(e->get_unsat_proof()).empty());
  EXPECT_EQ(r.error, "");
  ASSERT_FALSE(r.lemmas.empty());
  EXPECT_GT(th->proofs_made, 0);
  for (const auto& h : r.assumptions) {
    EXPECT_EQ(h, proof_check::LitSet{mk_lit(point)});
  }
  e->pop_backtrack_point();
  EXPECT_TRUE(e->solve());
}

// Dumps go to fresh files of the current directory, 0600, never through a
// link and never over an existing file.
TEST_F(PointEngineTest, TheoryStepsAreDumpedToFreshFiles) {
  TeldTempDir tmp("tlemma_dump");
  ASSERT_TRUE(tmp.made());
  char old[PATH_MAX];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(tmp.str().c_str()), 0);
  struct Back {
    const char* dir;
    ~Back() {
      if (chdir(dir) != 0) {
        std::abort();
      }
    }
  } back{old};

  cfg.debug.dump_theory_lemmas = true;
  make();
  const Term_* pa = a(0);
  const Term_* pb = a(1);
  var_of(0);
  var_of(1);
  {
    std::ofstream target("target");
    target << "keep\n";
  }
  ASSERT_EQ(symlink("target", "tlemma_2.smt2"), 0);

  auto expected = [&](const Term_* f) {
    std::ostringstream s;
    zolt::SmtLib2TermPrinter printer(&t.m, &cfg.printer);
    printer.print_formula(s, f);
    return s.str() + "(check-sat)\n";
  };
  auto contents = [](const char* name) { return teld_read_file(name); };
  // A conflict of a and not b.
  tm->dump_tlemma(zolt::tlit_Undef, {mk_tlit(pa), mk_tlit(pb, true)}, false);
  EXPECT_EQ(contents("tlemma_1.smt2"), expected(t.m.make_and(t.m.make_and(t.m.get_true_term(), pa), t.m.make_not(pb))));
  // A lemma (a or b): the name taken by the link is passed over.
  tm->dump_tlemma(zolt::tlit_Undef, {mk_tlit(pa), mk_tlit(pb)}, true);
  EXPECT_EQ(contents("target"), "keep\n");
  EXPECT_EQ(contents("tlemma_3.smt2"),
            expected(t.m.make_and(t.m.make_and(t.m.get_true_term(), t.m.make_not(pa)), t.m.make_not(pb))));
  // An explanation of a by b.
  tm->dump_tlemma(mk_tlit(pa), {mk_tlit(pb)}, false);
  EXPECT_EQ(contents("tlemma_4.smt2"), expected(t.m.make_and(t.m.make_not(pa), pb)));
  struct stat st;
  ASSERT_EQ(stat("tlemma_4.smt2", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Lemmas handed to the engine are dumped as they pass.
  th->lemmas.push_back({mk_tlit(pa)});
  e->add_theory_lemmas();
  EXPECT_NE(contents("tlemma_5.smt2").find("(check-sat)"), std::string::npos);
}

// The final conflict builds lazy reasons newest first: the theory is asked
// for the later implication before the earlier one.
TEST_F(PointEngineTest, FinalConflictBuildsLazyReasonsFromTheTopOfTheTrail) {
  make();
  const int p0 = var_of(0), p1 = var_of(1);
  var_of(2);
  th->trigger = mk_tlit(a(0));
  th->consequences = {mk_tlit(a(1)), mk_tlit(a(2))};
  e->push_backtrack_point();
  EXPECT_FALSE(e->solve({mk_lit(p0), mk_lit(p1, true)}));
  EXPECT_EQ(th->explained, (std::vector<TheoryLit>{mk_tlit(a(2)), mk_tlit(a(1))}));
  std::vector<Lit> fc = e->get_final_conflict();
  std::sort(fc.begin(), fc.end());
  EXPECT_EQ(fc, (std::vector<Lit>{mk_lit(p0, true), mk_lit(p1)}));
}

// A theory that throws while a clause is removed or a proof is made leaves
// no freed clause in the engine's lists and leaks nothing.
TEST_F(PointEngineTest, ReferencesAreReleasedWhenTheTheoryThrows) {
  make();
  var_of(0);
  var_of(1);
  th->lemmas.push_back({mk_tlit(a(0)), mk_tlit(a(1))});
  ASSERT_EQ(e->add_theory_lemmas(), zolt::l_True);
  zolt::hsh::HashSet<Clause*> set;
  set.insert(e->get_clauses().back());
  th->throw_on_retract = true;
  EXPECT_EQ(error_of<zolt::Exception>([&] { e->remove_clauses(set); }), "retract failed");
  EXPECT_TRUE(e->get_clauses().empty());
  EXPECT_TRUE(e->solve());

  cfg.proof_generation = true;
  make();
  const int q0 = var_of(0), q1 = var_of(1);
  th->with_proofs = false;
  th->conflict = {mk_tlit(a(0)), mk_tlit(a(1))};
  add({mk_lit(q0)});
  add({mk_lit(q1)});
  EXPECT_EQ(error_of<zolt::Exception>([&] { e->solve(); }), "can't produce proofs");
  // A lemma whose proof fails is in place, listed and watched.
  make();
  th->with_proofs = false;
  const int r0 = var_of(0), r1 = var_of(1), r2 = var_of(2);
  th->lemmas.push_back({mk_tlit(a(2)), mk_tlit(a(0), true), mk_tlit(a(1), true)});
  EXPECT_EQ(error_of<zolt::Exception>([&] { e->add_theory_lemmas(); }), "can't produce proofs");
  const Clause* lemma = e->get_clauses().back();
  EXPECT_EQ(lemma->size(), 3u);
  for (int k = 0; k < 2; ++k) {
    const auto& ws = e->get_watches(neg((*lemma)[k]));
    EXPECT_NE(std::find_if(ws.begin(), ws.end(), [lemma](const DpllSolver::Watch& w) { return w.clause() == lemma; }),
              ws.end());
  }
  EXPECT_FALSE(e->solve(std::vector<Lit>{mk_lit(r0), mk_lit(r1), mk_lit(r2, true)}));
  EXPECT_TRUE(e->solve(std::vector<Lit>{mk_lit(r0), mk_lit(r1)}));
}
