// Polarity records: propagation through the connectives, widening, undo at
// backtrack points, the disabled state and the type check of queries.

#include "smt/terms/polaritychecker.h"
#include "smt/terms/term_test_util.h"

namespace zolt {
namespace {

class PolarityTest : public testutil::TermManagerTest {
 protected:
  PolarityChecker pc{&m};
  const Term_* a = cnst("a", B);
  const Term_* b = cnst("b", B);
  const Term_* c = cnst("c", B);
};

TEST_F(PolarityTest, ConnectivesPassPolarityDown) {
  const Term_* nb = m.make_not(b);
  const Term_* f = m.make_and(a, nb);
  pc.add_formula(f);
  EXPECT_EQ(pc(a), POLARITY_POSITIVE);
  EXPECT_EQ(pc(b), POLARITY_NEGATIVE);
  EXPECT_EQ(pc(f), POLARITY_POSITIVE);
  EXPECT_EQ(pc(nb), POLARITY_POSITIVE);
  EXPECT_EQ(pc(c), POLARITY_NONE);

  // Both sides of an equivalence occur both ways, and so does everything
  // below them, even terms already recorded with one polarity.
  const Term_* x = cnst("x", B);
  pc.add_formula(m.make_iff(c, m.make_or(x, m.make_not(a))));
  EXPECT_EQ(pc(c), POLARITY_BOTH);
  EXPECT_EQ(pc(x), POLARITY_BOTH);
  EXPECT_EQ(pc(a), POLARITY_BOTH);
  EXPECT_EQ(pc(b), POLARITY_NEGATIVE);
}

TEST_F(PolarityTest, WideningIsDescendedAgain) {
  // (not (or a b)) first gives a and b negative; then (or a b) positive
  // must widen the shared disjunction and walk below it once more.
  const Term_* ab = m.make_or(a, b);
  pc.add_formula(m.make_not(ab));
  EXPECT_EQ(pc(a), POLARITY_NEGATIVE);
  pc.add_formula(m.make_or(ab, c));
  EXPECT_EQ(pc(ab), POLARITY_BOTH);
  EXPECT_EQ(pc(a), POLARITY_BOTH);
  EXPECT_EQ(pc(b), POLARITY_BOTH);
  EXPECT_EQ(pc(c), POLARITY_POSITIVE);
}

TEST_F(PolarityTest, PopUndoesBackToTheMark) {
  pc.add_formula(a);
  pc.push_backtrack_point();
  pc.add_formula(m.make_not(a));
  pc.add_literal(b, true);
  EXPECT_EQ(pc(a), POLARITY_BOTH);
  EXPECT_EQ(pc(b), POLARITY_NEGATIVE);
  pc.push_backtrack_point();
  pc.add_literal(b, false);
  EXPECT_EQ(pc(b), POLARITY_BOTH);
  pc.pop_backtrack_point();
  EXPECT_EQ(pc(b), POLARITY_NEGATIVE);
  pc.pop_backtrack_point();
  EXPECT_EQ(pc(a), POLARITY_POSITIVE);
  EXPECT_EQ(pc(b), POLARITY_NONE);
  // A literal already covered records nothing, so a pop has nothing to undo.
  pc.add_literal(a, false);
  pc.push_backtrack_point();
  pc.add_literal(a, false);
  pc.pop_backtrack_point();
  EXPECT_EQ(pc(a), POLARITY_POSITIVE);
}

TEST_F(PolarityTest, LiteralsAreRecordedAlone) {
  pc.add_literal(m.make_and(a, b), true);
  EXPECT_EQ(pc(m.make_and(a, b)), POLARITY_NEGATIVE);
  EXPECT_EQ(pc(a), POLARITY_NONE);
}

TEST_F(PolarityTest, DisabledCheckerRecordsNothingButAnswers) {
  pc.add_formula(a);
  pc.set_enabled(false);
  EXPECT_FALSE(pc.enabled());
  pc.add_formula(m.make_not(a));
  pc.add_literal(b, true);
  EXPECT_EQ(pc(a), POLARITY_POSITIVE);
  EXPECT_EQ(pc(b), POLARITY_NONE);
}

TEST_F(PolarityTest, NonBooleanQueryThrows) {
  const Term_* r = cnst("r", R);
  pc.add_formula(m.make_leq(r, m.make_number(1)));
  EXPECT_EQ(testutil::error_of<PolarityChecker::error>([&] { pc(r); }),
            "polarity information is meaningful only for terms of type Bool");
  EXPECT_EQ(pc(m.make_leq(r, m.make_number(1))), POLARITY_POSITIVE);
}

}  // namespace
}  // namespace zolt
