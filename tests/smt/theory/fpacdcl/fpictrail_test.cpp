// The intervals and the bounds trail: the cases of the search one by one,
// printed forms and the dump, and random push and pop runs on a small format
// checked against the explicit set of values the live elements admit.

#include "fpic_test_model.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpictrail.h"
#include "teld_test_seeds.h"

#include <gtest/gtest.h>

#include <random>

using namespace zolt;
using namespace zolt::fp;
using namespace fpic_test;

namespace {

// trail is built on dom and dom on m, so these members must keep their order.
class TrailTest : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name, Fmt f = Fmt(8, 23)) {
    return m.make_constant(m.make_symbol(name, m.get_fp_type(f.exp_width, f.mant_width)));
  }
  const Term_* numeral(uint64_t bits, Fmt f = Fmt(8, 23)) {
    return m.make_fp_bits_number(from_pattern(bits, f).get_bits(), f.exp_width, f.mant_width);
  }
  static IEEEFloat num(long n, Fmt f = Fmt(8, 23)) {
    return IEEEFloat::from_number(QNumber(n, 1), f, IEEEFloat::ROUND_EVEN);
  }
  const FpBoundElement* ge(const Term_* t, const IEEEFloat& v) { return dom.new_element(t, true, v); }
  const FpBoundElement* le(const Term_* t, const IEEEFloat& v) { return dom.new_element(t, false, v); }

  TermManager m;
  FpIntervalDomain dom{&m};
  FpBoundsTrail trail{dom};
  const Term_* x = var("x");
};

TEST_F(TrailTest, FreshAndNumeralIntervals) {
  FpValueInterval& i = trail.get_interval(x);
  IEEEFloat nan(Fmt(8, 23), IEEEFloat::ROUND_EVEN), inf(Fmt(8, 23), IEEEFloat::ROUND_EVEN);
  nan.self_nan();
  inf.self_inf(false);
  // An interval that nothing has narrowed spans the whole packed order, from NaN as the lowest
  // value up to +infinity.
  EXPECT_EQ(pattern(i.low()), 0xFF800001u);
  EXPECT_EQ(pattern(nan), 0xFF800001u);
  EXPECT_EQ(pattern(i.high()), 0x7F800000u);
  EXPECT_EQ(i.to_str(), "[" + nan.to_str() + ":" + inf.to_str() + "]1");
  EXPECT_FALSE(i.singleton());
  // NaN is still possible but so are other values, hence undefined. It becomes true only when NaN
  // is the single value left.
  EXPECT_EQ(i.get_nan(), l_Undef);

  FpValueInterval& one = trail.get_interval(numeral(0x3F800000));
  EXPECT_TRUE(one.singleton());
  EXPECT_EQ(pattern(one.low()), 0x3F800000u);
  EXPECT_EQ(one.get_nan(), l_False);
  // Any NaN pattern reads as the canonical NaN.
  FpValueInterval& n = trail.get_interval(numeral(0x7FC00000));
  EXPECT_EQ(pattern(n.low()), pattern(nan));
  EXPECT_EQ(pattern(n.high()), pattern(nan));
  EXPECT_EQ(n.get_nan(), l_True);

  // Before init there are no bounds at all, and the interval prints as empty. Its NaN status is
  // then undefined, whereas an interval emptied by crossing bounds answers false.
  FpValueInterval fresh;
  EXPECT_EQ(fresh.to_str(), "[EMPTY]");
  EXPECT_EQ(fresh.get_nan(), l_Undef);
  fresh.init(Fmt(3, 3));
  EXPECT_EQ(fresh.to_str(), "[" + SmallModel(Fmt(3, 3)).values.front().to_str() + ":" +
                                SmallModel(Fmt(3, 3)).values.back().to_str() + "]1");
}

TEST_F(TrailTest, PushPopAndConflict) {
  trail.push(ge(x, num(1)));
  trail.push(ge(x, num(1)));  // equal: nothing narrows
  FpValueInterval& i = trail.get_interval(x);
  // One base entry and one narrowing. The equal push is remembered as an element but stacks no
  // bound.
  EXPECT_EQ(i.lows.size(), 2u);
  EXPECT_EQ(trail.terms.size(), 1u);
  // A mark is the number of narrowings before its push: 0 for the first, 1 for the second. The
  // second added none, so popping it takes nothing off the intervals.
  EXPECT_EQ(trail.marks, (std::vector<std::size_t>{0, 1}));
  trail.push(ge(x, num(2)));
  EXPECT_EQ(pattern(i.low()), pattern(num(2)));
  // The number after the bracket counts stacked entries: the base and the narrowings to 1 and to
  // 2.
  EXPECT_EQ(i.to_str().substr(i.to_str().size() - 1), "3");
  trail.pop();
  EXPECT_EQ(pattern(i.low()), pattern(num(1)));
  EXPECT_EQ(trail.conflict_term, nullptr);

  trail.push(le(x, num(0)));
  // The upper bound 0 falls below the lower bound 1, so no value is left and the push records x as
  // the conflict term.
  EXPECT_EQ(trail.conflict_term, x);
  EXPECT_TRUE(i.is_empty());
  trail.pop();
  EXPECT_EQ(trail.conflict_term, nullptr);
  EXPECT_FALSE(i.is_empty());
  trail.pop();
  trail.pop();
  // The base entry survives every pop, so the interval can be used again without another init.
  EXPECT_EQ(i.narrowed_low.size(), 1u);
  EXPECT_TRUE(trail.terms.empty() && trail.marks.empty() && trail.elements.empty());
}

TEST_F(TrailTest, RefusesBadElements) {
  EXPECT_THROW(trail.pop(), FpBoundsTrail::error);
  EXPECT_THROW(trail.push(&dom.top), FpBoundsTrail::error);
  EXPECT_THROW(trail.push(nullptr), FpBoundsTrail::error);
  // A refused push must add neither an element nor a mark; the two grow together, and a stray one
  // would make a later pop undo the wrong step.
  EXPECT_TRUE(trail.elements.empty() && trail.marks.empty());
}

TEST_F(TrailTest, DumpListsLeavesInIdOrder) {
  const Term_* rne = m.make_fprounding_even();
  const Term_* y = var("y");
  const Term_* sum = m.make_fp_add(rne, x, y);
  const Type* ft = m.get_fp_type(8, 23);
  const Term_* fy = m.make_term(m.make_symbol("f", m.get_function_type({ft}, ft)), {y});
  const Term_* one = numeral(0x3F800000);
  // The intervals are requested in an order unlike that of the ids, so the sorted output cannot
  // come from insertion order.
  for (const Term_* t : {fy, sum, one, y, x}) {
    trail.get_interval(t);
  }
  auto line = [](const Term_* t, const FpValueInterval& i) {
    return " " + t->to_shallow_str() + " := " + i.to_str() + "\n";
  };
  const FpValueInterval full = trail.get_interval(x);
  ::testing::internal::CaptureStdout();
  trail.debug_dump(true);
  // With true, the sum and the numeral are left out, while the application of f counts as a leaf
  // although it has an argument.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "BEGIN VALUE DOMAIN\n" + line(x, full) + line(y, full) + line(fy, full) + "END VALUE DOMAIN\n");
  ::testing::internal::CaptureStdout();
  trail.debug_dump(false);
  const std::string all = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(all.find(line(sum, full)), std::string::npos);
  EXPECT_NE(all.find(line(one, trail.get_interval(one))), std::string::npos);
  EXPECT_LT(all.find(line(x, full)), all.find(line(y, full)));
  // The value element prints every entry with its id.
  EXPECT_NE(
      trail.values.to_str().find(x->to_shallow_str() + "{" + std::to_string(x->get_id()) + "} := " + full.to_str()),
      std::string::npos);
}

// Random runs on (3, 2): after every push and pop the interval of each term
// is exactly the set of values that all its live elements admit, with the
// conflict term, the singleton test and the NaN status read off that set.
TEST_F(TrailTest, RandomRunsMatchExplicitSets) {
  const Fmt f(3, 2);
  const SmallModel model(f);
  const size_t n = model.values.size();
  const Term_* ts[2] = {var("a", f), var("b", f)};
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_FPIC_TRAIL_SEEDS", {1, 2, 3, 4})) {
    FpBoundsTrail t(dom);
    std::mt19937 rng(seed);
    std::vector<std::pair<int, std::pair<bool, size_t>>> live;  // term, lower, place
    const Term_* conflict = nullptr;
    for (int step = 0; step < 400; ++step) {
      // Popping is forced above 12 live elements, so at most 13 are live at once and the runs keep
      // moving up and down.
      if (!live.empty() && (rng() % 3 == 0 || live.size() > 12)) {
        t.pop();
        live.pop_back();
        conflict = nullptr;
        // A pop clears the conflict term even if another term is still empty. After a conflict on
        // a, a push on b and one pop, a remains empty with no conflict term set, so is_empty is
        // the test to rely on then.
        ASSERT_EQ(t.conflict_term, nullptr);
      } else {
        const int k = int(rng() % 2);
        const bool lower = rng() % 2;
        const size_t place = rng() % n;
        t.push(dom.new_element(ts[k], lower, model.values[place]));
        live.push_back({k, {lower, place}});
        bool empty = true;
        for (size_t p = 0; p < n; ++p) {
          bool in = true;
          for (auto& [kk, b] : live) {
            if (kk == k) in = in && (b.first ? p >= b.second : p <= b.second);
          }
          empty = empty && !in;
        }
        // A push only ever sets the conflict term; a pop clears it.
        if (empty) conflict = ts[k];
        // Only the pushed term can become the conflict term here. A push on b that leaves b with
        // values keeps an earlier conflict on a.
        ASSERT_EQ(t.conflict_term, conflict) << "seed " << seed << " step " << step;
      }
      for (int k = 0; k < 2; ++k) {
        std::vector<size_t> in;
        for (size_t p = 0; p < n; ++p) {
          bool ok = true;
          for (auto& [kk, b] : live) {
            if (kk == k) ok = ok && (b.first ? p >= b.second : p <= b.second);
          }
          if (ok) in.push_back(p);
        }
        const FpValueInterval& i = t.get_interval(ts[k]);
        std::vector<size_t> got;
        for (size_t p = 0; p < n; ++p) {
          const IEEEFloat::Packed v(model.values[p]);
          // Membership is tested against both ends separately, so crossed bounds admit no place
          // and match an empty set without a special case.
          if (!(v < IEEEFloat::Packed(i.low())) && !(IEEEFloat::Packed(i.high()) < v)) got.push_back(p);
        }
        ASSERT_EQ(got, in) << "seed " << seed << " step " << step << " term " << k;
        ASSERT_EQ(i.singleton(), in.size() == 1);
        ASSERT_EQ(i.is_empty(), in.empty());
        // Place 0 is NaN. The set {0} gives true, {0, 1} undefined, and {3, 4} or the empty set
        // false.
        const lbool nan = in.empty() ? l_False : in == std::vector<size_t>{0} ? l_True : in[0] == 0 ? l_Undef : l_False;
        ASSERT_EQ(i.get_nan(), nan);
      }
      size_t narrowings = 0;
      for (int k = 0; k < 2; ++k) narrowings += t.get_interval(ts[k]).narrowed_low.size() - 1;
      // Each narrowing adds one entry to its interval and one to terms, whichever end moved, so
      // without the base entries the two totals must agree.
      ASSERT_EQ(narrowings, t.terms.size());
      ASSERT_EQ(t.marks.size(), t.elements.size());
    }
  }
}

}  // namespace
