// The top-level propagator: substitution across the formula and into later
// formulas, cycles, conflicts, deferred partial values, protection, rewrite
// steps and their undo, the iteration limit, and the state left after an
// interruption.

#include "preprocessing_test_util.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/rewriting/tpsubstitutions.h"

#include <sstream>

namespace zolt {
namespace {

class ToplevelTest : public testutil::PropagatorTest {
 protected:
  const Term_* F(const Term_* t) { return m.make_uninterpreted_function(f, {t}); }
  const Term_* G(const Term_* t) { return m.make_uninterpreted_function(g, {t}); }
  std::vector<const Term_*> steps(const RewriteStack& st) {
    std::vector<const Term_*> out;
    for (RewriteStep* s : st) {
      out.push_back(s->src());
    }
    return out;
  }

  RewriteStack stack;
  ToplevelPropagator tp{&m, &stack, false, true, true};
};

TEST_F(ToplevelTest, DefinitionIsSubstitutedAndRecorded) {
  const Term_* r = tp(m.make_and(m.make_equal(x, num(3)), gt(F(x), num(0))), 0);
  EXPECT_EQ(r, gt(F(num(3)), num(0)));
  ASSERT_EQ(steps(stack), std::vector<const Term_*>{x});
  EXPECT_EQ((*stack.begin())->dst(), num(3));
  EXPECT_FALSE((*stack.begin())->is_adhoc());
  EXPECT_EQ(tp.get_substitution(x), num(3));
  EXPECT_EQ(tp.get_substitution(y), nullptr);
  // Later formulas see the substitution too.
  EXPECT_EQ(tp(m.make_leq(x, y), 0), m.make_leq(num(3), y));
}

TEST_F(ToplevelTest, CyclesCostOneVariable) {
  // Numbering starts from the last candidate, y, which is found in
  // progress and erased: x := f(y) stays.
  const Term_* first = m.make_equal(x, F(y));
  const Term_* second = m.make_equal(y, G(x));
  const Term_* r = tp(m.make_and(first, second), 0);
  EXPECT_EQ(r, m.make_equal(y, G(F(y))));
  EXPECT_EQ(steps(stack), std::vector<const Term_*>{x});

  // A variable defined through itself stays as it is.
  ToplevelPropagator other(&m, nullptr, false, true, true);
  const Term_* self = m.make_equal(z, F(z));
  EXPECT_EQ(other(self, 0), self);
  EXPECT_FALSE(other.is_substituted(z));
}

TEST_F(ToplevelTest, ConflictingDefinitionsGiveFalse) {
  const Term_* first = m.make_equal(x, num(3));
  const Term_* second = m.make_equal(x, num(4));
  EXPECT_EQ(tp(m.make_and(first, second), 0), m.get_false_term());
  EXPECT_EQ(tp.get_substitution(x), num(3));
}

TEST_F(ToplevelTest, IterationLimit) {
  // p must be substituted before x = 3 shows up at the top level.
  const Term_* p = cnst("p", B);
  const Term_* in = m.make_and(p, m.make_and(m.make_or(m.make_not(p), m.make_equal(x, num(3))), gt(F(x), num(0))));
  ToplevelPropagator once(&m, nullptr, false, true, true);
  EXPECT_EQ(once(in, 1), m.make_and(m.make_equal(x, num(3)), gt(F(x), num(0))));
  for (int limit : {0, -1}) {
    ToplevelPropagator full(&m, nullptr, false, true, true);
    EXPECT_EQ(full(in, limit), gt(F(num(3)), num(0))) << limit;
  }
}

TEST_F(ToplevelTest, LinearRuleOnlyInTheFirstIteration) {
  // The linear equation reaches the top level in the second iteration,
  // when the expensive rule is no longer tried; a new call tries it again.
  const Term_* p = cnst("p", B);
  const Term_* linear = m.make_equal(m.make_plus(x, m.make_times(num(2), y)), num(3));
  const Term_* r = tp(m.make_and(p, m.make_or(m.make_not(p), linear)), 0);
  EXPECT_EQ(r, linear);
  EXPECT_FALSE(tp.is_substituted(x));
  EXPECT_EQ(tp(m.make_equal(m.make_plus(z, m.make_times(num(2), y)), num(3)), 0), m.get_true_term());
  EXPECT_TRUE(tp.is_substituted(z));
}

TEST_F(ToplevelTest, ProtectedVariableStaysButMayBeAValue) {
  tp.set_protected(x);
  EXPECT_EQ(tp(m.make_and(m.make_equal(x, y), gt(F(y), num(0))), 0), gt(F(x), num(0)));
  EXPECT_FALSE(tp.is_substituted(x));
  EXPECT_EQ(tp.get_substitution(y), x);
}

TEST_F(ToplevelTest, PartialValueIsConjoinedBackAndProtected) {
  const Term_* r = cnst("r", R);
  const Term_* s = cnst("s", R);
  const Term_* t = cnst("t", R);
  const Term_* quotient = m.make_divide(s, t);
  ToplevelPropagator partial(&m, &stack, true, true, true);
  const Term_* h = m.make_leq(r, num(1));
  const Term_* out = partial(m.make_and(m.make_equal(r, quotient), h), 0);
  EXPECT_EQ(out, m.make_and(m.make_leq(quotient, num(1)), m.make_equal(r, quotient)));
  EXPECT_TRUE(partial.is_protected(r));
  EXPECT_FALSE(partial.is_substituted(r));
  EXPECT_TRUE(stack.begin() == stack.end());

  // Without the division flag the quotient counts as total.
  ToplevelPropagator total(&m, nullptr, true, true, false);
  EXPECT_EQ(total(m.make_and(m.make_equal(r, quotient), h), 0), m.make_leq(quotient, num(1)));
}

TEST_F(ToplevelTest, EarlierVariablesKeepTheirDefinitionAsConstraint) {
  const Term_* first = gt(F(x), num(0));
  EXPECT_EQ(tp(first, 0), first);
  // x occurred in the first formula: eliminating it now must not lose
  // the link between the two.
  EXPECT_EQ(tp(m.make_equal(x, num(3)), 0), m.make_equal(x, num(3)));
  EXPECT_TRUE(tp.is_substituted(x));

  // Variables first seen under a popped backtrack point are forgotten.
  tp.push_backtrack_point();
  tp(gt(F(y), num(0)), 0);
  tp.pop_backtrack_point();
  EXPECT_EQ(tp(m.make_equal(y, num(5)), 0), m.get_true_term());
}

TEST_F(ToplevelTest, PopOfTheRewriteStackUndoesSubstitutions) {
  tp(m.make_equal(x, num(3)), 0);
  stack.push_backtrack_point();
  tp.push_backtrack_point();
  tp(m.make_equal(y, num(4)), 0);
  EXPECT_TRUE(tp.is_substituted(y));
  stack.pop_backtrack_point();
  tp.pop_backtrack_point();
  EXPECT_FALSE(tp.is_substituted(y));
  EXPECT_TRUE(tp.is_substituted(x));
  EXPECT_EQ(tp(m.make_leq(x, y), 0), m.make_leq(num(3), y));
}

// Proposes x := 4 for every Boolean variable q: a second definition of a
// variable that is already substituted.
class RedefineX : public ToplevelPropagator::subst_check_fun {
 public:
  RedefineX(const Term_* x, const Term_* q, const Term_* v) : x_(x), q_(q), v_(v) {}
  using subst_check_fun::operator();
  bool operator()(ToplevelPropagator*, TermManager*, const Term_* atom, const Term_** var,
                  const Term_** value) override {
    if (atom != q_) {
      return false;
    }
    *var = x_;
    *value = v_;
    return true;
  }
  std::string get_signature() override { return "RedefineX"; }

 private:
  const Term_* x_;
  const Term_* q_;
  const Term_* v_;
};

TEST_F(ToplevelTest, SecondDefinitionKeepsTheFirstAndIsLogged) {
  const Term_* q = cnst("q", B);
  ToplevelPropagator p(&m, &stack, false, false, true);
  p.register_substitution(SymbolTag::EQ, new tpsubst::EqSubst());
  p.register_substitution(SymbolTag::UNKNOWN, new RedefineX(x, q, num(4)));
  Logger logger;
  std::ostringstream out;
  logger.set_stream(out);
  logger.set_verbosity(2);
  logger.enable_section("TOPLEVELPROP");
  p.set_logger(&logger);

  EXPECT_EQ(p(m.make_equal(x, num(3)), 0), m.get_true_term());
  testing::internal::CaptureStdout();
  // x := 4 contradicts x := 3: the formula must become false rather than
  // silently redefine x.
  EXPECT_EQ(p(m.make_and(q, gt(y, num(0))), 0), m.get_false_term());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(p.get_substitution(x), num(3));
  EXPECT_EQ(steps(stack), std::vector<const Term_*>{x});
  EXPECT_NE(out.str().find("TOPLEVELPROP - BAD: x"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("TOPLEVELPROP - PREVIOUS SUBST:\nx --> 3"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("TOPLEVELPROP - iter: 0"), std::string::npos);
}

class ThrowAfter : public TerminationTest {
 public:
  explicit ThrowAfter(int n) : left_(n) {}
  bool operator()() const override {
    if (--left_ < 0) {
      throw terminated();
    }
    return false;
  }

 private:
  mutable int left_;
};

TEST_F(ToplevelTest, InterruptionRestoresSwitchesAndLeavesNoState) {
  const Term_* r = cnst("r", R);
  const Term_* quotient = m.make_divide(cnst("s", R), cnst("t", R));
  ToplevelPropagator p(&m, &stack, true, true, true);
  const Term_* in = m.make_and(m.make_equal(r, quotient), m.make_leq(r, num(1)));
  ThrowAfter stop(3);
  p.set_termination_test(&stop);
  EXPECT_THROW(p(in, 0), TerminationTest::terminated);
  EXPECT_TRUE(m.typecheck_enabled());
  EXPECT_TRUE(m.simplify_enabled());
  EXPECT_TRUE(stack.begin() == stack.end());

  // The next call starts clean: no deferred equation of the interrupted
  // one is conjoined, and the occurrence check works again.
  p.set_termination_test(nullptr);
  EXPECT_EQ(p(m.make_leq(x, num(2)), 0), m.make_leq(x, num(2)));
  EXPECT_TRUE(p.occurs(x, F(x), false));
  EXPECT_FALSE(p.occurs(y, F(x), false));
}

TEST_F(ToplevelTest, OccursUsesIdsAndRanges) {
  const Term_* deep = F(m.make_plus(G(x), F(y)));
  EXPECT_TRUE(tp.occurs(x, deep, false));
  EXPECT_TRUE(tp.occurs(y, deep, false));
  EXPECT_TRUE(tp.occurs(x, deep, true));
  const Term_* late = cnst("late", I);
  EXPECT_FALSE(tp.occurs(late, deep, false));  // older than late
  EXPECT_FALSE(tp.occurs(z, deep, false));
  // The cached intervals of the first walks must not hide a later hit.
  EXPECT_TRUE(tp.occurs(x, m.make_plus(deep, late), false));
  EXPECT_TRUE(tp.occurs(late, m.make_plus(deep, late), false));
}

}  // namespace
}  // namespace zolt
