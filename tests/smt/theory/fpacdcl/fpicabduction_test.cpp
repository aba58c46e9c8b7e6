// Decisions, search frames and abduction case by case on the 32-bit format:
// the passes of the decision heuristic and its generator, the limits of the
// search frames, plain, syntactic and search explanations with their
// counters and log lines.

#include "fpic_test_model.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicabduction.h"
#include "smt/theory/fpacdcl/fpicheuristics.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zolt;
using namespace zolt::fp;
using namespace fpic_test;

namespace fpicabduction_test {

const Fmt kF32(8, 23);

IEEEFloat num(double d) {
  float f = static_cast<float>(d);
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return from_pattern(b, kF32);
}
IEEEFloat bits(uint32_t b) { return from_pattern(b, kF32); }
IEEEFloat below(IEEEFloat v) {
  v.packed_next(false);
  return v;
}
IEEEFloat above(IEEEFloat v) {
  v.packed_next(true);
  return v;
}

class SearchTest : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_fp_type(8, 23))); }
  void set(const Term_* t, const IEEEFloat& lo, const IEEEFloat& up) {
    FpValueInterval& i = trail.get_interval(t);
    i.lows.back() = lo;
    i.highs.back() = up;
  }
  const FpBoundElement* ge(const Term_* t, const IEEEFloat& v) { return dom.new_element(t, true, v); }
  const FpBoundElement* le(const Term_* t, const IEEEFloat& v) { return dom.new_element(t, false, v); }
  static std::string text(const std::vector<const FpBoundElement*>& es) {
    std::string s;
    for (const FpBoundElement* e : es) s += e->to_str() + " ";
    return s;
  }

  TermManager m;
  FpIntervalDomain dom{&m};
  FpBoundsTrail trail{dom};
  FpDecDepManager deps{&m};
  const Term_* a = var("a");
  const Term_* b = var("b");
  const Term_* c = var("c");
};

TEST_F(SearchTest, DecisionPasses) {
  FpIntervalDecisionHeuristic h(dom, trail, deps);
  deps.order = {a};
  deps.split = 1;
  struct Case {
    IEEEFloat lo, up;
    std::string want;
  };
  const Case cases[] = {
      {bits(0xFF800001u), num(5), FpBoundElement(a, true, bits(0xFF800000u)).to_str()},
      {bits(0xFF800000u), num(5), FpBoundElement(a, true, bits(0xFF7FFFFFu)).to_str()},
      {num(1), bits(0x7F800000u), FpBoundElement(a, false, bits(0x7F7FFFFFu)).to_str()},
      {num(-2), num(3), FpBoundElement(a, true, bits(0)).to_str()},
      {bits(0x80000000u), bits(0), FpBoundElement(a, true, bits(0)).to_str()},
  };
  for (const Case& k : cases) {
    set(a, k.lo, k.up);
    EXPECT_EQ(h.decide()->to_str(), k.want);
  }
  EXPECT_EQ(h.rand_state, 42u);  // only the mid pass draws
  set(a, num(1), num(1));
  EXPECT_EQ(h.decide(), &dom.top);
  EXPECT_EQ(h.rand_state, 42u);
  // A second part is looked at only when the first has no candidate.
  deps.order = {a, b};
  set(b, num(1), num(4));
  const FpBoundElement* d = h.decide();
  EXPECT_EQ(d->get_term(), b);
  EXPECT_EQ(d->value.to_str(), num(2.5).to_str());
  set(b, num(2), num(2));
  EXPECT_EQ(h.decide(), &dom.top);
}

TEST_F(SearchTest, MidPassCyclesAfterTheLastDecision) {
  FpIntervalDecisionHeuristic h(dom, trail, deps);
  deps.order = {a, b, c};
  deps.split = 3;
  for (const Term_* t : {a, b, c}) set(t, num(1), num(2));
  h.last_lit = mk_tlit(b, true);
  FpIntervalDecisionHeuristic copy(dom, trail, deps);
  copy.next_random();
  const FpBoundElement* d = h.decide();
  EXPECT_EQ(d->get_term(), c);
  EXPECT_EQ(h.rand_state, copy.rand_state);  // one draw: the direction
  EXPECT_EQ(h.decide()->get_term(), a);      // wraps around
  // A last decision on a term that is no candidate: the index is drawn.
  h.last_lit = mk_tlit(var("gone"), true);
  const uint64_t before = h.rand_state;
  h.decide();
  FpIntervalDecisionHeuristic two(dom, trail, deps);
  two.rand_state = before;
  two.next_random();
  two.next_random();
  EXPECT_EQ(h.rand_state, two.rand_state);
  // The generator is the linear one of its seed, with bit 49 masked.
  FpIntervalDecisionHeuristic g(dom, trail, deps);
  const uint64_t s1 = (42ull * 0x5DEECE66Dull + 0xB) & 0xFFFDFFFFFFFFFFFFull;
  EXPECT_EQ(g.next_random(), uint32_t(s1 >> 16));
}

TEST_F(SearchTest, SearchFrameLimits) {
  FpIntervalChoiceHeuristic h(dom, trail);
  const Term_* f = var("filler");
  // Positions 1..9: a's lower bounds at 3 and 7, b's upper bounds at 6 and 9.
  std::vector<IEEEFloat> xs(10, num(0));
  for (int p = 1; p <= 9; ++p) {
    xs[size_t(p)] = num(p);
    if (p == 3 || p == 7) {
      trail.push(ge(a, num(p)));
    } else if (p == 6 || p == 9) {
      trail.push(le(b, num(100 - p)));
    } else {
      trail.push(ge(f, num(p)));
    }
  }
  h.root_size = 5;
  FpValueElement only;
  only[a] = trail.get_interval(a);
  only[b] = trail.get_interval(b);
  std::vector<FpIntervalSearchFrame>& frames = h.get_search_candidates(only);
  ASSERT_EQ(frames.size(), 2u);
  for (const FpIntervalSearchFrame& fr : frames) {
    std::vector<std::pair<int, std::string>> got;
    for (const auto& [level, v] : fr.limits) got.push_back({level, v.to_str()});
    if (fr.get_term() == a) {
      EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{-1, num(3).to_str()}, {7, num(3).to_str()}}));
      EXPECT_FALSE(fr.max_limit_inf());
      EXPECT_EQ(fr.value.to_str(), num(7).to_str());
    } else {
      const std::string inf = bits(0x7F800000u).to_str();
      EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{-1, inf}, {6, inf}, {9, num(94).to_str()}}));
      EXPECT_TRUE(fr.max_limit_inf());
      EXPECT_EQ(fr.to_str(),
                "S[" + FpBoundElement(b, false, num(91)).to_str() + ", " + num(94).to_str() + ", 9, 3, 0]");
    }
  }
  FpValueElement none;
  EXPECT_TRUE(h.get_search_candidates(none).empty());
}

TEST_F(SearchTest, TrailIntervalsAreForFloatsOnly) {
  const Term_* bv = m.make_constant(m.make_symbol("w", m.get_bv_type(4)));
  EXPECT_THROW(trail.get_interval(bv), FpBoundsTrail::error);
  EXPECT_EQ(trail.values.count(bv), 0u);
}

class AbductionTest : public SearchTest {
 protected:
  FpIntervalChoiceHeuristic choice{dom, trail};
  std::vector<const FpBoundElement*> out;
  const Term_* x = var("x");
  const Term_* y = var("y");
};

TEST_F(AbductionTest, PlainExplanationsOfClauses) {
  FpIntervalAbductionManager plain(nullptr, dom, 0, false, true, 0, false);
  FpBoundsConstraint clause;
  clause.push_back(FpBoundElement(x, true, num(5)));
  clause.push_back(FpBoundElement(y, false, num(2)));
  const FpBoundElement* e = le(y, num(2));
  plain.abduce(choice, trail, 0, e, &clause, false, out);
  EXPECT_EQ(text(out), FpBoundElement(x, false, below(num(5))).to_str() + " ");
  const FpBoundElement* bottom = &dom.bottom;
  plain.abduce(choice, trail, 0, bottom, &clause, false, out);  // appends
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2]->to_str(), FpBoundElement(y, true, above(num(2))).to_str());
}

TEST_F(AbductionTest, SyntacticGeneralisation) {
  FpIntervalAbductionManager::stats s;
  FpIntervalAbductionManager gen(nullptr, dom, 1, false, true, 0, false);
  gen.set_stats(s);
  FpBoundsConstraint clause;
  clause.push_back(FpBoundElement(x, true, num(5)));
  clause.push_back(FpBoundElement(y, true, num(3)));
  trail.push(le(x, num(1)));
  const FpBoundElement* e = ge(y, num(3));
  gen.abduce(choice, trail, 0, e, &clause, false, out);
  EXPECT_EQ(text(out), FpBoundElement(x, false, below(num(5))).to_str() + " ");
  EXPECT_EQ(s.syntactic_generalizations, 1u);
  EXPECT_EQ(s.calls, 1u);
  trail.pop();
  trail.push(le(x, below(num(5))));
  out.clear();
  gen.abduce(choice, trail, 0, e, &clause, false, out);
  EXPECT_EQ(text(out), FpBoundElement(x, false, below(num(5))).to_str() + " ");
  EXPECT_EQ(s.syntactic_generalizations, 1u);
  // A clause term the trail never bounded stands at its full range: its
  // negated literal is all the explanation asks.
  FpBoundsConstraint other;
  other.push_back(FpBoundElement(var("fresh"), false, num(7)));
  other.push_back(FpBoundElement(y, true, num(3)));
  out.clear();
  gen.abduce(choice, trail, 0, e, &other, false, out);
  EXPECT_EQ(text(out), "");
  // Two upper bounds of one term in a clause not cleaned of redundancy: the
  // explanation must falsify both, so it keeps the stronger negation.
  FpBoundsConstraint unclean;
  unclean.push_back(FpBoundElement(x, false, num(0)));
  unclean.push_back(FpBoundElement(y, true, num(3)));
  unclean.push_back(FpBoundElement(x, false, num(-10)));
  trail.push(ge(x, num(4)));
  out.clear();
  gen.abduce(choice, trail, 0, e, &unclean, false, out);
  EXPECT_EQ(text(out), FpBoundElement(x, true, above(num(0))).to_str() + " ");
  trail.pop();
  // In proofs nothing is generalised.
  const uint64_t before = s.syntactic_generalizations;
  out.clear();
  gen.abduce(choice, trail, 0, e, &clause, true, out);
  EXPECT_EQ(text(out), FpBoundElement(x, false, below(num(5))).to_str() + " ");
  EXPECT_EQ(s.syntactic_generalizations, before);
}

TEST_F(AbductionTest, PlainLiteralExplanationsListOnlyRealEnds) {
  // x <= y with x in [3, +infinity], y in [NaN, 2]: a conflict.
  trail.push(ge(x, num(3)));
  trail.push(le(y, num(2)));
  trail.get_interval(var("unrelated"));
  FpTLitConstraint lit(mk_tlit(m.make_fp_le(x, y)));
  for (int level : {0, 1}) {
    FpIntervalAbductionManager plain(nullptr, dom, 0, false, true, 0, false);
    out.clear();
    plain.abduce(choice, trail, 0, &dom.bottom, &lit, level == 1, out);
    std::vector<std::string> got;
    for (const FpBoundElement* e : out) got.push_back(e->to_str());
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = {ge(x, num(3))->to_str(), le(y, num(2))->to_str()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST_F(AbductionTest, SearchRemovesAndRelaxes) {
  std::ostringstream log_text;
  Logger logger;
  logger.set_stream(log_text);
  logger.set_verbosity(3);
  logger.enable_all_sections(true);
  FpIntervalAbductionManager::stats s;
  FpIntervalAbductionManager search(&logger, dom, 1, false, false, 0, false);
  search.set_stats(s);
  const Term_* z = var("z");
  // x <= y + z conflicts with x >= 10, y in [-5, 2] and z in [-1, 1]; the
  // search drops what the conflict does not need and relaxes the rest.
  FpTLitConstraint lit(mk_tlit(m.make_fp_le(x, m.make_fp_add(m.make_fprounding_even(), y, z))));
  trail.push(ge(x, num(10)));
  trail.push(ge(z, num(-1)));
  trail.push(le(z, num(1)));
  trail.push(ge(y, num(-5)));
  trail.push(le(y, num(2)));
  search.abduce(choice, trail, 0, &dom.bottom, &lit, false, out);
  const std::string t = log_text.str();
  EXPECT_NE(t.find("FPABD - Try relaxing from: "), std::string::npos) << t;
  EXPECT_NE(t.find("FPABD -    OK"), std::string::npos) << t;
  EXPECT_GT(s.search_attempts, 0u);
  EXPECT_GT(s.search_generalizations, 0u);
  // The explanation still conflicts with the literal; x's bound stays
  // above y's, now farther from the trail.
  FpValueElement check;
  for (const FpBoundElement* e : out) {
    FpValueInterval& i = check[e->get_term()];
    if (!i.initialized()) i.init(kF32);
    (e->is_lower() ? i.lows.back() : i.highs.back()) = e->value;
  }
  FpIcp icp(nullptr, dom, false, 1);
  EXPECT_FALSE(icp.check_sat(check, &lit, 1, false)) << text(out);

  // Without z the bounds of z are no dependencies; x <= y alone still
  // conflicts, and the search never lists more than the plain bounds.
  log_text.str("");
  out.clear();
  FpTLitConstraint lit2(mk_tlit(m.make_fp_le(x, y)));
  search.abduce(choice, trail, 0, &dom.bottom, &lit2, false, out);
  FpIntervalAbductionManager plain(nullptr, dom, 0, false, true, 0, false);
  std::vector<const FpBoundElement*> base;
  plain.abduce(choice, trail, 0, &dom.bottom, &lit2, false, base);
  EXPECT_EQ(base.size(), 3u);
  EXPECT_LE(out.size(), 3u);
  EXPECT_FALSE(out.empty());
}

TEST_F(AbductionTest, RemovalLogged) {
  std::ostringstream log_text;
  Logger logger;
  logger.set_stream(log_text);
  logger.set_verbosity(3);
  logger.enable_all_sections(true);
  FpIntervalAbductionManager search(&logger, dom, 1, false, true, 0, false);
  // x < y with x >= 5 twice narrowed and y <= 1: the older x bound goes.
  trail.push(ge(x, num(2)));
  trail.push(le(y, num(1)));
  trail.push(le(x, num(9)));
  FpTLitConstraint lit(mk_tlit(m.make_fp_lt(x, y)));
  search.abduce(choice, trail, 0, &dom.bottom, &lit, false, out);
  EXPECT_NE(log_text.str().find("FPABD - REMOVED: "), std::string::npos) << log_text.str();
  for (const FpBoundElement* e : out) {
    EXPECT_FALSE(e->get_term() == x && !e->is_lower()) << text(out);
  }
}

TEST_F(AbductionTest, UnconfirmedSearchKeepsThePlainExplanation) {
  FpIntervalAbductionManager search(nullptr, dom, 1, false, true, 0, false);
  trail.push(ge(x, num(1)));
  trail.push(le(y, num(5)));
  // x <= y holds for x = 1, y = 5: no conflict to confirm.
  FpTLitConstraint lit(mk_tlit(m.make_fp_le(x, y)));
  search.abduce(choice, trail, 0, &dom.bottom, &lit, false, out);
  EXPECT_EQ(out.size(), 2u) << text(out);
  // An unsupported atom stops the search with the error; the trial's pushes
  // are undone on the way out, so the next search starts clean.
  FpTLitConstraint bad(mk_tlit(m.make_fp_isneg(x)));
  out.clear();
  EXPECT_THROW(search.abduce(choice, trail, 0, &dom.bottom, &bad, false, out), Exception);
  EXPECT_EQ(search.pending_undo(), 0u);
}

}  // namespace fpicabduction_test
