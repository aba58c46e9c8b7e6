// The interval search solver as the floating-point front drives it: checks
// and their cached answers, models, conflicts with and without
// generalisation, rounding-mode terms (lemmas, fixing equalities, their
// conflicts), statistics, refusals, the termination test, and answers
// through the flat interface in theory.fp.mode 2.

#include "smt/terms/utils/configuration.h"
#include "smt/api/zoltrix.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/termination.h"
#include "smt/terms/utils/ieeefloat.h"
#include "smt/theory/fpacdcl/fpicacdclsolver.h"

#include "fpic_test_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fpacdclsolver_test {

using namespace zolt;
using namespace zolt::fp;
using fpic_test::Fmt;
using fpic_test::from_pattern;

class SolverTest : public ::testing::Test {
 protected:
  const Term_* var(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_fp_type(8, 23))); }
  static IEEEFloat value(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return from_pattern(b, Fmt(8, 23));
  }
  const Term_* num(float f) { return m.make_fp_bits_number(value(f).get_bits(), 8, 23); }
  const Term_* rm(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_fprounding_type())); }
  FpAcdclSolver& make() {
    s = std::make_unique<FpAcdclSolver>(&cfg.theory.fp, &m);
    return *s;
  }
  // Tells and assumes the literals at a new level.
  void assume(const std::vector<TheoryLit>& lits) {
    s->new_decision_level();
    for (TheoryLit l : lits) {
      s->tell_atom(tlit_atom(l));
      s->assume(l);
    }
  }
  std::string stat(const std::string& name) const {
    for (const auto& kv : s->get_stats()) {
      if (kv.first == name) {
        return kv.second;
      }
    }
    return "?";
  }

  Configuration cfg;
  TermManager m;
  std::unique_ptr<FpAcdclSolver> s;
  const Term_* x = var("x");
  const Term_* y = var("y");
};

TEST_F(SolverTest, TwiceXIsTwoUnlessXIsBelowOneAndAnswersAreCached) {
  make();
  const Term_* twice = m.make_fp_equal(m.make_fp_add(m.make_fprounding_even(), x, x), num(2.0f));
  const Term_* below = m.make_fp_lt(x, num(1.0f));
  assume({mk_tlit(twice)});
  // An approximate check looks at nothing.
  EXPECT_TRUE(s->check(true));
  EXPECT_EQ(stat("interval propagation calls"), "0");
  ASSERT_TRUE(s->check(false));
  EXPECT_EQ(s->get_model_value(x), num(1.0f));
  const std::string calls = stat("interval propagation calls");
  EXPECT_NE(calls, "0");
  // Nothing changed: the cached answer, with no search.
  EXPECT_TRUE(s->check(false));
  EXPECT_EQ(stat("interval propagation calls"), calls);
  // Popping only a marker keeps the cache.
  s->new_decision_level();
  s->cancel_until(1);
  EXPECT_TRUE(s->check(false));
  EXPECT_EQ(stat("interval propagation calls"), calls);

  assume({mk_tlit(below)});
  ASSERT_FALSE(s->check(false));
  std::vector<TheoryLit> conflict;
  s->get_conflict(conflict);
  std::sort(conflict.begin(), conflict.end());
  std::vector<TheoryLit> both{mk_tlit(twice), mk_tlit(below)};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(conflict, both);
  EXPECT_EQ(s->get_conflict_proof(), nullptr);  // no proof generation
  const std::string again = stat("interval propagation calls");
  EXPECT_FALSE(s->check(false));
  EXPECT_EQ(stat("interval propagation calls"), again);
  s->cancel_until(1);
  EXPECT_TRUE(s->check(false));
  EXPECT_NE(stat("interval propagation calls"), again);
}

TEST_F(SolverTest, WithoutGeneralisationTheConflictListsEveryAssumedLiteral) {
  const Term_* twice = m.make_fp_equal(m.make_fp_add(m.make_fprounding_even(), x, x), num(2.0f));
  const Term_* below = m.make_fp_lt(x, num(1.0f));
  const Term_* other = m.make_fp_lt(num(0.0f), y);
  for (int gen : {0, 1, 2, 3}) {
    SCOPED_TRACE(gen);
    cfg.theory.fp.acdcl_conflict_generalization = gen;
    make();
    assume({mk_tlit(other), mk_tlit(twice), mk_tlit(below, false)});
    ASSERT_FALSE(s->check(false));
    std::vector<TheoryLit> conflict;
    s->get_conflict(conflict);
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), mk_tlit(twice)), conflict.end());
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), mk_tlit(below)), conflict.end());
    if (gen == 0) {
      EXPECT_EQ(conflict.size(), 3u);
    }
  }
}

TEST_F(SolverTest, RoundingLemmasAreQueuedAtFirstRegistrationAndWithdrawnOnRetraction) {
  make();
  const Term_* r = rm("r");
  const Term_* r2 = rm("r2");
  // With the four constants only, nothing is queued.
  s->tell_atom(m.make_fp_lt(m.make_fp_add(m.make_fprounding_zero(), x, y), x));
  EXPECT_FALSE(s->has_lemmas());
  const Term_* a1 = m.make_fp_lt(m.make_fp_add(r, x, y), x);
  const Term_* a2 = m.make_fp_lt(m.make_fp_mul(r, x, y), y);
  s->tell_atom(a1);
  ASSERT_TRUE(s->has_lemmas());
  std::vector<TheoryLit> clause;
  const TheoryLemmaInfo info = s->get_lemma(clause);
  EXPECT_EQ(info.flags, 41u);
  EXPECT_EQ(info.lemma, static_cast<const void*>(r));
  EXPECT_EQ(info.source_term, nullptr);
  const std::vector<TheoryLit> four{
      mk_tlit(m.make_equal(r, m.make_fprounding_even())), mk_tlit(m.make_equal(r, m.make_fprounding_zero())),
      mk_tlit(m.make_equal(r, m.make_fprounding_plus_inf())), mk_tlit(m.make_equal(r, m.make_fprounding_minus_inf()))};
  EXPECT_EQ(clause, four);
  proof::Proof* p = s->get_lemma_proof(info.lemma);
  ASSERT_NE(dynamic_cast<FpRoundingLemma*>(p), nullptr);
  EXPECT_EQ(static_cast<FpRoundingLemma*>(p)->term, r);
  proof::release(p);
  EXPECT_FALSE(s->has_lemmas());
  // A second user of r queues nothing; retracting the first keeps r
  // registered for the second.
  s->tell_atom(a2);
  EXPECT_FALSE(s->has_lemmas());
  s->retract_atom(a1);
  EXPECT_EQ(s->registered.count(r), 1u);
  s->retract_atom(a2);
  EXPECT_EQ(s->registered.count(r), 0u);
  // A lemma not handed out leaves with the last atom needing it.
  const Term_* a3 = m.make_fp_lt(m.make_fp_div(r2, x, y), y);
  s->tell_atom(a3);
  EXPECT_TRUE(s->has_lemmas());
  s->retract_atom(a3);
  EXPECT_FALSE(s->has_lemmas());
  // Told again, r is queued again.
  s->tell_atom(a1);
  EXPECT_TRUE(s->has_lemmas());
}

TEST_F(SolverTest, OnlyPositiveRoundingEqualitiesFixAMode) {
  // 1 + 0.75 ulp rounds up to 1 + ulp toward +infinity and to nearest, down
  // to 1 toward zero.
  const float one = 1.0f;
  const float ulp = std::nextafter(one, 2.0f) - one;
  const Term_* r = rm("r");
  const Term_* sum = m.make_fp_equal(m.make_fp_add(r, num(one), x), num(one + ulp));
  const Term_* tiny = m.make_fp_equal(x, num(0.75f * ulp));
  const TheoryLit plus = mk_tlit(m.make_equal(r, m.make_fprounding_plus_inf()));
  const TheoryLit not_zero = mk_tlit(m.make_equal(r, m.make_fprounding_zero()), true);
  make();
  assume({plus, not_zero, mk_tlit(sum), mk_tlit(tiny)});
  ASSERT_TRUE(s->check(false)) << "r != toward-zero fixed r";
  EXPECT_EQ(s->get_model_value(x), num(0.75f * ulp));
  // Toward zero fixed: the sum is 1, a conflict that names the fixing
  // literal.
  make();
  const TheoryLit zero = mk_tlit(m.make_equal(r, m.make_fprounding_zero()));
  assume({zero, mk_tlit(sum), mk_tlit(tiny)});
  ASSERT_FALSE(s->check(false));
  std::vector<TheoryLit> conflict;
  s->get_conflict(conflict);
  EXPECT_NE(std::find(conflict.begin(), conflict.end(), zero), conflict.end());
  // Two modes for r: a rounding conflict, not cached.
  make();
  assume({zero, plus});
  ASSERT_FALSE(s->check(false));
  conflict.clear();
  s->get_conflict(conflict);
  std::sort(conflict.begin(), conflict.end());
  std::vector<TheoryLit> want{zero, plus};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(conflict, want);
  EXPECT_EQ(s->status, l_Undef);
  // Two distinct constants made equal, with no symbolic term anywhere (so
  // no rounding solver): the literal alone is the conflict.
  make();
  const TheoryLit consts = mk_tlit(m.make_equal(m.make_fprounding_even(), m.make_fprounding_plus_inf()));
  assume({consts, mk_tlit(m.make_fp_lt(x, y))});
  ASSERT_FALSE(s->check(false));
  conflict.clear();
  s->get_conflict(conflict);
  EXPECT_EQ(conflict, std::vector<TheoryLit>{consts});
}

TEST_F(SolverTest, AModelThatFalsifiesALiteralIsAnError) {
  make();
  const Term_* below = m.make_fp_lt(x, num(1.0f));
  assume({mk_tlit(below)});
  ASSERT_TRUE(s->check(false));
  s->model[x] = value(2.0f);
  try {
    s->model_satisfies_assumptions();
    ADD_FAILURE() << "no error";
  } catch (const TheorySolver::error& e) {
    EXPECT_NE(std::string(e.what()).find("internal error"), std::string::npos) << e.what();
  }
}

TEST_F(SolverTest, StatisticsRefusalsAndRestartLimits) {
  make();
  const auto st = s->get_stats();
  const std::vector<std::string> names{"acdcl decisions",
                                       "acdcl conflicts",
                                       "acdcl propagations",
                                       "acdcl learnts",
                                       "acdcl restarts",
                                       "interval propagation calls",
                                       "interval propagation attempts",
                                       "interval propagations",
                                       "conflict generalization calls",
                                       "conflict search generalization attempts",
                                       "conflict search generalizations",
                                       "conflict syntactic generalizations",
                                       "conflict generalization time"};
  ASSERT_EQ(st.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(st[i].first, names[i]);
    EXPECT_EQ(st[i].second, i + 1 == names.size() ? "0.000" : "0");
  }
  EXPECT_STREQ(s->get_name(), "fp");
  try {
    s->notify_interface_term(x);
    ADD_FAILURE() << "no error";
  } catch (const TheorySolver::error& e) {
    EXPECT_STREQ(e.what(), "unimplemented");
  }
  s->notify_interface_term(m.make_constant(m.make_symbol("b", m.get_bv_type(4))));
  std::vector<unsigned> limits{10};
  while (limits.size() < 7) {
    limits.push_back(FpAcdclSolver::next_restart_limit(limits.back()));
  }
  EXPECT_EQ(limits, (std::vector<unsigned>{10, 15, 22, 33, 49, 73, 109}));
}

TEST_F(SolverTest, UnsatProofsDeriveTheEmptyClause) {
  cfg.proof_generation = true;
  const Term_* twice = m.make_fp_equal(m.make_fp_add(m.make_fprounding_even(), x, x), num(2.0f));
  const Term_* prod = m.make_fp_lt(m.make_fp_mul(m.make_fprounding_even(), x, y), num(-1.0f));
  for (int gen : {0, 1, 2, 3}) {
    SCOPED_TRACE(gen);
    cfg.theory.fp.acdcl_conflict_generalization = gen;
    for (const Term_* other : {m.make_fp_lt(x, num(1.0f)), m.make_fp_lt(num(0.0f), y)}) {
      make();
      assume({mk_tlit(twice), mk_tlit(other), mk_tlit(prod)});
      ASSERT_FALSE(s->check(false));
      proof::Proof* p = s->get_conflict_proof();
      if (gen == 0) {
        EXPECT_EQ(p, nullptr);  // no analysis proof without generalisation
        continue;
      }
      ASSERT_NE(dynamic_cast<FpIntervalProof*>(p), nullptr);
      FpIntervalDomain dom(&m);
      FpIntervalProofManager pm(&m, &dom);
      EXPECT_TRUE(pm.debug_check_unsat_proof(static_cast<FpIntervalProof*>(p), nullptr));
      proof::release(p);
    }
  }
}

// Stops the search at its n-th poll.
class StopAfter : public TerminationTest {
 public:
  explicit StopAfter(int n) : left(n) {}
  bool operator()() const override {
    if (--left <= 0) {
      throw terminated{};
    }
    return false;
  }
  mutable int left;
};

TEST_F(SolverTest, TheTerminationTestStopsTheSearch) {
  make();
  const Term_* prod = m.make_fp_equal(m.make_fp_mul(m.make_fprounding_even(), x, y), num(7.0f));
  assume({mk_tlit(prod), mk_tlit(m.make_fp_lt(num(1.0f), x)), mk_tlit(m.make_fp_lt(num(1.0f), y))});
  StopAfter stop(2);
  s->set_termination_test(&stop);
  EXPECT_THROW(s->check(false), TerminationTest::terminated);
  s->set_termination_test(nullptr);
  EXPECT_EQ(s->status, l_Undef);
  // Nothing is left behind: the next check searches afresh.
  ASSERT_TRUE(s->check(false));
}

// Intervals narrow x = y with x < y one value a step (2^32 steps over
// Float32): without proofs a cycle of the order is the conflict before any
// search, with just the literals on it.
TEST_F(SolverTest, ACycleOfTheOrderIsAConflictAtOnce) {
  const Term_* z = var("z");
  const Term_* w = var("w");
  const Term_* lt = m.make_fp_lt(x, y);
  const Term_* other = m.make_fp_lt(w, num(1.0f));
  struct Case {
    std::vector<TheoryLit> lits;
    bool sat;
    std::vector<TheoryLit> conflict;
  };
  const std::vector<Case> cases = {
      {{mk_tlit(m.make_equal(x, y)), mk_tlit(lt)}, false, {mk_tlit(lt), mk_tlit(m.make_equal(x, y))}},
      {{mk_tlit(lt), mk_tlit(m.make_fp_le(y, x))}, false, {mk_tlit(lt), mk_tlit(m.make_fp_le(y, x))}},
      {{mk_tlit(m.make_fp_lt(x, x))}, false, {mk_tlit(m.make_fp_lt(x, x))}},
      // Through a class of = and fp.eq, with a literal off the cycle.
      {{mk_tlit(other), mk_tlit(m.make_fp_equal(z, y)), mk_tlit(m.make_equal(x, z)), mk_tlit(lt)},
       false,
       {mk_tlit(lt), mk_tlit(m.make_fp_equal(z, y)), mk_tlit(m.make_equal(x, z))}},
      // No strict step, or a negated one: no cycle.
      {{mk_tlit(m.make_fp_le(x, y)), mk_tlit(m.make_fp_le(y, x))}, true, {}},
      {{mk_tlit(m.make_equal(x, y)), mk_tlit(lt, true)}, true, {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    for (int gen : {0, 2}) {
      cfg.theory.fp.acdcl_conflict_generalization = gen;
      make();
      assume(cases[i].lits);
      ASSERT_EQ(s->check(false), cases[i].sat);
      if (cases[i].sat) {
        continue;
      }
      std::vector<TheoryLit> c;
      s->get_conflict(c);
      std::vector<TheoryLit> want = cases[i].conflict;
      std::sort(c.begin(), c.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(c, want);
      EXPECT_EQ(stat("acdcl decisions"), "0");
      // The answer is cached like any other.
      EXPECT_FALSE(s->check(false));
    }
  }
  // With proofs the search runs: interpolants are made of its proof. A
  // cycle through a constant is found by the intervals at once.
  cfg.proof_generation = true;
  cfg.theory.fp.acdcl_conflict_generalization = 2;
  make();
  assume({mk_tlit(m.make_fp_le(num(1.0f), x)), mk_tlit(m.make_equal(x, z)), mk_tlit(m.make_fp_lt(z, num(1.0f)))});
  ASSERT_FALSE(s->check(false));
  proof::Proof* p = s->get_conflict_proof();
  ASSERT_NE(dynamic_cast<FpIntervalProof*>(p), nullptr);
  FpIntervalDomain dom(&m);
  FpIntervalProofManager pm(&m, &dom);
  EXPECT_TRUE(pm.debug_check_unsat_proof(static_cast<FpIntervalProof*>(p), nullptr));
  proof::release(p);
}

// Counts its polls.
class CountPolls : public TerminationTest {
 public:
  bool operator()() const override {
    ++polls;
    return false;
  }
  mutable int polls = 0;
};

// A check stopped at any of its polls, those inside a conflict analysis
// included (one analysis may resolve many trail elements), leaves nothing
// behind, and the next check answers.
TEST_F(SolverTest, AStopAtAnyPollLeavesNothingBehind) {
  cfg.proof_generation = true;
  const Term_* twice = m.make_fp_equal(m.make_fp_add(m.make_fprounding_even(), x, x), num(2.0f));
  const Term_* prod = m.make_fp_lt(m.make_fp_mul(m.make_fprounding_even(), x, y), num(-1.0f));
  const std::vector<TheoryLit> lits{mk_tlit(twice), mk_tlit(m.make_fp_lt(num(0.0f), y)), mk_tlit(prod)};
  make();
  assume(lits);
  CountPolls count;
  s->set_termination_test(&count);
  ASSERT_FALSE(s->check(false));
  const std::string conflicts = stat("acdcl conflicts");
  // More polls than search rounds and decisions: the analyses poll too.
  EXPECT_GT(count.polls, std::stoi(stat("acdcl decisions")) + std::stoi(conflicts) + 1) << conflicts;
  for (int n = 1; n <= count.polls; ++n) {
    SCOPED_TRACE(n);
    make();
    assume(lits);
    StopAfter stop(n);
    s->set_termination_test(&stop);
    EXPECT_THROW(s->check(false), TerminationTest::terminated);
    s->set_termination_test(nullptr);
    EXPECT_EQ(s->status, l_Undef);
    ASSERT_FALSE(s->check(false));
    proof::release(s->get_conflict_proof());
  }
}

// Through the flat interface.
class FlatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "model_generation", "true");
    ASSERT_EQ(zolt_set_option(cfg, "theory.fp.mode", "2"), 0);
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  }
  void TearDown() override { zolt_destroy_env(env); }
  void assert_text(const std::string& script) {
    zolt_term t = zolt_from_smtlib2(env, script.c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env);
    ASSERT_EQ(zolt_assert_formula(env, t), 0) << zolt_last_error_message(env);
  }
  zolt_env env{};
};

TEST_F(FlatTest, TwiceXIsTwoOverFloat32) {
  const std::string decl = "(declare-const x Float32)";
  assert_text(decl + "(assert (fp.eq (fp.add RNE x x) (fp #b0 #b10000000 #b00000000000000000000000)))");
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
  zolt_term v = zolt_get_model_value(env, zolt_from_string(env, "x"));
  ASSERT_FALSE(ZOLT_ERROR_TERM(v)) << zolt_last_error_message(env);
  char* text = zolt_to_smtlib2_term(env, v);
  EXPECT_STREQ(text, "(fp #b0 #b01111111 #b00000000000000000000000)");
  zolt_free(text);
  assert_text(decl + "(assert (fp.lt x (fp #b0 #b01111111 #b00000000000000000000000)))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT) << zolt_last_error_message(env);
}

TEST_F(FlatTest, AnUnsupportedAtomEndsTheCheckWithAnError) {
  assert_text("(declare-const x Float32)(assert (fp.isNegative x))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_NE(std::string(zolt_last_error_message(env)).find("unsupported operation"), std::string::npos)
      << zolt_last_error_message(env);
}

// The search treats the if-then-else as a leaf and gives it a value of its
// own; x1 takes its value from the congruence class of (fp.abs x0), which
// holds the if-then-else. Every value handed out must come from the
// arguments, as the model check works them out, or x1 = |x0| fails.
TEST_F(FlatTest, ValuesOfLeafApplicationsComeFromTheirArguments) {
  assert_text(
      "(declare-const a (_ FloatingPoint 4 5))(declare-const b (_ FloatingPoint 4 5))"
      "(declare-const x0 (_ FloatingPoint 4 6))(declare-const x1 (_ FloatingPoint 4 6))"
      "(assert (not (fp.eq a b)))(assert (= (fp.abs x0) x1))"
      "(assert (= (fp.abs x0) (ite (fp.eq a b) (_ NaN 4 6) (fp.abs x0))))");
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
  zolt_model mo = zolt_get_model(env);
  ASSERT_FALSE(ZOLT_ERROR_MODEL(mo)) << zolt_last_error_message(env);
  auto text = [&](const char* t) {
    char* c = zolt_to_smtlib2_term(env, zolt_model_eval(mo, zolt_from_string(env, t)));
    std::string out = c;
    zolt_free(c);
    return out;
  };
  const std::string check = "(= (fp.abs " + text("x0") + ") " + text("x1") + ")";
  EXPECT_EQ(text(check.c_str()), "true") << check;
  EXPECT_EQ(text("(ite (fp.eq a b) (_ NaN 4 6) (fp.abs x0))"), text("x1"));
  zolt_destroy_model(mo);
}

TEST_F(FlatTest, EqualAndLessOverFloat32IsUnsat) {
  assert_text("(declare-const x Float32)(declare-const y Float32)(assert (= x y))(assert (fp.lt x y))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT) << zolt_last_error_message(env);
}

// The rule names of every node reachable from p, each node once.
void proof_rules(zolt_proof p, std::map<std::string, int>& rules) {
  std::set<std::size_t> seen;
  std::vector<zolt_proof> todo{p};
  while (!todo.empty()) {
    const zolt_proof n = todo.back();
    todo.pop_back();
    if (zolt_proof_is_term(n) || !seen.insert(zolt_proof_id(n)).second) {
      continue;
    }
    ++rules[zolt_proof_get_name(n)];
    for (int i = 0; i < zolt_proof_get_arity(n); ++i) {
      todo.push_back(zolt_proof_get_child(n, i));
    }
  }
}

// An interval refutation exported through the flat interface: hypotheses,
// interval lemmas and resolution steps, below the theory lemma.
TEST(FlatProofTest, IntervalRefutationsExportTheirSteps) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "theory.fp.mode", "2");
  zolt_set_option(cfg, "proof_generation", "true");
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt_term t = zolt_from_smtlib2(env,
                                  "(declare-const x Float32)"
                                  "(assert (fp.eq (fp.add RNE x x) (fp #b0 #b10000000 #b00000000000000000000000)))"
                                  "(assert (fp.lt x (fp #b0 #b01111111 #b00000000000000000000000)))");
  ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env);
  ASSERT_EQ(zolt_assert_formula(env, t), 0) << zolt_last_error_message(env);
  ASSERT_EQ(zolt_solve(env), ZOLT_UNSAT) << zolt_last_error_message(env);
  zolt_proof_manager pm = zolt_get_proof_manager(env);
  ASSERT_NE(pm.impl, nullptr);
  std::map<std::string, int> rules;
  proof_rules(zolt_get_proof(pm), rules);
  for (const char* r : {"theory-lemma", "fp-hyp", "fp-icp-lemma", "fp-acdcl-res"}) {
    EXPECT_GT(rules[r], 0) << r;
  }
  zolt_destroy_proof_manager(pm);
  zolt_destroy_env(env);
}

// Equalities of shared terms are ignored (the congruence closure's f(a) =
// f(b) would never reach the intervals): sound only because a
// floating-point term shared with another theory is refused first.
TEST_F(FlatTest, SharedFloatingPointTermsAreRefused) {
  assert_text(
      "(declare-const a Float32)(declare-const b Float32)(declare-fun f (Float32) Float32)"
      "(assert (= a b))(assert (fp.lt (f a) (f b)))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_STREQ(zolt_last_error_message(env), "unimplemented");
}

}  // namespace fpacdclsolver_test
