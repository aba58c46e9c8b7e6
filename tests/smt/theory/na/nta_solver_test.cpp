// The transcendental solver driven directly over a real LA solver:
// registration, the cycles of a check without lemmas, its statistics and
// its private shift symbol; and through the flat interface, a check that can
// neither refine nor show a model ends unknown.

#include "smt/api/zoltrix.h"
#include "smt/dpll/theory_test_util.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/theory/la/lasolverinterface.h"
#include "smt/theory/na/transcendental.h"
#include "smt/theory/nested_solvers.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace theory_test;
using zolt::mk_tlit;
using zolt::QNumber;

namespace {

// Drives an NtaSolver by hand over a real LA solver. A test calls make(), asserts atoms through
// assume(), then runs the checks itself and reads the results from the return values, the lemma
// list or the captured log.
class NtaTest : public ::testing::Test {
 protected:
  // The log is the only view the tests have of the refinement cycles, so the NA section is
  // switched on and written to log_text, where count() searches it.
  NtaTest() {
    t.m.set_simplifier(&simp);
    t.m.set_simplify_enabled(true);
    logger.set_stream(log_text);
    logger.set_verbosity(4);
    logger.enable_section("NA");
  }
  // simp is declared after t and so is destroyed before it; detaching it here keeps the term
  // manager from holding a pointer to a dead simplifier.
  ~NtaTest() override {
    nta.reset();
    t.m.set_simplifier(nullptr);
  }
  // Built in dependency order: the evaluator takes the LA solver, and the NtaSolver takes both. It
  // is not part of the constructor, so a test can change cfg or create symbols first.
  void make() {
    la = std::make_unique<zolt::LaSolverInterface>(&cfg.theory.la, &t.m);
    eval = std::make_unique<zolt::na::LinearModelEvaluator>(&t.m, la.get());
    nta = std::make_unique<zolt::na::NtaSolver>(&cfg.theory.na, &t.m, &logger, la.get(), eval.get());
  }
  const Term_* app(const zolt::Symbol* s, const Term_* a) {
    // With simplification off while the term is made, the test gets the plain application of s to
    // a.
    zolt::TermManager::SimplifySwitch off(t.m, false);
    return t.m.make_term(s, {a});
  }
  // Both solvers are told of the atom before LA assumes it on a decision level of its own. The
  // trail keeps the same literals for nta->check(). A failed ASSERT leaves only this function, so
  // the test would go on with a shorter trail.
  void assume(const Term_* a) {
    la->tell_atom(a);
    nta->tell_atom(a);
    la->new_decision_level();
    ASSERT_TRUE(la->assume(mk_tlit(a)));
    trail.push_back(mk_tlit(a));
  }
  int count(const std::string& part) const {
    int n = 0;
    const std::string s = log_text.str();
    for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) {
      ++n;
    }
    return n;
  }

  Terms t;
  zolt::StdTermSimplifier simp{&t.m};
  NestedConfiguration cfg;
  zolt::Logger logger;
  std::ostringstream log_text;
  std::unique_ptr<zolt::LaSolverInterface> la;
  std::unique_ptr<zolt::na::LinearModelEvaluator> eval;
  std::unique_ptr<zolt::na::NtaSolver> nta;
  std::vector<zolt::TheoryLit> trail;
  zolt::na::LemmaList lemmas;
  const Term_* x = t.cnst("x", t.R);
};

TEST_F(NtaTest, RegistrationCountsAtomsAndBringsPiWithASine) {
  make();
  const Term_* sx = app(t.m.get_sin_symbol(), x);
  const Term_* atom = t.m.make_leq(sx, t.m.make_number(QNumber(1, 2)));
  nta->tell_atom(atom);
  // Told twice on purpose: the first retract below must keep the sine registered, and only the
  // second may drop it.
  nta->tell_atom(atom);
  const auto& info = nta->get_term_info();
  ASSERT_EQ(info.count(nta->get_pi()), 1u);
  EXPECT_TRUE(info.find(nta->get_pi())->second.top_level);
  ASSERT_NE(info.find(sx)->second.shifted_sine, nullptr);
  EXPECT_TRUE(nta->is_shifted_sin(info.find(sx)->second.shifted_sine));
  EXPECT_TRUE(nta->needed());
  nta->retract_atom(atom);
  EXPECT_EQ(info.count(sx), 1u);
  nta->retract_atom(atom);
  EXPECT_EQ(info.count(sx), 0u);
  // Off: nothing is registered.
  cfg.theory.na.nta_enabled = false;
  make();
  nta->tell_atom(atom);
  EXPECT_FALSE(nta->needed());
  EXPECT_TRUE(nta->check(true, trail, lemmas, nullptr));
}

TEST_F(NtaTest, TheShiftSymbolNeverTakesAUserFunction) {
  // The user's symbol exists before make(), so the solver has to come up with a different one for
  // its own shift.
  const zolt::Symbol* user = t.m.make_symbol(".{sin.shift}", t.m.get_function_type({t.R}, t.R));
  make();
  EXPECT_NE(nta->get_sin_shift_symbol(), user);
}

TEST_F(NtaTest, ValuesInsideTheirBoundsRunFourCyclesWithoutLemmas) {
  make();
  const Term_* ex = app(t.m.get_exp_symbol(), x);
  // exp(1/2) between the bounds of every precision up to 5.
  zolt::na::RationalApproximator ra;
  zolt::na::PowerSeriesApproximator ps(ra);
  const auto b = ps.maclaurin_exp_bounds(QNumber(1, 2), 8);
  // The midpoint of the degree 8 bounds serves as the value of exp(1/2), so no tangent or secant
  // lemma is needed to correct it.
  const QNumber v = (b.first + b.second) / QNumber(2);
  assume(t.m.make_equal(x, t.m.make_number(QNumber(1, 2))));
  assume(t.m.make_equal(ex, t.m.make_number(v)));
  ASSERT_TRUE(la->check(false));
  // The NTA check evaluates terms in the LA model, so that model is built first, after a
  // successful LA check.
  la->build_model();
  EXPECT_TRUE(nta->check(false, trail, lemmas, nullptr));
  EXPECT_TRUE(lemmas.empty());
  EXPECT_EQ(count("NTA - increased precision for " + ex->to_str()), 4) << log_text.str();
  EXPECT_EQ(count("NTA - generated 0 refinement lemmas\n"), 1) << log_text.str();
  const auto stats = nta->get_stats();
  ASSERT_FALSE(stats.empty());
  EXPECT_EQ(stats[0], std::make_pair(std::string("trans_num_exp_terms"), std::string("1")));
}

// No lemma and no model (the sat check off): the cycles stop, and the check
// answers unknown instead of running for ever.
TEST(NtaFlat, NeitherLemmaNorModelIsUnknown) {
  zolt_config cfg = zolt_create_config();
  ASSERT_EQ(zolt_set_option(cfg, "theory.na.nta_sat_mode", "0"), 0);
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  // The two bounds pin x to 0, where exp(x) is exactly 1, so the formula is satisfiable and
  // unknown comes from the disabled sat check.
  zolt_term f = zolt_from_smtlib2(e, "(declare-const x Real)(assert (and (= (exp x) 1.0) (<= x 0.0) (>= x 0.0)))");
  ASSERT_EQ(zolt_assert_formula(e, f), 0) << zolt_last_error_message(e);
  EXPECT_EQ(zolt_solve(e), ZOLT_UNKNOWN);
  EXPECT_EQ(std::string(zolt_last_error_message(e)), "unknown (no new lemma discovered)");
  zolt_destroy_env(e);
}

}  // namespace
