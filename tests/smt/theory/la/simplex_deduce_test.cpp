// The simplex solver's implications (trivial and range, with reasons and
// proofs, undone on pop), disequality repair, models and values,
// statistics and the SMT-LIB dump, and the constraint mapper.

#include "smt/theory/la/constraintmapper.h"
#include "smt/theory/la/simplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace zolt::la {
namespace {

DNumber sd_d(long c, int k = 0) { return DNumber(QNumber(c), k); }

// basic = sum of terms.
Equation sd_row(int basic, std::vector<std::pair<int, long>> terms) {
  Equation e;
  for (auto& [v, c] : terms) {
    e.add_var(QNumber(c), v);
  }
  e.add_var(QNumber(-1L), basic);
  e.change_basic_var(basic);
  return e;
}

// The valid implications as (constraint, reason).
std::vector<std::pair<int, std::vector<int>>> sd_implied(const Solver& s) {
  std::vector<std::pair<int, std::vector<int>>> out;
  for (std::size_t i = 0; i < s.num_implications_; ++i) {
    out.emplace_back(s.implications_[i].first, s.implications_[i].second.reason);
  }
  return out;
}

bool sd_flag(Solver& s, int c, uint8_t f) { return (s.constraints_.find(c)->second.flags & f) != 0; }

using SdImpls = std::vector<std::pair<int, std::vector<int>>>;

TEST(SimplexImplications, ABoundImpliesWeakerBoundsAndDisequalitiesUntilPopped) {
  Solver s(false, 0);
  s.deduction_level_ = 2;
  s.tell_lower_bound(1, 1, sd_d(3));
  s.tell_lower_bound(2, 1, sd_d(5));
  s.tell_upper_bound(3, 1, sd_d(2));
  s.tell_diseq_bound(4, 1, sd_d(4));
  ASSERT_TRUE(s.push_constraint(2));
  EXPECT_EQ(sd_implied(s), (SdImpls{{1, {2}}, {4, {2}}}));
  EXPECT_TRUE(sd_flag(s, 1, RangeConstraint::IMPLIED));
  EXPECT_FALSE(sd_flag(s, 3, RangeConstraint::IMPLIED));
  // Pushing an implied constraint later costs a stack entry and nothing
  // else.
  ASSERT_TRUE(s.push_constraint(1));
  EXPECT_EQ(s.constraint_stack_.back(), std::make_pair(1, -1));
  EXPECT_EQ(s.var_bounds[1].size(), 2u);
  s.implications_reported_ = 2;
  s.pop_constraint();
  s.pop_constraint();
  EXPECT_EQ(s.num_implications_, 0u);
  EXPECT_EQ(s.implications_reported_, 0u);
  EXPECT_FALSE(sd_flag(s, 1, RangeConstraint::IMPLIED));
  EXPECT_FALSE(sd_flag(s, 4, RangeConstraint::IMPLIED));
  // The slots are reused: pushing again allocates no new entry.
  ASSERT_TRUE(s.push_constraint(2));
  EXPECT_EQ(s.implications_.size(), 2u);
  EXPECT_EQ(sd_implied(s), (SdImpls{{1, {2}}, {4, {2}}}));
}

// A variable with many bounds of both sides (strict ones among them, told
// in a scrambled order, one retracted), pushed in another scrambled
// order: every push that tightens its side's bound implies exactly the
// weaker free constraints of that side not implied yet, in the order
// they were told (brute force over the told constraints).
TEST(SimplexImplications, ManyBoundsOfOneVariableImplyTheWeakerOnesInToldOrder) {
  Solver s(false, 0);
  s.deduction_level_ = 2;
  struct Told {
    int id;
    bool upper;
    DNumber bound;
  };
  std::vector<Told> told;
  for (int i = 0; i < 24; ++i) {
    const long c = (i * 7) % 12;
    const int k = i % 3 == 0 ? (i % 2 == 0 ? -1 : 1) : 0;
    // Every lower bound below every upper one: no push conflicts.
    told.push_back({i + 1, i % 2 == 0, sd_d(i % 2 == 0 ? c : c - 20, k)});
    if (told.back().upper) {
      s.tell_upper_bound(i + 1, 1, told.back().bound);
    } else {
      s.tell_lower_bound(i + 1, 1, told.back().bound);
    }
  }
  // The last one told goes again.
  s.retract_bound(24);
  told.pop_back();
  std::vector<int> uppers, lowers;
  for (const Told& t : told) {
    (t.upper ? uppers : lowers).push_back(t.id);
  }
  // Pushed in a scrambled order: some pushes tighten the bound in force
  // and imply several constraints at once, others change nothing.
  std::vector<int> pushes;
  for (const std::vector<int>* side : {&uppers, &lowers}) {
    for (std::size_t i = 0; i < side->size(); ++i) {
      pushes.push_back((*side)[(i * 5 + 3) % side->size()]);
    }
  }
  std::set<int> pushed, implied;
  const DNumber* in_force[2] = {nullptr, nullptr};  // lower, upper
  for (int p : pushes) {
    const Told& q = told[static_cast<std::size_t>(p - 1)];
    const std::size_t before = s.num_implications_;
    const DNumber*& cur = in_force[q.upper ? 1 : 0];
    const bool tighter = !cur || (q.upper ? cmp(q.bound, *cur) < 0 : cmp(q.bound, *cur) > 0);
    ASSERT_TRUE(s.push_constraint(p));
    pushed.insert(p);
    SdImpls expected;
    if (tighter) {
      cur = &q.bound;
      for (const Told& t : told) {
        const int d = cmp(q.bound, t.bound);
        if (t.id != p && t.upper == q.upper && !pushed.count(t.id) && !implied.count(t.id) &&
            (q.upper ? d <= 0 : d >= 0)) {
          expected.push_back({t.id, {p}});
        }
      }
    }
    for (const auto& e : expected) {
      implied.insert(e.first);
    }
    SdImpls got = sd_implied(s);
    got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(got, expected) << "push of " << p;
  }
}

TEST(SimplexImplications, WithProofsAnEqualityImpliesBoundsByItsMatchingHalf) {
  Solver s(true, 0);
  s.deduction_level_ = 2;
  s.tell_equal_bound(1, 1, sd_d(4));
  s.tell_lower_bound(2, 1, sd_d(3));
  s.tell_diseq_bound(3, 1, sd_d(5));
  s.tell_upper_bound(4, 1, sd_d(6));
  s.tell_equal_bound(5, 1, sd_d(4));
  ASSERT_TRUE(s.push_constraint(1));
  // The lower-half push implies the upper bound, the upper half the lower
  // bound; neither the disequality nor the other equality.
  EXPECT_EQ(sd_implied(s), (SdImpls{{4, {1}}, {2, {1}}}));
  ASSERT_EQ(s.implication_proofs_.size(), 2u);
  auto* imp = dynamic_cast<LaCombImp*>(s.implication_proofs_[1].second);
  ASSERT_NE(imp, nullptr);
  EXPECT_EQ(imp->constraint, 2);
  auto* h = dynamic_cast<LaHyp*>(imp->premise);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::make_pair(h->constraint, h->eq_side), std::make_pair(1, 1));
  EXPECT_EQ(s.hyp_proofs_.find(-1)->second, h);
  proof::Proof* p = s.get_implication_proof(2);
  EXPECT_EQ(p, imp);
  proof::release(p);
  s.implications_reported_ = 1;
  p = s.get_implication_proof(-1);
  EXPECT_EQ(p, s.implication_proofs_[0].second);
  proof::release(p);
  // One hypothesis per half, shared.
  LaHyp* a = s.get_or_create_hyp_proof(1, true);
  const int before = a->refcount;
  LaHyp* b = s.get_or_create_hyp_proof(1, true);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->refcount, before + 1);
  proof::release(a);
  proof::release(b);
  s.pop_constraint();
  EXPECT_TRUE(s.implication_proofs_.empty());
  EXPECT_EQ(s.get_implication_proof(2), nullptr);
}

TEST(SimplexImplications, DeductionLevelZeroRecordsNothing) {
  Solver s(false, 0);
  s.tell_lower_bound(1, 1, sd_d(3));
  s.tell_lower_bound(2, 1, sd_d(5));
  ASSERT_TRUE(s.push_constraint(2));
  EXPECT_EQ(s.num_implications_, 0u);
}

// b = x + y with 0 <= x <= 1 and 2 <= y <= 3 pushed; b's constraints
// told only.
struct SdRangeFixture {
  explicit SdRangeFixture(bool proofs) : s(proofs, 0) {
    s.deduction_level_ = 2;
    s.tell_equation(100, sd_row(3, {{1, 1}, {2, 1}}));
    s.tell_lower_bound(1, 1, sd_d(0));
    s.tell_upper_bound(2, 1, sd_d(1));
    s.tell_lower_bound(3, 2, sd_d(2));
    s.tell_upper_bound(4, 2, sd_d(3));
    s.tell_lower_bound(5, 3, sd_d(2));  // implied
    s.tell_upper_bound(6, 3, sd_d(5));  // implied
    s.tell_lower_bound(7, 3, sd_d(3));  // not implied
    s.tell_upper_bound(8, 3, sd_d(1));
    for (int c : {1, 2, 3, 4}) {
      EXPECT_TRUE(s.push_constraint(c));
    }
  }
  Solver s;
};

TEST(SimplexImplications, RangeOfARowImpliesBoundsOfItsBasicVariable) {
  SdRangeFixture f(false);
  EXPECT_TRUE(f.s.try_range_implications(3));
  EXPECT_EQ(sd_implied(f.s), (SdImpls{{5, {1, 3}}, {6, {2, 4}}}));
  EXPECT_FALSE(sd_flag(f.s, 7, RangeConstraint::IMPLIED));
  // Reported once: a second call finds nothing new.
  EXPECT_TRUE(f.s.try_range_implications(3));
  EXPECT_EQ(f.s.num_implications_, 2u);
}

TEST(SimplexImplications, RangeConflictListsTheRowAndTheViolatedBoundWithAProof) {
  for (bool proofs : {false, true}) {
    SdRangeFixture f(proofs);
    ASSERT_TRUE(f.s.push_constraint(8));  // b <= 1
    EXPECT_FALSE(f.s.try_range_implications(3));
    EXPECT_TRUE(f.s.in_conflict_);
    EXPECT_EQ(f.s.conflict_, (std::vector<int>{1, 3, 8}));
    // Without a proof the failed check would have none to give: the
    // row's sum b >= 2 against b <= 1.
    EXPECT_EQ(f.s.conflict_proof_ != nullptr, proofs);
    if (proofs) {
      auto* top = dynamic_cast<LaComb*>(f.s.conflict_proof_);
      ASSERT_NE(top, nullptr);
      auto* last = dynamic_cast<LaHyp*>(top->premise2);
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(last->constraint, 8);
    }
  }
}

TEST(SimplexImplications, TheCheckExaminesRowsWhoseEntriesMovedAndPopsUndoThem) {
  SdRangeFixture f(true);
  // y >= 2 moved y, so b's row is examined at the end of the check.
  ASSERT_TRUE(f.s.check(false));
  EXPECT_EQ(sd_implied(f.s), (SdImpls{{5, {1, 3}}, {6, {2, 4}}}));
  ASSERT_EQ(f.s.implication_proofs_.size(), 2u);
  f.s.tell_lower_bound(9, 1, sd_d(1));
  ASSERT_TRUE(f.s.push_constraint(9));
  ASSERT_TRUE(f.s.check(false));
  EXPECT_TRUE(sd_flag(f.s, 7, RangeConstraint::IMPLIED));
  EXPECT_EQ(f.s.num_implications_, 3u);
  // Implications found by a check carry the stack height of that check,
  // so popping back to that height drops them too.
  f.s.pop_constraint();
  EXPECT_FALSE(sd_flag(f.s, 7, RangeConstraint::IMPLIED));
  EXPECT_FALSE(sd_flag(f.s, 5, RangeConstraint::IMPLIED));
  EXPECT_EQ(f.s.num_implications_, 0u);
  EXPECT_TRUE(f.s.implication_proofs_.empty());
}

// ---------------------------------------------------------------------------
// Disequality repair, models and values.

struct SdThrowing : TerminationTest {
  bool operator()() const override { throw terminated{}; }
};

// Throws on its n-th call.
struct SdStopAt : TerminationTest {
  explicit SdStopAt(int n) : n(n) {}
  bool operator()() const override {
    if (++calls == n) {
      throw terminated{};
    }
    return false;
  }
  int n;
  mutable int calls = 0;
};

TEST(SimplexModel, InterruptedDisequalityTrialsLeaveNoBoundAndNoValue) {
  // y = x, y >= 0, -5 <= x <= 5, x != 0 with x at 0: the simplex calls
  // the test once, the failing trial below (x <= -delta) a second time,
  // the trial above a third time.
  for (int stop_at : {2, 3}) {
    Solver s(false, 0);
    s.tell_equation(100, sd_row(2, {{1, 1}}));
    s.tell_lower_bound(1, 2, sd_d(0));
    s.tell_upper_bound(2, 1, sd_d(0));
    s.tell_diseq_bound(3, 1, sd_d(0));
    s.tell_upper_bound(4, 1, sd_d(5));
    s.tell_lower_bound(5, 1, sd_d(-5));
    for (int c : {4, 5, 3, 1}) {
      ASSERT_TRUE(s.push_constraint(c));
    }
    SdStopAt stop(stop_at);
    s.termination_test_ = &stop;
    EXPECT_THROW(s.check(false), TerminationTest::terminated);
    EXPECT_EQ(stop.calls, stop_at);
    EXPECT_EQ(s.var_bounds[1].size(), 3u);
    EXPECT_EQ(s.var_bounds[2].size(), 2u);
    EXPECT_EQ(s.cur_beta_[1].to_str(), "<0,0>");
    EXPECT_EQ(s.cur_beta_[2].to_str(), "<0,0>");
    EXPECT_FALSE(s.in_conflict_);
    s.termination_test_ = nullptr;
    EXPECT_TRUE(s.check(false));
    ASSERT_TRUE(s.push_constraint(2));
    EXPECT_FALSE(s.check(false));
    EXPECT_EQ(s.conflict_, (std::vector<int>{1, 2, 3}));
  }
}

TEST(SimplexModel, RepairChoosesASideAndRestoresItsSettingsOnEveryExit) {
  Solver s(false, 0);
  s.deduction_level_ = 2;
  s.tell_lower_bound(1, 1, sd_d(0));
  s.tell_upper_bound(2, 1, sd_d(5));
  s.tell_diseq_bound(3, 1, sd_d(5));
  s.tell_diseq_bound(4, 1, sd_d(0));
  for (int c : {1, 2, 3}) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  ASSERT_TRUE(s.check(false));
  // x at 0: x != 5 holds with x >= 5 + delta impossible only when x is
  // at 5; put x there first.
  DNumber five = sd_d(5);
  ASSERT_TRUE(s.push_lower_bound(1, &five, true));
  ASSERT_TRUE(s.check(true));
  s.var_bounds[1].pop();
  std::vector<int> vars;
  s.adjust_model_for_disequalities(vars, DNumber(0, 1));
  EXPECT_EQ(vars, (std::vector<int>{1}));
  EXPECT_EQ(s.var_bounds[1].top().upper.to_str(), "<5,-1>");
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<5,-1>");
  s.var_bounds[1].pop();
  EXPECT_EQ(s.deduction_level_, 2);
  // The step stays below half of every non-zero delta part of the forms
  // (x is at 5 - delta now).
  Equation f1, f2, f3;
  f1.add_var(QNumber(3L, 2L), 1);    // delta part -3/2: no influence
  f2.add_var(QNumber(-1L, 20L), 1);  // delta part 1/20: step 1/40
  f3.add_var(QNumber(1L), 2);        // delta part 0
  s.adjust_model_for_disequalities({f1, f3}, vars);
  EXPECT_EQ(s.var_bounds[1].top().upper.to_str(), "<5,-1>");
  s.var_bounds[1].pop();
  s.adjust_model_for_disequalities({f1, f2}, vars);
  EXPECT_EQ(s.var_bounds[1].top().upper.to_str(), "<5,-1/40>");
  s.var_bounds[1].pop();
  // An interruption inside the repair leaves no temporary bound and the
  // deduction level as it was.
  const std::size_t height = s.var_bounds[1].size();
  five = sd_d(5);
  ASSERT_TRUE(s.push_lower_bound(1, &five, true));
  ASSERT_TRUE(s.check(true));
  s.var_bounds[1].pop();
  SdThrowing stop;
  s.termination_test_ = &stop;
  EXPECT_THROW(s.adjust_model_for_disequalities(), TerminationTest::terminated);
  EXPECT_EQ(s.var_bounds[1].size(), height);
  EXPECT_EQ(s.deduction_level_, 2);
  s.termination_test_ = nullptr;
  s.adjust_model_for_disequalities();
  EXPECT_EQ(s.var_bounds[1].size(), height);
  EXPECT_NE(s.cur_beta_[1].to_str(), "<5,0>");
}

TEST(SimplexModel, RepairBacktracksIntoAnEarlierDisequality) {
  // x in [0, 1 + delta] at 1, x != 1 first and x != 1 + delta second:
  // the first side of x != 1 (x >= 1 + delta) forces x = 1 + delta, where
  // neither side of the second fits, so the search goes back and takes
  // x <= 1 - delta, after which the second holds without a new bound.
  Solver s(false, 0);
  s.tell_lower_bound(1, 1, sd_d(0));
  s.tell_upper_bound(2, 1, sd_d(1, 1));
  s.tell_diseq_bound(3, 1, sd_d(1));
  s.tell_diseq_bound(4, 1, sd_d(1, 1));
  for (int c : {1, 2, 3, 4}) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  DNumber one = sd_d(1);
  ASSERT_TRUE(s.push_lower_bound(1, &one, true));
  ASSERT_TRUE(s.check(true));
  s.var_bounds[1].pop();
  std::vector<int> vars;
  s.adjust_model_for_disequalities(vars, DNumber(0, 1));
  EXPECT_EQ(vars, (std::vector<int>{1}));
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<1,-1>");
  EXPECT_EQ(s.var_bounds[1].top().upper.to_str(), "<1,-1>");
  EXPECT_FALSE(s.in_conflict_);
  s.var_bounds[1].pop();
  // Two disequalities that cannot both hold with their first sides:
  // z in [0, 1] with z != 0 and z != 1 ... both fine strictly inside.
  Solver t(false, 0);
  t.tell_lower_bound(1, 1, sd_d(0));
  t.tell_upper_bound(2, 1, sd_d(1));
  t.tell_diseq_bound(3, 1, sd_d(1));
  t.tell_diseq_bound(4, 1, sd_d(0));
  for (int c : {1, 2, 3, 4}) {
    ASSERT_TRUE(t.push_constraint(c));
  }
  one = sd_d(1);
  ASSERT_TRUE(t.push_lower_bound(1, &one, true));
  ASSERT_TRUE(t.check(true));
  t.var_bounds[1].pop();
  t.adjust_model_for_disequalities();
  EXPECT_GT(cmp(t.cur_beta_[1], DNumber::zero()), 0);
  EXPECT_LT(cmp(t.cur_beta_[1], sd_d(1)), 0);
  EXPECT_EQ(t.var_bounds[1].size(), 3u);
}

TEST(SimplexModel, StrictBoundsGiveAValueStrictlyInside) {
  Solver s(false, 0);
  s.tell_lower_bound(1, 1, sd_d(0, 1));
  s.tell_upper_bound(2, 1, sd_d(1, -1));
  s.tell_lower_bound(3, 2, sd_d(1));
  s.tell_upper_bound(4, 2, sd_d(1));
  s.tell_lower_bound(5, 3, sd_d(1, 1));
  for (int c : {1, 2, 3, 4, 5}) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  ASSERT_TRUE(s.check(false));
  s.build_model({});
  QNumber x, y, z;
  ASSERT_TRUE(s.get_value(1, &x));
  ASSERT_TRUE(s.get_value(2, &y));
  ASSERT_TRUE(s.get_value(3, &z));
  EXPECT_TRUE(QNumber(0L) < x && x < QNumber(1L)) << x;
  // 1 and 1 + delta stay apart.
  EXPECT_TRUE(y == QNumber(1L));
  EXPECT_TRUE(QNumber(1L) < z) << z;
  EXPECT_FALSE(s.get_value(77, &x));
  // With no bounds at all delta is 1.
  Solver t(false, 0);
  t.cur_beta_[1] = sd_d(2, 3);
  t.var_bounds[1];
  t.build_model({});
  ASSERT_TRUE(t.get_value(1, &x));
  EXPECT_TRUE(x == QNumber(5L));
}

TEST(SimplexModel, DeltaIsHalvedUntilValuesAndFalseEquationsStayApart) {
  // x in [delta, 1] at delta: the bounds allow delta = 1, which would make
  // x equal to y = 1 and make the false form x - 1 = 0 true.
  for (bool with_y : {false, true}) {
    Solver s(false, 0);
    s.tell_lower_bound(1, 1, sd_d(0, 1));
    s.tell_upper_bound(2, 1, sd_d(1));
    s.tell_equal_bound(3, 2, sd_d(with_y ? 1 : 7));
    for (int c : {1, 2, 3}) {
      ASSERT_TRUE(s.push_constraint(c));
    }
    ASSERT_TRUE(s.check(false));
    Equation e;
    e.add_var(QNumber(1L), 1);
    e.add_const(QNumber(-1L));
    s.build_model(with_y ? std::vector<Equation>{} : std::vector<Equation>{e});
    QNumber x;
    ASSERT_TRUE(s.get_value(1, &x));
    EXPECT_TRUE(x == QNumber(1L, 2L)) << x;
  }
}

// A derived solver whose delta hook forces delta to 0, so that every pass
// merges distinct values.
struct SdZeroDelta : Solver {
  SdZeroDelta() : Solver(false, 0) {}
  void set_delta_value(QNumber& delta) override { delta = QNumber(0L); }
};

TEST(SimplexModel, AModelThatKeepsMergingValuesIsRefused) {
  SdZeroDelta s;
  s.tell_lower_bound(1, 1, sd_d(0, 1));
  ASSERT_TRUE(s.push_constraint(1));
  ASSERT_TRUE(s.check(false));
  try {
    s.build_model({});
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "build_model: too many iterations");
  }
}

TEST(SimplexImplications, DisequalityTrialsImplyNothing) {
  // x <= 10 and x != 0 with x at 0: the trial x <= -delta succeeds, and
  // must not report the told x <= 5 as implied by the disequality.
  Solver s(false, 0);
  s.deduction_level_ = 2;
  s.tell_upper_bound(1, 1, sd_d(10));
  s.tell_diseq_bound(2, 1, sd_d(0));
  s.tell_upper_bound(3, 1, sd_d(5));
  ASSERT_TRUE(s.push_constraint(1));
  ASSERT_TRUE(s.push_constraint(2));
  EXPECT_TRUE(s.check(false));
  EXPECT_EQ(s.num_implications_, 0u);
  EXPECT_FALSE(sd_flag(s, 3, RangeConstraint::IMPLIED));
  EXPECT_EQ(s.cur_beta_[1].to_str(), "<0,0>");
  EXPECT_EQ(s.var_bounds[1].size(), 2u);
}

TEST(SimplexModel, FloorAndAbstractValues) {
  Solver s(false, 0);
  struct {
    DNumber v;
    long floor;
  } cases[] = {{sd_d(3, -1), 2}, {DNumber(QNumber(5L, 2L), 1), 2}, {sd_d(3, 1), 3}, {sd_d(-3, -1), -4}};
  for (auto& c : cases) {
    s.cur_beta_[1] = c.v;
    QNumber f;
    EXPECT_TRUE(s.get_floor_value(1, &f));
    EXPECT_TRUE(f == QNumber(c.floor)) << c.v.to_str() << " " << f;
  }
  // y = 2z + w with y unconstrained: eliminated at initialisation.
  Solver t(false, 0);
  t.tell_equation(100, sd_row(3, {{1, 2}, {2, 1}}));
  t.tell_lower_bound(1, 1, sd_d(1));
  t.tell_lower_bound(2, 2, sd_d(4, 1));
  ASSERT_TRUE(t.push_constraint(1));
  ASSERT_TRUE(t.push_constraint(2));
  ASSERT_TRUE(t.check(false));
  ASSERT_TRUE(t.tableau_.is_eliminated(3));
  DNumber v;
  ASSERT_TRUE(t.get_abstract_value(3, &v));
  EXPECT_EQ(v.to_str(), "<6,1>");
  EXPECT_TRUE(t.abstract_value_cache_.count(3));
  DNumber w = sd_d(6, 1);
  t.cur_beta_[4] = w;
  EXPECT_TRUE(t.are_equal(3, 4));
  EXPECT_FALSE(t.get_abstract_value(999, &v));
  ASSERT_TRUE(t.check(true));
  EXPECT_FALSE(t.abstract_value_cache_.count(3));
}

// ---------------------------------------------------------------------------
// Statistics and dumps.

TEST(SimplexReports, StatisticsOfEmptyAndFilledTableaus) {
  Solver s(false, 0);
  std::ostringstream out;
  s.print_stats(out);
  EXPECT_EQ(out.str(), "Num of rows in the tableau: 0\nNum of variables: 0\n");
  std::vector<std::pair<std::string, std::string>> st;
  s.get_stats(st);
  EXPECT_EQ(st, (std::vector<std::pair<std::string, std::string>>{{"num tableau rows", "0"},
                                                                  {"num tableau variables", "0"}}));
  // Rows of 3 and 5 entries over 6 variables.
  Solver t(false, 0);
  t.eliminate_unconstrained_ = false;
  t.tell_equation(100, sd_row(5, {{1, 1}, {2, 1}}));
  t.tell_equation(101, sd_row(6, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  t.initialize();
  std::ostringstream o2;
  t.print_stats(o2);
  EXPECT_EQ(o2.str(),
            "Num of rows in the tableau: 2\nNum of variables: 6\nAvg num of variables in a row: 4\n"
            "Max num of variables in a row: 5\nProblem density: 0.666667\nNum of pivot operations: 0\n");
  st.clear();
  t.get_stats(st);
  ASSERT_EQ(st.size(), 5u);
  EXPECT_EQ(st[2], std::make_pair(std::string("avg tableau row length"), std::string("4")));
  EXPECT_EQ(st[4], std::make_pair(std::string("num pivot operations"), std::string("0")));
}

TEST(SimplexReports, SmtlibDumpHasNoUnaryOrEmptySums) {
  Solver s(false, 0);
  s.eliminate_unconstrained_ = false;
  Equation r;
  r.add_var(QNumber(1L), 2);
  r.add_var(QNumber(-3L, 2L), 3);
  r.add_var(QNumber(-1L), 5);
  r.change_basic_var(5);
  s.tell_equation(100, r);
  s.tell_equation(101, sd_row(9, {{2, 2}}));
  s.tell_lower_bound(1, 7, sd_d(2, 1));
  s.tell_equation(102, sd_row(7, {{3, 1}, {2, 1}}));
  s.initialize();
  ASSERT_TRUE(s.push_constraint(1));
  std::ostringstream out;
  s.debug_dump_smtlib(out);
  const std::string text = out.str();
  EXPECT_NE(text.find("(assert (= x5 (+ (* (/ 1 1) x2) (* (- (/ 3 2)) x3))))\n"), std::string::npos) << text;
  EXPECT_NE(text.find("(assert (= x9 (* (/ 2 1) x2)))\n"), std::string::npos) << text;
  EXPECT_NE(text.find("(assert (>= x7 (+ (/ 2 1) (* epsilon (/ 1 1)))))\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("(set-logic QF_LRA)\n"), 0u);
  EXPECT_EQ(text.find("(<="), std::string::npos);
  EXPECT_NE(text.find("(declare-const epsilon Real)\n(assert (> epsilon 0))\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 12), "(check-sat)\n");
}

TEST(SimplexReports, TracesGoToTheGivenStream) {
  Solver s(false, 2);
  std::ostringstream trace;
  s.set_trace_stream(trace);
  s.deduction_level_ = 1;
  s.tell_lower_bound(1, 1, sd_d(3));
  s.tell_lower_bound(2, 1, sd_d(5));
  s.tell_diseq_bound(3, 1, sd_d(5));
  ASSERT_TRUE(s.push_constraint(2));
  ASSERT_TRUE(s.push_constraint(3));
  EXPECT_TRUE(s.check(false));
  const std::string t = trace.str();
  EXPECT_NE(t.find("LA - try_trivial_implications: 2 -> 1\n"), std::string::npos) << t;
  EXPECT_NE(t.find("LA - do_check_disequalities:\n"), std::string::npos) << t;
  EXPECT_NE(t.find("LA- push_diseq_bound: 3\n"), std::string::npos) << t;
}

// ---------------------------------------------------------------------------
// The constraint mapper.

struct SdMapperFixture {
  SdMapperFixture() : terms(&mgr), cm(&terms) { terms.next_var = 3; }  // x1, x2 exist
  LinearTerm lt(std::vector<std::pair<int, long>> lhs, LinearTerm::op op, long k) {
    LinearTerm t;
    for (auto& [v, c] : lhs) {
      t.lhs.add_var(QNumber(c), v);
    }
    t.relation = op;
    t.rhs = QNumber(k);
    return t;
  }
  TermManager mgr;
  LinearTermMapper terms;
  ConstraintMapper cm;
  Solver s{false, 0};
};

std::string sd_bound_of(Solver& s, int c) {
  const RangeConstraint& r = s.constraints_.find(c)->second;
  return std::string("x")
      .append(std::to_string(r.var))
      .append(" k")
      .append(std::to_string(r.kind()))
      .append(" ")
      .append(r.bound.to_str());
}

TEST(ConstraintMapperTest, SingleVariablesAndSharedSlacks) {
  SdMapperFixture f;
  LinearTerm a = f.lt({{1, 1}}, LinearTerm::LE, 5);
  LinearTerm b = f.lt({{1, -1}}, LinearTerm::LE, 3);
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 1, a, false));
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 2, b, false));
  EXPECT_EQ(sd_bound_of(f.s, 1), "x1 k3 <5,0>");
  EXPECT_EQ(sd_bound_of(f.s, 2), "x1 k1 <-3,0>");
  EXPECT_FALSE(f.cm.tell_constraint(&f.s, 1, a, false));
  // 2x + 3y <= 6: slack 3 with row 2x + 3y - s = 0.
  LinearTerm c = f.lt({{1, 2}, {2, 3}}, LinearTerm::LE, 6);
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 3, c, false));
  EXPECT_EQ(sd_bound_of(f.s, 3), "x3 k3 <6,0>");
  EXPECT_TRUE(f.cm.is_equation_var(3));
  EXPECT_EQ(f.cm.get_constraint(3), -1);
  EXPECT_EQ(f.s.equation_ids_.size(), 1u);
  EXPECT_EQ(f.cm.get_equation(3)->to_str(false), c.lhs.to_str(false));
  // Opposite and equal forms reuse it; a multiple gets its own.
  LinearTerm d = f.lt({{1, -2}, {2, -3}}, LinearTerm::LE, 4);
  LinearTerm e = f.lt({{1, 2}, {2, 3}}, LinearTerm::GT, 1);
  LinearTerm g = f.lt({{1, 4}, {2, 6}}, LinearTerm::LT, 1);
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 4, d, false));
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 5, e, false));
  EXPECT_EQ(sd_bound_of(f.s, 4), "x3 k1 <-4,0>");
  EXPECT_EQ(sd_bound_of(f.s, 5), "x3 k1 <1,1>");
  EXPECT_EQ(f.s.equation_ids_.size(), 1u);
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 6, g, true));
  EXPECT_EQ(sd_bound_of(f.s, 6), "x4 k3 <0,0>");
  EXPECT_EQ(f.cm.get_all_vars(), (std::vector<int>{1, 2}));
  // Retraction newest first gives back the slack and its definition.
  for (int k = 6; k >= 3; --k) {
    f.cm.retract_constraint(&f.s, k);
  }
  EXPECT_EQ(f.terms.next_var, 3);
  EXPECT_FALSE(f.cm.is_equation_var(3));
  EXPECT_TRUE(f.s.equation_ids_.empty());
  EXPECT_TRUE(f.s.constraints_.find(3) == f.s.constraints_.end());
  LinearTerm h = f.lt({{1, 1}, {2, 1}}, LinearTerm::NONE, 0);
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 7, h, false));
  EXPECT_EQ(f.cm.get_constraint(3), -1);
  EXPECT_TRUE(f.s.constraints_.find(7) == f.s.constraints_.end());
  // Without a relation also when the sides turn round (-x, or the
  // opposite of a known form): no equality appears.
  LinearTerm nx = f.lt({{1, -1}}, LinearTerm::NONE, 2);
  LinearTerm nh = f.lt({{1, -1}, {2, -1}}, LinearTerm::NONE, 2);
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 8, nx, false));
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 9, nh, false));
  EXPECT_TRUE(f.s.constraints_.find(8) == f.s.constraints_.end());
  EXPECT_TRUE(f.s.constraints_.find(9) == f.s.constraints_.end());
}

TEST(ConstraintMapperTest, IntegerAtomsGetNonStrictBoundsMovedByOne) {
  SdMapperFixture f;
  auto var = [&](const char* name, const Type* t) { return f.mgr.make_constant(f.mgr.make_symbol(name, t)); };
  const Term_* a = var("a", f.mgr.get_int_type());
  const Term_* b = var("b", f.mgr.get_int_type());
  const Term_* r = var("r", f.mgr.get_real_type());
  // a + b < 3 (as the linear term of (<= (+ a b) 3) with LT): integral
  // when both sides of the atom are.
  LinearTerm t = f.lt({{1, 1}, {2, 1}}, LinearTerm::LT, 3);
  t.term = f.mgr.make_leq(f.mgr.make_plus(a, b), f.mgr.make_number(QNumber(3L)));
  EXPECT_TRUE(f.cm.constraint_is_int(t));
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 1, t));
  EXPECT_EQ(sd_bound_of(f.s, 1), "x3 k3 <2,0>");
  LinearTerm u = f.lt({{1, 1}, {2, 1}}, LinearTerm::GT, 3);
  u.term = f.mgr.make_leq(f.mgr.make_plus(a, r), f.mgr.make_number(QNumber(3L)));
  EXPECT_FALSE(f.cm.constraint_is_int(u));
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 2, u));
  EXPECT_EQ(sd_bound_of(f.s, 2), "x3 k1 <3,1>");
}

TEST(ConstraintMapperTest, ProofLoggingKeepsEqualitiesOnSlacksOfTheirOwn) {
  SdMapperFixture f;
  f.cm.set_proof_logging(true);
  LinearTerm a = f.lt({{1, 1}}, LinearTerm::EQ, 4);
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 1, a, false));
  EXPECT_EQ(sd_bound_of(f.s, 1), "x3 k2 <4,0>");
  LinearTerm b = f.lt({{1, 1}, {2, 1}}, LinearTerm::LE, 4);
  LinearTerm c = f.lt({{1, -1}, {2, -1}}, LinearTerm::EQ, 4);
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 2, b, false));
  EXPECT_TRUE(f.cm.tell_constraint(&f.s, 3, c, false));
  EXPECT_EQ(sd_bound_of(f.s, 3), "x5 k2 <4,0>");
}

}  // namespace
}  // namespace zolt::la
