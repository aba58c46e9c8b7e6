// Linear terms: constant truth, difference shape, the relation tables and
// the text form.

#include "smt/theory/la/linearterm.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>
namespace zolt::la {
namespace {

// Entries are (coefficient, variable) pairs, so {2, 3} stands for 2*x3. The term and negated
// fields keep their defaults.
LinearTerm lt_make(std::vector<std::pair<long, int>> entries, LinearTerm::op r, long rhs) {
  LinearTerm t;
  for (auto [k, v] : entries) {
    t.lhs.add_var(QNumber(k), v);
  }
  t.relation = r;
  t.rhs = QNumber(rhs);
  return t;
}

TEST(LinearTerm, ConstantTruth) {
  using L = LinearTerm;
  struct Case {
    L::op r;
    long rhs;
    bool t, f;
  };
  // With no variables the left side is 0, so LT with rhs 1 reads 0 < 1 and is true. NONE is
  // neither true nor false, whatever its rhs.
  const Case cases[] = {
      {L::LE, 0, true, false},  {L::LT, 0, false, true},  {L::LT, 1, true, false},    {L::EQ, 0, true, false},
      {L::EQ, 2, false, true},  {L::NEQ, 2, true, false}, {L::GE, 0, true, false},    {L::GE, 1, false, true},
      {L::GT, -1, true, false}, {L::GT, 0, false, true},  {L::NONE, 0, false, false}, {L::NONE, 3, false, false},
  };
  for (const Case& c : cases) {
    LinearTerm t = lt_make({}, c.r, c.rhs);
    EXPECT_EQ(t.is_true(), c.t) << t;
    EXPECT_EQ(t.is_false(), c.f) << t;
    // One variable is enough to leave the truth open, so both queries must answer no.
    LinearTerm with_var = lt_make({{1, 1}}, c.r, c.rhs);
    EXPECT_FALSE(with_var.is_true());
    EXPECT_FALSE(with_var.is_false());
  }
}

TEST(LinearTerm, DifferenceShape) {
  struct Case {
    std::vector<std::pair<long, int>> entries;
    bool dl;
  };
  // A difference has one variable or two, with coefficients of 1 or -1, and two must have opposite
  // signs: x1 - x4 qualifies, x1 + x4 does not. An empty left side is no difference either.
  const Case cases[] = {
      {{{-1, 3}}, true}, {{{1, 1}, {-1, 4}}, true},  {{{-1, 1}, {1, 4}}, true},          {{{1, 1}, {1, 4}}, false},
      {{{2, 1}}, false}, {{{1, 1}, {-2, 4}}, false}, {{{1, 1}, {-1, 2}, {1, 3}}, false}, {{}, false},
  };
  for (const Case& c : cases) {
    LinearTerm t = lt_make(c.entries, LinearTerm::LE, 0);
    EXPECT_EQ(t.is_dl(), c.dl) << t;
  }
}

TEST(LinearTerm, RelationTables) {
  using L = LinearTerm;
  // The three arrays are read in parallel by index. Inverting negates the relation (< becomes >=),
  // while flipping swaps its sides (< becomes >).
  const L::op all[] = {L::NONE, L::LT, L::LE, L::EQ, L::NEQ, L::GE, L::GT};
  const L::op inverted[] = {L::NONE, L::GE, L::GT, L::NEQ, L::EQ, L::LT, L::LE};
  const L::op flipped[] = {L::EQ, L::GT, L::GE, L::EQ, L::NEQ, L::LE, L::LT};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(L::invert_op(all[i]), inverted[i]);
    EXPECT_EQ(L::invert_op(L::invert_op(all[i])), all[i]);
    EXPECT_EQ(L::flip_op(all[i]), flipped[i]);
    // NONE flips to EQ, and EQ flips to itself, so flipping twice does not lead back to NONE.
    if (all[i] != L::NONE) {
      EXPECT_EQ(L::flip_op(L::flip_op(all[i])), all[i]);
    }
  }
  // Values outside the enum fall back to EQ in both tables.
  EXPECT_EQ(L::invert_op(static_cast<L::op>(9)), L::EQ);
  EXPECT_EQ(L::flip_op(static_cast<L::op>(-5)), L::EQ);
}

TEST(LinearTerm, TextAndCopies) {
  LinearTerm a = lt_make({{2, 3}}, LinearTerm::LE, 5);
  a.lhs.add_var(QNumber(-1, 2), 7);
  EXPECT_EQ(a.to_str(), "2*x3 + -1/2*x7 <= 5");
  EXPECT_EQ(lt_make({{1, 1}, {-1, 2}}, LinearTerm::NEQ, 0).to_str(), "!(1*x1 + -1*x2 = 0)");
  EXPECT_EQ(lt_make({{1, 4}}, LinearTerm::NONE, -3).to_str(), "1*x4 ? -3");
  // An empty left side prints as nothing, which leaves the space before the relation.
  EXPECT_EQ(lt_make({}, LinearTerm::GT, 2).to_str(), " > 2");
  std::ostringstream out;
  out << lt_make({{1, 2}}, LinearTerm::GE, 1);
  EXPECT_EQ(out.str(), "1*x2 >= 1");

  LinearTerm b;
  EXPECT_EQ(b.term, nullptr);
  EXPECT_FALSE(b.negated);
  EXPECT_EQ(b.relation, LinearTerm::NONE);
  b.lhs.add_const(QNumber(4));
  {
    // The copy must own its constant: adding 1 gives 5 in c, and b must still hold 4 after c has
    // been changed and destroyed.
    LinearTerm c = b;
    c.lhs.add_const(QNumber(1));
    EXPECT_EQ(c.lhs.get_const(), QNumber(5));
  }
  EXPECT_EQ(b.lhs.get_const(), QNumber(4));
}

}  // namespace
}  // namespace zolt::la
