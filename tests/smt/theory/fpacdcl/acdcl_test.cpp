// The ACDCL engine on small Float32 problems: trail, levels and reasons,
// propagation into conflicts, analysis with and without generalisation, the
// level-0 proof, the proof DAG's reference counts and the two orders.

#include "fpic_test_model.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/acdcl.h"
#include "teld_test_seeds.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace zolt;
using namespace zolt::fp;
using namespace zolt::acdcl;
using namespace fpic_test;

namespace acdcl_test {

// Goes through the host's float, so a value that binary32 cannot hold is rounded before its
// pattern is taken.
IEEEFloat num(double d) {
  float f = static_cast<float>(d);
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return from_pattern(b, Fmt(8, 23));
}

// Wires a complete engine around two Float32 constants, x and y, with no theory solver behind it.
// Tests drive it by hand: hyp() adds constraints, enqueue() places bounds, propagate_all() runs to
// a fixpoint, and analyze() is called after a conflict.
class AcdclTest : public ::testing::Test {
 protected:
  explicit AcdclTest(int gen = 1) : abd(nullptr, dom, gen, false, true, 0, false) {}
  const Term_* var(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_fp_type(8, 23))); }
  const Term_* lit(double d) { return m.make_fp_bits_number(num(d).get_bits(), 8, 23); }
  // A hypothesis literal, added with its leaf proof.
  FpConstraint* hyp(const Term_* atom) {
    // The returned pointer is the identity of the hypothesis: tests compare it with
    // engine.conflict and look it up among the leaves of a proof.
    auto* c = new FpTLitConstraint(mk_tlit(atom));
    engine.do_add_constraint(c, Acdcl::InternalProof::leaf(c), engine.constraints);
    return c;
  }
  // Propagates every constraint until nothing changes; false on a conflict.
  bool propagate_all() {
    // Growth of the trail is the sign of progress, so the loop ends after a full pass that records
    // nothing. A conflict returns at once and leaves the trail as it was then, which is the state
    // analyze() has to start from.
    for (bool changed = true; changed;) {
      const std::size_t before = trail.size();
      for (FpConstraint* c : engine.constraints) {
        if (!engine.propagate(c)) return false;
      }
      changed = trail.size() != before;
    }
    return true;
  }
  // Collects the hypotheses a proof rests on. Nodes can be shared, so a leaf may be reached along
  // several paths; the set keeps it once.
  static void leaves(const Acdcl::InternalProof* p, std::set<const FpConstraint*>& out) {
    if (p->is_leaf()) {
      out.insert(p->hypothesis());
      return;
    }
    for (const Acdcl::InternalProof* c : p->children()) leaves(c, out);
  }

  // Members are built in the order declared here, and each takes earlier ones as arguments: dom
  // needs m, trail needs dom, and engine needs nearly all of them. x and y come from var(), which
  // uses m. Moving a member up would hand it objects not yet constructed.
  TermManager m;
  FpIntervalDomain dom{&m};
  FpBoundsTrail trail{dom};
  FpIntervalDeductionManager ded{nullptr, dom, 0};
  FpIntervalConstraintDepManager cdeps{&m, dom};
  FpDecDepManager ddeps{&m};
  FpIntervalDecisionHeuristic decide{dom, trail, ddeps};
  FpIntervalAbductionManager abd;
  FpIntervalChoiceHeuristic choice{dom, trail};
  Acdcl engine{nullptr, dom, ded, trail, cdeps, decide, abd, choice, nullptr};
  const Term_* x = var("x");
  const Term_* y = var("y");
};

// The bounds are lower bounds on x: 1 at level 0, then 2 and the weaker 0 at level 1. Each has a
// trail entry and a reason slot, even the one that changes nothing.
TEST_F(AcdclTest, TrailLevelsAndBacktracking) {
  engine.enqueue(dom.new_element(x, true, num(1)), nullptr);
  // root_size covers the level-0 entries only, so it stays at 1 once new_level has been called.
  EXPECT_EQ(choice.root_size, 1u);
  engine.new_level();
  engine.enqueue(dom.new_element(x, true, num(2)), nullptr);
  engine.enqueue(dom.new_element(x, true, num(0)), nullptr);  // weaker: recorded, narrows nothing
  EXPECT_EQ(choice.root_size, 1u);
  EXPECT_EQ(trail.size(), 3u);
  EXPECT_EQ(engine.reasons.size(), 3u);
  engine.backtrack(1);  // the current level: nothing changes
  EXPECT_EQ(trail.size(), 3u);
  // Removes the weaker bound 0; the interval must still start at 2, the tightest bound left.
  engine.pop_trail();
  EXPECT_EQ(pattern(trail.get_interval(x).low()), pattern(num(2)));
  // Drops the rest of level 1, so the low end returns to the level-0 bound 1 and processed falls
  // back with the trail.
  engine.backtrack(0);
  EXPECT_EQ(trail.size(), 1u);
  EXPECT_EQ(engine.decision_level(), 0u);
  EXPECT_EQ(engine.processed, 1u);
  EXPECT_EQ(pattern(trail.get_interval(x).low()), pattern(num(1)));
}

// y * y < 0 with y not NaN: unsat, but level-0 propagation sees no
// conflict while y ranges over both signs and up to the infinities.
class AcdclProblemTest : public AcdclTest {
 protected:
  explicit AcdclProblemTest(int gen = 1) : AcdclTest(gen) {
    // -infinity <= y holds for every y except NaN, so this literal is what rules NaN out.
    e = hyp(m.make_fp_le(m.make_fp_minus_inf(8, 23), y));
    d = hyp(m.make_fp_lt(m.make_fp_mul(m.make_fprounding_even(), y, y), lit(0)));
  }
  // The two bounds that together expose the conflict: with y between 0 and the largest finite
  // value, the product cannot be negative.
  const FpBoundElement* nonneg() { return dom.new_element(y, true, num(0)); }
  const FpBoundElement* finite() { return dom.new_element(y, false, IEEEFloat::max_value(Fmt(8, 23))); }
  const FpConstraint *e, *d;
};

// Level 1 decides y >= 0, which propagates without conflict; level 2 adds the finite upper bound,
// which does not. Analysis must return both bounds and the level to jump back to, 1, where the
// older bound still holds.
TEST_F(AcdclProblemTest, AnalysisLearnsTheLastDecisionAsUniqueImplicationPoint) {
  ASSERT_TRUE(propagate_all());
  engine.new_level();
  engine.enqueue(nonneg(), nullptr);
  ASSERT_TRUE(propagate_all());
  const std::size_t level1 = trail.size();
  engine.new_level();
  const FpBoundElement* dec = finite();
  engine.enqueue(dec, nullptr);
  EXPECT_FALSE(propagate_all());
  EXPECT_EQ(engine.conflict, d);
  // Learnt elements are bounds that cannot all hold at once, not yet the clause; whoever learns
  // from them has to negate each one.
  std::vector<Acdcl::Element> learnt;
  Acdcl::InternalProof* proof = nullptr;
  EXPECT_EQ(engine.analyze(learnt, &proof), 1);
  ASSERT_EQ(learnt.size(), 2u);
  // The unique implication point comes first: the last decision's bound.
  EXPECT_EQ(learnt[0]->get_term(), y);
  EXPECT_FALSE(learnt[0]->is_lower());
  EXPECT_TRUE(learnt[1]->is_lower());
  // level1 was taken before the second decision, so one extra entry is the decision itself and
  // everything derived from it is gone.
  EXPECT_EQ(trail.size(), level1 + 1);  // resolved down to the decision, which stays
  ASSERT_NE(proof, nullptr);
  std::set<const FpConstraint*> hs;
  leaves(proof, hs);
  EXPECT_TRUE(hs.count(d));
  // analyze() passes a reference to the caller, who must release it.
  proof->unref();
}

// The two bounds that were decisions in the previous test are hypotheses here, so the conflict
// arises at level 0. With no decision to undo, analyze() returns -1 and the proof must reach all
// the hypotheses involved.
TEST_F(AcdclProblemTest, LevelZeroConflictsUseEveryReason) {
  const FpConstraint* f = hyp(m.make_fp_le(lit(0), y));
  const FpConstraint* g =
      hyp(m.make_fp_le(y, m.make_fp_bits_number(IEEEFloat::max_value(Fmt(8, 23)).get_bits(), 8, 23)));
  EXPECT_FALSE(propagate_all());
  std::vector<Acdcl::Element> learnt;
  Acdcl::InternalProof* proof = nullptr;
  EXPECT_EQ(engine.analyze(learnt, &proof), -1);
  ASSERT_NE(proof, nullptr);
  std::set<const FpConstraint*> hs;
  leaves(proof, hs);
  // Both bounds of y are needed, each with its own reason.
  EXPECT_TRUE(hs.count(d) && hs.count(f) && hs.count(g)) << hs.size();
  proof->unref();
}

class AcdclPlainTest : public AcdclProblemTest {
 protected:
  // The 0 goes through to the abduction manager in place of the default 1.
  AcdclPlainTest() : AcdclProblemTest(0) {}
};

TEST_F(AcdclPlainTest, WithoutGeneralisationTheDecisionsAreLearnt) {
  engine.no_generalization = true;
  ASSERT_TRUE(propagate_all());
  engine.new_level();
  const FpBoundElement* d1 = nonneg();
  engine.enqueue(d1, nullptr);
  ASSERT_TRUE(propagate_all());
  engine.new_level();
  const FpBoundElement* d2 = finite();
  engine.enqueue(d2, nullptr);
  EXPECT_FALSE(propagate_all());
  std::vector<Acdcl::Element> learnt;
  // proof starts out non-null so that the null check shows analyze() really writes to it. The
  // separate pointer is kept because the node still has to be released.
  Acdcl::InternalProof* sentinel = Acdcl::InternalProof::inner();
  Acdcl::InternalProof* proof = sentinel;
  EXPECT_EQ(engine.analyze(learnt, &proof), 1);
  EXPECT_EQ(proof, nullptr);
  sentinel->unref();
  ASSERT_EQ(learnt.size(), 2u);
  // The latest decision comes first. Text is compared because the learnt elements are copies, with
  // addresses of their own.
  EXPECT_EQ(learnt[0]->to_str(), d2->to_str());
  EXPECT_EQ(learnt[1]->to_str(), d1->to_str());
  EXPECT_NE(learnt[0], d2);  // copies
  EXPECT_EQ(engine.build_unsat_proof(), nullptr);
}

// A node starts with one reference held by its creator, and each add_child adds one, so the leaf
// stands at 1 + 2 = 3. Releasing a parent drops its share of the child. The constraint is a local
// variable, so freeing the leaf must leave it alone.
TEST(AcdclProof, SharedNodesLiveUntilTheLastParent) {
  FpTLitConstraint c(tlit_Undef);
  Acdcl::InternalProof* l = Acdcl::InternalProof::leaf(&c);
  Acdcl::InternalProof* a = Acdcl::InternalProof::inner();
  Acdcl::InternalProof* b = Acdcl::InternalProof::inner();
  a->add_child(l);
  b->add_child(l);
  EXPECT_EQ(l->count(), 3u);
  a->unref();
  EXPECT_EQ(l->count(), 2u);
  l->unref();
  EXPECT_EQ(l->count(), 1u);
  b->unref();  // frees the leaf as well (the sanitizers see any leak)
}

// Lower scores sort first. The score depends on the sign as well as the atom: a negated isnan
// scores 3, a plain one 4, and an equality moves from 1 to 1000 when negated.
TEST(AcdclOrders, InitialLiteralsAndLearntElements) {
  TermManager m;
  const Term_* x = m.make_constant(m.make_symbol("x", m.get_fp_type(8, 23)));
  const Term_* y = m.make_constant(m.make_symbol("y", m.get_fp_type(8, 23)));
  AcdclConstr_lt lt(&m);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_equal(x, y))), 1);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_equal(x, y), true)), 1000);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_fp_equal(x, y))), 2);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_fp_isnan(x), true)), 3);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_fp_isnan(x))), 4);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_fp_iszero(x))), 5);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_fp_isinf(x), true)), 6);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_fp_lt(x, y))), 10);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_fp_le(x, y), true)), 11);
  EXPECT_EQ(lt.get_score(mk_tlit(m.make_fp_isneg(x))), 1000);
  std::vector<std::pair<TheoryLit, std::size_t>> v = {
      {mk_tlit(m.make_fp_lt(x, y)), 0}, {mk_tlit(m.make_equal(x, y)), 1}, {mk_tlit(m.make_fp_lt(y, x)), 2}};
  // The equality (score 1) overtakes both comparisons (score 10). std::sort does not promise to
  // keep ties in place, so their order, 0 before 2, rests on the comparator.
  std::sort(v.begin(), v.end(), lt);
  EXPECT_EQ(v[0].second, 1u);
  EXPECT_EQ(v[1].second, 0u);
  EXPECT_EQ(v[2].second, 2u);
  const FpBoundElement e1, e2;
  // The larger trail position comes first. Equal positions fall back to the address through
  // std::less, which orders unrelated pointers consistently; the expected value is computed since
  // the layout of e1 and e2 is not fixed.
  EXPECT_TRUE(pos_lt({5, &e1}, {3, &e2}));
  EXPECT_FALSE(pos_lt({3, &e1}, {5, &e2}));
  EXPECT_EQ(pos_lt({4, &e1}, {4, &e2}), std::less<const FpBoundElement*>()(&e1, &e2));
}

}  // namespace acdcl_test

namespace acdcl_test {

// A small search loop over the engine (propagate to a fixpoint, decide,
// analyse, learn the negated marking, backjump) on random conjunctions of
// literals over two variables of format (3, 2), against the answer of
// enumerating every assignment: a wrong unsat here is a learnt clause that
// cuts off a model.
class AcdclSearchBrute : public ::testing::TestWithParam<int> {};

TEST_P(AcdclSearchBrute, AnswersAgreeWithEnumeration) {
  // The format is tiny so that trying every pair of values stays cheap.
  const Fmt f(3, 2);
  const SmallModel model(f);
  TermManager m;
  const Term_* x = m.make_constant(m.make_symbol("x", m.get_fp_type(3, 2)));
  const Term_* y = m.make_constant(m.make_symbol("y", m.get_fp_type(3, 2)));
  const Term_* rne = m.make_fprounding_even();
  std::mt19937_64 rng(uint64_t(GetParam()) * 7777 + 1);
  int sat_runs = 0, unsat_runs = 0;
  int skipped = 0;
  for (int prob = 0; prob < 30; ++prob) {
    struct Lit {
      int kind;  // 0 x+y <= c, 1 x*y < c, 2 x < y, 3 not isnan(x), 4 c <= x-y, 5 isnormal(x/y)
      int c;
      bool neg;
    };
    std::vector<Lit> lits;
    const int n = 2 + int(rng() % 3);
    // Braced initialisers are evaluated left to right, so the draws always happen in the order
    // kind, constant, sign. The constant's index runs from 1 to size - 2, leaving out the first
    // and last model values. About one literal in three is negated.
    for (int i = 0; i < n; ++i)
      lits.push_back({int(rng() % 6), 1 + int(rng() % size_t(model.values.size() - 2)), (rng() % 3) == 0});
    // Builds the atom without its sign, which mk_tlit adds later. Each case must stay in step with
    // the same case in holds(), or the two answers would concern different problems.
    auto atom_of = [&](const Lit& l) {
      const Term_* c = m.make_fp_bits_number(model.values[size_t(l.c)].get_bits(), 3, 2);
      switch (l.kind) {
        case 0:
          return m.make_fp_le(m.make_fp_add(rne, x, y), c);
        case 1:
          return m.make_fp_lt(m.make_fp_mul(rne, x, y), c);
        case 2:
          return m.make_fp_lt(x, y);
        case 3:
          return m.make_fp_isnan(x);
        case 4:
          return m.make_fp_le(c, m.make_fp_sub(rne, x, y));
        default:
          return m.make_fp_isnormal(m.make_fp_div(rne, x, y));
      }
    };
    auto holds = [&](const Lit& l, const IEEEFloat& a, const IEEEFloat& b) {
      const IEEEFloat& c = model.values[size_t(l.c)];
      // Values carry a rounding mode (a decided value rounds down): the
      // literals round to nearest even.
      IEEEFloat r = a;
      r.set_rounding_mode(IEEEFloat::ROUND_EVEN);
      bool v = false;
      switch (l.kind) {
        case 0:
          r += b;
          v = r <= c;
          break;
        case 1:
          r *= b;
          v = r < c;
          break;
        case 2:
          v = a < b;
          break;
        case 3:
          v = a.is_nan();
          break;
        case 4:
          r -= b;
          v = c <= r;
          break;
        default:
          r /= b;
          v = r.is_normal();
      }
      // Negation applies to the truth value, not to the comparison: with x NaN, x + y <= c is
      // false, so its negation holds, whereas x + y > c would not.
      return v != l.neg;
    };
    bool brute_sat = false;
    for (size_t i = 0; i < model.values.size() && !brute_sat; ++i) {
      for (size_t j = 0; j < model.values.size() && !brute_sat; ++j) {
        bool all = true;
        for (const Lit& l : lits) all = all && holds(l, model.values[i], model.values[j]);
        brute_sat = all;
      }
    }
    // Every problem gets a new engine and trail, so no bound or learnt clause carries over; only
    // the term manager is shared.
    FpIntervalDomain dom(&m);
    FpBoundsTrail trail(dom);
    FpIntervalDeductionManager ded(nullptr, dom, 0);
    FpIntervalConstraintDepManager cdeps(&m, dom);
    FpDecDepManager ddeps(&m);
    ddeps.order = {x, y};
    ddeps.split = 2;
    FpIntervalDecisionHeuristic decide(dom, trail, ddeps);
    // Picks how far conflicts are generalised: 0 turns it off in the engine, 0 and 1 pass 0 to the
    // abduction manager, 2 and 3 pass 1, and 3 also clears one of its switches.
    const int level = int(rng() % 4);
    FpIntervalAbductionManager abd(nullptr, dom, level >= 2 ? 1 : 0, false, level != 3, 0, false);
    FpIntervalChoiceHeuristic choice(dom, trail);
    Acdcl engine(nullptr, dom, ded, trail, cdeps, decide, abd, choice, nullptr);
    engine.no_generalization = level == 0;
    for (const Lit& l : lits) {
      auto* c = new FpTLitConstraint(mk_tlit(atom_of(l), l.neg));
      engine.do_add_constraint(c, Acdcl::InternalProof::leaf(c), engine.constraints);
    }
    // A problem made only of kind 3 literals never mentions y, yet its value is read at the end,
    // so both intervals are asked for up front.
    trail.get_interval(x);
    trail.get_interval(y);
    int answer = -1;  // 1 sat, 0 unsat
    // One step is a propagation to a fixpoint followed by either one decision or one learnt
    // clause; the limit of 150 keeps a slow search from running on.
    for (int step = 0; step < 150 && answer < 0; ++step) {
      bool ok = true;
      for (bool changed = true; ok && changed;) {
        const std::size_t before = trail.size();
        for (std::size_t k = 0; ok && k < engine.constraints.size(); ++k) ok = engine.propagate(engine.constraints[k]);
        changed = trail.size() != before;
      }
      if (ok) {
        const FpBoundElement* d = decide.decide();
        // The address of dom.top is the signal that nothing is left to decide; with no conflict
        // pending, that means sat.
        if (d == &dom.top) {
          answer = 1;
          break;
        }
        engine.new_level();
        engine.enqueue(d, nullptr);
        continue;
      }
      // A conflict with no decision behind it follows from the literals and learnt clauses alone,
      // so the problem is unsat.
      if (engine.decision_level() == 0) {
        answer = 0;
        break;
      }
      std::vector<Acdcl::Element> learnt;
      Acdcl::InternalProof* proof = nullptr;
      const int back = engine.analyze(learnt, &proof);
      if (back < 0) {
        if (proof) proof->unref();
        answer = 0;
        break;
      }
      std::vector<const FpBoundElement*> clause;
      // Negates each learnt bound by switching sides and moving the value one step, so the two do
      // not overlap: x >= 1 turns into x <= the value just below 1. v is a copy, which leaves the
      // learnt element unchanged.
      for (Acdcl::Element e : learnt) {
        IEEEFloat v = e->value;
        v.packed_next(!e->is_lower());
        clause.push_back(dom.new_element(e->get_term(), !e->is_lower(), v));
      }
      dom.remove_redundant(clause, nullptr);
      // Backtracking comes first: at that level the other learnt bounds still hold, so the new
      // clause can force its remaining element in the next propagation. The proof reference goes
      // along with the clause and is not released here.
      engine.backtrack(static_cast<unsigned long>(back));
      engine.do_add_constraint(dom.get_constraint(clause), proof, engine.constraints);
    }
    if (answer < 0) {
      ++skipped;  // out of steps: no answer to compare
      continue;
    }
    // Checks both directions: a false unsat means a learnt clause removed a model, a false sat
    // means propagation missed a conflict.
    ASSERT_EQ(answer == 1, brute_sat) << "problem " << prob << " level " << level;
    // Agreement on sat is not enough, so the model itself is put through holds(). The low ends
    // serve as the values because the intervals have shrunk to single points.
    if (answer == 1) {
      // The single values decided satisfy every literal.
      const IEEEFloat a = trail.get_interval(x).low(), b = trail.get_interval(y).low();
      for (const Lit& l : lits) {
        ASSERT_TRUE(holds(l, a, b)) << "problem " << prob << " literal " << l.kind << (l.neg ? " negated" : "")
                                    << " c=" << model.values[size_t(l.c)].to_str() << " x=" << a.to_str()
                                    << " y=" << b.to_str() << "\n"
                                    << trail.values.to_str();
      }
    }
    (answer == 1 ? sat_runs : unsat_runs)++;
  }
  RecordProperty("sat", std::to_string(sat_runs));
  RecordProperty("unsat", std::to_string(unsat_runs));
  RecordProperty("skipped", std::to_string(skipped));
  // At least 16 of the 30 problems must get an answer; otherwise skipped searches could let the
  // test pass having compared almost nothing.
  EXPECT_GT(sat_runs + unsat_runs, 15);
}

// TELD_FPICP_SEARCH_SEEDS="first:count" sweeps more seeds.
INSTANTIATE_TEST_SUITE_P(Seeds, AcdclSearchBrute,
                         ::testing::ValuesIn(teld_test_seeds<int>("TELD_FPICP_SEARCH_SEEDS", {1, 2, 3})));

}  // namespace acdcl_test
