// The solver instance: components by configuration, declarations, the lazy
// assertion stack with both kinds of backtrack point, checks with and
// without assumptions, models, unsat cores, failed assumptions and
// interpolation groups, and the faults of replaying the stack after a
// failure.
#include "smt/api/environment.h"

#include "smt/dpll/dpllcallbackevent.h"
#include "smt/dpll/externaldpllenginehook.h"
#include "smt/dpll/theorymanager.h"
#include "smt/itp/classifier.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

// Holds no state of its own: each test builds its instances with make() and takes its terms from
// the term manager of the instance it queries. The file reads check() results as 1 for
// satisfiable, 0 for unsatisfiable and -1 for undecided.
class EnvironmentTest : public ::testing::Test {
 protected:
  // The callback edits a default configuration before the environment is constructed; an empty
  // std::function tests false and leaves the defaults. The configuration is local to this call, so
  // every option a test needs has to be set inside the callback.
  std::unique_ptr<Environment> make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    if (set) {
      set(cfg);
    }
    return std::make_unique<Environment>(&cfg, false);
  }
  // Declares a Boolean function without arguments and wraps it as a constant. Asking twice for one
  // name in one instance has to work: InterpolationGroups requests "a" again after its first
  // assertion was refused.
  const Term_* atom(Environment& env, const std::string& name) {
    TermManager* m = env.get_term_manager();
    return m->make_constant(env.declare_function(name, m->get_bool_type()));
  }
  // Turns an expected error into its text, so one string comparison checks both that it was thrown
  // and what it says. Only Environment::error is caught; another exception type escapes and fails
  // the test. A call that succeeds gives "(no error)", which matches no expected message.
  static std::string error_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const Environment::error& e) {
      return e.get_msg();
    }
    return "(no error)";
  }
  // Packs a term and a sign into one integer: the pointer with its lowest bit set when the literal
  // is negated. This relies on terms lying at even addresses; a term at 0x1000 gives 0x1000 for
  // the atom and 0x1001 for its negation.
  static TheoryLit lit(const Term_* t, bool neg) { return reinterpret_cast<TheoryLit>(t) | (neg ? 1 : 0); }
};

TEST_F(EnvironmentTest, DeclarationsAndTheirErrors) {
  auto env = make();
  const Type* s = env->declare_simple_type("S");
  EXPECT_EQ(env->get_simple_type("S"), s);
  EXPECT_EQ(error_of([&] { env->declare_simple_type("S"); }), "Already-declared type: S");
  EXPECT_EQ(error_of([&] { env->get_simple_type("T"); }), "Undeclared type: T");
  // A declared name of the wrong kind has its own message, distinct from that of an undeclared
  // name.
  EXPECT_EQ(error_of([&] { env->get_enum_type("S"); }), "Not an enum type: S");
  const Type* e = env->declare_enum_type("E", {"red", "green"});
  EXPECT_EQ(env->get_enum_type("E"), e);
  EXPECT_EQ(error_of([&] { env->declare_enum_type("E", {"x"}); }), "Already-declared type: E");
  const Symbol* f = env->declare_function("f", s);
  EXPECT_EQ(env->get_symbol("f"), f);
  // An unknown symbol gives a null pointer, whereas an unknown type just above raises an error, so
  // callers of get_symbol have to test the result.
  EXPECT_EQ(env->get_symbol("g"), nullptr);
}

TEST_F(EnvironmentTest, ComponentsFollowTheConfiguration) {
  {
    // The core store and the classifier are created independently: each of these two blocks turns
    // on one option and checks that the component of the other stays null.
    auto env = make([](Configuration& c) { c.unsat_core_generation = 3; });
    EXPECT_NE(env->get_unsat_core_store(), nullptr);
    EXPECT_EQ(env->get_classifier(), nullptr);
  }
  {
    auto env = make([](Configuration& c) { c.interpolation = true; });
    EXPECT_EQ(env->get_unsat_core_store(), nullptr);
    EXPECT_NE(env->get_classifier(), nullptr);
  }
  {
    // A shared term manager loses its simplifications with the option.
    TermManager shared;
    Configuration cfg;
    cfg.debug.term_simplifications = false;
    // The manager is declared before the environment, so it is destroyed after it; a shared
    // manager has to outlive the instances that point to it.
    Environment env(&cfg, &shared, false);
    EXPECT_FALSE(shared.simplify_enabled());
    EXPECT_EQ(env.get_term_manager(), &shared);
  }
  {
    // The trace warning names the file; the instance works untraced.
    Configuration cfg;
    cfg.verbosity = 1;
    cfg.debug.api_call_trace = 1;
    cfg.debug.api_call_trace_filename = "/nonexistent/dir/trace.smt2";
    // Capturing starts before the constructor runs, so that a warning printed while the trace is
    // being opened is caught. The inner scope destroys the environment before the output is read,
    // so whatever its destructor prints is included too.
    testing::internal::CaptureStdout();
    {
      Environment env(&cfg, true);
      env.assert_formula(atom(env, "a"));
      EXPECT_EQ(env.check(), 1);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: can't open file `/nonexistent/dir/trace.smt2' for writing, tracing of API "
                       "calls disabled"),
              std::string::npos)
        << out;
  }
}

TEST_F(EnvironmentTest, LogSectionsChooseWhatIsWritten) {
  struct Case {
    std::vector<std::string> sections;
    bool env_written;
  };
  // An empty list restricts nothing, so the environment's own messages appear. Once sections are
  // named, only a list that has ENV keeps them: with DPLL alone, "searching..." is absent although
  // the verbosity is the same.
  const Case cases[] = {{{""}, true}, {{}, true}, {{"ENV"}, true}, {{"DPLL"}, false}};
  for (const Case& c : cases) {
    Configuration cfg;
    cfg.verbosity = 1;
    cfg.debug.log_sections = c.sections;
    testing::internal::CaptureStdout();
    {
      Environment env(&cfg, false);
      env.assert_formula(atom(env, "a"));
      env.check();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("searching...") != std::string::npos, c.env_written) << out;
  }
}

TEST_F(EnvironmentTest, PendingEntriesNeverReachTheEngine) {
  auto env = make();
  const Term_* f = atom(*env, "f");
  const Term_* g = atom(*env, "g");
  env->assert_formula(f);
  env->push_backtrack_point();
  env->assert_formula(g);
  EXPECT_EQ(env->num_backtrack_points(), 1u);
  // The pop comes before any check, so g is dropped while it is still only an entry on the
  // assertion stack. The check that follows hands over f alone: one asserted formula, no proxy for
  // g and no open point in the engine.
  env->pop_backtrack_point();
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(env->get_asserted_count(), 1u);
  EXPECT_EQ(env->get_dpll()->proxy_for_term(g), -1) << "G never reached the engine";
  EXPECT_EQ(env->get_dpll()->num_btpoints(), 0);

  EXPECT_EQ(error_of([&] { env->pop_backtrack_point(); }), "no backtrack points to pop");
  // The refused pop must not touch the stack: f is still its only entry.
  EXPECT_EQ(env->get_assertion_stack().size(), 1u);
  env->push_backtrack_point();
  // Two points in a row with nothing between them still count separately, and so does a point that
  // follows a repeated formula; hence three open points, with g asserted twice.
  env->push_backtrack_point();
  env->assert_formula(g);
  env->push_backtrack_point();
  env->assert_formula(g);
  EXPECT_EQ(env->num_backtrack_points(), 3u);
}

TEST_F(EnvironmentTest, FalseUnderAPointAndItsPop) {
  // Both kinds of backtrack point have to give the same answers, so the whole sequence runs once
  // with engine levels and once with shallow points.
  for (bool shallow : {false, true}) {
    auto env = make([&](Configuration& c) { c.shallow_incrementality = shallow; });
    TermManager* m = env->get_term_manager();
    const Term_* a = atom(*env, "a");
    env->assert_formula(a);
    env->push_backtrack_point();
    env->assert_formula(m->get_false_term());
    EXPECT_EQ(env->check(), 0) << shallow;
    // Adding a harmless formula to an inconsistent state must not revive it: the answer stays 0
    // until the point holding the false formula is popped. The pop then discards this b along with
    // it.
    env->assert_formula(atom(*env, "b"));
    EXPECT_EQ(env->check(), 0) << shallow;
    env->pop_backtrack_point();
    EXPECT_EQ(env->check(), 1) << shallow;
    // A search that proves unsat under a point, then its pop.
    env->push_backtrack_point();
    // Here the conflict is between a at the base level and its negation under the point. The final
    // check succeeds only if the pop withdraws the negation and everything derived from it, while
    // a itself stays.
    env->assert_formula(m->make_not(a));
    EXPECT_EQ(env->check(), 0) << shallow;
    env->pop_backtrack_point();
    EXPECT_EQ(env->check(), 1) << shallow;
  }
}

TEST_F(EnvironmentTest, ShallowPointsAreLabels) {
  auto env = make([](Configuration& c) {
    c.shallow_incrementality = true;
    c.model_generation = true;
  });
  TermManager* m = env->get_term_manager();
  const Term_* a = atom(*env, "a");
  env->push_backtrack_point();
  env->assert_formula(a);
  // The label exists only after this check, because pushes and assertions are lazy and are
  // replayed when a check runs.
  EXPECT_EQ(env->check(), 1);
  ASSERT_EQ(env->get_label_stack().size(), 1u);
  EXPECT_EQ(std::string(env->get_label_stack()[0]->get_symbol()->get_name()), ".btlabel1");
  EXPECT_EQ(env->get_model_value(a), m->get_true_term());
  env->pop_backtrack_point();
  EXPECT_TRUE(env->get_label_stack().empty());
  EXPECT_EQ(env->get_dpll()->num_btpoints(), 0) << "no engine level is ever opened";
  // The guarded formula no longer constrains.
  env->assert_formula(m->make_not(a));
  // With a still in force this would be unsatisfiable, so the answer 1 together with a false value
  // for a shows that the popped formula is really switched off.
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(env->get_model_value(a), m->get_false_term());
}

TEST_F(EnvironmentTest, ChecksUnderAssumptions) {
  auto env = make([](Configuration& c) { c.model_generation = true; });
  TermManager* m = env->get_term_manager();
  const Term_* a = atom(*env, "a");
  const Term_* b = atom(*env, "b");
  const Term_* c = atom(*env, "c");
  env->assert_formula(m->make_or(m->make_not(a), b));
  // A conjunction is refused in both spellings of a negation: here as a negated term with a clear
  // sign bit, in the next call as a plain term with the sign bit set.
  EXPECT_EQ(error_of([&] { env->check_with_assumptions({lit(m->make_not(m->make_and(a, b)), false)}); }),
            "assumptions can only be literals");
  EXPECT_EQ(error_of([&] { env->check_with_assumptions({lit(m->make_and(a, b), true)}); }),
            "assumptions can only be literals");
  // Assuming a makes the clause "not a, or b" force b, so b is true in the model though it was not
  // assumed. The negated assumption on c shows up as a false value.
  EXPECT_EQ(env->check_with_assumptions({lit(a, false), lit(c, true)}), 1);
  EXPECT_EQ(env->get_model_value(b), m->get_true_term());
  EXPECT_EQ(env->get_model_value(c), m->get_false_term());
  // The clause clashes with a and not b, while c plays no part, so c must be missing from the
  // failed set although it was passed first. The results are gathered in a std::set because their
  // order is not fixed here.
  EXPECT_EQ(env->check_with_assumptions({lit(c, false), lit(a, false), lit(b, true)}), 0);
  // The failed assumptions come back as they were given.
  std::set<TheoryLit> failed(env->unsat_assumptions_begin(), env->unsat_assumptions_end());
  EXPECT_EQ(failed, (std::set<TheoryLit>{lit(a, false), lit(b, true)}));
  // The last check was unsatisfiable, so there is no model to read. The error text is the same as
  // when the option is off, even though it is on here.
  EXPECT_EQ(error_of([&] { env->get_model_value(a); }), "model generation not enabled");
  EXPECT_EQ(env->check(), 1) << "assumptions do not stay";
}

// A check under a conflict limit gives up undecided where the limit runs
// out, and leaves the environment as it was: the same check without the
// limit answers, and so does a satisfiable one under it.
TEST_F(EnvironmentTest, ConflictLimitLeavesACheckUndecided) {
  auto env = make([](Configuration& c) { c.model_generation = true; });
  TermManager* m = env->get_term_manager();
  // Seven pigeons in six holes: no refutation in a handful of conflicts.
  constexpr int kHoles = 6;
  std::vector<std::vector<const Term_*>> in(kHoles + 1);
  for (int p = 0; p <= kHoles; ++p) {
    // Starting from the false term lets the loop build the disjunction "pigeon p sits in some
    // hole" without treating the first hole specially.
    const Term_* some = m->get_false_term();
    for (int h = 0; h < kHoles; ++h) {
      in[p].push_back(atom(*env, "p" + std::to_string(p) + "h" + std::to_string(h)));
      some = m->make_or(some, in[p].back());
    }
    env->assert_formula(some);
  }
  for (int h = 0; h < kHoles; ++h) {
    for (int p = 0; p <= kHoles; ++p) {
      // Starting q at p + 1 names each pair of pigeons once. Seven pigeons make 21 pairs, so six
      // holes give 126 clauses saying that no two pigeons share a hole.
      for (int q = p + 1; q <= kHoles; ++q) {
        env->assert_formula(m->make_or(m->make_not(in[p][h]), m->make_not(in[q][h])));
      }
    }
  }
  const Term_* guard = atom(*env, "guard");
  // Assuming the guard false makes this clause put pigeon 0 in hole 0. The assumption thus takes
  // part in the search, while the formulas are unsatisfiable whatever the guard's value.
  env->assert_formula(m->make_or(guard, in[0][0]));
  env->set_conflict_limit(2);
  EXPECT_EQ(env->check_with_assumptions({lit(guard, true)}), -1);
  // Zero lifts the limit. The same check now runs to its refutation, which shows that giving up
  // earlier neither lost clauses nor left the instance stuck at undecided.
  env->set_conflict_limit(0);
  EXPECT_EQ(env->check_with_assumptions({lit(guard, true)}), 0);
  // A satisfiable check answers under the limit, with its model.
  auto free = make([](Configuration& c) { c.model_generation = true; });
  const Term_* a = atom(*free, "a");
  free->assert_formula(free->get_term_manager()->make_or(a, atom(*free, "b")));
  free->set_conflict_limit(1);
  EXPECT_EQ(free->check_with_assumptions({lit(a, false)}), 1);
  EXPECT_EQ(free->get_model_value(a), free->get_term_manager()->get_true_term());
}

// The engine also assumes the labels of the core's formulas and of the
// shallow points: none of them is a failed assumption of the caller, and a
// plain check has none at all.
TEST_F(EnvironmentTest, FailedAssumptionsAreTheCallersOnly) {
  for (int cores : {0, 3}) {
    for (bool shallow : {false, true}) {
      // The trace number encodes both loop variables: 31 means core mode 3 with shallow points, 0
      // means neither.
      SCOPED_TRACE(cores * 10 + shallow);
      auto env = make([&](Configuration& c) {
        c.unsat_core_generation = cores;
        c.shallow_incrementality = shallow;
        c.preprocessor.toplevel_propagation = false;
      });
      TermManager* m = env->get_term_manager();
      const Term_* a = atom(*env, "a");
      const Term_* b = atom(*env, "b");
      const Term_* c = atom(*env, "c");
      env->assert_formula(m->make_or(m->make_not(a), b));
      env->push_backtrack_point();
      env->assert_formula(m->make_not(b));
      // The conflict needs the clause, the formula under the point and the assumption a. The first
      // two are assertions and c is irrelevant, so a alone may be reported, whichever internal
      // labels were assumed beside it.
      EXPECT_EQ(env->check_with_assumptions({lit(c, false), lit(a, false)}), 0);
      std::set<TheoryLit> failed(env->unsat_assumptions_begin(), env->unsat_assumptions_end());
      EXPECT_EQ(failed, std::set<TheoryLit>{lit(a, false)});
      // Now a is a formula too, so the contradiction needs no assumption. The failed range must
      // then be empty, not left over from the check before.
      env->assert_formula(a);
      EXPECT_EQ(env->check(), 0);
      EXPECT_EQ(env->unsat_assumptions_begin(), env->unsat_assumptions_end());
    }
  }
}

// An atom first made by a theory lemma (the split of a disequality) and
// asserted later: its arithmetic, not the congruence classes alone, gives
// the model.
TEST_F(EnvironmentTest, ModelOfAnAtomFirstMadeByALemma) {
  for (bool real : {false, true}) {
    SCOPED_TRACE(real);
    auto env = make([](Configuration& c) { c.model_generation = true; });
    TermManager* m = env->get_term_manager();
    const Type* sort = real ? m->get_real_type() : m->get_int_type();
    const Term_* x = m->make_constant(env->declare_function("x", sort));
    const Term_* y = m->make_constant(env->declare_function("y", sort));
    env->assert_formula(m->make_not(m->make_equal(x, y)));
    EXPECT_EQ(env->check(), 1);
    // The first formula says x > y and the second adds y <= -7 on top of it, without a pop. Both
    // checks therefore need a model with y below x; for example x = 0 and y = -8 satisfies the two
    // together.
    for (const Term_* f : {m->make_not(m->make_leq(x, y)), m->make_leq(y, m->make_number(-7))}) {
      env->assert_formula(f);
      // A fatal assertion, because the model queries below throw when the check was not
      // satisfiable.
      ASSERT_EQ(env->check(), 1);
      QNumber vx, vy;
      ASSERT_TRUE(m->is_number(env->get_model_value(x)->get_symbol(), &vx));
      ASSERT_TRUE(m->is_number(env->get_model_value(y)->get_symbol(), &vy));
      EXPECT_LT(vy, vx);
    }
    EXPECT_EQ(env->get_model_value(m->make_leq(y, m->make_number(-7))), m->get_true_term());
  }
}

TEST_F(EnvironmentTest, AssumptionsOnPropagatedAtoms) {
  auto env = make([](Configuration& c) { c.model_generation = true; });
  TermManager* m = env->get_term_manager();
  const Term_* p = atom(*env, "p");
  const Term_* x = m->make_constant(env->declare_function("x", m->get_int_type()));
  env->assert_formula(p);
  env->assert_formula(m->make_equal(x, m->make_number(5)));
  // This check settles p and x = 5 before anything is assumed, so the assumptions below meet atoms
  // whose values are already fixed. With x = 5, assuming x <= 3 has to fail and x <= 7 has to
  // pass.
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(env->check_with_assumptions({lit(p, true)}), 0);
  EXPECT_EQ(env->check_with_assumptions({lit(m->make_leq(x, m->make_number(3)), false)}), 0);
  EXPECT_EQ(env->check_with_assumptions({lit(m->make_leq(x, m->make_number(7)), false)}), 1);
}

// The theories skip values in a polarity that no formula needs: an atom
// the formulas have only unnegated may still be assumed false.
TEST_F(EnvironmentTest, AssumptionsInAPolarityNoFormulaHas) {
  auto env = make();
  TermManager* m = env->get_term_manager();
  const Term_* p = atom(*env, "p");
  const Term_* x = m->make_constant(env->declare_function("x", m->get_int_type()));
  const Term_* zero = m->make_number(0);
  const Term_* eq = m->make_equal(x, zero);
  const Term_* le = m->make_leq(x, m->make_number(5));
  env->assert_formula(m->make_or(eq, p));
  env->assert_formula(m->make_or(le, p));
  // These two bounds pin x to 0 without mentioning the equality atom. Assuming "not x = 0" or "not
  // x <= 5" is therefore a contradiction, but one that is noticed only if the theory is told the
  // negative value of an atom that the clauses use positively.
  env->assert_formula(m->make_leq(x, zero));
  env->assert_formula(m->make_leq(zero, x));
  EXPECT_EQ(env->check_with_assumptions({lit(p, true)}), 1);
  EXPECT_EQ(env->check_with_assumptions({lit(eq, true)}), 0);
  EXPECT_EQ(env->check_with_assumptions({lit(le, true)}), 0);
  EXPECT_EQ(env->check_with_assumptions({lit(p, false)}), 1);
}

TEST_F(EnvironmentTest, ModelsAndTheirAbsence) {
  auto env = make([](Configuration& c) { c.model_generation = true; });
  TermManager* m = env->get_term_manager();
  const Term_* a = atom(*env, "a");
  const Term_* b = atom(*env, "b");
  env->assert_formula(m->make_iff(a, m->make_not(b)));
  env->assert_formula(b);
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(env->get_model_value(a), m->get_false_term());
  EXPECT_EQ(env->get_model_value(b), m->get_true_term());
  EXPECT_NE(env->get_model_store()->get_mode(), 0) << "computed on the first question";
  // With b true and a equivalent to not b, asserting a makes the stack unsatisfiable. The earlier
  // model must not survive that: both the value query and the iterator have to refuse.
  env->assert_formula(a);
  EXPECT_EQ(env->check(), 0);
  EXPECT_EQ(error_of([&] { env->get_model_value(a); }), "model generation not enabled");
  EXPECT_EQ(error_of([&] { env->model_begin(); }), "model generation not enabled");
  auto plain = make();
  plain->assert_formula(atom(*plain, "a"));
  EXPECT_EQ(plain->check(), 1);
  // The term belongs to the other instance, but the expected error is about the missing option,
  // not about the term.
  EXPECT_EQ(error_of([&] { plain->get_model_value(a); }), "model generation not enabled");
  EXPECT_EQ(error_of([&] { plain->unsat_core_begin(); }), "unsat core generation not enabled");
}

TEST_F(EnvironmentTest, SolverDisabledAnswersUnknown) {
  auto env = make([](Configuration& c) { c.debug.solver_enabled = false; });
  env->assert_formula(atom(*env, "a"));
  EXPECT_EQ(env->check(), -1);
  // The formula stays pending when the solver is disabled: nothing counts as asserted, and the
  // answer is undecided rather than satisfiable.
  EXPECT_EQ(env->get_asserted_count(), 0u);
}

TEST_F(EnvironmentTest, UnsatCoresByLabelsAndByProof) {
  // Mode 1 runs with proof generation and mode 3 without it; both must arrive at the same core.
  for (int mode : {1, 3}) {
    auto env = make([&](Configuration& c) {
      c.unsat_core_generation = mode;
      c.proof_generation = mode == 1;
      c.preprocessor.toplevel_propagation = false;
    });
    TermManager* m = env->get_term_manager();
    const Term_* a = atom(*env, "a");
    const Term_* b = atom(*env, "b");
    const Term_* c = atom(*env, "c");
    const Term_* f1 = m->make_or(a, b);
    const Term_* f2 = m->make_not(a);
    const Term_* f3 = m->make_or(c, a);
    const Term_* f4 = m->make_not(b);
    for (const Term_* f : {f1, f2, f3, f4}) {
      env->assert_formula(f);
    }
    EXPECT_EQ(env->check(), 0) << mode;
    std::set<const Term_*> core(env->unsat_core_begin(), env->unsat_core_end());
    // a or b, not a and not b already contradict each other. f3 is satisfied by making c true, so
    // it must stay out. The comparison is by pointer, so the core has to hold the very terms that
    // were asserted.
    EXPECT_EQ(core, (std::set<const Term_*>{f1, f2, f4})) << mode;
  }
  // Asserting false: that formula alone, with no search.
  auto env = make([](Configuration& c) {
    c.unsat_core_generation = 3;
    c.preprocessor.toplevel_propagation = false;
  });
  TermManager* m = env->get_term_manager();
  env->assert_formula(atom(*env, "a"));
  env->assert_formula(m->get_false_term());
  EXPECT_EQ(env->check(), 0);
  std::set<const Term_*> core(env->unsat_core_begin(), env->unsat_core_end());
  EXPECT_EQ(core, std::set<const Term_*>{m->get_false_term()});
}

TEST_F(EnvironmentTest, InterpolationGroups) {
  auto plain = make();
  EXPECT_EQ(error_of([&] { plain->new_interpolation_group(); }), "Interpolation not enabled in this environment");
  EXPECT_EQ(error_of([&] { plain->get_interpolant({0}); }), "Interpolation not enabled in this environment");

  auto env = make([](Configuration& c) { c.interpolation = true; });
  TermManager* m = env->get_term_manager();
  // No group exists yet, so even 0 is out of range. Groups are numbered from 0 as they are
  // created, and with three of them 3 is the first invalid number.
  EXPECT_EQ(error_of([&] { env->set_interpolation_group(0); }), "Invalid interpolation group");
  EXPECT_EQ(error_of([&] { env->assert_formula(atom(*env, "a")); }),
            "Interpolation enabled, but no interpolation group set");
  // The missing group is detected before the formula is stored, so a refused assertion leaves no
  // entry behind.
  EXPECT_TRUE(env->get_assertion_stack().empty());
  EXPECT_EQ(env->new_interpolation_group(), 0);
  EXPECT_EQ(env->new_interpolation_group(), 1);
  EXPECT_EQ(env->new_interpolation_group(), 2);
  EXPECT_EQ(error_of([&] { env->set_interpolation_group(3); }), "Invalid interpolation group");
  env->set_interpolation_group(0);
  env->assert_formula(atom(*env, "a"));
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(error_of([&] { env->get_interpolant({0}); }), "the environment status is not UNSAT");
  env->set_interpolation_group(1);
  env->assert_formula(atom(*env, "b"));
  env->set_interpolation_group(2);
  env->assert_formula(m->get_false_term());
  EXPECT_EQ(env->check(), 0);
  // Group 2 is the false formula, inconsistent by itself, so its interpolant against the rest is
  // false. Taken from the other side, groups 0 and 1 are consistent and the remainder is already
  // contradictory, so true is enough.
  EXPECT_EQ(env->get_interpolant({2}), m->get_false_term());
  EXPECT_EQ(env->get_interpolant({0, 1}), m->get_true_term());
}

TEST_F(EnvironmentTest, ClassifierGroupsFollowTheClauses) {
  auto env = make([](Configuration& c) { c.interpolation = true; });
  TermManager* m = env->get_term_manager();
  const Term_* a = atom(*env, "a");
  const Term_* b = atom(*env, "b");
  const Term_* c = atom(*env, "c");
  env->new_interpolation_group();
  env->new_interpolation_group();
  env->set_interpolation_group(0);
  env->assert_formula(m->make_or(a, b));
  env->set_interpolation_group(1);
  env->push_backtrack_point();
  env->assert_formula(m->make_or(m->make_not(a), c));
  // The proxies can be looked up only after this check has carried the pending formulas into the
  // engine. Group 1 is current by then, yet b must be in group 0: the replay has to use the group
  // each formula was asserted under.
  EXPECT_EQ(env->check(), 1);
  itp::AtomClassifier* cl = env->get_classifier();
  DpllSolver* d = env->get_dpll();
  const int va = d->proxy_for_term(a), vb = d->proxy_for_term(b), vc = d->proxy_for_term(c);
  EXPECT_TRUE(cl->has_atom(va, 0));
  EXPECT_TRUE(cl->has_atom(vb, 0));
  EXPECT_TRUE(cl->has_atom(va, 1)) << "an old atom joins the current group too";
  EXPECT_TRUE(cl->has_atom(vc, 1));
  EXPECT_FALSE(cl->has_atom(vc, 0));
  EXPECT_EQ(cl->get_btpoint_atoms().size(), 1u);
  env->pop_backtrack_point();
  EXPECT_FALSE(cl->has_atom(vc, 1)) << "undone by the pop";
  EXPECT_FALSE(cl->has_atom(va, 1));
  // The pop removes only what was recorded under the point. The membership of a in group 0 comes
  // from the formula below the point, so it stays, while its membership in group 1 goes.
  EXPECT_TRUE(cl->has_atom(va, 0));
  EXPECT_TRUE(cl->get_btpoint_atoms().empty());
}

// Throws a plain solver error at its first poll: not the termination test's
// own exception, so the instance is not marked interrupted by check().
struct FailOnce : TerminationTest {
  mutable int polls = 0;
  bool operator()() const override {
    if (polls++ == 0) {
      throw Exception("component failure");
    }
    return false;
  }
};

// Throws the termination test's own exception at the first poll, which check() records as an
// interruption. Later polls return false, so the counter, mutable because the call operator is
// const, lets a single object stop exactly one check.
struct StopOnce : TerminationTest {
  mutable int polls = 0;
  bool operator()() const override {
    if (polls++ == 0) {
      throw terminated();
    }
    return false;
  }
};

TEST_F(EnvironmentTest, AFailedCheckLosesNoFormula) {
  for (bool conjoining : {true, false}) {
    // The failure is tried with cores off and with core mode 3, since a loss could occur in either
    // way of handing formulas to the engine.
    auto env = make([&](Configuration& c) { c.unsat_core_generation = conjoining ? 0 : 3; });
    TermManager* m = env->get_term_manager();
    const Term_* a = atom(*env, "a");
    const Term_* b = atom(*env, "b");
    const Term_* c = atom(*env, "c");
    // Unsatisfiable through a gate, whose conversion polls the test.
    env->assert_formula(m->make_or(c, m->make_and(a, b)));
    env->assert_formula(m->make_not(c));
    env->assert_formula(m->make_not(a));
    FailOnce fail;
    env->set_termination_test(&fail);
    EXPECT_THROW(env->check(), Exception);
    // The environment is given a pointer to a local object, so it has to be detached before that
    // object goes out of scope; it also keeps the next check free of polls by this test.
    env->set_termination_test(nullptr);
    EXPECT_EQ(env->check(), 0) << "conjoining " << conjoining;
  }
  // A pop between the failure and the next check.
  auto env = make();
  TermManager* m = env->get_term_manager();
  const Term_* a = atom(*env, "a");
  const Term_* b = atom(*env, "b");
  env->assert_formula(m->make_not(a));
  env->push_backtrack_point();
  env->assert_formula(m->make_or(a, m->make_and(b, m->make_not(b))));
  FailOnce fail;
  env->set_termination_test(&fail);
  EXPECT_THROW(env->check(), Exception);
  env->set_termination_test(nullptr);
  // The interrupted formula is removed before it was ever fully handed over. The answer 1 shows
  // that the pop copes with this half-replayed state, and the 0 after asserting a shows that "not
  // a" below the point survived.
  env->pop_backtrack_point();
  EXPECT_EQ(env->check(), 1);
  env->assert_formula(a);
  EXPECT_EQ(env->check(), 0);
}

TEST_F(EnvironmentTest, ReplayRebuildsTheShallowLabels) {
  auto env = make([](Configuration& c) { c.shallow_incrementality = true; });
  TermManager* m = env->get_term_manager();
  const Term_* a = atom(*env, "a");
  const Term_* b = atom(*env, "b");
  const Term_* c = atom(*env, "c");
  env->push_backtrack_point();
  env->assert_formula(a);
  EXPECT_EQ(env->check(), 1);
  env->push_backtrack_point();
  // Asserted under a second point after the first was already checked, so the interruption hits a
  // stack that is partly replayed. Satisfiable because a holds at the outer point.
  env->assert_formula(m->make_or(a, m->make_and(b, c)));
  StopOnce stop;
  env->set_termination_test(&stop);
  EXPECT_THROW(env->check(), TerminationTest::terminated);
  EXPECT_TRUE(env->is_interrupted());
  env->set_termination_test(nullptr);
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(env->get_label_stack().size(), 2u) << "one label per open point";
  env->pop_backtrack_point();
  env->pop_backtrack_point();
  EXPECT_TRUE(env->get_label_stack().empty());
  env->assert_formula(m->make_not(a));
  EXPECT_EQ(env->check(), 1) << "no closed label is assumed false";
  env->push_backtrack_point();
  // With "not a" in force, the popped formula "a, or b and c" would demand b. The answer 1
  // therefore shows that opening a new point does not bring the old guarded formula back to life.
  env->assert_formula(m->make_not(b));
  EXPECT_EQ(env->check(), 1);
}

TEST_F(EnvironmentTest, AssumptionsKeepTheOpenShallowPoints) {
  auto env = make([](Configuration& c) { c.shallow_incrementality = true; });
  TermManager* m = env->get_term_manager();
  const Term_* a = atom(*env, "a");
  const Term_* b = atom(*env, "b");
  env->push_backtrack_point();
  env->assert_formula(m->make_not(a));
  // The answer 0 requires the point's label to be assumed together with the caller's a; without it
  // the guarded "not a" would be inactive and the check would pass.
  EXPECT_EQ(env->check_with_assumptions({lit(a, false)}), 0) << "the guarded formula holds";
  env->assert_formula(m->get_false_term());
  // The assumption b has nothing to do with the conflict: the false formula under the open point
  // decides the answer alone, and the pop below has to take it away again.
  EXPECT_EQ(env->check_with_assumptions({lit(b, false)}), 0);
  env->pop_backtrack_point();
  EXPECT_EQ(env->check_with_assumptions({lit(a, false)}), 1);
}

TEST_F(EnvironmentTest, AnAssumedConstantStaysInItsModel) {
  auto env = make([](Configuration& c) { c.model_generation = true; });
  TermManager* m = env->get_term_manager();
  const Term_* p = atom(*env, "p");
  const Term_* q = atom(*env, "q");
  // Checked on an empty stack, so p reaches the engine only through the assumption. The later
  // formulas force p to false, the opposite of what was assumed, so neither the old value nor the
  // assumption may linger.
  EXPECT_EQ(env->check_with_assumptions({lit(p, false)}), 1);
  // A top-level definition of the assumed constant, asserted later.
  env->assert_formula(m->make_iff(p, q));
  env->assert_formula(m->make_not(q));
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(env->get_model_value(p), m->get_false_term());
  EXPECT_EQ(env->get_model_value(q), m->get_false_term());
}

// A constant the top-level propagation defined is assumed through its
// definition: the atoms of the definition need their values in both
// polarities, although the formulas hold them in one only.
TEST_F(EnvironmentTest, AnAssumedDefinedConstantKeepsItsDefinitionsValue) {
  auto env = make([](Configuration& c) { c.model_generation = true; });
  TermManager* m = env->get_term_manager();
  const Term_* p = atom(*env, "p");
  const Term_* q = atom(*env, "q");
  const Type* I = m->get_int_type();
  const Term_* z = m->make_constant(env->declare_function("z", I));
  const Symbol* pr = env->declare_function("pr", m->get_function_type({I}, m->get_bool_type()));
  const Term_* pz = m->make_uninterpreted_function(pr, {z});
  env->assert_formula(m->make_iff(p, pz));
  env->assert_formula(m->make_or(q, p));
  // Assuming p false has to make pr(z) false through the equivalence, and then the clause "q or p"
  // forces q. All three model values follow from this one assumption.
  EXPECT_EQ(env->check_with_assumptions({lit(p, true)}), 1);
  EXPECT_EQ(env->get_model_value(p), m->get_false_term());
  EXPECT_EQ(env->get_model_value(pz), m->get_false_term());
  EXPECT_EQ(env->get_model_value(q), m->get_true_term());
}

TEST_F(EnvironmentTest, EncodingAfterAResetRecordsInTheLiveRewriteStack) {
  // The encoder's rewrites of a term if-then-else go to the rewrite stack
  // of the components now in place, also after resets.
  auto env = make([](Configuration& c) {
    c.model_generation = true;
    c.interpolation = true;
    c.preprocessor.interpolation_ite_elimination = true;
  });
  TermManager* m = env->get_term_manager();
  const Term_* p = atom(*env, "p");
  const Term_* x = m->make_constant(env->declare_function("x", m->get_int_type()));
  const Term_* y = m->make_constant(env->declare_function("y", m->get_int_type()));
  for (int round = 0; round < 3; ++round) {
    env->set_interpolation_group(env->new_interpolation_group());
    const Term_* ite = m->make_term_ite(p, x, y);
    // If p held, the if-then-else would be x, needing x >= 3 against the bound x <= 1 below. So p
    // must be false and y at least 3 in every round.
    env->assert_formula(m->make_leq(m->make_number(3), ite));
    env->assert_formula(m->make_leq(x, m->make_number(1)));
    EXPECT_EQ(env->check(), 1);
    EXPECT_EQ(env->get_model_value(p), m->get_false_term());
    // This atom is not asserted on its own; its value has to follow from the if-then-else choosing
    // y.
    EXPECT_EQ(env->get_model_value(m->make_leq(m->make_number(3), y)), m->get_true_term());
    // Drops the formulas but not the declared constants: p, x and y are used again in the next
    // round, with a newly created interpolation group.
    env->reset_assertions();
  }
}

TEST_F(EnvironmentTest, ResetAndExternalSolverGuard) {
  auto env = make();
  env->assert_formula(atom(*env, "a"));
  env->push_backtrack_point();
  EXPECT_EQ(env->check(), 1);
  // The engine can be exchanged only while no formula is on the stack; the null argument does not
  // matter, since the guard's error comes first.
  EXPECT_EQ(error_of([&] { env->set_external_solver(nullptr); }),
            "can't set external solver, assertion stack is not empty");
  env->reset_assertions();
  EXPECT_TRUE(env->get_assertion_stack().empty());
  EXPECT_EQ(env->num_backtrack_points(), 0u);
  // The reset also clears the last answer, back to undecided. The check after it runs on an empty
  // stack and is satisfiable.
  EXPECT_EQ(env->get_status(), -1);
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(error_of([&] { env->add_preferred_for_branching(env->get_term_manager()->get_true_term(), l_True); }),
            "only Boolean constants can be set as preferred for branching");

  // On an empty stack the engine becomes a hook over the outside engine,
  // which hears of every later reset.
  struct CountingEngine : dpll::ExternalDpllInterface {
    bool add_clause(const std::vector<int>&, bool, bool) override { return true; }
    bool solve(const std::vector<int>&, std::vector<int>&) override { return true; }
    int model_value(int) override { return 0; }
    void set_decision_var(int, bool) override {}
    void set_frozen(int, bool) override {}
    int new_var(bool, bool) override { return ++vars; }
    void enqueue_assignment(int) override {}
    void remove_clauses_containing(int) override {}
    void reset_interface() override { ++resets; }
    void set_callback_sink(dpll::DpllCallbackEvents*) override {}
    int vars = 0, resets = 0;
  } outside;
  // This reset happens before the outside engine is installed and is not counted. The expected
  // single reset is therefore the one after set_external_solver, which itself must not reset the
  // engine.
  env->reset_assertions();
  env->set_external_solver(&outside);
  EXPECT_NE(dynamic_cast<ExternalDpllEngineHook*>(env->get_dpll()), nullptr);
  env->reset_assertions();
  EXPECT_EQ(outside.resets, 1);
  // Checked again because a reset has to leave a hook in place, not fall back to the built-in
  // engine.
  EXPECT_NE(dynamic_cast<ExternalDpllEngineHook*>(env->get_dpll()), nullptr);
}

}  // namespace
}  // namespace zolt::testutil
