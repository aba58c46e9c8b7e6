// The preprocessor under theory lemmas: a lemma that mentions an eliminated
// variable makes the engine re-eliminate or restore it before the search
// goes on, and the model still satisfies the clauses and the lemma.
#include "theory_test_util.h"

#include "smt/dpll/dpllpreprocessor.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"

using namespace theory_test;
using zolt::dpll::Lit;
using zolt::dpll::mk_lit;

namespace {

// Hands out one permanent lemma after its first complete check.
struct LateLemmaSolver : ScriptedSolver {
  using ScriptedSolver::ScriptedSolver;
  bool check(bool approx) override {
    if (!approx && !given) {
      ready = true;
    }
    return true;
  }
  bool has_lemmas() override { return ready && !given; }
  zolt::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    out = lemma;
    given = true;
    zolt::TheoryLemmaInfo info;
    info.flags = zolt::TLEMMA_PROBLEM;
    info.lemma = this;
    return info;
  }
  std::vector<TheoryLit> lemma;
  bool ready = false;
  bool given = false;
};

}  // namespace

TEST(DpllPreprocessorTheory, LemmaOverAnEliminatedVariableIsHonoured) {
  for (bool reelim : {true, false}) {
    Terms t;
    const Term_* q = t.cnst("q", t.B);
    const Term_* r = t.cnst("r", t.B);
    const Term_* s = t.cnst("s", t.B);
    zolt::Configuration cfg;
    cfg.dpll.preprocessor.mode = 1;
    cfg.dpll.preprocessor.try_reelimination = reelim;
    zolt::DpllSolver engine(&cfg.dpll, &t.m);
    LateLemmaSolver* solver = nullptr;
    auto factory = [&](int index, zolt::Configuration::Theory* c, TermManager* m, zolt::DpllSolver* d,
                       const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
      if (index == 0) {
        solver = new LateLemmaSolver(m, "late");
        solver->owns = [](const Term_*) { return false; };
        return {solver, true};
      }
      return zolt::default_theory_solver_factory(index, c, m, d, made);
    };
    zolt::TheoryManager tm(&cfg.theory, &t.m, &engine, factory);
    engine.set_theory_manager(&tm);
    int vq, vr, vs;
    engine.make_proxy(q, &vq);
    engine.make_proxy(r, &vr);
    engine.make_proxy(s, &vs);
    engine.set_frozen(vr, true);
    engine.set_frozen(vs, true);
    // s is decided false: the lemma then arrives above the base level,
    // where (q s) must come back to force s.
    engine.set_preferred_phase(vs, zolt::l_False);
    // (q r) (q s) (r): q occurs only positively and goes at once; the
    // lemma (~q ~r) then forces q false, so s must be true.
    for (std::vector<Lit> c : {std::vector<Lit>{mk_lit(vq), mk_lit(vr)}, std::vector<Lit>{mk_lit(vq), mk_lit(vs)},
                               std::vector<Lit>{mk_lit(vr)}}) {
      engine.add_clause_inplace(c);
    }
    solver->lemma = {zolt::mk_tlit(q, true), zolt::mk_tlit(r, true)};
    zolt::DpllPreprocessor* p = engine.get_preprocessor();
    ASSERT_TRUE(p->boolean_preprocessing());
    ASSERT_TRUE(p->has_been_eliminated(vq));
    ASSERT_TRUE(engine.solve());
    EXPECT_TRUE(solver->given);
    EXPECT_EQ(engine.get_model_value(vq), zolt::l_False) << reelim;
    EXPECT_EQ(engine.get_model_value(vr), zolt::l_True) << reelim;
    EXPECT_EQ(engine.get_model_value(vs), zolt::l_True) << reelim;
    // The lemma is unit under (r): q is assigned and thus restored.
    EXPECT_FALSE(p->has_been_eliminated(vq)) << reelim;
  }
}
